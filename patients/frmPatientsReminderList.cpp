// The Reminders page of the patient window: the list within the date boxes,
// a new reminder, the deletion of one, and the printed list.
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/ProgramState.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "patients/Reminders.h"
#include "patients/frmPatients.h"
#include "patients/frmPatientsReminders.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"

#include <QLocale>

namespace {

QString DateCell(const QVariant& value)
{
    return value.isNull() ? QString() : FormatShortDate(value);
}

// "YYYYMMDD" of a date box's text, for the order check.
QString SortableDate(const QString& text)
{
    // Year first and zero-padded, so comparing the texts compares the dates: "20240131" sorts
    // before "20240201". A text that is no date gives an empty string, which sorts before them
    // all.
    const std::optional<QDate> date = ParseDate(text);
    return date ? date->toString(QStringLiteral("yyyyMMdd")) : QString();
}

}  // namespace

void frmPatients::ConnectReminders()
{
    connect(&cmdNewReminder, &QPushButton::clicked, this, &frmPatients::cmdNewReminder_Click);
    connect(&cmdDeleteReminder, &QPushButton::clicked, this, &frmPatients::cmdDeleteReminder_Click);
    connect(&cmdPrint, &QPushButton::clicked, this, &frmPatients::cmdPrint_Click);
    connect(txtRemStart, &CoolBox::KeyPress, this, &frmPatients::txtRemStart_KeyPress);
    connect(txtRemEnd, &CoolBox::KeyPress, this, &frmPatients::txtRemEnd_KeyPress);
}

// Refills the grid and m_reminderKeys together. Row 0 is the heading, so the key of row r is
// m_reminderKeys[r - 1]; deletion depends on both being filled in the same order.
void frmPatients::LoadReminders()
{
    FlexGrid& grid = *gridReminders;
    m_reminderKeys.clear();
    grid.SetRows(1);
    try {
        const QString start = txtRemStart->Text();
        const QString end = txtRemEnd->Text();
        QString where;
        QVariantList values;
        bool none = false;
        // Text in either date box limits the list to the health number of the patient window. With
        // both boxes empty the query gets no Where clause and reads all alarms.
        if (!start.isEmpty() || !end.isEmpty()) {
            const QString healthNum = txtFields[boxHealthNum].Text().trimmed();
            // Without a valid health number the query is skipped and the list stays empty.
            none = !IsOntarioHealthNumber(healthNum);
            where = QStringLiteral(" Where HealthNum = ?");
            values << healthNum;
            // A text that does not pass as a date sets no limit, though the health number still
            // applies. The check must come before ParseDate, whose result is dereferenced without
            // a test. Both limits include the day itself.
            if (CheckTextFormat(start, fmtDate)) {
                where += QStringLiteral(" And AlarmDate >= ?");
                values << *ParseDate(start);
            }
            if (CheckTextFormat(end, fmtDate)) {
                where += QStringLiteral(" And AlarmDate <= ?");
                values << *ParseDate(end);
            }
        }
        if (!none) {
            auto rs = gMainDb->OpenRecordset(
                QStringLiteral("Select rowid, FirstDate, IncType, IncSize, AlarmDate, Message From alarms") + where +
                    QStringLiteral(" Order By FirstDate"),
                values, dao::dbOpenForwardOnly);
            grid.SetRedraw(false);
            for (; !rs->EOF_(); rs->MoveNext()) {
                const QVariant message = rs->Fields(5);
                const QString shown = ReminderListMessage(message.isNull() ? QString() : message.toString());
                grid.SetRows(grid.Rows() + 1);
                const int row = grid.Rows() - 1;
                grid.SetTextMatrix(row, 0, DateCell(rs->Fields(1)));
                grid.SetTextMatrix(row, 1, ReminderScheduleText(rs->Fields(2), rs->Fields(3)));
                grid.SetTextMatrix(row, 2, DateCell(rs->Fields(4)));
                grid.SetTextMatrix(row, 3, shown);
                // Keeps the date and message as read, not as shown: the grid has a formatted date
                // and a message passed through ReminderListMessage, and neither would serve to
                // match the record when deleting.
                m_reminderKeys.push_back({rs->Fields(0).toLongLong(), rs->Fields(1), message});
            }
            grid.SetRedraw(true);
        }
    } catch (const std::exception& e) {
        // The error may have come while redrawing was off, which would leave the grid frozen.
        gridReminders->SetRedraw(true);
        ReportError(e);
    }
    const bool any = grid.Rows() > 1;
    if (any)
        grid.SetRow(1);
    // The visible grid also serves as the sign that there are reminders: deleting and printing
    // both stop when it is hidden.
    grid.setVisible(any);
    lblReminders->setVisible(!any);
}

void frmPatients::cmdNewReminder_Click()
{
    iOpeningPage = pageReminders;
    // The modal call returns once the dialog has closed, so the reload picks up the new reminder.
    // After a cancel it just reads the list again.
    FormInstance<frmPatientsReminders>().Show(vbModal);
    LoadReminders();
}

void frmPatients::cmdDeleteReminder_Click()
{
    try {
        const FlexGrid& grid = *gridReminders;
        const int row = grid.Row();
        // Row 0 is the heading, and a row beyond the keys has no record to delete, as when loading
        // broke off between adding the row and its key.
        if (!grid.isVisible() || row < 1 || row > int(m_reminderKeys.size()))
            return;
        if (MsgBox(QStringLiteral("Are you sure?"), vbYesNo | vbQuestion, QStringLiteral("Confirm Delete")) != vbYes)
            return;
        // The row read for the list, and only while it still holds what was
        // listed: a reminder deleted meanwhile takes no other with it.
        const ReminderKey& key = m_reminderKeys[size_t(row - 1)];
        // In SQL "= ?" is never true for Null, so a Null field needs its own test. That test has
        // no placeholder, hence the loop below leaves Null values out: with a Null message only
        // the rowid and the first date are passed.
        const QString firstDate = key.firstDate.isNull() ? QStringLiteral("FirstDate Is Null")
                                                         : QStringLiteral("FirstDate = ?");
        const QString message = key.message.isNull() ? QStringLiteral("Message Is Null")
                                                     : QStringLiteral("Message = ?");
        QVariantList values{key.rowID};
        for (const QVariant& v : {key.firstDate, key.message})
            if (!v.isNull())
                values << v;
        gMainDb->Execute(QStringLiteral("Delete From alarms Where rowid = ? And ") + firstDate +
                             QStringLiteral(" And ") + message,
                         values, gExecOptions | dao::dbFailOnError);
    } catch (const std::exception& e) {
        ReportError(e);
    }
    // Runs after a failed delete too, so the list shows what the table really holds.
    LoadReminders();
}

void frmPatients::txtRemStart_KeyPress(short& KeyAscii)
{
    RemDateKeyPress(true, KeyAscii);
}

void frmPatients::txtRemEnd_KeyPress(short& KeyAscii)
{
    RemDateKeyPress(false, KeyAscii);
}

// Shared by both date boxes. Enter completes and checks the text and then reloads the list; an
// empty box is accepted and lifts that limit. After a message the list stays as it was.
void frmPatients::RemDateKeyPress(bool bStart, short& KeyAscii)
{
    CoolBox& box = bStart ? *txtRemStart : *txtRemEnd;
    if (KeyAscii != 13) {
        const QString text = HandleDateKey(box.Text(), KeyAscii);
        // A key set to 0 means HandleDateKey has dealt with it and returned the new text.
        // Otherwise the box goes on with the key itself.
        if (KeyAscii == 0)
            box.SetText(text);
        return;
    }
    KeyAscii = 0;
    if (!box.Text().isEmpty()) {
        box.SetText(FixDateText(box.Text()));
        if (!IsDate(box.Text())) {
            MsgBox(bStart ? QStringLiteral("Invalid Start Date.") : QStringLiteral("Invalid End Date."),
                   vbExclamation, QStringLiteral("Error"));
            return;
        }
        const CoolBox& other = bStart ? *txtRemEnd : *txtRemStart;
        // Checked only when the other box holds a date as well. Equal dates pass, giving a list of
        // one day; a start of 20240310 with an end of 20240301 is refused.
        if (IsDate(other.Text()) && SortableDate(txtRemStart->Text()) > SortableDate(txtRemEnd->Text())) {
            MsgBox(QStringLiteral("Start date cannot be later than end date."), vbExclamation, QStringLiteral("Error"));
            return;
        }
    }
    LoadReminders();
}

// Prints the rows now in the grid without a new query, so the paper matches the list on screen.
void frmPatients::PrintReminders()
{
    const FlexGrid& grid = *gridReminders;
    if (!grid.isVisible())
        return;
    try {
        PrnDC = PrinterSetupDC;
        PrnPageNumbers = false;
        PrnHeaderOnEachPage = false;
        BeginPrint(QString());
        SetPrintDocumentTitle(QStringLiteral("Reminders"));
        ApplyPrintSettings();
        NewPage();
        // The size is only a shared setting until SetPrintFont applies it, which is why each
        // change is followed by that call.
        PrnFontSize = gPrintHeaderFontSize;
        SetPrintFont();
        PrintText(QStringLiteral("Reminders"), 2);
        PrnFontSize = gPrintFontSize;
        SetPrintFont();
        PrintText(QStringLiteral("Print Date: ") + QLocale().toString(Today(), QLocale::LongFormat), 2);
        const QString start = txtRemStart->Text();
        const QString end = txtRemEnd->Text();
        // With both boxes empty no range line is printed.
        if (!start.isEmpty() && !end.isEmpty())
            PrintText(QStringLiteral("Between ") + start + QStringLiteral(" and ") + end, 2);
        else if (!start.isEmpty())
            PrintText(QStringLiteral("After ") + start, 2);
        else if (!end.isEmpty())
            PrintText(QStringLiteral("Before ") + end, 2);
        PrnY += PrnLineHeight;
        ClearColumns();
        // The four columns take 1000 units of width in all and stand in the order of grid columns
        // 0 to 3, the order in which each row below is joined with tabs.
        AddColumn(QStringLiteral("First Date"), 150, 0);
        AddColumn(QStringLiteral("Schedule"), 200, 0);
        AddColumn(QStringLiteral("Next Date"), 150, 0);
        AddColumn(QStringLiteral("Message"), 500, 0);
        PrnTitle.clear();
        PrintTitleBlock();
        for (int r = 1; r < grid.Rows(); ++r)
            ::PrintRow(QStringList{grid.TextMatrix(r, 0), grid.TextMatrix(r, 1), grid.TextMatrix(r, 2),
                                 grid.TextMatrix(r, 3)}
                         .join(QLatin1Char('\t')));
        PrintRule(PrnRuleHeight);
        // The heading row is not counted: a grid of 4 rows prints "3 reminder(s).".
        PrintText(QString::number(grid.Rows() - 1) + QStringLiteral(" reminder(s)."), 0);
        EndPrint();
    } catch (const std::exception& e) {
        // The engine stays usable for the next job.
        if (PrnDC && PrnDC->inDocument())
            EndPrintNoFooter();
        ReportError(e);
    }
}
