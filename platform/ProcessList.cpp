/*
 * Lists processes by walking the numbered folders of /proc, or by asking the installed source, and
 * matches an entry to a program by bare base name. RunningProcesses chooses between the two at
 * each call and keeps no result, so a newly installed source counts from the next call on.
 */
#include "platform/ProcessList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

ProcessListSource& Source()
{
    static ProcessListSource source;
    return source;
}

std::vector<ProcessEntry> ReadProc()
{
    std::vector<ProcessEntry> list;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        const QString folder = QStringLiteral("/proc/") + pid;
        ProcessEntry entry;
        entry.executable = QFileInfo(folder + QStringLiteral("/exe")).symLinkTarget();
        QFile cmdline(folder + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = cmdline.read(4096);
            // Zero bytes separate the arguments in cmdline; without one, all that was read, at
            // most 4096 bytes, is taken.
            entry.firstArgument = QString::fromLocal8Bit(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size()
                                                                                           : bytes.indexOf('\0')));
        }
        // An entry with both names empty could not match any image.
        if (!entry.executable.isEmpty() || !entry.firstArgument.isEmpty())
            list.push_back(std::move(entry));
    }
    return list;
}

QString ImageBase(const QString& path)
{
    // Without a separator both searches give -1, so mid(0) keeps the whole name;
    // "C:\Apps\Tool.EXE" ends as "Tool".
    QString base = path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (base.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        base.chop(4);
    return base;
}

}  // namespace

void SetProcessListSource(ProcessListSource source)
{
    Source() = std::move(source);
}

std::vector<ProcessEntry> RunningProcesses()
{
    return Source() ? Source()() : ReadProc();
}

bool ProcessRunsImage(const ProcessEntry& process, const QString& imageName)
{
    const QString image = ImageBase(imageName);
    // Otherwise an empty name would match a path that ends in a separator.
    if (image.isEmpty())
        return false;
    for (const QString* path : {&process.executable, &process.firstArgument})
        if (!path->isEmpty() && ImageBase(*path).compare(image, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
