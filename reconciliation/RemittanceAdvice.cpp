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

#include <QLabel>
#include <bit>
#include <cstring>
#include <mutex>

namespace {

constexpr int kRecordLength = 79;
constexpr int kOption16 = 15;  // "Reconcile I2 to full submitted amount"

// Positions count from 1, as the record layouts give them.
QStringView raField(const QString& line, int pos, int len)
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
struct ReadStop {};

// A record's bytes; positions count from 1, as the record layouts give them.
QByteArrayView bytes(const char* record, int pos, int len) { return QByteArrayView(record + pos - 1, len); }

// The value of a field of digits only (at least one), or -1.
qint64 digitsOnly(QByteArrayView text)
{
    if (text.isEmpty())
        return -1;
    qint64 v = 0;
    for (char c : text) {
        const unsigned d = unsigned(uchar(c)) - unsigned('0');
        if (d > 9)
            return -1;
        v = v * 10 + d;
    }
    return v;
}

// A number field: digits, possibly after leading blanks; -1 when it is not.
qint64 numberField(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    return digitsOnly(text.sliced(i));
}

// The value of the six bytes at p when all are digits, else -1; as
// digitsOnly on them, a word at a time (the amounts of every claim item).
// The eight bytes from p must be readable.
inline qint64 sixDigits(const char* p)
{
    if constexpr (std::endian::native != std::endian::little) {
        return digitsOnly(QByteArrayView(p, 6));
    } else {
        // The digits in the top six bytes, the first lowest: two zero digits
        // lead. (Read as one word: six bytes gathered into one stall.)
        quint64 v;
        std::memcpy(&v, p, sizeof v);
        v <<= 16;
        constexpr quint64 kHigh = 0xF0F0F0F0F0F00000ull, kZeros = 0x3030303030300000ull;
        // Each byte 0x30 to 0x39: its high half 3, and still 3 with 6 added.
        if ((v & kHigh) != kZeros || ((v + 0x0606060606060000ull) & kHigh) != kZeros)
            return -1;
        v &= 0x0F0F0F0F0F0F0F0Full;
        v = v * 10 + (v >> 8);  // pairs of digits in every other byte
        v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32)))
             + (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))))
            >> 32;
        return qint64(v);
    }
}

// sum += value, in line; Currency's own sum (which raises) when it overflows.
void addTo(Currency& sum, Currency value)
{
    qint64 raw;
    if (__builtin_add_overflow(sum.raw(), value.raw(), &raw))
        sum = sum + value;
    else
        sum = Currency::fromRaw(raw);
}

}  // namespace

// Each distinct value is stored once and never freed: the items' texts are
// views of the stored characters, with no count to keep up, since counting
// up and down for a hundred thousand items cost more than reading them.
// These fields have few possible values (a service code is a letter, three
// digits and A to C; the others two characters), so the store stays small.
// A null text stays null.
RaCode RaCode::Of(const QString& text)
{
    if (text.isNull())
        return RaCode();
    static std::mutex mutex;
    static auto* const store = new QHash<QString, const QString*>;
    const std::lock_guard<std::mutex> lock(mutex);
    auto it = store->constFind(text);
    if (it == store->cend()) {
        // The key owns the characters, a copy of its own (text may be a view
        // of someone else's), and the view stored with it shows them.
        const QString key(text.unicode(), text.size());
        it = store->insert(key, new QString(QString::fromRawData(key.unicode(), key.size())));
    }
    return RaCode(*it);
}

const QString& RaCode::nullText()
{
    static const QString null;
    return null;
}

const ushort* RaCode::utf16() const
{
    // The stored characters are those of an owned text, so a 0 follows them.
    return m_text ? reinterpret_cast<const ushort*>(m_text->constData()) : nullText().utf16();
}

namespace {

// The number of services and the service code that follows it, as read,
// and whether the code is one.
struct CodeField {
    RaCode numServ;            // one leading "0" removed
    RaCode text;               // null unless valid
    bool valid = false;
    int row = -1;              // of the statistics, once counted
};

// An explanatory code as kept (trimmed), and what it means for the line.
struct ExplField {
    RaCode text;
    bool i2 = false;           // the payment sets the billed amount
    bool accepts = false;      // 55 or 66: accepted whatever was paid
};

// The headers' surnames and given names by their bytes, kept for the reading
// thread's life: the same patients' names come in every file, and making each
// anew for every file cost more than finding it. Bounded: a table starts over
// past its size.
FieldCache<QString>& threadNames(int which)
{
    thread_local FieldCache<QString> names[2];
    return names[which];
}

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
        throw ReadStop{};
    }
    void stop(const QString& text, QByteArrayView value, const QString& expected)
    {
        stop(text, QString::fromLatin1(value), expected);
    }
    void record(QByteArrayView raw);
    void hr1(const QString& line);
    void hr2(const QString& line);
    void hr3(const QString& line);
    // The claim headers and items, by far the most records, are read from
    // the bytes themselves.
    void hr4(const char* line);
    void hr5(const char* line);
    void hr6(const QString& line);
    void hr7(const QString& line);
    void hr8(const QString& line);
    // sign, dollars and cents of an accounting amount, or a stop.
    Currency amount(QStringView sign, QStringView dollars, QStringView cents);
    void lookUpNames(RaClaim& claim);
    // Holds the records since the last HR1 against its amount payable.
    void closeSection();
    // Why the file, read whole, must not be applied; empty when it may.
    QString refusal() const;
    const QString& properName(FieldCache<QString>& names, QByteArrayView raw);
    void progress();
    void prepareAhead(QByteArrayView raw);
    // The line as text, in a buffer that is reused.
    const QString& latin1(QByteArrayView raw);

    MinistryFileReader& m_file;
    RemittanceAdvice& m_ra;
    QLabel* m_lblCount;
    RecordDigest m_digest;
    bool m_current = false;        // the V03 layout
    bool m_i2ToFull = false;
    QString m_line;
    // Fields recur: each distinct one is converted once, and the texts are
    // shared by every record that holds them.
    // Surnames and given names apart: the few given names then stay at hand.
    // Kept for the thread's life, as the names they find are: the same
    // patients come in every file, and filling the tables anew for each file
    // cost more than reading it (bounded: a table starts over past its size).
    FieldCache<QString>& m_lastNames = threadNames(0);
    FieldCache<QString>& m_firstNames = threadNames(1);
    FieldCache<ExplField> m_explCodes;
    FieldCache<CodeField> m_codes;
    FieldCache<QDate> m_dates;
    FieldCache<QString> m_providerKeys;
    int m_column = -1;             // the statistics column of the last claim header's provider
    // The ministry's amount payable is what the records after its HR1 pay:
    // the amounts paid of the claim items (as read, with their sign), the
    // amounts brought forward and the accounting transactions. A file cut
    // at a record's end has no trailer to show it; this sum does.
    struct Section {
        long line = 0;             // of its HR1
        Currency payable;
        Currency records;          // what its records add up to
    };
    bool m_inSection = false;
    Section m_section;
    bool m_unbalanced = false;     // then m_section is the first that does not add up
};

// ProperCaseName, without a text per letter for a name of plain ASCII.
QString properCase(const QString& name)
{
    const char16_t* n = reinterpret_cast<const char16_t*>(name.constData());
    for (qsizetype i = 0; i < name.size(); ++i)
        if (n[i] >= 0x80)
            return ProperCaseName(name);
    const auto isLetter = [](char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; };
    QString result(name.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    for (qsizetype i = 0; i < name.size(); ++i) {
        bool upper;
        if (i == 0)
            upper = true;
        else if (isLetter(n[i - 1]))
            upper = false;
        else if (n[i - 1] == u'\'' && i - 1 > 0)
            upper = n[i - 2] == u'O' || n[i - 2] == u'o';  // O'Brien, but D'arcy and Don't
        else
            upper = true;
        const char16_t c = n[i];
        if (upper)
            out[i] = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        else
            out[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    return result;
}

const QString& Reader::properName(FieldCache<QString>& names, QByteArrayView raw)
{
    // Names recur across claims; casing each anew costs more than looking it up.
    return names.Get(raw, [](QByteArrayView r) {
        const QString name = QString::fromLatin1(r).trimmed();
        return name.isEmpty() ? name : LastingText(properCase(name));
    });
}

bool Reader::run()
{
    // Room for the usual file: a record per 80 bytes, a claim header per two records.
    const qint64 lines = m_file.Size() / 80 + 16;
    m_ra.items.reserve(size_t(std::min<qint64>(lines, 4 << 20)));
    m_ra.claims.reserve(size_t(std::min<qint64>(lines / 2, 2 << 20)));
    m_ra.accepted.reserve(m_ra.items.capacity());
    QByteArrayView raw;
    try {
        while (m_file.ReadLine(raw)) {
            if (raw.isEmpty()) {
                // The end, unless records follow: then the file is damaged.
                if (m_file.OnlyEmptyLinesFollow())
                    break;
                stop(QStringLiteral("Empty line before the end of the file"), QStringView(), QString());
            }
            m_digest.Add(raw);
            prepareAhead(raw);
            record(raw);
            if (gLinesRead % 16 == 0)
                progress();
        }
    } catch (const ReadStop&) {
        m_ra.lStopLine = gLinesRead;
        m_ra.outcome = RaOutcome::Stopped;
        m_ra.sNotice = QStringLiteral("This remittance advice was refused and no claim was marked: the record at line ")
            + QString::number(gLinesRead)
            + QStringLiteral(" holds an error, so the file is damaged or cut short.\r\nThe lines read before it are shown. "
                             "Read a whole copy of the remittance advice to reconcile its claims.");
        return false;
    }
    closeSection();
    m_ra.sNotice = refusal();
    if (!m_ra.sNotice.isEmpty()) {
        m_ra.lStopLine = m_section.line;
        m_ra.outcome = RaOutcome::Stopped;
        return false;
    }
    m_ra.digest = m_digest.Pending();
    return true;
}

void Reader::closeSection()
{
    if (m_inSection && !m_unbalanced && m_section.records != m_section.payable)
        m_unbalanced = true;
    m_inSection = false;
}

QString Reader::refusal() const
{
    if (!m_unbalanced)
        return QString();
    return QStringLiteral("This remittance advice was refused and no claim was marked: its payments, amounts brought "
                          "forward and accounting transactions add up to ")
        + FormatAsCurrency(m_section.records) + QStringLiteral(", but its header at line ") + QString::number(m_section.line)
        + QStringLiteral(" gives the amount payable as ") + FormatAsCurrency(m_section.payable)
        + QStringLiteral(", so the file is damaged or cut short.\r\nIts records are shown as read. Read a whole copy of the "
                         "remittance advice to reconcile its claims.");
}

void Reader::prepareAhead(QByteArrayView raw)
{
    // A claim header's surname is found in a table too large to stay at hand
    // while the model is written: its slot is fetched three records ahead
    // (lines as long as this one, with the same end), so the look-up finds it
    // there. A wrong guess costs only the hint.
    constexpr int kLinesAhead = 3;
    const QByteArrayView ahead = m_file.Ahead();
    const qsizetype stride = ahead.data() - raw.data();
    const qsizetype at = stride * (kLinesAhead - 1);
    if (stride > 0 && ahead.size() >= at + kRecordLength && ahead[at + 2] == '4')
        m_lastNames.Prefetch(bytes(ahead.data() + at, 32, 14));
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

void Reader::record(QByteArrayView raw)
{
    if (raw.size() != kRecordLength)
        stop(QStringLiteral("Incorrect record length"), QString::number(raw.size()), QStringLiteral("79"));
    const char* p = raw.data();
    if (p[0] != 'H' || p[1] != 'R')
        stop(QStringLiteral("Invalid Transaction Identifier"), raw.first(2), QStringLiteral("HR"));
    switch (p[2]) {
    case '1': hr1(latin1(raw)); break;
    case '2': hr2(latin1(raw)); break;
    case '3': hr3(latin1(raw)); break;
    case '4': hr4(p); break;
    case '5': hr5(p); break;
    case '6': hr6(latin1(raw)); break;
    case '7': hr7(latin1(raw)); break;
    case '8': hr8(latin1(raw)); break;
    default:
        // Shown, and the record is passed over.
        ShowLineError(QStringLiteral("Invalid Record Type"), QString::fromLatin1(raw.sliced(2, 1)), QStringLiteral("1-8"));
        break;
    }
}

void Reader::hr1(const QString& line)
{
    closeSection();
    m_current = raField(line, 4, 3) == u"V03";
    const bool c = m_current;
    RaPayment pay;
    const QStringView provider = c ? raField(line, 12, 6) : raField(line, 9, 6);
    if (!allDigits(provider))
        stop(QStringLiteral("Invalid Health Care Provider Number"), provider, QStringLiteral("Number"));
    pay.sProviderNum = provider.toString();

    const QStringView dateDigits = c ? raField(line, 22, 8) : raField(line, 19, 6);
    pay.sPaymentDate = c ? DateFromYYYYMMDD(dateDigits.toString()) : DateFromYYMMDD(dateDigits.toString());
    const QDate paymentDate = ministryDate(dateDigits);
    if (!paymentDate.isValid())
        ShowLineError(QStringLiteral("Invalid Date"), pay.sPaymentDate, QStringLiteral("Date"));

    const QString lastName = trimmed(c ? raField(line, 30, 25) : raField(line, 25, 25));
    const QString title = trimmed(c ? raField(line, 55, 3) : raField(line, 50, 3));
    const QString initials = trimmed(c ? raField(line, 58, 2) : raField(line, 53, 2));
    QString payee;
    if (!title.isEmpty())
        payee += title + QStringLiteral(". ");
    for (QChar initial : initials) {
        if (initial != QLatin1Char(' '))
            payee += initial + QStringLiteral(". ");
    }
    pay.sPayeeName = ProperCaseName(payee + lastName);

    const QStringView payable = c ? raField(line, 60, 9) : raField(line, 55, 9);
    if (!isNumberField(payable))
        stop(QStringLiteral("Invalid Total Amount Payable"), payable, QStringLiteral("Number"));
    const QStringView sign = c ? raField(line, 69, 1) : raField(line, 64, 1);
    if (sign != u" " && sign != u"-")
        stop(QStringLiteral("Invalid Total Amount Payable Sign"), sign, QStringLiteral("(Space) or - (negative sign)"));
    pay.cAmountPayable = Currency::fromCents(digitsValue(payable));
    if (sign == u"-")
        pay.cAmountPayable = -pay.cAmountPayable;

    const QStringView cheque = c ? raField(line, 70, 8) : raField(line, 65, 8);
    pay.sCheque = cheque == u"99999999" ? QStringLiteral("(Direct Bank Deposit)") : cheque.toString();

    m_ra.txtHCP = pay.sProviderNum;
    m_ra.txtPaymentDate = paymentDate.isValid() ? FormatShortDate(paymentDate) : pay.sPaymentDate;
    m_ra.txtPayeeName = pay.sPayeeName;
    m_ra.txtTotalAmtPayable = FormatAsCurrency(pay.cAmountPayable);
    m_ra.txtChequeNumber = pay.sCheque;
    if (!m_unbalanced) {
        m_section = Section{gLinesRead, pay.cAmountPayable, Currency()};
        m_inSection = true;
    }
    m_ra.payments.push_back(std::move(pay));
}

void Reader::hr2(const QString& line)
{
    const QStringView agent = raField(line, 4, 30);
    m_ra.txtBillAgent = allBlank(agent) ? QStringLiteral("(n/a)") : agent.toString();
    m_ra.txtAddress = trimmed(raField(line, 34, 25)) + QStringLiteral("\r\n");
    if (!allBlank(raField(line, 59, 21)))
        ShowLineError(QStringLiteral("Spaces expected"), raField(line, 59, 21).toString(), QStringLiteral("Spaces"));
}

void Reader::hr3(const QString& line)
{
    m_ra.txtAddress += trimmed(raField(line, 4, 25)) + QStringLiteral("\r\n") + trimmed(raField(line, 29, 25));
    if (!allBlank(raField(line, 54, 26)))
        ShowLineError(QStringLiteral("Spaces expected"), raField(line, 54, 26).toString(), QStringLiteral("Spaces"));
}

void Reader::hr4(const char* line)
{
    const char type = line[14];
    if (type != '1' && type != '2')
        stop(QStringLiteral("Invalid Transaction Type"), bytes(line, 15, 1), QStringLiteral("1 or 2"));
    const RaClaim* previous = m_ra.claims.empty() ? nullptr : &m_ra.claims.back();
    const bool sameProvider = previous && std::memcmp(previous->record.data() + 15, line + 15, 8) == 0;
    // A copy: the header it may come from can move when the next is added.
    const QString providerKey = sameProvider ? previous->sProviderKey : m_providerKeys.Get(bytes(line, 16, 8), [](QByteArrayView r) {
        // The provider number, "-" and the two characters after it.
        return LastingText(QString::fromLatin1(r.first(6)).trimmed() + QLatin1Char('-') + QString::fromLatin1(r.sliced(6)).trimmed());
    });
    if (!sameProvider)
        m_column = -1;
    std::array<char, kRecordLength> record;
    std::memcpy(record.data(), line, size_t(kRecordLength));
    // Made whole in place: a claim header is the largest object of the model.
    RaClaim& claim = m_ra.claims.emplace_back(RaClaim{record, int(m_ra.payments.size()) - 1, type == '1' ? 1 : 2, providerKey,
                                                      properName(m_lastNames, bytes(line, 32, 14)),
                                                      properName(m_firstNames, bytes(line, 46, 5)), int(m_ra.items.size()), 0,
                                                      Currency(), Currency()});
    if (claim.sLName.isEmpty() && claim.sFName.isEmpty()) {
        try {
            lookUpNames(claim);
        } catch (...) {
            m_ra.claims.pop_back();
            throw;
        }
    }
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

void Reader::hr5(const char* line)
{
    const bool c = m_current;
    const QByteArrayView claimNum = bytes(line, 4, 11);
    if (m_ra.claims.empty())
        stop(QStringLiteral("Invalid (orphaned) Claim Item Record"), claimNum, QString());
    if (std::memcmp(m_ra.claims.back().record.data() + 3, claimNum.data(), 11) != 0)
        stop(QStringLiteral("Invalid (orphaned) Claim Item Record"), claimNum, m_ra.claims.back().ClaimNum());
    RaClaim& claim = m_ra.claims.back();

    // Every field is checked before the item is made in place, so a stop
    // leaves no half-read item behind.
    const QByteArrayView dateDigits = c ? bytes(line, 16, 8) : bytes(line, 16, 6);
    const QDate serviceDate = m_dates.Get(dateDigits, [](QByteArrayView r) { return ministryDate(QString::fromLatin1(r)); });
    if (!serviceDate.isValid()) {
        const QString digits = QString::fromLatin1(dateDigits);
        stop(QStringLiteral("Invalid Service Date"), c ? DateFromYYYYMMDD(digits) : DateFromYYMMDD(digits), QStringLiteral("Date"));
    }

    // The number of services and the service code, side by side.
    const QByteArrayView codeBytes = c ? bytes(line, 26, 5) : bytes(line, 24, 5);
    CodeField& code = m_codes.Get(c ? bytes(line, 24, 7) : bytes(line, 22, 7), [](QByteArrayView r) {
        CodeField f;
        const QByteArrayView numServ = r.first(2);
        f.numServ = RaCode::Of(QString::fromLatin1(numServ.startsWith('0') ? numServ.sliced(1) : numServ));
        const QString code = QString::fromLatin1(r.sliced(2));
        f.valid = IsValidServiceCode(code);
        if (f.valid)
            f.text = RaCode::Of(code);
        return f;
    });
    if (!code.valid)
        stop(QStringLiteral("Invalid Service Code"), codeBytes, QStringLiteral("Service Code"));

    const QByteArrayView submitted = bytes(line, 32, 6);
    const qint64 submittedCents = sixDigits(submitted.data());
    if (submittedCents < 0)
        stop(QStringLiteral("Invalid Amount Submitted"), submitted, QStringLiteral("Number"));

    const QByteArrayView paid = bytes(line, 38, 6);
    qint64 paidCents = sixDigits(paid.data());
    if (paidCents < 0)
        paidCents = numberField(paid);  // leading blanks
    if (paidCents < 0)
        stop(QStringLiteral("Invalid Amount Paid"), paid, QStringLiteral("Number"));
    const ExplField& expl = m_explCodes.Get(bytes(line, 45, 2), [](QByteArrayView r) {
        ExplField f;
        f.text = RaCode::Of(QString::fromLatin1(r).trimmed());
        f.i2 = f.text == QLatin1String("I2");
        f.accepts = f.text == QLatin1String("55") || f.text == QLatin1String("66");
        return f;
    });

    // The billed amount follows a payment explained as I2, or one short of
    // the bill by less than five per cent.
    const Currency cSubmitted = Currency::fromCents(submittedCents);
    Currency cPaid = Currency::fromCents(line[43] == '-' ? -paidCents : paidCents);
    if (m_inSection)
        addTo(m_section.records, cPaid);  // as paid, before the adjustments
    Currency cBilled = cSubmitted;
    bool adjusted = false;
    if (expl.i2) {
        if (m_i2ToFull)
            cPaid = cBilled;
        else
            cBilled = cPaid;
        adjusted = true;
    } else if (cPaid > Currency() && cPaid < cBilled) {
        // The whole part of B x 95, divided by 100.
        const qint64 limitRaw = (cBilled.raw() * 95 / Currency::Scale) * Currency::Scale / 100;
        if (cPaid.raw() > limitRaw) {
            cBilled = cPaid;
            adjusted = true;
        }
    }

    const int index = int(m_ra.items.size());
    // Made whole in place.
    const RaItem& item = m_ra.items.emplace_back(RaItem{int(m_ra.claims.size()) - 1, adjusted, serviceDate, code.numServ, code.text,
                                                        cSubmitted, cBilled, cPaid, expl.text});

    if (code.row < 0)
        code.row = m_ra.stats.Row(code.text);
    if (m_column < 0)
        m_column = m_ra.stats.Column(claim.sProviderKey);
    const bool isPaid = item.Paid();
    m_ra.stats.Count(code.row, m_column, isPaid);
    // As RaItem::Accepted, with the code's part worked out once.
    if (expl.accepts || isPaid) {
        ++m_ra.lAcceptedCount;
        addTo(m_ra.cAcceptedPaid, cPaid);
        m_ra.accepted.push_back(index);
    } else {
        ++m_ra.lRejectedCount;
        addTo(m_ra.cRejectedBilled, cBilled);
        addTo(m_ra.cRejectedPaid, cPaid);
        m_ra.rejected.push_back(index);
    }
    ++claim.iSubItems;
    addTo(claim.cSubBilled, cBilled);
    addTo(claim.cSubPaid, cPaid);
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
        const QStringView dollars = raField(line, at, 7), cents = raField(line, at + 7, 2), sign = raField(line, at + 9, 1);
        values[k] = amount(sign, dollars, cents);
        shown[k] = sign != u" " || dollars != u"0000000" || cents != u"00";
    }
    for (int k = 0; k < 4; ++k) {
        if (m_inSection)
            addTo(m_section.records, values[k]);
        if (shown[k])
            m_ra.gridAT.push_back({QString::fromLatin1(kTypes[k]), QStringLiteral("(n/a)"), FormatAsCurrency(values[k]),
                                   QStringLiteral("Amount Brought Forward")});
    }
}

void Reader::hr7(const QString& line)
{
    const Currency value = amount(raField(line, 23, 1), raField(line, 15, 6), raField(line, 21, 2));
    if (m_inSection)
        addTo(m_section.records, value);
    QString type = transactionType(raField(line, 4, 2));
    const QStringView indicator = raField(line, 6, 1);
    if (indicator != u" ")
        type += QStringLiteral(" (") + indicator.toString() + QLatin1Char(')');
    const QStringView date = raField(line, 7, 8);
    const QString dateText = allBlank(date) ? QStringLiteral("(n/a)") : DateFromYYYYMMDD(date.toString());
    const QString description = trimmed(raField(line, 24, 50));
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
    QStringView text = raField(line, 4, 70);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    page += PrepLine(text.toString()) + QStringLiteral("\r\n");
}

}  // namespace

QString RaClaim::AcctNum() const
{
    const QString acct = text(23, 8).trimmed();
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
    const int row = Row(serviceCode);
    Count(row, Column(providerKey), paid);
}

int RaStatistics::Row(const QString& serviceCode)
{
    auto row = m_codeIndex.constFind(serviceCode);
    if (row == m_codeIndex.cend()) {
        row = m_codeIndex.insert(serviceCode, int(m_codes.size()));
        m_codes.append(serviceCode);
    }
    return *row;
}

int RaStatistics::Column(const QString& providerKey)
{
    auto column = m_providerIndex.constFind(providerKey);
    if (column == m_providerIndex.cend()) {
        column = m_providerIndex.insert(providerKey, int(m_providers.size()));
        m_providers.append(providerKey);
    }
    return *column;
}

void RaStatistics::CountNew(int row, int column, bool paid)
{
    if (m_cells.size() <= size_t(row))
        m_cells.resize(size_t(row) + 1);
    std::vector<Cell>& cells = m_cells[size_t(row)];
    if (cells.size() <= size_t(column))
        cells.resize(size_t(column) + 1);
    Cell& cell = cells[size_t(column)];
    if (paid)
        ++cell.paid;
    else
        ++cell.rejected;
}

RaStatistics::Cell RaStatistics::CellAt(int row, int column) const
{
    if (row < 0 || column < 0 || size_t(row) >= m_cells.size() || size_t(column) >= m_cells[size_t(row)].size())
        return Cell();
    return m_cells[size_t(row)][size_t(column)];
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
    cells << FormatAsCurrency(item.cBilled) << item.sExplCode.text() << claim.sLName << claim.sFName;
    return cells;
}

QStringList ClaimsRejectedCells(const RemittanceAdvice& ra, int index)
{
    const RaItem& item = ra.items[size_t(index)];
    const RaClaim& claim = ra.ClaimOf(item);
    QStringList cells = claimLineStart(claim, item);
    cells << FormatAsCurrency(item.cBilled) << FormatAsCurrency(item.cPaid) << item.sExplCode.text() << claim.sLName << claim.sFName;
    return cells;
}

QStringList UnknownItemCells(const RemittanceAdvice& ra, int index)
{
    const RaItem& item = ra.items[size_t(index)];
    const RaClaim& claim = ra.ClaimOf(item);
    return {claim.sProviderKey, claim.AcctNum(), item.sServiceCode.text(), FormatAsCurrency(item.cBilled), FormatAsCurrency(item.cPaid),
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
