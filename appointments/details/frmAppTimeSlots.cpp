/*
 * Lets the user choose one slot type from rows read out of apptimeslots and returns its ID through
 * iTimeSlot. Form_Load builds the rows, and showEvent selects the one matching the ID the caller
 * has set in between. Clicks move m_selected, arrow keys move only the focus, and OK, a double
 * click or Enter takes the row in m_selected. Both ways out merely hide the form, so the result
 * can be read before it is unloaded.
 */
#include "appointments/details/frmAppTimeSlots.h"

#include "core/ErrorReporting.h"
#include "core/Conversions.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

#include <QShowEvent>

namespace {

constexpr int kAppTimeSlotsWidth = 3615, kAppTimeSlotsOpeningHeight = 1095;
constexpr int kAppTimeSlotsRowLeft = 120, kAppTimeSlotsRowTop = 120, kAppTimeSlotsRowWidth = 3375;
// The step is 15 twips less than the height, so neighbouring rows overlap by that much.
constexpr int kAppTimeSlotsRowHeight = 375, kAppTimeSlotsRowStep = 360;
constexpr int kAppTimeSlotsButtonWidth = 1125, kAppTimeSlotsButtonHeight = 345, kAppTimeSlotsMargin = 120;

}  // namespace

frmAppTimeSlots::frmAppTimeSlots(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmAppTimeSlots"));
    SetBorderStyle(vbBSNone);
    SetKeyPreview(true);
    Move(0, 0, kAppTimeSlotsWidth, kAppTimeSlotsOpeningHeight);
    cmdOK.setObjectName(QStringLiteral("cmdOK"));
    cmdCancel.setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* button : {&cmdOK, &cmdCancel}) {
        // Tab passes over the buttons and Enter doesn't press them by default, which leaves Enter
        // to the row's KeyPress handler.
        button->setFocusPolicy(Qt::ClickFocus);
        button->setAutoDefault(false);
    }
    MoveTwips(&cmdOK, 1170, 630, kAppTimeSlotsButtonWidth, kAppTimeSlotsButtonHeight);
    MoveTwips(&cmdCancel, 2370, 630, kAppTimeSlotsButtonWidth, kAppTimeSlotsButtonHeight);
    SetCancelButton(&cmdCancel);
    connect(&cmdOK, &QPushButton::clicked, this, &frmAppTimeSlots::cmdOK_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmAppTimeSlots::cmdCancel_Click);
    // The handlers are connected once on the array, before row 0 exists; AddRow makes no
    // connections itself.
    coolTimeSlots.Connect(&CoolTimeSlot::Selection, this, &frmAppTimeSlots::coolTimeSlots_Selection);
    coolTimeSlots.Connect(&CoolTimeSlot::DblClick, this, &frmAppTimeSlots::coolTimeSlots_DblClick);
    coolTimeSlots.Connect(&CoolTimeSlot::KeyDown, this, &frmAppTimeSlots::coolTimeSlots_KeyDown);
    coolTimeSlots.Connect(&CoolTimeSlot::KeyPress, this, &frmAppTimeSlots::coolTimeSlots_KeyPress);
    AddRow(0);
}

frmAppTimeSlots::~frmAppTimeSlots() = default;

// Row 3, for example, is placed at 120 + 3 * 360 = 1200 twips.
void frmAppTimeSlots::AddRow(int i)
{
    auto* row = coolTimeSlots.Add(i, new CoolTimeSlot(this, QStringLiteral("coolTimeSlots")));
    row->Move(kAppTimeSlotsRowLeft, kAppTimeSlotsRowTop + kAppTimeSlotsRowStep * i, kAppTimeSlotsRowWidth, kAppTimeSlotsRowHeight);
    row->show();
}

void frmAppTimeSlots::Form_Load()
{
    try {
        SetupTimeSlots();
    } catch (const AppError&) {
        // The picker opens with the rows it could read.
    }
}

void frmAppTimeSlots::SetupTimeSlots()
{
    // Row 0 comes from the constructor and is reused, so only the later rows go before a rebuild.
    for (int i = m_rows - 1; i >= 1; --i)
        coolTimeSlots.Remove(i);
    m_rows = 1;
    int n = 0;
    auto rs = OpenMainRecordset(QStringLiteral("Select * From apptimeslots Order By ID"), dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext()) {
        const int i = n++;
        if (i > 0)
            AddRow(i);
        CoolTimeSlot& row = coolTimeSlots[i];
        row.SetColor(NullToLong(rs->Fields(QStringLiteral("Color"))));
        row.SetDescription(rs->Fields(QStringLiteral("Name")).toString());
        row.SetShortCut(rs->Fields(QStringLiteral("QuickCode")).toString().trimmed());
        row.SetId(NullToLong(rs->Fields(QStringLiteral("ID"))));
    }
    if (n == 0)
        return;  // the opening layout stays
    m_rows = n;
    // The buttons go below the last row: three rows give 120 + 720 + 375 + 120 = 1335, and the
    // window becomes 1335 + 345 + 120 = 1800 high.
    const int buttonTop = kAppTimeSlotsRowTop + kAppTimeSlotsRowStep * (n - 1) + kAppTimeSlotsRowHeight + kAppTimeSlotsMargin;
    MoveTwips(&cmdOK, 1170, buttonTop, kAppTimeSlotsButtonWidth, kAppTimeSlotsButtonHeight);
    MoveTwips(&cmdCancel, 2370, buttonTop, kAppTimeSlotsButtonWidth, kAppTimeSlotsButtonHeight);
    SetHeight(buttonTop + kAppTimeSlotsButtonHeight + kAppTimeSlotsMargin);
}

void frmAppTimeSlots::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    // The last row is the fallback when no row has the ID in iTimeSlot.
    int selected = m_rows - 1;
    for (int i = 0; i < m_rows; ++i) {
        if (coolTimeSlots[i].id() == iTimeSlot) {
            selected = i;
            break;
        }
    }
    // Other rows are deselected first, so a repeated showing still ends with exactly one selected
    // row.
    for (int i = 0; i < m_rows; ++i)
        if (i != selected && coolTimeSlots[i].isSelected())
            coolTimeSlots[i].DoDeselect();
    m_selected = selected;
    coolTimeSlots[selected].DoSelect();
    coolTimeSlots[selected].setFocus();
}

// The old row is deselected before the new one is selected; in the other order, a click on the row
// already chosen would leave it unselected. The Contains test covers an m_selected whose row a
// rebuild has removed.
void frmAppTimeSlots::coolTimeSlots_Selection(int Index)
{
    if (coolTimeSlots.Contains(m_selected))
        coolTimeSlots[m_selected].DoDeselect();
    m_selected = Index;
    coolTimeSlots[Index].DoSelect();
}

void frmAppTimeSlots::coolTimeSlots_DblClick(int)
{
    cmdOK_Click();
}

void frmAppTimeSlots::coolTimeSlots_KeyDown(int Index, short& KeyCode, short&)
{
    // The focus moves; the choice stays where it is.
    if (KeyCode == vbKeyUp && Index > 0)
        coolTimeSlots[Index - 1].setFocus();
    else if (KeyCode == vbKeyDown && Index + 1 < m_rows)
        coolTimeSlots[Index + 1].setFocus();
}

// Enter takes the chosen row, not the focused one, and the two can differ after the arrow keys.
void frmAppTimeSlots::coolTimeSlots_KeyPress(int, short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn)
        cmdOK_Click();
}

void frmAppTimeSlots::Form_KeyDown(short& KeyCode, short&)
{
    if (KeyCode != vbKeyEscape)
        return;
    // Clearing the key marks Escape as spent, so the focused row doesn't act on it too.
    KeyCode = 0;
    cmdCancel_Click();
}

void frmAppTimeSlots::cmdOK_Click()
{
    iTimeSlot = coolTimeSlots[m_selected].id();
    Hide();
}

void frmAppTimeSlots::cmdCancel_Click()
{
    // This overwrites the ID the caller passed in, so the caller must test for -1 before storing
    // the result.
    iTimeSlot = -1;
    Hide();
}
