// Patients from other systems' exports: the header-defined file and the four
// fixed-column layouts, read whole and checked first, then applied in one
// transaction. Fixture lines are placed by the columns of each layout.
#include "core/Conversions.h"
#include "core/controls/KeyMapping.h"
#include "core/modSql.h"
#include "exchange/imports/PatientImport.h"
#include "exchange/imports/frmUpdate.h"
#include "platform/db/DbInternal.h"
#include "tests/exchange/ImportFixture.h"

#include <QLocale>
#include <QStringEncoder>
#include <map>
#include <random>

namespace {

// A line with each text placed at its 1-based column, blanks between.
QString Placed(std::initializer_list<std::pair<int, QString>> pieces, int width = 0)
{
    QString line;
    for (const auto& [column, text] : pieces) {
        // Columns count from 1, so a text at column 21 needs 20 characters before it. Pieces have
        // to come in rising order of column: the cut two lines down drops whatever stands at or
        // after the new column, which also lets a later piece shorten one that is too long.
        if (line.size() < column - 1)
            line += QString(column - 1 - line.size(), QLatin1Char(' '));
        line = line.left(column - 1) + text;
    }
    if (line.size() < width)
        line += QString(width - line.size(), QLatin1Char(' '));
    // Without a width the line ends at its last text, like an export line that is not padded.
    // Empty pieces at the end therefore leave no trace. With a width the trailing blanks stay,
    // which the header needs.
    while (width == 0 && line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

// The header-defined fixture's columns: identifier, province, health number,
// version, name, birth date, sex, (unused), address, city, (unused), country,
// postal code, notes.
constexpr int kCol[] = {0, 1, 8, 13, 26, 29, 49, 60, 62, 64, 84, 96, 98, 108, 116};
// The last header column runs to the end of the header line, so this width fixes the room for the
// notes: columns 116 to 140, 25 characters.
constexpr int kHeaderWidth = 140;

// The place of each word is what matters to the import, since a column reaches from one word to
// the next. The identifier gets 7 characters, the province 5, the health number 13, one more than
// the database takes. X and Y head columns that DataLine leaves blank.
QString Header()
{
    return Placed({{kCol[1], "PatID"}, {kCol[2], "Prov"}, {kCol[3], "HealthNum"}, {kCol[4], "VC"},
                   {kCol[5], "Name"}, {kCol[6], "Born"}, {kCol[7], "S"}, {kCol[8], "X"}, {kCol[9], "Address"},
                   {kCol[10], "City"}, {kCol[11], "Y"}, {kCol[12], "Country"}, {kCol[13], "Postal"},
                   {kCol[14], "Notes"}},
                  kHeaderWidth);
}

// Arguments left out are empty texts, and Placed drops the blanks they would leave at the end.
// DataLine("5", "ON", "1111111111", "", "SMITH, JOHN") therefore ends inside the name column, and
// the import sees a short line and not a padded one.
QString DataLine(const QString& id, const QString& province = {}, const QString& health = {},
                 const QString& version = {}, const QString& name = {}, const QString& born = {},
                 const QString& sex = {}, const QString& address = {}, const QString& city = {},
                 const QString& country = {}, const QString& postal = {}, const QString& notes = {})
{
    return Placed({{kCol[1], id}, {kCol[2], province}, {kCol[3], health}, {kCol[4], version}, {kCol[5], name},
                   {kCol[6], born}, {kCol[7], sex}, {kCol[9], address}, {kCol[10], city}, {kCol[12], country},
                   {kCol[13], postal}, {kCol[14], notes}});
}

}  // namespace

class PatientImportTest : public ImportDbTest {
protected:
    // Runs an import of the window on a file of these lines.
    void runHeader(const QStringList& lines)
    {
        FormInstance<frmUpdate>().ImportPatients(importFile(QStringLiteral("in.txt"), lines));
    }
    void runFixed(FixedLayoutKind kind, const QStringList& lines)
    {
        runFixedFile(kind, importFile(QStringLiteral("in.txt"), lines));
    }
    // Takes a file that already exists, for tests that need exact bytes. Each layout has its own
    // method of the window, so the same path is taken as from its button.
    void runFixedFile(FixedLayoutKind kind, const QString& file)
    {
        frmUpdate& w = FormInstance<frmUpdate>();
        switch (kind) {
        case FixedLayoutKind::Meditech: w.ImportMeditech(file); break;
        case FixedLayoutKind::MeditechPB: w.ImportMeditechPB(file); break;
        case FixedLayoutKind::Northvalley: w.ImportNorthvalley(file); break;
        case FixedLayoutKind::Fenwicke: w.ImportFenwicke(file); break;
        }
    }
    // Looks from the newest dialog backwards, because a listing may come before the closing
    // message. An empty result means that the run did not finish, which no finishedText can equal.
    // Tests with several runs clear the dialogs in between, or an earlier message could be found.
    std::string finished() const
    {
        for (auto it = dialogs->asked().rbegin(); it != dialogs->asked().rend(); ++it)
            if (it->title == QLatin1String("Finished"))
                return it->text.toStdString();
        return {};
    }
    static std::string finishedText(long added, long dups)
    {
        return QStringLiteral("Added %1 patients.\r\nDuplicates: %2.").arg(added).arg(dups).toStdString();
    }
    // The text of the listing shown before "Finished", "" when none.
    QString listing() const
    {
        // Takes the first listing found, so a test that wants the one of a second run has to clear
        // the dialogs before it.
        for (const AskedDialog& d : dialogs->asked())
            if (d.text.startsWith(QLatin1String("These lines were not imported")))
                return d.text;
        return {};
    }
};

// ---- reading -------------------------------------------------------------

TEST(ImportReading, LinesAreWindows1252AndEndByCrLfLfOrCr)
{
    // The literal is split behind \x92 because the B of the name is a hexadecimal digit and would
    // be read into the escape. CR LF counts as one line end and a lone CR as another, the empty
    // line between two ends is kept, and the text after the last end is still a line.
    const QStringList lines = ImportFileLines(QByteArray("O\x92" "Brien\r\nCaf\xe9\nx\ry\r\n\r\nlast"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("O\u2019Brien"), QStringLiteral("Caf\u00e9"), "x", "y", "", "last"}));
    EXPECT_TRUE(ImportFileLines(QByteArray()).isEmpty());
}

TEST(ImportReading, Utf8IsReadAsUtf8AndAByteOrderMarkIsDropped)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    // The third case holds a valid UTF-8 pair and a lone E9 that is not valid, and then the pair
    // is read as two Windows-1252 characters as well. A mark at the front is dropped whether or
    // not other characters outside ASCII follow, and with nothing behind it there are no lines.
    const Case cases[] = {
        {"UTF-8", "FRAN\xC3\x87OISE\r\nNGUY\xE1\xBB\x84N\r\n", {QStringLiteral("FRAN\u00C7OISE"), QStringLiteral("NGUY\u1EC4N")}},
        {"Windows-1252", "FRAN\xC7OISE\r\n", {QStringLiteral("FRAN\u00C7OISE")}},
        {"not valid UTF-8: every byte Windows-1252", "FRAN\xC3\x87OISE \xE9\r\n",
         {QStringLiteral("FRAN\u00C3\u2021OISE \u00E9")}},
        {"a mark, then UTF-8", "\xEF\xBB\xBF" "FRAN\xC3\x87OISE\r\n", {QStringLiteral("FRAN\u00C7OISE")}},
        {"a mark, then ASCII", "\xEF\xBB\xBF" "0123\r\n", {QStringLiteral("0123")}},
        {"a mark alone", "\xEF\xBB\xBF", {}},
    };
    for (const Case& c : cases) {
        const ImportText text = ReadImportText(c.bytes);
        EXPECT_EQ(text.lines, c.lines) << c.name;
        EXPECT_FALSE(NotTextReason(text)) << c.name;
    }
    // Line numbers count from 1, and the mark before the text does not shift them.
    EXPECT_EQ(ReadImportText("\xEF\xBB\xBF" "a" + QByteArray(1, '\0') + "\r\n").firstNul, 1);
}

TEST(ImportReading, WhatTellsTextFromOtherBytes)
{
    // Four lines: the second holds a NUL, the third two bytes that Windows-1252 leaves undefined,
    // and the fourth has no line end. Both findings are kept with their lines, but the reason
    // given is the NUL.
    const ImportText text =
        ReadImportText(QByteArray("ok\r\nN") + QByteArray(1, '\0') + QByteArray("L\r\nbad\x81\x90\r\nlast"));
    EXPECT_EQ(text.lines.size(), 4);
    EXPECT_EQ(text.firstNul, 2);
    EXPECT_EQ(text.firstUndefined, 3);
    EXPECT_FALSE(text.lastLineEnded);
    ASSERT_TRUE(NotTextReason(text));
    EXPECT_EQ(*NotTextReason(text), "It is not a text file: line 2 holds a NUL byte.");

    const ImportText clean = ReadImportText("O\x92" "Brien \x80\x9f\xff\r\n");
    // Both members hold a line number from 1, with 0 for none, so a sum of zero means that neither
    // was found.
    EXPECT_EQ(clean.firstNul + clean.firstUndefined, 0) << "every other byte is a character of the code page";
    EXPECT_TRUE(clean.lastLineEnded);
    EXPECT_FALSE(NotTextReason(clean));
    // An empty file has no line that could have been cut short.
    EXPECT_TRUE(ReadImportText(QByteArray()).lastLineEnded);
}

namespace {

// A file as a device that makes its bytes as they are read: head, then lines of text up to size bytes; at most
// piece bytes a read. Counts what it served.
class ServedFile : public QIODevice {
public:
    ServedFile(QByteArray head, qint64 size, qint64 piece) : m_head(std::move(head)), m_size(size), m_piece(piece)
    {
        // Unbuffered, so that QIODevice does not read ahead by itself; served then counts what the
        // reader asked for and nothing more.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // A sequential device gives no size and cannot seek, so the reader has to work through it
    // piece by piece.
    bool isSequential() const override { return true; }
    qint64 served = 0;

protected:
    qint64 readData(char* data, qint64 max) override
    {
        // The smallest of what is asked, what a piece may hold and what is left. The position
        // carries over from call to call, so the bytes are the same whatever the pieces.
        const qint64 n = std::min({max, m_piece, m_size - served});
        static const QByteArray line = "SMITH, JOHN    123 MAIN STREET\r\n";
        for (qint64 i = 0; i < n; ++i, ++served)
            data[i] = served < m_head.size() ? m_head[served] : line[(served - m_head.size()) % line.size()];
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_head;
    qint64 m_size, m_piece;
};

}  // namespace

TEST(ImportReading, AFileIsReadNoFurtherThanTheLineThatShowsItIsNoText)
{
    const QByteArray utf16Nul("\xFF\xFEo\0k\0\r\0\n\0N\0\0\0L\0\r\0\n\0", 20);
    const struct {
        const char* name;
        QByteArray head;
        const char* reason;
    } cases[] = {
        {"a NUL on line 1", QByteArray("JOHN\0SMITH\r\n", 13), "It is not a text file: line 1 holds a NUL byte."},
        {"a byte of no character on line 3", "ok\r\nfine\r\nbad\x81\r\n",
         "It is not a text file of the Windows-1252 code page: line 3 holds a byte that is no character of it."},
        {"a NUL character of UTF-16 on line 2", utf16Nul, "It is not a text file: line 2 holds a NUL byte."},
    };
    constexpr qint64 k200MB = qint64(200) << 20;
    for (const auto& c : cases) {
        // The piece is as large as the file, so the device would hand over the whole 200 MB in one
        // read if it were asked to. What keeps served below 1 MiB is the reader, which takes
        // limited amounts and stops once a line shows that the file is not text.
        ServedFile file(c.head, k200MB, k200MB);
        const std::optional<ImportText> text = ReadImportText(file);
        ASSERT_TRUE(text) << c.name;
        ASSERT_TRUE(NotTextReason(*text)) << c.name;
        EXPECT_EQ(*NotTextReason(*text), c.reason) << c.name;
        EXPECT_LE(file.served, 1 << 20) << c.name << ": the rest of the 200 MB is never read";
    }

    // A text file is read whole, whatever the pieces it comes in, its line ends split between them too.
    const QByteArray head = "\xEF\xBB\xBF" "FRAN\xC3\x87OISE\r\nCR\rLF\nCAF\xC3\x89\r\n";
    // The repeated line has 32 bytes, and 40 * 33 + 7 = 1327 bytes are 41 of them and 15 bytes
    // more. The file thus ends inside a line, and lastLineEnded must be false for each size of
    // piece.
    const qint64 size = head.size() + 40 * 33 + 7;
    const QByteArray whole = [&] {
        ServedFile all(head, size, size);
        return all.read(size);
    }();
    const ImportText expected = ReadImportText(whole);
    EXPECT_FALSE(expected.lastLineEnded);
    // The small pieces split the mark, the two-byte letters and the CR LF pairs at different
    // places. A CR at the end of one piece must wait for the next byte, or the line would be
    // counted twice; a character cut in two has to be joined again.
    for (const qint64 piece : {1, 2, 3, 5, 64, 1 << 16}) {
        ServedFile file(head, size, piece);
        const std::optional<ImportText> text = ReadImportText(file);
        ASSERT_TRUE(text) << piece;
        EXPECT_EQ(text->lines, expected.lines) << piece;
        EXPECT_EQ(text->lineBytes, expected.lineBytes) << piece;
        EXPECT_EQ(text->encoding, ImportEncoding::Utf8) << piece;
        EXPECT_EQ(text->lastLineEnded, expected.lastLineEnded) << piece;
        EXPECT_EQ(file.served, size) << piece;
    }
    EXPECT_EQ(expected.lines.mid(0, 4), (QStringList{QStringLiteral("FRANÇOISE"), "CR", "LF", QStringLiteral("CAFÉ")}));
}

TEST(ImportReading, CutLeftTakesFromTheFront)
{
    struct Case { QString text; int count; QString taken, left; };
    const Case cases[] = {
        {"abcdef", 2, "ab", "cdef"}, {"abc", 3, "abc", ""}, {"abc", 9, "abc", ""}, {"abc", 0, "", "abc"},
        {" a ", 1, " ", "a "},
    };
    for (const Case& c : cases) {
        // CutLeft shortens the text it is given, so each case works on a copy. A count beyond the
        // length takes all there is and leaves an empty text.
        QString text = c.text;
        EXPECT_EQ(frmUpdate::CutLeft(text, c.count), c.taken) << c.text.toStdString() << c.count;
        EXPECT_EQ(text, c.left) << c.text.toStdString() << c.count;
    }
}

TEST(ImportReading, HeaderColumnsBeginAtEachWordAndTheLastRunsToTheEnd)
{
    using W = std::vector<int>;
    // The words begin at columns 1 and 8, so the first column is 7 wide; the last one is as long
    // as the rest of the line. Blanks that end the header therefore widen its last column.
    EXPECT_EQ(HeaderColumnWidths("PatID  Prov"), (W{7, 4}));
    EXPECT_EQ(HeaderColumnWidths("A\tB C   "), (W{4, 4}));  // a tab is no separator; trailing blanks count
    EXPECT_EQ(HeaderColumnWidths("A"), (W{1}));
    QStringList words;
    for (int i = 0; i < 100; ++i)
        words << QStringLiteral("w%1").arg(i);
    // A hundred columns are still accepted. One more gives no value at all instead of a shortened
    // list, and callers must test for that.
    EXPECT_EQ(HeaderColumnWidths(words.join(' '))->size(), 100u);
    words << QStringLiteral("one-too-many");
    EXPECT_FALSE(HeaderColumnWidths(words.join(' ')));
}

TEST(ImportReading, MeditechPhones)
{
    // Ten digits apart by blanks or dashes are put into one form. The placeholders in capitals
    // become empty, and so does 905 555 0000, while "n/a" in small letters is kept as it stands. A
    // number already in the stored form is not changed.
    const std::pair<QString, QString> cases[] = {
        {"416 555 1234", "(416) 555-1234"}, {"416-555-1234", "(416) 555-1234"}, {" 416  555 1234  ", "(416) 555-1234"},
        {"N/A", ""}, {"UNK", ""}, {"UNKNOWN", ""}, {"905 555 0000", ""}, {"n/a", "n/a"},
        {"(416) 555-1234", "(416) 555-1234"}, {"", ""},
    };
    for (const auto& [field, phone] : cases)
        EXPECT_EQ(ImportPhone(field), phone) << field.toStdString();
}

namespace {

// The text in UTF-16 after its byte order mark, little-endian unless told.
QByteArray Utf16File(const QString& text, bool bigEndian = false)
{
    // The encoder writes no byte order mark unless told to, so the mark is put in front by hand in
    // the order that matches.
    QStringEncoder encoder(bigEndian ? QStringEncoder::Utf16BE : QStringEncoder::Utf16LE);
    return (bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE")) + QByteArray(encoder.encode(text));
}

}  // namespace

TEST(ImportReading, AFileIsUtf8OnlyWhereEveryCharacterItGivesIsOneOfText)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        ImportEncoding encoding;
        QString first;
    };
    // Valid UTF-8 alone is not enough. C9 A0 is a valid pair for the letter ɠ, yet without a mark
    // it is read as É and a no-break space, since a name hardly holds that letter. With a UTF-8
    // mark the same two bytes are taken at their word. Accents written apart count as text when
    // they follow a letter they belong to.
    const Case cases[] = {
        // Windows-1252 files whose accented capital stands before a byte that continues a UTF-8 character.
        {"É before a no-break space", "ANDR\xC9\xA0SMITH\r\n", ImportEncoding::Windows1252, QStringLiteral("ANDRÉ\u00A0SMITH")},
        {"Ñ before a no-break space", "PE\xD1\xA0LOPEZ\r\n", ImportEncoding::Windows1252, QStringLiteral("PEÑ\u00A0LOPEZ")},
        {"È before a dash", "JOS\xC8\x96MARIE\r\n", ImportEncoding::Windows1252, QStringLiteral("JOSÈ–MARIE")},
        {"Ì before a no-break space", "DI\xCC\xA0MARCO\r\n", ImportEncoding::Windows1252, QStringLiteral("DIÌ\u00A0MARCO")},
        {"Ê before a no-break space", "CR\xCA\xA0PE\r\n", ImportEncoding::Windows1252, QStringLiteral("CRÊ\u00A0PE")},
        // What UTF-8 exports hold.
        {"French", "FRAN\xC3\x87OISE L\xC3\x89VESQUE\r\n", ImportEncoding::Utf8, QStringLiteral("FRANÇOISE LÉVESQUE")},
        {"Romanian", "\xC8\x98TEFAN\r\n", ImportEncoding::Utf8, QStringLiteral("ȘTEFAN")},
        {"Vietnamese", "NGUY\xE1\xBB\x84N\r\n", ImportEncoding::Utf8, QStringLiteral("NGUYỄN")},
        {"a Cyrillic word", "\xD0\x98\xD0\x92\xD0\x90\xD0\x9D SMITH\r\n", ImportEncoding::Utf8, QStringLiteral("ИВАН SMITH")},
        {"an accent written apart", "E\xCC\x81MILE\r\n", ImportEncoding::Utf8, QStringLiteral("E\u0301MILE")},
        {"a Cyrillic accent written apart", "\xD0\xB8\xCC\x86\r\n", ImportEncoding::Utf8, QStringLiteral("\u0438\u0306")},
        {"micrograms", "5 \xCE\xBCg daily\r\n", ImportEncoding::Utf8, QStringLiteral("5 \u03BCg daily")},
        {"a curly apostrophe", "O\xE2\x80\x99" "BRIEN\r\n", ImportEncoding::Utf8, QStringLiteral("O’BRIEN")},
        {"a UTF-8 mark says so", "\xEF\xBB\xBF" "\xC9\xA0\r\n", ImportEncoding::Utf8, QStringLiteral("ɠ")},
        // A spreadsheet's "Unicode text".
        {"UTF-16 little-endian", Utf16File(QStringLiteral("LÉVESQUE\tNGUYỄN\r\nnext\r\n")), ImportEncoding::Utf16,
         QStringLiteral("LÉVESQUE\tNGUYỄN")},
        {"UTF-16 big-endian", Utf16File(QStringLiteral("O’BRIEN\r\n"), true), ImportEncoding::Utf16, QStringLiteral("O’BRIEN")},
    };
    for (const Case& c : cases) {
        const ImportText text = ReadImportText(c.bytes);
        EXPECT_EQ(text.encoding, c.encoding) << c.name;
        ASSERT_FALSE(text.lines.isEmpty()) << c.name;
        EXPECT_EQ(text.lines.first(), c.first) << c.name;
        EXPECT_FALSE(NotTextReason(text)) << c.name;
        EXPECT_TRUE(text.lastLineEnded) << c.name;
    }
    EXPECT_EQ(ReadImportText(Utf16File(QStringLiteral("a\r\nb\r\n"))).lines, (QStringList{"a", "b"}));
    // The added byte is half of a UTF-16 unit, so the second line cannot be decoded to its end.
    // The mark has settled the encoding by then, and the file is not tried as another one.
    EXPECT_EQ(NotTextReason(ReadImportText(Utf16File(QStringLiteral("one\r\ntwo")) + "x")),
              "It is not a UTF-16 text file, as its byte order mark says: line 2 holds bytes that are no character "
              "of it.");
}

TEST(ImportReading, ColumnsAreTakenWhereTheExporterPutThem)
{
    // A field of 8 and one of 4, then what follows; the last line is the one asked about.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool byBytes;
        QStringList fields;
    };
    // Thirteen characters: 8, 4 and 1. In the padded cases JOSÉ has four characters but five
    // bytes. Three blanks behind it fill 8 bytes, four fill 8 characters, and the right way of
    // counting is the one that puts AB12 where the second field begins.
    const QByteArray plain = "BOB     AB12x\r\n";
    // Both lines are 16 long. JOSÉ with 12 blanks has 16 characters and 17 bytes, with 11 blanks
    // 15 characters and 16 bytes. All that follows the name is blank, so only the total length can
    // show how the line was counted.
    const QByteArray record = "BOB     AB12    \r\nANN     CD34    \r\n";
    const Case cases[] = {
        {"padded by bytes", plain + "JOS\xC3\x89   AB12x\r\n", true, {QStringLiteral("JOSÉ    "), "AB12", "x"}},
        {"padded by characters", plain + "JOS\xC3\x89    AB12x\r\n", false, {QStringLiteral("JOSÉ    "), "AB12", "x"}},
        {"a word of two accents, by bytes", plain + "\xC3\x89L\xC3\x89" "A  AB12x\r\n", true,
         {QStringLiteral("ÉLÉA    "), "AB12", "x"}},
        // Blanks after the accent: only the length the plain lines share tells.
        {"the record's length in characters", record + "JOS\xC3\x89" + QByteArray(12, ' ') + "\r\n", false,
         {QStringLiteral("JOSÉ    "), "    ", "    "}},
        {"the record's length in bytes", record + "JOS\xC3\x89" + QByteArray(11, ' ') + "\r\n", true,
         {QStringLiteral("JOSÉ    "), "    ", "    "}},
        {"bytes would cut a character in two", plain + "ABCDEFG\xC3\x89" "AB12\r\n", false,
         {QStringLiteral("ABCDEFGÉ"), "AB12", ""}},
    };
    for (const Case& c : cases) {
        const ImportText text = ReadImportText(c.bytes);
        ASSERT_EQ(text.encoding, ImportEncoding::Utf8) << c.name;
        const ImportColumns columns(text, {8, 4});
        EXPECT_EQ(columns.byBytes(text.lines.size() - 1), c.byBytes) << c.name;
        // Fields come back padded to their width in characters however the line was counted: the 8
        // bytes of JOSÉ and three blanks are returned with a fourth blank. The code that takes
        // them apart later need not know the encoding.
        EXPECT_EQ(columns.fields(text.lines.size() - 1), c.fields) << c.name;
        // The first line is plain ASCII, where bytes and characters are the same, so its fields
        // must come out alike in each case.
        EXPECT_EQ(columns.fields(0), (QStringList{"BOB     ", text.lines[0].mid(8, 4), text.lines[0].mid(12)})) << c.name;
        EXPECT_FALSE(columns.undecided(text.lines.size() - 1)) << c.name;
    }
    // Fields back to back, each line its own: nothing tells, and the two ways give other fields.
    const ImportText tie =
        ReadImportText(plain + "JOS\xC3\x89" "ABCDEFGH\r\nANN     CD34yz\r\nJOS\xC3\x89   AB12x\r\n");
    const ImportColumns columns(tie, {8, 4});
    EXPECT_TRUE(columns.undecided(1));
    EXPECT_FALSE(columns.undecided(3));
    EXPECT_TRUE(columns.byBytes(3)) << "a line of another padding beside it decides nothing for it";
}

// ---- header-defined file -------------------------------------------------

TEST_F(PatientImportTest, HeaderDefinedLineFillsEveryColumn)
{
    runHeader({Header(),
               DataLine("101", "ON", "1234567890", "AB", "SMITH, JOHN", "1960/12/25", "M", "12 MAIN  STREET",
                         "TORONTO", "CANADA", "M5V 2T6", "Two  blanks kept")});
    EXPECT_EQ(finished(), finishedText(1, 0));
    // The file's identifier becomes the patient's number, and names, address, city and country are
    // put into proper case. The two blanks inside address and notes survive.
    const std::map<QString, QString> expected = {
        {"Province", "ON"}, {"HealthNum", "1234567890"}, {"VersionCode", "AB"}, {"LName", "Smith"},
        {"FName", "John"}, {"DOB", "1960/12/25"}, {"Sex", "M"}, {"Address", "12 Main  Street"},
        {"City", "Toronto"}, {"Country", "Canada"}, {"PostalCode", "M5V 2T6"}, {"Notes", "Two  blanks kept"},
    };
    for (const auto& [column, value] : expected)
        EXPECT_EQ(patientText(101, column), value.toStdString()) << column.toStdString();
    EXPECT_TRUE(listing().isEmpty());
}

TEST_F(PatientImportTest, NamesAreSplitAtTheFirstCommaAndCasedWhetherAddedOrUpdated)
{
    // The stored patient 7 has the health number that the file gives to identifier 9. The health
    // number decides, so patient 7 is updated and counted as a duplicate, and 9 is not stored. A
    // name without a comma goes whole into the last name and leaves the first name empty.
    addPatient(7, "2222222222", "OLD");
    runHeader({Header(), DataLine("5", "ON", "1111111111", "", "SMITH, JOHN"),
               DataLine("9", "ON", "2222222222", "", "O'BRIEN,MARY"),
               DataLine("6", "ON", "3333333333", "", "MADONNA"), DataLine("8", "ON", "4444444444", "", "O'BRIEN,MARY")});
    EXPECT_EQ(finished(), finishedText(3, 1));
    const std::tuple<long, std::string, std::string> cases[] = {
        {5, "Smith", "John"}, {7, "O'Brien", "Mary"}, {6, "Madonna", ""}, {8, "O'Brien", "Mary"}};
    for (const auto& [id, last, first] : cases) {
        EXPECT_EQ(patientText(id, "LName"), last) << id;
        EXPECT_EQ(patientText(id, "FName"), first) << id;
    }
    EXPECT_EQ(count("Select Count(*) From patients Where PatientID=9"), 0) << "the stored identifier stays";
}

TEST_F(PatientImportTest, TooManyColumnHeadersReadsNoPatient)
{
    QStringList words;
    for (int i = 0; i < 101; ++i)
        words << QStringLiteral("w%1").arg(i);
    runHeader({words.join(' '), DataLine("5", "ON", "1111111111", "", "SMITH, JOHN")});
    // Two dialogs: the complaint about the header, then the usual closing message with zero
    // patients. The failure is told to the user and is not an error of the run.
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->asked()[0].text, "Too many column headers!");
    EXPECT_EQ(dialogs->asked()[0].icon(), vbCritical);
    EXPECT_EQ(finished(), finishedText(0, 0));
    EXPECT_EQ(count("Select Count(*) From patients"), 0);
}

TEST_F(PatientImportTest, LinesThatCannotBeTakenAreListedOnceAndNotWritten)
{
    // The thirteen digits fit their file column, which is 13 wide, so the line splits without
    // trouble. It fails later, against the 12 characters that the database column holds.
    const QString tooLong = DataLine("12", "ON", "1212121212121", "", "LONG, NUMBER");
    runHeader({Header(), DataLine("10", "ON", "1010101010", "", "FIRST, ONE"),
               Placed({{kCol[1], "11"}, {kCol[5], "PAST, END"}, {kHeaderWidth + 1, "x"}}), tooLong,
               "  abcde  ", DataLine("13", "ON", "1313131313", "", "LAST, ONE")});
    EXPECT_EQ(listing().toStdString(), "These lines were not imported:\r\n\r\n"
                                       "Line 3: Too many fields!\r\n"
                                       "Line 4: HealthNum has 13 characters, more than its 12.");
    EXPECT_EQ(dialogs->asked().front().icon(), vbExclamation);
    EXPECT_EQ(finished(), finishedText(2, 0)) << "the five-character line is skipped without a word";
    EXPECT_EQ(count("Select Count(*) From patients Where PatientID In (11, 12)"), 0);

    // A second run finds every patient again.
    dialogs->clear();
    // The two patients stored by the first run are found by their health numbers, so the second
    // run updates both and adds none.
    runHeader({Header(), DataLine("10", "ON", "1010101010", "", "FIRST, ONE"),
               DataLine("13", "ON", "1313131313", "", "LAST, ONE")});
    EXPECT_EQ(finished(), finishedText(0, 2));
    EXPECT_EQ(count("Select Count(*) From patients"), 2);
}

TEST_F(PatientImportTest, ALinePastAHundredColumnsIsAnInvalidLine)
{
    QStringList words;
    // The remainder keeps each word at two characters, so with its blank each column is 3 wide.
    // That is why "77 ON 123 AB" gives 77, ON and 123 as its first three fields.
    for (int i = 0; i < 100; ++i)
        words << QStringLiteral("w%1").arg(i % 10);
    const QString header = words.join(' ');
    // With all hundred columns in use, text past the header is told as an invalid line, not as too
    // many fields as with a shorter header. The line after it is still imported.
    runHeader({header, header + " extra", "77 ON 123 AB"});
    EXPECT_EQ(listing().toStdString(), "These lines were not imported:\r\n\r\nLine 2: Invalid line!");
    EXPECT_EQ(finished(), finishedText(1, 0));
    EXPECT_EQ(patientText(77, "HealthNum"), "123");
}

TEST_F(PatientImportTest, AnEmptyHealthNumberMatchesByTheIdentifier)
{
    // Without a health number in the line the identifier is the key: 512 exists and is updated,
    // 513 does not and is added with that number.
    addPatient(512, "", "OLD", "NAME");
    runHeader({Header(), DataLine("512", "ON", "", "", "NEW, NAME"), DataLine("513", "ON", "", "", "OTHER, ONE")});
    EXPECT_EQ(finished(), finishedText(1, 1));
    EXPECT_EQ(patientText(512, "LName"), "New");
    EXPECT_EQ(patientText(513, "LName"), "Other");
}

TEST_F(PatientImportTest, AnIdentifierOfAnotherPersonIsListedAndChangesNothing)
{
    // No patient has the number 9999999999, but the identifier belongs to one with a different
    // health number. The import must neither overwrite that patient nor choose another identifier;
    // it lists the line and goes on with the next.
    addPatient(40, "4040404040", "KEEP", "ME");
    runHeader({Header(), DataLine("40", "ON", "9999999999", "", "INTRUDER, ANNE"),
               DataLine("41", "ON", "4141414141", "", "FINE, ONE")});
    EXPECT_EQ(listing(), "These lines were not imported:\r\n\r\n"
                         "Line 2: patient 40 has the health number 4040404040, not 9999999999; nothing was changed.");
    EXPECT_EQ(finished(), finishedText(1, 0));
    EXPECT_EQ(patientText(40, "LName"), "KEEP");
    EXPECT_EQ(patientText(40, "HealthNum"), "4040404040");
    EXPECT_EQ(count("Select Count(*) From patients Where HealthNum='9999999999'"), 0);
}

TEST_F(PatientImportTest, AShortLineEmptiesTheLaterColumnsOfAnUpdatedPatient)
{
    exec("Insert Into patients (PatientID, HealthNum, LName, City, PostalCode, Notes, DOB) "
         "Values (3, '3030303030', 'X', 'Ottawa', 'K1A 0B1', 'old notes', #1950/01/02#)");
    // The line ends inside the name, so the columns behind it are read as empty and stored as
    // such. The birth date is the exception: an empty one keeps what is stored.
    runHeader({Header(), DataLine("3", "ON", "3030303030", "", "SHORT, LINE")});
    EXPECT_EQ(finished(), finishedText(0, 1));
    EXPECT_EQ(patientText(3, "LName"), "Short");
    for (const char* column : {"City", "PostalCode", "Notes", "Sex"})
        EXPECT_EQ(patientText(3, column), "") << column;
    EXPECT_EQ(patientText(3, "DOB"), "1950/01/02") << "no birth date in the line leaves the stored one";
}

TEST_F(PatientImportTest, RunsThatCannotStartOrFindAPatientEndInTheErrorDialogWithNothingWritten)
{
    struct Case { QStringList lines; QString message; };
    const Case cases[] = {
        {{" PatID Prov", DataLine("1", "ON", "1111111111")}, "Line 1: the header line begins with a blank"},
        {{Header(), DataLine("1", "ON", "1111111111", "", "WRITTEN, FIRST"), DataLine("", "ON", "", "", "NO, KEYS")},
         "Line 3: no patient has its health number, and its patient number '' is not a number"},
        {{Header(), DataLine("1", "ON", "1111111111", "", "WRITTEN, FIRST"),
          DataLine("x7", "ON", "5555555555", "", "NOT, FOUND")},
         "Line 3: no patient has its health number, and its patient number 'x7' is not a number"},
    };
    for (const Case& c : cases) {
        errors->clear();
        dialogs->clear();
        runHeader(c.lines);
        ASSERT_EQ(errors->reports.size(), 1u) << c.message.toStdString();
        EXPECT_TRUE(errors->last().message.startsWith(c.message)) << errors->last().message.toStdString();
        EXPECT_TRUE(dialogs->asked().empty()) << "no Finished after " << c.message.toStdString();
        EXPECT_EQ(count("Select Count(*) From patients"), 0) << c.message.toStdString();
    }
}

TEST_F(PatientImportTest, AnEmptyFileIsToldPlainlyWithoutAnErrorNumber)
{
    // Three ways to be empty: no bytes, blank lines alone, a byte order mark alone. Each is told
    // in a plain message, and the error dialog is left unused.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\r\n   \r\n"), QByteArray("\xEF\xBB\xBF")}) {
        dialogs->clear();
        const QString file = writeFile(QStringLiteral("in.txt"), bytes);
        FormInstance<frmUpdate>().ImportPatients(file);
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->last().text, QStringLiteral("The file ") + file + QStringLiteral(" is empty; nothing was imported."));
        EXPECT_EQ(dialogs->last().title, "Import Patient Demographics");
        EXPECT_EQ(dialogs->last().icon(), vbExclamation);
    }
    EXPECT_TRUE(errors->reports.empty());
}

TEST_F(PatientImportTest, AHeaderDefinedExportWithAByteOrderMarkInUtf8IsTakenWhole)
{
    const QStringList lines{Header(),
                            DataLine("101", "ON", "1234567890", "AB", "LÉVESQUE, FRANÇOISE", "1960/12/25", "F",
                                     "12 RUE SAINT-ÉTIENNE", "MONTRÉAL", "CANADA", "H2X 1Y4", "Préfère le français"),
                            DataLine("102", "ON", "2345678901", "", "NGUYỄN, THỊ", "1970/01/02", "F")};
    // Placed counts characters, so in UTF-8 each accented letter moves the rest of its line by a
    // byte or more. The dates, health numbers and cities checked below come out right only if the
    // columns are counted in characters.
    const QString file =
        writeFile(QStringLiteral("in.txt"), "\xEF\xBB\xBF" + (lines.join(QStringLiteral("\r\n")) + "\r\n").toUtf8());
    FormInstance<frmUpdate>().ImportPatients(file);
    EXPECT_EQ(listing().toStdString(), "");
    EXPECT_EQ(finished(), finishedText(2, 0));
    EXPECT_EQ(patientQText(101, "HealthNum"), "1234567890");
    EXPECT_EQ(patientQText(101, "DOB"), "1960/12/25");
    EXPECT_EQ(patientQText(101, "LName"), QStringLiteral("Lévesque"));
    EXPECT_EQ(patientQText(101, "FName"), QStringLiteral("Françoise"));
    EXPECT_EQ(patientQText(101, "City"), QStringLiteral("Montréal"));
    EXPECT_EQ(patientQText(101, "Notes"), "Préfère le français");
    EXPECT_EQ(patientQText(102, "LName"), QStringLiteral("Nguyễn"));
    EXPECT_EQ(patientQText(102, "DOB"), "1970/01/02");
}

// ---- fixed-column files --------------------------------------------------

namespace {

struct FixedCase {
    FixedLayoutKind kind;
    QString line;
    // Database column against the text it must hold after the import; "" covers both an empty text
    // and Null as patientText gives them.
    std::map<QString, QString> expected;
};

// Fills the places that an import has to skip. A layout that reads one column too far would carry
// an X into a stored field.
const QString kJunk10 = QStringLiteral("XXXXXXXXXX");

std::vector<FixedCase> FixedCases()
{
    // Runs of blanks in name and address are reduced to one, and blanks around the notes are
    // dropped while those inside them stay.
    const std::map<QString, QString> meditech = {
        {"LName", "Smith"}, {"FName", "John Paul"}, {"Sex", "M"}, {"DOB", "1960/12/25"},
        {"Address", "12 Main Street"}, {"City", "North York"}, {"PostalCode", "M5V 2T6"}, {"Province", "ON"},
        {"HPhone", "(416) 555-1234"}, {"HealthNum", "1234567890"}, {"VersionCode", "AB"}, {"RefDoc", ""},
        {"FacilityNum", ""}, {"Notes", "Some  notes"}, {"Country", ""},
    };
    // Two of the layouts also hold a referring doctor and a facility. Their notes come after
    // these, so both tell apart a layout that has the fields from one that does not.
    std::map<QString, QString> withReferral = meditech;
    withReferral["RefDoc"] = "012345";
    withReferral["FacilityNum"] = "0042";
    withReferral["Notes"] = "After the facility";
    // The second layout has one more character before the name, so each field from there on stands
    // one column to the right of the first. The fourth has year/month/day dates, stores address
    // and city in full column width, 11 + 20 = 31 and 10 + 3 = 13 characters, and leaves phone and
    // notes empty.
    return {
        {FixedLayoutKind::Meditech,
         Placed({{1, kJunk10}, {11, kJunk10}, {21, "SMITH,JOHN  PAUL"}, {51, "M"}, {52, "25/12/1960"}, {62, "ZZZ"},
                 {65, "12  MAIN STREET"}, {95, "NORTH YORK"}, {110, "M5V 2T6"}, {117, "416 555 1234"},
                 {131, "1234567890"}, {141, "Z"}, {142, "AB"}, {144, QString(39, 'Z')}, {183, "  Some  notes  "}}),
         meditech},
        {FixedLayoutKind::MeditechPB,
         Placed({{1, kJunk10}, {11, kJunk10 + "X"}, {22, "SMITH,JOHN  PAUL"}, {52, "M"}, {53, "25/12/1960"},
                 {63, "ZZZ"}, {66, "12  MAIN STREET"}, {96, "NORTH YORK"}, {111, "M5V 2T6"}, {118, "416-555-1234"},
                 {132, "1234567890"}, {142, "Z"}, {143, "AB"}, {145, QString(39, 'Z')}, {184, kJunk10},
                 {194, "012345"}, {200, "0042"}, {204, " After the facility "}}),
         withReferral},
        {FixedLayoutKind::Northvalley,
         Placed({{1, kJunk10}, {11, kJunk10}, {21, "SMITH,JOHN  PAUL"}, {51, "M"}, {52, "25/12/1960"}, {62, "ZZZ"},
                 {65, "12  MAIN STREET"}, {95, "NORTH YORK"}, {110, "M5V 2T6"}, {117, "416 555 1234"},
                 {131, "1234567890"}, {141, "Z"}, {142, "AB"}, {144, QString(39, 'Z')}, {183, kJunk10},
                 {193, "012345"}, {199, "0042"}, {203, "After the facility"}}),
         withReferral},
        {FixedLayoutKind::Fenwicke,
         Placed({{1, kJunk10}, {11, kJunk10}, {21, "SMITH,JOHN  PAUL"}, {49, "F"}, {50, "1960/12/25"}, {60, "ZZ"},
                 {62, "12  MAIN ST"}, {93, "north york"}, {106, "M5V 2T6"}, {113, "416 555 1234"},
                 {127, "1234567890"}, {137, "Z"}, {138, "CD"}, {140, "ignored notes"}}),
         {{"LName", "Smith"}, {"FName", "John Paul"}, {"Sex", "F"}, {"DOB", "1960/12/25"},
          {"Address", "12  MAIN ST" + QString(20, ' ')}, {"City", "north york" + QString(3, ' ')},
          {"PostalCode", "M5V 2T6"}, {"Province", ""}, {"HPhone", ""}, {"HealthNum", "1234567890"},
          {"VersionCode", "CD"}, {"RefDoc", ""}, {"FacilityNum", ""}, {"Notes", ""}}},
    };
}

}  // namespace

TEST_F(PatientImportTest, EachFixedLayoutFillsItsColumnsWhenAddingAndWhenUpdating)
{
    for (const FixedCase& c : FixedCases()) {
        exec("Delete From patients");
        dialogs->clear();
        runFixed(c.kind, {c.line});
        ASSERT_EQ(finished(), finishedText(1, 0)) << int(c.kind);
        // These files carry no patient number that is stored; the import chooses one, and as the
        // table was emptied before, the highest is the new patient's.
        const long id = count("Select Max(PatientID) From patients");
        for (const auto& [column, value] : c.expected)
            EXPECT_EQ(patientText(id, column), value.toStdString()) << int(c.kind) << " " << column.toStdString();

        // The same line again updates that patient in place, every column rewritten.
        exec("Update patients Set LName='Changed', City='Elsewhere', VersionCode='ZZ' Where PatientID=?",
             {qlonglong(id)});
        dialogs->clear();
        runFixed(c.kind, {c.line});
        EXPECT_EQ(finished(), finishedText(0, 1)) << int(c.kind);
        EXPECT_EQ(count("Select Count(*) From patients"), 1);
        for (const char* column : {"LName", "City", "VersionCode"})
            EXPECT_EQ(patientText(id, column), c.expected.at(column).toStdString()) << int(c.kind) << " " << column;
        EXPECT_TRUE(FormInstance<frmUpdate>().lblCount.text().isEmpty() || c.kind == FixedLayoutKind::Fenwicke);
    }
}

// A patient purged after an import keeps the number, the file's or the one the import chose: the next patient,
// of the program or of an import, takes one above it.
TEST_F(PatientImportTest, APurgedPatientsNumberIsNotGivenAgain)
{
    runHeader({Header(), DataLine("101", "ON", "1234567890", "AB", "SMITH, JOHN", "1960/12/25", "M")});
    ASSERT_EQ(count("Select Max(PatientID) From patients"), 101);
    exec("Delete From patients");
    // Asking for the next number does not use it up: the import that follows still gets 102. The
    // number moves on when a patient is stored with it, so after that row is deleted the next
    // import gets 103.
    EXPECT_EQ(NextPatientID(), 102);
    const FixedCase c = FixedCases().front();
    runFixed(c.kind, {c.line});
    EXPECT_EQ(count("Select Max(PatientID) From patients"), 102);
    exec("Delete From patients");
    runFixed(c.kind, {c.line});
    EXPECT_EQ(count("Select Max(PatientID) From patients"), 103);
}

TEST_F(PatientImportTest, MeditechBirthDatesThatAreNoDatesListTheirLines)
{
    exec("Insert Into patients (PatientID, HealthNum, LName, DOB) Values (50, '5050505050', 'Kept', #1950/01/02#)");
    // The three fields at the columns of the first layout; the rest of the line stays blank.
    const auto line = [](const QString& name, const QString& dob, const QString& health) {
        return Placed({{21, name}, {52, dob}, {131, health}});
    };
    // The two blank lines are skipped without being listed but still count, so the line with the
    // blank date is number 4. The 31st of February has the right shape and is refused as a date,
    // and the stored patient of that line keeps the old name too, not just the old date.
    runFixed(FixedLayoutKind::Meditech, {line("DATED, ONE", "25/12/1960", "1111111111"), "", "      ",
                                         line("BLANK, DATE", "          ", "2222222222"),
                                         line("KEPT, DATE", "31/02/1960", "5050505050"),
                                         line("DATED, TWO", "01/01/1961", "3333333333"),
                                         line("DATED, THREE", "02/01/1961", "4444444444")});
    EXPECT_EQ(listing(), "These lines were not imported:\r\n\r\n"
                         "Line 4: the birth date is blank; nothing of the line was imported.\r\n"
                         "Line 5: the birth date '31/02/1960' is not a day/month/year date; nothing of the line was "
                         "imported.");
    EXPECT_EQ(finished(), finishedText(3, 0)) << "blank lines add nobody";
    EXPECT_EQ(scalar("Select DOB From patients Where HealthNum='1111111111'").toDate(), QDate(1960, 12, 25));
    EXPECT_EQ(count("Select Count(*) From patients Where HealthNum='2222222222'"), 0);
    EXPECT_EQ(patientText(50, "DOB"), "1950/01/02");
    EXPECT_EQ(patientText(50, "LName"), "Kept");
}

TEST_F(PatientImportTest, AHeaderDefinedBirthDateIsNeverAfterToday)
{
    // The clock is set so that the reading of two-digit years does not depend on the day the test
    // runs.
    clock().setNow(QDateTime(QDate(2026, 6, 15), QTime(9, 0)));
    QStringList lines{Header()};
    std::map<QString, QDate> expected;
    for (int yy = 0; yy < 100; ++yy) {
        // Up to 26 the year belongs to 2000, from 27 on to 1900. The day goes no higher than 28
        // and so exists in each month. For yy = 26 the date is 27 March 2026, still before the set
        // day, so none of the hundred has to move back a century.
        const QDate born(yy <= 26 ? 2000 + yy : 1900 + yy, 1 + yy % 12, 1 + yy % 28);
        const QString health = QString::number(1000000000 + yy);
        lines << DataLine(QString::number(100 + yy), "ON", health, "", "BORN, IN",
                          QLocale::c().toString(born, QStringLiteral("dd-MMM-")) +
                              QStringLiteral("%1").arg(yy, 2, 10, QLatin1Char('0')));
        expected[health] = born;
    }
    lines << DataLine("300", "ON", "3000000000", "", "TODAY, BORN", "2026/06/15")
          << DataLine("301", "ON", "3010000000", "", "TOMORROW, BORN", "2026/06/16");
    expected["3000000000"] = QDate(2026, 6, 15);
    runHeader(lines);
    EXPECT_EQ(listing(), "These lines were not imported:\r\n\r\n"
                         "Line 103: the birth date '2026/06/16' is after today; nothing of the line was imported.");
    EXPECT_EQ(finished(), finishedText(101, 0));
    for (const auto& [health, born] : expected)
        EXPECT_EQ(scalar("Select DOB From patients Where HealthNum=?", {health}).toDate(), born) << health.toStdString();
}

TEST_F(PatientImportTest, AHeaderDefinedBirthDateThatIsNoDateListsItsLine)
{
    addPatient(7, "7070707070", "STORED");
    runHeader({Header(), DataLine("7", "ON", "7070707070", "", "CHANGED, NAME", "1975/13/45"),
               DataLine("8", "ON", "8080808080", "", "NEW, ONE", "1975/12/24"),
               DataLine("9", "ON", "9090909090", "", "NO, DATE", "sometime")});
    EXPECT_EQ(listing(), "These lines were not imported:\r\n\r\n"
                         "Line 2: the birth date '1975/13/45' is not a date; nothing of the line was imported.\r\n"
                         "Line 4: the birth date 'sometime' is not a date; nothing of the line was imported.");
    EXPECT_EQ(finished(), finishedText(1, 0));
    // A bad date costs the whole line: the new name of patient 7 is not stored either.
    EXPECT_EQ(patientText(7, "LName"), "STORED");
    EXPECT_EQ(patientText(8, "DOB"), "1975/12/24");
    EXPECT_EQ(count("Select Count(*) From patients"), 2);
}

TEST_F(PatientImportTest, FenwickeLooksUpOnlyTenDigitsAndListsABirthDateThatIsNoDate)
{
    exec("Insert Into patients (PatientID, HealthNum, LName, DOB) Values (1, '123456789', 'Nine', #1950/01/02#)");
    exec("Insert Into patients (PatientID, HealthNum, LName, DOB) Values (2, '9876543210', 'Ten', #1951/03/04#)");
    const auto line = [](const QString& name, const QString& dob, const QString& health) {
        return Placed({{21, name}, {50, dob}, {127, health}, {138, "AB"}});
    };
    // The first number has nine digits and a blank, so it is not looked up; a second patient is
    // added although one with these digits exists. The second line finds its patient by ten
    // digits. With the last line that makes two added, one updated and four rows in all.
    runFixed(FixedLayoutKind::Fenwicke, {line("NINE, AGAIN", "1960/12/25", "123456789 "),
                                         line("TEN, AGAIN", "          ", "9876543210"),
                                         line("NOT, DATED", "not a date", "5555555555"),
                                         line("LETTER, ONE", "1960/12/25", "98765432A0"),
                                         line("DATED, ONE", "1962/01/31", "6666666666")});
    EXPECT_EQ(listing(), "These lines were not imported:\r\n\r\n"
                         "Line 3: the birth date 'not a date' is not a date; nothing of the line was imported.\r\n"
                         "Line 4: the health number '98765432A0' is not digits; nothing of the line was imported.");
    EXPECT_EQ(finished(), finishedText(2, 1));
    EXPECT_EQ(patientText(1, "LName"), "Nine") << "nine digits and a blank are not looked up";
    EXPECT_EQ(patientText(2, "LName"), "Ten");
    EXPECT_EQ(patientText(2, "FName"), "Again");
    EXPECT_EQ(patientText(2, "DOB"), "1951/03/04") << "a blank birth date leaves the stored one alone";
    EXPECT_EQ(count("Select Count(*) From patients"), 4);
}

TEST_F(PatientImportTest, ProgressCountsAddedPatientsInStepsOfSixteen)
{
    ParsedPatients parsed;
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << Placed({{21, QStringLiteral("P%1, X").arg(i)}, {52, "01/02/1970"},
                         {131, QStringLiteral("%1").arg(1000000000 + i)}});
    // Has the health number of the first of the 40 new patients, so it updates a patient that this
    // same run added.
    lines << Placed({{21, "UPDATE, ONE"}, {52, "01/02/1970"}, {131, "1000000000"}});
    std::vector<long> shown;
    PatientImportHooks hooks;
    hooks.progressStep = 16;
    hooks.progress = [&shown](long added) { shown.push_back(added); };
    const PatientImportResult r =
        ApplyPatientImport(ReadFixedColumnPatients(lines, FixedLayoutKind::Meditech), hooks);
    EXPECT_EQ(r.added, 40);
    EXPECT_EQ(r.updated, 1);
    // The hook is called at 16 and 32; the 40 added patients do not reach 48, and the update at
    // the end adds nothing to the count.
    EXPECT_EQ(shown, (std::vector<long>{16, 32}));
}

TEST_F(PatientImportTest, ADatabaseFailureHalfWayLeavesEveryRowAsItWas)
{
    addPatient(1, "1000000001", "Stored");
    QStringList lines;
    for (int i = 1; i <= 1000; ++i)
        lines << Placed({{21, QStringLiteral("NEW, P%1").arg(i)}, {52, "01/02/1970"},
                         {131, QStringLiteral("%1").arg(1000000000 + i)}});
    PatientImportHooks hooks;
    // Raised before record 500 is written, when 499 have been. The result then names the line and
    // the error number and gives zero for both counts, since nothing of the work was kept.
    hooks.beforeRecord = [](int line) {
        if (line == 500)
            RaiseError(3167, QStringLiteral("Record is locked."));
    };
    const PatientImportResult r =
        ApplyPatientImport(ReadFixedColumnPatients(lines, FixedLayoutKind::Meditech), hooks);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->number(), 3167);
    EXPECT_EQ(r.failedLine, 500);
    EXPECT_EQ(r.added + r.updated, 0);
    EXPECT_EQ(count("Select Count(*) From patients"), 1);
    EXPECT_EQ(patientText(1, "LName"), "Stored");
    EXPECT_FALSE(gMainDb->InTransaction());
}

TEST_F(PatientImportTest, ACommitThatFailsIsRolledBackAndReported)
{
    // A deferred foreign key is checked only at COMMIT, which then fails and
    // leaves the transaction open unless it is rolled back.
    sqlite3* raw = gMainDb->impl()->db;
    ASSERT_EQ(sqlite3_exec(raw,
                           "PRAGMA foreign_keys = ON; CREATE TABLE fkparent (id INTEGER PRIMARY KEY); "
                           "CREATE TABLE fkchild (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES fkparent (id) "
                           "DEFERRABLE INITIALLY DEFERRED);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The insert itself succeeds, because the missing parent 99 is not looked for until the
    // commit. The failure must come back as a value, with the transaction closed and the row gone.
    const std::optional<AppError> error = InLockedTransaction([] {
        gMainDb->Execute(QStringLiteral("INSERT INTO fkchild (id, parent) VALUES (1, 99)"));
        return true;
    });
    EXPECT_TRUE(error.has_value());
    EXPECT_FALSE(gMainDb->InTransaction());
    auto rs = gMainDb->OpenRecordset(QStringLiteral("SELECT Count(*) FROM fkchild"), dao::dbOpenForwardOnly);
    EXPECT_EQ(rs->Fields(0).toInt(), 0);
    rs->Close();
    // The setting belongs to the connection, so it is switched off again after the check.
    sqlite3_exec(raw, "PRAGMA foreign_keys = OFF", nullptr, nullptr, nullptr);
}

// ---- files that are no export, lines cut short, the write lock -----------

namespace {

// A Meditech line with a name, a birth date and a health number.
QString MeditechLine(const QString& name, const QString& health, const QString& version = QString())
{
    // The health number ends at column 140 and the version stands at 142 and 143. Without a
    // version Placed drops the blanks, and the line ends at 140; the test of a line cut short
    // depends on that length.
    return Placed({{21, name}, {52, "17/05/1960"}, {131, health}, {142, version}});
}

}  // namespace

TEST_F(PatientImportTest, AFileThatIsNoExportOfItsKindIsRefusedWholeNamingItsFirstLines)
{
    // Bytes of no text file: a NUL among them.
    QByteArray random;
    // A fixed seed gives the same bytes on each run. The unsigned arithmetic wraps by definition,
    // and the middle bits are taken. A NUL is set at index 100 so that the refusal does not depend
    // on chance.
    quint32 seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        random += char((seed >> 16) & 0xff);
    }
    random[100] = '\0';
    const QByteArray billing = "Date,Code,Diag,Fee,Patient\r\n2024/03/01,A007A,401,33.70,SMITH\r\n"
                               "2024/03/02,A001A,250,9.00,JONES\r\n";
    QByteArray undefined = (MeditechLine("SMITH, JOHN", "1111111111") + "\r\n" +
                            MeditechLine("BADXNAME, ANN", "2222222222") + "\r\n")
                               .toLatin1();
    // The X is a marker for the byte to replace; it is put into a ready line so that the columns
    // do not move. The byte 0x81 has no character in Windows-1252.
    undefined[undefined.indexOf("BADX") + 3] = '\x81';
    const QByteArray headerNul = (Header() + "\r\n").toLatin1() + "1  ON" + QByteArray(1, '\0') + "\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        std::function<void(frmUpdate&, const QString&)> run;
        QString reason;
    };
    // Each case goes through the import that it names, and the reason is compared as a beginning.
    // For the random bytes it stops before the line number, which depends on the line ends among
    // them.
    const Case cases[] = {
        {"random bytes", random, [](frmUpdate& w, const QString& f) { w.ImportMeditech(f); },
         QStringLiteral("It is not a text file: line ")},
        {"the billing export", billing, [](frmUpdate& w, const QString& f) { w.ImportNorthvalley(f); },
         QStringLiteral("It is not a Northvalley export: 3 of its 3 lines end before column 140, where the health "
                        "number of a Northvalley line ends (the first is line 1).")},
        {"a byte of no character", undefined, [](frmUpdate& w, const QString& f) { w.ImportMeditechPB(f); },
         QStringLiteral("It is not a text file of the Windows-1252 code page: line 2 holds a byte that is no character "
                        "of it.")},
        {"a header-defined file with a NUL", headerNul, [](frmUpdate& w, const QString& f) { w.ImportPatients(f); },
         QStringLiteral("It is not a text file: line 2 holds a NUL byte.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->clear();
        const QString file = writeFile(QStringLiteral("in.txt"), c.bytes);
        c.run(FormInstance<frmUpdate>(), file);
        ASSERT_EQ(dialogs->asked().size(), 1u);
        const AskedDialog& told = dialogs->last();
        EXPECT_EQ(told.title, "Import Patient Demographics");
        EXPECT_EQ(told.icon(), vbExclamation);
        EXPECT_TRUE(told.text.startsWith(QStringLiteral("The file ") + file +
                                         QStringLiteral(" was not imported; nothing was changed.\r\n\r\n") +
                                         c.reason))
            << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(QStringLiteral("\r\n\r\nIts first lines:\r\n1: "))) << told.text.toStdString();
        EXPECT_EQ(count("Select Count(*) From patients"), 0);
    }
    // The dialog is still the one of the last case, whose second line ends with a NUL.
    EXPECT_TRUE(dialogs->last().text.endsWith(QStringLiteral("\r\n2: 1  ON?"))) << "a NUL is shown as ?";
    EXPECT_TRUE(errors->reports.empty());
}

TEST_F(PatientImportTest, ALastLineCutShortIsListedAndLeavesItsPatientAlone)
{
    exec("Insert Into patients (PatientID, HealthNum, VersionCode, LName, PostalCode, Notes) "
         "Values (499, '4994994994', 'XY', 'Kept', 'K7L 3N6', 'old notes')");

    // Fixed columns: cut after the health number, before the version code.
    const QString whole = MeditechLine("FIRST, ONE", "1111111111", "AB");
    const QString cut = MeditechLine("CUT, LINE", "4994994994");
    // Written without a line end after the last line. That is what marks it as cut: it has 140
    // characters, while the version would reach to 143.
    writeFile(QStringLiteral("cut.dat"), (whole + "\r\n" + cut).toLatin1());
    FormInstance<frmUpdate>().ImportMeditech(path(QStringLiteral("cut.dat")));
    EXPECT_EQ(listing(), "These lines were not imported:\r\n\r\nLine 2: the file ends inside this line, after 140 "
                         "of the 143 characters of a MediTech line; nothing of it was imported.");
    EXPECT_EQ(finished(), finishedText(1, 0));
    EXPECT_EQ(patientText(499, "LName"), "Kept");
    EXPECT_EQ(patientText(499, "VersionCode"), "XY");

    // The same line with its line end is whole.
    dialogs->clear();
    // The same text, now with a line end, counts as complete. The missing version is then simply
    // blank and the patient is updated.
    runFixed(FixedLayoutKind::Meditech, {cut});
    EXPECT_EQ(finished(), finishedText(0, 1));
    EXPECT_EQ(patientText(499, "LName"), "Cut");

    // Header-defined: cut inside the name, the postal code and notes not reached.
    exec("Update patients Set LName='Kept', PostalCode='K7L 3N6', Notes='old notes' Where PatientID=499");
    dialogs->clear();
    // The text ends in the birth date, the sixth of the 14 columns. Taken as complete, it would
    // empty the postal code and the notes of patient 499, as a short line with its line end does.
    const QString cutHeader = DataLine("499", "ON", "4994994994", "", "CUT, LINE", "1960/12/25");
    writeFile(QStringLiteral("cut.txt"), (Header() + "\r\n" + DataLine("5", "ON", "5555555555", "", "FINE, ONE") +
                                          "\r\n" + cutHeader)
                                             .toLatin1());
    FormInstance<frmUpdate>().ImportPatients(path(QStringLiteral("cut.txt")));
    EXPECT_EQ(listing(), "These lines were not imported:\r\n\r\nLine 3: the file ends inside this line, after 6 of "
                         "the header's 14 columns; nothing of it was imported.");
    EXPECT_EQ(finished(), finishedText(1, 0));
    EXPECT_EQ(patientText(499, "LName"), "Kept");
    EXPECT_EQ(patientText(499, "PostalCode"), "K7L 3N6");
    EXPECT_EQ(patientText(499, "Notes"), "old notes");
}

TEST_F(PatientImportTest, TwoLinesOfOneNewHealthNumberAddOnePatient)
{
    runFixed(FixedLayoutKind::Meditech,
             {MeditechLine("FIRST, TIME", "3333333333"), MeditechLine("SECOND, TIME", "3333333333")});
    // The second line has to find the patient that the first one added in the same run, so
    // matching cannot rest on what was stored before the run. The later line's name stays.
    EXPECT_EQ(finished(), finishedText(1, 1));
    EXPECT_EQ(count("Select Count(*) From patients"), 1);
    EXPECT_EQ(scalar("Select LName From patients Where HealthNum='3333333333'").toString(), "Second");
}

TEST_F(PatientImportTest, TheRecordsAreMatchedBeforeTheLockAndAgainWhenAnotherWorkstationWroteMeanwhile)
{
    addPatient(1, "1111111111", "STORED");
    auto other = dao::Database::Open(gMainDb->Name());
    // With no waiting time a write against a held lock fails at once. The two connections are used
    // from one thread, so a wait could never be ended by the other side.
    other->SetBusyTimeout(0);
    PatientImportHooks hooks;
    // Called when the records have been matched and before the lock is taken. At that moment the
    // second line was planned as a new patient, and this insert makes the plan outdated.
    hooks.planned = [&] {
        // Nothing holds the lock while the file is matched: another workstation stores the second patient.
        other->Execute("Insert Into patients (PatientID, HealthNum, LName) Values (2, '2222222222', 'Other')",
                       dao::dbFailOnError);
    };
    int refused = 0;
    // Called during the writing, once for each record. The other connection must be refused both
    // times, which shows that the lock covers the whole of the writing.
    hooks.beforeRecord = [&](int) {
        if (ErrorNumberOf([&] { other->Execute("Update patients Set City='X' Where PatientID=1", dao::dbFailOnError); }) ==
            dao::errLocked)
            ++refused;
    };
    const PatientImportResult r = ApplyPatientImport(
        ReadFixedColumnPatients(QStringList{MeditechLine("FIRST, ONE", "1111111111"),
                                            MeditechLine("SECOND, ONE", "2222222222")},
                                FixedLayoutKind::Meditech),
        hooks);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.added, 0) << "the patient stored meanwhile is found, not added again";
    EXPECT_EQ(r.updated, 2);
    EXPECT_EQ(refused, 2) << "the writing holds the lock";
    EXPECT_EQ(count("Select Count(*) From patients"), 2);
    EXPECT_EQ(patientText(2, "LName"), "Second");
    other->Close();
}

// ---- each fixed layout takes only lines of its own kind ------------------

namespace {

// Where each layout puts its fields (1-based columns; 0: the layout has none).
struct LayoutColumns {
    FixedLayoutKind kind;
    // The import's own columns are not used here; the table states them a second time, so a
    // shifted column in the import shows up as a wrong field.
    int name, sex, dob, address, city, postal, phone, health, version, refDoc, facility, notes;
};
// The order has to follow FixedLayoutKind: RealExportTest takes its row by the number of the kind,
// and the tests that count readers use 0 to 3 for these rows and higher numbers for the other
// imports.
const LayoutColumns kLayoutColumns[] = {
    {FixedLayoutKind::Meditech, 21, 51, 52, 65, 95, 110, 117, 131, 142, 0, 0, 183},
    {FixedLayoutKind::MeditechPB, 22, 52, 53, 66, 96, 111, 118, 132, 143, 194, 200, 204},
    {FixedLayoutKind::Northvalley, 21, 51, 52, 65, 95, 110, 117, 131, 142, 193, 199, 203},
    {FixedLayoutKind::Fenwicke, 21, 49, 50, 62, 93, 106, 113, 127, 138, 0, 0, 0},
};

struct Exported {
    QString name, sex;
    QDate born;
    QString address, city, postal, phone, health, version, refDoc, facility, notes;
};

// The i-th patient of an office's export.
Exported ExportedPatient(int i)
{
    static const char* const names[] = {"SMITH, JOHN", "O'BRIEN, MARY", "NGUYEN, THI", "MACDONALD, ANGUS",
                                        "TREMBLAY, JEAN-PAUL", "SINGH, HARPREET", "ROSSI, MARIA", "COHEN, DAVID"};
    // Everything follows from i, so a file and what is expected of it can be made separately. The
    // health numbers lie 7919 apart, which keeps them distinct and leaves room to add a small
    // number for another patient. The doctor's number has six digits and the facility's four, as
    // their columns need.
    return {QString::fromLatin1(names[i % 8]), i % 2 ? "F" : "M", QDate(1940 + i, 1 + i % 12, 1 + i % 28),
            QStringLiteral("%1 KING STREET WEST").arg(10 + i), "TORONTO", "M5V 2T6",
            QStringLiteral("416 555 %1").arg(1000 + i), QString::number(1000000000LL + 7919LL * i), "AB",
            QStringLiteral("0%1").arg(12340 + i), QStringLiteral("%1").arg(4000 + i),
            "Sees the diabetes clinic every spring, allergic to penicillin"};
}

// The patient as a line of the layout; dob replaces the layout's birth date text when given.
using Pieces = std::vector<std::pair<int, QString>>;

// The patient's fields at the layout's columns; dob replaces the layout's birth date text when given.
Pieces LayoutPieces(const LayoutColumns& c, const Exported& p, const QString& dob = QString())
{
    const bool meditech = c.kind != FixedLayoutKind::Fenwicke;
    // Null and empty differ here. A null text asks for the date in the layout's own order, an
    // empty one puts a blank date into the line.
    const QString born = !dob.isNull() ? dob
                         : meditech    ? p.born.toString(QStringLiteral("dd/MM/yyyy"))
                                       : p.born.toString(QStringLiteral("yyyy/MM/dd"));
    Pieces pieces = {
        {1, QStringLiteral("CH%1").arg(p.health.right(6))}, {11, QStringLiteral("ACCT")},
        {c.name, p.name}, {c.sex, p.sex}, {c.dob, born}, {c.address, p.address}, {c.city, p.city},
        {c.postal, p.postal}, {c.phone, p.phone}, {c.health, p.health}, {c.version, p.version}};
    // A column of 0 means that the layout lacks the field, and then no piece is made.
    if (c.refDoc)
        pieces.push_back({c.refDoc, p.refDoc});
    if (c.facility)
        pieces.push_back({c.facility, p.facility});
    if (c.notes)
        pieces.push_back({c.notes, p.notes});
    return pieces;
}

// Each text at its 1-based column, counted in characters.
QString PlacedPieces(const Pieces& pieces)
{
    // Works as Placed does but keeps blanks at the end, so a last piece of one blank can stretch a
    // line to a given width.
    QString line;
    for (const auto& [column, text] : pieces) {
        if (line.size() < column - 1)
            line += QString(column - 1 - line.size(), QLatin1Char(' '));
        line = line.left(column - 1) + text;
    }
    return line;
}

// The patient as a line of the layout; dob replaces the layout's birth date text when given.
QString LayoutLine(const LayoutColumns& c, const Exported& p, const QString& dob = QString())
{
    return PlacedPieces(LayoutPieces(c, p, dob));
}

QStringList LayoutFile(const LayoutColumns& c, int patients)
{
    QStringList lines;
    for (int i = 0; i < patients; ++i)
        lines << LayoutLine(c, ExportedPatient(i));
    return lines;
}

// Nineteen column names; CsvOfPatient has to give as many values in this order.
const QString kBillingHeader =
    QStringLiteral("First,Last,HN,VC,Num,Date,Code,Diag,DOB,Ref,Admit,x,Sex,x,Prov,Fac,Doc,Bill,SLI");

QString CsvOfPatient(int i, const Exported& p)
{
    // The name is split at its comma and the parts change places, first name before last name.
    // That also removes the one comma a value held, so no quoting is needed.
    return QStringList{p.name.section(QStringLiteral(", "), 1), p.name.section(QStringLiteral(", "), 0, 0), p.health,
                       p.version, "1", "2024/03/01", "A007A", "401", p.born.toString(QStringLiteral("yyyy/MM/dd")),
                       p.refDoc, "", "x", p.sex, "x", "ON", "0042", "ABC", QStringLiteral("BC%1").arg(i), "HIP"}
        .join(QLatin1Char(','));
}

// Seeded bytes of text: every byte a character of Windows-1252, control
// characters among them when controls is set, a line end now and then.
QByteArray RandomText(quint32 seed, int size, bool controls)
{
    // The sequence of mt19937 is laid down by the C++ standard, so a seed gives the same file on
    // each platform.
    std::mt19937 random(seed);
    QByteArray bytes;
    while (bytes.size() < size) {
        // With control characters the range is 1 to 255, without them 32 to 126; neither holds a
        // NUL. Together with the five undefined bytes left out below, this makes sure that the
        // file passes as text and is refused for its layout.
        const int b = controls ? int(random() % 255) + 1 : int(random() % 95) + 32;
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            continue;
        bytes += char(b);
        // With control characters the stream brings its own CR and LF; without them a line end
        // follows about one character in 150.
        if (!controls && random() % 150 == 0)
            bytes += "\r\n";
    }
    return bytes;
}

}  // namespace

// Every import's button against the files of the others: each import takes its own file, and refuses another's
// before anything is added. An export whose phones are ten digits shifts a Meditech-shaped line into a Fenwicke
// one without a letter where a digit belongs.
TEST_F(PatientImportTest, EachImportRefusesTheFilesOfTheOthersBeforeAddingAnything)
{
    constexpr int kQuorrin = 4, kBilling = 5;  // after the four fixed layouts of kLayoutColumns
    const auto caption = [](int reader) {
        return reader < kQuorrin ? QString::fromLatin1(FixedLayoutOf(kLayoutColumns[reader].kind).caption)
               : reader == kQuorrin ? QStringLiteral("Quorrin")
                                    : QStringLiteral("hospital billing");
    };
    constexpr int kPatients = 20;
    QStringList header{Header()}, billing{kBillingHeader};
    for (int i = 0; i < kPatients; ++i) {
        const Exported p = ExportedPatient(i);
        // The notes are cut to 140 - 116 + 1 = 25 characters, the width of the last header column.
        // A longer text would make each line one with too many fields.
        header << DataLine(QString::number(100 + i), "ON", p.health, p.version, p.name,
                           p.born.toString(QStringLiteral("yyyy/MM/dd")), p.sex, p.address, p.city, "CANADA",
                           p.postal, p.notes.left(kHeaderWidth - kCol[14] + 1));
        billing << CsvOfPatient(i, p);
    }
    struct File {
        std::string name;
        int kind;  // the reader whose file it is; -1: none
        QByteArray bytes;
    };
    const auto crLf = [](const QStringList& lines) { return (lines.join("\r\n") + "\r\n").toLatin1(); };
    std::vector<File> files{
        {"a Quorrin export", kQuorrin, crLf(header)},
        {"a hospital billing export", kBilling, crLf(billing)},
        // For the fixed layouts, whose lines have no other mark of their kind.
        {"random printable bytes", -1, RandomText(20261217, 1 << 16, false)},
        {"random bytes with control characters", -1, RandomText(424242, 1 << 16, true)},
    };
    // Three files for each fixed layout. Phones without blanks are ten digits in a row and can
    // look like a health number to a layout that reads a few columns away; without the sex there
    // is one mark less to tell the layouts by.
    for (int k = 0; k < kQuorrin; ++k) {
        const LayoutColumns& c = kLayoutColumns[k];
        QStringList tenDigits, noSex;
        for (int i = 0; i < kPatients; ++i) {
            Exported p = ExportedPatient(i);
            p.phone.remove(QLatin1Char(' '));
            tenDigits << LayoutLine(c, p);
            p.sex.clear();
            noSex << LayoutLine(c, p);
        }
        files.push_back({caption(k).toStdString() + ", phones with blanks", k, crLf(LayoutFile(c, kPatients))});
        files.push_back({caption(k).toStdString() + ", phones of ten digits", k, crLf(tenDigits)});
        files.push_back({caption(k).toStdString() + ", phones of ten digits and no sex", k, crLf(noSex)});
    }

    for (int reader = 0; reader <= kBilling; ++reader) {
        for (const File& f : files) {
            // The random files are tried on the fixed layouts alone.
            if (f.kind < 0 && reader >= kQuorrin)
                continue;
            SCOPED_TRACE(caption(reader).toStdString() + " import reading " + f.name);
            // Rows of items and claims go before the patients they belong to, so no run starts
            // with leftovers of the one before.
            exec("Delete From items");
            exec("Delete From claims");
            exec("Delete From patients");
            dialogs->clear();
            const QString file = writeFile(QStringLiteral("in.txt"), f.bytes);
            frmUpdate& w = FormInstance<frmUpdate>();
            if (reader < kQuorrin)
                runFixedFile(kLayoutColumns[reader].kind, file);
            else if (reader == kQuorrin)
                w.ImportPatients(file);
            else
                w.ImportLarchmeade(file);
            // last() needs a dialog to return, so a silent run is reported and left here.
            if (dialogs->asked().empty()) {
                ADD_FAILURE() << "nothing was told";
                continue;
            }
            // The file is the reader's own: all 20 patients must be stored and the closing message
            // must come last. For the others one message and empty tables are expected.
            if (f.kind == reader) {
                EXPECT_EQ(dialogs->last().title, "Finished") << dialogs->last().text.toStdString();
                EXPECT_EQ(count("Select Count(*) From patients"), kPatients);
                continue;
            }
            EXPECT_EQ(dialogs->asked().size(), 1u) << dialogs->last().text.toStdString();
            EXPECT_EQ(dialogs->last().title, reader == kBilling ? "Import Billing" : "Import Patient Demographics");
            EXPECT_EQ(dialogs->last().icon(), vbExclamation);
            EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("The file ") + file +
                                                        QStringLiteral(" was not imported; nothing was changed.\r\n\r\n"
                                                                       "It is not a ") +
                                                        caption(reader) + QStringLiteral(" export: ")))
                << dialogs->last().text.toStdString();
            EXPECT_EQ(count("Select Count(*) From patients"), 0);
            EXPECT_EQ(count("Select Count(*) From claims"), 0);
        }
    }
    EXPECT_TRUE(errors->reports.empty());

    // A Quorrin export whose header is too short for its notes is still one: its lines are listed, not the file
    // refused as another kind.
    for (int i = 0; i < kPatients; ++i)
        header[i + 1] += QStringLiteral(" and more notes past the header");
    dialogs->clear();
    FormInstance<frmUpdate>().ImportPatients(writeFile(QStringLiteral("in.txt"), crLf(header)));
    EXPECT_TRUE(listing().startsWith("These lines were not imported:\r\n\r\nLine 2: Too many fields!\r\n"))
        << listing().toStdString();
    EXPECT_EQ(finished(), finishedText(0, 0));
}

TEST_F(PatientImportTest, EachFixedLayoutListsTheLinesWhoseFieldsAreNotItsOwnAndAddsTheRest)
{
    for (const LayoutColumns& c : kLayoutColumns) {
        const std::string caption = FixedLayoutOf(c.kind).caption;
        SCOPED_TRACE(caption);
        exec("Delete From patients");
        dialogs->clear();
        QStringList lines = LayoutFile(c, 10);
        Exported control = ExportedPatient(20);
        control.name = QStringLiteral("SMI") + QChar(0x07) + QStringLiteral("TH, BELL");
        Exported letters = ExportedPatient(21);
        letters.health = QStringLiteral("10000O0000");
        const bool meditech = c.kind != FixedLayoutKind::Fenwicke;
        lines.insert(2, LayoutLine(c, control));
        lines.insert(5, LayoutLine(c, letters));
        // The date has the layout's shape but a day or month that does not exist, so it is the
        // value that is refused and not the position of the field.
        lines.insert(8, LayoutLine(c, ExportedPatient(22), meditech ? "45/13/1960" : "1960/13/45"));
        runFixed(c.kind, lines);

        const QString badDate = meditech ? QStringLiteral("Line 9: the birth date '45/13/1960' is not a day/month/year "
                                                          "date; nothing of the line was imported.")
                                         : QStringLiteral("Line 9: the birth date '1960/13/45' is not a date; nothing "
                                                          "of the line was imported.");
        // The Meditech-shaped layouts take any health number; Fenwicke's are digits.
        const QString letterNumber = meditech ? QString()
                                              : QStringLiteral("Line 6: the health number '10000O0000' is not digits; "
                                                               "nothing of the line was imported.\r\n");
        EXPECT_EQ(listing(), QStringLiteral("These lines were not imported:\r\n\r\n"
                                            "Line 3: the name holds a control character; nothing of the line was "
                                            "imported.\r\n") +
                                 letterNumber + badDate);
        // Ten ordinary patients, and the one with a letter in the number where the layout accepts
        // it. The control character and the date cost their lines in all four layouts.
        const long added = meditech ? 11 : 10;
        EXPECT_EQ(finished(), finishedText(added, 0));
        EXPECT_EQ(count("Select Count(*) From patients"), added);
        EXPECT_EQ(count("Select Count(*) From patients Where HealthNum In ('" + ExportedPatient(20).health + "', '" +
                        ExportedPatient(22).health + "')"),
                  0);
        EXPECT_EQ(count("Select Count(*) From patients Where HealthNum='10000O0000'"), meditech ? 1 : 0);
        EXPECT_EQ(count("Select Count(*) From patients Where LName Like '*' & Chr(7) & '*'"), 0) << "no name with a bell";
    }
    EXPECT_TRUE(errors->reports.empty());
}

// ---- real exports: what a genuine file of each layout may hold -----------

namespace {

enum class Written { Utf16, Utf8ByBytes, Utf8ByCharacters, Windows1252, Windows1252ChancePair };

// UTF-16 first: counted in characters only, it is what the others are held to.
const std::pair<Written, const char*> kWritten[] = {
    {Written::Utf16, "UTF-16 with its byte order mark"},
    {Written::Utf8ByBytes, "UTF-8 padded by bytes"},
    {Written::Utf8ByCharacters, "UTF-8 padded by characters"},
    {Written::Windows1252, "Windows-1252"},
    {Written::Windows1252ChancePair, "Windows-1252 whose one accent is valid UTF-8 by chance"},
};

// Accents where they move columns: in the name before the birth date, in the address and city before the
// health number, a curly apostrophe (three bytes in UTF-8), letters Windows-1252 has not, and "É" before a
// no-break space, whose two bytes in Windows-1252 are valid UTF-8.
std::vector<Exported> AccentedPatients()
{
    // Patients 0 and 6 stay without accents. Their lines are the same counted in bytes or
    // characters and give the import plain lines to compare the others with.
    std::vector<Exported> p;
    for (int i = 0; i < 7; ++i)
        p.push_back(ExportedPatient(i));
    p[1].name = QStringLiteral("LÉVESQUE, FRANÇOISE");
    p[2].address = QStringLiteral("12 RUE SAINT-ÉTIENNE");
    p[2].city = QStringLiteral("MONTRÉAL");
    p[2].postal = QStringLiteral("H2X 1Y4");
    p[3].name = QStringLiteral("SMITH, ANDRÉ\u00A0LUC");
    p[4].name = QStringLiteral("NGUYỄN, THỊ");
    p[4].notes = QStringLiteral("Préfère le français");
    p[5].address = QStringLiteral("40 O’CONNOR DRIVE");
    return p;
}

// Whether the patient can be written so: Windows-1252 has no "Ễ"; the file valid as UTF-8 by chance holds no
// accent but "É" before a no-break space.
bool WritableAs(const Exported& p, Written how)
{
    QString all = p.name + p.address + p.city + p.notes;
    // TextToCp1252 puts "?" for what the code page lacks, so a question mark means that something
    // would be lost. It holds back the patient with Vietnamese letters; the curly apostrophe
    // passes.
    if (how == Written::Windows1252)
        return !TextToCp1252(all).contains('?');
    if (how == Written::Windows1252ChancePair) {
        // The one allowed pair is taken out first, and what is left must be ASCII. The patients
        // without accents pass as well and stand beside the doubtful line.
        all.remove(QStringLiteral("É\u00A0"));
        return std::all_of(all.cbegin(), all.cend(), [](QChar c) { return c.unicode() < 0x80; });
    }
    return true;
}

// The pieces at their columns, padded by bytes for Utf8ByBytes, else by characters, in the encoding.
QByteArray WrittenLine(const Pieces& pieces, Written how)
{
    // Positions are counted on the encoded bytes. LÉVESQUE, FRANÇOISE has 19 characters and 21
    // bytes, so in a column of 30 it is followed by 9 blanks here and by 11 when padded by
    // characters. The fields behind it stand two characters further left in the decoded text.
    if (how == Written::Utf8ByBytes) {
        QByteArray line;
        for (const auto& [column, text] : pieces) {
            if (line.size() < column - 1)
                line += QByteArray(column - 1 - line.size(), ' ');
            line = line.left(column - 1) + text.toUtf8();
        }
        return line;
    }
    const QString line = PlacedPieces(pieces);
    switch (how) {
    case Written::Utf16: {
        // Writes no mark; WrittenFile sets one at the front of the file, where alone it belongs.
        QStringEncoder encoder(QStringEncoder::Utf16LE);
        return encoder.encode(line);
    }
    case Written::Utf8ByCharacters:
        return line.toUtf8();
    default:
        return TextToCp1252(line);
    }
}

QByteArray WrittenFile(const std::vector<QByteArray>& lines, Written how)
{
    const bool utf16 = how == Written::Utf16;
    QByteArray file = utf16 ? QByteArray("\xFF\xFE") : QByteArray();
    // The line end must be in the encoding of its line. In UTF-16 each of its two characters takes
    // two bytes, and the length is given because two of them are zero.
    for (const QByteArray& line : lines)
        file += line + (utf16 ? QByteArray("\r\0\n\0", 4) : QByteArray("\r\n"));
    return file;
}

// What kinds of file each fixed layout is given; RealExport builds the bytes and the expected
// outcome for each.
enum class RealFile { MonthNames, BlankDates, Placeholders, ByteOrderMark, OutOfProvince, Utf8Names, HeaderDefined,
                      Empty, BirthYears, JoinedExports, StrayWindows1252Byte };

// The day the real exports are read on.
const QDate kRealToday(2026, 6, 15);

struct RealCase {
    FixedLayoutKind kind;
    RealFile file;
    const char* name;
};

// A header-defined export whose columns put blanks where every fixed layout
// has its health number and birth date. Columns: identifier 1, province 7,
// health number 11, version 23, name 26, birth date 64, sex 75, (unused) 77,
// address 79, city 109, (unused) 125, country 143, postal code 151, notes 159.
QStringList WideHeaderExport(int patients)
{
    // The words set the columns, and the width of 190 leaves the notes 32 characters. HeaderPieces
    // uses the same columns and has to change with them.
    QStringList lines{Placed({{1, "PatID"}, {7, "Pr"}, {11, "HealthNum"}, {23, "VC"}, {26, "Name"}, {64, "Born"},
                              {75, "S"}, {77, "X"}, {79, "Address"}, {109, "City"}, {125, "Y"}, {143, "Country"},
                              {151, "Postal"}, {159, "Notes"}},
                             190)};
    for (int i = 0; i < patients; ++i) {
        const Exported p = ExportedPatient(i);
        lines << Placed({{1, QString::number(100 + i)}, {7, "ON"}, {11, p.health}, {23, p.version}, {26, p.name},
                         {64, QDate(1940 + i % 60, 1 + i % 12, 1 + i % 28).toString(QStringLiteral("yyyy/MM/dd"))},
                         {75, p.sex}, {79, p.address}, {109, p.city}, {143, "CANADA"}, {151, p.postal},
                         {159, "Allergic to penicillin"}});
    }
    return lines;
}

QByteArray CrLfLines(const QStringList& lines)
{
    // Ends the last line too, so that no line counts as cut short. The text goes out as UTF-8 with
    // its columns counted in characters.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// What a file does to a fresh database.
struct RealOutcome {
    QByteArray bytes;
    long added = 0;
    QStringList listed;  // "Line n: why", without the common end
    QString refused;     // the reason of a file refused whole
    bool empty = false;  // told the file is empty
    std::vector<std::tuple<QString, QString, QString>> stored;  // health number, column, value
};

// Builds the file and, in the same loop, what must come of it, so that the two cannot drift apart.
// Each line ends up either in listed or in take. What is expected differs with the layout:
// meditech stands for the three with day/month/year dates, referral for the two with a doctor and
// a facility.
RealOutcome RealExport(const LayoutColumns& c, RealFile file)
{
    const bool meditech = c.kind != FixedLayoutKind::Fenwicke;
    const bool referral = c.refDoc != 0;
    const QString caption = QLatin1String(FixedLayoutOf(c.kind).caption);
    RealOutcome o;
    QStringList lines;
    // Takes an index from 0 and names the line from 1; files of the fixed layouts have no header
    // to add.
    const auto line = [](int i) { return QStringLiteral("Line %1: ").arg(i + 1); };
    // Counts the patient, so it may be called once for each; further columns of the same patient
    // go straight into stored.
    const auto take = [&o](const Exported& p, const QString& column, const QString& value) {
        ++o.added;
        o.stored.emplace_back(p.health, column, value);
    };
    switch (file) {
    case RealFile::MonthNames:
        for (int i = 0; i < 10; ++i) {
            const Exported p = ExportedPatient(i);
            const QDate born(1940 + i, 1 + i, 1 + i % 9);
            // Even lines have dates like 1-Jan-1940, odd ones like 1941 02 02. The layout with
            // year/month/day dates reads both, while the others accept one order of digits and
            // list all ten lines.
            const QString dob = i % 2 ? QLocale::c().toString(born, QStringLiteral("yyyy MM dd"))
                                      : QLocale::c().toString(born, QStringLiteral("d-MMM-yyyy"));
            lines << LayoutLine(c, p, dob);
            if (meditech)
                o.listed << line(i) + QStringLiteral("the birth date '%1' is not a day/month/year date").arg(dob);
            else
                take(p, "DOB", born.toString(QStringLiteral("yyyy/MM/dd")));
        }
        break;
    case RealFile::BlankDates:
        for (int i = 0; i < 10; ++i) {
            const Exported p = ExportedPatient(i);
            // Six of ten lines have no birth date. The day/month/year layouts list them, the
            // fourth stores these patients without a date. With more than half of the lines
            // affected, the file must still not be refused as one of another kind.
            const bool blank = i < 6;
            lines << LayoutLine(c, p, blank ? QStringLiteral("") : QString());
            if (blank && meditech)
                o.listed << line(i) + QStringLiteral("the birth date is blank");
            else
                take(p, "DOB", blank ? QString() : p.born.toString(QStringLiteral("yyyy/MM/dd")));
        }
        break;
    case RealFile::Placeholders:
        for (int i = 0; i < 10; ++i) {
            Exported p = ExportedPatient(i);
            // A placeholder for the phone just leaves the phone empty. In the doctor's column it
            // costs the line, in the layouts that have one, and in the health number it costs the
            // line in all four. The quoted texts are padded with blanks because they show the
            // whole column, six or ten wide.
            if (i < 6) {
                p.phone = i % 2 ? "UNK" : "N/A";
                p.refDoc = "N/A";
                p.facility = "UNK";
            }
            if (i == 6)
                p.health = "UNKNOWN";
            lines << LayoutLine(c, p);
            if (i < 6 && referral)
                o.listed << line(i) + QStringLiteral("the referring doctor 'N/A   ' is not digits");
            else if (i == 6)
                o.listed << line(i) + (meditech ? QStringLiteral("the health number 'UNKNOWN   ' is not a health number")
                                                : QStringLiteral("the health number 'UNKNOWN   ' is not digits"));
            else
                take(p, "HPhone", meditech && i > 6 ? ImportPhone(p.phone) : QString());
        }
        break;
    case RealFile::ByteOrderMark:
        lines = LayoutFile(c, 10);
        // The mark is stored first and the lines are appended at the end, so this case shares the
        // common way out.
        o.bytes = "\xEF\xBB\xBF";
        for (int i = 0; i < 10; ++i)
            take(ExportedPatient(i), "LName", SqueezeSpaces(ProperCaseName(ExportedPatient(i).name.section(',', 0, 0))));
        break;
    case RealFile::OutOfProvince:
        for (int i = 0; i < 10; ++i) {
            Exported p = ExportedPatient(i);
            if (i < 6)
                p.health = QStringLiteral("N%1  ").arg(1234560 + i);
            lines << LayoutLine(c, p);
            if (i < 6 && !meditech)
                o.listed << line(i) + QStringLiteral("the health number '%1' is not digits").arg(p.health);
            else
                take(p, "VersionCode", p.version);
        }
        break;
    case RealFile::Utf8Names: {
        const std::pair<const char*, const char*> names[] = {
            {"LÉVESQUE", "FRANÇOISE"}, {"NGUYỄN", "THỊ"}, {"ŁUKASIEWICZ", "JÓZEF"}, {"MÜLLER", "JÖRG"},
            {"ØSTERGÅRD", "SØREN"}};
        for (int i = 0; i < 10; ++i) {
            Exported p = ExportedPatient(i);
            const auto [last, first] = names[i % 5];
            // Names whose letters take two or three bytes, and a city with another accent before
            // the health number, so a miscount would shift the number and the postal code.
            p.name = QString::fromUtf8(last) + QStringLiteral(", ") + QString::fromUtf8(first);
            p.city = QStringLiteral("MONTRÉAL");
            lines << LayoutLine(c, p);
            take(p, "LName", SqueezeSpaces(ProperCaseName(QString::fromUtf8(last))));
            o.stored.emplace_back(p.health, "FName", SqueezeSpaces(ProperCaseName(QString::fromUtf8(first))));
        }
        break;
    }
    case RealFile::HeaderDefined:
        // The header line fails the check as well as the 1000 patients, hence 1001 of 1001.
        lines = WideHeaderExport(1000);
        o.refused = QStringLiteral("It is not a %1 export: 1001 of its 1001 lines do not hold what a %1 line holds "
                                   "(line 1: it holds neither a health number nor a birth date).")
                        .arg(caption);
        break;
    case RealFile::Empty:
        o.empty = true;
        return o;
    case RealFile::JoinedExports:
    case RealFile::StrayWindows1252Byte: {
        // Every field where its line's exporter put it.
        const auto stored = [&](const Exported& p) {
            take(p, "HealthNum", p.health);
            for (const auto& [column, value] :
                 {std::pair{"PostalCode", p.postal}, {"VersionCode", p.version},
                  {"DOB", p.born.toString(QStringLiteral("yyyy/MM/dd"))},
                  {"HPhone", meditech ? ImportPhone(p.phone) : QString()}})
                o.stored.emplace_back(p.health, column, value);
        };
        std::vector<QByteArray> written;
        if (file == RealFile::JoinedExports) {
            // Two offices' exports, one padded by bytes, the other by characters.
            for (const Written how : {Written::Utf8ByBytes, Written::Utf8ByCharacters})
                for (Exported p : AccentedPatients()) {
                    if (how == Written::Utf8ByCharacters)
                        p.health = QString::number(p.health.toLongLong() + 1);
                    written.push_back(WrittenLine(LayoutPieces(c, p), how));
                    stored(p);
                }
        } else {
            // A UTF-8 export padded by characters; one line typed where Windows-1252 was written, another holding
            // both.
            for (const Exported& p : AccentedPatients()) {
                written.push_back(WrittenLine(LayoutPieces(c, p), Written::Utf8ByCharacters));
                stored(p);
            }
            // The typed line is Windows-1252 among UTF-8 lines and still has one encoding, so it
            // is stored. The other has UTF-8 letters in the name and a single Windows-1252 byte in
            // the city, and it must be listed.
            Exported typed = ExportedPatient(8), both = ExportedPatient(9);
            typed.name = QStringLiteral("LÉVESQUE, ANNE");
            written.push_back(WrittenLine(LayoutPieces(c, typed), Written::Windows1252));
            stored(typed);
            o.stored.emplace_back(typed.health, "LName", QStringLiteral("Lévesque"));
            both.name = QStringLiteral("NGUYỄN, THỊ");
            QByteArray mixed = WrittenLine(LayoutPieces(c, both), Written::Utf8ByCharacters);
            // Seven bytes take the place of seven, so the length stays and the encoding alone is
            // in question. The byte is followed by a blank, with which it cannot form a UTF-8
            // character.
            mixed.replace(mixed.indexOf("TORONTO"), 7, "TORONT\xC9");
            written.push_back(mixed);
            o.listed << line(int(written.size()) - 1) +
                            QStringLiteral("it holds characters of two encodings, UTF-8 and Windows-1252, so where "
                                           "its fields stand cannot be told");
        }
        // The encoding named here chooses the plain two-byte line end and the missing mark; the
        // lines are already bytes.
        o.bytes = WrittenFile(written, Written::Utf8ByBytes);
        return o;
    }
    case RealFile::BirthYears: {
        // Nobody is born after today: a two-digit year the window puts there is of the century before.
        int i = 0;
        // A call writes one line and moves to the next patient, so the calls have to stay in the
        // order of the lines. Without a stored date the line is expected in the listing with the
        // reason given.
        const auto born = [&](const QString& dob, const std::optional<QDate>& stored, const QString& why = {}) {
            const Exported p = ExportedPatient(i);
            lines << LayoutLine(c, p, dob);
            if (stored)
                take(p, "DOB", stored->toString(QStringLiteral("yyyy/MM/dd")));
            else
                o.listed << line(i) + why;
            ++i;
        };
        if (meditech) {
            // Four-digit years only: the layout's year is in columns 7-10 of the date.
            born("15/06/2026", QDate(2026, 6, 15));
            born("16/06/2026", {}, "the birth date '16/06/2026' is after today");
            born("01/01/2030", {}, "the birth date '01/01/2030' is after today");
            born("05/03/27", {}, "the birth date '05/03/27  ' is not a day/month/year date");
            born("05/03/1927", QDate(1927, 3, 5));
            break;
        }
        for (int yy = 0; yy < 100; ++yy) {
            const QDate date(yy <= 26 ? 2000 + yy : 1900 + yy, 1 + yy % 12, 1 + yy % 28);
            born(QLocale::c().toString(date, QStringLiteral("dd-MMM-")) + QStringLiteral("%1").arg(yy, 2, 10, QLatin1Char('0')),
                 date);
        }
        // The window ends with today: 15 June 26 is read as 2026, and the day after goes back to
        // 1926. Written with four digits, the same day after is no matter of the window and is
        // refused.
        born("15-Jun-26", QDate(2026, 6, 15));
        born("16-Jun-26", QDate(1926, 6, 16));
        born("2026/06/15", QDate(2026, 6, 15));
        born("2026/06/16", {}, "the birth date '2026/06/16' is after today");
        break;
    }
    }
    // Appends instead of assigning, since the case with the byte order mark has already put its
    // bytes there.
    o.bytes += CrLfLines(lines);
    return o;
}

std::vector<RealCase> RealCases()
{
    const std::pair<RealFile, const char*> files[] = {
        {RealFile::MonthNames, "MonthNameDates"}, {RealFile::BlankDates, "BlankDates"},
        {RealFile::Placeholders, "Placeholders"},  {RealFile::ByteOrderMark, "ByteOrderMark"},
        {RealFile::OutOfProvince, "OutOfProvinceNumbers"}, {RealFile::Utf8Names, "Utf8Names"},
        {RealFile::HeaderDefined, "HeaderDefinedExport"}, {RealFile::Empty, "EmptyFile"},
        {RealFile::BirthYears, "BirthYears"}, {RealFile::JoinedExports, "JoinedExports"},
        {RealFile::StrayWindows1252Byte, "StrayWindows1252Byte"}};
    std::vector<RealCase> cases;
    // Each of the four layouts with each of the eleven files gives 44 cases. The short names
    // become parts of test names, where only letters, digits and underscores are allowed.
    for (const LayoutColumns& c : kLayoutColumns)
        for (const auto& [file, name] : files)
            cases.push_back({c.kind, file, name});
    return cases;
}

}  // namespace

TEST_F(PatientImportTest, TheWideHeaderExportIsTakenByItsOwnImport)
{
    runHeader(WideHeaderExport(1000));
    EXPECT_EQ(listing().toStdString(), "");
    EXPECT_EQ(finished(), finishedText(1000, 0));
    // Identifiers run from 100, so the last of the 1000 patients is 1099. The fixed layouts refuse
    // this same file; here it must be taken without a listed line.
    EXPECT_EQ(patientText(100, "HealthNum"), ExportedPatient(0).health.toStdString());
    EXPECT_EQ(patientText(1099, "Notes"), "Allergic to penicillin");
}

class RealExportTest : public PatientImportTest, public ::testing::WithParamInterface<RealCase> {
protected:
    static QString storedText(const QString& health, const QString& column)
    {
        // A column name cannot be a bound parameter, so it is joined into the text; the health
        // number is bound. Dates are given back as year/month/day, the form in which the
        // expectations are written.
        const QVariant v = scalar(QStringLiteral("Select ") + column + QStringLiteral(" From patients Where HealthNum=?"),
                                  {health});
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
        return v.toString();
    }
};

// Each case in a fresh database: a genuine export is taken line by line, its
// odd lines listed; a file of another kind or none is refused whole.
TEST_P(RealExportTest, IsTakenLineByLineOrRefusedWhole)
{
    // Rests on kLayoutColumns being in the order of the enumeration.
    const LayoutColumns& c = kLayoutColumns[int(GetParam().kind)];
    const RealOutcome o = RealExport(c, GetParam().file);
    // Set before the import runs, since the import asks for today when it judges birth dates.
    clock().setNow(QDateTime(kRealToday, QTime(9, 0)));
    const QString file = writeFile(QStringLiteral("in.txt"), o.bytes);
    runFixedFile(c.kind, file);
    if (o.empty) {
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->last().text, QStringLiteral("The file ") + file + QStringLiteral(" is empty; nothing was imported."));
        EXPECT_EQ(dialogs->last().title, "Import Patient Demographics");
        EXPECT_EQ(dialogs->last().icon(), vbExclamation);
        EXPECT_TRUE(errors->reports.empty());
    } else if (!o.refused.isEmpty()) {
        ASSERT_EQ(dialogs->asked().size(), 1u) << dialogs->last().text.toStdString();
        // The message has its parts separated by blank lines: what happened, why, and the first
        // lines of the file. Section 1 is the reason.
        EXPECT_EQ(dialogs->last().text.section(QStringLiteral("\r\n\r\n"), 1, 1).toStdString(), o.refused.toStdString());
        EXPECT_TRUE(errors->reports.empty());
    } else {
        QStringList listed;
        // RealOutcome holds the reasons without the ending that all of them share; it is added
        // here. An empty list means that no listing is shown at all.
        for (const QString& l : o.listed)
            listed << l + QStringLiteral("; nothing of the line was imported.");
        EXPECT_EQ(listing().toStdString(),
                  listed.isEmpty() ? std::string()
                                   : (QStringLiteral("These lines were not imported:\r\n\r\n") +
                                      listed.join(QStringLiteral("\r\n")))
                                         .toStdString());
        EXPECT_EQ(finished(), finishedText(o.added, 0));
        EXPECT_TRUE(errors->reports.empty());
        for (const auto& [health, column, value] : o.stored)
            EXPECT_EQ(storedText(health, column).toStdString(), value.toStdString())
                << health.toStdString() << " " << column.toStdString();
    }
    // Also holds for the empty and the refused file, whose added is still 0.
    EXPECT_EQ(count("Select Count(*) From patients"), o.added);
}

INSTANTIATE_TEST_SUITE_P(EveryFixedLayout, RealExportTest, ::testing::ValuesIn(RealCases()),
                         [](const ::testing::TestParamInfo<RealCase>& info) {
                             // Test names allow no blanks, so they are taken out of the layout's
                             // caption.
                             QString layout = QLatin1String(FixedLayoutOf(info.param.kind).caption);
                             layout.remove(QLatin1Char(' '));
                             return layout.toStdString() + "_" + info.param.name;
                         });

// ---- every field where the exporter put it, in each encoding -------------

namespace {

// The patient as a line of the header-defined export of WideHeaderExport, whose notes take 32 characters.
Pieces HeaderPieces(int i, const Exported& p)
{
    // The columns are those of WideHeaderExport. The notes are cut to 32 characters, where that
    // header ends.
    return {{1, QString::number(100 + i)}, {7, "ON"}, {11, p.health}, {23, p.version}, {26, p.name},
            {64, p.born.toString(QStringLiteral("yyyy/MM/dd"))}, {75, p.sex}, {79, p.address}, {109, p.city},
            {143, "CANADA"}, {151, p.postal}, {159, p.notes.left(32)}};
}

using StoredRow = std::map<QString, QString>;

// Every column of the table's rows but those the run numbers, by health number.
std::map<QString, StoredRow> StoredRows(const QString& table, const QStringList& numbered)
{
    std::map<QString, StoredRow> rows;
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From ") + table, dao::dbOpenSnapshot);
    for (; !rs->EOF_(); rs->MoveNext()) {
        StoredRow row;
        for (int f = 0; f < rs->FieldCount(); ++f) {
            const QString column = rs->FieldInfo(f).Name;
            // Numbers that the run hands out differ from file to file for the same patient, so
            // they are left out of the comparison.
            if (numbered.contains(column))
                continue;
            const QVariant v = rs->Fields(f);
            row[column] = v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime
                              ? v.toDate().toString(QStringLiteral("yyyy/MM/dd"))
                              : v.toString();
        }
        // Keyed by the health number because it comes from the file and is the same in each run.
        // Two rows with one number would fall together here; the caller compares the number of
        // rows to notice it.
        rows[row.at(QStringLiteral("HealthNum"))] = row;
    }
    rs->Close();
    return rows;
}

}  // namespace

// The four fixed layouts, the header-defined file and the billing file, each written every way an exporter
// writes it: every stored field is the one the UTF-16 file gives, and that one is where the patient put it.
TEST_F(PatientImportTest, EveryImportStoresTheSameFieldsWhateverTheEncodingAndThePadding)
{
    const std::vector<Exported> patients = AccentedPatients();
    constexpr int kHeaderReader = 4, kBillingReader = 5;
    for (int reader = 0; reader <= kBillingReader; ++reader) {
        const std::string readerName = reader < kHeaderReader ? FixedLayoutOf(kLayoutColumns[reader].kind).caption
                                       : reader == kHeaderReader ? "header-defined"
                                                                 : "billing";
        // Filled in the first round, the one for UTF-16, and read in the later ones. This needs
        // UTF-16 to stay first in kWritten and to hold each patient, which it can since it has all
        // the letters.
        std::map<QString, StoredRow> reference, referenceClaims;
        for (const auto& [how, name] : kWritten) {
            SCOPED_TRACE(readerName + ", " + name);
            exec("Delete From patients");
            exec("Delete From items");
            exec("Delete From claims");
            dialogs->clear();
            std::vector<QByteArray> lines;
            // The header line is one piece at column 1, already laid out; it has no accents, so
            // both ways of padding give the same bytes.
            if (reader == kHeaderReader)
                lines.push_back(WrittenLine({{1, WideHeaderExport(0).first()}}, how));
            if (reader == kBillingReader)
                lines.push_back(WrittenLine({{1, kBillingHeader}}, how));
            // Pointers into patients, which does not change while they are in use. Only what this
            // encoding can write is put into the file and expected back.
            std::vector<const Exported*> written;
            for (size_t i = 0; i < patients.size(); ++i) {
                if (!WritableAs(patients[i], how))
                    continue;
                written.push_back(&patients[i]);
                lines.push_back(WrittenLine(reader < kHeaderReader ? LayoutPieces(kLayoutColumns[reader], patients[i])
                                            : reader == kHeaderReader ? HeaderPieces(int(i), patients[i])
                                                                      : Pieces{{1, CsvOfPatient(int(i), patients[i])}},
                                            how));
            }
            const QString file = writeFile(QStringLiteral("in.txt"), WrittenFile(lines, how));
            if (reader < kHeaderReader)
                runFixedFile(kLayoutColumns[reader].kind, file);
            else if (reader == kHeaderReader)
                FormInstance<frmUpdate>().ImportPatients(file);
            else
                FormInstance<frmUpdate>().ImportLarchmeade(file);
            // A single dialog, the closing message, means that no line was listed.
            ASSERT_EQ(dialogs->asked().size(), 1u) << dialogs->last().text.toStdString();
            EXPECT_EQ(dialogs->last().title, "Finished") << dialogs->last().text.toStdString();

            const std::map<QString, StoredRow> rows = StoredRows("patients", {"PatientID"});
            const std::map<QString, StoredRow> claims =
                StoredRows("claims", {"ClaimID", "PatientID", "AcctNum"});
            EXPECT_EQ(rows.size(), written.size());
            for (const Exported* p : written) {
                const auto row = rows.find(p->health);
                ASSERT_NE(row, rows.end()) << "no patient has the health number " << p->health.toStdString();
                // The first round is checked against the patient itself. Without that, an error
                // made alike in each encoding would pass, since the later rounds are compared with
                // this one.
                if (how == Written::Utf16) {
                    const StoredRow& r = row->second;
                    EXPECT_EQ(r.at("DOB"), p->born.toString(QStringLiteral("yyyy/MM/dd")));
                    EXPECT_EQ(r.at("VersionCode"), p->version);
                    EXPECT_EQ(r.at("LName").compare(p->name.section(QStringLiteral(", "), 0, 0), Qt::CaseInsensitive), 0)
                        << r.at("LName").toStdString();
                    // The billing file carries neither postal code nor city, and the fourth layout
                    // stores neither phone nor notes, so these checks are left out for them. The
                    // trimming is for the fourth layout, which keeps the blanks of its columns.
                    if (reader != kBillingReader) {
                        EXPECT_EQ(r.at("PostalCode").trimmed(), p->postal);
                        EXPECT_EQ(r.at("City").trimmed().compare(p->city, Qt::CaseInsensitive), 0)
                            << r.at("City").toStdString();
                    }
                    if (reader < kHeaderReader && kLayoutColumns[reader].kind != FixedLayoutKind::Fenwicke) {
                        EXPECT_EQ(r.at("HPhone"), ImportPhone(p->phone));
                        EXPECT_EQ(r.at("Notes"), p->notes);
                    }
                    reference[p->health] = r;
                    if (reader == kBillingReader)
                        referenceClaims[p->health] = claims.at(p->health);
                    continue;
                }
                // Each stored column is compared, also those that the file does not fill, so a
                // value that slipped into a neighbouring column is found in both places.
                for (const auto& [column, value] : reference.at(p->health))
                    EXPECT_EQ(row->second.at(column).toStdString(), value.toStdString())
                        << p->health.toStdString() << " " << column.toStdString();
                if (reader != kBillingReader)
                    continue;
                for (const auto& [column, value] : referenceClaims.at(p->health))
                    EXPECT_EQ(claims.at(p->health).at(column).toStdString(), value.toStdString())
                        << "claim of " << p->health.toStdString() << " " << column.toStdString();
            }
        }
    }
    EXPECT_TRUE(errors->reports.empty());
}

// Two header-defined exports joined, one padded by bytes and one by characters, and a line holding both encodings:
// each line is read where its own exporter put its fields, or listed.
TEST_F(PatientImportTest, EachLineOfAHeaderDefinedFileIsReadInTheUnitItsExporterCounted)
{
    std::vector<QByteArray> lines{WrittenLine({{1, WideHeaderExport(0).first()}}, Written::Utf8ByBytes)};
    std::map<int, Exported> written;  // by patient number
    const std::vector<Exported> patients = AccentedPatients();
    for (const Written how : {Written::Utf8ByBytes, Written::Utf8ByCharacters})
        for (size_t i = 0; i < patients.size(); ++i) {
            // Identifiers 100 to 106 are padded by bytes and 110 to 116 by characters. The same
            // number is added to the health number, which keeps the two copies of a patient apart.
            const int id = int(i) + (how == Written::Utf8ByBytes ? 0 : 10);
            Exported p = patients[i];
            p.health = QString::number(p.health.toLongLong() + id);
            written[100 + id] = p;
            lines.push_back(WrittenLine(HeaderPieces(id, p), how));
        }
    Exported both = ExportedPatient(30);
    both.name = QStringLiteral("NGUYỄN, THỊ");
    // One byte of the city is Windows-1252 while the name is UTF-8. The line is the last in the
    // file, so its number equals the count of lines.
    lines.push_back(WrittenLine(HeaderPieces(30, both), Written::Utf8ByCharacters).replace("TORONTO", "TORONT\xC9"));
    FormInstance<frmUpdate>().ImportPatients(writeFile(QStringLiteral("in.txt"), WrittenFile(lines, Written::Utf8ByBytes)));
    EXPECT_EQ(listing(), QStringLiteral("These lines were not imported:\r\n\r\nLine %1: it holds characters of two "
                                        "encodings, UTF-8 and Windows-1252, so where its fields stand cannot be "
                                        "told; nothing of the line was imported.")
                             .arg(lines.size()));
    EXPECT_EQ(finished(), finishedText(long(written.size()), 0));
    for (const auto& [id, p] : written) {
        EXPECT_EQ(patientQText(id, "HealthNum"), p.health) << id;
        EXPECT_EQ(patientQText(id, "VersionCode"), p.version) << id;
        EXPECT_EQ(patientQText(id, "DOB"), p.born.toString(QStringLiteral("yyyy/MM/dd"))) << id;
        EXPECT_EQ(patientQText(id, "PostalCode"), p.postal) << id;
        EXPECT_EQ(patientQText(id, "Country"), "Canada") << id;
        EXPECT_EQ(patientQText(id, "City").compare(p.city, Qt::CaseInsensitive), 0) << patientText(id, "City");
    }
}

TEST_F(PatientImportTest, AHeaderWithAccentsMarksItsColumnsInTheUnitTheExporterCounted)
{
    // Two of the headings have an accent themselves. Counted in bytes the header holds two
    // characters fewer, 138 instead of 140, and the headings behind them begin earlier. The final
    // blank at column 140 gives the last column its full width, since WrittenLine adds no padding.
    const Pieces header{{kCol[1], "PatID"}, {kCol[2], "Prov"}, {kCol[3], "HealthNum"}, {kCol[4], "VC"},
                        {kCol[5], "Prénom"}, {kCol[6], "Né"}, {kCol[7], "S"}, {kCol[8], "X"}, {kCol[9], "Adresse"},
                        {kCol[10], "Ville"}, {kCol[11], "Y"}, {kCol[12], "Pays"}, {kCol[13], "Postal"},
                        {kCol[14], "Notes"}, {kHeaderWidth, " "}};
    const Pieces patient{{kCol[1], "101"}, {kCol[2], "ON"}, {kCol[3], "1234567890"}, {kCol[4], "AB"},
                         {kCol[5], "LÉVESQUE, ANNE"}, {kCol[6], "1960/12/25"}, {kCol[7], "F"},
                         {kCol[9], "3 RUE ÉTIENNE"}, {kCol[10], "MONTRÉAL"}, {kCol[12], "CANADA"},
                         {kCol[13], "H2X 1Y4"}, {kCol[14], "Préfère"}};
    // The header and the patient are padded in the same unit, and the result must not depend on
    // which one it is.
    for (const Written how : {Written::Utf8ByBytes, Written::Utf8ByCharacters}) {
        SCOPED_TRACE(int(how));
        exec("Delete From patients");
        dialogs->clear();
        FormInstance<frmUpdate>().ImportPatients(
            writeFile(QStringLiteral("in.txt"), WrittenFile({WrittenLine(header, how), WrittenLine(patient, how)}, how)));
        EXPECT_EQ(finished(), finishedText(1, 0));
        const std::map<QString, QString> expected = {
            {"HealthNum", "1234567890"}, {"VersionCode", "AB"}, {"LName", "Lévesque"}, {"FName", "Anne"},
            {"DOB", "1960/12/25"}, {"Sex", "F"}, {"Address", "3 Rue Étienne"}, {"City", "Montréal"},
            {"Country", "Canada"}, {"PostalCode", "H2X 1Y4"}, {"Notes", "Préfère"}};
        for (const auto& [column, value] : expected)
            EXPECT_EQ(patientQText(101, column), value) << column.toStdString();
    }
}

// A file of one patient has no plain line to compare with: its own fields tell how it was padded.
TEST_F(PatientImportTest, AnAccentedLineAloneIsReadWhereItsExporterPutIt)
{
    // Four layouts, seven patients and both ways of padding give 56 files of one line. Two of the
    // patients have no accent and are the same bytes either way. For the others the fields
    // themselves must decide, since a date or a health number is recognisable only where it is cut
    // at the right place.
    for (const LayoutColumns& c : kLayoutColumns)
        for (const Exported& p : AccentedPatients())
            for (const Written how : {Written::Utf8ByBytes, Written::Utf8ByCharacters}) {
                SCOPED_TRACE(std::string(FixedLayoutOf(c.kind).caption) + " " + p.name.toStdString() + " " +
                             (how == Written::Utf8ByBytes ? "by bytes" : "by characters"));
                exec("Delete From patients");
                dialogs->clear();
                runFixedFile(c.kind, writeFile(QStringLiteral("in.txt"), WrittenFile({WrittenLine(LayoutPieces(c, p), how)}, how)));
                // Ends the test at the first file that is not taken, before a highest patient
                // number is asked of an empty table.
                ASSERT_EQ(finished(), finishedText(1, 0)) << dialogs->last().text.toStdString();
                const long id = count("Select Max(PatientID) From patients");
                EXPECT_EQ(patientQText(id, "HealthNum"), p.health);
                EXPECT_EQ(patientQText(id, "PostalCode"), p.postal);
                EXPECT_EQ(patientQText(id, "VersionCode"), p.version);
                EXPECT_EQ(patientQText(id, "DOB"), p.born.toString(QStringLiteral("yyyy/MM/dd")));
                EXPECT_EQ(patientQText(id, "City").trimmed().compare(p.city, Qt::CaseInsensitive), 0)
                    << patientText(id, "City");
            }
}
