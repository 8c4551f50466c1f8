// The claim write without the window: the next numbers and their retry, the
// lock that orders two workstations, the all-or-nothing write, the stored
// rows, and the placer identifiers.
#include "claims/entry/ClaimWriter.h"
#include "core/Conversions.h"
#include "core/PlacerIds.h"
#include "platform/db/DbInternal.h"
#include "tests/claims/ClaimsFixture.h"

#include <set>
#include <thread>

namespace {

// Gives a test a claim that is ready to write. It leaves claimId and acctNum unset, so WriteClaim
// picks new numbers; a test that edits a stored claim fills both in itself. The line index counts
// from 0 while the stored ItemID is index + 1, so Direct(3) stores items 1, 2 and 3 with codes
// A001A, A002A and A003A.
ClaimInput Direct(int lines = 1)
{
    ClaimInput in;
    in.doctor = QStringLiteral("AB");
    in.fName = QStringLiteral("Jo");
    in.lName = QStringLiteral("Dunn");
    in.province = QStringLiteral("ON");
    in.payProg = QStringLiteral("Direct");
    in.patientId = QStringLiteral("12");
    // A fixed day rather than the clock's, because the write stores it as DateCreated and a test
    // compares that value.
    in.today = QDate(2026, 12, 10);
    for (int i = 0; i < lines; ++i)
        in.lines.push_back({i, QStringLiteral("A00%1A").arg(i + 1), QStringLiteral("250"), QStringLiteral("1"),
                            QStringLiteral("10.00"), QStringLiteral("2026/12/01")});
    return in;
}

// Items with their ItemID as "ClaimID/ItemID", in order.
QStringList ItemKeys()
{
    QStringList keys;
    // The order is part of the result: the tests compare the whole list, and without Order By the
    // database may return rows in another order.
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ClaimID, ItemID From items Order By ClaimID, ItemID"),
                                     dao::dbOpenSnapshot);
    for (; !rs->EOF_(); rs->MoveNext())
        keys << rs->Fields(0).toString() + QLatin1Char('/') + rs->Fields(1).toString();
    return keys;
}

// Makes the items insert fail where the condition holds (NEW.ItemID=3, ...).
void FailItemsWhere(const char* condition)
{
    // A TEMP trigger belongs to the connection that made it, so it acts on writes through gMainDb
    // and ends with that connection. RAISE(ABORT) undoes the failing statement alone and leaves
    // the transaction open, so removing the rows inserted before it is left to WriteClaim. The
    // condition is pasted in as SQL text.
    const QByteArray sql = QByteArray("CREATE TEMP TRIGGER fail_items BEFORE INSERT ON items WHEN ") + condition +
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END";
    // A failed ASSERT in a helper returns from the helper, not from the test that called it, so
    // the test would carry on without the trigger.
    ASSERT_EQ(sqlite3_exec(gMainDb->impl()->db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
}

}  // namespace

// Adds the provider that Direct names as its doctor. The base set-up has to run first, because the
// provider row goes into the database it prepares.
class ClaimWriterTest : public ClaimsTest {
protected:
    void SetUp() override
    {
        ClaimsTest::SetUp();
        addProvider(QStringLiteral("AB"), QStringLiteral("Ann"), QStringLiteral("Lee"));
    }
    // Takes the column name as SQL text, since a name cannot be bound as a parameter.
    static QString claimValue(const QString& column, qint64 claimId)
    {
        return column_(QStringLiteral("Select %1 From claims Where ClaimID=%2").arg(column).arg(claimId));
    }
    static QString column_(const QString& sql)
    {
        auto rs = gMainDb->OpenRecordset(sql, dao::dbOpenSnapshot);
        if (rs->EOF_())
            return QStringLiteral("<none>");
        return rs->Fields(0).isNull() ? QStringLiteral("<null>") : rs->Fields(0).toString();
    }
};

TEST_F(ClaimWriterTest, NextNumbersStartAtOneAndIgnoreTheSplitRange)
{
    ClaimWriteResult r = WriteClaim(*gMainDb, Direct());
    ASSERT_TRUE(r.stored);
    EXPECT_EQ(r.claimId, 1);
    EXPECT_EQ(r.acctNum, 1);
    // The account number is stored as text, padded with zeros to eight digits: 1 becomes 00000001.
    EXPECT_EQ(claimValue("AcctNum", 1), "00000001");

    // If these two rows counted, the next claim would be 70000124. The expected 41 and 91 show
    // that both maxima leave them out.
    exec("Insert Into claims (ClaimID, AcctNum) Values (70000000, '70000000')");
    exec("Insert Into claims (ClaimID, AcctNum) Values (70000123, '70000123')");
    // ClaimID and AcctNum differ on purpose: 40 leads to claim 41 and 90 leads to account 91,
    // which a single shared counter could not give.
    exec("Insert Into claims (ClaimID, AcctNum) Values (40, '00000090')");
    r = WriteClaim(*gMainDb, Direct());
    ASSERT_TRUE(r.stored);
    EXPECT_EQ(r.claimId, 41);
    EXPECT_EQ(r.acctNum, 91) << "the account number follows its own highest value";
    EXPECT_EQ(claimValue("AcctNum", 41), "00000091");
}

// The ministry's answers name a claim by its account number: a claim deleted
// or purged keeps its numbers, and the next claim never takes them again.
TEST_F(ClaimWriterTest, ADeletedClaimsNumbersAreNeverTakenAgain)
{
    for (int n = 1; n <= 2; ++n)
        ASSERT_TRUE(WriteClaim(*gMainDb, Direct()).stored);
    // With claim 2 gone the highest stored row is 1, so a plain maximum over the table would hand
    // out 2 again. The expected 3 needs a record of used numbers that outlives the rows.
    exec("Delete From items Where ClaimID = 2");
    exec("Delete From claims Where ClaimID = 2");
    ClaimWriteResult r = WriteClaim(*gMainDb, Direct());
    EXPECT_EQ(r.claimId, 3);
    EXPECT_EQ(r.acctNum, 3);
    EXPECT_EQ(HighestClaimNumbers(*gMainDb).claimId, 3) << "an import numbers its claims above them too";
    // A claim saved again keeps its own numbers and raises nothing.
    ClaimInput again = Direct();
    // With both numbers filled in, the write replaces claim 1 instead of adding a claim.
    again.claimId = QStringLiteral("1");
    again.acctNum = QStringLiteral("00000001");
    ASSERT_TRUE(WriteClaim(*gMainDb, again).stored);
    // Even an empty table does not restart the count. The next number is 4: one above claim 3, and
    // not 5, since saving claim 1 again used up no number.
    exec("Delete From items");
    exec("Delete From claims");
    r = WriteClaim(*gMainDb, Direct());
    EXPECT_EQ(r.claimId, 4);
    EXPECT_EQ(claimValue("AcctNum", 4), "00000004");
}

TEST_F(ClaimWriterTest, ANumberTakenMeanwhileIsTriedOnceWithBothOneHigher)
{
    exec("Insert Into claims (ClaimID, AcctNum) Values (5, '00000005')");
    ClaimWriteHooks hooks;
    // The hook runs after the next numbers are worked out and before the claim row goes in. Here
    // it is given 6 and inserts a row with that ClaimID, so the first insert collides and the
    // retry uses 7. The account number moves to 7 as well, although 6 was still free there. The
    // hook's row is part of the write's own transaction, so the lock does not stop it.
    hooks.afterMaxima = [](qint64 claimId, qint64) {
        exec(QStringLiteral("Insert Into claims (ClaimID, AcctNum) Values (%1, 'X')").arg(claimId));
    };
    ClaimWriteResult r = WriteClaim(*gMainDb, Direct(2), hooks);
    ASSERT_TRUE(r.stored);
    EXPECT_EQ(r.claimId, 7);
    EXPECT_EQ(r.acctNum, 7);
    EXPECT_EQ(ItemKeys(), (QStringList{"7/1", "7/2"}));

    // Two taken in a row: the write fails whole, the hook's own rows included.
    const long before = count("claims");
    // The highest number is now 7, so the write tries 8 and then 9. The hook has taken both, and
    // there is no third try.
    hooks.afterMaxima = [](qint64 claimId, qint64) {
        exec(QStringLiteral("Insert Into claims (ClaimID) Values (%1)").arg(claimId));
        exec(QStringLiteral("Insert Into claims (ClaimID) Values (%1)").arg(claimId + 1));
    };
    r = WriteClaim(*gMainDb, Direct(2), hooks);
    EXPECT_FALSE(r.stored);
    EXPECT_EQ(r.claimId, -1);
    ASSERT_TRUE(r.error);
    // The caller gets the duplicate-key error of the last try. With itemFailed false, the
    // statement handed back is the insert into claims and not one into items.
    EXPECT_EQ(r.error->number(), dao::errDuplicateKey);
    EXPECT_FALSE(r.itemFailed);
    EXPECT_TRUE(r.statement.startsWith("Insert Into claims (ClaimID,AcctNum,BatchID,") ) << r.statement.toStdString();
    EXPECT_EQ(count("claims"), before);
    // These are the two items of claim 7 from the first half; the failed write added none.
    EXPECT_EQ(count("items"), 2);
}

TEST_F(ClaimWriterTest, ASecondWorkstationWaitsForTheLockThenTakesTheNextNumbers)
{
    auto other = dao::Database::Open(gMainDb->Name());
    // Both writes run on this one thread, so the first cannot release its lock while the second
    // waits for it. A short wait of 50 ms lets the second give up quickly with errLocked.
    other->SetBusyTimeout(50);
    ClaimWriteResult fromOther;
    ClaimWriteHooks hooks;
    // Starts the second write in the middle of the first, after the first has read its maxima and
    // while it holds the lock. Were the lock taken later, both could work from the same maxima.
    hooks.afterMaxima = [&](qint64, qint64) { fromOther = WriteClaim(*other, Direct(2)); };
    const ClaimWriteResult first = WriteClaim(*gMainDb, Direct(2), hooks);
    ASSERT_TRUE(first.stored);
    EXPECT_FALSE(fromOther.stored);
    ASSERT_TRUE(fromOther.error);
    EXPECT_EQ(fromOther.error->number(), dao::errLocked);
    EXPECT_EQ(count("claims"), 1);
    EXPECT_EQ(ItemKeys(), (QStringList{"1/1", "1/2"}));

    // The connection that was refused can be used again without reopening. It now reads the first
    // claim's numbers and takes the ones after them.
    const ClaimWriteResult second = WriteClaim(*other, Direct(2));
    ASSERT_TRUE(second.stored);
    EXPECT_EQ(second.claimId, first.claimId + 1);
    EXPECT_EQ(second.acctNum, first.acctNum + 1);
    other->Close();
}

TEST_F(ClaimWriterTest, TwoThreadsSavingAtOnceGetDistinctNumbersAndAllTheirItems)
{
    const QString file = gMainDb->Name();
    constexpr int kPerThread = 100;
    auto saver = [&](std::vector<ClaimWriteResult>* out) {
        // Each thread opens its own connection to the same file, as two workstations would. The
        // wait of 30 seconds lets a writer queue for the lock instead of failing, unlike the 50 ms
        // in the test before.
        auto db = dao::Database::Open(file);
        db->SetBusyTimeout(30000);
        for (int i = 0; i < kPerThread; ++i)
            out->push_back(WriteClaim(*db, Direct(3)));
        db->Close();
    };
    // The date reader's locale tables are filled once, before two threads read them.
    ASSERT_TRUE(ParseDate(QStringLiteral("2026/12/01")));
    std::vector<ClaimWriteResult> a, b;
    std::thread t1(saver, &a), t2(saver, &b);
    // Each thread fills its own vector, and both are read after the joins, so the results need no
    // lock.
    t1.join();
    t2.join();
    // A set drops duplicates, so a number handed out twice would make its size fall short of 200.
    std::set<qint64> claims, accounts;
    for (const auto* results : {&a, &b})
        for (const ClaimWriteResult& r : *results) {
            ASSERT_TRUE(r.stored) << (r.error ? r.error->description().toStdString() : std::string());
            claims.insert(r.claimId);
            accounts.insert(r.acctNum);
        }
    EXPECT_EQ(claims.size(), size_t(2 * kPerThread));
    EXPECT_EQ(accounts.size(), size_t(2 * kPerThread));
    EXPECT_EQ(count("claims"), 2 * kPerThread);
    // Counts the claims with exactly three items. The result is 200 if no claim lost items or
    // received those of another.
    EXPECT_EQ(column(QStringLiteral("Select Count(*) From (Select ClaimID From items Group By ClaimID "
                                    "Having Count(*)=3)")).value(0).toInt(), 2 * kPerThread);
}

TEST_F(ClaimWriterTest, AFailedItemOrReinsertLeavesTheTablesAsTheyWere)
{
    ASSERT_TRUE(WriteClaim(*gMainDb, Direct(3)).stored);
    const QStringList before = ItemKeys();

    // Lets items 1 and 2 of the new claim in and refuses the third, so there is a claim row and
    // two items to take back when the write fails.
    FailItemsWhere("NEW.ItemID=3");
    ClaimWriteResult r = WriteClaim(*gMainDb, Direct(3));
    EXPECT_FALSE(r.stored);
    EXPECT_TRUE(r.itemFailed);
    // The statement names claim 2 and item 3, the row that was refused. The check stops after the
    // service code and leaves the remaining values open.
    EXPECT_TRUE(r.statement.startsWith("Insert Into items (ClaimID,ItemID,ServiceCode,FeeSubm,NumServ,"
                                       "ServiceDate,DiagCode,Status,Description1) Values (2,3,'A003A',"))
        << r.statement.toStdString();
    EXPECT_EQ(count("claims"), 1);
    EXPECT_EQ(ItemKeys(), before);

    // An edit whose re-insert fails keeps the stored claim and its items.
    ClaimInput edit = Direct(3);
    // The trigger is still in place. An edit replaces the stored items, so the refusal of item 3
    // comes when the old rows have already been removed; they must come back with the rollback.
    edit.claimId = QStringLiteral("1");
    edit.acctNum = QStringLiteral("00000001");
    // Without a changed name, a claim row that was rewritten would look the same as one that was
    // rolled back.
    edit.fName = QStringLiteral("Changed");
    r = WriteClaim(*gMainDb, edit);
    EXPECT_FALSE(r.stored);
    EXPECT_EQ(claimValue("FName", 1), "Jo");
    EXPECT_EQ(ItemKeys(), before);
}

TEST_F(ClaimWriterTest, AnEditKeepsItsNumbersAndReplacesItsRows)
{
    ClaimInput in = Direct(3);
    in.payProg = QStringLiteral("HCP - P");
    ASSERT_TRUE(WriteClaim(*gMainDb, in).stored);
    // Makes the claim look as if it had gone out in a batch, so that the return to twelve zeros
    // shows up after the edit.
    exec("Update claims Set BatchID='202612100001' Where ClaimID=1");
    in.claimId = QStringLiteral("1");
    in.acctNum = QStringLiteral("00000001");
    // Removes the middle line. The others keep index 0 and 2, so they are stored as items 1 and 3:
    // the gap stays and nothing is renumbered.
    in.lines.erase(in.lines.begin() + 1);
    // One day later than the first save, to show that DateCreated follows the day of the latest
    // save.
    in.today = QDate(2026, 12, 11);
    const ClaimWriteResult r = WriteClaim(*gMainDb, in);
    ASSERT_TRUE(r.stored);
    EXPECT_EQ(r.claimId, 1);
    EXPECT_EQ(r.acctNum, 1);
    EXPECT_EQ(count("claims"), 1);
    EXPECT_EQ(claimValue("BatchID", 1), "000000000000") << "pending again after an edit";
    EXPECT_EQ(claimValue("DateCreated", 1), QDate(2026, 12, 11).toString(Qt::ISODate));
    EXPECT_EQ(ItemKeys(), (QStringList{"1/1", "1/3"}));
}

TEST_F(ClaimWriterTest, StoredColumnsFollowTheClaimTypeAndTheBoxes)
{
    exec("Insert Into thirdparty (ThirdPartyID, Name) Values (1234, 'Big Insurer')");
    // One row of the table: change alters a fresh Direct claim, and the named column of the stored
    // claim is then compared as text with expected.
    struct Case {
        const char* name;
        std::function<void(ClaimInput&)> change;
        const char* column;
        const char* expected;
    };
    // The batch markers are padded with spaces to twelve characters, the same width as the twelve
    // zeros of a plan claim. For a payer or referring doctor the number before the dash is stored:
    // "1234 - Big Insurer" gives 1234. A blank counts as empty, so a patient number of one space
    // is stored as null.
    const std::vector<Case> cases = {
        {"direct batch", [](ClaimInput&) {}, "BatchID", " Direct     "},
        {"third party batch", [](ClaimInput& in) { in.payProg = "Third Party"; in.thirdParty = "1234 - Big Insurer"; },
         "BatchID", " thirdparty "},
        {"payer of four digits", [](ClaimInput& in) { in.payProg = "Third Party"; in.thirdParty = "1234 - Big Insurer"; },
         "ThirdPartyID", "1234"},
        {"plan batch", [](ClaimInput& in) { in.payProg = "HCP - S"; }, "BatchID", "000000000000"},
        {"wcb batch", [](ClaimInput& in) { in.payProg = "WCB"; }, "BatchID", "000000000000"},
        {"no third party off its type", [](ClaimInput& in) { in.thirdParty = "1234 - Big Insurer"; }, "ThirdPartyID",
         "<null>"},
        {"names as typed", [](ClaimInput& in) { in.lName = "<O'Brien|[x]"; }, "LName", "<O'Brien|[x]"},
        {"doctor trimmed", [](ClaimInput& in) { in.doctor = "AB      "; }, "DoctorID", "AB"},
        {"referring doctor number", [](ClaimInput& in) { in.refDoc = "123456 - Dr Who"; }, "RefDoc", "123456"},
        {"review yes", [](ClaimInput& in) { in.review = "Yes"; }, "ManualReview", "true"},
        {"review no", [](ClaimInput& in) { in.review = "No"; }, "ManualReview", "false"},
        {"always completed", [](ClaimInput&) {}, "ACFlag", "true"},
        {"empty text stays null", [](ClaimInput&) {}, "HealthNum", "<null>"},
        {"no patient number", [](ClaimInput& in) { in.patientId = " "; }, "PatientID", "<null>"},
        {"birth date as a date", [](ClaimInput& in) { in.dob = "1970/5/6"; }, "DOB", "1970-05-06"},
    };
    // The claims of earlier cases stay in the table, so the value is read by the number this write
    // returned.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClaimInput in = Direct();
        c.change(in);
        const ClaimWriteResult r = WriteClaim(*gMainDb, in);
        ASSERT_TRUE(r.stored) << (r.error ? r.error->description().toStdString() : std::string());
        EXPECT_EQ(claimValue(QString::fromLatin1(c.column), r.claimId), QString::fromLatin1(c.expected));
    }

    // A payer that is no number is not written at all.
    ClaimInput bad = Direct();
    bad.payProg = QStringLiteral("Third Party");
    // The text has no number in front to store as ThirdPartyID. The whole claim is refused rather
    // than stored without its payer.
    bad.thirdParty = QStringLiteral("Big Insurer");
    const long before = count("claims");
    const ClaimWriteResult r = WriteClaim(*gMainDb, bad);
    EXPECT_FALSE(r.stored);
    EXPECT_EQ(count("claims"), before);
}

TEST_F(ClaimWriterTest, ItemColumnsTakeFeesStatusAndPlacers)
{
    // The code has four characters while the claim's lines carry five, as in A001A, so the
    // description is found by the first four. The doubled quote is SQL for a single one.
    exec("Insert Into servicecodes (ServiceCode, Description) Values ('A001', 'It''s a visit')");
    ClaimInput in = Direct(3);
    // A fee may be typed with a thousands comma: 1,234.50 is stored as 1234.5.
    in.lines[0].fee = QStringLiteral("1,234.50");
    // An emptied fee is stored as null, not as zero.
    in.lines[1].fee.clear();
    in.lines[1].diagCode.clear();
    // Index 4 becomes item 5, which leaves a gap after item 2.
    in.lines[2].index = 4;
    ClaimWriteResult r = WriteClaim(*gMainDb, in);
    ASSERT_TRUE(r.stored);
    // Each claim written takes a new number: the one deleted before stays taken.
    auto items = [&r](const QString& columns) {
        QStringList rows;
        // The claim number is read through the reference to r, so after a later write the same
        // lambda returns the rows of the newest claim.
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ") + columns +
                                             QStringLiteral(" From items Where ClaimID=? Order By ItemID"),
                                         QVariantList{qlonglong(r.claimId)}, dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList row;
            for (int i = 0; i < rs->FieldCount(); ++i)
                row << (rs->Fields(i).isNull() ? QStringLiteral("<null>") : rs->Fields(i).toString());
            rows << row.join(QLatin1Char('|'));
        }
        return rows;
    };
    // Without placers both PlacerID and Description2 stay null, even on the first line, whose code
    // does have a description.
    EXPECT_EQ(items("ItemID, FeeSubm, DiagCode, Status, FeePaid, Description1, PlacerID, Description2"),
              (QStringList{"1|1234.5|250|0|<null>|done|<null>|<null>", "2|<null>|<null>|0|<null>|done|<null>|<null>",
                           "5|10|250|0|<null>|done|<null>|<null>"}));

    // Saved as paid: closed, paid what was billed; the placer box on every line.
    exec("Delete From claims");
    exec("Delete From items");
    // Status goes from 0 to 3 and FeePaid copies the billed fee. The line without a fee stays
    // without a payment.
    in.saveAsPaid = true;
    in.accToPlacer = true;
    in.enablePlacer = true;
    in.placer = QStringLiteral("REQ7");
    r = WriteClaim(*gMainDb, in);
    ASSERT_TRUE(r.stored);
    EXPECT_EQ(items("Status, FeePaid, PlacerID"),
              (QStringList{"3|1234.5|REQ7", "3|<null>|REQ7", "3|10|REQ7"}));

    // Placers enabled: consecutive new identifiers, the description of the code's first four characters.
    exec("Delete From claims");
    exec("Delete From items");
    // The highest identifier in use is 41, so the three lines get 42, 43 and 44. The prefix is
    // upper-cased and the leading zeros are not carried on: LAB0041 is followed by LAB42.
    exec("Insert Into appointments (AppID, PlacerID) Values (1, 'LAB0041')");
    in.saveAsPaid = false;
    // The placer box still holds REQ7, but with this switch off the lines get generated
    // identifiers instead.
    in.accToPlacer = false;
    in.placerPrefix = QStringLiteral("lab");
    r = WriteClaim(*gMainDb, in);
    ASSERT_TRUE(r.stored);
    EXPECT_EQ(items("PlacerID, Description2"), (QStringList{"LAB42|It's a visit", "LAB43|<null>", "LAB44|<null>"}));
    EXPECT_EQ(r.lastPlacer, "LAB44");
    // Reads the stored items afresh and continues after LAB44, the last one the write used.
    EXPECT_EQ(NextPlacerID(*gMainDb, QStringLiteral("lab")), "LAB45");
}

TEST_F(ClaimWriterTest, NextPlacerIdentifiers)
{
    struct Case {
        const char* name;
        QStringList items, appointments;
        const char* base;  // nullptr: no row
        const char* prefix;
        const char* expected;
    };
    // The number in an identifier is its digits run together: A1B2C3 counts as 123, so the next is
    // X124. The highest number among items, appointments and the base wins: base 1000 against
    // LAB1001 gives 1002, against LAB0999 it gives 1001. Identifiers or bases with ten digits are
    // left out, and so is a base that is not all digits.
    const std::vector<Case> cases = {
        {"empty tables", {}, {}, nullptr, "lab", "LAB1"},
        {"base under an item", {"LAB0999", "LAB1001"}, {}, "1000", "lab", "LAB1002"},
        {"base over the items", {"LAB0999"}, {}, "1000", "lab", "LAB1001"},
        {"ten digits ignored", {"ORD1234567890", "7"}, {}, nullptr, "", "8"},
        {"digits anywhere", {"A1B2C3"}, {}, nullptr, "X", "X124"},
        {"base not digits", {}, {}, "10A", "lab", "LAB1"},
        {"base of ten digits", {}, {}, "1234567890", "", "1"},
        {"appointments count", {"5"}, {"X-1001"}, nullptr, "", "1002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three tables feed the next number, so a row left from the case before would change
        // the result.
        exec("Delete From items");
        exec("Delete From appointments");
        exec("Delete From OtherParams");
        // Runs on through both loops, so no two rows of a case share a key.
        int n = 0;
        for (const QString& id : c.items)
            exec(QStringLiteral("Insert Into items (ClaimID, ItemID, PlacerID) Values (1, %1, '%2')").arg(++n).arg(id));
        for (const QString& id : c.appointments)
            exec(QStringLiteral("Insert Into appointments (AppID, PlacerID) Values (%1, '%2')").arg(++n).arg(id));
        if (c.base)
            exec(QStringLiteral("Insert Into OtherParams (ParamName, ParamValue) Values ('PlacerID', '%1')")
                     .arg(QString::fromLatin1(c.base)));
        EXPECT_EQ(NextPlacerID(*gMainDb, QString::fromLatin1(c.prefix)), QString::fromLatin1(c.expected));
    }

    // A prefix with digits raises the next number as a stored identifier would.
    exec("Delete From items");
    exec("Delete From appointments");
    exec("Delete From OtherParams");
    // The first identifier is L2 followed by 1. Read back as digits, L21 counts as 21, so the next
    // number is 22 and the identifier is L222. No item is stored between the two calls, so the
    // sequence itself keeps track.
    PlacerSequence sequence(*gMainDb, QStringLiteral("L2"));
    EXPECT_EQ(sequence.next(), "L21");
    EXPECT_EQ(sequence.next(), "L222");
}
