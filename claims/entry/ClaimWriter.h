#pragma once
// Writing a claim from the entry page's values, with no window: an edit's
// deletions, the claim row, its items and their placer identifiers go in one
// transaction that takes the write lock first, so the next numbers are read
// under the lock and a failure anywhere leaves the tables as they were (an
// edited claim stays stored, a new one is absent).
//
// Values are bound; the statement kept for reports and logs is the same
// statement with its values written as literals.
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
}

// New claims take numbers below this; the range above belongs to split companions.
constexpr qint64 kSplitKeyBase = 70000000;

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

struct ClaimLineInput {
    int index = 0;  // the line's position in the grid; ItemID is index + 1
    QString serviceCode, diagCode, numServ, fee, serviceDate;
};

// The entry page as the save reads it.
struct ClaimInput {
    QString claimId, acctNum;  // txtClaimID, txtAcctNum: both empty for a new claim
    QString doctor, healthNum, verCode, fName, lName, dob, province, sex, sli, patientId;
    QString payProg, thirdParty, regNum, refDoc, facility, admit, refLab, review, placer;
    bool saveAsPaid = false;
    bool accToPlacer = false, enablePlacer = false;
    QString placerPrefix;
    QDate today;
    std::vector<ClaimLineInput> lines;  // the lines whose trimmed code is not empty
    // The stored claim's BatchID when the page loaded it: a claim submitted
    // since (another batch, not pending) is not written over.
    std::optional<QString> loadedBatchID;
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
    // Not stored, and nothing failed: why, for the office (the claim was submitted while open).
    QString refusal;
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

// Writes the claim; never throws. A claim identifier taken meanwhile (3022)
// is tried once more with both numbers one higher.
ClaimWriteResult WriteClaim(dao::Database& db, const ClaimInput& in, const ClaimWriteHooks& hooks = {});
