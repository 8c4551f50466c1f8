#pragma once
// Writes remittance advice files (records HR1 to HR8) in the current (V03) or
// the older layout, for tests and benchmarks. Values are given as they mean
// (dates, cents, names); the generator places and pads them. Every record is
// 79 characters; lines() can be edited to make a file malformed. An HR1
// given no amount payable carries the sum of the records after it up to the
// next HR1 (amounts paid, brought forward, accounting transactions), as the
// ministry's does.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

struct RaGenPayment {
    QString provider = QStringLiteral("123456");
    QDate date = QDate(2024, 1, 15);
    QString lastName = QStringLiteral("SMITH");
    QString title = QStringLiteral("DR");
    QString initials = QStringLiteral("JA");
    std::optional<qint64> amountCents;  // negative gives the "-" sign; none: the sum of the lines
    QString cheque = QStringLiteral("00012345");
};

struct RaGenClaim {
    QString claimNum = QStringLiteral("AB123456789");
    int type = 1;
    QString provider = QStringLiteral("123456");
    QString specialty = QStringLiteral("00");
    QString acctNum = QStringLiteral("00001234");
    QString lastName = QStringLiteral("DOE");
    QString firstName = QStringLiteral("JOHN");
    QString healthNum = QStringLiteral("1234567890");
    QString version = QStringLiteral("AB");
    QString payProg = QStringLiteral("HCP");
};

struct RaGenItem {
    QDate date = QDate(2024, 1, 2);
    int numServ = 1;
    QString code = QStringLiteral("A007A");
    qint64 submittedCents = 3370;
    qint64 paidCents = 3370;     // negative gives the "-" sign
    QString expl;
};

class RaGenerator {
public:
    explicit RaGenerator(bool currentLayout = true) : m_current(currentLayout) {}

    // The layout of the next HR1 and the records after it.
    RaGenerator& layout(bool current) { m_current = current; return *this; }

    RaGenerator& hr1(const RaGenPayment& payment = {});
    RaGenerator& hr2(const QString& agent, const QString& address1);
    RaGenerator& hr3(const QString& address2, const QString& address3);
    RaGenerator& hr4(const RaGenClaim& claim = {});
    // An item of the last claim header.
    RaGenerator& hr5(const RaGenItem& item = {});
    // Four amounts brought forward, in cents.
    RaGenerator& hr6(const std::array<qint64, 4>& cents);
    RaGenerator& hr7(const QString& code, const QString& chequeIndicator, const QDate& date, qint64 cents,
                     const QString& description);
    RaGenerator& hr8(const QString& text);
    // Any line as it is.
    RaGenerator& raw(const QByteArray& line) { m_lines << line; return *this; }

    QList<QByteArray>& lines() { return m_lines; }
    // The lines joined, each followed by end.
    QByteArray file(const QByteArray& end = "\r\n") const;

    // A blank record of a type with fields put at 1-based positions.
    static QByteArray record(char type);
    static void put(QByteArray& record, int pos, int len, const QString& text);
    static QString digits(qint64 value, int len);
    static QString date8(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }
    static QString date6(const QDate& d) { return d.toString(QStringLiteral("yyMMdd")); }

private:
    // Adds to the amount payable of the last HR1 when it is the lines' sum.
    void addPayable(qint64 cents);

    bool m_current;
    QString m_claimNum;
    int m_payableLine = -1;      // the HR1 whose amount follows the lines; -1 when none
    bool m_payableCurrent = true;
    qint64 m_payableCents = 0;
    QList<QByteArray> m_lines;
};
