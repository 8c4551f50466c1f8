#pragma once
// A program folder with the settings bound to "Norv", scripted dialogs, a
// recorded program end and a fresh login state; makes main windows on demand.
#include "core/ProgramState.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "platform/ProgramExit.h"
#include "platform/db/Dao.h"
#include "shell/frmCMain.h"
#include "tests/support/FakeProcesses.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SettingsMirrors.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <optional>

// Cheap hashes keep the tests quick; the stored count is honoured on reading.
constexpr int kTestIterations = 1000;

class MainWindowTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // A main window left by an earlier case (start-up shows one) would
        // count among the open windows here.
        UnloadAllForms();
        SetSettingsAppName();
        ResetSettingsMirrors();
        for (QString& slot : gPasswords)
            slot.clear();
        gLoginRequired = false;
        gAccessLevel = 0;
        gStatusText = QStringLiteral("Corvantile 3.1.4");
        SetExitHandler([this](int code) { exitCode = code; });
        dialogs = std::make_unique<ScriptedDialogs>();
        processes = std::make_unique<FakeProcesses>();
        // The main window only ever loads with the database open.
        const QString db = path(QStringLiteral("medical.mdb"));
        ASSERT_TRUE(QFile::copy(binaryDir() + QStringLiteral("/bin/cvblank.db"), db));
        QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        gMainDb = dao::Database::Open(db);
    }

    void TearDown() override
    {
        window.reset();
        UnloadAllForms();
        CloseMainDatabase();
        processes.reset();
        dialogs.reset();
        SetExitHandler({});
        for (QString& slot : gPasswords)
            slot.clear();
        gLoginRequired = false;
        gAccessLevel = 0;
        ProgramFolderTest::TearDown();
    }

    void setPassword(int level, const QString& password)
    {
        gPasswords[level] = MakeStoredPassword(password, kTestIterations);
        gLoginRequired = true;
    }

    frmCMain& load()
    {
        window = std::make_unique<frmCMain>();
        window->Load();
        return *window;
    }

    // Types into the password box and presses Enter.
    void submit(const QString& typed)
    {
        window->txtPassword->setText(typed);
        short key = 13;
        window->txtPassword_KeyPress(key);
    }

    bool covered() const { return !window->lblCover[0].isHidden() && !window->fraLogin->isHidden(); }

    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<FakeProcesses> processes;
    std::unique_ptr<frmCMain> window;
    std::optional<int> exitCode;
};
