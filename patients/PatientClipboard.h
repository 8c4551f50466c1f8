#pragma once
// The plain-text copies of a patient that the patient window puts on the
// clipboard, and the reading of a pasted name, address and phone block. Lines
// are separated by CR LF; the texts are the boxes' as they stand.
#include <QString>
#include <optional>

struct PatientClipFields {
    QString patientID, healthNum, versionCode, fname, lname, dob, sex;
    QString address, city, province, postalCode, country, hphone, wphone;
};

enum class PatientCopyLayout {
    Name,            // first and last name
    Address,         // address; city, province and postal code; country
    NameAndAddress,  // the name, then the address lines
    Full,            // the name, identifiers, birth date, sex, address, phones
    Phones,          // six lines: name, the three address lines and both phones
};

QString PatientCopyText(PatientCopyLayout layout, const PatientClipFields& f);

// The boxes a paste fills (names are never pasted).
struct PastedAddress {
    QString address, city, province, postalCode, country, hphone, wphone;
};
// A six-line text (exactly five CR LF) read by position; nullopt otherwise.
std::optional<PastedAddress> ReadPastedAddress(const QString& text);
