#pragma once
// The claim-type picker: one pop-up for every claim-type filter box of the
// program, one check line per claim type and "All Claims". Loaded on first
// use and only hidden afterwards, so its marks are shared by all the boxes.
//
// A filter box is never typed into: its pull-down calls Prepare, its
// key-press calls Key and always discards the key, and either, when it
// returns true, has written the choice into the box (Text for the user, Tag
// an SQL condition on claims.PayProg, empty for all types) and the caller
// reloads its list, adding a non-empty Tag with " And ".
//
//     if (FormInstance<frmClaimTypes>().Prepare(txtClaimType, Left(), Top()))
//         LoadList();
#include "core/PickLines.h"
#include "core/controls/ControlArray.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QString>

class CoolBox;

class frmClaimTypes : public Form {
    Q_OBJECT
public:
    explicit frmClaimTypes(QWidget* parent = nullptr);
    ~frmClaimTypes() override;

    // The fixed lines: line 0 "All Claims", then the six claim types.
    static constexpr int kLines = 7;

    // Shows the picker modally just under the box; x and y (twips) are the
    // screen place of the box's container. True after OK, which wrote the box.
    bool Prepare(CoolBox& ctrl, int x, int y);
    // A letter typed into a filter box chooses that one claim type (or all);
    // true when a line matched and the box was written. The marks stay.
    bool Key(CoolBox& ctrl, short KeyAscii);
    // Builds the seven lines and sizes the window.
    void SetupItemLines();

    // Set by OK (and by Key for the box it writes).
    long iItems = 0;
    QString sItems;
    QString sSelect;

    bool IsChecked(int line) const;
    int Highlighted() const { return m_highlighted; }
    void HighlightItemLine(int line);
    void ToggleItemLine(int line);

    // --- controls ---------------------------------------------------------------
    ControlArray<QLabel> lblSelect;
    ControlArray<QLabel> imgCheckmark;
    ControlArray<QLabel> lblShortCut;
    ControlArray<QLabel> lblItem;
    QPushButton cmdOK{QStringLiteral("OK"), this};
    QPushButton cmdCancel{QStringLiteral("Cancel"), this};

    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyPress(short& KeyAscii) override;
    void Form_Paint() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void AddItemLine(int index, const QString& name, const QString& claimType, QChar letter);
    void RemoveItemLine(int index);
    void SetChecked(int line, bool checked);
    // The first line whose shortcut is that letter (upper case), -1 for none.
    int LineOfLetter(QChar letter) const;

    int m_highlighted = -1;
    bool m_cancelled = false;
    PickLineMouse m_mouse;
    bool m_destroying = false;
    QPixmap m_unchecked;
    QPixmap m_checked;
};
