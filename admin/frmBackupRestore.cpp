/*
 * Copies the database into a backup file named by date and time, or prepares a chosen backup to
 * take the database's place at the next start. Mode decides which: 0 is backup, any other value
 * restore, and it must be set before ApplyMode writes the texts. cmdStart_Click leads to
 * StartBackup or StartRestore; a restore from a folder with several backups needs a second press,
 * after a row is picked. A restore that goes through ends the whole program. m_busy keeps the
 * dialog open while work runs.
 */
#include "admin/frmBackupRestore.h"

#include "admin/AdminWindows.h"

#include "admin/BackupRestore.h"
#include "core/AppVersion.h"
#include "core/DatabaseRecovery.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modNorv.h"
#include "core/modSettings.h"
#include "exchange/frmInvis.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramExit.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"

#include <QDir>
#include <QFileInfo>
#include <memory>
#include <optional>

namespace {

constexpr int kWidth = 5535, kHeight = 3840;
const QString kBackupRestoreCrLf = QStringLiteral("\r\n");

bool SameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    // The canonical path is empty for a file that does not exist; without the first test two
    // missing files would count as the same one.
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

frmBackupRestore::frmBackupRestore(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmBackupRestore"));
    UseFixedDialogFrame(*this);
    SetClientSize(kWidth, kHeight);
    DrawTitleBand(this, QStringLiteral("Backup / Restore"));
    SetDragByBody(true);

    lblBackup.setObjectName(QStringLiteral("lblBackup"));
    lblPath.setObjectName(QStringLiteral("lblPath"));
    lblBorder.setObjectName(QStringLiteral("lblBorder"));
    lblWait.setObjectName(QStringLiteral("lblWait"));
    fraBackup.setObjectName(QStringLiteral("fraBackup"));
    Command1.setObjectName(QStringLiteral("Command1"));
    cmdStart.setObjectName(QStringLiteral("cmdStart"));
    cmdClose.setObjectName(QStringLiteral("cmdClose"));

    MoveTwips(&lblBackup, 360, 480, 4815, 435);
    lblBackup.setWordWrap(true);
    MoveTwips(&lblPath, 360, 960, 3615, 240);
    QFont bold = lblPath.font();
    bold.setBold(true);
    lblPath.setFont(bold);
    lblPath.setBuddy(txtPath.textBox());
    txtPath.Move(360, 1200, 3615, 315);
    MoveTwips(&Command1, 4080, 1185, 1095, 345);
    MoveTwips(&lblBorder, 360, 1200, 4575, 1935);
    lblBorder.setAutoFillBackground(true);
    QPalette white = lblBorder.palette();
    white.setColor(QPalette::Window, Qt::white);
    lblBorder.setPalette(white);
    lblBorder.setFrameShape(QFrame::Box);
    lblBorder.hide();
    // The grid leaves 15 of the white border box showing on each side: 375 - 360 = 15, and 4575 -
    // 4545 = 30 across both. Both lie over the path box, so StartRestore hides that one when it
    // shows them.
    gridRestore.Move(375, 1215, 4545, 1905);
    gridRestore.hide();
    MoveTwips(&cmdStart, 2880, 3300, 1095, 375);
    MoveTwips(&cmdClose, 4080, 3300, 1095, 375);
    cmdStart.setAutoDefault(false);
    cmdClose.setAutoDefault(false);
    SetDefaultButton(&cmdStart);
    SetCancelButton(&cmdClose);
    fraBackup.setFrameShape(QFrame::NoFrame);
    fraBackup.hide();
    lblWait.setAlignment(Qt::AlignCenter);

    connect(&cmdStart, &QPushButton::clicked, this, &frmBackupRestore::cmdStart_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmBackupRestore::cmdClose_Click);
    connect(&Command1, &QPushButton::clicked, this, &frmBackupRestore::Command1_Click);
    connect(&txtPath, &CoolBox::Change, this, &frmBackupRestore::txtPath_Change);
}

QString frmBackupRestore::ModeWord() const
{
    return Mode == 0 ? QStringLiteral("backup") : QStringLiteral("restore");
}

void frmBackupRestore::Form_Load()
{
    txtPath.SetBackColor(gFieldColor);
    txtPath.SetBackColorFocus(gFocusColor);
    SetupGrid(&gridRestore, 3);
    gridRestore.SetRowHeight(0, 500);
    SetGridColumn(&gridRestore, 0, QStringLiteral("File"), 1560, flexAlignLeftCenter);
    SetGridColumn(&gridRestore, 1, QStringLiteral("Date"), 1500, flexAlignCenterCenter);
    SetGridColumn(&gridRestore, 2, QStringLiteral("Time"), 1500, flexAlignCenterCenter);
    FormatGridHeader(&gridRestore, false);
    // The wait panel covers the content area, from the left of the text down
    // to the buttons.
    MoveTwips(&fraBackup, 360, 480, kWidth - 720, 2700);
    MoveTwips(&lblWait, 0, 0, kWidth - 720, 2700);
    ApplyMode();
}

void frmBackupRestore::ApplyMode()
{
    if (Mode == 0) {
        txtPath.SetText(gBackupPath);
    } else {
        if (gRestorePath.isEmpty())
            gRestorePath = gBackupPath;
        txtPath.SetText(gRestorePath);
    }
    // Called directly so that the Start button matches the path even if SetText raised no Change.
    txtPath_Change();
    lblBackup.setText(QStringLiteral("Please specify the location where you want to ") +
                      (Mode == 0 ? QStringLiteral(" backup your data.") : QStringLiteral(" restore your data from.")));
    lblPath.setText(Capitalize(ModeWord()) + QStringLiteral(" Path"));
    lblWait.setText(QStringLiteral("Please wait, ") + ModeWord() + QStringLiteral(" is in progress..."));
}

void frmBackupRestore::Form_Activate()
{
    gridRestore.raise();
}

void frmBackupRestore::txtPath_Change()
{
    cmdStart.setEnabled(!txtPath.Text().isEmpty());
}

void frmBackupRestore::Command1_Click()
{
    txtPath.SetText(BrowseForFolder(this, QStringLiteral("Select backup folder...")));
}

void frmBackupRestore::ShowWait(bool on)
{
    fraBackup.setVisible(on);
    if (on)
        fraBackup.raise();
    // Lets the panel be painted before the copying blocks the window. Clicks waiting in the queue
    // are handled here as well, so cmdStart_Click has to set m_busy and disable the buttons before
    // it gets this far.
    DoEvents();
}

// True when the copy was made; false after the failure was reported or, with OVBackup set, after
// its number was left in OVError without a message. Only AppError is handled here; other
// exceptions pass to the caller.
bool frmBackupRestore::CopyDB(const QString& source, const QString& destination)
{
    int systemErrno = 0;
    try {
        // The open database is copied through its own connection; any other file is opened just
        // for the copy and closed again whether the copy succeeds or throws.
        if (gMainDb && gMainDb->IsOpen() && SameFile(source, gMainDb->Name())) {
            ActiveDatabaseCopier()(*gMainDb, destination, &systemErrno);
        } else {
            auto db = dao::Database::Open(source, false, true);
            try {
                ActiveDatabaseCopier()(*db, destination, &systemErrno);
            } catch (...) {
                db->Close();
                throw;
            }
            db->Close();
        }
        return true;
    } catch (const AppError& e) {
        const int number = BackupErrorNumber(systemErrno);
        if (OVBackup) {
            // A number found from the system error goes before the exception's own number.
            OVError = short(number ? number : e.number());
            return false;
        }
        if (number) {
            const BackupMessage m = BackupErrorMessage(number);
            MsgBox(m.text, vbExclamation, m.title.isEmpty() ? ProductName() : m.title);
        } else {
            ReportError(e, QStringLiteral("From: ") + source + kBackupRestoreCrLf + QStringLiteral("To: ") + destination);
        }
        return false;
    }
}

void frmBackupRestore::cmdStart_Click()
{
    m_busy = true;
    cmdStart.setEnabled(false);
    cmdClose.setEnabled(false);
    if (Mode == 0)
        StartBackup();
    else
        StartRestore();
    // With the grid showing, Start means restoring the picked row, so it is enabled whatever the
    // path box, now hidden, contains.
    cmdStart.setEnabled(!txtPath.Text().isEmpty() || gridRestore.isVisible());
    cmdClose.setEnabled(true);
    // StartRestore has given the focus to a visible grid, which must keep it for choosing a row.
    if (!gridRestore.isVisible())
        cmdClose.setFocus();
    m_busy = false;
}

void frmBackupRestore::StartBackup()
{
    ShowWait(true);
    bool done = false;
    {
        WaitCursor wait;
        // The open database's own file: on a workstation that is the share's.
        const QString source = gMainDb ? gMainDb->Name() : GetAppPath() + MainDatabaseFileName();
        const QString destination = BackupFolderText(txtPath.Text()) + BackupFileName(Now());
        done = CopyDB(source, destination);
    }
    ShowWait(false);
    if (done)
        MsgBox(QStringLiteral("Backup completed successfully."), vbInformation, QStringLiteral("Finished"));
}

void frmBackupRestore::StartRestore()
{
    if (gNetworkMode) {
        // The next start swaps a restore in only in this program folder, never
        // on the share the workstations use.
        MsgBox(QStringLiteral("This workstation uses the database on the master computer.") + kBackupRestoreCrLf +
                   QStringLiteral("Please restore your data on the master computer."),
               vbExclamation, QStringLiteral("Restore"));
        return;
    }
    const QString folder = BackupFolderText(txtPath.Text());
    // On the second press the list is up and a row may be picked. Row 0 is the header, so anything
    // below 1 picks nothing. The grid holds no file names, so the name is built again from the
    // row's date and time, in the folder still standing in the hidden path box.
    if (gridRestore.isVisible()) {
        const int row = gridRestore.Row();
        if (row < 1)
            return;
        const QString date = gridRestore.TextMatrix(row, 1), time = gridRestore.TextMatrix(row, 2);
        RestoreFile(folder + BackupFileNameForRow(date, time), date, time);
        return;
    }
    const QList<BackupFileEntry> found = ListBackupFiles(folder);
    if (found.isEmpty()) {
        MsgBox(QStringLiteral("The specified folder does not contain any backup data files."), vbExclamation,
               QStringLiteral("Restore"));
        return;
    }
    gridRestore.SetRows(1 + int(found.size()));
    for (int i = 0; i < found.size(); ++i) {
        gridRestore.SetTextMatrix(i + 1, 0, QStringLiteral("Backup #") + QString::number(i + 1));
        gridRestore.SetTextMatrix(i + 1, 1, found[i].dateText);
        gridRestore.SetTextMatrix(i + 1, 2, found[i].timeText);
    }
    // A single backup leaves nothing to choose, so it goes straight to the check and the question,
    // and the grid stays hidden.
    if (found.size() == 1) {
        RestoreFile(folder + found.first().fileName, found.first().dateText, found.first().timeText);
        return;
    }
    txtPath.hide();
    Command1.hide();
    lblPath.setText(QStringLiteral("Select File To Restore"));
    lblBackup.setText(QStringLiteral("This folder contains more than one backup files."));
    lblBorder.show();
    gridRestore.show();
    gridRestore.raise();
    gridRestore.SetRow(1);
    gridRestore.setFocus();
}

// Checks the backup, asks, copies it into the program folder and ends the program. A backup that
// fails the check, a No or a failed copy returns to the dialog with the program still running.
void frmBackupRestore::RestoreFile(const QString& file, const QString& dateText, const QString& timeText)
{
    const QString destination = GetAppPath() + RestoreFileName();
    std::optional<DatabaseCopy> backup;
    QString why;
    // Taken before the check: a file changed after it is not the one checked.
    const QString checkedStamp = FileStamp(file);
    ShowWait(true);
    {
        WaitCursor wait;
        backup = SoundCopy(file, &why);
    }
    ShowWait(false);
    if (!backup) {
        if (why.isEmpty())
            why = QStringLiteral("Its patients and claims could not be read.");
        MsgBox(QStringLiteral("\"%1\" cannot be restored:\r\n%2").arg(QDir::toNativeSeparators(file), why), vbExclamation,
               QStringLiteral("Restore"));
        return;
    }
    if (MsgBox(RestoreQuestion(dateText, timeText, backup->patients, backup->claims, GetAppPath()),
               vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Restore")) != vbYes)
        return;
    PreparedRestore record = CurrentDatabaseAtYes();
    record.dateText = dateText;
    record.timeText = timeText;
    record.prepared = Now();
    ShowWait(true);
    try {
        {
            WaitCursor wait;
            // The old record goes first: if the copying fails or the program dies midway, no
            // record is left that describes a different restore file.
            RemovePreparedRestoreRecord(GetAppPath());
            CopyRestoreFile(file, GetAppPath());
        }
        record.restoreStamp = FileStamp(destination);
        // The check counts only if the backup's stamp is not empty and is the same after the
        // copying as before the check. If the file changed in between, checked stays false, since
        // what was copied may not be what was checked.
        record.checked = !checkedStamp.isEmpty() && FileStamp(file) == checkedStamp;
        ShowWait(false);
        MsgBox(QStringLiteral("Data restored successfully.") + kBackupRestoreCrLf +
                   QStringLiteral("You must restart Corvantile to work with the restored data."),
               vbInformation, QStringLiteral("Restore"));
    } catch (const AppError& e) {
        ShowWait(false);
        ReportError(e, QStringLiteral("Source:\t") + file + kBackupRestoreCrLf + QStringLiteral("Destination:\t") + destination);
        return;
    }
    EndForTheRestore(record);
}

PreparedRestore frmBackupRestore::CurrentDatabaseAtYes()
{
    // What the office let be set aside is the database as it stands at its
    // Yes: whatever is written from then on, here or on a workstation, is
    // asked about by the start that would set it aside. The counts and the
    // stamp are read in one transaction, so no write falls between them.
    PreparedRestore record;
    // With no database open there is nothing to count, and the record carries only the stamp of
    // the file on disk.
    if (!gMainDb) {
        record.currentStamp = FileStamp(GetAppPath() + MainDatabaseFileName());
        return record;
    }
    try {
        gMainDb->BeginTrans();
        const OfficeCounts counts = CountsOf(*gMainDb);
        record.patients = counts.patients;
        record.claims = counts.claims;
        record.states = ClaimStatesOf(*gMainDb);
        record.currentStamp = DatabaseStamp(*gMainDb);
        gMainDb->CommitTrans();
    } catch (const AppError&) {
        // Not counted: the start compares the files' dates instead.
        if (gMainDb->InTransaction())
            gMainDb->Rollback();
        // Starts over with an empty record, so counts read before the failure are not kept without
        // the states and stamp that belong with them.
        record = PreparedRestore{};
    }
    return record;
}

void frmBackupRestore::EndForTheRestore(PreparedRestore record)
{
    // Whatever was written from now on would land in the database the next
    // start sets aside: the program ends as a quit does, the database closed.
    gRestorePath = txtPath.Text();
    // The settings saved here include the restore folder set above, since the program ends before
    // Form_Unload could store it. A failed save is reported and the restore goes on, as its file
    // is already in place.
    try {
        SaveAllSettings();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Restore"));
    }
    UnhookCommandWindow();
    CloseMainDatabase();
    // Without the record the next start checks the restore in full and
    // compares the files' dates instead.
    WritePreparedRestore(GetAppPath(), record);
    MarkSessionClosed();
    ExitProgram(0);
}

void frmBackupRestore::cmdClose_Click()
{
    if (m_busy)
        return;
    Unload();
}

void frmBackupRestore::Form_QueryUnload(short& Cancel, short)
{
    // Refuses a close from whatever source during the work, including the close box, which
    // disabling cmdClose does not cover.
    if (m_busy)
        Cancel = 1;
}

// Keeps the path for the next opening even when nothing was backed up or restored.
void frmBackupRestore::Form_Unload(short&)
{
    if (Mode == 0)
        gBackupPath = txtPath.Text();
    else
        gRestorePath = txtPath.Text();
}

void ShowBackupRestore(int mode)
{
    frmBackupRestore& dialog = FormInstance<frmBackupRestore>();
    dialog.Mode = mode;
    // Applied here as well as in Form_Load, so an instance already loaded for the other mode
    // changes its texts and path before it shows.
    dialog.ApplyMode();
    dialog.Show(vbModal);
}
