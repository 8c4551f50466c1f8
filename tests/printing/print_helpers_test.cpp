/*
 * Runs the print helpers against a recording printer and compares the items, fonts and positions
 * it noted with the expected ones. The print settings are globals, so SetUp gives them known
 * values before a test changes them. A job goes from BeginPrint, or a heading that starts it,
 * through the printing to an EndPrint call. The Prn values are checked while the job is still
 * open, and PrnDC is set to the recorder again before a test starts a further job.
 */
#include "core/Conversions.h"
#include "core/modSettings.h"
#include "printing/PrintHelpers.h"
#include "tests/printing/PrintFixture.h"

#include <QLocale>

class PrintHelpersTest : public PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        gPrintFontName = QStringLiteral("Arial");
        gPrintFontSize = 12;
        gPrintHeaderFontSize = 22;
        gPrintColor = 0;
        gPrintLineHeight = 1.2;
        gPrintSkipHeaderLines = 0;
        gMsgProviderName.clear();
        gMsgProviderTitle.clear();
        gMsgProviderNumber.clear();
    }
};

TEST_F(PrintHelpersTest, ApplyPrintSettingsCopiesTheStyleWithoutMakingAFont)
{
    // A stored line height below 0.5 is replaced by 1.2, while 0.5 itself is kept: 0.4 and 0
    // become 1.2, and 0.5 and 1.5 pass unchanged.
    struct Case { double stored; double applied; } cases[] = {{0.4, 1.2}, {0.5, 0.5}, {0, 1.2}, {1.5, 1.5}};
    for (const Case& c : cases) {
        PrnDC = recorder;
        gPrintFontName = QStringLiteral("Times New Roman");
        gPrintFontSize = 10;
        gPrintColor = 255;
        gPrintSkipHeaderLines = 2;
        gPrintLineHeight = c.stored;
        BeginPrint(QString());
        ApplyPrintSettings();
        EXPECT_DOUBLE_EQ(PrnLineSpacing, c.applied) << c.stored;
        EXPECT_EQ(PrnFontName, QStringLiteral("Times New Roman"));
        EXPECT_EQ(PrnFontSize, 10);
        EXPECT_EQ(PrnColor, 255);
        EXPECT_EQ(PrnTopLines, 2);
        EXPECT_FALSE(PrnBold);
        EXPECT_TRUE(recorder->stockFontSelected()) << "the font is made by the first page";
        EndPrint();
    }
    // The red colour and smaller size reach the page.
    PrnDC = recorder;
    // This job prints with the values the last case left in the globals. Colour 255 has red in its
    // low byte, and 10 points give a font height of 85, at 8.5 pixels a point.
    BeginPrint(QString());
    ApplyPrintSettings();
    PrintText(QStringLiteral("red"));
    EXPECT_EQ(page().items[0].color, QColor(255, 0, 0));
    EXPECT_EQ(page().items[0].font.height, 85);
    EXPECT_EQ(page().items[0].font.face, QStringLiteral("Times New Roman"));
    EXPECT_EQ(page().items[0].y, DevY(2 * PrnLineHeight)) << "two blank top lines";
    EndPrint();
}

TEST_F(PrintHelpersTest, ReportHeadingLines)
{
    // The heading prints the current date and time, so this text matches only while the clock
    // stands at 9:00 on 15 January 2024. The test sets no clock itself and relies on its fixture
    // for that.
    const QString date = QStringLiteral("Print Date: ") + FormatShortDate(QDate(2024, 1, 15)) + QStringLiteral(" ") +
                         QLocale::system().toString(QTime(9, 0), QLocale::ShortFormat);
    struct Case {
        QString subtitle;
        QStringList texts;
        // Without a subtitle the heading ends at 38 + 21 + 21 = 80; the subtitle adds one more
        // line of 21, which gives 101.
        long endY;
    } cases[] = {
        // Title in 22 points (lines of 38 units), then 12-point lines of 21, then a blank line.
        {QString(), {QStringLiteral("Monthly Totals"), date}, 38 + 21 + 21},
        {QStringLiteral("Dr. Smith"), {QStringLiteral("Monthly Totals"), date, QStringLiteral("Dr. Smith")}, 38 + 21 + 21 + 21},
    };
    for (const Case& c : cases) {
        PrnDC = recorder;
        recorder->clear();
        // No BeginPrint comes first: the call starts the job by itself, and the caller still has
        // to end it.
        PrintReportHeading(QStringLiteral("Monthly Totals"), c.subtitle, true);
        EXPECT_EQ(page().texts(), c.texts);
        const RecordedItem& title = page().items[0];
        EXPECT_EQ(title.font.height, 187);
        EXPECT_EQ(title.font.weight, 300);
        // The free width is halved, turned into print units of 4.26 pixels and rounded to a whole
        // unit before DevX. A title 852 pixels wide leaves 3408, half of it is 1704, and that is
        // unit 400.
        EXPECT_EQ(title.x, DevX(PrnRound((4260.0 - (title.x2 - title.x)) / 2 / 4.26))) << "centred";
        const RecordedItem& printDate = page().items[1];
        EXPECT_EQ(printDate.y, DevY(38));
        EXPECT_EQ(printDate.font.weight, 800);
        EXPECT_EQ(printDate.font.height, 102);
        EXPECT_EQ(PrnY, c.endY);
        // The date line is bold, and both the flag and the selected font must be back to normal
        // afterwards, or the lines that follow would print in weight 800.
        EXPECT_FALSE(PrnBold);
        EXPECT_EQ(recorder->currentFont().weight, 300);
        EXPECT_EQ(PrnFontSize, 12);
        EXPECT_TRUE(recorder->inDocument()) << "the job stays open";
        EndPrint();
    }
}

TEST_F(PrintHelpersTest, ReportHeadingOnAJobTheCallerBegan)
{
    PrnPageNumbers = true;
    BeginPrint(QString());
    ApplyPrintSettings();
    // On a running job each of these headings takes a page of its own, so the second one lands on
    // page 2, while the document is started just once.
    PrintReportHeading(QStringLiteral("Column 1"), QString(), false);
    PrintReportHeading(QStringLiteral("Column 2"), QString(), false);
    EndPrint();
    ASSERT_EQ(doc().pages.size(), 2u);
    EXPECT_EQ(page(1).texts().mid(0, 2), (QStringList{QStringLiteral("Page 2"), QStringLiteral("Column 2")}));
    EXPECT_EQ(page(0).texts().last(), PrintFooterText());
    EXPECT_EQ(recorder->calls().count(QStringLiteral("StartDoc Corvantile Print Engine ")), 1);
}

TEST_F(PrintHelpersTest, MessageTextRulesAndLines)
{
    // "R" a rule, "E" an empty line, anything else a text line.
    struct Case {
        const char* name;
        QString text;
        QStringList printed;
    } cases[] = {
        {"empty message", "", {}},
        {"two hyphens are text", "--", {"--"}},
        {"three blanks are text", "   ", {"   "}},
        {"mixed characters are text", "-=-", {"-=-"}},
        {"three letters make a rule", "xxx", {"R"}},
        {"long rule", "==========", {"R"}},
        {"placeholder that becomes a rule", "@ProviderName", {"R"}},
        {"final line break adds no line", "Thank you\r\n", {"Thank you"}},
        {"empty line between lines", "first\r\n\r\nsecond", {"first", "E", "second"}},
        {"placeholders", "Dr. @ProviderName (@ProviderNumber), @ProviderTitle", {"Dr. ---- (012345), MD"}},
        {"placeholders are matched with case", "@providername", {"@providername"}},
    };
    for (const Case& c : cases) {
        PrnDC = recorder;
        recorder->clear();
        // A name of four hyphens shows that placeholders are filled in before a line is tested for
        // being a rule: "@ProviderName" alone turns into "----" and is drawn as a rule, but inside
        // a longer line it stays text.
        gMsgProviderName = QStringLiteral("----");
        gMsgProviderNumber = QStringLiteral("012345");
        gMsgProviderTitle = QStringLiteral("MD");
        BeginPrint(QString());
        NewPage();
        // A known start makes the positions easy to add up. For "first", an empty line and
        // "second", the texts stand at 100 and 142 and PrnY ends at 163; the empty line moves PrnY
        // but records no item.
        PrnY = 100;
        PrintMessageText(c.text);
        long y = 100;
        std::vector<RecordedItem> expected;
        for (const QString& what : c.printed) {
            if (what == QLatin1String("R")) {
                RecordedItem rule;
                rule.kind = RecordedItem::Rectangle;
                rule.y = DevY(y);
                expected.push_back(rule);
                y += 2;
            } else if (what == QLatin1String("E")) {
                y += 21;
            } else {
                RecordedItem text;
                text.kind = RecordedItem::Text;
                text.text = what;
                text.y = DevY(y);
                expected.push_back(text);
                y += 21;
            }
        }
        // This has to stop the test on a mismatch, because the loop below indexes the recorded
        // items by the expected count.
        ASSERT_EQ(page().items.size(), expected.size()) << c.name;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(page().items[i].kind, expected[i].kind) << c.name;
            EXPECT_EQ(page().items[i].text, expected[i].text) << c.name;
            EXPECT_EQ(page().items[i].y, expected[i].y) << c.name;
            if (expected[i].kind == RecordedItem::Text) {
                EXPECT_EQ(page().items[i].x, 420) << c.name;
            }
        }
        EXPECT_EQ(PrnY, y) << c.name;
        EndPrintNoFooter();
    }
}

TEST_F(PrintHelpersTest, MessageTextOpensAPageWhenNoneIsOpen)
{
    BeginPrint(QString());
    PrintMessageText(QStringLiteral("hello"));
    EXPECT_EQ(doc().pages.size(), 1u);
    EXPECT_EQ(page().texts(), QStringList{QStringLiteral("hello")});
    EndPrint();
}
