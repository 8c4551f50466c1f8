#pragma once
// The common part of the pick-list pop-ups (the provider and quick-code
// pickers): lines of a box, a check picture, a shortcut letter, an
// identifier and a text; one line highlighted; lines ticked by a click, by
// their letter (a to z) or by the caller's preset; Up and Down move the
// highlight while OK has the focus, wrapping at the ends. A picker builds
// its lines with AddLineParts and lays them out itself.
#include "core/PickLines.h"
#include "core/controls/ControlArray.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QPushButton>
#include <QString>

class PickListForm : public Form {
    Q_OBJECT
public:
    explicit PickListForm(QWidget* parent = nullptr);
    ~PickListForm() override;

    // True: at most one line can be ticked.
    bool bSingleSelect = false;
    // In: the caller's choice, a comma list of whole identifiers to tick.
    // Out after OK: the ticked identifiers joined by "," in line order.
    QString sDoctors;
    // After OK: the number of ticked lines; 0 until then.
    long iDoctors = 0;
    // The highlighted line, -1 for none.
    int iHighlighted = -1;

    ControlArray<QLabel> lblSelect;
    ControlArray<QLabel> imgCheckmark;
    ControlArray<QLabel> lblShortCut;
    ControlArray<QLabel> lblDoctorID;
    ControlArray<QLabel> lblDocName;
    QPushButton cmdOK{QStringLiteral("OK"), this};
    QPushButton cmdCancel{QStringLiteral("Cancel"), this};

    int LineCount() const { return m_lines; }
    bool IsTicked(int line) const;
    void HighlightLine(int line);
    void ToggleLine(int line);

protected:
    void Form_KeyDown(short& KeyCode, short& Shift) override;
    void Form_KeyPress(short& KeyAscii) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    // The five parts of line i inside `area`, the box under the others,
    // each following the mouse; an unticked box (Tag "0") in `color`.
    void AddLineParts(int i, QWidget* area, long color);
    // Removes lines from `first` on.
    void RemoveLines(int first);
    void ShowCheck(int line);
    // Ticks the lines whose identifier is one of the comma list sDoctors,
    // compared whole ("12" is not "1").
    void ApplyPreset(Qt::CaseSensitivity sensitivity);
    // Where a picker's list stands, in twips: the window clipping the lines,
    // the scroll bar beside it and the window's width without and with it.
    struct ListGeometry {
        int borderLeft, borderTop, borderWidth;
        int scrollLeft, scrollWidth;
        int narrowWidth, wideWidth;
    };
    // Sizes the list for its lines: all of them up to ten, else ten with the
    // scroll bar (the window wider). Answers the top of the buttons.
    int SizeLines(QWidget& border, QWidget& list, QScrollBar& scroll, const ListGeometry& g);
    // The colour a line's box has when it is not highlighted.
    virtual long LineColor(int line) const;

    int m_lines = 0;
    QPixmap m_unticked;
    QPixmap m_ticked;

private:
    PickLineMouse m_mouse;
    bool m_destroying = false;
};
