/*
 * Shows a modal grid of shades and returns the one chosen. PickColourCentred drives it: it places
 * the form, waits in the modal Show, reads Color and only then unloads the form. Form_Load paints
 * the grid from kFamilies through ShadeOf, the formula PaletteColor also uses, so both agree on
 * each cell. The buttons and the double-click only set Color and hide the form, which keeps the
 * value readable for the caller.
 */
#include "appointments/details/frmAppColorPicker.h"

#include "core/controls/VbColor.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <array>

namespace {

constexpr int kWidth = 2535, kHeight = 2775;
constexpr int kRows = 8, kColumnWidth = 270, kSpacerWidth = 15, kRowHeight = 255;

// How strongly each channel darkens from row to row; 0 leaves it at 255.
struct Factors {
    int red, green, blue;
};
// Reds, oranges, yellows, greens, cyans, blues, violets and greys.
constexpr std::array<Factors, 8> kFamilies = {{
    {0, 2, 2}, {0, 1, 2}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}, {2, 2, 2},
}};

// Each row takes 10 times the factor off a channel: factors 0, 1, 2 in row 3 give 255, 225, 195.
// With factors up to 2 and eight rows the lowest channel is 95, so no shade is ever 0 and that
// value can stand for no choice. Larger factors or more rows could push a channel below zero.
long ShadeOf(const Factors& f, int row)
{
    return RGB(255 - 10 * row * f.red, 255 - 10 * row * f.green, 255 - 10 * row * f.blue);
}

}  // namespace

long PaletteColor(int column, int row)
{
    // Columns and rows count from 1 here, as column 0 is the spacer; the array index is therefore
    // one less.
    if (column < 1 || column > int(kFamilies.size()) || row < 1 || row > kRows)
        return 0;
    return ShadeOf(kFamilies[size_t(column - 1)], row);
}

frmAppColorPicker::frmAppColorPicker(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmAppColorPicker"));
    SetBorderStyle(vbBSNone);
    SetDragByBody(false);
    Move(0, 0, kWidth, kHeight);
    gridColors.Move(120, 120, 2295, 2055);
    cmdOK.setObjectName(QStringLiteral("cmdOK"));
    cmdCancel.setObjectName(QStringLiteral("cmdCancel"));
    MoveTwips(&cmdOK, 90, 2310, 1125, 345);
    MoveTwips(&cmdCancel, 1290, 2310, 1125, 345);
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdCancel);
    setTabOrder(&gridColors, &cmdOK);
    setTabOrder(&cmdOK, &cmdCancel);
    connect(&cmdOK, &QPushButton::clicked, this, &frmAppColorPicker::cmdOK_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmAppColorPicker::cmdCancel_Click);
    connect(&gridColors, &FlexGrid::DblClick, this, &frmAppColorPicker::gridColors_DblClick);
}

frmAppColorPicker::~frmAppColorPicker() = default;

void frmAppColorPicker::Form_Load()
{
    gridColors.SetFixedRows(0);
    gridColors.SetFixedCols(0);
    gridColors.SetRows(kRows);
    // Starts with the spacer alone; each palette column is then appended, so the order of
    // kFamilies decides the column numbers, and family 0 lands in column 1.
    gridColors.SetCols(1);
    gridColors.SetColWidth(0, kSpacerWidth);
    gridColors.SetRowHeightMin(kRowHeight);
    gridColors.SetGridColor(0);
    gridColors.SetHighLight(0);
    gridColors.SetFocusRect(2);
    gridColors.SetBorderStyle(0);
    gridColors.SetScrollBars(0);
    gridColors.SetBackColorBkg(vbButtonFace);
    for (const Factors& f : kFamilies)
        AddPaletteColumn(f.red, f.green, f.blue);
}

void frmAppColorPicker::AddPaletteColumn(int red, int green, int blue)
{
    // The old column count is the index of the column about to be added.
    const int column = gridColors.Cols();
    gridColors.SetCols(column + 1);
    gridColors.SetColWidth(column, kColumnWidth);
    gridColors.SetCol(column);
    for (int r = 1; r <= kRows; ++r) {
        // The colour setter works on the current cell, so column and row must be set first. Grid
        // rows count from 0, shades from 1.
        gridColors.SetRow(r - 1);
        gridColors.SetCellBackColor(ShadeOf(Factors{red, green, blue}, r));
    }
}

void frmAppColorPicker::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    // Puts the keyboard on the palette each time the form appears, so the arrow keys can choose a
    // colour at once.
    gridColors.setFocus();
}

void frmAppColorPicker::cmdOK_Click()
{
    // The spacer column has no colour of its own: no choice.
    Color = gridColors.Col() == 0 ? 0 : gridColors.CellBackColor();
    Hide();
}

void frmAppColorPicker::gridColors_DblClick()
{
    cmdOK_Click();
}

void frmAppColorPicker::cmdCancel_Click()
{
    Color = 0;
    Hide();
}

long PickColourCentred()
{
    frmAppColorPicker& picker = FormInstance<frmAppColorPicker>();
    // Without a primary screen the form is shown where it already stands.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        picker.move(area.center() - picker.rect().center());
    }
    picker.Show(vbModal);
    // Must be read before the unload, which ends the use of this instance.
    const long colour = picker.Color;
    UnloadForm<frmAppColorPicker>();
    return colour;
}
