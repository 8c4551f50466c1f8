// A stored claim loaded back onto the entry page for editing: its header
// from the claims row, the patient's current names, one line per item. The
// boxes are filled in a fixed order, since each box's change handling runs
// as it is set.
#include "claims/entry/ClaimWriter.h"
#include "claims/entry/FeeCalc.h"
#include "claims/entry/HeaderRules.h"
#include "claims/entry/frmClaim.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

namespace {

QString ColumnText(const dao::Recordset& rs, const char* column)
{
    return FieldText(rs.Fields(QString::fromLatin1(column)));
}

// Set while the boxes are filled, so that their change handling knows.
class LoadingClaim {
public:
    explicit LoadingClaim(bool& flag) : m_flag(flag), m_before(flag) { m_flag = true; }
    ~LoadingClaim() { m_flag = m_before; }
    LoadingClaim(const LoadingClaim&) = delete;
    LoadingClaim& operator=(const LoadingClaim&) = delete;

private:
    bool& m_flag;
    bool m_before;
};

}  // namespace

void frmClaim::ShowStoredFee(int line, const Currency& fee, long services)
{
    // As priced until the lines stand: a premium follows a later change above it.
    MarkFeePriced(line, FormatLineFee(fee), 100);
    txtFee[line].SetText(FormatLineFee(fee));
    txtFee[line].SetTag(StoredUnitFeeText(fee, services));
}

void frmClaim::LookupByAccountNumber(const QString& acctNum, const QString& batchId)
{
    LookupStoredClaim(QStringLiteral("AcctNum=?"), acctNum, batchId, QStringLiteral("Invalid account number."),
                      acctNum);
}

void frmClaim::LookupByClaimID(const QString& claimId, const QString& batchId)
{
    bool number = false;
    const qint64 id = claimId.trimmed().toLongLong(&number);
    if (!number) {
        ReportError(AppError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("LookupByClaimID")),
                    QStringLiteral("Account: ") + claimId);
        return;
    }
    LookupStoredClaim(QStringLiteral("ClaimID=?"), id, batchId, QStringLiteral("Invalid ClaimID."), claimId);
}

void frmClaim::LookupStoredClaim(const QString& where, const QVariant& key, const QString& batchId,
                                 const QString& notFound, const QString& value)
{
    try {
        QVariantList parameters{key};
        QString sql = QStringLiteral("Select * From claims Where ") + where;
        if (!batchId.isEmpty()) {
            sql += QStringLiteral(" And BatchID=?");
            parameters << batchId;
        }
        auto rs = gMainDb->OpenRecordset(sql, parameters, dao::dbOpenSnapshot);
        if (rs->EOF_()) {
            rs->Close();
            MsgBox(notFound, vbExclamation | vbOKOnly, QStringLiteral("Error"));
            return;
        }
        const LoadingClaim loading(bLoadingStoredClaim);
        ClearPage();
        // What the page is filled from, read by the same statements: the save holds it against the claim then.
        ClaimReading asLoaded;
        asLoaded.claimRow(*rs);
        // A stored claim is not a new one: its lines are what was billed.
        bOver70Done = true;
        const QVariant claimId = rs->Fields(QStringLiteral("ClaimID"));
        txtClaimID->SetText(QString::number(claimId.toLongLong()));
        txtAcctNum->SetText(ColumnText(*rs, "AcctNum"));
        txtPatientID->SetText(ColumnText(*rs, "PatientID"));
        txtHealthNum->SetText(ColumnText(*rs, "HealthNum"));
        txtVerCode->SetText(ColumnText(*rs, "VersionCode"));
        txtFName->SetText(ColumnText(*rs, "FName"));
        txtLName->SetText(ColumnText(*rs, "LName"));
        txtDOB->SetText(ColumnText(*rs, "DOB"));
        txtSex->SetText(ColumnText(*rs, "Sex"));
        txtProvCode->SetText(ColumnText(*rs, "Province"));
        txtDoctor->SetText(ColumnText(*rs, "DoctorID"));
        // The provider's specialty prices the lines; its facility and SLI give way to the claim's below.
        txtDoctor_LostFocus();
        txtPayProg->SetText(ColumnText(*rs, "PayProg"));
        txtThirdParty->SetText(ColumnText(*rs, "ThirdPartyID"));
        txtRegNum->SetText(ColumnText(*rs, "RegNum"));
        txtRefDoc->SetText(ColumnText(*rs, "RefDoc"));
        txtFacility->SetText(ColumnText(*rs, "FacilityNum"));
        txtAdmit->SetText(ColumnText(*rs, "AdmitDate"));
        txtRefLab->SetText(ColumnText(*rs, "RefLab"));
        const QVariant review = rs->Fields(QStringLiteral("ManualReview"));
        if (review.isNull())
            txtReview->SetText(QString());
        else
            txtReview->SetListIndex(review.toBool() ? 0 : 1);
        txtSLI->SetText(ColumnText(*rs, "SLI"));
        rs->Close();

        const QString patientId = txtPatientID->Text().trimmed();
        if (IsAllDigits(patientId)) {
            // The patient's names of today replace those stored with the claim.
            auto patient = gMainDb->OpenRecordset(
                QStringLiteral("Select PatientID, FName, LName From patients Where PatientID=?"),
                QVariantList{patientId.toLongLong()}, dao::dbOpenForwardOnly);
            if (!patient->EOF_()) {
                txtPatientID->SetText(ColumnText(*patient, "PatientID"));
                txtFName->SetText(ColumnText(*patient, "FName"));
                txtLName->SetText(ColumnText(*patient, "LName"));
            }
            patient->Close();
        }
        // After every change of the identifier, whose change handling clears it.
        bPatientShown = true;
        BringUpRefDoc();

        const bool placers = GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("EnablePlacer")) ==
                             QLatin1String("1");
        auto items = gMainDb->OpenRecordset(QStringLiteral("Select * From items Where ClaimID=? Order By ItemID"),
                                            QVariantList{claimId}, dao::dbOpenForwardOnly);
        short loaded = 0;
        for (short line = 0; !items->EOF_(); items->MoveNext(), line = ++loaded) {
            if (placers)
                txtPlacer->SetText(ColumnText(*items, "PlacerID"));
            if (line >= iLineCount)
                AddLine(false);
            const long services = StoredServices(items->Fields(QStringLiteral("NumServ")));
            const Currency fee = NullToCurrency(items->Fields(QStringLiteral("FeeSubm")));
            txtServiceCode[line].SetText(ColumnText(*items, "ServiceCode"));
            txtDiagCode[line].SetText(ColumnText(*items, "DiagCode"));
            txtNumServ[line].SetText(QString::number(services));
            // After the code, whose change handling empties the fee.
            ShowStoredFee(line, fee, services);
            txtServiceDate[line].SetText(ColumnText(*items, "ServiceDate"));
            m_storedItems[line] = {items->Fields(QStringLiteral("ItemID")), ColumnText(*items, "ServiceCode"),
                                   items->Fields(QStringLiteral("ServiceDate"))};
            asLoaded.itemRow(*items);
        }
        items->Close();
        claimAsLoaded = std::make_shared<const ClaimAsRead>(asLoaded.done());
        ForgetTypedPremiums(loaded);
        tabClaims.SetTab(tabEntry);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Account: ") + value);
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("Account: ") + value);
    }
}
