#pragma once
// The schedule-of-benefits update window: finds the ministry's fee schedule
// (a file named in the path box, or the first "*sob*.???" file of the folder
// it names) and runs the update with its count line. Shown modally; bUpdated
// tells the caller that an update ran, also one stopped by an error, since
// what was stored before it stays.
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

class frmUpdateSOB : public Form {
    Q_OBJECT
public:
    explicit frmUpdateSOB(QWidget* parent = nullptr);
    ~frmUpdateSOB() override;

    bool bUpdated = false;

    // The file Start reads for the text of the path box; empty when the
    // folder it names holds no schedule.
    static QString ScheduleFile(const QString& path);

    QLabel lblNote{this};
    QLabel lblPath{this};
    CoolBox txtPath{this, QStringLiteral("txtPath")};
    QPushButton cmdBrowse{QStringLiteral("&Browse"), this};
    QPushButton cmdStart{QStringLiteral("&Start"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};
    QFrame fra{this};
    QLabel lblWait{&fra};
    QLabel lblCount{&fra};

    void cmdBrowse_Click();
    void cmdStart_Click();
    void cmdClose_Click();
    void txtPath_KeyPress(short& KeyAscii);

protected:
    void Form_Load() override;
    void Form_Activate() override;
};
