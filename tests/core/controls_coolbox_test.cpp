// The edit box: its key table, list, text rules, host key handlers and focus look.
#include "core/WindowLook.h"
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"
#include "platform/AppError.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// A window with the box under test and a second field to move the focus to.
class frmHost : public Form {
public:
    frmHost()
    {
        Move(0, 0, 6000, 3000);
        box.Move(300, 600, 2400, 315);
        other.setGeometry(10, 100, 100, 20);
    }
    // Both fields are members and also children of the window. Members are destroyed before the
    // base class, so they leave the window's child list before it would delete its children.
    CoolBox box{this, "txtBox"};
    QLineEdit other{this};
};

// Notes what the box reports without changing it. SetUp attaches it before a test connects a
// handler of its own, and Qt calls handlers in the order they were connected, so it sees a key
// before such a handler replaces or cancels it.
struct Recorder {
    std::vector<std::pair<short, short>> keyDowns;
    std::vector<short> keyPresses;
    int changes = 0, listSelects = 0, pullDowns = 0;
    // The connections hold a pointer to this recorder and last as long as the box, so the recorder
    // must outlive the box.
    void attach(CoolBox& box)
    {
        // Modifier keys on their own are not what these tests look at.
        QObject::connect(&box, &CoolBox::KeyDown, [this](short& k, short& s) {
            if (k != vbKeyShift && k != vbKeyControl && k != vbKeyMenu)
                keyDowns.push_back({k, s});
        });
        QObject::connect(&box, &CoolBox::KeyPress, [this](short& a) { keyPresses.push_back(a); });
        QObject::connect(&box, &CoolBox::Change, [this] { ++changes; });
        QObject::connect(&box, &CoolBox::ListSelect, [this] { ++listSelects; });
        QObject::connect(&box, &CoolBox::PullDown, [this] { ++pullDowns; });
    }
};

class CoolBoxTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        form = std::make_unique<frmHost>();
        form->Show();
        // Qt gives the keyboard focus to a widget in the active window, so without this the focus
        // checks would fail.
        QApplication::setActiveWindow(form.get());
        rec.attach(box());
    }
    void TearDown() override
    {
        // Destroys the window while the recorder still exists. Left to member order, the recorder
        // would go first, because it is declared last, and the box would hold handlers pointing at
        // it.
        form.reset();
        ProgramFolderTest::TearDown();
    }
    CoolBox& box() { return form->box; }
    QLineEdit* edit() { return box().textBox(); }
    void withList(bool pullDown = true)
    {
        // The list must be switched on before the entries are added: AddItem does nothing on a box
        // without one.
        box().SetHasDropDown(true);
        box().SetHasPullDown(pullDown);
        for (const char* s : {"Alpha", "Beta", "Gamma"})
            box().AddItem(s);
    }
    void focusBox()
    {
        box().SetFocus();
        // The focus ends up on the line edit inside the box, not on the box itself.
        ASSERT_EQ(QApplication::focusWidget(), edit());
    }
    // Sends the key to the inner line edit, where a user's typing would arrive.
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(edit(), k, m); }

    std::unique_ptr<frmHost> form;
    Recorder rec;
};

TEST_F(CoolBoxTest, KeysWhileTheListIsShownStayInTheBox)
{
    // The rows pair each key with a start in the list and one at its edge, where the highlight
    // must stay put rather than wrap round.
    struct Case {
        const char* name;
        int start;            // highlight before the key
        Qt::Key key;
        int highlightAfter;
    };
    const Case cases[] = {
        {"Up at the first entry", 0, Qt::Key_Up, 0},
        {"Up", 2, Qt::Key_Up, 1},
        {"Down", 0, Qt::Key_Down, 1},
        {"Down at the last entry", 2, Qt::Key_Down, 2},
        {"End", 0, Qt::Key_End, 2},
        {"End at the last entry", 2, Qt::Key_End, 2},
        {"Home", 2, Qt::Key_Home, 0},
        {"Home at the first entry", 0, Qt::Key_Home, 0},
    };
    withList();
    box().SetText("typed");
    focusBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box().DoPullDown();
        // Moves the highlight directly. This does not take the entry: the text stays "typed" and
        // no ListSelect is raised.
        box().dropDownList()->setCurrentRow(c.start);
        rec.keyDowns.clear();
        // The recorder keeps counting through all cases, so the check compares with the count just
        // before the key.
        const int changesBefore = rec.changes;
        key(c.key);
        EXPECT_EQ(box().dropDownList()->currentRow(), c.highlightAfter);
        EXPECT_TRUE(box().IsListShown());
        EXPECT_EQ(box().Text(), "typed");
        EXPECT_EQ(rec.changes, changesBefore);
        EXPECT_TRUE(rec.keyDowns.empty());
        EXPECT_EQ(rec.listSelects, 0);
        // Closes the list so that the next case opens it anew.
        box().DoCloseUp();
    }
}

TEST_F(CoolBoxTest, EscapeClosesOnlyTheList)
{
    withList();
    box().SetText("kept");
    focusBox();
    box().DoPullDown();
    // With Beta highlighted, an Escape that took the entry would show up as a changed text.
    box().dropDownList()->setCurrentRow(1);
    key(Qt::Key_Escape);
    EXPECT_FALSE(box().IsListShown());
    EXPECT_FALSE(box().dropDownList()->isVisible());
    EXPECT_EQ(box().Text(), "kept");
    EXPECT_TRUE(rec.keyDowns.empty());
    EXPECT_TRUE(rec.keyPresses.empty());
    EXPECT_TRUE(form->isVisible());

    // With the list closed, Escape is the host's.
    key(Qt::Key_Escape);
    ASSERT_EQ(rec.keyDowns.size(), 1u);
    EXPECT_EQ(rec.keyDowns[0].first, 27);
}

TEST_F(CoolBoxTest, EnterTakesTheHighlightOrReachesTheHost)
{
    withList();
    focusBox();
    box().DoPullDown();
    // With no entry highlighted there is nothing to take, so Enter goes to the host as key 13 and
    // the list stays open.
    box().dropDownList()->setCurrentRow(-1);
    key(Qt::Key_Return);
    ASSERT_EQ(rec.keyDowns.size(), 1u);
    EXPECT_EQ(rec.keyDowns[0].first, 13);
    EXPECT_TRUE(box().IsListShown());

    rec.keyDowns.clear();
    box().dropDownList()->setCurrentRow(1);
    key(Qt::Key_Return);
    EXPECT_EQ(box().Text(), "Beta");
    // The cursor stands behind the last character of the text taken, 4 for Beta.
    EXPECT_EQ(edit()->cursorPosition(), 4);
    EXPECT_EQ(rec.listSelects, 1);
    EXPECT_FALSE(box().IsListShown());
    EXPECT_TRUE(rec.keyDowns.empty());
}

TEST_F(CoolBoxTest, DownAndAltDown)
{
    // Down with the list closed is the host's (moving between rows).
    withList(true);
    focusBox();
    key(Qt::Key_Down);
    ASSERT_EQ(rec.keyDowns.size(), 1u);
    // The pair is the key code and the shift state: 40 for Down, 0 for no modifier.
    EXPECT_EQ(rec.keyDowns[0], std::make_pair(short(40), short(0)));

    // Alt+Down opens the list of a box with a pull-down button.
    rec.keyDowns.clear();
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(rec.pullDowns, 1);
    EXPECT_TRUE(box().IsListShown());
    EXPECT_TRUE(box().dropDownList()->isVisible());
    EXPECT_TRUE(rec.keyDowns.empty());
}

TEST_F(CoolBoxTest, AltDownWithoutAList)
{
    // A pull-down button without a list: the box raises PullDown and uses up the key, but there is
    // nothing to show.
    box().SetHasPullDown(true);
    focusBox();
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(rec.pullDowns, 1);
    EXPECT_FALSE(box().IsListShown());
    EXPECT_TRUE(rec.keyDowns.empty());

    // Without the button the same key belongs to the host. It arrives as Down with shift state 4,
    // which stands for Alt, and PullDown is not raised again.
    box().SetHasPullDown(false);
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(rec.pullDowns, 1);
    ASSERT_EQ(rec.keyDowns.size(), 1u);
    EXPECT_EQ(rec.keyDowns[0], std::make_pair(short(40), short(4)));
}

TEST_F(CoolBoxTest, LockListOpensAndBrowsesButNothingReachesTheText)
{
    withList(true);
    box().SetLockList(true);
    box().SetText("fixed");
    focusBox();
    // The lock disables the button, yet Alt+Down still opens the list.
    EXPECT_FALSE(box().pullDownButton()->isEnabled());
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(box().IsListShown());
    // The list opens with no entry highlighted, so the first Down goes to row 0 and the second to
    // row 1.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(box().dropDownList()->currentRow(), 1);
    key(Qt::Key_Return);
    EXPECT_EQ(box().Text(), "fixed");
    EXPECT_EQ(rec.listSelects, 0);
    // The lock holds for calls from code as well as for keys: neither call changes the text or
    // raises ListSelect.
    box().SetListIndex(2);
    box().SelectItem(0);
    EXPECT_EQ(box().Text(), "fixed");
    EXPECT_EQ(rec.listSelects, 0);
}

TEST_F(CoolBoxTest, ListIndexTakesTheEntry)
{
    withList();
    // Becomes entry 3, used below for the choice of an empty entry.
    box().AddItem("");
    // Setting the index does the same as choosing the entry by hand: it copies the text, puts the
    // cursor at its end and raises ListSelect.
    box().SetListIndex(0);
    EXPECT_EQ(box().Text(), "Alpha");
    EXPECT_EQ(edit()->cursorPosition(), 5);
    EXPECT_EQ(rec.listSelects, 1);
    EXPECT_EQ(box().ListIndex(), 0);

    // An empty entry changes nothing.
    box().SetListIndex(3);
    EXPECT_EQ(box().Text(), "Alpha");
    EXPECT_EQ(rec.listSelects, 1);

    // AddItem at a position, with an item datum.
    box().AddItem("First", 0, 42);
    // Three entries, the empty one and this one make five. Inserting at 0 pushes the others down.
    EXPECT_EQ(box().ListCount(), 5);
    EXPECT_EQ(box().List(0), "First");
    EXPECT_EQ(box().ItemData(0), 42);
    box().Clear();
    EXPECT_EQ(box().ListCount(), 0);
}

TEST_F(CoolBoxTest, WithoutAListTheListMembersDoNothingOrFail)
{
    box().SetText("x");
    // Without a list the calls that change it are ignored, and the dropdown colour keeps its
    // default. Reading ListIndex or ListCount throws instead, as there is no value to return.
    box().SetListIndex(0);
    box().AddItem("a");
    box().SelectItem(0);
    box().Clear();
    box().SetBackColorDropdown(RGB(1, 2, 3));
    EXPECT_EQ(box().BackColorDropdown(), vbWindowBackground);
    EXPECT_EQ(box().Text(), "x");
    EXPECT_THROW(box().ListIndex(), AppError);
    EXPECT_THROW(box().ListCount(), AppError);
    // Turning the list off removes it.
    box().SetHasDropDown(true);
    // The new list is empty: the "a" added while there was no list was not kept for later.
    EXPECT_EQ(box().ListCount(), 0);
    box().SetHasDropDown(false);
    EXPECT_EQ(box().dropDownList(), nullptr);
}

TEST_F(CoolBoxTest, ChangeOnlyWhenTheTextDiffers)
{
    box().SetText("abc");
    // Change is raised when the new text differs from the old one. Setting "abc" twice counts
    // once, and emptying the box counts again.
    EXPECT_EQ(rec.changes, 1);
    box().SetText("abc");
    EXPECT_EQ(rec.changes, 1);
    box().SetText("");
    EXPECT_EQ(rec.changes, 2);
}

TEST_F(CoolBoxTest, MaxLengthCutsEveryText)
{
    withList();
    box().SetMaxLength(3);
    box().SetText("abcdef");
    EXPECT_EQ(box().Text(), "abc");
    // The limit also applies to an entry taken from the list: Gamma becomes Gam.
    box().SetListIndex(2);
    EXPECT_EQ(box().Text(), "Gam");
    focusBox();
    // Gaining the focus selects the whole text of this box, and typing would replace it. Moving to
    // the end drops the selection, so the typed characters meet a full box and are refused.
    edit()->end(false);
    QTest::keyClicks(edit(), "xyz");
    EXPECT_EQ(box().Text(), "Gam");
    // A limit of 0 means no limit.
    box().SetMaxLength(0);
    box().SetText("a much longer text");
    EXPECT_EQ(box().Text(), "a much longer text");
    EXPECT_EQ(box().MaxLength(), 0);
}

TEST_F(CoolBoxTest, HostKeyPressCancelsOrReplacesTheCharacter)
{
    // The host of a code field: digits only, letters upper-cased.
    QObject::connect(&box(), &CoolBox::KeyPress, [](short& KeyAscii) {
        // KeyAscii is passed by reference, so the box enters whatever the handler leaves in it,
        // and 0 drops the character. Typing "a-b1" gives A, nothing, B and 1.
        if (KeyAscii >= 'a' && KeyAscii <= 'z')
            KeyAscii = short(KeyAscii - 32);
        else if (KeyAscii == '-')
            KeyAscii = 0;
    });
    focusBox();
    QTest::keyClicks(edit(), "a-b1");
    EXPECT_EQ(box().Text(), "AB1");
    // The recorder was connected first, so it holds four characters, including the dash that the
    // handler then cancelled.
    ASSERT_EQ(rec.keyPresses.size(), 4u);
    EXPECT_EQ(rec.keyPresses[1], '-');
}

TEST_F(CoolBoxTest, HostKeyDownZeroStopsTheKey)
{
    // KeyDown carries a key code, which is the capital letter even when a small q is typed.
    // Setting it to 0 here also keeps the character from being entered.
    QObject::connect(&box(), &CoolBox::KeyDown, [](short& KeyCode, short&) {
        if (KeyCode == 'Q')
            KeyCode = 0;
    });
    focusBox();
    QTest::keyClicks(edit(), "aqa");
    EXPECT_EQ(box().Text(), "aa");
}

TEST_F(CoolBoxTest, FocusLook)
{
    withList(true);
    // Moves the focus away first, so that the colours and the full width are those of a box
    // without focus.
    form->other.setFocus();
    ApplyColorScheme(form.get());
    EXPECT_EQ(box().BackColor(), gFieldColor);
    EXPECT_EQ(box().BackColorFocus(), gFocusColor);
    EXPECT_EQ(box().BackColorDropdown(), gFocusColor);
    EXPECT_FALSE(box().pullDownButton()->isVisible());
    EXPECT_EQ(edit()->palette().color(QPalette::Base), VbColorToQColor(gFieldColor));
    const int fullWidth = edit()->width();

    focusBox();
    EXPECT_TRUE(box().pullDownButton()->isVisible());
    // The button is a square as wide as the box is high. It sits at the right edge, and the edit
    // gives up width for it while the box has the focus.
    EXPECT_EQ(box().pullDownButton()->width(), box().height());
    EXPECT_EQ(box().pullDownButton()->x(), box().width() - box().height());
    EXPECT_LT(edit()->width(), fullWidth);
    EXPECT_EQ(edit()->palette().color(QPalette::Base), VbColorToQColor(gFocusColor));

    box().DoPullDown();
    ASSERT_TRUE(box().IsListShown());
    const QRect list = box().dropDownList()->geometry();
    EXPECT_EQ(list.left(), box().mapToGlobal(QPoint(0, 0)).x());
    // The list starts on the last pixel row of the box, so the two overlap by one pixel. Its
    // geometry is in screen coordinates, hence the mapping.
    EXPECT_EQ(list.top(), box().mapToGlobal(QPoint(0, box().height() - 1)).y());

    // Losing the focus closes an open list, hides the button and gives the edit its full width and
    // its plain colour back.
    form->other.setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(box().IsListShown());
    EXPECT_FALSE(box().dropDownList()->isVisible());
    EXPECT_FALSE(box().pullDownButton()->isVisible());
    EXPECT_EQ(edit()->width(), fullWidth);
    EXPECT_EQ(edit()->palette().color(QPalette::Base), VbColorToQColor(gFieldColor));
}

TEST_F(CoolBoxTest, SelectOnFocusStoredDefaultAndNewInstance)
{
    form->other.setFocus();
    box().SetText("hello");
    focusBox();
    EXPECT_EQ(box().SelLength(), 5);  // a loaded box without the setting selects all
    form->other.setFocus();

    CoolBox fresh(form.get(), "txtFresh");
    // A newly placed box takes its own name as text and has SelectOnFocus off, unlike the loaded
    // one above.
    fresh.InitNewInstance();
    EXPECT_EQ(fresh.Text(), "txtFresh");
    EXPECT_FALSE(fresh.SelectOnFocus());
    fresh.show();
    // Set before the focus arrives: the cursor stays at 2 and nothing is selected.
    fresh.SetSelStart(2);
    fresh.SetFocus();
    EXPECT_EQ(fresh.SelLength(), 0);
    EXPECT_EQ(fresh.SelStart(), 2);
}

TEST_F(CoolBoxTest, SettingsRoundTrip)
{
    CoolBox loaded(form.get(), "txtLoaded");
    // "hasdropdown" is in small letters on purpose: setting names are matched without regard to
    // case.
    loaded.ReadProperties({{"hasdropdown", true}, {"HasPullDown", true}, {"Alignment", 1}, {"MaxLength", 10},
                           {"LockList", true}, {"Enabled", true}, {"BorderStyle", 0}, {"Text", "abc"},
                           {"SelectOnFocus", false}, {"WidthDropdown", 900}});
    EXPECT_TRUE(loaded.HasDropDown());
    EXPECT_EQ(loaded.Alignment(), 1);
    EXPECT_FALSE(loaded.pullDownButton()->isEnabled());  // LockList wins over Enabled
    const QVariantMap saved = loaded.WriteProperties();
    EXPECT_EQ(saved.value("HasDropDown").toBool(), true);
    EXPECT_EQ(saved.value("MaxLength").toInt(), 10);
    EXPECT_EQ(saved.value("Text").toString(), "abc");
    EXPECT_EQ(saved.value("BorderStyle").toInt(), 0);
    // PadX was not among the settings read, and it is left out of the written ones.
    EXPECT_FALSE(saved.contains("PadX"));
}

// A window with a control array and key preview.
class frmArray : public Form {
public:
    frmArray()
    {
        // With key preview on, the window's Form_KeyPress gets a character before the box that has
        // the focus.
        SetKeyPreview(true);
        for (int i = 0; i < 3; ++i) {
            // The boxes share one name and differ by their index in the array. Add returns the new
            // element, so it can be placed at once.
            txtFields.Add(i, new CoolBox(this, "txtFields"))->Move(100, 100 + 400 * i, 1500, 315);
        }
        // The array puts the element's index in front of the event's own arguments, so one handler
        // serves all three boxes.
        txtFields.Connect(&CoolBox::KeyPress, this, &frmArray::txtFields_KeyPress);
        txtFields.Connect(&CoolBox::Change, this, &frmArray::txtFields_Change);
    }
    void txtFields_KeyPress(int Index, short& KeyAscii) { presses.push_back({Index, KeyAscii}); }
    void txtFields_Change(int Index) { changed.push_back(Index); }
    void Form_KeyPress(short& KeyAscii) override
    {
        // Noted before the replacement below, so the list holds the characters as typed.
        formPresses.push_back(KeyAscii);
        if (KeyAscii == '%')
            KeyAscii = 0;  // the card swipe's first character
        else if (KeyAscii == ',')
            KeyAscii = '.';
    }
    ControlArray<CoolBox> txtFields;
    std::vector<std::pair<int, short>> presses;
    std::vector<int> changed;
    std::vector<short> formPresses;
};

TEST_F(CoolBoxTest, ControlArrayEventsCarryTheIndexAndKeyPreviewComesFirst)
{
    frmArray f;
    f.Show();
    QApplication::setActiveWindow(&f);
    f.txtFields[2].SetFocus();
    // The 1 passes unchanged, the window cancels %, and the comma reaches the box as a point,
    // which leaves "1.".
    QTest::keyClicks(f.txtFields[2].textBox(), "1%,");
    EXPECT_EQ(f.txtFields[2].Text(), "1.");
    EXPECT_EQ(f.formPresses, (std::vector<short>{'1', '%', ','}));
    // The box sees the window's replacement, and nothing of the cancelled one.
    ASSERT_EQ(f.presses.size(), 2u);
    EXPECT_EQ(f.presses[0], std::make_pair(2, short('1')));
    EXPECT_EQ(f.presses[1], std::make_pair(2, short('.')));
    f.txtFields[0].SetText("x");
    // Two changes come from the characters that were entered and one from SetText on box 0. The
    // cancelled % caused none.
    EXPECT_EQ(f.changed, (std::vector<int>{2, 2, 0}));
    EXPECT_EQ(f.txtFields.IndexOf(&f.txtFields[1]), 1);
    // An index that was never added throws rather than creating an element.
    EXPECT_THROW(f.txtFields[7], AppError);
}

}  // namespace
