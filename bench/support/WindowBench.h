#pragma once
// What the benchmarks of the program's windows share: a headless
// application with settings of its own, errors printed instead of shown.
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QString>

#include <memory>

// Nothing waits for a person: every question is answered Yes, anything else
// OK, and no file, folder, printer or colour is chosen.
class YesDialogs final : public DialogProvider {
public:
    int messageBox(const QString&, int flags, const QString&) override
    {
        const int buttons = flags & 0x7;
        return buttons == vbYesNo || buttons == vbYesNoCancel ? vbYes : vbOK;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> passwordBox(const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const FileDialogRequest&) override { return {}; }
    std::optional<QString> saveFile(const FileDialogRequest&) override { return {}; }
    std::optional<QString> chooseFolder(const QString&, const QString&) override { return {}; }
    std::optional<QString> choosePrinter(const QStringList&, const QString&) override { return {}; }
    std::optional<QColor> chooseColor(const QColor&) override { return {}; }
};

// Service code number n as "A000", "A001", ... "B000": code order is number order.
QString BenchServiceCode(int n);

// A writable copy of the template at path.
void CopyTemplate(const QString& path);

// A fresh copy of the template as folder/medical.mdb, opened as gMainDb.
void OpenTemplateCopy(const QString& folder);

// Replaces work with a copy of source and opens it as the program's database,
// so each run of a writing benchmark starts from the same data.
void OpenFreshCopy(const QString& source, const QString& work);

// The resident memory of this process, in kB.
long ResidentKb();

// Runs the benchmarks named on the command line; the body of main().
int RunWindowBenchmarks(int argc, char** argv);

// The practice of type T a benchmark program builds once, on first use, and
// keeps until the application ends.
template <class T>
T& SharedPractice()
{
    static std::unique_ptr<T> practice;
    if (!practice) {
        practice = std::make_unique<T>();
        qAddPostRoutine([] { practice.reset(); });
    }
    return *practice;
}
