#pragma once
// The claim submission window: a provider's or a group's pending claims
// become batches in one claim file (PrepareBatch), and the batches recorded so
// far are listed. Once loaded it stays loaded; Close only hides it.
//
// A preparation is all or nothing: the whole file is written under a
// temporary name first, without touching the database; then one write
// transaction takes the batch identifiers, records the batches, marks the
// claims, applies the fee modifier and moves the file into place. A failure
// before the commit leaves no file and no changed row.
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"
#include "submission/ClaimFileResend.h"
#include "submission/EdtPanel.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <functional>

class frmPrepare : public Form {
    Q_OBJECT
public:
    explicit frmPrepare(QWidget* parent = nullptr);
    ~frmPrepare() override;

    enum Page : int { pageSubmit = 0, pageExisting = 1 };

    // --- window state -------------------------------------------------------------
    QString sBatchFolder;     // the program folder; the methods send sBatchFolder + sBatchFileName
    QString sBatchFileName;   // the claim file of the last preparation
    QString sLastBatchID;     // the batch made last

    // --- controls -------------------------------------------------------------------
    QFrame fraMain{this};
    TabStrip tabSubmit{&fraMain, QStringLiteral("tabSubmit")};
    CoolBox* txtDoctor = nullptr;
    CoolBox* txtMethod = nullptr;
    QLabel* lblFromDate = nullptr;
    CoolBox* txtFromDate = nullptr;
    ControlArray<QRadioButton> OptDate;
    QLabel* lblLastDate = nullptr;
    CoolBox* txtLastDate = nullptr;
    QCheckBox* chkPrintClaims = nullptr;
    QCheckBox* chkPrintSummary = nullptr;
    QCheckBox* chkOneProfile = nullptr;
    QCheckBox* chkDontSend = nullptr;
    QFrame* fraWorking = nullptr;
    QLabel* lblDocCounter = nullptr;
    QLabel* lblCounter = nullptr;
    QGroupBox* fraSummary = nullptr;
    CoolBox* txtDate = nullptr;
    CoolBox* txtFileName = nullptr;
    FlexGrid* gridSummary = nullptr;
    FlexGrid* gridBatches = nullptr;
    QPushButton* cmdReverseSubmission = nullptr;
    QPushButton* cmdDeleteBatch = nullptr;
    QPushButton cmdPrint{QStringLiteral("&Print Batch"), &fraMain};
    QPushButton cmdSubmitTCPIP{QStringLiteral("Re-send (&TCP/IP)"), &fraMain};
    QPushButton cmdSubmitDisk{QStringLiteral("Re-send (&Disk)"), &fraMain};
    QPushButton cmdSubmitEDT{QStringLiteral("Re-send (&EDT)"), &fraMain};
    QPushButton cmdStart{QStringLiteral("&Start"), &fraMain};
    QPushButton cmdClose{QStringLiteral("&Close"), &fraMain};
    // The EDT progress panel, shown in place of fraMain while a session runs.
    EdtPanel fraEDT;

    // --- public procedures ------------------------------------------------------------
    // Refills the provider list, in DoctorID order.
    void LoadDoctors();
    // Refills the batch list, newest first.
    void LoadBatches();
    // Makes one claim file of the doctor's (or group's) pending claims; true
    // when a file with at least one batch is in place and recorded.
    bool PrepareBatch(const QString& doctorID);
    // Prints the summary of the last preparation.
    void PrintSummary();
    // Copies the current claim file (sBatchFolder + sBatchFileName) onto drive
    // A: and dates its unsent batches; false when the user gave up.
    bool SubmitToDisk();
    // Hands the current claim file to the internet submission agent and waits
    // for its confirmation; true when confirmed and recorded.
    bool SubmitToOutboundFolder();

    // One EDT session under the provider's logon: the named file, unrecorded,
    // or every unsent file of the provider's group (a solo provider: his own),
    // each dated as soon as it went out.
    void SubmitByEDT(const QString& doctorID, const QString& fileName);

    // Stand-ins for the three methods, for tests; unset, the methods run.
    std::function<bool()> diskMethod, internetMethod;
    std::function<void(const QString& doctorID, const QString& fileName)> edtMethod;
    // For tests: runs once the claim file is written, before its batches are recorded.
    std::function<void()> onBeforeRecording;

    // Puts the batch of the current row's claims back to pending, the fees of
    // providers with a modifier back to the schedule's, and drops the batch:
    // all in one transaction.
    void ReverseSubmission();

    // --- event handlers ---------------------------------------------------------------
    void tabSubmit_Click(short PreviousTab);
    void txtDoctor_KeyPress(short& KeyAscii);
    void txtDoctor_Change();
    void txtMethod_KeyPress(short& KeyAscii);
    void cmdStart_Click();
    void cmdDeleteBatch_Click();
    void gridBatches_KeyPress(short& KeyAscii);
    void cmdSubmitDisk_Click();
    void cmdSubmitTCPIP_Click();
    void cmdSubmitEDT_Click();
    void cmdReverseSubmission_Click();
    // Print Batch: the claims of the current row's batch.
    void cmdPrint_Click();
    void chkPrintSummary_Click();
    void cmdClose_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyPress(short& KeyAscii) override;

private:
    // The claims of one batch, in file order, as a claims report.
    void PrintBatchClaims(const QString& where, const QString& title, int mode);
    bool SubmitToOutboundFolderOnce();
    void RecordSubmitDate(const QString& fileName);
    // The current batch row's file name, "" when there is no such row.
    QString CurrentBatchFile() const;
    bool AskResubmit(const QString& fileName, const QString& leftOut = QString()) const;
    bool RecordedPartToSend(const QString& fileName, ClaimFileToSend& sending) const;
    void ResendByFileMethod(bool byDisk);
};
