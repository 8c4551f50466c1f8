/*
 * Turns the pending claims of a doctor or a provider group into a claim file and matching batch
 * rows, then sends that file by disk, by an EDT session or through a folder watched by an agent.
 * Start runs PrepareBatch, which leaves the file's place in sBatchFolder and sBatchFileName; the
 * disk and folder roads read these, while the EDT road looks up unsent files in the batches table.
 * File and database are kept in step by order: the file is written under a temporary name, renamed
 * inside the transaction and moved to its own name after the commit. FinishClaimFileMoves settles
 * what a stopped run left, both when the window loads and before a new file is begun. The second
 * page lists the recorded batches and is refilled after a change to them.
 */
#include "submission/frmPrepare.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/RowDigest.h"
#include "core/WindowLook.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/FileSteps.h"
#include "platform/OwnerFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"
#include "reconciliation/ReceiveHelpers.h"
#include "claims/entry/ClaimListsReload.h"
#include "core/RandomData.h"
#include "submission/ClaimFileResend.h"
#include "submission/DisketteDrive.h"
#include "submission/EdtUploadRoad.h"
#include "submission/ProviderBox.h"
#include "submission/modBatch.h"
#include "submission/modClaimFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include <unistd.h>

namespace {

// Twips, the unit of MoveTwips. fraMain and fraEDT both start 540 down, below the title band,
// which leaves them 5760 - 540 = 5220 of the height.
constexpr int kClientWidth = 7680, kClientHeight = 5760;
// Zero-based indexes into gOptions, so each value is one lower than the number in its name:
// kOption13 reads entry 12.
constexpr int kOption13 = 12;  // "Enable advanced options on Submit Claims window"
constexpr int kOption18 = 17;  // "Enable advanced dating options on Submit Claims window"

// Null becomes an empty string, so that callers can join and compare fields without testing for
// null. A null field and an empty one can't be told apart afterwards.
QString PrepareText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// The label is set 45 lower and made 255 high to sit in the middle of a 315 high box at the same
// top: for top 180 it covers 225 to 480 beside a box covering 180 to 495. The parent widget owns
// the label.
QLabel* PrepareCaption(const QString& text, QWidget* parent, int left, int top, int width)
{
    auto* label = new QLabel(text, parent);
    MoveTwips(label, left, top + 45, width, 255);
    return label;
}

// Gives a date as eight digits, year first, so that comparing two texts compares the dates:
// "20240131" sorts before "20240203". Null and unreadable values give an empty text, which sorts
// before every date; the range test in PrepareBatch depends on that.
QString yyyymmdd(const QVariant& value)
{
    if (value.isNull())
        return QString();
    const std::optional<QDate> d = ToDate(value);
    return d ? d->toString(QStringLiteral("yyyyMMdd")) : QString();
}

// A claim as the file was written from it: a digest of every stored value of
// its row, and one of its items rows in ItemID order.
struct ClaimPrint {
    // An empty claim digest stands for a claim that was not found pending on the second read. A
    // claim without items carries the digest of zero bytes in items, and both the first and the
    // second read must form it that way to compare equal.
    QByteArray claim, items;
    bool operator==(const ClaimPrint&) const = default;
};

// One batch of the preparation: a doctor set under one provider number and
// specialty, its records and the claims it carries. A doctor set larger than
// one batch's trailer can count is written as several batches.
struct Batch {
    QString providerNum, specCode, doctorList;
    QStringList doctorIDs;
    // Used in two ways: in the list of doctor sets it holds the prepared header record, and in a
    // batch being written it gathers the records until they go to the file, after which it is
    // emptied.
    QByteArray bytes;
    std::vector<long> claimIDs;   // marked when still pending at the commit
    BatchCounts counts;
    // The value -1 marks an entry of the doctor set list that repeats an earlier set; the write
    // loop passes over it. In a written batch it is the record count taken after the trailer.
    long records = 0;
    // Empty until the transaction, where TakeBatchID supplies it.
    QString batchID;
    // An index into the list of sets. Batches split from one set share it, which lets the re-read
    // query the set once and lets the fee modifier reach the whole set.
    size_t doctorSet = 0;         // which of the preparation's doctor sets it holds
    // Runs parallel to claimIDs: prints[k] belongs to claimIDs[k], so the two must be extended
    // together.
    std::vector<ClaimPrint> prints{};  // of claimIDs, in their order
};

// A pending claim as first read. The digest in print is taken from the same record as row, so it
// describes exactly what the file was built from.
struct PendingClaim {
    long claimID = 0;
    ClaimRow row;
    QVariant dateCreated;
    QByteArray print;
};

// The claims of the file that another workstation changed, batched, moved or
// deleted since the file was read from them, in the file's order. Reads the
// doctor sets' pending claims and their items again, two statements a set.
std::vector<long> ClaimsChangedSinceRead(dao::Database& db, const std::vector<Batch>& batches)
{
    std::vector<long> changed;
    // A set split into several batches appears here several times; it is queried and compared at
    // its first batch, with the claims of its other batches included.
    std::set<size_t> checked;
    for (const Batch& first : batches) {
        if (!checked.insert(first.doctorSet).second)
            continue;
        // Seeded with an empty print for each claim the file holds in this set. A claim that the
        // queries no longer find pending keeps that empty print, differs from its stored one and
        // is thus reported without a separate test for missing rows.
        std::map<long, ClaimPrint> now;
        for (const Batch& b : batches)
            if (b.doctorSet == first.doctorSet)
                for (long claimID : b.claimIDs)
                    now.emplace(claimID, ClaimPrint{});
        // The order must follow the marks in the statement: the pending batch number first, then
        // the doctors. Both queries below reuse these parameters because both contain the same
        // fragment.
        QVariantList params{kPendingBatchID};
        for (const QString& id : first.doctorIDs)
            params << id;
        // Starts at From so that it can serve as the tail of the claims query and as the inner
        // select of the items query.
        const QString pending =
            QStringLiteral("From claims Where BatchID = ? And DoctorID In (%1)").arg(ParameterMarks(first.doctorIDs.size()));
        QByteArray values;
        {
            // All columns are selected, as in PrepareBatch, because the digest covers the whole
            // row. Reading a different column list here would make unchanged claims look changed.
            auto rs = db.OpenRecordset(QStringLiteral("Select * ") + pending, params, dao::dbOpenSnapshot);
            const int idColumn = rs->FieldIndex(QStringLiteral("ClaimID"));
            for (; !rs->EOF_(); rs->MoveNext()) {
                const auto it = now.find(long(rs->FieldInteger(idColumn).value_or(0)));
                // Pending but not in the file: left out by the date range, refused by the file's
                // format or saved after the first read. It is no concern of this check.
                if (it == now.end())
                    continue;
                values.clear();
                AppendRowValues(*rs, values);
                // Items start as the digest of no rows, because the items query returns nothing
                // for a claim without items and would leave the field unset.
                it->second = {DigestOf(values), DigestOf(QByteArray())};
            }
        }
        {
            // Ordering by ClaimID brings the items of a claim together in one run, and ItemID
            // repeats the order in which PrepareBatch digested them; another order would give
            // another digest.
            auto rs = db.OpenRecordset(QStringLiteral("Select * From items Where ClaimID In (Select ClaimID ") + pending +
                                           QStringLiteral(") Order By ClaimID, ItemID"),
                                       params, dao::dbOpenSnapshot);
            const int idColumn = rs->FieldIndex(QStringLiteral("ClaimID"));
            auto current = now.end();
            // Stores the digest of the run just finished. A claim that the first query did not
            // return keeps its empty print.
            const auto close = [&] {
                if (current != now.end() && !current->second.claim.isEmpty())
                    current->second.items = DigestOf(values);
            };
            long currentID = 0;
            for (; !rs->EOF_(); rs->MoveNext()) {
                const long claimID = long(rs->FieldInteger(idColumn).value_or(0));
                // A new run begins when the claim number changes. For items of claims 7, 7 and 9,
                // the first row looks up 7, the second adds to the same bytes, and the third
                // closes 7 with both rows before it starts 9. While the current claim is not one
                // of the file's, the lookup is repeated for each row, which is harmless.
                if (current == now.end() || claimID != currentID) {
                    close();
                    currentID = claimID;
                    current = now.find(claimID);
                    values.clear();
                }
                if (current != now.end())
                    AppendRowValues(*rs, values);
            }
            // The last run has no later row to close it.
            close();
        }
        // Walks the batches and not the map, so the result follows the order of the file. Each
        // number is already in the map, because the same batches seeded it.
        for (const Batch& b : batches)
            if (b.doctorSet == first.doctorSet)
                for (size_t k = 0; k < b.claimIDs.size(); ++k)
                    if (now[b.claimIDs[k]] != b.prints[k])
                        changed.push_back(b.claimIDs[k]);
    }
    return changed;
}

// The folders shared with the internet submission agent.
const char* const kAgentFolders[] = {"OutboundSubmission", "OutboundSubmission/Done", "InboundSubmission",
                                     "InboundSubmission/Done"};
// One look a second, so the agent has about 50 seconds to confirm before the file is withdrawn.
constexpr int kAgentLooks = 50;

// The error argument is an errno value, shown as the system's own text. Callers rely on this not
// returning and go on without a test.
[[noreturn]] void RaiseFileError(const QString& what, const QString& path, int error)
{
    // 75: the path or file access error of the file statements.
    RaiseError(75, what + QStringLiteral(" '") + path + QStringLiteral("': ") +
                       QString::fromLocal8Bit(std::strerror(error)),
               QStringLiteral("Submission"));
}

// Turns a failed write into an error, so that PrepareBatch leaves its loop and removes the file
// before any batch row names it.
void WriteClaimFileBytes(QFile& file, const QByteArray& bytes)
{
    if (!WriteWholeClaimFile(file, bytes))
        RaiseError(57, QStringLiteral("The claim file could not be written: %1").arg(file.errorString()),
                   QStringLiteral("PrepareBatch"));
}

// Thrown inside PrepareBatch to abandon the open transaction and caught by a handler of its own
// there. It does not derive from std::exception, so the handler in cmdStart_Click would not catch
// it if it escaped.
struct ClaimsTakenMeanwhile {
    QStringList accounts;
};

// "Account 00000050" lines of the claims, ten at most and the number of the rest.
QStringList AccountsOf(dao::Database& db, const std::vector<long>& claimIDs)
{
    // Limits both the message and the number of queries, one for each account shown. Thirteen
    // claims give ten lines and then "and 3 more".
    constexpr size_t kShown = 10;
    QStringList lines;
    for (size_t i = 0; i < claimIDs.size() && i < kShown; ++i) {
        auto rs = db.OpenRecordset(QStringLiteral("Select AcctNum From claims Where ClaimID = ?"),
                                   {QVariant::fromValue(claimIDs[i])}, dao::dbOpenSnapshot);
        // A claim deleted meanwhile has no account number left to read, so its claim number is
        // shown instead.
        lines << (rs->EOF_() ? QStringLiteral("Claim %1 (deleted)").arg(claimIDs[i])
                             : QStringLiteral("Account ") + PrepareText(rs->Fields(0)));
    }
    if (claimIDs.size() > kShown)
        lines << QStringLiteral("and %1 more").arg(claimIDs.size() - kShown);
    return lines;
}

// Collected while the file is written and logged after the commit, so that a preparation that is
// given up logs none of them.
struct NoItemsNote {
    QString acctNum, fName, lName, healthNum;
    QVariant dateCreated;
};

}  // namespace

// Builds the controls and connects them; data, colours and saved settings come later in Form_Load.
// Controls made with new belong to their parent widgets and need no deletion. The connections come
// after the first values are set, so that those values don't run the handlers of a window still
// being built.
frmPrepare::frmPrepare(QWidget* parent) : Form(parent), fraEDT(this)
{
    setObjectName(QStringLiteral("frmPrepare"));
    SetBorderStyle(vbBSNone);
    DrawTitleBand(this, QStringLiteral("Submit Claims"));
    SetClientSize(kClientWidth, kClientHeight);

    fraMain.setObjectName(QStringLiteral("fraMain"));
    MoveTwips(&fraMain, 0, 540, kClientWidth, kClientHeight - 540);
    tabSubmit.Move(120, 0, 7440, 4560);
    QWidget* submit = tabSubmit.AddTab(QStringLiteral("S&ubmit"));
    QWidget* existing = tabSubmit.AddTab(QStringLiteral("E&xisting Batches"));

    // --- the submission page ------------------------------------------------------------
    txtDoctor = new CoolBox(submit, QStringLiteral("txtDoctor"));
    txtDoctor->Move(2040, 180, 1200, 315);
    txtDoctor->SetMaxLength(8);
    txtDoctor->SetHasDropDown(true);
    txtDoctor->SetHasPullDown(true);
    txtDoctor->SetItemsDropdown(16);
    txtDoctor->SetWidthDropdown(2880);
    // The buddy makes the caption's Alt key put the cursor in the box. It has to be the inner text
    // box, since that is the widget that takes the typing.
    PrepareCaption(QStringLiteral("Submit Claims &For"), submit, 120, 180, 1860)->setBuddy(txtDoctor->textBox());
    txtMethod = new CoolBox(submit, QStringLiteral("txtMethod"));
    txtMethod->Move(2040, 600, 3000, 315);
    txtMethod->SetHasDropDown(true);
    txtMethod->SetHasPullDown(true);
    PrepareCaption(QStringLiteral("Submit &Method"), submit, 120, 600, 1860)->setBuddy(txtMethod->textBox());

    txtFromDate = new CoolBox(submit, QStringLiteral("txtFromDate"));
    txtFromDate->Move(2040, 1200, 1200, 315);
    lblFromDate = PrepareCaption(QStringLiteral("Submit &From Date"), submit, 120, 1200, 1860);
    lblFromDate->setBuddy(txtFromDate->textBox());
    const char* dateKinds[] = {"Service Date", "Billed Date"};
    for (int i = 0; i < 2; ++i) {
        // Entry 0 is the service date and entry 1 the billed date; PrepareBatch tests entry 0 and
        // takes the other kind when it is off. Sharing one parent makes the two buttons exclude
        // each other.
        auto* option = OptDate.Add(i, new QRadioButton(QString::fromLatin1(dateKinds[i]), submit));
        option->setObjectName(QStringLiteral("OptDate"));
        MoveTwips(option, 3420 + 1560 * i, 1200, 1500, 315);
    }
    OptDate[0].setChecked(true);
    txtLastDate = new CoolBox(submit, QStringLiteral("txtLastDate"));
    txtLastDate->Move(2040, 1560, 1200, 315);
    lblLastDate = PrepareCaption(QStringLiteral("Submit &Until Date"), submit, 120, 1560, 1860);
    lblLastDate->setBuddy(txtLastDate->textBox());

    // Captures the page as parent, so that each box made through it lands on the submit page.
    const auto check = [submit](const char* caption, const char* name, int left, int top) {
        auto* box = new QCheckBox(QString::fromLatin1(caption), submit);
        box->setObjectName(QString::fromLatin1(name));
        MoveTwips(box, left, top, 3300, 315);
        return box;
    };
    chkPrintClaims = check("Print Submitted Cl&aims", "chkPrintClaims", 120, 2160);
    chkPrintSummary = check("&Print Summary", "chkPrintSummary", 120, 2520);
    chkOneProfile = check("Submit for only this profile", "chkOneProfile", 3600, 2160);
    chkDontSend = check("Don't send batch file", "chkDontSend", 3600, 2520);

    fraWorking = new QFrame(submit);
    fraWorking->setObjectName(QStringLiteral("fraWorking"));
    fraWorking->setFrameShape(QFrame::Box);
    MoveTwips(fraWorking, 120, 3000, 7080, 1080);
    // The panel covers 3000 to 4080, within the 1020 to 4140 that the summary takes up. Without a
    // filled background the summary's grid would show through its text.
    fraWorking->setAutoFillBackground(true);
    auto* working = new QLabel(QStringLiteral("Please Wait, Preparing Submission"), fraWorking);
    working->setAlignment(Qt::AlignCenter);
    QFont bold = working->font();
    bold.setBold(true);
    working->setFont(bold);
    MoveTwips(working, 60, 90, 6960, 255);
    lblDocCounter = new QLabel(fraWorking);
    lblDocCounter->setObjectName(QStringLiteral("lblDocCounter"));
    lblDocCounter->setAlignment(Qt::AlignCenter);
    MoveTwips(lblDocCounter, 60, 420, 6960, 255);
    lblCounter = new QLabel(fraWorking);
    lblCounter->setObjectName(QStringLiteral("lblCounter"));
    lblCounter->setAlignment(Qt::AlignCenter);
    MoveTwips(lblCounter, 60, 720, 6960, 255);

    // The summary lies over the options once a file is made.
    fraSummary = new QGroupBox(QStringLiteral("Summary"), submit);
    fraSummary->setObjectName(QStringLiteral("fraSummary"));
    MoveTwips(fraSummary, 60, 1020, 7200, 3120);
    fraSummary->setAutoFillBackground(true);
    txtDate = new CoolBox(fraSummary, QStringLiteral("txtDate"));
    txtDate->Move(1200, 300, 1320, 315);
    txtDate->SetLocked(true);
    PrepareCaption(QStringLiteral("Date Created"), fraSummary, 120, 300, 1020);
    txtFileName = new CoolBox(fraSummary, QStringLiteral("txtFileName"));
    txtFileName->Move(3780, 300, 1560, 315);
    txtFileName->SetLocked(true);
    PrepareCaption(QStringLiteral("Filename"), fraSummary, 2880, 300, 840);
    gridSummary = new FlexGrid(fraSummary, QStringLiteral("gridSummary"));
    gridSummary->Move(60, 720, 7080, 2310);
    // The panel shows work on a file whose summary may be showing (a send, a second Start).
    fraWorking->raise();

    // --- the page of earlier batches -------------------------------------------------
    gridBatches = new FlexGrid(existing, QStringLiteral("gridBatches"));
    gridBatches->Move(60, 120, 7320, 3360);
    cmdReverseSubmission = new QPushButton(QStringLiteral("&Reverse Submission"), existing);
    cmdReverseSubmission->setObjectName(QStringLiteral("cmdReverseSubmission"));
    MoveTwips(cmdReverseSubmission, 60, 3600, 1860, 375);
    cmdDeleteBatch = new QPushButton(QStringLiteral("Delete Batch"), existing);
    cmdDeleteBatch->setObjectName(QStringLiteral("cmdDeleteBatch"));
    MoveTwips(cmdDeleteBatch, 2040, 3600, 1500, 375);

    // --- the button row -----------------------------------------------------------------
    QPushButton* row[] = {&cmdPrint, &cmdSubmitTCPIP, &cmdSubmitDisk, &cmdSubmitEDT, &cmdStart, &cmdClose};
    const char* names[] = {"cmdPrint", "cmdSubmitTCPIP", "cmdSubmitDisk", "cmdSubmitEDT", "cmdStart", "cmdClose"};
    // Start shares the place of the EDT re-send: the two are never shown together.
    const int lefts[] = {120, 1605, 3090, 4575, 4575, 6060};
    // The three arrays are read in step, so a button added to one needs its name and left edge in
    // the others and a new loop limit.
    for (int i = 0; i < 6; ++i) {
        row[i]->setObjectName(QString::fromLatin1(names[i]));
        // A button that is auto-default takes Enter when it has the focus in a dialog. Switching
        // that off leaves Enter to the button named by SetDefaultButton.
        row[i]->setAutoDefault(false);
        MoveTwips(row[i], lefts[i], 4680, 1380, 375);
    }
    SetDefaultButton(&cmdStart);
    SetCancelButton(&cmdClose);

    // Takes the same rectangle as fraMain, because the EDT session shows this panel in place of
    // the main one.
    fraEDT.Place(0, 540, kClientWidth, kClientHeight - 540);

    connect(&tabSubmit, &TabStrip::Click, this, &frmPrepare::tabSubmit_Click);
    connect(txtDoctor, &CoolBox::KeyPress, this, &frmPrepare::txtDoctor_KeyPress);
    connect(txtDoctor, &CoolBox::Change, this, &frmPrepare::txtDoctor_Change);
    connect(txtMethod, &CoolBox::KeyPress, this, &frmPrepare::txtMethod_KeyPress);
    connect(&cmdStart, &QPushButton::clicked, this, &frmPrepare::cmdStart_Click);
    connect(cmdDeleteBatch, &QPushButton::clicked, this, &frmPrepare::cmdDeleteBatch_Click);
    connect(cmdReverseSubmission, &QPushButton::clicked, this, &frmPrepare::cmdReverseSubmission_Click);
    connect(&cmdPrint, &QPushButton::clicked, this, &frmPrepare::cmdPrint_Click);
    connect(gridBatches, &FlexGrid::KeyPress, this, &frmPrepare::gridBatches_KeyPress);
    connect(&cmdSubmitDisk, &QPushButton::clicked, this, &frmPrepare::cmdSubmitDisk_Click);
    connect(&cmdSubmitTCPIP, &QPushButton::clicked, this, &frmPrepare::cmdSubmitTCPIP_Click);
    connect(&cmdSubmitEDT, &QPushButton::clicked, this, &frmPrepare::cmdSubmitEDT_Click);
    // Only the user's tick prints: the load sets the box from the settings.
    connect(chkPrintSummary, &QCheckBox::clicked, this, &frmPrepare::chkPrintSummary_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmPrepare::cmdClose_Click);
    // Lets the form see keys before the focused box does; Form_KeyPress needs that to catch a card
    // swipe wherever the cursor is.
    SetKeyPreview(true);
    fraWorking->hide();
    fraSummary->hide();
    // The handler ignores its argument and reads the current tab, so this call brings the button
    // row into line with the page now in front.
    tabSubmit_Click(pageExisting);
}

frmPrepare::~frmPrepare() = default;

// --- loading -------------------------------------------------------------------------------

void frmPrepare::Form_Load()
{
    // The list is filled before the last doctor's text is set. A failure to load it is reported in
    // LoadDoctors and does not stop the window from opening.
    LoadDoctors();
    txtDoctor->SetText(gLastDoctor);
    for (CoolBox* shown : {txtFileName, txtDate})
        shown->SetBackColor(vbButtonFace);
    // The position in this list is the stored method number: 0 disk, 1 dial-up and 2 internet. The
    // switch in cmdStart_Click, the keys in txtMethod_KeyPress and the saved gSubmitMethod depend
    // on this order.
    for (const char* method : {"3.5'' Disk(s)", "EDT / Phone Line Dial-Up", "EDT / Internet"})
        txtMethod->AddItem(QString::fromLatin1(method));
    txtMethod->SetListIndex(int(gSubmitMethod));

    // PrepareBatch adds its rows in this column order, and PrintSummary uses column 1, the batch
    // number, to recognise the row of totals.
    SetupGrid(gridSummary, 5);
    const char* summary[] = {"Doctor", "Batch ID", "# of Claims", "# of Records", "Total"};
    const int summaryWidths[] = {1380, 1380, 1200, 1200, 1200};
    for (int col = 0; col < 5; ++col)
        SetGridColumn(gridSummary, col, QString::fromLatin1(summary[col]), summaryWidths[col],
                      col == 4 ? flexAlignRightCenter : flexAlignLeftCenter);
    gridSummary->SetRowHeight(0, 420);
    gridSummary->SetRowHeightMin(270);
    FormatGridHeader(gridSummary, false);

    SetupGrid(gridBatches, 6);
    gridBatches->SetRowHeightMin(300);
    gridBatches->SetRowHeight(0, 500);
    // cmdDeleteBatch_Click takes the batch number from column 2, so moving that column means
    // changing the delete as well.
    const char* batches[] = {"FileName", "Doctor", "Batch ID", "Claims/Recs", "Total", "Submitted"};
    // Doctor and Claims/Recs a little wider than drawn, so that the fixed
    // shape of the doctor cell and the header show whole in this face.
    const int batchWidths[] = {1215, 1380, 1185, 1200, 1005, 1215};
    const int batchAlign[] = {flexAlignGeneral, flexAlignGeneral, flexAlignCenterCenter, flexAlignRightCenter,
                              flexAlignRightCenter, flexAlignRightCenter};
    for (int col = 0; col < 6; ++col)
        SetGridColumn(gridBatches, col, QString::fromLatin1(batches[col]), batchWidths[col], batchAlign[col]);
    FormatGridHeader(gridBatches, true);

    fraEDT.ApplyColors(gFieldColor, gFocusColor);
    SetWidgetBackColor(*fraWorking, gFieldColor);

    chkPrintClaims->setChecked(gPrintSubmittedClaims);
    chkPrintSummary->setChecked(gPrintSubmitSummary);
    // A preparation killed on the way is put right before the batches are listed.
    try {
        FinishClaimFileMoves(*gMainDb, GetAppPath());
    } catch (const AppError& e) {
        // A failure here does not keep the window from listing the batches. PrepareBatch runs the
        // same step again before it writes a file, and there an error stops it.
        ReportError(e, QStringLiteral("Form_Load"));
    }
    LoadBatches();
}

// Brings the submit page to the front on each activation and shows or hides the advanced boxes by
// the current options, so that a change in the options takes effect without reopening the window.
void frmPrepare::Form_Activate()
{
    // Without access nothing below runs, so the page and the boxes stay as they were.
    if (!CheckWindowAccess(this))
        return;
    KeepFormOnScreen(this);
    tabSubmit.SetTab(pageSubmit);
    const bool advanced = gOptions[kOption13];
    for (QWidget* w : std::initializer_list<QWidget*>{lblLastDate, txtLastDate, chkOneProfile, chkDontSend})
        w->setVisible(advanced);
    const bool dating = gOptions[kOption18];
    for (QWidget* w : std::initializer_list<QWidget*>{lblFromDate, txtFromDate, &OptDate[0], &OptDate[1]})
        w->setVisible(dating);
    // With the dating options off the From row is hidden, and the Until row moves up from 1560
    // into its place at 1200. The caption follows 45 lower, at 1605 or 1245, as in PrepareCaption.
    const int untilTop = dating ? 1560 : 1200;
    txtLastDate->Move(2040, untilTop, 1200, 315);
    MoveTwips(lblLastDate, 120, untilTop + 45, 1860, 255);
    // The tab change above may have left Start hidden, and a running preparation disables it;
    // focus is set just when the button can take it.
    if (cmdStart.isVisible() && cmdStart.isEnabled())
        cmdStart.setFocus();
}

void frmPrepare::LoadDoctors()
{
    try {
        LoadProviderBox(*txtDoctor);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Load doctors"));
    }
}

// Refills the grid from the batches table, newest batch number first. It is called after each
// change to that table made from this window, and reports its own errors, so callers need not
// handle them.
void frmPrepare::LoadBatches()
{
    // Leaves the heading and one blank row, which is what the user sees when there are no batches.
    gridBatches->SetRows(2);
    for (int col = 0; col < gridBatches->Cols(); ++col)
        gridBatches->SetTextMatrix(1, col, QString());
    // Gathered first and put into the grid in one call after the reading has succeeded. If the
    // reading breaks off, the rows so far are added singly in the handler.
    std::vector<QStringList> rows;
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From batches Order By BatchID Desc"),
                                         dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QVariant submitted = rs->Fields(QStringLiteral("SubmitDate"));
            // Joined cells: group 1234, provider 567890 and specialty 00 show as "1234-567890-00",
            // and 12 claims with 40 records show as "12/40". A submit date that is null or empty
            // shows as "Not Submitted".
            rows.push_back({PrepareText(rs->Fields(QStringLiteral("FileName"))),
                            PrepareText(rs->Fields(QStringLiteral("GroupNum"))) + QLatin1Char('-') +
                                PrepareText(rs->Fields(QStringLiteral("ProviderNum"))) + QLatin1Char('-') +
                                PrepareText(rs->Fields(QStringLiteral("SpecCode"))),
                            PrepareText(rs->Fields(QStringLiteral("BatchID"))),
                            PrepareText(rs->Fields(QStringLiteral("H"))) + QLatin1Char('/') +
                                PrepareText(rs->Fields(QStringLiteral("Records"))),
                            FormatAsCurrency(NullToCurrency(rs->Fields(QStringLiteral("Total")))),
                            submitted.isNull() || PrepareText(submitted).isEmpty() ? QStringLiteral("Not Submitted")
                                                                            : FormatShortDate(submitted)});
        }
    } catch (const AppError& e) {
        // The rows read so far stay under the empty first row.
        for (const QStringList& row : rows)
            gridBatches->AddItem(row.join(QLatin1Char('\t')));
        ReportError(e, QStringLiteral("Load batches"));
        return;
    }
    // With nothing read the blank row stays.
    if (!rows.empty())
        gridBatches->LoadTexts(6, std::move(rows));
}

// --- window, tabs and boxes ------------------------------------------------------------

void frmPrepare::tabSubmit_Click(short)
{
    // Start belongs to the submit page, and the four print and re-send buttons to the page of
    // earlier batches. Showing one group hides the other, as Start and the EDT button occupy the
    // same place.
    const bool existingPage = tabSubmit.Tab() == pageExisting;
    cmdStart.setVisible(!existingPage);
    for (QPushButton* button : {&cmdPrint, &cmdSubmitTCPIP, &cmdSubmitDisk, &cmdSubmitEDT})
        button->setVisible(existingPage);
    // The constructor also calls this, before the window is shown; focus is left alone then.
    if (existingPage && isVisible())
        gridBatches->setFocus();
}

// KeyAscii is a reference, so the changed value is what the box receives: 'c' - 'a' + 'A' gives
// 'C'. Other characters pass unchanged.
void frmPrepare::txtDoctor_KeyPress(short& KeyAscii)
{
    if (KeyAscii >= 'a' && KeyAscii <= 'z')
        KeyAscii = short(KeyAscii - 'a' + 'A');
}

// A pick from the list puts the whole entry in the box; cutting at the first blank leaves the part
// before it, which the rest of the window uses as DoctorID. Should setting the text raise this
// event again, the second pass finds no blank and stops.
void frmPrepare::txtDoctor_Change()
{
    const QString text = txtDoctor->Text();
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        txtDoctor->SetText(text.left(blank));
    // The summary shown describes a file made for the earlier choice of doctor.
    fraSummary->hide();
}

// The box works as a list, not as free text: E picks the first EDT entry, D or 3 the disk, and
// each key is then swallowed so that nothing can be typed that matches no method.
void frmPrepare::txtMethod_KeyPress(short& KeyAscii)
{
    if (KeyAscii == 'E' || KeyAscii == 'e')
        txtMethod->SetListIndex(1);
    else if (KeyAscii == 'D' || KeyAscii == 'd' || KeyAscii == '3')
        txtMethod->SetListIndex(0);
    KeyAscii = 0;
}

// A percent sign opens the first track of a magnetic card. It is cleared, so that the focused box
// does not receive it, and the swipe reader takes over.
void frmPrepare::Form_KeyPress(short& KeyAscii)
{
    if (KeyAscii == '%') {
        KeyAscii = 0;
        StartCardSwipe();
    }
}

// --- Start and the methods ---------------------------------------------------------------

void frmPrepare::cmdStart_Click()
{
    // Checks the input, stores the choices, prepares the file and then sends it by the chosen
    // method. A failure while sending leaves the batches recorded but unsent, so they can still go
    // from the page of earlier batches.
    const QString doctorID = txtDoctor->Text().trimmed();
    fraSummary->hide();
    if (doctorID.isEmpty()) {
        MsgBox(QStringLiteral("Please select a doctor."), vbExclamation, QStringLiteral("Error"));
        txtDoctor->SetFocus();
        return;
    }
    // An empty date is accepted and means that this end of the range is open. Checking here spares
    // PrepareBatch an unreadable date, which would turn into an empty text and shift the range.
    for (CoolBox* box : {txtLastDate, txtFromDate}) {
        const QString text = box->Text();
        if (!text.isEmpty() && !IsDate(text)) {
            MsgBox(QLatin1Char('\'') + text + QStringLiteral("' is not a valid date."), vbExclamation,
                   QStringLiteral("Error"));
            box->SetFocus();
            return;
        }
    }
    // Read once, before PrepareBatch: events run during the preparation, and the method used
    // afterwards should be the one chosen at Start. The globals are set first because PrepareBatch
    // saves the settings.
    const int method = txtMethod->ListIndex();
    gSubmitMethod = method;
    gPrintSubmittedClaims = chkPrintClaims->isChecked();
    gPrintSubmitSummary = chkPrintSummary->isChecked();

    // Events run while the file is prepared. With both buttons off, a second click can't begin
    // another preparation inside this one or close the window under it. Both ways out of the
    // method turn them on again.
    cmdStart.setEnabled(false);
    cmdClose.setEnabled(false);
    try {
        // False means that no file may be sent now; PrepareBatch has already told the user why.
        if (PrepareBatch(doctorID)) {
            // The prepared claims have moved from pending into batches, so lists opened elsewhere
            // no longer show the true state.
            ReloadClaimLists();
            switch (method) {
            case 0:
                SubmitToDisk();
                break;
            case 1:
                if (!chkDontSend->isChecked())
                    SubmitByEDT(doctorID, QString());
                break;
            case 2:
                SubmitToOutboundFolder();
                break;
            default:
                break;
            }
        }
    } catch (const std::exception& e) {
        cmdStart.setEnabled(true);
        cmdClose.setEnabled(true);
        // An EDT session that broke off may have left its panel in front with the main one hidden;
        // without this the user would have no way back to the buttons.
        if (fraMain.isHidden()) {
            fraEDT.hide();
            fraMain.show();
        }
        ReportError(e, QStringLiteral("Submission Start"));
        return;
    }
    cmdStart.setEnabled(true);
    cmdClose.setEnabled(true);
    cmdClose.setFocus();
}

// Called after a copy, an upload or a confirmation has succeeded, never before, so that a failed
// send stays "Not Submitted" and can be repeated.
void frmPrepare::RecordSubmitDate(const QString& fileName)
{
    // Batches already sent under a file of the same name keep their date.
    gMainDb->Execute(QStringLiteral("Update batches Set SubmitDate = ? Where FileName = ? And SubmitDate Is Null"),
                     {Today(), fileName}, dao::dbFailOnError);
}

// Fills in an EdtUploadRoad, whose callbacks tell the session what to send and record what went,
// and then runs it. The callbacks refer to local variables of this method, so they must not be
// kept or called after RunEdtUploadRoad returns.
void frmPrepare::SubmitByEDT(const QString& doctorID, const QString& fileName)
{
    // Filled by beforeSession and read when the waiting files are listed, so beforeSession has to
    // run first.
    QString groupNum, providerNum, specCode;
    EdtUploadRoad road;
    road.doctorID = doctorID;
    road.fileName = fileName;
    // sBatchFolder is empty until a folder has been set, as before the first preparation; the
    // program folder is used then.
    road.folder = sBatchFolder.isEmpty() ? GetAppPath() : sBatchFolder;
    road.panel = &fraEDT;
    road.mainPanel = &fraMain;
    road.beforeSession = [&] {
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select GroupNum, ProviderNum, SpecCode From doctors Where DoctorID = ?"), {doctorID},
            dao::dbOpenSnapshot);
        if (rs->EOF_())
            RaiseError(dao::errNoCurrentRecord, QStringLiteral("No provider ") + doctorID + QLatin1Char('.'),
                       QStringLiteral("SubmitByEDT"));
        groupNum = PrepareText(rs->Fields(0));
        providerNum = PrepareText(rs->Fields(1));
        specCode = PrepareText(rs->Fields(2));
    };
    // Group "0000" is shared by providers who bill alone, so the group number would also find the
    // files of others; provider and specialty narrow it down. With a real group number one session
    // takes the unsent files of the whole group.
    const auto unsent = [&] {
        if (groupNum == QLatin1String("0000"))
            return DistinctFileNames(QStringLiteral("Select FileName From batches Where SubmitDate Is Null And "
                                                    "GroupNum = '0000' And ProviderNum = ? And SpecCode = ? "
                                                    "Order By BatchID"),
                                     {providerNum, specCode});
        return DistinctFileNames(QStringLiteral("Select FileName From batches Where SubmitDate Is Null And "
                                                "GroupNum = ? Order By BatchID"),
                                 {groupNum});
    };
    // Each file goes with its recorded batches only; one that may not go at all stays.
    std::map<QString, ClaimFileToSend> sending;
    QStringList notes;
    road.waitingFiles = [&] {
        QStringList files;
        for (const QString& file : unsent()) {
            ClaimFileToSend part = RecordedPartOfClaimFile(*gMainDb, road.folder, file);
            // A refused file is left out of the session and its reason kept for the message at the
            // end; the other files still go.
            if (!part.refusal.isEmpty()) {
                notes << part.refusal;
                continue;
            }
            // Kept through the session, because folderOf needs the folder of the part to send and
            // recordSent needs the list of what was left out.
            sending.emplace(file, std::move(part));
            files << file;
        }
        return files;
    };
    road.folderOf = [&](const QString& file) {
        // The part to send may lie in a folder other than the original file's. A file that did not
        // come through waitingFiles is looked for in the batch folder.
        const auto it = sending.find(file);
        return it == sending.end() ? road.folder : it->second.folder;
    };
    // Told only of a file the host took: one that failed was not sent at all.
    road.recordSent = [this, &sending, &notes](const QString& file) {
        // The date is recorded before the notes are put together, so the database knows of the
        // sent file whatever follows.
        RecordSubmitDate(file);
        if (const auto it = sending.find(file); it != sending.end() && !it->second.leftOut.isEmpty())
            notes << file + QStringLiteral(" was sent without batches reversed or deleted since it was made:\r\n") +
                         it->second.leftOut.join(QStringLiteral("\r\n"));
        if (const auto it = sending.find(file); it != sending.end() && !it->second.leftOutClaims.isEmpty())
            notes << file + QStringLiteral(" was sent without claims re-submitted since it was made:\r\n") +
                         it->second.leftOutClaims.join(QStringLiteral("\r\n"));
    };
    // The grid is refreshed after the session, and the refusals and omissions gathered on the way
    // are shown in a single box.
    road.afterSession = [this, &notes] {
        LoadBatches();
        if (!notes.isEmpty())
            MsgBox(notes.join(QStringLiteral("\r\n\r\n")), vbInformation, QStringLiteral("EDT Submit"));
    };
    road.errorContext = QStringLiteral("EDT Submit\r\nDoctor: ") + doctorID + QStringLiteral("\r\nFileName: ") + fileName;
    RunEdtUploadRoad(road);
}

// Copies the file prepared last and records it as sent, going round until both succeed or the user
// gives up. False leaves the batches recorded and unsent.
bool frmPrepare::SubmitToDisk()
{
    for (;;) {
        diskette::FailureMessage failure;
        const diskette::CopyResult copied = diskette::Copy(sBatchFolder + sBatchFileName, sBatchFileName);
        if (copied.ok()) {
            // A copy that worked but could not be recorded is treated as a failure and offered for
            // another try. Copying again is harmless, and the update touches just the batches that
            // still have no date.
            try {
                RecordSubmitDate(sBatchFileName);
                LoadBatches();
                return true;
            } catch (const AppError& e) {
                failure = diskette::OtherFailure(e.number(), e.description());
            }
        } else {
            failure = diskette::MessageFor(copied);
        }
        // With no places listed the drive itself was not the trouble, so the user can just try
        // again or stop. The longer question below is for a drive that was not found.
        if (copied.looked.isEmpty()) {
            if (MsgBox(failure.text, vbExclamation | vbOKCancel, failure.title) != vbOK)
                return false;
            continue;
        }
        // Drive A: itself was not found: the office may name its folder now.
        const int answer = MsgBox(failure.text + QStringLiteral("\r\n\r\nYes chooses the folder that serves as drive A:, "
                                                                "No looks again.\r\nCancel stops: the batch stays "
                                                                "prepared and can be sent from Existing Batches."),
                                  vbExclamation | vbYesNoCancel, failure.title);
        if (answer == vbCancel)
            return false;
        // Yes and No both lead round the loop again; Yes first lets the user name the folder.
        if (answer == vbYes)
            diskette::ChooseDriveFolder();
    }
}

// Makes the shared folders and hands the file over, with one repeat after an exception. A file the
// agent does not confirm is a plain false and is not repeated here.
bool frmPrepare::SubmitToOutboundFolder()
{
    const QString app = GetAppPath();
    // The list names each parent before its Done folder, so the parent exists by the time the
    // inner folder is made.
    for (const char* folder : kAgentFolders)
        ownerfiles::MakeOwnerFolder(app + QString::fromLatin1(folder));
    // One more run after a failure; a second failure goes to the caller.
    for (int run = 1;; ++run) {
        try {
            return SubmitToOutboundFolderOnce();
        } catch (const std::exception&) {
            // The run that threw may have left the panel showing, and neither the next run nor the
            // caller's message should find it there.
            fraWorking->hide();
            if (run == 2)
                throw;
        }
    }
}

// The agent confirms with an empty-handed signal: for a file named X in OutboundSubmission it
// leaves X.done in OutboundSubmission/Done. This waits for that marker and records the batches as
// sent once it has appeared.
bool frmPrepare::SubmitToOutboundFolderOnce()
{
    const QString app = GetAppPath();
    const QString outbound = app + QStringLiteral("OutboundSubmission/") + sBatchFileName;
    const QString marker = app + QStringLiteral("OutboundSubmission/Done/") + sBatchFileName + QStringLiteral(".done");
    // The counts of the preparation are over; they would stand short of the summary's.
    lblDocCounter->clear();
    lblCounter->clear();
    fraWorking->show();
    WaitCursor hourglass;
    PauseSeconds(2);

    // A marker left by an earlier file of this name (the file counter wraps)
    // must not confirm this one.
    if (QFileInfo::exists(marker) && !QFile::remove(marker))
        RaiseFileError(QStringLiteral("Cannot remove the old confirmation"), marker, EACCES);
    // The agent may run under an account of the folder's group; it never
    // takes half a file.
    errno = 0;
    // errno was cleared just before, so a failure that sets no code is reported as EIO and not
    // with a code left by an earlier call.
    if (!ownerfiles::HandCopy(sBatchFolder + sBatchFileName, outbound))
        RaiseFileError(QStringLiteral("Cannot hand the submission file to"), outbound, errno ? errno : EIO);

    bool confirmed = false;
    for (int look = 0; look < kAgentLooks && !confirmed; ++look) {
        PauseSeconds(1);
        // The marker is removed once seen, so that it can't stand for a later file of the same
        // name.
        if (QFileInfo::exists(marker)) {
            QFile::remove(marker);
            confirmed = true;
        }
    }
    if (confirmed) {
        MsgBox(QStringLiteral("File Submission successful."));
        RecordSubmitDate(sBatchFileName);
        LoadBatches();
    } else {
        // Withdrawn, so that the agent cannot still send a batch recorded as
        // not submitted, which a re-send would bill twice. A copy the agent
        // took already is gone from the folder and left alone. One removal:
        // a kill leaves the copy nowhere else.
        (void)filesteps::Remove(outbound);
        MsgBox(QStringLiteral("File Submission Failed. Please contact technical support."));
    }
    fraWorking->hide();
    return confirmed;
}

// --- the page of earlier batches ------------------------------------------------------------

void frmPrepare::cmdDeleteBatch_Click()
{
    // A selection may be dragged upwards, which puts RowSel above Row, so the two are sorted
    // first. Row 0 is the heading, and a selection that reaches it is ignored.
    FlexGrid& grid = *gridBatches;
    const int first = std::min(grid.Row(), grid.RowSel());
    const int last = std::max(grid.Row(), grid.RowSel());
    if (first <= 0)
        return;
    if (MsgBox(QStringLiteral("Are you sure?"), vbQuestion | vbYesNo | vbDefaultButton2,
               QStringLiteral("Delete Batch")) != vbYes)
        return;
    try {
        // The selected batches go together: an error at the third of five rows leaves all five in
        // place, because the commit is not reached.
        WriteTransaction trans(*gMainDb);
        // Column 2 holds the batch number. The statement removes the batches row and writes
        // nothing to the claims that carry that number.
        for (int row = first; row <= last && row < grid.Rows(); ++row)
            gMainDb->Execute(QStringLiteral("Delete From batches Where BatchID = ?"), {grid.TextMatrix(row, 2)},
                             dao::dbFailOnError);
        trans.Commit();
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("Delete Batch"));
        return;
    }
    LoadBatches();
}

// Ticking the box while a summary is on show prints that summary at once; at other times the tick
// takes effect at the next Start.
void frmPrepare::chkPrintSummary_Click()
{
    if (chkPrintSummary->isChecked() && fraSummary->isVisible())
        PrintSummary();
}

// The window is hidden, not destroyed, so its boxes keep their contents. The summary is hidden
// with it and does not greet the user the next time.
void frmPrepare::cmdClose_Click()
{
    fraSummary->hide();
    Hide();
}

// --- the preparation --------------------------------------------------------------------

bool frmPrepare::PrepareBatch(const QString& doctorID)
{
    // Reads the doctor, finds a free file name, builds the doctor sets, writes their pending
    // claims, and then records the batches and marks the claims in one transaction. Gives true
    // once the file has its own name and its batches are committed, even if printing fails later.
    // Gives false after telling the user why. An error before the commit undoes the database work
    // and removes the temporary file.
    dao::Database& db = *gMainDb;
    // With the box ticked, the file holds the claims of this one DoctorID; otherwise those of
    // every doctor row that shares the group and the provider numbers.
    const bool profile = chkOneProfile->isChecked();
    // Taken once, so that the file name, the headers and the batch numbers carry the same date
    // even when the run passes midnight.
    const QDate today = Today();
    const QString todayText = today.toString(QStringLiteral("yyyyMMdd"));
    // Text for the error message, showing values where the real statement has marks. It is not
    // executed, and it has to be set before the step it describes.
    QString lastStatement;

    // The given doctor.
    QVariant mohOffice, groupNum, providerNum, specCode, locationCode;
    try {
        auto rs = db.OpenRecordset(QStringLiteral("Select * From doctors Where DoctorID = ?"), {doctorID},
                                   dao::dbOpenSnapshot);
        if (rs->EOF_()) {
            MsgBox(QStringLiteral("Doctor Not Found.\r\nPlease check that the Doctor ID is correct."), vbExclamation,
                   QStringLiteral("Error"));
            return false;
        }
        mohOffice = rs->Fields(QStringLiteral("MOHOffice"));
        groupNum = PrepareText(rs->Fields(QStringLiteral("GroupNum")));
        providerNum = PrepareText(rs->Fields(QStringLiteral("ProviderNum")));
        specCode = PrepareText(rs->Fields(QStringLiteral("SpecCode")));
        locationCode = PrepareText(rs->Fields(QStringLiteral("LocationCode")));
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Prepare Batch\r\n"));
        return false;
    }

    lblCounter->clear();
    fraWorking->show();
    // Leaves the heading alone; the rows of this file are appended after the commit.
    gridSummary->SetRows(1);
    sLastBatchID.clear();

    // False means that the date tests are skipped altogether and that parked claims are not
    // brought back at the end.
    const bool dateRange = !txtLastDate->Text().trimmed().isEmpty() || gOptions[kOption18];
    // An open end becomes the first day of the year 3000, a text later than the date of any claim
    // to be billed, so the comparison needs no special case.
    const QString untilDate =
        txtLastDate->Text().trimmed().isEmpty() ? QStringLiteral("30000101") : yyyymmdd(txtLastDate->Text().trimmed());
    // Empty when no date is given. No text sorts before an empty one, so the lower limit then
    // excludes nothing.
    const QString fromDate = yyyymmdd(txtFromDate->Text().trimmed());
    // The two date buttons count just while the dating options are on, since they are hidden
    // otherwise; the service date applies then.
    const bool byBilledDate = gOptions[kOption18] && !OptDate[0].isChecked();

    // Declared outside the try, so that the handlers can close the file and release its lock
    // before they remove it.
    std::unique_ptr<QFile> file;
    // An empty name means that there is no such file, and the error handler leaves it out of the
    // clean-up.
    QString writing, committing;       // the file's temporary names, in the program folder
    bool committed = false;
    std::vector<Batch> sets;           // each doctor set with its batch header
    std::vector<Batch> batches;        // as written, in the file's order
    std::vector<NoItemsNote> noItems;
    QStringList leftPending;           // "account: reason" of claims the file cannot hold
    QStringList lastDoctorSet;         // the doctor set of the last combination
    QStringList everyDoctor;           // of all doctor sets, for the parked claims
    const long counterBefore = gDiskIDCounter;
    try {
        // What a preparation killed on the way left: its file finished or removed.
        FinishClaimFileMoves(db, GetAppPath());

        // Provider numbers, each once, ascending.
        QStringList providers;
        // Group "0000" is not a real group, so its other providers must not be drawn in; the file
        // then covers this one provider number.
        if (profile || groupNum.toString() == QLatin1String("0000")) {
            providers << providerNum.toString();
        } else {
            lastStatement = QStringLiteral("Select Distinct ProviderNum From doctors Where GroupNum = ") +
                            QuoteSqlText(groupNum.toString());
            auto rs = db.OpenRecordset(
                QStringLiteral("Select Distinct ProviderNum From doctors Where GroupNum = ? Order By ProviderNum"),
                {groupNum}, dao::dbOpenSnapshot);
            for (; !rs->EOF_(); rs->MoveNext())
                providers << PrepareText(rs->Fields(0));
        }

        // A trial with the next number shows whether these provider and group numbers can form a
        // name at all. After this test nameOf uses the value without looking for a refusal.
        const Built<QString> name = ClaimFileName(today, providers, groupNum, gDiskIDCounter + 1);
        if (!name.ok()) {
            fraWorking->hide();
            MsgBox(QStringLiteral("The claim file cannot be made for provider ") + doctorID + QStringLiteral(":\r\n") +
                       name.refusal.problem,
                   vbExclamation, QStringLiteral("Error"));
            return false;
        }
        const auto nameOf = [&](long counter) { return ClaimFileName(today, providers, groupNum, counter).value; };
        // Another workstation counts its own files: a name one of its batches holds is passed over.
        std::optional<long> counter = FreeClaimFileCounter(db, gDiskIDCounter + 1, nameOf);
        // No number from 0 to 999 gives a free name. Nothing has been created yet, so a message
        // and a return are enough.
        if (!counter) {
            fraWorking->hide();
            MsgBox(QStringLiteral("The claim file cannot be made for provider ") + doctorID +
                       QStringLiteral(":\r\nEvery name from ") + nameOf(0) + QStringLiteral(" to ") + nameOf(999) +
                       QStringLiteral(" is held by a recorded batch. Delete the batches no longer needed on the Existing "
                                      "Batches page."),
                   vbExclamation, QStringLiteral("Error"));
            return false;
        }

        // Every batch key and its header first, so that a provider the file
        // cannot carry stops the preparation before any file.
        for (const QString& p : providers) {
            // Specialty and location joined, each pair once and in ascending order; this order
            // becomes the order of the batches in the file.
            std::set<QString> combinations;
            if (profile) {
                combinations.insert(specCode.toString() + locationCode.toString());
            } else {
                auto rs = db.OpenRecordset(
                    QStringLiteral("Select SpecCode, LocationCode From doctors Where GroupNum = ? And ProviderNum = ?"),
                    {groupNum, p}, dao::dbOpenSnapshot);
                for (; !rs->EOF_(); rs->MoveNext())
                    combinations.insert(PrepareText(rs->Fields(0)) + PrepareText(rs->Fields(1)));
            }
            std::set<QString> specialties;
            for (const QString& combination : combinations) {
                Batch b;
                b.providerNum = p;
                // The first two characters are the specialty: "00" joined with location "1234"
                // gives "001234", and this takes "00" back out. It relies on the specialty having
                // two characters.
                b.specCode = combination.left(2);
                if (profile) {
                    b.doctorIDs << doctorID;
                } else {
                    auto rs = db.OpenRecordset(QStringLiteral("Select DoctorID From doctors Where GroupNum = ? And "
                                                              "ProviderNum = ? And SpecCode = ? Order By DoctorID"),
                                               {groupNum, p, b.specCode}, dao::dbOpenSnapshot);
                    for (; !rs->EOF_(); rs->MoveNext())
                        b.doctorIDs << PrepareText(rs->Fields(0));
                }
                b.doctorList = b.doctorIDs.join(QLatin1Char(','));
                // A second location of the same specialty is the same doctor set.
                if (!specialties.insert(b.specCode).second) {
                    // The repeated set stays in the list with -1 as its record count, and the
                    // write loop skips it. Writing it would put the same claims into the file a
                    // second time.
                    sets.push_back(Batch{p, b.specCode, b.doctorList, b.doctorIDs, {}, {}, {}, -1, {}});
                    continue;
                }
                const BuiltRecord heb = BuildHEB(mohOffice, groupNum, p, b.specCode, today);
                if (!heb.ok()) {
                    fraWorking->hide();
                    MsgBox(QStringLiteral("The claim file cannot be made for provider ") + doctorID + QStringLiteral(" (") +
                               groupNum.toString() + QLatin1Char('-') + p + QLatin1Char('-') + b.specCode +
                               QStringLiteral("):\r\n") + heb.refusal.problem,
                           vbExclamation, QStringLiteral("Error"));
                    return false;
                }
                // The header that was just tested is kept and opens the first batch of this set.
                b.bytes = heb.value;
                for (const QString& id : b.doctorIDs)
                    if (!everyDoctor.contains(id))
                        everyDoctor << id;
                sets.push_back(std::move(b));
            }
        }

        // Paths are made by adding a name directly, so the program path has to end in a separator.
        sBatchFolder = GetAppPath();
        // Goes through the free numbers until a file could be created and locked. A name in use by
        // a workstation that is still writing is not an error; the next number is tried.
        for (;;) {
            // The first pass has a number, tested above; this is for a later pass that ran out of
            // them.
            if (!counter)
                RaiseError(75, QStringLiteral("No name is left for the claim file."), QStringLiteral("PrepareBatch"));
            // The counter is stored before the file exists.
            gDiskIDCounter = *counter;
            SaveAllSettings();
            sBatchFileName = nameOf(*counter);
            // The file takes its own name only once its batches are committed.
            writing = sBatchFolder + ClaimFileWritingName(sBatchFileName);
            file = std::make_unique<QFile>(writing);
            // Unbuffered: each batch goes to the disk in its own write, whose failure is told there.
            // Open to the move into place: the lock keeps another workstation's clean-up off it.
            const WritingFile opened = OpenClaimFileWriting(*file);
            if (opened == WritingFile::Opened)
                break;
            if (opened == WritingFile::Failed)
                RaiseError(75, QStringLiteral("The claim file %1 could not be created: %2").arg(sBatchFileName, file->errorString()),
                           QStringLiteral("PrepareBatch"));
            // A workstation sharing the folder writes a file of this name now.
            writing.clear();
            // writing was cleared because that file belongs to another workstation, and the
            // clean-up after an error would otherwise remove it. The search continues with the
            // next number.
            counter = FreeClaimFileCounter(db, *counter + 1, nameOf);
        }

        for (size_t set = 0; set < sets.size(); ++set) {
            const Batch& b = sets[set];
            lastDoctorSet = b.doctorIDs;
            if (b.records < 0)
                continue;

            // The pending claims of the doctor set, the date range applied.
            const QString inList = ParameterMarks(b.doctorIDs.size());
            QVariantList params{kPendingBatchID};
            for (const QString& id : b.doctorIDs)
                params << id;
            // Quoted copies for the error text; the query itself takes the values as parameters.
            QStringList quoted;
            for (const QString& id : b.doctorIDs)
                quoted << QuoteSqlText(id);
            lastStatement = QStringLiteral("Select * From claims Where BatchID = '%1' And DoctorID In (%2) Order By AcctNum")
                                .arg(kPendingBatchID, quoted.join(QLatin1Char(',')));
            // The claims are read to the end before the items are queried, so the recordset is
            // closed by the time the writing starts.
            std::vector<PendingClaim> claims;
            QByteArray values;
            {
                auto rs = db.OpenRecordset(
                    QStringLiteral("Select * From claims Where BatchID = ? And DoctorID In (%1) Order By AcctNum").arg(inList),
                    params, dao::dbOpenSnapshot);
                for (; !rs->EOF_(); rs->MoveNext()) {
                    values.clear();
                    AppendRowValues(*rs, values);
                    // The digest and the row come from the same record, so a later difference
                    // means that the stored row changed after this point.
                    claims.push_back({NullToLong(rs->Fields(QStringLiteral("ClaimID"))), ClaimRowFrom(*rs),
                                      rs->Fields(QStringLiteral("DateCreated")), DigestOf(values)});
                }
            }
            // A set with nothing pending gets no batch, so the file has no header and trailer
            // without claims between them.
            if (claims.empty())
                continue;

            lblDocCounter->setText(QStringLiteral("Claims For ") + b.doctorList + QStringLiteral(" (") + groupNum.toString() +
                                   QLatin1Char('-') + b.providerNum + QLatin1Char('-') + b.specCode + QLatin1Char(')'));
            // Lets the label be painted. Timers and other handlers run here too, so a claim can
            // change during the loop even on this workstation.
            DoEvents();
            // Each batch gathers in memory and goes to the file in one write.
            // Its trailer counts at most 9,999 claims and 99,999 items: the
            // claim that would pass either opens the set's next batch.
            Batch part;
            ClaimFileOutput out;
            long sequence = 0;
            // Starts an empty batch for this set. The first one takes the header prepared earlier;
            // later ones need a header of their own with the next sequence number. out.pending
            // points into part, which is assigned in place, so the pointer stays good until the
            // next begin.
            const auto begin = [&](size_t claimsLeft) {
                part = Batch{b.providerNum, b.specCode, b.doctorList, b.doctorIDs, {}, {}, {}, 0, {}, set};
                BuiltRecord heb{b.bytes, {}};
                if (++sequence > 1) {
                    heb = BuildHEB(mohOffice, groupNum, b.providerNum, b.specCode, today, sequence);
                    if (!heb.ok())
                        RaiseError(6, heb.refusal.problem, QStringLiteral("PrepareBatch"));
                }
                out = ClaimFileOutput();
                // Sets memory aside for the claims still to come, up to what one batch holds: of
                // 12,000 claims the first batch reserves for 9,999 and the second, if nothing else
                // split the set, for the remaining 2,001.
                ReserveBatchBytes(part.bytes, std::min<size_t>(claimsLeft, size_t(BatchCounts::kMostClaims)));
                out.pending = &part.bytes;
                out.showCounter = [this](const QString& text) { lblCounter->setText(text); };
                WriteRecord(out, heb.value);
            };
            // The trailer is built from the counts, so this may run just when the last claim of
            // the batch has been added. The record count is read after the trailer is written.
            const auto finish = [&] {
                BuiltRecord hee = BuildHEE(part.counts);
                if (!hee.ok())
                    RaiseError(6, hee.refusal.problem, QStringLiteral("PrepareBatch"));
                WriteRecord(out, hee.value);
                part.records = out.lRecordCount;
                WriteClaimFileBytes(*file, part.bytes);
                // Frees the bytes now in the file, so that the list of batches does not hold the
                // whole file in memory.
                part.bytes = QByteArray();
                batches.push_back(std::move(part));
            };
            begin(claims.size());
            for (size_t k = 0; k < claims.size(); ++k) {
                const PendingClaim& c = claims[k];
                std::vector<ItemRow> items;
                QString latest;
                // Gathers the rows of all items of this claim for one digest, and so has to be
                // emptied for each claim.
                values.clear();
                {
                    auto rs = db.OpenRecordset(QStringLiteral("Select * From items Where ClaimID = ? Order By ItemID"),
                                               {QVariant::fromValue(c.claimID)}, dao::dbOpenSnapshot);
                    for (; !rs->EOF_(); rs->MoveNext()) {
                        AppendRowValues(*rs, values);
                        items.push_back(ItemRowFrom(*rs));
                        // The largest eight-digit text is the latest service date; it stays empty
                        // for a claim without items.
                        latest = std::max(latest, yyyymmdd(items.back().ServiceDate));
                    }
                }
                // A claim is taken or left as a whole. With service dates 20240115 and 20240203
                // and an until date of 20240131, the latest date lies past the end and the whole
                // claim stays pending. An empty claim date passes the upper limit but falls below
                // any from date that was given.
                if (dateRange) {
                    const QString claimDate = byBilledDate ? yyyymmdd(c.dateCreated) : latest;
                    if (claimDate > untilDate || (gOptions[kOption18] && claimDate < fromDate))
                        continue;
                }
                // The claim is written first and measured afterwards; these two values let its
                // records be taken out again if the batch can't count them.
                const qsizetype claimStart = part.bytes.size();
                const long linesBefore = out.lRecordCount;
                ClaimRecords cr = WriteClaimRecords(out, c.row, items);
                if (cr.ok() && !part.counts.fits(cr)) {
                    part.bytes.resize(claimStart);
                    out.lRecordCount = linesBefore;
                    // Tested against an empty batch: a claim that does not fit there fits nowhere
                    // and stays pending. It also means that finish below is not reached with an
                    // empty batch, because a claim refused by an empty batch ends here.
                    if (!BatchCounts().fits(cr)) {
                        leftPending << PrepareText(c.row.AcctNum) + QStringLiteral(": its %1 items are more than one "
                                                                                   "batch can hold (%2).")
                                                                        .arg(cr.T)
                                                                        .arg(BatchCounts::kMostItems);
                        continue;
                    }
                    // The claim's records were removed above, so the trailer covers the earlier
                    // claims alone. After 9,999 claims the next one is written, taken back, and
                    // written again as the first of the new batch.
                    finish();
                    begin(claims.size() - k);
                    cr = WriteClaimRecords(out, c.row, items);
                }
                // Holds for the first attempt and for the one in the new batch. A refused claim is
                // not added to claimIDs, so it keeps its pending mark, and the user sees the
                // reason at the end.
                if (!cr.ok()) {
                    leftPending << PrepareText(c.row.AcctNum) + QStringLiteral(": ") + cr.refusal.problem;
                    continue;
                }
                // The claim is still counted and marked as part of the batch; the note just puts
                // it in the log.
                if (cr.kind == ClaimRecords::NoItems) {
                    fraWorking->hide();
                    noItems.push_back({PrepareText(c.row.AcctNum), PrepareText(c.row.FName), PrepareText(c.row.LName), PrepareText(c.row.HealthNum),
                                       c.dateCreated});
                }
                // Counted after it is certain that the claim stays in the batch. The number and
                // the digests are added together to keep the two lists in step.
                part.counts.add(cr);
                part.claimIDs.push_back(c.claimID);
                part.prints.push_back({c.print, DigestOf(values)});
            }
            // A batch with nothing but its header is dropped. Nothing of it has reached the file,
            // because finish does the writing.
            if (!part.claimIDs.empty())
                finish();
        }

        if (batches.empty()) {
            // Closed first, then removed. The counter goes back, since no file carries the number.
            file.reset();
            QFile::remove(writing);
            fraWorking->hide();
            gDiskIDCounter = counterBefore;
            if (!leftPending.isEmpty())
                MsgBox(QStringLiteral("These claims stay pending; the claim file cannot hold them:\r\n\r\n") +
                           leftPending.join(QStringLiteral("\r\n")),
                       vbExclamation, QStringLiteral("Claims Left Pending"));
            MsgBox(QStringLiteral("No claims to submit."), vbInformation);
            return false;
        }

        // On the disk before the batches that name it are committed.
        if (!file->flush())
            RaiseError(57, QStringLiteral("The claim file %1 could not be written: %2").arg(sBatchFileName, file->errorString()),
                       QStringLiteral("PrepareBatch"));
        // flush passes the bytes to the system; fsync waits until the system reports them written
        // to the device. errno is read at once, before another call can change it.
        if (::fsync(file->handle()) != 0)
            RaiseError(57, QStringLiteral("The claim file %1 could not be written: %2")
                               .arg(sBatchFileName, QString::fromLocal8Bit(std::strerror(errno))),
                       QStringLiteral("PrepareBatch"));

        // An optional hook, run when the file is complete and the transaction not yet open. A
        // change made to the claims at this point is still noticed by the checks that follow.
        if (onBeforeRecording)
            onBeforeRecording();
        // Everything the database keeps of the file, in one unit.
        WriteTransaction trans(db);
        // A workstation that took the name since records its file under it first.
        if (const std::optional<long> free = FreeClaimFileCounter(db, gDiskIDCounter, nameOf); free != gDiskIDCounter) {
            if (!free)
                RaiseError(75, QStringLiteral("No name is left for the claim file."), QStringLiteral("PrepareBatch"));
            // The temporary file keeps the name it was opened under; the renames further down give
            // it names made from the new number.
            gDiskIDCounter = *free;
            SaveAllSettings();
            sBatchFileName = nameOf(*free);
        }
        // A claim saved again meanwhile (on another workstation, or by a timer
        // of this one while events ran) is still pending under its number: the
        // file would bill what it held before and the marks call it sent.
        lastStatement = QStringLiteral("Select * From claims Where BatchID = '%1' ...").arg(kPendingBatchID);
        // Done inside the transaction, so that the comparison and the marking of the claims belong
        // to the same unit. Throwing here leaves the transaction without a commit.
        if (const std::vector<long> changed = ClaimsChangedSinceRead(db, batches); !changed.empty())
            throw ClaimsTakenMeanwhile{AccountsOf(db, changed)};
        std::vector<long> taken;  // claims of the file another workstation batched meanwhile
        for (Batch& b : batches) {
            b.batchID = TakeBatchID(db, todayText);
            lastStatement = QStringLiteral("Insert Into batches ... ") + b.batchID;
            // SubmitDate starts as null, which is how the list shows the batch as not submitted
            // and how RecordSubmitDate and the EDT session find it.
            db.Execute(QStringLiteral("Insert Into batches (BatchID, MOHOffice, Operator, GroupNum, ProviderNum, SpecCode, "
                                      "H, R, T, Records, Total, SubmitDate, FileName) "
                                      "Values (?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, Null, ?)"),
                       {b.batchID, mohOffice, groupNum, b.providerNum, b.specCode, QVariant::fromValue(b.counts.H),
                        QVariant::fromValue(b.counts.R), QVariant::fromValue(b.counts.T), QVariant::fromValue(b.records),
                        QVariant::fromValue(b.counts.total), sBatchFileName},
                       dao::dbFailOnError);
            lastStatement = QStringLiteral("Update claims Set BatchID = '%1' Where ClaimID = ... And BatchID = '%2'")
                                .arg(b.batchID, kPendingBatchID);
            for (long claimID : b.claimIDs) {
                // The old batch number in the condition makes the update miss a claim that is no
                // longer pending. No affected row therefore means that someone else took it.
                db.Execute(QStringLiteral("Update claims Set BatchID = ? Where ClaimID = ? And BatchID = ?"),
                           {b.batchID, QVariant::fromValue(claimID), kPendingBatchID}, dao::dbFailOnError);
                if (db.RecordsAffected() != 1)
                    taken.push_back(claimID);
            }
            QVariantList params{b.batchID};
            for (const QString& id : b.doctorIDs)
                params << id;
            lastStatement = QStringLiteral("Select ClaimID, AllBatches From claims Where BatchID = '%1'").arg(b.batchID);
            // The new texts are collected first and written after the recordset is closed, so the
            // table is not updated while it is being read.
            std::vector<std::pair<long, QString>> lists;
            {
                auto rs = db.OpenRecordset(QStringLiteral("Select ClaimID, AllBatches From claims Where BatchID = ? And "
                                                          "DoctorID In (%1)")
                                               .arg(ParameterMarks(b.doctorIDs.size())),
                                           params, dao::dbOpenSnapshot);
                for (; !rs->EOF_(); rs->MoveNext()) {
                    const QString all = PrepareText(rs->Fields(1));
                    // Each batch number in AllBatches is followed by an exclamation mark: "X1!"
                    // becomes "X1!X2!" for batch X2. A number already present is not added twice,
                    // and a text that has reached 230 characters is left as it is.
                    if (all.size() < 230 && !all.contains(b.batchID))
                        lists.emplace_back(NullToLong(rs->Fields(0)), all + b.batchID + QLatin1Char('!'));
                }
            }
            for (const auto& [claimID, all] : lists)
                db.Execute(QStringLiteral("Update claims Set AllBatches = ? Where ClaimID = ?"),
                           {all, QVariant::fromValue(claimID)}, dao::dbFailOnError);
            sLastBatchID = b.batchID;
        }
        // The file would bill them a second time: it is not recorded at all.
        if (!taken.empty())
            throw ClaimsTakenMeanwhile{AccountsOf(db, taken)};
        // What each line bills, kept before the modifier changes the stored fee.
        for (const Batch& b : batches)
            KeepBilledFees(db, b.batchID);
        lastStatement = QStringLiteral("Select Modifier From doctors Where DoctorID In (") +
                        lastDoctorSet.join(QLatin1Char(',')) + QLatin1Char(')');
        // The modifier goes with the doctor set made last, all of its batches.
        for (const Batch& b : batches)
            if (b.doctorSet == batches.back().doctorSet)
                ApplyFeeModifier(db, b.batchID, lastDoctorSet);
        if (dateRange && !everyDoctor.isEmpty()) {
            // In the order of the marks: the new number, the old number, then the doctors. This
            // runs after the file's claims are marked, so the claims brought back wait for the
            // next preparation.
            QVariantList params{kPendingBatchID, kParkedBatchID};
            for (const QString& id : everyDoctor)
                params << id;
            lastStatement = QStringLiteral("Update claims Set BatchID = '%1' Where BatchID = '%2'")
                                .arg(kPendingBatchID, kParkedBatchID);
            db.Execute(QStringLiteral("Update claims Set BatchID = ? Where BatchID = ? And DoctorID In (%1)")
                           .arg(ParameterMarks(everyDoctor.size())),
                       params, dao::dbFailOnError);
        }
        // Named after its batch, the file tells the next preparation whether
        // the commit happened when this one is stopped before the move.
        committing = sBatchFolder + ClaimFileCommittingName(sBatchFileName, batches.front().batchID);
        // The rename must come before the commit. Stopped before the commit, the run leaves a file
        // whose batch is not recorded; stopped after it, a file whose batch is.
        // FinishClaimFileMoves can tell the two apart by the batch number in the name.
        if (const int error = ReplaceFile(writing, committing))
            RaiseFileError(QStringLiteral("The claim file could not be renamed"), writing, error);
        trans.Commit();
        // From here on the file belongs to recorded batches, and the error handler must not remove
        // it, not even when the move below fails.
        committed = true;
        if (const int error = ReplaceFile(committing, sBatchFolder + sBatchFileName))
            RaiseFileError(QStringLiteral("The claim file of the recorded batches could not be put in place; the next "
                                          "preparation does it"),
                           committing, error);
        // Closing releases the lock, so it waits until the file has its final name.
        file.reset();
    } catch (const ClaimsTakenMeanwhile& meanwhile) {
        // Rolled back: the file goes, and so does the counter's step, as for a file with nothing in it.
        file.reset();
        // This exception is thrown before the file is renamed, so the file still has its first
        // temporary name.
        QFile::remove(writing);
        gDiskIDCounter = counterBefore;
        fraWorking->hide();
        sLastBatchID.clear();
        MsgBox(QStringLiteral("Nothing was prepared: while the claim file was written, another workstation "
                              "batched or changed these claims of it:\r\n\r\n") +
                   meanwhile.accounts.join(QStringLiteral("\r\n")) +
                   QStringLiteral("\r\n\r\nNo batch was recorded and no claim changed. Start again to prepare the claims "
                                  "still pending."),
               vbExclamation, QStringLiteral("Prepare Batch"));
        return false;
    } catch (const AppError& e) {
        file.reset();
        // Until the commit no file is a batch's; after it the file stays for the next preparation.
        if (!committed) {
            // The file has one of the two temporary names, depending on how far the run came;
            // removing a name that no longer exists does nothing.
            if (!writing.isEmpty())
                QFile::remove(writing);
            if (!committing.isEmpty())
                QFile::remove(committing);
        }
        fraWorking->hide();
        sLastBatchID.clear();
        ReportError(e, QStringLiteral("Prepare Batch\r\n") + lastStatement);
        return false;
    }

    for (const NoItemsNote& n : noItems)
        LogHeaderNoItems(n.acctNum, n.fName, n.lName, n.healthNum, n.dateCreated);
    long claimCount = 0, recordCount = 0;
    Currency total;
    for (const Batch& b : batches) {
        // The values must follow the columns set up in Form_Load; the tab separates the cells.
        gridSummary->AddItem(QStringList{b.doctorList, b.batchID, QString::number(b.counts.H), QString::number(b.records),
                                         FormatAsCurrency(b.counts.total)}
                                 .join(QLatin1Char('\t')));
        claimCount += b.counts.H;
        recordCount += b.records;
        total += b.counts.total;
    }
    // One batch needs no sum. The batch number is left empty, and PrintSummary recognises the row
    // by that. Batches of 10 claims with 35 records and 4 claims with 12 records add up to 14 and
    // 47.
    if (batches.size() >= 2)
        gridSummary->AddItem(QStringList{QStringLiteral("Total"), QString(), QString::number(claimCount),
                                         QString::number(recordCount), FormatAsCurrency(total)}
                                 .join(QLatin1Char('\t')));
    fraWorking->hide();
    txtDate->SetText(FormatShortDate(today));
    txtFileName->SetText(sBatchFileName);
    gridSummary->SetRow(gridSummary->Rows() - 1);
    fraSummary->show();
    LoadBatches();
    SaveSetting(AppName(), QStringLiteral("Batch"), sBatchFileName, QStringLiteral("1"));
    // One list for each batch, chosen by the batch number that its claims now carry; it therefore
    // has to come after the commit.
    if (chkPrintClaims->isChecked())
        for (const Batch& b : batches)
            PrintBatchClaims(QStringLiteral("C.BatchID='") + QuoteSql(b.batchID) + QLatin1Char('\''),
                             QStringLiteral("Claims Submitted in file ") + sBatchFileName +
                                 QStringLiteral(" - Print Date: ") + FormatShortDate(today),
                             0);
    if (chkPrintSummary->isChecked()) {
        // The batches are already recorded, so a printer error is reported and the preparation
        // still counts as done and goes on to be sent.
        try {
            PrintSummary();
        } catch (const AppError& e) {
            ReportError(e, QStringLiteral("Prepare Batch"));
        }
    }
    if (!leftPending.isEmpty())
        MsgBox(QStringLiteral("These claims stay pending; the claim file cannot hold them:\r\n\r\n") +
                   leftPending.join(QStringLiteral("\r\n")),
               vbExclamation, QStringLiteral("Claims Left Pending"));
    return true;
}

// Prints what the window shows, from gridSummary and txtFileName and not from the database, so it
// needs a finished preparation. The date printed is the day of printing.
void frmPrepare::PrintSummary()
{
    // The Prn values are shared by the printing code, so those that matter here are set afresh and
    // not taken over from an earlier job.
    PrnDC = PrinterSetupDC;
    PrnHeaderOnEachPage = false;
    PrnTitle.clear();
    PrnPageNumbers = false;
    BeginPrint(QString());
    // The heading is plain text, no engine title: the job takes its name
    // here (a PDF file's name).
    SetPrintDocumentTitle(QStringLiteral("Submission Summary"));
    ApplyPrintSettings();
    NewPage();
    // A change of weight or size is a change of variables until SetPrintFont is called, hence a
    // call after each change.
    PrnBold = false;
    PrnFontSize = gPrintHeaderFontSize;
    SetPrintFont();
    PrintText(QStringLiteral("Submission Summary"), 2);
    PrnBold = true;
    PrnFontSize = gPrintFontSize;
    SetPrintFont();
    PrintText(QStringLiteral("Date: ") + QLocale().toString(Today(), QLocale::LongFormat), 2);
    PrintText(QStringLiteral("File Name: ") + txtFileName->Text(), 2);
    PrnY += PrnLineHeight;
    ClearColumns();
    AddColumn(QStringLiteral("Doctor"), 200, 0);
    AddColumn(QStringLiteral("Batch ID"), 200, 0);
    AddColumn(QStringLiteral("No. of Claims"), 200, 1);
    AddColumn(QStringLiteral("No. of Records"), 200, 1);
    AddColumn(QStringLiteral("Total"), 200, 1);
    PrintTitleBlock();
    // Row 0 holds the headings, which were printed from the columns defined above.
    for (int row = 1; row < gridSummary->Rows(); ++row) {
        // The row of totals has no batch number; a rule sets it off from the batches over it.
        if (gridSummary->TextMatrix(row, 1).isEmpty())
            PrintRule(PrnRuleHeight);
        QStringList cells;
        for (int col = 0; col < 5; ++col)
            cells << gridSummary->TextMatrix(row, col);
        PrintRow(cells.join(QLatin1Char('\t')));
    }
    EndPrint();
}
