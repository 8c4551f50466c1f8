/*
 * Refuses an action on an appointment that has a row in the table realreqstage, adds a line about
 * the attempt to a log file and tells the user. A database without that table refuses nothing, and
 * the guard checks for the table first because its query needs it. A log that cannot be written is
 * reported but does not lift the refusal.
 */
#include "exchange/modOVComm.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/OwnerFiles.h"
#include "platform/db/Dao.h"

#include <QFile>

namespace {

const QString kStageTable = QStringLiteral("realreqstage");

QString CancelLogPath()
{
    return GetAppPath() + QStringLiteral("CancelLog.txt");
}

}  // namespace

bool HasRequisitionStage()
{
    // Raises an error instead of returning false, which the guard would take as permission.
    if (!gMainDb)
        RaiseError(3420, QStringLiteral("Object invalid or no longer set."), QStringLiteral("HasRequisitionStage"));
    for (const dao::TableDef& table : gMainDb->TableDefs())
        if (table.Name.toLower() == kStageTable)
            return true;
    return false;
}

void WriteCancelLog(const QString& text)
{
    const QDateTime now = Now();
    const QString sep = SystemDateSeparator();
    const QString day = now.date().toString(QStringLiteral("yyyy")) + sep + now.date().toString(QStringLiteral("MM")) +
                        sep + now.date().toString(QStringLiteral("dd"));
    const QString line = QLatin1Char('"') + day + QLatin1Char(' ') + now.time().toString(QStringLiteral("HHmmss")) +
                         QStringLiteral(" ----- ") + text + QStringLiteral("\"\r\n");
    QFile file(CancelLogPath());
    if (!ownerfiles::OpenOwnerFile(file, QIODevice::WriteOnly | QIODevice::Append))
        RaiseError(75, QStringLiteral("Path/File access error"), QStringLiteral("WriteCancelLog"));
    const QByteArray bytes = line.toLatin1();
    if (file.write(bytes) != bytes.size())
        RaiseError(57, QStringLiteral("Device I/O error"), QStringLiteral("WriteCancelLog"));
    // Closing flushes what Qt still buffers, so a write error may show only here.
    file.close();
    if (file.error() != QFileDevice::NoError)
        RaiseError(57, QStringLiteral("Device I/O error"), QStringLiteral("WriteCancelLog"));
}

// True means the caller must drop the action. User name, actionText and number are joined without
// blanks, so actionText has to bring its own.
bool RequisitionGuardRefuses(long appID, const QString& actionText)
{
    if (!HasRequisitionStage())
        return false;
    const QString id = QString::number(appID);
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From realreqstage Where apptid=?"), QVariantList{id},
                                         dao::dbOpenForwardOnly);
        if (rs->EOF_())
            return false;
    }
    try {
        WriteCancelLog(GetNetworkUserName() + actionText + id);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("WriteCancelLog\r\n") + CancelLogPath());
    }
    MsgBox(QStringLiteral("Unauthorized Access, Appointments made in Ostraval are read only."), vbCritical | vbOKOnly);
    return true;
}
