// The hour cell of the time ruler: its marks and lines for every grid, the
// grid it sets when the book has not, the two stored switches and its mouse.
#include "appointments/controls/CoolHour.h"
#include "appointments/controls/SheetMetrics.h"
#include "appointments/details/modApp.h"
#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"
#include "tests/appointments/AppointmentControlsFixture.h"

#include <QFontMetrics>
#include <QTest>
#include <cmath>

namespace {

// The cases set the global grid, rows per hour and row height in twips, build hour cells on it and
// check them in two ways. Most read the list of texts and lines that Drawing() returns and compare
// positions without painting; the others paint the cell and look at pixels, count paints or send
// mouse events. Twips turn into pixels at 15 to 1, so a row of 300 is 20 pixels high. Because
// makeCell sizes the cell from the grid, the globals have to be set before it is called.
class HourTest : public AppointmentControlsTest {
protected:
    void SetUp() override
    {
        AppointmentControlsTest::SetUp();
        // The grid is shared by all sheets and nearly every case overwrites it, so the old values
        // are kept here and put back in TearDown.
        m_slots = gSlotsPerHour;
        m_height = gSlotHeight;
    }
    void TearDown() override
    {
        gSlotsPerHour = m_slots;
        gSlotHeight = m_height;
        AppointmentControlsTest::TearDown();
    }
    // A cell as the book makes it: one hour tall, 52 pixels wide, the hour in 26.
    CoolHour* makeCell(long hour, long top = 0)
    {
        // The host is the cell's parent and deletes it, so callers need not do so.
        auto* cell = new CoolHour(host.get(), "lblHour");
        cell->SetCaptionHour(Hour12(hour));
        cell->SetCaptionAMPM(AmPm(hour));
        cell->SetBackColor(gFocusColor);
        cell->SetHourWidth(26);
        // The height is one full hour: 4 rows of 300 twips make 1200, or 80 pixels.
        cell->Move(0, top, PixelsToTwips(52), gSlotsPerHour * gSlotHeight);
        return cell;
    }
    // The font tells the three kinds of text apart: minute marks, the hour, and the am or pm in
    // the cell's own font.
    static QStringList texts(const HourCellDrawing& d, HourCellText::Font font)
    {
        QStringList out;
        for (const HourCellText& t : d.texts)
            if (t.font == font)
                out << t.text;
        return out;
    }

private:
    long m_slots = 0, m_height = 0;
};

// In the default rounding mode a half goes to the even neighbour: 12.5 gives 12 and 13.5 gives 14.
// The expected positions would be off by one at such halves with ordinary rounding.
int nearestEven(double v) { return int(std::nearbyint(v)); }

TEST_F(HourTest, MarksAndSeparatorsFollowTheGrid)
{
    struct Case {
        long slots, rowTwips;
        bool allMinutes;
        QStringList marks;
    };
    // Marks step by 60 divided by the rows: 12 rows give every 5 minutes, 6 rows every 10. With
    // the minutes switched off only "00" stays, although the separators are still drawn for every
    // row.
    const Case cases[] = {
        {4, 300, true, {"00", "15", "30", "45"}},
        {1, 300, true, {"00"}},
        {12, 255, false, {"00"}},
        {12, 255, true, {"00", "05", "10", "15", "20", "25", "30", "35", "40", "45", "50", "55"}},
        {6, 255, true, {"00", "10", "20", "30", "40", "50"}},
        {3, 300, true, {"00", "20", "40"}},
        {2, 450, true, {"00", "30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slots) + " rows of " + std::to_string(c.rowTwips));
        gSlotsPerHour = c.slots;
        gSlotHeight = c.rowTwips;
        CoolHour* cell = makeCell(9);
        cell->SetShowAllMinutes(c.allMinutes);
        const HourCellDrawing d = cell->Drawing();
        EXPECT_EQ(texts(d, HourCellText::Minute), c.marks);
        EXPECT_EQ(texts(d, HourCellText::Hour), QStringList{"9"});

        // Each mark centred in the minute column and in its own row.
        const QFontMetrics fm(CoolHour::MinuteFont());
        // Rows of 255, 300 and 450 twips are 17, 20 and 30 pixels high.
        const double rowPx = c.rowTwips / 15.0;
        int i = 0;
        for (const HourCellText& t : d.texts) {
            if (t.font != HourCellText::Minute)
                continue;
            // The minute column runs from pixel 26 to 52, so the text is centred in those 26
            // pixels.
            EXPECT_EQ(t.x, nearestEven(26 + (52 - 26 - fm.horizontalAdvance(t.text)) / 2.0)) << t.text.toStdString();
            // One pixel is taken off the row height because the separator occupies the row's last
            // pixel.
            EXPECT_EQ(t.y, nearestEven((rowPx - 1 - fm.height()) / 2.0 + i * rowPx)) << t.text.toStdString();
            // Besides the exact position, the text may reach at most about a pixel beyond its row,
            // so that a tall font cannot run into the neighbouring mark.
            EXPECT_GE(t.y, int(i * rowPx) - 1);
            EXPECT_LT(t.y + fm.height(), int((i + 1) * rowPx) + 2);
            ++i;
        }

        // A separator one pixel above every row boundary, across the minute column only;
        // then the right and the bottom border.
        ASSERT_EQ(d.lines.size(), size_t(c.slots - 1 + 2));
        for (long k = 1; k < c.slots; ++k) {
            const HourCellLine& l = d.lines[size_t(k - 1)];
            // The first boundary of a 255 twip row is at 255 / 15 - 1 = 16, the second at 33.
            const int y = int(k * c.rowTwips / 15 - 1);
            EXPECT_EQ((std::array{l.x1, l.y1, l.x2, l.y2}), (std::array{26, y, 52, y})) << k;
            EXPECT_EQ(l.color, gSheetColors[0]);
        }
        const int H = cell->height();
        const HourCellLine& right = d.lines[d.lines.size() - 2];
        const HourCellLine& bottom = d.lines.back();
        EXPECT_EQ((std::array{right.x1, right.y1, right.x2, right.y2}), (std::array{51, 0, 51, H - 1}));
        // The bottom line starts in the corner and runs leftwards to -1, one past the edge, so
        // that pixel 0 is covered even when the end point itself is not drawn.
        EXPECT_EQ((std::array{bottom.x1, bottom.y1, bottom.x2, bottom.y2}), (std::array{51, H - 1, -1, H - 1}));
        delete cell;
    }
}

TEST_F(HourTest, TheHourIsCentredInItsColumnWithAmPmUnderIt)
{
    gSlotsPerHour = 4;
    gSlotHeight = 300;
    CoolHour* cell = makeCell(12);
    cell->SetShowAMPM(true);
    const HourCellDrawing d = cell->Drawing();
    const QFontMetrics hour(CoolHour::HourFont());
    const QFontMetrics own(cell->font());
    // One hour, four minute marks and one am or pm. The hour comes first and the am or pm last,
    // which front() and back() below rely on.
    ASSERT_EQ(d.texts.size(), 6u);
    const HourCellText& h = d.texts.front();
    EXPECT_EQ(h.text, "12");
    EXPECT_EQ(h.x, nearestEven((26 - hour.horizontalAdvance("12")) / 2.0));
    // The hour is centred over the whole cell, 80 pixels, and not within the first row.
    EXPECT_EQ(h.y, nearestEven((80 - hour.height()) / 2.0));
    const HourCellText& ampm = d.texts.back();
    EXPECT_EQ(ampm.font, HourCellText::Own);
    EXPECT_EQ(ampm.text, "pm");
    EXPECT_EQ(ampm.x, nearestEven((26 - own.horizontalAdvance("pm")) / 2.0));
    EXPECT_EQ(ampm.y, h.y + hour.height());

    // Cells of 24 and 14 pixels, or the nearest size below where the face has none, light.
    const QFontMetrics minute(CoolHour::MinuteFont());
    EXPECT_TRUE(hour.ascent() + hour.descent() >= 23 && hour.ascent() + hour.descent() <= 24);
    EXPECT_TRUE(minute.ascent() + minute.descent() >= 13 && minute.ascent() + minute.descent() <= 14);
    EXPECT_EQ(CoolHour::HourFont().weight(), QFont::Light);

    cell->SetShowAMPM(false);
    EXPECT_EQ(texts(cell->Drawing(), HourCellText::Own), QStringList{});
}

TEST_F(HourTest, ACellPaintedBeforeTheBookSetsTheGridSetsItForEverySheet)
{
    // Zeros stand for a grid that the book has not set yet.
    gSlotsPerHour = 0;
    gSlotHeight = 0;
    auto* cell = new CoolHour(host.get(), "lblHour");
    cell->SetBackColor(RGB(199, 199, 199));
    cell->SetHourWidth(26);
    cell->SetCaptionHour("8");
    // The size is given in pixels directly, because makeCell would work out a height of 0 from the
    // empty grid.
    cell->setGeometry(0, 0, 52, 80);
    // Grabbing paints the cell, and that paint is what fills in the default grid of 4 rows of 300
    // twips.
    const QImage image = cell->grab().toImage();
    EXPECT_EQ(gSlotsPerHour, 4);
    EXPECT_EQ(gSlotHeight, 300);

    // Four rows of 20 pixels: lines at 19, 39 and 59 across the minute column only.
    const QColor line = VbColorToQColor(gSheetColors[0]);
    const QColor back(199, 199, 199);
    for (int y : {19, 39, 59}) {
        // Both ends of the minute column are probed. Pixel 51 is avoided because the right border
        // covers it on every row.
        EXPECT_EQ(image.pixelColor(27, y), line) << y;
        EXPECT_EQ(image.pixelColor(50, y), line) << y;
        EXPECT_EQ(image.pixelColor(2, y), back) << y;
    }
    // The pixels just above and below the first line keep the background, so the line is a single
    // pixel thick.
    EXPECT_EQ(image.pixelColor(40, 18), back);
    EXPECT_EQ(image.pixelColor(40, 20), back);
    // Right and bottom border; no line at the top or the left.
    for (int y = 0; y < 80; ++y)
        EXPECT_EQ(image.pixelColor(51, y), line) << y;
    for (int x = 0; x < 52; ++x)
        EXPECT_EQ(image.pixelColor(x, 79), line) << x;
    EXPECT_EQ(image.pixelColor(0, 0), back);
    EXPECT_EQ(image.pixelColor(30, 0), back);
}

// Counts the paints that reach a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // False passes the event on to the cell, which still has to paint itself.
        return false;
    }
};

TEST_F(HourTest, ShowingAmPmRepaintsAtOnceOtherSettingsOnTheNextPaint)
{
    gSlotsPerHour = 4;
    gSlotHeight = 300;
    CoolHour* cell = makeCell(0);
    host->Show();
    // The paints caused by showing the host are worked off before counting starts.
    QApplication::processEvents();
    PaintCounter counter;
    cell->installEventFilter(&counter);

    cell->SetCaptionHour("1");
    cell->SetHourWidth(20);
    // No events have been processed since the setters ran, so a paint counted here would mean that
    // one of them painted at once.
    EXPECT_EQ(counter.paints, 0);
    cell->SetShowAMPM(true);
    // The count rises without the event loop running, so the switch paints within the call itself.
    EXPECT_EQ(counter.paints, 1);
    cell->SetShowAMPM(false);
    EXPECT_EQ(counter.paints, 2);
}

TEST_F(HourTest, TheSwitchesAreStoredOnlyWhenOff)
{
    CoolHour fresh(host.get());
    EXPECT_TRUE(fresh.ShowAllMinutes());
    EXPECT_FALSE(fresh.ShowAMPM());
    // A value is written only when it differs from the stored default, which is on for both
    // switches. A new cell starts with am and pm off, so that one entry appears.
    EXPECT_EQ(fresh.WriteProperties(), (QVariantMap{{"ShowAMPM", false}}));

    CoolHour restored(host.get());
    // An empty set of properties means both defaults, so reading it turns am and pm on even though
    // a new cell has it off.
    restored.ReadProperties({});
    EXPECT_TRUE(restored.ShowAllMinutes());
    EXPECT_TRUE(restored.ShowAMPM());
    EXPECT_TRUE(restored.WriteProperties().isEmpty());

    // The name is matched regardless of case, and the switch that is absent goes back to on.
    restored.ReadProperties({{"showallminutes", false}});
    EXPECT_FALSE(restored.ShowAllMinutes());
    EXPECT_TRUE(restored.ShowAMPM());
    CoolHour again(host.get());
    again.ReadProperties(restored.WriteProperties());
    EXPECT_FALSE(again.ShowAllMinutes());
    EXPECT_TRUE(again.ShowAMPM());

    QStringList changed;
    QObject::connect(&again, &CoolHour::PropertyChanged, [&](const QString& n) { changed << n; });
    again.SetCaptionHour("3");
    again.SetCaptionAMPM("am");
    again.SetHourWidth(26);
    again.SetBackColor(0);
    again.SetShowAllMinutes(true);
    // Every setter announces its own property name, in the order of the calls.
    EXPECT_EQ(changed, (QStringList{"CaptionHour", "CaptionAMPM", "HourWidth", "BackColor", "ShowAllMinutes"}));
}

TEST_F(HourTest, MouseEventsCarryTheButtonAndTheTwips)
{
    gSlotsPerHour = 4;
    gSlotHeight = 300;
    CoolHour* cell = makeCell(9);
    host->Show();
    std::vector<std::array<float, 4>> downs, moves, ups;
    // Builds a handler that appends button, shift state and position to the given list. The
    // signals pass their arguments by reference, so the handler has to take references too.
    auto rec = [](auto& list) {
        return [&list](short& b, short& s, float& x, float& y) { list.push_back({float(b), float(s), x, y}); };
    };
    QObject::connect(cell, &CoolHour::MouseDown, rec(downs));
    QObject::connect(cell, &CoolHour::MouseMove, rec(moves));
    QObject::connect(cell, &CoolHour::MouseUp, rec(ups));
    QTest::mousePress(cell, Qt::RightButton, Qt::ShiftModifier, QPoint(10, 20));
    QTest::mouseMove(cell, QPoint(12, 30));
    QTest::mouseRelease(cell, Qt::RightButton, Qt::ShiftModifier, QPoint(12, 30));
    ASSERT_EQ(downs.size(), 1u);
    // The right button is 2 and Shift is 1; the position 10, 20 in pixels becomes 150, 300 in
    // twips.
    EXPECT_EQ(downs[0], (std::array<float, 4>{2, 1, 150, 300}));
    // The number of moves is left open, and only the last one has to carry the final position, 12
    // * 15 and 30 * 15.
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back()[2], 180);
    EXPECT_EQ(moves.back()[3], 450);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0], (std::array<float, 4>{2, 1, 180, 450}));
}

TEST_F(HourTest, AColumnOfHourCellsLooksRight)
{
    gSlotsPerHour = 4;
    gSlotHeight = 255;
    QWidget column(host.get());
    // Four cells of 4 rows at 17 pixels, so 68 pixels each.
    column.setGeometry(0, 0, 52, 4 * 68);
    for (long h = 0; h < 4; ++h) {
        auto* cell = new CoolHour(&column, "lblHour");
        cell->SetCaptionHour(Hour12(h + 11));
        cell->SetCaptionAMPM(AmPm(h + 11));
        cell->SetBackColor(gFocusColor);
        cell->SetHourWidth(26);
        // The hours run from 11 to 14, and only noon, the second cell, shows its am or pm.
        cell->SetShowAMPM(h + 11 == 12);
        cell->Move(0, h * gSlotsPerHour * gSlotHeight, PixelsToTwips(52), gSlotsPerHour * gSlotHeight);
    }
    const QImage image = column.grab().toImage();
    keepGrab(image, "hour_column");
    // Each hour's bottom border closes it where the next begins.
    const QColor line = VbColorToQColor(gSheetColors[0]);
    // The borders lie at 67, 135, 203 and 271. Pixel 5 is in the hour column, which the separators
    // never reach, so a line found there is the border.
    for (int h = 1; h <= 4; ++h)
        EXPECT_EQ(image.pixelColor(5, h * 68 - 1), line) << h;
    // The hour text is drawn in its column, dark on the focus colour.
    int dark = 0;
    // Rows 68 to 135 belong to the noon cell, and the first 26 pixels are its hour column.
    for (int y = 68; y < 136; ++y)
        for (int x = 0; x < 26; ++x)
            dark += image.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(dark, 20);
}

}  // namespace
