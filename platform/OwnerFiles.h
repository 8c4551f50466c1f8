#pragma once
// Files and folders that hold patient or billing data are their owner's
// alone. Whatever writes such data opens its files and makes its folders
// here: a file made here is read and written by the owner only (0600), a
// folder entered by the owner only (0700), whatever the umask; a file or
// folder that exists keeps the mode the office gave it.
//
// A file handed through a folder to another program (an agent, a service)
// may be read by the folder's group when the office has opened the folder to
// its group (group may enter and change it): a program of another account in
// that group reads what it is handed, and by default nobody but the owner.
#include "platform/FileSteps.h"

#include <QFileDevice>
#include <QString>

class QFile;
class QSaveFile;

namespace ownerfiles {

inline constexpr unsigned kFolderMode = 0700;

// filesteps::kOwnerOnly as Qt's permission flags.
QFileDevice::Permissions FilePermissions();

// Makes folder and every missing folder above it, each made the owner's
// alone; true when folder is a folder afterwards.
bool MakeOwnerFolder(const QString& folder);
// Makes folder alone, its parent having to exist (the one-level make of old);
// true when folder is a folder afterwards.
bool MakeOwnerFolderOnly(const QString& folder);

// Opens file with mode; a file the open creates gets exactly newMode.
bool OpenOwnerFile(QFile& file, QIODeviceBase::OpenMode mode, unsigned newMode = filesteps::kOwnerOnly);
// Opens a file written whole under a temporary name; when it takes the place
// of no file, it gets exactly newMode (a replaced file's mode is kept).
bool OpenOwnerFile(QSaveFile& file, QIODeviceBase::OpenMode mode = QIODeviceBase::WriteOnly,
                   unsigned newMode = filesteps::kOwnerOnly);
// Copies from to a new file at to (false when to exists) with exactly newMode,
// where a plain copy would give the source's mode.
bool CopyOwnerFile(const QString& from, const QString& to, unsigned newMode = filesteps::kOwnerOnly);

// Puts from in the place of to by one rename, replacing a file there: it
// takes the mode and group of the file it replaces, else exactly
// filesteps::kOwnerOnly.
bool MoveOwnerFile(const QString& from, const QString& to);

// The mode of a new file handed to another program through folder:
// filesteps::kOwnerOnly, with read for the group when the folder's group may
// enter and change it.
unsigned HandOffMode(const QString& folder);
// Opens a file handed to another program through the folder it lies in: the
// folder is made first where it is missing (a failure shows as the open's),
// and a file the open creates gets HandOffMode of that folder.
bool OpenHandedFile(QFile& file, QIODeviceBase::OpenMode mode);

}  // namespace ownerfiles
