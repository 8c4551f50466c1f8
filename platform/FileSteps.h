#pragma once
// The file steps that put a database file in place. Each is one system call
// that a crash leaves done or not done, and a replacement is built from them
// so that the name always holds a whole file, the old one or the new one:
// the new file is synced first, the old one kept under a second name (a hard
// link, else a synced copy) before one rename puts the new one in its place,
// and the folder is synced after each change of names.
//
// Files made here are the user's alone (kOwnerOnly), unless they are made in
// a folder the office opened to its group (see NewFileModeIn) or take the
// place of a file whose mode the office has set: a replacement takes the mode
// and group of the file it replaces.
//
// Tests put a gate before the steps: it may make a step fail as the disk
// would, or throw to stop there as a crash would.
#include <QString>
#include <functional>

namespace filesteps {

enum class Step { Create, Copy, Sync, SyncFolder, Link, Rename, Remove, Mode };

// Asked before each step with the step and the file it works on (the source
// of a copy, link or rename). false makes the step fail without doing
// anything (errno EIO). An empty gate lets every step through.
using Gate = std::function<bool(Step step, const QString& path)>;
void SetGate(Gate gate);

// Read and write for the owner alone.
inline constexpr unsigned kOwnerOnly = 0600;
// Read and write for the owner and the folder's group.
inline constexpr unsigned kOfficeGroup = 0660;
// Asked for as a new file's mode: the one its folder gives (NewFileModeIn).
inline constexpr unsigned kAsFolder = ~0u;

// Whether the office opened folder to its group: the set-group bit (so that
// what is made in it takes the folder's group) and the group may list, enter
// and change it.
bool OpenedToGroup(const QString& folder);
// The mode of a new file made in folder: asked, unless that is kAsFolder,
// which gives kOfficeGroup in a folder opened to its group and kOwnerOnly in
// any other.
unsigned NewFileModeIn(const QString& folder, unsigned asked = kAsFolder);

// Every step answers false with errno set when it fails.

// Creates an empty file with exactly mode (NewFileModeIn its folder),
// whatever the umask; false when a file of that name exists.
bool CreateEmpty(const QString& path, unsigned mode = kAsFolder);
// Copies from into a new file at to (which must not exist) with exactly mode
// (NewFileModeIn its folder), synced to the disk; a failed copy leaves no file
// at to.
bool CopyNew(const QString& from, const QString& to, unsigned mode = kAsFolder);
bool SyncFile(const QString& path);
// Syncs the folder holding path, so that a change of names in it lasts; a
// file system that cannot sync folders counts as synced.
bool SyncFolderOf(const QString& path);
bool Rename(const QString& from, const QString& to);
// true also when there was nothing to remove.
bool Remove(const QString& path);
// Gives path the permission bits and, where the user may, the group of like.
bool TakeModeOf(const QString& path, const QString& like);
// Gives path the group (where the user may) and then exactly the permission
// bits mode; false when the mode could not be given.
bool GiveModeAndGroup(const QString& path, unsigned mode, unsigned group);
// A second name for file: a hard link, or where the file system has none, a
// synced copy with the file's mode. kept must not exist, unless it is a
// second name of the same file already.
bool KeepAs(const QString& file, const QString& kept);

// Puts replacement in the place of target by one rename: the replacement
// takes the target's mode and group and is synced; the target, when there is
// one and keepAs is not empty, is kept as keepAs first. When a step fails,
// target is as it was (keepAs removed again) and the answer is false.
bool Replace(const QString& replacement, const QString& target, const QString& keepAs);
// Puts a copy of from at to (replacing a file there) through a synced
// temporary name beside it (InstallingName, unless temporary names one),
// with exactly mode (NewFileModeIn its folder).
bool InstallCopy(const QString& from, const QString& to, unsigned mode = kAsFolder,
                 const QString& temporary = QString());
// InstallCopy whose temporary file is held (heldfiles) from its making to
// its rename, so that the clean-up of another workstation sharing the folder
// leaves it alone; one that another copy holds is left to it (false, EBUSY).
bool InstallHeldCopy(const QString& from, const QString& to, unsigned mode = kAsFolder,
                     const QString& temporary = QString());

// The temporary name InstallCopy writes first.
QString InstallingName(const QString& to);

// Gives the open file exactly mode, whatever the umask or the mode it had;
// a disk that keeps no modes still takes the file, errno untouched.
void GiveExactMode(int fd, unsigned mode);
// Gives the open file the group (where the user may) and permission bits of
// like, errno untouched; false when like is not there.
bool GiveModeOf(int fd, const QString& like);

// Writes all of data to the descriptor, as often as the system takes part of
// it; false with errno set when a write fails.
bool WriteAll(int fd, const char* data, qsizetype size);

}  // namespace filesteps
