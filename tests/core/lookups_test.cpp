// Names for codes and the referring-doctor search, against a template
// database holding a handful of providers, specialties and referring doctors.
#include "core/controls/CoolBox.h"
#include "core/modDatabase.h"
#include "core/modLookups.h"
#include "core/modSettings.h"
#include "platform/db/Dao.h"
#include "tests/core/dbfile_fixture.h"

#include <QStringList>

namespace {

// Gives each test its own copy of the template, opened as gMainDb, with six known referring
// doctors. The rows are chosen to collide: Smith is also the beginning of Smithers, the digits
// 1234 occur in two numbers, one name holds an apostrophe and one salutation is Null.
class LookupsTest : public DbFileTest {
protected:
    void SetUp() override
    {
        DbFileTest::SetUp();
        openAsMain(copyTemplate());
        // A global that selects "Last, First" over "Salutation First Last". It outlives a test, so
        // it is reset here and again in TearDown.
        gOptions[7] = false;
        // The expected lists are exact, so rows that come with the template must go first.
        run("Delete * From doctorsother");
        addRefDoc("123456", "'Dr.'", "'John'", "'Smith'");
        addRefDoc("456789", "'Dr.'", "'Mary'", "'Smith'");
        addRefDoc("234567", "'Dr.'", "'Jane'", "'Smithers'");
        addRefDoc("345678", "'Dr.'", "'Pat'", "'O''Brien'");
        addRefDoc("912340", "'Dr.'", "'Ann'", "'Jones'");
        addRefDoc("555555", "Null", "'Lee'", "'Wong'");
    }
    void TearDown() override
    {
        gOptions[7] = false;
        DbFileTest::TearDown();
    }
    static void run(const char* sql) { gMainDb->Execute(QString::fromUtf8(sql), dao::dbFailOnError); }
    // The number is quoted by the statement, while the other three arrive as finished SQL
    // literals. That is how Null can be passed without quotes, and why O'Brien is written with a
    // doubled apostrophe by the caller.
    static void addRefDoc(const char* number, const char* salutation, const char* first, const char* last)
    {
        gMainDb->Execute(QStringLiteral("Insert Into doctorsother (ProviderNum, Salutation, FName, LName) "
                                        "Values ('%1', %2, %3, %4)")
                             .arg(QString::fromUtf8(number), QString::fromUtf8(salutation),
                                  QString::fromUtf8(first), QString::fromUtf8(last)),
                         dao::dbFailOnError);
    }
    // The provider numbers a statement finds, in its order.
    static QStringList numbersOf(const QString& sql)
    {
        QStringList numbers;
        auto rs = gMainDb->OpenRecordset(sql, dao::dbOpenForwardOnly);
        // The end is tested before the first read, so a statement that finds nothing gives an
        // empty list.
        while (!rs->EOF_()) {
            numbers << rs->Fields(QStringLiteral("ProviderNum")).toString();
            rs->MoveNext();
        }
        return numbers;
    }
};

TEST_F(LookupsTest, SearchStatementSplitsNamesAndMatchesBeginnings)
{
    // A comma means last name first: "Smith, J" asks for last names beginning with Smith and first
    // names beginning with J, which finds John Smith and Jane Smithers but not Mary Smith. Without
    // a comma two words are first and last name, and digits search the number instead.
    struct Case {
        const char* typed;
        QStringList found;  // in the statement's order
    } cases[] = {
        {"Smith, J", {"123456", "234567"}},          // Smith John, Smithers Jane
        {"John Smith", {"123456"}},
        {"Smith", {"123456", "456789", "234567"}},   // by last name, then first name
        {"  smith ,  mary ", {"456789"}},
        {"O'Brien", {"345678"}},
        {"1234", {"912340", "123456"}},              // numbers containing the digits: Jones, Smith
        {"x' Or '1'='1", {}},                        // typed quotes stay text
        {"Nobody", {}},
    };
    for (const Case& c : cases) {
        const QString sql = RefDocSearchSql(QString::fromUtf8(c.typed));
        SCOPED_TRACE(sql.toStdString());
        // The number search spells "from" in lower case, so both beginnings are accepted. The part
        // up to "Where " matters to callers that insert a condition of their own behind it.
        EXPECT_TRUE(sql.startsWith(QLatin1String("Select * From doctorsother Where ")) ||
                    sql.startsWith(QLatin1String("Select * from doctorsother Where ")));
        EXPECT_TRUE(sql.endsWith(QLatin1String(" Order By LName,FName")));
        EXPECT_EQ(numbersOf(sql), c.found);
    }
    // The wildcard's place makes the difference: after the text it matches beginnings, and on both
    // sides, as for the number below, it matches anywhere. The typed apostrophe is doubled so that
    // it stays inside the literal.
    EXPECT_EQ(RefDocSearchSql(QStringLiteral("O'Brien")),
              QStringLiteral("Select * From doctorsother Where LName Like 'O''Brien*' Order By LName,FName"));
    EXPECT_EQ(RefDocSearchSql(QStringLiteral("1234")),
              QStringLiteral("Select * from doctorsother Where ProviderNum like '*1234*' Order By LName,FName"));
}

TEST_F(LookupsTest, SearchStatementTakesASpecialtyConditionAfterItsWhere)
{
    run("Update doctorsother Set SpecCode='05' Where ProviderNum='456789'");
    QString sql = RefDocSearchSql(QStringLiteral("Smith"));
    // "Where " has six characters, so the condition lands directly before the name test. Of the
    // three doctors that Smith finds, only Mary has specialty 05.
    sql.insert(sql.indexOf(QLatin1String("Where ")) + 6, QStringLiteral("SpecCode='05' And "));
    EXPECT_EQ(numbersOf(sql), QStringList{QStringLiteral("456789")});
}

TEST_F(LookupsTest, EnterRefDocResolvesNumbersAndNames)
{
    // A true result means that the entry may stand, not that a doctor was found: blanks and the
    // unknown six-digit number are accepted as typed. Only a search without a match gives false.
    // "12345" resolves because just one stored number contains it.
    struct Case {
        const char* typed;
        bool lastFirst;
        bool result;
        const char* text;
    } cases[] = {
        {"   ", false, true, "   "},                          // empty: nothing changes
        {"123456", false, true, "123456 - Dr. John Smith"},    // known number
        {"123456", true, true, "123456 - Smith, John"},
        {"999999", false, true, "999999"},                     // unknown number stays
        {"555555", false, true, "555555 -  Lee Wong"},         // Null salutation keeps the blanks
        {"12345", false, true, "123456 - Dr. John Smith"},     // five digits: contains-search
        {" O'Brien ", false, true, "345678 - Dr. Pat O'Brien"},
        {"John Smith", true, true, "123456 - Smith, John"},
        {"Nobody", false, false, "Nobody"},                    // no match: left as typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        gOptions[7] = c.lastFirst;
        // EnterRefDoc rewrites its argument in place, so each case starts from a fresh copy.
        QString text = QString::fromUtf8(c.typed);
        EXPECT_EQ(EnterRefDoc(text), c.result);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
    }
    // Finding nobody is an ordinary outcome and must not be reported as an error.
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(LookupsTest, FindRefDocByTextTellsNoneOneAndSeveral)
{
    // The answer lies in the result and the text together: false with empty text is no match, true
    // with a name is exactly one, and true with empty text is several. The typed text is lost in
    // the first and last cases, so a caller that still needs it must keep a copy.
    QString none = QStringLiteral("Nobody");
    EXPECT_FALSE(FindRefDocByText(none));
    EXPECT_EQ(none, QString());

    QString one = QStringLiteral("Jones");
    EXPECT_TRUE(FindRefDocByText(one));
    EXPECT_EQ(one, QStringLiteral("912340 - Dr. Ann Jones"));

    QString several = QStringLiteral("Smith");
    EXPECT_TRUE(FindRefDocByText(several));
    EXPECT_EQ(several, QString());
}

TEST_F(LookupsTest, FailedSearchesAreReportedAndCountAsNoMatch)
{
    // With the table gone, every search on it fails. The entry is then kept as typed and refused,
    // just as when nobody matches, but with one report.
    run("Drop Table doctorsother");
    QString text = QStringLiteral("Smith");
    EXPECT_FALSE(EnterRefDoc(text));
    EXPECT_EQ(text, QStringLiteral("Smith"));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.reports[0].details.isEmpty());

    EXPECT_EQ(RefDocText(QStringLiteral("123456")), QString());
    ASSERT_EQ(errors.reports.size(), 2u);
    // The lookup by number puts its condition into the report, whereas the failed search above
    // left the details empty.
    EXPECT_TRUE(errors.reports[1].details.contains(QLatin1String("ProviderNum='123456'")));
}

TEST_F(LookupsTest, ProviderAndSpecialtyNames)
{
    run("Insert Into doctors (DoctorID, FName, LName) Values ('1', 'Ann', 'Lane')");
    // A Null first name reads as empty text and the separating blank remains, hence " Wu" below.
    run("Insert Into doctors (DoctorID, FName, LName) Values ('2', Null, 'Wu')");
    run("Delete * From speccodes");
    run("Insert Into speccodes (SpecCode, Description) Values ('10', 'Anaesthesia')");
    run("Insert Into speccodes (SpecCode, Description) Values ('1', 'Family Practice')");
    run("Insert Into speccodes (SpecCode, Description) Values ('02', Null)");

    EXPECT_EQ(DoctorName(QStringLiteral("1")), QStringLiteral("Ann Lane"));
    EXPECT_EQ(DoctorName(QStringLiteral("2")), QStringLiteral(" Wu"));
    EXPECT_EQ(DoctorName(QStringLiteral("9")), QString());
    // The quotes must be escaped: taken as SQL, this condition would hold for every row and return
    // some doctor's name.
    EXPECT_EQ(DoctorName(QStringLiteral("1' Or '1'='1")), QString());
    EXPECT_EQ(SpecialtyName(QStringLiteral("10")), QStringLiteral("Anaesthesia"));
    EXPECT_EQ(SpecialtyName(QStringLiteral("02")), QString());
    EXPECT_EQ(SpecialtyName(QStringLiteral("99")), QString());

    CoolBox box(nullptr, QStringLiteral("cboSpec"));
    box.SetHasDropDown(true);
    FillSpecialtyList(box);
    QStringList items;
    for (int i = 0; i < box.ListCount(); ++i)
        items << box.List(i);
    // The order is that of the codes as stored text, "02" before "1" before "10". Padding to two
    // digits happens only for display, which is why 01 comes after 02. A Null description leaves
    // the code with nothing behind the dash.
    EXPECT_EQ(items, (QStringList{QStringLiteral("02 - "), QStringLiteral("01 - Family Practice"),
                                  QStringLiteral("10 - Anaesthesia")}));
}

TEST_F(LookupsTest, HealthNumberLengthOfAnotherProvince)
{
    const QString expected = QStringLiteral(
        "Health card number (registration number)\r\nshould be 9 digits for New Brunswick.\r\n\r\n"
        "If you are sure that the Health Number is correct,\r\nclick Yes. To correct it, click No.");

    // The answer is queued before the call, because the question is asked and answered inside it.
    // Ten digits against the nine for NB raise the question, and Yes lets the number stand.
    dialogs->answer(vbYes);
    EXPECT_TRUE(CheckHealthNumberLength(QStringLiteral("1234567890"), QStringLiteral("NB")));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, expected);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Invalid Health Number"));
    EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion);

    dialogs->answer(vbNo);
    EXPECT_FALSE(CheckHealthNumberLength(QStringLiteral("1234567890"), QStringLiteral("NB")));

    // No question: the right length, a province without a format, an unknown province.
    EXPECT_TRUE(CheckHealthNumberLength(QStringLiteral("123456789"), QStringLiteral("NB")));
    EXPECT_TRUE(CheckHealthNumberLength(QStringLiteral("12"), QStringLiteral("AB")));
    EXPECT_TRUE(CheckHealthNumberLength(QStringLiteral("12"), QStringLiteral("XX")));
    // The count includes the two questions above, so the three calls since then asked nothing.
    EXPECT_EQ(dialogs->asked().size(), 2u);

    // A failure is reported and the number treated as one to correct.
    run("Drop Table provincodes");
    // This is the opposite of an unknown province, which passes: when the format cannot be looked
    // up at all, the result is false.
    EXPECT_FALSE(CheckHealthNumberLength(QStringLiteral("12"), QStringLiteral("NB")));
    EXPECT_EQ(errors.reports.size(), 1u);
}

}  // namespace
