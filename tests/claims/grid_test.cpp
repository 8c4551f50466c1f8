/*
 * Checks the claim form's line grid in two parts: the pure size calculations for rows and columns,
 * then the live form as lines are added, scrolled, copied, inserted, deleted and cleared. The form
 * tests open a claim through the fixture, change it through the form's own methods, and compare
 * the line count, first visible line, scroll bar and column widths. These move together: a seventh
 * line brings the bar, the bar narrows the columns, and going back to six lines undoes both.
 */
#include "claims/entry/LineGridGeometry.h"
#include "tests/claims/ClaimsFixture.h"

namespace {

class LineGridTest : public ClaimsTest {
protected:
    frmClaim& openFilled(int filled)
    {
        frmClaim& f = openClaim();
        for (int i = 0; i < filled; ++i) {
            if (i >= f.iLineCount)
                f.AddLine(false);
            fillLine(f, i, QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0')));
        }
        return f;
    }
    static QStringList codes(const frmClaim& f)
    {
        QStringList all;
        for (int i = 0; i < f.iLineCount; ++i)
            all << f.txtServiceCode[i].Text();
        return all;
    }
};

TEST(LineGridGeometry, RowsFitTheFrameAtEveryDensity)
{
    struct Case {
        int twipsPerPixel, rows, firstRowTop;
    };
    const Case cases[] = {{15, 6, 405}, {12, 6, 711}, {10, 6, 915}, {20, 4, 575}};
    for (const Case& c : cases) {
        const LineGridRows r = LineGridRowsFor(kGridFrameHeight, c.twipsPerPixel);
        EXPECT_EQ(r.visibleRows, c.rows) << c.twipsPerPixel;
        EXPECT_EQ(r.firstRowTop, c.firstRowTop) << c.twipsPerPixel;
        // The rows end exactly at the bottom of the frame, so any spare height goes above them.
        // From 15 to 12 twips per pixel the top moves from 405 to 711, as each of the six rows is
        // 51 twips lower.
        EXPECT_EQ(r.firstRowTop + r.visibleRows * r.rowPitch, kGridFrameHeight);
        // The captions fill the band between the header strip and the rows.
        EXPECT_EQ(r.captionTop, c.twipsPerPixel + r.headerHeight);
        EXPECT_EQ(r.captionHeight, r.headerHeight + kGridCaptionHeight);
    }
    EXPECT_EQ(LineGridRowsFor(kGridFrameHeight, 15).headerHeight, 82);  // 82.5, halves to even
}

TEST(LineGridGeometry, ColumnsWithAndWithoutTheScrollBar)
{
    struct Case {
        int width, twipsPerPixel, colPixels, datePixels;
    };
    const Case cases[] = {
        {kGridFrameWidth, 15, 97, 111},
        {kGridFrameWidth - kGridScrollBarWidth, 15, 94, 104},
        {kGridFrameWidth, 12, 123, 133},
    };
    for (const Case& c : cases) {
        const LineGridColumns g = LineGridColumnsFor(c.width, c.twipsPerPixel);
        EXPECT_EQ(g.colWidth, c.colPixels * c.twipsPerPixel) << c.width;
        // The date column takes what the four equal columns leave. Each of those is followed by a
        // one-pixel line, and the last two pixels are the left and right borders. At 15 twips and
        // 97 pixels the date column starts at 15 + 4 * 1470 = 5895.
        EXPECT_EQ(g.dateColWidth, c.width - 4 * (g.colWidth + c.twipsPerPixel) - 2 * c.twipsPerPixel);
        EXPECT_EQ(g.dateColWidth / c.twipsPerPixel, c.datePixels) << c.width;
        EXPECT_EQ(g.left[0], c.twipsPerPixel);
        EXPECT_EQ(g.left[4], c.twipsPerPixel + 4 * (g.colWidth + c.twipsPerPixel));
    }
}

TEST_F(LineGridTest, ANewFormHasSixLinesAtFullWidth)
{
    frmClaim& f = openClaim();
    EXPECT_EQ(f.lVisibleRows, 6);
    EXPECT_EQ(f.iLineCount, 6);
    EXPECT_TRUE(f.FlatScrollBar1->isHidden());
    EXPECT_EQ(shownLines(f), (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(f.txtServiceCode[0].Width(), 97 * 15);
    EXPECT_EQ(f.txtServiceDate[5].Width(), 111 * 15);
    // The fee is the fourth column: one border pixel, then three columns of 97 pixels plus their
    // separators, 15 + 3 * 1470 = 4425 twips.
    EXPECT_EQ(f.txtFee[3].Left(), 15 + 3 * 98 * 15);
    EXPECT_EQ(f.txtServiceCode[5].Top() + f.txtServiceCode[5].Height() + 15, kGridFrameHeight);
    EXPECT_EQ(LeftTwips(*f.lblFeeTotal), frmClaim::kGridLeft + f.txtFee[0].Left() - 30);
    EXPECT_EQ(f.txtNumServ[2].MaxLength(), 6);
    EXPECT_EQ(f.txtFee[2].MaxLength(), 12);
    EXPECT_TRUE(f.txtDiagCode[4].HasPullDown());
    EXPECT_FALSE(f.txtNumServ[4].HasPullDown());
}

TEST_F(LineGridTest, AddingALineShowsTheBarAndScrollsToTheNewLine)
{
    frmClaim& f = openClaim();
    f.AddLine(false);
    EXPECT_EQ(f.iLineCount, 7);
    EXPECT_FALSE(f.FlatScrollBar1->isHidden());
    EXPECT_EQ(f.FlatScrollBar1->minimum(), 0);
    // The bar's range is the number of lines that do not fit: 7 - 6 = 1 here, and 2 once there are
    // eight.
    EXPECT_EQ(f.FlatScrollBar1->maximum(), 1);
    EXPECT_EQ(f.lColWidth, 94 * 15);
    EXPECT_EQ(f.txtServiceDate[6].Width(), 104 * 15);
    EXPECT_EQ(f.txtServiceDate[0].Width(), 104 * 15);
    EXPECT_EQ(shownLines(f), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(f.lFirstLine, 1);

    // Kept in place: the view and the bar stay, the new line waits hidden.
    f.AddLine(true);
    EXPECT_EQ(f.iLineCount, 8);
    EXPECT_EQ(f.FlatScrollBar1->value(), 1);
    EXPECT_EQ(f.FlatScrollBar1->maximum(), 2);
    EXPECT_EQ(shownLines(f), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(f.txtServiceCode[7].isHidden());

    f.FlatScrollBar1->setValue(0);
    EXPECT_EQ(shownLines(f), (QList<int>{0, 1, 2, 3, 4, 5}));
    f.ScrollGrid(2);
    EXPECT_EQ(shownLines(f), (QList<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(f.fraGrid->updatesEnabled());
    // ScrollToFirstRow moves the current line as well as the view, so later line commands do not
    // act on a line scrolled out of sight.
    f.iCurrentLine = 5;
    f.ScrollToFirstRow();
    EXPECT_EQ(f.lFirstLine, 0);
    EXPECT_EQ(f.iCurrentLine, 0);
}

TEST_F(LineGridTest, ScrollingFailureIsReportedAndTheFrameIsPaintedAgain)
{
    frmClaim& f = openClaim();
    // With six lines the view cannot start at 3. The failed scroll has to leave lFirstLine at 0
    // and switch updates back on, or the frame would stay frozen on screen.
    f.ScrollGrid(3);  // lines 6 to 8 do not exist
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().details, "ScrollGrid To 3");
    errors.clear();
    EXPECT_EQ(f.lFirstLine, 0);
    EXPECT_TRUE(f.fraGrid->updatesEnabled());
}

TEST_F(LineGridTest, CopyAndClearCarryEveryValueOfALine)
{
    frmClaim& f = openClaim();
    fillLine(f, 1, "A007A");
    // The target line comes first, the source second. Tags travel apart from the text: the fee
    // shows 10.00 while its tag holds 10.
    f.CopyLine(3, 1);
    EXPECT_EQ(line(f, 3), "A007A|DA007A|1|10.00|2026/12/01");
    EXPECT_EQ(f.txtDiagCode[3].ToolTipText(), "about A007A");
    EXPECT_EQ(f.txtNumServ[3].Tag(), "1");
    EXPECT_EQ(f.txtFee[3].Tag(), "10");
    f.ClearLine(1);
    EXPECT_EQ(line(f, 1), "||||");
    EXPECT_EQ(f.txtDiagCode[1].ToolTipText(), "");
    EXPECT_EQ(f.txtFee[1].Tag(), "");
    EXPECT_TRUE(f.IsLineEmpty(1));
    f.txtFee[1].SetText("   ");
    f.txtServiceDate[1].SetText(" ");
    EXPECT_TRUE(f.IsLineEmpty(1));
    // Blanks alone count as empty, but a zero is a value.
    f.txtFee[1].SetText(" 0 ");
    EXPECT_FALSE(f.IsLineEmpty(1));
}

TEST_F(LineGridTest, InsertAndDelete)
{
    struct Case {
        const char* name;
        int filled;      // lines filled with A000, A001, ...
        int current;
        bool insert;     // else Shift+Delete
        QStringList codes;
        int lines, firstLine, currentAfter;
        bool bar;
    };
    // An insert pushes lines down and uses up an empty last line before it adds one: five filled
    // lines stay at six, six filled lines become seven. A delete removes a line only above six; at
    // six, the last line is emptied instead. Deleting the last of eight moves the current line
    // from 7 to 6.
    const Case cases[] = {
        {"insert into empty lines", 0, 2, true, {"", "", "", "", "", ""}, 6, 0, 2, false},
        {"insert on line 2 of 5", 5, 2, true, {"A000", "A001", "", "A002", "A003", "A004"}, 6, 0, 2, false},
        {"insert with 6 filled adds a line", 6, 2, true,
         {"A000", "A001", "", "A002", "A003", "A004", "A005"}, 7, 0, 2, true},
        {"insert below the last filled", 3, 4, true, {"A000", "A001", "A002", "", "", ""}, 6, 0, 4, false},
        {"delete line 1 of 6", 6, 1, false, {"A000", "A002", "A003", "A004", "A005", ""}, 6, 0, 1, false},
        {"delete with 7 lines", 7, 3, false, {"A000", "A001", "A002", "A004", "A005", "A006"}, 6, 0, 3, false},
        {"delete the last of 8", 8, 7, false,
         {"A000", "A001", "A002", "A003", "A004", "A005", "A006"}, 7, 1, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmClaim& f = openFilled(c.filled);
        f.iCurrentLine = short(c.current);
        const long firstBefore = f.lFirstLine;
        if (c.insert)
            f.InsertLine();
        else
            f.DeleteLine();
        EXPECT_EQ(codes(f), c.codes);
        EXPECT_EQ(f.iLineCount, c.lines);
        // An insert must not scroll, even when it adds a line, so the view is compared with its
        // start before the call.
        EXPECT_EQ(f.lFirstLine, c.insert ? firstBefore : c.firstLine);
        EXPECT_EQ(f.iCurrentLine, c.currentAfter);
        EXPECT_EQ(!f.FlatScrollBar1->isHidden(), c.bar);
        EXPECT_EQ(f.lColWidth, (c.bar ? 94 : 97) * 15);
        if (!c.insert) {
            EXPECT_EQ(f.focusWidget(), f.txtServiceCode[f.iCurrentLine].textBox());
        }
        f.ClearPage();
        f.Unload();
        // Qt destroys a widget passed to deleteLater only when its DeferredDelete event is
        // delivered. No event loop runs between the cases, so the events are sent here, before the
        // next form opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(LineGridTest, DeletingWhileTheViewShowsTheEndMovesItUpOneLine)
{
    frmClaim& f = openFilled(9);
    f.ScrollGrid(3);
    ASSERT_EQ(shownLines(f), (QList<int>{3, 4, 5, 6, 7, 8}));
    f.iCurrentLine = 4;
    f.DeleteLine();
    EXPECT_EQ(f.iLineCount, 8);
    EXPECT_EQ(shownLines(f), (QList<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(f.FlatScrollBar1->maximum(), 2);
    EXPECT_EQ(f.txtServiceCode[4].Text(), "A005");
    EXPECT_FALSE(f.txtServiceCode.Contains(8));
}

TEST_F(LineGridTest, TheResetAfterTenLinesLeavesSixEmptyLinesAtFullWidth)
{
    frmClaim& f = openFilled(10);
    ASSERT_EQ(f.iLineCount, 10);
    f.lblFeeTotal->setText("$100.00");
    f.ClearPage();
    EXPECT_EQ(f.iLineCount, 6);
    EXPECT_EQ(shownLines(f), (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(f.FlatScrollBar1->isHidden());
    EXPECT_EQ(f.lColWidth, 97 * 15);
    EXPECT_EQ(f.txtServiceDate[5].Width(), 111 * 15);
    EXPECT_EQ(codes(f), QStringList(6, QString()));
    EXPECT_EQ(f.lblFeeTotal->text(), "");
    // The grid grows again from there.
    f.AddLine(false);
    EXPECT_EQ(shownLines(f), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(LineGridTest, AFocusedCellBecomesTheCurrentLineAndClosesThePickLists)
{
    frmClaim& f = openClaim();
    // The lists are opened by hand first, so that hiding them can only come from the focus change.
    f.lstQuickCodes->show();
    f.fraServCode->show();
    f.txtNumServ[3].SetFocus();
    EXPECT_EQ(f.iCurrentLine, 3);
    EXPECT_TRUE(f.lstQuickCodes->isHidden());
    EXPECT_TRUE(f.fraServCode->isHidden());
    f.lstDiagCodes->show();
    f.txtHealthNum->SetFocus();
    EXPECT_TRUE(f.lstDiagCodes->isHidden());
}

}  // namespace
