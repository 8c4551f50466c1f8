// The slot-type row: clicks ask for a choice the host makes, Enter chooses
// before it is passed on, the four parts keep their places, the stored form
// and the focus colours.
#include "appointments/controls/CoolTimeSlot.h"
#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"
#include "tests/appointments/AppointmentControlsFixture.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// The row and a plain line edit share one host window, and every signal under test adds a text to
// log, so a test compares the whole sequence, including signals that should not have come.
class TimeSlotTest : public AppointmentControlsTest {
protected:
    void SetUp() override
    {
        AppointmentControlsTest::SetUp();
        // Both widgets are children of host, which deletes them, so the raw pointers in the
        // fixture need no cleanup.
        row = new CoolTimeSlot(host.get(), "coolTimeSlots");
        // An empty map puts each stored property at its default; the stored form test relies on
        // this when it expects WriteProperties to be empty.
        row->ReadProperties({});
        row->Move(120, 120);
        other = new QLineEdit(host.get());
        other->setGeometry(10, 200, 100, 20);
        host->Show();
        // Keyboard focus only reaches a widget in the active window, so without this the setFocus
        // calls in the tests would have no effect.
        QApplication::setActiveWindow(host.get());
        QObject::connect(row, &CoolTimeSlot::Selection, [this] { log << "Selection"; });
        QObject::connect(row, &CoolTimeSlot::Deselection, [this] { log << "Deselection"; });
        QObject::connect(row, &CoolTimeSlot::DblClick, [this] { log << "DblClick"; });
        // Key code and shift state arrive by reference; the log shows them as "KeyDown 13 0" for a
        // plain Enter.
        QObject::connect(row, &CoolTimeSlot::KeyDown,
                         [this](short& k, short& s) { log << QStringLiteral("KeyDown %1 %2").arg(k).arg(s); });
        QObject::connect(row, &CoolTimeSlot::KeyPress, [this](short& k) { log << QStringLiteral("KeyPress %1").arg(k); });
    }
    CoolTimeSlot* row = nullptr;
    QLineEdit* other = nullptr;
    QStringList log;
};

TEST_F(TimeSlotTest, AClickAsksForTheChoiceWithoutMakingIt)
{
    // Anywhere on the row: the control itself or any of its four parts.
    const QPoint places[] = {{5, 12}, {35, 10}, {60, 10}, {100, 10}, {220, 10}};
    // With 15 twips to a pixel the description spans x 80 to 217, so 100 falls on it and 220 lies
    // beyond it, on the control itself.
    for (const QPoint& place : places) {
        log.clear();
        QTest::mouseClick(row, Qt::LeftButton, {}, place);
        EXPECT_EQ(log, QStringList{"Selection"}) << place.x();
        // The fixture's Selection handler only logs, so nobody calls DoSelect and the row has to
        // stay unchosen.
        EXPECT_FALSE(row->isSelected());
        EXPECT_FALSE(row->CheckMarkShown());
    }

    // DoSelect plays the host's answer. From here on a click asks for the opposite and emits
    // Deselection.
    row->DoSelect();
    EXPECT_TRUE(row->isSelected());
    EXPECT_TRUE(row->CheckMarkShown());
    log.clear();
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_EQ(log, QStringList{"Deselection"});
    EXPECT_TRUE(row->CheckMarkShown());   // until the host deselects it
    row->DoDeselect();
    EXPECT_FALSE(row->CheckMarkShown());
    EXPECT_FALSE(row->isSelected());

    log.clear();
    // As the system delivers it: a click, then the double click and its release.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(100, 10));
    // Neither the double click nor its release asks for a second choice: one Selection for the
    // first click, then DblClick alone.
    EXPECT_EQ(log, (QStringList{"Selection", "DblClick"}));
    log.clear();
    QTest::mouseClick(row, Qt::RightButton, {}, QPoint(100, 10));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(TimeSlotTest, EnterChoosesFirstLetsEventsRunThenPassesTheKey)
{
    row->setFocus();
    // What the host's Selection handler leaves queued runs before the key arrives.
    QObject::connect(row, &CoolTimeSlot::Selection,
                     [this] { QTimer::singleShot(0, row, [this] { log << "queued"; }); });
    // The timer's text can only land before "KeyPress 13" if the row processes events between
    // emitting Selection and KeyPress. "Selection" precedes "queued" because the timer only fires
    // once the event loop turns.
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(log, (QStringList{"KeyDown 13 0", "Selection", "queued", "KeyPress 13"}));

    row->DoSelect();
    log.clear();
    // The keypad's Enter has its own Qt key but must arrive as 13 too. The mid(1) drops the
    // KeyDown entry, and "queued" is absent because the timer hangs on Selection, not on
    // Deselection.
    QTest::keyClick(row, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(log.mid(1), (QStringList{"Deselection", "KeyPress 13"}));

    // Other keys pass through unchanged and choose nothing.
    log.clear();
    QTest::keyClick(row, Qt::Key_A);
    QTest::keyClick(row, Qt::Key_Down, Qt::ControlModifier);
    // A logs its key code 65 and then the character 97, a small a. For Ctrl+Down the test library
    // presses Control first, giving 17 and then 40, both with shift state 2; neither produces a
    // KeyPress.
    EXPECT_EQ(log, (QStringList{"KeyDown 65 0", "KeyPress 97", "KeyDown 17 2", "KeyDown 40 2"}));
}

TEST_F(TimeSlotTest, ThePartsKeepTheirPlacesWithOrWithoutAShortcut)
{
    auto places = [this] {
        return std::vector<QRect>{row->checkMark()->geometry(), row->shortCutLabel()->geometry(),
                                  row->colorBox()->geometry(), row->descriptionLabel()->geometry()};
    };
    // The check mark starts 45 twips above the row's top edge, so its rectangle has a negative y.
    const std::vector<QRect> expected = {TwipsToPixels(0, -45, 375, 375), TwipsToPixels(360, 60, 375, 210),
                                         TwipsToPixels(720, 60, 375, 210), TwipsToPixels(1200, 60, 2055, 210)};
    row->SetDescription("Annual physical");
    row->SetShortCut("AP");
    EXPECT_EQ(places(), expected);
    // Clearing the shortcut empties its label but must not let the colour box or the description
    // slide left.
    row->SetShortCut("");
    EXPECT_EQ(places(), expected);
    EXPECT_TRUE(row->shortCutLabel()->text().isEmpty());
    EXPECT_EQ(row->descriptionLabel()->text(), "Annual physical");
}

TEST_F(TimeSlotTest, TheStoredFormHoldsColourDescriptionAndShortcut)
{
    // Properties at their defaults are left out of the stored form, so an untouched row writes
    // nothing.
    EXPECT_TRUE(row->WriteProperties().isEmpty());
    EXPECT_EQ(row->Color(), vbWindowBackground);
    row->SetColor(RGB(128, 255, 128));
    row->SetDescription("Follow-up");
    row->SetShortCut("F");
    // The identifier and the choice are set only to show that they stay out of the stored map,
    // which is compared whole.
    row->SetId(7);
    row->DoSelect();
    const QVariantMap stored = row->WriteProperties();
    EXPECT_EQ(stored, (QVariantMap{{"Color", qlonglong(RGB(128, 255, 128))}, {"Description", "Follow-up"},
                                   {"ShortCut", "F"}}));

    CoolTimeSlot restored(host.get());
    restored.ReadProperties(stored);
    EXPECT_EQ(restored.WriteProperties(), stored);
    EXPECT_EQ(restored.Color(), RGB(128, 255, 128));
    EXPECT_EQ(restored.colorBox()->palette().color(QPalette::Window), QColor(128, 255, 128));
    EXPECT_EQ(restored.id(), 0);
    EXPECT_FALSE(restored.isSelected());
    // Keys are matched without regard to case, and a property missing from the map goes back to
    // its default instead of keeping the value read before.
    restored.ReadProperties({{"shortcut", "X"}});
    EXPECT_EQ(restored.ShortCut(), "X");
    EXPECT_EQ(restored.Description(), "");
    EXPECT_EQ(restored.Color(), vbWindowBackground);

    QStringList changed;
    // Connected only after the reads, so the list holds just what the three setters announce.
    // SetId reports "ID" and DoSelect reports "isSelected".
    QObject::connect(&restored, &CoolTimeSlot::PropertyChanged, [&](const QString& n) { changed << n; });
    restored.SetColor(0);
    restored.SetId(3);
    restored.DoSelect();
    EXPECT_EQ(changed, (QStringList{"Color", "ID", "isSelected"}));
}

TEST_F(TimeSlotTest, TheRowTakesTheFocusColourWhileFocused)
{
    gFieldColor = RGB(250, 232, 191);
    gFocusColor = RGB(199, 199, 199);
    // A new row takes the field colour on construction, while the fixture's row, built before the
    // globals changed, picks it up through ReadProperties.
    CoolTimeSlot fresh(host.get());
    EXPECT_EQ(fresh.BackColor(), gFieldColor);
    // Focus goes elsewhere first, so the row is read while unfocused and the later setFocus is a
    // real change.
    other->setFocus();
    row->ReadProperties({});
    EXPECT_EQ(row->BackColor(), gFieldColor);
    row->setFocus();
    EXPECT_EQ(row->BackColor(), gFocusColor);
    EXPECT_EQ(row->palette().color(QPalette::Window), QColor(199, 199, 199));
    other->setFocus();
    EXPECT_EQ(row->BackColor(), gFieldColor);
    EXPECT_EQ(row->palette().color(QPalette::Window), QColor(250, 232, 191));
}

TEST_F(TimeSlotTest, ThreeRowsWithOneChosenLookRight)
{
    struct Type { long color; const char* name; const char* code; };
    const Type types[] = {{RGB(255, 255, 255), "Regular", "R"}, {RGB(128, 255, 128), "Annual physical", "AP"},
                          {RGB(255, 160, 160), "Blocked", ""}};
    QWidget picker(host.get());
    // Rows of 345 twips are placed 330 apart, so each overlaps the one above by 15. They start at
    // 0, 330 and 660, and the last ends at 1005, which is 3 * 330 + 15.
    picker.setGeometry(0, 0, TwipsToPixels(3375), TwipsToPixels(3 * 330 + 15));
    std::vector<CoolTimeSlot*> rows;
    for (int i = 0; i < 3; ++i) {
        // The picker owns the rows; the vector only keeps pointers for the checks below.
        auto* r = new CoolTimeSlot(&picker, "coolTimeSlots");
        r->SetColor(types[i].color);
        r->SetDescription(types[i].name);
        r->SetShortCut(types[i].code);
        r->Move(0, i * (345 - 15));
        rows.push_back(r);
    }
    rows[1]->DoSelect();
    // Grabbing paints the picker and its children into an image without showing it on screen.
    const QImage image = picker.grab().toImage();
    keepGrab(image, "timeslot_rows");

    // Counts the pixels in area that pass test, each true adding 1. The start is clamped to 0
    // because a check mark in the top row begins above the image; right and bottom are inclusive,
    // as QRect defines them.
    auto count = [&image](const QRect& area, auto test) {
        int n = 0;
        for (int y = std::max(0, area.top()); y <= area.bottom(); ++y)
            for (int x = std::max(0, area.left()); x <= area.right(); ++x)
                n += test(image.pixelColor(x, y));
        return n;
    };
    // Only a dark, pure green passes. The second row's box colour (128, 255, 128) fails on its red
    // of 128, so it cannot be taken for a check mark.
    auto green = [](const QColor& c) { return c.green() > 100 && c.red() < 60 && c.blue() < 60; };
    // A part's geometry is relative to its row, so the row's position is added to get image
    // coordinates.
    const QRect mark1 = rows[1]->checkMark()->geometry().translated(rows[1]->pos());
    const QRect mark0 = rows[0]->checkMark()->geometry().translated(rows[0]->pos());
    EXPECT_GT(count(mark1, green), 10);
    EXPECT_EQ(count(mark0, green), 0);
    // The colour box of the second row in its colour, inside a border.
    const QRect box = rows[1]->colorBox()->geometry().translated(rows[1]->pos());
    EXPECT_EQ(image.pixelColor(box.center()), QColor(128, 255, 128));
    EXPECT_NE(image.pixelColor(box.topLeft()), QColor(128, 255, 128));
}

}  // namespace
