#pragma once
// Start-up in a program folder of its own: the built template at hand, the
// earlier product's database placed where a test wants it, the program's end
// recorded, and a private runtime folder for the single-instance lock.
#include "core/Startup.h"
#include "core/controls/Form.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/ProgramExit.h"
#include "platform/db/Dao.h"
#include "tests/support/RuntimeFolder.h"
#include "tests/support/SettingsMirrors.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <vector>

class StartupTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ResetSettingsMirrors();
        gStartedOnce = false;
        exits.clear();
        SetExitHandler([this](int code) { exits.push_back(code); });
        earlier = path(QStringLiteral("opt/Brelloway/medical.mdb"));
        qputenv("CORVANTILE_EARLIER_DB", earlier.toUtf8());
        // The single-instance lock lives in the runtime folder: a private one
        // per test, so that another run of the suite on the machine cannot
        // hold it.
        runtime = std::make_unique<PrivateRuntimeFolder>(path(QStringLiteral("runtime")));
    }
    void TearDown() override
    {
        UnloadAllForms();  // start-up leaves the main window loaded
        CloseMainDatabase();
        SetExitHandler({});
        qunsetenv("CORVANTILE_EARLIER_DB");
        runtime.reset();
        ProgramFolderTest::TearDown();
    }

    // The built template beside the program.
    void installTemplate()
    {
        const QString built = binaryDir() + QStringLiteral("/bin/cvblank.db");
        ASSERT_TRUE(QFile::exists(built)) << built.toStdString();
        ASSERT_TRUE(QFile::copy(built, path(QStringLiteral("cvblank.db"))));
    }
    // A database that holds a marker table, to tell copies apart.
    void makeMarkedDatabase(const QString& file, const QString& marker)
    {
        QFile::remove(file);
        QFile::copy(path(QStringLiteral("cvblank.db")), file);
        auto db = dao::Database::Open(file);
        db->Execute(QStringLiteral("Create Table %1 (x Long)").arg(marker));
        db->Close();
    }
    bool hasTable(const QString& file, const QString& table)
    {
        auto db = dao::Database::Open(file);
        const bool found = db->TableExists(table);
        db->Close();
        return found;
    }
    QString setting(const QString& section, const QString& key)
    {
        return GetSetting(QStringLiteral("Norv"), section, key, QStringLiteral("<none>"));
    }

    std::vector<int> exits;
    QString earlier;
    std::unique_ptr<PrivateRuntimeFolder> runtime;
};
