/*
 * Pins down how the dao layer, which keeps its data in an SQLite file, answers Jet-style SQL and
 * calls. Most tests build small tables through the fixture's open database, then compare single
 * values, recordset contents or the error number that errorOf gets from a failing call. The
 * locking and compaction tests add further connections or file locks on the same path. The repair
 * tests close the database, overwrite or cut its 4096-byte pages on disk, run the repair and
 * reopen the file to count what survived.
 */
#include "tests/platform/db_support.h"

#include <QFile>
#include <set>
#include <vector>
#include <sqlite3.h>

TEST_F(DbTest, AwkwardTextsRoundTripAndEqualsFindsExactlyThatRow)
{
    makePatients();
    const QString texts[] = {"O'Neil", "a|b", "a[b]", "50%", "*", "?", "trail  ", "Émilie Côté", "under_score", "back\\slash"};
    int id = 1;
    for (const QString& t : texts) {
        // Quoted as the program's quoting procedure does: '' and '+Chr(124)+'.
        QString q = t;
        // Quotes are doubled first, because the second replacement brings in quotes of its own
        // that must stay single. "a|b" goes in as 'a'+Chr(124)+'b'.
        q.replace("'", "''").replace("|", "'+Chr(124)+'");
        exec(QStringLiteral("Insert Into patients (PatientID, LName) Values (%1, '%2')").arg(id++).arg(q));
    }
    id = 1;
    for (const QString& t : texts) {
        QString q = t;
        // The look-up joins with & and spells out brackets as well: "a[b]" becomes
        // 'a'&chr(91)&'b'&chr(93)&'', with an empty literal at the end that adds nothing. Here too
        // the quotes have to be doubled before the others.
        q.replace("'", "''").replace("|", "'&chr(124)&'").replace("[", "'&chr(91)&'").replace("]", "'&chr(93)&'");
        auto rs = db->OpenRecordset("Select * From patients Where LName='" + q + "'", dao::dbOpenSnapshot);
        ASSERT_FALSE(rs->EOF_()) << t.toStdString();
        EXPECT_EQ(rs->Fields("PatientID").toInt(), id) << t.toStdString();
        EXPECT_EQ(rs->Fields("LName").toString(), t);
        // A second row would mean that equality had treated a text such as "*" or "?" as a
        // pattern.
        rs->MoveNext();
        EXPECT_TRUE(rs->EOF_()) << t.toStdString();
        ++id;
    }
    // Case and trailing blanks do not count; accents do.
    EXPECT_EQ(scalar("Select PatientID From patients Where LName='émilie côté'").toInt(), 8);
    // Row 7 was stored as "trail" with two blanks after it, so this match needs both the case and
    // the blanks ignored.
    EXPECT_EQ(scalar("Select PatientID From patients Where LName='TRAIL'").toInt(), 7);
    EXPECT_TRUE(scalar("Select PatientID From patients Where LName='Emilie Cote'").isNull());
}

TEST_F(DbTest, LikeFollowsJetPatternsWithoutCase)
{
    makePatients();
    const char* names[] = {"Smith", "smythe", "abc", "AXC", "bob", "Alan", "x123y", "7up", "Émile", "a*c"};
    for (int i = 0; i < 10; ++i) exec(QStringLiteral("Insert Into patients (PatientID, LName) Values (%1, '%2')").arg(i + 1).arg(names[i]));
    // The expected names are joined in PatientID order. "#" stands for one digit, so "#*" finds
    // "7up" but not "x123y", which starts with a letter. A star in brackets is a plain star, so
    // "a[*]c" finds "a*c" and not "abc". Case is ignored beyond ASCII too: "é*" finds "Émile".
    struct Case {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"Sm*", "Smith,smythe"},      {"a?c", "abc,AXC,a*c"},      {"[ab]*", "abc,AXC,bob,Alan,a*c"},
        {"[!a]*", "Smith,smythe,bob,x123y,7up,Émile"},  {"*123*", "x123y"}, {"#*", "7up"},
        {"é*", "Émile"},              {"a[*]c", "a*c"},            {"[a-b]?[c-c]", "abc,AXC,a*c"},
        {"50%", ""},
    };
    for (const Case& c : cases) {
        auto rs = db->OpenRecordset(QStringLiteral("Select LName From patients Where LName Like '%1' Order By PatientID").arg(c.pattern),
                                    dao::dbOpenSnapshot);
        QStringList got;
        for (; !rs->EOF_(); rs->MoveNext()) got << rs->Fields(0).toString();
        EXPECT_EQ(got.join(",").toStdString(), std::string(c.expected)) << c.pattern;
    }
    // An unbalanced "[" is refused by the engine.
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("Select * From patients Where LName Like 'a[b*'", dao::dbOpenSnapshot); }), 3075);
}

TEST_F(DbTest, YesNoCurrencyAndDatesKeepJetMeaning)
{
    makePatients();
    exec("Insert Into patients (PatientID, LName, Active, Balance, DOB) Values (1, 'A', 1, 0.1, DateValue('2024/3/5'))");
    // Active is left out here on purpose; the count for Active = 0 below must find this row, so an
    // omitted Yes/No reads as False and not as Null.
    exec("Insert Into patients (PatientID, LName, Balance) Values (2, 'B', 0.2)");
    // any non-zero written is stored as -1, never Null
    EXPECT_EQ(scalar("Select Active From patients Where PatientID=1").toBool(), true);
    EXPECT_EQ(scalar("Select Count(*) From patients Where Active = True").toInt(), 1);
    EXPECT_EQ(scalar("Select Count(*) From patients Where Active = -1").toInt(), 1);
    EXPECT_EQ(scalar("Select Count(*) From patients Where Active = 0").toInt(), 1);
    const QVariant flag = scalar("Select Active From patients Where PatientID=1");
    // A QVariant holding a bool converts to 1, not to the -1 that the SQL comparison accepts, so
    // the number is only compared with zero.
    EXPECT_EQ(flag.toInt() != 0, true);
    EXPECT_EQ(flag.toString(), "true");  // QVariant's bool text; code that shows it uses CStr-style helpers
    // a Yes/No column added to existing rows reads False
    exec("ALTER TABLE patients ADD Flag Bit;");
    EXPECT_EQ(scalar("Select Count(*) From patients Where Flag = 0").toInt(), 2);
    EXPECT_EQ(scalar("Select Flag From patients Where PatientID=2").toBool(), false);
    // money sums exactly
    const QVariant sum = scalar("Select Sum(Balance) From patients");
    // 0.1 and 0.2 added as binary doubles do not give exactly 0.3; the sum must come to 30 cents.
    EXPECT_EQ(Currency::fromVariant(sum), Currency::fromCents(30));
    // a date text written into a date column is stored as a date
    exec("Update patients Set DOB='1980/1/2' Where PatientID=2");
    EXPECT_EQ(scalar("Select DOB From patients Where PatientID=2").toDate(), QDate(1980, 1, 2));
    // Only row 2, now dated 1980, lies before 2000. Row 1 is from 2024, so the comparison has to
    // work on dates across both ways of writing them.
    EXPECT_EQ(scalar("Select Count(*) From patients Where DOB < #2000-01-01#").toInt(), 1);
    // Max over an empty table: one row holding Null
    exec("Delete From patients");
    auto rs = db->OpenRecordset("Select Max(PatientID) From patients", dao::dbOpenForwardOnly);
    ASSERT_FALSE(rs->EOF_());
    EXPECT_TRUE(rs->Fields(0).isNull());
}

TEST_F(DbTest, FailOnErrorIsAllOrNothingAndWithoutItConflictsAreSkipped)
{
    exec("Create Table t (K Long Constraint K_PK Primary Key, Code Text(3))");
    for (int i = 1; i <= 5; ++i) exec(QStringLiteral("Insert Into t Values (%1, 'c%1')").arg(i));
    // K+1 collides on the first row already
    EXPECT_EQ(errorOf([&] { db->Execute("Update t Set K=K+1 Where K<=3", dao::dbFailOnError); }), dao::errDuplicateKey);
    // 1+2+3+4+5 is 15, so the failed update left every key as it was.
    EXPECT_EQ(scalar("Select Sum(K) From t").toInt(), 15);
    // third row too long: nothing changes
    EXPECT_EQ(errorOf([&] { db->Execute("Update t Set Code=IIf(K=3,'toolong',Code & 'x') ", dao::dbFailOnError); }), dao::errFieldTooSmall);
    // Rows 1 and 2 would fit as "c1x" and "c2x", three characters each, before row 3 fails.
    // Finding no code that ends in x shows that their changes were undone with the statement.
    EXPECT_EQ(scalar("Select Count(*) From t Where Code Like '*x'").toInt(), 0);
    // without fail-on-error: no error, the row is skipped
    db->Execute("Insert Into t (K, Code) Values (1, 'dup')");
    // No error is raised for the skipped row, so a caller learns of it only from the count of 0.
    EXPECT_EQ(db->RecordsAffected(), 0);
    db->Execute("Insert Into t (K, Code) Values (9, 'new')");
    EXPECT_EQ(db->RecordsAffected(), 1);
    // syntax and DDL still raise
    EXPECT_EQ(errorOf([&] { db->Execute("Update t Set = 1"); }), dao::errSyntaxUpdate);
    EXPECT_EQ(errorOf([&] { db->Execute("ALTER TABLE t ADD Code Text(3)"); }), dao::errFieldExists);
}

TEST_F(DbTest, ErrorNumbersFromRealSituations)
{
    makePatients();
    exec("Insert Into patients (PatientID, LName) Values (1, 'A')");
    EXPECT_EQ(errorOf([&] { dao::Database::Open(path("missing.mdb")); }), dao::errFileNotFound);
    // A missing file in an existing folder and a missing folder have separate numbers, so callers
    // can tell them apart.
    EXPECT_EQ(errorOf([&] { dao::Database::Open(path("nofolder/medical.mdb")); }), dao::errPathNotFound);
    const QString garbage = writeFile("garbage.mdb", QByteArray(8192, 'x'));
    EXPECT_EQ(errorOf([&] { dao::Database::Open(garbage); }), dao::errUnrecognizedFormat);
    // The copy is a sound database, so its refusal below comes from the file permission and not
    // from its contents.
    const QString ro = writeFile("ro.mdb", ProgramFolderTest::readFile(dbPath));
    QFile::setPermissions(ro, QFile::ReadOwner);
    if (!QFileInfo(ro).isWritable()) {  // root can write anything
        EXPECT_EQ(errorOf([&] { dao::Database::Open(ro); }), dao::errCannotOpenFile);
        // Opened with the read-only argument, the same file is accepted, and the refusal moves to
        // the first attempt to write.
        auto r = dao::Database::Open(ro, false, true);
        EXPECT_EQ(errorOf([&] { r->Execute("Delete From patients", dao::dbFailOnError); }), dao::errCannotUpdate);
    }
    EXPECT_EQ(errorOf([&] { exec("Insert Into patients (PatientID) Values (1)"); }), dao::errDuplicateKey);
    EXPECT_EQ(errorOf([&] { exec("Insert Into patients (PatientID, VersionCode) Values (2, 'ABC')"); }), dao::errFieldTooSmall);
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("Select * From nosuch", dao::dbOpenSnapshot); }), dao::errInputTableNotFound);
    EXPECT_EQ(errorOf([&] { exec("Drop Table nosuch"); }), dao::errTableNotFound);
    // Execute is for statements that return no rows; a Select has to go through OpenRecordset.
    EXPECT_EQ(errorOf([&] { exec("Select * From patients"); }), dao::errCannotExecuteSelect);
    auto rs = db->OpenRecordset("Select * From patients", dao::dbOpenSnapshot);
    EXPECT_EQ(errorOf([&] { rs->Fields("NoSuchField"); }), dao::errItemNotFound);
    // The table holds one row, since both later inserts failed, so a single step leaves the set
    // with no current record. The same known field name that a row would answer now raises an
    // error.
    rs->MoveNext();
    EXPECT_EQ(errorOf([&] { rs->Fields("LName"); }), dao::errNoCurrentRecord);
    // There is no current record here either, yet the error is the one for a read-only set: a
    // snapshot refuses edits before its position matters.
    EXPECT_EQ(errorOf([&] { rs->Edit(); }), dao::errCannotUpdate);
    db->Close();
    db->Close();  // idempotent
    EXPECT_EQ(errorOf([&] { db->Execute("Delete From patients"); }), dao::errObjectInvalid);
    // Closing the database also ends the recordsets opened from it. The pointer can still be
    // called, but it raises an error, and the database's list of open sets is empty.
    EXPECT_EQ(errorOf([&] { rs->MoveFirst(); }), dao::errObjectInvalid);
    EXPECT_TRUE(db->Recordsets().empty());
    // conversions keep VB's numbers
    db = dao::Database::Open(dbPath);
    // The error comes out of OpenRecordset itself, not from a later field read. The one stored row
    // gives each expression something to be evaluated for.
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("Select CLng('abc') From patients", dao::dbOpenSnapshot); }), 3464);
    // CInt takes 16-bit values, at most 32767, so 100000 overflows.
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("Select CInt(100000) From patients", dao::dbOpenSnapshot); }), vbErrOverflow);
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("Select 1/0 From patients", dao::dbOpenSnapshot); }), vbErrDivisionByZero);
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("Select CLng(Null) From patients", dao::dbOpenSnapshot); }), vbErrInvalidNull);
    auto e = db->OpenRecordset("patients", dao::dbOpenDynaset);
    e->Edit();
    // The text is checked against the column's type when it is set, without waiting for Update.
    EXPECT_EQ(errorOf([&] { e->SetField("DOB", QStringLiteral("not a date")); }), vbErrTypeMismatch);
    e->CancelUpdate();
}

TEST_F(DbTest, LockHeldByAnotherConnectionRaisesTheLockNumberAfterTheTimeout)
{
    makePatients();
    auto other = dao::Database::Open(dbPath);
    // The insert that follows stays uncommitted, and this open transaction is what holds the write
    // lock against the first connection.
    other->BeginTrans();
    other->Execute("Insert Into patients (PatientID) Values (5)", dao::dbFailOnError);
    // A short wait in milliseconds keeps the test quick; the lock error is raised once it has run
    // out.
    db->SetBusyTimeout(50);
    EXPECT_EQ(errorOf([&] { db->Execute("Insert Into patients (PatientID) Values (6)", dao::dbFailOnError); }), dao::errLocked);
    other->Rollback();
    // The very statement that failed goes through after the rollback, so the timeout left the
    // connection usable.
    db->Execute("Insert Into patients (PatientID) Values (6)", dao::dbFailOnError);
    // an exclusive holder keeps everyone else out
    db->Close();
    // Both connections must be gone before the exclusive open, which cannot share the file with
    // either.
    other->Close();
    auto excl = dao::Database::Open(dbPath, true);
    EXPECT_EQ(errorOf([&] { dao::Database::Open(dbPath); }), dao::errExclusive);
}

TEST_F(DbTest, RecordsetOverAKeylessTableEditsExactlyTheRowVisited)
{
    exec("Create Table OtherParams(ParamName text(50),ParamValue text(50));");
    // The three rows are identical and the table has no key, so no Where clause on the columns
    // could pick one of them. The edit and the delete below must go by the row's own position.
    for (int i = 0; i < 3; ++i) exec("Insert Into OtherParams Values ('Same', 'v')");
    auto rs = db->OpenRecordset("Select * From OtherParams", dao::dbOpenDynaset);
    ASSERT_TRUE(rs->Updatable());
    EXPECT_EQ(rs->RecordCount(), 1);  // Jet: rows visited so far
    rs->MoveNext();
    EXPECT_EQ(rs->RecordCount(), 2);
    rs->Edit();
    rs->SetField("ParamValue", QStringLiteral("second"));
    rs->Update();
    // After Update the set still stands on the edited row and reads back the new value.
    EXPECT_EQ(rs->Fields("ParamValue").toString(), "second");
    rs->MoveLast();
    EXPECT_EQ(rs->RecordCount(), 3);
    // The set stands on the third row after MoveLast. The values go from v, v, v to v, second, v
    // with the edit, and to v, second with this delete; the added row then comes last.
    rs->Delete();
    rs->AddNew();
    rs->SetField("ParamName", QStringLiteral("New"));
    rs->Update();
    rs->Close();
    auto check = db->OpenRecordset("Select ParamValue From OtherParams Order By rowid", dao::dbOpenSnapshot);
    QStringList got;
    for (; !check->EOF_(); check->MoveNext()) got << check->Fields(0).toString();
    EXPECT_EQ(got, (QStringList{"v", "second", ""}));
    // A Null also reads as "" through toString, so the list above could not tell the two apart.
    // This count shows that the field never set on the new row is Null.
    EXPECT_EQ(scalar("Select Count(*) From OtherParams Where ParamName='new' And ParamValue Is Null").toInt(), 1);
    // a snapshot is read-only
    auto snap = db->OpenRecordset("Select * From OtherParams", dao::dbOpenSnapshot);
    EXPECT_EQ(errorOf([&] { snap->Edit(); }), dao::errCannotUpdate);
    // The edited set was closed and has left the list; check and snap remain, with the newest at
    // the back.
    EXPECT_EQ(db->Recordsets().size(), 2u);
    EXPECT_EQ(db->Recordsets().back(), snap.get());
}

TEST_F(DbTest, JoinedSetAnswersQualifiedAndBareNamesAndLargeSetsPageThrough)
{
    exec("Create Table claims (ClaimID Long Constraint ClaimID_PK Primary Key, PatientID Long)");
    exec("Create Table items (ClaimID Long, ItemID Long, FeeSubm Currency, Constraint Items_PK Primary Key (ClaimID, ItemID))");
    // One transaction around the 6000 inserts saves a commit for each of them.
    db->BeginTrans();
    for (int c = 1; c <= 3000; ++c) {
        db->Execute(QStringLiteral("Insert Into claims Values (%1, %2)").arg(c).arg(c * 10), dao::dbFailOnError);
        // The claim number becomes the whole dollars and .25 is plain text after the marker: claim
        // 7 gets a fee of 7.25.
        db->Execute(QStringLiteral("Insert Into items Values (%1, 1, %2.25)").arg(c).arg(c), dao::dbFailOnError);
    }
    db->CommitTrans();
    auto rs = db->OpenRecordset("Select * From claims C,Items I Where C.ClaimID=I.ClaimID Order By C.ClaimID", dao::dbOpenSnapshot);
    // ClaimID occurs in both tables, so the field names carry the alias as written in the From
    // clause. A bare name still finds a column, and PatientID, which only one table has, needs no
    // alias.
    EXPECT_EQ(rs->FieldInfo(0).Name, "C.ClaimID");
    EXPECT_EQ(rs->Fields("I.ClaimID").toInt(), 1);
    EXPECT_EQ(rs->Fields("ClaimID").toInt(), 1);
    EXPECT_EQ(rs->Fields("PatientID").toInt(), 10);
    EXPECT_EQ(rs->Fields("FeeSubm").value<Currency>(), Currency::fromCents(125));
    // while the set is open (and the caller pumps events) no lock is held
    auto other = dao::Database::Open(dbPath);
    // With no waiting time, a read lock kept by the open set would make the update fail at once.
    other->SetBusyTimeout(0);
    other->Execute("Update claims Set PatientID=0 Where ClaimID=1", dao::dbFailOnError);
    long n = 0;
    Currency total;
    for (; !rs->EOF_(); rs->MoveNext()) { total += rs->Fields("FeeSubm").value<Currency>(); ++n; }
    EXPECT_EQ(n, 3000);
    EXPECT_EQ(rs->RecordCount(), 3000);
    // The fees are 1.25, 2.25 and so on up to 3000.25. The whole dollars sum to 3000*3001/2 =
    // 4,501,500 and the quarters to 750, so the total is 4,502,250.00, or 450,225,000 cents.
    EXPECT_EQ(total, Currency::fromCents(3000LL * 3001 / 2 * 100 + 3000 * 25));
    // The loop ended past the last row, so one step back lands on claim 3000.
    rs->MovePrevious();
    EXPECT_EQ(rs->Fields("C.ClaimID").toInt(), 3000);
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields(0).toInt(), 1);
}

TEST_F(DbTest, TableDefsFollowDdlWithJetTypesAndKeys)
{
    exec("Create Table HNBatches (BatchID text(12),MOHUserID text(8),Records long,SubmitDate datetime,FileName Text(12));");
    // The columns go through the type names one by one. In the list expected below, Text without a
    // length gets 255, Memo reports size 0, and both Integer and Counter come back as Long with 4
    // bytes.
    exec("Create Table menus (MenuID Long Constraint MenuID_PK Primary Key, Caption Text, Memo1 Memo, Amount Currency, "
         "Ok YesNo, Sm Integer, B Byte, D Double, S Single, Auto Counter)");
    exec("ALTER TABLE hnbatches ADD Flag Bit;");
    exec("CREATE INDEX idxBatch ON HNBatches (BatchID)");
    // The table was created as HNBatches, altered as hnbatches and is looked up here in capitals.
    // Names match without case, and the definition keeps the spelling it was created with.
    const dao::TableDef& t = db->TableDefs("HNBATCHES");
    EXPECT_EQ(t.Name, "HNBatches");
    QStringList got;
    for (const dao::Field& f : t.Fields) got << QStringLiteral("%1 %2 %3").arg(f.Name, f.TypeName()).arg(f.Size);
    EXPECT_EQ(got.join(", "), "BatchID Text 12, MOHUserID Text 8, Records Long 4, SubmitDate DateTime 8, FileName Text 12, Flag YesNo 1");
    const dao::TableDef& m = db->TableDefs("menus");
    EXPECT_EQ(m.PrimaryKey, QStringList{"MenuID"});
    got.clear();
    for (const dao::Field& f : m.Fields) got << f.TypeName() + QString::number(f.Size);
    EXPECT_EQ(got.join(","), "Long4,Text255,Memo0,Currency8,YesNo1,Long4,Byte1,Double8,Single4,Long4");
    EXPECT_EQ(errorOf([&] { db->TableDefs("nosuch"); }), dao::errItemNotFound);
    // text keys ignore case too
    exec("Create Table doctors (DoctorID Text(3) Constraint DoctorID_PK Primary Key, Phone Text(20))");
    exec("Insert Into doctors Values ('abc', '1')");
    EXPECT_EQ(errorOf([&] { exec("Insert Into doctors Values ('ABC', '2')"); }), dao::errDuplicateKey);
    // foreign keys are enforced; Null passes
    exec("Create Table claims (ClaimID Long Constraint ClaimID_PK Primary Key, DoctorID Text(3), "
         "Constraint Claims_Doctor_FK Foreign Key (DoctorID) References doctors (DoctorID))");
    // The doctor is stored as 'abc'; the reference in capitals is accepted because the foreign key
    // compares without case, as the primary key does.
    exec("Insert Into claims Values (1, 'ABC')");
    exec("Insert Into claims Values (2, Null)");
    EXPECT_EQ(errorOf([&] { exec("Insert Into claims Values (3, 'zz')"); }), dao::errRelatedRecordRequired);
    // Claim 1 still refers to the only doctor, so deleting it is refused, and the doctor is there
    // for the order check below.
    EXPECT_EQ(errorOf([&] { exec("Delete From doctors"); }), dao::errRelatedRecordsExist);
    // rows without Order By come in key order
    exec("Insert Into doctors Values ('AAA', '3')");
    // 'AAA' went in after 'abc' but is returned first, so the order is that of the key and not of
    // insertion.
    EXPECT_EQ(scalar("Select DoctorID From doctors").toString(), "AAA");
}

TEST_F(DbTest, CompactGivesAValidCopyAndRefusesWhileInUse)
{
    makePatients();
    exec("Insert Into patients (PatientID, LName) Values (1, 'A')");
    // The fixture's own open connection is enough to count as use.
    EXPECT_EQ(errorOf([&] { dao::CompactDatabase(dbPath, path("copy.mdb")); }), dao::errExclusive);
    db->Close();
    {
        // A connection of the engine's own, which takes no presence lock, in
        // the middle of a commit: refused as in use, without waiting.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(errorOf([&] { dao::CompactDatabase(dbPath, path("copy.mdb")); }), dao::errExclusive);
        // A refused compaction must leave no partial target, as an existing target file would make
        // the next attempt fail.
        EXPECT_FALSE(QFile::exists(path("copy.mdb")));
        // Ends the exclusive transaction, so that the same call can succeed below.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    dao::CompactDatabase(dbPath, path("copy.mdb"));
    auto copy = dao::Database::Open(path("copy.mdb"));
    auto rs = copy->OpenRecordset("Select LName From patients", dao::dbOpenSnapshot);
    EXPECT_EQ(rs->Fields(0).toString(), "A");
    // An existing target is never overwritten; the caller has to remove or rename it first.
    EXPECT_EQ(errorOf([&] { dao::CompactDatabase(dbPath, path("copy.mdb")); }), dao::errDatabaseExists);
}

TEST_F(DbTest, AFileLockKeepsEveryConnectionOutUntilItIsReleasedAndCompactionWorksWithinIt)
{
    makePatients();
    exec("Insert Into patients (PatientID, LName) Values (1, 'A')");
    EXPECT_EQ(errorOf([&] { dao::FileLock lock(dbPath); }), dao::errExclusive);  // a connection has it open
    db->Close();
    {
        dao::FileLock lock(dbPath);
        EXPECT_EQ(errorOf([&] { dao::Database::Open(dbPath); }), dao::errExclusive);
        // An exclusive open is refused with another number than a shared one, although the same
        // lock stops both.
        EXPECT_EQ(errorOf([&] { dao::Database::Open(dbPath, true); }), 3045);
        EXPECT_EQ(errorOf([&] { dao::FileLock again(dbPath); }), dao::errExclusive);
        // Compaction refuses a file that a connection has open, but it works under a file lock
        // held by the caller. The lock can thus cover the whole sequence of compacting and
        // swapping files.
        dao::CompactDatabase(dbPath, path("copy.mdb"));
        // Still held once the compaction is done, for the rename that follows.
        EXPECT_EQ(errorOf([&] { dao::Database::Open(dbPath); }), dao::errExclusive);
    }
    // Leaving the block released the lock, so an ordinary open works again. The lock file beside
    // the database must be gone as well.
    dao::Database::Open(dbPath)->Close();
    EXPECT_FALSE(QFile::exists(dbPath + QStringLiteral(".lock")));
    auto copy = dao::Database::Open(path("copy.mdb"));
    auto rs = copy->OpenRecordset("Select LName From patients", dao::dbOpenSnapshot);
    EXPECT_EQ(rs->Fields(0).toString(), "A");
}

TEST_F(DbTest, RepairSalvagesWhatIsReadableAndLeavesAnUnrecognisedFileAlone)
{
    // Table a stays undamaged and must come back complete; table b takes the damage.
    exec("Create Table a (K Long, V Text(50))");
    exec("Create Table b (K Long, V Text(200))");
    db->BeginTrans();
    for (int i = 0; i < 200; ++i) {
        db->Execute(QStringLiteral("Insert Into a Values (%1, 'keep%1')").arg(i), dao::dbFailOnError);
        db->Execute(QStringLiteral("Insert Into b Values (%1, '%2')").arg(i).arg(QString(150, 'b')), dao::dbFailOnError);
    }
    db->CommitTrans();
    // The bytes are changed directly on disk next, so no connection may be open on the file.
    db->Close();
    // Damage the last page (a leaf of table b, written last).
    QFile f(dbPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    // The first 8 bytes, a leaf's page header, stay in place, and 8 + 4000 is less than 4096, so
    // the damage stays inside this one page. It still looks like a leaf, but its cell pointers and
    // nearly all its rows are gone.
    f.seek(size - 4096 + 8);
    f.write(QByteArray(4000, '\xff'));
    f.close();
    dao::RepairDatabase(dbPath);
    db = dao::Database::Open(dbPath);
    EXPECT_EQ(scalar("Select Count(*) From a").toInt(), 200);
    const int salvagedB = scalar("Select Count(*) From b").toInt();
    EXPECT_GT(salvagedB, 0);
    // The two bounds together show that the damage really cost rows and that the repair still read
    // the table's other pages.
    EXPECT_LT(salvagedB, 200);
    db->Close();
    db.reset();
    const QByteArray junk(10000, 'j');
    const QString bad = writeFile("bad.mdb", junk);
    EXPECT_EQ(errorOf([&] { dao::RepairDatabase(bad); }), dao::errUnrecognizedFormat);
    // A file the repair cannot recognise must keep its exact bytes, as it may be the only copy.
    EXPECT_EQ(ProgramFolderTest::readFile(bad), junk);
}

// Supplies a table whose rows can be found in the raw bytes of the file, so that a test can damage
// the page holding a chosen row. After the helper db is null, and a test has to open the file
// again before it runs any query.
class DbRepairTest : public DbTest {
protected:
    // Table a of 400 rows, K from 0, about 25 to a page, each marked "row0000-"
    // in its page; the file closed, as its bytes are damaged next.
    QByteArray closedTableOfMarkedRows()
    {
        exec("Create Table a (K Long, V Text(200))");
        db->BeginTrans();
        // The number is padded to four digits and followed by a dash, so each mark belongs to one
        // row: K=7 is stored as "row0007-aaa…", and a search for "row0200-" finds row 200 alone.
        for (int i = 0; i < 400; ++i)
            db->Execute(QStringLiteral("Insert Into a Values (%1, 'row%2-%3')")
                            .arg(i)
                            .arg(i, 4, 10, QLatin1Char('0'))
                            .arg(QString(150, 'a')),
                        dao::dbFailOnError);
        db->CommitTrans();
        db->Close();
        db.reset();
        return ProgramFolderTest::readFile(dbPath);
    }
};

TEST_F(DbRepairTest, RepairReadsOnPastADamagedPageSoItCostsOnlyItsOwnRows)
{
    const QByteArray whole = closedTableOfMarkedRows();
    // A leaf in the middle of the table overwritten, and the first one zeroed.
    const qint64 middle = whole.indexOf("row0200-") / 4096 * 4096;
    // Dividing and multiplying by the page size rounds the offset down to the start of its page:
    // an offset of 10000 gives 2 * 4096 = 8192.
    const qint64 first = whole.indexOf("row0000-") / 4096 * 4096;
    ASSERT_GT(middle, first);
    QFile f(dbPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(middle + 8);
    f.write(QByteArray(4000, '\xff'));
    // This page loses its header as well, so it no longer reads as a leaf at all, unlike the
    // middle one.
    f.seek(first);
    f.write(QByteArray(4096, '\0'));
    f.close();

    dao::RepairDatabase(dbPath);
    db = dao::Database::Open(dbPath);
    EXPECT_EQ(dao::CheckIntegrity(*db), QStringLiteral("ok"));
    // About 25 rows a page: two pages lost, the rest kept on both sides.
    EXPECT_GT(scalar("Select Count(*) From a").toInt(), 330);
    // Rows 0 and 200 were used to locate the two damaged pages, so neither may reappear.
    EXPECT_EQ(scalar("Select Count(*) From a Where K = 0 Or K = 200").toInt(), 0);
    // Row 150 lies between the damaged pages and row 399 after both. Keeping them shows that the
    // repair goes on past each gap.
    EXPECT_EQ(scalar("Select Count(*) From a Where K = 150 Or K = 399").toInt(), 2);
}

TEST_F(DbRepairTest, RepairKeepsASoundPageLyingBetweenTwoStretchesOfDamage)
{
    const QByteArray whole = closedTableOfMarkedRows();
    // The table's leaves in rowid order, each with the rows it holds.
    std::vector<std::pair<qint64, std::vector<int>>> leaves;
    for (int i = 0; i < 400; ++i) {
        const qint64 page = whole.indexOf(QStringLiteral("row%1-").arg(i, 4, 10, QLatin1Char('0')).toLatin1()) / 4096 * 4096;
        // Rows were added in order, so the rows of one leaf follow each other, and a change of
        // page marks the start of the next leaf.
        if (leaves.empty() || leaves.back().first != page)
            leaves.push_back({page, {}});
        leaves.back().second.push_back(i);
    }
    // The highest leaf damaged below is number 10, counted from 0, so at least three sound leaves
    // remain after it.
    ASSERT_GE(leaves.size(), 14u);
    // Four leaves damaged, one sound, two damaged: a stride past the first
    // stretch lands in the second and past the sound leaf between them.
    const std::set<size_t> damaged{4, 5, 6, 7, 9, 10};
    QFile f(dbPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    for (size_t leaf : damaged) {
        f.seek(leaves[leaf].first + 8);
        f.write(QByteArray(4000, '\xff'));
    }
    f.close();

    dao::RepairDatabase(dbPath);
    db = dao::Database::Open(dbPath);
    EXPECT_EQ(dao::CheckIntegrity(*db), QStringLiteral("ok"));
    for (size_t leaf = 0; leaf < leaves.size(); ++leaf) {
        if (damaged.count(leaf))
            continue;
        SCOPED_TRACE(leaf);
        const std::vector<int>& rows = leaves[leaf].second;
        // The rows of a leaf are consecutive, so the range from its first to its last K holds
        // exactly those rows, and the count must equal their number.
        EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From a Where K Between %1 And %2").arg(rows.front()).arg(rows.back()))
                      .toInt(),
                  int(rows.size()))
            << "the rows of a sound leaf are all kept";
    }
}

TEST_F(DbRepairTest, RepairTakesNoRowFromALeafWhoseCellPointersAreDamaged)
{
    const QByteArray whole = closedTableOfMarkedRows();
    // The leaf's list of where its rows lie overwritten: the first entry now
    // points at bytes that read as a row of nothing but its rowid, the rest
    // outside the page. Read row by row, the engine would hand out the one
    // and bytes from past the page for the others.
    const qint64 leaf = whole.indexOf("row0200-") / 4096 * 4096;
    ASSERT_GT(leaf, 0);
    QFile f(dbPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The damage is laid down in layers: this first write sets every pointer to 0xffff, which is
    // 65535 and far beyond the 4096-byte page. The next two writes then put in the one pointer and
    // the one record that do fit together.
    f.seek(leaf + 8);
    f.write(QByteArray(4000, '\xff'));
    f.seek(leaf + 8);
    // 0x07d0 is 2000, the offset within the page where the small record is written next.
    f.write(QByteArray("\x07\xd0", 2));
    f.seek(leaf + 2000);
    // The rowid takes two bytes of seven bits each: 0x88 0x10 is 8 * 128 + 16 = 1040. No real row
    // has that number, as only 400 were inserted.
    f.write(QByteArray("\x03\x88\x10\x03\x00\x00", 6));  // 3 bytes of record, rowid 1040, K and V null
    f.close();

    dao::RepairDatabase(dbPath);
    db = dao::Database::Open(dbPath);
    EXPECT_EQ(dao::CheckIntegrity(*db), QStringLiteral("ok"));
    // The planted record would show up as a row with K Null, and stray bytes as a text without the
    // "row" mark.
    EXPECT_EQ(scalar("Select Count(*) From a Where K Is Null Or V Not Like 'row*'").toInt(), 0);
    // One leaf of about 25 rows is lost, which leaves around 375.
    EXPECT_GT(scalar("Select Count(*) From a").toInt(), 350);
}

TEST_F(DbRepairTest, RepairTellsWhatTheIndexesStillHoldOfTheRowsItCouldNotRead)
{
    exec("Create Table a (K Long, V Text(200), W Text(40))");
    exec("Create Table b (K Long)");
    db->BeginTrans();
    for (int i = 0; i < 400; ++i) {
        // W repeats the row's number, as in "key0005" for K=5, followed by 30 letters k. Each
        // index entry therefore tells which row it belongs to.
        db->Execute(QStringLiteral("Insert Into a Values (%1, 'row%2-%3', 'key%2%4')")
                        .arg(i)
                        .arg(i, 4, 10, QLatin1Char('0'))
                        .arg(QString(150, 'a'), QString(30, 'k')),
                    dao::dbFailOnError);
        db->Execute(QStringLiteral("Insert Into b Values (%1)").arg(i), dao::dbFailOnError);
    }
    db->CommitTrans();
    exec("Create Index a_W On a (W)");  // its pages after the table's
    exec("Create Index b_K On b (K)");
    db->Close();
    db.reset();
    const QByteArray whole = ProgramFolderTest::readFile(dbPath);
    // A leaf of the table and the index's first leaf overwritten: what the
    // index holds of the lost rows lies past its damage.
    const qint64 leaf = whole.indexOf("row0200-") / 4096 * 4096;
    // "key0000" stands both in the table's row and in the index. The index was made last and lies
    // further on, so the last occurrence is the index's own.
    const qint64 firstKeys = whole.lastIndexOf("key0000") / 4096 * 4096;
    ASSERT_GT(firstKeys, leaf);
    QFile f(dbPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    for (const qint64 page : {leaf, firstKeys}) {
        f.seek(page + 8);
        f.write(QByteArray(4000, '\xff'));
    }
    f.close();

    // The repair returns, by table name, the rowids it could not recover, each with the column
    // values still found in an index.
    const dao::LostRowTraces traces = dao::RepairDatabase(dbPath);
    db = dao::Database::Open(dbPath);
    const int kept = scalar("Select Count(*) From a").toInt();
    // Without a lost row the checks below would have nothing to prove.
    ASSERT_LT(kept, 400);
    EXPECT_EQ(traces.count(QStringLiteral("b")), 0u);  // nothing of it lost
    ASSERT_EQ(traces.count(QStringLiteral("a")), 1u);
    const auto& lost = traces.at(QStringLiteral("a"));
    // Every missing row must have a trace. The index leaf that was destroyed held the lowest keys,
    // whose rows are still in the table, so its loss takes no trace away.
    EXPECT_EQ(int(lost.size()), 400 - kept);
    for (const auto& [rowid, columns] : lost) {
        SCOPED_TRACE(rowid);
        // Rows went in from rowid 1 with K from 0.
        EXPECT_EQ(columns, (QVariantMap{{QStringLiteral("W"), QStringLiteral("key%1").arg(rowid - 1, 4, 10, QLatin1Char('0')) +
                                                                  QString(30, 'k')}}));
        // A row reported as lost must not be in the repaired table too, or putting it back from
        // its trace would double it.
        EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From a Where K = %1").arg(rowid - 1)).toInt(), 0);
    }
}

TEST_F(DbTest, RepairSalvagesAFileCutShortAndTheCheckTellsWhatItFoundBeforeItStopped)
{
    exec("Create Table a (K Long, V Text(200))");
    db->BeginTrans();
    for (int i = 0; i < 400; ++i)
        db->Execute(QStringLiteral("Insert Into a Values (%1, '%2')").arg(i).arg(QString(150, 'a')), dao::dbFailOnError);
    db->CommitTrans();
    db->Close();
    db.reset();
    const QByteArray whole = ProgramFolderTest::readFile(dbPath);

    // The last quarter lost, as a copy to a full disk leaves it: the engine
    // reads none of the file, the repair what is left of it.
    QFile f(dbPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Three quarters of the size, rounded down to whole pages: a file of 18 pages is cut to 13.
    // The cut falls between pages, so the ones left are complete.
    ASSERT_TRUE(f.resize(whole.size() / 4 * 3 / 4096 * 4096));
    f.close();
    EXPECT_EQ(errorOf([&] { dao::Database::Open(dbPath); }), dao::errUnrecognizedFormat);
    dao::RepairDatabase(dbPath);
    db = dao::Database::Open(dbPath);
    EXPECT_EQ(dao::CheckIntegrity(*db), QStringLiteral("ok"));
    const int salvaged = scalar("Select Count(*) From a").toInt();
    // The bounds are loose because the number of rows kept depends on how they fall on the pages;
    // some must be lost, and far more than a few kept.
    EXPECT_GT(salvaged, 100);
    EXPECT_LT(salvaged, 400);
    db->Close();

    // Nothing of the table list left: the file is given back as it was.
    const QByteArray firstPage = whole.left(4096);
    writeFile("first.mdb", firstPage);
    // The first page alone is a valid start of a database, but no table can be read from it. The
    // repair must refuse it rather than replace it with an empty database.
    EXPECT_EQ(errorOf([&] { dao::RepairDatabase(path("first.mdb")); }), dao::errUnrecognizedFormat);
    EXPECT_EQ(ProgramFolderTest::readFile(path("first.mdb")), firstPage);

    // A leaf overwritten: the check names it before it stops at the damage.
    writeFile("leaf.mdb", whole);
    QFile leaf(path("leaf.mdb"));
    ASSERT_TRUE(leaf.open(QIODevice::ReadWrite));
    leaf.seek(whole.size() - 4096 + 8);
    leaf.write(QByteArray(4000, '\xff'));
    leaf.close();
    // Opened read-only, as the check only has to read the damaged copy.
    auto damaged = dao::Database::Open(path("leaf.mdb"), false, true);
    const QString found = dao::CheckIntegrity(*damaged);
    damaged->Close();
    // SQLite counts pages from 1, so the number of the last page equals the number of pages in the
    // file.
    EXPECT_TRUE(found.contains(QStringLiteral("page %1").arg(whole.size() / 4096))) << found.toStdString();
}

TEST_F(DbTest, FindSelectInToAndJetFunctions)
{
    makePatients();
    exec("Insert Into patients (PatientID, LName, FName, DOB) Values (1, 'Smith', 'Ann', '1980/5/17')");
    exec("Insert Into patients (PatientID, LName, FName) Values (2, 'Jones', Null)");
    auto rs = db->OpenRecordset("Select * From patients", dao::dbOpenDynaset);
    rs->FindFirst("LName Like 'jo*' And FName Is Null");
    EXPECT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Fields("PatientID").toInt(), 2);
    // The search runs forward from Jones, the last row, and does not wrap round to Smith in row 1.
    rs->FindNext("LName='smith'");
    EXPECT_TRUE(rs->NoMatch());
    // The failed search before this must not have lost the position, as looking backward still
    // reaches row 1.
    rs->FindPrevious("LName='SMITH'");
    EXPECT_EQ(rs->Fields("PatientID").toInt(), 1);
    rs->Close();
    // CInt, CLng and Round take a half to the even number: 2.5 gives 2 and 3.5 gives 4. Format
    // takes it away from zero in decimal, so 2.675 gives 2.68, and -0.001 keeps its negative form
    // as ($0.00). Int goes down to -2 where Fix cuts to -1. With Null, + gives Null while & keeps
    // the text.
    struct Case {
        const char* expr;
        QVariant expected;
    } cases[] = {
        {"Left(LName,2)", "Sm"}, {"Right(LName,3)", "ith"}, {"Mid(LName,2,3)", "mit"}, {"Len(LName)", 5},
        {"InStr(LName,'IT')", 3}, {"UCase(FName)", "ANN"}, {"Val(' 12 3abc')", 123}, {"CInt(2.5)", 2}, {"CLng(3.5)", 4},
        {"Year(DOB)", 1980}, {"Month(DOB)", 5}, {"Day(DOB)", 17}, {"Weekday(DOB)", 7},
        {"Format(DOB,'yyyy/mm/dd')", "1980/05/17"}, {"Format(1234.5,'Currency')", "$1,234.50"},
        {"Format(-2,'Currency')", "($2.00)"}, {"Format(1234567.891,'currency')", "$1,234,567.89"},
        {"Format(2.675,'Currency')", "$2.68"}, {"Format(0.005,'Currency')", "$0.01"}, {"Format(-0.001,'Currency')", "($0.00)"},
        {"Format(999.995,'Currency')", "$1,000.00"}, {"Format(2.675,'Fixed')", "2.68"}, {"Format(7,'00000000')", "00000007"}, {"Nz(FName,'-')", "Ann"},
        {"IIf(PatientID=1,'one','other')", "one"}, {"DateAdd('m',1,DOB)", "1980-06-17"}, {"DateDiff('d',DOB,#1980/6/1#)", 15},
        {"DateSerial(2024,2,30)", "2024-03-01"}, {"Int(-1.5)", -2}, {"Fix(-1.5)", -1}, {"Sgn(-3)", -1}, {"Space(2) & 'x'", "  x"},
        {"Chr(65) & Asc('a')", "A97"}, {"CStr(5.0)", "5"}, {"Date()", "2024-01-15"}, {"Round(2.5)", 2},
        {"LName + Null", QVariant()}, {"LName & Null", "Smith"},
    };
    // Some expected dates show a carry: 30 February 2024 runs on to 1 March, as that month has 29
    // days. 17 May to 1 June is 15 days. Weekday counts from Sunday as 1, so that Saturday is 7.
    // The value for Date() is constant, so the test needs the program's clock held at that day.
    for (const Case& c : cases) {
        QVariant v;
        try {
            v = scalar(QStringLiteral("Select %1 From patients Where PatientID=1").arg(c.expr));
        } catch (const AppError& e) {
            // An expression that raises an error is recorded as a failure with its text, and the
            // loop goes on, so one bad function does not hide the results of the others.
            ADD_FAILURE() << c.expr << ": " << e.description().toStdString();
            continue;
        }
        // An invalid QVariant in the table stands for an expected Null. Everything else is
        // compared as text, so the number 5 and "5" count as equal.
        if (!c.expected.isValid()) EXPECT_TRUE(v.isNull()) << c.expr;
        else EXPECT_EQ(v.toString(), c.expected.toString()) << c.expr;
    }
    exec("Select PatientID, LName Into Archive From patients Where PatientID=1");
    EXPECT_EQ(db->TableDefs("Archive").Fields[1].TypeName(), "Text");
    // The table made by Select Into has to carry over the text column's comparison without case as
    // well as its type.
    EXPECT_EQ(scalar("Select LName From Archive Where LName='SMITH'").toString(), "Smith");
}
