#pragma once
// One of the day sheet's borderless edit boxes laid over the box being
// edited: the patient number and phone in one line, the name and notes
// wrapped over several. Positions are twips within the sheet.
#include <QPlainTextEdit>

class SheetEditBox : public QPlainTextEdit {
    Q_OBJECT
public:
    SheetEditBox(QWidget* sheet, const QString& name, bool multiLine, bool rightAligned = false);

    QString Text() const { return toPlainText(); }
    void SetText(const QString& text);
    int SelStart() const;
    void SetSelStart(int position);
    void CaretToEnd() { SetSelStart(int(Text().size())); }
    // Caret at 0, the whole text selected.
    void SelectAll();
    void SetBackColor(long color);
    void Move(long left, long top, long width, long height);

protected:
    void focusInEvent(QFocusEvent* e) override;
};
