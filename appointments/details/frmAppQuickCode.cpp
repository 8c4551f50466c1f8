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
constexpr int kLabelTop = (kLineHeight - kLabelHeight) / 2;
constexpr int kVisibleLines = 10;
constexpr int kBorderTop = 120, kBorderWidth = 4495;
constexpr int kOpeningWidth = 4845, kOpeningHeight = 1095;
constexpr int kNarrowWidth = 4645, kWideWidth = 4885;
constexpr int kButtonWidth = 1125, kButtonHeight = 345, kMargin = 120;
constexpr int kShortcutLetters = 26;

}  // namespace

frmAppQuickCode::frmAppQuickCode(QWidget* parent) : Form(parent)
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
    cmdOK.setObjectName(QStringLiteral("cmdOK"));
    cmdCancel.setObjectName(QStringLiteral("cmdCancel"));
    MoveTwips(&cmdOK, 2280, 630, kButtonWidth, kButtonHeight);
    MoveTwips(&cmdCancel, 3480, 630, kButtonWidth, kButtonHeight);
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdCancel);
    connect(&cmdOK, &QPushButton::clicked, this, &frmAppQuickCode::cmdOK_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmAppQuickCode::cmdCancel_Click);
    connect(&vsMain, &QScrollBar::valueChanged, this, &frmAppQuickCode::vsMain_Change);
    AddLine(0);
}

frmAppQuickCode::~frmAppQuickCode()
{
    // The lines outlive the arrays that name them while the window goes.
    m_destroying = true;
}

void frmAppQuickCode::AddLine(int i)
{
    const int top = kLineStep * i;
    auto* select = lblSelect.Add(i, new QLabel(&fraMain));
    select->setProperty("Tag", QStringLiteral("0"));
    select->setFrameStyle(QFrame::Box | QFrame::Plain);
    SetWidgetBackColor(*select, gFieldColor);
    MoveTwips(select, 120, top, kBorderWidth - 120, kLineHeight);
    auto* check = imgCheckmark.Add(i, new QLabel(&fraMain));
    MoveTwips(check, 135, top + 15, 345, 345);
    auto* letter = lblShortCut.Add(i, new QLabel(&fraMain));
    letter->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    MoveTwips(letter, 480, top + kLabelTop, 255, kLabelHeight);
    auto* code = lblDoctorID.Add(i, new QLabel(&fraMain));
    MoveTwips(code, 840, top + kLabelTop, 615, kLabelHeight);
    auto* description = lblDocName.Add(i, new QLabel(&fraMain));
    MoveTwips(description, 1560, top + kLabelTop, 2775, kLabelHeight);
    select->lower();
    for (QLabel* part : {select, check, letter, code, description}) {
        part->setMouseTracking(true);
        part->installEventFilter(this);
        part->show();
    }
    if (int(m_data.size()) <= i)
        m_data.resize(size_t(i) + 1);
    m_data[size_t(i)] = Line{QString(), std::nullopt, gFieldColor};
}

void frmAppQuickCode::ClearLines()
{
    for (int line = m_lines - 1; line >= 1; --line) {
        lblSelect.Remove(line);
        imgCheckmark.Remove(line);
        lblShortCut.Remove(line);
        lblDoctorID.Remove(line);
        lblDocName.Remove(line);
    }
    m_data.resize(1);
    m_data[0] = Line{QString(), std::nullopt, gFieldColor};
    lblSelect[0].setProperty("Tag", QStringLiteral("0"));
    imgCheckmark[0].setPixmap(QPixmap());
    for (auto* labels : {&lblShortCut, &lblDoctorID, &lblDocName})
        (*labels)[0].clear();
    SetWidgetBackColor(lblSelect[0], gFieldColor);
    m_lines = 1;
    iHighlighted = -1;
}

void frmAppQuickCode::Form_Load()
{
    m_unticked = CheckMarkPicture(false);
    m_ticked = CheckMarkPicture(true);
    try {
        SetupDoctorLines();
    } catch (const AppError&) {
        // The picker opens with what it could read.
    }
    HighlightLine(0);
    if (IsLoaded<frmAppDetails>())
        FormInstance<frmAppDetails>().lQCodeLength = 0;
}

void frmAppQuickCode::SetupDoctorLines()
{
    ClearLines();
    const QString doctor =
        IsLoaded<frmAppDetails>() ? FormInstance<frmAppDetails>().txtFields[frmAppDetails::boxDoctorID].Text() : QString();
    int found = 0;
    if (!doctor.isEmpty()) {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select QuickCode, Description, Colour, Length From quickservcodes "
                                                   "Where Left(QuickCode, 2)=? Order By QuickCode"),
                                    QVariantList{doctor.left(2)}, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const int i = found++;
            if (i > 0)
                AddLine(i);
            imgCheckmark[i].setPixmap(m_unticked);
            if (i < kShortcutLetters) {
                lblShortCut[i].setText(QStringLiteral("&") + QChar(char16_t(u'A' + i)));
                // A label shows its "&" as an underline only when it has a buddy.
                lblShortCut[i].setBuddy(&cmdOK);
            }
            Line& line = m_data[size_t(i)];
            line.code = rs->Fields(0).toString().trimmed();
            lblDoctorID[i].setText(line.code);
            lblDocName[i].setText(rs->Fields(1).toString());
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
    MoveTwips(&fraBorder, 0, kBorderTop, kBorderWidth, borderHeight);
    MoveTwips(&vsMain, 4560, kBorderTop, 255, borderHeight);
    const int buttonTop = kBorderTop + borderHeight + kMargin;
    MoveTwips(&cmdOK, 2280, buttonTop, kButtonWidth, kButtonHeight);
    MoveTwips(&cmdCancel, 3480, buttonTop, kButtonWidth, kButtonHeight);
    SetHeight(buttonTop + kButtonHeight + kMargin);
}

void frmAppQuickCode::vsMain_Change(int value)
{
    fraMain.move(fraMain.x(), TwipsToPixels(-(value * kLineStep)));
}

// --- lines ---------------------------------------------------------------------------------

bool frmAppQuickCode::IsTicked(int line) const
{
    return lblSelect.Contains(line) && lblSelect[line].property("Tag").toString() == QLatin1String("1");
}

QString frmAppQuickCode::CodeOf(int line) const
{
    return line >= 0 && line < int(m_data.size()) ? m_data[size_t(line)].code : QString();
}

long frmAppQuickCode::OwnColor(int line) const
{
    return line >= 0 && line < int(m_data.size()) ? m_data[size_t(line)].color : gFieldColor;
}

void frmAppQuickCode::ShowCheck(int line)
{
    imgCheckmark[line].setPixmap(IsTicked(line) ? m_ticked : m_unticked);
}

void frmAppQuickCode::HighlightLine(int line)
{
    HighlightPickLine(lblSelect, iHighlighted, line, [this](int other) { return OwnColor(other); });
}

void frmAppQuickCode::ToggleLine(int line)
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

bool frmAppQuickCode::eventFilter(QObject* watched, QEvent* e)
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

void frmAppQuickCode::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    ApplyPreset();
    cmdOK.setFocus();
}

void frmAppQuickCode::ApplyPreset()
{
    // Whole codes: "DR12" does not tick "DR1".
    const QStringList wanted = sDoctors.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int line = 0; line < m_lines; ++line) {
        const QString code = CodeOf(line);
        if (code.isEmpty())
            continue;
        const bool listed = std::any_of(wanted.begin(), wanted.end(),
                                        [&code](const QString& entry) { return entry.trimmed() == code; });
        if (listed && !IsTicked(line))
            ToggleLine(line);
    }
}

void frmAppQuickCode::Form_KeyPress(short& KeyAscii)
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

void frmAppQuickCode::Form_KeyDown(short& KeyCode, short&)
{
    if ((KeyCode != vbKeyUp && KeyCode != vbKeyDown) || !cmdOK.hasFocus())
        return;
    int line = iHighlighted + (KeyCode == vbKeyUp ? -1 : 1);
    if (line < 0)
        line = m_lines - 1;
    else if (line >= m_lines)
        line = 0;
    KeyCode = 0;
    HighlightLine(line);
}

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

void frmAppQuickCode::cmdCancel_Click()
{
    Hide();
}
