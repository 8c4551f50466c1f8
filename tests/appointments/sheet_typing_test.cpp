// Typing appointments onto the day sheet: the keys on the sheet and on a
// focused box, the moves between rows and boxes, the mouse, and the in-place
// edit with its four boxes, what a finished edit stores and what it leaves.
#include "appointments/controls/SheetEditing.h"
#include "tests/appointments/TypingFixture.h"

#include <functional>

// --- keys on the sheet ------------------------------------------------------------------------

TEST_F(SheetTypingTest, KeysOnAFreeRowOrAFocusedBox)
{
    // Covers the rows 40 and 41, ten o'clock to half past, so row 36 (36 * 15 = 540, nine o'clock)
    // stays free for the cases that need an empty row.
    addAppointment({.id = 5, .time = 600, .length = 30, .name = QStringLiteral("Stored")});
    // One key press and what must follow from it. When adds is false, start and the two texts are
    // not compared; raised is compared in both kinds of case.
    struct Case {
        const char* name;
        long row;        // the row cursor's row before the key
        bool onBox;      // the stored box at 10:00 focused instead
        char key;
        bool adds;       // a new box opened for editing
        long start;      // its start
        QString nameBox;
        QString idBox;
        QList<short> raised;  // KeyPress events to the host
    };
    // A letter goes into the name box as a capital and a digit into the number box, and neither is
    // raised to the host. Plus, minus, space and Enter on an empty row open nothing and reach the
    // host as KeyPress. On a focused box the letter still opens a new box beside it, at the stored
    // box's own start of 600.
    const Case cases[] = {
        {"a letter on a free row", 36, false, 'a', true, 540, "A", "", {}},
        {"a digit on a free row", 36, false, '7', true, 540, "", "7", {}},
        {"a letter on a focused box", 0, true, 'a', true, 600, "A", "", {}},
        {"plus", 36, false, '+', false, 0, "", "", {'+'}},
        {"minus", 36, false, '-', false, 0, "", "", {'-'}},
        {"space", 36, false, ' ', false, 0, "", "", {' '}},
        {"Enter on the row cursor", 36, false, '\r', false, 0, "", "", {13}},
    };
    for (const Case& c : cases) {
        focusRow(c.row);
        if (c.onBox)
            sheet->FocusApp(indexOf(5));
        // Cleared after the focus is set, so that the comparison below sees the events of this key
        // alone.
        keyPresses.clear();
        const long before = sheet->lAppCount;
        if (c.key == '\r')
            key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        else
            type(c.key);
        EXPECT_EQ(keyPresses, c.raised) << c.name;
        if (!c.adds) {
            EXPECT_EQ(sheet->lAppCount, before) << c.name;
            EXPECT_FALSE(sheet->bEditing) << c.name;
            continue;
        }
        // An assertion that stops the test, because the lines below index Apps with the new count.
        // Apps is filled from index 1, so the count is also the index of the newest box.
        ASSERT_EQ(sheet->lAppCount, before + 1) << c.name;
        const AppItem& box = sheet->Apps[size_t(sheet->lAppCount)];
        // An AppID of 0 marks a box that has no row in the table yet.
        EXPECT_EQ(box.AppID, 0) << c.name;
        EXPECT_EQ(box.SlotType, 0) << c.name;
        EXPECT_EQ(box.AppTime, c.start) << c.name;
        EXPECT_TRUE(sheet->bEditing) << c.name;
        EXPECT_EQ(sheet->txtEditPatientName->Text(), c.nameBox) << c.name;
        EXPECT_EQ(sheet->txtEditPatientID->Text(), c.idBox) << c.name;
        // lEditApp is an index into Apps and not an AppID: the box being edited has AppID 0 here,
        // but a nonzero index.
        EXPECT_EQ(sheet->lEditApp, sheet->lAppCount) << c.name;
        escape(sheet->txtEditPatientName);  // the new box goes again
        EXPECT_EQ(sheet->lAppCount, before) << c.name;
    }
    // Opening and cancelling seven times has written nothing; the one row is the stored
    // appointment.
    EXPECT_EQ(rows(), 1);
}

TEST_F(SheetTypingTest, ALetterTypedOnAnotherAppointmentsRowStartsTheNewBoxOnThatRow)
{
    // 12:00 to 1:15 covers the rows 48 to 52; the 1:15 row is free.
    addAppointment({.id = 5, .time = 720, .length = 75, .name = QStringLiteral("Covering")});
    // Each way of reaching a row inside the covering box, with the start a new box must then take:
    // row * 15, so row 52 gives 780 and row 50 gives 750. The presses land 30 twips below the
    // row's top edge, clear of the border with the row above. The third case presses twice, since
    // a press on a box that already has the focus must still move the row.
    const struct {
        const char* name;
        std::function<void()> reach;
        long start;
    } cases[] = {
        {"a press on its 1:00 row", [this] { press(600, 52 * 255 + 30); }, 780},
        {"a press on its first row", [this] { press(600, 48 * 255 + 30); }, 720},
        {"a press again on its 12:30 row", [this] { press(600, 48 * 255 + 30), press(600, 50 * 255 + 30); }, 750},
        {"Up from the free 1:15 row", [this] { focusRow(53), key(Qt::Key_Up); }, 780},
        {"the focus brought onto its 12:45 row", [this] { sheet->LoadDay(), sheet->SetFocus2(51, false); }, 765},
        {"Down from 11:45 onto its start", [this] { focusRow(47), key(Qt::Key_Down); }, 720},
    };
    for (const auto& c : cases) {
        focusRow(0);
        c.reach();
        ASSERT_EQ(sheet->iFocusApp, indexOf(5)) << c.name;
        // lFocusRow reads 48 in all six cases, so it cannot tell which row was reached. The row
        // has to be remembered apart from it, and the start of the new box is what shows that it
        // was.
        EXPECT_EQ(sheet->lFocusRow, 48) << c.name << ": the focused box stands for its first row";
        type('l');
        ASSERT_TRUE(sheet->bEditing) << c.name;
        const AppItem& box = sheet->Apps[size_t(sheet->lAppCount)];
        EXPECT_EQ(box.AppTime, c.start) << c.name;
        // The box must also be drawn on that row, at 255 twips a row: a start of 780 is row 52, a
        // Top of 13260.
        EXPECT_EQ(box.Top, c.start / 15 * 255) << c.name;
        escape(sheet->txtEditPatientName);
    }
    EXPECT_EQ(rows(), 1);
}

TEST_F(SheetTypingTest, CtrlAndALetterOpensABoxOfEverySlotTypeItsShortcutStartsWithInIDOrder)
{
    // Two slot types whose shortcuts both begin with B, inserted with the higher ID first, so that
    // the order of insertion cannot pass for the order by ID.
    exec(QStringLiteral("Insert Into apptimeslots (ID, Name, Color, QuickCode, Type, DefaultLength) "
                        "Values (5, 'Bloods', 255, 'BL', 0, 30)"));
    exec(QStringLiteral("Insert Into apptimeslots (ID, Name, Color, QuickCode, Type, DefaultLength) "
                        "Values (3, 'Booked', 65280, 'B', 0, 45)"));
    // The rows went straight into the table, so the slot types are loaded again before the key
    // looks for a shortcut.
    LoadSlotTypes();
    focusRow(36);
    key(Qt::Key_B, Qt::ControlModifier);
    // One key press opens two boxes: type 3 at index 1 and type 5 at index 2, each with its own
    // type's DefaultLength and not the usual 15 minutes.
    ASSERT_EQ(sheet->lAppCount, 2);
    EXPECT_EQ(sheet->Apps[1].SlotType, 3);
    EXPECT_EQ(sheet->Apps[1].AppLength, 45);
    EXPECT_EQ(sheet->Apps[2].SlotType, 5);
    EXPECT_EQ(sheet->Apps[2].AppLength, 30);
    EXPECT_EQ(sheet->Apps[2].Color, 255);
    EXPECT_TRUE(sheet->bEditing);
    // The host is told of the key down although the sheet has acted on it. vbKeyA + 1 is the code
    // of B.
    EXPECT_EQ(keyDowns.back(), (QPair<short, short>(vbKeyA + 1, vbCtrlMask)));
    escape(sheet->txtEditPatientName);

    // The shift state is compared whole: Ctrl+Shift is no shortcut.
    sheet->LoadDay();
    // The focus is set again after the reload, so that the sheet stands on the same free row as
    // for the first shortcut and the shift state is the one difference.
    sheet->SetFocus2(36, false);
    keyDowns.clear();
    key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(sheet->lAppCount, 0);
    ASSERT_EQ(keyDowns.size(), 1);
    EXPECT_EQ(keyDowns[0], (QPair<short, short>(vbKeyA + 1, vbShiftMask | vbCtrlMask)));
}

TEST_F(SheetTypingTest, AFullDayTakesNoNewBoxAndSaysWhy)
{
    focusRow(36);
    // Fills the day in memory alone, from index 1 up to and including kMaxApps; the table stays
    // empty. The IDs equal the indexes, which lets the last check notice an overwritten entry.
    for (long i = 1; i <= CoolSheet::kMaxApps; ++i)
        sheet->Apps[size_t(i)] = AppItem{.AppID = i, .AppTime = 0, .AppLength = 15};
    sheet->lAppCount = CoolSheet::kMaxApps;
    sheet->FocusShow();
    type('a');
    EXPECT_EQ(sheet->lAppCount, CoolSheet::kMaxApps);
    EXPECT_FALSE(sheet->bEditing);
    ASSERT_FALSE(dialogs->asked().empty());
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("300 appointments")));
    // The last entry still holds its own AppID, so the refused box was not written over it.
    EXPECT_EQ(sheet->Apps[CoolSheet::kMaxApps].AppID, CoolSheet::kMaxApps);
}

// --- moving the focus -------------------------------------------------------------------------

TEST_F(SheetTypingTest, DownLeavesFromTheBoxsLastRowAndPrefersABoxStartingThere)
{
    // The box at 9:20 ends inside row 37 (9:15 to 9:30), which therefore counts as its last row:
    // Down goes to row 38 (570 / 15) just as for a box ending at 9:30. Rounding the end down would
    // stop at row 37, still inside the box.
    const struct {
        const char* name;
        long length;
        bool boxAtNext;  // a box starts on the 9:30 row
    } cases[] = {{"9:00-9:30", 30, false}, {"9:00-9:20", 20, false}, {"9:00-9:30, a box at 9:30", 30, true}};
    for (const auto& c : cases) {
        // The cases use the same AppIDs again, so the table is emptied before each.
        exec(QStringLiteral("Delete From appointments"));
        addAppointment({.id = 1, .time = 540, .length = qlonglong(c.length), .name = QStringLiteral("One")});
        if (c.boxAtNext) {
            // Covers the 9:30 row from before: Down still takes the box starting there.
            addAppointment({.id = 2, .time = 555, .length = 60, .name = QStringLiteral("Long")});
            addAppointment({.id = 3, .time = 570, .length = 15, .name = QStringLiteral("Next")});
        }
        focusRow(36);
        // Focusing the box itself makes Down start from the end of the box and not from the row
        // cursor at 9:00.
        sheet->FocusApp(indexOf(1));
        key(Qt::Key_Down);
        EXPECT_EQ(sheet->lFocusRow, 38) << c.name;
        if (c.boxAtNext) {
            EXPECT_EQ(sheet->iFocusApp, indexOf(3)) << c.name;
        }
    }
    // At the ends of the day nothing moves.
    exec(QStringLiteral("Delete From appointments"));
    // The day has 96 rows of 15 minutes, 0 to 95, the last starting at 11:45 pm. Up on the first
    // and Down on the last must not leave that range.
    focusRow(0);
    key(Qt::Key_Up);
    EXPECT_EQ(sheet->lFocusRow, 0);
    focusRow(95);
    key(Qt::Key_Down);
    EXPECT_EQ(sheet->lFocusRow, 95);
    key(Qt::Key_Up);
    // Moving up again from row 95 shows that the cursor was stopped at the end and did not run on
    // past it unseen.
    EXPECT_EQ(sheet->lFocusRow, 94);
}

TEST_F(SheetTypingTest, LeftAndRightGoToTheNeighbouringBoxOfTheRow)
{
    addAppointment({.id = 1, .time = 540, .length = 30, .name = QStringLiteral("Left")});
    addAppointment({.id = 2, .time = 540, .length = 30, .name = QStringLiteral("Right")});
    focusRow(36);
    sheet->FocusApp(indexOf(1));
    // Two boxes at the same time stand side by side. This makes sure that box 1 is the left one,
    // on which the directions below depend.
    ASSERT_EQ(item(1).Left, 0);
    key(Qt::Key_Right);
    EXPECT_EQ(sheet->iFocusApp, indexOf(2));
    key(Qt::Key_Left);
    EXPECT_EQ(sheet->iFocusApp, indexOf(1));
    // Emptied here so that the count below is of the one press at the edge, which moves nothing
    // and is left to the host.
    keyDowns.clear();
    key(Qt::Key_Left);  // at the sheet's edge: the host's
    EXPECT_EQ(sheet->iFocusApp, indexOf(1));
    ASSERT_EQ(keyDowns.size(), 1);
    EXPECT_EQ(keyDowns[0].first, vbKeyLeft);
}

// --- the mouse -----------------------------------------------------------------------------------

TEST_F(SheetTypingTest, PressesFocusResizeFromTheCornerAndDragAfterSixPixels)
{
    addAppointment({.id = 1, .time = 540, .length = 30, .name = QStringLiteral("First")});
    addAppointment({.id = 2, .time = 555, .length = 30, .name = QStringLiteral("Overlap")});
    focusRow(0);
    // A copy, as is two below: the positions used for the presses stay put whatever the sheet does
    // to its own boxes in between.
    const AppItem one = item(1);
    // The overlap of the two selects the earlier in table order.
    press(one.Left + 300, item(2).Top + 30);
    EXPECT_EQ(sheet->iFocusApp, indexOf(1));

    const AppItem two = item(2);
    // Distances in twips inward from the lower right corner of box 2. A resize needs the left
    // button and both distances within the limit, which lies between 299 and 301; one distance too
    // large is enough to make it a plain press.
    const struct {
        const char* name;
        double fromRight, fromBottom;
        Qt::MouseButton button;
        bool resizes;
    } corners[] = {
        {"299 from both edges", 299, 299, Qt::LeftButton, true},
        {"301 from the right", 301, 30, Qt::LeftButton, false},
        {"301 from the bottom", 30, 301, Qt::LeftButton, false},
        {"right button in the corner", 30, 30, Qt::RightButton, false},
    };
    for (const auto& c : corners) {
        // Both marks of a resize are reset before each case; otherwise the first case, which sets
        // them, would make the later ones look like resizes too.
        gDragAppID = 0;
        sheet->lblDragSize->setProperty("Tag", QString());
        // The handler is called directly with twips, because 299 and 301 are not whole pixels at
        // 15 twips each and a real mouse event could not place them.
        sheet->UserControl_MouseDown(c.button == Qt::LeftButton ? vbLeftButton : vbRightButton, 0,
                                     float(two.Left + two.Width - c.fromRight),
                                     float(two.Top + two.Height - c.fromBottom));
        EXPECT_EQ(gDragAppID == 2, c.resizes) << c.name;
        EXPECT_EQ(sheet->lblDragSize->property("Tag").toString() == "!", c.resizes) << c.name;
    }

    // A right press focuses and tells the host which box, with the button.
    appPresses.clear();
    press(one.Left + 600, one.Top + 30, Qt::RightButton);
    EXPECT_EQ(sheet->iFocusApp, indexOf(1));
    ASSERT_EQ(appPresses.size(), 1);
    EXPECT_EQ(appPresses[0], (QPair<long, short>(1, vbRightButton)));

    // In the left strip a press notes where a drag may start: 5 pixels are not enough.
    sheet->UserControl_MouseDown(vbLeftButton, 0, float(one.Left + 30), float(one.Top + 30));
    // A nonzero lDragX means that a press is waiting to become a drag; the release at the end puts
    // it back to 0. Without it the moves below would prove nothing.
    ASSERT_NE(sheet->lDragX, 0);
    // 75 twips are 5 pixels, and the 90 of the next move are 6, the first distance that starts the
    // drag.
    sheet->UserControl_MouseMove(vbLeftButton, 0, float(one.Left + 30 + 75), float(one.Top + 30));
    EXPECT_EQ(drags, 0);
    sheet->UserControl_MouseMove(vbLeftButton, 0, float(one.Left + 30 + 90), float(one.Top + 30));
    EXPECT_EQ(drags, 1);
    // The drag carries its appointment and provider in globals, which are filled by the time the
    // drag has been raised.
    EXPECT_EQ(gDragAppID, 1);
    EXPECT_EQ(gDragDoctorID, QStringLiteral("A1"));
    sheet->UserControl_MouseUp(vbLeftButton, 0, 0, 0);
    EXPECT_EQ(sheet->lDragX, 0);
}

TEST_F(SheetTypingTest, APressBesideTheBoxesMovesTheRowCursorAndFinishesAnOpenEdit)
{
    focusRow(36);
    type('k');
    typeInto(sheet->txtEditPatientName, QStringLiteral("im"));
    // No Enter is sent: the press alone has to finish the edit, store it and then put the cursor
    // on row 40. The typed box gets AppID 1 because the table was empty.
    press(100, 40 * 255 + 30);
    EXPECT_FALSE(sheet->bEditing);
    EXPECT_EQ(column(QStringLiteral("PatientName"), 1), QStringLiteral("Kim"));
    // The cursor must stand on the pressed row after the save as well, not back on row 36 where
    // the edit was.
    EXPECT_EQ(sheet->lFocusRow, 40);
    EXPECT_TRUE(sheet->bRowCursor);
}

// --- editing -----------------------------------------------------------------------------------

TEST_F(SheetTypingTest, ADigitOpensTheNumberBoxOnAPatientSlotAndTheNotesOnABlock)
{
    focusRow(36);
    sheet->AddNewBox(2);  // non-bookable time
    // On a block of time there is no patient to number, so the digit opens the notes instead and
    // is itself dropped: the notes start empty, not with a 4.
    sheet->SendKeyPress(int(sheet->lAppCount), '4');
    EXPECT_TRUE(sheet->bEditing);
    EXPECT_FALSE(sheet->txtEditPatientID->isVisible());
    EXPECT_TRUE(sheet->txtEditNotes->isVisible());
    EXPECT_EQ(sheet->txtEditNotes->Text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), sheet->txtEditNotes);
    typeInto(sheet->txtEditNotes, QStringLiteral("lunch"));
    enter(sheet->txtEditNotes);
    // The first letter of the notes is made a capital as it is typed, so the stored text differs
    // from the keys sent.
    EXPECT_EQ(column(QStringLiteral("Notes"), 1), QStringLiteral("Lunch"));
    EXPECT_EQ(column(QStringLiteral("SlotType"), 1), QStringLiteral("2"));
}

TEST_F(SheetTypingTest, ATypedNumberIsLookedUpAndAKnownPatientSavedInOneStep)
{
    addPatient(42, QStringLiteral("Ann"), QStringLiteral("Lee"), QVariant(), QVariant(), QStringLiteral("613-555-0142"));
    focusRow(36);
    // The digit both opens the edit and becomes the first character of the number, so Enter looks
    // up patient 9.
    type('9');
    enter(sheet->txtEditPatientID);  // no patient 9
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Invalid Patient ID."));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Not Found"));
    EXPECT_TRUE(sheet->bEditing);
    // The refused number is left selected, so the next typing replaces it. The 42 typed below
    // depends on this: without the selection the box would hold both numbers run together.
    EXPECT_EQ(sheet->txtEditPatientID->textCursor().selectedText(), QStringLiteral("9"));
    EXPECT_EQ(rows(), 0);

    dialogs->clear();
    typeInto(sheet->txtEditPatientID, QStringLiteral("42"));
    // Enter in the number box does the whole job for a known patient: it looks up 42, takes over
    // the name and phone and stores the row, without a further Enter in the notes.
    enter(sheet->txtEditPatientID);
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_FALSE(sheet->bEditing);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(column(QStringLiteral("PatientID"), 1), QStringLiteral("42"));
    EXPECT_EQ(column(QStringLiteral("PatientName"), 1), QStringLiteral("Ann Lee"));
    EXPECT_EQ(column(QStringLiteral("PatientPhone"), 1), QStringLiteral("613-555-0142"));

    // Digits past what a patient number holds are no patient: said so, nothing stored.
    focusRow(40);
    // Together with the next line this makes 12345678901, above the 2147483647 that a patient
    // number can reach. It must be refused like an unknown number, not cut down to some other
    // patient's.
    type('1');
    typeInto(sheet->txtEditPatientID, QStringLiteral("2345678901"));
    enter(sheet->txtEditPatientID);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Invalid Patient ID."));
    typeInto(sheet->txtEditPatientName, QStringLiteral("X"));
    // Finishing from the notes with the impossible number still in its box stores the appointment
    // as a typed name, with PatientID 0.
    enter(sheet->txtEditNotes);
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(column(QStringLiteral("PatientID"), 2), QStringLiteral("0"));
}

// The message box takes the focus from the edit: the typed number is not
// stored behind it, and the edit goes on where it was.
TEST_F(SheetTypingTest, AnUnknownNumberLeavesABookedAppointmentsPatientAndTheEditOpen)
{
    addPatient(42, QStringLiteral("Ann"), QStringLiteral("Lee"));
    addAppointment({.id = 1, .time = 540, .patientID = 42, .name = QStringLiteral("Ann Lee")});
    focusRow(36);
    // The booked box starts on row 36, so Enter there opens that box for editing, where on a free
    // row it would just be passed to the host.
    key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    ASSERT_TRUE(sheet->bEditing);
    sheet->txtEditPatientID->setFocus();
    // Selected so that 77 replaces the 42 already in the box.
    sheet->txtEditPatientID->SelectAll();
    typeInto(sheet->txtEditPatientID, QStringLiteral("77"));
    enter(sheet->txtEditPatientID);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Invalid Patient ID."));
    EXPECT_TRUE(sheet->bEditing);
    // The focus is back in the number box once the message has closed, so the user can correct the
    // number at once. Losing the focus to the message must not count as leaving the edit.
    EXPECT_TRUE(sheet->txtEditPatientID->hasFocus());
    EXPECT_EQ(column(QStringLiteral("PatientID"), 1), QStringLiteral("42"));
    escape(sheet->txtEditPatientID);
    EXPECT_EQ(column(QStringLiteral("PatientID"), 1), QStringLiteral("42"));
    EXPECT_EQ(column(QStringLiteral("PatientName"), 1), QStringLiteral("Ann Lee"));
}

TEST_F(SheetTypingTest, FinishingSavesWhatChangedAndEmptyBoxesSaveNothing)
{
    addAppointment({.id = 7, .time = 600, .length = 15, .name = QStringLiteral("Walk In"),
                    .notes = QStringLiteral("old")});
    // All four empty: the new box goes, nothing is written.
    focusRow(36);
    type('z');
    // The z had put a Z into the name box; with it removed all four boxes are empty and finishing
    // discards the new box instead of storing a blank appointment.
    sheet->txtEditPatientName->SetText(QString());
    enter(sheet->txtEditNotes);
    EXPECT_EQ(rows(), 1);
    // loadedIDs lists an unsaved box as 0, so the single 7 shows that the discarded box has also
    // left the sheet.
    EXPECT_EQ(loadedIDs(), QList<long>{7});

    // Only the notes changed: saved.
    sheet->FocusApp(indexOf(7));
    key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    ASSERT_TRUE(sheet->bEditing);
    EXPECT_EQ(QApplication::focusWidget(), sheet->txtEditNotes);
    // The typed text lands after the stored one, so opening the edit must put the caret at the end
    // of the notes without selecting them; a selection would replace "old".
    typeInto(sheet->txtEditNotes, QStringLiteral(" and new"));
    enter(sheet->txtEditNotes);
    EXPECT_EQ(column(QStringLiteral("Notes"), 7), QStringLiteral("old and new"));

    // Esc leaves every box as it was.
    const QList<long> before = loadedIDs();
    sheet->FocusApp(indexOf(7));
    key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    typeInto(sheet->txtEditNotes, QStringLiteral("xyz"));
    escape(sheet->txtEditNotes);
    EXPECT_FALSE(sheet->bEditing);
    EXPECT_EQ(loadedIDs(), before);
    // Checked in memory as well as in the table: an edit that wrote each key into the box would
    // show xyz here although nothing was saved.
    EXPECT_EQ(item(7).Notes, QStringLiteral("old and new"));
    EXPECT_EQ(column(QStringLiteral("Notes"), 7), QStringLiteral("old and new"));
}

TEST_F(SheetTypingTest, NameTypingCapitalisesWordsAndDigitsGoToTheNumberBox)
{
    focusRow(36);
    type('o');
    typeInto(sheet->txtEditPatientName, QStringLiteral("'brien-smith jr.x"));
    // A capital follows a space, a hyphen and a full stop, but not an apostrophe, hence the small
    // b in O'brien.
    EXPECT_EQ(sheet->txtEditPatientName->Text(), QStringLiteral("O'brien-Smith Jr.X"));
    // A digit typed in the name box is moved to the number box and takes the focus along; the name
    // stays as it was.
    typeInto(sheet->txtEditPatientName, QStringLiteral("5"));
    EXPECT_EQ(sheet->txtEditPatientName->Text(), QStringLiteral("O'brien-Smith Jr.X"));
    EXPECT_EQ(sheet->txtEditPatientID->Text(), QStringLiteral("5"));
    EXPECT_EQ(QApplication::focusWidget(), sheet->txtEditPatientID);
    // Tab goes on to the name with the caret at its end.
    QTest::keyClick(sheet->txtEditPatientID, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), sheet->txtEditPatientName);
    EXPECT_EQ(sheet->txtEditPatientName->SelStart(), sheet->txtEditPatientName->Text().size());
    // The notes start with a capital.
    QTest::keyClick(sheet->txtEditPatientName, Qt::Key_Tab);
    // Tab from the name stops at the phone first, so this second one is sent to whatever has the
    // focus and goes on to the notes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), sheet->txtEditNotes);
    typeInto(sheet->txtEditNotes, QStringLiteral("bp check"));
    // Notes get one capital at their start, not one for each word as names do.
    EXPECT_EQ(sheet->txtEditNotes->Text(), QStringLiteral("Bp check"));
    // The phone is written out when it is left.
    sheet->txtEditPatientPhone->setFocus();
    typeInto(sheet->txtEditPatientPhone, QStringLiteral("6135550199"));
    // Moving the focus away is what formats the phone: ten plain digits become (613) 555-0199.
    sheet->txtEditNotes->setFocus();
    EXPECT_EQ(sheet->txtEditPatientPhone->Text(), QStringLiteral("(613) 555-0199"));
}

TEST_F(SheetTypingTest, TheEditShowsAndSavesTheStoredNotesNeverTheShownLine)
{
    addPatient(42, QStringLiteral("Ann"), QStringLiteral("Lee"), QDate(1970, 5, 6), 1, QStringLiteral("613-555-0142"));
    addAppointment({.id = 7, .time = 600, .patientID = 42, .notes = QStringLiteral("bring list")});
    focusRow(40);
    sheet->FocusApp(indexOf(7));
    // The line drawn under the name is built from the patient's details and kept in NoteLine,
    // apart from Notes. Unless it starts with the date of birth here, the test could not tell the
    // two texts apart.
    ASSERT_TRUE(item(7).NoteLine.startsWith(QStringLiteral("DOB:")));
    key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(sheet->txtEditNotes->Text(), QStringLiteral("bring list"));
    typeInto(sheet->txtEditNotes, QStringLiteral("!"));
    enter(sheet->txtEditNotes);
    // Had the edit been filled from NoteLine, the date of birth would now be stored as part of the
    // notes.
    EXPECT_EQ(column(QStringLiteral("Notes"), 7), QStringLiteral("bring list!"));
}

TEST_F(SheetTypingTest, ClearingTheNumberOfALinkedAppointmentUnlinksItInTheTable)
{
    addPatient(42, QStringLiteral("Ann"), QStringLiteral("Lee"));
    addAppointment({.id = 7, .time = 600, .patientID = 42, .name = QStringLiteral("Ann Lee"),
                    .phone = QStringLiteral("555-0142"), .notes = QStringLiteral("n")});
    focusRow(40);
    sheet->FocusApp(indexOf(7));
    key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    ASSERT_EQ(sheet->txtEditPatientID->Text(), QStringLiteral("42"));
    // An empty number unlinks the patient on finishing: 0 is stored, while the name, phone and
    // notes that came with the appointment stay.
    sheet->txtEditPatientID->SetText(QString());
    enter(sheet->txtEditNotes);
    EXPECT_EQ(column(QStringLiteral("PatientID"), 7), QStringLiteral("0"));
    EXPECT_EQ(column(QStringLiteral("PatientName"), 7), QStringLiteral("Ann Lee"));
    EXPECT_EQ(column(QStringLiteral("PatientPhone"), 7), QStringLiteral("555-0142"));
    EXPECT_EQ(column(QStringLiteral("Notes"), 7), QStringLiteral("n"));
}

TEST_F(SheetTypingTest, WithThePhoneColumnHiddenTheEditKeepsThePhone)
{
    addPatient(42, QStringLiteral("Ann"), QStringLiteral("Lee"), QVariant(), QVariant(), QStringLiteral("613-555-0142"));
    addAppointment({.id = 7, .time = 600, .name = QStringLiteral("Walk In"), .phone = QStringLiteral("555-7777")});
    LoadColumns();
    ASSERT_GE(gAppColumns.size(), size_t(5));
    // Index 4 is the phone column. It is hidden before the edit opens, since opening the edit
    // decides which boxes are shown.
    gAppColumns[4].Visible = false;
    focusRow(40);
    sheet->FocusApp(indexOf(7));
    key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_FALSE(sheet->txtEditPatientPhone->isVisible());
    sheet->txtEditPatientID->SetText(QStringLiteral("42"));
    enter(sheet->txtEditPatientID);
    EXPECT_EQ(column(QStringLiteral("PatientID"), 7), QStringLiteral("42"));
    EXPECT_EQ(column(QStringLiteral("PatientName"), 7), QStringLiteral("Ann Lee"));
    // The patient's own 613-555-0142 is not taken over: with no phone box to show the change, the
    // stored phone is kept even though number and name are replaced.
    EXPECT_EQ(column(QStringLiteral("PatientPhone"), 7), QStringLiteral("555-7777"));
}

TEST_F(SheetTypingTest, TheEditBoxesStandOverTheEditedBoxNotTheOneDrawnLast)
{
    addAppointment({.id = 1, .time = 540, .length = 15, .name = QStringLiteral("Top")});
    addAppointment({.id = 2, .time = 720, .length = 60, .name = QStringLiteral("Noon")});
    focusRow(36);
    // Drawing box 1 last leaves its text layout as the most recent one. The edit of box 2 must
    // work out its own, or its boxes would stand at nine o'clock instead of noon.
    sheet->DrawApp(indexOf(1));
    sheet->EditingStart(indexOf(2));
    const AppItem& noon = item(2);
    EXPECT_EQ(TopTwips(*sheet->txtEditPatientName), noon.Top + 15);
    EXPECT_GE(TopTwips(*sheet->txtEditNotes), noon.Top);
    EXPECT_LT(TopTwips(*sheet->txtEditNotes), noon.Top + noon.Height);
    sheet->EditingCancel();
}

// --- where the edit boxes stand ------------------------------------------------------------------

TEST(EditBoxPlacesTest, NameStaysWithinTheSheetAndPhoneAndNotesAreAtLeast300Wide)
{
    // The box and the results are in twips, the layout in pixels of 15 twips. A name 88 wide and
    // 13 high thus becomes 1320 by 195, and everything starts one pixel below the box's Top, at
    // 1035.
    AppItem box{.AppID = 1, .Left = 0, .Top = 1020, .Width = 4290, .Height = 510};
    BoxTextLayout layout;
    layout.lNameWidth = 88;
    layout.lNameHeight = 13;
    layout.lPhoneLeft = 150;
    layout.lPhoneTop = 1;
    layout.lNotesLeft = 230;
    layout.lNotesTop = 1;
    layout.lNotesRight = 280;
    layout.lNotesHeight = 13;
    const EditBoxPlaces wide = PlaceEditBoxes(box, layout, 4500, true);
    EXPECT_EQ(wide.id, (EditRect{120 + 15, 1035, 750, 195}));
    // The name follows the number box: 135 + 750 is 885, and one pixel of gap gives 900.
    EXPECT_EQ(wide.name, (EditRect{900, 1035, 1320, 195}));
    EXPECT_EQ(wide.phoneBox.left, 2250);
    // The phone runs up to where the notes begin, less two pixels: 80 * 15 - 30 = 1170. The notes
    // get 50 * 15 - 30 = 720 in the same way.
    EXPECT_EQ(wide.phoneBox.width, (230 - 150) * 15 - 30);
    EXPECT_EQ(wide.notes.width, (280 - 230) * 15 - 30);

    // A sheet narrower than the name's offset: one pixel in, the sheet less 3 pixels.
    box.Width = 600;
    layout.lPhoneTop = 14;  // the phone on a line of its own reaches to the box's edge
    const EditBoxPlaces narrow = PlaceEditBoxes(box, layout, 600, true);
    EXPECT_EQ(narrow.name.left, 15);
    EXPECT_EQ(narrow.name.width, 600 - 45);
    // The phone starts at 2250, far past the box's edge at 600, so the computed width is negative
    // and the minimum of 300 takes over.
    EXPECT_EQ(narrow.phoneBox.width, 300);
    // Notes without any room of their own: 0 * 15 - 30 is below zero, and again 300 is used.
    layout.lNotesRight = layout.lNotesLeft;
    EXPECT_EQ(PlaceEditBoxes(box, layout, 600, true).notes.width, 300);
    // A block of time is edited in the notes alone.
    box.NoPatient = true;
    // The phone column is still passed as shown; NoPatient outranks it.
    const EditBoxPlaces block = PlaceEditBoxes(box, layout, 600, true);
    EXPECT_FALSE(block.patient);
    EXPECT_FALSE(block.phone);
}

TEST(EditBoxPlacesTest, TheNotesBoxGrowsALineAtATimeNeverPastTheSheet)
{
    // A line is 13 pixels of 15 twips, 195 in all. The arguments below are the present height, the
    // width, the text's width in pixels, the top of the box and the height of the sheet.
    const long line = 13 * 15;
    // One line of 1500 twips holds about 83 pixels of text.
    EXPECT_EQ(GrownNotesHeight(line, 1500, 80, 0, 20000), line);
    EXPECT_EQ(GrownNotesHeight(line, 1500, 90, 0, 20000), 2 * line);
    // Two lines already hold 90 pixels, so the height stays; 200 pixels overflow the roughly 166
    // of two lines and get a third.
    EXPECT_EQ(GrownNotesHeight(2 * line, 1500, 90, 0, 20000), 2 * line);
    EXPECT_EQ(GrownNotesHeight(2 * line, 1500, 200, 0, 20000), 3 * line);
    // At the sheet's bottom it stops there.
    EXPECT_EQ(GrownNotesHeight(line, 1500, 200, 20000 - line - 50, 20000), line + 50);
    // With exactly one line left above the sheet's bottom there is nothing to grow into, and the
    // height stays as it is.
    EXPECT_EQ(GrownNotesHeight(line, 1500, 200, 20000 - line, 20000), line);
}

TEST(EditTextsTest, WhatAFinishedEditChanges)
{
    // The stored state each case starts from; a case differs from it in at most one text.
    const AppItem linked{.AppID = 7, .PatientID = 42, .PatientName = "Ann Lee", .PatientPhone = "555", .Notes = "n"};
    // The texts are in the order number, name, phone, notes. Text that is not wholly a number,
    // such as 4x, counts as no patient and not as patient 4. With the phone column hidden the
    // empty phone text is ignored, so neither the phone nor the result reports a change.
    const struct {
        const char* name;
        EditTexts texts;
        bool phoneColumn;
        bool changed;
        double patient;
        QString phone;
    } cases[] = {
        {"nothing changed", {"42", "Ann Lee", "555", "n"}, true, false, 42, "555"},
        {"notes", {"42", "Ann Lee", "555", "m"}, true, true, 42, "555"},
        {"number cleared", {"", "Ann Lee", "555", "n"}, true, true, 0, "555"},
        {"not a number", {"4x", "Ann Lee", "555", "n"}, true, true, 0, "555"},
        {"past a Long", {"99999999999", "Ann Lee", "555", "n"}, true, true, 0, "555"},
        {"another patient", {"43", "Ann Lee", "555", "n"}, true, true, 43, "555"},
        {"phone, shown", {"42", "Ann Lee", "777", "n"}, true, true, 42, "777"},
        {"phone, hidden", {"42", "Ann Lee", "", "n"}, false, false, 42, "555"},
        {"case counts", {"42", "ann lee", "555", "n"}, true, true, 42, "555"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, since ApplyEditTexts writes the texts into the box it is
        // given.
        AppItem box = linked;
        EXPECT_EQ(ApplyEditTexts(box, c.texts, c.phoneColumn), c.changed) << c.name;
        EXPECT_EQ(box.PatientID, c.patient) << c.name;
        EXPECT_EQ(box.PatientPhone, c.phone) << c.name;
    }
    // The limit is that of a signed 32-bit number, checked on both sides, because long itself is
    // wider on some platforms and would accept more. Nothing typed gives no value rather than 0;
    // ApplyEditTexts is what turns it into 0.
    EXPECT_EQ(TypedPatientID("2147483647"), 2147483647L);
    EXPECT_EQ(TypedPatientID("2147483648"), std::nullopt);
    EXPECT_EQ(TypedPatientID(""), std::nullopt);
}
