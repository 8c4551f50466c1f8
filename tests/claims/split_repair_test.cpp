// The pending list's split repair ("C" and "B"), the split dialog's provider
// entries and the arguments of the list prints.
#include "claims/entry/SplitRepair.h"
#include "core/Conversions.h"
#include "core/modSettings.h"
#include "platform/Clock.h"
#include "tests/claims/ClaimListActionsFixture.h"

namespace {

// An eight-digit companion number such as 72345678 turns back into 12345678: the first digit
// becomes 1 and the other seven stay. A number of seven digits gives nullopt, which is why the "B"
// repair further down passes over claim 7234568.
TEST(SplitRepairRules, OrdinaryIdentifiers)
{
    using namespace splitrepair;
    EXPECT_EQ(OrdinaryClaimId("72345678"), std::optional<QString>("12345678"));
    EXPECT_EQ(OrdinaryClaimId("7234567"), std::nullopt);
}

// Adds two providers and two scheduled codes, then gives the tests one way to write a line, one to
// read a claim's lines back as text and one to press either repair button and check its message.
class SplitRepairTest : public ClaimListActionsTest {
protected:
    void SetUp() override
    {
        ClaimListActionsTest::SetUp();
        addProvider("AB", "Ann", "Lee");
        addProvider("TEC", "Tech", "Lab");
        // The fee columns differ so that the fee of an added line tells where it came from. A "B"
        // line takes FeeAssistant (12.50 or 7.00); a "C" line takes FeeNonAna (20.00 for X100), or
        // FeeAna when that is 0 (40.00 for X200).
        exec("Insert Into servicecodes (ServiceCode, Description, FeeAssistant, FeeAna, FeeNonAna) Values "
             "('X100', 'Chest', 12.5, 30, 20)");
        exec("Insert Into servicecodes (ServiceCode, Description, FeeAssistant, FeeAna, FeeNonAna) Values "
             "('X200', 'Hand', 7, 40, 0)");
    }
    // Each line is submitted at 50, a fee that no schedule column holds, so a repaired line can't
    // be mistaken for a typed one. The order, placer, description and facility texts carry the
    // claim number, which shows from which claim a column was copied.
    static void line(long claim, long item, const QString& code)
    {
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, FeePaid, "
                            "ServiceDate, Status, Errors, OrderID, PlacerID, Description1, facility) Values "
                            "(%1, %2, '%3', '401', 2, 50, 0, #2026/12/01#, 0, 'E1', 'O%1', 'P%1', 'D%1', 'F%1')")
                 .arg(claim)
                 .arg(item)
                 .arg(code));
    }
    // Gives one text per line in ItemID order, its nine cells joined by '|'.
    static QStringList lines(long claim)
    {
        QStringList texts;
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select ItemID, ServiceCode, FeeSubm, DiagCode, NumServ, OrderID, PlacerID, Description1, "
                           "facility From items Where ClaimID=%1 Order By ItemID")
                .arg(claim),
            dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            // Column 2 is FeeSubm; it goes through Currency so that 12.5 reads "12.50". A Null fee
            // takes the FieldText path instead, as the other columns do.
            for (int c = 0; c < 9; ++c)
                cells << (c == 2 && !rs->Fields(c).isNull() ? Currency::fromVariant(rs->Fields(c)).toFixed(2)
                                                            : FieldText(rs->Fields(c)));
            texts << cells.join(QLatin1Char('|'));
        }
        return texts;
    }
    // The answer has to be queued before the click, since the message box comes up inside the
    // click handler. The number expected is that of claims corrected, not of lines read.
    void run(frmClaim& f, bool cButton, long expected)
    {
        dialogs->answer(vbOK);
        if (cButton)
            f.cmdInspect_Click();
        else
            f.cmdInspectB_Click();
        EXPECT_EQ(dialogs->last().text, QStringLiteral("A Total of %1 Claims were Corrected.").arg(expected));
        EXPECT_EQ(dialogs->last().icon(), vbInformation);
        EXPECT_FALSE(f.Picture1 && f.Picture1->isVisible());
    }
};

TEST_F(SplitRepairTest, TheCButtonAddsTheMissingBLine)
{
    addClaim({.id = 12345678});
    line(12345678, 1, "X100C");
    line(12345678, 3, "A007A");
    exec("Update items Set ErrorList='E1,EH1,EH2,EH3,EH4,EH5,EH6' Where ClaimID=12345678 And ItemID=1");
    // Any "B" line keeps a claim as it is.
    addClaim({.id = 2});
    line(2, 1, "X100C");
    line(2, 2, "Z999B");
    // Two "C" codes: one line, for the first met.
    addClaim({.id = 3});
    // The lower-case code is still taken as a "C" line, and the line added for it reads X100B.
    line(3, 1, "x100c");
    line(3, 2, "X200C");
    // Submitted: untouched; the companion already holds the line; a code not in the schedule.
    addClaim({.id = 4, .batch = "202612010001"});
    line(4, 1, "X100C");
    addClaim({.id = 5});
    line(5, 1, "X100C");
    // 77777775 is the companion number of claim 5, its digit filled up with sevens to eight
    // places. The "B" line stored there counts as claim 5's own, so nothing is added to claim 5.
    addClaim({.id = 77777775, .doctor = "TEC"});
    line(77777775, 1, "X100B");
    addClaim({.id = 6});
    line(6, 1, "Q500C");
    // Billed to the patient, stored padded: repaired.
    addClaim({.id = 7, .batch = " Direct     ", .payProg = "Direct"});
    line(7, 1, "X200C");
    frmClaim& f = openClaim();
    f.tabClaims.SetTab(frmClaim::tabPending);

    run(f, true, 3);
    EXPECT_EQ(lines(12345678), QStringList({"1|X100C|50.00|401|2|O12345678|P12345678|D12345678|F12345678",
                                            "3|A007A|50.00|401|2|O12345678|P12345678|D12345678|F12345678",
                                            "4|X100B|12.50|401|2|O12345678|P12345678|D12345678|"}));
    EXPECT_EQ(lines(2).size(), 2);
    EXPECT_EQ(lines(3).size(), 3);
    EXPECT_EQ(lines(3).value(2), "3|X100B|12.50|401|2|O3|P3|D3|");
    EXPECT_EQ(lines(4).size(), 1);
    EXPECT_EQ(lines(5).size(), 1);
    EXPECT_EQ(lines(6).size(), 1);
    EXPECT_EQ(lines(7).value(1), "2|X200B|7.00|401|2|O7|P7|D7|");
    // The copied columns are the "C" line's own.
    EXPECT_EQ(column("Select Format(ServiceDate,'yyyy/mm/dd') & '|' & Status & '|' & Errors & '|' & ErrorList From items "
                     "Where ClaimID=12345678 And ItemID=4"),
              QStringList({"2026/12/01|0|E1|E1,EH1,EH2,EH3,EH4,EH5,EH6"}));
    // The grid has a heading row, hence the minus 1, and one row per line of each claim in the
    // pending batch. The count only agrees if the added "B" lines are in the grid too.
    EXPECT_EQ(f.gridPending->Rows() - 1, int(count("items Where ClaimID In (Select ClaimID From claims Where "
                                                    "BatchID='000000000000')")))
        << "the pending list reloaded";
    // Run again: nothing more.
    run(f, true, 0);
}

// Works the other way round from the "C" button: a "B" line in companion 72345678 leads to claim
// 12345678, which gets the "C" line. The copied columns come from the companion's line, so the new
// one reads O72345678 and not O12345678.
TEST_F(SplitRepairTest, TheBButtonAddsTheCLineToTheOrdinaryClaim)
{
    // A companion of a technical provider, its ordinary claim without the "C" line.
    addClaim({.id = 72345678, .doctor = "TEC"});
    line(72345678, 1, "X100B");
    addClaim({.id = 12345678});
    // A single line numbered 5 shows that numbering goes on from the highest ItemID: the added
    // line is 6, not 2.
    line(12345678, 5, "A007A");
    // FeeNonAna 0: FeeAna.
    addClaim({.id = 72345679, .doctor = "TEC"});
    line(72345679, 1, "X200B");
    addClaim({.id = 12345679});
    line(12345679, 2, "A007A");
    // Another provider blocks; an ordinary claim without lines skips; a short identifier skips.
    addClaim({.id = 72345680});
    line(72345680, 1, "X100B");
    addClaim({.id = 12345680});
    line(12345680, 1, "A007A");
    // No claim 12345681 is added, so the number leads to nothing; the repair must neither count it
    // nor write lines under it.
    addClaim({.id = 72345681, .doctor = "TEC"});
    line(72345681, 1, "X100B");
    addClaim({.id = 7234568, .doctor = "TEC"});
    line(7234568, 1, "X100B");
    // This claim exists and has a line, so exchanging the first digit alone would have reached it.
    // The length of the identifier is what stops the repair.
    addClaim({.id = 1234568});
    line(1234568, 1, "A007A");
    frmClaim& f = openClaim();
    run(f, false, 2);
    EXPECT_EQ(lines(12345678).value(1), "6|X100C|20.00|401|2|O72345678|P72345678|D72345678|");
    EXPECT_EQ(lines(12345679).value(1), "3|X200C|40.00|401|2|O72345679|P72345679|D72345679|");
    EXPECT_EQ(lines(12345680).size(), 1);
    EXPECT_EQ(lines(12345681).size(), 0);
    EXPECT_EQ(lines(1234568).size(), 1);
    EXPECT_EQ(lines(72345678).size(), 1) << "the companion keeps its lines";
    run(f, false, 0);
}

// 700 claims of three "C" lines make 2100 rows. A claim cut in two by a window's end could be
// counted twice or get two "B" lines, so both the result and the number of X100B lines must be
// exactly 700.
TEST_F(SplitRepairTest, WindowsEndOnWholeClaims)
{
    // More "C" lines than one window reads, one claim straddling the boundary.
    gMainDb->BeginTrans();
    for (long claim = 1; claim <= 700; ++claim) {
        addClaim({.id = claim});
        for (long item = 1; item <= 3; ++item)
            line(claim, item, "X100C");
    }
    gMainDb->CommitTrans();
    long windows = 0;
    // The callback runs as the repair goes along; two calls or more show that the rows weren't
    // read in a single window.
    EXPECT_EQ(splitrepair::RepairSplitLines(splitrepair::Repair::AddB, [&] { ++windows; }), 700);
    EXPECT_GE(windows, 2);
    EXPECT_EQ(count("items Where ServiceCode='X100B'"), 700);
}

TEST_F(SplitRepairTest, SplitEntriesAndPrintArguments)
{
    // A provider without a first name keeps the space that would follow it, hence the two spaces
    // in "NF -  Nofirst". NF is added last but listed second, so the entries follow the identifier
    // and not the order of insertion.
    exec("Insert Into doctors (DoctorID, LName) Values ('NF', 'Nofirst')");
    EXPECT_EQ(frmClaim::SplitProviderEntries(), QStringList({"AB - Ann Lee", "NF -  Nofirst", "TEC - Tech Lab"}));

    frmClaim& f = openClaim();
    const QString today = FormatShortDate(QVariant(Today()));
    f.sPendingOrder = "AcctNum Desc";
    for (CoolBox* box : {f.txtDoctor1, f.txtDoctor2, f.txtDoctor3})
        box->SetText("AB        Ann Lee");
    // Errors are shown for the rejected list only. Grouping by third party needs the outstanding
    // list with "Third Party" as its sole type: adding Direct turns it off, and so does asking for
    // the rejected list.
    struct Case {
        int tab;
        const char* types;
        const char* title;
        bool errors;
        bool grouping;
    } cases[] = {
        {frmClaim::tabPending, "", "Pending claims as of ", false, false},
        {frmClaim::tabOutstanding, "Third Party", "Outstanding claims as of ", false, true},
        {frmClaim::tabOutstanding, "Third Party,Direct", "Outstanding claims as of ", false, false},
        {frmClaim::tabOutstanding, "Direct", "Outstanding claims as of ", false, false},
        {frmClaim::tabRejected, "Third Party", "Rejected claims as of ", true, false},
    };
    for (const Case& c : cases) {
        f.txtClaimType2->SetText(QString::fromLatin1(c.types));
        f.txtClaimType3->SetText(QString::fromLatin1(c.types));
        const ListPrintArguments a = f.PrintArgumentsOf(c.tab);
        EXPECT_EQ(a.title, QString::fromLatin1(c.title) + today) << c.tab << c.types;
        EXPECT_EQ(a.showErrors, c.errors) << c.tab << c.types;
        EXPECT_EQ(a.thirdPartyGrouping, c.grouping) << c.tab << c.types;
        EXPECT_EQ(a.mode, 1);
        EXPECT_FALSE(a.allProviders) << "the lists are narrowed to AB";
        EXPECT_FALSE(a.claimSubtotals);
        EXPECT_FALSE(a.invoiceFlag);
        EXPECT_TRUE(a.text.isEmpty());
    }
    // A list of all doctors prints as one, whoever's lines it holds.
    for (CoolBox* box : {f.txtDoctor1, f.txtDoctor2, f.txtDoctor3})
        box->SetText(QStringLiteral("All doctors"));
    for (int tab : {frmClaim::tabPending, frmClaim::tabOutstanding, frmClaim::tabRejected})
        EXPECT_TRUE(f.PrintArgumentsOf(tab).allProviders) << tab;
    // Only the pending list is narrowed again. Its clause holds the bare identifier AB, without
    // the padding and the name that follow it in the box.
    f.txtDoctor1->SetText("AB        Ann Lee");
    const ListPrintArguments pending = f.PrintArgumentsOf(frmClaim::tabPending);
    EXPECT_EQ(pending.where, f.PendingWhere());
    EXPECT_EQ(pending.where, "C.BatchID='000000000000' And C.DoctorID='AB'");
    EXPECT_EQ(pending.orderBy, "Order By AcctNum Desc");
    // The print must select the same claims as the list on screen, so its clause is compared with
    // the window's own.
    EXPECT_EQ(f.PrintArgumentsOf(frmClaim::tabRejected).where, f.RejectedWhere());
    EXPECT_EQ(f.PrintArgumentsOf(frmClaim::tabOutstanding).orderBy, "Order By " + f.sOutstandingOrder);
}

}  // namespace
