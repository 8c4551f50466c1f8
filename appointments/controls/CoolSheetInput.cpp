// The day sheet's keyboard and mouse, and the in-place editing of a box: the
// four edit boxes over the box being edited, their keys, and the end of an
// edit that saves the box.
#include "appointments/controls/CoolSheet.h"

#include "appointments/controls/SheetEditBox.h"
#include "appointments/controls/SheetEditing.h"
#include "appointments/controls/SheetMetrics.h"
#include "appointments/details/modApp.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/controls/KeyMapping.h"
#include "core/controls/Twips.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace {

// A Null column becomes an empty string, so a patient without a phone number gives an empty edit
// box.
QString InputText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// Minutes in one slot row by whole division: 4 slots an hour give 15. The result is 0 while
// gSlotsPerHour is not set, so callers test for it before dividing.
long MinutesPerRow()
{
    return gSlotsPerHour > 0 ? 60 / gSlotsPerHour : 0;
}

// The edit boxes' background: the box's colour a little darker.
long EditColor(long color)
{
    // A value outside 24 bits does not hold three plain colour bytes, so it goes back unchanged.
    if (color < 0 || color > 0xFFFFFF)
        return color;
    long out = 0;
    // Each byte loses 16 and stops at 0, so a dark byte cannot go negative and spoil its
    // neighbours: 0x0500FF becomes 0x0000EF.
    for (int shift = 0; shift < 24; shift += 8)
        out |= std::max(0L, ((color >> shift) & 0xFF) - 0x10) << shift;
    return out;
}

void Place(SheetEditBox* box, const EditRect& r)
{
    box->Move(r.left, r.top, r.width, r.height);
}

}  // namespace

// Creates the four edit boxes once, as children of the sheet, which therefore owns them. The event
// filter set on them brings their keys to EditBoxKey before the boxes see them.
void CoolSheet::InitEditing()
{
    txtEditPatientID = new SheetEditBox(this, QStringLiteral("txtEditPatientID"), false, true);
    txtEditPatientName = new SheetEditBox(this, QStringLiteral("txtEditPatientName"), true);
    txtEditPatientPhone = new SheetEditBox(this, QStringLiteral("txtEditPatientPhone"), false);
    txtEditNotes = new SheetEditBox(this, QStringLiteral("txtEditNotes"), true);
    for (SheetEditBox* box : {txtEditPatientID, txtEditPatientName, txtEditPatientPhone, txtEditNotes})
        box->installEventFilter(this);
    setTabOrder(txtEditPatientID, txtEditPatientName);
    setTabOrder(txtEditPatientName, txtEditPatientPhone);
    setTabOrder(txtEditPatientPhone, txtEditNotes);
    connect(txtEditNotes, &QPlainTextEdit::textChanged, this, &CoolSheet::txtEditNotes_Change);
}

// The fifth entry of gAppColumns decides; a list too short to have one counts as shown.
bool CoolSheet::PhoneColumnShown() const
{
    return gAppColumns.size() < 5 || gAppColumns[4].Visible;
}

// --- the widget's events --------------------------------------------------------------

void CoolSheet::keyPressEvent(QKeyEvent* event)
{
    short KeyCode = KeyCodeOf(*event);
    short Shift = ShiftOf(*event);
    UserControl_KeyDown(KeyCode, Shift);
    // The character is read from the event again, so a KeyCode cleared by the key-down step does
    // not hold it back. 0 means the key types no character.
    short KeyAscii = KeyAsciiOf(*event);
    if (KeyAscii != 0)
        UserControl_KeyPress(KeyAscii);
    // Accepting the event keeps Qt from offering the key to the parent widget as well.
    event->accept();
}

void CoolSheet::mousePressEvent(QMouseEvent* event)
{
    // Qt reports pixels while the boxes are kept in twips, so the position is converted before any
    // hit test.
    const QPointF at = event->position();
    UserControl_MouseDown(MouseButtonOf(event->button()), ShiftMaskFromQt(event->modifiers()),
                          float(PixelsToTwipsF(at.x())), float(PixelsToTwipsF(at.y())));
    event->accept();
}

void CoolSheet::mouseMoveEvent(QMouseEvent* event)
{
    // A move has to ask for buttons(), the ones held down; Qt's button() reports none for a move
    // event.
    const QPointF at = event->position();
    UserControl_MouseMove(MouseButtonsOf(event->buttons()), ShiftMaskFromQt(event->modifiers()),
                          float(PixelsToTwipsF(at.x())), float(PixelsToTwipsF(at.y())));
}

void CoolSheet::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    UserControl_MouseUp(MouseButtonOf(event->button()), ShiftMaskFromQt(event->modifiers()),
                        float(PixelsToTwipsF(at.x())), float(PixelsToTwipsF(at.y())));
}

// --- keys ---------------------------------------------------------------------------------

void CoolSheet::UserControl_KeyDown(short& KeyCode, short& Shift)
{
    // With a box focused or an edit open, AppKeyDown decides what the key does, and the KeyDown at
    // the end of this method is not raised.
    if (iFocusApp != 0 || bEditing) {
        AppKeyDown(iFocusApp, KeyCode, Shift);
        return;
    }
    if (KeyCode == vbKeyUp) {
        MoveRowUp();
    } else if (KeyCode == vbKeyDown) {
        MoveRowDown();
    } else if (KeyCode >= vbKeyA && KeyCode <= vbKeyZ && Shift == vbCtrlMask) {
        // Every slot type whose shortcut starts with the letter, in ID order.
        const QChar letter(KeyCode);
        // The key codes of A to Z equal the capital letters, and startsWith minds the case, so a
        // QuickCode has to begin with a capital to match.
        for (long id = 0; id <= gSlotTypeMax && id < long(gSlotTypes.size()); ++id) {
            if (!gSlotTypes[size_t(id)].QuickCode.startsWith(letter))
                continue;
            // No box could be added, for instance because the day is full, so the remaining types
            // are not tried.
            if (!AddNewBox(id))
                break;
            // 13 stands for Enter: it opens the edit on the box just appended without typing a
            // character into it.
            SendKeyPress(int(lAppCount), 13);
        }
    }
    // Up, Down and the shortcut letters arrive here too, so the host hears of the key after the
    // sheet has acted on it.
    Q_EMIT KeyDown(KeyCode, Shift);
}

void CoolSheet::UserControl_KeyPress(short& KeyAscii)
{
    // Typing adds a new box even while another is focused. Space, Enter, Escape and the other
    // codes below 39 fall through, and so do plus and minus, which end at the host as KeyPress.
    if (KeyAscii >= 39 && KeyAscii != '+' && KeyAscii != '-') {
        if (!AddsNewBoxes())
            Q_EMIT KeyPress(KeyAscii);
        else if (AddNewBox(0))
            SendKeyPress(int(lAppCount), KeyAscii);
        return;
    }
    // Enter opens the focused box itself. Its code is cleared first, which tells the caller that
    // the key is used up.
    if (KeyAscii == 13 && iFocusApp != 0 && !bEditing) {
        KeyAscii = 0;
        EditingStart(iFocusApp);
        // Typing goes on after what the box holds.
        txtEditNotes->CaretToEnd();
        if (txtEditNotes->isVisible())
            txtEditNotes->setFocus();
        else if (txtEditPatientName->isVisible())
            txtEditPatientName->setFocus();
        return;
    }
    Q_EMIT KeyPress(KeyAscii);
}

// Stops at row 0, midnight. The mark is taken away while lFocusRow still names the old row; after
// the change the old bar could no longer be found.
void CoolSheet::MoveRowUp()
{
    if (lFocusRow < 1)
        return;
    FocusHide();
    --lFocusRow;
    FocusRow(true, true, 0, false);
}

// Leaves a focused box from its last row, so Down steps past the box instead of through it: with
// 15-minute rows, a box on rows 36 and 37 leads to row 38. A box starting on the new row is
// preferred to one that merely covers it.
void CoolSheet::MoveRowDown()
{
    const long minutes = MinutesPerRow();
    if (minutes <= 0)
        return;
    long row = lFocusRow;
    long from = 1;
    if (iFocusApp >= 1 && iFocusApp <= lAppCount) {
        row = LastRowOf(Apps[size_t(iFocusApp)], minutes);
        // The search starts at the focused box, since boxes before it in time order start no later
        // than it does.
        from = iFocusApp;
    } else if (iFocusApp > lAppCount) {
        from = iFocusApp;
    }
    // The last row of the day, 95 with four slots an hour, has nothing below it.
    if (row >= 24 * gSlotsPerHour - 1)
        return;
    FocusHide();
    lFocusRow = row + 1;
    for (long i = from; i <= lAppCount; ++i) {
        // Start times off the grid are rounded to the nearest row, and exact halves go to the even
        // one: with 30-minute rows, minute 555 is 18.5 and gives row 18, minute 585 is 19.5 and
        // gives row 20.
        const long start = long(std::nearbyint(double(Apps[size_t(i)].AppTime) / double(minutes)));
        if (start == lFocusRow) {
            FocusApp(i);
            return;
        }
        // Ending here relies on Apps being in order of start time.
        if (start > lFocusRow)
            break;
    }
    // No box starts on the row, so FocusRow takes one reaching into it from above, or else the row
    // cursor.
    FocusRow(true, false, 0, false);
}

// The left neighbour is the box whose right edge lies on this box's left edge, hence Left together
// with the right-edge flag.
void CoolSheet::FocusLeftBox()
{
    if (iFocusApp < 1 || iFocusApp > lAppCount)
        return;
    FocusRow(true, true, Apps[size_t(iFocusApp)].Left, true);
}

// Mirror of FocusLeftBox: this box's right edge is matched with the left edge of others, so Left
// 2000 and Width 1500 look for a box at 3500.
void CoolSheet::FocusRightBox()
{
    if (iFocusApp < 1 || iFocusApp > lAppCount)
        return;
    const AppItem& app = Apps[size_t(iFocusApp)];
    FocusRow(true, false, app.Left + app.Width, false);
}

bool CoolSheet::AddNewBox(long iSlotType)
{
    const long minutes = MinutesPerRow();
    if (minutes <= 0 || !AddsNewBoxes())
        return false;
    // Apps has kMaxApps + 1 elements with element 0 unused, so index 300 is the last valid one and
    // the test must come before the count goes up.
    if (lAppCount >= kMaxApps) {
        MsgBox(QStringLiteral("A day holds at most %1 appointments.").arg(kMaxApps), vbExclamation,
               QStringLiteral("Appointments"));
        return false;
    }
    // Typed on a focused box, the new one starts on the row pointed at, not
    // at the start of the box that covers it.
    const long row = iFocusApp >= 1 && iFocusApp <= lAppCount
                         ? RowOnBox(Apps[size_t(iFocusApp)], lPointedRow, minutes)
                         : lFocusRow;
    // The unsaved box goes to the end of the table, out of time order. DropLastApp counts on
    // finding it there.
    ++lAppCount;
    Apps[size_t(lAppCount)] = NewSheetBox(SlotTypeEntry(iSlotType), iSlotType, row, minutes, gSlotHeight,
                                          ScaleWidth());
    // Text left in the edit boxes would otherwise count as input for the new box when the edit is
    // finished.
    for (SheetEditBox* box : {txtEditPatientID, txtEditPatientName, txtEditPatientPhone, txtEditNotes})
        box->SetText(QString());
    FocusApp(lAppCount);
    return true;
}

// --- the mouse ------------------------------------------------------------------------------

void CoolSheet::UserControl_MouseDown(short Button, short Shift, float X, float Y)
{
    // Finishing the edit can save and reload the day, which renumbers the boxes, so it has to come
    // before the hit test.
    if (bEditing)
        EditingFinish();
    // Only this press may start a move: the release that ended the last one
    // went to the drag controller, and a press on the box already focused
    // focuses nothing anew.
    lDragX = lDragY = 0;
    long hit = 0;
    // The first box in table order wins. Both edges count as inside, so with boxes at 0 to 1000
    // and from 1000 on, a press at X = 1000 goes to the first.
    for (long i = 1; i <= lAppCount && hit == 0; ++i) {
        const AppItem& app = Apps[size_t(i)];
        if (app.Left <= X && X <= app.Left + app.Width && app.Top <= Y && Y <= app.Top + app.Height)
            hit = i;
    }
    if (hit != 0) {
        if (hit != iFocusApp) {
            FocusHide();
            FocusApp(hit);
        }
        const AppItem& app = Apps[size_t(hit)];
        // The resize corner is tested before the drag strip at the left, so on a very narrow box
        // the corner takes a left press.
        if (Button == vbLeftButton && InResizeCorner(app, X, Y)) {
            StartResize(int(hit), X, Y);
        } else if (X <= app.Left + gBoxDragWidth) {
            lDragX = std::lround(X);
            lDragY = std::lround(Y);
        }
    }
    if (!hasFocus() && !bHasFocus) {
        // Taking the focus shows the box again, which would forget where a
        // move drag may start: the first press on a sheet can drag too.
        const long dragX = lDragX, dragY = lDragY;
        setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        lDragX = dragX;
        lDragY = dragY;
    }
    float x = X, y = Y;
    short button = Button, shift = Shift;
    // Taking the focus ran pending events, which may have changed the boxes, so the focused index
    // is checked again before it is used.
    if (hit != 0 && iFocusApp >= 1 && iFocusApp <= lAppCount) {
        // After the focus is taken, which shows the box from its first row.
        if (gSlotHeight > 0) {
            // Rows are counted from midnight: with rows 300 twips high, Y = 1000 lies in row 3.
            const long pressedRow = long(std::floor(Y / double(gSlotHeight)));
            lPointedRow = RowOnBox(Apps[size_t(iFocusApp)], pressedRow, MinutesPerRow());
        }
        // The signal gets local copies, so changes a handler makes to its arguments do not reach
        // the sheet.
        long appID = Apps[size_t(iFocusApp)].AppID;
        Q_EMIT MouseDownApp(appID, button, shift, x, y);
    } else if (hit == 0) {
        // A press beside the boxes moves the row cursor. The old mark goes first, because it is
        // found through the focus fields that change next.
        FocusHide();
        lFocusRow = gSlotHeight > 0 ? long(std::floor(Y / double(gSlotHeight))) : 0;
        FocusShow();
        Q_EMIT MouseDown(button, shift, x, y);
    }
}

void CoolSheet::UserControl_MouseMove(short Button, short, float X, float Y)
{
    // Without exactly the left button held there is no drag, so a stored press point is dropped.
    // Both values 0 mean that there is none.
    if (Button != vbLeftButton) {
        lDragX = lDragY = 0;
        return;
    }
    if (lDragX != 0 || lDragY != 0) {
        if (PastDragThreshold(X, Y, lDragX, lDragY) && iFocusApp > 0 && iFocusApp <= lAppCount) {
            const AppItem& app = Apps[size_t(iFocusApp)];
            // The drag globals describe the appointment being moved and are filled before
            // StartDrag is raised, because its handler may need them at once.
            gDragAppID = app.AppID;
            gDragAppTime = app.AppTime;
            gDragDoctorID = m_doctorID;
            gDragDate = m_sDate;
            float x = X, y = Y;
            Q_EMIT StartDrag(x, y);
        }
    } else if (X <= gBoxDragWidth) {
        lDragX = std::lround(X);
        lDragY = std::lround(Y);
    }
}

void CoolSheet::UserControl_MouseUp(short, short, float, float)
{
    lDragX = lDragY = 0;
}

// --- editing ----------------------------------------------------------------------------------

void CoolSheet::SendKeyPress(int Index, short KeyAscii)
{
    if (Index < 1 || Index > lAppCount)
        return;
    const AppItem& app = Apps[size_t(Index)];
    const QString typed = TextFromKeyAscii(KeyAscii);
    // Enter opens the edit without adding text and puts the caret in the notes for a box without
    // patient, otherwise in the name.
    if (KeyAscii == 13) {
        EditingStart(Index);
        SheetEditBox* box = app.NoPatient ? txtEditNotes : txtEditPatientName;
        box->CaretToEnd();
        if (box->isVisible())
            box->setFocus();
    } else if (KeyAscii >= '0' && KeyAscii <= '9') {
        EditingStart(Index);
        // EditingStart fills the edit boxes from the appointment, so the typed digit is set after
        // it and replaces the old patient number.
        if (!app.NoPatient) {
            txtEditPatientID->SetText(typed);
            txtEditPatientID->CaretToEnd();
            txtEditPatientID->setFocus();
        } else {
            txtEditNotes->CaretToEnd();
            txtEditNotes->setFocus();
        }
    } else if (KeyAscii == 32 || KeyAscii >= 65) {
        EditingStart(Index);
        // A letter or space starts the name while there is none; otherwise it goes to the end of
        // the notes. It is made a capital in the name or as the first character of the notes: x
        // gives X in empty notes, but "late" becomes "latex".
        if (app.PatientName.isEmpty() && !app.NoPatient) {
            txtEditPatientName->SetText(typed.toUpper());
            txtEditPatientName->CaretToEnd();
            txtEditPatientName->setFocus();
        } else {
            const QString notes = txtEditNotes->Text();
            txtEditNotes->SetText(notes + (notes.isEmpty() ? typed.toUpper() : typed));
            txtEditNotes->CaretToEnd();
            txtEditNotes->setFocus();
        }
    } else {
        // Other characters, such as most punctuation, open no edit and are passed to the host.
        Q_EMIT KeyPress(KeyAscii);
    }
}

void CoolSheet::EditingStart(long iApp)
{
    if (iApp < 1 || iApp > lAppCount)
        RaiseError(vbErrSubscript, QStringLiteral("Subscript out of range"), QStringLiteral("EditingStart"));
    const AppItem& app = Apps[size_t(iApp)];
    // The index finds the box in Apps and the AppID its stored row. The AppID is 0 for a box not
    // yet saved, which is how EditingCancel recognises one.
    lEditApp = iApp;
    lEditAppID = app.AppID;
    const long color = EditColor(app.Color != 0 ? app.Color : gFieldColor);
    // The places this box's own drawing gives its texts, whatever was drawn last.
    const EditBoxPlaces places = PlaceEditBoxes(app, AppTextLayout(iApp), ScaleWidth(), PhoneColumnShown());
    for (SheetEditBox* box : {txtEditPatientID, txtEditPatientName, txtEditPatientPhone, txtEditNotes})
        box->SetBackColor(color);
    if (places.patient) {
        Place(txtEditPatientID, places.id);
        // PatientID is a double; going through a whole number prints 1234567 in full, where Qt's
        // default for a double would give 1.23457e+06. 0 means no patient and leaves the box
        // empty.
        txtEditPatientID->SetText(app.PatientID != 0 ? QString::number(qlonglong(app.PatientID)) : QString());
        txtEditPatientID->show();
        Place(txtEditPatientName, places.name);
        txtEditPatientName->SetText(app.PatientName);
        txtEditPatientName->CaretToEnd();
        txtEditPatientName->show();
        if (places.phone) {
            Place(txtEditPatientPhone, places.phoneBox);
            txtEditPatientPhone->SetText(app.PatientPhone);
            txtEditPatientPhone->show();
        }
    }
    Place(txtEditNotes, places.notes);
    // The stored notes: the shown line's birth date and card mark are the sheet's own.
    txtEditNotes->SetText(app.Notes);
    // Shown after it is filled: txtEditNotes_Change ignores a hidden box, so opening an edit keeps
    // the height placed above.
    txtEditNotes->show();
    for (SheetEditBox* box : {txtEditPatientID, txtEditPatientName, txtEditPatientPhone, txtEditNotes})
        box->raise();
    // From here on the sheet's keys go to AppKeyDown, and the next mouse press finishes the edit.
    bEditing = true;
}

// Hiding comes before emptying, so that txtEditNotes_Change does not resize the notes box for the
// cleared text.
void CoolSheet::HideEditBoxes()
{
    for (SheetEditBox* box : {txtEditPatientID, txtEditPatientName, txtEditPatientPhone, txtEditNotes}) {
        box->hide();
        box->SetText(QString());
    }
}

void CoolSheet::EditingCancel()
{
    if (bEditing && lEditApp > 0) {
        const bool hadFocus = isAncestorOf(QApplication::focusWidget());
        // The focus leaves the boxes before they hide, so it stays on the sheet.
        if (hadFocus)
            setFocus(Qt::OtherFocusReason);
        HideEditBoxes();
        // AppID 0 marks a box that was not stored. Being the last one appended, it is what
        // DropLastApp removes; a stored box stays with its old values.
        if (lEditApp <= lAppCount && Apps[size_t(lEditApp)].AppID == 0)
            DropLastApp();
    }
    lEditApp = 0;
    bEditing = false;
}

void CoolSheet::EditingFinish()
{
    // The texts are copied first because HideEditBoxes empties the boxes before the save.
    const EditTexts texts{txtEditPatientID->Text(), txtEditPatientName->Text(), txtEditPatientPhone->Text(),
                          txtEditNotes->Text()};
    if (texts.empty()) {
        EditingCancel();
        return;
    }
    bool changed = false;
    // The index is kept in a local because lEditApp is reset before SaveApp needs it. lEditAppID
    // is left alone, since LookupByName reads it afterwards.
    const long edited = lEditApp;
    if (edited >= 1 && edited <= lAppCount)
        changed = ApplyEditTexts(Apps[size_t(edited)], texts, PhoneColumnShown());
    if (isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    HideEditBoxes();
    // The edit is closed before SaveApp runs, because saving may ask a question and reloads the
    // day, and neither should find an edit still open.
    bEditing = false;
    lEditApp = 0;
    if (changed)
        SaveApp(int(edited));
}

bool CoolSheet::LookupByPatientID()
{
    const QString typed = txtEditPatientID->Text();
    // Anything but digits ends the lookup without a message; the caller selects the text for
    // another try.
    if (!IsAllDigits(typed))
        return false;
    const std::optional<long> id = TypedPatientID(typed);
    // This text serves the error report; the query itself passes the number as a value.
    const QString statement = QStringLiteral("Select * From patients Where PatientID=") + typed;
    try {
        std::optional<QStringList> found;
        // Digits that give no usable number skip the query and end in the same message as a number
        // nobody has.
        if (id && gMainDb) {
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select FName, LName, HPhone From patients Where PatientID=?"),
                                             QVariantList{qlonglong(*id)}, dao::dbOpenForwardOnly);
            if (!rs->EOF_())
                found = QStringList{InputText(rs->Fields(0)), InputText(rs->Fields(1)),
                                    InputText(rs->Fields(2))};
            rs->Close();
        } else if (!gMainDb) {
            // Raised inside the try, so a missing database is reported by the handler below like
            // any other failure.
            RaiseError(dao::errObjectInvalid, QStringLiteral("Object invalid or no longer set."),
                       QStringLiteral("LookupByPatientID"));
        }
        if (!found) {
            MsgBox(QStringLiteral("Invalid Patient ID."), vbExclamation, QStringLiteral("Not Found"));
            return false;
        }
        const QString& first = (*found)[0];
        const QString& last = (*found)[1];
        // Option 7 puts the last name first: "Smith, John" instead of "John Smith".
        txtEditPatientName->SetText(gOptions[7] ? last + QStringLiteral(", ") + first
                                                : first + QLatin1Char(' ') + last);
        if (PhoneColumnShown())
            txtEditPatientPhone->SetText((*found)[2]);
        return true;
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("LookupByPatientID\r\n") + statement);
        return false;
    }
}

// --- the edit boxes' keys ------------------------------------------------------------------------

bool CoolSheet::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<SheetEditBox*>(watched);
    if (box && box->parent() == this) {
        // EditBoxKey returns true when the box should handle the key, while a filter returns true
        // to stop it, hence the negation.
        if (event->type() == QEvent::KeyPress)
            return !EditBoxKey(box, static_cast<QKeyEvent*>(event));
        // The focus change is passed on to the box afterwards; the sheet merely uses the moment to
        // format the number.
        if (event->type() == QEvent::FocusOut && box == txtEditPatientPhone && bEditing)
            txtEditPatientPhone_LostFocus();
    }
    return QWidget::eventFilter(watched, event);
}

bool CoolSheet::EditBoxKey(SheetEditBox* box, QKeyEvent* event)
{
    short KeyCode = KeyCodeOf(*event);
    short Shift = ShiftOf(*event);
    // Up and Down in the name box skip the shared key-down rule, so that rule does not send them
    // to the host.
    const bool nameUpDown = box == txtEditPatientName && (KeyCode == vbKeyUp || KeyCode == vbKeyDown);
    if (!nameUpDown)
        EditBoxKeyDown(KeyCode, Shift);
    // A key code set to 0 by the key-down rule or a handler means the key is used up, and no
    // character follows.
    if (KeyCode == 0)
        return false;
    if (KeyCode == vbKeyTab)
        return true;  // the boxes' own tab order
    const short typed = KeyAsciiOf(*event);
    if (typed == 0)
        return true;
    short KeyAscii = typed;
    EditBoxKeyPress(box, KeyAscii);
    if (KeyAscii == 0)
        return false;
    // The character was replaced, for example s by S: the new one is inserted here and the
    // original key is stopped, or both would appear.
    if (KeyAscii != typed) {
        box->insertPlainText(TextFromKeyAscii(KeyAscii));
        return false;
    }
    // Line breaks are never typed: Enter ends the edit or looks up.
    return KeyAscii != 13;
}

void CoolSheet::EditBoxKeyPress(SheetEditBox* box, short& KeyAscii)
{
    // The host sees the character first and may clear it. Plus and minus are kept from it here, as
    // in an edit box they are ordinary text.
    if (KeyAscii != '-' && KeyAscii != '+')
        Q_EMIT KeyPress(KeyAscii);
    if (KeyAscii == 0)
        return;
    if (KeyAscii == 27) {
        KeyAscii = 0;
        EditingCancel();
        return;
    }
    if (box == txtEditPatientID) {
        if (KeyAscii == 13) {
            KeyAscii = 0;
            // A number that is found fills the name and phone, and the edit is saved at once.
            // Otherwise the edit stays open with the number selected for retyping.
            if (LookupByPatientID()) {
                EditingFinish();
            } else {
                txtEditPatientID->SelectAll();
            }
        }
    } else if (box == txtEditPatientName) {
        if (KeyAscii == 13) {
            KeyAscii = 0;
            if (!txtEditPatientName->Text().isEmpty())
                LookupByName();
        } else if (KeyAscii >= '0' && KeyAscii <= '9') {
            txtEditPatientID->SetText(TextFromKeyAscii(KeyAscii));
            txtEditPatientID->CaretToEnd();
            if (txtEditPatientID->isVisible())
                txtEditPatientID->setFocus();
            KeyAscii = 0;
        } else {
            KeyAscii = NameKeyTyped(txtEditPatientName->Text(), txtEditPatientName->SelStart(), KeyAscii, false);
        }
    } else if (box == txtEditPatientPhone) {
        if (KeyAscii == 13) {
            KeyAscii = 0;
            EditingFinish();
        }
    } else if (box == txtEditNotes) {
        if (KeyAscii == 13) {
            KeyAscii = 0;
            EditingFinish();
        } else {
            // The notes pass an empty text, so unlike in the name box the characters already typed
            // play no part in the result.
            KeyAscii = NameKeyTyped(QString(), txtEditNotes->SelStart(), KeyAscii, true);
        }
    }
}

// Enlarges the notes box while text is typed, from the measured width of the text, the box's own
// size and place, and the height of the sheet.
void CoolSheet::txtEditNotes_Change()
{
    if (!txtEditNotes->isVisible())
        return;
    const long textWidth = TextMeasurer().Extent(txtEditNotes->Text()).width();
    const long top = TopTwips(*txtEditNotes);
    const long height = GrownNotesHeight(HeightTwips(*txtEditNotes), WidthTwips(*txtEditNotes), textWidth, top,
                                         PixelsToTwips(this->height()));
    // Moved when the height really differs; left, top and width stay as they are.
    if (height != HeightTwips(*txtEditNotes))
        txtEditNotes->Move(LeftTwips(*txtEditNotes), top, WidthTwips(*txtEditNotes), height);
}

// Called by the event filter when the phone box loses the focus during an edit, so the number is
// formatted once typing is over and not under the caret.
void CoolSheet::txtEditPatientPhone_LostFocus()
{
    txtEditPatientPhone->SetText(FormatPhone(txtEditPatientPhone->Text()));
}
