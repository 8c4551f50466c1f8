// The start-up change of GONet passwords in the automatic mode.
#include "submission/EdtSecrets.h"
#include "submission/modEDTPasswords.h"
#include "tests/submission/EdtFixture.h"

#include <sqlite3.h>

namespace {

using EdtRotationTest = EdtTest;

// Dates go into a mode row as yyyy/MM/dd text. Counting back from Today() keeps the stated ages
// true whatever day Today() gives.
QString DaysBack(int days) { return Today().addDays(-days).toString(QStringLiteral("yyyy/MM/dd")); }
QString TodayText() { return Today().toString(QStringLiteral("yyyy/MM/dd")); }

// A mode row of this kind reads "2,last change,days". Both rows are 30 days old: with 30 days A is
// due, with 31 B is one day short, so the limit itself counts as due.
TEST_F(EdtRotationTest, AProviderIsDueOnTheDayItsDaysHavePassed)
{
    put("A1", "USERA");
    put("MODEA", "2," + DaysBack(30) + ",30");
    put("B1", "USERB");
    put("MODEB", "2," + DaysBack(30) + ",31");
    RotateEDTPasswords();
    EXPECT_EQ(value("MODEA"), "2," + TodayText() + ",30");
    const QString pending = value("A3");
    EXPECT_TRUE(EdtSecrets::IsSealed(pending));
    // The new password waits, sealed, in the provider's row 3. Generated passwords are 13
    // characters long.
    EXPECT_EQ(EdtSecrets::Open(pending).password.size(), 13);
    EXPECT_EQ(value("MODEB"), "2," + DaysBack(30) + ",31");
    EXPECT_TRUE(value("B3").isNull());
}

// User ids match without regard to case, so "shared" follows "SHARED". B takes over A's mode and
// days although its own mode was "1", because both sign in with the same password. C and D have
// ids of their own and are not due.
TEST_F(EdtRotationTest, ProvidersSharingAUserIdGetOnePasswordAndTheDueProvidersDays)
{
    put("A1", "SHARED");
    put("MODEA", "2," + DaysBack(40) + ",30");
    put("B1", "shared");
    put("MODEB", "1");
    // A pending password stored as plain text is replaced by the sealed one, not kept.
    put("B3", "old plain");
    put("C1", "OTHER");
    put("MODEC", "0");
    put("D1", "MINE");
    put("MODED", "1");
    put("E1", "LAST");
    put("MODEE", "2," + DaysBack(5) + ",5");
    RotateEDTPasswords();
    const QString a = EdtSecrets::Open(value("A3")).password;
    EXPECT_EQ(a.size(), 13);
    EXPECT_EQ(EdtSecrets::Open(value("B3")).password, a);
    EXPECT_TRUE(EdtSecrets::IsSealed(value("B3")));
    EXPECT_EQ(value("MODEA"), "2," + TodayText() + ",30");
    EXPECT_EQ(value("MODEB"), "2," + TodayText() + ",30");
    EXPECT_EQ(value("MODEC"), "0");
    EXPECT_EQ(value("MODED"), "1");
    EXPECT_TRUE(value("D3").isNull());
    EXPECT_EQ(value("MODEE"), "2," + TodayText() + ",5") << "the pass goes on";
}

// A comes first and rewrites MODEB to today with 30 days. Acting on B's old row, 90 days old with
// 7 allowed, would change the shared password a second time and leave A with a different one.
TEST_F(EdtRotationTest, AModeRowRewrittenInThisPassIsSkipped)
{
    put("A1", "SHARED");
    put("MODEA", "2," + DaysBack(40) + ",30");
    put("B1", "SHARED");
    put("MODEB", "2," + DaysBack(90) + ",7");
    RotateEDTPasswords();
    EXPECT_EQ(value("MODEA"), "2," + TodayText() + ",30");
    EXPECT_EQ(value("MODEB"), "2," + TodayText() + ",30") << "B's own row was already replaced";
    EXPECT_EQ(value("A3"), value("B3"));
}

// A to E each break in their own way: an empty user id, no user id row, a day that does not exist,
// days that are not a number, and days left out. F comes last and shows that the pass continues
// after each failure.
TEST_F(EdtRotationTest, AFailingProviderIsReportedAndTheOthersAreStillChanged)
{
    put("A1", "");
    put("MODEA", "2," + DaysBack(40) + ",30");
    put("MODEB", "2," + DaysBack(40) + ",30");  // no user-id row
    put("C1", "C");
    put("MODEC", "2,2024/02/30,30");
    put("D1", "D");
    put("MODED", "2," + DaysBack(40) + ",thirty");
    put("E1", "E");
    put("MODEE", "2," + DaysBack(40));
    put("F1", "F");
    put("MODEF", "2," + DaysBack(40) + ",30");
    RotateEDTPasswords();
    EXPECT_EQ(value("MODEF"), "2," + TodayText() + ",30");
    EXPECT_EQ(errors.reports.size(), 5u) << errors.messages().join(QLatin1Char('\n')).toStdString();
    for (const ErrorReport& report : errors.reports)
        EXPECT_EQ(report.details, QStringLiteral("Rotate EDT passwords"));
    EXPECT_TRUE(value("A3").isNull());
    EXPECT_TRUE(value("B3").isNull());
    errors.reports.clear();
}

TEST_F(EdtRotationTest, APendingPasswordWrittenBeforeAFailureIsRolledBack)
{
    put("A1", "A");
    put("MODEA", "2," + DaysBack(40) + ",30");
    put("A3", "older");
    // The engine refuses the new mode row, written after the pending password.
    sqlite3* db = nullptr;
    // A trigger is stored in the database file, so one created over this second connection also
    // applies to the connection the program uses.
    ASSERT_EQ(sqlite3_open_v2(path(QStringLiteral("medical.mdb")).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE,
                              nullptr),
              SQLITE_OK);
    // The condition lets the pending password row through and stops the mode row. ABORT undoes
    // just the refused statement, so "older" comes back only if the caller rolls back its whole
    // transaction.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse_mode BEFORE INSERT ON edtparams WHEN substr(NEW.ParamName, 1, 4) = 'MODE' "
                           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    RotateEDTPasswords();
    EXPECT_EQ(value("A3"), QStringLiteral("older"));
    EXPECT_EQ(value("MODEA"), "2," + DaysBack(40) + ",30");
    EXPECT_EQ(errors.reports.size(), 1u);
    errors.reports.clear();
}

// A's current password was sealed with the other store and cannot be opened here, so no new one is
// made and the mode row keeps its old date. B has no stored passwords at all, and that does not
// hold it back.
TEST_F(EdtRotationTest, AProviderWhosePasswordsThisWorkstationCannotOpenIsLeftAlone)
{
    SetSecretStore(&other);
    const QString foreign = EdtSecrets::Seal(QStringLiteral("theirs"));
    SetSecretStore(&here);
    put("A1", "A");
    put("MODEA", "2," + DaysBack(40) + ",30");
    put("A2", foreign);
    put("B1", "B");
    put("MODEB", "2," + DaysBack(40) + ",30");
    RotateEDTPasswords();
    EXPECT_EQ(value("MODEA"), "2," + DaysBack(40) + ",30");
    EXPECT_TRUE(value("A3").isNull());
    EXPECT_EQ(value("MODEB"), "2," + TodayText() + ",30");
}

}  // namespace
