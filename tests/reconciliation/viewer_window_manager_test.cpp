// The error report's viewer opens maximised, its border fixed or not: checked
// on a real X server with openbox, which maximises a window only where its
// hints allow.
#include "tests/reconciliation/ReportsFixture.h"

#include "core/controls/Twips.h"
#include "tests/support/SetupSkip.h"
#include "tests/support/WindowManagerSession.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The suite name is half of the test name that the outer test hands to runInside, so a rename here
// has to be made in that string too.
class ErrorViewerInside : public ReportsTest {};

TEST_F(ErrorViewerInside, OpensMaximisedWithItsErrorsColumnInView)
{
    // An ordinary run skips here; the outer test below starts this same case again inside its own
    // session.
    if (!WindowManagerSession::inside())
        GTEST_SKIP() << "runs inside a window manager session";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    addClaim(1, QStringLiteral("00001234"));
    HxGenerator g;
    g.hx1(true).hxh().hxt().hx9();
    // Filled in while the form is up and checked once readAs has returned, because an ASSERT
    // inside the runner only leaves the lambda, not the test.
    QRect available, frame;
    int errorsRight = -1, gridWidth = 0;
    bool closeInside = false;
    SetModalFormRunner([&](Form& form) {
        auto* v = qobject_cast<frmViewError*>(&form);
        ASSERT_TRUE(v);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(v, kGenerousWaitMs));
        available = v->screen()->availableGeometry();
        // The manager maximises it once it has mapped it.
        QElapsedTimer waited;
        waited.start();
        // Four pixels of slack are allowed: with 1280 available, a frame of 1276 ends the wait. On
        // a timeout the last frame is still measured, so the failure message below shows its size.
        while (v->frameGeometry().width() < available.width() - 4 && waited.elapsed() < kGenerousWaitMs)
            QTest::qWait(20);
        frame = v->frameGeometry();
        // Left edge plus width of column 10 gives its right edge in twips, turned into pixels to
        // compare with the grid's width.
        errorsRight = TwipsToPixels(v->grid.ColPos(10) + v->grid.ColWidth(10));
        gridWidth = v->grid.width();
        closeInside = v->rect().contains(v->cmdClose.geometry());
        v->hide();
    });
    readAs(QStringLiteral("EA123456.001"), g.file());
    SetModalFormRunner(nullptr);
    EXPECT_GE(frame.width(), available.width() - 4) << "frame " << frame.width() << " of " << available.width();
    EXPECT_GE(frame.height(), available.height() - 4) << "frame " << frame.height() << " of " << available.height();
    EXPECT_LE(errorsRight, gridWidth) << "the Errors column is cut";
    EXPECT_TRUE(closeInside);
}

TEST(ErrorViewerUnderWindowManager, OpensMaximised)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WindowManagerSession session(folder.path());
    if (!session.started())
        SKIP_OR_FAIL_WITHOUT_SETUP(session.skipReason());
    const auto run = session.runInside(QStringLiteral("ErrorViewerInside.OpensMaximisedWithItsErrorsColumnInView"));
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

}  // namespace
