#pragma once
// The code manager's work on whole lists and tables: printing a tab's list
// through the report engine, the export of the service codes as value lists
// in column order, and the derivation of base units from fees.
#include "platform/Currency.h"

#include <QString>
#include <QVariantList>

class FlexGrid;

// Prints the lines of a tab's list (n lines from line 1); the caller has
// checked that the list is shown. On the service codes a print of more than
// two pages is asked first. Failures are reported.
void PrintCodeList(int tab, const FlexGrid& grid, long n);

// One line of the export for a servicecodes row's first 23 columns.
QString ServiceCodeExportLine(const QVariantList& values);
// Writes every service code, in code order, to the file (replaced whole, or
// left as it was when the write fails); returns the number of rows. Failures
// go to the caller.
long ExportServiceCodes(const QString& path);

// Sets UnitsAssistant where FeeAssistant is a whole non-zero multiple of the
// assistant's unit value, and UnitsAna likewise from FeeAna; both unit values
// above 0. Exact, all or nothing; returns the number of rows changed.
// Failures go to the caller.
long AdjustBaseUnits(Currency assistantUnit, Currency anaUnit);
