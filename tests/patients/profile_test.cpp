/*
 * Drives the patient window's profile grid against a test database and checks both sides: what the
 * grid shows and what patientprofiles holds. The fixture stores two sections and patient 5; a test
 * inserts lines by SQL, opens the page, then calls the window's event handlers directly. Two
 * helpers turn the grid and the table into comparable lists. Lines are inserted before the page is
 * opened, because the grid is filled when its tab is entered.
 */
#include "core/Conversions.h"
#include "core/controls/KeyMapping.h"
#include "platform/Clock.h"
#include "tests/patients/PatientsFixture.h"

namespace {

using Box = frmPatients::Box;
using Page = frmPatients::Page;

class ProfileTest : public PatientsTest {
protected:
    void SetUp() override
    {
        PatientsTest::SetUp();
        exec("Insert Into patientprofilesetup (SectionID, SectionName) Values (1, 'Allergies')");
        exec("Insert Into patientprofilesetup (SectionID, SectionName) Values (2, 'History')");
        addPatient(5, "Ann", "Lee");
    }
    // The message is pasted between single quotes, so it must contain none. The patient is fixed
    // at 5, the one SetUp adds.
    static void addLine(long section, long counter, const QString& message)
    {
        exec(QStringLiteral("Insert Into patientprofiles (PatientID, SectionID, CounterID, Message) "
                            "Values (5, %1, %2, '%3')")
                 .arg(section)
                 .arg(counter)
                 .arg(message));
    }
    frmPatients& showProfile()
    {
        frmPatients& f = open();
        // The patient has to be loaded through its number and OK before the tab changes; without a
        // patient the page shows only a label.
        f.ClearPage();
        f.txtFields[Box::boxPatientID].SetText("5");
        f.cmdOK_Click();
        f.tabPatient.SetTab(Page::pageProfile);
        return f;
    }
    // Section name, text, section and line number of each row up to the fillers.
    static std::vector<QStringList> rows(const frmPatients& f)
    {
        std::vector<QStringList> list;
        // A filler row has an empty first column, which ends the loop. The adding row carries its
        // section's name, so it is included although its text is empty.
        for (int r = 0; r < f.gridProfile->Rows() && !f.gridProfile->TextMatrix(r, 0).isEmpty(); ++r)
            list.push_back({f.gridProfile->TextMatrix(r, 0), f.gridProfile->TextMatrix(r, 1),
                            f.gridProfile->TextMatrix(r, 2), f.gridProfile->TextMatrix(r, 3)});
        return list;
    }
    // The argument lands between the table name and Order By, so it has to be a whole Where
    // clause. Each entry reads section/line=text, such as "1/1=Pollen".
    static QStringList stored(const char* where = "")
    {
        QStringList list;
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select SectionID, CounterID, Message From patientprofiles %1 Order By SectionID, "
                           "CounterID")
                .arg(QString::fromLatin1(where)),
            dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            list << rs->Fields(0).toString() + "/" + rs->Fields(1).toString() + "=" + rs->Fields(2).toString();
        return list;
    }
    static void enter(frmPatients& f)
    {
        short key = vbKeyReturn;
        f.txtEditProfile_KeyPress(key);
    }
};

TEST_F(ProfileTest, LinesUnderSectionsWithAddingRows)
{
    addLine(1, 5, "Penicillin");
    addLine(1, 1, "Nuts");
    addLine(1, 2, "Latex");
    addLine(1, 7, "  ");
    frmPatients& f = showProfile();
    const std::vector<QStringList> expected{
        {"Allergies", "Nuts", "1", "1"},      {"Allergies", "Latex", "1", "2"},
        {"Allergies", "Penicillin", "1", "5"}, {"Allergies", "", "1", "6"},
        {"History", "", "2", "1"},
    };
    EXPECT_EQ(rows(f), expected);
    EXPECT_GT(f.gridProfile->Rows(), 6);  // fillers below
    EXPECT_FALSE(f.lblNoProfile->isVisible());

    f.tabPatient.SetTab(Page::pageGeneral);
    f.ClearPage();
    f.tabPatient.SetTab(Page::pageProfile);
    EXPECT_FALSE(f.gridProfile->isVisible());
    EXPECT_EQ(f.lblNoProfile->text(), "Please select a patient first on the 'General' page.");
}

TEST_F(ProfileTest, StoringTheAddingRowAddsTheNextOne)
{
    frmPatients& f = showProfile();
    f.gridProfile->SetRow(0);
    short key = 'p';
    f.gridProfile_KeyPress(key);
    EXPECT_TRUE(f.txtEditProfile->isVisible());
    EXPECT_EQ(f.txtEditProfile->Text(), "P");
    // Typing only opens the editor; nothing reaches the table before Enter.
    EXPECT_TRUE(stored().isEmpty());
    f.txtEditProfile->SetText("Pollen");
    enter(f);
    EXPECT_FALSE(f.txtEditProfile->isVisible());
    EXPECT_EQ(stored(), QStringList{"1/1=Pollen"});
    const std::vector<QStringList> expected{
        {"Allergies", "Pollen", "1", "1"}, {"Allergies", "", "1", "2"}, {"History", "", "2", "1"}};
    EXPECT_EQ(rows(f), expected);
    // The current row moves on to the new adding row, so the next line can be typed at once.
    EXPECT_EQ(f.gridProfile->Row(), 1);
}

TEST_F(ProfileTest, EditingKeysAndEmptiedLines)
{
    addLine(1, 1, "Nuts");
    addLine(1, 2, "Latex");
    frmPatients& f = showProfile();
    f.gridProfile->SetRow(1);
    f.gridProfile->SetCol(1);
    short back = vbKeyBack;
    f.gridProfile_KeyPress(back);
    // Backspace opens the editor on the stored text less its last character.
    EXPECT_EQ(f.txtEditProfile->Text(), "Late");

    // 68 is the key code of D: Ctrl+D replaces the whole text of the open editor with today's date
    // and a dash.
    short code = 68, ctrl = vbCtrlMask;
    f.gridProfile_KeyDown(code, ctrl);
    EXPECT_EQ(f.txtEditProfile->Text(), FormatShortDate(Today()) + " - ");
    enter(f);
    EXPECT_EQ(stored(), (QStringList{"1/1=Nuts", "1/2=" + FormatShortDate(Today()) + " - "}));

    // An emptied line is stored empty and gone at the next load; the adding row reuses its number.
    f.gridProfile->SetRow(1);
    f.gridProfile_DblClick();
    f.txtEditProfile->SetText("");
    enter(f);
    EXPECT_EQ(stored(), (QStringList{"1/1=Nuts", "1/2="}));
    f.tabPatient.SetTab(Page::pageGeneral);
    f.tabPatient.SetTab(Page::pageProfile);
    EXPECT_EQ(rows(f)[1], (QStringList{"Allergies", "", "1", "2"}));
    f.gridProfile->SetRow(1);
    f.gridProfile_DblClick();
    f.txtEditProfile->SetText("Dust");
    enter(f);
    // The empty row 1/2 is still in the table, so storing has to overwrite it; a second row with
    // the same number would show up here.
    EXPECT_EQ(stored(), (QStringList{"1/1=Nuts", "1/2=Dust"}));

    // A filler row opens no editor.
    f.gridProfile->SetRow(f.gridProfile->Rows() - 1);
    short letter = 'x';
    f.gridProfile_KeyPress(letter);
    EXPECT_FALSE(f.txtEditProfile->isVisible());
}

}  // namespace
