#include "core/frmWorking.h"
#include "tests/reference/CodesFixture.h"

#include <QTest>

namespace {

// The same number picks a tab, its grid, its label for an empty table and its table name, so these
// have to keep one common order.
constexpr int kServiceTab = frmCodes::tabServiceCodes;
constexpr int kQuickTab = frmCodes::tabQuickCodes;
constexpr int kDirectTab = frmCodes::tabDirectCodes;

// Reads whole columns out of the grids and works the window the way a user does, so the tests can
// speak of lines and codes.
class CodeManagerTest : public CodesTest {
protected:
    // The codes of a list's lines, in list order.
    static QStringList lines(frmCodes& f, int tab, int col = 0)
    {
        QStringList cells;
        FlexGrid& grid = f.gridCodes[tab];
        // Starts below the header row. Rows() counts that row as well, so a list of three codes
        // has four rows.
        for (int line = 1; line < grid.Rows(); ++line)
            cells << grid.TextMatrix(line, col);
        return cells;
    }
    static QStringList headers(frmCodes& f, int tab)
    {
        QStringList cells;
        for (int c = 0; c < f.gridCodes[tab].Cols(); ++c)
            cells << f.gridCodes[tab].TextMatrix(0, c);
        return cells;
    }
    static void expectSelectedLine(frmCodes& f, int tab, int line)
    {
        const FlexGrid& grid = f.gridCodes[tab];
        // A grid selection runs from Row and Col to RowSel and ColSel. Equal rows mean that a
        // single line is selected, and for the 30 columns of the service codes ColSel has to be
        // 29.
        EXPECT_EQ(grid.Row(), line);
        EXPECT_EQ(grid.RowSel(), line);
        EXPECT_EQ(grid.Col(), 0);
        EXPECT_EQ(grid.ColSel(), grid.Cols() - 1) << "selected across all columns";
    }
    // Types a search into the find box and presses Enter.
    static void find(frmCodes& f, const QString& typed)
    {
        // Emptied first so that the keys do not add to the text of an earlier search.
        f.txtFindCode->SetText(QString());
        f.txtFindCode->SetFocus();
        QTest::keyClicks(f.txtFindCode->textBox(), typed);
        QTest::keyClick(f.txtFindCode->textBox(), Qt::Key_Return);
    }
    // Deletes the selected line of the current tab, answering the question.
    void deleteSelected(frmCodes& f, int answer)
    {
        // The answer has to be waiting before the click, because the question is asked and
        // answered while the click is being handled.
        dialogs->answer(answer);
        f.cmdDelete.click();
        // value(0) gives an empty string when no message was shown, so a missing question fails
        // the comparison instead of reading past the list. A failed assertion leaves only this
        // helper; the calling test goes on.
        ASSERT_EQ(dialogs->messages().value(0), QStringLiteral("Are you sure you want to delete this code?"));
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Question"));
        // Drops the question, so a later check that nothing was asked sees only what came after
        // this delete.
        dialogs->clear();
    }
};

// --- opening -----------------------------------------------------------------------------

TEST_F(CodeManagerTest, ListsEveryColumnInTableOrderAndServiceCodesInCodeOrder)
{
    // Added out of order on purpose, so that a list in code order can only come from sorting.
    addServiceCodes({QStringLiteral("B100"), QStringLiteral("A007"), QStringLiteral("A001")});
    exec(QStringLiteral("Insert Into quickservcodes (QuickCode, Code, DiagCode, FeePercent, IsDefault, NumServ) "
                        "Values ('Q1', 'A007A,E079A', '250', 50, 'Y', 2)"));
    frmCodes& f = open();

    EXPECT_EQ(f.TitleBand(), QStringLiteral("Manage Codes"));
    EXPECT_EQ(f.Width(), 8535);
    EXPECT_EQ(f.Height(), 6390);
    EXPECT_EQ(lines(f, kServiceTab), (QStringList{"A001", "A007", "B100"}));
    EXPECT_EQ(lines(f, kServiceTab, 1), (QStringList{"Code A001", "Code A007", "Code B100"}));
    ASSERT_EQ(f.gridCodes[kServiceTab].Cols(), 30);
    // Some headers are shorter than their field names: Code stands for ServiceCode here, and Diag.
    // for DiagCode in the quick codes list. Code that needs the field name cannot take it from the
    // header.
    EXPECT_EQ(headers(f, kServiceTab).mid(0, 3), (QStringList{"Code", "Description", "FeeGeneral"}));
    EXPECT_EQ(headers(f, kServiceTab).last(), QStringLiteral("KeyWords"));
    EXPECT_EQ(f.gridCodes[kServiceTab].ColWidth(0), 600);
    EXPECT_EQ(f.gridCodes[kServiceTab].ColWidth(1), 3900);
    expectSelectedLine(f, kServiceTab, 1);

    FlexGrid& quick = f.gridCodes[kQuickTab];
    EXPECT_EQ(headers(f, kQuickTab),
              (QStringList{"QuickCode", "Code", "Diag.", "FeePercent", "IsDefault", "Description", "NumServ", "Colour",
                           "length", "NumServString"}));
    EXPECT_EQ(lines(f, kQuickTab, 1), QStringList{"A007A,E079A"});
    EXPECT_EQ(lines(f, kQuickTab, 6), QStringList{"2"});
    // A width of 0 hides the column while its text stays readable in the grid, as the line above
    // shows.
    EXPECT_EQ(quick.ColWidth(6), 0) << "NumServ is carried, not shown";
    EXPECT_EQ(quick.ColAlignment(0), flexAlignCenterCenter);
    EXPECT_EQ(quick.ColAlignment(2), flexAlignRightCenter);
    EXPECT_EQ(quick.ColAlignment(1), flexAlignLeftCenter);
    EXPECT_FALSE(IsLoaded<frmWorking>()) << "the progress window closes once the lists are read";
}

TEST_F(CodeManagerTest, EmptyTablesShowTheirMessageInsteadOfTheList)
{
    // Only this table gets a row, so one tab shows its list and the other five show their message.
    addServiceCodes({QStringLiteral("A001")});
    frmCodes& f = open();
    const char* tags[] = {"OHIP service codes", "quick codes", "direct service codes", "quick diagnostic codes",
                          "quick facility codes", "quick city codes"};
    for (int tab = 0; tab < frmCodes::kTabCount; ++tab) {
        // Read before the tab is brought to the front: the labels have their texts once the window
        // is open, even on the tab whose list has rows.
        EXPECT_EQ(f.lblNoCodes[tab].text(), QStringLiteral("There are no %1 entered yet.\nTo add a new one, click the "
                                                           "'Add New' button below.")
                                                .arg(QString::fromLatin1(tags[tab])));
        // Visibility is asked only after switching, since the Have Disk and Open buttons depend on
        // the tab in front.
        f.tabCodes.SetTab(tab);
        const bool hasRows = tab == kServiceTab;
        EXPECT_EQ(f.gridCodes[tab].isVisible(), hasRows) << tab;
        EXPECT_EQ(f.lblNoCodes[tab].isVisible(), !hasRows) << tab;
        EXPECT_EQ(f.cmdHaveDisk.isVisible(), tab == kServiceTab) << tab;
        // Compares tab numbers, so the button belongs to the direct codes tab and those before it.
        // Reordering the tabs would change where it shows.
        EXPECT_EQ(f.cmdOpen.isVisible(), tab <= kDirectTab) << tab;
    }
}

TEST_F(CodeManagerTest, NoServiceCodesHidesTheFindRow)
{
    frmCodes& f = open();
    EXPECT_FALSE(f.gridCodes[kServiceTab].isVisible());
    EXPECT_FALSE(f.txtFindCode->isVisible());
    EXPECT_FALSE(f.lblFindCode->isVisible());
    EXPECT_TRUE(f.lblNoCodes[kServiceTab].isVisible());
    EXPECT_TRUE(f.lblNoCodes[kServiceTab].text().startsWith(QStringLiteral("There are no OHIP service codes entered")));
}

TEST_F(CodeManagerTest, AdjustAnaesthShowsOnlyWithItsSetting)
{
    EXPECT_FALSE(open().cmdAdjustCode.isVisible());
    // The setting takes effect when the window is loaded, so the first window has to go before the
    // second one can show the button.
    UnloadForm<frmCodes>();
    SaveSetting(gAppName, QStringLiteral("Options"), QStringLiteral("EnableAna"), QStringLiteral("1"));
    EXPECT_TRUE(open().cmdAdjustCode.isVisible());
}

TEST_F(CodeManagerTest, AnUnreadableTableIsReportedAndTheWindowStaysOpen)
{
    // Dropped before opening, so reading this list fails while the others can still be read. One
    // report is expected, and the progress window has to close on this path too.
    exec(QStringLiteral("Drop Table quickdiagcodes"));
    frmCodes& f = open();
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.clear();
    EXPECT_TRUE(f.Loaded());
    EXPECT_FALSE(IsLoaded<frmWorking>());
}

// --- access --------------------------------------------------------------------------------

TEST_F(CodeManagerTest, BelowTheMasterLevelTheWindowIsRefusedAndNothingIsWritten)
{
    // One row in each of two tables gives the counts at the end something to lose.
    addServiceCodes({QStringLiteral("A001")});
    exec(QStringLiteral("Insert Into quickservcodes (QuickCode, Code) Values ('Q1', 'A001A')"));
    // Levels 2 and 4 are both refused, while level 0 opens the window below.
    for (long level : {2L, 4L}) {
        gAccessLevel = level;
        frmCodes& f = open();
        EXPECT_FALSE(f.isVisible()) << level;
        EXPECT_TRUE(f.Loaded()) << "hidden, not unloaded";
        ASSERT_EQ(dialogs->messages(),
                  QStringList{QStringLiteral("You cannot access this feature.\r\n\r\nIt requires the [Master] password")});
        EXPECT_EQ(dialogs->last().icon(), int(vbCritical));
        dialogs->clear();
        EXPECT_FALSE(f.bQuickCodesChanged || f.bDirectCodesChanged || f.bFacilityCodesChanged);
        // The refused window is hidden but still loaded. Unloading it makes the next open() go
        // through the access check with a new window.
        UnloadForm<frmCodes>();
    }
    EXPECT_EQ(count(QStringLiteral("servicecodes")), 1);
    EXPECT_EQ(count(QStringLiteral("quickservcodes")), 1);

    gAccessLevel = 0;
    EXPECT_TRUE(open().isVisible());
    EXPECT_TRUE(dialogs->asked().empty());
}

// --- finding a service code ----------------------------------------------------------------

TEST_F(CodeManagerTest, FindSelectsTheFirstCodeNotBeforeTheText)
{
    addServiceCodes({QStringLiteral("A001"), QStringLiteral("A007"), QStringLiteral("A008"), QStringLiteral("B100"),
                     QStringLiteral("Z999")});
    frmCodes& f = open();
    const struct {
        const char* typed;
        int line;
    } cases[] = {
        {"a00", 1},    // typed in lower case, searched in capitals
        {"A007", 2},
        {"A007A", 2},  // the suffix letter is not part of the stored code
        {"a0075", 2},
        {"A002", 2},
        {"A0080", 3},
        {"B", 4},
        {"ZZZZ", 5},   // past the last code: the last line
        {"", 1},
    };
    for (const auto& c : cases) {
        f.gridCodes[kServiceTab].SetRow(3);  // somewhere else first
        find(f, QString::fromLatin1(c.typed));
        expectSelectedLine(f, kServiceTab, c.line);
        // Enter hands the focus to the list, so the next search enters the find box anew.
        EXPECT_EQ(QApplication::focusWidget(), &f.gridCodes[kServiceTab]) << c.typed;
    }
    // The box keeps what was typed, in capitals, and selects it all when
    // it is visited again.
    find(f, QStringLiteral("a007b"));
    EXPECT_EQ(f.txtFindCode->Text(), QStringLiteral("A007B"));
    f.txtFindCode->SetFocus();
    // All five typed characters are kept and selected, although the search used only four of them.
    EXPECT_EQ(f.txtFindCode->SelLength(), 5);
}

TEST_F(CodeManagerTest, FindScrollsALineOutOfSightToTheTop)
{
    QStringList codes;
    for (int n = 1; n <= 300; ++n)
        codes << QStringLiteral("A%1").arg(n, 3, 10, QLatin1Char('0'));
    addServiceCodes(codes);
    frmCodes& f = open();
    FlexGrid& grid = f.gridCodes[kServiceTab];
    find(f, QStringLiteral("A200"));
    expectSelectedLine(f, kServiceTab, 200);
    EXPECT_EQ(grid.TopRow(), 200);
    // A line already in sight does not scroll the list.
    find(f, QStringLiteral("A202"));
    // A202 is only two lines below the top line, so it is selected where it stands.
    EXPECT_EQ(grid.TopRow(), 200);
    expectSelectedLine(f, kServiceTab, 202);
}

TEST_F(CodeManagerTest, ALetterTypedInTheServiceCodeListContinuesInTheFindBox)
{
    addServiceCodes({QStringLiteral("A001"), QStringLiteral("B100"), QStringLiteral("B200")});
    frmCodes& f = open();
    FlexGrid& grid = f.gridCodes[kServiceTab];
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_B);
    EXPECT_EQ(f.txtFindCode->Text(), QStringLiteral("B"));
    EXPECT_EQ(QApplication::focusWidget(), f.txtFindCode->textBox());
    EXPECT_EQ(f.txtFindCode->SelStart(), 1);
    EXPECT_EQ(f.txtFindCode->SelLength(), 0) << "the typed letter is not selected";
    QTest::keyClicks(f.txtFindCode->textBox(), QStringLiteral("2"));
    QTest::keyClick(f.txtFindCode->textBox(), Qt::Key_Return);
    expectSelectedLine(f, kServiceTab, 3);
    // Leaving the box makes it select its text on the next visit again.
    EXPECT_TRUE(f.txtFindCode->SelectOnFocus());
}

TEST_F(CodeManagerTest, OtherListsIgnoreLetters)
{
    addServiceCodes({QStringLiteral("A001")});
    exec(QStringLiteral("Insert Into quickdiagcodes (QuickCode, DiagCode) Values ('D1', '250')"));
    frmCodes& f = open();
    f.tabCodes.SetTab(frmCodes::tabQuickDiagCodes);
    FlexGrid& grid = f.gridCodes[frmCodes::tabQuickDiagCodes];
    grid.setFocus();
    // The find box searches service codes only, so a letter typed in another list must neither
    // reach it nor move the focus.
    QTest::keyClick(&grid, Qt::Key_B);
    EXPECT_EQ(f.txtFindCode->Text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), &grid);
}

// --- deleting ------------------------------------------------------------------------------------

TEST_F(CodeManagerTest, DeleteAnsweredNoChangesNothing)
{
    addServiceCodes({QStringLiteral("A001"), QStringLiteral("A007")});
    frmCodes& f = open();
    // Answering No has to leave all three alone: the table, the lines shown and the count.
    deleteSelected(f, vbNo);
    EXPECT_EQ(count(QStringLiteral("servicecodes")), 2);
    EXPECT_EQ(lines(f, kServiceTab), (QStringList{"A001", "A007"}));
    EXPECT_EQ(f.CodeCount(kServiceTab), 2);
}

TEST_F(CodeManagerTest, DeletingRemovesTheSelectedLineAndItsRow)
{
    addServiceCodes({QStringLiteral("A001"), QStringLiteral("A007"), QStringLiteral("A008")});
    frmCodes& f = open();
    f.gridCodes[kServiceTab].SetRow(2);
    deleteSelected(f, vbYes);
    EXPECT_EQ(column(QStringLiteral("Select ServiceCode From servicecodes Order By ServiceCode")),
              (QStringList{"A001", "A008"}));
    EXPECT_EQ(lines(f, kServiceTab), (QStringList{"A001", "A008"}));
    expectSelectedLine(f, kServiceTab, 2);
    // The last line: the line before it is selected next.
    deleteSelected(f, vbYes);
    EXPECT_EQ(lines(f, kServiceTab), QStringList{"A001"});
    expectSelectedLine(f, kServiceTab, 1);
}

TEST_F(CodeManagerTest, DeletingTheOnlyRowShowsTheEmptyMessage)
{
    exec(QStringLiteral("Insert Into servicecodesdirect (ServiceCode, Description, Fee) Values ('00001', 'Note', 25)"));
    frmCodes& f = open();
    f.tabCodes.SetTab(kDirectTab);
    ASSERT_TRUE(f.gridCodes[kDirectTab].isVisible());
    // Removing the last row has to switch the tab from its list to its message at once, without
    // the window being opened again.
    deleteSelected(f, vbYes);
    EXPECT_EQ(count(QStringLiteral("servicecodesdirect")), 0);
    EXPECT_FALSE(f.gridCodes[kDirectTab].isVisible());
    EXPECT_TRUE(f.lblNoCodes[kDirectTab].isVisible());
    // A hidden list has nothing to delete: no question.
    f.cmdDelete.click();
    // deleteSelected cleared the earlier question, so any entry here would come from this click.
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(CodeManagerTest, OfTwoQuickCodesWithOneCodeTheSelectedOneGoes)
{
    // Both rows carry the quick code AB, and this table has no primary key to tell them apart.
    // Deleting by the quick code alone would remove both, so the line has to lead to its own row.
    exec(QStringLiteral("Insert Into quickservcodes (QuickCode, Code, IsDefault) Values ('AB', 'A001A', 'N')"));
    exec(QStringLiteral("Insert Into quickservcodes (QuickCode, Code, IsDefault) Values ('AB', 'A007A', 'N')"));
    exec(QStringLiteral("Insert Into quickservcodes (QuickCode, Code, IsDefault) Values ('CD', 'A008A', 'N')"));
    frmCodes& f = open();
    f.tabCodes.SetTab(kQuickTab);
    f.gridCodes[kQuickTab].SetRow(2);
    deleteSelected(f, vbYes);
    EXPECT_EQ(column(QStringLiteral("Select Code From quickservcodes")), (QStringList{"A001A", "A008A"}));
    EXPECT_EQ(lines(f, kQuickTab, 1), (QStringList{"A001A", "A008A"}));
    // The remaining line of that code still addresses its own row.
    f.gridCodes[kQuickTab].SetRow(1);
    deleteSelected(f, vbYes);
    EXPECT_EQ(column(QStringLiteral("Select Code From quickservcodes")), QStringList{"A008A"});
    EXPECT_EQ(lines(f, kQuickTab, 1), QStringList{"A008A"});
}

TEST_F(CodeManagerTest, CloseKeepsExactlyTheFlagsOfWhatChanged)
{
    // One row in each table; deleting it on its tab sets that tab's flag only.
    addServiceCodes({QStringLiteral("A001")});
    exec(QStringLiteral("Insert Into quickservcodes (QuickCode, Code) Values ('Q1', 'A001A')"));
    exec(QStringLiteral("Insert Into servicecodesdirect (ServiceCode, Description, Fee) Values ('00001', 'Note', 25)"));
    exec(QStringLiteral("Insert Into quickdiagcodes (QuickCode, DiagCode) Values ('D1', '250')"));
    exec(QStringLiteral("Insert Into quickfaccodes (QuickCode, FacilityNum, Description) Values ('H1', '1234', 'H')"));
    exec(QStringLiteral("Insert Into quickcitycodes (QuickCode, City, IsDefault) Values ('K', 'Kingston', 'N')"));
    // Gives the three flags expected after a delete on each tab. Only the quick codes and direct
    // codes tabs raise one, and each raises just its own.
    const struct {
        int tab;
        bool quick, direct, facility;
    } cases[] = {
        {frmCodes::tabServiceCodes, false, false, false},
        {frmCodes::tabQuickCodes, true, false, false},
        {frmCodes::tabDirectCodes, false, true, false},
        {frmCodes::tabQuickDiagCodes, false, false, false},
        // A deleted facility code does not refresh the facility lists.
        {frmCodes::tabFacilityCodes, false, false, false},
        {frmCodes::tabCityCodes, false, false, false},
    };
    for (const auto& c : cases) {
        // Each round opens a new window on the same tables, so the flags start clear while the
        // rows deleted in earlier rounds stay gone.
        frmCodes& f = open();
        EXPECT_FALSE(f.bQuickCodesChanged || f.bDirectCodesChanged || f.bFacilityCodesChanged) << "clear when opened";
        f.tabCodes.SetTab(c.tab);
        deleteSelected(f, vbYes);
        // TableName takes the tab number, which shows that the delete reached the table belonging
        // to that tab.
        EXPECT_EQ(count(frmCodes::TableName(c.tab)), 0) << c.tab;
        EXPECT_EQ(f.bQuickCodesChanged, c.quick) << c.tab;
        EXPECT_EQ(f.bDirectCodesChanged, c.direct) << c.tab;
        EXPECT_EQ(f.bFacilityCodesChanged, c.facility) << c.tab;
        f.cmdClose.click();
        EXPECT_FALSE(IsLoaded<frmCodes>()) << c.tab;
        // Qt carries out a deleteLater() only when control returns to an event loop, which does
        // not happen inside this loop. Handling those events here gets rid of the closed window
        // before the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(CodeManagerTest, AFailedDeleteIsReportedAndKeepsTheLine)
{
    exec(QStringLiteral("Insert Into quickdiagcodes (QuickCode, DiagCode) Values ('D1', '250')"));
    exec(QStringLiteral("Insert Into quickdiagcodes (QuickCode, DiagCode) Values ('D2', '401')"));
    frmCodes& f = open();
    f.tabCodes.SetTab(frmCodes::tabQuickDiagCodes);
    // Dropped after opening, so the list is filled but the delete itself has to fail.
    exec(QStringLiteral("Drop Table quickdiagcodes"));
    deleteSelected(f, vbYes);
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.clear();
    // The line may leave the grid only once its row is gone from the table, so a failed delete
    // keeps both the lines and the count.
    EXPECT_EQ(lines(f, frmCodes::tabQuickDiagCodes), (QStringList{"D1", "D2"}));
    EXPECT_EQ(f.CodeCount(frmCodes::tabQuickDiagCodes), 2);
    EXPECT_TRUE(f.isVisible());
}

// --- re-reading ----------------------------------------------------------------------------------

TEST_F(CodeManagerTest, ServiceCodesAreReadAgainInCodeOrder)
{
    addServiceCodes({QStringLiteral("B100"), QStringLiteral("A007")});
    frmCodes& f = open();
    // These rows go into the table behind the open window, which does not know of them until it
    // reads again.
    addServiceCodes({QStringLiteral("A050"), QStringLiteral("A001")});
    f.ReReadServiceCodes();
    EXPECT_EQ(lines(f, kServiceTab), (QStringList{"A001", "A007", "A050", "B100"}));
    // Reading again replaces the old lines. Had it added to them, the count would be 2 + 4 = 6.
    EXPECT_EQ(f.CodeCount(kServiceTab), 4);
    // Laid out as when the window opened.
    EXPECT_EQ(f.gridCodes[kServiceTab].ColWidth(0), 600);
    EXPECT_EQ(f.gridCodes[kServiceTab].ColWidth(1), 3900);
    // Lines read again address their rows.
    find(f, QStringLiteral("A050"));
    f.cmdDelete.setFocus();
    deleteSelected(f, vbYes);
    EXPECT_EQ(column(QStringLiteral("Select ServiceCode From servicecodes Order By ServiceCode")),
              (QStringList{"A001", "A007", "B100"}));
}

}  // namespace
