/*
 * Turns the dialog's box texts into typed values for use outside it. AppointmentFromBoxes relies
 * on BoxPatientNumber for the patient and gives up before filling anything when patient or date
 * cannot be read.
 */
#include "appointments/details/AppDetailsRecords.h"

#include "core/Conversions.h"

std::optional<qint64> BoxPatientNumber(const QString& text)
{
    const QString number = text.trimmed();
    bool digits = !number.isEmpty();
    // Checked by hand because toLongLong would also accept a sign, as in "-5".
    for (QChar c : number)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digits)
        return std::nullopt;
    bool ok = false;
    const qint64 id = number.toLongLong(&ok);
    // Digits alone may still overflow: 9223372036854775808 is one too many and gives nullopt.
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

std::optional<AppointmentRecord> AppointmentFromBoxes(const AppBoxTexts& boxes, long appID)
{
    const std::optional<qint64> patient = BoxPatientNumber(boxes[2]);
    if (!patient)
        return std::nullopt;
    const std::optional<QDate> date = ParseDate(boxes[5].trimmed());
    if (!date)
        return std::nullopt;
    AppointmentRecord r;
    r.AppID = appID;
    r.DoctorID = boxes[1].trimmed();
    r.PatientID = double(*patient);
    r.PatientName = boxes[3];
    r.PatientPhone = boxes[4];
    r.AppDate = *date;
    r.AppTime = BoxNumber(boxes[6]);
    r.AppLength = BoxNumber(boxes[7]);
    r.SlotType = BoxNumber(boxes[8]);
    r.Notes = boxes[9];
    r.Status = BoxNumber(boxes[10]);
    r.ServiceCode = boxes[11];
    r.DiagCode = boxes[12];
    return r;
}
