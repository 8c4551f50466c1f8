/*
 * Lays fields into records taken from RaGenerator and collects the finished lines, which file()
 * joins. The layout flag set by hx1 steers hxh and hxt, so the header has to come before its
 * claims and items; without one they take the older layout. hx9 counts the collected lines, so
 * earlier edits through lines() show in its figures.
 */
#include "tests/support/HxGenerator.h"

#include "tests/support/RaGenerator.h"

#include <algorithm>
#include <cstring>

QByteArray HxGenerator::record(char type)
{
    QByteArray r = RaGenerator::record(type);
    r[1] = 'X';
    return r;
}

void HxGenerator::put(QByteArray& record, int pos, int len, const QString& text)
{
    RaGenerator::put(record, pos, len, text);
}

namespace {

// An invalid date gives empty text; 6 May 1970 gives 19700506 in V03 and 700506 in the older
// layout.
QString hxDate(const QDate& d, bool v03)
{
    if (!d.isValid())
        return QString();
    return d.toString(v03 ? QStringLiteral("yyyyMMdd") : QStringLiteral("yyMMdd"));
}

void putCodes(QByteArray& r, const QStringList& codes)
{
    // The fifth code takes 77 to 79, the end of the record, and a sixth is ignored. An empty entry
    // still uses up its place, so later codes keep their fields.
    for (int k = 0; k < codes.size() && k < 5; ++k)
        HxGenerator::put(r, 65 + 3 * k, 3, codes[k]);
}

}  // namespace

HxGenerator& HxGenerator::hx1(bool v03, const QString& group, const QString& provider, const QString& specialty)
{
    m_v03 = v03;
    QByteArray r = record('1');
    if (v03) {
        put(r, 4, 3, QStringLiteral("V03"));
        put(r, 24, 4, group);
        put(r, 28, 6, provider);
        put(r, 34, 2, specialty);
    } else {
        put(r, 4, 3, QStringLiteral("V02"));
        put(r, 15, 6, QStringLiteral("240110"));
        put(r, 21, 4, group);
        put(r, 25, 6, provider);
        put(r, 31, 2, specialty);
        put(r, 33, 3, QStringLiteral("000"));
    }
    m_lines << r;
    return *this;
}

HxGenerator& HxGenerator::hxh(const HxGenClaim& c)
{
    QByteArray r = record('H');
    const bool v = m_v03;
    put(r, 4, 10, c.healthNum);
    put(r, 14, 2, c.version);
    put(r, 16, v ? 8 : 6, hxDate(c.birthDate, v));
    // The longer V03 birth date moves the fields after it by two places, and the admission date
    // adds two more: facility goes from 40 to 42, refLab from 50 to 54. The codes stay at 65.
    put(r, v ? 24 : 22, 8, c.acctNum);
    put(r, v ? 32 : 30, 3, c.payProg);
    put(r, v ? 35 : 33, 1, QStringLiteral("P"));
    put(r, v ? 36 : 34, 6, c.refDoc);
    put(r, v ? 42 : 40, 4, c.facility);
    put(r, v ? 46 : 44, v ? 8 : 6, hxDate(c.admitDate, v));
    put(r, v ? 54 : 50, 4, c.refLab);
    put(r, v ? 58 : 54, 4, c.location);
    putCodes(r, c.codes);
    m_lines << r;
    return *this;
}

HxGenerator& HxGenerator::hxr(const QString& regNum, const QString& lastName, const QString& firstName, const QStringList& codes)
{
    QByteArray r = record('R');
    put(r, 4, 12, regNum);
    put(r, 16, 9, lastName);
    put(r, 25, 5, firstName);
    put(r, 30, 1, QStringLiteral("M"));
    put(r, 31, 2, QStringLiteral("QC"));
    putCodes(r, codes);
    m_lines << r;
    return *this;
}

HxGenerator& HxGenerator::hxt(const HxGenItem& i)
{
    QByteArray r = record('T');
    const bool v = m_v03;
    put(r, 4, 5, i.code);
    // Cents, filled with zeros: 3370 becomes 003370.
    put(r, 11, 6, QString::number(i.feeCents).rightJustified(6, QLatin1Char('0')));
    put(r, 17, 2, QString::number(i.numServ).rightJustified(2, QLatin1Char('0')));
    put(r, 19, v ? 8 : 6, hxDate(i.date, v));
    put(r, v ? 27 : 25, 4, i.diag);
    put(r, 63, 2, i.expl);
    putCodes(r, i.codes);
    m_lines << r;
    return *this;
}

HxGenerator& HxGenerator::hx8(const QString& code, const QString& text)
{
    QByteArray r = record('8');
    put(r, 4, 2, code);
    put(r, 6, 55, text);
    m_lines << r;
    return *this;
}

HxGenerator& HxGenerator::hx9(bool counts)
{
    QByteArray r = record('9');
    if (counts) {
        static constexpr char kCounted[] = "HRT8";
        int n[4] = {};
        // Goes back as far as the previous trailer or the start, so each trailer counts its own
        // stretch.
        for (qsizetype i = m_lines.size() - 1; i >= 0 && !(m_lines[i].size() > 2 && m_lines[i][2] == '9'); --i) {
            // The order of kCounted is the order of the fields. strchr also matches the
            // terminating zero, so without the test of *at a zero byte in the line would count
            // into n[4], past the end.
            if (m_lines[i].size() > 2)
                if (const char* at = std::strchr(kCounted, m_lines[i][2]); at && *at)
                    ++n[at - kCounted];
        }
        for (int k = 0; k < 4; ++k)
            put(r, 4 + 7 * k, 7, QString::number(n[k]).rightJustified(7, QLatin1Char('0')));
    }
    m_lines << r;
    return *this;
}

QByteArray HxGenerator::file(const QByteArray& end) const
{
    return JoinLines(m_lines, end);
}

QByteArray JoinLines(const QList<QByteArray>& lines, const QByteArray& end)
{
    QByteArray out;
    for (const QByteArray& line : lines)
        out += line + end;
    return out;
}

QByteArray JoinLinesWithout(const QList<QByteArray>& lines, std::initializer_list<int> left)
{
    QList<QByteArray> kept;
    for (int n = 1; n <= lines.size(); ++n)
        if (std::find(left.begin(), left.end(), n) == left.end())
            kept << lines[n - 1];
    return JoinLines(kept);
}
