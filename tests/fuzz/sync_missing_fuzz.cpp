// The other office's MISSING.TXT, answered with ADD.TXT.
#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "submission/SyncFiles.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>

CV_FUZZ_TARGET(sync_missing)
{
    fuzz::Start();
    const QString missing = fuzz::WriteInput(QStringLiteral("Sync-Receive/MISSING.TXT"), data, size);
    const QString add = fuzz::Home() + QStringLiteral("Sync-Send/ADD.TXT");
    QFile::remove(add);
    try {
        WriteAddFile(*gMainDb, missing, add);
    } catch (const AppError&) {
        if (QFile::exists(add))
            fuzz::Fail(QStringLiteral("a refused MISSING.TXT left an ADD.TXT"));
    }
    if (fuzz::Tables() != fuzz::SeededTables())
        fuzz::Fail(QStringLiteral("answering MISSING.TXT changed rows"));
}
