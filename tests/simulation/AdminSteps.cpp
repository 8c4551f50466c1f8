// The office's housekeeping: purges, a compaction, a backup, and a restore of
// one (the program ending and starting on it), each through its window.
#include "admin/BackupRestore.h"
#include "admin/DatabaseCompaction.h"
#include "admin/Purges.h"
#include "admin/frmBackupRestore.h"
#include "admin/frmPatientsPurge.h"
#include "core/Conversions.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "shell/Startup.h"
#include "tests/simulation/Office.h"

#include <QDir>

void Office::purge()
{
    frmPatientsPurge& f = FormInstance<frmPatientsPurge>();
    const int kind = pick(4);
    if (kind == 0) {
        // One patient, the newest more often than the others: the number the next one must not take again.
        std::vector<QString> ids;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select PatientID From patients Order By PatientID"),
                                         dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext())
            ids.push_back(rs->Fields(0).toString());
        rs->Close();
        if (ids.empty())
            return;
        const QString id = chance(0.5) ? ids.back() : any(ids);
        f.tabP.SetTab(pagePurgePatients);
        f.optPurge[purgeOnePatient].setChecked(true);
        f.txtPatients[0].SetText(id);
        note(QStringLiteral("patient ") + id);
    } else if (kind == 1) {
        f.tabP.SetTab(pagePurgePatients);
        f.optPurge[purgeNoClaims].setChecked(true);
        note(QStringLiteral("patients without claims"));
    } else {
        // The office's days span weeks: a month or two reaches the oldest claims.
        const QString months = QString::number(1 + pick(2));
        f.tabP.SetTab(pagePurgeClaims);
        f.txtMonths->SetText(months);
        note(QStringLiteral("claims older than %1 months").arg(months));
    }
    f.cmdStart_Click();
    f.cmdClose_Click();
}

void Office::compact()
{
    CompactMainDatabase();
}

void Office::backup()
{
    const QString folder = path(QStringLiteral("backups/%1/").arg(m_step));
    QDir().mkpath(folder);
    frmBackupRestore& f = FormInstance<frmBackupRestore>();
    f.Mode = 0;
    f.ApplyMode();
    f.txtPath.SetText(folder);
    f.cmdStart_Click();
    UnloadForm<frmBackupRestore>();
    if (!QDir(folder).entryList(QDir::Files).isEmpty()) {
        ledger.backups.push_back({m_step, folder, ledger.marks});
        note(QStringLiteral("to ") + QDir(home()).relativeFilePath(folder));
    }
}

bool Office::hasBackupToRestore() const
{
    return restorableBackup() != nullptr;
}

// The newest backup no claim file went out after: an office restores one
// that the ministry's files do not outrun (the question tells of those sent
// since, and the office that goes on has chosen to bill them again).
const BackupMade* Office::restorableBackup() const
{
    int lastSent = 0;
    for (const Sending& s : ledger.sendings)
        lastSent = std::max(lastSent, s.step);
    for (auto b = ledger.backups.rbegin(); b != ledger.backups.rend(); ++b)
        if (b->step > lastSent)
            return &*b;
    return nullptr;
}

void Office::restore()
{
    const BackupMade* backup = restorableBackup();
    if (!backup)
        return;
    note(QStringLiteral("the backup of step %1").arg(backup->step));
    frmBackupRestore& f = FormInstance<frmBackupRestore>();
    f.Mode = 1;
    f.ApplyMode();
    f.txtPath.SetText(backup->folder);
    exitCode.reset();
    f.cmdStart_Click();
    if (!exitCode) {
        UnloadForm<frmBackupRestore>();
        return;
    }
    // The program ended; the office starts it again, and the start puts the
    // restore in place before anything opens the file.
    window.reset();
    UnloadAllForms();
    CloseMainDatabase();
    SwapInPreparedRestore(home());
    gMainDb = dao::Database::Open(path(QStringLiteral("medical.mdb")));
    load();
    m_restoredNow = true;
    ledger.marks = backup->marks;  // the office chose to go back to the backup's numbers
    // What the office did after the backup is gone with the tables: an
    // advice read since is read afresh.
    if (m_adviceStep > backup->step)
        m_answerBytes.clear();
    const int backupStep = backup->step;
    ledger.backups.erase(std::remove_if(ledger.backups.begin(), ledger.backups.end(),
                                        [&](const BackupMade& b) { return b.step > backupStep; }),
                         ledger.backups.end());
}
