#pragma once
// Invoices to third parties: their numbers, the invoice list each claim
// carries (claims.InvoiceNum, "3!17!": the Invoices identifiers followed by
// "!"), recording a new invoice with the marks of its claims, and closing an
// invoice as paid. The printing is the claims report printer's invoice road.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace dao {
class Database;
}

namespace invoices {

// A new invoice's number: the payee's first three letters padded with blanks
// (none without a payee), then yymmdd and hhmmss.
QString InvoiceNumber(const std::optional<QString>& payeeName, const QDateTime& now);
// Whether the list holds the identifier, at its start or after a "!".
bool ListHolds(const QString& list, qint64 id);
// The list with the identifier added at its end, unless it holds it already.
QString WithInvoice(const QString& list, qint64 id);

struct InvoiceRecord {
    qint64 id = 0;
    QString number;
    bool reprint = false;
};
// For tests: runs once the new identifier is taken, inside the transaction.
using AfterIdentifier = std::function<void(qint64 id)>;

// The invoice a print is for. A box text that is a recorded number exactly is
// a reprint: its row, nothing written. Otherwise a new invoice in one
// immediate transaction: the next identifier, a number not yet recorded (the
// next second's time when it is), its Invoices row and the mark on every
// claim. Failures roll everything back and reach the caller.
InvoiceRecord RecordInvoice(dao::Database& db, const QString& boxText, const std::optional<QString>& payeeName,
                            const QDateTime& now, const std::vector<qint64>& claimIds,
                            const AfterIdentifier& afterIdentifier = {});

// The identifier of the invoice with exactly that number, if any.
std::optional<qint64> InvoiceIdOf(dao::Database& db, const QString& number);

// For tests: runs before each claim of the invoice is closed, inside the transaction.
using BeforeClaim = std::function<void(qint64 claimId)>;
// Closes every line of the invoice's claims as paid in full, the claim's
// percentage premiums computed first, in one transaction on the main
// database. Returns the number of claims closed; a failure rolls back and
// reaches the caller.
long CloseInvoicePaid(qint64 invoiceId, const BeforeClaim& beforeClaim = {});

}  // namespace invoices
