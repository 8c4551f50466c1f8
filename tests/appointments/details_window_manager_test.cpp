// The details dialog has no frame of its own: a drag on its title band or its
// background moves it by what the pointer moves. Checked on a real X server
// with openbox, where the window manager has its say in every move.
#include "tests/appointments/DetailsFixture.h"
#include "tests/support/SetupSkip.h"
#include "tests/support/WindowManagerSession.h"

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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, kGenerousWaitMs));
        // Freshly opened: the manager has placed it once it is the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kGenerousWaitMs));
        // The title band, then the background below the boxes, each moved
        // from where the last drag left the window; back and forth so that
        // the window stays well inside the screen. Queued, the program
        // handles the press only once the pointer has come to the end.
        WindowManagerSession::expectDragsMoveBy(w, {
            {"title band", {60, 12}, {40, 20}, 8, false},
            {"background", {8, w.height() / 2}, {-40, -20}, 8, false},
            {"title band, a flick", {w.width() / 2, 10}, {90, 45}, 1, false},
            {"background, two steps", {w.width() - 6, w.height() - 8}, {-90, -45}, 2, false},
            {"title band, long", {30, 8}, {-300, 200}, 20, false},
            {"background, back", {8, w.height() / 2}, {300, -200}, 3, false},
            {"title band, queued", {60, 12}, {-120, 80}, 10, true},
            {"background, a queued flick", {8, w.height() / 2}, {120, -80}, 1, true},
        });
        w.hide();
    });
}

TEST(DetailsUnderWindowManager, ADragMovesTheDialogByThePointersMove)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WindowManagerSession session(folder.path());
    if (!session.started())
        SKIP_OR_FAIL_WITHOUT_SETUP(session.skipReason());
    const auto run = session.runInside(QStringLiteral("DetailsDragInside.MovesByThePointersMove"));
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

}  // namespace
