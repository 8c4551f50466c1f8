/*
 * Keeps the report layouts in one global list and hands them to the print engine. Loading replaces
 * the list with the table's rows or, after any standard exception or an empty table, with the
 * built-in rows. AddReportColumns and ApplyReportStyle then pick one report's rows from that list
 * by scanning all of it, so a load must come before them. ReportLayouts and ReportLayoutCount
 * change together: the list holds one element more than the count, because element 0 is a
 * placeholder.
 */
#include "printing/modReports.h"

#include "core/Conversions.h"
#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"
#include "printing/modPrint.h"

#include <QStringList>
#include <memory>

std::vector<ReportLayoutRow> ReportLayouts(1);
long ReportLayoutCount = 0;

namespace {

// Stands in when a style text gives a line height under 0.5.
constexpr double ReportLineSpacing = 1.2;

// A whole number that must be there: Null or text that is not a number fails.
long ReportNumber(const QVariant& value)
{
    if (value.isNull())
        RaiseError(vbErrInvalidNull, QStringLiteral("Invalid use of Null"), QStringLiteral("LoadReportLayouts"));
    return NullToLong(value);
}

// A Bool is taken as it is and any other value counts as yes when its number is not 0, so both 1
// and -1 mean yes. Null raises, which makes the whole load fall back to the built-in layout.
bool YesNo(const QVariant& value)
{
    if (value.isNull())
        RaiseError(vbErrInvalidNull, QStringLiteral("Invalid use of Null"), QStringLiteral("LoadReportLayouts"));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return NullToLong(value) != 0;
}

QString Text(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

void ReadLayouts(dao::Database& db)
{
    long count = 0;
    {
        // The count is taken first because it decides between table and built-in layout, sizes the
        // list and limits the reading below.
        auto rs = db.OpenRecordset(QStringLiteral("Select Count(*) From reports"), dao::dbOpenForwardOnly);
        if (!rs->EOF_())
            count = NullToLong(rs->Fields(0));
        rs->Close();
    }
    if (count <= 0) {
        LoadDefaultReportLayouts();
        return;
    }
    // Rows are gathered aside and moved into ReportLayouts only after the last one is read, so an
    // error half-way never leaves a partly filled list.
    std::vector<ReportLayoutRow> rows(1);
    rows.reserve(size_t(count) + 1);
    auto rs = db.OpenRecordset(QStringLiteral("Select * From reports Order By ReportID,Position"),
                               dao::dbOpenForwardOnly);
    while (!rs->EOF_()) {
        // The size includes the placeholder: with a count of 3, the sizes 1, 2 and 3 let three
        // rows in, and a fourth row, met at size 4, raises.
        if (long(rows.size()) > count)
            RaiseError(vbErrSubscript, QStringLiteral("Subscript out of range"), QStringLiteral("LoadReportLayouts"));
        ReportLayoutRow row;
        // Fields are read by position because of the Select *, so the table's column order must be
        // that of ReportsTableDdl.
        row.RepID = ReportNumber(rs->Fields(0));
        row.ReportID = ReportNumber(rs->Fields(1));
        row.Position = ReportNumber(rs->Fields(2));
        row.FieldName = Text(rs->Fields(3));
        row.FieldHeader = Text(rs->Fields(4));
        row.FieldWidth = NullToLong(rs->Fields(5));
        row.FieldAlign = NullToLong(rs->Fields(6));
        row.FieldPrinted = YesNo(rs->Fields(7));
        row.FieldType = ReportNumber(rs->Fields(8));
        row.FieldLen = ReportNumber(rs->Fields(9));
        rows.push_back(std::move(row));
        rs->MoveNext();
    }
    rs->Close();
    ReportLayouts = std::move(rows);
    ReportLayoutCount = long(ReportLayouts.size()) - 1;
}

}  // namespace

void LoadReportLayouts()
{
    ReportLayoutCount = 0;
    try {
        // Raised inside the try, so a database that is not open ends in the built-in layout too.
        if (!gMainDb)
            RaiseError(dao::errObjectInvalid, QStringLiteral("No database is open."), QStringLiteral("LoadReportLayouts"));
        ReadLayouts(*gMainDb);
    } catch (const std::exception&) {
        // A missing or damaged table prints with the built-in layout; nothing to tell the user.
        LoadDefaultReportLayouts();
    }
}

void LoadDefaultReportLayouts()
{
    ReportLayouts.assign(1, ReportLayoutRow());
    // Room for the placeholder and the 14 rows.
    ReportLayouts.reserve(15);
    ReportLayoutCount = 0;
    // The empty header text means ApplyReportStyle finds no style for this report and leaves the
    // engine's settings alone.
    AddReportLayoutRow(1, 0, QStringLiteral("Remittance Advice Report"), QString(), 0, 0, false, 0, 0);
    // The widths of the columns marked as printed add up to 1000, so AddReportColumns passes them
    // on unchanged; printing another column narrows them all.
    AddReportLayoutRow(1, 1, QStringLiteral("OHIP Claim Number"), QStringLiteral("Claim Num."), 150, 0, false, 1, 11);
    AddReportLayoutRow(1, 2, QStringLiteral("Transaction Type"), QStringLiteral("T."), 50, 0, false, 1, 1);
    AddReportLayoutRow(1, 3, QStringLiteral("Account Number"), QStringLiteral("Account"), 110, 0, true, 1, 8);
    AddReportLayoutRow(1, 4, QStringLiteral("Claim Type (Payment Program)"), QStringLiteral("Prog."), 70, 0, false, 0, 3);
    AddReportLayoutRow(1, 5, QStringLiteral("Health Card Number"), QStringLiteral("Health Num."), 130, 0, true, 1, 10);
    AddReportLayoutRow(1, 6, QStringLiteral("Health Card Version Code"), QStringLiteral("V."), 60, 0, true, 0, 2);
    AddReportLayoutRow(1, 7, QStringLiteral("Patient Name"), QStringLiteral("Name"), 200, 0, true, 3, 30);
    AddReportLayoutRow(1, 8, QStringLiteral("Service Code"), QStringLiteral("Code"), 80, 0, true, 2, 5);
    AddReportLayoutRow(1, 9, QStringLiteral("Number of Services"), QStringLiteral("Ns."), 50, 0, false, 1, 1);
    AddReportLayoutRow(1, 10, QStringLiteral("Service Date"), QStringLiteral("Date"), 120, 1, true, 6, 10);
    AddReportLayoutRow(1, 11, QStringLiteral("Billed Amount"), QStringLiteral("Billed"), 120, 1, true, 5, 6);
    AddReportLayoutRow(1, 12, QStringLiteral("Paid Amount"), QStringLiteral("Paid"), 120, 1, true, 5, 6);
    AddReportLayoutRow(1, 13, QStringLiteral("Error (Explanation) Code"), QStringLiteral("Exp."), 60, 1, true, 0, 2);
}

void AddReportLayoutRow(long reportId, long position, const QString& fieldName, const QString& fieldHeader,
                        long fieldWidth, long fieldAlign, bool fieldPrinted, long fieldType, long fieldLen)
{
    if (ReportLayouts.empty())
        ReportLayouts.emplace_back();
    // Cuts or fills the list to the placeholder plus the counted rows, so the new row lands at the
    // index equal to its RepID: with a count of 2 the size becomes 3 and the row goes to index 3.
    ReportLayouts.resize(size_t(ReportLayoutCount) + 1);
    ReportLayoutRow row;
    row.RepID = ReportLayoutCount + 1;
    row.ReportID = reportId;
    row.Position = position;
    row.FieldName = fieldName;
    row.FieldHeader = fieldHeader;
    row.FieldWidth = fieldWidth;
    row.FieldAlign = fieldAlign;
    row.FieldPrinted = fieldPrinted;
    row.FieldType = fieldType;
    row.FieldLen = fieldLen;
    ReportLayouts.push_back(std::move(row));
    ++ReportLayoutCount;
}

void AddReportColumns(long reportId)
{
    // The share of a column depends on the sum of all printed widths, so the rows are collected
    // before the first column is added. The pointers hold only while ReportLayouts is not changed.
    std::vector<const ReportLayoutRow*> printed;
    long sum = 0;
    for (long i = 1; i <= ReportLayoutCount; ++i) {
        const ReportLayoutRow& row = ReportLayouts[size_t(i)];
        if (row.ReportID == reportId && row.Position > 0 && row.FieldPrinted) {
            printed.push_back(&row);
            sum += row.FieldWidth;
        }
    }
    for (const ReportLayoutRow* row : printed) {
        long width;
        // Widths become parts of 1000: 100 and 300 give 250 and 750. The two zero cases come first
        // to keep zero out of the divisions. Each width is rounded by itself, so the total can
        // miss 1000 slightly.
        if (sum == 0)
            width = PrnRound(1000.0 / double(printed.size()));  // no widths given: equal shares
        else if (row->FieldWidth == 0)
            width = 0;
        else
            width = PrnRound(1000.0 / (double(sum) / double(row->FieldWidth)));
        AddColumn(row->FieldHeader, width, row->FieldAlign);
    }
}

void ApplyReportStyle(long reportId)
{
    // The loop does not stop at a match: if a report has several header rows with a usable style,
    // the last one wins.
    for (long i = 1; i <= ReportLayoutCount; ++i) {
        const ReportLayoutRow& row = ReportLayouts[size_t(i)];
        if (row.ReportID != reportId || row.Position != 0 || row.FieldHeader.isEmpty())
            continue;
        const QStringList parts = row.FieldHeader.split(u';');
        // A text without exactly six parts, such as one with a semicolon in the font name, is
        // passed over whole.
        if (parts.size() != 6)
            continue;
        // Every part is converted before any is applied, so a style that
        // fails half-way changes nothing.
        const long size = NullToLong(parts[1]);
        const long color = NullToLong(parts[3]);
        double spacing = NullToDouble(parts[4]);
        const long topLines = NullToLong(parts[5]);
        if (spacing < 0.5)
            spacing = ReportLineSpacing;
        PrnFontName = parts[0];
        PrnFontSize = size;
        PrnColor = color;
        PrnLineSpacing = spacing;
        PrnTopLines = topLines;
        SetPrintFont();
    }
}

// The order of the columns is the order in which ReadLayouts numbers its fields, 0 for RepID to 9
// for FieldLen; change both together.
QString ReportsTableDdl()
{
    return QStringLiteral(
        "Create Table Reports (RepID Long Constraint RepID_PK Primary Key, ReportID Long, Position Long, "
        "FieldName Text(100), FieldHeader Text(100), FieldWidth Long, FieldAlign Long, FieldPrinted Bit, "
        "FieldType Long, FieldLen Long)");
}
