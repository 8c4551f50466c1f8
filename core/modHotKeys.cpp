/*
 * Keeps the table that ties menu entries and shortcut keys to numbered actions, and carries those
 * actions out. LoadHotKeys fills gHotKeys from the menus table of the main database, or from the
 * built-in rows when that gives nothing. A key press then goes through HandleHotKey, which ignores
 * it while a login is outstanding, to FindHotKey and on to RunMenuAction, which opens a window or
 * starts a job. The helpers at the end serve single actions that need more than one step.
 */
#include "core/modHotKeys.h"

#include "admin/KeyHandOver.h"
#include "admin/demo/DemoDatabase.h"
#include "admin/frmOptions.h"
#include "admin/frmSQL.h"
#include "admin/frmSystem.h"
#include "admin/frmTable.h"
#include "appointments/book/frmAppBook.h"
#include "claims/entry/frmClaim.h"
#include "claims/history/frmMonthlyTotals.h"
#include "claims/history/frmPastClaims.h"
#include "claims/history/frmPrintTodayClaims.h"

#include "core/Conversions.h"
#include "core/Startup.h"
#include "core/controls/KeyMapping.h"
#include "core/frmCMain.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modLogin.h"
#include "exchange/imports/frmUpdate.h"
#include "exchange/modHL7.h"
#include "exchange/modPellorand.h"
#include "patients/frmPatients.h"
#include "patients/swipe/frmSwipe.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "printing/frmPrintSetup.h"
#include "reconciliation/frmOrmid.h"
#include "reconciliation/frmReceive.h"
#include "reference/frmCodes.h"
#include "reference/frmProvider.h"
#include "submission/frmPrepare.h"
#include "submission/frmSync.h"

#include <QCoreApplication>
#include <QStringList>
#include <exception>

// The order of the rows matters, because FindHotKey takes the first match. gHotKeyCount is kept
// equal to the size of the vector by the functions here that fill it.
std::vector<HotKey> gHotKeys;
long gHotKeyCount = 0;

namespace {

// One built-in row. subMenu is 0 for the main menu, 1 for the print menu and 2 for the More menu,
// with the title at position 0; -1 marks rows outside these menus, which have a shortcut key
// instead. A row that leads to a submenu has action 0 and the submenu's number in param. mod adds
// up Shift 1, Ctrl 2 and Alt 4, so "Print &Setup" with 6 and 80 is Ctrl+Alt+P.
struct DefaultRow {
    long subMenu, position;
    const char* caption;
    long action, param, mod, key;
};

// F2 113 … F11 122; a letter is its upper-case character code.
constexpr DefaultRow kDefaultRows[kDefaultHotKeyCount] = {
    {0, 0, "Main Menu", 0, 0, 0, 0},
    {0, 1, "&Claims", 1, 0, 0, 114},
    {0, 2, "&Patients", 2, 0, 0, 115},
    {0, 3, "&Appointments", 3, 0, 0, 116},
    {0, 4, "P&rint", 0, 1, 0, 0},
    {0, 5, "&More", 0, 2, 0, 0},
    {0, 6, "E&xit", 10, 0, 0, 0},
    {1, 0, "Print Menu", 0, 0, 0, 0},
    {1, 1, "Today's &Appts", 4, 0, 0, 0},
    {1, 2, "&Today's Claims", 5, 0, 0, 0},
    {1, 3, "&Past Claims", 6, 0, 0, 0},
    {1, 4, "&Monthly Totals", 7, 0, 0, 0},
    {1, 5, "Print &Setup", 8, 0, 6, 80},
    {1, 6, "Back", 10, 0, 0, 0},
    {2, 0, "More Menu", 0, 0, 0, 0},
    {2, 1, "&Providers", 11, 0, 0, 0},
    {2, 2, "&Manage Codes", 12, 0, 0, 0},
    {2, 3, "S&wipe Card", 13, 0, 0, 0},
    {2, 4, "&Submit Claims", 14, 0, 0, 0},
    {2, 5, "&Reconcile", 15, 0, 0, 0},
    {2, 6, "System Functions", 16, 0, 0, 121},
    {2, 7, "Back", 10, 0, 0, 0},
    {-1, 0, "Patient History", 20, 0, 0, 118},
    {-1, 0, "Options", 21, 0, 0, 120},
    {-1, 0, "About Corvantile", 23, 0, 1, 121},
    {-1, 0, "Open Corvantile Folder", 24, 0, 2, 121},
    {-1, 0, "(debug) Tables", 25, 0, 3, 121},
    {-1, 0, "(debug) SQL", 26, 0, 4, 121},
    {-1, 0, "Tevrandol", 27, 0, 0, 122},
    {-1, 0, "Corvantile Amblet Connection", 28, 0, 1, 122},
    {-1, 0, "Create Demo Database", 30, 0, 7, 67},
    {-1, 0, "Remove Demo Database", 31, 0, 7, 82},
    {-1, 0, "Import patients", 33, 0, 6, 115},
    {-1, 0, "Pellorax", 35, 0, 0, 113},
    {-1, 0, "Patient Profile", 36, 0, 0, 117},
    {-1, 0, "Patient Reminders", 37, 0, 0, 119},
    {-1, 0, "HL7", 38, 0, 7, 72},
    {-1, 0, "ORMID", 40, 0, 7, 69},
};

// A number column as Long; Null or a text that is no number fails the load.
long LongOf(const QVariant& value)
{
    if (value.isNull())
        RaiseError(vbErrInvalidNull, QStringLiteral("Invalid use of Null"), QStringLiteral("LoadHotKeys"));
    // The value goes through double, so numeric text is accepted and a fraction is rounded: 2.5
    // gives 3.
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("LoadHotKeys"));
    return long(qRound64(number));
}

std::vector<HotKey> ReadMenusTable()
{
    std::vector<HotKey> rows;
    if (!gMainDb)
        return rows;
    auto counted = gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From menus"), dao::dbOpenForwardOnly);
    const QVariant countValue = counted->EOF_() ? QVariant() : counted->Fields(0);
    counted->Close();
    const long count = countValue.isNull() ? 0 : LongOf(countValue);
    if (count <= 0)
        return rows;

    rows.reserve(size_t(count));
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From menus Order By SubMenuID,MenuPosition"),
                                     dao::dbOpenForwardOnly);
    while (!rs->EOF_()) {
        // The count was read by a separate query, so the table may have grown since. More rows
        // than counted stop the load; fewer are accepted.
        if (long(rows.size()) >= count)
            RaiseError(vbErrSubscript, QStringLiteral("Subscript out of range"), QStringLiteral("LoadHotKeys"));
        HotKey row;
        // Columns are taken by position, not by name, so the table must keep this column order.
        // Caption is the one column that may be Null; it then reads as "".
        row.MenuID = LongOf(rs->Fields(0));
        row.SubMenuID = LongOf(rs->Fields(1));
        row.MenuPosition = LongOf(rs->Fields(2));
        row.Caption = rs->Fields(3).toString();
        row.Action = LongOf(rs->Fields(4));
        row.ActionParam = LongOf(rs->Fields(5));
        row.ShortCutMod = LongOf(rs->Fields(6));
        row.ShortCutKey = LongOf(rs->Fields(7));
        rows.push_back(row);
        rs->MoveNext();
    }
    rs->Close();
    return rows;
}

// Nobody has logged in since the cover went up (at load or after a log-out).
bool LoggedOut()
{
    if (!gLoginRequired)
        return false;
    if (gAccessLevel == kLoggedOutAccessLevel)
        return true;
    // IsLoaded is asked first, so that this check uses FormInstance only for a main window that is
    // already there.
    return IsLoaded<frmCMain>() && !FormInstance<frmCMain>().LoggedIN;
}

}  // namespace

void LoadDefaultHotKeys()
{
    gHotKeys.clear();
    // The count must start at 0 because AddHotKey numbers the rows from it: the first row gets
    // MenuID 1.
    gHotKeyCount = 0;
    gHotKeys.reserve(kDefaultHotKeyCount);
    // A new built-in row needs kDefaultHotKeyCount raised with it: too many rows do not compile,
    // and too few leave zero-filled rows that would be added here as well.
    for (const DefaultRow& r : kDefaultRows)
        AddHotKey(r.subMenu, r.position, QString::fromLatin1(r.caption), r.action, r.param, r.mod, r.key);
}

// MenuID is simply the new row count. Adding a row can move the vector's storage, so a pointer
// from FindHotKey must not be kept across this call.
void AddHotKey(long SubMenuID, long MenuPosition, const QString& Caption, long Action, long ActionParam,
               long ShortCutMod, long ShortCutKey)
{
    ++gHotKeyCount;
    gHotKeys.push_back(
        HotKey{gHotKeyCount, SubMenuID, MenuPosition, Caption, Action, ActionParam, ShortCutMod, ShortCutKey});
}

void LoadHotKeys()
{
    gHotKeys.clear();
    gHotKeyCount = 0;
    // Rows are gathered in a local vector and moved into gHotKeys only when complete, so a table
    // that fails halfway never leaves a mix of its rows and the built-in ones.
    std::vector<HotKey> rows;
    try {
        rows = ReadMenusTable();
    } catch (const std::exception&) {
        rows.clear();  // a table that cannot be read gives the built-in rows
    }
    if (rows.empty()) {
        LoadDefaultHotKeys();
        return;
    }
    gHotKeys = std::move(rows);
    gHotKeyCount = long(gHotKeys.size());
}

// Matches key and modifiers exactly: F10 (121) alone finds "System Functions" in the built-in
// rows, with Shift "About Corvantile". The pointer leads into gHotKeys and holds only until the
// table changes; nullptr means no match.
const HotKey* FindHotKey(short KeyCode, short Shift)
{
    // Rows without a shortcut carry key 0, so a zero key would otherwise match the first of them.
    if (KeyCode == 0)
        return nullptr;
    const auto first = [](long key, long mod) -> const HotKey* {
        for (const HotKey& row : gHotKeys) {
            if (row.ShortCutKey == key && row.ShortCutMod == mod)
                return &row;
        }
        return nullptr;
    };
    if (const HotKey* row = first(KeyCode, Shift))
        return row;
    // The desktop keeps Ctrl+Alt with F1 to F12 (the X server switches to a
    // text console) and passes them on with Shift held as well.
    constexpr short kCtrlAlt = vbCtrlMask | vbAltMask;
    // Ctrl+Alt+F4 may arrive as 7 with 115. No built-in row has that pair, so the second search
    // with 6 finds "Import patients". Letters get no second search, since rows such as "Create
    // Demo Database" use all three modifiers themselves.
    if (Shift == (kCtrlAlt | vbShiftMask) && KeyCode >= vbKeyF1 && KeyCode <= vbKeyF12)
        return first(KeyCode, kCtrlAlt);
    return nullptr;
}

void HandleHotKey(short& KeyCode, short Shift)
{
    if (KeyCode == 0 || LoggedOut())
        return;
    if (const HotKey* row = FindHotKey(KeyCode, Shift)) {
        // Zeroed before the action runs, so the caller's key is cleared even if the action throws.
        // A key without a row, or one pressed while logged out, keeps its value.
        KeyCode = 0;
        // Copied first: an action that runs start-up again reloads the table.
        const long action = row->Action;
        const long param = row->ActionParam;
        RunMenuAction(action, param);
    }
}

void RunMenuAction(long action, long param)
{
    // Rows that use param to name a submenu have action 0, which does nothing here.
    Q_UNUSED(param);
    switch (action) {
    case 1:
        FormInstance<frmClaim>().Show();
        break;
    case 8:
        FormInstance<frmPrintSetup>().Show(vbModal);
        break;
    // The Exit and Back rows share this number; all that happens here is that waiting events run.
    case 10:
        DoEvents();
        break;
    case 5:
        FormInstance<frmPrintTodayClaims>().Show();
        break;
    case 6:
        FormInstance<frmPastClaims>().Show();
        break;
    case 7:
        FormInstance<frmMonthlyTotals>().Show();
        break;
    case 11:
        FormInstance<frmProvider>().Show();
        break;
    case 12:
        FormInstance<frmCodes>().Show(vbModal);
        break;
    case 2:
        ShowPatientsPage(frmPatients::pageGeneral);
        break;
    case 13:
        FormInstance<frmSwipe>().Show();
        break;
    case 20:
        ShowPatientHistory();
        break;
    case 36:
        ShowPatientsPage(frmPatients::pageProfile);
        break;
    case 37:
        ShowPatientsPage(frmPatients::pageReminders);
        break;
    case 21:
        // The same dialog is guarded at this level in the system functions.
        if (!HasAccess(2)) {
            ShowAccessDenied(2);
            break;
        }
        ShowOptions();
        break;
    case 23:
        ShowAboutMessage();
        break;
    case 24: {
        QString folder = GetAppPath();
        // The final "/" is dropped for the file manager and the message, except for the root,
        // which would become empty.
        if (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
            folder.chop(1);
        if (!Processes().openWithDesktop(folder))
            MsgBox(QStringLiteral("No file manager could be started to show the Corvantile folder:\r\n\r\n") + folder,
                   vbOKOnly | vbInformation, QStringLiteral("Open Corvantile Folder"));
        break;
    }
    case 25:
        FormInstance<frmTable>().Show();
        break;
    case 26:
        OpenSqlConsole();
        break;
    case 16:
        FormInstance<frmSystem>().Show();
        break;
    case 14:
        FormInstance<frmPrepare>().Show(vbModal);
        break;
    case 15:
        FormInstance<frmReceive>().Show(vbModal);
        break;
    case 27:
        FormInstance<frmSync>().Show(vbModal);
        break;
    case 30:
        CreateDemoDatabase();
        break;
    case 31:
        RemoveDemoDatabase();
        break;
    case 33:
        OpenImportWindow();
        break;
    case 35: {
        double patient = 0;
        OpenPellorand(patient);
        break;
    }
    case 38:
        // A second press while HL7 is on does not start it again.
        if (!gHL7On)
            StartHL7();
        break;
    case 40:
        // Works only when the program was started with ORMID, in capitals, as its sole argument;
        // otherwise the key is used up without effect.
        if (Command() == QLatin1String("ORMID"))
            FormInstance<frmOrmid>().Show();
        break;
    case 3:
        FormInstance<frmAppBook>().ShowPage(0);
        break;
    // Goes through the appointment book's own print button. The date has to be set before
    // LoadFullDay, and the day loaded before the print.
    case 4: {  // today's appointments print
        frmAppBook& book = FormInstance<frmAppBook>();
        book.txtDate->SetText(FormatShortDate(Today()));
        book.LoadFullDay();
        book.cmdPrint_Click();
        break;
    }
    default:
        break;  // 0, 28 and unknown numbers: nothing
    }
}

void ShowPatientHistory()
{
    frmPatients& f = FormInstance<frmPatients>();
    // Set in both cases, but a visible form gets no Show here, so its tab is switched directly and
    // its window brought to the front.
    f.iOpeningPage = frmPatients::pageHistory;
    if (f.Visible()) {
        f.tabPatient.SetTab(frmPatients::pageHistory);
        f.activateWindow();
        f.setFocus();
    } else {
        f.Show();
    }
}

// Shows the SQL window and, when it asks for it through ShowTable, the table window after it. Each
// way out that does not get the table window shown, an exception included, calls
// CancelKeyHandOver; exceptions end here and do not reach the caller.
void OpenSqlConsole()
{
    try {
        frmSQL& console = FormInstance<frmSQL>();
        console.Show(vbModal);
        DoEvents();
        // The form may have been unloaded by now, so it is looked up afresh instead of using
        // console, and IsLoaded comes before FormInstance.
        if (!IsLoaded<frmSQL>() || !FormInstance<frmSQL>().ShowTable) {
            CancelKeyHandOver();
            return;
        }
        if (Form* system = FindLoadedForm(QStringLiteral("frmSystem")); system && system->Visible())
            system->Unload();
        FormInstance<frmTable>().Show();
    } catch (...) {
        CancelKeyHandOver();
    }
}

QString Command()
{
    // The first argument is the program itself and is left out. The others are joined by single
    // blanks, so without arguments the result is "".
    const QStringList arguments = QCoreApplication::arguments();
    return arguments.mid(1).join(QLatin1Char(' '));
}
