/*
 * Checks the PDF printer in three ways: its measurements against the default printer metrics, a
 * whole report read back as text, and what is left on disk when a job has no pages or is never
 * finished. A test makes a PDF device for a path in the fixture's folder and either uses it
 * directly or puts it in PrnDC for the print helpers. The file is looked at after the job has
 * ended or its device is gone.
 */
#include "tests/printing/PrintFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

class PrintPdfTest : public PrintFixture {
protected:
    // One sample report: the remittance advice columns, 120 rows, a total line.
    static void PrintSampleReport()
    {
        // The caller must have put a device in PrnDC before this runs. The nine column widths add
        // up to 1000 units.
        PrnPageNumbers = true;
        PrnHeaderOnEachPage = true;
        BeginPrint(QStringLiteral("Sample"));
        PrnTitle = QStringLiteral("Remittance Advice Report - Print Date: 2024/01/15");
        PrnSubtitle = QStringLiteral("Dr. Example (012345)");
        const struct { const char* header; long width; long align; } columns[] = {
            {"Account", 110, 0}, {"Health Num.", 130, 0}, {"V.", 60, 0}, {"Name", 200, 0}, {"Code", 80, 0},
            {"Date", 120, 1}, {"Billed", 120, 1}, {"Paid", 120, 1}, {"Exp.", 60, 1}};
        for (const auto& c : columns)
            AddColumn(QString::fromLatin1(c.header), c.width, c.align);
        // The rows vary on purpose: every seventh has a long name and every fifth is paid 0.00
        // with code I2. Row 35 has both, with account 10000035, day 8 and 38.00 billed.
        for (int i = 1; i <= 120; ++i)
            PrintRow(QStringLiteral("%1\t%2\tAB\t%3\tA007A\t2024/01/%4\t%5.00\t%6.00\t%7\t")
                         .arg(10000000 + i)
                         .arg(1234567890LL + i)
                         .arg(i % 7 == 0 ? QStringLiteral("Longname-Withhyphens, Bartholomew Alexander") : QStringLiteral("Smith, Jane"))
                         .arg(1 + i % 28)
                         .arg(33 + i % 10)
                         .arg(i % 5 == 0 ? 0 : 33 + i % 10)
                         .arg(i % 5 == 0 ? QStringLiteral("I2") : QString()));
        PrintRule(PrnRuleHeight);
        PrintText(QStringLiteral("Total Records: 120"), 0, 0);
        EndPrint();
    }
};

TEST_F(PrintPdfTest, PdfDeviceMeasuresLikeTheRecorderAndDrawsRealFonts)
{
    auto pdf = CreatePdfPrinterDC(path(QStringLiteral("m.pdf")));
    EXPECT_EQ(pdf->metrics(), PrinterMetrics()) << "letter at 600 dpi";
    PdfPageSetup border;
    // A quarter inch at 600 dpi is 150 pixels, taken off on both sides: 5100 - 300 = 4800, with
    // the printable area starting at 150.
    border.unprintableInches = 0.25;
    auto bordered = CreatePdfPrinterDC(path(QStringLiteral("b.pdf")), border);
    EXPECT_EQ(bordered->metrics().horzRes, 5100 - 300);
    EXPECT_EQ(bordered->metrics().physicalOffsetX, 150);
    pdf->setOrientation(vbPRORLandscape);
    EXPECT_EQ(pdf->metrics().horzRes, 6600);

    // A 102-pixel cell of Arial (Liberation Sans): text is measured before any page.
    PrinterFont font;
    font.height = 102;
    pdf->selectFont(font);
    const QSize xy = pdf->textExtent(QStringLiteral("Xy"));
    EXPECT_NEAR(xy.height(), 102, 1);
    EXPECT_GT(pdf->textExtent(QStringLiteral("WWWW")).width(), pdf->textExtent(QStringLiteral("iiii")).width());
    // A positive height is the whole cell and a negative one the characters alone, so 88 here
    // measures about 100, close to the 102 cell above.
    font.height = -88;   // the character height of the same font
    pdf->selectFont(font);
    EXPECT_NEAR(pdf->textExtent(QStringLiteral("Xy")).height(), 100, 3);
}

TEST_F(PrintPdfTest, SampleReportToPdfReadsBackPageByPage)
{
    const QString file = path(QStringLiteral("sample.pdf"));
    PrnDC = CreatePdfPrinterDC(file);
    PrintSampleReport();
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(readFile(file).startsWith("%PDF"));

    const QString text = PdfText(file);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) is needed";
    // pdftotext ends a page with a form feed; skipping empty parts keeps the last one from
    // counting as another page.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 1")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Remittance Advice Report")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Page 2")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Health Num."))) << "headers on each page";
    for (const QString& p : pages)
        EXPECT_TRUE(p.contains(QStringLiteral("Printed by: Corvantile/Pellorand")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Total Records: 120")));

    // Left for a person to look at when asked for.
    const QString keep = qEnvironmentVariable("CV_PRINT_SAMPLE_DIR");
    if (!keep.isEmpty()) {
        // QFile::copy does not overwrite, so a sample left by an earlier run has to go first.
        QFile::remove(keep + QStringLiteral("/sample.pdf"));
        QFile::copy(file, keep + QStringLiteral("/sample.pdf"));
    }
}

TEST_F(PrintPdfTest, AnEmptyJobLeavesNoFileAndAFailedOneKeepsTheOldFile)
{
    const QString file = path(QStringLiteral("empty.pdf"));
    PrnDC = CreatePdfPrinterDC(file);
    // No page is opened between begin and end, and such a job must not leave an empty file behind.
    BeginPrint(QString());
    EndPrint();
    EXPECT_FALSE(QFileInfo::exists(file));

    const QString old = writeFile(QStringLiteral("old.pdf"), "earlier report");
    {
        // The inner block ends the device's life without an end of the document, and the earlier
        // content must survive that.
        auto dc = CreatePdfPrinterDC(old);
        dc->startDoc(QStringLiteral("never finished"));
        dc->startPage();
        dc->textOut(0, 0, QStringLiteral("half"));
    }   // dropped before EndDoc
    EXPECT_EQ(readFile(old), QByteArray("earlier report"));
}
