// The appointment module's tables in memory: slot types by number with
// gaps, the column layout with its list places repaired, the status names.
#include "tests/appointments/AppointmentsDbFixture.h"
#include "tests/support/ErrorRecorder.h"

// The cases rewrite the apptimeslots and appcolumns tables, call the loaders and compare the
// global tables these fill, while the place repair and the status names are checked without a
// database. Slot types are stored at the index of their number, with ID -1 in the gaps, so other
// code can look one up directly through SlotTypeEntry. Columns are sorted by number and then
// passed through the place repair. A loader that cannot read its table reports the failure instead
// of throwing.
TEST_F(AppointmentsDbTest, SlotTypesAreIndexedByTheirNumberWithGapsMarked)
{
    exec(QStringLiteral("Delete From apptimeslots"));
    exec(QStringLiteral("Insert Into apptimeslots (ID, Name, Color, QuickCode, Type, DefaultLength, "
                        "DefaultServiceCode, DefaultDiagCode) Values (1, 'Visit', 65280, 'V', 0, 20, 'A007', '799')"));
    exec(QStringLiteral("Insert Into apptimeslots (ID, Name, Color, Type) Values (2, 'Lunch', 255, 2)"));
    // Only the number is given, so every other field of this row is Null.
    exec(QStringLiteral("Insert Into apptimeslots (ID) Values (5)"));
    LoadSlotTypes();
    ASSERT_EQ(gSlotTypeMax, 5);
    // The highest number is 5, so there are six places, and 0, 3 and 4 have no row.
    ASSERT_EQ(gSlotTypes.size(), 6u);
    for (size_t gap : {0u, 3u, 4u})
        EXPECT_EQ(gSlotTypes[gap].ID, -1) << gap;
    const SlotTypeRecord& visit = gSlotTypes[1];
    EXPECT_EQ(visit.ID, 1);
    EXPECT_EQ(visit.Name, "Visit");
    EXPECT_EQ(visit.Color, 65280);
    EXPECT_EQ(visit.QuickCode, "V");
    EXPECT_EQ(visit.Type, 0);
    EXPECT_EQ(visit.DefaultLength, 20);
    EXPECT_EQ(visit.DefaultServiceCode, "A007");
    EXPECT_EQ(visit.DefaultDiagCode, "799");
    EXPECT_EQ(gSlotTypes[2].Type, 2);
    // Nulls load as zeros and empty texts.
    const SlotTypeRecord& bare = gSlotTypes[5];
    EXPECT_EQ(bare.ID, 5);
    EXPECT_EQ(bare.Color, 0);
    EXPECT_EQ(bare.Type, 0);
    EXPECT_EQ(bare.DefaultLength, 0);
    EXPECT_TRUE(bare.Name.isEmpty());
    EXPECT_TRUE(bare.QuickCode.isEmpty());

    // An appointment's number outside the table reads as slot type 0.
    for (long outside : {-1L, 6L, 1000L})
        EXPECT_EQ(&SlotTypeEntry(outside), &gSlotTypes[0]) << outside;
    EXPECT_EQ(&SlotTypeEntry(5), &gSlotTypes[5]);

    exec(QStringLiteral("Delete From apptimeslots"));
    LoadSlotTypes();
    EXPECT_EQ(gSlotTypeMax, 0);
    // One place remains even without rows, so the fallback to slot type 0 still has an entry to
    // refer to.
    ASSERT_EQ(gSlotTypes.size(), 1u);
    EXPECT_EQ(gSlotTypes[0].ID, -1);
}

TEST_F(AppointmentsDbTest, ASlotTypeTableThatCannotBeReadIsReported)
{
    ErrorRecorder recorded;
    exec(QStringLiteral("Drop Table apptimeslots"));
    LoadSlotTypes();
    ASSERT_EQ(recorded.reports.size(), 1u);
    // The report names the loader that failed, which is how the two failures in this case are told
    // apart.
    EXPECT_EQ(recorded.last().details, "Load Slot Types");

    exec(QStringLiteral("Drop Table appcolumns"));
    LoadColumns();
    ASSERT_EQ(recorded.reports.size(), 2u);
    EXPECT_EQ(recorded.last().details, "LoadColumns");
}

TEST(AppColumns, RepairGivesEveryEntryOneFreePlace)
{
    // A place is kept by the first entry that holds it, provided it lies within the list; the rest
    // take the lowest free places in order. In 0, 3, 3, 9 the 0 and the first 3 stay, the second 3
    // gets 1, and the 9, too high for four entries, gets 2. Valid places are claimed before any
    // gap is filled: in -1, 0 the second entry keeps 0 and the first gets 1.
    const std::pair<std::vector<long>, std::vector<long>> cases[] = {
        {{0, 3, 3, 9}, {0, 3, 1, 2}},
        {{0, 1, 2}, {0, 1, 2}},
        {{2, 2, 2}, {2, 0, 1}},
        {{-1, 0}, {1, 0}},
        {{5, 4, 3}, {0, 1, 2}},
        {{}, {}},
    };
    for (const auto& [stored, repaired] : cases) {
        std::vector<AppColumnRecord> columns;
        for (long order : stored)
            columns.push_back({.ColumnOrder = order});
        RepairColumnOrder(columns);
        std::vector<long> got;
        for (const auto& c : columns)
            got.push_back(c.ColumnOrder);
        EXPECT_EQ(got, repaired) << ::testing::PrintToString(stored);
    }
}

TEST_F(AppointmentsDbTest, ColumnsLoadInNumberOrderWithNullsAndBrokenPlacesRepaired)
{
    LoadColumns();
    // The fixture's own ten columns already have valid places, so the repair must leave them
    // alone.
    ASSERT_EQ(gAppColumnCount, 10);
    ASSERT_EQ(gAppColumns.size(), 10u);
    EXPECT_EQ(gAppColumns[9].Name, "Diag.");
    for (long i = 0; i < 10; ++i)
        EXPECT_EQ(gAppColumns[size_t(i)].ColumnOrder, i);

    exec(QStringLiteral("Delete From appcolumns"));
    // The rows go in as 3, 0, 2, 1, so the order expected below has to come from sorting by
    // number.
    exec(QStringLiteral("Insert Into appcolumns (ID, Name, Visible, Print, Width, Align, ColumnOrder) "
                        "Values (3, 'Patient', True, False, 900, 4, 9)"));
    exec(QStringLiteral("Insert Into appcolumns (ID, Name, Visible, Print, Width, Align, ColumnOrder) "
                        "Values (0, 'Time', False, True, 1200, 7, 0)"));
    exec(QStringLiteral("Insert Into appcolumns (ID, ColumnOrder) Values (2, 3)"));
    exec(QStringLiteral("Insert Into appcolumns (ID, Name, ColumnOrder) Values (1, 'Len.', 3)"));
    LoadColumns();
    ASSERT_EQ(gAppColumnCount, 4);
    const struct {
        long id;
        const char* name;
        bool visible, print;
        long width, align, order;
    } expected[] = {
        {0, "Time", false, true, 1200, 7, 0},
        {1, "Len.", false, false, 0, 1, 3},
        {2, "", false, false, 0, 1, 1},
        {3, "Patient", true, false, 900, 4, 2},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const AppColumnRecord& c = gAppColumns[i];
        EXPECT_EQ(c.ID, expected[i].id);
        EXPECT_EQ(c.Name, expected[i].name);
        EXPECT_EQ(c.Visible, expected[i].visible);
        EXPECT_EQ(c.Print, expected[i].print);
        EXPECT_EQ(c.Width, expected[i].width);
        EXPECT_EQ(c.Align, expected[i].align);
        EXPECT_EQ(c.ColumnOrder, expected[i].order);
    }

    exec(QStringLiteral("Delete From appcolumns"));
    LoadColumns();
    // Loading an empty table also clears what the previous load left in memory.
    EXPECT_EQ(gAppColumnCount, 0);
    EXPECT_TRUE(gAppColumns.empty());
}

TEST(AppStatus, NamesAreTheStoredSpellingsAndOtherCodesHaveNone)
{
    // The names are compared letter for letter, so "Reschedulled" has to keep this spelling. Codes
    // outside 0 to 9 give an empty text.
    const std::pair<long, const char*> cases[] = {
        {0, "(None)"},    {1, "Booked"}, {2, "Confirmed"}, {3, "Waiting"},       {4, "Seen"},
        {5, "No Show"},   {6, "Billed"}, {7, "Cancelled"}, {8, "Reschedulled"},  {9, "Requisition"},
        {10, ""},         {-1, ""},
    };
    for (const auto& [status, name] : cases)
        EXPECT_EQ(AppStatusName(status), QString::fromLatin1(name)) << status;
}
