#include "reconciliation/BatchEdit.h"

#include "core/Conversions.h"
#include "reconciliation/MinistryFile.h"

#include <QHash>

namespace {

constexpr int kMessageWidth = 40;

// Positions count from 1; a field beyond the end of a short line is empty.
QString batchField(const QString& line, int pos, int len) { return line.mid(pos - 1, len); }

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

// The fields in row order, moved into the list rather than copied.
template <class... Fields>
QStringList fieldList(Fields&&... fields)
{
    QStringList list;
    list.reserve(qsizetype(sizeof...(Fields)));
    (list.append(std::forward<Fields>(fields)), ...);
    return list;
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

std::optional<QStringList> BatchEditFields(const QString& line)
{
    if (batchField(line, 4, 3) == QLatin1String("V03")) {
        return fieldList(batchField(line, 7, 5),          batchField(line, 12, 6),          date8(batchField(line, 18, 8)),
                         batchField(line, 26, 4),         batchField(line, 30, 11),         batchField(line, 41, 5),
                         batchField(line, 46, 7),         batchField(line, 53, 4),          batchField(line, 57, 6),
                         batchField(line, 63, 5).trimmed(), batchField(line, 68, 6).trimmed(), date8(batchField(line, 74, 8)),
                         editMessage(batchField(line, 82, kMessageWidth)));
    }
    const QString created = DateFromYYMMDD(batchField(line, 12, 6));
    if (!IsDate(created))
        return std::nullopt;
    return fieldList(batchField(line, 1, 5),           batchField(line, 6, 6),           created,
                     batchField(line, 18, 4),          batchField(line, 22, 11),         batchField(line, 33, 5),
                     batchField(line, 38, 7),          batchField(line, 45, 4),          batchField(line, 49, 6),
                     batchField(line, 55, 5).trimmed(), batchField(line, 60, 6).trimmed(), QStringLiteral("n/a"),
                     editMessage(batchField(line, 66, kMessageWidth)));
}

namespace {

// BatchEditFields from the record's bytes. Batches of a report share most of
// their fields (operator, dates, group, provider, messages), so each distinct
// field is made once and the batches share its text.
class BatchReader {
public:
    std::optional<QStringList> fields(QByteArrayView line)
    {
        const bool v03 = at(line, 4, 3) == "V03";
        const Created* created = nullptr;
        if (!v03) {
            created = &m_created.Get(at(line, 12, 6), [](QByteArrayView raw) {
                const QString text = DateFromYYMMDD(QString::fromLatin1(raw));
                return Created{text, IsDate(text)};
            });
            if (!created->valid)
                return std::nullopt;
        }
        // The 13 cells filled in place rather than appended one by one.
        QStringList list(13);
        QString* f = list.data();
        if (v03) {
            f[0] = QString::fromLatin1(at(line, 7, 5));
            f[1] = plain(1, at(line, 12, 6));
            f[2] = date(2, at(line, 18, 8));
            f[3] = plain(3, at(line, 26, 4));
            f[4] = QString::fromLatin1(at(line, 30, 11));
            f[5] = plain(5, at(line, 41, 5));
            f[6] = plain(6, at(line, 46, 7));
            f[7] = plain(7, at(line, 53, 4));
            f[8] = plain(8, at(line, 57, 6));
            f[9] = trimmed(9, at(line, 63, 5));
            f[10] = trimmed(10, at(line, 68, 6));
            f[11] = date(11, at(line, 74, 8));
            f[12] = message(at(line, 82, kMessageWidth));
        } else {
            f[0] = QString::fromLatin1(at(line, 1, 5));
            f[1] = plain(1, at(line, 6, 6));
            f[2] = created->text;
            f[3] = plain(3, at(line, 18, 4));
            f[4] = QString::fromLatin1(at(line, 22, 11));
            f[5] = plain(5, at(line, 33, 5));
            f[6] = plain(6, at(line, 38, 7));
            f[7] = plain(7, at(line, 45, 4));
            f[8] = plain(8, at(line, 49, 6));
            f[9] = trimmed(9, at(line, 55, 5));
            f[10] = trimmed(10, at(line, 60, 6));
            f[11] = QStringLiteral("n/a");
            f[12] = message(at(line, 66, kMessageWidth));
        }
        return list;
    }

private:
    struct Created {
        QString text;
        bool valid = false;
    };
    // The bytes batchField reads.
    static QByteArrayView at(QByteArrayView line, int pos, int len)
    {
        const qsizetype from = pos - 1;
        if (from > line.size())
            return QByteArrayView();
        return line.sliced(from, std::min<qsizetype>(len, line.size() - from));
    }
    // A cache for each field, so that one field's many values (the record
    // counts) do not crowd out another's few. The batch number and the
    // micro start differ from batch to batch: they are made directly.
    QString plain(int field, QByteArrayView raw)
    {
        return m_fields[field].Get(raw, [](QByteArrayView b) { return QString::fromLatin1(b); });
    }
    QString trimmed(int field, QByteArrayView raw)
    {
        return m_fields[field].Get(raw, [](QByteArrayView b) { return QString::fromLatin1(b).trimmed(); });
    }
    QString date(int field, QByteArrayView raw)
    {
        return m_fields[field].Get(raw, [](QByteArrayView b) { return date8(QString::fromLatin1(b)); });
    }
    QString message(QByteArrayView raw)
    {
        // Looked up by a key over the record's bytes; a new message keeps a copy.
        const QByteArray key = QByteArray::fromRawData(raw.data(), raw.size());
        auto it = m_messages.constFind(key);
        if (it == m_messages.cend())
            it = m_messages.insert(QByteArray(raw.data(), raw.size()), editMessage(QString::fromLatin1(raw)));
        return *it;
    }

    FieldCache<QString> m_fields[12];
    FieldCache<Created> m_created;
    QHash<QByteArray, QString> m_messages;
};

}  // namespace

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
