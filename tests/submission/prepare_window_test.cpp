/*
 * Drives the submission window returned by prep() and checks what it shows, prints and does with
 * keys. Settings held in globals are given values before the window is asked for, and batches
 * inserted by SQL reach its grid when LoadBatches runs again. The print tests put a recording
 * printer into PrinterSetupDC before PrintSummary, then read the recorded page back as texts and
 * drawn items. The last test goes through the menu action instead and replaces the modal runner,
 * so nothing waits for a user.
 */
#include "reconciliation/ReceiveHelpers.h"
#include "shell/MenuActions.h"
#include "tests/submission/PrepareFixture.h"
#include "tests/support/PrintedLayout.h"

#include <gtest/gtest.h>

namespace {

using PrepareWindowTest = PrepareTest;

TEST_F(PrepareWindowTest, LoadsProvidersMethodsAndTheBatchesNewestFirst)
{
    // B is added before A, so finding A at index 0 below shows that the list does not simply
    // follow the order of insertion.
    addDoctor(QStringLiteral("B"), QStringLiteral("0000"), QStringLiteral("222222"), QStringLiteral("00"));
    addDoctor(QStringLiteral("A"), QStringLiteral("0000"), QStringLiteral("111111"), QStringLiteral("00"));
    // These three must be set before prep(): the expectations below find them again as provider B,
    // the method "EDT / Internet" and the ticked summary box.
    gLastDoctor = QStringLiteral("B");
    gSubmitMethod = 2;
    gPrintSubmitSummary = true;
    frmPrepare& f = prep();
    // An empty table leaves one empty row under the headers.
    EXPECT_EQ(f.gridBatches->Rows(), 2);
    EXPECT_EQ(f.gridBatches->TextMatrix(1, 0), QString());
    EXPECT_EQ(f.gridBatches->TextMatrix(0, 3), QStringLiteral("Claims/Recs"));
    ASSERT_EQ(f.txtDoctor->ListCount(), 2);
    EXPECT_EQ(f.txtDoctor->List(0), QStringLiteral("A - Ann DocA"));
    EXPECT_EQ(f.txtDoctor->Text(), QStringLiteral("B"));
    EXPECT_EQ(f.txtMethod->Text(), QStringLiteral("EDT / Internet"));
    EXPECT_TRUE(f.chkPrintSummary->isChecked());
    EXPECT_FALSE(f.chkPrintClaims->isChecked());
    EXPECT_FALSE(f.fraSummary->isVisibleTo(&f));
    EXPECT_FALSE(f.fraWorking->isVisibleTo(&f));

    // The older batch goes in first and without a SubmitDate, so one pair of rows tests both the
    // order and "Not Submitted". Its H of 3 and Records of 10 become "3/10", and 140.65 is
    // compared as 14065 cents.
    exec(QStringLiteral("Insert Into batches (BatchID, GroupNum, ProviderNum, SpecCode, H, Records, Total, FileName) "
                        "Values ('202403010001', '0000', '111111', '00', 3, 10, 140.65, 'HC111111.001')"));
    exec(QStringLiteral("Insert Into batches (BatchID, GroupNum, ProviderNum, SpecCode, H, Records, Total, SubmitDate, "
                        "FileName) Values ('202403020002', '0000', '222222', '00', 1, 4, 5, #2024-03-02#, 'HC222222.002')"));
    // The rows were inserted behind the window's back, so the grid has to be loaded again; it then
    // has the header and two batches, 3 rows.
    f.LoadBatches();
    ASSERT_EQ(f.gridBatches->Rows(), 3);
    EXPECT_EQ(f.gridBatches->TextMatrix(1, 2), QStringLiteral("202403020002"));
    EXPECT_EQ(f.gridBatches->TextMatrix(1, 5), FormatShortDate(QDate(2024, 3, 2)));
    EXPECT_EQ(f.gridBatches->TextMatrix(2, 0), QStringLiteral("HC111111.001"));
    EXPECT_EQ(f.gridBatches->TextMatrix(2, 1), QStringLiteral("0000-111111-00"));
    EXPECT_EQ(f.gridBatches->TextMatrix(2, 3), QStringLiteral("3/10"));
    EXPECT_EQ(f.gridBatches->TextMatrix(2, 4), FormatAsCurrency(Currency::fromCents(14065)));
    EXPECT_EQ(f.gridBatches->TextMatrix(2, 5), QStringLiteral("Not Submitted"));
}

TEST_F(PrepareWindowTest, ProviderBoxMethodKeysAndPages)
{
    frmPrepare& f = prep();
    short key = 'a';
    // The handler changes the key through its argument, so the result is read from the variable
    // passed in.
    f.txtDoctor_KeyPress(key);
    EXPECT_EQ(key, 'A');
    // Shown by hand, so that the change of provider below has something to hide.
    f.fraSummary->show();
    f.txtDoctor->SetText(QStringLiteral("AB - Ann Brown"));
    EXPECT_EQ(f.txtDoctor->Text(), QStringLiteral("AB"));
    EXPECT_FALSE(f.fraSummary->isVisibleTo(&f));

    struct Case {
        short key;
        int index;
    };
    f.txtMethod->SetListIndex(2);
    // The cases share one list and depend on their order: 'x' matches nothing and leaves index 2,
    // then the others move it to 1, 0, 1 and 0. The key comes back as 0 even when nothing matched.
    for (const Case& c : {Case{'x', 2}, Case{'e', 1}, Case{'3', 0}, Case{'E', 1}, Case{'d', 0}}) {
        short k = c.key;
        f.txtMethod_KeyPress(k);
        EXPECT_EQ(k, 0);
        EXPECT_EQ(f.txtMethod->ListIndex(), c.index) << char(c.key);
    }

    f.tabSubmit.SetTab(frmPrepare::pageExisting);
    EXPECT_FALSE(f.cmdStart.isVisibleTo(&f));
    EXPECT_TRUE(f.cmdSubmitEDT.isVisibleTo(&f));
    f.tabSubmit.SetTab(frmPrepare::pageSubmit);
    EXPECT_TRUE(f.cmdStart.isVisibleTo(&f));
    EXPECT_FALSE(f.cmdPrint.isVisibleTo(&f));
}

TEST_F(PrepareWindowTest, TheSummaryPrintsItsRowsWithARuleBeforeTheTotal)
{
    auto recorder = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Recorder"));
    PrinterSetupDC = recorder;
    frmPrepare& f = prep();
    f.txtFileName->SetText(QStringLiteral("HCG001.001"));
    f.gridSummary->AddItem(QStringLiteral("A\t202403150001\t1\t4\t$33.70"));
    f.gridSummary->AddItem(QStringLiteral("B,B2\t202403150002\t2\t6\t$50.65"));
    // Counts lines and rectangles alike, so a rule may be drawn as either. It looks at the last
    // recorded document, so it must be called after the print it is meant to measure.
    const auto rules = [&recorder] {
        const RecordedPage& page = recorder->lastDocument().pages.at(0);
        return page.itemsOfKind(RecordedItem::Rectangle).size() + page.itemsOfKind(RecordedItem::Line).size();
    };
    f.PrintSummary();
    // Taken before the total row exists; the second print differs by that row alone, so the
    // difference in the count is its rule.
    const size_t oneBatch = rules();
    // The sums of the two rows above: 1 + 2 claims, 4 + 6 records, $33.70 + $50.65.
    f.gridSummary->AddItem(QStringLiteral("Total\t\t3\t10\t$84.35"));
    f.PrintSummary();
    ASSERT_EQ(recorder->lastDocument().pages.size(), 1u);
    const QStringList texts = recorder->lastDocument().pages[0].texts();
    EXPECT_EQ(texts.value(0), QStringLiteral("Submission Summary"));
    EXPECT_TRUE(texts.contains(QStringLiteral("File Name: HCG001.001")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Date: ") + QLocale().toString(QDate(2024, 3, 15), QLocale::LongFormat)));
    for (const char* header : {"Doctor", "Batch ID", "No. of Claims", "No. of Records", "Total"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(header))) << header;
    EXPECT_TRUE(texts.contains(QStringLiteral("B,B2")));
    EXPECT_TRUE(texts.contains(QStringLiteral("$84.35")));
    // One rule more, before the total row.
    EXPECT_EQ(rules(), oneBatch + 1);
}

TEST_F(PrepareWindowTest, TheSummaryKeepsManyProvidersAndSixFigureTotalsApartAndWhole)
{
    auto recorder = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Recorder"));
    recorder->setMeasuresWithFonts(true);
    PrinterSetupDC = recorder;
    frmPrepare& f = prep();
    f.txtFileName->SetText(QStringLiteral("HCG001.001"));
    // Wide values in every column at once: eight providers, five-digit claims, six-digit records
    // and a six-figure amount.
    f.gridSummary->AddItem(QStringLiteral("AB1,AB2,AB3,AB4,AB5,AB6,AB7,AB8\t202403150001\t99999\t999999\t$999,999.99"));
    f.gridSummary->AddItem(QStringLiteral("Total\t\t99999\t999999\t$999,999.99"));
    f.PrintSummary();
    // An empty result means that no problem was found; otherwise the returned text appears in the
    // failure.
    EXPECT_EQ(LayoutProblems(recorder->lastDocument(), recorder->metrics(),
                             {"Batch ID", "No. of Claims", "No. of Records", "202403150001", "$999,999.99", "999999",
                              "File Name: HCG001.001"},
                             QStringLiteral("submission summary")),
              "");
}

TEST_F(PrepareWindowTest, TheHotkeyOpensTheWindowModally)
{
    bool shown = false;
    // The runner notes which form it was given and hides it; shown stays false if the action opens
    // nothing or another form.
    SetModalFormRunner([&shown](Form& form) {
        shown = form.Name() == QLatin1String("frmPrepare");
        form.Hide();
    });
    RunMenuAction(14, 0);
    EXPECT_TRUE(shown);
}

}  // namespace
