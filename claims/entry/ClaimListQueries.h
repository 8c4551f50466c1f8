#pragma once
// The statements of the claim window's three lists (pending, outstanding and
// rejected items), apart from the window so that the list prints and the
// resubmit buttons build the same selections. Every value inside a condition
// is quoted with QuoteSql; a claim-type condition comes from the claim-type
// picker, which writes only its own fixed names.
#include <QString>

namespace claimlists {

enum class List { Pending, Outstanding, Rejected };

// The list's condition over "items I" and "Claims C": its fixed part, then the
// doctor of the doctor box's text (none for "All doctors"), then the picker's
// condition (none when empty).
QString Condition(List list, const QString& doctorText, const QString& claimTypeTag);

// A claim-type box text naming one type only, that type beginning with letter.
bool IsSingleType(const QString& claimTypeText, QChar letter);
inline bool IsSingleThirdParty(const QString& text) { return IsSingleType(text, QLatin1Char('T')); }
inline bool IsSingleDirect(const QString& text) { return IsSingleType(text, QLatin1Char('D')); }

// An outstanding order by the third party's name, which only the single
// Third Party list carries, becomes "ServiceDate Desc".
QString OrderWithoutThirdPartyName(const QString& order);

QString PendingQuery(const QString& where, const QString& order, bool lastNameFirst);
QString OutstandingQuery(const QString& where, const QString& order, bool lastNameFirst, bool thirdParty);
// errors: the select item of the Errors column (ShownErrorsColumn of core/modUpgrade.h).
QString RejectedQuery(const QString& where, const QString& order, bool lastNameFirst,
                      const QString& errors = QStringLiteral("Errors"));
// Submitted and paid sums and the item count of a list.
QString TotalsQuery(const QString& where);
// A list's statement with the items' FeeSubm and FeePaid as two more
// columns, whose sums and count over its rows are those of TotalsQuery; ""
// for a list over more tables than items and claims (its rows are not the
// totals' rows).
QString WithAmountColumns(const QString& listQuery);

// Positions read by the list actions.
inline constexpr int kPendingAccountCol = 1;
inline constexpr int kBatchIdCol = 1;
inline constexpr int kAccountCol = 2;

// A BatchID cell of a claim billed to the patient or a third party (stored
// padded or bare).
bool IsDirectOrThirdPartyBatch(const QString& batchId);

}  // namespace claimlists
