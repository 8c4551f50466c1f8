// Booking a typed name: the patients whose names begin with the typed parts,
// a new patient when there is none, the chooser otherwise, the same-day
// warning, the link of the stored appointment to the patient, and its details.
#include "appointments/controls/CoolSheet.h"

#include "appointments/controls/SheetBooking.h"
#include "appointments/controls/SheetChooser.h"
#include "appointments/controls/SheetEditBox.h"
#include "appointments/controls/SheetEditing.h"
#include "appointments/controls/SheetStore.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/ProgramState.h"
#include "core/controls/Form.h"
#include "core/modDatabase.h"
#include "core/modSql.h"
#include "exchange/AppointmentHL7.h"
#include "exchange/modHL7.h"
#include "patients/frmPatientList.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"

namespace {

QString TextOf(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// A patients row of only number, last and first name; its number, or 0 after
// the one report of a failure.
long InsertTypedPatient(dao::Database& db, const TypedNameParts& parts)
{
    try {
        return InsertUnderNextPatientID([&](long id) {
            db.Execute(QStringLiteral("Insert into Patients (PatientID, LName,FName) Values (?, ?, ?)"),
                       QVariantList{qlonglong(id), parts.last, parts.first}, dao::dbFailOnError);
        });
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("LookupByName\r\nInsert into Patients"));
        return 0;
    }
}

}  // namespace

void CoolSheet::LookupByName()
{
    const TypedNameParts parts = SplitTypedName(txtEditPatientName->Text());
    const QString where = TypedNameCondition(parts);
    try {
        if (!gMainDb)
            RaiseError(dao::errObjectInvalid, QStringLiteral("Object invalid or no longer set."),
                       QStringLiteral("LookupByName"));
        const std::shared_ptr<dao::Database> db = gMainDb;
        const long count = TypedNameMatches(*db, parts);

        if (count == 0) {
            if (!AskYesNo(QStringLiteral("Patient not found in the database.\r\nIs this a new patient?")))
                return;
            txtEditPatientID->SetText(QString());
            const long id = InsertTypedPatient(*db, parts);
            if (id == 0)
                return;
            // The new patient's own number: another one may share the prefixes.
            txtEditPatientID->SetText(QString::number(id));
            if (LookupByPatientID())
                EditingFinish();
            if (lEditAppID != 0 && onAppDetailsShow)
                onAppDetailsShow(lEditAppID);
            return;
        }
        bNewPatient = false;

        // The typed box is stored first, so the chooser's patient links a row.
        // A number the typed name does not describe (the patient booked
        // before, a number nobody has) would stay with that name when nobody
        // is chosen.
        if (const std::optional<long> typedID = TypedPatientID(txtEditPatientID->Text());
            typedID && !TypedNameMatchesPatient(*db, parts, *typedID))
            txtEditPatientID->SetText(QString());
        if (bEditing)
            EditingFinish();
        if (lEditAppID == 0)
            return;  // the save has said why
        const long appID = lEditAppID;

        const ChosenPatient chosen = ChoosePatient(parts, where);
        const double patientID = chosen.PatientID;
        const QString& patientName = chosen.PatientName;

        if (patientID != 0) {
            const std::optional<QDate> day = ParseDate(m_sDate);
            if (!day)
                RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("LookupByName"));
            if (const std::optional<SameDayApp> first = FirstSameDayApp(*db, patientID, *day)) {
                DoEvents();
                if (!AskYesNo(SameDayQuestion(*first))) {
                    DoEvents();
                    LoadDay(0);
                    return;
                }
            }
            auto patient = db->OpenRecordset(QStringLiteral("Select HPhone From patients Where PatientID=?"),
                                             QVariantList{patientID}, dao::dbOpenForwardOnly);
            const QString phone = patient->EOF_() ? QString() : TextOf(patient->Fields(0));
            patient->Close();
            db->Execute(QStringLiteral("Update appointments Set PatientID=?,PatientName=?, PatientPhone=? Where AppID=?"),
                        QVariantList{patientID, patientName, phone, qlonglong(appID)}, dao::dbFailOnError);
            // The builder and the writer keep their failures to themselves:
            // they are not the booking's.
            if (gHL7On)
                WriteAppointmentHL7(BuildAppointmentHL7(*db, appID, QStringLiteral("(None)"),
                                                        HL7NameOrder::AppointmentNameLast));
            LoadDay(0);
        }
        if (onAppDetailsShow)
            onAppDetailsShow(appID);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("LookupByName\r\n") + where);
    }
}
