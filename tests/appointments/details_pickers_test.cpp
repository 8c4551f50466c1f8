// The pop-up pickers of the appointment details (quick codes, slot types,
// colours) and the dialog's pull-downs that open them.
#include "tests/appointments/DetailsFixture.h"

#include "appointments/details/frmAppColorPicker.h"
#include "appointments/details/frmAppQuickCode.h"
#include "appointments/details/frmAppTimeSlots.h"
#include "core/controls/VbColor.h"
#include "reference/frmAppDoctors.h"
#include "reference/frmQuickCodes.h"

namespace {

// Fixture for the pickers. A picker takes its starting state from the details dialog or from a
// field set on it, runs modally, and leaves its result in its own fields for the pull-down to copy
// back. Since a modal form would wait for a user, tests install a runner that drives the window
// instead; the helpers here do that and read the picker's lines.
class PickerTest : public AppDetailsTest {
protected:
    // The runner is cleared first, since it may refer to variables of a test that has ended. The
    // pickers are then unloaded before the base TearDown, so a test that stops early leaves no
    // picker for the next one.
    void TearDown() override
    {
        SetModalFormRunner(nullptr);
        UnloadForm<frmAppQuickCode>();
        UnloadForm<frmAppTimeSlots>();
        UnloadForm<frmAppColorPicker>();
        UnloadForm<frmAppDoctors>();
        AppDetailsTest::TearDown();
    }
    // A null colour or description is stored as NULL, which lets tests cover codes without a
    // colour of their own or without text.
    static void addQuickCode(const QString& code, const QVariant& length, const QVariant& colour = QVariant(),
                             const QVariant& description = QStringLiteral("Visit"))
    {
        exec(QStringLiteral("Insert Into quickservcodes (QuickCode, Description, Colour, Length) Values (?, ?, ?, ?)"),
             {code, description, colour, length});
    }
    // The details dialog holding provider `doctor`.
    static frmAppDetails& detailsFor(const QString& doctor)
    {
        // The dialog is loaded but no appointment is opened; the pickers need just the provider
        // box.
        frmAppDetails& f = FormInstance<frmAppDetails>();
        f.txtFields[frmAppDetails::boxDoctorID].SetText(doctor);
        return f;
    }
    static QStringList codes(const frmAppQuickCode& p)
    {
        // Goes by LineCount(), which is 1 even for an empty table, so "no codes" comes back as a
        // list with one empty string, not as an empty list.
        QStringList shown;
        for (int line = 0; line < p.LineCount(); ++line)
            shown << p.lblDoctorID[line].text();
        return shown;
    }
    // Returns zero-based line numbers in ascending order, whatever order the lines were ticked in.
    static QList<int> ticked(const frmAppQuickCode& p)
    {
        QList<int> lines;
        for (int line = 0; line < p.LineCount(); ++line)
            if (p.IsTicked(line))
                lines << line;
        return lines;
    }
    // Runs `work` inside the form's modal Show. The window is made active first, because keyboard
    // focus and key events depend on it. The cast is unchecked, so F must be the type of the form
    // being shown. When this returns, the form's result fields can be read.
    template <class F>
    static void runModal(F& form, const std::function<void(F&)>& work)
    {
        SetModalFormRunner([&work](Form& window) {
            QApplication::setActiveWindow(&window);
            work(static_cast<F&>(window));
        });
        form.Show(vbModal);
        SetModalFormRunner(nullptr);
    }
};

// --- quick codes ----------------------------------------------------------------------------

TEST_F(PickerTest, QuickCodesAreThoseOfTheProvidersFirstTwoCharacters)
{
    // Inserted out of order, so the expected list also shows that the picker sorts by code.
    for (const char* code : {"DRA", "DR2", "DR1", "D", "DX1", "ABC"})
        addQuickCode(QLatin1String(code), 10);
    struct Case {
        const char* doctor;
        QStringList listed;
    };
    // The first two characters must match as a whole: DRX lists the DR codes, but provider D lists
    // just the code D and not DR1 or DX1. An empty or unmatched provider gets one blank line.
    for (const Case& c : {Case{"DRX", {"DR1", "DR2", "DRA"}}, Case{"D", {"D"}}, Case{"", {""}}, Case{"ZZ", {""}}}) {
        detailsFor(QLatin1String(c.doctor));
        frmAppQuickCode& p = FormInstance<frmAppQuickCode>();
        EXPECT_EQ(codes(p), c.listed) << c.doctor;
        EXPECT_EQ(p.iHighlighted, 0);
        UnloadForm<frmAppQuickCode>();
        // Both go: the picker so that it reads the codes again, the dialog because it holds the
        // provider.
        UnloadForm<frmAppDetails>();
    }
}

TEST_F(PickerTest, QuickCodePickerSizesItselfToTheCodes)
{
    // The window is 360 twips a line plus 720, up to ten lines. From the eleventh on the height
    // stays and the window is 240 wider for the scroll bar, whose maximum is the number of lines
    // out of view: 27 - 10 = 17. An empty table has a size of its own.
    struct Case {
        int codes, width, height;
        bool scrollBar;
        int scrollMax;
    };
    for (const Case c : {Case{0, 4845, 1095, false, 0}, Case{10, 4645, 360 * 10 + 720, false, 0},
                         Case{11, 4885, 360 * 10 + 720, true, 1}, Case{27, 4885, 360 * 10 + 720, true, 17}}) {
        exec(QStringLiteral("Delete From quickservcodes"));
        // Two digits with a leading zero, DR00 to DR26, keep the sorted order equal to the
        // counting order.
        for (int i = 0; i < c.codes; ++i)
            addQuickCode(QStringLiteral("DR%1").arg(i, 2, 10, QLatin1Char('0')), 5);
        detailsFor(QStringLiteral("DR1"));
        frmAppQuickCode& p = FormInstance<frmAppQuickCode>();
        EXPECT_EQ(p.LineCount(), std::max(c.codes, 1)) << c.codes;
        // The nearest whole pixel of the designed twips.
        EXPECT_EQ(p.Width(), PixelsToTwips(TwipsToPixels(c.width))) << c.codes;
        // The expectation takes the same round trip as the window. At 15 twips a pixel, 4320 is
        // exactly 288 pixels, whereas the width 4645 is 309.67, becomes 310 and comes back as
        // 4650.
        EXPECT_EQ(p.Height(), PixelsToTwips(TwipsToPixels(c.height))) << c.codes;
        // The picker is not shown here, so isVisible() would be false in any case; isVisibleTo()
        // tells whether the bar would appear along with its form.
        EXPECT_EQ(p.vsMain.isVisibleTo(&p), c.scrollBar) << c.codes;
        if (c.scrollBar) {
            EXPECT_EQ(p.vsMain.maximum(), c.scrollMax);
        }
        if (c.codes == 27) {
            EXPECT_EQ(p.lblShortCut[25].text(), QStringLiteral("&Z"));
            EXPECT_TRUE(p.lblShortCut[26].text().isEmpty()) << "the 27th code has no letter";
        }
        UnloadForm<frmAppQuickCode>();
        UnloadForm<frmAppDetails>();
    }
}

TEST_F(PickerTest, QuickCodeKeysTickAndMoveTheHighlight)
{
    for (const char* code : {"DR1", "DR2", "DR3"})
        addQuickCode(QLatin1String(code), 10);
    detailsFor(QStringLiteral("DR"));
    frmAppQuickCode& p = FormInstance<frmAppQuickCode>();
    runModal<frmAppQuickCode>(p, [](frmAppQuickCode& w) {
        // The keys below are sent to the OK button, so the picker has to handle letters and arrows
        // while a button has the focus.
        EXPECT_TRUE(w.cmdOK.hasFocus());
        QTest::keyClick(&w.cmdOK, 'a');
        EXPECT_EQ(ticked(w), QList<int>{0});
        // The first line is already ticked, so if the capital worked as a toggle the tick would
        // disappear.
        QTest::keyClick(&w.cmdOK, 'A');
        EXPECT_EQ(ticked(w), QList<int>{0}) << "upper case does nothing";
        QTest::keyClick(&w.cmdOK, Qt::Key_Up);
        EXPECT_EQ(w.iHighlighted, 2) << "from the first line to the last";
        QTest::keyClick(&w.cmdOK, Qt::Key_Down);
        EXPECT_EQ(w.iHighlighted, 0);
        QTest::keyClick(&w.cmdOK, 'z');  // no 26th line
        EXPECT_EQ(ticked(w), QList<int>{0});
        QTest::keyClick(&w.cmdOK, Qt::Key_Escape);
    });
    EXPECT_EQ(p.iDoctors, 0) << "cancelled";
}

TEST_F(PickerTest, TheQuickCodePullDownTakesTheFirstCodeAndTheSummedLength)
{
    addQuickCode(QStringLiteral("DR1"), 10, QString::number(RGB(255, 235, 235)));
    addQuickCode(QStringLiteral("DR12"), 15);
    addQuickCode(QStringLiteral("DR2"), 15, QVariant(), QVariant());
    frmAppDetails& f = detailsFor(QStringLiteral("DR"));
    f.txtFields[frmAppDetails::boxAppLength].SetText(QStringLiteral("30"));
    f.txtFields[frmAppDetails::boxServiceCode].SetText(QStringLiteral("DR12"));
    showModal(f, [](frmAppDetails& w) {
        // Installed from within the dialog's own modal run, so this runner gets the picker that
        // the pull-down opens next.
        SetModalFormRunner([](Form& window) {
            auto& p = static_cast<frmAppQuickCode&>(window);
            EXPECT_EQ(ticked(p), QList<int>{1}) << "whole codes: DR12 is not DR1";
            EXPECT_EQ(p.lblSelect[0].palette().color(QPalette::Window), VbColorToQColor(gFocusColor));
            EXPECT_TRUE(p.lblDocName[2].text().isEmpty()) << "no description";
            // Takes the tick off DR12 and sets DR1 and DR2, so the lengths to add are 10 + 15 = 25
            // and no longer the 15 of DR12.
            p.ToggleLine(1);
            p.ToggleLine(0);
            p.ToggleLine(2);
            p.HighlightLine(1);
            EXPECT_EQ(p.lblSelect[0].palette().color(QPalette::Window), VbColorToQColor(RGB(255, 235, 235)))
                << "its own colour back";
            p.cmdOK.click();
        });
        // The pull-down returns after the picker has closed, so its effects can be checked right
        // away.
        w.txtFields_PullDown(frmAppDetails::boxServiceCode);
        EXPECT_EQ(w.txtFields[frmAppDetails::boxServiceCode].Text(), QStringLiteral("DR1"));
        // The box has room for the first code, and the full choice is kept beside it in
        // sQuickCodes.
        EXPECT_EQ(w.sQuickCodes, QStringLiteral("DR1,DR2"));
        EXPECT_EQ(w.txtFields[frmAppDetails::boxAppLength].Text(), QStringLiteral("25"));
        EXPECT_TRUE(w.txtFields[frmAppDetails::boxAppLength].HasFocusLook());
        // A length that was filled in takes the focus, so the user can correct the sum.
        EXPECT_TRUE(w.bLengthFocus);

        // The next opening shows every code ticked last; Cancel changes nothing.
        SetModalFormRunner([](Form& window) {
            auto& p = static_cast<frmAppQuickCode&>(window);
            EXPECT_EQ(ticked(p), (QList<int>{0, 2}));
            p.cmdCancel.click();
        });
        // Changed from the summed 25 so that a Cancel that wrongly applied the codes again would
        // show.
        w.txtFields[frmAppDetails::boxAppLength].SetText(QStringLiteral("40"));
        w.txtFields_PullDown(frmAppDetails::boxServiceCode);
        EXPECT_EQ(w.txtFields[frmAppDetails::boxServiceCode].Text(), QStringLiteral("DR1"));
        EXPECT_EQ(w.txtFields[frmAppDetails::boxAppLength].Text(), QStringLiteral("40"));
        SetModalFormRunner(nullptr);
        w.cmdCancel.click();
    });
}

TEST_F(PickerTest, LengthsOfZeroKeepTheLengthAndTheEmptyTableEmptiesTheBox)
{
    // With a sum of 0 there is no length to take over, so the 30 must survive and the length box
    // must not get the focus.
    addQuickCode(QStringLiteral("DR5"), 0);
    frmAppDetails& f = detailsFor(QStringLiteral("DR"));
    f.txtFields[frmAppDetails::boxAppLength].SetText(QStringLiteral("30"));
    SetModalFormRunner([](Form& window) {
        auto& p = static_cast<frmAppQuickCode&>(window);
        p.ToggleLine(0);
        p.cmdOK.click();
    });
    f.txtFields_PullDown(frmAppDetails::boxServiceCode);
    EXPECT_EQ(f.txtFields[frmAppDetails::boxServiceCode].Text(), QStringLiteral("DR5"));
    EXPECT_EQ(f.txtFields[frmAppDetails::boxAppLength].Text(), QStringLiteral("30"));
    EXPECT_FALSE(f.bLengthFocus);

    exec(QStringLiteral("Delete From quickservcodes"));
    SetModalFormRunner([](Form& window) {
        auto& p = static_cast<frmAppQuickCode&>(window);
        // The empty table still offers one line. Ticking it and pressing OK is how the user clears
        // the code, which is why the letter a has to work here as well.
        EXPECT_EQ(p.LineCount(), 1);
        EXPECT_TRUE(p.imgCheckmark[0].pixmap().isNull()) << "no picture on the empty line";
        EXPECT_TRUE(ticked(p).isEmpty()) << "the empty line never opens ticked";
        QTest::keyClick(&p.cmdOK, 'a');
        EXPECT_FALSE(p.imgCheckmark[0].pixmap().isNull());
        p.cmdOK.click();
    });
    f.txtFields_PullDown(frmAppDetails::boxServiceCode);
    // The code is emptied while the length stays, as the blank line adds 0. In Qt a null string
    // equals an empty one, so either passes.
    EXPECT_EQ(f.txtFields[frmAppDetails::boxServiceCode].Text(), QString());
    EXPECT_EQ(f.txtFields[frmAppDetails::boxAppLength].Text(), QStringLiteral("30"));
}

// --- slot types -----------------------------------------------------------------------------

class SlotPickerTest : public PickerTest {
protected:
    // Replaces the slot types with a set that skips 3, so row and id part ways: rows 0 to 2 hold
    // the same ids, but row 3 is type 4 and row 4 is type 5. A mix-up of row and id therefore
    // fails the tests.
    void SetUp() override
    {
        PickerTest::SetUp();
        exec(QStringLiteral("Delete From apptimeslots"));
        for (long id : {0, 1, 2, 4, 5})
            addSlotType(id, QStringLiteral("Type %1").arg(id), RGB(0, 0, 10 * id), QStringLiteral("T"));
    }
    static frmAppTimeSlots& openedOn(long current)
    {
        // iTimeSlot works both ways: set before the form is shown it names the row to start on,
        // and after closing it holds the result.
        frmAppTimeSlots& p = FormInstance<frmAppTimeSlots>();
        p.iTimeSlot = current;
        return p;
    }
    // Sends the key to whatever has the focus, as a real key press would go. It needs an active
    // window with a focused widget, which runModal provides.
    static void up(frmAppTimeSlots& p)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        (void)p;
    }
};

TEST_F(SlotPickerTest, OpensOnTheCurrentTypeOrTheLastRow)
{
    struct Case {
        long current;
        int row;
    };
    // Type 9 is not in the table, so the picker falls back to the last row, and OK then gives that
    // row's type 5 and not the 9 it was opened with.
    for (const Case c : {Case{4, 3}, Case{0, 0}, Case{9, 4}}) {
        frmAppTimeSlots& p = openedOn(c.current);
        runModal<frmAppTimeSlots>(p, [&c](frmAppTimeSlots& w) {
            EXPECT_EQ(w.SelectedRow(), c.row) << c.current;
            EXPECT_TRUE(w.coolTimeSlots[c.row].isSelected());
            EXPECT_TRUE(w.coolTimeSlots[c.row].hasFocus());
            w.cmdOK.click();
        });
        EXPECT_EQ(p.iTimeSlot, c.current == 9 ? 5 : c.current);
        UnloadForm<frmAppTimeSlots>();
    }
}

TEST_F(SlotPickerTest, TheFocusMovesApartFromTheChoice)
{
    frmAppTimeSlots& p = openedOn(4);
    runModal<frmAppTimeSlots>(p, [](frmAppTimeSlots& w) {
        // Two steps up take the focus from row 3 to row 1, while the chosen row stays at 3.
        up(w);
        up(w);
        EXPECT_TRUE(w.coolTimeSlots[1].hasFocus());
        EXPECT_EQ(w.SelectedRow(), 3);
        // click() presses the button without Enter reaching a row, so the focused row plays no
        // part in the result.
        w.cmdOK.click();
    });
    EXPECT_EQ(p.iTimeSlot, 4) << "OK by mouse: the chosen row";
    UnloadForm<frmAppTimeSlots>();

    frmAppTimeSlots& q = openedOn(4);
    runModal<frmAppTimeSlots>(q, [](frmAppTimeSlots& w) {
        up(w);
        up(w);
        // Enter is sent to the focused row itself and takes that row, without its having been
        // selected first.
        QTest::keyClick(&w.coolTimeSlots[1], Qt::Key_Return);
    });
    EXPECT_EQ(q.iTimeSlot, 1) << "Enter: the focused row";
    UnloadForm<frmAppTimeSlots>();

    frmAppTimeSlots& r = openedOn(0);
    runModal<frmAppTimeSlots>(r, [](frmAppTimeSlots& w) {
        up(w);  // nothing above the first row
        EXPECT_TRUE(w.coolTimeSlots[0].hasFocus());
        QTest::mouseClick(&w.coolTimeSlots[0], Qt::LeftButton);
        EXPECT_TRUE(w.coolTimeSlots[0].isSelected()) << "clicking the chosen row keeps it";
        QTest::keyClick(&w.coolTimeSlots[0], Qt::Key_Escape);
    });
    // Cancelling is -1 because 0 is a real slot type here and could not be told apart from a
    // choice.
    EXPECT_EQ(r.iTimeSlot, -1);
}

TEST_F(SlotPickerTest, TheWindowGrowsWithTheTypes)
{
    // Seven more types, 6 to 12, join the five from SetUp.
    for (long id = 6; id < 13; ++id)
        addSlotType(id, QStringLiteral("Type %1").arg(id), 0, QString());
    frmAppTimeSlots& p = FormInstance<frmAppTimeSlots>();
    EXPECT_EQ(p.RowCount(), 12);
    // 360 for each of the 12 rows plus 720 makes 5040, so this window keeps growing past ten rows
    // where the quick-code picker starts to scroll.
    EXPECT_EQ(p.Height(), 5040);
    UnloadForm<frmAppTimeSlots>();

    exec(QStringLiteral("Delete From apptimeslots"));
    frmAppTimeSlots& empty = openedOn(3);
    EXPECT_EQ(empty.Height(), 1095);
    runModal<frmAppTimeSlots>(empty, [](frmAppTimeSlots& w) { w.cmdOK.click(); });
    // With no row to take, OK gives type 0 and drops the 3 it was opened with.
    EXPECT_EQ(empty.iTimeSlot, 0);
}

TEST_F(SlotPickerTest, ThePullDownChangesTheTypeButNotTheLength)
{
    frmAppDetails& f = FormInstance<frmAppDetails>();
    f.txtFields[frmAppDetails::boxSlotType].SetText(QStringLiteral("1"));
    f.txtFields[frmAppDetails::boxAppLength].SetText(QStringLiteral("15"));
    showModal(f, [](frmAppDetails& w) {
        // The position is noted while the picker is up, and compared after the pull-down has
        // returned.
        int pickerLeft = 0, pickerTop = 0;
        SetModalFormRunner([&](Form& window) {
            auto& p = static_cast<frmAppTimeSlots&>(window);
            pickerLeft = p.Left();
            pickerTop = p.Top();
            // Row 4 is type 5, the value expected in the box below.
            p.coolTimeSlots_Selection(4);
            p.cmdOK.click();
        });
        w.txtTimeSlot_PullDown();
        // The border label is a plain widget placed in pixels, so its x is converted before it is
        // added to the form's twips. The picker lines up with the border's left edge and opens
        // right under the text box.
        EXPECT_EQ(pickerLeft, w.Left() + PixelsToTwips(w.lblTimeSlotBorder.x()));
        EXPECT_EQ(pickerTop, w.Top() + w.txtTimeSlot.Top() + w.txtTimeSlot.Height());
        EXPECT_EQ(w.txtFields[frmAppDetails::boxSlotType].Text(), QStringLiteral("5"));
        EXPECT_EQ(w.txtTimeSlot.Text(), QStringLiteral("Type 5"));
        // SetUp gave type 5 the colour RGB(0, 0, 10 * 5), so the colour sample follows the new
        // type along with its name.
        EXPECT_EQ(w.lblTimeSlot.palette().color(QPalette::Window), VbColorToQColor(RGB(0, 0, 50)));
        EXPECT_EQ(w.txtFields[frmAppDetails::boxAppLength].Text(), QStringLiteral("15"));

        // Cancel returns -1, which must not reach the type box.
        SetModalFormRunner([](Form& window) { static_cast<frmAppTimeSlots&>(window).cmdCancel.click(); });
        w.txtTimeSlot_PullDown();
        EXPECT_EQ(w.txtFields[frmAppDetails::boxSlotType].Text(), QStringLiteral("5"));
        SetModalFormRunner(nullptr);
        w.cmdCancel.click();
    });
}

// --- the provider pull-down ----------------------------------------------------------------------

TEST_F(PickerTest, TheProviderPullDownShowsTheBoxsProviderChosen)
{
    addDoctor(QStringLiteral("AB"), QStringLiteral("Al"), QStringLiteral("Bee"));
    addDoctor(QStringLiteral("CD"), QStringLiteral("Cy"), QStringLiteral("Dee"));
    frmAppDetails& f = detailsFor(QStringLiteral("AB"));
    showModal(f, [](frmAppDetails& w) {
        int pickerTop = 0;
        SetModalFormRunner([&pickerTop](Form& window) {
            auto& p = static_cast<frmAppDoctors&>(window);
            pickerTop = p.Top();
            // The same provider picker can tick several lines; opened from here it is limited to
            // one.
            EXPECT_TRUE(p.bSingleSelect);
            EXPECT_TRUE(p.IsTicked(0));
            EXPECT_FALSE(p.IsTicked(1));
            p.cmdCancel.click();
        });
        w.txtFields_PullDown(frmAppDetails::boxDoctorID);
        const CoolBox& box = w.txtFields[frmAppDetails::boxDoctorID];
        EXPECT_EQ(pickerTop, w.Top() + box.Top() + box.Height());
        EXPECT_EQ(box.Text(), QStringLiteral("AB"));

        SetModalFormRunner([](Form& window) {
            auto& p = static_cast<frmAppDoctors&>(window);
            // Ticks CD without first unticking AB. The box then holds CD alone, so in single
            // choice a new tick replaces the old one.
            p.ToggleLine(1);
            p.cmdOK.click();
        });
        // Cleared so that the flag found set afterwards can come just from this choice and not
        // from filling the box earlier.
        w.bEditedF = false;
        w.txtFields_PullDown(frmAppDetails::boxDoctorID);
        EXPECT_EQ(box.Text(), QStringLiteral("CD"));
        EXPECT_EQ(w.lblDoctorID.text(), QStringLiteral("Cy Dee"));
        EXPECT_TRUE(w.bEditedF);
        SetModalFormRunner(nullptr);
        w.cmdCancel.click();
    });
}

// --- colours --------------------------------------------------------------------------------

TEST_F(PickerTest, ThePaletteFollowsItsEightFamilies)
{
    // How strongly a column darkens each component: a shade is 255 - 10 * row * weight. Column 1
    // with weights 0, 2, 2 starts at 255, 235, 235 and ends in row 8 at 255, 95, 95. The last
    // column weighs the three alike and so is grey.
    struct Family {
        int red, green, blue;
    };
    const Family families[8] = {{0, 2, 2}, {0, 1, 2}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}, {2, 2, 2}};
    frmAppColorPicker& p = FormInstance<frmAppColorPicker>();
    // Asserted first, since the loops below address cells by these bounds. Column 0 is a spacer,
    // which makes nine columns for eight families.
    ASSERT_EQ(p.gridColors.Cols(), 9);
    ASSERT_EQ(p.gridColors.Rows(), 8);
    for (int column = 1; column <= 8; ++column) {
        const Family& f = families[column - 1];
        for (int row = 1; row <= 8; ++row) {
            const long expected = RGB(255 - 10 * row * f.red, 255 - 10 * row * f.green, 255 - 10 * row * f.blue);
            EXPECT_EQ(PaletteColor(column, row), expected) << column << "," << row;
            // The grid counts rows from 0 while PaletteColor counts them from 1; the columns agree
            // because the spacer takes column 0.
            p.gridColors.SetRow(row - 1);
            p.gridColors.SetCol(column);
            EXPECT_EQ(p.gridColors.CellBackColor(), expected) << column << "," << row;
        }
    }
    EXPECT_EQ(PaletteColor(0, 1), 0) << "the spacer";
}

TEST_F(PickerTest, TheColourPickerGivesTheCurrentCellOrNothing)
{
    frmAppColorPicker& p = FormInstance<frmAppColorPicker>();
    runModal<frmAppColorPicker>(p, [](frmAppColorPicker& w) {
        EXPECT_TRUE(w.gridColors.hasFocus());
        w.cmdOK.click();
    });
    // Without any move the picker starts on the last cell, column 8 in row 8, where each component
    // is 255 - 10 * 8 * 2 = 95. The sum spells out the packing, with red in the lowest byte.
    EXPECT_EQ(p.Color, 95 + 256 * 95 + 65536 * 95);
    UnloadForm<frmAppColorPicker>();

    frmAppColorPicker& q = FormInstance<frmAppColorPicker>();
    runModal<frmAppColorPicker>(q, [](frmAppColorPicker& w) {
        w.gridColors.SetRow(0);
        w.gridColors.SetCol(1);
        // A double click both chooses the cell and closes the picker, so no OK follows.
        w.gridColors_DblClick();
    });
    EXPECT_EQ(q.Color, RGB(255, 235, 235));
    UnloadForm<frmAppColorPicker>();

    frmAppColorPicker& r = FormInstance<frmAppColorPicker>();
    runModal<frmAppColorPicker>(r, [](frmAppColorPicker& w) {
        w.gridColors.SetCol(0);
        w.cmdOK.click();
    });
    // 0 can stand for "no choice" because no shade in the palette has a component below 95.
    EXPECT_EQ(r.Color, 0) << "the spacer is no choice";
    UnloadForm<frmAppColorPicker>();

    // The quick-code editor's Pick Colour: centred, Escape is no choice.
    ASSERT_TRUE(frmQuickCodes::PickColour);
    // PickColour shows the picker itself, so the runner is set directly here instead of through
    // runModal.
    SetModalFormRunner([](Form& window) {
        QApplication::setActiveWindow(&window);
        QTest::keyClick(&static_cast<frmAppColorPicker&>(window).gridColors, Qt::Key_Escape);
    });
    EXPECT_EQ(frmQuickCodes::PickColour(), 0);
    SetModalFormRunner(nullptr);
    // PickColour unloads the picker before it returns, so the next call starts afresh.
    EXPECT_FALSE(IsLoaded<frmAppColorPicker>());
}

}  // namespace
