#pragma once
// The modem synchronisation of patients between two installations. One side
// calls, the other waits for the call; both then run the same exchange in
// mirror order through the session form's line, dialling and log: the
// recorded patient changes, the identifier ranges, the identifiers missing
// and the missing patients in full (submission/SyncFiles.h holds the files).
//
// Opened modally. Its setup (port, line settings, number) is kept in
// gTrackChanges, which also switches the patient change log on or off.
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"
#include "submission/SyncFiles.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <vector>

class frmEDT;

class frmSync : public Form {
    Q_OBJECT
public:
    explicit frmSync(QWidget* parent = nullptr);
    ~frmSync() override;

    // --- window state ------------------------------------------------------------
    bool bWaiting = false;       // the ring wait runs
    bool bStopWaiting = false;   // a ring came, or Close asked the wait to end
    bool bCancelled = false;     // Close ended the ring wait
    bool bPortOpened = false;    // the answering role opened the port itself
    bool bSetupShown = false;
    QString sErrors;             // per refused record "number description" + CR LF
    // Deletes of several patients the peer sent, asked about after the session.
    std::vector<HeldDelete> heldDeletes;

    // --- controls ------------------------------------------------------------------
    QPushButton cmdDial{QStringLiteral("C&all"), this};
    QPushButton cmdWait{QStringLiteral("&Wait for Call"), this};
    QPushButton cmdSetup{QStringLiteral("&Setup >>"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};
    QPushButton cmdClosePort{QStringLiteral("Close P&ort"), this};
    QLabel lblCaption{QStringLiteral("Corvantile Sync"), this};
    QFrame fraStatus{this};
    QLabel* lblEvent = nullptr;
    CoolBox txtComPort{this, QStringLiteral("txtComPort")};
    CoolBox txtSettings{this, QStringLiteral("txtSettings")};
    CoolBox txtPhone{this, QStringLiteral("txtPhone")};
    QLabel* lblComPort = nullptr;
    QLabel* lblSettings = nullptr;
    QLabel* lblPhone = nullptr;

    // --- handlers --------------------------------------------------------------------
    void cmdDial_Click();
    void cmdWait_Click();
    void cmdSetup_Click();
    void cmdClose_Click();
    void cmdClosePort_Click();
    void lblCaption_Click();

    // --- procedures --------------------------------------------------------------------
    bool DoDial();
    void DoWait();
    void DoWaitAndPickUp();
    bool SyncSend();
    bool SyncReceive();
    bool SendFile(const QString& folder, const QString& name, const QString& extension);
    bool GetFile(const QString& fileName);
    bool SendAndWait(const QString& word, const QString& answer);
    void CreateFullCompareFile();
    // False when the peer's file is damaged: it is listed in the errors and the half ends.
    bool PerformFullCompareFile();
    void PrepareMissingRecords();
    // False when the file could not be applied as a whole (it then stays).
    bool ApplyReceivedFile(const QString& fileName);
    void ArchiveSyncFile(const QString& folder, const QString& name, const QString& extension);
    void BeginSession();
    void EndSession();
    void EnableSessionButtons();
    void ShowEvent(const QString& text);
    void WaitClockSeconds(int n);
    void CheckFolders();
    void ShowSetup();
    void HideSetup();
    void CenterForm();

    // The exchange folders, with a trailing "/".
    static QString SendFolder();
    static QString ReceiveFolder();
    // The transfer status of the latest file moved.
    int TransferStatus = 0;

protected:
    void Form_Load() override;
    void Form_KeyPress(short& KeyAscii) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmEDT& edt();
    // The line still carries the call.
    bool lineUp();
    void logRow(const QString& event, const QString& details);
    void addError(long number, const QString& description);
    void narrow();
    // Ends a session; the window closes when Close was pressed during it.
    void finishSession();
    bool m_inSession = false;
    bool m_closeAfter = false;
};
