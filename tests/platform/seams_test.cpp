#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest-spi.h>

class SeamsTest : public ProgramFolderTest {};

TEST_F(SeamsTest, ProgramFolderFollowsEnvironmentAndEndsInSlash)
{
    EXPECT_EQ(ProgramFolder(), home());
    EXPECT_TRUE(ProgramFolder().endsWith('/'));
}

TEST_F(SeamsTest, ManualClockFiresTimersInOrderAndAsOftenAsDue)
{
    ClockTimer fast, slow;
    QStringList fired;
    QObject::connect(&fast, &ClockTimer::timeout, [&] { fired << QStringLiteral("fast@%1").arg(TickCount() % 100000); });
    QObject::connect(&slow, &ClockTimer::timeout, [&] { fired << QStringLiteral("slow@%1").arg(TickCount() % 100000); });
    fast.setInterval(1000);
    slow.setInterval(2500);
    fast.setEnabled(true);
    slow.setEnabled(true);
    const QDateTime start = Now();
    clock().advance(3000);
    EXPECT_EQ(fired, (QStringList{"fast@1000", "fast@2000", "slow@2500", "fast@3000"}));
    EXPECT_EQ(start.secsTo(Now()), 3);
    fast.setEnabled(false);
    fired.clear();
    clock().advance(2000);
    EXPECT_EQ(fired, (QStringList{"slow@5000"}));
}

TEST_F(SeamsTest, TimerStartedLaterCountsFromThen)
{
    clock().advance(500);
    ClockTimer t;
    int count = 0;
    QObject::connect(&t, &ClockTimer::timeout, [&] { ++count; });
    t.setInterval(1000);
    t.setEnabled(true);
    clock().advance(999);
    EXPECT_EQ(count, 0);
    clock().advance(1);
    EXPECT_EQ(count, 1);
}

TEST_F(SeamsTest, ScriptedDialogsRecordAndAnswer)
{
    ScriptedDialogs dialogs;
    dialogs.answer(vbNo).answerText(QStringLiteral("typed")).answerCancel();
    EXPECT_EQ(MsgBox(QStringLiteral("Quit?"), vbYesNo | vbQuestion, QStringLiteral("Question")), vbNo);
    bool cancelled = true;
    EXPECT_EQ(InputBox(QStringLiteral("Name?"), QString(), QString(), &cancelled), QStringLiteral("typed"));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(InputBox(QStringLiteral("Again?"), QString(), QString(), &cancelled), QString());
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(MsgBox(QStringLiteral("Done.")), vbOK);  // OK-only boxes acknowledge themselves
    ASSERT_EQ(dialogs.asked().size(), 4u);
    EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("Question"));
    EXPECT_EQ(dialogs.asked()[0].icon(), vbQuestion);
    EXPECT_EQ(dialogs.messages(), (QStringList{"Quit?", "Done."}));
}

TEST_F(SeamsTest, UnscriptedQuestionFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            MsgBox(QStringLiteral("Delete?"), vbYesNo);
        },
        "Unscripted msgbox");
}

TEST_F(SeamsTest, WaitInsideTimerHandlerNeverTurnsTheClockBack)
{
    // A handler that waits (a pause loop) moves the clock on by itself; the
    // advance that fired it must not then set the clock back to its own end.
    ClockTimer t;
    QList<qint64> ticks;
    QObject::connect(&t, &ClockTimer::timeout, [&] {
        t.setEnabled(false);
        for (int i = 0; i < 30; ++i)
            IdleWait(100);  // three seconds
        ticks << TickCount();
    });
    t.setInterval(1000);
    t.setEnabled(true);
    const qint64 startTick = TickCount();
    const QDateTime start = Now();
    clock().advance(1500);
    ASSERT_EQ(ticks.size(), 1);
    EXPECT_EQ(ticks[0] - startTick, 4000);
    EXPECT_GE(TickCount(), ticks[0]);
    EXPECT_EQ(start.msecsTo(Now()), TickCount() - startTick);
}
