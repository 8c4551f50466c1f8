// Lists read as texts in one pass must show exactly what a result set read
// cell by cell through FieldText shows, for every kind of column and value.
#include "core/Conversions.h"
#include "platform/db/TextRows.h"
#include "tests/platform/db_support.h"

#include <QDate>
#include <sqlite3.h>

namespace {

class TextRowsTest : public DbTest {
protected:
    // What a list showed before: each field of a result set through FieldText.
    dao::TextRows throughRecordset(const QString& sql)
    {
        dao::TextRows out;
        auto rs = db->OpenRecordset(sql, dao::dbOpenForwardOnly);
        for (int c = 0; c < rs->FieldCount(); ++c) out.names.append(rs->FieldInfo(c).Name);
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int c = 0; c < rs->FieldCount(); ++c) cells.append(FieldText(rs->Fields(c)));
            out.rows.push_back(cells);
        }
        return out;
    }
    void expectSameTexts(const QString& sql, size_t rows)
    {
        const dao::TextRows expected = throughRecordset(sql);
        const dao::TextRows read = ReadTexts(*db, sql, FieldText);
        EXPECT_EQ(read.names, expected.names) << sql.toStdString();
        ASSERT_EQ(read.rows.size(), rows) << sql.toStdString();
        ASSERT_EQ(expected.rows.size(), rows);
        for (size_t r = 0; r < rows; ++r)
            EXPECT_EQ(read.rows[r], expected.rows[r]) << "row " << r << " of " << sql.toStdString();
    }
    // Values stored as the engine keeps them, past the layer's conversions.
    void rawExec(const char* sql) { ASSERT_EQ(sqlite3_exec(db->impl()->db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
};

TEST_F(TextRowsTest, EveryKindOfColumnAndValueReadsAsFieldTextShowsIt)
{
    exec("Create Table kinds (K Long Constraint K_PK Primary Key, T Text(20), M Memo, L Long, I Integer, B Byte, "
         "S Single, D Double, C Currency, Dt DateTime, Y YesNo)");
    // Null in every column; ordinary values; the edges of each kind.
    exec("Insert Into kinds (K) Values (1)");
    exec("Insert Into kinds Values (2, 'O''Hara', 'a memo', 42, -7, 255, 1.5, 0.1, 12.5, #2026/12/5#, True)");
    exec("Insert Into kinds Values (3, '', 'Ünïcödé ✓', 2147483647, 0, 0, -2.5, 1E+21, 1234567.891, "
         "#2026/1/9 13:45:10#, False)");
    exec("Insert Into kinds Values (4, '  padded  ', '', -2147483648, 32767, 1, 3, 0.000001, -0.005, #1899/12/30#, "
         "True)");
    // What another program may have left: numbers in a text column, texts in
    // number, money, Yes/No and date columns, a fraction in a Long, a number
    // in a date column, a time alone.
    rawExec("Insert Into kinds Values (5, 12, 3.25, '12abc', 2.5, 'x', '1.5', 'y', 'abc', 'not a date', 'yes')");
    rawExec("Insert Into kinds Values (6, 'x', 'y', 3.5, 9000000000, 7, 2, 5, 7, 45000, 1)");
    rawExec("Insert Into kinds Values (7, 't', 'm', 1, 1, 1, 1, 1, 1, '2026-02-03', 0)");
    rawExec("Insert Into kinds Values (8, 't', 'm', 1, 1, 1, 1, 1, 1, '13:45:00', -1)");
    rawExec("Insert Into kinds Values (9, 't', 'm', 1, 1, 1, 1, 1, 1, x'00ff', x'01')");
    expectSameTexts("Select * From kinds Order By K", 9);
    // Expressions: typed by the statement (money, dates) or by their values.
    expectSameTexts("Select K, Format(C,'Currency') As Fee, T+', '+M As Name, L*2, D/4, DateValue('2024/3/5') As Dv, "
                    "Null As Nothing, IIf(Y,'Y','N') As YN, K & '' As KText From kinds Where K<=4 Order By K",
                    4);
    expectSameTexts("Select Sum(C), Count(*), Max(Dt) From kinds Where K<=4", 1);
    expectSameTexts("Select T From kinds Where K=0", 0);
}

TEST_F(TextRowsTest, ManyRowsOfRepeatedDatesAndAmountsKeepEveryCellsOwnText)
{
    // More rows than a result set reads at once, with the few hundred dates
    // and amounts of a practice recurring out of order, so that texts made
    // once and reused must still belong to their own cell.
    exec("Create Table items (ClaimID Long, ItemID Long, ServiceDate DateTime, FeeSubm Currency, FeePaid Currency, "
         "Status Integer, Paid YesNo, Code Text(5))");
    const QDate first(2024, 1, 1);
    db->BeginTrans();
    for (int i = 1; i <= 3000; ++i) {
        QVariant paid = i % 7 == 0 ? QVariant() : QVariant((i * 31 % 500) / 4.0);
        db->Execute("Insert Into items Values (?, ?, ?, ?, ?, ?, ?, ?)",
                    {i / 4, i % 4, first.addDays(i * 7919 % 700), (i * 13 % 900) / 4.0 + 0.01, paid, i % 3,
                     i % 2 == 0, QStringLiteral("A%1").arg(i % 50, 3, 10, QLatin1Char('0'))},
                    dao::dbFailOnError);
    }
    db->CommitTrans();
    expectSameTexts("Select ClaimID, ItemID, ServiceDate, FeeSubm, Format(FeePaid,'Currency') As Paid, Status, Paid, "
                    "Code From items Order By ItemID, ServiceDate Desc, ClaimID",
                    3000);
}

TEST_F(TextRowsTest, FailuresRaiseWhatOpeningTheResultSetRaises)
{
    exec("Create Table t (K Long, V Text(10))");
    exec("Insert Into t Values (1, 'a')");
    exec("Insert Into t Values (2, '7')");
    const QString statements[] = {
        "Select NoSuchColumn From t",
        "Select * From NoSuchTable",
        "Select K From t Where",
        "Delete From t",
        "Select K, CLng(V) From t Order By K Desc",  // fails on its second row
    };
    for (const QString& sql : statements) {
        const long expected = errorOf([&] { db->OpenRecordset(sql, dao::dbOpenForwardOnly); });
        EXPECT_NE(expected, 0) << sql.toStdString();
        EXPECT_EQ(errorOf([&] { ReadTexts(*db, sql, FieldText); }), expected) << sql.toStdString();
    }
    // The statement that failed half-way runs again from its start.
    exec("Update t Set V='5' Where K=1");
    const dao::TextRows rows = ReadTexts(*db, "Select K, CLng(V) From t Order By K Desc", FieldText);
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0], QStringList({"2", "7"}));
    EXPECT_EQ(rows.rows[1], QStringList({"1", "5"}));
}

TEST_F(TextRowsTest, AStatementMadeBeforeAnotherWorkstationChangedTheTableIsMadeAgain)
{
    exec("Create Table t (K Long, V Text(10))");
    exec("Insert Into t Values (1, 'a')");
    EXPECT_EQ(ReadTexts(*db, "Select * From t", FieldText).names, QStringList({"K", "V"}));
    auto other = dao::Database::Open(dbPath);
    other->Execute("Alter Table t Add W Long", dao::dbFailOnError);
    other->Execute("Update t Set W=5", dao::dbFailOnError);
    other->Close();
    const dao::TextRows rows = ReadTexts(*db, "Select * From t", FieldText);
    EXPECT_EQ(rows.names, QStringList({"K", "V", "W"}));
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0], QStringList({"1", "a", "5"}));
}

TEST_F(TextRowsTest, SummedColumnsTotalAsSumAndCountOverTheSameRows)
{
    exec("Create Table m (K Long, A Currency, B Currency)");
    struct Case {
        const char* what;
        std::vector<const char*> values;  // "A, B" of each row, as the engine stores them
        bool summed;                      // false: Sum raises, the totals are left to it
    };
    const Case cases[] = {
        {"no rows", {}, true},
        {"only Null", {"Null, Null", "Null, Null"}, true},
        {"fractions, whole numbers, numeric text",
         {"12.5, 0.1", "0.2, Null", "3, -0.005", "'7.25', 1E-4", "Null, 0", "-1234567.8912, 2"},
         true},
        {"a text that is no amount", {"1, 2", "'abc', 3"}, false},
        {"a total out of range", {"900000000000000, 1", "900000000000000, 1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rawExec("Delete From m");
        int k = 0;
        for (const char* v : c.values)
            rawExec(QStringLiteral("Insert Into m Values (%1, %2)").arg(++k).arg(QLatin1String(v)).toUtf8().constData());
        const dao::TextRows read = ReadTexts(*db, "Select K, A, B From m Order By K", FieldText, 2);
        EXPECT_EQ(read.names, QStringList({"K"}));
        ASSERT_EQ(read.rows.size(), c.values.size());
        for (size_t r = 0; r < read.rows.size(); ++r)
            EXPECT_EQ(read.rows[r], QStringList({QString::number(r + 1)}));
        const QString totals = "Select Sum(A), Count(A), Sum(B), Count(B) From m";
        if (!c.summed) {
            EXPECT_TRUE(read.totals.empty());
            EXPECT_NE(errorOf([&] { db->OpenRecordset(totals, dao::dbOpenForwardOnly); }), 0);
            continue;
        }
        ASSERT_EQ(read.totals.size(), 2u);
        auto rs = db->OpenRecordset(totals, dao::dbOpenForwardOnly);
        for (int col = 0; col < 2; ++col) {
            const QVariant sum = rs->Fields(2 * col);
            EXPECT_EQ(read.totals[size_t(col)].sum.typeId(), sum.typeId()) << col;
            EXPECT_EQ(read.totals[size_t(col)].sum, sum) << col;
            EXPECT_EQ(read.totals[size_t(col)].count, rs->Fields(2 * col + 1).toLongLong()) << col;
        }
    }
}

}  // namespace
