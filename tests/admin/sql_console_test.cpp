// The SQL console: what a statement is, its counts and confirmation, its run
// and history, the composing keys, the hand-over of a Select to the table
// viewer and the access check.
#include "admin/SqlConsole.h"
#include "core/modLogin.h"
#include "tests/admin/AdminFixture.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(SqlConsoleRules, ClassifiesByTheFirstSixCharactersInAnyCase)
{
    // Only the opening word decides. "DeLeTe x" is a Delete although From is missing, which is
    // left for the table lookup to report. "del" is too short to match, and INSERT and DROP share
    // the kind Other.
    const struct {
        const char* statement;
        ConsoleStatementKind kind;
    } cases[] = {
        {"delete from x where id=1", ConsoleStatementKind::Delete},
        {"DeLeTe x", ConsoleStatementKind::Delete},
        {"update x set id=1", ConsoleStatementKind::Update},
        {"INSERT INTO x (id) VALUES (1)", ConsoleStatementKind::Other},
        {"SELECT * FROM x", ConsoleStatementKind::Select},
        {"select name from x", ConsoleStatementKind::Select},
        {"DROP TABLE x", ConsoleStatementKind::Other},
        {"del", ConsoleStatementKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyConsoleStatement(QString::fromLatin1(c.statement)), c.kind) << c.statement;
}

TEST(SqlConsoleRules, RefusesASecondStatementButNotASemicolonInQuotesOrAtTheEnd)
{
    // A semicolon counts only if something other than blanks follows it and it stands outside
    // quotes and brackets. In 'it''s; fine' the doubled quote does not end the text, so the
    // semicolon after it is still inside.
    const struct {
        const char* statement;
        bool second;
    } cases[] = {
        {"DELETE FROM x WHERE 1=0; DROP TABLE patients", true},
        {"update x set name='a';delete from x", true},
        {"DELETE FROM x WHERE id=1;", false},
        {"DELETE FROM x WHERE id=1;   ", false},
        {"update x set name='a;b'", false},
        {"update x set name='it''s; fine' where id=1", false},
        {"update x set name=\"a;b\"", false},
        {"update [a;b] set id=1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasSecondStatement(QString::fromLatin1(c.statement)), c.second) << c.statement;
}

TEST(SqlConsoleRules, FindsTheTableAndTheWherePartWithoutItsSort)
{
    bool syntax = false;
    // The two blanks before the table name are deliberate: the name must be found however many
    // there are.
    EXPECT_EQ(ConsoleTargetTable(ConsoleStatementKind::Delete, QStringLiteral("delete from  items where a=1"), &syntax),
              QStringLiteral("items"));
    EXPECT_FALSE(syntax);
    // A Delete without From gives an empty name and sets the flag, which lets the caller tell a
    // syntax error from an unknown table.
    EXPECT_EQ(ConsoleTargetTable(ConsoleStatementKind::Delete, QStringLiteral("DELETE items"), &syntax), QString());
    EXPECT_TRUE(syntax);
    EXPECT_EQ(ConsoleTargetTable(ConsoleStatementKind::Update, QStringLiteral("UPDATE claims set a=1"), &syntax),
              QStringLiteral("claims"));
    // An Update without Set still yields its table and is not reported at this stage.
    EXPECT_EQ(ConsoleTargetTable(ConsoleStatementKind::Update, QStringLiteral("UPDATE claims"), &syntax),
              QStringLiteral("claims"));

    // The sort is cut off because the result is put into a Select Count(*), where an order has no
    // use.
    EXPECT_EQ(ConsoleWherePart(QStringLiteral("delete from x where id > 3 order by id")),
              QStringLiteral("where id > 3"));
    // Without a Where the part is empty, and the count built from it covers the whole table.
    EXPECT_EQ(ConsoleWherePart(QStringLiteral("delete from x")), QString());
    EXPECT_EQ(ConsoleAffectedCountSql(QStringLiteral("x"), QStringLiteral("where id > 3")),
              QStringLiteral("Select Count(*) From x where id > 3"));
}

TEST(SqlConsoleRules, ComposingKeysWorkOnlyOnAnEmptyOrWhollySelectedBox)
{
    // Positions count characters: "old text" has 8, so start 0 and length 8 is the whole box,
    // while 8 and 0 is only the caret at its end. The digits 1 and 2 act like U and D. W needs a
    // statement that ends in a blank and has no Where yet, so "Delete From x" without the blank
    // gets nothing.
    const struct {
        char key;
        const char* text;
        int selStart, selLength;
        ConsoleKeyEffect::Kind kind;
        const char* result;
    } cases[] = {
        {'U', "", 0, 0, ConsoleKeyEffect::Head, "Update "},
        {'1', "old text", 0, 8, ConsoleKeyEffect::Head, "Update "},
        {'d', "", 0, 0, ConsoleKeyEffect::Head, "Delete From "},
        {'2', "", 0, 0, ConsoleKeyEffect::Head, "Delete From "},
        {'i', "", 0, 0, ConsoleKeyEffect::Head, "Insert Into "},
        {'s', "", 0, 0, ConsoleKeyEffect::None, ""},  // typed: OK shows the Select
        {'U', "old text", 1, 3, ConsoleKeyEffect::None, ""},
        {'U', "old text", 8, 0, ConsoleKeyEffect::None, ""},
        {'W', "Delete From x ", 14, 0, ConsoleKeyEffect::Where, "Delete From x Where "},
        {'w', "Delete From x", 13, 0, ConsoleKeyEffect::None, ""},
        {'W', "Delete From x where a=1 ", 24, 0, ConsoleKeyEffect::None, ""},
        {'W', " ", 1, 0, ConsoleKeyEffect::None, ""},
    };
    for (const auto& c : cases) {
        const ConsoleKeyEffect e =
            ConsoleComposeKey(QLatin1Char(c.key), QString::fromLatin1(c.text), c.selStart, c.selLength);
        EXPECT_EQ(e.kind, c.kind) << c.key << " on \"" << c.text << "\"";
        // The text is only compared when the key composes something. For the kind None the result
        // column is just a filler.
        if (c.kind == ConsoleKeyEffect::Head || c.kind == ConsoleKeyEffect::Where) {
            EXPECT_EQ(e.text, QString::fromLatin1(c.result)) << c.key << " on \"" << c.text << "\"";
        }
    }
}

TEST(SqlConsoleRules, PatientsStandsTwoPlacesBeforeTheEndOfTheNamesBeforeIt)
{
    // Four names stand before "Patients", and 4 - 2 = 2, so it moves to index 2, ahead of the two
    // profile tables.
    EXPECT_EQ(ConsoleTableList({"claims", "items", "patientprofiles", "patientprofilesetup", "Patients", "zones"}),
              QStringList({"claims", "items", "Patients", "patientprofiles", "patientprofilesetup", "zones"}));
    // Fewer than two before it: first.
    EXPECT_EQ(ConsoleTableList({"claims", "Patients", "zones"}), QStringList({"Patients", "claims", "zones"}));
    EXPECT_EQ(ConsoleTableList({"Patients"}), QStringList({"Patients"}));
    // Only that exact spelling moves.
    EXPECT_EQ(ConsoleTableList({"a", "b", "c", "patients"}), QStringList({"a", "b", "c", "patients"}));
}

class SqlConsoleTest : public AdminTest {
protected:
    frmSQL& console() { return FormInstance<frmSQL>(); }

    // Types the statement and presses Enter.
    void run(const QString& statement)
    {
        console().txtSQL.SetText(statement);
        short enter = 13;
        console().txtSQL_KeyPress(enter);
        // The key is passed by reference, and 0 tells the box that Enter has been dealt with and
        // must not be processed further.
        EXPECT_EQ(enter, 0);
    }
};

TEST_F(SqlConsoleTest, ADeleteIsCountedConfirmedAndAddedToTheHistory)
{
    fill({"a", "b", "c", "d", "e"});
    frmSQL& f = console();
    dialogs->answer(vbNo);
    // The sort clause is there on purpose: the count has to work without it, while the statement
    // in the box keeps it.
    run(QStringLiteral("delete from x where id > 3 order by id"));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    // "Records" is the size of the whole table and "Affected" the number matched by the Where
    // part: of five rows, those with id 4 and 5.
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Records: 5\r\nAffected: 2\r\n\r\nPerform Delete?"));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Confirm Delete"));
    EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion);
    EXPECT_EQ(f.txtSQL.Text(), QStringLiteral("delete from x where id > 3 order by id")) << "No keeps the box";
    EXPECT_EQ(f.txtSQL.ListCount(), 0) << "and the history";
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From x")), 5);

    dialogs->clear();
    dialogs->answer(vbYes);
    run(QStringLiteral("update x set name='z' where id <= 2"));
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Records: 5\r\nAffected: 2\r\n\r\nPerform Update?"));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Confirm Update"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From x Where name='z'")), 2);
    // A statement that ran leaves the box and goes into the history. The list has one entry
    // because the Delete answered with No was not added.
    EXPECT_EQ(f.txtSQL.Text(), QString());
    ASSERT_EQ(f.txtSQL.ListCount(), 1);
    EXPECT_EQ(f.txtSQL.List(0), QStringLiteral("update x set name='z' where id <= 2"));
}

TEST_F(SqlConsoleTest, CountsThatDecideNothingRunsSayWhy)
{
    // The empty table is checked before the Where part: the Delete with id=1 on an empty table is
    // told that the table is empty, not that no record matches.
    const struct {
        const char* statement;
        bool filled;
        const char* message;
    } cases[] = {
        {"delete from x", false, "This delete statement has no effect,\r\nbecause the table is empty."},
        {"DELETE FROM x WHERE id=1", false, "This delete statement has no effect,\r\nbecause the table is empty."},
        {"update x set id=2", false, "This update statement has no effect,\r\nbecause the table is empty."},
        {"update x set id=2 where id > 100", true,
         "This update statement has no effect,\r\nbecause it doesn't affect any records."},
        {"delete from x where name='nobody'", true,
         "This delete statement has no effect,\r\nbecause it doesn't affect any records."},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty table, and only those marked as filled get their two
        // rows.
        exec(QStringLiteral("DELETE FROM x"));
        if (c.filled)
            fill({"a", "b"});
        dialogs->clear();
        run(QString::fromLatin1(c.statement));
        // A single dialog shows that the notice replaces the confirmation, so the user is not
        // asked about a statement without effect.
        ASSERT_EQ(dialogs->asked().size(), 1u) << c.statement;
        EXPECT_EQ(dialogs->last().text, QString::fromLatin1(c.message)) << c.statement;
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
        EXPECT_EQ(dialogs->last().icon(), vbInformation);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From x")), c.filled ? 2 : 0) << c.statement;
        EXPECT_EQ(console().txtSQL.ListCount(), 0);
    }
}

TEST_F(SqlConsoleTest, StatementFailuresLeaveTheBoxAndTheHistoryAlone)
{
    fill({"a", "b"});
    frmSQL& f = console();

    // From is missing, so the statement is stopped before a table is looked up or anything is
    // counted.
    run(QStringLiteral("DELETE items"));
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Syntax Error in Delete statement"));
    EXPECT_EQ(dialogs->last().icon(), vbExclamation);

    run(QStringLiteral("delete from nosuch where id=1"));
    EXPECT_EQ(dialogs->last().text, QStringLiteral("*nosuch* is not a table"));
    // The unknown name is selected in the box, so the user can type over it straight away.
    EXPECT_EQ(f.txtSQL.SelText(), QStringLiteral("nosuch"));

    // No table in a DELETE or UPDATE place: the engine's name.
    run(QStringLiteral("INSERT INTO nosuch2 (id) VALUES (1)"));
    EXPECT_EQ(dialogs->last().text, QStringLiteral("*nosuch2* is not a table"));

    // The count would see nothing to delete; the drop must never run.
    dialogs->clear();
    run(QStringLiteral("DELETE FROM x WHERE 1=0; DROP TABLE x"));
    // The refusal is the only dialog, which means that the second statement was noticed before the
    // count and its "no effect" notice.
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("Only one statement")));
    EXPECT_TRUE(gMainDb->TableExists(QStringLiteral("x")));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From x")), 2);

    // None of the four failed statements got into the history, and the last one is still in the
    // box for correction.
    EXPECT_EQ(f.txtSQL.ListCount(), 0);
    EXPECT_EQ(f.txtSQL.Text(), QStringLiteral("DELETE FROM x WHERE 1=0; DROP TABLE x"));

    // Anything else runs at once, with no question.
    dialogs->clear();
    run(QStringLiteral("INSERT INTO x (id, name) VALUES (9, 'n')"));
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From x")), 3);
    EXPECT_EQ(f.txtSQL.ListCount(), 1);
}

TEST_F(SqlConsoleTest, KeysComposeStatementsWithTheirPickLists)
{
    frmSQL& f = console();
    // The key handler takes a reference and sets it to 0 when it has used the key. The value
    // therefore shows whether the letter was turned into a statement or is left to be typed.
    short key = 'U';
    f.txtSQL_KeyPress(key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(f.txtSQL.Text(), QStringLiteral("Update "));
    ASSERT_FALSE(f.txtList.isHidden());
    // ListMode tells what the list holds: true for table names, false once it shows the fields of
    // the chosen table.
    EXPECT_TRUE(f.ListMode());
    // The window grows to 3000 while the list is open and goes back to 1455 when it closes.
    EXPECT_EQ(f.Height(), 3000);
    QStringList tables;
    for (int i = 0; i < f.txtList.count(); ++i)
        tables << f.txtList.item(i)->text();
    EXPECT_TRUE(tables.contains(QStringLiteral("x")));
    EXPECT_TRUE(tables.contains(QStringLiteral("claims")));

    // A table picked in an UPDATE: " Set " and the fields at once.
    f.txtList.setCurrentRow(int(tables.indexOf(QStringLiteral("x"))));
    f.txtList_Pick();
    EXPECT_EQ(f.txtSQL.Text(), QStringLiteral("Update x Set "));
    EXPECT_EQ(f.ChosenTable(), QStringLiteral("x"));
    ASSERT_FALSE(f.txtList.isHidden());
    EXPECT_FALSE(f.ListMode());
    ASSERT_EQ(f.txtList.count(), 4);
    EXPECT_EQ(f.txtList.item(1)->text(), QStringLiteral("name"));
    f.txtList.setCurrentRow(1);
    // Picking with the equals key writes the field together with " = " and closes the list, ready
    // for the value.
    f.txtList_Pick(QLatin1Char('='));
    EXPECT_EQ(f.txtSQL.Text(), QStringLiteral("Update x Set name = "));
    EXPECT_TRUE(f.txtList.isHidden());
    EXPECT_EQ(f.Height(), 1455);

    // W after a final blank: "Where " and the chosen table's fields.
    f.txtSQL.SetText(QStringLiteral("Update x Set name = 'a' "));
    // The fields offered are those of the table picked earlier. The console remembers that pick
    // and does not read the name from the text again.
    key = 'W';
    f.txtSQL_KeyPress(key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(f.txtSQL.Text(), QStringLiteral("Update x Set name = 'a' Where "));
    EXPECT_FALSE(f.txtList.isHidden());

    // A partly selected box types a plain U.
    f.cmdClear_Click();
    f.txtSQL.SetText(QStringLiteral("abc"));
    // Only the "b" of "abc" is selected. Composing replaces the whole box, so it must not start
    // here, where it would destroy the rest of the text.
    f.txtSQL.SetSelStart(1);
    f.txtSQL.SetSelLength(1);
    key = 'U';
    f.txtSQL_KeyPress(key);
    // The key comes back unchanged, so the box types it as an ordinary letter.
    EXPECT_EQ(key, 'U');
    EXPECT_TRUE(f.txtList.isHidden());
}

TEST_F(SqlConsoleTest, WithNoTableChosenWShowsNoList)
{
    // The statement names table x, but it was set as text and not picked from the list. "Where "
    // is still written, but without a chosen table there are no fields to offer.
    frmSQL& f = console();
    f.txtSQL.SetText(QStringLiteral("Delete From x "));
    short key = 'w';
    f.txtSQL_KeyPress(key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(f.txtSQL.Text(), QStringLiteral("Delete From x Where "));
    EXPECT_TRUE(f.txtList.isHidden());
    EXPECT_EQ(f.Height(), 1455);
}

// The console opened from the menu, the statement typed into its box as the
// user types it, and OK clicked or Enter pressed.
class ConsoleSelectTest : public SqlConsoleTest {
protected:
    void typeAndRun(const QString& statement, bool ok)
    {
        // The console is modal, so the opening call does not return while it is up. What should
        // happen inside it has to be registered beforehand.
        SetModalFormRunner([&](Form& form) {
            // Key presses go to the widget with the focus. The window has to be active and its
            // events processed before the box can receive them.
            QApplication::setActiveWindow(&form);
            QCoreApplication::processEvents();
            ASSERT_EQ(QApplication::focusWidget(), console().txtSQL.textBox());
            // The letters are sent one at a time, so the first "S" meets an empty box. It must be
            // typed normally there and not start a statement like U, D or I.
            QTest::keyClicks(QApplication::focusWidget(), statement);
            ASSERT_TRUE(form.isVisible()) << "every key stays in the console";
            EXPECT_EQ(console().txtSQL.Text(), statement);
            if (ok)
                QTest::mouseClick(&console().cmdOK, Qt::LeftButton);
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        RunMenuAction(26, 0);
        // The lambda holds references to this function's arguments, so it must not stay registered
        // after the return.
        SetModalFormRunner(nullptr);
    }
};

TEST_F(ConsoleSelectTest, OKOrEnterOnASelectShowsItsResultInTheViewer)
{
    fill({QStringLiteral("Ann"), QStringLiteral("Bob")});
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Enter");
        typeAndRun(QStringLiteral("Select id, name From x Order By id"), ok);
        ASSERT_TRUE(IsLoaded<frmTable>());
        frmTable& viewer = FormInstance<frmTable>();
        EXPECT_TRUE(viewer.isVisible());
        EXPECT_EQ(viewer.txtSQL.Text(), QStringLiteral("Select id, name From x Order By id"));
        // Row 0 is the heading, so the two records make three rows and Bob is in row 2.
        ASSERT_EQ(viewer.Rows(), 3);
        EXPECT_EQ(viewer.TextMatrix(2, 1), QStringLiteral("Bob"));
        EXPECT_FALSE(console().isVisible());
        EXPECT_TRUE(console().txtSQL.Text().isEmpty());
        // The viewer is hidden again so that the visibility check of the next round starts fresh.
        viewer.Hide();
    }
    // Both rounds ran the same text and both were added, so the history does not drop repeated
    // statements.
    EXPECT_EQ(console().txtSQL.ListCount(), 2) << "each handed over is in the history";
    EXPECT_TRUE(dialogs->asked().empty());

    // A statement the viewer cannot read says why there.
    typeAndRun(QStringLiteral("Select nosuch From x"), true);
    frmTable& viewer = FormInstance<frmTable>();
    EXPECT_TRUE(viewer.isVisible());
    // On a failed Select the viewer still opens, with the message in place of the grid.
    EXPECT_TRUE(viewer.grid.isHidden());
    EXPECT_TRUE(viewer.lblError.text().contains(QStringLiteral("nosuch"))) << viewer.lblError.text().toStdString();

    // Any other statement runs in the console, which stays.
    viewer.Hide();
    SetModalFormRunner([this](Form& form) {
        QApplication::setActiveWindow(&form);
        QCoreApplication::processEvents();
        // The leading blank matters: an "I" typed into an empty box would be turned into "Insert
        // Into ", and the following letters would be added to that.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" INSERT INTO x (id) VALUES (3)"));
        QTest::mouseClick(&console().cmdOK, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        // The console does not close itself after such a statement, so it has to be cancelled for
        // the menu action to return.
        console().cmdCancel_Click();
    });
    RunMenuAction(26, 0);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From x")), 3);
    EXPECT_FALSE(viewer.isVisible());
}

TEST_F(ConsoleSelectTest, ARefusedLevelReadsNothingAndClearsTheHandOver)
{
    fill({QStringLiteral("Ann")});
    // The level changed while the console was up: the viewer refuses.
    SetModalFormRunner([this](Form& form) {
        QApplication::setActiveWindow(&form);
        QCoreApplication::processEvents();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Select * From x"));
        // The level changes after the console was opened and before Enter, so the refusal has to
        // come from the viewer's own check.
        gAccessLevel = 4;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    dialogs->answer(vbOK);
    RunMenuAction(26, 0);
    // Events still waiting after the console has closed are handled first, so that a late opening
    // of the viewer would not be missed.
    QCoreApplication::processEvents();
    frmTable& viewer = FormInstance<frmTable>();
    EXPECT_FALSE(viewer.isVisible());
    // Only the heading row is there: the check came before the query, so no data was loaded behind
    // a hidden window.
    EXPECT_EQ(viewer.Rows(), 1) << "nothing was read for a refused level";
    EXPECT_TRUE(viewer.txtSQL.Text().isEmpty());

    // Refused at the console's own activation, however it was opened.
    dialogs->clear();
    bool refused = false;
    SetModalFormRunner([&](Form& form) {
        auto& console = static_cast<frmSQL&>(form);
        // The hand-over flag is set by hand first. Finding it false afterwards proves that the
        // refusal cleared it, so that no viewer opens once the console is gone.
        console.ShowTable = true;
        QApplication::setActiveWindow(&console);
        QCoreApplication::processEvents();
        // The state is noted while the console's call is still running and checked after it has
        // returned.
        refused = !console.isVisible() && !console.ShowTable;
    });
    // The console is opened directly and not through the menu, with the level still at 4, so its
    // own activation has to refuse.
    OpenSqlConsole();
    EXPECT_TRUE(refused);
    ASSERT_FALSE(dialogs->messages().isEmpty());
    EXPECT_TRUE(dialogs->messages().last().startsWith(QStringLiteral("You cannot access this feature.\r\n")))
        << dialogs->messages().last().toStdString();
    EXPECT_FALSE(viewer.isVisible());
}
