// The word-processor layer: find and replace across formatting runs in .docx
// and .odt text, saved copies, and printing through the office suite or the
// desktop's handler.
#include "platform/AppError.h"
#include "platform/wordproc/OfficeDocument.h"
#include "platform/wordproc/OfficeXml.h"
#include "platform/wordproc/TextFind.h"
#include "platform/wordproc/WordProcessor.h"
#include "tests/printing/MergeFixtures.h"
#include "tests/support/FakeProcesses.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

// Plain text and ignored case are the defaults. The wildcard flag comes before the case flag, so a
// case-sensitive plain search has to pass false, true, as the second row of the table below does.
WordFind Find(const QString& text, const QString& replacement, bool wildcards = false, bool matchCase = false)
{
    WordFind f;
    f.Text = text;
    f.ReplacementText = replacement;
    f.MatchWildcards = wildcards;
    f.MatchCase = matchCase;
    return f;
}

// The %1 is filled by QString::arg with the markup of the body. Only the w prefix is declared
// here, so a test that uses other namespaces has to declare them in its own markup.
const QString W = QStringLiteral("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>%1</w:body></w:document>");
const QString kContentXml = QStringLiteral(
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<office:body><office:text>%1</office:text></office:body></office:document-content>");

} // namespace

// The wildcard star takes the shortest span: in "a #x# b #y# c" the pattern #*# finds #x# and then
// #y#, giving two matches. A greedy star would run from the first # to the last and leave "a  c"
// with a count of one. In "one # two" the single # has no partner, so nothing matches, and an
// empty search text matches nothing rather than every position.
TEST(MergeTextFind, MatchesLikeTheWordProcessor)
{
    struct Case {
        const char* subject;
        WordFind find;
        const char* expected;
        int count;
    } cases[] = {
        {"Dear #FNAME#, #fname#", Find("#FName#", "Ann"), "Dear Ann, Ann", 2},
        {"Dear #FNAME#", Find("#FName#", "Ann", false, true), "Dear #FNAME#", 0},
        {"a #x# b #y# c", Find("#*#", "", true), "a  b  c", 2},
        {"one # two", Find("#*#", "", true), "one # two", 0},
        {"a##b##", Find("##", ""), "ab", 2},
        {"text", Find("", "x"), "text", 0},
        {"#a.b#", Find("#a.b#", "ok"), "ok", 1},                 // no regular expression in plain text
        {"x1 x2 xa", Find("x[0-9]", "N", true), "N N xa", 2},
        {"x1 x2 xa", Find("x[!0-9]", "N", true), "x1 x2 N", 1},
        {"a*b", Find("a\\*b", "S", true), "S", 1},
        {"#A# #a#", Find("#a#", "v", true), "#A# v", 1},          // wildcards match case
        {"#ab#cd#", Find("#ab#", "[#x#]"), "[#x#]cd#", 1},       // the replacement is not searched again
    };
    for (const Case& c : cases) {
        // Starting at -1 makes a call that never sets the count fail, even in the rows that expect
        // 0.
        int n = -1;
        EXPECT_EQ(ReplaceAllInText(QString::fromUtf8(c.subject), c.find, &n), QString::fromUtf8(c.expected))
            << c.subject << " / " << c.find.Text.toStdString();
        EXPECT_EQ(n, c.count) << c.subject;
    }
}

// The replacement goes into the run where the match starts, and the later runs lose only the
// matched characters. With "Dear #F", "Na" and "me#," the first run becomes "Dear John", the bold
// one keeps its properties around an empty text, and the last keeps the comma.
TEST(MergeOfficeXml, ReplacesAcrossRunsInWordDocuments)
{
    struct Case {
        const char* name;
        const char* body;
        WordFind find;
        // An outer paragraph is listed before the paragraphs nested in it. In the text box case
        // "#A" and "#" join around the box and become x, and the inner paragraph follows, giving
        // "x|in".
        const char* paragraphs;  // joined by "|"
        // Markup that must appear literally in the result. It covers what the joined text can't
        // show: run formatting that survives, escaped characters, the xml:space attribute that
        // protects a blank at the edge, and a CR LF pair turned into a single w:br.
        const char* rawContains;
    } cases[] = {
        {"split over three runs",
         "<w:p><w:r><w:t>Dear #F</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>Na</w:t></w:r><w:r><w:t>me#,</w:t></w:r></w:p>",
         Find("#fname#", "John"), "Dear John,", "<w:t>Dear John</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t></w:t>"},
        {"tab stops of the paragraph are not text",
         "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:t>#A#</w:t></w:r></w:p>",
         Find("#a#", "x"), "x", "<w:tab w:val=\"left\" w:pos=\"720\"/>"},
        {"markup characters in the value",
         "<w:p><w:r><w:t>#N#</w:t></w:r></w:p>", Find("#n#", "Smith & <Co>"), "Smith & <Co>",
         "<w:t>Smith &amp; &lt;Co&gt;</w:t>"},
        {"blanks at the edge are kept",
         "<w:p><w:r><w:t>#N#</w:t></w:r><w:r><w:t>X</w:t></w:r></w:p>", Find("#n#", "Ann "), "Ann X",
         "<w:t xml:space=\"preserve\">Ann </w:t>"},
        {"a line break in the value",
         "<w:p><w:r><w:t>#ADDR#</w:t></w:r></w:p>", Find("#addr#", "1 Main St\r\nToronto"), "1 Main St\nToronto",
         "<w:t xml:space=\"preserve\">1 Main St</w:t><w:br/><w:t xml:space=\"preserve\">Toronto</w:t>"},
        {"a wildcard span takes a tab with it",
         "<w:p><w:r><w:t xml:space=\"preserve\">a #x</w:t></w:r><w:r><w:tab/><w:t xml:space=\"preserve\">y# b</w:t></w:r></w:p>",
         Find("#*#", "", true), "a  b", "<w:r><w:t xml:space=\"preserve\"> b</w:t></w:r>"},
        {"entities in the document",
         "<w:p><w:r><w:t>#A&amp;B#</w:t></w:r></w:p>", Find("#a&b#", "ok"), "ok", "<w:t>ok</w:t>"},
        {"no span across paragraphs",
         "<w:p><w:r><w:t>a #x</w:t></w:r></w:p><w:p><w:r><w:t>y# b</w:t></w:r></w:p>", Find("#*#", "", true),
         "a #x|y# b", "<w:t>a #x</w:t>"},
        {"field codes and deleted text are not text",
         "<w:p><w:r><w:instrText>#A#</w:instrText></w:r><w:del><w:r><w:delText>#A#</w:delText></w:r></w:del></w:p>",
         Find("#a#", "x"), "", "<w:instrText>#A#</w:instrText>"},
        {"text box paragraphs are their own paragraphs",
         "<w:p><w:r><w:t>#A</w:t></w:r><w:r><w:pict><w:txbxContent><w:p><w:r><w:t>in</w:t></w:r></w:p></w:txbxContent></w:pict></w:r><w:r><w:t>#</w:t></w:r></w:p>",
         Find("#a#", "x"), "x|in", "<w:t>in</w:t>"},
    };
    for (const Case& c : cases) {
        QString xml = W.arg(QString::fromUtf8(c.body));
        ReplaceInOfficeXml(xml, OfficeFormat::Docx, c.find);
        // The paragraphs are read back from the changed markup, so a replacement that broke the
        // nesting or the escaping would fail here too.
        EXPECT_EQ(OfficeXmlParagraphs(xml, OfficeFormat::Docx).join(u'|'), QString::fromUtf8(c.paragraphs)) << c.name;
        EXPECT_TRUE(xml.contains(QString::fromUtf8(c.rawContains))) << c.name << "\n" << xml.toStdString();
    }
}

// As with runs, the new text lands where the match starts: "#FN" inside the span becomes "Ann"
// there, and "ame#" after the span is removed, leaving "!". The annotation sits between "#A" and
// "# end" without breaking the match, and its own paragraph is listed afterwards as "note".
TEST(MergeOfficeXml, ReplacesAcrossSpansInOpenDocuments)
{
    struct Case {
        const char* name;
        const char* body;
        WordFind find;
        const char* paragraphs;
        // OpenDocument collapses a run of white space into one blank, so the three blanks of "A
        // B" must be written as one plain blank and two text:s elements, and the tab as text:tab.
        // Reading turns them back into the same characters, which the paragraphs column checks.
        const char* rawContains;
    } cases[] = {
        {"split over a span", "<text:p>Dear <text:span text:style-name=\"T1\">#FN</text:span>ame#!</text:p>",
         Find("#fname#", "Ann"), "Dear Ann!", "<text:p>Dear <text:span text:style-name=\"T1\">Ann</text:span>!</text:p>"},
        {"heading", "<text:h text:outline-level=\"1\">#T#</text:h>", Find("#t#", "Title"), "Title", ">Title</text:h>"},
        {"blanks elements inside a wildcard span go",
         "<text:p>a #x<text:s text:c=\"3\"/>y# b</text:p>", Find("#*#", "", true), "a  b", "<text:p>a  b</text:p>"},
        {"runs of blanks in the value become blank elements", "<text:p>#N#</text:p>", Find("#n#", "A   B\tC"),
         "A   B\tC", "A <text:s/><text:s/>B<text:tab/>C"},
        {"annotation authors are not paragraph text",
         "<text:p>#A<office:annotation><dc:creator>#Bob</dc:creator><text:p>note</text:p></office:annotation># end</text:p>",
         Find("#a#", "x"), "x end|note", "<dc:creator>#Bob</dc:creator>"},
    };
    for (const Case& c : cases) {
        QString xml = kContentXml.arg(QString::fromUtf8(c.body));
        ReplaceInOfficeXml(xml, OfficeFormat::Odt, c.find);
        EXPECT_EQ(OfficeXmlParagraphs(xml, OfficeFormat::Odt).join(u'|'), QString::fromUtf8(c.paragraphs)) << c.name;
        EXPECT_TRUE(xml.contains(QString::fromUtf8(c.rawContains))) << c.name << "\n" << xml.toStdString();
    }
}

TEST(MergeOfficeXml, LeavesEverythingElseByteForByte)
{
    // Holds details that parsing and writing the markup anew would tend to change: single-quoted
    // attributes, a comment, a CR LF between paragraphs and a self-closed empty paragraph. "Hello
    // " also has a blank at its edge without xml:space, and must not gain the attribute because it
    // isn't part of a match.
    const QString before = W.arg(QStringLiteral(
        "<w:p w:rsidR=\"00A1\"><w:pPr><w:jc w:val='center'/></w:pPr><!-- note --><w:r><w:t>Hello </w:t></w:r>"
        "<w:r><w:rPr><w:i/></w:rPr><w:t>#Name#</w:t></w:r></w:p>\r\n  <w:p/>"));
    QString after = before;
    EXPECT_EQ(ReplaceInOfficeXml(after, OfficeFormat::Docx, Find("#NAME#", "Ann")), 1);
    // The expected text comes from a plain string replacement of the one w:t element, so any other
    // difference in the whole document fails the comparison.
    QString expected = before;
    expected.replace(QStringLiteral("<w:t>#Name#</w:t>"), QStringLiteral("<w:t>Ann</w:t>"));
    EXPECT_EQ(after, expected);

    // A search without a match must return 0 and hand the markup back unchanged.
    QString untouched = before;
    EXPECT_EQ(ReplaceInOfficeXml(untouched, OfficeFormat::Docx, Find("#other#", "x")), 0);
    EXPECT_EQ(untouched, before);
}

TEST(MergeOfficeXml, DamagedMarkupIsRefusedAndLeftAlone)
{
    // The three bodies have a w:t closed by the wrong end tag, an entity that XML doesn't define,
    // and a w:t that is still open when the wrapper's end tag for the body arrives. In each, #A#
    // stands before the damage, so a replacement that edited while it read would already have
    // changed the string when the error is thrown.
    for (const char* body : {"<w:p><w:r><w:t>#A#</w:r></w:p>", "<w:p><w:r><w:t>#A# &bogus;</w:t></w:r></w:p>",
                             "<w:p><w:r><w:t>#A#"}) {
        QString xml = W.arg(QString::fromUtf8(body));
        const QString before = xml;
        EXPECT_THROW(ReplaceInOfficeXml(xml, OfficeFormat::Docx, Find("#a#", "x")), AppError) << body;
        // The argument is changed in place, so the exception must leave it as it was; a caller
        // never gets half-replaced markup.
        EXPECT_EQ(xml, before);
    }
}

// A self-closed element has to leave the stack of open elements at once, whatever its namespace.
// If it stayed there, the next end tag would seem to close the wrong element and an intact
// document would be refused as damaged.
TEST(MergeOfficeXml, SelfClosedElementsOfEveryNamespaceAreClosed)
{
    const QString office = QStringLiteral("xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                                          "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\"");
    // Self-closed elements at several depths and in several namespaces. The a:graphicFrameLocks
    // element even declares its prefix on itself, so that declaration ends with the element, and
    // a:graphic has to declare it again. The empty a:blip has a separate end tag, which puts both
    // spellings side by side.
    const QString drawing = QStringLiteral(
        "<w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
        "<wp:extent cx=\"360045\" cy=\"360045\"/><wp:cNvGraphicFramePr><a:graphicFrameLocks "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
        "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData><pic:pic "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr><pic:cNvPicPr>"
        "<a:picLocks noChangeAspect=\"1\" noChangeArrowheads=\"1\"/></pic:cNvPicPr></pic:nvPicPr><pic:blipFill>"
        "<a:blip r:embed=\"rId2\"></a:blip><a:stretch><a:fillRect/></a:stretch></pic:blipFill></pic:pic>"
        "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>");
    struct Case {
        const char* name;
        OfficeFormat format;
        QString xml;
        // The styles row has no paragraph at all and so joins to an empty string. In the picture
        // row of the open document the frame adds no text, so the blank before it and the one
        // after it meet as "x  end".
        const char* paragraphs;  // after #a# became "x", joined by "|"
    } cases[] = {
        {"the styles of an open document", OfficeFormat::Odt,
         QStringLiteral("<office:document-styles %1><office:styles/></office:document-styles>").arg(office), ""},
        {"empty sections before the body", OfficeFormat::Odt,
         QStringLiteral("<office:document-content %1><office:scripts/><office:font-face-decls/>"
                        "<office:automatic-styles/><office:body><office:text><text:p>#A#</text:p></office:text>"
                        "</office:body></office:document-content>").arg(office),
         "x"},
        {"a picture inside an open document's paragraph", OfficeFormat::Odt,
         QStringLiteral("<office:document-content %1><office:body><office:text><text:p>#A# <draw:frame "
                        "draw:name=\"Logo\"><draw:image xlink:href=\"Pictures/logo.png\"/></draw:frame> end</text:p>"
                        "<text:p>after</text:p></office:text></office:body></office:document-content>").arg(office),
         "x  end|after"},
        {"a picture inside a word document's paragraph", OfficeFormat::Docx,
         W.arg(QStringLiteral("<w:p><w:r><w:t>#A#</w:t></w:r>%1<w:r><w:t xml:space=\"preserve\"> letterhead</w:t></w:r>"
                              "</w:p><w:p><w:r><w:t>after</w:t></w:r></w:p>").arg(drawing)),
         "x letterhead|after"},
    };
    for (const Case& c : cases) {
        QString xml = c.xml;
        // The exception is caught for each case, because one that escaped would end the test and
        // hide the results of the remaining rows.
        try {
            ReplaceInOfficeXml(xml, c.format, Find("#a#", "x"));
            EXPECT_EQ(OfficeXmlParagraphs(xml, c.format).join(u'|'), QString::fromUtf8(c.paragraphs)) << c.name;
        } catch (const AppError& e) {
            ADD_FAILURE() << c.name << ": " << e.description().toStdString();
        }
    }
    // Still refused: an end tag that closes what a self-closed element never opened.
    QString damaged = QStringLiteral("<office:document-styles %1><office:styles/></office:styles>"
                                     "</office:document-styles>").arg(office);
    // Reading alone must check the nesting, not just replacing. After the self-closed
    // office:styles the innermost open element is office:document-styles, so the end tag for
    // office:styles doesn't match it.
    EXPECT_THROW(OfficeXmlParagraphs(damaged, OfficeFormat::Odt), AppError);
}

// Runs each test in a closed environment: programs are looked up in an empty bin folder and
// spooled copies go into a run folder, both inside the test's own folder. A test that needs the
// office suite calls installOfficeSuite; without that call the desktop route is taken, even on a
// machine with a real suite installed.
class MergeDocumentTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        // The base class comes first because path(), used below, belongs to it.
        ProgramFolderTest::SetUp();
        m_oldPath = qgetenv("PATH");
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        QDir().mkpath(path(QStringLiteral("run")));
        QDir().mkpath(path(QStringLiteral("bin")));
        qputenv("XDG_RUNTIME_DIR", path(QStringLiteral("run")).toUtf8());
        // PATH is replaced, not extended, so nothing installed on the machine can be found through
        // it.
        qputenv("PATH", path(QStringLiteral("bin")).toUtf8());
    }
    void TearDown() override
    {
        // Environment variables belong to the whole process, so without this the tests that run
        // later would inherit the folders of this one.
        qputenv("PATH", m_oldPath);
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
        ProgramFolderTest::TearDown();
    }
    // Puts an executable "soffice" on the path; the process seam answers in its place.
    void installOfficeSuite()
    {
        const QString p = writeFile(QStringLiteral("bin/soffice"), "#!/bin/sh\nexit 0\n");
        // A search along PATH accepts only files with the execute bit, which a newly written file
        // doesn't normally have.
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

private:
    QByteArray m_oldPath, m_oldRuntime;
};

// The error number tells the two failures apart: 5174 for a path where no file exists, and 5792
// for a file that exists but can't be read as a document.
TEST_F(MergeDocumentTest, OpeningFailsClearlyForMissingAndForeignFiles)
{
    try {
        OfficeDocument::Load(path(QStringLiteral("none.docx")));
        // Reached only when Load returns normally. FAIL returns from the test function rather than
        // throwing, so the handler below doesn't catch it.
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 5174);
    }
    const QString text = writeFile(QStringLiteral("letter.docx"), "plain text, not a document");
    const QString zipOnly = path(QStringLiteral("other.odt"));
    // A valid archive without any document part. Together with the plain text file it shows that
    // neither the extension nor the zip format is enough to be accepted.
    WriteZip(zipOnly, {{QStringLiteral("readme.txt"), "x"}});
    for (const QString& p : {text, zipOnly}) {
        try {
            OfficeDocument::Load(p);
            FAIL() << p.toStdString();
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), 5792);
        }
    }
}

TEST_F(MergeDocumentTest, SavedCopyCarriesTheChangesAndTheOriginalStays)
{
    const QString original = path(QStringLiteral("letter.docx"));
    WriteDocx(original, QStringLiteral("<w:p><w:r><w:t>Dear #FName#</w:t></w:r></w:p>"),
              QStringLiteral("<w:p><w:r><w:t>Re: #fname#</w:t></w:r></w:p>"));
    const QByteArray before = readFile(original);

    auto doc = OfficeDocument::Load(original);
    // The count covers all text parts of the package: one match in the body and one in the header,
    // whose spelling differs only in case. The paragraphs then list the body before the header.
    EXPECT_EQ(doc->replaceAll(Find("#FNAME#", "Ann")), 2);
    EXPECT_EQ(doc->paragraphs(), (QStringList{"Dear Ann", "Re: Ann"}));
    const QString copy = path(QStringLiteral("copy.docx"));
    doc->saveCopyAs(copy);

    EXPECT_EQ(readFile(original), before);
    // The names are compared in order, so the copy must neither lose, add nor move an entry.
    EXPECT_EQ(ZipEntryNames(copy), ZipEntryNames(original));
    EXPECT_TRUE(ReadZipEntry(copy, QStringLiteral("word/document.xml")).contains("<w:t>Dear Ann</w:t>"));
    EXPECT_TRUE(ReadZipEntry(copy, QStringLiteral("word/header1.xml")).contains("<w:t>Re: Ann</w:t>"));
    EXPECT_EQ(ReadZipEntry(copy, QStringLiteral("word/media/image1.png")),
              ReadZipEntry(original, QStringLiteral("word/media/image1.png")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions. A merged letter holds personal
    // data, so only its owner may read or write the copy.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(OfficeDocument::Load(copy)->paragraphs(), (QStringList{"Dear Ann", "Re: Ann"}));
}

TEST_F(MergeDocumentTest, LettersWithAPictureOpenAndKeepTheirOtherPartsByteForByte)
{
    const QByteArray picture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR#FName#", 27);
    // This part is read as document text, since it has a paragraph, but it holds no placeholder
    // and must come back unchanged. Its empty sections are self-closed elements ahead of that
    // paragraph.
    const QByteArray odtStyles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\"><office:font-face-decls/>"
        "<office:styles/><office:automatic-styles/><office:master-styles><text:p>Page header</text:p></office:master-styles>"
        "</office:document-styles>";
    const QByteArray odtContent =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "office:version=\"1.3\"><office:scripts/><office:automatic-styles/><office:body><office:text><text:p><draw:frame "
        "draw:name=\"Logo\"><draw:image xlink:href=\"Pictures/logo.png\"/></draw:frame>Letterhead</text:p>"
        "<text:p>Dear #FName#,</text:p></office:text></office:body></office:document-content>";
    const QByteArray docxDocument = DocxBody(QStringLiteral(
        "<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
        "<wp:docPr id=\"1\" name=\"Logo\"/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
        "<a:graphicData><pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
        "<pic:cNvPicPr><a:picLocks noChangeAspect=\"1\" noChangeArrowheads=\"1\"/></pic:cNvPicPr></pic:nvPicPr>"
        "<pic:blipFill><a:blip r:embed=\"rId2\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
        "</w:drawing></w:r><w:r><w:t>Letterhead</w:t></w:r></w:p><w:p><w:r><w:t>Dear #FName#,</w:t></w:r></w:p>"));
    // Each case is a whole package, written entry by entry. The style name in word/styles.xml and
    // the picture bytes also contain #FName#, as decoys: they aren't document text, so replacing
    // there would change the count or the bytes compared below.
    struct Case {
        const char* file;
        ZipEntries entries;
        const char* merged;  // the part that changes
    } cases[] = {
        {"letter.odt",
         {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
          {QStringLiteral("content.xml"), odtContent},
          {QStringLiteral("styles.xml"), odtStyles},
          {QStringLiteral("Pictures/logo.png"), picture},
          {QStringLiteral("META-INF/manifest.xml"),
           "<?xml version=\"1.0\"?><manifest:manifest "
           "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"/>"}},
         "content.xml"},
        {"letter.docx",
         {{QStringLiteral("[Content_Types].xml"),
           "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"png\" ContentType=\"image/png\"/></Types>"},
          {QStringLiteral("word/document.xml"), docxDocument},
          {QStringLiteral("word/styles.xml"),
           "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:docDefaults/>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"#FName#\"/></w:style></w:styles>"},
          {QStringLiteral("word/_rels/document.xml.rels"),
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
           "Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
           "Target=\"media/image1.png\"/></Relationships>"},
          {QStringLiteral("word/media/image1.png"), picture}},
         "word/document.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString original = path(QString::fromUtf8(c.file));
        WriteZip(original, c.entries);
        // Declared outside the try block so that it's still in scope for the merge and the save
        // after loading has succeeded.
        std::unique_ptr<OfficeDocument> doc;
        try {
            doc = OfficeDocument::Load(original);
        } catch (const AppError& e) {
            ADD_FAILURE() << e.description().toStdString();
            // Goes on with the next format, as there is no document to work with here; the failure
            // is already recorded.
            continue;
        }
        // Exactly one match, in the letter's second paragraph. A higher count would mean that a
        // decoy had been replaced.
        EXPECT_EQ(doc->replaceAll(Find("#fname#", "Ann")), 1);
        const QString copy = path(QStringLiteral("merged-") + QString::fromUtf8(c.file));
        doc->saveCopyAs(copy);
        EXPECT_EQ(ZipEntryNames(copy), ZipEntryNames(original));
        // Only the part named in merged may differ. Every other entry is compared with the bytes
        // that went in, which also rules out a rewrite that keeps the meaning but changes the
        // form.
        for (const auto& [name, bytes] : c.entries) {
            if (name == QLatin1String(c.merged)) {
                EXPECT_TRUE(ReadZipEntry(copy, name).contains("Dear Ann,")) << ReadZipEntry(copy, name).toStdString();
            } else {
                EXPECT_EQ(ReadZipEntry(copy, name), bytes) << name.toStdString();
            }
        }
    }
}

// The OpenDocument package format wants the mimetype entry first, so that a program can recognise
// the file from its opening bytes. A copy that wrote its entries in another order could still open
// here and yet not be recognised elsewhere.
TEST_F(MergeDocumentTest, OpenDocumentCopyKeepsItsMimetypeFirst)
{
    const QString original = path(QStringLiteral("form.odt"));
    WriteOdt(original, QStringLiteral("<text:p>Patient: <text:span>#LN</text:span>ame#</text:p>"));
    auto doc = OfficeDocument::Load(original);
    EXPECT_EQ(doc->format(), OfficeFormat::Odt);
    doc->replaceAll(Find("#lname#", "Smith"));
    const QString copy = path(QStringLiteral("copy.odt"));
    doc->saveCopyAs(copy);
    // value(0) gives an empty string for an empty list, so a copy without entries fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(ZipEntryNames(copy).value(0), QStringLiteral("mimetype"));
    EXPECT_EQ(ReadZipEntry(copy, QStringLiteral("mimetype")), "application/vnd.oasis.opendocument.text");
    EXPECT_EQ(OfficeDocument::Load(copy)->paragraphs(), QStringList{"Patient: Smith"});
}

TEST_F(MergeDocumentTest, PrintsThroughTheOfficeSuiteOnTheActivePrinter)
{
    installOfficeSuite();
    FakeProcesses processes;
    QStringList printedTexts;
    // Stands in for the office suite and reads the file named by the last argument during the
    // call. The text has to be collected here, because the spooled copy is gone once PrintOut
    // returns.
    processes.onRun = [&](const QString&, const QStringList& args) {
        printedTexts << OfficeDocument::Load(args.last())->paragraphs().join(u'|');
        ProcessResult r;
        r.started = true;
        r.exitCode = 0;
        return r;
    };
    const QString original = path(QStringLiteral("letter.docx"));
    WriteDocx(original, QStringLiteral("<w:p><w:r><w:t>Dear #FName#</w:t></w:r></w:p>"));

    auto app = WordProcessors().Create(kWordApplicationClass);
    auto doc = app->OpenDocument(original);
    // Execute and PrintOut take no document, so the one to work on has to be selected first.
    app->Select(*doc);
    EXPECT_TRUE(app->Execute(Find("#fname#", "Ann"), wdReplaceAll));
    // Without an active printer the suite gets -p, which uses the default printer. After
    // SetActivePrinter the same call passes --pt and the printer's name, and the file still comes
    // last.
    app->PrintOut(false);
    app->SetActivePrinter(QStringLiteral("Front Desk"));
    app->PrintOut(false);

    // Stops the test on a wrong number of calls, since the lines below index both of them.
    ASSERT_EQ(processes.calls.size(), 2u);
    const QStringList first = processes.calls[0].arguments, second = processes.calls[1].arguments;
    EXPECT_EQ(QFileInfo(processes.calls[0].program).fileName(), QStringLiteral("soffice"));
    EXPECT_EQ(first.mid(0, 2), (QStringList{"--headless", "-p"}));
    EXPECT_EQ(second.mid(0, 3), (QStringList{"--headless", "--pt", "Front Desk"}));
    EXPECT_TRUE(QFileInfo(first.last()).isAbsolute());
    EXPECT_TRUE(first.last().startsWith(path(QStringLiteral("run/"))));
    EXPECT_FALSE(QFileInfo::exists(first.last())) << "the spooled copy is removed once printed";
    EXPECT_EQ(printedTexts, (QStringList{"Dear Ann", "Dear Ann"}));
    // The replacement was made in the open document in memory, so the file on disk still has its
    // placeholder after two printouts.
    EXPECT_EQ(OfficeDocument::Load(original)->paragraphs(), QStringList{"Dear #FName#"});

    // A suite that starts but ends with a non-zero exit code counts as a failed print and must
    // reach the caller as an error.
    processes.onRun = [](const QString&, const QStringList&) {
        ProcessResult r;
        r.started = true;
        r.exitCode = 1;
        r.output = "no such printer";
        return r;
    };
    EXPECT_THROW(app->PrintOut(false), AppError);
    // The document object is still held after Quit, so its methods can still be called; they must
    // throw rather than work on a closed application.
    app->Quit(false);
    EXPECT_THROW(doc->Close(false), AppError) << "a closed word processor answers with an error";
}

// No suite is installed here, so the bin folder on PATH is empty and PrintOut hands a copy to the
// desktop's handler instead.
TEST_F(MergeDocumentTest, WithoutOfficeSuiteTheCopyOpensWithTheDesktop)
{
    FakeProcesses processes;
    std::vector<QString> opened;
    const QString original = path(QStringLiteral("letter.odt"));
    WriteOdt(original, QStringLiteral("<text:p>#X#</text:p>"));
    auto app = WordProcessors().Create(QStringLiteral("word.application"));
    auto doc = app->OpenDocument(original);
    app->Select(*doc);
    app->Execute(Find("#x#", "merged"), wdReplaceAll);
    app->PrintOut(false);
    ASSERT_EQ(processes.calls.size(), 1u);
    EXPECT_EQ(processes.calls[0].kind, QStringLiteral("open"));
    // For a call of kind "open" the program field holds the path of the opened file.
    const QString copy = processes.calls[0].program;
    // Unlike the copy printed through the suite, this one must outlive PrintOut, because the
    // desktop's program may read it only after the call has returned.
    ASSERT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(OfficeDocument::Load(copy)->paragraphs(), QStringList{"merged"});

    // If the desktop can't open the copy, no other way to print is left, so PrintOut must throw
    // instead of returning quietly.
    processes.openResult = false;
    EXPECT_THROW(app->PrintOut(false), AppError);
    EXPECT_THROW(WordProcessors().Create(QStringLiteral("Other.Application")), AppError);
    // Asking for a running word processor gives null rather than an error, even though the one
    // made by Create above is still in scope.
    EXPECT_EQ(WordProcessors().GetRunning(kWordApplicationClass), nullptr);
}
