/*
 * Does three separate jobs on code tables: prints a tab's list from its grid, exports the service
 * codes to a text file, and works out base units from fees. Printing runs through the shared Prn
 * settings of the print engine and reports its own errors. The other two read a snapshot from the
 * main database and let errors reach the caller. The export replaces its file only at the final
 * commit, and the unit updates share one transaction, so neither leaves a half-finished result.
 */
#include "reference/CodePrinting.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/WriteTransaction.h"
#include "core/controls/FlexGrid.h"
#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/OwnerFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"
#include "reconciliation/ReceiveHelpers.h"
#include "reference/frmCodes.h"

#include <QDate>
#include <QSaveFile>
#include <QVariantList>
#include <vector>

namespace {

struct PrintColumn {
    const char* header;
    long width;
    long align;
};

struct ListPrint {
    const char* title;
    std::vector<PrintColumn> columns;
};

// The tab number is the index, so the entries have to stay in the order of the tab constants and
// tab has to be below kTabCount. An entry's columns match the grid's columns by position; those
// with an empty heading still hold the place of a grid column.
const ListPrint& TabPrintLayout(int tab)
{
    static const ListPrint layouts[frmCodes::kTabCount] = {
        {"OHIP Service Codes",
         {{"Code", 80, 0}, {"Description", 300, 0}, {"General", 100, 1}, {"Assist.", 100, 1}, {"", 40, 1},
          {"Spec.", 100, 1}, {"Anast.", 100, 1}, {"", 40, 1}, {"Non-anast.", 100, 1}, {"", 40, 1}}},
        {"Quick Service Codes",
         {{"Quick Code", 150, 0}, {"Service Code(s)", 450, 0}, {"Diag. Code", 150, 0}, {"Fee Percent", 150, 0},
          {"Default?", 100, 0}}},
        {"Direct (and Third Party) Service Codes - Print Date: ",
         {{"Service Code", 200, 0}, {"Description", 600, 0}, {"Fee", 200, 1}}},
        {"Quick Diagnostic Codes", {{"Quick Code", 200, 0}, {"Diagnostic Code", 200, 0}}},
        {"Quick Facility Codes", {{"Quick Code", 200, 0}, {"Facility Num.", 200, 0}, {"Description", 600, 0}}},
        {"Quick City Codes",
         {{"Quick Code", 200, 0}, {"City", 400, 0}, {"Phone Area", 200, 0}, {"Default?", 200, 0}}},
    };
    return layouts[tab];
}

QString Quoted(const QVariant& value)
{
    QString text = value.isNull() ? QString() : value.toString();
    // Quotes inside the text are doubled so that they don't end the field: 5" pad becomes "5""
    // pad". Null gives an empty pair of quotes.
    text.replace(u'"', QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// "#.00": two decimals, no leading zero before the point; "0" for none.
QString ExportFee(const QVariant& value)
{
    const Currency fee = NullToCurrency(value);
    if (fee.isZero())
        return QStringLiteral("0");
    // 12.5 gives 12.50, 0.5 gives .50 and -0.25 gives -.25; the sign stays when the zero goes.
    QString text = fee.roundedToCents().toFixed(2);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

QString ExportWhole(const QVariant& value)
{
    return value.isNull() ? QString() : QString::number(NullToLong(value));
}

QString ExportFlag(const QVariant& value)
{
    // True is written as -1, the value Visual Basic and Access use; null counts as false.
    return !value.isNull() && value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
}

QString ExportDate(const QVariant& value)
{
    const std::optional<QDate> date = value.isNull() ? std::nullopt : ToDate(value);
    return QLatin1Char('"') + (date ? date->toString(QStringLiteral("yyyy/MM/dd")) : QString()) + QLatin1Char('"');
}

// The units a fee makes of a unit value, when it is a whole non-zero number
// the 16-bit column holds.
std::optional<long> WholeUnits(Currency fee, Currency unit)
{
    // Both raw values have the same scale, so the remainder is exact and no rounding is involved.
    // With a unit of 12.00 a fee of 60.00 gives 5 and one of 62.00 gives nothing. Testing the unit
    // first also keeps zero out of the division.
    if (fee.isZero() || unit.raw() <= 0 || fee.raw() % unit.raw() != 0)
        return std::nullopt;
    const qint64 units = fee.raw() / unit.raw();
    if (units < -32768 || units > 32767)
        return std::nullopt;
    return long(units);
}

}  // namespace

void PrintCodeList(int tab, const FlexGrid& grid, long n)
{
    try {
        if (tab == frmCodes::tabServiceCodes) {
            // Whole division, so 134 lines count as 2 pages and print at once, while 135 count as
            // 3 and bring up the question.
            const long pages = n / 45;
            if (pages > 2 &&
                MsgBox(QStringLiteral("This may take about %1 or more pages,\r\nare you sure you want to continue?")
                           .arg(pages),
                       vbYesNo | vbQuestion, QStringLiteral("Print")) == vbNo)
                return;
        }
        const ListPrint& layout = TabPrintLayout(tab);
        PrnDC = PrinterSetupDC;
        PrnPageNumbers = true;
        PrnHeaderOnEachPage = true;
        BeginPrint(QString());
        ApplyPrintSettings();
        PrnTitle = QString::fromLatin1(layout.title);
        // This layout's title ends in "Print Date: " and is completed with today's date.
        if (tab == frmCodes::tabDirectCodes)
            PrnTitle += FormatShortDate(Today());
        for (const PrintColumn& c : layout.columns)
            AddColumn(QString::fromLatin1(c.header), c.width, c.align);
        const int printed = int(layout.columns.size());
        // Row 0 holds the headings. The second test keeps the loop inside the grid when n is
        // larger than its rows.
        for (int line = 1; line <= n && line < grid.Rows(); ++line) {
            QStringList cells;
            for (int c = 0; c < printed; ++c) {
                QString cell = grid.TextMatrix(line, c);
                Currency fee;
                // Only the fee column of the direct codes is reformatted; a cell that doesn't
                // parse as an amount is printed as it stands.
                if (tab == frmCodes::tabDirectCodes && c == 2 && Currency::tryParse(cell, &fee))
                    cell = FormatAsCurrency(fee);
                cells << cell;
            }
            PrintRow(cells.join(u'\t'));
        }
        PrintRule(PrnRuleHeight);
        PrintText(QString::number(n) + (tab == frmCodes::tabServiceCodes ? QString() : QStringLiteral(" quick")) +
                      QStringLiteral(" code(s)."),
                  0, 0);
        EndPrint();
    } catch (const AppError& e) {
        // The engine stays usable for the next job.
        if (PrnDC && PrnDC->inDocument())
            EndPrintNoFooter();
        ReportError(e);
    }
}

QString ServiceCodeExportLine(const QVariantList& v)
{
    QStringList out;
    out.reserve(23);
    for (int i = 0; i < 23; ++i) {
        // Past the end of the list value() gives an invalid variant, which counts as null, so a
        // shorter row still yields 23 fields.
        const QVariant value = v.value(i);
        // The kind of each field goes by its position alone. A column added or moved within the
        // first 23 of the table would be written in the wrong form.
        switch (i) {
        case 0: case 1: case 17: case 18: case 21: out << Quoted(value); break;
        case 2: case 3: case 5: case 6: case 8: out << ExportFee(value); break;
        case 4: case 7: case 9: case 19: case 20: out << ExportWhole(value); break;
        case 15: case 16: out << ExportDate(value); break;
        default: out << ExportFlag(value); break;
        }
    }
    return out.join(u',');
}

long ExportServiceCodes(const QString& path)
{
    // QSaveFile writes to a temporary file until commit. If an error leaves the function earlier,
    // the old file stays untouched.
    QSaveFile file(path);
    if (!ownerfiles::OpenOwnerFile(file))
        RaiseError(75, QStringLiteral("Path/File access error: ") + path);
    auto rs = OpenMainRecordset(QStringLiteral("Select * From servicecodes Order By ServiceCode"), dao::dbOpenSnapshot);
    long rows = 0;
    const int cols = std::min(23, rs->FieldCount());
    for (; !rs->EOF_(); rs->MoveNext()) {
        QVariantList values;
        for (int c = 0; c < cols; ++c)
            values << rs->Fields(c);
        file.write(ServiceCodeExportLine(values).toLatin1() + "\r\n");
        // Every 20 rows waiting events are handled, so the window keeps responding in a long
        // export.
        if (++rows % 20 == 0)
            DoEvents();
    }
    rs->Close();
    // QSaveFile remembers a failed write and then refuses the commit, which is why the single
    // writes above are not tested.
    if (!file.commit())
        RaiseError(75, QStringLiteral("Path/File access error: ") + path);
    return rows;
}

long AdjustBaseUnits(Currency assistantUnit, Currency anaUnit)
{
    if (assistantUnit.raw() <= 0 || anaUnit.raw() <= 0)
        RaiseError(vbErrInvalidCall, QStringLiteral("Invalid procedure call or argument"));
    struct Change {
        QString code;
        std::optional<long> assistant, ana;
    };
    // The changes are gathered first and the recordset is closed before the first update, so
    // reading and writing don't overlap.
    std::vector<Change> changes;
    {
        auto rs = OpenMainRecordset(QStringLiteral("Select ServiceCode, FeeAssistant, FeeAna From servicecodes"),
                                    dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            Change c{rs->Fields(0).toString(), WholeUnits(NullToCurrency(rs->Fields(1)), assistantUnit),
                     WholeUnits(NullToCurrency(rs->Fields(2)), anaUnit)};
            // A row is kept if either fee divides evenly. The side without a value stays empty and
            // its column is not touched below.
            if (c.assistant || c.ana)
                changes.push_back(std::move(c));
        }
        rs->Close();
    }
    // An update that fails raises an error and leaves before Commit, so the updates already made
    // are not kept.
    WriteTransaction trans(*gMainDb);
    for (const Change& c : changes) {
        if (c.assistant)
            gMainDb->Execute(QStringLiteral("Update servicecodes Set UnitsAssistant=? Where ServiceCode=?"),
                             {int(*c.assistant), c.code}, dao::dbFailOnError);
        if (c.ana)
            gMainDb->Execute(QStringLiteral("Update servicecodes Set UnitsAna=? Where ServiceCode=?"),
                             {int(*c.ana), c.code}, dao::dbFailOnError);
    }
    trans.Commit();
    // Counts codes and not updates: one with both units set counts once.
    return long(changes.size());
}
