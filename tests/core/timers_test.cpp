// The main window's timers on a manual clock, and the due reminders.
#include "core/MainTimers.h"
#include "core/ProgramState.h"
#include "core/modAlarms.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/db/Dao.h"
#include "shell/frmCMain.h"
#include "tests/core/dbfile_fixture.h"
#include "tests/support/SettingsMirrors.h"

#include <QFile>
#include <memory>

namespace {

// Opens a fresh template copy as the main database and collects reminder windows in a list instead
// of showing them. Tests first set the clock, globals and options, then call makeTimers, then move
// the clock and look at what the callbacks recorded.
class TimersTest : public DbFileTest {
protected:
    void SetUp() override
    {
        DbFileTest::SetUp();
        SetSettingsAppName();
        ResetSettingsMirrors();
        openAsMain(copyTemplate());
        // Runs after the database is opened, so anything that opening leaves in these globals is
        // overwritten before the test begins.
        resetGlobals();
        SetAlarmWindow([this](const QString& text) { shown.push_back(text); });
    }
    void TearDown() override
    {
        // The timers go first. Their callbacks may capture the fixture or locals of a test body
        // that has already ended, so they must not fire again during the rest of the teardown.
        timers.reset();
        // The window function captures this fixture, so it is taken out before the fixture is
        // destroyed.
        SetAlarmWindow({});
        resetGlobals();
        DbFileTest::TearDown();
    }
    // These globals outlive a single test, so they are put back both before and after it;
    // otherwise one test's network mode or waiting flag would reach the next.
    static void resetGlobals()
    {
        gNetworkMode = false;
        gNetworkDbFolder.clear();
        gAutoOBEC = false;
        gHCVWaiting = false;
        gEmrLaunchReady = false;
        gEmrLaunchCommand.clear();
        gTcpFlags[0] = gTcpFlags[1] = false;
    }
    static void run(const QString& sql) { gMainDb->Execute(sql, dao::dbFailOnError); }
    static void option(const char* key, const char* value)
    {
        SaveSetting(gAppName, QStringLiteral("Options"), QString::fromUtf8(key), QString::fromUtf8(value));
    }
    void at(int year, int month, int day, int hour, int minute)
    {
        clock().setNow(QDateTime(QDate(year, month, day), QTime(hour, minute)));
    }
    // Kept out of SetUp because creating the timers already acts on the state: the network watch
    // and the validation timer are switched on or off there, from gNetworkMode, the options and
    // the time of day. Set those first.
    void makeTimers()
    {
        timers = std::make_unique<MainTimers>();
        // The one-second service poll only slows the long waits below.
        timers->tmrHCV.setEnabled(false);
    }
    // The date goes into the statement as it stands, so callers pass it with its # marks. The
    // message is put between single quotes and must not contain one. As the tests below show, kind
    // 0 counts days, 1 weeks, 2 months and 3 years, and -1 means once.
    void addAlarm(const QString& date, int kind, int size, const QString& message)
    {
        run(QStringLiteral("Insert Into alarms (AlarmDate, IncType, IncSize, Message) Values (%1, %2, %3, '%4')")
                .arg(date, QString::number(kind), QString::number(size), message));
    }
    // Finds a reminder by its message, so messages must be unique within a test. A null result
    // means the reminder has ended; a missing row also gives a null value, but fails the
    // expectation first so that the two are not confused.
    QVariant alarmDate(const QString& message)
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select AlarmDate From alarms Where Message='") + message +
                                             QLatin1Char('\''),
                                         dao::dbOpenSnapshot);
        EXPECT_FALSE(rs->EOF_()) << message.toStdString();
        return rs->EOF_() ? QVariant() : rs->Fields(0);
    }

    // Holds one text per window, not per reminder: two reminders due together make one entry.
    std::vector<QString> shown;
    std::unique_ptr<MainTimers> timers;
};

// ---- due reminders ------------------------------------------------------------------

TEST_F(TimersTest, DueRemindersShowTogetherAndMoveOn)
{
    at(2024, 1, 15, 9, 0);
    addAlarm(QStringLiteral("#2024/1/15#"), 1, 1, QStringLiteral("Call Mrs. Lee"));
    addAlarm(QStringLiteral("#2024/1/15#"), -1, 0, QStringLiteral("Flu shot"));
    // Due a day after the clock's date, so it must neither appear in the window nor have its date
    // changed.
    addAlarm(QStringLiteral("#2024/1/16#"), 0, 1, QStringLiteral("Tomorrow"));

    CheckAlarms();
    ASSERT_EQ(shown.size(), 1u);
    // The reminders follow each other in one text in the order they were added, each with its own
    // closing line. One week after 2024/1/15 is 2024/1/22.
    EXPECT_EQ(shown[0], QStringLiteral("Call Mrs. Lee\r\n\r\n(Next reminder date is 2024/1/22)\r\n\r\n"
                                       "Flu shot\r\n\r\n(This is a one time reminder.)\r\n\r\n"));
    EXPECT_EQ(alarmDate(QStringLiteral("Call Mrs. Lee")).toDate(), QDate(2024, 1, 22));
    // A one-time reminder is ended by clearing its date; its row stays in the table.
    EXPECT_TRUE(alarmDate(QStringLiteral("Flu shot")).isNull());
    EXPECT_EQ(alarmDate(QStringLiteral("Tomorrow")).toDate(), QDate(2024, 1, 16));

    // Nothing due any more: no window.
    CheckAlarms();
    // Still the one window from the first check, because that check moved or cleared both due
    // dates.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(TimersTest, RemindersMoveByTheirKindOfInterval)
{
    // The clock is set to the due day itself in these cases, so they do not tell whether the
    // interval is counted from the due date or from today. Where the target month is too short its
    // last day is taken: 2023/1/31 plus one month gives 2023/2/28.
    struct Case {
        QDate due;
        int kind, size;
        QDate next;  // null: the reminder ends
    } cases[] = {
        {QDate(2023, 1, 31), 2, 1, QDate(2023, 2, 28)},   // monthly: end of February
        {QDate(2024, 1, 31), 2, 1, QDate(2024, 2, 29)},
        {QDate(2023, 12, 15), 2, 3, QDate(2024, 3, 15)},  // over the year's end
        {QDate(2024, 2, 29), 3, 1, QDate(2025, 2, 28)},   // yearly from a leap day
        {QDate(2024, 1, 1), 0, 10, QDate(2024, 1, 11)},
        {QDate(2024, 1, 1), 7, 1, QDate()},               // unknown kind: once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.due.toString(Qt::ISODate).toStdString() + " kind " + std::to_string(c.kind));
        // The rounds share the message "R", so the previous round's row must go or alarmDate could
        // read the wrong one.
        run(QStringLiteral("Delete * From alarms"));
        shown.clear();
        clock().setNow(QDateTime(c.due, QTime(8, 0)));
        addAlarm(QLatin1Char('#') + c.due.toString(QStringLiteral("yyyy/M/d")) + QLatin1Char('#'), c.kind, c.size,
                 QStringLiteral("R"));
        CheckAlarms();
        ASSERT_EQ(shown.size(), 1u);
        const QVariant next = alarmDate(QStringLiteral("R"));
        if (c.next.isNull()) {
            EXPECT_TRUE(next.isNull());
        } else {
            EXPECT_EQ(next.toDate(), c.next);
            EXPECT_TRUE(shown[0].contains(QStringLiteral("(Next reminder date is ") +
                                          c.next.toString(QStringLiteral("yyyy/M/d")) + QLatin1Char(')')));
        }
    }
}

TEST_F(TimersTest, AFailureWhileCollectingMovesNoReminderOn)
{
    // A table without the interval size: the one-time reminder read first
    // needs none, the weekly one after it fails.
    at(2024, 1, 15, 9, 0);
    // Replaces the template's table in this test's copy with one that lacks IncSize, so the error
    // arises while the second reminder is being read.
    run(QStringLiteral("Drop Table alarms"));
    run(QStringLiteral("Create Table alarms (AlarmDate DateTime, IncType Integer, Message Text(200))"));
    run(QStringLiteral("Insert Into alarms (AlarmDate, IncType, Message) Values (#2024/1/15#, -1, 'Once')"));
    run(QStringLiteral("Insert Into alarms (AlarmDate, IncType, Message) Values (#2024/1/15#, 1, 'Weekly')"));

    CheckAlarms();
    EXPECT_TRUE(shown.empty());
    // CheckAlarms deals with the error itself: it is reported once and does not escape to the
    // caller.
    EXPECT_EQ(errors.reports.size(), 1u);
    // The first reminder keeps its date although it was read without trouble, which shows that
    // dates are changed only after the collecting has succeeded. Moving them row by row would lose
    // a reminder nobody had seen.
    EXPECT_EQ(alarmDate(QStringLiteral("Once")).toDate(), QDate(2024, 1, 15));
}

TEST_F(TimersTest, RemindersWaitWhileNoWindowCanShowThem)
{
    at(2024, 1, 15, 9, 0);
    addAlarm(QStringLiteral("#2024/1/15#"), -1, 0, QStringLiteral("Once"));
    // An empty function stands for having no window. The due date must survive the check, so that
    // the reminder can still be shown later.
    SetAlarmWindow({});
    CheckAlarms();
    EXPECT_EQ(alarmDate(QStringLiteral("Once")).toDate(), QDate(2024, 1, 15));
}

// ---- overnight validation ---------------------------------------------------------------

class OvernightTest : public TimersTest {
protected:
    // What the callback saw at the moment it was called. The clock and gAutoOBEC are read there
    // because both have changed by the time the test looks.
    struct Run {
        QString doctor, lastDate;
        QDateTime at;
        bool automatic;
    };
    void SetUp() override
    {
        // The base set-up opens the main database, which the inserts below need. The order in
        // OBECDoc is also the order in which the tests expect the runs.
        TimersTest::SetUp();
        run(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values ('1', 'Ann', 'Lane')"));
        run(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values ('2', 'Bo', 'Wu')"));
        option("AutoOBEC", "1");
        option("OBECDoc", "1,2");
    }
    // Hides the base version rather than overriding it, so the tests of this class get the
    // callbacks as well. They are attached after the timers exist, but before the clock moves.
    void makeTimers()
    {
        TimersTest::makeTimers();
        timers->onRunValidation = [this](const QString& doctor, const QString& lastDate) {
            // Recorded before the failure below, so a failed attempt counts in runs too.
            runs.push_back({doctor, lastDate, Now(), gAutoOBEC});
            if (failNext && doctor == QLatin1String("2")) {
                // Cleared before the error is raised, so the next attempt for provider 2 succeeds.
                failNext = false;
                RaiseError(3021, QStringLiteral("No current record."));
            }
        };
        // With no time set the window counts as closed. The end itself is outside: a window open
        // until 15:33 is already closed at 15:33:00.
        timers->onValidationWindowVisible = [this] { return windowOpenUntil.isValid() && Now() < windowOpenUntil; };
    }
    // Runs the clock forward in minutes.
    void minutes(int count) { clock().advance(qint64(count) * 60000); }
    // Goes to 23:59 of the current day and runs two minutes, ending at 00:01. Today() therefore
    // means the next day in the lines after a call.
    void overMidnight()
    {
        clock().setNow(QDateTime(Today(), QTime(23, 59)));
        minutes(2);
    }

    std::vector<Run> runs;
    bool failNext = false;
    QDateTime windowOpenUntil;
};

TEST_F(OvernightTest, OneRunADayForEachProviderFiveSecondsApart)
{
    at(2024, 1, 15, 15, 0);
    makeTimers();
    EXPECT_TRUE(timers->tmrOBEC.isEnabled());
    // From 15:00 to 15:40, which passes the start at 15:30 and leaves ample time for both
    // providers.
    minutes(40);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].doctor, QStringLiteral("1"));
    EXPECT_EQ(runs[1].doctor, QStringLiteral("2"));
    // The date handed over is the day after the run: 2024/1/16 for a run on 2024/1/15.
    EXPECT_EQ(runs[0].lastDate, QStringLiteral("2024/1/16"));
    EXPECT_EQ(runs[0].at.time().hour(), 15);
    EXPECT_EQ(runs[0].at.time().minute(), 30);
    const qint64 apart = runs[0].at.msecsTo(runs[1].at);
    EXPECT_GE(apart, 5000);
    EXPECT_LT(apart, 6000);
    EXPECT_TRUE(runs[0].automatic && runs[1].automatic);
    // The flag is up only around the runs; it was true inside both callbacks and is down again
    // here.
    EXPECT_FALSE(gAutoOBEC);
    EXPECT_FALSE(timers->tmrOBEC.isEnabled());

    // Staying open over midnight arms the next day's run.
    overMidnight();
    EXPECT_TRUE(timers->tmrOBEC.isEnabled());
    clock().setNow(QDateTime(Today(), QTime(15, 25)));
    minutes(15);
    // The count includes the first day's two runs, so the second day's begin at index 2.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[2].at.date(), QDate(2024, 1, 16));
    EXPECT_EQ(runs[2].lastDate, QStringLiteral("2024/1/17"));
}

TEST_F(OvernightTest, StartedAfterTheHourNoRunUntilTheNextDay)
{
    at(2024, 1, 15, 16, 0);
    makeTimers();
    EXPECT_FALSE(timers->tmrOBEC.isEnabled());
    minutes(60);
    // Passing 15:30 is not enough by itself. The timer was left off when it was created at 16:00,
    // and only the change of day arms it.
    clock().setNow(QDateTime(QDate(2024, 1, 15), QTime(15, 29)));  // as if the clock were put back
    minutes(10);
    EXPECT_TRUE(runs.empty());

    overMidnight();
    clock().setNow(QDateTime(Today(), QTime(15, 29)));
    minutes(10);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].at.date(), QDate(2024, 1, 16));
}

TEST_F(OvernightTest, AutomaticValidationOffNeverRuns)
{
    // Replaces the "1" from SetUp before the timers are created. The test also crosses midnight,
    // because that is the other point at which the timer could be armed.
    option("AutoOBEC", "0");
    at(2024, 1, 15, 15, 0);
    makeTimers();
    minutes(40);
    overMidnight();
    clock().setNow(QDateTime(Today(), QTime(15, 25)));
    minutes(15);
    EXPECT_TRUE(runs.empty());
}

TEST_F(OvernightTest, AWindowOpenedByHandDelaysTheRun)
{
    at(2024, 1, 15, 15, 28);
    makeTimers();
    // The window covers the start at 15:30, so the run is put off until the window closes, not
    // dropped for the day.
    windowOpenUntil = QDateTime(QDate(2024, 1, 15), QTime(15, 33));
    minutes(10);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].at.time().minute(), 33);
}

TEST_F(OvernightTest, AfterAnErrorOnlyTheProvidersNotYetDoneRunAgain)
{
    at(2024, 1, 15, 15, 29);
    makeTimers();
    failNext = true;
    // Three minutes from 15:29 reach 15:32, enough for the failed attempt and its repeat. Provider
    // 1, already done, is not run again.
    minutes(3);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].doctor, QStringLiteral("1"));
    EXPECT_EQ(runs[1].doctor, QStringLiteral("2"));  // failed
    EXPECT_EQ(runs[2].doctor, QStringLiteral("2"));  // at the next tick
    EXPECT_FALSE(gAutoOBEC);
    EXPECT_FALSE(timers->tmrOBEC.isEnabled());
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(OvernightTest, UnknownProvidersAreSkipped)
{
    // Three cases in one list: 7 is not in the doctors table, the 2 has a space before it, and the
    // last comma leaves an empty entry. Only provider 2 is run.
    option("OBECDoc", "7, 2,");
    at(2024, 1, 15, 15, 29);
    makeTimers();
    minutes(3);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].doctor, QStringLiteral("2"));
}

// ---- the other timers -------------------------------------------------------------

TEST_F(TimersTest, LostNetworkDatabaseIsToldOnceWithinThirtySeconds)
{
    const QString share = path(QStringLiteral("net/office/share"));
    const QString file = writeFile(QStringLiteral("net/office/share/medical.mdb"), "data");
    gNetworkMode = true;
    gNetworkDbFolder = share;
    makeTimers();
    int lost = 0;
    timers->onConnectionLost = [&] { ++lost; };
    EXPECT_TRUE(timers->tmrNetwork.isEnabled());

    // More than two of the thirty-second intervals pass with the file in place, and nothing is
    // said.
    clock().advanceSeconds(65);
    EXPECT_TRUE(dialogs->asked().empty());

    ASSERT_TRUE(QFile::remove(file));
    clock().advanceSeconds(30);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text,
              QStringLiteral("Connection was lost to your database.\r\nPlease check your network connections."));
    EXPECT_EQ(dialogs->last().buttons(), vbOKOnly);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(timers->tmrNetwork.isEnabled());

    // The watch switched itself off after the first loss, so four further intervals bring no
    // second message.
    clock().advanceSeconds(120);
    EXPECT_EQ(dialogs->asked().size(), 1u);
}

TEST_F(TimersTest, NetworkWatchIsOffForALocalDatabase)
{
    makeTimers();
    EXPECT_FALSE(timers->tmrNetwork.isEnabled());
}

TEST_F(TimersTest, ServiceRequestWithoutAnswerTimesOutOnce)
{
    makeTimers();
    gHCVWaiting = true;
    timers->tmrHCVWait.setEnabled(true);
    // The limit lies between 64 and 66 seconds; the two steps check both sides of it.
    clock().advanceSeconds(64);
    EXPECT_TRUE(dialogs->asked().empty());
    clock().advanceSeconds(2);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text,
              QStringLiteral("An Error occured with your HCV service. Please call technical support."));
    EXPECT_EQ(dialogs->last().icon(), vbCritical);
    EXPECT_FALSE(gHCVWaiting);
    EXPECT_FALSE(timers->tmrHCVWait.isEnabled());

    // The flag cleared by an answer in time: no message.
    timers->tmrHCVWait.setEnabled(true);
    // gHCVWaiting is already false from the timeout above, so running past the limit again must
    // stay silent.
    clock().advanceSeconds(70);
    EXPECT_EQ(dialogs->asked().size(), 1u);
}

TEST_F(TimersTest, AutomaticSplitAndServicePollFollowTheirSwitches)
{
    gTcpFlags[1] = true;
    makeTimers();
    // makeTimers switches this timer off, so a test that counts polls has to switch it on again.
    timers->tmrHCV.setEnabled(true);
    int splits = 0, polls = 0;
    timers->onAutoSplit = [&] { ++splits; };
    timers->onReadHcvResponses = [&] { ++polls; };
    clock().advanceSeconds(61);
    EXPECT_EQ(splits, 0);
    EXPECT_EQ(polls, 61);

    // Written after the timers were created and still obeyed, so the option is read when the timer
    // fires. The same goes for gTcpFlags[1]: once it is cleared the poll count stays at 61.
    option("AutoSplit", "1");
    gTcpFlags[1] = false;
    clock().advanceSeconds(60);
    EXPECT_EQ(splits, 1);
    EXPECT_EQ(polls, 61);
}

TEST_F(TimersTest, SiblingLaunchCommandIsPickedUpOnce)
{
    makeTimers();
    clock().advanceSeconds(31);
    EXPECT_FALSE(gEmrLaunchReady);

    SaveSetting(gAppName, QStringLiteral("pellorand"), QStringLiteral("cmd"), QStringLiteral("open 42"));
    clock().advanceSeconds(30);
    EXPECT_TRUE(gEmrLaunchReady);
    EXPECT_EQ(gEmrLaunchCommand, QStringLiteral("open 42"));
    // One more interval passes after the command was found; by then the timer has to be off, so
    // the command is not picked up again.
    clock().advanceSeconds(30);
    EXPECT_FALSE(timers->tmrPellorax.isEnabled());
}

}  // namespace
