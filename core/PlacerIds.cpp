/*
 * Works out the next placer identifier from the highest number found in the stored option, the
 * items and the appointments. NextPlacerID reads the tables on each call, while PlacerSequence
 * reads them once and then keeps its own highest. Both depend on PlacerNumber to turn an
 * identifier into a number.
 */
#include "core/PlacerIds.h"

#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/db/Dao.h"

std::optional<qint64> PlacerNumber(const QString& id)
{
    qint64 value = 0;
    int digits = 0;
    for (const QChar c : id) {
        if (c < u'0' || c > u'9')
            continue;
        // Leading zeros count towards the limit too; nine digits, at most 999999999, are accepted.
        // An identifier without digits gives 0.
        if (++digits >= 10)
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

namespace {

void RaiseTo(qint64& highest, dao::Database& db, const QString& sql)
{
    auto rs = db.OpenRecordset(sql, dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext()) {
        const std::optional<qint64> n = PlacerNumber(rs->Fields(0).toString());
        // Identifiers with too many digits are passed over and cannot raise the highest.
        if (n && *n > highest)
            highest = *n;
    }
    rs->Close();
}

}  // namespace

qint64 HighestPlacerNumber(dao::Database& db)
{
    qint64 highest = 0;
    {
        auto rs = db.OpenRecordset(QStringLiteral("Select ParamValue From OtherParams Where ParamName=?"),
                                   QVariantList{QStringLiteral("PlacerID")}, dao::dbOpenForwardOnly);
        if (!rs->EOF_()) {
            const QString base = rs->Fields(0).toString();
            // The base counts only when it is digits throughout: "500" gives 500, but "A500" gives
            // nothing here, though as an identifier in the tables it would count as 500.
            bool allDigits = !base.isEmpty();
            for (const QChar c : base)
                allDigits = allDigits && c >= u'0' && c <= u'9';
            // A base too long to be a number counts as none, like an identifier of ten digits.
            if (allDigits)
                highest = PlacerNumber(base).value_or(0);
        }
        rs->Close();
    }
    RaiseTo(highest, db, QStringLiteral("Select Distinct PlacerID From items Where PlacerID Is Not Null"));
    RaiseTo(highest, db, QStringLiteral("Select PlacerID From appointments Where PlacerID Is Not Null"));
    return highest;
}

QString NextPlacerID(dao::Database& db, const QString& prefix)
{
    return prefix.toUpper() + QString::number(HighestPlacerNumber(db) + 1);
}

QString NextPlacerID()
{
    return NextPlacerID(*gMainDb, GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("PrefixPlacer")));
}

PlacerSequence::PlacerSequence(dao::Database& db, const QString& prefix)
    : m_prefix(prefix.toUpper()), m_highest(HighestPlacerNumber(db))
{
}

QString PlacerSequence::next()
{
    // With prefix "A1" and highest 5 this gives "A16", which counts as 16, so the following one is
    // "A117".
    const QString id = m_prefix + QString::number(m_highest + 1);
    // What the tables would answer once id is stored: a prefix with digits counts too.
    inUse(id);
    return id;
}

void PlacerSequence::inUse(const QString& id)
{
    if (const std::optional<qint64> n = PlacerNumber(id); n && *n > m_highest)
        m_highest = *n;
}
