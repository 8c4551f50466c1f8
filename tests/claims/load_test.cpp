// A stored claim loaded back onto the entry page, and the windows that ask
// for it: Back, the patient history's Re-submit, the patient save's
// hand-offs and the swipe window.
#include "claims/entry/FeeCalc.h"
#include "claims/entry/LineCells.h"
#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/modSettings.h"
#include "patients/swipe/SwipeCard.h"
#include "patients/swipe/frmSwipe.h"
#include "shell/frmCMain.h"
#include "tests/claims/ClaimsFixture.h"

#include <functional>

namespace {

// Each test writes claims, items and patients into the database with SQL, has the claim form load
// them, then compares what its boxes show with the stored row. The claim form is a window with
// state of its own, so several tests put a marker text or another tab in place before loading to
// prove that the load changed it, or left it alone.
class ClaimLoadTest : public ClaimsTest {
protected:
    void SetUp() override
    {
        ClaimsTest::SetUp();
        // Ages are worked out against this date, so the tests can name fixed ones: a birth date of
        // 1940/05/06 gives 86.
        clock().setNow(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
        // These are globals that outlive a test, so they are set to a known state here and the
        // over-70 ones again in TearDown; a test that turns the automatic codes on would otherwise
        // change the claims of the tests after it.
        gOver70AutoCodes = QStringLiteral("0");
        gOver70Codes.clear();
        gOver70Prompt = QStringLiteral("0");
        gLastDoctor.clear();
        gLastSLI.clear();
        addProvider(QStringLiteral("AB"), QStringLiteral("Ann"), QStringLiteral("Lee"));
        // The row must exist before this update. SLI and facility differ on purpose from those
        // stored with the claim in the first test (IHF and 1111), so that test shows the claim's
        // own values win over the provider's.
        exec(QStringLiteral("Update doctors Set SpecCode='12', SLI='HOP', FacilityNum='9999' Where DoctorID='AB'"));
    }
    void TearDown() override
    {
        gOver70AutoCodes = QStringLiteral("0");
        gOver70Codes.clear();
        gOver70Prompt = QStringLiteral("0");
        ClaimsTest::TearDown();
    }
    // Claim 10, account "00000010", of patient 5 in the pending batch; `more` as "Column=literal;...".
    static void addClaim(long claimId, const QString& acct, const QString& more = QString())
    {
        // The batch and provider are fixed for every claim; a patient is linked only when `more`
        // names PatientID.
        QString columns = QStringLiteral("ClaimID, AcctNum, BatchID, DoctorID");
        QString values = QStringLiteral("%1, '%2', '000000000000', 'AB'").arg(claimId).arg(acct);
        // Values are SQL literals and bring their own quotes. "PatientID=5;PayProg='HCP - P'" adds
        // the columns PatientID and PayProg with the values 5 and 'HCP - P'. The cut is at the
        // first equals sign, so a value may contain another one, but a semicolon inside a value
        // would split it.
        for (const QString& pair : more.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            columns += QStringLiteral(", ") + pair.section(QLatin1Char('='), 0, 0);
            values += QStringLiteral(", ") + pair.section(QLatin1Char('='), 1);
        }
        // Both texts go in with one arg call, so a percent sign followed by a digit inside a value
        // is not taken for a placeholder.
        exec(QStringLiteral("Insert Into claims (%1) Values (%2)").arg(columns, values));
    }
    // The item's number is also its day in December 2026, item 3 being dated 2026/12/03, so it has
    // to stay between 1 and 9. The code is quoted here, while services, fee and placer are raw SQL
    // literals: "Null" stores a real Null and a placer needs its own quotes.
    static void addItem(long claimId, long itemId, const QString& code, const QString& numServ, const QString& fee,
                        const QString& placer = QStringLiteral("Null"))
    {
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, ServiceDate, "
                            "PlacerID) Values (%1, %2, '%3', '401', %4, %5, DateValue('2026/12/0%2'), %6)")
                 .arg(claimId)
                 .arg(itemId)
                 .arg(code, numServ, fee, placer));
    }
    // The boxes a test looks at, as "name=text" lines.
    static QStringList header(const frmClaim& f)
    {
        // The order here is the order of the expected list in the first test, since the two lists
        // are compared position by position. The name in front of each text tells which box
        // differs when the comparison fails.
        const std::pair<const char*, const CoolBox*> boxes[] = {
            {"ClaimID", f.txtClaimID},   {"AcctNum", f.txtAcctNum},     {"PatientID", f.txtPatientID},
            {"HealthNum", f.txtHealthNum}, {"VerCode", f.txtVerCode},   {"FName", f.txtFName},
            {"LName", f.txtLName},       {"DOB", f.txtDOB},             {"Sex", f.txtSex},
            {"Prov", f.txtProvCode},     {"Doctor", f.txtDoctor},       {"PayProg", f.txtPayProg},
            {"ThirdParty", f.txtThirdParty}, {"RegNum", f.txtRegNum},   {"RefDoc", f.txtRefDoc},
            {"Facility", f.txtFacility}, {"Admit", f.txtAdmit},         {"RefLab", f.txtRefLab},
            {"Review", f.txtReview},     {"SLI", f.txtSLI},
        };
        QStringList lines;
        for (const auto& [name, box] : boxes)
            lines << QString::fromLatin1(name) + QLatin1Char('=') + box->Text();
        return lines;
    }
};

TEST_F(ClaimLoadTest, AStoredClaimFillsTheHeaderAndOneLinePerItem)
{
    // The patient's record says Anne Newname while the claim below was stored as Ann Oldname. The
    // expected header has the record's names, so the load must refresh them from the patient.
    addPatient(5, QStringLiteral("Anne"), QStringLiteral("Newname"));
    addDoctor(QStringLiteral("123456"), QStringLiteral("Dr."), QStringLiteral("John"), QStringLiteral("Smith"),
              QString());
    addClaim(10, QStringLiteral("00000010"),
             QStringLiteral("PatientID=5;HealthNum='1234567890';VersionCode='AB';FName='Ann';LName='Oldname';"
                            "DOB=DateValue('1980/02/03');Sex='F';Province='ON';PayProg='Third Party';ThirdPartyID=7;"
                            "RegNum='INS-1';RefDoc='123456';FacilityNum='1111';AdmitDate=DateValue('2026/11/30');"
                            "RefLab='5555';ManualReview=True;SLI='IHF'"));
    // Three cases for the fee of a single service, kept in the fee box's Tag: 100 for 3 services
    // gives 33.3333333333333; a Null count shows as 1 and a Null fee as zero; a count of 0 also
    // shows as 1, so 12.5 stays 12.5 and nothing is divided by zero.
    addItem(10, 1, QStringLiteral("A007A"), QStringLiteral("3"), QStringLiteral("100"));
    addItem(10, 2, QStringLiteral("E070A"), QStringLiteral("Null"), QStringLiteral("Null"));
    addItem(10, 3, QStringLiteral("A008A"), QStringLiteral("0"), QStringLiteral("12.5"));
    frmClaim& f = openClaim();
    // Starting on another tab makes the later check on tabEntry mean that the load itself switched
    // to it.
    f.tabClaims.SetTab(frmClaim::tabPending);
    f.LookupByAccountNumber(QStringLiteral("00000010"), QString());
    EXPECT_EQ(header(f),
              (QStringList{"ClaimID=10", "AcctNum=00000010", "PatientID=5", "HealthNum=1234567890", "VerCode=AB",
                           "FName=Anne", "LName=Newname", "DOB=" + FormatShortDate(QDate(1980, 2, 3)), "Sex=F",
                           "Prov=ON", "Doctor=AB", "PayProg=Third Party", "ThirdParty=7", "RegNum=INS-1",
                           "RefDoc=123456 - Dr. John Smith", "Facility=1111",
                           "Admit=" + FormatShortDate(QDate(2026, 11, 30)), "RefLab=5555", "Review=Yes", "SLI=IHF"}));
    EXPECT_TRUE(f.bPatientShown);
    EXPECT_EQ(f.lDoctorSpecCode, 12);
    EXPECT_FALSE(f.txtThirdParty->isHidden());
    EXPECT_EQ(f.tabClaims.Tab(), int(frmClaim::tabEntry));
    const QString day = FormatShortDate(QDate(2026, 12, 1));
    EXPECT_EQ(line(f, 0), "A007A|401|3|" + FormatLineFee(Currency::fromDouble(100)) + "|" + day);
    EXPECT_EQ(f.txtFee[0].Tag(), QStringLiteral("33.3333333333333"));
    EXPECT_EQ(line(f, 1), "E070A|401|1|" + FormatLineFee(Currency()) + "|" + FormatShortDate(QDate(2026, 12, 2)));
    EXPECT_EQ(f.txtFee[1].Tag(), QStringLiteral("0"));
    EXPECT_EQ(line(f, 2).section(QLatin1Char('|'), 2, 2), QStringLiteral("1"));
    EXPECT_EQ(f.txtFee[2].Tag(), QStringLiteral("12.5"));
    EXPECT_EQ(f.txtNumServ[0].Tag(), QString());
    // The row after the last item is empty: five blank cells joined by four bars.
    EXPECT_EQ(line(f, 3), QStringLiteral("||||"));
    // The total is expected to match the fees as displayed, the Null one included.
    EXPECT_EQ(f.lblFeeTotal->text(), FeeTotalText({f.txtFee[0].Text(), f.txtFee[1].Text(), f.txtFee[2].Text()}));

    // Cleared afterwards, the page makes a new claim again.
    f.ClearPage();
    EXPECT_EQ(f.txtClaimID->Text(), QString());
    EXPECT_EQ(f.txtAcctNum->Text(), QString());
}

TEST_F(ClaimLoadTest, ReviewFlagsMissingPatientsAndPlacers)
{
    addClaim(1, QStringLiteral("00000001"), QStringLiteral("PatientID=77;FName='Kept';LName='Name';ManualReview=False"));
    // A Yes/No column holds no Null: a claim always shows "Yes" or "No".
    addClaim(2, QStringLiteral("00000002"), QStringLiteral("PatientID=77"));
    // Claim 1 has a placer on its first item and none on its last, which tells "the last item's
    // placer" apart from "the first one found".
    addItem(1, 1, QStringLiteral("A001A"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("'P1'"));
    addItem(1, 2, QStringLiteral("A002A"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("Null"));
    addItem(2, 1, QStringLiteral("A001A"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("'P9'"));
    frmClaim& f = openClaim();
    // Set to the opposite beforehand, so the "No" below can only come from the loaded claim.
    f.txtReview->SetText(QStringLiteral("Yes"));
    f.LookupByClaimID(QStringLiteral("1"), QString());
    EXPECT_EQ(f.txtReview->Text(), QStringLiteral("No"));
    // No such patient: the names stored with the claim stay, shown all the same.
    EXPECT_EQ(f.txtFName->Text(), QStringLiteral("Kept"));
    EXPECT_TRUE(f.bPatientShown);
    EXPECT_EQ(f.txtPlacer->Text(), QString()) << "placers off";
    f.LookupByClaimID(QStringLiteral("2"), QString());
    EXPECT_EQ(f.txtReview->Text(), QStringLiteral("No"));
    EXPECT_EQ(f.txtPlacer->Text(), QString()) << "placers off";

    // The form stays open while the setting changes, so the load has to read it each time and not
    // just when the form opens.
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("EnablePlacer"), QStringLiteral("1"));
    f.LookupByClaimID(QStringLiteral("2"), QString());
    EXPECT_EQ(f.txtPlacer->Text(), QStringLiteral("P9"));
    // The last item's placer, also when it has none.
    f.LookupByClaimID(QStringLiteral("1"), QString());
    // Claim 2 left P9 in the box, so this also shows that an empty placer overwrites the one
    // before it.
    EXPECT_EQ(f.txtPlacer->Text(), QString());
}

TEST_F(ClaimLoadTest, AClaimNotFoundLeavesTheFormAsItWas)
{
    addClaim(3, QStringLiteral("00000003"));
    frmClaim& f = openClaim();
    // One failing lookup per row, by account or by claim number: first a number that does not
    // exist, then one that exists but is asked for in the wrong batch. An empty batch text, as in
    // the other tests, does not restrict the search.
    struct Case {
        const char* name;
        std::function<void(frmClaim&)> load;
        const char* message;
    };
    const Case cases[] = {
        {"account", [](frmClaim& c) { c.LookupByAccountNumber(QStringLiteral("00000099"), QString()); },
         "Invalid account number."},
        {"account, other batch",
         [](frmClaim& c) { c.LookupByAccountNumber(QStringLiteral("00000003"), QStringLiteral("202612150001")); },
         "Invalid account number."},
        {"claim", [](frmClaim& c) { c.LookupByClaimID(QStringLiteral("99"), QString()); }, "Invalid ClaimID."},
        {"claim, other batch", [](frmClaim& c) { c.LookupByClaimID(QStringLiteral("3"), QStringLiteral("x")); },
         "Invalid ClaimID."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a cleared page with two typed texts, one in the header and one in
        // a line, which must both survive the failed load.
        f.ClearPage();
        f.txtFName->SetText(QStringLiteral("Typed"));
        f.txtServiceCode[0].SetText(QStringLiteral("A001A"));
        dialogs->clear();
        c.load(f);
        // An ASSERT, because the checks below read the last dialog and need one to be there.
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->last().text, QString::fromLatin1(c.message));
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
        EXPECT_EQ(dialogs->last().icon(), int(vbExclamation));
        EXPECT_EQ(f.txtFName->Text(), QStringLiteral("Typed"));
        EXPECT_EQ(f.txtServiceCode[0].Text(), QStringLiteral("A001A"));
        EXPECT_EQ(f.txtClaimID->Text(), QString());
    }
    // The right batch finds it.
    f.LookupByClaimID(QStringLiteral("3"), QStringLiteral("000000000000"));
    EXPECT_EQ(f.txtAcctNum->Text(), QStringLiteral("00000003"));

    // A claim identifier that is no number is reported with what was asked for.
    dialogs->clear();
    // This takes another path than a number that is not found: the failure goes to the error
    // reports, with the text as it was asked for, and no message box is shown.
    f.LookupByClaimID(QStringLiteral("3 or 1=1"), QString());
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().details, QStringLiteral("Account: 3 or 1=1"));
    errors.clear();
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(ClaimLoadTest, EightItemsOnSixRowsShowTheLastSix)
{
    addClaim(4, QStringLiteral("00000004"));
    for (int i = 1; i <= 8; ++i)
        addItem(4, i, QStringLiteral("A00%1A").arg(i), QStringLiteral("1"), QStringLiteral("10"));
    frmClaim& f = openClaim();
    // The expected rows below hold only for a window of six rows, so the test stops here if that
    // number changes.
    ASSERT_EQ(f.lVisibleRows, 6);
    f.LookupByAccountNumber(QStringLiteral("00000004"), QString());
    EXPECT_EQ(f.iLineCount, 8);
    // Rows count from 0, so eight items fill rows 0 to 7 and the last six start at 8 - 6 = 2. Row
    // 7 then holds item 8, code A008A.
    EXPECT_EQ(shownLines(f), (QList<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(f.txtServiceCode[7].Text(), QStringLiteral("A008A"));
    // Clearing goes back to the six empty rows.
    f.ClearPage();
    EXPECT_EQ(f.iLineCount, 6);
}

TEST_F(ClaimLoadTest, AStoredClaimOfASeventyFiveYearOldGetsNoAutomaticCodes)
{
    // All three settings are on, so the codes and the question stay away because the claim is a
    // stored one, not because the feature is off.
    gOver70AutoCodes = QStringLiteral("1");
    gOver70Codes = QStringLiteral("E070A,E071A");
    gOver70Prompt = QStringLiteral("1");
    // The birth date is exactly 75 years before the fixed clock, so the birthday is today and
    // already counts: the age is 75, not 74.
    addClaim(6, QStringLiteral("00000006"),
             QStringLiteral("DOB=DateValue('%1')").arg(DateText(QDate(2026, 12, 15).addYears(-75))));
    addItem(6, 1, QStringLiteral("A001A"), QStringLiteral("1"), QStringLiteral("10"));
    frmClaim& f = openClaim();
    dialogs->clear();
    f.LookupByAccountNumber(QStringLiteral("00000006"), QString());
    EXPECT_EQ(f.lblAge->text(), QStringLiteral("Age:75"));
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(f.txtServiceCode[0].Text(), QStringLiteral("A001A"));
    EXPECT_EQ(f.txtServiceCode[1].Text(), QString());
    // Nor when its birth date is typed again.
    f.txtDOB->SetText(QString());
    f.txtDOB->SetText(FormatShortDate(QDate(1940, 1, 1)));
    EXPECT_TRUE(dialogs->asked().empty());
}

// --- the callers -----------------------------------------------------------------------------

TEST_F(ClaimLoadTest, BackAndTheHistoryReSubmitLoadTheClaim)
{
    addPatient(5, QStringLiteral("Ann"), QStringLiteral("Lee"));
    addClaim(8, QStringLiteral("00000008"), QStringLiteral("PatientID=5;PayProg='HCP - P'"));
    addItem(8, 1, QStringLiteral("A001A"), QStringLiteral("1"), QStringLiteral("10"));
    frmClaim& f = openClaim();
    // Back loads the account remembered here; the test sets it and enables the button by hand
    // instead of working through an earlier claim.
    f.sLastAcctNum = QStringLiteral("00000008");
    f.cmdBack.setEnabled(true);
    f.txtFName->SetText(QStringLiteral("Other"));
    f.cmdBack_Click();
    EXPECT_EQ(f.txtClaimID->Text(), QStringLiteral("8"));
    EXPECT_EQ(f.txtFName->Text(), QStringLiteral("Ann"));
    // Back can be used once: after loading the claim it disables itself and puts the cursor in the
    // patient number.
    EXPECT_FALSE(f.cmdBack.isEnabled());
    EXPECT_EQ(f.focusWidget(), f.txtPatientID->textBox());

    // The patient history's Re-submit: the chosen row's account, whatever its batch.
    exec(QStringLiteral("Update claims Set BatchID='202612010001' Where ClaimID=8"));
    f.ClearPage();
    // Hidden first, so that its visibility tells whether Re-submit opened it.
    f.Hide();
    frmPatients& p = FormInstance<frmPatients>();
    p.Show();
    p.ClearPage();
    p.txtFields[frmPatients::boxPatientID].SetText(QStringLiteral("5"));
    // With only a patient number typed in, OK looks the patient up, which the history page needs
    // before it can list claims.
    p.cmdOK_Click();
    p.tabPatient.SetTab(frmPatients::pageHistory);
    // The header row plus the one claim; row 0 is the header, so the claim is in row 1.
    ASSERT_EQ(p.gridHistory->Rows(), 2);
    p.gridHistory->SetRow(0);
    p.cmdResubmit_Click();
    EXPECT_FALSE(f.isVisible()) << "the header row chooses nothing";
    p.gridHistory->SetRow(1);
    p.cmdResubmit.click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.txtAcctNum->Text(), QStringLiteral("00000008"));
    EXPECT_EQ(f.txtServiceCode[0].Text(), QStringLiteral("A001A"));
}

TEST_F(ClaimLoadTest, ThePatientSaveHandsThePatientToClaimEntry)
{
    addPatient(5, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Province='ON'"));
    // The claim form already exists but is hidden, so its reappearing below is the work of the
    // patient save.
    openClaim().Hide();
    frmClaim& f = FormInstance<frmClaim>();

    // A new patient with Option5: the claim form looks it up at once.
    gOptions[4] = true;
    frmPatients& p = typeNew({{frmPatients::boxFName, QStringLiteral("Neve")},
                              {frmPatients::boxLName, QStringLiteral("Walker")},
                              {frmPatients::boxDOB, QStringLiteral("1990/01/01")},
                              {frmPatients::boxSex, QStringLiteral("F")}});
    p.cmdOK_Click();
    ASSERT_TRUE(p.LastSaveSucceeded());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.txtPatientID->Text(), QString::number(qint64(p.lLastPatID)));
    EXPECT_EQ(f.txtLName->Text(), QStringLiteral("Walker"));
    EXPECT_TRUE(f.bPatientShown);
    // Switched off again so that the second half depends on Option11 alone.
    gOptions[4] = false;

    // A changed patient with Option11: shown, the defaults left to the next activation.
    gOptions[10] = true;
    f.Hide();
    f.ClearPage();
    p.Show();
    p.ClearPage();
    p.txtFields[frmPatients::boxPatientID].SetText(QStringLiteral("5"));
    // The first OK looks patient 5 up; the second, after the name is changed, saves it.
    p.cmdOK_Click();
    p.txtFields[frmPatients::boxLName].SetText(QStringLiteral("Leeds"));
    dialogs->clear();
    // The answer has to be queued before the click, because the question comes up while the click
    // is being handled.
    dialogs->answer(vbYes);  // save the changes
    p.cmdOK_Click();
    ASSERT_TRUE(p.LastSaveSucceeded());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.txtPatientID->Text(), QStringLiteral("5"));
    EXPECT_EQ(f.txtLName->Text(), QStringLiteral("Leeds"));
    EXPECT_TRUE(f.bDoClaimDefaultsOnActivate);
    EXPECT_TRUE(f.txtPatientID->Locked());
}

TEST_F(ClaimLoadTest, TheSwipeWindowFillsTheHeaderThroughItsBoxes)
{
    // The question setting stays at "0" from SetUp, so the code is expected on the line without an
    // answer being prepared.
    gOver70AutoCodes = QStringLiteral("1");
    gOver70Codes = QStringLiteral("E070A");
    addPatient(5, QStringLiteral("Ann"), QStringLiteral("Lee"));
    frmClaim& f = openClaim();
    // The swipe window reaches claim entry through this hook, which must be set before the calls
    // below.
    ASSERT_TRUE(frmSwipe::onOpenClaimForCard);

    SwipedCard stored;
    // A card with a patient number only: name and the shown mark have to come from the patient's
    // record.
    stored.PatientID = 5;
    frmSwipe::onOpenClaimForCard(stored);
    EXPECT_EQ(f.txtLName->Text(), QStringLiteral("Lee"));
    EXPECT_TRUE(f.bPatientShown);

    // A new patient's card: the boxes run their own handling (mark, age, codes).
    SwipedCard card;
    card.HealthNum = QStringLiteral("1234567890");
    card.VersionCode = QStringLiteral("AB");
    card.FirstName = QStringLiteral("Old");
    card.LastName = QStringLiteral("Card");
    card.BirthDate = QStringLiteral("1940/05/06");
    card.Sex = QStringLiteral("M");
    // No patient number is given this time, so the card's own texts go into the boxes. The mark
    // left by patient 5 must be dropped, and the birth date gives the age and brings in the
    // over-70 code, which a stored claim does not get.
    frmSwipe::onOpenClaimForCard(card);
    EXPECT_FALSE(f.bPatientShown);
    EXPECT_EQ(f.txtHealthNum->Text(), QStringLiteral("1234567890"));
    EXPECT_EQ(f.lblAge->text(), QStringLiteral("Age:86"));
    EXPECT_EQ(f.txtServiceCode[0].Text(), QStringLiteral("E070A"));
    // Compared with the validator's own answer instead of a fixed one, so the warning picture must
    // be hidden exactly when the number passes.
    EXPECT_EQ(f.picInvalid->isHidden(), IsValidHealthNumber(QStringLiteral("1234567890"), QString()));
}

}  // namespace
