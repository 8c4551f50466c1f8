// The claim header's patient boxes (keys, capitals, the invalid-number mark,
// the province and sex guesses, the over-70 codes) and the boxes below them
// (referring doctor, facility, admission date, review, placer).
#include "claims/entry/HeaderRules.h"
#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/modSettings.h"
#include "patients/frmRefDocList.h"
#include "reference/frmDoctorsOther.h"
#include "reference/modCodes.h"
#include "shell/frmCMain.h"
#include "tests/claims/ClaimsFixture.h"

#include <QTest>
#include <functional>

namespace {

using Box = CoolBox* frmClaim::*;

// Base for the header tests. It pins the clock to 15 December 2026, so ages and "today" have known
// values, and sets the global options to a known state, since globals outlive a single form.
class ClaimHeaderTest : public ClaimsTest {
protected:
    void SetUp() override
    {
        ClaimsTest::SetUp();
        clock().setNow(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
        resetOver70();
        gLastDoctor.clear();
        gLastSLI.clear();
    }
    // The globals are put back before the base class takes its own part down, so codes set by one
    // test do not reach the next.
    void TearDown() override
    {
        resetOver70();
        gLastDoctor.clear();
        ClaimsTest::TearDown();
    }
    // The two switches are strings, "0" for off and "1" for on, and not booleans.
    static void resetOver70()
    {
        gOver70AutoCodes = QStringLiteral("0");
        gOver70Codes.clear();
        gOver70Prompt = QStringLiteral("0");
    }
    // Turns the automatic codes on with the given comma-separated list. With the prompt on, the
    // form asks before it adds them, so a test has to queue an answer first.
    static void over70(const char* codes, bool prompt)
    {
        gOver70AutoCodes = QStringLiteral("1");
        gOver70Codes = QString::fromLatin1(codes);
        gOver70Prompt = prompt ? QStringLiteral("1") : QStringLiteral("0");
    }
    // The focus sits in the text box inside a CoolBox, not in the CoolBox itself. The form's
    // focusWidget() gives the child that last took the focus within the window, so this works even
    // when the window is not active.
    static bool focused(const frmClaim& f, const CoolBox* box) { return f.focusWidget() == box->textBox(); }
    // A ten-digit number the Ontario check accepts, from its first nine digits.
    static QString ontarioNumber(const QString& nine)
    {
        // The first nine digits are given, so the tenth is found by trying 0 to 9 until the check
        // accepts one. The result is empty if none fits.
        for (int d = 0; d <= 9; ++d)
            if (IsOntarioHealthNumber(nine + QString::number(d)))
                return nine + QString::number(d);
        return {};
    }
    // A birth date that makes the patient `years` old today (one day short with `dayShort`).
    QString bornYearsAgo(int years, bool dayShort = false)
    {
        // With today at 2026-12-15, 70 years gives 1956-12-15. With dayShort it gives 1956-12-16,
        // whose birthday is tomorrow, so the patient is still 69.
        QDate born = Today().addYears(-years);
        if (dayShort)
            born = born.addDays(1);
        return FormatShortDate(born);
    }
    // Sends a key straight to the form's handler and returns what the handler left of it: 0 means
    // the key was swallowed. The text box itself sees nothing, so a key that comes back unchanged
    // does not appear in the text.
    static short press(CoolBox* box, short key)
    {
        Q_EMIT box->KeyPress(key);
        return key;
    }
    // The same for a key going down, with the shift state. The tests use it for the arrow keys,
    // and press for Enter and characters.
    static short down(CoolBox* box, short key, short shift = 0)
    {
        Q_EMIT box->KeyDown(key, shift);
        return key;
    }
};

TEST(HeaderRules, NameCapitalsCodeListsAgesAndStoredCounts)
{
    // Capitals at the start and after "-", ",", a blank or a digit at the end.
    struct Key {
        const char* text;
        int caret;
        char key, typed;
    };
    // The character before the caret decides, not the end of the text: at caret 0 in "Mary" an x
    // becomes X. A capital typed in mid-word stays a capital, and a digit passes unchanged.
    for (const Key& k : {Key{"", 0, 'm', 'M'}, Key{"M", 1, 'a', 'a'}, Key{"Mary-", 5, 'a', 'A'},
                         Key{"Lee,", 4, 'j', 'J'}, Key{"Mary ", 5, 'o', 'O'}, Key{"Unit 4", 6, 'b', 'B'},
                         Key{"Mary", 0, 'x', 'X'}, Key{"Mary", 4, 'Q', 'Q'}, Key{"Mary ", 5, '1', '1'}})
        EXPECT_EQ(NameKey(QString::fromLatin1(k.text), k.caret, short(k.key)), short(k.typed)) << k.text << k.key;

    // Elements are trimmed and blank ones dropped, so stray commas and blanks in the setting do
    // not produce empty service codes.
    EXPECT_EQ(Over70CodeList(QStringLiteral("E070A,E071A")), (QStringList{"E070A", "E071A"}));
    EXPECT_EQ(Over70CodeList(QStringLiteral(" E070A, ,,E071A ")), (QStringList{"E070A", "E071A"}));
    EXPECT_TRUE(Over70CodeList(QString()).isEmpty());

    // The age is read back from the label text. It needs the "Age:" prefix and a whole number, so
    // "Age:<1" and a bare "70" give no age, which is kept apart from an age of zero.
    EXPECT_EQ(AgeYears(QStringLiteral("Age:70")).value_or(-1), 70);
    EXPECT_EQ(AgeYears(QStringLiteral("Age: 81")).value_or(-1), 81);
    for (const char* none : {"Age:<1", "?", "", "70"})
        EXPECT_FALSE(AgeYears(QString::fromLatin1(none)).has_value()) << none;

    struct Count {
        QVariant stored;
        long services;
    };
    // A missing, zero or negative count is read as one service, and a fraction is rounded, 2.6 to
    // 3. The result is therefore at least 1 here and can serve as a divisor for the unit fee.
    for (const Count& c : {Count{QVariant(), 1}, Count{0, 1}, Count{-2, 1}, Count{3, 3}, Count{2.6, 3}}) {
        EXPECT_EQ(StoredServices(c.stored), c.services) << c.stored.toString().toStdString();
    }
    // The stored fee is the line's total, and the text is that total divided by the services:
    // 45.50 over 2 gives 22.75. A quotient that does not end is written to 15 significant digits,
    // and not cut to cents.
    EXPECT_EQ(StoredUnitFeeText(Currency::fromDouble(100), 3), QStringLiteral("33.3333333333333"));
    EXPECT_EQ(StoredUnitFeeText(Currency(), 1), QStringLiteral("0"));
    EXPECT_EQ(StoredUnitFeeText(Currency::fromDouble(45.5), 2), QStringLiteral("22.75"));
}

TEST_F(ClaimHeaderTest, EnterAndTheArrowsMoveBetweenThePatientBoxes)
{
    frmClaim& f = openClaim();
    const QString number = ontarioNumber(QStringLiteral("123456789"));
    enum Kind { KeyDown, KeyPress };
    // One key in one box. The before step prepares the claim, target is the box that should hold
    // the focus afterwards, and dropped tells whether the handler should swallow the key. Where
    // target equals box, the focus must stay.
    struct Case {
        const char* name;
        Box box;
        Kind kind;
        short key, shift;
        std::function<void(frmClaim&)> before;
        Box target;
        bool dropped;
    };
    const auto none = [](frmClaim&) {};
    const auto typedNumber = [number](frmClaim& c) { c.txtHealthNum->SetText(number); };
    // Turns on option 7, under which Enter goes from the version code to the last name, then to
    // the first name, then to the birth date. The loop turns it off again before each case.
    const auto lastFirst = [number](frmClaim& c) {
        gOptions[7] = true;
        c.txtHealthNum->SetText(number);
    };
    // An arrow leaves the health number sideways only when the box is empty and shift is up;
    // otherwise the key is left alone so that it can move the caret or select. Two blanks count as
    // an empty number on Enter. Down from the sex box goes to the payment program, or to the
    // third-party box when the program is "Third Party".
    const Case cases[] = {
        {"health left, empty", &frmClaim::txtHealthNum, KeyDown, vbKeyLeft, 0, none, &frmClaim::txtPatientID, false},
        {"health left, typed", &frmClaim::txtHealthNum, KeyDown, vbKeyLeft, 0, typedNumber, &frmClaim::txtHealthNum,
         false},
        {"health left, shift", &frmClaim::txtHealthNum, KeyDown, vbKeyLeft, 1, none, &frmClaim::txtHealthNum, false},
        {"health right, empty", &frmClaim::txtHealthNum, KeyDown, vbKeyRight, 0, none, &frmClaim::txtVerCode, false},
        {"health down", &frmClaim::txtHealthNum, KeyDown, vbKeyDown, 0, none, &frmClaim::txtProvCode, false},
        // Leaving a number that gives the province passes the province box by.
        {"health down, province guessed", &frmClaim::txtHealthNum, KeyDown, vbKeyDown, 0, typedNumber,
         &frmClaim::txtSex, false},
        {"health enter, blank", &frmClaim::txtHealthNum, KeyPress, vbKeyReturn, 0,
         [](frmClaim& c) { c.txtHealthNum->SetText(QStringLiteral("  ")); }, &frmClaim::txtVerCode, true},
        {"health enter, no patient", &frmClaim::txtHealthNum, KeyPress, vbKeyReturn, 0, typedNumber,
         &frmClaim::txtVerCode, true},
        {"version down", &frmClaim::txtVerCode, KeyDown, vbKeyDown, 0, none, &frmClaim::txtSex, true},
        {"version enter", &frmClaim::txtVerCode, KeyPress, vbKeyReturn, 0, none, &frmClaim::txtLName, true},
        {"version enter, last-first", &frmClaim::txtVerCode, KeyPress, vbKeyReturn, 0, lastFirst, &frmClaim::txtLName,
         true},
        {"first enter, number typed", &frmClaim::txtFName, KeyPress, vbKeyReturn, 0,
         [number](frmClaim& c) {
             c.txtHealthNum->SetText(number);
             c.txtFName->SetText(QStringLiteral("Ann"));
         },
         &frmClaim::txtLName, true},
        {"first enter, empty", &frmClaim::txtFName, KeyPress, vbKeyReturn, 0, none, &frmClaim::txtLName, true},
        {"first enter, last-first", &frmClaim::txtFName, KeyPress, vbKeyReturn, 0, lastFirst, &frmClaim::txtDOB,
         true},
        {"last enter", &frmClaim::txtLName, KeyPress, vbKeyReturn, 0, typedNumber, &frmClaim::txtDOB, true},
        {"last enter, last-first", &frmClaim::txtLName, KeyPress, vbKeyReturn, 0, lastFirst, &frmClaim::txtFName,
         true},
        {"birth up", &frmClaim::txtDOB, KeyDown, vbKeyUp, 0, none, &frmClaim::txtPatientID, false},
        {"birth up, shift", &frmClaim::txtDOB, KeyDown, vbKeyUp, 1, none, &frmClaim::txtDOB, false},
        {"birth down", &frmClaim::txtDOB, KeyDown, vbKeyDown, 0, none, &frmClaim::txtDoctor, false},
        {"birth enter", &frmClaim::txtDOB, KeyPress, vbKeyReturn, 0, none, &frmClaim::txtProvCode, true},
        {"province up", &frmClaim::txtProvCode, KeyDown, vbKeyUp, 0, none, &frmClaim::txtHealthNum, false},
        {"province down", &frmClaim::txtProvCode, KeyDown, vbKeyDown, 0, none, &frmClaim::txtPayProg, false},
        {"province enter", &frmClaim::txtProvCode, KeyPress, vbKeyReturn, 0, none, &frmClaim::txtSex, true},
        {"sex up", &frmClaim::txtSex, KeyDown, vbKeyUp, 0, none, &frmClaim::txtVerCode, true},
        {"sex down", &frmClaim::txtSex, KeyDown, vbKeyDown, 0, none, &frmClaim::txtPayProg, true},
        {"sex down, third party", &frmClaim::txtSex, KeyDown, vbKeyDown, 0,
         [](frmClaim& c) { c.txtPayProg->SetText(QStringLiteral("Third Party")); }, &frmClaim::txtThirdParty, true},
        {"sex enter", &frmClaim::txtSex, KeyPress, vbKeyReturn, 0, none, &frmClaim::txtRefDoc, true},
    };
    // One form serves every case, so each round first undoes what the last one left: the option,
    // the boxes and the province flag. The preparation has to come after ClearPage, which would
    // wipe a typed number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gOptions[7] = false;
        f.ClearPage();
        // Left from an earlier case: a clearing keeps it.
        f.bProvFromHealthNum = false;
        c.before(f);
        CoolBox* box = f.*c.box;
        box->SetFocus();
        // Arriving in a box can itself move the focus on, as the sex box does after a guess. A
        // case whose focus has already moved would test the wrong handler, so the test stops here.
        ASSERT_TRUE(focused(f, box));
        const short key = c.kind == KeyDown ? down(box, c.key, c.shift) : press(box, c.key);
        EXPECT_TRUE(focused(f, f.*c.target));
        EXPECT_EQ(key == 0, c.dropped);
    }
    // Plain movement between the boxes must not ask the user anything.
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(ClaimHeaderTest, TheHealthNumberIsMarkedAndGuessesTheProvince)
{
    frmClaim& f = openClaim();
    const QString valid = ontarioNumber(QStringLiteral("987654321"));
    // Raising the last digit by one, with 9 wrapping to 0, keeps the ten-digit length and changes
    // only the check digit. The assertion makes sure that the result really fails the check.
    const QString invalid = valid.left(9) + QString::number((valid.right(1).toInt() + 1) % 10);
    ASSERT_FALSE(IsOntarioHealthNumber(invalid));
    struct Case {
        QString text;
        bool marked;
    };
    // Only a ten-digit number that fails the check is marked. Nine digits, eleven digits and an
    // empty box stay unmarked, so the mark does not flicker while a number is still being typed.
    for (const Case& c : {Case{invalid, true}, Case{valid, false}, Case{invalid.left(9), false},
                          Case{QStringLiteral("999999999"), false}, Case{QStringLiteral("000000001"), false},
                          Case{invalid + QLatin1Char('1'), false}, Case{QString(), false}}) {
        f.ClearPage();
        f.txtHealthNum->SetText(c.text);
        EXPECT_EQ(!f.picInvalid->isHidden(), c.marked) << c.text.toStdString();
    }

    // Leaving a valid Ontario number with no province fills "ON"; the birth
    // date's Enter then passes the province by.
    for (const bool sexKnown : {false, true}) {
        f.ClearPage();
        f.txtHealthNum->SetFocus();
        f.txtHealthNum->SetText(valid);
        if (sexKnown)
            f.txtSex->SetText(QStringLiteral("F"));
        // Moving the focus from the health number to the birth date is what triggers the guess.
        // The text alone leaves the province empty until the box is left.
        f.txtDOB->SetFocus();
        EXPECT_EQ(f.txtProvCode->Text(), QStringLiteral("ON"));
        press(f.txtDOB, vbKeyReturn);
        // With the province filled by the guess, Enter goes to the sex box, or past that too when
        // the sex is already known. The same Enter uses up bProvFromHealthNum, so the skip happens
        // once.
        EXPECT_TRUE(focused(f, sexKnown ? f.txtRefDoc : f.txtSex)) << sexKnown;
        EXPECT_FALSE(f.bProvFromHealthNum);
    }

    // Emptying the number and leaving empties the province it guessed.
    f.txtHealthNum->SetFocus();
    // This continues from the last round, whose valid number and "ON" are still on the claim. A
    // ClearPage in between would empty the province and leave nothing to test.
    f.txtHealthNum->SetText(QString());
    f.txtVerCode->SetFocus();
    EXPECT_EQ(f.txtProvCode->Text(), QString());
}

TEST_F(ClaimHeaderTest, AShownPatientKeepsItsBoxesAndIsNotLookedUpAgain)
{
    const QString number = ontarioNumber(QStringLiteral("111222333"));
    addPatient(7, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("HealthNum='%1';Province='ON'").arg(number));
    addPatient(8, QStringLiteral("Bo"), QStringLiteral("Kay"), QStringLiteral("Province='ON'"));
    // The default quick code works as a tell-tale: a patient look-up puts its A001A into the
    // lines, so an A007A that survives shows that no second look-up ran.
    exec(QStringLiteral("Insert Into quickservcodes (QuickCode, Code, IsDefault) Values ('QQ', 'A001A', 'Y')"));
    gDefaultQuickCode = QStringLiteral("QQ");
    frmClaim& f = openClaim();

    // Enter in the health number of a shown patient: no second look-up, whose
    // default quick code would replace the lines.
    f.ClearPage();
    f.txtHealthNum->SetText(number);
    // The first Enter does look the patient up. It has to succeed, or the second Enter below would
    // only show how an unknown number is handled.
    press(f.txtHealthNum, vbKeyReturn);
    ASSERT_TRUE(f.bPatientShown);
    ASSERT_EQ(f.txtPatientID->Text(), QStringLiteral("7"));
    f.txtServiceCode[0].SetText(QStringLiteral("A007A"));
    f.txtHealthNum->SetFocus();
    EXPECT_EQ(press(f.txtHealthNum, vbKeyReturn), 0);
    EXPECT_TRUE(focused(f, f.txtVerCode));
    EXPECT_EQ(f.txtServiceCode[0].Text(), QStringLiteral("A007A"));

    // The same in a name box of a shown patient without a health number.
    f.ClearPage();
    f.txtPatientID->SetText(QStringLiteral("8"));
    // Patient 8 has no health number, so the claim is filled through the patient number instead.
    f.LookupPatientByIDNumber();
    ASSERT_TRUE(f.bPatientShown);
    f.txtServiceCode[0].SetText(QStringLiteral("A007A"));
    f.txtFName->SetFocus();
    press(f.txtFName, vbKeyReturn);
    EXPECT_TRUE(focused(f, f.txtLName));
    EXPECT_EQ(f.txtServiceCode[0].Text(), QStringLiteral("A007A"));

    // Passing through its empty, locked health number keeps its province.
    f.txtHealthNum->SetFocus();
    // For a typed claim, leaving an empty health number clears a guessed province. Here the
    // province comes from the patient's record, so it has to stay.
    f.txtVerCode->SetFocus();
    EXPECT_TRUE(f.txtProvCode->Locked());
    EXPECT_EQ(f.txtProvCode->Text(), QStringLiteral("ON"));
    // Typing into its locked birth date changes nothing, not even "+".
    const QString born = f.txtDOB->Text();
    // In an open date box "+" moves the date on a day. In the locked box the handler leaves the
    // key alone and the date unchanged.
    EXPECT_EQ(press(f.txtDOB, '+'), '+');
    EXPECT_EQ(f.txtDOB->Text(), born);
}

TEST_F(ClaimHeaderTest, NamesAreCapitalisedAsTyped)
{
    frmClaim& f = openClaim();
    struct Case {
        Box box;
        const char* typed;
        const char* shown;
    };
    for (const Case& c : {Case{&frmClaim::txtFName, "mary-ann o", "Mary-Ann O"},
                          Case{&frmClaim::txtLName, "o'neil,smith jr", "O'neil,Smith Jr"},
                          Case{&frmClaim::txtRefDoc, "smith", "Smith"}}) {
        f.ClearPage();
        CoolBox* box = f.*c.box;
        // These are real key events through the text box, unlike press, because each letter has to
        // be inserted for the next one to see what stands before it. An apostrophe does not start
        // a new word: "o'neil" becomes "O'neil".
        QTest::keyClicks(box->textBox(), QString::fromLatin1(c.typed));
        EXPECT_EQ(box->Text(), QString::fromLatin1(c.shown));
    }
    // Codes in capitals.
    for (Box code : {&frmClaim::txtVerCode, &frmClaim::txtProvCode, &frmClaim::txtSex, &frmClaim::txtFacility}) {
        f.ClearPage();
        QTest::keyClicks((f.*code)->textBox(), QStringLiteral("ab"));
        // The expected text is cut to the length of the box, so one that takes a single character
        // should show only "A".
        EXPECT_EQ((f.*code)->Text(), QStringLiteral("AB").left(std::max(1, (f.*code)->MaxLength())));
    }
}

TEST_F(ClaimHeaderTest, TheSexIsGuessedFromStoredPatientsOfTheFirstName)
{
    // The three Annas differ in case, and one has no sex stored. The two Kims contradict each
    // other.
    addPatient(1, QStringLiteral("Anna"), QStringLiteral("A"), QStringLiteral("Sex='F'"));
    addPatient(2, QStringLiteral("ANNA"), QStringLiteral("B"), QStringLiteral("Sex='F'"));
    addPatient(3, QStringLiteral("Anna"), QStringLiteral("C"));
    addPatient(4, QStringLiteral("Kim"), QStringLiteral("D"), QStringLiteral("Sex='F'"));
    addPatient(5, QStringLiteral("Kim"), QStringLiteral("E"), QStringLiteral("Sex='M'"));
    frmClaim& f = openClaim();
    // The match ignores case, and a record without a sex does not count against the others. If the
    // records disagree or no one has the name, the guess stays empty.
    EXPECT_EQ(f.GuessSexFromFirstName(QStringLiteral("anna")), QStringLiteral("F"));
    EXPECT_EQ(f.GuessSexFromFirstName(QStringLiteral("Kim")), QString());
    EXPECT_EQ(f.GuessSexFromFirstName(QStringLiteral("Nobody")), QString());

    struct Case {
        const char* first;
        bool numberTyped;
        const char* sex;
    };
    // Leaving the first name guesses only with a health number typed.
    for (const Case& c : {Case{"ANNA", true, "F"}, Case{"Kim", true, ""}, Case{"ANNA", false, ""}}) {
        f.ClearPage();
        if (c.numberTyped)
            f.txtHealthNum->SetText(QStringLiteral("1234567890"));
        f.txtFName->SetFocus();
        f.txtFName->SetText(QString::fromLatin1(c.first));
        f.txtLName->SetFocus();
        EXPECT_EQ(f.txtSex->Text(), QString::fromLatin1(c.sex)) << c.first << c.numberTyped;
    }
    // Arriving in the empty sex box guesses and moves on to the referral.
    f.ClearPage();
    f.txtFName->SetText(QStringLiteral("Anna"));
    // No health number is needed on this path, unlike leaving the first name. The filled box is
    // then passed by, so the user lands in the referral.
    f.txtSex->SetFocus();
    EXPECT_EQ(f.txtSex->Text(), QStringLiteral("F"));
    EXPECT_TRUE(focused(f, f.txtRefDoc));
}

TEST_F(ClaimHeaderTest, PatientsOfSeventyGetTheAutomaticCodesOncePerClaim)
{
    frmClaim& f = openClaim();
    const QString today = FormatShortDate(Today());
    const QString empty = QStringLiteral("||||");
    const QString e070 = QStringLiteral("E070A||1||") + today, e071 = QStringLiteral("E071A||1||") + today;
    // Cuts a line down to code, count and date by taking parts 0, 2 and 4. "E070A||1||" plus
    // today's date becomes "E070A|1|" plus the date, so the diagnosis and the fee do not take part
    // in the comparison.
    const auto code = [](const QString& line) { return line.section(QLatin1Char('|'), 0, 0) + QLatin1Char('|') +
                                                       line.section(QLatin1Char('|'), 2, 2) + QLatin1Char('|') +
                                                       line.section(QLatin1Char('|'), 4, 4); };
    struct Case {
        const char* name;
        const char* codes;
        bool prompt;
        int answer;  // 0 no question expected
        int years;
        bool dayShort;
        QStringList lines;  // code|count|date of lines 0 to 2
    };
    const QString c070 = code(e070), c071 = code(e071), none = code(empty);
    // The limit is the seventieth birthday itself: a patient who turns 70 today gets the codes,
    // one who does so tomorrow does not. Answering no leaves the lines empty, and an empty list
    // adds nothing, whatever the age.
    const Case cases[] = {
        {"prompt off", "E070A,E071A", false, 0, 80, false, {c070, c071, none}},
        {"prompt, yes", "E070A,E071A", true, vbYes, 80, false, {c070, c071, none}},
        {"prompt, no", "E070A,E071A", true, vbNo, 80, false, {none, none, none}},
        {"69", "E070A,E071A", false, 0, 70, true, {none, none, none}},
        {"70", "E070A,E071A", false, 0, 70, false, {c070, c071, none}},
        {"blank elements", " ,E070A,,", false, 0, 75, false, {c070, none, none}},
        {"no codes", "", false, 0, 75, false, {none, none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        over70(c.codes, c.prompt);
        f.ClearPage();
        // Questions from earlier rounds are dropped, so the count below covers this case only. The
        // answer has to be queued before the birth date is set, because the question is asked from
        // within SetText.
        dialogs->clear();
        if (c.answer)
            dialogs->answer(c.answer);
        f.txtDOB->SetText(bornYearsAgo(c.years, c.dayShort));
        EXPECT_EQ(dialogs->asked().size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(dialogs->last().text,
                      QStringLiteral("You have set to automatically add in service codes\r\nif the patient is over "
                                     "70 years old.\r\n\r\nThe codes are: E070A,E071A\r\n\r\nWould you like to add "
                                     "these codes in now?"));
            EXPECT_EQ(dialogs->last().buttons(), int(vbYesNo));
            EXPECT_EQ(dialogs->last().icon(), int(vbQuestion));
        }
        QStringList lines;
        for (int i = 0; i < 3; ++i)
            lines << code(line(f, i));
        EXPECT_EQ(lines, c.lines);
    }

    // Once per claim, into empty lines only.
    over70("E070A,E071A", true);
    f.ClearPage();
    f.txtServiceCode[0].SetText(QStringLiteral("A007A"));
    dialogs->answer(vbYes);
    f.txtDOB->SetText(bornYearsAgo(72));
    EXPECT_EQ(code(line(f, 0)).section(QLatin1Char('|'), 0, 0), QStringLiteral("A007A"));
    EXPECT_EQ(code(line(f, 1)), c070);
    EXPECT_EQ(code(line(f, 2)), c071);
    dialogs->clear();
    // A second birth date on the same claim, again over 70, must neither ask nor add. ClearPage is
    // left out on purpose, since it starts a new claim.
    f.txtDOB->SetText(bornYearsAgo(73));
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(code(line(f, 3)), none);

    // Codes beyond the last line get a line of their own.
    over70("E070A,E071A,E072A,E073A,E074A,E075A,E076A,E077A", false);
    f.ClearPage();
    const short rows = f.iLineCount;
    f.txtDOB->SetText(bornYearsAgo(90));
    EXPECT_EQ(f.iLineCount, std::max<short>(rows, 8));
    EXPECT_EQ(f.txtServiceCode[7].Text(), QStringLiteral("E077A"));
}

TEST_F(ClaimHeaderTest, AShownPatientOfSeventyGetsTheCodesOnlyOnANewClaim)
{
    addPatient(3, QStringLiteral("Old"), QStringLiteral("Timer"),
               QStringLiteral("DOB=DateValue('%1')").arg(DateText(Today().addYears(-75))));
    over70("E070A", false);
    frmClaim& f = openClaim();
    f.ClearPage();
    f.txtPatientID->SetText(QStringLiteral("3"));
    // Showing a stored patient fills the birth date, and that brings in the code just as typing
    // the date does.
    f.LookupPatientByIDNumber();
    EXPECT_EQ(f.txtServiceCode[0].Text(), QStringLiteral("E070A"));
    EXPECT_EQ(f.lblAge->text(), QStringLiteral("Age:75"));

    // The same patient shown again on this claim adds nothing more.
    f.txtServiceCode[0].SetText(QStringLiteral("A001A"));
    f.txtDOB->SetText(QString());
    f.LookupPatientByIDNumber();
    EXPECT_EQ(f.lblAge->text(), QStringLiteral("Age:75"));
    EXPECT_EQ(f.txtServiceCode[0].Text(), QStringLiteral("A001A"));
    EXPECT_EQ(f.txtServiceCode[1].Text(), QString());
}

// The default quick code takes the first line and the over-70 lines follow all it expands into, priced from them.
TEST_F(ClaimHeaderTest, TheDefaultQuickCodeGoesFirstAndTheOver70LinesFollowIt)
{
    // The fee table holds the codes without their final letter: A004 here, A004A on the claim. The
    // -30 for E080 is no amount but a percentage of the other lines.
    for (const char* row : {"'A004', 39.40", "'A007', 37.95", "'E080', -30"})
        exec(QStringLiteral("Insert Into servicecodes (ServiceCode, FeeGeneral) Values (%1)").arg(QLatin1String(row)));
    exec(QStringLiteral("Insert Into quickservcodes (QuickCode, Code, NumServString, IsDefault) "
                        "Values ('QQ', 'A007A,A004A', '1,1', 'Y')"));
    addPatient(3, QStringLiteral("Old"), QStringLiteral("Timer"),
               QStringLiteral("DOB=DateValue('%1')").arg(DateText(Today().addYears(-75))));
    over70("E080A", false);
    frmClaim& f = openClaim();
    gDefaultQuickCode = QStringLiteral("QQ");
    f.ClearPage();
    f.txtPatientID->SetText(QStringLiteral("3"));
    f.LookupPatientByIDNumber();
    QStringList lines;
    for (int i = 0; i < 4; ++i)
        lines << f.txtServiceCode[i].Text() + QLatin1Char(' ') + f.txtFee[i].Text();
    // E080A costs 30 percent of the two lines before it: 37.95 + 39.40 = 77.35, and 0.30 * 77.35 =
    // 23.205, shown as 23.21. If it were added before the quick code expands, it would have
    // nothing to be priced from.
    EXPECT_EQ(lines, (QStringList{"A007A 37.95", "A004A 39.40", "E080A 23.21", " "}));
    gDefaultQuickCode.clear();
}

// --- the referral and the other header boxes --------------------------------------------------

class ClaimReferralTest : public ClaimHeaderTest {
protected:
    // Two doctors share the name Smith and one is called Nash, which gives the tests both an
    // ambiguous name and a unique one.
    void SetUp() override
    {
        ClaimHeaderTest::SetUp();
        addDoctor(QStringLiteral("123456"), QStringLiteral("Dr."), QStringLiteral("John"), QStringLiteral("Smith"),
                  QString());
        addDoctor(QStringLiteral("456789"), QStringLiteral("Dr."), QStringLiteral("Joanne"), QStringLiteral("Smith"),
                  QString());
        addDoctor(QStringLiteral("234567"), QStringLiteral("Dr."), QStringLiteral("Pat"), QStringLiteral("Nash"),
                  QString());
    }
    // Enter in the referral box holding `typed`.
    static void enter(frmClaim& f, const QString& typed)
    {
        // The text goes in before the focus, and Enter must be swallowed whether or not a doctor
        // is found.
        f.ClearPage();
        f.txtRefDoc->SetText(typed);
        f.txtRefDoc->SetFocus();
        EXPECT_EQ(press(f.txtRefDoc, vbKeyReturn), 0);
    }
};

TEST_F(ClaimReferralTest, EnterResolvesTheReferringDoctor)
{
    frmClaim& f = openClaim();
    struct Case {
        const char* typed;
        const char* shown;
        long activateFocus;
    };
    // A known number or a name with one match is filled out to number and full name. An unknown
    // number and an empty box are accepted as they stand, and the focus moves on. Only the
    // unmatched name sets iActivateFocus to 2; it has to be the last case, because the next step
    // continues from it.
    for (const Case& c : {Case{"123456", "123456 - Dr. John Smith", 1}, Case{"999999", "999999", 1},
                          Case{"Nash", "234567 - Dr. Pat Nash", 1}, Case{"", "", 1}, Case{"Nobody", "Nobody", 2}}) {
        enter(f, QString::fromLatin1(c.typed));
        EXPECT_EQ(f.txtRefDoc->Text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(f.iActivateFocus, c.activateFocus) << c.typed;
        if (c.activateFocus == 1) {
            EXPECT_TRUE(focused(f, f.txtDoctor)) << c.typed;
        }
    }
    // The next activation brings the focus back to the unresolved referral.
    f.txtPatientID->SetText(QStringLiteral("1"));
    // The value 2 asks for the referral box at the next activation. It is used up there and goes
    // back to 0, so later activations do not pull the focus again.
    activateClaim(f);
    EXPECT_TRUE(focused(f, f.txtRefDoc));
    EXPECT_EQ(f.iActivateFocus, 0);

    // Several matches: the chooser decides.
    QStringList asked;
    // Stands in for the user in the modal window: the first chooser gets a row picked and OK, the
    // second is cancelled. The cast gives null for another kind of window, which ends the step
    // with a failure.
    SetModalFormRunner([&asked](Form& window) {
        auto* chooser = qobject_cast<frmRefDocList*>(&window);
        ASSERT_NE(chooser, nullptr);
        asked << chooser->txtName.Text();
        if (asked.size() == 1) {
            chooser->gridRefDoc.SetRow(1);
            chooser->cmdOK_Click();
        } else {
            chooser->cmdCancel_Click();
        }
    });
    enter(f, QStringLiteral("Smith"));
    // Either Smith is accepted, as the test does not depend on the order of the chooser's rows.
    // Text from the chooser puts the last name after the number, unlike the "Dr. John Smith" form
    // filled in directly.
    EXPECT_TRUE(f.txtRefDoc->Text().startsWith(QStringLiteral("456789 - Smith")) ||
                f.txtRefDoc->Text().startsWith(QStringLiteral("123456 - Smith")))
        << f.txtRefDoc->Text().toStdString();
    EXPECT_EQ(f.iActivateFocus, 1);
    enter(f, QStringLiteral("Smith"));
    // Cancelling leaves the typed name and counts as unresolved, just like a name without a match.
    EXPECT_EQ(f.txtRefDoc->Text(), QStringLiteral("Smith"));
    EXPECT_EQ(f.iActivateFocus, 2);
    EXPECT_EQ(asked, (QStringList{"Smith", "Smith"}));
}

TEST_F(ClaimReferralTest, AddNewOpensTheDialogUnderTheBoxAndAPickShowsTheNumber)
{
    frmClaim& f = openClaim();
    f.LoadDoctorsOther();
    ASSERT_EQ(f.txtRefDoc->List(0), QStringLiteral("Add New..."));
    QPoint shownAt;
    int shown = 0;
    // Records where the dialog stands while it is open, then closes it, so that SelectItem can
    // return.
    SetModalFormRunner([&](Form& window) {
        auto* dialog = qobject_cast<frmDoctorsOther*>(&window);
        ASSERT_NE(dialog, nullptr);
        ++shown;
        shownAt = QPoint(dialog->Left(), dialog->Top());
        dialog->cmdClose_Click();
    });
    f.ClearPage();
    f.txtRefDoc->SetFocus();
    f.txtRefDoc->SelectItem(0);
    EXPECT_EQ(shown, 1);
    // "Add New..." is a command and not a doctor, so its caption must not remain in the box.
    EXPECT_EQ(f.txtRefDoc->Text(), QString());
    const QPoint box = f.txtRefDoc->mapTo(&f, QPoint(0, 0));
    // The dialog opens at the lower left corner of the box. mapTo gives pixels while the form
    // works in twips, so the offset is converted before it is added, and the height of the box
    // comes on top.
    EXPECT_EQ(shownAt, QPoint(f.Left() + PixelsToTwips(box.x()), f.Top() + PixelsToTwips(box.y()) + f.txtRefDoc->Height()));

    // A doctor picked: its number stays in view at the front.
    f.txtRefDoc->SelectItem(1);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(f.txtRefDoc->Text().isEmpty());
    // With the caret at the start, a long entry is shown from its number on and not scrolled to
    // its end.
    EXPECT_EQ(f.txtRefDoc->SelStart(), 0);
    // Text typed over a highlight left on the first entry opens nothing.
    f.txtRefDoc->SetListIndex(0);
    EXPECT_EQ(shown, 2);
    // Setting the index counts as a choice and opened the dialog a second time. Highlighting the
    // row in the list is not a choice, and text typed after it must not be taken for one.
    f.txtRefDoc->dropDownList()->setCurrentRow(0);
    f.txtRefDoc->SetText(QStringLiteral("Sm"));
    EXPECT_EQ(shown, 2);
}

TEST_F(ClaimReferralTest, FacilityAdmissionLabAndReviewBoxes)
{
    exec(QStringLiteral("Insert Into quickfaccodes (QuickCode, FacilityNum, Description) Values ('GH', '1234', 'General')"));
    frmClaim& f = openClaim();
    // A quick code of up to three characters becomes its facility number when the box is left.
    const std::pair<const char*, const char*> facilities[] = {
        {"GH", "1234"}, {"ZZ", "ZZ"}, {"1234", "1234"}, {"G-", "G-"}, {"", ""}};
    // The code is replaced only when the focus leaves the box. "ZZ" has no entry and stays, and
    // "1234" is too long for a quick code.
    for (const auto& [typed, kept] : facilities) {
        f.ClearPage();
        f.txtFacility->SetFocus();
        f.txtFacility->SetText(QString::fromLatin1(typed));
        f.txtAdmit->SetFocus();
        EXPECT_EQ(f.txtFacility->Text(), QString::fromLatin1(kept)) << typed;
    }
    f.ClearPage();
    QTest::keyClicks(f.txtFacility->textBox(), QStringLiteral("gh12x"));
    // Letters turn into capitals and the box stops at four characters, so the x is lost.
    EXPECT_EQ(f.txtFacility->Text(), QStringLiteral("GH12"));

    // The admission date: today, the next day, separators.
    f.ClearPage();
    f.txtAdmit->SetFocus();
    // The shortcut keys are swallowed, since "t" or "+" would otherwise land in the date. A digit
    // passes through to the box.
    EXPECT_EQ(press(f.txtAdmit, 't'), 0);
    EXPECT_EQ(f.txtAdmit->Text(), FormatShortDate(QDate(2026, 12, 15)));
    EXPECT_EQ(press(f.txtAdmit, '+'), 0);
    EXPECT_EQ(f.txtAdmit->Text(), FormatShortDate(QDate(2026, 12, 16)));
    EXPECT_EQ(press(f.txtAdmit, '5'), '5');
    // Backslashes become slashes when the box is left, not while typing.
    f.txtAdmit->SetText(QStringLiteral("2026\\12\\01"));
    f.txtRefLab->SetFocus();
    EXPECT_EQ(f.txtAdmit->Text(), QStringLiteral("2026/12/01"));

    // Arrows and Enter of the row.
    struct Move {
        const char* name;
        Box box;
        bool keyDown;
        short key;
        Box target;  // nullptr: the top service-code cell
    };
    for (const Move& m : {Move{"facility up", &frmClaim::txtFacility, true, vbKeyUp, &frmClaim::txtDoctor},
                          Move{"facility down", &frmClaim::txtFacility, true, vbKeyDown, nullptr},
                          Move{"facility enter", &frmClaim::txtFacility, false, vbKeyReturn, nullptr},
                          Move{"admit up", &frmClaim::txtAdmit, true, vbKeyUp, &frmClaim::txtPayProg},
                          Move{"admit down", &frmClaim::txtAdmit, true, vbKeyDown, nullptr},
                          Move{"admit enter", &frmClaim::txtAdmit, false, vbKeyReturn, nullptr},
                          Move{"lab up", &frmClaim::txtRefLab, true, vbKeyUp, &frmClaim::txtPayProg},
                          Move{"lab down", &frmClaim::txtRefLab, true, vbKeyDown, nullptr},
                          Move{"review down", &frmClaim::txtReview, true, vbKeyDown, nullptr}}) {
        SCOPED_TRACE(m.name);
        f.ClearPage();
        CoolBox* box = f.*m.box;
        box->SetFocus();
        EXPECT_EQ(m.keyDown ? down(box, m.key) : press(box, m.key), 0);
        EXPECT_TRUE(focused(f, m.target ? f.*m.target : &f.txtServiceCode[int(f.lFirstLine)]));
    }
    // Enter in the lab box does nothing.
    f.txtRefLab->SetFocus();
    press(f.txtRefLab, vbKeyReturn);
    EXPECT_TRUE(focused(f, f.txtRefLab));

    // The review box takes Y and N only.
    f.ClearPage();
    f.txtReview->SetFocus();
    // The order matters: each refused key follows an accepted one, so it has to leave the earlier
    // answer in place. After N, x still shows "No"; after Y, q still shows "Yes".
    const std::pair<char, const char*> reviews[] = {{'y', "Yes"}, {'N', "No"}, {'x', "No"}, {'Y', "Yes"}, {'q', "Yes"}};
    for (const auto& [key, shown] : reviews) {
        press(f.txtReview, short(key));
        EXPECT_EQ(f.txtReview->Text(), QString::fromLatin1(shown)) << key;
    }
}

TEST_F(ClaimReferralTest, ThePlacerBoxFindsThePatientOfAnOrder)
{
    addPatient(21, QStringLiteral("Ola"), QStringLiteral("Placed"));
    // The order number stands on the item, the item belongs to claim 5, and the claim names
    // patient 21. The look-up has to follow that chain.
    exec(QStringLiteral("Insert Into claims (ClaimID, AcctNum, PatientID) Values (5, '00000005', 21)"));
    exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, PlacerID) Values (5, 1, 'A001A', 'LAB7')"));
    frmClaim& f = openClaim();
    // The reference is taken once and checked after both look-ups, so the form has to reuse this
    // same patient window.
    frmPatients& p = FormInstance<frmPatients>();

    f.txtPlacer->SetText(QStringLiteral("LAB7"));
    // The key comes back unswallowed here, unlike Enter in the referral box.
    EXPECT_EQ(press(f.txtPlacer, vbKeyReturn), vbKeyReturn);
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.txtFields[frmPatients::boxPatientID].Text(), QStringLiteral("21"));
    EXPECT_EQ(p.tabPatient.Tab(), int(frmPatients::pageHistory));

    f.txtPlacer->SetText(QStringLiteral("LAB8"));
    press(f.txtPlacer, vbKeyReturn);
    // An unknown order hides the window and empties it, so the patient found before cannot be
    // mistaken for the answer.
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(p.txtFields[frmPatients::boxPatientID].Text(), QString());

    // Without AccToPlacer the list stays shut and clearing keeps the text.
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("EnablePlacer"), QStringLiteral("1"));
    f.txtPlacer->SetText(QStringLiteral("LAB"));
    EXPECT_FALSE(f.txtPlacer->IsListShown());
    f.ClearPage();
    EXPECT_EQ(f.txtPlacer->Text(), QStringLiteral("LAB"));
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("AccToPlacer"), QStringLiteral("1"));
    // The form stays open while the setting changes, so ClearPage has to read it anew each time.
    // With AccToPlacer on, the box is emptied along with the others.
    f.ClearPage();
    EXPECT_EQ(f.txtPlacer->Text(), QString());
}

}  // namespace
