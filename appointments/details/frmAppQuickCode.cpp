/*
 * Builds a pop-up list of the quick codes that belong to the appointment dialog's provider and
 * turns the ticked lines into a comma-separated result. Form_Load fills the lines through
 * SetupDoctorLines, the caller then sets the earlier choice, and showEvent ticks it. cmdOK_Click
 * hands the result back through iDoctors and sDoctors and adds the lengths to the dialog. m_data
 * shares its index with the label arrays, so lines and entries must be added and dropped together.
 */
#include "appointments/details/frmAppQuickCode.h"

#include "appointments/details/frmAppDetails.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

#include <QShowEvent>
#include <algorithm>

namespace {

constexpr int kLineHeight = 375;
constexpr int kLineStep = 360;  // consecutive lines share their border
constexpr int kLabelHeight = 210;
// Centres the labels in a line: (375 - 210) / 2 is 82 in whole twips.
constexpr int kLabelTop = (kLineHeight - kLabelHeight) / 2;
constexpr int kBorderTop = 120, kBorderWidth = 4495;
constexpr int kOpeningWidth = 4845, kOpeningHeight = 1095;
constexpr int kNarrowWidth = 4645, kWideWidth = 4885;
constexpr int kAppQuickCodeButtonWidth = 1125, kAppQuickCodeButtonHeight = 345, kAppQuickCodeMargin = 120;
constexpr int kShortcutLetters = 26;

}  // namespace

frmAppQuickCode::frmAppQuickCode(QWidget* parent) : PickListForm(parent)
{
    setObjectName(QStringLiteral("frmAppQuickCode"));
    SetBorderStyle(vbBSNone);
    SetKeyPreview(true);
    Move(0, 0, kOpeningWidth, kOpeningHeight);
    fraBorder.setObjectName(QStringLiteral("fraBorder"));
    fraMain.setObjectName(QStringLiteral("fraMain"));
    vsMain.setObjectName(QStringLiteral("vsMain"));
    vsMain.setFocusPolicy(Qt::NoFocus);
    MoveTwips(&fraBorder, 0, kBorderTop, kBorderWidth, kLineHeight);
    MoveTwips(&fraMain, 0, 0, kBorderWidth, kLineHeight);
    MoveTwips(&vsMain, 4560, kBorderTop, 255, kLineHeight);
    vsMain.hide();
    MoveTwips(&cmdOK, 2280, 630, kAppQuickCodeButtonWidth, kAppQuickCodeButtonHeight);
    MoveTwips(&cmdCancel, 3480, 630, kAppQuickCodeButtonWidth, kAppQuickCodeButtonHeight);
    connect(&cmdOK, &QPushButton::clicked, this, &frmAppQuickCode::cmdOK_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmAppQuickCode::cmdCancel_Click);
    connect(&vsMain, &QScrollBar::valueChanged, this, &frmAppQuickCode::vsMain_Change);
    AddLine(0);
    m_lines = 1;
}

frmAppQuickCode::~frmAppQuickCode() = default;

void frmAppQuickCode::AddLine(int i)
{
    const int top = kLineStep * i;
    AddLineParts(i, &fraMain, gFieldColor);
    lblSelect[i].setFrameStyle(QFrame::Box | QFrame::Plain);
    MoveTwips(&lblSelect[i], 120, top, kBorderWidth - 120, kLineHeight);
    MoveTwips(&imgCheckmark[i], 135, top + 15, 345, 345);
    lblShortCut[i].setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    MoveTwips(&lblShortCut[i], 480, top + kLabelTop, 255, kLabelHeight);
    MoveTwips(&lblDoctorID[i], 840, top + kLabelTop, 615, kLabelHeight);
    MoveTwips(&lblDocName[i], 1560, top + kLabelTop, 2775, kLabelHeight);
    if (int(m_data.size()) <= i)
        m_data.resize(size_t(i) + 1);
    m_data[size_t(i)] = Line{std::nullopt, gFieldColor};
}

void frmAppQuickCode::Form_Load()
{
    // Both pictures come first, as SetupDoctorLines puts the unticked one on the lines it fills.
    m_unticked = CheckMarkPicture(false);
    m_ticked = CheckMarkPicture(true);
    try {
        SetupDoctorLines();
    } catch (const AppError&) {
        // The picker opens with what it could read.
    }
    HighlightLine(0);
    // OK adds to this sum rather than setting it, so each load starts it at zero; after Cancel it
    // is still zero.
    if (IsLoaded<frmAppDetails>())
        FormInstance<frmAppDetails>().lQCodeLength = 0;
}

void frmAppQuickCode::SetupDoctorLines()
{
    // Line 0 always stays, emptied.
    RemoveLines(1);
    m_data.assign(1, Line{std::nullopt, gFieldColor});
    lblSelect[0].setProperty("Tag", QStringLiteral("0"));
    imgCheckmark[0].setPixmap(QPixmap());
    for (auto* labels : {&lblShortCut, &lblDoctorID, &lblDocName})
        (*labels)[0].clear();
    SetWidgetBackColor(lblSelect[0], gFieldColor);
    m_lines = 1;
    iHighlighted = -1;
    const QString doctor =
        IsLoaded<frmAppDetails>() ? FormInstance<frmAppDetails>().txtFields[frmAppDetails::boxDoctorID].Text() : QString();
    int found = 0;
    if (!doctor.isEmpty()) {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select QuickCode, Description, Colour, Length From quickservcodes "
                                                   "Where Left(QuickCode, 2)=? Order By QuickCode"),
                                    QVariantList{doctor.left(2)}, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const int i = found++;
            if (i > 0) {
                AddLine(i);
                // Counted up line by line, so that m_lines matches the existing lines if a later
                // read throws.
                m_lines = i + 1;
            }
            imgCheckmark[i].setPixmap(m_unticked);
            if (i < kShortcutLetters) {
                lblShortCut[i].setText(QStringLiteral("&") + QChar(char16_t(u'A' + i)));
                // A label shows its "&" as an underline only when it has a buddy.
                lblShortCut[i].setBuddy(&cmdOK);
            }
            Line& line = m_data[size_t(i)];
            lblDoctorID[i].setText(rs->Fields(0).toString().trimmed());
            lblDocName[i].setText(rs->Fields(1).toString());
            // The colour is read as text: "255" becomes 255, while an empty or non-numeric value
            // falls back to the field colour.
            const QString colour = rs->Fields(2).toString().trimmed();
            bool ok = false;
            const long number = colour.toLong(&ok);
            line.color = ok ? number : gFieldColor;
            SetWidgetBackColor(lblSelect[i], line.color);
            const QVariant length = rs->Fields(3);
            if (!length.isNull())
                line.length = long(length.toLongLong());
        }
    }
    m_lines = std::max(found, 1);
    if (found == 0)
        return;  // the opening layout stays

    // SizeLines gives the top for the buttons, and the window height follows from it: a top of
    // 1000 makes 1000 + 345 + 120 = 1465.
    const int buttonTop = SizeLines(fraBorder, fraMain, vsMain,
                                    {0, kBorderTop, kBorderWidth, 4560, 255, kNarrowWidth, kWideWidth});
    MoveTwips(&cmdOK, 2280, buttonTop, kAppQuickCodeButtonWidth, kAppQuickCodeButtonHeight);
    MoveTwips(&cmdCancel, 3480, buttonTop, kAppQuickCodeButtonWidth, kAppQuickCodeButtonHeight);
    SetHeight(buttonTop + kAppQuickCodeButtonHeight + kAppQuickCodeMargin);
}

void frmAppQuickCode::vsMain_Change(int value)
{
    fraMain.move(fraMain.x(), TwipsToPixels(-(value * kLineStep)));
}

long frmAppQuickCode::LineColor(int line) const
{
    return line >= 0 && line < int(m_data.size()) ? m_data[size_t(line)].color : gFieldColor;
}

// --- showing and keys ----------------------------------------------------------------------------

void frmAppQuickCode::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    // The caller sets sDoctors between loading and showing, so the earlier choice can't be applied
    // in Form_Load.
    ApplyPreset(Qt::CaseSensitive);
    cmdOK.setFocus();
}

// Ticked lines with lengths 10, none and 15 add 25 to the dialog. The form is only hidden, so that
// the caller can read the results before unloading it.
void frmAppQuickCode::cmdOK_Click()
{
    QStringList ticked;
    long length = 0;
    for (int line = 0; line < m_lines; ++line) {
        if (!IsTicked(line))
            continue;
        ticked << CodeOf(line);
        length += m_data[size_t(line)].length.value_or(0);
    }
    iDoctors = long(ticked.size());
    sDoctors = ticked.join(QLatin1Char(','));
    if (IsLoaded<frmAppDetails>())
        FormInstance<frmAppDetails>().lQCodeLength += length;
    Hide();
}

// Leaves iDoctors, sDoctors and the dialog's length as they were.
void frmAppQuickCode::cmdCancel_Click()
{
    Hide();
}
