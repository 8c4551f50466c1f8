#pragma once
// Files and folders that hold patient or billing data are their owner's
// alone. Whatever writes such data opens its files and makes its folders
// here: a file made here is read and written by the owner only (0600), a
// folder entered by the owner only (0700), whatever the umask; a file or
// folder that exists keeps the mode the office gave it, and a file that takes
// the place of another takes that one's mode and group.
//
// Where the office opened a folder to its group (the set-group bit, and the
// group may list, enter and change it: filesteps::OpenedToGroup), what is made
// in it is opened to that group the same way: files read and written by the
// group (0660), folders 02770, so that the office's other accounts (another
// workstation's user) work with them, and every level below stays so.
//
// A file handed through a folder to another program (an agent, a service) is
// read by the folder's group (0640) where that group may list, enter and
// change the folder: a program of another account in that group reads what
// it is handed, and by default nobody but the owner. It is made in that
// folder, so it has the group the folder gives (the folder's own under the
// set-group bit, else the writer's), whatever groups the writer is in.
#include "platform/FileSteps.h"

#include <QFileDevice>
#include <QString>
#include <QStringList>

class QFile;
class QSaveFile;

namespace ownerfiles {

inline constexpr unsigned kFolderMode = 0700;
inline constexpr unsigned kOfficeFolderMode = 02770;
inline constexpr unsigned kHandedMode = 0640;

// The mode of a folder made in parent: kOfficeFolderMode where parent is
// opened to its group, else kFolderMode.
unsigned NewFolderMode(const QString& parent);

// Makes folder and every missing folder above it, each as NewFolderMode of
// the one above; true when folder is a folder afterwards.
bool MakeOwnerFolder(const QString& folder);
// Makes folder alone, its parent having to exist (the one-level make of old);
// true when folder is a folder afterwards.
bool MakeOwnerFolderOnly(const QString& folder);

// Opens file with mode; a file the open creates gets exactly newMode
// (filesteps::NewFileModeIn its folder).
bool OpenOwnerFile(QFile& file, QIODeviceBase::OpenMode mode, unsigned newMode = filesteps::kAsFolder);
// Opens a file written whole under a temporary name; when it takes the place
// of no file, it gets exactly newMode (filesteps::NewFileModeIn its folder),
// else the mode and group of the file it replaces.
bool OpenOwnerFile(QSaveFile& file, QIODeviceBase::OpenMode mode = QIODeviceBase::WriteOnly,
                   unsigned newMode = filesteps::kAsFolder);
// Copies from to a new file at to (false when to exists) with exactly newMode
// (filesteps::NewFileModeIn its folder), where a plain copy would give the
// source's mode.
bool CopyOwnerFile(const QString& from, const QString& to, unsigned newMode = filesteps::kAsFolder);

// Puts from in the place of to by one rename, replacing a file there: it
// takes the mode and group of the file it replaces, else what IntoFolder
// gives it. From another file system it is copied beside to first and put
// in place by the rename.
bool MoveOwnerFile(const QString& from, const QString& to, unsigned newMode = filesteps::kAsFolder);
// Gives file, which is to come (or came) into folder by a rename from
// elsewhere, what a file made there gets: exactly newMode
// (filesteps::NewFileModeIn folder) and, where folder is opened to its group,
// that group.
void IntoFolder(const QString& file, const QString& folder, unsigned newMode = filesteps::kAsFolder);

// The mode of a new file handed to another program through folder:
// kHandedMode where the folder's group may list, enter and change it, else
// filesteps::kOwnerOnly.
unsigned HandOffMode(const QString& folder);
// The folder where files to be handed through folder are written first: the
// hidden ".writing" inside it, where the taker, which watches the folder
// itself, does not look, and which gives a file the folder's group.
QString HandingFolder(const QString& folder);
// The name a file to be handed as `to` is written under first: its own name
// in the handing folder of its folder.
QString HandingName(const QString& to);
// Hands a copy of from to another program as `to`, replacing a file there:
// written whole under HandingName(to) with HandOffMode of its folder, then
// renamed, so the taker never sees half a file; held from its making to the
// rename (filesteps::InstallHeldCopy). False, with errno and no file left in
// the handing folder, when a step failed.
bool HandCopy(const QString& from, const QString& to);
// Removes what a HandCopy of this account killed before its rename left:
// its files in the handing folder of folder that no HandCopy at work holds,
// and the hidden "." + name + ".part" files earlier versions wrote into
// folder itself; another account's are its own start's. The paths removed.
QStringList RemoveHandingLeftovers(const QString& folder);
// Opens a file handed to another program through the folder it lies in: the
// folder is made first where it is missing (a failure shows as the open's),
// and a file the open creates gets HandOffMode of that folder.
bool OpenHandedFile(QFile& file, QIODeviceBase::OpenMode mode);

}  // namespace ownerfiles
