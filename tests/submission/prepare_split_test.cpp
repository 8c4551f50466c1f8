// A doctor set larger than one batch's trailer can count: the claim file holds
// it as several batches, each with its own header, trailer and batches row.
#include "submission/DisketteDrive.h"
#include "tests/submission/PrepareFixture.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// One batch of a claim file as read back from its lines.
struct ReadBatch {
    // Held without its CR LF, as is the trailer, so both can be compared as plain 79-character
    // text.
    QByteArray header;
    // Counted from the records themselves, not taken from the trailer, so the trailer can be
    // checked against them. The last count includes header and trailer: a batch of one claim with
    // one item has 4 lines.
    long H = 0, R = 0, T = 0, lines = 0;
    std::vector<QString> accounts;   // of its HEH records, in file order
    QByteArray trailer;
};

// Adds to the fixture a reader that parses the claim file independently of the code that wrote it,
// plus short queries on the grid and tables. The tests compare the three with each other: file,
// batches rows and claims.
class SplitBatchTest : public PrepareTest {
protected:
    // A test may install a copier whose lambda refers to a local of the test body. That local is
    // gone by now, so the copier is removed before the base class tears down the rest.
    void TearDown() override
    {
        diskette::SetCopier(nullptr);
        PrepareTest::TearDown();
    }

    // Data rows start at 1, below the heading row.
    static QString batchRow(int row) { return prep().gridBatches->TextMatrix(row, 2); }
    static QString submittedRow(int row) { return prep().gridBatches->TextMatrix(row, 5); }
    static long claimsOf(const QString& batchID)
    {
        return count(QStringLiteral("Select Count(*) From claims Where BatchID = '%1'").arg(batchID));
    }
    // The fee goes into the query unquoted, as a number, so "33.7" and "33.70" would select the
    // same items.
    static long itemsAt(const char* fee)
    {
        return count(QStringLiteral("Select Count(*) From items Where FeeSubm = %1").arg(QLatin1String(fee)));
    }

    // The file's batches, every line checked for its length and line end.
    std::vector<ReadBatch> readBack(const QString& name) const
    {
        const QByteArray bytes = fileBytes(name);
        // Not fatal: the loop below reads whole lines only, so an incomplete tail is reported here
        // and then left unread.
        EXPECT_EQ(bytes.size() % 81, 0) << "whole lines of 79 characters and CR LF";
        std::vector<ReadBatch> batches;
        bool open = false;
        for (qsizetype at = 0; at + 81 <= bytes.size(); at += 81) {
            const QByteArray line = bytes.mid(at, 81);
            // Stops at the first bad line, since the fixed steps of 81 bytes would cut the
            // following lines at the wrong places too.
            if (!line.endsWith("\r\n") || line.left(79).contains('\r') || line.left(79).contains('\n')) {
                ADD_FAILURE() << "line " << at / 81 + 1 << " is not 79 characters and CR LF";
                return batches;
            }
            const QByteArray type = line.left(3);
            if (type == "HEB") {
                EXPECT_FALSE(open) << "a header inside a batch at line " << at / 81 + 1;
                batches.push_back({});
                batches.back().header = line.left(79);
                open = true;
            } else if (!open) {
                // Returning here also keeps back() below from being called on an empty vector when
                // the file does not begin with a header.
                ADD_FAILURE() << type.toStdString() << " outside a batch at line " << at / 81 + 1;
                return batches;
            }
            // Taken after the push_back, which may move the elements. A header line reaches this
            // point as well and is counted as the first line of its own batch.
            ReadBatch& b = batches.back();
            ++b.lines;
            if (type == "HEH") {
                ++b.H;
                // The account number stands at offset 23, eight digits wide; the tests expect it
                // to be the zero-padded claim number.
                b.accounts.push_back(QString::fromLatin1(line.mid(23, 8)));
            } else if (type == "HER") {
                ++b.R;
            } else if (type == "HET") {
                ++b.T;
            } else if (type == "HEE") {
                b.trailer = line.left(79);
                open = false;
            } else if (type != "HEB") {
                ADD_FAILURE() << "unknown record " << type.toStdString();
            }
        }
        EXPECT_FALSE(open) << "the last batch has no trailer";
        return batches;
    }

    // Builds the expected trailer: four digits of claims, four of R records and five of items,
    // then blanks up to 79. For 2 claims and 2 items that is HEE0002000000002. These widths set
    // the limits the tests probe, 9999 claims and 99999 items.
    static std::string trailerOf(long h, long r, long t)
    {
        return QStringLiteral("HEE%1%2%3").arg(h, 4, 10, QLatin1Char('0')).arg(r, 4, 10, QLatin1Char('0'))
                   .arg(t, 5, 10, QLatin1Char('0')).leftJustified(79).toStdString();
    }
};

// Runs each limit once exactly full and once one over, then checks the same split in four places:
// the file, the batches table, the claims and the summary grid.
TEST_F(SplitBatchTest, TheTrailersLimitsSplitTheDoctorSetInClaimOrder)
{
    struct Case {
        const char* name;
        long claims;
        int itemsEach, extraItems;
        std::vector<std::pair<long, long>> batches;   // claims and items of each batch
    };
    // The extra items fall on the last claim. 9,999 claims of 10 items plus 9 make 99,999, which
    // just fits. With 10 extra the last claim has 20, and 99,980 + 20 is one too many, so that
    // claim moves whole into a second batch; a claim's items are not divided.
    const Case cases[] = {
        {"9,999 claims of one item", 9999, 1, 0, {{9999, 9999}}},
        {"10,000 claims of one item", 10000, 1, 0, {{9999, 9999}, {1, 1}}},
        {"99,999 items", 9999, 10, 9, {{9999, 99999}}},
        {"100,000 items", 9999, 10, 10, {{9998, 99980}, {1, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so each begins by emptying it of the claims, batches and
        // doctor of the case before.
        exec(QStringLiteral("Delete From items"));
        exec(QStringLiteral("Delete From claims"));
        exec(QStringLiteral("Delete From batches"));
        exec(QStringLiteral("Delete From doctors"));
        // Each case expects its identifiers to start again at 202403150001, so numbering must not
        // carry on from the previous case.
        forgetBatchIDs();
        addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
        addPendingClaims(QStringLiteral("S"), 1, c.claims, c.itemsEach, c.extraItems);
        dialogs->clear();
        frmPrepare& f = prep();
        ASSERT_TRUE(f.PrepareBatch(QStringLiteral("S"))) << dialogs->messages().join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(errors.reports.empty()) << errors.messages().join(QLatin1Char('\n')).toStdString();

        // The one file, batch after batch in claim order, each account once.
        const std::vector<ReadBatch> read = readBack(f.sBatchFileName);
        // Fatal, because the loop below indexes the expected batches by the position of those
        // read.
        ASSERT_EQ(read.size(), c.batches.size());
        // Runs on across the batches and is not reset, so a claim that is missing, repeated or out
        // of order at a batch boundary shows up at once.
        long expectedAccount = 1;
        for (size_t i = 0; i < read.size(); ++i) {
            const ReadBatch& b = read[i];
            EXPECT_EQ(b.H, c.batches[i].first) << "batch " << i;
            EXPECT_EQ(b.T, c.batches[i].second) << "batch " << i;
            EXPECT_EQ(b.trailer.toStdString(), trailerOf(b.H, 0, b.T)) << "batch " << i;
            // The header carries the date, then a four-digit number that counts the batches within
            // this file from 0001.
            EXPECT_EQ(b.header.left(15), "HEBV03N20240315");
            EXPECT_EQ(b.header.mid(15, 4), QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')).toLatin1())
                << "the provider's batches of the file are told apart";
            // The remaining 60 characters: 6 blanks, the doctor's 4, 6 and 2 digits as given to
            // addDoctor, and 42 blanks, which with the 19 before them fill the 79.
            EXPECT_EQ(b.header.mid(19), QByteArray(6, ' ') + "0000" + "123456" + "00" + QByteArray(42, ' '));
            for (const QString& account : b.accounts)
                ASSERT_EQ(account, QStringLiteral("%1").arg(expectedAccount++, 8, 10, QLatin1Char('0')));
        }
        EXPECT_EQ(expectedAccount - 1, c.claims) << "every claim once";

        // A batches row for each, in the file's order, and its claims marked.
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select BatchID, H, R, T, Records, Total, FileName, SubmitDate "
                                                        "From batches Order By BatchID"),
                                         dao::dbOpenSnapshot);
        std::vector<QString> ids;
        for (size_t i = 0; !rs->EOF_(); rs->MoveNext(), ++i) {
            // Catches more rows than batches before read[i] is indexed; the size check after the
            // loop catches fewer.
            ASSERT_LT(i, read.size());
            ids.push_back(rs->Fields(0).toString());
            EXPECT_EQ(ids.back(), QStringLiteral("2024031500%1").arg(i + 1, 2, 10, QLatin1Char('0')));
            EXPECT_EQ(NullToLong(rs->Fields(1)), read[i].H);
            EXPECT_EQ(NullToLong(rs->Fields(2)), 0);
            EXPECT_EQ(NullToLong(rs->Fields(3)), read[i].T);
            EXPECT_EQ(NullToLong(rs->Fields(4)), read[i].lines);
            // Each item is billed at 33.70, so a batch of 9,999 items totals 336,966.30.
            EXPECT_EQ(NullToCurrency(rs->Fields(5)), Currency::fromCents(3370) * qint64(read[i].T));
            EXPECT_EQ(rs->Fields(6).toString(), f.sBatchFileName);
            // Preparing a file does not date it; the date is set when the file is sent.
            EXPECT_TRUE(rs->Fields(7).isNull());
        }
        rs->Close();
        ASSERT_EQ(ids.size(), read.size());
        // AllBatches keeps a claim's batch identifiers, each ended by an exclamation mark; after a
        // first preparation it holds just the current one.
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(count(QStringLiteral("Select Count(*) From claims Where BatchID = '%1' And AllBatches = '%1!'")
                                .arg(ids[i])),
                      read[i].H);
        // Twelve zeros mark a claim as pending, so none may be left over.
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From claims Where BatchID = '000000000000'")), 0);

        // The summary lists every batch, and their total when there are several.
        const FlexGrid& grid = *f.gridSummary;
        // One heading row, one row per batch and a total row only for a split: two batches give 4
        // rows, a single one gives 2.
        ASSERT_EQ(grid.Rows(), int(read.size()) + (read.size() > 1 ? 2 : 1));
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(grid.TextMatrix(int(i) + 1, 0), QStringLiteral("S"));
            EXPECT_EQ(grid.TextMatrix(int(i) + 1, 1), ids[i]);
            EXPECT_EQ(grid.TextMatrix(int(i) + 1, 2), QString::number(read[i].H));
            EXPECT_EQ(grid.TextMatrix(int(i) + 1, 3), QString::number(read[i].lines));
        }
        if (read.size() > 1) {
            EXPECT_EQ(grid.TextMatrix(int(read.size()) + 1, 0), QStringLiteral("Total"));
            EXPECT_EQ(grid.TextMatrix(int(read.size()) + 1, 2), QString::number(c.claims));
        }
        EXPECT_EQ(f.gridBatches->Rows(), int(read.size()) + 1);
    }
}

// Follows one split set of 10,000 claims through its life: prepared, sent, sent again, one batch
// reversed and prepared anew, then the other reversed. The steps build on each other's state, so
// their order matters.
TEST_F(SplitBatchTest, ASplitSetIsModifiedSentAgainAndReversedBatchByBatch)
{
    // The provider's modifier of 50 % and the schedule fee a reversal restores.
    addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"), QStringLiteral("50"));
    exec(QStringLiteral("Insert Into servicecodes (ServiceCode, FeeGeneral, FeeSpecialist) Values ('A007', 33.7, 0)"));
    addPendingClaims(QStringLiteral("S"), 1, 10000, 1);
    frmPrepare& f = prep();
    ASSERT_TRUE(f.PrepareBatch(QStringLiteral("S")));
    const QString file = f.sBatchFileName;
    EXPECT_EQ(file, QStringLiteral("HC123456.001"));
    EXPECT_EQ(claimsOf(QStringLiteral("202403150001")), 9999);
    EXPECT_EQ(claimsOf(QStringLiteral("202403150002")), 1);
    // The file and the batches keep the fees as submitted; the modifier goes
    // to every claim of the doctor set, in both of its batches.
    EXPECT_EQ(itemsAt("16.85"), 10000);
    // 9,999 items at the unmodified 33.70, although the items themselves now stand at 16.85, half
    // of that.
    EXPECT_EQ(NullToCurrency(value(QStringLiteral("Select Total From batches Where BatchID = '202403150001'"))).toFixed(2),
              QStringLiteral("336966.30"));
    EXPECT_TRUE(fileBytes(file).contains("HETA007A  003370"));

    // Existing Batches, newest first: sending either batch sends the file
    // once and dates both.
    QStringList copies;
    // Stands in for the real copy and records source and target name, so the number of entries
    // tells how often the file was sent.
    diskette::SetCopier([&copies](const QString& source, const QString& name) {
        copies << QFileInfo(source).fileName() + QLatin1Char('>') + name;
        return diskette::CopyResult();
    });
    f.tabSubmit.SetTab(frmPrepare::pageExisting);
    ASSERT_EQ(f.gridBatches->Rows(), 3);
    EXPECT_EQ(batchRow(1), QStringLiteral("202403150002"));
    EXPECT_EQ(batchRow(2), QStringLiteral("202403150001"));
    // Claims over records: one header, one claim, one item and one trailer make 4. The larger
    // batch has 9999 + 9999 + 2 = 20000.
    EXPECT_EQ(f.gridBatches->TextMatrix(1, 3), QStringLiteral("1/4"));
    EXPECT_EQ(f.gridBatches->TextMatrix(2, 3), QStringLiteral("9999/20000"));
    f.gridBatches->SetRow(2);
    dialogs->clear();
    f.cmdSubmitDisk_Click();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("Re-submission finished.")});
    EXPECT_EQ(copies, QStringList{file + QLatin1Char('>') + file});
    const QString sent = FormatShortDate(QDate(2024, 3, 15));
    // Only row 2 was selected, yet both rows carry the date, because the two batches share the
    // file.
    EXPECT_EQ(submittedRow(1), sent);
    EXPECT_EQ(submittedRow(2), sent);

    // Sent again from the other batch's row, after the question; the dates stay.
    clock().setNow(QDateTime(QDate(2024, 3, 18), QTime(9, 0)));
    f.gridBatches->SetRow(1);
    dialogs->clear();
    // The answer has to be queued before the click, which asks its question while it runs.
    dialogs->answer(vbYes);
    f.cmdSubmitDisk_Click();
    EXPECT_EQ(dialogs->asked().front().text, QStringLiteral("This file (") + file + QStringLiteral(") was\r\nalready submitted on ") +
                                                 sent + QStringLiteral(".\r\n\r\nWould you like to submit it again?"));
    EXPECT_EQ(copies.size(), 2);
    // The clock now stands at 18 March, so a date rewritten by the second sending would make this
    // count fall short.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches Where SubmitDate = #2024-03-15#")), 2);

    // Reversing one batch (No: not every batch of the file) puts back its
    // claims alone, at the schedule's fee.
    f.gridBatches->SetRow(1);
    dialogs->clear();
    dialogs->answer(vbNo);
    f.ReverseSubmission();
    EXPECT_EQ(batchOf(10000), QStringLiteral("000000000000"));
    EXPECT_EQ(fee(10000, 1), QStringLiteral("33.70"));
    EXPECT_EQ(claimsOf(QStringLiteral("202403150001")), 9999);
    // The batch that was not reversed keeps its modified fees; only the one item of claim 10000
    // left this count.
    EXPECT_EQ(itemsAt("16.85"), 9999);
    ASSERT_EQ(f.gridBatches->Rows(), 2);
    EXPECT_EQ(batchRow(1), QStringLiteral("202403150001"));

    // The next preparation takes the reversed claim alone, in a file of its
    // own, under the identifier after the last one given: the reversed
    // batch's identifier stays the name of what its file sent.
    f.tabSubmit.SetTab(frmPrepare::pageSubmit);
    ASSERT_TRUE(f.PrepareBatch(QStringLiteral("S")));
    EXPECT_EQ(f.sBatchFileName, QStringLiteral("HC123456.002"));
    // The date part follows the clock to 18 March while the closing number runs on from 0002 to
    // 0003.
    EXPECT_EQ(batchOf(10000), QStringLiteral("202403180003"));
    const QByteArray again = fileBytes(QStringLiteral("HC123456.002"));
    EXPECT_EQ(again.size(), 4 * 81);
    // The header's number counts within the file, so it starts again at 0001 although the batch
    // identifier ends in 0003.
    EXPECT_EQ(again.mid(15, 4), "0001");
    // The reversal left the first identifier in the claim's history, and the new preparation
    // appended its own.
    EXPECT_EQ(value(QStringLiteral("Select AllBatches From claims Where ClaimID = 10000")).toString(),
              QStringLiteral("202403150002!202403180003!"));

    // And the larger batch reversed: its claims pending, their fees restored.
    f.LoadBatches();
    // The newly prepared batch is listed first, which puts the older one in row 2; the next line
    // confirms it before anything is reversed.
    f.gridBatches->SetRow(2);
    ASSERT_EQ(batchRow(2), QStringLiteral("202403150001"));
    dialogs->clear();
    dialogs->answer(vbYes);
    f.ReverseSubmission();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From claims Where BatchID = '000000000000'")), 9999);
    // Claim 10000 is not among them: it was prepared again and so carries the modified fee once
    // more.
    EXPECT_EQ(itemsAt("33.7"), 9999);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches")), 1);
}

// Puts a claim too large for any batch between two ordinary ones, to show that it is passed over
// without ending the batch or holding back the claims after it.
TEST_F(SplitBatchTest, AClaimNoBatchCanHoldStaysPendingAndTheOthersGo)
{
    addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
    addPendingClaims(QStringLiteral("S"), 1, 1, 1);
    // 100,000 items on claim 2: one, then doubled past the count, the rest dropped.
    addPendingClaims(QStringLiteral("S"), 2, 1, 1);
    // Each pass copies the items present under identifiers shifted by their current count, so none
    // collide: 1, 2, 4 and so on. The last pass shifts by 65,536 and leaves 131,072, which the
    // delete below trims to 100,000.
    for (int doubled = 1; doubled < 100000; doubled *= 2)
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, ServiceDate, "
                            "Status) Select ClaimID, ItemID + ?, ServiceCode, DiagCode, NumServ, FeeSubm, ServiceDate, "
                            "Status From items Where ClaimID = 2"),
             {doubled});
    exec(QStringLiteral("Delete From items Where ClaimID = 2 And ItemID > 100000"));
    ASSERT_EQ(count(QStringLiteral("Select Count(*) From items Where ClaimID = 2")), 100000);
    addPendingClaims(QStringLiteral("S"), 3, 1, 1);

    frmPrepare& f = prep();
    ASSERT_TRUE(f.PrepareBatch(QStringLiteral("S")));
    // Claims 1 and 3 share one batch, so skipping claim 2 did not start a new one.
    EXPECT_EQ(batchOf(1), QStringLiteral("202403150001"));
    EXPECT_EQ(batchOf(2), QStringLiteral("000000000000"));
    EXPECT_EQ(batchOf(3), QStringLiteral("202403150001"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches")), 1);
    const std::vector<ReadBatch> read = readBack(f.sBatchFileName);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].accounts, (std::vector<QString>{QStringLiteral("00000001"), QStringLiteral("00000003")}));
    // The trailer counts just the two claims written, with nothing of claim 2's items.
    EXPECT_EQ(read[0].trailer.toStdString(), trailerOf(2, 0, 2));
    // Fatal, since last() below needs at least one dialog to have been shown.
    ASSERT_FALSE(dialogs->asked().empty());
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Claims Left Pending"));
    EXPECT_TRUE(dialogs->last().text.endsWith(
        QStringLiteral("00000002: its 100000 items are more than one batch can hold (99999).")))
        << dialogs->last().text.toStdString();
}

}  // namespace
