// The synchronisation's files: identifier ranges, the missing identifiers,
// patient records and the applying of received change records.
#include "submission/SyncFiles.h"
#include "tests/submission/SyncFixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// --- COMPARE and MISSING ------------------------------------------------------------------------

TEST_F(SyncTest, CompareFileListsRunsThenTheMarkerAndAnEmptyLine)
{
    // The numbers go in unsorted and leave gaps at 6 and 8, so the file has to be built in number
    // order: 1 to 5, then 7, then 9 to 10. A run of one number is still written with both ends, as
    // "7-7", so a reader can count on a dash in each range line.
    addPatients({10, 1, 2, 3, 4, 5, 7, 9});
    WriteCompareFile(*gMainDb, path("Sync-Send/COMPARE.TXT"));
    EXPECT_EQ(text("Sync-Send/COMPARE.TXT"), "1-5\r\n7-7\r\n9-10\r\n### [end-of-file]\r\n");
    // Read as lines, the file ends with the marker followed by one empty line.
    EXPECT_EQ(text("Sync-Send/COMPARE.TXT").split("\r\n").back(), "");

    // With no patients there are no range lines, yet the end marker is still written. A peer can
    // therefore tell an empty table from a file that was cut short.
    exec("Delete From patients");
    WriteCompareFile(*gMainDb, path("Sync-Send/COMPARE.TXT"));
    EXPECT_EQ(text("Sync-Send/COMPARE.TXT"), "### [end-of-file]\r\n");
}

// The answer is the union of the peer's ranges minus the local ids, ascending, one number to a
// line. In the first case 1-12 less 1, 2, 3, 5 and 8 leaves 4, 6, 7, 9, 10, 11 and 12. Local ids
// outside the ranges, such as 8 and 20 in the second case, have no effect.
TEST_F(SyncTest, MissingFileHoldsWhatThePeersRangesHaveAndWeLack)
{
    struct Case {
        const char* name;
        QStringList compare;
        std::initializer_list<int> local;
        const char* missing;
    } cases[] = {
        {"local ids used up", {"1-12", "### [end-of-file]", ""}, {1, 2, 3, 5, 8}, "4\r\n6\r\n7\r\n9\r\n10\r\n11\r\n12\r\n"},
        {"several ranges, local beyond", {"2-3", "7-7", "### [end-of-file]"}, {1, 3, 8, 20}, "2\r\n7\r\n"},
        {"a line without a dash skipped", {"garbage", "1-2", "### [end-of-file]"}, {}, "1\r\n2\r\n"},
        {"nothing after the marker", {"1-1", "### [end-of-file]", "5-6"}, {}, "1\r\n"},
        {"the same table", {"1-3", "### [end-of-file]"}, {1, 2, 3}, ""},
    };
    // The cases share one database and one pair of file names, so the table is emptied and
    // COMPARE.TXT rewritten before each run. MISSING.TXT from the previous case must be replaced,
    // not added to; the last case checks this by expecting an empty text.
    for (const Case& c : cases) {
        exec("Delete From patients");
        addPatients(c.local);
        writeLines("Sync-Receive/COMPARE.TXT", c.compare);
        WriteMissingFile(*gMainDb, path("Sync-Receive/COMPARE.TXT"), path("Sync-Send/MISSING.TXT"));
        EXPECT_EQ(text("Sync-Send/MISSING.TXT"), c.missing) << c.name;
    }
}

// A bad range makes WriteMissingFile throw instead of skipping the line, unlike a line without a
// dash, which is passed over. A partly read COMPARE.TXT would otherwise yield a MISSING.TXT that
// looks complete.
TEST_F(SyncTest, ADamagedCompareFileIsRefusedWholeAndLeavesNoMissingFile)
{
    // The limits sit right at the edge. 2147483648 is one more than a 32-bit Long holds. The last
    // case has two ranges that are each acceptable, but 6,000,000 and 4,000,001 numbers add up to
    // 10,000,001, one over the 10,000,000 allowed, so the count runs over the whole file and has
    // an error number of its own.
    struct Case {
        const char* name;
        QStringList compare;
        long number;
        const char* named;  // in the message
    } cases[] = {
        {"too large a range", {"1-9223372036854775807"}, vbErrTypeMismatch, "1-9223372036854775807"},
        {"no 64-bit number", {"1-99999999999999999999"}, vbErrTypeMismatch, "1-99999999999999999999"},
        {"first above last", {"1-3", "9-4"}, vbErrTypeMismatch, "9-4"},
        {"beyond a Long", {"2147483647-2147483648"}, vbErrTypeMismatch, "2147483647-2147483648"},
        {"below the first number", {"0-2"}, vbErrTypeMismatch, "0-2"},
        {"a negative first number", {"-5-2"}, vbErrTypeMismatch, "-5-2"},
        {"the total over the limit", {"1-6000000", "6000001-10000001"}, kErrDamagedCompareFile, "10,000,000"},
    };
    // Patient 1 is held here for the whole test, which is why the closing check on "1-2" gets only
    // 2 back.
    addPatients({1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stale answer of an earlier session does not stay for the peer either.
        writeLines("Sync-Send/MISSING.TXT", {"7"});
        // Each damaged file still ends with a proper marker, so the refusal comes from the range
        // itself and not from a missing end.
        writeLines("Sync-Receive/COMPARE.TXT", c.compare + QStringList{"### [end-of-file]", ""});
        try {
            WriteMissingFile(*gMainDb, path("Sync-Receive/COMPARE.TXT"), path("Sync-Send/MISSING.TXT"));
            ADD_FAILURE() << "no error";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), c.number);
            // The error's source is the name of the whole operation, not of the function called
            // here, and its description quotes the offending range as it stood in the file, or the
            // limit when the total is too large.
            EXPECT_EQ(e.source(), "PerformFullCompareFile");
            EXPECT_TRUE(e.description().contains(QLatin1String(c.named))) << e.description().toStdString();
        }
        // Both outcomes are covered: the stale file holding "7" is gone, and nothing was written
        // for good ranges ahead of the bad one, such as "1-3" before "9-4".
        EXPECT_FALSE(QFile::exists(path("Sync-Send/MISSING.TXT")));
    }

    // The largest Long is a patient number still.
    writeLines("Sync-Receive/COMPARE.TXT", {"1-2", "2147483646-2147483647", "### [end-of-file]"});
    // The range ends exactly at the largest Long. Stepping through it must stop at 2147483647
    // without counting one further in 32 bits, where the next value would overflow.
    WriteMissingFile(*gMainDb, path("Sync-Receive/COMPARE.TXT"), path("Sync-Send/MISSING.TXT"));
    EXPECT_EQ(text("Sync-Send/MISSING.TXT"), "2\r\n2147483646\r\n2147483647\r\n");
}

TEST_F(SyncTest, AddFileSendsThePatientsAskedForThatExist)
{
    // The record covers what the writer treats specially: a quote to be doubled, an empty Notes
    // and a Null AdmitDate that are both left out of the column list, and a vertical bar that is
    // cut out of the literal and joined back as Chr(124). The brackets and the "<" stay as they
    // are.
    exec("Insert Into patients (PatientID, HealthNum, FName, LName, DOB, Notes, AdmitDate, Status, Flag, City) "
         "Values (4, '1234567890', 'Ann', 'O''Neil', #1950/03/05#, '', Null, 2, True, '<2 years|[x]')");
    // This date carries a time, so it is written with one, while the plain date of patient 4 is
    // written without. Flag is False and is still sent: a false value is not treated like an empty
    // one.
    exec("Insert Into patients (PatientID, LName, HNCheckDate, Flag) Values (6, 'Lee', #2024/01/15 13:05:09#, False)");
    // Number 5 is asked for but not held, and it leaves no line and raises no error.
    writeLines("Sync-Receive/MISSING.TXT", {"4", "5", "6"});
    WriteAddFile(*gMainDb, path("Sync-Receive/MISSING.TXT"), path("Sync-Send/ADD.TXT"));
    EXPECT_EQ(text("Sync-Send/ADD.TXT"),
              "Insert Into patients (PatientID,HealthNum,FName,LName,DOB,City,Status,Flag) Values "
              "(4,'1234567890','Ann','O''Neil','1950/03/05','<2 years'+Chr(124)+'[x]',2,True)\r\n"
              "Insert Into patients (PatientID,LName,HNCheckDate,Flag) Values "
              "(6,'Lee','2024/01/15 13:05:09',False)\r\n");
}

TEST_F(SyncTest, AMissingLineThatIsNoNumberFailsThePreparation)
{
    addPatients({1});
    // The good number comes first, so a record for patient 1 could already have been prepared when
    // "x" is reached. The check on ADD.TXT below shows that it does not get out.
    writeLines("Sync-Receive/MISSING.TXT", {"1", "x"});
    try {
        WriteAddFile(*gMainDb, path("Sync-Receive/MISSING.TXT"), path("Sync-Send/ADD.TXT"));
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), vbErrTypeMismatch);
        EXPECT_EQ(e.source(), "PrepareMissingRecords");
        EXPECT_TRUE(e.description().contains("\"x\""));
    }
    EXPECT_FALSE(QFile::exists(path("Sync-Send/ADD.TXT")));  // no half file for the peer
}

// The PatientID of each record of an ADD.TXT, in file order.
QStringList answeredIds(const QString& add)
{
    // The pattern ties PatientID to the first column and captures the first value, which ends at a
    // comma or at the closing bracket when it is the sole value.
    static const QRegularExpression id(QStringLiteral("^Insert Into patients \\(PatientID,.*\\) Values \\((-?\\d+)[,)]"));
    QStringList ids;
    for (const QString& line : add.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = id.match(line);
        // A line of another shape is kept in the list as marked text. The comparison then fails
        // and shows the line, where dropping it would hide a malformed record.
        ids << (m.hasMatch() ? m.captured(1) : QStringLiteral("<bad line: ") + line + QLatin1Char('>'));
    }
    return ids;
}

// The order and the removal of repeats both follow MISSING.TXT: a number counts where it first
// appears, and later mentions add nothing.
TEST_F(SyncTest, EachMissingNumberIsAnsweredOnceInTheOrderFirstAskedFor)
{
    // More patients than one look-up takes; every tenth number is not held.
    gMainDb->BeginTrans();
    // This leaves 1,080 of the 1,200 numbers held, with 10, 20, 30 and so on absent. One
    // transaction around the loop saves a commit for each row.
    for (int id = 1; id <= 1200; ++id)
        if (id % 10 != 0)
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (?, ?)"), {id, QStringLiteral("P%1").arg(id)},
                             dao::dbFailOnError);
    gMainDb->CommitTrans();
    QStringList downTwice, downExpected;
    // The numbers are asked for in falling order, against the natural order of the key, so rows
    // sent simply as the table returns them would fail. Each is listed twice, making 2,400 lines
    // for 1,080 expected answers.
    for (int id = 1200; id >= 1; --id) {
        downTwice << QString::number(id) << QString::number(id);
        if (id % 10 != 0)
            downExpected << QString::number(id);
    }
    struct Case {
        const char* name;
        QStringList missing;
        QStringList answered;
    };
    // Repeats are recognised by value and not by text: "05", "5" and "005" are all patient 5.
    // Blank lines and a line holding just a space are passed over, unlike the "x" of the test
    // above, which is an error.
    const Case cases[] = {
        {"a repeated number is answered once", {"6", "4", "6", "4", "4"}, {"6", "4"}},
        {"blank lines and numbers not held give nothing", {"", "10", "3", " ", "3", "20", "7"}, {"3", "7"}},
        {"one number however it is written", {"05", "5", "005"}, {"5"}},
        {"order kept across look-ups, every number twice", downTwice, downExpected},
        {"nothing asked", {}, {}},
    };
    for (const Case& c : cases) {
        writeLines("Sync-Receive/MISSING.TXT", c.missing);
        WriteAddFile(*gMainDb, path("Sync-Receive/MISSING.TXT"), path("Sync-Send/ADD.TXT"));
        EXPECT_EQ(answeredIds(text("Sync-Send/ADD.TXT")), c.answered) << c.name;
    }
}

// --- applying -----------------------------------------------------------------------------------

class ApplyTest : public SyncTest {
protected:
    // The lines go through a real file because the file's name appears in the error messages the
    // tests compare. With onlyInserts false the file is treated as a change log; with true it may
    // only add patients, as for ADD.TXT.
    SyncApplyResult apply(const char* file, const QStringList& lines, bool onlyInserts = false)
    {
        writeLines(QStringLiteral("Sync-Receive/") + QLatin1String(file), lines);
        return ApplySyncFile(*gMainDb, path(QStringLiteral("Sync-Receive/") + QLatin1String(file)), onlyInserts);
    }
};

// A round trip: the text made by WriteAddFile is fed unchanged to ApplySyncFile, so a change to
// how one writes values that the other cannot read shows up here.
TEST_F(ApplyTest, PatientRecordsWrittenHereArriveWholeThere)
{
    exec("Insert Into patients (PatientID, FName, LName, City, Address, Notes, DOB, HNCheckDate, Status, Flag) "
         "Values (4, 'Ann', 'O''Neil', '<2 years', 'a|b [c]', '>=5', #1950/03/05#, #2024/01/15 13:05:09#, 2, True)");
    writeLines("Sync-Receive/MISSING.TXT", {"4"});
    // The output goes straight into the receive folder, standing in for the transfer between two
    // offices.
    WriteAddFile(*gMainDb, path("Sync-Receive/MISSING.TXT"), path("Sync-Receive/ADD.TXT"));
    // Without this the insert would meet the existing patient 4 and be refused as a duplicate.
    exec("Delete From patients");
    const SyncApplyResult r = ApplySyncFile(*gMainDb, path("Sync-Receive/ADD.TXT"), true);
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join("\n").toStdString();
    EXPECT_EQ(r.applied, 1);
    auto rs = gMainDb->OpenRecordset("Select * From patients Where PatientID=4", dao::dbOpenSnapshot);
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields("LName").toString(), "O'Neil");
    EXPECT_EQ(rs->Fields("City").toString(), "<2 years");
    EXPECT_EQ(rs->Fields("Address").toString(), "a|b [c]");
    EXPECT_EQ(rs->Fields("Notes").toString(), ">=5");
    EXPECT_EQ(rs->Fields("DOB").toDate(), QDate(1950, 3, 5));
    EXPECT_EQ(rs->Fields("HNCheckDate").toDateTime(), QDateTime(QDate(2024, 1, 15), QTime(13, 5, 9)));
    EXPECT_EQ(rs->Fields("Status").toInt(), 2);
    EXPECT_TRUE(rs->Fields("Flag").toBool());
}

TEST_F(ApplyTest, ValuesInEveryFormThePeersWrite)
{
    // A text value may be a chain of quoted pieces and Chr calls joined by "+" or "&", in either
    // letter case and with spaces around the parts. For example 'x'&chr(91)&'1'&chr(93)&'' gives
    // x, [, 1, ] and an empty piece, stored as "x[1]". Bars and brackets inside the quotes are
    // taken as plain text too.
    struct Case {
        const char* value;
        const char* stored;
    } cases[] = {
        {"'O''Neil'", "O'Neil"},
        {"'a'+Chr(124)+'b'", "a|b"},
        {"'a'&chr(124)&'b'", "a|b"},
        {"'x'&chr(91)&'1'&chr(93)&''", "x[1]"},
        {"''+CHR(91)+'y'+Chr(93)+''", "[y]"},
        {"'<2 years'", "<2 years"},
        {"'[plain] | text'", "[plain] | text"},
        {"  'spaced'  &  chr( 124 )  ", "spaced|"},
    };
    // Each case gets a patient number of its own, counting up from 100, so that no insert collides
    // with an earlier one.
    long id = 100;
    for (const Case& c : cases) {
        // The statement ends in a semicolon, which is accepted at the end of a line; further text
        // after one is refused, as a later test shows.
        const QString line = QStringLiteral("Insert Into patients (PatientID,LName) Values (%1,%2);").arg(id).arg(c.value);
        const SyncApplyResult r = apply("LOG.TXT", {line});
        EXPECT_TRUE(r.errors.isEmpty()) << c.value << ": " << r.errors.join("\n").toStdString();
        EXPECT_EQ(value(QStringLiteral("Select LName From patients Where PatientID=%1").arg(id)), c.stored) << c.value;
        ++id;
    }
}

// The lines depend on one another and must run in file order: patient 22 is inserted, then
// updated, then renumbered to 23. An update that ran before its insert would find no row.
TEST_F(ApplyTest, ChangeLogLinesOfThePatientWindowApply)
{
    addPatients({20});
    const SyncApplyResult r = apply(
        "LOG.TXT",
        {"Update patients Set LName='O''Neil'&chr(124)&''&chr(91)&'x'&chr(93)&'', Notes='<3 visits', Flag=0 Where "
         "PatientID=20",
         "Insert Into patients (PatientID,FName,LName,DOB,Flag) Values (22,'Bo','Ng','1990/02/03',0)",
         "Update patients Set DOB='1991-04-05 00:00:00', HNCheckDate='2024/01/15 08:30:00', Status=3, "
         "HealthNum=Null Where PatientID=22",
         "Update patients Set PatientID=23 Where PatientID=22",
         "Delete From patients Where PatientID=20"});
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join("\n").toStdString();
    EXPECT_EQ(r.applied, 5);
    EXPECT_EQ(ids(), QStringList{"23"});
    // The date came with dashes and a midnight time, and reads back as a plain date. The other
    // date forms in these lines use slashes, with and without a time.
    EXPECT_EQ(value("Select DOB From patients Where PatientID=23"), "1991-04-05");
    EXPECT_EQ(value("Select Status From patients Where PatientID=23"), "3");
    EXPECT_EQ(value("Select LName From patients Where PatientID=23"), "Ng");
}

// A refused line neither stops the file nor undoes its neighbours. The cases show how narrow the
// accepted grammar is: a single statement on the patients table, literal values, and a condition
// on PatientID alone. Beyond that, the type and length of each value, the required key and
// duplicates are checked.
TEST_F(ApplyTest, RefusedLinesAreListedWithNumberAndTextWhileTheOthersApply)
{
    addPatients({5});
    struct Case {
        const char* line;
        long number;
    } refused[] = {
        {"Update claims Set LName='x' Where PatientID=5", dao::errInvalidSql},
        {"Delete From claims Where PatientID=5", dao::errInvalidSql},
        {"Update patients Set Colour='red' Where PatientID=5", dao::errItemNotFound},
        {"Update patients Set LName=(Select LName From doctors) Where PatientID=5", dao::errInvalidSql},
        {"Update patients Set LName='a' Where PatientID In (Select PatientID From claims)", dao::errSyntax},
        {"Update patients Set LName=UCase('x') Where PatientID=5", dao::errUndefinedFunction},
        {"Update patients Set LName=LName Where PatientID=5", dao::errSyntax},
        {"Update patients Set LName='a' Where LName='b'", dao::errInvalidSql},
        {"Update patients Set LName='a' Where PatientID=5 Or 1=1", dao::errSyntax},
        {"Update patients Set LName='a' Where PatientID=5; Drop Table claims", dao::errSyntax},
        {"Update patients Set Status='two' Where PatientID=5", dao::errTypeMismatch},
        {"Update patients Set DOB='March 5' Where PatientID=5", dao::errTypeMismatch},
        {"Update patients Set LName=3 Where PatientID=5", dao::errTypeMismatch},
        {"Update patients Set Sex='MF' Where PatientID=5", dao::errFieldTooSmall},
        {"Update patients Set LName='a' Where PatientID='5'", dao::errSyntax},
        {"Delete From patients Where PatientID=5 Or PatientID>0", dao::errSyntax},
        {"Delete From patients", dao::errSyntax},
        {"Insert Into patients (LName) Values ('no id')", dao::errFieldRequired},
        {"Insert Into patients (PatientID,LName) Values (7)", dao::errSyntaxInsert},
        {"Insert Into patients (PatientID,LName) Select PatientID, LName From claims", dao::errSyntax},
        {"Insert Into patients (PatientID,LName) Values (5,'taken')", dao::errDuplicateKey},
        {"Update patients Set LName='unclosed Where PatientID=5", dao::errSyntax},
        {"Select LName From patients", dao::errInvalidSql},
        {"Update patients Set LName='a' Where PatientID=5 -- note", dao::errSyntax},
    };
    QStringList lines;
    for (const Case& c : refused) {
        lines << QString::fromLatin1(c.line);
        lines << QStringLiteral("Insert Into patients (PatientID,LName) Values (%1,'after')").arg(lines.size() + 100);
    }
    const SyncApplyResult r = apply("LOG.TXT", lines);
    // This has to be an ASSERT, since the loop below indexes r.errors by case and would run past
    // the end of a shorter list.
    ASSERT_EQ(r.errors.size(), qsizetype(std::size(refused))) << r.errors.join("\n").toStdString();
    EXPECT_EQ(r.applied, long(std::size(refused)));
    for (size_t i = 0; i < std::size(refused); ++i) {
        const QString& e = r.errors[qsizetype(i)];
        // The message has a fixed order: error number, file name, line number counted from 1, the
        // reason in brackets, and finally the refused line in full. With that text the change can
        // be entered by hand.
        EXPECT_TRUE(e.startsWith(QString::number(refused[i].number) + " LOG.TXT line " + QString::number(2 * i + 1) +
                                 " not applied ("))
            << e.toStdString();
        EXPECT_TRUE(e.endsWith(QString::fromLatin1(refused[i].line))) << e.toStdString();
    }
    // Patient 5 is the target of most of the refused lines, so the name given by addPatients shows
    // that none of them took effect in part.
    EXPECT_EQ(value("Select LName From patients Where PatientID=5"), "P5");
    EXPECT_EQ(value("Select Count(*) From patients Where LName='after'"), QString::number(std::size(refused)));
    // The count also proves that the claims table still exists after the line that carried a Drop
    // Table.
    EXPECT_EQ(value("Select Count(*) From claims"), "0");
}

TEST_F(ApplyTest, PatientRecordsAddPatientsOnly)
{
    addPatients({3});
    const SyncApplyResult r = apply("ADD.TXT",
                                    {"Insert Into patients (PatientID,LName) Values (3,'exists')",
                                     "Delete From patients Where PatientID=3",
                                     "Insert Into patients (PatientID,LName) Values (4,'new')"},
                                    true);
    ASSERT_EQ(r.errors.size(), 2);
    EXPECT_TRUE(r.errors[0].startsWith("3022 ADD.TXT line 1 not applied (patient 3 exists already)"));
    EXPECT_TRUE(r.errors[1].startsWith("3129 ADD.TXT line 2"));
    EXPECT_EQ(ids(), (QStringList{"3", "4"}));
    EXPECT_EQ(value("Select LName From patients Where PatientID=3"), "P3");
}

// A delete naming one patient by "=" is carried out at once, while one with a range is put in
// r.held and changes nothing until ApplyHeldDeletes is called. The form of the condition decides,
// not the number of rows: "PatientID>5" matches just patient 6 and is held all the same.
TEST_F(ApplyTest, DeletesOfSeveralPatientsAreHeldForTheQuestion)
{
    addPatients({1, 2, 3, 4, 5, 6});
    const SyncApplyResult r = apply("LOG.TXT",
                                    {"Delete From patients Where PatientID=1",
                                     "Delete From patients Where PatientID>=3 And PatientID<=4",
                                     "Delete From patients Where PatientID>5"});
    EXPECT_TRUE(r.errors.isEmpty());
    // Held lines count neither as applied nor as errors, so a caller has to look at r.held as well
    // to know that a file is fully dealt with.
    EXPECT_EQ(r.applied, 1);
    ASSERT_EQ(r.held.size(), 2u);
    EXPECT_EQ(r.held[0].line, "Delete From patients Where PatientID>=3 And PatientID<=4");
    EXPECT_EQ(ids(), (QStringList{"2", "3", "4", "5", "6"}));
    // The result is the number of patients removed, not of statements run: 3 and 4 by the first, 6
    // by the second.
    EXPECT_EQ(ApplyHeldDeletes(*gMainDb, r.held), 3);
    EXPECT_EQ(ids(), (QStringList{"2", "5"}));
}

TEST_F(ApplyTest, AnAbsentFileDoesNothingAndOneFileIsOneTransaction)
{
    // No LOG.TXT has been written yet. A peer with nothing to send is normal, so the result is
    // empty and no exception is thrown.
    const SyncApplyResult none = ApplySyncFile(*gMainDb, path("Sync-Receive/LOG.TXT"), false);
    EXPECT_EQ(none.applied, 0);
    EXPECT_TRUE(none.errors.isEmpty());

    // A second workstation holding the write lock: nothing is applied, and
    // the caller hears of it instead of a half-applied file.
    writeLines("Sync-Receive/LOG.TXT", {"Insert Into patients (PatientID,LName) Values (1,'a')"});
    auto other = dao::Database::Open(gMainDb->Name());
    // With no waiting time on either connection the conflict is reported immediately, and the test
    // does not sit through a timeout.
    other->SetBusyTimeout(0);
    gMainDb->SetBusyTimeout(0);
    other->BeginTrans();
    // The uncommitted insert is what takes the write lock; it is rolled back below, so the empty
    // id list at the end covers both this row and the one in LOG.TXT.
    other->Execute("Insert Into patients (PatientID, LName) Values (9, 'held')", dao::dbFailOnError);
    // A failure of the whole file is thrown as an AppError, whereas a line that is refused on its
    // own merits goes into the result's error list.
    EXPECT_THROW(ApplySyncFile(*gMainDb, path("Sync-Receive/LOG.TXT"), false), AppError);
    other->Rollback();
    EXPECT_TRUE(ids().isEmpty());
}

}  // namespace

TEST_F(ApplyTest, AFullCompareBringsThePeersRecordInPlaceOfARepairsPlaceholder)
{
    // Here a repair lost patients 3 and 5: placeholders under their numbers,
    // claim 1 still billing patient 3. The peer holds 3 as the office entered
    // it, and a placeholder of its own under 5.
    addPatients({1, 2, 4});
    // A placeholder is known by its LName, "(lost in repair)". This one also carries a name and
    // health number, while number 5 has nothing else, and both must be treated as not held.
    exec("Insert Into patients (PatientID, LName, FName, HealthNum) Values (3, '(lost in repair)', 'Oak, Ida', "
         "'9000000003')");
    exec("Insert Into patients (PatientID, LName) Values (5, '(lost in repair)')");
    exec("Insert Into claims (ClaimID, AcctNum, PatientID, LName) Values (1, '00000001', 3, 'Oak')");
    const QString peerFile = path("peer.mdb");
    ASSERT_TRUE(QFile::copy(binaryDir() + QStringLiteral("/bin/cvblank.db"), peerFile));
    // QFile::copy carries over the permissions of the source, so the copy is made writable before
    // the peer's records are inserted.
    QFile::setPermissions(peerFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto peer = dao::Database::Open(peerFile);
    for (const char* sql : {"Insert Into patients (PatientID, LName) Values (1, 'P1')",
                            "Insert Into patients (PatientID, LName, FName, HealthNum, City, Flag) Values (3, 'Oak', "
                            "'Ida', '9000000003', 'Guelph', True)",
                            "Insert Into patients (PatientID, LName) Values (5, '(lost in repair)')"})
        peer->Execute(QString::fromLatin1(sql), dao::dbFailOnError);

    // Neither side offers a placeholder, and each asks for the numbers it holds one under.
    WriteCompareFile(*gMainDb, path("Sync-Send/COMPARE.TXT"));
    // Numbers 3 and 5 break the run although rows exist under them. Offering them would let the
    // other office believe a real record can be fetched here.
    EXPECT_EQ(text("Sync-Send/COMPARE.TXT"), "1-2\r\n4-4\r\n### [end-of-file]\r\n");
    WriteCompareFile(*peer, path("Sync-Receive/COMPARE.TXT"));
    EXPECT_EQ(text("Sync-Receive/COMPARE.TXT"), "1-1\r\n3-3\r\n### [end-of-file]\r\n");
    WriteMissingFile(*gMainDb, path("Sync-Receive/COMPARE.TXT"), path("Sync-Send/MISSING.TXT"));
    // The row under 3 counts as missing because it is a placeholder. Number 5 is a placeholder as
    // well but is not asked for, since the peer's ranges do not offer it; 1 is held for real.
    EXPECT_EQ(text("Sync-Send/MISSING.TXT"), "3\r\n");
    // A peer asked for a number it holds a placeholder under sends nothing for it.
    writeLines("Sync-Receive/MISSING.TXT", {"3", "5"});
    WriteAddFile(*peer, path("Sync-Receive/MISSING.TXT"), path("Sync-Receive/ADD.TXT"));
    peer->Close();
    EXPECT_EQ(text("Sync-Receive/ADD.TXT"),
              "Insert Into patients (PatientID,HealthNum,FName,LName,City,Flag) Values "
              "(3,'9000000003','Ida','Oak','Guelph',True)\r\n");

    // A record the table refuses leaves the placeholder as it was; the peer's
    // record then takes its place whole, the claim billing the same number.
    const SyncApplyResult refused =
        apply("LOG.TXT", {"Insert Into patients (PatientID,LName,Status) Values (3,'Oak',99999999999)"});
    // The Status value is too large for the field, so the insert fails. Removing the placeholder
    // and adding the record must succeed or fail together, or this line would have lost the name
    // and health number kept under 3.
    EXPECT_EQ(refused.applied, 0);
    EXPECT_EQ(refused.errors.size(), 1);
    EXPECT_EQ(value("Select FName From patients Where PatientID=3"), "Oak, Ida");
    const SyncApplyResult r = ApplySyncFile(*gMainDb, path("Sync-Receive/ADD.TXT"), true);
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join("\n").toStdString();
    EXPECT_EQ(r.applied, 1);
    auto rs = gMainDb->OpenRecordset("Select LName, FName, HealthNum, City, Flag From patients Where PatientID=3",
                                     dao::dbOpenSnapshot);
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields(0).toString(), "Oak");
    EXPECT_EQ(rs->Fields(1).toString(), "Ida");
    EXPECT_EQ(rs->Fields(2).toString(), "9000000003");
    EXPECT_EQ(rs->Fields(3).toString(), "Guelph");
    EXPECT_TRUE(rs->Fields(4).toBool());
    rs->Close();
    // Still five patients: the record replaced the placeholder and was not added beside it. The
    // claim keeps its PatientID, so removing the old row must neither delete nor detach the claims
    // under that number.
    EXPECT_EQ(value("Select Count(*) From patients"), "5");
    EXPECT_EQ(value("Select PatientID From claims Where ClaimID=1"), "3");
    // A record under a real patient's number is still refused.
    const SyncApplyResult again = ApplySyncFile(*gMainDb, path("Sync-Receive/ADD.TXT"), true);
    // The same file applied twice now meets a real record under 3. The exception for placeholders
    // ends once one has been replaced, and the usual duplicate rule holds again.
    ASSERT_EQ(again.errors.size(), 1);
    EXPECT_TRUE(again.errors[0].startsWith("3022 ADD.TXT line 1 not applied (patient 3 exists already)"));
}
