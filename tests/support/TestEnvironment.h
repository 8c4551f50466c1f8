#pragma once
// Every test case works in its own temporary program folder with its own
// settings file, documents folder ("Documents" in it) and a manual clock,
// and ends with no printer of the program's own; derive fixtures from
// ProgramFolderTest.
#include "platform/Clock.h"

#include <QString>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary program folder, ending in "/".
    QString home() const { return m_home; }
    QString path(const QString& relative) const { return m_home + relative; }
    // Writes a file below the program folder (creating folders) and returns its path.
    QString writeFile(const QString& relative, const QByteArray& content) const;
    static QByteArray readFile(const QString& path);

    // The source tree, for fixtures kept in tests/.
    static QString sourceDir();
    static QString binaryDir();

    ManualClock& clock() { return *m_clock; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ManualClock> m_clock;
    QString m_home;
    QByteArray m_oldHome, m_oldConfig;
};

// The number of the AppError the call raises; 0 when it raises none.
long ErrorNumberOf(const std::function<void()>& call);
