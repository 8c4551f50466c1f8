// Reconciling remittance lines with the claims' service items: adjustments,
// the order of the look-ups, what is written, the split companion, the lists.
#include "tests/reconciliation/ReconcileFixture.h"

#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/db/Dao.h"
#include "reconciliation/RemittanceReconcile.h"
#include "tests/support/ErrorRecorder.h"

#include <QCoreApplication>

namespace {

// Has to be the date a plain hr5() puts on its line, since many tests below pair such a line with
// an item of this day and expect them to match.
const QDate kServiceDay(2024, 1, 2);
// Has to be the account a plain hr4() carries: the advice reaches claim 10 through its account
// number, so with another value here the lines of a plain header would find no claim.
const QString kAcct = QStringLiteral("00001234");

// An item as it stands in the database before the file is read. The defaults are the very service
// a plain hr5() pays, so in the table `{{}}` means one such item, not an empty list.
struct DbItem {
    const char* code = "A007A";
    qint64 fee = 3370;
    // As the table's rows use it: 0 is not answered yet, 1 rejected or paid short, 2 paid, 3
    // closed. A payment may still change 0 and 1; items at 2 and 3 are left as they are.
    int status = 0;
    std::optional<qint64> paid = std::nullopt;
    QDate date = kServiceDay;
};

// One row of the table, filled by position: first what the database and the file hold, then what
// is expected. Trailing members that a row leaves out take the defaults below, so a new member
// belongs at the end; put in the middle, it would shift the values of the existing rows without an
// error where the types agree.
struct MatchCase {
    const char* what;
    std::vector<DbItem> items;     // of claim 10, account 00001234
    RaGenItem line;
    // Matters for explanation I2. Of 50.00 billed and 40.00 paid, the item ends with 40.00 paid
    // and billed when this is off, and with 50.00 for both when it is on.
    bool option16 = false;
    // Expected afterwards: the item that changes (0: none), its status, paid, billed, errors.
    int itemID = 0;
    int status = 0;
    // In cents, like the fees and the amounts of the line: 3370 is 33.70. The values are compared
    // with the item only when itemID is not 0.
    qint64 paid = 0;
    qint64 feeSubm = 0;
    const char* errors = "";
    // A line is expected in exactly one of the accepted and rejected lists, so false means
    // rejected. This judges the payment alone: a line that finds no item at all can still be
    // accepted, and is then in the unknown list too.
    bool accepted = true;
    bool unknown = false;
    // Has to be false wherever itemID is 0, because such a row also expects the claim to be
    // unchanged, and the claim's list of files is part of what is compared.
    bool claimGetsFile = true;
    // Read only when itemID is not 0. False is for an item that the line meets but does not
    // improve: with 20.00 paid before and 15.00 now, the item keeps 20.00 and its old AD, the
    // claim gets no ministry number, yet the file's name is still added to the claim.
    bool changed = true;           // the item is written (and the claim's MOHClaim)
    bool paidAgain = false;        // listed as paying a service already paid
};

// Amounts are in cents: raLine(3370, 3000, "AD") bills 33.70 and pays 30.00 with explanation AD.
// The code and the day default to those of DbItem, so a row names them only where they matter.
RaGenItem raLine(qint64 submitted, qint64 paid, const char* expl = "", const char* code = "A007A", QDate date = kServiceDay)
{
    return RaGenItem{date, 1, QString::fromLatin1(code), submitted, paid, QString::fromLatin1(expl)};
}

// Lets the test framework print a failing row by its text instead of as raw bytes. It is found
// through the type of its argument, so it has to stay in the same namespace as MatchCase.
std::ostream& operator<<(std::ostream& os, const MatchCase& c) { return os << c.what; }

// ReconcileTest is already a fixture of its own, so the row comes in through WithParamInterface;
// TestWithParam would bring a second test base class.
class MatchingTable : public ReconcileTest, public ::testing::WithParamInterface<MatchCase> {};

}  // namespace

// Seeds one claim from the row, reads a file with a single line through the whole of load(), then
// checks the lists of the advice, the item and the claim. With one line in the file, a size of 0
// or 1 says fully whether the line is in a list.
TEST_P(MatchingTable, ItemAfterOneLine)
{
    const MatchCase& c = GetParam();
    // The options count from 0, so Option16 is at index 15. It is set for each row, also to false,
    // so that no row depends on what was there before.
    gOptions[15] = c.option16;
    addClaim(10, kAcct);
    long id = 0;
    // Items are numbered from 1 in the order of the row, which is what itemID refers to. An item
    // with an earlier payment also gets the error text AD. That makes two things visible: a full
    // payment clears the text, and a line that pays no more leaves it.
    for (const DbItem& i : c.items)
        addItem(10, ++id, QString::fromLatin1(i.code), i.date, C(i.fee), i.status,
                i.paid ? C(*i.paid).toVariant() : QVariant(), i.paid ? QStringLiteral("AD") : QString());
    // Taken with false because a row of the applied file is added even when no claim changes, as
    // the count further down expects; the comparison has to leave that row out.
    const QString before = snapshot(false);

    const LoadDataResult r = load(writeRa(QStringLiteral("PS1234.001"), RaGenerator().hr1().hr4().hr5(c.line).file()));
    ASSERT_TRUE(r.remittance);
    const RemittanceAdvice& ra = *r.remittance;
    EXPECT_EQ(ra.outcome, RaOutcome::Applied);
    EXPECT_EQ(ra.accepted.size(), c.accepted ? 1u : 0u);
    EXPECT_EQ(ra.rejected.size(), c.accepted ? 0u : 1u);
    EXPECT_EQ(ra.unknown.size(), c.unknown ? 1u : 0u);
    EXPECT_EQ(ra.paidAgain.size(), c.paidAgain ? 1u : 0u);

    // A named item is checked field by field. Without one, the whole content has to equal the
    // snapshot, which also catches a line that was written to the wrong item.
    if (c.itemID) {
        const ItemState s = item(10, c.itemID);
        EXPECT_EQ(s.status.toInt(), c.status);
        EXPECT_EQ(Currency::fromVariant(s.feePaid), C(c.paid));
        EXPECT_EQ(Currency::fromVariant(s.feeSubm), C(c.feeSubm));
        EXPECT_EQ(s.errors.toString(), QString::fromLatin1(c.errors));
        EXPECT_EQ(claimField(10, QStringLiteral("MOHClaim")), c.changed ? QStringLiteral("AB123456789") : QString());
    } else {
        EXPECT_EQ(snapshot(false), before) << "only the applied file is recorded";
    }
    EXPECT_EQ(ministryFileRows(), 1);
    // Names in the claim's list of files each end with an exclamation mark, the last one too.
    EXPECT_EQ(claimField(10, QStringLiteral("RA")), c.claimGetsFile ? QStringLiteral("PS1234.001!") : QString());
}

// Ninety-five per cent of 33.70 is 32.015: 33.00 is above it, so the line is accepted and the
// billed fee follows to 33.00, while 32.01 is rejected and the fee stays. An item with the line's
// code and fee is preferred to one with the code alone, and that to one with the fee alone. Among
// items alike in both, an unanswered one comes before a rejected one. Paid and closed items are
// never written; a line that pays money for such a service is listed as paid again, a line of zero
// or less is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchingTable,
    ::testing::Values(
        MatchCase{"33.70 paid in full", {{}}, raLine(3370, 3370), false, 1, 2, 3370, 3370, ""},
        MatchCase{"33.00 within five per cent: billed follows", {{}}, raLine(3370, 3300), false, 1, 2, 3300, 3300, ""},
        MatchCase{"30.00 AD: short by more", {{}}, raLine(3370, 3000, "AD"), false, 1, 1, 3000, 3370, "AD", false},
        MatchCase{"32.01 is not above the limit", {{}}, raLine(3370, 3201), false, 1, 1, 3201, 3370, "", false},
        MatchCase{"0.00 explained as 55", {{}}, raLine(3370, 0, "55"), false, 1, 2, 0, 3370, "55"},
        MatchCase{"I2 with Option16 off", {{"A007A", 5000}}, raLine(5000, 4000, "I2"), false, 1, 2, 4000, 4000, "I2"},
        MatchCase{"I2 with Option16 on", {{"A007A", 5000}}, raLine(5000, 4000, "I2"), true, 1, 2, 5000, 5000, "I2"},
        MatchCase{"negative payment", {{}}, raLine(3370, -3370, "EH"), false, 1, 1, -3370, 3370, "EH", false},
        MatchCase{"Q2: same code, another fee", {{"A007A", 3500}}, raLine(3370, 3370), false, 1, 2, 3370, 3500, ""},
        MatchCase{"Q3: same fee, another code", {{"A008A", 3370}}, raLine(3370, 3370), false, 1, 2, 3370, 3370, ""},
        MatchCase{"Q1 before Q2", {{"A007A", 3500}, {"A007A", 3370}}, raLine(3370, 3370), false, 2, 2, 3370, 3370, ""},
        MatchCase{"Q2 before Q3", {{"A008A", 3370}, {"A007A", 1000}}, raLine(3370, 3370), false, 2, 2, 3370, 1000, ""},
        MatchCase{"status 1 paid more later", {{"A007A", 3370, 1, 2000}}, raLine(3370, 3370), false, 1, 2, 3370, 3370, ""},
        MatchCase{"status 1 paid no more", {{"A007A", 3370, 1, 2000}}, raLine(3370, 1500), false, 1, 1, 2000, 3370, "AD", false,
                  false, true, false},
        MatchCase{"rejected by an error report, paid now", {{"A007A", 3370, 1}}, raLine(3370, 3370), false, 1, 2, 3370, 3370,
                  ""},
        MatchCase{"the unpaid one of two before the rejected", {{"A007A", 3370, 1}, {"A007A", 3370}}, raLine(3370, 3370),
                  false, 2, 2, 3370, 3370, ""},
        MatchCase{"paid earlier beside a like one open at another fee: listed as paid again",
                  {{"A007A", 3370, 2, 3370}, {"A007A", 12055, 1, 6027}}, raLine(3370, 3370), false, 0, 0, 0, 0, "", true,
                  false, false, true, true},
        MatchCase{"paid earlier: settled, and listed as paid again", {{"A007A", 3370, 2, 3370}}, raLine(3370, 3370), false, 0,
                  0, 0, 0, "", true, false, false, true, true},
        MatchCase{"paid earlier, a zero line: settled", {{"A007A", 3370, 2, 3370}}, raLine(3370, 0, "55"), false, 0, 0, 0, 0,
                  "", true, false, false},
        MatchCase{"paid earlier, taken back: settled", {{"A007A", 3370, 2, 3370}}, raLine(3370, -3370, "EH"), false, 0, 0, 0,
                  0, "", false, false, false},
        MatchCase{"closed earlier: settled, and listed as paid again", {{"A007A", 3370, 3, 3370}}, raLine(3370, 3370), false,
                  0, 0, 0, 0, "", true, false, false, true, true},
        MatchCase{"closed unpaid, paid now: listed", {{"A007A", 3370, 3}}, raLine(3370, 3370), false, 0, 0, 0, 0, "", true,
                  false, false, true, true},
        MatchCase{"closed earlier, a zero line: settled", {{"A007A", 3370, 3, 3370}}, raLine(3370, 0, "55"), false, 0, 0, 0,
                  0, "", true, false, false},
        MatchCase{"closed, its fee changed since: listed as paid again", {{"A007A", 3000, 3, 3000}}, raLine(3370, 3370), false,
                  0, 0, 0, 0, "", true, false, false, true, true},
        MatchCase{"paid, its fee changed since, a zero line: settled", {{"A007A", 3000, 2, 3370}}, raLine(3370, 0, "55"), false,
                  0, 0, 0, 0, "", true, false, false},
        MatchCase{"another code, paid: unknown", {{"A008A", 3000, 2, 3000}}, raLine(3370, 3370), false, 0, 0, 0, 0, "", true,
                  true, false},
        MatchCase{"another date: unknown", {{"A007A", 3370, 0, std::nullopt, QDate(2024, 1, 3)}}, raLine(3370, 3370), false, 0, 0,
                  0, 0, "", true, true, false}));

// The unknown list is for lines whose account has a claim but no fitting item. Where no claim
// carries the account, the lines appear only among the accepted and rejected ones, here one of
// each.
TEST_F(ReconcileTest, AnAccountNoClaimCarriesIsListedButWritesNothing)
{
    // A claim that neither header names: with it in the database, a line that strayed to the wrong
    // account would show in the snapshot.
    addClaim(10, kAcct);
    addItem(10, 1, QStringLiteral("A007A"), kServiceDay, C(3370));
    const QString before = snapshot(false);
    RaGenClaim none;
    none.acctNum = QString();
    RaGenClaim other;
    other.acctNum = QStringLiteral("99999999");
    other.claimNum = QStringLiteral("AB000000002");
    const LoadDataResult r = load(writeRa(QStringLiteral("PS1234.001"),
                                          RaGenerator().hr1().hr4(none).hr5().hr4(other).hr5(raLine(3370, 3000)).file()));
    ASSERT_TRUE(r.remittance);
    // An empty account number is shown as this text, not as an empty cell.
    EXPECT_EQ(r.remittance->claims[0].AcctNum(), QStringLiteral("(none)"));
    EXPECT_EQ(r.remittance->accepted.size(), 1u);
    EXPECT_EQ(r.remittance->rejected.size(), 1u);
    EXPECT_TRUE(r.remittance->unknown.empty());
    EXPECT_EQ(r.remittance->stats.CellAt(0, 0).paid, 1);
    EXPECT_EQ(ministryFileRows(), 1);
    EXPECT_EQ(snapshot(false), before);
}

TEST_F(ReconcileTest, TwoIdenticalItemsArePaidOneByEachLine)
{
    addClaim(10, kAcct);
    addItem(10, 1, QStringLiteral("A007A"), kServiceDay, C(3370));
    addItem(10, 2, QStringLiteral("A007A"), kServiceDay, C(3370));
    // Both lines are the same in code, fee and day. The second has to pass over the item the first
    // one has taken, or item 2 would stay at 0.
    load(writeRa(QStringLiteral("PS1234.001"), RaGenerator().hr1().hr4().hr5().hr5().file()));
    EXPECT_EQ(item(10, 1).status.toInt(), 2);
    EXPECT_EQ(item(10, 2).status.toInt(), 2);

    // Each line of the advice takes an item of its own, also where the first
    // is left open by a rejection that the second line would otherwise meet
    // again, leaving the other service outstanding for good.
    addClaim(11, QStringLiteral("00001235"));
    addItem(11, 1, QStringLiteral("A007A"), kServiceDay, C(3370));
    addItem(11, 2, QStringLiteral("A007A"), kServiceDay, C(3370));
    RaGenClaim c;
    c.acctNum = QStringLiteral("00001235");
    // Both items end as rejected with 10.00 paid. Were a rejected item still free for the next
    // line, the second line would take item 1 again and item 2 would stay unanswered.
    const LoadDataResult r = load(writeRa(QStringLiteral("PS1234.002"),
                                          RaGenerator().hr1().hr4(c).hr5(raLine(3370, 1000, "AD")).hr5(raLine(3370, 1000, "AD")).file()));
    for (long id : {1, 2}) {
        EXPECT_EQ(item(11, id).status.toInt(), 1) << id;
        EXPECT_EQ(Currency::fromVariant(item(11, id).feePaid), C(1000)) << id;
    }
    EXPECT_TRUE(r.remittance->unknown.empty());

    // A rejection and a payment of the two: the payment no longer overwrites
    // the rejected one, and the unpaid one keeps its own answer.
    addClaim(12, QStringLiteral("00001236"));
    addItem(12, 1, QStringLiteral("A007A"), kServiceDay, C(3370));
    addItem(12, 2, QStringLiteral("A007A"), kServiceDay, C(3370));
    c.acctNum = QStringLiteral("00001236");
    // The refusal comes first and takes item 1; the full payment then goes to item 2, though item
    // 1 is still open and would fit it just as well.
    load(writeRa(QStringLiteral("PS1234.003"),
                 RaGenerator().hr1().hr4(c).hr5(raLine(3370, 0, "30")).hr5(raLine(3370, 3370)).file()));
    EXPECT_EQ(item(12, 1).status.toInt(), 1);
    EXPECT_EQ(Currency::fromVariant(item(12, 1).feePaid), C(0));
    EXPECT_EQ(item(12, 2).status.toInt(), 2);
    EXPECT_EQ(Currency::fromVariant(item(12, 2).feePaid), C(3370));

    // Sent again and answered again: the line paying the paid one of two
    // like services is listed as paid again, though the other, rejected, was
    // met by the line before.
    addClaim(14, QStringLiteral("00001238"));
    addItem(14, 1, QStringLiteral("A007A"), kServiceDay, C(3370), 1, C(1685).toVariant(), QStringLiteral("M1"));
    addItem(14, 2, QStringLiteral("A007A"), kServiceDay, C(3370), 2, C(3370).toVariant());
    c.acctNum = QStringLiteral("00001238");
    // The first line repeats the 16.85 that item 1 already holds, so it changes nothing but still
    // takes that item. The full payment then has only item 2 left, which is paid, and is listed.
    // Had item 1 stayed free, the second line would have settled it and the double payment would
    // have gone unseen.
    const LoadDataResult twice = load(writeRa(QStringLiteral("PS1234.005"),
                                              RaGenerator().hr1().hr4(c).hr5(raLine(3370, 1685, "M1")).hr5(raLine(3370, 3370)).file()));
    EXPECT_EQ(twice.remittance->paidAgain.size(), 1u);
    EXPECT_EQ(item(14, 1).status.toInt(), 1);

    // Two lines for one service left of two (the office deleted the other
    // after sending): the one item takes one line, the better paid where a
    // later line pays more, and the other line, paid or refused, is listed
    // for the office, whatever the order of the two.
    gMainDb->Execute(QStringLiteral("INSERT INTO doctors (DoctorID, GroupNum, ProviderNum, SpecCode, FName, LName, Modifier) "
                                    "VALUES ('MOD', '0000', '123456', '00', 'Mo', 'Difier', '75')"),
                     dao::dbFailOnError);
    // One item against two lines that both bill 33.70. The payments decide which line keeps the
    // item; account, fee and doctor vary to show that the result is the same where the stored fee
    // is not the billed one.
    struct Case {
        long claimID;
        const char* acct;
        qint64 firstPaid, secondPaid;  // cents
        // At 75 % the billed 33.70 becomes 25.275, stored as 2528 cents. The line still bills
        // 33.70, so the two agree only when the modifier is taken into account.
        qint64 stored = 3370;          // the item's fee
        const char* doctor = "";       // MOD: billed at 75 %, stored 25.28
        int status = 0;                // of the item afterwards, paid by the line below
        int paidBy = 0;                // the line the item keeps, the other listed
    };
    const Case cases[] = {
        {15, "00001239", 3370, 0, 3370, "", 2, 0},
        {16, "00001240", 0, 0, 3370, "", 1, 0},
        {17, "00001241", 3370, 3370, 3370, "", 2, 0},
        {13, "00001237", 0, 3370, 3370, "", 2, 1},
        {18, "00001242", 1000, 3370, 3370, "", 2, 1},
        {19, "00001243", 0, 3370, 2528, "MOD", 2, 1},
        {20, "00001244", 0, 3370, 3500, "", 2, 1},  // a like service of another fee
    };
    // Numbers the files from PS1234.006 on and goes on counting after the loop, so no two files of
    // this test share a name.
    int n = 6;
    for (const Case& k : cases) {
        addClaim(k.claimID, QString::fromLatin1(k.acct));
        if (*k.doctor)
            gMainDb->Execute(QStringLiteral("UPDATE claims SET DoctorID = ? WHERE ClaimID = ?"),
                             {QString::fromLatin1(k.doctor), qlonglong(k.claimID)}, dao::dbFailOnError);
        addItem(k.claimID, 1, QStringLiteral("A007A"), kServiceDay, C(k.stored));
        c.acctNum = QString::fromLatin1(k.acct);
        // Gives the line an explanation that suits its payment: 30 for nothing paid, AD for a
        // part, none for the full 33.70.
        const auto line = [](qint64 paid) { return raLine(3370, paid, paid == 0 ? "30" : paid < 3370 ? "AD" : ""); };
        const LoadDataResult left = load(writeRa(QStringLiteral("PS1234.%1").arg(n++, 3, 10, QLatin1Char('0')),
                                                 RaGenerator().hr1().hr4(c).hr5(line(k.firstPaid)).hr5(line(k.secondPaid)).file()));
        EXPECT_EQ(item(k.claimID, 1).status.toInt(), k.status) << k.acct;
        EXPECT_EQ(Currency::fromVariant(item(k.claimID, 1).feePaid), C(k.paidBy ? k.secondPaid : k.firstPaid)) << k.acct;
        // The lists hold positions of lines in the file, counted from 0. With two lines, the one
        // that did not get the item is 1 - paidBy.
        EXPECT_EQ(left.remittance->unknown, std::vector<int>{1 - k.paidBy}) << k.acct;
        EXPECT_TRUE(left.remittance->paidAgain.empty()) << k.acct;
    }

    // The line left without a service where a like one was paid before (its
    // fee changed by the office since): it pays that one again.
    addClaim(21, QStringLiteral("00001245"));
    addItem(21, 1, QStringLiteral("A007A"), kServiceDay, C(3970), 2, C(3370).toVariant());
    addItem(21, 2, QStringLiteral("A007A"), kServiceDay, C(3370), 1, C(1685).toVariant(), QStringLiteral("AD"));
    c.acctNum = QStringLiteral("00001245");
    const LoadDataResult again = load(writeRa(QStringLiteral("PS1234.%1").arg(n++, 3, 10, QLatin1Char('0')),
                                              RaGenerator().hr1().hr4(c).hr5(raLine(3370, 1685, "AD")).hr5(raLine(3370, 3370)).file()));
    EXPECT_EQ(item(21, 2).status.toInt(), 2);
    EXPECT_EQ(Currency::fromVariant(item(21, 2).feePaid), C(3370));
    EXPECT_EQ(item(21, 1).status.toInt(), 2);
    EXPECT_TRUE(again.remittance->unknown.empty());
    EXPECT_EQ(again.remittance->paidAgain, std::vector<int>{0});
}

// Finding a service by its code alone must not use up one that a later line of the claim matches
// in both code and fee, so the later lines have to be considered before the looser look-up is
// allowed.
TEST_F(ReconcileTest, ALineTakesNoServiceThatALaterLineOfItsClaimBillsAsStored)
{
    // The claim lost its 21.70 service (deleted after sending, lost in a
    // repair); its 86.80 one is the later line's, not the first line's at another fee.
    addClaim(10, kAcct);
    addItem(10, 1, QStringLiteral("A001A"), kServiceDay, C(8680));
    const LoadDataResult r = load(writeRa(QStringLiteral("PS1234.001"), RaGenerator().hr1().hr4()
                                                                            .hr5(raLine(2170, 1085, "M1", "A001A"))
                                                                            .hr5(raLine(8680, 8680, "", "A001A"))
                                                                            .file()));
    EXPECT_EQ(item(10, 1).status.toInt(), 2);
    EXPECT_EQ(Currency::fromVariant(item(10, 1).feePaid), C(8680));
    EXPECT_EQ(r.remittance->unknown, std::vector<int>{0});
}

TEST_F(ReconcileTest, AModifierProvidersLikeServicesTakeThePaymentsOfTheFeesTheyWereBilledAt)
{
    // The preparation stored 15.75 and 47.25 at the provider's 50 %.
    gMainDb->Execute(QStringLiteral("INSERT INTO doctors (DoctorID, GroupNum, ProviderNum, SpecCode, FName, LName, Modifier) "
                                    "VALUES ('MOD', '0000', '123456', '00', 'Mo', 'Difier', '50')"),
                     dao::dbFailOnError);
    addClaim(10, kAcct);
    gMainDb->Execute(QStringLiteral("UPDATE claims SET DoctorID = 'MOD' WHERE ClaimID = 10"), dao::dbFailOnError);
    // Half of 15.75 is 7.875 and half of 47.25 is 23.625; both are stored rounded up to the cent,
    // so the look-up has to round in the same way to find them.
    addItem(10, 1, QStringLiteral("A008A"), kServiceDay, C(788));
    addItem(10, 2, QStringLiteral("A008A"), kServiceDay, C(2363));
    // The lines come in the opposite order to the items and share one code. Only the fee, brought
    // to the provider's 50 %, tells the items apart; by code alone the 47.25 could as well go to
    // item 1.
    const QByteArray ra = RaGenerator().hr1().hr4()
                              .hr5(raLine(4725, 4725, "", "A008A"))
                              .hr5(raLine(1575, 1000, "AD", "A008A"))
                              .file();
    const LoadDataResult r = load(writeRa(QStringLiteral("PS1234.001"), ra));
    EXPECT_EQ(item(10, 2).status.toInt(), 2);
    EXPECT_EQ(Currency::fromVariant(item(10, 2).feePaid), C(4725));
    // Rejected although the 10.00 paid is more than the 7.88 stored: the payment is judged against
    // the 15.75 the line bills.
    EXPECT_EQ(item(10, 1).status.toInt(), 1);
    EXPECT_EQ(Currency::fromVariant(item(10, 1).feePaid), C(1000));
    EXPECT_TRUE(r.remittance->unknown.empty());

    // Sent again and paid again: each line is listed as paying a service paid.
    const LoadDataResult again = load(writeRa(QStringLiteral("PS1234.002"),
                                              RaGenerator().hr1().hr4().hr5(raLine(4725, 4725, "", "A008A")).file()));
    EXPECT_EQ(again.remittance->paidAgain.size(), 1u);
    EXPECT_TRUE(again.remittance->unknown.empty());
}

// Claim 10 of account 00001234 with two items, claim 11 of account
// 00001235 with one; `other` is claim 11's header.
class PaidAgainTest : public ReconcileTest {
protected:
    // The base goes first: the claims are written to the database it provides, which this class
    // does not open itself.
    void SetUp() override
    {
        ReconcileTest::SetUp();
        addClaim(10, kAcct);
        addItem(10, 1, QStringLiteral("A007A"), kServiceDay, C(3370));
        addItem(10, 2, QStringLiteral("A008A"), kServiceDay, C(1695));
        addClaim(11, QStringLiteral("00001235"));
        addItem(11, 1, QStringLiteral("A007A"), kServiceDay, C(3370));
        other.acctNum = QStringLiteral("00001235");
        // One above the number a plain hr4() carries, so that the two headers of a file name
        // different ministry claims.
        other.claimNum = QStringLiteral("AB123456790");
    }
    RaGenClaim other;
};

TEST_F(PaidAgainTest, ASecondRemittancePayingTheSameServicesListsThemForTheOffice)
{
    LoadDataResult r = load(writeRa(QStringLiteral("PS1234.001"),
                                    RaGenerator().hr1().hr4().hr5().hr5(raLine(1695, 1695, "", "A008A")).file()));
    EXPECT_TRUE(r.remittance->paidAgain.empty());
    EXPECT_TRUE(dialogs->asked().empty());

    // The next one pays both items of claim 10 again, and claim 11 for the first time.
    RaGenPayment later;
    // A later payment date, as a second remittance would have.
    later.date = QDate(2024, 2, 15);
    dialogs->clear();
    r = load(writeRa(QStringLiteral("PS1234.002"), RaGenerator()
                                                       .hr1(later)
                                                       .hr4()
                                                       .hr5()
                                                       .hr5(raLine(1695, 1695, "", "A008A"))
                                                       .hr4(other)
                                                       .hr5()
                                                       .file()));
    ASSERT_TRUE(r.remittance);
    EXPECT_EQ(r.remittance->outcome, RaOutcome::Applied);
    EXPECT_EQ(r.remittance->paidAgain, (std::vector<int>{0, 1}));
    EXPECT_TRUE(r.remittance->unknown.empty());
    EXPECT_EQ(item(11, 1).status.toInt(), 2);
    EXPECT_EQ(Currency::fromVariant(item(10, 1).feePaid), C(3370)) << "the paid items keep their payment";
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Remittance Advice"));
    EXPECT_EQ(dialogs->last().icon(), int(vbExclamation));
    EXPECT_EQ(dialogs->last().text,
              QStringLiteral("2 lines of this remittance advice pay services already paid; no claim was changed for them:\r\n\r\n"
                             "Account 00001234, A007A of 2024/01/02: paid $33.70\r\n"
                             "Account 00001234, A008A of 2024/01/02: paid $16.95\r\n\r\n"
                             "The ministry may have paid twice: please check them against the earlier payment."));
}

// A copy cut short that an older program applied (or one cut where nothing
// shows it) paid the lines before the cut under the file's name; the whole
// copy read later pays the rest, and the lines the cut copy paid are no
// second payment. A line paying twice within the file still is.
TEST_F(PaidAgainTest, AWholeCopyAfterACutOneOfTheSameNamePaysTheRestAndNoLineTwice)
{
    const auto whole = [&](bool twice) {
        RaGenerator g;
        g.hr1().hr4().hr5().hr5(raLine(1695, 1695, "", "A008A")).hr4(other).hr5();
        if (twice)
            g.hr5();
        return g.file();
    };
    // What the cut copy left: the first claim's lines paid under the name.
    const LoadDataResult cut = load(writeRa(QStringLiteral("PS1234.001"), RaGenerator().hr1().hr4().hr5().hr5(raLine(1695, 1695, "", "A008A")).file()));
    ASSERT_EQ(cut.remittance->outcome, RaOutcome::Applied);

    dialogs->clear();
    LoadDataResult r = load(writeRa(QStringLiteral("PS1234.001"), whole(false)));
    ASSERT_TRUE(r.remittance);
    EXPECT_EQ(r.remittance->outcome, RaOutcome::Applied);
    EXPECT_TRUE(r.remittance->paidAgain.empty());
    EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(item(11, 1).status.toInt(), 2) << "the rest paid";
    // The name was there from the cut copy and is not added a second time.
    EXPECT_EQ(claimField(10, QStringLiteral("RA")), QStringLiteral("PS1234.001!"));

    // The same whole copy under another name, and a line of this file paying
    // the service its line before paid: both listed, the one as paid again,
    // the other as unknown (it has no item of its own).
    gMainDb->Execute(QStringLiteral("UPDATE items SET Status = 0, FeePaid = Null WHERE ClaimID = 11"), dao::dbFailOnError);
    dialogs->clear();
    r = load(writeRa(QStringLiteral("PS1234.002"), whole(true)));
    EXPECT_EQ(r.remittance->paidAgain, (std::vector<int>{0, 1}));
    EXPECT_EQ(r.remittance->unknown.size(), 1u);
}

// A claim pending again since it was sent (resubmitted, reversed) would be
// billed a second time: a payment takes it out of the pending claims.
TEST_F(ReconcileTest, AClaimWaitingToBeSentAgainIsTakenOutOfThePendingOnesWhenPaid)
{
    // In the rows, a batch of zeros is a claim waiting to be sent and one of ones a claim held
    // back by a preparation; other numbers are batches the claim went out in. Any payment, full or
    // partial, takes a waiting claim out, while a refusal leaves it waiting.
    const struct {
        const char* what;
        const char* batch;
        const char* allBatches;
        RaGenItem line;
        // The last entry of allBatches: from "202401050001!202401200002!" the claim goes back to
        // 202401200002. Without a list there is nothing to go back to and the field becomes Null.
        QVariant batchAfter;
        bool takenOut;
    } cases[] = {
        {"pending, paid in full", "000000000000", "202401050001!202401200002!", raLine(3370, 3370),
         QStringLiteral("202401200002"), true},
        {"held back by a preparation", "111111111111", "202401050001!", raLine(3370, 3370), QStringLiteral("202401050001"),
         true},
        {"pending, paid in part", "000000000000", "202401050001!", raLine(3370, 3000, "AD"), QStringLiteral("202401050001"),
         true},
        {"pending, refused", "000000000000", "202401050001!", raLine(3370, 0, "AD"), QStringLiteral("000000000000"), false},
        {"pending, no batch of it recorded", "000000000000", nullptr, raLine(3370, 3370), QVariant(), true},
        {"sent", "202401050001", "202401050001!", raLine(3370, 3370), QStringLiteral("202401050001"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows use claim 10 again, and several load exactly the same records. Left in
        // ministryfiles, the first of them would make the later ones already applied and nothing
        // would be reconciled. The table is looked for first because it need not exist yet.
        for (const char* table : {"items", "claims", "ministryfiles"})
            if (gMainDb->TableExists(QLatin1String(table)))
                gMainDb->Execute(QStringLiteral("Delete From ") + QLatin1String(table), dao::dbFailOnError);
        addClaim(10, kAcct);
        // Needs no Where: claim 10 is the only claim at this point.
        gMainDb->Execute(QStringLiteral("Update claims Set BatchID = ?, AllBatches = ?"),
                         {QString::fromLatin1(c.batch), c.allBatches ? QVariant(QString::fromLatin1(c.allBatches)) : QVariant()},
                         dao::dbFailOnError);
        addItem(10, 1, QStringLiteral("A007A"), kServiceDay, C(3370));
        dialogs->clear();
        const LoadDataResult r = load(writeRa(QStringLiteral("PS1234.001"), RaGenerator().hr1().hr4().hr5(c.line).file()));
        ASSERT_TRUE(r.remittance);
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select C.BatchID, I.FeeBilled From claims C, items I Where "
                                                        "I.ClaimID = C.ClaimID"),
                                         dao::dbOpenSnapshot);
        EXPECT_EQ(rs->Fields(0), c.batchAfter);
        // Its fees wait as the office billed them, untouched by a fee modifier.
        EXPECT_EQ(rs->Fields(1).isNull(), !c.takenOut);
        EXPECT_EQ(r.remittance->takenOut.size(), c.takenOut ? 1u : 0u);
        // Filtered by its wording, so that another message in the same reading does not upset the
        // count.
        EXPECT_EQ(dialogs->messages().filter(QStringLiteral("taken out of the pending claims")).size(), c.takenOut ? 1 : 0);
    }
}

TEST_F(ReconcileTest, AClaimNamedByTwoHeadersOfTheFileTakesTheFileOnceAndTheLastClaimNumber)
{
    addClaim(10, kAcct, QStringLiteral("Doe"), QStringLiteral("John"), QStringLiteral("PS1234.000!"));
    addItem(10, 1, QStringLiteral("A007A"), kServiceDay, C(3370));
    addItem(10, 2, QStringLiteral("G365A"), kServiceDay, C(1215));
    addClaim(11, QStringLiteral("00001235"));
    addItem(11, 1, QStringLiteral("A007A"), kServiceDay, C(3370));
    // The second header of account 00001234 comes after another claim's.
    RaGenClaim first, other, second;
    first.claimNum = QStringLiteral("AB000000001");
    other.claimNum = QStringLiteral("AB000000002");
    other.acctNum = QStringLiteral("00001235");
    second.claimNum = QStringLiteral("AB000000003");
    // Claim 10 gets its lines in two parts with claim 11 between them, so its state has to last
    // over the whole file and not only until the next header.
    const LoadDataResult r = load(writeRa(QStringLiteral("PS1234.001"), RaGenerator()
                                                                              .hr1()
                                                                              .hr4(first)
                                                                              .hr5(raLine(3370, 3370))
                                                                              .hr4(other)
                                                                              .hr5(raLine(3370, 3370))
                                                                              .hr4(second)
                                                                              .hr5(raLine(1215, 1000, "AD", "G365A"))
                                                                              .file()));
    ASSERT_TRUE(r.remittance);
    EXPECT_EQ(r.remittance->outcome, RaOutcome::Applied);
    // The new name is put after the earlier one, and only once despite the two headers.
    EXPECT_EQ(claimField(10, QStringLiteral("RA")), QStringLiteral("PS1234.000!PS1234.001!"));
    // The later header wins, although its line was rejected and the line under AB000000001 was
    // paid.
    EXPECT_EQ(claimField(10, QStringLiteral("MOHClaim")), QStringLiteral("AB000000003"));
    EXPECT_EQ(item(10, 1).status.toInt(), 2);
    EXPECT_EQ(item(10, 2).status.toInt(), 1);
    EXPECT_EQ(Currency::fromVariant(item(10, 2).feePaid), C(1000));
    EXPECT_EQ(claimField(11, QStringLiteral("RA")), QStringLiteral("PS1234.001!"));
    EXPECT_EQ(claimField(11, QStringLiteral("MOHClaim")), QStringLiteral("AB000000002"));
}

// Two claims share one account, and the companion's number is the first claim's plus 70000000. The
// line bills X100B; with AutoSplit on, its answer is passed to the companion's X100C of the same
// day.
TEST_F(ReconcileTest, ASplitAccountPassesTheResultToItsCompanion)
{
    for (const bool autoSplit : {false, true}) {
        SCOPED_TRACE(autoSplit ? "AutoSplit on" : "AutoSplit off");
        SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("AutoSplit"), autoSplit ? QStringLiteral("1") : QStringLiteral("0"));
        // Another pair of claims and another account for the second round, so that the results of
        // the first cannot be mistaken for its own. The different account also makes the records
        // differ, and the second file is not taken as already applied.
        const long tech = autoSplit ? 20 : 10, prof = tech + 70000000;
        const QString acct = autoSplit ? QStringLiteral("00002000") : kAcct;
        addClaim(tech, acct);
        addItem(tech, 1, QStringLiteral("X100B"), kServiceDay, C(2000));
        addItem(tech, 2, QStringLiteral("X200B"), kServiceDay.addDays(1), C(1000));
        addClaim(prof, acct);
        addItem(prof, 1, QStringLiteral("X100C"), kServiceDay, C(5000));
        // The same code a day later: it has to stay at 0, which shows that the companion's item is
        // chosen by its day as well.
        addItem(prof, 2, QStringLiteral("X100C"), kServiceDay.addDays(1), C(5000));
        RaGenClaim c;
        c.acctNum = acct;
        const LoadDataResult r = load(writeRa(autoSplit ? QStringLiteral("PS1234.004") : QStringLiteral("PS1234.003"),
                                              RaGenerator().hr1().hr4(c).hr5(raLine(2000, 1500, "AD", "X100B")).file()));
        ASSERT_TRUE(r.remittance);
        EXPECT_EQ(item(tech, 1).status.toInt(), 1);
        EXPECT_EQ(item(tech, 1).errors.toString(), QStringLiteral("AD"));
        // The professional part of the same day follows only with AutoSplit.
        EXPECT_EQ(item(prof, 1).status.toInt(), autoSplit ? 1 : 0);
        EXPECT_EQ(item(prof, 1).errors.toString(), autoSplit ? QStringLiteral("AD") : QString());
        // Only the status and the explanation are passed on. The money belongs to the billed part,
        // so the companion's payment stays Null, and its list of files stays empty.
        EXPECT_TRUE(item(prof, 1).feePaid.isNull());
        EXPECT_EQ(item(prof, 2).status.toInt(), 0);
        // Matched in one claim of the account: not unknown for the other.
        EXPECT_TRUE(r.remittance->unknown.empty());
        EXPECT_EQ(claimField(prof, QStringLiteral("RA")), QString());
    }
}

TEST_F(ReconcileTest, NoReconcileReadsTheSameAndChangesNothing)
{
    addClaim(10, kAcct);
    addItem(10, 1, QStringLiteral("A007A"), kServiceDay, C(3370));
    addItem(10, 2, QStringLiteral("G365A"), kServiceDay, C(3370));
    RaGenerator g;
    g.hr1().hr4().hr5().hr5(raLine(3370, 3000, "AD", "G365A")).hr5(raLine(1000, 1000, "", "Z999A"));
    // The full snapshot, not the one taken with false: reading without reconciling must not even
    // record the file as applied. If it did, the second reading below would be refused as a
    // repeat.
    const QString before = snapshot();
    const LoadDataResult off = load(writeRa(QStringLiteral("PS1234.001"), g.file()), true);
    ASSERT_TRUE(off.remittance);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(off.remittance->outcome, RaOutcome::NotReconciled);
    EXPECT_TRUE(off.remittance->unknown.empty());

    const LoadDataResult on = load(writeRa(QStringLiteral("PS1234.001"), g.file()));
    ASSERT_TRUE(on.remittance);
    EXPECT_EQ(on.remittance->outcome, RaOutcome::Applied);
    ASSERT_EQ(on.remittance->unknown.size(), 1u);
    EXPECT_EQ(UnknownItemRow(*on.remittance, on.remittance->unknown[0]),
              QStringLiteral("123456-00\t00001234\tZ999A\t$10.00\t$10.00\t2024/01/02"));
    // The line with Z999A fits no item, which can be known only after a look at the claims. It is
    // the one difference allowed between the two readings, so it is removed before the rest is
    // compared.
    on.remittance->unknown.clear();
    EXPECT_EQ(dump(*on.remittance), dump(*off.remittance));
}

TEST_F(ReconcileTest, TheSameFileTwiceChangesNothingTheSecondTime)
{
    addClaim(10, kAcct);
    addItem(10, 1, QStringLiteral("A007A"), kServiceDay, C(3370));
    addItem(10, 2, QStringLiteral("A007A"), kServiceDay, C(3370));
    // Pays one of two identical items.
    const RaGenerator g = RaGenerator().hr1().hr4().hr5();
    LoadDataResult r = load(writeRa(QStringLiteral("PS1234.001"), g.file()));
    EXPECT_EQ(r.remittance->outcome, RaOutcome::Applied);
    EXPECT_EQ(item(10, 1).status.toInt(), 2);
    EXPECT_EQ(item(10, 2).status.toInt(), 0);
    const QString once = snapshot();

    clock().advance(qint64(3) * 24 * 3600 * 1000);
    // Another name, another mark and bare LF line ends, but the same records. The digest is taken
    // over the records without their line ends, so the file is still recognised. Were it not, its
    // one line would find item 1 paid and settle item 2, a service the ministry never paid.
    r = load(writeRa(QStringLiteral("!SF1234.009"), g.file("\n")));
    ASSERT_TRUE(r.remittance);
    EXPECT_EQ(r.remittance->outcome, RaOutcome::AlreadyApplied);
    // The day of the first reading, although the clock has since moved on by three days.
    EXPECT_EQ(r.remittance->dAppliedOn.date(), QDate(2024, 1, 15));
    EXPECT_EQ(r.remittance->sNotice, QStringLiteral("No claim was changed: this remittance advice was reconciled on 2024-01-15."));
    EXPECT_EQ(snapshot(), once);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text,
              QStringLiteral("This remittance advice was already reconciled on 2024-01-15.\r\nIt is shown without changing any claim."));
    EXPECT_EQ(dialogs->last().icon(), int(vbInformation));
    // The lists are still shown.
    EXPECT_EQ(r.remittance->accepted.size(), 1u);
}

TEST_F(ReconcileTest, QuotesAndBarsInFieldsAreOnlyValues)
{
    addClaim(10, QStringLiteral("12'|4567"));
    addItem(10, 1, QStringLiteral("A007A"), kServiceDay, C(3370));
    // Its account is the part of the other one before the quote. Should the value be cut there on
    // its way into a query, this claim would be paid instead of claim 10.
    addClaim(11, QStringLiteral("12"));
    addItem(11, 1, QStringLiteral("A007A"), kServiceDay, C(3370));
    RaGenClaim c;
    c.acctNum = QStringLiteral("12'|4567");
    c.lastName = QStringLiteral("O'BR|EN");
    // The file name has both characters too, as it is stored in the claim and gives the group
    // number: the four characters before the dot, 12'4.
    const LoadDataResult r = load(writeRa(QStringLiteral("PS12'4.0|1"), RaGenerator().hr1().hr4(c).hr5().file()));
    ASSERT_TRUE(r.remittance);
    EXPECT_EQ(r.remittance->sGroupNum, QStringLiteral("12'4"));
    EXPECT_EQ(r.remittance->claims[0].sLName, QStringLiteral("O'Br|En"));
    EXPECT_EQ(item(10, 1).status.toInt(), 2);
    EXPECT_EQ(claimField(10, QStringLiteral("RA")), QStringLiteral("PS12'4.0|1!"));
    EXPECT_EQ(item(11, 1).status.toInt(), 0);
    EXPECT_EQ(claimField(11, QStringLiteral("RA")), QString());
}

TEST_F(ReconcileTest, NamesOfAClaimWithoutNamesAreLookedUp)
{
    addPatient(1, QStringLiteral("1234567890"), QStringLiteral("Patient"), QStringLiteral("Pat"));
    // A patient whose health number is empty, like the one in the second header: a look-up that
    // compared the two would wrongly give the name Nohealth.
    addPatient(2, QStringLiteral(""), QStringLiteral("Nohealth"), QStringLiteral("Number"));
    addClaim(10, kAcct, QStringLiteral("Claimlast"), QStringLiteral("Claimfirst"));
    RaGenClaim byPatient;
    byPatient.lastName = byPatient.firstName = QString();
    // Copied after the names were blanked, so this header has none either. Without a health
    // number, only its account is left to lead to a name, that of claim 10.
    RaGenClaim byClaim = byPatient;
    byClaim.healthNum = QString();
    byClaim.claimNum = QStringLiteral("AB000000002");
    // Read without reconciling: the names are filled in all the same, since they are for display.
    const LoadDataResult r =
        load(writeRa(QStringLiteral("PS1234.001"), RaGenerator().hr1().hr4(byPatient).hr5().hr4(byClaim).hr5().file()), true);
    ASSERT_TRUE(r.remittance);
    EXPECT_EQ(r.remittance->claims[0].sLName, QStringLiteral("Patient"));
    EXPECT_EQ(r.remittance->claims[0].sFName, QStringLiteral("Pat"));
    // A blank health number names no patient; the claim's names are taken.
    EXPECT_EQ(r.remittance->claims[1].sLName, QStringLiteral("Claimlast"));
}

TEST_F(ReconcileTest, TheFileListOfAClaimDropsItsOldestNamesToFit)
{
    QString list;
    // Stops at 22 names, PS1234.000 to PS1234.021, which are 242 characters. The new name with its
    // mark takes 13, making 255, which is over 250. Dropping the oldest name leaves 231 + 13 =
    // 244, so exactly one has to go and the list then starts with PS1234.001.
    for (int i = 0; list.size() + 13 <= 250; ++i)
        list += QStringLiteral("PS1234.%1!").arg(i, 3, 10, QLatin1Char('0'));  // 11 characters each
    addClaim(10, kAcct, QStringLiteral("Doe"), QStringLiteral("John"), list);
    addItem(10, 1, QStringLiteral("A007A"), kServiceDay, C(3370));
    load(writeRa(QStringLiteral("PF123456.777"), RaGenerator().hr1().hr4().hr5().file()));
    const QString ra = claimField(10, QStringLiteral("RA"));
    EXPECT_LE(ra.size(), 250);
    EXPECT_TRUE(ra.endsWith(QStringLiteral("!PF123456.777!")));
    EXPECT_FALSE(ra.startsWith(QStringLiteral("PS1234.000!")));
    EXPECT_TRUE(ra.startsWith(QStringLiteral("PS1234.001!")));
    EXPECT_EQ(item(10, 1).status.toInt(), 2);

    // A name already listed is not added again.
    addClaim(11, QStringLiteral("00001235"), QStringLiteral("Doe"), QStringLiteral("John"), QStringLiteral("PS1234.001!"));
    addItem(11, 1, QStringLiteral("A007A"), kServiceDay, C(3370));
    RaGenClaim c;
    c.acctNum = QStringLiteral("00001235");
    load(writeRa(QStringLiteral("PS1234.001"), RaGenerator().hr1().hr4(c).hr5().file()));
    EXPECT_EQ(claimField(11, QStringLiteral("RA")), QStringLiteral("PS1234.001!"));
}

namespace {

// A file of one header record and three records for each claim, the claims' accounts counting from
// 00000001. For 300 claims that is 901 records, 600 of them payment lines. Codes and fees have to
// agree with the items ReconcileFailureTest stores, so that every line finds its item and is paid
// in full.
RaGenerator manyItems(int claims)
{
    RaGenerator g;
    g.hr1();
    for (int n = 0; n < claims; ++n) {
        RaGenClaim c;
        c.claimNum = QStringLiteral("AB%1").arg(n, 9, 10, QLatin1Char('0'));
        c.acctNum = QStringLiteral("%1").arg(n + 1, 8, 10, QLatin1Char('0'));
        g.hr4(c).hr5(raLine(3370, 3370)).hr5(raLine(2000, 2000, "", "A008A"));
    }
    return g;
}

}  // namespace

class ReconcileFailureTest : public ReconcileTest {
protected:
    void SetUp() override
    {
        ReconcileTest::SetUp();
        // Writes the 300 claims and 600 items in one transaction instead of one for each row. It
        // has to be closed before a test starts: load() does its own writing on this connection,
        // and one test locks the database from a second one.
        gMainDb->BeginTrans();
        for (int n = 0; n < 300; ++n) {
            addClaim(n + 1, QStringLiteral("%1").arg(n + 1, 8, 10, QLatin1Char('0')));
            addItem(n + 1, 1, QStringLiteral("A007A"), kServiceDay, C(3370));
            addItem(n + 1, 2, QStringLiteral("A008A"), kServiceDay, C(2000));
        }
        gMainDb->CommitTrans();
    }
};

TEST_F(ReconcileFailureTest, AFailureAtItem500WritesNothing)
{
    const QString before = snapshot();
    // The hook is called with a counter from 0 while the items are reconciled. Raising at 500 of
    // 600 stops the work when most of it is done, so a missing rollback would show clearly in the
    // snapshot.
    SetReconcileItemHook([](int i) {
        if (i == 500)
            RaiseError(3167, QStringLiteral("Could not update; currently locked by another user."), QStringLiteral("test"));
    });
    ErrorRecorder errors;
    const LoadDataResult r = load(writeRa(QStringLiteral("PS1234.001"), manyItems(300).file()));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().number, 3167);
    // All 901 lines have been read by then: the file is read to its end before the first item is
    // written.
    EXPECT_EQ(errors.last().details, QStringLiteral("LoadData\r\nFile: PS1234.001\r\nLines read: 901"));
    EXPECT_FALSE(r.remittance);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(ministryFileRows(), 0);

    // Nothing was recorded: the file applies in full once the fault is gone.
    SetReconcileItemHook({});
    const LoadDataResult again = load(writeRa(QStringLiteral("PS1234.001"), manyItems(300).file()));
    ASSERT_TRUE(again.remittance);
    EXPECT_EQ(again.remittance->outcome, RaOutcome::Applied);
    // The last item of the file, beyond the point where the first attempt stopped.
    EXPECT_EQ(item(300, 2).status.toInt(), 2);
}

TEST_F(ReconcileFailureTest, ADatabaseLockedByAnotherConnectionWritesNothing)
{
    const QString before = snapshot();
    auto other = dao::Database::Open(gMainDb->Name());
    other->BeginTrans();
    // The write is what takes the lock; beginning the transaction alone need not. It has to stay
    // uncommitted until load() has returned.
    other->Execute(QStringLiteral("UPDATE claims SET RA = 'x' WHERE ClaimID = 1"), dao::dbFailOnError);
    // Shortens the wait for the lock, so that load() soon gives up with the error instead of
    // holding up the test.
    gMainDb->SetBusyTimeout(50);
    ErrorRecorder errors;
    const LoadDataResult r = load(writeRa(QStringLiteral("PS1234.001"), manyItems(300).file()));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().number, 3167);
    EXPECT_FALSE(r.remittance);
    // Releases the lock and discards the 'x' written above, so that the snapshot below shows only
    // what load() did.
    other->Rollback();
    other->Close();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(ministryFileRows(), 0);
    // A transaction left open after the failure would hold back later writes on this connection.
    EXPECT_FALSE(gMainDb->InTransaction());
}

// A posted call can run only when window events are handled, so the flag it sets tells whether
// that has happened. One call is posted before the reading, and a second at the first item.
TEST_F(ReconcileFailureTest, WindowEventsRunWhileReadingButNotWhileWriting)
{
    bool ran = false;
    bool ranBeforeWriting = false;
    bool ranWhileWriting = false;
    QObject target;
    QMetaObject::invokeMethod(&target, [&] { ran = true; }, Qt::QueuedConnection);
    // At item 0 the first call must already have run, during the reading. The flag is then cleared
    // and a new call posted; if a later item finds the flag set, events were handled between two
    // writes, where a user's action could have reached half-reconciled claims.
    SetReconcileItemHook([&](int i) {
        if (i == 0) {
            ranBeforeWriting = ran;
            ran = false;
            QMetaObject::invokeMethod(&target, [&] { ran = true; }, Qt::QueuedConnection);
        } else if (ran) {
            ranWhileWriting = true;
        }
    });
    load(writeRa(QStringLiteral("PS1234.001"), manyItems(300).file()));
    EXPECT_TRUE(ranBeforeWriting);
    EXPECT_FALSE(ranWhileWriting);
    // Lets the second call run if it is still waiting. The flag then shows that the call really
    // was posted, without which its absence during the writing would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}
