// The page of earlier batches: its keys, re-sending a batch by each method,
// printing a batch's claims, and reversing a batch back to pending claims.
#include "submission/frmPrepare.h"

#include "admin/demo/DemoRADisk.h"

#include "claims/entry/ClaimListsReload.h"
#include "claims/entry/ScheduleFee.h"
#include "claims/entry/frmClaim.h"
#include "claims/history/ListClaims.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/RepairPlaceholders.h"
#include "core/Validation.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "core/modUpgrade.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "submission/ClaimFileResend.h"
#include "submission/frmEDT.h"
#include "submission/modBatch.h"

#include <QFileInfo>
#include <algorithm>
#include <map>
#include <vector>

namespace {

// Zero-based columns of gridBatches as TextMatrix takes them, so they must follow the order in
// which the grid is filled. Row 0 holds no batch, and the handlers below refuse it along with a
// row past the end.
constexpr int kFileCol = 0, kDoctorCol = 1, kBatchCol = 2, kSubmittedCol = 5;
// Index into gOptions, which counts from zero: the option numbered 19 is element 18.
constexpr int kOption19 = 18;  // "Limit Resubmission to creating account"

const QString kCR = QStringLiteral("\r\n");

}  // namespace

// Returns the file name of the selected batch, trimmed, or an empty string when no batch row is
// selected or the cell is blank. Callers take empty as nothing to do and return without a message,
// so a new caller must test for it too.
QString frmPrepare::CurrentBatchFile() const
{
    const int row = gridBatches->Row();
    if (row <= 0 || row >= gridBatches->Rows())
        return QString();
    return gridBatches->TextMatrix(row, kFileCol).trimmed();
}

// Asks only about a batch whose Submitted cell holds a date, or a file that
// goes without batches it held (leftOut, the note naming them).
bool frmPrepare::AskResubmit(const QString& fileName, const QString& leftOut) const
{
    const QString submitted = gridBatches->TextMatrix(gridBatches->Row(), kSubmittedCol).trimmed();
    const bool sent = !submitted.isEmpty() && IsDate(submitted);
    if (!sent && leftOut.isEmpty())
        return true;
    QString text;
    if (sent)
        text = QStringLiteral("This file (") + fileName + QStringLiteral(") was") + kCR +
               QStringLiteral("already submitted on ") + submitted + QLatin1Char('.') + kCR + kCR;
    if (!leftOut.isEmpty())
        text += leftOut + kCR + kCR;
    text += sent ? QStringLiteral("Would you like to submit it again?") : QStringLiteral("Would you like to submit it?");
    return MsgBox(text, vbYesNo | vbQuestion, QStringLiteral("Resubmit")) == vbYes;
}

// The current row's file as it may go again; false (told) when it may not.
bool frmPrepare::RecordedPartToSend(const QString& fileName, ClaimFileToSend& sending) const
{
    try {
        // The sending record comes back with a refusal text or with the folder to send from. An
        // exception and a refusal are both shown to the user here, so callers only need to return
        // on false.
        sending = RecordedPartOfClaimFile(*gMainDb, GetAppPath(), fileName);
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("Resubmit"));
        return false;
    }
    if (sending.refusal.isEmpty())
        return true;
    MsgBox(sending.refusal, vbExclamation, QStringLiteral("Resubmit"));
    return false;
}

void frmPrepare::gridBatches_KeyPress(short& KeyAscii)
{
    const QChar key = QChar(KeyAscii).toUpper();
    if (key == QLatin1Char('P')) {
        ReverseSubmission();
    } else if (key == QLatin1Char('R')) {
        const int row = gridBatches->Row();
        if (row <= 0 || row >= gridBatches->Rows())
            return;
        // It asks itself, naming the disk and what lies on it.
        CreateDemoRADisk(gridBatches->TextMatrix(row, kBatchCol));
    } else if (key == QLatin1Char('V')) {
        // Only a plain name of the program folder: a stored name cannot lead elsewhere.
        const QString name = CurrentBatchFile();
        // A batch with no file name, or whose file is gone from the program folder, opens nothing
        // and gives no message. The viewer is given the batch ID, not the name tested here.
        if (name.isEmpty() || !IsPlainFileName(name) || name.contains(QLatin1Char(';')) ||
            !QFileInfo(GetAppPath() + name).isFile())
            return;
        FormInstance<frmClaim>().ViewBatchFile(gridBatches->TextMatrix(gridBatches->Row(), kBatchCol));
    }
}

// --- re-sending ----------------------------------------------------------------------------------

void frmPrepare::ResendByFileMethod(bool byDisk)
{
    const QString name = CurrentBatchFile();
    if (name.isEmpty())
        return;
    sBatchFolder = GetAppPath();
    ClaimFileToSend sending;
    // The order matters: RecordedPartToSend fills sending, and the note for the question is made
    // from it. A refusal stops the chain before the user is asked.
    if (!RecordedPartToSend(name, sending) || !AskResubmit(name, LeftOutBatchesNote(sending)))
        return;
    // The methods take no arguments, so the file to send reaches them through sBatchFileName and
    // sBatchFolder. The folder comes from sending because the part that may go again need not lie
    // in the program folder.
    sBatchFileName = name;
    sBatchFolder = sending.folder;
    bool sent = false;
    try {
        // A function set in diskMethod or internetMethod takes the place of the built-in way; when
        // it is empty the form's own method runs. Either must return true only for a file that
        // really went, as the closing message depends on it.
        if (byDisk)
            sent = diskMethod ? diskMethod() : SubmitToDisk();
        else
            sent = internetMethod ? internetMethod() : SubmitToOutboundFolder();
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("Resubmit"));
        sent = false;
    }
    // Reached after success, failure and a caught exception alike, so that the next send does not
    // start from the folder of this one.
    sBatchFolder = GetAppPath();
    if (sent)
        MsgBox(QStringLiteral("Re-submission finished."), vbInformation, QStringLiteral("Finished"));
    else
        MsgBox(QStringLiteral("Batch was not re-submitted."), vbExclamation, QStringLiteral("Finished"));
}

void frmPrepare::cmdSubmitDisk_Click()
{
    ResendByFileMethod(true);
}

void frmPrepare::cmdSubmitTCPIP_Click()
{
    ResendByFileMethod(false);
}

// Unlike the file methods, this one needs the doctor's ID and may send more than the selected
// file. sBatchFolder is set to the program folder before the checks, so each early return below
// leaves it there.
void frmPrepare::cmdSubmitEDT_Click()
{
    const QString name = CurrentBatchFile();
    if (name.isEmpty())
        return;
    try {
        sBatchFolder = GetAppPath();
        if (!QFileInfo(sBatchFolder + name).isFile()) {
            MsgBox(QStringLiteral("This submission file does not exist."), vbExclamation, QStringLiteral("Error"));
            return;
        }
        // With the option on, a file goes only from where the setting named after it under Batch
        // reads 1. A missing setting differs from 1 and so refuses the file.
        if (gOptions[kOption19] &&
            GetSetting(AppName(), QStringLiteral("Batch"), name) != QLatin1String("1")) {
            MsgBox(QStringLiteral("Corvantile does not have a record of creating this batch file.") + kCR + kCR +
                       QStringLiteral("Please contact technical support for further assistance."),
                   vbCritical);
            return;
        }
        // The Doctor cell is cut by position: characters 0 to 3 are GroupNum, 5 to 10 ProviderNum
        // and the last two SpecCode, while the separator at 4 is skipped. A cell of 1234-567890-00
        // gives 1234, 567890 and 00; another layout would find no doctor or the wrong one.
        const QString doctor = gridBatches->TextMatrix(gridBatches->Row(), kDoctorCol);
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select DoctorID From doctors Where GroupNum = ? And ProviderNum = ? And SpecCode = ?"),
            {doctor.left(4), doctor.mid(5, 6), doctor.right(2)}, dao::dbOpenSnapshot);
        if (rs->EOF_()) {
            MsgBox(QStringLiteral("Doctor ID not found!"), vbExclamation, QStringLiteral("Error"));
            return;
        }
        const QString doctorID = FieldText(rs->Fields(0));
        rs->Close();
        const QString submitted = gridBatches->TextMatrix(gridBatches->Row(), kSubmittedCol).trimmed();
        // A batch never sent goes with every other unsent file of its provider or group.
        QString file;
        ClaimFileToSend sending;
        // A file sent before goes alone, after the refusal check and the question. Otherwise file
        // stays empty, which leaves the choice of files to the EDT method, and no question is
        // asked here.
        if (!submitted.isEmpty() && IsDate(submitted)) {
            if (!RecordedPartToSend(name, sending) || !AskResubmit(name, LeftOutBatchesNote(sending)))
                return;
            file = name;
            sBatchFolder = sending.folder;
        }
        if (edtMethod)
            edtMethod(doctorID, file);
        else
            SubmitByEDT(doctorID, file);
        sBatchFolder = GetAppPath();
    } catch (const std::exception& e) {
        sBatchFolder = GetAppPath();
        ReportError(e, QStringLiteral("Submit EDT"));
    }
}

// --- reversing -----------------------------------------------------------------------------------

void frmPrepare::cmdReverseSubmission_Click()
{
    ReverseSubmission();
}

namespace {

// The batches the user chooses to reverse, batchID first; none when the
// answer is no. Of a file of several batches all may be taken: one alone
// leaves the file to be sent again without it.
QStringList AskBatchesToReverse(const QString& batchID, const QString& fileName)
{
    const QString question = QStringLiteral("This will reverse (undo) your submission") + kCR +
                             QStringLiteral("by changing all claims") + kCR + QStringLiteral("in this batch to Pending.") +
                             kCR + kCR;
    // The selected batch goes in first and is skipped in the query below, so it appears once.
    // Without a file name there is nothing to tie other batches to it, and it stays alone.
    QStringList all{batchID};
    if (!fileName.isEmpty()) {
        // A file is made on one day: a batch of another day is of an older file of that name.
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select BatchID From batches Where FileName = ? Order By BatchID"),
                                         {fileName}, dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString id = FieldText(rs->Fields(0));
            // The first eight characters of an ID are compared as its day: for a selected ID
            // beginning 20240305, another beginning 20240305 is added and one beginning 20230305
            // is passed over.
            if (id != batchID && id.left(8) == batchID.left(8))
                all << id;
        }
    }
    if (all.size() == 1)
        return MsgBox(question + QStringLiteral("Are you sure?"), vbYesNo | vbQuestion,
                      QStringLiteral("Reverse Submission")) == vbYes
                   ? all
                   : QStringList();
    QStringList shown = all;
    shown.sort();
    const int answer =
        MsgBox(question + QStringLiteral("The file ") + fileName + QStringLiteral(" holds ") + QString::number(all.size()) +
                   QStringLiteral(" batches: ") + shown.join(QStringLiteral(", ")) + QLatin1Char('.') + kCR + kCR +
                   QStringLiteral("Yes reverses every batch of the file.") + kCR + QStringLiteral("No reverses batch ") +
                   batchID + QStringLiteral(" only; the file is then sent again without it.") + kCR +
                   QStringLiteral("Cancel reverses nothing."),
               vbYesNoCancel | vbQuestion | vbDefaultButton3, QStringLiteral("Reverse Submission"));
    if (answer == vbYes)
        return all;
    // Cancel, the default button, ends up here too and gives an empty list, which the caller takes
    // as a no.
    return answer == vbNo ? QStringList{batchID} : QStringList();
}

}  // namespace

// Works in three stages: choose the batches, ask about claims with settled lines, then change
// everything in one transaction. The questions come before the transaction opens, so it is not
// held open while a message box waits, and the outcome is told after it ends.
void frmPrepare::ReverseSubmission()
{
    const int row = gridBatches->Row();
    if (row <= 0 || row >= gridBatches->Rows())
        return;
    const QString batchID = gridBatches->TextMatrix(row, kBatchCol).trimmed();
    if (batchID.isEmpty())
        return;
    QStringList batchIDs;
    try {
        batchIDs = AskBatchesToReverse(batchID, gridBatches->TextMatrix(row, kFileCol).trimmed());
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("Reverse Submission"));
        return;
    }
    if (batchIDs.isEmpty())
        return;
    // One mark for each chosen batch; two batches give a list of two marks. Every statement that
    // uses this text must pass batchValues at the matching place among its values, as the marks
    // are filled in order.
    const QString inBatches = QStringLiteral("BatchID In (%1)").arg(ParameterMarks(batchIDs.size()));
    QVariantList batchValues;
    for (const QString& id : batchIDs)
        batchValues << id;
    // The claims of the batches with lines paid or closed, account by account.
    const auto settledClaims = [&] {
        std::map<long, QString> settled;
        // Placeholders are left out. The test for Null is needed because in SQL a comparison with
        // Null is not true, so a claim without an LName would otherwise be missed.
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select ClaimID, AcctNum From claims Where ") + inBatches +
                QStringLiteral(" And (LName Is Null Or LName <> ?) And ClaimID In (Select ClaimID From items Where "
                               "Status In (2,3)) Order By AcctNum, ClaimID"),
            batchValues + QVariantList{LostInRepairName()}, dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const long claimID = NullToLong(rs->Fields(0));
            const QString account = FieldText(rs->Fields(1)).isEmpty() ? QStringLiteral("claim ") + FieldText(rs->Fields(0))
                                                                       : FieldText(rs->Fields(1));
            // Keyed by claim ID, so each claim stands once however many settled lines it has, and
            // the transaction below can look it up.
            settled.emplace(claimID, account + QStringLiteral(": ") +
                                         SettledLines(*gMainDb, claimID).join(QStringLiteral("; ")));
        }
        return settled;
    };
    // Lines the ministry paid go to it again only when the office says so.
    std::map<long, QString> told;
    bool settledToo = false;
    try {
        told = settledClaims();
        if (!told.empty()) {
            QStringList named;
            for (const auto& [claimID, lines] : told)
                named << lines;
            const int answer = MsgBox(
                QStringLiteral("These claims of the batch have lines already paid or closed:") + kCR + kCR +
                    named.join(kCR) + kCR + kCR +
                    QStringLiteral("Reversing sends those lines to the ministry again at the next Start.") + kCR +
                    QStringLiteral("Yes reverses these claims with the others.") + kCR +
                    QStringLiteral("No leaves these claims in their batch, as sent, and reverses the others.") + kCR +
                    QStringLiteral("Cancel reverses nothing."),
                vbYesNoCancel | vbQuestion | vbDefaultButton3, QStringLiteral("Reverse Submission"));
            if (answer != vbYes && answer != vbNo)
                return;
            settledToo = answer == vbYes;
        }
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("Reverse Submission"));
        return;
    }
    QStringList lost, notKnown, meanwhile;
    try {
        // Another workstation sees the whole batch reversed or none of it;
        // a failure leaves the batch as it was, to be reversed again.
        WriteTransaction trans(*gMainDb);
        struct Claim {
            long claimID;
            QString doctorID, account, batchID;
        };
        // Holds each claim with the batch it came from, because the update below overwrites
        // BatchID and the kept claims need their own value back.
        std::vector<Claim> claims;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ClaimID, DoctorID, LName, AcctNum, BatchID From claims Where ") +
                                             inBatches,
                                         batchValues, dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString account =
                FieldText(rs->Fields(3)).isEmpty() ? QStringLiteral("claim ") + FieldText(rs->Fields(0)) : FieldText(rs->Fields(3));
            // A repair's placeholder stays sent: whom it billed is not known.
            if (IsLostInRepair(rs->Fields(2)))
                lost << account;
            else
                claims.push_back({NullToLong(rs->Fields(0)), FieldText(rs->Fields(1)), account, FieldText(rs->Fields(4))});
        }
        rs->Close();
        // Sent still: lines paid or closed, unless the office said so (paid at another
        // workstation since it was asked: not without its word), and what the lines
        // billed not known under a modifier.
        std::vector<const Claim*> kept;
        std::vector<long> billedAgain;  // settled, and pending again at the office's word
        const std::map<long, QString> settled = settledClaims();
        for (const Claim& claim : claims) {
            if (const auto it = settled.find(claim.claimID); it != settled.end()) {
                // Three cases: named in the question and answered Yes, the claim goes on; named
                // and answered No, it is kept in silence; not named, it is kept and listed in
                // meanwhile, even if the answer was Yes for the others.
                const bool asked = told.count(claim.claimID) > 0;
                if (!asked || !settledToo) {
                    kept.push_back(&claim);
                    if (!asked)
                        meanwhile << it->second;
                    continue;
                }
                // Only a candidate so far: if its billed fees turn out unknown below, the claim
                // lands in kept as well, and the reset of its lines skips it.
                billedAgain.push_back(claim.claimID);
            }
            // What the lines billed, whatever the modifier is now.
            const std::optional<ProviderForFees> provider = ReadProviderForFees(claim.doctorID);
            // A doctor not found, no modifier, or kNoModifier all count as unmodified and pass
            // KeepLine; only another modifier passes LeaveClaim. Whatever the choice, a claim for
            // which lines come back is kept in its batch and reported.
            const bool modified = provider && provider->modifier && *provider->modifier != kNoModifier;
            const QStringList unknown = RestoreBilledFees(*gMainDb, claim.claimID,
                                                          modified ? FeeNotKnown::LeaveClaim : FeeNotKnown::KeepLine);
            if (!unknown.isEmpty()) {
                kept.push_back(&claim);
                notKnown << claim.account + QStringLiteral(": ") + unknown.join(QStringLiteral("; "));
            }
        }
        // None of them pending again: nothing is reversed, and the batch stays recorded as sent.
        if (kept.size() < claims.size() || (claims.empty() && lost.isEmpty())) {
            // All claims but the placeholders move to pending in one statement, and the loop after
            // it puts the kept ones back. The other way round, the statement would take the kept
            // ones along. With 5 claims and 2 kept, 3 end up pending; with 5 kept, none of this
            // runs.
            gMainDb->Execute(QStringLiteral("Update claims Set BatchID = ? Where ") + inBatches +
                                 QStringLiteral(" And (LName Is Null Or LName <> ?)"),
                             QVariantList{kPendingBatchID} + batchValues + QVariantList{LostInRepairName()},
                             dao::dbFailOnError);
            for (const Claim* claim : kept)
                gMainDb->Execute(QStringLiteral("Update claims Set BatchID = ? Where ClaimID = ?"),
                                 {claim->batchID, QVariant::fromValue(claim->claimID)}, dao::dbFailOnError);
            // Sent again as a re-submission sends it: its lines wait for their answer anew, and
            // a paid line left paid would take no second answer and show as paid while pending.
            for (long claimID : billedAgain)
                if (std::none_of(kept.begin(), kept.end(), [claimID](const Claim* k) { return k->claimID == claimID; }))
                    gMainDb->Execute(QStringLiteral("Update items Set FeePaid = Null, Status = 0, Errors = Null") +
                                         ErrorListCleared() + QStringLiteral(" Where ClaimID = ?"),
                                     {QVariant::fromValue(claimID)}, dao::dbFailOnError);
            // Claims that were kept and the placeholders go on holding the old batch ID, and so
            // stay out of pending although the batch record is gone.
            gMainDb->Execute(QStringLiteral("Delete From batches Where ") + inBatches, batchValues, dao::dbFailOnError);
            trans.Commit();
        }
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("Reverse Submission"));
        return;
    }
    // These notices follow the transaction and are shown even when nothing was reversed, so the
    // user learns why claims stayed. After an exception none of them appears.
    if (!lost.isEmpty())
        MsgBox(QStringLiteral("These claims of the batch are placeholders of claims lost in a repair of the database; "
                              "they were not changed to Pending:") +
                   kCR + kCR + lost.join(kCR) + kCR + kCR +
                   QStringLiteral("Please enter what they billed again from the charts."),
               vbExclamation, QStringLiteral("Reverse Submission"));
    if (!notKnown.isEmpty())
        MsgBox(BilledFeesNotKnownNotice(QStringLiteral("These claims of the batch were not changed to Pending:"), notKnown),
               vbExclamation, QStringLiteral("Reverse Submission"));
    if (!meanwhile.isEmpty())
        MsgBox(QStringLiteral("These claims of the batch were not changed to Pending: lines of them were paid or closed "
                              "at another workstation meanwhile:") +
                   kCR + kCR + meanwhile.join(kCR) + kCR + kCR + QStringLiteral("They stay in their batch, as sent."),
               vbExclamation, QStringLiteral("Reverse Submission"));
    LoadBatches();
    ReloadClaimLists();
}

// --- printing a batch ------------------------------------------------------------------------

void frmPrepare::PrintBatchClaims(const QString& where, const QString& title, int mode)
{
    // The where argument is plain SQL text with no values beside it, so callers must quote what
    // they put in. The sort uses the alias I, which the query of ListClaims has to define.
    ListPrintArguments print;
    print.where = where;
    print.orderBy = QStringLiteral("Order By I.ClaimID,I.ItemID");
    print.title = title;
    print.mode = mode;
    ListClaims(print);
}

void frmPrepare::cmdPrint_Click()
{
    const int row = gridBatches->Row();
    if (row <= 0 || row >= gridBatches->Rows())
        return;
    // QuoteSql is needed because the ID stands between single quotes; a quote inside it would end
    // the literal early.
    PrintBatchClaims(QStringLiteral("BatchID='") + QuoteSql(gridBatches->TextMatrix(row, kBatchCol)) + QLatin1Char('\''),
                     QStringLiteral("Claims submitted in file ") + gridBatches->TextMatrix(row, kFileCol), 1);
}
