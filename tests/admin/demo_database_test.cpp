// The demonstration database: what a creation adds on an empty database and
// after another, what removal takes (exactly what creations recorded), the
// Master level, and a failing stage.
#include "admin/demo/DemoDatabase.h"
#include "appointments/book/frmAppBook.h"
#include "core/RandomData.h"
#include "core/frmWorking.h"
#include "core/modLogin.h"
#include "reference/modFeeSchedules.h"
#include "platform/Clock.h"
#include "shell/MenuActions.h"
#include "tests/exchange/ImportFixture.h"

#include <QDir>
#include <QFile>
#include <deque>
#include <random>

// Runs the demonstration's creation and removal against a small test database and checks the rows
// with SQL. Tests call the stages directly through create(), or go through CreateDemoDatabase and
// RemoveDemoDatabase, which need an answer queued in dialogs before the call. Random draws come
// from one source owned by the fixture: queued draws first, then a seeded engine, so counts and
// limits are the same at each run. The clock and the access level are global state, set before
// each test, and the appointment dates expected below depend on that clock. Several tests mix in
// office rows, since what removal leaves behind matters as much as what it takes.
class DemoDatabaseTest : public ImportDbTest {
protected:
    // The base fixture goes first because the inserts below need its database. Access level 0 is
    // the one that may create and remove; a test that wants a refusal raises it to 4.
    void SetUp() override
    {
        ImportDbTest::SetUp();
        gLoginRequired = false;
        gAccessLevel = 0;
        // The appointment test counts from this day: its latest date, 27 June, is 9 days after it,
        // and its earliest, 9 May, is 40 days before. Moving the clock means moving both
        // expectations.
        clock().setNow(QDateTime(QDate(2025, 6, 18), QTime(10, 0)));
        exec("Insert Into servicecodes (ServiceCode, FeeGeneral) Values ('A007', 33.70)");
        // The two flags make H003 a code that asks for a facility number and an admission date,
        // beside A007, which asks for neither.
        exec("Insert Into servicecodes (ServiceCode, FeeGeneral, ReqFacilityNum, ReqAdmitDate) "
             "Values ('H003', 20.00, True, True)");
        exec("Insert Into diagcodes (DiagCode, Description) Values ('900', 'Test')");
        // Scripted draws first, then a seeded source: repeatable runs.
        SetRandomSource([this] {
            // A test that queues too few draws does not fail here: the engine quietly supplies the
            // rest. That is why the tests using script() also check that the queue came out empty.
            if (!scripted.empty()) {
                const double d = scripted.front();
                scripted.pop_front();
                return d;
            }
            // The shift keeps the upper 53 of 64 bits, as many as a double holds exactly, and the
            // factor is 1 divided by 2 to the 53rd. The result is at least 0 and always below 1,
            // so a draw out of n cannot land on n + 1.
            return double(engine() >> 11) * (1.0 / 9007199254740992.0);
        });
    }
    void TearDown() override
    {
        // The source installed in SetUp captures this fixture, so it must be taken out before the
        // fixture is destroyed, or a later draw would call into a dead object.
        SetRandomSource({});
        // Reset here as well, because a failed ASSERT leaves a test early, possibly while the
        // level still stands at 4.
        gAccessLevel = 0;
        ImportDbTest::TearDown();
    }
    // The next draws give these RandomInt results (result, out of n).
    void script(std::initializer_list<std::pair<long, long>> results)
    {
        // Each draw is the middle of the k-th of n equal slices between 0 and 1: {23, 26} queues
        // 22.5 / 26, about 0.865, and multiplied by 26 that is 22.5 again, well inside the 23rd
        // slice. Aiming at the middle keeps rounding from tipping a draw into the neighbouring
        // result.
        for (const auto& [k, n] : results)
            scripted.push_back((double(k) - 0.5) / double(n));
    }
    // Min over an empty table is Null, which reads as 0 here, so an expected lower limit above 0
    // also fails when no row was written.
    static long min(const QString& column, const QString& table)
    {
        return long(scalar("Select Min(" + column + ") From " + table).toLongLong());
    }
    static long max(const QString& column, const QString& table)
    {
        return long(scalar("Select Max(" + column + ") From " + table).toLongLong());
    }
    // Runs the stages without the question and the access check of CreateDemoDatabase, so no
    // answer has to be queued. The returned run tells which doctor identifiers were drawn; these
    // vary with the draws and cannot be written into a test as constants.
    DemoRun create()
    {
        DemoRun run;
        // Each stage adds its caption and row count to stages. The list is not cleared between
        // calls, so a second create() in one test appends to it.
        run.onStage = [this](const QString& caption, long n) { stages << QStringLiteral("%1 %2").arg(caption).arg(n); };
        // EXPECT and not ASSERT: ASSERT returns without a value and does not compile in a function
        // that returns a DemoRun.
        EXPECT_TRUE(RunDemoStages(run));
        return run;
    }

    // GoogleTest builds a new fixture for each test, so the sequence starts over from this seed
    // and no test depends on the draws of another.
    std::mt19937_64 engine{20250618};
    std::deque<double> scripted;
    QStringList stages;
};

// On an empty database the numbering of each table starts at its first value, so exact limits can
// be checked: 100 referring doctors make 555001 to 555100, and 1000 claims make accounts 00000001
// to 00001000.
TEST_F(DemoDatabaseTest, AFirstRunFillsAnEmptyDatabase)
{
    const DemoRun run = create();
    EXPECT_EQ(stages, (QStringList{"Creating Demo Referring Doctor Database 100", "Creating Demo Patient Database 5000",
                                   "Creating Demo Doctor Database 2", "Creating Demo Third Party Database 5",
                                   "Creating Demo Pending claims and items 1000", "Creating Demo appointments 50"}));
    EXPECT_FALSE(IsLoaded<frmWorking>());
    EXPECT_TRUE(errors->reports.empty());

    EXPECT_EQ(count("Select Count(*) From doctorsother"), 100);
    EXPECT_EQ(scalar("Select Min(ProviderNum) From doctorsother").toString(), "555001");
    EXPECT_EQ(scalar("Select Max(ProviderNum) From doctorsother").toString(), "555100");
    EXPECT_EQ(count("Select Count(*) From patients"), 5000);
    EXPECT_EQ(min("PatientID", "patients"), 1);
    EXPECT_EQ(max("PatientID", "patients"), 5000);
    EXPECT_EQ(count("Select Count(*) From patients Where Val(RefDoc)<555001 Or Val(RefDoc)>555100"), 0)
        << "every referring doctor is one of the run's own";
    // The 555 exchange is more than decoration: for keys recorded without a mark, the phone number
    // is what tells a demonstration patient from an office one at removal.
    EXPECT_EQ(count("Select Count(*) From patients Where HPhone Not Like '(*) 555-*'"), 0);
    EXPECT_EQ(count("Select Count(*) From thirdparty"), 5);
    EXPECT_EQ(min("ThirdPartyID", "thirdparty"), 1);
    EXPECT_EQ(max("ThirdPartyID", "thirdparty"), 5);
    EXPECT_EQ(count("Select Count(*) From doctors"), 2);
    // ASSERT, because the claims query below indexes run.doctors[1].
    ASSERT_EQ(run.doctors.size(), 2);

    EXPECT_EQ(count("Select Count(*) From claims"), 1000);
    EXPECT_EQ(min("ClaimID", "claims"), 1);
    EXPECT_EQ(max("ClaimID", "claims"), 1000);
    EXPECT_EQ(scalar("Select Min(AcctNum) From claims").toString(), "00000001");
    EXPECT_EQ(scalar("Select Max(AcctNum) From claims").toString(), "00001000");
    // The claims go to the second doctor of the run, not the first, and carry the all-zero batch
    // number of a claim not yet batched.
    EXPECT_EQ(count("Select Count(*) From claims Where DoctorID<>'" + run.doctors[1] + "' Or BatchID<>'000000000000'"), 0);
    EXPECT_EQ(count("Select Count(*) From claims Where ACFlag=False"), 0);
    // ItemID 1 occurring 1000 times beside 1000 claims shows that the claims have a first line.
    // Second lines exist too, so a plain count of items would not prove it.
    EXPECT_EQ(count("Select Count(*) From items Where ItemID=1"), 1000);
    // Appending an empty string turns a Null health number into empty text on both sides. Without
    // it, Null = Null is not true in SQL, and claims of patients without a number would drop out
    // of the join and the count.
    EXPECT_EQ(count("Select Count(*) From claims As C Inner Join patients As P On C.PatientID=P.PatientID "
                    "Where C.HealthNum & ''=P.HealthNum & '' And C.LName=P.LName"),
              1000);

    EXPECT_EQ(min("AppID", "appointments"), 1);
    // Times lie on a grid of 15 from 540 to 1005, which are 36 and 67 steps. The start is expected
    // exactly, while the end is only an upper limit.
    EXPECT_EQ(min("AppTime", "appointments"), 540);
    EXPECT_LE(max("AppTime", "appointments"), 1005);
    EXPECT_EQ(count("Select Count(*) From appointments Where AppTime Mod 15<>0"), 0);
    EXPECT_EQ(scalar("Select Max(AppDate) From appointments").toDate(), QDate(2025, 6, 27));
    EXPECT_EQ(scalar("Select Min(AppDate) From appointments").toDate(), QDate(2025, 5, 9));
    // Appointments draw their patients from a narrow band of the run's own numbers, 109 to 202.
    // The second run has the same band moved up by 5000.
    EXPECT_GE(min("PatientID", "appointments"), 109);
    EXPECT_LE(max("PatientID", "appointments"), 202);
    EXPECT_EQ(count("Select Count(*) From demodata Where TableName='patients'"), 5000);
    // Codes already on file suppress the demonstration's own: the two from SetUp are used as they
    // are. The test of a fresh installation covers the other branch.
    EXPECT_EQ(count("Select Count(*) From servicecodes"), 2) << "the office's own codes are drawn, none added";
    EXPECT_EQ(count("Select Count(*) From diagcodes"), 1);
}

// A second creation continues each numbering and must link its rows to one another, never back to
// the first run. The limits are those of the first run moved along: patients by 5000, referring
// doctors by 100, claims by 1000.
TEST_F(DemoDatabaseTest, ASecondRunFollowsTheFirstAndKeepsToItsOwnRows)
{
    create();
    const DemoRun second = create();
    EXPECT_EQ(scalar("Select Max(ProviderNum) From doctorsother").toString(), "555200");
    EXPECT_EQ(count("Select Count(*) From doctorsother Where ProviderNum Between '555101' And '555200'"), 100);
    EXPECT_EQ(count("Select Count(*) From patients Where PatientID>5000 And (Val(RefDoc)<555101 Or Val(RefDoc)>555200)"),
              0);
    EXPECT_EQ(count("Select Count(*) From claims Where ClaimID>1000 And (PatientID<=5000 Or DoctorID<>'" +
                    second.doctors[1] + "')"),
              0);
    // Claims use just the first nine referring doctors of their run, 555101 to 555109 here,
    // although the run created a hundred.
    EXPECT_EQ(count("Select Count(*) From claims Where ClaimID>1000 And (Val(RefDoc)<555101 Or Val(RefDoc)>555109)"), 0);
    // The band 109 to 202 plus the 5000 patients of the first run gives 5109 to 5202. Filtering on
    // the second run's doctor leaves out the first run's appointments.
    EXPECT_EQ(count("Select Count(*) From appointments Where DoctorID='" + second.doctors[1] +
                    "' And (PatientID<5109 Or PatientID>5202)"),
              0);
    EXPECT_EQ(count("Select Count(*) From doctors"), 4);
}

// The identifier is made of initials, Andrew Tama giving AT, and an office doctor already holds
// it. The attempt must be dropped and drawn again, without failing on the key and without touching
// the row on file.
TEST_F(DemoDatabaseTest, ADrawnDoctorIdentifierOnFileIsSkipped)
{
    exec("Insert Into doctors (DoctorID, FName) Values ('AT', 'Real')");
    DemoRun run;
    // First attempt: Tokyo, Andrew, Tama (no prefix, no ending): "AT", on file.
    script({{11, 11}, {1, 89}, {1, 89}, {1, 28}, {1, 3}, {2, 2}, {23, 26}, {1, 12}, {13, 26}, {1, 12}, {1, 4},
            {5, 10}, {5, 10}, {5, 10}, {5, 10}});
    DemoAddDoctors(run);
    // An empty queue shows that the colliding attempt really used the fifteen scripted draws. The
    // attempts after it draw from the seeded engine.
    EXPECT_TRUE(scripted.empty());
    // A skipped attempt does not count towards the two doctors wanted, hence three rows with the
    // office's own.
    EXPECT_EQ(run.doctors.size(), 2);
    EXPECT_FALSE(run.doctors.contains("AT"));
    EXPECT_EQ(count("Select Count(*) From doctors"), 3);
    EXPECT_EQ(scalar("Select FName From doctors Where DoctorID='AT'").toString(), "Real");
}

TEST_F(DemoDatabaseTest, RemovalTakesExactlyWhatCreationsAdded)
{
    // The office rows are made to resemble demonstration rows: 555 phone numbers, key 1, a pending
    // claim. Removal by appearance would take them, so their survival shows that the record
    // decides.
    exec("Insert Into patients (PatientID, LName, HPhone) Values (1, 'Real', '(416) 555-1234')");
    exec("Insert Into doctorsother (ProviderNum, LName) Values ('551234', 'Real')");
    exec("Insert Into doctors (DoctorID, Phone) Values ('ZZ', '(416) 555-9999')");
    exec("Insert Into claims (ClaimID, BatchID, AcctNum, DoctorID, PatientID) Values (1, '000000000000', '00000001', 'ZZ', 1)");
    exec("Insert Into items (ClaimID, ItemID, ServiceCode) Values (1, 1, 'A007A')");
    exec("Insert Into thirdparty (ThirdPartyID, Name, Phone) Values (1, 'Real', '(905) 555-0001')");
    create();
    create();
    // One office patient and two creations of 5000. A single removal has to undo both creations.
    EXPECT_EQ(count("Select Count(*) From patients"), 10001);

    // The Secretary level is refused, both ways.
    gAccessLevel = 4;
    // One attempt goes through the menu number and the other calls the function directly, so
    // neither route gets round the access level. Each gives one dialog, hence two.
    RunMenuAction(31, 0);
    CreateDemoDatabase();
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(count("Select Count(*) From patients"), 10001);
    gAccessLevel = 0;
    // Without this, front() below would still be the first refusal and not the removal question.
    dialogs->clear();

    dialogs->answer(vbYes);
    RemoveDemoDatabase();
    EXPECT_EQ(dialogs->asked().front().title, "Demo");
    EXPECT_EQ(dialogs->asked().front().text, "Remove Demo Database?");
    // Used twice, after each of the two removals: one office row per table, none in appointments,
    // and an empty record.
    const std::pair<const char*, long> left[] = {
        {"Select Count(*) From patients", 1}, {"Select Count(*) From doctorsother", 1},
        {"Select Count(*) From doctors", 1}, {"Select Count(*) From claims", 1}, {"Select Count(*) From items", 1},
        {"Select Count(*) From thirdparty", 1}, {"Select Count(*) From appointments", 0},
        {"Select Count(*) From demodata", 0},
    };
    for (const auto& [sql, n] : left)
        EXPECT_EQ(count(sql), n) << sql;
    // A count of 1 does not say which row survived, so a value known to be the office's is read
    // back.
    EXPECT_EQ(scalar("Select HPhone From patients").toString(), "(416) 555-1234");
    EXPECT_EQ(scalar("Select ProviderNum From doctorsother").toString(), "551234");

    // With the record emptied, a second removal has nothing to go by and must leave the office
    // rows alone without raising an error.
    dialogs->answer(vbYes);
    RemoveDemoDatabase();
    for (const auto& [sql, n] : left)
        EXPECT_EQ(count(sql), n) << sql;
    EXPECT_TRUE(errors->reports.empty());
}

// The book is loaded hidden at start-up, before there is a provider: the
// demonstration's providers are its columns at its next showing, and their
// removal rebuilds them again.
TEST_F(DemoDatabaseTest, TheBookLoadedBeforeTakesTheDemonstrationsProviders)
{
    frmAppBook& book = FormInstance<frmAppBook>();
    // Clears the flag so the test cannot pass on a rebuild still pending from the form's loading;
    // the creation itself has to ask for it.
    book.bDocRefresh = false;
    dialogs->answer(vbYes);
    CreateDemoDatabase();
    ASSERT_EQ(count("Select Count(*) From doctors"), 2);
    dialogs->clear();
    book.Show();
    // Sent by hand, since the book rebuilds its columns on activation and a test run cannot count
    // on the window system to give it the focus. sendEvent returns once the event has been
    // handled.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&book, &activate);
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join('|').toStdString();
    // Checked before book is used again: a book that finds no provider goes away, and the
    // reference would then point to a destroyed form.
    ASSERT_TRUE(IsLoaded<frmAppBook>());
    ASSERT_EQ(book.fraApp.Count(), 1);
    EXPECT_EQ(count("Select Count(*) From doctors Where DoctorID='" + book.fraApp[0].DoctorID() + "'"), 1);
    // Hidden before the removal, so the rebuild is left pending in the flag. The next test has the
    // book in front, where it must happen at once.
    book.Hide();

    dialogs->answer(vbYes);
    RemoveDemoDatabase();
    EXPECT_TRUE(book.bDocRefresh);
    UnloadAllForms();
}

// The hot keys answer in the book too: there the question box gives it no
// activation afterwards, so it must not go on offering the providers removed.
TEST_F(DemoDatabaseTest, TheBookInFrontLosesTheRemovedProvidersAtOnce)
{
    for (const bool officeProvider : {true, false}) {
        SCOPED_TRACE(officeProvider ? "an office provider stays" : "no provider stays");
        // The second pass must start without the office provider that the first one left.
        exec("Delete From doctors");
        if (officeProvider)
            exec("Insert Into doctors (DoctorID, LName, Phone) Values ('OF', 'Office', '(613) 549-6666')");
        dialogs->clear();
        dialogs->answer(vbYes);
        CreateDemoDatabase();
        frmAppBook& book = FormInstance<frmAppBook>();
        // Picks a demonstration provider for the column. OF is excluded because the office's
        // provider, shown from the start, would make the final check pass without any rebuild.
        book.sDoctorList = scalar(QStringLiteral("Select Max(DoctorID) From doctors Where DoctorID<>'OF'")).toString();
        book.bDocRefresh = true;
        book.Show();
        QApplication::setActiveWindow(&book);
        QCoreApplication::processEvents();
        // The rest means something only while the book is the active window, so a platform that
        // refuses the activation stops the test here.
        ASSERT_TRUE(book.isActiveWindow());
        ASSERT_EQ(book.fraApp.Count(), 1);
        ASSERT_NE(book.fraApp[0].DoctorID(), QStringLiteral("OF"));

        dialogs->clear();
        dialogs->answer(vbYes);
        RemoveDemoDatabase();
        ASSERT_EQ(count("Select Count(*) From doctors"), officeProvider ? 1 : 0);
        // With a provider left the same book stays and changes its column. With none, IsLoaded is
        // asked before FormInstance, which would otherwise load the book anew just to ask whether
        // it is visible.
        if (officeProvider) {
            ASSERT_TRUE(IsLoaded<frmAppBook>());
            ASSERT_EQ(book.fraApp.Count(), 1);
            EXPECT_EQ(book.fraApp[0].DoctorID(), QStringLiteral("OF"));
        } else {
            // As at its activation: it goes, and says why.
            EXPECT_FALSE(IsLoaded<frmAppBook>() && FormInstance<frmAppBook>().isVisible());
            EXPECT_TRUE(dialogs->messages().contains(QStringLiteral("Please enter at least one provider.")))
                << dialogs->messages().join('|').toStdString();
        }
        // Forms outlive the pass, and the next one needs a freshly loaded book.
        UnloadAllForms();
    }
}

TEST_F(DemoDatabaseTest, TheQuestionAndAFailedStage)
{
    dialogs->answer(vbNo);
    RunMenuAction(30, 0);
    EXPECT_EQ(dialogs->last().title, "Create Demo");
    // The second button, No, is the default, so a stray Enter does not fill an office's database
    // with invented patients.
    EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion | vbDefaultButton2);
    EXPECT_TRUE(dialogs->last().text.endsWith("\r\n\r\nCreate Demo Database?"));
    EXPECT_EQ(count("Select Count(*) From patients"), 0);

    // A third-party table that refuses the rows: that stage goes back, the earlier ones stay recorded.
    exec("Drop Table thirdparty");
    // The new table has no Phone column, so the insert of the fourth stage fails after referring
    // doctors, patients and doctors are already in.
    exec("Create Table thirdparty (ThirdPartyID Long, Name Text(50))");
    dialogs->answer(vbYes);
    CreateDemoDatabase();
    ASSERT_EQ(errors->reports.size(), 1u);
    EXPECT_TRUE(errors->last().details.startsWith("Insert Into thirdparty")) << errors->last().details.toStdString();
    // The progress window must be closed on the failing path too, not just after a full run.
    EXPECT_FALSE(IsLoaded<frmWorking>());
    EXPECT_EQ(count("Select Count(*) From thirdparty"), 0);
    EXPECT_EQ(count("Select Count(*) From patients"), 5000);
    // A failure also ends the run: claims come after third parties and are never started.
    EXPECT_EQ(count("Select Count(*) From claims"), 0);
    // The stages that were kept are also recorded, so an ordinary removal clears a half-finished
    // creation.
    dialogs->answer(vbYes);
    RemoveDemoDatabase();
    EXPECT_EQ(count("Select Count(*) From patients"), 0);
    EXPECT_EQ(count("Select Count(*) From doctors"), 0);
    EXPECT_EQ(count("Select Count(*) From doctorsother"), 0);
}

TEST_F(DemoDatabaseTest, AFreshInstallationGetsTheCodesItsClaimsBillAndLosesThemAgain)
{
    // The blank template ships no codes; the office has one diagnosis of its own.
    exec("Delete From servicecodes");
    // Takes out the codes SetUp inserted, so the creation finds none and must bring its own.
    exec("Delete From diagcodes");
    exec("Insert Into diagcodes (DiagCode, Description) Values ('460', 'Common cold (office)')");
    create();
    ASSERT_EQ(count("Select Count(*) From claims"), 1000);

    EXPECT_EQ(count("Select Count(*) From servicecodes"), 16);
    EXPECT_EQ(count("Select Count(*) From servicecodes Where Description Is Null Or FeeGeneral Is Null Or FeeGeneral<=0"), 0);
    // An item holds five characters such as A007A while the code table holds four, A007, so the
    // last one is cut off before comparing.
    EXPECT_EQ(count("Select Count(*) From items Where Left(ServiceCode, 4) Not In (Select ServiceCode From servicecodes)"),
              0)
        << "every line bills a code on file, the second lines' included";
    EXPECT_EQ(count("Select Count(*) From items Where ItemID=1 And DiagCode Not In (Select DiagCode From diagcodes)"), 0);
    EXPECT_EQ(count("Select Count(*) From diagcodes Where DiagCode='460'"), 1);
    // 460 is a code the demonstration might bring itself; the office's row must be neither doubled
    // nor given another description.
    EXPECT_EQ(scalar("Select Description From diagcodes Where DiagCode='460'").toString(), "Common cold (office)");
    EXPECT_EQ(count("Select Count(*) From claims As C Inner Join items As I On C.ClaimID=I.ClaimID "
                    "Where I.ItemID=1 And Left(I.ServiceCode, 1)='H' And C.FacilityNum Is Null"),
              0)
        << "the emergency codes ask for a facility number, and the claims carry one";
    // Keeps the previous check from passing merely because no H code was billed.
    EXPECT_GT(count("Select Count(*) From items Where Left(ServiceCode, 1)='H'"), 0);

    // A schedule of benefits loaded since gave A007 the office's fee: it is the office's now.
    exec("Update servicecodes Set FeeGeneral=40.25 Where ServiceCode='A007'");
    dialogs->answer(vbYes);
    RemoveDemoDatabase();
    EXPECT_EQ(scalar("Select ServiceCode From servicecodes").toString(), "A007");
    EXPECT_EQ(count("Select Count(*) From servicecodes"), 1);
    EXPECT_EQ(scalar("Select Description From diagcodes").toString(), "Common cold (office)");
    EXPECT_EQ(count("Select Count(*) From diagcodes"), 1);
    EXPECT_EQ(count("Select Count(*) From claims"), 0);
}

// The office's schedule of benefits, loaded since, holds A003 at the very fee
// the demonstration gave it: the row is the schedule's now and stays.
TEST_F(DemoDatabaseTest, ACodeTheOfficesScheduleLoadedSinceStaysAtAnUnchangedFee)
{
    exec("Delete From servicecodes");
    exec("Delete From diagcodes");
    create();
    // Fixes the premise: the fee loaded below has to equal this one, or the test would repeat the
    // case of the changed fee.
    ASSERT_EQ(scalar("Select FeeGeneral From servicecodes Where ServiceCode='A003'").toString(), "89.35");
    // A line of the schedule's file: code, start and end dates, then five fees in ten-thousandths.
    const QString path = QDir(home()).filePath(QStringLiteral("SOB.001"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first fee is 893500 ten-thousandths, which is 89.35. The literals are split so that each
    // field can be counted.
    file.write("A0032024040199999999" "00000893500" "00000000000" "00000000000" "00000000000" "00000000000\r\n");
    // Closing writes out the buffered line; the loader opens the same path next.
    file.close();
    ASSERT_TRUE(UpdateFeeSchedules(path, false));
    // The fee is the same before and after the load, so comparing fees cannot tell whose row it
    // is. Removal must notice that the schedule has taken it over.
    ASSERT_EQ(scalar("Select FeeGeneral From servicecodes Where ServiceCode='A003'").toString(), "89.35");

    dialogs->answer(vbYes);
    RemoveDemoDatabase();
    EXPECT_EQ(count("Select Count(*) From servicecodes Where ServiceCode='A003'"), 1);
    EXPECT_EQ(count("Select Count(*) From servicecodes"), 1) << "the other demonstration codes go";
}

// A recorded key alone must not condemn a row. The office rows here reuse recorded keys but differ
// in name and phone, and rows that hang on those keys have to stay with them.
TEST_F(DemoDatabaseTest, RemovalKeepsRowsThatTookTheKeyOfAGoneDemonstrationRow)
{
    const DemoRun run = create();
    const QString doctor = run.doctors[0];
    // Each demonstration row went another way (a purge, the third-party window), and the office's row took its key.
    const char* reuses[] = {
        "Delete From patients Where PatientID=5000",
        "Insert Into patients (PatientID, LName, HPhone) Values (5000, 'Office', '(613) 544-1234')",
        "Delete From thirdparty Where ThirdPartyID=5",
        "Insert Into thirdparty (ThirdPartyID, Name, Phone) Values (5, 'Office Insurer', '(613) 546-0000')",
        "Delete From doctorsother Where ProviderNum='555100'",
        "Insert Into doctorsother (ProviderNum, LName, Phone) Values ('555100', 'Office', '(416) 362-1000')",
    };
    for (const char* sql : reuses)
        exec(sql);
    // The first doctor is replaced, not the second, which owns the demonstration's claims.
    exec("Delete From doctors Where DoctorID=?", {doctor});
    exec("Insert Into doctors (DoctorID, LName, Phone) Values (?, 'Office', '(613) 549-6666')", {doctor});
    // Claim 5001 was never recorded, but its doctor and patient both have recorded keys. Removing
    // whatever belongs to a recorded doctor or patient would wrongly take it, and likewise the
    // appointment and the template below.
    exec("Insert Into claims (ClaimID, BatchID, AcctNum, DoctorID, PatientID) Values (5001, '000000000000', '00005001', ?, 5000)",
         {doctor});
    exec("Insert Into items (ClaimID, ItemID, ServiceCode) Values (5001, 1, 'A007A')");
    exec("Insert Into appointments (AppID, DoctorID, PatientID, AppDate, AppTime) Values (9001, ?, 5000, #2025/06/19#, 600)",
         {doctor});
    exec("Insert Into apptemplates (AppTempID, DoctorID) Values (1, ?)", {doctor});

    dialogs->answer(vbYes);
    RemoveDemoDatabase();
    ASSERT_TRUE(errors->reports.empty()) << errors->messages().join("\n").toStdString();
    // The pairs check first that the office's row is there and then that it is the last one, so a
    // demonstration row left behind shows as well.
    const std::pair<QString, long> left[] = {
        {"Select Count(*) From patients Where PatientID=5000 And LName='Office'", 1},
        {"Select Count(*) From patients", 1},
        {"Select Count(*) From thirdparty Where ThirdPartyID=5", 1},
        {"Select Count(*) From thirdparty", 1},
        {"Select Count(*) From doctorsother Where ProviderNum='555100'", 1},
        {"Select Count(*) From doctorsother", 1},
        {"Select Count(*) From doctors Where DoctorID='" + doctor + "' And LName='Office'", 1},
        {"Select Count(*) From doctors", 1},
        {"Select Count(*) From claims Where ClaimID=5001", 1},
        {"Select Count(*) From claims", 1},
        {"Select Count(*) From items", 1},
        {"Select Count(*) From appointments Where AppID=9001", 1},
        {"Select Count(*) From appointments", 1},
        {"Select Count(*) From apptemplates", 1},
        {"Select Count(*) From demodata", 0},
    };
    for (const auto& [sql, n] : left)
        EXPECT_EQ(count(sql), n) << sql.toStdString();
}

TEST_F(DemoDatabaseTest, KeysRecordedWithoutAMarkAreRemovedOnlyWhileTheyLookLikeTheDemonstration)
{
    // A record kept before marks were: keys only.
    exec("Create Table demodata (TableName Text(20), KeyValue Text(20))");
    // Both patients are recorded below. The first has a 555 number and goes; the second has an
    // ordinary one and stays, its key taken to be reused.
    exec("Insert Into patients (PatientID, LName, HPhone) Values (1, 'Demo', '(416) 555-1234')");
    exec("Insert Into patients (PatientID, LName, HPhone) Values (2, 'Office', '(613) 544-1234')");
    exec("Insert Into demodata Values ('patients', '1')");
    exec("Insert Into demodata Values ('patients', '2')");
    dialogs->answer(vbYes);
    RemoveDemoDatabase();
    ASSERT_TRUE(errors->reports.empty()) << errors->messages().join("\n").toStdString();
    EXPECT_EQ(scalar("Select LName From patients").toString(), "Office");
    EXPECT_EQ(count("Select Count(*) From patients"), 1);

    // The next creation brings the table up to date and marks what it adds.
    create();
    EXPECT_EQ(count("Select Count(*) From demodata Where Mark Is Null"), 0);
    // For a patient the mark is the phone number written at creation. Val turns the text key back
    // into a number for the join, and 5000 matches mean that no patient was recorded with a wrong
    // mark.
    EXPECT_EQ(count("Select Count(*) From demodata As D Inner Join patients As P On Val(D.KeyValue)=P.PatientID "
                    "Where D.TableName='patients' And D.Mark=P.HPhone"),
              5000);
}

TEST_F(DemoDatabaseTest, NotesDrawByDraw)
{
    // Sentence 1 with the word "Tama" and brown; sentence 4 with red and "Tama"; then the end.
    script({{1, 12}, {1, 3}, {2, 2}, {23, 26}, {1, 12}, {13, 26}, {1, 12}, {3, 9},
            {4, 12}, {7, 9}, {1, 3}, {2, 2}, {23, 26}, {1, 12}, {13, 26}, {1, 12}, {6, 12}});
    // The six draws from {1, 3} to {1, 12} spell the word both times, and the colour comes after
    // it in sentence 1 but before it in sentence 4. The draw {6, 12} ends the note. No draw stands
    // for the opening words about cash.
    EXPECT_EQ(DemoPatientNote("Ann", true).toStdString(),
              "Cash patient.\r\nThe patients' tama is brown. Has to see specialist about red tama. ");
    // A draw left over would shift the next script, so the queue has to be empty between notes.
    EXPECT_TRUE(scripted.empty());
    script({{2, 5}, {2, 2}, {1, 28}});
    EXPECT_EQ(DemoAppointmentNote().toStdString(), "Also coming husband Andrew.");
    // One draw is enough for an appointment without a note.
    script({{4, 5}});
    EXPECT_TRUE(DemoAppointmentNote().isEmpty());
}

TEST_F(DemoDatabaseTest, NoPatientIsAdmittedBeforeTheBirth)
{
    // One patient in ten is born from 1980 on, many after the admissions of
    // 1997 and 1998 that a third of them are given: the whole set is checked.
    create();
    const auto number = [](const QString& sql, const QVariantList& values = {}) {
        return long(scalar(sql, values).toLongLong());
    };
    // Makes sure the seeded set holds the difficult case at all; without such patients the checks
    // below would prove nothing.
    ASSERT_GT(number("Select Count(*) From patients Where DOB > ? And AdmitDate Is Not Null", {QDate(1998, 12, 31)}), 0)
        << "born after the usual admissions, admitted all the same";
    EXPECT_EQ(number("Select Count(*) From patients Where AdmitDate < DOB"), 0);
    EXPECT_EQ(number("Select Count(*) From patients Where AdmitDate > ?", {Today()}), 0);
    // Claims carry an admission date of their own, so correcting the patients alone would not be
    // enough.
    EXPECT_EQ(number("Select Count(*) From claims Where AdmitDate < DOB"), 0);
    // Guards against meeting the rule by simply dropping admissions. A third of 5000 is about
    // 1667, so 1000 leaves room for chance.
    EXPECT_GT(number("Select Count(*) From patients Where AdmitDate Is Not Null And FacilityNum Is Not Null"), 1000);
}
