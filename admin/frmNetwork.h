#pragma once
// The network location dialog: the master computer's name and the share that
// holds "medical.mdb". OK stores the location (settings AL/NP) once the file
// is found there, then closes every window and starts the program over.
//
// Opened three ways, each with its own Cancel: by start-up when no usable
// location exists (Cancel ends the program), by the network watch after the
// connection was lost (Tag "main": "Quit" ends, "ReConnect" tries again) and
// by the system functions window, whose Tag "1" makes Cancel only hide it.
#include "core/controls/Form.h"
#include "platform/Clock.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <functional>

class MainTimers;

class frmNetwork : public Form {
    Q_OBJECT
public:
    explicit frmNetwork(QWidget* parent = nullptr);

    // "main" in reconnect mode; read when Timer1 fires, after the opener set it.
    QString Tag;

    QGroupBox Frame1{QStringLiteral("Master Computer Name"), this};
    QLineEdit txtMCN{&Frame1};
    QGroupBox Frame2{QStringLiteral("Network Share Name"), this};
    QLineEdit txtNSN{&Frame2};
    QPushButton Command1{QStringLiteral("Cancel"), this};
    QPushButton Command2{QStringLiteral("OK"), this};
    ClockTimer Timer1{this};

    void Command1_Click();
    void Command2_Click();
    void Timer1_Timer();

    // Starts the program over once OK stored the location: start-up, which
    // the program's shell gives; while it is empty nothing starts.
    static std::function<void()> onStartOver;

protected:
    void Form_Load() override;
};

// The boxes for a stored location "\\computer\share…": the text after "\\",
// trimmed, split at its first "\"; without one it is all the computer's.
struct NetworkLocationParts {
    QString computer;
    QString share;
};
NetworkLocationParts SplitNetworkLocation(const QString& stored);
// "\\" + computer + "\" + share, the form the settings keep.
QString JoinNetworkLocation(const QString& computer, const QString& share);

// After the lost-connection message: the main window is disabled and hidden
// and the dialog opens in reconnect mode.
void ShowNetworkAfterLostConnection();
// Start-up's wiring of the network watch to the dialog.
void InstallNetworkWatch(MainTimers* timers);
