#pragma once
// The highest patient, claim and account number and batch identifier the
// program gave, kept in the database beside the rows ("numbermarks", made
// when first needed). A patient or claim deleted or purged, or a batch
// reversed, leaves its number behind: the next one takes a number above it,
// never the same again, since the ministry's answers, the office's papers
// and the charts still name the old one by it. A restore brings back its
// backup's marks with its rows.
#include <QString>

namespace dao {
class Database;
}

// 0 when the number was never marked.
qint64 NumberMark(dao::Database& db, const QString& kind);
// Raises the mark of kind to number; a lower number leaves it. Run in the
// write transaction that takes the number.
void RaiseNumberMark(dao::Database& db, const QString& kind, qint64 number);
