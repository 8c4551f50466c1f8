// The link to the label program, on a scripted program that records the
// conversation, and the choice of the backup label printer.
#include "core/modSettings.h"
#include "platform/labelprog/LabelProgram.h"
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/frmBackupDymo.h"
#include "printing/modPrintLabel.h"
#include "tests/printing/BackupPrinterWindow.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedLabelProgram.h"
#include "tests/support/TestEnvironment.h"

#include <memory>

namespace {

// The numbers in these names give the order of the lookup. Which pair a path was found in also
// decides the executable, the DDE application name and the template extension.
const QString NewerKey1 = QStringLiteral("Software\\Dymo-CoStar\\LabelWriter");
const QString NewerKey2 = QStringLiteral("Software\\Dymo\\LabelWriter");
const QString OlderKey3 = QStringLiteral("Software\\CoStar\\Easy Suite");
const QString OlderKey4 = QStringLiteral("Software\\Dymo\\Dymo LabelWriter");

// The fixture works in a program folder of its own, where an ini file stands in for the machine's
// registry keys. LabelProgramStarted is a global that tells the link whether it launched the
// program itself and so has to send Exit after printing. It is cleared before and after a test, so
// that no test inherits the duty to close a program.
class LabelLinkTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        LabelProgramStarted = false;
    }
    void TearDown() override
    {
        LabelProgramStarted = false;
        ProgramFolderTest::TearDown();
    }

    // Writes the machine keys: one InstallPath value per key, raw bytes as stored.
    void writeMachineKeys(const std::vector<std::pair<QString, QByteArray>>& keys)
    {
        // Values are kept as bytes because a case stores a NUL within one. The file is written
        // anew with the given keys, so an empty list leaves a machine where no label program is
        // installed.
        QByteArray ini;
        for (const auto& [key, value] : keys)
            ini += "[HKEY_LOCAL_MACHINE\\" + key.toUtf8() + "]\nInstallPath=" + value + "\n";
        writeFile(QStringLiteral(".config/Norv/Machine.ini"), ini);
    }
    // Uses the second newer key, which leads to DYMOLBL.EXE and the application name DYMO. A
    // scripted program used with it has to answer to that name.
    void installNewer() { writeMachineKeys({{NewerKey2, "C:\\Dymo\\"}}); }

    // The message names the executable that was looked for, so comparing it also checks which of
    // the two programs the link had settled on.
    static QString notFoundMessage(const QString& exe)
    {
        return QStringLiteral("Corvantile will work with Dymo or CoStar Label Printers only.\r\n\r\n"
                              "Corvantile could not find your Label Printer.\r\n(Looked for: ")
             + exe + QStringLiteral(")\r\n\r\nPossible cause: the printer's driver is not installed.");
    }
};

// ---- finding the program ----------------------------------------------------------------

TEST_F(LabelLinkTest, InstallPathIsLookedUpInTheFourKeysInOrder)
{
    // Several cases list the keys in the file in another order than the lookup, so a result cannot
    // come from the file order. With nothing found the path is empty, the separator is still
    // appended and gives "\\", and the older program is assumed.
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> keys;
        QString folder;
        bool newer;
    } cases[] = {
        {"first newer key", {{OlderKey3, "C:\\Old"}, {NewerKey2, "C:\\Two"}, {NewerKey1, "C:\\One"}}, "C:\\One\\", true},
        {"second newer key wins over the older", {{OlderKey3, "C:\\Old"}, {NewerKey2, "C:\\Two"}}, "C:\\Two\\", true},
        {"an empty value is passed over", {{NewerKey1, "\"\""}, {NewerKey2, "C:\\Two"}}, "C:\\Two\\", true},
        {"older keys in their order", {{OlderKey4, "C:\\Four"}, {OlderKey3, "C:\\Three"}}, "C:\\Three\\", false},
        {"fourth key alone", {{OlderKey4, "D:\\Label Writer"}}, "D:\\Label Writer\\", false},
        {"nothing found", {}, "\\", false},
        // The same folder whether stored with a trailing NUL and no separator or the other way round.
        {"trailing NUL", {{NewerKey1, QByteArray("C:\\Dymo\0", 8)}}, "C:\\Dymo\\", true},
        {"trailing separator", {{NewerKey1, "C:\\Dymo\\"}}, "C:\\Dymo\\", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeMachineKeys(c.keys);
        ScriptedLabelProgram program;
        // The scripted program answers under this application name; the link is made only if the
        // engine of the link arrives at the same name from the key it found.
        program.application = c.newer ? QStringLiteral("DYMO") : QStringLiteral("EZLABEL");
        ConnectLabelProgram();
        EXPECT_EQ(LabelProgramFolder, c.folder);
        EXPECT_EQ(LabelProgramIsNewer, c.newer);
        EXPECT_EQ(LabelProgramExe, c.newer ? QStringLiteral("DYMOLBL.EXE") : QStringLiteral("LWPRINT.EXE"));
        EXPECT_EQ(LabelDdeApp, c.newer ? QStringLiteral("DYMO") : QStringLiteral("EZLABEL"));
        ASSERT_FALSE(program.conversation.isEmpty());
        // The program is launched before the link is made, and with the full path: for the first
        // case "C:\\One\\" followed by DYMOLBL.EXE.
        EXPECT_EQ(program.conversation.first(), QStringLiteral("Launch ") + c.folder + LabelProgramExe);
        EXPECT_EQ(program.conversation.last(), QStringLiteral("Link ") + LabelDdeApp + QStringLiteral("|System"));
        // Ends the link, so the next case looks up its own keys and starts from an unconnected
        // state.
        CloseLabelProgram();
    }
}

TEST_F(LabelLinkTest, ProgramThatCannotBeReachedIsReportedAndTheOpenFails)
{
    // Three ways to fail, with one message. Without a successful launch there is nothing to wait
    // for and the failure comes at once. A launched program is waited for up to 3000 ms, so one
    // that needs 3500 ms is given up while still starting.
    struct Case {
        const char* name;
        bool installed;
        bool startable;
        qint64 startupMs;
        QString exe;
        qint64 waitedMs;   // how long the link waited for the program
    } cases[] = {
        {"not installed", false, false, 0, "LWPRINT.EXE", 0},
        {"does not start", true, false, 0, "DYMOLBL.EXE", 0},
        {"starts too late", true, true, 3500, "DYMOLBL.EXE", 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.installed)
            installNewer();
        else
            writeMachineKeys({});
        ScriptedDialogs dialogs;
        ScriptedLabelProgram program;
        program.application = c.installed ? QStringLiteral("DYMO") : QStringLiteral("EZLABEL");
        program.startable = c.startable;
        program.startupMs = c.startupMs;
        const qint64 start = TickCount();
        EXPECT_FALSE(OpenLabelFile(home() + QStringLiteral("PATIENT.LB8")));
        EXPECT_GE(TickCount() - start, c.waitedMs);
        // The upper bound allows 200 ms for the polling and the test itself; together with the
        // lower bound it pins the wait to the limit.
        EXPECT_LT(TickCount() - start, c.waitedMs + 200);
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("Error"));
        EXPECT_EQ(dialogs.last().icon(), vbExclamation);
        EXPECT_EQ(dialogs.last().buttons(), vbOKOnly);
        EXPECT_EQ(dialogs.last().text, notFoundMessage(c.exe));
        EXPECT_TRUE(program.commands().isEmpty());
        // The flag stays clear even when the program was launched but answered too late, so a
        // later print does not send Exit on the strength of this attempt.
        EXPECT_FALSE(LabelProgramStarted);
    }
}

// No scripted program is put in place here, so the call reaches the back end of the platform. The
// keys say the newer program is installed, yet the launch fails, and the user gets the same
// message as for a missing program.
TEST_F(LabelLinkTest, PlatformBackEndReportsTheProgramAbsent)
{
    installNewer();
    ScriptedDialogs dialogs;
    const qint64 start = TickCount();
    EXPECT_FALSE(OpenLabelFile(home() + QStringLiteral("NAME.LB8")));
    EXPECT_LT(TickCount() - start, 200);   // nothing was started, so nothing is waited for
    EXPECT_EQ(dialogs.messages(), QStringList({notFoundMessage(QStringLiteral("DYMOLBL.EXE"))}));
}

TEST_F(LabelLinkTest, ProgramThatTakesAMomentToStartIsWaitedFor)
{
    installNewer();
    ScriptedLabelProgram program;
    program.startupMs = 1200;
    EXPECT_TRUE(OpenLabelFile(home() + QStringLiteral("PATIENT.LB8")));
    EXPECT_TRUE(LabelProgramStarted);
    // More than two attempts show that the link keeps trying while the program starts up. With
    // 1200 ms needed and 3000 ms allowed, the open succeeds.
    EXPECT_GT(program.connectAttempts, 2);
}

// ---- the conversation ------------------------------------------------------------------------

TEST_F(LabelLinkTest, TemplateNameDependsOnTheProgram)
{
    // Callers pass one template name for both programs. The newer one gets it with the extension
    // changed to LWT, the older one gets it as it was passed.
    struct Case {
        bool newer;
        QString sent;
    } cases[] = {
        {true, "ADDRESS.LWT"},
        {false, "ADDRESS.LB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent.toStdString());
        writeMachineKeys({{c.newer ? NewerKey1 : OlderKey4, "C:\\Label"}});
        ScriptedLabelProgram program;
        program.application = c.newer ? QStringLiteral("DYMO") : QStringLiteral("EZLABEL");
        ASSERT_TRUE(OpenLabelFile(home() + QStringLiteral("ADDRESS.LB0")));
        EXPECT_EQ(program.commands(), QStringList({QStringLiteral("Open(") + home() + c.sent + QStringLiteral(")")}));
        CloseLabelProgram();
    }
}

// The full conversation in order. An accepted command is followed by a status request before the
// next one goes out, so the program is not sent a copy while busy with the last. Exit is the
// exception: it is followed by the unlink, as the program is going away. The flag is then cleared,
// since there is no longer a program to close.
TEST_F(LabelLinkTest, ProgramStartedByTheLinkGetsExitAfterTheLastCopy)
{
    installNewer();
    ScriptedLabelProgram program;
    ASSERT_TRUE(OpenLabelFile(home() + QStringLiteral("PATIENT.LB8")));
    SetLabelText(QStringLiteral("Name"), QStringLiteral("SMITH, JOHN|12 Main St"));
    PrintLabels(3);
    const QString open = QStringLiteral("Open(") + home() + QStringLiteral("PATIENT.LWT)");
    EXPECT_EQ(program.conversation,
              QStringList({"Launch C:\\Dymo\\DYMOLBL.EXE", "Link DYMO|System",
                           "Execute " + open, "Request Status",
                           "Execute SetObjectText(Name,SMITH, JOHN|12 Main St)", "Request Status",
                           "Execute Print", "Request Status",
                           "Execute Print", "Request Status",
                           "Execute Print", "Request Status",
                           "Execute Exit", "Unlink"}));
    EXPECT_FALSE(LabelProgramStarted);
}

// A program that was open beforehand belongs to the user, so the link neither launches it nor
// sends Exit, and the connection stays up after printing. The second open shows that this state
// can be used again without the flag turning true.
TEST_F(LabelLinkTest, ProgramAlreadyRunningIsUsedAndLeftRunning)
{
    installNewer();
    ScriptedLabelProgram program;
    program.running = true;
    ASSERT_TRUE(OpenLabelFile(home() + QStringLiteral("PATIENT.LB8")));
    EXPECT_FALSE(LabelProgramStarted);
    PrintLabels(1);
    EXPECT_EQ(program.commands(), QStringList({"Open(" + home() + "PATIENT.LWT)", "Print"}));
    EXPECT_FALSE(program.conversation.join('\n').contains(QLatin1String("Launch")));
    EXPECT_TRUE(program.isConnected());
    EXPECT_TRUE(program.running);
    // The next label finds it up again.
    ASSERT_TRUE(OpenLabelFile(home() + QStringLiteral("PATIENT.LB8")));
    EXPECT_FALSE(LabelProgramStarted);
}

TEST_F(LabelLinkTest, EveryPrintWaitsForReady)
{
    installNewer();
    ScriptedLabelProgram program;
    program.running = true;
    ASSERT_TRUE(OpenLabelFile(home() + QStringLiteral("PATIENT.LB8")));
    program.conversation.clear();
    // One reply is used up per status request. The first copy takes three ("ready." ends the
    // wait), the second takes two and the third one. The word is found in any case and inside a
    // longer text, as "READY" and "Status: Ready" show.
    program.statusReplies = {"Busy", "printing", "ready.", "Busy", "READY", "Status: Ready"};
    PrintLabels(3);
    EXPECT_EQ(program.conversation,
              QStringList({"Execute Print", "Request Status", "Request Status", "Request Status",
                           "Execute Print", "Request Status", "Request Status",
                           "Execute Print", "Request Status"}));

    program.conversation.clear();
    // With no copies asked for, neither a print command nor a status request is sent.
    PrintLabels(0);
    EXPECT_TRUE(program.conversation.isEmpty());
}

TEST_F(LabelLinkTest, WaitForReadyEndsAtItsTimeLimitAndTheCommandFails)
{
    installNewer();
    ScriptedLabelProgram program;
    program.running = true;
    // The program accepts commands but reports Busy from now on, so a wait can end by its time
    // limit alone.
    program.defaultStatus = QStringLiteral("Busy");
    const qint64 start = TickCount();
    EXPECT_FALSE(WaitLabelProgramReady());   // no link yet: fails at once
    EXPECT_EQ(TickCount(), start);

    // The Open command itself is accepted, but the open still counts as failed because the program
    // does not become ready within LabelReadyTimeoutMs.
    EXPECT_FALSE(OpenLabelFile(home() + QStringLiteral("PATIENT.LB8")));
    EXPECT_GE(TickCount() - start, LabelReadyTimeoutMs);
    EXPECT_LT(TickCount() - start, LabelReadyTimeoutMs + 200);

    // A copy that never finishes stops the printing there.
    program.conversation.clear();
    // Set by hand to make the check stricter: even for a program the link is responsible for, Exit
    // is not sent after a copy that did not finish. One Print goes out, its wait runs out, and the
    // other two copies are dropped.
    LabelProgramStarted = true;
    PrintLabels(3);
    EXPECT_EQ(program.commands(), QStringList({"Print"}));
}

TEST_F(LabelLinkTest, RefusedCommandsFailTheOpenAndStopThePrinting)
{
    installNewer();
    ScriptedLabelProgram program;
    program.accepts = [](const QString& command) { return !command.startsWith(QLatin1String("Open")); };
    EXPECT_FALSE(OpenLabelFile(home() + QStringLiteral("PATIENT.LB8")));

    // The counter lives in the lambda and moves only on Print, as the first comparison settles all
    // other commands. The first Print gives n = 1 and is accepted, the second gives n = 2 and is
    // refused. The refused one is in the record too, hence a count of 2, and the third is not
    // sent.
    program.accepts = [n = 0](const QString& command) mutable { return command != QLatin1String("Print") || ++n < 2; };
    PrintLabels(3);
    EXPECT_EQ(program.commands().count(QStringLiteral("Print")), 2);
    EXPECT_FALSE(program.commands().contains(QStringLiteral("Exit")));
}

// In SetObjectText(name,text) the first comma ends the name, so the text may hold commas and
// brackets but the name may not. "Name,Other" with "x" would be read as object Name with the text
// "Other,x".
TEST_F(LabelLinkTest, ObjectNameAndTextTravelSeparately)
{
    installNewer();
    ScriptedLabelProgram program;
    program.running = true;
    ASSERT_TRUE(OpenLabelFile(home() + QStringLiteral("PATIENT.LB8")));
    program.conversation.clear();
    SetLabelText(QStringLiteral("Address"), QStringLiteral("Apt (3), 12 Main St"));
    // A name that would make the command address another object is not sent.
    SetLabelText(QStringLiteral("Name,Other"), QStringLiteral("x"));
    SetLabelText(QStringLiteral("Name)"), QStringLiteral("x"));
    EXPECT_EQ(program.commands(), QStringList({"SetObjectText(Address,Apt (3), 12 Main St)"}));
}

// ---- the backup label printer --------------------------------------------------------------

class BackupPrinterTest : public ProgramFolderTest {
protected:
    // Three recording printers with Office Laser, at index 0, as the default. The tests rely on
    // this order, both for the list offered in the window and for the rows selected in it.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        installed = std::make_unique<ScopedInstalledPrinters>(
            std::vector<InstalledPrinter>{
                InstalledPrinter(QStringLiteral("Office Laser"), std::make_shared<RecordingPrinterDC>()),
                InstalledPrinter(QStringLiteral("LabelWriter 450"), std::make_shared<RecordingPrinterDC>()),
                InstalledPrinter(QStringLiteral("Front Desk"), std::make_shared<RecordingPrinterDC>()),
            },
            0);
    }
    void TearDown() override
    {
        installed.reset();
        ProgramFolderTest::TearDown();
    }
    static QString stored() { return GetSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"), QStringLiteral("<none>")); }
    static void store(const QString& name) { SaveSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"), name); }

    std::unique_ptr<ScopedInstalledPrinters> installed;
};

// The comparison ignores case, but the printer is selected under its installed name and the
// setting is left as it was written. The printer in use before is kept in LabelPreviousPrinter,
// which is what RestorePreviousLabelPrinter goes back to.
TEST_F(BackupPrinterTest, StoredNameIsMatchedWithoutCase)
{
    store(QStringLiteral("labelwriter 450"));
    ScriptedDialogs dialogs;   // nothing is asked
    ASSERT_TRUE(SelectBackupLabelPrinter());
    EXPECT_EQ(Printer().DeviceName(), QStringLiteral("LabelWriter 450"));
    EXPECT_EQ(LabelPreviousPrinter, QStringLiteral("Office Laser"));
    EXPECT_EQ(stored(), QStringLiteral("labelwriter 450"));
    RestorePreviousLabelPrinter();
    EXPECT_EQ(Printer().DeviceName(), QStringLiteral("Office Laser"));
}

TEST_F(BackupPrinterTest, ChoiceIsMadeInTheLabelPrinterWindowOnceAndRemembered)
{
    {
        // The scripts last for this block only. The choice has to outlive them in the setting and
        // in the loaded form, which is what the checks after the block look at.
        ScriptedDialogs dialogs;   // no input box or chooser of the dialogs seam
        BackupPrinterWindow window;
        window.choose(QStringLiteral("Front Desk"));
        ASSERT_TRUE(SelectBackupLabelPrinter());
        EXPECT_EQ(window.shown, 1);
        EXPECT_EQ(window.offered, QStringList({"Office Laser", "LabelWriter 450", "Front Desk"}));
        EXPECT_TRUE(dialogs.asked().empty());
    }
    EXPECT_EQ(Printer().DeviceName(), QStringLiteral("Front Desk"));
    EXPECT_EQ(stored(), QStringLiteral("Front Desk"));
    EXPECT_TRUE(IsLoaded<frmBackupDymo>());   // stays loaded with its choice
    EXPECT_EQ(FormInstance<frmBackupDymo>().DymoPrinter, QStringLiteral("Front Desk"));
    RestorePreviousLabelPrinter();
    BackupPrinterWindow again;   // nothing scripted: the window must not come back
    // This time the name comes from the setting stored by the first call, so the window is not
    // needed.
    ASSERT_TRUE(SelectBackupLabelPrinter());
    EXPECT_EQ(again.shown, 0);
    // The form instance is shared by the whole program; unloading it keeps this choice from
    // reaching the next test.
    UnloadForm<frmBackupDymo>();
}

// A stored name that matches no installed printer is treated like no choice at all. OK without a
// selection brings the window up a second time, so it is shown twice before the new name is
// selected and stored.
TEST_F(BackupPrinterTest, PrinterNoLongerInstalledClearsTheSettingAndAsksAgain)
{
    store(QStringLiteral("Removed Printer"));
    BackupPrinterWindow window;
    window.okWithoutChoice()   // nothing chosen: asked again
        .choose(QStringLiteral("LabelWriter 450"));
    ASSERT_TRUE(SelectBackupLabelPrinter());
    EXPECT_EQ(window.shown, 2);
    EXPECT_EQ(Printer().DeviceName(), QStringLiteral("LabelWriter 450"));
    EXPECT_EQ(stored(), QStringLiteral("LabelWriter 450"));
    UnloadForm<frmBackupDymo>();
}

TEST_F(BackupPrinterTest, CancelAbandonsTheChoiceAndKeepsTheCurrentPrinter)
{
    struct Case {
        const char* name;
        QString storedBefore;
    } cases[] = {
        {"nothing stored", ""},
        {"stored printer removed", "Removed Printer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.storedBefore);
        // A printer other than the default is made current, so a cancel that fell back to the
        // default instead of leaving things alone would be noticed.
        SetPrinterByName(QStringLiteral("Front Desk"));
        BackupPrinterWindow window;
        window.cancel();
        EXPECT_FALSE(SelectBackupLabelPrinter());
        EXPECT_EQ(Printer().DeviceName(), QStringLiteral("Front Desk"));
        // The setting is empty in both cases: the name of the removed printer was cleared before
        // the window came up, and cancelling does not put it back.
        EXPECT_EQ(stored(), QString());
    }
    UnloadForm<frmBackupDymo>();
}

TEST_F(BackupPrinterTest, NoPrinterInstalledSaysSoWithoutTheWindow)
{
    // The old list is taken down first. Assigning directly would build the new scope before the
    // old one is destroyed, and the two would then end in the wrong order.
    installed.reset();
    installed = std::make_unique<ScopedInstalledPrinters>(std::vector<InstalledPrinter>{}, -1);
    ScriptedDialogs dialogs;
    BackupPrinterWindow window;   // nothing scripted: an empty window would be of no use
    EXPECT_FALSE(SelectBackupLabelPrinter());
    EXPECT_EQ(dialogs.messages(), QStringList({"No printers are installed."}));
    EXPECT_EQ(dialogs.last().icon(), vbExclamation);
    EXPECT_EQ(window.shown, 0);
}

// ---- the chooser window ---------------------------------------------------------------------

TEST_F(BackupPrinterTest, WindowTakesTheSelectedPrinterOrGivesUpOnCancel)
{
    // One form serves all steps, so its last choice carries over from step to step. That is why OK
    // without a selection in the second step still returns LabelWriter 450. Cancel returns no
    // value, even with a row selected.
    frmBackupDymo form;
    const QStringList names = PrinterDeviceNames();
    struct Step {
        int select;         // row to select, -1 none
        bool cancel;
        std::optional<QString> result;
    } steps[] = {
        {1, false, QStringLiteral("LabelWriter 450")},
        {-1, false, QStringLiteral("LabelWriter 450")},   // nothing selected keeps the last choice
        {2, true, std::nullopt},
        {2, false, QStringLiteral("Front Desk")},
    };
    for (const Step& s : steps) {
        // The runner stands in for the user while the modal window is up. It holds a reference to
        // the step of this iteration, so it is replaced in the next one and removed after the
        // loop.
        SetModalFormRunner([&](Form& shown) {
            auto& f = static_cast<frmBackupDymo&>(shown);
            // Still three rows at every showing: the list is filled afresh and does not grow by
            // the names of the showing before.
            EXPECT_EQ(f.List1.count(), 3);
            f.List1.clearSelection();
            if (s.select >= 0)
                f.List1.item(s.select)->setSelected(true);
            (s.cancel ? f.cmdCancel : f.cmdOK).click();
            EXPECT_FALSE(f.isVisible());
        });
        EXPECT_EQ(form.ChoosePrinter(names), s.result);
    }
    SetModalFormRunner(nullptr);
    EXPECT_EQ(form.DymoPrinter, QStringLiteral("Front Desk"));
}

}  // namespace
