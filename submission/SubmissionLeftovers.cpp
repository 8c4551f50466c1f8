#include "submission/SubmissionLeftovers.h"

#include "platform/FileSteps.h"
#include "platform/HeldFiles.h"
#include "platform/OwnerFiles.h"
#include "submission/modBatch.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether entry in folder is of this account and of the kind asked (S_IFDIR, S_IFREG).
bool OwnEntry(const QString& path, mode_t kind)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & S_IFMT) == kind &&
           st.st_uid == ::geteuid();
}

// Removes the folder of a killed re-send: false, and nothing removed, while a
// re-send at work holds a file in it (ClaimFileToSend::copy). Its files go
// first, while they are taken, and the folder after them, only if it is
// empty then: a re-send making its copy in it meanwhile keeps it.
bool RemoveResendFolder(const QString& path)
{
    std::vector<std::unique_ptr<QFile>> files;
    for (const QString& name : QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        files.push_back(std::make_unique<QFile>(path + QLatin1Char('/') + name));
        if (!heldfiles::TakeLeftover(*files.back()))
            return false;
    }
    for (const auto& file : files) {
        if (!filesteps::Remove(file->fileName()))
            return false;
        file->close();
    }
    return QDir().rmdir(path);
}

}  // namespace

QStringList RemoveSubmissionLeftovers(const QString& programFolder)
{
    const QString folder = QDir::cleanPath(programFolder) + QLatin1Char('/');
    QStringList removed;
    // As QTemporaryDir names the folder of a re-send's copy.
    static const QRegularExpression resend(QStringLiteral("^~resend-[A-Za-z0-9]{6}$"));
    for (const QString& entry : QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!resend.match(entry).hasMatch() || !OwnEntry(folder + entry, S_IFDIR))
            continue;
        if (RemoveResendFolder(folder + entry))
            removed << folder + entry;
    }
    // Earlier versions withdrew an unanswered copy for the agent by renaming
    // it to "~" + its name + ".withdrawn" here and then removing it. Nothing
    // reads such a file, so one that a kill left between the two goes, also
    // while a preparation of another workstation is at work.
    static const QRegularExpression withdrawn(QStringLiteral("^~") + ClaimFileNamePattern() +
                                              QStringLiteral("\\.withdrawn$"));
    for (const QString& entry : QDir(folder).entryList({QStringLiteral("~*.withdrawn")}, QDir::Files | QDir::Hidden)) {
        if (withdrawn.match(entry).hasMatch() && OwnEntry(folder + entry, S_IFREG) && filesteps::Remove(folder + entry))
            removed << folder + entry;
    }
    removed << ownerfiles::RemoveHandingLeftovers(folder + QStringLiteral("OutboundSubmission"));
    return removed;
}
