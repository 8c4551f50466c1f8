// The engine's rules for money, numbers, text and statements run without
// fail-on-error, each case with the engine's own result.
#include "tests/platform/db_support.h"

#include <QFile>

namespace {

// Gives each test a fresh items table with two rows chosen to differ: item 1 has fees that cancel
// out, a code of digits and a time of day, item 2 has a code that is no number and a date at
// midnight. Counts and expressions in the tests rest on these values, so a changed or added row
// shifts many expected results.
class JetRulesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("Create Table items (ID Long Constraint ItemID_PK Primary Key, FeeSubm Currency, FeePaid Currency, "
             "FeeAdj Currency, NumServ Long, Ratio Double, Code Text(5), ServiceDate DateTime)");
        // In doubles 0.30 - 0.10 - 0.20 leaves a tiny remainder instead of 0, which is why these
        // three amounts were put together. Ratio 5 is a whole Double, needed to see that its text
        // is "5".
        exec("Insert Into items Values (1, 0.30, 0.10, 0.20, 3, 5, '0005', #2024-03-05 18:00#)");
        exec("Insert Into items Values (2, 12.34, 0, 0, 1, 2.5, 'ab', #2024-02-01#)");
    }
    // Returns only the first column, in row order and as text; a test that needs two columns joins
    // them in the SQL, as in CID & '>' & PID.
    QStringList list(const QString& sql)
    {
        auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        QStringList out;
        for (; !rs->EOF_(); rs->MoveNext()) out << rs->Fields(0).toString();
        return out;
    }
    // The engine's number for a failure, 0 when it succeeds.
    long failureOf(const QString& sql, long options = dao::dbFailOnError)
    {
        return errorOf([&] { db->Execute(sql, options); });
    }
};

Currency parseMoney(const char* text) { return Currency::parse(QString::fromLatin1(text)); }

}  // namespace

TEST_F(JetRulesTest, MoneyIsExactInStatementsAndReadsBackAsCurrency)
{
    // Counts of rows a condition on money finds.
    const struct {
        const char* where;
        // Out of the two rows of items: the first and last conditions find item 2 (12.34), the
        // others item 1.
        int count;
    } conditions[] = {
        {"FeeSubm - FeePaid - FeeAdj <> 0", 1},   // only item 2; 0.30 - 0.10 - 0.20 is 0
        {"FeeSubm - FeePaid - FeeAdj = 0", 1},
        {"FeeSubm * 3 = 0.9", 1},
        {"FeeSubm * NumServ = 0.9", 1},
        {"FeeSubm + FeePaid = 0.4", 1},
        {"FeePaid + 0.2 = 0.3", 1},
        {"FeeSubm = FeePaid + FeeAdj", 1},
        {"FeeSubm * 1.5 = 0.45", 1},
        {"FeeSubm > 12.339 And FeeSubm < 12.341", 1},
    };
    for (const auto& c : conditions)
        EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From items Where %1").arg(c.where)).toInt(), c.count) << c.where;

    // Values of money expressions: exact, and of type Currency.
    const struct {
        const char* expr;
        const char* value;
    } values[] = {
        {"FeeSubm - FeePaid - FeeAdj", "0"},
        {"FeeSubm * 3", "0.9"},
        {"FeeSubm * 1.15", "0.345"},
        {"-FeeSubm", "-0.3"},
        {"IIf(ID = 1, FeeSubm, 0)", "0.3"},
        {"Nz(FeeAdj, 0) + FeeSubm", "0.5"},
        {"CCur(1/3)", "0.3333"},
        {"Int(FeeSubm * 10)", "3"},
    };
    for (const auto& v : values) {
        const QVariant got = scalar(QStringLiteral("Select %1 From items Where ID = 1").arg(v.expr));
        // The type is checked apart from the value, so an expression that fell back to Double
        // fails here even when its number looks right.
        EXPECT_EQ(got.metaType(), QMetaType::fromType<Currency>()) << v.expr << " " << got.typeName();
        EXPECT_EQ(got.value<Currency>(), parseMoney(v.value)) << v.expr;
    }
    // A parameter beside money is money.
    auto withParameter = db->OpenRecordset("Select Count(*) From items Where FeeSubm - ? = 0.2", QVariantList{0.1}, dao::dbOpenSnapshot);
    // The parameter goes in as the Double 0.1, and 0.3 - 0.1 in doubles is 0.19999999999999998,
    // which would not equal 0.2. Item 1 is found because the subtraction is done in money.
    EXPECT_EQ(withParameter->Fields(0).toInt(), 1);
    withParameter->Close();
    // Money divided is a Double, as in the engine.
    EXPECT_EQ(scalar("Select FeeSubm / 3 From items Where ID = 1").metaType().id(), QMetaType::Double);

    // Aggregates: ten thousand 0.10 are exactly 1000.
    exec("Create Table fees (K Long, Amount Currency)");
    // One transaction around the loop means one commit instead of ten thousand, which keeps the
    // test quick.
    db->BeginTrans();
    for (int i = 0; i < 10000; ++i) db->Execute("Insert Into fees (K, Amount) Values (?, ?)", {i, 0.1}, dao::dbFailOnError);
    db->CommitTrans();
    const struct {
        const char* expr;
        const char* value;
    } totals[] = {
        {"Sum(Amount)", "1000"},        {"Sum(Amount * 3)", "3000"}, {"Avg(Amount)", "0.1"}, {"Max(Amount)", "0.1"},
        {"Min(Amount)", "0.1"},         {"Sum(Amount) - 999.9", "0.1"},
    };
    for (const auto& t : totals) {
        const QVariant got = scalar(QStringLiteral("Select %1 From fees").arg(t.expr));
        EXPECT_EQ(got.metaType(), QMetaType::fromType<Currency>()) << t.expr << " " << got.typeName();
        EXPECT_EQ(got.value<Currency>(), parseMoney(t.value)) << t.expr;
    }
    // Without Group By the whole table is one group, and Having keeps it only if the sum is
    // exactly 1000; a sum off by a fraction would return no row at all.
    EXPECT_EQ(scalar("Select Count(*) From fees Having Sum(Amount) = 1000").toInt(), 10000);
    // K starts at 0, so no row matches, and a sum over no rows is Null, not 0.
    EXPECT_TRUE(scalar("Select Sum(Amount) From fees Where K < 0").isNull());

    // Written back: the stored value is the exact one.
    exec("Update items Set FeePaid = FeeSubm - FeeAdj Where ID = 1");
    // 0.30 - 0.20 in doubles is 0.09999999999999998, so this equality finds item 1 only if exact
    // money was stored.
    EXPECT_EQ(scalar("Select Count(*) From items Where FeePaid = 0.1").toInt(), 1);
    exec("Update items Set FeeAdj = FeeSubm * 3 Where ID = 1");
    EXPECT_EQ(scalar("Select FeeAdj From items Where ID = 1").value<Currency>(), parseMoney("0.9"));
    // Money beyond its range overflows.
    EXPECT_EQ(failureOf("Update items Set FeeAdj = 1E16 Where ID = 1"), dao::errNumericOverflow);
    // A calculation out of range has another error than a store out of range. For item 1 the
    // product grows from 0.3 to 120000, 4.8E10 and 1.92E16; the last step passes the limit of
    // about 9.22E14.
    EXPECT_EQ(errorOf([&] { scalar("Select FeeSubm * 400000 * 400000 * 400000 From items"); }), vbErrOverflow);
}

TEST_F(JetRulesTest, NumbersAreConvertedToTheirColumnsTypeOnWrite)
{
    // One column for each type under test. K tells the cases apart, and X supplies a Double from a
    // column for the expressions further down.
    exec("Create Table n (K Long Constraint NK_PK Primary Key, L Long, I Short, B Byte, S Single, D Double, C Currency, T Text(10), "
         "X Double)");
    // Each value written into a column by a literal, a parameter or an
    // expression: what it reads back as, or the engine's error.
    const struct {
        const char* column;
        QVariant value;  // a literal text when a QString starting with "=", else a parameter
        // Left empty where an error is expected; the loop moves on before it reads it.
        QVariant stored;
        // 0 means that the write must succeed.
        long error;
    } cases[] = {
        {"L", "=2.5", 2, 0},
        {"L", "=3.5", 4, 0},
        {"L", "='2.5'", 2, 0},
        {"L", "=-2.5", -2, 0},
        {"L", "=5 / 2", 2, 0},
        {"L", "=3000000000", {}, dao::errNumericOverflow},
        {"L", "='not a number'", {}, dao::errTypeMismatch},
        {"L", 2.5, 2, 0},
        {"L", QStringLiteral("7"), 7, 0},
        {"L", QStringLiteral("not a number"), {}, dao::errTypeMismatch},
        {"L", 3000000000.0, {}, dao::errNumericOverflow},
        {"I", "=40000", {}, dao::errNumericOverflow},
        {"I", "=-32768", -32768, 0},
        {"I", 40000, {}, dao::errNumericOverflow},
        {"B", "=300", {}, dao::errNumericOverflow},
        {"B", "=-1", {}, dao::errNumericOverflow},
        {"B", "=255", 255, 0},
        {"B", "=254.5", 254, 0},
        {"S", "=1E39", {}, dao::errNumericOverflow},
        {"D", QStringLiteral("x1"), {}, dao::errTypeMismatch},
        {"D", QStringLiteral(" 2.25 "), 2.25, 0},
        {"C", "='12.345'", "12.345", 0},
        {"C", QStringLiteral("abc"), {}, dao::errTypeMismatch},
        {"T", "=5.0", "5", 0},
        {"T", 2.0, "2", 0},
    };
    int key = 0;
    for (const auto& c : cases) {
        // A key of its own for each case lets the checks below find exactly the row that the case
        // wrote.
        ++key;
        // The leading "=" only marks a literal and is cut off by mid(1) before the text goes into
        // the statement. A parameter text must therefore not begin with "=".
        const bool literal = c.value.metaType().id() == QMetaType::QString && c.value.toString().startsWith('=');
        const QString what = QStringLiteral("%1 <- %2").arg(QString::fromLatin1(c.column), c.value.toString());
        const QString column = QString::fromLatin1(c.column);
        // X is 2.5 in each row.
        QString sql;
        // The key comes first and the value is appended after it, in the order of the question
        // marks.
        QVariantList params{key};
        if (literal) sql = QStringLiteral("Insert Into n (K, X, %1) Values (?, 2.5, %2)").arg(column, c.value.toString().mid(1));
        else {
            sql = QStringLiteral("Insert Into n (K, X, %1) Values (?, 2.5, ?)").arg(column);
            params << c.value;
        }
        // Halves go to the even neighbour: 2.5 and 5 / 2 give 2, 3.5 gives 4, 254.5 gives 254. The
        // range is checked on write, so 40000 fails for a Short and -1 for a Byte, which has no
        // negative values.
        const long error = errorOf([&] { db->Execute(sql, params, dao::dbFailOnError); });
        EXPECT_EQ(error, c.error) << what.toStdString();
        // The failed first attempt must have left no row behind, since the second one uses the
        // same key.
        if (c.error) {
            // Without fail-on-error the value that does not fit becomes Null.
            db->Execute(sql, params, 0);
            // The row itself still goes in, with Null in the one column. This differs from a
            // broken key or reference, where the whole row is skipped.
            EXPECT_EQ(db->RecordsAffected(), 1) << what.toStdString();
            EXPECT_TRUE(scalar(QStringLiteral("Select %1 From n Where K = %2").arg(column).arg(key)).isNull()) << what.toStdString();
            continue;
        }
        const QVariant got = scalar(QStringLiteral("Select %1 From n Where K = %2").arg(column).arg(key));
        // Money is compared as money, because the expected amount is given as text; the other
        // types are compared by their text, so a Long 2 matches "2" but not "2.0".
        if (column == "C") EXPECT_EQ(got.value<Currency>(), Currency::parse(c.stored.toString())) << what.toStdString();
        else EXPECT_EQ(got.toString(), c.stored.toString()) << what.toStdString();
        // Stored as its type: a whole number is found by its value.
        if (column == "L" || column == "I" || column == "B") {
            // Reading back as "2" would not show a number stored in another form; a comparison in
            // SQL also tests that a search finds it.
            const QString where = QStringLiteral("K = %1 And %2 = %3").arg(key).arg(column, c.stored.toString());
            EXPECT_EQ(scalar("Select Count(*) From n Where " + where).toInt(), 1) << what.toStdString();
        }
    }

    // The same rules for UPDATE, INSERT ... SELECT and a result set's AddNew/Edit.
    exec("Insert Into n (K, L, I, B) Values (100, 1, 1, 1)");
    exec("Update n Set L = 2.5 Where K = 100");
    EXPECT_EQ(scalar("Select Count(*) From n Where K = 100 And L = 2").toInt(), 1);
    EXPECT_EQ(failureOf("Update n Set I = I * 40000 Where K = 100"), dao::errNumericOverflow);
    EXPECT_EQ(failureOf("Update n Set B = 'x' Where K = 100"), dao::errTypeMismatch);
    // A whole Double becomes text without a decimal part, here "5" and not "5.0".
    exec("Update n Set T = X * 2 Where K = 1");  // 5.0
    EXPECT_EQ(scalar("Select T From n Where K = 1").toString(), "5");
    // 7.5 lies halfway between 7 and 8 and goes to the even 8.
    exec("Insert Into n (K, L) Select 101, X * 3 From n Where K = 1");  // 7.5
    EXPECT_EQ(scalar("Select Count(*) From n Where K = 101 And L = 8").toInt(), 1);
    // 256 is the first value that a Byte cannot hold.
    EXPECT_EQ(failureOf("Insert Into n (K, B) Select 102, 256 From n Where K = 1"), dao::errNumericOverflow);
    auto rs = db->OpenRecordset("Select * From n Where K = 100", dao::dbOpenDynaset);
    rs->Edit();
    // SetField converts and raises at once, without waiting for Update. The edit stays open after
    // the four refused values, so the valid 6.5 can still be set and saved.
    EXPECT_EQ(errorOf([&] { rs->SetField("I", 40000); }), dao::errNumericOverflow);
    EXPECT_EQ(errorOf([&] { rs->SetField("L", QStringLiteral("not a number")); }), dao::errTypeMismatch);
    EXPECT_EQ(errorOf([&] { rs->SetField("B", 255.5); }), dao::errNumericOverflow);  // rounds to 256
    EXPECT_EQ(errorOf([&] { rs->SetField("C", QStringLiteral("1e20")); }), dao::errNumericOverflow);
    rs->SetField("L", 6.5);  // half to even
    rs->Update();
    EXPECT_EQ(scalar("Select L From n Where K = 100").toInt(), 6);
}

// The operand types decide what + does. '0005' + 1 is 6 because one side is a number, '5' + '1' is
// "51" because both are text, and Null on either side of a sum gives Null. The & operator joins
// whatever the types are, and turns the Double 5 into "5".
TEST_F(JetRulesTest, PlusAddsWhenANumberTakesPartAndJoinsOnlyTwoTexts)
{
    const struct {
        const char* expr;
        QVariant value;
    } cases[] = {
        {"Code + 1", 6},          {"NumServ + '1'", 4},  {"5 + '1'", 6},          {"'5' + '1'", "51"},
        {"Code + 'x'", "0005x"},  {"Code + Null", {}},   {"NumServ + 1", 4},      {"Ratio & ''", "5"},
        {"CDbl(5) & 'x'", "5x"},  {"FeeSubm & ''", "0.3"},
    };
    for (const auto& c : cases) {
        const QVariant got = scalar(QStringLiteral("Select %1 From items Where ID = 1").arg(c.expr));
        if (!c.value.isValid()) EXPECT_TRUE(got.isNull()) << c.expr;
        else EXPECT_EQ(got.toString(), c.value.toString()) << c.expr;
    }
    EXPECT_EQ(errorOf([&] { scalar("Select Code + 1 From items Where ID = 2"); }), dao::errTypeMismatch);  // 'ab' is no number
    // The sum is worked out as a number and then stored in a text column, so '0005' becomes "6"
    // and its leading zeros are lost.
    exec("Update items Set Code = Code + 1 Where ID = 1");
    EXPECT_EQ(scalar("Select Code From items Where ID = 1").toString(), "6");
}

// Follows one set of parents and children through a chain of statements. Each step works on the
// rows the one before it left, so the order matters and a new step in the middle changes the
// counts after it.
TEST_F(JetRulesTest, WithoutFailOnErrorTheRowsThatFitAreChangedAndTheOthersSkipped)
{
    exec("Create Table parents (PID Long Constraint PID_PK Primary Key)");
    exec("Create Table children (CID Long Constraint CID_PK Primary Key, PID Long, "
         "Constraint Children_FK Foreign Key (PID) References parents (PID))");
    exec("Create Table staging (CID Long, PID Long)");
    for (int p : {1, 2}) exec(QStringLiteral("Insert Into parents Values (%1)").arg(p));
    // Rows 1 and 3 can be inserted. Row 2 names parent 9, which does not exist, and row 4 will
    // clash with the child inserted next.
    for (auto [c, p] : {std::pair{1, 1}, {2, 9}, {3, 2}, {4, 1}}) exec(QStringLiteral("Insert Into staging Values (%1, %2)").arg(c).arg(p));
    exec("Insert Into children Values (4, 1)");

    // With fail-on-error the statement is all or nothing.
    EXPECT_EQ(failureOf("Insert Into children Select * From staging Where CID < 4"), dao::errRelatedRecordRequired);
    // Only child 4 is there: row 1 was valid, but went back out with the statement that failed on
    // row 2. CID < 4 keeps the duplicate out, so the broken reference is the only cause.
    EXPECT_EQ(scalar("Select Count(*) From children").toInt(), 1);
    // Without it the broken reference (2) and the duplicate (4) are skipped.
    db->Execute("Insert Into children Select CID, PID From staging");
    EXPECT_EQ(db->RecordsAffected(), 2);
    EXPECT_EQ(list("Select CID From children Order By CID"), (QStringList{"1", "3", "4"}));
    // A multi-row update: the row whose new reference does not exist stays.
    db->Execute("Update children Set PID = CID");
    // Child 1 gets the parent it already has and still counts as changed. Children 3 and 4 would
    // need parents 3 and 4, which do not exist yet.
    EXPECT_EQ(db->RecordsAffected(), 1);
    EXPECT_EQ(list("Select CID & '>' & PID From children Order By CID"), (QStringList{"1>1", "3>2", "4>1"}));
    // Parameters reach every row.
    exec("Insert Into parents Values (3)");
    // CID - 0 asks for parent 3 for child 3, which exists by now, and parent 4 for child 4, which
    // does not.
    db->Execute("Update children Set PID = CID - ? Where CID >= ?", {0, 3}, 0);
    EXPECT_EQ(db->RecordsAffected(), 1);
    EXPECT_EQ(list("Select CID & '>' & PID From children Order By CID"), (QStringList{"1>1", "3>3", "4>1"}));
    // A delete leaves the parents that still have children.
    db->Execute("Delete From parents");
    // Only parent 2 has no child left at this point, so it alone is deleted.
    EXPECT_EQ(db->RecordsAffected(), 1);
    EXPECT_EQ(list("Select PID From parents Order By PID"), (QStringList{"1", "3"}));
    // The two parents that remain both have children, so with fail-on-error the delete is refused.
    EXPECT_EQ(failureOf("Delete From parents"), dao::errRelatedRecordsExist);
    // An update over a join: child 3 would need the deleted parent 2.
    db->Execute("Update children As C Inner Join staging As S On C.CID = S.CID Set C.PID = S.PID");
    // Children 1 and 4 get parent 1 from staging and count, though their values stay the same.
    EXPECT_EQ(db->RecordsAffected(), 2);
    EXPECT_EQ(list("Select CID & '>' & PID From children Order By CID"), (QStringList{"1>1", "3>3", "4>1"}));
}

// Email has an index, and the data is chosen to catch a prefix search that takes in neighbours of
// the prefix or misses some of its matches.
TEST_F(JetRulesTest, LikePrefixFindsOnlyWhatThePatternMatches)
{
    exec("Create Table mail (K Long, Email Text(30))");
    exec("Create Index idxEmail On mail (Email)");
    const char* emails[] = {"pat@x.ca", "Pat@Y.ca", "pat[", "pat\\", "pat_", "pat`", "pata", "pat?", "Émile", "emile", "Ëve"};
    int k = 0;
    // K numbers the rows in the order of the array, and Order By K gives the matches back in that
    // order.
    for (const char* e : emails) db->Execute("Insert Into mail Values (?, ?)", {++k, QString::fromUtf8(e)}, dao::dbFailOnError);
    const struct {
        const char* pattern;
        const char* matches;
    } cases[] = {
        {"pat@*", "pat@x.ca,Pat@Y.ca"}, {"pat*", "pat@x.ca,Pat@Y.ca,pat[,pat\\,pat_,pat`,pata,pat?"},
        {"PAT_*", "pat_"},              {"é*", "Émile"},
        {"e*", "emile"},                {"z*", ""},
    };
    // The underscore is a plain character in these patterns, so PAT_* finds "pat_" but not "pata",
    // while case is ignored.
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf8(c.pattern).replace("'", "''");
        EXPECT_EQ(list("Select Email From mail Where Email Like '" + pattern + "' Order By K").join(","), QString::fromUtf8(c.matches))
            << c.pattern;
    }
    db->Execute("Delete From mail Where Email Like 'pat@*'", dao::dbFailOnError);
    EXPECT_EQ(db->RecordsAffected(), 2);
}

// Checks that an expression on a text column follows the rules of the column itself: case and
// trailing spaces do not count, and accents decide only between texts that are otherwise equal.
TEST_F(JetRulesTest, TextExpressionsCompareSortAndGroupAsColumnsDo)
{
    exec("Create Table p (K Long, LName Text(30), FName Text(30))");
    // "smith" and "SMITH " are equal as columns and tie, which leaves the order to K. Joined with
    // a comma they differ: the space in "SMITH , Bob" sorts before the comma in "smith, ann".
    const char* names[][2] = {{"smith", "ann"}, {"SMITH ", "Bob"}, {"de Groot", "Al"}, {"Zed", "z"}, {"Émile", "e"},
                              {"Eve", "f"},     {"adams ", "c"}};
    int k = 0;
    for (const auto& n : names) db->Execute("Insert Into p Values (?, ?, ?)", {++k, QString::fromUtf8(n[0]), n[1]}, dao::dbFailOnError);
    const struct {
        const char* sql;
        const char* rows;
    } cases[] = {
        {"Select LName & ', ' & FName From p Order By LName & ', ' & FName, K",
         "adams , c|de Groot, Al|Émile, e|Eve, f|SMITH , Bob|smith, ann|Zed, z"},
        {"Select LName From p Order By LName, K", "adams |de Groot|Émile|Eve|smith|SMITH |Zed"},
        {"Select Count(*) From p Group By Left(LName,1) Order By Left(LName,1)", "1|1|1|1|2|1"},
        {"Select Count(*) From (Select Distinct Trim(LName) From p Where LName Like 's*')", "1"},
        {"Select K From p Where Left(LName,2) In ('SM','de') Order By K", "1|2|3"},
        {"Select K From p Where Left(LName,1) Between 'a' And 'e' Order By K", "3|6|7"},
        {"Select K From p Where LName & '' = 'SMITH' Order By K", "1|2"},
        {"Select Max(Trim(LName)) From p", "Zed"},
        {"Select Min(LName & '') From p", "adams "},
    };
    // Émile sorts before Eve because m comes before v, yet É forms a group apart from E. It also
    // falls just after 'e', so Between 'a' And 'e' returns rows 3, 6 and 7 but not 5.
    for (const auto& c : cases) EXPECT_EQ(list(QString::fromUtf8(c.sql)).join("|"), QString::fromUtf8(c.rows)) << c.sql;
    // Accents still count for equality.
    EXPECT_EQ(scalar("Select Count(*) From p Where LName = 'Emile'").toInt(), 0);
}

TEST_F(JetRulesTest, JetFormsAnswerAsTheEngineDoes)
{
    // Limit is a keyword in SQLite. It is bracketed here but not in the queries below, which must
    // still read it as a column.
    exec("Create Table t (ID Long, [Limit] Long, D Double, Flag YesNo, Name Text(20))");
    // arg replaces all uses of %1 at once, so row 3 is 3, 30, 4.5, 1 and 'n3'. Flag is set on the
    // five odd rows.
    for (int i = 1; i <= 10; ++i) exec(QStringLiteral("Insert Into t Values (%1, %2, %1 * 1.5, %3, 'n%1')").arg(i).arg(i * 10).arg(i % 2));
    // The cases with Now() and Date() need the clock to read 15 January 2024. Top 25 Percent of
    // ten rows is 2.5 and rounds up to 3, so the descending one keeps 10, 9 and 8. True counts as
    // -1, hence the sum of -2 over two rows. A two-digit year of 30 gives 2030, and 31 gives 1931.
    const struct {
        const char* sql;
        // An empty value stands for Null; the type of the others selects the comparison used
        // below.
        QVariant value;
    } cases[] = {
        {"Select Count(*) From items I Where Exists (Select * From t Where t.ID = I.ID)", 2},
        {"Select Count(*) From t Where Not Exists (Select * From items I Where I.ID = t.ID)", 8},
        {"Select Limit From t Where ID = 3", 30},
        {"Select Max(Limit) From t", 100},
        {"Select Count(*) From (Select Top 25 Percent ID From t Order By ID)", 3},
        {"Select Min(ID) From (Select Top 25 Percent ID From t Order By ID Desc)", 8},
        {"Select Count(*) From items Where ServiceDate > #March 5, 2024#", 1},
        {"Select Count(*) From items Where DateValue(ServiceDate) = '5-Mar-2024'", 1},
        {"Select Count(*) From items Where ServiceDate < DateValue('1 Feb 2024 10:00')", 0},
        {"Select Switch(ID = 1, 'one', ID = 2, 'two') From t Where ID = 2", "two"},
        {"Select Switch(ID = 1, 'one') From t Where ID = 2", {}},
        {"Select Choose(ID, 'a', 'b', 'c') From t Where ID = 3", "c"},
        {"Select Choose(ID, 'a', 'b') From t Where ID = 3", {}},
        {"Select Str(ID) From t Where ID = 5", " 5"},
        {"Select Str(-ID) From t Where ID = 5", "-5"},
        {"Select Round(StDev(ID), 6) From t", 3.02765},
        {"Select Var(ID) From t", 9.16667},
        {"Select StDev(ID) From t Where ID = 1", {}},
        {"Select Round(Log(Exp(2)), 6) From t Where ID = 1", 2},
        {"Select Hex(255) From t Where ID = 1", "FF"},
        {"Select Hex(-1) From t Where ID = 1", "FFFF"},
        {"Select Hex(-70000) From t Where ID = 1", "FFFEEE90"},
        {"Select Int(Now()) From t Where ID = 1", QDate(2024, 1, 15)},
        {"Select CLng(ServiceDate) From items Where ID = 1", 45357},
        {"Select CDbl(ServiceDate) From items Where ID = 1", 45356.75},
        {"Select Sum(ID > 0) From items", -2},
        {"Select ID > 0 From items Where ID = 1", -1},
        {"Select Not (ID > 0) From items Where ID = 1", 0},
        {"Select Count(*) From t Where Flag", 5},
        {"Select D & '' From t Where ID = 2", "3"},
        {"Select Max(ServiceDate) From items", QDateTime(QDate(2024, 3, 5), QTime(18, 0))},
        {"Select Date() From t Where ID = 1", QDate(2024, 1, 15)},
        {"Select DateAdd('d', 1, ServiceDate) From items Where ID = 2", QDate(2024, 2, 2)},
        {"Select DateSerial(30, 1, 1) From t Where ID = 1", QDate(2030, 1, 1)},
        {"Select DateValue('1/1/30') From t Where ID = 1", QDate(2030, 1, 1)},
        {"Select DateSerial(31, 1, 1) From t Where ID = 1", QDate(1931, 1, 1)},
    };
    for (const auto& c : cases) {
        QVariant got;
        // A statement that raises is reported as a failure of its own, and the cases after it
        // still run.
        try {
            got = scalar(QString::fromUtf8(c.sql));
        } catch (const AppError& e) {
            ADD_FAILURE() << c.sql << ": " << e.description().toStdString();
            continue;
        }
        if (!c.value.isValid()) {
            EXPECT_TRUE(got.isNull()) << c.sql << " gave " << got.toString().toStdString();
        } else if (c.value.metaType().id() == QMetaType::Double) {
            // The expected values are written to five decimals, as in 3.02765, so they can only be
            // met within a tolerance.
            EXPECT_NEAR(got.toDouble(), c.value.toDouble(), 1e-5) << c.sql;
        } else if (c.value.metaType().id() == QMetaType::QDate || c.value.metaType().id() == QMetaType::QDateTime) {
            // The type matters here: a date at midnight must come back as a QDate, one with a time
            // of day as a QDateTime.
            EXPECT_EQ(got.metaType(), c.value.metaType()) << c.sql << " gave " << got.typeName();
            EXPECT_EQ(got, c.value) << c.sql << " gave " << got.toString().toStdString();
        } else {
            EXPECT_EQ(got.toString(), c.value.toString()) << c.sql;
        }
    }

    // A column neither grouped nor aggregated is refused.
    EXPECT_EQ(errorOf([&] { scalar("Select Name, Count(*) From t"); }), dao::errNotInAggregate);
    // Grouping by ID does not make Name usable, not even though each ID has a single Name; the
    // next check applies the same to Order By.
    EXPECT_EQ(errorOf([&] { scalar("Select Name, Count(*) From t Group By ID"); }), dao::errNotInAggregate);
    EXPECT_EQ(errorOf([&] { scalar("Select ID, Count(*) From t Group By ID Order By Name"); }), dao::errNotInAggregate);
    // t.ID and ID must be recognised as the same column. N is 1 in every group, so the second sort
    // key brings ID 1 to the front.
    EXPECT_EQ(scalar("Select t.ID, Count(*) As N From t Group By ID Order By N, ID").toInt(), 1);
    EXPECT_EQ(scalar("Select Left(Name, 1) & '!', Count(*) From t Group By Left(Name, 1)").toString(), "n!");

    // Select ... Into keeps text sizes and the Yes/No default, and types
    // the expressions it copies.
    exec("Select t.ID, Name, Flag, FeeSubm * 2 As Twice, t.ID > 5 As Big Into Copy From t Left Join items On t.ID = items.ID");
    const dao::TableDef& copy = db->TableDefs("Copy");
    QStringList types;
    for (const dao::Field& f : copy.Fields) types << QStringLiteral("%1 %2 %3").arg(f.Name, f.TypeName()).arg(f.Size);
    // Money times 2 stays Currency, and a comparison, which yields -1 or 0, becomes a Long.
    EXPECT_EQ(types.join(", "), "ID Long 4, Name Text 20, Flag YesNo 1, Twice Currency 8, Big Long 4");
    // Only ID is given, so Flag has to come from the column's default.
    exec("Insert Into Copy (ID) Values (99)");
    EXPECT_EQ(scalar("Select Flag From Copy Where ID = 99").toBool(), false);
    EXPECT_FALSE(scalar("Select Flag From Copy Where ID = 99").isNull());
    // The text has 21 characters for a column of 20.
    EXPECT_EQ(failureOf("Insert Into Copy (ID, Name) Values (100, '123456789012345678901')"), dao::errFieldTooSmall);
    EXPECT_EQ(scalar("Select Twice From Copy Where ID = 1").value<Currency>(), parseMoney("0.6"));
}

// The blank template's own money columns, with statements the program runs.
class JetRulesTemplateTest : public ProgramFolderTest {};

TEST_F(JetRulesTemplateTest, MoneyColumnsOfTheTemplateSumAndCompareExactly)
{
    const QString file = path("medical.mdb");
    ASSERT_TRUE(QFile::copy(binaryDir() + "/bin/cvblank.db", file));
    // QFile::copy carries over the permissions of its source, so a read-only template would give a
    // copy that cannot be written to.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto db = dao::Database::Open(file);
    db->Execute("Insert Into claims (ClaimID, PatientID) Values (1, 12)", dao::dbFailOnError);
    db->BeginTrans();
    // One fee goes in as text and the other as a Currency, so both ways of passing money are
    // tested. The thousand rows must add up to exactly 33700 and 33600.
    for (int i = 1; i <= 1000; ++i)
        db->Execute("Insert Into items (ClaimID, ItemID, FeeSubm, FeePaid, NumServ) Values (1, ?, ?, ?, 1)",
                    {i, QStringLiteral("33.70"), Currency::parse("33.60").toVariant()}, dao::dbFailOnError);
    db->CommitTrans();
    auto totals = db->OpenRecordset("Select Sum(I.FeeSubm),Sum(I.FeePaid),Count(I.FeeSubm) From items I,Claims C Where I.ClaimID=C.ClaimID",
                                    dao::dbOpenSnapshot);
    EXPECT_EQ(totals->Fields(0).value<Currency>(), Currency::parse("33700"));
    EXPECT_EQ(totals->Fields(1).value<Currency>(), Currency::parse("33600"));
    EXPECT_EQ(totals->Fields(2).toInt(), 1000);
    totals->Close();
    // 33.70 - 33.60 is not exactly 0.1 in doubles, so the count is 0 only with exact money.
    auto open = db->OpenRecordset("Select Count(*) From items Where FeeSubm - FeePaid <> 0.1", dao::dbOpenSnapshot);
    EXPECT_EQ(open->Fields(0).toInt(), 0);
    open->Close();
    // A fee in twelfths of a unit: 36 is three whole units.
    db->Execute("Insert Into servicecodes (ServiceCode, FeeAssistant) Values ('A001', 36)", dao::dbFailOnError);
    // 35.5 / 12 is about 2.96 and differs from its Int of 2, so the update must pass this row by.
    db->Execute("Insert Into servicecodes (ServiceCode, FeeAssistant) Values ('A002', 35.5)", dao::dbFailOnError);
    db->Execute("Update servicecodes Set UnitsAssistant=FeeAssistant/12 Where FeeAssistant<>0 And FeeAssistant/12=Int(FeeAssistant/12)");
    // The count also relies on the template having no service code of its own that meets the
    // condition.
    EXPECT_EQ(db->RecordsAffected(), 1);
    db->Close();
}
