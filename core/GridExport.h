#pragma once
// A list written out as a text file chosen by the user: every row of the
// grid, the header row first, cells joined by one separator, CR LF after
// each row. A cell holding the separator, a quote or a line break is quoted
// (RFC 4180), so amounts with thousands separators stay one cell.
#include <QChar>
#include <QString>
#include <functional>

class FlexGrid;

// The cell as it goes into the file.
QString ExportCellText(const QString& text, QChar separator);
// Writes the file in one piece: a failed write leaves no file, nor half of
// one, and an existing file is replaced only once the new one is complete.
// False with the reason in *error when it could not be written.
bool WriteGridText(const FlexGrid& grid, QChar separator, const QString& path, QString* error = nullptr);
// The same for rows that are not in a FlexGrid: cell(row, col) gives the
// shown text. A new file is its owner's alone; a replaced one keeps its mode.
bool WriteRowsText(int rows, int cols, const std::function<QString(int row, int col)>& cell, QChar separator,
                   const QString& path, QString* error = nullptr);
// Asks for the file (title "Export Data"), writes the grid and says how it
// went: "Error: 32755" when the choice is cancelled, the file name on success.
void ExportGridToChosenFile(const FlexGrid& grid, QChar separator);
