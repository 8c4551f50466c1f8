#pragma once
// The new-reminder dialog: a message, the first date and the schedule (once,
// or every n days, weeks, months or years). Save stores one alarms row, tied
// to the patient window's patient when its health number is a valid Ontario
// one (the message then starts with the patient's name, card and phones),
// else a general reminder. Shown modally by the patient window's Reminders
// page; Save and Cancel unload it.
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>

class frmPatientsReminders : public Form {
    Q_OBJECT
public:
    explicit frmPatientsReminders(QWidget* parent = nullptr);
    ~frmPatientsReminders() override;

    QLabel lblMessage{QStringLiteral("&Message"), this};
    QPlainTextEdit txtMessage{this};
    QLabel lblDate{QStringLiteral("&Date"), this};
    CoolBox txtDate{this, QStringLiteral("txtDate")};
    QLabel lblSchedule{QStringLiteral("Sch&edule"), this};
    std::array<QRadioButton*, 2> optAlarmSchedule{};
    CoolBox txtIntervalAmount{this, QStringLiteral("txtIntervalAmount")};
    CoolBox txtInterval{this, QStringLiteral("txtInterval")};
    QPushButton cmdSave{QStringLiteral("&Save"), this};
    QPushButton cmdCancel{QStringLiteral("Cancel"), this};

    void cmdSave_Click();
    void cmdCancel_Click();
    void txtDate_KeyPress(short& KeyAscii);
    void txtDate_LostFocus();
    void txtInterval_KeyPress(short& KeyAscii);
    void txtIntervalAmount_MouseDown(short& Button, short& Shift, float& X, float& Y);
    void txtMessage_KeyPress(short& KeyAscii);

protected:
    void Form_Load() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};
