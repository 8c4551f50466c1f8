/*
 * Turns the patient texts handed in, or patients rows read from the database, into TAB-separated
 * rows for the print engine. The Prn variables and the column table are global state, so a print
 * sets its flags and defines its columns before its first row. A record print goes through guard,
 * progress window, job, rows and FinishRecordJob in that order; profile and history get their
 * first half from PrintPatientHeader. PrintPatientList instead walks a forward-only recordset,
 * hands each row to the brief or detailed row printer, and cleans up in its own catch blocks.
 */
#include "patients/printing/PatientPrints.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/frmWorking.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/db/Dao.h"
#include "printing/AddressLabels.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"

#include <QLocale>
#include <algorithm>
#include <optional>

namespace {

const QChar Tab = QLatin1Char('\t');
const QString CrLf = QStringLiteral("\r\n");
const QString ListDetails = QStringLiteral("Print patients");

using F = ShownPatient::Field;

// Empty strings must be passed too, because they hold their column's place: {"", "", "", country}
// lands in the fourth column, and dropping a blank cell would shift the value to the left.
QString Cells(const QStringList& cells)
{
    return cells.join(Tab);
}

// A date box in the long form; a text that is no date as it stands.
QString LongDateText(const QString& text)
{
    // Only the parse sees the trimmed text; what does not parse comes back untouched, blanks
    // included.
    if (const std::optional<QDate> d = ParseDate(text.trimmed()))
        return QLocale().toString(*d, QLocale::LongFormat);
    return text;
}

QString CityLine(const ShownPatient& p)
{
    return p[F::City] + QStringLiteral(", ") + p[F::Province] + QStringLiteral("  ") + p[F::PostalCode];
}

// The six leading digits of a doctor box, or nothing for a typed name.
std::optional<QString> DoctorNumber(const QString& box)
{
    // "123456 Smith" gives 123456, while a typed "Smith, J" fails the digit test and gives
    // nothing, so callers skip the address lookup.
    const QString number = box.left(6);
    if (IsAllDigits(number))
        return number;
    return std::nullopt;
}

// A record print that ends before EndPrint leaves no job and no progress
// window behind: the caller only reports.
class RecordPrintGuard {
public:
    RecordPrintGuard() = default;
    RecordPrintGuard(const RecordPrintGuard&) = delete;
    RecordPrintGuard& operator=(const RecordPrintGuard&) = delete;
    // Runs on an early return as well as on an exception. When PrintPatientHeader throws, its own
    // guard and then its caller's both get here, so AbortPrint and UnloadForm are called twice for
    // one failure and must go on tolerating that.
    ~RecordPrintGuard()
    {
        if (m_done)
            return;
        AbortPrint();
        UnloadForm<frmWorking>();
    }
    void Done() { m_done = true; }

private:
    bool m_done = false;
};

// The flags are set anew for each job because they outlive it: a patient list leaves
// PrnHeaderOnEachPage true and PrnDC reset. They have to stand before PrintReportHeading, which
// starts the output.
void StartRecordJob(const QString& title)
{
    PrnDC = PrinterSetupDC;
    PrnHeaderOnEachPage = false;
    PrnPageNumbers = true;
    PrintReportHeading(title, QString(), true);
}

// Done comes after EndPrint, so a job that fails while ending is still aborted by the guard. From
// then on the guard does nothing, which is why the progress window is closed here by hand.
void FinishRecordJob(RecordPrintGuard& guard)
{
    EndPrint();
    guard.Done();
    UnloadForm<frmWorking>();
}

QString PrintedText(const dao::Recordset& rs, const char* column)
{
    return FieldText(rs.Fields(QString::fromLatin1(column)));
}

// A print's columns: header, left, width, alignment (0 left, 1 right, 2 centre).
struct ColumnSpec {
    const char* header;
    // Positions share one scale across the page: in each table below, the last column's left plus
    // width comes to 1000.
    long left, width, align;
};

// N is deduced from the array, so a table can grow without a count to keep in step. The old
// columns are cleared first, since AddColumn would otherwise append to those of the previous
// block. AddColumn takes the left edge last, unlike the order in ColumnSpec.
template <size_t N>
void DefineColumns(const ColumnSpec (&columns)[N])
{
    ClearColumns();
    for (const ColumnSpec& c : columns)
        AddColumn(QString::fromLatin1(c.header), c.width, c.align, c.left);
}

// Two label and value pairs side by side: right-aligned labels end at 190 and 690, and their
// values start 10 further on, at 200 and 700.
constexpr ColumnSpec PatientBlockColumns[] = {{"", 0, 190, 1}, {"", 200, 300, 0}, {"", 500, 190, 1}, {"", 700, 300, 0}};
constexpr ColumnSpec SheetColumns[] = {{"", 0, 200, 1}, {"", 250, 750, 0}};
// Nine columns for the nine cells of a history line, in the grid's order; a column added to one
// must be added to the other.
constexpr ColumnSpec HistoryColumns[] = {
    {"Doc.", 0, 80, 0},   {"Account", 80, 125, 0}, {"Claim Type", 205, 125, 0}, {"Service", 330, 100, 2},
    {"Diag.", 430, 80, 2}, {"Date", 510, 130, 1},   {"Fee", 640, 130, 1},        {"Paid", 770, 130, 1},
    {"Status", 900, 100, 2}};
constexpr ColumnSpec BriefListColumns[] = {{"ID", 0, 90, 1},           {"Name", 100, 280, 0},
                                           {"Health Card No.", 380, 180, 0}, {"D.O.B", 560, 120, 0},
                                           {"Home Phone", 680, 160, 0},   {"Work Phone", 840, 160, 0}};
constexpr ColumnSpec DetailedListColumns[] = {
    {"ID", 0, 90, 1}, {"Name / HIN-DOB", 100, 300, 0}, {"Address", 400, 400, 0}, {"Phone Home/Work", 800, 200, 0}};

}  // namespace

// --- the record prints ----------------------------------------------------------------------------

void PrintPatientHeader(const ShownPatient& p, const QString& title, long progressMax)
{
    RecordPrintGuard guard;
    ShowProgress(0, progressMax, QStringLiteral("Printing ") + title, 0);
    StartRecordJob(title);
    DefineColumns(PatientBlockColumns);
    PrintRow(Cells({QStringLiteral("Patient ID:"), p[F::PatientID], QString(), QString()}));
    PrintRow(Cells({QStringLiteral("Name:"), p[F::FName] + QStringLiteral(" ") + p[F::LName],
                    QStringLiteral("Address:"), p[F::Address]}));
    PrintRow(Cells({QStringLiteral("Date of Birth:"),
                    LongDateText(p[F::DOB]) + QStringLiteral(" (") + AgeText(p[F::DOB]) + QStringLiteral(")"), QString(),
                    CityLine(p)}));
    PrintRow(Cells({QStringLiteral("Health Card Num.:"), p[F::HealthNum] + QStringLiteral(" ") + p[F::VersionCode],
                    QString(), p[F::Country]}));
    PrintRow(Cells({QStringLiteral("Home Phone:"), p[F::HPhone], QStringLiteral("Referring Doctor:"), p[F::RefDoc]}));
    PrintRow(Cells({QStringLiteral("Work Phone:"), p[F::WPhone], QStringLiteral("Family Doctor:"), p[F::FamDoc]}));
    PrintRow(QStringLiteral("Notes:") + CrLf + p.notes);
    PrintRule(PrnRuleHeight);
    // Done without EndPrint hands the open job over. Callers therefore create their own guard
    // before calling, so that the job is covered without a gap.
    guard.Done();
}

void PrintPatientProfile(const ShownPatient& patient, const std::vector<ProfileRow>& rows)
{
    RecordPrintGuard guard;
    // The size is converted before 1 is taken off: with no rows the unsigned 0 - 1 would wrap
    // round to a huge number.
    PrintPatientHeader(patient, QStringLiteral("Patient Profile"), long(rows.size()) - 1);
    frmWorking& working = FormInstance<frmWorking>();
    QString section;
    for (const ProfileRow& row : rows) {
        // Tested before the section, so a section whose messages are all blank gets no heading
        // either.
        if (!row.message.trimmed().isEmpty()) {
            // Compares with the last heading printed, so the rows must arrive grouped: sections A,
            // B, A would print the heading A twice. As section starts empty, leading rows without
            // a section name print no heading.
            if (row.section != section) {
                section = row.section;
                PrnBold = true;
                PrnUnderline = true;
                // The bold and underline flags are global and need SetPrintFont to take effect,
                // hence the call after switching them on and again after switching them off;
                // without the second, the messages would print as headings.
                SetPrintFont();
                PrnY = PrnRound(PrnY + PrnLineHeight / 2.0);
                PrintText(section, 0, 50);
                CheckPageBreak();
                PrnBold = false;
                PrnUnderline = false;
                SetPrintFont();
            }
            PrintText(row.message, 0, 0);
            CheckPageBreak();
        }
        // Blank rows step too, because the bar's maximum was worked out from the full row count.
        working.StepOne();
    }
    FinishRecordJob(guard);
}

void PrintServiceHistory(const ShownPatient& patient, bool gridShown, const std::vector<QStringList>& lines)
{
    // Leaves before the guard exists, so neither a job nor a progress window is touched.
    if (!gridShown)
        return;
    RecordPrintGuard guard;
    PrintPatientHeader(patient, QStringLiteral("Service History"), long(lines.size()) - 1);
    frmWorking& working = FormInstance<frmWorking>();
    // Replaces the patient block's columns, which is possible only now that PrintPatientHeader has
    // printed its rows.
    DefineColumns(HistoryColumns);
    PrnY += PrnLineHeight;
    PrintColumnHeaders();
    PrintRule(PrnRuleHeight);
    for (const QStringList& line : lines) {
        PrintRow(line.join(Tab));
        working.StepOne();
    }
    PrintRule(PrnRuleHeight);
    PrintText(QString::number(lines.size()) + QStringLiteral(" item(s)."), 0, 0);
    FinishRecordJob(guard);
}

// Catches its own exceptions so that a failed lookup costs only these rows: the general
// information sheet carries on, and its guard does not throw the job away.
void PrintRefDoc(const QString& providerNum)
{
    try {
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select Address, Address2, City, Province, PostalCode, Phone, Fax From doctorsother "
                           "Where ProviderNum=?"),
            QVariantList{providerNum}, dao::dbOpenForwardOnly);
        if (rs->EOF_())
            return;
        // The leading TAB leaves the label column empty and puts the text under the doctor's name.
        // Empty texts take no line.
        const auto row = [](const QString& text) {
            if (!text.isEmpty())
                PrintRow(Tab + text);
        };
        row(PrintedText(*rs, "Address"));
        row(PrintedText(*rs, "Address2"));
        const QString city = PrintedText(*rs, "City");
        // The city decides for the whole line: without it, province and postal code are left out
        // as well.
        if (!city.isEmpty())
            row(city + QStringLiteral(" ") + PrintedText(*rs, "Province") + QStringLiteral(" ") + PrintedText(*rs, "PostalCode"));
        const QString phone = PrintedText(*rs, "Phone");
        const QString fax = PrintedText(*rs, "Fax");
        // Both numbers give "Phone: 555-0100 - Fax: 555-0101", a fax alone gives "Fax: 555-0101"
        // without the dash, and neither leaves an empty text that row drops.
        QString phones = phone.isEmpty() ? QString() : QStringLiteral("Phone: ") + phone;
        if (!fax.isEmpty())
            phones += (phones.isEmpty() ? QString() : QStringLiteral(" - ")) + QStringLiteral("Fax: ") + fax;
        row(phones);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("PrintRefDoc"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("PrintRefDoc"));
    }
}

void PrintGeneralInformation(const ShownPatient& p)
{
    RecordPrintGuard guard;
    ShowProgress(0, 1, QStringLiteral("Printing General Information"), 0);
    StartRecordJob(QStringLiteral("General Patient Information"));
    DefineColumns(SheetColumns);
    const auto row = [](const QString& label, const QString& value) { PrintRow(label + Tab + value); };
    row(QStringLiteral("Patient ID:"), p[F::PatientID]);
    QString card = p[F::HealthNum];
    if (!p[F::VersionCode].isEmpty())
        card += QStringLiteral(" ") + p[F::VersionCode];
    // The expiry date prints as typed; IsDate only decides whether it appears at all.
    if (IsDate(p[F::ExpiryDate]))
        card += QStringLiteral(" (Expiry date: ") + p[F::ExpiryDate] + QStringLiteral(")");
    row(QStringLiteral("Health Card Num.:"), card);
    row(QStringLiteral("Name:"), p[F::FName] + QStringLiteral(" ") + p[F::LName]);
    row(QStringLiteral("Date of Birth:"),
        FormatShortDate(p[F::DOB]) + QStringLiteral(" (") + AgeText(p[F::DOB]) + QStringLiteral(")"));
    row(QStringLiteral("Sex:"), p[F::Sex]);
    row(QStringLiteral("Address:"), p[F::Address]);
    row(QString(), CityLine(p));
    row(QString(), p[F::Country]);
    row(QStringLiteral("Home Phone:"), p[F::HPhone]);
    row(QStringLiteral("Work Phone:"), p[F::WPhone]);
    row(QStringLiteral("Referring Doctor:"), p[F::RefDoc]);
    if (const auto number = DoctorNumber(p[F::RefDoc]))
        PrintRefDoc(*number);
    row(QStringLiteral("Family Doctor:"), p[F::FamDoc]);
    if (const auto number = DoctorNumber(p[F::FamDoc]))
        PrintRefDoc(*number);
    if (!p[F::FacilityNum].trimmed().isEmpty())
        row(QStringLiteral("Facility Num.:"), p[F::FacilityNum]);
    if (!p[F::AdmitDate].trimmed().isEmpty())
        row(QStringLiteral("Admit Date:"), p[F::AdmitDate]);
    PrintRule(PrnRuleHeight);
    PrintText(QStringLiteral("Notes:"), 0, 0);
    PrintText(p.notes, 0, 0);
    FormInstance<frmWorking>().StepOne();
    FinishRecordJob(guard);
}

// --- the lists ------------------------------------------------------------------------------------

QString PatientListName(const QString& firstName, const QString& lastName)
{
    // The index counts from zero, so element 2 is Option3.
    if (gOptions[2])
        return JoinedName(lastName, firstName, QStringLiteral(", "));
    return JoinedName(firstName, lastName, QStringLiteral("  "));
}

// findWhere goes into the statement as it stands, so it must be empty or a complete Where clause
// without an Order By of its own. The list and the mailing labels both use this statement and so
// come out in the same order.
QString PatientListSql(const QString& findWhere)
{
    return QStringLiteral("Select * From patients ") + findWhere + QStringLiteral(" Order By LName,FName");
}

namespace {

// A doctor's line text: number + " - " + salutation and name, the number
// alone when no referring doctor has it; empty for an empty number.
QString ListDoctorText(const QString& stored)
{
    // An empty number returns before any query. Otherwise this costs one lookup per doctor, up to
    // two for each patient of the detailed list.
    const QString number = stored.trimmed();
    if (number.isEmpty())
        return number;
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select Salutation, FName, LName From doctorsother Where ProviderNum=?"), QVariantList{number},
        dao::dbOpenForwardOnly);
    if (rs->EOF_())
        return number;
    return number + QStringLiteral(" - ") + PrintedText(*rs, "Salutation") + QStringLiteral(" ") + PrintedText(*rs, "FName") +
           QStringLiteral(" ") + PrintedText(*rs, "LName");
}

void PrintBriefPatient(const dao::Recordset& rs)
{
    // Trimming the joined card text keeps a missing number or version code from leaving a stray
    // blank.
    PrintRow(Cells({PrintedText(rs, "PatientID"), PatientListName(PrintedText(rs, "FName"), PrintedText(rs, "LName")),
                    (PrintedText(rs, "HealthNum") + QStringLiteral(" ") + PrintedText(rs, "VersionCode")).trimmed(),
                    FormatShortDate(rs.Fields(QStringLiteral("DOB"))), PrintedText(rs, "HPhone"), PrintedText(rs, "WPhone")}));
}

void PrintDetailedPatient(const dao::Recordset& rs)
{
    PrintRow(Cells({PrintedText(rs, "PatientID"), PatientListName(PrintedText(rs, "FName"), PrintedText(rs, "LName")),
                    PrintedText(rs, "Address"), PrintedText(rs, "HPhone")}));
    PrintRow(Cells({QString(), (PrintedText(rs, "HealthNum") + QStringLiteral(" ") + PrintedText(rs, "VersionCode")).trimmed(),
                    PrintedText(rs, "City") + QStringLiteral(", ") + PrintedText(rs, "Province") + QStringLiteral("  ") +
                        PrintedText(rs, "PostalCode"),
                    PrintedText(rs, "WPhone")}));
    // The birth date stands on row two's last line, after the health number.
    PrnY -= PrnLineHeight;
    // 280 lies inside the second column, which runs from 100 to 400, so the card number has the
    // 180 before it. Printing moves PrnY down again, and the doctors start below both rows.
    PrintText(FormatShortDate(rs.Fields(QStringLiteral("DOB"))), 0, 280);
    const QString referring = ListDoctorText(PrintedText(rs, "RefDoc"));
    const QString family = ListDoctorText(PrintedText(rs, "FamDoc"));
    if (!referring.isEmpty() && !family.isEmpty()) {
        // Side by side: the referring doctor breaks short of the family doctor.
        const long top = PrnY;
        PrintTextInSpan(QStringLiteral("Referring doctor: ") + referring, 100, 440);
        const long below = PrnY;
        PrnY = top;
        PrintText(QStringLiteral("Family doctor: ") + family, 0, 550);
        // Continues below the longer text: if the referring doctor wraps to three lines and the
        // family doctor needs one, the notes start after the third.
        PrnY = std::max(PrnY, below);
    } else if (!referring.isEmpty()) {
        PrintText(QStringLiteral("Referring doctor: ") + referring, 0, 100);
    } else if (!family.isEmpty()) {
        PrintText(QStringLiteral("Family doctor: ") + family, 0, 550);
    }
    const QString notes = PrintedText(rs, "Notes");
    if (!notes.trimmed().isEmpty())
        PrintText(QStringLiteral("Notes: ") + notes, 0, 0);
    PrintRule(PrnRuleHeight);
}

}  // namespace

bool PrintPatientList(const QString& findWhere, PatientListKind kind)
{
    // Keeps the catch blocks from unloading a progress window that ShowProgress never finished
    // opening.
    bool progressShown = false;
    try {
        ShowProgress(0, 1, QStringLiteral("Printing Patient List"), 0);
        progressShown = true;
        PrnHeaderOnEachPage = true;
        PrnPageNumbers = true;
        // The program's current printer, whatever the print setup chose.
        PrnDC.reset();
        BeginPrint(QString());
        ApplyPrintSettings();
        PrnTitle = QStringLiteral("Patient List - Print Date: ") + FormatShortDate(QVariant(Today()));
        long expected = 0;
        {
            // The bar's full length: a forward-only read cannot tell its count.
            auto count = OpenMainRecordset(QStringLiteral("Select Count(*) From patients ") + findWhere,
                                           dao::dbOpenForwardOnly);
            expected = NullToLong(count->Fields(0));
        }
        auto rs = OpenMainRecordset(PatientListSql(findWhere), dao::dbOpenForwardOnly);
        const bool detailed = kind == PatientListKind::Detailed;
        if (detailed)
            DefineColumns(DetailedListColumns);
        else
            DefineColumns(BriefListColumns);
        // The bar moves once per 4 brief or 8 detailed patients: ten brief ones update it at 4 and
        // 8, and the last two finish without a step.
        const long step = detailed ? 8 : 4;
        long printed = 0;
        for (; !rs->EOF_(); rs->MoveNext()) {
            if (detailed)
                PrintDetailedPatient(*rs);
            else
                PrintBriefPatient(*rs);
            ++printed;
            if (printed % step == 0) {
                frmWorking& working = FormInstance<frmWorking>();
                // Patients added between the count and the read can push printed past expected;
                // raising Max first keeps the position within the bar.
                working.Max = double(std::max(expected, printed));
                working.StepTo(double(printed));
            }
        }
        rs.reset();
        PrintRule(PrnRuleHeight);
        PrintText(QString::number(printed) + QStringLiteral(" patients."), 0, 0);
        EndPrint();
        UnloadForm<frmWorking>();
        return true;
    } catch (const AppError& e) {
        // The job and the window go before the report, so no half-finished print stays open behind
        // the message.
        AbortPrint();
        if (progressShown)
            UnloadForm<frmWorking>();
        ReportError(e, ListDetails);
    } catch (const std::exception& e) {
        AbortPrint();
        if (progressShown)
            UnloadForm<frmWorking>();
        ReportError(e, ListDetails);
    }
    return false;
}

bool PrintPatientMailingLabels(const QString& findWhere)
{
    try {
        // As for the list, drops a printer left by an earlier record print, so the labels go to
        // the current one.
        PrnDC.reset();
        PrintMailingLabels(PatientListSql(findWhere));
        return true;
    } catch (const AppError& e) {
        ReportError(e, ListDetails);
    } catch (const std::exception& e) {
        ReportError(e, ListDetails);
    }
    return false;
}
