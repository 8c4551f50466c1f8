// The setup dialog's slot-type and column-layout tabs, their rules without
// the window, and SaveColumns.
#include "tests/appointments/DetailsFixture.h"

#include "appointments/details/frmAppColorPicker.h"
#include "appointments/setup/SlotTypeRules.h"
#include "appointments/setup/frmAppSetup.h"
#include "core/Conversions.h"
#include "core/controls/VbColor.h"
#include "tests/reference/RefuseWrites.h"

namespace {

// Checks slot types and the column layout at three depths: rule functions fed with plain records,
// SaveColumns run against the test database, and the setup dialog driven by clicks, keys and row
// changes. The dialog tests follow one path: fill tables, open the form on a tab, act, then
// compare the boxes and change flags with what the tables hold. The layout lives in the globals
// gAppColumns and gAppColumnCount and the book's options in gAppBookSettings, so the dialog
// fixture copies the options and puts them back. Answers to questions and write refusals have to
// be in place before the click that meets them.
SlotTypeFields Fields(const char* id, const char* name, const char* shortcut, const char* length)
{
    // The position in the list decides the meaning: 0 is the ID, 1 the description, 3 the shortcut
    // and 5 the length, the same indexes as the dialog's txtFieldsTimeSlot boxes. All of them are
    // text, so a length such as "15m" can reach the check.
    return {QLatin1String(id), QLatin1String(name), "0", QLatin1String(shortcut), "0", QLatin1String(length), "", ""};
}

// Problems come out in a fixed order, description, shortcut, length, each ending in its own line
// break. The last case fails all three at once and so pins both the order and the fact that the
// check goes on after the first problem.
TEST(SlotTypeRules, CheckListsEveryProblemInOrder)
{
    struct Case {
        SlotTypeFields fields;
        // The ID of a slot type that already has this shortcut, or nothing. A match counts as a
        // clash when it is another type: 3 against ID 5 is refused, while 3 against ID 3 is the
        // type meeting itself.
        std::optional<long> firstMatch;
        const char* problems;
    };
    for (const Case& c : {
             // Blanks are treated differently by field: a description of two spaces passes, but a
             // shortcut of one space counts as missing and " A" as not alphanumeric. Lengths run
             // from 1 to 1440, so 1440 passes and 1441 fails, while "15m" and empty text are no
             // numbers at all and get a message of their own.
             Case{Fields("5", "Visit", "V", "15"), std::nullopt, ""},
             Case{Fields("5", "", "V", "15"), std::nullopt, "Please enter a description for this time slot.\r\n"},
             Case{Fields("5", "  ", "V", "15"), std::nullopt, ""},
             Case{Fields("5", "Visit", " ", "15"), std::nullopt, "Please enter a shortcut for this time slot.\r\n"},
             Case{Fields("5", "Visit", " A", "15"), std::nullopt, "Shortcut must be alphanumeric.\r\n"},
             Case{Fields("5", "Visit", "A", "15"), 3L, "Please choose a different shortcut.\r\n"},
             Case{Fields("3", "Visit", "A", "15"), 3L, ""},
             Case{Fields("5", "Visit", "V", "0"), std::nullopt, "Length must be greater than zero.\r\n"},
             Case{Fields("5", "Visit", "V", "1441"), std::nullopt, "Length cannot be greater than 1440.\r\n"},
             Case{Fields("5", "Visit", "V", "1440"), std::nullopt, ""},
             Case{Fields("5", "Visit", "V", "15m"), std::nullopt, "Invalid length.\r\n"},
             Case{Fields("5", "Visit", "V", ""), std::nullopt, "Invalid length.\r\n"},
             Case{Fields("5", "", "", "x"), std::nullopt,
                  "Please enter a description for this time slot.\r\nPlease enter a shortcut for this time slot.\r\n"
                  "Invalid length.\r\n"},
         }) {
        EXPECT_EQ(SlotTypeProblems(c.fields, c.firstMatch), QLatin1String(c.problems))
            << c.fields[1].toStdString() << "/" << c.fields[3].toStdString() << "/" << c.fields[5].toStdString();
    }
}

TEST(SlotTypeRules, NewIdsShortcutsAndTheDeleteQuestion)
{
    // The argument is the highest ID in use, as text. "5" gives 6, and a null string, which is
    // what an empty table has to offer, gives 0.
    EXPECT_EQ(NewSlotTypeID(QStringLiteral("5")), 6);
    EXPECT_EQ(NewSlotTypeID(QString()), 0);
    // The first argument is the description and the second the shortcut already entered. A
    // proposal needs at least two characters of description, and a shortcut that is there wins
    // over it: "Ca" with "X" stays "X".
    EXPECT_EQ(ProposedShortcut(QStringLiteral("Ca"), QString()), QStringLiteral("C"));
    EXPECT_EQ(ProposedShortcut(QStringLiteral("c"), QString()), QString()) << "one character proposes none";
    EXPECT_EQ(ProposedShortcut(QStringLiteral("Ca"), QStringLiteral("X")), QStringLiteral("X"));
    // The counts go in as appointments first, then templates. With both at zero the warning falls
    // away and the bare question is left.
    EXPECT_EQ(DeleteSlotTypeQuestion(3, 2),
              QStringLiteral("There are 3 appointments and 2 templates with this type. Pressing Yes will PURGE these "
                             "appointments. \r\nAre you sure?"));
    EXPECT_EQ(DeleteSlotTypeQuestion(0, 0), QStringLiteral("Are you sure?"));
    struct Align {
        const char *from, *to;
    };
    // Three names form a ring, so three steps lead back to the start. "..." stands for an
    // alignment outside the ring and maps to itself, so stepping never overwrites it.
    for (const Align a : {Align{"Left", "Center"}, Align{"Center", "Right"}, Align{"Right", "Left"}, Align{"...", "..."}})
        EXPECT_EQ(NextAlignmentName(QLatin1String(a.from)), QLatin1String(a.to));
}

TEST(SlotTypeRules, TheColumnListFollowsTheOrderAndSavesByID)
{
    // Each record reads ID, name, visible, print, width, alignment, order. The orders 0, 3, 3, 9
    // hold a duplicate and a value beyond the four columns, which the repair has to turn into 0 to
    // 3 without gaps.
    std::vector<AppColumnRecord> columns{{0, "Time", true, true, 1200, 0, 0},
                                         {1, "Len.", true, false, 600, 3, 3},
                                         {2, "X", false, false, 0, 6, 3},
                                         {3, "Patient", true, true, 0, 9, 9}};
    RepairColumnOrder(columns);
    std::vector<ColumnListRow> rows = ColumnListRows(columns);
    std::vector<long> ids;
    for (const ColumnListRow& r : rows)
        ids.push_back(r.id);
    // ID 1 keeps position 3. ID 2, which claimed 3 as well, and ID 3 with its 9 get the free
    // positions 1 and 2, so reading by position gives 0, 2, 3, 1.
    EXPECT_EQ(ids, (std::vector<long>{0, 2, 3, 1}));
    // Row 3 is ID 1, whose alignment 3 reads "Center". Row 2 is ID 3, whose 9 has no name and
    // shows as "...".
    EXPECT_EQ(rows[3].alignment, QStringLiteral("Center"));
    EXPECT_EQ(rows[2].alignment, QStringLiteral("..."));

    // A gap in the IDs: each row finds its own entry, none is written past the layout.
    std::vector<AppColumnRecord> gapped{{0, "A", true, true, 0, 1, 0}, {4, "B", true, true, 0, 1, 1}};
    // A row's place in the list becomes its ColumnOrder: ID 4 comes first and gets 0, ID 0 comes
    // second and gets 1. ID 9 has no entry in the layout and is dropped. The names turn back into
    // numbers, "Right" into 7 and "..." into 2.
    ApplyColumnListRows({{4, "B2", false, true, 10, "Right"}, {0, "A2", true, false, 0, "..."}, {9, "?", true, true, 0, ""}},
                        gapped);
    ASSERT_EQ(gapped.size(), 2u);
    EXPECT_EQ(gapped[1].Name, QStringLiteral("B2"));
    EXPECT_EQ(gapped[1].ColumnOrder, 0);
    EXPECT_EQ(gapped[1].Align, 7);
    EXPECT_FALSE(gapped[1].Visible);
    EXPECT_EQ(gapped[0].ColumnOrder, 1);
    EXPECT_EQ(gapped[0].Align, 2);
}

// --- SaveColumns -------------------------------------------------------------------------------

class SaveColumnsTest : public AppDetailsTest {
protected:
    // Turns the whole table into comparable text, one line per column in ID order. Null is spelled
    // out, because toString() would make it look the same as an empty name.
    static QStringList storedRows()
    {
        QStringList rows;
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select ID, Name, Visible, Print, Width, Align, ColumnOrder From appcolumns Order By ID"),
            dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            // The 7 has to match the number of fields in the Select above.
            for (int i = 0; i < 7; ++i)
                cells << (rs->Fields(i).isNull() ? QStringLiteral("Null") : rs->Fields(i).toString());
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
};

TEST_F(SaveColumnsTest, WritesTheLayoutAsItStands)
{
    LoadColumns();
    ASSERT_EQ(gAppColumnCount, 10);
    // An empty name is to be stored as Null, and the apostrophe in the next name has to reach the
    // table unharmed instead of ending a quoted SQL value.
    gAppColumns[0].Name.clear();
    gAppColumns[1].Name = QStringLiteral("Len. o'clock");
    gAppColumns[1].Visible = false;
    ASSERT_TRUE(SaveColumns());
    const QStringList rows = storedRows();
    ASSERT_EQ(rows.size(), 10);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("0|Null|"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("1|Len. o'clock|false|true|"))) << rows[1].toStdString();
    // Asks the database for the raw numbers, since storedRows() shows booleans as words: false is
    // stored as 0 and true as -1.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From appcolumns Where ID=1 And Visible=0 And Print=-1")), 1);
}

TEST_F(SaveColumnsTest, AFailureLeavesEveryStoredRowAndIsReportedOnce)
{
    LoadColumns();
    // Taken before the names change in memory, so it shows what the table must still hold after
    // the failed save.
    const QStringList before = storedRows();
    for (AppColumnRecord& c : gAppColumns)
        c.Name += QStringLiteral(" changed");
    // Refusing just the row with ID 2 lets other rows through. A save that was not undone as a
    // whole could then leave changed names beside old ones, which the comparison with the snapshot
    // would reveal.
    ASSERT_TRUE(RefuseWrites(path(QStringLiteral("medical.mdb")), QStringLiteral("appcolumns"), QStringLiteral("INSERT"),
                             QStringLiteral("NEW.ID = 2")));
    ErrorRecorder errors;
    EXPECT_FALSE(SaveColumns());
    EXPECT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.last().details.startsWith(QStringLiteral("Insert Into appcolumns"))) << errors.last().details.toStdString();
    EXPECT_EQ(storedRows(), before);

    // The list and its count are separate globals, so both are reset. Saving nothing counts as
    // success and must not empty the table.
    gAppColumns.clear();
    gAppColumnCount = 0;
    EXPECT_TRUE(SaveColumns());
    EXPECT_EQ(storedRows(), before) << "an empty layout writes nothing";
}

// --- the tabs in the dialog ------------------------------------------------------------------------

class SetupTabsTest : public AppDetailsTest {
protected:
    void SetUp() override
    {
        AppDetailsTest::SetUp();
        // Copied after the base class has set up and put back before it tears down, so changes a
        // test makes to the options don't reach the next one.
        saved = gAppBookSettings;
    }
    void TearDown() override
    {
        // A runner may hold references to a test's local variables, and those are gone once the
        // test body has returned. It is therefore removed before the forms are unloaded.
        SetModalFormRunner(nullptr);
        UnloadForm<frmAppColorPicker>();
        UnloadForm<frmAppSetup>();
        gAppBookSettings = saved;
        AppDetailsTest::TearDown();
    }
    frmAppSetup& onTab(int tab)
    {
        frmAppSetup& f = FormInstance<frmAppSetup>();
        f.Show();
        // Focus and typed keys go to the active window, so the tests that type into the boxes
        // depend on this.
        QApplication::setActiveWindow(&f);
        f.tabSetup.SetTab(tab);
        return f;
    }
    // Finds a slot type by the ID text in column 0, or gives -1 if it is not listed. The search
    // starts at row 0, as this grid has no heading row.
    static int rowOf(const frmAppSetup& f, long id)
    {
        for (int r = 0; r < f.gridTimeSlots->Rows(); ++r)
            if (f.gridTimeSlots->TextMatrix(r, 0) == QString::number(id))
                return r;
        return -1;
    }
    // Moving the grid's row is what loads a slot type into the boxes, and with an edit pending it
    // first raises the question whether to save. The ID must be listed, because rowOf() would
    // otherwise pass on -1.
    static void show(frmAppSetup& f, long id)
    {
        f.gridTimeSlots->SetRow(rowOf(f, id));
    }
    // The column name becomes part of the SQL text itself, so it has to be a plain column name
    // from the test's own code.
    static QVariant column(long id, const char* name)
    {
        return scalar(QStringLiteral("Select %1 From apptimeslots Where ID=%2").arg(QLatin1String(name)).arg(id));
    }
    AppointmentSettings saved;
};

TEST_F(SetupTabsTest, NewSlotTypesTakeTheNextIdAndTheirShortcutFromTheDescription)
{
    // With everything above 2 and the 0 removed, the added 5 is the highest ID. The new type must
    // then be 6, which shows that the numbering follows the highest ID and does not fill gaps.
    exec(QStringLiteral("Delete From apptimeslots Where ID > 2"));
    exec(QStringLiteral("Delete From apptimeslots Where ID = 0"));
    addSlotType(5, QStringLiteral("Physio"), 0, QStringLiteral("P"), 30);
    frmAppSetup& f = onTab(frmAppSetup::tabTimeSlots);
    // A new type exists just in the boxes until it is saved. Save is open during that time and New
    // is closed, so a second new type can't replace the first unsaved one.
    f.cmdTimeSlotAddNew->click();
    EXPECT_EQ(f.txtFieldsTimeSlot[0].Text(), QStringLiteral("6"));
    EXPECT_EQ(f.txtFieldsTimeSlot[1].Text(), QStringLiteral("Untitled 6"));
    EXPECT_EQ(f.txtFieldsTimeSlot[3].Text(), QString()) << "no shortcut proposed";
    EXPECT_EQ(f.txtFieldsTimeSlot[5].Text(), QStringLiteral("15"));
    EXPECT_TRUE(f.optTimeSlotType[0]->isChecked());
    EXPECT_TRUE(f.cmdTimeSlotSave->isEnabled());
    EXPECT_FALSE(f.cmdTimeSlotAddNew->isEnabled());

    // The box is emptied first because the proposal depends on the length of the description, and
    // "Untitled 6" would already be long enough.
    f.txtFieldsTimeSlot[1].SetText(QString());
    f.txtFieldsTimeSlot[1].SetFocus();
    type(f.txtFieldsTimeSlot[1], QStringLiteral("c"));
    EXPECT_EQ(f.txtFieldsTimeSlot[3].Text(), QString());
    // The second letter brings the text to two characters, and now the shortcut is proposed. The
    // box has turned the typed "ca" into "Ca", hence the capital "C".
    type(f.txtFieldsTimeSlot[1], QStringLiteral("a"));
    EXPECT_EQ(f.txtFieldsTimeSlot[1].Text(), QStringLiteral("Ca"));
    EXPECT_EQ(f.txtFieldsTimeSlot[3].Text(), QStringLiteral("C"));
    f.cmdTimeSlotSave->click();
    EXPECT_EQ(column(6, "Name").toString(), QStringLiteral("Ca"));
    EXPECT_EQ(column(6, "QuickCode").toString(), QStringLiteral("C"));
    EXPECT_TRUE(f.bSlotTypesChanged);
    EXPECT_TRUE(f.cmdTimeSlotAddNew->isEnabled());

    // An empty table lists one empty row and proposes 0.
    exec(QStringLiteral("Delete From apptimeslots"));
    // The rows were deleted behind the form's back, so the list has to be read again before the
    // next ID is worked out.
    f.LoadTimeSlots();
    EXPECT_EQ(f.gridTimeSlots->Rows(), 1);
    f.NewTimeSlot();
    EXPECT_EQ(f.txtFieldsTimeSlot[1].Text(), QStringLiteral("Untitled 0"));
    // Covers the whole test: adding, saving and reloading raise no question or message.
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(SetupTabsTest, ReservedTypesKeepTheirKindAndStay)
{
    frmAppSetup& f = onTab(frmAppSetup::tabTimeSlots);
    show(f, 2);
    ASSERT_EQ(f.txtFieldsTimeSlot[0].Text(), QStringLiteral("2"));
    ASSERT_TRUE(f.optTimeSlotType[2]->isChecked());
    // Description, shortcut, service code and colour of a reserved type may change. They are
    // filled in before the kind is touched, so the later save also shows that the refusal did not
    // throw these edits away.
    f.txtFieldsTimeSlot[1].SetText(QStringLiteral("Lunch"));
    f.txtFieldsTimeSlot[3].SetText(QStringLiteral("L"));
    f.txtFieldsTimeSlot[6].SetText(QStringLiteral("A001"));
    f.txtFieldsTimeSlot[2].SetText(QString::number(RGB(1, 2, 3)));
    // The click is answered with a message and the mark goes back to kind 2, so the save below
    // stores the type unchanged.
    f.optTimeSlotType[0]->click();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("This slot type is reserved.")});
    EXPECT_EQ(dialogs->last().icon(), vbInformation);
    EXPECT_TRUE(f.optTimeSlotType[2]->isChecked());
    f.cmdTimeSlotSave->click();
    EXPECT_EQ(column(2, "Name").toString(), QStringLiteral("Lunch"));
    EXPECT_EQ(column(2, "QuickCode").toString(), QStringLiteral("L"));
    EXPECT_EQ(column(2, "DefaultServiceCode").toString(), QStringLiteral("A001"));
    EXPECT_EQ(column(2, "Color").toLongLong(), RGB(1, 2, 3));
    EXPECT_EQ(column(2, "Type").toLongLong(), 2);

    // messages() keeps everything shown so far. Clearing it leaves just the refusal of the delete
    // to compare.
    dialogs->clear();
    f.cmdTimeSlotDelete->click();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("This slot type is required.\r\nYou may not delete it.")});
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Warning"));
    EXPECT_EQ(column(2, "ID").toLongLong(), 2);
}

TEST_F(SetupTabsTest, DeletingPurgesWhatUsesTheTypeAllOrNothing)
{
    addSlotType(7, QStringLiteral("Clinic"), 0, QStringLiteral("K"), 15);
    addSlotType(8, QStringLiteral("Unused"), 0, QStringLiteral("U"), 15);
    // Three appointments and two templates use type 7, the numbers the question has to name.
    // Appointment 14 has type 3 and must survive the purge.
    for (long id : {11, 12, 13})
        addAppointment({.id = id, .slotType = 7});
    addAppointment({.id = 14, .slotType = 3});
    addTemplate(QStringLiteral("(d)"), 0, 0, 7);
    addTemplate(QStringLiteral("(d)"), 1, 0, 7);
    frmAppSetup& f = onTab(frmAppSetup::tabTimeSlots);

    show(f, 8);
    // The answer is queued before the click, because the question is asked and answered while the
    // click is still running. Type 8 is used nowhere, so its question carries no counts.
    dialogs->answer(vbNo);
    f.cmdTimeSlotDelete->click();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("Are you sure?")});
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Confirm Delete"));

    // A failure in the second statement deletes nothing at all.
    show(f, 7);
    ASSERT_TRUE(RefuseWrites(path(QStringLiteral("medical.mdb")), QStringLiteral("apptemplates"),
                             QStringLiteral("DELETE")));
    dialogs->clear();
    dialogs->answer(vbYes);
    {
        ErrorRecorder errors;
        f.cmdTimeSlotDelete->click();
        EXPECT_EQ(errors.reports.size(), 1u);
    }
    EXPECT_EQ(dialogs->messages(),
              QStringList{QStringLiteral("There are 3 appointments and 2 templates with this type. Pressing Yes will "
                                         "PURGE these appointments. \r\nAre you sure?")});
    // The appointments are back although the refusal hit the templates, and the change flag stays
    // down because nothing was deleted in the end.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From appointments Where SlotType=7")), 3);
    EXPECT_EQ(column(7, "ID").toLongLong(), 7);
    EXPECT_FALSE(f.bSlotTypesChanged);

    // Lifts the refusal and tries again without choosing a row, as the failed delete left type 7
    // selected.
    allowWritesOn(QStringLiteral("apptemplates"), QStringLiteral("DELETE"));
    dialogs->answer(vbYes);
    f.cmdTimeSlotDelete->click();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From appointments Where SlotType=7")), 0);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From apptemplates")), 0);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From apptimeslots Where ID=7")), 0);
    // The one left is appointment 14.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From appointments")), 1);
    EXPECT_TRUE(f.bSlotTypesChanged);
    EXPECT_EQ(rowOf(f, 7), -1);
}

TEST_F(SetupTabsTest, MovingOnWithAnEditOffersToSaveItAsItStands)
{
    addSlotType(7, QStringLiteral("Clinic"), 0, QStringLiteral("K"), 15);
    frmAppSetup& f = onTab(frmAppSetup::tabTimeSlots);
    show(f, 7);
    // Emptying the description makes the edit pending. The Save button's check would refuse it,
    // but a Yes on moving to another row stores it anyway.
    f.txtFieldsTimeSlot[1].SetText(QString());
    dialogs->answer(vbYes);
    show(f, 1);
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("Save changes?")});
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Time slot changed"));
    EXPECT_TRUE(column(7, "Name").isNull()) << "no check: an empty description is Null";
    EXPECT_TRUE(f.bSlotTypesChanged);
    EXPECT_EQ(f.txtFieldsTimeSlot[0].Text(), QStringLiteral("1"));

    // Close drops a pending edit without asking.
    f.txtFieldsTimeSlot[1].SetText(QStringLiteral("Never stored"));
    // Drops the question recorded above, so that asked() can show that closing raises none.
    dialogs->clear();
    f.cmdClose.click();
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_NE(column(1, "Name").toString(), QStringLiteral("Never stored"));
}

TEST_F(SetupTabsTest, AFailedSaveKeepsTheEdit)
{
    frmAppSetup& f = onTab(frmAppSetup::tabTimeSlots);
    // Another workstation takes the next ID meanwhile.
    f.cmdTimeSlotAddNew->click();
    const long id = BoxNumber(f.txtFieldsTimeSlot[0].Text());
    // Takes the proposed ID after the dialog has put it in its box, so the dialog's own insert
    // collides with this row.
    addSlotType(id, QStringLiteral("Theirs"), 0, QStringLiteral("T"), 10);
    // A new type starts without a shortcut and the check would stop it there. With one filled in,
    // the save gets as far as the database.
    f.txtFieldsTimeSlot[3].SetText(QStringLiteral("M"));
    ErrorRecorder errors;
    f.cmdTimeSlotSave->click();
    EXPECT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(f.txtFieldsTimeSlot[1].Text(), QStringLiteral("Untitled ") + QString::number(id));
    EXPECT_TRUE(f.cmdTimeSlotSave->isEnabled()) << "still pending";
    EXPECT_TRUE(f.TimeSlotPending());
    EXPECT_FALSE(f.bSlotTypesChanged);
}

TEST_F(SetupTabsTest, TheColumnListTogglesCyclesSwapsAndSaves)
{
    // With the order equal to the ID, grid row r shows column ID r - 1, since row 0 is the
    // heading. Alignment 1 makes each row start as "Left".
    exec(QStringLiteral("Update appcolumns Set ColumnOrder=ID"));
    exec(QStringLiteral("Update appcolumns Set Align=1"));
    gAppColumnCount = 5;  // as a print of the book leaves it
    frmAppSetup& f = onTab(frmAppSetup::tabDefaultPrint);
    FlexGrid& grid = *f.gridColumns;
    // Ten stored columns and the heading make 11 rows. The dialog has to read the table again,
    // because the count set above would give it five columns.
    ASSERT_EQ(grid.Rows(), 11) << "the stored layout, not the shortened one";

    // The keys act on the current row. Column 2 holds the visible mark, and small and capital
    // letters do the same.
    grid.SetRow(1);
    const QString visible = grid.TextMatrix(1, 2);
    short key = 'v';
    f.gridColumns_KeyPress(key);
    EXPECT_NE(grid.TextMatrix(1, 2), visible);
    key = 'V';
    f.gridColumns_KeyPress(key);
    EXPECT_EQ(grid.TextMatrix(1, 2), visible) << "twice restores";
    key = 'p';
    f.gridColumns_KeyPress(key);

    // Double clicks on the alignment cell cycle it; "..." stays.
    grid.SetColWidth(5, 900);
    // Calls the mouse handlers directly, 30 twips inside the cell. The double click itself carries
    // no position, so the column has to come from the mouse events sent before it.
    const auto doubleClickAt = [&f, &grid](int row, int col) {
        grid.SetRow(row);
        float x = float(grid.ColPos(col) + 30), y = float(grid.RowPos(row) + 30);
        short button = vbLeftButton, shift = 0;
        f.gridColumns_MouseDown(button, shift, x, y);
        f.gridColumns_MouseUp(button, shift, x, y);
        f.gridColumns_DblClick();
    };
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        doubleClickAt(2, 5);
        seen << grid.TextMatrix(2, 5);
    }
    EXPECT_EQ(seen, (QStringList{"Center", "Right", "Left"}));
    grid.SetTextMatrix(3, 5, QStringLiteral("..."));
    doubleClickAt(3, 5);
    EXPECT_EQ(grid.TextMatrix(3, 5), QStringLiteral("..."));

    // Row 2 dragged onto row 5 swaps only those two.
    QStringList names;
    for (int r = 1; r < grid.Rows(); ++r)
        names << grid.TextMatrix(r, 1);
    {
        // The drag passes over row 4 on its way to row 5. Row 4 must end up where it was, which
        // tells a swap of two rows from a shift of all between them.
        short button = vbLeftButton, shift = 0;
        float x = float(grid.ColPos(1) + 30), y = float(grid.RowPos(2) + 30);
        f.gridColumns_MouseDown(button, shift, x, y);
        y = float(grid.RowPos(4) + 30);
        f.gridColumns_MouseMove(button, shift, x, y);
        y = float(grid.RowPos(5) + 30);
        f.gridColumns_MouseMove(button, shift, x, y);
        f.gridColumns_MouseUp(button, shift, x, y);
    }
    // The names start at grid row 1, so rows 2 and 5 are entries 1 and 4.
    names.swapItemsAt(1, 4);
    QStringList after;
    for (int r = 1; r < grid.Rows(); ++r)
        after << grid.TextMatrix(r, 1);
    EXPECT_EQ(after, names);

    f.cmdSaveColumns->click();
    EXPECT_TRUE(f.bColumnsChanged);
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ID, ColumnOrder, Align, Print From appcolumns Order By ColumnOrder"),
                                     dao::dbOpenForwardOnly);
    QList<long> ids, aligns;
    for (; !rs->EOF_(); rs->MoveNext()) {
        ids << rs->Fields(0).toLongLong();
        aligns << rs->Fields(2).toLongLong();
    }
    // Rows 2 and 5 held IDs 1 and 4, so after the swap ID 4 is stored in position 1 and ID 1 in
    // position 4.
    EXPECT_EQ(ids, (QList<long>{0, 4, 2, 3, 1, 5, 6, 7, 8, 9}));
    // Alignments are read by position: entry 4 is ID 1, which went through the cycle before it was
    // dragged, and entry 2 is ID 2, whose cell was set to "...".
    EXPECT_EQ(aligns[4], 1) << "Left after the cycle";
    EXPECT_EQ(aligns[2], 2) << "\"...\" is stored as 2";
    EXPECT_EQ(aligns[0], 1);
}

}  // namespace

namespace {

TEST_F(SetupTabsTest, PickColorPaintsTheSwatchUnderItsButton)
{
    addSlotType(7, QStringLiteral("Clinic"), RGB(9, 9, 9), QStringLiteral("K"), 15);
    frmAppSetup& f = onTab(frmAppSetup::tabTimeSlots);
    show(f, 7);
    int pickerTop = 0;
    // Runs in place of the modal loop while the button's click is still under way, so the picker
    // can be examined and answered from here. Cell 0, 1 holds the colour RGB(255, 235, 235)
    // expected below.
    SetModalFormRunner([&pickerTop](Form& window) {
        auto& p = static_cast<frmAppColorPicker&>(window);
        pickerTop = p.Top();
        p.gridColors.SetRow(0);
        p.gridColors.SetCol(1);
        p.cmdOK.click();
    });
    f.cmdTimeSlotPick->click();
    // The button's lower left corner in screen pixels, turned into twips because the form measures
    // its position in them.
    const QPoint corner = f.cmdTimeSlotPick->mapToGlobal(QPoint(0, f.cmdTimeSlotPick->height()));
    EXPECT_EQ(pickerTop, PixelsToTwips(corner.y()));
    EXPECT_EQ(f.lblTimeSlotColor->palette().color(QPalette::Window), VbColorToQColor(RGB(255, 235, 235)));
    EXPECT_TRUE(f.TimeSlotPending());
    f.txtFieldsTimeSlot[5].SetFocus();
    // In the length box "+" counts up instead of being typed, so the stored 15 becomes 16.
    type(f.txtFieldsTimeSlot[5], QStringLiteral("+"));
    EXPECT_EQ(f.txtFieldsTimeSlot[5].Text(), QStringLiteral("16"));
    f.cmdTimeSlotSave->click();
    EXPECT_EQ(column(7, "Color").toLongLong(), RGB(255, 235, 235));
    EXPECT_EQ(column(7, "DefaultLength").toLongLong(), 16);

    // Cancelled: the colour stays.
    SetModalFormRunner([](Form& window) { static_cast<frmAppColorPicker&>(window).cmdCancel.click(); });
    f.cmdTimeSlotPick->click();
    EXPECT_EQ(f.lblTimeSlotColor->palette().color(QPalette::Window), VbColorToQColor(RGB(255, 235, 235)));
}

TEST_F(SetupTabsTest, ViewKeysChangeOnlyTheDisplay)
{
    frmAppSetup& f = onTab(frmAppSetup::tabDefaultPrint);
    FlexGrid& grid = *f.gridColumns;
    grid.SetCol(1);
    const int width = grid.ColWidth(1);
    // Alt with an arrow key changes the width of the current column, 60 twips at a time.
    short code = vbKeyRight, alt = vbAltMask;
    f.gridColumns_KeyDown(code, alt);
    EXPECT_EQ(grid.ColWidth(1), width + 60);
    grid.SetCol(4);  // the hidden width column
    // Column 4 has no width left to take away, so the cursor moves on to column 5. That one is
    // hidden too, and the next Alt+Right brings it from 0 to 60.
    code = vbKeyLeft;
    f.gridColumns_KeyDown(code, alt);
    EXPECT_EQ(grid.Col(), 5) << "a column too narrow hands the cursor on";
    code = vbKeyRight;
    f.gridColumns_KeyDown(code, alt);
    EXPECT_EQ(grid.ColWidth(5), 60) << "the alignment column comes into view";
    f.cmdClose.click();
}

}  // namespace
