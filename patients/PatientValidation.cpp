/*
 * Checks the texts of the patient boxes and gathers the problems of all of them instead of
 * stopping at the first. Dates are compared with the date of birth only when that could be read,
 * so a bad birth date is reported once and not again through the others. With warnEmpty some empty
 * boxes are listed too, apart from the problems.
 */
#include "patients/PatientValidation.h"

#include "core/Conversions.h"
#include "core/Validation.h"

namespace {

enum : int { kVersionCode = 2, kExpYear = 3, kDOB = 6, kSex = 7, kRefDoc = 15, kFamDoc = 16, kFacility = 17,
             kAdmitDate = 18 };

// A doctor box: a picked item begins with the six-digit number.
QString CheckDoctor(const QString& text, const QString& problem, QStringList& problems)
{
    if (text.isEmpty())
        return text;
    const QString number = text.left(6);
    // A shorter text comes through left() whole, so the size test is what refuses "1234". The
    // number is returned even then; the caller must look at the problems before using it.
    if (number.size() != 6 || !IsAllDigits(number))
        problems << problem;
    return number;
}

} // namespace

FieldProblems CheckPatientFields(const QStringList& texts, const QDate& today, bool warnEmpty)
{
    FieldProblems out;
    QStringList& problems = out.problems;
    const auto box = [&](int i) { return i < texts.size() ? texts[i] : QString(); };
    const QString quoteOpen = QStringLiteral("'");

    const QString version = box(kVersionCode);
    if (!version.isEmpty() && !CheckTextFormat(version, 1))
        problems << quoteOpen + version + QStringLiteral("' is not a valid version code, must be letters only.");

    // Read ahead of the other dates, which are compared with it. It is empty both for an empty box
    // and for an unreadable date, so the birth date check below looks at the box again to tell
    // them apart.
    const std::optional<QDate> dob = box(kDOB).isEmpty() ? std::nullopt : ParseDate(box(kDOB));
    const QString expiry = box(kExpYear);
    if (!expiry.isEmpty()) {
        const std::optional<QDate> date = ParseDate(expiry);
        if (!date)
            problems << quoteOpen + expiry + QStringLiteral("' is not a valid expiry date.");
        else if (dob && *date < *dob)
            problems << QStringLiteral("The expiry date cannot be earlier than the date of birth.");
    }

    if (!box(kDOB).isEmpty()) {
        if (!dob)
            problems << quoteOpen + box(kDOB) + QStringLiteral("' is not a valid date of birth.");
        else if (*dob > today)
            problems << QStringLiteral("The date of birth cannot be a future date.");
    } else if (warnEmpty) {
        out.emptyFields << QStringLiteral("Date of Birth");
    }

    const QString sex = box(kSex);
    // Either case is accepted, and the text itself is not changed to capitals here.
    if (!sex.isEmpty() && sex.toUpper() != QLatin1String("M") && sex.toUpper() != QLatin1String("F"))
        problems << QStringLiteral("Please enter M for male or F for female.");
    else if (sex.isEmpty() && warnEmpty)
        out.emptyFields << QStringLiteral("Sex");

    out.refDoc = CheckDoctor(box(kRefDoc), QStringLiteral("Invalid referring doctor."), problems);
    if (box(kRefDoc).isEmpty() && warnEmpty)
        out.emptyFields << QStringLiteral("Refr. Doctor");
    // An empty family doctor is not listed among the empty fields, even with warnEmpty.
    out.famDoc = CheckDoctor(box(kFamDoc), QStringLiteral("Invalid family doctor."), problems);

    const QString facility = box(kFacility);
    if (!facility.isEmpty()) {
        // The length comes first and the characters only after it, so a facility number gives at
        // most one message.
        if (facility.size() != 4)
            problems << QStringLiteral("Invalid Facility Number (must be 4 characters long).");
        else if (!IsAlphaNumeric(facility))
            problems << QStringLiteral("Invalid characters in Facility Number (must be alphanumeric).");
    }

    const QString admit = box(kAdmitDate);
    if (!admit.isEmpty()) {
        const std::optional<QDate> date = ParseDate(admit);
        // At most one message for the admit date as well: a future date is reported as such before
        // it is compared with the birth date. Today and the day of birth both pass.
        if (!date)
            problems << quoteOpen + admit + QStringLiteral("' is not a valid admit date.");
        else if (*date > today)
            problems << QStringLiteral("The admit date cannot be a future date.");
        else if (dob && *date < *dob)
            problems << QStringLiteral("The admit date cannot be earlier than the date of birth.");
    }
    return out;
}
