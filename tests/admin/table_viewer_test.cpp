// The table viewer: statement edits, filter literals, the grid over the
// result set, the pop-up menu, the column chooser, keys, export and access.
#include "admin/TableViewer.h"
#include "core/frmWorking.h"
#include "tests/admin/AdminFixture.h"
#include "tests/support/PrintedLayout.h"
#include "tests/support/RecordingPrinter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <map>
#include <gtest/gtest.h>

// Checks the table viewer at two levels. The first cases call its free functions on plain strings
// and numbers, with no form open: statement edits, filter literals, menu captions, print widths
// and column narrowing. The fixture cases drive the frmTable form over table x or one they create,
// then read the statement back from txtSQL, the rows from the grid and a refusal from lblError,
// the recorded errors or the dialogs. Dialog answers are scripted, so each has to be queued before
// the call that will ask for it.
TEST(TableViewerRules, SortsReplaceFiltersAddUpAndTheSortStaysLast)
{
    const QString base = QStringLiteral("Select * From x");
    const QString once = AddOrder(base, QStringLiteral("Order By id Asc"));
    EXPECT_EQ(once, QStringLiteral("Select * From x Order By id Asc"));
    // The statement already carries a sort, and the new one takes its place; a second Order By
    // clause would not be valid SQL.
    EXPECT_EQ(AddOrder(once, QStringLiteral("Order By name Desc")), QStringLiteral("Select * From x Order By name Desc"));

    // Starts from the sorted statement on purpose: the condition has to go in front of Order By,
    // not at the end of the string.
    const QString filtered = AddWhere(once, QStringLiteral("name='a'"));
    EXPECT_EQ(filtered, QStringLiteral("Select * From x Where name='a' Order By id Asc"));
    EXPECT_EQ(AddWhere(filtered, QStringLiteral("id<>2")),
              QStringLiteral("Select * From x Where name='a' And id<>2 Order By id Asc"));
    EXPECT_EQ(AddWhere(base, QStringLiteral("id=1")), QStringLiteral("Select * From x Where id=1"));
}

TEST(TableViewerRules, FilterValuesAreAlwaysLiterals)
{
    // The field type decides the form of the literal. Text and memo are quoted with inner quotes
    // doubled, and dates go through DateValue. A number or boolean stays bare only when the cell
    // reads as one, so "12" stays 12 while "$1.00" and "1 or 1=1" become quoted text that cannot
    // add a condition.
    const struct {
        dao::DataTypeEnum type;
        const char* cell;
        const char* literal;
    } cases[] = {
        {dao::dbText, "O'Brien", "'O''Brien'"},
        {dao::dbText, "", "''"},
        {dao::dbMemo, "1 or 1=1", "'1 or 1=1'"},
        {dao::dbMemo, "x') or ('1'='1", "'x'') or (''1''=''1'"},
        {dao::dbDate, "2005/03/01", "DateValue('2005/03/01')"},
        {dao::dbDate, "it's", "DateValue('it''s')"},
        {dao::dbLong, "12", "12"},
        {dao::dbDouble, "-1.5", "-1.5"},
        {dao::dbLong, "", ""},  // left without a value: the engine refuses it
        {dao::dbLong, "1 or 1=1", "'1 or 1=1'"},
        {dao::dbCurrency, "$1.00", "'$1.00'"},
        {dao::dbBoolean, "True", "True"},
        {dao::dbBoolean, "1 or 1=1", "'1 or 1=1'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilterLiteral(c.type, QString::fromLatin1(c.cell)), QString::fromLatin1(c.literal)) << c.cell;
    // The last argument picks the comparison: false gives the excluding form with <>.
    EXPECT_EQ(FilterCondition(QStringLiteral("name"), dao::dbText, QStringLiteral("a"), false),
              QStringLiteral("name<>'a'"));
}

TEST(TableViewerRules, ChooserPopupPrintAndNarrowing)
{
    // An empty column list means no choice was made, so the statement comes back as it was, Where
    // clause included.
    EXPECT_EQ(ChooserStatement(QStringLiteral("Select * From x Where id=1"), {}),
              std::optional<QString>(QStringLiteral("Select * From x Where id=1")));
    EXPECT_EQ(ChooserStatement(QStringLiteral("Select * From x"), {QStringLiteral("id"), QStringLiteral("name")}),
              std::optional<QString>(QStringLiteral("SELECT id, name From x")));
    // There is no From to keep behind the new column list, so no statement can be built and the
    // result is empty.
    EXPECT_EQ(ChooserStatement(QStringLiteral("x"), {QStringLiteral("id")}), std::nullopt);

    // An empty cell is shown as <empty> without quotes, which keeps it apart from a real value,
    // shown in quotes below.
    EXPECT_EQ(PopupCaptions(QStringLiteral("name"), QString()),
              QStringList({"Sort by name &Forward", "Sort by name &Backward", "&Only show records with <empty>",
                           "Show &all records except <empty>"}));
    EXPECT_EQ(PopupShownValue(QStringLiteral("a")), QStringLiteral("\"a\""));

    // Hidden and hair-thin columns are not printed; the rest share 1000 - 15 each.
    const std::vector<ViewerPrintColumn> columns = ViewerPrintColumns({1000, 0, 30, 3000}, {false, false, false, true});
    // Of the four grid columns, those of width 0 and 30 drop out. This has to be an ASSERT because
    // the lines below index both entries.
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].gridColumn, 0);
    EXPECT_EQ(columns[0].width, 243);  // 970 x 1000 / 4000, rounded
    EXPECT_EQ(columns[0].start, 0);
    EXPECT_EQ(columns[1].gridColumn, 3);
    // 970 x 3000 / 4000 is 727.5, rounded up. The 970 is the page width less 15 for each of the
    // two printed columns, and the 4000 adds up only their grid widths.
    EXPECT_EQ(columns[1].width, 728);
    // The first column's width of 243 plus its gap of 15.
    EXPECT_EQ(columns[1].start, 258);
    EXPECT_EQ(columns[1].alignment, 1);

    // One step takes off 60 and stops at 0. 200 becomes 140 and 61 becomes 1, both keeping the
    // current column. A column that reaches 0 hands it to the next one, the last column hands it
    // to the one before, and a lone column keeps it.
    const struct {
        int width, column, count, newWidth, current;
    } narrow[] = {{200, 0, 3, 140, 0}, {61, 1, 3, 1, 1}, {60, 0, 3, 0, 1}, {40, 2, 3, 0, 1}, {60, 0, 1, 0, 0}};
    for (const auto& n : narrow) {
        const NarrowedColumn r = NarrowColumn(n.width, n.column, n.count);
        EXPECT_EQ(r.width, n.newWidth) << n.width << " at " << n.column;
        EXPECT_EQ(r.current, n.current) << n.width << " at " << n.column;
    }
}

// Drives the form through its own event handlers, as a user's clicks and keys would. The helpers
// assume table x with the columns id, name, born and notes, in that order, which is what the
// column numbers in the cases refer to.
class TableViewerTest : public AdminTest {
protected:
    frmTable& viewer() { return FormInstance<frmTable>(); }

    // Right-clicks the cell and picks the item.
    void pick(int col, long row, int item)
    {
        // The item is an index into the menu's choices. It is queued first because the menu asks
        // for its answer inside the right-click call.
        dialogs->answer(item);
        viewer().grid_RightClick(col, row);
    }

    void fillPeople()
    {
        // Row 1 gets the awkward values: a quote in its name, a date, and notes that read like a
        // condition. The other rows share different notes, so a filter that went wrong shows up in
        // the row count.
        fill({"O'Brien", "Smith", "Jones"});
        gMainDb->Execute(QStringLiteral("UPDATE x SET born=?, notes='1 or 1=1' WHERE id=1"),
                         {QDate(2005, 3, 1)}, dao::dbFailOnError);
        exec(QStringLiteral("UPDATE x SET notes='other' WHERE id>1"));
    }
};

TEST_F(TableViewerTest, AnEmptyResultShowsTheFieldNamesOnly)
{
    frmTable& f = viewer();
    EXPECT_EQ(f.Caption(), QStringLiteral("Database Viewer SQL Facility    Hit \"Alt E\" to Export"));
    EXPECT_TRUE(f.txtSQL.ListCount() > 1);
    EXPECT_EQ(f.txtSQL.List(f.txtSQL.ListCount() - 1),
              QStringLiteral("Select * From claims C,Items I Where C.ClaimID=I.ClaimID"));
    f.OpenSQL(QStringLiteral("Select * From x"));
    EXPECT_FALSE(f.grid.isHidden());
    // Rows counts the heading row too, so 1 means no records; three records give 4 further down.
    EXPECT_EQ(f.Rows(), 1);
    ASSERT_EQ(f.Cols(), 4);
    EXPECT_EQ(f.TextMatrix(0, 0), QStringLiteral("id"));
    EXPECT_EQ(f.TextMatrix(0, 3), QStringLiteral("notes"));
    EXPECT_EQ(f.datCaption.text(), QStringLiteral("0/0"));

    fill({"a", "b", "c"});
    f.OpenSQL(QStringLiteral("Select * From x Order By id"));
    EXPECT_EQ(f.Rows(), 4);
    EXPECT_EQ(f.TextMatrix(3, 1), QStringLiteral("c"));
    EXPECT_EQ(f.datCaption.text(), QStringLiteral("1/3"));
    // The record number counts from 0 while the caption counts from 1, so 2 is shown as 3/3.
    f.MoveToRecord(2);
    EXPECT_EQ(f.datCaption.text(), QStringLiteral("3/3"));
}

TEST_F(TableViewerTest, StatementsThatChangeDataAreRefusedAndChangeNothing)
{
    fill({"a", "b"});
    frmTable& f = viewer();
    // SELECT INTO is here because it begins like a query yet creates a table. The last statement
    // is a plain query that fails, and it has to end in the same state as the refused ones.
    for (const char* statement : {"DELETE FROM x", "UPDATE x SET name='z'", "DROP TABLE x", "SELECT * INTO y FROM x",
                                  "Select * From nosuch"}) {
        f.OpenSQL(QString::fromLatin1(statement));
        EXPECT_TRUE(f.grid.isHidden()) << statement;
        // The waiting text must have given way to the reason for the refusal.
        EXPECT_NE(f.lblError.text(), QStringLiteral("Please wait...")) << statement;
        EXPECT_FALSE(f.lblError.text().isEmpty()) << statement;
        EXPECT_EQ(f.txtSQL.Text(), QString::fromLatin1(statement)) << "the statement stays in the box";
    }
    // Covers three statements at once: a delete or a rename would lower the count, and a dropped
    // table would make the query itself fail.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From x Where name<>'z'")), 2);
    EXPECT_FALSE(gMainDb->TableExists(QStringLiteral("y")));
}

TEST_F(TableViewerTest, ThePopupSortsAndFiltersByTheClickedCell)
{
    fillPeople();
    frmTable& f = viewer();
    f.OpenSQL(QStringLiteral("Select * From x"));
    pick(0, 1, 3);
    // The menu's answers are positions in this list: 3 and 4 sort forward and backward, 6 keeps
    // the matching records and 7 leaves them out.
    const AskedDialog menu = dialogs->asked().back();
    ASSERT_EQ(menu.choices.size(), 8);
    EXPECT_EQ(menu.choices[3], QStringLiteral("Sort by id &Forward"));
    EXPECT_EQ(menu.choices[6], QStringLiteral("&Only show records with \"1\""));
    EXPECT_EQ(f.txtSQL.Text(), QStringLiteral("Select * From x Order By id Asc"));
    pick(1, 1, 4);
    EXPECT_EQ(f.txtSQL.Text(), QStringLiteral("Select * From x Order By name Desc"));
    EXPECT_EQ(f.TextMatrix(1, 1), QStringLiteral("Smith"));

    // Row 2 is O'Brien now: the quote is doubled and the sort stays last.
    EXPECT_EQ(f.TextMatrix(2, 1), QStringLiteral("O'Brien"));
    pick(1, 2, 7);
    EXPECT_EQ(f.txtSQL.Text(), QStringLiteral("Select * From x Where name<>'O''Brien' Order By name Desc"));
    // The heading row plus Smith and Jones.
    EXPECT_EQ(f.Rows(), 3);
    pick(1, 1, 6);
    EXPECT_EQ(f.txtSQL.Text(),
              QStringLiteral("Select * From x Where name<>'O''Brien' And name='Smith' Order By name Desc"));
    EXPECT_EQ(f.Rows(), 2);
}

TEST_F(TableViewerTest, MemoAndDateCellsAreFilteredAsLiterals)
{
    fillPeople();
    frmTable& f = viewer();
    f.OpenSQL(QStringLiteral("Select * From x Order By id"));
    pick(3, 1, 6);
    EXPECT_EQ(f.txtSQL.Text(), QStringLiteral("Select * From x Where notes='1 or 1=1' Order By id"));
    EXPECT_FALSE(f.grid.isHidden()) << f.lblError.text().toStdString();
    // The heading row and record 1. Put in without quotes, the notes would read as "1 or 1=1" and
    // match all three records.
    EXPECT_EQ(f.Rows(), 2) << "a stored value never becomes SQL text";

    // Read before the pick, which reloads the grid. Comparing with the cell's own text keeps the
    // check free of any one date format.
    const QString born = f.TextMatrix(1, 2);
    pick(2, 1, 6);
    EXPECT_TRUE(f.txtSQL.Text().contains(QStringLiteral("born=DateValue('") + born + QStringLiteral("')")));
    EXPECT_FALSE(f.grid.isHidden()) << f.lblError.text().toStdString();
    EXPECT_EQ(f.Rows(), 2);

    // An empty number cell keeps the refused statement, shown in lblError.
    exec(QStringLiteral("INSERT INTO x (name) VALUES ('noid')"));
    f.OpenSQL(QStringLiteral("Select * From x Where name='noid'"));
    // The new row has no id, so the filter's literal is empty and the condition ends after the
    // equals sign.
    pick(0, 1, 6);
    EXPECT_EQ(dialogs->asked().back().choices[6], QStringLiteral("&Only show records with <empty>"));
    EXPECT_TRUE(f.grid.isHidden());
    EXPECT_FALSE(f.lblError.text().isEmpty());
}

TEST_F(TableViewerTest, APopupItemBeforeAnyResultIsReported)
{
    frmTable& f = viewer();
    // No statement has been opened, so there is nothing to sort; the pick must leave exactly one
    // recorded error.
    pick(0, 0, 3);
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.clear();
    f.cmdColumns_Click();
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.clear();
    EXPECT_TRUE(f.fraColumns.isHidden());
}

TEST_F(TableViewerTest, TheColumnChooserRewritesTheColumnList)
{
    fill({"a"});
    frmTable& f = viewer();
    f.OpenSQL(QStringLiteral("Select * From x"));
    f.cmdColumns_Click();
    ASSERT_EQ(f.chkColumn.size(), 4u);
    EXPECT_EQ(f.chkColumn[2]->text(), QStringLiteral("born"));
    // The top frame is disabled while the chooser is open, and cmdOK_Click enables it again even
    // when nothing was chosen.
    EXPECT_FALSE(f.fraTop.isEnabled());
    f.chkUnCheck_Click();
    f.cmdOK_Click();
    EXPECT_EQ(f.txtSQL.Text(), QStringLiteral("Select * From x")) << "nothing checked: unchanged";
    EXPECT_TRUE(f.fraTop.isEnabled());
    EXPECT_EQ(f.Cols(), 4);

    f.cmdColumns_Click();
    ASSERT_EQ(f.chkColumn.size(), 4u) << "the boxes are made again, not added";
    // Boxes follow the grid's column order, so clearing 0 and 2 drops id and born.
    f.chkColumn[0]->setChecked(false);
    f.chkColumn[2]->setChecked(false);
    f.cmdOK_Click();
    EXPECT_EQ(f.txtSQL.Text(), QStringLiteral("SELECT name, notes From x"));
    EXPECT_EQ(f.Cols(), 2);
}

TEST_F(TableViewerTest, KeysSizeColumnsAndTheFont)
{
    fill({"a", "b"});
    frmTable& f = viewer();
    f.OpenSQL(QStringLiteral("Select * From x"));
    // Exactly one step wide, so a single key press hides the column and moves the current one on
    // to column 1.
    f.SetColWidth(0, 60);
    f.SetCurrentCol(0);
    short key = vbKeyLeft, shift = 4;
    f.grid_KeyDown(key, shift);
    // The key is passed by reference, and zero marks it as used. That is why it is set again
    // before each call.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(f.ColWidth(0), 0);
    EXPECT_EQ(f.CurrentCol(), 1);

    const int width = f.ColWidth(1);
    key = vbKeyRight;
    f.grid_KeyDown(key, shift);
    EXPECT_EQ(f.ColWidth(1), width + 60);
    key = vbKeyRight, shift = 5;  // Alt with Shift is not Alt alone
    f.grid_KeyDown(key, shift);
    // The key comes back untouched, which shows the handler passed it over.
    EXPECT_EQ(key, vbKeyRight);
    EXPECT_EQ(f.ColWidth(1), width + 60);

    QFont font = f.grid.font();
    // At one point the subtract key has to leave the size alone; the add key then raises it to 2.
    font.setPointSizeF(1);
    f.grid.setFont(font);
    key = vbKeySubtract, shift = 0;
    f.grid_KeyDown(key, shift);
    EXPECT_EQ(f.FontSize(), 1.0);
    key = vbKeyAdd, shift = 2;
    f.grid_KeyDown(key, shift);
    EXPECT_EQ(f.FontSize(), 2.0);
    key = vbKeyDown, shift = 4;
    f.grid_KeyDown(key, shift);
    EXPECT_GT(f.RowHeightMin(), 0);
}

TEST_F(TableViewerTest, ExportWritesEveryColumnQuotedWhereNeededForTheUserOnly)
{
    fill({"a,b", "say \"hi\""});
    frmTable& f = viewer();
    f.OpenSQL(QStringLiteral("Select id, name From x Order By id"));
    f.SetColWidth(0, 0);  // hidden columns are exported
    const QString file = path(QStringLiteral("out.csv"));
    // Two answers in the order they are asked for: Yes to the question, then the file name.
    dialogs->answer(vbYes).answerText(file);
    f.cmdExport_Click();
    EXPECT_EQ(dialogs->asked()[0].text, QStringLiteral("Export Data?"));
    EXPECT_EQ(dialogs->asked()[0].flags, vbYesNo | vbQuestion | vbDefaultButton2);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Successfully saved to text file.\r\n") + file);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Only values holding a comma or a quote are wrapped in quotes, with inner quotes doubled. The
    // heading line and plain numbers stay bare, and each line ends in CR LF, the last one
    // included.
    EXPECT_EQ(written.readAll(), QByteArray("id,name\r\n1,\"a,b\"\r\n2,\"say \"\"hi\"\"\"\r\n"));
    // Keeps only the group and other bits; an empty result means no one but the owner can read or
    // write the file.
    EXPECT_EQ(written.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                       QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // A file that cannot be written is reported, not called a success.
    dialogs->clear();
    dialogs->answer(vbYes).answerText(path(QStringLiteral("no/such/folder/out.csv")));
    f.cmdExport_Click();
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("Could not write ")));
    EXPECT_EQ(dialogs->last().icon(), vbCritical);

    dialogs->clear();
    // Yes to the export but a cancel at the file name, which comes out as an error number rather
    // than a success message.
    dialogs->answer(vbYes).answerCancel();
    f.cmdExport_Click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Error: 32755"));
}

TEST_F(TableViewerTest, Level4IsRefusedAtActivation)
{
    gAccessLevel = 4;
    RunMenuAction(25, 0);
    frmTable& f = viewer();
    // The level is checked when the window is activated, not when the menu opens it, so the test
    // activates it and lets the events run before looking.
    QApplication::setActiveWindow(&f);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.isVisible());
    ASSERT_FALSE(dialogs->messages().isEmpty());
    EXPECT_TRUE(dialogs->messages().last().startsWith(QStringLiteral("You cannot access this feature.")));

    gAccessLevel = 2;
    RunMenuAction(25, 0);
    EXPECT_TRUE(f.isVisible());
}

TEST_F(TableViewerTest, PrintLeavesHiddenColumnsOut)
{
    InstalledRecordingPrinter printer(QStringLiteral("Recorder"));
    fillPeople();
    frmTable& f = viewer();
    f.OpenSQL(QStringLiteral("Select id, name, notes From x Order By id"));
    // Width 0 hides the name column, so neither its heading nor its values may reach the page,
    // while the notes column after it still prints.
    f.SetColWidth(1, 0);
    f.cmdPrint_Click();
    const RecordedDocument& printed = printer.recorder->lastDocument();
    EXPECT_TRUE(printed.ended);
    EXPECT_EQ(printed.title, "Select id, name, notes From x Order By id") << "what a PDF file of it is named by";
    ASSERT_FALSE(printed.pages.empty());
    const QStringList texts = printed.pages[0].texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("notes"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("other")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Smith")));
    EXPECT_FALSE(texts.contains(QStringLiteral("name")));
    // The progress window must be gone once printing ends.
    EXPECT_FALSE(IsLoaded<frmWorking>());
}

// A table of 27 columns on a portrait page: every header prints whole,
// wrapped in its narrow column, the rows start below the header row's last
// line, and no text runs into the next column's.
TEST_F(TableViewerTest, AWideTablePrintsEveryHeaderWholeInItsColumn)
{
    const QStringList names{"PatientID", "HealthNum", "VersionCode", "FName", "LName", "DOB", "Sex", "Address",
                            "City", "Province", "PostalCode", "Country", "HPhone", "WPhone", "RefDoc", "FamDoc",
                            "Notes", "DateCreated", "LastValidated", "Response", "Status", "Flag", "Email", "Cell",
                            "Fax", "Alias", "Extra"};
    QStringList columns;
    for (const QString& n : names)
        columns << n + QStringLiteral(" TEXT(50)");
    exec(QStringLiteral("CREATE TABLE wide (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')'));
    exec(QStringLiteral("INSERT INTO wide (PatientID, HealthNum, FName, DateCreated) VALUES "
                        "('100001', '1234567890', 'Margaret', '2026-12-14')"));
    InstalledRecordingPrinter printer(QStringLiteral("Recorder"));
    // Wrapping depends on how wide the text is, so this case measures it with fonts.
    printer.recorder->setMeasuresWithFonts(true);
    frmTable& f = viewer();
    f.OpenSQL(QStringLiteral("Select * From wide"));
    ASSERT_EQ(f.Cols(), 27);
    f.cmdPrint_Click();
    const RecordedDocument& printed = printer.recorder->lastDocument();
    ASSERT_TRUE(printed.ended);
    const RecordedPage& page = printed.pages.at(0);
    const auto rules = page.itemsOfKind(RecordedItem::Rectangle);
    // The two rectangles are the rules above and below the headings; both are indexed next, so
    // fewer must stop the test.
    ASSERT_GE(rules.size(), 2u);
    // The header lines lie between the two rules; the lines of one header share their left edge.
    std::map<int, QString> headers;
    // The map sorts by left edge, and the lines of one heading are joined in drawing order without
    // a separator. A name broken over two lines therefore comes back whole, and the headings read
    // from left to right.
    for (const RecordedItem* t : page.itemsOfKind(RecordedItem::Text))
        if (t->y > rules[0]->y && t->y < rules[1]->y)
            headers[t->x] += t->text;
    QStringList joined;
    for (const auto& [x, text] : headers)
        joined << text;
    // One comparison covers a missing, cut or misplaced heading and any row text printed too high.
    EXPECT_EQ(joined, names) << "nothing but the headers above the second rule";
    EXPECT_EQ(CrowdedTexts(printed, printer.recorder->metrics()), "") << "nothing over a rule either";
    EXPECT_FALSE(IsLoaded<frmWorking>());
}
