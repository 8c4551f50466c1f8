// Keys on a focused box (the key table, the moves and length changes stored
// and reloaded, the events to the host), the edit boxes' key-down rule, and
// the end of a length drag.
#include "tests/appointments/DaySheetFixture.h"

#include "core/controls/KeyMapping.h"
#include "tests/support/ErrorRecorder.h"

namespace {

// The step of the sheet's grid in minutes: the expected lengths and start times in the key table
// differ from the box's own by exactly one of these.
constexpr long kSlot = 15;
// A box whose Left plus Width reaches this value has nothing to its right. In the table, 2145 +
// 2145 = 4290 is at the limit, while 0 + 2145 leaves room for a neighbour.
constexpr long kRightLimit = 4290;

// By default the box fills the whole width, so it touches both edges at once. Cases about a
// neighbour pass half the width, 2145, and choose the side with Left.
AppItem ItemBox(long time, long length, long left = 0, long width = kRightLimit)
{
    AppItem app;
    app.AppID = 8;
    app.AppTime = time;
    app.AppLength = length;
    app.Left = left;
    app.Width = width;
    return app;
}

}  // namespace

TEST(AppKeyRuleTest, TheKeyTableOfAFocusedBox)
{
    using A = AppKeyAction;
    // Modifiers combine as bits. For Up and Down the table expects Shift or Alt alone to act, so
    // Shift+Alt or Shift+Ctrl gives Nothing instead of falling back to one of them.
    constexpr short none = 0, shift = vbShiftMask, ctrl = vbCtrlMask, alt = vbAltMask;
    struct Case {
        const char* name;
        AppItem app;
        short key;
        short shift;
        bool editing;
        A action;
        long value;
    };
    // The day's end at 1440 is inclusive. Alt+Down from 1410 with length 15 gives 1425, ending
    // exactly at 1440, so it is allowed; from 1425 it would end at 1455 and is refused. Shift+Down
    // at 1420 would end at 1420 + 30 = 1450, so that is refused too.
    const Case cases[] = {
        {"Up", ItemBox(540, 15), vbKeyUp, none, false, A::MoveRowUp, 0},
        {"Down", ItemBox(540, 15), vbKeyDown, none, false, A::MoveRowDown, 0},
        {"Shift+Up, one slot long", ItemBox(540, 15), vbKeyUp, shift, false, A::Nothing, 0},
        {"Shift+Up, two slots long", ItemBox(540, 30), vbKeyUp, shift, false, A::SetLength, 15},
        {"Alt+Up, one slot after midnight", ItemBox(15, 15), vbKeyUp, alt, false, A::SetStart, 0},
        {"Alt+Up at midnight", ItemBox(0, 15), vbKeyUp, alt, false, A::Nothing, 0},
        {"Alt+Down to end at 1440", ItemBox(1410, 15), vbKeyDown, alt, false, A::SetStart, 1425},
        {"Alt+Down past 1440", ItemBox(1425, 15), vbKeyDown, alt, false, A::Nothing, 0},
        {"Shift+Down to end at 1440", ItemBox(1410, 15), vbKeyDown, shift, false, A::SetLength, 30},
        {"Shift+Down past 1440", ItemBox(1420, 15), vbKeyDown, shift, false, A::Nothing, 0},
        {"Shift+Down while editing", ItemBox(540, 15), vbKeyDown, shift, true, A::SetLength, 30},
        {"Ctrl+Up", ItemBox(540, 30), vbKeyUp, ctrl, false, A::Nothing, 0},
        {"Ctrl+Down", ItemBox(540, 30), vbKeyDown, ctrl, false, A::Nothing, 0},
        {"Shift+Alt+Up", ItemBox(540, 30), vbKeyUp, short(shift | alt), false, A::Nothing, 0},
        {"Shift+Ctrl+Down", ItemBox(540, 30), vbKeyDown, short(shift | ctrl), false, A::Nothing, 0},
        {"Left at the left edge", ItemBox(540, 15), vbKeyLeft, none, false, A::RaiseKeyDown, 0},
        {"Left beside a box", ItemBox(540, 15, 2145, 2145), vbKeyLeft, shift, false, A::FocusLeftBox, 0},
        {"Left while editing", ItemBox(540, 15), vbKeyLeft, none, true, A::Nothing, 0},
        {"Right at the right limit", ItemBox(540, 15, 2145, 2145), vbKeyRight, none, false, A::RaiseKeyDown, 0},
        {"Right beside a box", ItemBox(540, 15, 0, 2145), vbKeyRight, none, false, A::FocusRightBox, 0},
        {"Right while editing", ItemBox(540, 15, 0, 2145), vbKeyRight, none, true, A::Nothing, 0},
        {"Delete", ItemBox(540, 15), vbKeyDelete, none, false, A::Delete, 0},
        {"Delete while editing", ItemBox(540, 15), vbKeyDelete, none, true, A::Nothing, 0},
        {"Enter", ItemBox(540, 15), vbKeyReturn, none, false, A::RaiseKeyDownApp, 0},
        {"Ctrl+Enter", ItemBox(540, 15), vbKeyReturn, ctrl, false, A::RaiseKeyDownApp, 0},
        {"a letter while editing", ItemBox(540, 15), vbKeyA, none, true, A::RaiseKeyDownApp, 0},
        {"F2", ItemBox(540, 15), vbKeyF2, none, false, A::RaiseKeyDownApp, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule only decides: it gets the box and the key and returns an action with a value. A
        // value of 0 is ambiguous by itself, being midnight for SetStart and a filler for actions
        // without a value, so both are checked.
        const AppKeyStep step = AppKeyRule(c.app, c.key, c.shift, c.editing, kRightLimit, kSlot);
        EXPECT_EQ(int(step.action), int(c.action));
        EXPECT_EQ(step.value, c.value);
    }
}

TEST(EditBoxKeyRuleTest, OnlyLeftAndRightDuringAnEditStayInTheBox)
{
    // Outside an edit the same two keys are passed on, which the last loop checks; the other keys
    // pass during an edit as well.
    for (const short key : {vbKeyLeft, vbKeyRight})
        EXPECT_FALSE(EditBoxPassesKey(key, true)) << key;
    for (const short key : {vbKeyUp, vbKeyDown, vbKeyReturn, vbKeyF2, vbKeyDelete})
        EXPECT_TRUE(EditBoxPassesKey(key, true)) << key;
    for (const short key : {vbKeyLeft, vbKeyRight})
        EXPECT_TRUE(EditBoxPassesKey(key, false)) << key;
}

class SheetKeysTest : public DaySheetTest {
protected:
    void SetUp() override
    {
        DaySheetTest::SetUp();
        // Starting at 15 puts this box one slot from midnight, so a first Alt+Up succeeds and a
        // second meets the limit.
        addAppointment({.id = 1, .time = 15, .length = 15, .patientID = 0, .name = "Early"});
        addAppointment({.id = 2, .time = 540, .length = 30, .name = "Bo"});
        sheet->LoadDay();
        // The handler takes the key by reference and clears it. A key that comes back as 0 has
        // therefore reached the host, and one that comes back unchanged has not.
        QObject::connect(sheet.get(), &CoolSheet::KeyDown, [this](short& key, short& shift) {
            keyDowns << QStringLiteral("%1/%2").arg(key).arg(shift);
            key = 0;
        });
        QObject::connect(sheet.get(), &CoolSheet::KeyDownApp,
                         [this](long& appID, double& patientID, short& key, short& shift) {
                             keyDownApps << QStringLiteral("%1/%2/%3/%4").arg(appID).arg(patientID).arg(key).arg(shift);
                             key = 0;
                         });
    }
    // Presses a key on the box of appID; the key as the handlers left it.
    short press(long appID, short key, short shift)
    {
        // AppKeyDown takes the position in Apps, not the AppID, so the position is looked up anew
        // for each press.
        sheet->AppKeyDown(indexOf(appID), key, shift);
        return key;
    }
    static QString stored(long appID)
    {
        // The & joins text, so "540+30" means start 540 and length 30, not a sum.
        return scalar(QStringLiteral("Select AppTime & '+' & AppLength From appointments Where AppID=%1").arg(appID))
            .toString();
    }

    QStringList keyDowns, keyDownApps;
};

TEST_F(SheetKeysTest, MovesAndLengthChangesAreStoredFromTheLoadedBoxAndReloaded)
{
    struct Case {
        const char* name;
        long appID;
        short key;
        short shift;
        QString expected;  // AppTime+AppLength of the row afterwards
        long focusRowMove;
        bool reload;
    };
    // The cases build on each other and their order matters. Box 1 goes from 15 to 0 in the first
    // case and stays there, then its length goes 15, 30, 15. Box 2 moves to 555, which the
    // Ctrl+Down case must leave alone.
    const Case cases[] = {
        {"Alt+Up one slot after midnight", 1, vbKeyUp, vbAltMask, "0+15", -1, true},
        {"Alt+Up at midnight", 1, vbKeyUp, vbAltMask, "0+15", 0, false},
        {"Shift+Up one slot long", 1, vbKeyUp, vbShiftMask, "0+15", 0, false},
        {"Shift+Down", 1, vbKeyDown, vbShiftMask, "0+30", 0, true},
        {"Shift+Up", 1, vbKeyUp, vbShiftMask, "0+15", 0, true},
        {"Alt+Down", 2, vbKeyDown, vbAltMask, "555+30", 1, true},
        {"Ctrl+Down", 2, vbKeyDown, vbCtrlMask, "555+30", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        markBoxes();
        // Row 20 is neither box's own row (15 / 15 = 1 and 540 / 15 = 36), so the check shows that
        // the focus row shifts by one from where it was: Alt+Down gives 21.
        sheet->lFocusRow = 20;
        EXPECT_EQ(press(c.appID, c.key, c.shift), c.key);
        EXPECT_EQ(stored(c.appID), c.expected);
        EXPECT_EQ(sheet->lFocusRow, 20 + c.focusRowMove);
        EXPECT_EQ(reloaded(), c.reload);
    }
    EXPECT_TRUE(keyDowns.isEmpty());
    EXPECT_TRUE(keyDownApps.isEmpty());
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(SheetKeysTest, KeysTheSheetDoesNotUseReachTheHostByReference)
{
    EXPECT_EQ(press(1, vbKeyLeft, 0), 0);
    EXPECT_EQ(keyDowns, QStringList{"37/0"});

    addPatient(5, "Ann", "Smith");
    exec(QStringLiteral("Update appointments Set PatientID=5 Where AppID=2"));
    // The reload brings the new PatientID into the loaded box, from where the event is expected to
    // report it.
    sheet->LoadDay();
    EXPECT_EQ(press(2, vbKeyReturn, vbCtrlMask), 0);
    // A box not yet saved passes AppID 0.
    AppItem typed;
    typed.AppTime = 600;
    typed.AppLength = 15;
    // Apps is counted from 1, so the count is raised first and the new box goes into the slot it
    // then names.
    sheet->Apps[size_t(++sheet->lAppCount)] = typed;
    short enter = vbKeyReturn, alt = vbAltMask;
    // With AppID 0 the box is addressed by its position, not through press, which searches by
    // AppID.
    sheet->AppKeyDown(int(sheet->lAppCount), enter, alt);
    EXPECT_EQ(keyDownApps, (QStringList{"2/5/13/2", "0/0/13/4"}));

    // The edit boxes' rule: Left and Right stay in the box during an edit.
    keyDowns.clear();
    sheet->bEditing = true;
    // The key is a copy on purpose, as the handler sets it to 0.
    for (short key : {vbKeyLeft, vbKeyUp, vbKeyRight, vbKeyF2}) {
        short shift = 0;
        sheet->EditBoxKeyDown(key, shift);
    }
    EXPECT_EQ(keyDowns, (QStringList{"38/0", "113/0"}));
}

TEST_F(SheetKeysTest, AKeyMoveTheEngineRefusesIsReportedThenReloaded)
{
    // A row another workstation holds is skipped without a word; a statement
    // the engine refuses as a whole is not.
    ErrorRecorder errors;
    reopenReadOnly();
    markBoxes();
    // The stored length is 30, so one slot more gives the 45 expected in the reported statement.
    press(2, vbKeyDown, vbShiftMask);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().number, dao::errCannotUpdate);
    EXPECT_TRUE(errors.last().details.contains("Update appointments Set AppLength=45 Where AppID=2"))
        << errors.last().details.toStdString();
    EXPECT_EQ(stored(2), "540+30");
    // The reload follows even a refused statement, so the sheet shows what is stored, not the
    // attempted length.
    EXPECT_TRUE(reloaded());
}

TEST_F(SheetKeysTest, ALengthDragEndsTheBoxAtTheBottomOfTheRowUnderThePointer)
{
    struct Case {
        const char* name;
        double rowsDown;  // Y in rows of 255 twips
        QString expected;
        bool reload;
    };
    // The box starts at 540 (row 36) and is 30 minutes long.
    const Case cases[] = {
        {"row 39", 39.5, "540+60", true},
        {"its first row", 36.0, "540+15", true},
        {"above its first row", 35.9, "540+30", false},
        {"the row where it ends", 37.99, "540+30", false},
        {"above the sheet", -0.5, "540+30", false},
        {"the last row of the day", 95.5, "540+900", true},
        {"below the day", 96.2, "540+30", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stores its own length, so the box is put back to 30 minutes and loaded again
        // first.
        exec(QStringLiteral("Update appointments Set AppLength=30 Where AppID=2"));
        sheet->LoadDay();
        const int box = indexOf(2);
        const AppItem& app = sheet->Apps[size_t(box)];
        // The press lands just inside the bottom right corner of the box, in the sheet's
        // coordinates.
        sheet->StartResize(box, float(app.Left + app.Width - 100), float(app.Top + app.Height - 100));
        EXPECT_EQ(gDragAppID, 2);
        EXPECT_EQ(gDragAppTime, 540);
        EXPECT_EQ(gDragAppLength, 30);
        EXPECT_EQ(sheet->lblDragSize->property("Tag").toString(), "!");
        EXPECT_FALSE(sheet->bSizeFrameShown);
        // Set by hand, so that the check after FinishResize proves the frame is taken away even
        // when the length stays as it was.
        sheet->bSizeFrameShown = true;
        markBoxes();
        sheet->FinishResize(float(c.rowsDown * 255));
        EXPECT_FALSE(sheet->bSizeFrameShown);
        EXPECT_EQ(stored(2), c.expected);
        EXPECT_EQ(reloaded(), c.reload);
    }
    EXPECT_TRUE(dialogs->asked().empty());
}
