#pragma once
// CoolHour: one hour of the time ruler beside the day sheets. The hour in
// large type on the left, the minute of every slot row in small type to its
// right, thin lines between the rows across the minute column, and a right
// and bottom border. Its rows are the day sheets' rows: gSlotsPerHour rows of
// gSlotHeight twips.
//
//     CoolHour* cell = new CoolHour(this, "lblHour");
//     cell->SetCaptionHour(Hour12(h));
//     cell->SetCaptionAMPM(AmPm(h));
//     cell->SetHourWidth(26);                          // pixels
//     connect(cell, &CoolHour::MouseDown, ...);        // (short& Button, short& Shift, float& X, float& Y)
#include <QFont>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <vector>

// What one paint of a cell draws, in the cell's pixels.
struct HourCellText {
    QString text;
    int x = 0, y = 0;            // top-left corner of the text
    enum Font { Hour, Minute, Own } font = Own;
};
struct HourCellLine {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;   // the end point itself is not drawn
    long color = 0;
};
struct HourCellDrawing {
    std::vector<HourCellText> texts;   // the hour, the minute marks, then am/pm
    std::vector<HourCellLine> lines;   // the slot separators, then the right and bottom border
};

class CoolHour : public QWidget {
    Q_OBJECT
public:
    // A new cell: every minute shown, no am/pm.
    explicit CoolHour(QWidget* parent = nullptr, const QString& name = QString());

    // Restores the two stored switches; an absent one is on.
    void ReadProperties(const QVariantMap& settings);
    QVariantMap WriteProperties() const;

    QString CaptionHour() const { return m_captionHour; }
    void SetCaptionHour(const QString& text);
    QString CaptionAMPM() const { return m_captionAMPM; }
    void SetCaptionAMPM(const QString& text);
    // Pixels of the hour column; the minute column is the rest.
    long HourWidth() const { return m_hourWidth; }
    void SetHourWidth(long pixels);
    long BackColor() const { return m_backColor; }
    void SetBackColor(long color);
    // Off: only the hour's own mark ("00").
    bool ShowAllMinutes() const { return m_showAllMinutes; }
    void SetShowAllMinutes(bool on);
    // Shown at once.
    bool ShowAMPM() const { return m_showAMPM; }
    void SetShowAMPM(bool on);

    // Paints the cell again now.
    void Refresh();

    // What a paint draws now. A grid not yet set by the book becomes four
    // rows of 300 twips here, for every sheet that shares it.
    HourCellDrawing Drawing() const;
    // The faces of the hour and of the minute marks: cells of 24 and 14 pixels, light.
    static QFont HourFont();
    static QFont MinuteFont();

    void Move(long left, long top, long width = -1, long height = -1);

Q_SIGNALS:
    void MouseDown(short& Button, short& Shift, float& X, float& Y);
    void MouseMove(short& Button, short& Shift, float& X, float& Y);
    void MouseUp(short& Button, short& Shift, float& X, float& Y);
    // A property was set: the host's stored settings have changed.
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    using MouseSignal = void (CoolHour::*)(short&, short&, float&, float&);
    void raiseMouse(MouseSignal signal, short button, const QMouseEvent& e);

    QString m_captionHour;
    QString m_captionAMPM;
    long m_hourWidth = 0;
    long m_backColor;
    bool m_showAllMinutes = true;
    bool m_showAMPM = false;
};
