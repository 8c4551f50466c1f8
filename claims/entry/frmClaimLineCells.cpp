// The number-of-services, fee and service-date cells of a line: counts and
// times, the fee kept in step with the count, percentages, the total, and
// several service dates picked at once.
#include "claims/entry/FeeCalc.h"
#include "claims/entry/LineCells.h"
#include "claims/entry/frmCalendar.h"
#include "claims/entry/frmClaim.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/controls/KeyMapping.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"

#include <QFocusEvent>
#include <QMouseEvent>

// Each cell array is connected once, and its handlers get the index of the line the event came
// from. A typed count is priced on Enter, on the + - = keys and when the cell is left. The fee
// array is tied to Change instead, so the total follows every edit, including fees that code
// writes into the cells.
void frmClaim::ConnectLineCells()
{
    txtNumServ.Connect(&CoolBox::KeyDown, this, &frmClaim::txtNumServ_KeyDown);
    txtNumServ.Connect(&CoolBox::KeyPress, this, &frmClaim::txtNumServ_KeyPress);
    txtNumServ.Connect(&CoolBox::LostFocus, this, &frmClaim::txtNumServ_LostFocus);
    txtFee.Connect(&CoolBox::KeyDown, this, &frmClaim::txtFee_KeyDown);
    txtFee.Connect(&CoolBox::KeyPress, this, &frmClaim::txtFee_KeyPress);
    txtFee.Connect(&CoolBox::Change, this, &frmClaim::txtFee_Change);
    txtServiceDate.Connect(&CoolBox::KeyDown, this, &frmClaim::txtServiceDate_KeyDown);
    txtServiceDate.Connect(&CoolBox::KeyPress, this, &frmClaim::txtServiceDate_KeyPress);
    txtServiceDate.Connect(&CoolBox::LostFocus, this, &frmClaim::txtServiceDate_LostFocus);
    txtServiceDate.Connect(&CoolBox::PullDown, this, &frmClaim::txtServiceDate_PullDown);
}

// Moves the focus one line up or down within a column. A target of -1 means no move, which covers
// the first and last line. A hidden or disabled neighbour also stops the move, because nothing
// here scrolls the grid. With any shift key held the arrow does nothing here.
void frmClaim::MoveInColumn(ControlArray<CoolBox>& cells, int line, short KeyCode, short Shift)
{
    if (Shift != 0)
        return;
    int to = -1;
    if (KeyCode == vbKeyUp && line > 0)
        to = line - 1;
    else if (KeyCode == vbKeyDown && line + 1 < iLineCount)
        to = line + 1;
    if (to >= 0 && cells[to].isEnabled() && cells[to].isVisible())
        cells[to].SetFocus();
}

// --- number of services --------------------------------------------------------------------------

void frmClaim::txtNumServ_KeyDown(int Index, short& KeyCode, short& Shift)
{
    MoveInColumn(txtNumServ, Index, KeyCode, Shift);
}

void frmClaim::txtNumServ_KeyPress(int Index, short& KeyAscii)
{
    CoolBox& cell = txtNumServ[Index];
    // Each step on its own: a failing one does not keep the next from running.
    const auto step = [](auto&& fn) {
        try {
            fn();
        } catch (const std::exception&) {
        }
    };
    switch (KeyAscii) {
    case vbKeyReturn: {
        KeyAscii = 0;
        const QString text = cell.Text();
        // The conversion has to come before the pricing: RecalcLineFee multiplies only a count
        // made of digits alone, and "2H" is not one.
        if (text.endsWith(QLatin1Char('H'), Qt::CaseInsensitive) || text.endsWith(QLatin1Char('M'), Qt::CaseInsensitive))
            step([&] { HoursToUnits(short(Index)); });
        step([&] { RecalcLineFee(short(Index)); });
        // Moving the focus raises LostFocus, which calls RecalcLineFee again. That call returns at
        // once, because the tag already equals the text.
        step([&] { txtServiceDate[Index].SetFocus(); });
        break;
    }
    case '+':
    case '-': {
        const bool up = KeyAscii == '+';
        KeyAscii = 0;
        const QString text = cell.Text();
        // Nine digits at most keep toLong and the step after it in range: 999999999 still fits a
        // 32-bit long.
        if (!IsAllDigits(text) || text.size() > 9)
            break;
        const long n = text.toLong();
        // The + key stops at 99 and the - key at 1. A larger count typed by hand can only go down:
        // 150 stays at 150 on + and becomes 149 on -.
        if (up ? n < 99 : n > 1) {
            cell.SetText(QString::number(up ? n + 1 : n - 1));
            step([&] { RecalcLineFee(short(Index)); });
        }
        break;
    }
    case '=':
        KeyAscii = 0;
        step([&] { RecalcLineFee(short(Index)); });
        break;
    default:
        break;
    }
}

void frmClaim::txtNumServ_LostFocus(int Index)
{
    try {
        RecalcLineFee(short(Index));
    } catch (const std::exception& e) {
        ReportError(e, QString());
    }
}

// Prices a line as unit fee times count. The tag of the fee cell holds the unit fee, and the tag
// of the count cell holds the count last handled. With a unit fee of 37.95 and a count of 3 the
// fee becomes 113.85.
void frmClaim::RecalcLineFee(short line)
{
    CoolBox& num = txtNumServ[line];
    // An unchanged count is not priced again, so a fee edited by hand survives when the focus
    // merely passes through the count cell.
    if (num.Tag() == num.Text())
        return;
    // The tag is set before the fee is checked, so a count that cannot be priced is not tried
    // again until its text changes.
    num.SetTag(num.Text());
    const QString unitFee = txtFee[line].Tag();
    if (TryParseLineFee(unitFee) && IsAllDigits(num.Text())) {
        const QString fee = FormatLineFee(LeadingMoney(unitFee) * LeadingCount(num.Text()));
        // The percentage already recorded for the line is carried into the new record, or 100
        // where there is none. It does not enter the product above.
        const auto priced = m_pricedFees.find(line);
        MarkFeePriced(line, fee, priced == m_pricedFees.end() ? 100 : priced->second.percent);
        txtFee[line].SetText(fee);
    }
}

// Replaces hours with a plain count of units. The last character is the suffix and is cut off, so
// "1.5H" is read as 1.5 hours. The units come from the schedule entry of the line's service code,
// which must therefore be filled in first.
void frmClaim::HoursToUnits(short line)
{
    try {
        const QString text = txtNumServ[line].Text();
        const double hours = LeadingNumber(text.left(text.size() - 1).trimmed());
        const long units = LookupLineFee(txtServiceCode[line].Text()).units;
        txtNumServ[line].SetText(QString::number(UnitsForHours(units, hours)));
    } catch (const std::exception& e) {
        ReportError(e, QString());
    }
}

// --- fee -----------------------------------------------------------------------------------------

void frmClaim::txtFee_KeyDown(int Index, short& KeyCode, short& Shift)
{
    MoveInColumn(txtFee, Index, KeyCode, Shift);
}

void frmClaim::txtFee_KeyPress(int Index, short& KeyAscii)
{
    if (KeyAscii != vbKeyReturn)
        return;
    KeyAscii = 0;
    CoolBox& cell = txtFee[Index];
    const QString text = cell.Text();
    // A trailing P asks for a percentage, worked out from the unit fee in the tag and the line's
    // count rather than from the fee shown before. If none results, the typed text and the focus
    // stay where they are.
    if (!text.endsWith(QLatin1Char('P'), Qt::CaseInsensitive)) {
        txtServiceDate[Index].SetFocus();
        return;
    }
    if (const std::optional<Currency> fee = PercentFee(text, cell.Tag(), txtNumServ[Index].Text())) {
        cell.SetText(FormatLineFee(*fee));
        cell.SetSelStart(0);
        cell.SetSelLength(int(cell.Text().size()));
    }
}

// Rebuilds the total from one cached part per fee cell. Only a cell whose text differs from the
// cached text is parsed again, so one edit does not parse the whole column.
void frmClaim::txtFee_Change(int Index)
{
    // The cached parts were read under the old locale's number format, so a change of locale
    // discards them all.
    if (const QLocale locale; locale != m_feeTotalLocale) {
        m_feeTotalParts.clear();
        m_feeTotalLocale = locale;
    }
    m_feeTotalParts.resize(size_t(txtFee.Count()));
    size_t k = 0;
    std::vector<FeeTotalPart> parts;
    parts.reserve(m_feeTotalParts.size());
    for (const CoolBox* cell : txtFee) {
        auto& [text, part] = m_feeTotalParts[k++];
        if (const QString now = cell->Text(); now != text) {
            text = now;
            part = FeeTotalPartOf(now);
        }
        parts.push_back(part);
    }
    lblFeeTotal->setText(FeeTotalText(parts));
    try {
        // This runs after the total is shown, so a failure in repricing the premiums is reported
        // without holding up the total.
        RepricePremiumsBelow(Index);
    } catch (const std::exception& e) {
        ReportError(e, QString());
    }
}

// The press that brings the focus into a fee cell leaves the whole fee selected, as Tab does, so
// what is typed replaces the fee instead of joining it ("37.95" and 25 typed must not give "37.9525").
class frmClaim::FeeClickSelects : public QObject {
public:
    using QObject::QObject;
    // Qt sends the FocusIn caused by a click before the press itself. Swallowing that press keeps
    // the text box from dropping the selection and placing the cursor. Only the left button is
    // swallowed, so a right click still reaches the box.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            m_clickedInto = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason ? watched : nullptr;
            break;
        case QEvent::FocusOut:
            m_clickedInto = nullptr;
            break;
        case QEvent::MouseButtonPress:
            if (watched == m_clickedInto) {
                // Cleared on the first press, so a second click in the same cell places the cursor
                // as usual.
                m_clickedInto = nullptr;
                return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QObject* m_clickedInto = nullptr;
};

// One filter serves all the watched cells. It is created on the first call and owned by the form,
// which deletes it.
void frmClaim::WatchFeeClicks(CoolBox& cell)
{
    if (!m_feeClickSelects)
        m_feeClickSelects = new FeeClickSelects(this);
    cell.textBox()->installEventFilter(m_feeClickSelects);
}

// --- service date --------------------------------------------------------------------------------

void frmClaim::txtServiceDate_KeyDown(int Index, short& KeyCode, short& Shift)
{
    MoveInColumn(txtServiceDate, Index, KeyCode, Shift);
}

void frmClaim::txtServiceDate_KeyPress(int Index, short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        MoveToNextLine();
        return;
    }
    CoolBox& cell = txtServiceDate[Index];
    // HandleDateKey sets KeyAscii to 0 when it has dealt with the key itself, and only then is the
    // text replaced. Any other key goes on to the box.
    const QString text = HandleDateKey(cell.Text(), KeyAscii);
    if (KeyAscii == 0)
        cell.SetText(text);
}

void frmClaim::txtServiceDate_LostFocus(int Index)
{
    CoolBox& cell = txtServiceDate[Index];
    const QString fixed = FixDateText(cell.Text());
    if (fixed != cell.Text())
        cell.SetText(fixed);
}

void frmClaim::txtServiceDate_PullDown(int)
{
    try {
        frmCalendar& calendar = FormInstance<frmCalendar>();
        const QDate today = Today();
        calendar.TheMonth = today.month();
        calendar.TheYear = today.year();
        calendar.Load();
        // A pick starts with no day marked.
        calendar.DoMonth();
        // Show is modal, so the picked dates are read only after the calendar has closed.
        calendar.Show(vbModal, this);
        repaint();
        DoEvents();
        FillPickedDates(calendar);
    } catch (const std::exception& e) {
        ReportError(e, QString());
    }
}

void frmClaim::FillPickedDates(frmCalendar& calendar)
{
    const short picked = iCurrentLine;
    const QString first = calendar.GetFirstDate();
    txtServiceDate[iCurrentLine].SetText(first.isEmpty() ? QString() : FormatShortDate(first));
    for (QString day = calendar.GetNextDate(); !day.isEmpty(); day = calendar.GetNextDate()) {
        ++iCurrentLine;
        if (iCurrentLine == iLineCount)
            AddLine(false);
        // The whole line with its unit fee and count, so a later change of the count reprices the copy.
        CopyLine(iCurrentLine, iCurrentLine - 1);
        txtServiceDate[iCurrentLine].SetText(FormatShortDate(day));
    }
    // The copies stand above the premiums below them as lines typed there would.
    RepricePremiumsBelow(picked, iCurrentLine);
    // Looks from the top for the first line without a service code. When every line is filled,
    // AddLine must extend the grid before the loop reads the next code.
    iCurrentLine = 0;
    while (!txtServiceCode[iCurrentLine].Text().isEmpty()) {
        ++iCurrentLine;
        if (iCurrentLine == iLineCount)
            AddLine(false);
    }
    if (iCurrentLine >= lFirstLine + lVisibleRows)
        ScrollGrid(iLineCount - lVisibleRows);
    if (txtServiceCode[iCurrentLine].isVisible())
        txtServiceCode[iCurrentLine].SetFocus();
    repaint();
    DoEvents();
}
