#include "reference/frmAppDoctors.h"

#include "core/ErrorReporting.h"
#include "core/PickLines.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <algorithm>

namespace {

constexpr int kLineHeight = 375;
constexpr int kLineStep = 360;  // consecutive lines overlap by 15
constexpr int kLabelHeight = 210;
constexpr int kMargin = 120;
constexpr int kVisibleLines = 10;
constexpr int kBorderLeft = 60, kBorderTop = 60, kBorderWidth = 3525;
constexpr int kNarrowWidth = 3645, kWideWidth = 3885;
constexpr int kScrollWidth = 240;
constexpr int kButtonWidth = 1095, kButtonHeight = 345;
constexpr int kShortcutLetters = 26;

}  // namespace

frmAppDoctors::frmAppDoctors(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmAppDoctors"));
    SetBorderStyle(vbBSNone);
    SetKeyPreview(true);
    Move(0, 0, kNarrowWidth, 1200);
    fraBorder.setObjectName(QStringLiteral("fraBorder"));
    fraMain.setObjectName(QStringLiteral("fraMain"));
    vsMain.setObjectName(QStringLiteral("vsMain"));
    MoveTwips(&fraBorder, kBorderLeft, kBorderTop, kBorderWidth, kLineHeight);
    MoveTwips(&fraMain, 0, 0, kBorderWidth, kLineHeight);
    MoveTwips(&vsMain, kBorderLeft + kBorderWidth, kBorderTop, kScrollWidth, kLineHeight);
    vsMain.hide();
    cmdOK.setObjectName(QStringLiteral("cmdOK"));
    cmdCancel.setObjectName(QStringLiteral("cmdCancel"));
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdCancel);
    connect(&cmdOK, &QPushButton::clicked, this, &frmAppDoctors::cmdOK_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmAppDoctors::cmdCancel_Click);
    connect(&vsMain, &QScrollBar::valueChanged, this, &frmAppDoctors::vsMain_Change);
}

frmAppDoctors::~frmAppDoctors()
{
    // The lines outlive the arrays that name them while the window goes.
    m_destroying = true;
}

void frmAppDoctors::Form_Load()
{
    m_unticked = CheckMarkPicture(false);
    m_ticked = CheckMarkPicture(true);
    try {
        SetupDoctorLines();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("SetupDoctorLines"));
    }
    HighlightLine(0);
}

void frmAppDoctors::SetupDoctorLines()
{
    for (int line = m_lines - 1; line >= 0; --line) {
        lblSelect.Remove(line);
        imgCheckmark.Remove(line);
        lblShortCut.Remove(line);
        lblDoctorID.Remove(line);
        lblDocName.Remove(line);
    }
    m_lines = 0;
    iHighlighted = -1;

    auto rs = OpenMainRecordset(QStringLiteral("Select DoctorID, FName, LName From doctors Order By DoctorID"),
                                dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext()) {
        const int i = m_lines++;
        const int top = kLineStep * i;
        const int labelTop = top + (kLineHeight - kLabelHeight) / 2;
        auto* select = lblSelect.Add(i, new QLabel(&fraMain));
        select->setProperty("Tag", QStringLiteral("0"));
        SetWidgetBackColor(*select, gFieldColor);
        MoveTwips(select, 0, top, kBorderWidth, kLineHeight);
        auto* check = imgCheckmark.Add(i, new QLabel(&fraMain));
        check->setPixmap(m_unticked);
        MoveTwips(check, 60, top + 15, 345, 345);
        auto* letter = lblShortCut.Add(
            i, new QLabel(i < kShortcutLetters ? QStringLiteral("&") + QChar(char16_t(u'A' + i)) : QString(), &fraMain));
        MoveTwips(letter, 480, labelTop, 240, kLabelHeight);
        // A label shows its "&" as an underline only when it has a buddy.
        if (i < kShortcutLetters)
            letter->setBuddy(&cmdOK);
        auto* id = lblDoctorID.Add(i, new QLabel(rs->Fields(0).toString().trimmed(), &fraMain));
        MoveTwips(id, 780, labelTop, 600, kLabelHeight);
        auto* name = lblDocName.Add(
            i, new QLabel(rs->Fields(1).toString() + QLatin1Char(' ') + rs->Fields(2).toString(), &fraMain));
        MoveTwips(name, 1440, labelTop, kBorderWidth - 1500, kLabelHeight);
        select->lower();
        for (QLabel* part : {select, check, letter, id, name}) {
            part->setMouseTracking(true);
            part->installEventFilter(this);
            part->show();
        }
    }
    if (m_lines == 0)
        return;  // the designed size stays

    MoveTwips(&fraMain, 0, 0, kBorderWidth, kLineHeight * m_lines);
    int visible = m_lines;
    if (m_lines <= kVisibleLines) {
        vsMain.hide();
        SetWidth(kNarrowWidth);
    } else {
        visible = kVisibleLines;
        vsMain.setMinimum(0);
        vsMain.setMaximum(m_lines - kVisibleLines);
        vsMain.setPageStep(kVisibleLines);
        vsMain.setSingleStep(1);
        vsMain.show();
        SetWidth(kWideWidth);
    }
    const int borderHeight = kLineStep * visible + 15;
    MoveTwips(&fraBorder, kBorderLeft, kBorderTop, kBorderWidth, borderHeight);
    MoveTwips(&vsMain, kBorderLeft + kBorderWidth, kBorderTop, kScrollWidth, borderHeight);
    const int buttonTop = kBorderTop + borderHeight + kMargin;
    const int right = Width() - kBorderLeft;
    MoveTwips(&cmdCancel, right - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
    MoveTwips(&cmdOK, right - 2 * kButtonWidth - 60, buttonTop, kButtonWidth, kButtonHeight);
    SetHeight(buttonTop + kButtonHeight + kMargin);
}

void frmAppDoctors::vsMain_Change(int value)
{
    fraMain.move(fraMain.x(), TwipsToPixels(-(value * kLineStep)));
}

// --- lines ---------------------------------------------------------------------------------

bool frmAppDoctors::IsTicked(int line) const
{
    return lblSelect.Contains(line) && lblSelect[line].property("Tag").toString() == QLatin1String("1");
}

void frmAppDoctors::ShowCheck(int line)
{
    imgCheckmark[line].setPixmap(IsTicked(line) ? m_ticked : m_unticked);
}

void frmAppDoctors::HighlightLine(int line)
{
    HighlightPickLine(lblSelect, iHighlighted, line);
}

void frmAppDoctors::ToggleLine(int line)
{
    if (!lblSelect.Contains(line))
        return;
    const bool ticked = !IsTicked(line);
    lblSelect[line].setProperty("Tag", ticked ? QStringLiteral("1") : QStringLiteral("0"));
    ShowCheck(line);
    if (!ticked || !bSingleSelect)
        return;
    for (int other = 0; other < m_lines; ++other) {
        if (other != line && IsTicked(other)) {
            lblSelect[other].setProperty("Tag", QStringLiteral("0"));
            ShowCheck(other);
        }
    }
}

bool frmAppDoctors::eventFilter(QObject* watched, QEvent* e)
{
    if (m_destroying)
        return false;
    const bool background = lblSelect.IndexOf(watched) >= 0;
    int line = background ? lblSelect.IndexOf(watched) : imgCheckmark.IndexOf(watched);
    if (line < 0)
        line = lblShortCut.IndexOf(watched);
    if (line < 0)
        line = lblDoctorID.IndexOf(watched);
    if (line < 0)
        line = lblDocName.IndexOf(watched);
    if (line < 0)
        return Form::eventFilter(watched, e);
    if (m_mouse.handle(
            e, background, true, [this, line] { ToggleLine(line); }, [this, line] { HighlightLine(line); }))
        return true;
    return Form::eventFilter(watched, e);
}

// --- showing and keys ----------------------------------------------------------------------------

void frmAppDoctors::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    ApplyPreset();
}

void frmAppDoctors::ApplyPreset()
{
    // Whole identifiers: "12" is not provider "1".
    const QStringList wanted = sDoctors.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int line = 0; line < m_lines; ++line) {
        const QString id = lblDoctorID[line].text();
        const bool listed = std::any_of(wanted.begin(), wanted.end(), [&id](const QString& entry) {
            return entry.trimmed().compare(id, Qt::CaseInsensitive) == 0;
        });
        if (listed && !IsTicked(line))
            ToggleLine(line);
    }
}

void frmAppDoctors::Form_KeyPress(short& KeyAscii)
{
    if (KeyAscii < 'a' || KeyAscii > 'z')
        return;
    const int line = KeyAscii - 'a';
    KeyAscii = 0;
    if (line >= m_lines)
        return;
    HighlightLine(line);
    ToggleLine(line);
}

void frmAppDoctors::Form_KeyDown(short& KeyCode, short&)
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

void frmAppDoctors::cmdOK_Click()
{
    QStringList ticked;
    for (int line = 0; line < m_lines; ++line)
        if (IsTicked(line))
            ticked << lblDoctorID[line].text();
    iDoctors = long(ticked.size());
    sDoctors = ticked.join(QLatin1Char(','));
    Hide();
}

void frmAppDoctors::cmdCancel_Click()
{
    Hide();
}
