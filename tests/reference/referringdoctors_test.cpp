/*
 * Checks how referring doctors are entered, changed, found, deleted and printed, by driving the
 * dialog and the providers window's page and then reading the doctorsother table back. Rows a test
 * needs go in by SQL, as a rule before the page is opened, so that its list holds them. The dialog
 * and its callers talk through public fields: bEditing and sOrigProviderNum say which doctor is
 * being changed, and sLastDoctorsOtherAdded hands back the saved number, empty when nothing was
 * saved. Message boxes are read from dialogs, error reports from errors, and a modal showing is
 * replaced by a function the test installs. Printing goes through the global PrinterSetupDC and
 * PrnDC, which the printing tests set and release themselves.
 */
#include "core/frmWorking.h"
#include "platform/ProgramFolder.h"
#include "core/modDatabase.h"
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrint.h"
#include "reference/frmDoctorsOther.h"
#include "reference/frmProvider.h"
#include "tests/reference/CodesFixture.h"
#include "tests/reference/RefuseWrites.h"
#include "tests/support/PrintedLayout.h"

#include <QTabBar>
#include <QTest>

namespace {

using DoctorBox = frmDoctorsOther::Box;

// Holds the steps the tests share; exec, column, count, path, dialogs and errors are not declared
// here and come with the base fixture.
class ReferringDoctorsTest : public CodesTest {
protected:
    // Shows and activates the window before choosing the tab, because Qt gives keyboard focus to
    // widgets of the active window and several tests check where the focus went.
    frmProvider& openPage()
    {
        frmProvider& f = FormInstance<frmProvider>();
        f.Show();
        QApplication::setActiveWindow(&f);
        f.tabProviders.SetTab(frmProvider::pageReferring);
        return f;
    }
    // Also brings the dialog back after a save or a cancel has hidden it, so a test can call it
    // again for the next doctor.
    frmDoctorsOther& dialog()
    {
        frmDoctorsOther& d = FormInstance<frmDoctorsOther>();
        d.Show();
        QApplication::setActiveWindow(&d);
        return d;
    }
    // Writes the row straight into the table, past the dialog's checks, which is how a four-digit
    // number can get in. The values are set between quotes as they are, so they must not contain
    // an apostrophe. Phone and fax differ in the last digit, which lets the print test tell them
    // apart.
    static void addDoctor(const QString& number, const QString& first, const QString& last,
                          const QString& city = QStringLiteral("Ottawa"))
    {
        exec(QStringLiteral("Insert Into doctorsother (ProviderNum, SpecCode, Salutation, FName, LName, Address, "
                            "City, PostalCode, Phone, Fax) Values ('%1', '05', 'Dr.', '%2', '%3', '1 Main St', '%4', "
                            "'K1A 0B1', '(613) 555-0100', '(613) 555-0101')")
                 .arg(number, first, last, city));
    }
    // Types a doctor with only a last name into the dialog and saves it.
    QString saveNew(frmDoctorsOther& d, const QString& last, const QString& number = QString())
    {
        d.txtFields[DoctorBox::boxLName].SetText(last);
        // Set even when no number is given: the empty default wipes what an earlier save left in
        // the box, and an empty number is what makes the dialog make one up.
        d.txtFields[DoctorBox::boxProviderNum].SetText(number);
        d.cmdSave.click();
        // The field is the result of the save: the number stored, or empty when the save was
        // refused.
        return d.sLastDoctorsOtherAdded;
    }
    static QStringList numbers()
    {
        // Sorted by number, so expected lists do not depend on the order of insertion.
        return column(QStringLiteral("Select ProviderNum From doctorsother Order By ProviderNum"));
    }
};

// --- made-up numbers and checks --------------------------------------------------------------------

TEST_F(ReferringDoctorsTest, MadeUpNumbersFollowTheHighestAboveTheOfficesRange)
{
    // With no made-up number in the table the first is 990001, and the next follows it. The second
    // save is pressed while the dialog is already hidden by the first.
    frmDoctorsOther& d = dialog();
    EXPECT_EQ(saveNew(d, QStringLiteral("First")), QStringLiteral("990001"));
    EXPECT_EQ(saveNew(d, QStringLiteral("Second")), QStringLiteral("990002"));
    EXPECT_FALSE(d.isVisible()) << "a save hides the dialog";

    // Lower free numbers are not reused; ministry numbers and short texts
    // that sort above "990000" do not count.
    exec("Delete From doctorsother Where ProviderNum='990001'");
    // The table now holds 990002, 990500, 123456 and 9902. The highest made-up number is 990500,
    // so the next is 990501, although 990001 and 990003 are free.
    addDoctor(QStringLiteral("990500"), QStringLiteral("A"), QStringLiteral("Gap"));
    addDoctor(QStringLiteral("123456"), QStringLiteral("B"), QStringLiteral("Ministry"));
    addDoctor(QStringLiteral("9902"), QStringLiteral("C"), QStringLiteral("Short"));
    EXPECT_EQ(saveNew(dialog(), QStringLiteral("Third")), QStringLiteral("990501"));
    EXPECT_EQ(column("Select LName From doctorsother Where ProviderNum='990501'"), QStringList{"Third"});
}

// One more than 999999 would be 1000000, which no longer has six digits. The dialog must then
// refuse instead of wrapping round or filling a gap, and stay open so the user can type a number.
TEST_F(ReferringDoctorsTest, WhenTheLastMadeUpNumberIsTakenANewOneIsRefused)
{
    addDoctor(QStringLiteral("999999"), QStringLiteral("A"), QStringLiteral("Last"));
    frmDoctorsOther& d = dialog();
    EXPECT_TRUE(saveNew(d, QStringLiteral("Next")).isEmpty());
    // An ASSERT, since last() is read next and needs a message to be there.
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("No more provider numbers can be made up (999999 is in use): "
                                                   "please enter the doctor's provider number.\r\n"));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.txtFields[DoctorBox::boxProviderNum].Text().isEmpty());
    EXPECT_EQ(numbers(), QStringList{"999999"});
    // A number of the doctor's own still goes in.
    EXPECT_EQ(saveNew(d, QStringLiteral("Next"), QStringLiteral("234567")), QStringLiteral("234567"));
}

TEST_F(ReferringDoctorsTest, ChecksListEachProblemOnItsOwnLine)
{
    addDoctor(QStringLiteral("123456"), QStringLiteral("Ann"), QStringLiteral("Used"));
    // One state of the dialog and the text the checks must give for it. original is the number the
    // doctor had when editing began; expected is empty when nothing is wrong.
    struct Case {
        const char* number;
        const char* last;
        bool editing;
        const char* original;
        const char* expected;
    };
    // The number must be six digits: 12345 is too short and 12345a has a letter. 123456 belongs to
    // the doctor added above, so it is a duplicate for a new doctor and for one whose original
    // number is 654321, but not for the doctor who already has it. A last name of blanks counts as
    // missing. Problems are joined in a fixed order, name before number, each closed by a line
    // break.
    const Case cases[] = {
        {"", "", false, "", "Last name must be entered.\r\nA valid provider number must be entered.\r\n"},
        {"12345", "Smith", false, "", "A valid provider number must be entered.\r\n"},
        {"12345a", "Smith", false, "", "A valid provider number must be entered.\r\n"},
        {"123456", "Smith", false, "", "This provider number already exists.\r\n"},
        {"123456", "Smith", true, "123456", ""},
        {"123456", "Smith", true, "654321", "This provider number already exists.\r\n"},
        {"654321", "  ", true, "123456", "Last name must be entered.\r\n"},
        {"654321", "Smith", false, "", ""},
    };
    frmDoctorsOther& d = dialog();
    for (const Case& c : cases) {
        // Cleared first, so nothing carries over from the case before; the editing fields are set
        // afterwards, where clearing cannot undo them.
        d.ClearPage();
        d.txtFields[DoctorBox::boxProviderNum].SetText(QString::fromLatin1(c.number));
        d.txtFields[DoctorBox::boxLName].SetText(QString::fromLatin1(c.last));
        d.bEditing = c.editing;
        d.sOrigProviderNum = QString::fromLatin1(c.original);
        // Asks for the problems directly, without pressing Save, which is why the table must still
        // hold one doctor at the end.
        EXPECT_EQ(d.DoctorOtherProblems(), QString::fromLatin1(c.expected)) << c.number << " " << c.last;
    }
    EXPECT_EQ(count("doctorsother"), 1) << "checks write nothing";
}

TEST_F(ReferringDoctorsTest, ARefusedSaveReportsTheStatementAndKeepsWhatWasTyped)
{
    // Makes inserts into doctorsother fail, so the typed values pass the checks and the failure
    // comes from the database itself.
    ASSERT_TRUE(RefuseWrites(path(QStringLiteral("medical.mdb")), QStringLiteral("doctorsother"),
                             QStringLiteral("INSERT")));
    frmDoctorsOther& d = dialog();
    // A leftover from an earlier save. Finding the field empty afterwards shows that a failed save
    // resets it, so a caller cannot mistake the old number for the new doctor's.
    d.sLastDoctorsOtherAdded = QStringLiteral("111111");
    d.txtFields[DoctorBox::boxFName].SetText(QStringLiteral("Jane"));
    EXPECT_TRUE(saveNew(d, QStringLiteral("Doe"), QStringLiteral("234567")).isEmpty());
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.messages().join(' ').contains(QStringLiteral("Insert Into doctorsother (")));
    // The report was expected and has been checked, so it is taken out of the record.
    errors.reports.clear();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.txtFields[DoctorBox::boxFName].Text(), QStringLiteral("Jane"));
    EXPECT_EQ(d.txtFields[DoctorBox::boxProviderNum].Text(), QStringLiteral("234567"));
    EXPECT_EQ(count("doctorsother"), 0);
}

TEST_F(ReferringDoctorsTest, ValuesAreStoredAsTypedAndAChangeKeepsPatientsAndClaims)
{
    frmDoctorsOther& d = dialog();
    // Leading comparison signs and apostrophes have a meaning in SQL, so these values show that
    // the save passes them on as plain text.
    d.txtFields[DoctorBox::boxSalutation].SetText(QStringLiteral(">=Prof."));
    d.txtFields[DoctorBox::boxAddress].SetText(QStringLiteral("<1 O'Connor St"));
    d.txtFields[DoctorBox::boxSpecCode].SetText(QStringLiteral("05"));
    EXPECT_EQ(saveNew(d, QStringLiteral("O'Neil"), QStringLiteral("123456")), QStringLiteral("123456"));
    EXPECT_EQ(column("Select Salutation & '|' & Address & '|' & LName & '|' & Fax From doctorsother"),
              QStringList{">=Prof.|<1 O'Connor St|O'Neil|"});
    // Joining with & turns Null into empty text, so the row above cannot tell the two apart. A
    // comparison with '' is not true for Null, so a count of 1 proves an empty string was stored.
    EXPECT_EQ(column("Select Count(*) From doctorsother Where Fax = ''"), QStringList{"1"}) << "empty, not Null";

    // Both tables refer to the doctor by number, which makes it visible whether a changed number
    // spreads to them.
    exec("Insert Into patients (PatientID, RefDoc, FamDoc) Values (1, '123456', '123456')");
    exec("Insert Into claims (ClaimID, RefDoc) Values (1, '123456')");
    frmDoctorsOther& again = dialog();
    // The old number finds the row to change while the box holds the new one. Without bEditing the
    // save would be that of a new doctor.
    again.sOrigProviderNum = QStringLiteral("123456");
    again.txtFields[DoctorBox::boxProviderNum].SetText(QStringLiteral("654321"));
    again.txtFields[DoctorBox::boxLName].SetText(QStringLiteral("Neil"));
    again.bEditing = true;
    again.cmdSave.click();
    EXPECT_EQ(again.sLastDoctorsOtherAdded, QStringLiteral("654321"));
    // Still one row, now numbered 654321. Salutation has become empty because its box was empty: a
    // change writes the blank boxes too, so a caller must fill them all before editing.
    EXPECT_EQ(column("Select ProviderNum & ' ' & LName & ' ' & Salutation From doctorsother"),
              QStringList{"654321 Neil "});
    // The patient and the claim keep 123456; changing the doctor's number does not touch them.
    EXPECT_EQ(column("Select RefDoc & FamDoc From patients"), QStringList{"123456123456"});
    EXPECT_EQ(column("Select RefDoc From claims"), QStringList{"123456"});
}

TEST_F(ReferringDoctorsTest, WhatACallerFillsBeforeTheFirstShowingStays)
{
    // Taken without dialog(), which would show the form at once; here the fields must be filled
    // before Show. Whatever the first showing sets up, such as the specialty list, must not clear
    // them.
    frmDoctorsOther& d = FormInstance<frmDoctorsOther>();
    d.sOrigProviderNum = QStringLiteral("123456");
    d.txtFields[DoctorBox::boxLName].SetText(QStringLiteral("Filled"));
    d.bEditing = true;
    d.Show();
    EXPECT_EQ(d.txtFields[DoctorBox::boxLName].Text(), QStringLiteral("Filled"));
    EXPECT_TRUE(d.bEditing);
    EXPECT_GT(d.txtFields[DoctorBox::boxSpecCode].ListCount(), 0);
}

TEST_F(ReferringDoctorsTest, CancelHandsBackNoNumberAndClearsTheDialog)
{
    frmDoctorsOther& d = dialog();
    // Set beforehand, so an empty field afterwards shows that cancelling resets it and does not
    // merely leave it alone.
    d.sLastDoctorsOtherAdded = QStringLiteral("123456");
    d.txtFields[DoctorBox::boxLName].SetText(QStringLiteral("Typed"));
    d.bEditing = true;
    // Escape pressed inside a text box has to reach the form and act as Cancel.
    QTest::keyClick(d.txtFields[DoctorBox::boxLName].textBox(), Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.sLastDoctorsOtherAdded.isEmpty());
    EXPECT_TRUE(d.txtFields[DoctorBox::boxLName].Text().isEmpty());
    EXPECT_FALSE(d.bEditing);
    EXPECT_EQ(count("doctorsother"), 0);
}

// --- entry aids --------------------------------------------------------------------------------------

TEST_F(ReferringDoctorsTest, EntryAidsProposeSalutationProvinceAndAreaCode)
{
    // Gives the quick code TO a city and an area code; the steps below look it up through the City
    // box.
    exec("Insert Into quickcitycodes (QuickCode, City, PhoneArea, IsDefault) Values ('TO', 'Toronto', '416', 'N')");
    frmDoctorsOther& d = dialog();
    CoolBox& salutation = d.txtFields[DoctorBox::boxSalutation];
    // Receiving the focus fills the empty box with Dr. and passes the focus on to the first name.
    salutation.SetFocus();
    EXPECT_EQ(salutation.Text(), QStringLiteral("Dr."));
    EXPECT_TRUE(d.txtFields[DoctorBox::boxFName].textBox()->hasFocus());
    // Emptied by hand and entered again, the box stays empty, so a user who wants no salutation is
    // not overruled.
    salutation.SetText(QString());
    salutation.SetFocus();
    EXPECT_TRUE(salutation.Text().isEmpty()) << "proposed once a doctor";
    EXPECT_EQ(salutation.textBox()->maxLength(), 20);

    d.txtFields[DoctorBox::boxProviderNum].SetFocus();
    d.txtFields[DoctorBox::boxProviderNum].SetText(QStringLiteral("12345"));
    // Leaving the number box pads five digits with a leading zero, 12345 becoming 012345. This
    // happens on the change of focus, so a value set without entering the box is not padded.
    d.txtFields[DoctorBox::boxCity].SetFocus();
    EXPECT_EQ(d.txtFields[DoctorBox::boxProviderNum].Text(), QStringLiteral("012345"));

    QTest::keyClicks(d.txtFields[DoctorBox::boxCity].textBox(), QStringLiteral("to"));
    EXPECT_EQ(d.txtFields[DoctorBox::boxCity].Text(), QStringLiteral("To"));
    // The code is looked up when the City box is left, and matches although the box shows To and
    // the table TO. The province is then filled as well, so the focus skips on to the postal code.
    d.txtFields[DoctorBox::boxProvince].SetFocus();
    EXPECT_EQ(d.txtFields[DoctorBox::boxCity].Text(), QStringLiteral("Toronto"));
    EXPECT_EQ(d.txtFields[DoctorBox::boxProvince].Text(), QStringLiteral("ON"));
    EXPECT_TRUE(d.txtFields[DoctorBox::boxPostalCode].textBox()->hasFocus());

    // The area code comes from the quick code's row. The caret stands after its three digits, so
    // typing continues the number: 416 and 555 1234 are formatted as (416) 555-1234 on leaving.
    d.txtFields[DoctorBox::boxPhone].SetFocus();
    EXPECT_EQ(d.txtFields[DoctorBox::boxPhone].Text(), QStringLiteral("416"));
    EXPECT_EQ(d.txtFields[DoctorBox::boxPhone].SelStart(), 3);
    QTest::keyClicks(d.txtFields[DoctorBox::boxPhone].textBox(), QStringLiteral(" 555 1234"));
    d.txtFields[DoctorBox::boxFax].SetFocus();
    EXPECT_EQ(d.txtFields[DoctorBox::boxPhone].Text(), QStringLiteral("(416) 555-1234"));
    EXPECT_EQ(d.txtFields[DoctorBox::boxFax].Text(), QStringLiteral("416"));
    // Moving to another control leaves Fax with nothing typed after the proposal, and a bare 416
    // must not be saved as a fax number.
    d.cmdClose.setFocus();
    EXPECT_TRUE(d.txtFields[DoctorBox::boxFax].Text().isEmpty()) << "only the proposed area code: emptied";

    // The next doctor gets its proposal again.
    d.cmdClose.click();
    frmDoctorsOther& next = dialog();
    next.txtFields[DoctorBox::boxSalutation].SetFocus();
    EXPECT_EQ(next.txtFields[DoctorBox::boxSalutation].Text(), QStringLiteral("Dr."));
}

TEST_F(ReferringDoctorsTest, LetterRulesOfTheBoxes)
{
    frmDoctorsOther& d = dialog();
    // Empties the box, enters it and sends real key presses, because the rules for letters are
    // applied while typing; SetText would go round them. The text is read before the box is left,
    // so changes made on leaving do not show.
    const auto type = [&d](int box, const char* text) {
        d.txtFields[box].SetText(QString());
        d.txtFields[box].SetFocus();
        QTest::keyClicks(d.txtFields[box].textBox(), QString::fromLatin1(text));
        return d.txtFields[box].Text();
    };
    EXPECT_EQ(type(DoctorBox::boxLName, "smith-jones"), QStringLiteral("Smith-Jones"));
    EXPECT_EQ(type(DoctorBox::boxAddress, "12 main st"), QStringLiteral("12 Main St"));
    EXPECT_EQ(type(DoctorBox::boxCity, "toronto"), QStringLiteral("Toronto"));
    EXPECT_EQ(type(DoctorBox::boxPostalCode, "m5v 1a1"), QStringLiteral("M5V 1A1"));
    // Letters are neither changed nor kept out of the number box; it is the check on saving that
    // refuses them.
    EXPECT_EQ(type(DoctorBox::boxProviderNum, "abc"), QStringLiteral("abc"));

    // Enter and the arrows move between the boxes; Enter in Fax goes to Save
    // without pressing it.
    d.txtFields[DoctorBox::boxLName].SetText(QStringLiteral("Kept"));
    d.txtFields[DoctorBox::boxPhone].SetFocus();
    QTest::keyClick(d.txtFields[DoctorBox::boxPhone].textBox(), Qt::Key_Return);
    EXPECT_TRUE(d.txtFields[DoctorBox::boxFax].textBox()->hasFocus());
    QTest::keyClick(d.txtFields[DoctorBox::boxFax].textBox(), Qt::Key_Return);
    EXPECT_TRUE(d.cmdSave.hasFocus());
    EXPECT_EQ(count("doctorsother"), 0);
    d.txtFields[DoctorBox::boxFax].SetFocus();
    QTest::keyClick(d.txtFields[DoctorBox::boxFax].textBox(), Qt::Key_Up);
    EXPECT_TRUE(d.txtFields[DoctorBox::boxPhone].textBox()->hasFocus());
    QTest::keyClick(d.txtFields[DoctorBox::boxPhone].textBox(), Qt::Key_Down);
    EXPECT_TRUE(d.txtFields[DoctorBox::boxFax].textBox()->hasFocus());
}

TEST_F(ReferringDoctorsTest, ChoosingASpecialtyLeavesItsCode)
{
    frmDoctorsOther& d = dialog();
    CoolBox& specialty = d.txtFields[DoctorBox::boxSpecCode];
    // Stays at -1 when no entry begins with the code, and the assertion then ends the test before
    // SelectItem gets an invalid index.
    int index = -1;
    for (int i = 0; i < specialty.ListCount(); ++i)
        if (specialty.List(i).startsWith(QStringLiteral("05 - ")))
            index = i;
    ASSERT_GE(index, 0);
    specialty.SelectItem(index);
    // The list shows code and name, but the box keeps the bare code, which is the form stored in
    // SpecCode.
    EXPECT_EQ(specialty.Text(), QStringLiteral("05"));
}

// --- the page of the providers window ----------------------------------------------------------------

TEST_F(ReferringDoctorsTest, AnEmptyTableShowsItsTextAndEveryButtonDoesNothing)
{
    frmProvider& f = openPage();
    EXPECT_FALSE(f.gridRefDoc->isVisible());
    EXPECT_TRUE(f.lblNoRefDocs->isVisible());
    EXPECT_EQ(f.lblNoRefDocs->text(), QStringLiteral("There are no referring doctors entered yet."));
    EXPECT_TRUE(f.lblRefDocTotal->text().isEmpty());
    // These buttons share the bottom row with Close, so they must line up with it without covering
    // it.
    for (QPushButton* b : {&f.cmdAddNew, &f.cmdDelete, &f.cmdPrintList, &f.cmdPrintLabel}) {
        EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
        EXPECT_EQ(b->y(), f.cmdCancel.y()) << "on the row of Close";
        EXPECT_FALSE(b->geometry().intersects(f.cmdCancel.geometry()));
    }
    EXPECT_FALSE(f.cmdSave.isVisible());
    EXPECT_TRUE(f.txtFindRefDoc->textBox()->hasFocus());

    f.cmdPrintList.click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Nothing to print."));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
    // With no doctor selected these must return quietly: the count of messages below stays at the
    // one from Print List.
    f.cmdDelete.click();
    f.cmdPrintLabel.click();
    bool shown = false;
    // Runs in place of a modal showing, so the flag tells whether the double click tried to open
    // the dialog.
    SetModalFormRunner([&](Form&) { shown = true; });
    f.gridRefDoc_DblClick();
    EXPECT_FALSE(shown);
    EXPECT_EQ(dialogs->asked().size(), 1u);

    // The buttons belong to this page and must go away with it.
    f.tabProviders.SetTab(frmProvider::pageNew);
    EXPECT_FALSE(f.cmdAddNew.isVisible());
}

TEST_F(ReferringDoctorsTest, TheListIsByNameWithTotalsAndDeletesAtOnce)
{
    // Inserted out of order, with two Smiths, so the list shows its sorting: last name first, then
    // first name, giving Adams, Al Smith, Zoe Smith.
    addDoctor(QStringLiteral("222222"), QStringLiteral("Zoe"), QStringLiteral("Smith"));
    addDoctor(QStringLiteral("111111"), QStringLiteral("Al"), QStringLiteral("Smith"));
    addDoctor(QStringLiteral("333333"), QStringLiteral("Bo"), QStringLiteral("Adams"));
    frmProvider& f = openPage();
    FlexGrid& grid = *f.gridRefDoc;
    // Three doctors and the heading row, which is row 0; the first doctor is therefore row 1 and
    // is selected on opening.
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.Cols(), 12);
    EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("Prov."));
    EXPECT_EQ(grid.TextMatrix(0, 8), QStringLiteral("Pr."));
    EXPECT_EQ(grid.TextMatrix(0, 11), QStringLiteral("Fax"));
    EXPECT_EQ(grid.ColWidth(9), 780);
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("333333"));
    EXPECT_EQ(grid.TextMatrix(2, 0), QStringLiteral("111111"));
    EXPECT_EQ(grid.TextMatrix(3, 0), QStringLiteral("222222"));
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(f.lblRefDocTotal->text(), QStringLiteral("3 referring doctor(s)."));

    // Row 2 is Al Smith, 111111, so the other two numbers must remain.
    grid.SetRow(2);
    f.cmdDelete.click();
    EXPECT_TRUE(dialogs->asked().empty()) << "no question";
    EXPECT_EQ(numbers(), (QStringList{"222222", "333333"}));
    EXPECT_EQ(f.lblRefDocTotal->text(), QStringLiteral("2 referring doctor(s)."));
}

TEST_F(ReferringDoctorsTest, FindSelectsTheNumberOrTheFirstNameNotLessThanTheText)
{
    // By name the rows are Brown 300000, Smith 100000, Smithers 200000 and Young 400000. Neither
    // the numbers nor the order of insertion follow that order, so a search by the wrong column
    // would show.
    addDoctor(QStringLiteral("300000"), QStringLiteral("A"), QStringLiteral("Brown"));
    addDoctor(QStringLiteral("100000"), QStringLiteral("B"), QStringLiteral("Smith"));
    addDoctor(QStringLiteral("200000"), QStringLiteral("C"), QStringLiteral("Smithers"));
    addDoctor(QStringLiteral("400000"), QStringLiteral("D"), QStringLiteral("Young"));
    frmProvider& f = openPage();
    // Calls the key handler as Return would and gives back the number in the row it selected. The
    // key is passed by reference and must come back as 0, meaning it was used up.
    const auto find = [&f](const QString& text) {
        f.txtFindRefDoc->SetText(text);
        short key = vbKeyReturn;
        f.txtFindRefDoc_KeyPress(key);
        EXPECT_EQ(key, 0);
        return f.gridRefDoc->TextMatrix(f.gridRefDoc->Row(), 0);
    };
    EXPECT_EQ(find(QStringLiteral("200000")), QStringLiteral("200000"));
    EXPECT_EQ(find(QStringLiteral("999999")), QStringLiteral("400000")) << "not in the list: the last row";
    // Text is compared with last names, ignoring case and outer blanks. Smith is the first name
    // not less than smi, but it is less than smithe, which leads to Smithers. For c, Brown comes
    // before it and Smith is next. Nothing follows zz, so the last row is taken.
    EXPECT_EQ(find(QStringLiteral("smi")), QStringLiteral("100000"));
    EXPECT_EQ(find(QStringLiteral(" SMITHE ")), QStringLiteral("200000"));
    EXPECT_EQ(find(QStringLiteral("c")), QStringLiteral("100000"));
    EXPECT_EQ(find(QStringLiteral("zz")), QStringLiteral("400000"));
    EXPECT_TRUE(f.gridRefDoc->hasFocus());
    EXPECT_EQ(f.gridRefDoc->ColSel(), 11) << "the whole row";

    // Typing in the list starts a search.
    QTest::keyClick(f.gridRefDoc, Qt::Key_Y);
    EXPECT_TRUE(f.txtFindRefDoc->textBox()->hasFocus());
    EXPECT_EQ(f.txtFindRefDoc->Text(), QStringLiteral("Y"));
    // The second letter must be added after the first, not replace it, although the focus has just
    // moved into the box.
    QTest::keyClick(f.txtFindRefDoc->textBox(), Qt::Key_O);
    EXPECT_EQ(f.txtFindRefDoc->Text(), QStringLiteral("Yo"));
}

TEST_F(ReferringDoctorsTest, EditAndAddNewShowTheDialogAndRefreshTheList)
{
    addDoctor(QStringLiteral("123456"), QStringLiteral("Ann"), QStringLiteral("Brown"));
    frmProvider& f = openPage();
    int shown = 0;
    // Acts as the user while the page waits for the modal dialog. The counter separates the edit
    // from the new doctor, and the cast throws if some other form is shown.
    SetModalFormRunner([&](Form& form) {
        auto& d = dynamic_cast<frmDoctorsOther&>(form);
        ++shown;
        if (shown == 1) {
            EXPECT_TRUE(d.bEditing);
            EXPECT_EQ(d.sOrigProviderNum, QStringLiteral("123456"));
            EXPECT_EQ(d.txtFields[DoctorBox::boxFName].Text(), QStringLiteral("Ann"));
            EXPECT_EQ(d.txtFields[DoctorBox::boxPhone].Text(), QStringLiteral("(613) 555-0100"));
            // Form and grid positions are in twips while the tab control's x is in pixels, hence
            // the conversion. The dialog opens 300 twips right of the grid's left edge.
            EXPECT_EQ(d.Left(), f.Left() + PixelsToTwips(f.tabProviders.x()) + f.gridRefDoc->Left() + 300);
            d.txtFields[DoctorBox::boxLName].SetText(QStringLiteral("Green"));
        } else {
            // The dialog was last used for an edit, so this shows that none of it is left over for
            // a new doctor.
            EXPECT_FALSE(d.bEditing);
            EXPECT_TRUE(d.txtFields[DoctorBox::boxLName].Text().isEmpty());
            d.txtFields[DoctorBox::boxLName].SetText(QStringLiteral("Adams"));
        }
        d.cmdSave.click();
    });
    QTest::keyClick(f.gridRefDoc, Qt::Key_Return);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(f.gridRefDoc->TextMatrix(1, 4), QStringLiteral("Green"));
    f.cmdAddNew.click();
    EXPECT_EQ(shown, 2);
    // The heading and two doctors. Adams sorts before Green and so is in row 1, with 990001
    // because 123456 is not a made-up number.
    ASSERT_EQ(f.gridRefDoc->Rows(), 3);
    EXPECT_EQ(f.gridRefDoc->TextMatrix(1, 0), QStringLiteral("990001"));
    EXPECT_EQ(f.lblRefDocTotal->text(), QStringLiteral("2 referring doctor(s)."));
}

TEST_F(ReferringDoctorsTest, PrintListPrintsEightColumnsAndTheCount)
{
    // Keeps what is drawn on each page, so the print can be read back as text without a real
    // printer.
    auto recorder = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Recorder"));
    ScopedInstalledPrinters printers(std::vector<InstalledPrinter>{InstalledPrinter(QStringLiteral("Recorder"), recorder)},
                                     0);
    PrinterSetupDC = recorder;
    addDoctor(QStringLiteral("123456"), QStringLiteral("Ann"), QStringLiteral("Brown"));
    // Has no salutation and an empty first name, so the joined name would start with blanks if
    // they were not removed. Columns left out have no value at all, and printing must cope with
    // that.
    exec("Insert Into doctorsother (ProviderNum, FName, LName) Values ('990001', '', 'Solo')");
    frmProvider& f = openPage();
    f.cmdPrintList.click();
    // Both globals are released before the first ASSERT, because a failing ASSERT leaves the test
    // at once and would keep the recorder installed for the next one.
    PrinterSetupDC.reset();
    PrnDC.reset();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Finished!"));
    EXPECT_EQ(dialogs->last().icon(), vbInformation);
    EXPECT_FALSE(IsLoaded<frmWorking>());
    // Gathers the texts of all pages, leaving out items of other kinds.
    QStringList texts;
    for (const RecordedPage& page : recorder->lastDocument().pages)
        for (const RecordedItem& item : page.items)
            if (item.kind == RecordedItem::Text)
                texts << item.text;
    for (const char* heading : {"Prov.", "Sp", "Name", "Address", "City", "Postal", "Phone", "Fax"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(heading))) << heading;
    EXPECT_FALSE(texts.contains(QStringLiteral("Address2"))) << "eight columns only";
    EXPECT_TRUE(texts.filter(QStringLiteral("Referring Doctor List - Print Date: ")).size() >= 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("Dr. Ann Brown")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Solo"))) << "blanks squeezed and trimmed";
    // One match, from the first doctor's fax: the phone ends in 0100 and the second doctor has no
    // fax.
    EXPECT_EQ(texts.filter(QStringLiteral("555-0101")).size(), 1) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("2 referring doctors.")));
}

TEST_F(ReferringDoctorsTest, PrintListKeepsLongNamesAddressesAndPhonesApartAndWhole)
{
    auto recorder = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Recorder"));
    // Whether texts run into each other depends on their width, so here the recorder measures them
    // with fonts.
    recorder->setMeasuresWithFonts(true);
    ScopedInstalledPrinters printers(std::vector<InstalledPrinter>{InstalledPrinter(QStringLiteral("Recorder"), recorder)},
                                     0);
    PrinterSetupDC = recorder;
    // Fills the columns to an extreme: long names and city, the long address twice over, and phone
    // numbers with extensions.
    exec(QStringLiteral("Insert Into doctorsother (ProviderNum, SpecCode, Salutation, FName, LName, Address, City, "
                        "PostalCode, Phone, Fax) Values ('123456', '05', 'Dr.', '%1', '%2', '%3 %3', '%4', 'L0S 1J0', "
                        "'(905) 555-0123 x1234', '(905) 555-0187 x9876')")
             .arg(kLongFirstName, kLongLastName, kLongAddress, kLongCity));
    frmProvider& f = openPage();
    f.cmdPrintList.click();
    PrinterSetupDC.reset();
    PrnDC.reset();
    // Gives the problems found as text, so comparing with an empty string makes a failure print
    // them.
    EXPECT_EQ(LayoutProblems(recorder->lastDocument(), recorder->metrics(),
                             {"Prov.", "Sp", "Name", "Address", "City", "Postal", "Phone", "Fax", "123456", "L0S 1J0"},
                             QStringLiteral("referring doctor list")),
              "");
}

TEST_F(ReferringDoctorsTest, PrintListWritesToAPdfPrinter)
{
    const QString file = path(QStringLiteral("doctors.pdf"));
    PrinterSetupDC = CreatePdfPrinterDC(file);
    // The counter is padded to three digits, giving the six-digit numbers 200001 to 200120.
    for (int i = 1; i <= 120; ++i)
        addDoctor(QStringLiteral("200%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("F"), QStringLiteral("L"));
    frmProvider& f = openPage();
    f.cmdPrintList.click();
    // Lets go of the printer before the file is opened for reading.
    PrinterSetupDC.reset();
    PrnDC.reset();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Finished!"));
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The character after Page is part of each pattern because the PDF page tree is marked /Type
    // /Pages, which a shorter pattern would count as a page too.
    EXPECT_GE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2)
        << "120 doctors take more than one page";
}

TEST_F(ReferringDoctorsTest, PrintLabelNamesTheSelectedDoctor)
{
    addDoctor(QStringLiteral("111111"), QStringLiteral("Al"), QStringLiteral("Adams"));
    addDoctor(QStringLiteral("222222"), QStringLiteral("Bo"), QStringLiteral("Brown"));
    frmProvider& f = openPage();
    // Row 2 is Brown, 222222. The grid is not refreshed after the delete below, so the number in
    // the message must come from the selected row.
    f.gridRefDoc->SetRow(2);
    // Gone meanwhile from another workstation: the label procedure says so.
    exec("Delete From doctorsother Where ProviderNum='222222'");
    f.cmdPrintLabel.click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("This referring doctor (222222)\r\nis not in the database."));
}

TEST_F(ReferringDoctorsTest, AnotherWindowSelectsADoctorThroughTheFindBox)
{
    // Numbers and names rise together, 100001 with Name01 up to 100040 with Name40, so doctor
    // 100035 is in row 35.
    for (int i = 1; i <= 40; ++i)
        addDoctor(QStringLiteral("1000%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("F"),
                  QStringLiteral("Name%1").arg(i, 2, 10, QLatin1Char('0')));
    // Opened without openPage(), which would activate the window: selecting a doctor must work
    // while another window is the active one.
    frmProvider& f = FormInstance<frmProvider>();
    f.Show();
    f.tabProviders.SetTab(frmProvider::pageReferring);
    // Lets waiting events be handled before the search, whose scrolling depends on the size of the
    // grid.
    DoEvents();
    f.txtFindRefDoc->SetText(QStringLiteral("100035"));
    short key = vbKeyReturn;
    f.txtFindRefDoc_KeyPress(key);
    FlexGrid& grid = *f.gridRefDoc;
    EXPECT_EQ(grid.TextMatrix(grid.Row(), 0), QStringLiteral("100035"));
    EXPECT_GT(grid.TopRow(), 1) << "scrolled";
    // Row 35 is in view when the top row is not below it and the first row past the view is. With
    // 20 visible rows, a top row of 20 shows rows 20 to 39.
    EXPECT_LE(grid.TopRow(), 35);
    EXPECT_LT(35, grid.TopRow() + grid.VisibleRows()) << "in view";
}

TEST_F(ReferringDoctorsTest, DownOnTheTabStripGoesToTheFindBox)
{
    frmProvider& f = openPage();
    // Opening the page puts the focus in the find box, so it is moved away first; otherwise the
    // check would pass without the Down key doing anything.
    f.tabProviders.tabBar()->setFocus();
    QTest::keyClick(f.tabProviders.tabBar(), Qt::Key_Down);
    EXPECT_TRUE(f.txtFindRefDoc->textBox()->hasFocus());
    QTest::keyClicks(f.txtFindRefDoc->textBox(), QStringLiteral("ab"));
    EXPECT_EQ(f.txtFindRefDoc->Text(), QStringLiteral("Ab")) << "only the first letter becomes a capital";
}

}  // namespace
