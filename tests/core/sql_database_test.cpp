// The builder, key allocation, column stepping and search conditions run
// against a real database made from the template; the patient change log.
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/db/Dao.h"
#include "tests/core/dbfile_fixture.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace {

// Runs the statement builder and the lookups beside it against a fresh copy of the template,
// opened as gMainDb for each test. A statement is built in shared globals: a Begin call starts it,
// SqlAddValue adds columns and an Execute call sends it, leaving the final text in gSqlText.
// Refused statements do not throw out of the Execute calls; they answer false and land in
// errors.reports, which the tests read. The numbering and the change log are steered by
// gNextIDUnder and gTrackChanges, so the fixture resets both around each test.
class SqlDatabaseTest : public DbFileTest {
protected:
    void SetUp() override
    {
        DbFileTest::SetUp();
        openAsMain(copyTemplate());
        // These globals outlive a test: a limit left behind would change the numbers NextPatientID
        // gives, and a tracking text would make LogSyncSql write files.
        gNextIDUnder = 0;
        gTrackChanges.clear();
    }
    void TearDown() override
    {
        gNextIDUnder = 0;
        gTrackChanges.clear();
        DbFileTest::TearDown();
    }
    // Writes rows holding nothing but their key. dbFailOnError makes a refused insert raise an
    // error here, not show up later as a missing row.
    void addPatients(std::initializer_list<long> ids)
    {
        for (long id : ids)
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID) Values (%1)").arg(id), dao::dbFailOnError);
    }
    // The condition is appended directly to the table name, so it must bring its own leading
    // space, as the result of SqlWhere does. No match gives an empty set, because EOF_ is tested
    // before the first read.
    QSet<long> idsWhere(const QString& condition)
    {
        QSet<long> ids;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select PatientID From patients") + condition,
                                         dao::dbOpenForwardOnly);
        while (!rs->EOF_()) {
            ids.insert(rs->Fields(0).toLongLong());
            rs->MoveNext();
        }
        return ids;
    }
};

TEST_F(SqlDatabaseTest, InsertSendsTheBuiltStatementAndLeavesEmptyColumnsNull)
{
    SqlBeginInsert(QStringLiteral("patients"));
    SqlAddValue(QStringLiteral("PatientID"), 7, true);
    // The name becomes O''Neil'+Chr(124)+'Day, and the builder adds the outer quotes. The engine
    // therefore joins three pieces, and the read below must give back the typed name with one
    // apostrophe and the bar.
    SqlAddValue(QStringLiteral("LName"), QuoteSqlText(QStringLiteral("O'Neil|Day")));
    // An insert drops an empty value together with its column, which is why FName is missing from
    // the statement and reads back as Null.
    SqlAddValue(QStringLiteral("FName"), QString());
    SqlAddValue(QStringLiteral("Flag"), QStringLiteral("True"), true);
    ASSERT_TRUE(SqlExecuteInsert());
    EXPECT_EQ(gSqlText, QStringLiteral("Insert Into patients (PatientID,LName,Flag) Values(7,'O''Neil'+Chr(124)+'Day',True)"));
    EXPECT_TRUE(errors.reports.empty());

    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From patients Where PatientID=7"), dao::dbOpenSnapshot);
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields("LName").toString(), QStringLiteral("O'Neil|Day"));
    EXPECT_TRUE(rs->Fields("FName").isNull());
    EXPECT_TRUE(rs->Fields("Flag").toBool());
}

TEST_F(SqlDatabaseTest, UpdateWritesNullAndRawValues)
{
    addPatients({3});
    // The row starts with a name and another status, so the Null and the 4 read back can only come
    // from the update under test.
    gMainDb->Execute(QStringLiteral("Update patients Set FName='Ann', Status=1 Where PatientID=3"), dao::dbFailOnError);
    SqlBeginUpdate(QStringLiteral("patients"));
    // An update has to write NULL for an empty value; leaving the column out, as an insert does,
    // would keep 'Ann'.
    SqlAddValue(QStringLiteral("FName"), QString());
    SqlAddValue(QStringLiteral("Status"), 4, true);
    ASSERT_TRUE(SqlExecuteUpdate(QStringLiteral("PatientID=3")));
    EXPECT_EQ(gSqlText, QStringLiteral("Update patients Set FName=NULL,Status=4 Where PatientID=3"));

    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select FName, Status From patients Where PatientID=3"),
                                     dao::dbOpenSnapshot);
    EXPECT_TRUE(rs->Fields("FName").isNull());
    EXPECT_EQ(rs->Fields("Status").toInt(), 4);
}

TEST_F(SqlDatabaseTest, FailedStatementIsReportedWithItsTextAndAnswersFailure)
{
    // Takes key 5 first, so that the insert below breaks the primary key.
    addPatients({5});
    SqlBeginInsert(QStringLiteral("patients"));
    SqlAddValue(QStringLiteral("PatientID"), 5, true);
    SqlAddValue(QStringLiteral("LName"), QStringLiteral("Twice"));
    EXPECT_FALSE(SqlExecuteInsert());
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].number, dao::errDuplicateKey);
    EXPECT_EQ(errors.reports[0].details, QStringLiteral("Insert Into patients (PatientID,LName) Values(5,'Twice')"));

    // Every value empty: the engine refuses the statement, reported the same way.
    SqlBeginInsert(QStringLiteral("patients"));
    SqlAddValue(QStringLiteral("LName"), QString());
    EXPECT_FALSE(SqlExecuteInsert());
    // Reports add up over the test, so each failing statement must add exactly one.
    ASSERT_EQ(errors.reports.size(), 2u);
    EXPECT_EQ(errors.reports[1].details, QStringLiteral("Insert Into patients () Values()"));

    SqlBeginUpdate(QStringLiteral("patients"));
    SqlAddValue(QStringLiteral("NoSuchColumn"), QStringLiteral("x"));
    EXPECT_FALSE(SqlExecuteUpdate(QStringLiteral("PatientID=5")));
    EXPECT_EQ(errors.reports.size(), 3u);
}

TEST_F(SqlDatabaseTest, NextFreeIdIsTheHighestPlusOne)
{
    EXPECT_EQ(NextFreeID(QStringLiteral("ThirdPartyID"), QStringLiteral("thirdparty")), 1);
    gMainDb->Execute(QStringLiteral("Insert Into thirdparty (ThirdPartyID, Name) Values (41, 'A')"), dao::dbFailOnError);
    gMainDb->Execute(QStringLiteral("Insert Into thirdparty (ThirdPartyID, Name) Values (3, 'B')"), dao::dbFailOnError);
    // The highest key counts, not the last one inserted: with 41 and then 3 in the table the
    // answer is 42, and the gap at 4 stays unused.
    EXPECT_EQ(NextFreeID(QStringLiteral("ThirdPartyID"), QStringLiteral("thirdparty")), 42);
    // Unlike the Execute calls, which report and answer false, this lookup passes its failure to
    // the caller as an AppError.
    EXPECT_THROW(NextFreeID(QStringLiteral("ID"), QStringLiteral("nosuchtable")), AppError);
}

TEST_F(SqlDatabaseTest, NextPatientIdStaysBelowTheLimitWhileNumbersRemain)
{
    struct Case {
        const char* name;
        long limit;
        std::vector<long> ids;
        long expected;
    };
    std::vector<long> oneTo41, oneTo99;
    for (long i = 1; i <= 41; ++i) oneTo41.push_back(i);
    for (long i = 1; i <= 99; ++i) oneTo99.push_back(i);
    std::vector<long> with500 = oneTo41;
    with500.push_back(500);
    // Fills each number below the limit of 100 and adds one above it. With nothing left under the
    // limit, the next number is the overall highest plus one, 501; with only 1 to 41 used, 500 is
    // ignored and the answer is 42.
    std::vector<long> full500 = oneTo99;
    full500.push_back(500);
    const Case cases[] = {
        {"empty", 0, {}, 1},
        {"no limit", 0, oneTo41, 42},
        {"below the limit", 100, with500, 42},
        {"limit used up", 100, full500, 501},
        {"only above the limit", 100, {500}, 1},
        {"no limit, above", 0, {500}, 501},
    };
    for (const auto& c : cases) {
        // Rows written by a plain insert, as here, leave no trace once deleted: the case with only
        // 500 expects 1 although 1 to 99 were in the table just before.
        gMainDb->Execute(QStringLiteral("Delete * From patients"), dao::dbFailOnError);
        gMainDb->BeginTrans();
        for (long id : c.ids)
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID) Values (%1)").arg(id), dao::dbFailOnError);
        gMainDb->CommitTrans();
        gNextIDUnder = c.limit;
        EXPECT_EQ(NextPatientID(), c.expected) << c.name;
    }
}

// A patient purged or deleted keeps the number: the charts and papers name them by it.
TEST_F(SqlDatabaseTest, APurgedPatientsNumberIsNeverTakenAgain)
{
    // The callback receives the chosen number and must insert the row under it; the call then
    // returns that number. Numbers given this way stay used after their row is deleted.
    const auto add = [] {
        return InsertUnderNextPatientID([](long id) {
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID) Values (?)"), {qlonglong(id)},
                             dao::dbFailOnError);
        });
    };
    gNextIDUnder = 0;
    EXPECT_EQ(add(), 1);
    EXPECT_EQ(add(), 2);
    gMainDb->Execute(QStringLiteral("Delete From patients Where PatientID = 2"), dao::dbFailOnError);
    // Asking alone takes nothing: the add that follows still gets 3.
    EXPECT_EQ(NextPatientID(), 3);
    EXPECT_EQ(add(), 3);
    // Below a limit: the highest given below it stays taken too, and above it all go higher.
    gNextIDUnder = 5;
    EXPECT_EQ(add(), 4);
    gMainDb->Execute(QStringLiteral("Delete From patients Where PatientID = 4"), dao::dbFailOnError);
    // With the limit at 5, number 4 was the last one below it. Its row is gone but the number
    // stays used, so the next is 5, and after that row is deleted too, 6.
    EXPECT_EQ(add(), 5);
    gMainDb->Execute(QStringLiteral("Delete From patients Where PatientID = 5"), dao::dbFailOnError);
    EXPECT_EQ(add(), 6);
    gNextIDUnder = 0;
}

TEST_F(SqlDatabaseTest, NextAndPreviousValueStepThroughTextOrder)
{
    // speccodes holds the ministry's list, "00" the lowest and "90" the highest.
    EXPECT_EQ(NextValue(QStringLiteral("00"), QStringLiteral("SpecCode"), QStringLiteral("speccodes")), QStringLiteral("01"));
    // Steps to the next value present in the table, not to the next number: no code lies between
    // "09" and "12".
    EXPECT_EQ(NextValue(QStringLiteral("09"), QStringLiteral("SpecCode"), QStringLiteral("speccodes")), QStringLiteral("12"));
    EXPECT_EQ(PreviousValue(QStringLiteral("12"), QStringLiteral("SpecCode"), QStringLiteral("speccodes")), QStringLiteral("09"));
    EXPECT_EQ(NextValue(QStringLiteral("90"), QStringLiteral("SpecCode"), QStringLiteral("speccodes")), QString());
    EXPECT_EQ(PreviousValue(QStringLiteral("00"), QStringLiteral("SpecCode"), QStringLiteral("speccodes")), QString());
    // A value with an apostrophe is quoted, not run: "'" sorts before the digits.
    EXPECT_EQ(NextValue(QStringLiteral("9'"), QStringLiteral("SpecCode"), QStringLiteral("speccodes")), QStringLiteral("90"));
    // Pasted in unquoted, the text would add a condition true for each row and some code would
    // come back. Quoted, it is one long text sorting after "90", so nothing follows it.
    EXPECT_EQ(NextValue(QStringLiteral("90' Or '1'='1"), QStringLiteral("SpecCode"), QStringLiteral("speccodes")), QString());
}

TEST_F(SqlDatabaseTest, SearchConditionsFindExactlyTheIntendedRows)
{
    struct Row {
        long id;
        const char* name;
    } rows[] = {
        {1, "Smith"}, {2, "smith"}, {3, "Smithers"}, {4, "O'Neil"}, {5, "O'Nash"}, {6, "Oneil"},
        {7, "a[b]"}, {8, "ab"}, {9, "a|b"}, {300, "Zed"}, {301, "Young"}, {4000, "Xu"},
    };
    for (const auto& r : rows) {
        SqlBeginInsert(QStringLiteral("patients"));
        SqlAddValue(QStringLiteral("PatientID"), qlonglong(r.id), true);
        SqlAddValue(QStringLiteral("LName"), QuoteSqlText(QString::fromUtf8(r.name)));
        ASSERT_TRUE(SqlExecuteInsert()) << r.name;
    }
    // Names compare without regard to case, so "Smith" also finds "smith". A question mark stands
    // for exactly one character, which keeps "Smithers" out of "Sm?th", and brackets are plain
    // text: "a[b]" finds row 7 but not "ab".
    struct Case {
        const char* field;
        const char* typed;
        QSet<long> expected;
    } cases[] = {
        {"LName", "Smith", {1, 2}},
        {"LName", "Smi*", {1, 2, 3}},
        {"LName", "Sm?th", {1, 2}},
        {"LName", "O'N*", {4, 5}},
        {"LName", "O'Neil", {4}},
        {"LName", "a[b]", {7}},
        {"LName", "a|b", {9}},
        {"PatientID", ">=300", {300, 301, 4000}},
        {"PatientID", "<5", {1, 2, 3, 4}},
        {"PatientID", ">301", {4000}},
        {"LName", "<>5", {}},  // compares with the text ">5": no name sorts before it
    };
    for (const auto& c : cases) {
        // SqlWhere puts quotes around numbers too, yet PatientID must still compare as a number.
        // Compared as text, ">=300" would also find 4 to 9, and "<5" would also find 300, 301 and
        // 4000.
        const QString where = SqlWhere(QString::fromUtf8(c.field), QString::fromUtf8(c.typed));
        EXPECT_EQ(idsWhere(where), c.expected) << c.typed << " -> " << where.toStdString();
    }
}

TEST_F(SqlDatabaseTest, ChangeLogIsOffWhileTrackingIsEmpty)
{
    LogSyncSql(QStringLiteral("Delete From patients Where PatientID=1"));
    EXPECT_FALSE(QDir(path(QStringLiteral("Sync-Send"))).exists());
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(SqlDatabaseTest, ChangeLogAppendsOneLinePerStatement)
{
    // Any text that is not empty should do to switch the log on; the lines written below show
    // nothing of its content.
    gTrackChanges = QStringLiteral("1|9600,n,8,1|5551234");
    LogSyncSql(QStringLiteral("Insert Into patients (PatientID,LName) Values(1,'O''Neil')"));
    const QString log = path(QStringLiteral("Sync-Send/LOG.TXT"));
    ASSERT_TRUE(QFile::exists(log));
    EXPECT_EQ(readFile(log), QByteArray("Insert Into patients (PatientID,LName) Values(1,'O''Neil')\r\n"));
    LogSyncSql(QStringLiteral("Delete From patients Where PatientID=1"));
    // The second call must append: the first line stays, and each statement ends with a carriage
    // return and line feed.
    EXPECT_EQ(readFile(log), QByteArray("Insert Into patients (PatientID,LName) Values(1,'O''Neil')\r\n"
                                        "Delete From patients Where PatientID=1\r\n"));
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(SqlDatabaseTest, ChangeLogFailureIsReportedAndTheCallerGoesOn)
{
    gTrackChanges = QStringLiteral("1");
    // A plain file under the folder's name keeps the log from being written. The call must still
    // return normally, leaving one report that carries the statement.
    writeFile(QStringLiteral("Sync-Send"), "a file where the folder should be");
    LogSyncSql(QStringLiteral("Delete From patients"));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].details, QStringLiteral("Track SQL\r\n\r\nDelete From patients"));
}

}  // namespace
