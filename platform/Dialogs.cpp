/*
 * Shows message, input, file, folder, printer, colour and menu dialogs behind a provider that can
 * be swapped. MsgBox, InputBox and PasswordBox go through Dialogs(), which returns the installed
 * provider or, without one, the interactive one built on Qt's widgets. NewMessageBox tags each
 * button with its VB answer, and messageBox reads the tag back once the box closes. Cancelled
 * input, file and choice dialogs yield an empty optional, which the two text wrappers turn into an
 * empty string and an optional flag.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>

namespace {

class InteractiveDialogs final : public DialogProvider {
public:
    int messageBox(const QString& prompt, int flags, const QString& title) override
    {
        const std::unique_ptr<QMessageBox> box = NewMessageBox(prompt, flags, title);
        const int clicked = box->exec();
        // exec() returns Qt's button value, not VB's, so the clicked button is looked up again for
        // the "answer" property that NewMessageBox stored on it.
        if (const QAbstractButton* b = box->button(QMessageBox::StandardButton(clicked)))
            if (const QVariant answer = b->property("answer"); answer.isValid())
                return answer.toInt();
        // Closed by the window button: VB answers Cancel where there is one.
        return (flags & 0x7) == vbOKOnly ? vbOK : vbCancel;
    }

    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(nullptr, title.isEmpty() ? DefaultDialogTitle() : title, prompt,
                                                   QLineEdit::Normal, defaultText, &ok);
        // Only ok tells a cancel from an accepted empty entry, since the text is empty in both
        // cases.
        if (!ok)
            return std::nullopt;
        return text;
    }

    std::optional<QString> passwordBox(const QString& prompt, const QString& title) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(nullptr, title.isEmpty() ? DefaultDialogTitle() : title, prompt,
                                                   QLineEdit::Password, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return text;
    }

    std::optional<QString> openFile(const FileDialogRequest& r) override
    {
        // Joins the proposed name to the folder; QDir::filePath returns an absolute name
        // unchanged, in which case the folder has no effect.
        const QString start = r.fileName.isEmpty() ? r.folder : QDir(r.folder).filePath(r.fileName);
        QFileDialog dialog(nullptr, r.title, start, r.filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setDefaultSuffix(r.defaultSuffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString f = dialog.selectedFiles().first();
        return f.isEmpty() ? std::nullopt : std::optional<QString>(f);
    }

    std::optional<QString> saveFile(const FileDialogRequest& r) override
    {
        const QString start = r.fileName.isEmpty() ? r.folder : QDir(r.folder).filePath(r.fileName);
        const QString f = QFileDialog::getSaveFileName(nullptr, r.title, start, r.filter);
        // Qt reports a cancelled dialog as an empty string, which becomes the empty optional
        // callers test for.
        return f.isEmpty() ? std::nullopt : std::optional<QString>(f);
    }

    std::optional<QString> chooseFolder(const QString& title, const QString& startFolder) override
    {
        const QString f = QFileDialog::getExistingDirectory(nullptr, title, startFolder);
        return f.isEmpty() ? std::nullopt : std::optional<QString>(f);
    }

    std::optional<QString> choosePrinter(const QStringList& printers, const QString& current) override
    {
        if (printers.isEmpty()) {
            messageBox(QStringLiteral("No printers are installed."), vbExclamation, QString());
            return std::nullopt;
        }
        bool ok = false;
        // indexOf gives -1 when the current printer is not in the list; the clamp then preselects
        // the first. The list is not editable, so an accepted answer is one of the given names.
        const int index = std::max<int>(0, printers.indexOf(current));
        const QString p = QInputDialog::getItem(nullptr, QStringLiteral("Print"), QStringLiteral("Printer:"), printers,
                                                index, false, &ok);
        return ok ? std::optional<QString>(p) : std::nullopt;
    }

    std::optional<QColor> chooseColor(const QColor& initial) override
    {
        const QColor c = QColorDialog::getColor(initial);
        // A cancelled colour dialog returns an invalid colour.
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    }
};

InteractiveDialogs g_interactive;
DialogProvider* g_provider = nullptr;
QString g_defaultTitle = QStringLiteral("Corvantile");

} // namespace

// Passes an empty enabled list, which leaves the entries enabled, and puts the menu's left edge at
// globalX.
std::optional<int> DialogProvider::popupMenu(const QStringList& items, int globalX, int globalY)
{
    return popupMenu(items, {}, globalX, globalY, false);
}

std::optional<int> DialogProvider::popupMenu(const QStringList& items, const QList<bool>& enabled, int globalX,
                                             int globalY, bool alignRight)
{
    QMenu menu;
    std::vector<QAction*> actions;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // An empty text stands for a separator. It is still added to actions, so the result is the
        // position in items: choosing "Close" from "Open", "", "Close" returns 2.
        QAction* action = items[i].isEmpty() ? menu.addSeparator() : menu.addAction(items[i]);
        // The enabled list may be shorter than items; entries beyond its end stay enabled.
        if (i < enabled.size() && !enabled[i])
            action->setEnabled(false);
        actions.push_back(action);
    }
    QPoint at(globalX, globalY);
    // With alignRight, globalX marks the menu's right edge: a menu 120 wide asked for at 500 opens
    // at 380.
    if (alignRight)
        at.rx() -= menu.sizeHint().width();
    // exec() blocks until the menu closes and returns null when it is dismissed without a choice.
    QAction* chosen = menu.exec(at);
    for (size_t i = 0; i < actions.size(); ++i)
        if (chosen && actions[i] == chosen)
            return int(i);
    return std::nullopt;
}

DialogProvider& Dialogs()
{
    return g_provider ? *g_provider : g_interactive;
}

// Stores the bare pointer without taking ownership, so the provider must stay alive while
// installed. Null brings the interactive dialogs back.
void SetDialogProvider(DialogProvider* provider)
{
    g_provider = provider;
}

// Returns the box configured but not shown; the caller owns it and runs it.
std::unique_ptr<QMessageBox> NewMessageBox(const QString& prompt, int flags, const QString& title)
{
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(title.isEmpty() ? DefaultDialogTitle() : title);
    box->setText(prompt);
    // The icon is one field of the flags, not a set of bits: in VB, vbExclamation (48) is
    // vbCritical (16) plus vbQuestion (32), so the masked value has to be compared whole.
    switch (flags & 0x70) {
    case vbCritical: box->setIcon(QMessageBox::Critical); break;
    case vbQuestion: box->setIcon(QMessageBox::Question); break;
    case vbExclamation: box->setIcon(QMessageBox::Warning); break;
    case vbInformation: box->setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Btn { QMessageBox::StandardButton button; int result; };
    // The order matters: the default-button flags count positions in this list, however the
    // platform arranges the buttons on screen.
    std::vector<Btn> buttons;
    switch (flags & 0x7) {
    case vbOKCancel: buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
    case vbAbortRetryIgnore:
        buttons = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
        break;
    case vbYesNoCancel: buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}}; break;
    case vbYesNo: buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
    case vbRetryCancel: buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
    default: buttons = {{QMessageBox::Ok, vbOK}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const auto& b : buttons)
        set |= b.button;
    box->setStandardButtons(set);
    // The button objects exist only once setStandardButtons has run, so the tagging must follow
    // it.
    for (const auto& b : buttons)
        box->button(b.button)->setProperty("answer", b.result);
    const size_t def = (flags & vbDefaultButton3) ? 2 : (flags & vbDefaultButton2) ? 1 : 0;
    // A default beyond the last button is ignored: vbYesNo with vbDefaultButton3 gives index 2 for
    // two buttons, and the choice is left to Qt.
    if (def < buttons.size())
        box->setDefaultButton(buttons[def].button);

    // A short message makes a narrow box, and the window manager shortens
    // the title to fit its band ("No...und"): the band shows the title in a
    // bold face beside the window's icon and three buttons.
    QFont bold = box->font();
    bold.setBold(true);
    // pointSizeF() is -1 for a font sized in pixels, so such a font is set to 10 points too.
    if (bold.pointSizeF() < 10)
        bold.setPointSizeF(10);
    const QFontMetrics band(bold);
    // Allows one square of the text height plus 8 for the icon and for each of three buttons, and
    // 24 spare. A title 200 wide with a height of 17 needs 200 + 4 * 25 + 24 = 324.
    int width = band.horizontalAdvance(box->windowTitle()) + 4 * (band.height() + 8) + 24;
    // Beyond the width the box itself allows, it would wrap its text instead.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = std::min(width, std::min(screen->availableGeometry().width() - 480, 1000));
    // QMessageBox sizes itself from its layout, so the width is imposed by a spacer of no height
    // in a new last row across all columns. The cap is 886 on a screen 1366 wide and 1000 from
    // 1480 upwards; a screen of 480 or less leaves no positive width and gets no spacer. The
    // layout takes ownership of the item.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()); grid && width > 0)
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
    return box;
}

int MsgBox(const QString& prompt, int flags, const QString& title)
{
    return Dialogs().messageBox(prompt, flags, title);
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText, bool* cancelled)
{
    const auto answer = Dialogs().inputBox(prompt, title, defaultText);
    // The flag is optional; a caller that passes null cannot tell a cancel from an empty entry.
    if (cancelled)
        *cancelled = !answer.has_value();
    return answer.value_or(QString());
}

QString PasswordBox(const QString& prompt, const QString& title, bool* cancelled)
{
    const auto answer = Dialogs().passwordBox(prompt, title);
    if (cancelled)
        *cancelled = !answer.has_value();
    return answer.value_or(QString());
}

// Stands in wherever a message or text prompt is given an empty title. It is read when the dialog
// is built, so a change affects later dialogs only.
QString DefaultDialogTitle()
{
    return g_defaultTitle;
}

void SetDefaultDialogTitle(const QString& title)
{
    g_defaultTitle = title;
}
