#include "tests/support/TestEnvironment.h"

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
    m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2024, 1, 15), QTime(9, 0)));
    SetClock(m_clock.get());
}

void ProgramFolderTest::TearDown()
{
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

QString ProgramFolderTest::sourceDir()
{
    return QString::fromUtf8(qgetenv("CV_SOURCE_DIR"));
}

QString ProgramFolderTest::binaryDir()
{
    return QString::fromUtf8(qgetenv("CV_BINARY_DIR"));
}
