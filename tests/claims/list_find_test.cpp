// The claim lists' Find boxes, header sort, pending delete, row keys, the
// rejected list's tool tip and the search of an account in the database.
#include "claims/entry/ClaimListFind.h"
#include "claims/entry/ClaimListQueries.h"
#include "core/Conversions.h"
#include "core/ProgramState.h"
#include "patients/frmPatients.h"
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrint.h"
#include "tests/support/RecordingPrinter.h"
#include "tests/claims/ClaimListActionsFixture.h"
#include "tests/support/FakeProcesses.h"

#include <QFile>

using claimlists::FindKind;

namespace {

// A run of digits is judged by its shape. "12345" has fewer than eight digits and no leading zero,
// so it is a patient ID. A leading zero or a full eight digits makes an account, padded with zeros
// as from "012345" to "00012345". A code without its suffix, such as "a007", gets an A.
TEST(ClaimListFindRules, TheTypedValueDecidesKindAndValue)
{
    // Built with the program's own formatter, so the expected text follows the short date format
    // in force and both typed forms must end in the same string.
    const QString shortDate = FormatShortDate(QVariant(QDate(2026, 12, 5)));
    // The dollar sign alone makes a fee: "$abc" stays one though it is no amount. A name gets its
    // asterisks once, so "*SMI*" gains none, and "[" becomes "[[]" so that the pattern takes it
    // literally.
    struct Case {
        const char* typed;
        FindKind kind;
        QString value;
    } cases[] = {
        {"2026/12/05", FindKind::Date, shortDate},
        {"Dec 5 2026", FindKind::Date, shortDate},
        {"12345", FindKind::PatientId, "12345"},
        {" 7 ", FindKind::PatientId, "7"},
        {"012345", FindKind::Account, "00012345"},
        {"12345678", FindKind::Account, "12345678"},
        {"0", FindKind::Account, "00000000"},
        {"a007", FindKind::ServiceCode, "A007A"},
        {"A007B", FindKind::ServiceCode, "A007B"},
        {"smi", FindKind::Name, "*SMI*"},
        {"*SMI*", FindKind::Name, "*SMI*"},
        {"SM?TH", FindKind::Name, "*SM?TH*"},
        {"o[b", FindKind::Name, "*O[[]B*"},
        {"$12.5", FindKind::Fee, "$12.50"},
        {"1,234.5", FindKind::Fee, "$1,234.50"},
        {"$abc", FindKind::Fee, "$ABC"},
    };
    for (const Case& c : cases) {
        // The separator is handed in, so the rules can be tested without the global setting or a
        // window.
        const claimlists::FindTarget t = claimlists::ClassifyFind(QString::fromLatin1(c.typed), QStringLiteral("."));
        EXPECT_EQ(int(t.kind), int(c.kind)) << c.typed;
        EXPECT_EQ(t.value, c.value) << c.typed;
    }
    // With a decimal comma "12.5" is no fee but a name.
    EXPECT_EQ(int(claimlists::ClassifyFind("x12.5", ",").kind), int(FindKind::Name));
}

// A name is matched as a pattern whatever its case: ? is exactly one character, so "Smth" fails
// SM?TH, and # is one digit, so "Lee7" passes where "Leex" fails. The other kinds tried here must
// equal the whole cell, which keeps $12.50 from finding $112.50 and 12345 from finding 123456.
TEST(ClaimListFindRules, NamePatternsAndEqualValues)
{
    struct Case {
        const char* typed;
        const char* cell;
        bool matches;
    } cases[] = {
        {"smi", "Ann Smith", true},   {"smi", "Ann Jones", false}, {"*SMI*", "John SMITH", true},
        {"SM?TH", "Jo Smyth", true},  {"SM?TH", "Jo Smth", false}, {"lee#", "Ann Lee7", true},
        {"lee#", "Ann Leex", false},  {"o[b", "Mary O[Brien", true}, {"o[b", "Mary Ob", false},
        {"$12.5", "$12.50", true},    {"$12.5", "$112.50", false}, {"a007", "A007A", true},
        {"a007", "A007B", false},     {"a007b", "a007b", true},    {"12345", "123456", false},
    };
    // The typed text goes through ClassifyFind first, so a case covers both functions: "a007" is
    // widened to A007A and then refuses the cell A007B.
    for (const Case& c : cases)
        EXPECT_EQ(claimlists::FindMatches(claimlists::ClassifyFind(QString::fromLatin1(c.typed), "."),
                                          QString::fromLatin1(c.cell)),
                  c.matches)
            << c.typed << " in " << c.cell;
}

// A hidden column has width 0 and shares its left edge with the next one, so a lookup by left edge
// alone could return a column the user cannot see.
TEST(ClaimListFindRules, ThePressedColumnIsNeverAHiddenOne)
{
    // Columns 0 (hidden), 1, 2 (hidden), 3.
    const std::vector<int> lefts{0, 0, 500, 500};
    // Column 1 covers 0 to 500, column 2 collapses at 500 and column 3 covers 500 to 900. So 500
    // is the right border of column 1 and gives 1, 501 gives 3, and 5000, past the end, gives 3 as
    // well.
    const std::vector<int> widths{0, 500, 0, 400};
    struct Case {
        double x;
        int col;
    } cases[] = {{0, 1}, {10, 1}, {499, 1}, {500, 1}, {501, 3}, {899, 3}, {5000, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(claimlists::ColumnAt(lefts, widths, c.x), c.col) << c.x;
    // Right of every column the last; a hidden last column gives the one before.
    EXPECT_EQ(claimlists::ColumnAt({0, 300, 600}, {300, 300, 0}, 9000), 1);
    EXPECT_EQ(claimlists::ColumnAt({0, 300}, {300, 300}, 300), 0) << "a border belongs to the left column";
}

// NextSortOrder compares the current order with the key of the pressed column: a different key
// starts ascending, the same key gains or loses " Desc".
TEST(ClaimListFindRules, SortKeysAndTheirToggle)
{
    using claimlists::NextSortOrder;
    using claimlists::SortKeyOfHeader;
    // The two money columns have no order of their own and fall back to the last name, the key of
    // the Patient column.
    EXPECT_EQ(SortKeyOfHeader("Fee"), "LName");
    EXPECT_EQ(SortKeyOfHeader("Paid"), "LName");
    EXPECT_EQ(SortKeyOfHeader("Patient"), "LName");
    EXPECT_EQ(SortKeyOfHeader("Third Party"), "Name");
    EXPECT_EQ(SortKeyOfHeader("ServDate"), "ServiceDate");
    EXPECT_EQ(NextSortOrder("ServiceDate Desc", "AcctNum"), "AcctNum");
    EXPECT_EQ(NextSortOrder("AcctNum", "AcctNum"), "AcctNum Desc");
    EXPECT_EQ(NextSortOrder("AcctNum Desc", "AcctNum"), "AcctNum");
    // Claims and items both have a ClaimID column, so the key carries a table prefix in the joined
    // query. Pressing it again gives the same text, with no descending turn.
    EXPECT_EQ(NextSortOrder("I.ClaimID", "ClaimID"), "I.ClaimID");
}

// The second argument switches the claim number part on. The label then follows a description even
// if the number is empty, but with neither description nor number the tip is empty, so no bare
// label appears.
TEST(ClaimListFindRules, RejectedTipTexts)
{
    using claimlists::RejectedTip;
    EXPECT_EQ(RejectedTip({"Desc A", "Desc B"}, true, "123"), "Desc A / Desc B  //  MOH Claim: 123");
    EXPECT_EQ(RejectedTip({"Desc A"}, true, ""), "Desc A  //  MOH Claim: ");
    EXPECT_EQ(RejectedTip({}, true, ""), "");
    EXPECT_EQ(RejectedTip({}, true, "77"), "MOH Claim: 77");
    EXPECT_EQ(RejectedTip({"Desc A"}, false, ""), "Desc A");
    EXPECT_EQ(RejectedTip({}, false, ""), "");
}

// Gives the tests a pending list of six known rows and replays mouse events on it. The decimal
// separator is a global that helps decide what counts as a fee, so it is saved, forced to a point
// and put back around each test.
class ClaimListFindTest : public ClaimListActionsTest {
protected:
    void SetUp() override
    {
        ClaimListActionsTest::SetUp();
        m_separator = gDecimalSeparator;
        gDecimalSeparator = QStringLiteral(".");
    }
    void TearDown() override
    {
        gDecimalSeparator = m_separator;
        ClaimListActionsTest::TearDown();
    }
    // Pending claims 1 to 4 (accounts 00000001 ...), the first with three items.
    frmClaim& openPending()
    {
        addProvider("AB", "Ann", "Lee");
        addClaim({.id = 1, .lname = "Smith"});
        // The service days run down from 9 to 4, so the newest-first order puts claim 1 in rows 1
        // to 3 and claims 2, 3 and 4 in rows 4, 5 and 6. The tests below address rows by these
        // numbers.
        addItem({.claim = 1, .item = 1, .code = "A007A", .fee = "12.5", .day = 9});
        addItem({.claim = 1, .item = 2, .code = "A007B", .day = 8});
        addItem({.claim = 1, .item = 3, .code = "A007A", .day = 7});
        addClaim({.id = 2, .lname = "Smyth"});
        addItem({.claim = 2, .item = 1, .code = "A008A", .day = 6});
        // The patient number is set here so that a find for 12345 has one claim to hit.
        addClaim({.id = 3, .patient = 12345, .lname = "Jones"});
        addItem({.claim = 3, .item = 1, .code = "A007A", .day = 5});
        addClaim({.id = 4, .lname = "Brown"});
        addItem({.claim = 4, .item = 1, .code = "A009A", .day = 4});
        // The rows are stored before the window opens; the tab change then reads them. Items a
        // test adds later show up after the next reload.
        frmClaim& f = openClaim();
        f.tabClaims.SetTab(frmClaim::tabPending);
        return f;
    }
    // The claim of the pending grid's current row.
    static QString current(const frmClaim& f)
    {
        // ClaimID is the last column of each list, so it is addressed from the end and not by a
        // number that differs between the lists.
        return f.gridPending->TextMatrix(f.gridPending->Row(), f.gridPending->Cols() - 1);
    }
    // Follows the order of a real double-click: the press stores where the mouse went down and the
    // double-click decides from that place. A data row is made current in between, so the sort has
    // to come from the stored press and not from the row.
    static void doubleClickHeader(frmClaim& f, FlexGrid& grid, int col)
    {
        // The point lies 20 twips inside the column, because a press on the border counts for the
        // column to its left.
        f.ListGrid_MouseDown(grid, float(grid.ColPos(col) + 20), 100);
        // An empty list has the header row alone, so row 1 is chosen just when it exists.
        grid.SetRow(grid.Rows() > 1 ? 1 : 0);
        f.ListGrid_DblClick(grid);
    }
    QString m_separator;
};

// "a007" is widened to A007A, so the hits are rows 1, 3 and 5; row 2 holds A007B and row 4 A008A.
// After row 5 the search ends in a message and does not wrap round to row 1.
TEST_F(ClaimListFindTest, EnterWalksTheMatchesThenSaysSo)
{
    frmClaim& f = openPending();
    ASSERT_EQ(f.gridPending->Rows(), 7);
    // Rows: 1/9, 1/8, 1/7, 2, 3, 4 (newest service first).
    find(*f.txtFind1, "a007");
    EXPECT_EQ(f.gridPending->Row(), 1);
    EXPECT_EQ(f.gridPending->TopRow(), 1);
    EXPECT_EQ(f.gridPending->ColSel(), f.gridPending->Cols() - 1);
    // A hit leaves this flag set, so that a following Edit opens the found row and does not sort
    // the list.
    EXPECT_TRUE(f.bMouseBelowHeader);
    enter(*f.txtFind1);
    EXPECT_EQ(f.gridPending->Row(), 3) << "A007B is not A007A";
    enter(*f.txtFind1);
    EXPECT_EQ(f.gridPending->Row(), 5);
    EXPECT_EQ(current(f), "3");
    // The answer is queued before the key that brings up the message, since the box is answered as
    // soon as it is asked.
    dialogs->answer(vbOK);
    enter(*f.txtFind1);
    EXPECT_EQ(dialogs->last().text, "No more matches found.");
    EXPECT_EQ(dialogs->last().title, "Find");
    EXPECT_EQ(dialogs->last().icon(), vbInformation);
    // One changed character starts over from the first row.
    find(*f.txtFind1, "a007b");
    // Row 2 lies above the last hit in row 5, so reaching it proves the restart.
    EXPECT_EQ(f.gridPending->Row(), 2);
    // An empty box ignores Enter.
    dialogs->clear();
    // Moved off the top first, or the return to row 1 could not be seen.
    f.gridPending->SetRow(4);
    find(*f.txtFind1, "   ");
    EXPECT_EQ(f.gridPending->Row(), 1) << "the change scrolls back to the top";
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(ClaimListFindTest, EachKindSearchesItsColumn)
{
    frmClaim& f = openPending();
    struct Case {
        const char* typed;
        const char* claim;
    } cases[] = {
        {"12345", "3"}, {"smi", "1"},      {"SM?TH", "1"}, {"*SMY*", "2"},
        {"$12.5", "1"}, {"00000004", "4"}, {"04", "4"},
    };
    // Each new text restarts at the first row, so the cases do not lean on one another. SM?TH fits
    // Smith and Smyth alike and gives claim 1, the upper of the two; "04" is padded to 00000004.
    for (const Case& c : cases) {
        find(*f.txtFind1, QString::fromLatin1(c.typed));
        EXPECT_EQ(current(f), QString::fromLatin1(c.claim)) << c.typed;
    }
    // Dates in two typed forms find the row served on that day.
    for (const char* typed : {"2026/12/06", "Dec 6 2026"}) {
        find(*f.txtFind1, QString::fromLatin1(typed));
        EXPECT_EQ(current(f), "2") << typed;
    }
}

// The KeyPress handler rewrites the key it is handed. The first letter of a word is raised, a
// letter inside a word stays as typed, and a letter after digits is raised because it belongs to a
// service code.
TEST_F(ClaimListFindTest, FindBoxKeysCapitaliseAndMoveDown)
{
    frmClaim& f = openPending();
    CoolBox& box = *f.txtFind1;
    struct Case {
        const char* before;
        int caret;
        char typed;
        char kept;
    } cases[] = {{"", 0, 's', 'S'}, {"ann", 3, 's', 's'}, {"ann ", 4, 's', 'S'}, {"a00", 3, 'a', 'A'}};
    for (const Case& c : cases) {
        box.SetText(QString::fromLatin1(c.before));
        box.SetSelStart(c.caret);
        short key = c.typed;
        Q_EMIT box.KeyPress(key);
        EXPECT_EQ(key, short(c.kept)) << c.before;
    }
    // Row 5 is the last but one of six, so the first press reaches row 6 and the second has
    // nowhere to go.
    f.gridPending->SetRow(5);
    short down = 40, shift = 0;
    Q_EMIT box.KeyDown(down, shift);
    EXPECT_EQ(f.gridPending->Row(), 6);
    Q_EMIT box.KeyDown(down, shift);
    EXPECT_EQ(f.gridPending->Row(), 6) << "the last row stays";
}

// When a typed account has had no hit in the list, the claim's batch and the status of its lowest
// item choose the tab: 0 leads to outstanding, 1 to rejected. The number is carried into that
// tab's Find box and searched again there, and a second miss must end in the message instead of
// another lookup.
TEST_F(ClaimListFindTest, AnAccountTheListLacksIsLookedUpInTheDatabaseOnce)
{
    frmClaim& f = openPending();
    // Claim 9 is pending but belongs to CD, so the AB filter set below keeps it out of the rows.
    addProvider("CD", "Cy", "Day");
    addClaim({.id = 9, .doctor = "CD"});
    addItem({.claim = 9, .item = 1});
    addClaim({.id = 10, .batch = "202612010001"});
    addItem({.claim = 10, .item = 1, .status = 0});
    addClaim({.id = 11, .batch = "202612010001"});
    addItem({.claim = 11, .item = 2, .status = 0});
    addItem({.claim = 11, .item = 1, .status = 1});
    // The box starts with the doctor ID padded to ten characters, then the name. Setting the text
    // reloads the list.
    f.txtDoctor1->SetText("AB        Ann Lee");

    // Pending but hidden by the doctor filter: the pending tab, then the message once.
    dialogs->answer(vbOK);
    find(*f.txtFind1, "09");
    EXPECT_EQ(f.tabClaims.Tab(), int(frmClaim::tabPending));
    // The database points to the tab already open, the repeated search misses again and stops
    // there, hence a single message.
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "No more matches found.");

    // Open first item: the outstanding tab with the row found.
    dialogs->clear();
    find(*f.txtFind1, "00000010");
    EXPECT_EQ(f.tabClaims.Tab(), int(frmClaim::tabOutstanding));
    EXPECT_EQ(f.txtFind2->Text(), "00000010");
    // The account stands in column 2 here because BatchID takes column 1; the pending list has no
    // BatchID and keeps the account in column 1.
    EXPECT_EQ(f.gridOutstanding->TextMatrix(f.gridOutstanding->Row(), 2), "00000010");
    // The lowest item decides, not the one stored first: the rejected tab.
    f.tabClaims.SetTab(frmClaim::tabPending);
    find(*f.txtFind1, "00000011");
    EXPECT_EQ(f.tabClaims.Tab(), int(frmClaim::tabRejected));
    EXPECT_EQ(f.gridRejected->TextMatrix(f.gridRejected->Row(), 2), "00000011");
    EXPECT_TRUE(dialogs->asked().empty());

    // After a match the next miss never asks the database.
    f.tabClaims.SetTab(frmClaim::tabPending);
    find(*f.txtFind1, "00000004");
    EXPECT_EQ(current(f), "4");
    dialogs->answer(vbOK);
    enter(*f.txtFind1);
    EXPECT_EQ(dialogs->last().text, "No more matches found.");
    EXPECT_EQ(f.tabClaims.Tab(), int(frmClaim::tabPending));
}

// These accounts are in none of the three lists. A paid or closed item leads to the patient's
// record, so a missing patient, a claim without items and an unknown number each need a message of
// their own.
TEST_F(ClaimListFindTest, AccountRoutesOutsideTheLists)
{
    frmClaim& f = openPending();
    // Patient 300 gets a record and 301 does not, which is what separates claim 20 from claim 21
    // below.
    addPatient(300, "Pat", "Paid");
    addClaim({.id = 20, .batch = "202612010001", .patient = 300});
    addItem({.claim = 20, .item = 1, .status = 2});
    addClaim({.id = 21, .batch = "202612010001", .patient = 301});
    addItem({.claim = 21, .item = 1, .status = 3});
    // No item is added, so there is no status to choose a destination by.
    addClaim({.id = 22, .batch = "202612010001"});
    struct Case {
        const char* account;
        const char* message;
        const char* title;
    } cases[] = {
        {"00000021", "This account belongs to Patient ID 301,\r\nbut the patient record was deleted.",
         "No Patient Record"},
        {"00000022", "Could not find this account.", "Not Found"},
        {"00000099", "This account is not in the database.", "Not Found"},
    };
    for (const Case& c : cases) {
        dialogs->clear();
        dialogs->answer(vbOK);
        find(*f.txtFind1, QString::fromLatin1(c.account));
        ASSERT_EQ(dialogs->asked().size(), 1u) << c.account;
        EXPECT_EQ(dialogs->last().text, QString::fromLatin1(c.message));
        EXPECT_EQ(dialogs->last().title, QString::fromLatin1(c.title));
        EXPECT_EQ(dialogs->last().icon(), vbInformation);
    }
    // A paid account opens its patient's history.
    dialogs->clear();
    find(*f.txtFind1, "00000020");
    frmPatients& p = FormInstance<frmPatients>();
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.tabPatient.Tab(), int(frmPatients::pageHistory));
    EXPECT_EQ(p.txtFields[0].Text(), "300");
}

TEST_F(ClaimListFindTest, HeaderDoubleClicksToggleTheOrder)
{
    frmClaim& f = openPending();
    FlexGrid& g = *f.gridPending;
    doubleClickHeader(f, g, 1);
    EXPECT_EQ(f.sPendingOrder, "AcctNum");
    EXPECT_EQ(g.TextMatrix(1, 1), "00000001");
    doubleClickHeader(f, g, 1);
    EXPECT_EQ(f.sPendingOrder, "AcctNum Desc");
    EXPECT_EQ(g.TextMatrix(1, 1), "00000004");
    doubleClickHeader(f, g, 1);
    EXPECT_EQ(f.sPendingOrder, "AcctNum");
    // Fee sorts by last name; the claim identifier always ascending.
    doubleClickHeader(f, g, 8);
    EXPECT_EQ(f.sPendingOrder, "LName");
    EXPECT_EQ(g.TextMatrix(1, g.Cols() - 1), "4") << "Brown first";
    // Pressed twice because a toggle would show on the second press, as a trailing Desc.
    for (int i = 0; i < 2; ++i) {
        doubleClickHeader(f, g, g.Cols() - 1);
        EXPECT_EQ(f.sPendingOrder, "I.ClaimID");
    }
    // Right of the last column: the claim identifier.
    f.sPendingOrder = frmClaim::kListSortOrder;
    // The order was set back just before; it already read I.ClaimID, and the press would have
    // proved nothing.
    f.ListGrid_MouseDown(g, float(g.ColPos(g.Cols() - 1) + 5000), 100);
    f.ListGrid_DblClick(g);
    EXPECT_EQ(f.sPendingOrder, "I.ClaimID");
    // The other lists sort the same way, Paid by last name.
    addClaim({.id = 30, .batch = "202612010001"});
    addItem({.claim = 30, .item = 1});
    f.tabClaims.SetTab(frmClaim::tabOutstanding);
    // Column 10 of this list is Paid, whose sort key is the last name.
    doubleClickHeader(f, *f.gridOutstanding, 10);
    EXPECT_EQ(f.sOutstandingOrder, "LName");
    EXPECT_EQ(f.gridOutstanding->Rows(), 2);
}

// Edit acts on what was last done to the grid: after a header press it sorts, after a load or a
// find it opens the current row. The remembered press decides and not the row number, which is a
// data row in either case.
TEST_F(ClaimListFindTest, EditOpensTheRowAfterAReloadOrAFindAndSortsAfterAHeaderPress)
{
    frmClaim& f = openPending();
    std::vector<std::pair<QString, QString>> opened;
    // Takes the place of the real lookup and records its arguments, so no claim is loaded on the
    // entry tab.
    f.onLookupByClaimID = [&opened](const QString& claim, const QString& batch) {
        opened.emplace_back(claim, batch);
        return true;
    };
    FlexGrid& g = *f.gridPending;
    select(g, 4);
    f.cmdEdit_Click();  // after the load
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::make_pair(QStringLiteral("2"), QStringLiteral("000000000000")));

    f.ListGrid_MouseDown(g, float(g.ColPos(1) + 20), 100);
    g.SetRow(1);
    f.cmdEdit_Click();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(f.sPendingOrder, "AcctNum") << "re-sorted instead";

    f.ListGrid_MouseDown(g, float(g.ColPos(1) + 20), 100);
    // The find comes after a header press and has to cancel it; otherwise Edit would sort again
    // instead of opening claim 3.
    find(*f.txtFind1, "jones");
    f.cmdEdit_Click();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].first, "3");

    // A press on a data row, then a double-click: that row.
    f.ListGrid_MouseDown(g, float(g.ColPos(1) + 20), float(g.RowHeight(0) + 100));
    // The list is sorted by account by now, so row 1 is claim 1.
    select(g, 1);
    f.ListGrid_DblClick(g);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2].first, "1");
    // The other lists open nothing on a data row.
    f.ListGrid_DblClick(*f.gridOutstanding);
    EXPECT_EQ(opened.size(), 3u);
}

TEST_F(ClaimListFindTest, EditLoadsThePendingClaimOnTheEntryTab)
{
    frmClaim& f = openPending();
    select(*f.gridPending, 4);  // claim 2
    f.cmdEdit_Click();
    EXPECT_EQ(f.tabClaims.Tab(), int(frmClaim::tabEntry));
    EXPECT_EQ(f.txtServiceCode[0].Text(), "A008A");
    // A claim submitted since the list was read is not opened.
    f.tabClaims.SetTab(frmClaim::tabPending);
    // Changed behind the list's back: the grid still shows claim 3 in row 5, but its stored batch
    // is no longer the pending one, so Edit must check the database before it opens the claim.
    exec("Update claims Set BatchID='202612010001' Where ClaimID=3");
    dialogs->answer(vbOK);
    select(*f.gridPending, 5);
    f.cmdEdit_Click();
    EXPECT_EQ(dialogs->last().text, "Invalid ClaimID.");
    EXPECT_EQ(f.tabClaims.Tab(), int(frmClaim::tabPending));
}

TEST_F(ClaimListFindTest, DeleteKeyRemovesThePendingAccount)
{
    frmClaim& f = openPending();
    FlexGrid& g = *f.gridPending;
    short del = 46, shift = 0;
    // The header row or nothing selected: nothing.
    select(g, 0);
    Q_EMIT g.KeyDown(del, shift);
    EXPECT_TRUE(dialogs->asked().empty());
    // Below the Master level with passwords set: the message only.
    gLoginRequired = true;
    // Level 2 is refused and level 0, set further down, is let through. Login stays required, so
    // the later deletes pass by their level.
    gAccessLevel = 2;
    dialogs->answer(vbOK);
    select(g, 1);
    Q_EMIT g.KeyDown(del, shift);
    EXPECT_EQ(dialogs->last().text, "You may not delete claims unless you have [Master] access.");
    EXPECT_EQ(dialogs->last().title, "Error: Can't Delete");
    EXPECT_EQ(dialogs->last().icon(), vbCritical);
    EXPECT_EQ(count("claims"), 4);
    gAccessLevel = 0;

    // No keeps it; Yes deletes the claim with its three items.
    dialogs->clear();
    // Answers are used in the order queued: No for the first press, Yes for the second.
    dialogs->answer(vbNo).answer(vbYes);
    // Row 2 is the second item of claim 1, yet the question and the delete concern the whole
    // account with its three items.
    select(g, 2);
    Q_EMIT g.KeyDown(del, shift);
    EXPECT_EQ(count("claims"), 4);
    select(g, 2);
    Q_EMIT g.KeyDown(del, shift);
    EXPECT_EQ(dialogs->last().text, "This will delete account 00000001.\r\nAre you sure?");
    EXPECT_EQ(dialogs->last().title, "Delete Unsubmitted Claim");
    // The second button, No, is the default, so a careless Enter keeps the account.
    EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion | vbDefaultButton2);
    EXPECT_EQ(count("claims Where ClaimID=1"), 0);
    EXPECT_EQ(count("items Where ClaimID=1"), 0);
    EXPECT_EQ(claimIdsShown(g), QStringList({"2", "3", "4"}));

    // Submitted meanwhile by another connection: nothing deleted, the user told, the list reloaded.
    {
        // A second connection moves claim 2 into a batch while the grid still shows it as pending.
        // The delete therefore has to look at the stored batch again and not go by the list.
        auto other = dao::Database::Open(gMainDb->Name());
        other->Execute("Update claims Set BatchID='202612010001' Where ClaimID=2", dao::dbFailOnError);
    }
    // Yes to the question, then OK to the message: the refusal comes after the user has agreed.
    dialogs->answer(vbYes).answer(vbOK);
    select(g, 1);
    Q_EMIT g.KeyDown(del, shift);
    EXPECT_TRUE(dialogs->last().text.startsWith("Account 00000002 is no longer pending")) << dialogs->last().text.toStdString();
    EXPECT_EQ(count("claims Where ClaimID=2"), 1);
    EXPECT_EQ(count("items Where ClaimID=2"), 1);
    EXPECT_EQ(claimIdsShown(g), QStringList({"3", "4"}));
}

// Adds a recording printer in place of a real one, so that the key tests can read the printed
// pages. It is installed after the base set-up and removed before the base tear-down.
class ClaimListKeysTest : public ClaimListFindTest {
protected:
    void SetUp() override
    {
        ClaimListFindTest::SetUp();
        printer = std::make_unique<InstalledRecordingPrinter>(QStringLiteral("Office"));
        recorder = printer->recorder;
    }
    void TearDown() override
    {
        recorder.reset();
        printer.reset();
        ClaimListFindTest::TearDown();
    }
    static void press(FlexGrid& grid, char key)
    {
        short k = key;
        Q_EMIT grid.KeyPress(k);
    }
    std::shared_ptr<RecordingPrinterDC> recorder;
    std::unique_ptr<InstalledRecordingPrinter> printer;
};

TEST_F(ClaimListKeysTest, InvoiceReceiptAndBatchFileKeys)
{
    addProvider("AB", "Ann", "Lee");
    exec("Insert Into thirdparty (ThirdPartyID, Name) Values (5, 'Acme Insurance')");
    addClaim({.id = 1, .batch = " thirdparty ", .payProg = "Third Party"});
    exec("Update claims Set ThirdPartyID=5 Where ClaimID=1");
    addItem({.claim = 1, .item = 1});
    addClaim({.id = 2, .batch = "202612010001"});
    addItem({.claim = 2, .item = 1, .day = 2});
    addClaim({.id = 3, .batch = "202612010002"});
    addItem({.claim = 3, .item = 1, .day = 3});
    addClaim({.id = 4, .batch = "202612010003"});
    addItem({.claim = 4, .item = 1, .status = 1, .day = 4});
    exec("Insert Into batches (BatchID, FileName) Values ('202612010001', 'HC123456.007')");
    exec("Insert Into batches (BatchID, FileName) Values ('202612010002', 'HC123456.008')");
    exec("Insert Into batches (BatchID, FileName) Values ('202612010003', '../x')");
    writeFile("HC123456.007", "HEBV03...\r\n");
    frmClaim& f = openClaim();
    f.tabClaims.SetTab(frmClaim::tabOutstanding);
    FlexGrid& g = *f.gridOutstanding;
    FakeProcesses processes;
    // One canned reply serves both calls. The query for the editor reads its output, which loses
    // the ".desktop" ending and the line break before it goes to the launcher.
    processes.onRun = [](const QString&, const QStringList&) {
        ProcessResult r;
        r.started = true;
        r.exitCode = 0;
        r.output = "org.example.Editor.desktop\n";
        return r;
    };

    // "I" on the third party's row prints its invoice, "r" a receipt; neither moves the row.
    const int tp = rowOfClaim(g, 1);
    select(g, tp);
    press(g, 'I');
    ASSERT_EQ(recorder->documents().size(), 1u);
    EXPECT_EQ(recorder->lastDocument().pages.at(0).texts().value(0), "Invoice");
    press(g, 'r');
    ASSERT_EQ(recorder->documents().size(), 2u);
    EXPECT_EQ(recorder->lastDocument().pages.at(0).texts().value(0), "Receipt");
    EXPECT_EQ(g.Row(), tp);
    // "V" there does nothing: no batch row.
    press(g, 'V');
    EXPECT_TRUE(processes.calls.empty());
    EXPECT_TRUE(dialogs->asked().empty());

    // A batch's file opens in the plain-text editor, the path one argument.
    select(g, rowOfClaim(g, 2));
    press(g, 'v');
    ASSERT_EQ(processes.calls.size(), 2u);
    EXPECT_EQ(processes.calls[1].program, "gtk-launch");
    EXPECT_EQ(processes.calls[1].arguments, QStringList({"org.example.Editor", path("HC123456.007")}));

    // The file removed, or a stored name outside the program folder: not found.
    for (const long claim : {3L, 4L}) {
        processes.calls.clear();
        dialogs->answer(vbOK);
        // The item of claim 4 has status 1, so its row is in the rejected list.
        if (claim == 4)
            f.tabClaims.SetTab(frmClaim::tabRejected);
        FlexGrid& grid = claim == 4 ? *f.gridRejected : g;
        select(grid, rowOfClaim(grid, claim));
        press(grid, 'V');
        EXPECT_EQ(dialogs->last().text, "Batch file not found.") << claim;
        EXPECT_EQ(dialogs->last().title, "Not Found");
        // Not even the query for the editor ran: the file is checked before a program is looked
        // for.
        EXPECT_TRUE(processes.calls.empty());
    }
    EXPECT_EQ(recorder->documents().size(), 2u) << "the rejected list prints nothing";
}

TEST_F(ClaimListKeysTest, TheEditorFallsBackToTheDesktopOpener)
{
    addProvider("AB", "Ann", "Lee");
    addClaim({.id = 2, .batch = "202612010001"});
    addItem({.claim = 2, .item = 1});
    exec("Insert Into batches (BatchID, FileName) Values ('202612010001', 'HC123456.007')");
    writeFile("HC123456.007", "HEBV03\r\n");
    frmClaim& f = openClaim();
    FakeProcesses processes;
    // An empty result names no editor, so the launch goes to xdg-open, still with the path as its
    // one argument.
    processes.onRun = [](const QString&, const QStringList&) { return ProcessResult{}; };
    f.ViewBatchFile("202612010001");
    ASSERT_EQ(processes.calls.size(), 2u);
    EXPECT_EQ(processes.calls[1].program, "xdg-open");
    EXPECT_EQ(processes.calls[1].arguments, QStringList({path("HC123456.007")}));
    // Nothing starts: reported.
    processes.detachedResult = false;
    f.ViewBatchFile("202612010001");
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.reports.clear();
}

// The tip text comes from the database and mouse moves arrive in streams, so it is rebuilt just
// when the row under the mouse changes.
TEST_F(ClaimListFindTest, RejectedTipIsRebuiltOnlyOnANewRow)
{
    exec("Delete From ExplCodes");
    exec("Insert Into ExplCodes (ExplCode, Description) Values ('A1', 'Desc A')");
    exec("Insert Into ExplCodes (ExplCode, Description) Values ('B2', 'Desc B')");
    addProvider("AB", "Ann", "Lee");
    addClaim({.id = 1, .batch = "202612010001"});
    addItem({.claim = 1, .item = 1, .status = 1, .errors = "A1,B2", .day = 9});
    exec("Update claims Set MOHClaim='123' Where ClaimID=1");
    addClaim({.id = 2, .batch = "202612010001"});
    addItem({.claim = 2, .item = 1, .status = 1, .day = 8});
    addClaim({.id = 3, .batch = "202612010001"});
    // The apostrophe must not end the SQL literal in the lookup. No such code is stored, so the
    // tip comes out empty and without an error.
    addItem({.claim = 3, .item = 1, .status = 1, .errors = "O'", .day = 7});
    frmClaim& f = openClaim();
    f.tabClaims.SetTab(frmClaim::tabRejected);
    FlexGrid& g = *f.gridRejected;
    const auto over = [&](int row, int dx = 0) {
        f.gridRejected_MouseMove(float(g.ColPos(3) + 50 + dx), float(g.RowPos(row) + 30));
    };
    over(1);
    EXPECT_EQ(g.toolTip(), "Desc A / Desc B  //  MOH Claim: 123");
    over(2);
    EXPECT_EQ(g.toolTip(), "") << "no code, no number";
    // Moving within a row reads nothing again.
    over(1);
    // Changed while row 1 is the row last shown, so the new text may appear only after the mouse
    // has been on another row.
    exec("Update ExplCodes Set Description='Changed' Where ExplCode='A1'");
    over(1, 400);
    EXPECT_EQ(g.toolTip(), "Desc A / Desc B  //  MOH Claim: 123");
    over(3);
    EXPECT_EQ(g.toolTip(), "") << "an apostrophe is a value";
    over(1);
    EXPECT_EQ(g.toolTip(), "Changed / Desc B  //  MOH Claim: 123");
}

}  // namespace
