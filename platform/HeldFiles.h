#pragma once
// Work files that a running program holds, beside the leftovers of killed
// ones under the same kind of name. The program that writes such a file
// takes a lock on it for as long as it has it open (flock: kept by the
// kernel, or by the file server of a share, and gone with the program), so
// that the clean-up of another workstation sharing the folder under the same
// account leaves it alone.
#include <QString>

class QFile;

namespace heldfiles {

// Takes the lock of the open file fd. False only when another open file
// holds it; a disk that keeps no locks gives it at once.
bool Lock(int fd);
// Whether path still names the file open as fd (not removed or renamed
// since it was opened).
bool StillNamed(int fd, const QString& path);
// Opens file (by its name) as a leftover to remove or replace: false when a
// running program holds it, or it is gone meanwhile. Else it stays open and
// locked until it is closed, so that no program takes it up in between; one
// that exists but cannot be opened counts as a leftover too. It is opened for
// writing where it may be: a share's lock of a file open for reading only
// is a shared one.
bool TakeLeftover(QFile& file);

}  // namespace heldfiles
