/*
 * Opens the Print and OBEC menus of the appointment book and carries out the pick, working from
 * the context passed to each call. Both menus reload the column layout before they open. A print
 * pick goes through RunAppPrintCommand, which settles providers, dates and minutes before Print
 * calls the matching report; an OBEC pick ends in the validation window or the rejected-card list.
 */
#include "appointments/book/AppBookPrintMenu.h"

#include "appointments/book/AppPrints.h"
#include "appointments/book/frmAppPrint.h"
#include "appointments/details/modApp.h"
#include "core/modSettings.h"
#include "platform/Dialogs.h"
#include "submission/FrmCheckHealth.h"

#include <exception>

namespace {

void ReloadLayout(const AppBookPrintContext& book)
{
    LoadColumns();
    if (book.setBoxMetrics)
        book.setBoxMetrics();
}

void Print(AppPrintCommand command, QString& docs, const QString& start, const QString& end, long from, long to)
{
    switch (command) {
    case AppPrintCommand::Default:
        PrintAppointments(docs, start, end, from, to);
        break;
    case AppPrintCommand::Billing:
        PrintAppointmentsBilling(docs, start, end, from, to);
        break;
    case AppPrintCommand::Information:
        PrintAppointmentsInformation(docs, start, end, from, to);
        break;
    }
}

}  // namespace

void AppBookPrintMenu(const AppBookPrintContext& book)
{
    ReloadLayout(book);
    const std::optional<int> pick = Dialogs().popupMenu(
        {QStringLiteral("&Default"), QString(), QStringLiteral("&Billing"), QStringLiteral("&Information")},
        book.menuX, book.menuY);
    if (!pick)
        return;
    // The empty entry takes position 1 in the menu, so Billing is 2 and Information 3; an entry
    // added above them shifts these numbers.
    switch (*pick) {
    case 0:
        RunAppPrintCommand(AppPrintCommand::Default, book);
        break;
    case 2:
        RunAppPrintCommand(AppPrintCommand::Billing, book);
        break;
    case 3:
        RunAppPrintCommand(AppPrintCommand::Information, book);
        break;
    default:
        break;
    }
}

void RunAppPrintCommand(AppPrintCommand command, const AppBookPrintContext& book)
{
    // A copy, because the prints take the list by reference and may append a comma to it, while
    // book is const.
    QString docs = book.doctorIDs.join(QLatin1Char(','));
    if (!gAppBookSettings.bPrintOptions) {
        // Minutes of the day, both ends included by the query, so 0 to 1440 covers every start
        // time.
        Print(command, docs, book.sheetDate, book.sheetDate, 0, 1440);
    } else {
        frmAppPrint& dialog = FormInstance<frmAppPrint>();
        dialog.FillWholeDay(docs, book.sheetDate);
        // Closed any other way than by a valid Print, nothing prints.
        dialog.bCancel = true;
        dialog.Show(vbModal);
        // Leaves before takeFocus as well.
        if (dialog.bCancel)
            return;
        Print(command, dialog.sDoctors, dialog.sStartDate, dialog.sEndDate, dialog.iStartTime, dialog.iEndTime);
    }
    // Reached after a failed print too, since the prints report their own errors and return.
    if (book.takeFocus) {
        try {
            book.takeFocus();
        } catch (const std::exception&) {
            // The focus stays where it is.
        }
    }
}

void AppBookPrintBilling(const AppBookPrintContext& book)
{
    RunAppPrintCommand(AppPrintCommand::Billing, book);
}

void AppBookObecMenu(const AppBookPrintContext& book)
{
    ReloadLayout(book);
    const std::optional<int> pick =
        Dialogs().popupMenu({QStringLiteral("&Submit"), QStringLiteral("&Print Rejected")}, book.menuX, book.menuY);
    // A dismissed menu gives an empty pick, which equals neither number, so nothing happens.
    if (pick == 0)
        SubmitObecForDate(book.dateBoxText);
    else if (pick == 1)
        PrintRejectedPatients(book.sDoctorList, book.dateBoxText);
}

void SubmitObecForDate(const QString& dateBoxText)
{
    // Each step on its own: a window that cannot be prepared is shown as it is.
    try {
        FormInstance<FrmCheckHealth>().tabMethod.SetTab(0);
    } catch (const std::exception&) {
    }
    try {
        if (CoolBox* date = FormInstance<FrmCheckHealth>().txtLastDate)
            date->SetText(dateBoxText);
    } catch (const std::exception&) {
    }
    try {
        FormInstance<FrmCheckHealth>().Show(vbModal);
    } catch (const std::exception&) {
    }
}

bool AskPrintTodaysAppointments()
{
    return MsgBox(QStringLiteral("This will print all of today's appointments\r\n\r\nContinue?"), vbYesNo + vbQuestion) ==
           vbYes;
}
