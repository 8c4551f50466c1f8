/*
 * Works the patients form through keys, focus changes and clicks, and checks what it makes of the
 * text. page() gives a cleared form on the general tab, type() shows what happens at each key, and
 * leave() what happens once the focus has gone. Answers to message boxes are queued in dialogs
 * before the action that raises them, and asked() then tells which questions came up. Look-ups
 * read real tables, so the rows they need are inserted by the tests first.
 */
#include "core/Conversions.h"
#include "core/modLookups.h"
#include "platform/Clock.h"
#include "reference/frmDoctorsOther.h"
#include "tests/patients/PatientsFixture.h"

#include <QKeyEvent>
#include <QTest>

namespace {

using Box = frmPatients::Box;

class EditingTest : public PatientsTest {
protected:
    // Tests call this again midway for a fresh page and go on using the reference from the first
    // call, so they rely on open() handing back the same form. Emptying dialogs lets the later
    // counts of asked() start from zero.
    frmPatients& page()
    {
        frmPatients& f = open();
        f.ClearPage();
        f.tabPatient.SetTab(frmPatients::pageGeneral);
        dialogs->clear();
        return f;
    }
    // Each character goes to the box that has the focus at that moment.
    static void typeOn(const QString& text)
    {
        for (const QChar c : text) {
            // Looked up anew for each character because a key handler may move the focus in the
            // middle of a word, as when "smith" begun in the identifier goes on in a name box.
            QWidget* target = QApplication::focusWidget();
            if (c.unicode() < 128) {
                QTest::keyClicks(target, QString(c));
                continue;
            }
            // Test keys know no accented letters: the event the keyboard sends.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            // sendEvent returns only after the key has been handled, so the next character meets
            // the focus and text that this one left.
            QApplication::sendEvent(target, &press);
        }
    }
    // Types text into an emptied box, starting with the focus there.
    static QString type(frmPatients& f, int box, const QString& text)
    {
        f.txtFields[box].SetText(QString());
        f.txtFields[box].SetFocus();
        typeOn(text);
        // This is the box where the typing began. If the focus moved on, it may be empty by now,
        // and the caller has to read the other box itself.
        return f.txtFields[box].Text();
    }
    // Puts text into a box through its focus, then leaves it for another box.
    static QString leave(frmPatients& f, int box, const QString& text, int next = Box::boxNotes)
    {
        // The focus comes before the text because a phone box may fill in an area code when it is
        // entered; set the other way round, the text could meet that code.
        f.txtFields[box].SetFocus();
        f.txtFields[box].SetText(text);
        if (next == Box::boxNotes)
            f.txtNotes->setFocus();
        else
            f.txtFields[next].SetFocus();
        // Read after the focus has left, so the result includes the tidying done on leaving.
        return f.txtFields[box].Text();
    }
    static bool focused(frmPatients& f, int box) { return f.txtFields[box].textBox()->hasFocus(); }
};

// --- capitals ---------------------------------------------------------------------------------------

TEST_F(EditingTest, LettersTypedIntoEachKindOfBox)
{
    struct Case {
        int box;
        // The texts are UTF-8 bytes. The literal with "andr" is split before its last letter
        // because a hex escape swallows every hex digit that follows, and "a" is one.
        const char* typed;
        const char* shown;
    };
    // Name, address and doctor boxes raise the first letter of each word, and an apostrophe,
    // hyphen or space starts a new word: "o'brien-smith" gives O'Brien-Smith, but "mcdonald" only
    // Mcdonald. The city raises just the first letter of the whole text, so "north bay" becomes
    // North bay. Code-like boxes such as the postal code turn every letter into a capital, and the
    // home phone keeps what is typed.
    const Case cases[] = {
        {Box::boxLName, "o'brien-smith", "O'Brien-Smith"},
        {Box::boxLName, "van der berg", "Van Der Berg"},
        {Box::boxLName, "mcdonald", "Mcdonald"},
        {Box::boxFName, "marie-\xc3\xa9lise", "Marie-\xc3\x89lise"},
        {Box::boxFName, "andr\xc3\xa9" "a", "Andr\xc3\xa9" "a"},  // an accented letter is a letter
        {Box::boxAddress, "12 main st", "12 Main St"},
        {Box::boxRefDoc, "dr. who", "Dr. Who"},
        {Box::boxCity, "north bay", "North bay"},
        {Box::boxCountry, "canada", "Canada"},
        {Box::boxPostalCode, "m5v 1a1", "M5V 1A1"},
        {Box::boxVersionCode, "ab", "AB"},
        {Box::boxHealthNum, "abc", "ABC"},
        {Box::boxFacilityNum, "h1a", "H1A"},
        {Box::boxProvince, "on", "ON"},
        {Box::boxSex, "f", "F"},
        {Box::boxHPhone, "ext abc", "ext abc"},
    };
    frmPatients& f = page();
    for (const Case& c : cases)
        EXPECT_EQ(type(f, c.box, QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown)) << c.typed;
    // Only the end of the text counts, not the caret.
    CoolBox& last = f.txtFields[Box::boxLName];
    last.SetText("Lee");
    last.SetSelStart(1);
    QTest::keyClicks(last.textBox(), "x");
    EXPECT_EQ(last.Text(), "Lxee");
}

// --- the identifier box ----------------------------------------------------------------------------

TEST_F(EditingTest, ANameTypedIntoTheIdentifierGoesOnInANameBox)
{
    frmPatients& f = page();
    // The "s" is not a digit, so it is taken as the start of a name: it moves to a name box
    // together with the focus, becomes a capital, and "mith" follows it there.
    type(f, Box::boxPatientID, "smith");
    EXPECT_EQ(f.txtFields[Box::boxFName].Text(), "Smith");
    EXPECT_TRUE(focused(f, Box::boxFName));
    EXPECT_TRUE(f.txtFields[Box::boxPatientID].Text().isEmpty());

    page();
    gOptions[5] = true;  // jump to the last name
    type(f, Box::boxPatientID, "smith");
    EXPECT_EQ(f.txtFields[Box::boxLName].Text(), "Smith");
    EXPECT_TRUE(f.txtFields[Box::boxFName].Text().isEmpty());
    EXPECT_TRUE(focused(f, Box::boxLName));
}

TEST_F(EditingTest, ANinthDigitMakesAHealthNumber)
{
    frmPatients& f = page();
    type(f, Box::boxPatientID, "12345678");
    EXPECT_EQ(f.txtFields[Box::boxPatientID].Text(), "12345678");
    // The 9 is the ninth digit and takes the whole number to the health number box, so the 0 is
    // already typed there. typeOn is used because type() would empty the identifier and put the
    // focus back on it.
    typeOn("90");
    EXPECT_TRUE(f.txtFields[Box::boxPatientID].Text().isEmpty());
    EXPECT_EQ(f.txtFields[Box::boxHealthNum].Text(), "1234567890");
    EXPECT_TRUE(focused(f, Box::boxHealthNum));
}

TEST_F(EditingTest, TypingIntoTheLockedIdentifierOfAStoredPatientChangesNothing)
{
    addPatient(12345678, "Ann", "Lee");
    frmPatients& f = page();
    display(f, 12345678);
    f.txtFields[Box::boxPatientID].SetFocus();
    // On an unlocked box either key could set off a move: "s" begins a name, and the 9 would be
    // the ninth digit. Both go straight to the identifier's text box, and the lock has to stop
    // them before any other box changes.
    QTest::keyClicks(f.txtFields[Box::boxPatientID].textBox(), "s9");
    EXPECT_EQ(f.txtFields[Box::boxPatientID].Text(), "12345678");
    EXPECT_EQ(f.txtFields[Box::boxFName].Text(), "Ann");
    EXPECT_TRUE(f.txtFields[Box::boxHealthNum].Text().isEmpty());
    EXPECT_FALSE(f.Modified);
}

TEST_F(EditingTest, PlusAndMinusStepToTheNeighbouringIdentifiers)
{
    for (long id : {100, 125, 130})
        addPatient(id, "P", QStringLiteral("N%1").arg(id));
    frmPatients& f = page();
    CoolBox& id = f.txtFields[Box::boxPatientID];
    // 120 is not stored, so the first plus shows that the step goes to the next higher identifier
    // in the table, 125, and not to 121.
    type(f, Box::boxPatientID, "120");
    const auto press = [&](const char* key) {
        QTest::keyClicks(id.textBox(), key);
        return id.Text();
    };
    EXPECT_EQ(press("+"), "125");
    EXPECT_EQ(f.txtFields[Box::boxLName].Text(), "N125");
    EXPECT_TRUE(f.Editing);
    EXPECT_TRUE(focused(f, Box::boxPatientID));
    EXPECT_EQ(press("+"), "130");
    EXPECT_EQ(press("+"), "130");  // the highest: nothing, and the locked box takes no sign
    EXPECT_EQ(press("-"), "125");
    EXPECT_EQ(press("-"), "100");
    EXPECT_EQ(press("-"), "100");
    // Stepping through unedited patients asks nothing, not even at the two ends.
    EXPECT_TRUE(dialogs->asked().empty());

    page();
    EXPECT_EQ(type(f, Box::boxPatientID, "+"), "+");  // not a number: only typed
}

TEST_F(EditingTest, SteppingAwayFromEditsAsksFirst)
{
    for (long id : {125, 130})
        addPatient(id, "P", QStringLiteral("N%1").arg(id));
    frmPatients& f = page();
    display(f, 125);
    CoolBox& id = f.txtFields[Box::boxPatientID];
    f.txtFields[Box::boxCity].SetText("Ottawa");
    id.SetFocus();

    // The answer is queued before the key because the question comes up while the key is being
    // handled. Cancel keeps both the patient and the edits.
    dialogs->answer(vbCancel);
    QTest::keyClicks(id.textBox(), "+");
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, "Save Changes");
    EXPECT_EQ(id.Text(), "125");
    EXPECT_EQ(f.txtFields[Box::boxCity].Text(), "Ottawa");

    // Yes goes through the save; a refused save stays with the edits.
    dialogs->clear();
    // Q is not accepted as a sex, so the save is refused and two dialogs follow: the question
    // first, then the one titled Errors. The step is then given up.
    f.txtFields[Box::boxSex].SetText("Q");
    dialogs->answer(vbYes);
    QTest::keyClicks(id.textBox(), "+");
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->last().title, "Errors");
    EXPECT_EQ(id.Text(), "125");
    EXPECT_EQ(f.txtFields[Box::boxCity].Text(), "Ottawa");

    dialogs->clear();
    // No drops the edits, the refused Q among them, so the step reaches 130, whose city is empty.
    dialogs->answer(vbNo);
    QTest::keyClicks(id.textBox(), "+");
    EXPECT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(id.Text(), "130");
    EXPECT_FALSE(f.Modified);
    EXPECT_TRUE(f.txtFields[Box::boxCity].Text().isEmpty());
}

// --- dates -------------------------------------------------------------------------------------------

TEST_F(EditingTest, DateKeysAndDatesTidiedOnLeaving)
{
    frmPatients& f = page();
    EXPECT_EQ(type(f, Box::boxDOB, "t"), FormatShortDate(Today()));
    // An emptied date box holds no date to count from, so the sign stays as typed text.
    EXPECT_EQ(type(f, Box::boxDOB, "+"), "+");
    // The day before a leap day: two pluses go from 28 February over the 29th to 1 March, and one
    // minus returns to the 29th. Adding to the day number alone would not get there.
    f.txtFields[Box::boxExpYear].SetText(FormatShortDate(QDate(2024, 2, 28)));
    f.txtFields[Box::boxExpYear].SetFocus();
    QTest::keyClicks(f.txtFields[Box::boxExpYear].textBox(), "++");
    EXPECT_EQ(f.txtFields[Box::boxExpYear].Text(), FormatShortDate(QDate(2024, 3, 1)));
    QTest::keyClicks(f.txtFields[Box::boxExpYear].textBox(), "-");
    EXPECT_EQ(f.txtFields[Box::boxExpYear].Text(), FormatShortDate(QDate(2024, 2, 29)));

    // Eight digits get slashes but keep their order, whether the year comes first or last.
    // Backslashes turn into slashes without zeros being added, so 2024\3\5 becomes 2024/3/5. Six
    // digits are left as they are.
    EXPECT_EQ(leave(f, Box::boxDOB, "20240305"), "2024/03/05");
    EXPECT_EQ(leave(f, Box::boxExpYear, "03052024"), "03/05/2024");
    EXPECT_EQ(leave(f, Box::boxAdmitDate, "2024\\3\\5"), "2024/3/5");
    EXPECT_EQ(leave(f, Box::boxAdmitDate, "999999"), "999999");
    EXPECT_EQ(leave(f, Box::boxFName, "20240305"), "20240305");  // not a date box
}

// --- city, phones and facility ------------------------------------------------------------------------

TEST_F(EditingTest, QuickCityAreaCodeAndPhones)
{
    exec("Insert Into quickcitycodes (QuickCode, City, PhoneArea, IsDefault) Values ('TO', 'Toronto', '416', 'N')");
    frmPatients& f = page();
    // The code is stored as TO and entered as "to", so the match must ignore case. The row's area
    // code is remembered along with the city and offered when the home phone gets the focus.
    EXPECT_EQ(leave(f, Box::boxCity, "to", Box::boxHPhone), "Toronto");
    CoolBox& home = f.txtFields[Box::boxHPhone];
    EXPECT_EQ(home.Text(), "416");
    EXPECT_EQ(home.SelStart(), 3);
    // The caret stands behind the offered 416, so the typing continues it to "416 555-1234". That
    // makes ten digits, which are put into the (416) 555-1234 form when the box is left.
    QTest::keyClicks(home.textBox(), " 555-1234");
    f.txtFields[Box::boxWPhone].SetFocus();
    EXPECT_EQ(home.Text(), "(416) 555-1234");
    EXPECT_EQ(f.txtFields[Box::boxWPhone].Text(), "416");
    f.txtFields[Box::boxRefDoc].SetFocus();
    EXPECT_TRUE(f.txtFields[Box::boxWPhone].Text().isEmpty());  // only the offered area code
    EXPECT_EQ(leave(f, Box::boxWPhone, "416 555 123"), "416 555 123");  // nine digits stay
    // Text that matches no quick code is taken as the city itself.
    EXPECT_EQ(leave(f, Box::boxCity, "Zed"), "Zed");

    // Cleared, the page offers no area code.
    f.ClearPage();
    f.txtFields[Box::boxHPhone].SetFocus();
    EXPECT_TRUE(f.txtFields[Box::boxHPhone].Text().isEmpty());
}

TEST_F(EditingTest, FacilityQuickCodes)
{
    exec("Insert Into quickfaccodes (QuickCode, FacilityNum, Description) Values ('H1', '1234', 'General')");
    exec("Insert Into quickfaccodes (QuickCode, FacilityNum, Description) Values ('ABC', '9876', 'Clinic')");
    frmPatients& f = page();
    // A code with a row is replaced by that row's facility number; text without one, whether ZZ or
    // 4321, stays as entered.
    EXPECT_EQ(leave(f, Box::boxFacilityNum, "H1"), "1234");
    EXPECT_EQ(leave(f, Box::boxFacilityNum, "ABC"), "9876");
    EXPECT_EQ(leave(f, Box::boxFacilityNum, "ZZ"), "ZZ");
    EXPECT_EQ(leave(f, Box::boxFacilityNum, "4321"), "4321");
    // An apostrophe ends a string literal in SQL, so this text would break a look-up that pasted
    // it in unquoted. It has to come back unchanged.
    EXPECT_EQ(leave(f, Box::boxFacilityNum, "O'|"), "O'|");
}

TEST_F(EditingTest, AFailingQuickCodeLookUpIsReportedAndTheTextKept)
{
    frmPatients& f = page();
    // Dropped only after page() has opened the form, so that the failure falls on the look-up made
    // when the box is left.
    exec("Drop Table quickfaccodes");
    EXPECT_EQ(leave(f, Box::boxFacilityNum, "H1"), "H1");
    EXPECT_EQ(errors.reports.size(), 1u) << errors.messages().join('|').toStdString();
    // This report was expected and is removed, so that none is left when the test ends.
    errors.clear();
}

// --- province from the health number -----------------------------------------------------------------

TEST_F(EditingTest, ProvinceGuessedFromTheHealthNumber)
{
    exec("Insert Into quickcitycodes (QuickCode, City, PhoneArea, IsDefault) Values ('TO', 'Toronto', '416', 'Y')");
    const QString ontario = "3141592653";
    struct Case {
        const char* number;
        const char* province;  // before
        const char* city;
        const char* country;
        // True makes TO the default city code, which leads to Toronto through the row inserted
        // above.
        bool defaultCity;
        const char* provinceAfter;
        const char* cityAfter;
        const char* countryAfter;
    };
    // Ten digits give ON here and six give MB, while four digits or a letter among them give
    // nothing. Spaces around the number do not hinder the guess, yet stay in the box. City and
    // country are filled only if the province was empty and only where they are empty themselves:
    // Ottawa and Kanada survive. An entered NS is changed to ON with the other two left alone, and
    // BC is not changed at all.
    const Case cases[] = {
        {"3141592653", "", "", "", true, "ON", "Toronto", "Canada"},
        {" 3141592653 ", "", "", "", false, "ON", "", "Canada"},
        {"3141592653", "", "Ottawa", "Kanada", true, "ON", "Ottawa", "Kanada"},  // typed values kept
        {"3141592653", "NS", "", "", true, "ON", "", ""},
        {"3141592653", "BC", "", "", true, "BC", "", ""},
        {"31415926a3", "", "", "", true, "", "", ""},
        {"123456", "", "", "", true, "MB", "Toronto", "Canada"},
        {"1234", "", "", "", true, "", "", ""},
    };
    for (const Case& c : cases) {
        frmPatients& f = page();
        // Set in every turn, so a case without a default does not inherit TO from the one before.
        gDefaultCityCode = c.defaultCity ? QStringLiteral("TO") : QString();
        f.txtFields[Box::boxProvince].SetText(c.province);
        f.txtFields[Box::boxCity].SetText(c.city);
        f.txtFields[Box::boxCountry].SetText(c.country);
        leave(f, Box::boxHealthNum, c.number);
        EXPECT_EQ(f.txtFields[Box::boxHealthNum].Text(), c.number);
        EXPECT_EQ(f.txtFields[Box::boxProvince].Text(), c.provinceAfter) << c.number << " " << c.province;
        EXPECT_EQ(f.txtFields[Box::boxCity].Text(), c.cityAfter) << c.number << " " << c.city;
        EXPECT_EQ(f.txtFields[Box::boxCountry].Text(), c.countryAfter) << c.number << " " << c.country;
    }
    // The default city's area code is offered next.
    frmPatients& f = page();
    gDefaultCityCode = "TO";
    // Toronto was filled in by the guess and never typed, yet its area code has to be offered in
    // the same way.
    leave(f, Box::boxHealthNum, ontario, Box::boxHPhone);
    EXPECT_EQ(f.txtFields[Box::boxHPhone].Text(), "416");
}

// --- the new-patient switch and the sex guess ---------------------------------------------------------

TEST_F(EditingTest, TheFourthFilledBoxMakesANewPatientAndGuessesTheSex)
{
    // Two Anns are stored, one with a blank sex, so the guess has to come from the row that holds
    // a letter.
    addPatient(1, "Ann", "Lee", "Sex='F'");
    addPatient(2, "Ann", "Ray", "Sex=' '");
    addPatient(3, "Bob", "Ray", "Sex='M'");
    frmPatients& f = page();
    leave(f, Box::boxFName, "Ann");
    leave(f, Box::boxLName, "Smith");
    leave(f, Box::boxDOB, "1950/1/1");
    // The caption of cmdOK shows the mode: with kSaveCaption, OK saves instead of looking up.
    // Three filled boxes are not enough for the switch.
    EXPECT_NE(f.cmdOK.text(), frmPatients::kSaveCaption);
    EXPECT_TRUE(f.txtFields[Box::boxSex].Text().isEmpty());
    leave(f, Box::boxAddress, "1 Main St");
    EXPECT_EQ(f.cmdOK.text(), frmPatients::kSaveCaption);
    EXPECT_EQ(f.txtFields[Box::boxSex].Text(), "F");

    // Boxes after the city do not count; an unknown first name guesses nothing.
    page();
    leave(f, Box::boxFName, "Zoe");
    leave(f, Box::boxLName, "Smith");
    leave(f, Box::boxPostalCode, "K1A 0B1");
    leave(f, Box::boxHPhone, "4165551234");
    EXPECT_NE(f.cmdOK.text(), frmPatients::kSaveCaption);
    // The identifier counts as the third box after the two names, and the city completes the four.
    leave(f, Box::boxPatientID, "77");
    leave(f, Box::boxCity, "Ottawa");
    EXPECT_EQ(f.cmdOK.text(), frmPatients::kSaveCaption);
    EXPECT_TRUE(f.txtFields[Box::boxSex].Text().isEmpty());

    // With "Save requires HCN only" a health number and a province are enough.
    gOptions[27] = true;
    page();
    // The switch is decided as the number box is left, so the province has to be there by then.
    f.txtFields[Box::boxProvince].SetText("ON");
    leave(f, Box::boxHealthNum, "3141592653");
    EXPECT_EQ(f.cmdOK.text(), frmPatients::kSaveCaption);

    // A stored patient is never switched, nor its sex guessed.
    gOptions[27] = false;
    page();
    display(f, 2);
    // Patient 2 has a blank sex and Bob is stored as M, so a guess made here would replace the
    // blank with M.
    leave(f, Box::boxFName, "Bob");
    EXPECT_EQ(f.txtFields[Box::boxSex].Text(), " ");
}

// --- doctors -------------------------------------------------------------------------------------------

TEST_F(EditingTest, EnterResolvesADoctorAndMovesOn)
{
    addDoctor("123456", "Dr.", "Ann", "Lee", "1 Main St");
    frmPatients& f = page();
    type(f, Box::boxRefDoc, "123456");
    // Enter turns the bare number into the doctor's full line and passes the focus to the next
    // box. "Nobody" matches no doctor: text and focus stay where they are, and no message appears.
    QTest::keyClick(f.txtFields[Box::boxRefDoc].textBox(), Qt::Key_Return);
    EXPECT_EQ(f.txtFields[Box::boxRefDoc].Text(), "123456 - Dr. Ann Lee");
    EXPECT_TRUE(focused(f, Box::boxFamDoc));
    type(f, Box::boxFamDoc, "Nobody");
    QTest::keyClick(f.txtFields[Box::boxFamDoc].textBox(), Qt::Key_Return);
    EXPECT_EQ(f.txtFields[Box::boxFamDoc].Text(), "Nobody");
    EXPECT_TRUE(focused(f, Box::boxFamDoc));
    EXPECT_TRUE(dialogs->asked().empty());

    // Enter elsewhere runs the look-up.
    page();
    type(f, Box::boxLName, "Zed");
    QTest::keyClick(f.txtFields[Box::boxLName].textBox(), Qt::Key_Return);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "No such patient");
}

TEST_F(EditingTest, AddNewOpensTheDoctorDialogUnderTheBox)
{
    frmPatients& f = page();
    CoolBox& ref = f.txtFields[Box::boxRefDoc];
    int shown = 0;
    // Takes the user's place whenever a modal form is shown. The counter tells the two openings
    // apart: the first is closed unsaved, the second filled in and saved.
    SetModalFormRunner([&](Form& form) {
        // A cast to a reference throws if some other form is shown, so a wrong dialog cannot pass
        // unnoticed.
        auto& d = dynamic_cast<frmDoctorsOther&>(form);
        ++shown;
        EXPECT_FALSE(d.bEditing);
        EXPECT_GT(d.Top(), f.Top() + ref.Top());
        if (shown == 1) {
            d.cmdClose.click();
            return;
        }
        d.txtFields[frmDoctorsOther::boxProviderNum].SetText("234567");
        d.txtFields[frmDoctorsOther::boxSalutation].SetText("Dr.");
        d.txtFields[frmDoctorsOther::boxFName].SetText("Bea");
        d.txtFields[frmDoctorsOther::boxLName].SetText("Orr");
        d.cmdSave.click();
    });
    // Asserted because SelectItem(0) below relies on this entry being the first.
    ASSERT_EQ(items(ref).value(0), "Add New...");
    ref.SelectItem(0);
    EXPECT_EQ(shown, 1);
    // Closing without saving must not leave the words "Add New..." behind as if they were a
    // doctor.
    EXPECT_TRUE(ref.Text().isEmpty());

    ref.SelectItem(0);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(ref.Text(), "234567 - Dr. Bea Orr");
    // The list of the other doctor box is renewed as well, with the new doctor right after "Add
    // New...".
    EXPECT_EQ(items(f.txtFields[Box::boxFamDoc]).value(1), "234567 - Dr. Bea Orr : ");
    // One row after two openings: the closed dialog stored nothing.
    EXPECT_EQ(count("doctorsother"), 1);
}

// --- arrows ----------------------------------------------------------------------------------------------

TEST_F(EditingTest, ArrowsMoveBetweenTheBoxesAndOnToTheNotes)
{
    frmPatients& f = page();
    // The focus is set again before each key, so every check starts from the box it names and not
    // from where the last arrow led.
    const auto arrow = [&f](int box, Qt::Key key) {
        f.txtFields[box].SetFocus();
        QTest::keyClick(f.txtFields[box].textBox(), key);
    };
    // The identifier is the first box, so Up has nowhere to go.
    arrow(Box::boxPatientID, Qt::Key_Up);
    EXPECT_TRUE(focused(f, Box::boxPatientID));
    arrow(Box::boxPatientID, Qt::Key_Down);
    EXPECT_TRUE(focused(f, Box::boxHealthNum));
    arrow(Box::boxCity, Qt::Key_Up);
    EXPECT_TRUE(focused(f, Box::boxAddress));
    arrow(Box::boxAdmitDate, Qt::Key_Up);
    EXPECT_TRUE(focused(f, Box::boxFacilityNum));
    // This is the last box on the way down. The notes are a widget outside txtFields, which is why
    // focused() cannot be used for them.
    arrow(Box::boxAdmitDate, Qt::Key_Down);
    EXPECT_TRUE(f.txtNotes->hasFocus());
}

// --- validation on the form ---------------------------------------------------------------------------------

TEST_F(EditingTest, LengthQuestionByProvince)
{
    addPatient(5, "Ann", "Lee", "HealthNum='123456'");
    struct Case {
        const char* number;
        const char* province;
        // 0 can stand for no question because vbYes and vbNo are both other than 0.
        int answer;       // 0: no question expected
        bool saves;
    };
    // The expected length depends on the province: ten digits for BC, six for MB, and none is
    // checked without a province. Nine digits in BC bring up the question, where No stops the save
    // and Yes lets it go on.
    const Case cases[] = {
        {"123456789", "BC", vbNo, false},  // no validity check; length 10 asked
        {"123456789", "BC", vbYes, true},
        {"1234567890", "BC", 0, true},
        {"123456", "MB", 0, true},          // a duplicate number is not searched for
        {"12345", "MB", vbNo, false},
        {"123456789", "", 0, true},         // no row for the province: passes
    };
    for (const Case& c : cases) {
        exec("Delete From patients");  // the case before saved its patient
        frmPatients& f = page();
        f.txtFields[Box::boxPatientID].SetText("900");
        f.txtFields[Box::boxHealthNum].SetText(c.number);
        f.txtFields[Box::boxProvince].SetText(c.province);
        // Two or three boxes filled by SetText do not switch the page to saving, so the caption is
        // set by hand before OK is pressed.
        f.cmdOK.setText(frmPatients::kSaveCaption);
        // Answers are used in the order they are queued: the question about the length comes
        // before the one about the identifier.
        if (c.answer)
            dialogs->answer(c.answer);
        if (c.saves)
            dialogs->answer(vbYes);  // use the typed Patient ID
        f.cmdOK_Click();
        // Nine digits for BC answered with Yes make 1 + 1 = 2 dialogs, answered with No 1 + 0 = 1,
        // and a number of the right length only the one about the identifier.
        size_t expected = (c.answer ? 1 : 0) + (c.saves ? 1 : 0);
        // An assertion, because the lines below read asked()[0] and last(), which need these
        // entries.
        ASSERT_EQ(dialogs->asked().size(), expected) << c.number << " " << c.province;
        if (c.answer) {
            EXPECT_EQ(dialogs->asked()[0].title, "Invalid Health Number");
            // The first letter is enough to pick the text, as only BC and MB cases expect this
            // question.
            EXPECT_TRUE(dialogs->asked()[0].text.contains(c.province[0] == 'B' ? "should be 10 digits for British Columbia."
                                                                                 : "should be 6 digits for Manitoba."));
        }
        if (c.saves) {
            EXPECT_EQ(dialogs->last().title, "New Patient ID");
        }
    }
}

}  // namespace
