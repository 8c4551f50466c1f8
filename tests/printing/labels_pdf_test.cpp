// Office jobs on paper after a label on the backup label printer: the sheet
// of mailing labels and an envelope come out on the office's letter page,
// upright, with the footer off the labels.
#include "platform/Process.h"
#include "printing/AddressLabels.h"
#include "tests/printing/labels_fixture.h"
#include "tests/support/Waits.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Prints to a real PDF in place of the office recorder and reads the result back with the poppler
// tools. Each test first sends a label to the backup label printer, then an office job, so that
// page settings carried over from the label would show in the PDF. The page size comes from
// pdfinfo and the word positions from pdftotext, both in points with y growing down the page. The
// positions are then compared with places worked out in inches times 72.
class LabelPdfTest : public LabelTest {
protected:
    void SetUp() override
    {
        LabelTest::SetUp();
        pdf = CreatePdfPrinterDC(path(QStringLiteral("office.pdf")), PdfPageSetup(), QStringLiteral("Office Laser"));
        // The base fixture's printers are released first. Plain assignment would build the new set
        // while the old one still existed, so the two scopes would overlap.
        installed.reset();
        installed = std::make_unique<ScopedInstalledPrinters>(
            std::vector<InstalledPrinter>{InstalledPrinter(QStringLiteral("Office Laser"), pdf),
                                          InstalledPrinter(QStringLiteral("LabelWriter 450"), labelPrinter)},
            0);
        setOption(QStringLiteral("Options"), QStringLiteral("SkipDymoSoftware"), QStringLiteral("1"));
        setOption(QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"), QStringLiteral("LabelWriter 450"));
        setSwitches({});
        openDatabase({"Create Table patients (PatientID Long, FName Text(30), LName Text(30), Address Text(50), "
                      "City Text(30), Province Text(2), PostalCode Text(10))"});
        // Thirty patients fill three columns of ten rows exactly, which puts First30 in the bottom
        // right label.
        for (int id = 1; id <= 30; ++id)
            gMainDb->Execute(QStringLiteral("Insert Into patients Values (%1, 'First%1', 'Last%1', '%1 Main St', "
                                            "'Toronto', 'ON', 'M5V 1A1')")
                                 .arg(id),
                             dao::dbFailOnError);
    }
    void TearDown() override
    {
        // The printer list holds its own handle to the PDF printer, so the list goes first and the
        // reset after it drops the fixture's handle. The base tear-down resets the list again,
        // which does nothing on an empty pointer.
        installed.reset();
        pdf.reset();
        LabelTest::TearDown();
    }

    void backupLabel()
    {
        gAddressLabelType = 0;
        PrintAddressLabel(QStringLiteral("Ann Smith"), QStringLiteral("12 Main St"), QString(),
                          QStringLiteral("Toronto, ON"), QStringLiteral("M5V 1A1"), QString());
        // Shows that the label really went to the label printer. A fatal failure here returns from
        // this helper only; the calling test carries on.
        ASSERT_FALSE(labelPrinter->documents().empty());
    }
    static QString Run(const QString& program, const QStringList& args)
    {
        const ProcessResult r = Processes().run(program, args, kGenerousWaitMs);
        // A tool that is not installed and one that exits with an error both give an empty text,
        // which then matches no pattern in the callers.
        return r.started && r.exitCode == 0 ? QString::fromUtf8(r.output) : QString();
    }
    // The office's letter page, upright: 612 by 792 points.
    static void expectUprightLetter(const QString& file)
    {
        ASSERT_TRUE(QFile::exists(file));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+ x [0-9.]+) pts"))
                .match(Run(QStringLiteral("pdfinfo"), {file}));
        ASSERT_TRUE(m.hasMatch()) << "pdfinfo (poppler-utils) is needed";
        EXPECT_EQ(m.captured(1), "612 x 792");
    }
    // The words of the first page with their top and bottom, in points.
    struct Word {
        QString text;
        double xMin, yMin, xMax, yMax;
    };
    // Reads page one only, written to standard output by the closing "-". The text is the fifth
    // capture but the first field of Word, hence the order below. If pdftotext fails the list is
    // empty, and the tests stop at their first look-up.
    static std::vector<Word> Words(const QString& file)
    {
        std::vector<Word> words;
        const QString html = Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                              QStringLiteral("1"), QStringLiteral("-l"),
                                                              QStringLiteral("1"), file, QStringLiteral("-")});
        static const QRegularExpression word(QStringLiteral(
            "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
        for (auto it = word.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                             m.captured(3).toDouble(), m.captured(4).toDouble()});
        }
        return words;
    }

    std::shared_ptr<PrinterDC> pdf;
};

TEST_F(LabelPdfTest, MailingSheetAfterABackupLabelIsUprightWithTheFooterUnderTheLabels)
{
    backupLabel();
    PrintMailingLabels(QStringLiteral("Select * From patients Order By PatientID"));
    const QString file = path(QStringLiteral("office.pdf"));
    expectUprightLetter(file);

    const std::vector<Word> words = Words(file);
    ASSERT_FALSE(words.empty());
    // The word "Printed" marks the footer line, and its top edge divides the footer from the
    // labels.
    const auto printed = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == "Printed"; });
    ASSERT_NE(printed, words.end());
    double lowestLabelWord = 0;
    // Words starting more than 2 points above the footer count as label text. The margin keeps the
    // footer's other words, whose tops may differ slightly, out of the maximum.
    for (const Word& w : words)
        if (w.yMin < printed->yMin - 2)
            lowestLabelWord = std::max(lowestLabelWord, w.yMax);
    // Ten rows end 10.5 inches down, at 756 points of the page's 792; the footer may start at 755
    // or lower.
    EXPECT_GE(printed->yMin, 10.5 * 72 - 1) << "under the tenth row";
    EXPECT_LE(lowestLabelWord, 10.5 * 72);
    // The thirtieth label sits at its place in the third column of the tenth row.
    const auto last = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == "First30"; });
    ASSERT_NE(last, words.end());
    // Two column steps of 2.78125 inches plus a 0.15625 inch indent make 5.71875 inches, or 411.75
    // points.
    EXPECT_NEAR(last->xMin, (2 * 2.78125 + 0.15625) * 72, 1.5);
    // The tenth row starts at 9.5 inches, 684 points; 4 points either way allow for the space
    // above the letters.
    EXPECT_NEAR(last->yMin, 9.5 * 72, 4);
}

TEST_F(LabelPdfTest, EnvelopeAfterABackupLabelIsOnTheUprightPage)
{
    backupLabel();
    gAddressLabelType = 2;
    PrintAddressLabel(QStringLiteral("Bob Jones"), QStringLiteral("1 Elm St"), QString(), QStringLiteral("Toronto, ON"),
                      QStringLiteral("M5V 1A1"), QString());
    const QString file = path(QStringLiteral("office.pdf"));
    expectUprightLetter(file);
    // The address runs down the page from 2 inches across and 5 inches down.
    const std::vector<Word> words = Words(file);
    // Only the first name is looked up: it is enough to give the place and the direction of the
    // address.
    const auto bob = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == "Bob"; });
    ASSERT_NE(bob, words.end());
    EXPECT_GT(bob->yMin, 5 * 72 - 2);
    // A three-letter word set across the page is wider than tall, so a box taller than wide shows
    // that the text was turned while the page stayed upright.
    EXPECT_GT(bob->yMax - bob->yMin, bob->xMax - bob->xMin) << "turned: taller than wide";
    EXPECT_LT(bob->xMax, 2 * 72 + 2);
}

}  // namespace
