/*
 * Reads a claim file's bytes back into batches, claims and service lines, checking its form on the
 * way. One pass over the lines keeps a pointer to the open batch: HEB opens it, HEH, HER and HET
 * fill it, and HEE checks its counts and closes it. The first broken rule ends the reading with a
 * problem that names the line.
 */
#include "tests/simulation/Ledger.h"

namespace {

// Positions count from 1, as columns of the record, so position 4 with length 5 takes bytes 3 to
// 7.
QString FieldAt(const QByteArray& record, int pos, int len)
{
    return QString::fromLatin1(record.mid(pos - 1, len));
}

// A field that is no date gives an invalid QDate and does not fail the reading.
QDate DateAt(const QByteArray& record, int pos)
{
    return QDate::fromString(FieldAt(record, pos, 8), QStringLiteral("yyyyMMdd"));
}

}  // namespace

ClaimFileRead ReadClaimFileBytes(const QByteArray& bytes, bool prepared)
{
    ClaimFileRead read;
    const auto fail = [&](int line, const QString& why) {
        read.problem = QStringLiteral("line %1: %2").arg(line).arg(why);
        return read;
    };
    if (!bytes.endsWith("\r\n"))
        return fail(0, QStringLiteral("the file does not end in CR LF"));
    QList<QByteArray> lines = bytes.split('\n');
    // The final LF leaves an empty piece after the split, which is no record.
    lines.removeLast();
    FileBatch* batch = nullptr;
    for (int n = 0; n < lines.size(); ++n) {
        QByteArray record = lines[n];
        // The split took the LF, so 79 characters and the CR make 80 bytes.
        if (!record.endsWith('\r') || record.size() != 80)
            return fail(n + 1, QStringLiteral("not 79 characters and CR LF"));
        record.chop(1);
        const QByteArray type = record.left(3);
        if (type == "HEB") {
            if (batch)
                return fail(n + 1, QStringLiteral("a batch header inside a batch"));
            read.batches.emplace_back();
            // The pointer holds only until the vector grows again; a new HEB is refused until HEE
            // has cleared it.
            batch = &read.batches.back();
            batch->group = FieldAt(record, 26, 4);
            batch->provider = FieldAt(record, 30, 6);
            batch->specialty = FieldAt(record, 36, 2);
            batch->created = DateAt(record, 8);
            batch->sequence = FieldAt(record, 16, 4).toInt();
            // A split doctor's batches follow one another in sequence.
            if (prepared && read.batches.size() > 1) {
                const FileBatch& before = read.batches[read.batches.size() - 2];
                const bool sameDoctor = before.group == batch->group && before.provider == batch->provider &&
                                        before.specialty == batch->specialty;
                // Two batches of one doctor and then one of another must run 1, 2, 1.
                if (batch->sequence != (sameDoctor ? before.sequence + 1 : 1))
                    return fail(n + 1, QStringLiteral("batch sequence %1 after %2").arg(batch->sequence).arg(before.sequence));
            } else if (prepared && batch->sequence != 1) {
                return fail(n + 1, QStringLiteral("the first batch has sequence %1").arg(batch->sequence));
            }
        } else if (!batch) {
            return fail(n + 1, QStringLiteral("a record outside a batch"));
        } else if (type == "HEH") {
            FileClaim c;
            c.health = FieldAt(record, 4, 10).trimmed();
            c.version = FieldAt(record, 14, 2).trimmed();
            c.dob = DateAt(record, 16);
            c.acct = FieldAt(record, 24, 8);
            c.payProg = FieldAt(record, 32, 4);
            batch->claims.push_back(c);
        } else if (type == "HER") {
            if (batch->claims.empty())
                return fail(n + 1, QStringLiteral("HER without its claim"));
            // The HER number replaces the one read from the HEH.
            batch->claims.back().health = FieldAt(record, 4, 12).trimmed();
            batch->claims.back().reciprocal = true;
        } else if (type == "HET") {
            if (batch->claims.empty())
                return fail(n + 1, QStringLiteral("HET without its claim"));
            FileLine l;
            l.code = FieldAt(record, 4, 5).trimmed();
            bool ok = false;
            // The field is whole cents: 003370 is 3370, or 33.70.
            l.feeCents = FieldAt(record, 11, 6).toLongLong(&ok);
            if (!ok)
                return fail(n + 1, QStringLiteral("the fee is not digits"));
            l.count = FieldAt(record, 17, 2).toInt(&ok);
            if (!ok)
                return fail(n + 1, QStringLiteral("the count is not digits"));
            l.date = DateAt(record, 19);
            l.diag = FieldAt(record, 27, 4).trimmed();
            batch->claims.back().lines.push_back(l);
        } else if (type == "HEE") {
            long het = 0, her = 0;
            // Claims with an HER are counted, not HER records.
            for (const FileClaim& c : batch->claims) {
                het += long(c.lines.size());
                her += c.reciprocal;
            }
            if (FieldAt(record, 4, 4).toLong() != long(batch->claims.size()) || FieldAt(record, 8, 4).toLong() != her ||
                FieldAt(record, 12, 5).toLong() != het)
                return fail(n + 1, QStringLiteral("the trailer's counts are not the batch's"));
            batch = nullptr;
        } else {
            return fail(n + 1, QStringLiteral("unknown record ") + QString::fromLatin1(type));
        }
        // The untrimmed line still has its CR, so the batches' bytes joined give the file again.
        // HEE has already cleared the pointer, hence back().
        if (!read.batches.empty())
            read.batches.back().bytes += lines[n] + '\n';
    }
    if (batch)
        return fail(int(lines.size()), QStringLiteral("the last batch has no trailer"));
    return read;
}
