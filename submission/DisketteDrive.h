#pragma once
// Drive A: of the program is the folder named by the setting Drives/A,
// whether a disk is mounted there or the office keeps a plain folder for it
// (a folder the system's table of file systems names as a mount point, or a
// folder below the media folders, is drive A: only while a disk is mounted
// there); while the setting is empty, the one removable disk mounted under the user's
// media folders (only there does a folder count as a disk while it is a
// mount point, so that a copy never lands on the local disk instead). Claim
// files are copied onto it, the ministry's files read from it.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

namespace diskette {

// The folder standing for drive A:, with a trailing "/"; empty when unset.
QString DriveFolder();
// Whether the folder is a mount point of its own.
bool IsMountPoint(const QString& folder);
// The folders where removable disks are mounted for this user:
// /media/<user> and /run/media/<user>.
QStringList MediaFolders();

// Where drive A: was found: the folder of a ready drive (with a trailing
// "/"), or empty. With Drives/A naming no folder that exists, a mount point
// with nothing mounted, or a folder below the media folders that no disk
// mounted there holds, or empty and no single disk under the media folders,
// looked is one line naming where the
// program looked and the setting that names the drive; otherwise it is empty.
struct DriveSearch {
    QString folder;
    QString looked;
};
DriveSearch FindDrive();
// FindDrive's folder.
QString ReadyFolder();
// Tests give the ready drive's folder (with a trailing "/", or empty for no
// disk) in place of the search; an empty function restores the search.
void SetReadyFolder(std::function<QString()> folder);

// The folder chooser of the dialogs seam, opened on the folder Drives/A
// names: the folder chosen becomes drive A: (kept in Drives/A) and is given
// back with a trailing "/"; nothing when the user cancels.
std::optional<QString> ChooseDriveFolder();
// The message of a drive A: not found (ending in where the program looked),
// asking Yes/No whether to choose its folder; Yes opens ChooseDriveFolder.
// The folder chosen, or nothing on No or a cancelled chooser.
std::optional<QString> OfferDriveFolder(const QString& message, const QString& title);

// Names for a message: at most ten on one line, then how many more.
QString NamesForMessage(const QStringList& names);

// Tests read the mounts from a table of their own (the mountinfo layout,
// mounts::SetTableFile, which the database's open reads too), look for disks
// in their own media folders and read the mount points the system names from
// a table of their own (the fstab layout); empty values restore the system's.
void SetMountSources(const QString& mountTable, const QStringList& mediaFolders, const QString& fstab = QString());

// The outcome of one copy: 0 or the system's error number; sourceFailed
// when the error came from reading the file to copy rather than the disk.
struct CopyResult {
    CopyResult(int error_ = 0, bool sourceFailed_ = false, QString looked_ = {})
        : error(error_), sourceFailed(sourceFailed_), looked(std::move(looked_))
    {
    }
    int error;
    bool sourceFailed;
    QString looked;  // with no ready drive: FindDrive's line
    bool ok() const { return error == 0; }
};

// Copies source into folder (ending in "/") under name, replacing a file of
// that name: written under a temporary name, flushed, then renamed, so a
// failed copy leaves no partial file. The temporary files of earlier copies
// of the ministry's files that never ended (a disk pulled) are removed first.
CopyResult CopyInto(const QString& folder, const QString& source, const QString& name);
// CopyInto the ready drive; an unset or empty drive gives ENOMEDIUM.
CopyResult CopyToDisk(const QString& source, const QString& name);

// The copier the submission and reconciliation windows go through; tests put
// their own and restore the default with nullptr.
using Copier = std::function<CopyResult(const QString& source, const QString& name)>;
void SetCopier(Copier copier);
CopyResult Copy(const QString& source, const QString& name);

enum class Failure { DiskFull, WriteProtected, NoDisk, Other };
Failure Classify(const CopyResult& result);

// The message of a failed copy onto drive A: (its title, its text), the
// OK/Cancel question of the disk methods; "no disk" ends with the result's
// line on where the program looked.
struct FailureMessage {
    QString title, text;
};
FailureMessage MessageFor(const CopyResult& result);
// The same message for a failure that has no system error number.
FailureMessage OtherFailure(long number, const QString& description);

}  // namespace diskette
