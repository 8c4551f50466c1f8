#include "submission/SubmissionLeftovers.h"

#include "platform/FileSteps.h"
#include "platform/OwnerFiles.h"
#include "submission/modBatch.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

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
        if (QDir(folder + entry).removeRecursively())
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
