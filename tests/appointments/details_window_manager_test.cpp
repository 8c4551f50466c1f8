// The details dialog has no frame of its own: a drag on its title band or its
// background moves it by what the pointer moves. Checked on a real X server
// with openbox, where the window manager has its say in every move.
#include "tests/appointments/DetailsFixture.h"
#include "tests/support/WindowManagerSession.h"

#include <QScreen>
#include <QWindow>

namespace {

class DetailsDragInside : public AppDetailsTest {};

TEST_F(DetailsDragInside, MovesByThePointersMove)
{
    if (!WindowManagerSession::inside())
        GTEST_SKIP() << "runs inside a window manager session";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    frmAppDetails& f = FormInstance<frmAppDetails>();
    f.lAppID = 0;
    showModal(f, [](frmAppDetails& w) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(200);
        struct Case {
            const char* where;
            QPoint at;  // in the window
            QPoint by;
            int steps;  // a quick flick or a slow, even drag
        };
        // The title band, then the background below the boxes, each moved
        // from where the last drag left the window; back and forth so that
        // the window stays well inside the screen.
        const Case cases[] = {
            {"title band", {60, 12}, {40, 20}, 8},
            {"background", {8, w.height() / 2}, {-40, -20}, 8},
            {"title band, a flick", {w.width() / 2, 10}, {90, 45}, 1},
            {"background, two steps", {w.width() - 6, w.height() - 8}, {-90, -45}, 2},
            {"title band, long", {30, 8}, {-300, 200}, 20},
            {"background, back", {8, w.height() / 2}, {300, -200}, 3},
        };
        for (const Case& c : cases) {
            const QPoint before = w.frameGeometry().topLeft();
            ASSERT_TRUE(WindowManagerSession::drag(before + c.at, c.by, c.steps));
            const QPoint after = WindowManagerSession::placeNear(w, before + c.by);
            // A pixel or two of the manager's own rounding is no fault.
            EXPECT_LE((after - (before + c.by)).manhattanLength(), 4)
                << c.where << ": from " << before.x() << "," << before.y() << " by " << c.by.x() << "," << c.by.y()
                << " came to " << after.x() << "," << after.y();
            const QRect screen = w.screen()->geometry();
            EXPECT_TRUE(screen.contains(w.frameGeometry())) << c.where << ": off the screen";
        }
        w.hide();
    });
}

TEST(DetailsUnderWindowManager, ADragMovesTheDialogByThePointersMove)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WindowManagerSession session(folder.path());
    if (!session.started())
        GTEST_SKIP() << session.skipReason().toStdString();
    const auto run = session.runInside(QStringLiteral("DetailsDragInside.MovesByThePointersMove"));
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

}  // namespace
