/*
 * Tests the code tables and the functions that work on them straight against the database, without
 * any window. It covers the column layout and keys, the numbering of new direct codes, the rule of
 * one default per table and the texts shown for stored values. The usual path is to write rows
 * with SQL, call one function and compare its result, the rows or the remembered default. Quick
 * codes and city codes follow the same default rules, so they are described as data and run
 * through the same tests.
 */
#include "core/Conversions.h"
#include "platform/Currency.h"
#include "tests/reference/CodesFixture.h"

#include <QDate>
#include <functional>

namespace {

// --- the tables as the template holds them ------------------------------------------------

// "name type" per column, in table order; the order is part of the format
// (lists, editors and the shipped value lists go by position). Whole
// numbers of either width are "Number".
QStringList TableColumns(const QString& table)
{
    QStringList columns;
    for (const dao::Field& f : gMainDb->TableDefs(table).Fields) {
        // Both integer types give "Number", so a change of width goes unnoticed here. Only text
        // fields carry their size, as in "ServiceCode Text(5)" next to "FeeGeneral Currency".
        const bool whole = f.Type == dao::dbInteger || f.Type == dao::dbLong;
        columns << f.Name + QLatin1Char(' ') + (whole ? QStringLiteral("Number") : f.TypeName()) +
                       (f.Type == dao::dbText ? QStringLiteral("(%1)").arg(f.Size) : QString());
    }
    return columns;
}

TEST_F(CodesTest, TheElevenCodeTablesKeepTheirColumnOrderTypesAndKeys)
{
    // An empty key means that the table has no primary key, so the database itself does not keep
    // equal codes out of it.
    const struct {
        const char* table;
        const char* key;
        const char* columns;
    } tables[] = {
        {"servicecodes", "ServiceCode",
         "ServiceCode Text(5),Description Text(255),FeeGeneral Currency,FeeAssistant Currency,UnitsAssistant Number,"
         "FeeSpecialist Currency,FeeAna Currency,UnitsAna Number,FeeNonAna Currency,UnitsNonAna Number,"
         "ReqDiagCode YesNo,ReqRefDoctor YesNo,ReqFacilityNum YesNo,ReqAdmitDate YesNo,ReqManualReview YesNo,"
         "DateStart DateTime,DateTerm DateTime,SpecCode Text(2),InterVal Text(8),MinimumAge Number,"
         "MaximumAge Number,Sex Text(1),Modifier YesNo,Q200Flag YesNo,Prereq Text(200),MinAge2 Number,MaxAge2 Number,"
         "MinAge3 Number,MaxAge3 Number,KeyWords Number"},
        {"servicecodesdirect", "ServiceCode", "ServiceCode Text(5),Description Text(50),Fee Currency"},
        {"diagcodes", "", "DiagCode Text(4),Description Text(200)"},
        {"quickservcodes", "",
         "QuickCode Text(5),Code Text(29),DiagCode Text(4),FeePercent Number,IsDefault Text(1),Description Text(50),"
         "NumServ Number,Colour Text(20),length Number,NumServString Text(50)"},
        {"quickdiagcodes", "", "QuickCode Text(5),DiagCode Text(4)"},
        {"quickfaccodes", "", "QuickCode Text(3),FacilityNum Text(4),Description Text(30)"},
        {"quickcitycodes", "", "QuickCode Text(3),City Text(30),PhoneArea Text(3),IsDefault Text(1)"},
        {"provincodes", "ProvinCode", "ProvinCode Text(2),ProvName Text(30),Format Number"},
        {"speccodes", "SpecCode", "SpecCode Text(2),Description Text(80)"},
        {"mohoffices", "MOHOffice", "MOHOffice Text(1),ClaimCard Text(1),City Text(30)"},
        // The ministry's longest explanations need the wider column.
        {"ExplCodes", "ExplCode", "ExplCode Text(2),Section Text(60),Description Text(255)"},
    };
    for (const auto& t : tables) {
        const QString table = QString::fromLatin1(t.table);
        // Comparing the whole table as one string makes a moved, renamed, added or resized column
        // fail alike.
        EXPECT_EQ(TableColumns(table).join(QLatin1Char(',')).toStdString(), std::string(t.columns)) << t.table;
        EXPECT_EQ(gMainDb->TableDefs(table).PrimaryKey.join(QLatin1Char(',')), QString::fromLatin1(t.key)) << t.table;
    }
}

// --- new direct codes -------------------------------------------------------------------------

TEST_F(CodesTest, NewDirectCodeIsTheHighestPlusOneInFiveDigits)
{
    // The highest code counts, not the last one stored: 00007 followed by 00001 still gives 00008.
    // An empty table starts at 00001, and 09999 carries over to 10000 within the five digits.
    const struct {
        QStringList stored;
        const char* next;
    } cases[] = {
        {{}, "00001"},
        {{"00001", "00007"}, "00008"},
        {{"00007", "00001"}, "00008"},
        {{"00009", "00010", "00002"}, "00011"},
        {{"09999"}, "10000"},
    };
    for (const auto& c : cases) {
        // Empties the table, or codes left by the previous case would raise the highest one.
        exec(QStringLiteral("Delete From servicecodesdirect"));
        for (const QString& code : c.stored)
            exec(QStringLiteral("Insert Into servicecodesdirect (ServiceCode, Description, Fee) Values ('%1', 'x', 1)")
                     .arg(code));
        EXPECT_EQ(NextDirectCode(), QString::fromLatin1(c.next)) << c.stored.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(CodesTest, NewDirectCodeNeedsTheDatabase)
{
    CloseMainDatabase();
    // Without a database the call has to throw. Returning "00001" would look like the answer for
    // an empty table.
    EXPECT_THROW(NextDirectCode(), AppError);
}

// --- the single default ----------------------------------------------------------------------

struct DefaultRule {
    const char* table;
    const char* insertDefault;  // %1 the code, %2 "Y" or "N"
    // Called with the new default's code before its row is written: it takes the mark off the
    // other rows and remembers the code.
    std::function<void(const QString&)> make;
    std::function<QString()> read;
    // Points at the program's own remembered default, so the tests read and set the real variable,
    // not a copy.
    QString* global;
};

// Adding an entry here puts another table through all the default tests, provided it has the
// QuickCode and IsDefault columns that their queries use.
std::vector<DefaultRule> DefaultRules()
{
    return {
        {"quickservcodes", "Insert Into quickservcodes (QuickCode, Code, IsDefault) Values ('%1', 'A007A', '%2')",
         MakeDefaultQuickCode, ReadDefaultQuickCode, &gDefaultQuickCode},
        {"quickcitycodes", "Insert Into quickcitycodes (QuickCode, City, IsDefault) Values ('%1', 'Kingston', '%2')",
         MakeDefaultCityCode, ReadDefaultCityCode, &gDefaultCityCode},
    };
}

TEST_F(CodesTest, AddingADefaultLeavesExactlyOneDefault)
{
    for (const DefaultRule& rule : DefaultRules()) {
        const QString table = QString::fromLatin1(rule.table);
        auto insert = [&](const QString& code, const char* flag) {
            exec(QString::fromLatin1(rule.insertDefault).arg(code, QString::fromLatin1(flag)));
        };
        const QString defaults = QStringLiteral("Select QuickCode From ") + table + QStringLiteral(" Where IsDefault='Y'");

        // No default yet: nothing else changes.
        insert(QStringLiteral("K1"), "N");
        // K2 has no row yet. The call only prepares the table and the remembered code; the insert
        // that follows brings the mark with it.
        rule.make(QStringLiteral("K2"));
        insert(QStringLiteral("K2"), "Y");
        EXPECT_EQ(column(defaults), QStringList{QStringLiteral("K2")}) << rule.table;
        EXPECT_EQ(column(QStringLiteral("Select IsDefault From ") + table + QStringLiteral(" Where QuickCode='K1'")),
                  QStringList{QStringLiteral("N")});
        EXPECT_EQ(*rule.global, QStringLiteral("K2"));

        // Another default: the new one is the only one.
        rule.make(QStringLiteral("K3"));
        insert(QStringLiteral("K3"), "Y");
        EXPECT_EQ(column(defaults), QStringList{QStringLiteral("K3")}) << rule.table;
        EXPECT_EQ(*rule.global, QStringLiteral("K3"));
        // Three inserts and three rows: changing the default neither adds nor removes any.
        EXPECT_EQ(count(table), 3);
    }
}

TEST_F(CodesTest, TheDefaultReadIsTheFirstMarkedRowOrNone)
{
    for (const DefaultRule& rule : DefaultRules()) {
        auto insert = [&](const QString& code, const char* flag) {
            exec(QString::fromLatin1(rule.insertDefault).arg(code, QString::fromLatin1(flag)));
        };
        // An empty table and a table without a marked row both give an empty string, not an error.
        EXPECT_EQ(rule.read(), QString()) << rule.table;
        insert(QStringLiteral("K1"), "N");
        EXPECT_EQ(rule.read(), QString()) << rule.table;
        // Two marked rows (an edit can make a second one): the first read wins.
        insert(QStringLiteral("K2"), "Y");
        insert(QStringLiteral("K3"), "Y");
        EXPECT_EQ(rule.read(), QStringLiteral("K2")) << rule.table;
    }
}

TEST_F(CodesTest, AFailedDefaultChangeKeepsTheRememberedDefault)
{
    for (const DefaultRule& rule : DefaultRules()) {
        *rule.global = QStringLiteral("OLD");
        // Without its table the update has to fail. The remembered code may change only after the
        // update has succeeded, so "OLD" must still be there afterwards.
        exec(QStringLiteral("Drop Table ") + QString::fromLatin1(rule.table));
        EXPECT_THROW(rule.make(QStringLiteral("NEW")), AppError) << rule.table;
        EXPECT_EQ(*rule.global, QStringLiteral("OLD"));
    }
}

// --- list texts ---------------------------------------------------------------------------

TEST_F(CodesTest, ListTextsOfStoredValues)
{
    // FeeNonAna and DateStart are left out of the insert and so are Null, while FeeAna is a stored
    // 0. The cases below need this difference.
    exec(QStringLiteral("Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeAssistant, UnitsAssistant, "
                        "FeeSpecialist, FeeAna, ReqDiagCode, ReqRefDoctor, DateTerm, MaximumAge) "
                        "Values ('A007', 'Intermediate assessment', 33.7, -20, 4, 0.0001, 0, True, False, "
                        "#1980/01/01#, 999)"));
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From servicecodes"), dao::dbOpenSnapshot);
    // Fees show at least two decimals, so 33.7 becomes "33.70", but further ones are not rounded
    // away. Null gives an empty text and a stored zero gives "0.00", so the two can be told apart
    // in a list. Whole numbers get no decimals.
    const struct {
        const char* field;
        QString text;
    } cases[] = {
        {"ServiceCode", QStringLiteral("A007")},
        {"Description", QStringLiteral("Intermediate assessment")},
        {"FeeGeneral", QStringLiteral("33.70")},
        {"FeeAssistant", QStringLiteral("-20.00")},
        {"FeeSpecialist", QStringLiteral("0.0001")},  // every decimal kept, so nothing is lost on the way back
        {"FeeAna", QStringLiteral("0.00")},
        {"FeeNonAna", QString()},
        {"UnitsAssistant", QStringLiteral("4")},
        {"ReqDiagCode", QStringLiteral("True")},
        {"ReqRefDoctor", QStringLiteral("False")},
        {"DateTerm", FormatShortDate(QDate(1980, 1, 1))},
        {"DateStart", QString()},
        {"MaximumAge", QStringLiteral("999")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodeCellText(rs->Fields(QString::fromLatin1(c.field))), c.text) << c.field;
}

}  // namespace
