/*
 * Turns an action number into the window or task behind it. RunMenuAction is one flat switch: a
 * case shows a form got through FormInstance, modally where vbModal is passed, or calls a function
 * of another module. No state is kept here; what a case depends on, such as the access right,
 * gHL7On or the command line, is read when the action runs. ShowPatientHistory serves one of the
 * cases and can also be called directly.
 */
#include "shell/MenuActions.h"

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
#include "core/ProgramState.h"
#include "core/modFiles.h"
#include "core/modHotKeys.h"
#include "core/modLogin.h"
#include "exchange/imports/frmUpdate.h"
#include "exchange/modHL7.h"
#include "exchange/modPellorand.h"
#include "patients/frmPatients.h"
#include "patients/swipe/frmSwipe.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/ProgramFolder.h"
#include "printing/frmPrintSetup.h"
#include "reconciliation/frmOrmid.h"
#include "reconciliation/frmReceive.h"
#include "reference/frmCodes.h"
#include "reference/frmProvider.h"
#include "shell/Startup.h"
#include "submission/frmPrepare.h"
#include "submission/frmSync.h"

void RunMenuAction(long action, long param)
{
    Q_UNUSED(param);
    switch (action) {
    case 1:
        FormInstance<frmClaim>().Show();
        break;
    case 8:
        FormInstance<frmPrintSetup>().Show(vbModal);
        break;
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
        // Reached only with access level 2 granted; otherwise the refusal has been shown and the
        // dialog stays closed.
        ShowOptions();
        break;
    case 23:
        ShowAboutMessage();
        break;
    case 24: {
        QString folder = GetAppPath();
        // A closing slash is cut, so "/opt/app/" becomes "/opt/app"; the size test keeps a bare
        // "/" from becoming an empty path.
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
        // This action has no patient to hand over, as param is unused, so it passes 0; the hook
        // set at start-up passes a patient to the same function.
        double patient = 0;
        OpenPellorand(patient);
        break;
    }
    case 38:
        // Start-up clears this flag and hands StartHL7 to the main window, so the interface may
        // already be running; a second start is skipped.
        if (!gHL7On)
            StartHL7();
        break;
    case 40:
        // Opens only when the command line is exactly "ORMID", capitals included; otherwise the
        // action ends without a message.
        if (Command() == QLatin1String("ORMID"))
            FormInstance<frmOrmid>().Show();
        break;
    case 3:
        FormInstance<frmAppBook>().ShowPage(0);
        break;
    case 4: {  // today's appointments print
        frmAppBook& book = FormInstance<frmAppBook>();
        // The date is set before LoadFullDay and the print comes last, so that the day loaded and
        // printed is today. This writes to the book's own date field, so a book standing at
        // another day does not keep that date.
        book.txtDate->SetText(FormatShortDate(Today()));
        book.LoadFullDay();
        book.cmdPrint_Click();
        break;
    }
    default:
        break;  // 0, 28 and unknown numbers: nothing
    }
}

// Handles a window already on screen and one still hidden differently, because setting the opening
// page alone does not turn the page of a visible window.
void ShowPatientHistory()
{
    frmPatients& f = FormInstance<frmPatients>();
    // Set before Show, so that the page is known by the time the window opens.
    f.iOpeningPage = frmPatients::pageHistory;
    if (f.Visible()) {
        f.tabPatient.SetTab(frmPatients::pageHistory);
        // A visible window may lie behind others, so it is activated and given the focus as well.
        f.activateWindow();
        f.setFocus();
    } else {
        f.Show();
    }
}
