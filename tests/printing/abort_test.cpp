/*
 * Aborts a half-done job in each of the two print engines and checks that no PDF remains. Each
 * test then runs a complete job, to show that the engine can be used again. Report jobs print to
 * whatever PrnDC holds, and since an abort clears it, it is set anew before each job; the geometry
 * engine is given its device when the document begins.
 */
#include "printing/modPrintNew.h"
#include "tests/printing/PrintFixture.h"

#include <QFileInfo>

// A job that failed half-way is thrown away: nothing reaches paper or file.
class AbortPrintTest : public PrintFixture {};

TEST_F(AbortPrintTest, AnAbortedReportLeavesNoPdfAndTheEngineReadyForTheNext)
{
    const QString file = path(QStringLiteral("half.pdf"));
    PrnDC = CreatePdfPrinterDC(file);
    BeginPrint(QStringLiteral("Half"));
    NewPage();
    PrintText(QStringLiteral("Drawn before the failure"));
    AbortPrint();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(PrnDC);

    // The same failure on the recording device, which shows the calls made and not just the
    // missing file.
    PrnDC = recorder;
    BeginPrint(QStringLiteral("Half"));
    NewPage();
    PrintText(QStringLiteral("x"));
    AbortPrint();
    EXPECT_TRUE(doc().aborted);
    EXPECT_FALSE(doc().ended);
    EXPECT_EQ(recorder->calls().last(), "AbortDoc");
    AbortPrint();   // no job open: nothing happens
    EXPECT_EQ(recorder->calls().last(), "AbortDoc");

    PrnDC = recorder;
    // No trace of the aborted job may remain: this one has to end normally and not be marked as
    // aborted.
    BeginPrint(QStringLiteral("Next"));
    PrintText(QStringLiteral("y"));
    EndPrint();
    EXPECT_TRUE(doc().ended);
    EXPECT_FALSE(doc().aborted);
}

TEST_F(AbortPrintTest, AnAbortedGeometryDocumentLeavesNoPdf)
{
    const QString file = path(QStringLiteral("sheet.pdf"));
    LayoutSetMargins(0.75);
    LayoutBeginDoc(CreatePdfPrinterDC(file));
    LayoutClearColumns();
    LayoutAddColumn(1.5, QStringLiteral("A"));
    LayoutNewPage();
    LayoutPrintRow(QStringLiteral("row"));
    LayoutAbortDoc();
    EXPECT_FALSE(QFileInfo::exists(file));

    // The same steps to the same path, this time finished properly. That the file now appears
    // shows that its absence above was due to the abort.
    LayoutBeginDoc(CreatePdfPrinterDC(file));
    LayoutClearColumns();
    LayoutAddColumn(1.5, QStringLiteral("A"));
    LayoutNewPage();
    LayoutPrintRow(QStringLiteral("row"));
    LayoutEndPage();
    LayoutEndDoc();
    EXPECT_TRUE(QFileInfo::exists(file));
}
