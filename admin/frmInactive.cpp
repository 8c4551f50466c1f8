/*
 * Fills a five-column grid with the patients who have no claims since a date, or with those who
 * have, and prints or purges what the grid holds. RefreshList does the querying: Enter in the date
 * box or on a radio button starts it, and it reads the date and the choices anew. Printing and
 * purging work from the grid's cells, not from a new query, so they act on the list last loaded
 * even if the choices have changed since. An empty cell (1, 0) means there is no list, and both
 * stop there. Listing and purging report progress through ShowPercent while the grid is hidden.
 */
#include "admin/frmInactive.h"

#include "admin/AdminWindows.h"

#include "admin/InactivePatients.h"
#include "core/AppVersion.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"

#include <QKeyEvent>

namespace {
constexpr int kWidth = 9825, kHeight = 5925;
constexpr int kGridLeft = 135, kGridTop = 1095, kGridWidth = 9555, kGridHeight = 3780;
}  // namespace

frmInactive::frmInactive(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmInactive"));
    UseFixedDialogFrame(*this);
    SetClientSize(kWidth, kHeight);
    DrawTitleBand(this, QStringLiteral("(In)active Patient List"));
    SetDragByBody(true);

    // The indexes run against the order on screen, 1 above 0. RefreshList asks only whether 0 is
    // checked, so anything else gives the inactive list.
    QRadioButton* inactive = optAct.Add(1, new QRadioButton(QStringLiteral("List Patients with no claims since"), this));
    QRadioButton* active = optAct.Add(0, new QRadioButton(QStringLiteral("List Patients with claims since"), this));
    MoveTwips(inactive, 135, 480, 3000, 255);
    MoveTwips(active, 135, 750, 3000, 255);
    inactive->setChecked(true);
    txtDate.Move(3240, 600, 1500, 285);
    MoveTwips(&chkUnbilled, 4920, 630, 3000, 255);
    // Reaches 15 twips past the grid on each side (left 135 - 15 = 120, width 9555 + 30 = 9585),
    // which leaves a thin frame showing around it.
    MoveTwips(&lblBorder, kGridLeft - 15, kGridTop - 15, kGridWidth + 30, kGridHeight + 30);
    lblBorder.setAutoFillBackground(true);
    // Behind the wait texts too, which show while the grid is hidden.
    lblBorder.lower();
    MoveTwips(&lblPleaseWait, kGridLeft, kGridTop + 1500, kGridWidth, 255);
    MoveTwips(&lblPercent, kGridLeft, kGridTop + 1800, kGridWidth, 255);
    lblPleaseWait.setAlignment(Qt::AlignCenter);
    lblPercent.setAlignment(Qt::AlignCenter);
    grid.Move(kGridLeft, kGridTop, kGridWidth, kGridHeight);
    MoveTwips(&lblTotal, kGridLeft, 5040, 3000, 255);
    lblTotal.setObjectName(QStringLiteral("lblTotal"));
    MoveTwips(&cmdPurge, 5880, 5400, 1215, 375);
    MoveTwips(&cmdPrint, 7200, 5400, 1215, 375);
    MoveTwips(&cmdClose, 8475, 5400, 1215, 375);
    for (QPushButton* b : {&cmdPurge, &cmdPrint, &cmdClose})
        b->setAutoDefault(false);
    SetCancelButton(&cmdClose);

    connect(&cmdPurge, &QPushButton::clicked, this, &frmInactive::cmdPurge_Click);
    connect(&cmdPrint, &QPushButton::clicked, this, &frmInactive::cmdPrint_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmInactive::cmdClose_Click);
    connect(&txtDate, &CoolBox::KeyPress, this, &frmInactive::txtDate_KeyPress);
    connect(&txtDate, &CoolBox::KeyDown, this, &frmInactive::txtDate_KeyDown);
    for (int i : optAct.Indexes())
        optAct[i].installEventFilter(this);
}

void frmInactive::Form_Load()
{
    SetupGrid(&grid, 5);
    SetGridColumn(&grid, 0, QStringLiteral("Patient ID"), 1200, flexAlignRightCenter);
    SetGridColumn(&grid, 1, QStringLiteral("Name"), 2700, flexAlignLeftTop);
    SetGridColumn(&grid, 2, QStringLiteral("Address"), 2400, flexAlignLeftCenter);
    SetGridColumn(&grid, 3, QStringLiteral("Phone"), 1500, flexAlignLeftCenter);
    SetGridColumn(&grid, 4, QStringLiteral("Last Billing"), 1200, flexAlignLeftCenter);
    FormatGridHeader(&grid, false);
    grid.SetRow(1);
    grid.SetCol(0);
    grid.SetColSel(4);
    QPalette pal = lblBorder.palette();
    pal.setColor(QPalette::Window, VbColorToQColor(gFieldColor));
    lblBorder.setPalette(pal);
}

void frmInactive::Form_Activate()
{
    KeepFormOnScreen(this);
}

// Turns Return or the keypad's Enter on a radio button into optAct_KeyPress with character 13.
// Returning true ends the event there, so neither the button nor the dialog acts on the key;
// everything else goes on to the base class.
bool frmInactive::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int index = optAct.IndexOf(watched);
        auto* key = static_cast<QKeyEvent*>(e);
        if (index >= 0 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            short ascii = 13;
            optAct_KeyPress(index, ascii);
            return true;
        }
    }
    return Form::eventFilter(watched, e);
}

void frmInactive::txtDate_KeyPress(short& KeyAscii)
{
    if (KeyAscii == 13) {
        KeyAscii = 0;
        RefreshList();
        return;
    }
    // HandleDateKey gets the box's text and the key. A KeyAscii of 0 afterwards means the key has
    // been used up, and only then is the returned text put in the box; otherwise the key is left
    // for the box as ordinary typing.
    const QString text = HandleDateKey(txtDate.Text(), KeyAscii);
    if (KeyAscii == 0)
        txtDate.SetText(text);
}

void frmInactive::txtDate_KeyDown(short& KeyCode, short&)
{
    if (KeyCode == 40) {  // down arrow
        KeyCode = 0;
        grid.setFocus();
    }
}

void frmInactive::optAct_KeyPress(int, short& KeyAscii)
{
    if (KeyAscii != 13)
        return;
    KeyAscii = 0;
    RefreshList();
}

void frmInactive::ShowPercent(long done, long total)
{
    // The maximum with 1 avoids a division by zero when there is nothing to do. The percentage is
    // cut off, not rounded: 2 of 3 shows 66%. The repaint draws at once instead of waiting for the
    // event loop, which the running work holds up.
    lblPercent.setText(QString::number(long(double(done) / double(std::max(1L, total)) * 100)) +
                       QStringLiteral("%"));
    lblPercent.repaint();
}

void frmInactive::RefreshList()
{
    WaitCursor wait;
    try {
        // An empty or unreadable date is replaced by the default for today and written back to the
        // box, so the user sees which date the list was made for.
        std::optional<QDate> date = ParseDate(txtDate.Text());
        if (!date) {
            date = DefaultInactiveListDate(Today());
            txtDate.SetText(FormatShortDate(*date));
        }
        // The grid is hidden and cut back to one blank row before the query, so a list that finds
        // nobody leaves cell (1, 0) empty for the checks in print and purge. DoEvents lets the
        // wait texts appear before the query takes over the thread.
        grid.hide();
        grid.SetRows(2);
        for (int c = 0; c < 5; ++c)
            grid.SetTextMatrix(1, c, QString());
        lblPercent.clear();
        DoEvents();

        InactiveListRequest request;
        request.date = *date;
        request.active = optAct[0].isChecked();
        request.includeNever = chkUnbilled.isChecked();
        // Options are numbered from 1 but stored from 0, so index 2 is option 3 of the options
        // window: last name first on printouts.
        request.lastNameFirst = gOptions[2];
        const QList<InactiveRow> rows =
            ListInactivePatients(*gMainDb, request, [this](long done, long total) { ShowPercent(done, total); });
        if (rows.isEmpty()) {
            lblTotal.setText(QStringLiteral("No patients."));
        } else {
            std::vector<QStringList> texts;
            texts.reserve(size_t(rows.size()));
            // The texts follow the column order set in Form_Load. The patient ID has to stay in
            // column 0, where purging reads it.
            for (const InactiveRow& r : rows)
                texts.push_back({r.patientId, r.name, r.address, r.phone, r.lastBilling});
            grid.LoadTexts(5, std::move(texts));
            lblTotal.setText(QString::number(rows.size()) + QStringLiteral(" patients."));
        }
        grid.show();
        DoEvents();
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("RefreshList"));
    }
}

void frmInactive::cmdPrint_Click()
{
    if (grid.TextMatrix(1, 0).isEmpty()) {
        MsgBox(QStringLiteral("Nothing to print."), vbInformation, ProductName());
        return;
    }
    try {
        {
            // The inner block ends before the closing box opens, which takes the wait cursor away
            // while the user is being asked to click.
            WaitCursor wait;
            PrnDC = PrinterSetupDC;
            PrnPageNumbers = true;
            PrnHeaderOnEachPage = true;
            BeginPrint(QString());
            ApplyPrintSettings();
            PrnTitle = QStringLiteral("Inactive patients - Print Date: ") + FormatShortDate(Today());
            ClearColumns();
            // The second value is the width and the last one the left edge, as in 910 + 90 = 1000
            // for the last column. The order must match the cells joined below.
            AddColumn(QStringLiteral("Patient ID"), 140, 1, 0);
            AddColumn(QStringLiteral("Name"), 300, 0, 150);
            AddColumn(QStringLiteral("Address"), 300, 0, 450);
            AddColumn(QStringLiteral("Phone"), 160, 0, 750);
            // 90 wide, so the columns end at the printable width.
            AddColumn(QStringLiteral("Last Billed"), 90, 0, 910);
            // Row 0 is the header, so patients start at row 1 and the total printed at the end is
            // Rows() - 1.
            for (int r = 1; r < grid.Rows(); ++r) {
                QStringList cells;
                for (int c = 0; c < 5; ++c)
                    cells << grid.TextMatrix(r, c);
                PrintRow(cells.join(QLatin1Char('\t')));
            }
            PrintRule(PrnRuleHeight);
            PrintText(QString::number(grid.Rows() - 1) + QStringLiteral(" inactive patients."));
            EndPrint();
        }
        MsgBox(QStringLiteral("Finished!"), vbInformation, ProductName());
    } catch (const std::exception& e) {
        // The job is given up before the error box waits for the user.
        AbortPrint();
        ReportError(e, QStringLiteral("Print List"));
    }
}

void frmInactive::cmdPurge_Click()
{
    if (grid.TextMatrix(1, 0).isEmpty()) {
        MsgBox(QStringLiteral("Nothing to purge."), vbInformation, ProductName());
        return;
    }
    if (!AskYesNo(QStringLiteral("This will completely purge the selected patients,\r\nand all of their claims and "
                                 "appointments from the database.\r\nAre you sure?")))
        return;
    // The IDs are collected from the listed rows before anything is deleted, so the patients
    // handed over are the ones the user saw when confirming.
    QList<qint64> ids;
    for (int r = 1; r < grid.Rows(); ++r)
        ids.append(grid.TextMatrix(r, 0).toLongLong());
    grid.hide();
    lblPercent.clear();
    DoEvents();
    try {
        {
            WaitCursor wait;
            PurgeListedPatients(*gMainDb, ids, [this](long done, long total) { ShowPercent(done, total); });
        }
        grid.show();
        MsgBox(QStringLiteral("Finished!"), vbInformation, ProductName());
    } catch (const std::exception& e) {
        // The grid comes back on this path as well, before the report opens; otherwise the window
        // would stay on its wait texts.
        grid.show();
        ReportError(e, QStringLiteral("Purge"));
    }
}

void frmInactive::cmdClose_Click()
{
    Unload();
}
