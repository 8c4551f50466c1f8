#include "claims/history/frmClaimTypes.h"
#include "core/WindowLook.h"
#include "core/controls/CoolBox.h"
#include "core/controls/VbColor.h"
#include "tests/claims/HistoryFixture.h"

#include <QMouseEvent>
#include <QTest>
#include <functional>

namespace {

class ClaimTypesTest : public HistoryTest {
protected:
    frmClaimTypes& picker() { return FormInstance<frmClaimTypes>(); }
    // Opens the picker from box; during the showing `work` acts on it.
    bool prepare(CoolBox& box, const std::function<void(frmClaimTypes&)>& work, int x = 0, int y = 0)
    {
        // The runner takes the place of the modal loop, so Prepare returns as soon as work has
        // run. It holds work by reference and is therefore removed again before this function
        // returns.
        SetModalFormRunner([&work](Form& window) { work(static_cast<frmClaimTypes&>(window)); });
        const bool ok = picker().Prepare(box, x, y);
        SetModalFormRunner(nullptr);
        return ok;
    }
    // Exactly these lines checked, by the toggle rules.
    static void mark(frmClaimTypes& p, const QList<int>& lines)
    {
        p.ToggleItemLine(0);  // clears every type
        for (int line : lines)
            p.ToggleItemLine(line);
        if (!lines.contains(0) && !lines.isEmpty()) {
            // A fatal assertion leaves only this helper, not the test that called it.
            ASSERT_FALSE(p.IsChecked(0));
        }
    }
    static QList<int> checked(const frmClaimTypes& p)
    {
        QList<int> lines;
        for (int line = 0; line < frmClaimTypes::kLines; ++line)
            if (p.IsChecked(line))
                lines << line;
        return lines;
    }
    CoolBox box{nullptr, QStringLiteral("txtClaimType")};
    CoolBox other{nullptr, QStringLiteral("txtClaimType1")};
};

TEST_F(ClaimTypesTest, OkWritesTheChosenTypesAndTheirConditionIntoTheBox)
{
    struct Case {
        QList<int> lines;
        const char* text;
        const char* tag;
    };
    // The lines are in the order they are checked, the texts in the order of the picker's lines:
    // {6, 2, 1, 3, 5, 4} still begins with HCP - P. An empty tag means no restriction by type.
    const Case cases[] = {
        {{0}, "All Claims", ""},
        {{3}, "RMB", "(PayProg='RMB' )"},
        {{4, 5}, "WCB,Direct", "(PayProg='WCB' Or PayProg='Direct' )"},
        {{1, 3}, "HCP - P,RMB", "(PayProg='HCP - P' Or PayProg='RMB' )"},
        {{6, 2, 1, 3, 5, 4}, "HCP - P,HCP - S,RMB,WCB,Direct,Third Party",
         "(PayProg='HCP - P' Or PayProg='HCP - S' Or PayProg='RMB' Or PayProg='WCB' Or PayProg='Direct' Or "
         "PayProg='Third Party' )"},
    };
    for (const Case& c : cases) {
        // Both properties start with a marker, so a box that OK failed to write would show up,
        // even where the expected tag is empty.
        box.SetText(QStringLiteral("before"));
        box.SetTag(QStringLiteral("before"));
        EXPECT_TRUE(prepare(box, [&c](frmClaimTypes& p) {
            mark(p, c.lines);
            p.cmdOK.click();
        }));
        EXPECT_EQ(box.Text(), QLatin1String(c.text));
        EXPECT_EQ(box.Tag(), QLatin1String(c.tag));
        EXPECT_EQ(box.SelStart(), 0);
        // iItems counts the checked types only, so All Claims gives 0 and the last case gives 6.
        EXPECT_EQ(picker().iItems, c.lines == QList<int>{0} ? 0 : c.lines.size());
    }
    // Nothing checked at all means all claims too.
    EXPECT_TRUE(prepare(box, [](frmClaimTypes& p) {
        mark(p, {1});
        p.ToggleItemLine(1);  // unchecks the last type
        ASSERT_TRUE(checked(p).isEmpty()) << "no line falls back to All Claims";
        p.cmdOK.click();
    }));
    EXPECT_EQ(box.Text(), QStringLiteral("All Claims"));
    EXPECT_EQ(box.Tag(), QString());
}

TEST_F(ClaimTypesTest, CheckingATypeClearsAllClaimsAndBack)
{
    // The picker is not shown here; toggling works on the marks without an opening.
    frmClaimTypes& p = picker();
    EXPECT_TRUE(checked(p).isEmpty()) << "the first opening has no marks";
    EXPECT_EQ(p.Highlighted(), 0);
    p.ToggleItemLine(0);
    EXPECT_EQ(checked(p), QList<int>{0});
    p.ToggleItemLine(0);
    EXPECT_EQ(checked(p), QList<int>{0}) << "a checked All Claims stays checked";
    p.ToggleItemLine(6);
    p.ToggleItemLine(2);
    EXPECT_EQ(checked(p), (QList<int>{2, 6}));
    p.ToggleItemLine(2);
    EXPECT_EQ(checked(p), QList<int>{6});
    p.ToggleItemLine(0);
    EXPECT_EQ(checked(p), QList<int>{0});
    // The mark is also kept as "1" or "0" in the label's Tag property, and the picture has to
    // agree with it.
    EXPECT_EQ(p.lblSelect[0].property("Tag").toString(), QStringLiteral("1"));
    EXPECT_EQ(p.lblSelect[6].property("Tag").toString(), QStringLiteral("0"));
    EXPECT_EQ(p.imgCheckmark[0].pixmap().toImage(), CheckMarkPicture(true).toImage());
    EXPECT_EQ(p.imgCheckmark[6].pixmap().toImage(), CheckMarkPicture(false).toImage());
}

TEST_F(ClaimTypesTest, CancelKeepsTheBoxButTheMarksAreSharedByEveryBox)
{
    ASSERT_TRUE(prepare(box, [](frmClaimTypes& p) {
        mark(p, {3});
        p.cmdOK.click();
    }));
    EXPECT_FALSE(prepare(box, [](frmClaimTypes& p) {
        p.ToggleItemLine(4);
        p.cmdCancel.click();
    }));
    EXPECT_EQ(box.Text(), QStringLiteral("RMB"));
    EXPECT_EQ(box.Tag(), QStringLiteral("(PayProg='RMB' )"));
    // Another box opens the same picker with the marks as they were left.
    EXPECT_TRUE(prepare(other, [](frmClaimTypes& p) {
        EXPECT_EQ(checked(p), (QList<int>{3, 4}));
        p.cmdOK.click();
    }));
    EXPECT_EQ(other.Text(), QStringLiteral("RMB,WCB"));
    EXPECT_EQ(box.Text(), QStringLiteral("RMB"));
    // Escape is Cancel, Enter is OK.
    EXPECT_FALSE(prepare(box, [](frmClaimTypes& p) { QTest::keyClick(&p, Qt::Key_Escape); }));
    EXPECT_EQ(box.Text(), QStringLiteral("RMB"));
    // Enter writes the current marks, so the first box now receives the WCB that was checked
    // before the earlier Cancel.
    EXPECT_TRUE(prepare(box, [](frmClaimTypes& p) { QTest::keyClick(&p, Qt::Key_Return); }));
    EXPECT_EQ(box.Text(), QStringLiteral("RMB,WCB"));
    EXPECT_TRUE(IsLoaded<frmClaimTypes>()) << "closing only hides the one picker";
}

TEST_F(ClaimTypesTest, AnOpeningThatEndsWithoutOkLeavesTheBox)
{
    box.SetText(QStringLiteral("RMB"));
    // Hiding the window uses neither button, and Prepare must then report false as it does for
    // Cancel.
    EXPECT_FALSE(prepare(box, [](frmClaimTypes& p) { p.Hide(); }));
    EXPECT_EQ(box.Text(), QStringLiteral("RMB"));
}

TEST_F(ClaimTypesTest, ALetterTypedIntoABoxChoosesOneTypeAndLeavesTheMarks)
{
    struct Case {
        short key;
        bool matched;
        const char* text;
        const char* tag;
    };
    // Upper and lower case both match here. The condition of a single typed choice has no
    // parentheses, unlike the one OK writes. An ampersand must not match, although the shortcut
    // captions contain one, as in "&T".
    const Case cases[] = {
        {'r', true, "RMB", "PayProg='RMB'"},
        {'R', true, "RMB", "PayProg='RMB'"},
        {'t', true, "Third Party", "PayProg='Third Party'"},
        {'s', true, "HCP - S", "PayProg='HCP - S'"},
        {'a', true, "All Claims", ""},
        {'x', false, "before", "before"},
        {'5', false, "before", "before"},
        {13, false, "before", "before"},
        {'&', false, "before", "before"},
    };
    frmClaimTypes& p = picker();
    // A mark set beforehand shows at the end that Key changes neither the marks nor the window's
    // visibility.
    p.ToggleItemLine(5);
    for (const Case& c : cases) {
        box.SetText(QStringLiteral("before"));
        box.SetTag(QStringLiteral("before"));
        EXPECT_EQ(p.Key(box, c.key), c.matched) << c.key;
        EXPECT_EQ(box.Text(), QLatin1String(c.text)) << c.key;
        EXPECT_EQ(box.Tag(), QLatin1String(c.tag)) << c.key;
    }
    EXPECT_EQ(checked(p), QList<int>{5});
    EXPECT_FALSE(p.isVisible());
}

TEST_F(ClaimTypesTest, LowerCaseLettersInsideThePickerToggleTheirLine)
{
    EXPECT_TRUE(prepare(box, [](frmClaimTypes& p) {
        // Inside the picker a capital letter and a digit do nothing, whereas Key accepts capitals.
        QTest::keyClicks(&p, QStringLiteral("H1"));
        EXPECT_TRUE(checked(p).isEmpty());
        QTest::keyClicks(&p, QStringLiteral("h"));
        EXPECT_EQ(checked(p), QList<int>{1});
        EXPECT_EQ(p.Highlighted(), 1);
        QTest::keyClicks(&p, QStringLiteral("wh"));
        EXPECT_EQ(checked(p), QList<int>{4});
        EXPECT_EQ(p.Highlighted(), 1);
        p.cmdOK.click();
    }));
    EXPECT_EQ(box.Text(), QStringLiteral("WCB"));
}

TEST_F(ClaimTypesTest, MouseOnALine)
{
    frmClaimTypes& p = picker();
    p.Show();
    QTest::mouseClick(&p.lblItem[2], Qt::LeftButton);
    EXPECT_EQ(checked(p), QList<int>{2});
    QTest::mouseClick(&p.imgCheckmark[3], Qt::LeftButton);
    EXPECT_EQ(checked(p), (QList<int>{2, 3}));
    // A double-click's first press is a click: a label toggles twice, the
    // box once and is highlighted.
    const auto doubleClick = [](QWidget* part) {
        QTest::mouseClick(part, Qt::LeftButton);
        QTest::mouseDClick(part, Qt::LeftButton);
    };
    doubleClick(&p.lblShortCut[4]);
    EXPECT_EQ(checked(p), (QList<int>{2, 3}));
    doubleClick(&p.lblSelect[5]);
    EXPECT_EQ(checked(p), (QList<int>{2, 3, 5}));
    EXPECT_EQ(p.Highlighted(), 5);
    const auto moveOver = [](QWidget* part) {
        // The move is built by hand and sent straight to the widget, with no button down, so the
        // test does not depend on the real pointer.
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), part->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(part, &move);
    };
    moveOver(&p.imgCheckmark[2]);
    EXPECT_EQ(p.Highlighted(), 5) << "the picture does not highlight";
    moveOver(&p.lblItem[6]);
    EXPECT_EQ(p.Highlighted(), 6);
    EXPECT_EQ(p.lblSelect[6].palette().color(QPalette::Window), VbColorToQColor(gFocusColor));
    EXPECT_EQ(p.lblSelect[5].palette().color(QPalette::Window), VbColorToQColor(gFieldColor));
    p.Hide();
}

TEST_F(ClaimTypesTest, LinesAndButtonsSitWhereTheLayoutPutsThem)
{
    frmClaimTypes& p = picker();
    EXPECT_EQ(p.Width(), 2535);
    // From the top: a margin of 120, six steps of 360, the last line's 375, a gap of 120, the
    // button's 345 and a margin of 120, together 3240 twips.
    EXPECT_EQ(p.Height(), 120 + 360 * 6 + 375 + 120 + 345 + 120);
    for (int line = 0; line < frmClaimTypes::kLines; ++line) {
        EXPECT_EQ(TopTwips(p.lblSelect[line]), 120 + 360 * line);
        // At 15 twips to the pixel, 82 twips come to 5 whole pixels, which read back as 75.
        EXPECT_EQ(TopTwips(p.lblItem[line]), 120 + 360 * line + 75) << "82 twips, at whole pixels";
    }
    EXPECT_EQ(p.lblItem[6].text(), QStringLiteral("Third Party"));
    EXPECT_EQ(p.lblShortCut[6].text(), QStringLiteral("&T"));
    EXPECT_EQ(TopTwips(p.cmdOK), 120 + 360 * 6 + 375 + 120);
    EXPECT_EQ(LeftTwips(p.cmdCancel), 1290);

    // Just under the box, from the place of the box's container.
    box.Move(600, 900, 2055, 285);
    // The last two arguments of prepare are the container's offset. The picker's left is 600 +
    // 1500 = 2100 and its top 900 + 285 + 3000 = 4185, the 285 being the box's own height.
    prepare(box, [](frmClaimTypes& w) {
        EXPECT_EQ(w.Left(), 600 + 1500);
        EXPECT_EQ(w.Top(), 900 + 285 + 3000);
        w.cmdCancel.click();
    }, 1500, 3000);
}

}  // namespace
