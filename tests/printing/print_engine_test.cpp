#include "platform/AppError.h"
#include "tests/printing/PrintFixture.h"
#include "tests/support/PrintedLayout.h"

#include <QStringList>

class PrintEngineTest : public PrintFixture {
protected:
    // Texts drawn on a page with their device positions, "text@x,y".
    static QStringList Placed(const RecordedPage& p)
    {
        // Keeps the order of drawing and leaves out rules and lines, so that a test can compare
        // the texts of a page as a whole.
        QStringList out;
        for (const RecordedItem& item : p.items)
            if (item.kind == RecordedItem::Text)
                out << QStringLiteral("%1@%2,%3").arg(item.text).arg(item.x).arg(item.y);
        return out;
    }
};

TEST_F(PrintEngineTest, GeometryAt600DpiAndTheDocumentName)
{
    BeginPrint(QStringLiteral("Patient List"));
    EXPECT_EQ(recorder->calls(), QStringList{QStringLiteral("StartDoc Corvantile Print Engine Patient List")});
    EXPECT_EQ(PrnDpiX, 600);
    EXPECT_EQ(PrnDpiY, 600);
    // The margin is 0.7 inch, 420 pixels at 600 dpi. Taken from both sides of 5100 printable
    // pixels it leaves 4260, and a thousandth of that is the horizontal scale.
    EXPECT_EQ(PrnMarginX, 420);
    EXPECT_EQ(PrnMarginY, 420);
    EXPECT_EQ(PrnWidth, 4260);
    EXPECT_EQ(PrnHeight, 5760);
    EXPECT_DOUBLE_EQ(PrnScaleX, 4.26);
    EXPECT_DOUBLE_EQ(PrnScaleY, 5.76);
    // No page is open yet. The first output sees this value and starts one.
    EXPECT_EQ(PrnY, -1);
    EXPECT_EQ(PrnPageCount, 0);
    EXPECT_EQ(PrnFontName, QStringLiteral("Arial"));
    EXPECT_EQ(PrnFontSize, 12);
    EXPECT_DOUBLE_EQ(PrnLineSpacing, 1.2);
    EXPECT_EQ(PrnRuleHeight, 1);
    EXPECT_TRUE(recorder->stockFontSelected()) << "no font is made before the first page";

    // The engine's font is made here, not in BeginPrint, so anything that depends on the font or
    // the line height needs an open page.
    NewPage();
    const PrinterFont& font = recorder->currentFont();
    EXPECT_EQ(font.face, QStringLiteral("Arial"));
    EXPECT_EQ(font.height, 102);       // nearest(24 x 4.26)
    EXPECT_EQ(font.weight, 300);
    // 102 x 1.2 = 122.4 pixels, and 122.4 / 5.76 = 21.25 units. The fraction is dropped, and the
    // 21 that is left is the step behind most vertical positions in these tests.
    EXPECT_EQ(PrnLineHeight, 21);      // whole part of 102 x 1.2 / 5.76
    PrnBold = true;
    // Carries the bold flag over to the device: the weight goes from 300 to 800 while the page
    // stays open.
    SetPrintFont();
    EXPECT_EQ(recorder->currentFont().weight, 800);
    EndPrint();
}

TEST_F(PrintEngineTest, MarginsRoundHalfToEven)
{
    // 205 x 0.7 = 143.5 goes up to 144 and 215 x 0.7 = 150.5 goes down to 150. The first would
    // fail if halves were cut off, the second if they were always rounded up.
    struct Case { int dpi; int margin; } cases[] = {{600, 420}, {300, 210}, {203, 142}, {205, 144}, {215, 150}};
    for (const Case& c : cases) {
        PrinterMetrics m;
        m.dpiX = c.dpi;
        m.dpiY = 600;
        // Eight inches of printable width, so the width left between the margins follows directly
        // from the margin under test.
        m.horzRes = 8 * c.dpi;
        recorder->setMetrics(m);
        PrnDC = recorder;
        BeginPrint(QString());
        EXPECT_EQ(PrnMarginX, c.margin) << c.dpi;
        EXPECT_EQ(PrnWidth, 8 * c.dpi - 2 * c.margin) << c.dpi;
        EndPrint();
    }
}

TEST_F(PrintEngineTest, WrappingCountsAndDrawsTheSameLines)
{
    // A column of 100 units is 426 pixels: 8 characters of 51 pixels fit, 9 do not.
    struct Case {
        const char* name;
        QString text;
        long width;
        QStringList lines;   // every line, empty ones included
    } cases[] = {
        {"empty text", "", 100, {}},
        {"short", "abc", 100, {"abc"}},
        {"empty paragraphs give no line", "a\r\n\r\nb", 100, {"a", "b"}},
        {"leading line break", "\r\nabc", 100, {"abc"}},
        {"trailing line break", "abc\r\n", 100, {"abc"}},
        {"break at the last blank that fits", "one two three", 100, {"one two", "three"}},
        {"word longer than the column is cut", "abcdefghijkl", 100, {"abcdefgh", "ijkl"}},
        {"leading blank that does not fit", " abcdefghij", 100, {"", "abcdefgh", "ij"}},
        {"second blank starts the next line", "abcdefgh  xy", 100, {"abcdefgh", " xy"}},
        {"column narrower than a character", "abc", 5, {"a", "b", "c"}},
        {"width 0 never wraps", "a very long text that runs on and on", 0, {"a very long text that runs on and on"}},
    };
    for (const Case& c : cases) {
        PrnDC = recorder;
        recorder->clear();
        BeginPrint(QString());
        AddColumn(QStringLiteral("H"), c.width, 0, 100);
        // Opened before the count, because wrapping is measured with the page's font, and before
        // PrnY is read, because it is -1 until a page exists.
        NewPage();
        const long top = PrnY;
        // The count and the drawing must agree for each case, or a row would be given more or less
        // room than it then uses. A column of 5 units is 21 pixels, less than one character, yet
        // each line still takes one, so the text comes to its end.
        EXPECT_EQ(CountWrappedLines(c.text, c.width), c.lines.size()) << c.name;
        PrintRow(c.text);
        EXPECT_EQ(PrnY - top, c.lines.size() * 21) << c.name;
        QStringList expected;
        for (int i = 0; i < c.lines.size(); ++i)
            if (!c.lines[i].isEmpty())
                expected << QStringLiteral("%1@%2,%3").arg(c.lines[i]).arg(DevX(100)).arg(DevY(top + 21 * i));
        EXPECT_EQ(Placed(page()), expected) << c.name;
        // Leaves the footer out.
        EndPrintNoFooter();
    }
}

TEST_F(PrintEngineTest, AlignmentInColumnsAndInPrintText)
{
    BeginPrint(QString());
    // "abc" is 153 pixels; the column from 100 to 300 spans device 846 to 1698.
    // The four share their place: no column lies beside another.
    AddColumn(QString(), 200, 0, 100);
    AddColumn(QString(), 200, 1, 100);
    AddColumn(QString(), 200, 2, 100);
    AddColumn(QString(), 200, 3, 100);
    NewPage();
    // Six cells and a trailing tab for four columns. The first three are drawn, the fourth belongs
    // to alignment 3, and the rest have no column.
    PrintRow(QStringLiteral("abc\tabc\tabc\tabc\tabc\tabc\t"));
    const int y = DevY(0);
    // Alignment 1 is right-aligned, and position 0 then stands for the right margin: 4680 - 153 =
    // 4527. At position 500 the text ends at 420 + 2130 = 2550 and so begins at 2397.
    PrintText(QStringLiteral("abc"), 1, 0);
    PrintText(QStringLiteral("abc"), 1, 500);
    // Centred between the margins: 420 + (4260 - 153) / 2 = 2473.5, with the half dropped. The
    // centred column does the same: 846 + 349.5 gives 1195.
    PrintText(QStringLiteral("abc"), 2, 0);
    EXPECT_EQ(Placed(page()),
              (QStringList{QStringLiteral("abc@846,%1").arg(y), QStringLiteral("abc@1545,%1").arg(y),
                           QStringLiteral("abc@1195,%1").arg(y),
                           // right-aligned at 1000 ends at the right margin, at 500 in the middle
                           QStringLiteral("abc@4527,%1").arg(DevY(21)), QStringLiteral("abc@2397,%1").arg(DevY(42)),
                           QStringLiteral("abc@2473,%1").arg(DevY(63))}));
    EXPECT_EQ(page().items[3].x2, 420 + 4260);
    EXPECT_EQ(page().items[4].x2, 420 + 2130);
    // One row and three texts make four lines of 21.
    EXPECT_EQ(PrnY, 84) << "alignment 3 draws nothing, but its row still took the line";
}

// Texts of two columns that touch never run into one another: a cell keeps
// two blanks (102 pixels here) from the edge it shares with another column,
// as far as its widest line leaves room, and breaks its lines as before.
TEST_F(PrintEngineTest, CellsOfTouchingColumnsKeepApartAsFarAsTheyHaveRoom)
{
    // 100 units are 426 pixels: "abc" is 153, "abcdefgh" 408 (18 to spare);
    // each right-aligned text ends where it would without the rule, or 102
    // (or what it has to spare) before a column on its right.
    const struct {
        const char* name;
        const char* row;
        // Just "text@x", since the rule under test moves texts sideways only.
        QStringList placed;
    } cases[] = {
        {"short texts", "abc\tabc\tabc\tabc\tabc", {"abc@420", "abc@948", "abc@1443", "abc@1971", "abc@2976"}},
        {"texts that fill their columns", "abcdefgh\tabcdefgh\tabcdefgh\tabcdefgh",
         {"abcdefgh@420", "abcdefgh@864", "abcdefgh@1272", "abcdefgh@1716"}},
        // Its lines break two blanks short of the edge (6 characters, not 8) and move as one.
        {"a wrapped cell", "\tone two three", {"one@948", "two@948", "three@948"}},
        {"a word that fits only in the gap", "\tabcdefg hij", {"abcdefg@915", "hij@915"}},
    };
    // The second column begins at 846, so "abc" moves to 948. The third ends at 1698, and "abc"
    // begins at 1698 - 102 - 153 = 1443. "abcdefgh" has 18 pixels to spare and moves by those
    // alone, to 864 and 1272. "abcdefg" is 357 pixels wide and leaves 69, so its cell starts at
    // 915, and "hij" moves along with it.
    for (const auto& c : cases) {
        recorder->clear();
        PrnDC = recorder;
        BeginPrint(QString());
        AddColumn(QString(), 100, 0);        // 0-100: nothing on its left
        AddColumn(QString(), 100, 0);        // 100-200
        AddColumn(QString(), 100, 1);        // 200-300: a column on its right
        AddColumn(QString(), 100, 1);        // 300-400: nothing on its right
        AddColumn(QString(), 100, 0, 600);   // placed apart
        // No NewPage before it: the first row opens the page by itself.
        PrintRow(QString::fromLatin1(c.row));
        QStringList placed;
        for (const RecordedItem* t : page().itemsOfKind(RecordedItem::Text))
            placed << QStringLiteral("%1@%2").arg(t->text).arg(t->x);
        EXPECT_EQ(placed, c.placed) << c.name;
        EndPrintNoFooter();
    }
}

TEST_F(PrintEngineTest, AWordTooWideBreaksAfterItsPunctuationAndAHeadersStopHangs)
{
    // A column 0-100 holds 8 characters; half the gap is one character.
    const struct {
        const char* name;
        const char* header;
        const char* cell;
        long left;
        // "AB,CDE,FGHIJ" breaks after the last comma among the 8 characters that fit. In
        // "-1234.5678" the hyphen comes first and would leave a lone mark on its line, and the
        // full stop gives no break either, so the number is cut at 8 characters.
        QStringList texts;
    } cases[] = {
        {"after a hyphen", "", "Abc-Defghijk", 0, {"Abc-", "Defghijk"}},
        {"after a comma", "", "AB,CDE,FGHIJ", 0, {"AB,CDE,", "FGHIJ"}},
        {"after a slash", "", "12/345/6789", 0, {"12/345/", "6789"}},
        {"never after a mark that begins it", "", "-1234.5678", 0, {"-1234.56", "78"}},
        {"between characters without one", "", "Abcdefghijk", 0, {"Abcdefgh", "ijk"}},
        {"a header's stop hangs", "Abcdefgh.", "", 0, {"Abcdefgh."}},
        {"a row's stop does not", "", "Abcdefgh.", 0, {"Abcdefgh", "."}},
        {"nor a stop at the right margin", "Abcdefgh.", "", 900, {"Abcdefgh", "."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->clear();
        PrnDC = recorder;
        PrnHeaderOnEachPage = true;
        BeginPrint(QString());
        AddColumn(QString::fromLatin1(c.header), 100, 0, c.left);
        // Its header and its empty cells are no part of the result; it is there to be a neighbour.
        // When the tested column begins at 0, this one starts right at its edge.
        AddColumn(QStringLiteral("Next"), 100, 0, c.left == 0 ? 100 : 0);
        NewPage();
        PrintRow(QString::fromLatin1(c.cell));
        QStringList texts = page().texts();
        // Leaves the texts of the tested column, the header's before the row's.
        texts.removeAll(QStringLiteral("Next"));
        texts.removeAll(QString());
        EXPECT_EQ(texts, c.texts);
        // "Abcdefgh." runs from 420 to 879, 33 pixels past its edge at 846. "Next" begins at 846 +
        // 102 = 948, so 69 pixels stay free, more than the one blank of 51 asked for here.
        EXPECT_EQ(CrowdedTexts(doc(), recorder->metrics(), 1), "");
        EndPrintNoFooter();
    }
}

TEST_F(PrintEngineTest, PlacedTextsStayInsideTheMarginAndBesideThePageNumber)
{
    PrnPageNumbers = true;
    PrnHeaderOnEachPage = true;
    // 75 characters of the title fit before the page number and its gap, 83 in the whole width.
    PrnTitle = QStringLiteral("Remittance Advice for Dr. J. A. Vanderhoeven (123456)  File: PS1234.001  Printed: 2024-01-15");
    BeginPrint(QString());
    AddColumn(QStringLiteral("Account"), 1000, 0);
    NewPage();
    const RecordedItem* number = page().findText(QStringLiteral("Page 1"));
    ASSERT_NE(number, nullptr);
    for (const RecordedItem* t : page().itemsOfKind(RecordedItem::Text)) {
        // Other lines may use the full width; the page number stands in the way on its own line
        // alone.
        if (t != number && t->y == number->y) {
            EXPECT_LE(t->x2 + kCellGap, number->x) << t->text.toStdString() << " beside the page number";
        }
    }
    EXPECT_NE(page().findText(QStringLiteral("Printed: 2024-01-15")), nullptr) << "the title's end on a line of its own";
    const QString words = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    // From position 600 there are 400 units to the margin, too few for these words, so the text
    // has to wrap there.
    PrintText(words, 0, 600);
    // Remembered so that the loop can tell the span's texts, which begin here, from those above.
    const int top = int(PrnY);
    // The span is given as its left edge and its width, so it reaches from 100 to 400. That is
    // 1278 pixels or 25 characters, and the words need several lines.
    PrintTextInSpan(words, 100, 300);
    for (const RecordedItem* t : page().itemsOfKind(RecordedItem::Text)) {
        EXPECT_LE(t->x2, DevX(1000)) << t->text.toStdString() << " inside the right margin";
        if (t->y >= DevY(top)) {
            EXPECT_TRUE(t->x >= DevX(100) && t->x2 <= DevX(400)) << t->text.toStdString() << " in its span";
        }
    }
    EXPECT_GT(PrnY, top + PrnLineHeight) << "below the span's lines";
    EndPrintNoFooter();
}

TEST_F(PrintEngineTest, ColumnsFollowEachOtherAndExtraCellsAreIgnored)
{
    BeginPrint(QString());
    // The return value is the number of columns so far. Without a position of its own a column
    // starts where the one before it ends: 0, 100 and 300.
    EXPECT_EQ(AddColumn(QStringLiteral("A"), 100, 0), 1);
    EXPECT_EQ(AddColumn(QStringLiteral("B"), 200, 0), 2);
    EXPECT_EQ(AddColumn(QStringLiteral("C"), 50, 0), 3);
    PrintRow(QStringLiteral("a\tb\tc\td\te"));
    EXPECT_EQ(Placed(page()), (QStringList{QStringLiteral("a@%1,420").arg(CellX(0)), QStringLiteral("b@%1,420").arg(CellX(100)),
                                           QStringLiteral("c@%1,420").arg(CellX(300))}));
    EXPECT_EQ(PrnY, 21);
    // Such a row must not move PrnY at all, whether its cells are empty or missing. A blank line
    // is made with an empty PrintText, which does take its 21 units.
    PrintRow(QStringLiteral("\t\t"));
    PrintRow(QString());
    EXPECT_EQ(PrnY, 21) << "rows of empty cells take no space";
    PrintText(QString());
    EXPECT_EQ(PrnY, 42) << "an empty PrintText takes a line";
    EndPrint();
}

TEST_F(PrintEngineTest, TopOfPageWithPageNumberTitleAndTopLines)
{
    // Rows of the layout for 0 and 3 blank top lines: title line, first rule,
    // headers, second rule, first row (the half-line gap rounds half to even).
    struct Case { long topLines; long title, rule1, headers, rule2, row; } cases[] = {
        {0, 0, 32, 34, 55, 57}, {3, 63, 94, 96, 117, 119}};
    for (const Case& c : cases) {
        const long topLines = c.topLines;
        PrnDC = recorder;
        recorder->clear();
        PrnPageNumbers = true;
        PrnHeaderOnEachPage = true;
        // Set before the page opens, because the top lines are left blank above the title.
        PrnTopLines = topLines;
        BeginPrint(QString());
        PrnTitle = QStringLiteral("Provider List");
        AddColumn(QStringLiteral("Name"), 500, 0);
        AddColumn(QStringLiteral("Number"), 500, 1);
        PrintRow(QStringLiteral("Smith\t123"));

        const RecordedItem* number = page().findText(QStringLiteral("Page 1"));
        const RecordedItem* title = page().findText(QStringLiteral("Provider List"));
        ASSERT_TRUE(number && title);
        EXPECT_EQ(number->y, DevY(c.title));
        EXPECT_EQ(number->x2, 420 + 4260) << "page number ends at the right edge";
        EXPECT_EQ(title->y, DevY(c.title)) << "title shares the page number's line";
        EXPECT_EQ(title->x, 420);
        EXPECT_EQ(title->font.weight, 800);
        // Half a line after the title, a rule, the headers, a rule, then the rows.
        const auto rules = page().itemsOfKind(RecordedItem::Rectangle);
        // Stops here if a rule is missing, since rules[0] and rules[1] are read below.
        ASSERT_EQ(rules.size(), 2u);
        EXPECT_EQ(rules[0]->y, DevY(c.rule1));
        EXPECT_EQ(rules[0]->y2, DevY(c.rule1 + 1));
        EXPECT_EQ(rules[0]->x, 420);
        EXPECT_EQ(rules[0]->x2, 4680);
        EXPECT_EQ(page().findText(QStringLiteral("Name"))->y, DevY(c.headers));
        EXPECT_EQ(page().findText(QStringLiteral("Name"))->font.weight, 300);
        EXPECT_EQ(rules[1]->y, DevY(c.rule2));
        EXPECT_EQ(page().findText(QStringLiteral("Smith"))->y, DevY(c.row));
        EndPrint();
    }
}

TEST_F(PrintEngineTest, PageBreaksAfterTheRowWithTheFooterUnderIt)
{
    BeginPrint(QString());
    AddColumn(QString(), 1000, 0);
    // One line rows: 47 fit (the 48th line would end below 1000).
    for (int i = 1; i <= 47; ++i)
        PrintRow(QStringLiteral("row %1").arg(i));
    // 47 x 21 = 987, and another line would end at 1008. The break comes right after row 47, so
    // the second page is already open although no row 48 was printed.
    ASSERT_EQ(doc().pages.size(), 2u);
    EXPECT_EQ(PrnPageCount, 2);
    const QStringList first = page(0).texts();
    // The 47 rows and the footer.
    EXPECT_EQ(first.size(), 48);
    EXPECT_EQ(first.last(), PrintFooterText());
    EXPECT_EQ(page(0).findText(PrintFooterText())->y, DevY(987)) << "footer right under row 47";
    EXPECT_EQ(PrnY, 0);

    // A three-line row that would end below the printable area (and its
    // last lines below the paper) starts the next page, where it fits.
    PrnY = 970;
    PrintRow(QStringLiteral("one\r\ntwo\r\nthree"));
    ASSERT_EQ(doc().pages.size(), 3u);
    ASSERT_NE(page(1).findText(PrintFooterText()), nullptr);
    EXPECT_EQ(page(1).findText(PrintFooterText())->y, DevY(970)) << "the footer where the row would have begun";
    EXPECT_EQ(page(1).findText(QStringLiteral("one")), nullptr);
    ASSERT_NE(page(2).findText(QStringLiteral("three")), nullptr);
    EXPECT_EQ(page(2).findText(QStringLiteral("one"))->y, DevY(0));
    EXPECT_EQ(page(2).findText(QStringLiteral("three"))->y, DevY(42));

    // A one-line row started near the bottom is printed, then the page breaks.
    PrnY = 975;
    PrintRow(QStringLiteral("last"));
    ASSERT_EQ(doc().pages.size(), 4u);
    ASSERT_NE(page(2).findText(QStringLiteral("last")), nullptr);
    EXPECT_EQ(page(2).findText(QStringLiteral("last"))->y, DevY(975));
    EXPECT_EQ(page(2).findText(PrintFooterText())->y, DevY(996));
    EndPrint();
    EXPECT_EQ(doc().pages.size(), 4u);
    // The break had already opened this page, so EndPrint puts the footer on it and opens no
    // other.
    EXPECT_EQ(page(3).texts(), QStringList{PrintFooterText()});
    EXPECT_TRUE(doc().ended);

    // A row taller than a page prints where it begins, at the top of a page.
    PrnDC = recorder;
    recorder->clear();
    BeginPrint(QString());
    AddColumn(QString(), 1000, 0);
    // 60 lines are 1260 units, more than any page has. Moving such a row on would gain nothing, so
    // it begins where it is and its lines are not spread over pages.
    PrintRow(QString(QStringLiteral("line\r\n")).repeated(60));
    EXPECT_EQ(doc().pages.at(0).texts().count(QStringLiteral("line")), 60);
    EndPrint();
}

TEST_F(PrintEngineTest, FooterCarriesTheContactSetting)
{
    // Written before the job starts, so that the footer text can pick the contact up from the
    // settings.
    writeFile(QStringLiteral(".config/Norv/Norv.ini"), "[Print]\nFooterContact=1-800-555-0100 - support.example\n");
    BeginPrint(QString());
    EXPECT_EQ(PrintFooterText(), QStringLiteral("Printed by: Corvantile/Pellorand - 1-800-555-0100 - support.example"));
    PrintText(QStringLiteral("x"));
    EndPrint();
    const RecordedItem* footer = page().findText(PrintFooterText());
    ASSERT_NE(footer, nullptr);
    // Right under the single line of text, as on a full page: the footer follows the last row and
    // is not fixed to the foot of the paper.
    EXPECT_EQ(footer->y, DevY(21));
    const int pixelWidth = footer->x2 - footer->x;
    // The left edge is worked out in whole units and then turned back into pixels, so it can lie a
    // few pixels off the exact middle. The test has to take the same way round.
    EXPECT_EQ(footer->x, DevX(PrnRound((4260.0 - pixelWidth) / 2 / 4.26))) << "centred";
}

TEST_F(PrintEngineTest, AFiftyFirstColumnIsRefusedAndTheFiftyStayUsable)
{
    BeginPrint(QString());
    QString row;
    // Fifty columns of 20 units fill the width of 1000 exactly. The tab after the last digit
    // starts a 51st cell, which has no column and is ignored.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(AddColumn(QString(), 20, 0), i + 1);
        row += QString::number(i % 10) + QLatin1Char('\t');
    }
    try {
        AddColumn(QStringLiteral("one too many"), 20, 0);
        FAIL() << "the 51st column was accepted";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 9);
    }
    // The refused call left nothing behind: the count is still 50, and the row below prints in all
    // of them.
    EXPECT_EQ(PrnColumnCount(), 50);
    PrintRow(row);
    EXPECT_EQ(page().texts().size(), 50);
    // 85 pixels a column: a 51-pixel digit keeps the 34 it has to spare from the column before.
    EXPECT_EQ(page().items.back().x, DevX(980) + 34);
    EndPrint();
}

TEST_F(PrintEngineTest, EndPrintRightAfterBeginPrintEndsAnEmptyDocument)
{
    PrnTitle = QStringLiteral("T");
    PrnSubtitle = QStringLiteral("S");
    BeginPrint(QStringLiteral("Empty"));
    AddColumn(QString(), 100, 0);
    // Title, subtitle and a column are set, but nothing was printed. EndPrint must not open a page
    // just to put a footer on it.
    EndPrint();
    EXPECT_EQ(recorder->calls(), (QStringList{QStringLiteral("StartDoc Corvantile Print Engine Empty"), QStringLiteral("EndDoc")}));
    EXPECT_TRUE(doc().pages.empty());
    // The end of a job also clears what belongs to the report, so its title, subtitle and columns
    // do not turn up in the next one.
    EXPECT_FALSE(PrnDC);
    EXPECT_TRUE(PrnTitle.isEmpty());
    EXPECT_TRUE(PrnSubtitle.isEmpty());
    EXPECT_EQ(PrnColumnCount(), 0);
}

TEST_F(PrintEngineTest, FontsAreReleasedAtEveryPageEndAndAtTheEnd)
{
    PrnPageNumbers = true;
    PrnHeaderOnEachPage = true;
    BeginPrint(QString());
    PrnTitle = QStringLiteral("Title");
    AddColumn(QStringLiteral("A"), 1000, 0);
    // With the title, the headers and both rules above them, 44 rows fit on a page, so 100 rows
    // need three.
    for (int i = 0; i < 100; ++i)
        PrintRow(QStringLiteral("row"));
    EndPrint();
    ASSERT_GT(doc().pages.size(), 2u);
    // The stock font has to be selected again before a page ends: as in GDI, a font must not be
    // deleted while the device still has it selected.
    for (const RecordedPage& p : doc().pages)
        EXPECT_EQ(p.fontAtEnd, PrinterDC::stockFont());
    EXPECT_TRUE(doc().stockFontAtEnd);
    // The page number is drawn before the title, and both come back on the second page.
    EXPECT_EQ(page(1).texts().mid(0, 2), (QStringList{QStringLiteral("Page 2"), QStringLiteral("Title")}));
}

TEST_F(PrintEngineTest, WrappedHeadersPushTheRuleAndTheRowsDown)
{
    PrnHeaderOnEachPage = true;
    BeginPrint(QString());
    // "Long header" alone is 561 pixels in a column of 426, so each of the three words gets a line
    // of its own.
    AddColumn(QStringLiteral("Long header words"), 100, 0);
    AddColumn(QStringLiteral("Date"), 100, 1);
    NewPage();
    const auto rules = page().itemsOfKind(RecordedItem::Rectangle);
    ASSERT_EQ(rules.size(), 2u);
    // Title line 21, half a line, the rule at 32 (34 below it), three header lines.
    EXPECT_EQ(page().findText(QStringLiteral("words"))->y, DevY(34 + 42));
    EXPECT_EQ(page().findText(QStringLiteral("Date"))->y, DevY(34));
    EXPECT_EQ(rules[1]->y, DevY(34 + 63)) << "the second rule under the last header line";
    // The tallest header decides: three lines from 34 end at 97, and the rule takes 2 more. Were
    // the one-line "Date" to set the height, the rule would cut through the wrapped header.
    EXPECT_EQ(PrnY, 34 + 63 + 2);
    PrintRow(QStringLiteral("row	2024-01-15"));
    EXPECT_GT(page().findText(QStringLiteral("row"))->y, rules[1]->y2);
    EndPrint();
}

TEST_F(PrintEngineTest, RulesVerticalLinesAndTextFitsWidth)
{
    BeginPrint(QString());
    // Printed without a page open, so it starts one. A rule moves PrnY on by twice its height: 3
    // gives 6 here, and the thin rules around the headers take 2.
    PrintRule(3, 0, 0);
    EXPECT_EQ(PrnY, 6);
    // Place across, then top and bottom, all in page units. It takes its own positions and not
    // PrnY.
    PrintVerticalLine(500, 10, 20);
    const auto lines = page().itemsOfKind(RecordedItem::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->x, DevX(500));
    EXPECT_EQ(lines[0]->y, DevY(10));
    EXPECT_EQ(lines[0]->y2, DevY(20));
    // 8 characters are 408 pixels, 95.77 units.
    EXPECT_TRUE(TextFitsWidth(QStringLiteral("abcdefgh"), 96));
    EXPECT_FALSE(TextFitsWidth(QStringLiteral("abcdefgh"), 95));
    EndPrint();
}

TEST_F(PrintEngineTest, WithoutADeviceContextTheCurrentPrinterIsUsed)
{
    auto laser = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Laser"));
    ScopedInstalledPrinters installed({InstalledPrinter(QStringLiteral("Recorder"), recorder),
                                       InstalledPrinter(QStringLiteral("Laser"), laser)},
                                      1);
    // Only an empty PrnDC makes BeginPrint turn to the current printer, which index 1 above makes
    // the second one.
    PrnDC.reset();
    BeginPrint(QStringLiteral("Default"));
    PrintText(QStringLiteral("hello"));
    EndPrint();
    EXPECT_EQ(laser->lastDocument().name, QStringLiteral("Corvantile Print Engine Default"));
    EXPECT_TRUE(recorder->documents().empty());

    ASSERT_TRUE(SetPrinterByName(QStringLiteral("RECORDER")));
    EXPECT_EQ(Printer().DeviceName(), QStringLiteral("Recorder"));
    // EndPrint emptied PrnDC, so this job looks the current printer up afresh and finds the one
    // just chosen.
    BeginPrint(QStringLiteral("Switched"));
    EndPrint();
    EXPECT_EQ(recorder->lastDocument().name, QStringLiteral("Corvantile Print Engine Switched"));
}

TEST_F(PrintEngineTest, NoPrinterInstalledRaisesTheNoDefaultPrinterError)
{
    ScopedInstalledPrinters none({}, -1);
    PrnDC.reset();
    try {
        // Has to fail here, before a document is begun, so that a report cannot run on without a
        // device.
        BeginPrint(QString());
        FAIL() << "printed without a printer";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 20526);
    }
}

TEST_F(PrintEngineTest, AJobLeftOpenByAFailedReportIsClosedByTheNextOne)
{
    BeginPrint(QStringLiteral("Failed"));
    PrintText(QStringLiteral("half a report"));
    // The report printer's error handler reported a failure here and never called EndPrint.
    PrnDC = recorder;
    // Finds the document still open on the device and ends it before starting its own. Without
    // that the two reports would run into one.
    BeginPrint(QStringLiteral("Next"));
    PrintText(QStringLiteral("next report"));
    EndPrint();
    ASSERT_EQ(recorder->documents().size(), 2u);
    EXPECT_TRUE(recorder->documents()[0].ended);
    // Closed with what it had, not thrown away. The footer is missing because EndPrint, which
    // draws it, never ran for this job.
    EXPECT_EQ(recorder->documents()[0].pages.at(0).texts(), QStringList{QStringLiteral("half a report")});
    EXPECT_EQ(recorder->documents()[1].pages.at(0).texts(),
              (QStringList{QStringLiteral("next report"), PrintFooterText()}));
}

TEST_F(PrintEngineTest, PositionsBeyondALongRaiseOverflow)
{
    BeginPrint(QString());
    AddColumn(QString(), 100, 0);
    NewPage();
    // A position that a 32-bit long still holds, but 2,000,000,000 x 5.76 pixels is far beyond its
    // 2,147,483,647. The engine must raise an error and not draw at a wrapped-around place.
    PrnY = 2000000000;
    try {
        PrintRow(QStringLiteral("x"));
        FAIL() << "no overflow";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 6);
    }
    // The footer is placed at PrnY, so EndPrint would overflow as well if the position stayed
    // where it was.
    PrnY = 0;
    EndPrint();
}

TEST_F(PrintEngineTest, PrinterObjectPrintsInTwipsAndLines)
{
    // This object draws on the device directly, without the engine: no margins, no columns, and
    // its own position in twips, 1440 to the inch.
    PrinterObject& p = Printer();
    p.FontName = QStringLiteral("Arial");
    p.FontSize = 12;   // 100 pixels of character height at 600 dpi, a cell of 112
    p.CurrentX = 1440;
    p.CurrentY = 720;
    p.Print(QStringLiteral("first"));
    EXPECT_EQ(p.CurrentX, 0);
    // Print ends its line: CurrentX goes back to 0 and CurrentY moves on by the cell of 112
    // pixels, which is 268.8 twips.
    EXPECT_DOUBLE_EQ(p.CurrentY, 720 + 112 * 1440.0 / 600);
    p.Print(QStringLiteral("second"));
    p.EndDoc();
    ASSERT_EQ(recorder->documents().size(), 1u);
    // 1440 twips are 600 pixels and 720 are 300. The second text follows at 300 + 112 = 412, and
    // at x = 0, since the engine's margin of 420 does not apply here.
    EXPECT_EQ(Placed(page()), (QStringList{QStringLiteral("first@600,300"), QStringLiteral("second@0,412")}));
    // Negative as in GDI, where it asks for the height of the characters; a positive height, like
    // the engine's 102, means the whole cell.
    EXPECT_EQ(page().items[0].font.height, -100);
}
