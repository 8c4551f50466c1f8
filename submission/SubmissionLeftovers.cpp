#include "submission/SubmissionLeftovers.h"

#include "platform/OwnerFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

QStringList RemoveSubmissionLeftovers(const QString& programFolder)
{
    const QString folder = QDir::cleanPath(programFolder) + QLatin1Char('/');
    QStringList removed;
    // As QTemporaryDir names the folder of a re-send's copy.
    static const QRegularExpression resend(QStringLiteral("^~resend-[A-Za-z0-9]{6}$"));
    for (const QString& entry : QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        struct stat st {};
        if (!resend.match(entry).hasMatch() || ::lstat(QFile::encodeName(folder + entry).constData(), &st) != 0 ||
            !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (QDir(folder + entry).removeRecursively())
            removed << folder + entry;
    }
    removed << ownerfiles::RemoveHandingLeftovers(folder + QStringLiteral("OutboundSubmission"));
    return removed;
}
