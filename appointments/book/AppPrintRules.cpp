/*
 * Works out the texts, widths, dates and minutes that the appointment prints need, from its
 * arguments alone and without touching a printer or a query. The print code first splits providers
 * and lists dates, then takes columns from DaySheetColumns or AppListColumns, and then asks for
 * the cells of each row, whose order must match those columns. CheckTimeRow and ReadTimeRow turn
 * the same three time texts into minutes, the first strictly with flags, the second by forcing any
 * text into range.
 */
#include "appointments/book/AppPrintRules.h"

#include "claims/entry/LineCells.h"
#include "core/Validation.h"
#include "printing/modPrint.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Per layout position: whether its width is fixed, and its base width.
constexpr int kSheetPositions = 10;
// The stretching positions are 2, 3, 4 and 7, but 2 is passed over, so spare width goes to 3, 4
// and 7.
constexpr std::array<bool, kSheetPositions> kFixedWidth{true, true, false, false, false, true, true, false, true, true};
// The ten widths add up to 1000, the whole printable width in thousandths; keep that sum when
// changing one.
constexpr std::array<long, kSheetPositions> kBaseWidth{100, 40, 0, 160, 160, 60, 100, 180, 100, 100};
// This position has a base width of 0, so skipping it leaves no width to share out.
constexpr int kNotPrinted = 2;

}  // namespace

QString JoinCells(const QStringList& cells)
{
    QStringList clean = cells;
    for (QString& cell : clean)
        cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return clean.join(QLatin1Char('\t'));
}

QStringList SplitProviderList(QString& sDocs)
{
    // "4,7" becomes "4,7," and gives "4", "7" and "". An empty text becomes "," and gives two
    // empty elements.
    if (!sDocs.endsWith(QLatin1Char(',')))
        sDocs += QLatin1Char(',');
    QStringList ids = sDocs.split(QLatin1Char(','));
    for (QString& id : ids)
        id = id.trimmed();
    return ids;
}

std::vector<QDate> PrintDates(const QDate& start, const QDate& end)
{
    std::vector<QDate> dates;
    // An invalid start or end gives an empty list, and the check on d also ends the loop should
    // addDays run past the dates QDate can hold.
    for (QDate d = start; d.isValid() && end.isValid() && d <= end; d = d.addDays(1))
        dates.push_back(d);
    return dates;
}

QString AppPrintOrderBy(long sortOrder)
{
    // Appointments at the same time come longest first. The result is pasted into the SQL text, so
    // it must stay one of these fixed strings.
    return sortOrder == 1 ? QStringLiteral("PatientName Asc") : QStringLiteral("AppTime Asc,AppLength Desc");
}

std::vector<DaySheetColumn> DaySheetColumns(const std::vector<AppColumnRecord>& layout)
{
    const int positions = std::min<int>(kSheetPositions, int(layout.size()));
    long stretching = 0;
    double spare = 0;
    // The first pass must finish before any width is set, because each stretching column needs the
    // full spare width and the number of columns sharing it. With only 8 and 9 unprinted, spare is
    // 200 and stretching 3, so position 3 gets 160 + 66.67, about 226.67 before rounding.
    for (int i = 0; i < positions; ++i) {
        if (i == kNotPrinted)
            continue;
        if (!layout[size_t(i)].Print)
            spare += double(kBaseWidth[size_t(i)]);
        else if (!kFixedWidth[size_t(i)])
            ++stretching;
    }
    std::vector<DaySheetColumn> columns;
    for (int i = 0; i < positions; ++i) {
        if (i == kNotPrinted || !layout[size_t(i)].Print)
            continue;
        double width = double(kBaseWidth[size_t(i)]);
        // No division by zero: a stretching column that gets here was itself counted in the first
        // pass. When none is printed, the spare width is left unused and the sheet is narrower.
        if (!kFixedWidth[size_t(i)])
            width += spare / double(stretching);
        // Position 1 has a header of its own; the others take the layout's name.
        columns.push_back({i, i == 1 ? QStringLiteral("Len.") : layout[size_t(i)].Name, PrnRound(width)});
    }
    return columns;
}

QString DaySheetPatientCell(long patientID, const QString& bookedName, const PrintPatient& patient, bool lastNameFirst)
{
    if (patientID <= 0)
        return bookedName;
    const QString name = !patient.found ? bookedName
                         : lastNameFirst ? patient.lastName + QStringLiteral(", ") + patient.firstName
                                         : patient.firstName + QLatin1Char(' ') + patient.lastName;
    return QLatin1Char('[') + QString::number(patientID) + QStringLiteral("] ") + name;
}

std::vector<AppListColumn> AppListColumns(AppListKind kind)
{
    // Six entries in the order in which AppListRowText joins its cells; change both together. The
    // fifth information column has a blank header and gets an empty cell.
    if (kind == AppListKind::Billing)
        return {{QStringLiteral("Time"), 100},       {QStringLiteral("ID & Name"), 250}, {QStringLiteral("Health Num"), 250},
                {QStringLiteral("DOB"), 150},        {QStringLiteral("Sex"), 50},        {QStringLiteral("Ref Doc"), 250}};
    return {{QStringLiteral("Time"), 100},            {QStringLiteral("ID & Name"), 200}, {QStringLiteral("HCN & [DOB]"), 180},
            {QStringLiteral("Ph# & [Address]"), 160}, {QStringLiteral(" "), 5},           {QStringLiteral("Notes"), 350}};
}

QString InformationStatusTag(long status)
{
    if (status < 1 || status > 6)
        return {};
    return QLatin1Char('[') + AppStatusName(status) + QStringLiteral("] ");
}

QString AppListRowText(AppListKind kind, const ListAppointment& app, const PrintPatient& patient, bool patientColumn)
{
    if (!patientColumn)
        return app.time;
    if (app.patientID <= 0)
        return JoinCells({app.time, QStringLiteral("0 ") + app.bookedName, {}, {}, {}, {}});
    const QString id = QLatin1Char('[') + QString::number(app.patientID) + QStringLiteral("] ");
    // Stays empty for Billing, whose sixth cell is the referring doctor, so the row of a patient
    // not found can use it for both kinds.
    const QString notes = kind == AppListKind::Information ? InformationStatusTag(app.status) + app.notes : QString();
    if (!patient.found)
        return JoinCells({app.time, id + app.bookedName, {}, {}, {}, notes});
    const QString name = id + patient.lastName + QStringLiteral(", ") + patient.firstName;
    if (kind == AppListKind::Billing) {
        // Without a health number the version code is dropped too, so the cell never shows a code
        // alone.
        const QString health = patient.healthNum.isEmpty() ? QString() : patient.healthNum + patient.versionCode;
        return JoinCells({app.time, name, health, patient.dob, patient.sex, patient.refDoc});
    }
    QString health = patient.healthNum + patient.versionCode;
    if (!patient.dob.isEmpty())
        health += QStringLiteral(" [") + patient.dob + QLatin1Char(']');
    // The brackets and commas are printed even when the parts are empty: a patient with none of
    // them gives " [, ,]".
    const QString phone = patient.homePhone + QStringLiteral(" [") + patient.address + QStringLiteral(", ") + patient.city +
                          QLatin1Char(',') + patient.province + QLatin1Char(']');
    return JoinCells({app.time, name, health, phone, {}, notes});
}

QString RejectedName(const PrintPatient& patient, bool lastNameFirst)
{
    return lastNameFirst ? patient.lastName + QStringLiteral(", ") + patient.firstName
                         : patient.firstName + QStringLiteral("  ") + patient.lastName;
}

QString RejectedHealthCard(const PrintPatient& patient)
{
    return (patient.healthNum + QLatin1Char(' ') + patient.versionCode).trimmed();
}

const QStringList& RejectedLegendLines()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const QStringList lines{
        QStringLiteral(" 05 --- Incorrect health number - The HN is not 10 numberic digits"),
        QStringLiteral(" 15 --- Pre-assigned newborn health number"),
        QStringLiteral(" 20 --- Eligibility does not exist for this health number"),
        QStringLiteral(" 25 --- Unknown card; Invalid stripe"),
        QStringLiteral(" 50 --- Card passed validation"),
        QStringLiteral(" 51 --- Card passed validation"),
        QStringLiteral(" 52 --- Card passed validation; No response to 'notice to register'"),
        QStringLiteral(" 53 --- Card passed validation; Card is expired"),
        QStringLiteral(" 54 --- Card passed validation; Card is future dated"),
        QStringLiteral(" 55 --- Card passed validation; returned mail indicator on inactive card"),
        QStringLiteral(" 60 --- Inactive card"),
        QStringLiteral(" 65 --- Invalid version code"),
        QStringLiteral(" 70 --- Stolen card"),
        QStringLiteral(" 75 --- Cancelled or voided card"),
        QStringLiteral(" 80 --- Damaged card"),
        QStringLiteral(" 83 --- Lost card"),
        QStringLiteral(" 90 --- Information not available"),
        QStringLiteral(" 99 --- System not available"),
        QStringLiteral(" 9_ --- Health care provider/facility not authorized for HCV"),
    };
    return lines;
}

CheckedTime CheckTimeRow(const QString& hour, const QString& minutes, const QString& amPm)
{
    // "12", "30", "AM" gives 30, the same with "PM" gives 750, and "1", "15", "PM" gives 60 + 15 +
    // 720 = 795. The minutes mean a time only when both flags are set, as either part is added
    // without regard to the other.
    CheckedTime t;
    const bool pm = amPm.toUpper() == QStringLiteral("PM");
    // All digits, so a long text of them is still no hour of the day.
    const auto value = [](const QString& text) {
        // Leading zeros go first, so "007" counts as 7 and not as a long text. More than four
        // digits becomes 9999, which fails both range checks; toLong would return 0 on overflow
        // and pass as a valid hour.
        QString digits = text;
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        return digits.size() <= 4 ? digits.toLong() : 9999L;
    };
    long h = 0;
    if (IsAllDigits(hour) && value(hour) <= 23) {
        t.hourOk = true;
        h = value(hour);
        t.minutes = (h == 12 && !pm) ? 0 : h * 60;
    }
    if (IsAllDigits(minutes) && value(minutes) <= 59) {
        t.minutesOk = true;
        t.minutes += value(minutes);
    }
    // Needs hourOk, because h is still 0 after a refused hour and would otherwise count as a
    // morning hour to move.
    if (t.hourOk && h < 12 && pm)
        t.minutes += 720;
    return t;
}

long ReadTimeRow(const QString& hour, const QString& minutes, const QString& amPm)
{
    // Clamped before rounding, so no typed number can overflow.
    const auto part = [](const QString& text, double high) {
        // The limits lie one beyond the valid range, and the clamps further down bring the result
        // back into it. Halves go to the even number in the default rounding mode, so 7.5 becomes
        // 8 and 6.5 becomes 6.
        return long(std::nearbyint(std::clamp(LeadingNumber(text), -1.0, high + 1.0)));
    };
    // The first letter is enough here, whereas CheckTimeRow wants the whole "PM".
    const bool pm = amPm.left(1).toUpper() == QStringLiteral("P");
    long h = std::clamp(part(hour, 23), 0L, 23L);
    long m = part(minutes, 59);
    // Twelve is turned to 0 only without PM, so the later addition of 12 cannot touch it. "99",
    // "75", "p" ends as 23 * 60 + 59 = 1439.
    if (h == 12 && !pm)
        h = 0;
    m = std::clamp(m, 0L, 59L);
    if (h < 12 && pm)
        h += 12;
    return h * 60 + m;
}
