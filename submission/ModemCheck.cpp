/*
 * Asks one serial port whether a modem answers and tells the user the outcome. CheckModemPort
 * opens a ModemLine of its own, sends the command, polls for the reply and closes the port on
 * success, on silence and on error alike. An AppError raised by the line becomes a message, so the
 * caller sees false for it as for no answer.
 */
#include "submission/ModemCheck.h"

#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/PrinterPort.h"
#include "platform/serial/ModemLine.h"
#include "submission/frmEDT.h"

namespace {

const QString kTitle = QStringLiteral("Modem Check");
constexpr long kAnswerSeconds = 3;

}  // namespace

bool CheckModemPort(const QString& port, const QString& lineSettings)
{
    // A session under way ends the check before the port is touched, and without a message.
    if (ModemSessionBusy())
        return false;
    const int number = LeadingPortNumber(port);
    const QString name = QStringLiteral("COM") + QString::number(number);
    ModemLine line;
    line.setDeviceResolver(ModemPortDevice);
    try {
        line.setPortNumber(number);
        line.setSettings(lineSettings.trimmed().isEmpty() ? QStringLiteral("57600,n,8,1") : lineSettings);
        line.setPortOpen(true);
        line.output(QStringLiteral("AT\r"));
        line.waitUntilSent();
        QString answer;
        const qint64 start = TickCount();
        // Whole seconds are compared: 3999 ms counts as 3 and polls on, 4000 ms ends the wait.
        while ((TickCount() - start) / 1000 <= kAnswerSeconds) {
            IdleWait(50);
            // The reply may arrive in pieces, "O" and then "K", so the search runs over all
            // received so far.
            answer += line.input();
            if (answer.contains(QLatin1String("OK"), Qt::CaseInsensitive)) {
                line.setPortOpen(false);
                MsgBox(QStringLiteral("The modem on ") + name + QStringLiteral(" answered."), vbInformation, kTitle);
                return true;
            }
        }
        line.setPortOpen(false);
        MsgBox(QStringLiteral("There is no answer from a modem on ") + name + QStringLiteral(".") + QStringLiteral("\r\n\r\n") +
                   QStringLiteral("Please make sure that the modem is on and connected to this port."),
               vbExclamation, kTitle);
    } catch (const AppError& e) {
        line.setPortOpen(false);
        MsgBox(name + QStringLiteral(" cannot be used: ") + e.description(), vbExclamation, kTitle);
    }
    return false;
}
