#include "core/modCmdOutput.h"

#include "platform/AppError.h"
#include "platform/Process.h"

const QString kRunCommandFailedText = QStringLiteral("Failed to create process, check the path of the command line.");

QString RunCommandOutput(const QString& program, const QStringList& arguments, bool standardOutput,
                         bool standardError, bool oemToAnsi)
{
    if (!standardOutput && !standardError)
        RaiseError(vbErrInvalidCall, QStringLiteral("Invalid procedure call or argument"),
                   QStringLiteral("RunCommandOutput"));
    if (program.isEmpty())
        return kRunCommandFailedText;
    // No time limit: the call returns when the program ends.
    const ProcessResult result = Processes().runCapturing(program, arguments, -1, standardOutput, standardError);
    if (!result.started)
        return kRunCommandFailedText;
    // Decoded whole, so a character split across reads stays one character.
    return oemToAnsi ? QString::fromLocal8Bit(result.output) : QString::fromLatin1(result.output);
}
