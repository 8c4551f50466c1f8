#pragma once
// Running a console program and collecting what it printed.
#include <QString>
#include <QStringList>

// The text returned when the program cannot be started.
extern const QString kRunCommandFailedText;

// Runs program with arguments (no shell, no standard input) until it ends and
// returns what it wrote to the chosen streams, or kRunCommandFailedText when it
// cannot be started. Asking for neither stream raises error 5. File names go
// in as absolute paths or after "--", so that none can be taken for an option.
// oemToAnsi: the output is in the console's encoding (the locale's), else Latin-1.
QString RunCommandOutput(const QString& program, const QStringList& arguments, bool standardOutput,
                         bool standardError, bool oemToAnsi);
