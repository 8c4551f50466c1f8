// The other office's MISSING.TXT, answered with ADD.TXT.
#include "core/modDatabase.h"
#include "submission/SyncFiles.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/SyncFuzz.h"

// Has WriteAddFile answer the damaged input from gMainDb, which the lambda reads only when called,
// after Start has run.
CV_FUZZ_TARGET(sync_missing)
{
    fuzz::AnswerReceivedSyncFile(
        QStringLiteral("MISSING.TXT"), QStringLiteral("ADD.TXT"),
        [](const QString& missing, const QString& add) { WriteAddFile(*gMainDb, missing, add); }, data, size);
}
