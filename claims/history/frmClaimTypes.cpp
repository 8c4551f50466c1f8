#include "claims/history/frmClaimTypes.h"

#include "core/PickLines.h"
#include "core/WindowLook.h"
#include "core/controls/CoolBox.h"
#include "core/controls/DesignFont.h"
#include "core/controls/VbColor.h"

#include <QPainter>

namespace {

constexpr int kMargin = 120;
constexpr int kLineHeight = 375;
constexpr int kLineStep = 360;  // neighbouring boxes share one border line
constexpr int kBoxLeft = 120, kBoxWidth = 2295;
constexpr int kCheckLeft = 135, kCheckSize = 345;
constexpr int kLabelHeight = 210;
// Centres a label in its line: (375 - 210) / 2 gives 82 in whole numbers.
constexpr int kLabelOffset = (kLineHeight - kLabelHeight) / 2;
constexpr int kShortCutLeft = 480, kShortCutWidth = 255;
constexpr int kItemLeft = 840, kItemWidth = 1335;
constexpr int kButtonWidth = 1125, kButtonHeight = 345;
constexpr int kOkLeft = 120, kCancelLeft = 1290;
// The box width plus a margin on both sides: 120 + 2295 + 120.
constexpr int kWindowWidth = 2535;
constexpr int kShortcutLetters = 26;

// One line of the list: the text shown, the value compared with PayProg (empty for all claims) and
// the shortcut letter. Letters must be upper case and differ, as LineOfLetter takes the first
// match.
struct Line {
    const char* name;
    const char* claimType;
    char letter;
};
// The claim types as claims.PayProg holds them; nothing typed ever reaches
// the condition, only these.
constexpr Line kLineTable[frmClaimTypes::kLines] = {
    {"All Claims", "", 'A'}, {"HCP - P", "HCP - P", 'H'}, {"HCP - S", "HCP - S", 'S'}, {"RMB", "RMB", 'R'},
    {"WCB", "WCB", 'W'},     {"Direct", "Direct", 'D'},   {"Third Party", "Third Party", 'T'},
};

int LineTop(int index)
{
    return kMargin + kLineStep * index;
}

}  // namespace

frmClaimTypes::frmClaimTypes(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmClaimTypes"));
    SetBorderStyle(vbBSNone);
    // The OK button holds the focus, so the form must see the keys first for the shortcut letters
    // to reach Form_KeyPress.
    SetKeyPreview(true);
    SetWidth(kWindowWidth);
    cmdOK.setObjectName(QStringLiteral("cmdOK"));
    cmdCancel.setObjectName(QStringLiteral("cmdCancel"));
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdCancel);
    connect(&cmdOK, &QPushButton::clicked, this, &frmClaimTypes::cmdOK_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmClaimTypes::cmdCancel_Click);
}

frmClaimTypes::~frmClaimTypes()
{
    // The lines outlive the arrays that name them while the window goes.
    m_destroying = true;
}

void frmClaimTypes::Form_Load()
{
    // Both pictures are made before the lines, because AddItemLine puts the unchecked one on each
    // new line.
    m_unchecked = CheckMarkPicture(false);
    m_checked = CheckMarkPicture(true);
    SetupItemLines();
    m_highlighted = -1;
    HighlightItemLine(0);
}

void frmClaimTypes::SetupItemLines()
{
    // Lines left from an earlier load go first, so that every index is built afresh and starts
    // unchecked.
    for (int index = lblSelect.UBound(); index >= 0; --index)
        RemoveItemLine(index);
    m_highlighted = -1;
    for (int index = 0; index < kLines; ++index)
        AddItemLine(index, QLatin1String(kLineTable[index].name), QLatin1String(kLineTable[index].claimType),
                    QLatin1Char(kLineTable[index].letter));
    // The window's height follows the number of lines: with seven, the last starts at 120 + 6 *
    // 360 = 2280, the buttons at 2280 + 375 + 120 = 2775, and the height is 2775 + 345 + 120 =
    // 3240.
    const int buttonTop = LineTop(kLines - 1) + kLineHeight + kMargin;
    MoveTwips(cmdOK, kOkLeft, buttonTop, kButtonWidth, kButtonHeight);
    MoveTwips(cmdCancel, kCancelLeft, buttonTop, kButtonWidth, kButtonHeight);
    SetHeight(buttonTop + kButtonHeight + kMargin);
}

void frmClaimTypes::AddItemLine(int index, const QString& name, const QString& claimType, QChar letter)
{
    const int top = LineTop(index);
    const QFont labelFont = DesignFont(QStringLiteral("MS Sans Serif"), 8.25);
    auto* box = lblSelect.Add(index, new QLabel(this));
    box->setFrameStyle(QFrame::Box | QFrame::Plain);
    box->setProperty("Tag", QStringLiteral("0"));
    SetWidgetBackColor(*box, gFieldColor);
    MoveTwips(box, kBoxLeft, top, kBoxWidth, kLineHeight);
    auto* check = imgCheckmark.Add(index, new QLabel(this));
    check->setPixmap(m_unchecked);
    // The picture sits 15 inside the box at top and bottom (15 + 345 + 15 = 375), which leaves the
    // border visible.
    MoveTwips(check, kCheckLeft, top + 15, kCheckSize, kCheckSize);
    QList<QLabel*> parts{box, check};
    if (index < kShortcutLetters) {
        auto* shortcut = lblShortCut.Add(index, new QLabel(QStringLiteral("&") + letter, this));
        shortcut->setFont(labelFont);
        shortcut->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // A label underlines its "&" letter only when it has a buddy.
        shortcut->setBuddy(&cmdOK);
        MoveTwips(shortcut, kShortCutLeft, top + kLabelOffset, kShortCutWidth, kLabelHeight);
        parts << shortcut;
    }
    auto* item = lblItem.Add(index, new QLabel(name, this));
    item->setFont(labelFont);
    item->setProperty("Tag", claimType);
    MoveTwips(item, kItemLeft, top + kLabelOffset, kItemWidth, kLabelHeight);
    parts << item;
    for (QLabel* part : parts) {
        // Without mouse tracking Qt reports moves only while a button is held, and pointing at a
        // line could not highlight it.
        part->setMouseTracking(true);
        part->installEventFilter(this);
        part->show();
    }
    // Behind the picture and the labels, and behind the lines below, whose
    // top border it shares.
    box->lower();
}

void frmClaimTypes::RemoveItemLine(int index)
{
    lblSelect.Remove(index);
    imgCheckmark.Remove(index);
    // Lines from index 26 on are built without a shortcut label, so there may be none to remove.
    if (lblShortCut.Contains(index))
        lblShortCut.Remove(index);
    lblItem.Remove(index);
}

// --- the lines ------------------------------------------------------------------------------

bool frmClaimTypes::IsChecked(int line) const
{
    return lblSelect.Contains(line) && lblSelect[line].property("Tag").toString().toInt() != 0;
}

// The Tag and the picture must change together: IsChecked reads the Tag, the user sees the
// picture.
void frmClaimTypes::SetChecked(int line, bool checked)
{
    lblSelect[line].setProperty("Tag", checked ? QStringLiteral("1") : QStringLiteral("0"));
    imgCheckmark[line].setPixmap(checked ? m_checked : m_unchecked);
}

void frmClaimTypes::HighlightItemLine(int line)
{
    HighlightPickLine(lblSelect, m_highlighted, line);
}

void frmClaimTypes::ToggleItemLine(int line)
{
    if (!lblSelect.Contains(line))
        return;
    if (line == 0) {
        // "All Claims" is left by checking a type, never by clicking it.
        if (IsChecked(0))
            return;
        SetChecked(0, true);
        for (int other = 1; other < kLines; ++other)
            if (IsChecked(other))
                SetChecked(other, false);
        return;
    }
    SetChecked(line, !IsChecked(line));
    if (IsChecked(0))
        SetChecked(0, false);
}

// Compares with the end of the label text, such as "&H", and with regard to case, so callers pass
// the letter in upper case. Returns -1 when no line has it.
int frmClaimTypes::LineOfLetter(QChar letter) const
{
    for (int line = 0; line < kLines; ++line)
        if (lblShortCut.Contains(line) && lblShortCut[line].text().endsWith(letter))
            return line;
    return -1;
}

// --- the calling boxes --------------------------------------------------------------------

bool frmClaimTypes::Prepare(CoolBox& ctrl, int x, int y)
{
    Move(ctrl.Left() + x, ctrl.Top() + ctrl.Height() + y);
    // Only OK writes the box; however else the window goes counts as Cancel.
    m_cancelled = true;
    // Blocks until one of the buttons hides the window; sItems and sSelect are read only after
    // that.
    Show(vbModal);
    if (m_cancelled)
        return false;
    // No type chosen shows as "All Claims", and the Tag is then the empty condition.
    ctrl.SetText(sItems.isEmpty() ? QStringLiteral("All Claims") : sItems);
    ctrl.SetSelStart(0);
    ctrl.SetTag(sSelect);
    return true;
}

// Either case of a letter works: "r" gives the text RMB and the Tag PayProg='RMB'. False means the
// key belongs to no line and the box is unchanged. The check marks are not touched.
bool frmClaimTypes::Key(CoolBox& ctrl, short KeyAscii)
{
    const int line = LineOfLetter(QChar(char16_t(KeyAscii)).toUpper());
    if (line < 0)
        return false;
    if (line == 0) {
        sItems = QStringLiteral("All Claims");
        sSelect.clear();
    } else {
        const QString type = lblItem[line].property("Tag").toString();
        sItems = type;
        sSelect = QStringLiteral("PayProg='") + type + QLatin1Char('\'');
    }
    ctrl.SetText(sItems);
    ctrl.SetSelStart(0);
    ctrl.SetTag(sSelect);
    return true;
}

void frmClaimTypes::cmdOK_Click()
{
    iItems = 0;
    QStringList types;
    sSelect.clear();
    // Starts at 1, since "All Claims" adds no term to the condition.
    for (int line = 1; line < kLines; ++line) {
        if (!IsChecked(line))
            continue;
        const QString type = lblItem[line].property("Tag").toString();
        ++iItems;
        types << type;
        sSelect += QStringLiteral("Or PayProg='") + type + QStringLiteral("' ");
    }
    sItems = types.join(QLatin1Char(','));
    // mid(3) drops the leading "Or ", and the brackets keep the terms together beside other
    // conditions. "HCP - P" and "RMB" give (PayProg='HCP - P' Or PayProg='RMB' ). With nothing
    // checked sSelect stays empty, without brackets.
    if (iItems > 0)
        sSelect = QLatin1Char('(') + sSelect.mid(3) + QLatin1Char(')');
    m_cancelled = false;
    // Hiding ends the modal Show in Prepare, so the results and m_cancelled are set before it.
    Hide();
}

void frmClaimTypes::cmdCancel_Click()
{
    m_cancelled = true;
    Hide();
}

// --- events -------------------------------------------------------------------------------

void frmClaimTypes::Form_Activate()
{
    cmdOK.setFocus();
}

void frmClaimTypes::Form_KeyPress(short& KeyAscii)
{
    // Only the codes "a" to "z" act as shortcuts here; other keys are left alone.
    if (KeyAscii < 'a' || KeyAscii > 'z')
        return;
    const int line = LineOfLetter(QChar(char16_t(KeyAscii)).toUpper());
    if (line < 0)
        return;
    HighlightItemLine(line);
    ToggleItemLine(line);
}

void frmClaimTypes::Form_Paint()
{
    // The thin fixed border of a window without a title bar.
    QPainter painter(this);
    painter.setPen(QColor(64, 64, 64));
    // A one-pixel outline is drawn on the far edges of the rectangle, so it is made one pixel
    // smaller to keep the right and bottom sides inside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Any label of a line stands for the whole line: the watched object is looked up in the four
// arrays until one gives its index, and the mouse helper then toggles or highlights that line.
// Objects in none of them go to the base class.
bool frmClaimTypes::eventFilter(QObject* watched, QEvent* e)
{
    if (m_destroying)
        return false;
    const int box = lblSelect.IndexOf(watched);
    const int picture = imgCheckmark.IndexOf(watched);
    int line = box >= 0 ? box : picture;
    if (line < 0)
        line = lblShortCut.IndexOf(watched);
    if (line < 0)
        line = lblItem.IndexOf(watched);
    if (line < 0)
        return Form::eventFilter(watched, e);
    // The picture does not highlight its line.
    if (m_mouse.handle(
            e, box >= 0, picture < 0, [this, line] { ToggleItemLine(line); }, [this, line] { HighlightItemLine(line); }))
        return true;
    return Form::eventFilter(watched, e);
}
