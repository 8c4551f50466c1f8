/*
 * Takes a style text apart into six fields and puts it together again on Save. Five parts live
 * only in their text boxes. The colour lives in m_color, which SetColor changes together with the
 * swatch, the colour's name and the tooltip. Clicks on the swatch and clicks or keys in the colour
 * field lead to ChooseColor. Save and Cancel only hide the window, so the answer and the fields
 * can still be read afterwards.
 */
#include "printing/frmPrintStyle.h"

#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/modSettings.h"
#include "platform/Dialogs.h"
#include "platform/printer/PrinterDC.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>

namespace {

constexpr int kPrintStyleWidth = 4215, kPrintStyleHeight = 3405;
constexpr int kFieldCount = 6;
constexpr int kColorField = 3;
constexpr short kPlus = 43, kMinus = 45;

// Indexed like txtFields and the parts of the style text, so a change of order must also reach
// kMaxLengths, kColorField and the literal indexes below.
const char* const kLabels[kFieldCount] = {"Font &Name", "&Font Size", "&Header Font Size",
                                          "Print &Color", "&Line Height", "S&kip Lines for Header"};
// In characters; 0 sets no limit, which is also how txtFields_KeyPress reads it.
const int kMaxLengths[kFieldCount] = {0, 2, 2, 0, 10, 2};

// At most maxLength characters, all digits, and within the range.
bool IsSmallNumber(const QString& text, int maxLength, long low, long high)
{
    // The length is tested before the conversion, which keeps the number far from overflow. With
    // maxLength 2, "07" counts as 7, but "064" is refused although 64 would be in range.
    if (text.size() > maxLength || !IsAllDigits(text))
        return false;
    const long value = text.toLong();
    return value >= low && value <= high;
}

}  // namespace

frmPrintStyle::frmPrintStyle(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmPrintStyle"));
    SetBorderStyle(vbBSNone);
    DrawTitleBand(this, QStringLiteral("Print Style"));
    Move(0, 0, kPrintStyleWidth, kPrintStyleHeight);
    setAutoFillBackground(true);
    QPalette face = palette();
    face.setColor(QPalette::Window, VbColorToQColor(vbButtonFace));
    setPalette(face);

    // In twips. Row i starts at top + i * step, so the colour row (3) lies at 630 + 1080 = 1710.
    constexpr int top = 630, step = 360, labelLeft = 180, fieldLeft = 2160, fieldWidth = 1875, rowHeight = 315;
    for (int i = 0; i < kFieldCount; ++i) {
        auto* box = new CoolBox(this, QStringLiteral("txtFields"));
        txtFields.Add(i, box);
        box->SetMaxLength(kMaxLengths[i]);
        // The labels are members, so they are destroyed, and leave the child list, before the base
        // class deletes its remaining children.
        lblFields[i].setParent(this);
        lblFields[i].setText(QString::fromLatin1(kLabels[i]));
        // The buddy is the text box inside the CoolBox, so the label's Alt key puts the cursor
        // straight into it.
        lblFields[i].setBuddy(box->textBox());
        MoveTwips(lblFields[i], labelLeft, top + i * step + 30, fieldLeft - labelLeft - 60, rowHeight - 30);
        if (i == kColorField)
            continue;
        box->Move(fieldLeft, top + i * step, fieldWidth, rowHeight);
    }
    txtFields[0].SetHasDropDown(true);
    txtFields[0].SetHasPullDown(true);

    // The colour's name sits borderless on a bordered field-coloured label, beside the swatch.
    MoveTwips(lblBorder, fieldLeft, top + kColorField * step, fieldWidth, rowHeight);
    lblBorder.setFrameStyle(QFrame::Box | QFrame::Plain);
    lblBorder.setAutoFillBackground(true);
    CoolBox& colorName = txtFields[kColorField];
    colorName.SetLocked(true);
    colorName.SetBorderStyle(0);
    // The name ends at 15 + 1455 = 1470 from the field's left edge and the swatch starts at 1530,
    // so they never overlap.
    colorName.Move(fieldLeft + 15, top + kColorField * step + 15, fieldWidth - 420, rowHeight - 30);
    MoveTwips(lblColor, fieldLeft + fieldWidth - 345, top + kColorField * step + 45, 300, rowHeight - 90);
    lblColor.setFrameStyle(QFrame::Box | QFrame::Plain);
    lblColor.setAutoFillBackground(true);
    lblColor.setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal; eventFilter picks up the press instead.
    lblColor.installEventFilter(this);
    lblBorder.lower();

    MoveTwips(cmdSave, 1695, 2895, 1095, 375);
    MoveTwips(cmdCancel, 2940, 2895, 1095, 375);
    SetCancelButton(&cmdCancel);
    // Enter stays with the fields; Save is clicked or reached by its key.
    cmdSave.setAutoDefault(false);
    cmdCancel.setAutoDefault(false);

    connect(&cmdSave, &QPushButton::clicked, this, &frmPrintStyle::cmdSave_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmPrintStyle::cmdCancel_Click);
    txtFields.Connect(&CoolBox::KeyDown, this, &frmPrintStyle::txtFields_KeyDown);
    txtFields.Connect(&CoolBox::KeyPress, this, &frmPrintStyle::txtFields_KeyPress);
    txtFields.Connect(&CoolBox::Click, this, &frmPrintStyle::txtFields_Click);
    // Brings swatch, name and tooltip in line with m_color's starting value, as a style text with
    // fewer than four parts never sets them. It needs the colour box made above.
    SetColor(0);
}

void frmPrintStyle::Form_Load()
{
    QPalette field = lblBorder.palette();
    field.setColor(QPalette::Window, VbColorToQColor(gFieldColor));
    lblBorder.setPalette(field);
    txtFields[kColorField].SetBackColor(gFieldColor);
    // The same colour with and without focus, or the name would stand out from the frame around
    // it.
    txtFields[kColorField].SetBackColorFocus(gFieldColor);
    CoolBox& fonts = txtFields[0];
    // Emptied first so that a second load does not list the fonts twice.
    fonts.Clear();
    for (const char* name : {"Arial", "Arial Narrow", "Courier", "Times New Roman"})
        fonts.AddItem(QString::fromLatin1(name));
}

void frmPrintStyle::Form_Paint()
{
    QPainter painter(this);
    painter.setPen(QColor(64, 64, 64));
    // The window has no system border, so its edge is drawn here. A one-pixel pen paints one pixel
    // past the rectangle's width and height, hence the -1.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Nothing is checked here; a bad part stays visible until Save refuses it. "Arial;12" changes the
// first two fields only, an empty text still counts as one part and empties the font name, and
// parts after the sixth are ignored.
void frmPrintStyle::InitSettings(const QString& style)
{
    const QStringList parts = style.split(u';');
    const int n = int(parts.size());
    if (n >= 1)
        txtFields[0].SetText(parts[0]);
    if (n >= 2)
        txtFields[1].SetText(parts[1]);
    if (n >= 3)
        txtFields[2].SetText(parts[2]);
    // Rounded to a whole number and cut to 24 bits: 16777216 becomes 0, -1 becomes 16777215.
    if (n >= 4) {
        // A colour part that is not a number keeps the colour shown.
        if (const auto value = ParseNumber(parts[3]))
            SetColor(long(RoundHalfEven(*value)) & 0xFFFFFF);
    }
    if (n >= 5)
        txtFields[4].SetText(parts[4]);
    if (n >= 6)
        txtFields[5].SetText(parts[5]);
}

void frmPrintStyle::SetColor(long color)
{
    m_color = color;
    QPalette swatch = lblColor.palette();
    swatch.setColor(QPalette::Window, ColorFromRgbNumber(color));
    lblColor.setPalette(swatch);
    txtFields[kColorField].SetText(ColorName(color));
    // The six hexadecimal digits of the number are blue, green, red.
    const QString hex = QStringLiteral("%1").arg(color & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
    // Reversed into red, green, blue: 33023 is 0080FF and reads "FF 80 00".
    lblColor.setToolTip(hex.mid(4, 2) + QLatin1Char(' ') + hex.mid(2, 2) + QLatin1Char(' ') + hex.left(2));
}

void frmPrintStyle::ChooseColor()
{
    // Cancelling the chooser is not an error for the user.
    if (const std::optional<QColor> chosen = Dialogs().chooseColor(ColorFromRgbNumber(m_color)))
        SetColor(RgbNumberFromColor(*chosen));
}

void frmPrintStyle::lblColor_Click() { ChooseColor(); }

void frmPrintStyle::txtFields_Click(int Index)
{
    if (Index == kColorField)
        ChooseColor();
}

bool frmPrintStyle::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == &lblColor && e->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        lblColor_Click();
        return true;
    }
    return Form::eventFilter(watched, e);
}

// Up and Down move the focus one field. At either end, or when the neighbour is disabled or
// hidden, the key is left to the box; otherwise it is zeroed so the box does not act on it too.
void frmPrintStyle::txtFields_KeyDown(int Index, short& KeyCode, short& Shift)
{
    Q_UNUSED(Shift);
    int step = 0;
    if (KeyCode == vbKeyUp)
        step = -1;
    else if (KeyCode == vbKeyDown)
        step = 1;
    else
        return;
    const int next = Index + step;
    if (!txtFields.Contains(next))
        return;
    CoolBox& target = txtFields[next];
    if (target.Enabled() && target.isVisible()) {
        target.SetFocus();
        KeyCode = 0;
    }
}

void frmPrintStyle::txtFields_KeyPress(int Index, short& KeyAscii)
{
    const short key = KeyAscii;
    if (key == kPlus || key == kMinus) {
        // Swallowed before the index is looked at, so neither sign can be typed into any of the
        // fields.
        KeyAscii = 0;
        if (Index != 1 && Index != 2 && Index != 5)
            return;
        CoolBox& box = txtFields[Index];
        const QString text = box.Text();
        if (!IsAllDigits(text))
            return;
        long value = text.toLong();
        // Only zero and the field's width limit the steps, not the valid range: a font size can be
        // stepped to 0 or 65, which ValidationMessages then refuses.
        if (key == kPlus)
            ++value;
        else if (value > 0)
            --value;
        const QString stepped = QString::number(value);
        // A step the field cannot hold (99 + 1 in two characters) would be cut
        // to another number; the value stays as it is.
        if (box.MaxLength() > 0 && stepped.size() > box.MaxLength())
            return;
        box.SetText(stepped);
        box.SetSelStart(int(stepped.size()));
        return;
    }
    // The colour can only be chosen, so any other key opens the chooser instead of typing.
    if (Index == kColorField && key != 0) {
        KeyAscii = 0;
        ChooseColor();
    }
}

QString frmPrintStyle::ValidationMessages() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString messages;
    if (!IsPrintFontName(txtFields[0].Text()))
        messages += QStringLiteral("Font Name must not contain \";\" or control characters.") + crlf;
    if (!IsSmallNumber(txtFields[1].Text(), 2, 1, 64))
        messages += QStringLiteral("Font Size must be a number between 1 and 64.") + crlf;
    if (!IsSmallNumber(txtFields[2].Text(), 2, 1, 64))
        messages += QStringLiteral("Header Font Size must be a number between 1 and 64.") + crlf;
    // Both limits are excluded: 0.5 and 5 are refused, 0.51 and 4.99 pass. The negated comparison
    // also refuses a NaN.
    const std::optional<double> lineHeight = ParseNumber(txtFields[4].Text());
    if (!lineHeight)
        messages += QStringLiteral("Line Height must be a number.") + crlf;
    else if (!(*lineHeight > 0.5))
        messages += QStringLiteral("Line Height must be greater than 0.5.") + crlf;
    else if (*lineHeight >= 5)
        messages += QStringLiteral("Line Height must be smaller than 5.") + crlf;
    if (!IsSmallNumber(txtFields[5].Text(), 2, 0, 99))
        messages += QStringLiteral("'Skip Lines' must be a number between 0 and 99.") + crlf;
    return messages;
}

// On a failed check the window stays open, with sStyle and iAnswer untouched.
void frmPrintStyle::cmdSave_Click()
{
    const QString messages = ValidationMessages();
    if (!messages.isEmpty()) {
        MsgBox(messages, vbExclamation, QStringLiteral("Error"));
        return;
    }
    const QChar sep(u';');
    // The order must match InitSettings, for example "Arial;12;14;255;1.5;2". The colour comes
    // from m_color, as its field holds only a name.
    sStyle = txtFields[0].Text() + sep + txtFields[1].Text() + sep + txtFields[2].Text() + sep
             + QString::number(m_color) + sep + txtFields[4].Text() + sep + txtFields[5].Text();
    iAnswer = 1;
    Hide();
}

void frmPrintStyle::cmdCancel_Click()
{
    // sStyle keeps whatever an earlier Save left, so iAnswer must be looked at first.
    iAnswer = 2;
    Hide();
}
