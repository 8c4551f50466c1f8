// Every window of the program at its default size over a small practice:
// each visible caption fits, nothing reaches past its container, and nothing
// covers a sibling or the title band but where the window means it to; and
// the frame each asks the window manager for.
#include "admin/frmAbout.h"
#include "admin/frmBackupRestore.h"
#include "admin/frmDiagnosticTools.h"
#include "admin/frmInactive.h"
#include "admin/frmNetwork.h"
#include "admin/frmOptions.h"
#include "admin/frmPasswordChange.h"
#include "admin/frmPatientsPurge.h"
#include "admin/frmSQL.h"
#include "admin/frmSystem.h"
#include "admin/frmTable.h"
#include "appointments/book/frmAppBook.h"
#include "appointments/book/frmAppPrint.h"
#include "appointments/details/frmAppColorPicker.h"
#include "appointments/details/frmAppDetails.h"
#include "appointments/details/frmAppQuickCode.h"
#include "appointments/details/frmAppTimeSlots.h"
#include "appointments/setup/frmAppSetup.h"
#include "claims/details/frmClaimDetails.h"
#include "claims/entry/frmCalendar.h"
#include "claims/entry/frmClaim.h"
#include "claims/history/frmClaimErrors.h"
#include "claims/history/frmClaimTypes.h"
#include "claims/history/frmMonthlyTotals.h"
#include "claims/history/frmPastClaims.h"
#include "claims/history/frmPastClaimsReject.h"
#include "claims/history/frmPrintTodayClaims.h"
#include "claims/history/frmSplitAndStart.h"
#include "core/frmDatabase.h"
#include "core/frmError.h"
#include "core/frmMOH.h"
#include "core/frmWorking.h"
#include "exchange/imports/frmUpdate.h"
#include "patients/frmAlarm.h"
#include "patients/frmPatientList.h"
#include "patients/frmPatients.h"
#include "patients/frmPatientsReminders.h"
#include "patients/frmRefDocList.h"
#include "patients/printing/frmPrintReferral.h"
#include "patients/swipe/frmSwipe.h"
#include "printing/frmBackupDymo.h"
#include "printing/frmPatientNotes.h"
#include "printing/frmPrintBag.h"
#include "printing/frmPrintSetup.h"
#include "printing/frmPrintStyle.h"
#include "printing/frmRadioLabel.h"
#include "reconciliation/frmEnrolSumm.h"
#include "reconciliation/frmOrmid.h"
#include "reconciliation/frmReceive.h"
#include "reconciliation/frmView.h"
#include "reconciliation/frmViewBatchEdit.h"
#include "reconciliation/frmViewError.h"
#include "reference/SmallCodeEditors.h"
#include "reference/frmAppDoctors.h"
#include "reference/frmCodes.h"
#include "reference/frmDoctorsOther.h"
#include "reference/frmOHIPCodes.h"
#include "reference/frmProvider.h"
#include "reference/frmQuickCodes.h"
#include "reference/frmThirdParty.h"
#include "reference/frmUpdateSOB.h"
#include "shell/frmCMain.h"
#include "submission/FrmCheckHealth.h"
#include "submission/frmEDTSetup.h"
#include "submission/frmPrepare.h"
#include "submission/frmSync.h"
#include "tests/layout/LayoutCheck.h"
#include "tests/layout/LayoutFixture.h"

#include <QWindow>

namespace {

// One window to check. The table holds a function rather than a widget, so that nothing is created
// until the test body calls open, after SetUp has seeded the data. The name also becomes the
// test's name, so it must be unique and hold only letters, digits and underscores.
struct WindowCase {
    const char* name;
    QWidget& (*open)();
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of WindowCase.
// Without it a parameter would be printed as raw bytes, pointers included.
void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.name;
}

// The controls that lie over one another by design.
const std::vector<IntendedOverlap> kIntendedOverlaps = {
    {"frmAppPrint", "txtSMinute", "txtSAMPM", "a time row's borderless boxes make one field; the minutes box "
                                               "ends 15 twips under the am/pm box"},
    {"frmAppPrint", "txtEMinute", "txtEAMPM", "as the start row"},
    {"frmAppTimeSlots", "coolTimeSlots", "coolTimeSlots", "each slot-type row lies 15 twips over the one above"},
    {"frmAppTimeSlots", "lblCheckmark", "coolTimeSlots", "the large check mark stands 45 twips above its row"},
    {"frmEnrolSumm", "HScroll1", "VScroll1", "the two scroll bars share a corner of 15 twips"},
    {"frmNetwork", "Command1", "Command2", "OK starts 15 twips before Cancel ends"},
    {"frmPastClaims", "lblTotals", "lblTotals", "the fee sums' label reaches 15 twips under the paid sums'; of "
                                                "its right-aligned sums only the space after the last digit is lost"},
    {"frmSwipe", "Shape1", "", "the window's border runs round the whole window, the band's edge included"},
    {"frmUpdate", "cmdBrowse", "cmdBrowse", "the import buttons overlap their neighbours by 15 twips"},
};

// Wraps shown so that its address fits the open field: a function returning F& does not convert to
// a pointer to one returning QWidget&.
template <class F>
QWidget& Shown()
{
    return LayoutTest::shown<F>();
}

// Opens the claim window and then looks up patient 1, whose record is the fullest, so that the
// labels the lookup fills are measured with text in them.
QWidget& ClaimWithPatient()
{
    frmClaim& f = LayoutTest::shown<frmClaim>();
    f.txtPatientID->SetText(QStringLiteral("1"));
    // Reads the number just set, so the box has to be filled first.
    f.LookupPatientByIDNumber();
    return f;
}

// The window is shown first and filled afterwards, from a snapshot of patient 1's row. That row
// must be in the seed, since DisplayPatient is handed the recordset straight away.
QWidget& PatientShown()
{
    frmPatients& f = LayoutTest::shown<frmPatients>();
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From patients Where PatientID = 1"), dao::dbOpenSnapshot);
    f.DisplayPatient(*rs, true);
    return f;
}

// Shows the past claims with rows found, not just an empty grid.
QWidget& PastClaimsFound()
{
    frmPastClaims& f = LayoutTest::shown<frmPastClaims>();
    // The two dates span December 2026; the seeded claims have both their creation and their
    // service date on its first day, so either would fall inside. Both boxes must be set before
    // DisplayClaims runs.
    f.txtDate[0].SetText(QStringLiteral("2026/12/01"));
    f.txtDate[1].SetText(QStringLiteral("2026/12/31"));
    f.DisplayClaims();
    return f;
}

// Filled before it is shown, which works because FormInstance here and inside shown give the same
// form.
QWidget& AppointmentLoaded()
{
    frmAppDetails& f = FormInstance<frmAppDetails>();
    // Appointment 3 is patient 3's, the one set apart from the other two at 810. The number has to
    // be in place before LoadAppointment is called.
    f.lAppID = 3;
    f.LoadAppointment();
    return LayoutTest::shown<frmAppDetails>();
}

// As the book's print commands fill it: every column, the focused day, the whole day.
QWidget& PrintRangeFilled()
{
    // AB and CD are the two seeded providers, and the date is the fixture's kDay written out. A
    // change to either seed has to be followed here.
    FormInstance<frmAppPrint>().FillWholeDay(QStringLiteral("AB,CD"), QStringLiteral("2026/12/15"));
    return LayoutTest::shown<frmAppPrint>();
}

// Loads the claim details before the window appears, so the check sees a claim and not blank
// fields.
QWidget& ClaimDetailsLoaded()
{
    frmClaimDetails& f = FormInstance<frmClaimDetails>();
    // The account number of claim 2, the seeded claim whose program is RMB; the fixture pads it to
    // eight digits, and the zeros are needed here as well.
    f.LoadClaim(QStringLiteral("00000002"));
    return LayoutTest::shown<frmClaimDetails>();
}

// The filter and the order are set before the window is shown, so that they are in place when it
// opens.
QWidget& PatientsListed()
{
    frmPatientList& f = FormInstance<frmPatientList>();
    // The condition comes without the word Where, while sOrder below carries its own Order By. The
    // condition matches all three seeded patients.
    f.sWhere = QStringLiteral("PatientID > 0");
    f.sOrder = QStringLiteral("Order By LName, FName");
    return LayoutTest::shown<frmPatientList>();
}

// The service-code editor as the code manager opens it on a line.
QWidget& ServiceCodeEdited()
{
    // The R441 row has assistant and anaesthetist fees above zero, where A007 has zeros, so more
    // of the boxes hold wide text.
    frmOHIPCodes& f = FormInstance<frmOHIPCodes>();
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From servicecodes Where ServiceCode = 'R441'"),
                                     dao::dbOpenSnapshot);
    // Boxes and columns are paired by position, so box i gets column i of Select *; a change in
    // the table's column order would move the values. The loop stops at the shorter of the two.
    for (int i = 0; i < f.txtFields.Count() && i < rs->FieldCount(); ++i)
        f.txtFields[i].SetText(rs->Fields(i).toString());
    return LayoutTest::shown<frmOHIPCodes>();
}

// Every window the user can see; frmEDT and frmInvis are never shown.
const WindowCase kWindows[] = {
    {"frmAbout", Shown<frmAbout>},
    {"frmAlarm", Shown<frmAlarm>},
    {"frmAppBook", Shown<frmAppBook>},
    {"frmAppColorPicker", Shown<frmAppColorPicker>},
    {"frmAppDetails", AppointmentLoaded},
    {"frmAppDoctors", Shown<frmAppDoctors>},
    {"frmAppPrint", PrintRangeFilled},
    {"frmAppQuickCode", Shown<frmAppQuickCode>},
    {"frmAppSetup", Shown<frmAppSetup>},
    {"frmAppTimeSlots", Shown<frmAppTimeSlots>},
    {"frmBackupDymo", Shown<frmBackupDymo>},
    {"frmBackupRestore", Shown<frmBackupRestore>},
    {"frmCalendar", Shown<frmCalendar>},
    {"FrmCheckHealth", Shown<FrmCheckHealth>},
    {"frmClaim", ClaimWithPatient},
    {"frmClaimDetails", ClaimDetailsLoaded},
    {"frmClaimErrors", Shown<frmClaimErrors>},
    {"frmClaimTypes", Shown<frmClaimTypes>},
    {"frmCMain", Shown<frmCMain>},
    {"frmCodes", Shown<frmCodes>},
    {"frmDatabase", Shown<frmDatabase>},
    {"frmDiagnosticTools", Shown<frmDiagnosticTools>},
    {"frmDoctorsOther", Shown<frmDoctorsOther>},
    {"frmEDTSetup", Shown<frmEDTSetup>},
    {"frmEnrolSumm", Shown<frmEnrolSumm>},
    {"frmError", Shown<frmError>},
    {"frmInactive", Shown<frmInactive>},
    {"frmMOH", Shown<frmMOH>},
    {"frmMonthlyTotals", Shown<frmMonthlyTotals>},
    {"frmNetwork", Shown<frmNetwork>},
    {"frmOHIPCodes", ServiceCodeEdited},
    {"frmOptions", Shown<frmOptions>},
    {"frmOrmid", Shown<frmOrmid>},
    {"frmPasswordChange", Shown<frmPasswordChange>},
    {"frmPastClaims", PastClaimsFound},
    {"frmPastClaimsReject", Shown<frmPastClaimsReject>},
    {"frmPatientList", PatientsListed},
    {"frmPatientNotes", Shown<frmPatientNotes>},
    {"frmPatients", PatientShown},
    {"frmPatientsPurge", Shown<frmPatientsPurge>},
    {"frmPatientsReminders", Shown<frmPatientsReminders>},
    {"frmPrepare", Shown<frmPrepare>},
    {"frmPrintBag", Shown<frmPrintBag>},
    {"frmPrintReferral", Shown<frmPrintReferral>},
    {"frmPrintSetup", Shown<frmPrintSetup>},
    {"frmPrintStyle", Shown<frmPrintStyle>},
    {"frmPrintTodayClaims", Shown<frmPrintTodayClaims>},
    {"frmProvider", Shown<frmProvider>},
    {"frmQuickCityCodes", Shown<frmQuickCityCodes>},
    {"frmQuickCodes", Shown<frmQuickCodes>},
    {"frmQuickDiagCodes", Shown<frmQuickDiagCodes>},
    {"frmQuickFacCodes", Shown<frmQuickFacCodes>},
    {"frmRadioLabel", Shown<frmRadioLabel>},
    {"frmReceive", Shown<frmReceive>},
    {"frmRefDocList", Shown<frmRefDocList>},
    {"frmServiceCodesDirect", Shown<frmServiceCodesDirect>},
    {"frmSplitAndStart", Shown<frmSplitAndStart>},
    {"frmSQL", Shown<frmSQL>},
    {"frmSwipe", Shown<frmSwipe>},
    {"frmSync", Shown<frmSync>},
    {"frmSystem", Shown<frmSystem>},
    {"frmTable", Shown<frmTable>},
    {"frmThirdParty", Shown<frmThirdParty>},
    {"frmUpdate", Shown<frmUpdate>},
    {"frmUpdateSOB", Shown<frmUpdateSOB>},
    {"frmView", Shown<frmView>},
    {"frmViewBatchEdit", Shown<frmViewBatchEdit>},
    {"frmViewError", Shown<frmViewError>},
    {"frmWorking", Shown<frmWorking>},
};

// SetUp of LayoutTest runs again for each parameter, so each window opens over newly seeded rows,
// and a fault in one window fails that window's test only.
class WindowLayoutTest : public LayoutTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowLayoutTest, ShowsEveryCaptionWhole)
{
    QWidget& window = GetParam().open();
    // A window that closed itself while opening would have no visible controls, and could pass the
    // check with nothing looked at. The assertion rules that out.
    ASSERT_TRUE(window.isVisible()) << GetParam().name << " did not open";
    // The same list serves all windows, as each entry names the window it applies to. An overlap
    // of the same two controls in another window is still reported.
    const QStringList faults = LayoutFaults(window, kIntendedOverlaps);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The last argument names each test after its window in place of a running number, as in
// Windows/WindowLayoutTest.ShowsEveryCaptionWhole/frmAbout, so one window can be picked with a
// test filter.
INSTANTIATE_TEST_SUITE_P(Windows, WindowLayoutTest, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// What the window manager is asked to draw round a window: a caption bar, and
// on it minimise or maximise buttons. A window whose title is its band and
// that has no control box and no such buttons gets no caption bar.
struct FrameCase {
    const char* name;
    QWidget& (*open)();
    // Whether the window should have a caption bar. Minimise and maximise buttons need no field,
    // because the test forbids them for every window listed.
    bool captionBar;
};

// FrameCase is a type of its own, so the overload for WindowCase does not serve it.
void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.name;
}

// A selection of the windows above, reusing their open functions. Windows expected without a bar
// come first, those that keep one last.
const FrameCase kFrames[] = {
    {"frmPastClaims", PastClaimsFound, false},
    {"frmPrintTodayClaims", Shown<frmPrintTodayClaims>, false},
    {"frmMonthlyTotals", Shown<frmMonthlyTotals>, false},
    {"frmCodes", Shown<frmCodes>, false},
    {"frmSystem", Shown<frmSystem>, false},
    {"frmOptions", Shown<frmOptions>, false},
    {"frmBackupRestore", Shown<frmBackupRestore>, false},
    {"frmPasswordChange", Shown<frmPasswordChange>, false},
    {"frmPatientsPurge", Shown<frmPatientsPurge>, false},
    {"frmInactive", Shown<frmInactive>, false},
    {"frmNetwork", Shown<frmNetwork>, false},
    {"frmPastClaimsReject", Shown<frmPastClaimsReject>, false},
    {"frmAppPrint", PrintRangeFilled, false},
    {"frmDatabase", Shown<frmDatabase>, false},
    // A caption or a control box keeps the bar.
    {"frmUpdate", Shown<frmUpdate>, true},
    {"frmAbout", Shown<frmAbout>, true},
    {"frmError", Shown<frmError>, true},
    {"frmMOH", Shown<frmMOH>, true},
};

// A separate fixture, because a parameterized suite takes one parameter type and runs all its
// tests over the same values.
class WindowFrameTest : public LayoutTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(WindowFrameTest, HasNoMinimiseOrMaximiseButtonAndACaptionBarOnlyWhereItsDesignHasOne)
{
    QWidget& window = GetParam().open();
    ASSERT_TRUE(window.isVisible()) << GetParam().name << " did not open";
    // A widget has no window handle until its platform window is created, and the next line reads
    // through the pointer, so the test must stop here if it is null.
    ASSERT_TRUE(window.windowHandle());
    // The flags the platform window carries are the ones the manager reads.
    const Qt::WindowFlags flags = window.windowHandle()->flags();
    // A bar counts as asked for only with the title hint set and the frameless hint clear. A
    // window without a bar may therefore lack the title hint, be frameless, or both.
    EXPECT_EQ(flags.testFlag(Qt::WindowTitleHint) && !flags.testFlag(Qt::FramelessWindowHint), GetParam().captionBar)
        << std::hex << flags.toInt();
    // The hint joins the minimise and maximise bits, and the & is nonzero if either is set.
    // testFlag would want both, and so would let a lone minimise button pass.
    EXPECT_FALSE(flags & Qt::WindowMinMaxButtonsHint) << std::hex << flags.toInt();
}

// The prefix Windows may be used again because the suite differs; these tests run as
// Windows/WindowFrameTest with the window's name at the end.
INSTANTIATE_TEST_SUITE_P(Windows, WindowFrameTest, ::testing::ValuesIn(kFrames),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

}  // namespace
