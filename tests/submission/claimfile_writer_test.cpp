/*
 * Tests the writing end of the claim file: the line writer, the name and field helpers, and the
 * log of claims without items. The WriteRecord tests share one ClaimFileOutput over a buffer in
 * memory, so the record count runs on from call to call within a test. The same writer is then
 * pointed at a byte array and at a device that fails, to compare results and errors. The log tests
 * fix the default locale, because the dates in the log are written in its form.
 */
#include "platform/AppError.h"
#include "tests/submission/claimfile_support.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

namespace {

class WriteRecordTest : public ClaimFileTest {
protected:
    void SetUp() override
    {
        ClaimFileTest::SetUp();
        buffer.open(QIODevice::WriteOnly);
        out.iSubmitFileNum = &buffer;
        out.showCounter = [this](const QString& caption) { captions << caption; };
    }
    // Returns the line of this one record: the buffer is emptied and rewound first, since the
    // write position would otherwise stay beyond the cleared data. The count in out is not reset.
    // The record comes by value, so the caller's own bytes survive when WriteRecord empties it.
    QByteArray write(QByteArray record)
    {
        buffer.buffer().clear();
        buffer.seek(0);
        WriteRecord(out, record);
        EXPECT_TRUE(record.isEmpty()) << "the record is left empty for the next one";
        return buffer.data();
    }
    // Gives 0 when the call raises nothing, so a refusal that fails to happen shows up as a wrong
    // number. Exceptions other than AppError pass through and fail the test.
    static long errorOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const AppError& e) {
            return e.number();
        }
        return 0;
    }

    // Declared before out, which keeps its address, so the buffer is destroyed after it.
    QBuffer buffer;
    ClaimFileOutput out;
    QStringList captions;
};

TEST_F(WriteRecordTest, PadsTo79AndEndsEachLineOnce)
{
    // The 10 characters of HEE0001000 and 69 blanks make 79. A line end already on the record is
    // not doubled.
    const std::string blanks69(69, ' ');
    EXPECT_EQ(write("HEE0001000").toStdString(), "HEE0001000" + blanks69 + "\r\n");
    EXPECT_EQ(write("HEE0001000\r\n").toStdString(), "HEE0001000" + blanks69 + "\r\n");
    const QByteArray exact(79, 'X');
    EXPECT_EQ(write(exact), exact + "\r\n");
    // An empty record is not refused; it becomes a line of 79 blanks and is counted like the
    // others.
    EXPECT_EQ(write(QByteArray()), QByteArray(79, ' ') + "\r\n");
    EXPECT_EQ(out.lRecordCount, 4);
}

TEST_F(WriteRecordTest, RefusesWhatWouldMakeAMalformedLine)
{
    // One case for each rule: 80 is one more than the width, the tab and 0x7f are control
    // characters, and 0xc9 lies outside ASCII.
    const QByteArray refused[] = {
        QByteArray(80, 'X'),
        QByteArray("HET\r\n\r\n"),     // one line end is dropped, the other is no text
        QByteArray("HET\tA007A"),
        QByteArray("HER\x7f"),
        QByteArray("HERO\xc9"),        // single-byte accented capital
    };
    for (const QByteArray& r : refused) {
        QByteArray record = r;
        EXPECT_EQ(errorOf([&] { WriteRecord(out, record); }), vbErrInvalidCall) << r.toStdString();
    }
    // Checked after all five, so a refusal that left part of a line or moved the count would show
    // here.
    EXPECT_EQ(buffer.data().size(), 0);
    EXPECT_EQ(out.lRecordCount, 0);
}

TEST_F(WriteRecordTest, ShowsTheCountOnEvery32ndRecordOnly)
{
    // 70 goes past 32 and 64 but stops short of 96, so exactly two captions are due. The look at
    // 31 catches one that comes too early.
    for (int i = 1; i <= 70; ++i) {
        QByteArray record("HET");
        WriteRecord(out, record);
        if (i == 31) {
            EXPECT_TRUE(captions.isEmpty());
        }
    }
    EXPECT_EQ(captions, QStringList({"32 Records", "64 Records"}));
    EXPECT_EQ(out.lRecordCount, 70);
    // Each line takes 79 characters and two for the line end, 81 in all, so 70 lines make 5670
    // bytes.
    EXPECT_EQ(buffer.data().size(), 70 * 81);
}

TEST_F(WriteRecordTest, GatheredLinesAreTheDevicesLinesAndRefusalsAddNothing)
{
    const QByteArray records[] = {
        "HEE0001000", "HEE0001000\r\n", QByteArray(79, 'X'), QByteArray(), QByteArray(80, 'X'), "HET\tA007A",
        "HERO\xc9", QByteArray(78, 'Y') + "\r\n", "HET",
    };
    // Text already in the array shows that lines are appended and what was there is kept.
    QByteArray gathered = "HEB before";
    ClaimFileOutput pending;
    pending.pending = &gathered;
    QStringList gatheredCaptions;
    pending.showCounter = [&](const QString& caption) { gatheredCaptions << caption; };
    // Six of the nine records are accepted, so eight rounds write 48 lines and pass 32 once. A
    // single round would show no caption, and comparing the two caption lists would prove nothing.
    for (int round = 0; round < 8; ++round) {
        for (const QByteArray& r : records) {
            QByteArray toDevice = r, toPending = r;
            const long deviceError = errorOf([&] { WriteRecord(out, toDevice); });
            const long pendingError = errorOf([&] { WriteRecord(pending, toPending); });
            EXPECT_EQ(pendingError, deviceError) << r.toStdString();
            // The argument must end up the same on both roads, whether the record was written or
            // refused.
            EXPECT_EQ(toPending, toDevice) << r.toStdString();
        }
    }
    EXPECT_EQ(gathered, "HEB before" + buffer.data());
    EXPECT_EQ(pending.lRecordCount, out.lRecordCount);
    EXPECT_EQ(gatheredCaptions, captions);
    EXPECT_FALSE(captions.isEmpty());
}

// A device that refuses every write, as a full disk does.
class FullDisk final : public QIODevice {
protected:
    qint64 readData(char*, qint64) override { return -1; }
    // -1 is how a QIODevice reports a failed write.
    qint64 writeData(const char*, qint64) override { return -1; }
};

TEST_F(WriteRecordTest, AFailedWriteRaises)
{
    FullDisk full;
    full.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    out.iSubmitFileNum = &full;
    QByteArray record("HEB");
    EXPECT_EQ(errorOf([&] { WriteRecord(out, record); }), 57);
    // With no device and no pending array either, the writer raises the same error as for a failed
    // write.
    out.iSubmitFileNum = nullptr;
    EXPECT_EQ(errorOf([&] { WriteRecord(out, record); }), 57);
    // The count moves only for a line that was really written.
    EXPECT_EQ(out.lRecordCount, 0);
}

// ---- Names and fields -----------------------------------------------------------

TEST_F(ClaimFileTest, NameLettersFoldsAccentsToBaseLettersAndKeepsLettersOnly)
{
    // Unicode decomposition parts an accented letter into base and mark, but the AE ligature and
    // the stroked O have no such parts and need a rule of their own. The result can be longer than
    // the name, as in STRASSE, or empty when the name has no letters.
    const struct {
        QString name;
        const char* letters;
    } cases[] = {
        {"O'Brien-Smith", "OBRIENSMITH"},
        {"  jean paul ", "JEANPAUL"},
        {"St. John", "STJOHN"},
        {QStringLiteral("C\u00f4t\u00e9"), "COTE"},
        {QStringLiteral("Zo\u00eb"), "ZOE"},
        {QStringLiteral("\u00c9lise"), "ELISE"},
        {QStringLiteral("Lef\u00e8bvre"), "LEFEBVRE"},
        {QStringLiteral("E\u0301lise"), "ELISE"},   // already decomposed
        {QStringLiteral("\u00c9lo\u00efse"), "ELOISE"},
        {QStringLiteral("\u00c9\u00c8\u00c0"), "EEA"},
        {QStringLiteral("\u00c6sa \u00e6"), "AESAAE"},
        {QStringLiteral("\u00d8ster\u00f8"), "OSTERO"},
        {QStringLiteral("Stra\u00dfe"), "STRASSE"},
        {"12345", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameLetters(c.name).toStdString(), c.letters) << c.name.toStdString();
}

TEST_F(ClaimFileTest, PadFieldCutsOrFills)
{
    // Text that is too long loses its end without an error, whereas WriteRecord refuses a record
    // that is too long.
    EXPECT_EQ(PadField("abc", 6), "abc   ");
    EXPECT_EQ(PadField("abcdefgh", 4), "abcd");
    EXPECT_EQ(PadField("", 6), "      ");
}

// ---- HeadersNoItems.txt ---------------------------------------------------------

class HeadersNoItemsTest : public ClaimFileTest {
protected:
    void SetUp() override
    {
        ClaimFileTest::SetUp();
        // QLocale() is the current default. It is kept for TearDown because the default holds for
        // the whole process and would change later tests.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        QLocale::setDefault(m_locale);
        ClaimFileTest::TearDown();
    }
    QString log() const { return path("HeadersNoItems.txt"); }

private:
    QLocale m_locale;
};

TEST_F(HeadersNoItemsTest, AppendsOneLinePerClaimToAUserOnlyFile)
{
    LogHeaderNoItems("00000207", "Ann", "Lee", "7890123456", QDate(2024, 11, 2));
    // Empty parts keep their separators, so each line has the same layout: 8 characters of account
    // number and 5 + 1 + 1 + 5 blanks.
    LogHeaderNoItems("00000208", "", "", "", QVariant());
    LogHeaderNoItems("00000209", QStringLiteral("Zo\u00eb"), "Ng", "1", QDateTime(QDate(2024, 11, 3), QTime(10, 15)));

    const QStringList lines = QString::fromUtf8(readFile(log())).split("\r\n");
    // Three lines give four parts, because the text after the last line end is an empty part.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "00000207     Ann Lee 7890123456     11/2/2024");
    EXPECT_EQ(lines[1], "00000208            ");   // five, one, one and five blanks
    // Only the start is compared, which leaves open what the locale puts after the seconds.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("00000209     Zo\u00eb Ng 1     11/3/2024 10:15:00")))
        << lines[2].toStdString();
    EXPECT_EQ(lines[3], "");
    const QFileDevice::Permissions p = QFileInfo(log()).permissions();
    EXPECT_TRUE(p.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The mask test is false only when not one of these six bits is set; the test above needs both
    // owner bits.
    EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                      | QFileDevice::WriteOther | QFileDevice::ExeOther));
}

TEST_F(HeadersNoItemsTest, KeepsEarlierLinesAndIgnoresAFileItCannotWrite)
{
    writeFile("HeadersNoItems.txt", "earlier build\r\n");
    LogHeaderNoItems("1", "A", "B", "C", QVariant());
    EXPECT_EQ(readFile(log()), "earlier build\r\n1     A B C     \r\n");

    QFile::remove(log());
    // A folder of that name makes opening the file fail. The call must then return without raising
    // and leave the folder in place.
    ASSERT_TRUE(QDir().mkpath(log()));   // a folder where the file should be
    LogHeaderNoItems("1", "A", "B", "C", QVariant());
    EXPECT_TRUE(QFileInfo(log()).isDir());
}

}  // namespace
