#pragma once
// The running processes of this computer, as the system's process list gave
// them: read from /proc. Tests install a list of their own.
#include <QString>
#include <functional>
#include <vector>

struct ProcessEntry {
    QString executable;     // the target of /proc/<pid>/exe; "" when it cannot be read
    QString firstArgument;  // the first argument of its command line
};

using ProcessListSource = std::function<std::vector<ProcessEntry>()>;
// nullptr restores the reading of /proc.
void SetProcessListSource(ProcessListSource source);
std::vector<ProcessEntry> RunningProcesses();

// A process runs that image when the base name of its executable or of its
// first argument ("/" and "\" both separate folders) equals the image name,
// ignoring case and a trailing ".exe" on either side. The kernel's short name
// is not used: it is cut to 15 characters.
bool ProcessRunsImage(const ProcessEntry& process, const QString& imageName);
