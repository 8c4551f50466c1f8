// Starting the sibling records program: which patient, which command line,
// what a missing program gives; its two buttons, its hotkey, and the
// connection to its database.
#include "claims/entry/frmClaim.h"
#include "core/MainTimers.h"
#include "core/ProgramState.h"
#include "core/controls/DesignFont.h"
#include "core/modDatabase.h"
#include "exchange/modPellorand.h"
#include "platform/AppError.h"
#include "platform/sibling/FakeSiblingDatabase.h"
#include "platform/sibling/SiblingDatabase.h"
#include "platform/sibling/SiblingPassword.h"
#include "shell/MenuActions.h"
#include "tests/patients/PatientsFixture.h"

#include <QDir>

namespace {

// Points the Program setting at a small script in the test's folder, so that a launch without a
// command finds a file that exists and may be executed. The tests judge a launch by the calls the
// fake process list has recorded.
class PellorandTest : public PatientsTest {
protected:
    void SetUp() override
    {
        PatientsTest::SetUp();
        // Both launch variables are globals that outlive a test. They are cleared here and again
        // in TearDown, because a flag left on would make the next test launch by command instead
        // of by the saved path.
        gEmrLaunchReady = false;
        gEmrLaunchCommand.clear();
        program = executable(QStringLiteral("kelm/bin/pellorand"));
        SaveSetting(AppName(), QStringLiteral("pellorand"), QStringLiteral("Program"), program);
    }
    void TearDown() override
    {
        gEmrLaunchReady = false;
        gEmrLaunchCommand.clear();
        PatientsTest::TearDown();
    }
    // The execute bit is what counts here, not the script's content:
    // AMissingProgramIsNamedAndNothingStarts shows that a file without it is refused.
    QString executable(const QString& relative)
    {
        const QString file = writeFile(relative, "#!/bin/sh\n");
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }
    // The one program started: its path and arguments.
    QStringList started() const
    {
        // Any count other than one comes back as text such as "0 calls", which equals no expected
        // list. The comparison then fails showing the count, and front() is not reached on an
        // empty list.
        if (processes->calls.size() != 1)
            return {QStringLiteral("%1 calls").arg(processes->calls.size())};
        const FakeProcesses::Call& call = processes->calls.front();
        EXPECT_EQ(call.kind, QStringLiteral("detached"));
        return QStringList{call.program} + call.arguments;
    }
    // Selects the launch by command. With the flag on, the command decides what is started and the
    // Program setting is not used.
    void launch(const QString& command)
    {
        gEmrLaunchReady = true;
        gEmrLaunchCommand = command;
    }
    QString program;
};

// OpenPellorand takes the id by reference and writes back the one it used. A usable argument wins,
// then the patient window's box, then the claim window's, and 0 means none was found. For example,
// with argument 0, "12AB" in the patient window is no number, so the claim window's "77" is used.
TEST_F(PellorandTest, ThePatientIsTheCallersOrTheOpenScreensWithThePatientWindowFirst)
{
    frmClaim& claim = FormInstance<frmClaim>();
    frmPatients& patients = open();
    struct Case {
        double argument;
        const char* claimBox;
        const char* patientBox;
        // Expected value of the id after the call. If it is above 0 it is also the program's one
        // argument; at 0 the program starts with no argument at all.
        double used;
    };
    const Case cases[] = {
        {1234, "77", "55", 1234},
        {0, "77", "1234", 1234},
        {0, "77", "", 77},
        {0, "77", "12AB", 77},
        {0, "7 7", "", 0},
        {12.5, "", "", 0},
        {-3, "", "", 0},
        {12.5, "77", "", 77},  // no patient of its own: the screens are asked
        {1e15, "", "", 0},     // written in exponent form
        {999999999, "", "", 999999999},
    };
    for (const Case& c : cases) {
        // started() accepts exactly one call, so the previous case's call has to go first.
        processes->calls.clear();
        claim.txtPatientID->SetText(QString::fromLatin1(c.claimBox));
        patients.txtFields[frmPatients::boxPatientID].SetText(QString::fromLatin1(c.patientBox));
        // A copy, since the call changes its argument and the cases are const.
        double id = c.argument;
        OpenPellorand(id);
        EXPECT_EQ(id, c.used) << c.argument << " " << c.claimBox << " " << c.patientBox;
        // The cast to qint64 keeps all digits. As a double, 999999999 would be written by
        // QString::number with six significant digits, as "1e+09".
        const QStringList expected = c.used > 0 ? QStringList{program, QString::number(qint64(c.used))}
                                                : QStringList{program};
        EXPECT_EQ(started(), expected) << c.argument << " " << c.claimBox << " " << c.patientBox;
    }
    EXPECT_TRUE(dialogs->asked().empty());
}

// Quotes hold words together and are dropped, so "a b" arrives as one argument. Unlike the fixed
// path, which leaves the argument out when there is no patient, a command gets "0" as its last
// argument. No window is opened here, so an id of 0 stays 0.
TEST_F(PellorandTest, TheLaunchCommandIsSplitOnceAndThePatientIsItsLastArgument)
{
    // The space in the folder name makes the quotes in the third case necessary; without them the
    // path would be split after "my".
    const QString spaced = executable(QStringLiteral("my emr/start"));
    struct Case {
        QString command;
        double patient;
        QStringList expected;
    };
    const Case cases[] = {
        {program, 0, {program, "0"}},
        {program + " --open", 1234, {program, "--open", "1234"}},
        {"\"" + spaced + "\" -p \"a b\"", 0, {spaced, "-p", "a b", "0"}},
        // Shell signs are mere arguments: no shell ever sees the line.
        {program + " ; rm -rf ~ $(id)", 0, {program, ";", "rm", "-rf", "~", "$(id)", "0"}},
    };
    for (const Case& c : cases) {
        processes->calls.clear();
        launch(c.command);
        double id = c.patient;
        OpenPellorand(id);
        EXPECT_EQ(started(), c.expected) << c.command.toStdString();
    }
    EXPECT_TRUE(dialogs->asked().empty());
}

// Only a missing file at the fixed path gets the text with the support number. Every other failure
// names what could not be started: for a command that is its program alone, without "-x", and a
// blank command is shown as it stands, with its two spaces.
TEST_F(PellorandTest, AMissingProgramIsNamedAndNothingStarts)
{
    const QString plain = writeFile(QStringLiteral("plain/emr"), "not a program");
    struct Case {
        const char* name;
        bool ready;
        QString commandOrPath;
        QString text;
    };
    const Case cases[] = {
        {"fixed path missing", false, path(QStringLiteral("nowhere/pellorand")),
         "Pellorand/EMR is not installed.\r\n\r\nTo have it installed, please call Technical Support:\r\n" +
             SupportTelephoneNumber()},
        {"fixed path not executable", false, plain, "Pellorand/EMR could not be started.\r\n\r\n" + plain},
        {"command names no file", true, path(QStringLiteral("gone/emr")) + " -x",
         "Pellorand/EMR could not be started.\r\n\r\n" + path(QStringLiteral("gone/emr"))},
        {"command not executable", true, plain, "Pellorand/EMR could not be started.\r\n\r\n" + plain},
        {"command empty", true, QStringLiteral("  "), "Pellorand/EMR could not be started.\r\n\r\n  "},
    };
    for (const Case& c : cases) {
        dialogs->clear();
        gEmrLaunchReady = c.ready;
        gEmrLaunchCommand = c.ready ? c.commandOrPath : QString();
        // The saved path stays in place for the later cases, which does no harm because those have
        // the flag on and go by the command.
        if (!c.ready)
            SaveSetting(AppName(), QStringLiteral("pellorand"), QStringLiteral("Program"), c.commandOrPath);
        double id = 1234;
        OpenPellorand(id);
        EXPECT_TRUE(processes->calls.empty()) << c.name;
        // ASSERT rather than EXPECT, because the checks below read the last dialog and need one to
        // be there.
        ASSERT_EQ(dialogs->asked().size(), 1u) << c.name;
        EXPECT_EQ(dialogs->last().text, c.text) << c.name;
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Corvantile [1234]")) << c.name;
        EXPECT_EQ(dialogs->last().icon(), vbCritical) << c.name;
    }
}

// SetUp has saved a path, so it must be overwritten with an empty one before the fallback can
// show.
TEST_F(PellorandTest, WithoutASettingTheFixedPathIsTheOneUnderOpt)
{
    SaveSetting(AppName(), QStringLiteral("pellorand"), QStringLiteral("Program"), QString());
    EXPECT_EQ(PellorandProgramPath(), QStringLiteral("/opt/kelm/bin/pellorand"));
}

// The patient window is tested first, then the claim window with the same cases, then the hotkey's
// menu action. Text that is no number, such as "12AB", starts the program without an argument.
TEST_F(PellorandTest, BothButtonsPassTheirPatientOrNone)
{
    frmPatients& patients = open();
    EXPECT_EQ(patients.Command2->text(), QStringLiteral("Pellorand[F2]"));
    EXPECT_FALSE(patients.Command2->icon().isNull());
    struct Case {
        const char* typed;
        QStringList expected;
    };
    const Case cases[] = {{"1234", {program, "1234"}}, {"12AB", {program}}, {"", {program}}};
    for (const Case& c : cases) {
        processes->calls.clear();
        patients.txtFields[frmPatients::boxPatientID].SetText(QString::fromLatin1(c.typed));
        patients.Command2->click();
        EXPECT_EQ(started(), c.expected) << "patient window " << c.typed;
    }
    // The patient window's box comes before the claim window's when the screens are asked, so it
    // is emptied and the window hidden before the claim window has its turn.
    patients.txtFields[frmPatients::boxPatientID].SetText(QString());
    patients.Hide();

    frmClaim& claim = FormInstance<frmClaim>();
    EXPECT_EQ(claim.Command2->text(), QStringLiteral("Pellorand[F2]"));
    EXPECT_EQ(claim.Command2->font().family(), DesignFont(QStringLiteral("Arial"), 6.75).family());
    // Pins the tab order: the button comes directly after the edit field inside txtRegNum.
    EXPECT_EQ(claim.txtRegNum->textBox()->nextInFocusChain(), claim.Command2);
    for (const Case& c : cases) {
        processes->calls.clear();
        claim.txtPatientID->SetText(QString::fromLatin1(c.typed));
        claim.Command2->click();
        EXPECT_EQ(started(), c.expected) << "claim window " << c.typed;
    }

    // F2's action: no patient of its own, the claim window's is taken.
    processes->calls.clear();
    // The last case left this box empty, and the patient window's is empty too, so "77" can only
    // come from here.
    claim.txtPatientID->SetText(QStringLiteral("77"));
    RunMenuAction(35, 0);
    EXPECT_EQ(started(), (QStringList{program, "77"}));
}

// Adds a secret store and takes down what a connection test leaves in globals: the connector, the
// store and the open connection.
class PellorandDatabaseTest : public PellorandTest {
protected:
    void SetUp() override
    {
        PellorandTest::SetUp();
        store = std::make_unique<FileSecretStore>(FileSecretStore::defaultPath());
        SetSecretStore(store.get());
    }
    void TearDown() override
    {
        SetSiblingConnector({});
        // The global is given a plain pointer while the fixture owns the store, so it must be
        // cleared before the fixture is destroyed.
        SetSecretStore(nullptr);
        gEmrConnection.reset();
        PellorandTest::TearDown();
    }
    std::unique_ptr<FileSecretStore> store;
};

TEST_F(PellorandDatabaseTest, TheConnectionTakesTheSettingsAndAFailureLeavesNone)
{
    SaveSetting(AppName(), QStringLiteral("pellorand"), QStringLiteral("DbHost"), QStringLiteral("emrhost"));
    // Filled by the connector below, which captures it by reference, so it has to live until that
    // connector is replaced.
    SiblingDbSettings seen;
    auto fake = std::make_shared<FakeSiblingDatabase>();
    SetSiblingConnector([&](const SiblingDbSettings& settings, const QString&) {
        seen = settings;
        return fake;
    });
    ConnectPellorandDatabase();
    EXPECT_EQ(gEmrConnection, fake);
    EXPECT_EQ(seen.host, QStringLiteral("emrhost"));
    // The test saves only the host, so this name does not come from a setting made here.
    EXPECT_EQ(seen.database, QStringLiteral("nurodata"));

    // A later failure replaces the earlier connection with none, silently.
    SetSiblingConnector([](const SiblingDbSettings&, const QString&) -> std::shared_ptr<SiblingConnection> {
        // The lambda's return type is spelled out because its body has no return statement to
        // deduce it from.
        RaiseError(3146, QStringLiteral("could not connect to server"));
    });
    ConnectPellorandDatabase();
    // The first half left a connection in place, so null here proves that the failure cleared it
    // and did not merely fail to set one.
    EXPECT_EQ(gEmrConnection, nullptr);
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_TRUE(errors.reports.empty());
}

}  // namespace
