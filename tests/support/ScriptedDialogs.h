#pragma once
// A dialog provider for tests: every question is recorded, and answered from
// the script in order. A question that nobody scripted fails the test.
// While a dialog is answered, the keyboard focus is in a window of its own
// and comes back afterwards, as a real modal box takes and returns it.
#include "platform/Dialogs.h"

#include <QColor>
#include <deque>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

class QWidget;

struct AskedDialog {
    QString kind;    // "msgbox", "input", "password", "open", "save", "folder", "printer", "color", "popup"
    QString title;
    QString text;    // prompt, or the request's title for choosers
    int flags = 0;   // MsgBox flags
    QString defaultText;
    QStringList choices;  // printers offered, a pop-up menu's items
    QString folder;       // where a file chooser starts
    int buttons() const { return flags & 0x7; }
    int icon() const { return flags & 0x70; }
};

// A pop-up menu as it was asked for.
struct AskedMenu {
    QStringList items;
    QList<bool> enabled;      // false where greyed; empty: all enabled
    int x = 0, y = 0;         // screen pixels
    bool alignRight = false;  // the menu's right edge at x
};

class ScriptedDialogs final : public DialogProvider {
public:
    // Installs itself; the destructor restores the previous provider and fails
    // the test if scripted answers were left unused.
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Answers, taken in order by the next dialog of any kind.
    ScriptedDialogs& answer(int msgBoxResult);            // vbYes, vbOK, ...
    ScriptedDialogs& answerText(const QString& text);     // input or password box, chooser result
    ScriptedDialogs& answerCancel();                      // input or password box, chooser cancelled
    ScriptedDialogs& answerColor(const QColor& color);
    // Runs action while the next scripted message box is up, before its answer
    // is given: what another workstation does while the question waits.
    ScriptedDialogs& meanwhile(std::function<void()> action) { m_meanwhile = std::move(action); return *this; }
    // Message boxes with only an OK button are answered OK without a script.
    ScriptedDialogs& autoAcknowledge(bool on = true) { m_autoOk = on; return *this; }
    // Asked for a dialog the script has no answer for: it may script one
    // (answer, answerText, ...) and return true; false fails the test as before.
    using Responder = std::function<bool(const AskedDialog& asked, ScriptedDialogs& dialogs)>;
    ScriptedDialogs& respond(Responder responder) { m_responder = std::move(responder); return *this; }

    const std::vector<AskedDialog>& asked() const { return m_asked; }
    const AskedDialog& last() const;
    // Every pop-up menu asked for, in order.
    const std::vector<AskedMenu>& menus() const { return m_menus; }
    // Prompts of every message box asked so far.
    QStringList messages() const;
    void clear()
    {
        m_asked.clear();
        m_menus.clear();
    }
    size_t pending() const { return m_script.size(); }
    // The items the last pop-up menu showed but did not let be chosen.
    QList<int> lastPopupDisabled() const;

    int messageBox(const QString& prompt, int flags, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    std::optional<QString> passwordBox(const QString& prompt, const QString& title) override;
    std::optional<QString> openFile(const FileDialogRequest& request) override;
    std::optional<QString> saveFile(const FileDialogRequest& request) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& startFolder) override;
    std::optional<QString> choosePrinter(const QStringList& printers, const QString& current) override;
    std::optional<QColor> chooseColor(const QColor& initial) override;
    // Answered by answer(index of the item), or answerCancel() for none.
    std::optional<int> popupMenu(const QStringList& items, int globalX, int globalY) override;
    // As above; choosing a greyed item fails the test.
    std::optional<int> popupMenu(const QStringList& items, const QList<bool>& enabled, int globalX, int globalY,
                                 bool alignRight) override;

private:
    struct Cancel {};
    // The focus in the stand-in window for the lifetime of one answer.
    class ModalFocus;
    std::unique_ptr<QWidget> m_standIn;
    using Answer = std::variant<int, QString, Cancel, QColor>;
    std::optional<Answer> take(const AskedDialog& asked);
    std::optional<QString> takeText(AskedDialog asked);

    std::deque<Answer> m_script;
    std::vector<AskedDialog> m_asked;
    std::vector<AskedMenu> m_menus;
    bool m_autoOk = true;
    Responder m_responder;
    std::function<void()> m_meanwhile;
};
