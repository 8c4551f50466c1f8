#include "reconciliation/BatchEdit.h"

#include "core/Conversions.h"
#include "reconciliation/MinistryFile.h"

#include <QHash>
#include <atomic>
#include <cstring>
#include <mutex>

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

// A field's last bytes and its text, for a field that changes from batch to
// batch but may repeat the one before.
struct LastField {
    char bytes[16];
    qsizetype size = -1;
    QString text;
    const QString& Get(QByteArrayView raw)
    {
        if (raw.size() != size || std::memcmp(raw.data(), bytes, size_t(raw.size())) != 0) {
            size = raw.size();
            std::memcpy(bytes, raw.data(), size_t(size));
            text = QString::fromLatin1(raw);
        }
        return text;
    }
};

// The fields of a record from its bytes. Batches of a report share most of
// their fields (operator, dates, group, provider, messages): each distinct
// field is made once, as a text kept for the program, so that the batches
// share it with no count to keep up. A field of many values (a hostile file)
// stops adding to that store after kLastingPerField and gets plain texts.
class BatchReader {
public:
    std::optional<QStringList> fields(QByteArrayView line)
    {
        const bool v03 = RecordBytes(line, 4, 3) == "V03";
        const Created* created = nullptr;
        if (!v03) {
            created = &m_created.Get(RecordBytes(line, 12, 6), [this](QByteArrayView raw) {
                const QString text = DateFromYYMMDD(QString::fromLatin1(raw));
                return Created{lasting(2, text), IsDate(text)};
            });
            if (!created->valid)
                return std::nullopt;
        }
        // The 13 cells filled in place rather than appended one by one.
        QStringList list(13);
        QString* f = list.data();
        if (v03) {
            f[0] = number(RecordBytes(line, 7, 5));
            f[1] = plain(1, RecordBytes(line, 12, 6));
            f[2] = date(2, RecordBytes(line, 18, 8));
            f[3] = plain(3, RecordBytes(line, 26, 4));
            f[4] = m_microStart.Get(RecordBytes(line, 30, 11));
            f[5] = plain(5, RecordBytes(line, 41, 5));
            f[6] = plain(6, RecordBytes(line, 46, 7));
            f[7] = plain(7, RecordBytes(line, 53, 4));
            f[8] = plain(8, RecordBytes(line, 57, 6));
            f[9] = trimmed(9, RecordBytes(line, 63, 5));
            f[10] = trimmed(10, RecordBytes(line, 68, 6));
            f[11] = date(11, RecordBytes(line, 74, 8));
            f[12] = message(RecordBytes(line, 82, kMessageWidth));
        } else {
            f[0] = number(RecordBytes(line, 1, 5));
            f[1] = plain(1, RecordBytes(line, 6, 6));
            f[2] = created->text;
            f[3] = plain(3, RecordBytes(line, 18, 4));
            f[4] = m_microStart.Get(RecordBytes(line, 22, 11));
            f[5] = plain(5, RecordBytes(line, 33, 5));
            f[6] = plain(6, RecordBytes(line, 38, 7));
            f[7] = plain(7, RecordBytes(line, 45, 4));
            f[8] = plain(8, RecordBytes(line, 49, 6));
            f[9] = trimmed(9, RecordBytes(line, 55, 5));
            f[10] = trimmed(10, RecordBytes(line, 60, 6));
            f[11] = QStringLiteral("n/a");
            f[12] = message(RecordBytes(line, 66, kMessageWidth));
        }
        return list;
    }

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
    static QString number(QByteArrayView raw)
    {
        QString text = BatchNumbers::Lasting(raw);
        return text.isNull() ? QString::fromLatin1(raw) : text;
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
        // The message before is the likeliest; else looked up by a key over
        // the record's bytes, a new message keeping a copy.
        if (QByteArrayView(m_lastMessage) == raw)
            return m_lastText;
        const QByteArray key = QByteArray::fromRawData(raw.data(), raw.size());
        auto it = m_messages.constFind(key);
        if (it == m_messages.cend())
            it = m_messages.insert(QByteArray(raw.data(), raw.size()), lasting(12, editMessage(QString::fromLatin1(raw))));
        m_lastMessage = it.key();
        m_lastText = *it;
        return m_lastText;
    }

    FieldCache<QString> m_fields[12];
    FieldCache<Created> m_created;
    LastField m_microStart;
    QHash<QByteArray, QString> m_messages;
    QByteArray m_lastMessage;
    QString m_lastText;
    int m_lasting[13] = {};
};

}  // namespace

std::optional<QStringList> BatchEditFields(const QString& line)
{
    return BatchReader().fields(line.toLatin1());
}

bool ReadBatchEdit(MinistryFileReader& file, std::vector<QStringList>& batches)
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
        std::optional<QStringList> fields = reader.fields(raw);
        if (!fields) {
            ShowLineError(QStringLiteral("This file does not appear to be a valid OHIP file."), QStringLiteral("OHIP Batch Edit File"),
                          QString());
            return false;
        }
        batches.push_back(std::move(*fields));
    }
    return true;
}
