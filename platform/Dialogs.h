#pragma once
// Every message box, question, input box and common dialog goes through one
// provider, so tests can script the answers and nothing waits for a person.
#include <QColor>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QMessageBox;

// MsgBox button and icon flags, and its results, with VB's numbers.
enum MsgBoxFlags : int {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512,
    vbApplicationModal = 0, vbSystemModal = 4096,
};
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

struct FileDialogRequest {
    QString title;
    QString folder;     // starting folder
    QString fileName;   // proposed name
    QString filter;     // Qt filter text, e.g. "Text files (*.txt)"
    QString defaultSuffix;  // added to a typed name without one, e.g. "TXT"
};

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    // Returns one of MsgBoxResult.
    virtual int messageBox(const QString& prompt, int flags, const QString& title) = 0;
    // nullopt when the user cancels.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) = 0;
    // An input box whose entry shows no typed character; nullopt on Cancel.
    virtual std::optional<QString> passwordBox(const QString& prompt, const QString& title) = 0;
    virtual std::optional<QString> openFile(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> saveFile(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> chooseFolder(const QString& title, const QString& startFolder) = 0;
    // Picks one of the installed printers; nullopt on Cancel.
    virtual std::optional<QString> choosePrinter(const QStringList& printers, const QString& current) = 0;
    virtual std::optional<QColor> chooseColor(const QColor& initial) = 0;
    // A pop-up menu at a point of the screen (pixels); an empty item is a
    // separator. The index of the chosen item, nullopt when none was chosen.
    virtual std::optional<int> popupMenu(const QStringList& items, int globalX, int globalY);
    // The same with items shown greyed (enabled[i] false; a missing entry is
    // enabled), which cannot be chosen, and with alignRight the menu's right
    // edge at globalX.
    virtual std::optional<int> popupMenu(const QStringList& items, const QList<bool>& enabled, int globalX,
                                         int globalY, bool alignRight);
};

// The provider in force; the interactive one unless a test installed another.
DialogProvider& Dialogs();
// Installs a provider (not owned); nullptr restores the interactive one.
void SetDialogProvider(DialogProvider* provider);

// The message box the interactive provider shows, built but not shown: the
// buttons of the flags, each with its answer (vbOK, vbYes, ...) in the
// property "answer", and at least as wide as its title needs in the title band.
std::unique_ptr<QMessageBox> NewMessageBox(const QString& prompt, int flags, const QString& title);

// VB-shaped shortcuts used throughout the program.
int MsgBox(const QString& prompt, int flags = vbOKOnly, const QString& title = QString());
// VB's InputBox: "" on Cancel; pass cancelled to tell Cancel from an empty answer.
QString InputBox(const QString& prompt, const QString& title = QString(), const QString& defaultText = QString(),
                 bool* cancelled = nullptr);

// A masked input box; "" on Cancel, as InputBox.
QString PasswordBox(const QString& prompt, const QString& title, bool* cancelled = nullptr);

// The caption VB gives a message box without a title.
QString DefaultDialogTitle();
void SetDefaultDialogTitle(const QString& title);
