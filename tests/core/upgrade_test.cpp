// The schema upgrade on a database of an earlier version, on the template,
// and on databases that lack one piece or spell a column differently.
#include "core/modDatabase.h"
#include "core/modUpgrade.h"
#include "platform/db/Dao.h"
#include "platform/db/DbInternal.h"
#include "platform/db/IndexStatistics.h"
#include "tests/core/dbfile_fixture.h"

#include <QStringList>

namespace {

// The columns the upgrade adds, per table, in the order it adds them.
const std::pair<const char*, QStringList> kAdded[] = {
    {"claims", {"SLI", "SplitFlag", "ACFlag", "InvoiceNum", "MOHClaim", "AllBatches", "RA"}},
    {"items", {"OrderID", "OrderNum", "Orderstatus", "PlacerID", "Description1", "Description2", "facility", "ErrorList", "FeeBilled"}},
    {"patients", {"BatchID", "HNCheckDate", "Response", "Status", "HL7PatID", "Flag"}},
    {"servicecodes", {"Q200Flag", "Prereq", "MinAge2", "MaxAge2", "MinAge3", "MaxAge3", "KeyWords"}},
    {"doctors", {"ExplCode", "Modifier", "SLI"}},
    {"quickservcodes", {"Description", "NumServ", "Colour", "length", "NumServString"}},
};

// The names keep the order of the Fields collection. The cases rely on that when they slice the
// list with mid() or read its last() entry.
QStringList FieldNames(const QString& table)
{
    QStringList names;
    for (const auto& f : gMainDb->TableDefs(table).Fields)
        names << f.Name;
    return names;
}

// System tables are left out, so two of these lists taken around an upgrade differ only when it
// created, dropped or reordered a user table.
QStringList UserTables()
{
    QStringList names;
    for (const auto& t : gMainDb->TableDefs())
        if (!t.IsSystem())
            names << t.Name;
    return names;
}

// gNetworkMode is a global that outlives a single case, so the fixture sets it to false both
// before and after each one. The column tests depend on this, because an upgrade in network mode
// leaves the database as it is.
class UpgradeTest : public DbFileTest {
protected:
    void SetUp() override
    {
        DbFileTest::SetUp();
        gNetworkMode = false;
    }
    void TearDown() override
    {
        // Google Test calls TearDown after a failed ASSERT too, so a case that had set network
        // mode cannot pass it on to the next one.
        gNetworkMode = false;
        DbFileTest::TearDown();
    }
    QString oldSchemaScript() const { return sourceDir() + QStringLiteral("/tests/core/data/old-schema.sql"); }
    // Builds medical.mdb from the SQL script and opens it as gMainDb. The handle that created the
    // file is closed first, so the main database is then the one using it.
    void openOldSchema()
    {
        const QString file = path(QStringLiteral("medical.mdb"));
        createFromScript(file, oldSchemaScript())->Close();
        openAsMain(file);
    }
};

TEST_F(UpgradeTest, OldDatabaseGainsEveryColumnInOrderAndTheFourTables)
{
    openOldSchema();
    std::map<QString, int> baseCounts;
    // The column counts have to be taken before the upgrade. Afterwards names.mid(base) is exactly
    // what was appended: with 10 columns before, it starts at the eleventh. A column that is
    // missing, extra or out of order makes the comparison fail.
    for (const auto& [table, added] : kAdded)
        baseCounts[QString::fromLatin1(table)] = FieldNames(QString::fromLatin1(table)).size();
    // The row goes in while the table still has its old shape, so the checks further down can show
    // both that its data survived and what the new columns hold for a row that existed before
    // them.
    gMainDb->Execute(QStringLiteral("Insert Into claims (ClaimID, AcctNum) Values (1, '00000001')"), dao::dbFailOnError);

    // The cases pin the meaning of the result: false once columns have been added, true when
    // nothing was missing or when only a whole table had to be created.
    EXPECT_FALSE(UpgradeDatabase());

    for (const auto& [table, added] : kAdded) {
        const QStringList names = FieldNames(QString::fromLatin1(table));
        const int base = baseCounts[QString::fromLatin1(table)];
        EXPECT_EQ(names.mid(base), added) << table;
    }
    const auto& claims = gMainDb->TableDefs(QStringLiteral("claims"));
    EXPECT_EQ(claims.FindField(QStringLiteral("SLI"))->Type, dao::dbText);
    EXPECT_EQ(claims.FindField(QStringLiteral("SLI"))->Size, 4);
    EXPECT_EQ(claims.FindField(QStringLiteral("ACFlag"))->Type, dao::dbBoolean);
    EXPECT_EQ(gMainDb->TableDefs(QStringLiteral("patients")).FindField(QStringLiteral("Status"))->Type, dao::dbLong);
    // A whole error list has no width of its own.
    EXPECT_EQ(gMainDb->TableDefs(QStringLiteral("items")).FindField(QStringLiteral("ErrorList"))->Type, dao::dbMemo);
    EXPECT_EQ(gMainDb->TableDefs(QStringLiteral("items")).FindField(QStringLiteral("FeeBilled"))->Type, dao::dbCurrency);

    // The row kept its data; a new Yes/No column reads False, not Null.
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From claims"), dao::dbOpenSnapshot);
    EXPECT_EQ(rs->Fields("AcctNum").toString(), QStringLiteral("00000001"));
    EXPECT_EQ(rs->Fields("SplitFlag"), QVariant(false));
    EXPECT_TRUE(rs->Fields("RA").isNull());
    rs->Close();

    const QStringList tables = UserTables();
    for (const char* t : {"HNBatches", "OtherParams", "Invoices", "EnhFee"})
        EXPECT_TRUE(tables.contains(QString::fromLatin1(t))) << t;
    QStringList enh;
    // Builds the expected column order of EnhFee: Services, BillDate, then the pairs Percent1,
    // Code1 up to Percent8, Code8, which makes 18 names. The numbered columns alternate and are
    // not grouped by kind.
    enh << "Services" << "BillDate";
    for (int n = 1; n <= 8; ++n)
        enh << QStringLiteral("Percent%1").arg(n) << QStringLiteral("Code%1").arg(n);
    EXPECT_EQ(FieldNames(QStringLiteral("EnhFee")), enh);

    // The next start finds everything and runs nothing.
    EXPECT_TRUE(UpgradeDatabase());
    EXPECT_EQ(UserTables(), tables);
}

// The template must already have what the upgrade would add. If a column is added to the upgrade
// but not to the template, the result turns false here, and the count of 28 for claims must follow
// any column added to that table.
TEST_F(UpgradeTest, TemplateNeedsNothing)
{
    openAsMain(copyTemplate());
    const QStringList before = UserTables();
    EXPECT_TRUE(UpgradeDatabase());
    EXPECT_EQ(UserTables(), before);
    EXPECT_EQ(FieldNames(QStringLiteral("claims")).size(), 28);
}

// The indexes on a table, as the file holds them.
QStringList TableIndexes(const char* table)
{
    QStringList names;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(gMainDb->impl()->db,
                       "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=? ORDER BY name", -1, &st,
                       nullptr);
    // SQLITE_STATIC tells SQLite not to copy the text, so the table name must stay valid until the
    // statement is finalized, which happens before the function returns.
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    // The text SQLite returns is valid only until the next step, so each name is copied into a
    // QString at once.
    while (sqlite3_step(st) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return names;
}

QStringList ItemIndexes()
{
    return TableIndexes("items");
}

TEST_F(UpgradeTest, ItemsGainTheServiceDateAndStatusIndexesOnceAndTheTemplateHasThem)
{
    const QStringList indexes{QStringLiteral("items_ServiceDate"), QStringLiteral("items_Status")};
    openOldSchema();
    // The indexes must be absent at first. Otherwise the counts after the upgrade would not show
    // that the upgrade created them.
    for (const QString& index : indexes)
        ASSERT_FALSE(ItemIndexes().contains(index)) << index.toStdString();
    UpgradeDatabase();
    for (const QString& index : indexes)
        EXPECT_EQ(ItemIndexes().count(index), 1) << index.toStdString();
    EXPECT_TRUE(UpgradeDatabase()) << "an index there already is no change";
    for (const QString& index : indexes)
        EXPECT_EQ(ItemIndexes().count(index), 1) << index.toStdString();

    // The upgrade is not run on this copy, so the indexes found must come from the template
    // itself. The copy has its own file name because medical.mdb is already used by the old
    // database of this case.
    openAsMain(copyTemplate(QStringLiteral("blank.mdb")));
    for (const QString& index : indexes)
        EXPECT_TRUE(ItemIndexes().contains(index)) << index.toStdString();
}

TEST_F(UpgradeTest, AppointmentsGainTheProviderAndDayIndexOnce)
{
    const QString index = QStringLiteral("appointments_DoctorDate");
    openOldSchema();
    ASSERT_FALSE(TableIndexes("appointments").contains(index));
    UpgradeDatabase();
    EXPECT_EQ(TableIndexes("appointments").count(index), 1);
    // Index names are unique within an SQLite database, and a plain second CREATE INDEX would
    // fail. The repeated run shows that the upgrade copes with an index that is already there.
    UpgradeDatabase();
    EXPECT_EQ(TableIndexes("appointments").count(index), 1);

    openAsMain(copyTemplate(QStringLiteral("blank.mdb")));
    EXPECT_TRUE(TableIndexes("appointments").contains(index));
}

// An index over Description1 can only be made after that column exists, and the old items table
// has no such column until the upgrade adds it. Moving the index step ahead of the column step
// would break this case.
TEST_F(UpgradeTest, ItemsGainTheLabelStateIndexOnce)
{
    const QString index = QStringLiteral("items_Description1");
    openOldSchema();
    ASSERT_FALSE(ItemIndexes().contains(index));
    UpgradeDatabase();
    UpgradeDatabase();
    EXPECT_EQ(ItemIndexes().count(index), 1);

    openAsMain(copyTemplate(QStringLiteral("blank.mdb")));
    EXPECT_TRUE(ItemIndexes().contains(index));
}

// The two upgrades run back to back, so the single count covers both the creation and the repeat.
// The template is then checked without an upgrade.
TEST_F(UpgradeTest, ClaimsGainTheBilledDateIndexOnce)
{
    const QString index = QStringLiteral("claims_DateCreated");
    openOldSchema();
    ASSERT_FALSE(TableIndexes("claims").contains(index));
    UpgradeDatabase();
    UpgradeDatabase();
    EXPECT_EQ(TableIndexes("claims").count(index), 1);

    openAsMain(copyTemplate(QStringLiteral("blank.mdb")));
    EXPECT_TRUE(TableIndexes("claims").contains(index));
}

// The planner figures of an index, as the file keeps them ("" when none).
QString IndexFigures(const char* index)
{
    sqlite3_stmt* st = nullptr;
    QString figures;
    // SQLite creates sqlite_stat1 only when statistics are first stored. Until then the prepare
    // fails because the table does not exist, figures stays empty and st stays null, which
    // sqlite3_finalize accepts as a no-op.
    if (sqlite3_prepare_v2(gMainDb->impl()->db, "SELECT stat FROM sqlite_stat1 WHERE idx=?1", -1, &st, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(st, 1, index, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW)
            figures = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return figures;
}

// The engine's plan for a statement, its steps joined by "; ".
QString Plan(const char* sql)
{
    sqlite3_stmt* st = nullptr;
    QStringList steps;
    const QByteArray text = QByteArray("EXPLAIN QUERY PLAN ") + sql;
    // ASSERT cannot be used in a function that returns a value, so EXPECT records the failure and
    // the code goes on. With a null statement sqlite3_step does not return SQLITE_ROW, and the
    // plan comes back empty.
    EXPECT_EQ(sqlite3_prepare_v2(gMainDb->impl()->db, text.constData(), -1, &st, nullptr), SQLITE_OK);
    // Column 3 of EXPLAIN QUERY PLAN is the readable description; the columns before it are
    // numbers that link the steps.
    while (sqlite3_step(st) == SQLITE_ROW)
        steps << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    return steps.join(QStringLiteral("; "));
}

TEST_F(UpgradeTest, ProviderIndexFiguresAreAddedOnceAndMeasuredOnesKept)
{
    openOldSchema();
    ASSERT_EQ(IndexFigures("claims_DoctorID"), QString());
    UpgradeDatabase();
    // In sqlite_stat1 the first number is the rows in the index and the second the average rows
    // per value of its first column. 100000 20000 thus describes five distinct values, an index
    // that narrows a search very little.
    EXPECT_EQ(IndexFigures("claims_DoctorID"), QStringLiteral("100000 20000"));

    // Figures measured on the practice's own data are not overwritten.
    dao::SetIndexStatistics(*gMainDb, QStringLiteral("claims"), QStringLiteral("claims_DoctorID"),
                            QStringLiteral("5000 1000"), true);
    // The stored figures now differ from the upgrade's own. If this second run wrote its defaults
    // again, the check would read 100000 20000 instead of 5000 1000.
    UpgradeDatabase();
    EXPECT_EQ(IndexFigures("claims_DoctorID"), QStringLiteral("5000 1000"));
}

TEST_F(UpgradeTest, TemplateSendsAProvidersMonthThroughTheServiceDates)
{
    openAsMain(copyTemplate());
    EXPECT_EQ(IndexFigures("claims_DoctorID"), QStringLiteral("100000 20000"));
    // Without the figures the engine walks every claim of the two providers.
    const QString plan = Plan("SELECT Count(*) FROM items I, claims C WHERE C.ClaimID=I.ClaimID "
                              "AND I.ServiceDate>='2005-03-01' AND I.ServiceDate<='2005-03-31' "
                              "AND (C.DoctorID='001' OR C.DoctorID='003')");
    // The first step of the plan is the outer loop, so items must be read first, narrowed by date.
    // COVERING means the index alone supplies the columns needed from items, with no visit to the
    // table. A change to the figures or to the columns of items_ServiceDate can break this.
    EXPECT_TRUE(plan.startsWith(QStringLiteral("SEARCH I USING COVERING INDEX items_ServiceDate")))
        << plan.toStdString();
}

TEST_F(UpgradeTest, ColumnsWithAnotherCapitalisationCountAsPresent)
{
    openOldSchema();
    // SQLite compares column names without regard to case, so adding SLI beside sli would fail as
    // a duplicate. The upgrade must therefore look for its columns in the same way and leave the
    // existing spelling alone.
    gMainDb->Execute(QStringLiteral("ALTER TABLE claims ADD sli Text(4);"), dao::dbFailOnError);
    gMainDb->Execute(QStringLiteral("ALTER TABLE items ADD ORDERID Text(50);"), dao::dbFailOnError);
    // The result is still false, since the other columns of the old schema are missing and get
    // added.
    EXPECT_FALSE(UpgradeDatabase());
    const QStringList claims = FieldNames(QStringLiteral("claims"));
    EXPECT_EQ(claims.filter(QStringLiteral("sli"), Qt::CaseInsensitive), QStringList{QStringLiteral("sli")});
    const QStringList items = FieldNames(QStringLiteral("items"));
    EXPECT_EQ(items.filter(QStringLiteral("orderid"), Qt::CaseInsensitive), QStringList{QStringLiteral("ORDERID")});
}

TEST_F(UpgradeTest, MissingTableAloneIsCreatedWithoutRestart)
{
    openAsMain(copyTemplate());
    gMainDb->Execute(QStringLiteral("Drop Table EnhFee"), dao::dbFailOnError);
    // The result is true although the table was missing: creating a table does not count as a
    // change to report, unlike adding a column.
    EXPECT_TRUE(UpgradeDatabase());
    EXPECT_TRUE(gMainDb->TableExists(QStringLiteral("EnhFee")));
}

TEST_F(UpgradeTest, OneMissingColumnAloneIsAdded)
{
    // A file like the template whose items table lacks only its last column.
    openAsMain(copyTemplate());
    gMainDb->Execute(QStringLiteral("Drop Table items"), dao::dbFailOnError);
    gMainDb->Execute(QStringLiteral("Create Table items (ClaimID Long, ItemID Long, ServiceCode Text(5), "
                                    "DiagCode Text(4), NumServ Integer, FeeSubm Currency, ServiceDate DateTime, "
                                    "FeePaid Currency, Status Integer, Errors Text(22), OrderID Text(50), "
                                    "OrderNum Text(50), Orderstatus Text(50), PlacerID Text(50), "
                                    "Description1 Text(50), Description2 Text(50), facility Text(50), ErrorList Memo)"),
                     dao::dbFailOnError);
    const QStringList claimsBefore = FieldNames(QStringLiteral("claims"));
    EXPECT_FALSE(UpgradeDatabase());
    // The table above is created with 18 columns, so FeeBilled makes 19. The next checks show that
    // it was appended at the end and that claims, which lacked nothing, kept its columns.
    EXPECT_EQ(FieldNames(QStringLiteral("items")).size(), 19);
    EXPECT_EQ(FieldNames(QStringLiteral("items")).last(), QStringLiteral("FeeBilled"));
    EXPECT_EQ(FieldNames(QStringLiteral("claims")), claimsBefore);
    EXPECT_TRUE(UpgradeDatabase());
}

TEST_F(UpgradeTest, NetworkDatabaseIsNotTouched)
{
    openOldSchema();
    const QStringList before = FieldNames(QStringLiteral("claims"));
    // The old schema lacks both columns and tables, so any work done in network mode would show.
    // The result is true even so, because nothing was changed.
    gNetworkMode = true;
    EXPECT_TRUE(UpgradeDatabase());
    EXPECT_EQ(FieldNames(QStringLiteral("claims")), before);
    EXPECT_FALSE(gMainDb->TableExists(QStringLiteral("EnhFee")));
}

TEST_F(UpgradeTest, MissingTableOfTheColumnListGoesToTheCaller)
{
    openOldSchema();
    gMainDb->Execute(QStringLiteral("Drop Table quickservcodes"), dao::dbFailOnError);
    // The error must reach the caller as an AppError and not be turned into a false result, which
    // would read as columns added.
    EXPECT_THROW(UpgradeDatabase(), AppError);
    // What came before the failure stays added.
    EXPECT_FALSE(FieldNames(QStringLiteral("doctors")).contains(QStringLiteral("SLI")));
    EXPECT_TRUE(FieldNames(QStringLiteral("patients")).contains(QStringLiteral("HL7PatID")));
}

}  // namespace
