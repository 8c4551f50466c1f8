#pragma once
// Per-report column layouts and print styles. The layouts live in the table
// Reports (one header row per report, one row per column) and are loaded
// into ReportLayouts at start-up; every print reads the list, never the
// table. Without the table, or with an empty one, the built-in layout of
// report 1 (the remittance advice report) stands in.
#include <QString>
#include <vector>

struct ReportLayoutRow {
    long RepID = 0;
    long ReportID = 0;
    long Position = 0;         // 0 the report's header row; 1, 2, 3 ... its columns in printing order
    QString FieldName;         // header row: report name; column row: long column name
    QString FieldHeader;       // header row: style text or empty; column row: printed header
    long FieldWidth = 0;       // relative width
    long FieldAlign = 0;       // 0 left, 1 right, 2 centre
    bool FieldPrinted = false;
    long FieldType = 0;        // kind of sample value: 0 letters, 1 digits, 2 code, 3 name, 4 number, 5 money, 6 date
    long FieldLen = 0;
};

// Numbered from 1: ReportLayouts[1] .. ReportLayouts[ReportLayoutCount];
// element 0 is unused. Ordered by ReportID, then Position.
extern std::vector<ReportLayoutRow> ReportLayouts;
extern long ReportLayoutCount;

// Fills ReportLayouts from the table Reports of gMainDb, or with the built-in
// layout when the table is missing, empty or unreadable. Never reports an error.
void LoadReportLayouts();
// Fills ReportLayouts with the built-in layout (14 rows of report 1).
void LoadDefaultReportLayouts();
// Appends one record; its RepID is its number in the list.
void AddReportLayoutRow(long reportId, long position, const QString& fieldName, const QString& fieldHeader,
                        long fieldWidth, long fieldAlign, bool fieldPrinted, long fieldType, long fieldLen);
// Adds the report's printed columns to the engine, widths proportional to FieldWidth.
void AddReportColumns(long reportId);
// Applies the report's style text ("font;size;header size;colour;line height;top lines") to the engine.
void ApplyReportStyle(long reportId);

// Statement that creates the Reports table (the print setup's first save).
QString ReportsTableDdl();
