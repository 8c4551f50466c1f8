#include "appointments/controls/SheetBooking.h"

#include "claims/entry/PickListEntries.h"
#include "core/modSql.h"

TypedNameParts SplitTypedName(const QString& typed)
{
    const qsizetype comma = typed.indexOf(QLatin1Char(','));
    if (comma >= 0)
        return {typed.left(comma), typed.mid(comma + 1).trimmed()};
    const qsizetype blank = typed.lastIndexOf(QLatin1Char(' '));
    if (blank >= 0)
        return {typed.mid(blank).trimmed(), typed.left(blank + 1).trimmed()};
    return {typed, QString()};
}

QString TypedNamePattern(const QString& part)
{
    return LiteralLikeText(part) + QLatin1Char('*');
}

QString TypedNameCondition(const TypedNameParts& parts)
{
    return QStringLiteral("FName Like '") + QuoteSql(TypedNamePattern(parts.first)) + QStringLiteral("' And LName Like '") +
           QuoteSql(TypedNamePattern(parts.last)) + QLatin1Char('\'');
}

AppointmentHL7 ChosenPatientHL7(const AppointmentRecord& record, const QString& firstName, const QString& lastName,
                                const HL7ProviderBlock& firstDoctor, const QDateTime& now)
{
    AppointmentHL7 message =
        AppointmentHL7Fields(record, firstName, lastName, firstDoctor, QStringLiteral("(None)"), now);
    const QString seven(7, QLatin1Char('!'));
    message.PatientFields = QLatin1Char('!') + firstName + QLatin1Char('!') + lastName + QLatin1Char('!') +
                            record.PatientName + seven + record.PatientPhone + seven;
    return message;
}
