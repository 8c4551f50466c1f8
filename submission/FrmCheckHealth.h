#pragma once
// The overnight health-card validation window: the patients booked with a
// provider on a day become one request file ("OBECA.txt", one record per
// appointment) with its batch row, sent through an EDT session. Loaded on
// first use, only hidden by Close; the main window's afternoon timer drives
// it unattended (gAutoOBEC), without any of its messages.
#include "core/controls/CoolBox.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"
#include "submission/EdtPanel.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class MainTimers;

class FrmCheckHealth : public Form {
    Q_OBJECT
public:
    explicit FrmCheckHealth(QWidget* parent = nullptr);
    ~FrmCheckHealth() override;

    // --- window state -------------------------------------------------------------
    QString sRequestFolder;     // the program folder
    QString sRequestFileName;   // "OBECA.txt"
    long lRequestLines = 0;     // lines written since the window was loaded

    // --- controls -------------------------------------------------------------------
    QFrame fraMain{this};
    TabStrip tabMethod{&fraMain, QStringLiteral("tabMethod")};
    CoolBox* txtDoctor = nullptr;
    CoolBox* txtMethod = nullptr;
    CoolBox* txtLastDate = nullptr;
    QPushButton* cmdStart = nullptr;
    QFrame* fraWorking = nullptr;
    QLabel* lblCounter = nullptr;
    QGroupBox* fraSummary = nullptr;
    CoolBox* txtDate = nullptr;
    CoolBox* txtFileName = nullptr;
    FlexGrid* gridSummary = nullptr;
    QLabel lblNote{&fraMain};
    QPushButton cmdClose{QStringLiteral("&Close"), &fraMain};
    EdtPanel fraEDT;

    // --- public procedures ------------------------------------------------------------
    void LoadDoctors();
    void cmdStart_Click();
    void cmdClose_Click();
    // The request of the provider's appointments on the date box's day; true
    // when a file with at least one record was written.
    bool PrepareOBECBatch(const QString& doctorID);
    // Writes one record (padded to 79 characters) and empties it.
    void WriteRequestLine(QString& record);
    // Sends the request of the provider's batch of the date box's day.
    void SubmitOBECByEDT(const QString& doctorID, const QString& fileName);

    // The caption of the appointment book's first provider heading; set by
    // the appointment book. Empty: activation leaves the provider box alone.
    inline static std::function<QString()> onFirstBookHeading;

    // --- event handlers ---------------------------------------------------------------
    void txtDoctor_Change();
    void txtDoctor_KeyPress(short& KeyAscii);
    void txtMethod_KeyPress(short& KeyAscii);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyPress(short& KeyAscii) override;

private:
    std::unique_ptr<QSaveFile> m_requestFile;
};

// One validation request record: "OBEC01", the health number and the version
// code in 10 and 2 characters, blanks to 79.
QString ObecRequestRecord(const QString& healthNum, const QString& versionCode);
// The providers (in the order given) whose "(" + ID + ")" is in the heading,
// joined by ", ".
QString ProvidersInHeading(const QString& heading, const QStringList& doctorIDs);
// Lets the main window's afternoon timer run the window.
void InstallValidationWindow(MainTimers* timers);
