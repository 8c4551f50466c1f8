#pragma once
#include <QString>

class QWidget;

// True when the file exists and is not empty.
bool FileExists(const QString& path);

// The folder picker: the chosen folder, or "" when the user cancels.
QString BrowseForFolder(QWidget* owner, const QString& title);
