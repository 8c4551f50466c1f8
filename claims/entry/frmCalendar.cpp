/*
 * Shows one month as a grid of day labels and lets the user mark days by click or drag. Form_Load
 * builds the widgets once; DoMonth then moves, hides and recolours them for TheYear and TheMonth.
 * Mouse events of all these child widgets arrive in eventFilter, which finds the arrow or day
 * concerned and calls the matching action. The marks themselves live in m_month, and imgDays holds
 * a cross label for each marked day, so each change to the marks must be followed by ShowMarker.
 * Positions are in twips, 15 to a pixel.
 */
#include "claims/entry/frmCalendar.h"

#include "core/WindowLook.h"
#include "core/controls/DesignFont.h"
#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kGridLeft = 120;    // of the grid inside fraMain
constexpr int kHeadingTop = 120;  // of the month and year heading
constexpr int kArrowWidth = 720, kArrowHeight = 360;  // 48 x 24 pixels
constexpr int kHeadingHeight = kArrowHeight + 30;
// The areas are stacked: the heading starts at 120 and is 390 high, so the day names start at 510
// and the grid at 765.
constexpr int kDaysTop = kHeadingTop + kHeadingHeight;
constexpr int kDaysHeight = 255;
constexpr int kMainTop = kDaysTop + kDaysHeight;
constexpr int kButtonWidth = 1125, kButtonHeight = 375;

// The two triangles mirror each other about the middle of the 48 pixels: the tips lie at 14 and
// 34, the bases at 32 and 16.
QPixmap ArrowPicture(bool right, bool highlighted)
{
    QPixmap pixmap(48, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(highlighted ? QColor(0, 0, 160) : QColor(64, 64, 64));
    const QPolygonF left{QPointF(14, 12), QPointF(32, 3), QPointF(32, 21)};
    const QPolygonF rightArrow{QPointF(34, 12), QPointF(16, 3), QPointF(16, 21)};
    p.drawPolygon(right ? rightArrow : left);
    return pixmap;
}

QPixmap MarkerPicture()
{
    QPixmap pixmap(18, 18);
    // The background stays transparent, so the day cell shows through around the cross.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 160, 0), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(3, 3, 15, 15);
    p.drawLine(15, 3, 3, 15);
    return pixmap;
}

}  // namespace

frmCalendar::frmCalendar(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmCalendar"));
    SetBorderStyle(vbFixedToolWindow);
    SetCaption(QStringLiteral("Service Dates"));
    cmdClose.setObjectName(QStringLiteral("cmdClose"));
    connect(&cmdClose, &QPushButton::clicked, this, &frmCalendar::cmdClose_Click);
    SetCancelButton(&cmdClose);
}

frmCalendar::~frmCalendar()
{
    // The member widgets are destroyed after this body and can still send events to the filter,
    // which compares against members that may be gone. The flag makes it return first.
    m_destroying = true;
}

void frmCalendar::Form_Load()
{
    // An odd index points right, and 2 added to it gives the highlighted picture. HighlightArrow
    // and the loop below rely on this order.
    m_arrows[0] = ArrowPicture(false, false);
    m_arrows[1] = ArrowPicture(true, false);
    m_arrows[2] = ArrowPicture(false, true);
    m_arrows[3] = ArrowPicture(true, true);
    m_marker = MarkerPicture();
    const QFont heading = DesignFont(QStringLiteral("Arial"), 12, true);
    for (QLabel* label : {&lblMonth, &lblYear}) {
        label->setFont(heading);
        label->setAlignment(Qt::AlignCenter);
        SetWidgetBackColor(*label, gHeaderColor);
        label->installEventFilter(this);
        // Without tracking, a widget reports moves only while a button is held, and the highlight
        // could not follow the pointer.
        label->setMouseTracking(true);
    }
    lblMonth.setObjectName(QStringLiteral("lblMonth"));
    lblYear.setObjectName(QStringLiteral("lblYear"));
    for (int i = 0; i < 4; ++i) {
        auto* arrow = imgArrow.Add(i, new QLabel(this));
        arrow->setObjectName(QStringLiteral("imgArrow"));
        arrow->setPixmap(m_arrows[i % 2]);
        arrow->installEventFilter(this);
        arrow->setMouseTracking(true);
    }
    SetWidgetBackColor(fraDays, gHeaderColor);
    fraDays.installEventFilter(this);
    fraDays.setMouseTracking(true);
    // QLocale counts from 1 for Monday to 7 for Sunday, so column 0 asks for 7 and the other
    // columns for their own index.
    for (int i = 0; i < 7; ++i) {
        // Sunday first, in the user's language.
        auto* name = lblDayNames.Add(i, new QLabel(QLocale().dayName(i == 0 ? 7 : i, QLocale::ShortFormat), &fraDays));
        name->setAlignment(Qt::AlignCenter);
        MoveTwips(name, kGridLeft + i * CalendarMonth::kColumnPitch + CalendarMonth::kLine, 0,
                  CalendarMonth::kCellWidth, kDaysHeight);
    }
    fraMain.setObjectName(QStringLiteral("fraMain"));
    fraMain.installEventFilter(this);
    fraMain.setMouseTracking(true);
    lblGrid = new QLabel(&fraMain);
    lblGrid->setObjectName(QStringLiteral("lblGrid"));
    lblGrid->setFrameStyle(QFrame::Box | QFrame::Plain);
    {
        // The system's button-shadow colour shows as the lines between the cells.
        QPalette shadow = lblGrid->palette();
        shadow.setColor(QPalette::Window, VbColorToQColor(vbButtonShadow));
        lblGrid->setPalette(shadow);
        lblGrid->setAutoFillBackground(true);
    }
    lblGrid->installEventFilter(this);
    lblGrid->setMouseTracking(true);
    const QFont dayFont = DesignFont(QStringLiteral("Arial"), 9.75, true);
    for (int d = 1; d <= 31; ++d) {
        // The two trailing spaces keep the right-aligned number off the cell's edge.
        auto* day = lblDays.Add(d, new QLabel(QString::number(d) + QStringLiteral("  "), &fraMain));
        day->setObjectName(QStringLiteral("lblDays"));
        day->setFont(dayFont);
        day->setAlignment(Qt::AlignRight | Qt::AlignTop);
        SetWidgetBackColor(*day, gFieldColor);
        // The size is the same in every month, so it is set once here and DoMonth only moves the
        // cells.
        day->resize(TwipsToPixels(CalendarMonth::kCellWidth), TwipsToPixels(CalendarMonth::kCellHeight));
        day->installEventFilter(this);
        day->setMouseTracking(true);
    }
    const int gridWidth = CalendarMonth::kGridWidth;
    const int clientWidth = gridWidth + 2 * kGridLeft;
    MoveTwips(fraDays, 0, kDaysTop, clientWidth, kDaysHeight);
    MoveTwips(lblMonth, kGridLeft, kHeadingTop, gridWidth / 2, kHeadingHeight);
    // The year takes what the halving left over, so an odd grid width loses no twip.
    MoveTwips(lblYear, kGridLeft + gridWidth / 2, kHeadingTop, gridWidth - gridWidth / 2, kHeadingHeight);
    MoveTwips(imgArrow[0], kGridLeft + 15, kHeadingTop + 15, kArrowWidth, kArrowHeight);
    MoveTwips(imgArrow[1], kGridLeft + gridWidth / 2 - 15 - kArrowWidth, kHeadingTop + 15, kArrowWidth, kArrowHeight);
    MoveTwips(imgArrow[2], kGridLeft + gridWidth / 2 + 15, kHeadingTop + 15, kArrowWidth, kArrowHeight);
    MoveTwips(imgArrow[3], kGridLeft + gridWidth - 15 - kArrowWidth, kHeadingTop + 15, kArrowWidth, kArrowHeight);
    // The arrows lie over the month and year labels and must be on top to receive the presses.
    for (int i = 0; i < 4; ++i)
        imgArrow[i].raise();
    SetClientSize(clientWidth, -1);
    // Comes last because it places the cells, the grid label and the button, and sets the window's
    // height.
    DoMonth();
}

void frmCalendar::DoMonth()
{
    // Hidden until the end of the method, so that a half-arranged month is not seen.
    fraMain.hide();
    m_month.SetMonth(TheYear, TheMonth);
    // Crosses from the month shown before are removed first; their positions belong to the old
    // layout.
    for (int d = 1; d <= 31; ++d)
        ShowMarker(d, false);
    // Day 0 has no cell, so this only gives the last highlighted cell its normal colour back.
    HighlightDay(0);
    for (int d = 1; d <= 31; ++d) {
        QLabel& day = lblDays[d];
        // The 31 labels are kept for every month; in one of 28 days, 29 to 31 are just hidden.
        if (d > m_month.DaysInMonth()) {
            day.hide();
            continue;
        }
        const int column = m_month.ColumnOf(d);
        MoveTwips(day, kGridLeft + CalendarMonth::kLine + column * CalendarMonth::kColumnPitch,
                  CalendarMonth::kLine + m_month.RowOf(d) * CalendarMonth::kRowPitch);
        QPalette palette = day.palette();
        // Columns 0 and 6 are Sunday and Saturday.
        palette.setColor(QPalette::WindowText, column == 0 || column == 6 ? QColor(255, 0, 0) : QColor(0, 0, 0));
        day.setPalette(palette);
        day.show();
    }
    const int gridHeight = m_month.GridHeight();
    MoveTwips(lblGrid, kGridLeft, 0, CalendarMonth::kGridWidth, gridHeight);
    // The grid label lies behind the cells; its dark background shows only in the gaps between
    // them.
    lblGrid->lower();
    // The standalone form is the one for a month named without a day, which differs in some
    // languages.
    lblMonth.setText(QLocale().standaloneMonthName(TheMonth, QLocale::LongFormat));
    lblYear.setText(QString::number(TheYear));
    const int clientWidth = CalendarMonth::kGridWidth + 2 * kGridLeft;
    const int mainHeight = gridHeight + kGridLeft;
    MoveTwips(fraMain, 0, kMainTop, clientWidth, mainHeight);
    const int clientHeight = kMainTop + mainHeight + kButtonHeight + kGridLeft;
    MoveTwips(cmdClose, clientWidth - kGridLeft - kButtonWidth, kMainTop + mainHeight, kButtonWidth, kButtonHeight);
    // The height follows the number of week rows, so the window is resized only when that changed.
    if (ScaleHeight() != clientHeight)
        SetClientSize(clientWidth, clientHeight);
    fraMain.show();
}

QString frmCalendar::GetFirstDate()
{
    return m_month.FirstDate();
}

QString frmCalendar::GetNextDate()
{
    return m_month.NextDate();
}

void frmCalendar::ShowMarker(int day, bool shown)
{
    if (!shown) {
        if (imgDays.Contains(day))
            imgDays.Remove(day);
        return;
    }
    // The day must not have a marker yet. ToggleDay meets this because it has just flipped the
    // mark, DropDay by comparing first.
    auto* marker = imgDays.Add(day, new QLabel(&fraMain));
    marker->setObjectName(QStringLiteral("imgDays"));
    marker->setPixmap(m_marker);
    // The marker covers part of its cell, so it needs the filter as well; DayOfWidget maps it to
    // the same day.
    marker->installEventFilter(this);
    marker->setMouseTracking(true);
    const int w = PixelsToTwips(m_marker.width()), h = PixelsToTwips(m_marker.height());
    MoveTwips(marker,
              kGridLeft + m_month.ColumnOf(day) * CalendarMonth::kColumnPitch + (CalendarMonth::kCellWidth - w) / 2 +
                  CalendarMonth::kLine,
              m_month.RowOf(day) * CalendarMonth::kRowPitch + (CalendarMonth::kCellHeight - h) / 2 +
                  CalendarMonth::kLine,
              w, h);
    marker->show();
    marker->raise();
}

void frmCalendar::ToggleDay(int day)
{
    // Also turns away the 0 that DayAtGlobal gives for a point on no day.
    if (day < 1 || day > m_month.DaysInMonth())
        return;
    m_month.Toggle(day);
    ShowMarker(day, m_month.IsMarked(day));
}

void frmCalendar::DropDay(int fromDay, int toDay)
{
    const int days = m_month.DaysInMonth();
    if (fromDay < 1 || fromDay > days || toDay < 1 || toDay > days)
        return;
    m_month.ToggleRectangle(fromDay, toDay);
    // The rectangle can flip many days either way, so each marker is compared with its mark and
    // only the differing ones are changed.
    for (int d = 1; d <= days; ++d)
        if (m_month.IsMarked(d) != imgDays.Contains(d))
            ShowMarker(d, m_month.IsMarked(d));
}

void frmCalendar::imgArrow_MouseDown(int Index)
{
    switch (Index) {
    case 0: m_month.PreviousMonth(); break;
    case 1: m_month.NextMonth(); break;
    case 2: m_month.PreviousYear(); break;
    case 3: m_month.NextYear(); break;
    default: return;
    }
    // DoMonth reads these two fields, not m_month, so the month just stepped to has to be copied
    // back first.
    TheYear = m_month.Year();
    TheMonth = m_month.Month();
    DoMonth();
}

void frmCalendar::cmdClose_Click()
{
    Hide();
}

void frmCalendar::HighlightDay(int day)
{
    if (day == m_highlightedDay)
        return;
    // The starting value 0 has no cell, and Contains lets it through without harm.
    if (lblDays.Contains(m_highlightedDay))
        SetWidgetBackColor(lblDays[m_highlightedDay], gFieldColor);
    m_highlightedDay = day;
    if (lblDays.Contains(day))
        SetWidgetBackColor(lblDays[day], gFocusColor);
}

void frmCalendar::HighlightArrow(int arrow)
{
    if (arrow == m_highlightedArrow)
        return;
    // The starting value -1 stands for no arrow and passes both Contains tests unused.
    if (imgArrow.Contains(m_highlightedArrow))
        imgArrow[m_highlightedArrow].setPixmap(m_arrows[m_highlightedArrow % 2]);
    m_highlightedArrow = arrow;
    if (imgArrow.Contains(arrow))
        imgArrow[arrow].setPixmap(m_arrows[2 + arrow % 2]);
}

int frmCalendar::DayOfWidget(QObject* w) const
{
    // A marked day answers to two widgets, its cell and its cross. Anything else gives 0.
    for (int d = 1; d <= 31; ++d)
        if ((lblDays.Contains(d) && w == &lblDays[d]) || (imgDays.Contains(d) && w == &imgDays[d]))
            return d;
    return 0;
}

int frmCalendar::DayAtGlobal(const QPoint& global, bool cellsOnly) const
{
    // Measured from the grid label, since the widget that got the event may be any cell.
    const QPoint p = lblGrid->mapFromGlobal(global);
    const int x = PixelsToTwips(p.x()), y = PixelsToTwips(p.y());
    if (x < 0 || y < 0 || x >= CalendarMonth::kGridWidth || y >= m_month.GridHeight())
        return 0;
    // Each pitch begins with its line, so a remainder smaller than kLine means the pointer is on a
    // line and not in a cell.
    if (cellsOnly && (x % CalendarMonth::kColumnPitch < CalendarMonth::kLine ||
                      y % CalendarMonth::kRowPitch < CalendarMonth::kLine))
        return 0;
    const int day = m_month.DayAtPoint(x, y);
    // Positions before the first or after the last day of the month give 0.
    return day >= 1 && day <= m_month.DaysInMonth() ? day : 0;
}

bool frmCalendar::eventFilter(QObject* watched, QEvent* event)
{
    if (m_destroying)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return Form::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    for (int i = 0; i < 4; ++i) {
        if (watched != &imgArrow[i])
            continue;
        // Arrows act on the press, and their events are consumed here.
        if (type == QEvent::MouseButtonPress)
            imgArrow_MouseDown(i);
        else if (type == QEvent::MouseMove)
            HighlightArrow(i);
        return true;
    }
    // These surfaces surround the arrows, so a move over them means the pointer has left the
    // arrow. False lets the widget go on handling the event.
    if (watched == &lblMonth || watched == &lblYear || watched == &fraDays || watched == &fraMain) {
        if (type == QEvent::MouseMove)
            HighlightArrow(-1);
        return false;
    }
    const int day = DayOfWidget(watched);
    if (watched == lblGrid) {
        // A press on a grid line is not refused, because cellsOnly is false; it counts for the day
        // that DayAtPoint gives.
        if (type == QEvent::MouseButtonPress)
            ToggleDay(DayAtGlobal(global, false));
        else if (type == QEvent::MouseMove)
            HighlightDay(0);
        return true;
    }
    if (day == 0)
        return Form::eventFilter(watched, event);
    if (type == QEvent::MouseButtonPress) {
        m_pressedDay = day;
    } else if (type == QEvent::MouseButtonRelease) {
        // The release goes to the pressed cell; the cell under the pointer is the drop target.
        const int target = DayAtGlobal(global, true);
        const int from = m_pressedDay;
        // Cleared before acting, so a release without a new press finds 0 and changes nothing.
        m_pressedDay = 0;
        // Released on the cell it was pressed in, the gesture is a click. On another day's cell it
        // is a drag, and on a line or outside the grid it does nothing.
        if (target == from)
            ToggleDay(from);
        else if (target != 0 && from != 0)
            DropDay(from, target);
    } else if (mouse->buttons() == Qt::NoButton) {
        // While a button is held, moves still go to the pressed cell, so the highlight waits until
        // no button is down.
        HighlightDay(day);
    }
    return true;
}
