#pragma once
// The small window in which the user picks the backup label printer from the
// installed printers. OK takes the selected printer (keeping the previous
// choice when none is selected); Cancel gives up the choice.
#include "core/controls/Form.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <optional>

class frmBackupDymo : public Form {
    Q_OBJECT
public:
    explicit frmBackupDymo(QWidget* parent = nullptr);

    // The chosen device name; keeps the last choice while the window stays loaded.
    QString DymoPrinter;
    // The last showing ended with Cancel.
    bool Cancelled = false;

    // Lists the printers (in the order given), shows the window modally and
    // returns the choice, or nullopt on Cancel.
    std::optional<QString> ChoosePrinter(const QStringList& printers, QWidget* owner = nullptr);

    QLabel Label1{QStringLiteral("Please Select your Label Printer"), this};
    QListWidget List1{this};
    QPushButton cmdOK{QStringLiteral("&OK"), this};
    QPushButton cmdCancel{QStringLiteral("&Cancel"), this};

    void cmdOK_Click();
    void cmdCancel_Click();
};
