#include "reconciliation/BatchEdit.h"

#include "core/Conversions.h"
#include "reconciliation/MinistryFile.h"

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

bool ReadBatchEdit(MinistryFileReader& file, std::vector<QStringList>& batches)
{
    QByteArrayView raw;
    QString line;
    while (file.ReadLine(raw)) {
        if (raw.isEmpty()) {
            if (file.OnlyEmptyLinesFollow())
                break;
            ShowLineError(QStringLiteral("Empty line before the end of the file"), QString(), QString());
            return false;
        }
        MinistryFileReader::Latin1(raw, line);
        std::optional<QStringList> fields = BatchEditFields(line);
        if (!fields) {
            ShowLineError(QStringLiteral("This file does not appear to be a valid OHIP file."), QStringLiteral("OHIP Batch Edit File"),
                          QString());
            return false;
        }
        batches.push_back(std::move(*fields));
    }
    return true;
}
