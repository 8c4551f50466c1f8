// The setup's port check: "AT" out, "OK" back within three seconds.
#include "submission/ModemCheck.h"
#include "submission/frmEDTSetup.h"
#include "tests/submission/EdtSessionFixture.h"

#include <QCoreApplication>

namespace {

// Runs CheckModemPort, directly and through the setup form's cmdCheck, against a modem whose
// answer is scripted before the call. Each result is read from the last dialog, and the direct
// calls also by their return value. frmEDT must not be loaded when a check starts, so SetUp
// unloads it and the last test loads it again to get the refusal.
class ModemCheckTest : public EdtSessionTest {
protected:
    void SetUp() override
    {
        EdtSessionTest::SetUp();
        UnloadForm<frmEDT>();
        dialogs->autoAcknowledge();
    }
};

TEST_F(ModemCheckTest, AModemThatAnswersOk)
{
    // The 2500 ms lie inside the three seconds, and the OK comes behind the modem's echo of AT.
    modem->expect("AT\r").silence(2500).reply("AT\r\r\nOK\r\n");
    EXPECT_TRUE(CheckModemPort(QStringLiteral("3 - COM 3"), QString()));
    EXPECT_EQ(dialogs->last().text, "The modem on COM3 answered.");
    EXPECT_EQ(dialogs->last().icon(), vbInformation);
    expectScriptDone();
}

TEST_F(ModemCheckTest, TheSetupsCheckButtonProbesThePortInItsBox)
{
    frmEDTSetup& f = FormInstance<frmEDTSetup>();
    f.Show();
    f.tabEDTSetup.SetTab(frmEDTSetup::tabConnection);
    f.txtFields[frmEDTSetup::fldPort].SetText(QStringLiteral("3"));
    f.txtFields[frmEDTSetup::fldLineSettings].SetText(QStringLiteral("9600,n,8,1"));
    modem->expect("AT\r").reply("OK\r\n");
    f.cmdCheck.click();
    EXPECT_EQ(dialogs->last().text, "The modem on COM3 answered.");
    UnloadForm<frmEDTSetup>();
    // Widgets released with deleteLater go when this event is delivered, and no event loop runs
    // here to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    expectScriptDone();
}

TEST_F(ModemCheckTest, SilenceAndMissingPortsAreTold)
{
    // The OK comes at 4500 ms, so a check that ends below 4200 ms has given up before it.
    modem->expect("AT\r").silence(4500).reply("OK\r\n");
    const qint64 start = clock().tickMs();
    EXPECT_FALSE(CheckModemPort(QStringLiteral("3"), QStringLiteral("9600,n,8,1")));
    EXPECT_LT(clock().tickMs() - start, 4200);
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("There is no answer from a modem on COM3.")));
    SaveSetting(AppName(), QStringLiteral("Ports"), QStringLiteral("COM4"), home() + QStringLiteral("no-such-tty"));
    EXPECT_FALSE(CheckModemPort(QStringLiteral("4"), QString()));
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("COM4 cannot be used: Device unavailable")));
    // An empty port is told as COM0.
    EXPECT_FALSE(CheckModemPort(QString(), QString()));
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("COM0 cannot be used: Invalid property value")));
}

TEST_F(ModemCheckTest, AModemInASessionIsLeftAlone)
{
    // Loading the form is enough; no port is opened.
    FormInstance<frmEDT>();
    EXPECT_FALSE(CheckModemPort(QStringLiteral("3"), QString()));
    EXPECT_EQ(dialogs->last().text,
              "A modem session is already running. Please wait until it has finished and try again.");
    EXPECT_TRUE(modem->received().isEmpty());
}

}  // namespace
