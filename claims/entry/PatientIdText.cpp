/*
 * Turns the typed text into one identifier or a half-open range, each trailing "?" standing for
 * one more free digit. It reports refusals through kind and raises nothing itself.
 */
#include "claims/entry/PatientIdText.h"

#include "core/Validation.h"

#include <limits>

PatientIdRequest ParsePatientIdText(const QString& text)
{
    PatientIdRequest request;
    if (!text.endsWith(QLatin1Char('?'))) {
        bool ok = false;
        request.low = text.trimmed().toLongLong(&ok);
        request.kind = ok ? PatientIdRequest::One : PatientIdRequest::NotANumber;
        return request;
    }
    QString rest = text;
    qint64 multiplier = 1;
    bool beyond = false;  // the range starts past every 64-bit number
    while (rest.endsWith(QLatin1Char('?'))) {
        // Checked before multiplying, because signed overflow is undefined.
        if (multiplier > std::numeric_limits<qint64>::max() / 10)
            beyond = true;
        else
            multiplier *= 10;
        rest.chop(1);
    }
    if (!IsAllDigits(rest)) {
        request.kind = PatientIdRequest::BadRange;
        return request;
    }
    bool ok = false;
    const qint64 n = rest.toLongLong(&ok);
    request.kind = PatientIdRequest::Range;
    constexpr qint64 kTop = std::numeric_limits<qint64>::max();
    // The bound keeps (n + 1) × multiplier within 64 bits, so low and high below cannot overflow.
    // "12?" has n = 12 and multiplier 10, giving low 120 and high 130.
    if (!ok || beyond || (n != 0 && n > (kTop - multiplier) / multiplier)) {
        // Nothing can lie there: an empty range above every identifier.
        request.low = request.high = kTop;
        return request;
    }
    request.low = n * multiplier;
    request.high = request.low + multiplier;
    return request;
}
