#pragma once
// What every reader of a file received from the ministry shares: its name and
// kind, the line reader, and the message naming a bad record.
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

class QLabel;

// ---- Names and kinds ----------------------------------------------------------

// The kinds of ministry file, recognised by the file name.
enum class MinistryFileKind {
    Responses,     // "RESPONSE.TXT": health-card validation responses
    BatchEdit,     // B...: batch edit report
    ErrorReport,   // E...: EDT error report
    Remittance,    // P... or S...: remittance advice
    Enrolment,     // L...: enrolment or outside-use report
    Unknown,
};

// The name after the last "/" (or "\"), upper-cased, every leading "!" (the
// mark of a file read before) removed.
QString MinistryFileName(const QString& path);
// Claim files, remittance advice, error and batch edit reports, enrolment
// reports and the validation files, also with the "!" marks of a file read:
// the names the ministry gives its files, not merely their first letters.
bool IsMinistryFileName(const QString& name);
// The ministry's rejection of a whole claim file ("X", the month's letter,
// the group or provider number, a point and three digits), also with "!"
// marks: a file the ministry sends that no reader here takes.
bool IsRejectMessageName(const QString& name);
// The name after the last "/" (or "\") as the path has it.
QString MinistryFileNameAsGiven(const QString& path);
// The same name upper-cased, still carrying its leading "!" marks.
QString MarkedMinistryFileName(const QString& path);
MinistryFileKind MinistryFileKindOf(const QString& name);
// The group number of a remittance advice: the characters from the third up
// to the first "." after them, "0000" unless exactly four. A name without a
// "." after its second character raises error 5.
QString RemittanceGroupNumber(const QString& name);

// ---- The line reader ------------------------------------------------------------

// One ministry file read line by line. CR LF, LF and CR each end a line; the
// bytes are Latin-1. Every line returned counts in gLinesRead, which the
// record messages report.
class MinistryFileReader {
public:
    // False when the path names no regular file that can be read.
    bool Open(const QString& path);
    // The next line without its end, valid until the next call; false at
    // the end of the file. An unreadable device raises error 57.
    bool ReadLine(QByteArrayView& line);
    void Close();
    bool IsOpen() const { return m_file.isOpen(); }
    QString FileName() const { return m_file.fileName(); }
    // Why the last Open or read failed, as the system says it.
    QString ErrorString() const { return m_file.errorString(); }
    // Reads on past an empty line: true when only empty lines follow it, so
    // that it ends the file; false when records follow, a damaged file.
    // gLinesRead keeps naming the empty line.
    bool OnlyEmptyLinesFollow();
    // The bytes of a line as Latin-1 text, into a buffer the caller reuses.
    static void Latin1(QByteArrayView raw, QString& text);

    qint64 Size() const { return m_size; }
    qint64 BytesRead() const { return m_consumed; }
    // The bytes already buffered after the line last returned: the start of
    // the lines that follow (perhaps none, or a part), valid until the next
    // call. For a reader to prepare its work, never to read lines by.
    QByteArrayView Ahead() const
    {
        return QByteArrayView(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
    }
    // True the first time, then when kProgressMs have passed on the clock
    // since it last was: ShowReadProgress is asked every 16 lines.
    bool ProgressDue();
    static constexpr qint64 kProgressMs = 16;

private:
    bool Fill();

    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_size = 0;
    qint64 m_consumed = 0;
    bool m_eof = false;
    bool m_open = false;           // m_file.isOpen(), asked once a line
    qsizetype m_lastLength = 0;    // of the last line found by its end
    qint64 m_lastProgress = -1;    // the clock's tick, -1 before the first
};

// ---- What the readers share ------------------------------------------------------

class DigestWorker;

// The digest of a file's records while its thread may still be working on
// it: the reading need not wait, since only applying the file asks for the
// bytes. Copies share the one digest. The first Result waits for the thread;
// when the last copy goes unasked, the hashing stops and its thread is waited
// for. A handle made empty (or moved from) gives empty bytes.
class PendingDigest {
public:
    PendingDigest() = default;
    // The 32 bytes; safe to ask from any thread.
    QByteArray Result() const;

private:
    friend class RecordDigest;
    struct State;
    std::shared_ptr<State> m_state;
};

// The digest by which a file applied before is recognised: BLAKE2b-256 of
// every record read, each followed by "\n". A large file is hashed in blocks
// on a thread of its own while the reader goes on; a small one when the
// result is asked for.
class RecordDigest {
public:
    RecordDigest();
    ~RecordDigest();
    RecordDigest(const RecordDigest&) = delete;
    RecordDigest& operator=(const RecordDigest&) = delete;

    void Add(QByteArrayView record)
    {
        if (m_fill + record.size() + 1 > m_block.size()) {
            Hand();
            if (record.size() + 1 > m_block.size())
                m_block.resize(record.size() + 1);
        }
        char* at = m_block.data() + m_fill;
        std::memcpy(at, record.data(), size_t(record.size()));
        at[record.size()] = '\n';
        m_fill += record.size() + 1;
    }
    // The 32 bytes of the digest; waits for the thread.
    QByteArray Result();
    // The digest of the records added so far, its thread left to finish; no
    // record may be added after.
    PendingDigest Pending();

    static constexpr qsizetype kBlock = 256 * 1024;

private:
    void Hand();
    std::unique_ptr<DigestWorker> m_worker;
    QByteArray m_block;        // kBlock bytes, of which m_fill are records
    qsizetype m_fill = 0;
};

// The first CR or LF in [p, end), or end: where a line of a ministry file
// ends (a CR followed by LF is one end).
const char* FirstLineEnd(const char* p, const char* end);

// The bytes of a record's field: positions count from 1, a field runs short
// at the end of a short line and is empty past it.
inline QByteArrayView RecordBytes(QByteArrayView line, int pos, int len)
{
    const qsizetype from = pos - 1;
    if (from > line.size())
        return QByteArrayView();
    return line.sliced(from, std::min<qsizetype>(len, line.size() - from));
}

// What a reader works out once for each distinct short field of a file
// (codes, names, dates), by the field's bytes as read. A value must depend on
// those bytes alone. A reference stays valid until the next Get.
template <class V>
class FieldCache {
public:
    static constexpr qsizetype kMaxKey = 16;

    FieldCache() = default;
    // It keeps a pointer into its own slots.
    FieldCache(const FieldCache&) = delete;
    FieldCache& operator=(const FieldCache&) = delete;

    // make(raw) gives the value of a field not met before; raw at most
    // kMaxKey bytes.
    template <class Make>
    V& Get(QByteArrayView raw, Make&& make)
    {
        const Key k = keyOf(raw);
        // A field often repeats the one before it (the items of a claim).
        if (m_last && m_last->key == k)
            return m_last->value;
        if (m_used * 2 >= m_slots.size())
            grow();
        size_t i = k.hash() & (m_slots.size() - 1);
        for (;; i = (i + 1) & (m_slots.size() - 1)) {
            Slot& s = m_slots[i];
            if (!s.used) {
                s.used = true;
                s.key = k;
                s.value = make(raw);
                ++m_used;
                m_last = &s;
                return s.value;
            }
            if (s.key == k) {
                m_last = &s;
                return s.value;
            }
        }
    }

    // A hint that raw will be asked for soon: the memory of its first slot
    // is fetched meanwhile, so that a table too large to stay at hand does
    // not stall the Get. It changes nothing else.
    void Prefetch(QByteArrayView raw) const
    {
        if (m_slots.empty())
            return;
        const char* s = reinterpret_cast<const char*>(&m_slots[keyOf(raw).hash() & (m_slots.size() - 1)]);
#if defined(__x86_64__) || defined(__i386__)
        // In assembly: the compiler drops __builtin_prefetch of this address.
        asm volatile("prefetcht0 %0" ::"m"(*s));
        asm volatile("prefetcht0 %0" ::"m"(*(s + sizeof(Slot) - 1)));
#else
        __builtin_prefetch(s);
        __builtin_prefetch(s + sizeof(Slot) - 1);
#endif
    }

private:
    struct Key {
        quint64 a = 0, b = 0, size = 0;
        bool operator==(const Key& o) const { return a == o.a && b == o.b && size == o.size; }
        size_t hash() const
        {
            quint64 h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ size;
            h ^= h >> 29;
            h *= 0xBF58476D1CE4E5B9ull;
            return size_t(h ^ (h >> 32));
        }
    };
    // The bytes with their count, read a word at a time: words that overlap
    // still tell every byte, the count being part of the key. (Bytes copied
    // one by one into a word and then read as one stall the processor.)
    static quint64 load64(const char* p)
    {
        quint64 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static quint64 load32(const char* p)
    {
        quint32 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static Key keyOf(QByteArrayView raw)
    {
        const char* p = raw.data();
        const qsizetype n = raw.size();
        Key k;
        k.size = quint64(n);
        if (n >= 8) {
            k.a = load64(p);
            k.b = load64(p + n - 8);
        } else if (n >= 4) {
            k.a = load32(p) | load32(p + n - 4) << 32;
        } else if (n > 0) {
            k.a = quint64(uchar(p[0])) | quint64(uchar(p[n / 2])) << 8 | quint64(uchar(p[n - 1])) << 16;
        }
        return k;
    }
    struct Slot {
        Key key;
        bool used = false;
        V value{};
    };
    void grow()
    {
        // Past this many distinct fields the values are worked out afresh.
        constexpr size_t kMaxSlots = 1 << 17;
        std::vector<Slot> old = std::move(m_slots);
        m_last = nullptr;
        const bool restart = old.size() >= kMaxSlots;
        m_slots.assign(old.empty() || restart ? 256 : old.size() * 2, Slot());
        m_used = 0;
        if (restart)
            return;
        for (Slot& s : old) {
            if (!s.used)
                continue;
            size_t i = s.key.hash() & (m_slots.size() - 1);
            while (m_slots[i].used)
                i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = std::move(s);
            ++m_used;
        }
    }
    std::vector<Slot> m_slots;
    size_t m_used = 0;
    Slot* m_last = nullptr;    // the slot of the last Get
};

// The text of a short field of few values (a code, a date, a message) that
// lasts as long as the program: each distinct value is stored once, and the
// texts the readers keep refer to the stored characters with no count to keep
// up, since counting up and down for a hundred thousand records costs more
// than reading them. A null text stays null. Past kMaxLastingTexts values
// (only a hostile file gets there) a text is given back as it is, so the
// store stays bounded. Safe from any thread.
QString LastingText(const QString& text);
constexpr qsizetype kMaxLastingTexts = 1 << 18;

// lblCount (when given) tells the lines read and the share of the file done;
// then pending window events run. Readers ask every 16 lines; the label and
// the events follow at most once a frame (file.ProgressDue), since an event
// round per 16 lines costs more than reading them.
void ShowReadProgress(MinistryFileReader& file, QLabel* lblCount);

// ---- Messages ---------------------------------------------------------------------

// The warning box titled "Error" that names a bad record: text, then (when
// value is not empty) "Value" and "Expected", then "Line #" and gLinesRead,
// and last "File" and the path the line reader last opened (when it opened one).
void ShowLineError(const QString& text, const QString& value, const QString& expected);
