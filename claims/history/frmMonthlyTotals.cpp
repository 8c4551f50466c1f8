/*
 * Asks the claims database once per month for the number of items and the sums submitted and paid,
 * and shows one grid row per month with a separate one-row totals grid below. The key and
 * pull-down handlers of the boxes all end in LoadTotals, where CheckDateRange has to accept both
 * dates before the provider and claim-type conditions are appended to the SQL. Details, printing
 * and export take their figures from the texts in the grids and run no query, so they depend on
 * the row layout made by AddMonthRow. Whether gridItems is hidden tells Show Details if there are
 * results.
 */
#include "claims/history/frmMonthlyTotals.h"

#include "claims/history/ProviderCondition.h"
#include "claims/history/frmClaimTypes.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/GridExport.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/controls/DesignFont.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"
#include "reconciliation/ReceiveHelpers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStyle>

namespace {

// Positions and sizes are in twips and fit together by hand: the border ends at 1320 + 3855 =
// 5175, just below the totals grid, which ends at 4740 + 420 = 5160. Changing one height means
// moving its neighbours too.
constexpr int kWidth = 6930, kHeight = 5910;
constexpr int kBoxWidth = 2055, kBoxHeight = 285;
constexpr int kDateLeft = 1320, kFilterLeft = 4560;
constexpr int kFirstTop = 600, kSecondTop = 960;
constexpr int kLabelWidth = 1095, kLabelGap = 75;
constexpr int kBorderLeft = 240, kBorderTop = 1320, kBorderWidth = 6375, kBorderHeight = 3855;
constexpr int kMonthlyTotalsGridLeft = 255, kMonthlyTotalsGridTop = 1335;
constexpr int kMonthlyTotalsGridWidth = 6345, kMonthlyTotalsGridHeight = 3390;
constexpr int kTotalTop = 4740, kTotalHeight = 420;
constexpr int kMonthlyTotalsButtonTop = 5310, kMonthlyTotalsButtonWidth = 1125, kMonthlyTotalsButtonHeight = 345;
constexpr int kAmountWidth = 1200;
constexpr int kCols = 5;

const QString kInstructions = QStringLiteral(
    "Please type a start and end date and press Enter.\r\n"
    "To view a whole year, type the year into the start date box and press Enter.               "
    "Hit Alt E to export data to a file.");

// The thickness comes from the running style in pixels, so the month column and the inner border
// leave the right room for the scroll bar under any style.
int ScrollBarTwips()
{
    return PixelsToTwips(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

// The hourglass for the length of a load, whatever ends it.
struct BusyPointer {
    // Qt keeps override cursors on a stack, so each push here needs exactly one restore in the
    // destructor.
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take somebody else's pointer off the
    // stack.
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

void PaintField(QLabel& label)
{
    // A label does not fill its own background by default; without this the palette colour set
    // below would not show.
    label.setAutoFillBackground(true);
    QPalette field = label.palette();
    field.setColor(QPalette::Window, VbColorToQColor(gFieldColor));
    label.setPalette(field);
}

// "2005/03" gives 2005 and 3.
void SplitMonth(const QString& text, int& year, int& month)
{
    // The positions are fixed, so the text must have a four-digit year and a two-digit month. The
    // callers pass either dates that CheckDateRange accepted or month labels written by
    // AddMonthRow.
    year = text.left(4).toInt();
    month = text.mid(5, 2).toInt();
}

}  // namespace

// Places the controls and connects the signals. Colours, grid columns and the instruction text
// wait for Form_Load.
frmMonthlyTotals::frmMonthlyTotals(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmMonthlyTotals"));
    SetBorderStyle(vbBSNone);
    SetKeyPreview(true);
    DrawTitleBand(this, QStringLiteral("Monthly Totals"));
    Move(0, 0, kWidth, kHeight);

    const QFont bold = DesignFont(QStringLiteral("Tahoma"), 8.25, true);
    const QString captions[2] = {QStringLiteral("&Start Date"), QStringLiteral("End Da&te")};
    for (int i = 0; i < 2; ++i) {
        auto* box = txtDate.Add(i, new CoolBox(this, QStringLiteral("txtDate")));
        box->Move(kDateLeft, i == 0 ? kFirstTop : kSecondTop, kBoxWidth, kBoxHeight);
        box->SetText(QString());
        auto* label = lblDate.Add(i, new QLabel(captions[i], this));
        // The buddy is the inner text box, so the access key in the caption puts the cursor where
        // the user can type.
        label->setBuddy(box->textBox());
    }
    txtDoctor.Move(kFilterLeft, kFirstTop, kBoxWidth, kBoxHeight);
    txtDoctor.SetHasPullDown(true);
    txtDoctor.SetText(QString());
    lblDoctor.setBuddy(txtDoctor.textBox());
    txtClaimType.Move(kFilterLeft, kSecondTop, kBoxWidth, kBoxHeight);
    txtClaimType.SetHasPullDown(true);
    // This box is never typed into, so there is no text worth selecting when it gets the focus.
    txtClaimType.SetSelectOnFocus(false);
    txtClaimType.SetText(QString());
    lblClaimType.setBuddy(txtClaimType.textBox());
    const struct {
        QLabel* label;
        int left, top;
    } labels[] = {{&lblDate[0], kDateLeft, kFirstTop},
                  {&lblDate[1], kDateLeft, kSecondTop},
                  {&lblDoctor, kFilterLeft, kFirstTop},
                  {&lblClaimType, kFilterLeft, kSecondTop}};
    for (const auto& l : labels) {
        l.label->setFont(bold);
        l.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Each label ends 75 twips before its box: for the date boxes it starts at 1320 - 75 -
        // 1095 = 150.
        MoveTwips(l.label, l.left - kLabelGap - kLabelWidth, l.top, kLabelWidth, kBoxHeight);
    }

    MoveTwips(lblBorder, kBorderLeft, kBorderTop, kBorderWidth, kBorderHeight);
    lblBorder.setFrameStyle(QFrame::Box | QFrame::Plain);
    MoveTwips(lblMessage, 360, 1440, 6135, 735);
    lblMessage.setWordWrap(true);
    lblMessage.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The height of 3420 brings the lower edge to 1320 + 3420 = 4740, exactly where the totals
    // grid starts, so this frame draws the line between months and totals.
    MoveTwips(lblBorder2, kBorderLeft, kBorderTop, kBorderWidth - ScrollBarTwips() - 15, 3420);
    lblBorder2.setFrameStyle(QFrame::Box | QFrame::Plain);
    gridItems.Move(kMonthlyTotalsGridLeft, kMonthlyTotalsGridTop, kMonthlyTotalsGridWidth, kMonthlyTotalsGridHeight);
    gridTotal.Move(kMonthlyTotalsGridLeft, kTotalTop, kMonthlyTotalsGridWidth, kTotalHeight);
    // The frame goes up first and the grids after it, otherwise the frame would cover them. All
    // three lie over lblMessage, which is why the instructions show again once HideTotals has run.
    lblBorder2.raise();
    gridItems.raise();
    gridTotal.raise();

    // Four buttons 1200 apart start at 1890, 3090, 4290 and 5490; the last one ends at 6615, level
    // with the right edge of the border (240 + 6375).
    int left = 1890;
    for (QPushButton* b : {&cmdDetails, &cmdPrint, &cmdClear, &cmdClose}) {
        MoveTwips(b, left, kMonthlyTotalsButtonTop, kMonthlyTotalsButtonWidth, kMonthlyTotalsButtonHeight);
        b->setAutoDefault(false);
        left += 1200;
    }
    // The left edge is 7530 in a window 6930 wide, so the button cannot be seen or clicked with
    // the mouse.
    MoveTwips(cmdExport, kWidth + 600, kMonthlyTotalsButtonTop, kMonthlyTotalsButtonWidth, kMonthlyTotalsButtonHeight);
    cmdExport.setAutoDefault(false);
    // Alt+E is taken by the window at once (Form_KeyDown), not by the
    // button's delayed shortcut click.
    cmdExport.setShortcut(QKeySequence());
    SetCancelButton(&cmdClose);

    txtDate.Connect(&CoolBox::KeyPress, this, &frmMonthlyTotals::txtDate_KeyPress);
    connect(&txtDoctor, &CoolBox::KeyPress, this, &frmMonthlyTotals::txtDoctor_KeyPress);
    connect(&txtDoctor, &CoolBox::PullDown, this, &frmMonthlyTotals::txtDoctor_PullDown);
    connect(&txtClaimType, &CoolBox::KeyPress, this, &frmMonthlyTotals::txtClaimType_KeyPress);
    connect(&txtClaimType, &CoolBox::PullDown, this, &frmMonthlyTotals::txtClaimType_PullDown);
    connect(&cmdDetails, &QPushButton::clicked, this, &frmMonthlyTotals::cmdDetails_Click);
    connect(&cmdPrint, &QPushButton::clicked, this, &frmMonthlyTotals::cmdPrint_Click);
    connect(&cmdClear, &QPushButton::clicked, this, &frmMonthlyTotals::cmdClear_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmMonthlyTotals::cmdClose_Click);
    connect(&cmdExport, &QPushButton::clicked, this, &frmMonthlyTotals::cmdExport_Click);
}

void frmMonthlyTotals::Form_Load()
{
    PaintField(lblBorder);
    PaintField(lblBorder2);
    PaintField(lblMessage);
    lblMessage.setText(kInstructions);
    SetupGrids();
    HideTotals();
}

// Gives both grids the same columns, so that the totals stand exactly under the amounts they add
// up, and then sets what differs between the scrolling month grid and the fixed totals line.
void frmMonthlyTotals::SetupGrids()
{
    // The month column takes what the four amount columns and the scroll bar leave. With a scroll
    // bar of 255 twips that is 6345 - 4800 - 255 = 1290.
    const int monthWidth = kMonthlyTotalsGridWidth - 4 * kAmountWidth - ScrollBarTwips();
    for (FlexGrid* grid : {&gridItems, &gridTotal}) {
        grid->SetBackColor(gFieldColor);
        grid->SetBackColorBkg(gFieldColor);
        grid->SetFixedCols(0);
        grid->SetFocusRect(0);
        grid->SetGridLinesFixed(0);
        grid->SetCols(kCols);
        grid->SetColWidth(0, monthWidth);
        grid->SetColAlignment(0, flexAlignCenterCenter);
        for (int c = 1; c < kCols; ++c) {
            grid->SetColWidth(c, kAmountWidth);
            grid->SetColAlignment(c, flexAlignRightCenter);
        }
    }
    // One header row and one empty body row; LoadTotals goes back to this state before each fill.
    gridItems.SetRows(2);
    gridItems.SetFixedRows(1);
    gridItems.SetRowHeight(0, 500);
    gridItems.SetBackColorFixed(gHeaderColor);
    gridItems.SetSelectionMode(flexSelectionByRow);
    gridItems.SetHighLight(flexHighlightAlways);
    gridItems.SetBackColorSel(gSelectColor);
    gridItems.SetForeColorSel(0);
    gridItems.SetScrollBars(flexScrollBarVertical);
    const QString headers[kCols] = {QStringLiteral("Month"), QStringLiteral("Items"), QStringLiteral("Submitted"),
                                    QStringLiteral("Paid"), QStringLiteral("Unpaid")};
    for (int c = 0; c < kCols; ++c)
        gridItems.SetTextMatrix(0, c, headers[c]);
    FormatGridHeader(&gridItems, false);

    gridTotal.SetRows(1);
    gridTotal.SetFixedRows(0);
    gridTotal.SetScrollBars(flexScrollBarNone);
    // The row is 15 twips higher than the grid itself, so its lower edge falls outside the visible
    // part.
    gridTotal.SetRowHeight(0, kTotalHeight + 15);
    // Selected cells look like the others here, because a highlight on the totals line would mean
    // nothing.
    gridTotal.SetBackColorSel(gFieldColor);
    gridTotal.SetForeColorSel(gridTotal.ForeColor());
}

void frmMonthlyTotals::Form_Activate()
{
    // Keeping the window on the screen is the window's own activation.
    CheckWindowAccess(this);
}

// --- boxes ---------------------------------------------------------------------------------

void frmMonthlyTotals::txtDate_KeyPress(int Index, short& KeyAscii)
{
    // Other keys go through unchanged; the text is judged only when Return is pressed.
    if (KeyAscii != vbKeyReturn)
        return;
    KeyAscii = 0;
    QString text = txtDate[Index].Text();
    // Two digits are a year of the century rule the program reads dates by.
    if (text.size() == 2 && IsAllDigits(text)) {
        // A first of January is added to make a full date for the conversion, and the first four
        // characters of the result are the year. The text then has four digits and falls into the
        // whole-year case below.
        text = DateFromYYMMDD(text + QStringLiteral("0101")).left(4);
        txtDate[Index].SetText(text);
    }
    // A year typed into either box fills both: "2005" becomes 2005/01 and 2005/12. Any other text
    // stays as it is and is left to CheckDateRange.
    if (text.size() == 4 && IsAllDigits(text)) {
        txtDate[1].SetText(text + QStringLiteral("/12"));
        txtDate[0].SetText(text + QStringLiteral("/01"));
    }
    LoadTotals();
}

void frmMonthlyTotals::txtDoctor_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        LoadTotals();
    } else if (KeyAscii >= 'a' && KeyAscii <= 'z') {
        // Letters are raised to capitals as they are typed: 'd' (100) becomes 100 - 97 + 65 = 68,
        // 'D'.
        KeyAscii = short(KeyAscii - 'a' + 'A');
    }
}

void frmMonthlyTotals::txtDoctor_PullDown()
{
    // The picker's outcome is not tested, so the totals are loaded again even if the providers
    // stayed the same.
    PickProviders(*this, txtDoctor);
    LoadTotals();
}

void frmMonthlyTotals::txtClaimType_KeyPress(short& KeyAscii)
{
    // The key is copied before it is discarded, because the picker still needs it to find the
    // claim type.
    const short key = KeyAscii;
    KeyAscii = 0;
    if (FormInstance<frmClaimTypes>().Key(txtClaimType, key))
        LoadTotals();
}

void frmMonthlyTotals::txtClaimType_PullDown()
{
    if (FormInstance<frmClaimTypes>().Prepare(txtClaimType, Left(), Top()))
        LoadTotals();
}

// --- totals --------------------------------------------------------------------------------

bool frmMonthlyTotals::CheckDateRange()
{
    // The strict form with leading zeros is needed twice: the months are compared as text below,
    // and SplitMonth cuts the text at fixed places.
    static const QRegularExpression month(QStringLiteral("^[0-9]{4}/[0-9]{2}$"));
    const QString start = txtDate[0].Text(), end = txtDate[1].Text();
    QString messages;
    if (!month.match(start).hasMatch() || !month.match(end).hasMatch()) {
        messages = QStringLiteral("Invalid date. Please enter date as YYYY/MM.\r\n");
    } else {
        // Problems are collected and shown in one message. 2005/13 to 2005/04 reports both the
        // invalid start month and the end date that is too early.
        const int startMonth = start.right(2).toInt(), endMonth = end.right(2).toInt();
        if (startMonth < 1 || startMonth > 12)
            messages += QStringLiteral("Invalid month in start date.\r\n");
        if (endMonth < 1 || endMonth > 12)
            messages += QStringLiteral("Invalid month in end date.\r\n");
        if (start > end)
            messages += QStringLiteral("End date is earlier than start date.\r\n");
    }
    if (messages.isEmpty())
        return true;
    MsgBox(messages, vbExclamation, QStringLiteral("Error"));
    return false;
}

QString frmMonthlyTotals::ProviderCondition() const
{
    return ProviderListCondition(txtDoctor.Text());
}

QString frmMonthlyTotals::ClaimTypeCondition() const
{
    const QString tag = txtClaimType.Tag();
    // An empty Tag stands for all claim types and must add nothing, since a bare " And " would
    // break the SQL.
    return tag.isEmpty() ? QString() : QStringLiteral(" And ") + tag;
}

void frmMonthlyTotals::AddMonthRow(int year, int month, long count, Currency submitted, Currency paid)
{
    const QString label = QStringLiteral("%1/%2").arg(year).arg(month, 2, 10, QLatin1Char('0'));
    // A month without items gets its label only. The empty Items cell is what cmdDetails_Click
    // looks for when it skips such months.
    if (count == 0) {
        gridItems.AddItem(label);
        return;
    }
    // AddItem splits the text at the tabs, one piece per column; the last one, Unpaid, is worked
    // out here as submitted minus paid.
    gridItems.AddItem(QStringList{label, QString::number(count), FormatAsCurrency(submitted), FormatAsCurrency(paid),
                                  FormatAsCurrency(submitted - paid)}
                          .join(QLatin1Char('\t')));
}

// Runs one query per month and adds the sums up as it goes. The grids are shown at the very end,
// so a failed first load leaves the instructions in view.
void frmMonthlyTotals::LoadTotals()
{
    if (!CheckDateRange())
        return;
    try {
        // Declared inside the try block, so the normal pointer is back before a handler shows its
        // message.
        BusyPointer busy;
        const QString conditions = ProviderCondition() + ClaimTypeCondition();
        int year = 0, month = 0, endYear = 0, endMonth = 0;
        SplitMonth(txtDate[0].Text(), year, month);
        SplitMonth(txtDate[1].Text(), endYear, endMonth);

        // Cuts the old list down to the header and one body row. That row is a placeholder: the
        // new months are added after it and it is removed when the loop is done.
        gridItems.SetRows(2);
        Currency totalSubmitted, totalPaid;
        // Year and month are compared as a pair. From 2005/11 to 2006/02 the loop runs four times:
        // 11, 12, then 1 and 2 of the next year.
        while (year < endYear || (year == endYear && month <= endMonth)) {
            const QString y = QString::number(year), m = QString::number(month);
            // The month is limited by its first and last day, for April 2005 from '2005/4/01' to
            // '2005/4/30'. The conditions follow directly after the last bracket, so each has to
            // bring its own " And ".
            const QString sql =
                QStringLiteral("Select Count(I.ClaimID),Count(*),Sum(FeeSubm),Sum(FeePaid) From items I,Claims C "
                               "Where C.ClaimID=I.ClaimID And ServiceDate>=DateValue('")
                + y + QLatin1Char('/') + m + QStringLiteral("/01') And ServiceDate<=DateValue('") + y
                + QLatin1Char('/') + m + QLatin1Char('/') + QString::number(MonthLength(year, month))
                + QStringLiteral("')") + conditions;
            auto rs = OpenMainRecordset(sql, dao::dbOpenSnapshot);
            const long count = NullToLong(rs->Fields(0));
            // Sum gives Null when no row matches, so empty months need the conversion before they
            // can be added to the totals.
            const Currency submitted = NullToCurrency(rs->Fields(2));
            const Currency paid = NullToCurrency(rs->Fields(3));
            // The recordset is released before the next month is opened.
            rs.reset();
            totalSubmitted += submitted;
            totalPaid += paid;
            AddMonthRow(year, month, count, submitted, paid);
            if (++month > 12) {
                month = 1;
                ++year;
                // Pending events are handled once per year of data, so the window can repaint
                // during a long range.
                DoEvents();
            }
        }
        // Removes the placeholder. CheckDateRange has refused an end before the start, so at least
        // one month row follows it.
        gridItems.RemoveItem(1);
        // Selects the whole first month, which gives Show Details a valid row even if the user
        // picks nothing.
        gridItems.SetRow(1);
        gridItems.SetCol(0);
        gridItems.SetRowSel(1);
        gridItems.SetColSel(kCols - 1);
        gridItems.SetTopRow(1);
        gridItems.show();

        const QString totals[kCols] = {QStringLiteral("Total:"), QString(), FormatAsCurrency(totalSubmitted),
                                       FormatAsCurrency(totalPaid), FormatAsCurrency(totalSubmitted - totalPaid)};
        for (int c = 0; c < kCols; ++c)
            gridTotal.SetTextMatrix(0, c, totals[c]);
        gridTotal.show();
        lblBorder2.show();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("LoadTotals"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("LoadTotals"));
    }
}

void frmMonthlyTotals::HideTotals()
{
    gridItems.hide();
    gridTotal.hide();
    lblBorder2.hide();
}

// --- buttons -------------------------------------------------------------------------------

void frmMonthlyTotals::cmdDetails_Click()
{
    if (gridItems.isHidden()) {
        MsgBox(QStringLiteral("Please select enter a Start and End date first"), vbInformation);
        return;
    }
    // The user can drag upwards as well as downwards, so the two ends of the selection are put in
    // order first.
    const int first = std::min(gridItems.Row(), gridItems.RowSel());
    const int last = std::max(gridItems.Row(), gridItems.RowSel());
    QString startDate;
    // Starts below the header and stops at the first month that has items. With January to March
    // selected and January empty, the start date becomes the first of February.
    for (int row = std::max(first, 1); row <= last && startDate.isEmpty(); ++row)
        if (!gridItems.TextMatrix(row, 1).isEmpty())
            startDate = gridItems.TextMatrix(row, 0) + QStringLiteral("/01");
    if (startDate.isEmpty()) {
        MsgBox(QStringLiteral("The selected period of time does not contain any claims."), vbInformation);
        return;
    }
    const QString lastMonth = gridItems.TextMatrix(last, 0);
    int year = 0, month = 0;
    SplitMonth(lastMonth, year, month);
    // The end is the last day of the last selected month, whether or not that month has items.
    const QString endDate = lastMonth + QLatin1Char('/') + QString::number(MonthLength(year, month));
    // Tested before Hide, so that without a receiver this window stays open.
    if (!onShowPastClaims)
        return;
    Hide();
    DoEvents();
    onShowPastClaims(startDate, endDate);
}

void frmMonthlyTotals::cmdPrint_Click()
{
    try {
        PrnDC = PrinterSetupDC;
        PrnPageNumbers = false;
        PrnHeaderOnEachPage = false;
        const QString doctors = txtDoctor.Text();
        PrintReportHeading(QStringLiteral("Monthly Totals"),
                           doctors.trimmed().isEmpty() ? QStringLiteral("All Providers")
                                                       : QStringLiteral("for Provider(s): ") + doctors,
                           true);
        AddColumn(QStringLiteral("Month"), 200, 0);
        AddColumn(QStringLiteral("Items"), 140, 1);
        AddColumn(QStringLiteral("Submitted"), 220, 1);
        AddColumn(QStringLiteral("Paid"), 220, 1);
        AddColumn(QStringLiteral("Unpaid"), 220, 1);
        PrnTitle.clear();
        PrintTitleBlock();
        // Joins a grid row with tabs, one piece for each of the five columns added above; the
        // totals line goes through the same function and so lines up.
        const auto rowText = [](const FlexGrid& grid, int row) {
            QStringList cells;
            for (int c = 0; c < kCols; ++c)
                cells << grid.TextMatrix(row, c);
            return cells.join(QLatin1Char('\t'));
        };
        // Starts at 1 because the captions of row 0 are already given by the AddColumn calls.
        for (int row = 1; row < gridItems.Rows(); ++row)
            PrintRow(rowText(gridItems, row));
        PrintRule(PrnRuleHeight);
        PrintRow(rowText(gridTotal, 0));
        EndPrint();
    } catch (const AppError& e) {
        // The engine stays usable for the next job.
        if (PrnDC && PrnDC->inDocument())
            EndPrintNoFooter();
        ReportError(e, QStringLiteral("Print Monthly Totals"));
    } catch (const std::exception& e) {
        // The engine stays usable for the next job.
        if (PrnDC && PrnDC->inDocument())
            EndPrintNoFooter();
        ReportError(e, QStringLiteral("Print Monthly Totals"));
    }
}

void frmMonthlyTotals::cmdClear_Click()
{
    // The boxes keep their text, so Return in a date box brings the same totals back.
    HideTotals();
    txtDate[0].SetFocus();
}

void frmMonthlyTotals::cmdClose_Click()
{
    Hide();
}

void frmMonthlyTotals::cmdExport_Click()
{
    // No is the default button, so a stray Return does not start an export.
    if (MsgBox(QStringLiteral("Export Data?"), vbYesNo | vbQuestion | vbDefaultButton2) == vbYes)
        ExportTotals();
}

void frmMonthlyTotals::ExportTotals()
{
    ExportGridToChosenFile(gridItems, QLatin1Char(','));
}

void frmMonthlyTotals::Form_KeyDown(short& KeyCode, short& Shift)
{
    // The export button lies outside the window: its access key is taken
    // here, at once, rather than by the button's own shortcut.
    constexpr short kAltMask = 4;
    // The mask is compared as a whole: Alt alone counts, while Ctrl+Alt+E or Shift+Alt+E does not.
    if (KeyCode == short('E') && Shift == kAltMask) {
        KeyCode = 0;
        cmdExport_Click();
    }
}
