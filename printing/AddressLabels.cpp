/*
 * Lays out addresses and appointment reminders and sends them to one of several media. An address
 * arrives as separate strings, and the global gAddressLabelType picks the label program, a text
 * block for the label port, or an envelope drawn through the print engine. A referring doctor's
 * record is turned into the same strings first, so it takes the same path. Mailing labels walk a
 * recordset and place their texts on a grid, while the appointment label follows its own setting,
 * LabelType. The engine's Prn variables are shared state, so the code sets them again for a job
 * before it draws.
 */
#include "printing/AddressLabels.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/frmWorking.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "platform/printer/Printer.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"
#include "printing/modPrintLabel.h"
#include "printing/modPrintLabelText.h"

#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace {

const QString CrLf = QStringLiteral("\r\n");
constexpr long DotMatrixWidth = 36;
// With the one extra line break after each copy this makes the 9 lines from one continuous label
// to the next.
constexpr int DotMatrixAddressLines = 8;

QString OptionSetting(const QString& key)
{
    return GetSetting(AppName(), QStringLiteral("Options"), key);
}

// A null column reads as an empty string, so callers can test with isEmpty and join fields without
// a null check.
QString LabelField(dao::Recordset& rs, const QString& name)
{
    const QVariant v = rs.Fields(name);
    return v.isNull() ? QString() : v.toString();
}

// The country place may carry a referring doctor's phone and fax, joined by
// "|" for the label program and by CR LF for the printed media: on paper each
// part is a line of its own.
QStringList CountryLines(const QString& country, bool splitAtBar)
{
    // The CR LF pair stands first among the alternatives, so it counts as one break. With the
    // single characters first it would split twice and leave an empty line between phone and fax.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    static const QRegularExpression breaksAndBars(QStringLiteral("\r\n|\r|\n|\\|"));
    return country.split(splitAtBar ? breaksAndBars : breaks);
}

// The address lines after the name, as the printers draw them.
QStringList AddressLinesAfterName(const QString& address1, const QString& address2, const QString& cityLine,
                                  const QString& postalCode, const QString& country, bool splitAtBar,
                                  bool alwaysFirstLine)
{
    QStringList lines;
    // The envelope asks for the first line even when it is empty and so keeps its place as a gap.
    // The backup printer leaves it out and closes up the lines.
    if (alwaysFirstLine || !address1.isEmpty())
        lines << address1;
    if (!address2.isEmpty())
        lines << address2;
    // A domestic address puts the postal code on its own line and leaves the country out. A
    // foreign one joins city and postal code, so "Phone: 1|Fax: 2" as country, split at the bar,
    // gives three lines: city with postal code, phone, fax.
    if (IsDomesticCountry(country)) {
        lines << cityLine << postalCode;
    } else {
        lines << cityLine + QStringLiteral(" ") + postalCode;
        lines << CountryLines(country, splitAtBar);
    }
    return lines;
}

void ReportFailure(const std::exception& failure)
{
    // The handlers catch std::exception, so the static type no longer tells an AppError apart. The
    // cast finds it at run time and picks the ReportError overload that takes an AppError; it
    // yields null for other exceptions.
    if (const auto* app = dynamic_cast<const AppError*>(&failure))
        ReportError(*app);
    else
        ReportError(failure);
}

// One label of the given lines on the backup label printer, one below the
// other at the size of Options/BackupDymoFont. False when the user gave up the
// choice of that printer.
bool PrintLinesOnBackupPrinter(const QStringList& lines, const QString& title)
{
    // The job object lives until the function returns, thus past EndDoc. Begin must succeed before
    // anything is set on the printer.
    BackupLabelJob job;
    if (!job.Begin(title))
        return false;
    PrinterObject& p = Printer();
    p.Orientation = vbPRORLandscape;
    const std::optional<double> size = ParseNumber(OptionSetting(QStringLiteral("BackupDymoFont")));
    // A setting that is missing, not a number, zero or negative gives 12.
    p.FontSize = size && *size > 0 ? *size : 12;
    for (const QString& line : lines)
        p.Print(line);
    p.EndDoc();
    return true;
}

void PrintAddressOnLabelProgram(const QString& name, const QString& address1, const QString& address2,
                                const QString& cityLine, const QString& postalCode, const QString& country)
{
    AskLabelCount();
    // The program is looked for once a job: after it failed, the other copies
    // go to the backup printer without another warning.
    bool useProgram = !SkipLabelProgram();
    for (long copy = 0; copy < LabelCount; ++copy) {
        // Bars separate the lines within one text. Name "A", address "1 Main St", city line
        // "Ottawa, ON" and code "K1A 0B1" give "A|1 Main St|Ottawa, ON|K1A 0B1"; an empty address
        // line adds no bar, so it leaves no blank line.
        QString text = name + QStringLiteral("|");
        if (!address1.isEmpty())
            text += address1 + QStringLiteral("|");
        if (!address2.isEmpty())
            text += address2 + QStringLiteral("|");
        if (IsDomesticCountry(country))
            text += cityLine + QStringLiteral("|") + postalCode;
        else
            text += cityLine + QStringLiteral(" ") + postalCode + QStringLiteral("|") + country;

        if (useProgram && OpenLabelFile(GetAppPath() + QStringLiteral("ADDRESS.LB0"))) {
            SetLabelText(QStringLiteral("Address"), text);
            PrintLabels(1);
            continue;
        }
        useProgram = false;
        // Giving up the choice of printer ends the whole job, so the remaining copies do not ask
        // again.
        if (!PrintLinesOnBackupPrinter(
                QStringList{name} + AddressLinesAfterName(address1, address2, cityLine, postalCode, country, true, false),
                QStringLiteral("Address label")))
            return;
    }
}

void PrintAddressOnDotMatrix(const QString& name, const QString& address1, const QString& address2,
                             const QString& cityLine, const QString& postalCode, const QString& country)
{
    // The list is built to come out at 8 lines whichever parts are there. Without a second address
    // line: name, blank, address, city, postal code, country, blank, blank. With one, it takes a
    // line and the blank added for its absence falls away. Unlike the other media, the postal code
    // has its own line for foreign addresses too.
    QStringList lines{name, QString(), address1};
    if (!address2.isEmpty())
        lines << address2;
    lines << cityLine << postalCode;
    // An empty country goes through CountryLines, which returns one empty line for it, so the
    // count stays the same as for "CANADA". A phone and a fax give two lines: 9 in all, of which
    // the loop below removes the last blank one.
    if (country.toUpper() == QLatin1String("CANADA"))
        lines << QString();
    else
        lines << CountryLines(country, false);
    if (address2.isEmpty())
        lines << QString();
    lines << QString();
    // Continuous labels are 9 lines apart: a phone and a fax in the country's
    // place take the blank lines at the end rather than push the next label down.
    while (lines.size() > DotMatrixAddressLines && lines.last().trimmed().isEmpty())
        lines.removeLast();

    // The leading carriage return starts the block at the left edge, wherever the print head was
    // left.
    QString block = QStringLiteral("\r");
    for (const QString& line : lines)
        block += PadRight(line, DotMatrixWidth) + CrLf;

    AskLabelCount();
    QString out;
    // The copies are collected into one string and written to the port in one call. The additional
    // CrLf is the ninth line, without which every following copy would creep up by a line.
    for (long copy = 0; copy < LabelCount; ++copy)
        out += block + CrLf;
    WriteToLabelPort(out);
}

void PrintAddressOnEnvelope(const QString& name, const QString& address1, const QString& address2,
                            const QString& cityLine, const QString& postalCode, const QString& country)
{
    // These flags belong to the engine and may hold values from an earlier job, so they are set
    // before this one begins.
    PrnPageNumbers = false;
    PrnHeaderOnEachPage = false;
    BeginPrint(QString());
    SetPrintDocumentTitle(QStringLiteral("Envelope"));
    ApplyPrintSettings();
    NewPage();

    // The start is measured in inches from the page's own resolution: at 600 dots per inch x is
    // 2460 with the option set, else 1200, and y is 3000.
    long x = gChartLabelOptions[6] ? PrnRound(4.1 * PrnDpiX) : 2 * PrnDpiX;
    const long y = 5 * PrnDpiY;

    // The text runs down the page; each line lies one line height further left.
    PrnEscapement = 2700;
    // This relies on ApplyPrintSettings having just put the configured size back. Without that,
    // the factor would add up from one envelope to the next: 12 would become 18, then 27.
    PrnFontSize = PrnRound(PrnFontSize * 1.5);
    PrnBold = true;
    SetPrintFont();
    if (!name.isEmpty())
        PrnDC->textOut(int(x), int(y), name);

    PrnBold = false;
    SetPrintFont();
    for (const QString& line :
         AddressLinesAfterName(address1, address2, cityLine, postalCode, country, false, true)) {
        // The line height is a vertical measure: turned, it is taken in pixels
        // of the vertical scale, so the lines keep their spacing.
        x -= PrnRound(PrnLineHeight * PrnScaleY);
        // The step to the left was already taken, so an empty line still leaves its gap although
        // nothing is drawn.
        if (!line.isEmpty())
            PrnDC->textOut(int(x), int(y), line);
    }

    // The turned text direction is shared engine state. It goes back to upright before the job
    // ends, or later text would be turned as well.
    PrnEscapement = 0;
    SetPrintFont();
    EndPrint();
}

}  // namespace

bool IsDomesticCountry(const QString& country)
{
    return country.trimmed().isEmpty() || country.toUpper() == QLatin1String("CANADA");
}

// Failures are reported here and do not reach the caller, which gets no sign of whether a label
// came out. A gAddressLabelType other than 0, 1 or 2 prints nothing.
void PrintAddressLabel(const QString& name, const QString& address1, const QString& address2,
                       const QString& cityLine, const QString& postalCode, const QString& country)
{
    try {
        switch (gAddressLabelType) {
        case 0:
            PrintAddressOnLabelProgram(name, address1, address2, cityLine, postalCode, country);
            break;
        case 1:
            PrintAddressOnDotMatrix(name, address1, address2, cityLine, postalCode, country);
            break;
        case 2:
            PrintAddressOnEnvelope(name, address1, address2, cityLine, postalCode, country);
            break;
        default:
            break;
        }
    } catch (const std::exception& failure) {
        ReportFailure(failure);
    }
}

void PrintRefDocAddressLabel(const QString& providerNum)
{
    try {
        QString name, address1, address2, cityLine, postalCode, phoneText;
        {
            // The recordset lives in this inner block, so it is closed and released before
            // PrintAddressLabel runs. The strings declared outside carry the values over.
            auto rs = OpenMainRecordset(QStringLiteral("Select * From doctorsother Where ProviderNum='")
                                                 + QuoteSql(providerNum) + QStringLiteral("'"),
                                             dao::dbOpenForwardOnly);
            if (rs->EOF_()) {
                rs->Close();
                MsgBox(QStringLiteral("This referring doctor (") + providerNum + QStringLiteral(")") + CrLf
                           + QStringLiteral("is not in the database."),
                       vbExclamation, QStringLiteral("Print Address Label"));
                return;
            }
            if (gChartLabelOptions[5]) {
                const QString phone = LabelField(*rs, QStringLiteral("Phone"));
                const QString fax = LabelField(*rs, QStringLiteral("Fax"));
                if (!phone.isEmpty())
                    phoneText = QStringLiteral("Phone: ") + phone;
                if (!fax.isEmpty()) {
                    // The separator must suit the medium that will print it: a bar for the label
                    // program, CR LF for the others. It is added only when a phone came first, so
                    // a fax alone has no blank line above it.
                    if (!phoneText.isEmpty())
                        phoneText += gAddressLabelType == 0 ? QStringLiteral("|") : CrLf;
                    phoneText += QStringLiteral("Fax: ") + fax;
                }
            }
            name = LabelField(*rs, QStringLiteral("Salutation")) + QStringLiteral(" ") + LabelField(*rs, QStringLiteral("FName"))
                 + QStringLiteral(" ") + LabelField(*rs, QStringLiteral("LName"));
            address1 = LabelField(*rs, QStringLiteral("Address"));
            address2 = LabelField(*rs, QStringLiteral("Address2"));
            cityLine = LabelField(*rs, QStringLiteral("City")) + QStringLiteral(", ") + LabelField(*rs, QStringLiteral("Province"));
            postalCode = LabelField(*rs, QStringLiteral("PostalCode"));
            // Closed before printing: the label may wait for the user.
            rs->Close();
        }
        // A phone text in the country's place prints the address as a foreign one.
        PrintAddressLabel(name, address1, address2, cityLine, postalCode, phoneText);
    } catch (const std::exception& failure) {
        ReportFailure(failure);
    }
}

namespace {

// Avery 8160: 3 labels of 2.625 by 1 inch across, 2.78125 inches apart from
// 0.15625 inch; 10 down, an inch apart from 0.5 inch.
constexpr double MailingLabelPitchX = 2.78125, MailingLabelLeft = 0.15625, MailingLabelWidth = 2.625;
constexpr double MailingLabelPitchY = 1.0, MailingLabelTop = 0.5, MailingLabelHeight = 1.0;
constexpr int MailingLabelColumns = 3, MailingLabelRows = 10;

// Ends a page of mailing labels. Its footer goes under the last row, in the
// sheet's bottom margin, when the printable area reaches that far; else it is
// left out, rather than printed over a label.
void EndMailingLabelPage()
{
    // The grid ends at 0.5 + 10 * 1 = 10.5 inches, which is pixel 6300 at 600 dots per inch. The
    // next line converts that back to the engine's own vertical units, rounding up so that the
    // footer cannot start inside the last row.
    const long sheetBottom = PrnRound((MailingLabelTop + MailingLabelRows * MailingLabelPitchY) * PrnDpiY);
    const long footerY = long(std::ceil((sheetBottom - PrnMarginY) / PrnScaleY));
    // At least one line is counted, so an empty footer does not make the height below negative.
    const long lines = std::max(1L, CountWrappedLines(PrintFooterText(), 1000));
    const long footerBottom = PrnRound(PrnMarginY + PrnScaleY * (footerY + (lines - 1) * PrnLineHeight))
                            + PrnDC->textExtent(QStringLiteral("Xy")).height();
    if (footerBottom <= PrnHeight + 2 * PrnMarginY) {
        PrnY = footerY;
        PrintText(PrintFooterText(), 2, 0);
    }
    // The footer was either printed above or left out on purpose, so the page must end without the
    // engine adding its own.
    EndPageNoFooter();
}

// Column and row count from 0. Column 2, row 3 starts at 2 * 2.78125 + 0.15625 = 5.71875 inches
// across and 3 + 0.5 = 3.5 inches down.
void DrawMailingLabel(long c, long r, const QString (&lines)[4])
{
    const double left = c * MailingLabelPitchX + MailingLabelLeft;
    const double top = r * MailingLabelPitchY + MailingLabelTop;
    // The line height turned into inches, so that it can be added to the label's top before the
    // conversion to pixels.
    const double line = double(PrnLineHeight) * PrnScaleY / double(PrnDpiY);
    const int x = int(PrnRound(left * PrnDpiX));
    // Each label's text stays on its label: cut at its right edge, lines below it left out.
    const long width = PrnRound((left + MailingLabelWidth) * PrnDpiX) - x;
    const long bottom = PrnRound((top + MailingLabelHeight) * PrnDpiY);
    const long cell = PrnDC->textExtent(QStringLiteral("Xy")).height();
    for (int k = 0; k < 4; ++k) {
        const long y = PrnRound((top + k * line) * PrnDpiY);
        if (y + cell > bottom)
            break;
        const QString text = CutToWidth(*PrnDC, lines[k], width);
        if (!text.isEmpty())
            PrnDC->textOut(x, int(y), text);
    }
}

}  // namespace

void PrintMailingLabels(const QString& sql)
{
    ShowProgress(0, 1, QStringLiteral("Printing Mailing Labels"), 0);
    // The destructor unloads the progress window on every way out, including an exception from the
    // query or the printer.
    struct ProgressGuard {
        ~ProgressGuard() { UnloadForm<frmWorking>(); }
    } progressGuard;

    PrnHeaderOnEachPage = false;
    PrnTitle.clear();
    PrnPageNumbers = false;
    BeginPrint(QString());
    SetPrintDocumentTitle(QStringLiteral("Mailing Labels"));
    try {
        ApplyPrintSettings();
        NewPage();

        auto rs = OpenMainRecordset(sql, dao::dbOpenForwardOnly);
        long c = 0, r = 0, rowsRead = 0;
        // Empty until the first row, so that row gets its label whatever its number is, 0
        // included.
        std::optional<long> lastPatient;
        while (!rs->EOF_()) {
            const long patientId = NullToLong(rs->Fields(QStringLiteral("PatientID")));
            // Only neighbouring rows are compared, so the query has to keep a patient's rows
            // together. Numbers 7, 7, 9 give two labels, but 7, 9, 7 would give three.
            if (!lastPatient || *lastPatient != patientId) {
                lastPatient = patientId;
                const QString lines[4] = {
                    LabelField(*rs, QStringLiteral("FName")) + QStringLiteral(" ") + LabelField(*rs, QStringLiteral("LName")),
                    LabelField(*rs, QStringLiteral("Address")),
                    LabelField(*rs, QStringLiteral("City")) + QStringLiteral(", ") + LabelField(*rs, QStringLiteral("Province")),
                    LabelField(*rs, QStringLiteral("PostalCode")),
                };
                DrawMailingLabel(c, r, lines);
                // Labels fill a row from left to right before moving down: the fifth one stands in
                // column 1, row 1. After column 2 of row 9 the sheet is full, and a new page
                // starts at the top left.
                if (c < MailingLabelColumns - 1) {
                    ++c;
                } else {
                    c = 0;
                    if (r == MailingLabelRows - 1) {
                        EndMailingLabelPage();
                        NewPage();
                        r = 0;
                    } else {
                        ++r;
                    }
                }
            }
            rs->MoveNext();
            ++rowsRead;
            frmWorking& working = FormInstance<frmWorking>();
            // The maximum is never below the rows already read, so the bar cannot be stepped past
            // its end if RecordCount lags behind.
            working.Max = double(std::max(rs->RecordCount(), rowsRead));
            working.StepTo(double(rowsRead));
        }
        rs->Close();
        // Ends the page still open after the loop; full sheets were ended inside it.
        EndMailingLabelPage();
    } catch (...) {
        // The caller reports the failure; the job is not left open behind it.
        EndPrintNoFooter();
        throw;
    }
    // Outside the try block, so a failure while ending the job does not lead to a second attempt
    // to end it.
    EndPrint();
}

void PrintAppointmentLabel(const QString& providerName, const QString& providerAddress, const QString& providerCity,
                           const QString& providerProvince, const QString& providerCountry,
                           const QString& providerPhone, const QString& providerFax, const QString& patientName,
                           const QString& extraLine, const QString& appDate, const QString& appTime,
                           const QString& appLength, const QString& notes)
{
    try {
        // This route prints a single label and does not ask for a number of copies, unlike the
        // label port below.
        if (LabelType == 0) {
            QString text = providerName + QStringLiteral("|");
            if (!providerAddress.isEmpty())
                text += providerAddress + QStringLiteral("|");
            if (IsDomesticCountry(providerCountry))
                text += providerCity + QStringLiteral("|") + providerProvince;
            else
                text += providerCity + QStringLiteral(" ") + providerProvince + QStringLiteral("|") + providerCountry;
            text += QStringLiteral("|");
            // Phone and fax share one line.
            QString phones = providerPhone;
            // The two blanks go between the numbers only when both are there, so a fax alone
            // starts at the left edge.
            if (!providerFax.isEmpty())
                phones += (phones.isEmpty() ? QString() : QStringLiteral("  ")) + providerFax;
            if (!phones.isEmpty())
                text += phones + QStringLiteral("|");
            for (const QString& part : {patientName, extraLine, appDate, appTime, appLength}) {
                if (!part.isEmpty())
                    text += part + QStringLiteral("|");
            }
            // The text ends with a bar. The fallback skips empty parts when it splits, so neither
            // that bar nor an empty city and province gives a blank line.
            if (!SkipLabelProgram() && OpenLabelFile(GetAppPath() + QStringLiteral("ADDRESS.LB0"))) {
                SetLabelText(QStringLiteral("Appointment"), text);
                PrintLabels(1);
            } else {
                // Without the label program the reminder still prints, line for line as the program's label.
                PrintLinesOnBackupPrinter(text.split(u'|', Qt::SkipEmptyParts), QStringLiteral("Appointment label"));
            }
            return;
        }
        if (LabelType < 0 || LabelType > 3)
            return;

        // Notes typed over several lines stay on the one line of the label.
        static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
        QString oneLineNotes = notes;
        oneLineNotes.replace(breaks, QStringLiteral(" "));

        QString label = QStringLiteral("\r");
        label += QStringLiteral("App: ") + PadRight(appDate, 15) + QStringLiteral(" ") + PadRight(appTime, 15) + CrLf;
        label += QStringLiteral("With: ") + PadRight(providerName, 36) + CrLf;
        label += QStringLiteral("For: ") + PadRight(patientName, 36) + CrLf;
        label += QStringLiteral("Notes: ") + PadRight(oneLineNotes, 36) + CrLf;
        // Four lines of text, four blank ones and the line break after each copy make 9 lines per
        // label; type 3 gets 4 + 1 + 1 = 6. Changing the number of text lines means changing these
        // counts too, or the labels drift.
        const int blankLines = LabelType == 3 ? 1 : 4;
        for (int i = 0; i < blankLines; ++i)
            label += QString(36, QLatin1Char(' ')) + CrLf;

        AskLabelCount();
        QString out;
        for (long copy = 0; copy < LabelCount; ++copy)
            out += label + CrLf;
        WriteToLabelPort(out);
    } catch (const std::exception& failure) {
        ReportFailure(failure);
    }
}
