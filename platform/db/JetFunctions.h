#pragma once
// The collation, LIKE and functions of the Jet dialect, registered on every
// connection. A function that must fail raises an SQLite error whose text
// starts with "#<number>#", which the layer turns back into that number.
struct sqlite3;

void RegisterJetFunctions(sqlite3* db);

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
