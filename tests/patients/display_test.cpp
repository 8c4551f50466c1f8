/*
 * Checks what the patients form shows after display has loaded a stored row: the health card
 * caption and its colour, the boxes, the print menu, the height and the focus. Options are set
 * before open(), and a row is stored before display is called with its number. The tests then read
 * the widgets directly, so they cover the way from the database to the screen and save nothing
 * through the form.
 */
#include "core/Conversions.h"
#include "core/controls/VbColor.h"
#include "tests/patients/PatientsFixture.h"

#include <QAction>
#include <QLocale>

namespace {

using Box = frmPatients::Box;

class DisplayTest : public PatientsTest {
protected:
    // Read from the palette because the label paints its text in the WindowText role.
    QColor captionColor(const frmPatients& f) const { return f.Label1->palette().color(QPalette::WindowText); }
};

TEST_F(DisplayTest, CardCaptionFollowsStatusAndCheckDate)
{
    setOption(QStringLiteral("HCVSupportPhone"), QStringLiteral("1-800-555-0100"));
    // The clock stands at 2024/01/15.
    struct Case {
        const char* status;
        const char* checked;
        QString caption;
        long color;
    };
    // The system's date separator.
    QString sep = QStringLiteral("/");
    // The expected dates need the separator of the machine the test runs on. With dd.MM.yyyy the
    // loop stops at the first dot and sep becomes "."; the slash stays only if the format has
    // nothing but letters.
    for (const QChar c : QLocale::system().dateFormat(QLocale::ShortFormat))
        if (!c.isLetter()) {
            sep = c;
            break;
        }
    const QString yesterday = QStringLiteral("14") + sep + "01" + sep + "2024";
    // Status 1 gives the valid caption, while 2, 4 and 5 give the invalid one, with advice added
    // for 4 and 5. A check date equal to the clock's day reads TODAY, any other is written day
    // first. The last three rows lack a date, lack a status or have status 3, and show no caption.
    const Case cases[] = {
        {"1", "DateValue('2024/01/15')", "Valid Health Card; Checked on TODAY", RGB(0, 128, 0)},
        {"2", "DateValue('2011/03/05')", "Invalid Health Card; Checked on 05" + sep + "03" + sep + "2011",
         RGB(192, 0, 0)},
        {"4", "DateValue('2024/01/14')", "Invalid Health Card; Checked on " + yesterday +
                                             "    Use IVR to validate the card", RGB(192, 0, 0)},
        {"5", "DateValue('2024/01/14')", "Invalid Health Card; Checked on " + yesterday + "    Contact 1-800-555-0100",
         RGB(192, 0, 0)},
        {"2", "Null", "", 0},
        {"Null", "DateValue('2024/01/15')", "", 0},
        {"3", "DateValue('2024/01/15')", "", 0},
    };
    frmPatients& f = open();
    long id = 1;
    for (const Case& c : cases) {
        addPatient(id, "Ann", "Lee", QStringLiteral("Status=%1;HNCheckDate=%2").arg(c.status, c.checked));
        // One form serves all the cases, so the page is emptied before each, and every case gets a
        // row under its own id.
        f.ClearPage();
        display(f, id);
        EXPECT_EQ(f.Label1->text(), c.caption) << c.status << " " << c.checked;
        // No caption, no colour to compare: the 0 in those rows is only a filler.
        if (!c.caption.isEmpty()) {
            EXPECT_EQ(captionColor(f), VbColorToQColor(c.color)) << c.status;
        }
        ++id;
    }
}

TEST_F(DisplayTest, NextPatientNeverCheckedLeavesNoStaleCaption)
{
    addPatient(1, "Ann", "Lee", "Status=1;HNCheckDate=DateValue('2024/01/15')");
    addPatient(2, "Bob", "Lee");
    frmPatients& f = open();
    display(f, 1);
    // Without this check the last one would also pass if no caption was ever shown.
    ASSERT_FALSE(f.Label1->text().isEmpty());
    // No ClearPage comes in between, so display itself has to remove the caption of patient 1.
    display(f, 2);
    EXPECT_EQ(f.Label1->text(), QString());
}

TEST_F(DisplayTest, RowFillsTheBoxesAndSwitchesToEditing)
{
    addDoctor("123456", "Dr.", "Mary", "Stone", "1 King St");
    // The doubled apostrophe is SQL quoting for a single one, so the box shows O'Hara.
    addPatient(7, "Ann", "O''Hara",
               "HealthNum='1234567890';DOB=DateValue('1950/03/05');RefDoc='123456';FamDoc='654321';"
               "Notes='likes mornings';Flag=True");
    setOption(QStringLiteral("EnableBag"), QString());
    frmPatients& f = open();
    display(f, 7);
    EXPECT_EQ(f.txtFields[Box::boxPatientID].Text(), "7");
    EXPECT_EQ(f.txtFields[Box::boxLName].Text(), "O'Hara");
    EXPECT_EQ(f.txtFields[Box::boxDOB].Text(), FormatShortDate(QDate(1950, 3, 5)));
    EXPECT_EQ(f.txtFields[Box::boxRefDoc].Text(), "123456 - Dr. Mary Stone");
    EXPECT_EQ(f.txtFields[Box::boxFamDoc].Text(), "654321");  // no such doctor: the bare number
    EXPECT_EQ(f.txtNotes->toPlainText(), "likes mornings");
    EXPECT_EQ(f.txtFields[Box::boxAddress].Text(), QString());
    EXPECT_TRUE(f.chkFlag->isChecked());
    EXPECT_TRUE(f.txtFields[Box::boxPatientID].Locked());
    EXPECT_TRUE(f.Editing);
    // Filling the boxes from the row must not count as an edit.
    EXPECT_FALSE(f.Modified);
    EXPECT_EQ(f.cmdOK.text(), frmPatients::kSaveCaption);
    for (int box = 0; box < frmPatients::kBoxCount; ++box)
        EXPECT_EQ(f.txtFields[box].Tag(), QString()) << box;
    for (QAction* item : f.mnuPrint->actions()) {
        if (item->isSeparator())
            continue;
        EXPECT_EQ(item->isEnabled(), item->text() != "&Bag Label") << item->text().toStdString();
    }
}

TEST_F(DisplayTest, OnlyTheNumberOfAnEmptyRowIsShown)
{
    // Only the identifier is given, and the other columns keep their defaults.
    exec("Insert Into patients (PatientID) Values (3)");
    frmPatients& f = open();
    display(f, 3);
    EXPECT_EQ(f.txtFields[Box::boxPatientID].Text(), "3");
    // Starts at 1 because box 0 is the identifier, the one box with text.
    for (int box = 1; box < frmPatients::kBoxCount; ++box)
        EXPECT_EQ(f.txtFields[box].Text(), QString()) << box;
    EXPECT_FALSE(f.chkFlag->isChecked());
    EXPECT_EQ(f.Label1->text(), QString());
}

TEST_F(DisplayTest, PrintRowGrowsTheFormForAStoredPatient)
{
    addPatient(5, "Ann", "Lee");
    setOption(QStringLiteral("EnablePLPrint"), QStringLiteral("1"));
    frmPatients& f = open();
    display(f, 5);
    EXPECT_EQ(f.Height(), frmPatients::kPrintRowHeight);
    EXPECT_TRUE(f.cmdPLPrint.isVisible());
    EXPECT_TRUE(f.txtPrinter.isVisible());
    // Clearing leaves no stored patient on the page, so the print row goes and the height shrinks
    // back.
    f.cmdClear_Click();
    EXPECT_EQ(f.Height(), frmPatients::kNormalHeight);
    EXPECT_FALSE(f.cmdPLPrint.isVisible());
}

TEST_F(DisplayTest, FocusLandsInTheNotesUnlessAskedNotTo)
{
    addPatient(5, "Ann", "Lee");
    frmPatients& f = open();
    // The focus starts away from the notes, so the first call shows that true leaves them alone
    // and the second that false moves it there.
    f.txtFields[Box::boxPatientID].SetFocus();
    display(f, 5, true);
    EXPECT_FALSE(f.txtNotes->hasFocus());
    display(f, 5, false);
    EXPECT_TRUE(f.txtNotes->hasFocus());
}

}  // namespace
