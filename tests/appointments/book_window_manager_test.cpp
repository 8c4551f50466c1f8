// The windows the day sheet opens (the appointment menu, the patient list of a
// typed name, the appointment details) show on the screen and take keys while
// their loops run from inside the sheet's own mouse and key handlers. Checked
// on a real X server with openbox.
#include "appointments/details/frmAppDetails.h"
#include "patients/frmPatientList.h"
#include "tests/appointments/AppBookFixture.h"
#include "tests/support/SetupSkip.h"
#include "tests/support/WindowManagerSession.h"

#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <vector>

namespace {

class BookWindowsInside : public AppBookTest {
protected:
    // A window the program opens, and the keys that answer it.
    struct Opened {
        const char* what;
        std::function<QWidget*()> window;
        bool active;  // a dialog, which takes the keys once it is the active window
        const char* keys;
    };
    // Runs `start` (xdotool input that opens the first window), then waits
    // for each window in turn from within the loop that runs it, checks that
    // the screen shows it and answers it; done when every one was answered
    // and none is open any more.
    static void expectShownAndAnswered(const QStringList& start, const std::vector<Opened>& windows)
    {
        size_t next = 0;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (next >= windows.size()) {
                poll.stop();
                return;
            }
            const Opened& o = windows[next];
            QWidget* w = o.window();
            if (!w || !w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed() ||
                (o.active && !w->isActiveWindow()))
                return;
            poll.stop();
            ++next;
            const QString unlike = WindowManagerSession::unlikeOnScreen(*w);
            EXPECT_TRUE(unlike.isEmpty()) << o.what << ": " << unlike.toStdString();
            EXPECT_FALSE(WindowManagerSession::tool(QStringLiteral("xdotool"),
                                                    {QStringLiteral("key"), QLatin1String(o.keys)})
                             .isNull())
                << o.what;
            poll.start();
        });
        poll.start();
        ASSERT_FALSE(WindowManagerSession::tool(QStringLiteral("xdotool"), start).isNull());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return next == windows.size() && !QApplication::activePopupWidget() &&
                       !QApplication::activeModalWidget();
            },
            kGenerousWaitMs))
            << next << " of " << windows.size() << " windows answered";
    }
    static QStringList clickAt(QPoint at, int button)
    {
        return {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), QString::number(button)};
    }
};

TEST_F(BookWindowsInside, ShowOnTheScreenAndTakeKeys)
{
    if (!WindowManagerSession::inside())
        GTEST_SKIP() << "runs inside a window manager session";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    gLastDoctorApp = QStringLiteral("A1");
    addPatient(1, QStringLiteral("Ann"), QStringLiteral("McAdam"));
    addPatient(2, QStringLiteral("Bo"), QStringLiteral("McBride"));
    addAppointment({.id = 1, .date = kToday, .time = 570, .length = 30, .patientID = 1,
                    .name = QStringLiteral("McAdam, Ann")});
    frmAppBook& book = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&book, kGenerousWaitMs));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&book, kGenerousWaitMs));
    book.vsDaily->setValue(9);
    CoolSheet& sheet = book.fraApp[0];
    ASSERT_EQ(sheet.lAppCount, 1);
    const AppItem& box = sheet.Apps[1];
    const auto onSheet = [&sheet](double x, double y) {
        return sheet.mapToGlobal(QPoint(TwipsToPixels(x), TwipsToPixels(y)));
    };
    // The menu and the windows as the program shows them, not a test's stand-ins.
    SetDialogProvider(nullptr);
    const auto menu = [] { return QApplication::activePopupWidget(); };
    const auto details = []() -> QWidget* {
        return IsLoaded<frmAppDetails>() ? &FormInstance<frmAppDetails>() : nullptr;
    };
    const auto patients = []() -> QWidget* {
        return IsLoaded<frmPatientList>() ? &FormInstance<frmPatientList>() : nullptr;
    };

    // The menu of a right-click, opened from the press, then its details.
    expectShownAndAnswered(clickAt(onSheet(box.Left + box.Width / 2, box.Top + box.Height / 2), 3),
                           {{"the appointment menu", menu, false, "a"},
                            {"the appointment details", details, true, "Escape"}});
    // A name typed on an empty row: the patients it may be, then the details
    // of the appointment booked without one.
    QStringList typed = clickAt(onSheet(sheet.ScaleWidth() / 2, 44 * 255 + 100), 1);
    typed << QStringLiteral("key") << QStringLiteral("M") << QStringLiteral("c") << QStringLiteral("Return");
    expectShownAndAnswered(typed, {{"the patient list", patients, true, "Escape"},
                                   {"the new appointment's details", details, true, "Escape"}});
    SetDialogProvider(dialogs.get());
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From appointments")).toInt(), 2);
}

TEST(BookUnderWindowManager, TheWindowsTheSheetOpensShowOnTheScreenAndTakeKeys)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WindowManagerSession session(folder.path());
    if (!session.started())
        SKIP_OR_FAIL_WITHOUT_SETUP(session.skipReason());
    const auto run = session.runInside(QStringLiteral("BookWindowsInside.ShowOnTheScreenAndTakeKeys"));
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

}  // namespace
