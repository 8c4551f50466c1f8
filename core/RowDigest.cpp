/*
 * Writes the current row of a recordset as bytes, each value led by its kind, and hashes such
 * bytes so that two readings of a row can be compared.
 */
#include "core/RowDigest.h"

#include "platform/Currency.h"
#include "platform/db/Dao.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QVariant>

void AppendRowValues(const dao::Recordset& rs, QByteArray& out)
{
    const auto raw = [&out](const auto& value) {
        out.append(reinterpret_cast<const char*>(&value), qsizetype(sizeof value));
    };
    for (int i = 0, n = rs.FieldCount(); i < n; ++i) {
        if (const std::optional<QByteArrayView> text = rs.FieldTextBytes(i)) {
            raw(qint32(QMetaType::QString));
            // Without the length, text whose bytes look like a tag could be taken for the start of
            // the next value.
            raw(qint32(text->size()));
            out += *text;
            continue;
        }
        const QVariant v = rs.Fields(i);
        // A null is written as the tag -1 alone, so it differs from an empty text, which has a tag
        // and a length of 0.
        const qint32 type = v.isNull() ? -1 : v.typeId();
        raw(type);
        if (type == -1)
            continue;
        if (v.metaType() == QMetaType::fromType<Currency>()) {
            raw(v.value<Currency>().raw());
        } else if (type == QMetaType::Double) {
            raw(v.toDouble());
        } else if (type == QMetaType::QDateTime) {
            raw(v.toDateTime().toMSecsSinceEpoch());
        } else {
            const QByteArray text = v.toString().toUtf8();
            raw(qint32(text.size()));
            out += text;
        }
    }
}

QByteArray DigestOf(const QByteArray& values)
{
    return QCryptographicHash::hash(values, QCryptographicHash::Sha1);
}
