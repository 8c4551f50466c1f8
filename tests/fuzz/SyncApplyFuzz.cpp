/*
 * Applies one damaged sync file to the seeded database and, when no record was applied, requires
 * the tables to equal the seeded text.
 */
#include "tests/fuzz/SyncApplyFuzz.h"

#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "submission/SyncFiles.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fuzz {

void ApplyReceivedSyncFile(const QString& name, bool onlyInserts, const std::uint8_t* data, std::size_t size)
{
    Start();
    const QString path = WriteInput(QStringLiteral("Sync-Receive/") + name, data, size);
    // Starts true so that a throw, which skips the assignment below, still leads to the table
    // check.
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

}  // namespace fuzz
