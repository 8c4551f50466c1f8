#pragma once
// The main window's periodic work: the automatic claim split, the watch over a
// database in the network folder, the daily unattended health-card validation
// run, the health-card service's polling and time-out, the HL7 claim
// completion and the pick-up of the sibling records program's launch command.
//
// Every timer runs on the clock seam. The work itself lives with its own
// windows and is reached through the hooks below, which they set at start-up;
// a hook left empty (as in most tests) makes the tick do nothing.
#include "platform/Clock.h"

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

// True only while the overnight run calls the validation window's start button.
extern bool gAutoOBEC;
// A request to the health-card service waits for its answer.
extern bool gHCVWaiting;
// The sibling records program's launch command, once one was found.
extern QString gEmrLaunchCommand;

class MainTimers : public QObject {
    Q_OBJECT
public:
    // Sets every timer as the main window's loading leaves it: the always-on
    // timers run, the network watch runs in network mode, and the overnight
    // run is armed when Options/AutoOBEC is "1" and it is not yet past 15:59.
    explicit MainTimers(QObject* parent = nullptr);

    ClockTimer AutoSplit1;   // 60 s
    ClockTimer tmrNetwork;   // 30 s
    ClockTimer tmrOBEC;      // 10 s
    ClockTimer tmrOBEC2;     // 10 s
    ClockTimer tmrHCV;       // 1 s
    ClockTimer tmrHCVWait;   // 65 s, enabled by the service's request writer
    ClockTimer tmrHL7AutoC;  // 60 s, enabled when the HL7 interface starts
    ClockTimer tmrPellorax;  // 30 s

    void AutoSplit1_Timer();
    void tmrNetwork_Timer();
    void tmrOBEC_Timer();
    void tmrOBEC2_Timer();
    void tmrHCV_Timer();
    void tmrHCVWait_Timer();
    void tmrHL7AutoC_Timer();
    void tmrPellorax_Timer();

    // --- the work, set by its owners -----------------------------------------
    // The automatic claim split.
    std::function<void()> onAutoSplit;
    // Reads the local health-card service's responses.
    std::function<void()> onReadHcvResponses;
    // Completes the claims the HL7 feed created.
    std::function<void()> onCompleteHl7Claims;
    // Whether the validation window is open (a run by hand or one in progress).
    std::function<bool()> onValidationWindowVisible;
    // Runs the validation window for one provider with gAutoOBEC set: its first
    // tab, the last date, the provider, then its start button.
    std::function<void(const QString& doctorId, const QString& lastDate)> onRunValidation;
    // After the lost-connection message: hide the main window and open the
    // network location dialog.
    std::function<void()> onConnectionLost;

private:
    QString m_lastDay;         // the day tmrOBEC2 last saw, "yyyymmdd"
    QDate m_validationDay;     // the day m_validatedToday belongs to
    QSet<QString> m_validatedToday;
    bool m_validating = false;
};
