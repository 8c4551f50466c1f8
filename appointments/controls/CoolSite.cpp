#include "appointments/controls/CoolSite.h"

#include "appointments/controls/SheetBooking.h"
#include "appointments/controls/SheetChooser.h"
#include "appointments/controls/SheetEditBox.h"
#include "appointments/controls/SheetEditing.h"
#include "appointments/controls/SheetMetrics.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "core/modSql.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

#include <QApplication>
#include <limits>

qint32 SitePatientID(double patientID)
{
    return patientID >= 1 && patientID <= double(std::numeric_limits<qint32>::max()) ? qint32(patientID) : 0;
}

CoolSite::CoolSite(QWidget* parent, const QString& name) : CoolSheet(parent, name) {}

CoolSheet::DaySelection CoolSite::SelectDay(const QDate& day) const
{
    // The staging table keeps the appointment's number as text of its own:
    // only the same text links, so "0012" is not appointment 12, and a row
    // without a number links nothing. The number's value, compared first,
    // lets each staging row of the site find its appointment by key instead
    // of pairing every appointment with every staging row.
    return {QStringLiteral("appointments, RealReqStage"),
            QStringLiteral("Where SiteID=? And AppDate=? And AppID = Val(ApptID & '') And CStr(AppID) = ApptID & ''"),
            {DoctorID(), day}};
}

void CoolSite::RaiseKeyDownApp(const AppItem& app, short& KeyCode, short& Shift)
{
    long appID = app.AppID;
    qint32 patientID = SitePatientID(app.PatientID);
    Q_EMIT KeyDownApp(appID, patientID, KeyCode, Shift);
}

void CoolSite::UserControl_DragDrop(QWidget* Source, float X, float Y)
{
    const bool lengthDrag = Source && Source->property("Tag").toString() == QLatin1String("!");
    // A provider's appointment would take the site as its provider and, with
    // no staging row naming it, leave every sheet at the next load.
    if (!lengthDrag && gDragDoctorID != DoctorID()) {
        MsgBox(QStringLiteral("Only this site's appointments can be moved onto its sheet."), vbExclamation,
               QStringLiteral("Move Appointment"));
        return;
    }
    CoolSheet::UserControl_DragDrop(Source, X, Y);
}

void CoolSite::EditingFinish()
{
    const QString typed = txtEditPatientID->Text();
    if (bEditing && !typed.isEmpty() && IsAllDigits(typed) && !TypedPatientID(typed)) {
        MsgBox(QStringLiteral("Invalid Patient ID."), vbExclamation, QStringLiteral("Not Found"));
        if (txtEditPatientID->isVisible() && isAncestorOf(QApplication::focusWidget()))
            txtEditPatientID->setFocus();
        txtEditPatientID->SelectAll();
        return;
    }
    CoolSheet::EditingFinish();
}

void CoolSite::LookupByName()
{
    const TypedNameParts parts = SplitTypedName(txtEditPatientName->Text());
    const QString where = TypedNameCondition(parts);
    const QVariantList patterns{TypedNamePattern(parts.first), TypedNamePattern(parts.last)};
    QString details = QStringLiteral("LookupByName\r\n") + where;
    try {
        if (!gMainDb)
            RaiseError(dao::errObjectInvalid, QStringLiteral("Object invalid or no longer set."),
                       QStringLiteral("LookupByName"));
        const std::shared_ptr<dao::Database> db = gMainDb;
        const long count = TypedNameMatches(*db, parts);

        if (count == 0) {
            if (!AskYesNo(QStringLiteral("Patient not found in the database.\r\nIs this a new patient?")))
                return;
            // The typed name without a patient; the register is not touched.
            txtEditPatientID->SetText(QString());
            EditingFinish();
            return;
        }
        if (count == 1) {
            auto found = db->OpenRecordset(
                QStringLiteral("Select PatientID From patients Where FName Like ? And LName Like ? Order By PatientID"),
                patterns, dao::dbOpenForwardOnly);
            if (found->EOF_())
                return;  // gone since the count
            txtEditPatientID->SetText(QString::number(NullToLong(found->Fields(0))));
            found->Close();
            if (LookupByPatientID())
                EditingFinish();
            return;
        }

        const long appID = lEditAppID;
        const ChosenPatient chosen = ChoosePatient(parts, where);
        const QString& patientName = chosen.PatientName;
        if (chosen.PatientID == 0 || appID == 0)
            return;  // the edit stays open for another name
        const qint32 patientID = SitePatientID(chosen.PatientID);
        if (patientID == 0) {
            MsgBox(QStringLiteral("Invalid Patient ID."), vbExclamation, QStringLiteral("Not Found"));
            return;
        }
        details = QStringLiteral("LookupByName\r\nUpdate appointments Set PatientID=") + QString::number(patientID) +
                  QStringLiteral(",PatientName='") + QuoteSql(patientName) + QStringLiteral("' Where AppID=") +
                  QString::number(appID);
        db->Execute(QStringLiteral("Update appointments Set PatientID=?,PatientName=? Where AppID=?"),
                    QVariantList{patientID, patientName, qlonglong(appID)}, dao::dbFailOnError);
        // The chosen patient replaces what was typed; the reload shows it.
        EditingCancel();
        LoadDay(0);
    } catch (const AppError& e) {
        ReportError(e, details);
    }
}
