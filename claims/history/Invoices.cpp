/*
 * Gives an invoice its identifier and number, marks its claims, and later closes those claims as
 * paid. The mark in claims.InvoiceNum is what joins the two steps: RecordInvoice writes it and
 * CloseInvoicePaid searches for it, so the form of the list and the search pattern must change
 * together. Both write inside an immediate transaction, and a guard rolls it back on any exit
 * before the commit.
 */
#include "claims/history/Invoices.h"

#include "claims/history/PercentFees.h"
#include "core/Conversions.h"
#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"
#include "platform/db/ImmediateTrans.h"

namespace invoices {

namespace {

// Rolls back unless committed; the transaction is begun by the caller.
class RollbackUnlessCommitted {
public:
    explicit RollbackUnlessCommitted(dao::Database& db) : m_db(db) {}
    // Also runs while an exception unwinds, where a second one would end the program; a failing
    // rollback is therefore swallowed and the first error reaches the caller.
    ~RollbackUnlessCommitted()
    {
        if (!m_done) {
            try {
                m_db.Rollback();
            } catch (...) {
            }
        }
    }
    void Commit()
    {
        // The flag is set only after this returns, so a commit that throws is still rolled back.
        m_db.CommitTrans();
        m_done = true;
    }

private:
    dao::Database& m_db;
    bool m_done = false;
};

qint64 WholeOf(const QVariant& v)
{
    // Max(ID) over an empty table gives one row holding null; read as 0, it makes the first
    // identifier 1.
    return v.isNull() ? 0 : v.toLongLong();
}

bool NumberRecorded(dao::Database& db, const QString& number)
{
    auto rs = db.OpenRecordset(QStringLiteral("Select ID From Invoices Where InvoiceNum = ?"), {number},
                               dao::dbOpenForwardOnly);
    return !rs->EOF_();
}

}  // namespace

QString InvoiceNumber(const std::optional<QString>& payeeName, const QDateTime& now)
{
    // A payee with an empty name still gives three blanks, so a number has 15 characters with a
    // payee and 12 without.
    const QString prefix = payeeName ? payeeName->left(3).leftJustified(3, QLatin1Char(' ')) : QString();
    return prefix + now.toString(QStringLiteral("yyMMddHHmmss"));
}

bool ListHolds(const QString& list, qint64 id)
{
    // The closing "!" and the one before it keep 7 from being found in "3!17!", which neither
    // starts with "7!" nor contains "!7!".
    const QString entry = QString::number(id) + QLatin1Char('!');
    return list.startsWith(entry) || list.contains(QLatin1Char('!') + entry);
}

QString WithInvoice(const QString& list, qint64 id)
{
    if (ListHolds(list, id))
        return list;
    return list + QString::number(id) + QLatin1Char('!');
}

std::optional<qint64> InvoiceIdOf(dao::Database& db, const QString& number)
{
    auto rs = db.OpenRecordset(QStringLiteral("Select ID From Invoices Where InvoiceNum = ?"), {number},
                               dao::dbOpenForwardOnly);
    if (rs->EOF_())
        return std::nullopt;
    return WholeOf(rs->Fields(0));
}

InvoiceRecord RecordInvoice(dao::Database& db, const QString& boxText, const std::optional<QString>& payeeName,
                            const QDateTime& now, const std::vector<qint64>& claimIds,
                            const AfterIdentifier& afterIdentifier)
{
    InvoiceRecord r;
    // An empty box goes straight to a new invoice. A reprint returns before the transaction
    // begins, so the claims passed in are not marked.
    if (!boxText.isEmpty()) {
        auto rs = db.OpenRecordset(QStringLiteral("Select ID, InvoiceNum From Invoices Where InvoiceNum = ?"),
                                   {boxText}, dao::dbOpenForwardOnly);
        if (!rs->EOF_()) {
            r.id = WholeOf(rs->Fields(0));
            r.number = FieldText(rs->Fields(1));
            r.reprint = true;
            return r;
        }
    }
    const long options = dao::dbFailOnError;
    // The identifier and the number are taken under the write lock, so two
    // workstations never take the same ones.
    dao::BeginTransImmediate(db);
    RollbackUnlessCommitted guard(db);
    {
        auto rs = db.OpenRecordset(QStringLiteral("Select Max(ID) From Invoices"), dao::dbOpenForwardOnly);
        r.id = (rs->EOF_() ? 0 : WholeOf(rs->Fields(0))) + 1;
    }
    if (afterIdentifier)
        afterIdentifier(r.id);
    QDateTime at = now;
    r.number = InvoiceNumber(payeeName, at);
    // Numbers differ only by prefix and second, so a second invoice within the same second moves
    // on until one is free; its number can then read later than now.
    while (NumberRecorded(db, r.number)) {
        at = at.addSecs(1);
        r.number = InvoiceNumber(payeeName, at);
    }
    db.Execute(QStringLiteral("Insert Into Invoices (ID, InvoiceNum) Values (?, ?)"), {r.id, r.number}, options);
    for (qint64 claimId : claimIds) {
        QString list;
        {
            auto rs = db.OpenRecordset(QStringLiteral("Select InvoiceNum From claims Where ClaimID = ?"), QVariantList{claimId},
                                       dao::dbOpenForwardOnly);
            // A claim without a row is skipped and does not fail the invoice.
            if (rs->EOF_())
                continue;
            list = FieldText(rs->Fields(0));
        }
        // A claim given twice is marked once, as the second pass reads the list already written.
        if (!ListHolds(list, r.id))
            db.Execute(QStringLiteral("Update claims Set InvoiceNum = ? Where ClaimID = ?"),
                       {WithInvoice(list, r.id), claimId}, options);
    }
    guard.Commit();
    return r;
}

long CloseInvoicePaid(qint64 invoiceId, const BeforeClaim& beforeClaim)
{
    dao::Database& db = *gMainDb;
    const long options = dao::dbFailOnError;
    const QString n = QString::number(invoiceId);
    dao::BeginTransImmediate(db);
    RollbackUnlessCommitted guard(db);
    // Collected first, so that the read has ended before the loop starts to write.
    std::vector<qint64> claims;
    {
        // n is a number read from the table: nothing typed reaches the pattern.
        auto rs = db.OpenRecordset(QStringLiteral("Select ClaimID From claims Where InvoiceNum Like '") + n +
                                       QStringLiteral("!*' Or InvoiceNum Like '*!") + n + QStringLiteral("!*'"),
                                   dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            claims.push_back(WholeOf(rs->Fields(0)));
    }
    for (qint64 claimId : claims) {
        if (beforeClaim)
            beforeClaim(claimId);
        // A premium still a percentage would otherwise be paid as a negative amount.
        RecalcPercentFees(long(claimId));
        // Takes every item of the claim, whatever its status or earlier payment, including items
        // of a claim that other invoices list too.
        db.Execute(QStringLiteral("Update items Set Status = 3, FeePaid = FeeSubm Where ClaimID = ?"), QVariantList{claimId},
                   options);
    }
    guard.Commit();
    return long(claims.size());
}

}  // namespace invoices
