// The report-file sorter: the mapping file, the numbers of each kind of
// report file, the copies and when the source goes.
#include "reconciliation/frmOrmid.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A first line with text at the given 1-based columns, blanks elsewhere.
QByteArray lineWith(const QByteArray& version, std::initializer_list<std::pair<int, QByteArray>> fields)
{
    // Columns are 1-based while QByteArray positions are 0-based, so a field at column 53 starts
    // at index 52. Text overwrites blanks rather than being inserted, which keeps the line at 80
    // characters as long as each field ends within it. Adjacent fields have no gap: "1234" at 53
    // fills columns 53 to 56 and the next starts at 57.
    QByteArray line(80, ' ');
    line.replace(0, 3, "HB1");
    line.replace(3, 3, version);
    for (const auto& [column, text] : fields)
        line.replace(column - 1, text.size(), text);
    return line + "\r\nsecond line\r\n";
}

}  // namespace

// Each test writes a map and some reports into the test folder, runs the real form against
// scripted dialogs, then reads the result back from disk.
class OrmidTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        dialogs = std::make_unique<ScriptedDialogs>();
        QDir().mkpath(collect());
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp, so the scripted dialogs are still there
        // while the form closes.
        UnloadForm<frmOrmid>();
        dialogs.reset();
        ProgramFolderTest::TearDown();
    }
    QString collect() const { return path(QStringLiteral("collect/")); }
    QString root2() const { return path(QStringLiteral("root2/")); }
    // The folders as an office writes them, with "\".
    QString pathLine() const { return QStringLiteral("PATH->") + QString(collect()).replace(QLatin1Char('/'), QLatin1Char('\\')); }
    QString path2Line() const { return QStringLiteral("PATH2->") + QString(root2()).replace(QLatin1Char('/'), QLatin1Char('\\')); }
    void writeMap(const QStringList& lines) { writeFile(QStringLiteral("ormid.txt"), lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n"); }
    void report(const QString& name, const QByteArray& content) { writeFile(QStringLiteral("collect/") + name, content); }
    SortCounts sort()
    {
        // The answer has to be queued before the call, because ParseOrmid shows its closing
        // message before it returns.
        dialogs->answer(vbOK);
        return FormInstance<frmOrmid>().ParseOrmid();
    }
    // Where the file ended: its two copies' folders, or "left".
    QString whereIs(const QString& name) const
    {
        // This check comes first, so a file still in collect reports "left" even if a copy of it
        // was also made.
        if (QFileInfo::exists(collect() + name))
            return QStringLiteral("left");
        // Collect's subfolders are searched before root2's, so "G1,G2" means G1 under PATH and G2
        // under PATH2. A single copy gives one name, and a file found nowhere gives an empty
        // string.
        QStringList found;
        for (const QString& root : {collect(), root2()})
            for (const QFileInfo& dir : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
                if (QFileInfo::exists(dir.absoluteFilePath() + QLatin1Char('/') + name))
                    found << dir.fileName();
        return found.join(QLatin1Char(','));
    }

    std::unique_ptr<ScriptedDialogs> dialogs;
};

TEST_F(OrmidTest, EachKindOfFileGoesToTheRowOfItsNumbers)
{
    // The two keys share no number, so the destination shows which half matched: 1234 leads to
    // G1,G2 and 123456 to P1,P2.
    const QStringList rows{QStringLiteral("1234-999999->G1->G2"), QStringLiteral("0000-123456->P1->P2")};
    struct Case {
        const char* name;
        QByteArray content;
        const char* expected;
    };
    // The B and E files that carry both numbers expect P1,P2, so the six-digit number decides
    // although 1234 has a row too. BV03G shows that 1234 is no fallback when 777777 has no row,
    // while EGROUP, with blanks after 1234, does go by it. The field columns differ between V02
    // and V03.
    const Case cases[] = {
        {"PS1234.001", "HR1...\r\n", "G1,G2"},
        {"SS123456.001", "HR1...\r\n", "P1,P2"},
        {"PS12345.001", "HR1...\r\n", "left"},
        {"PSNODOT", "HR1...\r\n", "left"},
        {"!!PS1234.002", "HR1...\r\n", "G1,G2"},
        {"BV03.001", lineWith("V03", {{53, "1234"}, {57, "123456"}}), "P1,P2"},
        {"BV03G.001", lineWith("V03", {{53, "1234"}, {57, "777777"}}), "left"},
        {"BV02.001", lineWith("V02", {{45, "1234"}, {49, "123456"}}), "P1,P2"},
        {"EV03.001", lineWith("V03", {{24, "1234"}, {28, "123456"}}), "P1,P2"},
        {"EV02.001", lineWith("V02", {{21, "1234"}, {25, "123456"}}), "P1,P2"},
        {"EGROUP.001", lineWith("V03", {{24, "1234"}}), "G1,G2"},
        {"EEMPTY.001", "", "left"},
        {"XS1234.001", "HR1...\r\n", "left"},
    };
    for (const Case& c : cases)
        report(QString::fromLatin1(c.name), c.content);
    // PATH2 before the rows and PATH after them.
    writeMap(QStringList{path2Line(), QStringLiteral("a line without an arrow")} + rows + QStringList{pathLine()});
    const SortCounts counts = sort();
    for (const Case& c : cases)
        EXPECT_EQ(whereIs(QString::fromLatin1(c.name)), QString::fromLatin1(c.expected)) << c.name;
    // The copy keeps its full name, including the leading "!!" that is ignored when the number is
    // read.
    EXPECT_EQ(readFile(root2() + QStringLiteral("G2/!!PS1234.002")), QByteArray("HR1...\r\n"));
    // Index 5 is the BV03.001 entry, so inserting or moving cases above it breaks this check.
    EXPECT_EQ(readFile(collect() + QStringLiteral("P1/BV03.001")), cases[5].content);
    // Eight cases name a pair of folders and five expect "left", so these totals change with the
    // table.
    EXPECT_EQ(counts.sorted, 8);
    EXPECT_EQ(counts.left, 5);
    EXPECT_EQ(counts.failed, 0);
    // One message covers the whole run, not one per file.
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Done\r\n\r\nFiles sorted: 8\r\nFiles left: 5\r\nFiles failed: 0"));
}

TEST_F(OrmidTest, TheOrderOfThePathLinesDoesNotMatter)
{
    const QString row = QStringLiteral("1234-123456->P1->P2");
    // In the second order the row is read before either folder is known, so its destinations can
    // only be worked out once the whole map has been read.
    const QList<QStringList> orders{{pathLine(), path2Line(), row}, {row, path2Line(), pathLine()}, {path2Line(), row, pathLine()}};
    for (const QStringList& order : orders) {
        // Sorting removes the source, so every round needs a new one. The copies of earlier rounds
        // stay, so later rounds also show that existing targets do not make a file fail.
        report(QStringLiteral("SS123456.001"), "x\r\n");
        writeMap(order);
        EXPECT_EQ(sort().sorted, 1) << order.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(whereIs(QStringLiteral("SS123456.001")), QStringLiteral("P1,P2"));
    }
}

TEST_F(OrmidTest, KeysOfOtherLengthsNeverMatchYetCountTowardTheLimit)
{
    // Keys with five or seven digits after the dash take up a row although no report can match
    // them. The line with one arrow takes none.
    QStringList lines{pathLine(), path2Line(), QStringLiteral("1234-65432->S1->S2"), QStringLiteral("1234-6543210->T1->T2"),
                      QStringLiteral("1234-654321->only one arrow")};
    // These 997 rows and the two odd-length ones above make 999, so the C1 row is the 1000th and
    // the D1 row falls outside the limit.
    for (int i = 3; i <= 999; ++i)
        lines << QStringLiteral("KEY%1->F1->F2").arg(i);
    lines << QStringLiteral("0000-111111->C1->C2") << QStringLiteral("0000-222222->D1->D2");
    writeMap(lines);
    // The map is also parsed directly, to show that the 1001st row is dropped on reading rather
    // than merely passed over while sorting.
    EXPECT_EQ(ReadOrmidMap(QString::fromLatin1(readFile(path(QStringLiteral("ormid.txt"))))).rows.size(), 1000u);
    for (const char* name : {"PS1234.001", "SS654321.001", "SS111111.001", "SS222222.001"})
        report(QString::fromLatin1(name), "x\r\n");
    const SortCounts counts = sort();
    EXPECT_EQ(whereIs(QStringLiteral("PS1234.001")), QStringLiteral("left"));
    EXPECT_EQ(whereIs(QStringLiteral("SS654321.001")), QStringLiteral("left"));
    EXPECT_EQ(whereIs(QStringLiteral("SS111111.001")), QStringLiteral("C1,C2"));   // the 1000th row
    EXPECT_EQ(whereIs(QStringLiteral("SS222222.001")), QStringLiteral("left"));    // past it
    EXPECT_EQ(counts.sorted, 1);
    EXPECT_EQ(counts.left, 3);
}

TEST_F(OrmidTest, AFailedCopyKeepsTheSource)
{
    // The second row is healthy, so its file shows that one failure does not stop the rest of the
    // run.
    writeMap({pathLine(), path2Line(), QStringLiteral("0000-123456->P1->P2"), QStringLiteral("0000-654321->Q1->Q2")});
    // A file where the second copy's folder should be.
    writeFile(QStringLiteral("root2/P2"), "in the way");
    report(QStringLiteral("SS123456.001"), "keep me\r\n");
    report(QStringLiteral("SS654321.001"), "x\r\n");
    const SortCounts counts = sort();
    // The content is read directly because whereIs would answer "left" without showing that the
    // source is still whole.
    EXPECT_EQ(readFile(collect() + QStringLiteral("SS123456.001")), QByteArray("keep me\r\n"));
    EXPECT_EQ(whereIs(QStringLiteral("SS654321.001")), QStringLiteral("Q1,Q2"));
    EXPECT_EQ(counts.sorted, 1);
    // A file whose copy fails counts as failed and not as left, although it stays in collect.
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Done\r\n\r\nFiles sorted: 1\r\nFiles left: 0\r\nFiles failed: 1"));
}

TEST_F(OrmidTest, WithoutAMapOrItsFoldersNothingMoves)
{
    report(QStringLiteral("SS123456.001"), "x\r\n");
    // No map has been written yet, so this first run has to stop at reading it.
    dialogs->answer(vbOK);
    FormInstance<frmOrmid>().ParseOrmid();
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("The mapping file could not be read")));
    // PATH2 is given but PATH is not, so this also shows that a PATH2 line is not mistaken for
    // PATH.
    writeMap({path2Line(), QStringLiteral("0000-123456->P1->P2")});
    dialogs->answer(vbOK);
    FormInstance<frmOrmid>().ParseOrmid();
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("The mapping file names no PATH")));
    // Checked once at the end, this covers both runs: a file moved by either would no longer be in
    // collect.
    EXPECT_EQ(whereIs(QStringLiteral("SS123456.001")), QStringLiteral("left"));
}
