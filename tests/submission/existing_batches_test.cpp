// The page of earlier batches: re-sending and reversing.
#include "claims/entry/frmClaim.h"
#include "submission/DisketteDrive.h"
#include "tests/submission/PrepareFixture.h"
#include "tests/support/FakeProcesses.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Batches are put straight into the table, without preparing claims, so a test decides freely
// which file name, date and provider a row has and whether its file exists.
class ExistingBatchesTest : public PrepareTest {
protected:
    // A null submitted date stands for a batch that was never sent, and that is the default. Tests
    // that need a sent batch pass a date.
    static void addBatch(const QString& id, const QString& file, const QVariant& submitted = QVariant(),
                         const QString& provider = QStringLiteral("123456"))
    {
        exec(QStringLiteral("Insert Into batches (BatchID, GroupNum, ProviderNum, SpecCode, H, Records, Total, "
                            "SubmitDate, FileName) Values (?, '0000', ?, '00', 1, 2, 10, ?, ?)"),
             {id, provider, submitted, file});
    }
    // One short line is enough, since the tests need the file to be there and not its content.
    void writeFile(const QString& name)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("HEB\r\n");
    }
    // The list is read from the table here, so batches have to be added before the call. The form
    // is the same one through a test, so methods set on it earlier stay in place. Batches start at
    // row 1, under the heading.
    frmPrepare& onRow(int row)
    {
        frmPrepare& f = prep();
        f.LoadBatches();
        f.gridBatches->SetRow(row);
        return f;
    }
};

TEST_F(ExistingBatchesTest, AnEmptyListResendsAndViewsNothing)
{
    // With no batch in the table row 1 can still be chosen, so the buttons and keys have to notice
    // that it holds none.
    frmPrepare& f = onRow(1);
    int calls = 0;
    f.diskMethod = f.internetMethod = [&calls] { return ++calls > 0; };
    f.edtMethod = [&calls](const QString&, const QString&) { ++calls; };
    FakeProcesses processes;
    f.cmdSubmitDisk_Click();
    f.cmdSubmitTCPIP_Click();
    f.cmdSubmitEDT_Click();
    short v = 'V';
    f.gridBatches_KeyPress(v);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(processes.calls.empty());
    // Not even a question or a message is expected.
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(ExistingBatchesTest, ViewOpensOnlyAPlainExistingNameAsOneArgument)
{
    // Each refused name fails for its own reason: HC123456.002 is a plain name without a file,
    // "a;b" has a file but an unsuitable character, and "../HC1.001" leads out of the folder.
    const struct {
        const char* name;
        bool opens;
    } cases[] = {{"HC123456.001", true}, {"HC123456.002", false}, {"a;b", false}, {"../HC1.001", false}};
    writeFile(QStringLiteral("HC123456.001"));
    // The file is really there, so a refusal can only come from its name.
    writeFile(QStringLiteral("a;b"));
    for (const auto& c : cases) {
        // Emptied for each case, so that row 1 is the batch just added.
        exec(QStringLiteral("Delete From batches"));
        addBatch(QStringLiteral("202403150001"), QString::fromLatin1(c.name));
        frmPrepare& f = onRow(1);
        // Made anew for each case, so that a process started for one name is not counted for the
        // next.
        FakeProcesses processes;
        short v = 'v';
        f.gridBatches_KeyPress(v);
        if (c.opens) {
            // contains compares whole arguments, so a path cut in two or joined with other text
            // would not be found. Which program is started, and in which call, is left open.
            const bool whole = std::any_of(processes.calls.begin(), processes.calls.end(), [this](const auto& call) {
                return call.arguments.contains(path(QStringLiteral("HC123456.001")));
            });
            EXPECT_TRUE(whole) << c.name;
        } else {
            EXPECT_TRUE(processes.calls.empty()) << c.name;
        }
        dialogs->clear();
    }
}

TEST_F(ExistingBatchesTest, DiskAndInternetResendAskOnlyAboutASentBatch)
{
    // Both buttons have to behave alike, so the same steps run once for each, from a fresh unsent
    // batch.
    for (bool byDisk : {true, false}) {
        exec(QStringLiteral("Delete From batches"));
        addBatch(QStringLiteral("202403150001"), QStringLiteral("HC123456.001"));
        frmPrepare& f = onRow(1);
        int sent = 0;
        bool result = true;
        std::function<bool()> method = [&] {
            ++sent;
            // The click has to set the file name before it calls the method, since the method gets
            // no argument.
            EXPECT_EQ(f.sBatchFileName, QStringLiteral("HC123456.001"));
            if (result)
                exec(QStringLiteral("Update batches Set SubmitDate = ? Where SubmitDate Is Null"), {QDate(2024, 3, 15)});
            f.LoadBatches();
            return result;
        };
        (byDisk ? f.diskMethod : f.internetMethod) = method;
        const auto click = [&] { byDisk ? f.cmdSubmitDisk_Click() : f.cmdSubmitTCPIP_Click(); };
        dialogs->clear();
        click();
        // No answer was prepared: an unsent batch goes out without a question, and the closing
        // message is the only dialog.
        ASSERT_EQ(dialogs->messages(), QStringList{QStringLiteral("Re-submission finished.")});
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Finished"));
        EXPECT_EQ(sent, 1);

        // Sent now: asked with its date; No sends nothing.
        f.gridBatches->SetRow(1);
        dialogs->clear();
        dialogs->answer(vbNo);
        click();
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Resubmit"));
        EXPECT_EQ(dialogs->last().text, QStringLiteral("This file (HC123456.001) was\r\nalready submitted on ") +
                                            FormatShortDate(QDate(2024, 3, 15)) +
                                            QStringLiteral(".\r\n\r\nWould you like to submit it again?"));
        EXPECT_EQ(sent, 1);

        // Yes leads to a second send, which now fails: the count goes to 2 but the user is told
        // that nothing was re-submitted.
        result = false;
        dialogs->clear();
        dialogs->answer(vbYes);
        click();
        EXPECT_EQ(sent, 2);
        EXPECT_EQ(dialogs->messages().last(), QStringLiteral("Batch was not re-submitted."));
        EXPECT_EQ(dialogs->last().flags, int(vbExclamation));
    }
}

// The checks are met one at a time by removing one obstacle after another: first the missing file,
// then the switch that wants a record of the file, then a batch already sent, and last a provider
// that no doctor has.
TEST_F(ExistingBatchesTest, EdtResendChecksFileSwitchAndProvider)
{
    addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
    // The list shows the batches in this order: row 1 is the sent one, row 2 the unsent one and
    // row 3 the one of provider 999999, for whom no doctor is added.
    addBatch(QStringLiteral("202403150002"), QStringLiteral("HC123456.002"), QDate(2024, 3, 10));
    addBatch(QStringLiteral("202403150001"), QStringLiteral("HC123456.001"));
    addBatch(QStringLiteral("202403140001"), QStringLiteral("HC999999.001"), QVariant(), QStringLiteral("999999"));
    std::vector<QStringList> sends;
    // Each send is kept as a pair of doctor ID and file name.
    prep().edtMethod = [&sends](const QString& d, const QString& file) { sends.push_back({d, file}); };

    // Row 2 (HC123456.001, never sent) has no file yet.
    frmPrepare& f = onRow(2);
    f.cmdSubmitEDT_Click();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("This submission file does not exist.")});
    // All three files are made now, so that from here on the missing file is no longer what stops
    // a send.
    writeFile(QStringLiteral("HC123456.001"));
    writeFile(QStringLiteral("HC123456.002"));
    writeFile(QStringLiteral("HC999999.001"));

    // With this switch on, a file that has no entry of its own under "Batch" in the settings is
    // asked about first, and nothing is sent here.
    gOptions[18] = true;
    dialogs->clear();
    f.cmdSubmitEDT_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("Corvantile does not have a record")));
    EXPECT_TRUE(sends.empty());
    // The entry is named after the file. Once it is there, the same click sends without asking.
    SaveSetting(AppName(), QStringLiteral("Batch"), QStringLiteral("HC123456.001"), QStringLiteral("1"));
    dialogs->clear();
    f.cmdSubmitEDT_Click();
    // Off again for the steps below, since HC123456.002 has no such entry and would bring up the
    // question about the record.
    gOptions[18] = false;
    EXPECT_TRUE(dialogs->asked().empty());
    ASSERT_EQ(sends.size(), 1u);
    // For an unsent batch the doctor is named and the file is left empty. The sent batch further
    // down passes its own name instead.
    EXPECT_EQ(sends[0], (QStringList{QStringLiteral("S"), QString()}));

    // A sent batch: only its own file after Yes.
    f.gridBatches->SetRow(1);
    dialogs->answer(vbYes);
    f.cmdSubmitEDT_Click();
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[1], (QStringList{QStringLiteral("S"), QStringLiteral("HC123456.002")}));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Resubmit"));

    // Its file exists and it was never sent, so the only thing left to stop it is the provider
    // number.
    f.gridBatches->SetRow(3);
    dialogs->clear();
    f.cmdSubmitEDT_Click();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("Doctor ID not found!")});
    EXPECT_EQ(sends.size(), 2u);
}

TEST_F(ExistingBatchesTest, DemoDiskQuestionAndNoDoesNothing)
{
    addBatch(QStringLiteral("202403150001"), QStringLiteral("HC123456.001"));
    const QString disk = path(QStringLiteral("Drives/A/"));
    ASSERT_TRUE(QDir().mkpath(disk));
    // A file already on the disk, so that the question has something to list and to count: "1
    // file: HC123456.001".
    writeFile(QStringLiteral("Drives/A/HC123456.001"));
    // This makes a folder under the test's own path play drive A, so no real drive is needed.
    diskette::SetReadyFolder([disk] { return disk; });
    frmPrepare& f = onRow(1);
    dialogs->answer(vbNo);
    short r = 'r';
    f.gridBatches_KeyPress(r);
    // Taken back before the checks, because a failing ASSERT leaves the test at once and would
    // leave the folder set.
    diskette::SetReadyFolder({});
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Create RA Disk"));
    // The second button, No, is the default, so a hasty Enter does not erase the disk.
    EXPECT_EQ(dialogs->last().flags, int(vbYesNo | vbQuestion | vbDefaultButton2));
    EXPECT_EQ(dialogs->last().text,
              QStringLiteral("This will erase all files from the disk in drive A: (") + disk +
                  QStringLiteral("),\r\n1 file: HC123456.001,\r\nand create a demo Remittance Advice file.\r\nThe disk "
                                 "then can be used to reconcile your claims.\r\n\r\n*** This is for demonstraion "
                                 "purposes only! ***\r\n\r\nContinue?"));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches")), 1);
    // After No the disk still has its file and the batch is still listed.
    EXPECT_TRUE(QFile::exists(disk + QStringLiteral("HC123456.001")));
}

TEST_F(ExistingBatchesTest, DemoDiskYesWritesTheSelectedBatchOntoTheDiskette)
{
    addBatch(QStringLiteral("202403150001"), QStringLiteral("HC123456.001"));
    addBatch(QStringLiteral("202403150002"), QStringLiteral("HC123456.002"));
    const QString disk = path(QStringLiteral("Drives/A/"));
    ASSERT_TRUE(QDir().mkpath(disk));
    diskette::SetReadyFolder([disk] { return disk; });
    frmPrepare& f = onRow(2);
    // The identifier is read from the chosen row, in column 2, so the test does not depend on the
    // order in which the list shows the two batches.
    const QString batch = f.gridBatches->TextMatrix(2, 2);
    dialogs->answer(vbYes);
    // Two dialogs are answered in turn: Yes to the question about erasing, then OK to the closing
    // message.
    dialogs->answer(vbOK);
    short r = 'R';
    f.gridBatches_KeyPress(r);
    diskette::SetReadyFolder({});
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Done"));
    // The demo file takes the batch's file name with PC in place of HC: HC123456.002 gives
    // PC123456.002.
    const QString expected = batch == QLatin1String("202403150002") ? QStringLiteral("PC123456.002")
                                                                     : QStringLiteral("PC123456.001");
    // The whole folder is compared, so a file for the batch that was not selected would also fail
    // the test.
    EXPECT_EQ(QDir(disk).entryList(QDir::Files), QStringList{expected});
}

// A reversed or deleted batch's identifier stays in its claims' history of
// batches and in what its file sent, where the ministry's answers and a
// reversal find it: no later batch is given it, that day or after.
TEST_F(ExistingBatchesTest, AReversedOrDeletedBatchsIdentifierIsNeverGivenAgain)
{
    addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
    frmPrepare& f = prep();
    // Adds one claim with one item, prepares a batch for the doctor and answers the identifier the
    // claim was given. The account number is seven fixed digits and the claim number, so claim 2
    // is 00000102 and the claim number has to stay a single digit.
    const auto prepareClaim = [&](long claim) {
        addClaim(claim, QStringLiteral("S"), QStringLiteral("0000010%1").arg(claim), QStringLiteral("HCP - P"));
        addItem(claim, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
        EXPECT_TRUE(f.PrepareBatch(QStringLiteral("S")));
        return batchOf(claim);
    };
    // An identifier is the date and a four-digit sequence: the first batch of 15 March 2024 ends
    // in 0001.
    ASSERT_EQ(prepareClaim(1), QStringLiteral("202403150001"));

    onRow(1);
    dialogs->answer(vbYes);
    f.ReverseSubmission();
    ASSERT_EQ(batchOf(1), kPendingBatchID);
    ASSERT_EQ(count(QStringLiteral("Select Count(*) From batches")), 0);
    // The claim is pending again and goes into a new batch. The table of batches is empty by now,
    // so a number taken from it alone would be 0001 once more.
    ASSERT_TRUE(f.PrepareBatch(QStringLiteral("S")));
    EXPECT_EQ(batchOf(1), QStringLiteral("202403150002")) << "the reversed batch's identifier";
    EXPECT_EQ(value(QStringLiteral("Select AllBatches From claims Where ClaimID = 1")).toString(),
              QStringLiteral("202403150001!202403150002!"));

    // Deleted, and its claim gone since (a purge): nothing in the tables
    // names it, and the next day's sequence still goes on after it.
    onRow(1);
    // The end of the selection is set as well, so that the deletion covers row 1 only.
    f.gridBatches->SetRowSel(1);
    dialogs->answer(vbYes);
    f.cmdDeleteBatch_Click();
    ASSERT_EQ(count(QStringLiteral("Select Count(*) From batches")), 0);
    exec(QStringLiteral("Delete From items"));
    exec(QStringLiteral("Delete From claims"));
    clock().setNow(QDateTime(QDate(2024, 3, 16), QTime(10, 0)));
    // The date part moves to the 16th but the sequence does not start over: 0001 and 0002 were
    // used the day before, so this is 0003.
    EXPECT_EQ(prepareClaim(2), QStringLiteral("202403160003"));
    EXPECT_EQ(prepareClaim(3), QStringLiteral("202403160004"));
}

// --- reversing ---------------------------------------------------------------------------------

class ReverseTest : public ExistingBatchesTest {
protected:
    static constexpr const char* kBatch = "202403150001";
    void SetUp() override
    {
        ExistingBatchesTest::SetUp();
        // Each string is spliced into the statement as SQL, in the order of the columns below. The
        // doubled quote makes a code that contains an apostrophe, and the -10 of E400 stands for a
        // premium of 10 percent, not an amount.
        const char* rows[] = {"'A001', 10, 20, 5, 0, 7", "'A002', 0, 30, 0, 8, 9", "'A003', 40, 0, 0, 0, 0",
                              "'A''04', 11, 0, 0, 0, 0", "'E400', 0, 0, -10, 0, 0"};
        for (const char* row : rows)
            exec(QStringLiteral("Insert Into servicecodes (ServiceCode, FeeGeneral, FeeSpecialist, FeeAssistant, "
                                "FeeAna, FeeNonAna) Values (") +
                 QString::fromLatin1(row) + QLatin1Char(')'));
        addBatch(QString::fromLatin1(kBatch), QStringLiteral("HC123456.001"));
    }
    // The answer has to be waiting before ReverseSubmission runs, as the question comes up inside
    // it.
    void reverse(int answer = vbYes)
    {
        frmPrepare& f = onRow(1);
        dialogs->answer(answer);
        f.ReverseSubmission();
    }
};

TEST_F(ReverseTest, TheClaimWindowsListsFollowTheReversal)
{
    addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
    addClaim(1, QStringLiteral("S"), QStringLiteral("00000101"), QStringLiteral("HCP - P"),
             QStringLiteral("2222222222"), QDate(1970, 1, 1), QString::fromLatin1(kBatch));
    addItem(1, 1, QStringLiteral("A001A"), 1000, QDate(2024, 3, 1));
    // Looks through every cell below the heading, so it does not matter which column shows the
    // account number.
    const auto listed = [](const FlexGrid& grid) {
        for (int r = 1; r < grid.Rows(); ++r)
            for (int c = 0; c < grid.Cols(); ++c)
                if (grid.TextMatrix(r, c) == QLatin1String("00000101"))
                    return true;
        return false;
    };
    // The lists are loaded before the reversal and not reloaded by the test, so the claim can
    // change lists only if the reversal itself refreshes this window.
    frmClaim& claims = FormInstance<frmClaim>();
    claims.LoadPendingClaims();
    claims.LoadOutstandingClaims();
    ASSERT_FALSE(listed(*claims.gridPending));
    ASSERT_TRUE(listed(*claims.gridOutstanding));
    reverse();
    EXPECT_EQ(batchOf(1), "000000000000");
    EXPECT_TRUE(listed(*claims.gridPending)) << "the reversed claim is pending again";
    EXPECT_FALSE(listed(*claims.gridOutstanding));
}

TEST_F(ReverseTest, AModifiersFeesComeBackAsBilledAndALineNotKnownKeepsItsClaimSent)
{
    // Amounts are in cents. stored is the fee after the modifier and billed the one before it:
    // 9.90 at 90 percent is 8.91, and 50.00 is 45.00. Where billed is empty FeeBilled stays null,
    // and the claim goes back to pending only if the modifier cannot have touched its fee.
    const struct {
        const char* modifier;
        const char* code;
        qint64 stored;
        std::optional<qint64> billed;  // what the preparation kept
        const char* expected;
        bool pending;
    } cases[] = {
        {nullptr, "A001A", 9900, std::nullopt, "99.00", true},  // no modifier: fees kept
        {"", "A001A", 9900, std::nullopt, "99.00", true},
        {"-1", "A001A", 9900, std::nullopt, "99.00", true},
        {"90", "A001A", 891, 990, "9.90", true},       // at the schedule
        {"90", "A001A", 4500, 5000, "50.00", true},    // typed: not the table's 10.00
        {"90", "Z999A", 4050, 4500, "45.00", true},    // not in the table: not 0.00
        {"90", "A001D", 4050, 4500, "45.00", true},    // a suffix without a fee column
        {"90", "A001A", 9900, 9900, "99.00", true},    // left alone by the modifier
        {"90", "E401B", 9900, std::nullopt, "99.00", true},  // a claim the modifier never changes
        {"90", "", 9900, std::nullopt, "99.00", true},       // a line without a code
        {"90", "A001A", 9900, std::nullopt, "99.00", false}, // sent before the fee was kept
    };
    long id = 0;
    for (const auto& c : cases) {
        ++id;
        // Each case has its own doctor, since the modifier belongs to the doctor. The IDs run 'B,
        // 'C and so on; the leading apostrophe would break a statement that put the ID in without
        // escaping it.
        const QString doctor = QStringLiteral("'") + QChar(char16_t(u'A' + id));
        addDoctor(doctor, QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"),
                  c.modifier ? QVariant(QString::fromLatin1(c.modifier)) : QVariant());
        // The account number is 100 plus the case number, filled up to eight digits: case 11 is
        // 00000111, the one named in the message below.
        addClaim(id, doctor, QStringLiteral("%1").arg(100 + id, 8, 10, QLatin1Char('0')), QStringLiteral("HCP - P"),
                 QStringLiteral("1234567890"), QDate(1970, 1, 1), QString::fromLatin1(kBatch));
        addItem(id, 1, QString::fromLatin1(c.code), c.stored, QDate(2024, 3, 1));
        if (c.billed)
            exec(QStringLiteral("Update items Set FeeBilled = ? Where ClaimID = ?"),
                 {QVariant::fromValue(Currency::fromCents(*c.billed)), QVariant::fromValue(id)});
    }
    dialogs->clear();
    // One reversal handles all the cases together, so the claim that has to stay sent must not
    // hold back the others.
    reverse();
    id = 0;
    for (const auto& c : cases) {
        ++id;
        EXPECT_EQ(fee(id, 1), QString::fromLatin1(c.expected)) << c.modifier << " " << c.code;
        EXPECT_EQ(batchOf(id), c.pending ? QStringLiteral("000000000000") : QString::fromLatin1(kBatch)) << id;
    }
    // The batch leaves the table even though case 11 still carries its identifier.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches")), 0);
    // The heading and one empty row remain.
    EXPECT_EQ(prep().gridBatches->Rows(), 2);
    // The question comes first, then the list of claims that were not changed.
    ASSERT_EQ(dialogs->messages().size(), 2);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Reverse Submission"));
    EXPECT_EQ(dialogs->last().text,
              QStringLiteral("These claims of the batch were not changed to Pending:\r\n\r\n00000111: A001A of ") +
                  FormatShortDate(QDate(2024, 3, 1)) +
                  QStringLiteral("\r\n\r\nThe fee these lines billed is not known (they were sent before the program "
                                 "kept it, or their fee was changed by hand since), and the fee stored is the one after "
                                 "the provider's fee modifier.\r\n\r\nPlease resubmit each account alone from the "
                                 "claim lists and check its fees on the claim form."));
}

// The premium is 10 percent of the line above. Pricing it again from the restored 12.00 would give
// 1.20, so the expected 1.50 can only come from the fee kept when it was billed.
TEST_F(ReverseTest, APremiumComesBackAsBilledNotPricedAgain)
{
    addDoctor(QStringLiteral("M"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"), QStringLiteral("90"));
    addClaim(1, QStringLiteral("M"), QStringLiteral("00000101"), QStringLiteral("HCP - P"), QStringLiteral("1234567890"),
             QDate(1970, 1, 1), QString::fromLatin1(kBatch));
    addItem(1, 1, QStringLiteral("A001A"), 1080, QDate(2024, 3, 1));
    addItem(1, 2, QStringLiteral("E400B"), 135, QDate(2024, 3, 1));   // typed over the table's 10 % of the line above
    // ItemID alone picks out a line here because the test has a single claim.
    exec(QStringLiteral("Update items Set FeeBilled = ? Where ItemID = 1"), {QVariant::fromValue(Currency::fromCents(1200))});
    exec(QStringLiteral("Update items Set FeeBilled = ? Where ItemID = 2"), {QVariant::fromValue(Currency::fromCents(150))});
    reverse();
    EXPECT_EQ(fee(1, 1), QStringLiteral("12.00"));
    EXPECT_EQ(fee(1, 2), QStringLiteral("1.50"));
}

TEST_F(ReverseTest, NoOrAFailureChangesNothing)
{
    addDoctor(QStringLiteral("M"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"), QStringLiteral("90"));
    // "x9" is no number, so the reversal fails on the claim of this doctor, the last of the three.
    addDoctor(QStringLiteral("X"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"), QStringLiteral("x9"));
    for (long id = 1; id <= 3; ++id) {
        addClaim(id, id == 3 ? QStringLiteral("X") : QStringLiteral("M"), QStringLiteral("0000010") + QString::number(id),
                 QStringLiteral("HCP - P"), QStringLiteral("1234567890"), QDate(1970, 1, 1), QString::fromLatin1(kBatch));
        addItem(id, 1, QStringLiteral("A001A"), 900, QDate(2024, 3, 1));
    }
    // After No the question is the last dialog and the fee is as it was.
    reverse(vbNo);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Reverse Submission"));
    EXPECT_EQ(dialogs->last().text, QStringLiteral("This will reverse (undo) your submission\r\nby changing all claims\r\n"
                                                   "in this batch to Pending.\r\n\r\nAre you sure?"));
    EXPECT_EQ(fee(1, 1), QStringLiteral("9.00"));

    reverse();
    // The failure is reported once. The report is expected, so it is cleared.
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.reports.clear();
    // All three claims are looked at, not only the one that fails, and the batch has to be listed
    // still: either the whole reversal takes place or none of it.
    for (long id = 1; id <= 3; ++id) {
        EXPECT_EQ(fee(id, 1), QStringLiteral("9.00")) << id;
        EXPECT_EQ(batchOf(id), QString::fromLatin1(kBatch)) << id;
    }
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches")), 1);
}

}  // namespace
