// Grids filled with LoadTexts: whole tables without a cell object per cell,
// and the grid's operations keep each text with its row and column.
#include "core/WindowLook.h"
#include "core/controls/FlexGrid.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

QStringList Row(const FlexGrid& grid, int row)
{
    QStringList cells;
    for (int c = 0; c < grid.Cols(); ++c)
        cells << grid.TextMatrix(row, c);
    return cells;
}

QStringList GridColumn(const FlexGrid& grid, int col)
{
    QStringList cells;
    for (int r = 0; r < grid.Rows(); ++r)
        cells << grid.TextMatrix(r, col);
    return cells;
}

class FlexGridTextsTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        SetupGrid(&grid, 2);
        grid.SetTextMatrix(0, 0, QStringLiteral("Code"));
        grid.SetTextMatrix(0, 1, QStringLiteral("Name"));
        // A short row is filled out with empty cells, a long one cut.
        grid.LoadTexts(3, {{"A001", "One", "1"}, {"A007", "Seven"}, {"B100", "Hundred", "100", "extra"}});
    }
    FlexGrid grid;
};

TEST_F(FlexGridTextsTest, FillsTheRowsBelowTheHeaderWithoutCellObjects)
{
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.Cols(), 3);
    EXPECT_EQ(Row(grid, 0), (QStringList{"Code", "Name", ""}));
    EXPECT_EQ(Row(grid, 1), (QStringList{"A001", "One", "1"}));
    EXPECT_EQ(Row(grid, 2), (QStringList{"A007", "Seven", ""}));
    EXPECT_EQ(Row(grid, 3), (QStringList{"B100", "Hundred", "100"}));
    EXPECT_EQ(grid.item(0, 0), nullptr);

    // Writing a text keeps the cell light; giving it a row datum makes it
    // a cell object that still shows its text.
    grid.SetTextMatrix(2, 2, QStringLiteral("7"));
    EXPECT_EQ(grid.TextMatrix(2, 2), QStringLiteral("7"));
    EXPECT_EQ(grid.item(1, 2), nullptr);
    grid.SetRowData(2, 42);
    EXPECT_EQ(grid.RowData(2), 42);
    EXPECT_EQ(grid.TextMatrix(2, 0), QStringLiteral("A007"));
    grid.SetTextMatrix(2, 0, QStringLiteral("A008"));
    EXPECT_EQ(grid.TextMatrix(2, 0), QStringLiteral("A008"));
}

TEST_F(FlexGridTextsTest, RowsAddedAndRemovedKeepTheirTexts)
{
    grid.SetRowData(3, 3);
    grid.RemoveItem(1);
    EXPECT_EQ(GridColumn(grid, 0), (QStringList{"Code", "A007", "B100"}));
    EXPECT_EQ(grid.RowData(2), 3) << "the datum went with its row";
    grid.AddItem(QStringLiteral("A003\tThree"), 1);
    grid.AddItem(QStringLiteral("Z999\tLast\t9"));
    EXPECT_EQ(GridColumn(grid, 0), (QStringList{"Code", "A003", "A007", "B100", "Z999"}));
    EXPECT_EQ(Row(grid, 4), (QStringList{"Z999", "Last", "9"}));
    EXPECT_EQ(Row(grid, 1), (QStringList{"A003", "Three", ""}));

    grid.SetRows(3);
    EXPECT_EQ(GridColumn(grid, 0), (QStringList{"Code", "A003", "A007"}));
    grid.SetRows(4);
    EXPECT_EQ(Row(grid, 3), (QStringList{"", "", ""}));
}

TEST_F(FlexGridTextsTest, ColumnsAndTheHeaderRowKeepTheirTexts)
{
    grid.SetCols(2);
    EXPECT_EQ(Row(grid, 1), (QStringList{"A001", "One"}));
    grid.SetCols(4);
    EXPECT_EQ(Row(grid, 3), (QStringList{"B100", "Hundred", "", ""}));

    // Without a header the header texts become the first row, and back.
    grid.SetFixedRows(0);
    EXPECT_EQ(GridColumn(grid, 0), (QStringList{"Code", "A001", "A007", "B100"}));
    grid.SetFixedRows(1);
    EXPECT_EQ(GridColumn(grid, 0), (QStringList{"Code", "A001", "A007", "B100"}));
    EXPECT_EQ(Row(grid, 2), (QStringList{"A007", "Seven", "", ""}));

    grid.Clear();
    EXPECT_EQ(GridColumn(grid, 1), (QStringList{"", "", "", ""}));
}

}  // namespace
