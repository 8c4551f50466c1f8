// Boxes whose times overlap share the width of the day sheet side by side;
// each case is stored, loaded and read back from the sheet's boxes.
#include "tests/appointments/DaySheetFixture.h"

namespace {

struct Box {
    int id, time, length;
    int slotType = 0;  // 1: a block of empty time
};
struct Placed {
    long id, overlaps, left, width;
};
struct LayoutCase {
    const char* name;
    std::vector<Box> boxes;
    std::vector<Placed> expected;  // in sheet order
};

constexpr long kThird = 1430;  // 4290 / 3
constexpr long kHalf = 2145;

}  // namespace

TEST_F(DaySheetTest, OverlappingBoxesShareTheWidthAndTouchingOnesDoNot)
{
    const LayoutCase cases[] = {
        {"9:00-9:30 and 9:30-10:00 only touch", {{1, 540, 30}, {2, 570, 30}}, {{1, 0, 0, kArea}, {2, 0, 0, kArea}}},
        {"three that all overlap take thirds",
         {{3, 570, 60}, {2, 555, 30}, {1, 540, 60}},
         {{1, 2, 0, kThird}, {2, 2, kThird, kThird}, {3, 2, 2 * kThird, kThird}}},
        {"9-10 beside two touching halves",
         {{3, 570, 30}, {2, 540, 30}, {1, 540, 60}},
         {{1, 1, 0, kHalf}, {2, 1, kHalf, kHalf}, {3, 1, kHalf, kHalf}}},
        {"a lone block spans the right gap too", {{1, 600, 30, 1}, {2, 660, 15}}, {{1, 0, 0, kScale}, {2, 0, 0, kArea}}},
        {"an overlapped block takes its share", {{1, 600, 30, 1}, {2, 600, 15}}, {{1, 1, 0, kHalf}, {2, 1, kHalf, kHalf}}},
        // Two pairs apart: the second pair starts its columns again at the left.
        {"separate groups",
         {{1, 540, 30}, {2, 540, 30}, {3, 600, 30}, {4, 610, 30}},
         {{1, 1, 0, kHalf}, {2, 1, kHalf, kHalf}, {3, 1, 0, kHalf}, {4, 1, kHalf, kHalf}}},
        // The widest moment decides: a long box beside a chain of three, of
        // which never more than two run at once with it. A box whose nearest
        // overlapping box ends at the right edge starts again at the left.
        {"a chain beside a long box",
         {{1, 540, 120}, {2, 540, 40}, {3, 570, 40}, {4, 600, 40}},
         {{1, 2, 0, kThird}, {2, 2, kThird, kThird}, {3, 2, 2 * kThird, kThird}, {4, 2, 0, kThird}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("Delete From appointments"));
        for (const Box& b : c.boxes)
            addAppointment({.id = b.id, .time = b.time, .length = b.length, .slotType = b.slotType});
        sheet->LoadDay();
        ASSERT_EQ(sheet->lAppCount, long(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const AppItem& app = sheet->Apps[i + 1];
            const Placed& e = c.expected[i];
            SCOPED_TRACE(e.id);
            EXPECT_EQ(app.AppID, e.id);
            EXPECT_EQ(app.Overlaps, e.overlaps);
            EXPECT_EQ(app.Left, e.left);
            EXPECT_EQ(app.Width, e.width);
        }
    }
}

TEST(SheetLayout, ColumnsNeededCountsTheLargestGroupThatOverlapsAtOnce)
{
    // Indices into the boxes, which stand in start order.
    const std::vector<AppItem> boxes = {
        {.AppTime = 540, .AppLength = 60}, {.AppTime = 545, .AppLength = 10}, {.AppTime = 560, .AppLength = 30},
        {.AppTime = 570, .AppLength = 10}, {.AppTime = 575, .AppLength = 30},
    };
    const std::pair<std::vector<long>, long> cases[] = {
        {{}, 0},
        {{1, 2}, 0},         // apart
        {{2, 3}, 1},         // overlap
        {{2, 3, 4}, 2},      // all three at 575
        {{1, 2, 3, 4}, 2},   // the pair apart changes nothing
        {{0, 1, 2, 3}, 2},   // 0 holds 1 and then 2 with 3
    };
    for (const auto& [list, needed] : cases)
        EXPECT_EQ(ColumnsNeeded(boxes, list), needed) << ::testing::PrintToString(list);
}
