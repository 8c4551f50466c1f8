/*
 * Tests the provider window, from the checks on its entry page to what saving does in the
 * database. A save runs ProviderProblems first and shows one error if it reports anything.
 * Otherwise sOrigDoctorID decides the path: empty inserts a new provider, while an identifier read
 * by ShowProvider leads to a question and then to an update, or to a move of the provider's rows
 * when the identifier was changed. A failed save must leave both the tables and the typed page as
 * they were. The remaining tests cover the provider list, the entry aids, the access level and how
 * the window is opened, hidden and unloaded.
 */
#include "claims/history/frmPastClaims.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "reference/frmProvider.h"
#include "shell/MenuActions.h"
#include "shell/frmCMain.h"
#include "tests/reference/CodesFixture.h"

#include <QTabBar>
#include <QTest>

namespace {

using Box = frmProvider::Box;

class ProvidersTest : public CodesTest {
protected:
    frmProvider& open()
    {
        frmProvider& f = FormInstance<frmProvider>();
        f.Show();
        // Entry aids react to focus entering and leaving a box, which needs an active window. A
        // second call returns the same loaded form with its contents.
        QApplication::setActiveWindow(&f);
        return f;
    }
    // A page that passes every check: ABC, solo, family practice.
    static void fillValid(frmProvider& f, const QString& id = QStringLiteral("ABC"))
    {
        // The values are placed by box number from 0, so their order must follow the Box values.
        // They cover the seven mandatory boxes; the others keep what they held.
        const QStringList values{id, "0000", "123456", "00", "N", "Anne", "Brown"};
        for (int box = 0; box < values.size(); ++box)
            f.txtFields[box].SetText(values[box]);
    }
    static void addProvider(const QString& id, const QString& fname = QStringLiteral("Anne"),
                            const QString& lname = QStringLiteral("Brown"))
    {
        // Writes straight to the table, past the page's own checks, which lets a test store an
        // identifier that the page would refuse. The values agree with fillValid, plus the title
        // MD.
        exec(QStringLiteral("Insert Into doctors (DoctorID, GroupNum, ProviderNum, SpecCode, MOHOffice, FName, LName, "
                            "Title) Values ('%1', '0000', '123456', '00', 'N', '%2', '%3', 'MD')")
                 .arg(id, fname, lname));
    }
    // The problem lines of the message, without its heading.
    static QStringList problems(frmProvider& f)
    {
        // Cuts the message into lines for comparison: after the heading, "x\r\ny\r\n" gives {x,
        // y}.
        QString message = f.ProviderProblems();
        const QString heading = QStringLiteral("Cannot save provider information due to the following problems:\r\n\r\n");
        if (message.isEmpty())
            return {};
        EXPECT_TRUE(message.startsWith(heading)) << message.toStdString();
        message = message.mid(heading.size());
        EXPECT_TRUE(message.endsWith(QStringLiteral("\r\n")));
        // Without this the split would add an empty entry after the last line end.
        message.chop(2);
        return message.split(QStringLiteral("\r\n"));
    }
};

// --- checking --------------------------------------------------------------------------------------

TEST_F(ProvidersTest, EmptyMandatoryBoxesAreListedOnePerLineByCaption)
{
    frmProvider& f = open();
    fillValid(f);
    f.txtFields[Box::boxDoctorID].SetText(QString());
    f.txtFields[Box::boxGroupNum].SetText(QString());
    f.txtFields[Box::boxLName].SetText(QString());
    // The captions are separated by commas, with none after the last, and each has a tab in front.
    EXPECT_EQ(f.ProviderProblems(), QStringLiteral("Cannot save provider information due to the following problems:"
                                                   "\r\n\r\nYou must fill in these mandatory field(s):\r\n"
                                                   "\tDoctor ID,\r\n\tGroup Number,\r\n\tLast Name\r\n"));

    // Clearing the page empties all seven mandatory boxes, so the complete list appears in box
    // order, and none of the other field rules adds a line for an empty box.
    f.ClearProviderPage();
    EXPECT_EQ(problems(f), (QStringList{"You must fill in these mandatory field(s):", "\tDoctor ID,", "\tGroup Number,",
                                        "\tProvider Num.,", "\tSpecialty Code,", "\tMOH. Office,", "\tFirst Name,",
                                        "\tLast Name"}));
}

TEST_F(ProvidersTest, EachFieldRuleDrawsItsOwnLine)
{
    const QString group = QStringLiteral("A four characters long Group Number must be entered. (0000 for solo providers.)");
    const QString number = QStringLiteral("The provider number must be 6 digits and numbers only.");
    const QString specNumber = QStringLiteral("The specialty code must be a number between 00-99.");
    const QString modifier = QStringLiteral("Modifier value must be between 0 and 100.");
    const QString facility0 = QStringLiteral("'0000' is not a valid facility number. If you do not have");
    struct Case {
        int box;
        const char* value;
        QStringList expected;
    };
    // Each case changes one box of a valid page. "-12345" and "12345." have six characters and
    // still fail, so the digits are checked as well as the length. "0000" is a valid group but no
    // valid facility, "AB" breaks two specialty rules at once, and the modifier takes whole
    // numbers from 0 to 100, leading zeros allowed.
    const Case cases[] = {
        {Box::boxGroupNum, "0000", {}},
        {Box::boxGroupNum, "000A", {}},
        {Box::boxGroupNum, "000", {group}},
        {Box::boxGroupNum, "00-1", {group}},
        {Box::boxProviderNum, "-12345", {number}},
        {Box::boxProviderNum, "12345.", {number}},
        {Box::boxProviderNum, "12345", {number}},
        {Box::boxSpecCode, "5", {"'5' is not a valid specialty code."}},
        {Box::boxSpecCode, "AB", {specNumber, "'AB' is not a valid specialty code."}},
        {Box::boxSpecCode, "05", {}},
        {Box::boxFacilityNum, "0000", {facility0, "a facility number, please leave this field empty."}},
        {Box::boxFacilityNum, "", {}},
        {Box::boxFacilityNum, "12A4", {}},
        {Box::boxFacilityNum, "1-2", {"'1-2' is not a valid facility number.", "(It must be four letters and/or numbers.)"}},
        {Box::boxModifier, "100", {}},
        {Box::boxModifier, "007", {}},
        {Box::boxModifier, "", {}},
        {Box::boxModifier, "101", {modifier}},
        {Box::boxModifier, "12.5", {modifier}},
        {Box::boxModifier, "-5", {modifier}},
    };
    frmProvider& f = open();
    for (const Case& c : cases) {
        fillValid(f);
        // fillValid does not touch these two boxes, so a bad value from the case before would
        // otherwise add its lines to this one.
        f.txtFields[Box::boxFacilityNum].SetText(QString());
        f.txtFields[Box::boxModifier].SetText(QString());
        f.txtFields[c.box].SetText(QString::fromLatin1(c.value));
        EXPECT_EQ(problems(f), c.expected) << c.box << " " << c.value;
    }
}

TEST_F(ProvidersTest, SeveralProblemsComeInOrderUnderTheMandatoryList)
{
    addProvider(QStringLiteral("ABC"), QStringLiteral("Carl"), QStringLiteral("Dunn"));
    frmProvider& f = open();
    // The lower-case abc collides with the stored ABC, and the message repeats the identifier as
    // it was typed.
    fillValid(f, QStringLiteral("abc"));
    f.txtFields[Box::boxFName].SetText(QString());
    f.txtFields[Box::boxGroupNum].SetText(QStringLiteral("00"));
    f.txtFields[Box::boxProviderNum].SetText(QStringLiteral("12"));
    f.txtFields[Box::boxModifier].SetText(QStringLiteral("x"));
    // The order is fixed: mandatory boxes, identifier, group, provider number, modifier. The empty
    // first name appears in the mandatory list alone.
    EXPECT_EQ(problems(f),
              (QStringList{"You must fill in these mandatory field(s):", "\tFirst Name",
                           "There is already an existing provider (Carl Dunn) with short name 'abc'.",
                           "A four characters long Group Number must be entered. (0000 for solo providers.)",
                           "The provider number must be 6 digits and numbers only.",
                           "Modifier value must be between 0 and 100."}));
}

TEST_F(ProvidersTest, ANewOrChangedIdentifierHoldsOnlyLettersAndDigits)
{
    addProvider(QStringLiteral("A B"));  // stored by an older version
    frmProvider& f = open();
    const QString line = QStringLiteral("The Doctor ID must be one to three letters and/or numbers.");
    for (const char* id : {"A B", "A'", "1,2", "-"}) {
        fillValid(f, QString::fromLatin1(id));
        // Asks whether the line is among the problems, not whether it is the only one.
        EXPECT_TRUE(problems(f).contains(line)) << id;
    }
    fillValid(f, QStringLiteral("A1"));
    EXPECT_EQ(problems(f), QStringList{});
    // An identifier that is not changed is not judged again.
    f.ShowProvider(QStringLiteral("A B"));
    // ShowProvider put "A B" into sOrigDoctorID as well, and the rule is applied when the box
    // differs from it. Otherwise a provider stored that way could not be edited without a new
    // identifier.
    EXPECT_EQ(problems(f), QStringList{});
}

// --- saving -------------------------------------------------------------------------------------------

TEST_F(ProvidersTest, ANewProviderIsInsertedWithNullForEmptyBoxesAndThePageCleared)
{
    frmProvider& f = open();
    fillValid(f);
    // An apostrophe would end a quoted SQL text, and the leading >=, the bar and the brackets
    // could be taken for query syntax. The title must arrive unchanged all the same.
    f.txtFields[Box::boxTitle].SetText(QStringLiteral(">= O'Neil | [MD]"));
    f.cmdSave.click();
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("\n").toStdString();
    EXPECT_EQ(column("Select Title From doctors Where DoctorID='ABC'"), QStringList{">= O'Neil | [MD]"})
        << "stored as typed, a leading comparison sign too";
    // A new row stores Null for boxes left empty; updating an existing row stores empty texts
    // instead, as the test for a changed provider shows.
    EXPECT_EQ(column("Select Count(*) From doctors Where Address Is Null And Modifier Is Null"), QStringList{"1"});
    for (int box = 0; box < frmProvider::kBoxCount; ++box)
        EXPECT_TRUE(f.txtFields[box].Text().isEmpty()) << box;
    EXPECT_TRUE(f.sOrigDoctorID.isEmpty());
    // The list of providers no longer matches the table after a save, so it is marked as not
    // loaded.
    EXPECT_FALSE(f.ProvidersLoaded);
}

TEST_F(ProvidersTest, ASavedProviderReachesTheOpenPastClaimsList)
{
    // The past claims window is loaded before the save, so its list was filled without ABC and has
    // to be brought up to date by the save itself.
    frmPastClaims& history = FormInstance<frmPastClaims>();
    const auto listed = [&history] {
        QStringList entries;
        for (int i = 0; i < history.txtDoctor.ListCount(); ++i)
            entries << history.txtDoctor.List(i);
        return entries;
    };
    // Makes sure the entry is missing at first; otherwise finding it later would prove nothing.
    ASSERT_FALSE(listed().contains(QStringLiteral("ABC      - Anne Brown")));
    frmProvider& f = open();
    fillValid(f);
    f.cmdSave.click();
    EXPECT_TRUE(listed().contains(QStringLiteral("ABC      - Anne Brown"))) << listed().join('|').toStdString();
}

TEST_F(ProvidersTest, InvalidPageShowsOneErrorAndKeepsWhatWasTyped)
{
    frmProvider& f = open();
    fillValid(f);
    f.txtFields[Box::boxProviderNum].SetText(QStringLiteral("12"));
    f.cmdSave.click();
    // One dialog carries the whole message, and the save stops there without reaching the table.
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
    EXPECT_EQ(dialogs->last().icon(), vbExclamation);
    EXPECT_EQ(f.txtFields[Box::boxProviderNum].Text(), QStringLiteral("12"));
    EXPECT_EQ(count("doctors"), 0);
}

TEST_F(ProvidersTest, AnOfficeTheTableDoesNotKnowIsRefusedAndNothingIsStored)
{
    frmProvider& f = open();
    fillValid(f);
    // Z passes the checks of the page and fails at the insert, so this covers the path where the
    // database refuses a row.
    f.txtFields[Box::boxMOHOffice].SetText(QStringLiteral("Z"));
    f.cmdSave.click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("Save Provider Failed ")))
        << dialogs->last().text.toStdString();
    // The message includes the statement that failed.
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("\r\nInsert Into doctors (")));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
    EXPECT_EQ(count("doctors"), 0);
    EXPECT_EQ(f.txtFields[Box::boxMOHOffice].Text(), QStringLiteral("Z")) << "the page keeps what was typed";
    EXPECT_EQ(f.txtFields[Box::boxDoctorID].Text(), QStringLiteral("ABC"));
}

TEST_F(ProvidersTest, AChangedProviderIsAskedForAndUpdatedWithEmptyTexts)
{
    addProvider(QStringLiteral("ABC"));
    frmProvider& f = open();
    f.ShowProvider(QStringLiteral("ABC"));
    // The remembered identifier is what makes the next save an update of this row instead of an
    // insert.
    EXPECT_EQ(f.sOrigDoctorID, QStringLiteral("ABC"));
    EXPECT_EQ(f.txtFields[Box::boxTitle].Text(), QStringLiteral("MD"));
    EXPECT_EQ(f.tabProviders.Tab(), frmProvider::pageNew);
    f.txtFields[Box::boxTitle].SetText(QString());
    f.txtFields[Box::boxLName].SetText(QStringLiteral("Green"));

    // The answer is set before the click, because the question is asked and answered inside it.
    dialogs->answer(vbNo);
    f.cmdSave.click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Are you sure you want to save the changes?"));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Save Changes"));
    EXPECT_EQ(f.txtFields[Box::boxLName].Text(), QStringLiteral("Green")) << "No keeps the page";
    EXPECT_EQ(column("Select LName From doctors"), QStringList{"Brown"});

    dialogs->answer(vbYes);
    f.cmdSave.click();
    EXPECT_EQ(column("Select LName From doctors"), QStringList{"Green"});
    // Both the title just emptied and the address, which was Null in the inserted row, are now
    // empty texts. Code that reads this table has to expect Null and '' alike.
    EXPECT_EQ(column("Select Count(*) From doctors Where Title = '' And Address = ''"), QStringList{"1"});
    // With the remembered identifier gone, whatever is typed next is a new provider.
    EXPECT_TRUE(f.sOrigDoctorID.isEmpty());
    EXPECT_TRUE(f.txtFields[Box::boxLName].Text().isEmpty());
}

TEST_F(ProvidersTest, AFailedUpdateKeepsThePage)
{
    addProvider(QStringLiteral("ABC"));
    frmProvider& f = open();
    f.ShowProvider(QStringLiteral("ABC"));
    // 60 characters do not fit the column, so the update fails after the question was answered
    // with Yes.
    f.txtFields[Box::boxTitle].SetText(QString(60, QLatin1Char('x')));  // beyond Text(50)
    dialogs->answer(vbYes);
    f.cmdSave.click();
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("Update Provider Failed ")));
    // The identifier stays remembered, so another click on Save would again be an update of ABC.
    EXPECT_EQ(f.sOrigDoctorID, QStringLiteral("ABC"));
    EXPECT_EQ(f.txtFields[Box::boxTitle].Text().size(), 60);
    EXPECT_EQ(column("Select Title From doctors"), QStringList{"MD"});
}

// Seeds two providers, ABC and B1, with rows in the tables that refer to them by identifier, and
// adds names that merely resemble theirs. A change of one identifier must move that provider's
// rows and leave the rest.
class IdentifierChangeTest : public ProvidersTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the inserts below need the open database.
        ProvidersTest::SetUp();
        addProvider(QStringLiteral("ABC"));
        addProvider(QStringLiteral("B1"), QStringLiteral("Bea"), QStringLiteral("One"));
        exec("Insert Into claims (ClaimID, DoctorID) Values (1, 'ABC')");
        exec("Insert Into claims (ClaimID, DoctorID) Values (2, 'B1')");
        exec("Insert Into appointments (AppID, DoctorID) Values (1, 'ABC')");
        exec("Insert Into apptemplates (AppTempID, DoctorID) Values (1, 'ABC')");
        // "(d)" is not the identifier of either provider and has to stay through a change.
        exec("Insert Into apptemplates (AppTempID, DoctorID) Values (2, '(d)')");
        // ABC owns ABC1, ABC2, ABC3, -ABC and MODEABC; B1 owns B11, -B1 and MODEB1. ABC12, XABC,
        // AB1 and DefaultMode belong to neither and would be caught by a loose match on part of
        // the name. The value is the name with a v in front, so a renamed row can still be
        // recognised.
        for (const char* name : {"ABC1", "ABC2", "ABC3", "-ABC", "MODEABC", "ABC12", "XABC", "B11", "AB1", "-B1",
                                 "MODEB1", "DefaultMode"})
            exec(QStringLiteral("Insert Into edtparams (ParamName, ParamValue) Values ('%1', 'v%1')")
                     .arg(QString::fromLatin1(name)));
    }
    // Reads the provider, gives it the new identifier and saves with Yes.
    void rename(frmProvider& f, const QString& from, const QString& to)
    {
        f.ShowProvider(from);
        f.txtFields[Box::boxDoctorID].SetText(to);
        dialogs->answer(vbYes);
        f.cmdSave.click();
        // The assertion protects front() on an empty list. It leaves this helper but not the
        // calling test, which goes on with its own checks.
        ASSERT_FALSE(dialogs->asked().empty());
        EXPECT_EQ(dialogs->asked().front().text,
                  QStringLiteral("You have changed this provider's ID.\r\nAre you sure you want to save the changes?"));
    }
    static QStringList edtNames()
    {
        QStringList names = column("Select ParamName From edtparams");
        // Sorted here and not in the query, and the expected lists are sorted the same way, so the
        // order of the database plays no part.
        names.sort();
        return names;
    }
};

TEST_F(IdentifierChangeTest, MovesClaimsAppointmentsTemplatesAndTheProvidersEdtRows)
{
    // The last used provider is kept in a global, which has to follow the change or it would name
    // an identifier that no longer exists.
    gLastDoctor = QStringLiteral("ABC");
    frmProvider& f = open();
    rename(f, QStringLiteral("ABC"), QStringLiteral("XYZ"));
    // The question is the one dialog: a second one would be an error message.
    EXPECT_EQ(dialogs->asked().size(), 1u) << dialogs->messages().join("\n").toStdString();
    EXPECT_EQ(column("Select DoctorID From doctors Order By DoctorID"), (QStringList{"B1", "XYZ"}));
    // The title was not typed by the test; it was read onto the page and is carried over to the
    // new identifier.
    EXPECT_EQ(column("Select Title From doctors Where DoctorID='XYZ'"), QStringList{"MD"});
    EXPECT_EQ(column("Select DoctorID From claims Order By ClaimID"), (QStringList{"XYZ", "B1"}));
    EXPECT_EQ(column("Select DoctorID From appointments"), QStringList{"XYZ"});
    EXPECT_EQ(column("Select DoctorID From apptemplates Order By AppTempID"), (QStringList{"XYZ", "(d)"}));
    // The five names of ABC change, for example MODEABC to MODEXYZ, while ABC12 and XABC stay
    // although they contain ABC.
    QStringList expected{"XYZ1", "XYZ2", "XYZ3", "-XYZ", "MODEXYZ", "ABC12", "XABC", "B11", "AB1", "-B1",
                         "MODEB1", "DefaultMode"};
    expected.sort();
    EXPECT_EQ(edtNames(), expected);
    // The old value under the new name shows that the row itself was kept and not replaced by an
    // empty one.
    EXPECT_EQ(column("Select ParamValue From edtparams Where ParamName='MODEXYZ'"), QStringList{"vMODEABC"});
    EXPECT_EQ(gLastDoctor, QStringLiteral("XYZ"));
    EXPECT_TRUE(f.sOrigDoctorID.isEmpty());
}

TEST_F(IdentifierChangeTest, AnotherProvidersRowsStay)
{
    frmProvider& f = open();
    rename(f, QStringLiteral("B1"), QStringLiteral("Q9"));
    // B11 is B1 followed by 1 and becomes Q91. AB1 also contains B1, but not at its start, and
    // stays.
    QStringList expected{"ABC1", "ABC2", "ABC3", "-ABC", "MODEABC", "ABC12", "XABC", "Q91", "AB1", "-Q9",
                         "MODEQ9", "DefaultMode"};
    expected.sort();
    EXPECT_EQ(edtNames(), expected);
    EXPECT_EQ(column("Select DoctorID From claims Order By ClaimID"), (QStringList{"ABC", "Q9"}));
}

TEST_F(IdentifierChangeTest, ARefusedNewRowLeavesEverythingAsItWas)
{
    gLastDoctor = QStringLiteral("ABC");
    frmProvider& f = open();
    f.ShowProvider(QStringLiteral("ABC"));
    f.txtFields[Box::boxDoctorID].SetText(QStringLiteral("XYZ"));
    // The identifier is valid, but the title is too long for its column, so the row for XYZ cannot
    // be stored.
    f.txtFields[Box::boxTitle].SetText(QString(60, QLatin1Char('x')));  // beyond Text(50)
    dialogs->answer(vbYes);
    f.cmdSave.click();
    // First the question, then the error. The error speaks of saving and not of updating, since a
    // changed identifier is stored as a new row.
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("Save Provider Failed "))) << dialogs->last().text.toStdString();
    EXPECT_EQ(column("Select DoctorID From doctors Order By DoctorID"), (QStringList{"ABC", "B1"}));
    // If the claims were moved without the new provider row, they would refer to a provider that
    // does not exist. The same holds for the appointments and templates below.
    EXPECT_EQ(column("Select DoctorID From claims Order By ClaimID"), (QStringList{"ABC", "B1"}));
    EXPECT_EQ(column("Select DoctorID From appointments"), QStringList{"ABC"});
    EXPECT_EQ(column("Select DoctorID From apptemplates Order By AppTempID"), (QStringList{"ABC", "(d)"}));
    EXPECT_TRUE(edtNames().contains(QStringLiteral("MODEABC")));
    EXPECT_EQ(gLastDoctor, QStringLiteral("ABC"));
    EXPECT_EQ(f.sOrigDoctorID, QStringLiteral("ABC")) << "the page keeps the change for another try";
    EXPECT_EQ(f.txtFields[Box::boxDoctorID].Text(), QStringLiteral("XYZ"));
}

TEST_F(IdentifierChangeTest, AnIdentifierAnotherProviderHasChangesNothing)
{
    frmProvider& f = open();
    f.ShowProvider(QStringLiteral("ABC"));
    f.txtFields[Box::boxDoctorID].SetText(QStringLiteral("B1"));
    f.cmdSave.click();
    // The identifier is refused by the checks, which come before the question, so no answer is
    // prepared and the error is the only dialog.
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("There is already an existing provider (Bea One) with "
                                                              "short name 'B1'.")));
    EXPECT_EQ(column("Select DoctorID From claims Order By ClaimID"), (QStringList{"ABC", "B1"}));
}

// --- the list and the page ---------------------------------------------------------------------------

TEST_F(ProvidersTest, TheListShowsProvidersInIdentifierOrder)
{
    // Inserted in reverse, so the order seen in the list cannot simply be that of the insertion.
    addProvider(QStringLiteral("ZZ"), QStringLiteral("Zed"), QStringLiteral("Last"));
    addProvider(QStringLiteral("AA"), QStringLiteral("Ann"), QStringLiteral("First"));
    frmProvider& f = open();
    // Turning to this page is what fills the list and sets ProvidersLoaded.
    f.tabProviders.SetTab(frmProvider::pageExisting);
    FlexGrid& grid = *f.gridProviders;
    // One heading row and two providers, so the first provider is in row 1, which is also the row
    // selected at the start.
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("Doctor ID"));
    EXPECT_EQ(grid.TextMatrix(0, 2), QStringLiteral("Prov. Number"));
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("AA"));
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("Ann First"));
    // One column joins group number, provider number and specialty code with hyphens.
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("0000-123456-00"));
    EXPECT_EQ(grid.TextMatrix(2, 0), QStringLiteral("ZZ"));
    EXPECT_EQ(grid.ColWidth(0), 1200);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_TRUE(f.ProvidersLoaded);
    // The buttons go with the page: Edit belongs to the list and Save to the entry page.
    EXPECT_TRUE(f.cmdEdit.isVisible());
    EXPECT_FALSE(f.cmdSave.isVisible());

    grid.SetRow(2);
    f.tabProviders.tabBar()->setFocus();
    QTest::keyClick(f.tabProviders.tabBar(), Qt::Key_Down);
    EXPECT_TRUE(grid.hasFocus()) << "Down on the tab strip goes into the list";
    // Edit takes the provider of the selected row, ZZ in row 2, and turns to the entry page as
    // ShowProvider does.
    f.cmdEdit.click();
    EXPECT_EQ(f.sOrigDoctorID, QStringLiteral("ZZ"));
    EXPECT_EQ(f.txtFields[Box::boxFName].Text(), QStringLiteral("Zed"));
    EXPECT_EQ(f.tabProviders.Tab(), frmProvider::pageNew);
}

TEST_F(ProvidersTest, AnEmptyTableShowsOneEmptyRowThatEditsNothing)
{
    frmProvider& f = open();
    f.tabProviders.SetTab(frmProvider::pageExisting);
    // The heading and one empty row. That row can be selected, so Edit has to notice that it holds
    // no identifier and stay on the list.
    EXPECT_EQ(f.gridProviders->Rows(), 2);
    f.cmdEdit.click();
    EXPECT_EQ(f.tabProviders.Tab(), frmProvider::pageExisting);
    EXPECT_TRUE(f.sOrigDoctorID.isEmpty());
}

TEST_F(ProvidersTest, SaveIsDisabledBelowTheFullAccessLevel)
{
    // Level 0 is the one with full access, so a higher number does not mean more rights. With 0
    // last, the loop also leaves the global at full access.
    for (long level : {2L, 4L, 0L}) {
        gAccessLevel = level;
        frmProvider& f = open();
        // Save is enabled or disabled when the window is activated. From the second pass on, the
        // form is already active, so it is deactivated first, and the event is also sent directly.
        QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(&f);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&f, &activate);
        EXPECT_EQ(f.cmdSave.isEnabled(), level == 0) << level;
        EXPECT_TRUE(f.cmdClear.isEnabled());
    }
}

TEST_F(ProvidersTest, EntryAidsProposeTheIdentifierAndCapitalise)
{
    frmProvider& f = open();
    // Types through the inner text box, so that the key handling runs; SetText alone would not
    // press any key. The box is emptied first, so each result comes from the typed keys.
    const auto type = [&f](int box, const char* text) {
        f.txtFields[box].SetText(QString());
        f.txtFields[box].SetFocus();
        QTest::keyClicks(f.txtFields[box].textBox(), QString::fromLatin1(text));
        return f.txtFields[box].Text();
    };
    // A letter at the start or after a hyphen is capitalised. One after an apostrophe is not, and
    // "mc" gets no special treatment.
    EXPECT_EQ(type(Box::boxLName, "smith-jones"), QStringLiteral("Smith-Jones"));
    EXPECT_EQ(type(Box::boxLName, "mcdonald"), QStringLiteral("Mcdonald"));
    EXPECT_EQ(type(Box::boxLName, "o'neil"), QStringLiteral("O'neil"));
    EXPECT_EQ(type(Box::boxGroupNum, "ab1c"), QStringLiteral("AB1C"));

    f.txtFields[Box::boxFName].SetText(QStringLiteral("Dr. John"));
    f.txtFields[Box::boxLName].SetText(QStringLiteral("Smith"));
    // The proposal is made when focus enters the empty box, so both names have to be filled in
    // before. "Dr." is skipped, and John Smith gives JS.
    f.txtFields[Box::boxDoctorID].SetText(QString());
    f.txtFields[Box::boxDoctorID].SetFocus();
    EXPECT_EQ(f.txtFields[Box::boxDoctorID].Text(), QStringLiteral("JS"));
    f.txtFields[Box::boxGroupNum].SetText(QString());
    f.txtFields[Box::boxGroupNum].SetFocus();
    // An empty group number is proposed as 0000, the value for a solo provider.
    EXPECT_EQ(f.txtFields[Box::boxGroupNum].Text(), QStringLiteral("0000"));

    f.txtFields[Box::boxSLI].SetFocus();
    f.txtFields[Box::boxSLI].SetText(QStringLiteral("hosp"));
    // Leaving the box is what changes its text: "hosp" is put in capitals and cut to three
    // characters.
    f.txtFields[Box::boxEmail].SetFocus();
    EXPECT_EQ(f.txtFields[Box::boxSLI].Text(), QStringLiteral("HOS"));
}

TEST_F(ProvidersTest, ACityQuickCodeFillsTheCityAndProposesItsAreaCode)
{
    exec("Insert Into quickcitycodes (QuickCode, City, PhoneArea, IsDefault) Values ('TO', 'Toronto', '416', 'N')");
    frmProvider& f = open();
    f.txtFields[Box::boxCity].SetFocus();
    // The lower-case text must still find the quick code TO. It is replaced by the city name when
    // the focus moves on to the phone box.
    f.txtFields[Box::boxCity].SetText(QStringLiteral("to"));
    f.txtFields[Box::boxPhone].SetFocus();
    EXPECT_EQ(f.txtFields[Box::boxCity].Text(), QStringLiteral("Toronto"));
    // The area code stored with the quick code is proposed on entering the empty phone box.
    EXPECT_EQ(f.txtFields[Box::boxPhone].Text(), QStringLiteral("416"));
    f.txtFields[Box::boxFax].SetFocus();
    EXPECT_TRUE(f.txtFields[Box::boxPhone].Text().isEmpty()) << "only the proposed area code: emptied";
    f.txtFields[Box::boxFax].SetText(QStringLiteral("416 555-1234"));
    f.txtFields[Box::boxEmail].SetFocus();
    // Leaving the box formats a complete number with its area code in brackets, unlike the lone
    // area code above, which is removed.
    EXPECT_EQ(f.txtFields[Box::boxFax].Text(), QStringLiteral("(416) 555-1234"));
}

// --- opening and closing ------------------------------------------------------------------------------

TEST_F(ProvidersTest, TheIconAndTheMenuActionShowTheWindowAndTheDatabaseCloseUnloadsIt)
{
    frmCMain& w = load();
    // The icon handler is called directly, without a real mouse event, so the focus flag is set by
    // hand beforehand.
    w.LocalFocus = true;
    w.Gif_MouseDown(16, vbLeftButton, 0, 0, 0);
    // IsLoaded is asked before FormInstance, because FormInstance would load the window itself and
    // hide a failure to open.
    ASSERT_TRUE(IsLoaded<frmProvider>());
    EXPECT_TRUE(FormInstance<frmProvider>().isVisible());
    EXPECT_FALSE(FormInstance<frmProvider>().isModal());
    FormInstance<frmProvider>().cmdCancel.click();
    EXPECT_FALSE(FormInstance<frmProvider>().isVisible());
    EXPECT_TRUE(IsLoaded<frmProvider>()) << "Close only hides it";

    // Brings back the window that was merely hidden.
    RunMenuAction(11, 0);
    EXPECT_TRUE(FormInstance<frmProvider>().isVisible());

    CloseMainDatabase();
    EXPECT_FALSE(IsLoaded<frmProvider>());
    // Opens the database again, so that gMainDb is usable when the test ends.
    gMainDb = dao::Database::Open(path(QStringLiteral("medical.mdb")));
}

}  // namespace
