/*
 * Builds the clipboard texts of a patient and reads an address block back from pasted text. The
 * layouts share the same line builders, so a line looks alike in each of them. The reader goes by
 * line position and fits the Phones layout, so a change to the order, the labels or the city line
 * must be made on both sides.
 */
#include "patients/PatientClipboard.h"

#include <QStringList>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString NameLine(const PatientClipFields& f)
{
    return f.fname + QLatin1Char(' ') + f.lname;
}

QString CityLine(const PatientClipFields& f)
{
    return f.city + QStringLiteral(", ") + f.province + QLatin1Char(' ') + f.postalCode;
}

QString AddressLines(const PatientClipFields& f)
{
    return f.address + kCrLf + CityLine(f) + kCrLf + f.country;
}

const QString kHomePhone = QStringLiteral("Home Phone: ");
const QString kWorkPhone = QStringLiteral("Work Phone: ");

}  // namespace

QString PatientCopyText(PatientCopyLayout layout, const PatientClipFields& f)
{
    switch (layout) {
    case PatientCopyLayout::Name:
        return NameLine(f);
    case PatientCopyLayout::Address:
        return AddressLines(f);
    case PatientCopyLayout::NameAndAddress:
        return NameLine(f) + kCrLf + AddressLines(f);
    case PatientCopyLayout::Phones:
        // Empty fields keep their lines here, which holds the count at the five CR LF that
        // ReadPastedAddress asks for.
        return NameLine(f) + kCrLf + AddressLines(f) + kCrLf + kHomePhone + f.hphone + kCrLf + kWorkPhone + f.wphone;
    case PatientCopyLayout::Full:
        break;
    }
    QString text = NameLine(f) + kCrLf + QStringLiteral("Patient ID: ") + f.patientID + kCrLf +
                   QStringLiteral("Health Card: ") + f.healthNum + QLatin1Char(' ') + f.versionCode + kCrLf;
    if (!f.dob.isEmpty())
        text += QStringLiteral("DOB: ") + f.dob + kCrLf;
    if (!f.sex.isEmpty())
        text += QStringLiteral("Sex: ") + f.sex + kCrLf;
    text += QStringLiteral("Address: ") + f.address + kCrLf;
    // The fields are tested, not the finished line, because CityLine holds a comma and blanks even
    // when all three are empty.
    if (!(f.city + f.province + f.postalCode).trimmed().isEmpty())
        text += CityLine(f) + kCrLf;
    if (!f.country.isEmpty())
        text += f.country + kCrLf;
    if (!f.hphone.isEmpty())
        text += kHomePhone + f.hphone + kCrLf;
    if (!f.wphone.isEmpty())
        text += kWorkPhone + f.wphone;
    return text;
}

std::optional<PastedAddress> ReadPastedAddress(const QString& text)
{
    if (text.count(kCrLf) != 5)
        return std::nullopt;
    // Five separators give six lines, so the indexes up to 5 exist. The name in lines[0] is passed
    // over.
    const QStringList lines = text.split(kCrLf);
    PastedAddress p;
    p.address = lines[1];
    const QString& cityLine = lines[2];
    const qsizetype comma = cityLine.indexOf(QLatin1Char(','));
    // Without a comma the positions count from the line's start, as they
    // would from a comma before it.
    p.city = comma < 0 ? QString() : cityLine.left(comma).trimmed();
    // In "Town, ON A1B 2C3" the comma is at 4, the two letters of the province start at 6 and the
    // postal code at 9. On a shorter line mid() gives empty text.
    p.province = cityLine.mid(comma + 2, 2).trimmed();
    p.postalCode = cityLine.mid(comma + 5).trimmed();
    p.country = lines[3].trimmed();
    const auto phone = [](const QString& line, const QString& label) {
        // The label is optional, so a bare number on the line is taken as well.
        return (line.startsWith(label) ? line.mid(label.size()) : line).trimmed();
    };
    p.hphone = phone(lines[4], kHomePhone);
    p.wphone = phone(lines[5], kWorkPhone);
    return p;
}
