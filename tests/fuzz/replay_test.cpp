// The fuzz targets over their committed corpus: the files of the other tests
// and every damaged file the fuzzer once found harmful, read again by each
// reader without a crash, a sanitizer report or a refused file that changed
// rows. The fuzzing itself is ./dev fuzz.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/MinistryFuzz.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class FuzzReplayTest : public ProgramFolderTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        fuzz::SetFailureHandler([this](const QString& what) { ADD_FAILURE() << current << ": " << what.toStdString(); });
        // The whole road, viewers included: the fuzzer mostly takes the short one.
        fuzz::SetThroughWindows(true);
    }
    void TearDown() override
    {
        fuzz::Stop();
        fuzz::SetFailureHandler(nullptr);
        fuzz::SetThroughWindows(false);
        ProgramFolderTest::TearDown();
    }
    std::string current;
};

std::vector<std::string> TargetNames()
{
    std::vector<std::string> names;
    for (const FuzzTarget& t : FuzzTargets())
        names.emplace_back(t.name);
    return names;
}

TEST_P(FuzzReplayTest, EveryFileOfTheCorpusIsReadOrRefusedWithoutHarm)
{
    const FuzzTarget* target = nullptr;
    for (const FuzzTarget& t : FuzzTargets())
        if (GetParam() == t.name)
            target = &t;
    ASSERT_NE(target, nullptr);
    const QString folder = sourceDir() + QStringLiteral("/tests/fuzz/corpus/") + QString::fromLatin1(target->name);
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no corpus in " << folder.toStdString();
    for (const QString& name : files) {
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        current = name.toStdString();
        target->run(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzReplayTest, ::testing::ValuesIn(TargetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
