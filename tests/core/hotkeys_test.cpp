// The hotkey table from the menus table or the built-in rows, the dispatcher
// and the actions that exist so far.
#include "core/AppVersion.h"
#include "core/controls/KeyMapping.h"
#include "core/modDatabase.h"
#include "core/modHotKeys.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "platform/db/Dao.h"
#include "reconciliation/frmOrmid.h"
#include "tests/core/dbfile_fixture.h"
#include "tests/support/FakeProcesses.h"

#include <QFileInfo>

namespace {

// Each test gets its own copy of the template database opened as gMainDb, with no login required.
// Processes are faked because some of the hotkeys open folders. The hotkey table and login state
// are globals, so TearDown clears them for whatever test follows.
class HotKeysTest : public DbFileTest {
protected:
    void SetUp() override
    {
        DbFileTest::SetUp();
        openAsMain(copyTemplate());
        SetSettingsAppName();  // the options window reads the program's settings
        gLoginRequired = false;
        gAccessLevel = 0;
        processes = std::make_unique<FakeProcesses>();
    }
    void TearDown() override
    {
        processes.reset();
        gLoginRequired = false;
        gAccessLevel = 0;
        gHotKeys.clear();
        gHotKeyCount = 0;
        DbFileTest::TearDown();
    }
    static void addMenu(long id, long sub, long pos, const char* action, long mod, long key)
    {
        // The action goes into the statement unquoted, so pass the digits of a number.
        // dbFailOnError makes a rejected row raise an error at once, where it might otherwise go
        // unnoticed as a missing hotkey.
        gMainDb->Execute(QStringLiteral("Insert Into menus (MenuID, SubMenuID, MenuPosition, Caption, Action, "
                                        "ActionParam, ShortCutMod, ShortCutKey) Values (%1, %2, %3, 'Row', %4, 0, "
                                        "%5, %6)")
                             .arg(id)
                             .arg(sub)
                             .arg(pos)
                             .arg(QString::fromUtf8(action))
                             .arg(mod)
                             .arg(key),
                         dao::dbFailOnError);
    }
    // Presses a key; true when a row took it.
    static bool press(short key, short shift = 0)
    {
        // HandleHotKey takes the key code by reference and sets it to 0 when a row has used it, so
        // it works on a copy here.
        short code = key;
        HandleHotKey(code, shift);
        return code == 0;
    }
    std::unique_ptr<FakeProcesses> processes;
};

TEST_F(HotKeysTest, EmptyMenusTableGivesTheBuiltInRows)
{
    LoadHotKeys();
    ASSERT_EQ(gHotKeyCount, kDefaultHotKeyCount);
    ASSERT_EQ(gHotKeys.size(), size_t(kDefaultHotKeyCount));
    // The built-in rows are numbered from 1 without gaps, so MenuID n is at index n - 1; the
    // lookups below rely on it.
    for (long i = 0; i < gHotKeyCount; ++i)
        EXPECT_EQ(gHotKeys[size_t(i)].MenuID, i + 1);

    // A sample of the rows. The mod column adds up 1 for Shift, 2 for Ctrl and 4 for Alt, so 3 is
    // Shift+Ctrl, 6 is Ctrl+Alt and 7 is all three.
    struct Row {
        int menuId;
        long sub, action, param, mod, key;
        const char* caption;
    } rows[] = {
        {1, 0, 0, 0, 0, 0, "Main Menu"},        {2, 0, 1, 0, 0, vbKeyF3, "&Claims"},
        {5, 0, 0, 1, 0, 0, "P&rint"},           {13, 1, 8, 0, 6, 'P', "Print &Setup"},
        {21, 2, 16, 0, 0, vbKeyF10, "System Functions"}, {24, -1, 21, 0, 0, vbKeyF9, "Options"},
        {27, -1, 25, 0, 3, vbKeyF10, "(debug) Tables"},  {33, -1, 33, 0, 6, vbKeyF4, "Import patients"},
        {38, -1, 40, 0, 7, 'E', "ORMID"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.menuId);
        const HotKey& h = gHotKeys[size_t(r.menuId - 1)];
        EXPECT_EQ(h.SubMenuID, r.sub);
        EXPECT_EQ(h.Action, r.action);
        EXPECT_EQ(h.ActionParam, r.param);
        EXPECT_EQ(h.ShortCutMod, r.mod);
        EXPECT_EQ(h.ShortCutKey, r.key);
        EXPECT_EQ(h.Caption, QString::fromUtf8(r.caption));
    }

    // Every shortcut of the built-in rows is taken; the shift state must match exactly.
    EXPECT_TRUE(press(vbKeyF3));
    EXPECT_FALSE(press(vbKeyF3, vbShiftMask));
    // The answer has to be queued before the key is pressed, as the message opens during the
    // press.
    dialogs->answer(vbOK);
    EXPECT_TRUE(press(vbKeyF10, vbShiftMask));  // the About message
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().title.contains(ProductName()));
    EXPECT_TRUE(dialogs->last().text.endsWith(QStringLiteral("\r\n\r\nDatabase: ") +
                                              QFileInfo(gMainDb->Name()).absoluteFilePath() +
                                              QStringLiteral("\r\nSettings: ") + SettingsFilePath(QStringLiteral("Norv"))))
        << dialogs->last().text.toStdString();
}

TEST_F(HotKeysTest, RowsOfTheMenusTableReplaceTheBuiltInOnes)
{
    addMenu(1, -1, 0, "23", 2, vbKeyF3);   // Ctrl+F3: About
    addMenu(2, -1, 1, "24", 0, vbKeyF8);   // F8: the program folder
    addMenu(3, 0, 0, "0", 0, 0);
    LoadHotKeys();
    // Three rows, not three more: as soon as the table can be read and has rows, the built-in ones
    // are all gone.
    ASSERT_EQ(gHotKeyCount, 3);
    // Ordered by SubMenuID, then MenuPosition.
    EXPECT_EQ(gHotKeys[0].MenuID, 1);
    EXPECT_EQ(gHotKeys[2].MenuID, 3);

    // F3 alone belonged to a built-in row; the table has it only with Ctrl, so the plain key must
    // go unused.
    EXPECT_FALSE(press(vbKeyF3));
    EXPECT_FALSE(press(vbKeyF4));
    EXPECT_TRUE(press(vbKeyF8));
    ASSERT_EQ(processes->calls.size(), 1u);
    EXPECT_EQ(processes->calls[0].kind, QStringLiteral("open"));
    // The folder is passed without the slash at its end, while home() has one, hence the slash
    // added for the comparison.
    EXPECT_FALSE(processes->calls[0].program.endsWith(QLatin1Char('/')));
    EXPECT_EQ(processes->calls[0].program + QLatin1Char('/'), home());

    dialogs->answer(vbOK);
    EXPECT_TRUE(press(vbKeyF3, vbCtrlMask));
    EXPECT_EQ(dialogs->asked().size(), 1u);
}

TEST_F(HotKeysTest, TheFolderKeySaysSoWhenNoFileManagerCanShowTheFolder)
{
    LoadHotKeys();
    processes->openResult = false;
    dialogs->answer(vbOK);
    // The key counts as taken even though the folder could not be shown; the message then names
    // the folder so the user can find it.
    EXPECT_TRUE(press(vbKeyF10, vbCtrlMask));
    ASSERT_EQ(processes->calls.size(), 1u);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    QString folder = home();
    folder.chop(1);
    EXPECT_TRUE(dialogs->last().text.endsWith(QStringLiteral("\r\n\r\n") + folder)) << dialogs->last().text.toStdString();
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Open Corvantile Folder"));

    processes->openResult = true;
    // No answer is queued for this press, and the count of questions must stay at one.
    EXPECT_TRUE(press(vbKeyF10, vbCtrlMask));
    EXPECT_EQ(dialogs->asked().size(), 1u);  // shown: nothing to say
}

TEST_F(HotKeysTest, CtrlAltFunctionKeysAlsoAnswerWithShiftAsTheDesktopKeepsThem)
{
    LoadHotKeys();
    // MenuID 33 is at index 32. The pointer leads into gHotKeys and holds only until the next
    // LoadHotKeys, so the second set of cases takes its addresses after that reload.
    const HotKey* import = &gHotKeys[32];
    ASSERT_EQ(import->Action, 33);
    struct Case {
        short key, shift;
        const HotKey* row;
    };
    // Shift is overlooked only when Ctrl and Alt are both down and the key is a function key.
    // Shift+Ctrl+F4 and Shift+Alt+F4 therefore find nothing, nor does P with all three.
    const Case builtIn[] = {
        {vbKeyF4, vbCtrlMask | vbAltMask, import},
        {vbKeyF4, vbShiftMask | vbCtrlMask | vbAltMask, import},
        {vbKeyF4, vbShiftMask | vbCtrlMask, nullptr},
        {vbKeyF4, vbShiftMask | vbAltMask, nullptr},
        {'P', vbShiftMask | vbCtrlMask | vbAltMask, nullptr},  // a letter reaches the program as it is
    };
    for (const Case& c : builtIn)
        EXPECT_EQ(FindHotKey(c.key, c.shift), c.row) << c.key << " " << c.shift;

    // Through the dispatcher, the import window opens.
    QStringList shown;
    // The runner notes the form's name and returns at once, so the press does not wait for a
    // window to be closed. It refers to the local list and is therefore removed straight after
    // use.
    SetModalFormRunner([&shown](Form& form) { shown << form.objectName(); });
    EXPECT_TRUE(press(vbKeyF4, vbShiftMask | vbCtrlMask | vbAltMask));
    SetModalFormRunner(nullptr);
    UnloadAllForms();
    EXPECT_EQ(shown, QStringList{QStringLiteral("frmUpdate")});

    // A row of its own on Shift+Ctrl+Alt keeps its key; F13 up are no console keys.
    addMenu(1, -1, 0, "23", vbCtrlMask | vbAltMask, vbKeyF5);
    addMenu(2, -1, 1, "24", vbShiftMask | vbCtrlMask | vbAltMask, vbKeyF6);
    addMenu(3, -1, 2, "23", vbCtrlMask | vbAltMask, vbKeyF6);
    addMenu(4, -1, 3, "23", vbCtrlMask | vbAltMask, vbKeyF1 + 12);
    LoadHotKeys();
    // F5 has no row with Shift and falls back to its Ctrl+Alt row. F6 has both, and the exact
    // match wins although the two rows differ only in Shift. F13 has a Ctrl+Alt row but gets no
    // fallback, and key 0 matches nothing.
    const Case table[] = {
        {vbKeyF5, vbShiftMask | vbCtrlMask | vbAltMask, &gHotKeys[0]},
        {vbKeyF6, vbShiftMask | vbCtrlMask | vbAltMask, &gHotKeys[1]},
        {vbKeyF6, vbCtrlMask | vbAltMask, &gHotKeys[2]},
        {short(vbKeyF1 + 12), vbShiftMask | vbCtrlMask | vbAltMask, nullptr},
        {0, vbShiftMask | vbCtrlMask | vbAltMask, nullptr},
    };
    for (const Case& c : table)
        EXPECT_EQ(FindHotKey(c.key, c.shift), c.row) << c.key << " " << c.shift;
}

TEST_F(HotKeysTest, TheFirstRowInMenuOrderWinsASharedKey)
{
    // Both rows ask for F2. SubMenuID -1 sorts before 2, so the row added second comes first in
    // the table: the folder opens and the About message does not.
    addMenu(1, 2, 0, "23", 0, vbKeyF2);
    addMenu(2, -1, 5, "24", 0, vbKeyF2);
    LoadHotKeys();
    EXPECT_TRUE(press(vbKeyF2));
    EXPECT_EQ(processes->calls.size(), 1u);
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(HotKeysTest, AnUnreadableMenusTableFallsBackSilently)
{
    struct Case {
        const char* name;
        const char* setup;
    } cases[] = {
        {"Null action", "Insert Into menus (MenuID, SubMenuID, MenuPosition, Caption, Action, ActionParam, "
                        "ShortCutMod, ShortCutKey) Values (1, 0, 0, 'Row', Null, 0, 0, 114)"},
        {"missing table", "Drop Table menus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gMainDb->Execute(QStringLiteral("Delete * From menus"), dao::dbFailOnError);
        // A good row on the same key as the built-in one, but with action 24. It shows that a
        // single bad row discards the whole table: below, F3 must have the built-in action 1
        // again.
        addMenu(5, 0, 1, "24", 0, vbKeyF3);
        gMainDb->Execute(QString::fromUtf8(c.setup), dao::dbFailOnError);
        LoadHotKeys();
        EXPECT_EQ(gHotKeyCount, kDefaultHotKeyCount);
        EXPECT_EQ(gHotKeys[1].ShortCutKey, vbKeyF3);
        EXPECT_EQ(gHotKeys[1].Action, 1);
        // The table no longer exists after this case, so the Delete at the top of the loop would
        // fail; the case has to stay last.
        if (QString::fromUtf8(c.name) == QLatin1String("missing table"))
            break;
    }
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(HotKeysTest, OptionsNeedTheBillingSecretaryLevel)
{
    LoadDefaultHotKeys();
    struct Case {
        // A lower number means more rights: 0 and 2 may open the options, 3 and 4 are refused.
        long level;
        bool refused;
    } cases[] = {{0, false}, {2, false}, {3, true}, {4, true}};
    QStringList shown;
    // Hides the form at once so the modal call returns, and leaves only its name to compare.
    SetModalFormRunner([&](Form& form) {
        shown << form.Name();
        form.Hide();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        dialogs->clear();
        shown.clear();
        gLoginRequired = true;
        gAccessLevel = c.level;
        if (c.refused)
            dialogs->answer(vbOK);
        // A refused key is still used up, so it does not travel on to the window that has the
        // focus.
        EXPECT_TRUE(press(vbKeyF9));
        EXPECT_EQ(shown, c.refused ? QStringList() : QStringList{QStringLiteral("frmOptions")});
        ASSERT_EQ(dialogs->asked().size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(dialogs->last().text, QStringLiteral("You cannot access this feature.\r\n\r\n"
                                                           "It requires the [Billing Secretary] password"));
        }
    }
    SetModalFormRunner(nullptr);
}

TEST_F(HotKeysTest, NoHotkeyRunsWhileLoggedOut)
{
    LoadDefaultHotKeys();
    gLoginRequired = true;
    gAccessLevel = kLoggedOutAccessLevel;
    // Logged out, the key is not taken at all and no refusal is shown, unlike an access level that
    // is merely too low.
    EXPECT_FALSE(press(vbKeyF10, vbShiftMask));
    EXPECT_FALSE(press(vbKeyF10, vbCtrlMask));
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_TRUE(processes->calls.empty());

    // Without a login every key works at any level.
    gLoginRequired = false;
    // gAccessLevel still has the logged-out value here; with no login required it is not looked
    // at.
    EXPECT_TRUE(press(vbKeyF10, vbCtrlMask));
    EXPECT_EQ(processes->calls.size(), 1u);
}

// Action 38 starts the HL7 interface on its fixed port, which another test
// program running beside this one may hold; its own tests choose a free port.
TEST_F(HotKeysTest, UnknownNumbersAndQuietActionsAskNothing)
{
    // Calls the action directly, past the key table, because these numbers include ones no row may
    // have. They must be passed over without a message, a program or an error report.
    for (long action : {0L, 2L, 10L, 20L, 28L, 99L, -1L})
        RunMenuAction(action, 0);
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_TRUE(processes->calls.empty());
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(HotKeysTest, TheSorterOpensOnlyForTheCommandWordOrmid)
{
    // A precondition, not a result: the test program must not itself have been started with that
    // word, or the window would be allowed to open.
    ASSERT_NE(Command(), QStringLiteral("ORMID"));
    // Action 40 belongs to the built-in ORMID row. Without the command word it does nothing, and
    // does not say so either.
    RunMenuAction(40, 0);
    EXPECT_FALSE(IsLoaded<frmOrmid>());
    EXPECT_TRUE(dialogs->asked().empty());
}

}  // namespace
