// The purge window, the identifier change and the (in)active patient list
// on a small practice: three patients with claims, items, appointments and
// profile lines, two providers and their EDT rows.
#include "admin/InactivePatients.h"
#include "admin/Purges.h"
#include "admin/frmInactive.h"
#include "admin/frmPatientsPurge.h"
#include "appointments/book/frmAppBook.h"
#include "claims/entry/frmClaim.h"
#include "core/Conversions.h"
#include "patients/frmPatients.h"
#include "tests/admin/AdminFixture.h"
#include "tests/support/PrintedLayout.h"
#include "tests/support/RecordingPrinter.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Patient 12 has claim 100 with two items, patient 13 has claims 101 and 102 with one item between
// them, and patient 14 has no claim, appointment or profile line. Provider AB owns claims 100 and
// 102, so a purge by patient and a purge by provider cut across each other. The tests count rows
// against these numbers, so a row added in SetUp changes many expected values.
class PurgeTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // The fixed day decides the dates expected below: six months back is 2025/9/30 and a year
        // back is 2025/3/31. Moving it changes which claims count as old and the default date of
        // the inactive list.
        clock().setNow(QDateTime(QDate(2026, 3, 31), QTime(10, 0)));
        for (const char* d : {"AB", "CD"})
            gMainDb->Execute(QStringLiteral("INSERT INTO doctors (DoctorID, FName, LName) VALUES (?, 'F', 'L')"),
                             {QString::fromLatin1(d)}, dao::dbFailOnError);
        patient(12, "Ann", "Lee", "1234567890", "AB");
        patient(13, "Bob", "Roe", "2345678901", "CD");
        patient(14, "Cy", "Poe", "3456789012", "");
        // The two services lie on either side of the six-month cutoff, so the old-claims purge
        // first counts this claim and then has to keep it.
        claim(100, 12, "AB", {QDate(2025, 8, 1), QDate(2026, 1, 31)});
        claim(101, 13, "CD", {QDate(2025, 8, 15)});
        claim(102, 13, "AB", {});  // a claim without items
        appointment(1, 12, "AB");
        appointment(2, 13, "CD");
        // PatientID 0 belongs to no row of patients. The purge of every patient must therefore
        // leave this appointment, and 0 must be refused as a new identifier.
        appointment(3, 0, "AB");  // booked with a typed name only
        profile(12);
        profile(13);
        // The code AB stands at the start, at the end, after a prefix and alone, and one name
        // belongs to the other provider. This shows which positions the provider purge accepts as
        // its own.
        for (const char* name : {"ABx", "xAB", "MODEAB", "AB", "CDx"})
            gMainDb->Execute(QStringLiteral("INSERT INTO edtparams (ParamName, ParamValue) VALUES (?, 'v')"),
                             {QString::fromLatin1(name)}, dao::dbFailOnError);
        exec(QStringLiteral("INSERT INTO apptemplates (AppTempID, DoctorID) VALUES (1, 'AB')"));
        // With tracking on, the patient purges and the identifier change are expected to write
        // their statement to the log. Because it is on for every test here, an empty log really
        // means that the operation wrote nothing.
        gTrackChanges = QStringLiteral("1");
    }
    void TearDown() override
    {
        // The setting is a global and outlives the fixture, so it is emptied before the next test
        // can see it.
        gTrackChanges.clear();
        AdminTest::TearDown();
    }

    // Version code, address and phone are the same for each patient. The "AB" after the health
    // number in the confirmation text is this version code and has nothing to do with provider AB.
    static void patient(int id, const char* first, const char* last, const char* hn, const char*)
    {
        gMainDb->Execute(QStringLiteral("INSERT INTO patients (PatientID, FName, LName, HealthNum, VersionCode, "
                                        "Address, HPhone) VALUES (?, ?, ?, ?, 'AB', '1 Main St', '4165551234')"),
                         {id, QString::fromLatin1(first), QString::fromLatin1(last), QString::fromLatin1(hn)},
                         dao::dbFailOnError);
    }
    // Neither the patient nor the provider is looked up first, which lets a test create a claim
    // for a number that no patient has. An empty date list gives a claim without items.
    static void claim(int id, int patientId, const char* doctor, const QList<QDate>& served)
    {
        gMainDb->Execute(QStringLiteral("INSERT INTO claims (ClaimID, AcctNum, DoctorID, PatientID, BatchID) VALUES "
                                        "(?, ?, ?, ?, '000000000000')"),
                         {id, QString::number(id), QString::fromLatin1(doctor), patientId}, dao::dbFailOnError);
        // Items are numbered from 1 within their claim, so claim 100 gets items 1 and 2 for its
        // two dates.
        for (int i = 0; i < served.size(); ++i)
            gMainDb->Execute(QStringLiteral("INSERT INTO items (ClaimID, ItemID, ServiceCode, ServiceDate) VALUES "
                                            "(?, ?, 'A007A', ?)"),
                             {id, i + 1, served[i]}, dao::dbFailOnError);
    }
    static void appointment(int id, int patientId, const char* doctor)
    {
        gMainDb->Execute(QStringLiteral("INSERT INTO appointments (AppID, DoctorID, PatientID) VALUES (?, ?, ?)"),
                         {id, QString::fromLatin1(doctor), patientId}, dao::dbFailOnError);
    }
    static void profile(int patientId)
    {
        gMainDb->Execute(QStringLiteral("INSERT INTO patientprofiles (PatientID, SectionID, CounterID) VALUES (?, 1, 1)"),
                         {patientId}, dao::dbFailOnError);
    }
    // The default condition 1=1 holds for each row, so the same statement also counts a whole
    // table. The condition is pasted in as text and must be complete SQL.
    static long rows(const QString& table, const QString& where = QStringLiteral("1=1"))
    {
        return count(QStringLiteral("SELECT Count(*) FROM ") + table + QStringLiteral(" WHERE ") + where);
    }
    // Every table the purges touch, row by row, to compare before and after.
    static QString snapshot()
    {
        QString text;
        for (const char* t : {"patients", "claims", "items", "appointments", "patientprofiles", "edtparams",
                              "apptemplates", "doctors"}) {
            // The failure tests drop tables before they take their first snapshot. Skipping a
            // missing table keeps the comparison usable for the remaining ones.
            if (!gMainDb->TableExists(QString::fromLatin1(t)))
                continue;
            // There is no ORDER BY, so two snapshots are equal only if the engine returns the same
            // rows in the same order.
            auto rs = gMainDb->OpenRecordset(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t),
                                             dao::dbOpenForwardOnly);
            for (; !rs->EOF_(); rs->MoveNext()) {
                // Each value is closed by a bar so that neighbours cannot run together: the values
                // 1 and 23 give "1|23|", while 12 and 3 give "12|3|".
                for (int f = 0; f < rs->FieldCount(); ++f)
                    text += rs->Fields(f).toString() + QLatin1Char('|');
                text += QLatin1Char('\n');
            }
            rs->Close();
        }
        return text;
    }
    // A log file that cannot be opened gives an empty list, so the tests treat "no file" and
    // "nothing logged" alike.
    QStringList logLines() const
    {
        QFile f(path("Sync-Send/LOG.TXT"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The line end after the last entry would otherwise add an empty string, and the
        // comparisons with a one-entry list would fail.
        return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    // The form is only fetched and switched to a page, not shown here. The tests then fill its
    // boxes and call the click handler directly.
    frmPatientsPurge& window(int page)
    {
        frmPatientsPurge& f = FormInstance<frmPatientsPurge>();
        f.tabP.SetTab(page);
        return f;
    }
};

}  // namespace

// PurgeInputProblems works on a plain struct of texts, so this test needs neither the database nor
// the form.
TEST(PurgeInput, EveryPageChecksItsBoxes)
{
    struct Case {
        int page, choice;
        const char *a, *b;
        // The whole expected answer: one line per problem, each closed by a line break, and an
        // empty text when the input is accepted.
        const char* lines;
    };
    // The rows sit on the edges of each rule. 2147483648 is one more than a signed 32-bit number
    // can hold, a leading blank is refused, and "0012" equals "12" because identifiers are
    // compared as numbers. Months run from 1 to 120, so 0 and 121 fail, while "6a" is answered
    // like an empty box. A new identifier of 0 passes here, since its refusal comes later, from
    // the check against the database.
    const Case cases[] = {
        {pagePurgePatients, purgeOnePatient, "", "", "Please enter a Patient ID.\r\n"},
        {pagePurgePatients, purgeOnePatient, " 12", "", "' 12' is not a valid Patient ID.\r\n"},
        {pagePurgePatients, purgeOnePatient, "2147483648", "", "'2147483648' is not a valid Patient ID.\r\n"},
        {pagePurgePatients, purgeOnePatient, "12", "", ""},
        {pagePurgePatients, purgeRange, "", "x", "Please enter range start.\r\n'x' is not a valid Patient ID.\r\n"},
        {pagePurgePatients, purgeRange, "20", "", "Please enter range end.\r\n"},
        {pagePurgePatients, purgeEveryPatient, "", "", ""},
        {pagePurgePatients, purgeNoClaims, "", "", ""},
        {pageChangeIds, 0, "", "", "Please enter the current Patient ID.\r\nPlease enter the new Patient ID.\r\n"},
        {pageChangeIds, 0, "12", "0012", "The new ID must be different.\r\n"},
        {pageChangeIds, 0, "12", "123456789",
         "The new Patient ID ('123456789') cannot be longer than 8 digits.\r\n"},
        {pageChangeIds, 0, "12a", "13", "'12a' is not a valid Patient ID.\r\n"},
        {pageChangeIds, 0, "12", "0", ""},
        {pagePurgeProvider, 0, "  ", "", "Please select a provider to purge.\r\n"},
        {pagePurgeClaims, 0, "0", "", "Invalid number of months.\r\n"},
        {pagePurgeClaims, 0, "121", "", "Invalid number of months.\r\n"},
        {pagePurgeClaims, 0, "6a", "", "Please enter the number of months.\r\n"},
        {pagePurgeClaims, 0, "", "", "Please enter the number of months.\r\n"},
        {pagePurgeClaims, 0, "120", "", ""},
    };
    for (const Case& c : cases) {
        PurgeInputs in;
        in.page = c.page;
        in.choice = c.choice;
        const QString a = QString::fromLatin1(c.a), b = QString::fromLatin1(c.b);
        // The same two texts go into the boxes of every page, so a check that read another page's
        // boxes would show up. The row for purging every patient, for example, has all boxes empty
        // and still expects no message.
        in.patients[0] = in.patId[0] = a;
        in.patients[1] = in.patId[1] = b;
        in.doctor = a;
        in.months = a;
        // The full text is compared, so the order counts too: the problem of the first box comes
        // before that of the second.
        EXPECT_EQ(PurgeInputProblems(in), QString::fromLatin1(c.lines)) << c.page << " " << c.a << " " << c.b;
    }
}

TEST_F(PurgeTest, OnePatientGoesWithEverythingOfTheirsAndIsLogged)
{
    // No option is selected here, so the test also relies on the single-patient choice being the
    // one in force when the page opens.
    frmPatientsPurge& f = window(pagePurgePatients);
    f.txtPatients[0].SetText(QStringLiteral("12"));
    // Answers are queued before the click and used in the order the dialogs appear: Yes for the
    // confirmation, then OK for the closing notice.
    dialogs->answer(vbYes).answer(vbOK);
    f.cmdStart_Click();
    // This has to stop the test on failure, because the next lines index into the list of dialogs.
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->asked()[0].title, QStringLiteral("Confirm Purge"));
    // The prompt counts claim 100 and appointment 1. The claim's two items and the profile line
    // are deleted as well but are not mentioned.
    EXPECT_EQ(dialogs->asked()[0].text,
              QStringLiteral("ID: 12\r\nHealth Card Number: 1234567890 AB\r\nName: Ann Lee\r\n\r\n"
                             "(This patient has 1 related claim record(s),\r\nand 1 related appointment record(s).)\r\n\r\n"
                             "Are you sure you want to completely delete this patient\r\nand all the related records?"));
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Patient was successfully purged from the database."));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Finished"));
    EXPECT_EQ(rows("patients", "PatientID = 12"), 0);
    EXPECT_EQ(rows("claims", "PatientID = 12"), 0);
    // Items carry no patient number, so they are looked up through their claim.
    EXPECT_EQ(rows("items", "ClaimID = 100"), 0);
    EXPECT_EQ(rows("appointments", "PatientID = 12"), 0);
    EXPECT_EQ(rows("patientprofiles", "PatientID = 12"), 0);
    EXPECT_EQ(rows("patients"), 2);
    // Only the statement on patients is logged. The deletions in claims, items, appointments and
    // profiles leave no line of their own.
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("Delete From patients Where PatientID=12")});
    // The box is emptied after a success, so a second click would ask for a Patient ID instead of
    // repeating the purge.
    EXPECT_EQ(f.txtPatients[0].Text(), QString());
}

TEST_F(PurgeTest, ThePatientFormIsClearedOnlyWhenItShowsThePurgedNumber)
{
    frmPatients& patients = FormInstance<frmPatients>();
    // Both rounds purge patient 14. In the first the patient form shows 13 and must keep its
    // contents, in the second it shows 14 and must be emptied.
    for (const auto& [shown, cleared] : {std::pair{"13", false}, std::pair{"14", true}}) {
        patients.txtFields[0].SetText(QString::fromLatin1(shown));
        // This text is only a marker: whether it is still there after the purge tells if the form
        // was cleared.
        patients.txtFields[1].SetText(QStringLiteral("kept?"));
        frmPatientsPurge& f = window(pagePurgePatients);
        f.txtPatients[0].SetText(QStringLiteral("14"));
        dialogs->answer(vbYes).answer(vbOK);
        f.cmdStart_Click();
        EXPECT_EQ(patients.txtFields[1].Text().isEmpty(), cleared) << shown;
        dialogs->clear();
        // The purge has just removed patient 14, and the next round needs the same patient again.
        // One insert is enough, since 14 has no related rows.
        patient(14, "Cy", "Poe", "3456789012", "");
    }
}

TEST_F(PurgeTest, EveryPatientLeavesTheNamelessAppointmentsAndTheNoClaimsPurgeLeavesClaims)
{
    frmPatientsPurge& f = window(pagePurgePatients);
    // Only patient 14 has no claims, so this purge finds one patient and must not touch the three
    // claims and three items of the others.
    f.optPurge[purgeNoClaims].setChecked(true);
    dialogs->answer(vbYes).answer(vbOK);
    f.cmdStart_Click();
    EXPECT_TRUE(dialogs->asked()[0].text.startsWith(QStringLiteral("1 matching patient(s) found.\r\n\r\n(These patients "
                                                                   "may have some\r\n related appointment records.)")));
    EXPECT_EQ(rows("patients"), 2);
    EXPECT_EQ(rows("patients", "PatientID = 14"), 0);
    EXPECT_EQ(rows("claims"), 3);
    EXPECT_EQ(rows("items"), 3);
    dialogs->clear();

    // The second purge works on what the first one left, patients 12 and 13. Between them they own
    // all three claims, so claims and items must end up empty.
    f.optPurge[purgeEveryPatient].setChecked(true);
    dialogs->answer(vbYes).answer(vbOK);
    f.cmdStart_Click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Patients were successfully purged from the database."));
    EXPECT_EQ(rows("patients"), 0);
    EXPECT_EQ(rows("claims"), 0);
    EXPECT_EQ(rows("items"), 0);
    EXPECT_EQ(rows("patientprofiles"), 0);
    // Of the three appointments only the one with PatientID 0 may remain. The total and the
    // filtered count together prove that it is this one.
    EXPECT_EQ(rows("appointments"), 1);
    EXPECT_EQ(rows("appointments", "PatientID = 0"), 1);
}

TEST_F(PurgeTest, ARangeTakesBothBoundsAndNoIsNotAChange)
{
    frmPatientsPurge& f = window(pagePurgePatients);
    f.optPurge[purgeRange].setChecked(true);
    // The bounds are given in reverse and are not swapped. No number is at least 14 and at most
    // 12, so the result is "not found" and no confirmation is asked.
    f.txtPatients[0].SetText(QStringLiteral("14"));
    f.txtPatients[1].SetText(QStringLiteral("12"));
    dialogs->answer(vbOK);
    f.cmdStart_Click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("No patient(s) were found."));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));

    f.txtPatients[0].SetText(QStringLiteral("12"));
    f.txtPatients[1].SetText(QStringLiteral("13"));
    const QString before = snapshot();
    // Answering No brings up a notice of its own, so two answers are needed here as well.
    dialogs->answer(vbNo).answer(vbOK);
    f.cmdStart_Click();
    // The dialogs were not cleared after the first click, so index 0 is still the "not found"
    // message and the confirmation is at index 1.
    EXPECT_TRUE(dialogs->asked()[1].text.startsWith(QStringLiteral("2 matching patient(s) found.")));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Purge Cancelled"));
    EXPECT_EQ(snapshot(), before);

    // The boxes are not filled again, so this also shows that a cancelled purge keeps the range
    // that was typed.
    dialogs->answer(vbYes).answer(vbOK);
    f.cmdStart_Click();
    EXPECT_EQ(rows("patients"), 1);
    // A range is logged as one statement with its bounds, not as one line per patient, and the
    // cancelled attempt has left nothing.
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("Delete From patients Where PatientID>=12 And PatientID<=13")});
}

TEST_F(PurgeTest, AnIdentifierChangeMovesEverythingOfThePatient)
{
    frmPatientsPurge& f = window(pageChangeIds);
    f.txtPatID[0].SetText(QStringLiteral("12"));
    f.txtPatID[1].SetText(QStringLiteral("50"));
    dialogs->answer(vbYes).answer(vbOK);
    f.cmdStart_Click();
    EXPECT_EQ(dialogs->asked()[0].title, QStringLiteral("Confirm Change ID"));
    EXPECT_TRUE(dialogs->asked()[0].text.endsWith(QStringLiteral("Name: Ann Lee\r\n\r\nChange this patient's ID to 50?")));
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Patient ID was successfully changed."));
    // Patient 12 starts with exactly one row in each of these tables. None under 12 and one under
    // 50 therefore means the row was moved, neither copied nor lost. Items are not in the list
    // because they hang on the claim number, which stays the same.
    for (const char* table : {"patients", "claims", "appointments", "patientprofiles"}) {
        EXPECT_EQ(rows(QString::fromLatin1(table), QStringLiteral("PatientID = 12")), 0) << table;
        EXPECT_EQ(rows(QString::fromLatin1(table), QStringLiteral("PatientID = 50")), 1) << table;
    }
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("Update patients Set PatientID=50 Where PatientID=12")});
}

TEST_F(PurgeTest, ANumberInUseIsRefusedWithoutAChange)
{
    // Number 77 is free in patients but used by this claim. Giving it to patient 12 would hand
    // them a claim that isn't theirs, so a check of the patients table alone would not be enough.
    claim(103, 77, "CD", {QDate(2025, 1, 1)});  // a claim of no patient
    struct Case {
        const char* next;
        const char* start;
    };
    // Each row is refused for a different reason: 13 is another patient, 0 is the number on the
    // appointment booked by name only, and 77 appears only on a claim. Just the start of each
    // message is compared.
    const Case cases[] = {
        {"13", "You cannot use 13 as a new ID,\r\nbecause it is already assigned to this patient:\r\n\r\nID: 13\r\n"},
        {"0", "You cannot use 0 as a new ID,"},
        {"77", "You cannot use 77 as a new ID,\r\nbecause 1 claim record(s) and 0 appointment record(s)"},
    };
    // The snapshot is taken after the extra claim is inserted, so that claim belongs to the state
    // that must survive.
    const QString before = snapshot();
    for (const Case& c : cases) {
        frmPatientsPurge& f = window(pageChangeIds);
        f.txtPatID[0].SetText(QStringLiteral("12"));
        f.txtPatID[1].SetText(QString::fromLatin1(c.next));
        dialogs->answer(vbOK);
        f.cmdStart_Click();
        // A single dialog means that the refusal comes before any confirmation is asked.
        ASSERT_EQ(dialogs->asked().size(), 1u) << c.next;
        EXPECT_TRUE(dialogs->last().text.startsWith(QString::fromLatin1(c.start))) << dialogs->last().text.toStdString();
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
        dialogs->clear();
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(PurgeTest, AProviderGoesWithItsClaimsAppointmentsTemplatesAndOwnEdtRows)
{
    frmAppBook& book = FormInstance<frmAppBook>();  // loaded hidden, as at start-up
    // The flag is set to false first, so finding it true at the end can only be the result of the
    // purge.
    book.bDocRefresh = false;
    frmPatientsPurge& f = window(pagePurgeProvider);
    f.txtDoctor->SetFocus();
    // Real key presses are sent so that the box can turn the letters into capitals. The final
    // blank stays in the box, and the purge still has to find provider AB.
    QTest::keyClicks(f.txtDoctor->textBox(), QStringLiteral("ab "));
    EXPECT_EQ(f.txtDoctor->Text(), QStringLiteral("AB "));
    dialogs->answer(vbYes).answer(vbOK);
    f.cmdStart_Click();
    // The claims are 100 and 102 and the appointments are 1 and 3. They belong to different
    // patients, or to none, because only the provider decides here.
    EXPECT_EQ(dialogs->asked()[0].text,
              QStringLiteral("This will delete the provider record,\r\nand 2 claim record(s),\r\nand 2 appointment "
                             "record(s) permanently.\r\n\r\nAre you sure?"));
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Provider was successfully purged."));
    EXPECT_EQ(rows("doctors", "DoctorID = 'AB'"), 0);
    EXPECT_EQ(rows("claims", "DoctorID = 'AB'"), 0);
    EXPECT_EQ(rows("items", "ClaimID = 100"), 0);
    EXPECT_EQ(rows("appointments", "DoctorID = 'AB'"), 0);
    EXPECT_EQ(rows("apptemplates"), 0);
    auto rs = gMainDb->OpenRecordset(QStringLiteral("SELECT ParamName FROM edtparams ORDER BY ParamName"),
                                     dao::dbOpenForwardOnly);
    QStringList left;
    for (; !rs->EOF_(); rs->MoveNext())
        left << rs->Fields(0).toString();
    rs->Close();
    // ABx and xAB are gone. The bare code AB, the MODEAB entry and the other provider's row stay,
    // so a simple search for names containing AB would delete too much.
    EXPECT_EQ(left, (QStringList{QStringLiteral("AB"), QStringLiteral("CDx"), QStringLiteral("MODEAB")}));
    EXPECT_EQ(rows("claims"), 1);  // the other provider's
    // Tracking is on, yet a provider purge writes no line, unlike the purges by patient.
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_TRUE(IsLoaded<frmClaim>());  // its lists and provider list read again
    EXPECT_TRUE(book.bDocRefresh);     // the book's columns are rebuilt at its next activation
}

TEST_F(PurgeTest, AFailureHalfwayLeavesTheDatabaseAsItWas)
{
    // The last statements of each operation meet a table that is gone.
    exec(QStringLiteral("DROP TABLE apptemplates"));
    // The provider purge fails on the missing templates table, the identifier change and the
    // patient purge on this one. By then their earlier statements have already run, which is what
    // makes the undoing visible.
    exec(QStringLiteral("DROP TABLE patientprofiles"));
    const QString before = snapshot();
    for (int page : {pagePurgeProvider, pageChangeIds, pagePurgePatients}) {
        frmPatientsPurge& f = window(page);
        // All boxes are filled in each round, since each page reads only those it needs.
        f.txtDoctor->SetText(QStringLiteral("AB"));
        f.txtPatID[0].SetText(QStringLiteral("12"));
        f.txtPatID[1].SetText(QStringLiteral("60"));
        f.txtPatients[0].SetText(QStringLiteral("12"));
        // Only the confirmation is answered. After the failure no closing notice may appear, and
        // the error arrives through the error reports instead.
        dialogs->answer(vbYes);
        f.cmdStart_Click();
        EXPECT_EQ(errors.reports.size(), 1u) << page;
        errors.clear();
        dialogs->clear();
        // Rows deleted or renumbered before the failing statement must be back, so the whole
        // operation has to run as one transaction.
        EXPECT_EQ(snapshot(), before) << page;
        // The button has to be usable again after an error, or the user could not retry.
        EXPECT_TRUE(f.cmdStart.isEnabled());
    }
    // A change that was undone must not be logged, so the log can only be written once the
    // operation has succeeded.
    EXPECT_TRUE(logLines().isEmpty());
}

TEST(OldClaims, TheCutoffIsTodayMovedBackByTheMonths)
{
    // Six months before 31 March would be 31 September, which does not exist, so the last day of
    // that month is used. One month back gives 28 February, or the 29th in the leap year 2024.
    // Month and day are written without leading zeros.
    EXPECT_EQ(OldClaimsCutoff(QDate(2026, 3, 31), 6), QStringLiteral("2025/9/30"));
    EXPECT_EQ(OldClaimsCutoff(QDate(2026, 3, 31), 1), QStringLiteral("2026/2/28"));
    EXPECT_EQ(OldClaimsCutoff(QDate(2024, 3, 31), 1), QStringLiteral("2024/2/29"));
    EXPECT_EQ(OldClaimsCutoff(QDate(2026, 3, 31), 120), QStringLiteral("2016/3/31"));
}

TEST_F(PurgeTest, OldClaimsGoUnlessTheyHaveALaterItem)
{
    // Cutoff 2025/9/30: claim 100 has an item of January (kept), claim 101 only
    // one of August (deleted); claim 102 has no item at all (never chosen).
    frmPatientsPurge& f = window(pagePurgeClaims);
    f.txtMonths->SetText(QStringLiteral("6"));
    const QString before = snapshot();
    // One answer is enough here: unlike the patient purge, a No ends this one without a further
    // notice.
    dialogs->answer(vbNo);
    f.cmdStart_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    // The question counts each claim with an item before the cutoff, so 100 is included although
    // it will be kept. The closing message accounts for the difference.
    EXPECT_EQ(dialogs->last().text, QStringLiteral("This will permanently delete 2 claims.\r\n\r\nAre you sure?"));
    EXPECT_EQ(snapshot(), before);
    dialogs->clear();

    f.txtMonths->SetText(QStringLiteral("6"));
    dialogs->answer(vbYes).answer(vbOK);
    f.cmdStart_Click();
    EXPECT_EQ(dialogs->last().text,
              QStringLiteral("All claims older than 6 months were purged.\r\n\r\n1 claims were not deleted, because\r\n"
                             "they contained items where the Service Date\r\nwas earlier than 6 months."));
    EXPECT_EQ(rows("claims", "ClaimID = 101"), 0);
    EXPECT_EQ(rows("items", "ClaimID = 101"), 0);
    // The old August item of claim 100 stays too, because items are only removed together with
    // their claim.
    EXPECT_EQ(rows("items", "ClaimID = 100"), 2);
    EXPECT_EQ(rows("claims", "ClaimID = 102"), 1);
    dialogs->clear();

    // With 120 months the cutoff is 2016/3/31 and no item is that old, so only the notice appears
    // and nothing is asked.
    f.txtMonths->SetText(QStringLiteral("120"));
    dialogs->answer(vbOK);
    f.cmdStart_Click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("No claims found."));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Purge Claims"));
}

// --- the (in)active list --------------------------------------------------------------------------

TEST_F(PurgeTest, TheListsMeetOnTheirDateAndNeverBilledOnlyWhenAskedFor)
{
    struct Case {
        bool active, includeNever;
        QDate date;
        QStringList ids;
    };
    // Last services: 12 on 2026/1/31, 13 on 2025/8/15, 14 none.
    const Case cases[] = {
        {false, false, QDate(2026, 1, 31), {"12", "13"}},
        {false, false, QDate(2026, 1, 30), {"13"}},
        {false, true, QDate(2025, 8, 15), {"14", "13"}},
        {true, false, QDate(2025, 8, 15), {"12", "13"}},
        {true, true, QDate(2026, 1, 31), {"12"}},
        {true, false, QDate(2026, 2, 1), {}},
    };
    // Both lists include the date itself: patient 13, last served on 2025/8/15, is in the inactive
    // and in the active list for that day. Patients never billed are added only to the inactive
    // list, even if the active one asks for them. The rows come by last name, which puts 14 (Poe)
    // before 13 (Roe).
    for (const Case& c : cases) {
        InactiveListRequest request;
        request.date = c.date;
        request.active = c.active;
        request.includeNever = c.includeNever;
        QStringList ids;
        for (const InactiveRow& r : ListInactivePatients(*gMainDb, request))
            ids << r.patientId;
        EXPECT_EQ(ids, c.ids) << c.active << c.includeNever << c.date.toString().toStdString();
    }
    // The active flag is left at its default, which must mean the inactive list: on this date the
    // active one would be empty.
    InactiveListRequest request;
    request.date = QDate(2026, 3, 1);
    request.includeNever = true;
    request.lastNameFirst = true;
    // This local variable hides the fixture's rows() function for the rest of the test.
    const QList<InactiveRow> rows = ListInactivePatients(*gMainDb, request);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].name, QStringLiteral("Lee, Ann"));
    EXPECT_EQ(rows[0].phone, QStringLiteral("(416) 555-1234"));
    EXPECT_EQ(rows[0].lastBilling, FormatShortDate(QDate(2026, 1, 31)));
    // By last name the order is Lee, Poe, Roe, so the middle row is patient 14, who has no claims.
    EXPECT_EQ(rows[1].lastBilling, QStringLiteral("Never"));
}

TEST(InactiveList, TheDefaultDateIsAYearEarlier)
{
    EXPECT_EQ(DefaultInactiveListDate(QDate(2026, 3, 31)), QDate(2025, 3, 31));
    // A year before 29 February 2024 there is no such day, so the date falls back to the 28th.
    EXPECT_EQ(DefaultInactiveListDate(QDate(2024, 2, 29)), QDate(2023, 2, 28));
}

TEST_F(PurgeTest, TheWindowListsPrintsAndPurgesTheListedPatients)
{
    InstalledRecordingPrinter printer(QStringLiteral("Recorder"));
    frmInactive& f = FormInstance<frmInactive>();
    dialogs->answer(vbOK);
    f.cmdPrint_Click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Nothing to print."));
    dialogs->answer(vbOK);
    f.cmdPurge_Click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Nothing to purge."));

    // A text that is no date is replaced by the default, one year before the fixed clock. Nobody's
    // last service is that old, and patient 14 is left out because the box for unbilled patients
    // is not ticked.
    f.txtDate.SetText(QStringLiteral("not a date"));
    short enter = 13;
    f.txtDate_KeyPress(enter);
    EXPECT_EQ(f.txtDate.Text(), FormatShortDate(QDate(2025, 3, 31)));
    EXPECT_EQ(f.lblTotal.text(), QStringLiteral("No patients."));
    // This date lies after the last service of patient 13 (15 August) and before that of patient
    // 12 (31 January), so exactly one patient is listed.
    f.txtDate.SetText(FormatShortDate(QDate(2025, 9, 1)));
    enter = 13;
    f.txtDate_KeyPress(enter);
    EXPECT_EQ(f.lblTotal.text(), QStringLiteral("1 patients."));
    // The heading takes row 0, so one patient makes two rows.
    EXPECT_EQ(f.grid.Rows(), 2);
    EXPECT_EQ(f.grid.TextMatrix(1, 0), QStringLiteral("13"));

    dialogs->clear();
    dialogs->answer(vbOK);
    f.cmdPrint_Click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Finished!"));
    const RecordedDocument& printed = printer.recorder->lastDocument();
    ASSERT_FALSE(printed.pages.empty());
    const QStringList texts = printed.pages[0].texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Bob Roe")));
    EXPECT_TRUE(texts.contains(QStringLiteral("1 inactive patients.")));
    // The last column is 90 wide, so its heading takes two lines.
    EXPECT_TRUE(texts.contains(QStringLiteral("Last")) && texts.contains(QStringLiteral("Billed")))
        << texts.join(QLatin1Char('|')).toStdString();

    dialogs->answer(vbYes).answer(vbOK);
    f.cmdPurge_Click();
    // The dialogs were last cleared before printing, so index 0 is the notice of the print and
    // index 1 the question of the purge.
    EXPECT_EQ(dialogs->asked()[1].title, QStringLiteral("Question"));
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Finished!"));
    EXPECT_EQ(rows("patients", "PatientID = 13"), 0);
    // Patient 13 owns claims 101 and 102, and the one without items has to go as well.
    EXPECT_EQ(rows("claims", "PatientID = 13"), 0);
    EXPECT_EQ(rows("items", "ClaimID = 101"), 0);
    EXPECT_EQ(rows("appointments", "PatientID = 13"), 0);
    EXPECT_EQ(f.grid.TextMatrix(1, 0), QStringLiteral("13"));  // a snapshot until built again
    // The purge from this list is not logged, even with tracking on.
    EXPECT_TRUE(logLines().isEmpty());
}

// The last column, at 910 of 1000, is too narrow for a date of the office
// font: the date breaks after its second hyphen, and that is all it can do.
TEST_F(PurgeTest, TheInactiveListKeepsTheLongestValuesApart)
{
    InstalledRecordingPrinter printer(QStringLiteral("Recorder"));
    printer.recorder->setMeasuresWithFonts(true);
    // The widest content for each column: an eight-digit number, the longest an identifier may
    // have, long names and address, and a phone number with an extension.
    gMainDb->Execute(QStringLiteral("INSERT INTO patients (PatientID, FName, LName, HealthNum, Address, City, HPhone) "
                                    "VALUES (99999999, ?, ?, '123456789012', ?, ?, '(905) 555-0199 x1234')"),
                     {kLongFirstName, kLongLastName, kLongAddress, kLongCity}, dao::dbFailOnError);
    // The service lies before the date entered below. Without this claim the patient would count
    // as never billed and would not be listed.
    claim(103, 99999999, "AB", {QDate(2025, 8, 20)});
    frmInactive& f = FormInstance<frmInactive>();
    f.txtDate.SetText(FormatShortDate(QDate(2025, 9, 1)));
    short enter = 13;
    f.txtDate_KeyPress(enter);
    ASSERT_EQ(f.grid.Rows(), 3);
    dialogs->answer(vbOK);
    f.cmdPrint_Click();
    // The layout check returns its findings as text, so an empty string means that it found none.
    EXPECT_EQ(LayoutProblems(printer.recorder->lastDocument(), printer.recorder->metrics(),
                             {"Patient ID", "99999999", "Name", "Address", "Phone"},
                             QStringLiteral("inactive patients")),
              "");
}

TEST_F(PurgeTest, AFailedListPurgeDeletesNothing)
{
    exec(QStringLiteral("DROP TABLE patientprofiles"));
    const QString before = snapshot();
    frmInactive& f = FormInstance<frmInactive>();
    // With the unbilled included and a date after the last service of all, the list holds all
    // three patients, so a purge that got only partly through would show in the snapshot.
    f.chkUnbilled.setChecked(true);
    f.txtDate.SetText(FormatShortDate(QDate(2026, 3, 1)));
    f.RefreshList();
    dialogs->answer(vbYes);
    f.cmdPurge_Click();
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].details, QStringLiteral("Purge"));
    errors.clear();
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(dialogs->asked().size() == 1u);  // no "Finished!"
}
