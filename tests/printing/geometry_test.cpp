// The page-geometry engine on the recording device: 600 dpi, letter paper of
// 5100 by 6600 pixels. The body and header fonts are 12 points, which the
// engine asks for as 128-pixel cells; with a character width ratio of 0.5
// every character measures 64 pixels.
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrintNew.h"
#include "tests/support/TestEnvironment.h"

#include <memory>

namespace {

// Widths and heights in the tests are written as multiples of Char and Line, so an expected
// position can be counted in characters and lines: a box of 4 * Char is 256 pixels wide and holds
// four characters.
constexpr int Char = 64;    // pixels per character at 12 points
constexpr int Line = 128;   // pixels per line at 12 points

// The layout engine keeps its settings and results in global variables, so the fixture resets them
// before and after a test; otherwise margins, paddings or columns would leak into the next one.
// SetUp installs one recording printer as the default but starts no document. Tests change
// margins, paddings and fonts first and then call begin(), because LayoutBeginDoc works out the
// geometry from them. Columns are added after begin(), and before LayoutNewPage if the page is to
// carry a header row.
class GeometryTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        metrics.physicalOffsetX = 100;
        metrics.physicalOffsetY = 120;
        // The installed-printer list, the engine and the fixture share this one object, so a test
        // can read back what was drawn while the document is still open.
        recorder = std::make_shared<RecordingPrinterDC>(metrics, QStringLiteral("Recorder"));
        printers = std::make_unique<ScopedInstalledPrinters>(
            std::vector<InstalledPrinter>{InstalledPrinter(QStringLiteral("Recorder"), recorder)}, 0);
        ResetEngine();
    }
    void TearDown() override
    {
        // Many tests stop without ending their document. It is closed here while the engine
        // settings and the printer are still in place; the check avoids ending a document that the
        // test already ended.
        if (recorder->inDocument())
            LayoutEndDoc();
        ResetEngine();
        printers.reset();
        ProgramFolderTest::TearDown();
    }

    static void ResetEngine()
    {
        // With margins of 0 the origin is minus the unprintable border, here -100 and -120, and
        // the usable area is the whole paper. Tests that set no margins therefore compare against
        // LayOriginX and LayOriginY and not against 0.
        LayoutSetMargins(0);
        LayPadLeft = LayPadTop = LayPadRight = LayPadBottom = 0;
        LayPageBorder = LayHeaderVLines = LayHeaderHLines = LayRowVLines = LayRowHLines = false;
        LayBodyFont = LayoutFontObject();
        LayHeaderFont = LayoutFontObject();
        LayBodyFont.Size = 12;
        LayHeaderFont.Size = 12;
        // Bold headers are part of the starting state: the font test relies on it when it expects
        // weight 700 for a header and 400 for a row.
        LayHeaderFont.Bold = true;
        LayoutClearColumns();
    }

    void begin() { LayoutBeginDoc(recorder); }

    // Texts of a page with their positions.
    struct Placed {
        QString text;
        int x, y;
    };
    // Lists the texts of a page in drawing order, in device pixels that already include the
    // origin. A wrapped text gives one entry per line. The page index counts from 0, and at()
    // throws if that page was not started.
    std::vector<Placed> textsOf(size_t page) const
    {
        std::vector<Placed> out;
        for (const RecordedItem& item : recorder->lastDocument().pages.at(page).items)
            if (item.kind == RecordedItem::Text)
                out.push_back({item.text, item.x, item.y});
        return out;
    }
    // Writes a ruling line as "x1,y1-x2,y2" from its start to its end, so a comparison checks the
    // drawing direction and the order as well as the place.
    QStringList linesOf(size_t page) const
    {
        QStringList out;
        for (const RecordedItem& item : recorder->lastDocument().pages.at(page).items)
            if (item.kind == RecordedItem::Line)
                out << QStringLiteral("%1,%2-%3,%4").arg(item.x).arg(item.y).arg(item.x2).arg(item.y2);
        return out;
    }

    PrinterMetrics metrics;
    std::shared_ptr<RecordingPrinterDC> recorder;
    std::unique_ptr<ScopedInstalledPrinters> printers;
};

// ---- page geometry --------------------------------------------------------------

TEST_F(GeometryTest, OriginIsMarginLessPhysicalOffsetAndUsableAreaIsPaperLessMargins)
{
    // At 600 dpi the origin is margin x 600 less the offsets 100 and 120, and the usable size is
    // the paper less both margins. For the uneven margins: x = 600 - 100 = 500, y = 150 - 120 =
    // 30, width = 5100 - 600 - 450 = 4050, height = 6600 - 150 - 1200 = 5250.
    struct Case {
        const char* name;
        int physicalWidth, physicalHeight, horzRes, vertRes;
        double left, top, right, bottom;
        long originX, originY, usableWidth, usableHeight;
    } cases[] = {
        {"even margins", 5100, 6600, 5000, 6500, 0.5, 0.5, 0.5, 0.5, 200, 180, 4500, 6000},
        {"uneven margins", 5100, 6600, 5000, 6500, 1.0, 0.25, 0.75, 2.0, 500, 30, 4050, 5250},
        // Nothing clamps a margin inside the unprintable border: the origin goes negative.
        {"margin inside the border", 5100, 6600, 5000, 6500, 0.1, 0.1, 0.1, 0.1, -40, -60, 4980, 6480},
        // A device without physical sizes is laid out on its printable size.
        {"no physical size", 0, 0, 4800, 6400, 0.5, 0.5, 0.5, 0.5, 200, 180, 4200, 5800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy keeps the resolution and the physical offsets of the fixture; a case replaces
        // the sizes alone.
        PrinterMetrics m = metrics;
        m.physicalWidth = c.physicalWidth;
        m.physicalHeight = c.physicalHeight;
        m.horzRes = c.horzRes;
        m.vertRes = c.vertRes;
        // The metrics and margins must be in place before begin(), which derives the origin and
        // the usable area checked below.
        recorder->setMetrics(m);
        LayMarginLeft = c.left;
        LayMarginTop = c.top;
        LayMarginRight = c.right;
        LayMarginBottom = c.bottom;
        begin();
        EXPECT_EQ(LayOriginX, c.originX);
        EXPECT_EQ(LayOriginY, c.originY);
        EXPECT_EQ(LayUsableWidth, c.usableWidth);
        EXPECT_EQ(LayUsableHeight, c.usableHeight);
        // A text at the usable area's corner lands on the origin.
        LayoutNewPage();
        LayoutDrawTextBox(0, 0, 1000, 0, 0, 0, QStringLiteral("x"), 0, 0, 0, 0);
        const RecordedItem* x = recorder->lastDocument().pages.at(0).findText(QStringLiteral("x"));
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->x, c.originX);
        EXPECT_EQ(x->y, c.originY);
        // The document is ended within the loop so that the next case gets a new one, and
        // lastDocument() then holds that case's "x" on page 0.
        LayoutEndPage();
        LayoutEndDoc();
    }
}

// Two pages share one StartDoc and EndDoc pair, and the pages are strictly nested in it. The last
// check covers font handling: when the document ends, the device must have its stock font selected
// again and no font made by the engine.
TEST_F(GeometryTest, DocumentRunsOneJobAndEndsInTheDevicesOwnFont)
{
    begin();
    LayoutNewPage();
    LayoutEndPage();
    LayoutNewPage();
    LayoutEndPage();
    LayoutEndDoc();
    EXPECT_EQ(recorder->calls(), QStringList({"StartDoc Corvantile Print Engine", "StartPage", "EndPage", "StartPage",
                                              "EndPage", "EndDoc"}));
    EXPECT_TRUE(recorder->lastDocument().stockFontAtEnd);
}

// Beginning a document while another is open ends the old one first, even with a page still open,
// and then starts a separate job. Hence two documents, both ended, and not one document that
// carries on.
TEST_F(GeometryTest, ADocumentLeftOpenByAFailedPrintIsClosedByTheNext)
{
    begin();
    LayoutNewPage();
    begin();   // the earlier print failed half-way
    LayoutNewPage();
    LayoutEndPage();
    LayoutEndDoc();
    ASSERT_EQ(recorder->documents().size(), 2u);
    EXPECT_TRUE(recorder->documents()[0].ended);
    EXPECT_TRUE(recorder->documents()[1].ended);
}

// ---- fonts ------------------------------------------------------------------------

TEST_F(GeometryTest, FontHeightIsDpiOver56TimesSizeRoundedDownAndNeverZero)
{
    // Int rounds down towards minus infinity, which shows for negative sizes: 600 / 56 x -12 =
    // -128.57 becomes -129, where cutting off the fraction would give -128. A result of 0 is
    // raised to 1, since GDI takes a font height of 0 as a request for a default size. 8.25 points
    // give 88.39, so 88.
    struct Case {
        long dpi;
        double size;
        long height;
    } cases[] = {
        {600, 12, 128},     // Int(600 / 56 x 12) = Int(128.57)
        {600, 8.25, 88},
        {300, 10, 53},
        {600, 0, 1},
        {72, 0.5, 1},       // Int(0.64) = 0
        {600, -12, -129},   // a text box asks for a character height
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayoutFontHeight(c.dpi, c.size), c.height) << c.dpi << " dpi, " << c.size << " pt";
}

// LayoutNewPage itself prints the header row, so the column has to exist before the page starts.
// The fonts are set before begin() for the same reason of order, and the row printed afterwards
// must have switched from the header font to the body font.
TEST_F(GeometryTest, RowsUseTheBodyFontAndHeadersTheHeaderFont)
{
    LayBodyFont.Name = QStringLiteral("Times New Roman");
    LayBodyFont.Italic = true;
    LayHeaderFont.Size = 0;   // still a font of height 1
    begin();
    LayoutAddColumn(2, QStringLiteral("H"));
    LayoutNewPage();
    LayoutPrintRow(QStringLiteral("b"));
    const RecordedPage& page = recorder->lastDocument().pages.at(0);
    const RecordedItem* header = page.findText(QStringLiteral("H"));
    const RecordedItem* body = page.findText(QStringLiteral("b"));
    ASSERT_TRUE(header && body);
    EXPECT_EQ(header->font.height, 1);
    EXPECT_EQ(header->font.weight, 700);
    EXPECT_EQ(body->font.face, QStringLiteral("Times New Roman"));
    EXPECT_EQ(body->font.height, 128);
    EXPECT_EQ(body->font.weight, 400);
    EXPECT_TRUE(body->font.italic);
}

// A box with its own font passes its size as a negative height, which in GDI means character
// height, while the body font uses a positive cell height. The second box names no font; it would
// come out in Courier New if the first box did not select the body font again after drawing.
TEST_F(GeometryTest, TextBoxWithItsOwnFontHandsThePageBackInTheBodyFont)
{
    begin();
    LayoutNewPage();
    LayoutDrawTextBox(0, 0, 3000, 0, 0, 0, QStringLiteral("big"), 0, 0, 0, 0, QStringLiteral("Courier New"), 24,
                      true, false, true);
    LayoutDrawTextBox(0, 500, 3000, 0, 0, 0, QStringLiteral("after"), 0, 0, 0, 0);
    const RecordedPage& page = recorder->lastDocument().pages.at(0);
    const RecordedItem* big = page.findText(QStringLiteral("big"));
    const RecordedItem* after = page.findText(QStringLiteral("after"));
    ASSERT_TRUE(big && after);
    EXPECT_EQ(big->font.face, QStringLiteral("Courier New"));
    EXPECT_EQ(big->font.height, -258);   // Int(600 / 56 x -24)
    EXPECT_EQ(big->font.weight, 700);
    EXPECT_TRUE(big->font.underline);
    EXPECT_EQ(after->font.height, 128);
    EXPECT_EQ(after->font.face, QStringLiteral("Arial"));
}

// ---- measuring and wrapping ----------------------------------------------------------

TEST_F(GeometryTest, TextWrapsAtASpaceThenAHyphenThenBetweenCharacters)
{
    // The wrapping rules by priority, with the width given in characters. For "aa bb cc dd" at 6,
    // the last space that fits is the sixth character, so the line is "aa bb " and the rest starts
    // at "cc". A line takes at least one character even at width 0, otherwise the wrapping could
    // not advance.
    struct Case {
        const char* text;
        int widthChars;   // inner width in characters
        QStringList lines;
    } cases[] = {
        {"aaa bbb", 4, {"aaa ", "bbb"}},              // the break leaves the space on the line
        {"aa bb cc dd", 6, {"aa bb ", "cc dd"}},      // the last space that fits
        {"aaa-bbb", 5, {"aaa-", "bbb"}},              // no space: the hyphen stays on the line
        {"ab-cd ef", 6, {"ab-cd ", "ef"}},            // a space wins over a hyphen
        {"abcdefgh", 3, {"abc", "def", "gh"}},        // neither: between characters
        {"abc", 0, {"a", "b", "c"}},                  // wider than the box: one character a line
        {"one\r\ntwo", 10, {"one", "two"}},
        {"one\r\n\r\ntwo", 10, {"one", "two"}},       // the empty paragraph takes no room
        {"fits exactly", 12, {"fits exactly"}},
        {"", 10, {}},
    };
    begin();
    LayoutNewPage();
    long y = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        const long width = c.widthChars * Char;
        // Measuring returns the number of lines and leaves their total height in
        // LayMeasuredHeight. The same text and width are drawn below, so the two paths must agree
        // on where lines break; for "abcdefgh" at 3 that is 3 lines and 384 pixels.
        EXPECT_EQ(LayoutMeasureText(0, 0, width, 0, 0, 0, text, 0, 0, 0, 0), c.lines.size());
        EXPECT_EQ(LayMeasuredHeight, c.lines.size() * Line);

        // The page collects the texts of all cases so far, so the entries from this index on
        // belong to the current case.
        const size_t before = textsOf(0).size();
        LayoutDrawTextBox(0, y, width, 0, 0, 0, text, 0, 0, 0, 0);
        const auto drawn = textsOf(0);
        QStringList got;
        for (size_t i = before; i < drawn.size(); ++i) {
            got << drawn[i].text;
            EXPECT_EQ(drawn[i].y, LayOriginY + y + long(i - before) * Line) << "line " << i - before;
        }
        EXPECT_EQ(got, c.lines);
        // The boxes move down by 1000 pixels and the last ones lie below the 6600 pixels of the
        // paper. They still land on page 0, because a text box does not start a new page as a row
        // does.
        y += 1000;
    }
}

// Paddings are given in inches and passed to the text functions explicitly. The side paddings
// reduce the width available for wrapping, and the top and bottom ones are added once to the
// height of the whole text, not to each line.
TEST_F(GeometryTest, PaddingsNarrowTheTextAndAddToTheHeight)
{
    LayPadLeft = 0.1;    // 60 px
    LayPadRight = 0.05;  // 30 px
    LayPadTop = 0.02;    // 12 px
    LayPadBottom = 0.03; // 18 px
    begin();
    LayoutNewPage();
    // 4 characters and both side paddings: "aaa " no longer fits with one pixel less.
    const long width = 4 * Char + 90;
    // The width is 256 + 90 = 346 pixels, so exactly 256 remain for the text. The height is 2 x
    // 128 + 12 + 18 = 286. One pixel less leaves 255, and "aaaa", which needs 256, then breaks in
    // two.
    EXPECT_EQ(LayoutMeasureText(0, 0, width, 0, 0, 0, QStringLiteral("aaaa bbbb"), LayPadLeft, LayPadTop, LayPadRight,
                                LayPadBottom),
              2);
    EXPECT_EQ(LayMeasuredHeight, 2 * Line + 30);
    EXPECT_EQ(LayoutMeasureText(0, 0, width - 1, 0, 0, 0, QStringLiteral("aaaa"), LayPadLeft, LayPadTop, LayPadRight,
                                LayPadBottom),
              2);
    // An empty text is only the paddings and draws nothing.
    EXPECT_EQ(LayoutMeasureText(0, 0, width, 0, 0, 0, QString(), LayPadLeft, LayPadTop, LayPadRight, LayPadBottom), 0);
    EXPECT_EQ(LayMeasuredHeight, 30);
    LayoutDrawTextBox(100, 100, width, 0, 0, 0, QString(), LayPadLeft, LayPadTop, LayPadRight, LayPadBottom);
    EXPECT_TRUE(textsOf(0).empty());

    LayoutDrawTextBox(100, 200, width, 0, 0, 0, QStringLiteral("ab"), LayPadLeft, LayPadTop, LayPadRight, LayPadBottom);
    // A count of one also proves that the empty text before it added no entry to the page.
    ASSERT_EQ(textsOf(0).size(), 1u);
    EXPECT_EQ(textsOf(0)[0].x, LayOriginX + 100 + 60);
    EXPECT_EQ(textsOf(0)[0].y, LayOriginY + 200 + 12);
}

// Horizontal values are 0 left, 1 right and 2 centred; vertical ones are 0 top, 1 bottom and 2
// middle. Each line is aligned by its own width, but vertically the lines move as one block: two
// lines at the bottom of a 1000-pixel box start 1000 - 256 = 744 pixels down. A single centred
// "ab" stands (640 - 128) / 2 = 256 pixels from the left.
TEST_F(GeometryTest, TextBoxAlignsEachLineInItsInnerBox)
{
    begin();
    LayoutNewPage();
    const long left = 1000, top = 1000, width = 10 * Char, height = 1000;
    struct Case {
        long hAlign, vAlign;
        QString text;
        std::vector<std::pair<long, long>> at;   // per line: x, y relative to the usable area
    } cases[] = {
        {0, 0, "ab", {{left, top}}},
        {1, 0, "ab", {{left + width - 2 * Char, top}}},
        {2, 0, "ab", {{left + (width - 2 * Char) / 2, top}}},
        // The space a line broke at counts in its width: it stands one space left of the edge.
        {1, 0, "aaaaaa bbbbbb", {{left + width - 7 * Char, top}, {left + width - 6 * Char, top + Line}}},
        {0, 1, "x\r\ny", {{left, top + height - 2 * Line}, {left, top + height - Line}}},
        {0, 2, "x", {{left, top + (height - Line) / 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("h%1 v%2 %3").arg(c.hAlign).arg(c.vAlign).arg(c.text).toStdString());
        const size_t before = textsOf(0).size();
        LayoutDrawTextBox(left, top, width, height, c.hAlign, c.vAlign, c.text, 0, 0, 0, 0);
        const auto drawn = textsOf(0);
        // This must stop the test on a mismatch, since the loop below indexes the drawn texts by
        // the expected count.
        ASSERT_EQ(drawn.size() - before, c.at.size());
        for (size_t i = 0; i < c.at.size(); ++i) {
            EXPECT_EQ(drawn[before + i].x, LayOriginX + c.at[i].first) << "line " << i;
            EXPECT_EQ(drawn[before + i].y, LayOriginY + c.at[i].second) << "line " << i;
        }
    }
}

// ---- columns and rows -------------------------------------------------------------------

TEST_F(GeometryTest, ColumnsFollowEachOtherAndThe101stIsIgnored)
{
    // A column's inches become pixels through the resolution of the device, so the document is
    // begun first. The left edge is the sum of the widths before it, each already rounded: 600,
    // then 600 + 300 = 900. Columns are numbered from 1.
    begin();
    LayoutAddColumn(1.0, QStringLiteral("A"), 1, 0);
    LayoutAddColumn(0.5, QStringLiteral("B"));
    LayoutAddColumn(0.001, QStringLiteral("C"));   // 0.6 px, rounded to 1
    EXPECT_EQ(LayoutColumnAt(1).left, 0);
    EXPECT_EQ(LayoutColumnAt(1).width, 600);
    EXPECT_EQ(LayoutColumnAt(1).hAlign, 1);
    EXPECT_EQ(LayoutColumnAt(2).left, 600);
    EXPECT_EQ(LayoutColumnAt(2).width, 300);
    EXPECT_EQ(LayoutColumnAt(3).left, 900);
    EXPECT_EQ(LayoutColumnAt(3).width, 1);

    LayoutClearColumns();
    // Each column is 0.01 x 600 = 6 pixels wide. The 101st call changes nothing, and column 100
    // starts at 99 x 6 = 594, which also shows that clearing the columns set the running left edge
    // back to 0.
    for (int i = 1; i <= 101; ++i)
        LayoutAddColumn(0.01, QString::number(i));
    EXPECT_EQ(LayoutColumnCount(), 100);
    EXPECT_EQ(LayoutColumnAt(100).header, QStringLiteral("100"));
    EXPECT_EQ(LayoutColumnAt(100).left, 99 * 6);
}

// A row's text is split at tabs and the cells go to the columns in order. The third cell has no
// column and is not drawn; a row with too few cells leaves the remaining columns empty. Either way
// the cursor moves down by one row.
TEST_F(GeometryTest, RowCellsGoToTheirColumnsAndExtraCellsAreDropped)
{
    begin();
    LayoutAddColumn(1, QStringLiteral("One"));
    LayoutAddColumn(2, QStringLiteral("Two"), 1);
    LayoutNewPage();
    // LayCursorY is measured from the top of the usable area, so the origin has to be added to get
    // a device position. Here it stands just below the header row that LayoutNewPage printed.
    const long top = LayCursorY;
    LayoutPrintRow(QStringLiteral("a\tbb\tdropped"));
    LayoutPrintRow(QStringLiteral("only"));
    const QStringList texts = recorder->lastDocument().pages.at(0).texts();
    EXPECT_EQ(texts, QStringList({"One", "Two", "a", "bb", "only"}));
    const auto placed = textsOf(0);
    EXPECT_EQ(placed[2].x, LayOriginX);
    EXPECT_EQ(placed[2].y, LayOriginY + top);
    EXPECT_EQ(placed[3].x, LayOriginX + 600 + 1200 - 2 * Char);   // right-aligned in column 2
    EXPECT_EQ(placed[4].y, LayOriginY + top + Line);
    EXPECT_EQ(LayCursorY, top + 2 * Line);
}

// "Two words" is 9 x 64 = 576 pixels and does not fit in 360, so it breaks after "Two " and sets
// the row height to 2 x 128 + 12 = 268. "Short" has a single line, which is centred in that
// height: 6 + (268 - 12 - 128) / 2 = 70 pixels down, and (600 - 320) / 2 = 140 pixels across.
TEST_F(GeometryTest, HeaderRowIsAsTallAsItsTallestCellAndCentresItsTexts)
{
    LayPadTop = LayPadBottom = 0.01;   // 6 px each
    begin();
    LayoutAddColumn(1, QStringLiteral("Short"), 1);       // 600 px: one line
    LayoutAddColumn(0.6, QStringLiteral("Two words"));     // 360 px: "Two " and "words"
    LayoutNewPage();
    const long rowHeight = 2 * Line + 12;
    EXPECT_EQ(LayCursorY, rowHeight);
    const auto placed = textsOf(0);
    ASSERT_EQ(placed.size(), 3u);
    // Centred both ways, whatever the column's own alignment.
    EXPECT_EQ(placed[0].text, QStringLiteral("Short"));
    EXPECT_EQ(placed[0].x, LayOriginX + (600 - 5 * Char) / 2);
    EXPECT_EQ(placed[0].y, LayOriginY + 6 + (rowHeight - 12 - Line) / 2);
    EXPECT_EQ(placed[1].text, QStringLiteral("Two "));
    EXPECT_EQ(placed[1].y, LayOriginY + 6);
    EXPECT_EQ(placed[2].text, QStringLiteral("words"));

    // With no columns the header row takes no room.
    LayoutClearColumns();
    const long before = LayCursorY;
    LayoutPrintHeaderRow();
    EXPECT_EQ(LayCursorY, before);
}

TEST_F(GeometryTest, RowThatDoesNotFitStartsANewPageWithTheHeaderRow)
{
    LayMarginTop = 0.5;
    LayMarginBottom = 0.5 + (6600 - 600 - 5 * Line) / 600.0;   // usable height: 5 lines
    begin();
    // The whole page count below depends on this height. The bottom margin is computed backwards
    // through inches, so the exact result of 640 pixels is checked before anything is printed.
    ASSERT_EQ(LayUsableHeight, 5 * Line);
    LayoutAddColumn(4, QStringLiteral("Head"));
    LayoutNewPage();                                   // header: 1 line
    LayoutPrintRow(QStringLiteral("r1"));
    LayoutPrintRow(QStringLiteral("r2"));
    LayoutPrintRow(QStringLiteral("r3"));
    // Header and four rows make 5 x 128 = 640, equal to the usable height. A row that ends exactly
    // at the bottom still fits; a new page starts when it would go beyond.
    LayoutPrintRow(QStringLiteral("r4"));              // fills the page exactly
    LayoutPrintRow(QStringLiteral("r5a\r\nr5b"));      // two lines: next page
    LayoutEndPage();
    LayoutEndDoc();

    const RecordedDocument& doc = recorder->lastDocument();
    ASSERT_EQ(doc.pages.size(), 2u);
    const QString footer = QStringLiteral("Printed by: Corvantile/Pellorand");
    // The page closed by the automatic break gets its footer just like the one closed by
    // LayoutEndPage. No room is kept for it in the usable height: five full lines fit and the
    // footer comes after them.
    EXPECT_EQ(doc.pages[0].texts(), QStringList({"Head", "r1", "r2", "r3", "r4", footer}));
    EXPECT_EQ(doc.pages[1].texts(), QStringList({"Head", "r5a", "r5b", footer}));
    // The footer stands right below the last row, not at the bottom margin.
    EXPECT_EQ(doc.pages[1].findText(footer)->y, LayOriginY + 3 * Line);
    EXPECT_EQ(doc.pages[1].findText(QStringLiteral("r5a"))->y, LayOriginY + Line);
}

// A row of four lines cannot fit in three, on this page or a fresh one. The engine breaks once,
// repeats the header and prints the row whatever its height, so there are two pages and not an
// endless run of new ones. The cursor ends at 1 + 4 = 5 lines, beyond the usable height of 3.
TEST_F(GeometryTest, RowTallerThanAPageRunsPastTheBottomOnItsOwnPage)
{
    LayMarginBottom = (6600 - 3 * Line) / 600.0;   // usable height: 3 lines
    begin();
    LayoutAddColumn(4, QStringLiteral("H"));
    LayoutNewPage();
    LayoutPrintRow(QStringLiteral("1\r\n2\r\n3\r\n4"));
    EXPECT_EQ(recorder->lastDocument().pages.size(), 2u);
    EXPECT_EQ(LayCursorY, 5 * Line);
    EXPECT_EQ(recorder->lastDocument().pages[1].texts(), QStringList({"H", "1", "2", "3", "4"}));
}

// The row height comes from its tallest cell, here three lines, and has to be known before any
// cell is placed. The bottom cell then starts 3 - 1 = 2 lines down and the middle one (3 - 1) / 2
// = 1 line down.
TEST_F(GeometryTest, BodyCellsAlignedToTheBottomOrMiddleStayInsideTheirRow)
{
    begin();
    LayoutAddColumn(1, QStringLiteral("Tall"));
    LayoutAddColumn(1, QStringLiteral("Bottom"), 0, 1);
    LayoutAddColumn(1, QStringLiteral("Middle"), 0, 2);
    LayoutNewPage();
    const long top = LayCursorY;
    LayoutPrintRow(QStringLiteral("1\r\n2\r\n3\tb\tm"));
    const RecordedPage& page = recorder->lastDocument().pages.at(0);
    EXPECT_EQ(page.findText(QStringLiteral("b"))->y, LayOriginY + top + 2 * Line);
    EXPECT_EQ(page.findText(QStringLiteral("m"))->y, LayOriginY + top + Line);
}

TEST_F(GeometryTest, RulingLinesAndPageBorder)
{
    LayoutSetMargins(0.5);
    LayPageBorder = true;
    LayHeaderHLines = LayHeaderVLines = true;
    LayRowHLines = LayRowVLines = true;
    begin();
    LayoutAddColumn(1, QStringLiteral("A"));
    LayoutAddColumn(1, QStringLiteral("B"));
    LayoutNewPage();
    LayoutPrintRow(QStringLiteral("x"));   // one cell: one vertical line plus the right edge
    // Worked out by hand from margins of half an inch: origin 300 - 100 = 200 and 300 - 120 = 180,
    // usable area 5100 - 600 = 4500 by 6600 - 600 = 6000.
    const int ox = 200, oy = 180, w = 4500, h = 6000;
    auto L = [&](int x1, int y1, int x2, int y2) {
        return QStringLiteral("%1,%2-%3,%4").arg(ox + x1).arg(oy + y1).arg(ox + x2).arg(oy + y2);
    };
    // Verticals stand at the left edge of a cell and at the right edge of the usable area, not at
    // the end of the last column at 1200. The row "x" has one cell, so it gets no line at 600. The
    // line at y = Line appears twice, as the bottom of the header and as the top of the row.
    EXPECT_EQ(linesOf(0), QStringList({
        // border
        L(0, 0, w, 0), L(w, 0, w, h), L(w, h, 0, h), L(0, h, 0, 0),
        // header row
        L(0, 0, w, 0), L(0, 0, 0, Line), L(600, 0, 600, Line), L(w, 0, w, Line), L(0, Line, w, Line),
        // body row: lines at the cells drawn and at the usable area's right edge
        L(0, Line, w, Line), L(0, Line, 0, 2 * Line), L(w, Line, w, 2 * Line), L(0, 2 * Line, w, 2 * Line),
    }));
}

TEST_F(GeometryTest, FooterCarriesTheConfiguredContactText)
{
    // The configured text is appended to the fixed footer after " - ". The page has no columns and
    // no rows, so the footer is the one text on it.
    writeFile(QStringLiteral(".config/Norv/Norv.ini"), "[Print]\nFooterContact=1-800-555-0100 - example.org\n");
    begin();
    LayoutNewPage();
    LayoutEndPage();
    LayoutEndDoc();
    EXPECT_EQ(recorder->lastDocument().pages.at(0).texts(),
              QStringList({"Printed by: Corvantile/Pellorand - 1-800-555-0100 - example.org"}));
}

TEST_F(GeometryTest, PreviewDrawsOnThePreviewContextAndNothingGoesToThePrinter)
{
    PrinterMetrics screen;
    screen.dpiX = screen.dpiY = 96;
    auto preview = std::make_shared<RecordingPrinterDC>(screen, QStringLiteral("Preview"));
    // The test opens the document and the page of the preview context itself; the engine is handed
    // a context that is ready to draw on.
    preview->startDoc(QStringLiteral("preview"));
    preview->startPage();
    LayoutSetMargins(0.5);
    // A page of 8.5 x 11 inches at 96 dpi and scale 0.5: 408 by 528, centred in 600 by 600.
    LayoutBeginDoc(recorder, preview, 0.5, 600, 600);
    LayoutNewPage();
    LayoutDrawTextBox(600, 0, 1000, 0, 0, 0, QStringLiteral("p"), 0, 0, 0, 0);
    LayoutEndPage();
    LayoutEndDoc();
    EXPECT_TRUE(recorder->calls().isEmpty());
    const RecordedItem* p = preview->lastDocument().pages.at(0).findText(QStringLiteral("p"));
    ASSERT_NE(p, nullptr);
    // x: 96 x 600 / 600 x 0.5 + 0.5 x 96 x 0.5 + 96 = 48 + 24 + 96; y: 0 + 24 + 36.
    EXPECT_EQ(p->x, 168);
    // The margin counts in full, 0.5 x 96 x 0.5 = 24, without the printer's physical offset being
    // taken off: the preview shows the whole sheet, including the part a printer cannot reach.
    EXPECT_EQ(p->y, 60);
    EXPECT_EQ(p->font.height, 10);   // Int(96 / 56 x 12 x 0.5)
    EXPECT_EQ(preview->lastDocument().pages.at(0).texts(), QStringList({"p"}));   // no footer
}

}  // namespace
