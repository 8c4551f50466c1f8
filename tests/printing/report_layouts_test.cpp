/*
 * Checks how report layout rows are loaded from the Reports table, when a built-in layout takes
 * their place, and how the rows then set column positions and text style in print. The rows and
 * their count live in globals shared with the printing code, so SetUp empties them before each
 * test. Loading tests create a database and insert rows, while printing tests start from the
 * built-in rows or add their own. Column tests go through BeginPrint, AddReportColumns, NewPage
 * and PrintRow in that order, then read cell positions from the recorder before EndPrint.
 */
#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"
#include "printing/modReports.h"
#include "tests/printing/PrintFixture.h"

// No database is open after SetUp; a test that needs one calls OpenDatabase, and TearDown copes
// with either state.
class ReportLayoutsTest : public PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        // Slot 0 is a filler, since rows are numbered from 1. An empty layout therefore has size 1
        // and count 0.
        ReportLayouts.assign(1, ReportLayoutRow());
        ReportLayoutCount = 0;
    }
    void TearDown() override
    {
        if (gMainDb)
            gMainDb->Close();
        gMainDb.reset();
        PrintFixture::TearDown();
    }
    void OpenDatabase(bool withTable)
    {
        // The new database becomes the global one that LoadReportLayouts reads.
        gMainDb = dao::Database::Create(path(QStringLiteral("medical.mdb")));
        if (withTable)
            gMainDb->Execute(ReportsTableDdl(), dao::dbFailOnError);
    }
    void InsertRow(long repId, long reportId, long position, const QString& name, const QString& header,
                   const QString& width, long align, bool printed)
    {
        // The width is pasted into the SQL text instead of being bound, so a caller can pass the
        // word Null as well as a number. FieldType and FieldLen are 0 in all rows made here.
        gMainDb->Execute(QStringLiteral("Insert Into Reports (RepID, ReportID, Position, FieldName, FieldHeader, "
                                        "FieldWidth, FieldAlign, FieldPrinted, FieldType, FieldLen) "
                                        "Values (?, ?, ?, ?, ?, %1, ?, ?, 0, 0)")
                             .arg(width),
                         {QVariant::fromValue(repId), QVariant::fromValue(reportId), QVariant::fromValue(position), name,
                          header, QVariant::fromValue(align), printed},
                         dao::dbFailOnError);
    }
    static void ExpectBuiltInLayout()
    {
        // These two assertions protect the indexing below. A failure leaves only this helper, and
        // the calling test goes on. The size is 15 because the 14 rows sit behind the filler slot.
        ASSERT_EQ(ReportLayoutCount, 14);
        ASSERT_EQ(ReportLayouts.size(), 15u);
        for (long i = 1; i <= 14; ++i) {
            EXPECT_EQ(ReportLayouts[size_t(i)].RepID, i);
            EXPECT_EQ(ReportLayouts[size_t(i)].ReportID, 1);
            // Positions start at 0 while RepID starts at 1, so row 1 is position 0, which holds
            // the report's name and style text instead of a column.
            EXPECT_EQ(ReportLayouts[size_t(i)].Position, i - 1);
        }
        EXPECT_EQ(ReportLayouts[1].FieldName, QStringLiteral("Remittance Advice Report"));
        EXPECT_TRUE(ReportLayouts[1].FieldHeader.isEmpty());
        EXPECT_EQ(ReportLayouts[8].FieldHeader, QStringLiteral("Name"));
        EXPECT_EQ(ReportLayouts[8].FieldLen, 30);
        EXPECT_EQ(ReportLayouts[11].FieldAlign, 1);
        EXPECT_FALSE(ReportLayouts[2].FieldPrinted);
    }
};

// The three stages share the globals, so the second and third loads also prove that a reload
// replaces the earlier rows: appending would give more than 14.
TEST_F(ReportLayoutsTest, EmptyOrMissingTableGivesTheBuiltInLayout)
{
    LoadReportLayouts();   // no database at all
    ExpectBuiltInLayout();

    OpenDatabase(false);   // no Reports table
    LoadReportLayouts();
    ExpectBuiltInLayout();

    gMainDb->Execute(ReportsTableDdl(), dao::dbFailOnError);   // empty table
    LoadReportLayouts();
    ExpectBuiltInLayout();
    // Falling back must leave the empty table and its fields in the database.
    EXPECT_FALSE(gMainDb->TableDefs(QStringLiteral("Reports")).Fields.empty());
    EXPECT_EQ(gMainDb->Recordsets().size(), 0u) << "result sets are closed";
}

TEST_F(ReportLayoutsTest, RowsComeInReportAndPositionOrderWhateverTheirRepID)
{
    // The rows go in with RepIDs 7, 1, 9, 3, so neither insertion order nor RepID order matches
    // the expected result. Sorting by RepID would put 1/2 first, not 1/0.
    OpenDatabase(true);
    InsertRow(7, 2, 1, QStringLiteral("Second report column"), QStringLiteral("B1"), QStringLiteral("100"), 0, true);
    InsertRow(1, 1, 2, QStringLiteral("Col 2"), QStringLiteral("H2"), QStringLiteral("Null"), 2, true);
    InsertRow(9, 1, 0, QStringLiteral("Report One"), QStringLiteral("Arial;10;22;0;1.2;0"), QStringLiteral("Null"), 0, false);
    InsertRow(3, 1, 1, QStringLiteral("Col 1"), QStringLiteral("H1"), QStringLiteral("300"), 1, true);
    LoadReportLayouts();
    ASSERT_EQ(ReportLayoutCount, 4);
    QStringList order;
    for (long i = 1; i <= ReportLayoutCount; ++i)
        order << QStringLiteral("%1/%2:%3").arg(ReportLayouts[size_t(i)].ReportID).arg(ReportLayouts[size_t(i)].Position)
                     .arg(ReportLayouts[size_t(i)].RepID);
    EXPECT_EQ(order, (QStringList{"1/0:9", "1/1:3", "1/2:1", "2/1:7"}));
    // After sorting, index 3 is the row with RepID 1, which was inserted with a Null width.
    EXPECT_EQ(ReportLayouts[3].FieldWidth, 0) << "a Null width reads as 0";
    EXPECT_EQ(ReportLayouts[1].FieldHeader, QStringLiteral("Arial;10;22;0;1.2;0"));
}

TEST_F(ReportLayoutsTest, AnUnreadableRowFallsBackToTheBuiltInLayout)
{
    OpenDatabase(true);
    // This row is readable and the next one has a Null Position. One bad row must discard the
    // whole table, so the good row may not survive beside the built-in ones.
    InsertRow(1, 1, 0, QStringLiteral("Report One"), QString(), QStringLiteral("0"), 0, false);
    gMainDb->Execute(QStringLiteral("Insert Into Reports (RepID, ReportID, Position, FieldName, FieldHeader, FieldWidth, "
                                    "FieldAlign, FieldPrinted, FieldType, FieldLen) Values (2, 1, Null, 'x', 'y', 1, 0, "
                                    "True, 0, 0)"),
                     dao::dbFailOnError);
    LoadReportLayouts();
    ExpectBuiltInLayout();
}

TEST_F(ReportLayoutsTest, BuiltInColumnsComeOutAtTheirOwnWidths)
{
    LoadDefaultReportLayouts();
    BeginPrint(QString());
    AddReportColumns(1);
    EXPECT_EQ(PrnColumnCount(), 9);
    NewPage();
    PrintRow(QStringLiteral("a\tb\tc\td\te\tf\tg\th\ti\t"));
    // Nine cells are expected although the text ends with a tab, so the last tab adds no tenth
    // cell.
    const auto& items = recorder->lastDocument().pages.back().items;
    ASSERT_EQ(items.size(), 9u);
    // Account 0-110, Health Num. 110-240, V. 240-300, Name 300-500, Code 500-580 left-aligned;
    // Date -700, Billed -820, Paid -940, Exp. -1000 right-aligned.
    const long lefts[] = {0, 110, 240, 300, 500};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(items[i].x, CellX(lefts[i])) << i;
    // Right-aligned cells are checked by their right end, because their left edge moves with the
    // width of the text. They are items 5 to 8, after the five left-aligned ones.
    const long rights[] = {700, 820, 940, 1000};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(items[5 + i].x2, CellEnd(rights[i])) << i;
    EndPrint();
}

TEST_F(ReportLayoutsTest, ColumnWidthsOfTheExamples)
{
    LoadDefaultReportLayouts();
    // The other printed widths add up to 1000, so this column's 150 makes 1150 and all are scaled
    // down. Account becomes 110 * 1000 / 1150 = 95.65, rounded to 96, and Name becomes 200 * 1000
    // / 1150 = 173.9, rounded to 174. Each width is rounded by itself, and the left edges are sums
    // of the rounded widths.
    ReportLayouts[2].FieldPrinted = true;   // Claim Num.
    BeginPrint(QString());
    AddReportColumns(1);
    // Columns follow each other: read the left edges back through a row of one-letter cells.
    NewPage();
    PrintRow(QStringLiteral("a\tb\tc\td\te\tf\tg\th\ti\tj\t"));
    const auto& items = recorder->lastDocument().pages.back().items;
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0].x, CellX(0));
    EXPECT_EQ(items[1].x, CellX(130)) << "Claim Num. nearest(1000 / (1150 / 150))";
    EXPECT_EQ(items[2].x, CellX(130 + 96)) << "Account 96";
    EXPECT_EQ(items[4].x, CellX(130 + 96 + 113 + 52));
    EXPECT_EQ(items[5].x, CellX(130 + 96 + 113 + 52 + 174)) << "Name 174";
    EndPrint();
}

TEST_F(ReportLayoutsTest, AllWidthsZeroShareEqually)
{
    ReportLayouts.assign(1, ReportLayoutRow());
    ReportLayoutCount = 0;
    // Position 0 is not printed and takes no share. The four columns after it split 1000 into 250
    // each, giving left edges 0, 250, 500 and 750.
    AddReportLayoutRow(5, 0, QStringLiteral("Report"), QString(), 0, 0, false, 0, 0);
    for (long p = 1; p <= 4; ++p)
        AddReportLayoutRow(5, p, QStringLiteral("C"), QStringLiteral("c%1").arg(p), 0, 0, true, 0, 0);
    EXPECT_EQ(ReportLayouts[5].RepID, 5);
    BeginPrint(QString());
    AddReportColumns(5);
    NewPage();
    PrintRow(QStringLiteral("a\tb\tc\td"));
    const auto& items = recorder->lastDocument().pages.back().items;
    ASSERT_EQ(items.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(items[size_t(i)].x, CellX(250 * i));
    EndPrint();
}

TEST_F(ReportLayoutsTest, StyleTextVariants)
{
    // Style text needs exactly six parts split by semicolons: font, size, a part not checked here,
    // color, line spacing and top lines. With five or seven parts nothing is applied. A spacing of
    // 0.3 is replaced by 1.2 while the other parts still count.
    struct Case {
        const char* name;
        QString style;
        bool applied;
        QString font;
        long size;
        long color;
        double spacing;
        long topLines;
    } cases[] = {
        {"six parts", "Times New Roman;10;22;255;1.5;1", true, "Times New Roman", 10, 255, 1.5, 1},
        {"line height below 0.5", "Arial;12;22;0;0.3;2", true, "Arial", 12, 0, 1.2, 2},
        {"five parts", "Arial;14;22;0;1.2", false, "", 0, 0, 0, 0},
        {"seven parts", "Arial;Narrow;14;22;0;1.2;0", false, "", 0, 0, 0, 0},
        {"empty style", "", false, "", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        LoadDefaultReportLayouts();
        ReportLayouts[1].FieldHeader = c.style;
        PrnDC = recorder;
        BeginPrint(QString());
        // These values differ from those in the applied cases, so a setting left alone can be told
        // from one that was set. They are assigned after BeginPrint so that nothing it does can
        // replace them.
        PrnFontName = QStringLiteral("Default");
        PrnFontSize = 9;
        PrnColor = 7;
        PrnLineSpacing = 1.1;
        PrnTopLines = 3;
        ApplyReportStyle(1);
        SCOPED_TRACE(c.name);
        if (c.applied) {
            EXPECT_EQ(PrnFontName, c.font);
            EXPECT_EQ(PrnFontSize, c.size);
            EXPECT_EQ(PrnColor, c.color);
            EXPECT_DOUBLE_EQ(PrnLineSpacing, c.spacing);
            EXPECT_EQ(PrnTopLines, c.topLines);
            EXPECT_EQ(recorder->currentFont().face, c.font) << "the font is made at once";
        } else {
            EXPECT_EQ(PrnFontName, QStringLiteral("Default"));
            EXPECT_EQ(PrnFontSize, 9);
            EXPECT_EQ(PrnColor, 7);
            EXPECT_DOUBLE_EQ(PrnLineSpacing, 1.1);
            EXPECT_EQ(PrnTopLines, 3);
        }
        EndPrint();
    }
}

TEST_F(ReportLayoutsTest, AStylePartThatIsNotANumberRaisesAndChangesNothing)
{
    LoadDefaultReportLayouts();
    ReportLayouts[1].FieldHeader = QStringLiteral("Arial;twelve;22;0;1.2;0");
    BeginPrint(QString());
    PrnFontName = QStringLiteral("Default");
    try {
        ApplyReportStyle(1);
        FAIL() << "a bad size was accepted";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 13);
    }
    // The font name comes before the bad size and is valid by itself, so finding it unchanged
    // shows that the numbers are converted before anything is assigned.
    EXPECT_EQ(PrnFontName, QStringLiteral("Default"));
    EndPrint();
}
