// The page of earlier batches: its keys, re-sending a batch by each method,
// printing a batch's claims, and reversing a batch back to pending claims.
#include "submission/frmPrepare.h"

#include "admin/demo/DemoRADisk.h"

#include "claims/entry/ClaimListsReload.h"
#include "claims/entry/ScheduleFee.h"
#include "claims/entry/frmClaim.h"
#include "claims/history/ListClaims.h"
#include "claims/history/PercentFees.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/RepairPlaceholders.h"
#include "core/Validation.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "submission/frmEDT.h"
#include "submission/modBatch.h"

#include <QFileInfo>
#include <vector>

namespace {

constexpr int kFileCol = 0, kDoctorCol = 1, kBatchCol = 2, kSubmittedCol = 5;
constexpr int kOption19 = 18;  // "Limit Resubmission to creating account"
// The value the build also reads as no modifier.
constexpr long kNoModifier = -1;

const QString kCR = QStringLiteral("\r\n");

}  // namespace

QString frmPrepare::CurrentBatchFile() const
{
    const int row = gridBatches->Row();
    if (row <= 0 || row >= gridBatches->Rows())
        return QString();
    return gridBatches->TextMatrix(row, kFileCol).trimmed();
}

// Asks only about a batch whose Submitted cell holds a date.
bool frmPrepare::AskResubmit(const QString& fileName) const
{
    const QString submitted = gridBatches->TextMatrix(gridBatches->Row(), kSubmittedCol).trimmed();
    if (submitted.isEmpty() || !IsDate(submitted))
        return true;
    return MsgBox(QStringLiteral("This file (") + fileName + QStringLiteral(") was") + kCR +
                      QStringLiteral("already submitted on ") + submitted + QLatin1Char('.') + kCR + kCR +
                      QStringLiteral("Would you like to submit it again?"),
                  vbYesNo | vbQuestion, QStringLiteral("Resubmit")) == vbYes;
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
    if (!AskResubmit(name))
        return;
    sBatchFileName = name;
    bool sent = false;
    try {
        if (byDisk)
            sent = diskMethod ? diskMethod() : SubmitToDisk();
        else
            sent = internetMethod ? internetMethod() : SubmitToOutboundFolder();
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("Resubmit"));
        sent = false;
    }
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
        if (gOptions[kOption19] &&
            GetSetting(AppName(), QStringLiteral("Batch"), name) != QLatin1String("1")) {
            MsgBox(QStringLiteral("Corvantile does not have a record of creating this batch file.") + kCR + kCR +
                       QStringLiteral("Please contact technical support for further assistance."),
                   vbCritical);
            return;
        }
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
        if (!submitted.isEmpty() && IsDate(submitted)) {
            if (!AskResubmit(name))
                return;
            file = name;
        }
        if (edtMethod)
            edtMethod(doctorID, file);
        else
            SubmitByEDT(doctorID, file);
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("Submit EDT"));
    }
}

// --- reversing -----------------------------------------------------------------------------------

void frmPrepare::cmdReverseSubmission_Click()
{
    ReverseSubmission();
}

void frmPrepare::ReverseSubmission()
{
    const int row = gridBatches->Row();
    if (row <= 0 || row >= gridBatches->Rows())
        return;
    const QString batchID = gridBatches->TextMatrix(row, kBatchCol).trimmed();
    if (batchID.isEmpty())
        return;
    if (MsgBox(QStringLiteral("This will reverse (undo) your submission") + kCR +
                   QStringLiteral("by changing all claims") + kCR + QStringLiteral("in this batch to Pending.") + kCR +
                   kCR + QStringLiteral("Are you sure?"),
               vbYesNo | vbQuestion, QStringLiteral("Reverse Submission")) != vbYes)
        return;
    QStringList lost;
    try {
        // Another workstation sees the whole batch reversed or none of it;
        // a failure leaves the batch as it was, to be reversed again.
        WriteTransaction trans(*gMainDb);
        struct Claim {
            long claimID;
            QString doctorID;
        };
        std::vector<Claim> claims;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ClaimID, DoctorID, LName, AcctNum From claims Where "
                                                        "BatchID = ?"),
                                         {batchID}, dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            // A repair's placeholder stays sent: whom it billed is not known.
            if (IsLostInRepair(rs->Fields(2)))
                lost << (FieldText(rs->Fields(3)).isEmpty() ? QStringLiteral("claim ") + FieldText(rs->Fields(0))
                                                            : FieldText(rs->Fields(3)));
            else
                claims.push_back({NullToLong(rs->Fields(0)), FieldText(rs->Fields(1))});
        }
        rs->Close();
        for (const Claim& claim : claims) {
            const std::optional<ProviderForFees> provider = ReadProviderForFees(claim.doctorID);
            if (!provider || !provider->modifier || *provider->modifier == kNoModifier)
                continue;
            struct Line {
                QVariant itemID, code, numServ;
            };
            std::vector<Line> lines;
            auto items = gMainDb->OpenRecordset(
                QStringLiteral("Select ItemID, ServiceCode, NumServ From items Where ClaimID = ? Order By ItemID"),
                {QVariant::fromValue(claim.claimID)}, dao::dbOpenSnapshot);
            for (; !items->EOF_(); items->MoveNext())
                lines.push_back({items->Fields(0), items->Fields(1), items->Fields(2)});
            items->Close();
            for (const Line& line : lines) {
                const QString code = FieldText(line.code);
                if (code.isEmpty())
                    RaiseError(5,
                               QStringLiteral("Claim ") + QString::number(claim.claimID) +
                                   QStringLiteral(" has a service line without a code."),
                               QStringLiteral("Reverse Submission"));
                // No schedule fee (not in the table, or another suffix) counts as 0.
                const Currency unit = ScheduleFee(code, provider->specCode).value_or(Currency());
                const QVariant feeSubm =
                    line.numServ.isNull() ? QVariant() : ScaleRounded(unit, NullToLong(line.numServ), 1).toVariant();
                gMainDb->Execute(QStringLiteral("Update items Set FeeSubm = ? Where ClaimID = ? And ItemID = ?"),
                                 {feeSubm, QVariant::fromValue(claim.claimID), line.itemID}, dao::dbFailOnError);
            }
            RecalcPercentFees(claim.claimID);
        }
        gMainDb->Execute(QStringLiteral("Update claims Set BatchID = ? Where BatchID = ? And (LName Is Null Or LName <> ?)"),
                         {kPendingBatchID, batchID, LostInRepairName()}, dao::dbFailOnError);
        gMainDb->Execute(QStringLiteral("Delete From batches Where BatchID = ?"), {batchID}, dao::dbFailOnError);
        trans.Commit();
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("Reverse Submission"));
        return;
    }
    if (!lost.isEmpty())
        MsgBox(QStringLiteral("These claims of the batch are placeholders of claims lost in a repair of the database; "
                              "they were not changed to Pending:") +
                   kCR + kCR + lost.join(kCR) + kCR + kCR +
                   QStringLiteral("Please enter what they billed again from the charts."),
               vbExclamation, QStringLiteral("Reverse Submission"));
    LoadBatches();
    ReloadClaimLists();
}

// --- printing a batch ------------------------------------------------------------------------

void frmPrepare::PrintBatchClaims(const QString& where, const QString& title, int mode)
{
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
    PrintBatchClaims(QStringLiteral("BatchID='") + QuoteSql(gridBatches->TextMatrix(row, kBatchCol)) + QLatin1Char('\''),
                     QStringLiteral("Claims submitted in file ") + gridBatches->TextMatrix(row, kFileCol), 1);
}
