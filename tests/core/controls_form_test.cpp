// The window base: load and unload events, the registry of loaded windows,
// modal showing, the close box and the title band.
#include "core/WindowLook.h"
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <vector>

namespace {

QStringList gEvents;

class frmAlpha : public Form {
    Q_OBJECT
public:
    frmAlpha() { SetTitleBand("Alpha"); }
    CoolBox txtName{this, "txtName"};
    short cancelQuery = 0;
    short cancelUnload = 0;
    int queryMode = -1;

protected:
    void Form_Initialize() override { gEvents << "Alpha.Initialize"; }
    void Form_Load() override
    {
        // The colour scheme is in place before the window's own load code.
        gEvents << QString("Alpha.Load scheme=%1").arg(txtName.BackColor() == gFieldColor);
    }
    void Form_QueryUnload(short& Cancel, short UnloadMode) override
    {
        queryMode = UnloadMode;
        gEvents << "Alpha.QueryUnload";
        Cancel = cancelQuery;
    }
    void Form_Unload(short& Cancel) override
    {
        gEvents << "Alpha.Unload";
        Cancel = cancelUnload;
    }
};

class frmBeta : public Form {
    Q_OBJECT
public:
    QPushButton cmdOK{"OK", this};
    frmBeta()
    {
        connect(&cmdOK, &QPushButton::clicked, this, [this] { Unload(); });
    }

protected:
    void Form_Load() override { gEvents << "Beta.Load"; }
    void Form_Unload(short&) override { gEvents << "Beta.Unload"; }
};

// A window that refills itself on activation and lets the repaint run.
class frmBusy : public Form {
    Q_OBJECT
public:
    QLabel lblCount{this};
    int activations = 0;

protected:
    void Form_Activate() override
    {
        lblCount.setNum(++activations);
        DoEvents();
    }
};

// A window that counts its activation events.
class frmWatched : public Form {
    Q_OBJECT
public:
    CoolBox txtFirst{this, "txtFirst"};
    CoolBox txtSecond{this, "txtSecond"};
    int activations = 0;
    int deactivations = 0;

protected:
    void Form_Activate() override { ++activations; }
    void Form_Deactivate() override { ++deactivations; }
};

class FormTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        gEvents.clear();
    }
    void TearDown() override
    {
        SetModalFormRunner(nullptr);
        UnloadAllForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProgramFolderTest::TearDown();
    }
};

TEST_F(FormTest, DefaultInstancesLoadOnFirstUseAndUnloadInReverseOrder)
{
    EXPECT_FALSE(IsLoaded<frmAlpha>());
    frmAlpha& a = FormInstance<frmAlpha>();
    frmAlpha& again = FormInstance<frmAlpha>();
    EXPECT_EQ(&a, &again);
    EXPECT_FALSE(a.isVisible()) << "loading does not show";
    FormInstance<frmBeta>();
    EXPECT_TRUE(IsLoaded<frmAlpha>());
    EXPECT_TRUE(IsLoaded("frmBeta"));
    EXPECT_EQ(LoadedForms().size(), 2);
    EXPECT_EQ(gEvents, (QStringList{"Alpha.Initialize", "Alpha.Load scheme=1", "Beta.Load"}));

    gEvents.clear();
    EXPECT_TRUE(UnloadAllForms());
    EXPECT_EQ(gEvents, (QStringList{"Beta.Unload", "Alpha.QueryUnload", "Alpha.Unload"}));
    EXPECT_FALSE(IsLoaded<frmAlpha>());
    EXPECT_FALSE(IsLoaded("frmBeta"));
    EXPECT_TRUE(LoadedForms().isEmpty());

    // After an unload the next use makes a fresh window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    gEvents.clear();
    FormInstance<frmAlpha>();
    EXPECT_EQ(gEvents.first(), "Alpha.Initialize");
}

TEST_F(FormTest, CancelledUnloadKeepsTheWindow)
{
    frmAlpha& a = FormInstance<frmAlpha>();
    a.cancelQuery = 1;
    EXPECT_FALSE(UnloadForm<frmAlpha>());
    EXPECT_TRUE(IsLoaded<frmAlpha>());
    a.cancelQuery = 0;
    a.cancelUnload = 1;
    EXPECT_FALSE(UnloadAllForms());
    EXPECT_TRUE(IsLoaded<frmAlpha>());
    EXPECT_EQ(a.queryMode, vbFormCode);
    a.cancelUnload = 0;
}

TEST_F(FormTest, CloseBoxAsksWithItsOwnMode)
{
    frmAlpha& a = FormInstance<frmAlpha>();
    a.Show();
    a.cancelQuery = 1;
    a.close();
    EXPECT_EQ(a.queryMode, vbFormControlMenu);
    EXPECT_TRUE(a.isVisible());
    EXPECT_TRUE(IsLoaded<frmAlpha>());
    a.cancelQuery = 0;
    a.close();
    EXPECT_FALSE(IsLoaded<frmAlpha>());
}

TEST_F(FormTest, EscapeDoesNotCloseAWindowBehindItsHandlers)
{
    frmAlpha& a = FormInstance<frmAlpha>();
    a.Show();
    QApplication::setActiveWindow(&a);
    a.txtName.SetFocus();
    QTest::keyClick(a.txtName.textBox(), Qt::Key_Escape);
    EXPECT_TRUE(a.isVisible());
    EXPECT_TRUE(IsLoaded<frmAlpha>());
}

TEST_F(FormTest, ModalShowWaitsForTheRunner)
{
    bool ran = false;
    SetModalFormRunner([&](Form& f) {
        ran = true;
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.isModal());
        static_cast<frmBeta&>(f).cmdOK.click();  // the window unloads itself
    });
    FormInstance<frmBeta>().Show(vbModal);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(IsLoaded<frmBeta>());
    EXPECT_EQ(gEvents, (QStringList{"Beta.Load", "Beta.Unload"}));
}

// A window that hides itself from inside its modal loop and shows itself
// modally again (a test page printed from a dialog) stays up and modal, each
// time, until it is hidden; the real loops run here, without the runner.
TEST_F(FormTest, ModalWindowShownAgainFromItsOwnLoopStaysUpUntilHidden)
{
    frmBeta& f = FormInstance<frmBeta>();
    QStringList seen;
    std::function<void(int)> reshow = [&](int round) {
        f.Hide();
        QMetaObject::invokeMethod(
            &f,
            [&, round] {
                seen << QString("round %1 visible=%2 modal=%3").arg(round).arg(f.isVisible()).arg(f.isModal());
                if (round < 2)
                    reshow(round + 1);
                else
                    f.Hide();
            },
            Qt::QueuedConnection);
        f.Show(vbModal);
        seen << QString("round %1 returned").arg(round);
    };
    QMetaObject::invokeMethod(&f, [&] { reshow(1); }, Qt::QueuedConnection);
    f.Show(vbModal);
    EXPECT_EQ(seen, (QStringList{"round 1 visible=1 modal=1", "round 2 visible=1 modal=1", "round 2 returned",
                                 "round 1 returned"}));
    EXPECT_FALSE(f.isVisible());
}

TEST_F(FormTest, GeometryInTwips)
{
    Form f;
    f.SetBorderStyle(vbBSNone);
    f.Move(1500, 3000, 4500, 3000);
    EXPECT_EQ(f.Left(), 1500);
    EXPECT_EQ(f.Top(), 3000);
    EXPECT_EQ(f.Width(), 4500);
    EXPECT_EQ(f.ScaleHeight(), 3000);
    EXPECT_EQ(f.size(), QSize(300, 200));
    f.SetWidth(6000);
    EXPECT_EQ(f.width(), 400);
}

TEST_F(FormTest, OuterSizesCountTheFrameOfTheirBorderStyle)
{
    // Sizes set in code are outer sizes, as VB's Height was: the caption and
    // borders come off the client area, whatever the desktop draws.
    Form dialog;
    dialog.SetBorderStyle(vbFixedDialog);
    dialog.Move(0, 0, 4500, 3000);
    EXPECT_EQ(dialog.Width(), 4500);
    EXPECT_EQ(dialog.Height(), 3000);
    EXPECT_EQ(dialog.ScaleWidth(), 4500 - PixelsToTwips(dialog.FrameExtent().width()));
    EXPECT_EQ(dialog.ScaleHeight(), 3000 - PixelsToTwips(dialog.FrameExtent().height()));
    EXPECT_GE(dialog.FrameExtent().height(), 20);  // a caption at least

    // A design's client size is kept as given.
    dialog.SetClientSize(3000, 1500);
    EXPECT_EQ(dialog.ScaleWidth(), 3000);
    EXPECT_EQ(dialog.ScaleHeight(), 1500);
    EXPECT_EQ(dialog.Height(), 1500 + PixelsToTwips(dialog.FrameExtent().height()));
    dialog.SetClientSize(-1, 900);
    EXPECT_EQ(dialog.ScaleWidth(), 3000);
    EXPECT_EQ(dialog.ScaleHeight(), 900);
    dialog.show();
    EXPECT_EQ(dialog.ScaleHeight(), 900);

    Form bare;
    bare.SetBorderStyle(vbBSNone);
    EXPECT_EQ(bare.FrameExtent(), QSize(0, 0));
}

TEST_F(FormTest, TitleBandIsPainted)
{
    frmAlpha& a = FormInstance<frmAlpha>();
    a.SetBorderStyle(vbBSNone);
    a.Move(0, 0, 4500, 1500);
    a.Show();
    const QImage image = a.grab().toImage();
    EXPECT_EQ(image.pixelColor(150, 20), QColor(202, 0, 45)) << "inside the band";
    EXPECT_NE(image.pixelColor(150, 60), QColor(202, 0, 45)) << "below the band";
    EXPECT_NE(image.pixelColor(0, 0), QColor(202, 0, 45)) << "the band starts one pixel in";
}

TEST_F(FormTest, CallerMadeWindowsAreNotDeleted)
{
    auto* f = new frmBeta;
    QPointer<frmBeta> guard(f);
    f->Load();
    EXPECT_TRUE(IsLoaded(f));
    EXPECT_TRUE(f->Unload());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard.isNull());
    EXPECT_FALSE(IsLoaded(f));
    delete f;
}

// A message or input box is no window of the program: the window that asked
// stays the active form, and the box that had the focus has it back.
TEST_F(FormTest, AQuestionBoxLeavesTheAskingWindowTheActiveForm)
{
    ScriptedDialogs dialogs;
    frmWatched asking;
    asking.Show();
    QApplication::setActiveWindow(&asking);
    asking.txtSecond.SetFocus();
    ASSERT_EQ(asking.activations, 1);
    dialogs.answer(vbNo).answerText(QStringLiteral("typed"));
    EXPECT_EQ(MsgBox(QStringLiteral("Save?"), vbYesNo), vbNo);
    EXPECT_EQ(InputBox(QStringLiteral("Name?")), QStringLiteral("typed"));
    MsgBox(QStringLiteral("Saved."));
    EXPECT_EQ(asking.activations, 1);
    EXPECT_EQ(asking.deactivations, 0);
    EXPECT_EQ(QApplication::activeWindow(), &asking);
    EXPECT_EQ(QApplication::focusWidget(), asking.txtSecond.textBox());

    // A window of the program activated from a box takes the activation over.
    QDialog box;
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    QApplication::setActiveWindow(&box);
    frmWatched next;
    next.Show();
    QApplication::setActiveWindow(&next);
    EXPECT_EQ(asking.deactivations, 1);
    EXPECT_EQ(next.activations, 1);
    QApplication::setActiveWindow(&asking);
    EXPECT_EQ(asking.activations, 2);
    EXPECT_EQ(next.deactivations, 1);
    next.Unload();
    asking.Unload();
}

// A press on the surface moves the window only once the pointer moves with the
// button held. A tap whose release never reached the window (the window
// manager or another window took it) leaves the window where it is while the
// pointer goes on without a button.
TEST_F(FormTest, APressOnTheSurfaceMovesTheWindowOnlyWithTheButtonHeld)
{
    frmAlpha& f = FormInstance<frmAlpha>();
    f.Move(1500, 1500, 6000, 4500);
    f.Show();
    QApplication::setActiveWindow(&f);
    const QPoint start = f.pos();
    const QPoint press(200, 200);
    const auto moveTo = [&f](const QPoint& local, Qt::MouseButtons buttons) {
        QCursor::setPos(f.mapToGlobal(local));
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(f.mapToGlobal(local)), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(&f, &move);
    };

    QCursor::setPos(f.mapToGlobal(press));
    QTest::mousePress(&f, Qt::LeftButton, {}, press);
    moveTo(press + QPoint(60, 40), Qt::NoButton);
    moveTo(press + QPoint(90, 70), Qt::NoButton);
    EXPECT_EQ(f.pos(), start) << "no button held";
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    QCursor::setPos(f.mapToGlobal(press));
    QTest::mousePress(&f, Qt::LeftButton, {}, press);
    moveTo(press + QPoint(60, 40), Qt::LeftButton);
    EXPECT_EQ(f.pos(), start + QPoint(60, 40));
    const QPoint moved = f.pos();
    QTest::mouseRelease(&f, Qt::LeftButton, {}, press);
    moveTo(press + QPoint(30, 30), Qt::NoButton);
    EXPECT_EQ(f.pos(), moved) << "the release ends the move";
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// On a busy machine the press, the moves and the release of a drag all wait
// in the queue until the program comes to them, the pointer long at the end
// of its way: the window moves by the pointer's way all the same.
TEST_F(FormTest, ADragWhoseEventsWaitedTogetherMovesTheWindowByThePointersWay)
{
    frmAlpha& f = FormInstance<frmAlpha>();
    f.Move(1500, 1500, 6000, 4500);
    f.Show();
    QApplication::setActiveWindow(&f);
    const QPoint press(200, 200);
    struct Case {
        const char* name;
        std::vector<QPoint> moves;  // from the press, with the button held
        QPoint release;
    };
    const Case cases[] = {
        {"step by step", {{10, 6}, {20, 12}, {40, 25}, {60, 40}}, {60, 40}},
        {"a flick", {{60, 40}}, {60, 40}},
        {"moved on before the release", {{30, 10}, {45, 30}}, {70, 50}},
        {"back and forth", {{40, 0}, {-30, -30}, {-50, 20}}, {-50, 20}},
        {"no move came before the release", {}, {-45, -35}},
        {"a click that trembled", {{2, 1}}, {3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint start = f.pos();
        const QPoint at = f.mapToGlobal(press);
        // Each event waits in the queue and is made as it is handled, as
        // the window system's are.
        const auto post = [&f, &press, &at](QEvent::Type type, QPoint by, Qt::MouseButton button, Qt::MouseButtons held) {
            QMetaObject::invokeMethod(
                &f,
                [&f, type, local = press + by, global = at + by, button, held] {
                    QMouseEvent e(type, QPointF(local), QPointF(global), button, held, Qt::NoModifier);
                    QApplication::sendEvent(&f, &e);
                },
                Qt::QueuedConnection);
        };
        post(QEvent::MouseButtonPress, {}, Qt::LeftButton, Qt::LeftButton);
        for (const QPoint& by : c.moves)
            post(QEvent::MouseMove, by, Qt::NoButton, Qt::LeftButton);
        post(QEvent::MouseButtonRelease, c.release, Qt::LeftButton, Qt::NoButton);
        QCursor::setPos(at + c.release);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();  // the moves' new places

        const bool click = c.release.manhattanLength() < QApplication::startDragDistance();
        EXPECT_EQ(f.pos(), click ? start : start + c.release);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
}

// A window unloaded from plain code (no event loop running), then another
// window that lets events run when it is activated: Qt is still handing the
// activation on from the unloaded window at that moment, so that window must
// outlive the hand-over and go afterwards. Either it had the focus when it was
// unloaded, or its own activation was still queued and arrives after.
TEST_F(FormTest, UnloadedWindowOutlivesTheNextActivation)
{
    for (const bool focusedFirst : {true, false}) {
        SCOPED_TRACE(focusedFirst ? "unloaded with the focus" : "activation still queued");
        frmAlpha& gone = FormInstance<frmAlpha>();
        gone.Show();
        if (focusedFirst) {
            QCoreApplication::processEvents();
            ASSERT_EQ(QGuiApplication::focusWindow(), gone.windowHandle());
        }
        QPointer<frmAlpha> guard(&gone);
        EXPECT_TRUE(UnloadForm<frmAlpha>());

        frmBusy next;
        next.Show();
        QCoreApplication::processEvents();
        EXPECT_EQ(next.activations, 1);
        EXPECT_EQ(QGuiApplication::focusWindow(), next.windowHandle());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << "once Qt is done with it, the unloaded window is deleted";
        next.Unload();
    }
}

}  // namespace

#include "controls_form_test.moc"
