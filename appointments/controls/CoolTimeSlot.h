#pragma once
// CoolTimeSlot: one row of the slot-type picker: a check mark while it is the
// chosen row, the slot type's shortcut letters, a box in its colour and its
// description. The picker keeps the choice: a click only asks for it
// (Selection or Deselection), and DoSelect / DoDeselect show it.
//
//     CoolTimeSlot* row = new CoolTimeSlot(this, "coolTimeSlots");
//     row->SetColor(type.Color); row->SetDescription(type.Name); row->SetShortCut(type.QuickCode.trimmed());
//     row->SetId(type.ID);
//     connect(row, &CoolTimeSlot::Selection, ...);
#include "appointments/controls/ClickTracker.h"

#include <QString>
#include <QVariantMap>
#include <QWidget>

class QFrame;
class QLabel;

class CoolTimeSlot : public QWidget {
    Q_OBJECT
public:
    // A new row: the window colour in its box, no texts, not chosen.
    explicit CoolTimeSlot(QWidget* parent = nullptr, const QString& name = QString());

    // Restores Color, Description and ShortCut; an absent one takes its default.
    void ReadProperties(const QVariantMap& settings);
    QVariantMap WriteProperties() const;

    long Color() const { return m_color; }
    void SetColor(long color);
    QString Description() const;
    void SetDescription(const QString& text);
    QString ShortCut() const;
    void SetShortCut(const QString& text);
    // The slot type's identifier, kept for the host.
    long id() const { return m_id; }
    void SetId(long id);
    bool isSelected() const { return m_selected; }
    void SetIsSelected(bool on);
    // The row's background: the field colour, the focus colour while focused.
    long BackColor() const { return m_backColor; }

    // Shows the check mark and makes the row the chosen one; DoDeselect undoes it.
    void DoSelect();
    void DoDeselect();
    bool CheckMarkShown() const;

    void Move(long left, long top, long width = -1, long height = -1);

    QLabel* checkMark() const { return m_lblCheckmark; }
    QLabel* shortCutLabel() const { return m_lblShortCut; }
    QFrame* colorBox() const { return m_lblColor; }
    QLabel* descriptionLabel() const { return m_lblDescription; }

Q_SIGNALS:
    void Selection();
    void Deselection();
    void DblClick();
    void KeyDown(short& KeyCode, short& Shift);
    void KeyPress(short& KeyAscii);
    // A property was set: the host's stored settings have changed.
    void PropertyChanged(const QString& name);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void click();
    void setBack(long color);

    QLabel* m_lblCheckmark;
    QLabel* m_lblShortCut;
    QFrame* m_lblColor;
    QLabel* m_lblDescription;
    long m_color;
    long m_id = 0;
    bool m_selected = false;
    long m_backColor = 0;
    ClickTracker m_clicks;
};
