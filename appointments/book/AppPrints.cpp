/*
 * Prints appointments from the database as a day sheet, a billing list or an information list, and
 * separately the list of patients with rejected cards. The first three share RunAppointmentPrint,
 * which goes through each provider and date, counts the matching rows and has PrintReport print
 * one report where there are some. The layout of the page lives in shared Prn variables, so a
 * report must set them, begin the print, add its columns, print its rows and end the print in that
 * order. Failures are caught in the outer functions, which abort the print before reporting.
 */
#include "appointments/book/AppPrints.h"

#include "appointments/book/AppPrintRules.h"
#include "appointments/details/modApp.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/frmWorking.h"
#include "core/modDatabase.h"
#include "core/modLookups.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"

#include <QLocale>
#include <QVariant>

namespace {

enum class AppPrintKind { DaySheet, Billing, Information };

// The words of a print: its name in failure details and the closing
// message's title, and the start of its progress caption.
struct AppPrintWords {
    QString name;
    QString progress;
};

// Billing and Information share their words, so a failure's details do not tell the two apart.
AppPrintWords WordsOf(AppPrintKind kind)
{
    if (kind == AppPrintKind::DaySheet)
        return {QStringLiteral("Print Appointments"), QStringLiteral("Printing Appointments For ")};
    return {QStringLiteral("Print appointments"), QStringLiteral("Printing appointments For ")};
}

QString Text(const dao::Recordset& rs, const QString& field)
{
    return FieldText(rs.Fields(field));
}

PrintPatient ReadPrintPatient(long patientID)
{
    PrintPatient p;
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select LName, FName, HealthNum, VersionCode, DOB, Sex, RefDoc, HPhone, WPhone, Address, City, "
                       "Province From patients Where PatientID=?"),
        QVariantList{qlonglong(patientID)}, dao::dbOpenForwardOnly);
    // No row leaves every field empty and found false, which the cell functions take as the sign
    // to use the booked name.
    if (rs->EOF_())
        return p;
    p.found = true;
    p.lastName = Text(*rs, QStringLiteral("LName"));
    p.firstName = Text(*rs, QStringLiteral("FName"));
    p.healthNum = Text(*rs, QStringLiteral("HealthNum"));
    p.versionCode = Text(*rs, QStringLiteral("VersionCode"));
    p.dob = FormatShortDate(rs->Fields(QStringLiteral("DOB")));
    // Tests the field itself, so that a null date ends as an empty text whatever the formatting
    // made of it; AppListRowText leaves out the brackets on an empty dob.
    if (rs->Fields(QStringLiteral("DOB")).isNull())
        p.dob.clear();
    p.sex = Text(*rs, QStringLiteral("Sex"));
    p.refDoc = Text(*rs, QStringLiteral("RefDoc"));
    p.homePhone = Text(*rs, QStringLiteral("HPhone"));
    p.workPhone = Text(*rs, QStringLiteral("WPhone"));
    p.address = Text(*rs, QStringLiteral("Address"));
    p.city = Text(*rs, QStringLiteral("City"));
    p.province = Text(*rs, QStringLiteral("Province"));
    return p;
}

// A print that failed half-way is thrown away and its progress window closed
// before the failure is told.
void EndFailedAppPrint(bool progressShown)
{
    // Runs even when no print was begun, as after a date that cannot be read, so AbortPrint has to
    // cope with that.
    AbortPrint();
    if (progressShown)
        UnloadForm<frmWorking>();
}

// Where a run stands, for the failure's details.
struct PrintPlace {
    // The doctor and date follow the loops of the run, and the statement is replaced before each
    // query, so a failure quotes the one being worked on.
    QString doctor;
    QString date;
    QString statement;
    QString details(const QString& name) const
    {
        return name + QStringLiteral("\r\nDoctor: ") + doctor + QStringLiteral("\r\nDate: ") + date +
               QStringLiteral("\r\n") + statement;
    }
};

// The font is set again after the colour, just as after each change of PrnItalic.
void SetColor(long color)
{
    PrnColor = color;
    SetPrintFont();
}

// One report: the rows of one provider on one date, already counted (n > 0).
void PrintReport(AppPrintKind kind, PrintPlace& place, const QDate& date, const QString& condition,
                 const QVariantList& values)
{
    const AppointmentSettings& s = gAppBookSettings;
    // Set for every report, because PrintRejectedPatients resets PrnDC to the default.
    PrnDC = PrinterSetupDC;
    PrnHeaderOnEachPage = true;
    PrnPageNumbers = true;
    PrnTitle = QStringLiteral("Appointments for ") + DoctorName(place.doctor) + QStringLiteral(" (") + place.doctor +
               QStringLiteral(") on ") + QLocale().toString(date, QLocale::LongFormat);
    BeginPrint(QString());
    ApplyPrintSettings();

    std::vector<DaySheetColumn> sheetColumns;
    // A day sheet gets Information here too, but the value is read only in the branches for the
    // two lists.
    const AppListKind listKind = kind == AppPrintKind::Billing ? AppListKind::Billing : AppListKind::Information;
    if (kind == AppPrintKind::DaySheet) {
        // Kept for the row loop, which must build its cells in exactly this order.
        sheetColumns = DaySheetColumns(gAppColumns);
        for (const DaySheetColumn& c : sheetColumns)
            AddColumn(c.header, c.width, 0);
    } else {
        for (const AppListColumn& c : AppListColumns(listKind))
            AddColumn(c.header, c.width, 0);
    }
    // An entry the layout does not hold prints, as LoadColumns gives it.
    const auto printed = [](int position) {
        return position >= int(gAppColumns.size()) || gAppColumns[size_t(position)].Print;
    };
    // Position 3 is the patient column. When it is off, the lists shrink to the time alone and no
    // patient is looked up.
    const bool patientColumn = printed(3);
    // The rejected-card list reads its name order from another entry, gOptions[2], so the two
    // prints can differ.
    const bool lastNameFirst = gOptions[7];

    // The same condition and values as the count, so the rows match the number the progress window
    // was sized for, unless the table changes in between.
    place.statement = QStringLiteral("Select * ") + condition + QStringLiteral(" Order By ") +
                      AppPrintOrderBy(s.iAppSortOrder);
    auto rs = gMainDb->OpenRecordset(place.statement, values, dao::dbOpenForwardOnly);
    frmWorking& progress = FormInstance<frmWorking>();
    // The steps add up to the n + 3 given to ShowProgress: one here, one for each row, one after
    // the total and one after the close. Five rows make eight.
    progress.StepOne();
    long count = 0;
    long rows = 0;
    // The extra space between rows: a line height of 1.0 gives none, 1.5 gives half a line. Taken
    // after ApplyPrintSettings, in case the settings change PrnLineHeight.
    const long gap = [&] { return PrnRound((s.dLineHeight - 1.0) * double(PrnLineHeight)); }();
    while (!rs->EOF_()) {
        // On the day sheet count leaves out blocked time, so blocked rows ahead of the first
        // appointment get no gap; in the lists every row after the first gets one.
        const bool spaced = kind == AppPrintKind::DaySheet ? count > 0 : rows > 0;
        if (spaced)
            PrnY += gap;
        const SlotTypeRecord& slot = SlotTypeEntry(NullToLong(rs->Fields(QStringLiteral("SlotType"))));
        const QString time = MinutesToTime(NullToLong(rs->Fields(QStringLiteral("AppTime"))));
        const long patientID = NullToLong(rs->Fields(QStringLiteral("PatientID")));
        const QString bookedName = Text(*rs, QStringLiteral("PatientName"));
        const QString notes = Text(*rs, QStringLiteral("Notes"));
        // Only the day sheet treats blocked time apart; in the lists such a row prints and counts
        // like any other.
        if (kind == AppPrintKind::DaySheet && slot.Type != 0) {
            // Blocked time: its start and length, its notes centred in italics on the same line.
            PrintRow(JoinCells({time, Text(*rs, QStringLiteral("AppLength"))}));
            PrnItalic = true;
            SetPrintFont();
            // Goes back up over the row just printed, so the notes land beside its time and
            // length.
            PrnY -= PrnLineHeight;
            PrintText(notes, 2, 160);
            PrnItalic = false;
            SetPrintFont();
        } else if (kind == AppPrintKind::DaySheet) {
            if (s.bPrintColor)
                SetColor(slot.Color);
            PrintPatient patient;
            // Saves a query when there is no patient or no column to show one. The patient then
            // stays empty, and so does the home phone used as a fallback below.
            if (patientID > 0 && patientColumn)
                patient = ReadPrintPatient(patientID);
            const QString phone = Text(*rs, QStringLiteral("PatientPhone"));
            QStringList cells;
            for (const DaySheetColumn& c : sheetColumns) {
                // One cell for each printed column, in the order the columns were added. Position
                // 2 never occurs, so the default case is position 9.
                switch (c.position) {
                case 0: cells << time; break;
                case 1: cells << Text(*rs, QStringLiteral("AppLength")); break;
                case 3: cells << DaySheetPatientCell(patientID, bookedName, patient, lastNameFirst); break;
                // The phone noted with the appointment wins over the patient's home phone.
                case 4: cells << (phone.isEmpty() ? patient.homePhone : phone); break;
                case 5: cells << slot.QuickCode; break;
                case 6: cells << AppStatusName(NullToLong(rs->Fields(QStringLiteral("Status")))); break;
                case 7: cells << notes; break;
                case 8: cells << Text(*rs, QStringLiteral("ServiceCode")); break;
                default: cells << Text(*rs, QStringLiteral("DiagCode")); break;
                }
            }
            PrintRow(JoinCells(cells));
            ++count;
        } else {
            if (s.bPrintColor)
                SetColor(slot.Color);
            PrintPatient patient;
            if (patientID > 0 && patientColumn)
                patient = ReadPrintPatient(patientID);
            ListAppointment app{time, patientID, bookedName, NullToLong(rs->Fields(QStringLiteral("Status"))), notes};
            PrintRow(AppListRowText(listKind, app, patient, patientColumn));
            ++count;
        }
        ++rows;
        PrintRule(1);
        rs->MoveNext();
        progress.StepOne();
    }
    // Back to colour 0, so the closing rule and total do not take the colour of the last slot.
    if (s.bPrintColor)
        SetColor(0);
    PrintRule(PrnRuleHeight);
    // On the day sheet this can be less than the rows printed, since blocked time is not counted.
    PrintText(QString::number(count) + QStringLiteral(" appointment(s)."), 0, 0);
    progress.StepOne();
    EndPrint();
    rs->Close();
    progress.StepOne();
}

// Each pair of provider and date with appointments becomes a print of its own. The first failure
// ends the whole run, and the remaining pairs are not tried.
void RunAppointmentPrint(AppPrintKind kind, QString& sDocs, const QString& sStartDate, const QString& sEndDate,
                         long iStartTime, long iEndTime)
{
    const AppPrintWords words = WordsOf(kind);
    PrintPlace place;
    bool progressShown = false;
    long total = 0;
    try {
        // The empty element at the end of the list goes through the same count query and is passed
        // over when nothing matches it.
        const QStringList doctors = SplitProviderList(sDocs);
        // The text as given, so that a failure to read the dates can still show it; the loop
        // replaces it with each date.
        place.date = sStartDate;
        const std::optional<QDate> start = ParseDate(sStartDate);
        const std::optional<QDate> end = ParseDate(sEndDate);
        // RaiseError must not return, because both dates are dereferenced right after it.
        if (!start || !end)
            RaiseError(13, QStringLiteral("Type mismatch"), words.name);
        const std::vector<QDate> dates = PrintDates(*start, *end);
        for (const QString& doctor : doctors) {
            place.doctor = doctor;
            for (const QDate& date : dates) {
                place.date = FormatShortDate(QVariant(date));
                // Both time limits are included: 540 to 720 also takes an appointment that starts
                // at 720. The four marks are filled in the order of values, so change the two
                // together.
                const QString condition = QStringLiteral(
                    " From appointments Where DoctorID=? And AppDate=? And AppTime>=? And AppTime<=?");
                const QVariantList values{doctor, date, qlonglong(iStartTime), qlonglong(iEndTime)};
                place.statement = condition;
                // Counting first avoids an empty report with only a title and headers, and gives
                // the progress window its length.
                const long n = NullToLong(
                    gMainDb->OpenRecordset(QStringLiteral("Select Count(*)") + condition, values, dao::dbOpenForwardOnly)
                        ->Fields(0));
                total += n;
                if (n == 0)
                    continue;
                ShowProgress(0, n + 3, words.progress + doctor);
                // Set only while the window is open, so that the failure path knows whether there
                // is one to unload.
                progressShown = true;
                PrintReport(kind, place, date, condition, values);
                UnloadForm<frmWorking>();
                progressShown = false;
            }
        }
    } catch (const AppError& e) {
        EndFailedAppPrint(progressShown);
        ReportError(e, place.details(words.name));
        return;
    } catch (const std::exception& e) {
        EndFailedAppPrint(progressShown);
        ReportError(e, place.details(words.name));
        return;
    }
    // Also the outcome when the start date is after the end date, as there are then no dates to go
    // through. A failed run has returned before this point.
    if (total == 0)
        MsgBox(QStringLiteral("No appointments to print."), vbExclamation, words.name);
}

}  // namespace

void PrintAppointments(QString& sDocs, const QString& sStartDate, const QString& sEndDate, long iStartTime,
                       long iEndTime)
{
    RunAppointmentPrint(AppPrintKind::DaySheet, sDocs, sStartDate, sEndDate, iStartTime, iEndTime);
}

void PrintAppointmentsBilling(QString& sDocs, const QString& sStartDate, const QString& sEndDate, long iStartTime,
                              long iEndTime)
{
    RunAppointmentPrint(AppPrintKind::Billing, sDocs, sStartDate, sEndDate, iStartTime, iEndTime);
}

void PrintAppointmentsInformation(QString& sDocs, const QString& sStartDate, const QString& sEndDate,
                                  long iStartTime, long iEndTime)
{
    RunAppointmentPrint(AppPrintKind::Information, sDocs, sStartDate, sEndDate, iStartTime, iEndTime);
}

// Reads the patient IDs of the day's appointments for the listed providers, then looks up each
// patient and prints those whose Status is 2, followed by a count and the legend.
void PrintRejectedPatients(const QString& sDoctorList, const QString& dateText)
{
    // Declared outside the try so the handlers can quote the last query; it is still empty when
    // the date cannot be read.
    QString statement;
    try {
        const std::optional<QDate> date = ParseDate(dateText);
        if (!date)
            RaiseError(13, QStringLiteral("Type mismatch"), QStringLiteral("Print Rejected"));
        // The program's current printer, whatever the print setup chose.
        PrnDC = {};
        PrnHeaderOnEachPage = true;
        PrnPageNumbers = true;
        BeginPrint(QString());
        ApplyPrintSettings();
        PrnTitle = QStringLiteral("Rejected Patient HCN Validation List for ") + sDoctorList + QStringLiteral(" (") +
                   dateText + QStringLiteral(") - Print Date: ") + FormatShortDate(QVariant(Today()));
        // The last argument is where the column starts: Name starts at 100 and is 250 wide, so the
        // next starts at 350. A changed width moves every start after it.
        AddColumn(QStringLiteral("ID"), 90, 1, 0);
        AddColumn(QStringLiteral("Name"), 250, 0, 100);
        AddColumn(QStringLiteral("Health Card No."), 200, 0, 350);
        AddColumn(QStringLiteral("D.O.B"), 100, 0, 550);
        AddColumn(QStringLiteral("Home Phone"), 150, 0, 650);
        AddColumn(QStringLiteral("Work Phone"), 150, 0, 800);
        AddColumn(QStringLiteral("Code"), 60, 0, 950);

        // The date comes first because its mark stands first in the statement; the provider IDs
        // follow.
        QVariantList values{*date};
        QStringList marks;
        // Marks and values grow together: "3,8" gives "DoctorID=? Or DoctorID=?" and three values
        // with the date. An empty list still splits into one empty element, so the brackets in the
        // SQL are never empty.
        for (const QString& id : sDoctorList.split(QLatin1Char(','))) {
            values << id.trimmed();
            marks << QStringLiteral("DoctorID=?");
        }
        statement = QStringLiteral("Select PatientID From appointments Where AppDate=? And (") +
                    marks.join(QStringLiteral(" Or ")) + QLatin1Char(')');
        auto rs = gMainDb->OpenRecordset(statement, values, dao::dbOpenForwardOnly);
        long count = 0;
        const bool lastNameFirst = gOptions[2];
        // MoveNext sits in the loop header so that each continue below still goes on to the next
        // appointment.
        for (; !rs->EOF_(); rs->MoveNext()) {
            const long patientID = NullToLong(rs->Fields(0));
            if (patientID == 0)
                continue;
            // The appointment query is already open, so overwriting its text only changes what a
            // failure quotes.
            statement = QStringLiteral("Select PatientID, LName, FName, HealthNum, VersionCode, DOB, HPhone, WPhone, "
                                       "Status, Response From patients Where PatientID=?");
            auto p = gMainDb->OpenRecordset(
                statement,
                QVariantList{qlonglong(patientID)}, dao::dbOpenForwardOnly);
            // The end of the recordset is tested first, so no field is read from a patient that is
            // gone.
            if (p->EOF_() || NullToLong(p->Fields(QStringLiteral("Status"))) != 2)
                continue;
            // Holds just the four fields that RejectedName and RejectedHealthCard read; found
            // stays false, and neither looks at it.
            PrintPatient patient;
            patient.lastName = Text(*p, QStringLiteral("LName"));
            patient.firstName = Text(*p, QStringLiteral("FName"));
            patient.healthNum = Text(*p, QStringLiteral("HealthNum"));
            patient.versionCode = Text(*p, QStringLiteral("VersionCode"));
            const QVariant dob = p->Fields(QStringLiteral("DOB"));
            ++count;
            // Seven cells in the order of the seven columns above; a null date of birth leaves its
            // cell empty so the later ones keep their places.
            PrintRow(JoinCells({QString::number(patientID), RejectedName(patient, lastNameFirst),
                                RejectedHealthCard(patient), dob.isNull() ? QString() : FormatShortDate(dob),
                                Text(*p, QStringLiteral("HPhone")), Text(*p, QStringLiteral("WPhone")),
                                Text(*p, QStringLiteral("Response"))}));
        }
        // The count and legend print even when no patient was listed, so the page then shows "0
        // patients."
        PrintRule(PrnRuleHeight);
        for (const QString& line : QStringList{QString::number(count) + QStringLiteral(" patients."),
                                               QStringLiteral(" "), QStringLiteral("Legend"), QStringLiteral(" ")})
            PrintText(line, 0, 0);
        for (const QString& line : RejectedLegendLines())
            PrintText(line, 0, 0);
        PrintText(QStringLiteral(" "), 0, 0);
        EndPrint();
    } catch (const AppError& e) {
        // False because this print opens no progress window.
        EndFailedAppPrint(false);
        ReportError(e, QStringLiteral("Print Rejected\r\n") + statement);
    } catch (const std::exception& e) {
        EndFailedAppPrint(false);
        ReportError(e, QStringLiteral("Print Rejected\r\n") + statement);
    }
}
