// The day sheet's painting: text written into a rectangle with word wrap,
// where a box's texts go, its colours and No Show hatching, the order of a
// whole paint, a sheet that never loaded, and the pixels of a real render.
#include "tests/appointments/DaySheetFixture.h"
#include "tests/appointments/RecordingCanvas.h"

#include "core/WindowLook.h"
#include "core/controls/VbColor.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScopeGuard>
#include <algorithm>

namespace {

// Line height in pixels passed to TextOutCR; it matches the 13 of the fixture's measure.
constexpr long kLh = 13;

class BoxDrawingTest : public ProgramFolderTest {
protected:
    // A fixed 6 pixels a character and 13 a line make each expected position a matter of
    // arithmetic, independent of the fonts installed.
    FixedTextMeasure measure{6, 13};
    BoxMetrics metrics{};  // 1, 60, 150, 230, 13 pixels; 120 twips
    BoxColumns columns{};  // phone, status and notes shown
};

// A patient box of the given pixel size at the sheet's top-left corner.
AppItem PatientBox(double widthPx, double heightPx)
{
    AppItem box;
    box.PatientName = QStringLiteral("Ann");
    box.Color = 0xC0FFFF;
    // Boxes are held in twips, 15 to a pixel, while the layout answers in pixels. The cast drops
    // any fraction of a twip.
    box.Width = long(widthPx * 15);
    box.Height = long(heightPx * 15);
    return box;
}

// Keeps a grab for a look by eye when CV_GRAB_DIR names a folder.
void KeepGrab(const QImage& image, const QString& name)
{
    // The variable is empty when not set, so an ordinary run writes no picture. mkpath creates
    // missing folders and also succeeds when the folder is already there.
    const QString dir = qEnvironmentVariable("CV_GRAB_DIR");
    if (!dir.isEmpty() && QDir().mkpath(dir))
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QString Repeat(char c, int n)
{
    return QString(n, QLatin1Char(c));
}

}  // namespace

// --- text in a rectangle -----------------------------------------------------------

TEST_F(BoxDrawingTest, TextOutCRWrapsAtBlanksCutsAtCharactersAndCountsEveryLine)
{
    // The returned height is the offset of the last line counted, not the bottom of the text, so
    // three lines give 26 and one line gives 0. Lines that are not written for want of height
    // still count. A line is written only if its lower edge stays below ys: at 26 the second line
    // would end at exactly 26 and is left out, at 27 it is written.
    struct Case {
        const char* name;
        const char* text;
        long xs, ys;
        std::vector<std::pair<long, const char*>> lines;  // below the first line, text
        long height;
    };
    // Characters are 6 pixels wide, lines 13 apart.
    const Case cases[] = {
        {"wrap at the last blank that fits", "ab cd ef gh", 36, 100, {{0, "ab cd"}, {13, "ef gh"}}, 13},
        {"a character cut without a blank", "abcdefghijk", 24, 100, {{0, "abcd"}, {13, "efgh"}, {26, "ijk"}}, 26},
        {"a word wider than the line after a blank", "ab cdefghij", 24, 100,
         {{0, "ab"}, {13, "cdef"}, {26, "ghij"}}, 26},
        {"the last line that fits is cut at a character", "ab cdefgh", 36, 26, {{0, "ab cde"}}, 13},
        {"one more pixel of height wraps at the blank", "ab cdefgh", 36, 27, {{0, "ab"}, {13, "cdefgh"}}, 13},
        {"no line written at a height of one line, all counted", "ab cd ef", 12, 13, {}, 26},
        {"an empty paragraph between two", "a\r\n\r\nb", 36, 100, {{0, "a"}, {26, "b"}}, 26},
        {"a blank first leaves its line empty", " abcdefg", 24, 100, {{13, "abcd"}, {26, "efg"}}, 26},
        {"not a character fits: each paragraph dropped", "abc\r\nd", 5, 100, {}, 13},
        {"a width of 0", "abc", 0, 100, {}, 0},
        {"a negative width", "abc def", -5, 100, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingCanvas canvas;
        // The text starts at (100, 200), away from the origin, so a position that left out the
        // start would show up.
        const long height = TextOutCR(canvas, measure, 100, c.xs, 200, c.ys, QString::fromUtf8(c.text), kLh);
        std::vector<DrawOp> expected;
        for (const auto& [dy, text] : c.lines)
            expected.push_back(TextOp(100, int(200 + dy), text));
        // The whole recording is compared, so an extra or empty text written to the canvas fails
        // as well.
        EXPECT_EQ(canvas.ops, expected);
        EXPECT_EQ(height, c.height);
    }
}

// --- where a box's texts go --------------------------------------------------------

TEST_F(BoxDrawingTest, OnlyABoxTallerThan240AndWiderThan1200TwipsShowsTextsAndTheCornerMark)
{
    struct Case {
        long width, height;
        bool block;
        bool texts;
    };
    // Both limits are exclusive. They are tried at 1200 and 240 twips and one pixel above, at 1215
    // and 255; being over only one of them is not enough, and blocks follow the same rule.
    const Case cases[] = {
        {1215, 255, false, true}, {1200, 255, false, false}, {1215, 240, false, false},
        {1215, 255, true, true},  {1200, 600, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.block ? " block" : ""));
        // The size is set in twips below, because the limits are in twips.
        AppItem box = PatientBox(0, 0);
        box.Width = c.width;
        box.Height = c.height;
        // Number, phone, notes and status are all filled in, so a box without texts can only be
        // due to its size.
        box.PatientID = 12;
        box.PatientPhone = QStringLiteral("1");
        box.NoteLine = QStringLiteral("n");
        box.Status = 1;
        box.NoPatient = c.block;
        RecordingCanvas canvas;
        DrawBox(canvas, measure, box, 0xC0FFFF, metrics, columns, 0x777777);
        EXPECT_EQ(canvas.texts().empty(), !c.texts);
        // Fill and two borders always; the six mark lines only with texts, on a patient box.
        EXPECT_EQ(canvas.of(DrawOp::Fill).size(), 1u);
        // The border colour differs from the corner mark's, 0xC0FFFF less 0x404040 = 0x80BFBF, so
        // the two kinds of line can be counted apart.
        EXPECT_EQ(canvas.lines(0x777777).size(), 2u);
        EXPECT_EQ(canvas.lines(CornerMarkColor(0xC0FFFF)).size(), c.texts && !c.block ? 6u : 0u);
    }
}

// From 200 pixels of width on, the number ends at 50 and the name keeps its column at 60: "123"
// starts at 50 - 18 = 32. One pixel narrower, the number starts at 10 and the name follows 10
// pixels after it, at 10 + 18 + 10 = 38.
TEST_F(BoxDrawingTest, ThePatientIDEndsAt50PixelsOrInANarrowBoxStartsAt10BeforeTheName)
{
    struct Case {
        double widthPx;
        int idX;
        long nameLeft;
    };
    // "123" is 18 pixels wide; the box stands 10 pixels from the sheet's left.
    const Case cases[] = {{200, 32, 60}, {199, 10, 38}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widthPx);
        AppItem box = PatientBox(c.widthPx, 40);
        // 150 and 300 twips put the box at pixel (10, 20). The texts carry positions on the sheet,
        // while lNameLeft counts from the box's own edge, hence the 10 added below.
        box.Left = 150;
        box.Top = 300;
        box.PatientID = 123;
        const BoxTextLayout layout = LayOutBox(box, metrics, columns, measure);
        EXPECT_EQ(layout.lNameLeft, c.nameLeft);
        // Stops the test here if a text is missing, since the next lines index into the list.
        ASSERT_GE(layout.texts.size(), 2u);
        EXPECT_EQ(layout.texts[0].text, "123");
        EXPECT_EQ(layout.texts[0].x, 10 + c.idX);
        EXPECT_EQ(layout.texts[0].y, 20 + 1);
        EXPECT_EQ(layout.texts[1].text, "Ann");
        EXPECT_EQ(layout.texts[1].x, 10 + c.nameLeft);
    }
    // A name that would start past a narrow box's edge starts at 2 pixels;
    // the name's width is cut to the box.
    AppItem narrow = PatientBox(81, 40);
    const BoxTextLayout plain = LayOutBox(narrow, metrics, columns, measure);
    EXPECT_EQ(plain.lNameLeft, 60);
    // Two pixels stay free at the right edge: 81 - 60 - 2 = 19.
    EXPECT_EQ(plain.lNameWidth, 19);
    // Eleven digits take 66 pixels, so the name would start at 10 + 66 + 10 = 86, past the 81 of
    // the box. Starting at 2 instead, it has 81 - 2 - 2 = 77 pixels.
    narrow.PatientID = 12345678901;
    const BoxTextLayout pushed = LayOutBox(narrow, metrics, columns, measure);
    EXPECT_EQ(pushed.lNameLeft, 2);
    EXPECT_EQ(pushed.lNameWidth, 77);
}

TEST_F(BoxDrawingTest, ThePhoneStandsBesideTheNameElseBelowItOrNowhereWithoutRoom)
{
    // All values count in pixels from the box's corner. A phoneWidth of 0 means that the phone is
    // not written, though its left and top are still set, and notesTop follows the phone's line
    // even then.
    struct Case {
        const char* name;
        double widthPx, heightPx;
        const char* patientName;
        const char* phone;
        bool phoneColumn;
        long phoneLeft, phoneTop, phoneWidth, notesTop;
    };
    // "555-0101" is 48 pixels wide.
    const Case cases[] = {
        {"room beside the name", 300, 40, "Ann", "555-0101", true, 150, 1, 80, 1},
        {"below the name", 190, 28, "Ann", "555-0101", true, 60, 14, 170, 14},
        {"below, one pixel too low", 190, 27, "Ann", "555-0101", true, 60, 14, 0, 14},
        {"below, from the drag strip", 100, 40, "Ann", "555-0101-22", true, 10, 14, 220, 14},
        {"below a name of two lines", 190, 60, "Ann Smith-Jones", "555-0101", true, 60, 27, 170, 27},
        {"the phone column hidden", 190, 60, "Ann", "555-0101", false, 150, 1, 0, 1},
    };
    // At 190 pixels a phone in its column would end at 150 + 48 = 198, so it moves below the name,
    // to 1 + 13 = 14. There it needs a height above 14 + 13 = 27, which is why 28 shows it and 27
    // does not. At 100 pixels even 60 + 66 is too far right, so it starts at 10. Its width runs up
    // to the notes column at 230 in each case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppItem box = PatientBox(c.widthPx, c.heightPx);
        box.PatientName = QString::fromUtf8(c.patientName);
        box.PatientPhone = QString::fromUtf8(c.phone);
        BoxColumns shown = columns;
        shown.Phone = c.phoneColumn;
        const BoxTextLayout layout = LayOutBox(box, metrics, shown, measure);
        EXPECT_EQ(layout.lPhoneLeft, c.phoneLeft);
        EXPECT_EQ(layout.lPhoneTop, c.phoneTop);
        EXPECT_EQ(layout.lPhoneWidth, c.phoneWidth);
        EXPECT_EQ(layout.lNotesTop, c.notesTop);
        const bool drawn = std::any_of(layout.texts.begin(), layout.texts.end(),
                                       [&](const BoxText& t) { return t.text == box.PatientPhone; });
        // The layout leaves out the phone's text when its width is 0, so the two must agree.
        EXPECT_EQ(drawn, c.phoneWidth != 0);
        if (drawn) {
            // DrawBox has to write the phone where the layout put it. The box stands at the
            // sheet's corner, so positions in the box and on the sheet are the same.
            RecordingCanvas canvas;
            DrawBox(canvas, measure, box, 1, metrics, shown, 2);
            EXPECT_EQ(canvas.textAt(int(c.phoneLeft), int(c.phoneTop)), box.PatientPhone);
        }
    }
}

TEST_F(BoxDrawingTest, LongNotesGoBelowTheNameInABoxTallerThan31Pixels)
{
    // One pixel a character: the notes beside the name have 70 pixels (230 to 300).
    const FixedTextMeasure narrow(1, 13);
    struct Case {
        int notesPx;
        double heightPx;
        long notesLeft, notesTop;
    };
    // Notes move below the name when they need more than two lines of the 70 pixels beside it and
    // the box is taller than 31. At 141 they exceed 2 x 70 and move; at 140 they just fit and
    // stay, as they do at a height of 31.
    const Case cases[] = {{141, 32, 60, 14}, {141, 31, 230, 1}, {140, 32, 230, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.notesPx << " pixels of notes, " << c.heightPx << " high");
        AppItem box = PatientBox(300, c.heightPx);
        box.NoteLine = Repeat('n', c.notesPx);
        const BoxTextLayout layout = LayOutBox(box, metrics, columns, narrow);
        EXPECT_EQ(layout.lNotesRight, 300);
        EXPECT_EQ(layout.lNotesLeft, c.notesLeft);
        EXPECT_EQ(layout.lNotesTop, c.notesTop);
        // The notes' first line where they start, as wide as their room.
        const auto first = std::find_if(layout.texts.begin(), layout.texts.end(), [&](const BoxText& t) {
            return t.x == c.notesLeft && t.y == c.notesTop;
        });
        // The iterator is used on the next line, so a missing first line must end the test here.
        ASSERT_NE(first, layout.texts.end());
        // The notes have no blank and are cut at the width: 141 characters fit in the 240 pixels
        // below the name, but only 70 beside it.
        EXPECT_EQ(first->text.size(), std::min<qsizetype>(c.notesPx, 300 - c.notesLeft));
    }
}

TEST_F(BoxDrawingTest, AStatusNarrowsTheNotesBy60PixelsAndIsWrittenAtTheTopOrTheBottomLine)
{
    struct Case {
        const char* name;
        long status;
        double widthPx;
        const char* phone;
        bool statusColumn;
        long notesRight;
        const char* statusText;
        int statusY;
    };
    // A status that is shown takes 60 pixels from the notes even if it has no name to write. When
    // the notes' right edge falls left of 230, where the phone's column ends, the status drops to
    // the bottom line: 280 - 60 = 220 does so, while 290 - 60 = 230 stays at the top.
    const Case cases[] = {
        {"Booked, at the top", 1, 300, "", true, 240, "Booked", 1},
        {"no status writes no (None)", 0, 300, "", true, 300, nullptr, 0},
        {"a status without a name", 12, 300, "", true, 240, nullptr, 0},
        {"the status column hidden", 5, 300, "", false, 300, nullptr, 0},
        {"beside a phone: the bottom line", 7, 280, "555", true, 220, "Cancelled", 60 - 13},
        {"clear of the phone: the top", 7, 290, "555", true, 230, "Cancelled", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppItem box = PatientBox(c.widthPx, 60);
        box.Status = c.status;
        box.PatientPhone = QString::fromUtf8(c.phone);
        // The two fields differ, so the texts written tell which of them the box was drawn from.
        box.Notes = QStringLiteral("stored notes");
        box.NoteLine = QStringLiteral("DOB:01/02/1970 stored notes[+]");
        BoxColumns shown = columns;
        shown.Status = c.statusColumn;
        const BoxTextLayout layout = LayOutBox(box, metrics, shown, measure);
        EXPECT_EQ(layout.lNotesRight, c.notesRight);
        RecordingCanvas canvas;
        DrawBox(canvas, measure, box, 1, metrics, shown, 2);
        QStringList written;
        for (const DrawOp& op : canvas.texts())
            written << op.text;
        // The box shows the decorated line, never the stored notes alone.
        EXPECT_TRUE(written.join(' ').contains("DOB:01/02/1970")) << written.join('|').toStdString();
        EXPECT_FALSE(written.contains("stored notes"));
        EXPECT_FALSE(written.contains("(None)"));
        // The status is written 58 pixels from the right edge. Cases without a text check that the
        // top line is empty at that place.
        if (c.statusText)
            EXPECT_EQ(canvas.textAt(int(c.widthPx) - 58, c.statusY), c.statusText);
        else
            EXPECT_EQ(canvas.textAt(int(c.widthPx) - 58, 1), "");
    }
}

TEST_F(BoxDrawingTest, ABlockCentresItsNotesOnOneLineAndAnEmptyOneStillCentresALine)
{
    struct Case {
        const char* notes;
        double heightPx;
        long left, top;
    };
    // 300 pixels wide; the text's height 13; halves go to the even pixel.
    const Case cases[] = {
        {"Lunch", 30, 135, 8},
        {"", 30, 144, 8},  // measured as "yY"
        {"Staff meeting with the whole office and the cleaners", 41, -6, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes);
        AppItem box = PatientBox(300, c.heightPx);
        box.NoPatient = true;
        box.PatientName.clear();
        box.NoteLine = QString::fromUtf8(c.notes);
        box.Left = 150;
        const BoxTextLayout layout = LayOutBox(box, metrics, columns, measure);
        EXPECT_EQ(layout.lNotesLeft, c.left);
        EXPECT_EQ(layout.lNotesTop, c.top);
        EXPECT_FALSE(layout.bCornerMark);
        // An empty text still gets its position, but nothing is put in the list to draw.
        if (*c.notes) {
            ASSERT_EQ(layout.texts.size(), 1u);
            EXPECT_EQ(layout.texts[0].x, 10 + c.left);
            EXPECT_EQ(layout.texts[0].text, c.notes);
        } else {
            EXPECT_TRUE(layout.texts.empty());
        }
    }
}

TEST_F(BoxDrawingTest, TheColumnSwitchesComeFromTheLayoutAndAMissingEntryCountsAsShown)
{
    // The columns are global; the guard empties them on every way out of the test.
    const auto guard = qScopeGuard([] { gAppColumns.clear(); });
    gAppColumns.clear();
    BoxColumns shown = CurrentBoxColumns();
    EXPECT_TRUE(shown.Phone && shown.Status && shown.Notes);
    // Five entries: the phone hidden, the status and the notes beyond the layout.
    gAppColumns.resize(5);
    // The flag is set on every entry first, so hiding entry 4 is the only difference that can
    // show.
    for (AppColumnRecord& column : gAppColumns)
        column.Visible = true;
    gAppColumns[4].Visible = false;
    shown = CurrentBoxColumns();
    EXPECT_FALSE(shown.Phone);
    EXPECT_TRUE(shown.Status);
    EXPECT_TRUE(shown.Notes);
    // Growing the list keeps entry 4 hidden and brings in entries 6 and 7, the switches for the
    // status and the notes.
    gAppColumns.resize(8);
    gAppColumns[6].Visible = false;
    gAppColumns[7].Visible = false;
    shown = CurrentBoxColumns();
    EXPECT_FALSE(shown.Status);
    EXPECT_FALSE(shown.Notes);
}

// --- colours and shapes ---------------------------------------------------------------

TEST_F(BoxDrawingTest, HatchAndCornerMarkColoursFollowTheSlotColour)
{
    // Each colour channel above 8 is lowered by 8, and one of 8 or less stays. So 9 becomes 1 and
    // 200 becomes 192, while 3 is kept; no channel can drop below 0.
    const std::pair<long, long> hatches[] = {
        {255, RGB(247, 0, 0)},
        {RGB(8, 8, 8), RGB(8, 8, 8)},
        {RGB(9, 200, 3), RGB(1, 192, 3)},
        {0, 0},
    };
    for (const auto& [fill, hatch] : hatches)
        EXPECT_EQ(HatchColor(fill), hatch) << fill;
    // The mark is the whole colour number less 0x404040, not a channel at a time, and 0 where that
    // would be negative: 255 is full red but a smaller number than 0x404040. Values outside the
    // plain RGB range, such as a system colour, give 0 too.
    const std::pair<long, long> marks[] = {
        {0x404040, 0}, {0x404041, 1}, {0xFFFFFF, 0xBFBFBF}, {255, 0}, {0, 0}, {0x1000000, 0}, {vbButtonFace, 0},
    };
    for (const auto& [color, mark] : marks)
        EXPECT_EQ(CornerMarkColor(color), mark) << color;
}

TEST_F(BoxDrawingTest, ANoShowIsHatchedWithDiagonalsWalkingAlongItsEdges)
{
    // 60 x 40 pixels at (100, 200): too small for texts, hatched all the same.
    AppItem box;
    box.Left = 1500;
    box.Top = 3000;
    box.Width = 900;
    box.Height = 600;
    // Status 5 is what turns the hatching on.
    box.Status = 5;
    box.Color = 255;
    RecordingCanvas canvas;
    DrawBox(canvas, measure, box, 255, metrics, columns, 0x777777);
    // The hatch keeps 2 pixels inside the fill's start and runs from (102, 202) to (156, 236).
    // Along each diagonal x + y is constant, and the next one lies 20 further: 304, 324, 344, 364,
    // 384. The third would reach the left edge at y 242, 6 below the bottom, so it ends 6 pixels
    // to the right, at (108, 236). The borders come last, over the fill and the hatch.
    const std::vector<DrawOp> expected = {
        {DrawOp::Fill, 100, 200, 158, 238, 255},
        {DrawOp::Line, 102, 202, 102, 202, RGB(247, 0, 0), 5},
        {DrawOp::Line, 122, 202, 102, 222, RGB(247, 0, 0), 5},
        {DrawOp::Line, 142, 202, 108, 236, RGB(247, 0, 0), 5},
        {DrawOp::Line, 156, 208, 128, 236, RGB(247, 0, 0), 5},
        {DrawOp::Line, 156, 228, 148, 236, RGB(247, 0, 0), 5},
        {DrawOp::Line, 100, 239, 159, 239, 0x777777, 1},
        {DrawOp::Line, 159, 200, 159, 240, 0x777777, 1},
    };
    EXPECT_EQ(canvas.ops, expected);
}

// --- the whole sheet ---------------------------------------------------------------

class SheetPaintTest : public DaySheetTest {
protected:
    // The base must run first, as it provides the sheet that the measure is set on.
    void SetUp() override
    {
        DaySheetTest::SetUp();
        ResetColorScheme();
        sheet->SetTextMeasure(std::make_shared<FixedTextMeasure>());
    }
    void TearDown() override
    {
        ResetColorScheme();
        DaySheetTest::TearDown();
    }
    // The default clip covers the whole sheet: 300 pixels across and 96 rows of 17 pixels down.
    RecordingCanvas paint(const QRect& clip = QRect(0, 0, 300, 1632)) const
    {
        RecordingCanvas canvas;
        sheet->Paint(canvas, clip);
        return canvas;
    }
};

TEST_F(SheetPaintTest, APaintDrawsTheEdgeBandsRowLinesBoxesThenTheCursor)
{
    // Two distinct colours tell the operations apart: the first draws the edge, the row lines and
    // the box borders, the second the cursor.
    gSheetColors = {0x101010, 0x202020};
    addTemplate(QStringLiteral("(d)"), 0, 480, 1);
    addTemplate(QStringLiteral("(d)"), 0, 600, 99);  // no such slot type: type 0
    addTemplate(QStringLiteral("(d)"), 0, 720, -1);
    addAppointment({.id = 1, .time = 540, .length = 30, .name = "Ann"});
    addAppointment({.id = 2, .time = 615, .length = 15, .slotType = -1, .name = "Bo"});
    sheet->LoadDay();
    sheet->bHasFocus = true;
    // Row 50 lies clear of both boxes, so the cursor's fill at 50 x 17 = 850 cannot be mistaken
    // for one of theirs.
    sheet->lFocusRow = 50;
    sheet->FocusShow();

    const RecordingCanvas canvas = paint();
    const long type0 = gSlotTypes[0].Color, type1 = gSlotTypes[1].Color;
    ASSERT_FALSE(canvas.ops.empty());
    EXPECT_EQ(canvas.ops.front(), (DrawOp{DrawOp::Line, 299, 0, 299, 1632, 0x101010, 1}));
    // A band runs from its start to the start of the next, and the last to the sheet's end. The
    // first begins at 480 / 15 x 17 = 544 and ends at 680, where the band of 600 begins. Types 99
    // and -1 are not in the table and take the colour of type 0.
    const std::vector<DrawOp> bands(canvas.ops.begin() + 1, canvas.ops.begin() + 4);
    EXPECT_EQ(bands, (std::vector<DrawOp>{{DrawOp::Fill, 0, 544, 298, 680, type1},
                                          {DrawOp::Fill, 0, 680, 298, 816, type0},
                                          {DrawOp::Fill, 0, 816, 298, 1632, type0}}));
    // 96 rows of 17 pixels, each line on a row's last pixel.
    for (int k = 0; k < 96; ++k)
        ASSERT_EQ(canvas.ops[size_t(4 + k)], (DrawOp{DrawOp::Line, 0, 16 + 17 * k, 299, 16 + 17 * k, 0x101010, 1}))
            << k;
    // The boxes in table order, a box of an unknown slot type in type 0's colour.
    const DrawOp& first = canvas.ops[100];
    // One edge line, three bands and 96 row lines come first, so the first box is operation 100.
    // It starts at 540 / 15 x 17 = 612 and its fill ends 2 pixels short of its 34, at 644, which
    // leaves room for the borders.
    EXPECT_EQ(first, (DrawOp{DrawOp::Fill, 0, 612, 284, 644, type0}));
    const auto second = std::find_if(canvas.ops.begin() + 101, canvas.ops.end(),
                                     [](const DrawOp& op) { return op.kind == DrawOp::Fill; });
    ASSERT_NE(second, canvas.ops.end());
    EXPECT_EQ(*second, (DrawOp{DrawOp::Fill, 0, 697, 284, 712, type0}));
    EXPECT_EQ(canvas.ops.back(), (DrawOp{DrawOp::Fill, 0, 850, 298, 865, 0x202020}));

    // A clip over one row draws only what meets it.
    const RecordingCanvas row = paint(QRect(0, 697, 300, 17));
    // The clip covers row 41 alone, 697 to 713. The band of 600 meets it and is drawn in full, not
    // cut to the clip; the first box and the cursor lie outside and are skipped.
    EXPECT_EQ(row.of(DrawOp::Fill), (std::vector<DrawOp>{{DrawOp::Fill, 0, 680, 298, 816, type0},
                                                          {DrawOp::Fill, 0, 697, 284, 712, type0}}));
    EXPECT_EQ(row.lines(0x101010).size(), 1u + 1u + 2u);  // the edge, the row's line, the box's borders
}

TEST_F(SheetPaintTest, ABoxIsFilledInTheSelectColourOnlyWhileFocusedWithTheKeyboardFocus)
{
    gFieldColor = 0x0A0B0C;
    gSheetColors = {0x101010, 0x202020};
    addAppointment({.id = 1, .time = 540, .length = 30, .name = "Ann"});
    sheet->LoadDay();
    // A colour of 0 means that the box has none of its own, and it is then filled with
    // gFieldColor.
    sheet->Apps[1].Color = 0;
    // No bands are stored in this test, so the first fill of a paint is the box.
    auto fill = [&] { return paint().of(DrawOp::Fill).front().color; };
    EXPECT_EQ(fill(), 0x0A0B0C);
    // The index alone changes nothing; the select colour also needs bHasFocus, set next.
    sheet->iFocusApp = 1;
    EXPECT_EQ(fill(), 0x0A0B0C);
    sheet->bHasFocus = true;
    EXPECT_EQ(fill(), 0x202020);
    // The corner mark keeps the slot's colour under the select colour.
    sheet->Apps[1].Color = 0xC0FFFF;
    EXPECT_EQ(paint().lines(0x80BFBF).size(), 6u);
}

TEST_F(SheetPaintTest, ASheetNeverLoadedPaintsNothingAlsoOnRefresh)
{
    // This band and the focus would give the paint something to draw, so an empty recording can
    // only come from the sheet not being loaded.
    addTemplate(QStringLiteral("A1"), 3, 480, 1);
    sheet->bHasFocus = true;
    sheet->Refresh();
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet->bRowCursor);
    EXPECT_TRUE(paint().ops.empty());
    sheet->SetBackColor(RGB(1, 2, 3));
    // This goes through the widget's real painting, where only the background colour may be seen.
    // Every seventh pixel both ways is looked at.
    const QImage image = sheet->grab().toImage();
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            ASSERT_EQ(image.pixelColor(x, y), QColor(1, 2, 3)) << x << "," << y;
    // Once loaded, the same Refresh paints the day and, with the focus, its cursor.
    sheet->LoadDay();
    sheet->Refresh();
    EXPECT_FALSE(paint().ops.empty());
    EXPECT_TRUE(sheet->bRowCursor);
}

TEST_F(SheetPaintTest, TheSheetsTextOutCRMeasuresInItsOwnFaceAndKeepsTheHeight)
{
    // At 10 pixels a character, 40 pixels hold four. The blanks fall at the breaks, giving three
    // lines at 7, 20 and 33, and the last offset, 26, is kept in lTextHeight.
    sheet->SetTextMeasure(std::make_shared<FixedTextMeasure>(10, 13));
    RecordingCanvas canvas;
    sheet->TextOutCR(canvas, 5, 40, 7, 100, QStringLiteral("abcd efgh ij"));
    EXPECT_EQ(canvas.ops, (std::vector<DrawOp>{TextOp(5, 7, "abcd"), TextOp(5, 20, "efgh"), TextOp(5, 33, "ij")}));
    EXPECT_EQ(sheet->lTextHeight, 26);
}

// --- a real render --------------------------------------------------------------------

class SheetRenderTest : public SheetPaintTest {
protected:
    void SetUp() override
    {
        SheetPaintTest::SetUp();
        // Replaces the fixed measure that the base class set, so that texts are measured in the
        // font they are drawn with.
        sheet->SetTextMeasure(std::make_shared<FontTextMeasure>(sheet->font()));
    }
};

TEST_F(SheetRenderTest, ARenderShowsBandsOverlapsANoShowAndTheFocusedBoxAtTheirPixels)
{
    addTemplate(QStringLiteral("(d)"), 0, 480, 1);
    addTemplate(QStringLiteral("(d)"), 0, 720, 2);
    addTemplate(QStringLiteral("(d)"), 0, 780, 1);
    addPatient(1, "Ann", "Smith", QDate(1971, 4, 9), 2, "613-555-0101");
    addPatient(2, "Bo", "Lee", QVariant(), 1, "613-555-0199");
    // A No Show of a patient whose card failed: red, hatched.
    addAppointment({.id = 1, .time = 540, .length = 30, .patientID = 1, .notes = "Flu shot", .status = 5});
    // Three appointments all overlapping each other: a third of the width each.
    addAppointment({.id = 2, .time = 600, .length = 60, .patientID = 2, .notes = "Physical", .status = 1});
    // This box runs from 615 to 645 and the next from 630 to 690. Together with the one from 600
    // to 660, all three run at once between 630 and 645, which makes three columns.
    addAppointment({.id = 3, .time = 615, .length = 30, .name = "Cy Walk-In", .phone = "555-0303"});
    addAppointment({.id = 4, .time = 630, .length = 60, .name = "Di Ray", .notes = "Follow-up", .status = 3});
    addAppointment({.id = 5, .time = 720, .length = 60, .slotType = 2, .notes = "Lunch"});
    addAppointment({.id = 6, .time = 840, .length = 45, .name = "Ed Focus", .phone = "555-0606"});

    QWidget host;
    host.resize(320, 1640);
    sheet->setParent(&host);
    // A widget deletes its children, so the sheet must leave the host before the host goes. The
    // guard is declared after the host and therefore runs before the host's destructor.
    const auto release = qScopeGuard([&] { sheet->setParent(nullptr); });
    sheet->move(0, 0);
    sheet->show();
    host.show();
    // Keyboard focus is given only within the active window, and without it the select colour
    // checked below would not appear.
    QApplication::setActiveWindow(&host);
    sheet->LoadDay();
    sheet->SetFocus2(56, false);  // 14:00, the box of Ed Focus
    ASSERT_TRUE(sheet->bHasFocus);
    ASSERT_EQ(sheet->Apps[size_t(sheet->iFocusApp)].AppID, 6);
    QCoreApplication::processEvents();

    const QImage image = sheet->grab().toImage();
    KeepGrab(image.copy(0, 520, 300, 500), QStringLiteral("day_sheet"));
    // The hatch's second diagonal runs from (22, 614) to (2, 634) in RGB(247, 0, 0).
    EXPECT_EQ(image.pixelColor(12, 624), QColor(247, 0, 0));
    // Here x + y is 670, between the diagonals at 656 and 676 and clear of their 5 pixel pen, so
    // the plain red fill shows.
    EXPECT_EQ(image.pixelColor(30, 640), QColor(255, 0, 0));
    // The No Show's corner mark is black (red is below &H404040); it ends at (284, 643).
    EXPECT_EQ(image.pixelColor(281, 643), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(283, 641), QColor(0, 0, 0));
    // The focused box in the select colour, its corner mark in its slot colour less &H404040.
    const AppItem& focused = sheet->Apps[size_t(sheet->iFocusApp)];
    const QRect box = sheet->AppRect(sheet->iFocusApp);
    EXPECT_EQ(image.pixelColor(box.left() + 3, box.bottom() - 3), VbColorToQColor(gSheetColors[1]));
    EXPECT_EQ(image.pixelColor(box.right() - 4, box.bottom() - 2), VbColorToQColor(CornerMarkColor(focused.Color)));
    // Each overlapping box takes a third of the area.
    for (long id = 2; id <= 4; ++id)
        EXPECT_EQ(item(id).Width, kArea / 3) << id;
    // The third column starts at 2 x 1430 = 2860 twips, which is pixel 190. Three pixels further
    // in, the fill is seen past the border of the box to its left.
    EXPECT_EQ(image.pixelColor(int(item(4).Left / 15) + 3, 740), VbColorToQColor(gSlotTypes[0].Color));
    // The bands where no box lies, the background before the first band.
    EXPECT_EQ(image.pixelColor(150, 820), VbColorToQColor(gSlotTypes[2].Color));
    // Pixel 562 lies in row 33, 8:15, within the band that starts at 544.
    EXPECT_EQ(image.pixelColor(150, 562), VbColorToQColor(gSlotTypes[1].Color));
    // The first band starts at 544, so at 530 nothing covers the sheet's background.
    EXPECT_EQ(image.pixelColor(150, 530), VbColorToQColor(vbButtonFace));
}
