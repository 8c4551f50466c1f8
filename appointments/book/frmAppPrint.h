#pragma once
// The print-range dialog of the appointment prints: providers, a date range
// and a time range. Loaded on first use, then only hidden; the caller fills
// its eight boxes, shows it modally and reads the result variables, bCancel
// first.
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPushButton>

class frmAppPrint : public Form {
    Q_OBJECT
public:
    explicit frmAppPrint(QWidget* parent = nullptr);

    // --- the result ---------------------------------------------------------------
    bool bCancel = true;
    QString sDoctors;
    QString sStartDate;
    QString sEndDate;     // the start date when the end date box is empty
    long iStartTime = 0;  // minutes after midnight
    long iEndTime = 0;

    // --- controls -----------------------------------------------------------------
    QLabel lblDoctors{QStringLiteral("&Doctor(s)"), this};
    CoolBox txtDoctors{this, QStringLiteral("txtDoctors")};
    QLabel lblStartDate{QStringLiteral("&Start Date"), this};
    CoolBox txtStartDate{this, QStringLiteral("txtStartDate")};
    QLabel lblEndDate{QStringLiteral("&End Date"), this};
    CoolBox txtEndDate{this, QStringLiteral("txtEndDate")};
    QLabel lblStartTime{QStringLiteral("Start &Time"), this};
    QLabel lblSTimeBorder{this};
    CoolBox txtSHour{this, QStringLiteral("txtSHour")};
    QLabel lblSColon1{QStringLiteral(":"), this};
    CoolBox txtSMinute{this, QStringLiteral("txtSMinute")};
    CoolBox txtSAMPM{this, QStringLiteral("txtSAMPM")};
    QLabel lblEndTime{QStringLiteral("E&nd Time"), this};
    QLabel lblETimeBorder{this};
    CoolBox txtEHour{this, QStringLiteral("txtEHour")};
    QLabel lblEColon1{QStringLiteral(":"), this};
    CoolBox txtEMinute{this, QStringLiteral("txtEMinute")};
    CoolBox txtEAMPM{this, QStringLiteral("txtEAMPM")};
    QPushButton cmdPrint{QStringLiteral("&Print"), this};
    QPushButton cmdCancel{QStringLiteral("Cancel"), this};

    // Row 1 the start boxes, any other the end boxes.
    void GetTime(int i);
    void PutTime(int i);
    // The eight boxes as the print commands fill them: the providers, the
    // date as start and end, the whole day from 12:00 am to 11:59 pm.
    void FillWholeDay(const QString& doctors, const QString& date);

    void cmdPrint_Click();
    void cmdCancel_Click();
    void txtDoctors_KeyPress(short& KeyAscii);
    void txtStartDate_KeyPress(short& KeyAscii);
    void txtEndDate_KeyPress(short& KeyAscii);
    void txtSHour_KeyPress(short& KeyAscii);
    void txtSMinute_KeyPress(short& KeyAscii);
    void txtSAMPM_KeyPress(short& KeyAscii);
    void txtEHour_KeyPress(short& KeyAscii);
    void txtEMinute_KeyPress(short& KeyAscii);
    void txtEAMPM_KeyPress(short& KeyAscii);

protected:
    void Form_Load() override;
    void Form_MouseDown(short Button, short Shift, float X, float Y) override;

private:
    // The working time of one +/- key, minutes after midnight.
    long iTime = 0;
    struct TimeRow {
        CoolBox* hour;
        CoolBox* minutes;
        CoolBox* amPm;
    };
    TimeRow Row(int i);
    // "+" or "-" in an hour (step 60) or minutes (step 15) box of row i.
    void StepTime(int i, CoolBox& box, short& KeyAscii, long step);
    void AmPmKey(CoolBox& box, short& KeyAscii);
    void DateKey(CoolBox& box, short& KeyAscii, CoolBox& next);
    // Enter is dropped and the focus moves to next (none: it stays); false for any other key.
    bool EnterMovesTo(short& KeyAscii, CoolBox* next);
};
