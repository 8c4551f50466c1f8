// The files the reconciliation window lists and moves: what a row shows, the
// sorts, the processed mark, the verified copy and the folders found by any
// spelling.
#include "platform/AppError.h"
#include "reconciliation/ReceiveFiles.h"
#include "tests/support/RaGenerator.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace {

// Checks the functions behind the list of received files against real files written under the
// fixture's folder. line() builds a first record with text at fixed columns, describe() stores it
// in DownLoad and has DescribeDownloadedFile fill a row from its path, and the tests compare the
// name, provider and date it got. The sorting, marking, copying and folder functions are called
// directly on such paths or on plain rows. Failures come in two forms: DescribeDownloadedFile
// raises an error, while MarkProcessed and CopyVerified return false.
class ReceiveFilesTest : public ProgramFolderTest {
protected:
    // A first line with fields put at 1-based positions, padded to width.
    static QByteArray line(const QByteArray& start, std::initializer_list<std::pair<int, const char*>> fields,
                           int width = 79)
    {
        QByteArray l = start.leftJustified(width, ' ');
        // A field overwrites as many bytes as it holds, so the columns after it do not shift. {18,
        // "20240115"} takes offsets 17 to 24 and the line stays 79 long, as long as the field ends
        // inside the padded width.
        for (const auto& [pos, text] : fields)
            l.replace(pos - 1, qsizetype(qstrlen(text)), text);
        return l;
    }
    DownloadedFile describe(const QString& name, const QByteArray& content)
    {
        DownloadedFile row;
        row.path = writeFile(QStringLiteral("DownLoad/") + name, content);
        DescribeDownloadedFile(row);
        return row;
    }
};

TEST_F(ReceiveFilesTest, EachKindOfFileShowsWhatItsFirstLineTells)
{
    const QByteArray ra = RaGenerator().hr1({}).hr4({}).hr5({}).file();
    const QByteArray oldRa = RaGenerator(false).hr1({}).hr4({}).hr5({}).file();
    struct Case {
        const char* name;
        QByteArray content;
        const char* shown;
        const char* provider;
        const char* date;
    };
    // The version in the record tag decides whether the columns are read: the same fields under
    // HB1V03 show a provider and a date, under HB1V02 two question marks. bold.003 has no such
    // tag, yet its six-digit date 240115 must become 2024/01/15. In the XML case a line break
    // splits the date inside its tag, and the two halves must be joined again.
    const Case cases[] = {
        {"BA123456.001", line("HB1V03", {{18, "20240115"}, {53, "0123456789"}}), "BA123456.001", "0123-456789",
         "2024/01/15"},
        {"BA123456.002", line("HB1V02", {{18, "20240115"}, {53, "0123456789"}}), "BA123456.002", "?", "?"},
        {"bold.003", line("XXXXX", {{12, "240115"}, {45, "  12345678"}}), "BOLD.003", "0012-345678", "2024/01/15"},
        {"EA123456.001", line("HX1V03", {{24, "001234567890"}, {39, "20231231"}}), "EA123456.001", "0012-345678-90",
         "2023/12/31"},
        {"EA123456.002", line("HX1V02", {{21, "123456789012"}}), "EA123456.002", "1234-567890-12", "?"},
        {"EA123456.003", line("HXXV03", {{24, "001234567890"}}), "EA123456.003", "?", "?"},
        {"!!PA123456.001", ra, "PA123456.001", "123456", "2024/01/15"},
        {"SA123456.002", oldRa, "SA123456.002", "123456", "2024/01/15"},
        // 160 bytes are two records: too short to be a remittance advice.
        {"PA123456.003", ra.left(160), "PA123456.003", "?", "?"},
        {"PA123456.004", line("HR2V03", {}) + "\r\n" + ra, "PA123456.004", "?", "?"},
        {"LA123456.XML", "<R>\r\n<REPORT-DATE>2024/02/0\r\n1</REPORT-DATE><PROVIDER-NUMBER>123456</PROVIDER-NUMBER></R>",
         "LA123456.XML", "123456", "2024/02/01"},
        {"la123456.zip", "PK\x03\x04 <REPORT-DATE>x</REPORT-DATE>", "LA123456.ZIP", "?", "?"},
        {"LB123456.Zip", "PK", "LB123456.ZIP", "?", "?"},
        {"RESPONSE.TXT", "anything", "RESPONSE.TXT", "?", "?"},
    };
    for (const Case& c : cases) {
        const DownloadedFile row = describe(QString::fromLatin1(c.name), c.content);
        EXPECT_EQ(row.name, QString::fromLatin1(c.shown)) << c.name;
        EXPECT_EQ(row.provider, QString::fromLatin1(c.provider)) << c.name;
        EXPECT_EQ(row.date, QString::fromLatin1(c.date)) << c.name;
        // The first cell keeps the path as it is on the disk, with its marks and its own capitals,
        // while the shown name is stripped and capitalised. For !!PA123456.001 the path must still
        // hold both marks, or the row would point at no file.
        EXPECT_EQ(row.cells().front(), path(QStringLiteral("DownLoad/") + QString::fromLatin1(c.name)));
    }
}

TEST_F(ReceiveFilesTest, AnEnrolmentReportWithoutBothTagsFails)
{
    // This report has the date tag but no provider tag. That must raise an error and not merely
    // show a question mark, and so must a path where no file lies.
    DownloadedFile row;
    row.path = writeFile(QStringLiteral("DownLoad/LA1.XML"), "<REPORT-DATE>2024/02/01</REPORT-DATE>");
    EXPECT_NE(ErrorNumberOf([&] { DescribeDownloadedFile(row); }), 0);
    DownloadedFile gone;
    gone.path = path(QStringLiteral("DownLoad/PA999999.001"));
    EXPECT_NE(ErrorNumberOf([&] { DescribeDownloadedFile(gone); }), 0);
}

// Places are filled from the last digit back: 12345678 in the ten places of 0000-000000 gives
// 345678 after the dash, and 12 is padded to 0012. An eleventh digit stays in front, as in
// 12345-678901. Text with a letter in it comes back unchanged, and so does an empty one.
TEST(ReceiveFormatDigits, DigitsFillThePatternFromTheRight)
{
    const struct {
        const char* text;
        const char* pattern;
        const char* result;
    } cases[] = {
        {"0123456789", "0000-000000", "0123-456789"},
        {"  12345678", "0000-000000", "0012-345678"},
        {"12345678901", "0000-000000", "12345-678901"},
        {"001234567890", "0000-000000-00", "0012-345678-90"},
        {"0000000000", "0000-000000", "0000-000000"},
        {"12AB", "0000-000000", "12AB"},
        {"", "0000-000000", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDigits(QString::fromLatin1(c.text), QString::fromLatin1(c.pattern)), QString::fromLatin1(c.result))
            << c.text;
}

TEST(ReceiveSortFileRows, TheSortsOfTheList)
{
    const auto rows = [] {
        return std::vector<QStringList>{{"p1", "b", "?", "2024/01/15"},
                                        {"p2", "B", "x", "2023/12/31"},
                                        {"p3", "a", "y", "?"},
                                        {"p4", "c", "z", "2024/02/01"}};
    };
    const auto column = [](const std::vector<QStringList>& r, int col) {
        QStringList out;
        for (const QStringList& row : r)
            out << row[col];
        return out;
    };
    auto r = rows();
    // A row without a date counts as the newest, so the question mark of p3 comes before
    // 2024/02/01, 2024/01/15 and 2023/12/31.
    SortFileRows(r, 3, FileSort::NewestFirst);
    EXPECT_EQ(column(r, 0), (QStringList{"p3", "p4", "p1", "p2"}));
    r = rows();
    SortFileRows(r, 1, FileSort::TextAscending);
    EXPECT_EQ(column(r, 1), (QStringList{"B", "a", "b", "c"})) << "capitals sort before small letters";
    SortFileRows(r, 1, FileSort::TextDescending);
    EXPECT_EQ(column(r, 1), (QStringList{"c", "b", "a", "B"}));

    // As text, 9 would come above 10. The value that is not a number goes to the top, as the
    // question mark does among the dates.
    std::vector<QStringList> numbers{{"a", "9"}, {"b", "10"}, {"c", "x"}};
    SortFileRows(numbers, 1, FileSort::NewestFirst);
    EXPECT_EQ(column(numbers, 0), (QStringList{"c", "b", "a"})) << "10 is above 9 as a number";
}

// The name with one mark is taken, so the new file gets two. The contents tell the two files
// apart: "new" must be under the new name and "old" still under its own, so no earlier file is
// overwritten.
TEST_F(ReceiveFilesTest, AReadFileTakesOneMoreMarkWhileTheNameIsTaken)
{
    const QString folder = path(QStringLiteral("DownLoad/"));
    writeFile(QStringLiteral("DownLoad/PA123456.001"), "new");
    writeFile(QStringLiteral("DownLoad/!PA123456.001"), "old");
    EXPECT_EQ(ProcessedName(folder, QStringLiteral("PA123456.001")), QStringLiteral("!!PA123456.001"));
    EXPECT_TRUE(MarkProcessed(folder, QStringLiteral("PA123456.001")));
    EXPECT_EQ(readFile(folder + QStringLiteral("!!PA123456.001")), QByteArray("new"));
    EXPECT_EQ(readFile(folder + QStringLiteral("!PA123456.001")), QByteArray("old"));
    EXPECT_FALSE(MarkProcessed(folder, QStringLiteral("PA123456.001"))) << "nothing left to rename";
}

TEST_F(ReceiveFilesTest, UnreadFilesSkipTheMarkedAndStopAtTheLimit)
{
    for (int i = 0; i < 60; ++i)
        writeFile(QStringLiteral("DownLoad/PA%1.001").arg(100000 + i), "x");
    writeFile(QStringLiteral("DownLoad/!PA000000.001"), "x");
    QDir().mkpath(path(QStringLiteral("DownLoad/sub")));
    // The sixty names run from PA100000 to PA100059, so the fiftieth is PA100049. An exclamation
    // mark sorts before P, so a marked file that slipped through would show up as the first entry.
    const QStringList first = UnreadFiles(path(QStringLiteral("DownLoad/")), 50);
    ASSERT_EQ(first.size(), 50);
    EXPECT_EQ(first.front(), QStringLiteral("PA100000.001"));
    EXPECT_EQ(first.back(), QStringLiteral("PA100049.001"));
}

TEST_F(ReceiveFilesTest, AVerifiedCopyReplacesTheTargetOrLeavesNothing)
{
    // The size is given because the content starts with a zero byte, at which a plain string would
    // end. The literal is split after \xff because the d and a of "data" would otherwise be read
    // as part of the hex number.
    const QString source = writeFile(QStringLiteral("in/PA1.001"), QByteArray("\x00\xff" "data", 6));
    const QString target = writeFile(QStringLiteral("out/PA1.001"), "older");
    EXPECT_TRUE(CopyVerified(source, target));
    EXPECT_EQ(readFile(target), QByteArray("\x00\xff" "data", 6));
    EXPECT_EQ(readFile(source), QByteArray("\x00\xff" "data", 6));
    // Hidden files are listed too, so a working copy left beside the target would be noticed.
    EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden), QStringList{"PA1.001"});

    // A missing source and a missing target folder both return false. The check further down makes
    // sure that the failed copy did not leave an empty target behind.
    EXPECT_FALSE(CopyVerified(path(QStringLiteral("in/none")), path(QStringLiteral("out/none"))));
    EXPECT_FALSE(CopyVerified(source, path(QStringLiteral("missing/folder/PA1.001"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out/none"))));
}

TEST_F(ReceiveFilesTest, FoldersAreFoundInAnySpellingAndMadeInTheirOwn)
{
    QDir().mkpath(path(QStringLiteral("Download")));
    // The folder comes back as it is spelled on the disk, not as it was asked for, and with a
    // slash at its end. Where no spelling exists the folder is made with the name asked for.
    EXPECT_EQ(FolderNoCase(home(), QStringLiteral("DownLoad")), path(QStringLiteral("Download/")));
    EXPECT_EQ(FolderNoCase(home(), QStringLiteral("InboundSubmission")), path(QStringLiteral("InboundSubmission/")));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("InboundSubmission"))).isDir());
    EXPECT_EQ(FolderNoCase(path(QStringLiteral("InboundSubmission/")), QStringLiteral("Ok")),
              path(QStringLiteral("InboundSubmission/Ok/")));
}

}  // namespace
