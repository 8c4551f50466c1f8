#pragma once
// Writing a claim from the entry page's values, with no window: an edit's
// deletions, the claim row, its items and their placer identifiers go in one
// transaction that takes the write lock first, so the next numbers are read
// under the lock and a failure anywhere leaves the tables as they were (an
// edited claim stays stored, a new one is absent).
//
// Values are bound; the statement kept for reports and logs is the same
// statement with its values written as literals.
//
// An edit is held against the claim as the page was filled from it: one that
// another workstation or window changed, sent or deleted since is not
// written, and the caller is told what became of it.
#include "core/modSql.h"
#include "platform/AppError.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace dao {
class Database;
class Recordset;
}

// One insert, column by column: a value that is the empty text leaves its
// column out (it stays Null).
class InsertBuilder {
public:
    explicit InsertBuilder(QString table) : m_table(std::move(table)) {}
    // A text value, bound as given and logged quoted.
    void AddColumnValue(const QString& column, const QString& text);
    // A value of another type; literal is how the logged statement shows it.
    void AddColumnValue(const QString& column, const QVariant& value, const QString& literal);
    QString boundSql() const;
    QString literalSql() const;
    const QVariantList& values() const { return m_values; }

private:
    QString m_table;
    QStringList m_columns, m_literals;
    QVariantList m_values;
};

// The number a whole-number box holds; nullopt for anything else (blanks around allowed).
std::optional<qint64> WholeNumber(const QString& text);
// The payer's identifier at the start of the third-party box, up to " - ".
QString ThirdPartyIdText(const QString& box);
// A date box bound as a date when it reads as one, else as typed (the column refuses it).
QVariant DateValue(const QString& text);
QString DateLiteral(const QString& text);

// The stored item of the edited claim that a line was filled from, as it
// was then: another workstation's save may have numbered the items anew.
struct StoredItemOfLine {
    QVariant itemID;
    QString serviceCode;
    QVariant serviceDate;
};

struct ClaimLineInput {
    int index = 0;  // the line's position in the grid; ItemID is index + 1
    QString serviceCode, diagCode, numServ, fee, serviceDate;
    // None for a line typed on the page.
    std::optional<StoredItemOfLine> storedItem = std::nullopt;
};

// A stored claim as one read saw it: a digest of every stored value of its
// claims row and one of its items rows in ItemID order, with what the office
// is told of a change (its batch, each line's state).
struct ClaimAsReadLine {
    QVariant itemID;
    QString code;
    QVariant serviceDate;
    long status = 0;
    QVariant feePaid;
    QString errors;
};
struct ClaimAsRead {
    bool found = false;  // false: no such claim
    qint64 claimId = 0;
    QString batchID;
    QByteArray claim, items;
    std::vector<ClaimAsReadLine> lines;
    // Whether the two reads saw the same stored values.
    bool sameAs(const ClaimAsRead& other) const
    {
        return found == other.found && claim == other.claim && items == other.items;
    }
};
// Builds one from "Select * From claims" of the claim and then each row of
// "Select * From items ... Order By ItemID", as they are read.
class ClaimReading {
public:
    void claimRow(const dao::Recordset& rs);
    void itemRow(const dao::Recordset& rs);
    ClaimAsRead done();

private:
    ClaimAsRead m_claim;
    QByteArray m_items;
};
ClaimAsRead ReadClaimAsStored(dao::Database& db, qint64 claimId);

// What became of a claim between two reads.
struct ClaimChangeSince {
    enum Kind { Deleted, Batched, Changed } kind = Changed;
    QString batchID;  // Batched: the batch that carries it now
    // Lines paid or closed since ("A007A of 2024/03/01, paid $33.70"), and rejected.
    QStringList settled, rejected;
    bool backToPending = false;  // out of the batch it was read in (resubmitted, or its batch reversed)
};
ClaimChangeSince DescribeClaimChange(const ClaimAsRead& before, const ClaimAsRead& now);

// The entry page as the save reads it.
struct ClaimInput {
    QString claimId, acctNum;  // txtClaimID, txtAcctNum: both empty for a new claim
    QString doctor, healthNum, verCode, fName, lName, dob, province, sex, sli, patientId;
    QString payProg, thirdParty, regNum, refDoc, facility, admit, refLab, review, placer;
    // The batch the claim keeps; empty: the one its payment programme gives
    // (a claim of the provincial plan waits for the next claim file).
    QString keepBatch;
    bool saveAsPaid = false;
    bool accToPlacer = false, enablePlacer = false;
    QString placerPrefix;
    QDate today;
    std::vector<ClaimLineInput> lines;  // the lines whose trimmed code is not empty
    // The edited claim as the page was filled from it; none: written whatever it holds now.
    std::optional<ClaimAsRead> asLoaded;
};

struct ClaimWriteResult {
    bool stored = false;
    qint64 claimId = -1, acctNum = -1;
    QString lastPlacer;           // the placer identifier written last ("" for none)
    // On failure: the error, the statement it met, and whether an item's
    // statement failed (else the claim's, or the deletions and maxima).
    std::optional<AppError> error;
    QString statement;
    bool itemFailed = false;
    // The edited claim as it stands, when it is no longer asLoaded: nothing was written.
    std::optional<ClaimAsRead> changedTo;
    // The claim as this write left it: what the page now holds.
    std::optional<ClaimAsRead> written;
};

// Test seam: runs after the next numbers are read, under the lock.
struct ClaimWriteHooks {
    std::function<void(qint64 claimId, qint64 acctNum)> afterMaxima;
};

// The stored form of the batch identifier of a claim type.
QString BatchIdFor(const QString& payProg);
// The claim row's insert for the claim and account numbers.
InsertBuilder ClaimInsert(const ClaimInput& in, qint64 claimId, qint64 acctNum);

// The highest claim and account numbers below the split companions' range
// (0 when there are none): a new claim takes each plus one. Read them under
// the write lock.
struct ClaimNumbers {
    qint64 claimId = 0, acctNum = 0;
};
ClaimNumbers HighestClaimNumbers(dao::Database& db);
// Marks claim and account numbers as given, for claims written another way
// (an import): a deletion or purge never frees them.
void MarkClaimNumbersTaken(dao::Database& db, const ClaimNumbers& taken);

// Writes the claim; never throws. A claim identifier taken meanwhile (3022)
// is tried once more with both numbers one higher.
//
// An edit is written from the page, and keeps of the stored claim what the
// page does not show: its invoices, batches, remittance advice files, the
// ministry's claim number, its split mark and any other column the page has
// no box for. Each line filled from a stored item keeps that item's order and
// placer identifiers (unless a placer is typed for the claim), its label
// state, and the fee its file billed while its code, count and fee are as
// billed. The claim is billed again, so its lines wait for a new answer (or
// are closed, saved as paid), except for a claim kept in its batch
// (keepBatch): there a line as stored keeps its status, payment and codes,
// and the claim its date.
ClaimWriteResult WriteClaim(dao::Database& db, const ClaimInput& in, const ClaimWriteHooks& hooks = {});
