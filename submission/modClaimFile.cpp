#include "submission/modClaimFile.h"

#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/modFiles.h"
#include "platform/AppError.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <cstring>
#include <limits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr qsizetype kRecordLength = 79;
constexpr long vbErrDeviceIO = 57;

// Whether value holds a T: by the type's interface, which one comparison
// settles where the program and Qt share it, else by the type's id.
template <class T>
bool holds(const QVariant& value)
{
    const QVariant::Private& d = value.data_ptr();
    const QtPrivate::QMetaTypeInterface* type = d.typeInterface();
    return type == QMetaType::fromType<T>().iface() || (type && value.metaType() == QMetaType::fromType<T>());
}

// The stored text when value holds one (as nearly every column does), else
// nullptr.
const QString* storedText(const QVariant& value)
{
    if (value.data_ptr().is_null || !holds<QString>(value))
        return nullptr;
    return static_cast<const QString*>(value.constData());
}

// value.isNull(), without a call for the kinds of value the rows hold.
bool isNullValue(const QVariant& value)
{
    const QVariant::Private& d = value.data_ptr();
    if (d.is_null || !d.typeInterface())
        return true;
    const QtPrivate::QMetaTypeInterface* type = d.typeInterface();
    if (type == QMetaType::fromType<QString>().iface() || type == QMetaType::fromType<QDate>().iface() ||
        type == QMetaType::fromType<int>().iface() || type == QMetaType::fromType<Currency>().iface())
        return false;
    return value.isNull();
}

// value.toString(), without the conversion machinery for a text, which
// nearly every column holds.
QString textOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(value.constData());
    return value.toString();
}

// The same as a view: of the stored text itself, else of the conversion
// kept in buffer.
QStringView textView(const QVariant& value, QString& buffer)
{
    if (value.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(value.constData());
    buffer = value.toString();
    return buffer;
}

QString shown(const QVariant& value)
{
    return QLatin1Char('"') + value.toString() + QLatin1Char('"');
}

// The first character a line of the file cannot carry, or -1.
qsizetype unprintableAt(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] < QLatin1Char(' ') || text[i] > QLatin1Char('~'))
            return i;
    return -1;
}

// Whether every byte is one from " " to "~": sixteen at a time.
bool allPrintable(const unsigned char* bytes, qsizetype size)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i below = _mm_set1_epi8(0x1F), above = _mm_set1_epi8(0x7F);
    for (; size - i >= 16; i += 16) {
        // Signed: bytes from 0x80 on are negative, below " ".
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i ok = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
        if (_mm_movemask_epi8(ok) != 0xFFFF)
            return false;
    }
#endif
    for (; i < size; ++i)
        if (bytes[i] < 0x20 || bytes[i] > 0x7E)
            return false;
    return true;
}

// Lays a record out field by field; the first field that does not fit ends
// the record as a refusal, and later fields are ignored.
class RecordLayout {
public:
    explicit RecordLayout(const char* type) : m_record(kRecordLength, ' ') { place(1, type, 3); }

    bool refused() const { return !m_refusal.field.isEmpty(); }

    void refuse(const QString& field, const QString& problem)
    {
        if (!refused())
            m_refusal = {field, problem, QVariant()};
    }

    // Fixed text the builder itself supplies (record type, "V03", digits).
    void place(int pos, const char* text, qsizetype len) { std::memcpy(m_record.data() + pos - 1, text, size_t(len)); }
    void place(int pos, QStringView ascii)
    {
        char* at = m_record.data() + pos - 1;
        for (qsizetype i = 0; i < ascii.size(); ++i)
            at[i] = char(ascii[i].unicode());
    }
    // value as exactly len digits, leading zeros; value fits.
    void digits(int pos, int len, quint64 value)
    {
        char* at = m_record.data() + pos - 1;
        for (int i = len - 1; i >= 0; --i) {
            at[i] = char('0' + value % 10);
            value /= 10;
        }
    }

    // Left-aligned, cut or filled with blanks; Null gives blanks. The whole
    // value must be printable, also a part that is cut off.
    void text(int pos, int len, const char* field, const QVariant& value)
    {
        if (refused())
            return;
        if (const QString* stored = storedText(value)) {
            // Checked and placed in one pass; the rest only checked.
            const char16_t* c = reinterpret_cast<const char16_t*>(stored->constData());
            const qsizetype n = stored->size();
            char* at = m_record.data() + pos - 1;
            qsizetype i = 0;
            for (const qsizetype placed = std::min<qsizetype>(n, len); i < placed; ++i) {
                if (c[i] < u' ' || c[i] > u'~')
                    break;
                at[i] = char(c[i]);
            }
            if (i == std::min<qsizetype>(n, len) && unprintableAt(QStringView(*stored).sliced(i)) < 0)
                return;
            // Refused: what was placed does not matter.
            printable(field, value, *stored);
            return;
        }
        if (isNullValue(value))
            return;
        QString buffer;
        const QStringView stored = textView(value, buffer);
        if (printable(field, value, stored))
            place(pos, stored.left(len));
    }

    // Copied unchanged: the column must hold exactly the field's length.
    void asStored(int pos, int len, const char* field, const QVariant& value)
    {
        if (refused())
            return;
        const QString stored = textOf(value);
        if (value.isNull() || stored.size() != len) {
            refuse(QString::fromLatin1(field), QStringLiteral("%1 %2 must be exactly %3 characters long for the claim file.")
                                                   .arg(QString::fromLatin1(field), shown(value)).arg(len));
            return;
        }
        if (printable(field, value, stored))
            place(pos, stored);
    }

    // "YYYYMMDD"; Null gives 8 blanks.
    void date(int pos, const char* field, const QVariant& value)
    {
        if (refused() || isNullValue(value))
            return;
        // A stored date, as nearly every one is, needs no conversion.
        const std::optional<QDate> d = value.typeId() == QMetaType::QDate
            ? (static_cast<const QDate*>(value.constData())->isValid()
                   ? std::optional<QDate>(*static_cast<const QDate*>(value.constData()))
                   : std::nullopt)
            : ToDate(value);
        // The items of a claim mostly share their day: the last one's digits
        // are kept.
        thread_local qint64 lastDay = std::numeric_limits<qint64>::min();
        thread_local char lastDigits[8];
        if (d && d->isValid() && d->toJulianDay() == lastDay) {
            place(pos, lastDigits, 8);
            return;
        }
        int year = 0, month = 0, day = 0;
        if (d)
            d->getDate(&year, &month, &day);
        if (!d || year < 1 || year > 9999) {
            refuse(QString::fromLatin1(field),
                   QStringLiteral("%1 %2 is not a date the claim file can carry.").arg(QString::fromLatin1(field), shown(value)));
            return;
        }
        digits(pos, 4, quint64(year));
        digits(pos + 4, 2, quint64(month));
        digits(pos + 6, 2, quint64(day));
        std::memcpy(lastDigits, m_record.constData() + pos - 1, 8);
        lastDay = d->toJulianDay();
    }

    // A whole number right-aligned with leading zeros, within 0 to the largest
    // number of len digits.
    void number(int pos, int len, const char* field, long value)
    {
        if (refused())
            return;
        long largest = 1;
        for (int i = 0; i < len; ++i)
            largest *= 10;
        if (value < 0 || value >= largest) {
            refuse(QString::fromLatin1(field), QStringLiteral("%1 %2 does not fit the claim file (0 to %3).")
                                                   .arg(QString::fromLatin1(field)).arg(value).arg(largest - 1));
            return;
        }
        digits(pos, len, quint64(value));
    }

    BuiltRecord result()
    {
        if (refused())
            return {QByteArray(), m_refusal};
        return {std::move(m_record), {}};
    }

private:
    bool printable(const char* field, const QVariant& value, QStringView text)
    {
        const qsizetype bad = unprintableAt(text);
        if (bad < 0)
            return true;
        refuse(QString::fromLatin1(field), QStringLiteral("%1 %2 holds a character the claim file cannot carry (\"%3\").")
                                               .arg(QString::fromLatin1(field), shown(value), text.mid(bad, 1).toString()));
        return false;
    }

    QByteArray m_record;
    ClaimFileRefusal m_refusal;
};

bool isEmptyText(const QVariant& value)
{
    if (isNullValue(value))
        return true;
    QString buffer;
    for (QChar c : textView(value, buffer))  // what trimmed() would leave
        if (!c.isSpace())
            return false;
    return true;
}

bool isRmb(const ClaimRow& claim)
{
    return textOf(claim.PayProg) == QLatin1String("RMB");
}

// Direct and Third Party claims never go to the ministry.
bool isNotMinistry(const ClaimRow& claim)
{
    const QString payProg = textOf(claim.PayProg);
    return payProg.startsWith(QLatin1Char('D')) || payProg.startsWith(QLatin1Char('T'));
}

void accountNumber(RecordLayout& r, int pos, const QVariant& value)
{
    if (isEmptyText(value))
        return;
    const QString digits = textOf(value).trimmed();
    if (!IsAllDigits(digits) || digits.size() > 8) {
        r.refuse(QStringLiteral("AcctNum"),
                 QStringLiteral("AcctNum %1 is not an account number of at most 8 digits.").arg(shown(value)));
        return;
    }
    r.place(pos, "00000000", 8 - digits.size());
    r.place(pos + 8 - int(digits.size()), digits);
}

void feeDigits(RecordLayout& r, int pos, const QVariant& value)
{
    if (isNullValue(value)) {
        r.place(pos, "000000", 6);
        return;
    }
    Currency fee;
    try {
        fee = holds<Currency>(value) ? *static_cast<const Currency*>(value.constData()) : NullToCurrency(value);
    } catch (const AppError&) {
        r.refuse(QStringLiteral("FeeSubm"), QStringLiteral("FeeSubm %1 is not an amount.").arg(shown(value)));
        return;
    }
    if (fee < Currency() || fee >= Currency(10000)) {
        r.refuse(QStringLiteral("FeeSubm"), QStringLiteral("FeeSubm %1 does not fit the claim file (0.00 to 9999.99).")
                                                .arg(fee.toFixed(2)));
        return;
    }
    // Dollars in four digits and cents in two; a fraction of a cent is cut off.
    r.digits(pos, 6, quint64(fee.raw() / 100));
}

void numberOfServices(RecordLayout& r, int pos, const QVariant& value)
{
    if (isNullValue(value)) {
        r.place(pos, "01", 2);
        return;
    }
    long n;
    try {
        n = value.typeId() == QMetaType::Int ? *static_cast<const int*>(value.constData()) : NullToLong(value);
    } catch (const AppError&) {
        r.refuse(QStringLiteral("NumServ"), QStringLiteral("NumServ %1 is not a number.").arg(shown(value)));
        return;
    }
    r.number(pos, 2, "NumServ", n);
}

}  // namespace

ClaimRow ClaimRowFrom(const dao::Recordset& rs)
{
    ClaimRow c;
    c.AcctNum = rs.Fields(QStringLiteral("AcctNum"));
    c.PayProg = rs.Fields(QStringLiteral("PayProg"));
    c.HealthNum = rs.Fields(QStringLiteral("HealthNum"));
    c.VersionCode = rs.Fields(QStringLiteral("VersionCode"));
    c.DOB = rs.Fields(QStringLiteral("DOB"));
    c.FName = rs.Fields(QStringLiteral("FName"));
    c.LName = rs.Fields(QStringLiteral("LName"));
    c.Sex = rs.Fields(QStringLiteral("Sex"));
    c.Province = rs.Fields(QStringLiteral("Province"));
    c.RefDoc = rs.Fields(QStringLiteral("RefDoc"));
    c.FacilityNum = rs.Fields(QStringLiteral("FacilityNum"));
    c.AdmitDate = rs.Fields(QStringLiteral("AdmitDate"));
    c.RefLab = rs.Fields(QStringLiteral("RefLab"));
    c.ManualReview = rs.Fields(QStringLiteral("ManualReview"));
    c.SLI = rs.Fields(QStringLiteral("SLI"));
    c.DateCreated = rs.Fields(QStringLiteral("DateCreated"));
    return c;
}

ItemRow ItemRowFrom(const dao::Recordset& rs)
{
    ItemRow i;
    i.ItemID = rs.Fields(QStringLiteral("ItemID"));
    i.ServiceCode = rs.Fields(QStringLiteral("ServiceCode"));
    i.DiagCode = rs.Fields(QStringLiteral("DiagCode"));
    i.NumServ = rs.Fields(QStringLiteral("NumServ"));
    i.FeeSubm = rs.Fields(QStringLiteral("FeeSubm"));
    i.ServiceDate = rs.Fields(QStringLiteral("ServiceDate"));
    return i;
}

// ---- The file name ------------------------------------------------------------

Built<QString> ClaimFileName(const QDate& prepared, const QStringList& providerNumbers, const QVariant& groupNum,
                             long diskIDCounter)
{
    QStringList distinct;
    for (const QString& p : providerNumbers)
        if (!distinct.contains(p))
            distinct << p;
    const bool byProvider = distinct.size() == 1;
    const QString field = byProvider ? QStringLiteral("ProviderNum") : QStringLiteral("GroupNum");
    const QString number = byProvider ? distinct.first() : groupNum.toString();
    const int length = byProvider ? 6 : 4;
    if (number.size() != length || !IsAlphaNumeric(number))
        return {QString(), {field, QStringLiteral("%1 \"%2\" must be %3 letters or digits to name the claim file.")
                                       .arg(field, number).arg(length), QVariant()}};
    // The counter as at least three digits, of which the last three count.
    QString counter = QStringLiteral("%1").arg(qAbs(diskIDCounter), 3, 10, QLatin1Char('0'));
    counter = counter.right(3);
    return {QLatin1Char('H') + QChar(u'@' + prepared.month()) + number + QLatin1Char('.') + counter, {}};
}

// ---- The records --------------------------------------------------------------

BuiltRecord BuildHEB(const QVariant& mohOffice, const QVariant& groupNum, const QVariant& providerNum,
                     const QVariant& specCode, const QDate& prepared)
{
    RecordLayout r("HEB");
    r.place(4, "V03", 3);
    r.asStored(7, 1, "MOHOffice", mohOffice);
    r.date(8, "batch date", prepared);
    r.place(16, "0001", 4);
    r.asStored(26, 4, "GroupNum", groupNum);
    r.asStored(30, 6, "ProviderNum", providerNum);
    r.asStored(36, 2, "SpecCode", specCode);
    return r.result();
}

BuiltRecord BuildHEH(const ClaimRow& claim)
{
    RecordLayout r("HEH");
    const QString payProg = textOf(claim.PayProg);
    if (!isRmb(claim)) {
        r.text(4, 10, "HealthNum", claim.HealthNum);
        r.text(14, 2, "VersionCode", claim.VersionCode);
    }
    r.date(16, "DOB", claim.DOB);
    accountNumber(r, 24, claim.AcctNum);
    r.text(32, 3, "PayProg", claim.PayProg);
    if (!r.refused()) {
        // "HCP - P" and "HCP - S" name the payee last; WCB and RMB pay the provider.
        r.place(35, payProg.startsWith(QLatin1String("HCP")) ? payProg.right(1) : QStringLiteral("P"));
    }
    r.text(36, 6, "RefDoc", claim.RefDoc);
    r.text(42, 4, "FacilityNum", claim.FacilityNum);
    r.date(46, "AdmitDate", claim.AdmitDate);
    r.text(54, 4, "RefLab", claim.RefLab);
    if (!claim.ManualReview.isNull() && claim.ManualReview.toBool())
        r.place(58, "Y", 1);
    r.text(59, 4, "SLI", claim.SLI);
    return r.result();
}

BuiltRecord BuildHER(const ClaimRow& claim)
{
    RecordLayout r("HER");
    r.text(4, 12, "HealthNum", claim.HealthNum);
    r.place(16, PadField(NameLetters(claim.LName.toString()), 9));
    r.place(25, PadField(NameLetters(claim.FName.toString()), 5));
    // Imports and older rows hold the sex in lower case.
    const QString sex = claim.Sex.toString().trimmed().toUpper();
    if (sex == QLatin1String("M"))
        r.place(30, "1", 1);
    else if (sex == QLatin1String("F"))
        r.place(30, "2", 1);
    r.text(31, 2, "Province", claim.Province);
    return r.result();
}

BuiltRecord BuildHET(const ItemRow& item)
{
    RecordLayout r("HET");
    r.text(4, 5, "ServiceCode", item.ServiceCode);
    feeDigits(r, 11, item.FeeSubm);
    numberOfServices(r, 17, item.NumServ);
    r.date(19, "ServiceDate", item.ServiceDate);
    r.text(27, 4, "DiagCode", item.DiagCode);
    BuiltRecord built = r.result();
    if (!built.ok())
        built.refusal.itemID = item.ItemID;
    return built;
}

ClaimRecords BuildClaimRecords(const ClaimRow& claim, const std::vector<ItemRow>& items)
{
    ClaimRecords out;
    if (isNotMinistry(claim)) {
        out.kind = ClaimRecords::NotMinistry;
        return out;
    }
    if (items.empty()) {
        out.kind = ClaimRecords::NoItems;
        return out;
    }
    const auto refused = [&out](const ClaimFileRefusal& refusal) {
        out.records.clear();
        out.H = out.R = out.T = 0;
        out.total = Currency();
        out.refusal = refusal;
        return out;
    };
    out.records.reserve(items.size() + 2);
    BuiltRecord heh = BuildHEH(claim);
    if (!heh.ok())
        return refused(heh.refusal);
    out.records.push_back(std::move(heh.value));
    out.H = 1;
    if (isRmb(claim)) {
        BuiltRecord her = BuildHER(claim);
        if (!her.ok())
            return refused(her.refusal);
        out.records.push_back(std::move(her.value));
        out.R = 1;
    }
    for (const ItemRow& item : items) {
        if (isEmptyText(item.ServiceCode))
            continue;
        BuiltRecord het = BuildHET(item);
        if (!het.ok())
            return refused(het.refusal);
        out.records.push_back(std::move(het.value));
        ++out.T;
        if (!isNullValue(item.FeeSubm))
            out.total += holds<Currency>(item.FeeSubm) ? *static_cast<const Currency*>(item.FeeSubm.constData())
                                                       : NullToCurrency(item.FeeSubm);
    }
    return out;
}

void BatchCounts::add(const ClaimRecords& claim)
{
    H += claim.H;
    R += claim.R;
    T += claim.T;
    total += claim.total;
}

BuiltRecord BuildHEE(const BatchCounts& counts)
{
    RecordLayout r("HEE");
    r.number(4, 4, "H", counts.H);
    r.number(8, 4, "R", counts.R);
    r.number(12, 5, "T", counts.T);
    return r.result();
}

// ---- Writing ------------------------------------------------------------------

namespace {

void counted(ClaimFileOutput& out, QByteArray& record)
{
    ++out.lRecordCount;
    record.clear();
    if (out.lRecordCount % 32 == 0) {
        if (out.showCounter)
            out.showCounter(QString::number(out.lRecordCount) + QStringLiteral(" Records"));
        DoEvents();
    }
}

}  // namespace

void WriteRecord(ClaimFileOutput& out, QByteArray& record)
{
    if (record.endsWith("\r\n"))
        record.chop(2);
    if (record.size() > kRecordLength)
        RaiseError(vbErrInvalidCall,
                   QStringLiteral("A claim file record of %1 characters is longer than %2.").arg(record.size()).arg(kRecordLength),
                   QStringLiteral("WriteRecord"));
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.constData());
    const bool bad = !allPrintable(bytes, record.size());
    for (qsizetype i = 0; bad && i < record.size(); ++i) {
        const unsigned char byte = bytes[i];
        if (byte < 0x20 || byte > 0x7E)
            RaiseError(vbErrInvalidCall,
                       QStringLiteral("A claim file record holds the byte %1 at position %2, which the file cannot carry.")
                           .arg(byte, 2, 16, QLatin1Char('0')).arg(i + 1),
                       QStringLiteral("WriteRecord"));
    }
    if (out.pending) {
        // Straight into the batch's bytes: no device call and no growth of
        // the record itself.
        const qsizetype at = out.pending->size();
        out.pending->resize(at + kRecordLength + 2);
        char* line = out.pending->data() + at;
        std::memcpy(line, record.constData(), size_t(record.size()));
        std::memset(line + record.size(), ' ', size_t(kRecordLength - record.size()));
        line[kRecordLength] = '\r';
        line[kRecordLength + 1] = '\n';
        counted(out, record);
        return;
    }
    if (record.size() < kRecordLength)
        record.append(kRecordLength - record.size(), ' ');
    record.append("\r\n", 2);
    if (!out.iSubmitFileNum || out.iSubmitFileNum->write(record) != record.size())
        RaiseError(vbErrDeviceIO,
                   QStringLiteral("The claim file could not be written: %1")
                       .arg(out.iSubmitFileNum ? out.iSubmitFileNum->errorString() : QStringLiteral("it is not open.")),
                   QStringLiteral("WriteRecord"));
    counted(out, record);
}

QString NameLetters(const QString& text)
{
    // The ministry matches the patient by these letters: an accented letter
    // counts as its base letter (Côté is COTE), never dropped.
    QString letters;
    letters.reserve(text.size());
    for (QChar c : text.normalized(QString::NormalizationForm_D)) {
        switch (c.unicode()) {
        case u'\u00c6': case u'\u00e6': letters += QLatin1String("AE"); continue;  // Æ
        case u'\u0152': case u'\u0153': letters += QLatin1String("OE"); continue;  // Œ
        case u'\u00d8': case u'\u00f8': letters += QLatin1Char('O'); continue;     // Ø
        case u'\u00df': letters += QLatin1String("SS"); continue;                 // ß
        default: break;
        }
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            letters += QChar(c.unicode() - 'a' + 'A');
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            letters += c;
    }
    return letters;
}

QString PadField(const QString& text, long width)
{
    return FixWidth(text, width);
}

void LogHeaderNoItems(const QString& acctNum, const QString& fName, const QString& lName, const QString& healthNum,
                      const QVariant& dateCreated)
{
    try {
        QString created;
        if (!dateCreated.isNull()) {
            created = FormatShortDate(dateCreated);
            if (dateCreated.typeId() == QMetaType::QDateTime && dateCreated.toDateTime().time() != QTime(0, 0))
                created += QLatin1Char(' ') + FormatLongTime(dateCreated.toDateTime().time());
        }
        const QString line = acctNum + QStringLiteral("     ") + fName + QLatin1Char(' ') + lName + QLatin1Char(' ')
                           + healthNum + QStringLiteral("     ") + created + QStringLiteral("\r\n");
        QFile file(GetAppPath() + QStringLiteral("HeadersNoItems.txt"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return;
        file.write(line.toUtf8());
        file.close();
    } catch (...) {
        // The note is a courtesy; the build goes on without it.
    }
}
