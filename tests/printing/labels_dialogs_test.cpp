// The bag-label provider chooser and the X-ray / ultrasound label choice.
#include "printing/frmPrintBag.h"
#include "printing/frmRadioLabel.h"
#include "tests/printing/labels_fixture.h"
#include "tests/support/ScriptedDialogs.h"

#include <QTest>

namespace {

// Drives two forms with simulated clicks and key presses, then reads the public fields they leave
// for their callers. For the bag chooser, open() reloads the form and fills its list, type() steps
// through it, and Command1 or Command2 ends it. The three rows of the doctors table match the list
// entries, so only a provider from the settings can be unknown. The forms are shared instances, so
// each test has to unload what it loaded.
class PrintBagTest : public LabelTest {
protected:
    void SetUp() override
    {
        LabelTest::SetUp();
        openDatabase({"Create Table doctors (DoctorID Text(3) Constraint DoctorID_PK Primary Key, FName Text(30))",
                      "Insert Into doctors Values ('AAA', 'Ann')", "Insert Into doctors Values ('BBB', 'Bob')",
                      "Insert Into doctors Values ('CCC', 'Cy')"});
    }
    void TearDown() override
    {
        UnloadForm<frmPrintBag>();
        LabelTest::TearDown();
    }
    // Loads the chooser as its caller does: every provider in the list, the flag cleared, shown.
    frmPrintBag& open()
    {
        // Dropping the earlier instance makes a second open() in the same test start from the
        // stored settings, not from the old list and selection.
        UnloadForm<frmPrintBag>();
        frmPrintBag& form = FormInstance<frmPrintBag>();
        for (const char* id : {"AAA", "BBB", "CCC"})
            form.cboDoc.AddItem(QString::fromLatin1(id));
        form.BagFlag = 0;
        form.Show();
        return form;
    }
    static void type(frmPrintBag& form, const QString& keys)
    {
        for (const QChar c : keys)
            QTest::keyClick(form.cboDoc.textBox(), c.toLatin1());
    }
};

TEST_F(PrintBagTest, PlusAndMinusStepThroughTheListAndStopAtItsEnds)
{
    // BBB is displayed without being a selected entry. That is why the first "-" does nothing and
    // the first "+" goes to AAA, not to CCC.
    gLastDoctorApp = QStringLiteral("BBB");
    frmPrintBag& form = open();
    EXPECT_EQ(form.cboDoc.Text(), "BBB");
    struct Step {
        char key;
        const char* text;
    } const steps[] = {
        {'-', "BBB"},   // nothing selected yet: "-" does nothing
        {'+', "AAA"},   // "+" selects the first entry
        {'+', "BBB"}, {'+', "CCC"},
        {'+', "CCC"},   // stops at the last
        {'x', "CCC"}, {'5', "CCC"},   // nothing can be typed
        {'-', "BBB"}, {'-', "AAA"},
        {'-', "AAA"},   // stops at the first
    };
    for (const Step& s : steps) {
        type(form, QString(QLatin1Char(s.key)));
        EXPECT_EQ(form.cboDoc.Text(), s.text) << s.key;
    }
    // The editing keys must not change the text either: it stays at the AAA the last step reached.
    QTest::keyClick(form.cboDoc.textBox(), Qt::Key_Backspace);
    QTest::keyClick(form.cboDoc.textBox(), Qt::Key_Delete);
    EXPECT_EQ(form.cboDoc.Text(), "AAA");
}

TEST_F(PrintBagTest, ProviderThatDoesNotExistIsRefusedUntilAnotherIsChosen)
{
    // A stored provider is displayed unchecked, even when it is neither in the list nor in the
    // table. The check comes with OK.
    setOption(QStringLiteral("General"), QStringLiteral("LastBagDoctor"), QStringLiteral("ZZZ"));
    frmPrintBag& form = open();
    EXPECT_EQ(form.cboDoc.Text(), "ZZZ");
    ScriptedDialogs dialogs;
    form.Command1.click();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "For Doctor selected does not exist.");
    EXPECT_EQ(dialogs.last().icon(), vbCritical);
    EXPECT_TRUE(form.isVisible());
    // BagDoc is filled only once the provider is found, so a refused OK hands nothing to the
    // caller.
    EXPECT_TRUE(form.BagDoc.isEmpty());

    // ZZZ is no list entry, so the two steps count from the top: AAA, then BBB.
    type(form, QStringLiteral("++"));
    QTest::keyClick(form.cboDoc.textBox(), Qt::Key_Return);   // Enter acts as OK
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.BagDoc, "BBB");
    EXPECT_EQ(form.BagFlag, 0);
    EXPECT_EQ(dialogs.asked().size(), 1u);
}

TEST_F(PrintBagTest, ChoiceIsKeptApartFromTheAppointmentBooksProvider)
{
    gLastDoctorApp = QStringLiteral("AAA");
    frmPrintBag& form = open();
    EXPECT_EQ(form.cboDoc.Text(), "AAA");   // nothing chosen yet: the appointment book's provider
    type(form, QStringLiteral("+++"));
    form.Command1.click();
    EXPECT_EQ(form.BagDoc, "CCC");
    EXPECT_EQ(setting(QStringLiteral("General"), QStringLiteral("LastBagDoctor")), "CCC");

    // The appointment book writes its provider back with every settings save.
    SaveAllSettings();
    // The two choices have separate keys. With one shared key, this save would put AAA over the
    // CCC just chosen.
    EXPECT_EQ(setting(QStringLiteral("General"), QStringLiteral("LastDoctorApp")), "AAA");
    EXPECT_EQ(setting(QStringLiteral("General"), QStringLiteral("LastBagDoctor")), "CCC");
    EXPECT_EQ(BagDoctorSetting(), "CCC");
    EXPECT_EQ(open().cboDoc.Text(), "CCC");
}

TEST_F(PrintBagTest, CancelSetsTheFlagAndLeavesTheChoice)
{
    frmPrintBag& form = open();
    // Stands for an earlier choice, so that a Cancel that changed or emptied the field would show.
    form.BagDoc = QStringLiteral("AAA");
    type(form, QStringLiteral("++"));
    form.Command2.click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.BagFlag, 1);
    EXPECT_EQ(form.BagDoc, "AAA");
    EXPECT_EQ(setting(QStringLiteral("General"), QStringLiteral("LastBagDoctor")), "<none>");
}

TEST_F(LabelTest, LabelChoiceGivesTheTagOfTheOptionOrCancel)
{
    frmRadioLabel& form = FormInstance<frmRadioLabel>();
    EXPECT_EQ(form.optChoice[0].text(), "Ultra Sound");
    EXPECT_EQ(form.optChoice[1].text(), "X-Ray");
    form.sChoice = QStringLiteral("before");
    form.Show();
    form.cmdPrint.click();   // neither option on: the choice stands
    EXPECT_EQ(form.sChoice, "before");
    EXPECT_FALSE(form.isVisible());

    // X-Ray comes first, so the second pass also shows that a new option replaces the tag of the
    // one before: X, then J.
    struct Case {
        int option;
        const char* choice;
    } const cases[] = {{1, "X"}, {0, "J"}};
    for (const Case& c : cases) {
        form.Show();
        form.optChoice[c.option].click();
        form.cmdPrint.click();
        EXPECT_EQ(form.sChoice, c.choice);
        // The caller reads sChoice after the form has closed, so printing may only hide it.
        EXPECT_TRUE(IsLoaded<frmRadioLabel>());   // stays loaded, hidden
    }
    form.Show();
    form.cmdCancel.click();
    EXPECT_EQ(form.sChoice, "CANCEL");
    UnloadForm<frmRadioLabel>();
}

}  // namespace
