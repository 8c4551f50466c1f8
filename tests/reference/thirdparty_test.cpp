/*
 * Drives the third party window through its own controls and checks the outcome in three places:
 * the tables, the dialogs that came up, and the text left in the boxes. A case opens the window,
 * fills boxes or loads a record, then clicks a button. Answers to questions are set on the shared
 * `dialogs` recorder before the click that raises them, and its messages are read afterwards. Rows
 * that a case needs beforehand are written with plain SQL, and they must be in place before the
 * list page is opened or a table is made to refuse writes.
 */
#include "core/modDatabase.h"
#include "reference/frmThirdParty.h"
#include "tests/reference/CodesFixture.h"
#include "tests/reference/RefuseWrites.h"

#include <QTest>

namespace {

using ThirdPartyBox = frmThirdParty::Box;

class ThirdPartyTest : public CodesTest {
protected:
    // Qt gives keyboard focus only to widgets of the active window, so the steps that move between
    // boxes depend on the activation here, not just on Show.
    frmThirdParty& openWindow()
    {
        frmThirdParty& f = FormInstance<frmThirdParty>();
        f.Show();
        QApplication::setActiveWindow(&f);
        return f;
    }
    // Sets the name box alone. The other boxes go into the save as they stand, so an edit is
    // ShowThirdParty, then the changed boxes, then this.
    static void save(frmThirdParty& f, const QString& name)
    {
        f.txtFields[ThirdPartyBox::boxName].SetText(name);
        f.cmdSave.click();
    }
    // Joins number and name into one string per row, in number order, so a single comparison
    // checks how many payers there are, their identifiers and their names.
    static QStringList payers()
    {
        return column(QStringLiteral("Select ThirdPartyID & ' ' & Name From thirdparty Order By ThirdPartyID"));
    }
    // A payer with claims, each with two service lines, and one claim of
    // another payer.
    static void addPayerWithClaims(long id, int claims)
    {
        exec(QStringLiteral("Insert Into thirdparty (ThirdPartyID, Name) Values (%1, 'Payer %1')").arg(id));
        for (int i = 1; i <= claims; ++i) {
            // Claim numbers carry their payer: payer 1 with three claims gets 101 to 103, payer 2
            // gets 201. They stay distinct as long as a payer has fewer than 100 claims.
            const long claim = id * 100 + i;
            exec(QStringLiteral("Insert Into claims (ClaimID, ThirdPartyID) Values (%1, %2)").arg(claim).arg(id));
            for (int line = 0; line < 2; ++line)
                exec(QStringLiteral("Insert Into items (ClaimID) Values (%1)").arg(claim));
        }
    }
};

TEST_F(ThirdPartyTest, IdentifiersAreTheHighestPlusOneAndAnEditKeepsItsOwn)
{
    frmThirdParty& f = openWindow();
    save(f, QStringLiteral("Acme Insurance"));
    save(f, QStringLiteral("Blue Cross"));
    save(f, QStringLiteral("Claims Co"));
    EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join("\n").toStdString();
    EXPECT_EQ(payers(), (QStringList{"1 Acme Insurance", "2 Blue Cross", "3 Claims Co"}));
    // Leaves 3 as the highest identifier, so the next save must give 4; taking the first free
    // number would give 1.
    exec("Delete From thirdparty Where ThirdPartyID In (1, 2)");
    save(f, QStringLiteral("Delta"));
    EXPECT_EQ(payers(), (QStringList{"3 Claims Co", "4 Delta"})) << "lower free identifiers are not reused";

    f.ShowThirdParty(QStringLiteral("3"));
    EXPECT_EQ(f.txtFields[ThirdPartyBox::boxThirdPartyID].Text(), QStringLiteral("3"));
    EXPECT_TRUE(f.txtFields[ThirdPartyBox::boxThirdPartyID].Locked());
    f.txtFields[ThirdPartyBox::boxContact].SetText(QStringLiteral("Jane"));
    save(f, QStringLiteral("Claims Company"));
    EXPECT_EQ(payers(), (QStringList{"3 Claims Company", "4 Delta"}));
    // A completed save empties the boxes, so the record has to be loaded again before its contact
    // can be blanked.
    f.ShowThirdParty(QStringLiteral("3"));
    f.txtFields[ThirdPartyBox::boxContact].SetText(QString());
    save(f, QStringLiteral("Claims Company"));
    // An emptied box must be stored as Null: an empty string in Contact would make this count 0.
    EXPECT_EQ(column("Select Count(*) From thirdparty Where ThirdPartyID=3 And Contact Is Null"), QStringList{"1"});
    for (int box = 0; box < frmThirdParty::kBoxCount; ++box)
        EXPECT_TRUE(f.txtFields[box].Text().isEmpty()) << box;
}

TEST_F(ThirdPartyTest, ANameIsRequiredAndValuesAreStoredAsTyped)
{
    frmThirdParty& f = openWindow();
    f.txtFields[ThirdPartyBox::boxContact].SetText(QStringLiteral("Kept"));
    save(f, QString());
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Cannot save third party information due to the following "
                                                   "problems:\r\n\r\nYou must fill in these mandatory field(s):\r\n"
                                                   "\tCompany Name\r\n"));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
    EXPECT_EQ(dialogs->last().icon(), vbExclamation);
    EXPECT_EQ(f.txtFields[ThirdPartyBox::boxContact].Text(), QStringLiteral("Kept"));
    EXPECT_EQ(count("thirdparty"), 0);

    // The apostrophe would end an SQL text literal if it were passed on unescaped. The number 1
    // also shows that the refused save before it used up no identifier.
    save(f, QStringLiteral(">= O'Brien & Sons"));
    EXPECT_EQ(payers(), QStringList{"1 >= O'Brien & Sons"}) << "a leading comparison sign stays";
}

TEST_F(ThirdPartyTest, ARefusedSaveKeepsTheRecordAndTheStoredRow)
{
    exec("Insert Into thirdparty (ThirdPartyID, Name) Values (7, 'Old Name')");
    // Set after row 7 is in, since that row needs an insert itself. Refusing inserts is enough to
    // stop an edit, because the save writes the edited record as a new row in place of the old
    // one.
    ASSERT_TRUE(RefuseWrites(path(QStringLiteral("medical.mdb")), QStringLiteral("thirdparty"),
                             QStringLiteral("INSERT")));
    frmThirdParty& f = openWindow();
    f.ShowThirdParty(QStringLiteral("7"));
    f.txtFields[ThirdPartyBox::boxCity].SetText(QStringLiteral("Ottawa"));
    save(f, QStringLiteral("New Name"));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("Save Third Party Failed ")))
        << dialogs->last().text.toStdString();
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("\r\nInsert Into thirdparty (")));
    EXPECT_EQ(payers(), QStringList{"7 Old Name"}) << "the replaced row stays";
    EXPECT_EQ(f.txtFields[ThirdPartyBox::boxName].Text(), QStringLiteral("New Name"));
    EXPECT_EQ(f.txtFields[ThirdPartyBox::boxThirdPartyID].Text(), QStringLiteral("7"));
    EXPECT_EQ(f.txtFields[ThirdPartyBox::boxCity].Text(), QStringLiteral("Ottawa"));
}

TEST_F(ThirdPartyTest, TheListIsByNameAndTheButtonsFollowThePage)
{
    frmThirdParty& f = openWindow();
    f.tabProviders.SetTab(frmThirdParty::pageExisting);
    // The heading counts as a row, so an empty list has two: heading 0 and blank row 1. Edit and
    // Delete on that blank row must neither ask anything nor leave the page.
    EXPECT_EQ(f.gridThirdParty->Rows(), 2) << "one empty row";
    EXPECT_TRUE(f.cmdEdit.isVisible());
    EXPECT_TRUE(f.cmdDelete.isVisible());
    EXPECT_FALSE(f.cmdSave.isVisible());
    f.cmdEdit.click();
    f.cmdDelete.click();
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(f.tabProviders.Tab(), frmThirdParty::pageExisting);

    exec("Insert Into thirdparty (ThirdPartyID, Name, Contact) Values (2, 'Zeta', 'Zed')");
    exec("Insert Into thirdparty (ThirdPartyID, Name, Contact) Values (5, 'Alpha', 'Al')");
    f.tabProviders.SetTab(frmThirdParty::pageNew);
    save(f, QStringLiteral("Mid"));
    // The save marks the list as out of date; going back to the existing page is what fills it
    // again, with the two rows inserted by SQL as well.
    EXPECT_FALSE(f.ThirdPartiesLoaded);
    f.tabProviders.SetTab(frmThirdParty::pageExisting);
    FlexGrid& grid = *f.gridThirdParty;
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(0, 2), QStringLiteral("Contact Person"));
    // Columns 0 to 2 are identifier, name and contact. Mid has 6, one above the highest stored
    // number 5, yet stands second because the order is by name.
    EXPECT_EQ(grid.TextMatrix(1, 0) + grid.TextMatrix(1, 1) + grid.TextMatrix(1, 2), QStringLiteral("5AlphaAl"));
    EXPECT_EQ(grid.TextMatrix(2, 0) + grid.TextMatrix(2, 1), QStringLiteral("6Mid"));
    EXPECT_EQ(grid.TextMatrix(3, 1), QStringLiteral("Zeta"));

    grid.SetRow(3);
    f.gridThirdParty_DblClick();
    EXPECT_EQ(f.tabProviders.Tab(), frmThirdParty::pageNew);
    EXPECT_EQ(f.txtFields[ThirdPartyBox::boxThirdPartyID].Text(), QStringLiteral("2"));
    EXPECT_EQ(f.txtFields[ThirdPartyBox::boxContact].Text(), QStringLiteral("Zed"));
    EXPECT_TRUE(f.cmdSave.isVisible());

    f.cmdCancel.click();
    EXPECT_FALSE(f.isVisible());
    // Closing only hides the window, so the same instance comes back with its boxes filled.
    EXPECT_EQ(FormInstance<frmThirdParty>().txtFields[ThirdPartyBox::boxName].Text(), QStringLiteral("Zeta"))
        << "Close keeps the record";
}

TEST_F(ThirdPartyTest, DeletingAPayerTakesItsClaimsAndTheirLinesTogether)
{
    addPayerWithClaims(1, 3);
    addPayerWithClaims(2, 1);
    frmThirdParty& f = openWindow();
    f.tabProviders.SetTab(frmThirdParty::pageExisting);
    // Row 0 is the heading, so row 1 is Payer 1, first by name.
    f.gridThirdParty->SetRow(1);

    dialogs->answer(vbNo);
    f.cmdDelete.click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("This will delete the Third Party record.\r\n\r\n3 claim(s) for "
                                                   "this Third Party will also be deleted.\r\n\r\nAre you sure?"));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Delete Third Party"));
    EXPECT_EQ(count("claims"), 4);

    dialogs->answer(vbYes);
    f.cmdDelete.click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Deleted successfully."));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Done"));
    EXPECT_EQ(payers(), QStringList{"2 Payer 2"});
    EXPECT_EQ(column("Select ClaimID From claims"), QStringList{"201"});
    EXPECT_EQ(column("Select Count(*) From items Where ClaimID=201"), QStringList{"2"});
    // Counting the whole table as well catches lines left behind by the deleted claims: of 3 x 2 +
    // 1 x 2 = 8 lines, only the two of claim 201 may remain.
    EXPECT_EQ(count("items"), 2);
    ASSERT_EQ(f.gridThirdParty->Rows(), 2);
    EXPECT_EQ(f.gridThirdParty->TextMatrix(1, 1), QStringLiteral("Payer 2"));

    // Without claims the question leaves their line out.
    exec("Delete From claims");
    dialogs->answer(vbYes);
    f.cmdDelete.click();
    // A completed deletion shows its own message after the question, so the question is the last
    // dialog but one.
    EXPECT_EQ(dialogs->asked().at(dialogs->asked().size() - 2).text,
              QStringLiteral("This will delete the Third Party record.\r\n\r\nAre you sure?"));
    EXPECT_EQ(count("thirdparty"), 0);
}

TEST_F(ThirdPartyTest, AFailedDeletionRemovesNothing)
{
    addPayerWithClaims(1, 3);
    // Only the payer's own row refuses deletion; claims and lines could still be removed. Finding
    // 3 claims and 3 x 2 = 6 lines afterwards therefore shows that the deletion holds as a whole
    // or not at all.
    ASSERT_TRUE(RefuseWrites(path(QStringLiteral("medical.mdb")), QStringLiteral("thirdparty"),
                             QStringLiteral("DELETE")));
    frmThirdParty& f = openWindow();
    f.tabProviders.SetTab(frmThirdParty::pageExisting);
    dialogs->answer(vbYes);
    f.cmdDelete.click();
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.reports.clear();
    EXPECT_EQ(count("thirdparty"), 1);
    EXPECT_EQ(count("claims"), 3);
    EXPECT_EQ(count("items"), 6);
}

TEST_F(ThirdPartyTest, EntryAidsResolveTheCityAndFormatThePhone)
{
    exec("Insert Into quickcitycodes (QuickCode, City, PhoneArea, IsDefault) Values ('TO', 'Toronto', '416', 'N')");
    frmThirdParty& f = openWindow();
    // Sends real key presses to the inner text box and reads the text while the focus is still
    // there, so the result shows what typing alone does, before any change made on leaving the
    // box.
    const auto type = [&f](int box, const char* text) {
        f.txtFields[box].SetText(QString());
        f.txtFields[box].SetFocus();
        QTest::keyClicks(f.txtFields[box].textBox(), QString::fromLatin1(text));
        return f.txtFields[box].Text();
    };
    EXPECT_EQ(type(ThirdPartyBox::boxName, "acme ltd"), QStringLiteral("Acme ltd"));
    EXPECT_EQ(type(ThirdPartyBox::boxPostalCode, "m5v 1a1"), QStringLiteral("M5V 1A1"));
    EXPECT_EQ(type(ThirdPartyBox::boxCountry, "canada"), QStringLiteral("canada"));

    type(ThirdPartyBox::boxCity, "to");
    // Moving on from City turns the typed quick code into its city, and Phone receives that city's
    // area code with the cursor behind it, at position 3 after "416".
    f.txtFields[ThirdPartyBox::boxPhone].SetFocus();
    EXPECT_EQ(f.txtFields[ThirdPartyBox::boxCity].Text(), QStringLiteral("Toronto"));
    EXPECT_EQ(f.txtFields[ThirdPartyBox::boxPhone].Text(), QStringLiteral("416"));
    EXPECT_EQ(f.txtFields[ThirdPartyBox::boxPhone].SelStart(), 3);
    f.txtFields[ThirdPartyBox::boxFax].SetFocus();
    EXPECT_TRUE(f.txtFields[ThirdPartyBox::boxPhone].Text().isEmpty()) << "only the proposed area code: emptied";
    f.txtFields[ThirdPartyBox::boxFax].SetText(QStringLiteral("416 555 1234"));
    f.txtFields[ThirdPartyBox::boxEmail].SetFocus();
    EXPECT_EQ(f.txtFields[ThirdPartyBox::boxFax].Text(), QStringLiteral("(416) 555-1234"));

    f.cmdClear.click();
    f.txtFields[ThirdPartyBox::boxPhone].SetFocus();
    EXPECT_TRUE(f.txtFields[ThirdPartyBox::boxPhone].Text().isEmpty()) << "clearing forgets the area code";
}

TEST_F(ThirdPartyTest, TheDatabaseCloseUnloadsTheWindow)
{
    // Cancel leaves the window hidden but loaded, so this covers a window that is no longer on
    // screen when the database closes.
    openWindow().cmdCancel.click();
    ASSERT_TRUE(IsLoaded<frmThirdParty>());
    CloseMainDatabase();
    EXPECT_FALSE(IsLoaded<frmThirdParty>());
    // Puts an open database back into gMainDb after the close above.
    gMainDb = dao::Database::Open(path(QStringLiteral("medical.mdb")));
}

}  // namespace
