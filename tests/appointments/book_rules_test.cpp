// The appointment book's rules without its window: the day grid, the hour
// range and its boxes, the month steps and the daily page's layout.
#include "appointments/book/BookLayout.h"
#include "appointments/book/BookRules.h"
#include "appointments/controls/SheetMetrics.h"

#include <gtest/gtest.h>

namespace {

// Runs the book's date, hour and layout calculations on fixed inputs and compares the results,
// often from tables of cases whose failure message names the input. The day grid works through
// globals: SetDayGrid stores the rows per hour and derives gHourHeight from them and the row
// height, and VisibleHoursFor can fall back on gVisibleHours. The fixture's TearDown sets these
// back to fixed values, so one test's grid doesn't reach the next. The layout tests pass a page of
// boxes through ArrangeDailyPage, whose result can be fed in again.
class DayGridTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetDayGrid(0, 0);
        gVisibleHours = 24;
    }
};

}  // namespace

TEST_F(DayGridTest, SlotLengthIndexGivesRowsPerHourAndAnUnknownIndexIsFifteenMinutes)
{
    // Indexes 0 to 5 stand for rows of 5, 10, 15, 20, 30 and 60 minutes: index 3 gives 3 rows, and
    // 60 / 3 = 20. An index outside that range, negative or too high, gets the 4 rows of index 2.
    const struct {
        long index;
        long rows;
    } cases[] = {{0, 12}, {1, 6}, {2, 4}, {3, 3}, {4, 2}, {5, 1}, {6, 4}, {7, 4}, {-1, 4}, {100, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(SlotsPerHourOf(c.index), c.rows) << c.index;
    // ValidTimeSlot returns an index, not a number of rows: 7 is replaced by 2, while 5, the last
    // known index, stays.
    EXPECT_EQ(ValidTimeSlot(7), 2);
    EXPECT_EQ(ValidTimeSlot(5), 5);
}

TEST_F(DayGridTest, HourHeightFollowsEveryChangeOfRowsOrRowHeight)
{
    // 4 rows of 255 twips make an hour of 1020. The next two calls change one factor at a time, so
    // an hour height left over from the call before would show.
    SetDayGrid(4, 255);
    EXPECT_EQ(gHourHeight, 1020);
    SetDayGrid(12, 255);
    EXPECT_EQ(gHourHeight, 12 * 255);
    SetDayGrid(12, 180);
    EXPECT_EQ(gHourHeight, 12 * 180);
    SetDayGrid(-3, 180);  // never a negative hour
    EXPECT_EQ(gSlotsPerHour, 0);
    EXPECT_EQ(gHourHeight, 0);
}

TEST_F(DayGridTest, VisibleHoursFitTheWindowAndATallWindowStretchesWholePixelRows)
{
    // 15-minute rows of 17 pixels: an hour of 1020 twips.
    const VisibleHours eight = VisibleHoursFor(9300, 4, 255);
    // 300 twips are taken off first: (9300 - 300) / 1020 is 8.8, and a part of an hour isn't
    // counted. The rows stay at 255 because fewer than 24 hours fit.
    EXPECT_EQ(eight.hours, 8);
    EXPECT_EQ(eight.slotHeight, 255);
    // Room for far more than 24 hours: exactly 24, rows grown in whole pixels.
    const VisibleHours tall = VisibleHoursFor(40000, 4, 255);
    EXPECT_EQ(tall.hours, 24);
    EXPECT_EQ(tall.slotHeight % 15, 0);
    // 39700 / 24 / 4 gives 413 twips a row, cut down to 405, which is 27 pixels of 15 twips. The
    // day then takes 96 * 405 = 38880 twips and fits; rounding up to 420 would need 40320, more
    // than there is.
    EXPECT_EQ(tall.slotHeight, ((40000 - 300) / 24 / 4 / 15) * 15);
    EXPECT_LE(24 * 4 * tall.slotHeight, 40000 - 300);
    // A window lower than the header shows no hour, and no row height is no change.
    EXPECT_EQ(VisibleHoursFor(100, 4, 255).hours, 0);
    // 11 can't be worked out from the arguments, so getting it back proves that a row height of 0
    // returns the current gVisibleHours instead of dividing by it.
    gVisibleHours = 11;
    EXPECT_EQ(VisibleHoursFor(9300, 4, 0).hours, 11);
}

TEST(HourRangeTest, BoxesReadAsStartAndEndHours)
{
    // An hour that is 0, above 12 or no number counts as an empty box, and an empty hour means the
    // 12 of its half of the day: "15" am reads like "12" am, "x" pm like "12" pm. Midnight depends
    // on the side, 0 as a start and 24 as an end, while noon is 12 for both. An hour without am or
    // pm is a morning hour.
    const struct {
        const char* hour;
        const char* ampm;
        long start;
        long end;
    } cases[] = {
        {"", "", 0, 24},     {"", "am", 0, 24},   {"12", "am", 0, 24}, {"", "pm", 12, 12},
        {"12", "pm", 12, 12}, {"8", "am", 8, 8},  {"8", "", 8, 8},     {"5", "pm", 17, 17},
        {"0", "am", 0, 24},  {"0", "pm", 12, 12}, {"x", "pm", 12, 12}, {"15", "am", 0, 24},
        {"1a", "am", 0, 24},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartHourOf(c.hour, c.ampm), c.start) << c.hour << " " << c.ampm;
        EXPECT_EQ(EndHourOf(c.hour, c.ampm), c.end) << c.hour << " " << c.ampm;
    }
    // The stored form has a single midnight, 0, even for an end hour. It shows as empty boxes, and
    // those read back as 0 for a start and 24 for an end.
    EXPECT_EQ(StoredHourOf("", "am"), 0);
    EXPECT_EQ(StoredHourOf("12", "pm"), 12);
    EXPECT_EQ(StoredHourOf("5", "pm"), 17);
}

TEST(HourRangeTest, StoredHoursShowInTwelveHourFormAndAnythingElseEmpty)
{
    // Hours 1 to 23 are shown, so 13 becomes 1 pm. Midnight as 0 or 24, a negative number, a
    // fraction and plain text leave both boxes empty.
    const struct {
        const char* stored;
        HourBoxes boxes;
    } cases[] = {
        {"13", {"1", "pm"}}, {"12", {"12", "pm"}}, {"8", {"8", "am"}}, {"23", {"11", "pm"}},
        {"0", {}},           {"x", {}},            {"", {}},           {"24", {}},
        {"-3", {}},          {"7.5", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HourBoxesOfStored(c.stored), c.boxes) << c.stored;
}

TEST(HourRangeTest, ScrollRangeKeepsWithinTheHoursAndOneMoreAtTheEndOfTheDay)
{
    // The maximum is the end less the visible hours: 17 - 8 = 9, where the page shows 9 to 17. An
    // end of 24 allows one step more, 24 - 8 + 1 = 17. For 15 to 17 the sum gives 9, which is
    // raised to the minimum of 15.
    EXPECT_EQ(DailyScrollRange(8, 17, 8), (ScrollRange{8, 9}));
    EXPECT_EQ(DailyScrollRange(8, 24, 8), (ScrollRange{8, 17}));
    EXPECT_EQ(DailyScrollRange(0, 24, 8), (ScrollRange{0, 17}));
    EXPECT_EQ(DailyScrollRange(15, 17, 8), (ScrollRange{15, 15}));  // never below its minimum
    EXPECT_EQ(DailyScrollRange(0, 24, 24), (ScrollRange{0, 1}));
}

TEST(HourRangeTest, EndBoxesArePushedToTheStartPlusTheVisibleHours)
{
    // The end moves when start plus visible hours lies beyond it: 8 + 7 = 15 is after 10, so the
    // boxes become 3 pm. 8 + 8 = 16 is not after 16 or 17, and no value means the boxes stay as
    // they are.
    const struct {
        long start, end, visible;
        std::optional<HourBoxes> pushed;
    } cases[] = {
        {13, 17, 11, HourBoxes{"12", "am"}},  // past midnight: the end of the day
        {8, 10, 4, HourBoxes{"12", "pm"}},
        {8, 10, 3, HourBoxes{"11", "am"}},
        {8, 10, 7, HourBoxes{"3", "pm"}},
        {8, 17, 8, std::nullopt},
        {8, 16, 8, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdjustedEndBoxes(c.start, c.end, c.visible), c.pushed) << c.start << "-" << c.end;
}

TEST(HourRangeTest, HourBoxKeys)
{
    // A digit is appended and the result capped at 12: "1" and 3 would be 13, "10" and 1 would be
    // 101, and both become 12. No value means the key is refused, which includes Enter, code 13.
    const struct {
        const char* text;
        char key;
        std::optional<QString> result;
    } digits[] = {
        {"", '3', QStringLiteral("3")},  {"1", '3', QStringLiteral("12")}, {"1", '2', QStringLiteral("12")},
        {"1", '0', QStringLiteral("10")}, {"0", '9', QStringLiteral("09")}, {"10", '1', QStringLiteral("12")},
        {"", 'a', std::nullopt},          {"5", 13, std::nullopt},          {"5", '-', std::nullopt},
    };
    for (const auto& c : digits)
        EXPECT_EQ(HourDigitTyped(c.text, c.key), c.result) << c.text << " " << c.key;
    // A letter sets its half whatever stood there, in either case. The plus and minus keys switch
    // to the other half, and plus on an empty box starts with am.
    const struct {
        const char* text;
        char key;
        std::optional<QString> result;
    } ampm[] = {
        {"", 'a', QStringLiteral("am")},   {"pm", 'A', QStringLiteral("am")}, {"am", 'P', QStringLiteral("pm")},
        {"am", '+', QStringLiteral("pm")}, {"pm", '-', QStringLiteral("am")}, {"", '+', QStringLiteral("am")},
        {"am", 'x', std::nullopt},         {"am", '5', std::nullopt},
    };
    for (const auto& c : ampm)
        EXPECT_EQ(AmPmTyped(c.text, c.key), c.result) << c.text << " " << c.key;
}

TEST(BookDatesTest, MonthStepsKeepTheDayWithinTheNewMonth)
{
    // The day is cut to the length of the target month, so January 31 gives February 29 in 2024
    // and 28 in 2023. Steps from December and January also carry the year.
    const struct {
        QDate from;
        int delta;
        QDate to;
    } cases[] = {
        {{2024, 1, 31}, 1, {2024, 2, 29}}, {{2023, 1, 31}, 1, {2023, 2, 28}}, {{2024, 3, 31}, -1, {2024, 2, 29}},
        {{2023, 3, 31}, -1, {2023, 2, 28}}, {{2024, 12, 15}, 1, {2025, 1, 15}}, {{2024, 1, 15}, -1, {2023, 12, 15}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MonthStep(c.from, c.delta), c.to) << c.from.toString(Qt::ISODate).toStdString();
}

// --- the daily page's layout ------------------------------------------------------------

TEST(DailyLayoutTest, SidePanelAtTheDesignSize)
{
    // The panel is 2400 wide and leaves 510 to its right, 9135 - 510 - 2400 = 6225. With 120 above
    // and below, its height is 7455 - 240 = 7215.
    const DailyPageLayout p = ArrangeDailyPage(DesignedDailyPage(), 9135, 7455, true);
    EXPECT_EQ(p.fraDailySide.left, 6225);
    EXPECT_EQ(p.fraDailySide.top, 120);
    EXPECT_EQ(p.fraDailySide.height, 7215);
    EXPECT_EQ(p.fraDailySide.width, 2400);
    EXPECT_TRUE(p.calendarVisible);
    EXPECT_FALSE(p.txtDateBorder);
    // The rows Doctors | Setup, Print | Close, Refresh | OBEC, Today.
    EXPECT_EQ(p.cmdDoctors.top, 3120);
    EXPECT_EQ(p.cmdSetup.top, 3120);
    EXPECT_EQ(p.cmdPrint.top, 3585);
    EXPECT_EQ(p.cmdClose.top, 3585);
    EXPECT_EQ(p.cmdRefresh.top, 4065);
    EXPECT_EQ(p.cmdHN.top, 4065);
    EXPECT_EQ(p.cmdToday.top, 4530);
    EXPECT_EQ(p.Label2.top, 4930);
    EXPECT_EQ(p.Label3.top, 4930);
    for (const LayoutBox& box : {p.txtSTime, p.txtSAMPM, p.txtETime, p.txtEAMPM})
        EXPECT_EQ(box.top, 5230);
    EXPECT_EQ(p.cmdSetup.right(), 2400);
    EXPECT_EQ(p.cmdClose.right(), 2400);
    EXPECT_EQ(p.txtSAMPM.left, p.Label2.left + 530);
    // The scroll bar stands left of the panel, the sheets fill the rest.
    EXPECT_EQ(p.vsDaily.left, 6225 - 255 - 120);
    EXPECT_EQ(p.vsDaily.height, 7215 - 45);
    EXPECT_EQ(p.fraDaily.height, p.vsDaily.height - p.fraDoctorNames.height);
    EXPECT_EQ(p.fraDaily.width, p.vsDaily.left - p.fraDaily.left);
    EXPECT_EQ(p.lblDailyBorder.width, 255 + p.fraDaily.width + 30);
}

TEST(DailyLayoutTest, BottomBarShowsTheDateAndFourButtonsInOneRow)
{
    const long W = 9135, H = 7455;
    const DailyPageLayout p = ArrangeDailyPage(DesignedDailyPage(), W, H, false);
    EXPECT_FALSE(p.calendarVisible);
    EXPECT_TRUE(p.txtDateBorder);
    EXPECT_EQ(p.fraDailySide.left, 120);
    // The bar is 345 high and ends 120 above the window's lower edge: 465 = 345 + 120.
    EXPECT_EQ(p.fraDailySide.top, H - 465);
    EXPECT_EQ(p.fraDailySide.height, 345);
    EXPECT_EQ(p.fraDailySide.width, W - 120 - 510);
    EXPECT_EQ(p.txtDate.width, 1500);
    EXPECT_EQ(p.txtDate.top, 0);
    for (const LayoutBox& b : {p.cmdDoctors, p.cmdSetup, p.cmdPrint, p.cmdClose})
        EXPECT_EQ(b.top, 0);
    // The buttons are placed from the right edge leftwards with gaps of 120, so a wider window
    // moves them and leaves their order alone.
    EXPECT_EQ(p.cmdClose.right(), p.fraDailySide.width);
    EXPECT_EQ(p.cmdPrint.right(), p.cmdClose.left - 120);
    EXPECT_EQ(p.cmdSetup.right(), p.cmdPrint.left - 120);
    EXPECT_EQ(p.cmdDoctors.right(), p.cmdSetup.left - 120);
    // Everything else lies below the bar's edge.
    EXPECT_GE(p.cmdRefresh.top, p.fraDailySide.height);
    EXPECT_GE(p.cmdToday.top, p.fraDailySide.height);
    EXPECT_EQ(p.vsDaily.height, p.fraDailySide.top - 270);
}

TEST(DailyLayoutTest, ATinyWindowGivesNoNegativeSizeAndTheSheetsTheirMinimum)
{
    // At 750 twips the side panel's left edge would be 750 - 2910, below zero, so widths derived
    // from it need a floor. The sheets' frame gets 300 in both arrangements.
    for (bool calendar : {true, false}) {
        const DailyPageLayout p = ArrangeDailyPage(DesignedDailyPage(), 750, 750, calendar);
        for (const LayoutBox& b : {p.lblDailyBorder, p.fraDoctorNames, p.fraDaily, p.vsDaily, p.fraDailySide,
                                   p.txtDate, p.cmdDoctors, p.lblAppCount}) {
            EXPECT_GE(b.width, 0) << calendar;
            EXPECT_GE(b.height, 0) << calendar;
        }
        EXPECT_EQ(p.fraDaily.width, 300) << calendar;
    }
    // Switching back and forth ends where it began.
    const DailyPageLayout side = ArrangeDailyPage(DesignedDailyPage(), 9135, 7455, true);
    // The arrangement is applied to its own result, so a position computed from the previous one
    // instead of from the window's size would drift here.
    const DailyPageLayout back = ArrangeDailyPage(ArrangeDailyPage(side, 9135, 7455, false), 9135, 7455, true);
    EXPECT_EQ(back.cmdDoctors, side.cmdDoctors);
    EXPECT_EQ(back.cmdRefresh, side.cmdRefresh);
    EXPECT_EQ(back.fraDailySide, side.fraDailySide);
}
