// A provider with a fee modifier: the fees a file billed come back when its
// batch is reversed or its claims are resubmitted (together, or one on the
// claim form from the claim lists or the patient's history), also once the
// modifier is gone, and the next file bills them again; a line whose billed
// fee is not known keeps its claim sent.
#include "claims/entry/frmClaim.h"
#include "tests/submission/PrepareFixture.h"

#include <gtest/gtest.h>

namespace {

// Prepares batch files for a provider whose modifier is 75, undoes the sending by one of four
// roads, and compares fees, batches and the next file with the first. PrepareBatch leaves the
// reduced fee in FeeSubm and the fee that went into the file in FeeBilled; undoing has to bring
// FeeBilled back into FeeSubm. The tests loop over the roads within one database, so each pass
// empties the tables before it adds its claims. Reversal goes through frmPrepare, the other three
// through frmClaim.
enum class Road { Reversal, Resubmission, OneAccount, PatientHistory };

class ModifierFeesTest : public PrepareTest {
protected:
    void SetUp() override
    {
        PrepareTest::SetUp();
        // Each string holds the first two values with their quotes and is pasted into the
        // statement as it stands; the 0 behind it is FeeSpecialist.
        for (const char* row : {"'A007', 37.95", "'A004', 39.40", "'E080', -30"})
            exec(QStringLiteral("Insert Into servicecodes (ServiceCode, FeeGeneral, FeeSpecialist) Values (") +
                 QString::fromLatin1(row) + QStringLiteral(", 0)"));
        // The last argument is the modifier: fees are stored at 75 percent, so 37.95 gives 28.4625
        // and is kept as 28.46.
        addDoctor(QStringLiteral("M"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"),
                  QStringLiteral("75"));
    }

    // Every stored fee (or billed fee), claim by claim and line by line.
    static QStringList fees(const char* column = "FeeSubm")
    {
        QStringList texts;
        // The order by claim and line lets the tests compare whole lists by position. The column
        // name is pasted into the SQL, so pass nothing but a column of items.
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select %1 From items Order By ClaimID, ItemID").arg(QLatin1String(column)),
                                         dao::dbOpenSnapshot);
        // A missing fee is listed as Null and not as 0.00, so the two cannot be confused in a
        // comparison.
        for (; !rs->EOF_(); rs->MoveNext())
            texts << (rs->Fields(0).isNull() ? QStringLiteral("Null") : NullToCurrency(rs->Fields(0)).toFixed(2));
        return texts;
    }
    // The fee fields of the file's item records.
    QStringList billedIn(const QString& file) const
    {
        QStringList fields;
        // In "HETA007A  005000" the code takes positions 3 to 7 and two blanks follow, so the six
        // digits from position 10 are the fee in cents, here 50.00.
        for (const QByteArray& line : fileBytes(file).split('\n'))
            if (line.startsWith("HET"))
                fields << QString::fromLatin1(line.mid(10, 6));
        return fields;
    }

    // The batch of the existing batches' first row reversed, or every
    // outstanding claim resubmitted at once; the questions answered Yes.
    void undo(Road road)
    {
        if (road == Road::Reversal) {
            frmPrepare& f = prep();
            // ReverseSubmission takes no argument: the batch comes from the grid's row, so the
            // grid is loaded after the batch was written and the row is set before the call. The
            // answer is queued first because the question comes up inside the call.
            f.LoadBatches();
            f.gridBatches->SetRow(1);
            dialogs->answer(vbYes);
            f.ReverseSubmission();
            return;
        }
        frmClaim& c = FormInstance<frmClaim>();
        c.LoadOutstandingClaims();
        FlexGrid& g = *c.gridOutstanding;
        if (road == Road::Resubmission) {
            // Row and RowSel together span the claims from row 1 to the last one. Row 0 is left
            // out, and since Rows() counts it too, the last index is Rows() - 1.
            g.SetRow(1);
            g.SetRowSel(g.Rows() - 1);
            dialogs->answer(vbYes);
            c.cmdResubmit2_Click();
            return;
        }
        // Each claim opened on the claim form by itself and saved as it shows.
        for (const QVariant& claim : column(QStringLiteral("Select ClaimID From claims Order By ClaimID"))) {
            // The claim numbers were all read before the loop began, so saving a claim cannot
            // disturb the reading.
            const QString id = claim.toString();
            if (road == Road::OneAccount) {
                // Loaded again on each pass, because the pass before saved a claim that was in the
                // list.
                c.LoadOutstandingClaims();
                selectClaim(g, id);
                c.cmdResubmit2_Click();
            } else {
                // Needs patient 7 and claims that belong to that patient; the test that takes this
                // road sets up both.
                resubmitFromHistory(7, value(QStringLiteral("Select AcctNum From claims Where ClaimID = ") + id).toString());
            }
            // Makes sure the form shows the wanted claim before the save writes it. A failed
            // ASSERT leaves this helper but not the test that called it, which runs on to its own
            // checks.
            ASSERT_EQ(c.txtClaimID->Text(), id);
            ASSERT_TRUE(c.cmdSave_Click()) << dialogs->messages().join('\n').toStdString();
        }
    }
    static QVariantList column(const QString& sql)
    {
        QVariantList values;
        auto rs = gMainDb->OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext())
            values << rs->Fields(0);
        return values;
    }
    // At the schedule; typed; a code not in the table; a premium over a typed
    // base. For the claim form, which refuses a code not in the table, without
    // that one, and each claim on a day of its own (one patient's claims).
    static void typedClaims(bool forTheForm)
    {
        const auto day = [forTheForm](int d) { return QDate(2024, 3, forTheForm ? d : 1); };
        addClaim(1, QStringLiteral("M"), QStringLiteral("00000101"), QStringLiteral("HCP - P"));
        // 3795 cents are the 37.95 of the servicecodes row, so this line stands at the schedule's
        // fee.
        addItem(1, 1, QStringLiteral("A007A"), 3795, day(1));
        addClaim(2, QStringLiteral("M"), QStringLiteral("00000102"), QStringLiteral("HCP - P"));
        addItem(2, 1, QStringLiteral("A007A"), 5000, day(2));
        // Without this claim the numbers run 1, 2, 4, which is why the test of all roads leaves
        // out 3 when it checks the batches.
        if (!forTheForm) {
            addClaim(3, QStringLiteral("M"), QStringLiteral("00000103"), QStringLiteral("HCP - P"));
            addItem(3, 1, QStringLiteral("Z555A"), 4500, day(3));
        }
        addClaim(4, QStringLiteral("M"), QStringLiteral("00000104"), QStringLiteral("HCP - P"));
        addItem(4, 1, QStringLiteral("A004A"), 5000, day(4));
        // The 15.00 are 30 percent of the 50.00 typed on the line before, not of the 39.40 in the
        // table.
        addItem(4, 2, QStringLiteral("E080A"), 1500, day(4));
    }
    // Lets one test use the same claim numbers for every road. The batch IDs are forgotten
    // together with the rows they belong to.
    void clearTables()
    {
        for (const char* table : {"batches", "items", "claims"})
            exec(QStringLiteral("Delete From ") + QLatin1String(table));
        forgetBatchIDs();
    }
};

// The roads that take many claims at once. The tests using them have claims the form would refuse
// or whose billed fee is unknown.
const Road kRoads[] = {Road::Reversal, Road::Resubmission};
// The last two roads save on the claim form, so this list goes with typedClaims(true).
const Road kAllRoads[] = {Road::Reversal, Road::Resubmission, Road::OneAccount, Road::PatientHistory};
// Gives the failure trace a readable name. The switch has no default, so a compiler can warn when
// a new road is not named; the empty text is for a value outside the enumeration.
const char* Named(Road road)
{
    switch (road) {
    case Road::Reversal:
        return "reversal";
    case Road::Resubmission:
        return "resubmission";
    case Road::OneAccount:
        return "one account from the claim lists";
    case Road::PatientHistory:
        return "the patient history's Re-submit";
    }
    return "";
}

TEST_F(ModifierFeesTest, WhatTheFileBilledComesBackAndTheNextFileBillsItAgain)
{
    for (Road road : kRoads) {
        SCOPED_TRACE(Named(road));
        clearTables();
        typedClaims(false);
        // Read before the preparation, which overwrites FeeSubm with the reduced fees.
        const QStringList typed = fees();

        ASSERT_TRUE(prep().PrepareBatch(QStringLiteral("M")));
        const QString first = prep().sBatchFileName;
        // The file carries the fees as typed, in cents; the modifier shows in the database alone.
        ASSERT_EQ(billedIn(first), (QStringList{"003795", "005000", "004500", "005000", "001500"}));
        // 75 percent of each typed fee: 50.00 gives 37.50, 45.00 gives 33.75 and 15.00 gives
        // 11.25.
        EXPECT_EQ(fees(), (QStringList{"28.46", "37.50", "33.75", "37.50", "11.25"})) << "the modifier's fees stored";
        EXPECT_EQ(fees("FeeBilled"), typed) << "what the file billed kept";

        dialogs->clear();
        undo(road);
        // A second message would be the list of claims left as sent, as the next test gets it.
        EXPECT_EQ(dialogs->messages().size(), 1) << dialogs->messages().join('\n').toStdString();
        EXPECT_EQ(fees(), typed);
        for (long claim : {1, 2, 3, 4})
            EXPECT_EQ(batchOf(claim), QStringLiteral("000000000000")) << claim;

        ASSERT_TRUE(prep().PrepareBatch(QStringLiteral("M")));
        const QString second = prep().sBatchFileName;
        // With equal names the next line would compare a file with itself.
        EXPECT_NE(second, first);
        EXPECT_EQ(fileBytes(second), fileBytes(first)) << "the same claims billed the same way";
        EXPECT_EQ(fees(), (QStringList{"28.46", "37.50", "33.75", "37.50", "11.25"}));
    }
}

TEST_F(ModifierFeesTest, AClaimSentBeforeTheFeeWasKeptIsNamedAndStaysSent)
{
    const QString batch = QStringLiteral("202403140001");
    for (Road road : kRoads) {
        SCOPED_TRACE(Named(road));
        clearTables();
        // No file is prepared first in this test, so the batch that the reversal picks from the
        // grid is written by hand.
        exec(QStringLiteral("Insert Into batches (BatchID, GroupNum, ProviderNum, SpecCode, H, Records, Total, FileName) "
                             "Values (?, '0000', '123456', '00', 3, 8, 100, 'HC123456.009')"),
             {batch});
        // Stored by an earlier version: after the modifier, nothing kept of what was billed.
        addClaim(1, QStringLiteral("M"), QStringLiteral("00000101"), QStringLiteral("HCP - P"), QStringLiteral("1234567890"),
                 QDate(1970, 1, 1), batch);
        // 37.50 is 75 percent of 50.00, and 29.55 is 75 percent of the 39.40 in the table. With
        // FeeBilled empty, nothing tells what went into the file.
        addItem(1, 1, QStringLiteral("A007A"), 3750, QDate(2024, 3, 1));
        addItem(1, 2, QStringLiteral("A004A"), 2955, QDate(2024, 3, 2));
        // One the modifier never changes: its fees are what it billed.
        addClaim(2, QStringLiteral("M"), QStringLiteral("00000102"), QStringLiteral("HCP - P"), QStringLiteral("1234567890"),
                 QDate(1970, 1, 1), batch);
        // FeeBilled is empty here as well, yet this claim is released with its 50.00 unchanged.
        addItem(2, 1, QStringLiteral("A007A"), 5000, QDate(2024, 3, 1));
        addItem(2, 2, QStringLiteral("E401B"), 1200, QDate(2024, 3, 1));
        // One whose billed fees were kept.
        addClaim(3, QStringLiteral("M"), QStringLiteral("00000103"), QStringLiteral("HCP - P"), QStringLiteral("1234567890"),
                 QDate(1970, 1, 1), batch);
        addItem(3, 1, QStringLiteral("A007A"), 3750, QDate(2024, 3, 1));
        // 50.00 less the modifier is the stored 37.50, so the two columns agree and the claim can
        // be released.
        exec(QStringLiteral("Update items Set FeeBilled = 50 Where ClaimID = 3"));

        dialogs->clear();
        undo(road);
        // The claim keeps its batch and both fees. Released with 37.50 as its typed fee, it would
        // be billed at 37.50 the next time.
        EXPECT_EQ(batchOf(1), batch) << "left for the office";
        EXPECT_EQ(fee(1, 1), QStringLiteral("37.50"));
        EXPECT_EQ(fee(1, 2), QStringLiteral("29.55"));
        EXPECT_EQ(batchOf(2), QStringLiteral("000000000000"));
        EXPECT_EQ(fee(2, 1), QStringLiteral("50.00"));
        EXPECT_EQ(batchOf(3), QStringLiteral("000000000000"));
        EXPECT_EQ(fee(3, 1), QStringLiteral("50.00"));
        // The usual message and then the list of claims left alone. This has to be an ASSERT,
        // since last() must not be called on an empty list.
        ASSERT_EQ(dialogs->messages().size(), 2);
        const QString told = dialogs->messages().last();
        EXPECT_TRUE(told.startsWith(road == Road::Reversal ? QStringLiteral("These claims of the batch were not changed to Pending:")
                                                           : QStringLiteral("These accounts were not resubmitted:")))
            << told.toStdString();
        // Both lines are named by code and date, and the line break straight after the second
        // shows that no further line is listed for the account.
        EXPECT_TRUE(told.contains(QStringLiteral("00000101: A007A of ") + FormatShortDate(QDate(2024, 3, 1)) +
                                  QStringLiteral("; A004A of ") + FormatShortDate(QDate(2024, 3, 2)) + QStringLiteral("\r\n")))
            << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("00000102")));

        // The next file bills what is known only.
        ASSERT_TRUE(prep().PrepareBatch(QStringLiteral("M")));
        const QByteArray bytes = fileBytes(prep().sBatchFileName);
        EXPECT_FALSE(bytes.contains("00000101HCP"));
        // The released claims are billed at the full 50.00, while the 003750 checked next would be
        // a reduced fee taken for a typed one.
        EXPECT_TRUE(bytes.contains("HETA007A  005000"));
        EXPECT_FALSE(bytes.contains("003750"));
    }
}

TEST_F(ModifierFeesTest, ADatabaseWithoutTheColumnGetsItFromItsFirstPreparation)
{
    // A database in a network folder is never upgraded.
    exec(QStringLiteral("Alter Table items Drop Column FeeBilled"));
    addClaim(1, QStringLiteral("M"), QStringLiteral("00000101"), QStringLiteral("HCP - P"));
    addItem(1, 1, QStringLiteral("A007A"), 5000, QDate(2024, 3, 1));
    // The preparation has to add the column before it stores the fees; the query for FeeBilled
    // below would fail without it.
    ASSERT_TRUE(prep().PrepareBatch(QStringLiteral("M")));
    EXPECT_EQ(fees("FeeBilled"), QStringList{"50.00"});
    EXPECT_EQ(fees(), QStringList{"37.50"});
    dialogs->clear();
    undo(Road::Reversal);
    EXPECT_EQ(fees(), QStringList{"50.00"});
    EXPECT_EQ(batchOf(1), QStringLiteral("000000000000"));
}

TEST_F(ModifierFeesTest, EveryRoadBillsWhatTheFileBilledAlsoOnceTheModifierIsGone)
{
    // The second round removes the modifier between the file and the undoing, so the typed fees
    // cannot be worked out from the provider's record and have to come from FeeBilled.
    for (const bool modifierGone : {false, true}) {
        for (Road road : kAllRoads) {
            SCOPED_TRACE(std::string(Named(road)) + (modifierGone ? ", the modifier removed since" : ""));
            clearTables();
            // Set on each pass, because a pass of the second round leaves it Null, and the first
            // file would then store unreduced fees.
            exec(QStringLiteral("Update doctors Set Modifier = '75'"));
            // The patient is made anew on each pass, so that number 7 is free for the insert.
            exec(QStringLiteral("Delete From patients"));
            exec(QStringLiteral("Insert Into patients (PatientID, FName, LName, HealthNum) Values (7, 'Pat', 'Smith', "
                                "'2222222222')"));
            typedClaims(true);
            // Filled in before the first file is written: the form saves what it shows, and both
            // files must be made from the same patient data to come out equal.
            exec(QStringLiteral("Update claims Set PatientID = 7, Province = 'ON', Sex = 'F', VersionCode = 'AB'"));
            const QStringList typed = fees();

            ASSERT_TRUE(prep().PrepareBatch(QStringLiteral("M")));
            const QString first = prep().sBatchFileName;
            ASSERT_EQ(fees(), (QStringList{"28.46", "37.50", "37.50", "11.25"}));
            if (modifierGone)
                exec(QStringLiteral("Update doctors Set Modifier = Null"));

            dialogs->clear();
            undo(road);
            EXPECT_EQ(fees(), typed);
            for (long claim : {1, 2, 4})
                EXPECT_EQ(batchOf(claim), QStringLiteral("000000000000")) << claim;
            ASSERT_TRUE(prep().PrepareBatch(QStringLiteral("M")));
            // Comparing all bytes also covers the fields that the claim form wrote back on the
            // last two roads, not just the fees.
            EXPECT_EQ(fileBytes(prep().sBatchFileName), fileBytes(first)) << "the same claims billed the same way";
        }
    }
}

}  // namespace
