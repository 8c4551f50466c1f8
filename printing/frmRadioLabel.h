#pragma once
// The choice between an ultrasound and an X-ray label for the claim window's
// service-label button. The window stays loaded, hidden, between uses.
#include "core/controls/ControlArray.h"
#include "core/controls/Form.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

class frmRadioLabel : public Form {
    Q_OBJECT
public:
    explicit frmRadioLabel(QWidget* parent = nullptr);

    // The Tag of the chosen option ("J" ultrasound, "X" X-ray), or "CANCEL".
    QString sChoice;

    QGroupBox Frame1{QStringLiteral("Label Choice"), this};
    ControlArray<QRadioButton> optChoice;
    QPushButton cmdCancel{QStringLiteral("&Cancel"), this};
    QPushButton cmdPrint{QStringLiteral("&Print"), this};

    // Shows the window modally, centred on owner, and returns sChoice.
    QString Choose(QWidget* owner = nullptr);

    void cmdPrint_Click();
    void cmdCancel_Click();
};
