#include "reconciliation/RemittanceAdvice.h"

#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "reconciliation/MinistryFile.h"
#include "reconciliation/ReceiveHelpers.h"

#include <QCryptographicHash>
#include <QLabel>

namespace {

constexpr int kRecordLength = 79;
constexpr int kOption16 = 15;  // "Reconcile I2 to full submitted amount"

// Positions count from 1, as the record layouts give them.
QStringView field(const QString& line, int pos, int len)
{
    return QStringView(line).mid(pos - 1, len);
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

bool allBlank(QStringView text)
{
    for (QChar c : text) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

// A number field: digits, possibly after leading blanks.
bool isNumberField(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    return allDigits(text.mid(i));
}

qint64 digitsValue(QStringView text)
{
    qint64 v = 0;
    for (QChar c : text) {
        if (isDigit(c))
            v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

// A ministry date: exactly its digits (yyyymmdd or yymmdd) forming a real date.
QDate ministryDate(QStringView digits)
{
    if (!allDigits(digits))
        return QDate();
    if (digits.size() == 8)
        return QDate(int(digitsValue(digits.left(4))), int(digitsValue(digits.mid(4, 2))), int(digitsValue(digits.mid(6, 2))));
    if (digits.size() == 6)
        return QDate(ExpandTwoDigitYear(int(digitsValue(digits.left(2)))), int(digitsValue(digits.mid(2, 2))),
                     int(digitsValue(digits.mid(4, 2))));
    return QDate();
}

QString trimmed(QStringView text) { return text.trimmed().toString(); }

QString transactionType(QStringView code)
{
    if (code == u"10") return QStringLiteral("Advance");
    if (code == u"20") return QStringLiteral("Reduction");
    if (code == u"30") return QStringLiteral("Unused");
    if (code == u"40") return QStringLiteral("Advance Repayment");
    if (code == u"50") return QStringLiteral("Accounting Adjustment");
    if (code == u"70") return QStringLiteral("Attachments");
    return QStringLiteral("Unknown (") + code.toString() + QLatin1Char(')');
}

// Why the reading ends at a record.
struct Stop {};

class Reader {
public:
    Reader(MinistryFileReader& file, RemittanceAdvice& ra, QLabel* lblCount) : m_file(file), m_ra(ra), m_lblCount(lblCount)
    {
        m_i2ToFull = gOptions[kOption16];
    }

    bool run();

private:
    void stop(const QString& text, QStringView value, const QString& expected)
    {
        ShowLineError(text, value.toString(), expected);
        throw Stop{};
    }
    void record(const QString& line);
    void hr1(const QString& line);
    void hr2(const QString& line);
    void hr3(const QString& line);
    void hr4(const QString& line);
    void hr5(const QString& line);
    void hr6(const QString& line);
    void hr7(const QString& line);
    void hr8(const QString& line);
    // sign, dollars and cents of an accounting amount, or a stop.
    Currency amount(QStringView sign, QStringView dollars, QStringView cents);
    void lookUpNames(RaClaim& claim);
    // Short texts that recur (codes, provider numbers) shared by every
    // record that holds them, rather than one copy each.
    QString shared(QStringView text);
    QString properName(QStringView text);
    void progress();
    // The line as text, in a buffer that is reused unless a record kept it.
    const QString& latin1(QByteArrayView raw);

    MinistryFileReader& m_file;
    RemittanceAdvice& m_ra;
    QLabel* m_lblCount;
    QCryptographicHash m_digest{QCryptographicHash::Blake2b_256};
    bool m_current = false;        // the V03 layout
    QString m_lastClaimNum;        // of the last HR4
    bool m_i2ToFull = false;
    QString m_line;
    QHash<quint64, QString> m_shared;
    QHash<QString, QString> m_names;
};

QString Reader::shared(QStringView text)
{
    if (text.size() > 8)
        return text.toString();
    quint64 key = quint64(text.size());
    for (QChar ch : text) {
        if (ch.unicode() > 0x7f)
            return text.toString();
        key = (key << 7) | ch.unicode();
    }
    auto it = m_shared.constFind(key);
    if (it == m_shared.cend())
        it = m_shared.insert(key, text.toString());
    return *it;
}

QString Reader::properName(QStringView text)
{
    // Names recur across claims; casing each anew costs more than looking it up.
    const QString name = text.trimmed().toString();
    if (name.isEmpty())
        return name;
    auto it = m_names.constFind(name);
    if (it != m_names.cend())
        return *it;
    if (m_names.size() > 50000)
        m_names.clear();
    return *m_names.insert(name, ProperCaseName(name));
}

bool Reader::run()
{
    // Room for the usual file: a record per 80 bytes, a claim header per two records.
    const qint64 lines = m_file.Size() / 80 + 16;
    m_ra.items.reserve(size_t(std::min<qint64>(lines, 4 << 20)));
    m_ra.claims.reserve(size_t(std::min<qint64>(lines / 2, 2 << 20)));
    QByteArrayView raw;
    try {
        while (m_file.ReadLine(raw)) {
            if (raw.isEmpty()) {
                // The end, unless records follow: then the file is damaged.
                if (m_file.OnlyEmptyLinesFollow())
                    break;
                stop(QStringLiteral("Empty line before the end of the file"), {}, QString());
            }
            m_digest.addData(raw);
            m_digest.addData(QByteArrayView("\n", 1));
            record(latin1(raw));
            if (gLinesRead % 16 == 0)
                progress();
        }
    } catch (const Stop&) {
        m_ra.lStopLine = gLinesRead;
        m_ra.outcome = RaOutcome::Stopped;
        m_ra.sNotice = QStringLiteral("No claim was changed: the file holds an error at line ") + QString::number(gLinesRead)
            + QStringLiteral(". The lines read before it are shown.");
        return false;
    }
    m_ra.digest = m_digest.result();
    return true;
}

const QString& Reader::latin1(QByteArrayView raw)
{
    MinistryFileReader::Latin1(raw, m_line);
    return m_line;
}

void Reader::progress()
{
    ShowReadProgress(m_file, m_lblCount);
}

void Reader::record(const QString& line)
{
    if (line.size() != kRecordLength)
        stop(QStringLiteral("Incorrect record length"), QString::number(line.size()), QStringLiteral("79"));
    if (field(line, 1, 2) != u"HR")
        stop(QStringLiteral("Invalid Transaction Identifier"), field(line, 1, 2), QStringLiteral("HR"));
    switch (line[2].unicode()) {
    case '1': hr1(line); break;
    case '2': hr2(line); break;
    case '3': hr3(line); break;
    case '4': hr4(line); break;
    case '5': hr5(line); break;
    case '6': hr6(line); break;
    case '7': hr7(line); break;
    case '8': hr8(line); break;
    default:
        // Shown, and the record is passed over.
        ShowLineError(QStringLiteral("Invalid Record Type"), field(line, 3, 1).toString(), QStringLiteral("1-8"));
        break;
    }
}

void Reader::hr1(const QString& line)
{
    m_current = field(line, 4, 3) == u"V03";
    const bool c = m_current;
    RaPayment pay;
    const QStringView provider = c ? field(line, 12, 6) : field(line, 9, 6);
    if (!allDigits(provider))
        stop(QStringLiteral("Invalid Health Care Provider Number"), provider, QStringLiteral("Number"));
    pay.sProviderNum = provider.toString();

    const QStringView dateDigits = c ? field(line, 22, 8) : field(line, 19, 6);
    pay.sPaymentDate = c ? DateFromYYYYMMDD(dateDigits.toString()) : DateFromYYMMDD(dateDigits.toString());
    const QDate paymentDate = ministryDate(dateDigits);
    if (!paymentDate.isValid())
        ShowLineError(QStringLiteral("Invalid Date"), pay.sPaymentDate, QStringLiteral("Date"));

    const QString lastName = trimmed(c ? field(line, 30, 25) : field(line, 25, 25));
    const QString title = trimmed(c ? field(line, 55, 3) : field(line, 50, 3));
    const QString initials = trimmed(c ? field(line, 58, 2) : field(line, 53, 2));
    QString payee;
    if (!title.isEmpty())
        payee += title + QStringLiteral(". ");
    for (QChar initial : initials) {
        if (initial != QLatin1Char(' '))
            payee += initial + QStringLiteral(". ");
    }
    pay.sPayeeName = ProperCaseName(payee + lastName);

    const QStringView payable = c ? field(line, 60, 9) : field(line, 55, 9);
    if (!isNumberField(payable))
        stop(QStringLiteral("Invalid Total Amount Payable"), payable, QStringLiteral("Number"));
    const QStringView sign = c ? field(line, 69, 1) : field(line, 64, 1);
    if (sign != u" " && sign != u"-")
        stop(QStringLiteral("Invalid Total Amount Payable Sign"), sign, QStringLiteral("(Space) or - (negative sign)"));
    pay.cAmountPayable = Currency::fromCents(digitsValue(payable));
    if (sign == u"-")
        pay.cAmountPayable = -pay.cAmountPayable;

    const QStringView cheque = c ? field(line, 70, 8) : field(line, 65, 8);
    pay.sCheque = cheque == u"99999999" ? QStringLiteral("(Direct Bank Deposit)") : cheque.toString();

    m_ra.txtHCP = pay.sProviderNum;
    m_ra.txtPaymentDate = paymentDate.isValid() ? FormatShortDate(paymentDate) : pay.sPaymentDate;
    m_ra.txtPayeeName = pay.sPayeeName;
    m_ra.txtTotalAmtPayable = FormatAsCurrency(pay.cAmountPayable);
    m_ra.txtChequeNumber = pay.sCheque;
    m_ra.payments.push_back(std::move(pay));
}

void Reader::hr2(const QString& line)
{
    const QStringView agent = field(line, 4, 30);
    m_ra.txtBillAgent = allBlank(agent) ? QStringLiteral("(n/a)") : agent.toString();
    m_ra.txtAddress = trimmed(field(line, 34, 25)) + QStringLiteral("\r\n");
    if (!allBlank(field(line, 59, 21)))
        ShowLineError(QStringLiteral("Spaces expected"), field(line, 59, 21).toString(), QStringLiteral("Spaces"));
}

void Reader::hr3(const QString& line)
{
    m_ra.txtAddress += trimmed(field(line, 4, 25)) + QStringLiteral("\r\n") + trimmed(field(line, 29, 25));
    if (!allBlank(field(line, 54, 26)))
        ShowLineError(QStringLiteral("Spaces expected"), field(line, 54, 26).toString(), QStringLiteral("Spaces"));
}

void Reader::hr4(const QString& line)
{
    const QStringView type = field(line, 15, 1);
    if (type != u"1" && type != u"2")
        stop(QStringLiteral("Invalid Transaction Type"), type, QStringLiteral("1 or 2"));
    RaClaim claim;
    claim.sRecord = line;
    claim.iPayment = int(m_ra.payments.size()) - 1;
    m_lastClaimNum = claim.ClaimNum();
    claim.iTransType = type == u"1" ? 1 : 2;
    const QStringView provider = field(line, 16, 8);  // provider number and specialty
    if (!m_ra.claims.empty() && QStringView(m_ra.claims.back().sRecord).mid(15, 8) == provider)
        claim.sProviderKey = m_ra.claims.back().sProviderKey;
    else
        claim.sProviderKey = trimmed(provider.left(6)) + QLatin1Char('-') + trimmed(provider.mid(6));
    claim.sLName = properName(field(line, 32, 14));
    claim.sFName = properName(field(line, 46, 5));
    claim.iFirstItem = int(m_ra.items.size());
    if (claim.sLName.isEmpty() && claim.sFName.isEmpty())
        lookUpNames(claim);
    m_ra.claims.push_back(std::move(claim));
}

void Reader::lookUpNames(RaClaim& claim)
{
    const auto names = [&claim](const QString& sql, const QString& key) {
        auto rs = gMainDb->OpenRecordset(sql, {key}, dao::dbOpenForwardOnly);
        if (!rs->EOF_()) {
            claim.sLName = rs->Fields(0).toString();
            claim.sFName = rs->Fields(1).toString();
        }
    };
    // A blank health number would name any patient who has none.
    const QString healthNum = claim.HealthNum();
    if (!healthNum.isEmpty())
        names(QStringLiteral("SELECT LName, FName FROM patients WHERE HealthNum = ? ORDER BY PatientID"), healthNum);
    if (claim.sLName.isEmpty() && claim.sFName.isEmpty())
        names(QStringLiteral("SELECT LName, FName FROM claims WHERE AcctNum = ? ORDER BY ClaimID"), claim.AcctNum());
}

void Reader::hr5(const QString& line)
{
    const bool c = m_current;
    const QStringView claimNum = field(line, 4, 11);
    if (m_ra.claims.empty() || claimNum != m_lastClaimNum)
        stop(QStringLiteral("Invalid (orphaned) Claim Item Record"), claimNum, m_lastClaimNum);
    RaClaim& claim = m_ra.claims.back();
    RaItem item;
    item.iClaim = int(m_ra.claims.size()) - 1;

    const QStringView dateDigits = c ? field(line, 16, 8) : field(line, 16, 6);
    item.dServiceDate = ministryDate(dateDigits);
    if (!item.dServiceDate.isValid())
        stop(QStringLiteral("Invalid Service Date"),
             c ? DateFromYYYYMMDD(dateDigits.toString()) : DateFromYYMMDD(dateDigits.toString()), QStringLiteral("Date"));

    QStringView numServ = c ? field(line, 24, 2) : field(line, 22, 2);
    if (numServ.startsWith(QLatin1Char('0')))
        numServ = numServ.mid(1);
    item.sNumServ = shared(numServ);

    const QStringView code = c ? field(line, 26, 5) : field(line, 24, 5);
    item.sServiceCode = shared(code);
    if (!IsValidServiceCode(item.sServiceCode))
        stop(QStringLiteral("Invalid Service Code"), code, QStringLiteral("Service Code"));

    const QStringView submitted = field(line, 32, 6);
    if (!allDigits(submitted))
        stop(QStringLiteral("Invalid Amount Submitted"), submitted, QStringLiteral("Number"));
    item.cSubmitted = AmountFromCents(submitted);

    const QStringView paid = field(line, 38, 6);
    if (!isNumberField(paid))
        stop(QStringLiteral("Invalid Amount Paid"), paid, QStringLiteral("Number"));
    item.cPaid = Currency::fromCents(digitsValue(paid));
    if (field(line, 44, 1) == u"-")
        item.cPaid = -item.cPaid;
    item.sExplCode = shared(field(line, 45, 2).trimmed());

    // The billed amount follows a payment explained as I2, or one short of
    // the bill by less than five per cent.
    item.cBilled = item.cSubmitted;
    if (item.sExplCode == QLatin1String("I2")) {
        if (m_i2ToFull)
            item.cPaid = item.cBilled;
        else
            item.cBilled = item.cPaid;
        item.bAdjusted = true;
    } else if (item.cPaid > Currency() && item.cPaid < item.cBilled) {
        // The whole part of B x 95, divided by 100.
        const qint64 limitRaw = (item.cBilled.raw() * 95 / Currency::Scale) * Currency::Scale / 100;
        if (item.cPaid.raw() > limitRaw) {
            item.cBilled = item.cPaid;
            item.bAdjusted = true;
        }
    }

    m_ra.stats.CountStats(item.sServiceCode, claim.sProviderKey, item.Paid());
    const int index = int(m_ra.items.size());
    if (item.Accepted()) {
        ++m_ra.lAcceptedCount;
        m_ra.cAcceptedPaid += item.cPaid;
        m_ra.accepted.push_back(index);
    } else {
        ++m_ra.lRejectedCount;
        m_ra.cRejectedBilled += item.cBilled;
        m_ra.cRejectedPaid += item.cPaid;
        m_ra.rejected.push_back(index);
    }
    ++claim.iSubItems;
    claim.cSubBilled += item.cBilled;
    claim.cSubPaid += item.cPaid;
    m_ra.items.push_back(std::move(item));
}

Currency Reader::amount(QStringView sign, QStringView dollars, QStringView cents)
{
    if (!allDigits(dollars) || !allDigits(cents) || (sign != u" " && sign != u"-")) {
        const QString asRead = dollars.toString() + cents.toString() + sign.toString();
        stop(QStringLiteral("Invalid Amount"), asRead, QStringLiteral("Number"));
    }
    const Currency value = Currency::fromCents(digitsValue(dollars) * 100 + digitsValue(cents));
    return sign == u"-" ? -value : value;
}

void Reader::hr6(const QString& line)
{
    static const char* const kTypes[4] = {"Claims Adjustment", "Advances", "Reductions", "Reductions"};
    Currency values[4];
    bool shown[4];
    // Every amount is checked before any is shown, so a bad record adds nothing.
    for (int k = 0; k < 4; ++k) {
        const int at = 4 + 10 * k;
        const QStringView dollars = field(line, at, 7), cents = field(line, at + 7, 2), sign = field(line, at + 9, 1);
        values[k] = amount(sign, dollars, cents);
        shown[k] = sign != u" " || dollars != u"0000000" || cents != u"00";
    }
    for (int k = 0; k < 4; ++k) {
        if (shown[k])
            m_ra.gridAT.push_back({QString::fromLatin1(kTypes[k]), QStringLiteral("(n/a)"), FormatAsCurrency(values[k]),
                                   QStringLiteral("Amount Brought Forward")});
    }
}

void Reader::hr7(const QString& line)
{
    const Currency value = amount(field(line, 23, 1), field(line, 15, 6), field(line, 21, 2));
    QString type = transactionType(field(line, 4, 2));
    const QStringView indicator = field(line, 6, 1);
    if (indicator != u" ")
        type += QStringLiteral(" (") + indicator.toString() + QLatin1Char(')');
    const QStringView date = field(line, 7, 8);
    const QString dateText = allBlank(date) ? QStringLiteral("(n/a)") : DateFromYYYYMMDD(date.toString());
    const QString description = trimmed(field(line, 24, 50));
    m_ra.gridAT.push_back({type, dateText, FormatAsCurrency(value),
                           description.isEmpty() ? QStringLiteral("(no description)") : ProperCaseName(description)});
}

void Reader::hr8(const QString& line)
{
    QString& page = m_ra.messagePages.last();
    if (line[3] == QLatin1Char('*')) {
        if (!page.isEmpty())
            m_ra.messagePages.append(QString());
        return;
    }
    QStringView text = field(line, 4, 70);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    page += PrepLine(text.toString()) + QStringLiteral("\r\n");
}

}  // namespace

QString RaClaim::AcctNum() const
{
    const QString acct = sRecord.mid(23, 8).trimmed();
    return acct.isEmpty() ? QStringLiteral("(none)") : acct;
}

QString RaItem::ServiceDateText() const
{
    return dServiceDate.toString(QStringLiteral("yyyy/MM/dd"));
}

bool RaItem::Accepted() const
{
    return sExplCode == QLatin1String("55") || sExplCode == QLatin1String("66") || Paid();
}

void RaStatistics::CountStats(const QString& serviceCode, const QString& providerKey, bool paid)
{
    auto row = m_codeIndex.constFind(serviceCode);
    if (row == m_codeIndex.cend()) {
        row = m_codeIndex.insert(serviceCode, int(m_codes.size()));
        m_codes.append(serviceCode);
    }
    auto column = m_providerIndex.constFind(providerKey);
    if (column == m_providerIndex.cend()) {
        column = m_providerIndex.insert(providerKey, int(m_providers.size()));
        m_providers.append(providerKey);
    }
    Cell& cell = m_cells[(quint64(quint32(*row)) << 32) | quint32(*column)];
    if (paid)
        ++cell.paid;
    else
        ++cell.rejected;
}

RaStatistics::Cell RaStatistics::CellAt(int row, int column) const
{
    return m_cells.value((quint64(quint32(row)) << 32) | quint32(column));
}

QString RemittanceAdvice::txtTotalAcc2() const { return FormatAsCurrency(cAcceptedPaid); }
QString RemittanceAdvice::txtTotalRej2() const { return FormatAsCurrency(cRejectedBilled); }

namespace {

QStringList claimLineStart(const RaClaim& claim, const RaItem& item)
{
    return {claim.ClaimNum(), QString::number(claim.iTransType), claim.AcctNum(),
            claim.HealthNum() + QLatin1Char(' ') + claim.VersionCode(), claim.PayProg(), FormatShortDate(item.dServiceDate)};
}

}  // namespace

QStringList ClaimsAcceptedCells(const RemittanceAdvice& ra, int index)
{
    const RaItem& item = ra.items[size_t(index)];
    const RaClaim& claim = ra.ClaimOf(item);
    QStringList cells = claimLineStart(claim, item);
    cells << FormatAsCurrency(item.cBilled) << item.sExplCode << claim.sLName << claim.sFName;
    return cells;
}

QStringList ClaimsRejectedCells(const RemittanceAdvice& ra, int index)
{
    const RaItem& item = ra.items[size_t(index)];
    const RaClaim& claim = ra.ClaimOf(item);
    QStringList cells = claimLineStart(claim, item);
    cells << FormatAsCurrency(item.cBilled) << FormatAsCurrency(item.cPaid) << item.sExplCode << claim.sLName << claim.sFName;
    return cells;
}

QStringList UnknownItemCells(const RemittanceAdvice& ra, int index)
{
    const RaItem& item = ra.items[size_t(index)];
    const RaClaim& claim = ra.ClaimOf(item);
    return {claim.sProviderKey, claim.AcctNum(), item.sServiceCode, FormatAsCurrency(item.cBilled), FormatAsCurrency(item.cPaid),
            item.ServiceDateText()};
}

QString ClaimsAcceptedRow(const RemittanceAdvice& ra, int index)
{
    return ClaimsAcceptedCells(ra, index).join(QLatin1Char('\t'));
}

QString ClaimsRejectedRow(const RemittanceAdvice& ra, int index)
{
    return ClaimsRejectedCells(ra, index).join(QLatin1Char('\t'));
}

QString UnknownItemRow(const RemittanceAdvice& ra, int index)
{
    return UnknownItemCells(ra, index).join(QLatin1Char('\t'));
}

bool ReadRemittanceAdvice(MinistryFileReader& file, RemittanceAdvice& ra, QLabel* lblCount)
{
    Reader reader(file, ra, lblCount);
    return reader.run();
}
