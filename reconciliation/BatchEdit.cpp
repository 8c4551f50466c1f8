#include "reconciliation/BatchEdit.h"

#include "core/Conversions.h"
#include "reconciliation/MinistryFile.h"

#include <QHash>
#include <algorithm>
#include <bit>
#include <iterator>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr int kMessageWidth = 40;

// A refused batch ends its full-width message with "R".
QString editMessage(const QString& raw)
{
    const QString message = raw.trimmed();
    if (message.size() == kMessageWidth && message.endsWith(QLatin1Char('R')))
        return QStringLiteral("(Rejected) ") + message.left(kMessageWidth - 1).trimmed();
    return message;
}

QString date8(const QString& digits)
{
    if (digits.isEmpty())
        return QString();
    if (digits.size() != 8)
        return DateFromYYYYMMDD(digits);
    // DateFromYYYYMMDD of a whole field, made in one piece.
    QString date(10, Qt::Uninitialized);
    QChar* out = date.data();
    const QChar* in = digits.constData();
    for (int i = 0; i < 4; ++i)
        out[i] = in[i];
    out[4] = out[7] = QLatin1Char('/');
    out[5] = in[4];
    out[6] = in[5];
    out[8] = in[6];
    out[9] = in[7];
    return date;
}

}  // namespace

const QStringList& BatchEditCaptions()
{
    static const QStringList captions{
        QStringLiteral("Batch Number"),      QStringLiteral("Operator Number"),  QStringLiteral("Batch Create Date"),
        QStringLiteral("Batch Sequence Number"), QStringLiteral("Micro Start"), QStringLiteral("Micro End"),
        QStringLiteral("Micro Type"),        QStringLiteral("Group Number"),     QStringLiteral("Provider Number"),
        QStringLiteral("Number of Claims"),  QStringLiteral("Number of Records"), QStringLiteral("Batch Process Date"),
        QStringLiteral("Edit Message"),
    };
    return captions;
}

namespace {

// Batch numbers are five digits and differ from batch to batch: the text of
// each number met is kept for the program in one table (at most 100,000
// numbers, 1 MB, its pages used only as numbers are met), so that a batch
// needs no text of its own for it and a copy counts nothing.
class BatchNumbers {
public:
    // The text of five digits, null for other bytes.
    static QString Lasting(QByteArrayView raw)
    {
        if (raw.size() != kDigits)
            return QString();
        int n = 0;
        for (const char c : raw) {
            if (c < '0' || c > '9')
                return QString();
            n = n * 10 + (c - '0');
        }
        static BatchNumbers* const table = new BatchNumbers;  // never freed: the texts refer to it
        char16_t* text = table->m_chars[n];
        if (!table->m_ready[n].load(std::memory_order_acquire)) {
            const std::lock_guard<std::mutex> lock(table->m_mutex);
            if (!table->m_ready[n].load(std::memory_order_relaxed)) {
                for (int i = 0; i < kDigits; ++i)
                    text[i] = char16_t(uchar(raw[i]));
                table->m_ready[n].store(true, std::memory_order_release);
            }
        }
        return QString::fromRawData(reinterpret_cast<const QChar*>(text), kDigits);
    }

private:
    static constexpr int kDigits = 5;
    static constexpr int kNumbers = 100000;
    std::mutex m_mutex;
    std::atomic<bool> m_ready[kNumbers];
    char16_t m_chars[kNumbers][kDigits];
};

// Where each field lies in either layout: position from 1 and width.
struct FieldPlace {
    int pos;
    int len;
};
constexpr int kFields = kBatchEditFields;
constexpr FieldPlace kV03[kFields] = {{7, 5},   {12, 6}, {18, 8}, {26, 4}, {30, 11}, {41, 5}, {46, 7},
                                      {53, 4},  {57, 6}, {63, 5}, {68, 6}, {74, 8},  {82, kMessageWidth}};
// The older layout has no process date (field 11).
constexpr FieldPlace kV02[kFields] = {{1, 5},   {6, 6},  {12, 6}, {18, 4}, {22, 11}, {33, 5}, {38, 7},
                                      {45, 4},  {49, 6}, {55, 5}, {60, 6}, {0, 0},   {66, kMessageWidth}};
// Every field lies in a line's first kCompared bytes.
constexpr int kCompared = 128;
static_assert(82 + kMessageWidth - 1 <= kCompared);

// A bit for each of a line's first kCompared bytes.
struct Bits {
    quint64 lo = 0, hi = 0;
    constexpr bool any(const Bits& o) const { return (lo & o.lo) | (hi & o.hi); }
};

constexpr Bits placeBits(FieldPlace p)
{
    Bits bits;
    for (int i = p.pos - 1; i < p.pos - 1 + p.len; ++i)
        (i < 64 ? bits.lo : bits.hi) |= quint64(1) << (i % 64);
    return bits;
}

struct Places {
    const FieldPlace* place;
    Bits bits[kFields];
    qint8 fieldAt[kCompared];  // the field of each byte, -1 for none
};

constexpr Places placesOf(const FieldPlace (&place)[kFields])
{
    Places p{place, {}, {}};
    for (int i = 0; i < kCompared; ++i)
        p.fieldAt[i] = -1;
    for (int f = 0; f < kFields; ++f) {
        p.bits[f] = placeBits(place[f]);
        for (int i = place[f].pos - 1; i < place[f].pos - 1 + place[f].len; ++i)
            p.fieldAt[i] = qint8(f);
    }
    return p;
}

// The fields with a byte among the bits, a bit each: a field found, its
// other bytes are passed over.
quint32 fieldsOf(const Places& places, const Bits& changed)
{
    quint32 fields = 0;
    for (quint64 w = changed.lo; w;) {
        const int f = places.fieldAt[std::countr_zero(w)];
        w &= f < 0 ? w - 1 : ~places.bits[f].lo;
        fields |= f < 0 ? 0u : 1u << f;
    }
    for (quint64 w = changed.hi; w;) {
        const int f = places.fieldAt[64 + std::countr_zero(w)];
        w &= f < 0 ? w - 1 : ~places.bits[f].hi;
        fields |= f < 0 ? 0u : 1u << f;
    }
    return fields;
}
constexpr Places kV03Places = placesOf(kV03);
constexpr Places kV02Places = placesOf(kV02);

// The first used (at most kCompared) bytes of a line copied to now, and
// those that differ from before, a bit each. Only lines that use as many
// bytes are compared, so the bytes past used are neither compared nor kept.
Bits copyAndCompare(const char* line, qsizetype used, const char* before, char* now)
{
    Bits bits;
#ifdef __SSE2__
    if (used >= 16) {
        const auto load = [](const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        const auto put = [&](int at, quint64 word) {
            if (at >= 64) {
                bits.hi |= word << (at - 64);
            } else {
                bits.lo |= word << at;
                if (at > 48)
                    bits.hi |= word >> (64 - at);
            }
        };
        int i = 0;
        for (; i + 16 <= used; i += 16) {
            const __m128i x = load(line + i);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(now + i), x);
            put(i, quint16(~_mm_movemask_epi8(_mm_cmpeq_epi8(x, load(before + i)))));
        }
        if (i < used) {
            // The line's last 16 bytes, over some already compared: a
            // part-filled block copied and read back would stall.
            const int at = int(used) - 16;
            const __m128i x = load(line + at);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(now + at), x);
            put(at, quint16(~_mm_movemask_epi8(_mm_cmpeq_epi8(x, load(before + at)))));
        }
        return bits;
    }
#endif
    for (int j = 0; j < used; ++j) {
        (j < 64 ? bits.lo : bits.hi) |= quint64(line[j] != before[j]) << (j % 64);
        now[j] = line[j];
    }
    return bits;
}

// The fields of a record from its bytes. A batch mostly repeats the one
// before but for its number, and a report's batches share most of their
// fields (operator, dates, group, provider, messages): the cells of the last
// batch are kept, and only the fields whose bytes changed are worked out
// again, each distinct value once, as a text kept for the program, so that
// the batches share it with no count to keep up. A field of many values (a
// hostile file) stops adding to that store after kLastingPerField and gets
// plain texts.
class BatchReader {
public:
    std::optional<QStringList> fields(QByteArrayView line)
    {
        if (!read(line))
            return std::nullopt;
        return QStringList(std::cbegin(m_cells), std::cend(m_cells));
    }

    // The cells of a record, false for a record of the older layout whose
    // batch create date is not a date.
    bool read(QByteArrayView line)
    {
        const bool v03 = RecordBytes(line, 4, 3) == "V03";
        const Places& places = v03 ? kV03Places : kV02Places;
        const qsizetype used = std::min<qsizetype>(line.size(), kCompared);
        char* const now = m_bytes[!m_current];
        // A line of another layout or cut elsewhere: every field anew.
        const bool anew = v03 != m_v03 || used != m_used;
        Bits changed = copyAndCompare(line.data(), used, m_bytes[m_current], now);
        if (anew)
            changed = Bits{~quint64(0), ~quint64(0)};
        if (!v03 && changed.any(places.bits[2])) {
            const Created& created = m_created.Get(RecordBytes(line, 12, 6), [this](QByteArrayView raw) {
                const QString text = DateFromYYMMDD(QString::fromLatin1(raw));
                return Created{lasting(2, text), IsDate(text)};
            });
            if (!created.valid) {
                m_used = -1;
                return false;
            }
            m_cells[2] = created.text;
        }
        // The fields to work out again, and those whose counted text
        // repeats: kept for the program from now on.
        quint32 redo = anew ? (1u << kFields) - 1 : fieldsOf(places, changed);
        m_changed = redo;
        for (quint32 repeats = m_counted & ~redo; repeats; repeats &= repeats - 1) {
            const int f = std::countr_zero(repeats);
            m_cells[f] = lasting(f, m_cells[f]);
        }
        // The fields worked out again count anew below.
        m_counted = 0;
        for (; redo; redo &= redo - 1) {
            const int f = std::countr_zero(redo);
            if (f == 2 && !v03)
                continue;  // the date above
            const QByteArrayView raw = RecordBytes(line, places.place[f].pos, places.place[f].len);
            switch (f) {
            case 0:
            case 4:
                m_cells[f] = f == 0 ? BatchNumbers::Lasting(raw) : QString();
                if (m_cells[f].isNull()) {
                    m_cells[f] = QString::fromLatin1(raw);
                    m_counted |= 1u << f;
                }
                break;
            case 2:
                m_cells[f] = date(f, raw);
                break;
            case 9:
            case 10:
                m_cells[f] = trimmed(f, raw);
                break;
            case 11:
                m_cells[f] = v03 ? date(f, raw) : QStringLiteral("n/a");
                break;
            case 12:
                m_cells[f] = message(raw);
                break;
            default:
                m_cells[f] = plain(f, raw);
            }
        }
        m_v03 = v03;
        m_used = used;
        m_current = !m_current;
        return true;
    }
    // The 13 cells of the last record read.
    const QString* cells() const { return m_cells; }
    // A bit for each of those cells that was worked out again (all, for
    // the first); the others are the texts of the record before.
    quint32 changed() const { return m_changed; }

private:
    struct Created {
        QString text;
        bool valid = false;
    };
    static constexpr int kLastingPerField = 256;

    QString lasting(int field, const QString& text)
    {
        if (m_lasting[field] >= kLastingPerField)
            return text;
        ++m_lasting[field];
        return LastingText(text);
    }
    // A cache for each field, so that one field's many values (the record
    // counts) do not crowd out another's few.
    QString plain(int field, QByteArrayView raw)
    {
        return m_fields[field].Get(raw, [&](QByteArrayView b) { return lasting(field, QString::fromLatin1(b)); });
    }
    QString trimmed(int field, QByteArrayView raw)
    {
        return m_fields[field].Get(raw, [&](QByteArrayView b) { return lasting(field, QString::fromLatin1(b).trimmed()); });
    }
    QString date(int field, QByteArrayView raw)
    {
        return m_fields[field].Get(raw, [&](QByteArrayView b) { return lasting(field, date8(QString::fromLatin1(b))); });
    }
    QString message(QByteArrayView raw)
    {
        // A report has a few messages, looked through first; any more are
        // looked up by a key over the record's bytes, a new one keeping a copy.
        for (const Message& m : m_few)
            // A line cut before its message gives no bytes (and no pointer).
            if (m.size == raw.size() && (raw.isEmpty() || std::memcmp(m.bytes, raw.data(), size_t(raw.size())) == 0))
                return m.text;
        const QByteArray key = QByteArray::fromRawData(raw.data(), raw.size());
        auto it = m_messages.constFind(key);
        if (it != m_messages.cend())
            return *it;
        const QString text = lasting(12, editMessage(QString::fromLatin1(raw)));
        if (m_few.size() < kFewMessages) {
            Message& m = m_few.emplace_back();
            if (!raw.isEmpty())
                std::memcpy(m.bytes, raw.data(), size_t(raw.size()));
            m.size = raw.size();
            m.text = text;
        } else {
            m_messages.insert(QByteArray(raw.data(), raw.size()), text);
        }
        return text;
    }

    struct Message {
        char bytes[kMessageWidth];
        qsizetype size = 0;
        QString text;
    };
    static constexpr size_t kFewMessages = 8;
    std::vector<Message> m_few;
    FieldCache<QString> m_fields[12];
    FieldCache<Created> m_created;
    QHash<QByteArray, QString> m_messages;
    int m_lasting[kFields] = {};
    // The batch before: its cells, its first bytes, its layout and how
    // many of those bytes it had (-1 before the first).
    QString m_cells[kFields];
    quint32 m_counted = 0;     // a bit for each cell whose text is counted
    quint32 m_changed = 0;
    char m_bytes[2][kCompared] = {};
    bool m_current = false;    // the index of the batch before's bytes
    bool m_v03 = false;
    qsizetype m_used = -1;
};

}  // namespace

std::optional<QStringList> BatchEditFields(const QString& line)
{
    return BatchReader().fields(line.toLatin1());
}

namespace {

// Reads the records into add(cells, changed).
template <class Add>
bool readBatches(MinistryFileReader& file, Add&& add)
{
    QByteArrayView raw;
    BatchReader reader;
    while (file.ReadLine(raw)) {
        if (raw.isEmpty()) {
            if (file.OnlyEmptyLinesFollow())
                break;
            ShowLineError(QStringLiteral("Empty line before the end of the file"), QString(), QString());
            return false;
        }
        if (!reader.read(raw)) {
            ShowLineError(QStringLiteral("This file does not appear to be a valid OHIP file."), QStringLiteral("OHIP Batch Edit File"),
                          QString());
            return false;
        }
        add(reader.cells(), reader.changed());
    }
    return true;
}

}  // namespace

QStringList BatchEditBatches::operator[](size_t batch) const
{
    QStringList cells;
    cells.reserve(kBatchEditFields);
    for (int f = 0; f < kBatchEditFields; ++f)
        cells.append(Text(f, batch));
    return cells;
}

const QString& BatchEditBatches::Text(int field, size_t batch) const
{
    const std::vector<Run>& runs = m_runs[field];
    return std::prev(std::upper_bound(runs.begin(), runs.end(), batch, [](size_t b, const Run& run) { return b < run.first; }))->text;
}

QStringList BatchEditBatches::Row(int field, const QString& first) const
{
    QStringList row;
    row.reserve(qsizetype(m_count) + 1);
    row.append(first);
    const std::vector<Run>& runs = m_runs[field];
    for (size_t i = 0; i < runs.size(); ++i) {
        const size_t end = i + 1 < runs.size() ? runs[i + 1].first : m_count;
        row.insert(row.size(), qsizetype(end - runs[i].first), runs[i].text);
    }
    return row;
}

bool ReadBatchEdit(MinistryFileReader& file, BatchEditBatches& batches)
{
    return readBatches(file, [&](const QString* cells, quint32 changed) {
        // A field whose text is that of the batch before goes on in its run
        // (the first batch changes every field).
        const size_t batch = batches.m_count++;
        for (; changed; changed &= changed - 1) {
            const int f = std::countr_zero(changed);
            batches.m_runs[f].push_back({cells[f], batch});
        }
    });
}

bool ReadBatchEdit(MinistryFileReader& file, std::vector<QStringList>& batches)
{
    return readBatches(file, [&](const QString* cells, quint32) { batches.emplace_back(cells, cells + kBatchEditFields); });
}
