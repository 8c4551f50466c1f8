/*
 * Helps with typing in record windows, from the single key to the box being left. ResolveQuickCity
 * turns a short code into a city and hands back its area code through phoneArea, which then goes
 * to ProposeAreaCode when a phone box is entered and to LeavePhoneBox when it is left. Nothing is
 * remembered here between calls.
 */
#include "reference/EntryAids.h"

#include "core/Conversions.h"
#include "core/controls/CoolBox.h"
#include "core/modDatabase.h"
#include "core/controls/KeyMapping.h"
#include "core/controls/Twips.h"
#include "platform/db/Dao.h"

#include <QLabel>

short ApplyLetterRule(Letters rule, const CoolBox& box, short KeyAscii)
{
    if (KeyAscii < 'a' || KeyAscii > 'z')
        return KeyAscii;
    const short capital = short(KeyAscii - 'a' + 'A');
    switch (rule) {
    case Letters::Capitals:
        return capital;
    case Letters::FirstLetter:
        return box.SelStart() == 0 ? capital : KeyAscii;
    case Letters::NameRule: {
        const QString text = box.Text();
        const QChar last = text.isEmpty() ? QChar() : text.back();
        if (box.SelStart() == 0 || last == QLatin1Char(' ') || last == QLatin1Char('-') || last.isDigit())
            return capital;
        return KeyAscii;
    }
    case Letters::AsTyped:
        break;
    }
    return KeyAscii;
}

void ResolveQuickCity(CoolBox& city, QString& phoneArea)
{
    const QString code = city.Text().trimmed();
    // Longer text is taken for a city name already. When no row matches below, the box and
    // phoneArea stay as they were.
    if (code.isEmpty() || code.size() > 3)
        return;
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select City, PhoneArea From quickcitycodes Where QuickCode=?"),
                                     {code}, dao::dbOpenSnapshot);
    if (rs->EOF_())
        return;
    city.SetText(rs->Fields(0).toString());
    phoneArea = rs->Fields(1).toString();
}

void ProposeAreaCode(CoolBox& box, const QString& phoneArea)
{
    if (!box.Text().isEmpty() || phoneArea.isEmpty())
        return;
    // Turned off first, or entering the box would select the area code and the next digit typed
    // would replace it.
    box.SetSelectOnFocus(false);
    box.SetText(phoneArea);
    box.SetSelStart(int(phoneArea.size()));
    box.SetSelLength(0);
}

void LeavePhoneBox(CoolBox& box, const QString& phoneArea)
{
    if (box.Text() == phoneArea)
        box.SetText(QString());
    else
        box.SetText(FormatPhone(box.Text()));
}

void MoveFocusByArrow(const ControlArray<CoolBox>& boxes, int index, short& KeyCode)
{
    int next = -1;
    if (KeyCode == vbKeyUp)
        next = index - 1;
    else if (KeyCode == vbKeyDown)
        next = index + 1;
    else
        return;
    // Up from index 0 gives -1, which Contains refuses before boxes is indexed; the key then stays
    // unconsumed.
    if (boxes.Contains(next) && boxes[next].isVisible() && boxes[next].Enabled()) {
        KeyCode = 0;
        boxes[next].SetFocus();
    }
}

void AddBoundBox(ControlArray<CoolBox>& boxes, ControlArray<QLabel>& labels, QWidget* parent, int index,
                 const char* caption, const char* column, int maxLength, int labelLeft, int left, int top, int width)
{
    auto* label = labels.Add(index, new QLabel(QString::fromLatin1(caption), parent));
    label->setObjectName(QStringLiteral("lblFieldNames"));
    // Measures are twips. The label ends 60 before the box: 180 and 1380 give it a width of 1140.
    MoveTwips(label, labelLeft, top + 45, left - labelLeft - 60, 255);
    auto* box = boxes.Add(index, new CoolBox(parent, QStringLiteral("txtFields")));
    box->Move(left, top, width, 315);
    box->SetMaxLength(maxLength);
    box->SetTag(QString::fromLatin1(column));
    label->setBuddy(box->textBox());
}
