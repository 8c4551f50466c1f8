/*
 * Builds the texts of patient, name and requisition labels and sends each by one of three ways:
 * the label program or its backup printer, raw text on a printer port, or a full sheet through the
 * layout engine. PrintPatientLabel picks the way by LabelType, and the chart label switches pick
 * optional lines and their order. LabelCount is shared state that AskLabelCount may change just
 * before the copies are made. The port texts are laid out by counting characters and lines, so a
 * line added or dropped shifts what is printed after it. Failures on the port and sheet ways are
 * swallowed.
 */
#include "printing/modPrintLabelText.h"

#include "core/Conversions.h"
#include "core/WindowLook.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/Dialogs.h"
#include "platform/PrinterPort.h"
#include "platform/db/Dao.h"
#include "platform/printer/Printer.h"
#include "printing/modPrintLabel.h"
#include "printing/modPrintNew.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace {

const QString LabelTextCrLf = QStringLiteral("\r\n");

QString LabelTextOption(const QString& key)
{
    return GetSetting(AppName(), QStringLiteral("Options"), key);
}

// Switches are numbered from 1 while the array starts at 0, so n must be at least 1.
bool ChartSwitch(int n)
{
    return gChartLabelOptions[n - 1];
}

QString Blanks(long width)
{
    return QString(width, QLatin1Char(' '));
}

QString LabelTextField(dao::Recordset& rs, const QString& name)
{
    const QVariant v = rs.Fields(name);
    return v.isNull() ? QString() : v.toString();
}

QString CityLine(const QString& city, const QString& province, const QString& postalCode, const QString& country)
{
    return city + QStringLiteral(" ") + province + QStringLiteral("  ") + postalCode + QStringLiteral("  ") + country;
}

// Past 20 characters the short prefix wins back four places: a name of 21 characters takes 23 with
// "R:", where "Ref.: " would make it 27.
QString RefText(const QString& refDoc)
{
    return (refDoc.size() > 20 ? QStringLiteral("R:") : QStringLiteral("Ref.: ")) + refDoc;
}

QString FamText(const QString& famDoc)
{
    return (famDoc.size() > 20 ? QStringLiteral("F:") : QStringLiteral("Fam.:")) + famDoc;
}

// The chart label drawn on the backup label printer, one copy. False when the
// user gave up the choice of that printer: then nothing is printed.
bool PrintChartLabelOnBackupPrinter(const QString& sexSeparator, const QString& patientId, const QString& healthNum,
                                    const QString& firstName, const QString& lastName, const QString& dob,
                                    const QString& sex, const QString& address, const QString& city,
                                    const QString& province, const QString& postalCode, const QString& country,
                                    const QString& homePhone, const QString& workPhone, const QString& refDoc,
                                    const QString& famDoc)
{
    // The destructor gives the former printer back on each way out below, exceptions included, so
    // the job has to live until the drawing is done.
    BackupLabelJob job;
    if (!job.Begin(QStringLiteral("Chart label")))
        return false;
    PrinterObject& p = Printer();
    p.Orientation = vbPRORLandscape;
    p.FontSize = 10;

    // One line's height, as the printer moves the print position for it.
    const double x0 = p.CurrentX, y0 = p.CurrentY;
    p.Print(QStringLiteral(" "));
    const double lineHeight = p.CurrentY - y0;
    p.CurrentX = x0;
    p.CurrentY = y0;

    // The second text of a line stands at its place, or two blanks after the
    // first when that reaches past it (a long name), never over it.
    double lineEnd = 0;
    auto printFirst = [&](const QString& text) {
        // Measured before printing, since Print moves the print position, and in the font in
        // force, so a bold name counts with its bold width.
        lineEnd = p.CurrentX + p.TextWidth(text);
        p.Print(text);
    };
    auto besideLast = [&](double columnPerPoint, const QString& text) {
        // Goes back up one line, so it belongs directly after printFirst, whose lineEnd it uses.
        // At font size 10 a factor of 325 gives position 3250 and 225 gives 2250; a first text
        // ending at 3400 pushes the second to 3400 plus two blanks.
        p.CurrentY -= lineHeight;
        p.CurrentX = std::max(columnPerPoint * p.FontSize, lineEnd + p.TextWidth(QStringLiteral("  ")));
        p.Print(text);
    };

    p.FontBold = true;
    printFirst(lastName + QStringLiteral(", ") + firstName);
    p.FontBold = false;
    besideLast(325, QStringLiteral("P.ID ") + patientId);
    p.Print(address);
    p.Print(CityLine(city, province, postalCode, country));
    printFirst(QStringLiteral("HN: ") + healthNum);
    besideLast(225, QStringLiteral("DOB: ") + FormatShortDate(dob) + sexSeparator + sex);
    printFirst(QStringLiteral("H: ") + homePhone);
    // With the switch off an empty text is still printed: besideLast has stepped back up a line,
    // and that Print moves down again, so "W:" does not land on the "H:" line.
    besideLast(225, ChartSwitch(1) ? RefText(refDoc) : QString());
    printFirst(QStringLiteral("W: ") + workPhone);
    besideLast(225, ChartSwitch(2) ? FamText(famDoc) : QString());
    // Ended here as well as in the job's destructor, because a failure here reaches the caller,
    // while the destructor drops its own.
    p.EndDoc();
    return true;
}

QString PhoneLine(const QString& homePhone, const QString& workPhone, long width)
{
    const QString home = homePhone.trimmed();
    const QString work = workPhone.trimmed();
    // Home stands left and work ends at the last column: 12 and 12 characters in a width of 32
    // leave 8 blanks between them. A sum equal to the width leaves none, and a larger one is cut
    // at the right.
    if (home.size() + work.size() <= width)
        return home + Blanks(width - home.size() - work.size()) + work;
    return (home + work).left(width);
}

}  // namespace

QString LabelPortDevice()
{
    return PrinterPortDevice(gPrinterPort, [](const QString& port) {
        return GetSetting(AppName(), QStringLiteral("Ports"), port);
    });
}

void WriteToLabelPort(const QString& text)
{
    // The printer takes single bytes; the printer codes are at most 255.
    WriteToPrinterPort(LabelPortDevice(), text.toLatin1());
}

// Replaces each "#" and the digits after it by the character of that number: "#27#69" becomes
// character 27 followed by "#69", then 27 and "E". A "#" without digits becomes NUL. A number
// above 255, or an exception, gives an empty text for the whole sequence, so no half-expanded code
// is sent.
QString ExpandPrinterCodes(const QString& codes)
{
    try {
        QString text = codes;
        for (;;) {
            const qsizetype at = text.indexOf(QLatin1Char('#'));
            if (at < 0)
                return text;
            qsizetype end = at + 1;
            long code = 0;
            while (end < text.size() && text[end] >= QLatin1Char('0') && text[end] <= QLatin1Char('9')) {
                // Past 255 the value no longer matters; keep it from growing.
                if (code <= 255)
                    code = code * 10 + (text[end].unicode() - '0');
                ++end;
            }
            if (code > 255)
                return QString();
            // The produced character is looked at again, so "#35" ends as NUL.
            text.replace(at, end - at, QChar(char16_t(code)));
        }
    } catch (...) {
        return QString();
    }
}

void AskLabelCount()
{
    if (!ChartSwitch(9))
        return;
    for (;;) {
        bool cancelled = false;
        const QString answer = InputBox(QStringLiteral("How many labels would you like to print?"),
                                        QStringLiteral("Print Labels"), QString::number(LabelCount), &cancelled);
        // The limit of two characters keeps toInt far from overflow: "07" counts as 7, while "020"
        // is refused. A cancelled box is treated as an invalid answer and asked again.
        bool digits = !cancelled && !answer.isEmpty() && answer.size() <= 2;
        for (const QChar c : answer)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (digits) {
            const int value = answer.toInt();
            if (value >= 1 && value <= 20) {
                LabelCount = value;
                return;
            }
        }
        MsgBox(QStringLiteral("Invalid number. Please enter a number between 1 and 20."), vbExclamation);
    }
}

void PrintPatientLabel(const QString& patientId, const QString& healthNum, const QString& firstName,
                       const QString& lastName, const QString& dob, const QString& sex, const QString& address,
                       const QString& city, const QString& province, const QString& postalCode,
                       const QString& country, const QString& homePhone, const QString& workPhone,
                       const QString& refDoc, const QString& famDoc)
{
    // Values outside 0 to 3 print nothing. Types 1 and 3 share the dot matrix way, which asks for
    // the number of copies itself; type 2 fills a whole sheet and does not use LabelCount.
    switch (LabelType) {
    case 0: {
        AskLabelCount();
        const bool skip = SkipLabelProgram();
        // The program is looked for once a job: after it failed, the other
        // copies go to the backup printer without another warning.
        bool useProgram = !skip;
        for (long copy = 0; copy < LabelCount; ++copy) {
            // The order of the test matters: once useProgram is false, OpenLabelFile is not called
            // again. Folder and name are joined as they are, so the folder must end in a
            // separator.
            if (useProgram && OpenLabelFile(GetAppPath() + QStringLiteral("PATIENT.LB8"))) {
                // In the texts for the label program "|" stands where the other forms begin a new
                // line.
                QString lcol = QStringLiteral("Home: ") + homePhone + QStringLiteral("|") + QStringLiteral("HIN: ") + healthNum;
                if (ChartSwitch(1))
                    lcol += QStringLiteral("|") + RefText(refDoc);
                QString rcol = QStringLiteral("Work: ") + workPhone + QStringLiteral("|") + QStringLiteral("DOB: ")
                             + FormatShortDate(dob) + QStringLiteral(" Sex: ") + sex;
                if (ChartSwitch(2))
                    rcol += QStringLiteral("|") + FamText(famDoc);
                SetLabelText(QStringLiteral("Name"), lastName + QStringLiteral(", ") + firstName);
                SetLabelText(QStringLiteral("PatientID"), QStringLiteral("P.ID ") + patientId);
                SetLabelText(QStringLiteral("Address"), address + QStringLiteral("|") + city + QStringLiteral(" ") + province
                                                            + QStringLiteral("  ") + postalCode + QStringLiteral("  ") + country);
                SetLabelText(QStringLiteral("LCol"), lcol);
                SetLabelText(QStringLiteral("RCol"), rcol);
                // One copy a turn: PrintLabels ends by closing a program the link started, and the
                // next turn's OpenLabelFile connects anew.
                PrintLabels(1);
            } else {
                useProgram = false;
                const QString separator = skip ? QStringLiteral(" Sex: ") : QStringLiteral("   Sex: ");
                if (!PrintChartLabelOnBackupPrinter(separator, patientId, healthNum, firstName, lastName, dob, sex,
                                                    address, city, province, postalCode, country, homePhone,
                                                    workPhone, refDoc, famDoc))
                    return;   // no printer chosen: no further copies either
            }
        }
        break;
    }
    case 1:
    case 3:
        PrintPatientLabelDotMatrix(patientId, healthNum, firstName, lastName, dob, sex, address, city, province,
                                   postalCode, country, homePhone, workPhone, refDoc, famDoc);
        break;
    case 2: {
        const QStringList lines{
            lastName + QStringLiteral(", ") + firstName + QStringLiteral("  ") + QStringLiteral("P.ID ") + patientId,
            address,
            CityLine(city, province, postalCode, country),
            QStringLiteral("Home: ") + homePhone + QStringLiteral("  ") + QStringLiteral("Work: ") + workPhone,
            QStringLiteral("HIN: ") + healthNum + QStringLiteral("  ") + QStringLiteral("DOB: ") + FormatShortDate(dob)
                + QStringLiteral("   Sex: ") + sex,
            QStringLiteral("Ref.: ") + refDoc + QStringLiteral("  ") + QStringLiteral("Fam.: ") + famDoc,
        };
        PrintLabelSheet(lines.join(LabelTextCrLf), QStringLiteral("Chart label"));
        break;
    }
    default:
        break;
    }
}

void PrintPatientLabelDotMatrix(const QString& patientId, const QString& healthNum, const QString& firstName,
                                const QString& lastName, const QString& dob, const QString& sex,
                                const QString& address, const QString& city, const QString& province,
                                const QString& postalCode, const QString& country, const QString& homePhone,
                                const QString& workPhone, const QString& refDoc, const QString& famDoc)
{
    try {
        // Type 1 has 36 columns, type 3 has 32; the padding below is computed from W.
        const bool wide = LabelType == 1;
        const long W = wide ? 36 : 32;
        const QString boldOn = ExpandPrinterCodes(gBoldOn);
        const QString boldOff = ExpandPrinterCodes(gBoldOff);

        // The name gets W - 6 columns and the ID stands against the right edge in 6: 30 + 6 on the
        // wide label, 26 + 6 on the narrow one. The bold codes stay outside the padding, or they
        // would be counted as columns.
        const QString nameLine = QStringLiteral("\r") + boldOn
                               + PadRight(PadRight(lastName + QStringLiteral(", ") + firstName, W - 6) + PadLeft(patientId, 6), W)
                               + boldOff + LabelTextCrLf;
        const QString addressBlock = PadRight(address, W) + LabelTextCrLf
                                   + PadRight(CityLine(city, province, postalCode, country), W) + LabelTextCrLf
                                   + PhoneLine(homePhone, workPhone, W) + LabelTextCrLf;
        const QString healthLine = PadRight(QStringLiteral("OHIP ") + healthNum + QStringLiteral("   ") + FormatShortDate(dob)
                                                + QStringLiteral("   ") + sex, W) + LabelTextCrLf;
        QString doctorLine;
        if (ChartSwitch(1) && ChartSwitch(2) && !famDoc.isEmpty()) {
            // On the wide label 12 characters are the most that fit behind the long prefix: 6 + 12
            // is 18, half of 36, and "Fam.: " begins the second half.
            const QString prefix = refDoc.size() <= 12 ? QStringLiteral("Ref.: ") : QStringLiteral("R:");
            doctorLine = PadRight(PadRight(prefix + refDoc, W / 2) + QStringLiteral("Fam.: ") + famDoc, W);
        } else if (ChartSwitch(1)) {
            doctorLine = PadRight(QStringLiteral("Ref.: ") + refDoc, W);
        } else if (ChartSwitch(2)) {
            doctorLine = PadRight(QStringLiteral("Fam.: ") + famDoc, W);
        } else {
            // Blank rather than left out, so the wide label keeps its number of lines.
            doctorLine = Blanks(W);
        }
        doctorLine += LabelTextCrLf;
        const QString blankLine = Blanks(W) + LabelTextCrLf;

        QString label;
        if (wide && ChartSwitch(4)) {
            // Stays when the doctor is not found, and takes two lines like the address that would
            // replace it. Name, three address lines, health, doctor and these two make 8, the same
            // as the wide form below with its two blank lines.
            QString fullRef = blankLine + blankLine;
            // Cut to six characters before quoting, so the cut cannot fall inside anything the
            // quoting adds. Only the first matching record is read.
            auto rs = OpenMainRecordset(QStringLiteral("Select * From doctorsother Where ProviderNum='")
                                                 + QuoteSql(refDoc.left(6)) + QStringLiteral("'"),
                                             dao::dbOpenForwardOnly);
            if (!rs->EOF_()) {
                const QString phone = LabelTextField(*rs, QStringLiteral("Phone"));
                // The phone ends at the last column: with 12 characters of phone the city part is
                // padded to 24 of the 36.
                fullRef = PadRight(LabelTextField(*rs, QStringLiteral("Address")), W) + LabelTextCrLf
                        + PadRight(LabelTextField(*rs, QStringLiteral("City")) + QStringLiteral(" ")
                                       + LabelTextField(*rs, QStringLiteral("Province")) + QStringLiteral(" ")
                                       + LabelTextField(*rs, QStringLiteral("PostalCode")),
                                   W - phone.size())
                        + phone + LabelTextCrLf;
            }
            rs->Close();
            label = nameLine + addressBlock + healthLine + doctorLine + fullRef;
        } else if (wide) {
            label = nameLine + blankLine
                  + (ChartSwitch(3) ? healthLine + doctorLine + addressBlock : addressBlock + healthLine + doctorLine)
                  + blankLine;
        } else {
            // The narrow label carries no doctor line: name, health and three address lines make
            // 5.
            label = nameLine + (ChartSwitch(3) ? healthLine + addressBlock : addressBlock + healthLine);
        }

        AskLabelCount();
        QString out;
        // Each copy ends with one more line break, which makes 9 lines on the wide label and 6 on
        // the narrow one; the copies go to the port in a single write.
        for (long copy = 0; copy < LabelCount; ++copy)
            out += label + LabelTextCrLf;
        WriteToLabelPort(out);
    } catch (...) {
        // The label printer is a side channel: a port or database failure drops the label quietly.
    }
}

void PrintNameLabelDotMatrix(const QString& patientId, const QString& firstName, const QString& lastName)
{
    try {
        const QString boldOn = ExpandPrinterCodes(gBoldOn);
        const QString boldOff = ExpandPrinterCodes(gBoldOff);
        const QString wideOn = ExpandPrinterCodes(gWideOn);
        const QString wideOff = ExpandPrinterCodes(gWideOff);
        const QString blankLine = Blanks(36) + LabelTextCrLf;

        // Switch 5 leaves the ID out but keeps its line, so the lines below stay in place.
        const QString idLine = (ChartSwitch(5) ? Blanks(36)
                                               : boldOn + QStringLiteral("ID: ") + wideOn + patientId + wideOff + boldOff)
                             + LabelTextCrLf;
        auto wideLine = [&](const QString& text) { return boldOn + wideOn + PadRight(text, 18) + wideOff + boldOff + LabelTextCrLf; };
        const QString name = lastName + QStringLiteral(", ") + firstName;

        QString label = QStringLiteral("\r") + blankLine;
        // "Smith, John" has 11 characters and takes one line, with a blank line after the ID. A
        // name past 18 is split over two lines without the comma and gives up that blank line, so
        // both forms add three lines.
        if (name.size() <= 18)
            label += wideLine(name) + idLine + blankLine;
        else
            label += wideLine(lastName) + wideLine(firstName) + idLine;
        // With these the label has 8 lines, and the last line break makes 9, as on the wide chart
        // label.
        for (int i = 0; i < 4; ++i)
            label += blankLine;
        WriteToLabelPort(label + LabelTextCrLf);
    } catch (...) {
    }
}

void PrintRequisitionLabel(const QString& lastName, const QString& firstName, const QString& patientId,
                           const QString& healthNum, const QString& dob, const QString& sex,
                           const QString& doctorTitle, const QString& placer, const QString& examDate,
                           const QString& refDoc, const QString& examLines, const QString& versionCode,
                           int examCount)
{
    try {
        QString label = FixWidth(lastName + QStringLiteral(", ") + firstName, 25) + QStringLiteral("  ") + patientId + LabelTextCrLf;
        // The birth date is printed as handed over, without the FormatShortDate that the chart
        // labels use.
        label += QStringLiteral("OHIP ") + healthNum + QStringLiteral(" ") + versionCode + QStringLiteral("  ") + dob
               + QStringLiteral(" ") + sex + LabelTextCrLf;
        label += doctorTitle + LabelTextCrLf;
        // No line break follows the placer: it shares the line with the examination date, so the
        // option does not change the number of lines.
        if (LabelTextOption(QStringLiteral("EnablePlacer")) == QLatin1String("1"))
            label += placer + QStringLiteral("   ");
        label += QStringLiteral("EXAM: ") + examDate + LabelTextCrLf;
        label += refDoc + LabelTextCrLf;
        label += examLines;
        // Filled out to one label (up to two examinations) or two (up to eleven).
        int blankLines = 0;
        // Five lines stand above the examinations. One examination gets 2 blank lines and two get
        // 1, which makes 8, or 9 with the final break; three get 9 and eleven get 1, which makes
        // 17, or 18 with it. This counts one line for each examination, so examLines must bring
        // its own line breaks. From twelve on nothing is added.
        if (examCount < 3)
            blankLines = 3 - examCount;
        else if (examCount <= 11)
            blankLines = 12 - examCount;
        for (int i = 0; i < blankLines; ++i)
            label += Blanks(36) + LabelTextCrLf;
        WriteToLabelPort(label + LabelTextCrLf);
    } catch (...) {
    }
}

void PrintLabelSheet(const QString& text, const QString& title)
{
    WaitCursor busy;
    try {
        LayMarginTop = 0.83;
        LayMarginBottom = 0.83;
        LayMarginLeft = 0.16;
        LayMarginRight = 0.16;
        LayPadLeft = 0.4;
        LayPadTop = 0.1;
        LayPadRight = 0.1;
        LayPadBottom = 0.1;
        LayHeaderFont.Name = gPrintFontName;
        LayBodyFont.Name = gPrintFontName;

        LayoutClearColumns();
        LayoutBeginDoc(Printer().hDC(), {}, 1, 0, 0);
        LayoutSetDocumentTitle(title);
        // Begins after LayoutBeginDoc, so its handler ends a document that has been started.
        try {
            LayoutNewPage();
            // A label is 4 by 1.33 inches: 1200 by 399 pixels at 300 dots per inch.
            const long width = long(RoundHalfEven(4 * double(LayDpiX)));
            const long height = long(RoundHalfEven(1.33 * double(LayDpiY)));
            for (int r = 0; r < 7; ++r) {
                for (int c = 0; c < 2; ++c) {
                    // Each of the 14 cells gets the same text. Columns start 4.19 inches apart,
                    // which leaves 0.19 between labels; rows follow without a gap. Positions are
                    // rounded from the full product so that rounding does not add up: at 180 dots
                    // per inch row 6 starts at 1436, while six times the rounded height of 239
                    // would give 1434.
                    LayoutDrawClippedTextBox(long(RoundHalfEven(c * 4.19 * double(LayDpiX))),
                                             long(RoundHalfEven(r * 1.33 * double(LayDpiY))), width, height, 0, 2,
                                             text, LayPadLeft, LayPadTop, LayPadRight, LayPadBottom);
                }
            }
            // The footer goes under the last row, in the sheet's bottom margin,
            // when the printable area reaches that far; else it is left out,
            // rather than printed over a label.
            const long rowsBottom = long(RoundHalfEven(6 * 1.33 * double(LayDpiY))) + height;
            LayoutMeasureText(0, rowsBottom, LayUsableWidth, 0, 2, 0, LayoutFooterText(), LayPadLeft, LayPadTop,
                              LayPadRight, LayPadBottom);
            // rowsBottom is counted from the layout's origin and vertRes covers the whole
            // printable height, so LayOriginY is added before the two are compared.
            if (LayOriginY + rowsBottom + LayMeasuredHeight <= LayoutOutputDC()->vertRes()) {
                LayCursorY = rowsBottom;
                LayoutEndPage();
            } else {
                LayoutEndPageNoFooter();
            }
        } catch (...) {
            // What was drawn is printed; the job is not left open.
            try {
                // A second failure here is dropped, so that the first one travels on to the outer
                // catch, where it ends.
                LayoutEndDoc();
            } catch (...) {
            }
            throw;
        }
        LayoutEndDoc();
    } catch (...) {
    }
}
