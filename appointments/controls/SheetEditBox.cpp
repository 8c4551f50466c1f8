/*
 * Wraps Qt's plain text editor as a frameless field for the day sheet: caret and selection go
 * through a copy of the widget's cursor that is then set back, and positions come in twips. A box
 * starts hidden, so its owner has to place and show it.
 */
#include "appointments/controls/SheetEditBox.h"

#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"

#include <QFocusEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>

SheetEditBox::SheetEditBox(QWidget* sheet, const QString& name, bool multiLine, bool rightAligned)
    : QPlainTextEdit(sheet)
{
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(multiLine ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
    setFont(sheet->font());
    // Qt's own margin would push the text in from the corner that Move sets.
    document()->setDocumentMargin(0);
    if (rightAligned) {
        QTextOption option = document()->defaultTextOption();
        option.setAlignment(Qt::AlignRight);
        document()->setDefaultTextOption(option);
    }
    hide();
}

void SheetEditBox::SetText(const QString& text)
{
    // Setting the same text again would still send the caret to 0 and empty the undo history.
    if (text != Text())
        setPlainText(text);
}

int SheetEditBox::SelStart() const
{
    return textCursor().selectionStart();
}

void SheetEditBox::SetSelStart(int position)
{
    QTextCursor cursor = textCursor();
    // Qt ignores a position outside the document, so it is brought into range first.
    cursor.setPosition(std::clamp(position, 0, int(Text().size())));
    setTextCursor(cursor);
}

void SheetEditBox::SelectAll()
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(int(Text().size()));
    // The anchor stays at the end, so the selection runs backwards and leaves the caret at 0.
    cursor.setPosition(0, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void SheetEditBox::SetBackColor(long color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, VbColorToQColor(color));
    setPalette(p);
}

void SheetEditBox::Move(long left, long top, long width, long height)
{
    setGeometry(TwipsToPixels(int(left), int(top), int(width), int(height)));
}

void SheetEditBox::focusInEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusInEvent(e);
    // Tabbing between the boxes goes on where the text ends; a click keeps
    // the caret where it was put.
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason)
        CaretToEnd();
}
