/*
 * Covers the lists around the patients window: the Find list with its picks and buttons, the
 * drop-down boxes filled from the code tables, and the way to and from the doctors' windows. Tests
 * insert rows first, then open the window or call ShowNames to load them. What a pick does depends
 * on window state: with a Caller set it hides the window and ends the hand-over, while after a
 * lookup it shows the patient on the General page. Editing tells whether a patient is being shown.
 */
#include "core/Conversions.h"
#include "reference/frmDoctorsOther.h"
#include "reference/frmProvider.h"
#include "reference/modCodes.h"
#include "tests/patients/PatientsFixture.h"

#include <QTest>

namespace {

using Box = frmPatients::Box;
using Page = frmPatients::Page;

class ListsTest : public PatientsTest {};

// --- the Find list -----------------------------------------------------------------------------

TEST_F(ListsTest, FindListColumnsAndOrder)
{
    // The patients go in as 3, 1, 2, 4 and must come out as 2, 4, 3, 1: by last name, then first
    // name, with the missing first name ahead of Bob.
    addPatient(3, "Zoe", "Adams", "HealthNum='1234567890';VersionCode='AB';City='Ottawa';Province='ON';"
                                  "DOB=DateValue('1950/03/05')");
    addPatient(1, "Ann", "Young");
    addPatient(2, QString(), "Adams");  // no first name
    addPatient(4, "Bob", "Adams", "City='Kingston'");
    frmPatients& f = open();
    // An empty condition lists every patient.
    f.ShowNames(QString());
    EXPECT_EQ(f.tabPatient.Tab(), Page::pageFind);
    EXPECT_TRUE(f.JustFind);
    QStringList headers;
    for (int c = 0; c < f.gridPatients->Cols(); ++c)
        headers << f.gridPatients->TextMatrix(0, c);
    EXPECT_EQ(headers, (QStringList{"Pat. ID", "Name", "HealthNumber", "DOB", "Location"}));
    // Joined columns keep their separators when the parts are missing: a lone space between health
    // number and version code, and ", " between city and province.
    const std::vector<QStringList> expected{
        {"2", "Adams, ", " ", "", ", "},
        {"4", "Adams, Bob", " ", "", "Kingston, "},
        {"3", "Adams, Zoe", "1234567890 AB", FormatShortDate(QDate(1950, 3, 5)), "Ottawa, ON"},
        {"1", "Young, Ann", " ", "", ", "},
    };
    EXPECT_EQ(findRows(f), expected);
    // The first line is already selected, so a pick needs no click on a row beforehand.
    EXPECT_EQ(f.gridPatients->Row(), 1);
    EXPECT_TRUE(f.gridPatients->isVisible());
    EXPECT_EQ(f.lblFindCount->text(), "4 patients listed.");
}

TEST_F(ListsTest, FindPageShowsTheCountOnlyForSeveralPatients)
{
    frmPatients& f = open();
    f.tabPatient.SetTab(Page::pageFind);
    // Choosing the page by its tab loads nothing, so the label stands in for the grid until
    // ShowNames has run.
    EXPECT_FALSE(f.gridPatients->isVisible());
    EXPECT_TRUE(f.lblFind->isVisible());
    EXPECT_EQ(f.lblFindCount->text(), QString());
    EXPECT_TRUE(f.cmdExport.isEnabled());
    EXPECT_TRUE(f.cmdLook.isVisible());
    EXPECT_FALSE(f.cmdOK.isVisible());
    f.tabPatient.SetTab(Page::pageGeneral);
    EXPECT_FALSE(f.cmdExport.isEnabled());

    // The number is padded to two digits, so the last names run from N01 to N12.
    for (long id = 1; id <= 12; ++id)
        addPatient(id, "P", QStringLiteral("N%1").arg(id, 2, 10, QLatin1Char('0')));
    f.ShowNames(QString());
    EXPECT_EQ(f.lblFindCount->text(), "12 patients listed.");
}

TEST_F(ListsTest, ButtonsOfEachPage)
{
    frmPatients& f = open();
    struct Case {
        int page;
        std::vector<QPushButton*> shown;
    };
    // A row names the buttons its page shows; any other button from the list below must be hidden
    // there. cmdPrint is left out because it is expected on all five pages.
    const std::vector<Case> cases{
        {Page::pageGeneral, {&f.cmdOK, &f.cmdClear, &f.cmdPrintPulldown}},
        {Page::pageProfile, {&f.cmdPrintPulldown}},
        {Page::pageHistory, {&f.cmdResubmit, &f.cmdDeleteClaim, &f.cmdClaimDetails, &f.cmdPrintPulldown}},
        {Page::pageFind, {&f.cmdLook, &f.cmdPrintPulldown}},
        {Page::pageReminders, {&f.cmdNewReminder, &f.cmdDeleteReminder}},
    };
    const std::vector<QPushButton*> all{&f.cmdOK, &f.cmdClear, &f.cmdResubmit, &f.cmdDeleteClaim,
                                        &f.cmdClaimDetails, &f.cmdLook, &f.cmdNewReminder, &f.cmdDeleteReminder,
                                        &f.cmdPrintPulldown};
    for (const Case& c : cases) {
        f.tabPatient.SetTab(c.page);
        for (QPushButton* b : all) {
            // Both directions are checked, so a button left over from the previous page fails as
            // surely as a missing one.
            const bool expected = std::find(c.shown.begin(), c.shown.end(), b) != c.shown.end();
            EXPECT_EQ(b->isVisible(), expected) << c.page << " " << b->objectName().toStdString();
        }
        EXPECT_TRUE(f.cmdPrint.isVisible());
    }
}

TEST_F(ListsTest, PickShowsThePatientOnTheOpeningPage)
{
    addPatient(1, "Ann", "Adams");
    addPatient(2, "Bob", "Baker");
    frmPatients& f = open();
    f.ClearPage();
    // Two patients match "<3", so the lookup ends in the list. A single match would be shown at
    // once, with nothing to pick.
    f.txtFields[Box::boxPatientID].SetText("<3");
    f.cmdOK_Click();
    ASSERT_EQ(f.tabPatient.Tab(), Page::pageFind);
    // The list came from a lookup, not from a direct ShowNames call, so the pick leads back to the
    // General page.
    EXPECT_FALSE(f.JustFind);
    f.gridPatients->SetRow(2);
    // 13 is the Enter key. The handler takes the key by reference and sets it to 0, which marks it
    // as used up.
    short key = 13;
    f.gridPatients_KeyPress(key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(f.tabPatient.Tab(), Page::pageGeneral);
    EXPECT_EQ(f.txtFields[Box::boxFName].Text(), "Bob");
    EXPECT_TRUE(f.Editing);
    EXPECT_EQ(f.rsPatient, nullptr);
}

TEST_F(ListsTest, PickOfTheHeaderOrAnEmptyRowDoesNothing)
{
    addPatient(1, "Ann", "Adams");
    addPatient(2, "Bob", "Baker");
    frmPatients& f = open();
    f.ClearPage();
    f.gridPatients_DblClick();  // empty grid
    f.ShowNames(QString());
    // ShowNames has set this flag. Clearing it gives the state a lookup leaves, in which picking a
    // real row would set Editing, so the checks below would notice a wrong pick.
    f.JustFind = false;
    f.gridPatients->SetRow(0);
    f.gridPatients_DblClick();
    EXPECT_FALSE(f.Editing);
    // Blanking the ID makes a row below the header that stands for no patient. This time the pick
    // goes through the Look button.
    f.gridPatients->SetTextMatrix(1, 0, QString());
    f.gridPatients->SetRow(1);
    f.cmdLook_Click();
    EXPECT_FALSE(f.Editing);
}

TEST_F(ListsTest, HandOverPickHidesTheWindowAndEndsTheHandOver)
{
    addPatient(1, "Ann", "Adams");
    addPatient(2, "Bob", "Baker");
    frmPatients& f = open();
    // Caller must be set before ShowNames, because a single match is handed over within that call.
    f.Caller = 1;
    f.ShowNames(QStringLiteral("Where PatientID=2"));  // one patient: picked at once
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.Caller, 0);
    EXPECT_FALSE(f.JustFind);
    EXPECT_FALSE(f.Editing);

    f.Hide();
    f.Caller = 1;
    f.ShowNames(QStringLiteral("Where PatientID=9"));  // none: nothing at all
    EXPECT_FALSE(f.isVisible());
    // With no match the hand-over stays open, so the next ShowNames call still serves the same
    // caller.
    EXPECT_EQ(f.Caller, 1);
    EXPECT_FALSE(f.JustFind);

    f.ShowNames(QString());  // several: shown for the user to pick
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.JustFind);
    f.gridPatients->SetRow(1);
    f.gridPatients_DblClick();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.Caller, 0);
}

// --- pick lists ------------------------------------------------------------------------------------

TEST_F(ListsTest, ProvinceItemsCarryTheirHealthNumberLength)
{
    // Any rows already present are removed, so the count of three below is exact.
    exec("Delete From provincodes");
    exec("Insert Into provincodes (ProvinCode, ProvName, Format) Values ('ON', 'Ontario', 10)");
    exec("Insert Into provincodes (ProvinCode, ProvName, Format) Values ('MB', 'Manitoba', 6)");
    exec("Insert Into provincodes (ProvinCode, ProvName) Values ('XX', 'Nowhere')");
    frmPatients& f = open();
    const CoolBox& box = f.txtFields[Box::boxProvince];
    ASSERT_EQ(box.ListCount(), 3);
    // Keying by the item's text keeps the check independent of the order of the list. The row
    // without a Format must carry 0.
    QMap<QString, int> data;
    for (int i = 0; i < box.ListCount(); ++i)
        data[box.List(i)] = box.ItemData(i);
    EXPECT_EQ(data, (QMap<QString, int>{{"ON - Ontario", 10}, {"MB - Manitoba", 6}, {"XX - Nowhere", 0}}));
}

TEST_F(ListsTest, ChoosingAnItemKeepsTheCodeTheBoxHolds)
{
    exec("Delete From provincodes");
    exec("Insert Into provincodes (ProvinCode, ProvName, Format) Values ('ON', 'Ontario', 10)");
    exec("Insert Into quickfaccodes (QuickCode, FacilityNum, Description) Values ('QC', 'FFFF', 'Desc')");
    exec("Insert Into quickfaccodes (QuickCode, FacilityNum, Description) Values ('AB', '1234', 'General')");
    frmPatients& f = open();
    EXPECT_EQ(items(f.txtFields[Box::boxFacilityNum]), (QStringList{"1234 - (AB) General", "FFFF - (QC) Desc"}));
    // Item 1 reads "FFFF - (QC) Desc", but after the choice the box holds just the code in front
    // of the dash.
    f.txtFields[Box::boxFacilityNum].SetListIndex(1);
    EXPECT_EQ(f.txtFields[Box::boxFacilityNum].Text(), "FFFF");
    // indexOf gives -1 for a missing item, so the assertion guards the SetListIndex call that
    // follows.
    const int on = items(f.txtFields[Box::boxProvince]).indexOf("ON - Ontario");
    ASSERT_GE(on, 0);
    f.txtFields[Box::boxProvince].SetListIndex(on);
    EXPECT_EQ(f.txtFields[Box::boxProvince].Text(), "ON");
    EXPECT_EQ(items(f.txtFields[Box::boxSex]), (QStringList{"M - Male", "F - Female"}));

    // The code manager refreshes the list when it closes after a change of them.
    exec("Insert Into quickfaccodes (QuickCode, FacilityNum, Description) Values ('ZZ', '9999', 'Last')");
    frmCodes& codes = CodesTest::open();
    codes.cmdClose_Click();
    EXPECT_EQ(items(f.txtFields[Box::boxFacilityNum]).size(), 2);
    frmCodes& again = CodesTest::open();
    // The new row was inserted directly, not through the code manager, so the flag is raised by
    // hand. The first close, without it, leaves the list at two items.
    again.bFacilityCodesChanged = true;
    again.cmdClose_Click();
    EXPECT_EQ(items(f.txtFields[Box::boxFacilityNum]).size(), 3);
}

TEST_F(ListsTest, DoctorListsFollowTheNameOrder)
{
    addDoctor("222222", "Dr.", "Zed", "Brown", "2 Elm");
    addDoctor("111111", "Dr.", "Amy", "Brown", "1 Oak");
    // A doctor with just a number and last name shows how gaps look: the separators stay where the
    // title, first name and address are empty.
    exec("Insert Into doctorsother (ProviderNum, LName) Values ('333333', 'Adler')");
    frmPatients& f = open();
    const QStringList offOrder{"Add New...", "333333 -   Adler : ", "111111 - Dr. Amy Brown : 1 Oak",
                               "222222 - Dr. Zed Brown : 2 Elm"};
    EXPECT_EQ(items(f.txtFields[Box::boxRefDoc]), offOrder);
    EXPECT_EQ(items(f.txtFields[Box::boxFamDoc]), offOrder);

    // This option switches the texts from "Dr. Amy Brown" to "Brown, Amy". It does not refresh an
    // open window, so the lists are loaded again by hand. Baker then lands between Adler and
    // Brown.
    gOptions[7] = true;
    addDoctor("444444", "Dr.", "Al", "Baker", "4 Pine");
    f.LoadDoctorsOther();
    const QStringList onOrder{"Add New...", "333333 - Adler,  : ", "444444 - Baker, Al : 4 Pine",
                              "111111 - Brown, Amy : 1 Oak", "222222 - Brown, Zed : 2 Elm"};
    EXPECT_EQ(items(f.txtFields[Box::boxRefDoc]), onOrder);
    EXPECT_EQ(items(f.txtFields[Box::boxFamDoc]), onOrder);
}

TEST_F(ListsTest, DefaultCityIsTheFirstMarkedRow)
{
    exec("Insert Into quickcitycodes (QuickCode, City, IsDefault) Values ('KIN', 'Kingston', 'N')");
    {
        // A value left from earlier must be cleared on opening when no row is marked "Y", not
        // kept.
        gDefaultCityCode = QStringLiteral("OLD");
        frmPatients& f = open();
        EXPECT_EQ(gDefaultCityCode, QString());
        f.Unload();
        // Qt puts off such deletions until events are handled, and no event loop runs between the
        // two opens. Carrying them out here lets the next open start with a new window that reads
        // the cities again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    exec("Insert Into quickcitycodes (QuickCode, City, IsDefault) Values ('OTT', 'Ottawa', 'Y')");
    exec("Insert Into quickcitycodes (QuickCode, City, IsDefault) Values ('TOR', 'Toronto', 'Y')");
    // Two rows are marked now, and the first one supplies the code.
    open();
    EXPECT_EQ(gDefaultCityCode, "OTT");
}

}  // namespace

namespace {

class ReferringDoctorsTest : public PatientsTest {};

TEST_F(ReferringDoctorsTest, QuestionButtonOpensTheDoctorInTheProvidersWindow)
{
    addDoctor("111111", "Dr.", "Amy", "Brown", "1 Oak");
    // A second doctor is present, so the row selected later has to be the right one, not merely
    // the sole one.
    addDoctor("222222", "Dr.", "Zed", "Adams", "2 Elm");
    setOption("Option24", "1");
    frmPatients& f = open();
    f.txtFields[Box::boxRefDoc].SetText("abc");
    f.cmdRef1->click();
    EXPECT_FALSE(IsLoaded<frmProvider>());  // not a number: nothing

    // The leading number is what counts, so the text may carry the name as well. cmdRef1 reads the
    // referring doctor's box, and cmdRef2 the family doctor's.
    f.txtFields[Box::boxFamDoc].SetText("111111 - Dr. Amy Brown");
    f.cmdRef2->click();
    ASSERT_TRUE(IsLoaded<frmProvider>());
    frmProvider& providers = FormInstance<frmProvider>();
    EXPECT_TRUE(providers.isVisible());
    EXPECT_EQ(providers.tabProviders.Tab(), frmProvider::pageReferring);
    const FlexGrid& grid = *providers.gridRefDoc;
    ASSERT_GT(grid.Row(), 0);
    // The whole selected row is collected, so the check does not depend on which column holds the
    // number.
    QStringList row;
    for (int c = 0; c < grid.Cols(); ++c)
        row << grid.TextMatrix(grid.Row(), c);
    EXPECT_TRUE(row.contains("111111")) << row.join('|').toStdString();
}

TEST_F(ReferringDoctorsTest, SavingADoctorRefreshesThePatientLists)
{
    frmPatients& f = open();
    EXPECT_EQ(items(f.txtFields[Box::boxRefDoc]), QStringList{"Add New..."});
    // The runner plays the user while the modal form is shown, so it must be in place before Show.
    // A failed ASSERT inside it leaves the lambda but not the test, which goes on after Show.
    SetModalFormRunner([](Form& dialog) {
        auto* doctor = qobject_cast<frmDoctorsOther*>(&dialog);
        ASSERT_NE(doctor, nullptr);
        // Values are matched to boxes by position, so the empty second one keeps the later texts
        // in their own boxes.
        const QStringList values{"123456", "", "Dr.", "Mary", "Stone", "1 King St"};
        for (int box = 0; box < values.size(); ++box)
            doctor->txtFields[box].SetText(values[box]);
        doctor->cmdSave_Click();
    });
    FormInstance<frmDoctorsOther>().Show(vbModal);
    ASSERT_EQ(column("Select ProviderNum From doctorsother"), QStringList{"123456"});
    // The patients window was open throughout, so the new entry shows that saving refreshed both
    // of its lists.
    EXPECT_EQ(items(f.txtFields[Box::boxRefDoc]), (QStringList{"Add New...", "123456 - Dr. Mary Stone : 1 King St"}));
    EXPECT_EQ(items(f.txtFields[Box::boxFamDoc]), items(f.txtFields[Box::boxRefDoc]));
}

}  // namespace
