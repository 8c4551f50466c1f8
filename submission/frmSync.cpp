/*
 * Exchanges patient changes with another office over a modem, one office dialling and the other
 * waiting for the ring. The dialling side runs SyncSend and then SyncReceive, the answering side
 * the reverse, so each step here has its partner step on the far side. frmEDT owns the line, the
 * log and the transfer protocol; this window drives it and unloads it at the end. A session runs
 * from BeginSession through EndSession to finishSession, and what gathers in sErrors and
 * heldDeletes on the way is put to the user once the line work is over.
 */
#include "submission/frmSync.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "submission/frmEDT.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace {

const QString kSyncCrLf = QStringLiteral("\r\n");
constexpr int kPollMs = 50;
// Client sizes: the buttons alone, with the setup boxes, with the status line.
constexpr int kNarrowWidth = 2400;
// Twips, like the positions in the constructor. The setup boxes start at 3600 and are up to 1800
// wide, so they end at 5400 and leave 240 of margin inside 5640.
constexpr int kWideWidth = 5640;
constexpr int kIdleHeight = 3240;
constexpr int kSessionHeight = 3900;
// The most a ring wait keeps of what the modem said.
constexpr int kRingWindow = 100;

// The label sits 45 twips below the top given, which is the top of its box, so that the text lines
// up with the box. The parent owns the label, so nothing here deletes it.
QLabel* SetupCaption(const QString& text, QWidget* parent, int left, int top)
{
    auto* label = new QLabel(text, parent);
    MoveTwips(label, left, top + 45, 1000, 255);
    return label;
}

}  // namespace

frmSync::frmSync(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmSync"));
    SetBorderStyle(vbBSNone);
    SetDragByBody(true);
    SetClientSize(kNarrowWidth, kIdleHeight);

    lblCaption.setObjectName(QStringLiteral("lblCaption"));
    lblCaption.setAlignment(Qt::AlignCenter);
    QFont big = lblCaption.font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    lblCaption.setFont(big);
    lblCaption.setCursor(Qt::PointingHandCursor);
    lblCaption.setToolTip(QStringLiteral("Show the log of the latest session"));
    MoveTwips(&lblCaption, 120, 120, kNarrowWidth - 240, 420);
    // A QLabel has no clicked signal; eventFilter watches the label instead.
    lblCaption.installEventFilter(this);

    QPushButton* buttons[] = {&cmdDial, &cmdWait, &cmdSetup, &cmdClosePort, &cmdClose};
    const char* names[] = {"cmdDial", "cmdWait", "cmdSetup", "cmdClosePort", "cmdClose"};
    // Both arrays must list the buttons in the same order and match the count of five. Button i
    // lies at 660 + 480 * i, so cmdClose at index 4 lies at 2580 and ends at 2985, above the
    // bottom edge of 3240.
    for (int i = 0; i < 5; ++i) {
        buttons[i]->setObjectName(QString::fromLatin1(names[i]));
        MoveTwips(buttons[i], 240, 660 + 480 * i, kNarrowWidth - 480, 405);
    }
    SetCancelButton(&cmdClose);

    lblComPort = SetupCaption(QStringLiteral("Com Port"), this, 2520, 660);
    lblSettings = SetupCaption(QStringLiteral("Settings"), this, 2520, 1140);
    lblPhone = SetupCaption(QStringLiteral("Phone #"), this, 2520, 1620);
    txtComPort.Move(3600, 660, 720, 315);
    txtSettings.Move(3600, 1140, 1800, 315);
    txtPhone.Move(3600, 1620, 1800, 315);
    txtComPort.SetMaxLength(3);
    lblComPort->setBuddy(txtComPort.textBox());
    lblSettings->setBuddy(txtSettings.textBox());
    lblPhone->setBuddy(txtPhone.textBox());

    fraStatus.setObjectName(QStringLiteral("fraStatus"));
    fraStatus.setFrameShape(QFrame::StyledPanel);
    MoveTwips(&fraStatus, 120, kIdleHeight - 60, kNarrowWidth - 240, 540);
    lblEvent = new QLabel(&fraStatus);
    lblEvent->setObjectName(QStringLiteral("lblEvent"));
    lblEvent->setAlignment(Qt::AlignCenter);
    MoveTwips(lblEvent, 60, 90, kNarrowWidth - 360, 360);

    connect(&cmdDial, &QPushButton::clicked, this, &frmSync::cmdDial_Click);
    connect(&cmdWait, &QPushButton::clicked, this, &frmSync::cmdWait_Click);
    connect(&cmdSetup, &QPushButton::clicked, this, &frmSync::cmdSetup_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmSync::cmdClose_Click);
    connect(&cmdClosePort, &QPushButton::clicked, this, &frmSync::cmdClosePort_Click);
}

frmSync::~frmSync() = default;

QString frmSync::SendFolder()
{
    // Ends with a slash so that a file name can be added directly. CheckFolders cuts off this last
    // character to get the bare folder, so it must stay.
    return GetAppPath() + QStringLiteral("Sync-Send/");
}

QString frmSync::ReceiveFolder()
{
    return GetAppPath() + QStringLiteral("Sync-Receive/");
}

frmEDT& frmSync::edt()
{
    // May bring frmEDT into being. Code that only wants to log, test or close the line therefore
    // asks IsLoaded first.
    return FormInstance<frmEDT>();
}

void frmSync::Form_Load()
{
    lblEvent->clear();
    // The boxes take the field and focus colours with the window's scheme.
    SetWidgetBackColor(fraStatus, gFieldColor);
    HideSetup();
    fraStatus.hide();
    // The saved text is port, settings and phone split at the bar: 1|9600,n,8,1|5550100 fills the
    // boxes with 1, then 9600,n,8,1 and then 5550100. The phone takes all that remains after the
    // second bar.
    if (!gTrackChanges.isEmpty()) {
        QString rest = gTrackChanges;
        txtComPort.SetText(SplitFirst(rest, QLatin1Char('|')));
        txtSettings.SetText(SplitFirst(rest, QLatin1Char('|')));
        txtPhone.SetText(rest);
    }
    CheckFolders();
}

bool frmSync::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &lblCaption && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        lblCaption_Click();
        return true;
    }
    return Form::eventFilter(watched, event);
}

void frmSync::Form_KeyPress(short& KeyAscii)
{
    if (KeyAscii == 27) {
        KeyAscii = 0;
        cmdClose_Click();
    }
}

void frmSync::lblCaption_Click()
{
    const QString log = GetAppPath() + QStringLiteral("SYNC-LOG.HTM");
    if (!Processes().openWithDesktop(log))
        ReportError(AppError(53, QStringLiteral("No program could be started to show ") + log, QStringLiteral("frmSync")));
}

// --- setup and look -------------------------------------------------------------------------------

void frmSync::narrow()
{
    SetClientSize(kNarrowWidth, -1);
}

void frmSync::ShowSetup()
{
    bSetupShown = true;
    cmdSetup.setText(QStringLiteral("<< &Setup"));
    for (QWidget* w : std::initializer_list<QWidget*>{&txtComPort, &txtSettings, &txtPhone, lblComPort, lblSettings, lblPhone})
        w->show();
    SetClientSize(kWideWidth, -1);
    txtComPort.SetFocus();
}

void frmSync::HideSetup()
{
    bSetupShown = false;
    cmdSetup.setText(QStringLiteral("&Setup >>"));
    for (QWidget* w : std::initializer_list<QWidget*>{&txtComPort, &txtSettings, &txtPhone, lblComPort, lblSettings, lblPhone})
        w->hide();
    narrow();
}

void frmSync::cmdSetup_Click()
{
    if (bSetupShown)
        HideSetup();
    else
        ShowSetup();
}

void frmSync::CenterForm()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The area excludes task bars and carries the screen's own offset. On a second screen starting
    // at 1920 and 1920 wide, a window 200 wide goes to 1920 + 860 = 2780.
    const QRect area = screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
}

void frmSync::ShowEvent(const QString& text)
{
    lblEvent->setText(text);
    // Lets the label repaint, but also lets clicks run in the middle of a session. That is why
    // m_inSession guards the Dial, Wait and Close handlers, and why the port may be closed once
    // this call returns.
    DoEvents();
}

void frmSync::CheckFolders()
{
    try {
        for (const QString& folder : {SendFolder(), ReceiveFolder()}) {
            const QString path = folder.left(folder.size() - 1);
            if (!FolderExists(path))
                MakeFolder(path);
        }
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Sub CheckFolders"));
    }
}

void frmSync::BeginSession()
{
    cmdDial.setEnabled(false);
    cmdWait.setEnabled(false);
    cmdSetup.setEnabled(false);
    // Setup goes first because it narrows the window; the session height is set after it. Close
    // stays enabled, so a session can be ended by the user.
    HideSetup();
    SetClientSize(kNarrowWidth, kSessionHeight);
    fraStatus.show();
    CenterForm();
    sErrors.clear();
    heldDeletes.clear();
    bCancelled = false;
    TransferStatus = 0;
    m_inSession = true;
    m_closeAfter = false;
}

void frmSync::finishSession()
{
    // The last call of a session handler. A Close pressed meanwhile only set m_closeAfter, and the
    // window is unloaded here, when no session code is left to run on it.
    m_inSession = false;
    if (m_closeAfter) {
        m_closeAfter = false;
        lblEvent->clear();
        Unload();
    }
}

void frmSync::EnableSessionButtons()
{
    cmdDial.setEnabled(true);
    cmdWait.setEnabled(true);
    cmdSetup.setEnabled(true);
}

void frmSync::addError(long number, const QString& description)
{
    sErrors += QString::number(number) + QLatin1Char(' ') + description + kSyncCrLf;
}

void frmSync::EndSession()
{
    // The port and frmEDT are let go before the boxes below, so the line is not held while a
    // question waits for its answer.
    if (bPortOpened) {
        if (IsLoaded<frmEDT>() && edt().SaxComm1.portOpen())
            edt().SaxComm1.setPortOpen(false);
        bPortOpened = false;
    }
    if (IsLoaded<frmEDT>())
        UnloadForm<frmEDT>();
    ShowEvent(QStringLiteral("Finished!"));
    if (!heldDeletes.empty()) {
        // The caller is not known here: removing several patients is the
        // office's own decision, not the peer's.
        QString lines;
        for (const HeldDelete& h : heldDeletes)
            lines += h.line + kSyncCrLf;
        const int answer = MsgBox(QStringLiteral("The other office removed these patients:") + kSyncCrLf + kSyncCrLf + lines +
                                      kSyncCrLf + QStringLiteral("Remove them here too?"),
                                  vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Remove Patients"));
        if (answer == vbYes) {
            try {
                ApplyHeldDeletes(*gMainDb, heldDeletes);
            } catch (const AppError& e) {
                addError(e.number(), e.description() + QStringLiteral(": ") + lines.trimmed());
            }
        } else {
            for (const HeldDelete& h : heldDeletes)
                addError(dao::errCannotUpdate, QStringLiteral("Patients not removed here: ") + h.line);
        }
        heldDeletes.clear();
    }
    if (!sErrors.isEmpty()) {
        MsgBox(QStringLiteral("The following errors occurred:") + kSyncCrLf + kSyncCrLf + sErrors, vbExclamation,
               QStringLiteral("Errors"));
        sErrors.clear();
    }
}

void frmSync::WaitClockSeconds(int n)
{
    // Waits for the clock's second to change n times, so the first wait may be short: begun at
    // 10.9 seconds, n = 1 ends soon after 11.0, and n = 3 soon after 13.0.
    for (int i = 0; i < n; ++i) {
        const int second = Now().time().second();
        const qint64 start = TickCount();
        // Bounded by ticks as well, should the wall clock be set meanwhile.
        while (Now().time().second() == second && TickCount() - start < 1000)
            IdleWait(kPollMs);
    }
}

void frmSync::logRow(const QString& event, const QString& details)
{
    // The log is HTML, so an angle bracket or ampersand in a path or text has to be escaped to
    // show as itself. Without a loaded frmEDT the row is dropped.
    if (IsLoaded<frmEDT>())
        edt().PrintHTML(event.toHtmlEscaped(), details.toHtmlEscaped(), QString());
}

bool frmSync::lineUp()
{
    return IsLoaded<frmEDT>() && edt().SaxComm1.portOpen() && edt().SaxComm1.carrierDetect();
}

// --- the roles ------------------------------------------------------------------------------------

bool frmSync::DoDial()
{
    frmEDT& e = edt();
    // Redialling is off, so a lost line ends the session. The two sides walk through the exchange
    // step by step, and a new call need not find them at the same step.
    e.RedialOnCarrierLoss = false;
    ShowEvent(QStringLiteral("Initializing"));
    e.CreateLog(QStringLiteral("SYNC-LOG.HTM"), QStringLiteral("Sync"));
    e.Log(QStringLiteral("<TABLE BORDER=2 BGCOLOR=\"#C0C0C0\">"));
    e.SetParam(1, txtComPort.Text());
    e.SetParam(7, txtSettings.Text());
    e.SetParam(2, txtPhone.Text());
    ShowEvent(QStringLiteral("Dialing"));
    return e.Dial();
}

void frmSync::cmdDial_Click()
{
    // Refuses a second start, which can arrive because events are handled during a session, and a
    // start while the modem is in other use.
    if (m_inSession || ModemSessionBusy())
        return;
    BeginSession();
    bool ok = DoDial();
    // The caller sends first and the answering office receives first. If both kept the same order,
    // each would wait for the other. A failed first half skips the second.
    if (ok)
        ok = SyncSend() && SyncReceive();
    if (ok)
        ShowEvent(QStringLiteral("Finished!"));
    EndSession();
    // Must come after EndSession, which itself writes Finished! whatever the outcome.
    if (!ok)
        ShowEvent(QStringLiteral("Failed, Try Again"));
    EnableSessionButtons();
    finishSession();
}

void frmSync::DoWait()
{
    try {
        frmEDT& e = edt();
        e.RedialOnCarrierLoss = false;
        ShowEvent(QStringLiteral("Initializing"));
        e.CreateLog(QStringLiteral("SYNC-LOG.HTM"), QStringLiteral("Sync"));
        e.Log(QStringLiteral("<TABLE BORDER=2 BGCOLOR=\"#C0C0C0\">"));
        e.SetParam(1, txtComPort.Text());
        e.SetParam(7, txtSettings.Text());
        e.SetParam(2, txtPhone.Text());
        ShowEvent(QStringLiteral("Log File Opened"));
        logRow(QStringLiteral("Waiting Started"), QString());
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Sub DoWait"));
        bCancelled = true;
        return;
    }
    DoWaitAndPickUp();
}

void frmSync::DoWaitAndPickUp()
{
    QString step = QStringLiteral("Before PortOpen?");
    QString collected;
    // Tells cmdClose_Click to end the wait through bStopWaiting instead of closing the port under
    // the loop. It is cleared after the try block, so a caught error does not leave it set.
    bWaiting = true;
    try {
        ModemLine& line = edt().SaxComm1;
        if (line.portOpen()) {
            step = QStringLiteral("Before Close Port");
            line.setPortOpen(false);
        }
        const int port = LeadingPortNumber(txtComPort.Text());
        logRow(QStringLiteral("Com Port"), QString::number(port));
        step = QStringLiteral("Before CommPort=") + QString::number(port);
        line.setPortNumber(port);
        ShowEvent(QStringLiteral("Opening Port"));
        step = QStringLiteral("Before Port Open");
        // A port that cannot be opened would wait for a ring that never comes.
        line.setPortOpen(true);
        step = QStringLiteral("After Port Open");
        ShowEvent(QStringLiteral("Waiting for Ring"));
        bPortOpened = true;
        bStopWaiting = false;
        while (!bStopWaiting) {
            // Each read is added to what came before, so RING is found even when it arrives as RI
            // and then NG.
            collected += line.input();
            IdleWait(kPollMs);
            if (collected.contains(QLatin1String("RING"))) {
                ShowEvent(QStringLiteral("Connecting"));
                logRow(QStringLiteral("Ring Detected"), QString());
                // ATA is the Hayes command to answer the call. A ring leaves bCancelled as it was,
                // while Close sets it along with bStopWaiting; this tells the two ends of the loop
                // apart.
                edt().Send(QStringLiteral("ATA\r"));
                bStopWaiting = true;
            }
            if (collected.size() > kRingWindow)
                collected = collected.mid(kRingWindow - 1);
        }
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Sub DoWaitAndPickUp") + kSyncCrLf + step +
                           (step == QLatin1String("After Port Open") ? QLatin1Char(' ') + collected : QString()));
        bCancelled = true;
    }
    bWaiting = false;
}

void frmSync::cmdWait_Click()
{
    if (m_inSession || ModemSessionBusy())
        return;
    BeginSession();
    DoWait();
    bool ok = false;
    if (!bCancelled)
        ok = SyncReceive() && SyncSend();
    if (ok)
        ShowEvent(QStringLiteral("Finished!"));
    EndSession();
    if (!ok)
        ShowEvent(QStringLiteral("Failed, Try Again"));
    EnableSessionButtons();
    finishSession();
}

// --- one file each way ------------------------------------------------------------------------------

bool frmSync::SendAndWait(const QString& word, const QString& answer)
{
    // Sends the word up to three times, waiting with a time-out of 5 for the answer each time. The
    // carrier is tested before each try, so a dropped line ends it at once. A negative result of
    // WaitFor means the answer did not come.
    for (int i = 0; i < 3; ++i) {
        if (!lineUp())
            return false;
        edt().Send(word);
        long timeOut = 5;
        if (edt().WaitFor(answer, timeOut) >= 0)
            return true;
    }
    return false;
}

bool frmSync::SendFile(const QString& folder, const QString& name, const QString& extension)
{
    try {
        const QString path = folder + name + QLatin1Char('.') + extension;
        // A missing file is a normal case: the peer is told NONEWS, and its FINE makes this step a
        // success. So true means the peer has the file or knows there is none.
        if (!QFileInfo(path).isFile())
            return SendAndWait(QStringLiteral("NONEWS"), QStringLiteral("FINE"));
        if (!SendAndWait(QStringLiteral("SEND"), QStringLiteral("READY")))
            return false;
        logRow(QStringLiteral("Uploading"), QStringLiteral("Started; File: ") + path);
        ShowEvent(QStringLiteral("Uploading"));
        TransferStatus = edt().SendByProtocol(path);
        logRow(QStringLiteral("Uploading"), QStringLiteral("Finished; Status: ") + QString::number(TransferStatus));
        ShowEvent(QStringLiteral("Uploading Done"));
        // Only the receiver's word says the file arrived.
        if (!SendAndWait(QStringLiteral("GOTIT?"), QStringLiteral("RECEIVED")))
            return false;
        // Archived last, after the peer's word. A failure before this leaves the file under its
        // name, where SendFile finds it in the next session.
        ArchiveSyncFile(folder, name, extension);
        return true;
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Sub SendFile"));
        return false;
    }
}

bool frmSync::GetFile(const QString& fileName)
{
    try {
        long timeOut = 20;
        // WaitFor gives the place of the word that came: 0 for SEND, 1 for NONEWS, below zero for
        // none in time. Reordering the list would swap the two branches.
        const long word = edt().WaitFor(QStringLiteral("SEND;NONEWS"), timeOut);
        // Silence is a lost peer, not an empty one: only its word says it has nothing.
        if (word < 0)
            return false;
        if (word == 1) {
            edt().Send(QStringLiteral("FINE"));
            WaitClockSeconds(1);
            return true;
        }
        const QString target = ReceiveFolder() + fileName;
        // A file of this name left from an earlier session is not taken for the new one.
        QFile::remove(target);
        edt().Send(QStringLiteral("READY"));
        ShowEvent(QStringLiteral("Downloading"));
        logRow(QStringLiteral("Downloading"), QStringLiteral("Started"));
        // Only the folder is given, so the name comes with the transfer. A file that arrives under
        // another name than fileName fails the test on target below.
        TransferStatus = edt().ReceiveByProtocol(ReceiveFolder().left(ReceiveFolder().size() - 1));
        ShowEvent(QStringLiteral("Downloading Done"));
        logRow(QStringLiteral("Downloading"), QStringLiteral("Finished; Status: ") + QString::number(TransferStatus));
        if (!QFileInfo(target).isFile() || TransferStatus != 0 || !lineUp()) {
            // What a broken transfer left is not the sender's file.
            QFile::remove(target);
            return false;
        }
        timeOut = 10;
        edt().WaitFor(QStringLiteral("GOTIT?"), timeOut);
        edt().Send(QStringLiteral("RECEIVED"));
        WaitClockSeconds(1);
        return true;
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Sub GetFile"));
        return false;
    }
}

// --- the halves ---------------------------------------------------------------------------------------

bool frmSync::SyncSend()
{
    // The order is fixed by the peer's SyncReceive: LOG goes out, COMPARE goes out, MISSING comes
    // back, ADD goes out. LOG comes first so that the peer has applied those changes before it
    // works out what it lacks.
    try {
        const QString send = SendFolder();
        if (!SendFile(send, QStringLiteral("LOG"), QStringLiteral("TXT")))
            return false;
        ShowEvent(QStringLiteral("Processing"));
        CreateFullCompareFile();
        if (!SendFile(send, QStringLiteral("COMPARE"), QStringLiteral("TXT")))
            return false;
        // ADD is made from MISSING, so the peer's answer must be in before it is written. If the
        // peer had none, the two calls below find no file and return.
        if (!GetFile(QStringLiteral("MISSING.TXT")))
            return false;
        ShowEvent(QStringLiteral("Processing"));
        PrepareMissingRecords();
        ArchiveSyncFile(ReceiveFolder(), QStringLiteral("MISSING"), QStringLiteral("TXT"));
        if (!SendFile(send, QStringLiteral("ADD"), QStringLiteral("TXT")))
            return false;
        logRow(QStringLiteral("Sending"), QStringLiteral("*** Successfully Finished ***"));
        return true;
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Sub SyncSend"));
        return false;
    }
}

bool frmSync::SyncReceive()
{
    try {
        // Changes a failed session received but could not apply come first.
        if (QFileInfo(ReceiveFolder() + QStringLiteral("LOG.TXT")).isFile()) {
            // GetFile deletes an old LOG.TXT before receiving, so changes not applied here first
            // would be lost. If they fail again the session stops and the file stays.
            if (!ApplyReceivedFile(QStringLiteral("LOG.TXT")))
                return false;
            ArchiveSyncFile(ReceiveFolder(), QStringLiteral("LOG"), QStringLiteral("TXT"));
        }
        if (!GetFile(QStringLiteral("LOG.TXT")))
            return false;
        ShowEvent(QStringLiteral("Processing"));
        if (!ApplyReceivedFile(QStringLiteral("LOG.TXT")))
            return false;
        ArchiveSyncFile(ReceiveFolder(), QStringLiteral("LOG"), QStringLiteral("TXT"));
        if (!GetFile(QStringLiteral("COMPARE.TXT")))
            return false;
        ShowEvent(QStringLiteral("Processing"));
        if (!PerformFullCompareFile())
            return false;
        ArchiveSyncFile(ReceiveFolder(), QStringLiteral("COMPARE"), QStringLiteral("TXT"));
        if (!SendFile(SendFolder(), QStringLiteral("MISSING"), QStringLiteral("TXT")))
            return false;
        if (!GetFile(QStringLiteral("ADD.TXT")))
            return false;
        ShowEvent(QStringLiteral("Processing"));
        if (!ApplyReceivedFile(QStringLiteral("ADD.TXT")))
            return false;
        ArchiveSyncFile(ReceiveFolder(), QStringLiteral("ADD"), QStringLiteral("TXT"));
        logRow(QStringLiteral("Receiving"), QStringLiteral("*** Successfully Finished ***"));
        return true;
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Sub SyncReceive"));
        return false;
    }
}

// --- the files ------------------------------------------------------------------------------------------

void frmSync::CreateFullCompareFile()
{
    try {
        // A failure here is reported but does not stop SyncSend. If there is no COMPARE.TXT
        // afterwards, SendFile tells the peer NONEWS and the exchange goes on.
        WriteCompareFile(*gMainDb, SendFolder() + QStringLiteral("COMPARE.TXT"));
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("CreateFullCompareFile"));
    }
}

bool frmSync::PerformFullCompareFile()
{
    const QString compare = ReceiveFolder() + QStringLiteral("COMPARE.TXT");
    if (!QFileInfo(compare).isFile())
        return true;  // the peer had nothing to compare
    try {
        WriteMissingFile(*gMainDb, compare, SendFolder() + QStringLiteral("MISSING.TXT"));
    } catch (const AppError& e) {
        // The two numbers mark a damaged file and end the session. Any other error is only shown
        // and counts as answered, so the exchange goes on.
        if (e.number() != vbErrTypeMismatch && e.number() != kErrDamagedCompareFile) {
            ReportError(e, QStringLiteral("PerformFullCompareFile"));
            return true;
        }
        // A damaged file ends the session like any other; it stays to be looked at.
        addError(e.number(), QStringLiteral("COMPARE.TXT not answered: ") + e.description());
        return false;
    }
    return true;
}

void frmSync::PrepareMissingRecords()
{
    const QString missing = ReceiveFolder() + QStringLiteral("MISSING.TXT");
    if (!QFileInfo(missing).isFile())
        return;
    try {
        WriteAddFile(*gMainDb, missing, SendFolder() + QStringLiteral("ADD.TXT"));
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("PrepareMissingRecords"));
    }
}

bool frmSync::ApplyReceivedFile(const QString& fileName)
{
    try {
        // The last argument is true just for ADD.TXT, whatever its case, so this one call serves
        // both kinds of file.
        SyncApplyResult r = ApplySyncFile(*gMainDb, ReceiveFolder() + fileName,
                                          fileName.compare(QLatin1String("ADD.TXT"), Qt::CaseInsensitive) == 0);
        // Errors that ApplySyncFile returns, unlike those it throws, do not fail the file: they
        // are gathered for EndSession and the result is still true, so the caller archives it.
        // Held removals wait there for the user's word.
        for (const QString& e : r.errors)
            sErrors += e + kSyncCrLf;
        for (HeldDelete& h : r.held)
            heldDeletes.push_back(std::move(h));
        return true;
    } catch (const AppError& e) {
        // Nothing of the file was applied; it stays to be applied next time.
        addError(e.number(), fileName + QStringLiteral(" not applied: ") + e.description());
        return false;
    }
}

void frmSync::ArchiveSyncFile(const QString& folder, const QString& name, const QString& extension)
{
    const QString path = folder + name + QLatin1Char('.') + extension;
    if (!QFileInfo(path).isFile())
        return;
    // Read once, so the date and time in the name belong together even at midnight. LOG.TXT
    // archived on 5 March 2024 at 14:07:09 becomes LOG-20240305-140709.TXT.
    const QDateTime now = Now();
    const QString stamp = name + QLatin1Char('-') + now.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') +
                          now.toString(QStringLiteral("HHmmss"));
    // The archives are the record of past exchanges: one of the same second is kept.
    const QString archived = FreeFilePath(folder, stamp, QLatin1Char('.') + extension, 2);
    // A failed rename is raised, and the try blocks of the callers turn it into a failed step.
    // Left unnoticed, a sent file would go out again next time.
    if (!QFile::rename(path, archived))
        RaiseError(75, QStringLiteral("Path/File access error: ") + path, QStringLiteral("ArchiveSyncFile"));
}

// --- closing ----------------------------------------------------------------------------------------------

void frmSync::cmdClose_Click()
{
    // The boxes are saved on every close, in the form Form_Load reads. An empty port box clears
    // the whole entry, settings and phone included.
    if (!txtComPort.Text().isEmpty())
        gTrackChanges = txtComPort.Text() + QLatin1Char('|') + txtSettings.Text() + QLatin1Char('|') + txtPhone.Text();
    else
        gTrackChanges.clear();
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("Track0"), gTrackChanges);
    if (m_inSession) {
        // The session's loop is below this handler: it ends first and then
        // closes the window. A ring wait ends without answering; an exchange
        // under way loses its line and fails.
        m_closeAfter = true;
        if (bWaiting) {
            bStopWaiting = true;
            bCancelled = true;
        } else if (IsLoaded<frmEDT>() && edt().SaxComm1.portOpen()) {
            edt().SaxComm1.setPortOpen(false);
        }
        return;
    }
    if (bPortOpened) {
        if (IsLoaded<frmEDT>() && edt().SaxComm1.portOpen())
            edt().SaxComm1.setPortOpen(false);
        bPortOpened = false;
        if (IsLoaded<frmEDT>())
            UnloadForm<frmEDT>();
    }
    lblEvent->clear();
    Unload();
}

void frmSync::cmdClosePort_Click()
{
    QString step = QStringLiteral("Before Load frmEDT");
    try {
        frmEDT& e = edt();
        step = QStringLiteral("Before PortOpen=True?");
        if (e.SaxComm1.portOpen()) {
            step = QStringLiteral("Before Close Port");
            e.SaxComm1.setPortOpen(false);
        }
        const int port = LeadingPortNumber(txtComPort.Text());
        step = QStringLiteral("Before CommPort=") + QString::number(port);
        e.SaxComm1.setPortNumber(port);
        step = QStringLiteral("Before PortOpen=False?");
        // The port named in the box is opened once and closed again at once, which leaves it
        // closed whatever state it was in. A port that cannot be opened is reported with the step
        // reached.
        if (!e.SaxComm1.portOpen()) {
            step = QStringLiteral("Before Open Port");
            e.SaxComm1.setPortOpen(true);
        }
        step = QStringLiteral("Before Close Port");
        e.SaxComm1.setPortOpen(false);
        step = QStringLiteral("Before Unload frmEDT");
        UnloadForm<frmEDT>();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Close Port Command") + kSyncCrLf + step);
        if (IsLoaded<frmEDT>())
            UnloadForm<frmEDT>();
        return;
    }
    MsgBox(QStringLiteral("Port is closed."), vbInformation, QStringLiteral("Close Port"));
}
