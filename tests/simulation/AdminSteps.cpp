// The office's housekeeping: purges, a compaction, a backup, and a restore of
// one (the program ending and starting on it), each through its window.
#include "admin/BackupRestore.h"
#include "admin/DatabaseCompaction.h"
#include "admin/Purges.h"
#include "admin/frmBackupRestore.h"
#include "admin/frmPatientsPurge.h"
#include "core/Conversions.h"
#include "core/DatabaseRecovery.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "shell/Startup.h"
#include "tests/simulation/Office.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <sqlite3.h>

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
    std::erase_if(ledger.batchesGiven, [&](const auto& given) { return given.second > backupStep; });
    ledger.backups.erase(std::remove_if(ledger.backups.begin(), ledger.backups.end(),
                                        [&](const BackupMade& b) { return b.step > backupStep; }),
                         ledger.backups.end());
}

namespace {

// The leaf pages of a table of the file, or of its indexes; the page size.
std::vector<qint64> LeafPages(const QString& file, const QString& table, bool indexes, int& pageSize)
{
    std::vector<qint64> pages;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return pages;
    }
    const char* sql = indexes ? "Select D.pageno From dbstat D Join sqlite_master M On D.name = M.name Where M.type = "
                                "'index' And lower(M.tbl_name) = ?1 And D.pagetype = 'leaf'"
                              : "Select pageno From dbstat Where lower(name) = ?1 And pagetype = 'leaf'";
    sqlite3_stmt* st = nullptr;
    const QByteArray name = table.toUtf8();
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            pages.push_back(sqlite3_column_int64(st, 0));
    }
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        pageSize = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return pages;
}

// The page's cells made unreadable, as a failing disk leaves it.
bool OverwritePage(const QString& file, qint64 page, int pageSize)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * pageSize + 8))
        return false;
    return f.write(QByteArray(pageSize - 200, '\xff')) == pageSize - 200;
}

}  // namespace

// The program ends, the disk damages one page of patients, claims or service
// lines, sometimes an index page of them too, and the start finds it and
// repairs the file.
void Office::repair()
{
    window.reset();
    UnloadAllForms();
    CloseMainDatabase();
    const QString file = path(QStringLiteral("medical.mdb"));
    // The start offers a sound copy where it finds one, before any repair:
    // this office keeps none where it looks.
    QDir().mkpath(path(QStringLiteral("aside")));
    for (const QString& f : QDir(home()).entryList({QStringLiteral("medical-*")}, QDir::Files))
        QFile::rename(path(f), path(QStringLiteral("aside/%1-%2").arg(m_step).arg(f)));
    const QString backupPath = gBackupPath;
    gBackupPath.clear();
    const QString table = any(std::vector<QString>{QStringLiteral("patients"), QStringLiteral("claims"), QStringLiteral("items")});
    int pageSize = 4096;
    const std::vector<qint64> pages = LeafPages(file, table, false, pageSize);
    if (!pages.empty()) {
        const qint64 page = any(pages);
        note(QStringLiteral("a page of %1 (%2 of %3) overwritten").arg(table).arg(page).arg(pages.size()));
        OverwritePage(file, page, pageSize);
    }
    if (chance(0.3)) {
        const std::vector<qint64> index = LeafPages(file, table, true, pageSize);
        if (!index.empty()) {
            const qint64 page = any(index);
            note(QStringLiteral("and an index page (%1)").arg(page));
            OverwritePage(file, page, pageSize);
        }
    }
    // A session the damage cut short: the start checks the file.
    SaveSetting(AppName(), QStringLiteral("DB"), QStringLiteral("Session"), QStringLiteral("1"));
    gMainDb = dao::Database::Open(file);
    dialogs->clear();
    CheckDatabaseAtStartup();
    gBackupPath = backupPath;
    // The claims the repair names as having lost service lines; past the
    // twenty it names, the count stands for every claim left without one.
    const QString lost = QStringLiteral("Service lines of these claims could not be read");
    for (const AskedDialog& asked : dialogs->asked()) {
        if (!asked.text.contains(lost))
            continue;
        const QRegularExpression account(QStringLiteral("\r\nAccount (\\S+) \\("));
        for (auto m = account.globalMatch(asked.text); m.hasNext();)
            ledger.linesLostTold.insert(m.next().captured(1));
        if (asked.text.contains(QRegularExpression(QStringLiteral("\r\nand \\d+ more\\."))))
            for (const QVariantList& r : Rows(QStringLiteral("Select AcctNum From claims C Where Not Exists (Select * "
                                                             "From items I Where I.ClaimID = C.ClaimID)")))
                ledger.linesLostTold.insert(r[0].toString());
    }
    if (!gMainDb)
        gMainDb = dao::Database::Open(file);
    load();
}
