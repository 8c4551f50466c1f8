// Enrolment and outside-use reports: archives extracted by the system's
// 7-Zip, their texts, the refusals, the errors that reach the reader's exit,
// the print and the scrolling.
#include "tests/reconciliation/ViewerFixture.h"

#include "reconciliation/EnrolmentReports.h"
#include "reconciliation/frmEnrolSumm.h"
#include "tests/reconciliation/ZipWriter.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/FakeProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The name of the entry inside the archive. With ".ZIP" added it also names the archive, so the
// refusal cases can offer an entry that disagrees with the archive's own name.
const QString kEsName = QStringLiteral("LAB12ES.XML");
const QString kOuName = QStringLiteral("LAB12OU.XML");

// Builds a summary whose rendering is kEsText, so the two must change together. The member type
// goes in unescaped and must hold no markup characters. The second MEMBER-DTL has a status but
// neither type nor count, which gives the heading line "RE-ENROLLED MEMBERS"; the "&amp;" shows
// that entities are decoded.
QByteArray esXml(const QByteArray& memberType = "CAPITATED")
{
    return "<?xml version=\"1.0\"?>\n<REPORT><REPORT-DTL><REPORT-ID>ES01</REPORT-ID><REPORT-DATE>2024-01-31</REPORT-DATE>"
           "<REPORT-NAME>ENROLMENT SUMMARY</REPORT-NAME><REPORT-AS-OF-DATE>2024-01-30</REPORT-AS-OF-DATE></REPORT-DTL>"
           "<GROUP><GROUP-DTL><GROUP-ID>AB12</GROUP-ID><GROUP-TYPE>FHN</GROUP-TYPE><GROUP-NAME>Lee &amp; Park</GROUP-NAME></GROUP-DTL>"
           "<PROVIDER><PROVIDER-DTL><PROVIDER-NUMBER>123456</PROVIDER-NUMBER><PROVIDER-LAST-NAME>Lee</PROVIDER-LAST-NAME>"
           "<PROVIDER-FIRST-NAME>Ann</PROVIDER-FIRST-NAME><PROVIDER-MIDDLE-NAME>B</PROVIDER-MIDDLE-NAME></PROVIDER-DTL>"
           "<MEMBER-TOTAL>42</MEMBER-TOTAL>"
           "<MEMBER-DTL><MEMBER-TYPE>" + memberType + "</MEMBER-TYPE><MEMBER-COUNT>40</MEMBER-COUNT></MEMBER-DTL>"
           "<MEMBER-DTL><MEMBER-STATUS>RE-ENROLLED MEMBERS</MEMBER-STATUS></MEMBER-DTL>"
           "<MEMBER-DTL><MEMBER-TYPE>NEW</MEMBER-TYPE><MEMBER-COUNT>2</MEMBER-COUNT></MEMBER-DTL>"
           "</PROVIDER></GROUP></REPORT>\n";
}

// Labels with their colon fill 21 characters before the count: "Total Members:" is 14 and takes 7
// blanks, "CAPITATED:" is 10 and takes 11, "NEW:" is 4 and takes 17.
// LongTextsAreWrittenWholeFollowedByOneBlank tests the edge of that width.
const QString kEsText = QStringLiteral(
    "ENROLMENT SUMMARY\r\n"
    "\r\n"
    "Report ID        : ES01\r\n"
    "Report Date      : 2024-01-31\r\n"
    "Report As Of Date: 2024-01-30\r\n"
    "Confidential Health Information\r\n"
    "\r\n"
    "Group (FHN): AB12   - Lee & Park\r\n"
    "Physician  : 123456 - Lee, Ann B\r\n"
    "\r\n"
    "Total Members:       42\r\n"
    "\r\n"
    "CAPITATED:           40\r\n"
    "\r\n"
    "RE-ENROLLED MEMBERS\r\n"
    "NEW:                 2\r\n");

// Returns one service element to be joined with others by plain concatenation. The amount stays
// text throughout, so "33.70" must come out with its last zero.
QByteArray service(const QByteArray& date, const QByteArray& code, const QByteArray& description, const QByteArray& amount)
{
    return "<SERVICE-DTL1><SERVICE-DATE>" + date + "</SERVICE-DATE><SERVICE-CODE>" + code + "</SERVICE-CODE><SERVICE-DESCRIPTION>"
        + description + "</SERVICE-DESCRIPTION><SERVICE-AMOUNT>" + amount + "</SERVICE-AMOUNT></SERVICE-DTL1>";
}

// The birth date is fixed, and kOuText repeats it. Although the services stand first in the
// element, kOuText has the patient's name above them, so a reader that printed elements as they
// came would fail.
QByteArray patient(const QByteArray& health, const QByteArray& last, const QByteArray& first, const QByteArray& services)
{
    // The details after the services: the lines keep their own order.
    return "<PATIENT>" + services + "<PATIENT-DTL><PATIENT-HEALTH-NUMBER>" + health + "</PATIENT-HEALTH-NUMBER><PATIENT-LAST-NAME>"
        + last + "</PATIENT-LAST-NAME><PATIENT-FIRST-NAME>" + first + "</PATIENT-FIRST-NAME><PATIENT-BIRTHDATE>1970-05-06"
        "</PATIENT-BIRTHDATE></PATIENT-DTL></PATIENT>";
}

// Two groups: OLD1 has no provider, and AB12 has two. The given patients belong to the first
// provider only. The second has neither patients nor a middle name, which gives "Park, Jo " with
// its trailing blank and two empty lines in kOuText.
QByteArray ouXml(const QByteArray& patientsOfFirst)
{
    return "<?xml version=\"1.0\"?>\n<REPORT><REPORT-DTL><REPORT-ID>OU07</REPORT-ID><REPORT-DATE>2024-02-01</REPORT-DATE>"
           "<REPORT-NAME>OUTSIDE USE</REPORT-NAME><REPORT-PERIOD-START>2024-01-01</REPORT-PERIOD-START>"
           "<REPORT-PERIOD-END>2024-01-31</REPORT-PERIOD-END></REPORT-DTL>"
           "<GROUP><GROUP-DTL><GROUP-ID>OLD1</GROUP-ID><GROUP-TYPE>X</GROUP-TYPE><GROUP-NAME>Gone</GROUP-NAME></GROUP-DTL></GROUP>"
           "<GROUP><GROUP-DTL><GROUP-ID>AB12</GROUP-ID><GROUP-TYPE>FHN</GROUP-TYPE><GROUP-NAME>Lee &amp; Park</GROUP-NAME></GROUP-DTL>"
           "<PROVIDER><PROVIDER-DTL><PROVIDER-NUMBER>123456</PROVIDER-NUMBER><PROVIDER-LAST-NAME>Lee</PROVIDER-LAST-NAME>"
           "<PROVIDER-FIRST-NAME>Ann</PROVIDER-FIRST-NAME><PROVIDER-MIDDLE-NAME>B</PROVIDER-MIDDLE-NAME></PROVIDER-DTL>"
        + patientsOfFirst
        + "</PROVIDER><PROVIDER><PROVIDER-DTL><PROVIDER-NUMBER>654321</PROVIDER-NUMBER><PROVIDER-LAST-NAME>Park</PROVIDER-LAST-NAME>"
          "<PROVIDER-FIRST-NAME>Jo</PROVIDER-FIRST-NAME></PROVIDER-DTL></PROVIDER></GROUP></REPORT>\n";
}

// One patient with two services whose amounts differ in length, 33.70 and 6.75. Each is followed
// by five blanks in kOuText, so the amounts are neither aligned to the right nor filled to one
// width.
QByteArray ouPatients()
{
    return patient("1234567890", "Doe", "Jane",
                   service("2024-01-05", "A007A", "Intermediate assessment", "33.70")
                       + service("2024-01-09", "G365A", "Pap smear", "6.75"));
}

// Must stay above kOuText, which is built from it: objects of one source file are initialised in
// the order they are written. Its 76 characters equal the heading's length: 15 for the date, 10
// for the code, 45 for the description and 6 for "Amount".
const QString kRule = QString(76, QLatin1Char('='));
const QString kOuText = QStringLiteral(
    "OUTSIDE USE\r\n"
    "Report ID          : OU07\r\n"
    "Report Date        : 2024-02-01\r\n"
    "Report Period Start: 2024-01-01\r\n"
    "Report Period End  : 2024-01-31\r\n"
    "\r\n"
    "Group (FHN): AB12   - Lee & Park\r\n"
    "Physician  : 123456 - Lee, Ann B\r\n"
    "\r\n"
    "Patient Name      : Jane Doe\r\n"
    "Date of Birth     : 1970-05-06\r\n"
    "Health Card Number: 1234567890\r\n"
    "Date           Code      Description                                  Amount\r\n")
    + kRule + QStringLiteral("\r\n"
    "2024-01-05     A007A     Intermediate assessment                      33.70     \r\n"
    "2024-01-09     G365A     Pap smear                                    6.75     \r\n"
    "\r\n"
    "\r\n"
    "Physician  : 654321 - Park, Jo \r\n"
    "\r\n"
    "\r\n");

}  // namespace

// Reads archives as the window would and catches the report form at the moment it is shown. The
// form is gone once the reading returns, so the tests look at the copied text in shown, or check
// the living form through onReport.
class EnrolmentTest : public ViewerTest {
protected:
    void SetUp() override
    {
        // The base goes first, so that nothing it sets up can take the place of the runner
        // installed next.
        ViewerTest::SetUp();
        SetModalFormRunner([this](Form& form) {
            // Forms of other types pass uncounted. The counter rises before onReport runs, so a
            // test that finds reportsShown at 1 also knows that its checks on the form ran.
            if (auto* report = qobject_cast<frmEnrolSumm*>(&form)) {
                ++reportsShown;
                shown = report->DisplayText();
                if (onReport)
                    onReport(*report);
            }
        });
    }

    // Writes an archive into DownLoad/ and reads it as the reconciliation window would.
    LoadDataResult readArchive(const QString& fileName, const QByteArray& archive)
    {
        return load(writeRa(fileName, archive));
    }
    // Lists folders and hidden entries too. A working folder ".unzip-..." left behind by an
    // extraction would therefore break the exact comparisons made with this list.
    QStringList downloads() const { return QDir(path(QStringLiteral("DownLoad"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
    // Expects the extraction error on the window, the archive kept and nothing else written.
    void expectRefused(const QString& fileName, const char* what)
    {
        // The callers set reportsShown to 0 before each reading. A refusal still shows the report
        // form once, with the error text in place of a report.
        EXPECT_EQ(reportsShown, 1) << what;
        EXPECT_EQ(shown, kUnzipErrorText) << what;
        EXPECT_EQ(downloads(), QStringList{fileName}) << what;
    }

    int reportsShown = 0;
    QString shown;
    // Called while the form is being shown, when its scroll bars and sizes can be checked. Empty
    // unless a test sets it.
    std::function<void(frmEnrolSumm&)> onReport;
};

TEST_F(EnrolmentTest, AnEnrolmentSummaryShowsItsLinesDeletesTheArchiveAndKeepsTheXml)
{
    const LoadDataResult r = readArchive(kEsName + QStringLiteral(".ZIP"), ZipArchive({{kEsName, esXml()}}));
    EXPECT_EQ(r.kind, MinistryFileKind::Enrolment);
    EXPECT_EQ(reportsShown, 1);
    EXPECT_EQ(shown, kEsText);
    // The one comparison proves three things: the archive is deleted, the XML stays, and no
    // working folder is left beside it.
    EXPECT_EQ(downloads(), QStringList{kEsName});
    EXPECT_EQ(readFile(path(QStringLiteral("DownLoad/")) + kEsName), esXml());
    EXPECT_FALSE(IsLoaded<frmEnrolSumm>());
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(EnrolmentTest, AnOutsideUseReportListsTheLastGroupAndEveryProvider)
{
    // A name holding both "OU" and "ES" is an outside-use report.
    const QString name = QStringLiteral("LESOU12.XML");
    readArchive(name + QStringLiteral(".ZIP"), ZipArchive({{name, ouXml(ouPatients())}}));
    EXPECT_EQ(shown, kOuText);
    // OLD1 comes from the first of the two groups in ouXml, so its absence shows that the last
    // group replaces the earlier one.
    EXPECT_FALSE(shown.contains(QLatin1String("OLD1")));
    EXPECT_EQ(downloads(), QStringList{name});
}

TEST_F(EnrolmentTest, AMarkedNameKeepsItsMarksInTheArchivePathOnly)
{
    // Found without regard to case, as the window hands names over in capitals.
    const QString archive = QStringLiteral("!!lab12es.xml.zip");
    // The entry has neither the marks nor capitals, yet it is accepted for this archive. The file
    // left behind is LAB12ES.XML in capitals and without marks.
    readArchive(archive, ZipArchive({{QStringLiteral("lab12es.xml"), esXml()}}));
    EXPECT_EQ(shown, kEsText);
    EXPECT_EQ(downloads(), QStringList{kEsName});
}

TEST_F(EnrolmentTest, LongTextsAreWrittenWholeFollowedByOneBlank)
{
    // A type of 30 characters and its colon take 31, more than the 21 of the column, so the count
    // follows after one blank. With 20 characters the colon ends the column exactly and the count
    // follows with no blank at all.
    const QByteArray type(30, 'T');
    readArchive(kEsName + QStringLiteral(".ZIP"), ZipArchive({{kEsName, esXml(type)}}));
    EXPECT_TRUE(shown.contains(QString::fromLatin1(type) + QStringLiteral(": 40\r\n")));
    const QByteArray exact(20, 'X');
    // LAB12ES.XML is still in DownLoad from the reading before, so this also shows that newly
    // extracted text takes the place of an older file of that name.
    readArchive(kEsName + QStringLiteral(".ZIP"), ZipArchive({{kEsName, esXml(exact)}}));
    EXPECT_TRUE(shown.contains(QString::fromLatin1(exact) + QStringLiteral(":40\r\n")));

    // The description column holds 45 characters. These 50 are not cut: the amount moves right and
    // stands after one blank.
    const QByteArray description(50, 'D');
    readArchive(kOuName + QStringLiteral(".ZIP"),
                ZipArchive({{kOuName, ouXml(patient("1", "A", "B", service("2024-01-05", "A007A", description, "1.00")))}}));
    EXPECT_TRUE(shown.contains(QStringLiteral("2024-01-05     A007A     ") + QString::fromLatin1(description) + QStringLiteral(" 1.00     \r\n")));
    EXPECT_EQ(reportsShown, 3);
}

TEST_F(EnrolmentTest, ArchivesThatCannotBeExtractedSafelyAreRefusedAndKept)
{
    const QByteArray good = ZipArchive({{kEsName, esXml()}});
    struct Case {
        const char* what;
        QByteArray archive;
    };
    // Each archive fails for one reason: it cannot be read, it does not hold exactly one entry, or
    // its entry has another name than LAB12ES.XML. The name "..LAB12ES.XML" climbs to no folder
    // but is still a different name. Half an archive lacks the directory that a ZIP file keeps at
    // its end.
    const Case cases[] = {
        {"not a zip", "This is not an archive at all.\r\n"},
        {"truncated", good.left(good.size() / 2)},
        {"a second entry", ZipArchive({{kEsName, esXml()}, {QStringLiteral("OTHER.XML"), "<a/>"}})},
        {"another name", ZipArchive({{QStringLiteral("LAB99ES.XML"), esXml()}})},
        {"a parent folder", ZipArchive({{QStringLiteral("../") + kEsName, esXml()}})},
        {"a dot-dot name", ZipArchive({{QStringLiteral("..") + kEsName, esXml()}})},
        {"an absolute name", ZipArchive({{path(QStringLiteral("Elsewhere/")) + kEsName, esXml()}})},
        {"a backslash", ZipArchive({{QStringLiteral("sub\\") + kEsName, esXml()}})},
        {"a folder entry", ZipArchive({{kEsName + QLatin1Char('/'), QByteArray()}})},
        {"empty", ZipArchive({})},
    };
    const QString archive = kEsName + QStringLiteral(".ZIP");
    for (const Case& c : cases) {
        reportsShown = 0;
        shown.clear();
        // A refused archive is kept, so the one of the case before has to go before the next is
        // written.
        QFile::remove(path(QStringLiteral("DownLoad/")) + archive);
        readArchive(archive, c.archive);
        expectRefused(archive, c.what);
        EXPECT_EQ(readFile(path(QStringLiteral("DownLoad/")) + archive), c.archive) << c.what;
        // DownLoad's parent is where the "../" entry would have landed, and Elsewhere is where the
        // absolute one would. Neither may exist after a refusal.
        EXPECT_FALSE(QFileInfo::exists(path(kEsName))) << c.what;
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Elsewhere")))) << c.what;
    }
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(EnrolmentTest, SevenZipFailuresGiveTheErrorText)
{
    const QString archive = kEsName + QStringLiteral(".ZIP");
    const QByteArray zip = ZipArchive({{kEsName, esXml()}});
    // The listing the fake hands back when it is to look acceptable: the expected path, not a
    // folder, 10 bytes.
    const QString listing = QStringLiteral("Path = ") + kEsName + QStringLiteral("\nFolder = -\nSize = 10\n");
    struct Case {
        const char* what;
        ProcessResult list, extract;
        QString listed;
    };
    // The values of a result are whether it started, whether it timed out, its exit code and its
    // output. For "too large", chopped(3) takes "10" and the line end off the listing, and the
    // size becomes 52428801, which is 50 x 1024 x 1024 + 1. In the last case 7-Zip reports success
    // but writes no file, so the exit code alone does not satisfy the reader.
    const Case cases[] = {
        {"not started", ProcessResult{false, false, -1, {}}, {}, {}},
        {"listing fails", ProcessResult{true, false, 2, {}}, {}, {}},
        {"listing times out", ProcessResult{true, true, -1, {}}, {}, listing},
        {"too large", ProcessResult{true, false, 0, {}}, {}, listing.chopped(3) + QStringLiteral("52428801\n")},
        {"extraction fails", ProcessResult{true, false, 0, {}}, ProcessResult{true, false, 2, {}}, listing},
        {"extracts nothing", ProcessResult{true, false, 0, {}}, ProcessResult{true, false, 0, {}}, listing},
    };
    for (const Case& c : cases) {
        // New for each case, so calls holds only the runs of this reading.
        FakeProcesses processes;
        processes.onRun = [&c](const QString&, const QStringList& args) {
            // The first argument tells the listing ("l") from the extraction. Cases that must stop
            // at the listing leave extract at its default.
            ProcessResult r = args.value(0) == QLatin1String("l") ? c.list : c.extract;
            if (args.value(0) == QLatin1String("l"))
                r.output = c.listed.toLatin1();
            return r;
        };
        reportsShown = 0;
        readArchive(archive, zip);
        expectRefused(archive, c.what);
        ASSERT_FALSE(processes.calls.empty()) << c.what;
        EXPECT_TRUE(processes.calls.front().program.endsWith(QLatin1String("/7zz"))) << c.what;
        const QString archivePath = path(QStringLiteral("DownLoad/")) + archive;
        // "-tzip" fixes the archive type instead of letting 7-Zip detect it, "-slt" gives the
        // "Path = " lines, and "--" ends the switches, so the path after it cannot be read as one.
        EXPECT_EQ(processes.calls.front().arguments,
                  (QStringList{QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-ba"), QStringLiteral("-tzip"),
                               QStringLiteral("--"), archivePath}))
            << c.what;
        // Only cases whose listing was accepted get this far. The extraction goes into a hidden
        // folder of its own inside DownLoad, and expectRefused has already shown that the folder
        // is removed after a failure.
        if (processes.calls.size() > 1) {
            const QStringList x = processes.calls[1].arguments;
            ASSERT_EQ(x.size(), 5) << c.what;
            EXPECT_EQ(x[0], QStringLiteral("x"));
            EXPECT_TRUE(x[1].startsWith(QStringLiteral("-o") + path(QStringLiteral("DownLoad/.unzip-")))) << c.what;
            EXPECT_EQ(x.mid(2), (QStringList{QStringLiteral("-y"), QStringLiteral("--"), archivePath})) << c.what;
        }
    }
}

TEST_F(EnrolmentTest, ANameOfNeitherKindIsNotRecognised)
{
    const QString name = QStringLiteral("LAB12XX.XML");
    readArchive(name + QStringLiteral(".ZIP"), ZipArchive({{name, esXml()}}));
    // The message appears in the report form itself, not in a dialog. The XML inside is a valid
    // summary, so the refusal comes from the name alone.
    EXPECT_EQ(shown, QStringLiteral("Corvantile does not Recognize this File Format."));
    EXPECT_TRUE(downloads().contains(name + QStringLiteral(".ZIP")));
}

TEST_F(EnrolmentTest, ReportsThatCannotBeReadReachTheReadersErrorExit)
{
    // Well-formed XML that lacks one element the report needs, which must be told apart from XML
    // that cannot be parsed.
    QByteArray noTotal = esXml();
    noTotal.replace("<MEMBER-TOTAL>42</MEMBER-TOTAL>", "");
    struct Case {
        const char* what;
        QString name;
        QByteArray xml;
        long number;
        QString inMessage;
    };
    const Case cases[] = {
        {"a missing element", kEsName, noTotal, kErrMissingElement, QStringLiteral("MEMBER-TOTAL")},
        {"bad summary", kEsName, "<REPORT><REPORT-ID>1</REPORT-ID>\n<oops></REPORT>", kErrXmlParse, QStringLiteral("line 2")},
        {"bad outside use", kOuName, "<REPORT>\n\n<GROUP></REPORT>", kErrXmlParse, QStringLiteral("line 3")},
    };
    for (const Case& c : cases) {
        ErrorRecorder errors;
        reportsShown = 0;
        const QString archive = c.name + QStringLiteral(".ZIP");
        readArchive(archive, ZipArchive({{c.name, c.xml}}));
        EXPECT_EQ(reportsShown, 0) << c.what;
        ASSERT_EQ(errors.reports.size(), 1u) << c.what;
        EXPECT_EQ(errors.last().number, c.number) << c.what;
        EXPECT_TRUE(errors.last().message.contains(c.inMessage)) << c.what << " " << errors.last().message.toStdString();
        EXPECT_TRUE(errors.last().details.startsWith(QStringLiteral("LoadData"))) << c.what;
        EXPECT_TRUE(downloads().contains(archive)) << c.what;
        EXPECT_FALSE(IsLoaded<frmEnrolSumm>()) << c.what;
        // The archive is kept after an error, and two cases use the same name, so it is removed
        // between them.
        QFile::remove(path(QStringLiteral("DownLoad/")) + archive);
    }
}

TEST_F(EnrolmentTest, ThePrintHasEveryLineAndALastEmptyRow)
{
    // The form is created without being shown, so the runner never sees it, and the test itself
    // has to unload it at the end.
    frmEnrolSumm& f = FormInstance<frmEnrolSumm>();
    // The line end after "Total" starts a fourth, empty row, printed as a single blank. The second
    // print below has no line end and so no such row.
    f.PrintXML(QStringLiteral("Group (FHN): AB12   - Lee & Park\r\n\r\nTotal\r\n"));
    const RecordedDocument& doc = recorder->lastDocument();
    EXPECT_TRUE(doc.ended);
    EXPECT_EQ(doc.title, "Patient Enrollment") << "what a PDF file of it is named by";
    ASSERT_EQ(doc.pages.size(), 1u);
    // Every row, an empty one as a blank, between the page number and the footer.
    EXPECT_EQ(doc.pages[0].texts().join(QLatin1Char('|')).toStdString(),
              "Page 1|Group (FHN): AB12   - Lee & Park| |Total| |Printed by: Corvantile/Pellorand");
    recorder->clear();
    f.PrintXML(QStringLiteral("Total"));
    EXPECT_EQ(recorder->lastDocument().pages[0].texts().join(QLatin1Char('|')).toStdString(), "Page 1|Total|Printed by: Corvantile/Pellorand");
    UnloadForm<frmEnrolSumm>();
}

TEST_F(EnrolmentTest, TheBarsScrollDownToTheLastLineOfALongReport)
{
    QByteArray patients;
    // 120 patients under one provider make the text much longer than the view. Their numbered
    // names let the last one, P119, be looked for at the end.
    for (int i = 0; i < 120; ++i)
        patients += patient(QByteArray::number(1000000000 + i), "Doe", "P" + QByteArray::number(i),
                            service("2024-01-05", "A007A", "Intermediate assessment", "33.70"));
    onReport = [](frmEnrolSumm& f) {
        // One step of the bar is 200 twips, so 150 steps make the 30000 twips. A report this long
        // has to raise the maximum above that.
        ASSERT_GT(f.VScroll1.maximum(), 150);  // beyond the design's 30000 twips
        f.VScroll1.setValue(f.VScroll1.maximum());
        // Scrolling moves the label up inside the picture, so its y is negative here. Adding the
        // height its text needs gives the place of the last line.
        const int bottom = f.Display.y() + f.Display.sizeHint().height();
        // The end of the text is inside the view, less than a step above its bottom.
        EXPECT_LE(bottom, f.Picture1.height());
        // One step of 200 twips is the most that may be left empty under the text; the extra pixel
        // allows for rounding.
        EXPECT_GT(bottom, f.Picture1.height() - TwipsToPixels(200) - 1);
        EXPECT_GE(f.Display.height(), f.Display.sizeHint().height());
        f.HScroll1.setValue(f.HScroll1.maximum());
        EXPECT_LE(f.Display.x() + f.Display.sizeHint().width(), f.Picture1.width());
    };
    readArchive(kOuName + QStringLiteral(".ZIP"), ZipArchive({{kOuName, ouXml(patients)}}));
    EXPECT_EQ(reportsShown, 1);
    EXPECT_TRUE(shown.contains(QStringLiteral("Patient Name      : P119 Doe")));
}
