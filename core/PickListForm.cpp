/*
 * Runs the lines of a pick-list window: five label arrays share one index per line, and the box's
 * Tag property holds whether the line is ticked. Mouse events reach the lines through the event
 * filter, letters and arrows through the form's key handlers, and both end in ToggleLine or
 * HighlightLine. m_lines bounds the loops over lines and must agree with the filled arrays.
 */
#include "core/PickListForm.h"

#include "core/WindowLook.h"
#include "core/controls/VbColor.h"

#include <algorithm>

PickListForm::PickListForm(QWidget* parent) : Form(parent)
{
    cmdOK.setObjectName(QStringLiteral("cmdOK"));
    cmdCancel.setObjectName(QStringLiteral("cmdCancel"));
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdCancel);
}

PickListForm::~PickListForm()
{
    // The lines outlive the arrays that name them while the window goes.
    m_destroying = true;
}

// Leaves m_lines alone; the picker adding lines has to raise it, or the keys and the preset pass
// the new lines by.
void PickListForm::AddLineParts(int i, QWidget* area, long color)
{
    auto* select = lblSelect.Add(i, new QLabel(area));
    select->setProperty("Tag", QStringLiteral("0"));
    SetWidgetBackColor(*select, color);
    auto* check = imgCheckmark.Add(i, new QLabel(area));
    auto* letter = lblShortCut.Add(i, new QLabel(area));
    auto* id = lblDoctorID.Add(i, new QLabel(area));
    auto* text = lblDocName.Add(i, new QLabel(area));
    // The box goes beneath its siblings, or it would cover the picture and the texts.
    select->lower();
    for (QLabel* part : {select, check, letter, id, text}) {
        // Without tracking, Qt sends move events only while a button is held, and the highlight
        // would not follow the pointer.
        part->setMouseTracking(true);
        part->installEventFilter(this);
        part->show();
    }
}

void PickListForm::RemoveLines(int first)
{
    for (int line = m_lines - 1; line >= first; --line) {
        lblSelect.Remove(line);
        imgCheckmark.Remove(line);
        lblShortCut.Remove(line);
        lblDoctorID.Remove(line);
        lblDocName.Remove(line);
    }
    m_lines = std::min(m_lines, first);
    // A stale index would make HighlightPickLine take a new line of that number for one already
    // highlighted and leave it unpainted.
    if (iHighlighted >= first)
        iHighlighted = -1;
}

bool PickListForm::IsTicked(int line) const
{
    return lblSelect.Contains(line) && lblSelect[line].property("Tag").toString() == QLatin1String("1");
}

void PickListForm::ShowCheck(int line)
{
    imgCheckmark[line].setPixmap(IsTicked(line) ? m_ticked : m_unticked);
}

long PickListForm::LineColor(int) const
{
    return gFieldColor;
}

void PickListForm::HighlightLine(int line)
{
    HighlightPickLine(lblSelect, iHighlighted, line, [this](int other) { return LineColor(other); });
}

void PickListForm::ToggleLine(int line)
{
    if (!lblSelect.Contains(line))
        return;
    const bool ticked = !IsTicked(line);
    lblSelect[line].setProperty("Tag", ticked ? QStringLiteral("1") : QStringLiteral("0"));
    ShowCheck(line);
    // Only a fresh tick clears the others; unticking the single line leaves none ticked.
    if (!ticked || !bSingleSelect)
        return;
    for (int other = 0; other < m_lines; ++other) {
        if (other != line && IsTicked(other)) {
            lblSelect[other].setProperty("Tag", QStringLiteral("0"));
            ShowCheck(other);
        }
    }
}

void PickListForm::ApplyPreset(Qt::CaseSensitivity sensitivity)
{
    const QStringList wanted = sDoctors.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int line = 0; line < m_lines; ++line) {
        // An entry of blanks alone survives the split and trims to nothing, so a line without an
        // identifier must be left out before comparing.
        const QString id = lblDoctorID[line].text();
        if (id.isEmpty())
            continue;
        const bool listed = std::any_of(wanted.begin(), wanted.end(), [&](const QString& entry) {
            return entry.trimmed().compare(id, sensitivity) == 0;
        });
        // The check keeps a listed line that is already ticked from being unticked. With
        // bSingleSelect and several matches, each tick clears the one before, so the last matching
        // line stays.
        if (listed && !IsTicked(line))
            ToggleLine(line);
    }
}

bool PickListForm::eventFilter(QObject* watched, QEvent* e)
{
    if (m_destroying)
        return false;
    // The box is told apart from the other parts because a double-click on it highlights instead
    // of toggling.
    const bool box = lblSelect.IndexOf(watched) >= 0;
    int line = box ? lblSelect.IndexOf(watched) : imgCheckmark.IndexOf(watched);
    for (const ControlArray<QLabel>* parts : {&lblShortCut, &lblDoctorID, &lblDocName})
        if (line < 0)
            line = parts->IndexOf(watched);
    if (line >= 0 &&
        m_mouse.handle(e, box, true, [this, line] { ToggleLine(line); }, [this, line] { HighlightLine(line); }))
        return true;
    return Form::eventFilter(watched, e);
}

void PickListForm::Form_KeyPress(short& KeyAscii)
{
    if (KeyAscii < 'a' || KeyAscii > 'z')
        return;
    const int line = KeyAscii - 'a';
    // Cleared before the range check, so with three lines an "x" is cleared as well as a "b".
    KeyAscii = 0;
    if (line >= m_lines)
        return;
    HighlightLine(line);
    ToggleLine(line);
}

void PickListForm::Form_KeyDown(short& KeyCode, short&)
{
    if ((KeyCode != vbKeyUp && KeyCode != vbKeyDown) || !cmdOK.hasFocus() || m_lines == 0)
        return;
    int line = iHighlighted + (KeyCode == vbKeyUp ? -1 : 1);
    if (line < 0)
        line = m_lines - 1;
    else if (line >= m_lines)
        line = 0;
    KeyCode = 0;
    HighlightLine(line);
}

int PickListForm::SizeLines(QWidget& border, QWidget& list, QScrollBar& scroll, const ListGeometry& g)
{
    constexpr int kLineHeight = 375, kLineStep = 360, kVisibleLines = 10, kMargin = 120;
    MoveTwips(&list, 0, 0, g.borderWidth, kLineHeight * m_lines);
    int visible = m_lines;
    if (m_lines <= kVisibleLines) {
        scroll.hide();
        SetWidth(g.narrowWidth);
    } else {
        visible = kVisibleLines;
        scroll.setMinimum(0);
        // The scroll value counts lines: twelve lines give a maximum of 2, the first visible line
        // when the last one is in view.
        scroll.setMaximum(m_lines - kVisibleLines);
        scroll.setPageStep(kVisibleLines);
        scroll.setSingleStep(1);
        scroll.show();
        SetWidth(g.wideWidth);
    }
    // Lines are counted 360 twips apart, with 15 more for the closing edge: three lines give 1095,
    // ten or more give 3615.
    const int borderHeight = kLineStep * visible + 15;
    MoveTwips(&border, g.borderLeft, g.borderTop, g.borderWidth, borderHeight);
    MoveTwips(&scroll, g.scrollLeft, g.borderTop, g.scrollWidth, borderHeight);
    return g.borderTop + borderHeight + kMargin;
}
