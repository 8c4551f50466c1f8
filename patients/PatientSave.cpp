/*
 * Builds the texts that go out with a saved patient: the message fields, their date and time
 * values, and the name for appointments. The functions keep no state. A box missing from the end
 * of the list counts as empty, and a date that cannot be read becomes an empty field, so the later
 * fields keep their places.
 */
#include "patients/PatientSave.h"

#include "core/Conversions.h"

namespace {
// The names count on from 1, so kRefDoc is 15; a name put in between would shift the ones after
// it.
enum : int { kHealthNum = 1, kVersionCode, kExpYear, kFName, kLName, kDOB, kSex, kAddress, kCity, kProvince,
             kPostalCode, kCountry, kHPhone, kWPhone, kRefDoc, kBoxCount = 20 };
}

QString HL7PatientDate(const QString& text)
{
    const std::optional<QDate> date = ParseDate(text);
    if (!date)
        return {};
    return HL7StartTime(*date, 0);
}

QString HL7StartTime(const QDate& date, long minutes)
{
    if (!date.isValid())
        return {};
    // Rounds down for negative minutes too, where plain division would round towards zero. -1
    // gives day -1 and rest 1439, which is 2359 of the day before; 1500 gives day 1 and rest 60,
    // which is 0100.
    const long days = minutes >= 0 ? minutes / 1440 : -((1439 - minutes) / 1440);
    const long rest = minutes - days * 1440;
    return date.addDays(days).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000000.0000-") +
           QStringLiteral("%1%2").arg(rest / 60, 2, 10, QLatin1Char('0')).arg(rest % 60, 2, 10, QLatin1Char('0'));
}

QString HL7TimeStamp(const QDateTime& when)
{
    return when.date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000000.0000-") +
           when.time().toString(QStringLiteral("HH:mm:ss"));
}

QString PatientHL7Fields(const QStringList& boxes)
{
    const auto box = [&boxes](int i) { return i < boxes.size() ? boxes[i] : QString(); };
    const QStringList fields{box(kHealthNum), box(kFName),    box(kFName),         box(kLName),
                             HL7PatientDate(box(kDOB)),       box(kSex),           box(kAddress),
                             box(kCity),      box(kProvince), box(kPostalCode),    box(kHPhone),
                             box(kWPhone),    box(kCountry),  HL7PatientDate(box(kExpYear)),
                             box(kVersionCode), box(kRefDoc)};
    QString text;
    for (const QString& field : fields)
        text += field + QLatin1Char('!');
    return text;
}

QString PatientHL7OrderFields(const QStringList& boxes)
{
    return QLatin1Char('!') + (kRefDoc < boxes.size() ? boxes[kRefDoc] : QString());
}

QString AppointmentPatientName(const QString& fname, const QString& lname, bool lastFirst)
{
    return lastFirst ? lname + QStringLiteral(", ") + fname : fname + QLatin1Char(' ') + lname;
}
