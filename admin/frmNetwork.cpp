/*
 * Asks for the computer and share that hold the database, checks that the database file can be
 * found there and starts the program over with that location. The stored location is split into
 * the two boxes on loading and joined again in the same form on confirmation. Nothing is stored
 * until the file has been found; after that the setting is saved, the database closed, the windows
 * unloaded and onStartOver called, in that order. What Command1 does depends on its caption and on
 * the system window's Tag.
 */
#include "admin/frmNetwork.h"

#include "admin/frmSystem.h"

#include "core/AppVersion.h"
#include "core/MainTimers.h"
#include "core/WindowLook.h"
#include "core/modDatabase.h"
#include "core/modNorv.h"
#include "core/modSettings.h"
#include "platform/Dialogs.h"
#include "platform/ProgramExit.h"

namespace {

constexpr int kNetworkWidth = 2085, kNetworkHeight = 2265;
const QString kNetworkCrLf = QStringLiteral("\r\n");

}  // namespace

// Drops the first two characters without looking at them, so the text must begin with the two
// backslashes. "\\PC1\data\med" gives "PC1" and "data\med": only the first backslash splits, and a
// deeper folder stays with the share. Empty text gives two empty parts.
NetworkLocationParts SplitNetworkLocation(const QString& stored)
{
    const QString rest = stored.mid(2).trimmed();
    const int slash = rest.indexOf(QLatin1Char('\\'));
    if (slash < 0)
        return {rest, QString()};
    return {rest.left(slash), rest.mid(slash + 1)};
}

// The reverse of SplitNetworkLocation: "PC1" and "data\med" give "\\PC1\data\med". Nothing is
// trimmed or checked here.
QString JoinNetworkLocation(const QString& computer, const QString& share)
{
    return QStringLiteral("\\\\") + computer + QLatin1Char('\\') + share;
}

frmNetwork::frmNetwork(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmNetwork"));
    SetBorderStyle(vbFixedDialog);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetClientSize(kNetworkWidth, kNetworkHeight);
    DrawTitleBand(this, QStringLiteral("Network"));

    txtMCN.setObjectName(QStringLiteral("txtMCN"));
    txtNSN.setObjectName(QStringLiteral("txtNSN"));
    Command1.setObjectName(QStringLiteral("Command1"));
    Command2.setObjectName(QStringLiteral("Command2"));
    MoveTwips(&Frame1, 0, 540, kNetworkWidth, 615);
    MoveTwips(&txtMCN, 120, 240, kNetworkWidth - 240, 285);
    MoveTwips(&Frame2, 0, 1200, kNetworkWidth, 615);
    MoveTwips(&txtNSN, 120, 240, kNetworkWidth - 240, 285);
    MoveTwips(&Command1, 0, 1860, 1035, 375);
    MoveTwips(&Command2, 1020, 1860, 1035, 375);
    Command1.setAutoDefault(false);
    Command2.setAutoDefault(false);
    Timer1.setInterval(2);

    connect(&Command1, &QPushButton::clicked, this, &frmNetwork::Command1_Click);
    connect(&Command2, &QPushButton::clicked, this, &frmNetwork::Command2_Click);
    connect(&Timer1, &ClockTimer::timeout, this, &frmNetwork::Timer1_Timer);
}

void frmNetwork::Form_Load()
{
    // Shown from its own loading, because ShowNetworkAfterLostConnection only loads the window and
    // sets its Tag.
    Show();
    const QString stored = GetSetting(gAppName, QStringLiteral("AL"), QStringLiteral("NP"), QString());
    if (stored.isEmpty())
        return;
    const NetworkLocationParts parts = SplitNetworkLocation(stored);
    txtMCN.setText(parts.computer);
    txtNSN.setText(parts.share);
    Timer1.setEnabled(true);
}

void frmNetwork::Timer1_Timer()
{
    // Stopped first, so the timer fires once for each load. The captions set below are more than
    // text: Command1_Click compares its own with "Quit" to choose its action.
    Timer1.setEnabled(false);
    if (Tag == QLatin1String("main")) {
        Command1.setText(QStringLiteral("Quit"));
        Command2.setText(QStringLiteral("ReConnect"));
    }
}

void frmNetwork::Command1_Click()
{
    if (Command1.text() == QLatin1String("Quit")) {
        ExitProgram(0);
        return;
    }
    if (!IsLoaded<frmSystem>() || FormInstance<frmSystem>().Tag != QLatin1String("1")) {
        ExitProgram(0);
        return;
    }
    Hide();
    // Cleared so that a later Cancel is not taken for one that belongs to the system window.
    FormInstance<frmSystem>().Tag.clear();
}

void frmNetwork::Command2_Click()
{
    // Both buttons are off while the location is looked up, so a second click cannot start another
    // search. The failure path turns them on again; on success the window is unloaded.
    Command1.setEnabled(false);
    Command2.setEnabled(false);
    // The boxes as typed; the resolver refuses ".." and empty parts, so only
    // a file inside the network root can be found.
    const QString location = JoinNetworkLocation(txtMCN.text(), txtNSN.text());
    const QString folder = DatabaseFolderOnDisk(location);
    if (folder.isEmpty() || !FileExists(folder + QLatin1Char('/') + MainDatabaseFileName())) {
        MsgBox(QStringLiteral("Your database could not be located.") + kNetworkCrLf + kNetworkCrLf +
                   QStringLiteral("Please verify you have the master computer turned on,") + kNetworkCrLf +
                   QStringLiteral("That all network cables are plugged in,") + kNetworkCrLf +
                   QStringLiteral("You have the proper Master Computer Name/IP,") + kNetworkCrLf +
                   QStringLiteral("You have created a share to use,") + kNetworkCrLf +
                   QStringLiteral("You are using the right Share Name") + kNetworkCrLf + kNetworkCrLf +
                   QStringLiteral("Please try again, or contact Technical Support for Assistance") + kNetworkCrLf +
                   SupportTelephoneNumber(),
               vbOKOnly, ProductName());
        Command1.setEnabled(true);
        Command2.setEnabled(true);
        return;
    }
    // UnloadAllForms takes this window down too, so after it only the static onStartOver is
    // touched. Everything that needs the boxes or the location has to come before it.
    gNetworkDbFolder = folder;
    SaveSetting(gAppName, QStringLiteral("AL"), QStringLiteral("NP"), ShareFolderText(location));
    CloseMainDatabase();
    UnloadAllForms();
    if (onStartOver)
        onStartOver();
}

void ShowNetworkAfterLostConnection()
{
    if (Form* main = FindLoadedForm(QStringLiteral("frmCMain"))) {
        main->setEnabled(false);
        main->Hide();
    }
    frmNetwork& dialog = FormInstance<frmNetwork>();
    // Set after loading has started Timer1 but before the event loop can deliver its tick, so
    // Timer1_Timer finds the Tag in place.
    dialog.Tag = QStringLiteral("main");
}

void InstallNetworkWatch(MainTimers* timers)
{
    if (timers)
        timers->onConnectionLost = ShowNetworkAfterLostConnection;
}
