/*
 * Checks the text that jet::Translate makes from Jet SQL, without opening a database. A fixed set
 * of table definitions reaches the translator through the schema callback, because column types
 * decide how operators, date texts and Yes/No values are written. The tests pass a statement
 * through tr and compare the SQLite text character by character, or expect an AppError when the
 * statement is refused. The last test leaves statements aside and runs date texts through the
 * parser and the storage format directly.
 */
#include "platform/db/JetTranslator.h"
#include "tests/platform/db_support.h"

namespace {

// A small schema: text, number and date columns for the type-driven rewrites.
const dao::TableDef* schema(const QString& name)
{
    // Built on the first call and never changed afterwards, so the pointers handed out below stay
    // valid for the rest of the run.
    static std::vector<dao::TableDef> defs = [] {
        auto field = [](const char* n, dao::DataTypeEnum t, int size = 0) {
            dao::Field f;
            f.Name = n;
            f.Type = t;
            f.Size = size;
            return f;
        };
        dao::TableDef menus{"menus", {field("MenuID", dao::dbLong), field("MenuPosition", dao::dbLong), field("Caption", dao::dbText, 50)}, 0, {}};
        // LName and FName being Text turns + between them into ||, and Flag being Yes/No turns an
        // inserted 5 into -1.
        dao::TableDef patients{"patients",
                               {field("PatientID", dao::dbLong), field("LName", dao::dbText, 30), field("FName", dao::dbText, 30),
                                field("DOB", dao::dbDate), field("Flag", dao::dbBoolean)}, 0, {}};
        // DateCreated being a date column is what makes the plain text '3/5/2024' compared with it
        // come out as '2024-03-05'. ClaimID also exists in items, so the join statements have to
        // qualify it.
        dao::TableDef claims{"claims",
                             {field("ClaimID", dao::dbLong), field("DoctorID", dao::dbText, 3), field("DateCreated", dao::dbDate),
                              field("SplitFlag", dao::dbBoolean), field("PatientID", dao::dbLong)}, 0, {}};
        dao::TableDef items{"items", {field("ClaimID", dao::dbLong), field("ItemID", dao::dbLong), field("FeeSubm", dao::dbCurrency),
                                      field("ServiceDate", dao::dbDate)}, 0, {}};
        // The insert without a column list takes its names from here, in this order: Values (3,
        // 'A1') becomes ("ID","InvoiceNum") VALUES (3,'A1'). Adding or reordering fields changes
        // that expected text.
        dao::TableDef invoices{"Invoices", {field("ID", dao::dbLong), field("InvoiceNum", dao::dbText, 50)}, 0, {}};
        return std::vector<dao::TableDef>{menus, patients, claims, items, invoices};
    }();
    // Table names match in any letter case, and an unknown name gives null.
    for (const auto& d : defs)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

// Strict unless asked otherwise. An AppError from the translator passes through to the caller,
// which the refusal test relies on.
QString tr(const QString& jet, bool lenient = false)
{
    jet::Options o;
    o.lenient = lenient;
    return jet::Translate(jet, schema, o).sql;
}

}  // namespace

TEST(JetTranslation, TrickyConstructsBecomeTheExpectedSqliteText)
{
    struct Case {
        const char* jet;
        // Spacing, quoting and parentheses all count, so a harmless change of layout in the
        // translator's output also fails here. In the Like case the range comes from the fixed
        // prefix: 'Sm*' gives 'sm' as lower bound and, with the last letter moved on by one, 'sn'
        // as upper bound, while the LIKE itself still decides.
        const char* sqlite;
    } cases[] = {
        // numeric + stays numeric, string + joins
        {"Update menus Set MenuPosition=MenuPosition+1 Where MenuID=3",
         "UPDATE \"menus\" SET \"MenuPosition\"=(\"MenuPosition\" + 1) WHERE (\"MenuID\" = 3)"},
        {"Select * From patients Where LName='a'+Chr(124)+'b'", "SELECT * FROM \"patients\" WHERE (\"LName\" = 'a|b')"},
        {"Select * From patients Where LName='x'&chr(91)&'y'", "SELECT * FROM \"patients\" WHERE (\"LName\" = 'x[y')"},
        {"Select LName+', '+FName As Patient From patients",
         "SELECT (((\"LName\" || ', ') || \"FName\") COLLATE JET) AS \"Patient\" FROM \"patients\""},
        {"Select LName&', '&FName As [Name] From patients",
         "SELECT (((ifnull(\"LName\",'') || ', ') || ifnull(\"FName\",'')) COLLATE JET) AS \"Name\" FROM \"patients\""},
        {"Select LName&FName From patients", "SELECT (jet_amp(\"LName\",\"FName\") COLLATE JET) FROM \"patients\""},
        {"Select * from claims where doctorid + '' = ''", "SELECT * FROM \"claims\" WHERE (((\"doctorid\" || '')) COLLATE JET = '')"},
        // dates
        {"Select * From claims Where DateCreated=DateValue('2024/3/5')",
         "SELECT * FROM \"claims\" WHERE (\"DateCreated\" = '2024-03-05')"},
        {"Select * From claims Where DateCreated = #2024/03/05#", "SELECT * FROM \"claims\" WHERE (\"DateCreated\" = '2024-03-05')"},
        {"Select * From claims Where DateCreated='3/5/2024'", "SELECT * FROM \"claims\" WHERE (\"DateCreated\" = '2024-03-05')"},
        {"Update claims Set DateCreated='2024/3/5' Where ClaimID=7",
         "UPDATE \"claims\" SET \"DateCreated\"='2024-03-05' WHERE (\"ClaimID\" = 7)"},
        // Yes/No
        {"Update claims Set SplitFlag=True Where SplitFlag = False",
         "UPDATE \"claims\" SET \"SplitFlag\"=-1 WHERE (\"SplitFlag\" = 0)"},
        // statement forms
        {"Delete * From items Where ClaimID=5", "DELETE FROM \"items\" WHERE (\"ClaimID\" = 5)"},
        {"Delete items.* From items Inner Join claims On items.ClaimID=claims.ClaimID Where claims.PatientID=4",
         "DELETE FROM \"items\" WHERE rowid IN (SELECT \"items\".rowid FROM \"items\" INNER JOIN \"claims\" ON "
         "(\"items\".\"ClaimID\" = \"claims\".\"ClaimID\") WHERE (\"claims\".\"PatientID\" = 4))"},
        {"Update claims As C Inner Join items As I On C.ClaimID=I.ClaimID Set C.SplitFlag=True Where I.ItemID=1",
         "UPDATE \"claims\" AS \"C\" SET \"SplitFlag\"=-1 FROM \"items\" AS \"I\" WHERE (\"C\".\"ClaimID\" = \"I\".\"ClaimID\") "
         "AND (\"I\".\"ItemID\" = 1)"},
        {"Select Top 5 * From claims Order By ClaimID Desc", "SELECT * FROM \"claims\" ORDER BY \"ClaimID\" DESC LIMIT 5"},
        {"Select DistinctRow LName From patients", "SELECT \"LName\" FROM \"patients\""},
        {"Insert into Invoices Values (3, 'A1')", "INSERT INTO \"Invoices\" (\"ID\",\"InvoiceNum\") VALUES (3,'A1')"},
        {"Select * From claims C, items I Where C.ClaimID=I.ClaimID And I.ItemID=1;",
         "SELECT * FROM \"claims\" \"C\" , \"items\" \"I\" WHERE ((\"C\".\"ClaimID\" = \"I\".\"ClaimID\") AND (\"I\".\"ItemID\" = 1))"},
        {"Select * From (claims C Inner Join items I On C.ClaimID=I.ClaimID) Inner Join patients P On P.PatientID=C.PatientID",
         "SELECT * FROM (\"claims\" \"C\" INNER JOIN \"items\" \"I\" ON (\"C\".\"ClaimID\" = \"I\".\"ClaimID\")) INNER JOIN "
         "\"patients\" \"P\" ON (\"P\".\"PatientID\" = \"C\".\"PatientID\")"},
        {"Select Count(*) From (Select Distinct ClaimID From items Where ServiceDate<=DateValue('2024/1/31'))",
         "SELECT \"Count\"(*) FROM (SELECT DISTINCT \"ClaimID\" FROM \"items\" WHERE (\"ServiceDate\" <= '2024-01-31'))"},
        {"Select * From patients Where LName Like 'Sm*'",
         "SELECT * FROM \"patients\" WHERE (\"LName\" >= 'sm' COLLATE JET AND \"LName\" < 'sn' COLLATE JET AND \"LName\" LIKE 'Sm*')"},
        {"Select * From patients Where LName Not Like 'a?c'", "SELECT * FROM \"patients\" WHERE NOT (\"LName\" LIKE 'a?c')"},
        {"Select 'abc' = 'ABC' From patients", "SELECT (-(('abc') COLLATE JET = 'ABC')) FROM \"patients\""},
        {"Select 7/2, 7\\2, 7 Mod 2 From menus", "SELECT jet_div(7,2) , jet_idiv(7,2) , jet_mod(7,2) FROM \"menus\""},
        {"Insert Into patients (PatientID, Flag) Values (1, 5)", "INSERT INTO \"patients\" (\"PatientID\",\"Flag\") VALUES (1,-1)"},
    };
    for (const Case& c : cases) EXPECT_EQ(tr(c.jet).toStdString(), std::string(c.sqlite)) << c.jet;
}

TEST(JetTranslation, WithoutFailOnErrorRowConflictsAreSkipped)
{
    // OR IGNORE makes SQLite skip a row that breaks a uniqueness or not-null constraint and carry
    // on with the others, where the strict form would stop the statement.
    EXPECT_EQ(tr("Insert Into Invoices (ID) Values (1)", true), "INSERT OR IGNORE INTO \"Invoices\" (\"ID\") VALUES (1)");
    EXPECT_EQ(tr("Update Invoices Set ID=2", true), "UPDATE OR IGNORE \"Invoices\" SET \"ID\"=2");
    // a value that cannot be a date becomes Null instead of failing
    EXPECT_EQ(tr("Update claims Set DateCreated='soon'", true), "UPDATE OR IGNORE \"claims\" SET \"DateCreated\"=NULL");
}

TEST(JetTranslation, UntranslatableTextRaisesASyntaxErrorCarryingTheStatement)
{
    // Several of these sit next to a form that is accepted above. A closing semicolon is fine but
    // a second statement after it is not; an Update over an Inner Join may set columns of its
    // first table, but not of the joined one, and not over a Left Join.
    const char* bad[] = {
        "Select * From patients Where LName='open",
        "Select * From patients Where [LName='x'",
        "TRANSFORM Count(*) Select LName From patients PIVOT FName",
        "Select * From patients; Delete From patients",
        "Update claims Left Join items On claims.ClaimID=items.ClaimID Set claims.SplitFlag=True",
        "Update claims Inner Join items On claims.ClaimID=items.ClaimID Set items.FeeSubm=0",
        "Select * From claims Where DateCreated = #2024/13/45#",
        "Frobnicate patients",
        "Select a Xor b From patients",
    };
    for (const char* s : bad) {
        try {
            // Reaching the next line means the statement was translated, which is recorded as a
            // failure without ending the loop, so the remaining statements are still tried.
            tr(s);
            ADD_FAILURE() << "translated: " << s;
        } catch (const AppError& e) {
            EXPECT_GE(e.number(), 3000) << s;
            // The message must hold the whole statement, not just the part that could not be read.
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(s))) << e.description().toStdString();
        }
    }
    // An impossible date text is refused like the engine's conversion.
    EXPECT_EQ([] {
        // 2024 is a leap year, so February ends on the 29th and the 30th does not exist.
        try { tr("Select * From claims Where DateCreated=DateValue('2024/2/30')"); } catch (const AppError& e) { return e.number(); }
        // Returned when nothing was thrown, so a silent success shows up as 0 instead of the
        // expected error. Both returns must have the same type, hence the L.
        return 0L;
    }(), dao::errTypeMismatch);
}

TEST(JetTranslation, DateTextsOfTheProgram)
{
    // With the year last, the month comes first: 3/5/2024 is 5 March. Two-digit years split
    // between 30 and 31, giving 2030 and 1931. Missing seconds are stored as 00, and a time of
    // midnight is dropped, leaving the date alone.
    struct Case {
        const char* text;
        const char* stored;
    } cases[] = {{"2024/3/5", "2024-03-05"},       {"2024/03/05", "2024-03-05"}, {"2024-03-05", "2024-03-05"},
                 {"2024.03.05", "2024-03-05"},     {"3/5/2024", "2024-03-05"},   {"3/5/30", "2030-03-05"},
                 {"3/5/31", "1931-03-05"},         {"2024/3/5 13:45", "2024-03-05 13:45:00"},
                 {"2024/3/5 1:05:09 PM", "2024-03-05 13:05:09"}, {"2024-03-05 00:00:00", "2024-03-05"}};
    // The stored form runs from year down to second with fixed widths, so comparing two stored
    // texts also compares the dates in time order.
    for (const Case& c : cases) EXPECT_EQ(jet::StorageDate(jet::ParseJetDate(c.text)).toStdString(), std::string(c.stored)) << c.text;
    // Unreadable text gives an invalid value here instead of an exception. 13/45/2024 fails as
    // there is no month 13, and 2024/3 because it has no day.
    for (const char* bad : {"", "2024/2/30", "abc", "13/45/2024", "2024/3"}) EXPECT_FALSE(jet::ParseJetDate(bad).isValid()) << bad;
}
