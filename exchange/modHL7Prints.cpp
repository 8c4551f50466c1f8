// What the completed HL7 claims print by themselves: the invoices and
// receipts queued in settings section "AIP", and the sample bag labels of
// the service's orders, tracked in items.Description1.
#include "exchange/modHL7.h"

#include "claims/entry/frmClaim.h"
#include "core/Conversions.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "patients/frmPatients.h"
#include "patients/printing/BagLabel.h"
#include "platform/db/Dao.h"

#include <QSet>
#include <vector>

namespace {

// Both the section and the start of its keys: the slots are AIP1, AIP2 and so on.
const QString kQueue = QStringLiteral("AIP");
const QString kDone = QStringLiteral("done");
const QString kWaiting = QStringLiteral("waiting");

// A static inside the function, so the set exists from its first use, whichever method comes
// first.
HL7Printers& HL7PrinterSet()
{
    static HL7Printers printers;
    return printers;
}

void PrintInvoiceOf(long claimID, long invType)
{
    if (HL7PrinterSet().invoice)
        HL7PrinterSet().invoice(claimID, invType);
    else
        frmClaim::PrintInvoice(claimID, invType);
}

// The result decides whether PrintHL7BagLabels marks the order done, so a printer set here must
// return true only for a label that printed.
bool PrintBagOf(const QDate& date, const QString& patient, const QString& doctor, const QString& placer)
{
    if (HL7PrinterSet().bagLabel)
        return HL7PrinterSet().bagLabel(date, patient, doctor, placer);
    return FormInstance<frmPatients>().PrintBag(date, patient, doctor, placer);
}

// Slots count from 1. An empty slot ends the queue, while "0" is a free slot with more possibly
// behind it.
QString Slot(int n)
{
    return GetSetting(AppName(), kQueue, kQueue + QString::number(n), QString());
}

void SetSlot(int n, const QString& value)
{
    SaveSetting(AppName(), kQueue, kQueue + QString::number(n), value);
}

// Reads SC1, SC2 and so on up to the first empty one, so a gap in the numbering hides the codes
// after it.
QStringList BagLabelCodes()
{
    QStringList codes;
    for (int n = 1;; ++n) {
        const QString code = GetSetting(AppName(), QStringLiteral("SC"), QStringLiteral("SC") + QString::number(n));
        if (code.isEmpty())
            return codes;
        codes << code;
    }
}

// Only a Kept claim stays in the queue; Printed and Dropped both leave it.
enum class QueuedClaim { Printed, Kept, Dropped };

// Prints one queued claim unless one of its items still waits for its placer.
QueuedClaim PrintQueuedClaim(long claimID)
{
    if (gMainDb->OpenRecordset(QStringLiteral("Select ClaimID From claims Where ClaimID=?"),
                               QVariantList{qlonglong(claimID)}, dao::dbOpenForwardOnly)
            ->EOF_())
        return QueuedClaim::Dropped;  // deleted since it was queued
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select PlacerID, FeeSubm, FeePaid From items Where ClaimID=?"),
                                     QVariantList{qlonglong(claimID)}, dao::dbOpenForwardOnly);
    bool lacksPlacer = false;
    double billed = 0, paid = 0;
    for (; !rs->EOF_(); rs->MoveNext()) {
        // A single item without a PlacerID holds back the whole claim.
        lacksPlacer = lacksPlacer || FieldText(rs->Fields(0)).isEmpty();
        // Each fee is rounded before it is added, so the comparison below is between sums of
        // rounded amounts. A Null fee adds nothing.
        if (!rs->Fields(1).isNull())
            billed += RoundHalfEven(NullToCurrency(rs->Fields(1)).toDouble());
        if (!rs->Fields(2).isNull())
            paid += RoundHalfEven(NullToCurrency(rs->Fields(2)).toDouble());
    }
    rs->Close();
    if (lacksPlacer)
        return QueuedClaim::Kept;
    // Type 1 when the payments cover the bill, otherwise 0: 50 billed and 50 paid gives 1, 50
    // billed and 20 paid gives 0. A claim without items compares 0 with 0 and gives 1.
    PrintInvoiceOf(claimID, paid >= billed ? 1 : 0);
    return QueuedClaim::Printed;
}

}  // namespace

// Replaces both printers at once; one left empty falls back to the program's own form.
void SetHL7Printers(HL7Printers printers)
{
    HL7PrinterSet() = std::move(printers);
}

// Searches the queue to its end before writing, because the claim may already stand behind a free
// slot. With "12", "0", "15" in the slots, claim 20 goes into slot 2, while claim 15 changes
// nothing. A failure to read or save is dropped, and the claim is then not queued.
void QueueAutoInvoice(const QString& claimID)
{
    try {
        int free = 0;
        for (int n = 1;; ++n) {
            const QString value = Slot(n);
            if (value.isEmpty()) {
                if (free == 0)
                    free = n;
                break;
            }
            if (value == QLatin1String("0")) {
                if (free == 0)
                    free = n;
                continue;
            }
            if (value == claimID)
                return;  // queued already
        }
        SetSlot(free, claimID);
    } catch (const std::exception&) {
    }
}

// Reads the whole queue, prints it and only then rewrites the slots.
void PrintQueuedInvoices()
{
    QStringList queued;
    for (int n = 1;; ++n) {
        const QString value = Slot(n);
        if (value.isEmpty())
            break;
        // A "0" is taken along too, so that the list is as long as the queue and the rewrite at
        // the end covers every slot.
        queued << value;
    }
    if (queued.isEmpty())
        return;
    // Claims to be queued again, in their old order. If of 12, 15 and 18 only 15 is kept, slot 1
    // becomes 15 and slots 2 and 3 are emptied.
    QStringList kept;
    QSet<long> printed;
    for (qsizetype i = 0; i < queued.size(); ++i) {
        const QString& value = queued[i];
        bool ok = false;
        const long claimID = value.trimmed().toLong(&ok);
        // Free slots, text that is no number and claims already printed in this pass are passed
        // over and so leave the queue.
        if (value == QLatin1String("0") || !ok || printed.contains(claimID))
            continue;
        try {
            switch (PrintQueuedClaim(claimID)) {
            case QueuedClaim::Printed:
                printed.insert(claimID);
                break;
            case QueuedClaim::Kept:
                kept << value;
                break;
            case QueuedClaim::Dropped:
                break;
            }
        } catch (const std::exception&) {
            // The rest waits for a later pass.
            kept << queued.mid(i);
            break;
        }
    }
    // The claims still waiting move to the front, where the next pass reads.
    for (qsizetype n = 0; n < queued.size(); ++n)
        SetSlot(int(n + 1), n < kept.size() ? kept[n] : QString());
}

// The comparison is case-sensitive; PrintHL7BagLabels puts the items' codes in upper case before
// it compares.
bool IsBagLabelCode(const QString& code)
{
    return BagLabelCodes().contains(code);
}

// An item with a bag code takes two passes: the first marks it "waiting", a later one prints the
// label and marks it "done". Items with another code go straight to "done", and items without a
// code stay unmarked and are looked at again. Items of one order share a PlacerID and get one
// label.
void PrintHL7BagLabels()
{
    struct Item {
        QVariant claimID, itemID, patientID;
        QString code, placer;
        bool waiting = false;
    };
    // marks keeps pointers into this vector, so it must not grow or shrink after it is filled.
    std::vector<Item> items;
    {
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select I.ClaimID, I.ItemID, I.ServiceCode, I.PlacerID, I.Description1, C.PatientID "
                           "From items As I Inner Join claims As C On C.ClaimID=I.ClaimID "
                           "Where I.Description1 In ('', 'waiting') And I.PlacerID<>'' "
                           "Order By I.ClaimID, I.ItemID"),
            dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            items.push_back({rs->Fields(0), rs->Fields(1), rs->Fields(5), FieldText(rs->Fields(2)).toUpper(),
                             FieldText(rs->Fields(3)),
                             FieldText(rs->Fields(4)).compare(kWaiting, Qt::CaseInsensitive) == 0});
    }
    if (items.empty())
        return;
    const QStringList codes = BagLabelCodes();
    QSet<QString> tried;  // placers whose label this pass printed or tried to
    QSet<QString> closed; // placers whose label printed
    std::vector<std::pair<const Item*, QString>> marks;
    for (const Item& item : items) {
        // One attempt per order and pass. If the label fails, the items stay "waiting" and a later
        // pass tries again.
        if (tried.contains(item.placer))
            continue;
        const bool bagCode = codes.contains(item.code);
        if (item.waiting && bagCode) {
            tried.insert(item.placer);
            bool printed = false;
            {
                BagRecordMode recordMode;
                gBagPatientID = item.patientID;
                // A date before 1935 prints today's; "-1" the remembered bag provider.
                printed = PrintBagOf(QDate(1900, 1, 1), QStringLiteral("-1"), QStringLiteral("-1"), item.placer);
            }
            if (printed) {
                closed.insert(item.placer);
                // Closes all items with this PlacerID, including those not yet marked.
                gMainDb->Execute(QStringLiteral("Update items Set Description1=? Where PlacerID=?"),
                                 {kDone, item.placer}, dao::dbFailOnError);
            }
        } else if (bagCode) {
            // Only noted here and written after the loop, so no transaction is open while labels
            // print.
            marks.emplace_back(&item, kWaiting);
        } else if (!item.code.isEmpty()) {
            marks.emplace_back(&item, kDone);
        }
    }
    if (marks.empty())
        return;
    // The first sight of the items commits at once, not one write per item.
    std::optional<WriteTransaction> trans;
    try {
        trans.emplace(*gMainDb);
    } catch (const std::exception&) {
    }
    // Writing "waiting" over an order closed above would print its label a second time.
    for (const auto& [item, state] : marks) {
        if (closed.contains(item->placer))
            continue;  // its order's label printed meanwhile
        gMainDb->Execute(QStringLiteral("Update items Set Description1=? Where ClaimID=? And ItemID=?"),
                         {state, item->claimID, item->itemID}, dao::dbFailOnError);
    }
    // If an update throws, this is not reached and the marks are rolled back, so the next pass
    // sees the items as new.
    if (trans)
        trans->Commit();
}
