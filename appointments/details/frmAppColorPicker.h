#pragma once
// The colour picker: a palette of 64 light-to-medium colours, eight families
// from light at the top to medium at the bottom, beside a narrow spacer
// column. OK, Enter or a double-click give the current cell's colour in
// Color; Cancel and Escape give 0, which callers take as no choice.
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"

#include <QPushButton>

// The colour number of palette column 1 to 8, row 1 (top) to 8; 0 for the
// spacer column 0 and anything outside the palette.
long PaletteColor(int column, int row);

class frmAppColorPicker : public Form {
    Q_OBJECT
public:
    explicit frmAppColorPicker(QWidget* parent = nullptr);
    ~frmAppColorPicker() override;

    // After OK: the current cell's colour (0 in the spacer); after Cancel: 0.
    long Color = 0;

    FlexGrid gridColors{this, QStringLiteral("gridColors")};
    QPushButton cmdOK{QStringLiteral("OK"), this};
    QPushButton cmdCancel{QStringLiteral("Cancel"), this};

    void cmdOK_Click();
    void cmdCancel_Click();
    void gridColors_DblClick();

protected:
    void Form_Load() override;
    void showEvent(QShowEvent* e) override;

private:
    void AddPaletteColumn(int red, int green, int blue);
};

// The picker shown centred on the screen; the colour chosen, 0 for none.
long PickColourCentred();
