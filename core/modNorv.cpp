#include "core/modNorv.h"

#include "platform/Dialogs.h"

#include <QFileInfo>

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

QString BrowseForFolder(QWidget*, const QString& title)
{
    // Rooted at the top of the file system; only folders can be chosen.
    const auto chosen = Dialogs().chooseFolder(title, QString());
    return chosen ? *chosen : QString();
}
