#include "core/PlainTextEditor.h"

#include "core/ErrorReporting.h"
#include "platform/AppError.h"
#include "platform/Process.h"

void StartPlainTextEditor(const QString& path)
{
    // The desktop's handler of plain text, by its entry name; the name alone
    // would be opened by whatever its extension means.
    const ProcessResult query =
        Processes().run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                     QStringLiteral("text/plain")},
                        5000);
    QString entry = query.started && query.exitCode == 0 ? QString::fromUtf8(query.output).trimmed() : QString();
    if (entry.endsWith(QLatin1String(".desktop")))
        entry.chop(8);
    if (!entry.isEmpty() && !entry.contains(QLatin1Char('/')) &&
        Processes().startDetached(QStringLiteral("gtk-launch"), {entry, path}))
        return;
    if (Processes().startDetached(QStringLiteral("xdg-open"), {path}))
        return;
    ReportError(AppError(53, QStringLiteral("The text editor could not be started for ") + path,
                         QStringLiteral("StartPlainTextEditor")));
}
