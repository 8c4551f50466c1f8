/*
 * Starts the sibling records program on a patient and opens the connection to its database. The
 * caller's number is first reduced to a usable patient or 0, and with 0 the open claim and patient
 * windows are asked for one. The program comes from gEmrLaunchCommand when gEmrLaunchReady is set,
 * otherwise from the settings, and both ways end in one detached start. The database connection is
 * separate from this: it replaces gEmrConnection.
 */
#include "exchange/modPellorand.h"

#include "claims/entry/frmClaim.h"
#include "core/AppVersion.h"
#include "core/MainTimers.h"
#include "core/ProgramState.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "patients/frmPatients.h"
#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/sibling/SiblingDatabase.h"

#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString NumberText(double id)
{
    // The cast keeps every digit, where QString::number on a double would turn 1234567 into
    // "1.23457e+06". It needs an id that PellorandPatientOf has passed, which fits into 64 bits.
    return QString::number(qint64(id));
}

// The executable a program name stands for: a path as it is, a bare name
// along PATH; empty when there is no executable file.
QString ExecutableOf(const QString& program)
{
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

}  // namespace

QString PellorandProgramPath()
{
    const QString path =
        GetSetting(gAppName, kSiblingSettingsSection, QStringLiteral("Program"), QString()).trimmed();
    return path.isEmpty() ? QStringLiteral("/opt/kelm/bin/pellorand") : path;
}

// A refused number and "no patient" look the same to the caller: 12.5, -3 and 0 all give 0.
double PellorandPatientOf(double id)
{
    // Beyond 10^15 a number is written in exponent form, which is no patient.
    if (!std::isfinite(id) || id < 0 || id >= 1e15 || std::floor(id) != id)
        return 0;
    return id;
}

double PatientNumberOfText(const QString& text)
{
    return IsAllDigits(text) ? PellorandPatientOf(text.toDouble()) : 0;
}

std::optional<PellorandLaunch> SplitLaunchCommand(const QString& command)
{
    QStringList parts = QProcess::splitCommand(command);
    if (parts.isEmpty() || parts.front().isEmpty())
        return std::nullopt;
    PellorandLaunch launch;
    launch.program = parts.takeFirst();
    launch.arguments = parts;
    return launch;
}

void OpenPellorand(double& id)
{
    id = PellorandPatientOf(id);
    if (id <= 0) {
        id = 0;
        if (IsLoaded<frmClaim>())
            if (const double claim = PatientNumberOfText(FormInstance<frmClaim>().txtPatientID->Text()); claim > 0)
                id = claim;
        // Read after the claim window so that this number overwrites the claim's. A box that gives
        // 0 leaves it alone: claim 120 and an empty patient box start the program on 120.
        if (IsLoaded<frmPatients>())
            if (const double patient =
                    PatientNumberOfText(FormInstance<frmPatients>().txtFields[frmPatients::boxPatientID].Text());
                patient > 0)
                id = patient;
    }
    // Built only now, so that the messages name the patient really used, with [0] for none.
    const QString title = ProductName() + QStringLiteral(" [") + NumberText(id) + QLatin1Char(']');

    PellorandLaunch launch;
    if (gEmrLaunchReady) {
        // A launch command that cannot be split ends the attempt; there is no falling back to the
        // program path.
        const std::optional<PellorandLaunch> split = SplitLaunchCommand(gEmrLaunchCommand);
        if (!split) {
            MsgBox(QStringLiteral("Pellorand/EMR could not be started.") + kCrLf + kCrLf + gEmrLaunchCommand,
                   vbCritical, title);
            return;
        }
        launch = *split;
        launch.arguments << NumberText(id);
    } else {
        launch.program = PellorandProgramPath();
        // This test only chooses the "not installed" message. A file that exists but cannot be
        // executed passes here and is refused by ExecutableOf below.
        if (!QFileInfo::exists(launch.program)) {
            MsgBox(QStringLiteral("Pellorand/EMR is not installed.") + kCrLf + kCrLf +
                       QStringLiteral("To have it installed, please call Technical Support:") + kCrLf +
                       SupportTelephoneNumber(),
                   vbCritical, title);
            return;
        }
        if (id > 0)
            launch.arguments << NumberText(id);
    }
    const QString executable = ExecutableOf(launch.program);
    if (executable.isEmpty() || !Processes().startDetached(executable, launch.arguments))
        MsgBox(QStringLiteral("Pellorand/EMR could not be started.") + kCrLf + kCrLf + launch.program, vbCritical,
               title);
}

void ConnectPellorandDatabase()
{
    try {
        gEmrConnection.reset();
        // The lambda binds the reader to this program's section, so SiblingDbSettingsFrom supplies
        // just keys and defaults.
        gEmrConnection = ConnectSiblingDatabase(SiblingDbSettingsFrom([](const QString& key, const QString& def) {
            return GetSetting(gAppName, kSiblingSettingsSection, key, def);
        }));
    } catch (...) {
        // The exception ends here, so a caller learns of a failure only by testing gEmrConnection.
        gEmrConnection.reset();
    }
}

QPixmap PellorandPicture()
{
    // A small record card with a cross: the program's own sign for the records program.
    QPixmap picture(12, 12);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(0, 64, 128));
    p.setBrush(QColor(240, 248, 255));
    // The one-pixel outline reaches one pixel beyond the given size, so 11 by 11 frames the whole
    // 12 by 12 picture.
    p.drawRect(0, 0, 11, 11);
    p.fillRect(5, 2, 2, 8, QColor(200, 0, 0));
    p.fillRect(2, 5, 8, 2, QColor(200, 0, 0));
    return picture;
}
