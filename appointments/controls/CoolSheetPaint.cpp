// The day sheet's painting and its keyboard focus: what a paint draws from the
// sheet's state, and the procedures that move the focus between boxes and
// the row cursor. A focus change has the sheet draw again only the boxes
// concerned and the cursor row.
#include "appointments/controls/CoolSheet.h"

#include "appointments/controls/SheetMetrics.h"
#include "appointments/details/modApp.h"
#include "core/WindowLook.h"
#include "core/controls/Form.h"
#include "core/controls/Twips.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace {

// Minutes per row; 0 before the book has set the grid.
long RowMinutes()
{
    return gSlotsPerHour > 0 ? 60 / gSlotsPerHour : 0;
}

long FloorDiv(long a, long b)
{
    return long(std::floor(double(a) / double(b)));
}

}  // namespace

void CoolSheet::InitPainting()
{
    m_measure = std::make_shared<FontTextMeasure>(font());
    // The host moves the focus between sheets itself (SetFocus2); a press
    // takes it where the mouse handling says.
    setFocusPolicy(Qt::TabFocus);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        m_focusTracking.connection = connect(app, &QApplication::focusChanged, this, &CoolSheet::OnFocusChanged);
}

void CoolSheet::SetTextMeasure(std::shared_ptr<const TextMeasure> measure)
{
    if (measure)
        m_measure = std::move(measure);
    update();
}

long CoolSheet::RowOf(long minute) const
{
    const long minutes = RowMinutes();
    return minutes > 0 ? long(std::nearbyint(double(minute) / double(minutes))) : 0;
}

// --- painting ----------------------------------------------------------------------

void CoolSheet::Refresh()
{
    if (!bLoaded)
        return;
    update();
    if (bHasFocus && iFocusApp == 0)
        FocusShow();
}

void CoolSheet::paintEvent(QPaintEvent* event)
{
    if (!bLoaded)
        return;
    QPainter painter(this);
    PainterCanvas canvas(painter, font());
    Paint(canvas, event->rect());
}

void CoolSheet::Paint(SheetCanvas& canvas, const QRect& clip) const
{
    if (!bLoaded)
        return;
    const long width = ScaleWidth();
    const long lineColor = gSheetColors[0];
    const int lastColumn = TwipsPx(width - TwipsPerPixelX());
    canvas.Line(lastColumn, 0, lastColumn, TwipsPx(PixelsToTwips(height())), lineColor);

    if (gSlotsPerHour > 0) {
        const double rowMinutes = 60.0 / double(gSlotsPerHour);
        auto yOf = [rowMinutes](double minute) {
            return TwipsPx(std::nearbyint(minute * double(gSlotHeight) / rowMinutes));
        };
        const int bandRight = TwipsPx(width - 30);
        for (long i = 0; i < lTemplateCount; ++i) {
            const TemplateRow& band = Templates[size_t(i)];
            const int y1 = yOf(double(band.TemplateTime));
            const int y2 = yOf(i + 1 < lTemplateCount ? double(Templates[size_t(i + 1)].TemplateTime) : 1440.0);
            if (y2 <= clip.top() || y1 > clip.bottom())
                continue;
            canvas.FillRect(0, y1, bandRight, y2, SlotTypeEntry(band.TimeSlot).Color);
        }
        const long rows = 24 * gSlotsPerHour;
        for (long k = 0; k < rows; ++k) {
            const int y = TwipsPx(double(gSlotHeight - TwipsPerPixelY() + k * gSlotHeight));
            if (y >= clip.top() && y <= clip.bottom())
                canvas.Line(0, y, lastColumn, y, lineColor);
        }
    }

    // A box's texts may reach past its sides, never above or below it: every
    // box on the rows of the clip is drawn.
    for (long i = 1; i <= lAppCount; ++i) {
        const QRect box = BoxPixels(Apps[size_t(i)]);
        if (box.bottom() >= clip.top() && box.top() <= clip.bottom())
            DrawApp(canvas, i);
    }

    const QRect bar = FocusBarRect();
    if (bRowCursor && bar.intersects(clip)) {
        canvas.FillRect(bar.left(), bar.top(), bar.right() + 1, bar.bottom() + 1, lForeColor);
    }

    // The length being dragged: from the box's first row to the row under the pointer.
    if (bSizeFrameShown && RowMinutes() > 0) {
        const QRect frame = SizeFrameRect();
        const long color = 0;
        canvas.Line(frame.left(), frame.top(), frame.right(), frame.top(), color, 2);
        canvas.Line(frame.right(), frame.top(), frame.right(), frame.bottom(), color, 2);
        canvas.Line(frame.right(), frame.bottom(), frame.left(), frame.bottom(), color, 2);
        canvas.Line(frame.left(), frame.bottom(), frame.left(), frame.top(), color, 2);
    }
}

QRect CoolSheet::SizeFrameRect() const
{
    const long minutes = RowMinutes();
    if (minutes <= 0)
        return {};
    const int top = TwipsPx(double(gDragAppTime / minutes * gSlotHeight));
    const int bottom = TwipsPx(double(gSlotHeight + gSlotHeight * lSizeFrameMinute / minutes));
    return QRect(QPoint(1, top), QPoint(TwipsPx(double(ScaleWidth() - TwipsPerPixelX())), bottom));
}

void CoolSheet::DrawApp(SheetCanvas& canvas, long iApp) const
{
    if (iApp < 1 || iApp > lAppCount)
        return;
    const AppItem& app = Apps[size_t(iApp)];
    if (iApp == iFocusApp && bHasFocus)
        DrawBox(canvas, iApp, gSheetColors[1]);
    else
        DrawBox(canvas, iApp, app.Color != 0 ? app.Color : gFieldColor);
}

void CoolSheet::DrawApp(long iApp)
{
    if (iApp >= 1 && iApp <= lAppCount)
        update(AppRect(iApp));
}

void CoolSheet::DrawBox(SheetCanvas& canvas, long iApp, long lColor) const
{
    if (iApp < 1 || iApp > lAppCount)
        return;
    ::DrawBox(canvas, *m_measure, Apps[size_t(iApp)], lColor, CurrentBoxMetrics(), CurrentBoxColumns(),
              gSheetColors[0]);
}

void CoolSheet::TextOutCR(SheetCanvas& hDC, long X, long xs, long Y, long ys, const QString& sText)
{
    lTextHeight = ::TextOutCR(hDC, *m_measure, X, xs, Y, ys, sText, gBoxLineHeight);
}

BoxTextLayout CoolSheet::AppTextLayout(long iApp) const
{
    if (iApp < 1 || iApp > lAppCount)
        return {};
    return LayOutBox(Apps[size_t(iApp)], CurrentBoxMetrics(), CurrentBoxColumns(), *m_measure);
}

// --- the keyboard focus -------------------------------------------------------------

void CoolSheet::SetFocus2(long iNewFocus, bool bBackwards)
{
    if (!bHasFocus) {
        // The focus comes onto a new row: the box focused when the sheet was
        // left is neither shown again nor scrolled to on the way.
        iFocusApp = 0;
        lFocusRow = iNewFocus;
        m_placingFocus = true;
        setFocus(Qt::OtherFocusReason);
        m_placingFocus = false;
    }
    // The mark leaves the row it is on before the row changes.
    FocusHide();
    lFocusRow = iNewFocus;
    FocusRow(false, bBackwards, 0, false);
}

void CoolSheet::FocusRow(bool bScroll, bool bBackwards, long lEdgeX, bool bRightEdge)
{
    const long row = lFocusRow;
    const long minute = row * RowMinutes();
    for (long k = 0; k < lAppCount; ++k) {
        const long i = bBackwards ? lAppCount - k : k + 1;
        const AppItem& app = Apps[size_t(i)];
        if (app.AppTime > minute || minute >= app.AppTime + app.AppLength)
            continue;
        if (lEdgeX != 0 && (bRightEdge ? app.Left + app.Width : app.Left) != lEdgeX)
            continue;
        FocusHide();
        FocusApp(i);
        lPointedRow = row;
        return;
    }
    FocusHide();
    if (bScroll) {
        ScrollRowIntoView();
        QCoreApplication::processEvents();
    }
    FocusShow();
}

void CoolSheet::FocusApp(long iApp)
{
    if (iApp < 1 || iApp > lAppCount)
        return;
    // A box focused before is drawn in its own colour again, should a caller
    // not have taken its mark away.
    const long before = iFocusApp;
    iFocusApp = int(iApp);
    if (before != iApp)
        DrawApp(before);
    // A focused box and the row cursor exclude each other.
    if (bRowCursor) {
        bRowCursor = false;
        FocusDraw();
    }
    DrawApp(iApp);
    const AppItem& app = Apps[size_t(iApp)];
    lFocusRow = RowOf(app.AppTime);
    // The same box focused again (the sheet entered anew) keeps its row.
    if (before != iApp)
        lPointedRow = lFocusRow;
    if (app.AppTime < gFirstVisibleMinute)
        RaiseScrollTo(FloorDiv(app.AppTime, 60));
    else if (app.AppTime + app.AppLength >= gLastVisibleMinute)
        RaiseScrollTo(FloorDiv(app.AppTime + app.AppLength - 1, 60) - (gVisibleHours - 1));
    lDragX = lDragY = 0;
}

void CoolSheet::ScrollRowIntoView()
{
    if (gSlotsPerHour <= 0)
        return;
    const long minute = lFocusRow * RowMinutes();
    if (minute < gFirstVisibleMinute)
        RaiseScrollTo(FloorDiv(lFocusRow, gSlotsPerHour));
    else if (minute >= gLastVisibleMinute)
        RaiseScrollTo(FloorDiv(lFocusRow, gSlotsPerHour) - (gVisibleHours - 1));
}

void CoolSheet::RaiseScrollTo(long NewValue)
{
    lDragX = lDragY = 0;
    Q_EMIT ScrollTo(NewValue);
    QCoreApplication::processEvents();
}

void CoolSheet::focusInEvent(QFocusEvent*) {}
void CoolSheet::focusOutEvent(QFocusEvent*) {}

void CoolSheet::OnFocusChanged(QWidget* old, QWidget* now)
{
    Q_UNUSED(old);
    // No widget at all: the window went inactive, the focus stays where it was.
    if (!now)
        return;
    const bool inside = now == this || isAncestorOf(now);
    // A question box is no window of the program: an open edit goes on
    // behind it and has the focus back when it closes.
    if (!inside && now->window() != window() && IsDialogBox(now->window()))
        return;
    if (inside && !bHasFocus)
        EnterFocus();
    else if (!inside && bHasFocus)
        ExitFocus();
}

void CoolSheet::EnterFocus()
{
    bHasFocus = true;
    Q_EMIT GotFocus();
    if (m_placingFocus)
        return;  // SetFocus2 puts the mark where it goes
    if (iFocusApp != 0) {
        if (iFocusApp > lAppCount)
            return;
        DrawApp(iFocusApp);
        FocusApp(iFocusApp);
    } else if (!bRowCursor) {
        // A reload while the sheet was left may have put a box on the focus
        // row: the cursor would cover its first line.
        FocusRow(false, false, 0, false);
    }
}

void CoolSheet::ExitFocus()
{
    if (bEditing)
        EditingFinish();
    bHasFocus = false;
    if (iFocusApp != 0)
        DrawApp(iFocusApp);
    else
        FocusHide();
}
