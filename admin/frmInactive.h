#pragma once
// The (in)active patient list: the patients not billed since a date, or
// those billed since it, printed or purged with everything of theirs. Opened
// modally; Close unloads it, so each opening starts with an empty list.
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

class frmInactive : public Form {
    Q_OBJECT
public:
    explicit frmInactive(QWidget* parent = nullptr);

    ControlArray<QRadioButton> optAct;  // 1 inactive, 0 active
    CoolBox txtDate{this, QStringLiteral("txtDate")};
    QCheckBox chkUnbilled{QStringLiteral("&Include Patients with no claims"), this};
    QLabel lblPleaseWait{QStringLiteral("Please wait"), this};
    QLabel lblPercent{this};
    QLabel lblBorder{this};
    FlexGrid grid{this, QStringLiteral("grid")};
    QLabel lblTotal{this};
    QPushButton cmdPurge{QStringLiteral("P&urge"), this};
    QPushButton cmdPrint{QStringLiteral("&Print"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};

    void RefreshList();
    void cmdPrint_Click();
    void cmdPurge_Click();
    void cmdClose_Click();
    void txtDate_KeyPress(short& KeyAscii);
    void txtDate_KeyDown(short& KeyCode, short& Shift);
    void optAct_KeyPress(int Index, short& KeyAscii);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ShowPercent(long done, long total);
};
