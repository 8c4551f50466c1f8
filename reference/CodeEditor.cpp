/*
 * Gives the code editors their common frame: a title band, captioned boxes, the Save and Cancel
 * buttons and the keyboard handling. A derived editor adds its boxes with AddField, fills the
 * index sets that steer typing, and supplies Validate. Save and Cancel both end in Hide with Tag
 * set, so the caller can still read the boxes afterwards. Boxes are addressed by index throughout,
 * and moving between them relies on neighbouring numbers.
 */
#include "reference/CodeEditor.h"

#include "admin/AdminWindows.h"
#include "core/WindowLook.h"
#include "platform/Dialogs.h"

CodeEditor::CodeEditor(const QString& name, const QString& title, int width, int height, QWidget* parent)
    : Form(parent)
{
    setObjectName(name);
    SetBorderStyle(vbBSNone);
    DrawTitleBand(this, title);
    Move(0, 0, width, height);
    // Where the caller places it nowhere, it opens in the middle of the screen.
    CentreOnScreen(*this);
    cmdSave.setObjectName(QStringLiteral("cmdSave"));
    cmdCancel.setObjectName(QStringLiteral("cmdCancel"));
    // In a Qt dialog an auto-default button can be pressed by Enter from a text box. With that
    // off, Enter is left to txtFields_KeyPress.
    cmdSave.setAutoDefault(false);
    cmdCancel.setAutoDefault(false);
    // At a width of 6000, Save runs from 3480 to 4575 and Cancel from 4695 to 5790, a gap of 120
    // between them.
    MoveTwips(cmdSave, width - 2520, height - 555, 1095, 375);
    MoveTwips(cmdCancel, width - 1305, height - 555, 1095, 375);
    SetCancelButton(&cmdCancel);
    connect(&cmdSave, &QPushButton::clicked, this, &CodeEditor::cmdSave_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &CodeEditor::cmdCancel_Click);
    txtFields.Connect(&CoolBox::KeyPress, this, &CodeEditor::txtFields_KeyPress);
    txtFields.Connect(&CoolBox::KeyDown, this, &CodeEditor::txtFields_KeyDown);
}

CoolBox& CodeEditor::AddField(int index, const QString& caption, int left, int top, int width, int maxLength,
                              int labelWidth)
{
    auto* box = txtFields.Add(index, new CoolBox(this, QStringLiteral("txtFields")));
    box->SetMaxLength(maxLength);
    // labelWidth includes the gap: with left 120 and labelWidth 1500 the box starts at 1620 and
    // the caption ends at 1560.
    box->Move(left + labelWidth, top, width, 315);
    auto* label = lblFieldNames.Add(index, new QLabel(caption, this));
    label->setObjectName(QStringLiteral("lblFieldNames"));
    // As the buddy, the box gets the focus when an ampersand shortcut in its caption is used.
    label->setBuddy(box->textBox());
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    MoveTwips(label, left, top + 45, labelWidth - 60, 255);
    return *box;
}

bool CodeEditor::NoProblems(const QString& message)
{
    if (message.isEmpty())
        return true;
    MsgBox(message, vbExclamation, QStringLiteral("Error"));
    return false;
}

void CodeEditor::cmdSave_Click()
{
    // A failed check leaves the dialog open and Tag as it was, so the user can correct the boxes
    // and save again.
    if (!Validate())
        return;
    Tag = QStringLiteral("1");
    Hide();
}

void CodeEditor::cmdCancel_Click()
{
    Tag = QStringLiteral("2");
    Hide();
}

bool CodeEditor::CompleteDefaultFlag(int index)
{
    CoolBox& box = txtFields[index];
    if (box.Text().isEmpty()) {
        box.SetText(QStringLiteral("N"));
        return true;
    }
    // Only the first character decides, so the "Yes" put in by txtFields_KeyPress is stored as
    // "Y".
    const QChar first = box.Text().at(0).toUpper();
    if (first != u'Y' && first != u'N')
        return false;
    box.SetText(QString(first));
    return true;
}

bool CodeEditor::FocusField(int index)
{
    if (!txtFields.Contains(index))
        return false;
    CoolBox& box = txtFields[index];
    if (!box.isVisible() || !box.Enabled())
        return false;
    box.SetFocus();
    return true;
}

void CodeEditor::txtFields_KeyPress(int Index, short& KeyAscii)
{
    const bool lower = KeyAscii >= 'a' && KeyAscii <= 'z';
    const bool letter = lower || (KeyAscii >= 'A' && KeyAscii <= 'Z');
    if (KeyAscii == vbKeyReturn) {
        if (!m_enterMoves)
            return;
        KeyAscii = 0;
        if (txtFields.Contains(Index + 1))
            FocusField(Index + 1);
        else
            cmdSave.setFocus();
        return;
    }
    // In these boxes the other letters pass unchanged and skip the capitals rules below. For y or
    // n the whole word is selected, so the next key replaces it, and the zeroed key keeps the
    // typed letter from being added to the word.
    if (m_yesNo.contains(Index) && letter) {
        const QChar c = QChar(KeyAscii).toUpper();
        if (c == u'Y' || c == u'N') {
            CoolBox& box = txtFields[Index];
            box.SetText(c == u'Y' ? QStringLiteral("Yes") : QStringLiteral("No"));
            box.SetSelStart(0);
            box.SetSelLength(int(box.Text().size()));
            KeyAscii = 0;
        }
        return;
    }
    if (!lower)
        return;
    // The shift is by the distance between the cases: 'b' is 98 - 97 + 65 = 66, 'B'.
    if (m_capitals.contains(Index) || (m_capitalStart.contains(Index) && txtFields[Index].SelStart() == 0))
        KeyAscii = short(KeyAscii - 'a' + 'A');
}

void CodeEditor::txtFields_KeyDown(int Index, short& KeyCode, short& Shift)
{
    Q_UNUSED(Shift);
    if (KeyCode != vbKeyUp && KeyCode != vbKeyDown)
        return;
    // The key is swallowed only when the focus really moved; at the first or last box, or beside a
    // hidden one, it stays with the box.
    if (FocusField(KeyCode == vbKeyUp ? Index - 1 : Index + 1))
        KeyCode = 0;
}
