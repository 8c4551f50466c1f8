#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

int g_modalDepth = 0;  // a dialog asked while another is being answered

}  // namespace

// A real modal box activates its own window, so the focus leaves the window
// that asked and comes back to it when the box closes. The stand-in is never
// put on a screen: no window-system event arrives after the answer.
class ScriptedDialogs::ModalFocus {
public:
    explicit ModalFocus(ScriptedDialogs& owner)
    {
        // The count rises even on this early return, because the destructor lowers it every time.
        // A nested dialog leaves m_standIn null, so its destructor moves no focus.
        if (g_modalDepth++ > 0)
            return;
        // Built for the first dialog and then kept by the owner, so later dialogs show the same
        // window again.
        if (!owner.m_standIn) {
            owner.m_standIn = std::make_unique<QWidget>(nullptr, Qt::Dialog);
            owner.m_standIn->setObjectName(QStringLiteral("ScriptedDialog"));
            owner.m_standIn->setAttribute(Qt::WA_DontShowOnScreen);
            auto* button = new QPushButton(QStringLiteral("OK"), owner.m_standIn.get());
            button->setFocusPolicy(Qt::StrongFocus);
        }
        m_standIn = owner.m_standIn.get();
        m_asker = QApplication::activeWindow();
        m_standIn->show();
        QApplication::setActiveWindow(m_standIn);
    }
    ~ModalFocus()
    {
        --g_modalDepth;
        if (!m_standIn)
            return;
        // The asking window may have been hidden or deleted while the dialog was up. A deleted one
        // reads as null through QPointer, and then no window is activated.
        QApplication::setActiveWindow(m_asker && m_asker->isVisible() ? m_asker.data() : nullptr);
        m_standIn->hide();
    }
    ModalFocus(const ModalFocus&) = delete;
    ModalFocus& operator=(const ModalFocus&) = delete;

private:
    QPointer<QWidget> m_standIn;
    QPointer<QWidget> m_asker;
};

ScriptedDialogs::ScriptedDialogs()
{
    SetDialogProvider(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    SetDialogProvider(nullptr);
    EXPECT_TRUE(m_script.empty()) << m_script.size() << " scripted dialog answer(s) were never asked for";
}

// The variant type records what kind of answer was queued, and the dialog that takes it checks
// that type. An int serves both as a message box button and as a pop-up menu index.
ScriptedDialogs& ScriptedDialogs::answer(int result) { m_script.emplace_back(result); return *this; }
ScriptedDialogs& ScriptedDialogs::answerText(const QString& text) { m_script.emplace_back(text); return *this; }
ScriptedDialogs& ScriptedDialogs::answerCancel() { m_script.emplace_back(Cancel{}); return *this; }
ScriptedDialogs& ScriptedDialogs::answerColor(const QColor& c) { m_script.emplace_back(c); return *this; }

const AskedDialog& ScriptedDialogs::last() const
{
    // The static empty record keeps the returned reference valid when nothing was asked. Otherwise
    // the reference points into m_asked, so a later question or clear() can invalidate it.
    static const AskedDialog none;
    return m_asked.empty() ? none : m_asked.back();
}

QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    for (const auto& a : m_asked)
        if (a.kind == QLatin1String("msgbox"))
            out << a.text;
    return out;
}

std::optional<ScriptedDialogs::Answer> ScriptedDialogs::take(const AskedDialog& asked)
{
    // Logged before the responder runs, so the responder already finds this question in last() and
    // asked().
    m_asked.push_back(asked);
    // The responder is called only once the queue is empty. What it queues is popped below like an
    // answer prepared beforehand.
    if (m_script.empty() && m_responder)
        m_responder(asked, *this);
    if (m_script.empty()) {
        ADD_FAILURE() << "Unscripted " << asked.kind.toStdString() << " dialog: title \"" << asked.title.toStdString()
                      << "\", text \"" << asked.text.toStdString() << "\"";
        return std::nullopt;
    }
    Answer a = m_script.front();
    m_script.pop_front();
    return a;
}

int ScriptedDialogs::messageBox(const QString& prompt, int flags, const QString& title)
{
    const ModalFocus modal(*this);
    AskedDialog asked{QStringLiteral("msgbox"), title, prompt, flags, {}, {}, {}};
    // The low three bits of flags select the buttons: 0x40 leaves 0, an OK-only box, while 0x44
    // leaves 4. An int at the front of the queue is taken as meant for this box. Any other answer,
    // such as a text for a following input box, stays queued while this box is acknowledged. This
    // path bypasses take(), so neither the responder nor a waiting meanwhile action runs.
    if ((flags & 0x7) == vbOKOnly && m_autoOk && (m_script.empty() || !std::holds_alternative<int>(m_script.front()))) {
        m_asked.push_back(asked);
        return vbOK;
    }
    const auto a = take(asked);
    if (!a)
        return (flags & 0x7) == vbOKOnly ? vbOK : vbCancel;
    if (m_meanwhile) {
        // Moved out and cleared before the call, so the action runs once even if it opens a
        // message box itself, and it may set a new action for a later box.
        const std::function<void()> action = std::move(m_meanwhile);
        m_meanwhile = nullptr;
        action();
    }
    if (const int* r = std::get_if<int>(&*a))
        return *r;
    ADD_FAILURE() << "Message box \"" << prompt.toStdString() << "\" was scripted with a non-button answer";
    return vbCancel;
}

// Shared by the text, file, folder and printer questions. A cancelled and an unscripted dialog
// both return nullopt; only the unscripted one also fails the test.
std::optional<QString> ScriptedDialogs::takeText(AskedDialog asked)
{
    const ModalFocus modal(*this);
    const auto a = take(asked);
    if (!a || std::holds_alternative<Cancel>(*a))
        return std::nullopt;
    if (const QString* s = std::get_if<QString>(&*a))
        return *s;
    ADD_FAILURE() << asked.kind.toStdString() << " dialog \"" << asked.text.toStdString() << "\" was scripted with a wrong answer";
    return std::nullopt;
}

std::optional<QString> ScriptedDialogs::inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    return takeText({QStringLiteral("input"), title, prompt, 0, defaultText, {}, {}});
}

std::optional<QString> ScriptedDialogs::passwordBox(const QString& prompt, const QString& title)
{
    return takeText({QStringLiteral("password"), title, prompt, 0, QString(), {}, {}});
}

std::optional<QString> ScriptedDialogs::openFile(const FileDialogRequest& r)
{
    // The request title is stored as the text too, because the failure messages identify a dialog
    // by its text.
    return takeText({QStringLiteral("open"), r.title, r.title, 0, r.fileName, {}, r.folder});
}

std::optional<QString> ScriptedDialogs::saveFile(const FileDialogRequest& r)
{
    return takeText({QStringLiteral("save"), r.title, r.title, 0, r.fileName, {}, r.folder});
}

std::optional<QString> ScriptedDialogs::chooseFolder(const QString& title, const QString& startFolder)
{
    return takeText({QStringLiteral("folder"), title, title, 0, startFolder, {}, startFolder});
}

std::optional<QString> ScriptedDialogs::choosePrinter(const QStringList& printers, const QString& current)
{
    AskedDialog asked{QStringLiteral("printer"), QString(), QString(), 0, current, printers, {}};
    return takeText(asked);
}

std::optional<QColor> ScriptedDialogs::chooseColor(const QColor& initial)
{
    const ModalFocus modal(*this);
    const auto a = take({QStringLiteral("color"), QString(), QString(), 0, initial.name(), {}, {}});
    if (!a || std::holds_alternative<Cancel>(*a))
        return std::nullopt;
    if (const QColor* c = std::get_if<QColor>(&*a))
        return *c;
    ADD_FAILURE() << "Colour dialog was scripted with a wrong answer";
    return std::nullopt;
}

std::optional<int> ScriptedDialogs::popupMenu(const QStringList& items, int globalX, int globalY)
{
    // The empty list means that no item is greyed, so the check on the chosen index passes.
    return popupMenu(items, {}, globalX, globalY, false);
}

std::optional<int> ScriptedDialogs::popupMenu(const QStringList& items, const QList<bool>& enabled, int globalX,
                                              int globalY, bool alignRight)
{
    // Stored before take(), so a responder can look at this menu through menus() when choosing its
    // answer.
    m_menus.push_back({items, enabled, globalX, globalY, alignRight});
    const auto a = take({QStringLiteral("popup"), QString(), QString(), 0, QString(), items, {}});
    if (!a || std::holds_alternative<Cancel>(*a))
        return std::nullopt;
    if (const int* index = std::get_if<int>(&*a)) {
        // With enabled {true, false}, answer(1) adds a failure, yet index 1 is still returned.
        // Items beyond the end of the list count as enabled.
        if (*index >= 0 && *index < enabled.size() && !enabled[*index])
            ADD_FAILURE() << "Pop-up menu item " << *index << " is greyed and cannot be chosen";
        return *index;
    }
    ADD_FAILURE() << "Pop-up menu was scripted with a wrong answer";
    return std::nullopt;
}

QList<int> ScriptedDialogs::lastPopupDisabled() const
{
    QList<int> disabled;
    if (m_menus.empty())
        return disabled;
    // Flags {true, false, true, false} give 1 and 3. A menu asked for without flags gives an empty
    // list.
    const QList<bool>& enabled = m_menus.back().enabled;
    for (qsizetype i = 0; i < enabled.size(); ++i)
        if (!enabled[i])
            disabled << int(i);
    return disabled;
}
