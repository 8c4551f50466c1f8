// Opening a file with the desktop's handler through the real process runner,
// with a stand-in opener on the path.
#include "platform/Process.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace {

class DesktopOpenTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        m_oldPath = qgetenv("PATH");
        QDir().mkpath(path(QStringLiteral("bin")));
        // The shell the stand-in needs, and nothing of the machine's own desktop.
        qputenv("PATH", (path(QStringLiteral("bin")) + QStringLiteral(":/bin:/usr/bin")).toUtf8());
    }
    void TearDown() override
    {
        qputenv("PATH", m_oldPath);
        ProgramFolderTest::TearDown();
    }
    // An opener that writes what it was given beside it and ends with that code.
    void installOpener(int exitCode)
    {
        const QString script = QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > \"%1\"\nexit %2\n")
                                   .arg(path(QStringLiteral("opened.txt")))
                                   .arg(exitCode);
        const QString p = writeFile(QStringLiteral("bin/xdg-open"), script.toUtf8());
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

private:
    QByteArray m_oldPath;
};

TEST_F(DesktopOpenTest, TheOpenersAnswerIsTheAnswer)
{
    const QString file = writeFile(QStringLiteral("Day sheet 2024-01-15 09.00.00.pdf"), "%PDF-1.4\n");
    const struct {
        int exitCode;
        bool opened;
    } cases[] = {
        {0, true},
        {3, false},  // no handler on this desktop
        {4, false},  // the handler failed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        installOpener(c.exitCode);
        QFile::remove(path(QStringLiteral("opened.txt")));
        EXPECT_EQ(Processes().openWithDesktop(file), c.opened);
        EXPECT_EQ(QString::fromUtf8(readFile(path(QStringLiteral("opened.txt")))), file);
    }
    installOpener(0);
    EXPECT_TRUE(Processes().openWithDesktop(QStringLiteral("https://www.norvane.example/help")));
    EXPECT_EQ(readFile(path(QStringLiteral("opened.txt"))), "https://www.norvane.example/help");
}

}  // namespace
