/*
 * Prepares the process, the database files and the settings for benchmarks that drive the
 * program's windows. RunWindowBenchmarks sets up the environment first, then the application, then
 * the settings and the error display, and only then runs the benchmarks. These open their data
 * through the copy functions, which leave the result in gMainDb for the code under test.
 */
#include "bench/support/WindowBench.h"

#include "core/ErrorReporting.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/db/Dao.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

// Failures must not wait for a person.
class PrintedErrors final : public ErrorDisplay {
public:
    void showError(const ErrorReport& report) override { std::fprintf(stderr, "%s\n", qPrintable(report.message)); }
};

}  // namespace

QString BenchServiceCode(int n)
{
    // The thousands choose the letter and the rest is padded to three digits: 7 gives A007, 1234
    // gives B234. Letters last up to 25999.
    return QStringLiteral("%1%2").arg(QChar(u'A' + n / 1000)).arg(n % 1000, 3, 10, QLatin1Char('0'));
}

void CopyTemplate(const QString& path)
{
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/cvblank.db"), path);
    // A copy takes over the permissions of its source, so a read-only template would give a copy
    // that cannot be written.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void OpenTemplateCopy(const QString& folder)
{
    const QString db = folder + QStringLiteral("/medical.mdb");
    CopyTemplate(db);
    gMainDb = dao::Database::Open(db);
}

void OpenFreshCopy(const QString& source, const QString& work)
{
    // QFile::copy does not overwrite, so an old work file would stay in place.
    QFile::remove(work);
    QFile::copy(source, work);
    gOpenedDb = dao::Database::Open(work);
    gMainDb = gOpenedDb;
}

long ResidentKb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    // statm counts in pages; with pages of 4,096 bytes each one adds 4 kB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int RunWindowBenchmarks(int argc, char** argv)
{
    // Qt picks its platform when the application is constructed, so this has to come first. A
    // platform already set is kept.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config;  // the settings of this run only
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    SetSettingsAppName();
    PrintedErrors errors;
    SetErrorDisplay(&errors);
    gExecOptions = dao::dbFailOnError;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // errors is a local object, so the pointer to it is withdrawn before it goes.
    SetErrorDisplay(nullptr);
    return 0;
}
