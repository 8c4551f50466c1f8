// The other office's COMPARE.TXT, answered with MISSING.TXT.
#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "submission/SyncFiles.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>

CV_FUZZ_TARGET(sync_compare)
{
    fuzz::Start();
    const QString compare = fuzz::WriteInput(QStringLiteral("Sync-Receive/COMPARE.TXT"), data, size);
    const QString missing = fuzz::Home() + QStringLiteral("Sync-Send/MISSING.TXT");
    QFile::remove(missing);
    try {
        WriteMissingFile(*gMainDb, compare, missing);
    } catch (const AppError&) {
        if (QFile::exists(missing))
            fuzz::Fail(QStringLiteral("a refused COMPARE.TXT left a MISSING.TXT"));
    }
    if (fuzz::Tables() != fuzz::SeededTables())
        fuzz::Fail(QStringLiteral("answering COMPARE.TXT changed rows"));
}
