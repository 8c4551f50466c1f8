/*
 * Checks the places where the program meets its surroundings and where tests put substitutes: the
 * program folder, the clock with its timers, and the dialogs. Time moves when a test advances the
 * manual clock or when code under test waits, and timers fire from within that advance. Dialog
 * answers are queued first and used up by the MsgBox and InputBox calls that follow. The last test
 * builds the real message box instead and measures it on the screen.
 */
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QMessageBox>
#include <QAbstractButton>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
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
    // Each firing notes the tick at which it happened, so the list shows both the order and that
    // the clock stood at the due time, not at the end of the advance.
    QObject::connect(&fast, &ClockTimer::timeout, [&] { fired << QStringLiteral("fast@%1").arg(TickCount() % 100000); });
    QObject::connect(&slow, &ClockTimer::timeout, [&] { fired << QStringLiteral("slow@%1").arg(TickCount() % 100000); });
    fast.setInterval(1000);
    slow.setInterval(2500);
    fast.setEnabled(true);
    slow.setEnabled(true);
    const QDateTime start = Now();
    // Within 3000 ms the fast timer is due at 1000, 2000 and 3000 and the slow one at 2500, and
    // they have to interleave by due time in a single advance.
    clock().advance(3000);
    EXPECT_EQ(fired, (QStringList{"fast@1000", "fast@2000", "slow@2500", "fast@3000"}));
    EXPECT_EQ(start.secsTo(Now()), 3);
    fast.setEnabled(false);
    fired.clear();
    // The slow timer last fired at 2500 and is next due at 5000, exactly the end of this advance,
    // so the end counts as reached. The disabled fast timer adds nothing.
    clock().advance(2000);
    EXPECT_EQ(fired, (QStringList{"slow@5000"}));
}

TEST_F(SeamsTest, TimerStartedLaterCountsFromThen)
{
    // The clock is moved off its start first. A timer enabled at 500 with an interval of 1000 is
    // due at 1500, so 999 ms later it must still be silent and one more millisecond fires it.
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
    // The three answers are used in this order by the next three questions.
    dialogs.answer(vbNo).answerText(QStringLiteral("typed")).answerCancel();
    EXPECT_EQ(MsgBox(QStringLiteral("Quit?"), vbYesNo | vbQuestion, QStringLiteral("Question")), vbNo);
    // Starts as true so that the check below proves the call really cleared it.
    bool cancelled = true;
    EXPECT_EQ(InputBox(QStringLiteral("Name?"), QString(), QString(), &cancelled), QStringLiteral("typed"));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(InputBox(QStringLiteral("Again?"), QString(), QString(), &cancelled), QString());
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(MsgBox(QStringLiteral("Done.")), vbOK);  // OK-only boxes acknowledge themselves
    // All four dialogs are recorded, input boxes included, while messages() lists only the two
    // message boxes.
    ASSERT_EQ(dialogs.asked().size(), 4u);
    EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("Question"));
    EXPECT_EQ(dialogs.asked()[0].icon(), vbQuestion);
    EXPECT_EQ(dialogs.messages(), (QStringList{"Quit?", "Done."}));
}

// As a real modal box does: the focus leaves the asking window while the
// question is answered, and comes back to the control that had it.
TEST_F(SeamsTest, AnAnsweredDialogTakesTheFocusAndGivesItBack)
{
    QWidget asking;
    auto* first = new QLineEdit(&asking);
    auto* second = new QLineEdit(&asking);
    auto* layout = new QVBoxLayout(&asking);
    layout->addWidget(first);
    layout->addWidget(second);
    asking.show();
    QApplication::setActiveWindow(&asking);
    // The second field gets the focus, not the first, so that a return to the window's first
    // control would be noticed.
    second->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), second);

    ScriptedDialogs dialogs;
    QList<QPair<QWidget*, QWidget*>> moves;
    const auto tracking = QObject::connect(qApp, &QApplication::focusChanged,
                                           [&](QWidget* old, QWidget* now) { moves << qMakePair(old, now); });
    dialogs.answer(vbYes).answerText(QStringLiteral("typed"));
    EXPECT_EQ(MsgBox(QStringLiteral("Go on?"), vbYesNo), vbYes);
    EXPECT_EQ(InputBox(QStringLiteral("Name?")), QStringLiteral("typed"));
    // Tracking ends here because the list it writes to is destroyed before the window, whose
    // closing can move the focus again.
    QObject::disconnect(tracking);
    // Each dialog causes two moves, out and back, so the even entries are departures and the odd
    // ones returns.
    ASSERT_EQ(moves.size(), 4);
    for (int i : {0, 2}) {
        EXPECT_EQ(moves[i].first, second);
        // Has to hold before the next line asks the widget for its window.
        ASSERT_NE(moves[i].second, nullptr);
        EXPECT_NE(moves[i].second->window(), &asking);
        EXPECT_EQ(moves[i + 1].second, second);
    }
    EXPECT_EQ(QApplication::activeWindow(), &asking);
}

TEST_F(SeamsTest, UnscriptedQuestionFailsTheTest)
{
    // Expects exactly one non-fatal failure with this text and keeps it from failing the test
    // itself. The script object lives inside the block, so its whole life is covered.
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
        // Switched off first, since the waits below move the clock and would otherwise make the
        // timer due again inside its own handler.
        t.setEnabled(false);
        for (int i = 0; i < 30; ++i)
            IdleWait(100);  // three seconds
        ticks << TickCount();
    });
    t.setInterval(1000);
    t.setEnabled(true);
    const qint64 startTick = TickCount();
    const QDateTime start = Now();
    // The timer fires at 1000 and its handler waits 30 times 100 ms, so it ends at 4000, already
    // past the 1500 asked for here.
    clock().advance(1500);
    ASSERT_EQ(ticks.size(), 1);
    EXPECT_EQ(ticks[0] - startTick, 4000);
    EXPECT_GE(TickCount(), ticks[0]);
    // Date and tick count have to have moved by the same amount, so neither was set back alone.
    EXPECT_EQ(start.msecsTo(Now()), TickCount() - startTick);
}

TEST_F(SeamsTest, TheInteractiveMessageBoxLeavesItsTitleRoomAndAnswersAsItsFlagsSay)
{
    // Some titles are longer than their prompts, so the prompt alone would not make the box wide
    // enough. The default is the first button unless a flag such as vbDefaultButton2 names
    // another.
    const struct {
        const char* prompt;
        int flags;
        const char* title;
        std::vector<int> answers;  // in the order of the buttons
        int defaultAnswer;
    } cases[] = {
        {"Invalid Patient ID.", vbExclamation, "Not Found", {vbOK}, vbOK},
        {"Invalid Patient ID.", vbExclamation, "Patient Not Found", {vbOK}, vbOK},
        {"Delete?", vbYesNo | vbQuestion | vbDefaultButton2, "Patient not found in the book", {vbYes, vbNo}, vbNo},
        {"Retry the modem?", vbRetryCancel, "", {vbRetry, vbCancel}, vbRetry},
    };
    // The program's windows make their small design face the application's, message boxes' too.
    const QFont previous = QApplication::font();
    // A small face makes the box's own contents narrow, which is the hard case for the title.
    QFont design(QStringLiteral("Tahoma"));
    design.setPointSizeF(8.25);
    QApplication::setFont(design);
    for (const auto& c : cases) {
        const std::unique_ptr<QMessageBox> box =
            NewMessageBox(QString::fromUtf8(c.prompt), c.flags, QString::fromUtf8(c.title));
        box->show();
        QApplication::processEvents();
        const QString title = box->windowTitle();
        // Holds for the case with an empty title too: the box must then supply one of its own.
        EXPECT_FALSE(title.isEmpty()) << c.prompt;
        // A window manager's title band: the title in a bold face of about
        // ten points, beside the window's icon and three square buttons.
        QFont bold = box->font();
        bold.setBold(true);
        bold.setPointSizeF(std::max(10.0, bold.pointSizeF()));
        const QFontMetrics band(bold);
        // A box is never wider than its own limit, the screen less 480 pixels.
        const int limit = QGuiApplication::primaryScreen()->availableGeometry().width() - 480;
        // Four squares stand for the icon and three buttons, each the text height plus 6, with 16
        // pixels to spare. A title 150 pixels wide and 16 high would need 150 + 4 * 22 + 16 = 254,
        // unless the limit is smaller.
        EXPECT_GE(box->width(), std::min(limit, band.horizontalAdvance(title) + 4 * (band.height() + 6) + 16)) << c.title;
        std::vector<int> answers;
        for (QAbstractButton* b : box->buttons())
            answers.push_back(b->property("answer").toInt());
        // Both lists are sorted, so the test compares which answers are offered and not where the
        // buttons stand.
        std::sort(answers.begin(), answers.end());
        std::vector<int> expected = c.answers;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(answers, expected) << c.prompt;
        ASSERT_NE(box->defaultButton(), nullptr) << c.prompt;
        EXPECT_EQ(box->defaultButton()->property("answer").toInt(), c.defaultAnswer) << c.prompt;
    }
    QApplication::setFont(previous);
}
