/*
 * Follows text typed on the General page into a search, at two levels. The table test needs no
 * window: Boxes lays the typed texts over the twenty columns, and the condition and error built
 * from them are compared word for word. The fixture tests run the same kind of input through the
 * window and the database, where lookUp returns the patient IDs found, whether one patient is
 * shown or several are listed.
 */
#include "patients/LookupCondition.h"
#include "tests/patients/PatientsFixture.h"

#include <gtest/gtest.h>

namespace {

using Box = frmPatients::Box;
using Page = frmPatients::Page;

// The columns of patients as the General page's labels name them.
QList<LookupBox> Boxes(const std::map<int, QString>& typed)
{
    // The position in this array is the box number the tests use, so the order matters: 0 is the
    // patient ID, 5 the last name. A leading % marks a number and @ a column searched as a date.
    static const char* const columns[] = {
        "%PatientID", "HealthNum", "VersionCode", "@ExpYear", "FName", "LName", "@DOB", "Sex", "Address", "City",
        "Province", "PostalCode", "Country", "HPhone", "WPhone", "RefDoc", "FamDoc", "FacilityNum", "@AdmitDate",
        "Notes"};
    QList<LookupBox> boxes;
    for (int i = 0; i < 20; ++i) {
        QString tag = QString::fromLatin1(columns[i]);
        QChar kind;
        // The mark is split from the name: "@DOB" gives the column DOB with kind '@'. Unmarked
        // columns keep a null kind.
        if (tag.startsWith('%') || tag.startsWith('@')) {
            kind = tag.front();
            tag.remove(0, 1);
        }
        const auto it = typed.find(i);
        boxes.append({tag, kind, it == typed.end() ? QString() : it->second});
    }
    return boxes;
}

TEST(LookupConditionTest, BuildsTheConditionOfTheTypedBoxes)
{
    struct Case {
        std::map<int, QString> typed;
        bool wholeText;
        QString where;
        QString error;
    };
    // "12?" covers the ten numbers from 120 to 129, hence the range. A comma joins alternatives
    // with OR for names but requires every word in Notes. A date box takes four digits as a year
    // and a small number as a month. Whole-text mode compares with = instead of a LIKE prefix, and
    // a quote in a value is doubled.
    const Case cases[] = {
        {{{0, "123"}}, false, " AND PatientID=123", ""},
        {{{0, ">100"}}, false, " AND PatientID>100", ""},
        {{{0, "12?"}}, false, " AND PatientID>=120 AND PatientID<130", ""},
        {{{0, "abc"}}, false, "", "Invalid number."},
        {{{0, "99999999999"}}, false, "", "Invalid number."},
        {{{0, "42"}, {5, "Smith"}}, false, " AND PatientID=42 AND (LName LIKE 'Smith*')", ""},
        // A health number makes every later box count for nothing; box 0 still counts.
        {{{0, "42"}, {1, "1234567890"}, {5, "Smith"}}, false, " AND PatientID=42 AND (HealthNum='1234567890')", ""},
        {{{4, "John"}, {5, "Smith"}}, false, " AND (FName LIKE 'John*') AND (LName LIKE 'Smith*')", ""},
        {{{4, "John"}, {5, "Smith"}}, true, " AND (FName='John') AND (LName='Smith')", ""},
        {{{5, "Smith,Jones"}}, false, " AND (LName LIKE 'Smith*' OR LName LIKE 'Jones*')", ""},
        {{{5, "Smith,"}}, false, " AND (LName LIKE 'Smith*')", ""},
        {{{19, "diabetes,insulin"}}, false, " AND (Notes LIKE '*diabetes*' AND Notes LIKE '*insulin*')", ""},
        {{{13, "555-1234"}}, false, " AND (HPhone LIKE '*555-1234*')", ""},
        {{{9, "Tor"}}, false, " AND (City LIKE 'Tor*')", ""},
        {{{15, "123456 - Dr. Who"}}, false, " AND (RefDoc='123456')", ""},
        {{{5, "O'Brien"}}, false, " AND (LName LIKE 'O''Brien*')", ""},
        {{{7, "F"}}, false, " AND (Sex='F')", ""},
        {{{6, "1950"}}, false,
         " AND DOB>=DateValue('1950/01/01')  AND DOB<=DateValue('1950/12/31') ", ""},
        {{{6, "<1950"}}, false, " AND DOB<DateValue('1950/01/01')", ""},
        {{{6, "3"}}, false, " AND Month(DOB)=3", ""},
        {{{6, ">6"}}, false, " AND Month(DOB)>6", ""},
        {{{6, "1950/3/5"}}, false, " AND DOB=DateValue('1950/3/5')", ""},
        {{{6, "1950/13/45"}}, false, "", "Invalid Date."},
        // Only the first refusal is reported, and it discards what was built.
        {{{5, "Smith"}, {6, "xyz"}, {18, "abc"}}, false, "", "Invalid Date."},
        {{}, false, "", ""},
    };
    for (const Case& c : cases) {
        const LookupCondition got = BuildLookupCondition(Boxes(c.typed), c.wholeText);
        // The first typed text names the failing case. The last case has none, and begin() of an
        // empty map must not be dereferenced.
        EXPECT_EQ(got.where, c.where) << (c.typed.empty() ? QString() : c.typed.begin()->second).toStdString();
        EXPECT_EQ(got.error, c.error) << (c.typed.empty() ? QString() : c.typed.begin()->second).toStdString();
    }
}

class LookupTest : public PatientsTest {
protected:
    QStringList lookUp(frmPatients& f, int box, const QString& value)
    {
        // The page is cleared so that one box alone decides the search, and old dialogs are
        // dropped so that asked() counts just those of this lookup.
        f.ClearPage();
        f.tabPatient.SetTab(Page::pageGeneral);
        dialogs->clear();
        f.txtFields[box].SetText(value);
        f.cmdOK_Click();
        QStringList ids;
        // A single match is shown on the page and its ID is read from the box; otherwise the IDs
        // come from the Find list. They are sorted as text, so expected lists must be too.
        if (f.Editing)
            ids << f.txtFields[Box::boxPatientID].Text();
        else
            for (const QStringList& row : findRows(f))
                ids << row[0];
        ids.sort();
        return ids;
    }
};

TEST_F(LookupTest, SearchCharactersInValuesMatchThemselves)
{
    // The doubled quote is SQL notation; the stored name is O'Brien.
    addPatient(1, "Ann", "O''Brien", "Address='12 [Main] St|rear #2'");
    addPatient(2, "Bob", "Smith", "Address='12 Main St'");
    frmPatients& f = open();
    struct Case {
        int box;
        const char* typed;
        QStringList found;  // empty: "No such patient"
    };
    // Brackets, | and # stand for themselves: as a set of letters, "[Main]" would also find
    // patient 2. The * and ? keep their meaning. "12 ?Main" needs one character before Main, which
    // is the bracket in patient 1's address.
    const Case cases[] = {
        {Box::boxLName, "O'Brien", {"1"}},
        {Box::boxAddress, "[Main]", {"1"}},
        {Box::boxAddress, "[", {"1"}},
        {Box::boxAddress, "]", {"1"}},
        {Box::boxAddress, "|rear", {"1"}},
        {Box::boxAddress, "#2", {"1"}},
        {Box::boxAddress, "Main*St", {"1", "2"}},
        {Box::boxAddress, "12 ?Main", {"1"}},
        {Box::boxHealthNum, "[x|y]'", {}},
        {Box::boxVersionCode, "?[", {}},
        {Box::boxLName, "[!a-z]", {}},
    };
    for (const Case& c : cases) {
        const QStringList ids = lookUp(f, c.box, QString::fromLatin1(c.typed));
        if (c.found.isEmpty()) {
            ASSERT_EQ(dialogs->asked().size(), 1u) << c.typed;
            EXPECT_EQ(dialogs->last().text, "No such patient") << c.typed;
        } else {
            EXPECT_EQ(ids, c.found) << c.typed;
        }
    }
}

TEST_F(LookupTest, NameSplitDatesAndOutcomes)
{
    // The birth dates test the limits: 1949/12/31 lies one day before the year 1950. For ">6" the
    // month counts, so December 1949 and July 1950 both match.
    addPatient(1, "John", "Smith", "DOB=DateValue('1950/03/05')");
    addPatient(2, "Johnny", "Smithers", "DOB=DateValue('1949/12/31')");
    addPatient(3, "Mary", "Jones", "DOB=DateValue('1950/07/01')");
    frmPatients& f = open();
    // A full name in the first-name box is split over both name boxes. Each part matches as a
    // prefix, so Johnny Smithers is found too.
    EXPECT_EQ(lookUp(f, Box::boxFName, "John Smith"), (QStringList{"1", "2"}));
    EXPECT_EQ(f.txtFields[Box::boxFName].Text(), "John");
    EXPECT_EQ(f.txtFields[Box::boxLName].Text(), "Smith");
    EXPECT_EQ(f.tabPatient.Tab(), Page::pageFind);
    EXPECT_EQ(f.gridPatients->Row(), 1);
    EXPECT_EQ(f.lblFindCount->text(), "2 patients listed.");
    EXPECT_EQ(lookUp(f, Box::boxDOB, "1950"), (QStringList{"1", "3"}));
    EXPECT_EQ(lookUp(f, Box::boxDOB, "<1950"), (QStringList{"2"}));
    EXPECT_EQ(lookUp(f, Box::boxDOB, ">6"), (QStringList{"2", "3"}));
    EXPECT_EQ(lookUp(f, Box::boxDOB, "3"), (QStringList{"1"}));
    EXPECT_TRUE(f.Editing);  // one match is shown
    lookUp(f, Box::boxDOB, "1950/13/45");
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "Invalid Date.");
    // The refused text stays in the box, where it can be corrected.
    EXPECT_EQ(f.txtFields[Box::boxDOB].Text(), "1950/13/45");
}

} // namespace
