// The referring-doctor chooser: its searches by name, by provider-number
// digits and by specialty, the stepping of the initial letter, its choice
// and the resolver that opens it.
#include "core/modLookups.h"
#include "patients/frmRefDocList.h"
#include "tests/patients/PatientsFixture.h"

namespace {

// Runs the chooser against seven doctors picked for the searches: three numbers contain 1234 at
// different places, three last names begin with Smith, two of those with specialty 08, and the
// initials A, M, N and Z let a letter step land on a known row.
class RefDocListTest : public PatientsTest {
protected:
    void SetUp() override
    {
        PatientsTest::SetUp();
        // Emptied first, so that the counts and lists below depend on these seven rows alone.
        exec(QStringLiteral("Delete From doctorsother"));
        add("123456", "08", "John", "Smith");
        add("456789", "00", "Joanne", "Smith");
        add("781234", "08", "Mary", "Smithers");
        add("234567", "00", "Pat", "Nash");
        add("345678", "00", "Ann", "Abbot");
        add("500000", "00", "Zed", "Zane");
        add("612345", "00", "Al", "Mac");
    }
    // One arg call with four values fills the placeholders in a single pass, so a percent sign
    // inside a value is not taken for a placeholder. A single quote would still end the SQL
    // literal.
    static void add(const char* number, const char* specialty, const char* first, const char* last)
    {
        exec(QStringLiteral("Insert Into doctorsother (ProviderNum, SpecCode, Salutation, FName, LName) "
                            "Values ('%1', '%2', 'Dr.', '%3', '%4')")
                 .arg(QString::fromLatin1(number), QString::fromLatin1(specialty), QString::fromLatin1(first),
                      QString::fromLatin1(last)));
    }
    frmRefDocList& chooser()
    {
        frmRefDocList& f = FormInstance<frmRefDocList>();
        f.Show();
        return f;
    }
    // Provider numbers listed, in grid order.
    static QStringList listed(const frmRefDocList& f)
    {
        QStringList numbers;
        // Row 0 is the heading. A search without matches leaves one blank row, which is why that
        // case expects a list holding one empty string rather than an empty list.
        for (int r = 1; r < f.gridRefDoc.Rows(); ++r)
            numbers << f.gridRefDoc.TextMatrix(r, 0);
        return numbers;
    }
};

TEST_F(RefDocListTest, SearchesByNameDigitsAndSpecialty)
{
    // Each case gives the text of the two boxes, then the numbers and the total the search must
    // show. For a name search the order counts too: last name, then first name, so Joanne Smith
    // comes before John Smith and Smithers comes last.
    struct Case {
        const char* name;
        const char* specialty;
        QStringList numbers;
        const char* total;
    } cases[] = {
        {"1234", "", {"123456", "781234", "612345"}, "3 matches found."},  // contains, as the resolver finds
        {"1234", "08", {"123456", "781234", "612345"}, "3 matches found."},  // a number search looks at every specialty
        {"Smith, Jo", "", {"456789", "123456"}, "2 matches found."},
        {"Jo Smith", "", {"456789", "123456"}, "2 matches found."},
        {"Smith", "", {"456789", "123456", "781234"}, "3 matches found."},
        {"Smith", "08 - Plastic Surgery", {"123456", "781234"}, "2 matches found."},
        {"Smith", "8", {"456789", "123456", "781234"}, "3 matches found."},  // not two digits: no filter
        {"Nash", "", {"234567"}, "1 matches found."},
        {"Nobody", "", {""}, "No matches found."},
    };
    frmRefDocList& f = chooser();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.specialty);
        f.txtName.SetText(QString::fromLatin1(c.name));
        f.txtSpec.SetText(QString::fromLatin1(c.specialty));
        f.LoadRefDoc();
        QStringList numbers = listed(f);
        // The order of a number search is left open, so both lists are sorted before they are
        // compared. front() needs a non-empty string, so each case must have a name.
        if (QString::fromLatin1(c.name).front().isDigit()) {
            numbers.sort();
            QStringList expected = c.numbers;
            expected.sort();
            EXPECT_EQ(numbers, expected);
        } else {
            EXPECT_EQ(numbers, c.numbers);
        }
        EXPECT_EQ(f.lblTotal.text(), QString::fromLatin1(c.total));
    }
    EXPECT_EQ(f.gridRefDoc.TextMatrix(0, 0), QStringLiteral("Prov."));
    f.txtName.SetText(QStringLiteral("Nash"));
    f.txtSpec.SetText(QString());
    f.LoadRefDoc();
    // Column 1 holds the specialty code and column 2 the name as "Last, First"; column 0 is the
    // provider number.
    EXPECT_EQ(f.gridRefDoc.TextMatrix(1, 1), QStringLiteral("00"));
    EXPECT_EQ(f.gridRefDoc.TextMatrix(1, 2), QStringLiteral("Nash, Pat"));
}

TEST_F(RefDocListTest, PlusAndMinusStepTheInitialLetterAndWrap)
{
    // Starting text, key, and the letter and list that must follow. Only the first character
    // matters: "Mac" with plus gives N and a lower-case "b" with minus gives A. Z wraps to A and A
    // to Z; an empty box steps back to Z, and a digit steps forward to A.
    struct Case {
        const char* name;
        short key;
        const char* letter;
        QStringList numbers;
    } cases[] = {
        {"Mac", '+', "N", {"234567"}},
        {"Z", '+', "A", {"345678"}},
        {"", '-', "Z", {"500000"}},
        {"A", '-', "Z", {"500000"}},
        {"b", '-', "A", {"345678"}},
        {"1", '+', "A", {"345678"}},
    };
    frmRefDocList& f = chooser();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + char(c.key));
        f.txtName.SetText(QString::fromLatin1(c.name));
        short key = c.key;
        f.gridRefDoc_KeyPress(key);
        // A key set to 0 is swallowed, so the sign itself is not typed. The list below has changed
        // without a call to LoadRefDoc, so the step runs the search too.
        EXPECT_EQ(key, 0);
        EXPECT_EQ(f.txtName.Text(), QString::fromLatin1(c.letter));
        EXPECT_EQ(listed(f), c.numbers);
    }
    // The same keys in the name box.
    f.txtName.SetText(QStringLiteral("Mac"));
    short plus = '+';
    f.txtName_KeyPress(plus);
    EXPECT_EQ(plus, 0);
    EXPECT_EQ(f.txtName.Text(), QStringLiteral("N"));
}

TEST_F(RefDocListTest, SpecialtyKeysCompleteAndStepTheCode)
{
    frmRefDocList& f = chooser();
    f.txtName.SetText(QStringLiteral("Smith"));
    f.txtSpec.SetText(QStringLiteral("8"));
    short enter = 13;
    f.txtSpec_KeyPress(enter);
    // Enter adds the separator even when the code has no name to show. A single digit does not
    // filter, so all three Smiths stay listed.
    EXPECT_EQ(f.txtSpec.Text(), QStringLiteral("8 - "));
    EXPECT_EQ(listed(f).size(), 3);

    f.txtSpec.SetText(QStringLiteral("07"));
    short plus = '+';
    f.txtSpec_KeyPress(plus);
    // The step from 07 to 08 also fills in the specialty's name and searches again, which leaves
    // the two Smiths with code 08.
    EXPECT_EQ(f.txtSpec.Text(), QStringLiteral("08 - ") + SpecialtyName(QStringLiteral("08")));
    EXPECT_EQ(listed(f), (QStringList{"123456", "781234"}));

    // Past the highest code the filter goes.
    f.txtSpec.SetText(QStringLiteral("90"));
    // Set again because the handler takes the key by reference and may have changed it.
    plus = '+';
    f.txtSpec_KeyPress(plus);
    EXPECT_EQ(f.txtSpec.Text(), QString());
    // The name box still says Smith, so dropping the filter brings back all three.
    EXPECT_EQ(listed(f).size(), 3);

    // Typing in the list goes to the boxes.
    short digit = '5';
    f.gridRefDoc_KeyPress(digit);
    EXPECT_EQ(f.txtSpec.Text(), QStringLiteral("5"));
    short letter = 'q';
    f.gridRefDoc_KeyPress(letter);
    // The letter replaces the earlier "Smith" and is capitalised; it is not appended.
    EXPECT_EQ(f.txtName.Text(), QStringLiteral("Q"));
}

TEST_F(RefDocListTest, NameBoxCapitalisesInitials)
{
    frmRefDocList& f = chooser();
    // Text already in the box and the key typed after it. A letter becomes a capital at the start,
    // after an apostrophe and after a space; after another letter it stays as typed, as the r
    // following "Ob" shows.
    const std::pair<const char*, short> cases[] = {{"", 'o'}, {"O'", 'b'}, {"Ob", 'r'}, {"Mc ", 'd'}};
    const short expected[] = {'O', 'B', 'r', 'D'};
    for (size_t i = 0; i < std::size(cases); ++i) {
        f.txtName.SetText(QString::fromLatin1(cases[i].first));
        short key = cases[i].second;
        f.txtName_KeyPress(key);
        EXPECT_EQ(key, expected[i]) << cases[i].first;
    }
}

TEST_F(RefDocListTest, OkChoosesTheRowAndCancelNothing)
{
    frmRefDocList& f = chooser();
    f.txtName.SetText(QStringLiteral("Nobody"));
    f.LoadRefDoc();
    f.cmdOK_Click();
    // The only row is blank, so OK has no doctor to return: it says so and leaves the window open.
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Please select a referring doctor"));
    EXPECT_EQ(dialogs->last().icon(), int(vbInformation));
    EXPECT_TRUE(f.isVisible());

    f.txtName.SetText(QStringLiteral("Smith"));
    f.LoadRefDoc();
    // Row 1 is Joanne and row 2 John, so Enter in the list must pick 123456. It acts like OK: the
    // choice goes to sDoctor and the window hides.
    f.gridRefDoc.SetRow(2);
    short enter = 13;
    f.gridRefDoc_KeyPress(enter);
    EXPECT_EQ(f.sDoctor, QStringLiteral("123456 - Smith, John"));
    EXPECT_FALSE(f.isVisible());

    f.Show();
    f.cmdCancel_Click();
    // sDoctor still held John from the choice before. Cancel has to clear it, or a caller would
    // read the old doctor as a new choice.
    EXPECT_EQ(f.sDoctor, QString());
}

TEST_F(RefDocListTest, TheResolverAsksTheChooserWhenSeveralMatch)
{
    QStringList searched;
    // Stands in for the user while the window is modal: the first time it picks row 3, Mary
    // Smithers, and the second time it cancels.
    SetModalFormRunner([&searched](Form& window) {
        auto* f = qobject_cast<frmRefDocList*>(&window);
        // A failed ASSERT returns from the lambda only, not from the test, and needs the lambda to
        // return void.
        ASSERT_NE(f, nullptr);
        searched << f->txtName.Text();
        if (searched.size() == 1) {
            f->gridRefDoc.SetRow(3);
            f->cmdOK_Click();
        } else {
            f->cmdCancel_Click();
        }
    });
    // The blanks are trimmed before the text reaches the chooser, which is why the recorded search
    // is "Smith".
    QString text = QStringLiteral(" Smith ");
    EXPECT_TRUE(EnterRefDoc(text));
    EXPECT_EQ(text, QStringLiteral("781234 - Smithers, Mary"));
    EXPECT_FALSE(IsLoaded<frmRefDocList>());

    QString twice = QStringLiteral("Smith, Jo");
    EXPECT_FALSE(EnterRefDoc(twice));  // cancelled: the text stays
    EXPECT_EQ(twice, QStringLiteral("Smith, Jo"));
    EXPECT_EQ(searched, (QStringList{"Smith", "Smith, Jo"}));
}

}  // namespace
