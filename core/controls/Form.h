#pragma once
// The common base of every window of the program.
//
// A window is a class named after the form, deriving from Form. Its controls
// are members named as in the design, placed in twips; its event handlers are
// member functions named as in the design, connected in the constructor. The
// VB form events are virtual functions with empty defaults: override those
// the window has.
//
//     class frmPrintSetup : public Form {
//         Q_OBJECT
//     public:
//         explicit frmPrintSetup(QWidget* parent = nullptr);
//         QString SelectedPrinter;                  // public variable of the form
//     protected:
//         void Form_Load() override;
//         void Form_KeyPress(short& KeyAscii) override;
//     private:
//         void cmdSave_Click();
//         void txtCopies_KeyPress(short& KeyAscii);
//         CoolBox txtCopies{this, "txtCopies"};
//         QPushButton cmdSave{"&Save", this};
//     };
//
//     frmPrintSetup::frmPrintSetup(QWidget* parent) : Form(parent)
//     {
//         SetTitleBand("Print Setup");              // drawn on every paint
//         Move(0, 0, 4215, 3405);                   // twips
//         txtCopies.Move(1200, 720, 900, 315);
//         MoveTwips(cmdSave, 2900, 2800, 1100, 375);
//         connect(&cmdSave, &QPushButton::clicked, this, &frmPrintSetup::cmdSave_Click);
//         connect(&txtCopies, &CoolBox::KeyPress, this, &frmPrintSetup::txtCopies_KeyPress);
//     }
//
//     // Elsewhere, as VB uses the form's default instance:
//     FormInstance<frmPrintSetup>().Show(vbModal);   // loaded on first use
//     if (IsLoaded<frmPrintSetup>()) UnloadForm<frmPrintSetup>();
//
// Properties follow VB's names: Foo() reads, SetFoo() writes; lengths are in
// twips. Loading raises Form_Initialize (once), applies the colour scheme to
// the edit boxes and text boxes, then raises Form_Load; activation keeps the
// window on the screen, then raises Form_Activate. A window with a title band
// has it painted before Form_Paint, and can be dragged by it.
#include "core/controls/KeyMapping.h"
#include "core/controls/Twips.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <typeindex>

class CaptionDragWatch;
class QWindow;

// Show's modal argument.
enum FormShowConstants : int { vbModeless = 0, vbModal = 1 };
// WindowState.
enum FormWindowStateConstants : int { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };
// The UnloadMode of Form_QueryUnload.
enum QueryUnloadConstants : int {
    vbFormControlMenu = 0,  // the window's close box
    vbFormCode = 1,         // Unload from code
    vbAppWindows = 2,       // the session is ending
    vbAppTaskManager = 3,
    vbFormMDIForm = 4,
    vbFormOwner = 5,
};
// BorderStyle of a form.
enum FormBorderStyleConstants : int {
    vbBSNone = 0, vbFixedSingle = 1, vbSizable = 2, vbFixedDialog = 3, vbFixedToolWindow = 4, vbSizableToolWindow = 5,
};

class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    // --- lifecycle ---------------------------------------------------------
    // Loads the window without showing it (VB's Load); nothing when loaded.
    void Load();
    bool Loaded() const { return m_loaded; }
    // Shows the window, loading it first. vbModal waits until the window is
    // hidden or unloaded; owner is the window it stays in front of.
    void Show(int modal = vbModeless, QWidget* owner = nullptr);
    void Hide();
    // Hiding also ends a modal show made from inside the window's own modal
    // loop. A window without a caption, a control box and minimise and
    // maximise buttons is put on the screen without a caption bar, as VB
    // draws it: its title band is its title.
    void setVisible(bool visible) override;
    // Unloads the window: Form_QueryUnload, then Form_Unload; either may
    // cancel, and then the window stays and the result is false. An unloaded
    // window is hidden, leaves the registry and is deleted once control
    // returns to the event loop (so a handler may unload its own window).
    bool Unload(int unloadMode = vbFormCode);

    // --- geometry, in twips ---------------------------------------------------
    // Left and Top place the window's outer corner. Width and Height are the
    // outer size as VB's were: the client area and the frame of the border
    // style on the system the layouts were drawn on (FrameExtent), whatever
    // frame this desktop's window manager draws.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int twips);
    void SetTop(int twips);
    void SetWidth(int twips);
    void SetHeight(int twips);
    // Left, top and optionally width and height (negative keeps the current).
    void Move(int left, int top, int width = -1, int height = -1);
    // The inner (client) area.
    int ScaleWidth() const;
    int ScaleHeight() const;
    // Sets the client area, as a design gives it (ClientWidth, ClientHeight);
    // negative keeps that side.
    void SetClientSize(int width, int height);
    // The frame in pixels that Width and Height add to the client area.
    QSize FrameExtent() const;
    int WindowState() const;
    void SetWindowState(int state);
    int BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int style);

    // --- look and behaviour --------------------------------------------------
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    bool Visible() const { return isVisible(); }
    QString Name() const;
    // The title band painted at the top of the window; empty for none.
    QString TitleBand() const { return m_titleBand; }
    void SetTitleBand(const QString& title);
    // Whether loading applies the colour scheme (on by default).
    void SetAppliesColorScheme(bool on) { m_appliesColorScheme = on; }
    // Key events of every control of the window go to Form_KeyDown,
    // Form_KeyPress and Form_KeyUp first.
    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool on) { m_keyPreview = on; }
    // The buttons that Enter and Escape click when no control takes the key.
    void SetDefaultButton(QAbstractButton* button) { m_defaultButton = button; }
    void SetCancelButton(QAbstractButton* button) { m_cancelButton = button; }
    // Moves the window with the pointer as if its caption were dragged; called
    // from a left-button press, it takes effect when the pointer moves with
    // the button held, so a click alone moves nothing.
    void BeginCaptionDrag();
    // Whether a left press on the window's own surface drags it (on by
    // default for windows with a title band and no frame).
    void SetDragByBody(bool on) { m_dragByBody = on; }

protected:
    // --- VB form events ------------------------------------------------------
    virtual void Form_Initialize() {}
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    virtual void Form_GotFocus() {}
    virtual void Form_Click() {}
    virtual void Form_DblClick() {}
    virtual void Form_MouseDown(short Button, short Shift, float X, float Y) {}
    virtual void Form_MouseMove(short Button, short Shift, float X, float Y) {}
    virtual void Form_MouseUp(short Button, short Shift, float X, float Y) {}
    // Cancel non-zero keeps the window loaded.
    virtual void Form_QueryUnload(short& Cancel, short UnloadMode) {}
    virtual void Form_Unload(short& Cancel) {}
    // KeyCode 0 stops the key there; KeyAscii 0 cancels the character, another
    // value types that character instead.
    virtual void Form_KeyDown(short& KeyCode, short& Shift) {}
    virtual void Form_KeyPress(short& KeyAscii) {}
    virtual void Form_KeyUp(short& KeyCode, short& Shift) {}
    virtual void Form_Paint() {}
    virtual void Form_Resize() {}

    // Qt plumbing.
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void reject() override;

private:
    friend class FormKeyPreviewFilter;
    bool previewKey(QObject* receiver, QKeyEvent* e);
    bool inHandOver() const;
    void deleteIfReleased();
    static void windowLosesFocus(QWindow* window);
    static void focusHandedOver(QWindow* focus);
    void applyBorderStyle();
    void dropEmptyCaptionBar();
    void resizeClient(const QSize& inner);
    void StartCaptionMove(const QPoint& press, const QPoint& now, bool released);
    bool m_initialized = false;
    bool m_loaded = false;
    bool m_unloading = false;
    bool m_keyPreview = false;
    bool m_appliesColorScheme = true;
    bool m_dragByBody = true;
    bool m_dragging = false;
    QPointer<CaptionDragWatch> m_captionWatch;  // a press asked for the caption drag
    bool m_pressed = false;
    bool m_replayingKey = false;
    bool m_registryDeletes = false;
    bool m_deletePending = false;
    bool m_active = false;
    bool m_handingOver = false;
    int m_modalDepth = 0;                    // modal loops of this window running
    QPointer<QEventLoop> m_reshownLoop;      // the loop of a modal show from inside one
    const QWindow* m_handOverTo = nullptr;  // compared only, never used
    int m_borderStyle = vbSizable;
    QPoint m_dragOffset;
    QString m_titleBand;
    QPointer<QAbstractButton> m_defaultButton;
    QPointer<QAbstractButton> m_cancelButton;
};

// A message, input or file box of the dialogs seam rather than a window of
// the program: the window that asked stays the active form, and the control
// that had the focus keeps it for when the box goes.
bool IsDialogBox(const QWidget* window);

// --- the registry of loaded windows -------------------------------------------

// Loaded windows, in the order they were loaded.
QList<Form*> LoadedForms();
// The loaded window of that name (class name or object name), or nullptr.
Form* FindLoadedForm(const QString& name);
bool IsLoaded(const QString& formName);
bool IsLoaded(const Form* form);
// Unloads every loaded window, the last loaded first, except `except`;
// windows that cancel stay. Returns false when any cancelled.
bool UnloadAllForms(Form* except = nullptr, int unloadMode = vbFormCode);

// A test runs a modal window through this instead of a nested event loop: the
// runner gets the shown window and should hide or unload it; a window still
// shown when the runner returns is hidden. nullptr restores the real loop.
using ModalFormRunner = std::function<void(Form&)>;
void SetModalFormRunner(ModalFormRunner runner);

namespace FormRegistryDetail {
Form* defaultInstance(std::type_index type);
void setDefaultInstance(std::type_index type, Form* form);
}

// The window's default instance (VB's use of a form by its class name):
// created and loaded on first use, and again after it was unloaded.
template <class F>
F& FormInstance()
{
    auto* form = static_cast<F*>(FormRegistryDetail::defaultInstance(typeid(F)));
    if (!form) {
        form = new F();
        FormRegistryDetail::setDefaultInstance(typeid(F), form);
    }
    form->Load();
    return *form;
}

// Whether the default instance is loaded; never loads it.
template <class F>
bool IsLoaded()
{
    Form* form = FormRegistryDetail::defaultInstance(typeid(F));
    return form && form->Loaded();
}

// Unloads the default instance when it is loaded; false when it cancelled.
template <class F>
bool UnloadForm(int unloadMode = vbFormCode)
{
    Form* form = FormRegistryDetail::defaultInstance(typeid(F));
    return !form || !form->Loaded() || form->Unload(unloadMode);
}
