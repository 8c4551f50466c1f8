// Printer codes, the copy question, and the chart label through the label
// program, on the backup label printer and on a sheet of 14.
#include "printing/modPrintLabelText.h"
#include "printing/modPrintNew.h"
#include "tests/printing/labels_fixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedLabelProgram.h"

#include <cmath>
#include <map>
#include <set>

namespace {

TEST(PrinterCodesTest, CodesBecomeTheirCharacters)
{
    struct Case {
        const char* codes;
        QString expected;
    } const cases[] = {
        {"#27#69", QString(QChar(27)) + "E"},
        {"#27#69#27#71", QString(QChar(27)) + "E" + QChar(27) + "G"},
        {"#14", QString(QChar(14))},
        {"", ""},
        {"plain", "plain"},
        {"#", QString(QChar(0))},
        {"a#b", QStringLiteral("a") + QChar(0) + "b"},
        {"#255", QString(QChar(255))},
        {"#300", ""},
        {"#27#256", ""},
        {"#99999999999999999999", ""},
        // The code of "#" is expanded again: it never ends as "#".
        {"#35", QString(QChar(0))},
        {"#3565", QString()},               // 3565 is one code, above 255
        {"#35#65", QString(QChar(0)) + "A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandPrinterCodes(QString::fromLatin1(c.codes)), c.expected) << c.codes;
}

class CopyQuestionTest : public LabelTest {};

TEST_F(CopyQuestionTest, AnswersOfOneToTwentyAreTakenOthersAskAgain)
{
    setSwitches({9});
    struct Case {
        const char* answer;
        long count;
    } const accepted[] = {{"5", 5}, {"05", 5}, {"20", 20}, {"1", 1}};
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.answer);
        LabelCount = 2;
        ScriptedDialogs dialogs;
        dialogs.answerText(QString::fromLatin1(c.answer));
        AskLabelCount();
        EXPECT_EQ(LabelCount, c.count);
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(dialogs.last().kind, "input");
        EXPECT_EQ(dialogs.last().title, "Print Labels");
        EXPECT_EQ(dialogs.last().text, "How many labels would you like to print?");
        EXPECT_EQ(dialogs.last().defaultText, "2");   // the current count is proposed
    }

    const char* refused[] = {"0", "21", "100", "-1", "2.5", "", " 5", "x", nullptr /* Cancel */};
    for (const char* answer : refused) {
        SCOPED_TRACE(answer ? answer : "Cancel");
        LabelCount = 2;
        ScriptedDialogs dialogs;
        if (answer)
            dialogs.answerText(QString::fromLatin1(answer));
        else
            dialogs.answerCancel();
        dialogs.answerText(QStringLiteral("7"));
        AskLabelCount();
        EXPECT_EQ(LabelCount, 7);
        EXPECT_EQ(dialogs.messages(), QStringList({"Invalid number. Please enter a number between 1 and 20."}));
        EXPECT_EQ(dialogs.asked().size(), 3u);   // question, warning, question
        EXPECT_EQ(dialogs.asked()[1].icon(), vbExclamation);
    }
}

TEST_F(CopyQuestionTest, WithoutTheSwitchTheCountStands)
{
    LabelCount = 4;
    ScriptedDialogs dialogs;   // nothing may be asked
    AskLabelCount();
    EXPECT_EQ(LabelCount, 4);
}

// ---- chart label, medium 0 and 2 ------------------------------------------------------------

class ChartLabelTest : public LabelTest {
protected:
    void print(const QString& refDoc = QStringLiteral("123456 J Doe"), const QString& famDoc = QStringLiteral("654321 Roe"))
    {
        PrintPatientLabel(QStringLiteral("1234"), QStringLiteral("1234567890 AB"), QStringLiteral("Ann"),
                          QStringLiteral("Smith"), QStringLiteral("1980/5/17"), QStringLiteral("F"),
                          QStringLiteral("12 Main St"), QStringLiteral("Toronto"), QStringLiteral("ON"),
                          QStringLiteral("M5V 1A1"), QStringLiteral("Canada"), QStringLiteral("416-555-1234"),
                          QStringLiteral("905-555-9876"), refDoc, famDoc);
    }
    // At 600 dpi: twips to pixels as the printer object places text.
    static int Px(double twips) { return int(std::lround(twips * 600 / 1440)); }
};

TEST_F(ChartLabelTest, LabelProgramGetsTheTemplateFilledForEveryCopy)
{
    ScriptedLabelProgram program;
    program.application = QStringLiteral("EZLABEL");   // no install keys: the older program, names unchanged
    program.running = true;
    LabelType = 0;
    LabelCount = 3;
    setSwitches({1, 2});
    print(QStringLiteral("123456 Dr. Somebody Long"));   // longer than 20: the short prefix
    const QStringList one{
        "Open(" + home() + "PATIENT.LB8)",
        "SetObjectText(Name,Smith, Ann)",
        "SetObjectText(PatientID,P.ID 1234)",
        "SetObjectText(Address,12 Main St|Toronto ON  M5V 1A1  Canada)",
        "SetObjectText(LCol,Home: 416-555-1234|HIN: 1234567890 AB|R:123456 Dr. Somebody Long)",
        "SetObjectText(RCol,Work: 905-555-9876|DOB: 1980-05-17 Sex: F|Fam.:654321 Roe)",
        "Print",
    };
    EXPECT_EQ(program.commands(), one + one + one);
    EXPECT_TRUE(labelPrinter->documents().empty());
}

TEST_F(ChartLabelTest, BackupPrinterDrawsTheLabelAndTheOfficePrinterReturns)
{
    setOption(QStringLiteral("Options"), QStringLiteral("SkipDymoSoftware"), QStringLiteral("1"));
    setOption(QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"), QStringLiteral("labelwriter 450"));
    ScriptedLabelProgram program;   // never reached
    LabelType = 0;
    setSwitches({1});               // referring doctor on, family doctor off
    print();
    EXPECT_TRUE(program.conversation.isEmpty());
    EXPECT_EQ(Printer().DeviceName(), "Office Laser");
    ASSERT_EQ(labelPrinter->documents().size(), 1u);
    EXPECT_EQ(labelPrinter->lastDocument().orientation, vbPRORLandscape);
    const RecordedPage& page = labelPrinter->lastDocument().pages.at(0);
    // The blank that measures the line height comes first.
    QStringList texts = page.texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.takeFirst(), " ");
    EXPECT_EQ(texts, QStringList({"Smith, Ann", "P.ID 1234", "12 Main St", "Toronto ON  M5V 1A1  Canada",
                                         "HN: 1234567890 AB", "DOB: 1980-05-17 Sex: F", "H: 416-555-1234",
                                         "Ref.: 123456 J Doe", "W: 905-555-9876"}));
    const RecordedItem* name = page.findText(QStringLiteral("Smith, Ann"));
    const RecordedItem* id = page.findText(QStringLiteral("P.ID 1234"));
    const RecordedItem* dob = page.findText(QStringLiteral("DOB: 1980-05-17 Sex: F"));
    const RecordedItem* hn = page.findText(QStringLiteral("HN: 1234567890 AB"));
    ASSERT_TRUE(name && id && dob && hn);
    EXPECT_EQ(name->font.weight, 700);
    EXPECT_EQ(id->font.weight, 400);
    // Beside the line before it: 325 and 225 twips per point of the size-10 font.
    EXPECT_EQ(id->y, name->y);
    EXPECT_EQ(id->x, Px(3250));
    EXPECT_EQ(dob->y, hn->y);
    EXPECT_EQ(dob->x, Px(2250));
    EXPECT_EQ(name->x, 0);
    EXPECT_EQ(name->font.height, -std::lround(10 * 600 / 72.0));
}

TEST_F(ChartLabelTest, TemplateThatFailsToOpenFallsBackWithTheWiderSeparator)
{
    setOption(QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"), QStringLiteral("LabelWriter 450"));
    ScriptedLabelProgram program;
    program.startable = false;
    ScriptedDialogs dialogs;   // the link's "could not find" warning is acknowledged
    LabelType = 0;
    setSwitches({2});          // referring-doctor place stays empty
    print();
    EXPECT_EQ(dialogs.asked().size(), 1u);
    const QStringList texts = labelPrinter->lastDocument().pages.at(0).texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("DOB: 1980-05-17   Sex: F")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Fam.:654321 Roe")));
    EXPECT_FALSE(texts.join(' ').contains(QLatin1String("Ref")));
}

TEST_F(ChartLabelTest, SheetOf14CarriesTheTextOnEveryLabel)
{
    // The font objects as the program leaves them (nothing but the sheet's name is set).
    LayBodyFont = LayoutFontObject();
    LayHeaderFont = LayoutFontObject();
    // A claim print left columns in the engine: the sheet has no header row all the same.
    LayoutClearColumns();
    LayoutAddColumn(2.0, QStringLiteral("Service"));
    LayoutAddColumn(2.0, QStringLiteral("Fee"));
    LabelType = 2;
    LabelCount = 5;   // one sheet whatever the count
    setSwitches({});
    print();
    ASSERT_EQ(office->documents().size(), 1u);
    EXPECT_EQ(office->lastDocument().title, "Chart label") << "what a PDF file of it is named by";
    ASSERT_EQ(office->lastDocument().pages.size(), 1u);
    const RecordedPage& page = office->lastDocument().pages[0];
    const QStringList label{"Smith, Ann  P.ID 1234", "12 Main St", "Toronto ON  M5V 1A1  Canada",
                            "Home: 416-555-1234  Work: 905-555-9876",
                            "HIN: 1234567890 AB  DOB: 1980-05-17   Sex: F", "Ref.: 123456 J Doe  Fam.: 654321 Roe"};
    QStringList texts = page.texts();
    EXPECT_EQ(texts.count(label[0]), 14);
    EXPECT_EQ(texts.count(label[5]), 14);
    EXPECT_FALSE(texts.contains(QStringLiteral("Service")));
    EXPECT_EQ(texts.size(), 14 * 6 + 1);   // and the footer line

    // Two columns 4.19 inches apart from 0.16 inch, rows 1.33 inches apart from 0.83 inch; 0.4 inch padding.
    std::vector<const RecordedItem*> firstLines;
    for (const RecordedItem& item : page.items)
        if (item.kind == RecordedItem::Text && item.text == label[0])
            firstLines.push_back(&item);
    ASSERT_EQ(firstLines.size(), 14u);
    std::set<int> xs, ys;
    for (const RecordedItem* item : firstLines) {
        xs.insert(item->x);
        ys.insert(item->y);
    }
    EXPECT_EQ(xs, (std::set<int>{96 + 240, 96 + 2514 + 240}));
    ASSERT_EQ(ys.size(), 7u);
    const int top = *ys.begin();
    int r = 0;
    for (int y : ys)
        EXPECT_EQ(y - top, std::lround(r++ * 1.33 * 600)) << r;
    EXPECT_GT(top, 498);                     // vertically centred in the first label
    EXPECT_LT(top, 498 + 798);

    // The footer is under the seventh row, in the sheet's bottom margin, not on the first label.
    const RecordedItem* footer = nullptr;
    for (const RecordedItem& item : page.items)
        if (item.kind == RecordedItem::Text && item.text.startsWith(QLatin1String("Printed by:")))
            footer = &item;
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->y, 498 + 7 * 798 + 60);   // below the rows, past the 0.1-inch padding
    EXPECT_LE(footer->y2, 6600);
}

TEST_F(ChartLabelTest, SheetOf14KeepsEachLabelsTextInsideItsLabel)
{
    LayBodyFont = LayoutFontObject();
    LayHeaderFont = LayoutFontObject();
    // Ten lines, one of them far wider than a label: more than a label holds.
    QStringList lines;
    for (int i = 1; i <= 9; ++i)
        lines << QStringLiteral("Line %1").arg(i);
    lines.insert(1, QStringLiteral("X").repeated(120));
    PrintLabelSheet(lines.join(QStringLiteral("\r\n")), QStringLiteral("Chart label"));
    ASSERT_EQ(office->documents().size(), 1u);
    const RecordedPage& page = office->lastDocument().pages.at(0);
    // Boxes of 4 by 1.33 inches from (0.16, 0.83) inches, 4.19 inches apart;
    // their inner area is 0.4 inch in from the left and 0.1 inch from the other sides.
    const int boxWidth = 2400, boxHeight = 798, innerTop = 60, innerBottom = 798 - 60, innerRight = 2400 - 60;
    std::map<std::pair<int, int>, int> perLabel;
    for (const RecordedItem& item : page.items) {
        if (item.kind != RecordedItem::Text || item.text.startsWith(QLatin1String("Printed by:")))
            continue;
        const int c = (item.x - 96) / 2514, r = (item.y - 498) / boxHeight;
        const int left = 96 + c * 2514, top = 498 + r * boxHeight;
        EXPECT_GE(item.y, top + innerTop) << item.text.toStdString();
        EXPECT_LE(item.y2, top + innerBottom) << item.text.toStdString();
        EXPECT_LE(item.x2, left + innerRight) << item.text.toStdString();
        EXPECT_LE(item.x2, left + boxWidth);
        ++perLabel[{c, r}];
    }
    ASSERT_EQ(perLabel.size(), 14u);
    // 8.25 points make lines of 88 pixels: 7 fit the 678 pixels inside a label.
    for (const auto& [label, count] : perLabel)
        EXPECT_EQ(count, 7) << label.first << "," << label.second;
    EXPECT_TRUE(page.findText(QStringLiteral("Line 1")));
    EXPECT_FALSE(page.findText(QStringLiteral("Line 9")));
}

}  // namespace
