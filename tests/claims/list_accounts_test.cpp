// The claim lists' account buttons: close, delete, edit and resubmit, one
// account or several, and the percentage premiums a resubmission recomputes.
#include "claims/entry/ClaimListQueries.h"
#include "claims/entry/ScheduleFee.h"
#include "claims/history/PercentFees.h"
#include "core/Conversions.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "tests/claims/ClaimListActionsFixture.h"
#include "tests/reference/RefuseWrites.h"

namespace {

// Reads stored claims and items straight from gMainDb, so that the tests below check what a button
// wrote and not only what a grid shows. Each test adds claims, opens the form on one list, selects
// rows, queues the answers and then calls the button's click method. The queueing comes first
// because the questions are asked inside the click. Rows left over or rolled back are then read
// with the static helpers here.
class ClaimListAccountsTest : public ClaimListActionsTest {
protected:
    // Ordered by ItemID, so position 0 is the lowest item number whatever order the items were
    // added or dated in.
    static QStringList statuses(long claim)
    {
        return column(QStringLiteral("Select Status From items Where ClaimID=%1 Order By ItemID").arg(claim));
    }
    // Gives one text for each item, in item order. A Null amount comes back as "Null", which keeps
    // it apart from a stored zero, "0.0000". Four decimals let a fraction of a cent show up:
    // 33.3333 would not pass for 33.3300. column_ is put into the statement as it stands, so it
    // must be a column name of items.
    static QStringList fees(long claim, const char* column_ = "FeeSubm")
    {
        QStringList texts;
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select %1 From items Where ClaimID=%2 Order By ItemID").arg(QString::fromLatin1(column_)).arg(claim),
            dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext())
            texts << (rs->Fields(0).isNull() ? QStringLiteral("Null") : Currency::fromVariant(rs->Fields(0)).toFixed(4));
        return texts;
    }
    // Reads the first row without testing for the end of the recordset, so the claim must exist.
    static std::optional<QDate> createdOf(long claim)
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DateCreated From claims Where ClaimID=%1").arg(claim),
                                         dao::dbOpenSnapshot);
        return ToDate(rs->Fields(0));
    }
    // The batch comes back with its blanks, which the Direct claims' checks rely on. A claim that
    // is gone gives an empty text, not a failure.
    static QString batchOf(long claim)
    {
        return column(QStringLiteral("Select BatchID From claims Where ClaimID=%1").arg(claim)).value(0);
    }
    // Every rejected claim selected and resubmitted, the question answered Yes.
    frmClaim& resubmitAllRejected()
    {
        frmClaim& f = openClaim(false);
        f.tabClaims.SetTab(frmClaim::tabRejected);
        FlexGrid& g = *f.gridRejected;
        // Row 0 is the heading and Rows() counts it, so the last claim row is Rows() - 1: six
        // items make seven rows.
        select(g, 1, g.Rows() - 1);
        dialogs->answer(vbYes);
        f.cmdResubmit3_Click();
        return f;
    }
    // The code is stored without the last letter a claim line carries: "A007" here prices the line
    // "A007A". Fees are put into the statement unquoted, so they must be numbers written as text;
    // a negative one, such as -30 for E080, is a percentage.
    static void addSchedule(const QString& code, const QString& general, const QString& specialist,
                            const QString& assistant = "0", const QString& ana = "0", const QString& nonAna = "0")
    {
        exec(QStringLiteral("Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeSpecialist, "
                            "FeeAssistant, FeeAna, FeeNonAna) Values ('%1', 'Code %1', %2, %3, %4, %5, %6)")
                 .arg(code, general, specialist, assistant, ana, nonAna));
    }
    // An empty specialty or modifier is stored as Null, not as an empty text. Other values are
    // quoted as they are, so they must hold no apostrophe.
    static void addDoctor(const QString& id, const QString& specialty, const QString& modifier)
    {
        exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName, SpecCode, Modifier) Values ('%1', 'F', 'L', "
                            "%2, %3)")
                 .arg(id, specialty.isEmpty() ? QStringLiteral("Null") : QLatin1Char('\'') + specialty + QLatin1Char('\''),
                      modifier.isEmpty() ? QStringLiteral("Null") : QLatin1Char('\'') + modifier + QLatin1Char('\'')));
    }
    // The condition is tested against the row being written, so "OLD.ClaimID=2" lets the other
    // claims through. The assertion ends only this helper when it fails: the test marks the
    // failure and runs on.
    void refuse(const QString& table, const QString& operation, const QString& condition)
    {
        ASSERT_TRUE(RefuseWrites(path(QStringLiteral("medical.mdb")), table, operation, condition));
    }
};

// The access rule is tested before the selection. With empty lists a click would otherwise end
// silently, as the second half shows, so getting the message at all proves the order.
TEST_F(ClaimListAccountsTest, MasterRuleComesFirst)
{
    frmClaim& f = openClaim();
    f.LoadPendingClaims();
    f.LoadOutstandingClaims();
    f.LoadRejectedClaims();
    gLoginRequired = true;
    gAccessLevel = 2;
    struct Case {
        void (frmClaim::*click)();
        const char* message;
    } cases[] = {
        {&frmClaim::cmdCloseAcct2_Click, "You may not close an account unless you have [Master] access."},
        {&frmClaim::cmdCloseAcct3_Click, "You may not close an account unless you have [Master] access."},
        {&frmClaim::cmdDelete_Click, "You may not delete claims unless you have [Master] access."},
    };
    for (const Case& c : cases) {
        dialogs->answer(vbOK);
        (f.*c.click)();  // nothing selected: the lists are empty
        EXPECT_EQ(dialogs->last().text, QString::fromLatin1(c.message));
        EXPECT_EQ(dialogs->last().title, "Error: Can't Delete");
        EXPECT_EQ(dialogs->last().icon(), vbCritical);
    }
    // Without passwords any level may: nothing selected, nothing asked.
    gLoginRequired = false;
    // Forgets the three refusals above, so that the empty list below speaks for these two clicks
    // alone. The access level is still 2; only gLoginRequired has changed.
    dialogs->clear();
    f.cmdCloseAcct2_Click();
    f.cmdDelete_Click();
    EXPECT_TRUE(dialogs->asked().empty());
}

// The wording of the question depends on the claim's first item, while closing reaches all of its
// items, including those the outstanding list does not show.
TEST_F(ClaimListAccountsTest, CloseOneAccount)
{
    addProvider("AB", "Ann", "Lee");
    // 1: first item open; 2: first item rejected, another open; 3: first paid, others open.
    addClaim({.id = 1, .batch = "202612010001"});
    for (int i = 1; i <= 3; ++i)
        addItem({.claim = 1, .item = i, .day = 10 - i});
    addClaim({.id = 2, .batch = "202612010001"});
    // Item 2 is added first and is the only row of claim 2 on the outstanding list. The missing
    // prefix therefore has to come from item 1, not from the selected row or the order of adding.
    addItem({.claim = 2, .item = 2, .status = 0, .day = 6});
    addItem({.claim = 2, .item = 1, .status = 1, .day = 5});
    addClaim({.id = 3, .batch = " Direct     ", .payProg = "Direct"});
    addItem({.claim = 3, .item = 1, .status = 2, .fee = "30", .paid = "30", .day = 4});
    addItem({.claim = 3, .item = 2, .status = 0, .fee = "20", .paid = "5", .day = 3});
    frmClaim& f = openClaim();
    f.tabClaims.SetTab(frmClaim::tabOutstanding);
    FlexGrid& g = *f.gridOutstanding;
    // Only items of status 0 are listed, newest service day first: days 9, 8 and 7 of claim 1,
    // then day 6 of claim 2 and day 3 of claim 3.
    ASSERT_EQ(claimIdsShown(g), QStringList({"1", "1", "1", "2", "3"}));

    // Three rows of one claim: the one-account question with the prefix; No changes nothing.
    select(g, 1, 3);
    dialogs->answer(vbNo);
    f.cmdCloseAcct2_Click();
    EXPECT_EQ(dialogs->last().text,
              "This account has not been reconciled yet.\r\n\r\nAre you sure you want to close this account?");
    EXPECT_EQ(dialogs->last().title, "Close Account");
    EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion | vbDefaultButton2);
    EXPECT_EQ(statuses(1), QStringList({"0", "0", "0"}));
    EXPECT_EQ(g.Row(), 1) << "no reload";
    EXPECT_EQ(g.RowSel(), 3);

    // No prefix when the first item is rejected or paid.
    for (const long claim : {2L, 3L}) {
        // The row is looked up again for each claim, because closing one reloads the list and
        // moves the rows below it.
        select(g, rowOfClaim(g, claim));
        dialogs->answer(vbYes);
        f.cmdCloseAcct2_Click();
        EXPECT_EQ(dialogs->last().text, "Are you sure you want to close this account?") << claim;
    }
    // Status 3 is closed. The rejected item 1 of claim 2 and the paid item 1 of claim 3 were not
    // on this list and are closed with the selected row.
    EXPECT_EQ(statuses(2), QStringList({"3", "3"}));
    EXPECT_EQ(statuses(3), QStringList({"3", "3"}));
    EXPECT_EQ(fees(3, "FeePaid"), QStringList({"30.0000", "5.0000"})) << "paid amounts kept";
    EXPECT_EQ(claimIdsShown(g), QStringList({"1", "1", "1"}));
    // Focus can be checked only while the window is active, so an inactive window passes.
    EXPECT_TRUE(f.txtFind2->textBox()->hasFocus() || !f.isActiveWindow());
}

TEST_F(ClaimListAccountsTest, CloseSeveralAccountsAfterOneQuestion)
{
    addProvider("AB", "Ann", "Lee");
    for (long id : {1L, 2L, 3L}) {
        addClaim({.id = id, .batch = "202612010001"});
        // Days 9, 8 and 7 keep each claim's two rows together: rows 1 and 2 are claim 1, rows 3
        // and 4 claim 2, rows 5 and 6 claim 3. Selecting 1 to 4 thus covers exactly two accounts.
        addItem({.claim = id, .item = 1, .status = 1, .errors = "A1", .day = int(10 - id)});
        addItem({.claim = id, .item = 2, .status = 1, .errors = "A1", .day = int(10 - id)});
    }
    frmClaim& f = openClaim();
    f.tabClaims.SetTab(frmClaim::tabRejected);
    FlexGrid& g = *f.gridRejected;
    ASSERT_EQ(g.Rows(), 7);
    select(g, 4, 1);  // upwards: the same range
    dialogs->answer(vbNo);
    f.cmdCloseAcct3_Click();
    EXPECT_EQ(dialogs->last().text, "You have selected multiple accounts.\r\nAre you sure you want to close all of them?");
    EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion | vbDefaultButton2);
    EXPECT_EQ(g.Rows(), 7);
    select(g, 1, 4);
    dialogs->answer(vbYes);
    f.cmdCloseAcct3_Click();
    // One question for the No and one for the Yes: four selected rows of two accounts do not ask
    // per row or per account.
    EXPECT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(statuses(1), QStringList({"3", "3"}));
    EXPECT_EQ(statuses(2), QStringList({"3", "3"}));
    EXPECT_EQ(statuses(3), QStringList({"1", "1"}));
    EXPECT_EQ(claimIdsShown(g), QStringList({"3", "3"}));
}

TEST_F(ClaimListAccountsTest, DeleteSeveralPendingAccounts)
{
    addProvider("AB", "Ann", "Lee");
    addClaim({.id = 1});
    addItem({.claim = 1, .item = 1, .day = 9});
    // Day 7 falls below claim 2's day 8, which splits claim 1's rows. The run then meets claim 1 a
    // second time after it has been deleted.
    addItem({.claim = 1, .item = 2, .day = 7});
    addClaim({.id = 2});
    addItem({.claim = 2, .item = 1, .day = 8});
    // A submitted claim sharing account 00000001.
    addClaim({.id = 5, .batch = "202612010001", .account = "00000001"});
    addItem({.claim = 5, .item = 1});
    addClaim({.id = 3});
    addItem({.claim = 3, .item = 1, .day = 2});
    frmClaim& f = openClaim();
    f.tabClaims.SetTab(frmClaim::tabPending);
    FlexGrid& g = *f.gridPending;
    // Rows: 1 (day 9), 2 (8), 1 (7), 3 (2).
    ASSERT_EQ(claimIdsShown(g), QStringList({"1", "2", "1", "3"}));
    select(g, 1, 3);
    dialogs->answer(vbYes);
    f.cmdDelete_Click();
    EXPECT_EQ(dialogs->last().text, "You have selected multiple accounts.\r\nThis will delete all of them.\r\n\r\nAre you sure?");
    EXPECT_EQ(dialogs->last().title, "Delete");
    EXPECT_EQ(dialogs->asked().size(), 1u) << "a later row of a deleted claim is skipped silently";
    EXPECT_EQ(column("Select ClaimID From claims Order By ClaimID"), QStringList({"3", "5"}));
    EXPECT_EQ(count("items Where ClaimID In (1, 2)"), 0);
    // Deleting goes by ClaimID. Claim 5 shares its account number with claim 1 and would lose its
    // item if the account number were the key.
    EXPECT_EQ(count("items Where ClaimID=5"), 1);
    EXPECT_EQ(claimIdsShown(g), QStringList({"3"}));
}

// Each account is deleted as a unit of its own: claim 1 stays deleted although claim 2 fails, and
// claim 3 is never reached.
TEST_F(ClaimListAccountsTest, AFailedDeleteStopsAtItsAccount)
{
    addProvider("AB", "Ann", "Lee");
    for (long id : {1L, 2L, 3L}) {
        addClaim({.id = id});
        addItem({.claim = id, .item = 1, .day = int(10 - id)});
        addItem({.claim = id, .item = 2, .day = int(10 - id)});
    }
    frmClaim& f = openClaim();
    f.tabClaims.SetTab(frmClaim::tabPending);
    // Only the row in claims is refused; deleting from items is still allowed. Finding both items
    // of claim 2 afterwards shows that an account goes whole or not at all.
    refuse("claims", "DELETE", "OLD.ClaimID=2");
    FlexGrid& g = *f.gridPending;
    select(g, 1, 6);
    dialogs->answer(vbYes);
    f.cmdDelete_Click();
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.last().details.contains("Account 00000002")) << errors.last().details.toStdString();
    errors.reports.clear();
    EXPECT_EQ(column("Select ClaimID From claims Order By ClaimID"), QStringList({"2", "3"}));
    EXPECT_EQ(count("items Where ClaimID=2"), 2) << "its items kept with it";
    EXPECT_EQ(count("items Where ClaimID=3"), 2) << "the run ended there";
    // The list is reloaded after a failure too, so the rows of the deleted claim 1 are gone from
    // it.
    EXPECT_EQ(claimIdsShown(g), QStringList({"2", "2", "3", "3"}));
}

// The click has the lookup fill the form and then sets the fees on it. A fee kept in FeeBilled
// wins over everything else. Without one, a doctor with a usable modifier gets the schedule fee
// and a message, while an empty or -1 modifier means the stored fee is what was billed.
TEST_F(ClaimListAccountsTest, ResubmitOneAccountOpensTheClaimAtWhatItBilledAndWritesNothing)
{
    addSchedule("A007", "33.70", "40");
    addSchedule("B100", "10", "0", "7.5");
    // With nothing kept and modifier 75, the schedule gives 33.70 for A007A and 2 x 7.50 = 15.00
    // for B100B, whose last letter takes the assistant fee. The stored 10 would be wrong there, as
    // the modifier may already be in it.
    struct Case {
        const char* modifier;
        bool kept;  // what the lines billed is known
        QStringList fees;
        bool named;
    } cases[] = {
        {"75", true, {"40.00", "25.00"}, false},
        {"75", false, {"33.70", "15.00"}, true},  // not known: the schedule's, and said
        {"", false, {"10.00", "10.00"}, false},
        {"-1", false, {"10.00", "10.00"}, false},
        {"", true, {"40.00", "25.00"}, false},  // the modifier removed since the file
    };
    long id = 0;
    for (const Case& c : cases) {
        ++id;
        const QString doctor = QStringLiteral("D%1").arg(id);
        addDoctor(doctor, "00", QString::fromLatin1(c.modifier));
        addClaim({.id = id, .batch = "202612010001", .doctor = doctor});
        addItem({.claim = id, .item = 1, .fee = "10"});
        addItem({.claim = id, .item = 2, .code = "B100B", .fee = "10", .numServ = 2});
        if (c.kept) {
            exec(QStringLiteral("Update items Set FeeBilled=40 Where ClaimID=%1 And ItemID=1").arg(id));
            exec(QStringLiteral("Update items Set FeeBilled=25 Where ClaimID=%1 And ItemID=2").arg(id));
        }
    }
    frmClaim& f = openClaim(false);
    f.tabClaims.SetTab(frmClaim::tabOutstanding);
    FlexGrid& g = *f.gridOutstanding;
    std::vector<std::pair<QString, QString>> opened;
    // Takes the place of the real lookup: it notes which claim was asked for and fills the two
    // lines by hand. It clears the page first, so the fees checked below must have been put in
    // after it returned.
    f.onLookupByClaimID = [&](const QString& claim, const QString& batch) {
        opened.emplace_back(claim, batch);
        f.ClearPage();
        fillLine(f, 0, "A007A");
        fillLine(f, 1, "B100B");
        f.txtNumServ[1].SetText("2");
        // Specialty 0 selects the general fee, 33.70; a specialist would get 40.
        f.lDoctorSpecCode = 0;
        return true;
    };
    id = 0;
    for (const Case& c : cases) {
        ++id;
        dialogs->clear();
        const int row = rowOfClaim(g, id);
        // Two selected rows of one claim must still take the one-account path, which opens the
        // form instead of resubmitting in place.
        select(g, row, rowOfClaim(g, id, row));  // both rows of the claim: one account
        const QStringList before = fees(id);
        f.cmdResubmit2_Click();
        // Claim numbers run from 1 in step with the cases, so this holds only if each click looked
        // up its claim exactly once.
        ASSERT_EQ(opened.size(), size_t(id));
        EXPECT_EQ(opened.back(), std::make_pair(QString::number(id), QStringLiteral("202612010001")));
        EXPECT_EQ(QStringList({f.txtFee[0].Text(), f.txtFee[1].Text()}), c.fees) << c.modifier;
        EXPECT_EQ(fees(id), before) << "nothing written";
        EXPECT_EQ(batchOf(id), "202612010001");
        if (c.named) {
            ASSERT_EQ(dialogs->messages().size(), 1);
            EXPECT_EQ(dialogs->last().text,
                      "The fee these lines billed is not known (they were sent before the program kept it, or their "
                      "fee was changed by hand since); they show the schedule fee:\r\n\r\nA007A of 2026/12/01\r\n"
                      "B100B of 2026/12/01\r\n\r\nPlease check their fees before saving the claim.");
        } else {
            EXPECT_TRUE(dialogs->asked().empty()) << c.modifier;
        }
    }
}

TEST_F(ClaimListAccountsTest, ResubmitOneAccountWithAPaidLineAsksBeforeOpeningIt)
{
    addDoctor("NO", "00", "");
    addClaim({.id = 1, .batch = "202612010001", .doctor = "NO"});
    addItem({.claim = 1, .item = 1, .status = 2, .fee = "33.70", .paid = "33.70", .day = 3});
    // A closed line is named as closed even though it holds a paid amount; only the line of status
    // 2 shows what was paid.
    addItem({.claim = 1, .item = 2, .status = 3, .code = "A008A", .fee = "8.05", .paid = "8.05", .day = 3});
    // This open item puts the claim on the outstanding list. It is not paid or closed, so the
    // question leaves it out.
    addItem({.claim = 1, .item = 3, .status = 0, .day = 4});
    frmClaim& f = openClaim(false);
    f.tabClaims.SetTab(frmClaim::tabOutstanding);
    int opened = 0;
    f.onLookupByClaimID = [&](const QString&, const QString&) {
        ++opened;
        return true;
    };
    for (int answer : {vbNo, vbYes}) {
        dialogs->clear();
        select(*f.gridOutstanding, 1);
        dialogs->answer(answer);
        f.cmdResubmit2_Click();
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->last().title, "Resubmit");
        EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion | vbDefaultButton2);
        EXPECT_EQ(dialogs->last().text,
                  "These lines of account 00000001 were already paid or closed:\r\n\r\nA007A of " +
                      FormatShortDate(QDate(2026, 12, 3)) + ", paid $33.70\r\nA008A of " +
                      FormatShortDate(QDate(2026, 12, 3)) +
                      ", closed\r\n\r\nSaving the claim sends them to the ministry again: delete them on the claim "
                      "form unless they are to be billed again.\r\n\r\nOpen the claim to resubmit it?");
        // The counter runs over both passes: still 0 after No, 1 after Yes.
        EXPECT_EQ(opened, answer == vbYes ? 1 : 0);
    }
    EXPECT_EQ(statuses(1), (QStringList{"2", "3", "0"})) << "nothing written";
}

// Resubmitting in place sets FeeSubm back to FeeBilled, because the stored fee has the doctor's
// modifier in it: 20 billed at 75 percent was stored as 15, 45 as 33.75 and 50 as 37.5. One line
// whose billed fee is not known holds back its whole claim, so no claim goes out half restored.
TEST_F(ClaimListAccountsTest, ResubmitSeveralResetsEachClaimAtWhatItBilled)
{
    addSchedule("A001", "20", "30");
    addDoctor("GP", "00", "75");
    addDoctor("NO", "08", "");
    struct Line {
        const char* code;
        const char* stored;
        const char* billed;  // nullptr: not kept
        const char* expected;
    };
    struct Case {
        const char* doctor;
        std::vector<Line> lines;
        bool resubmitted;
    } cases[] = {
        {"GP", {{"A001A", "15", "20", "20.0000"}, {"Z999A", "33.75", "45", "45.0000"}, {"A001A", "37.5", "50", "50.0000"}},
         true},
        {"GP", {{"A001A", "8.25", nullptr, "8.2500"}, {"A001A", "15", "20", "15.0000"}}, false},
        {"GP", {{"E401B", "11", nullptr, "11.0000"}, {"A001A", "11", nullptr, "11.0000"}}, true},  // never modified
        {"NO", {{"A001A", "11", nullptr, "11.0000"}, {"Z999A", "11", nullptr, "11.0000"}}, true},
    };
    long id = 0;
    for (const Case& c : cases) {
        ++id;
        addClaim({.id = id, .batch = "202612010001", .doctor = c.doctor});
        int item = 0;
        for (const Line& l : c.lines) {
            addItem({.claim = id, .item = ++item, .status = 1, .code = l.code, .fee = l.stored, .paid = "3",
                     .errors = "A1"});
            if (l.billed)
                exec(QStringLiteral("Update items Set FeeBilled=%1 Where ClaimID=%2 And ItemID=%3")
                         .arg(QLatin1String(l.billed))
                         .arg(id)
                         .arg(item));
        }
    }
    // A date set beforehand, so that finding Today() later can only come from the resubmission.
    exec("Update claims Set DateCreated=#2026/01/02#");
    frmClaim& f = resubmitAllRejected();
    FlexGrid& g = *f.gridRejected;
    // The question before the run and the list of accounts left out after it. The accounts that
    // could be resubmitted went through in between.
    ASSERT_EQ(dialogs->messages().size(), 2);
    EXPECT_EQ(dialogs->messages()[0],
              "You have selected multiple accounts.\r\nThis will resubmit all of them without making any changes.");
    EXPECT_EQ(dialogs->asked()[0].title, "Resubmit");
    EXPECT_TRUE(dialogs->last().text.startsWith("These accounts were not resubmitted:\r\n\r\n00000002: A001A of " +
                                                FormatShortDate(QDate(2026, 12, 1)) + "\r\n"))
        << dialogs->last().text.toStdString();
    id = 0;
    for (const Case& c : cases) {
        ++id;
        QStringList expected, statuses_;
        for (const Line& l : c.lines) {
            expected << QString::fromLatin1(l.expected);
            statuses_ << (c.resubmitted ? "0" : "1");
        }
        EXPECT_EQ(fees(id), expected) << c.doctor << " claim " << id;
        EXPECT_EQ(statuses(id), statuses_);
        EXPECT_EQ(batchOf(id), c.resubmitted ? "000000000000" : "202612010001");
        if (c.resubmitted) {
            // A resubmitted item starts afresh: the paid 3 and the error A1 given to it above are
            // both cleared to Null, along with the status going back to 0.
            EXPECT_EQ(fees(id, "FeePaid"), QStringList(QList<QString>(c.lines.size(), "Null")));
            EXPECT_EQ(column(QStringLiteral("Select Count(*) From items Where ClaimID=%1 And Errors Is Null").arg(id)).value(0),
                      QString::number(c.lines.size()));
            EXPECT_EQ(createdOf(id), Today());
        }
    }
    EXPECT_EQ(claimIdsShown(g), QStringList({"2", "2"})) << "the list reloaded";
}

// A premium comes back in whole cents as it was stored, shown and billed.
TEST_F(ClaimListAccountsTest, ResubmitSeveralKeepsAPremiumToTheCentItWasBilled)
{
    // 75 percent of 33.33 is 24.9975, stored as 25. Working back from that gives 25 / 0.75 =
    // 33.3333, so the exact fee can come only from FeeBilled.
    addSchedule("A007", "33.33", "0");
    // 30 percent of 33.33 is 9.999, billed as 10.00; the modifier then made it the stored 7.5.
    addSchedule("E080", "-30", "-30");
    addDoctor("GP", "00", "75");
    addClaim({.id = 1, .batch = "202612010001", .doctor = "GP"});
    addItem({.claim = 1, .item = 1, .status = 1, .code = "A007A", .fee = "25", .paid = "3", .errors = "A1"});
    addItem({.claim = 1, .item = 2, .status = 1, .code = "E080A", .fee = "7.5", .paid = "0", .errors = "A1"});
    exec("Update items Set FeeBilled=33.33 Where ItemID=1");
    exec("Update items Set FeeBilled=10 Where ItemID=2");
    // A second claim is needed for the several-accounts path; a single one would be opened on the
    // form and nothing would be written.
    addClaim({.id = 2, .batch = "202612010001", .doctor = "GP"});
    addItem({.claim = 2, .item = 1, .status = 1, .code = "A007A", .fee = "25", .paid = "3", .errors = "A1"});
    exec("Update items Set FeeBilled=33.33 Where ClaimID=2");
    exec("Update claims Set DateCreated=#2026/01/02#");
    resubmitAllRejected();
    EXPECT_EQ(fees(1), (QStringList{"33.3300", "10.0000"}));
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select FeeSubm From items Where ClaimID=1 And ItemID=2"));
    ASSERT_FALSE(rs->EOF_());
    // Six digits counting cents, so 10.00 is 1000 cents with zeros in front.
    EXPECT_EQ(FormatFeeDigits(NullToCurrency(rs->Fields(0))).toStdString(), "001000");
    EXPECT_EQ(FormatCurrency(NullToCurrency(rs->Fields(0))).toStdString(), "$10.00");
}

// Follows one set of claims through every answer in turn. Each step relies on the state left by
// the one before, so the order of the clicks matters.
TEST_F(ClaimListAccountsTest, ResubmitSeveralTakesEachClaimOnceAndAPaidLineOnlyWhenTold)
{
    addSchedule("A001", "20", "30");
    addDoctor("GP", "00", "75");
    // Claim 1: one paid, one open item; claim 2 a Direct claim with two open rows.
    addClaim({.id = 1, .batch = "202612010001", .doctor = "GP"});
    // The paid item is not on the outstanding list, so the warning has to look through all items
    // of a selected claim, not just the selected rows.
    addItem({.claim = 1, .item = 1, .status = 2, .code = "A001A", .fee = "11", .paid = "11", .day = 9});
    addItem({.claim = 1, .item = 2, .status = 0, .code = "A001A", .fee = "11", .day = 8});
    exec("Update items Set FeeBilled=14 Where ClaimID=1");
    addClaim({.id = 2, .batch = " Direct     ", .doctor = "GP", .payProg = "Direct"});
    addItem({.claim = 2, .item = 1, .code = "A001A", .fee = "11", .day = 7});
    addItem({.claim = 2, .item = 2, .code = "A001A", .fee = "11", .day = 6});
    addClaim({.id = 3, .batch = "202612010001", .doctor = "GP"});
    // Claim 3 has no billed fee and its doctor has a modifier, so it must be left behind in the
    // last step.
    addItem({.claim = 3, .item = 1, .code = "A001A", .fee = "11", .day = 5});
    frmClaim& f = openClaim(false);
    f.tabClaims.SetTab(frmClaim::tabOutstanding);
    FlexGrid& g = *f.gridOutstanding;
    ASSERT_EQ(claimIdsShown(g), QStringList({"1", "2", "2", "3"}));
    // No: nothing, no reload.
    select(g, 1, 3);
    dialogs->answer(vbNo);
    f.cmdResubmit2_Click();
    EXPECT_EQ(batchOf(1), "202612010001");
    EXPECT_EQ(g.RowSel(), 3);
    // Yes over claims 1 and 2 (claim 2 twice), then Cancel at the paid line: nothing.
    dialogs->clear();
    // Answers are used in the order given: Yes to the first question, Cancel to the one about paid
    // lines. The selection of rows 1 to 3 still stands, since No did not reload the list.
    dialogs->answer(vbYes).answer(vbCancel);
    f.cmdResubmit2_Click();
    ASSERT_EQ(dialogs->messages().size(), 2);
    EXPECT_EQ(dialogs->last().text,
              "These accounts have lines already paid or closed:\r\n\r\n00000001: A001A of " +
                  FormatShortDate(QDate(2026, 12, 9)) +
                  ", paid $11.00\r\n\r\n"
                  "Resubmitting sends those lines to the ministry again.\r\nYes resubmits these accounts with the others.\r\n"
              "No leaves these accounts as they are and resubmits the others.\r\nCancel resubmits nothing.");
    EXPECT_EQ(dialogs->last().buttons(), int(vbYesNoCancel));
    // Both questions come before the first write, so Cancel leaves even claim 2, which has no paid
    // line, untouched.
    EXPECT_EQ(batchOf(1), "202612010001");
    EXPECT_EQ(batchOf(2), " Direct     ");
    // No: the others only.
    dialogs->answer(vbYes).answer(vbNo);
    f.cmdResubmit2_Click();
    EXPECT_EQ(batchOf(1), "202612010001");
    EXPECT_EQ(statuses(1), QStringList({"2", "0"}));
    EXPECT_EQ(fees(2), QStringList({"11.0000", "11.0000"})) << "a Direct claim's fees are what it billed";
    // The Direct claim stays the patient's to pay: never pending for the ministry.
    EXPECT_EQ(batchOf(2), " Direct     ");
    EXPECT_EQ(column("Select PayProg From claims Where ClaimID=2"), QStringList({"Direct"}));
    EXPECT_EQ(claimIdsShown(g), QStringList({"1", "2", "2", "3"}));
    // Yes: the paid line goes again, at what it billed.
    select(g, 1, 4);
    dialogs->answer(vbYes).answer(vbYes);
    f.cmdResubmit2_Click();
    // Both items go from 11 to the 14 they billed, the paid one included, and its paid amount is
    // cleared below.
    EXPECT_EQ(fees(1), QStringList({"14.0000", "14.0000"}));
    EXPECT_EQ(statuses(1), QStringList({"0", "0"}));
    EXPECT_EQ(fees(1, "FeePaid"), QStringList({"Null", "Null"}));
    EXPECT_EQ(batchOf(1), "000000000000");
    EXPECT_EQ(batchOf(3), "202612010001") << "not billed: not known";
}

// Accounts are handled in list order and each is written as a unit: what came before a failure
// stays, the failing claim is left as it was, and the run ends there.
TEST_F(ClaimListAccountsTest, ResubmitSeveralReportsABadModifierAndAFailureByAccount)
{
    addSchedule("A001", "20", "30");
    addDoctor("GP", "00", "75");
    // "7x" is not a number. The click must report it with the provider's name, not treat it as no
    // modifier.
    addDoctor("BAD", "00", "7x");
    addClaim({.id = 1, .batch = "202612010001", .doctor = "GP"});
    addItem({.claim = 1, .item = 1, .code = "A001A", .fee = "11", .day = 9});
    addClaim({.id = 2, .batch = "202612010001", .doctor = "BAD"});
    addItem({.claim = 2, .item = 1, .code = "A001A", .fee = "11", .day = 8});
    addClaim({.id = 3, .batch = "202612010001", .doctor = "GP"});
    addItem({.claim = 3, .item = 1, .code = "A001A", .fee = "11", .day = 7});
    // Every item has a known billed fee, so claim 2 fails on the modifier alone, and a fee of 15
    // later would show that a claim was written.
    exec("Update items Set FeeBilled=15");
    frmClaim& f = openClaim(false);
    f.tabClaims.SetTab(frmClaim::tabOutstanding);
    FlexGrid& g = *f.gridOutstanding;
    select(g, 1, 3);
    dialogs->answer(vbYes);
    f.cmdResubmit2_Click();
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.last().details.contains("Account 00000002")) << errors.last().details.toStdString();
    EXPECT_TRUE(errors.last().message.contains("\"7x\" of provider BAD")) << errors.last().message.toStdString();
    errors.reports.clear();
    EXPECT_EQ(batchOf(1), "000000000000");
    EXPECT_EQ(batchOf(2), "202612010001");
    EXPECT_EQ(fees(2), QStringList({"11.0000"}));
    EXPECT_EQ(batchOf(3), "202612010001") << "the run ended";

    // A statement refused half-way undoes the whole claim.
    exec("Update doctors Set Modifier='75' Where DoctorID='BAD'");
    refuse("claims", "UPDATE", "OLD.ClaimID=2");
    f.LoadOutstandingClaims();
    // Claim 1 has left the list, so rows 1 and 2 are now claims 2 and 3: still two accounts, and
    // claim 2 comes first.
    select(g, 1, 2);
    dialogs->answer(vbYes);
    f.cmdResubmit2_Click();
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.reports.clear();
    EXPECT_EQ(batchOf(2), "202612010001");
    EXPECT_EQ(fees(2), QStringList({"11.0000"})) << "the billed fees put back rolled back with it";
}

// A fee of zero is a value and a missing fee is nullopt, so a caller must test for the value
// before using it.
TEST_F(ClaimListAccountsTest, ScheduleFeeTellsNoFeeFromZero)
{
    addSchedule("A001", "0", "0");
    addSchedule("A002", "20", "30");
    EXPECT_EQ(ScheduleFee("A001A", 0), std::optional<Currency>(Currency()));
    EXPECT_EQ(ScheduleFee("A002A", 0), std::optional<Currency>(Currency(20)));
    EXPECT_EQ(ScheduleFee("A002A", 8), std::optional<Currency>(Currency(30)));
    // A002 is in the schedule, so here it is the last letter that has no fee. The two below have
    // no schedule row at all.
    EXPECT_EQ(ScheduleFee("A002D", 0), std::nullopt);
    EXPECT_EQ(ScheduleFee("Z999A", 0), std::nullopt);
    EXPECT_EQ(ScheduleFee("", 0), std::nullopt);
}

// Tests RecalcPercentFees on rows of items alone; no claim is added, as the recalculation is given
// just a ClaimID.
class PercentFeesTest : public ClaimListActionsTest {
protected:
    // A null QString stores Null as the service code, while an empty one would store an empty
    // text. The fee goes in unquoted, negative for a percentage.
    static void line(long claim, long item, const QString& code, const QString& fee)
    {
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, FeeSubm) Values (%1, %2, %3, %4)")
                 .arg(claim)
                 .arg(item)
                 .arg(code.isNull() ? QStringLiteral("Null") : QLatin1Char('\'') + code + QLatin1Char('\''), fee));
    }
    static QStringList feesOf(long claim)
    {
        QStringList texts;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select FeeSubm From items Where ClaimID=%1 Order By ItemID").arg(claim),
                                         dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext())
            texts << Currency::fromVariant(rs->Fields(0)).toFixed(4);
        return texts;
    }
};

// A negative fee is a percentage, replaced by an amount of the lines before it. The walk back ends
// at an earlier premium, so a premium right after another gets 0. With Option26 on, E083 takes
// only the line before it: 20 percent of 50 is 10, against 20 percent of 150, 30, with it off.
// Amounts are rounded to cents: 12.5 percent of 33.33 is 4.16625 and becomes 4.17.
TEST_F(PercentFeesTest, PremiumsBecomeAmountsOfTheLinesBeforeThem)
{
    struct Line {
        const char* code;
        const char* fee;
    };
    struct Case {
        const char* name;
        bool option26;
        std::vector<Line> lines;
        QStringList expected;
    } cases[] = {
        {"E083 one line", true, {{"A007A", "100"}, {"A008A", "50"}, {"E083A", "-20"}}, {"100.0000", "50.0000", "10.0000"}},
        {"E083 all lines", false, {{"A007A", "100"}, {"A008A", "50"}, {"E083A", "-20"}}, {"100.0000", "50.0000", "30.0000"}},
        {"first line", false, {{"E083A", "-20"}, {"A007A", "100"}}, {"0.0000", "100.0000"}},
        {"two in a row", false, {{"A007A", "100"}, {"E080A", "-10"}, {"E081A", "-20"}}, {"100.0000", "10.0000", "0.0000"}},
        {"99 skipped", false, {{"A007A", "100"}, {"A991A", "40"}, {"A008A", "0"}, {"E080A", "-10"}}, {"100.0000", "40.0000", "0.0000", "10.0000"}},
        {"99 taken by one-line", true, {{"A007A", "100"}, {"A991A", "40"}, {"E082A", "-10"}}, {"100.0000", "40.0000", "4.0000"}},
        {"one-line after a premium", true, {{"A007A", "100"}, {"E080A", "-10"}, {"E083A", "-20"}}, {"100.0000", "10.0000", "0.0000"}},
        // Whole cents, as claim entry prices them and the claim file bills them.
        {"a fraction of a cent", false, {{"A007A", "33.33"}, {"E080A", "-12.5"}}, {"33.3300", "4.1700"}},
        {"most of a cent up", false, {{"A007A", "33.33"}, {"E080A", "-30"}}, {"33.3300", "10.0000"}},
        {"no premium", false, {{"A007A", "100"}, {"A008A", "50"}}, {"100.0000", "50.0000"}},
    };
    long claim = 0;
    for (const Case& c : cases) {
        ++claim;
        // Written for every case, on or off, because the setting would otherwise carry over from
        // the case before.
        SaveSetting(AppName(), "Options", "Option26", c.option26 ? "1" : "0");
        long item = 0;
        for (const Line& l : c.lines)
            line(claim, ++item, QString::fromLatin1(l.code), QString::fromLatin1(l.fee));
        RecalcPercentFees(claim);
        EXPECT_EQ(feesOf(claim), c.expected) << c.name;
        // A second call changes nothing: no line is negative any more.
        RecalcPercentFees(claim);
        EXPECT_EQ(feesOf(claim), c.expected) << c.name << " again";
    }
}

// Premiums are worked out from the last line up and written one by one. Item 4 walks over item 3
// and stops at the premium in item 2: 20 percent of 50 is 10, which is written. Item 2 then meets
// the Null code of item 1 and throws, so it keeps its -10. Nothing is rolled back here; a caller
// that wants all or nothing needs its own transaction.
TEST_F(PercentFeesTest, ANullMetByAWalkFailsAndKeepsWhatWasWritten)
{
    line(1, 1, QString(), "100");
    line(1, 2, "E080A", "-10");
    line(1, 3, "A007A", "50");
    line(1, 4, "E081A", "-20");
    EXPECT_THROW(RecalcPercentFees(1), AppError);
    EXPECT_EQ(feesOf(1), QStringList({"100.0000", "-10.0000", "50.0000", "10.0000"}));
}

}  // namespace
