// The other office's patient records, ADD.TXT.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/SyncFuzz.h"

CV_FUZZ_TARGET(sync_add)
{
    fuzz::ApplyReceivedSyncFile(QStringLiteral("ADD.TXT"), true, data, size);
}
