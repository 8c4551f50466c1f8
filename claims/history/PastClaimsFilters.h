#pragma once
// The rules of the past-claims window that need no window: the filter check,
// the search condition over the claims C and their items I, the entries of
// its pick lists and the sort fields of its grid headers.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace pastclaims {

inline const QString kDefaultOrder = QStringLiteral("LName,FName,C.ClaimID Asc,I.ItemID Asc");
inline const QString kAllStatus = QStringLiteral("All");
inline const QString kAllBatchFiles = QStringLiteral("All Batch Files");
inline const QString kAllRAFiles = QStringLiteral("All RA Files");
inline const QString kAllClaims = QStringLiteral("All Claims");
// The status list, in order.
const QStringList& StatusEntries();

// The filter boxes' texts as the search reads them.
struct FilterBoxes {
    QString startDate, endDate;
    QString servCode, diagCode;
    QString doctor;
    QString claimTypeTag;  // the claim-type picker's condition, "" for all claims
    QString invoice;
    QString thirdParty;    // a payee entry "007 - Name" or ""
    QString status, batch, ra;
    QString facility;
    bool billedDate = false;  // the date basis "By Billed Date"
};

// The settings switches the condition reads.
struct FilterSwitches {
    bool enablePCStatus = false;
    bool optPCNoDoc = false;
};

// The identifier of an invoice number, nullopt when no invoice carries it.
using InvoiceLookup = std::function<std::optional<long>(const QString& invoiceNum)>;

// The provider identifier a provider box or entry names: its first 8 characters, trimmed.
QString DoctorIdOfBox(const QString& box);

// The search condition: SQL over C and I, beginning with a blank, never
// empty (the provider piece is always present). Every typed text is a quoted
// literal; in the prefix and "contains" patterns typed wildcards stand for
// themselves.
QString BuildFilterWhere(const FilterBoxes& boxes, const FilterSwitches& switches, const InvoiceLookup& invoiceId);

// "C" and two digits, or digits only.
bool IsValidDiagCode(const QString& text);

// The outcome of the filter check: every problem, one line each ("" when
// the search may run), and the end date as it is afterwards.
struct FilterCheck {
    QString problems;
    QString endDate;
    bool ok() const { return problems.isEmpty(); }
};
// The filter check on the boxes; doctorExists looks a provider identifier up.
// An empty end date takes the start date; after a passing check an end date
// before the start date does too.
FilterCheck CheckFilterTexts(const FilterBoxes& boxes, const std::function<bool(const QString& id)>& doctorExists);

// The provider list's entry: "AB       - First Last" (identifier upper-cased in
// 8 characters, the names trimmed).
QString DoctorFilterEntry(const QString& doctorId, const QString& fname, const QString& lname);
// The remittance-advice entries of the claims' RA values (each a list of file
// names, each followed by "!"): "All RA Files", then every name once in the
// order it first appears.
QStringList RAFileEntries(const QStringList& raValues);

// The field a header double-click sorts by, "" for none.
QString ClaimsSortField(int col);
QString PatientSortField(int col);

// Claim Details at the billing-secretary level with BSEdit on: refused on the
// rows of Direct and Third Party claims (the grid's "Ch. To" cell).
bool ClaimDetailsAllowedFor(const QString& chargeToCell);

// Where the window's lower controls go for a window height (twips).
struct Geometry {
    int buttonTop;     // the bottom row of buttons
    int borderHeight;  // the result frame
    int waitTop;       // lblWait; lblPercent 200 lower
};
Geometry GeometryFor(int windowHeight, int gridTop);

}  // namespace pastclaims
