/*
 * Checks the rules for a patient's fields at two levels. The first tests hand CheckPatientFields a
 * list of texts and a fixed day, and compare the problems, empty fields and cut doctor numbers it
 * returns. The later ones type into the patients form, click OK and read the recorded dialogs, or
 * look at the marks left on edited boxes.
 */
#include "patients/PatientValidation.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Turns a sparse map into the full list the check takes, where the position is the field's number.
// {{2, "A1"}} gives 20 texts with "A1" at index 2 and null strings elsewhere; a key of 20 or more
// would be dropped silently.
QStringList Texts(const std::map<int, QString>& typed)
{
    QStringList texts;
    for (int i = 0; i < 20; ++i) {
        const auto it = typed.find(i);
        texts << (it == typed.end() ? QString() : it->second);
    }
    return texts;
}

TEST(PatientFieldsTest, ProblemsInStepOrder)
{
    const QDate today(2026, 12, 15);
    struct Case {
        std::map<int, QString> typed;
        QStringList problems;
    };
    // Each date rule is tried at its edge: with today at 2026/12/15, that day passes and
    // 2026/12/16 fails. An unreadable birth date yields its own problem only, without a
    // comparison. Birth date problems come before admit date ones, whatever the map's order.
    const Case cases[] = {
        {{{2, "A1"}}, {"'A1' is not a valid version code, must be letters only."}},
        {{{2, "ab"}}, {}},
        {{{3, "2000/1/1"}, {6, "2000/1/1"}}, {}},
        {{{3, "1999/12/31"}, {6, "2000/1/1"}}, {"The expiry date cannot be earlier than the date of birth."}},
        {{{3, "1999/12/31"}, {6, "nonsense"}}, {"'nonsense' is not a valid date of birth."}},
        {{{6, "2026/12/16"}}, {"The date of birth cannot be a future date."}},
        {{{7, "x"}}, {"Please enter M for male or F for female."}},
        {{{7, "f"}}, {}},
        {{{15, "123456 - Dr. Who"}}, {}},
        {{{15, "12345"}}, {"Invalid referring doctor."}},
        {{{16, "12a456"}}, {"Invalid family doctor."}},
        {{{17, "123"}}, {"Invalid Facility Number (must be 4 characters long)."}},
        {{{17, "12-4"}}, {"Invalid characters in Facility Number (must be alphanumeric)."}},
        {{{18, "2026/12/15"}}, {}},
        {{{18, "2026/12/16"}, {6, "2030/1/1"}},
         {"The date of birth cannot be a future date.", "The admit date cannot be a future date."}},
        {{{18, "1990/1/1"}, {6, "2000/1/1"}}, {"The admit date cannot be earlier than the date of birth."}},
        {{{2, "9"}, {7, "Q"}, {15, "1"}, {17, "1"}, {18, "x"}},
         {"'9' is not a valid version code, must be letters only.", "Please enter M for male or F for female.",
          "Invalid referring doctor.", "Invalid Facility Number (must be 4 characters long).",
          "'x' is not a valid admit date."}},
    };
    for (const Case& c : cases) {
        const FieldProblems got = CheckPatientFields(Texts(c.typed), today, false);
        // The first typed text labels a failure, so a case needs at least one entry.
        EXPECT_EQ(got.problems, c.problems) << c.typed.begin()->second.toStdString();
        EXPECT_TRUE(got.emptyFields.isEmpty());
    }
}

TEST(PatientFieldsTest, EmptyWarningsAndCutDoctors)
{
    // With the last argument true, blank fields are reported by name, apart from the problems.
    FieldProblems got = CheckPatientFields(Texts({}), QDate(2026, 1, 1), true);
    EXPECT_TRUE(got.problems.isEmpty());
    EXPECT_EQ(got.emptyFields, (QStringList{"Date of Birth", "Sex", "Refr. Doctor"}));
    got = CheckPatientFields(Texts({{15, "123456 - Dr. Who"}, {16, "654321 - Dr. No"}}), QDate(2026, 1, 1), true);
    EXPECT_EQ(got.refDoc, "123456");
    EXPECT_EQ(got.famDoc, "654321");
    EXPECT_EQ(got.emptyFields, (QStringList{"Date of Birth", "Sex"}));
}

} // namespace

#include "tests/patients/PatientsFixture.h"

namespace {

using Box = frmPatients::Box;

class ValidateTest : public PatientsTest {};

TEST_F(ValidateTest, OneMessageWithEveryProblemInOrder)
{
    addPatient(7, "Ann", "Lee", "HealthNum='3141592653'");
    // The blanks around the health number must not hide the match with the stored patient; the
    // message shows the number trimmed.
    frmPatients& f = typeNew({{Box::boxHealthNum, " 3141592653 "}, {Box::boxProvince, "ON"}, {Box::boxDOB, "2099/1/1"},
                              {Box::boxRefDoc, "12345"}});
    f.cmdOK_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, "Errors");
    EXPECT_EQ(dialogs->last().text,
              "Patient cannot be saved due to the following problem(s):\r\n\r\n"
              "There is already an existing patient (Ann Lee)\r\nwith health card number '3141592653'.\r\n"
              "The date of birth cannot be a future date.\r\n"
              "Invalid referring doctor.\r\n");
    EXPECT_FALSE(f.txtFields[Box::boxHealthNum].Text().isEmpty());  // kept as typed
}

TEST_F(ValidateTest, HealthNumberOnlySwitchAndEmptyFieldQuestion)
{
    gOptions[27] = true;  // a valid unique number is enough
    // The future birth date and the sex "Q" would each be refused on their own, so silence shows
    // that the switch skips those checks.
    frmPatients& f = typeNew({{Box::boxHealthNum, "3141592653"}, {Box::boxDOB, "2099/1/1"}, {Box::boxSex, "Q"}});
    f.cmdOK_Click();
    EXPECT_TRUE(dialogs->asked().empty());

    gOptions[27] = false;
    gOptions[21] = true;
    // The reference f is used again after this call, so the test relies on typeNew filling the
    // same form.
    typeNew({});
    dialogs->answer(vbNo);
    f.cmdOK_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "The following fields were left empty\r\n\r\nDate of Birth\r\nSex\r\nRefr. Doctor"
                                    "\r\n\r\nAre you sure you want to save the changes?");

    typeNew({{Box::boxHealthNum, "3141592654"}, {Box::boxProvince, "on"}});
    f.cmdOK_Click();
    // Option 21 is still on and the birth date is blank, yet the error is the only dialog:
    // problems stop the save before the empty-field question.
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().text.contains("'3141592654' is not a valid health card number."));
}

} // namespace

namespace {

TEST_F(ValidateTest, EditsOfAStoredPatientAreMarked)
{
    addPatient(9, "Ann", "Lee", "DOB=DateValue('1950/03/05')");
    frmPatients& f = open();
    f.ClearPage();
    f.txtFields[Box::boxLName].SetText("Lee");  // typed for the look-up: no mark
    EXPECT_TRUE(f.txtFields[Box::boxLName].Tag().isEmpty());
    display(f, 9);
    EXPECT_FALSE(f.Modified);
    // Loading a record fills the boxes by code, which must not count as an edit.
    for (int box = 0; box < frmPatients::kBoxCount; ++box)
        EXPECT_NE(f.txtFields[box].Tag(), "!") << box;
    f.txtFields[Box::boxCity].SetText("Ottawa");
    EXPECT_TRUE(f.Modified);
    EXPECT_EQ(f.txtFields[Box::boxCity].Tag(), "!");
    EXPECT_NE(f.txtFields[Box::boxFName].Tag(), "!");
    EXPECT_FALSE(f.lblAge->text().isEmpty());
}

} // namespace
