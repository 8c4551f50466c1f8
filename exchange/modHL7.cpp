/*
 * Writes outgoing HL7 messages as files and starts or resets the link to the HL7 service.
 * WritePatientHL7 and WriteAppointmentHL7 do nothing unless gHL7On is set; otherwise they call
 * WriteHL7Message, which looks up the patient, fills an HL7MessageParts and has WriteOutboundFile
 * store the text under a name based on the time. StartHL7 sets gHL7On before it tries the port, so
 * files are written even when the listener fails. The last second used for a name is remembered
 * between messages and keeps their names apart until ResetHL7Interface forgets it.
 */
#include "exchange/modHL7.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/RandomData.h"
#include "core/controls/KeyMapping.h"
#include "core/MainTimers.h"
#include "core/MainWindowLink.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "core/ProgramState.h"
#include "platform/PeerUser.h"
#include "exchange/HL7Rules.h"
#include "exchange/HL7ServiceLink.h"
#include "patients/PatientSave.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/OwnerFiles.h"
#include "platform/db/Dao.h"

#include <QDir>
#include <QFile>

// Kept as text, even when it is no valid port, so that StartHL7 can quote the setting in its
// message.
QString gListenPort;
long gLastItemCount = 0;

namespace {

// Used when the setting is empty. A setting that is filled but invalid is reported, not replaced
// by this.
constexpr quint16 kDefaultPort = 13666;
// VB's "Path/File access error".
constexpr long kFileAccessError = 75;

// The second the last message of this run was named after.
QDateTime& LastMessageSecond()
{
    // Starts as an invalid QDateTime, which means no message has been written yet. Callers assign
    // through the returned reference.
    static QDateTime second;
    return second;
}

// A failing step is abandoned where it threw, and what it had done by then stays done. Exceptions
// not derived from std::exception still get through.
template <class Step>
void SkipOnFailure(Step&& step)
{
    try {
        step();
    } catch (const std::exception&) {
    }
}

// The port of HL7/Port; nullopt when it is no port.
std::optional<quint16> ListenPortNumber(const QString& text)
{
    bool ok = false;
    // Parsed as int so the range is tested before narrowing: 70000 cast straight to quint16 would
    // wrap to port 4464.
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

QString OutboundFolder()
{
    // No separator is added, so the path relies on GetAppPath ending with one.
    return GetAppPath() + QStringLiteral("HL7Outbound");
}

// Writes the message under a name the service's pattern skips, then gives it
// the first free name from the next second this run has not used; raises
// AppError when it cannot.
void WriteOutboundFile(const QString& text)
{
    const QString folder = OutboundFolder();
    QDateTime second = Now();
    // Names count whole seconds, so the milliseconds must go before the comparison. With 10:00:05
    // used last and the clock at 10:00:05.7, the cut makes the two equal and the message moves on
    // to 10:00:06. A clock set back is handled the same way.
    second.setTime(QTime(second.time().hour(), second.time().minute(), second.time().second()));
    if (LastMessageSecond().isValid() && second <= LastMessageSecond())
        second = LastMessageSecond().addSecs(1);

    // The temporary file lies in the target folder, so the later rename stays within one
    // directory. Its name keeps the first second tried, even if the loop below moves on.
    const QString temporary = folder + QStringLiteral("/.") + HL7OutboundFileName(second) + QStringLiteral(".part");
    // RaiseError throws, so no code after a call to fail runs.
    const auto fail = [&](const QString& what) {
        QFile::remove(temporary);
        RaiseError(kFileAccessError, what, QStringLiteral("WriteHL7Message"));
    };
    {
        QFile file(temporary);
        // The service may run under an account of the folder's group.
        if (!ownerfiles::OpenHandedFile(file, QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("Could not write \"%1\": %2").arg(temporary, file.errorString()));
        const QByteArray bytes = TextToCp1252(text) + "\r\n";
        // The flush is checked too, because a full disk may show only when buffered bytes are
        // written out.
        if (file.write(bytes) != bytes.size() || !file.flush())
            fail(QStringLiteral("Could not write \"%1\": %2").arg(temporary, file.errorString()));
        file.close();
    }
    // Tries up to an hour of names, one second at a time: if 10:00:06 is taken, 10:00:07 is next.
    for (int tries = 0; tries < 3600; ++tries, second = second.addSecs(1)) {
        const QString name = folder + QLatin1Char('/') + HL7OutboundFileName(second);
        if (QFile::exists(name))
            continue;
        // A rename never replaces a file here, so a message never overwrites another.
        if (QFile::rename(temporary, name)) {
            // Recorded only after the rename worked, so a failed message uses up no second.
            LastMessageSecond() = second;
            return;
        }
        // If the name exists now, another writer took it between the check and the rename, and the
        // next second is tried. Otherwise the rename itself failed, and trying more names would
        // not help.
        if (!QFile::exists(name))
            fail(QStringLiteral("Could not rename \"%1\" to \"%2\".").arg(temporary, name));
    }
    fail(QStringLiteral("No free message name in \"%1\".").arg(folder));
}

}  // namespace

// --- the interface ------------------------------------------------------------------------------

void StartHL7()
{
    SkipOnFailure([] {
        gStatusText += QStringLiteral(" |HL7^Started|");
        if (MainWindowLink* main = LoadedMainWindow())
            main->ShowStatusText(gStatusText);
    });
    // Set outside the skipped steps and before the listener, so neither a failed status text nor a
    // bad port keeps messages from being written.
    gHL7On = true;
    SkipOnFailure([] {
        MainWindowLink* main = LoadedMainWindow();
        MainTimers* timers = main ? main->Timers() : nullptr;
        if (!timers)
            return;
        // The callback is in place before the timer is enabled, so the first tick finds it.
        // Without a main window or timers, only this step ends.
        timers->onCompleteHl7Claims = CompleteHl7Claims;
        timers->tmrHL7AutoC.setEnabled(true);
    });
    HL7ServiceLink& link = HL7Link();
    // A listener left from an earlier start is closed first, so that its port is free for Listen
    // below.
    SkipOnFailure([&] { link.CloseListener(); });
    SkipOnFailure([&] {
        // The user and idle limit are set before the listener opens. An idle setting that is empty
        // or no number is passed as 0.
        link.SetServiceUser(UserIdOf(GetSetting(AppName(), QStringLiteral("HL7"), QStringLiteral("ServiceUser"))));
        link.SetIdleSeconds(
            GetSetting(AppName(), QStringLiteral("HL7"), QStringLiteral("IdleSeconds")).trimmed().toInt());
    });
    // Declared outside the step: if reading the setting throws, it stays nullopt and the start
    // ends in the message below.
    std::optional<quint16> port;
    SkipOnFailure([&] {
        gListenPort = GetSetting(AppName(), QStringLiteral("HL7"), QStringLiteral("Port"), QString()).trimmed();
        if (gListenPort.isEmpty())
            gListenPort = QString::number(kDefaultPort);
        port = ListenPortNumber(gListenPort);
    });
    QString reason;
    if (!port)
        reason = QStringLiteral("\"%1\" (setting HL7/Port) is not a port number from 1 to 65535.").arg(gListenPort);
    else if (!link.Listen(*port, &reason))
        reason = QStringLiteral("Port %1: %2").arg(gListenPort, reason);
    else
        return;
    SkipOnFailure([&] {
        MsgBox(QStringLiteral("The HL7 service cannot connect to Corvantile.\r\n\r\n") + reason +
                   QStringLiteral("\r\n\r\nHL7 messages are still written to the HL7Outbound folder."),
               vbExclamation, QStringLiteral("HL7"));
    });
}

void SendToHL7Service(const QString& text)
{
    SkipOnFailure([&] { HL7Link().Send(TextToCp1252(text)); });
}

void ResetHL7Interface()
{
    HL7Link().CloseAll();
    // With the last second forgotten, naming starts from the clock again. Files already in the
    // folder are still passed over by the exists check.
    LastMessageSecond() = QDateTime();
    gLastItemCount = 0;
    gListenPort.clear();
}

// --- outbound messages -------------------------------------------------------------------------

void WriteHL7Message(double& patientID, const QString& messageType, const QString& patientText,
                     const QString& eventText, const QString& extraText, QString& timeText,
                     const QString& orderText)
{
    try {
        if (!gMainDb)
            RaiseError(dao::errNoCurrentRecord, QStringLiteral("The database is not open."),
                       QStringLiteral("WriteHL7Message"));
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select FacilityNum, HL7PatID From patients Where PatientID=?"),
                                         QVariantList{patientID}, dao::dbOpenForwardOnly);
        // 0 is an appointment booked by name only: no row, no identifiers of its own.
        if (rs->EOF_() && patientID != 0)
            RaiseError(dao::errNoCurrentRecord,
                       QStringLiteral("There is no patient with the ID %1.").arg(PatientIDText(patientID)),
                       QStringLiteral("WriteHL7Message"));
        HL7MessageParts parts;
        QString hl7PatID;
        // For ID 0 without a row, the facility number and the stored HL7 identifier stay empty.
        if (!rs->EOF_()) {
            parts.facilityNum = FieldText(rs->Fields(0));
            hl7PatID = FieldText(rs->Fields(1));
        }
        rs->Close();

        std::optional<QString> outside;
        // Taken before the 777 rule, so the outside identifier is built from the ID the caller
        // passed.
        if (GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("HL7AlphaPat"), QString()) ==
            QLatin1String("1"))
            outside = OutsidePatientID(hl7PatID, PatientIDText(patientID));
        patientID = Apply777Rule(patientID);
        const QString idText = PatientIDText(patientID);

        // Must come before timeText is overwritten, because the control identifier is made from
        // the caller's value. It uses the number even when an outside identifier goes into the
        // patient field.
        parts.controlID = MakeHL7ControlID(idText, timeText);
        parts.timeStamp = HL7MessageTimeStamp(Now());
        timeText = parts.timeStamp;
        parts.messageType = messageType;
        parts.patientID = outside ? *outside : idText;
        parts.patientText = patientText;
        parts.eventText = eventText;
        parts.orderText = orderText;
        parts.extraText = extraText;
        WriteOutboundFile(HL7MessageText(parts));
    } catch (const AppError& e) {
        // The failure ends here: callers get no sign of it, and patientID or timeText may already
        // have been changed.
        ReportError(e, QStringLiteral("Failed to Create a HL7 Message") + e.description());
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("Failed to Create a HL7 Message") + QString::fromLocal8Bit(e.what()));
    }
}

void WritePatientHL7(double patientID, const QStringList& boxes)
{
    if (!gHL7On)
        return;
    // WriteHL7Message writes back to the time and the ID. Both are local here, so the saved
    // patient's ID is untouched in the caller.
    QString timeText = HL7TimeStamp(Now());
    WriteHL7Message(patientID, QStringLiteral("BAR"), PatientHL7Fields(boxes), QString(), QString(), timeText,
                    PatientHL7OrderFields(boxes));
}

void WriteAppointmentHL7(const std::optional<AppointmentHL7>& message)
{
    if (!gHL7On || !message)
        return;
    // Copied because WriteHL7Message changes both values and the message is const.
    double patientID = message->PatientID;
    QString timeText = message->TimeStamp;
    WriteHL7Message(patientID, message->MessageType, message->PatientFields, message->EventFields,
                    message->ExtraSegments, timeText, message->OrderFields);
}

void WriteAppointmentHL7Pair(const std::optional<AppointmentHL7>& before, const std::optional<AppointmentHL7>& after)
{
    // WriteAppointmentHL7 tests this as well, but without the test here a change would still wait
    // two seconds while the interface is off.
    if (!gHL7On)
        return;
    WriteAppointmentHL7(before);
    if (before && after)
        PauseSeconds(2);
    WriteAppointmentHL7(after);
}
