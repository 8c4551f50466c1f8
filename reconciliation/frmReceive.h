#pragma once
// The reconciliation window: fetches what the ministry sends back (from the
// diskette, over an EDT modem session per provider, or through the folders
// shared with the internet agent) and hands each file to LoadData; its second
// tab lists the download folder, so that a stored file can be read again,
// viewed or deleted. Master only. Once loaded it stays loaded: Close hides it,
// so its state (the hidden switch among it) lives until the program ends.
//
// A fetched file keeps its place until it was read through: only then does
// an EDT download take the processed mark, or an agent's delivery leave
// InboundSubmission (after a verified copy into the download folder, marked).
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"
#include "reconciliation/LoadData.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <functional>

class frmReceive : public Form {
    Q_OBJECT
public:
    explicit frmReceive(QWidget* parent = nullptr);
    ~frmReceive() override;

    enum Page : int { pageReconcile = 0, pageExisting = 1 };
    enum Method : int { methodDisk = 0, methodEDT = 1, methodInternet = 2 };
    enum FileColumn : int { colPath = 0, colName = 1, colProvider = 2, colDate = 3 };

    // --- window state -------------------------------------------------------------
    QString sFilePath;            // the file LoadData reads next
    bool bPrintEntire = false;
    bool bPrintRejected = false;  // never together with bPrintEntire
    bool bNoReconcile = false;    // the hidden switch: read without matching claims
    bool bFilesListed = false;    // the Existing Files list was read since the load
    int iClickCol = 0;
    bool bClickBelowHeader = false;
    int iSortCol = colDate;
    bool bSortAscending = false;

    // --- controls -------------------------------------------------------------------
    TabStrip tabReconcile{this, QStringLiteral("tabReconcile")};
    QFrame* fraMain = nullptr;
    CoolBox* txtMethod = nullptr;
    QLabel* lblMethod = nullptr;
    CoolBox* txtDoctor = nullptr;
    QLabel* lblDoctor = nullptr;
    ControlArray<QCheckBox> chkPrint;
    QLabel* lblBorder = nullptr;
    QLabel* lblHeader = nullptr;
    QLabel* lblHeaderLine = nullptr;
    QLabel* lblWait = nullptr;
    QLabel* lblCount = nullptr;
    FlexGrid* gridFiles = nullptr;
    QLabel* lblNoFiles = nullptr;
    QPushButton cmdStart{QStringLiteral("&Start"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};

    // --- procedures -------------------------------------------------------------------
    // Reads sFilePath with the window's print choices; the list of earlier
    // downloads is read again after an enrolment report.
    LoadDataResult LoadData();
    // Reads the Existing Files list from the download folder, newest first.
    void LoadFileList();
    // Where the diskette road looks instead of the ready drive A: (tests).
    inline static std::function<QString()> onDiskFolder;
    // Whether the window is running a Start.
    bool Busy() const { return m_busy; }

    // --- event handlers ---------------------------------------------------------------
    void cmdStart_Click();
    void cmdStart_KeyPress(short& KeyAscii);
    void cmdClose_Click();
    void txtMethod_KeyPress(short& KeyAscii);
    void txtMethod_Change();
    void txtDoctor_KeyPress(short& KeyAscii);
    void txtDoctor_PullDown();
    void chkPrint_Click(int Index);
    void tabReconcile_Click(short PreviousTab);
    void gridFiles_MouseDown(short Button, short Shift, float X, float Y);
    void gridFiles_DblClick();
    void gridFiles_KeyPress(short& KeyAscii);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyPress(short& KeyAscii) override;

private:
    void ApplyPrintRule();
    void SetBusy(bool busy);
    // The provider box for the EDT road: false (after its message) when it
    // names no provider, an empty piece or an unknown id.
    bool CheckDoctorBox();
    void ReceiveFromDisk();
    void ReceiveExisting();
    void ReceiveByEDT();
    void ReceiveByInternet();
    // Polls the agent for one provider's files; reads what it delivers.
    void PollInbound(const QString& app);
    // The path of the list's current row, empty when there is none.
    QString CurrentFilePath() const;
    void SortFiles(int col, bool ascending);

    bool m_busy = false;
    QString m_errorDetails;       // what Start's failure report names
};
