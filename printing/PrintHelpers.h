#pragma once
// Print helpers shared by the report printers (they belong to modMain): the
// office's print style put into the engine, the standard heading of a simple
// report, and the printing of the office's free messages.
#include "platform/printer/PrinterDC.h"

#include <QString>

// Placeholder values for PrintMessageText, set by the caller just before it.
extern QString gMsgProviderName;
extern QString gMsgProviderTitle;
extern QString gMsgProviderNumber;

// Copies the Print settings into the engine (after BeginPrint, before the first page).
void ApplyPrintSettings();
// Starts a page with the title (header size, centred), a bold centred
// "Print Date: " line, the subtitle when given and one blank line. With
// startJob it begins the job itself (BeginPrint, ApplyPrintSettings).
void PrintReportHeading(const QString& title, const QString& subtitle = QString(), bool startJob = false);
// Prints a message line by line at PrnY: placeholders filled in, a line of
// three or more equal characters (not blanks) drawn as a rule.
void PrintMessageText(const QString& text);

// The longest start of the text that is at most width pixels wide in the
// device's current font: what of a line fits in a label before its neighbour.
QString CutToWidth(const PrinterDC& dc, const QString& text, long width);
