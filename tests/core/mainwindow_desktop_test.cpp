// The main window as the desktop treats it: the window manager's close
// (Alt+F4, the task bar's Close) does what the window's own quit button does,
// only the end of the desktop session unloads it without a question; and a
// drag on its picture, title or status line moves it by what the pointer moves.
#include "shell/frmCMain.h"
#include "tests/core/MainWindowFixture.h"
#include "tests/support/SetupSkip.h"
#include "tests/support/WindowManagerSession.h"

#include <QCloseEvent>
#include <QTest>
#include <QTimer>

namespace {

// A working window with typed work in it, which must outlive a declined close.
class WorkWindow : public Form {
public:
    WorkWindow() { setObjectName(QStringLiteral("frmClaim")); }
};

QString BackupPathSetting()
{
    return GetSetting(QStringLiteral("Norv"), QStringLiteral("Backup"), QStringLiteral("BackupPath"));
}

class MainWindowCloseTest : public MainWindowTest {
protected:
    // The close as the window system delivers it; whether the window let it close.
    static bool closeFromDesktop(frmCMain& w)
    {
        QCloseEvent e;
        QCoreApplication::sendEvent(&w, &e);
        return e.isAccepted();
    }
};

TEST_F(MainWindowCloseTest, TheDesktopsCloseRunsTheQuitButtonsSteps)
{
    struct Case {
        const char* name;
        bool passwords;
        bool loggedIn;
        bool menuUsed;
        std::vector<int> answers;
        QStringList asked;
        bool ends;
        bool covered;
    };
    const Case cases[] = {
        {"declined", false, true, false, {vbNo}, {"Quit?"}, false, false},
        {"accepted", false, true, false, {vbYes}, {"Quit?"}, true, false},
        // As the button: without passwords the backup is offered only by the log-out.
        {"menu used, no passwords", false, true, true, {vbNo}, {"Quit?"}, false, false},
        {"menu used, with passwords", true, true, true, {vbNo, vbNo}, {"Would you like to backup your database?", "Log out?"},
         false, false},
        {"logged in with passwords: the log-out", true, true, false, {vbYes}, {"Log out?"}, false, true},
        {"log-out declined", true, true, false, {vbNo}, {"Log out?"}, false, false},
        {"under the cover: quit", true, false, false, {vbYes}, {"Quit?"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exitCode.reset();
        gLoginRequired = false;
        if (c.passwords)
            setPassword(0, QStringLiteral("Master1"));
        frmCMain& w = load();
        if (c.passwords && c.loggedIn)
            submit(QStringLiteral("Master1"));
        ASSERT_EQ(w.LoggedIN, c.loggedIn);
        w.AskToBackup = c.menuUsed;
        WorkWindow work;
        work.Show();
        gBackupPath = QStringLiteral("/srv/backups/");
        dialogs->clear();
        for (int a : c.answers)
            dialogs->answer(a);

        const bool closed = closeFromDesktop(w);

        EXPECT_EQ(dialogs->messages(), c.asked);
        EXPECT_EQ(dialogs->pending(), 0u);
        EXPECT_EQ(exitCode.has_value(), c.ends);
        if (c.ends) {
            EXPECT_EQ(exitCode, 0);
        }
        EXPECT_FALSE(closed) << "the window stays until the quit steps end the program";
        EXPECT_TRUE(w.Loaded());
        EXPECT_TRUE(work.Loaded()) << "nothing is unloaded behind the question";
        EXPECT_EQ(covered(), c.covered);
        EXPECT_EQ(BackupPathSetting(), QStringLiteral("/srv/backups/")) << "the settings are saved as the button does";
        work.Unload();
        window.reset();
        UnloadAllForms();
    }
}

TEST_F(MainWindowCloseTest, ACloseFromCodeAsksToo)
{
    // A close() from code reaches the same question.
    frmCMain& w = load();
    dialogs->answer(vbNo);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(dialogs->messages(), QStringList{"Quit?"});
    EXPECT_TRUE(w.Loaded());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowCloseTest, TheEndOfTheDesktopSessionUnloadsWithoutAQuestion)
{
    frmCMain& w = load();
    WorkWindow work;
    work.Show();
    gBackupPath = QStringLiteral("/mnt/session-end/");
    // The desktop ends the program: its event loop is told to quit, and a
    // close of the window may come with it.
    QTimer::singleShot(0, qApp, [&] {
        QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
        QTimer::singleShot(0, &w, [&] { EXPECT_TRUE(w.close()); });
    });
    QApplication::exec();
    EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join(u'|').toStdString();
    EXPECT_FALSE(w.Loaded());
    EXPECT_FALSE(work.Loaded());
    EXPECT_FALSE(gMainDb) << "the database is closed";
    EXPECT_EQ(BackupPathSetting(), QStringLiteral("/mnt/session-end/"));
    EXPECT_FALSE(exitCode.has_value()) << "the unload, not the quit steps";
}

// --- under a window manager ------------------------------------------------------------

class MainWindowInside : public MainWindowTest {};

TEST_F(MainWindowInside, TheManagersCloseAsksToQuit)
{
    if (!WindowManagerSession::inside())
        GTEST_SKIP() << "runs inside a window manager session";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    frmCMain& w = load();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, kGenerousWaitMs));
    const QString id = QStringLiteral("0x%1").arg(w.winId(), 0, 16);
    struct Case {
        const char* how;
        QString program;
        QStringList args;
        int answer;
    };
    // The key goes first. The manager pings a window it asked to close, and
    // where the answer comes late (the events wait while a tool runs here, on
    // a busy machine for seconds) it puts up its own "not responding"
    // question, which takes the focus and with it a key sent then. The
    // closes by the window's number come after it: they reach the window
    // wherever the focus is.
    const Case cases[] = {
        {"Alt+F4", QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")}, vbNo},
        {"wmctrl -c", QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), id}, vbNo},
        {"wmctrl -c, accepted", QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), id}, vbYes},
    };
    const auto managerHoldsIt = [&] {
        return WindowManagerSession::tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")})
            .trimmed()
            .endsWith(id);
    };
    const auto keyboardFocusHere = [&] {
        bool ok = false;
        const QString focus = WindowManagerSession::tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
        return focus.trimmed().toULongLong(&ok) == w.winId() && ok;
    };
    size_t asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        w.activateWindow();
        // Ready: the window is active for the program and for the manager,
        // and holds the keyboard, so the manager's key goes to this window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kGenerousWaitMs));
        ASSERT_TRUE(QTest::qWaitFor(managerHoldsIt, kGenerousWaitMs));
        ASSERT_TRUE(QTest::qWaitFor(keyboardFocusHere, kGenerousWaitMs));
        dialogs->answer(c.answer);
        // Sent once: a close that went unanswered is the fault to see.
        ASSERT_FALSE(WindowManagerSession::tool(c.program, c.args).isNull());
        const auto questioned = [&] { return dialogs->asked().size() > asked; };
        EXPECT_TRUE(QTest::qWaitFor(questioned, kGenerousWaitMs))
            << "no question; the manager's windows:\n"
            << WindowManagerSession::tool(QStringLiteral("wmctrl"), {QStringLiteral("-l")}).toStdString();
        asked = dialogs->asked().size();
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Quit?"));
        EXPECT_TRUE(w.Loaded());
        if (c.answer == vbNo) {
            EXPECT_TRUE(w.isVisible());
            EXPECT_FALSE(exitCode.has_value());
        } else {
            EXPECT_EQ(exitCode, 0);
        }
    }
}

TEST_F(MainWindowInside, ADragMovesItByThePointersMove)
{
    if (!WindowManagerSession::inside())
        GTEST_SKIP() << "runs inside a window manager session";
    frmCMain& w = load();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, kGenerousWaitMs));
    // The manager has placed it once it is the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kGenerousWaitMs));
    WindowManagerSession::expectDragsMoveBy(w, {
        {"background", {40, 150}, {60, 30}, 8, false},
        {"title line", {300, 15}, {-60, -30}, 8, false},
        {"background, a flick", {40, 150}, {50, 40}, 1, false},
        {"status line", {300, 460}, {-50, -40}, 3, false},
        {"title line, queued", {300, 15}, {80, 60}, 6, true},
        {"background, a queued flick", {40, 150}, {-80, -60}, 1, true},
    });
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST(MainWindowUnderWindowManager, CloseAndDragGoTheWayTheManagerTakes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WindowManagerSession session(folder.path());
    if (!session.started())
        SKIP_OR_FAIL_WITHOUT_SETUP(session.skipReason());
    for (const char* test : {"MainWindowInside.TheManagersCloseAsksToQuit", "MainWindowInside.ADragMovesItByThePointersMove"}) {
        const auto run = session.runInside(QString::fromLatin1(test));
        EXPECT_TRUE(run.passed) << test << "\n" << run.output.toStdString();
    }
}

}  // namespace
