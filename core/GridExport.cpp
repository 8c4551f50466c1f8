/*
 * Writes rows of text to a separated file and reports the outcome. ExportGridToChosenFile asks for
 * the name, WriteGridText adapts the grid to a cell callback, and WriteRowsText builds each line
 * through ExportCellText and commits the file only after the last row.
 */
#include "core/GridExport.h"

#include "core/ErrorReporting.h"
#include "core/controls/FlexGrid.h"
#include "platform/Dialogs.h"
#include "platform/OwnerFiles.h"
#include "platform/ProgramFolder.h"

#include <QFileInfo>
#include <QSaveFile>

QString ExportCellText(const QString& text, QChar separator)
{
    // With a comma as separator, 1,250.00 goes out as "1,250.00" in quotes; with a tab it stays
    // bare.
    if (!text.contains(separator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\r'))
        && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool WriteGridText(const FlexGrid& grid, QChar separator, const QString& path, QString* error)
{
    return WriteRowsText(
        grid.Rows(), grid.Cols(), [&grid](int r, int c) { return grid.TextMatrix(r, c); }, separator, path, error);
}

bool WriteRowsText(int rows, int cols, const std::function<QString(int row, int col)>& cell, QChar separator,
                   const QString& path, QString* error)
{
    QSaveFile file(path);
    bool ok = ownerfiles::OpenOwnerFile(file);
    for (int r = 0; ok && r < rows; ++r) {
        QString line;
        for (int c = 0; c < cols; ++c) {
            if (c > 0)
                line += separator;
            line += ExportCellText(cell(r, c), separator);
        }
        line += QStringLiteral("\r\n");
        // A negative count is a write error; it ends the loop through ok and prevents the commit.
        ok = file.write(line.toUtf8()) >= 0;
        // Events run after rows 64, 128 and so on, keeping windows responsive. The row and column
        // counts are fixed at the call while cells are read live, so handlers must not shrink the
        // source.
        if (r % 64 == 63)
            DoEvents();
    }
    if (ok)
        ok = file.commit();
    if (!ok) {
        // The reason is read before the writing is cancelled, which discards the temporary file
        // and leaves an existing target untouched.
        if (error)
            *error = file.errorString();
        file.cancelWriting();
    }
    return ok;
}

void ExportGridToChosenFile(const FlexGrid& grid, QChar separator)
{
    FileDialogRequest request;
    request.title = QStringLiteral("Export Data");
    const std::optional<QString> chosen = Dialogs().saveFile(request);
    // An empty name is treated like a cancelled choice.
    if (!chosen || chosen->isEmpty()) {
        MsgBox(QStringLiteral("Error: ") + QString::number(errDialogCancelled), vbCritical);
        return;
    }
    const QString path = QFileInfo(*chosen).absoluteFilePath();
    if (!WriteGridText(grid, separator, path)) {
        MsgBox(QStringLiteral("Could not write ") + path, vbCritical);
        return;
    }
    MsgBox(QStringLiteral("Successfully saved to text file.\r\n") + path, vbInformation);
}
