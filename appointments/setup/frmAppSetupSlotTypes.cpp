// The setup dialog's "Time Slots" tab: the slot types listed, edited,
// added and deleted with what uses them.
#include "appointments/setup/frmAppSetup.h"

#include "appointments/details/AppDetailsInput.h"
#include "appointments/details/frmAppColorPicker.h"
#include "appointments/setup/SlotTypeRules.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

namespace {

// Place and size of one field in twips. A maxLength of 0 sets no limit, and shown applies to the
// label and the box together.
struct FieldLayout {
    const char* caption;
    int top, width, maxLength;
    bool shown;
};
// By column position of apptimeslots.
constexpr FieldLayout kFields[8] = {
    {"ID", 120, 600, 0, false},
    {"Description", 120, 2760, kSlotTypeNameLength, true},
    {"Color", 480, 600, 0, false},
    {"Sho&rtcut", 900, 720, kSlotTypeShortcutLength, true},
    {"Type", 1260, 600, 0, false},
    {"Default &Length", 2340, 600, 4, true},
    {"Default Service Code", 2700, 720, 5, true},
    {"Default Diag. Code", 3060, 600, 4, true},
};
constexpr int kAppSetupSlotTypesLabelLeft = 3120, kAppSetupSlotTypesLabelWidth = 1560, kAppSetupSlotTypesLeft = 4800;

}  // namespace

void frmAppSetup::BuildTimeSlots(QWidget* page)
{
    gridTimeSlots = new FlexGrid(page, QStringLiteral("gridTimeSlots"));
    gridTimeSlots->Move(120, 120, 2880, 4020);
    // The index ties everything together: it is the row of kFields, the number of the label and
    // box, and the column position LoadTimeSlot reads from. Changing the order in one place breaks
    // the others. Boxes 0, 2 and 4 stay hidden but hold the ID, colour and type, so a save can
    // gather all eight fields from the boxes.
    for (int i = 0; i < 8; ++i) {
        const FieldLayout& f = kFields[i];
        auto* label = lblTimeSlotFields.Add(i, new QLabel(QString::fromLatin1(f.caption), page));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        MoveTwips(label, kAppSetupSlotTypesLabelLeft, f.top + 30, kAppSetupSlotTypesLabelWidth, 255);
        label->setVisible(f.shown);
        auto* box = txtFieldsTimeSlot.Add(i, new CoolBox(page, QStringLiteral("txtFieldsTimeSlot")));
        box->Move(kAppSetupSlotTypesLeft, f.top, f.width, 315);
        if (f.maxLength > 0)
            box->SetMaxLength(f.maxLength);
        box->SetVisible(f.shown);
        if (f.shown)
            label->setBuddy(box->textBox());
    }
    // The colour's box is hidden along with its label, so the label is shown again for the swatch.
    // Its shortcut key goes to the pick button, which is its buddy.
    lblTimeSlotFields[2].setText(QStringLiteral("C&olor"));
    lblTimeSlotFields[2].setVisible(true);
    lblTimeSlotColor = new QLabel(page);
    lblTimeSlotColor->setObjectName(QStringLiteral("lblTimeSlotColor"));
    lblTimeSlotColor->setFrameStyle(QFrame::Box | QFrame::Plain);
    MoveTwips(lblTimeSlotColor, kAppSetupSlotTypesLeft, 480, 600, 315);
    // A QLabel has no click signal, so the swatch's events are passed to the form's eventFilter.
    lblTimeSlotColor->installEventFilter(this);
    cmdTimeSlotPick = new QPushButton(QStringLiteral("&Pick Color"), page);
    cmdTimeSlotPick->setObjectName(QStringLiteral("cmdTimeSlotPick"));
    MoveTwips(cmdTimeSlotPick, kAppSetupSlotTypesLeft + 720, 450, 1215, 375);
    lblTimeSlotFields[2].setBuddy(cmdTimeSlotPick);
    lblTimeSlotFields[4].setText(QStringLiteral("T&ype"));
    lblTimeSlotFields[4].setVisible(true);
    // Radio buttons exclude one another among those with the same parent, so a widget of their own
    // makes these three one group.
    auto* fraType = new QWidget(page);
    fraType->setObjectName(QStringLiteral("fraTimeSlotType"));
    MoveTwips(fraType, kAppSetupSlotTypesLeft - 240, 1260, 3000, 960);
    const char* types[] = {"Appointment", "Empty Time Slot", "Non-bookable Time Slot"};
    for (int i = 0; i < 3; ++i) {
        optTimeSlotType[size_t(i)] = new QRadioButton(QString::fromLatin1(types[i]), fraType);
        MoveTwips(optTimeSlotType[size_t(i)], 240, 300 * i, 2700, 255);
    }
    // The position of a button is the type number kept in box 4: 0, 1 or 2 from top to bottom.
    ConnectOptions(optTimeSlotType.data(), int(optTimeSlotType.size()), &frmAppSetup::optTimeSlotType_Click);
    lblTimeSlotFields[4].setBuddy(optTimeSlotType[0]);
    const auto button = [page](const char* caption, const char* name, int left) {
        auto* b = new QPushButton(QString::fromLatin1(caption), page);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        MoveTwips(b, left, 3600, 1095, 375);
        return b;
    };
    cmdTimeSlotAddNew = button("&Add New", "cmdTimeSlotAddNew", 3120);
    cmdTimeSlotDelete = button("&Delete", "cmdTimeSlotDelete", 4320);
    cmdTimeSlotSave = button("&Save", "cmdTimeSlotSave", 5520);
    cmdTimeSlotCancel = button("Cancel", "cmdTimeSlotCancel", 6720);
    SetTimeSlotButtons(false);

    connect(gridTimeSlots, &FlexGrid::Click, this, &frmAppSetup::gridTimeSlots_Click);
    // Moving through the list by keyboard must show the slot type as a click does. When one click
    // raises both signals, the second call finds no edit pending, since LoadTimeSlot has cleared
    // it, and asks nothing.
    connect(gridTimeSlots, &FlexGrid::RowColChange, this, &frmAppSetup::gridTimeSlots_Click);
    txtFieldsTimeSlot.Connect(&CoolBox::Change, this, &frmAppSetup::txtFieldsTimeSlot_Change);
    txtFieldsTimeSlot.Connect(&CoolBox::KeyPress, this, &frmAppSetup::txtFieldsTimeSlot_KeyPress);
    connect(cmdTimeSlotPick, &QPushButton::clicked, this, &frmAppSetup::cmdTimeSlotPick_Click);
    connect(cmdTimeSlotAddNew, &QPushButton::clicked, this, &frmAppSetup::cmdTimeSlotAddNew_Click);
    connect(cmdTimeSlotDelete, &QPushButton::clicked, this, &frmAppSetup::cmdTimeSlotDelete_Click);
    connect(cmdTimeSlotSave, &QPushButton::clicked, this, &frmAppSetup::cmdTimeSlotSave_Click);
    connect(cmdTimeSlotCancel, &QPushButton::clicked, this, &frmAppSetup::cmdTimeSlotCancel_Click);
}

void frmAppSetup::SetupTimeSlotsLook()
{
    FlexGrid* list = gridTimeSlots;
    list->SetBorderStyle(0);
    list->SetScrollBars(flexScrollBarVertical);
    list->SetAllowUserResizing(3);
    list->SetSelectionMode(flexSelectionByRow);
    list->SetHighLight(flexHighlightAlways);
    list->SetFocusRect(0);
    list->SetGridColor(0);
    list->SetBackColor(gFieldColor);
    list->SetBackColorSel(gSelectColor);
    list->SetForeColorSel(0);
    list->SetBackColorBkg(vbButtonFace);
    list->SetRowHeightMin(300);
    // No heading here, unlike the column list: the first slot type is in row 0, and loops over
    // this list start there.
    list->SetFixedRows(0);
    list->SetFixedCols(0);
    list->SetCols(3);
    list->SetRows(1);
    // The ID column is a sliver 15 twips wide, there for the code to read. The name gets 2880 - 15
    // - 300 = 2565, which leaves 300 of the list's width free beside it.
    list->SetColWidth(0, 15);
    list->SetColWidth(1, 2880 - 15 - 300);
    list->SetColWidth(2, 0);
    for (int i = 0; i < 8; ++i) {
        txtFieldsTimeSlot[i].SetBackColor(gFieldColor);
        txtFieldsTimeSlot[i].SetBackColorFocus(gFocusColor);
    }
}

// The two pairs exclude each other: adding and deleting need a settled slot type, saving and
// cancelling a pending edit. Every change of m_tsChanged that should show has to be followed by
// this call.
void frmAppSetup::SetTimeSlotButtons(bool editing)
{
    cmdTimeSlotAddNew->setEnabled(!editing);
    cmdTimeSlotDelete->setEnabled(!editing);
    cmdTimeSlotSave->setEnabled(editing);
    cmdTimeSlotCancel->setEnabled(editing);
}

// --- the list ---------------------------------------------------------------------------------

void frmAppSetup::LoadTimeSlots()
{
    // The earlier value is put back at the end instead of false, so a caller that is itself
    // loading keeps its guard.
    const bool loading = m_tsLoading;
    m_tsLoading = true;  // moving the list's rows shows nothing meanwhile
    try {
        // The list keeps at least one row; an empty table leaves it blank.
        gridTimeSlots->SetRows(1);
        gridTimeSlots->SetTextMatrix(0, 0, QString());
        gridTimeSlots->SetTextMatrix(0, 1, QString());
        auto rs = OpenMainRecordset(QStringLiteral("Select ID, Name From apptimeslots Order By ID"),
                                    dao::dbOpenForwardOnly);
        int n = 0;
        for (; !rs->EOF_(); rs->MoveNext(), ++n) {
            // Row 0 exists already, so the list grows only from the second record on: three
            // records take it from 1 row to 2 and then 3.
            if (n > 0)
                gridTimeSlots->SetRows(n + 1);
            gridTimeSlots->SetTextMatrix(n, 0, QString::number(NullToLong(rs->Fields(0))));
            gridTimeSlots->SetTextMatrix(n, 1, rs->Fields(1).toString());
        }
        gridTimeSlots->SetRow(0);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("LoadTimeSlots"));
    }
    // Placed after the catch so that a failed load doesn't leave the list's events ignored.
    m_tsLoading = loading;
}

void frmAppSetup::gridTimeSlots_Click()
{
    // Row changes made by code, or before the form has loaded, must neither ask about saving nor
    // read a slot type.
    if (m_tsLoading || !m_loaded)
        return;
    if (TimeSlotCheckChanged())
        ShowCurrentTimeSlot();
}

void frmAppSetup::ShowCurrentTimeSlot()
{
    // Reads the slot type again from the table by the ID in the current row, so whatever was typed
    // in the fields is replaced.
    LoadTimeSlot(BoxNumber(gridTimeSlots->TextMatrix(gridTimeSlots->Row(), 0)));
}

void frmAppSetup::LoadTimeSlot(long id)
{
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From apptimeslots Where ID=?"),
                                         QVariantList{qlonglong(id)}, dao::dbOpenForwardOnly);
        if (!rs->EOF_()) {
            // The flag tells optTimeSlotType_Click that the type is being filled in, not chosen,
            // so a reserved slot type raises no message. Boxes fill in column order: a name may
            // propose a shortcut in box 3, but the stored shortcut comes after it and wins.
            m_tsLoading = true;
            for (int i = 0; i < 8 && i < rs->FieldCount(); ++i)
                txtFieldsTimeSlot[i].SetText(FieldText(rs->Fields(i)));
            m_tsLoading = false;
        }
    } catch (const AppError& e) {
        // An error in the middle of filling would otherwise leave the flag set and the list dead
        // to clicks.
        m_tsLoading = false;
        ReportError(e, QStringLiteral("LoadTimeSlot"));
    }
    ShowTimeSlotColor();
    // Has to come after the filling: txtFieldsTimeSlot_Change marks an edit pending without
    // looking at m_tsLoading, and this takes that mark back.
    m_tsChanged = false;
    m_tsNew = false;
    SetTimeSlotButtons(false);
}

// Box 2 holds the colour as a number. m_swatchColor is taken from it here and is what SaveTimeSlot
// stores, so a new colour must pass through this method.
void frmAppSetup::ShowTimeSlotColor()
{
    m_swatchColor = BoxNumber(txtFieldsTimeSlot[2].Text());
    SetWidgetBackColor(*lblTimeSlotColor, m_swatchColor);
}

// --- editing ----------------------------------------------------------------------------------

void frmAppSetup::TimeSlotChanged()
{
    if (m_tsChanged)
        return;
    m_tsChanged = true;
    SetTimeSlotButtons(true);
}

bool frmAppSetup::TimeSlotCheckChanged()
{
    if (!m_tsChanged)
        return true;
    // Declining also returns true and leaves m_tsChanged set; the edit is dropped when the caller
    // loads the next slot type.
    if (MsgBox(QStringLiteral("Save changes?"), vbYesNo | vbQuestion, QStringLiteral("Time slot changed")) != vbYes)
        return true;
    // Saved as it stands, without the checks; the book learns of it too.
    if (!SaveTimeSlot())
        return false;
    bSlotTypesChanged = true;
    return true;
}

void frmAppSetup::txtFieldsTimeSlot_Change(int Index)
{
    TimeSlotChanged();
    CoolBox& box = txtFieldsTimeSlot[Index];
    // The proposal is worked out from the name and the present shortcut. It is written only when
    // it differs, so box 3 isn't changed for nothing.
    if (Index == 1) {
        CoolBox& shortcut = txtFieldsTimeSlot[3];
        const QString proposed = ProposedShortcut(box.Text(), shortcut.Text());
        if (proposed != shortcut.Text())
            shortcut.SetText(proposed);
    } else if (Index == 2) {
        ShowTimeSlotColor();
    } else if (Index == 4) {
        // Keeps the buttons in step with the hidden type box: "1" checks Empty Time Slot. A number
        // outside 0 to 2 leaves the buttons as they are.
        const long type = BoxNumber(box.Text());
        if (type >= 0 && type < long(optTimeSlotType.size()))
            optTimeSlotType[size_t(type)]->setChecked(true);
    }
}

void frmAppSetup::txtFieldsTimeSlot_KeyPress(int Index, short& KeyAscii)
{
    CoolBox& box = txtFieldsTimeSlot[Index];
    const bool lower = KeyAscii >= 'a' && KeyAscii <= 'z';
    // A name gets a capital only when the caret is at its start, while the shortcut and both codes
    // are capitals throughout. Only a to z are converted: 'k' is 107 - 97 + 65 = 75, 'K'.
    if (Index == 1) {
        if (lower && box.SelStart() == 0)
            KeyAscii = short(KeyAscii - 'a' + 'A');
    } else if (Index == 3 || Index == 6 || Index == 7) {
        if (lower)
            KeyAscii = short(KeyAscii - 'a' + 'A');
    } else if (Index == 5 && (KeyAscii == '+' || KeyAscii == '-')) {
        // In the length box the two keys count instead of typing: "15" becomes 16 with + and 14
        // with -. Setting KeyAscii to 0 keeps the sign itself out of the box.
        box.SetText(QString::number(BoxNumber(box.Text()) + (KeyAscii == '+' ? 1 : -1)));
        KeyAscii = 0;
    }
}

void frmAppSetup::optTimeSlotType_Click(int Index)
{
    CoolBox& type = txtFieldsTimeSlot[4];
    // Nothing to do when no slot type is shown or the box already has this number. The second test
    // also ends the round trip in which a change of the box checks a button and the button calls
    // back here.
    if (txtFieldsTimeSlot[0].Text().isEmpty() || type.Text() == QString::number(Index))
        return;
    // An existing reserved slot type keeps its type. With "0" in the box, a click on the third
    // button checks the first again and leaves the box alone; the call this may cause ends at the
    // test above.
    if (IsReservedSlotType(BoxNumber(txtFieldsTimeSlot[0].Text())) && !m_tsLoading && !m_tsNew) {
        const long stored = BoxNumber(type.Text());
        if (stored >= 0 && stored < long(optTimeSlotType.size()))
            optTimeSlotType[size_t(stored)]->setChecked(true);
        MsgBox(QStringLiteral("This slot type is reserved."), vbInformation);
        return;
    }
    // The box is what gets saved, and its change event marks the edit as pending.
    type.SetText(QString::number(Index));
}

void frmAppSetup::cmdTimeSlotPick_Click()
{
    // The edit counts as pending from here, even if the picker returns no colour.
    TimeSlotChanged();
    // The button's lower left corner on the screen, turned from pixels into twips, so the picker
    // opens right below it.
    const QPoint corner = cmdTimeSlotPick->mapToGlobal(QPoint(0, cmdTimeSlotPick->height()));
    frmAppColorPicker& picker = FormInstance<frmAppColorPicker>();
    picker.Move(PixelsToTwips(corner.x()), PixelsToTwips(corner.y()));
    picker.Show(vbModal);
    // Read before the unload, which ends this use of the picker. A result of 0 leaves the colour
    // as it was.
    const long color = picker.Color;
    UnloadForm<frmAppColorPicker>();
    if (color != 0)
        txtFieldsTimeSlot[2].SetText(QString::number(color));
}

void frmAppSetup::NewTimeSlot()
{
    // LoadTimeSlots lists by ID, so the last row has the highest one: after 12 the new slot type
    // is 13 and is named "Untitled 13".
    const long id = NewSlotTypeID(gridTimeSlots->TextMatrix(gridTimeSlots->Rows() - 1, 0));
    // Set before the fields so that optTimeSlotType_Click accepts a type whatever the new ID is.
    // It stays set until LoadTimeSlot clears it.
    m_tsNew = true;
    txtFieldsTimeSlot[0].SetText(QString::number(id));
    txtFieldsTimeSlot[1].SetText(QStringLiteral("Untitled ") + QString::number(id));
    txtFieldsTimeSlot[2].SetText(QString::number(gFieldColor));
    // Follows the name on purpose: setting the name may have proposed a shortcut, and a new slot
    // type starts without one.
    txtFieldsTimeSlot[3].SetText(QString());
    optTimeSlotType[0]->setChecked(true);
    // Written directly as well, because checking a button that is already checked signals nothing
    // and the box would keep its old number.
    txtFieldsTimeSlot[4].SetText(QStringLiteral("0"));
    txtFieldsTimeSlot[5].SetText(QString::number(AppSlotStep()));
    txtFieldsTimeSlot[6].SetText(QString());
    txtFieldsTimeSlot[7].SetText(QString());
    ShowTimeSlotColor();
    // Makes the new slot type a pending edit, with Save and Cancel enabled. It is in the fields
    // only; the table gets it from SaveTimeSlot.
    TimeSlotChanged();
}

void frmAppSetup::cmdTimeSlotAddNew_Click()
{
    NewTimeSlot();
    txtFieldsTimeSlot[1].SetFocus();
}

bool frmAppSetup::CheckTimeSlot()
{
    SlotTypeFields fields;
    for (int i = 0; i < 8; ++i)
        fields[size_t(i)] = txtFieldsTimeSlot[i].Text();
    std::optional<long> firstMatch;
    try {
        // Only a shortcut of letters and digits is looked up. For a blank or other one firstMatch
        // stays empty, and SlotTypeProblems judges the text alone.
        if (!fields[3].trimmed().isEmpty() && IsAlphaNumeric(fields[3]))
            firstMatch = FirstShortcutMatch(*gMainDb, fields[3]);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("CheckTimeSlot"));
        // A lookup that failed counts as a failed check, so nothing is saved on an unanswered
        // question.
        return false;
    }
    const QString problems = SlotTypeProblems(fields, firstMatch);
    if (problems.isEmpty())
        return true;
    MsgBox(problems, vbExclamation, QStringLiteral("Error"));
    return false;
}

bool frmAppSetup::SaveTimeSlot()
{
    SlotTypeFields fields;
    for (int i = 0; i < 8; ++i)
        fields[size_t(i)] = txtFieldsTimeSlot[i].Text();
    // The fields go in as they stand, since checking is the caller's part. The colour is passed
    // separately from m_swatchColor, and m_tsNew says whether this is a new slot type.
    const SlotTypeWrite r = WriteSlotType(*gMainDb, fields, m_swatchColor, m_tsNew);
    if (!r.stored) {
        // The edit stays pending, so nothing typed is lost.
        ReportError(*r.error, r.statement);
        return false;
    }
    m_tsChanged = false;
    SetTimeSlotButtons(false);
    return true;
}

void frmAppSetup::cmdTimeSlotSave_Click()
{
    if (!CheckTimeSlot())
        return;
    // Kept because LoadTimeSlots goes back to row 0; the ID finds the saved slot type's row again,
    // wherever the order by ID puts it.
    const QString id = txtFieldsTimeSlot[0].Text();
    if (!SaveTimeSlot())
        return;
    bSlotTypesChanged = true;
    LoadTimeSlots();
    // Moving to the row must not run gridTimeSlots_Click; the slot type is shown once, after the
    // search.
    m_tsLoading = true;
    for (int row = 0; row < gridTimeSlots->Rows(); ++row)
        if (gridTimeSlots->TextMatrix(row, 0) == id)
            gridTimeSlots->SetRow(row);
    m_tsLoading = false;
    ShowCurrentTimeSlot();
}

void frmAppSetup::cmdTimeSlotCancel_Click()
{
    // The list's row didn't move when Add New was pressed, so cancelling a new slot type returns
    // to the one shown before it.
    m_tsChanged = false;
    ShowCurrentTimeSlot();
}

void frmAppSetup::cmdTimeSlotDelete_Click()
{
    try {
        if (txtFieldsTimeSlot[0].Text().isEmpty())
            return;
        const long id = BoxNumber(txtFieldsTimeSlot[0].Text());
        if (IsReservedSlotType(id)) {
            MsgBox(QStringLiteral("This slot type is required.\r\nYou may not delete it."), vbExclamation,
                   QStringLiteral("Warning"));
            gridTimeSlots->setFocus();
            return;
        }
        // Counts the rows that use this slot type, 0 when the query returns none. The two counts
        // serve the question only, so the user sees what will go with it.
        const auto count = [id](const char* sql) {
            auto rs = gMainDb->OpenRecordset(QLatin1String(sql), QVariantList{qlonglong(id)}, dao::dbOpenForwardOnly);
            return rs->EOF_() ? 0L : NullToLong(rs->Fields(0));
        };
        const long appointments = count("Select Count(*) From appointments Where SlotType=?");
        const long templates = count("Select Count(*) From apptemplates Where TimeSlot=?");
        if (MsgBox(DeleteSlotTypeQuestion(appointments, templates), vbYesNo | vbQuestion,
                   QStringLiteral("Confirm Delete")) != vbYes)
            return;
        DeleteTimeSlot();
        // After a deletion the reloaded list stands on its first row, which is shown next. If the
        // deletion failed, the row hasn't moved and the same slot type is read again.
        ShowCurrentTimeSlot();
        gridTimeSlots->setFocus();
    } catch (const AppError& e) {
        ReportError(e);
    }
}

void frmAppSetup::DeleteTimeSlot()
{
    const SlotTypeWrite r = DeleteSlotTypeEverywhere(*gMainDb, BoxNumber(txtFieldsTimeSlot[0].Text()));
    // On failure the list and the flag stay untouched, so the book isn't told to rebuild for a
    // deletion that was not stored.
    if (!r.stored) {
        ReportError(*r.error, r.statement);
        return;
    }
    LoadTimeSlots();
    bSlotTypesChanged = true;
}
