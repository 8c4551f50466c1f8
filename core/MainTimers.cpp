/*
 * Runs the program's periodic work from eight timers, each calling a hook or doing a small check
 * itself. The constructor connects every handler through one filter that skips ticks during
 * database file work, then sets intervals and starting states. Two timers cooperate on the daily
 * validation: tmrOBEC does the run and switches itself off, and tmrOBEC2 switches it on again when
 * the date changes. Handlers that open message boxes change their state first, because events keep
 * running while a box is open.
 */
#include "core/MainTimers.h"

#include "core/AppVersion.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/ProgramState.h"
#include "core/RandomData.h"
#include "core/modDatabase.h"
#include "core/modNorv.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

#include <exception>

bool gAutoOBEC = false;
bool gHCVWaiting = false;
QString gEmrLaunchCommand;

namespace {

// A missing setting comes back empty, which callers comparing with "1" read as off.
QString OptionSetting(const QString& key)
{
    return GetSetting(gAppName, QStringLiteral("Options"), key, QString());
}

bool AutoValidationOn() { return OptionSetting(QStringLiteral("AutoOBEC")) == QLatin1String("1"); }

// A timer handler runs from the event loop: nothing may escape it.
template <class Work>
void Guarded(const QString& context, Work&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        ReportError(e, context);
    }
}

void Arm(ClockTimer& timer, int intervalMs, bool enabled)
{
    timer.setInterval(intervalMs);
    timer.setEnabled(enabled);
}

}  // namespace

MainTimers::MainTimers(QObject* parent) : QObject(parent)
{
    // While the database file is closed or renamed for file work, no timer
    // touches it; the network watch would take a rename for a lost connection.
    auto unlessFileWork = [this](void (MainTimers::*handler)()) {
        // The flag is read at each tick, not when connecting, so a skipped tick is simply dropped
        // and the timer keeps running.
        return [this, handler] {
            if (!gDatabaseFileWork)
                (this->*handler)();
        };
    };
    connect(&AutoSplit1, &ClockTimer::timeout, this, unlessFileWork(&MainTimers::AutoSplit1_Timer));
    connect(&tmrNetwork, &ClockTimer::timeout, this, unlessFileWork(&MainTimers::tmrNetwork_Timer));
    connect(&tmrOBEC, &ClockTimer::timeout, this, unlessFileWork(&MainTimers::tmrOBEC_Timer));
    connect(&tmrOBEC2, &ClockTimer::timeout, this, unlessFileWork(&MainTimers::tmrOBEC2_Timer));
    connect(&tmrHCV, &ClockTimer::timeout, this, unlessFileWork(&MainTimers::tmrHCV_Timer));
    connect(&tmrHCVWait, &ClockTimer::timeout, this, unlessFileWork(&MainTimers::tmrHCVWait_Timer));
    connect(&tmrHL7AutoC, &ClockTimer::timeout, this, unlessFileWork(&MainTimers::tmrHL7AutoC_Timer));
    connect(&tmrPellorax, &ClockTimer::timeout, this, unlessFileWork(&MainTimers::tmrPellorax_Timer));

    Arm(AutoSplit1, 60000, true);
    Arm(tmrNetwork, 30000, gNetworkMode);
    // Hour 15 lasts until 15:59, so a start at 15:20 still gets today's run, while a start at
    // 16:00 waits for tmrOBEC2 to see the next day.
    Arm(tmrOBEC, 10000, AutoValidationOn() && Now().time().hour() <= 15);
    Arm(tmrOBEC2, 10000, true);
    Arm(tmrHCV, 1000, true);
    Arm(tmrHCVWait, 65000, false);
    Arm(tmrHL7AutoC, 60000, false);
    Arm(tmrPellorax, 30000, true);
}

void MainTimers::AutoSplit1_Timer()
{
    Guarded(QStringLiteral("AutoSplit"), [&] {
        // Read at every tick, so a changed option takes effect within a minute without a restart.
        if (OptionSetting(QStringLiteral("AutoSplit")) == QLatin1String("1") && onAutoSplit)
            onAutoSplit();
    });
}

void MainTimers::tmrNetwork_Timer()
{
    if (!gNetworkMode) {
        tmrNetwork.setEnabled(false);
        return;
    }
    if (FileExists(gNetworkDbFolder + QLatin1Char('/') + MainDatabaseFileName()))
        return;
    // Off before the message, or further ticks would stack up more boxes while the first is open.
    // This handler does not switch it on again.
    tmrNetwork.setEnabled(false);
    Guarded(QStringLiteral("Network"), [&] {
        MsgBox(QStringLiteral("Connection was lost to your database.\r\nPlease check your network connections."),
               vbOKOnly, ProductName());
        if (onConnectionLost)
            onConnectionLost();
    });
}

void MainTimers::tmrOBEC_Timer()
{
    // The run waits between providers with events running, so this timer
    // ticks inside it; one run at a time.
    if (m_validating || !onRunValidation)
        return;
    const QTime time = Now().time();
    // Accepts 15:30:00 to 15:35:59. With a tick every ten seconds, a failed run gets several more
    // tries before the window closes.
    if (time.hour() != 15 || time.minute() < 30 || time.minute() > 35)
        return;
    if (onValidationWindowVisible && onValidationWindowVisible())
        return;

    m_validating = true;
    const QDate today = Today();
    if (m_validationDay != today) {
        m_validationDay = today;
        m_validatedToday.clear();
    }
    try {
        // A list such as "12, 15,,20" gives 12, 15 and 20: entries are trimmed and empty ones
        // skipped, including the single empty entry of an unset option.
        const QStringList doctors = OptionSetting(QStringLiteral("OBECDoc")).split(QLatin1Char(','));
        for (const QString& entry : doctors) {
            const QString doctorId = entry.trimmed();
            // A provider done before an error earlier today is not validated twice.
            if (doctorId.isEmpty() || m_validatedToday.contains(doctorId))
                continue;
            // Raised into the catch below, so a closed database leaves the timer on and the
            // remaining providers for the next tick.
            if (!gMainDb)
                RaiseError(dao::errObjectInvalid, QStringLiteral("The database is not open."));
            auto rs = gMainDb->OpenRecordset(
                QStringLiteral("Select * from Doctors where DoctorID = '") + QuoteSql(doctorId) + QLatin1Char('\''),
                dao::dbOpenForwardOnly);
            const bool exists = !rs->EOF_();
            rs->Close();
            if (exists) {
                gAutoOBEC = true;
                // The last date passed is tomorrow. If this call throws, the provider is not yet
                // in m_validatedToday and is tried again.
                onRunValidation(doctorId, DateText(today.addDays(1)));
                gAutoOBEC = false;
            }
            // Unknown providers are recorded too, which saves looking them up on a retry; they get
            // no pause.
            m_validatedToday.insert(doctorId);
            if (exists)
                PauseSeconds(5);
        }
        // Reached only when the whole list went through without an error; the timer then rests
        // until the date changes.
        tmrOBEC.setEnabled(false);
    } catch (...) {
        // Tried again at the next tick inside the time window.
        gAutoOBEC = false;
    }
    // Reached after success and failure alike, since the catch above lets nothing through;
    // otherwise no later run could start.
    m_validating = false;
}

void MainTimers::tmrOBEC2_Timer()
{
    Guarded(QStringLiteral("OBEC"), [&] {
        const QString today = Today().toString(QStringLiteral("yyyyMMdd"));
        // The first tick has no earlier day and only records one. Later, a change such as
        // "20240131" to "20240201" switches the run on, if the option is set.
        if (!m_lastDay.isEmpty() && m_lastDay != today && AutoValidationOn())
            tmrOBEC.setEnabled(true);
        m_lastDay = today;
    });
}

void MainTimers::tmrHCV_Timer()
{
    if (!gTcpFlags[1] || !onReadHcvResponses)
        return;
    Guarded(QStringLiteral("HCV"), [&] { onReadHcvResponses(); });
}

void MainTimers::tmrHCVWait_Timer()
{
    tmrHCVWait.setEnabled(false);
    // The timer and flag are cleared before the box opens, so a request made while it is showing
    // can set them again without being wiped afterwards.
    const bool waiting = gHCVWaiting;
    gHCVWaiting = false;
    if (waiting)
        MsgBox(QStringLiteral("An Error occured with your HCV service. Please call technical support."), vbCritical,
               ProductName());
}

void MainTimers::tmrHL7AutoC_Timer()
{
    if (onCompleteHl7Claims)
        Guarded(QStringLiteral("HL7"), [&] { onCompleteHl7Claims(); });
}

void MainTimers::tmrPellorax_Timer()
{
    // The tick after the command was found, by this handler or elsewhere, ends the polling.
    if (gEmrLaunchReady) {
        tmrPellorax.setEnabled(false);
        return;
    }
    Guarded(QStringLiteral("Pellorand"), [&] {
        const QString command = GetSetting(gAppName, QStringLiteral("pellorand"), QStringLiteral("cmd"),
                                           QStringLiteral("!"));
        // "!" is the default for a missing setting, so even an empty stored command counts as
        // found.
        if (command != QLatin1String("!")) {
            gEmrLaunchReady = true;
            gEmrLaunchCommand = command;
        }
    });
}
