#pragma once
// The collation, LIKE and functions of the Jet dialect, registered on every
// connection. A function that must fail raises an SQLite error whose text
// starts with "#<number>#", which the layer turns back into that number.
struct sqlite3;
struct sqlite3_value;

void RegisterJetFunctions(sqlite3* db);

// Sum over a Currency column as the engine's Sum adds it, each value exact
// to the ten-thousandth, for a reader that totals the rows it reads.
struct MoneySum {
    __int128 sum = 0;
    long long count = 0;  // values added
};
// Adds a value; Null is skipped. False, nothing added, for a value that is
// not money or out of range, on which Sum raises.
bool AddToMoneySum(MoneySum& total, sqlite3_value* value);
// The number Sum gives; false when it gives Null (no values) or raises (a
// total out of range).
bool MoneySumResult(const MoneySum& total, double* result);

// Jet's LIKE: * any run, ? one character, # one digit, [abc] [a-z] [!a]
// classes; case is ignored. Returns -1 for a malformed pattern (an
// unbalanced "[").
#include <QString>
int JetLikeMatch(const QString& pattern, const QString& text);
// Text comparison without case and trailing blanks; accented letters sort
// beside their base letter.
int JetCompare(const QString& a, const QString& b);
// Bounds in the JET collation, low <= text < high, that hold every text a
// LIKE pattern "prefix*" matches. False when no such bound can be written.
bool JetPrefixRange(const QString& prefix, QString* low, QString* high);
