// Quoting of values and typed search texts, and the statements the
// column-by-column builder composes.
#include "core/modSql.h"

#include <gtest/gtest.h>

namespace {

// Checks the text that the quoting functions and the statement builder produce, without opening a
// database. The quoting tests run tables of typed text and expected result. The builder tests read
// the globals gSqlText, gSqlColumns and gSqlValues between the Begin call and any execution, while
// the parts of a statement are still separate.
TEST(SqlQuoting, QuoteSqlDoublesApostrophesAndSplitsBars)
{
    // Results are fragments meant to stand between quotes the caller adds: a bar closes the
    // literal, adds Chr(124) and opens it again. Apostrophes already doubled are doubled once
    // more, so quoting a text twice changes its value.
    struct Case {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"O'Neil", "O''Neil"},
        {"a|b", "a'+Chr(124)+'b"},
        {"", ""},
        {"''", "''''"},
        {"it's a|b'", "it''s a'+Chr(124)+'b''"},
        {"[x]*?%", "[x]*?%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteSql(QString::fromUtf8(c.text)), QString::fromUtf8(c.quoted)) << c.text;
        EXPECT_EQ(QuoteSqlText(QString::fromUtf8(c.text)), QString::fromUtf8(c.quoted)) << c.text;
    }
}

TEST(SqlQuoting, DoubleApostrophesChangesTheCallersVariable)
{
    QString text = QStringLiteral("''");
    // The argument is changed in place as well as returned, so passing the same variable again
    // would double its apostrophes again.
    EXPECT_EQ(DoubleApostrophes(text), QStringLiteral("''''"));
    EXPECT_EQ(text, QStringLiteral("''''"));

    QString bar = QStringLiteral("a|b");
    EXPECT_EQ(DoubleApostrophes(bar), QStringLiteral("a|b"));  // only apostrophes are touched
}

TEST(SqlQuoting, SearchOperatorAndValue)
{
    // A wildcard outranks a leading sign, and "<>" is no operator: "<>5" splits into "<" and ">5".
    struct Case {
        const char* typed;
        const char* op;
        const char* value;
    } cases[] = {
        {"Smith", "=", "Smith"},
        {"O'N*", " LIKE ", "O''N*"},
        {">=300", ">=", "300"},
        {"<5", "<", "5"},
        {"<>5", "<", ">5"},
        {"Sm?th", " LIKE ", "Sm?th"},
        {"Smi*", " LIKE ", "Smi*"},
        {">=2005/01/01", ">=", "2005/01/01"},
        {"<=9", "<=", "9"},
        {">A", ">", "A"},
        {">Sm*", " LIKE ", "Sm*"},  // the sign is dropped also for a pattern
        {"a[b]", "=", "a'&chr(91)&'b'&chr(93)&'"},
        {"a|b", "=", "a'&chr(124)&'b"},
        {"", "=", ""},
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        // Both functions read the typed text separately and must agree on the sign's length: if
        // one took ">=" and the other only ">", the value would become "=300".
        EXPECT_EQ(SearchOperator(typed), QString::fromUtf8(c.op)) << c.typed;
        EXPECT_EQ(QuoteSearchText(typed), QString::fromUtf8(c.value)) << c.typed;
    }
    EXPECT_EQ(SqlWhere(QStringLiteral("LName"), QStringLiteral("O'N*")), QStringLiteral(" Where LName LIKE 'O''N*'"));
    EXPECT_EQ(SqlWhere(QStringLiteral("PatientID"), QStringLiteral(">=300")),
              QStringLiteral(" Where PatientID>='300'"));
}

TEST(SqlBuilder, InsertLeavesOutEmptyValuesAndKeepsRawOnesBare)
{
    SqlBeginInsert(QStringLiteral("patients"));
    SqlAddValue(QStringLiteral("PatientID"), 12, true);
    SqlAddValue(QStringLiteral("LName"), QuoteSqlText(QStringLiteral("O'Neil")));
    SqlAddValue(QStringLiteral("FName"), QString());
    SqlAddValue(QStringLiteral("Notes"), QVariant());  // Null
    SqlAddValue(QStringLiteral("Flag"), QStringLiteral("True"), true);
    // Zero is not empty: it stays in the insert, quoted as '0' because it was not passed as raw.
    SqlAddValue(QStringLiteral("Status"), 0);
    EXPECT_FALSE(gSqlIsUpdate);
    EXPECT_EQ(gSqlText, QStringLiteral("Insert Into patients"));
    EXPECT_EQ(gSqlColumns, QStringLiteral("PatientID,LName,Flag,Status"));
    EXPECT_EQ(gSqlValues, QStringLiteral("12,'O''Neil',True,'0'"));
}

TEST(SqlBuilder, UpdateWritesNullForEmptyValues)
{
    SqlBeginUpdate(QStringLiteral("patients"));
    SqlAddValue(QStringLiteral("LName"), QStringLiteral("Smith"));
    SqlAddValue(QStringLiteral("FName"), QString());
    SqlAddValue(QStringLiteral("Notes"), QVariant());
    SqlAddValue(QStringLiteral("Flag"), false, true);
    SqlAddValue(QStringLiteral("Status"), 2, true);
    EXPECT_TRUE(gSqlIsUpdate);
    EXPECT_EQ(gSqlText, QStringLiteral("Update patients Set "));
    // An update keeps whole assignments in gSqlColumns and leaves gSqlValues empty; an insert
    // fills both, in the same order.
    EXPECT_EQ(gSqlColumns, QStringLiteral("LName='Smith',FName=NULL,Notes=NULL,Flag=False,Status=2"));
    EXPECT_TRUE(gSqlValues.isEmpty());
}

TEST(SqlBuilder, BeginDiscardsTheStatementBuiltBefore)
{
    SqlBeginUpdate(QStringLiteral("claims"));
    SqlAddValue(QStringLiteral("RA"), QStringLiteral("x"));
    SqlBeginInsert(QStringLiteral("items"));
    // If Begin did not clear this, RA='x' from the abandoned update would end up in the column
    // list of the insert.
    EXPECT_TRUE(gSqlColumns.isEmpty());
    EXPECT_TRUE(gSqlValues.isEmpty());
    EXPECT_EQ(gSqlText, QStringLiteral("Insert Into items"));
}

}  // namespace
