// The other office's change records, LOG.TXT.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/SyncFuzz.h"

CV_FUZZ_TARGET(sync_log)
{
    fuzz::ApplyReceivedSyncFile(QStringLiteral("LOG.TXT"), false, data, size);
}
