#include "platform/db/DbInternal.h"
#include "platform/db/JetFunctions.h"
#include "tests/platform/db_support.h"

namespace {

QStringList columnTexts(dao::Recordset& rs, const QString& name)
{
    QStringList out;
    for (; !rs.EOF_(); rs.MoveNext()) out << rs.Fields(name).toString();
    return out;
}

}  // namespace

// A plain prefix pattern runs as a range over the column's index; it must
// find exactly the rows the pattern matches, whatever the letters.
TEST_F(DbTest, PrefixLikeFindsExactlyWhatThePatternMatches)
{
    makePatients();
    exec("Create Index idxLName On patients (LName)");
    const QString names[] = {
        "Smith", "SMYTHE", "smal", "Sm", "S", "Sn", "Sl", "Sm ", "Smith  ", " Smith", "Émile", "émilie", "Emile",
        QString::fromUtf8("\u212Aelvin"),  // Kelvin sign, folds to "k"
        "kilo", QString::fromUtf8("\u017Fam"),  // long s, folds to "s"
        QString::fromUtf8("D\u0177lan"), QString::fromUtf8("D\u0178lan"), QString::fromUtf8("D\u00FFlan"), "Dz",
        QString::fromUtf8("a\x1F") + "b", "a", "a b", QString::fromUtf8("\U00010400x"), QString::fromUtf8("\U00010428x"),
        "", "50%", "O'Neil", "ab",
    };
    int id = 1;
    for (const QString& n : names)
        db->Execute("Insert Into patients (PatientID, LName) Values (?, ?)", {id++, n}, dao::dbFailOnError);
    db->Execute("Insert Into patients (PatientID, LName) Values (?, ?)", {id++, QVariant()}, dao::dbFailOnError);

    // Each pattern as Jet text: a literal (with Chr() for what cannot be typed).
    const struct {
        const char* literal;
        QString pattern;
    } cases[] = {
        {"'Sm*'", "Sm*"},
        {"'sM*'", "sM*"},
        {"'S*'", "S*"},
        {"'É*'", QString::fromUtf8("É*")},
        {"'émile*'", QString::fromUtf8("émile*")},
        {"'k*'", "k*"},
        {"'s*'", "s*"},
        {"'D' & ChrW(375) & '*'", QString::fromUtf8("D\u0177*")},  // ŷ: the next letter, Ÿ, folds below it
        {"'a' & Chr(31) & '*'", QString::fromUtf8("a\x1F*")},       // the next character is a blank
        {"'O''N*'", "O'N*"},
        {"'5*'", "5*"},
    };
    for (const auto& c : cases) {
        QStringList expected;
        for (const QString& n : names)
            if (JetLikeMatch(c.pattern, n) == 1) expected << n;
        const QString where = QStringLiteral(" From patients Where LName Like %1").arg(QString::fromUtf8(c.literal));
        auto rs = db->OpenRecordset("Select LName" + where + " Order By PatientID", dao::dbOpenSnapshot);
        EXPECT_EQ(columnTexts(*rs, "LName"), expected) << c.literal;
        // Not Like takes the rest, but for Null
        const QVariant rest = scalar(QStringLiteral("Select Count(*) From patients Where LName Not Like %1").arg(QString::fromUtf8(c.literal)));
        EXPECT_EQ(rest.toInt(), int(std::size(names)) - int(expected.size())) << c.literal;
    }

    // The range is served by the index.
    jet::Options o;
    const QString sql = db->impl()->translate("Select * From patients Where LName Like 'Sm*'", o).sql;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db->impl()->db, ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData(), -1, &st, nullptr), SQLITE_OK);
    QString plan;
    while (sqlite3_step(st) == SQLITE_ROW) plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    EXPECT_TRUE(plan.contains("USING INDEX idxLName")) << plan.toStdString();
}

// Rows are kept as SQLite gives them and converted when a field is read:
// the values must be those an immediate conversion gives, read once or twice.
TEST_F(DbTest, FieldsReadLateKeepTheirTypesAndValues)
{
    exec("Create Table t (K Long, T Text(20), M Memo, D Double, C Currency, W DateTime, B YesNo, X Text(10))");
    exec("Insert Into t (K, T, M, D, C, W, B) Values (1, '', 'memo text', 2.5, 12.34, #2024-03-05#, True)");
    exec("Insert Into t (K, T, W, B) Values (2, Null, '2024/3/5 13:45', False)");
    db->Execute("Insert Into t (K, T, X) Values (?, ?, ?)", {3, QString::fromUtf8("Côté"), QByteArray("raw")}, dao::dbFailOnError);
    auto rs = db->OpenRecordset("Select *, K * 2 As Twice From t Order By K", dao::dbOpenSnapshot);
    for (int pass = 0; pass < 2; ++pass) {
        rs->MoveFirst();
        EXPECT_EQ(rs->Fields("K").metaType().id(), QMetaType::Int);
        EXPECT_TRUE(rs->Fields("T").toString().isEmpty());
        EXPECT_FALSE(rs->Fields("T").toString().isNull());  // an empty text is not Null
        EXPECT_FALSE(rs->Fields("T").isNull());
        EXPECT_EQ(rs->Fields("M").toString(), "memo text");
        EXPECT_EQ(rs->Fields("D").toDouble(), 2.5);
        EXPECT_EQ(rs->Fields("C").value<Currency>(), Currency::fromCents(1234));
        EXPECT_EQ(rs->Fields("W").metaType().id(), QMetaType::QDate);
        EXPECT_EQ(rs->Fields("W").toDate(), QDate(2024, 3, 5));
        EXPECT_EQ(rs->Fields("B").toBool(), true);
        EXPECT_EQ(rs->Fields("Twice").toInt(), 2);
        EXPECT_EQ(rs->FieldInfo(rs->FieldIndex("Twice")).Type, dao::dbLong);
        rs->MoveNext();
        EXPECT_TRUE(rs->Fields("T").isNull());
        EXPECT_EQ(rs->Fields("W").toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(13, 45)));
        EXPECT_EQ(rs->Fields("B").toBool(), false);
        rs->MoveNext();
        EXPECT_EQ(rs->Fields("t").toString(), QString::fromUtf8("Côté"));  // any case
        EXPECT_EQ(rs->Fields("X").toString(), "raw");
    }
}

// Column descriptions are kept with the statement and follow schema
// changes, made here or by another connection.
TEST_F(DbTest, RepeatedOpenFollowsSchemaChanges)
{
    exec("Create Table t (A Long, B Text(5))");
    exec("Insert Into t (A, B) Values (1, 'x')");
    const QString sql = "Select * From t";
    EXPECT_EQ(db->OpenRecordset(sql, dao::dbOpenSnapshot)->FieldCount(), 2);
    exec("ALTER TABLE t ADD C Text(5);");
    auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
    ASSERT_EQ(rs->FieldCount(), 3);
    EXPECT_TRUE(rs->Fields("C").isNull());
    rs.reset();

    auto other = dao::Database::Open(dbPath);
    other->Execute("ALTER TABLE t ADD D Long;", dao::dbFailOnError);
    other->Execute("Update t Set D = 7", dao::dbFailOnError);
    other->Close();
    rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
    rs->Requery();
    rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
    ASSERT_EQ(rs->FieldCount(), 4);
    EXPECT_EQ(rs->FieldInfo(3).Name, "D");
    EXPECT_EQ(rs->Fields(3).toInt(), 7);
}
