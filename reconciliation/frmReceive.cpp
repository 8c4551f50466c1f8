/*
 * Fetches the ministry's answer files by disk, modem or an inbound folder, reads them, and lists
 * those already in the download folder. cmdStart_Click settles the source and the print options,
 * then enters the busy state and calls one of the three Receive methods or reads the file selected
 * in the list. Each road sets sFilePath before it calls LoadData, which passes the options to the
 * shared reader and returns what became of the file; the Receive methods use that answer to mark
 * or record it. Errors raised on the way come back to cmdStart_Click, which reports them with
 * m_errorDetails.
 */
#include "reconciliation/frmReceive.h"
#include "claims/entry/ClaimListsReload.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/RandomData.h"
#include "core/WindowLook.h"
#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"
#include "core/modFiles.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/OwnerFiles.h"
#include "platform/Process.h"
#include "platform/db/Dao.h"
#include "reconciliation/DiskAnswers.h"
#include "reconciliation/ReceiveFiles.h"
#include "reconciliation/ReceiveHelpers.h"
#include "reference/frmAppDoctors.h"
#include "submission/DisketteDrive.h"
#include "submission/frmEDT.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <functional>
#include <vector>

namespace {

constexpr int kClientWidth = 5190, kClientHeight = 4965;
constexpr int kMostEDTFiles = 50;
// PollInbound tests its counter before raising it, so 0 to 20 gives 21 rounds when no file comes.
constexpr int kLastPollRound = 20;
// Looks for a delivery marker, about one second apart, before a file is left for a later run.
constexpr int kMarkerChecks = 10;
// Raised by ReceiveFromDisk when it has no folder, and turned into the kInsertDisk message by
// cmdStart_Click.
constexpr long kBadFileName = 52;
const QString kInsertDisk = QStringLiteral("Please make sure that the\r\nOHIP Remittance Advice\r\ndisk is properly inserted.");

// The position is the list index that gSubmitMethod and cmdStart_Click work with, and
// txtMethod_Change knows the disk entry by its leading 3. Neither the order nor that first
// character can change without them.
const char* const kMethods[] = {"3.5'' Disk(s)", "EDT / Phone Dial-Up", "EDT / Internet"};
const char* const kPrintCaptions[] = {"Print &Entire Remittance Advice File", "Print &Rejected Claims",
                                      "Print OHIP &Messages", "Print Sub-&totals after each Claim"};

bool* PrintGlobal(int index)
{
    // Same order as kPrintCaptions and chkPrint: one index ties box, caption and setting together.
    // Any other index gives null.
    bool* globals[] = {&gPrintEntireRA, &gPrintRejectedClaims, &gPrintRAMessages, &gPrintRASubtotals};
    return index >= 0 && index < 4 ? globals[index] : nullptr;
}

QLabel* AddCaption(const QString& text, QWidget* parent, int left, int top, int width)
{
    // The label starts 45 twips lower than asked, so a caller can pass the same top as for the box
    // beside it. The parent owns the label.
    auto* label = new QLabel(text, parent);
    MoveTwips(label, left, top + 45, width, 255);
    return label;
}

// Takes the text up to the first comma off the front of list.
QString TakeFront(QString& list)
{
    // From "A1,B2," two calls give "A1" and "B2" and leave the list empty. Without a comma the
    // whole rest is taken, so a loop over the list comes to an end.
    const qsizetype comma = list.indexOf(QLatin1Char(','));
    if (comma < 0) {
        const QString id = list;
        list.clear();
        return id;
    }
    const QString id = list.left(comma);
    list = list.mid(comma + 1);
    return id;
}

// The ministry's rejections of whole claim files on drive A:, which no
// reader here takes, named with what they mean; ends with a line end.
QString RejectsNotRead(const QStringList& names)
{
    return names.size() == 1
               ? names.front() + QStringLiteral(" is the ministry's rejection of a whole claim file and is not read here: "
                                                "none of that file's claims was accepted, and they must be sent again.\r\n")
               : diskette::NamesForMessage(names) +
                     QStringLiteral(" are the ministry's rejections of whole claim files and are not read here: none of "
                                    "those files' claims was accepted, and they must be sent again.\r\n");
}

QString Paragraph(const QString& text, const QString& paragraph)
{
    // Messages are joined with an empty line between them; the first one gets no gap before it.
    return text.isEmpty() ? paragraph : text + QStringLiteral("\r\n\r\n") + paragraph;
}

// The value of credential row name, trimmed; null when there is none.
QString CredentialRow(const QString& name)
{
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ParamValue From edtparams Where ParamName = ?"), {name},
                                     dao::dbOpenSnapshot);
    // A missing row and a NULL value both come back as a null string, so one isEmpty test in the
    // caller covers them and a blank value alike.
    if (rs->EOF_())
        return QString();
    const QVariant v = rs->Fields(0);
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Leaves the busy state however Start ends.
class BusyGuard {
public:
    explicit BusyGuard(std::function<void(bool)> set) : m_set(std::move(set)) { m_set(true); }
    ~BusyGuard() { m_set(false); }
    // A copy would clear the busy state when it was destroyed, while the original was still at
    // work.
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    std::function<void(bool)> m_set;
};

}  // namespace

frmReceive::frmReceive(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmReceive"));
    SetBorderStyle(vbBSNone);
    DrawTitleBand(this, QStringLiteral("Reconcile"));
    SetClientSize(kClientWidth, kClientHeight);

    tabReconcile.Move(120, 540, 4950, 3780);
    QWidget* reconcile = tabReconcile.AddTab(QStringLiteral("Rec&oncile"));
    QWidget* existing = tabReconcile.AddTab(QStringLiteral("E&xisting Files"));

    // --- the progress panel, under the frame that hides it ------------------------------
    lblBorder = new QLabel(reconcile);
    lblBorder->setObjectName(QStringLiteral("lblBorder"));
    lblBorder->setFrameShape(QFrame::Box);
    lblBorder->setAutoFillBackground(true);
    MoveTwips(lblBorder, 120, 120, 4620, 3120);
    lblHeader = new QLabel(QStringLiteral("Reconcile"), reconcile);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    lblHeader->setAlignment(Qt::AlignCenter);
    lblHeader->setAutoFillBackground(true);
    QFont bold = lblHeader->font();
    bold.setBold(true);
    lblHeader->setFont(bold);
    MoveTwips(lblHeader, 135, 135, 4590, 315);
    lblHeaderLine = new QLabel(reconcile);
    lblHeaderLine->setObjectName(QStringLiteral("lblHeaderLine"));
    lblHeaderLine->setFrameShape(QFrame::HLine);
    MoveTwips(lblHeaderLine, 135, 450, 4590, 30);
    lblWait = new QLabel(QStringLiteral("Please Wait"), reconcile);
    lblWait->setObjectName(QStringLiteral("lblWait"));
    lblWait->setAlignment(Qt::AlignCenter);
    MoveTwips(lblWait, 240, 1200, 4380, 255);
    lblCount = new QLabel(reconcile);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblCount->setAlignment(Qt::AlignCenter);
    MoveTwips(lblCount, 240, 1680, 4380, 255);

    // --- the choices ---------------------------------------------------------------
    fraMain = new QFrame(reconcile);
    fraMain->setObjectName(QStringLiteral("fraMain"));
    // The frame is created after the progress labels, so it lies on top of them, and it has to
    // paint its background or they would show through. SetBusy hides it to bring them into view.
    fraMain->setAutoFillBackground(true);
    MoveTwips(fraMain, 60, 60, 4740, 3240);
    txtMethod = new CoolBox(fraMain, QStringLiteral("txtMethod"));
    txtMethod->Move(1560, 180, 2940, 315);
    txtMethod->SetHasDropDown(true);
    txtMethod->SetHasPullDown(true);
    lblMethod = AddCaption(QStringLiteral("Reconcile &from"), fraMain, 120, 180, 1380);
    lblMethod->setBuddy(txtMethod->textBox());
    txtDoctor = new CoolBox(fraMain, QStringLiteral("txtDoctor"));
    txtDoctor->Move(1560, 600, 2940, 315);
    txtDoctor->SetHasPullDown(true);
    lblDoctor = AddCaption(QStringLiteral("&Doctor"), fraMain, 120, 600, 1380);
    lblDoctor->setBuddy(txtDoctor->textBox());
    for (int i = 0; i < 4; ++i) {
        auto* box = chkPrint.Add(i, new QCheckBox(QString::fromLatin1(kPrintCaptions[i]), fraMain));
        box->setObjectName(QStringLiteral("chkPrint"));
        MoveTwips(box, 120, 1200 + 450 * i, 4440, 315);
        // clicked is sent for the user's clicks and not for setChecked, so filling the boxes in
        // Form_Activate does not write back to the settings.
        connect(box, &QCheckBox::clicked, this, [this, i] { chkPrint_Click(i); });
    }

    // --- the earlier downloads ---------------------------------------------------------
    gridFiles = new FlexGrid(existing, QStringLiteral("gridFiles"));
    gridFiles->Move(120, 120, 4680, 3180);
    lblNoFiles = new QLabel(QStringLiteral("You have no previously downloaded files."), existing);
    lblNoFiles->setObjectName(QStringLiteral("lblNoFiles"));
    lblNoFiles->setAlignment(Qt::AlignCenter);
    lblNoFiles->setWordWrap(true);
    MoveTwips(lblNoFiles, 120, 1380, 4680, 495);
    // Shares the page with the grid; LoadFileList shows the one that applies.
    lblNoFiles->hide();

    cmdStart.setObjectName(QStringLiteral("cmdStart"));
    cmdClose.setObjectName(QStringLiteral("cmdClose"));
    for (QPushButton* button : {&cmdStart, &cmdClose})
        button->setAutoDefault(false);
    MoveTwips(&cmdStart, 2400, 4440, 1260, 375);
    MoveTwips(&cmdClose, 3780, 4440, 1260, 375);
    SetDefaultButton(&cmdStart);
    SetCancelButton(&cmdClose);
    // Lets the form see keys before the focused control does, which Form_KeyPress needs to catch a
    // key meant for the Start button.
    SetKeyPreview(true);

    connect(&tabReconcile, &TabStrip::Click, this, &frmReceive::tabReconcile_Click);
    connect(txtMethod, &CoolBox::KeyPress, this, &frmReceive::txtMethod_KeyPress);
    // A change of the text and a choice from the list both have to refresh the doctor box, so they
    // share one slot.
    connect(txtMethod, &CoolBox::Change, this, &frmReceive::txtMethod_Change);
    connect(txtMethod, &CoolBox::Click, this, &frmReceive::txtMethod_Change);
    connect(txtDoctor, &CoolBox::KeyPress, this, &frmReceive::txtDoctor_KeyPress);
    connect(txtDoctor, &CoolBox::PullDown, this, &frmReceive::txtDoctor_PullDown);
    connect(&cmdStart, &QPushButton::clicked, this, &frmReceive::cmdStart_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmReceive::cmdClose_Click);
    connect(gridFiles, &FlexGrid::MouseDown, this,
            [this](short& b, short& s, float& x, float& y) { gridFiles_MouseDown(b, s, x, y); });
    connect(gridFiles, &FlexGrid::DblClick, this, &frmReceive::gridFiles_DblClick);
    connect(gridFiles, &FlexGrid::KeyPress, this, &frmReceive::gridFiles_KeyPress);
}

frmReceive::~frmReceive() = default;

// --- loading and activation ---------------------------------------------------------------

void frmReceive::Form_Load()
{
    for (const char* method : kMethods)
        txtMethod->AddItem(QString::fromLatin1(method));
    // A stored method outside 0 to 2 falls back to the first entry, the disk.
    txtMethod->SetListIndex(gSubmitMethod >= 0 && gSubmitMethod <= 2 ? int(gSubmitMethod) : 0);
    // Called by hand so that the doctor box fits the method from the start, whether or not setting
    // the index sends an event.
    txtMethod_Change();
    txtDoctor->SetText(gLastDoctorReconcile);

    SetupGrid(gridFiles, 4);
    const char* headers[] = {"File Name", "File Name", "Provider", "Date"};
    const int widths[] = {0, 1260, 1590, 1260};
    const int align[] = {flexAlignLeftCenter, flexAlignLeftCenter, flexAlignCenterCenter, flexAlignCenterCenter};
    for (int col = 0; col < 4; ++col)
        SetGridColumn(gridFiles, col, QString::fromLatin1(headers[col]), widths[col], align[col]);
    // The path column is hidden but filled: CurrentFilePath takes the full path of the selected
    // row from it.
    gridFiles->SetColWidth(colPath, 0);
    gridFiles->SetRowHeight(0, 300);
    gridFiles->SetRowHeightMin(240);
    FormatGridHeader(gridFiles, false);

    SetWidgetBackColor(*lblBorder, gFieldColor);
    SetWidgetBackColor(*lblHeader, gHeaderColor);
    // Makes the next click on the Existing Files page build the list afresh.
    bFilesListed = false;
    bNoReconcile = false;
}

void frmReceive::Form_Activate()
{
    if (!CheckWindowAccess(this))
        return;
    KeepFormOnScreen(this);
    // Read again at each activation, so settings changed elsewhere show up here. PrintGlobal gives
    // a pointer for all of 0 to 3, so the result needs no test.
    for (int i = 0; i < 4; ++i)
        chkPrint[i].setChecked(*PrintGlobal(i));
    // setChecked does not run chkPrint_Click, so the rule has to be applied here as well.
    ApplyPrintRule();
    if (cmdStart.isVisible() && cmdStart.isEnabled())
        cmdStart.setFocus();
}

void frmReceive::Form_KeyPress(short& KeyAscii)
{
    // The key counts while Start has the focus; an x typed into one of the boxes is left to that
    // box.
    if (focusWidget() == &cmdStart)
        cmdStart_KeyPress(KeyAscii);
}

// --- boxes -------------------------------------------------------------------------------------

void frmReceive::ApplyPrintRule()
{
    // Box 1 is open without the entire print, box 3 with it. A disabled box keeps its check mark,
    // which is why cmdStart_Click also asks whether box 1 is enabled.
    const bool entire = chkPrint[0].isChecked();
    chkPrint[1].setEnabled(!entire);
    chkPrint[3].setEnabled(entire);
}

void frmReceive::chkPrint_Click(int Index)
{
    if (bool* global = PrintGlobal(Index))
        *global = chkPrint[Index].isChecked();
    if (Index == 0)
        ApplyPrintRule();
}

void frmReceive::txtMethod_KeyPress(short& KeyAscii)
{
    if (KeyAscii == 'e' || KeyAscii == 'E')
        txtMethod->SetListIndex(methodEDT);
    else if (KeyAscii == 'd' || KeyAscii == 'D' || KeyAscii == '3')
        txtMethod->SetListIndex(methodDisk);
    // Every key is swallowed, so no free text gets into the box: e chooses EDT, d or 3 the disk,
    // and other keys leave the choice alone.
    KeyAscii = 0;
    txtMethod_Change();
}

void frmReceive::txtMethod_Change()
{
    const bool disk = txtMethod->Text().startsWith(QLatin1Char('3'));
    // The disk road does not use the doctor ids, so their box is hidden for it.
    txtDoctor->setVisible(!disk);
    lblDoctor->setVisible(!disk);
}

void frmReceive::txtDoctor_KeyPress(short& KeyAscii)
{
    // Raises a to z by their distance from 'a': 'b' (98) becomes 98 - 97 + 65 = 66, 'B'. Digits,
    // commas and control keys pass unchanged.
    if (KeyAscii >= 'a' && KeyAscii <= 'z')
        KeyAscii = short(KeyAscii - 'a' + 'A');
}

void frmReceive::txtDoctor_PullDown()
{
    frmAppDoctors& picker = FormInstance<frmAppDoctors>();
    const QPoint below = txtDoctor->mapTo(this, QPoint(0, txtDoctor->height()));
    // The box's lower left corner is mapped into the window, turned into twips and added to the
    // window's own place, so the picker opens right under the box.
    picker.Move(Left() + PixelsToTwips(below.x()) + 15, Top() + PixelsToTwips(below.y()));
    picker.bSingleSelect = false;
    picker.sDoctors = txtDoctor->Text();
    picker.Show(vbModal);
    // The modal Show returns when the picker is closed; its choice has to be taken over before the
    // picker is unloaded.
    txtDoctor->SetText(picker.sDoctors);
    UnloadForm<frmAppDoctors>();
}

void frmReceive::cmdStart_KeyPress(short& KeyAscii)
{
    if (KeyAscii != 'x')
        return;
    KeyAscii = 0;
    // The switch stays as set until x is pressed again or Form_Load runs, and LoadData hands it to
    // the reader with each file.
    bNoReconcile = !bNoReconcile;
    MsgBox(bNoReconcile ? QStringLiteral("will NOT reconcile") : QStringLiteral("WILL reconcile"), vbInformation);
}

void frmReceive::cmdClose_Click()
{
    // The window is hidden and not unloaded here, so the grid, bFilesListed and the no-reconcile
    // switch keep their state.
    Hide();
}

void frmReceive::tabReconcile_Click(short)
{
    // Listing waits for the first visit to the page, because DescribeDownloadedFile has to run for
    // the files of the whole folder.
    if (tabReconcile.Tab() == pageExisting && !bFilesListed) {
        LoadFileList();
        bFilesListed = true;
    }
}

// --- the file reader ---------------------------------------------------------------------------

LoadDataResult frmReceive::LoadData()
{
    // sFilePath must be set by the caller. The print choices are the ones cmdStart_Click copied,
    // not the present state of the boxes, and the two labels of the progress panel go along to the
    // reader.
    LoadDataInputs in;
    in.sFilePath = sFilePath;
    in.bPrintEntire = bPrintEntire;
    in.bPrintRejected = bPrintRejected;
    in.bNoReconcile = bNoReconcile;
    in.lblWait = lblWait;
    in.lblCount = lblCount;
    LoadDataResult result = ::LoadData(in);
    // frmEnrolSumm::ProcessFile deletes an enrolment archive once its report has been shown, so
    // the list would otherwise keep a row for a file that is gone.
    if (result.kind == MinistryFileKind::Enrolment)
        LoadFileList();
    // What a remittance advice paid or an error report refused shows on the
    // claim lists at once.
    if (result.bOpened &&
        (result.kind == MinistryFileKind::Remittance || result.kind == MinistryFileKind::ErrorReport))
        ReloadClaimLists();
    return result;
}

// --- Start ---------------------------------------------------------------------------------------

void frmReceive::SetBusy(bool busy)
{
    // m_busy lets cmdStart_Click turn away a second start even if one gets past the disabled
    // button. The tabs are locked too, so the progress panel stays in front.
    m_busy = busy;
    tabReconcile.tabBar()->setEnabled(!busy);
    cmdStart.setEnabled(!busy);
    cmdClose.setEnabled(!busy);
    fraMain->setEnabled(!busy);
    fraMain->setVisible(!busy);
}

bool frmReceive::CheckDoctorBox()
{
    const QString text = txtDoctor->Text().trimmed();
    if (text.isEmpty()) {
        MsgBox(QStringLiteral("You must select a doctor."), vbExclamation, QStringLiteral("Error"));
        return false;
    }
    // Empty pieces are refused, so "A1,,B2" and "A1," both fail here, before any call is made. The
    // first bad piece ends the check, and one message is shown.
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString id = piece.trimmed();
        if (id.isEmpty()) {
            MsgBox(QStringLiteral("Invalid doctor selected.\r\nPlease re-enter your selection."), vbExclamation,
                   QStringLiteral("Error"));
            return false;
        }
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DoctorID From doctors Where DoctorID = ?"), {id},
                                         dao::dbOpenSnapshot);
        if (rs->EOF_()) {
            MsgBox(id + QStringLiteral(" is not a valid Doctor ID.\r\nPlease re-enter your selection."), vbExclamation,
                   QStringLiteral("Error"));
            return false;
        }
    }
    return true;
}

void frmReceive::cmdStart_Click()
{
    if (m_busy)
        return;
    // Copied before the busy state begins: SetBusy disables the frame, and isEnabled would then
    // answer false for box 1 as well.
    bPrintEntire = chkPrint[0].isChecked();
    bPrintRejected = chkPrint[1].isChecked() && chkPrint[1].isEnabled();
    const bool existingRoad = tabReconcile.Tab() == pageExisting;
    // Nothing listed: nothing to read.
    if (existingRoad && CurrentFilePath().isEmpty())
        return;
    const int method = txtMethod->ListIndex();
    m_errorDetails.clear();
    // Checked ahead of the busy state, so the doctor box can be corrected at once, and in a try of
    // its own because the id lookup can raise AppError. The Internet road is not checked here;
    // ReceiveByInternet looks at the ids itself.
    try {
        if (!existingRoad && method == methodEDT && !CheckDoctorBox())
            return;
    } catch (const AppError& e) {
        ReportError(e, QString());
        return;
    }
    QString path;
    if (existingRoad) {
        path = CurrentFilePath();
        // The progress panel is on the Reconcile page, so that page has to come to the front.
        tabReconcile.SetTab(pageReconcile);
    } else {
        // Form_Load puts this text back into the doctor box. It is stored on the disk road too,
        // although the box is hidden then.
        gLastDoctorReconcile = txtDoctor->Text().trimmed();
    }

    // Declared outside the try, so the busy state lasts through the message boxes of the catch
    // blocks and ends when the method returns.
    BusyGuard busy([this](bool on) { SetBusy(on); });
    try {
        if (existingRoad) {
            sFilePath = path;
            LoadData();
        } else if (method == methodDisk) {
            ReceiveFromDisk();
        } else if (method == methodEDT) {
            ReceiveByEDT();
        } else if (method == methodInternet) {
            ReceiveByInternet();
        }
    } catch (const AppError& e) {
        // Number 52 is shown as a request to insert the disk. Other errors go out with
        // m_errorDetails, the stage mark that PollInbound leaves behind when it is cut short.
        if (e.number() == kBadFileName)
            MsgBox(kInsertDisk, vbExclamation, QStringLiteral("Disk Error"));
        else
            ReportError(e, m_errorDetails);
    } catch (const std::exception& e) {
        ReportError(e, m_errorDetails);
    }
}

void frmReceive::ReceiveFromDisk()
{
    QString folder;
    QString looked;
    // When onDiskFolder is set, it names the folder in place of the drive search. looked then
    // stays empty, so no other folder is offered, and an empty answer ends in error 52 below.
    if (onDiskFolder) {
        folder = onDiskFolder();
    } else {
        const diskette::DriveSearch drive = diskette::FindDrive();
        folder = drive.folder;
        looked = drive.looked;
    }
    if (folder.isEmpty() && !looked.isEmpty()) {
        // Drive A: itself was not found: the office may name its folder now.
        if (!diskette::OfferDriveFolder(kInsertDisk + QStringLiteral("\r\n") + looked, QStringLiteral("Disk Error")))
            return;
        // The folder chosen is drive A: now, and is looked at as drive A: is.
        const diskette::DriveSearch drive = diskette::FindDrive();
        if (drive.folder.isEmpty()) {
            MsgBox(kInsertDisk + QStringLiteral("\r\n") + drive.looked, vbExclamation, QStringLiteral("Disk Error"));
            return;
        }
        folder = drive.folder;
    }
    if (folder.isEmpty())
        RaiseError(kBadFileName, QStringLiteral("Bad file name or number"), QStringLiteral("Receive"));
    const DiskAnswer pick = PickDiskAnswer(folder);
    if (pick.name.isEmpty()) {
        // With nothing to read, the message tells an empty folder from one that holds other files,
        // and names any rejections of whole claim files.
        MsgBox(QStringLiteral("There is no file from the ministry on drive A: (") + folder +
                   (pick.rejects.isEmpty() ? QStringLiteral(").\r\n")
                                           : QStringLiteral(") to read.\r\n") + RejectsNotRead(pick.rejects)) +
                   (pick.contents.isEmpty()
                        ? QStringLiteral("The folder is empty.")
                        : QStringLiteral("It holds ") + diskette::NamesForMessage(pick.contents) + QLatin1Char('.')),
               vbExclamation, QStringLiteral("Disk Error"));
        // Recorded after the message, so a rejection does not count as named before the user was
        // told.
        RecordDiskRejectsNamed(folder, pick.rejectsNew);
        return;
    }
    sFilePath = folder + pick.name;
    // Told once, then again with the files read before: its claims were not accepted.
    const QString rejectsNew = pick.rejectsNew.isEmpty() ? QString() : RejectsNotRead(pick.rejectsNew);
    if (!pick.passedOver.isEmpty()) {
        // A damaged or unreadable answer must not keep the ones after it from being read.
        const bool allUnreadable = pick.passedOverUnreadable.size() == pick.passedOver.size();
        // A single name is given with its date. Several names go without one, and their wording
        // depends on whether all, none or some of them were unreadable: with one unreadable file
        // out of three, the last text is used.
        QString why;
        if (pick.passedOver.size() == 1)
            why = pick.passedOver.front() +
                  (allUnreadable ? QStringLiteral(" on drive A: could not be read on ")
                                 : QStringLiteral(" on drive A: was refused by its reader on ")) +
                  FormatShortDate(pick.passedOverOn.date()) + QStringLiteral(" and is passed over.\r\n");
        else
            why = diskette::NamesForMessage(pick.passedOver) +
                  (allUnreadable ? QStringLiteral(" on drive A: could not be read before and are passed over.\r\n")
                   : pick.passedOverUnreadable.isEmpty()
                       ? QStringLiteral(" on drive A: were refused by their readers before and are passed over.\r\n")
                       : QStringLiteral(" on drive A: were refused by their readers or could not be read before and are "
                                        "passed over.\r\n"));
        MsgBox(why + rejectsNew + pick.name + QStringLiteral(" is read now."), vbInformation, QStringLiteral("Reconcile"));
    } else if (pick.readBefore && (!pick.readerTells || !rejectsNew.isEmpty())) {
        // Reached when nothing was passed over and the picked file was read before. With
        // readerTells set, it appears just when a new rejection has to be named. The text lists
        // all rejections on the disk, not the new ones alone.
        MsgBox(QStringLiteral("Every file from the ministry on drive A: ") +
                   (pick.rejects.isEmpty() ? QString() : QStringLiteral("that is read here ")) +
                   (pick.anyRefused ? QStringLiteral("was read before or refused by its reader.\r\n")
                                    : QStringLiteral("was read before.\r\n")) +
                   (pick.rejects.isEmpty() ? QString() : RejectsNotRead(pick.rejects)) + pick.name +
                   (pick.unreadable ? QStringLiteral(", which could not be read on ")
                    : pick.refused  ? QStringLiteral(", refused on ")
                                    : QStringLiteral(", read on ")) +
                   FormatShortDate(pick.readOn.date()) +
                   (pick.refused ? QStringLiteral(", is read again.") : QStringLiteral(", is shown again.")),
               vbInformation, QStringLiteral("Reconcile"));
    } else if (!rejectsNew.isEmpty()) {
        MsgBox(rejectsNew + pick.name + QStringLiteral(" is read now."), vbInformation, QStringLiteral("Reconcile"));
    }
    // Done after the messages and before the reading, so an error raised by LoadData does not make
    // the same rejections count as new again.
    RecordDiskRejectsNamed(folder, pick.rejectsNew);
    const LoadDataResult read = LoadData();
    // The first flag that holds decides what is recorded. With none of them, or when LoadData
    // raises an error, this run records nothing about the file.
    if (read.bReadThrough)
        RecordDiskAnswerRead(sFilePath, read.lSize);
    else if (read.bRefused)
        RecordDiskAnswerRefused(sFilePath, read.lSize);
    else if (read.bUnreadable)
        RecordDiskAnswerUnreadable(sFilePath);
}

void frmReceive::ReceiveByEDT()
{
    const QString download = FolderNoCase(GetAppPath(), QStringLiteral("DownLoad"));
    QString doctors = txtDoctor->Text().trimmed();
    if (!doctors.endsWith(QLatin1Char(',')))
        doctors += QLatin1Char(',');
    if (ModemSessionBusy())
        return;

    // From here on the ways out of this method unload the EDT form first, the error path included.
    frmEDT& edt = FormInstance<frmEDT>();
    if (!edt.LoadDefaults(QStringLiteral("EDT-LOG.HTM"), QStringLiteral("Reconciliation"))) {
        UnloadForm<frmEDT>();
        MsgBox(QStringLiteral("You must complete the EDT Setup first."), vbExclamation, QStringLiteral("Error"));
        return;
    }
    QString errors;
    try {
        // One whole call per doctor, from dialling to hanging up: "A1,B2," makes two calls.
        // Failures are gathered in errors and shown together after the last call.
        while (!doctors.trimmed().isEmpty()) {
            edt.DownloadPath = download;
            lblCount->setText(QStringLiteral("Dialing..."));
            // Dialling and the DataPac log-on do not depend on the doctor, so a failure in either
            // ends the loop and the remaining ids are not tried.
            if (!edt.Dial()) {
                errors = Paragraph(errors, edt.iEDTError == 68
                                               ? QStringLiteral("Could not access the modem.\r\n\r\nPlease check that the "
                                                                "modem port setting is correct,\r\nand there is no other "
                                                                "software using the modem.")
                                               : QStringLiteral("Could not connect.\r\n\r\nReason: ") + edt.sEDTError);
                edt.HangUp();
                break;
            }
            lblCount->setText(QStringLiteral("Logging on to Bell DataPac..."));
            if (!edt.LogonDataPac()) {
                errors = Paragraph(errors, QStringLiteral("Could not log on to Bell DataPac.\r\n\r\nReason: ") + edt.sEDTError +
                                               QStringLiteral("\r\n\r\nPlease check the DataPac (NUI) User ID and "
                                                              "Password settings,\r\nor try again later."));
                edt.HangUp();
                break;
            }
            // Taken off the list once the line is up. A log-on or download failure from here on is
            // noted under this id, and the loop goes on with the next doctor.
            const QString id = TakeFront(doctors).trimmed();
            lblCount->setText(QStringLiteral("Logging on to GONet (") + id + QStringLiteral(")..."));
            if (edt.LogonGoNet(id)) {
                lblCount->setText(QStringLiteral("Checking for files (") + id + QStringLiteral(")..."));
                if (!edt.Download())
                    errors = Paragraph(errors, id + QStringLiteral(": Could not download the files.\r\n\r\nReason: ") +
                                                   edt.sEDTError);
                lblCount->setText(QStringLiteral("Logging out (") + id + QStringLiteral(")..."));
                edt.Logout();
            } else {
                errors = Paragraph(errors, id + QStringLiteral(": Could not log on to GONet.\r\n\r\nReason: ") + edt.sEDTError +
                                               QStringLiteral("\r\n\r\nPlease check the GONet User ID and Password "
                                                              "settings,\r\nor try again later."));
            }
            lblCount->setText(QStringLiteral("Hanging up..."));
            edt.HangUp();
            lblCount->setText(QStringLiteral("EDT Finished!"));
            // Five seconds between two calls, and no wait after the last one.
            if (!doctors.trimmed().isEmpty())
                PauseSeconds(5);
        }
    } catch (...) {
        // The form is unloaded before the error travels on to cmdStart_Click, which reports it.
        UnloadForm<frmEDT>();
        throw;
    }
    UnloadForm<frmEDT>();

    // Errors do not end the method: whatever did arrive is still processed below. No is the
    // default answer, so Enter skips the log.
    if (!errors.isEmpty() &&
        MsgBox(errors + QStringLiteral("\r\n\r\nWould you like to view the log file?"),
               vbYesNo | vbExclamation | vbDefaultButton2, QStringLiteral("EDT Error")) == vbYes)
        Processes().openWithDesktop(GetAppPath() + QStringLiteral("EDT-LOG.HTM"));

    // Asks the folder and not the session, so files that an earlier run left unmarked can come up
    // again. The second argument hands over the limit of 50.
    const QStringList files = UnreadFiles(download, kMostEDTFiles);
    if (files.isEmpty()) {
        // When errors were shown already, saying that no files were available would hide the real
        // reason, so the method ends quietly.
        if (errors.isEmpty())
            MsgBox(QStringLiteral("No files were\r\navailable for download.\r\n\r\nPlease check again later."),
                   vbInformation, QStringLiteral("Finished"));
        return;
    }
    const QString n = QString::number(files.size());
    MsgBox(QStringLiteral("Successfully downloaded ") + n + QStringLiteral(" files."), vbInformation,
           QStringLiteral("Download"));
    for (qsizetype c = 0; c < files.size(); ++c) {
        MsgBox(QStringLiteral("Press Enter to process file ") + files[c] + QStringLiteral("\r\n(") +
                   QString::number(c + 1) + QStringLiteral(" out of ") + n + QLatin1Char(')'),
               vbInformation, QStringLiteral("Reconcile"));
        sFilePath = download + files[c];
        // A file that was not read through stays unmarked for the next run.
        if (LoadData().bReadThrough)
            MarkProcessed(download, files[c]);
    }
}

void frmReceive::ReceiveByInternet()
{
    const QString app = GetAppPath();
    FolderNoCase(app, QStringLiteral("OutboundSubmission"));
    const QString inbound = FolderNoCase(app, QStringLiteral("InboundSubmission"));
    FolderNoCase(inbound, QStringLiteral("Done"));
    FolderNoCase(inbound, QStringLiteral("Ok"));
    FolderNoCase(app, QStringLiteral("DownLoad"));

    QString doctors = txtDoctor->Text().trimmed();
    if (doctors.isEmpty()) {
        MsgBox(QStringLiteral("Please Select a Doctor."), vbOKOnly);
        return;
    }
    doctors += QLatin1Char(',');
    while (!doctors.isEmpty()) {
        QString id = TakeFront(doctors).trimmed();
        doctors = doctors.trimmed();
        // Stray commas are passed over: "A1,,B2" handles A1 and then B2.
        if (id.isEmpty())
            continue;
        // A value of one to three characters is taken as the id of another provider whose
        // credentials apply. If row "AB1" holds "CD", id becomes "CD" and the user id comes from
        // row "CD1". A longer value is the user id itself, and the second lookup simply reads the
        // same row again. One such step is followed, not a chain.
        const QString alias = CredentialRow(id + QLatin1Char('1'));
        if (!alias.isEmpty() && alias.size() <= 3)
            id = alias;
        const QString user = CredentialRow(id + QLatin1Char('1'));
        // The user id names a file: only a plain name may.
        if (user.isEmpty() || !IsPlainFileName(user)) {
            MsgBox(QStringLiteral("EDT setup incomplete for this Provider."), vbExclamation);
            // A provider without a usable user id is skipped, and those after it still get their
            // turn.
            continue;
        }
        const QString outbound = FolderNoCase(app, QStringLiteral("OutboundSubmission"));
        // The request is written, flushed and closed before polling starts, so the agent can find
        // all three bytes. A failure raises error 75, which also ends the turn of the doctors
        // still in the list.
        QFile request(outbound + QLatin1Char('R') + user + QStringLiteral(".txt"));
        // Handed to the agent, which may run under an account of the folder's group.
        if (!ownerfiles::OpenHandedFile(request, QIODevice::WriteOnly | QIODevice::Truncate) ||
            request.write("!\r\n") != 3 || !request.flush())
            RaiseError(75, QStringLiteral("Path/File access error: ") + request.fileName(), QStringLiteral("Receive"));
        request.close();

        WaitCursor hourglass;
        lblWait->setText(QStringLiteral("Please Wait (") + id + QLatin1Char(')'));
        PollInbound(app);
        lblWait->setText(QStringLiteral("Finished!"));
    }
}

void frmReceive::PollInbound(const QString& app)
{
    const QString inbound = FolderNoCase(app, QStringLiteral("InboundSubmission"));
    const QString okFolder = FolderNoCase(inbound, QStringLiteral("Ok"));
    const QString download = FolderNoCase(app, QStringLiteral("DownLoad"));
    // Files left in the inbound folder during this run: not delivered
    // completely, or not stored.
    QSet<QString> left;
    // The folder is listed anew on each call, so a file that arrives while another is being read
    // is found too. Names in left are passed over; without that, an undelivered file would come up
    // again and again.
    const auto nextFile = [&]() -> QString {
        for (const QString& name : FilesOf(inbound))
            if (!left.contains(name))
                return name;
        return QString();
    };
    int counter = 0;
    while (counter <= kLastPollRound) {
        ++counter;
        // Stage marks for the error report: 2 while looking for files, 3 while storing and reading
        // one. They are cleared on the normal ways out, so after an error cmdStart_Click still
        // sees the last one.
        m_errorDetails = QStringLiteral("2");
        for (QString name = nextFile(); !name.isEmpty(); name = nextFile()) {
            // This answer ends the polling at once for the present doctor. It is deleted so that
            // the next doctor's run does not take it for its own.
            if (name.toLower().endsWith(QStringLiteral(".nofiles"))) {
                MsgBox(QStringLiteral("No Files were available for download."), vbOKOnly);
                QFile::remove(inbound + name);
                m_errorDetails.clear();
                return;
            }
            bool delivered = false;
            // Ten looks at the most. The marker is deleted as soon as it is found, so it cannot
            // vouch for a later file of the same name; the one-second pause runs after a find as
            // well.
            for (int check = 0; check < kMarkerChecks && !delivered; ++check) {
                const QString marker = okFolder + name + QStringLiteral(".ok");
                delivered = QFileInfo::exists(marker);
                if (delivered)
                    QFile::remove(marker);
                PauseSeconds(1);
            }
            // Sets how long to go on after a file. From 18, three more rounds follow (19, 20, 21),
            // whether the file came early or late, and a further file sets the counter back again.
            counter = kLastPollRound - 2;
            if (!delivered) {
                left.insert(name);
                MsgBox(QStringLiteral("The file ") + name + QStringLiteral(" has not been delivered completely yet.\r\n"
                                                                         "It is kept and read at the next reconciliation."),
                       vbExclamation);
                continue;
            }
            m_errorDetails = QStringLiteral("3");
            if (!CopyVerified(inbound + name, download + name)) {
                left.insert(name);
                MsgBox(QStringLiteral("The file ") + name + QStringLiteral(" could not be stored in the download folder.\r\n"
                                                                         "It is kept and read at the next reconciliation."),
                       vbExclamation);
                m_errorDetails = QStringLiteral("2");
                continue;
            }
            // The inbound file goes after the verified copy is in place, so at least one complete
            // copy exists throughout.
            QFile::remove(inbound + name);
            sFilePath = download + name;
            // The file may be gone after a good read, as an enrolment archive is once shown, and
            // then there is nothing to mark.
            if (LoadData().bReadThrough && QFileInfo::exists(sFilePath))
                MarkProcessed(download, name);
            m_errorDetails = QStringLiteral("2");
        }
        PauseSeconds(1);
    }
    m_errorDetails.clear();
}

// --- the Existing Files list -----------------------------------------------------------------

QString frmReceive::CurrentFilePath() const
{
    // Row 0 is the header, and the blank row of an empty list holds no path, so both give an empty
    // string. Callers take that as nothing selected.
    const int row = gridFiles->Row();
    if (row < 1 || row >= gridFiles->Rows())
        return QString();
    return gridFiles->TextMatrix(row, colPath);
}

void frmReceive::LoadFileList()
{
    // Leaves the header and one blank row, so no old path can be picked if the listing fails or
    // finds nothing.
    gridFiles->SetRows(2);
    for (int col = 0; col < gridFiles->Cols(); ++col)
        gridFiles->SetTextMatrix(1, col, QString());
    const QString folder = DownloadFolder();
    std::vector<QStringList> rows;
    try {
        for (const QString& name : FilesOf(folder)) {
            DownloadedFile file;
            file.path = folder + name;
            file.name = MinistryFileName(name);
            try {
                DescribeDownloadedFile(file);
            } catch (...) {
                // The row is kept with whatever was filled in before the failure, so the list
                // still names the file that caused it. For an AppError the outer catch then shows
                // the rows gathered so far, unsorted, and reports the error.
                rows.push_back(file.cells());
                throw;
            }
            rows.push_back(file.cells());
        }
    } catch (const AppError& e) {
        if (!rows.empty())
            gridFiles->LoadTexts(4, std::move(rows));
        ReportError(e, QString());
        return;
    }
    if (rows.empty()) {
        gridFiles->hide();
        lblNoFiles->show();
        return;
    }
    SortFileRows(rows, colDate, FileSort::NewestFirst);
    gridFiles->LoadTexts(4, std::move(rows));
    gridFiles->show();
    lblNoFiles->hide();
    // Records the order just made, newest first, so that a double-click on the date header turns
    // it to ascending.
    iSortCol = colDate;
    bSortAscending = false;
    gridFiles->SetRow(1);
    gridFiles->SetCol(0);
    // The selection runs from column 0 to the last column, which marks the whole row.
    gridFiles->SetColSel(gridFiles->Cols() - 1);
    // The list can be rebuilt while the other page is in front, as after an enrolment file, and
    // the focus is then left where it is.
    if (gridFiles->isVisible())
        gridFiles->setFocus();
}

// Sorts the texts held in the grid, the hidden path included, so each path moves with its row. The
// folder is not read again, and the selection goes back to the first row.
void frmReceive::SortFiles(int col, bool ascending)
{
    std::vector<QStringList> rows;
    for (int row = 1; row < gridFiles->Rows(); ++row) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << gridFiles->TextMatrix(row, c);
        rows.push_back(cells);
    }
    SortFileRows(rows, col, ascending ? FileSort::TextAscending : FileSort::TextDescending);
    gridFiles->LoadTexts(4, std::move(rows));
    iSortCol = col;
    bSortAscending = ascending;
    gridFiles->SetRow(1);
    gridFiles->SetCol(0);
    gridFiles->SetColSel(gridFiles->Cols() - 1);
}

void frmReceive::gridFiles_MouseDown(short, short, float X, float Y)
{
    // The last column that starts at or before X is the one clicked. With column starts of 0, 0,
    // 1260 and 2850, an X of 1300 gives column 2, and an X of 500 gives column 1, since the hidden
    // column 0 is overtaken by its neighbour.
    iClickCol = 0;
    for (int col = 0; col < gridFiles->Cols(); ++col)
        if (gridFiles->ColPos(col) <= X)
            iClickCol = col;
    // Kept for gridFiles_DblClick, which gets no position of its own.
    bClickBelowHeader = Y >= gridFiles->RowHeight(0);
}

void frmReceive::gridFiles_DblClick()
{
    // Sorting belongs to the header row, and a list without a file in the current row has nothing
    // to sort.
    if (bClickBelowHeader || gridFiles->Rows() < 2 || CurrentFilePath().isEmpty())
        return;
    // The column already sorted by turns round; a different one starts ascending.
    SortFiles(iClickCol, iClickCol == iSortCol ? !bSortAscending : true);
}

void frmReceive::gridFiles_KeyPress(short& KeyAscii)
{
    const QString path = CurrentFilePath();
    if (KeyAscii == 'D' || KeyAscii == 'd') {
        KeyAscii = 0;
        // The file can have gone since the list was made, so the disk is asked before the user is.
        if (path.isEmpty() || !QFileInfo::exists(path))
            return;
        if (MsgBox(QStringLiteral("Are you sure you want to delete this file?"),
                   vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Delete")) != vbYes)
            return;
        if (!QFile::remove(path))
            MsgBox(QStringLiteral("The file could not be deleted:\r\n") + path, vbExclamation, QStringLiteral("Delete"));
        // Listed again even when the deletion failed, so the grid shows what the folder really
        // holds.
        LoadFileList();
    } else if (KeyAscii == 'V' || KeyAscii == 'v') {
        KeyAscii = 0;
        if (path.isEmpty() || !QFileInfo::exists(path))
            return;
        if (!Processes().openWithDesktop(path))
            MsgBox(QStringLiteral("No program could be started to show the file:\r\n") + path, vbExclamation,
                   QStringLiteral("View"));
    }
}
