#include "tests/support/TestEnvironment.h"

#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"
#include "platform/printer/Printer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

void ProgramFolderTest::SetUp()
{
    m_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_dir->isValid());
    m_home = m_dir->path() + QLatin1Char('/');
    QDir().mkpath(m_home + QStringLiteral(".config"));
    m_oldHome = qgetenv("CORVANTILE_HOME");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("CORVANTILE_HOME", m_home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home + QStringLiteral(".config")).toUtf8());
    // The user's documents too (where the PDF printer files its jobs), so that
    // no test writes into the real ones.
    writeFile(QStringLiteral(".config/user-dirs.dirs"),
              "XDG_DOCUMENTS_DIR=\"" + (m_home + QStringLiteral("Documents")).toUtf8() + "\"\n");
    m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2024, 1, 15), QTime(9, 0)));
    SetClock(m_clock.get());
}

void ProgramFolderTest::TearDown()
{
    // A lock wait shown leaves no hourglass to the next case, nor its notice.
    EndShownLockWait();
    dao::SetLockWaitNotice({});
    SetProgramPrinters({});
    SetClock(nullptr);
    m_clock.reset();
    qputenv("CORVANTILE_HOME", m_oldHome);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    m_dir.reset();
}

QString ProgramFolderTest::writeFile(const QString& relative, const QByteArray& content) const
{
    const QString p = m_home + relative;
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << p.toStdString();
    f.write(content);
    return p;
}

QByteArray ProgramFolderTest::readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

namespace {

// The build folder holds CMakeCache.txt; test programs lie in its bin/.
QString BuildFolderOfExecutable()
{
    QDir dir(QCoreApplication::applicationDirPath());
    for (int up = 0; up < 3; ++up) {
        if (dir.exists(QStringLiteral("CMakeCache.txt")))
            return dir.absolutePath();
        if (!dir.cdUp())
            break;
    }
    return {};
}

// The source folder the build was configured from, as its cache records it.
QString SourceFolderOfBuild(const QString& build)
{
    QFile cache(build + QStringLiteral("/CMakeCache.txt"));
    if (build.isEmpty() || !cache.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    while (!cache.atEnd()) {
        const QByteArray line = cache.readLine().trimmed();
        if (line.startsWith(key))
            return QString::fromUtf8(line.mid(key.size()));
    }
    return {};
}

}  // namespace

// CTest names both folders; a test program started by hand finds them from
// where it lies.
QString ProgramFolderTest::sourceDir()
{
    static const QString dir = qEnvironmentVariableIsEmpty("CV_SOURCE_DIR")
                                   ? SourceFolderOfBuild(binaryDir())
                                   : qEnvironmentVariable("CV_SOURCE_DIR");
    return dir;
}

QString ProgramFolderTest::binaryDir()
{
    static const QString dir = qEnvironmentVariableIsEmpty("CV_BINARY_DIR") ? BuildFolderOfExecutable()
                                                                            : qEnvironmentVariable("CV_BINARY_DIR");
    return dir;
}

long ErrorNumberOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AppError& e) {
        return e.number();
    }
    return 0;
}
