// Ministry file intake: names and kinds, the line reader, what the readers
// share (the records' digest, the field cache), the ways a reading ends
// before any record.
#include "tests/reconciliation/ReconcileFixture.h"

#include "core/modFiles.h"
#include "platform/db/Dao.h"
#include "reconciliation/MinistryFile.h"
#include "reconciliation/RemittanceAdvice.h"
#include "tests/support/ErrorRecorder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <memory>
#include <thread>

namespace {

struct NameCase {
    const char* path;
    const char* name;
    MinistryFileKind kind;
};

// Every line the reader gives for the file at p, read to its end.
QList<QByteArray> readLines(const QString& p)
{
    MinistryFileReader r;
    EXPECT_TRUE(r.Open(p));
    QList<QByteArray> lines;
    QByteArrayView line;
    while (r.ReadLine(line))
        lines << line.toByteArray();
    EXPECT_EQ(r.BytesRead(), r.Size());
    return lines;
}

}  // namespace

TEST(MinistryFileNames, KindsAreRecognisedByTheNameWithoutItsMarks)
{
    const NameCase cases[] = {
        {"/home/office/DownLoad/!PS1234.001", "PS1234.001", MinistryFileKind::Remittance},
        {"C:\\DownLoad\\!!pa123456.001", "PA123456.001", MinistryFileKind::Remittance},
        {"sf1234.002", "SF1234.002", MinistryFileKind::Remittance},
        {"/x/!!RESPONSE.TXT", "RESPONSE.TXT", MinistryFileKind::Responses},
        {"/x/response.txt", "RESPONSE.TXT", MinistryFileKind::Responses},
        {"/x/BF123456.001", "BF123456.001", MinistryFileKind::BatchEdit},
        {"/x/!EF123456.001", "EF123456.001", MinistryFileKind::ErrorReport},
        {"/x/LF123456.XML", "LF123456.XML", MinistryFileKind::Enrolment},
        {"/x/RESPONSE.TXT.BAK", "RESPONSE.TXT.BAK", MinistryFileKind::Unknown},
        {"/x/HX1234.001", "HX1234.001", MinistryFileKind::Unknown},
        {"/x/!!!", "", MinistryFileKind::Unknown},
    };
    for (const NameCase& c : cases) {
        const QString name = MinistryFileName(QString::fromLatin1(c.path));
        EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.path;
        EXPECT_EQ(MinistryFileKindOf(name), c.kind) << c.path;
    }
    EXPECT_EQ(MarkedMinistryFileName(QStringLiteral("/x/!!lf1.xml")), QStringLiteral("!!LF1.XML"));
}

TEST(MinistryFileNames, GroupNumberIsFourCharactersBeforeTheDot)
{
    EXPECT_EQ(RemittanceGroupNumber(QStringLiteral("PS1234.001")), QStringLiteral("1234"));
    EXPECT_EQ(RemittanceGroupNumber(QStringLiteral("PF123456.001")), QStringLiteral("0000"));
    EXPECT_EQ(RemittanceGroupNumber(QStringLiteral("PS.001")), QStringLiteral("0000"));
    EXPECT_EQ(RemittanceGroupNumber(QStringLiteral("PSAB12.0.1")), QStringLiteral("AB12"));
    try {
        RemittanceGroupNumber(QStringLiteral("PAYMENT"));
        ADD_FAILURE() << "a name without a dot has no group";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 5);
    }
}

class LineReaderTest : public ProgramFolderTest {};

TEST_F(LineReaderTest, EveryLineEndEndsALineAndBytesAreLatin1)
{
    const QString p = writeFile(QStringLiteral("f"), QByteArray("a\r\nb\nc\rd\r\r\ne\xe9"));
    MinistryFileReader r;
    ASSERT_TRUE(r.Open(p));
    QStringList lines;
    QByteArrayView line;
    while (r.ReadLine(line))
        lines << QString::fromLatin1(line);
    EXPECT_EQ(lines, (QStringList{"a", "b", "c", "d", "", QStringLiteral("e\u00e9")}));
    EXPECT_EQ(gLinesRead, 6);
    EXPECT_EQ(r.BytesRead(), r.Size());
}

TEST_F(LineReaderTest, TheBytesAheadAreWhatTheFileHoldsAfterTheLine)
{
    // After every line, over several blocks and with every end, the bytes
    // ahead are the start of what follows the line's end in the file, and
    // looking at them changes nothing.
    const char* const ends[] = {"\r\n", "\n", "\r"};
    QByteArray content;
    for (int n = 0; content.size() < 3 * 256 * 1024; ++n)
        content += QByteArray(n % 97, char('a' + n % 26)) + ends[n % 3];
    content += "last";
    const QString p = writeFile(QStringLiteral("f"), content);
    MinistryFileReader r;
    ASSERT_TRUE(r.Open(p));
    QByteArrayView line;
    qint64 lines = 0;
    int empty = 0;
    while (r.ReadLine(line)) {
        ++lines;
        const QByteArrayView ahead = r.Ahead();
        const qint64 after = r.BytesRead();
        ASSERT_LE(after + ahead.size(), content.size()) << lines;
        ASSERT_EQ(ahead, QByteArrayView(content).sliced(after, ahead.size())) << lines;
        if (ahead.isEmpty())
            ++empty;
    }
    // Empty only where a line ends a block (and after the last).
    EXPECT_LE(empty, 4);
    EXPECT_TRUE(r.Ahead().isEmpty());
    EXPECT_EQ(line.toByteArray(), QByteArray("last"));
    EXPECT_EQ(r.BytesRead(), r.Size());
}

TEST_F(LineReaderTest, ACrLfSplitBetweenBlocksIsOneLineEnd)
{
    // The reader fills 256 KiB at a time: put a CR as the last byte of a block.
    const int block = 256 * 1024;
    QByteArray content(block - 1, 'x');
    content += "\r\nnext\r\n";
    const QString p = writeFile(QStringLiteral("f"), content);
    MinistryFileReader r;
    ASSERT_TRUE(r.Open(p));
    QByteArrayView line;
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line.size(), block - 1);
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line.toByteArray(), QByteArray("next"));
    EXPECT_FALSE(r.ReadLine(line));
}

TEST_F(LineReaderTest, LinesOfEveryLengthAroundTheScanWidthEndWhereTheirEndIs)
{
    // Each length from 0 to 40 with each end, in a varying order, against a
    // plain reading of the same bytes.
    const char* const ends[] = {"\r\n", "\n", "\r"};
    QByteArray content;
    QList<QByteArray> expected;
    for (int len = 0; len <= 40; ++len) {
        for (int e = 0; e < 3; ++e) {
            QByteArray line(len, 'a');
            for (int i = 0; i < len; ++i)
                line[i] = char('A' + (len * 3 + e + i) % 26);
            expected << line;
            content += line + ends[(len + e) % 3];
        }
    }
    EXPECT_EQ(readLines(writeFile(QStringLiteral("f"), content)), expected);
}

TEST_F(LineReaderTest, RunsOfLinesOfOneLengthEndWhereTheirEndIsOverSeveralBlocks)
{
    // A line as long as the one before it is taken quickly: runs of lines of
    // one length (0 to 140) with every kind of end, some with a CR or LF
    // inside at any place, over several 256 KiB blocks, against a plain
    // splitting of the same bytes.
    const auto split = [](const QByteArray& b) {
        QList<QByteArray> out;
        qsizetype start = 0;
        for (qsizetype i = 0; i < b.size(); ++i) {
            if (b[i] != '\r' && b[i] != '\n')
                continue;
            out << b.mid(start, i - start);
            if (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        if (start < b.size())
            out << b.mid(start);
        return out;
    };
    quint32 seed = 7;
    const auto next = [&seed](quint32 below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    const char* const ends[] = {"\r\n", "\n", "\r"};
    for (const bool cutLast : {false, true}) {
        QByteArray content;
        while (content.size() < 800 * 1024) {
            const int length = int(next(141));
            const int run = 1 + int(next(12));
            for (int k = 0; k < run; ++k) {
                QByteArray line(length, 'x');
                for (int i = 0; i < length; ++i)
                    line[i] = char('A' + next(26));
                if (length > 0 && next(6) == 0)
                    line[next(quint32(length))] = next(2) ? '\r' : '\n';
                content += line + ends[next(3)];
            }
        }
        if (cutLast)
            content += QByteArray(79, 'z');  // the last line without an end
        const QList<QByteArray> lines = readLines(writeFile(QStringLiteral("f"), content));
        const QList<QByteArray> expected = split(content);
        ASSERT_EQ(lines.size(), expected.size()) << cutLast;
        for (qsizetype i = 0; i < lines.size(); ++i)
            ASSERT_EQ(lines[i], expected[i]) << "line " << i + 1;
        EXPECT_EQ(gLinesRead, expected.size());
    }
}

TEST(RecordDigest, IsBlake2b256OfTheRecordsEachEndedByLf)
{
    // Small files are hashed at the end, large ones in blocks on a thread:
    // the same digest either way, also for a record longer than a block.
    struct Case {
        int records;
        int length;
    };
    for (const Case c : {Case{0, 79}, Case{1, 79}, Case{3318, 78}, Case{3319, 78}, Case{20000, 79}, Case{2, 300 * 1024}}) {
        RecordDigest digest;
        QCryptographicHash expected(QCryptographicHash::Blake2b_256);
        for (int i = 0; i < c.records; ++i) {
            QByteArray record(c.length, char('0' + i % 10));
            record[0] = char('A' + i % 26);
            digest.Add(record);
            expected.addData(record);
            expected.addData(QByteArrayView("\n", 1));
        }
        EXPECT_EQ(digest.Result().toHex(), expected.result().toHex()) << c.records << " records of " << c.length;
    }
    // One given up half-way (a reading that stopped) ends its thread.
    RecordDigest abandoned;
    for (int i = 0; i < 20000; ++i)
        abandoned.Add(QByteArray(79, 'x'));
}

TEST(FieldCache, EachFieldKeepsItsOwnValuePastTheLimitOfKeptFields)
{
    FieldCache<QString> cache;
    long made = 0;
    const auto make = [&made](QByteArrayView raw) {
        ++made;
        return QString::fromLatin1(raw).toLower();
    };
    // Keys that differ in length only, or in their last byte, are apart.
    EXPECT_EQ(cache.Get("AB", make), QStringLiteral("ab"));
    EXPECT_EQ(cache.Get(QByteArrayView("AB\0", 3), make), QString::fromLatin1("ab\0", 3));
    EXPECT_EQ(cache.Get("ABCDEFGHIJKLMNOP", make), QStringLiteral("abcdefghijklmnop"));
    EXPECT_EQ(cache.Get("ABCDEFGHIJKLMNOQ", make), QStringLiteral("abcdefghijklmnoq"));
    EXPECT_EQ(cache.Get("AB", make), QStringLiteral("ab"));
    EXPECT_EQ(made, 4);
    // The same key twice running, and right after a key it only begins or
    // only differs from in length.
    EXPECT_EQ(cache.Get("AB", make), QStringLiteral("ab"));
    EXPECT_EQ(cache.Get("A", make), QStringLiteral("a"));
    EXPECT_EQ(cache.Get(QByteArrayView("A\0", 2), make), QString::fromLatin1("a\0", 2));
    EXPECT_EQ(cache.Get("A", make), QStringLiteral("a"));
    EXPECT_EQ(made, 6);
    // More than the cache keeps (65,536), twice.
    for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < 70000; ++n) {
            const QByteArray key = "K" + QByteArray::number(n);
            ASSERT_EQ(cache.Get(key, make), QString::fromLatin1(key.toLower()));
            ASSERT_EQ(cache.Get(key, make), QString::fromLatin1(key.toLower()));
        }
    }
}

TEST(FieldCache, KeysOfEveryLengthThatDifferInAnyOneByteAreApart)
{
    // Keys are read a word at a time, the words of a short key overlapping:
    // a change in any one byte, at every length up to the longest key, must
    // still give that key's own value.
    FieldCache<QByteArray> cache;
    const auto make = [](QByteArrayView raw) { return raw.toByteArray(); };
    for (int round = 0; round < 2; ++round) {
        for (qsizetype length = 0; length <= FieldCache<QByteArray>::kMaxKey; ++length) {
            const QByteArray plain(length, 'a');
            ASSERT_EQ(cache.Get(plain, make), plain);
            for (qsizetype at = 0; at < length; ++at) {
                for (const char other : {'b', '\0', '\xff'}) {
                    QByteArray key = plain;
                    key[at] = other;
                    ASSERT_EQ(cache.Get(key, make), key) << "length " << length << ", byte " << at;
                    ASSERT_EQ(cache.Get(plain, make), plain) << "length " << length << ", byte " << at;
                }
            }
        }
    }
}

TEST_F(LineReaderTest, FolderAndMissingFileDoNotOpen)
{
    MinistryFileReader r;
    EXPECT_FALSE(r.Open(home()));
    EXPECT_FALSE(r.Open(path(QStringLiteral("missing"))));
    EXPECT_FALSE(r.Open(QString()));
}

class IntakeTest : public ReconcileTest {};

TEST_F(IntakeTest, ANameOfTheRemittanceKindWithoutADotEndsThroughTheErrorReportBeforeAnyLine)
{
    addClaim(10, QStringLiteral("00001234"));
    addItem(10, 1, QStringLiteral("A007A"), QDate(2024, 1, 2), C(3370));
    const QString before = snapshot();
    const QString p = writeRa(QStringLiteral("PAYMENT"), RaGenerator().hr1().hr4().hr5().file());
    ErrorRecorder errors;
    const LoadDataResult r = load(p);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().number, 5);
    EXPECT_EQ(errors.last().details, QStringLiteral("LoadData\r\nFile: PAYMENT\r\nLines read: 0"));
    EXPECT_EQ(r.kind, MinistryFileKind::Remittance);
    EXPECT_FALSE(r.remittance);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(IntakeTest, AFileThatCannotBeOpenedIsNamed)
{
    const QString p = path(QStringLiteral("DownLoad/PS1234.001"));
    const LoadDataResult r = load(p);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Could not open file ") + p);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
    EXPECT_EQ(dialogs->last().icon(), int(vbExclamation));
    EXPECT_FALSE(r.bOpened);
    EXPECT_FALSE(r.remittance);
}

TEST_F(IntakeTest, ANameOfNoKnownKindIsRefused)
{
    const QString p = writeRa(QStringLiteral("XF1234.001"), RaGenerator().hr1().file());
    const LoadDataResult r = load(p);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text,
              QStringLiteral("This file does not appear\r\nto be a valid OHIP file.\r\n\r\n(File name: ") + p + QLatin1Char(')'));
    EXPECT_EQ(dialogs->last().icon(), int(vbExclamation));
    EXPECT_EQ(r.kind, MinistryFileKind::Unknown);
    EXPECT_FALSE(r.remittance);
}

TEST_F(IntakeTest, OtherKindsGoToTheirReaders)
{
    // Empty files, which each reader takes without a word.
    for (const char* name : {"!!RESPONSE.TXT", "BF123456.001", "EF123456.001"}) {
        const QString p = writeRa(QString::fromLatin1(name), QByteArray());
        const LoadDataResult r = load(p);
        EXPECT_NE(r.kind, MinistryFileKind::Remittance) << name;
        EXPECT_NE(r.kind, MinistryFileKind::Unknown) << name;
        EXPECT_TRUE(r.bOpened);
        EXPECT_FALSE(r.remittance) << name;
    }
    EXPECT_EQ(load(writeRa(QStringLiteral("!!RESPONSE.TXT"), "")).kind, MinistryFileKind::Responses);
    EXPECT_EQ(load(writeRa(QStringLiteral("!lf1.xml"), "x")).sMarkedName, QStringLiteral("!LF1.XML"));
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(IntakeTest, AnUnreadableDeviceIsADefectiveDiskette)
{
    // Reading this file at its start fails with an input/output error.
    const QString p = path(QStringLiteral("DownLoad/PS1234.001"));
    QDir().mkpath(path(QStringLiteral("DownLoad")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), p));
    const QString before = snapshot();
    const LoadDataResult r = load(p);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Disk Error"));
    EXPECT_EQ(dialogs->last().text,
              QStringLiteral("This diskette is defective.\r\n\r\nCall your local Ministry of Health\r\noffice for a replacement disk."));
    EXPECT_EQ(dialogs->last().icon(), int(vbCritical));
    EXPECT_FALSE(r.remittance);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(IntakeTest, ProgressIsToldWhileReadingAndFinishedAtTheEnd)
{
    RaGenerator g;
    g.hr1().hr4();
    for (int i = 0; i < 40; ++i)
        g.hr5(RaGenItem{QDate(2024, 1, 2), 1, QStringLiteral("A007A"), 100 + i, 100 + i, {}});
    const QString p = writeRa(QStringLiteral("PS1234.001"), g.file());
    QLabel wait, count;
    QStringList seen;
    // Window events run every 16 lines: a posted call sees the progress text.
    for (int k = 0; k < 3; ++k)
        QMetaObject::invokeMethod(&count, [&] { seen << count.text(); }, Qt::QueuedConnection);
    LoadDataInputs in;
    in.sFilePath = p;
    in.bNoReconcile = true;
    in.lblWait = &wait;
    in.lblCount = &count;
    const LoadDataResult r = LoadData(in);
    ASSERT_TRUE(r.remittance);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("16 Lines Read ("))) << seen[0].toStdString();
    EXPECT_TRUE(seen[0].endsWith(QStringLiteral("% done)")));
    EXPECT_EQ(wait.text(), QString());
    EXPECT_EQ(count.text(), QStringLiteral("Finished"));
}

TEST_F(IntakeTest, WindowEventsRunAtMostOnceAFrameWhileReading)
{
    RaGenerator g;
    g.hr1().hr4();
    for (int i = 0; i < 98; ++i)
        g.hr5(RaGenItem{QDate(2024, 1, 2), 1, QStringLiteral("A007A"), 100 + i, 100 + i, {}});
    const QString p = writeRa(QStringLiteral("PS1234.001"), g.file());
    // Each event round notes the line, lets the given time pass and asks for
    // the next round: the reader offers one every 16 lines.
    struct Case {
        qint64 advanceMs;
        std::vector<long> rounds;
    };
    const Case cases[] = {
        {0, {16}},                                // the clock stands still: the first round only
        {MinistryFileReader::kProgressMs - 1, {16}},
        {MinistryFileReader::kProgressMs, {16, 32, 48, 64, 80, 96}},
    };
    for (const Case& c : cases) {
        std::vector<long> rounds;
        QObject context;
        std::function<void()> round = [&] {
            rounds.push_back(gLinesRead);
            clock().advance(c.advanceMs);
            QMetaObject::invokeMethod(&context, round, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(&context, round, Qt::QueuedConnection);
        MinistryFileReader file;
        ASSERT_TRUE(file.Open(p));
        RemittanceAdvice ra;
        ra.sFileName = QStringLiteral("PS1234.001");
        EXPECT_TRUE(ReadRemittanceAdvice(file, ra));
        EXPECT_EQ(rounds, c.rounds) << c.advanceMs << " ms a round";
        EXPECT_EQ(ra.items.size(), 98u);
    }  // the context goes, and with it the round still queued
}

TEST_F(IntakeTest, TheDigestStillBeingWorkedOutIsSharedByCopiesAndMovesAndStoredWhenApplied)
{
    // About 1 MB of records: blocks for the digest's own thread.
    RaGenerator g;
    g.hr1();
    for (int n = 1; n <= 4000; ++n) {
        RaGenClaim c;
        c.claimNum = QStringLiteral("AB%1").arg(n, 9, 10, QLatin1Char('0'));
        c.acctNum = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
        g.hr4(c).hr5().hr5(RaGenItem{QDate(2024, 1, 3), 1, QStringLiteral("G365A"), 1215, n % 7 ? 1215 : 0, {}});
    }
    const QByteArray content = g.file();
    ASSERT_GT(content.size(), 3 * RecordDigest::kBlock);
    QCryptographicHash plain(QCryptographicHash::Blake2b_256);
    for (const QByteArray& line : content.split('\n')) {
        if (line.isEmpty())
            continue;
        plain.addData(QByteArrayView(line).chopped(1));
        plain.addData(QByteArrayView("\n", 1));
    }
    const QByteArray expected = plain.result().toHex();
    const QString p = writeRa(QStringLiteral("PS1234.001"), content);
    const auto read = [&p] {
        auto ra = std::make_unique<RemittanceAdvice>();
        MinistryFileReader file;
        EXPECT_TRUE(file.Open(p));
        EXPECT_TRUE(ReadRemittanceAdvice(file, *ra));
        return ra;
    };

    {
        auto ra = read();
        const RemittanceAdvice copy = *ra;
        const RemittanceAdvice moved = std::move(*ra);
        ra.reset();
        EXPECT_EQ(moved.digest.Result().toHex(), expected);
        EXPECT_EQ(copy.digest.Result().toHex(), expected);
        EXPECT_EQ(moved.digest.Result().toHex(), expected);
    }
    {
        // The model read is gone before anyone asks; two threads ask at once.
        auto ra = read();
        const RemittanceAdvice copy = *ra;
        ra.reset();
        QByteArray there;
        std::thread other([&] { there = copy.digest.Result(); });
        const QByteArray here = copy.digest.Result();
        other.join();
        EXPECT_EQ(here.toHex(), expected);
        EXPECT_EQ(there.toHex(), expected);
    }
    // Models freed unasked, one with a copy that goes first: the hashing
    // stops and its thread is waited for.
    for (int k = 0; k < 3; ++k) {
        auto ra = read();
        if (k == 1) {
            const RemittanceAdvice copy = *ra;
        }
    }

    // Applied, the file's digest is the one stored; the same file again
    // changes nothing.
    const LoadDataResult first = load(p);
    ASSERT_TRUE(first.remittance);
    EXPECT_EQ(first.remittance->outcome, RaOutcome::Applied);
    auto rs = gMainDb->OpenRecordset(QStringLiteral("SELECT Digest FROM ministryfiles"), dao::dbOpenSnapshot);
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields(0).toString().toLatin1(), expected);
    const LoadDataResult again = load(p);
    ASSERT_TRUE(again.remittance);
    EXPECT_EQ(again.remittance->outcome, RaOutcome::AlreadyApplied);
    EXPECT_EQ(ministryFileRows(), 1);
}
