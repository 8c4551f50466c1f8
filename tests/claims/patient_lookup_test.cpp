/*
 * Drives the claim form's patient look-up by identifier, name and health number, then checks what
 * follows from a found patient: copied fields, locked boxes, claim type, provider, location and
 * focus. Tests insert rows, open the form through the fixture, put text in its boxes and call its
 * handlers directly, then read back boxes, recorded dialogs and the patient form's grid. One match
 * fills the claim at once, while several go to the patient form to be picked from. A shown patient
 * locks the identifier box, so repeated look-ups in one test clear the page first. Provider
 * defaults also depend on globals that outlive a form.
 */
#include "claims/entry/PatientIdText.h"
#include "core/Conversions.h"
#include "core/ProgramState.h"
#include "core/modSettings.h"
#include "reference/modCodes.h"
#include "shell/frmCMain.h"
#include "tests/claims/ClaimsFixture.h"

#include <QApplication>
#include <algorithm>

namespace {

// The last provider, last SLI and default quick code are globals that feed the claim defaults, so
// they are emptied before and after each test. A value left behind would change which provider or
// SLI the next test sees.
class ClaimPatientTest : public ClaimsTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first here and the base tear-down last below, so the globals are
        // cleared while the base fixture is still in place.
        ClaimsTest::SetUp();
        gLastDoctor.clear();
        gLastSLI.clear();
        gDefaultQuickCode.clear();
    }
    void TearDown() override
    {
        gLastDoctor.clear();
        gLastSLI.clear();
        gDefaultQuickCode.clear();
        ClaimsTest::TearDown();
    }
    // The handler takes the key by reference and may zero it. The by-value parameter gives it a
    // variable to change, but the caller never sees the result, so tests that check the key call
    // the handler themselves.
    static void press(frmClaim& f, short key)
    {
        f.txtPatientID_KeyPress(key);
    }
    // Types the identifier and presses Enter.
    void enterId(frmClaim& f, const QString& text)
    {
        // Without this, a patient shown by an earlier look-up would keep the identifier box locked
        // and Enter would be ignored.
        f.ClearPage();
        f.txtPatientID->SetText(text);
        press(f, vbKeyReturn);
    }
    // Reads the identifiers in column 0 in grid order, starting at row 1 because row 0 is not a
    // patient. Most callers compare the order too, so a test that doesn't care about it has to
    // sort first.
    static std::vector<QString> listedIds()
    {
        std::vector<QString> ids;
        const frmPatients& p = FormInstance<frmPatients>();
        for (int r = 1; r < p.gridPatients->Rows(); ++r)
            ids.push_back(p.gridPatients->TextMatrix(r, 0));
        return ids;
    }
    // A null string is stored as SQL Null, while an empty but non-null one is stored as ''. So
    // QString() and "1234" become Null, '1234'. Values are pasted in as they are, so a quote
    // inside one must already be doubled.
    static void addBillingProvider(const QString& id, const QString& sli, const QString& facility)
    {
        exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName, SLI, FacilityNum) Values "
                            "('%1', 'F', 'L', %2, %3)")
                 .arg(id, sli.isNull() ? QStringLiteral("Null") : QLatin1Char('\'') + sli + QLatin1Char('\''),
                      facility.isNull() ? QStringLiteral("Null") : QLatin1Char('\'') + facility + QLatin1Char('\'')));
    }
};

TEST(PatientIdText, RangesAndNumbersIn64Bits)
{
    struct Case {
        const char* text;
        PatientIdRequest::Kind kind;
        // The range runs from low up to but not including high, so "12?" means 120 to 129. For a
        // single identifier only low carries a value.
        qint64 low, high;
    };
    const Case cases[] = {
        {"12?", PatientIdRequest::Range, 120, 130},
        {"1??", PatientIdRequest::Range, 100, 200},
        {"0?", PatientIdRequest::Range, 0, 10},
        {"5?????????", PatientIdRequest::Range, 5000000000LL, 6000000000LL},
        {"12", PatientIdRequest::One, 12, 0},
        {"9999999999", PatientIdRequest::One, 9999999999LL, 0},
        {"?", PatientIdRequest::BadRange, 0, 0},
        {"1?2?", PatientIdRequest::BadRange, 0, 0},
        {"?5", PatientIdRequest::NotANumber, 0, 0},
        {"12a", PatientIdRequest::NotANumber, 0, 0},
        {"1 or 1=1", PatientIdRequest::NotANumber, 0, 0},
    };
    for (const Case& c : cases) {
        const PatientIdRequest r = ParsePatientIdText(QString::fromLatin1(c.text));
        EXPECT_EQ(r.kind, c.kind) << c.text;
        // For the two failure kinds the zeros in the table are only fillers, so the bounds are
        // left unchecked.
        if (c.kind == PatientIdRequest::Range || c.kind == PatientIdRequest::One) {
            EXPECT_EQ(r.low, c.low) << c.text;
        }
        if (c.kind == PatientIdRequest::Range) {
            EXPECT_EQ(r.high, c.high) << c.text;
        }
    }
    // Far past any identifier: an empty range, never a wrapped one.
    const PatientIdRequest far = ParsePatientIdText(QStringLiteral("9") + QString(19, QLatin1Char('?')));
    // Nine followed by 19 marks would start at 9 * 10^19, beyond the 64-bit maximum of about 9.2 *
    // 10^18. With low not below high, a search on these bounds matches nobody.
    EXPECT_EQ(far.kind, PatientIdRequest::Range);
    EXPECT_GE(far.low, far.high);
}

TEST_F(ClaimPatientTest, TheIdentifierBoxAnswersEachKindOfText)
{
    // Chosen so that "0?" holds exactly one patient, "14?" holds none and 7 is missing.
    for (long id : {5, 120, 125, 130})
        addPatient(id, QStringLiteral("P%1").arg(id), QStringLiteral("Doe"));
    frmClaim& f = openClaim();
    struct Case {
        const char* text;
        const char* message;  // "" when no message
        int icon;
    };
    // A well-formed range with nobody in it is only information, while a single missing identifier
    // such as 7 gets the same warning as malformed text. The two spellings of the invalid message
    // differ in capitals and full stop, and are compared exactly. "0?" must stay last because the
    // checks after the loop read the patient it leaves on the form.
    const Case cases[] = {
        {"?5", "Invalid patient ID", vbExclamation},
        {"?", "Invalid patient ID", vbExclamation},
        {"1?2?", "Invalid Patient ID.", vbExclamation},
        {"14?", "Patient not found.", vbInformation},
        {"5?????????", "Patient not found.", vbInformation},
        {"9999999999", "Invalid patient ID", vbExclamation},
        {"7", "Invalid patient ID", vbExclamation},
        {"0?", "", 0},
    };
    for (const Case& c : cases) {
        dialogs->clear();
        enterId(f, QString::fromLatin1(c.text));
        if (*c.message) {
            // Stops the test here when no dialog came up, since the next lines read the last one.
            ASSERT_EQ(dialogs->asked().size(), 1u) << c.text;
            EXPECT_EQ(dialogs->last().text, QString::fromLatin1(c.message)) << c.text;
            EXPECT_EQ(dialogs->last().title, "Error") << c.text;
            EXPECT_EQ(dialogs->last().icon(), c.icon) << c.text;
            EXPECT_EQ(f.txtPatientID->Text(), QString::fromLatin1(c.text)) << "the text stays";
            EXPECT_FALSE(f.txtPatientID->Locked());
        } else {
            EXPECT_TRUE(dialogs->asked().empty()) << c.text;
        }
        EXPECT_EQ(f.rsPatient, nullptr) << "released after every look-up";
    }
    // "0?" holds one patient: shown at once, without the list.
    EXPECT_EQ(f.txtPatientID->Text(), "5");
    EXPECT_EQ(f.txtFName->Text(), "P5");
    EXPECT_TRUE(f.bPatientShown);
    EXPECT_TRUE(f.txtPatientID->Locked());
    // The patient form may never have been loaded in this test, so that is asked first; either not
    // loaded or loaded but hidden will do.
    EXPECT_FALSE(IsLoaded<frmPatients>() && FormInstance<frmPatients>().isVisible());

    // Typing into the box of a shown patient changes nothing.
    short key = vbKeyReturn;
    // Called without clearing the page, so the box still holds "5" and is locked. The dialogs were
    // last cleared before "0?", so none may have appeared since.
    f.txtPatientID_KeyPress(key);
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(ClaimPatientTest, SeveralPatientsInARangeGoToThePatientFormAndTheirPickComesBack)
{
    // 130 lies just past the end of "12?" and must not be listed.
    for (long id : {120, 125, 130})
        addPatient(id, QStringLiteral("P%1").arg(id), QStringLiteral("Doe"), QStringLiteral("HealthNum='1234567897'"));
    frmClaim& f = openClaim();
    enterId(f, QStringLiteral("12?"));
    frmPatients& p = FormInstance<frmPatients>();
    EXPECT_EQ(listedIds(), (std::vector<QString>{"120", "125"}));
    // Caller is 1 while the patient form is choosing for the claim, and goes back to 0 once the
    // pick has been handed over.
    EXPECT_EQ(p.Caller, 1);
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.tabPatient.Tab(), frmPatients::pageFind);
    EXPECT_FALSE(f.bPatientShown);

    // Patients start at row 1, so row 2 is the second one listed, 125.
    p.gridPatients->SetRow(2);
    p.gridPatients_DblClick();
    EXPECT_EQ(f.txtPatientID->Text(), "125");
    EXPECT_TRUE(f.bPatientShown);
    EXPECT_TRUE(f.txtFName->Locked());
    EXPECT_EQ(p.Caller, 0);
    EXPECT_TRUE(p.isHidden());
    EXPECT_EQ(f.rsPatient, nullptr);
    // Hiding the patient form may or may not bring a real activation event, depending on the
    // window system. If the flag is still set after pending events have run, activation is
    // triggered by hand; either way the defaults must have run and cleared it.
    QApplication::processEvents();
    if (f.bDoClaimDefaultsOnActivate)
        activateClaim(f);
    EXPECT_FALSE(f.bDoClaimDefaultsOnActivate);
    EXPECT_EQ(f.txtDoctor->Text().trimmed(), "AB") << "the defaults ran on activation";
    EXPECT_EQ(f.txtPayProg->Text(), "HCP - P");
}

TEST_F(ClaimPatientTest, NameSearchesPrefixesThenSwapsTheParts)
{
    addPatient(1, QStringLiteral("Jane"), QStringLiteral("Doe"));
    addPatient(2, QStringLiteral("Janet"), QStringLiteral("Doering"));
    addPatient(3, QStringLiteral("Bob"), QStringLiteral("Smith"));
    // The doubled quote is SQL escaping; the stored name is O'Brien, as the check on the last name
    // box shows.
    addPatient(4, QStringLiteral("Ann"), QStringLiteral("O''Brien"));
    addPatient(5, QStringLiteral("Smithers"), QStringLiteral("Ray"));
    frmClaim& f = openClaim();
    // Each given name becomes a prefix condition by adding "*". With no names the text is empty,
    // so the search has no condition and returns everyone.
    EXPECT_EQ(f.BuildNameWhere(QStringLiteral("JANE"), QStringLiteral("DOE")),
              "Where FName LIKE 'JANE*' AND LName LIKE 'DOE*'");
    EXPECT_EQ(f.BuildNameWhere(QString(), QString()), "");

    // Starts each search from a cleared, unlocked page with no dialogs recorded and the patient
    // form hidden, then calls the look-up directly instead of through a key handler.
    const auto byName = [&](const QString& first, const QString& last) {
        f.ClearPage();
        dialogs->clear();
        if (IsLoaded<frmPatients>())
            FormInstance<frmPatients>().Hide();
        f.txtFName->SetText(first);
        f.txtLName->SetText(last);
        f.LookupPatientByName();
        EXPECT_EQ(f.rsPatient, nullptr);
    };
    // Both names in the first-name box.
    byName(QStringLiteral("JANE DOE"), QString());
    // The text splits into JANE and DOE. JANE* matches Jane and Janet, DOE* matches Doe and
    // Doering, and case is ignored, so both patients are listed.
    EXPECT_EQ(listedIds(), (std::vector<QString>{"1", "2"}));
    // Nothing as a last name: tried as a first name.
    byName(QString(), QStringLiteral("SMITHERS"));
    // No last name starts with SMITHERS, since Smith is shorter than the prefix, so the retry on
    // first names finds patient 5 alone and shows it.
    EXPECT_EQ(f.txtPatientID->Text(), "5");
    // Typed in the other order, found by the swap.
    byName(QStringLiteral("DOE JANE"), QString());
    EXPECT_EQ(listedIds(), (std::vector<QString>{"1", "2"}));
    byName(QString(), QStringLiteral("O'Brien"));
    EXPECT_EQ(f.txtPatientID->Text(), "4");
    EXPECT_EQ(f.txtLName->Text(), "O'Brien");
    byName(QString(), QStringLiteral("Nobody"));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "This patient is not in the database.");
    EXPECT_EQ(dialogs->last().icon(), vbInformation);
    // Blanks only: no condition, everyone listed.
    byName(QStringLiteral("   "), QString());
    EXPECT_EQ(listedIds().size(), 5u);

    // Switches name searches from prefixes to whole names. It is set last because it would change
    // the results of the searches above: DOE* finds two patients, while ='DOE' finds one.
    gOptions[6] = true;
    EXPECT_EQ(f.BuildNameWhere(QString(), QStringLiteral("DOE")), "Where LName='DOE'");
    byName(QString(), QStringLiteral("DOE"));
    EXPECT_EQ(f.txtPatientID->Text(), "1") << "the whole name: not Doering";
}

TEST_F(ClaimPatientTest, NameSearchesMatchBracketsAndDigitSignsAsTyped)
{
    addPatient(1, QStringLiteral("Ann"), QStringLiteral("Smith[Jr]"));
    addPatient(2, QStringLiteral("Bo"), QStringLiteral("Lot#5"));
    // In a LIKE pattern "#" stands for a digit, so an unescaped "Lot#" would find this row and
    // miss the real Lot#5.
    addPatient(3, QStringLiteral("Cy"), QStringLiteral("Lot75"));
    addPatient(4, QStringLiteral("D]an"), QStringLiteral("Ng"));
    frmClaim& f = openClaim();
    struct Case {
        const char* first;
        const char* last;
        // The identifier of the single match, or empty when both Lot patients are expected in the
        // list.
        const char* found;
    };
    // Only the user's "*" and "?" are wildcards.
    const Case cases[] = {
        {"", "Smith[", "1"}, {"", "Smith[Jr]", "1"}, {"", "Lot#", "2"},  {"", "Lot?5", ""},
        {"D]", "", "4"},      {"", "S*[J", "1"},        {"Bo", "Lot#5", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.last);
        f.ClearPage();
        dialogs->clear();
        if (IsLoaded<frmPatients>())
            FormInstance<frmPatients>().Hide();
        f.txtFName->SetText(QString::fromLatin1(c.first));
        f.txtLName->SetText(QString::fromLatin1(c.last));
        f.LookupPatientByName();
        if (*c.found) {
            EXPECT_EQ(f.txtPatientID->Text(), QString::fromLatin1(c.found));
            EXPECT_TRUE(dialogs->asked().empty());
        } else {
            // The order of the list is not under test here, so it is sorted before comparing.
            std::vector<QString> ids = listedIds();
            std::sort(ids.begin(), ids.end());
            EXPECT_EQ(ids, (std::vector<QString>{"2", "3"})) << "both match the typed \"?\"";
        }
    }
}

TEST_F(ClaimPatientTest, TheHealthNumberFindsTheFirstPatientOrNothingWithoutAMessage)
{
    addPatient(8, QStringLiteral("Ann"), QStringLiteral("Ray"), QStringLiteral("HealthNum='1234567897'"));
    addPatient(9, QStringLiteral("Bo"), QStringLiteral("Ray"), QStringLiteral("HealthNum='1234999999'"));
    frmClaim& f = openClaim();
    f.txtHealthNum->SetText(QStringLiteral("5555555555"));
    // A miss is reported only through the return value: no dialog, and the typed number stays in
    // the box.
    EXPECT_FALSE(f.LookupPatientByHealthNumber());
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(f.txtHealthNum->Text(), "5555555555");
    // Both patients match this prefix, yet the first is shown without a list. They share the last
    // name Ray, so the check below holds whichever row comes first.
    f.txtHealthNum->SetText(QStringLiteral("1234*"));
    EXPECT_TRUE(f.LookupPatientByHealthNumber());
    EXPECT_EQ(f.txtLName->Text(), "Ray");
    EXPECT_FALSE(IsLoaded<frmPatients>() && FormInstance<frmPatients>().isVisible()) << "no list";
}

TEST_F(ClaimPatientTest, ShowPatientCopiesTheRowAndTheReferralUnlessSwitchedOff)
{
    addDoctor(QStringLiteral("123456"), QStringLiteral("Dr."), QStringLiteral("Max"), QStringLiteral("Hart"),
              QStringLiteral("1 Main"));
    // The last argument sets further columns as name=value pairs separated by semicolons. RefDoc
    // holds only the number; the name shown after it comes from the doctor row added above.
    addPatient(3, QStringLiteral("Ann"), QStringLiteral("Ray"),
               QStringLiteral("HealthNum='1234567897';VersionCode='AB';Province='ON';Sex='F';RefDoc='123456';"
                              "FacilityNum='5678';DOB=#1980-02-03#"));
    frmClaim& f = openClaim();
    enterId(f, QStringLiteral("3"));
    EXPECT_EQ(f.txtVerCode->Text(), "AB");
    EXPECT_EQ(f.txtSex->Text(), "F");
    EXPECT_EQ(f.txtProvCode->Text(), "ON");
    EXPECT_EQ(f.txtDOB->Text(), FormatShortDate(QDate(1980, 2, 3)));
    EXPECT_EQ(f.txtRefDoc->Text(), "123456 - Dr. Max Hart");
    EXPECT_EQ(f.txtFacility->Text(), "5678");
    EXPECT_TRUE(f.bFacilityFromPatient);
    // The boxes that identify the patient are locked against typing, while the provider box stays
    // open because it belongs to the claim.
    for (CoolBox* box : {f.txtPatientID, f.txtHealthNum, f.txtVerCode, f.txtFName, f.txtLName, f.txtDOB,
                         f.txtProvCode, f.txtSex})
        EXPECT_TRUE(box->Locked()) << box->Name().toStdString();
    EXPECT_FALSE(f.txtDoctor->Locked());

    // With this option on, the same patient brings neither the referring doctor nor the facility.
    setOption("Option23", "1");
    enterId(f, QStringLiteral("3"));
    EXPECT_EQ(f.txtRefDoc->Text(), "");
    EXPECT_EQ(f.txtFacility->Text(), "");
    EXPECT_FALSE(f.bFacilityFromPatient);
}

TEST_F(ClaimPatientTest, TheDefaultClaimTypeFollowsProvinceAndHealthNumber)
{
    frmClaim& f = openClaim();
    struct Case {
        const char* province;
        const char* healthNum;
        const char* expected;
    };
    // With a health number, any province other than ON gives RMB, and the comparison is
    // case-sensitive, so "on" counts as another province. An empty province is treated like ON.
    // Without a health number these cases give Direct.
    const Case cases[] = {
        {"MB", "123456789", "RMB"}, {"on", "1234567897", "RMB"},  {"ON", "1234567897", "HCP - P"},
        {"", "1234567897", "HCP - P"}, {"ON", "", "Direct"},      {"", "", "Direct"},
    };
    // Set before the loop to show that the configured type does not override a type worked out
    // from the province and health number.
    setOption("DefClaim", "WCB");
    for (const Case& c : cases) {
        f.ClearPage();
        f.txtProvCode->SetText(QString::fromLatin1(c.province));
        f.txtHealthNum->SetText(QString::fromLatin1(c.healthNum));
        f.SetDefaultPayProg();
        EXPECT_EQ(f.txtPayProg->Text(), QString::fromLatin1(c.expected)) << c.province << "/" << c.healthNum;
    }
    // Relies on the last case in the table having ended on Direct.
    EXPECT_FALSE(f.chkSaveAsPaid.isHidden()) << "Direct shows the paid box";
    // The setting stands in when the selection gives no text.
    f.ClearPage();
    f.txtHealthNum->SetText(QStringLiteral("1234567897"));
    // Emptying the list leaves HCP - P nothing to select, so the box has no text and the
    // configured WCB is used.
    f.txtPayProg->Clear();
    f.SetDefaultPayProg();
    EXPECT_EQ(f.txtPayProg->Text(), "WCB");
}

TEST_F(ClaimPatientTest, ClaimDefaultsFillTheProviderAndKeepItsLocation)
{
    addBillingProvider(QStringLiteral("CD"), QString(), QStringLiteral("1234"));
    addBillingProvider(QStringLiteral("EF"), QStringLiteral("HOP"), QStringLiteral("123"));
    addPatient(3, QStringLiteral("Ann"), QStringLiteral("Ray"),
               QStringLiteral("HealthNum='1234567897';FacilityNum='5678'"));
    addPatient(4, QStringLiteral("Bo"), QStringLiteral("Ray"), QStringLiteral("HealthNum='1234567897'"));
    frmClaim& f = openClaim(false);
    ASSERT_TRUE(f.isVisible());
    // Exactly the two providers inserted above must be listed, or the first of the list might not
    // be CD.
    ASSERT_EQ(f.txtDoctor->ListCount(), 2);

    // No last provider: the first of the list, with its defaults.
    gLastSLI = QStringLiteral("HIP");
    enterId(f, QStringLiteral("4"));
    EXPECT_EQ(f.txtDoctor->Text().trimmed(), "CD");
    EXPECT_EQ(f.txtFacility->Text(), "1234");
    EXPECT_EQ(f.txtSLI->Text(), "HIP") << "the provider has no SLI: the last one";
    EXPECT_EQ(f.focusWidget(), f.txtServiceCode[0].textBox());

    // The last provider's SLI is not replaced by the last SLI; its 3-digit facility never applies.
    gLastDoctor = QStringLiteral("EF");
    enterId(f, QStringLiteral("4"));
    EXPECT_EQ(f.txtDoctor->Text(), "EF");
    EXPECT_EQ(f.txtSLI->Text(), "HOP");
    EXPECT_EQ(f.txtFacility->Text(), "");

    // The patient's facility stays; once emptied, the provider's comes in.
    gLastDoctor = QStringLiteral("CD");
    // Patient 3 has facility 5678, which wins over the 1234 of provider CD. Leaving the provider
    // box fills the facility only when it is empty.
    enterId(f, QStringLiteral("3"));
    EXPECT_EQ(f.txtFacility->Text(), "5678");
    f.txtFacility->SetText(QString());
    f.txtDoctor_LostFocus();
    EXPECT_EQ(f.txtFacility->Text(), "1234");

    // A provider already in the box stays, and its leave handling does not run here.
    f.txtDoctor->SetText(QStringLiteral("EF"));
    f.txtSLI->SetText(QStringLiteral("XYZ"));
    f.ClaimDefaults();
    EXPECT_EQ(f.txtSLI->Text(), "XYZ");

    // Option14 puts the focus on the provider, a default quick code on the first line.
    gOptions[13] = true;
    enterId(f, QStringLiteral("4"));
    EXPECT_EQ(f.focusWidget(), f.txtDoctor->textBox());
    gDefaultQuickCode = QStringLiteral("QQ");
    enterId(f, QStringLiteral("4"));
    EXPECT_EQ(f.txtServiceCode[0].Text(), "QQ");
    EXPECT_EQ(f.focusWidget(), f.txtServiceCode[0].textBox());
}

TEST_F(ClaimPatientTest, LastClaimsCodesOfTheSameTypeStartTheFirstLine)
{
    addProvider(QStringLiteral("AB"), QStringLiteral("Ann"), QStringLiteral("Lee"));
    // Province MB with a health number makes the new claim RMB, which decides which earlier claims
    // count.
    addPatient(4, QStringLiteral("Bo"), QStringLiteral("Ray"), QStringLiteral("Province='MB';HealthNum='1'"));
    exec("Insert Into claims (ClaimID, PatientID, DoctorID, PayProg) Values (1, 4, 'AB', 'RMB')");
    exec("Insert Into claims (ClaimID, PatientID, DoctorID, PayProg) Values (2, 4, 'AB', 'RMB')");
    // The newest claim, but of another type, so its codes must be passed over. Of the two RMB
    // claims, number 2 is later by both identifier and service date, which gives A007A and 401.
    exec("Insert Into claims (ClaimID, PatientID, DoctorID, PayProg) Values (3, 4, 'AB', 'HCP - P')");
    exec("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, ServiceDate) Values (1, 1, 'A001A', '100', "
         "#2026-01-01#)");
    exec("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, ServiceDate) Values (2, 1, 'A007A', '401', "
         "#2026-03-01#)");
    exec("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, ServiceDate) Values (3, 1, 'C999A', '999', "
         "#2026-06-01#)");
    frmClaim& f = openClaim();
    // Turns on the carrying over of codes, and has to be set before the patient is looked up.
    gOptions[11] = true;
    enterId(f, QStringLiteral("4"));
    EXPECT_EQ(f.txtPayProg->Text(), "RMB");
    EXPECT_EQ(f.txtServiceCode[0].Text(), "A007A");
    EXPECT_EQ(f.txtDiagCode[0].Text(), "401");
    EXPECT_EQ(f.focusWidget(), f.txtServiceCode[0].textBox());
}

TEST_F(ClaimPatientTest, TheProviderBoxKeysAndItsPick)
{
    addBillingProvider(QStringLiteral("EF"), QStringLiteral("HOP"), QStringLiteral("1234"));
    frmClaim& f = openClaim();
    // The handler changes the key in place, turning typed letters into capitals.
    short key = 'e';
    f.txtDoctor_KeyPress(key);
    EXPECT_EQ(key, 'E');
    // A pick brings only the SLI.
    f.txtDoctor->SetListIndex(0);
    EXPECT_EQ(f.txtDoctor->Text().trimmed(), "EF");
    EXPECT_EQ(f.txtSLI->Text(), "HOP");
    EXPECT_EQ(f.txtFacility->Text(), "");
    // Up moves the focus back to the birth date, and the zeroed code marks the key as used up.
    short code = vbKeyUp, shift = 0;
    f.txtDoctor_KeyDown(code, shift);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(f.focusWidget(), f.txtDOB->textBox());
    // Typing another SLI and leaving the provider again brings the provider's back.
    f.txtSLI->SetText(QStringLiteral("HIP"));
    f.txtDoctor_LostFocus();
    EXPECT_EQ(f.txtSLI->Text(), "HOP");
    EXPECT_EQ(f.txtFacility->Text(), "1234");
    // An unknown provider changes nothing.
    f.txtDoctor->SetText(QStringLiteral("ZZ"));
    f.txtSLI->SetText(QStringLiteral("HIP"));
    f.txtDoctor_LostFocus();
    EXPECT_EQ(f.txtSLI->Text(), "HIP");
}

TEST_F(ClaimPatientTest, TheSliBoxTakesThreeCharacters)
{
    frmClaim& f = openClaim();
    // The text is set while the box has the focus, and moving to the provider box then triggers
    // the real leave handling. Setting the text alone would not check it.
    const auto leave = [&](const QString& text) {
        dialogs->clear();
        f.txtSLI->SetFocus();
        f.txtSLI->SetText(text);
        f.txtDoctor->SetFocus();
    };
    leave(QStringLiteral("hop"));
    EXPECT_EQ(f.txtSLI->Text(), "HOP");
    EXPECT_TRUE(dialogs->asked().empty());

    leave(QStringLiteral("HO"));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "Invalid Location/ SLI");
    EXPECT_EQ(dialogs->last().title, "Error");
    EXPECT_EQ(dialogs->last().icon(), vbExclamation);
    EXPECT_EQ(f.txtSLI->Text(), "HO");
    EXPECT_EQ(f.focusWidget(), f.txtSLI->textBox()) << "the focus comes back";

    // Text that is too long also brings up one message, but it is cut to HOP, which is valid, so
    // the focus is allowed to move on. Text that is too short cannot be repaired and holds the
    // focus.
    leave(QStringLiteral("HOPS"));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(f.txtSLI->Text(), "HOP");
    EXPECT_EQ(f.focusWidget(), f.txtDoctor->textBox());

    short key = 'h';
    f.txtSLI_KeyPress(key);
    EXPECT_EQ(key, 'H');
    key = vbKeyReturn;
    f.txtSLI_KeyPress(key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(f.focusWidget(), f.txtServiceCode[0].textBox());
}

TEST_F(ClaimPatientTest, TheClaimTypeLetterShowsTheThirdPartyOrTheSli)
{
    exec("Insert Into thirdparty (ThirdPartyID, Name) Values (1, 'Acme Insurance')");
    exec("Insert Into thirdparty (ThirdPartyID, Name) Values (2, 'Best Life')");
    frmClaim& f = openClaim();
    f.txtSLI->SetText(QStringLiteral("HOP"));
    // Each letter must be used up by the handler, or it would also be typed into the box. Both
    // cases are tried: t and d in lower case, S in upper case.
    const auto type = [&](short key) {
        f.txtPayProg_KeyPress(key);
        EXPECT_EQ(key, 0);
    };
    type('t');
    EXPECT_EQ(f.txtPayProg->Text(), "Third Party");
    EXPECT_FALSE(f.txtThirdParty->isHidden());
    EXPECT_FALSE(f.txtRegNum->isHidden());
    EXPECT_TRUE(f.txtSLI->isHidden());
    EXPECT_TRUE(f.Command1[1].isHidden());
    EXPECT_FALSE(f.chkSaveAsPaid.isHidden());
    type('d');
    EXPECT_EQ(f.txtPayProg->Text(), "Direct");
    EXPECT_TRUE(f.txtThirdParty->isHidden());
    EXPECT_FALSE(f.txtSLI->isHidden());
    // The SLI was only hidden while the third party was showing, and its text was kept.
    EXPECT_EQ(f.txtSLI->Text(), "HOP");
    EXPECT_FALSE(f.chkSaveAsPaid.isHidden());
    type('S');
    EXPECT_EQ(f.txtPayProg->Text(), "HCP - S");
    EXPECT_TRUE(f.chkSaveAsPaid.isHidden());

    // The third party's pull-down: the typed start of a name, or all again after a pick.
    type('t');
    f.txtThirdParty->SetFocus();
    EXPECT_FALSE(f.cmdAddThirdParty->isHidden());
    f.txtThirdParty->SetText(QString());
    // Calling the handler does not insert the character, so the loop appends it and moves the
    // caret to the end, as typing would. It appends k, not key, because the handler changes its
    // argument: the first letter becomes a capital and the second stays small, giving "Ac".
    for (short key : {short('a'), short('c')}) {
        short k = key;
        f.txtThirdParty_KeyPress(k);
        f.txtThirdParty->SetText(f.txtThirdParty->Text() + QChar(k));
        f.txtThirdParty->SetSelStart(int(f.txtThirdParty->Text().size()));
    }
    EXPECT_EQ(f.txtThirdParty->Text(), "Ac");
    // Only Acme Insurance starts with "Ac". Once the box holds a full name from the list, the next
    // pull-down offers both names again.
    f.txtThirdParty_PullDown();
    EXPECT_EQ(f.txtThirdParty->ListCount(), 1);
    f.txtThirdParty->SetText(f.txtThirdParty->List(0));
    f.txtThirdParty_PullDown();
    EXPECT_EQ(f.txtThirdParty->ListCount(), 2);
    f.txtDoctor->SetFocus();
    EXPECT_TRUE(f.cmdAddThirdParty->isHidden());
    EXPECT_EQ(f.txtThirdParty->SelStart(), 0);
}

TEST_F(ClaimPatientTest, ActivationTakesOverThePatientShownOnThePatientForm)
{
    addPatient(7, QStringLiteral("Ann"), QStringLiteral("Ray"), QStringLiteral("HealthNum='1234567897'"));
    frmPatients& p = open();
    display(p, 7);
    frmClaim& f = openClaim();
    f.ClearPage();
    // 2 marks the patient form as the last active one, which lets activation take over its
    // patient; activation then sets the value to 1 for the claim form. The page is cleared first
    // because only an empty claim is filled this way.
    gLastActiveForm = 2;
    activateClaim(f);
    EXPECT_EQ(f.txtPatientID->Text(), "7");
    EXPECT_TRUE(f.bPatientShown);
    EXPECT_EQ(f.txtDoctor->Text().trimmed(), "AB");
    EXPECT_EQ(gLastActiveForm, 1);

    // A typed claim is never replaced.
    f.ClearPage();
    f.txtLName->SetText(QStringLiteral("Typed"));
    gLastActiveForm = 2;
    activateClaim(f);
    EXPECT_EQ(f.txtPatientID->Text(), "");
}

TEST_F(ClaimPatientTest, IdentifierKeysStartANameOrAHealthNumber)
{
    frmClaim& f = openClaim();
    f.txtPatientID->SetFocus();
    // A letter cannot start an identifier, so it goes to the first name as a capital. The key is
    // zeroed so that it isn't typed a second time.
    short key = 'j';
    f.txtPatientID_KeyPress(key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(f.txtFName->Text(), "J");
    EXPECT_EQ(f.focusWidget(), f.txtFName->textBox());

    f.ClearPage();
    f.txtPatientID->SetText(QStringLiteral("12345678"));
    // Puts the caret after the eighth digit, so the 9 makes a nine-digit number. That length is
    // taken as a health number, and all the digits move to its box along with the focus.
    f.txtPatientID->SetSelStart(8);
    key = '9';
    f.txtPatientID_KeyPress(key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(f.txtHealthNum->Text(), "123456789");
    EXPECT_EQ(f.txtPatientID->Text(), "");
    EXPECT_EQ(f.focusWidget(), f.txtHealthNum->textBox());
}

}  // namespace
