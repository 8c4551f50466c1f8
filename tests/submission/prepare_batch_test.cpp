/*
 * Takes pending claims through a preparation to the claim file, the rows in batches and the marks
 * on the claims, and looks at what remains when it fails, is refused or is killed part way. The
 * tests fill doctors, claims and items, call PrepareBatch() on a shared form and read files, rows
 * and dialogs back. A hook before the recording and a second database connection play the other
 * workstation. Leftover part files are laid out by hand and settled by the next load or
 * preparation. The last tests call the functions for batch numbers and fee modifiers directly,
 * without a database.
 */
#include "claims/entry/ClaimWriter.h"
#include "core/Conversions.h"
#include "submission/modBatch.h"
#include "tests/submission/PrepareFixture.h"

#include "platform/AppError.h"

#include <QDir>
#include <QMetaObject>
#include <csignal>
#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

class PrepareBatchTest : public PrepareTest {
protected:
    // The solo doctor S with one claim of every kind; the Direct claim saved
    // by claim entry is never a pending one.
    void soloFixture(const QVariant& modifier = QVariant())
    {
        // Group 0000 makes S a solo doctor, so the file is named after the provider number,
        // HC123456, and not after the group. The values here that reach the file are tied to
        // prepare_solo.txt, which is compared byte for byte, so a change here needs the same
        // change there.
        addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"), modifier);
        exec(QStringLiteral("Update doctors Set MOHOffice = 'N' Where DoctorID = 'S'"));
        addClaim(1, QStringLiteral("S"), QStringLiteral("00000101"), QStringLiteral("HCP - P"), QStringLiteral("1234567890"),
                 QDate(1980, 5, 17));
        exec(QStringLiteral("Update claims Set VersionCode = 'AB' Where ClaimID = 1"));
        addItem(1, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
        addItem(1, 2, QStringLiteral("G365A"), 805, QDate(2024, 3, 1));
        addClaim(2, QStringLiteral("S"), QStringLiteral("00000102"), QStringLiteral("RMB"), QStringLiteral("987654321"),
                 QDate(1975, 1, 2));
        exec(QStringLiteral("Update claims Set FName = 'Mary Ann', LName = 'O''Brien-Smith', Sex = 'F', "
                            "Province = 'QC' Where ClaimID = 2"));
        // The null sixth argument, and the two services of claim 3 below, bring cases into the
        // file that claim 1 with its plain lines does not have.
        addItem(2, 1, QStringLiteral("A001A"), 2170, QDate(2024, 3, 2), QVariant());
        addClaim(3, QStringLiteral("S"), QStringLiteral("00000103"), QStringLiteral("WCB"), QStringLiteral("1111111111"),
                 QDate(1990, 12, 31));
        addItem(3, 1, QStringLiteral("A003A"), 7720, QDate(2024, 3, 3), QStringLiteral("300"), 2);
        // Has no item on purpose: it gets no records in the file but is still marked with the
        // batch, and is noted in HeadersNoItems.txt.
        addClaim(4, QStringLiteral("S"), QStringLiteral("00000104"), QStringLiteral("HCP - P"));
        // A Direct claim that is nevertheless pending. It is marked with the batch like the
        // others, but its 33.70 is neither in the file's total nor in its record counts.
        addClaim(5, QStringLiteral("S"), QStringLiteral("00000105"), QStringLiteral("Direct"));
        addItem(5, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
        addClaim(6, QStringLiteral("S"), QStringLiteral("00000106"), QStringLiteral("Direct"), QStringLiteral("1"), QDate(1970, 1, 1),
                 QStringLiteral(" Direct     "));
        addItem(6, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
    }

    // Group G001: A alone under 111111, B and B2 (two locations) under 222222.
    void groupFixture()
    {
        // The three modifiers differ so that the fees show which one was applied. B and B2 share a
        // provider number, so their claims go into one batch.
        addDoctor(QStringLiteral("A"), QStringLiteral("G001"), QStringLiteral("111111"), QStringLiteral("00"), QStringLiteral("50"));
        addDoctor(QStringLiteral("B"), QStringLiteral("G001"), QStringLiteral("222222"), QStringLiteral("00"), QStringLiteral("75"),
                  QStringLiteral("0001"));
        addDoctor(QStringLiteral("B2"), QStringLiteral("G001"), QStringLiteral("222222"), QStringLiteral("00"), QStringLiteral("10"),
                  QStringLiteral("0002"));
        addClaim(21, QStringLiteral("A"), QStringLiteral("00000201"), QStringLiteral("HCP - P"));
        addItem(21, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
        addClaim(22, QStringLiteral("B"), QStringLiteral("00000202"), QStringLiteral("HCP - P"), QStringLiteral("3333333333"));
        addItem(22, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
        addClaim(23, QStringLiteral("B2"), QStringLiteral("00000203"), QStringLiteral("HCP - P"), QStringLiteral("4444444444"));
        addItem(23, 1, QStringLiteral("A008A"), 1695, QDate(2024, 3, 1));
    }

    bool prepare(const QString& doctor)
    {
        // The form is the one prep() gives the tests too, so dates and boxes set on it beforehand
        // apply here, and its grids can be read afterwards.
        frmPrepare& f = prep();
        return f.PrepareBatch(doctor);
    }
};

TEST_F(PrepareBatchTest, SoloDoctorMakesOneBatchEqualToTheHandWrittenFile)
{
    soloFixture();
    // One entry in AllBatches takes 13 characters, the batch number and an exclamation mark. After
    // 229 characters it is still added, giving 242. After the 230 of claim 3 it is left out, and
    // the old text stays whole while the claim is marked all the same.
    exec(QStringLiteral("Update claims Set AllBatches = ? Where ClaimID = 1"), {QString(229, QLatin1Char('x'))});
    exec(QStringLiteral("Update claims Set AllBatches = ? Where ClaimID = 3"), {QString(230, QLatin1Char('x'))});

    ASSERT_TRUE(prepare(QStringLiteral("S")));
    frmPrepare& f = prep();
    EXPECT_EQ(f.sBatchFileName, QStringLiteral("HC123456.001"));
    EXPECT_EQ(fileBytes(QStringLiteral("HC123456.001")), fixture(QStringLiteral("prepare_solo.txt")));
    EXPECT_EQ(gDiskIDCounter, 1);
    EXPECT_EQ(GetSetting(AppName(), QStringLiteral("Batch"), QStringLiteral("HC123456.001"), QString()), QStringLiteral("1"));

    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From batches"), dao::dbOpenSnapshot);
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields(QStringLiteral("BatchID")).toString(), QStringLiteral("202403150001"));
    EXPECT_EQ(rs->Fields(QStringLiteral("GroupNum")).toString(), QStringLiteral("0000"));
    // Three claims have items to bill: 1, 2 and 3. The single R record belongs to claim 2, the RMB
    // one, and the four T records are their items, 2 + 1 + 1.
    EXPECT_EQ(NullToLong(rs->Fields(QStringLiteral("H"))), 3);
    EXPECT_EQ(NullToLong(rs->Fields(QStringLiteral("R"))), 1);
    EXPECT_EQ(NullToLong(rs->Fields(QStringLiteral("T"))), 4);
    EXPECT_EQ(NullToLong(rs->Fields(QStringLiteral("Records"))), 2 + 3 + 1 + 4);
    // 33.70 + 8.05 + 21.70 + 77.20 = 140.65. The fee of claim 3 counts once although its item has
    // two services, so a stored fee already covers all services of its line.
    EXPECT_EQ(NullToCurrency(rs->Fields(QStringLiteral("Total"))).toFixed(2), QStringLiteral("140.65"));
    // A prepared batch has no submission date until it is sent, which is also why the list of
    // batches shows it as Not Submitted.
    EXPECT_TRUE(rs->Fields(QStringLiteral("SubmitDate")).isNull());
    EXPECT_EQ(rs->Fields(QStringLiteral("FileName")).toString(), QStringLiteral("HC123456.001"));
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());

    // Every pending claim is marked, with records or without; the Direct one saved as such is not.
    for (long claim : {1, 2, 3, 4, 5})
        EXPECT_EQ(batchOf(claim), QStringLiteral("202403150001")) << claim;
    EXPECT_EQ(batchOf(6), QStringLiteral(" Direct     "));
    EXPECT_EQ(value(QStringLiteral("Select AllBatches From claims Where ClaimID = 1")).toString(),
              QString(229, QLatin1Char('x')) + QStringLiteral("202403150001!"));
    EXPECT_EQ(value(QStringLiteral("Select AllBatches From claims Where ClaimID = 3")).toString(), QString(230, QLatin1Char('x')));
    EXPECT_EQ(value(QStringLiteral("Select AllBatches From claims Where ClaimID = 2")).toString(), QStringLiteral("202403150001!"));

    // The claim without items is noted, and the summary shows the one batch.
    EXPECT_TRUE(fileBytes(QStringLiteral("HeadersNoItems.txt")).startsWith("00000104     Pat Smith 2222222222     "));
    // Headings and one batch. A Total row is not added for a single batch, unlike in the group's
    // summary.
    EXPECT_EQ(f.gridSummary->Rows(), 2);
    EXPECT_EQ(f.gridSummary->TextMatrix(1, 0), QStringLiteral("S"));
    EXPECT_EQ(f.gridSummary->TextMatrix(1, 2), QStringLiteral("3"));
    EXPECT_EQ(f.gridSummary->TextMatrix(1, 3), QStringLiteral("10"));
    EXPECT_EQ(f.txtFileName->Text(), QStringLiteral("HC123456.001"));
    EXPECT_FALSE(f.fraWorking->isVisibleTo(&f));
    EXPECT_TRUE(f.fraSummary->isVisibleTo(&f));
    EXPECT_EQ(f.gridBatches->TextMatrix(1, 2), QStringLiteral("202403150001"));
    EXPECT_EQ(f.gridBatches->TextMatrix(1, 3), QStringLiteral("3/10"));
    EXPECT_EQ(f.gridBatches->TextMatrix(1, 5), QStringLiteral("Not Submitted"));

    // Nothing is left: the counter goes back and no fee changes.
    EXPECT_FALSE(prepare(QStringLiteral("S")));
    ASSERT_FALSE(dialogs->asked().empty());
    EXPECT_EQ(dialogs->asked().back().text, QStringLiteral("No claims to submit."));
    // The second try would have been file 002. Its step of the counter is undone, so the next real
    // file follows 001 without a gap.
    EXPECT_EQ(gDiskIDCounter, 1);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("HC123456.002"))));
}

TEST_F(PrepareBatchTest, GroupMakesTwoBatchesInOneFileAndModifiesTheLastOnly)
{
    groupFixture();
    ASSERT_TRUE(prepare(QStringLiteral("A")));
    EXPECT_EQ(prep().sBatchFileName, QStringLiteral("HCG001.001"));
    EXPECT_EQ(fileBytes(QStringLiteral("HCG001.001")), fixture(QStringLiteral("prepare_group.txt")));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches Where FileName = 'HCG001.001'")), 2);
    EXPECT_EQ(batchOf(21), QStringLiteral("202403150001"));
    EXPECT_EQ(batchOf(22), QStringLiteral("202403150002"));
    EXPECT_EQ(batchOf(23), QStringLiteral("202403150002"));
    // 33.70 + 16.95 = 50.65, the fees as submitted. The modifier changes the items but not the
    // batch's total.
    EXPECT_EQ(NullToCurrency(value(QStringLiteral("Select Total From batches Where BatchID = '202403150002'"))).toFixed(2),
              QStringLiteral("50.65"));
    // B's 75 for both of the second batch's claims; the first batch keeps its fees.
    EXPECT_EQ(fee(21, 1), QStringLiteral("33.70"));
    EXPECT_EQ(fee(22, 1), QStringLiteral("25.28"));
    EXPECT_EQ(fee(23, 1), QStringLiteral("12.71"));

    const FlexGrid& grid = *prep().gridSummary;
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(2, 0), QStringLiteral("B,B2"));
    EXPECT_EQ(grid.TextMatrix(3, 0), QStringLiteral("Total"));
    EXPECT_EQ(grid.TextMatrix(3, 1), QString());
    EXPECT_EQ(grid.TextMatrix(3, 2), QStringLiteral("3"));
    // Three claims and three items make 6 records, and each of the two batches adds 2 of its own.
    EXPECT_EQ(grid.TextMatrix(3, 3), QStringLiteral("10"));
}

TEST_F(PrepareBatchTest, ProfileModeTakesTheGivenDoctorOnly)
{
    groupFixture();
    // The box narrows the preparation to one doctor ID. B2 is left out although it has B's
    // provider number, and the file takes its name from that number instead of the group's.
    prep().chkOneProfile->setChecked(true);
    ASSERT_TRUE(prepare(QStringLiteral("B")));
    EXPECT_EQ(prep().sBatchFileName, QStringLiteral("HC222222.001"));
    EXPECT_EQ(batchOf(22), QStringLiteral("202403150001"));
    EXPECT_EQ(batchOf(21), QStringLiteral("000000000000"));
    EXPECT_EQ(batchOf(23), QStringLiteral("000000000000"));
}

TEST_F(PrepareBatchTest, TheUntilDateKeepsLaterClaimsPending)
{
    // Batch numbers begin with the clock's date, so this date is what gives the 20190415 expected
    // below.
    clock().setNow(QDateTime(QDate(2019, 4, 15), QTime(9, 0)));
    addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
    addClaim(1, QStringLiteral("S"), QStringLiteral("00000001"), QStringLiteral("HCP - P"));
    addItem(1, 1, QStringLiteral("A007A"), 3370, QDate(2019, 3, 31));
    addClaim(2, QStringLiteral("S"), QStringLiteral("00000002"), QStringLiteral("HCP - P"));
    addItem(2, 1, QStringLiteral("A007A"), 3370, QDate(2019, 3, 20));
    // One item after the until date keeps the whole claim pending, although the item of March 20
    // lies before it. Claim 1 shows that the until date itself still counts as within the range.
    addItem(2, 2, QStringLiteral("A007A"), 3370, QDate(2019, 4, 1));
    // Left parked by an older preparation that failed.
    addClaim(3, QStringLiteral("S"), QStringLiteral("00000003"), QStringLiteral("HCP - P"), QStringLiteral("2222222222"),
             QDate(1970, 1, 1), QStringLiteral("111111111111"));
    prep().txtLastDate->SetText(QStringLiteral("2019/03/31"));
    ASSERT_TRUE(prepare(QStringLiteral("S")));
    EXPECT_EQ(batchOf(1), QStringLiteral("201904150001"));
    EXPECT_EQ(batchOf(2), QStringLiteral("000000000000"));
    EXPECT_EQ(batchOf(3), QStringLiteral("000000000000"));
}

TEST_F(PrepareBatchTest, TheBilledDateAndAFromDateLeaveEarlierClaimsPending)
{
    gOptions[17] = true;
    addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
    // The dates are crossed on purpose. Claim 1 has the later service, March 12, but was billed on
    // March 9, and claim 2 has a service of March 1 but was billed on March 10. Choosing by
    // service date would give the opposite result. The from date itself is included.
    addClaim(1, QStringLiteral("S"), QStringLiteral("00000001"), QStringLiteral("HCP - P"), QStringLiteral("2222222222"),
             QDate(1970, 1, 1), QStringLiteral("000000000000"), QDate(2024, 3, 9));
    addItem(1, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 12));
    addClaim(2, QStringLiteral("S"), QStringLiteral("00000002"), QStringLiteral("HCP - P"), QStringLiteral("2222222222"),
             QDate(1970, 1, 1), QStringLiteral("000000000000"), QDate(2024, 3, 10));
    addItem(2, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
    frmPrepare& f = prep();
    f.OptDate[1].setChecked(true);
    f.txtFromDate->SetText(QStringLiteral("2024/03/10"));
    ASSERT_TRUE(prepare(QStringLiteral("S")));
    EXPECT_EQ(batchOf(1), QStringLiteral("000000000000"));
    EXPECT_EQ(batchOf(2), QStringLiteral("202403150001"));
}

TEST_F(PrepareBatchTest, AFailureInTheSecondBatchChangesNoRowAndLeavesNoFile)
{
    groupFixture();
    // FeeModifier() throws on text that is not a number. B belongs to the second batch, so the
    // failure comes after the first batch has been made, and that one has to be undone as well.
    exec(QStringLiteral("Update doctors Set Modifier = 'abc' Where DoctorID = 'B'"));
    EXPECT_FALSE(prepare(QStringLiteral("A")));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.reports[0].details.startsWith(QStringLiteral("Prepare Batch\r\n")));
    errors.clear();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches")), 0);
    for (long claim : {21, 22, 23})
        EXPECT_EQ(batchOf(claim), QStringLiteral("000000000000"));
    EXPECT_EQ(fee(22, 1), QStringLiteral("33.70"));
    EXPECT_EQ(QDir(path(QString())).entryList({QStringLiteral("HC*")}, QDir::Files), QStringList());
    // After an error the counter keeps its step, unlike after a preparation that was stopped
    // because a claim had changed, where it returns to 0.
    EXPECT_EQ(gDiskIDCounter, 1);
    EXPECT_FALSE(prep().fraWorking->isVisibleTo(&prep()));
}

TEST_F(PrepareBatchTest, AProviderTheFileCannotCarryStopsBeforeAnyFile)
{
    addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
    // The office is checked before a number is taken or a file opened, which is why the counter is
    // still 0 afterwards. The message names both the provider and the field, so the office knows
    // what to fill in.
    exec(QStringLiteral("Update doctors Set MOHOffice = Null Where DoctorID = 'S'"));
    addClaim(1, QStringLiteral("S"), QStringLiteral("00000001"), QStringLiteral("HCP - P"));
    addItem(1, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
    EXPECT_FALSE(prepare(QStringLiteral("S")));
    ASSERT_FALSE(dialogs->asked().empty());
    EXPECT_TRUE(dialogs->asked().back().text.contains(QStringLiteral("provider S")));
    EXPECT_TRUE(dialogs->asked().back().text.contains(QStringLiteral("MOHOffice")));
    EXPECT_EQ(gDiskIDCounter, 0);
    EXPECT_EQ(QDir(path(QString())).entryList({QStringLiteral("HC*")}, QDir::Files), QStringList());
}

TEST_F(PrepareBatchTest, AClaimWhoseItemCannotBeWrittenStaysPendingAndIsListed)
{
    addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
    addClaim(1, QStringLiteral("S"), QStringLiteral("00000001"), QStringLiteral("HCP - P"));
    // The file has two digits for the number of services, as in 00400001 for 40.00 and one
    // service, so 100 cannot be written. The claim is left out and named in a message, and the
    // preparation still succeeds with claim 2.
    addItem(1, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1), QStringLiteral("401"), 100);
    addClaim(2, QStringLiteral("S"), QStringLiteral("00000002"), QStringLiteral("HCP - P"));
    addItem(2, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
    ASSERT_TRUE(prepare(QStringLiteral("S")));
    EXPECT_EQ(batchOf(1), QStringLiteral("000000000000"));
    EXPECT_EQ(batchOf(2), QStringLiteral("202403150001"));
    ASSERT_FALSE(dialogs->asked().empty());
    EXPECT_TRUE(dialogs->asked().back().text.contains(QStringLiteral("00000001: NumServ")));
}

TEST_F(PrepareBatchTest, AnUnknownDoctorIsToldAndChangesNothing)
{
    EXPECT_FALSE(prepare(QStringLiteral("ZZ")));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->asked()[0].text, QStringLiteral("Doctor Not Found.\r\nPlease check that the Doctor ID is correct."));
    EXPECT_EQ(dialogs->asked()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(gDiskIDCounter, 0);
}

TEST_F(PrepareBatchTest, TheModifierSparesExemptClaimsAndSmallFees)
{
    // With a modifier of 75, claim 7 goes from 40.00 to 30.00 but its 0.50 stays, being too small
    // to reduce. In claim 8 the code E401B exempts the whole claim, so the A007A beside it keeps
    // its 40.00 too.
    soloFixture(QStringLiteral("75"));
    addClaim(7, QStringLiteral("S"), QStringLiteral("00000107"), QStringLiteral("HCP - P"));
    addItem(7, 1, QStringLiteral("A007A"), 4000, QDate(2024, 3, 1));
    addItem(7, 2, QStringLiteral("A007A"), 50, QDate(2024, 3, 1));
    addClaim(8, QStringLiteral("S"), QStringLiteral("00000108"), QStringLiteral("HCP - P"));
    addItem(8, 1, QStringLiteral("A007A"), 4000, QDate(2024, 3, 1));
    addItem(8, 2, QStringLiteral("E401B"), 4000, QDate(2024, 3, 1));
    ASSERT_TRUE(prepare(QStringLiteral("S")));
    EXPECT_EQ(fee(7, 1), QStringLiteral("30.00"));
    EXPECT_EQ(fee(7, 2), QStringLiteral("0.50"));
    EXPECT_EQ(fee(8, 1), QStringLiteral("40.00"));
    EXPECT_EQ(fee(8, 2), QStringLiteral("40.00"));
    // The file and the batch keep the submitted fees.
    EXPECT_TRUE(fileBytes(QStringLiteral("HC123456.001")).contains("HETA007A  00400001"));
    // The solo claims' 140.65 plus 40.00 + 0.50 + 40.00 + 40.00 of claims 7 and 8.
    EXPECT_EQ(NullToCurrency(value(QStringLiteral("Select Total From batches"))).toFixed(2), QStringLiteral("261.15"));
}

TEST_F(PrepareBatchTest, AClaimSavedElsewhereWhileTheFileIsWrittenStaysPending)
{
    soloFixture();
    // A second connection to the same database stands for another workstation: what it writes
    // reaches the preparation through the file and not through the objects of gMainDb.
    auto other = dao::Database::Open(path(QStringLiteral("medical.mdb")));
    // Runs at the first moment the preparation lets events through.
    QMetaObject::invokeMethod(
        qApp,
        [&other] {
            // Claim 99 is pending and belongs to the same doctor, so marking whatever is pending
            // at the end would catch it. It would then count as sent without being in the file.
            // The marks must go to the claims that were read for it.
            other->Execute(QStringLiteral("Insert Into claims (ClaimID, BatchID, AcctNum, DoctorID, PayProg) "
                                          "Values (99, '000000000000', '00000099', 'S', 'HCP - P')"),
                           dao::dbFailOnError);
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(prepare(QStringLiteral("S")));
    EXPECT_EQ(batchOf(1), QStringLiteral("202403150001"));
    EXPECT_EQ(batchOf(99), QStringLiteral("000000000000"));

    // A preparation on the other connection takes the next identifier.
    std::shared_ptr<dao::Database> mine = gMainDb;
    // PrepareBatch() works on gMainDb, so exchanging the pointer makes the same form prepare as
    // the other desk. It is put back before the other connection is closed, because batchOf()
    // needs an open one.
    gMainDb = other;
    EXPECT_TRUE(prep().PrepareBatch(QStringLiteral("S")));
    gMainDb = mine;
    EXPECT_EQ(batchOf(99), QStringLiteral("202403150002"));
    other->Close();
}

// Claims 60, 70 and 80 of the solo doctor S as the claim form saves them.
ClaimInput SavedClaim(long claimID)
{
    ClaimInput in = ClaimFormInput(claimID);
    const auto line = [&in](const char* code, const char* fee) {
        // Lines are numbered from 0 by their place in the list, so the case below that adds a
        // third line to claim 60 gives it number 2.
        in.lines.push_back({int(in.lines.size()), QString::fromLatin1(code), QStringLiteral("401"), QStringLiteral("1"),
                            QString::fromLatin1(fee), QStringLiteral("2024/03/01")});
    };
    if (claimID == 60) {
        line("A007A", "33.70");
        line("G365A", "8.05");
    } else if (claimID == 70) {
        line("A001A", "5.60");
    } else {
        // Serves claim 80 and also 90, whose doctor the callers change to T.
        line("A003A", "77.20");
    }
    return in;
}

TEST_F(PrepareBatchTest, AClaimChangedWhileTheFileIsWrittenStopsTheWholePreparation)
{
    // The other desk's act between this preparation's file and its marks.
    struct Case {
        // Shown in the trace and also compared below to recognise the case "batches it", so
        // rewording that one changes what the test expects.
        const char* act;
        std::function<void(dao::Database&)> other;
        const char* named;          // the line naming the claim; empty: the preparation goes on
        const char* billedAfter;    // in the next file (or this one)
        const char* notBilled;      // nullptr: nothing to look for
        bool thisDesk = false;      // on this workstation's own connection, as its timers write
    };
    // Goes through the claim form's own writer, so the rows change as a real save changes them.
    // ASSERT_TRUE leaves the lambda but not the test, and the checks that follow would then report
    // the case.
    const auto save = [](dao::Database& db, ClaimInput in) {
        const ClaimWriteResult r = WriteClaim(db, in);
        ASSERT_TRUE(r.stored) << (r.error ? r.error->description().toStdString() : std::string());
    };
    const Case cases[] = {
        {"batches it",
         [](dao::Database& db) {
             db.Execute(QStringLiteral("Update claims Set BatchID = '202403150007' Where ClaimID = 70"), dao::dbFailOnError);
         },
         "Account 00000070", "00000060HCP", "00000070HCP"},
        {"deletes it",
         [](dao::Database& db) {
             // With the row gone the claim can be named by its ClaimID alone, so the message says
             // "Claim 70 (deleted)" where the others give an account.
             db.Execute(QStringLiteral("Delete From items Where ClaimID = 70"), dao::dbFailOnError);
             db.Execute(QStringLiteral("Delete From claims Where ClaimID = 70"), dao::dbFailOnError);
         },
         "Claim 70 (deleted)", "00000060HCP", "00000070HCP"},
        {"adds a line",
         [&save](dao::Database& db) {
             ClaimInput in = SavedClaim(60);
             // In the file the code is followed by two blanks, six digits of cents and two of
             // services: 16.95 once becomes 00169501.
             in.lines.push_back({2, QStringLiteral("A008A"), QStringLiteral("401"), QStringLiteral("1"),
                                 QStringLiteral("16.95"), QStringLiteral("2024/03/01")});
             save(db, in);
         },
         "Account 00000060", "HETA008A  00169501", nullptr},
        {"changes a fee",
         [&save](dao::Database& db) {
             // The claim's line goes from 5.60 to 99.99, so the next file must hold 00999901 and
             // no longer 00056001. Number of lines and batch mark stay as they were, so the change
             // shows in the fee alone.
             ClaimInput in = SavedClaim(70);
             in.lines[0].fee = QStringLiteral("99.99");
             save(db, in);
         },
         "Account 00000070", "HETA001A  00999901", "HETA001A  00056001"},
        {"corrects the health number",
         [&save](dao::Database& db) {
             ClaimInput in = SavedClaim(60);
             in.healthNum = QStringLiteral("1234567882");
             save(db, in);
         },
         "Account 00000060", "HEH1234567882AB", "HEH1234567860AB"},
        {"changes a fee on this desk",
         [&save](dao::Database& db) {
             // Written on the connection the preparation itself uses, so a check that looks for
             // writes of other connections would not see it. The claim's content has to be
             // compared.
             ClaimInput in = SavedClaim(80);
             in.lines[0].fee = QStringLiteral("70.00");
             save(db, in);
         },
         "Account 00000080", "HETA003A  00700001", "HETA003A  00772001", true},
        // Written again as it was, and a claim of another doctor: nothing of the file changed.
        {"saves it again unchanged", [&save](dao::Database& db) { save(db, SavedClaim(60)); }, "",
         "HEH1234567860AB", nullptr},
        {"saves another doctor's claim",
         [&save](dao::Database& db) {
             ClaimInput in = SavedClaim(90);
             // The claim changes while the file is being written, but T's claims are not part of
             // S's file, so the preparation must not stop for it.
             in.doctor = QStringLiteral("T");
             in.lines[0].fee = QStringLiteral("12.00");
             save(db, in);
         },
         "", "00000080HCP", "00000090HCP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.act);
        // Starts each case without earlier files, batches or counter steps, since the cases all
        // expect batch 202403150001 or file HC123456.001.
        clearPreparations(home());
        // The modifier of 50 makes a fee changed too early visible: 33.70 would have become 16.85.
        addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"),
                  QStringLiteral("50"));
        addDoctor(QStringLiteral("T"), QStringLiteral("0000"), QStringLiteral("654321"), QStringLiteral("00"));
        for (long claim : {60, 70, 80, 90}) {
            ClaimInput in = SavedClaim(claim);
            if (claim == 90)
                in.doctor = QStringLiteral("T");
            ASSERT_TRUE(WriteClaim(*gMainDb, in).stored);
        }

        auto other = dao::Database::Open(path(QStringLiteral("medical.mdb")));
        frmPrepare& f = prep();
        // Runs once the file is written and before the claims are marked, the one stretch in which
        // another desk's change could make file and database differ.
        f.onBeforeRecording = [&] { c.other(c.thisDesk ? *gMainDb : *other); };
        dialogs->clear();
        const bool prepared = f.PrepareBatch(QStringLiteral("S"));
        // Removed before the next preparation of this pass, which must run undisturbed. The hook
        // also refers to the connection closed on the next line.
        f.onBeforeRecording = nullptr;
        other->Close();

        if (!*c.named) {
            // Read again at the commit, the claims are as the file has them.
            EXPECT_TRUE(prepared);
            EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join(QLatin1Char('|')).toStdString();
            for (long claim : {60, 70, 80})
                EXPECT_EQ(batchOf(claim), QStringLiteral("202403150001")) << claim;
            const QByteArray bytes = fileBytes(QStringLiteral("HC123456.001"));
            EXPECT_TRUE(bytes.contains(c.billedAfter));
            // A null notBilled means there is nothing to look for, and it is tested first because
            // contains() needs a real string.
            EXPECT_TRUE(!c.notBilled || !bytes.contains(c.notBilled));
            continue;
        }
        EXPECT_FALSE(prepared);
        EXPECT_EQ(dialogs->messages().size(), 1);
        // Leaves this case but lets the remaining ones run, where an assertion would end the whole
        // test. It also protects the access to the first message.
        if (dialogs->messages().size() != 1)
            continue;
        const QString message = dialogs->messages()[0];
        EXPECT_TRUE(message.startsWith(QStringLiteral("Nothing was prepared"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.named))) << message.toStdString();
        // The counts add up to one, whether the claim is named by account or as deleted, so claims
        // that did not change are not blamed.
        EXPECT_EQ(message.count(QStringLiteral("Account ")) + message.count(QStringLiteral("(deleted)")), 1)
            << message.toStdString();
        // Nothing recorded, no file, the counter's step taken back, no fee modified.
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches")), 0);
        EXPECT_EQ(QDir(path(QString())).entryList({QStringLiteral("HC*")}, QDir::Files), QStringList());
        // The counter is back at 0, so the next Start writes HC123456.001 again, as checked below.
        EXPECT_EQ(gDiskIDCounter, 0);
        const bool batchedElsewhere = QByteArray(c.act) == "batches it";
        EXPECT_EQ(batchOf(60), QStringLiteral("000000000000"));
        EXPECT_EQ(batchOf(80), QStringLiteral("000000000000"));
        // In the case that deletes claim 70 there is no row whose batch could be read.
        if (count(QStringLiteral("Select Count(*) From claims Where ClaimID = 70"))) {
            EXPECT_EQ(batchOf(70), batchedElsewhere ? QStringLiteral("202403150007") : QStringLiteral("000000000000"));
        }
        EXPECT_EQ(fee(60, 1), QStringLiteral("33.70"));
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From claims Where AllBatches Is Not Null")), 0);
        EXPECT_FALSE(f.fraWorking->isVisibleTo(&f));

        // The next Start bills the claims as they now stand, without one batched elsewhere.
        ASSERT_TRUE(f.PrepareBatch(QStringLiteral("S")));
        EXPECT_EQ(f.sBatchFileName, QStringLiteral("HC123456.001"));
        const QByteArray bytes = fileBytes(QStringLiteral("HC123456.001"));
        EXPECT_TRUE(bytes.contains("00000080HCP"));
        EXPECT_TRUE(bytes.contains(c.billedAfter));
        EXPECT_TRUE(!c.notBilled || !bytes.contains(c.notBilled));
        if (batchedElsewhere) {
            EXPECT_EQ(batchOf(70), QStringLiteral("202403150007"));
        }
    }
}

TEST_F(PrepareBatchTest, AClaimFileTheDiskCannotTakeNamesTheSystemsReason)
{
    // A limit on the size of files makes the disk take part of a write and
    // refuse the rest, as a full disk does.
    addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
    // The 400 claims need only 41 bytes each to pass the limit of 16384 bytes set below, so the
    // write is cut off in the middle of the file.
    addPendingClaims(QStringLiteral("S"), 1, 400, 1);
    frmPrepare& f = prep();
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    // Lowers the soft limit alone. The hard one stays, so the process may raise its own limit
    // again afterwards.
    small.rlim_cur = 16 * 1024;
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with the error whose
    // text is "File too large", which the preparation can then report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // No assertion stands between the lowered limit and its restoring, as one that failed would
    // leave the function with the limit and the signal setting still changed.
    const bool prepared = f.PrepareBatch(QStringLiteral("S"));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(prepared);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.reports[0].message.contains(QStringLiteral("The claim file could not be written: File too large")))
        << errors.reports[0].message.toStdString();
    errors.clear();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches")), 0);
    // None of the 400 claims may be marked, not even those whose records reached the disk before
    // the write was refused.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From claims Where BatchID = '000000000000'")), 400);
    EXPECT_EQ(QDir(path(QString())).entryList({QStringLiteral("HC*")}, QDir::Files), QStringList());
}

// ---- a preparation killed on the way -------------------------------------------------------

class KilledPreparationTest : public PrepareBatchTest {
protected:
    // What preparations killed at different moments left, and a file that is
    // no claim file's: batch 202403140007 was committed for HC123456.009.
    void leftovers()
    {
        // This row is the proof that the batch was committed. A part file carries its batch number
        // in its name and is completed only if a row has both that number and that file name.
        exec(QStringLiteral("Insert Into batches (BatchID, MOHOffice, Operator, GroupNum, ProviderNum, SpecCode, H, R, T, "
                            "Records, Total, FileName) Values ('202403140007', 'N', '', '0000', '123456', '00', 1, 0, 1, "
                            "4, 33.7, 'HC123456.009')"));
        // Stands in the way of the committed file and must give way to it, so the finishing has to
        // replace an existing file and not just rename.
        writeFile(QStringLiteral("HC123456.009"), "an older file of the same name\r\n");
        writeFile(QStringLiteral("HC123456.009.202403140007.part"), "HEB committed\r\n");  // killed after the commit
        writeFile(QStringLiteral("HC123456.002.part"), "HEB half written");                // killed while writing
        writeFile(QStringLiteral("HC123456.003.202403150009.part"), "HEB rolled back\r\n"); // killed before the commit
        // The batch number exists, but its row names HC123456.009. Going by the number alone would
        // wrongly publish this file as HC123456.004.
        writeFile(QStringLiteral("HC123456.004.202403140007.part"), "HEB of another file\r\n");
        // Ends in .part but does not have a claim file's name, so the clearing up must leave it
        // alone.
        writeFile(QStringLiteral("Heading.part"), "not a claim file");
    }
    void expectPutRight()
    {
        EXPECT_EQ(fileBytes(QStringLiteral("HC123456.009")), "HEB committed\r\n");
        const QStringList left = QDir(path(QString())).entryList({QStringLiteral("*.part")}, QDir::Files);
        EXPECT_EQ(left, QStringList{QStringLiteral("Heading.part")});
        for (const char* never : {"HC123456.002", "HC123456.003", "HC123456.004"})
            EXPECT_FALSE(QFile::exists(path(QString::fromLatin1(never)))) << never;
    }
};

TEST_F(KilledPreparationTest, TheNextPreparationFinishesACommittedFileAndRemovesTheRest)
{
    soloFixture();
    // Loading the form clears up part files itself, as the next test shows. With the leftovers
    // already there the load would settle them, and this test would not show that the preparation
    // does.
    prep();  // loaded before the leftovers appear
    leftovers();
    ASSERT_TRUE(prepare(QStringLiteral("S")));
    expectPutRight();
    // The preparation itself then goes its usual way, under its own name only.
    EXPECT_EQ(fileBytes(QStringLiteral("HC123456.001")), fixture(QStringLiteral("prepare_solo.txt")));
    // The number continues from the 0007 of the leftover batch although that one is a day older:
    // the date part is new, the last four digits go on.
    EXPECT_EQ(value(QStringLiteral("Select FileName From batches Where BatchID = '202403150008'")).toString(),
              QStringLiteral("HC123456.001"));
}

TEST_F(KilledPreparationTest, TheSubmissionWindowsLoadPutsThemRightToo)
{
    leftovers();
    prep();
    expectPutRight();
    // Only files of the claim file's names are touched: nothing else was found.
    EXPECT_EQ(FinishClaimFileMoves(*gMainDb, path(QString())), QStringList());
    writeFile(QStringLiteral("HC123456.009.202403140007.part"), "again\r\n");
    // The batch's row is still there, so a part file that turns up again is completed again, and
    // the name of the finished file is returned. The call before found nothing to do, so repeating
    // it does no harm.
    EXPECT_EQ(FinishClaimFileMoves(*gMainDb, path(QString())), QStringList{QStringLiteral("HC123456.009")});
}

// ---- identifiers and the modifier's arithmetic ------------------------------------------

TEST(BatchIdentifiers, ContinueFromTheHighestAndSkipTakenOnes)
{
    const auto none = [](const QString&) { return false; };
    EXPECT_EQ(NextBatchID(QStringLiteral("20240315"), QString(), none), QStringLiteral("202403150001"));
    // Only the last four digits of the highest number count: 0007 of an earlier year becomes 0008
    // under today's date.
    EXPECT_EQ(NextBatchID(QStringLiteral("20240315"), QStringLiteral("202311020007"), none), QStringLiteral("202403150008"));
    // After 9999 the count starts again at 0001, since the number has just four digits for it.
    EXPECT_EQ(NextBatchID(QStringLiteral("20240315"), QStringLiteral("202403149999"), none), QStringLiteral("202403150001"));
    const auto eighthTaken = [](const QString& id) { return id == QLatin1String("202403150008"); };
    EXPECT_EQ(NextBatchID(QStringLiteral("20240315"), QStringLiteral("202311020007"), eighthTaken),
              QStringLiteral("202403150009"));
    // If each number is taken the search ends with no result, where a plain loop to the next one
    // would go round without end.
    const auto all = [](const QString&) { return true; };
    EXPECT_EQ(NextBatchID(QStringLiteral("20240315"), QStringLiteral("202403150001"), all), std::nullopt);
}

TEST(BatchFeeModifier, FeesAfterTheModifier)
{
    struct Case {
        qint64 cents;
        long percent;
        const char* expected;
    };
    // Rounding is to the cent: 10.01 at 33 percent is 3.3033 and gives 3.30, and 33.70 at 75 is
    // 25.275 and gives 25.28, with the same amount for the negative fee. Fees of 0.40 and 0.50
    // stay as they are even at 0 percent, while 0.60 at 50 becomes 0.30, so the boundary lies
    // above 0.50.
    const Case cases[] = {
        {4000, 75, "30.00"}, {1001, 33, "3.30"}, {50, 75, "0.50"}, {40, 0, "0.40"}, {60, 50, "0.30"},
        {4000, 0, "0.00"},   {3370, 75, "25.28"}, {-3370, 75, "-25.28"}, {1234, 100, "12.34"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModifiedFee(Currency::fromCents(c.cents), c.percent).toFixed(2), QString::fromLatin1(c.expected))
            << c.cents << " at " << c.percent;
}

TEST(BatchFeeModifier, ReadsTheModifierTextAndTheExemptCodes)
{
    EXPECT_EQ(FeeModifier(QVariant()), std::nullopt);
    EXPECT_EQ(FeeModifier(QStringLiteral("")), std::nullopt);
    // A negative number means no modifier, as a null does. That differs from 0, which is a real
    // percentage and brings a fee of 40.00 down to nothing.
    EXPECT_EQ(FeeModifier(QStringLiteral("-1")), std::nullopt);
    EXPECT_EQ(FeeModifier(QStringLiteral("75")), 75);
    // A half goes to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Ordinary rounding up
    // would give 3 for the first.
    EXPECT_EQ(FeeModifier(QStringLiteral("2.5")), 2);
    EXPECT_EQ(FeeModifier(QStringLiteral("3.5")), 4);
    EXPECT_THROW(FeeModifier(QStringLiteral("abc")), AppError);
    EXPECT_TRUE(IsModifierExemptCode(QStringLiteral("E401B")));
    EXPECT_TRUE(IsModifierExemptCode(QStringLiteral("x99x")));
    EXPECT_FALSE(IsModifierExemptCode(QStringLiteral("A007A")));
    // The letter E does not decide the exemption: E401B is exempt and E410A is not.
    EXPECT_FALSE(IsModifierExemptCode(QStringLiteral("E410A")));
}

}  // namespace
