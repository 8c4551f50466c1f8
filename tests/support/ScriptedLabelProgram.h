#pragma once
// A label program for tests: installs itself as the back-end, plays a program
// that may be running, may be started, answers status requests from a script,
// and records the conversation in order:
//   "Launch <path>", "Link <application>|<topic>" (each link made),
//   "Execute <command>", "Request <item>", "Unlink".
// Times come from the clock in force, so a start-up delay is passed by
// advancing a ManualClock (the link's own waits do that).
#include "platform/labelprog/LabelProgram.h"

#include <QStringList>
#include <deque>
#include <functional>

class ScriptedLabelProgram final : public LabelProgram {
public:
    ScriptedLabelProgram();    // installs itself
    ~ScriptedLabelProgram() override;

    // The application name the program answers to ("DYMO" or "EZLABEL").
    QString application = QStringLiteral("DYMO");
    bool running = false;      // the program runs already
    bool startable = true;     // launch starts it
    qint64 startupMs = 0;      // after launch, it answers links once this much time has passed
    // Replies to "Status", taken in order; once used up, defaultStatus.
    std::deque<QString> statusReplies;
    QString defaultStatus = QStringLiteral("Ready");
    // Returning false refuses a command (error 285).
    std::function<bool(const QString& command)> accepts;

    QStringList conversation;
    int connectAttempts = 0;
    // The commands executed, without the other entries.
    QStringList commands() const;

    bool connect(const QString& application, const QString& topic) override;
    bool isConnected() const override { return m_linked && !m_exited; }
    void disconnect() override;
    bool launch(const QString& programPath) override;

protected:
    void execute(const QString& command) override;
    QString request(const QString& item) override;

private:
    bool answers() const;
    bool m_linked = false;
    bool m_exited = false;   // the program ended; the link is dead until unlinked
    bool m_launched = false;
    qint64 m_upAt = 0;
};
