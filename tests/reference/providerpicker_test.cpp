/*
 * Checks the provider picker, which lists the rows of the doctors table and returns the ticked
 * ones as a comma-separated text. Tests first insert providers, then let show() pass in the
 * selection mode and a preset and act on the picker while it is modal. Afterwards the chosen
 * identifiers are read from sDoctors and their number from iDoctors. The picker sizes and fills
 * itself when it is loaded, so the rows must be in the table before FormInstance is first called.
 */
#include "reference/frmAppDoctors.h"
#include "tests/reference/CodesFixture.h"

#include <QTest>

namespace {

class ProviderPickerTest : public CodesTest {
protected:
    // Providers 001, 002, ... (or the identifiers given) with names.
    static void addProviders(int n)
    {
        for (int i = 1; i <= n; ++i)
            addProvider(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
    }
    static void addProvider(const QString& id)
    {
        exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values ('%1', 'First%1', 'Last%1')").arg(id));
    }
    // Shows the picker modally; during the showing `work` acts on it.
    frmAppDoctors& show(bool single, const QString& preset, const std::function<void(frmAppDoctors&)>& work)
    {
        frmAppDoctors& picker = FormInstance<frmAppDoctors>();
        // Mode and preset must be set before Show, because the ticks are already in place when
        // `work` runs.
        picker.bSingleSelect = single;
        picker.sDoctors = preset;
        SetModalFormRunner([&work](Form& window) { work(static_cast<frmAppDoctors&>(window)); });
        picker.Show(vbModal);
        // The runner refers to `work`, which belongs to the caller, so it is removed before
        // returning. The picker stays loaded, which lets the caller read its results.
        SetModalFormRunner(nullptr);
        return picker;
    }
    static QList<int> ticked(const frmAppDoctors& p)
    {
        QList<int> lines;
        for (int line = 0; line < p.LineCount(); ++line)
            if (p.IsTicked(line))
                lines << line;
        return lines;
    }
    static void press(frmAppDoctors& p, const QString& keys) { QTest::keyClicks(&p, keys); }
};

TEST_F(ProviderPickerTest, SizesItselfToTheProviders)
{
    struct Case {
        int providers, width;
        bool scrollBar;
        int scrollMax;
    };
    // Up to ten lines fit without a scroll bar. With twelve the window grows by 240 twips, from
    // 3645 to 3885, and the bar runs to 12 - 10 = 2.
    for (const Case c : {Case{3, 3645, false, 0}, Case{10, 3645, false, 0}, Case{12, 3885, true, 2}}) {
        exec("Delete From doctors");
        addProviders(c.providers);
        frmAppDoctors& p = FormInstance<frmAppDoctors>();
        EXPECT_EQ(p.LineCount(), c.providers);
        EXPECT_EQ(p.Width(), c.width) << c.providers;
        EXPECT_EQ(p.vsMain.isVisibleTo(&p), c.scrollBar) << c.providers;
        if (c.scrollBar) {
            EXPECT_EQ(p.vsMain.maximum(), c.scrollMax);
            EXPECT_EQ(p.vsMain.pageStep(), 10);
            // The visible frame has room for ten lines of 360 twips and 15 more.
            EXPECT_EQ(PixelsToTwips(p.fraBorder.height()), 360 * 10 + 15);
            p.vsMain.setValue(2);
            // Scrolling moves the inner frame up by 360 twips a line: 2 * 360 = 720.
            EXPECT_EQ(PixelsToTwips(p.fraMain.y()), -720) << "line 2 is the top visible line";
        }
        EXPECT_EQ(PixelsToTwips(p.fraMain.height()), 375 * c.providers);
        EXPECT_EQ(p.lblDoctorID[0].text(), QStringLiteral("001"));
        EXPECT_EQ(p.lblDocName[0].text(), QStringLiteral("First001 Last001"));
        EXPECT_EQ(p.iHighlighted, 0);
        // Unloading makes the next pass build a new picker from the new rows; a loaded one would
        // keep its old lines.
        UnloadForm<frmAppDoctors>();
    }
}

TEST_F(ProviderPickerTest, MultipleChoiceStartsFromThePresetAndOkReturnsTheTickedLines)
{
    addProviders(6);
    // The preset may have a space after the comma; the returned text has none.
    frmAppDoctors& p = show(false, QStringLiteral("002, 005"), [](frmAppDoctors& w) {
        EXPECT_EQ(ticked(w), (QList<int>{1, 4}));
        w.cmdOK.click();
    });
    EXPECT_EQ(p.sDoctors, QStringLiteral("002,005"));
    EXPECT_EQ(p.iDoctors, 2);

    show(false, QStringLiteral("002,005"), [](frmAppDoctors& w) {
        press(w, QStringLiteral("ab"));  // a ticks 001, b unticks 002
        w.cmdOK.click();
    });
    // This second showing uses the same loaded form, so `p` sees its result too.
    EXPECT_EQ(p.sDoctors, QStringLiteral("001,005"));
}

TEST_F(ProviderPickerTest, CancelLeavesThePresetAndNoCount)
{
    addProviders(6);
    frmAppDoctors& p = show(false, QStringLiteral("002,005"), [](frmAppDoctors& w) {
        press(w, QStringLiteral("c"));
        w.cmdCancel.click();
    });
    EXPECT_EQ(p.sDoctors, QStringLiteral("002,005"));
    // After Cancel the untouched preset could pass for a choice; the count of 0 tells the two
    // apart.
    EXPECT_EQ(p.iDoctors, 0);
}

TEST_F(ProviderPickerTest, ThePresetMatchesWholeIdentifiers)
{
    // In text order these are 1, 12, 2. A plain search for each identifier inside "12" would tick
    // all three lines.
    for (const char* id : {"1", "12", "2"})
        addProvider(QString::fromLatin1(id));
    show(false, QStringLiteral("12"), [](frmAppDoctors& w) {
        EXPECT_EQ(w.lblDoctorID[1].text(), QStringLiteral("12"));
        EXPECT_EQ(ticked(w), QList<int>{1});
        w.cmdOK.click();
    });
}

TEST_F(ProviderPickerTest, SingleChoiceKeepsAtMostOneLine)
{
    addProviders(3);
    // Two preset identifiers in single mode: ticking 003 takes the tick from 001. Toggling the
    // ticked line again clears it, so an empty choice is possible here too.
    frmAppDoctors& p = show(true, QStringLiteral("001,003"), [](frmAppDoctors& w) {
        EXPECT_EQ(ticked(w), QList<int>{2}) << "the last preset line stays";
        w.ToggleLine(0);
        w.ToggleLine(1);
        EXPECT_EQ(ticked(w), QList<int>{1});
        w.ToggleLine(1);
        EXPECT_TRUE(ticked(w).isEmpty());
        w.cmdOK.click();
    });
    EXPECT_EQ(p.iDoctors, 0);
    EXPECT_EQ(p.sDoctors, QString());
}

TEST_F(ProviderPickerTest, LettersTickTheFirst26LinesOnly)
{
    addProviders(28);
    frmAppDoctors& p = FormInstance<frmAppDoctors>();
    EXPECT_EQ(p.lblShortCut[0].text(), QStringLiteral("&A"));
    EXPECT_EQ(p.lblShortCut[25].text(), QStringLiteral("&Z"));
    EXPECT_TRUE(p.lblShortCut[26].text().isEmpty());
    EXPECT_TRUE(p.lblShortCut[27].text().isEmpty());
    show(false, QString(), [](frmAppDoctors& w) {
        QTest::keyClick(&w, 'A', Qt::ShiftModifier);
        EXPECT_TRUE(ticked(w).isEmpty()) << "capitals do nothing";
        press(w, QStringLiteral("z"));
        EXPECT_EQ(ticked(w), QList<int>{25});
        EXPECT_EQ(w.iHighlighted, 25);
        // The z takes back the tick set above and the digit does nothing.
        press(w, QStringLiteral("z1"));
        EXPECT_TRUE(ticked(w).isEmpty());
        w.cmdOK.click();
    });
}

TEST_F(ProviderPickerTest, ArrowsOnOkMoveTheHighlightRoundTheList)
{
    addProviders(3);
    show(false, QString(), [](frmAppDoctors& w) {
        // Focus goes to a control only in the active window, so the picker is activated before OK
        // is focused.
        QApplication::setActiveWindow(&w);
        w.cmdOK.setFocus();
        ASSERT_TRUE(w.cmdOK.hasFocus());
        QTest::keyClick(&w.cmdOK, Qt::Key_Up);
        EXPECT_EQ(w.iHighlighted, 2);
        QTest::keyClick(&w.cmdOK, Qt::Key_Down);
        EXPECT_EQ(w.iHighlighted, 0);
        EXPECT_TRUE(ticked(w).isEmpty());
        w.cmdCancel.click();
    });
}

TEST_F(ProviderPickerTest, ClicksToggleLinesAndDoubleClicksActAsTheirPartsSay)
{
    addProviders(3);
    show(false, QString(), [](frmAppDoctors& w) {
        QTest::mouseClick(&w.lblDocName[1], Qt::LeftButton);
        EXPECT_EQ(ticked(w), QList<int>{1});
        // A double-click's first press is a click: the background toggles
        // once, the other parts twice.
        const auto doubleClick = [](QWidget* part) {
            QTest::mouseClick(part, Qt::LeftButton);
            QTest::mouseDClick(part, Qt::LeftButton);
        };
        doubleClick(&w.lblSelect[2]);
        EXPECT_EQ(ticked(w), (QList<int>{1, 2}));
        EXPECT_EQ(w.iHighlighted, 2);
        doubleClick(&w.lblDoctorID[0]);
        EXPECT_EQ(ticked(w), (QList<int>{1, 2}));
        w.cmdOK.click();
    });
}

TEST_F(ProviderPickerTest, NoProviderKeepsTheDesignedSize)
{
    frmAppDoctors& p = FormInstance<frmAppDoctors>();
    EXPECT_EQ(p.LineCount(), 0);
    EXPECT_EQ(p.Width(), 3645);
    // A preset that names no listed provider is dropped: OK returns an empty text, not the 001
    // passed in.
    show(false, QStringLiteral("001"), [](frmAppDoctors& w) { w.cmdOK.click(); });
    EXPECT_EQ(p.iDoctors, 0);
    EXPECT_EQ(p.sDoctors, QString());
}

}  // namespace
