// The claims of a batch printed: after the preparation when asked, and from
// the page of earlier batches.
#include "core/frmWorking.h"
#include "tests/submission/PrepareFixture.h"
#include "tests/support/RecordingPrinter.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Two doctors of one group, each with a pending claim, and a recorder in place of the printer.
class BatchPrintsTest : public PrepareTest {
protected:
    void SetUp() override
    {
        PrepareTest::SetUp();
        // The default locale belongs to the whole process, so the old one is kept and TearDown
        // sets it again.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        printer = std::make_unique<InstalledRecordingPrinter>(QStringLiteral("Office"));
        recorder = printer->recorder;
        // Group G001: A under 111111 and B under 222222, one claim each.
        addDoctor(QStringLiteral("A"), QStringLiteral("G001"), QStringLiteral("111111"), QStringLiteral("00"));
        addDoctor(QStringLiteral("B"), QStringLiteral("G001"), QStringLiteral("222222"), QStringLiteral("00"));
        // Both account numbers, 00000201 and 00000202, hold the digits 0000020 by which
        // documents() finds them; another claim added here needs such a number to be seen.
        addClaim(21, QStringLiteral("A"), QStringLiteral("00000201"), QStringLiteral("HCP - P"));
        addItem(21, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
        addItem(21, 2, QStringLiteral("G365A"), 805, QDate(2024, 3, 1));
        addClaim(22, QStringLiteral("B"), QStringLiteral("00000202"), QStringLiteral("HCP - P"), QStringLiteral("3333333333"));
        addItem(22, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
    }
    void TearDown() override
    {
        // This fixture's hold on the recorder and the installed printer are released before the
        // base TearDown unloads the forms and resets the printer globals.
        recorder.reset();
        printer.reset();
        QLocale::setDefault(m_locale);
        PrepareTest::TearDown();
    }

    // The titles of the documents printed, each with its account numbers.
    QStringList documents() const
    {
        QStringList out;
        for (const RecordedDocument& d : recorder->documents()) {
            QStringList texts;
            for (const RecordedPage& p : d.pages)
                texts << p.texts();
            // An account appears once for each printed text that holds it, so claim 21 with its
            // two items yields 00000201,00000201. The second text of a document counts as its
            // title.
            QStringList accounts = texts.filter(QStringLiteral("0000020"));
            out << texts.value(1) + QLatin1Char(':') + accounts.join(QLatin1Char(','));
        }
        return out;
    }

    std::shared_ptr<RecordingPrinterDC> recorder;
    std::unique_ptr<InstalledRecordingPrinter> printer;

private:
    QLocale m_locale;
};

TEST_F(BatchPrintsTest, APreparationPrintsEachBatchWhenAskedWithoutAProgressWindow)
{
    frmPrepare& f = prep();
    // With both boxes clear the batches are prepared but nothing may reach the printer, which also
    // leaves the recorder empty for the second run.
    f.chkPrintSummary->setChecked(false);
    f.chkPrintClaims->setChecked(false);
    ASSERT_TRUE(f.PrepareBatch(QStringLiteral("A")));
    EXPECT_TRUE(recorder->documents().empty());

    // The first run gave the claims a batch; setting it back to zeros makes them pending, so the
    // second run has something to bill.
    exec(QStringLiteral("Update claims Set BatchID = '000000000000'"));
    f.chkPrintClaims->setChecked(true);
    f.chkPrintSummary->setChecked(true);
    ASSERT_TRUE(f.PrepareBatch(QStringLiteral("A")));
    ASSERT_EQ(f.sBatchFileName, QStringLiteral("HCG001.002"));
    const QString title = QStringLiteral("Claims Submitted in file HCG001.002 - Print Date: 2024-03-15");
    // Preparing for A bills the whole group: one document for A's batch, one for B's, and the
    // summary last.
    ASSERT_EQ(recorder->documents().size(), 3u);
    EXPECT_EQ(documents().mid(0, 2), (QStringList{title + " - Ann DocA (A):00000201,00000201",
                                                  title + " - Ann DocB (B):00000202"}))
        << documents().join('\n').toStdString();
    // Then the summary.
    EXPECT_TRUE(recorder->documents().back().pages.at(0).texts().contains(QStringLiteral("Submission Summary")));
    EXPECT_EQ(recorder->documents().back().title, QStringLiteral("Submission Summary"))
        << "what a PDF file of it is named by";
    // The form must not even have been created, not merely be hidden.
    EXPECT_FALSE(IsLoaded<frmWorking>());
}

TEST_F(BatchPrintsTest, PrintBatchPrintsTheCurrentRowsBatchOnly)
{
    // The doubled quote is SQL for a single one, so the identifier is 2024'0001. Put into a
    // statement as it stands, it would end the text early.
    exec(QStringLiteral("Insert Into batches (BatchID, GroupNum, ProviderNum, SpecCode, H, Records, Total, FileName) "
                        "Values ('2024''0001', '0000', '111111', '00', 1, 2, 10, 'HC111111.001')"));
    exec(QStringLiteral("Insert Into batches (BatchID, GroupNum, ProviderNum, SpecCode, H, Records, Total, FileName) "
                        "Values ('202403150002', '0000', '222222', '00', 1, 2, 10, 'HC222222.001')"));
    // The two claims go to different batches, so a print that ignored the row would also show
    // account 00000202.
    exec(QStringLiteral("Update claims Set BatchID = '2024''0001' Where ClaimID = 21"));
    exec(QStringLiteral("Update claims Set BatchID = '202403150002' Where ClaimID = 22"));
    frmPrepare& f = prep();
    f.LoadBatches();
    // Row 0 holds the headings and names no batch.
    f.gridBatches->SetRow(0);
    f.cmdPrint.click();
    EXPECT_TRUE(recorder->documents().empty()) << "the header row prints nothing";

    // Newest first: the batch whose identifier holds a quote is the second row.
    ASSERT_EQ(f.gridBatches->TextMatrix(2, 2), QStringLiteral("2024'0001"));
    f.gridBatches->SetRow(2);
    f.cmdPrint.click();
    // Claim 21 alone, under the file name of its own batch row, and its account twice for its two
    // items.
    EXPECT_EQ(documents(), QStringList{"Claims submitted in file HC111111.001 - Ann DocA (A):00000201,00000201"});
    EXPECT_FALSE(IsLoaded<frmWorking>());
}

}  // namespace
