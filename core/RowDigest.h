#pragma once
// Rows told equal by their stored values: what a reader saw of a row, kept as
// a digest, against the same row read again later (by another workstation's
// write in between, for instance).
#include <QByteArray>

namespace dao {
class Recordset;
}

// Appends every value of the current row with its kind, so that two rows give
// the same bytes only when they hold the same values.
void AppendRowValues(const dao::Recordset& rs, QByteArray& out);
// The digest kept of such bytes.
QByteArray DigestOf(const QByteArray& values);
