// The remittance advice viewer: what activation makes of a reading, the
// statistics, the message pages, and the export.
#include "tests/reconciliation/ViewerFixture.h"

#include "core/modSettings.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Opens the remittance viewer on generated files and checks its captions, totals, grids, message
// pages, printing, export and layout. RaGenerator builds the records, read loads them and hands
// the open frmView to a callback, and the checks on the form run inside that callback while it
// exists. Printed pages are looked up in the recorder, and questions and messages in the dialog
// log. Answers to dialogs have to be queued before the click that asks for them. The helpers here
// build the items and claims the files are made of; this one is paid in full, its billed and paid
// cents being equal.
RaGenItem paid(const QString& code = QStringLiteral("A007A"), qint64 cents = 3370)
{
    return RaGenItem{QDate(2024, 1, 2), 1, code, cents, cents, {}};
}

// Billed $33.70 and paid nothing, with an explanatory code, which puts the line in the rejected
// list.
RaGenItem refused(const QString& code = QStringLiteral("A007A"))
{
    return RaGenItem{QDate(2024, 1, 2), 1, code, 3370, 0, QStringLiteral("AD")};
}

// Sets the provider and claim number and leaves the other fields at the generator's defaults.
// Files with two claims pass different numbers to keep the claims apart.
RaGenClaim claimOf(const QString& provider, const QString& num = QStringLiteral("AB123456789"))
{
    RaGenClaim c;
    c.provider = provider;
    c.claimNum = num;
    return c;
}

}  // namespace

// A grid keeps one blank row under its header when it has nothing to list, so two rows mean either
// no claim or one. The count in the caption tells the two apart.
TEST_F(ViewerTest, ActivationCountsListsAndHidesWhatIsEmpty)
{
    struct Case {
        const char* name;
        RaGenerator file;
        int accRows, rejRows;
        const char* accCaption;
        const char* rejCaption;
        bool atShown;
    };
    RaGenerator none;
    none.hr1().hr4().hr5(refused());
    RaGenerator one;
    one.hr1().hr4().hr5(paid()).hr7(QStringLiteral("10"), QString(), QDate(2024, 1, 3), 1000, QStringLiteral("ADVANCE"));
    RaGenerator two;
    // Four zero amounts brought forward give no line of their own, so the accounting grid is
    // expected to stay hidden.
    two.hr1().hr4().hr5(paid()).hr5(paid()).hr5(refused()).hr6({0, 0, 0, 0});
    Case cases[] = {
        {"no accepted claim", none, 2, 2, "Claims Accepted (0)", "Claims Rejected (1)", false},
        {"one accepted claim and a transaction", one, 2, 2, "Claims Accepted (1)", "Claims Rejected (0)", true},
        {"two accepted, zero amounts brought forward", two, 3, 2, "Claims Accepted (2)", "Claims Rejected (1)", false},
    };
    for (Case& c : cases) {
        // The checks live in a callback; without this flag the test would pass if no viewer
        // opened.
        bool seen = false;
        read(c.file.file(), [&](frmView& v) {
            seen = true;
            EXPECT_TRUE(v.Activated());
            EXPECT_TRUE(v.isMaximized()) << c.name;
            EXPECT_EQ(v.SSTab1.Tab(), 0) << c.name;
            EXPECT_EQ(v.gridClaimsAcc.Rows(), c.accRows) << c.name;
            EXPECT_EQ(v.gridClaimsRej.Rows(), c.rejRows) << c.name;
            EXPECT_EQ(v.SSTab1.TabCaption(1), QString::fromLatin1(c.accCaption)) << c.name;
            EXPECT_EQ(v.SSTab1.TabCaption(2), QString::fromLatin1(c.rejCaption)) << c.name;
            // Character 17 of "Claims Accepted (2)" is the digit after the bracket, so this works
            // for counts of one digit.
            EXPECT_EQ(v.txtTotalAcc1.text(), QString::fromLatin1(c.accCaption).mid(17, 1)) << c.name;
            EXPECT_EQ(!v.gridAT.isHidden(), c.atShown) << c.name;
            if (c.atShown) {
                // The header and the one advance.
                EXPECT_EQ(v.gridAT.Rows(), 2);
                EXPECT_EQ(v.gridAT.TextMatrix(1, 0), QStringLiteral("Advance"));
            }
            // No unmatched items: only the label saying so.
            EXPECT_EQ(v.SSTab1.TabCaption(4), QStringLiteral("Unknown items (0)"));
            EXPECT_FALSE(v.lblNoUnknown.isHidden());
            EXPECT_TRUE(v.lblUnknown.isHidden());
            EXPECT_TRUE(v.lblUnknown2.isHidden());
            EXPECT_TRUE(v.gridUnknown.isHidden());
            EXPECT_TRUE(v.cmdPrintUnknown.isHidden());
        });
        EXPECT_TRUE(seen) << c.name;
    }
    // One viewer for each of the three files, and none left loaded after the last reading.
    EXPECT_EQ(viewersShown, 3);
    EXPECT_FALSE(IsLoaded<frmView>());
}

// The lists show what the file says; beside Close, on every tab, the viewer
// of a refused (or already reconciled) file says that no claim was marked.
TEST_F(ViewerTest, TheViewerOfAFileThatMarkedNothingSaysSo)
{
    // The claim has to be in the database first, so that the sound file has something to mark as
    // paid.
    addClaim(10, QStringLiteral("00001234"));
    addItem(10, 1, QStringLiteral("A007A"), QDate(2024, 1, 2), C(3370));
    RaGenerator sound;
    sound.hr1().hr4().hr5(paid());
    RaGenerator damaged = sound;
    damaged.hr8(QStringLiteral("NOTE")).lines().last().chop(1);
    RaGenPayment more;
    // The header promises $67.40 while the only item pays $33.70, so the sum falls short.
    more.amountCents = 6740;
    RaGenerator cut;
    cut.hr1(more).hr4().hr5(paid());
    struct Case {
        const char* name;
        QByteArray file;
        const char* notice;   // the start of what the viewer says; empty: nothing
    } const cases[] = {
        {"a sound file", sound.file(), ""},
        {"the same records again", sound.file(), "No claim was changed: this remittance advice was reconciled on "},
        {"a record of the wrong length",
         damaged.file(), "This remittance advice was refused and no claim was marked: the record at line 4 holds an error"},
        {"lines short of the amount payable", cut.file(),
         "This remittance advice was refused and no claim was marked: its payments, amounts brought forward and "
         "accounting transactions add up to $33.70, but its header at line 1 gives the amount payable as $67.40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        read(c.file, [&](frmView& v) {
            seen = true;
            // Lets pending layout events run, so that the geometry measured below is final.
            QApplication::processEvents();
            if (!*c.notice) {
                EXPECT_TRUE(v.lblNotice.isHidden());
                // With no notice to show, the tabs reach down to 120 twips above the Close button,
                // give or take a pixel of rounding.
                EXPECT_NEAR(HeightTwips(v.SSTab1), TopTwips(v.cmdClose) - 120, TwipsPerPixelX());
                // Leaves the callback, not the test; the loop goes on with the next file.
                return;
            }
            EXPECT_TRUE(v.lblNotice.isVisible());
            EXPECT_TRUE(v.lblNotice.text().startsWith(QString::fromLatin1(c.notice))) << v.lblNotice.text().toStdString();
            // The label wraps by itself, so line breaks of the dialog text must not come through.
            EXPECT_FALSE(v.lblNotice.text().contains(QLatin1Char('\r')));
            // Whole, beside Close and below the tabs, on the screen as the window is.
            const QRect notice = v.lblNotice.geometry();
            EXPECT_TRUE(v.rect().contains(notice));
            // heightForWidth is the height the wrapped text needs at this width; a smaller label
            // would cut off its last line.
            EXPECT_GE(notice.height(), v.lblNotice.heightForWidth(notice.width()));
            EXPECT_GT(notice.left(), v.cmdClose.geometry().right());
            EXPECT_EQ(notice.bottom(), v.cmdClose.geometry().bottom());
            EXPECT_LT(v.SSTab1.geometry().bottom(), notice.top());
            // The claim lines are still there to be read, the notice with them.
            v.SSTab1.SetTab(1);
            // Even a refused file is listed in full, so the user can look up what it says.
            EXPECT_EQ(v.gridClaimsAcc.TextMatrix(1, 2), QStringLiteral("00001234"));
            EXPECT_TRUE(v.lblNotice.isVisible());
        });
        EXPECT_TRUE(seen);
    }
    EXPECT_EQ(item(10, 1).status.toInt(), 2) << "paid by the sound file alone";
}

// Follows the header and address records into the boxes of the first tab, and one claim line into
// its grid row.
TEST_F(ViewerTest, TheRowOfAnAcceptedClaimAndTheGeneralBoxes)
{
    RaGenerator g;
    g.hr1().hr2(QStringLiteral("AGENT"), QStringLiteral("1 MAIN ST")).hr3(QStringLiteral("TORONTO"), QStringLiteral("ON")).hr4().hr5(paid());
    read(g.file(), [](frmView& v) {
        EXPECT_EQ(v.txtFileName.text(), QStringLiteral("PS1234.001"));
        EXPECT_EQ(v.txtHCP.text(), QStringLiteral("123456"));
        EXPECT_EQ(v.txtPayeeName.text(), QStringLiteral("Dr. J. A. Smith"));
        // The address is joined from both address records, one part per line; "AGENT" from the
        // first of them is not part of it.
        EXPECT_EQ(v.txtAddress.toPlainText(), QStringLiteral("1 MAIN ST\nTORONTO\nON"));
        EXPECT_EQ(v.txtTotalAcc2.text(), QStringLiteral("$33.70"));
        // Column 2 holds the account number, column 6 the amount paid and column 8 the patient's
        // last name.
        EXPECT_EQ(v.gridClaimsAcc.TextMatrix(1, 2), QStringLiteral("00001234"));
        EXPECT_EQ(v.gridClaimsAcc.TextMatrix(1, 6), QStringLiteral("$33.70"));
        EXPECT_EQ(v.gridClaimsAcc.TextMatrix(1, 8), QStringLiteral("Doe"));
    });
}

// Every line falls in one list and one total: the accepted total is what was
// paid for the accepted lines, the rejected total what was billed for the
// others, so the two together are not the amount payable, which also holds
// what was paid on a rejected line.
TEST_F(ViewerTest, EachLineCountsInOneTotalTheAcceptedByWhatWasPaidTheRejectedByWhatWasBilled)
{
    // Each claim has its own account number, so the rows checked below can be traced to their
    // claim.
    RaGenClaim first, second, nothing;
    second.claimNum = QStringLiteral("AB123456790");
    second.acctNum = QStringLiteral("00001235");
    nothing.claimNum = QStringLiteral("AB123456791");
    nothing.acctNum = QStringLiteral("00001236");
    RaGenerator g;
    g.hr1()
        .hr4(first)
        .hr5(paid())                                                                // in full
        .hr5(RaGenItem{QDate(2024, 1, 2), 1, QStringLiteral("E079A"), 1311, 800, QStringLiteral("M1")})  // in part
        .hr4(second)
        .hr5(RaGenItem{QDate(2024, 1, 2), 1, QStringLiteral("A001A"), 2170, 0, QStringLiteral("30")})    // $0, a code
        .hr4(nothing)
        .hr5(RaGenItem{QDate(2024, 1, 2), 1, QStringLiteral("E430A"), 0, 0, {}})
        .hr5(RaGenItem{QDate(2024, 1, 2), 1, QStringLiteral("E431A"), 0, 0, {}});
    bool seen = false;
    read(g.file(), [&](frmView& v) {
        seen = true;
        // $33.70 paid in full plus $8.00 paid in part.
        EXPECT_EQ(v.txtTotalAmtPayable.text(), QStringLiteral("$41.70"));
        // Lines are counted, not claims: the line paid in full and the two $0.00 lines. Nothing
        // billed and nothing paid, without a code, counts as accepted.
        EXPECT_EQ(v.txtTotalAcc1.text(), QStringLiteral("3"));
        EXPECT_EQ(v.txtTotalAcc2.text(), QStringLiteral("$33.70"));
        EXPECT_EQ(v.txtTotalRej1.text(), QStringLiteral("2"));
        // The billed amounts of the two rejected lines, $13.11 and $21.70. The $8.00 paid on the
        // first appears in its row but in neither total.
        EXPECT_EQ(v.txtTotalRej2.text(), QStringLiteral("$34.81"));
        EXPECT_EQ(v.SSTab1.TabCaption(1), QStringLiteral("Claims Accepted (3)"));
        EXPECT_EQ(v.SSTab1.TabCaption(2), QStringLiteral("Claims Rejected (2)"));
        // Starts at row 1 to skip the header and puts the account number before each value, so a
        // value in the wrong row shows up in the comparison.
        const auto column = [](const FlexGrid& grid, int col) {
            QStringList cells;
            for (int r = 1; r < grid.Rows(); ++r)
                cells << grid.TextMatrix(r, 2) + u' ' + grid.TextMatrix(r, col);
            return cells;
        };
        EXPECT_EQ(column(v.gridClaimsAcc, 6), (QStringList{"00001234 $33.70", "00001236 $0.00", "00001236 $0.00"}));
        // Billed, paid and the code of each rejected line.
        EXPECT_EQ(column(v.gridClaimsRej, 6), (QStringList{"00001234 $13.11", "00001235 $21.70"}));
        EXPECT_EQ(column(v.gridClaimsRej, 7), (QStringList{"00001234 $8.00", "00001235 $0.00"}));
        EXPECT_EQ(column(v.gridClaimsRej, 8), (QStringList{"00001234 M1", "00001235 30"}));
    });
    EXPECT_TRUE(seen);
}

// The claim is known by its account number, but its one item has another code and date than the
// two lines paid. Both lines are therefore unknown although the claim exists.
TEST_F(ViewerTest, UnknownItemsAreListedAndCounted)
{
    addClaim(1, QStringLiteral("00001234"));
    addItem(1, 1, QStringLiteral("G365A"), QDate(2024, 1, 9), C(999));
    RaGenerator g;
    g.hr1().hr4().hr5(paid()).hr5(paid(QStringLiteral("A008A"), 2000));
    read(g.file(), [](frmView& v) {
        EXPECT_EQ(v.SSTab1.TabCaption(4), QStringLiteral("Unknown items (2)"));
        EXPECT_EQ(v.gridUnknown.Rows(), 3);
        EXPECT_TRUE(v.lblNoUnknown.isHidden());
        EXPECT_FALSE(v.gridUnknown.isHidden());
        // Rows follow the order of the file: A007A in row 1, A008A in row 2.
        EXPECT_EQ(v.gridUnknown.TextMatrix(2, 2), QStringLiteral("A008A"));
    });
}

// A record holding just "*" ends a message page, so five records make three pages.
TEST_F(ViewerTest, MessagePagesWrapBothWays)
{
    RaGenerator g;
    g.hr1().hr8(QStringLiteral("FIRST -- PAGE")).hr8(QStringLiteral("*")).hr8(QStringLiteral("SECOND")).hr8(QStringLiteral("*"))
        .hr8(QStringLiteral("THIRD"));
    read(g.file(), [](frmView& v) {
        ASSERT_EQ(v.MessagePageCount(), 3);
        EXPECT_EQ(v.SSTab1.TabCaption(3), QStringLiteral("Messages (3)"));
        EXPECT_EQ(v.lblPage.text(), QStringLiteral("Page 1 out of 3"));
        // The rule's dashes stay soft hyphens in the text and show as dashes.
        EXPECT_EQ(v.MessagePageText(0), QStringLiteral("FIRST \u00ad\u00ad PAGE\r\n"));
        // The box turns the soft hyphens back into dashes and ends lines with a line feed alone,
        // unlike the CR LF of the stored page.
        EXPECT_EQ(v.txtMessage[0]->toPlainText(), QStringLiteral("FIRST -- PAGE\n"));
        // Arrow 0 goes back and arrow 1 forward. Going back from the first page lands on the last.
        v.imgArrow_Click(0);
        // The index counts from 0 and the label from 1, so index 2 reads as page 3.
        EXPECT_EQ(v.iMessagePage, 2);
        EXPECT_EQ(v.lblPage.text(), QStringLiteral("Page 3 out of 3"));
        EXPECT_EQ(v.SSTab1.Tab(), 3);
        EXPECT_FALSE(v.txtMessage[2]->isHidden());
        EXPECT_TRUE(v.txtMessage[0]->isHidden());
        v.imgArrow_Click(1);
        EXPECT_EQ(v.iMessagePage, 0);
        EXPECT_EQ(v.lblPage.text(), QStringLiteral("Page 1 out of 3"));
        v.imgArrow_Click(1);
        EXPECT_EQ(v.lblPage.text(), QStringLiteral("Page 2 out of 3"));
    });
}

TEST_F(ViewerTest, MessagesPrintOnlyWhenAskedAndNotBlank)
{
    // This is a global switch: it outlives the viewer and has to be put back before the test ends.
    gPrintRAMessages = true;
    RaGenerator blank;
    blank.hr1().hr4().hr5(paid());
    // A file without message records still counts as one page, but that page is blank and must not
    // start a print job.
    read(blank.file(), [](frmView& v) { EXPECT_EQ(v.SSTab1.TabCaption(3), QStringLiteral("Messages (1)")); });
    EXPECT_TRUE(recorder->documents().empty());

    RaGenerator g;
    // The empty record is a blank line within page 1, not a page break; two pages come out.
    g.hr1().hr8(QStringLiteral("A ---- RULE")).hr8(QStringLiteral("")).hr8(QStringLiteral("*")).hr8(QStringLiteral("TWO"));
    read(g.file());
    ASSERT_EQ(recorder->documents().size(), 1u);
    const RecordedDocument& doc = recorder->lastDocument();
    EXPECT_TRUE(doc.ended);
    EXPECT_EQ(doc.title, QStringLiteral("OHIP Messages - File name: PS1234.001")) << "what a PDF file of it is named by";
    ASSERT_EQ(doc.pages.size(), 2u);
    const QStringList first = doc.pages[0].texts();
    // The texts are indexed next, so a shorter page has to end the test here. The heading comes
    // first, the message after it.
    ASSERT_GE(first.size(), 2);
    EXPECT_TRUE(first[0].startsWith(QStringLiteral("OHIP Message 1 out of 2 - File name: PS1234.001 - Print Date: ")));
    EXPECT_EQ(first[1], QStringLiteral("A ---- RULE"));
    EXPECT_EQ(doc.pages[0].findText(QStringLiteral("A ---- RULE"))->font.face, QStringLiteral("COURIER NEW"));
    EXPECT_TRUE(doc.pages[1].texts().contains(QStringLiteral("TWO")));

    gPrintRAMessages = false;
    // Drops the earlier document, so that an empty list proves nothing was printed this time.
    recorder->clear();
    read(g.file());
    EXPECT_TRUE(recorder->documents().empty());
}

// Checks that many pages are served by one text box whose content changes with the page, while
// txtMessage can still be indexed as if each page had a box of its own.
TEST_F(ViewerTest, ManyMessagePagesShareOneBoxAndPageThroughInOrder)
{
    constexpr int kPages = 40;
    RaGenerator g;
    g.hr1();
    for (int p = 1; p <= kPages; ++p) {
        // The separator goes between pages, so 40 pages take 39 of them.
        if (p > 1)
            g.hr8(QStringLiteral("*"));
        g.hr8(QStringLiteral("PAGE %1 -- TEXT").arg(p));
    }
    const auto pageText = [](int p) { return QStringLiteral("PAGE %1 -- TEXT\n").arg(p); };
    gPrintRAMessages = true;
    read(g.file(), [&](frmView& v) {
        ASSERT_EQ(v.MessagePageCount(), kPages);
        EXPECT_EQ(v.SSTab1.TabCaption(3), QStringLiteral("Messages (40)"));
        // The address box and the one box of the pages: no box per page.
        EXPECT_EQ(v.findChildren<QPlainTextEdit*>().size(), 2);
        // A page not shown still reads as it would be shown.
        EXPECT_EQ(v.txtMessage[17]->toPlainText(), pageText(18));
        EXPECT_TRUE(v.txtMessage[17]->isHidden());
        for (int p = 1; p <= kPages; ++p) {
            EXPECT_EQ(v.lblPage.text(), QStringLiteral("Page %1 out of 40").arg(p));
            // Box() is the real widget and holds the current page; the indexed entry answers for
            // page p alone. Checking both catches a label that moves on without the text.
            EXPECT_EQ(v.txtMessage.Box().toPlainText(), pageText(p)) << p;
            EXPECT_FALSE(v.txtMessage[size_t(p - 1)]->isHidden()) << p;
            // The click after page 40 wraps to the first page, which the check after the loop
            // relies on.
            v.imgArrow_Click(1);
        }
        EXPECT_EQ(v.iMessagePage, 0);
        v.imgArrow_Click(0);
        EXPECT_EQ(v.txtMessage.Box().toPlainText(), pageText(kPages));
    });
    // Printing took place during the reading, so the switch can go back before the pages are
    // examined.
    gPrintRAMessages = false;
    // Printed page after page, each under its own heading.
    const RecordedDocument& doc = recorder->lastDocument();
    ASSERT_EQ(doc.pages.size(), size_t(kPages));
    for (int p = 1; p <= kPages; ++p) {
        const QStringList texts = doc.pages[size_t(p - 1)].texts();
        ASSERT_GE(texts.size(), 2) << p;
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("OHIP Message %1 out of 40 - File name: PS1234.001").arg(p))) << p;
        EXPECT_EQ(texts[1], QStringLiteral("PAGE %1 -- TEXT").arg(p)) << p;
    }
}

// Provider 123456 is in the doctor table and gets a name as its heading; 654321 is not and shows
// as number and group.
TEST_F(ViewerTest, StatisticsOneRowPerCodeOneColumnPerProvider)
{
    addDoctor(QStringLiteral("1"), QStringLiteral("1234"), QStringLiteral("123456"), QStringLiteral("00"), QStringLiteral("John"),
              QStringLiteral("Smith"));
    RaGenerator g;
    g.hr1().hr4(claimOf(QStringLiteral("123456"), QStringLiteral("AB000000001")));
    for (int i = 0; i < 3; ++i)
        g.hr5(paid());
    g.hr4(claimOf(QStringLiteral("654321"), QStringLiteral("AB000000002")));
    // Twelve gives a count of two digits, which the cell has to keep whole both before and after
    // the rejected counts are hidden.
    for (int i = 0; i < 12; ++i)
        g.hr5(paid());
    g.hr5(refused()).hr5(paid(QStringLiteral("G365A"), 1215));
    read(g.file(), [](frmView& v) {
        FlexGrid& s = v.gridStats;
        ASSERT_EQ(s.Rows(), 3);
        ASSERT_EQ(s.Cols(), 3);
        EXPECT_EQ(s.TextMatrix(0, 0), QString());
        EXPECT_EQ(s.TextMatrix(0, 1), QStringLiteral("John Smith"));
        EXPECT_EQ(s.TextMatrix(0, 2), QStringLiteral("654321-00"));
        EXPECT_EQ(s.TextMatrix(1, 0), QStringLiteral("A007A"));
        EXPECT_EQ(s.TextMatrix(2, 0), QStringLiteral("G365A"));
        EXPECT_EQ(s.TextMatrix(1, 1), QStringLiteral("Paid: 3\r\nRej.: 0"));
        EXPECT_EQ(s.TextMatrix(1, 2), QStringLiteral("Paid: 12\r\nRej.: 1"));
        // The first provider has no G365A line, so the cell stays blank and does not show two
        // zeros.
        EXPECT_EQ(s.TextMatrix(2, 1), QString());
        // Room for the two lines of "Paid" and "Rej."; the height drops to 240 once the paid count
        // stands alone.
        EXPECT_EQ(s.RowHeight(1), 420);
        // Reduces each filled cell to its paid count: "Paid: 12\r\nRej.: 1" becomes "12". Blank
        // cells stay blank, and the button hides itself as there is nothing left to remove.
        v.cmdHideRej_Click();
        EXPECT_EQ(s.TextMatrix(1, 1), QStringLiteral("3"));
        EXPECT_EQ(s.TextMatrix(1, 2), QStringLiteral("12"));
        EXPECT_EQ(s.TextMatrix(2, 2), QStringLiteral("1"));
        EXPECT_EQ(s.TextMatrix(2, 1), QString());
        EXPECT_EQ(s.RowHeight(1), 240);
        EXPECT_TRUE(v.cmdHideRej.isHidden());
    });
}

// Checks the raw cells while counting, before they are given their wording: "paid;rejected", so
// "2;0" is two paid and none rejected.
TEST_F(ViewerTest, CountStatsTakesTheFirstRowAndColumnThenAddsInOrder)
{
    frmView v;
    // Loads the form without reading a file, so the statistics grid starts out blank.
    v.Load();
    // The first call fills the blank row and column that are already there. The second adds a row
    // for G365A, the third a column for 2-00, and the fourth finds both and raises "1;0" to "2;0".
    v.CountStats(QStringLiteral("A007A"), QStringLiteral("1-00"), true);
    v.CountStats(QStringLiteral("G365A"), QStringLiteral("1-00"), false);
    v.CountStats(QStringLiteral("A007A"), QStringLiteral("2-00"), true);
    v.CountStats(QStringLiteral("A007A"), QStringLiteral("1-00"), true);
    FlexGrid& s = v.gridStats;
    ASSERT_EQ(s.Rows(), 3);
    ASSERT_EQ(s.Cols(), 3);
    EXPECT_EQ(s.TextMatrix(0, 1), QStringLiteral("1-00"));
    EXPECT_EQ(s.TextMatrix(0, 2), QStringLiteral("2-00"));
    EXPECT_EQ(s.TextMatrix(1, 1), QStringLiteral("2;0"));
    EXPECT_EQ(s.TextMatrix(2, 1), QStringLiteral("0;1"));
    EXPECT_EQ(s.TextMatrix(1, 2), QStringLiteral("1;0"));
    // No call paired G365A with 2-00, so adding the row and the column leaves their crossing
    // blank.
    EXPECT_EQ(s.TextMatrix(2, 2), QString());
    EXPECT_EQ(s.ColWidth(2), 1500);
    // Matches the Load above, since this form was not opened through read.
    v.Unload();
}

// One page per provider, listing just the codes that have a cell in that provider's column.
TEST_F(ViewerTest, StatisticsPrintGivesPaidCountsPerProvider)
{
    RaGenerator g;
    g.hr1().hr4(claimOf(QStringLiteral("123456"), QStringLiteral("AB000000001"))).hr5(paid()).hr5(refused());
    g.hr4(claimOf(QStringLiteral("654321"), QStringLiteral("AB000000002"))).hr5(paid(QStringLiteral("G365A"), 1215));
    // The print button works from the statistics grid, so it is clicked while the viewer is open;
    // the recorder keeps the pages after it closes.
    read(g.file(), [](frmView& v) { v.cmdPrintStats_Click(); });
    const RecordedDocument& doc = recorder->lastDocument();
    EXPECT_TRUE(doc.ended);
    ASSERT_EQ(doc.pages.size(), 2u);
    const QStringList first = doc.pages[0].texts();
    EXPECT_TRUE(first.contains(QStringLiteral("Statistics for 123456-00")));
    EXPECT_TRUE(first.contains(QStringLiteral("RA file: PS1234.001")));
    EXPECT_TRUE(first.contains(QStringLiteral("A007A")));
    // One A007A was paid and one refused; the paid count is what is printed.
    EXPECT_TRUE(first.contains(QStringLiteral("1")));
    // The other provider's code has no cell here: not printed.
    EXPECT_FALSE(first.contains(QStringLiteral("G365A")));
    EXPECT_TRUE(doc.pages[1].texts().contains(QStringLiteral("G365A")));
}

// The stored item under this account number is a G365A of another day, so the paid A007A matches
// nothing and becomes the one item on the list.
TEST_F(ViewerTest, UnknownItemsPrint)
{
    addClaim(1, QStringLiteral("00001234"));
    addItem(1, 1, QStringLiteral("G365A"), QDate(2024, 1, 9), C(999));
    RaGenerator g;
    g.hr1().hr4().hr5(paid());
    read(g.file(), [](frmView& v) { v.cmdPrintUnknown_Click(); });
    const QStringList texts = printedTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Unknown items")));
    EXPECT_TRUE(texts.contains(QStringLiteral("These items must be reconciled manually.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("123456-00")));
    EXPECT_TRUE(texts.contains(QStringLiteral("1 items.")));
}

// Adds the export steps to the viewer tests. The files written use semicolons between cells and CR
// LF after rows.
class ViewerExportTest : public ViewerTest {
protected:
    // Exports the grid of a tab, answering the question and the save dialog.
    void exportTab(frmView& v, int tab, const QString& target)
    {
        // The export takes the grid of the tab in front, so the tab is chosen before the click.
        v.SSTab1.SetTab(tab);
        // Queued in the order they are used up: yes to the question, then the file name for the
        // save dialog.
        dialogs->answer(vbYes).answerText(target);
        v.cmdExpost_Click();
    }
};

// Without accounting transactions the grid holds its header and one blank row. Four blank cells
// come out as three separators, ";;;".
TEST_F(ViewerExportTest, AGridThatKeptItsEmptyRowWritesHeaderAndSeparators)
{
    RaGenerator g;
    g.hr1().hr4().hr5(paid());
    const QString target = path(QStringLiteral("out/at.txt"));
    // The target folder is made first, so the write itself is what is tested.
    QDir().mkpath(path(QStringLiteral("out")));
    read(g.file(), [&](frmView& v) { exportTab(v, 0, target); });
    EXPECT_EQ(readFile(target), QByteArray("Transaction Type;Date;Amount;Description\r\n;;;\r\n"));
    EXPECT_EQ(dialogs->messages().last(), QStringLiteral("Successfully saved to text file.\r\n") + target);
    EXPECT_EQ(dialogs->asked().front().text, QStringLiteral("Export Data?"));
    // The second button, No, is the default, so pressing Enter does not export.
    EXPECT_EQ(dialogs->asked().front().flags, vbYesNo | vbQuestion | vbDefaultButton2);
}

// The line break inside a cell would end the row early, so such a cell is put in quotes. The first
// row starts with a separator because the corner cell is blank.
TEST_F(ViewerExportTest, StatisticsBeforeHideRejectsQuoteTheirTwoLineCells)
{
    RaGenerator g;
    g.hr1().hr4().hr5(paid()).hr5(refused(QStringLiteral("G365A")));
    const QString target = path(QStringLiteral("stats.txt"));
    read(g.file(), [&](frmView& v) { exportTab(v, 5, target); });
    EXPECT_EQ(readFile(target), QByteArray(";123456-00\r\n"
                                           "A007A;\"Paid: 1\r\nRej.: 0\"\r\n"
                                           "G365A;\"Paid: 0\r\nRej.: 1\"\r\n"));
}

// The description is shown as Fee; "Late". Its semicolon calls for quotes around the cell, and the
// quotes inside are doubled, giving "Fee; ""Late""". The date and amount need none and stay bare.
TEST_F(ViewerExportTest, CellsWithTheSeparatorAreQuotedOthersStayAsTheyAre)
{
    RaGenerator g;
    g.hr1().hr4().hr5(paid()).hr7(QStringLiteral("50"), QString(), QDate(2024, 1, 3), 100, QStringLiteral("FEE; \"LATE\""));
    const QString target = path(QStringLiteral("at.txt"));
    read(g.file(), [&](frmView& v) { exportTab(v, 0, target); });
    EXPECT_EQ(readFile(target), QByteArray("Transaction Type;Date;Amount;Description\r\n"
                                           "Accounting Adjustment;2024/01/03;$1.00;\"Fee; \"\"Late\"\"\"\r\n"));
}

TEST_F(ViewerExportTest, CancelAndAnUnwritableFolderWriteNothing)
{
    RaGenerator g;
    g.hr1().hr4().hr5(paid());
    // A folder that cannot be made: its name is taken by a file.
    const QString locked = writeFile(QStringLiteral("out/locked"), "x");
    read(g.file(), [&](frmView& v) {
        v.SSTab1.SetTab(1);
        // Yes to the question, then cancel in the save dialog; the cancel is reported as error
        // 32755.
        dialogs->answer(vbYes).answerCancel();
        v.cmdExpost_Click();
        EXPECT_EQ(dialogs->last().text, QStringLiteral("Error: 32755"));
        EXPECT_EQ(dialogs->last().icon(), vbCritical);

        // The path runs through a file as though it were a folder, so no such target can be
        // created.
        exportTab(v, 1, locked + QStringLiteral("/x.txt"));
        EXPECT_EQ(dialogs->last().text, QStringLiteral("Could not write ") + locked + QStringLiteral("/x.txt"));
        EXPECT_EQ(dialogs->last().icon(), vbCritical);

        // The Messages tab has no grid: neither asks nor writes.
        const size_t asked = dialogs->asked().size();
        v.SSTab1.SetTab(3);
        v.cmdExpost_Click();
        EXPECT_EQ(dialogs->asked().size(), asked);
    });
    // Hidden files are listed too, so a leftover temporary file would show up beside "locked".
    EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("locked")});
}

// A widget that is really hidden would not answer its shortcut in Qt, so the button stays visible
// but is placed left of the window's edge.
TEST_F(ViewerExportTest, AltEReachesTheHiddenExportButton)
{
    RaGenerator g;
    g.hr1().hr4().hr5(paid());
    read(g.file(), [&](frmView& v) {
        v.activateWindow();
        QApplication::processEvents();
        EXPECT_LT(v.cmdExpost.x(), 0);
        // No ends the export at the question, so no file name has to be queued.
        dialogs->answer(vbNo);
        QWidget* focus = QApplication::focusWidget();
        // The key goes to the widget with the focus, as a real one would, or to the form when
        // nothing has it.
        QTest::keyClick(focus ? focus : &v, Qt::Key_E, Qt::AltModifier);
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->last().text, QStringLiteral("Export Data?"));
    });
}

TEST_F(ViewerTest, ResizingKeepsTheGridsAndButtonsInTheirPlaces)
{
    RaGenerator g;
    g.hr1().hr4().hr5(paid());
    read(g.file(), [](frmView& v) {
        // Any tab but the first, to show that resizing leaves the chosen tab in front.
        v.SSTab1.SetTab(2);
        // The viewer opens maximized and has to leave that state before a size can be set.
        v.showNormal();
        v.SetClientSize(9000, 7500);
        QApplication::processEvents();
        // Positions are whole pixels, so converting them back to twips can be off by up to one
        // pixel.
        const int tol = TwipsPerPixelX();
        EXPECT_NEAR(TopTwips(v.cmdClose), v.ScaleHeight() - HeightTwips(v.cmdClose) - 120, tol);
        EXPECT_NEAR(WidthTwips(v.SSTab1), v.ScaleWidth(), tol);
        EXPECT_NEAR(HeightTwips(v.SSTab1), TopTwips(v.cmdClose) - 120, tol);
        // These two grids lie on tabs that are not in front; they have to be sized along with the
        // visible one.
        EXPECT_NEAR(WidthTwips(v.gridClaimsAcc), WidthTwips(v.SSTab1) - 240, tol);
        EXPECT_NEAR(WidthTwips(v.gridStats), WidthTwips(v.SSTab1) - 240, tol);
        EXPECT_EQ(TopTwips(v.cmdHideRej), TopTwips(v.cmdPrintStats));
        EXPECT_EQ(v.SSTab1.Tab(), 2);
        // Too small for the rules: sizes stop at nothing rather than below.
        v.SetClientSize(600, 600);
        QApplication::processEvents();
        EXPECT_GE(v.gridAT.width(), 0);
        EXPECT_GE(v.gridUnknown.height(), 0);
    });
}
