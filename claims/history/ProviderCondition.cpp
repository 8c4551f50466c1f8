#include "claims/history/ProviderCondition.h"

#include "core/modSql.h"

QString ProviderListCondition(const QString& list)
{
    const QString text = list.trimmed();
    if (text.isEmpty())
        return QString();
    QString condition;
    // Each identifier on its own: "A, B" is the providers A and B.
    for (const QString& piece : text.split(QLatin1Char(',')))
        condition += QStringLiteral("Or DoctorID='") + QuoteSql(piece.trimmed()) + QLatin1Char('\'');
    return QStringLiteral(" And (") + condition.mid(3) + QLatin1Char(')');
}
