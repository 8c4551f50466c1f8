#pragma once
// Writes EDT error report files (records HX1, HXH, HXR, HXT, HX8, HX9) in
// the current (V03) or the older (V02) layout, for tests. Values are given
// as they mean; the generator places and pads them into 79-character
// records. Each HX1 sets the layout of the records after it, as the reader
// takes it; lines() can be edited to make a file malformed.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>

struct HxGenClaim {
    QString healthNum = QStringLiteral("1234567890");
    QString version = QStringLiteral("AB");
    QDate birthDate = QDate(1970, 5, 6);
    QString acctNum = QStringLiteral("00001234");
    QString payProg = QStringLiteral("HCP");
    QString refDoc;
    QString facility;
    QDate admitDate;
    QString refLab;
    QString location;
    QStringList codes;         // up to five, each in its own field
};

struct HxGenItem {
    QString code = QStringLiteral("A007A");
    qint64 feeCents = 3370;
    int numServ = 1;
    QDate date = QDate(2024, 1, 2);
    QString diag;
    QString expl;
    QStringList codes;         // up to five; an empty entry leaves its field blank
};

class HxGenerator {
public:
    // The provider header; with v03 false the older layout, its block of
    // digits valid.
    HxGenerator& hx1(bool v03, const QString& group = QStringLiteral("1234"), const QString& provider = QStringLiteral("123456"),
                     const QString& specialty = QStringLiteral("00"));
    HxGenerator& hxh(const HxGenClaim& claim = {});
    HxGenerator& hxr(const QString& regNum, const QString& lastName, const QString& firstName, const QStringList& codes = {});
    HxGenerator& hxt(const HxGenItem& item = {});
    HxGenerator& hx8(const QString& code, const QString& text);
    // The trailer, counting the claim headers, registration records, items
    // and messages since the trailer before (7 digits each at 4, 11, 18
    // and 25), as the ministry's does; with counts false, blank.
    HxGenerator& hx9(bool counts = true);
    HxGenerator& raw(const QByteArray& line) { m_lines << line; return *this; }

    QList<QByteArray>& lines() { return m_lines; }
    QByteArray file(const QByteArray& end = "\r\n") const;

    static QByteArray record(char type);
    static void put(QByteArray& record, int pos, int len, const QString& text);

private:
    bool m_v03 = false;
    QList<QByteArray> m_lines;
};

// Lines joined into a file, each followed by end.
QByteArray JoinLines(const QList<QByteArray>& lines, const QByteArray& end = "\r\n");
// The file of lines but for those numbered (from 1) in left, as a record lost.
QByteArray JoinLinesWithout(const QList<QByteArray>& lines, std::initializer_list<int> left);
