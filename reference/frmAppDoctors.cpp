/*
 * Fills a pop-up with one line per row of the doctors table and returns the ticked identifiers as
 * comma-separated text. Form_Load prepares the check pictures and builds the lines, showEvent
 * applies the caller's preset, and cmdOK_Click gathers the ticks. Both buttons merely hide the
 * window, so the results can still be read afterwards. The same index in each control array
 * belongs to the same row, and m_lines is their count.
 */
#include "reference/frmAppDoctors.h"

#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

#include <QShowEvent>
#include <algorithm>

namespace {

constexpr int kLineHeight = 375;
constexpr int kLineStep = 360;  // consecutive lines overlap by 15
constexpr int kLabelHeight = 210;
constexpr int kMargin = 120;
constexpr int kBorderLeft = 60, kBorderTop = 60, kBorderWidth = 3525;
// The border's 3525 plus 60 on each side gives 3645; the wide form adds the 240 of the scroll bar.
constexpr int kNarrowWidth = 3645, kWideWidth = 3885;
constexpr int kScrollWidth = 240;
constexpr int kButtonWidth = 1095, kButtonHeight = 345;
constexpr int kShortcutLetters = 26;

}  // namespace

frmAppDoctors::frmAppDoctors(QWidget* parent) : PickListForm(parent)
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
    connect(&cmdOK, &QPushButton::clicked, this, &frmAppDoctors::cmdOK_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmAppDoctors::cmdCancel_Click);
    connect(&vsMain, &QScrollBar::valueChanged, this, &frmAppDoctors::vsMain_Change);
}

frmAppDoctors::~frmAppDoctors() = default;

void frmAppDoctors::Form_Load()
{
    // The pictures come first, since SetupDoctorLines puts m_unticked on each new line.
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
    RemoveLines(0);
    iHighlighted = -1;

    auto rs = OpenMainRecordset(QStringLiteral("Select DoctorID, FName, LName From doctors Order By DoctorID"),
                                dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext()) {
        const int i = m_lines++;
        const int top = kLineStep * i;
        const int labelTop = top + (kLineHeight - kLabelHeight) / 2;
        AddLineParts(i, &fraMain, gFieldColor);
        MoveTwips(&lblSelect[i], 0, top, kBorderWidth, kLineHeight);
        imgCheckmark[i].setPixmap(m_unticked);
        MoveTwips(&imgCheckmark[i], 60, top + 15, 345, 345);
        QLabel& letter = lblShortCut[i];
        MoveTwips(&letter, 480, labelTop, 240, kLabelHeight);
        // The 27th line and those after it get no letter.
        if (i < kShortcutLetters) {
            letter.setText(QStringLiteral("&") + QChar(char16_t(u'A' + i)));
            // A label shows its "&" as an underline only when it has a buddy.
            letter.setBuddy(&cmdOK);
        }
        // Trimmed because cmdOK_Click joins this very text with commas.
        lblDoctorID[i].setText(rs->Fields(0).toString().trimmed());
        MoveTwips(&lblDoctorID[i], 780, labelTop, 600, kLabelHeight);
        lblDocName[i].setText(rs->Fields(1).toString() + QLatin1Char(' ') + rs->Fields(2).toString());
        MoveTwips(&lblDocName[i], 1440, labelTop, kBorderWidth - 1500, kLabelHeight);
    }
    if (m_lines == 0)
        return;  // the designed size stays

    const int buttonTop = SizeLines(fraBorder, fraMain, vsMain,
                                    {kBorderLeft, kBorderTop, kBorderWidth, kBorderLeft + kBorderWidth, kScrollWidth,
                                     kNarrowWidth, kWideWidth});
    // Read after SizeLines, which is given both widths: 3645 puts Cancel at 2490 and OK at 1335,
    // while 3885 puts both 240 further right.
    const int right = Width() - kBorderLeft;
    MoveTwips(&cmdCancel, right - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
    MoveTwips(&cmdOK, right - 2 * kButtonWidth - 60, buttonTop, kButtonWidth, kButtonHeight);
    SetHeight(buttonTop + kButtonHeight + kMargin);
}

void frmAppDoctors::vsMain_Change(int value)
{
    // The scroll value counts the lines hidden above: 3 lifts fraMain by 1080 twips, and
    // fraBorder, its parent, clips what sticks out.
    fraMain.move(fraMain.x(), TwipsToPixels(-(value * kLineStep)));
}

// --- showing and keys ----------------------------------------------------------------------------

void frmAppDoctors::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    // Done on showing, not on loading, because the caller sets sDoctors in between.
    ApplyPreset(Qt::CaseInsensitive);
}

void frmAppDoctors::cmdOK_Click()
{
    // Lines are taken from top to bottom, so the result follows DoctorID order: ticks on 1 and 3
    // give a count of 2 and the text 1,3. No tick gives a count of 0.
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
