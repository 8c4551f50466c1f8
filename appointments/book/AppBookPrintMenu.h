#pragma once
// The appointment book's Print and OBEC buttons and their menus, apart from
// the window: the book hands over what they need of it (its providers, the
// dates, where the menu opens and its own box metrics), so its handlers stay
// one call each.
#include <QString>
#include <QStringList>
#include <functional>

struct AppBookPrintContext {
    QStringList doctorIDs;   // the DoctorID of every daily sheet, first to last
    QString sheetDate;       // the sDate of the daily sheet that last had the focus
    QString dateBoxText;     // the date box as shown
    QString sDoctorList;     // the providers of the daily columns, joined by ","
    int menuX = 0;           // screen pixels where a menu opens
    int menuY = 0;
    std::function<void()> setBoxMetrics;  // the book's metrics again, from the reloaded layout
    std::function<void()> takeFocus;      // back to the book after a print
};

enum class AppPrintCommand { Default, Billing, Information };

// The Print button: the column layout read again, the box metrics with it,
// then the menu of the three prints.
void AppBookPrintMenu(const AppBookPrintContext& book);
// One of the menu's prints for the book's providers and date: at once for the
// whole day, or through the print-range dialog when the setting asks for it.
void RunAppPrintCommand(AppPrintCommand command, const AppBookPrintContext& book);
// The book's PrintBilling.
void AppBookPrintBilling(const AppBookPrintContext& book);

// The OBEC button: the layout and metrics as Print does, then Submit or Print Rejected.
void AppBookObecMenu(const AppBookPrintContext& book);
// The validation window on its batch page for the date, shown modally; a step
// that fails is passed over.
void SubmitObecForDate(const QString& dateBoxText);

// The main window's question before it prints today's appointments.
bool AskPrintTodaysAppointments();
