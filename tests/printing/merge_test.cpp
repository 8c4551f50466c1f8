// The document merge: keyword file, look-ups in both databases, the find and
// replace conversation with the word processor, printers and failures.
#include "core/ErrorReporting.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/db/Dao.h"
#include "platform/printer/Printer.h"
#include "platform/sibling/FakeSiblingDatabase.h"
#include "platform/wordproc/OfficeDocument.h"
#include "platform/wordproc/ScriptedWordProcessor.h"
#include "printing/PdfPrinter.h"
#include "printing/modMerge.h"
#include "tests/printing/MergeFixtures.h"
#include "tests/printing/PrintFixture.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/FileMode.h"
#include "tests/support/FakeProcesses.h"
#include "tests/support/RuntimeFolder.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Waits.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>

namespace {

// A key into the scripted word processor's documents, not a file on disk. Its base name "intake"
// returns in the names of the PDF files further down.
const QString kLetter = QStringLiteral("/letters/intake.docx");

} // namespace

TEST(MergeKeywords, LinesAreTakenApartAsWritten)
{
    // Each row holds a line and the four parts expected from it, where an empty text means the
    // part was not found. Parsing stops at the first part that does not fit but keeps those before
    // it: "NoColumn<->A.patients" has no backslash, so keyword and kind remain while table and
    // column stay empty.
    struct Case {
        const char* line;
        const char* keyword;
        const char* kind;
        const char* table;
        const char* column;
    } cases[] = {
        {"FName<->A.patients\\FName", "FName", "A", "patients", "FName"},
        {"  Allergy  <->  P:allergies \\ allergy  ", "Allergy", "P", "allergies", "allergy"},
        {"#FName<->A.patients\\FName", "", "", "", ""},          // comment
        {"no separator here", "", "", "", ""},
        {"", "", "", "", ""},
        {"Low<->a.patients\\FName", "Low", "", "", ""},           // kinds are upper case only
        {"Other<->Q patients\\FName", "Other", "", "", ""},
        {"NoColumn<->A.patients", "NoColumn", "A", "", ""},
        {"Deep<->A.pat\\ients\\x", "Deep", "A", "pat", "ients\\x"},
        {"Two<->P.a<->b\\c", "Two", "P", "a<->b", "c"},
        {"Sep<->A\\t\\c", "Sep", "A", "t", "c"},                 // the separator may be any character
    };
    for (const Case& c : cases) {
        // Blanks around each part are dropped, and the line is split at the first "<->" and then
        // at the first backslash. "Two<->P.a<->b\c" therefore gives the table "a<->b", and
        // "Deep<->A.pat\ients\x" gives the column "ients\x".
        const MergeKeyword k = ParseMergeKeywordLine(QString::fromUtf8(c.line));
        EXPECT_EQ(k.keyword, QString::fromUtf8(c.keyword)) << c.line;
        EXPECT_EQ(k.kind, QString::fromUtf8(c.kind)) << c.line;
        EXPECT_EQ(k.table, QString::fromUtf8(c.table)) << c.line;
        EXPECT_EQ(k.column, QString::fromUtf8(c.column)) << c.line;
    }
}

class MergeTest : public ProgramFolderTest {
protected:
    // The merge takes its databases and folder from the globals gMainDb, gEmrConnection and
    // gDbPath, so each test gets them filled afresh here and TearDown empties them again. Anything
    // left set would carry over into the next test.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        gDbPath = home();
        gMainDb = dao::Database::Create(path(QStringLiteral("medical.mdb")));
        gMainDb->Execute(QStringLiteral("Create Table patients (PatientID Long, FName Text(30), LName Text(30), "
                                        "BirthDate DateTime, Balance Currency)"),
                         dao::dbFailOnError);
        gMainDb->Execute(QStringLiteral("Insert Into patients Values (1234, 'Ann', 'Smith', #1980/05/17#, 12.5)"),
                         dao::dbFailOnError);
        // The second patient has no last name, no birth date and a zero balance, so tests can tell
        // an empty value from a zero.
        gMainDb->Execute(QStringLiteral("Insert Into patients Values (77, 'Bob', Null, Null, 0)"), dao::dbFailOnError);

        // The note of patient 77 sits among those of 1234, so a query that ignored the patient
        // would show at once. The problems come as 2, 9, 1: 9 has no row in dxs, and 2 before 1
        // shows that row order is kept.
        sibling = std::make_shared<FakeSiblingDatabase>();
        sibling->exec(QStringLiteral(
            "create table notes (clientid integer, note text);"
            "insert into notes values (1234, 'a'), (77, 'other'), (1234, 'b'), (1234, 'c');"
            "create table problems (clientid integer, dxid integer);"
            "insert into problems values (1234, 2), (1234, 9), (1234, 1);"
            "create table dxs (id integer, dx text);"
            "insert into dxs values (1, 'Asthma'), (2, 'Diabetes');"));
        gEmrConnection = sibling;

        // Two printers, so that a switch away from "Laser" and back again can be seen in the
        // recorded calls.
        printers = std::make_unique<ScopedInstalledPrinters>(
            std::vector<InstalledPrinter>{InstalledPrinter(QStringLiteral("Laser"), std::function<PrinterDCHandle()>()),
                                          InstalledPrinter(QStringLiteral("Front Desk"), std::function<PrinterDCHandle()>())},
            0);
        // The placeholders differ in case from the keyword lines on purpose. The rest of the text
        // holds what the clearing passes must deal with: an unknown keyword, a pair of stray
        // hashes with words between them, and an empty "##".
        word.documents.insert(kLetter, QStringLiteral("Dear #fname# #LNAME#, notes: #Notes#; dx: #Dx#; #Unknown# "
                                                       "and # stray # end ##."));
    }

    void TearDown() override
    {
        // Also runs after tests that have closed the document themselves, so closing twice has to
        // be harmless. It comes before the databases go away.
        CloseMergeDocument();
        gEmrConnection.reset();
        gMainDb->Close();
        gMainDb.reset();
        gDbPath.clear();
        printers.reset();
        ProgramFolderTest::TearDown();
    }

    // Has to run before the merge: without the file nothing is printed and an error is reported.
    // The name is relative to the test's folder, which gDbPath names unless a test changes it.
    void writeKeywords(const QByteArray& content) { writeFile(QStringLiteral("DBKeywords.txt"), content); }

    // Five lines with Windows line ends. The first is a comment, which still causes a pass of its
    // own, and the last names the dxid column, whose numbers are turned into the texts of dxs.
    static const QByteArray& standardKeywords()
    {
        static const QByteArray k = "# keywords of the intake letter\r\n"
                                    "FName<->A.patients\\FName\r\n"
                                    "LName<->A.patients\\LName\r\n"
                                    "Notes<->P.notes\\note\r\n"
                                    "DX<->P.problems\\dxid\r\n";
        return k;
    }

    // Opens, merges and closes as the patient window does.
    void merge(double patient = 1234, const QString& printer = QStringLiteral("Front Desk"))
    {
        // A failed ASSERT leaves only this helper, not the test that called it. That is why the
        // tests check the number of printed documents before they look at the first.
        ASSERT_TRUE(OpenMergeDocument(kLetter));
        MergeAndPrintDocument(patient, printer);
        CloseMergeDocument();
    }

    // The standard keywords, the PDF printer's folder in the case's own, and a
    // fixed time for the names of its files.
    void readyForThePdfPrinter(const QDateTime& when)
    {
        // The file names carry the time to the second, so without a fixed clock no test could say
        // which file to expect.
        writeKeywords(standardKeywords());
        SetPdfPrinterFolder(path(QStringLiteral("pdf")));
        clock().setNow(when);
    }

    QStringList callsStartingWith(const QString& prefix) const
    {
        // Keeps the order of the calls, so a comparison with a list also checks their sequence.
        QStringList out;
        for (const QString& c : word.calls)
            if (c.startsWith(prefix))
                out << c;
        return out;
    }

    // Never handed over explicitly, yet OpenMergeDocument reaches it: creating the object is what
    // puts it in the word processor's place. The test framework builds a new fixture for each
    // test, so its records start empty.
    ScriptedWordProcessor word;
    ScriptedDialogs dialogs;
    ErrorRecorder errors;
    // A second owner beside gEmrConnection. A test can drop the global and still read the recorded
    // calls, or put the same database back.
    std::shared_ptr<FakeSiblingDatabase> sibling;
    // Held by pointer so that the printer list starts in SetUp and ends at a chosen point in
    // TearDown, before the base class cleans up.
    std::unique_ptr<ScopedInstalledPrinters> printers;
};

TEST_F(MergeTest, FillsPlaceholdersFromBothDatabasesAndClearsTheRest)
{
    writeKeywords(standardKeywords());
    merge();

    ASSERT_EQ(word.printed.size(), 1u);
    // The blanks show what was removed: "#Unknown#" and "# stray #" each leave the blank before
    // and after them, hence two in a row, and "##" vanishes before the full stop. Of the problems
    // only 2 and 1 have a text, so 9 adds neither a word nor a comma.
    EXPECT_EQ(word.printed[0].text,
              QStringLiteral("Dear Ann Smith, notes: a, b, c; dx: Diabetes, Asthma;  and  end ."));
    EXPECT_TRUE(errors.reports.empty());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].text, QStringLiteral("\r\n\r\n\r\nStarted"));
    EXPECT_EQ(dialogs.asked()[0].buttons(), vbOKOnly);

    // One replace-all per line (the comment removes "##"), then the wildcard
    // pass, then the four values found go in where their placeholders were.
    ASSERT_EQ(word.finds.size(), 10u);
    const QStringList texts{"##", "#FName#", "#LName#", "#Notes#", "#DX#", "#*#"};
    // Six passes use the texts listed, and only the one at index 5 searches with wildcards. The
    // four after it look for texts without a hash, which "#*#" could not have removed, and so the
    // values themselves never pass through the wildcard search.
    for (size_t i = 0; i < word.finds.size(); ++i) {
        if (i < 6)
            EXPECT_EQ(word.finds[i].Text, texts[int(i)]);
        else
            EXPECT_FALSE(word.finds[i].Text.contains(u'#'));
        EXPECT_FALSE(word.finds[i].MatchCase);
        EXPECT_EQ(word.finds[i].MatchWildcards, i == 5);
    }
    // A word processor that is already running is asked for first, and a new one is started only
    // when there is none.
    EXPECT_EQ(word.calls.first(), QStringLiteral("GetObject(Word.Application)"));
    EXPECT_TRUE(word.calls.contains(QStringLiteral("CreateObject(Word.Application)")));
    // Printing and closing both happen in a merge, but the word processor must be told to quit
    // only once, and without saving.
    EXPECT_EQ(word.calls.filter(QStringLiteral("Quit(SaveChanges=0)")).size(), 1);
    EXPECT_TRUE(word.quit());
    // Twelve characters cover "Dear " and the first placeholder, enough to show that the stored
    // letter was not overwritten with the merged text.
    EXPECT_EQ(word.documents.value(kLetter).left(12), QStringLiteral("Dear #fname#")) << "the document itself is kept";
}

TEST_F(MergeTest, SiblingStatementsQuoteNamesAndBindValues)
{
    writeKeywords(standardKeywords());
    merge();
    // One query for the notes, one for the problems and one in dxs for each of the three problem
    // rows: 1 + 1 + 3 = 5.
    ASSERT_GE(sibling->calls.size(), 5u);
    EXPECT_EQ(sibling->calls[0].sql, QStringLiteral("Select \"note\" from \"notes\" where clientid = $1"));
    // The patient number is a double in the program. It must arrive as "1234", with no decimal
    // part or exponent.
    EXPECT_EQ(sibling->calls[0].parameters, QVariantList{QStringLiteral("1234")});
    EXPECT_EQ(sibling->calls[1].sql, QStringLiteral("Select \"dxid\" from \"problems\" where clientid = $1"));
    EXPECT_EQ(sibling->calls[2].sql, QStringLiteral("Select \"dx\" from \"dxs\" where id = $1"));
    EXPECT_EQ(sibling->calls[2].parameters, QVariantList{QStringLiteral("2")});
}

TEST_F(MergeTest, SourcesThatAreNotPlainNamesAreRefusedAndBlanked)
{
    word.documents.insert(kLetter, QStringLiteral("[#a#][#b#][#c#][#d#][#e#][#f#][#g#][#FName#]"));
    // Each line fails in its own way: SQL added to a column or a table, a table or column that
    // does not exist, names with quotes of their own, and an unknown kind. The last line is good
    // and in another case, which shows that a refused line does not stop those after it.
    writeKeywords("a<->A.patients\\FName from patients; delete from patients --\n"
                  "b<->A.patients; drop table patients\\FName\n"
                  "c<->A.missing\\FName\n"
                  "d<->A.patients\\Nickname\n"
                  "e<->P.notes\\note; drop table notes\n"
                  "f<->P.\"notes\"\\note\n"
                  "g<->X.patients\\FName\n"
                  "FName<->A.PATIENTS\\fname\n");
    merge();
    ASSERT_EQ(word.printed.size(), 1u);
    // A refused source still has its placeholder removed, so neither a keyword nor an error text
    // reaches the printed letter.
    EXPECT_EQ(word.printed[0].text, QStringLiteral("[][][][][][][][Ann]"));
    // The two lines of kind P are turned away before any query is made, not by an error from the
    // database.
    EXPECT_TRUE(sibling->calls.empty()) << "nothing unsafe reaches the sibling database";
    // Both patients must still be there after the lines that carry "delete" and "drop table".
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From patients"), dao::dbOpenSnapshot);
    EXPECT_EQ(rs->Fields(0).toInt(), 2);
}

TEST_F(MergeTest, MainDatabaseValuesAsText)
{
    word.documents.insert(kLetter, QStringLiteral("#born#|#bal#|#ln#|#id#"));
    writeKeywords("born<->A.patients\\BirthDate\nbal<->A.patients\\Balance\nln<->A.patients\\LName\n"
                  "id<->A.patients\\PatientID\n");
    ASSERT_TRUE(OpenMergeDocument(kLetter));
    // Calls the merge directly with an empty printer name and leaves the closing to TearDown.
    MergeAndPrintDocument(77, QString());
    ASSERT_EQ(word.printed.size(), 1u);
    EXPECT_EQ(word.printed[0].text, QStringLiteral("|0||77")) << "no date, a zero balance, Null";
    // The amount comes as a plain number, with no currency sign and no zeros added to fill it up.
    EXPECT_EQ(MergeMainDbValue(QStringLiteral("patients"), QStringLiteral("Balance"), 1234), QStringLiteral("12.5"));
    // Asks only that there is some text, which leaves the form of the date open.
    EXPECT_FALSE(MergeMainDbValue(QStringLiteral("patients"), QStringLiteral("BirthDate"), 1234).isEmpty());
    EXPECT_EQ(MergeMainDbValue(QStringLiteral("patients"), QStringLiteral("FName"), 5), QString()) << "no such patient";
}

TEST_F(MergeTest, WithoutSiblingConnectionOnlyItsPlaceholdersAreBlank)
{
    // Drops only the global; the fixture still owns the database and puts it back below.
    gEmrConnection.reset();
    writeKeywords(standardKeywords());
    merge();
    ASSERT_EQ(word.printed.size(), 1u);
    EXPECT_EQ(word.printed[0].text, QStringLiteral("Dear Ann Smith, notes: ; dx: ;  and  end ."));

    // A connection that exists but is closed counts the same as none: the look-up returns an empty
    // text and does not throw.
    sibling->open = false;
    gEmrConnection = sibling;
    EXPECT_EQ(MergeSiblingValue(QStringLiteral("notes"), QStringLiteral("note"), 1234), QString());
}

TEST_F(MergeTest, CodeRowsThatCannotBeLookedUpAddNothing)
{
    // The first row has a number without a text, the second has no number at all, and only the
    // third can be resolved.
    sibling->exec(QStringLiteral("insert into problems values (55, 9), (55, null), (55, 1)"));
    // The result has no comma in front, so skipped rows leave no separator behind. The column in
    // capitals shows that the special handling of dxid does not depend on case.
    EXPECT_EQ(MergeSiblingValue(QStringLiteral("problems"), QStringLiteral("DXID"), 55), QStringLiteral("Asthma"));
    EXPECT_EQ(MergeSiblingValue(QStringLiteral("problems"), QStringLiteral("dxid"), 56), QString());
    // A query on a missing table throws in this database, so the look-up has to turn that error
    // into an empty text.
    EXPECT_EQ(MergeSiblingValue(QStringLiteral("nothere"), QStringLiteral("x"), 55), QString());
}

TEST_F(MergeTest, MissingKeywordFileReportsFailedToPrintAndPrintsNothing)
{
    // No keyword file has been written at this point, which is the whole set-up of this case.
    ASSERT_TRUE(OpenMergeDocument(kLetter));
    MergeAndPrintDocument(1234, QStringLiteral("Front Desk"));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].details, QStringLiteral("Failed to Print"));
    // What the file is for and where the guide explains it.
    EXPECT_EQ(errors.reports[0].message,
              QStringLiteral("File not found: %1\r\n\r\n"
                             "DBKeywords.txt tells the letters which patient data goes into their #KEYWORD# places. "
                             "The user's guide (F1) shows how to write it: \"Letters\" on the page \"Printing, "
                             "backup, sharing the database, settings\" (53/modMerge)")
                  .arg(path(QStringLiteral("DBKeywords.txt"))));
    // The message quotes a page title and a section of the guide, so both are looked up in the
    // guide's source. Renaming either heading without changing the message fails here.
    const QString guide = QString::fromUtf8(readFile(QDir(sourceDir()).filePath(QStringLiteral("docs/guide/office.md"))));
    EXPECT_TRUE(guide.startsWith(QStringLiteral("# Printing, backup, sharing the database, settings\n")));
    EXPECT_TRUE(guide.contains(QStringLiteral("\n## Letters {#letters}\n")));
    EXPECT_TRUE(word.printed.empty());
    EXPECT_TRUE(dialogs.asked().empty()) << "no Started box";
    // The word processor is quit by the failing merge itself, before the document is closed.
    EXPECT_TRUE(word.quit()) << "a word processor started for the merge is quit";
    CloseMergeDocument();  // quiet although the word processor is gone
}

TEST_F(MergeTest, PrinterIsSwitchedOnlyForAnExactNameAndRestored)
{
    writeKeywords(standardKeywords());
    // An empty list of calls means the printer is never touched. "front desk" belongs to that
    // group: for system printers, a name that differs only in case is not a match.
    struct Case {
        const char* printer;
        const char* printedOn;
        QStringList printerCalls;
    } cases[] = {
        {"Front Desk", "Front Desk", {"ActivePrinter=Front Desk", "ActivePrinter=Laser"}},
        {"front desk", "Default Printer", {}},
        {"Nowhere", "Default Printer", {}},
        {"", "Default Printer", {}},
    };
    for (const Case& c : cases) {
        word.calls.clear();
        word.printed.clear();
        // Set to a name that is in neither printer list, which shows where the restored name comes
        // from: "Laser" is put back, not what the word processor had before.
        word.activePrinter = QStringLiteral("Default Printer");
        merge(1234, QString::fromUtf8(c.printer));
        ASSERT_EQ(word.printed.size(), 1u) << c.printer;
        EXPECT_EQ(word.printed[0].printer, QString::fromUtf8(c.printedOn)) << c.printer;
        EXPECT_EQ(callsStartingWith(QStringLiteral("ActivePrinter=")), c.printerCalls) << c.printer;
        // A missing call gives -1, so the check that follows covers that as well. In Word,
        // printing with Background off returns only once the job has been handed over, which
        // matters because the printer is changed back right after it.
        const qsizetype print = word.calls.indexOf(QStringLiteral("PrintOut(Background=0)"));
        EXPECT_GT(print, 0);
        if (!c.printerCalls.isEmpty()) {
            // The switch must come before the print and the restoring after it. In any other order
            // the letter would go to the wrong printer although the list of calls looked right.
            EXPECT_LT(word.calls.indexOf(c.printerCalls[0]), print);
            EXPECT_GT(word.calls.lastIndexOf(c.printerCalls[1]), print);
        }
    }
}

TEST_F(MergeTest, PrintFailureIsReportedAndThePrinterPutBack)
{
    writeKeywords(standardKeywords());
    // Makes the print call fail after the printer has been switched, so the restoring must also
    // happen on the way out of an error.
    word.failOn << QStringLiteral("PrintOut");
    merge(1234, QStringLiteral("Front Desk"));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].details, QStringLiteral("Failed to Print"));
    EXPECT_EQ(callsStartingWith(QStringLiteral("ActivePrinter=")),
              (QStringList{"ActivePrinter=Front Desk", "ActivePrinter=Laser"}));
    EXPECT_TRUE(word.quit());
}

TEST_F(MergeTest, RefusedReplacementsAreLeftToTheFinalPass)
{
    writeKeywords(standardKeywords());
    // Names the call behind each find and replace. An error there is swallowed, not reported, so
    // only the fact of printing is checked here and not the text.
    word.failOn << QStringLiteral("Execute");
    merge();
    ASSERT_EQ(word.printed.size(), 1u) << "failing replacements do not stop the print";
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(MergeTest, RunningWordProcessorStaysWithTheUsersOtherDocument)
{
    const QString other = QStringLiteral("/letters/draft.docx");
    // The other document holds something that looks like a placeholder. If the wildcard pass ever
    // ran on the wrong document, "#draft#" would be gone.
    word.documents.insert(other, QStringLiteral("My #draft# text"));
    word.running = true;
    word.runningDocuments << other;
    writeKeywords(standardKeywords());
    ASSERT_TRUE(OpenMergeDocument(kLetter));
    // Remembers that the word processor was not started by the merge. This is what later separates
    // closing one document from quitting the whole program.
    EXPECT_TRUE(MergeAppWasRunning);
    EXPECT_FALSE(word.calls.contains(QStringLiteral("CreateObject(Word.Application)")));
    MergeAndPrintDocument(1234, QStringLiteral("Laser"));
    EXPECT_FALSE(word.quit());
    // In a word processor that was already running, the letter stays open after printing until
    // CloseMergeDocument closes it.
    EXPECT_FALSE(word.openText(kLetter).isEmpty());
    CloseMergeDocument();
    // The letter is closed by name and without saving, so the merged text does not get into the
    // user's file.
    EXPECT_TRUE(word.calls.contains(QStringLiteral("Close(%1, SaveChanges=0)").arg(kLetter)));
    EXPECT_EQ(word.openText(kLetter), QString());
    EXPECT_EQ(word.openText(other), QStringLiteral("My #draft# text"));
    EXPECT_FALSE(word.quit());
}

TEST_F(MergeTest, DocumentThatCannotBeOpenedGivesFalseAndLeavesNothingRunning)
{
    // The word processor has already been started when the document turns out to be missing, so
    // the failing call must quit it and clear MergeApp itself.
    EXPECT_FALSE(OpenMergeDocument(QStringLiteral("/letters/missing.docx")));
    EXPECT_TRUE(word.quit());
    EXPECT_EQ(MergeApp, nullptr);
    // Now the start itself fails, which must give the same false result and leave nothing
    // registered as running.
    word.failOn << QStringLiteral("Create");
    EXPECT_FALSE(OpenMergeDocument(kLetter));
    EXPECT_FALSE(IsObjectRunning(QStringLiteral("Word.Application")));
}

TEST_F(MergeTest, KeywordFileLivesInTheDatabaseFolder)
{
    gDbPath = path(QStringLiteral("share"));  // a network folder is kept without its final "/"
    EXPECT_EQ(MergeKeywordFilePath(), path(QStringLiteral("share/DBKeywords.txt")));
    QDir().mkpath(path(QStringLiteral("share")));
    // Lies only in the subfolder. A merge that ignored gDbPath would look in the test's main
    // folder and report a missing file.
    writeFile(QStringLiteral("share/DBKeywords.txt"), "FName<->A.patients\\FName\n");
    word.documents.insert(kLetter, QStringLiteral("#FNAME#"));
    merge();
    ASSERT_EQ(word.printed.size(), 1u);
    EXPECT_EQ(word.printed[0].text, QStringLiteral("Ann"));
}

TEST_F(MergeTest, HashesInsideValuesAreMergedIntact)
{
    gMainDb->Execute(QStringLiteral("Create Table memos (PatientID Long, Memo Text(60), Code Text(10))"),
                     dao::dbFailOnError);
    // The first value contains "#5 - see #", which the wildcard pass would take for a placeholder.
    // The second begins with "##", which the comment's pass would remove.
    gMainDb->Execute(QStringLiteral("Insert Into memos Values (1234, 'Apt #5 - see #chart note', '##7')"),
                     dao::dbFailOnError);
    // The comment's "##" pass comes after the first value, and the wildcard pass after all.
    writeKeywords("Memo<->A.memos\\Memo\r\n# the code\r\nCode<->A.memos\\Code\r\nName<->A.patients\\FName\r\n");
    word.documents.insert(kLetter, QStringLiteral("Note: #Memo#. Code #code#, #name# #Unlisted# # stray # end"));
    merge();
    ASSERT_EQ(word.printed.size(), 1u);
    // Both values arrive with all their hashes. The three blanks before "end" are those around
    // "#Unlisted#" and "# stray #", which were cleared.
    EXPECT_EQ(word.printed[0].text, QStringLiteral("Note: Apt #5 - see #chart note. Code ##7, Ann   end"));
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(MergeTest, OnlyCommentsRemoveEverySpanBetweenTwoHashes)
{
    writeKeywords("# nothing but comments\n# and another\n");
    // Taking out "##" first leaves "A #x# B # C  D #". The hashes then pair up from the left,
    // "#x#" and "# C  D #", so "A  B " remains. Were "##" still there, the pairs would fall
    // differently.
    word.documents.insert(kLetter, QStringLiteral("A #x# B # C ## D #"));
    merge();
    ASSERT_EQ(word.printed.size(), 1u);
    EXPECT_EQ(word.printed[0].text, QStringLiteral("A  B ")) << "\"##\" goes first, then each span to the next \"#\"";
}

// The whole road with the document back-end: a .docx on disk, a placeholder
// split over runs in another case, printing through the office suite.
class MergeEndToEndTest : public MergeTest {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        // Takes the scripted word processor out again, so the documents of these tests are files
        // on disk.
        SetWordProcessorFactory(nullptr);  // the real back-end
        // Environment variables belong to the whole process, so the old values are kept here and
        // restored in TearDown for the tests that follow.
        m_oldPath = qgetenv("PATH");
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        QDir().mkpath(path(QStringLiteral("run")));
        qputenv("XDG_RUNTIME_DIR", path(QStringLiteral("run")).toUtf8());
        // An empty script that only has to be found as the office suite. With this folder as the
        // entire PATH, a suite installed on the machine cannot be picked up by accident.
        const QString suite = writeFile(QStringLiteral("bin/soffice"), "#!/bin/sh\nexit 0\n");
        // Without the execute permission the script would not count as a program when the PATH is
        // searched.
        QFile::setPermissions(suite, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", path(QStringLiteral("bin")).toUtf8());
    }
    void TearDown() override
    {
        qputenv("PATH", m_oldPath);
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
        MergeTest::TearDown();
    }
    // Merges the document as the patient window does; the office suite's
    // print call is caught, with the paragraphs of the copy it was given.
    void mergeAndCatchThePrint(const QString& letter)
    {
        // Has to live until the document is closed, since the callback answers the calls made
        // during the merge.
        FakeProcesses processes;
        processes.onRun = [&](const QString&, const QStringList& args) {
            printArgs = args;
            // The copy is read inside the callback because it is deleted once the merge is over.
            // Its path is the last argument of the print command.
            printed = OfficeDocument::Load(args.last())->paragraphs();
            ProcessResult r;
            // Started and ended with 0 is how a successful print looks to the merge.
            r.started = true;
            r.exitCode = 0;
            return r;
        };
        ASSERT_TRUE(OpenMergeDocument(letter));
        MergeAndPrintDocument(1234, QStringLiteral("Front Desk"));
        CloseMergeDocument();
    }
    QByteArray m_oldPath, m_oldRuntime;
    QStringList printed;
    QStringList printArgs;
};

TEST_F(MergeEndToEndTest, MergedCopyIsPrintedAndTheFileOnDiskStaysAsItWas)
{
    writeKeywords(standardKeywords());
    const QString letter = path(QStringLiteral("letters/intake.docx"));
    QDir().mkpath(path(QStringLiteral("letters")));
    // The first placeholder is split into "#fN" in one run and "AME#" in a bold one. A search that
    // looks at single runs would miss it, and the case differs from the keyword as well.
    WriteDocx(letter,
              QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">Dear #fN</w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
                             "<w:t>AME# </w:t></w:r><w:r><w:t>#LName#,</w:t></w:r></w:p>"
                             "<w:p><w:r><w:t xml:space=\"preserve\">Notes: #notes# #Unlisted# and # this #.</w:t></w:r></w:p>"));
    const QByteArray before = readFile(letter);
    mergeAndCatchThePrint(letter);

    EXPECT_TRUE(errors.reports.empty());
    // In the second paragraph "#Unlisted#" leaves its two blanks and "# this #" leaves the one
    // before it, hence "c  and .".
    EXPECT_EQ(printed, (QStringList{"Dear Ann Smith,", "Notes: a, b, c  and ."}));
    // Only the options and the printer are compared. The path of the temporary copy follows them
    // and is not fixed.
    EXPECT_EQ(printArgs.mid(0, 3), (QStringList{"--headless", "--pt", "Front Desk"}));
    EXPECT_EQ(readFile(letter), before);
    // The copy contains patient data, so it must not outlive the print.
    EXPECT_TRUE(QDir(path(QStringLiteral("run/corvantile-merge"))).entryList(QDir::Files).isEmpty());
}

TEST_F(MergeEndToEndTest, HashesInsideValuesReachTheDocumentIntact)
{
    gMainDb->Execute(QStringLiteral("Create Table memos (PatientID Long, Memo Text(60))"), dao::dbFailOnError);
    gMainDb->Execute(QStringLiteral("Insert Into memos Values (1234, 'Apt #5 - see #chart note')"), dao::dbFailOnError);
    writeKeywords("Memo<->A.memos\\Memo\r\n");
    const QString letter = path(QStringLiteral("letters/memo.docx"));
    QDir().mkpath(path(QStringLiteral("letters")));
    // "#me" and "mo#" lie in separate runs, so the value has to be put in across the break.
    // "#gone#" then shows that the wildcard pass ran and still spared the hashes in the value.
    WriteDocx(letter, QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">Memo: #me</w:t></w:r><w:r><w:t>mo# #gone# "
                                     "end</w:t></w:r></w:p>"));
    mergeAndCatchThePrint(letter);
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_EQ(printed, (QStringList{"Memo: Apt #5 - see #chart note  end"}));
}

TEST_F(MergeTest, OlderKeywordFilesInLatin1AreRead)
{
    // The byte e9 followed by "n" is not valid UTF-8, while in Latin-1 it is é. Reading the file
    // strictly as UTF-8 would lose the keyword.
    writeKeywords("# accents\r\nPr\xe9nom<->A.patients\\FName\r\n");
    // The accented letter is a capital here and small in the keyword file, so ignoring case has to
    // work beyond ASCII.
    word.documents.insert(kLetter, QStringLiteral("Bonjour #PRÉNOM#"));
    merge();
    ASSERT_EQ(word.printed.size(), 1u);
    EXPECT_EQ(word.printed[0].text, QStringLiteral("Bonjour Ann"));
}

// Letters chosen for the program's own PDF printer: a file of the PDF folder,
// named and announced as every other job of that printer.
class MergeToPdfTest : public MergeTest {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        readyForThePdfPrinter(QDateTime(QDate(2026, 3, 9), QTime(14, 5, 30)));
        // The scripted word processor puts its converted files here, apart from the PDF folder, so
        // a test can see whether a file was moved or left behind.
        word.exportFolder = path(QStringLiteral("spool"));
    }
    QStringList pdfFolder() const { return QDir(path(QStringLiteral("pdf"))).entryList(QDir::Files, QDir::Name); }
    QStringList spool() const { return QDir(path(QStringLiteral("spool"))).entryList(QDir::Files); }
};

TEST_F(MergeToPdfTest, TheLetterBecomesANewPdfFileAndTheUserIsTold)
{
    const QString printed = QStringLiteral("Dear Ann Smith, notes: a, b, c; dx: Diabetes, Asthma;  and  end .");
    // Stands outside the loop so that the calls of both cases add up. It catches the opening of
    // the finished file, and no viewer starts.
    FakeProcesses desktop;
    // The order matters: the second case runs within the same fixed second and needs the first
    // file to be there, which is why it gets " (2)". It also shows that this printer, unlike the
    // system's, is recognised in any case.
    struct Case {
        const char* printer;
        int answer;
        const char* file;
    } cases[] = {
        {"Corvantile PDF", vbYes, "intake 2026-03-09 14.05.30.pdf"},
        {"corvantile pdf", vbNo, "intake 2026-03-09 14.05.30 (2).pdf"},  // the same second: never replaced
    };
    for (const Case& c : cases) {
        word.calls.clear();
        dialogs.answer(vbOK).answer(c.answer);  // "Started", then the offer to open
        merge(1234, QString::fromUtf8(c.printer));
        EXPECT_TRUE(errors.reports.empty()) << c.printer;
        const QString file = path(QStringLiteral("pdf/")) + QString::fromUtf8(c.file);
        ASSERT_TRUE(QFileInfo::exists(file)) << c.file << "\n" << pdfFolder().join(u'\n').toStdString();
        // The scripted export writes the PDF signature followed by the merged text, so the content
        // can be compared directly.
        EXPECT_EQ(readFile(file), "%PDF-" + printed.toUtf8());
        // The letter is about a patient, so only the owner may read it.
        EXPECT_EQ(FileModeOf(file), 0600) << "whatever mode the converter gave it";
        EXPECT_TRUE(spool().isEmpty()) << "the converted file is moved, not copied";
        EXPECT_TRUE(word.printed.empty()) << "nothing goes to a system printer";
        EXPECT_TRUE(callsStartingWith(QStringLiteral("ActivePrinter=")).isEmpty());
        EXPECT_TRUE(word.quit());
        const AskedDialog& told = dialogs.asked().back();
        EXPECT_EQ(told.title, QStringLiteral("Corvantile PDF"));
        EXPECT_EQ(told.text, QStringLiteral("Printed to the PDF file\r\n%1\r\n\r\nOpen it now?").arg(file));
        EXPECT_EQ(told.flags, vbQuestion | vbYesNo);
    }
    ASSERT_EQ(desktop.calls.size(), 1u) << "only Yes opens the file";
    // The recorded program is the path of the PDF itself, and it is the file of the case answered
    // with Yes.
    EXPECT_EQ(desktop.calls[0].program, path(QStringLiteral("pdf/intake 2026-03-09 14.05.30.pdf")));
}

TEST_F(MergeToPdfTest, WithoutAnOfficeSuiteTheMergedLetterIsKeptAndNamed)
{
    // Tells the merge that no conversion is possible, so it must not even try one and keeps the
    // merged document instead.
    word.canExportPdf = false;
    merge(1234, QStringLiteral("Corvantile PDF"));
    EXPECT_TRUE(errors.reports.empty());
    const QString kept = path(QStringLiteral("pdf/intake 2026-03-09 14.05.30.docx"));
    ASSERT_EQ(pdfFolder(), QStringList{QFileInfo(kept).fileName()});
    EXPECT_EQ(FileModeOf(kept), 0600);
    // The scripted word processor saves its text as plain bytes, so the merged content can be
    // compared without unpacking a document.
    EXPECT_EQ(readFile(kept), "Dear Ann Smith, notes: a, b, c; dx: Diabetes, Asthma;  and  end .");
    EXPECT_FALSE(word.calls.contains(QStringLiteral("ExportAsPdf()")));
    EXPECT_TRUE(word.printed.empty());
    const AskedDialog& told = dialogs.asked().back();
    EXPECT_EQ(told.text, QStringLiteral("Letters become PDF files through an office suite, and none is installed.\r\n\r\n"
                                        "The merged letter is kept as\r\n") + kept);
    EXPECT_EQ(told.icon(), vbExclamation);
    EXPECT_EQ(told.title, QStringLiteral("Corvantile PDF"));
    EXPECT_TRUE(word.quit());
}

TEST_F(MergeToPdfTest, FailuresLeaveNoFileBehindAndSaySo)
{
    // A conversion that fails is the merge's failure; a folder that cannot
    // take the file is the PDF printer's own message.
    word.failOn << QStringLiteral("ExportAsPdf");
    // The error comes up while converting, before there is a PDF to move, so nothing may appear in
    // the PDF folder.
    merge(1234, QStringLiteral("Corvantile PDF"));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].details, QStringLiteral("Failed to Print"));
    EXPECT_TRUE(pdfFolder().isEmpty());
    EXPECT_TRUE(word.quit());

    // Otherwise the second part would fail in the conversion again and never get as far as writing
    // the file.
    word.failOn.clear();
    errors.reports.clear();
    // No folder can be created below a regular file, whoever runs the test. Taking away
    // permissions would not stop an administrator.
    writeFile(QStringLiteral("blocked"), "a file where the folder should be");
    SetPdfPrinterFolder(path(QStringLiteral("blocked/letters")));
    merge(1234, QStringLiteral("Corvantile PDF"));
    // This failure is shown in a dialog and must not be reported a second time as an error of the
    // merge.
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_TRUE(spool().isEmpty()) << "the patient's letter does not linger where the conversion left it";
    const AskedDialog& told = dialogs.asked().back();
    // Only the start is compared; what follows the path is left open.
    EXPECT_TRUE(told.text.startsWith(QStringLiteral("The PDF file could not be written:\r\n") +
                                     path(QStringLiteral("blocked/letters/intake 2026-03-09 14.05.30.pdf"))))
        << told.text.toStdString();
    EXPECT_EQ(told.icon(), vbExclamation);

    // Without a conversion the document itself would be saved in the blocked folder. That fails as
    // a merge error with its usual report, unlike the dialog above.
    word.canExportPdf = false;  // nor is the kept letter written there
    merge(1234, QStringLiteral("Corvantile PDF"));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].details, QStringLiteral("Failed to Print"));
}

TEST_F(MergeEndToEndTest, TheOfficeSuiteConvertsTheMergedCopyForThePdfPrinter)
{
    readyForThePdfPrinter(QDateTime(QDate(2026, 3, 9), QTime(9, 0, 0)));
    const QString letter = path(QStringLiteral("letters/Referral letter.docx"));
    QDir().mkpath(path(QStringLiteral("letters")));
    WriteDocx(letter, QStringLiteral("<w:p><w:r><w:t>Dear #fname# #lname#,</w:t></w:r></w:p>"));
    const QString spool = path(QStringLiteral("run/corvantile-merge"));

    // The second case ends with exit code 0 as well, so the merge must look for the file and not
    // rely on the code alone.
    struct Case {
        const char* name;
        bool makesFile;
        bool reported;
    } cases[] = {
        {"converted", true, false},
        {"the suite ends well but makes nothing", false, true},
    };
    for (const Case& c : cases) {
        errors.reports.clear();
        FakeProcesses processes;
        QStringList args;
        processes.onRun = [&](const QString&, const QStringList& a) {
            args = a;
            // The expected command has six arguments: three options, the value "pdf", the output
            // folder and the document. The size is checked before the last two are used.
            if (c.makesFile && a.size() == 6) {
                // The suite names its result after the source document and puts it in the folder
                // given, so the callback does the same.
                QFile out(a[4] + u'/' + QFileInfo(a[5]).completeBaseName() + QStringLiteral(".pdf"));
                if (out.open(QIODevice::WriteOnly))
                    out.write("%PDF-" + OfficeDocument::Load(a[5])->paragraphs().join(u'|').toUtf8());
            }
            ProcessResult r;
            r.started = true;
            r.exitCode = 0;
            return r;
        };
        // Only the case that makes a file gets as far as the offer to open it, so answers for both
        // boxes are queued just there.
        if (c.makesFile)
            dialogs.answer(vbOK).answer(vbNo);
        ASSERT_TRUE(OpenMergeDocument(letter));
        MergeAndPrintDocument(1234, QStringLiteral("Corvantile PDF"));
        CloseMergeDocument();

        // A fatal check, because the lines below index into the list.
        ASSERT_EQ(args.size(), 6) << c.name;
        EXPECT_EQ(args.mid(0, 4), (QStringList{"--headless", "--convert-to", "pdf", "--outdir"})) << c.name;
        EXPECT_TRUE(args[4].startsWith(spool + u'/')) << c.name;
        EXPECT_TRUE(args[5].startsWith(spool + u'/')) << "the merged copy, never the letter itself: " << c.name;
        EXPECT_EQ(errors.reports.size(), c.reported ? 1u : 0u) << c.name;
        const QString pdf = path(QStringLiteral("pdf/Referral letter 2026-03-09 09.00.00.pdf"));
        EXPECT_EQ(QFileInfo::exists(pdf), c.makesFile) << c.name;
        if (c.makesFile) {
            // The callback wrote the paragraphs of the document it was given, so this shows that
            // the suite received the merged text and not the placeholders.
            EXPECT_EQ(readFile(pdf), "%PDF-Dear Ann Smith,");
        }
        // Folders count here as well as files: each conversion has to clear its own output folder
        // too, even when nothing was made.
        EXPECT_TRUE(QDir(spool).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            << c.name << ": " << QDir(spool).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString();
        // The clock does not move, so the file of the first case would otherwise be found again in
        // the second, where none may exist.
        QFile::remove(pdf);
    }
    // The list is emptied at the start of each round, so this is the report of the last case.
    // Another order of the cases would break this line.
    EXPECT_TRUE(errors.reports[0].message.contains(QStringLiteral("made no PDF file"))) << errors.reports[0].message.toStdString();
}

// A real letter through the office suite of this machine, where there is one.
class MergeWithTheOfficeSuiteTest : public MergeTest {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        // Skipping leaves SetUp at once and the test body does not run, but TearDown still does.
        // The base class is therefore set up first.
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty() &&
            QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty())
            GTEST_SKIP() << "no office suite (soffice or libreoffice) on the path: a real letter cannot be converted here";
        SetWordProcessorFactory(nullptr);
        // Only the runtime folder is private. The PATH stays as it is, because the installed suite
        // has to be found through it.
        m_runtime = std::make_unique<PrivateRuntimeFolder>(path(QStringLiteral("run")));
    }
    void TearDown() override
    {
        // Empty after a skipped set-up, where resetting it does nothing.
        m_runtime.reset();
        MergeTest::TearDown();
    }
    // Merges the letter for the PDF printer as the patient window does; the
    // text of the PDF file it made under that name.
    QString mergedPdfText(const QString& letter, const QString& pdf)
    {
        dialogs.answer(vbOK).answer(vbNo);
        // An ASSERT cannot be used in a function that returns a value, so the helper carries on
        // after a failure and the later checks add to the picture.
        EXPECT_TRUE(OpenMergeDocument(letter));
        MergeAndPrintDocument(1234, QStringLiteral("Corvantile PDF"));
        CloseMergeDocument();
        // Shows the text of each error the merge reported, not just their number. The list is then
        // emptied so that a second call does not repeat them.
        for (const ErrorReport& r : errors.reports)
            ADD_FAILURE() << r.message.toStdString();
        errors.reports.clear();
        EXPECT_TRUE(readFile(pdf).startsWith("%PDF-")) << pdf.toStdString();
        // Comes back empty when the tool that extracts the text is missing, and the message below
        // says so.
        const QString text = PdfText(pdf);
        EXPECT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) is needed";
        return text;
    }
    std::unique_ptr<PrivateRuntimeFolder> m_runtime;
};

TEST_F(MergeWithTheOfficeSuiteTest, ARealMergedLetterBecomesAPdfWithThePatientsData)
{
    readyForThePdfPrinter(QDateTime(QDate(2026, 3, 9), QTime(9, 0, 0)));
    const QString letter = path(QStringLiteral("letters/intake.docx"));
    QDir().mkpath(path(QStringLiteral("letters")));
    // A package as word processors write it: the suite opens nothing less.
    WriteZip(letter,
             {{QStringLiteral("[Content_Types].xml"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
               "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
               "<Override PartName=\"/word/document.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
               "</Types>"},
              {QStringLiteral("_rels/.rels"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
               "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
               "Target=\"word/document.xml\"/></Relationships>"},
              {QStringLiteral("word/document.xml"),
               DocxBody(QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">Dear #fN</w:t></w:r><w:r><w:rPr><w:b/>"
                                       "</w:rPr><w:t>AME# #LName#,</w:t></w:r></w:p>"
                                       "<w:p><w:r><w:t>Notes: #notes#.</w:t></w:r></w:p>"))}});
    // The name follows from the letter's base name and the fixed time, 9:00:00.
    const QString text = mergedPdfText(letter, path(QStringLiteral("pdf/intake 2026-03-09 09.00.00.pdf")));
    // In the letter the name is split over a plain and a bold run, so finding it in one piece
    // shows that the value went in across both.
    EXPECT_TRUE(text.contains(QStringLiteral("Dear Ann Smith,"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Notes: a, b, c."))) << text.toStdString();
    // The suite works on a copy in this folder, and neither that nor its output may remain
    // afterwards.
    EXPECT_TRUE(QDir(path(QStringLiteral("run/corvantile-merge"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// Letters as the office suite of this machine saves them: a letterhead with a
// logo, in both formats.
TEST_F(MergeWithTheOfficeSuiteTest, LettersTheSuiteMakesWithAPictureAreMergedWholeIntoAPdf)
{
    readyForThePdfPrinter(QDateTime(QDate(2026, 3, 9), QTime(9, 0, 0)));
    // Drawn here so that the test needs no image file of its own.
    QImage logo(24, 24, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    ASSERT_TRUE(logo.save(&png, "PNG"));
    QDir().mkpath(path(QStringLiteral("letters")));
    // A flat document: one XML file with the picture inside it as Base64 text. The suite turns it
    // into the two packaged formats, where the picture becomes a part of its own.
    const QString source = writeFile(
        QStringLiteral("letters/letterhead.fodt"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>"
        "<text:p><draw:frame draw:name=\"Logo\" text:anchor-type=\"as-char\" svg:width=\"1cm\" svg:height=\"1cm\">"
        "<draw:image><office:binary-data>" + png.data().toBase64() + "</office:binary-data></draw:image></draw:frame>"
        " Valley Clinic</text:p><text:p>Dear #FName# #LName#,</text:p><text:p>Notes: #notes#.</text:p>"
        "</office:text></office:body></office:document>\n");
    // Takes soffice if it is there and libreoffice otherwise. SetUp has already skipped the test
    // when neither exists.
    const QString suite = !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()
                              ? QStandardPaths::findExecutable(QStringLiteral("soffice"))
                              : QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    for (const char* format : {"odt", "docx"}) {
        SCOPED_TRACE(format);
        // Runs the installed suite, which can take long to start for the first time, hence the
        // limit of five minutes.
        const ProcessResult made = Processes().run(
            suite, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QString::fromLatin1(format),
                    QStringLiteral("--outdir"), path(QStringLiteral("letters")), source},
            5 * 60 * 1000);
        const QString letter = path(QStringLiteral("letters/letterhead.") + QString::fromLatin1(format));
        ASSERT_TRUE(QFileInfo::exists(letter)) << made.output.toStdString();
        // The picture must be among the parts, or comparing the parts below would prove nothing
        // about pictures.
        const QStringList parts = ZipEntryNames(letter);
        ASSERT_TRUE(std::any_of(parts.begin(), parts.end(), [](const QString& p) {
            return p.endsWith(QLatin1String(".png"));
        })) << parts.join(u' ').toStdString();

        // The merged copy: the text part with the data, every other part as it was.
        std::unique_ptr<OfficeDocument> doc;
        // A letter that cannot be loaded counts as a failure for its format, and the loop goes on
        // with the other one.
        try {
            doc = OfficeDocument::Load(letter);
        } catch (const AppError& e) {
            ADD_FAILURE() << e.description().toStdString();
            continue;
        }
        WordFind find;
        find.Text = QStringLiteral("#fname#");
        find.ReplacementText = QStringLiteral("Ann");
        // One of the three placeholders is enough here: the text part has to change so that the
        // comparison with the untouched parts means something.
        EXPECT_EQ(doc->replaceAll(find), 1);
        const QString copy = path(QStringLiteral("merged.") + QString::fromLatin1(format));
        doc->saveCopyAs(copy);
        // The one part that may differ: OpenDocument keeps its text in content.xml, Word's format
        // in word/document.xml.
        const QString body = QLatin1String(format) == QLatin1String("odt") ? QStringLiteral("content.xml")
                                                                           : QStringLiteral("word/document.xml");
        // Compares the lists as they are, so the parts must also keep their order in the package.
        EXPECT_EQ(ZipEntryNames(copy), parts);
        for (const QString& part : parts) {
            if (part != body) {
                // Compared byte by byte, so styles, relations and the picture must pass through
                // without being rewritten.
                EXPECT_EQ(ReadZipEntry(copy, part), ReadZipEntry(letter, part)) << part.toStdString();
            }
        }
        QFile::remove(copy);

        // The whole road: merged, converted, the logo still on the page.
        const QString pdf = path(QStringLiteral("pdf/letterhead 2026-03-09 09.00.00.pdf"));
        // Starts from the letter itself, which still has all its placeholders because the
        // replacement above was saved to a copy.
        const QString text = mergedPdfText(letter, pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Dear Ann Smith,"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Notes: a, b, c."))) << text.toStdString();
        const ProcessResult images = Processes().run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, kGenerousWaitMs);
        EXPECT_GE(QString::fromUtf8(images.output).split(u'\n', Qt::SkipEmptyParts).size(), 3)
            << "a header of two lines, then the logo: " << images.output.toStdString();
        // Both formats lead to the same file name at the same fixed time. If this file stayed, the
        // second one would be given another name and the check would read the old PDF.
        QFile::remove(pdf);
    }
}
