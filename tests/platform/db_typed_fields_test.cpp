// The typed readers of a result set (FieldIsNull, FieldInteger, FieldText,
// FieldDate) give what Fields gives for every kind of column and value, read
// before or after Fields, in a short and a long set and while editing.
#include "tests/platform/db_support.h"

#include <sqlite3.h>

namespace {

// What the typed readers must give, worked out from Fields.
struct Expected {
    bool isNull;
    QString text;
    std::optional<qint64> integer;
    std::optional<QDate> date;
};

Expected expectedOf(const QVariant& v)
{
    Expected e{v.isNull(), v.toString(), std::nullopt, std::nullopt};
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        e.integer = v.toLongLong();
    if (v.typeId() == QMetaType::QDate)
        e.date = v.toDate();
    return e;
}

// Every column of the current row: the typed readers first (or Fields
// first), then the other; both must agree.
void expectRowAgrees(dao::Recordset& rs, bool typedFirst, const QString& where)
{
    for (int i = 0; i < rs.FieldCount(); ++i) {
        SCOPED_TRACE((where + " column %1").arg(i).toStdString());
        std::optional<Expected> before;
        if (!typedFirst)
            before = expectedOf(rs.Fields(i));
        const bool isNull = rs.FieldIsNull(i);
        const QString text = rs.FieldText(i);
        const std::optional<qint64> integer = rs.FieldInteger(i);
        const std::optional<QDate> date = rs.FieldDate(i);
        const std::optional<QByteArrayView> bytes = rs.FieldTextBytes(i);
        const Expected e = before ? *before : expectedOf(rs.Fields(i));
        EXPECT_EQ(isNull, e.isNull);
        EXPECT_EQ(text, e.text);
        EXPECT_EQ(text.isNull(), e.text.isNull());
        EXPECT_EQ(integer, e.integer);
        EXPECT_EQ(date, e.date);
        if (bytes) {
            EXPECT_EQ(QString::fromUtf8(bytes->data(), bytes->size()), e.text);
            EXPECT_FALSE(e.text.isNull());
        }
    }
}

}  // namespace

class TypedFieldsTest : public DbTest {
protected:
    void makeTable()
    {
        exec("Create Table vals (ID Long Constraint ID_PK Primary Key, T Text(20), M Memo, L Long, D Double, C Currency, "
             "W DateTime, Y YesNo)");
        exec("Insert Into vals Values (1, 'abc', 'memo text', 7, 2.5, 12.34, #2024/1/2#, True)");
        exec("Insert Into vals Values (2, '', '', -2147483648, -0.5, 0, #2024/1/2 13:45:00#, False)");
        exec("Insert Into vals (ID) Values (3)");
        exec("Insert Into vals Values (4, 'Élan ünïcode', 'x', 2147483647, 1e300, -5.5, #1899/12/30#, True)");
        // A blank text, a whole number beyond 32 bits and a date before 1900,
        // written by the engine's own statement.
        sqlite3* raw = db->impl()->db;
        ASSERT_EQ(sqlite3_exec(raw, "INSERT INTO vals (ID, T, M, L, W) VALUES (5, '   ', NULL, 9007199254740993, '1850-07-01')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Also the columns of a join that finds no row.
        exec("Create Table other (ID Long, N Long)");
    }
    static constexpr const char* kSelect =
        "Select v.ID, T, M, L, D, C, W, Y, L + 1 As Sum1, T & 'x' As Joined, Null As Nothing, DateValue('2024/3/4') As Day, "
        "o.N From vals As v Left Join other As o On v.ID = o.ID Order By v.ID";
};

TEST_F(TypedFieldsTest, EveryKindOfColumnReadsAsFieldsReadsIt)
{
    makeTable();
    for (const int type : {dao::dbOpenForwardOnly, dao::dbOpenSnapshot, dao::dbOpenDynaset})
        for (const bool typedFirst : {true, false}) {
            auto rs = db->OpenRecordset(QString::fromLatin1(kSelect), type);
            int rows = 0;
            for (; !rs->EOF_(); rs->MoveNext(), ++rows)
                expectRowAgrees(*rs, typedFirst, QStringLiteral("type %1 typed first %2 row %3").arg(type).arg(typedFirst).arg(rows));
            EXPECT_EQ(rows, 5);
        }
}

// The values themselves, for the cases the readers answer without Fields.
TEST_F(TypedFieldsTest, KnownValuesReadAsStored)
{
    makeTable();
    auto rs = db->OpenRecordset(QStringLiteral("Select T, L, W, D, M From vals Where ID = 1 Or ID = 2 Or ID = 3 Order By ID"),
                                dao::dbOpenForwardOnly);
    EXPECT_EQ(rs->FieldText(0), "abc");
    EXPECT_EQ(rs->FieldTextBytes(0), QByteArrayView("abc"));
    EXPECT_EQ(rs->FieldTextBytes(1), std::nullopt);  // a number
    EXPECT_EQ(rs->FieldTextBytes(2), std::nullopt);  // a date
    EXPECT_EQ(rs->FieldInteger(1), 7);
    EXPECT_EQ(rs->FieldDate(2), QDate(2024, 1, 2));
    EXPECT_EQ(rs->FieldInteger(3), std::nullopt);  // a Double
    EXPECT_EQ(rs->FieldText(3), "2.5");
    EXPECT_FALSE(rs->FieldIsNull(0));
    rs->MoveNext();
    EXPECT_EQ(rs->FieldText(0), "");
    EXPECT_FALSE(rs->FieldText(0).isNull());
    ASSERT_TRUE(rs->FieldTextBytes(0));
    EXPECT_TRUE(rs->FieldTextBytes(0)->isEmpty());
    EXPECT_FALSE(rs->FieldIsNull(0));
    EXPECT_EQ(rs->FieldInteger(1), -2147483648LL);
    EXPECT_EQ(rs->FieldDate(2), std::nullopt);  // a time of day
    rs->MoveNext();
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(rs->FieldIsNull(i));
        EXPECT_TRUE(rs->FieldText(i).isNull());
        EXPECT_EQ(rs->FieldInteger(i), std::nullopt);
        EXPECT_EQ(rs->FieldDate(i), std::nullopt);
        EXPECT_EQ(rs->FieldTextBytes(i), std::nullopt);
    }
}

// More rows than are read at once: the later ones come from the copy of the
// result, page by page.
TEST_F(TypedFieldsTest, LongSetsReadAsFieldsReadsThem)
{
    exec("Create Table many (N Long, T Text(10), W DateTime)");
    db->BeginTrans();
    for (int n = 0; n < 4500; ++n)
        db->Execute(QStringLiteral("Insert Into many Values (?, ?, ?)"),
                    {n, n % 3 ? QVariant(QString::number(n)) : QVariant(), QDate(2024, 1, 1).addDays(n % 400)}, dao::dbFailOnError);
    db->CommitTrans();
    auto rs = db->OpenRecordset(QStringLiteral("Select N, T, W From many Order By N"), dao::dbOpenForwardOnly);
    int n = 0;
    for (; !rs->EOF_(); rs->MoveNext(), ++n) {
        ASSERT_EQ(rs->FieldInteger(0), n);
        ASSERT_EQ(rs->FieldIsNull(1), n % 3 == 0);
        ASSERT_EQ(rs->FieldText(1), n % 3 ? QString::number(n) : QString());
        ASSERT_EQ(rs->FieldDate(2), QDate(2024, 1, 1).addDays(n % 400));
    }
    EXPECT_EQ(n, 4500);
}

// While a row is edited or added, the readers give the values set, as Fields does.
TEST_F(TypedFieldsTest, EditedAndAddedRowsReadTheirNewValues)
{
    makeTable();
    auto rs = db->OpenRecordset(QStringLiteral("Select ID, T, L, W From vals Order By ID"), dao::dbOpenDynaset);
    rs->Edit();
    rs->SetField(1, QStringLiteral("changed"));
    rs->SetField(2, QVariant());
    rs->SetField(3, QDate(2020, 5, 6));
    EXPECT_EQ(rs->FieldText(1), "changed");
    EXPECT_EQ(rs->FieldTextBytes(1), std::nullopt);
    EXPECT_TRUE(rs->FieldIsNull(2));
    EXPECT_EQ(rs->FieldInteger(2), std::nullopt);
    EXPECT_EQ(rs->FieldDate(3), QDate(2020, 5, 6));
    expectRowAgrees(*rs, true, QStringLiteral("edited"));
    rs->CancelUpdate();
    EXPECT_EQ(rs->FieldText(1), "abc");
    EXPECT_EQ(rs->FieldInteger(2), 7);
    rs->AddNew();
    rs->SetField(0, 99);
    EXPECT_EQ(rs->FieldInteger(0), 99);
    EXPECT_TRUE(rs->FieldIsNull(1));
    expectRowAgrees(*rs, false, QStringLiteral("added"));
    rs->CancelUpdate();
}

// The errors Fields raises: an unknown position, no current row, a closed set.
TEST_F(TypedFieldsTest, ReadersRaiseWhatFieldsRaises)
{
    makeTable();
    auto rs = db->OpenRecordset(QStringLiteral("Select ID, T From vals Where ID = 1"), dao::dbOpenForwardOnly);
    const std::vector<std::function<void(int)>> readers = {
        [&](int i) { (void)rs->FieldIsNull(i); },
        [&](int i) { (void)rs->FieldInteger(i); },
        [&](int i) { (void)rs->FieldText(i); },
        [&](int i) { (void)rs->FieldDate(i); },
        [&](int i) { (void)rs->FieldTextBytes(i); },
    };
    for (const auto& read : readers) {
        EXPECT_EQ(errorOf([&] { read(2); }), dao::errItemNotFound);
        EXPECT_EQ(errorOf([&] { read(-1); }), dao::errItemNotFound);
    }
    rs->MoveNext();
    ASSERT_TRUE(rs->EOF_());
    for (const auto& read : readers)
        EXPECT_EQ(errorOf([&] { read(0); }), dao::errNoCurrentRecord);
    rs->Close();
    for (const auto& read : readers)
        EXPECT_EQ(errorOf([&] { read(0); }), dao::errObjectInvalid);
}
