// The other office's COMPARE.TXT, answered with MISSING.TXT.
#include "core/modDatabase.h"
#include "submission/SyncFiles.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/SyncFuzz.h"

// Has WriteMissingFile answer the damaged input from gMainDb, which the lambda reads only when
// called, after Start has run.
CV_FUZZ_TARGET(sync_compare)
{
    fuzz::AnswerReceivedSyncFile(
        QStringLiteral("COMPARE.TXT"), QStringLiteral("MISSING.TXT"),
        [](const QString& compare, const QString& missing) { WriteMissingFile(*gMainDb, compare, missing); }, data, size);
}
