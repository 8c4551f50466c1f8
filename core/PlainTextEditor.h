#pragma once
// Shows a text file in the desktop's plain-text editor, whatever the file's
// name ends in (claim files are named like "HC123456.007").
#include <QString>

// Starts the editor on the file (the path one argument) and lets it go;
// a failure to start is reported.
void StartPlainTextEditor(const QString& path);
