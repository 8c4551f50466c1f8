#pragma once
// The entries of the claim form's pick lists, one text per row. An entry
// begins with the identifier, so that a box of fixed length keeps exactly the
// identifier of a picked entry and the save can read it from the first
// characters of a box without a maximum. A Null column counts as "".
#include "platform/Currency.h"

#include <QString>
#include <QVariant>

// "AB      " + "  " + first + " " + last: the identifier upper-cased and filled to 8.
QString DoctorEntry(const QVariant& doctorId, const QVariant& fname, const QVariant& lname);
// "007 - Name": at least three digits.
QString ThirdPartyEntry(const QVariant& thirdPartyId, const QVariant& name);
QString ProvinceEntry(const QVariant& code, const QVariant& name);
// "number - Last, First" with the names in last-name order on screen, else
// "number - Salutation First Last".
QString RefDocEntry(const QVariant& providerNum, const QVariant& salutation, const QVariant& fname,
                    const QVariant& lname, bool lastNameFirst);
// "1234 - (GH) General".
QString FacilityEntry(const QVariant& facilityNum, const QVariant& quickCode, const QVariant& description);
// quick code, TAB, codes, TAB, diagnostic code or four blanks, TAB, percentage or "100", "%".
QString QuickCodeEntry(const QVariant& quickCode, const QVariant& codes, const QVariant& diagCode,
                       const QVariant& feePercent);
// code, TAB, fee in the currency format, TAB, description.
QString DirectCodeEntry(const QVariant& serviceCode, const QVariant& fee, const QVariant& description);
QString DiagCodeEntry(const QVariant& diagCode, const QVariant& description);

// The first entry of the referring-doctor box and of the doctor filters.
inline const QString kAddNewEntry = QStringLiteral("Add New...");
inline const QString kAllDoctorsEntry = QStringLiteral("All doctors");

// A typed text as a Jet LIKE pattern that matches it literally: "*", "?",
// "#" and "[" stand for themselves.
QString LiteralLikeText(const QString& text);
