// The completion of the claims the HL7 service writes into the database with
// ACFlag False: the main window's HL7 timer fills what the service leaves
// open, one claim at a time, between "STOP!!!" and "GO!!!".
#include "exchange/modHL7.h"

#include "admin/SqlConsole.h"
#include "claims/entry/ClaimListsReload.h"
#include "claims/entry/ScheduleFee.h"
#include "claims/entry/frmClaim.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/RandomData.h"
#include "core/WriteTransaction.h"
#include "core/frmCMain.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "exchange/HL7Rules.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/ProcessList.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "submission/modBatch.h"

#include <cmath>
#include <vector>

namespace {

const QString kServiceImage = QStringLiteral("CorvantileService.exe");
const QString kWaitCaption = QStringLiteral("Please Wait While HL7 Processes your Claims...");

// A setting that was never saved reads as empty text.
QString Option(const QString& key)
{
    return GetSetting(AppName(), QStringLiteral("Options"), key, QString());
}

// Only the exact text "1" counts as on, so a missing setting or any other text is off.
bool Switch(const QString& key)
{
    return Option(key) == QLatin1String("1");
}

// Runs one step and drops a std::exception it throws, so that the steps after it still run. A
// return inside the step leaves only the step, not the method around it, and whatever the step had
// assigned before it threw stays assigned. Callers therefore set their "read" or "patient" result
// last.
template <class Step>
void Quietly(Step&& step)
{
    try {
        step();
    } catch (const std::exception&) {
    }
}

// Text that is not a number becomes 0, because toLongLong returns 0 on failure; " 4711 " becomes
// 4711.
QVariant Key(const QString& claimID)
{
    return qlonglong(claimID.trimmed().toLongLong());
}

std::unique_ptr<dao::Recordset> Read(const QString& sql, const QVariantList& values)
{
    return gMainDb->OpenRecordset(sql, values, dao::dbOpenForwardOnly);
}

// Asks for dbFailOnError, unlike the office's own statements in RunClaimSqlLines. Its callers wrap
// it in Quietly, so a failed update costs that step and not the whole claim.
void RunHL7Sql(const QString& sql, const QVariantList& values)
{
    gMainDb->Execute(sql, values, dao::dbFailOnError);
}

bool ClaimExists(const QVariant& key)
{
    return !Read(QStringLiteral("Select ClaimID From claims Where ClaimID=?"), {key})->EOF_();
}

// Null when the form is not loaded or is of another type, so callers must test the result.
frmCMain* CompletionMainWindow()
{
    return qobject_cast<frmCMain*>(FindLoadedForm(QStringLiteral("frmCMain")));
}

// "ClaimSQL.txt" of the database folder as lines, up to the first blank one.
QStringList ClaimSqlLines()
{
    QStringList lines;
    for (const QString& line : ReadDatabaseFolderLines(QStringLiteral("ClaimSQL.txt")).value_or(QStringList())) {
        if (line.trimmed().isEmpty())
            break;
        lines << line;
    }
    return lines;
}

// The claim's condition is simply appended, so a line must end inside its Where clause: "Update
// claims Set X=1 Where Y=2" runs as "Update claims Set X=1 Where Y=2 and ClaimID = ?".
void RunClaimSqlLines(const QStringList& lines, const QVariant& key)
{
    for (const QString& line : lines) {
        const QString statement = line + QStringLiteral(" and ClaimID = ?");
        // One statement per line: the claim's condition must govern all of it.
        if (HasSecondStatement(statement))
            continue;
        // Each line has its own Quietly, so one the database rejects does not keep the next from
        // running.
        Quietly([&] { gMainDb->Execute(statement, {key}, 0); });
    }
}

// What the run reads of the settings once.
struct RunSettings {
    QStringList claimSql;
    QString lastInvDoc;
    QString ppList;
    bool autoInvoice = false;
    bool paid = false;
    bool receipt[2] = {false, false};  // direct, third party
    bool invoice[2] = {false, false};
};

// Read once per completion, so a setting changed meanwhile applies from the next completion on. If
// the statement file cannot be read, claimSql stays empty and the other settings are still read.
RunSettings ReadRunSettings()
{
    RunSettings s;
    Quietly([&] { s.claimSql = ClaimSqlLines(); });
    s.lastInvDoc = GetSetting(AppName(), QStringLiteral("General"), QStringLiteral("LastInvDoc"), QString());
    s.ppList = Option(QStringLiteral("PPList"));
    s.autoInvoice = Switch(QStringLiteral("AutoInvoicePrinting"));
    s.paid = Switch(QStringLiteral("HL7Paid"));
    s.receipt[0] = Switch(QStringLiteral("HL7Rec0"));
    s.receipt[1] = Switch(QStringLiteral("HL7Rec1"));
    s.invoice[0] = Switch(QStringLiteral("HL7Inv0"));
    s.invoice[1] = Switch(QStringLiteral("HL7Inv1"));
    return s;
}

// A copy of the claim's row, taken before any claim is changed. The patient ID stays a QVariant so
// that Null can be told from a number.
struct OpenHL7Claim {
    QString claimID;
    QVariant patientID;
    QString payProg;
    QString refDoc;
};

// The order must match the Select in CompleteClaim and the length must match the 7 in its two
// loops, as values are paired with names by position. A name that IsClaimPatientColumn refuses
// would never be filled.
const char* const kPatientColumns[] = {"HealthNum", "VersionCode", "Sex", "Province", "DOB", "FName", "LName"};

// Completes one claim; true when it is to be queued for its invoice or
// receipt, which is written only once its changes are committed.
bool CompleteClaim(const OpenHL7Claim& claim, const RunSettings& s)
{
    bool queue = false;
    const QVariant key = Key(claim.claimID);
    // Stays empty when the claim has no patient ID, the patient has no row or the read fails. The
    // claim then keeps ACFlag False, is not queued, and is picked up again by a later completion.
    std::optional<QVariantList> patient;
    Quietly([&] {
        if (claim.patientID.isNull())
            return;
        auto rs = Read(QStringLiteral("Select HealthNum, VersionCode, Sex, Province, DOB, FName, LName "
                                      "From patients Where PatientID=?"),
                       {claim.patientID});
        if (rs->EOF_())
            return;
        QVariantList values;
        for (int i = 0; i < 7; ++i)
            values << rs->Fields(i);
        // Assigned only after all seven values are read, so a failure halfway leaves no partial
        // patient.
        patient = values;
    });
    SetClaimBatchAndPayProg(claim.claimID, claim.payProg);
    // The claim type and batch as those rules left them decide the rest.
    QString payProg, batchID;
    // Stays false when the claim's row is gone or cannot be read. The provider and fee steps are
    // then skipped, and the empty batch gives kind -1 below, so nothing is queued.
    bool read = false;
    Quietly([&] {
        auto rs = Read(QStringLiteral("Select PayProg, BatchID From claims Where ClaimID=?"), {key});
        if (rs->EOF_())
            return;
        payProg = FieldText(rs->Fields(0));
        batchID = FieldText(rs->Fields(1));
        read = true;
    });
    SetClaimRefDocBySalutation(claim.claimID, claim.refDoc);
    // The office's statements come after the batch, claim type and referring doctor are set, so
    // their conditions see the final values.
    Quietly([&] { RunClaimSqlLines(s.claimSql, key); });

    // A provider the office's statements gave is kept.
    if (read && !s.lastInvDoc.isEmpty() &&
        (batchID == QLatin1String("Direct") || batchID == QLatin1String("thirdparty")))
        Quietly([&] {
            RunHL7Sql(QStringLiteral("Update claims Set DoctorID=? Where ClaimID=? And (DoctorID Is Null Or DoctorID='')"),
                {s.lastInvDoc, key});
        });
    ZeroNullItemStatus(claim.claimID);
    // Must come before MarkClaimPaid, which copies FeeSubm to FeePaid; the other way round, the
    // paid amount would be the fee from before the recalculation.
    if (read && PayProgInList(payProg, s.ppList))
        RecalcItemFees(claim.claimID);

    if (patient) {
        for (int i = 0; i < 7; ++i)
            if (!(*patient)[i].isNull())
                FillClaimFieldIfEmpty(claim.claimID, QString::fromLatin1(kPatientColumns[i]), (*patient)[i]);
        const QString batch = batchID.toLower();
        // The index into receipt and invoice: 0 for direct, 1 for third party, -1 for other
        // batches, which are neither marked paid nor queued. With HL7Paid on, a direct claim is
        // marked paid in any case, but is queued only if HL7Rec0 is "1"; with HL7Paid off, HL7Inv0
        // decides.
        const int kind = batch == QLatin1String("direct") ? 0 : batch == QLatin1String("thirdparty") ? 1 : -1;
        if (s.autoInvoice && kind >= 0) {
            if (s.paid) {
                MarkClaimPaid(claim.claimID);
                queue = s.receipt[kind];
            } else {
                queue = s.invoice[kind];
            }
        }
        // Takes the claim off the list that ReadOpenClaims returns, so it comes after the fields
        // are filled.
        Quietly([&] { RunHL7Sql(QStringLiteral("Update claims Set ACFlag=True Where ClaimID=?"), {key}); });
    }
    // Runs for claims without a patient too, which stay open.
    SpreadPlacerAndOrderIDs(claim.claimID);
    return queue;
}

// Claims are completed in runs that commit together, of at most 64 claims or
// a quarter of a second, and events run only between runs, never while the
// write lock is held: a thousand claims cost a few commits, not one per
// statement. When the lock cannot be had, the statements run on their own,
// each skipped when it fails. The invoice queue, kept in the settings, takes
// a run's claims only once the run's changes are in the database; a run
// whose commit fails is rolled back, queues nothing and is remembered.
class CompletionRun {
public:
    static constexpr int kClaims = 64;
    static constexpr qint64 kMilliseconds = 250;

    // Call it before a claim's first write and follow it with After. m_claims stays 0 until After
    // counts the claim, so only the first claim of a run starts the clock and opens the
    // transaction.
    void Before()
    {
        if (m_claims > 0)
            return;
        m_start = TickCount();
        try {
            m_trans.emplace(*gMainDb);
        } catch (const std::exception&) {
        }
    }
    // Only remembers the claim; After writes it to the queue or forgets it.
    void QueueInvoice(const QString& claimID) { m_invoices.push_back(claimID); }
    // After a claim; true when the run ended and events may run.
    bool After(bool last)
    {
        ++m_claims;
        // The limits are tested after a claim, so a slow claim can carry a run past 250 ms. 100
        // quick claims make one run of 64 and one of 36, the second ended by last. Without last,
        // those 36 would be left uncommitted and rolled back.
        if (!last && m_claims < kClaims && TickCount() - m_start < kMilliseconds)
            return false;
        bool committed = true;
        if (m_trans) {
            try {
                m_trans->Commit();
            } catch (const AppError& e) {
                committed = false;
                if (!m_failure)
                    m_failure = e;
            }
        }
        m_trans.reset();  // rolls back what did not commit
        // Also true for a run without a transaction, whose statements took effect one by one. The
        // queue is written after the reset, when the write lock is already released.
        if (committed)
            for (const QString& claimID : m_invoices)
                QueueAutoInvoice(claimID);
        m_invoices.clear();
        m_claims = 0;
        return true;
    }
    // The first commit that failed in this completion.
    const std::optional<AppError>& Failure() const { return m_failure; }

private:
    // Empty between runs, and during a run that could not get the lock.
    std::optional<WriteTransaction> m_trans;
    std::vector<QString> m_invoices;
    std::optional<AppError> m_failure;
    int m_claims = 0;
    qint64 m_start = 0;
};

// Collects all rows before the first claim is changed, so the updates of ACFlag cannot disturb the
// recordset that selects on it. The column order matches the members of OpenHL7Claim.
std::vector<OpenHL7Claim> ReadOpenClaims()
{
    std::vector<OpenHL7Claim> claims;
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select ClaimID, PatientID, PayProg, RefDoc From claims Where ACFlag=False"),
        dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext())
        claims.push_back({FieldText(rs->Fields(0)), rs->Fields(1), FieldText(rs->Fields(2)), FieldText(rs->Fields(3))});
    return claims;
}

// Sets completed claims back to ACFlag False when an item has an empty PlacerID and
// MayReopenHL7Claim agrees, so that a later completion takes them again. A Null PlacerID does not
// match the comparison with ''. The IDs are collected and the recordset closed before the updates,
// each of which may fail without stopping the others.
void ReopenClaimsWithoutPlacer()
{
    std::vector<long> reopen;
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select Distinct C.ClaimID, C.BatchID From items As I Inner Join claims As C "
                       "On C.ClaimID=I.ClaimID Where I.PlacerID='' And C.ACFlag=True"),
        dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext()) {
        const long claimID = NullToLong(rs->Fields(0));
        if (MayReopenHL7Claim(claimID, FieldText(rs->Fields(1))))
            reopen.push_back(claimID);
    }
    rs->Close();
    for (long claimID : reopen)
        Quietly([&] { RunHL7Sql(QStringLiteral("Update claims Set ACFlag=False Where ClaimID=?"), {qlonglong(claimID)}); });
}

// The waiting panel and the service's pause for the life of the object.
class ServicePause {
public:
    // The panel is raised before the service is told to stop, and DoEvents lets it be painted
    // before the one second pause blocks the window.
    ServicePause()
    {
        Quietly([&] {
            if (frmCMain* main = CompletionMainWindow()) {
                main->raise();
                main->Label1->setText(kWaitCaption);
                main->Picture1->show();
                main->Picture1->raise();
            }
        });
        SendToHL7Service(QStringLiteral("STOP!!!"));
        DoEvents();
        PauseSeconds(1);
    }
    // Being a destructor, it sends "GO!!!" on every way out of the scope, an exception included,
    // so the service is not left stopped. The main window is looked up again because it may have
    // been closed while events ran.
    ~ServicePause()
    {
        Quietly([&] {
            if (frmCMain* main = CompletionMainWindow())
                main->Picture1->hide();
        });
        SendToHL7Service(QStringLiteral("GO!!!"));
        DoEvents();
    }
    // Not copyable, since a copy's destructor would hide the panel and send "GO!!!" too early.
    ServicePause(const ServicePause&) = delete;
    ServicePause& operator=(const ServicePause&) = delete;

    // Called before each claim with the number already finished: the last of 4 claims is worked on
    // under 75%. When the total could not be read it is 0, and the caption stays without a
    // percentage.
    void ShowDone(long done, long total)
    {
        Quietly([&] {
            frmCMain* main = CompletionMainWindow();
            if (!main || total <= 0)
                return;
            const long percent = long(RoundHalfEven(double(done) / double(total) * 100.0));
            main->Label1->setText(kWaitCaption + QLatin1Char(' ') + QString::number(percent) + QLatin1Char('%'));
        });
    }
};

// One flag for the whole program. DoEvents during a completion can let the timer tick again, and
// this flag turns that inner call away.
bool& RunGoingOn()
{
    static bool going = false;
    return going;
}

}  // namespace

// Answers only for this computer, named "."; for any other name the result is false without a
// look.
bool IsProcessRunning(const QString& computer, const QString& imageName)
{
    if (computer != QLatin1String("."))
        return false;
    for (const ProcessEntry& process : RunningProcesses())
        if (ProcessRunsImage(process, imageName))
            return true;
    return false;
}

// The number of rows in items is the trigger. While it equals gLastItemCount, a tick only prints
// queued invoices and, with AutoBag on, bag labels; when it differs, up or down, the open claims
// are completed in a ServicePause. The queue is printed before the count is compared, so invoices
// queued by one completion come out on a later tick.
void CompleteHl7Claims()
{
    bool& going = RunGoingOn();
    if (going || !gMainDb)
        return;
    going = true;
    // Clears the flag on every return and on an exception. It is created after the test above, so
    // an inner call that is turned away does not clear the flag of the outer one.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{going};

    // While the service's program runs on this computer, the tick ends here and nothing is printed
    // or completed.
    if (IsProcessRunning(QStringLiteral("."), kServiceImage))
        return;
    // Empty means the count could not be read, which must not be mistaken for a table with 0
    // items.
    std::optional<long> count;
    Quietly([&] {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From items"), dao::dbOpenForwardOnly);
        count = NullToLong(rs->Fields(0));
    });
    if (Switch(QStringLiteral("AutoInvoicePrinting")))
        Quietly([] { PrintQueuedInvoices(); });
    const bool autoBag = Switch(QStringLiteral("AutoBag"));
    if (!count)
        return;  // the database cannot be read now; the next tick tries again
    if (*count == gLastItemCount) {
        if (autoBag)
            Quietly([] { PrintHL7BagLabels(); });
        return;
    }
    // Kept so that a failed commit can put it back at the end.
    const long countBefore = gLastItemCount;
    gLastItemCount = *count;

    // Declared outside the block below, because its failure is still needed after the pause has
    // ended.
    CompletionRun run;
    {
        ServicePause pause;
        long total = 0;
        std::vector<OpenHL7Claim> claims;
        Quietly([&] {
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From claims Where ACFlag=False"),
                                             dao::dbOpenForwardOnly);
            total = NullToLong(rs->Fields(0));
        });
        // A failed read leaves the list empty, and the completion goes straight on to reopening.
        Quietly([&] { claims = ReadOpenClaims(); });
        if (!claims.empty()) {
            const RunSettings settings = ReadRunSettings();
            long finished = 0;
            for (const OpenHL7Claim& claim : claims) {
                pause.ShowDone(finished, total);
                run.Before();
                if (CompleteClaim(claim, settings))
                    run.QueueInvoice(claim.claimID);
                ++finished;
                if (run.After(finished == long(claims.size())))
                    DoEvents();
            }
            if (IsLoaded<frmClaim>())
                Quietly([] { ReloadClaimLists(); });
            if (autoBag)
                Quietly([] { PrintHL7BagLabels(); });
        }
        // Comes after the loop, so a claim reopened here waits for a later completion and is not
        // worked on twice in this one.
        Quietly([] { ReopenClaimsWithoutPlacer(); });
    }
    if (const std::optional<AppError>& failure = run.Failure()) {
        // The old count makes the next tick complete the claims rolled back.
        gLastItemCount = countBefore;
        // Told once the service goes on, so that no dialog holds it stopped.
        ReportError(*failure, QStringLiteral("CompleteHl7Claims"));
    }
}

// Touches only a claim whose trimmed BatchID is still kPendingBatchID, so a batch already assigned
// is kept and a second call changes nothing. PayProg is written only when the decision carries a
// new one.
void SetClaimBatchAndPayProg(const QString& claimID, const QString& payProg)
{
    Quietly([&] {
        const QVariant key = Key(claimID);
        auto rs = Read(QStringLiteral("Select BatchID From claims Where ClaimID=?"), {key});
        if (rs->EOF_() || FieldText(rs->Fields(0)).trimmed() != kPendingBatchID)
            return;
        rs->Close();
        const ClaimBatchDecision d =
            DecideClaimBatch(payProg, Option(QStringLiteral("ACHCP")), Option(QStringLiteral("ACDirect")));
        if (d.payProg)
            RunHL7Sql(QStringLiteral("Update claims Set BatchID=?, PayProg=? Where ClaimID=?"), {d.batchID, *d.payProg, key});
        else
            RunHL7Sql(QStringLiteral("Update claims Set BatchID=? Where ClaimID=?"), {d.batchID, key});
    });
}

// Replaces the doctor's text in RefDoc with the ProviderNum of the row in doctorsother whose
// Salutation equals it. Without such a row RefDoc stays as it is.
void SetClaimRefDocBySalutation(const QString& claimID, const QString& refDoc)
{
    // An empty text names no doctor: it must not pick a row whose salutation is empty.
    if (refDoc.trimmed().isEmpty())
        return;
    Quietly([&] {
        const QVariant key = Key(claimID);
        if (!ClaimExists(key))
            return;
        auto rs = Read(QStringLiteral("Select ProviderNum From doctorsother Where Salutation=?"), {refDoc});
        if (rs->EOF_())
            return;
        const QVariant number = rs->Fields(0);
        rs->Close();
        RunHL7Sql(QStringLiteral("Update claims Set RefDoc=? Where ClaimID=?"), {number, key});
    });
}

// Reads the statement file on each call, whereas CompleteHl7Claims reads it once for all its
// claims.
void RunClaimSql(const QString& claimID)
{
    Quietly([&] { RunClaimSqlLines(ClaimSqlLines(), Key(claimID)); });
}

// A column name cannot be bound as a parameter and goes into the statement's text, so only names
// IsClaimPatientColumn accepts get that far. "Sex" ends the statement with "And (Sex Is Null Or
// Sex='')", so a value already on the claim is kept.
void FillClaimFieldIfEmpty(const QString& claimID, const QString& column, const QVariant& value)
{
    if (!IsClaimPatientColumn(column))
        return;
    Quietly([&] {
        // A date column holds no empty text.
        const QString empty = column == QLatin1String("DOB")
                                  ? column + QStringLiteral(" Is Null")
                                  : QStringLiteral("(%1 Is Null Or %1='')").arg(column);
        RunHL7Sql(QStringLiteral("Update claims Set %1=? Where ClaimID=? And ").arg(column) + empty, {value, Key(claimID)});
    });
}

void ZeroNullItemStatus(const QString& claimID)
{
    Quietly([&] { RunHL7Sql(QStringLiteral("Update items Set Status=0 Where ClaimID=? And Status Is Null"), {Key(claimID)}); });
}

// The last character of the service code, in upper case, picks the fee within the row found for
// the rest: "X123a" looks up "X123" and passes 'A'. The items are read into a list first, so no
// recordset is open on the table while it is updated.
void RecalcItemFees(const QString& claimID)
{
    Quietly([&] {
        const QVariant key = Key(claimID);
        std::vector<std::pair<QVariant, QString>> items;
        auto rs = Read(QStringLiteral("Select ItemID, ServiceCode From items Where ClaimID=? Order By ItemID"), {key});
        for (; !rs->EOF_(); rs->MoveNext())
            items.emplace_back(rs->Fields(0), FieldText(rs->Fields(1)));
        rs->Close();
        for (const auto& [itemID, code] : items) {
            if (code.isEmpty())
                return;  // the claim's recalculation ends here; items done keep their fee
            const Currency fee = CompletionFee(code.back().toUpper(), FeeRowOf(code.left(code.size() - 1)));
            RunHL7Sql(QStringLiteral("Update items Set FeeSubm=? Where ClaimID=? And ItemID=?"),
                {fee.toVariant(), key, itemID});
        }
    });
}

// Covers all items of the claim, whatever their status, and takes FeeSubm as it stands at that
// moment.
void MarkClaimPaid(const QString& claimID)
{
    Quietly([&] { RunHL7Sql(QStringLiteral("Update items Set Status=3, FeePaid=FeeSubm Where ClaimID=?"), {Key(claimID)}); });
}

// Takes the first non-empty PlacerID and the first non-empty OrderID in ItemID order, which may
// come from different items, and writes them to all items of the claim. Placers "", "P1", "P2" all
// become "P1". An ID that no item has is left alone.
void SpreadPlacerAndOrderIDs(const QString& claimID)
{
    Quietly([&] {
        const QVariant key = Key(claimID);
        bool coded = false;
        QString placer, order;
        auto rs = Read(QStringLiteral("Select ServiceCode, PlacerID, OrderID From items Where ClaimID=? Order By ItemID"),
                       {key});
        for (; !rs->EOF_(); rs->MoveNext()) {
            // At least one item must have a service code, otherwise nothing is spread.
            coded = coded || !FieldText(rs->Fields(0)).isEmpty();
            if (placer.isEmpty())
                placer = FieldText(rs->Fields(1));
            if (order.isEmpty())
                order = FieldText(rs->Fields(2));
        }
        rs->Close();
        if (!coded)
            return;
        if (!placer.isEmpty())
            RunHL7Sql(QStringLiteral("Update items Set PlacerID=? Where ClaimID=?"), {placer, key});
        if (!order.isEmpty())
            RunHL7Sql(QStringLiteral("Update items Set OrderID=? Where ClaimID=?"), {order, key});
    });
}
