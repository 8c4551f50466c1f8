/*
 * Builds remittance files line by line: each hr method fills a blank record through put and
 * digits, appends it to m_lines and returns the generator for chaining. Order matters, because hr5
 * takes its claim number from the last hr4, and the amounts of hr5, hr6 and hr7 are added to the
 * last hr1 when that was given none. file joins the lines as they then stand.
 */
#include "tests/support/RaGenerator.h"

#include <cstdlib>

QByteArray RaGenerator::record(char type)
{
    QByteArray r(79, ' ');
    r[0] = 'H';
    r[1] = 'R';
    r[2] = type;
    return r;
}

// Longer text is cut and shorter text padded, so neighbouring fields and the record's length stay
// as they were. Latin-1 gives one byte a character, which keeps the columns true. Position 4 with
// length 3 fills bytes 3 to 5.
void RaGenerator::put(QByteArray& record, int pos, int len, const QString& text)
{
    const QByteArray bytes = text.toLatin1().left(len).leftJustified(len, ' ');
    record.replace(pos - 1, len, bytes);
}

// The sign is dropped, as callers write it in a column of its own: -3370 in 6 digits is "003370".
QString RaGenerator::digits(qint64 value, int len)
{
    return QString::number(std::llabs(value)).rightJustified(len, QLatin1Char('0'));
}

RaGenerator& RaGenerator::hr1(const RaGenPayment& p)
{
    QByteArray r = record('1');
    const bool c = m_current;
    put(r, 4, 3, c ? QStringLiteral("V03") : QStringLiteral("V02"));
    put(r, c ? 12 : 9, 6, p.provider);
    if (c)
        put(r, 22, 8, date8(p.date));
    else
        put(r, 19, 6, date6(p.date));
    // From here the current layout lies five columns further on: three from the provider's place
    // and two from the longer date.
    put(r, c ? 30 : 25, 25, p.lastName);
    put(r, c ? 55 : 50, 3, p.title);
    put(r, c ? 58 : 53, 2, p.initials);
    const qint64 amount = p.amountCents.value_or(0);
    put(r, c ? 60 : 55, 9, digits(amount, 9));
    put(r, c ? 69 : 64, 1, amount < 0 ? QStringLiteral("-") : QStringLiteral(" "));
    put(r, c ? 70 : 65, 8, p.cheque);
    // The index this record is about to get in m_lines; -1 keeps a given amount from being changed
    // by later records.
    m_payableLine = p.amountCents ? -1 : int(m_lines.size());
    // Kept apart from m_current, since layout() may switch before the records that add to this
    // amount.
    m_payableCurrent = c;
    m_payableCents = 0;
    m_lines << r;
    return *this;
}

void RaGenerator::addPayable(qint64 cents)
{
    // The upper bound matters because lines() lets a test remove records.
    if (m_payableLine < 0 || m_payableLine >= m_lines.size())
        return;
    m_payableCents += cents;
    // Rewritten in place after each amount: 3370 and then -1000 leave "000002370" with a blank
    // sign.
    QByteArray& r = m_lines[m_payableLine];
    put(r, m_payableCurrent ? 60 : 55, 9, digits(m_payableCents, 9));
    put(r, m_payableCurrent ? 69 : 64, 1, m_payableCents < 0 ? QStringLiteral("-") : QStringLiteral(" "));
}

RaGenerator& RaGenerator::hr2(const QString& agent, const QString& address1)
{
    QByteArray r = record('2');
    put(r, 4, 30, agent);
    put(r, 34, 25, address1);
    m_lines << r;
    return *this;
}

RaGenerator& RaGenerator::hr3(const QString& address2, const QString& address3)
{
    QByteArray r = record('3');
    put(r, 4, 25, address2);
    put(r, 29, 25, address3);
    m_lines << r;
    return *this;
}

RaGenerator& RaGenerator::hr4(const RaGenClaim& c)
{
    QByteArray r = record('4');
    put(r, 4, 11, c.claimNum);
    put(r, 15, 1, QString::number(c.type));
    put(r, 16, 6, c.provider);
    put(r, 22, 2, c.specialty);
    put(r, 24, 8, c.acctNum);
    put(r, 32, 14, c.lastName);
    put(r, 46, 5, c.firstName);
    put(r, 53, 12, c.healthNum);
    put(r, 65, 2, c.version);
    put(r, 67, 3, c.payProg);
    m_claimNum = c.claimNum;
    m_lines << r;
    return *this;
}

RaGenerator& RaGenerator::hr5(const RaGenItem& i)
{
    QByteArray r = record('5');
    const bool c = m_current;
    put(r, 4, 11, m_claimNum);
    if (c)
        put(r, 16, 8, date8(i.date));
    else
        put(r, 16, 6, date6(i.date));
    // The longer date moves only these two fields; from column 32 on both layouts agree.
    put(r, c ? 24 : 22, 2, digits(i.numServ, 2));
    put(r, c ? 26 : 24, 5, i.code);
    put(r, 32, 6, digits(i.submittedCents, 6));
    put(r, 38, 6, digits(i.paidCents, 6));
    put(r, 44, 1, i.paidCents < 0 ? QStringLiteral("-") : QStringLiteral(" "));
    put(r, 45, 2, i.expl);
    addPayable(i.paidCents);
    m_lines << r;
    return *this;
}

RaGenerator& RaGenerator::hr6(const std::array<qint64, 4>& cents)
{
    QByteArray r = record('6');
    for (int k = 0; k < 4; ++k) {
        // The amounts start at columns 4, 14, 24 and 34. -12345 cents becomes "0000123", "45" and
        // "-".
        const int at = 4 + 10 * k;
        put(r, at, 7, digits(cents[size_t(k)] / 100, 7));
        put(r, at + 7, 2, digits(cents[size_t(k)] % 100, 2));
        put(r, at + 9, 1, cents[size_t(k)] < 0 ? QStringLiteral("-") : QStringLiteral(" "));
        addPayable(cents[size_t(k)]);
    }
    m_lines << r;
    return *this;
}

RaGenerator& RaGenerator::hr7(const QString& code, const QString& chequeIndicator, const QDate& date, qint64 cents,
                              const QString& description)
{
    QByteArray r = record('7');
    put(r, 4, 2, code);
    put(r, 6, 1, chequeIndicator);
    // Without a valid date its columns stay blank.
    if (date.isValid())
        put(r, 7, 8, date8(date));
    put(r, 15, 6, digits(cents / 100, 6));
    put(r, 21, 2, digits(cents % 100, 2));
    put(r, 23, 1, cents < 0 ? QStringLiteral("-") : QStringLiteral(" "));
    put(r, 24, 50, description);
    addPayable(cents);
    m_lines << r;
    return *this;
}

RaGenerator& RaGenerator::hr8(const QString& text)
{
    QByteArray r = record('8');
    put(r, 4, 70, text);
    m_lines << r;
    return *this;
}

QByteArray RaGenerator::file(const QByteArray& end) const
{
    QByteArray out;
    // The last line gets the ending too.
    for (const QByteArray& l : m_lines)
        out += l + end;
    return out;
}
