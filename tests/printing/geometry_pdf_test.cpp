// The page-geometry engine on a real PDF device: real fonts measure the
// wrapping, and the page comes out readable.
#include "platform/Process.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrintNew.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Waits.h"

namespace {

class GeometryPdfTest : public ProgramFolderTest {};

TEST_F(GeometryPdfTest, ClaimLikeDocumentPrintsItsTablesOnPaper)
{
    PdfPageSetup setup;
    // A quarter inch on each side that the device cannot print on, so the origin differs from the
    // plain margin.
    setup.unprintableInches = 0.25;
    const QString file = path(QStringLiteral("claim.pdf"));
    auto pdf = CreatePdfPrinterDC(file, setup);

    LayoutSetMargins(0.5);
    LayPadLeft = LayPadRight = 0.04;
    LayPadTop = LayPadBottom = 0.02;
    LayPageBorder = false;
    LayHeaderHLines = LayHeaderVLines = LayRowHLines = LayRowVLines = true;
    LayBodyFont = LayoutFontObject();
    LayHeaderFont = LayoutFontObject();
    LayBodyFont.Name = LayHeaderFont.Name = QStringLiteral("Arial");

    LayoutBeginDoc(pdf);
    // The margin of half an inch is 300 pixels at 600 dpi. Device coordinates start at the
    // printable area, 150 pixels in, so the origin is the difference.
    EXPECT_EQ(LayOriginX, 300 - 150);
    LayoutClearColumns();
    LayoutAddColumn(2, QStringLiteral("Field"));
    LayoutAddColumn(5.5, QStringLiteral("Value"));
    LayoutNewPage();
    LayoutPrintRow(QStringLiteral("Patient\tSMITH, JANE"));
    LayoutPrintRow(QStringLiteral("Diagnosis note\tA note long enough that it has to wrap onto a second line inside "
                                  "its cell, because the value column is only five and a half inches wide."));
    // A second table with other columns starts on the same page, so its header row is asked for
    // here. On later pages the engine has to repeat it.
    LayoutClearColumns();
    LayoutAddColumn(1, QStringLiteral("Code"));
    LayoutAddColumn(1, QStringLiteral("Date"));
    LayoutAddColumn(1, QStringLiteral("Fee"), 1);
    LayoutPrintHeaderRow();
    // Row numbers run from 101 to 300, so A300A in the text proves that the last row was printed.
    // The fees differ from row to row: the first is 31.00 and the last 32.00.
    for (int i = 1; i <= 200; ++i)
        LayoutPrintRow(QStringLiteral("A%1A\t2024/01/15\t%2.00").arg(100 + i, 3, 10, QLatin1Char('0')).arg(30 + i % 9));
    LayoutEndPage();
    LayoutEndDoc();

    // Reads the file back as text in its page layout, with the dash sending it to standard output.
    const ProcessResult r = Processes().run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}, kGenerousWaitMs);
    ASSERT_TRUE(r.started) << "pdftotext (poppler-utils) is needed";
    const QString text = QString::fromUtf8(r.output);
    EXPECT_TRUE(text.contains(QLatin1String("SMITH, JANE")));
    EXPECT_TRUE(text.contains(QLatin1String("A300A")));
    EXPECT_TRUE(text.contains(QLatin1String("Printed by: Corvantile/Pellorand")));
    // The long note wrapped: its end stands on a line of its own.
    const QString noteEnd = QStringLiteral("five and a half inches wide.");
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("Diagnosis note"))) {
            // If the note had not wrapped, its beginning and its end would share this line.
            EXPECT_FALSE(line.contains(noteEnd));
        }
    }
    // Wrapping must not lose the end of the note, which the loop above would not notice.
    EXPECT_TRUE(text.contains(noteEnd));
    // 200 rows do not fit one page; every page repeats the header row of the table in hand.
    QStringList pages = text.split(QLatin1Char('\f'));
    // A form feed also follows the last page and leaves an empty piece after the split. It is
    // dropped, or the checks below would treat it as a page without a header.
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    EXPECT_GE(pages.size(), 3);
    // Holds for the first page too, because the second table begins there below the first.
    for (const QString& page : pages) {
        EXPECT_TRUE(page.contains(QLatin1String("Code")) && page.contains(QLatin1String("Fee")));
        EXPECT_TRUE(page.contains(QLatin1String("Printed by: Corvantile/Pellorand")));
    }
}

}  // namespace
