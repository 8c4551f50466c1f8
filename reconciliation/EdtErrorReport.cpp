#include "reconciliation/EdtErrorReport.h"

#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "core/modUpgrade.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "platform/db/JetFunctions.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"
#include "reconciliation/MinistryFile.h"
#include "reconciliation/MinistryFiles.h"
#include "reconciliation/ReceiveHelpers.h"

#include <QFile>
#include <QHash>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

namespace {

constexpr int kRecordLength = 79;
constexpr qsizetype kErrorsSize = 22;  // items.Errors
constexpr int kStatusOpen = 0;
constexpr int kStatusRejected = 1;
constexpr int kStatusPaid = 2;
constexpr int kStatusClosed = 3;

QString hxField(const QString& line, int pos, int len) { return line.mid(pos - 1, len); }
QString trimmedField(const QString& line, int pos, int len) { return line.mid(pos - 1, len).trimmed(); }

// a + " " + b, made in one piece.
QString spaced(const QString& a, const QString& b)
{
    QString text;
    text.reserve(a.size() + 1 + b.size());
    text.append(a).append(QLatin1Char(' ')).append(b);
    return text;
}

// The five codes of an error code block (15 bytes, or fewer at the end of
// a short line), each trimmed and followed by ",".
void appendCodes(QString& codes, QByteArrayView block)
{
    for (int k = 0; k < 5; ++k)
        codes += QString::fromLatin1(RecordBytes(block, 1 + 3 * k, 3)).trimmed() + QLatin1Char(',');
}



// A service item as the marking sees it.
struct MarkableItem {
    long itemID = 0;
    QString code;
    bool codeNull = true;
    QDate date;
    QString diag;              // empty for none
    std::optional<int> status;
    int next = -1;             // the claim's next item
    bool markedHere = false;   // given codes by this reading

    bool open() const { return status && *status != kStatusPaid && *status != kStatusClosed; }
    // Equal texts compare equal without the database's rule.
    bool hasCode(const QString& c) const { return !codeNull && (code == c || SameDbText(code, c)); }
};

// The claims and items of every account read are kept in two pools, each
// claim and item linked to the next of its account or claim: tens of
// thousands of accounts then cost no vector each.
struct StoredClaim {
    long claimID = 0;
    int firstItem = -1, lastItem = -1;
    int next = -1;             // the account's next claim
};

// The claims of an account, and the names of the first.
struct StoredAccount {
    int firstClaim = -1, lastClaim = -1;
    QString fName, lName;
};

// The accounts by the bytes of their number as a claim header gives them (at
// most 8), in one flat table: a look-up costs a probe or two, where a table
// of texts costs a miss of the cache for the text as well.
class NumberIndex {
public:
    // The index added for number (at most kWidth bytes), or -1.
    int find(QByteArrayView number) const
    {
        if (m_slots.empty())
            return -1;
        const Slot k = keyOf(number);
        for (size_t i = k.hash() & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot& s = m_slots[i];
            if (s.index < 0)
                return -1;
            if (s.bytes == k.bytes && s.size == k.size)
                return s.index;
        }
    }
    // number (at most kWidth bytes) must not be in yet.
    void add(QByteArrayView number, int index)
    {
        if ((m_used + 1) * 2 > m_slots.size())
            grow();
        Slot k = keyOf(number);
        k.index = index;
        place(k);
        ++m_used;
    }

private:
    static constexpr qsizetype kWidth = 8;
    struct Slot {
        quint64 bytes = 0;
        int size = 0;
        int index = -1;        // -1: free
        size_t hash() const
        {
            quint64 h = (bytes ^ quint64(size) << 59) * 0x9E3779B97F4A7C15ull;
            return size_t(h ^ (h >> 29));
        }
    };
    static Slot keyOf(QByteArrayView number)
    {
        Q_ASSERT(number.size() <= kWidth);
        Slot k;
        if (!number.isEmpty())
            std::memcpy(&k.bytes, number.data(), size_t(number.size()));
        k.size = int(number.size());
        return k;
    }
    void place(const Slot& k)
    {
        size_t i = k.hash() & (m_slots.size() - 1);
        while (m_slots[i].index >= 0)
            i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = k;
    }
    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(64, old.size() * 2), Slot());
        for (const Slot& k : old)
            if (k.index >= 0)
                place(k);
    }
    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

struct StoredAccounts {
    // The characters of the numbers found in the file, in one piece, which
    // the texts bound to the look-ups refer to.
    std::vector<char16_t> numberChars;
    // Those of the file in its order, then any looked up one by one.
    std::vector<StoredAccount> accounts;
    NumberIndex byNumber;
    std::vector<StoredClaim> claims;
    std::vector<MarkableItem> items;
    // The texts of the rows (codes, names): each distinct one made once.
    FieldCache<QString> texts, trimmedTexts;
};

// The claim header as the records after it see it.
struct Header {
    QString healthNum, version, birthDate, acctNum, payProg, refDoc, facility, admitDate, refLab, location, fName, lName;
    QString codes;             // each code followed by ","
    // What every item of the claim shows, made at its first item.
    QString shownHealthNum, shownName;
    bool shownMade = false;
    StoredAccount* account = nullptr;  // of acctNum; valid until the next claim header
};

// The accounts of every claim header of the file, a few hundred to a
// statement, so that Reader::account() finds them all.
void loadStoredAccounts(const QString& path, StoredAccounts& accounts);

class Reader {
public:
    Reader(MinistryFileReader& file, EdtErrorReport& er, QLabel* lblCount) : m_file(file), m_er(er), m_lblCount(lblCount)
    {
        m_autoSplit = GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("AutoSplit")) == QLatin1String("1");
    }
    bool run();

private:
    struct Stop {};
    void record(QByteArrayView raw);
    void hx1(const QString& line);
    void hxh(QByteArrayView line);
    void hxr(const QString& line);
    void hxt(QByteArrayView line);
    void hx8(QByteArrayView line);
    // The field's text as read and trimmed; a field recurs (codes, places,
    // payment programs), so each distinct one is made once.
    const QString& plain(QByteArrayView raw)
    {
        return m_plain.Get(raw, [](QByteArrayView b) { return LastingText(QString::fromLatin1(b)); });
    }
    const QString& trimmed(QByteArrayView raw)
    {
        return m_trimmed.Get(raw, [](QByteArrayView b) { return LastingText(QString::fromLatin1(b).trimmed()); });
    }
    // The item's errors: the claim's codes then the item's, runs of ","
    // squeezed as SqueezeSeparator does; the text of the item before when
    // the same.
    QString itemErrors(QByteArrayView block);
    // A blank field (no admission date) stays blank rather than "    /  /  ".
    // Dates recur (a claim's items, the practice's days): each distinct
    // field is converted once for each layout.
    QString date(QByteArrayView raw)
    {
        const auto convert = [this](QByteArrayView b) {
            const QString digits = QString::fromLatin1(b);
            if (digits.trimmed().isEmpty())
                return QString();
            return LastingText(m_v03 ? DateFromYYYYMMDD(digits) : DateFromYYMMDD(digits));
        };
        return (m_v03 ? m_datesV03 : m_datesOlder).Get(raw, convert);
    }
    void mark(const ErItem& item, int itemIndex);
    // The like items of the lines mark() left to them, once every line took its own.
    void markLike();
    void markItem(const ErItem& item, long claimID, MarkableItem& found);
    // What items.Errors (and the whole list) of a marked item receive.
    void markTexts(const ErItem& item);
    // Every rejected item that matched no service item, in one message.
    void showUnknownItems();
    // Why the file, read whole, marks nothing; empty when it may.
    QString refusal() const;
    // QDate::fromString of the item's "yyyy/mm/dd", worked out once a date.
    QDate serviceDate(const QString& text);
    // The account of the claim header's number field, acctNum its text.
    StoredAccount& account(QByteArrayView number, const QString& acctNum);
    // The accounts of every claim header of the file, a few hundred to a
    // statement, so that account() finds them all.
    void loadAccounts();

    MinistryFileReader& m_file;
    EdtErrorReport& m_er;
    QLabel* m_lblCount;
    RecordDigest m_digest;
    bool m_autoSplit = false;
    bool m_v03 = false;
    bool m_hadHeader = false;
    QString m_provider;
    Header m_h;
    QString m_line;
    StoredAccounts m_accounts;
    FieldCache<QDate> m_dates;
    FieldCache<QString> m_datesV03, m_datesOlder;  // date()'s texts by layout
    FieldCache<QString> m_plain, m_trimmed;
    FieldCache<QString> m_headerCodes;             // a claim header's code block
    QString m_lastErrors;                          // itemErrors() of the item before
    // The mark's errors of the item before, and what they were made from.
    QString m_markExpl, m_markErrors, m_markText, m_markWhole;
    bool m_markMade = false;
    long m_badLengthLine = 0;                      // the first record of the wrong length
    long m_lastRecordLine = 0;
    char m_lastType = '\0';                        // of the last record
    // The claim headers, registration records, items and messages since the
    // last trailer, which counts them; the first trailer whose counts differ.
    static constexpr int kCounted = 4;
    std::array<long, kCounted> m_counts{};
    long m_countsLine = 0;                         // of that trailer, 0 while every one agrees
    std::array<long, kCounted> m_trailerCounts{}, m_readCounts{};
    void hx9(QByteArrayView line);
    struct Unknown {
        long line;
        QString value;
    };
    std::vector<Unknown> m_unknown;
    struct LikeLine {
        int item;              // in m_er.items
        int claim;             // in m_accounts.claims
    };
    std::vector<LikeLine> m_likeLines;
};

bool Reader::run()
{
    loadAccounts();
    // Room for an item a line at once: growing the list copies every item
    // again and touches new memory each time, and room never filled costs
    // no memory.
    const size_t lines = size_t(m_file.Size() / kRecordLength);
    m_er.items.reserve(lines);
    m_er.printOrder.reserve(lines);
    m_er.marks.reserve(lines);
    QByteArrayView raw;
    try {
        while (m_file.ReadLine(raw)) {
            if (raw.isEmpty()) {
                if (m_file.OnlyEmptyLinesFollow())
                    break;
                ShowLineError(QStringLiteral("Empty line before the end of the file"), QString(), QString());
                throw Stop{};
            }
            m_digest.Add(raw);
            record(raw);
            if (gLinesRead % 16 == 0)
                ShowReadProgress(m_file, m_lblCount);
        }
    } catch (const Stop&) {
        showUnknownItems();
        m_er.lStopLine = gLinesRead;
        m_er.outcome = ErOutcome::Stopped;
        m_er.marks.clear();
        return false;
    }
    markLike();
    showUnknownItems();
    // A damaged copy would mark its items with what it has, and keep the
    // whole copy read later from marking them: it is shown and marks nothing.
    m_er.sNotice = refusal();
    if (!m_er.sNotice.isEmpty()) {
        m_er.lStopLine = m_badLengthLine ? m_badLengthLine : m_lastType != '9' ? m_lastRecordLine : m_countsLine;
        m_er.outcome = ErOutcome::Stopped;
        m_er.marks.clear();
        return false;
    }
    m_er.digest = m_digest.Pending();
    return true;
}

QString Reader::refusal() const
{
    const QString after = QStringLiteral("\r\nIts records are shown as read. Read a whole copy of the report to mark its items.");
    if (m_badLengthLine)
        return QStringLiteral("No item was marked: the record at line ") + QString::number(m_badLengthLine)
            + QStringLiteral(" is not 79 characters long, so the file is damaged or cut short.") + after;
    // A file without a record holds nothing to mark either way.
    if (m_lastRecordLine && m_lastType != '9')
        return QStringLiteral("No item was marked: the file ends at line ") + QString::number(m_lastRecordLine)
            + QStringLiteral(" without its trailer record, so it may be cut short.") + after;
    if (m_countsLine) {
        static const char* const kinds[kCounted][2] = {{"claim header", "claim headers"},
                                                       {"registration record", "registration records"},
                                                       {"item record", "item records"},
                                                       {"message", "messages"}};
        QStringList differ;
        for (int k = 0; k < kCounted; ++k) {
            const long counted = m_trailerCounts[size_t(k)], read = m_readCounts[size_t(k)];
            if (counted != read)
                differ << QString::number(counted) + QLatin1Char(' ') + QLatin1String(kinds[k][counted == 1 ? 0 : 1])
                              + QStringLiteral(" where ") + QString::number(read)
                              + (read == 1 ? QStringLiteral(" was read") : QStringLiteral(" were read"));
        }
        return QStringLiteral("No item was marked: its trailer at line ") + QString::number(m_countsLine)
            + QStringLiteral(" counts ") + differ.join(QStringLiteral(", and "))
            + QStringLiteral(", so a record is missing or the file is damaged.") + after;
    }
    return QString();
}

void Reader::showUnknownItems()
{
    if (m_unknown.empty())
        return;
    if (m_unknown.size() == 1) {
        const long read = gLinesRead;
        gLinesRead = m_unknown.front().line;
        ShowLineError(QStringLiteral("Unknown item"), m_unknown.front().value, QString());
        gLinesRead = read;
        return;
    }
    // One box for them all: a report of many claims the database does not
    // hold would otherwise ask for one answer each. Past 40 lines the box
    // would outgrow the screen.
    constexpr size_t kListed = 40;
    QString message = QString::number(m_unknown.size())
        + QStringLiteral(" rejected items match no service item of their claims (Unknown item):");
    for (size_t k = 0; k < std::min(kListed, m_unknown.size()); ++k)
        message += QStringLiteral("\r\nLine #") + QString::number(m_unknown[k].line) + QLatin1Char('\t') + m_unknown[k].value;
    if (m_unknown.size() > kListed)
        message += QStringLiteral("\r\nand ") + QString::number(m_unknown.size() - kListed) + QStringLiteral(" more.");
    MsgBox(message, vbExclamation, QStringLiteral("Error"));
}

void Reader::record(QByteArrayView raw)
{
    // The checks only report: the record is still handled by its third character.
    if (raw.size() != kRecordLength) {
        ShowLineError(QStringLiteral("Incorrect record length"), QString::number(raw.size()), QStringLiteral("79"));
        if (!m_badLengthLine)
            m_badLengthLine = gLinesRead;
    }
    m_lastRecordLine = gLinesRead;
    m_lastType = raw.size() >= 3 ? raw[2] : '\0';
    if (!raw.startsWith("HX"))
        ShowLineError(QStringLiteral("Invalid Transaction Identifier"), QString::fromLatin1(raw.first(std::min<qsizetype>(2, raw.size()))),
                      QStringLiteral("HX"));
    const char type = raw.size() >= 3 ? raw[2] : '\0';
    if (type == '\0' || !std::strchr("1HRT89", type))
        ShowLineError(QStringLiteral("Invalid Record Type"), QString::fromLatin1(RecordBytes(raw, 3, 1)), QStringLiteral("1,H,R,T,8 or 9"));
    // The claims and their items are read from the bytes; the rarer records
    // as text.
    switch (type) {
    case '1':
        MinistryFileReader::Latin1(raw, m_line);
        hx1(m_line);
        break;
    case 'H': hxh(raw); break;
    case 'R':
        MinistryFileReader::Latin1(raw, m_line);
        hxr(m_line);
        break;
    case 'T': hxt(raw); break;
    case '8': hx8(raw); break;
    case '9': hx9(raw); break;
    default: break;
    }
    static constexpr char kCountedTypes[] = "HRT8";
    if (const char* counted = type ? std::strchr(kCountedTypes, type) : nullptr)
        ++m_counts[size_t(counted - kCountedTypes)];
}

void Reader::hx9(QByteArrayView line)
{
    // Seven digits each: claim headers, registration records, items,
    // messages. A trailer that leaves them blank counts nothing.
    std::array<long, kCounted> counts{};
    for (int k = 0; k < kCounted; ++k) {
        const QByteArrayView field = RecordBytes(line, 4 + 7 * k, 7);
        if (field.size() != 7 || !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            m_counts = {};
            return;
        }
        counts[size_t(k)] = QByteArray(field.data(), field.size()).toLong();
    }
    if (counts != m_counts && !m_countsLine) {
        m_countsLine = gLinesRead;
        m_trailerCounts = counts;
        m_readCounts = m_counts;
    }
    m_counts = {};
}

void Reader::hx1(const QString& line)
{
    m_v03 = hxField(line, 4, 3) == QLatin1String("V03");
    if (!m_v03) {
        const QString block = hxField(line, 15, 21);
        if (block.size() != 21 || !IsAllDigits(block)) {
            ShowLineError(QStringLiteral("This file does not appear to be a valid OHIP file."),
                          QStringLiteral("OHIP EDT Error Report File"), QString());
            throw Stop{};
        }
    }
    const QString group = m_v03 ? hxField(line, 24, 4) : hxField(line, 21, 4);
    const QString provider = m_v03 ? hxField(line, 28, 6) : hxField(line, 25, 6);
    const QString specialty = m_v03 ? hxField(line, 34, 2) : hxField(line, 31, 2);
    m_provider = group + QLatin1Char('-') + provider + QLatin1Char('-') + specialty;
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("SELECT DoctorID FROM doctors WHERE GroupNum = ? AND ProviderNum = ? AND SpecCode = ?"),
        {group, provider, specialty}, dao::dbOpenForwardOnly);
    if (!rs->EOF_())
        m_provider = rs->Fields(0).toString() + QLatin1Char(' ') + m_provider;
    m_provider = LastingText(m_provider);
    m_er.providers.push_back(m_provider);
    m_er.printOrder.push_back(-int(m_er.providers.size()));
}

void Reader::hxh(QByteArrayView line)
{
    const bool c = m_v03;
    Header h;
    h.healthNum = QString::fromLatin1(RecordBytes(line, 4, 10));
    h.version = trimmed(RecordBytes(line, 14, 2));
    h.birthDate = date(c ? RecordBytes(line, 16, 8) : RecordBytes(line, 16, 6));
    const QByteArrayView number = c ? RecordBytes(line, 24, 8) : RecordBytes(line, 22, 8);
    h.acctNum = QString::fromLatin1(number);
    h.payProg = plain(c ? RecordBytes(line, 32, 3) : RecordBytes(line, 30, 3));
    h.refDoc = trimmed(c ? RecordBytes(line, 36, 6) : RecordBytes(line, 34, 6));
    h.facility = trimmed(c ? RecordBytes(line, 42, 4) : RecordBytes(line, 40, 4));
    h.admitDate = date(c ? RecordBytes(line, 46, 8) : RecordBytes(line, 44, 6));
    h.refLab = trimmed(c ? RecordBytes(line, 54, 4) : RecordBytes(line, 50, 4));
    h.location = trimmed(c ? RecordBytes(line, 58, 4) : RecordBytes(line, 54, 4));
    h.codes = m_headerCodes.Get(RecordBytes(line, 65, 15), [](QByteArrayView block) {
        QString codes;
        appendCodes(codes, block);
        return codes;
    });

    // The names of the account's first claim, read with its claims and items.
    StoredAccount& stored = account(number, h.acctNum);
    h.account = &stored;
    h.fName = stored.fName;
    h.lName = stored.lName;
    if (h.fName.trimmed().isEmpty() && h.lName.trimmed().isEmpty()) {
        auto patients = gMainDb->OpenRecordset(
            QStringLiteral("SELECT LName, FName FROM patients WHERE HealthNum = ? ORDER BY PatientID"), {h.healthNum},
            dao::dbOpenForwardOnly);
        if (!patients->EOF_()) {
            h.lName = patients->Fields(0).toString();
            h.fName = patients->Fields(1).toString();
        }
    }
    m_h = std::move(h);
    m_hadHeader = true;
}

void Reader::hxr(const QString& line)
{
    m_h.healthNum = hxField(line, 4, 12);
    m_h.lName = hxField(line, 16, 9);
    m_h.fName = hxField(line, 25, 5);
    for (int k = 0; k < 5; ++k)
        m_h.codes += trimmedField(line, 65 + 3 * k, 3) + QLatin1Char(',');
    m_h.shownMade = false;
}

QString Reader::itemErrors(QByteArrayView block)
{
    // The claim's codes and the item's, then the item's code block as
    // appendCodes makes it.
    QVarLengthArray<char16_t, 64> text;
    text.append(reinterpret_cast<const char16_t*>(m_h.codes.constData()), m_h.codes.size());
    for (int k = 0; k < 5; ++k) {
        const QByteArrayView code = RecordBytes(block, 1 + 3 * k, 3);
        qsizetype from = 0, to = code.size();
        while (from < to && QChar(uchar(code[from])).isSpace())
            ++from;
        while (to > from && QChar(uchar(code[to - 1])).isSpace())
            --to;
        for (qsizetype i = from; i < to; ++i)
            text.append(char16_t(uchar(code[i])));
        text.append(u',');
    }
    // SqueezeSeparator(text, ","): each run of "," made one, then a leading
    // and a trailing one dropped.
    qsizetype out = 0;
    for (qsizetype i = 0; i < text.size();) {
        const char16_t ch = text[i];
        text[out++] = ch;
        ++i;
        if (ch == u',')
            while (i < text.size() && text[i] == u',')
                ++i;
    }
    qsizetype first = 0;
    if (out > 0 && text[0] == u',')
        first = 1;
    if (out > first && text[out - 1] == u',')
        --out;
    const QStringView squeezed(text.constData() + first, out - first);
    if (m_lastErrors.isNull() || QStringView(m_lastErrors) != squeezed) {
        // Never null, as SqueezeSeparator's result of a text that is not empty.
        QString made(squeezed.size(), Qt::Uninitialized);
        std::copy(squeezed.utf16(), squeezed.utf16() + squeezed.size(), reinterpret_cast<char16_t*>(made.data()));
        m_lastErrors = LastingText(made);
    }
    return m_lastErrors;
}

void Reader::hxt(QByteArrayView line)
{
    if (!m_h.shownMade) {
        m_h.shownHealthNum = spaced(m_h.healthNum, m_h.version).trimmed();
        m_h.shownName = spaced(m_h.fName, m_h.lName);
        m_h.shownMade = true;
    }
    // The fields of the record, each its own copy: a cache's reference
    // lasts only until its next look-up.
    QString serviceCode = trimmed(RecordBytes(line, 4, 5));
    // AmountFromCents of the field's characters.
    const QByteArrayView fee = RecordBytes(line, 11, 6);
    char16_t feeText[6];
    for (qsizetype i = 0; i < fee.size(); ++i)
        feeText[i] = char16_t(uchar(fee[i]));
    const Currency cFee = AmountFromCents(QStringView(feeText, fee.size()));
    QString serviceDate = date(m_v03 ? RecordBytes(line, 19, 8) : RecordBytes(line, 19, 6));
    QString diagCode = trimmed(m_v03 ? RecordBytes(line, 27, 4) : RecordBytes(line, 25, 4));
    QString explCode = trimmed(RecordBytes(line, 63, 2));
    QString errors = itemErrors(RecordBytes(line, 65, 15));
    const ErItem& item = m_er.items.emplace_back(ErItem{m_provider, m_h.acctNum, m_h.shownHealthNum, m_h.shownName, m_h.birthDate,
                                                        m_h.payProg, std::move(serviceCode), std::move(diagCode),
                                                        std::move(serviceDate), cFee, std::move(explCode), std::move(errors),
                                                        m_h.refDoc, m_h.facility, m_h.admitDate, m_h.refLab, m_h.location, {}});
    if (m_hadHeader) {
        try {
            mark(item, int(m_er.items.size()) - 1);
        } catch (...) {
            // As though the item had not been read.
            m_er.items.pop_back();
            throw;
        }
    }
    m_er.printOrder.push_back(int(m_er.items.size()) - 1);
}

void Reader::hx8(QByteArrayView line)
{
    const QByteArrayView code = RecordBytes(line, 4, 2), text = RecordBytes(line, 6, 55);
    const QString message =
        QLatin1String(code.data(), code.size()) + QStringLiteral(" - ") + QLatin1String(text.data(), text.size());
    if (m_er.items.empty())
        m_er.bEmptyRowMessage = true;
    else
        m_er.items.back().sMessages << message.trimmed();  // the print explains the item's codes with it
    m_er.sMessages += message + QStringLiteral("\r\n");
}

// The claims and items of an account, as many rows as the account has,
// ordered by claim then item; the account number is column 0.
const QString& accountColumns()
{
    static const QString columns = QStringLiteral(
        "SELECT c.AcctNum, c.ClaimID, i.ItemID, i.ServiceCode, i.ServiceDate, i.DiagCode, i.Status, c.FName, c.LName "
        "FROM claims AS c LEFT JOIN items AS i ON c.ClaimID = i.ClaimID WHERE c.AcctNum ");
    return columns;
}

// NullToLong(rs.Fields(index)), without a QVariant for a whole number.
long longField(const dao::Recordset& rs, int index)
{
    const std::optional<qint64> n = rs.FieldInteger(index);
    if (n && *n >= std::numeric_limits<qint32>::min() && *n <= std::numeric_limits<qint32>::max())
        return long(*n);
    return NullToLong(rs.Fields(index));
}

// A text column as FieldText reads it, each distinct text made once.
QString textField(FieldCache<QString>& cache, const dao::Recordset& rs, int index)
{
    const std::optional<QByteArrayView> bytes = rs.FieldTextBytes(index);
    if (!bytes || bytes->size() > FieldCache<QString>::kMaxKey)
        return rs.FieldText(index);
    return cache.Get(*bytes, [](QByteArrayView b) { return QString::fromUtf8(b.data(), b.size()); });
}

// The same trimmed.
QString trimmedField(FieldCache<QString>& cache, const dao::Recordset& rs, int index)
{
    const std::optional<QByteArrayView> bytes = rs.FieldTextBytes(index);
    if (!bytes || bytes->size() > FieldCache<QString>::kMaxKey)
        return rs.FieldText(index).trimmed();
    return cache.Get(*bytes, [](QByteArrayView b) { return QString::fromUtf8(b.data(), b.size()).trimmed(); });
}

// Adds the current row of a set over accountColumns(), whose claim is
// claimID, to stored.
void addAccountRow(StoredAccounts& pools, StoredAccount& stored, const dao::Recordset& rs, long claimID)
{
    std::vector<StoredClaim>& claims = pools.claims;
    if (stored.firstClaim < 0) {
        stored.fName = textField(pools.texts, rs, 7);
        stored.lName = textField(pools.texts, rs, 8);
    }
    if (stored.lastClaim < 0 || claims[size_t(stored.lastClaim)].claimID != claimID) {
        const int c = int(claims.size());
        claims.push_back({claimID, -1, -1, -1});
        if (stored.lastClaim < 0)
            stored.firstClaim = c;
        else
            claims[size_t(stored.lastClaim)].next = c;
        stored.lastClaim = c;
    }
    // The typed readers: no QVariant per column.
    if (rs.FieldIsNull(2))
        return;
    MarkableItem si;
    si.itemID = longField(rs, 2);
    si.codeNull = rs.FieldIsNull(3);
    si.code = textField(pools.texts, rs, 3);
    const std::optional<QDate> date = rs.FieldDate(4);
    si.date = date ? *date : DateOnly(rs.Fields(4));
    si.diag = trimmedField(pools.trimmedTexts, rs, 5);
    if (!rs.FieldIsNull(6))
        si.status = int(longField(rs, 6));
    const int i = int(pools.items.size());
    pools.items.push_back(std::move(si));
    StoredClaim& claim = claims[size_t(stored.lastClaim)];
    if (claim.lastItem < 0)
        claim.firstItem = i;
    else
        pools.items[size_t(claim.lastItem)].next = i;
    claim.lastItem = i;
}

// An account number of plain ASCII as the database compares it: lower case,
// trailing blanks dropped. Such a number of at most 8 characters (as many as
// the file's field holds) is packed in a word, its last character marked by
// the high bit that no ASCII character has, so that numbers of different
// lengths stay apart. Other text has no such key and is compared whole
// (JetCompare).
enum class DbKey { Packed, TooLong, NotAscii };

template <class Char>
DbKey packedDbKey(const Char* text, qsizetype n, quint64& key)
{
    using U = std::make_unsigned_t<Char>;
    while (n > 0 && text[n - 1] == Char(' '))
        --n;
    for (qsizetype i = 0; i < n; ++i)
        if (U(text[i]) >= 0x80)
            return DbKey::NotAscii;
    if (n > 8)
        return DbKey::TooLong;
    key = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned c = U(text[i]);
        key |= quint64(c >= 'A' && c <= 'Z' ? c + 32 : c) << (8 * i);
    }
    if (n > 0)
        key |= quint64(0x80) << (8 * (n - 1));
    return DbKey::Packed;
}

DbKey packedDbKey(const QString& text, quint64& key)
{
    return packedDbKey(reinterpret_cast<const char16_t*>(text.constData()), text.size(), key);
}

StoredAccount& Reader::account(QByteArrayView number, const QString& acctNum)
{
    const int found = m_accounts.byNumber.find(number);
    if (found >= 0)
        return m_accounts.accounts[size_t(found)];
    StoredAccount stored;
    auto rs = gMainDb->OpenRecordset(accountColumns() + QStringLiteral("= ? ORDER BY c.ClaimID, i.ItemID"), {acctNum},
                                     dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext())
        addAccountRow(m_accounts, stored, *rs, longField(*rs, 1));
    m_accounts.byNumber.add(number, int(m_accounts.accounts.size()));
    m_accounts.accounts.push_back(std::move(stored));
    return m_accounts.accounts.back();
}

void Reader::loadAccounts()
{
    loadStoredAccounts(m_file.FileName(), m_accounts);
}

void loadStoredAccounts(const QString& path, StoredAccounts& pools)
{
    // The claim headers' account fields, found in the file's bytes as the
    // records will read them (the layout follows each HX1).
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray all = file.readAll();
    file.close();
    // The account fields, each once, in file order.
    std::vector<QByteArrayView> fields;
    NumberIndex& seen = pools.byNumber;
    bool v03 = false;
    const char* p = all.constData();
    const char* const end = p + all.size();
    while (p < end) {
        // A line ends at its first CR or LF, as the reader takes it.
        const char* e = FirstLineEnd(p, end);
        const QByteArrayView line(p, e - p);
        if (line.size() >= 3 && line[2] == '1')
            v03 = line.sliced(3).startsWith("V03");
        else if (line.size() >= 3 && line[2] == 'H') {
            // As the claim header reads it, but a field cut off by the
            // line's end is no number (a null text).
            const qsizetype from = v03 ? 23 : 21;
            const QByteArrayView acct = from < line.size() ? line.sliced(from, std::min<qsizetype>(8, line.size() - from)) : QByteArrayView();
            if (seen.find(acct) < 0) {
                seen.add(acct, int(fields.size()));
                fields.push_back(acct);
            }
        }
        p = e < end && *e == '\r' && e + 1 < end && e[1] == '\n' ? e + 2 : e + 1;
    }
    // The numbers as Latin-1 texts that refer to one piece of characters:
    // tens of thousands of texts of their own, all over the memory, cost a
    // cache miss at every use.
    size_t chars = 0;
    for (const QByteArrayView f : fields)
        chars += size_t(f.size());
    std::vector<char16_t>& numberChars = pools.numberChars;
    numberChars.assign(chars, u'\0');
    std::vector<QString> keys;
    keys.reserve(fields.size());
    size_t at = 0;
    for (const QByteArrayView f : fields) {
        if (f.isNull()) {
            keys.emplace_back();
            continue;
        }
        for (qsizetype i = 0; i < f.size(); ++i)
            numberChars[at + size_t(i)] = char16_t(uchar(f[i]));
        keys.push_back(QString::fromRawData(reinterpret_cast<const QChar*>(numberChars.data() + at), f.size()));
        at += size_t(f.size());
    }
    // As account() would find each, a chunk of accounts to a statement.
    constexpr size_t kChunk = 400;
    // Every account of the file at once, so that the pointers to them hold
    // while the rows are added.
    std::vector<StoredAccount>& accounts = pools.accounts;
    accounts.resize(keys.size());
    for (size_t from = 0; from < keys.size(); from += kChunk) {
        const size_t count = std::min(kChunk, keys.size() - from);
        QVariantList params;
        QString marks;
        // The accounts of each packed key; a second one only where keys of
        // the file differ by case or trailing blanks.
        struct Targets {
            StoredAccount* first = nullptr;
            int more = -1;         // in moreTargets
        };
        QHash<quint64, Targets> byPackedKey;
        byPackedKey.reserve(qsizetype(count));
        std::vector<std::vector<StoredAccount*>> moreTargets;
        std::vector<std::pair<const QString*, StoredAccount*>> otherKeys, chunk;
        for (size_t k = from; k < from + count; ++k) {
            params << keys[k];
            marks += k == from ? QStringLiteral("?") : QStringLiteral(", ?");
            StoredAccount* stored = &accounts[k];
            chunk.emplace_back(&keys[k], stored);
            quint64 key = 0;
            if (packedDbKey(keys[k], key) == DbKey::Packed) {
                Targets& t = byPackedKey[key];
                if (!t.first) {
                    t.first = stored;
                } else {
                    if (t.more < 0) {
                        t.more = int(moreTargets.size());
                        moreTargets.emplace_back();
                    }
                    moreTargets[size_t(t.more)].push_back(stored);
                }
            } else {
                otherKeys.emplace_back(&keys[k], stored);
            }
        }
        auto rs = gMainDb->OpenRecordset(accountColumns() + QStringLiteral("IN (") + marks +
                                             QStringLiteral(") ORDER BY c.ClaimID, i.ItemID"),
                                         params, dao::dbOpenForwardOnly);
        // The rows of a claim come together and share its account.
        long lastClaimID = 0;
        bool haveLast = false;
        std::vector<StoredAccount*> targets;
        for (; !rs->EOF_(); rs->MoveNext()) {
            const long claimID = longField(*rs, 1);
            if (!haveLast || claimID != lastClaimID) {
                // Every key of the chunk the row's account number equals.
                targets.clear();
                quint64 key = 0;
                const std::optional<QByteArrayView> bytes = rs->FieldTextBytes(0);
                // The text only where it is compared whole.
                std::optional<QString> acct;
                const auto acctText = [&]() -> const QString& {
                    if (!acct)
                        acct = rs->FieldText(0);
                    return *acct;
                };
                const DbKey kind = bytes ? packedDbKey(bytes->data(), bytes->size(), key) : packedDbKey(acctText(), key);
                if (kind != DbKey::NotAscii) {
                    if (kind == DbKey::Packed) {
                        const auto match = byPackedKey.constFind(key);
                        if (match != byPackedKey.cend()) {
                            targets.push_back(match->first);
                            if (match->more >= 0)
                                targets.insert(targets.end(), moreTargets[size_t(match->more)].begin(),
                                               moreTargets[size_t(match->more)].end());
                        }
                    }
                    for (const auto& [k, stored] : otherKeys)
                        if (JetCompare(*k, acctText()) == 0)
                            targets.push_back(stored);
                } else {
                    for (const auto& [k, stored] : chunk)
                        if (JetCompare(*k, acctText()) == 0)
                            targets.push_back(stored);
                }
                lastClaimID = claimID;
                haveLast = true;
            }
            for (StoredAccount* stored : targets)
                addAccountRow(pools, *stored, *rs, claimID);
        }
    }
}

QDate Reader::serviceDate(const QString& text)
{
    const auto parse = [&text](QByteArrayView) { return QDate::fromString(text, QStringLiteral("yyyy/MM/dd")); };
    if (text.size() > FieldCache<QDate>::kMaxKey)
        return parse(QByteArrayView());
    // The text comes from Latin-1 bytes: each character is one byte.
    char key[FieldCache<QDate>::kMaxKey];
    for (qsizetype i = 0; i < text.size(); ++i)
        key[i] = char(text[i].unicode());
    return m_dates.Get(QByteArrayView(key, text.size()), parse);
}

// Marks the open item of each claim of the account that the rejected item
// names; the marks take effect in what later records of the file see. A
// claim with no open item of the line's date and diagnostic code lends it a
// like one (same code) only after the whole file is read (markLike): a line
// refusing a service deleted since would otherwise take the item that a
// later line refuses by its own date, whose codes would then be lost.
void Reader::mark(const ErItem& item, int itemIndex)
{
    const QDate serviceDate = this->serviceDate(item.sServiceDate);
    std::vector<MarkableItem>& items = m_accounts.items;
    for (int c = m_h.account->firstClaim; c >= 0; c = m_accounts.claims[size_t(c)].next) {
        const StoredClaim& claim = m_accounts.claims[size_t(c)];
        // Two rejected items for two like services mark one each: an item
        // this reading marked is not taken again.
        MarkableItem* found = nullptr;
        bool anyOfCode = false;
        for (int i = claim.firstItem; i >= 0 && !found; i = items[size_t(i)].next) {
            MarkableItem& si = items[size_t(i)];
            if (!si.hasCode(item.sServiceCode))
                continue;
            anyOfCode = true;
            if (!si.markedHere && si.open() && serviceDate.isValid() && si.date == serviceDate &&
                (si.diag == item.sDiagCode || SameDbText(si.diag, item.sDiagCode)))
                found = &si;
        }
        if (found)
            markItem(item, claim.claimID, *found);
        else if (anyOfCode)
            m_likeLines.push_back({itemIndex, c});
        else if (!m_autoSplit)
            m_unknown.push_back({gLinesRead, QStringLiteral("Serv.Code: ") + item.sServiceCode + QStringLiteral(" Diag.Code: ")
                                                 + item.sDiagCode + QStringLiteral(" Serv.Date: ") + item.sServiceDate});
    }
}

void Reader::markLike()
{
    std::vector<MarkableItem>& items = m_accounts.items;
    for (const LikeLine& l : m_likeLines) {
        const StoredClaim& claim = m_accounts.claims[size_t(l.claim)];
        const ErItem& item = m_er.items[size_t(l.item)];
        for (int i = claim.firstItem; i >= 0; i = items[size_t(i)].next) {
            MarkableItem& si = items[size_t(i)];
            if (!si.markedHere && si.open() && si.hasCode(item.sServiceCode)) {
                markItem(item, claim.claimID, si);
                break;
            }
        }
    }
    m_likeLines.clear();
}

void Reader::markItem(const ErItem& item, long claimID, MarkableItem& found)
{
    // An item rejected before keeps its codes unless MarkErrorReport
    // finds this a changed copy of a report applied under its name.
    const bool open = *found.status == kStatusOpen;
    if (!open && *found.status != kStatusRejected)
        return;
    markTexts(item);
    m_er.marks.push_back({claimID, found.itemID, m_markText, m_markWhole, !open});
    found.status = kStatusRejected;
    found.markedHere = true;
}

void Reader::markTexts(const ErItem& item)
{
    // Items of a claim, and claims, mostly share their codes.
    if (m_markMade && item.sExplCode == m_markExpl && item.sErrors == m_markErrors)
        return;
    const QString errors = item.sExplCode.isEmpty() ? item.sErrors : item.sExplCode + QLatin1Char(',') + item.sErrors;
    const QString whole = SqueezeSeparator(errors, QStringLiteral(","));
    m_markText = FitErrorList(whole);
    m_markWhole = m_markText.size() == whole.size() ? QString() : whole;
    m_markExpl = item.sExplCode;
    m_markErrors = item.sErrors;
    m_markMade = true;
}

}  // namespace

QStringList ErItem::Cells() const
{
    return {sProvider, sAcctNum, sHealthNum, sName, sPayProg, sServiceCode, sDiagCode, FormatShortDate(sServiceDate),
            FormatAsCurrency(cFee), sExplCode, sErrors, sRefDoc, sFacility, sAdmitDate, sRefLab, sLocation,
            sMessages.isEmpty() ? QString() : QStringLiteral("See Messages")};
}

QString FitErrorList(const QString& list)
{
    if (list.size() <= kErrorsSize)
        return list;
    QString fitted;
    for (const QString& code : list.split(QLatin1Char(','))) {
        const qsizetype grown = fitted.size() + (fitted.isEmpty() ? 0 : 1) + code.size();
        if (grown > kErrorsSize)
            break;
        if (!fitted.isEmpty())
            fitted += QLatin1Char(',');
        fitted += code;
    }
    return fitted;
}

bool ReadErrorReport(MinistryFileReader& file, EdtErrorReport& er, QLabel* lblCount)
{
    Reader reader(file, er, lblCount);
    return reader.run();
}

size_t LoadErrorReportAccounts(const QString& path)
{
    StoredAccounts accounts;
    loadStoredAccounts(path, accounts);
    size_t items = 0;
    for (const StoredAccount& a : accounts.accounts)
        for (int c = a.firstClaim; c >= 0; c = accounts.claims[size_t(c)].next)
            for (int i = accounts.claims[size_t(c)].firstItem; i >= 0; i = accounts.items[size_t(i)].next)
                ++items;
    return items;
}

void MarkErrorReport(EdtErrorReport& er)
{
    if (er.items.empty()) {
        er.outcome = ErOutcome::NothingToMark;
        return;
    }
    EnsureMinistryFilesTable();
    const QString kind = QString::fromLatin1(kMinistryFileErrorReport);
    // Asked before the write lock: the hashing may still be running.
    const QByteArray digest = er.digest.Result();
    WriteTransaction trans(*gMainDb);
    if (const std::optional<QDateTime> when = MinistryFileAppliedOn(kind, digest)) {
        trans.Rollback();
        er.outcome = ErOutcome::AlreadyApplied;
        er.dAppliedOn = *when;
        return;
    }
    // Items rejected before take this report's codes only where a copy of
    // it with other records was applied: the codes it gave them then may
    // have come from a damaged copy.
    const bool replace = std::any_of(er.marks.cbegin(), er.marks.cend(), [](const ErMark& m) { return m.bReplace; })
                         && MinistryFileNameRecorded(kind, er.sFileName);
    const auto written = [replace](const ErMark& m) { return !m.bReplace || replace; };
    // The whole lists of those cut need their column; other lists leave none behind.
    const bool cut = std::any_of(er.marks.cbegin(), er.marks.cend(),
                                 [&written](const ErMark& m) { return written(m) && !m.sErrorList.isNull(); });
    if (cut)
        EnsureErrorListColumn();
    const bool wholeLists = cut || HasErrorListColumn();
    long marked = 0;
    er.lReplaced = 0;
    for (const ErMark& m : er.marks) {
        if (!written(m))
            continue;
        // Only an item as it was read: another workstation may have settled it meanwhile.
        const int was = m.bReplace ? kStatusRejected : kStatusOpen;
        if (wholeLists)
            gMainDb->Execute(QStringLiteral("UPDATE items SET Status = ?, Errors = ?, ErrorList = ? "
                                            "WHERE ClaimID = ? AND ItemID = ? AND Status = ?"),
                             {kStatusRejected, m.sErrors, m.sErrorList.isNull() ? QVariant() : QVariant(m.sErrorList),
                              qlonglong(m.claimID), qlonglong(m.itemID), was},
                             dao::dbFailOnError);
        else
            gMainDb->Execute(QStringLiteral("UPDATE items SET Status = ?, Errors = ? WHERE ClaimID = ? AND ItemID = ? AND Status = ?"),
                             {kStatusRejected, m.sErrors, qlonglong(m.claimID), qlonglong(m.itemID), was},
                             dao::dbFailOnError);
        ++marked;
        if (m.bReplace)
            ++er.lReplaced;
    }
    RecordMinistryFile(er.sFileName, kind, digest);
    trans.Commit();
    er.outcome = marked == 0 ? ErOutcome::NothingToMark : ErOutcome::Marked;
}

void PrintErrorReport(const EdtErrorReport& er)
{
    if (!er.bPrint)
        return;
    try {
        PrnDC = PrinterSetupDC;
        PrnHeaderOnEachPage = true;
        PrnTitle = QStringLiteral("EDT Error Report - File Name: ") + er.sPrintName + QStringLiteral(" - Print Date: ")
            + FormatShortDate(Today());
        PrnPageNumbers = true;
        BeginPrint(QString());
        ApplyPrintSettings();
        ClearColumns();
        // Wider than the layout drew them where a registration number and
        // its version code, or the header, would run into the next column.
        AddColumn(QStringLiteral("Acct/HIN"), 200, 0);
        AddColumn(QStringLiteral("Name/DOB"), 200, 0);
        AddColumn(QStringLiteral("Ch.To"), 70, 0);
        AddColumn(QStringLiteral("SC/DC"), 100, 2);
        AddColumn(QStringLiteral("Ref.Doc/Fac"), 130, 2);
        AddColumn(QStringLiteral("Date/Amt"), 120, 1);
        AddColumn(QStringLiteral("Errors"), 180, 1);
        NewPage();
        const QChar tab(u'\t');
        for (int k : er.printOrder) {
            if (k < 0) {
                PrintText(QStringLiteral("*** Claims for: ") + er.providers[size_t(-1 - k)] + QStringLiteral(" ***"), 2);
                PrintRule(PrnRuleHeight / 2);
                continue;
            }
            const ErItem& i = er.items[size_t(k)];
            PrintRow(i.sAcctNum + tab + i.sName + tab + i.sPayProg + tab + i.sServiceCode + tab + i.sRefDoc + tab
                     + FormatShortDate(i.sServiceDate) + tab + i.sErrors.left(12));
            PrintRow(i.sHealthNum + tab + FormatShortDate(i.sBirthDate) + tab + tab + i.sDiagCode + tab + i.sFacility + tab
                     + FormatAsCurrency(i.cFee) + tab + i.sErrors.mid(12));
            // The ministry's explanation of the codes, under the patient's name.
            for (const QString& message : i.sMessages) {
                PrintText(message, 0, 200);
                CheckPageBreak();
            }
        }
        PrintRule(PrnRuleHeight);
        PrintText(QString(), 0);
        EndPrint();
    } catch (...) {
        if (PrnDC && PrnDC->inDocument())
            EndPrintNoFooter();
        throw;
    }
}
