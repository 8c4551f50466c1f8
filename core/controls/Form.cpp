#include "core/controls/Form.h"
#include "core/controls/DesignFont.h"

#include "core/WindowLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <optional>
#include <unordered_map>

namespace {

QList<QPointer<Form>>& loadOrder()
{
    static QList<QPointer<Form>> forms;
    return forms;
}

std::unordered_map<std::type_index, QPointer<Form>>& defaults()
{
    static std::unordered_map<std::type_index, QPointer<Form>> map;
    return map;
}

ModalFormRunner& modalRunner()
{
    static ModalFormRunner runner;
    return runner;
}

bool isDefaultInstance(const Form* form)
{
    for (const auto& [type, f] : defaults())
        if (f == form)
            return true;
    return false;
}

void forgetDefaultInstance(const Form* form)
{
    for (auto it = defaults().begin(); it != defaults().end(); ++it)
        if (it->second == form) {
            defaults().erase(it);
            return;
        }
}

// Where the left button went down, while it is held: a drag starts from
// there, not from where the pointer has gone by the time the press is handled.
std::optional<QPoint> g_leftPressAt;

// One application-wide filter hands key events to the window of the focused
// control, so windows with key preview see them before their controls, and
// notes the left button's press.
}  // namespace

class FormKeyPreviewFilter final : public QObject {
public:
    FormKeyPreviewFilter() { connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &Form::focusHandedOver); }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<const QMouseEvent*>(e);
            if (mouse->button() == Qt::LeftButton) {
                if (e->type() == QEvent::MouseButtonPress)
                    g_leftPressAt = mouse->globalPosition().toPoint();
                else
                    g_leftPressAt.reset();
            }
            return false;
        }
        if (e->type() == QEvent::FocusOut && watched->isWindowType()) {
            Form::windowLosesFocus(static_cast<QWindow*>(watched));
            return false;
        }
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        // Only the first delivery (to the focused control), not the
        // propagation of an ignored key to its parents.
        QWidget* focus = QApplication::focusWidget();
        if (focus ? widget != focus : !qobject_cast<Form*>(widget))
            return false;
        auto* form = qobject_cast<Form*>(widget->window());
        if (!form || !form->KeyPreview() || form->m_replayingKey)
            return false;
        return form->previewKey(watched, static_cast<QKeyEvent*>(e));
    }
};

namespace {

void installKeyPreviewFilter()
{
    static FormKeyPreviewFilter* filter = nullptr;
    if (!filter && qApp) {
        filter = new FormKeyPreviewFilter;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
}

// The client size of a window of fixed border while its program keeps it maximised.
const char* const kFixedSize = "cvFixedBeforeMaximised";

bool isFixedBorder(int style)
{
    return style == vbBSNone || style == vbFixedSingle || style == vbFixedDialog || style == vbFixedToolWindow;
}

// The window that asked while a message, input or file box is up: the box is
// no window of the program, so the asker stays the active form, and its
// activation events wait for a window that is one.
QPointer<Form> g_boxAsker;

}  // namespace

bool IsDialogBox(const QWidget* window)
{
    // The program's own windows are all forms; the seam's boxes are not.
    return window && window->isWindow() && !qobject_cast<const Form*>(window);
}

Form::Form(QWidget* parent) : QDialog(parent)
{
    installKeyPreviewFilter();
    UseDesignFontByDefault();
    setAttribute(Qt::WA_DeleteOnClose, false);
    setSizeGripEnabled(false);
    setFont(DefaultDesignFont());
    applyBorderStyle();
}

Form::~Form()
{
    loadOrder().removeAll(QPointer<Form>(this));
    loadOrder().removeAll(QPointer<Form>());
    forgetDefaultInstance(this);
}

// --- lifecycle ---------------------------------------------------------------

void Form::Load()
{
    if (m_loaded)
        return;
    if (!m_initialized) {
        m_initialized = true;
        Form_Initialize();
    }
    m_loaded = true;
    m_unloading = false;
    loadOrder().append(this);
    if (m_appliesColorScheme)
        ApplyColorScheme(this);
    Form_Load();
}

void Form::Show(int modal, QWidget* owner)
{
    Load();
    if (!m_loaded)
        return;  // the load event unloaded the window
    if (owner && owner != parentWidget() && !isVisible()) {
        const Qt::WindowFlags flags = windowFlags();
        setParent(owner, flags);
    }
    if (modal == vbModal) {
        if (modalRunner()) {
            setWindowModality(Qt::ApplicationModal);
            show();
            QPointer<Form> self(this);
            modalRunner()(*this);
            if (self && self->isVisible())
                self->hide();
            if (self)
                self->setWindowModality(Qt::NonModal);
            return;
        }
        if (m_modalDepth > 0) {
            // Shown again from inside its own modal loop, which hiding it has
            // ended (a dialog cannot run that loop twice): a loop of its own
            // keeps it modal until it is hidden again.
            setWindowModality(Qt::ApplicationModal);
            show();
            raise();
            activateWindow();
            QEventLoop loop;
            QPointer<QEventLoop> outer = m_reshownLoop;
            m_reshownLoop = &loop;
            QPointer<Form> self(this);
            loop.exec(QEventLoop::DialogExec);
            if (self)
                self->m_reshownLoop = outer;
            return;
        }
        QPointer<Form> self(this);
        ++m_modalDepth;
        exec();
        if (self)
            --self->m_modalDepth;
        return;
    }
    show();
    raise();
    activateWindow();
}

void Form::setVisible(bool visible)
{
    if (visible && !isVisible())
        dropEmptyCaptionBar();
    QDialog::setVisible(visible);
    if (!visible && m_reshownLoop)
        m_reshownLoop->quit();
}

void Form::Hide()
{
    hide();
}

bool Form::Unload(int unloadMode)
{
    if (!m_loaded || m_unloading)
        return true;
    m_unloading = true;
    short cancel = 0;
    Form_QueryUnload(cancel, short(unloadMode));
    if (cancel) {
        m_unloading = false;
        return false;
    }
    Form_Unload(cancel);
    if (cancel) {
        m_unloading = false;
        return false;
    }
    m_loaded = false;
    loadOrder().removeAll(QPointer<Form>(this));
    const bool owned = isDefaultInstance(this);
    forgetDefaultInstance(this);
    hide();
    // The registry made it, so the registry ends it; a window the caller
    // made stays the caller's, unloaded and hidden.
    if (owned) {
        m_registryDeletes = true;
        deleteLater();
    }
    m_unloading = false;
    return true;
}

// Qt moves the activation from a window holding plain pointers to it, and
// the next window's activation handlers may let events run meanwhile. An
// unloaded window whose deletion comes up then waits until Qt is done with
// it: until it is neither active nor the focus window, and the focus change
// that took the focus from it has finished.
bool Form::inHandOver() const
{
    const QWindow* handle = windowHandle();
    return m_active || m_handingOver || (handle && QGuiApplication::focusWindow() == handle);
}

void Form::deleteIfReleased()
{
    if (m_deletePending && !inHandOver()) {
        m_deletePending = false;
        deleteLater();
    }
}

void Form::windowLosesFocus(QWindow* window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<Form*>(w); form && form->windowHandle() == window) {
            form->m_handingOver = true;
            form->m_handOverTo = QGuiApplication::focusWindow();
            return;
        }
}

void Form::focusHandedOver(QWindow* focus)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<Form*>(w); form && form->m_handingOver && form->m_handOverTo == focus) {
            form->m_handingOver = false;
            form->m_handOverTo = nullptr;
            form->deleteIfReleased();
        }
}

// --- geometry --------------------------------------------------------------------

// The frame of the system the layouts were drawn on (caption and borders at
// 96 dpi), so a window's outer size in twips gives the client area its
// designer saw. The window manager's own frame, which is not known before
// the window is shown and differs between desktops, does not count.
QSize Form::FrameExtent() const
{
    switch (m_borderStyle) {
    case vbBSNone:
        return {0, 0};
    case vbFixedSingle:
    case vbFixedDialog:
        return {2 * 3, 23 + 2 * 3};
    case vbFixedToolWindow:
        return {2 * 3, 17 + 2 * 3};
    case vbSizableToolWindow:
        return {2 * 4, 17 + 2 * 4};
    default:
        return {2 * 4, 23 + 2 * 4};
    }
}

int Form::Left() const { return PixelsToTwips(frameGeometry().x()); }
int Form::Top() const { return PixelsToTwips(frameGeometry().y()); }
int Form::Width() const { return PixelsToTwips(width() + FrameExtent().width()); }
int Form::Height() const { return PixelsToTwips(height() + FrameExtent().height()); }
int Form::ScaleWidth() const { return PixelsToTwips(width()); }
int Form::ScaleHeight() const { return PixelsToTwips(height()); }

void Form::SetLeft(int twips) { Move(twips, Top()); }
void Form::SetTop(int twips) { Move(Left(), twips); }
void Form::SetWidth(int twips) { Move(Left(), Top(), twips, -1); }
void Form::SetHeight(int twips) { Move(Left(), Top(), -1, twips); }

void Form::Move(int left, int top, int width, int height)
{
    const QSize frame = FrameExtent();
    QSize inner = size();
    if (width >= 0)
        inner.setWidth(std::max(0, TwipsToPixels(width) - frame.width()));
    if (height >= 0)
        inner.setHeight(std::max(0, TwipsToPixels(height) - frame.height()));
    resizeClient(inner);
    move(TwipsToPixels(left), TwipsToPixels(top));  // move() places the frame
}

void Form::SetClientSize(int width, int height)
{
    QSize inner = size();
    if (width >= 0)
        inner.setWidth(TwipsToPixels(width));
    if (height >= 0)
        inner.setHeight(TwipsToPixels(height));
    resizeClient(inner);
}

void Form::resizeClient(const QSize& inner)
{
    // Maximised with a fixed border: the manager keeps the size until it is not.
    if (property(kFixedSize).isValid())
        return;
    if (inner != size()) {
        if (isFixedBorder(m_borderStyle))
            setFixedSize(inner);
        else
            resize(inner);
    } else if (isFixedBorder(m_borderStyle) && (minimumSize() != inner || maximumSize() != inner)) {
        setFixedSize(inner);
    }
}

int Form::WindowState() const
{
    const Qt::WindowStates s = windowState();
    if (s & Qt::WindowMinimized)
        return vbMinimized;
    if (s & Qt::WindowMaximized)
        return vbMaximized;
    return vbNormal;
}

void Form::SetWindowState(int state)
{
    // A fixed border keeps the user from sizing the window, not its program
    // from maximising it: the window manager may size it (and must be told it
    // may maximise it) while it is maximised, and the client size it had
    // holds again once it is not.
    const QVariant fixed = property(kFixedSize);
    if (isFixedBorder(m_borderStyle) && (state == vbMaximized) != fixed.isValid()) {
        const bool wasVisible = isVisible();
        if (state == vbMaximized) {
            setProperty(kFixedSize, size());
            setMinimumSize(0, 0);
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            setWindowFlag(Qt::WindowMaximizeButtonHint, true);
        } else {
            setProperty(kFixedSize, QVariant());
            setWindowFlag(Qt::WindowMaximizeButtonHint, false);
            setFixedSize(fixed.toSize());
        }
        if (wasVisible)
            show();
    }
    Qt::WindowStates s = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (state == vbMinimized)
        s |= Qt::WindowMinimized;
    else if (state == vbMaximized)
        s |= Qt::WindowMaximized;
    setWindowState(s);
}

void Form::SetBorderStyle(int style)
{
    m_borderStyle = style;
    applyBorderStyle();
}

void Form::applyBorderStyle()
{
    const bool wasVisible = isVisible();
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    switch (m_borderStyle) {
    case vbBSNone:
        flags |= Qt::FramelessWindowHint;
        break;
    case vbFixedSingle:
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint;
        break;
    case vbFixedDialog:
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        break;
    case vbFixedToolWindow:
    case vbSizableToolWindow:
        flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    default:
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinMaxButtonsHint;
        break;
    }
    setWindowFlags(flags);
    if (isFixedBorder(m_borderStyle))
        setFixedSize(size());
    else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (wasVisible)
        show();
}

// A window manager draws its own buttons on any caption bar it draws, so a
// window that has none of them gets no caption bar at all, as VB gives it.
// Qt keeps the system menu on once a minimise or maximise button was set,
// so the close button is what tells a control box.
void Form::dropEmptyCaptionBar()
{
    constexpr Qt::WindowFlags kButtons =
        Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint;
    const Qt::WindowFlags flags = windowFlags();
    if (m_borderStyle == vbBSNone || !(flags & Qt::WindowTitleHint) || (flags & kButtons) || !windowTitle().isEmpty())
        return;
    setWindowFlags(flags & ~(Qt::WindowTitleHint | Qt::WindowSystemMenuHint));
}

// --- look and behaviour ------------------------------------------------------------

QString Form::Name() const
{
    return objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName();
}

void Form::SetTitleBand(const QString& title)
{
    m_titleBand = title;
    update();
}

// The pointer after a press that asked for the caption drag, wherever its
// events go: the move starts when it moves with the left button held, and
// nothing at all happens when the button comes up where it went down. Each
// event's own position counts, not where the pointer is when the event is
// handled: on a busy machine the pointer is far on by then.
class CaptionDragWatch final : public QObject {
public:
    using Start = std::function<void(const QPoint& press, const QPoint& now, bool released)>;
    CaptionDragWatch(QObject* owner, const QPoint& press, Start start)
        : QObject(owner), m_press(press), m_start(std::move(start))
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (m_done)
            return false;
        if (e->type() == QEvent::MouseButtonPress) {
            finish();
        } else if (e->type() == QEvent::MouseButtonRelease) {
            // A release away from the press whose moves never came (folded
            // into it) still moves the window by the whole way.
            const auto* mouse = static_cast<const QMouseEvent*>(e);
            const QPoint at = mouse->globalPosition().toPoint();
            const bool moved = mouse->button() == Qt::LeftButton && farFromPress(at);
            const Start start = m_start;
            const QPoint press = m_press;
            finish();
            if (moved)
                start(press, at, true);
        } else if (e->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<const QMouseEvent*>(e);
            const QPoint now = mouse->globalPosition().toPoint();
            if (!(mouse->buttons() & Qt::LeftButton)) {
                finish();
            } else if (farFromPress(now)) {
                const Start start = m_start;
                const QPoint press = m_press;
                finish();
                start(press, now, false);
                return true;
            }
        }
        return false;
    }
    bool watching() const { return !m_done; }

private:
    bool farFromPress(const QPoint& at) const
    {
        return (at - m_press).manhattanLength() >= QApplication::startDragDistance();
    }
    void finish()
    {
        m_done = true;
        qApp->removeEventFilter(this);
        deleteLater();
    }
    QPoint m_press;
    Start m_start;
    bool m_done = false;
};

void Form::BeginCaptionDrag()
{
    // The move begins once the pointer moves with the button held. Begun at
    // the press, a quick click (a touchpad's tap) has the button up before
    // the window manager takes the move, which then follows the pointer
    // until the next click.
    if (!isVisible() || m_dragging || (m_captionWatch && m_captionWatch->watching()) || !qApp)
        return;
    m_captionWatch = new CaptionDragWatch(this, g_leftPressAt.value_or(QCursor::pos()),
                                          [this](const QPoint& press, const QPoint& now, bool released) {
                                              StartCaptionMove(press, now, released);
                                          });
}

void Form::StartCaptionMove(const QPoint& press, const QPoint& now, bool released)
{
    // The window follows the pointer itself wherever it may place itself: a
    // window manager's move starts from where the pointer is once it has
    // taken over, so the window lagged behind by what the pointer had moved
    // until then. Only where a window cannot place itself (Wayland) does the
    // desktop move it.
    if (!released && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        if (QWindow* handle = windowHandle(); handle && isVisible() && handle->startSystemMove())
            return;
    }
    m_dragOffset = press - frameGeometry().topLeft();
    move(now - m_dragOffset);
    if (released)
        return;
    m_dragging = true;
    grabMouse();
}

// --- events ------------------------------------------------------------------------

bool Form::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::DeferredDelete:
        if (m_registryDeletes && inHandOver()) {
            m_deletePending = true;
            return true;
        }
        break;
    case QEvent::WindowActivate:
        if (e->spontaneous())
            m_active = true;
        if (g_boxAsker == this) {
            g_boxAsker = nullptr;  // back from the box
            break;
        }
        if (Form* asker = g_boxAsker) {
            g_boxAsker = nullptr;
            if (asker->m_loaded)
                asker->Form_Deactivate();
        }
        if (m_loaded) {
            KeepFormOnScreen(this);
            Form_Activate();
        }
        break;
    case QEvent::WindowDeactivate:
        if (e->spontaneous()) {
            m_active = false;
            deleteIfReleased();
            // The window now active has had its activation already.
            if (m_loaded && IsDialogBox(QApplication::activeWindow())) {
                g_boxAsker = this;
                break;
            }
        }
        if (m_loaded)
            Form_Deactivate();
        break;
    case QEvent::FocusIn:
        if (m_loaded)
            Form_GotFocus();
        break;
    default:
        break;
    }
    return QDialog::event(e);
}

// The window's look at a key before the control that has the focus. A key
// whose KeyCode the window sets to 0 goes no further; a character it sets to
// 0 is cancelled, one it changes is typed as the new character.
bool Form::previewKey(QObject* receiver, QKeyEvent* e)
{
    short code = KeyCodeOf(*e);
    short shift = ShiftOf(*e);
    if (e->type() == QEvent::KeyRelease) {
        if (code) {
            Form_KeyUp(code, shift);
            return code == 0;
        }
        return false;
    }
    if (code) {
        Form_KeyDown(code, shift);
        if (code == 0)
            return true;
    }
    const short original = KeyAsciiOf(*e);
    if (!original)
        return false;
    short ascii = original;
    Form_KeyPress(ascii);
    if (ascii == 0)
        return true;
    if (ascii != original) {
        QKeyEvent replaced = KeyEventForKeyAscii(*e, ascii);
        m_replayingKey = true;
        QCoreApplication::sendEvent(receiver, &replaced);
        m_replayingKey = false;
        return true;
    }
    return false;
}

void Form::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    if (!m_titleBand.isNull()) {
        QPainter painter(this);
        PaintTitleBand(painter, isWindow() ? frameGeometry().width() : width(), m_titleBand);
    }
    Form_Paint();
}

void Form::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (m_loaded)
        Form_Resize();
}

void Form::closeEvent(QCloseEvent* e)
{
    if (!m_loaded || m_unloading) {
        e->accept();
        return;
    }
    if (Unload(vbFormControlMenu))
        e->accept();
    else
        e->ignore();
}

void Form::keyPressEvent(QKeyEvent* e)
{
    QWidget* focus = QApplication::focusWidget();
    const bool formHasFocus = !focus || focus == this;
    if (formHasFocus && !m_keyPreview) {
        short code = KeyCodeOf(*e);
        short shift = ShiftOf(*e);
        if (code) {
            Form_KeyDown(code, shift);
            if (code == 0)
                return;
        }
        if (short ascii = KeyAsciiOf(*e)) {
            Form_KeyPress(ascii);
            if (ascii == 0)
                return;
        }
    }
    // Enter and Escape that no control took go to the Default and Cancel buttons.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m_defaultButton &&
            m_defaultButton->isVisible() && m_defaultButton->isEnabled()) {
            m_defaultButton->click();
            return;
        }
        if (e->key() == Qt::Key_Escape && m_cancelButton && m_cancelButton->isVisible() &&
            m_cancelButton->isEnabled()) {
            m_cancelButton->click();
            return;
        }
    }
    // Not QDialog's: Escape must not close a window behind its handlers' back.
    e->ignore();
}

void Form::keyReleaseEvent(QKeyEvent* e)
{
    QWidget* focus = QApplication::focusWidget();
    if ((!focus || focus == this) && !m_keyPreview) {
        short code = KeyCodeOf(*e);
        short shift = ShiftOf(*e);
        if (code)
            Form_KeyUp(code, shift);
    }
    e->ignore();
}

void Form::mousePressEvent(QMouseEvent* e)
{
    m_pressed = true;
    const QPointF p = e->position();
    Form_MouseDown(MouseButtonOf(e->button()), ShiftMaskFromQt(e->modifiers()), float(PixelsToTwipsF(p.x())),
                   float(PixelsToTwipsF(p.y())));
    if (e->button() == Qt::LeftButton && !m_dragging) {
        const bool onBand = !m_titleBand.isNull() && p.y() < TwipsToPixels(480);
        if (m_dragByBody || onBand)
            BeginCaptionDrag();
    }
}

void Form::mouseMoveEvent(QMouseEvent* e)
{
    if (m_dragging) {
        move(e->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    const QPointF p = e->position();
    Form_MouseMove(MouseButtonsOf(e->buttons()), ShiftMaskFromQt(e->modifiers()), float(PixelsToTwipsF(p.x())),
                   float(PixelsToTwipsF(p.y())));
}

void Form::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_dragging) {
        // Where the button came up, even when the last move before it was
        // folded into the release.
        move(e->globalPosition().toPoint() - m_dragOffset);
        m_dragging = false;
        releaseMouse();
    }
    const QPointF p = e->position();
    Form_MouseUp(MouseButtonOf(e->button()), ShiftMaskFromQt(e->modifiers()), float(PixelsToTwipsF(p.x())),
                 float(PixelsToTwipsF(p.y())));
    if (m_pressed && rect().contains(p.toPoint()))
        Form_Click();
    m_pressed = false;
}

void Form::mouseDoubleClickEvent(QMouseEvent* e)
{
    Form_DblClick();
}

void Form::reject()
{
    // Reached only through QDialog's own paths (Escape is handled above);
    // closing goes through the unload events.
    close();
}

// --- registry ------------------------------------------------------------------------

QList<Form*> LoadedForms()
{
    QList<Form*> result;
    for (const auto& f : loadOrder())
        if (f && f->Loaded())
            result.append(f.data());
    return result;
}

Form* FindLoadedForm(const QString& name)
{
    for (Form* f : LoadedForms())
        if (f->Name().compare(name, Qt::CaseInsensitive) == 0 ||
            QString::fromLatin1(f->metaObject()->className()).compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

bool IsLoaded(const QString& formName)
{
    return FindLoadedForm(formName) != nullptr;
}

bool IsLoaded(const Form* form)
{
    return form && LoadedForms().contains(const_cast<Form*>(form));
}

bool UnloadAllForms(Form* except, int unloadMode)
{
    bool all = true;
    const QList<Form*> forms = LoadedForms();
    for (auto it = forms.crbegin(); it != forms.crend(); ++it) {
        QPointer<Form> f(*it);
        if (!f || f == except || !f->Loaded())
            continue;
        if (!f->Unload(unloadMode))
            all = false;
    }
    return all;
}

void SetModalFormRunner(ModalFormRunner runner)
{
    modalRunner() = std::move(runner);
}

namespace FormRegistryDetail {

Form* defaultInstance(std::type_index type)
{
    auto it = defaults().find(type);
    return it == defaults().end() ? nullptr : it->second.data();
}

void setDefaultInstance(std::type_index type, Form* form)
{
    defaults()[type] = form;
}

}  // namespace FormRegistryDetail
