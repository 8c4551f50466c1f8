/*
 * Builds a month calendar out of stacked label widgets and turns clicks, drops and keys on them
 * into signals or stored state for the host. Two routines keep the labels current: MonthChanged
 * fills texts and colours from the month and year, and layOut computes positions in twips,
 * converts them to pixels and clips numbers and captions to their cells. A setter stores its
 * value, refreshes what depends on it and then announces the property by name. Labels report
 * clicks to partClicked, which turns a cell index into a day through m_firstCell and m_dayCount,
 * so these two must match the month last filled.
 */
#include "appointments/controls/CoolCalendar.h"

#include "appointments/controls/ClickTracker.h"

#include "core/controls/DesignFont.h"
#include "core/controls/KeyMapping.h"
#include "core/controls/PropertyBag.h"
#include "core/controls/SharedFont.h"
#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"
#include "platform/AppError.h"
#include "platform/Clock.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

namespace {

// The day backgrounds and the clip rectangles both come through this conversion, so a cell's clip
// matches its painted background to the pixel.
QRect pixelRect(const CalendarRect& r)
{
    return TwipsToPixels(int(r.left), int(r.top), int(r.width), int(r.height));
}

}  // namespace

// One label of the calendar: an opaque or transparent box with a text of up
// to two lines, drawn top-aligned and clipped to the cell it belongs to.
class CalendarLabel final : public QWidget {
public:
    using Part = CoolCalendar::Part;
    CalendarLabel(CoolCalendar* owner, QWidget* parent, const char* name, int index, Part part, bool opaque,
                  bool centred)
        : QWidget(parent), m_owner(owner), m_index(index), m_part(part), m_opaque(opaque), m_centred(centred)
    {
        setObjectName(QLatin1String(name));
        setProperty("Index", index);
        // Purely decorative parts let the mouse fall through to the widget behind them.
        if (part == Part::Other)
            setAttribute(Qt::WA_TransparentForMouseEvents);
        // Three stacked labels make up a day cell, so each of them accepts drops and reports the
        // same cell index.
        if (part == Part::DayBack || part == Part::Day || part == Part::Caption)
            setAcceptDrops(true);
    }

    QString text() const { return m_text; }
    void setText(const QString& text)
    {
        // A refill often sets a text that is already there, which needs no repaint.
        if (text == m_text)
            return;
        m_text = text;
        update();
    }
    long backColor() const { return m_backColor; }
    void setBackColor(long color)
    {
        m_backColor = color;
        update();
    }
    long foreColor() const { return m_foreColor; }
    void setForeColor(long color)
    {
        m_foreColor = color;
        update();
    }
    // Shows the shared font and follows its changes.
    void showFont(SharedFont* shared)
    {
        // The label is the connection's context object, so the link ends when the label is
        // destroyed.
        connect(shared, &SharedFont::Changed, this, [this, shared] {
            setFont(shared->font());
            update();
        });
        // Changed only tells of later changes, so the present font is applied here once.
        setFont(shared->font());
    }
    // The part of the label inside its cell, in the label's own pixels; only
    // that part is drawn and takes the mouse.
    void clipTo(const QRect& cellPx)
    {
        // The cell comes in the parent's coordinates and is shifted by the label's position first.
        // A label at (12, 5) of 30 by 15 pixels and a cell at (10, 4) of 20 by 18 give a shifted
        // cell at (-2, -1) and a clip at (0, 0) of 18 by 15. Position and size are read here, so
        // the label needs its final geometry before this call.
        const QRect clip = cellPx.translated(-pos()).intersected(rect());
        m_clip = clip;
        m_clipped = true;
        // A label with nothing visible must not swallow clicks meant for the cell background.
        // Part::Other is tested again because this call would otherwise undo the setting made in
        // the constructor.
        setAttribute(Qt::WA_TransparentForMouseEvents, clip.isEmpty() || m_part == Part::Other);
        // An empty clip needs no mask, since paintEvent then returns early and the mouse already
        // passes through.
        if (clip.isEmpty() || clip == rect())
            clearMask();
        else
            setMask(QRegion(clip));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_clipped && m_clip.isEmpty())
            return;
        QPainter painter(this);
        if (m_clipped)
            painter.setClipRect(m_clip);
        if (m_opaque)
            painter.fillRect(rect(), VbColorToQColor(m_backColor));
        if (m_text.isEmpty())
            return;
        painter.setPen(VbColorToQColor(m_foreColor));
        const QFontMetrics fm(font());
        // The replacement works on a copy because QString::replace changes the string in place. A
        // bare LF separates lines just as CR LF does.
        const QStringList lines = QString(m_text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
        int y = 0;
        for (const QString& line : lines) {
            // Each line is centred on its own: in a box 80 pixels wide, a line of 30 starts at x
            // 25.
            const int w = fm.horizontalAdvance(line);
            // A text too wide for its box shows its beginning.
            const int x = m_centred && w < width() ? (width() - w) / 2 : 0;
            // drawText expects the baseline, so the ascent is added to put the top of the line at
            // y.
            painter.drawText(x, y + fm.ascent(), line);
            y += fm.height();
        }
    }
    void mousePressEvent(QMouseEvent* e) override { m_clicks.press(*e); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A single click is reported on release, and only if the tracker, which mousePressEvent
        // has fed, confirms it.
        if (m_clicks.release(*e, *this))
            m_owner->partClicked(m_part, m_index, false);
    }
    // Qt sends this event in place of the second press, so the tracker hears of that press here
    // and not through press.
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (m_clicks.doubleClick(*e))
            m_owner->partClicked(m_part, m_index, true);
    }
    // Any drag is accepted whatever it carries, since a drop only records the cell it landed on.
    void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override
    {
        e->acceptProposedAction();
        m_owner->partDropped(m_index);
    }

private:
    // The label's Qt parent is the frame, so the calendar that receives clicks and drops is kept
    // separately.
    CoolCalendar* m_owner;
    int m_index;
    Part m_part;
    bool m_opaque;
    bool m_centred;
    QString m_text;
    long m_backColor = vbWindowBackground;
    long m_foreColor = vbBlack;
    QRect m_clip;
    // Tells a label that was never clipped, and is drawn whole, from one clipped down to nothing;
    // m_clip is empty in both cases.
    bool m_clipped = false;
    ClickTracker m_clicks;
};

// Creates each label once; later code only moves, fills and recolours them. The labels belong to
// the frame and the frame to the calendar, so Qt frees them together with it. No layout is made
// here: it comes with ReadProperties, a resize, Move or a setter that calls layOut.
CoolCalendar::CoolCalendar(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus);
    setFont(DefaultDesignFont());
    m_headerFont = new SharedFont(DefaultDesignFont(), this);
    m_weekDayFont = new SharedFont(DefaultDesignFont(), this);

    m_fraMain = new QWidget(this);
    m_fraMain->setObjectName("fraMain");
    // Back to front, as the parts overlap.
    m_lblMonthBack = new CalendarLabel(this, m_fraMain, "lblMonthBack", 0, Part::Other, true, false);
    m_lblMonth = new CalendarLabel(this, m_fraMain, "lblMonth", 0, Part::Other, false, true);
    m_lblCmdLeft = new CalendarLabel(this, m_fraMain, "lblCmdLeft", 0, Part::Left, false, true);
    m_lblCmdRight = new CalendarLabel(this, m_fraMain, "lblCmdRight", 0, Part::Right, false, true);
    for (CalendarLabel* arrow : {m_lblCmdLeft, m_lblCmdRight}) {
        // The arrows are text characters with a fixed font of their own, so they do not follow the
        // header font.
        arrow->setFont(DesignFont(QStringLiteral("DejaVu Sans"), 9.75));
        arrow->setForeColor(vbWindowText);
        // The explicit hide matches m_buttonsVisible, which starts false, and keeps the arrows
        // from appearing together with their parent. ReadProperties shows them unless the settings
        // say otherwise.
        arrow->hide();
    }
    m_lblCmdLeft->setText(QString(QChar(0x2B05)));
    m_lblCmdRight->setText(QString(QChar(0x27A1)));
    for (int k = 0; k < 7; ++k)
        m_lblWeekDayBack[k] = new CalendarLabel(this, m_fraMain, "lblWeekDayBack", k, Part::Other, true, false);
    // The names get their own loop so that all seven backgrounds lie beneath them, even where
    // neighbouring boxes overlap. The day cells below are built in layers for the same reason.
    for (int k = 0; k < 7; ++k) {
        m_lblWeekDay[k] = new CalendarLabel(this, m_fraMain, "lblWeekDay", k, Part::Other, false, true);
        m_lblWeekDay[k]->showFont(m_weekDayFont);
    }
    for (int c = 0; c < 42; ++c)
        m_lblDayBack[c] = new CalendarLabel(this, m_fraMain, "lblDayBack", c, Part::DayBack, true, false);
    for (int c = 0; c < 42; ++c)
        m_lblDay[c] = new CalendarLabel(this, m_fraMain, "lblDay", c, Part::Day, false, false);
    for (int c = 0; c < 42; ++c) {
        m_lblDayCaption[c] = new CalendarLabel(this, m_fraMain, "lblDayCaption", c, Part::Caption, false, true);
        // The width stays zero until placeCaption gives the caption the width of its cell.
        m_lblDayCaption[c]->resize(0, TwipsToPixels(210));
    }
    m_lblMonth->showFont(m_headerFont);

    // These creation values are not the stored defaults throughout: the header background is
    // vbButtonFace here but vbButtonShadow in ReadProperties, and the month is today's instead of
    // January 1999. WriteProperties compares with the stored defaults, so such differences are
    // written out.
    m_headerBackColor = vbButtonFace;
    m_headerForeColor = vbBlack;
    m_weekDayBackColor = vbBlack;
    m_weekDayForeColor = vbBlack;
    const QDate today = Today();
    m_month = today.month();
    m_year = today.year();
    m_dayUnusedBackColor = vbButtonFace;
    m_dayUnusedForeColor = vbButtonShadow;
    m_dayDefaultBackColor = vbWindowBackground;
    m_dayDefaultForeColor = vbButtonShadow;
    m_gridColor = vbButtonShadow;
    SetWidgetBackColor(*m_fraMain, m_gridColor);
    applyHeaderColors();
    applyWeekDayColors();
    // Comes last because the fill needs all labels and reads the month, the year and the four day
    // colours set above.
    MonthChanged();
}

CoolCalendar::~CoolCalendar() = default;

namespace {

// Supplies the default font for both reading and writing the settings. A font equal to the
// parent's is therefore left out on writing and taken from the parent again on reading.
QFont hostFont(const QWidget* calendar)
{
    return calendar->parentWidget() ? calendar->parentWidget()->font() : DefaultDesignFont();
}

}  // namespace

// Sets the fields directly instead of calling the setters, so no PropertyChanged is emitted and
// the grid is filled and laid out once at the end, not once per property.
void CoolCalendar::ReadProperties(const QVariantMap& settings)
{
    const PropertyBag s{settings};
    // The fallback goes through qlonglong because a plain long is ambiguous among QVariant's
    // constructors. A stored value that cannot be converted to a number reads as 0, not as the
    // fallback.
    auto number = [&s](const char* key, long fallback) { return long(s.get(key, qlonglong(fallback)).toLongLong()); };
    const auto color = number;
    const QFont ambient = hostFont(this);

    m_headerFont->SetFont(s.get("HeaderFont", ambient).value<QFont>());
    m_headerBackColor = color("HeaderBackColor", vbButtonShadow);
    m_headerForeColor = color("HeaderForeColor", vbBlack);
    applyHeaderColors();
    m_weekDayFont->SetFont(s.get("WeekDayFont", ambient).value<QFont>());
    m_weekDayBackColor = color("WeekDayBackColor", vbBlack);
    m_weekDayForeColor = color("WeekDayForeColor", vbBlack);
    applyWeekDayColors();

    // Stored heights are taken as they stand; only a run-time setting rounds them.
    m_headerHeight = number("HeaderHeight", 300);
    m_weekDayHeight = number("WeekDayHeight", 300);
    m_dayPadX = number("DayPadX", 45);
    m_dayPadY = number("DayPadY", 15);
    m_dayUnusedBackColor = color("DayUnusedBackColor", vbButtonFace);
    m_dayUnusedForeColor = color("DayUnusedForeColor", vbButtonShadow);
    m_dayDefaultBackColor = color("DayDefaultBackColor", vbWindowBackground);
    m_dayDefaultForeColor = color("DayDefaultForeColor", vbButtonShadow);
    m_dayNumbers = s.get("DayNumbers", true).toBool();
    m_weekDayGrid = s.get("WeekDayGrid", false).toBool();
    m_dayGrid = s.get("DayGrid", true).toBool();
    m_month = number("Month", 1);
    m_year = number("Year", 1999);
    m_gridColor = color("GridColor", vbButtonShadow);
    SetWidgetBackColor(*m_fraMain, m_gridColor);

    // The fill clears the captions, and layOut sizes each caption box from its text, so the fill
    // goes first.
    MonthChanged();
    layOut();
    m_buttonsVisible = s.get("ButtonsVisible", true).toBool();
    m_lblCmdLeft->setVisible(m_buttonsVisible);
    m_lblCmdRight->setVisible(m_buttonsVisible);
}

// The defaults given here must equal those in ReadProperties. A HeaderHeight of 300 is left out
// and read back as 300; if the two places disagreed, a saved calendar would come back changed.
QVariantMap CoolCalendar::WriteProperties() const
{
    QVariantMap m;
    auto put = [&m](const char* name, const QVariant& value, const QVariant& def) { PutProperty(m, name, value, def); };
    auto putLong = [&put](const char* name, long value, long def) { put(name, qlonglong(value), qlonglong(def)); };
    const QFont ambient = hostFont(this);
    put("HeaderFont", m_headerFont->font(), ambient);
    putLong("HeaderBackColor", m_headerBackColor, vbButtonShadow);
    putLong("HeaderForeColor", m_headerForeColor, vbBlack);
    put("WeekDayFont", m_weekDayFont->font(), ambient);
    putLong("WeekDayBackColor", m_weekDayBackColor, vbBlack);
    putLong("WeekDayForeColor", m_weekDayForeColor, vbBlack);
    putLong("Month", m_month, 1);
    putLong("Year", m_year, 1999);
    putLong("HeaderHeight", m_headerHeight, 300);
    putLong("WeekDayHeight", m_weekDayHeight, 300);
    putLong("DayPadX", m_dayPadX, 45);
    putLong("DayPadY", m_dayPadY, 15);
    putLong("DayUnusedBackColor", m_dayUnusedBackColor, vbButtonFace);
    putLong("DayUnusedForeColor", m_dayUnusedForeColor, vbButtonShadow);
    putLong("DayDefaultBackColor", m_dayDefaultBackColor, vbWindowBackground);
    putLong("DayDefaultForeColor", m_dayDefaultForeColor, vbButtonShadow);
    put("DayNumbers", m_dayNumbers, true);
    put("WeekDayGrid", m_weekDayGrid, false);
    put("DayGrid", m_dayGrid, true);
    putLong("GridColor", m_gridColor, vbButtonShadow);
    put("ButtonsVisible", m_buttonsVisible, true);
    return m;
}

// --- properties ----------------------------------------------------------------

void CoolCalendar::changed(const char* name) { Q_EMIT PropertyChanged(QLatin1String(name)); }

// The font is replaced inside the shared object, so pointers handed out by HeaderFont() stay
// valid. A change the host makes directly on that object does not emit PropertyChanged from here.
void CoolCalendar::SetHeaderFont(const QFont& font)
{
    m_headerFont->SetFont(font);
    changed("HeaderFont");
}

void CoolCalendar::SetHeaderBackColor(long color)
{
    m_headerBackColor = color;
    applyHeaderColors();
    changed("HeaderBackColor");
}

void CoolCalendar::SetHeaderForeColor(long color)
{
    m_headerForeColor = color;
    applyHeaderColors();
    changed("HeaderForeColor");
}

void CoolCalendar::SetWeekDayFont(const QFont& font)
{
    m_weekDayFont->SetFont(font);
    changed("WeekDayFont");
}

void CoolCalendar::SetWeekDayBackColor(long color)
{
    m_weekDayBackColor = color;
    applyWeekDayColors();
    changed("WeekDayBackColor");
}

void CoolCalendar::SetWeekDayForeColor(long color)
{
    m_weekDayForeColor = color;
    applyWeekDayColors();
    changed("WeekDayForeColor");
}

// Setting month and year in turn fills the grid twice: going from December 2023 to January 2024
// month first passes through January 2023. Each fill resets the single days, so the host colours
// and captions them after both calls.
void CoolCalendar::SetMonth(long month)
{
    m_month = month;
    MonthChanged();
    changed("Month");
}

void CoolCalendar::SetYear(long year)
{
    m_year = year;
    MonthChanged();
    changed("Year");
}

// The rounded height is what gets stored, so HeaderHeight() can return another number than the one
// passed in.
void CoolCalendar::SetHeaderHeight(long twips)
{
    m_headerHeight = RoundHeaderHeight(twips);
    layOut();
    changed("HeaderHeight");
}

void CoolCalendar::SetWeekDayHeight(long twips)
{
    m_weekDayHeight = RoundWeekDayHeight(twips);
    layOut();
    changed("WeekDayHeight");
}

// Only positions change here, so day colours and captions set by the host survive, unlike after a
// setter that calls MonthChanged.
void CoolCalendar::SetDayPadX(long twips)
{
    m_dayPadX = twips;
    layOut();
    changed("DayPadX");
}

void CoolCalendar::SetDayPadY(long twips)
{
    m_dayPadY = twips;
    layOut();
    changed("DayPadY");
}

// The new colour is applied by a full refill, which also puts single-day colours and captions back
// to the defaults.
void CoolCalendar::SetDayUnusedBackColor(long color)
{
    m_dayUnusedBackColor = color;
    MonthChanged();
    changed("DayUnusedBackColor");
}

void CoolCalendar::SetDayUnusedForeColor(long color)
{
    m_dayUnusedForeColor = color;
    MonthChanged();
    changed("DayUnusedForeColor");
}

void CoolCalendar::SetDayDefaultBackColor(long color)
{
    m_dayDefaultBackColor = color;
    MonthChanged();
    changed("DayDefaultBackColor");
}

void CoolCalendar::SetDayDefaultForeColor(long color)
{
    m_dayDefaultForeColor = color;
    MonthChanged();
    changed("DayDefaultForeColor");
}

void CoolCalendar::SetDayNumbers(bool on)
{
    m_dayNumbers = on;
    MonthChanged();
    changed("DayNumbers");
}

void CoolCalendar::SetWeekDayGrid(bool on)
{
    m_weekDayGrid = on;
    layOut();
    changed("WeekDayGrid");
}

void CoolCalendar::SetDayGrid(bool on)
{
    m_dayGrid = on;
    layOut();
    changed("DayGrid");
}

// The grid is the frame's own background, seen wherever no opaque label covers it, so a new colour
// needs neither a refill nor a layout.
void CoolCalendar::SetGridColor(long color)
{
    m_gridColor = color;
    SetWidgetBackColor(*m_fraMain, color);
    changed("GridColor");
}

void CoolCalendar::SetButtonsVisible(bool on)
{
    m_buttonsVisible = on;
    m_lblCmdLeft->setVisible(on);
    m_lblCmdRight->setVisible(on);
    changed("ButtonsVisible");
}

// The opaque lblMonthBack carries the background and the transparent lblMonth only the text, so
// each takes one of the two colours. The arrows keep the colour given at creation.
void CoolCalendar::applyHeaderColors()
{
    m_lblMonthBack->setBackColor(m_headerBackColor);
    m_lblMonth->setForeColor(m_headerForeColor);
}

void CoolCalendar::applyWeekDayColors()
{
    for (int k = 0; k < 7; ++k) {
        m_lblWeekDayBack[k]->setBackColor(m_weekDayBackColor);
        m_lblWeekDay[k]->setForeColor(m_weekDayForeColor);
    }
}

// --- methods -------------------------------------------------------------------

void CoolCalendar::MonthChanged()
{
    // The grid is drawn once, when it is whole again. Only the calendar's own
    // choice is restored: updates an ancestor holds off (a tab switching its
    // page) must not stay off once the ancestor allows them again.
    const bool wasHeld = testAttribute(Qt::WA_ForceUpdatesDisabled);
    setUpdatesEnabled(false);
    const CalendarMonthFill fill = FillCalendarMonth(m_year, m_month);
    m_lblMonth->setText(fill.header);
    m_firstCell = fill.firstCell;
    m_dayCount = fill.dayCount;
    for (int c = 0; c < 42; ++c) {
        // With m_firstCell 4 and m_dayCount 31, cells 4 to 34 are used and cell 10 shows day 7.
        const bool used = c >= m_firstCell && c < m_firstCell + m_dayCount;
        // Cleared in all 42 cells, so no caption of the previous month stays behind. The box keeps
        // its old geometry until placeCaption runs again.
        m_lblDayCaption[c]->setText(QString());
        if (used) {
            m_lblDay[c]->setText(m_dayNumbers ? QString::number(c - m_firstCell + 1) : QString());
            m_lblDay[c]->setForeColor(m_dayDefaultForeColor);
            m_lblDayBack[c]->setBackColor(m_dayDefaultBackColor);
        } else {
            m_lblDay[c]->setText(QString());
            m_lblDay[c]->setForeColor(m_dayUnusedForeColor);
            m_lblDayBack[c]->setBackColor(m_dayUnusedBackColor);
        }
    }
    setUpdatesEnabled(!wasHeld);
}

// Day 1 lies in m_firstCell. With m_firstCell 4, day 15 is cell 18, day 0 is the unused but
// permitted cell 3, and day 39 would be cell 42 and raises the error.
int CoolCalendar::cellOf(long iDay) const
{
    const long cell = m_firstCell + iDay - 1;
    if (cell < 0 || cell > 41)
        RaiseError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(cell));
    return int(cell);
}

// The colour holds until the next fill, which the month, year, day colour and day number setters
// each trigger.
void CoolCalendar::SetDayColor(long iDay, long color) { m_lblDayBack[cellOf(iDay)]->setBackColor(color); }

void CoolCalendar::SetDayForeColor(long iDay, long color) { m_lblDay[cellOf(iDay)]->setForeColor(color); }

void CoolCalendar::SetDayCaption(long iDay, const QString& caption)
{
    const int cell = cellOf(iDay);
    m_lblDayCaption[cell]->setText(caption);
    // Must follow setText, because the height and top of the box are worked out from the new text.
    placeCaption(cell);
}

// Left and width come from the cell, top and height from a box computed for the text. It relies on
// m_layout from the last layOut, which calls it again for each cell when the cells move.
void CoolCalendar::placeCaption(int cell)
{
    CalendarLabel* caption = m_lblDayCaption[cell];
    const CalendarRect& back = m_layout.dayBack[cell];
    const CalendarCaptionBox box = PlaceDayCaption(back, caption->text());
    caption->setGeometry(TwipsToPixels(double(back.left)), TwipsToPixels(box.top), TwipsToPixels(double(back.width)),
                         TwipsToPixels(double(box.height)));
    // Follows setGeometry because clipTo reads the label's new position and size.
    caption->clipTo(pixelRect(back));
}

// The number is placed by its own rectangle but limited by the cell's background, so a large
// padding cuts it off instead of letting it run into the next cell.
void CoolCalendar::clipCell(int cell)
{
    m_lblDay[cell]->clipTo(pixelRect(m_layout.dayBack[cell]));
}

// --- state ---------------------------------------------------------------------

QString CoolCalendar::HeaderText() const { return m_lblMonth->text(); }
// These readers take a cell index, not a day. A negative cell becomes a huge size_t, so at()
// throws std::out_of_range for it just as for 42.
QString CoolCalendar::DayText(int cell) const { return m_lblDay.at(size_t(cell))->text(); }
QString CoolCalendar::DayCaption(int cell) const { return m_lblDayCaption.at(size_t(cell))->text(); }
long CoolCalendar::DayBackColor(int cell) const { return m_lblDayBack.at(size_t(cell))->backColor(); }
long CoolCalendar::DayForeColor(int cell) const { return m_lblDay.at(size_t(cell))->foreColor(); }
QString CoolCalendar::WeekDayText(int k) const { return m_lblWeekDay.at(size_t(k))->text(); }

// A visible calendar gets its layout from resizeEvent, so a move that keeps the size does not lay
// it out again.
void CoolCalendar::Move(long left, long top, long width, long height)
{
    MoveTwips(*this, int(left), int(top), int(width), int(height));
    // A hidden calendar hears of its size only when shown; its layout is wanted now.
    if (!isVisible())
        layOut();
}

// --- layout and events -----------------------------------------------------------

void CoolCalendar::layOut()
{
    const bool wasHeld = testAttribute(Qt::WA_ForceUpdatesDisabled);
    setUpdatesEnabled(false);
    // The widget's pixel size is turned into twips to match the stored heights and paddings. The
    // result stays in m_layout, where placeCaption and clipCell find it between layouts.
    CalendarLayoutInput in;
    in.width = PixelsToTwips(width());
    in.height = PixelsToTwips(height());
    in.p = TwipsPerPixelX();
    in.q = TwipsPerPixelY();
    in.headerHeight = m_headerHeight;
    in.weekDayHeight = m_weekDayHeight;
    in.dayPadX = m_dayPadX;
    in.dayPadY = m_dayPadY;
    in.weekDayGrid = m_weekDayGrid;
    in.dayGrid = m_dayGrid;
    m_layout = LayOutCalendar(in);

    m_fraMain->setGeometry(rect());
    m_lblMonthBack->setGeometry(pixelRect(m_layout.monthBack));
    m_lblMonth->setGeometry(pixelRect(m_layout.month));
    m_lblCmdLeft->setGeometry(pixelRect(m_layout.cmdLeft));
    m_lblCmdRight->setGeometry(pixelRect(m_layout.cmdRight));
    const QLocale locale;
    for (int k = 0; k < 7; ++k) {
        m_lblWeekDayBack[k]->setGeometry(pixelRect(m_layout.weekDayBack[k]));
        m_lblWeekDay[k]->setGeometry(pixelRect(m_layout.weekDay[k]));
        // QLocale counts days from Monday as 1 to Sunday as 7, while column 0 is Sunday: k 0 asks
        // for day 7, k 1 for Monday and k 6 for Saturday.
        const QString name = locale.standaloneDayName(k == 0 ? 7 : k, QLocale::LongFormat);
        // The layout decides how many letters are kept: with a nameLength of 3, "Wednesday"
        // becomes "Wed". A shorter name stays whole.
        m_lblWeekDay[k]->setText(name.left(m_layout.nameLength));
    }
    for (int c = 0; c < 42; ++c) {
        m_lblDayBack[c]->setGeometry(pixelRect(m_layout.dayBack[c]));
        m_lblDay[c]->setGeometry(pixelRect(m_layout.day[c]));
        // The number label already has its new geometry here, which the clipping depends on.
        clipCell(c);
        placeCaption(c);
    }
    setUpdatesEnabled(!wasHeld);
}

void CoolCalendar::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layOut();
}

void CoolCalendar::keyPressEvent(QKeyEvent* e)
{
    // A key without a character code gives 0 and goes to the base class, so a parent widget can
    // still handle it. The variable is not const because KeyPress takes a reference; what a slot
    // writes into it is not used afterwards.
    short ascii = KeyAsciiOf(*e);
    if (ascii == 0) {
        QWidget::keyPressEvent(e);
        return;
    }
    Q_EMIT KeyPress(ascii);
}

void CoolCalendar::partClicked(Part part, int index, bool doubleClick)
{
    // A quick second click on an arrow moves on once more.
    if (part == Part::Left) {
        Q_EMIT ClickLeft();
        return;
    }
    if (part == Part::Right) {
        Q_EMIT ClickRight();
        return;
    }
    // Clicks on cells outside the month end here. With m_firstCell 4 and m_dayCount 30, cells 4 to
    // 33 pass, and cell 33 is reported as day 30.
    if (part == Part::Other || index < m_firstCell || index >= m_firstCell + m_dayCount)
        return;
    long iDay = index - m_firstCell + 1;
    if (doubleClick)
        Q_EMIT DayDblClick(iDay);
    else
        Q_EMIT DayClick(iDay);
}

// Stores the cell, not the day, and takes unused cells as well, unlike a click. The day is the
// cell minus FirstCell() plus 1.
void CoolCalendar::partDropped(int index) { m_dayDropped = index; }
