// The requisition program's staging table, found by name in any case, the
// cancel log's line, and the guard every change of an appointment runs.
#include "core/Conversions.h"
#include "core/modFiles.h"
#include "exchange/modOVComm.h"
#include "tests/appointments/AppointmentsDbFixture.h"
#include "tests/support/ErrorRecorder.h"

#include <QDir>


class RequisitionStageTest : public AppointmentsDbTest {
protected:
    // Reads the whole log as Latin-1, line ends included, so the tests can compare "\r\n" exactly.
    QString log() const { return QString::fromLatin1(readFile(path(QStringLiteral("CancelLog.txt")))); }
};

// The lookup runs anew on each call, since the answer turns true as soon as the table is created.
// The whole name must match: realreqstage_old does not count.
TEST_F(RequisitionStageTest, TheStagingTableIsFoundByItsNameInAnyCase)
{
    EXPECT_FALSE(HasRequisitionStage());
    exec(QStringLiteral("Create Table realreqstage_old (apptid Text(20))"));
    EXPECT_FALSE(HasRequisitionStage());
    exec(QStringLiteral("Create Table RealReqStage (ApptID Text(20))"));
    EXPECT_TRUE(HasRequisitionStage());
}

// Parts of the time are padded to two digits and run together, so 9:05:07 becomes 090507. Quotes
// inside the text are not doubled, which is why the second entry ends in two of them.
TEST_F(RequisitionStageTest, EachEntryIsOneQuotedLineWithTheDateAndTheTimeWithoutSeparators)
{
    clock().setNow(QDateTime(QDate(2025, 1, 3), QTime(14, 5, 9)));
    WriteCancelLog(QStringLiteral("jsmith tried to cancel App ID 1234"));
    clock().setNow(QDateTime(QDate(2025, 11, 23), QTime(9, 5, 7)));
    WriteCancelLog(QStringLiteral("say \"hi\""));
    // The date's separator follows the system, so the expected text asks for it instead of fixing
    // one.
    const QString s = SystemDateSeparator();
    EXPECT_EQ(log(), "\"2025" + s + "01" + s + "03 140509 ----- jsmith tried to cancel App ID 1234\"\r\n"
                     "\"2025" + s + "11" + s + "23 090507 ----- say \"hi\"\"\r\n");

    // A folder in the log's place: the caller gets the failure.
    QFile::remove(path(QStringLiteral("CancelLog.txt")));
    // The file had to be removed first, as mkdir fails while something of that name exists.
    ASSERT_TRUE(QDir(home()).mkdir(QStringLiteral("CancelLog.txt")));
    EXPECT_EQ(ErrorNumberOf([] { WriteCancelLog(QStringLiteral("x")); }), 75);
}

// Ids are compared whole: with 7 listed, 70 goes ahead. A refusal shows one message and logs the
// user's name, the caller's words and the id; going ahead leaves neither a message nor a log file.
TEST_F(RequisitionStageTest, TheGuardRefusesOnlyWhatTheTableListsAndLogsTheCallersAction)
{
    // Without the table nothing is read and everything goes ahead.
    EXPECT_FALSE(RequisitionGuardRefuses(7, QStringLiteral(" tried to change App ID ")));
    exec(QStringLiteral("Create Table realreqstage (apptid Text(20), SiteID Text(10))"));
    exec(QStringLiteral("Insert Into realreqstage (apptid, SiteID) Values ('7', 'S1')"));
    EXPECT_FALSE(RequisitionGuardRefuses(70, QStringLiteral(" tried to change App ID ")));
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("CancelLog.txt"))));

    EXPECT_TRUE(RequisitionGuardRefuses(7, QStringLiteral(" tried to change App ID ")));
    EXPECT_EQ(dialogs->messages(),
              QStringList{"Unauthorized Access, Appointments made in Ostraval are read only."});
    // Only the end of the line is compared, because the date and time stand before it.
    EXPECT_TRUE(log().endsWith(" ----- " + GetNetworkUserName() + " tried to change App ID 7\"\r\n"))
        << log().toStdString();

    // The staging table's own failure reaches the caller.
    exec(QStringLiteral("Drop Table realreqstage"));
    exec(QStringLiteral("Create Table realreqstage (SiteID Text(10))"));
    // Without an apptid column the lookup fails, and that must not pass for "not listed".
    EXPECT_NE(ErrorNumberOf([] { RequisitionGuardRefuses(7, QStringLiteral(" tried to change App ID ")); }), 0);
}
