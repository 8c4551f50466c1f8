#pragma once
// Drive A: of the program is a folder named by the setting Drives/A, where the
// diskette drive is mounted. Claim files are copied onto it, the ministry's
// files read from it. A disk counts as in only while that folder is a mount
// point, so that a copy can never land on the local disk instead.
#include <QString>
#include <functional>

namespace diskette {

// The folder standing for drive A:, with a trailing "/"; empty when unset.
QString DriveFolder();
// Whether the folder is a mount point of its own.
bool IsMountPoint(const QString& folder);
// The folder of a ready drive, or empty when the setting is unset or no disk
// is mounted there.
QString ReadyFolder();

// The outcome of one copy: 0 or the system's error number; sourceFailed
// when the error came from reading the file to copy rather than the disk.
struct CopyResult {
    int error = 0;
    bool sourceFailed = false;
    bool ok() const { return error == 0; }
};

// Copies source into folder (ending in "/") under name, replacing a file of
// that name: written under a temporary name, flushed, then renamed, so a
// failed copy leaves no partial file.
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
// OK/Cancel question of the disk methods.
struct FailureMessage {
    QString title, text;
};
FailureMessage MessageFor(const CopyResult& result);
// The same message for a failure that has no system error number.
FailureMessage OtherFailure(long number, const QString& description);

}  // namespace diskette
