/*
 * Drives the patients window through its working cycle: looking up a number, entering a new
 * patient, saving, clearing, going back, closing and being opened from elsewhere. Tests put text
 * in the boxes, call the click handlers or send keys, then read the boxes, the selected page, the
 * marks and the recorded dialogs. One OK button serves look-up and save, and its caption decides
 * which, so tests set the caption after ClearPage. Options are applied when the window opens, so
 * tests that change one hide the window and open it again. Answers to dialogs must be queued
 * before the click that asks.
 */
#include "core/modHotKeys.h"
#include "core/ProgramState.h"
#include "shell/MenuActions.h"
#include "shell/frmCMain.h"
#include "tests/patients/PatientsFixture.h"

#include <QKeyEvent>
#include <QTest>

namespace {

using Box = frmPatients::Box;
using Page = frmPatients::Page;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class CycleTest : public PatientsTest {};

// --- the number branch of the look-up --------------------------------------------------------

TEST_F(CycleTest, NumberInBoxZeroShowsThatPatient)
{
    addPatient(123, "Ann", "Lee");
    // Number 12 is the beginning of 123, so a look-up that matched loosely could show the wrong
    // patient.
    addPatient(12, "Bob", "Ray");
    frmPatients& f = open();
    f.ClearPage();
    f.txtFields[Box::boxPatientID].SetText("123");
    f.cmdOK_Click();
    EXPECT_TRUE(f.Editing);
    EXPECT_EQ(f.txtFields[Box::boxLName].Text(), "Lee");
    EXPECT_EQ(f.tabPatient.Tab(), Page::pageGeneral);
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(CycleTest, NumberPatternsAndRefusals)
{
    for (long id : {99, 101, 119, 120, 125, 129, 130, 1200, 1299, 1300})
        addPatient(id, "P", QStringLiteral("N%1").arg(id));
    struct Case {
        const char* typed;
        QStringList found;  // empty: refused with "Invalid number."
    };
    const Case cases[] = {
        {">1200", {"1299", "1300"}},
        {"12?", {"120", "125", "129"}},
        {"12??", {"1200", "1299"}},
        {"<=101", {"101", "99"}},
        {"abc", {}},
        {"1*", {}},
        {"?", {}},
        {"1a?", {}},
    };
    frmPatients& f = open();
    for (const Case& c : cases) {
        f.ClearPage();
        // A successful look-up leaves the window on the Find page, so each round starts again from
        // the general page.
        f.tabPatient.SetTab(Page::pageGeneral);
        dialogs->clear();
        f.txtFields[Box::boxPatientID].SetText(QString::fromLatin1(c.typed));
        f.cmdOK_Click();
        if (c.found.isEmpty()) {
            ASSERT_EQ(dialogs->asked().size(), 1u) << c.typed;
            EXPECT_EQ(dialogs->last().text, "Invalid number.");
            EXPECT_EQ(dialogs->last().title, "Error");
            // The one row is the heading.
            EXPECT_EQ(f.gridPatients->Rows(), 1) << c.typed;  // no query ran
            // The refused text stays in the box, where it can be corrected.
            EXPECT_EQ(f.txtFields[Box::boxPatientID].Text(), QString::fromLatin1(c.typed));
            continue;
        }
        EXPECT_TRUE(dialogs->asked().empty()) << c.typed;
        EXPECT_EQ(f.tabPatient.Tab(), Page::pageFind) << c.typed;
        QStringList ids;
        for (const QStringList& row : findRows(f))
            ids << row[0];
        // Both lists are sorted as text, which puts "101" before "99", so the order of the grid
        // does not matter here.
        ids.sort();
        QStringList expected = c.found;
        expected.sort();
        EXPECT_EQ(ids, expected) << c.typed;
    }
}

TEST_F(CycleTest, NoMatchSaysSoAndKeepsThePage)
{
    frmPatients& f = open();
    f.ClearPage();
    // The table is empty, but 77 is a valid number, so the query runs and the answer is "No such
    // patient" rather than "Invalid number."
    f.txtFields[Box::boxPatientID].SetText("77");
    f.cmdOK_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "No such patient");
    EXPECT_EQ(dialogs->last().title, "Look up");
    EXPECT_EQ(f.txtFields[Box::boxPatientID].Text(), "77");
    EXPECT_FALSE(f.Editing);
}

TEST_F(CycleTest, EmptyPageLooksUpNothing)
{
    frmPatients& f = open();
    f.ClearPage();
    // An empty page is not an error: the click asks nothing and shows nobody.
    f.cmdOK_Click();
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_FALSE(f.Editing);
}

// --- a new patient's number ------------------------------------------------------------------

TEST_F(CycleTest, TypedNewNumberMustBeAWholeNumberAPatientIdHolds)
{
    addPatient(5, "Ann", "Lee");
    frmPatients& f = open();
    // Letters, SQL text, a minus sign, and two numbers too large for a signed 32-bit integer:
    // 2147483648 is one above its maximum of 2147483647.
    for (const char* typed : {"12a", "1 OR 1=1", "-5", "2147483648", "9999999999"}) {
        f.ClearPage();
        dialogs->clear();
        f.txtFields[Box::boxPatientID].SetText(QString::fromLatin1(typed));
        // ClearPage puts the look-up caption back, so the save caption is set in each round.
        // Without it the click would look the text up instead of taking it as a new number.
        f.cmdOK.setText(frmPatients::kSaveCaption);
        f.cmdOK_Click();
        ASSERT_EQ(dialogs->asked().size(), 1u) << typed;
        EXPECT_EQ(dialogs->last().text, "Invalid Patient ID.") << typed;
        EXPECT_EQ(f.txtFields[Box::boxPatientID].Text(), QString::fromLatin1(typed));
    }
    // Ann alone remains: none of the refused numbers created a patient.
    EXPECT_EQ(count("patients"), 1);
}

TEST_F(CycleTest, TypedNewNumberQuestions)
{
    addPatient(500, "Ann", "Lee");
    frmPatients& f = open();
    // Order matters here: clearing empties the box and resets the caption, so the number and the
    // save caption come after it.
    const auto typeNew = [&](const QString& id) {
        f.ClearPage();
        dialogs->clear();
        f.txtFields[Box::boxPatientID].SetText(id);
        f.cmdOK.setText(frmPatients::kSaveCaption);
    };

    // 501 is free, so the window asks whether to use it. No empties the box and Yes keeps the
    // number.
    typeNew("501");
    dialogs->answer(vbNo);
    f.cmdOK_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, "New Patient ID");
    EXPECT_TRUE(dialogs->last().text.contains("Click Yes to use this number (501) for this patient,"));
    EXPECT_EQ(f.txtFields[Box::boxPatientID].Text(), QString());

    typeNew("501");
    dialogs->answer(vbYes);
    f.cmdOK_Click();
    EXPECT_EQ(f.txtFields[Box::boxPatientID].Text(), "501");

    // 500 belongs to Ann, which brings another question, but the answers act alike: Yes leaves the
    // number in the box and No empties it.
    typeNew("500");
    dialogs->answer(vbYes);
    f.cmdOK_Click();
    EXPECT_TRUE(dialogs->last().text.startsWith("You entered a Patient ID which is already reserved."));
    EXPECT_EQ(f.txtFields[Box::boxPatientID].Text(), "500");

    typeNew("500");
    dialogs->answer(vbNo);
    f.cmdOK_Click();
    EXPECT_EQ(f.txtFields[Box::boxPatientID].Text(), QString());
}

// --- the shown patient -------------------------------------------------------------------------

TEST_F(CycleTest, UnchangedPatientIsAlreadySaved)
{
    addPatient(5, "Ann", "Lee");
    frmPatients& f = open();
    display(f, 5);
    // Without a marked box the click neither saves nor asks; it just says that there is nothing to
    // save.
    f.cmdOK_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "This patient is already saved,\r\nand you made no changes to it.");
    EXPECT_EQ(dialogs->last().title, "Saved");
    EXPECT_EQ(dialogs->last().icon(), vbInformation);

    dialogs->clear();
    f.txtNotes->setPlainText("new note");  // marks box 19
    EXPECT_EQ(f.txtFields[Box::boxNotes].Tag(), "!");
    // Modified stays false here, yet the click below asks about saving, so the mark on the box
    // alone must be enough to count as a change.
    EXPECT_FALSE(f.Modified);
    dialogs->answer(vbNo);
    f.cmdOK_Click();
    EXPECT_EQ(dialogs->last().text, "Are you sure you want to save the changes?");
    EXPECT_EQ(dialogs->last().title, "Save Changes");
    EXPECT_EQ(f.txtFields[Box::boxNotes].Tag(), "!");  // No keeps the marks
}

TEST_F(CycleTest, ClearPageEmptiesEverythingButTheCallerState)
{
    // Status, check date and flag are filled so that clearing has more to undo than the names.
    addPatient(5, "Ann", "Lee", "Status=1;HNCheckDate=DateValue('2024/01/15');Flag=True");
    frmPatients& f = open();
    display(f, 5);
    // Set after display, so the values checked at the end are the ones ClearPage met.
    f.Caller = 3;
    f.iOpeningPage = 2;
    f.ClearPage();
    for (int box = 0; box < frmPatients::kBoxCount; ++box)
        EXPECT_EQ(f.txtFields[box].Text(), QString()) << box;
    EXPECT_EQ(f.Label1->text(), QString());
    EXPECT_FALSE(f.chkFlag->isChecked());
    EXPECT_FALSE(f.Editing);
    // Unlocked again, because the cleared page must accept a number for the next look-up.
    EXPECT_FALSE(f.txtFields[Box::boxPatientID].Locked());
    EXPECT_EQ(f.cmdOK.text(), frmPatients::kLookUpCaption);
    EXPECT_EQ(f.Caller, 3);
    EXPECT_EQ(f.iOpeningPage, 2);
}

TEST_F(CycleTest, ClearWorksOnlyOnTheGeneralPage)
{
    addPatient(5, "Ann", "Lee");
    frmPatients& f = open();
    display(f, 5);
    f.tabPatient.SetTab(Page::pageFind);
    // On the Find page the click leaves the shown patient alone.
    f.cmdClear_Click();
    EXPECT_TRUE(f.Editing);
    f.tabPatient.SetTab(Page::pageGeneral);
    f.iOpeningPage = 2;
    f.cmdClear_Click();
    EXPECT_FALSE(f.Editing);
    // Unlike ClearPage, which keeps the opening page, the Clear button also resets it to 0.
    EXPECT_EQ(f.iOpeningPage, 0);
}

TEST_F(CycleTest, BackShowsTheLastSavedPatientOnce)
{
    addPatient(5, "Ann", "Lee");
    frmPatients& f = open();
    f.ClearPage();
    f.cmdBack_Click();  // nothing saved yet
    EXPECT_FALSE(f.Editing);
    // The last patient's number and the enabled button are set by hand, so no real save is needed.
    f.lLastPatID = 5;
    f.cmdBack.setEnabled(true);
    f.cmdBack_Click();
    EXPECT_TRUE(f.Editing);
    EXPECT_EQ(f.txtFields[Box::boxFName].Text(), "Ann");
    // Going back disables the button, so the same patient is not offered twice.
    EXPECT_FALSE(f.cmdBack.isEnabled());
}

TEST_F(CycleTest, CloseHidesAndEndsAHandOver)
{
    frmPatients& f = open();
    f.Caller = 1;
    f.JustFind = true;
    f.cmdClose_Click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.Caller, 0);
    EXPECT_FALSE(f.JustFind);
    // Closing hides the window but keeps it loaded, so the reference f stays valid and the window
    // can be shown again.
    EXPECT_TRUE(f.Loaded());

    // Caller 1 above was reset to 0 by the close, while 3 survives it.
    f.Caller = 3;
    f.Show();
    f.cmdClose_Click();
    EXPECT_EQ(f.Caller, 3);  // kept: not a hand-over
}

TEST_F(CycleTest, ActivationKeepsThePageForTheAppointmentBookAndANegativeOpeningPage)
{
    frmPatients& f = open();
    f.Hide();
    struct Case {
        long caller;
        long opening;
        long lastActive;
        int expected;
    };
    // Each keeping row differs from the first in one value: caller 3 or 4, last active form 3, or
    // opening page -1. With none of these, opening page 4 selects the reminders.
    const Case cases[] = {
        {0, 4, 1, Page::pageReminders},  // otherwise the opening page is selected
        {3, 4, 1, Page::pageHistory},
        {4, 4, 1, Page::pageHistory},
        {0, 4, 3, Page::pageHistory},
        {0, -1, 1, Page::pageHistory},
    };
    for (const Case& c : cases) {
        f.Show();
        // Lets the events of Show run out first; an activation still pending could otherwise use
        // up the opening page set below.
        QCoreApplication::processEvents();
        // History is the starting page in each round, so finding it afterwards means that the
        // activation changed nothing.
        f.tabPatient.SetTab(Page::pageHistory);
        f.Caller = c.caller;
        f.iOpeningPage = c.opening;
        gLastActiveForm = c.lastActive;
        activate(f);
        EXPECT_EQ(f.tabPatient.Tab(), c.expected) << c.caller << " " << c.opening << " " << c.lastActive;
        // The opening page is used up even when the page was kept, so it cannot act on a later
        // activation.
        EXPECT_EQ(f.iOpeningPage, 0);
        EXPECT_EQ(gLastActiveForm, 2);
        f.Hide();
    }
}

TEST_F(CycleTest, IsScreenEmptyCountsBlanksAsText)
{
    frmPatients& f = open();
    f.ClearPage();
    EXPECT_TRUE(f.IsScreenEmpty());
    f.txtFields[Box::boxAddress].SetText("1 King St");
    // An address alone leaves the screen empty; the number, card and name boxes below are the ones
    // that count.
    EXPECT_TRUE(f.IsScreenEmpty());
    for (int box : {int(Box::boxPatientID), int(Box::boxHealthNum), int(Box::boxFName), int(Box::boxLName)}) {
        f.ClearPage();
        f.txtFields[box].SetText(" ");
        EXPECT_FALSE(f.IsScreenEmpty()) << box;
    }
}

// --- layouts by option -------------------------------------------------------------------------

TEST_F(CycleTest, DoctorSearchButtonsNarrowTheDoctorBoxes)
{
    frmPatients& f = open();
    EXPECT_FALSE(f.cmdRef1->isVisible());
    EXPECT_EQ(f.txtFields[Box::boxRefDoc].Width(), f.txtFields[Box::boxAdmitDate].Width());
    EXPECT_EQ(f.txtFields[Box::boxFamDoc].Width(), f.txtFields[Box::boxAdmitDate].Width());
    // Reopening applies the option to the same window, so f still refers to it.
    f.Hide();
    setOption("Option24", "1");
    open();
    EXPECT_TRUE(f.cmdRef1->isVisible());
    EXPECT_TRUE(f.cmdRef2->isVisible());
    EXPECT_EQ(f.txtFields[Box::boxRefDoc].Width(), 1935);
    EXPECT_EQ(f.txtFields[Box::boxFamDoc].Width(), 1935);
}

TEST_F(CycleTest, LastNameFirstSwapsTheNameBoxesAndTheirTabOrder)
{
    frmPatients& f = open();
    // The places are noted before the swap and compared both ways, so the test depends on no fixed
    // coordinates.
    const QRect first = f.txtFields[Box::boxFName].geometry();
    const QRect last = f.txtFields[Box::boxLName].geometry();
    f.Hide();
    gOptions[7] = true;
    open();
    EXPECT_EQ(f.txtFields[Box::boxLName].geometry(), first);
    EXPECT_EQ(f.txtFields[Box::boxFName].geometry(), last);
    // The tab order has to follow the swap: the box after the expiry year is now the last name.
    EXPECT_EQ(f.txtFields[Box::boxExpYear].textBox()->nextInFocusChain(), f.txtFields[Box::boxLName].textBox());
    f.Hide();
    // Switching back must restore the first layout, so the swap may not build on the places left
    // by the previous opening.
    gOptions[7] = false;
    open();
    EXPECT_EQ(f.txtFields[Box::boxFName].geometry(), first);
    EXPECT_EQ(f.txtFields[Box::boxLName].geometry(), last);
}

TEST_F(CycleTest, FlagAndCardCheckRowsFollowTheirSwitches)
{
    frmPatients& f = open();
    EXPECT_FALSE(f.chkFlag->isVisible());
    EXPECT_FALSE(f.Label1->isVisible());
    f.Hide();
    setOption("Option25", "1");
    setOption("OBECOpt", "1");
    open();
    EXPECT_TRUE(f.chkFlag->isVisible());
    EXPECT_TRUE(f.Label1->isVisible());
    EXPECT_TRUE(f.Command4->isVisible());
}

// --- keys and the notes box ---------------------------------------------------------------------

TEST_F(CycleTest, PercentNeverReachesTheFocusedBox)
{
    frmPatients& f = open();
    f.ClearPage();
    f.txtFields[Box::boxLName].SetFocus();
    // The other characters go through, so just the percent sign is swallowed.
    QTest::keyClicks(f.txtFields[Box::boxLName].textBox(), "Le%e");
    EXPECT_EQ(f.txtFields[Box::boxLName].Text(), "Lee");
}

TEST_F(CycleTest, HotKeysReachTheTableFromAnyBox)
{
    // The key table is filled first, since F6 is looked up there.
    LoadDefaultHotKeys();
    frmPatients& f = open();
    f.ClearPage();
    f.txtFields[Box::boxLName].SetFocus();
    QTest::keyClick(f.txtFields[Box::boxLName].textBox(), Qt::Key_F6);  // the patient profile
    EXPECT_EQ(f.tabPatient.Tab(), Page::pageProfile);
    // The box had the focus, but the hot key left no text in it.
    EXPECT_EQ(f.txtFields[Box::boxLName].Text(), QString());
}

TEST_F(CycleTest, UpAtTheStartOfTheNotesGoesToTheAdmitDate)
{
    frmPatients& f = open();
    f.ClearPage();
    f.txtNotes->setPlainText("first\nsecond");
    f.txtNotes->setFocus();
    QTextCursor cursor = f.txtNotes->textCursor();
    // "first" and its line break take positions 0 to 5 and "second" starts at 6, so 9 lies in the
    // second line and Up must land below 6.
    cursor.setPosition(9);
    f.txtNotes->setTextCursor(cursor);
    QTest::keyClick(f.txtNotes, Qt::Key_Up);
    EXPECT_TRUE(f.txtNotes->hasFocus());
    EXPECT_LT(f.txtNotes->textCursor().position(), 6);
    cursor.setPosition(0);
    // textCursor() returns a copy, so moving it has no effect on the box until it is set back.
    f.txtNotes->setTextCursor(cursor);
    QTest::keyClick(f.txtNotes, Qt::Key_Up);
    EXPECT_TRUE(f.txtFields[Box::boxAdmitDate].textBox()->hasFocus());
}

TEST_F(CycleTest, NotesKeepTwoHundredCharacters)
{
    frmPatients& f = open();
    // Text set by code is cut as well, from 250 characters to 200, so the limit does not depend on
    // typing.
    f.txtNotes->setPlainText(QString(250, QLatin1Char('x')));
    EXPECT_EQ(f.txtNotes->toPlainText().size(), 200);
}

// --- how other windows open it --------------------------------------------------------------------

TEST_F(CycleTest, MenuActionsOpenTheirPages)
{
    const std::pair<long, int> actions[] = {
        {2, Page::pageGeneral}, {36, Page::pageProfile}, {37, Page::pageReminders}, {20, Page::pageHistory}};
    for (const auto& [action, page] : actions) {
        // Hidden before each action, so the action has to show the window itself. The check for a
        // loaded window avoids asking for the instance before an action has opened it.
        if (IsLoaded<frmPatients>())
            FormInstance<frmPatients>().Hide();
        RunMenuAction(action, 0);
        frmPatients& f = FormInstance<frmPatients>();
        // The opening page is applied on activation, so the tab is read after it.
        activate(f);
        EXPECT_TRUE(f.isVisible()) << action;
        EXPECT_EQ(f.tabPatient.Tab(), page) << action;
    }
    // The history action on a shown window turns its page.
    frmPatients& f = FormInstance<frmPatients>();
    f.tabPatient.SetTab(Page::pageGeneral);
    ShowPatientHistory();
    EXPECT_EQ(f.tabPatient.Tab(), Page::pageHistory);
}

TEST_F(CycleTest, MainWindowIconAndHeadingShowTheGeneralPage)
{
    frmCMain& main = load();
    main.LocalFocus = true;
    main.Gif_MouseDown(5, vbLeftButton, 0, 0, 0);
    frmPatients& f = FormInstance<frmPatients>();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.tabPatient.Tab(), Page::pageGeneral);
    // Leaving the window hidden on the Find page makes the heading click do both: show it and turn
    // it back to the general page.
    f.tabPatient.SetTab(Page::pageFind);
    f.Hide();
    main.lbltt_Click(1);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.tabPatient.Tab(), Page::pageGeneral);
}

TEST_F(CycleTest, ClosingTheDatabaseUnloadsTheWindow)
{
    open();
    ASSERT_TRUE(IsLoaded<frmPatients>());
    CloseMainDatabase();
    // f-style references to the window would be dangling from here on, so the test keeps none.
    EXPECT_FALSE(IsLoaded<frmPatients>());
    // Opens the database again, so that gMainDb is not left closed when the test ends.
    gMainDb = dao::Database::Open(path("medical.mdb"));
}

}  // namespace
