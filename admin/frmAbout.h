#pragma once
// The about box: the program's picture and version, and where the data and
// the settings are. It closes only through Cancel; each opening loads it
// afresh.
#include "core/controls/Form.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

class frmAbout : public Form {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel Image1{this};
    QLabel lblVersion{this};
    // The database file and the settings file in use.
    QPlainTextEdit lblFiles{this};
    QPushButton cmdCancel{QStringLiteral("&Cancel"), this};

    void cmdCancel_Click();

protected:
    void Form_Load() override;
    void Form_QueryUnload(short& Cancel, short UnloadMode) override;
};
