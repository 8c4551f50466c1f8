#pragma once
// The import window: one button per import of another system's file, each
// asking for the file and handing its path to its import. The buttons of the
// panel area (indexes 0 to 6) stay disabled. Opened modally by its hotkey;
// Close or Esc unloads it.
#include "core/controls/ControlArray.h"
#include "core/controls/Form.h"
#include "platform/Dialogs.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>

class frmUpdate : public Form {
    Q_OBJECT
public:
    explicit frmUpdate(QWidget* parent = nullptr);

    QLabel lblInstructions{QStringLiteral("Update / Import"), this};
    QLabel lblCount{QStringLiteral("..."), this};
    QFrame Line1{this};
    QFrame Line2{this};
    QFrame Panel1{this};
    QLabel Image1{this};
    ControlArray<QPushButton> cmdBrowse;
    QPushButton cmdClose{QStringLiteral("&Close"), this};

    // The open-file request of a button: its title, filter and default extension.
    static FileDialogRequest BrowseRequest(int index, const QString& caption);
    static QString CutLeft(QString& text, int count);

    void cmdBrowse_Click(int Index);
    void cmdClose_Click();

    void ImportPatients(const QString& path);
    void ImportMeditech(const QString& path);
    void ImportMeditechPB(const QString& path);
    void ImportNorthvalley(const QString& path);
    void ImportFenwicke(const QString& path);
    void ImportLarchmeade(const QString& path);

private:
    void ShowCount(long added);
};

// Hotkey action 33: the window, modal; a failure to show it is ignored.
void OpenImportWindow();
