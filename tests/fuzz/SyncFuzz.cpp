/*
 * Runs damaged sync files down two roads, applying and answering, and checks the tables after
 * each. Applying may change rows, so its comparison counts only when nothing was applied, and the
 * seeded rows are put back. Answering must leave the rows alone whatever the file holds, so its
 * comparison has no condition.
 */
#include "tests/fuzz/SyncFuzz.h"

#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "submission/SyncFiles.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>

namespace fuzz {

void ApplyReceivedSyncFile(const QString& name, bool onlyInserts, const std::uint8_t* data, std::size_t size)
{
    Start();
    const QString path = WriteInput(QStringLiteral("Sync-Receive/") + name, data, size);
    bool nothingApplied = true;
    try {
        const SyncApplyResult r = ApplySyncFile(*gMainDb, path, onlyInserts);
        nothingApplied = r.applied == 0;
    } catch (const AppError&) {
        // a failed commit: nothing applied
    }
    if (nothingApplied && Tables() != SeededTables())
        Fail(name + QStringLiteral(": nothing applied, yet rows changed"));
    RestoreIfChanged();
}

void AnswerReceivedSyncFile(const QString& name, const QString& answer,
                            const std::function<void(const QString&, const QString&)>& write,
                            const std::uint8_t* data, std::size_t size)
{
    Start();
    const QString received = WriteInput(QStringLiteral("Sync-Receive/") + name, data, size);
    const QString answerPath = Home() + QStringLiteral("Sync-Send/") + answer;
    // An answer left by an earlier input would otherwise pass for one written by a refused file.
    QFile::remove(answerPath);
    try {
        write(received, answerPath);
    } catch (const AppError&) {
        if (QFile::exists(answerPath))
            Fail(QStringLiteral("a refused %1 left a %2").arg(name, answer));
    }
    if (Tables() != SeededTables())
        Fail(QStringLiteral("answering %1 changed rows").arg(name));
}

}  // namespace fuzz
