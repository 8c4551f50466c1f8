// The automatic split: rule mode, file mode, the repair of companions
// without a provider, and the main window's timer that runs it.
#include "core/MainTimers.h"
#include "platform/db/ImmediateTrans.h"
#include "tests/claims/SplitFixture.h"
#include "tests/support/LockWaits.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

class AutoSplitTest : public SplitTest {
protected:
    void writeRules(const QByteArray& text) { writeFile(QStringLiteral("SplitSQL.txt"), text); }
    // A claim of the provider from an order (a placer identifier on its first
    // line) with a plain, a technical and a professional line.
    void orderClaim(long id, const QString& doctor = QStringLiteral("AB"))
    {
        addClaim({.id = id, .doctor = doctor});
        line(id, 1, "A007A", QStringLiteral("P%1").arg(id));
        line(id, 2, "X100B");
        line(id, 3, "X100C");
    }
    bool claimWindowLoaded() const { return IsLoaded<frmClaim>(); }
};

TEST_F(AutoSplitTest, RuleModeSplitsClaimsFromAnOrderAndMarksThem)
{
    rule(1, "AB!TEC - Tech Lab");
    orderClaim(3);
    // From an order, nothing of the pass: marked, nothing moves.
    addClaim({.id = 2});
    line(2, 1, "A007A", "P2");
    line(2, 2, "X100C");
    // Not from an order: no placer identifier, or one on a later line only; no lines at all.
    addClaim({.id = 1});
    line(1, 1, "X100B");
    addClaim({.id = 4});
    line(4, 1, "X100B");
    line(4, 2, "A007A", "P4");
    addClaim({.id = 5});
    // Marked before, submitted, another provider's.
    orderClaim(6);
    exec("Update claims Set SplitFlag = True Where ClaimID = 6");
    orderClaim(7);
    exec("Update claims Set BatchID = '202612010001' Where ClaimID = 7");
    orderClaim(8, "PRO");

    AutoSplitClaims();
    EXPECT_EQ(lines(77777773), QStringList{"1 X100B (3.2)"});
    EXPECT_EQ(lines(3), QStringList({"1 A007A (3.1)", "3 X100C (3.3)"}));
    EXPECT_EQ(claim(77777773), "TEC|000000000000|77777773|103|Lee3|HCP - P|marked");
    EXPECT_TRUE(marked(3));
    EXPECT_TRUE(marked(2));
    EXPECT_EQ(lines(2).size(), 2);
    for (long untouched : {1, 4, 5}) {
        EXPECT_FALSE(marked(untouched)) << untouched;
        EXPECT_EQ(claim(CompanionClaimID(qint64(untouched))), QString()) << untouched;
    }
    EXPECT_EQ(count("claims Where ClaimID > 70000000"), 1);
    EXPECT_EQ(lines(6).size(), 3);
    EXPECT_EQ(lines(7).size(), 3);
    EXPECT_FALSE(marked(7));
    EXPECT_EQ(lines(8).size(), 3);
    // The pending list was refreshed, the claim window loaded for it but not shown.
    ASSERT_TRUE(claimWindowLoaded());
    EXPECT_FALSE(FormInstance<frmClaim>().isVisible());
    EXPECT_GT(rowOfClaim(*FormInstance<frmClaim>().gridPending, 77777773), 0);

    // Marked claims are never taken again; the unmarked ones are looked at again.
    line(1, 0, "A007A", "P1");
    AutoSplitClaims();
    EXPECT_EQ(lines(77777773).size(), 1);
    EXPECT_EQ(lines(77777771), QStringList{"1 X100B (1.1)"});
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(AutoSplitTest, TheFirstRuleForASourceMarksItsClaimsForTheRest)
{
    const struct {
        long claim;
        const char* first;
        const char* second;
        const char* moved;
    } orders[] = {
        {10, "AB!TEC", "AB$PRO", "1 X100B (10.2)"},
        {20, "AB$PRO", "AB!TEC", "1 X100C (20.3)"},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.first);
        orderClaim(o.claim);
        rule(1, o.first);
        rule(2, o.second);
        AutoSplitClaims();
        EXPECT_EQ(lines(CompanionClaimID(qint64(o.claim))), QStringList{o.moved});
        EXPECT_EQ(lines(o.claim).size(), 2);
    }
    // A companion the rules inserted is marked: a rule whose source is its provider passes it by.
    rule(1, "TEC!PRO");
    rule(2, "");
    AutoSplitClaims();
    EXPECT_EQ(claim(77777710).section('|', 0, 0), "TEC");
    EXPECT_EQ(lines(77777710).size(), 1);
    EXPECT_EQ(count("claims Where ClaimID > 70000000"), 2);
}

TEST_F(AutoSplitTest, ATickThatChangesNothingLeavesThePendingListAlone)
{
    rule(1, "AB!TEC");
    // The source has waiting claims, but none from an order.
    addClaim({.id = 1});
    line(1, 1, "X100B");
    addClaim({.id = 4});
    line(4, 1, "X100B");
    line(4, 2, "A007A", "P4");
    AutoSplitClaims();
    EXPECT_FALSE(marked(1));
    EXPECT_FALSE(marked(4));
    EXPECT_FALSE(claimWindowLoaded()) << "nothing split or marked: no refresh";
}

TEST_F(AutoSplitTest, RulesThatCannotBeUsedAreSkippedAndTheListEndsAtTheFirstEmptyOne)
{
    orderClaim(3);
    rule(1, "ZZ!TEC");             // no such provider
    rule(2, "AB - Ann Lee!TEC");   // a source with its name is not cut
    rule(3, "AB TEC");             // no separator
    rule(5, "AB!TEC");             // after the empty Split4: never read
    AutoSplitClaims();
    EXPECT_EQ(lines(3).size(), 3);
    EXPECT_FALSE(marked(3));
    EXPECT_FALSE(claimWindowLoaded()) << "no candidate found: no refresh";

    rule(4, "AB!TEC");
    AutoSplitClaims();
    EXPECT_EQ(lines(77777773), QStringList{"1 X100B (3.2)"});
    EXPECT_TRUE(claimWindowLoaded());
}

TEST_F(AutoSplitTest, AFailureEndsTheRunSilentlyAndLeavesTheClaimWhole)
{
    orderClaim(3);
    orderClaim(4);
    // A target that cannot be stored; the professional rule and the repair never run.
    rule(1, "AB!ZZZ");
    rule(2, "AB$PRO");
    exec("Insert Into doctors (DoctorID, LName) Values ('', 'Nobody')");
    addClaim({.id = 77777799, .doctor = "", .account = "00000003"});
    AutoSplitClaims();
    for (long id : {3, 4}) {
        EXPECT_EQ(lines(id).size(), 3) << id;
        EXPECT_FALSE(marked(id)) << id;
    }
    EXPECT_EQ(claim(77777773), QString());
    EXPECT_EQ(claim(77777799).section('|', 0, 0), "");
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(AutoSplitTest, FileModeMovesWhatEachConditionSelects)
{
    setting("Options", "SplitSQL", "1");
    rule(1, "AB!PRO");  // rule mode does not run
    exec("Insert Into doctors (DoctorID, LName) Values (' #x', 'Blank Hash')");
    exec("Insert Into doctors (DoctorID, LName) Values ('#A', 'Hash')");
    addClaim({.id = 1});
    line(1, 1, "X100A", "P1");
    line(1, 2, "X200B");
    addClaim({.id = 2});
    line(2, 1, "X100A", "P2");
    line(2, 2, "X!00B");
    line(2, 3, "A007A", "P2b");
    // Selected but not qualifying: another provider's, submitted, marked.
    addClaim({.id = 3, .doctor = "PRO"});
    line(3, 1, "X100A");
    addClaim({.id = 4, .batch = "202612010001"});
    line(4, 1, "X100A");
    addClaim({.id = 5});
    line(5, 1, "X100A");
    exec("Update claims Set SplitFlag = True Where ClaimID = 5");
    addClaim({.id = 30, .doctor = " #x"});
    line(30, 1, "A007A");
    line(30, 2, "X300C");
    addClaim({.id = 40, .doctor = "#A"});
    line(40, 1, "A007A");
    writeRules("#A!TEC!ClaimID = 40\r\n"
               " #x!TEC!ClaimID = 30\r\n"
               "\r\n"
               "   \r\n"
               "AB!TEC!ServiceCode = 'X100A'\r\n"
               "AB!PRO!ServiceCode = 'X!00B'\n"
               "AB!TEC!1=1; DELETE FROM claims\r\n"
               "AB!TEC!No Such Column = 1\r\n");

    AutoSplitClaims();
    // The comment is skipped; a blank before "#" makes a rule line, every line of its claim moving.
    EXPECT_EQ(lines(40).size(), 1);
    EXPECT_EQ(lines(77777730), QStringList({"1 A007A (30.1)", "2 X300C (30.2)"}));
    EXPECT_EQ(claim(77777730).section('|', 0, 0), "TEC");
    EXPECT_NE(claim(30), QString()) << "the automatic split deletes no claim";
    // Lines without a suffix move when the condition selects them; only candidates give theirs.
    EXPECT_EQ(lines(77777771), QStringList{"1 X100A (1.1)"});
    EXPECT_EQ(lines(1), QStringList{"2 X200B (1.2)"}) << "the refused condition selected nothing";
    EXPECT_EQ(lines(77777772), QStringList({"1 X100A (2.1)", "2 X!00B (2.2)"}));
    EXPECT_EQ(claim(77777772).section('|', 0, 0), "TEC") << "an existing companion keeps its provider";
    for (long stays : {3, 4, 5})
        EXPECT_EQ(lines(stays).size(), 1) << stays;
    // Marks: the companion of the last moved line and the last selected line's claim, each
    // when its first line carries a placer identifier; other claims touched stay unmarked.
    EXPECT_TRUE(marked(77777772));
    EXPECT_TRUE(marked(2));
    EXPECT_FALSE(marked(1));
    EXPECT_FALSE(marked(77777771));
    EXPECT_FALSE(marked(30));
    EXPECT_FALSE(marked(77777730));
    EXPECT_EQ(count("claims"), 10);
    EXPECT_FALSE(claimWindowLoaded()) << "file mode does not refresh the list";
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(AutoSplitTest, TheRepairGivesProviderlessCompanionsTheRulesTarget)
{
    setting("Options", "ClaimAccount", "1");
    exec("Insert Into doctors (DoctorID, LName) Values ('', 'Nobody')");
    rule(1, "PRO!TEC");
    rule(2, "AB!TEC - Tech Lab");
    rule(3, "AB$PRO - Pro Reader");
    const struct {
        long source;
        const char* doctor;
        bool nullProvider;
        const char* after;
    } cases[] = {
        {11, "AB", false, "PRO"},   // the last matching rule wins, its target cut
        {12, "PRO", false, "TEC"},
        {13, "AB", true, ""},       // a Null provider is not empty
        {14, "", false, ""},        // the account's claims have no provider
    };
    for (const auto& c : cases) {
        addClaim({.id = c.source, .doctor = QString::fromLatin1(c.doctor), .account = QStringLiteral("ACC%1").arg(c.source)});
        addClaim({.id = CompanionClaimID(c.source), .doctor = "", .account = QStringLiteral("ACC%1").arg(c.source)});
        if (c.nullProvider)
            exec(QStringLiteral("Update claims Set DoctorID = Null Where ClaimID = %1").arg(CompanionClaimID(c.source)));
    }
    // An ordinary claim without a provider is no companion.
    addClaim({.id = 15, .doctor = "", .account = "ACC11"});
    AutoSplitClaims();
    for (const auto& c : cases)
        EXPECT_EQ(claim(CompanionClaimID(c.source)).section('|', 0, 0), QString::fromLatin1(c.after)) << c.source;
    EXPECT_EQ(claim(15).section('|', 0, 0), "");

    // File mode repairs too, but not when its file cannot be read.
    setting("Options", "SplitSQL", "1");
    exec("Update claims Set DoctorID = '' Where ClaimID = 77777711");
    AutoSplitClaims();
    EXPECT_EQ(claim(77777711).section('|', 0, 0), "");
    writeRules("# nothing to move\n");
    AutoSplitClaims();
    EXPECT_EQ(claim(77777711).section('|', 0, 0), "PRO");
}

TEST_F(AutoSplitTest, ATickWithNothingToWriteTakesNoLock)
{
    setting("Options", "SplitSQL", "1");
    rule(1, "PRO!TEC");
    // Selected but not qualifying: another provider's, submitted, marked, lines moved before.
    addClaim({.id = 3, .doctor = "PRO"});
    line(3, 1, "X100A");
    addClaim({.id = 4, .batch = "202612010001"});
    line(4, 1, "X100A");
    addClaim({.id = 5});
    line(5, 1, "X100A", "P5");
    exec("Update claims Set SplitFlag = True Where ClaimID = 5");
    addClaim({.id = 77777776, .doctor = "TEC"});
    line(77777776, 1, "X100A", "P6");
    // A companion without a provider that no rule repairs.
    exec("Insert Into doctors (DoctorID, LName) Values ('', 'Nobody')");
    addClaim({.id = 7, .doctor = "AB", .account = "ACC7"});
    addClaim({.id = 77777777, .doctor = "", .account = "ACC7"});
    writeRules("AB!TEC!ServiceCode = 'X100A'\r\nAB!TEC!ClaimID = 7\r\n");

    // Another workstation writes all along.
    auto other = dao::Database::Open(gMainDb->Name());
    dao::BeginTransImmediate(*other);
    ScriptedLockWaits waits;
    AutoSplitClaims();
    EXPECT_EQ(waits.pauses, 0);
    other->Rollback();
    other->Close();
    for (long stays : {3, 4, 5, 77777776})
        EXPECT_EQ(lines(stays).size(), 1) << stays;
    EXPECT_FALSE(marked(3));
    EXPECT_EQ(claim(77777777).section('|', 0, 0), "");
}

TEST_F(AutoSplitTest, TheTimerRunsItOncePerTickAndNeverInsideARun)
{
    MainTimers timers;
    InstallAutoSplit(&timers);
    rule(1, "AB!TEC");
    orderClaim(1);
    clock().advanceSeconds(60);
    EXPECT_EQ(lines(1).size(), 3) << "the switch is off";

    setting("Options", "AutoSplit", "1");
    clock().advanceSeconds(59);
    EXPECT_EQ(lines(1).size(), 3);
    clock().advanceSeconds(1);
    EXPECT_EQ(lines(77777771), QStringList{"1 X100B (1.2)"});

    // A tick that arrives while file mode lets events through starts no second run.
    setting("Options", "SplitSQL", "1");
    addClaim({.id = 2});
    line(2, 1, "X100A");
    addClaim({.id = 3});
    line(3, 1, "X100A");
    writeRules("AB!TEC!ClaimID = 2\nAB!TEC!ClaimID = 3\n");
    int nested = 0;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            ++nested;
            timers.AutoSplit1_Timer();
            EXPECT_EQ(lines(77777772).size(), 1) << "the run's first rule line is done";
            EXPECT_EQ(lines(3).size(), 1) << "the nested tick ran nothing";
        },
        Qt::QueuedConnection);
    // The tick itself, as the other timers' ticks would let the posted one through first.
    timers.AutoSplit1_Timer();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(lines(77777773), QStringList{"1 X100A (3.1)"});

    // A failure inside the run never leaves the timer: no message, no report.
    setting("Options", "SplitSQL", "0");
    rule(1, "AB$ZZZ");
    orderClaim(4);
    clock().advanceSeconds(60);
    EXPECT_EQ(lines(4).size(), 3);
    EXPECT_TRUE(dialogs->asked().empty());
}

}  // namespace
