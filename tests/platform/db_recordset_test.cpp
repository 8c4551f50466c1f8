// Updatable result sets: an edit lands on the row that was read or fails with
// 3167, whatever another connection did to the table meanwhile, at any size
// of set and whatever the statement's text holds.
#include "tests/platform/db_support.h"

#include <algorithm>
#include <random>

namespace {

QStringList rows(dao::Database& db, const QString& sql)
{
    auto rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    QStringList out;
    for (; !rs->EOF_(); rs->MoveNext()) {
        QStringList r;
        for (int i = 0; i < rs->FieldCount(); ++i) r << rs->Fields(i).toString();
        out << r.join('|');
    }
    return out;
}

QString fieldNames(dao::Recordset& rs)
{
    QStringList names;
    for (const dao::Field& f : rs.FieldList()) names << f.Name;
    return names.join(',');
}

}  // namespace

class RecordsetTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        other = dao::Database::Open(dbPath);
    }
    void TearDown() override
    {
        other->Close();
        other.reset();
        DbTest::TearDown();
    }
    // A table without a key, whose rowids SQLite hands out again, and a keyed one.
    void makeTables()
    {
        exec("Create Table alarms (AlarmTime DateTime, Message Text(50), Done YesNo)");
        exec("Create Table doctors (DoctorID Text(3) Constraint DoctorID_PK Primary Key, LName Text(30), Phone Text(20))");
        for (const char* m : {"A", "B", "C"}) exec(QStringLiteral("Insert Into alarms (AlarmTime, Message) Values (#2024/1/1#, '%1')").arg(m));
        for (const char* k : {"AAA", "BBB", "CCC"}) exec(QStringLiteral("Insert Into doctors Values ('%1', 'Dr %1', '')").arg(k));
    }
    std::shared_ptr<dao::Database> other;
};

// Another connection deletes the row read last and adds one: on the keyless
// table the new row takes the old rowid. Edit, Update and Delete must not
// touch it, and must say the row read is gone.
TEST_F(RecordsetTest, ARowReplacedByAnotherConnectionIsNeverWritten)
{
    makeTables();
    for (const char* step : {"edit", "update", "delete"}) {
        SCOPED_TRACE(step);
        exec("Delete From alarms");
        for (const char* m : {"A", "B", "C"}) exec(QStringLiteral("Insert Into alarms (AlarmTime, Message) Values (#2024/1/1#, '%1')").arg(m));
        auto rs = db->OpenRecordset("Select * From alarms", dao::dbOpenDynaset);
        rs->MoveLast();
        ASSERT_EQ(rs->Fields("Message").toString(), "C");
        if (QByteArray(step) == "update") rs->Edit();
        other->Execute("Delete From alarms Where Message='C'", dao::dbFailOnError);
        other->Execute("Insert Into alarms (AlarmTime, Message) Values (#2024/2/2#, 'D')", dao::dbFailOnError);
        ASSERT_EQ(scalar("Select Count(*) From alarms Where Message='D' And rowid=3").toInt(), 1);  // the rowid is reused
        if (QByteArray(step) == "edit") {
            EXPECT_EQ(errorOf([&] { rs->Edit(); }), dao::errLocked);
        } else if (QByteArray(step) == "update") {
            rs->SetField("Message", QStringLiteral("C edited"));
            EXPECT_EQ(errorOf([&] { rs->Update(); }), dao::errLocked);
            rs->CancelUpdate();
        } else {
            EXPECT_EQ(errorOf([&] { rs->Delete(); }), dao::errLocked);
        }
        EXPECT_EQ(rows(*db, "Select Message, AlarmTime From alarms Order By rowid"),
                  (QStringList{"A|2024-01-01", "B|2024-01-01", "D|2024-02-02"}));
        // the other rows are still written as read
        rs->MoveFirst();
        rs->Edit();
        rs->SetField("Done", true);
        rs->Update();
        EXPECT_EQ(scalar("Select Message From alarms Where Done=True").toString(), "A");
    }
}

// On a keyed table a row that another connection deleted, or whose key it
// changed, is not there to edit: 3167, and nothing is stored anywhere.
TEST_F(RecordsetTest, AnEditOfAVanishedKeyedRowFailsAndStoresNothing)
{
    makeTables();
    auto rs = db->OpenRecordset("Select * From doctors Where LName Like 'Dr*'", dao::dbOpenDynaset);
    rs->MoveNext();
    ASSERT_EQ(rs->Fields("DoctorID").toString(), "BBB");
    other->Execute("Delete From doctors Where DoctorID='BBB'", dao::dbFailOnError);
    EXPECT_EQ(errorOf([&] { rs->Edit(); }), dao::errLocked);
    EXPECT_EQ(errorOf([&] { rs->Delete(); }), dao::errLocked);
    rs->MoveNext();
    rs->Edit();
    rs->SetField("Phone", QStringLiteral("555"));
    other->Execute("Update doctors Set DoctorID='ZZZ' Where DoctorID='CCC'", dao::dbFailOnError);
    EXPECT_EQ(errorOf([&] { rs->Update(); }), dao::errLocked);
    EXPECT_EQ(rs->EditMode(), dao::dbEditInProgress);
    rs->CancelUpdate();
    EXPECT_EQ(rows(*db, "Select * From doctors"), (QStringList{"AAA|Dr AAA|", "ZZZ|Dr CCC|"}));
    // An edit of the key itself follows the row to its new key.
    rs->MoveFirst();
    rs->Edit();
    rs->SetField("DoctorID", QStringLiteral("abd"));
    rs->Update();
    rs->Edit();
    rs->SetField("Phone", QStringLiteral("1"));
    rs->Update();
    EXPECT_EQ(rs->Fields("DoctorID").toString(), "abd");
    EXPECT_EQ(rows(*db, "Select * From doctors"), (QStringList{"abd|Dr AAA|1", "ZZZ|Dr CCC|"}));
}

// Texts, names and literals that hold the words the updatable form is built
// around: the statement must read and write as written.
TEST_F(RecordsetTest, StatementsWithClauseWordsInTheirTextReadAndWriteAsWritten)
{
    exec("Create Table items (ItemID Long Constraint ItemID_PK Primary Key, Note Text(30), Other Text(30))");
    exec("Insert Into items Values (1, 'one', 'x1')");
    exec("Insert Into items Values (2, 'two', 'x2')");
    makeTables();

    auto rs = db->OpenRecordset("Select 'MOVED FROM' As Kind, ItemID, Note, Other From items Where ItemID = 1", dao::dbOpenDynaset);
    ASSERT_TRUE(rs->Updatable());
    EXPECT_EQ(rs->FieldCount(), 4);
    EXPECT_EQ(rs->Fields("Kind").toString(), "MOVED FROM");
    EXPECT_EQ(rs->Fields("Other").toString(), "x1");
    rs->Edit();
    rs->SetField("Note", QStringLiteral("edited"));
    rs->Update();
    EXPECT_EQ(rows(*db, "Select * From items Order By ItemID"), (QStringList{"1|edited|x1", "2|two|x2"}));

    // Rows of a text key come in key order; TOP keeps its place after it.
    struct Case {
        const char* sql;
        QStringList expected;
    } cases[] = {
        {"Select Top 2 'a LIMIT b' As x, DoctorID From doctors", {"a LIMIT b|AAA", "a LIMIT b|BBB"}},
        {"Select LName As [FROM], DoctorID From doctors Where DoctorID <> 'x FROM y'", {"Dr AAA|AAA", "Dr BBB|BBB", "Dr CCC|CCC"}},
        {"Select [Phone] & 'ORDER BY' As [Order], DoctorID From [doctors] As [From]", {"ORDER BY|AAA", "ORDER BY|BBB", "ORDER BY|CCC"}},
    };
    for (const Case& c : cases) {
        for (int type : {dao::dbOpenDynaset, dao::dbOpenSnapshot}) {
            QStringList got;
            auto s = db->OpenRecordset(c.sql, type);
            for (; !s->EOF_(); s->MoveNext()) got << s->Fields(0).toString() + "|" + s->Fields("DoctorID").toString();
            EXPECT_EQ(got, c.expected) << c.sql;
        }
    }
    auto d = db->OpenRecordset("Select LName As [FROM], DoctorID From doctors", dao::dbOpenDynaset);
    d->MoveNext();
    d->Edit();
    d->SetField("FROM", QStringLiteral("Dr B"));
    d->Update();
    EXPECT_EQ(scalar("Select LName From doctors Where DoctorID='BBB'").toString(), "Dr B");
    EXPECT_EQ(rows(*db, "Select LName From doctors"), (QStringList{"Dr AAA", "Dr B", "Dr CCC"}));

    // Find over such a set takes criteria in Jet syntax on the set's columns.
    d->FindFirst("[FROM] = 'dr ccc' And DoctorID Like 'C*'");
    ASSERT_FALSE(d->NoMatch());
    EXPECT_EQ(d->Fields("DoctorID").toString(), "CCC");
    d->FindPrevious("doctors.DoctorID = 'AAA' And LName = [FROM]");
    EXPECT_EQ(d->Fields("DoctorID").toString(), "AAA");
    d->FindNext("DoctorID = 'x FROM \"doctors\" y'");
    EXPECT_TRUE(d->NoMatch());
    EXPECT_EQ(d->Fields("DoctorID").toString(), "AAA");
    auto a = db->OpenRecordset("Select * From alarms", dao::dbOpenDynaset);
    a->FindFirst("AlarmTime = #2024/01/01# And Message > 'a'");
    EXPECT_EQ(a->Fields("Message").toString(), "B");
    EXPECT_EQ(errorOf([&] { a->FindFirst("Message = ?"); }), dao::errSyntaxExpression);
}

// Sets longer than one window are read from a copy; what is written through
// the set must read back from anywhere in it.
TEST_F(RecordsetTest, EditedAndAddedRowsReadBackAsWrittenAtAnySize)
{
    exec("Create Table keyed (K Long Constraint K_PK Primary Key, V Text(50))");
    exec("Create Table keyless (K Long, V Text(50))");
    for (int size : {5, 4500}) {
        for (const char* table : {"keyed", "keyless"}) {
            SCOPED_TRACE(QStringLiteral("%1 rows of %2").arg(size).arg(table).toStdString());
            exec(QStringLiteral("Delete From %1").arg(table));
            db->BeginTrans();
            for (int i = 1; i <= size; ++i) db->Execute(QStringLiteral("Insert Into %1 Values (?, ?)").arg(table), {i, QStringLiteral("v%1").arg(i)}, dao::dbFailOnError);
            db->CommitTrans();
            auto rs = db->OpenRecordset(QStringLiteral("Select V, K From %1 Order By K").arg(table), dao::dbOpenDynaset);
            rs->MoveLast();
            rs->Edit();
            rs->SetField("V", QStringLiteral("last"));
            rs->Update();
            rs->MoveFirst();
            EXPECT_EQ(rs->Fields("V").toString(), "v1");
            rs->MoveLast();
            EXPECT_EQ(rs->Fields("V").toString(), "last");
            rs->Edit();
            rs->SetField("V", rs->Fields("V").toString() + "x");
            rs->Update();
            rs->MoveFirst();
            rs->Move(size / 2);
            rs->MoveLast();
            EXPECT_EQ(rs->Fields("V").toString(), "lastx");
            // An added row joins the end of the set and counts.
            rs->MoveFirst();
            const long count = rs->RecordCount();
            rs->AddNew();
            rs->SetField("K", size + 1);
            rs->SetField("V", QStringLiteral("added"));
            rs->Update();
            EXPECT_EQ(rs->Fields("V").toString(), "v1");  // the current row stays
            EXPECT_EQ(rs->RecordCount(), count + 1);
            rs->MoveLast();
            EXPECT_EQ(rs->Fields("K").toInt(), size + 1);
            EXPECT_EQ(rs->Fields("V").toString(), "added");
            rs->MovePrevious();
            EXPECT_EQ(rs->Fields("V").toString(), "lastx");
            rs->MoveFirst();
            rs->MoveLast();
            rs->Edit();
            rs->SetField("V", QStringLiteral("added again"));
            rs->Update();
            rs->MoveFirst();
            rs->MoveLast();
            EXPECT_EQ(rs->Fields("V").toString(), "added again");
            EXPECT_EQ(rs->RecordCount(), size + 1);
            rs->Delete();
            EXPECT_EQ(rs->RecordCount(), size);
            rs.reset();
            EXPECT_EQ(rows(*db, QStringLiteral("Select K, V From %1 Where K >= %2 Order By K").arg(table).arg(size - 1)),
                      (QStringList{QStringLiteral("%1|v%1").arg(size - 1), QStringLiteral("%1|lastx").arg(size)}));
        }
    }
}

// Another workstation adds a column (and makes a table anew): this
// connection must write and compare by the new types at once, for new
// statements and for those it ran before.
TEST_F(RecordsetTest, SchemaChangedByAnotherConnectionIsNoticedBeforeTheStatementRuns)
{
    exec("Create Table claims (ClaimID Long Constraint ClaimID_PK Primary Key, Note Text(20))");
    exec("Insert Into claims (ClaimID, Note) Values (1, 'a')");
    const QString set = "Update claims Set SvcDate='2024/3/5' Where ClaimID=1";
    EXPECT_EQ(errorOf([&] { exec(set); }), dao::errTooFewParameters);  // no such column yet
    EXPECT_EQ(rows(*db, "Select * From claims"), QStringList{"1|a"});
    other->Execute("ALTER TABLE claims ADD SvcDate DateTime", dao::dbFailOnError);
    exec(set);
    EXPECT_EQ(scalar("Select Count(*) From claims Where SvcDate = #2024/03/05#").toInt(), 1);
    exec("Update claims Set SvcDate='2024/3/6' Where ClaimID=1");
    EXPECT_EQ(scalar("Select SvcDate From claims").toDate(), QDate(2024, 3, 6));
    EXPECT_TRUE(db->TableDefs("claims").FindField("SvcDate"));

    // The same text, run before and after the table is made anew with
    // another type.
    exec("Create Table visits (VisitID Long, Seen Text(20))");
    const QString insert = "Insert Into visits (VisitID, Seen) Values (1, '2024/3/5')";
    exec(insert);
    auto rs = db->OpenRecordset("Select * From visits", dao::dbOpenDynaset);
    EXPECT_EQ(rs->Fields("Seen").toString(), "2024/3/5");
    rs.reset();
    other->Execute("Drop Table visits", dao::dbFailOnError);
    other->Execute("Create Table visits (VisitID Long, Seen DateTime)", dao::dbFailOnError);
    exec(insert);
    EXPECT_EQ(rows(*db, "Select Seen From visits"), QStringList{"2024-03-05"});
    rs = db->OpenRecordset("Select * From visits", dao::dbOpenDynaset);
    EXPECT_EQ(rs->Fields("Seen").toDate(), QDate(2024, 3, 5));
    rs->Edit();
    rs->SetField("Seen", QStringLiteral("2024/4/1"));
    rs->Update();
    EXPECT_EQ(scalar("Select Count(*) From visits Where Seen = #2024/04/01#").toInt(), 1);

    // A table another connection made is found by name.
    other->Execute("Create Table extra (X Long)", dao::dbFailOnError);
    EXPECT_TRUE(db->TableExists("extra"));
    EXPECT_EQ(db->OpenRecordset("extra", dao::dbOpenTable)->RecordCount(), 0);
}

// Each column of a join keeps the alias it was read through, also when one
// table is joined to itself.
TEST_F(RecordsetTest, SelfJoinColumnsKeepTheirOwnAliases)
{
    exec("Create Table people (ID Long Constraint ID_PK Primary Key, Name Text(20), Boss Long, Phone Text(10))");
    exec("Insert Into people Values (1, 'Chief', Null, '100')");
    exec("Insert Into people Values (2, 'Clerk', 1, '200')");
    auto rs = db->OpenRecordset("Select 'x i y' As L, * From people e, people B Where e.Boss = B.ID", dao::dbOpenSnapshot);
    EXPECT_EQ(fieldNames(*rs), "L,e.ID,e.Name,e.Boss,e.Phone,B.ID,B.Name,B.Boss,B.Phone");
    EXPECT_EQ(rs->Fields("e.Name").toString(), "Clerk");
    EXPECT_EQ(rs->Fields("b.Name").toString(), "Chief");
    EXPECT_EQ(rs->Fields("B.Phone").toString(), "100");
    EXPECT_EQ(rs->Fields("Name").toString(), "Clerk");  // a shared bare name answers the first

    rs = db->OpenRecordset("Select e.Name, b.Name, b.Phone From people As e Inner Join people As b On e.Boss = b.ID", dao::dbOpenSnapshot);
    EXPECT_EQ(rs->FieldInfo(0).Name, "e.Name");
    EXPECT_EQ(rs->FieldInfo(1).Name, "b.Name");
    EXPECT_EQ(rs->Fields("b.Name").toString(), "Chief");
    EXPECT_EQ(rs->Fields("b.Phone").toString(), "100");
    EXPECT_EQ(rs->Fields("Phone").toString(), "100");
    EXPECT_EQ(errorOf([&] { rs->Fields("e.Phone"); }), dao::errItemNotFound);  // not selected through e
    rs->FindFirst("Name = 'Clerk'");
    EXPECT_FALSE(rs->NoMatch());
}

TEST_F(RecordsetTest, AliasesWithAnyCharactersNameTheirColumns)
{
    makePatients();
    exec("Insert Into patients (PatientID, LName, FName) Values (1, 'Smith', 'Ann')");
    auto rs = db->OpenRecordset("Select LName As [L/N], FName & '' As [F(x)], LName & '-', PatientID * 2 As [a+b] From patients",
                                dao::dbOpenDynaset);
    EXPECT_EQ(fieldNames(*rs), "L/N,F(x),Expr1000,a+b");
    EXPECT_EQ(rs->Fields("L/N").toString(), "Smith");
    EXPECT_EQ(rs->Fields("f(X)").toString(), "Ann");
    EXPECT_EQ(rs->Fields("Expr1000").toString(), "Smith-");
    EXPECT_EQ(rs->Fields("A+B").toInt(), 2);
    rs->Edit();
    rs->SetField("L/N", QStringLiteral("Jones"));
    rs->Update();
    EXPECT_EQ(scalar("Select LName From patients").toString(), "Jones");
}

// One connection edits through sets it keeps open while the other deletes
// and adds rows of the same tables; every value written names the row it
// was meant for, so a row holding another's value shows at once.
TEST_F(RecordsetTest, EditsWhileAnotherConnectionDeletesAndAddsNeverLandOnAnotherRow)
{
    exec("Create Table tagsfree (Tag Text(20), Val Text(50))");
    exec("Create Table tagskeyed (ID Long Constraint ID_PK Primary Key, Tag Text(20), Val Text(50))");
    int nextTag = 0, nextKey = 0;
    auto add = [&](dao::Database& on, const char* table) {
        const QString tag = QStringLiteral("t%1").arg(++nextTag);
        if (QByteArray(table) == "tagsfree") on.Execute("Insert Into tagsfree (Tag) Values (?)", {tag}, dao::dbFailOnError);
        else on.Execute("Insert Into tagskeyed (ID, Tag) Values (?, ?)", {++nextKey, tag}, dao::dbFailOnError);
    };
    for (const char* table : {"tagsfree", "tagskeyed"})
        for (int i = 0; i < 40; ++i) add(*db, table);
    // Many small commits: the disk need not see each one.
    for (dao::Database* c : {db.get(), other.get()}) sqlite3_exec(c->impl()->db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    std::mt19937 random(17);
    auto pick = [&](long n) { return long(random() % unsigned(n)); };
    auto check = [&](const char* table) {
        for (const QString& r : rows(*other, QStringLiteral("Select Tag, Val From %1").arg(table))) {
            const QString tag = r.section('|', 0, 0), val = r.section('|', 1);
            if (!val.isEmpty() && !val.startsWith(tag + ':')) return r;
        }
        return QString();
    };
    long written = 0, refused = 0;
    for (const char* table : {"tagsfree", "tagskeyed"}) {
        SCOPED_TRACE(table);
        auto rs = db->OpenRecordset(QStringLiteral("Select Val, Tag From %1").arg(table), dao::dbOpenDynaset);
        for (int round = 0; round < 1000; ++round) {
            // The other connection: the last row or any row goes, a new one comes.
            const int acts = int(pick(3));
            auto act = [&] {
                const QString victim = pick(2) ? QStringLiteral("(Select Max(rowid) From %1)").arg(table)
                                               : QStringLiteral("(Select Min(rowid) From %1 Where rowid >= %2)").arg(table).arg(pick(60) + 1);
                other->Execute(QStringLiteral("Delete From %1 Where rowid = %2").arg(table, victim), dao::dbFailOnError);
                add(*other, table);
            };
            for (int k = 0; k < acts; ++k) act();
            if (round % 10 == 0) rs->Requery();  // else it would soon hold none but deleted rows
            rs->MoveFirst();
            rs->Move(pick(50));
            if (rs->EOF_()) rs->MoveLast();
            try {
                if (round % 50 == 7 && QByteArray(table) == "tagsfree") {
                    rs->AddNew();
                    const QString tag = QStringLiteral("own%1").arg(round);
                    rs->SetField("Tag", tag);
                    rs->SetField("Val", tag + ":added");
                    rs->Update();
                    continue;
                }
                if (round % 50 == 13) {
                    rs->Delete();
                    continue;
                }
                rs->Edit();
                if (pick(2)) act();  // between Edit and Update
                const QString tag = rs->Fields("Tag").toString();
                rs->SetField("Val", QStringLiteral("%1:%2").arg(tag).arg(round));
                rs->Update();
                ++written;
                EXPECT_EQ(scalar(QStringLiteral("Select Val From %1 Where Tag='%2'").arg(table, tag)).toString(),
                          QStringLiteral("%1:%2").arg(tag).arg(round));
            } catch (const AppError& e) {
                ASSERT_EQ(e.number(), dao::errLocked) << e.description().toStdString();
                ++refused;
                if (rs->EditMode() != dao::dbEditNone) rs->CancelUpdate();
            }
            const QString wrong = check(table);
            ASSERT_TRUE(wrong.isEmpty()) << "round " << round << ": " << wrong.toStdString();
        }
    }
    // Both outcomes happened often enough to mean something.
    EXPECT_GT(written, 300);
    EXPECT_GT(refused, 100);
}

// Every SELECT the program writes has an updatable form that SQLite accepts,
// with the visible columns of the plain form; where the statement tells its
// columns, it tells as many as SQLite makes.
TEST_F(DbTest, EveryCorpusSelectHasAnUpdatableFormWithTheSameColumns)
{
    makeCorpusSchema();
    auto columnCount = [&](const QString& sql) {
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare_v2(db->impl()->db, sql.toUtf8().constData(), -1, &st, nullptr);
        const int n = rc == SQLITE_OK ? sqlite3_column_count(st) : -1;
        sqlite3_finalize(st);
        return n;
    };
    int updatable = 0, told = 0;
    for (const auto& [id, sql] : CorpusStatements()) {
        jet::Options plain, rowid;
        rowid.wantRowid = true;
        jet::Translation p, u;
        try {
            p = db->impl()->translate(sql, plain);
            if (p.kind != jet::Translation::Select) continue;
            u = db->impl()->translate(sql, rowid);
        } catch (const AppError&) {
            continue;  // the corpus test reports those
        }
        const int n = columnCount(p.sql);
        if (n < 0) continue;  // a name the fixture schema lacks
        EXPECT_EQ(columnCount(u.sql), n + u.hiddenColumns()) << id.toStdString() << " " << u.sql.toStdString();
        if (u.rowidColumn) ++updatable;
        if (!p.columns.empty()) {
            ++told;
            EXPECT_EQ(int(p.columns.size()), n) << id.toStdString() << " " << sql.toStdString();
        }
    }
    EXPECT_GT(updatable, 50);
    EXPECT_GT(told, 100);
}

// A set too long to read whole comes back from its copy: every row once, in
// the statement's order, whatever its columns are called (the engine's own
// names for a row's number among them), forward, backward and after an edit.
TEST_F(RecordsetTest, LongSetsComeBackOnceEachInTheStatementsOrderWhateverTheirColumnsAreCalled)
{
    constexpr int kRows = 4500;
    exec("Create Table notes (K Long, V Text(20))");
    db->BeginTrans();
    // Stored out of the order the statements ask for.
    for (int i = 1; i <= kRows; ++i)
        db->Execute("Insert Into notes Values (?, ?)", {(i * 7919) % kRows + 1, QStringLiteral("v%1").arg(i, 5, 10, QChar('0'))},
                    dao::dbFailOnError);
    db->CommitTrans();
    QStringList byK, byVDescending;
    for (int k = 1; k <= kRows; ++k) byK << QString::number(k);
    for (int i = kRows; i >= 1; --i) byVDescending << QStringLiteral("v%1").arg(i, 5, 10, QChar('0'));
    struct Case {
        const char* sql;
        const char* column;  // read from each row
        const QStringList* order;
    };
    const Case cases[] = {
        {"Select rowid, K, V From notes Order By V Desc", "V", &byVDescending},
        {"Select K As rowid, V From notes Order By V Desc", "V", &byVDescending},
        {"Select V As oid, K As _rowid_, K As rowid From notes Order By K", "rowid", &byK},
        {"Select K As cv_pos, V As c0, K As c1 From notes Order By V Desc", "c0", &byVDescending},
        {"Select V, V, K, K From notes Order By K", "K", &byK},
    };
    for (const Case& c : cases)
        for (int type : {dao::dbOpenForwardOnly, dao::dbOpenSnapshot, dao::dbOpenDynaset}) {
            SCOPED_TRACE(QStringLiteral("%1 (type %2)").arg(c.sql).arg(type).toStdString());
            auto rs = db->OpenRecordset(c.sql, type);
            QStringList read;
            for (; !rs->EOF_(); rs->MoveNext()) read << rs->Fields(c.column).toString();
            EXPECT_EQ(read.size(), kRows);
            EXPECT_TRUE(read == *c.order) << "first difference at row "
                                          << std::mismatch(read.begin(), read.end(), c.order->begin(), c.order->end()).first
                                                 - read.begin();
            if (type == dao::dbOpenForwardOnly)
                continue;
            EXPECT_EQ(rs->RecordCount(), kRows);
            rs->MovePrevious();
            EXPECT_EQ(rs->Fields(c.column).toString(), c.order->last());
            rs->MoveFirst();
            rs->Move(2345);
            EXPECT_EQ(rs->Fields(c.column).toString(), c.order->at(2345));
        }

    // An edit through a long set lands in its copy at the row edited.
    auto rs = db->OpenRecordset("Select rowid, K, V From notes Order By V Desc", dao::dbOpenDynaset);
    rs->Move(3000);
    const QString k = rs->Fields("K").toString();
    rs->Edit();
    rs->SetField("V", QStringLiteral("edited"));
    rs->Update();
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields("V").toString(), byVDescending.first());
    rs->Move(3000);
    EXPECT_EQ(rs->Fields("V").toString(), "edited");
    EXPECT_EQ(rs->Fields("K").toString(), k);
    rs->MoveLast();
    EXPECT_EQ(rs->Fields("V").toString(), byVDescending.last());
    EXPECT_EQ(scalar("Select V From notes Where K=" + k).toString(), "edited");
}
