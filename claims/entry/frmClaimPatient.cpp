// Claim entry's patient: the look-ups by identifier, name and health number,
// showing the found patient in the header, and the defaults of a new claim.
#include "claims/entry/PatientIdText.h"
#include "claims/entry/frmClaim.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/ProgramState.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "core/modLookups.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "patients/frmPatients.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "reference/modCodes.h"

namespace {

// Finds a patient for the claim being entered and fills the page from the row. The look-ups by
// identifier, name and health number leave the row in rsPatient, from which PatientFound first
// shows the patient and then sets the claim defaults. A search by name or identifier range reads
// at most two identifiers: one match is shown directly, several go to the patient form's list.
// rsPatient is shared state that holds a row only during a look-up, and each look-up releases it
// at its end. bPatientShown tells whether the identifier in the box belongs to the patient on the
// page.
QString PatientText(const dao::Recordset& rs, const char* column)
{
    const QVariant v = rs.Fields(QString::fromLatin1(column));
    return v.isNull() ? QString() : v.toString();
}

// The null test comes first so that an absent date gives an empty box and is not passed to the
// formatter.
QString FieldDate(const dao::Recordset& rs, const char* column)
{
    const QVariant v = rs.Fields(QString::fromLatin1(column));
    return v.isNull() ? QString() : FormatShortDate(v);
}

// The setting is read anew on each call, and anything but "1", including a missing value, counts
// as off.
bool OptionSwitch(const char* key)
{
    return GetSetting(AppName(), QStringLiteral("Options"), QString::fromLatin1(key)) == QLatin1String("1");
}

void InvalidPatientId()
{
    MsgBox(QStringLiteral("Invalid patient ID"), vbExclamation, QStringLiteral("Error"));
}

// The identifiers of the first two rows under a condition: enough to tell none, one and several.
QList<qint64> FirstTwoPatients(const QString& sql, const QVariantList& parameters = {})
{
    QList<qint64> ids;
    auto rs = gMainDb->OpenRecordset(sql, parameters, dao::dbOpenForwardOnly);
    for (; !rs->EOF_() && ids.size() < 2; rs->MoveNext())
        ids << rs->Fields(0).toLongLong();
    rs->Close();
    return ids;
}

bool StartsWithDigit(const QString& text)
{
    // The empty test has to come first, since text[0] needs at least one character.
    return !text.isEmpty() && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
}

}  // namespace

// --- the identifier box ------------------------------------------------------------------

void frmClaim::txtPatientID_Change()
{
    // Runs for changes made by code as well as by typing, so code that fills the box must set the
    // flag to true afterwards, as ShowPatient does.
    bPatientShown = false;
}

void frmClaim::txtPatientID_KeyDown(short& KeyCode, short& Shift)
{
    if (Shift != 0)
        return;
    // The right arrow leaves the box only when it is empty; otherwise it still moves the caret
    // through the text.
    if (KeyCode == vbKeyRight && txtPatientID->Text().isEmpty()) {
        KeyCode = 0;
        txtHealthNum->SetFocus();
    } else if (KeyCode == vbKeyDown) {
        txtDOB->SetFocus();
    }
}

void frmClaim::txtPatientID_KeyPress(short& KeyAscii)
{
    if (txtPatientID->Locked())
        return;
    const QString text = txtPatientID->Text();
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        // A number or a digit-led text ending in a question mark goes to the look-up. "12?" passes
        // here, while "?" alone is refused. "1a?" passes too, and ParsePatientIdText then decides
        // about it.
        if (IsAllDigits(text) || (text.endsWith(QLatin1Char('?')) && StartsWithDigit(text)))
            LookupPatientByIDNumber();
        else if (!text.isEmpty())
            InvalidPatientId();
        else
            txtHealthNum->SetFocus();
        return;
    }
    const QChar key(KeyAscii);
    if ((key >= QLatin1Char('A') && key <= QLatin1Char('Z')) || (key >= QLatin1Char('a') && key <= QLatin1Char('z'))) {
        // A letter starts a name search in the name box.
        CoolBox* name = gOptions[5] ? txtLName : txtFName;
        // With selection on focus left on, SetFocus would mark the letter just placed and the next
        // key typed would replace it. The caret is put behind the letter for the same reason.
        name->SetSelectOnFocus(false);
        name->SetText(key.toUpper());
        name->SetSelStart(1);
        name->SetFocus();
        // Clearing the key keeps the letter out of the identifier box as well.
        KeyAscii = 0;
        return;
    }
    // Applies only while the health number is empty and the caret stands behind eight characters.
    // With "12345678" in the box, typing 9 moves "123456789" to the health number and empties this
    // box.
    if (key >= QLatin1Char('0') && key <= QLatin1Char('9') && txtHealthNum->Text().isEmpty() &&
        txtPatientID->SelStart() == 8) {
        // A ninth digit makes it the start of a health number.
        const QString number = text + key;
        txtHealthNum->SetSelectOnFocus(false);
        txtHealthNum->SetText(number);
        txtHealthNum->SetSelStart(int(number.size()));
        txtPatientID->SetText(QString());
        KeyAscii = 0;
        txtHealthNum->SetFocus();
    }
}

// --- the look-ups -------------------------------------------------------------------------------

void frmClaim::ShowPatientNumbered(qint64 patientId)
{
    rsPatient = gMainDb->OpenRecordset(QStringLiteral("Select * From patients Where PatientID=?"),
                                       QVariantList{patientId}, dao::dbOpenSnapshot);
    if (!rsPatient->EOF_())
        PatientFound();
}

// The condition is a complete "Where ..." clause as text, or empty for no restriction. The caller
// mark and the opening page are set before ShowNames runs.
void frmClaim::ListPatients(const QString& where)
{
    frmPatients& patients = FormInstance<frmPatients>();
    patients.Caller = 1;
    patients.iOpeningPage = frmPatients::pageFind;
    patients.ShowNames(where);
}

void frmClaim::LookupPatientByIDNumber()
{
    const PatientIdRequest request = ParsePatientIdText(txtPatientID->Text());
    // Kept outside the try block for the error reports. In the range case the same text is also
    // the condition handed to ListPatients, so it must select the same rows as the bound query.
    QString statement;
    try {
        switch (request.kind) {
        case PatientIdRequest::NotANumber:
            InvalidPatientId();
            break;
        case PatientIdRequest::BadRange:
            MsgBox(QStringLiteral("Invalid Patient ID."), vbExclamation, QStringLiteral("Error"));
            return;
        case PatientIdRequest::One:
            statement = QStringLiteral("Select * From patients Where PatientID=") + QString::number(request.low);
            rsPatient = gMainDb->OpenRecordset(QStringLiteral("Select * From patients Where PatientID=?"),
                                               QVariantList{request.low}, dao::dbOpenSnapshot);
            if (rsPatient->EOF_())
                InvalidPatientId();
            else
                PatientFound();
            break;
        case PatientIdRequest::Range: {
            // The upper bound is exclusive: a low of 120 and a high of 130 cover the identifiers
            // 120 to 129.
            statement = QStringLiteral("Where PatientID>=") + QString::number(request.low) +
                        QStringLiteral(" And PatientID<") + QString::number(request.high);
            const QList<qint64> ids = FirstTwoPatients(
                QStringLiteral("Select PatientID From patients Where PatientID>=? And PatientID<?"),
                QVariantList{request.low, request.high});
            if (ids.isEmpty())
                MsgBox(QStringLiteral("Patient not found."), vbInformation, QStringLiteral("Error"));
            else if (ids.size() == 1)
                ShowPatientNumbered(ids.front());
            else
                ListPatients(statement);
            break;
        }
        }
    } catch (const AppError& e) {
        ReportError(e, statement);
    } catch (const std::exception& e) {
        ReportError(e, statement);
    }
    // Reached after a reported error too, so no patient row stays open between look-ups.
    rsPatient.reset();
}

// Builds the condition from whichever names are given; with both empty it returns an empty string,
// which selects every patient. Unless gOptions[6] is set, a star is added to a name that lacks
// one, so "jo" and "smith" are searched as "jo*" and "smith*", joined by AND.
QString frmClaim::BuildNameWhere(const QString& first, const QString& last) const
{
    QStringList parts;
    const auto add = [&parts](const char* column, QString value) {
        if (value.isEmpty())
            return;
        if (!gOptions[6] && !value.endsWith(QLatin1Char('*')))
            value += QLatin1Char('*');
        const QString op = SearchOperator(value);
        // The value is written into the statement between quotes, not bound, because ListPatients
        // needs the clause as text. Quoting must therefore come last, after the pattern conversion
        // that applies to LIKE only.
        parts << QString::fromLatin1(column) + op + QLatin1Char('\'') +
                     QuoteSearchText(op == QLatin1String(" LIKE ") ? TypedLikePattern(value) : value) +
                     QLatin1Char('\'');
    };
    add("FName", first);
    add("LName", last);
    return parts.isEmpty() ? QString() : QStringLiteral("Where ") + parts.join(QStringLiteral(" AND "));
}

void frmClaim::LookupPatientByName()
{
    try {
        QString first;
        QString last;
        const QString fname = txtFName->Text();
        const QString lname = txtLName->Text();
        // The first name box is examined when it holds text, otherwise the last name box. The
        // split is at the first blank: "Anna Maria Lee" gives "Anna" and "Maria Lee", and the
        // other box is then ignored.
        const QString& whole = !fname.isEmpty() ? fname : lname;
        const int blank = int(whole.indexOf(QLatin1Char(' ')));
        if (blank >= 0) {
            // One box holding both names.
            first = whole.left(blank).trimmed();
            last = whole.mid(blank + 1).trimmed();
        } else if (!fname.isEmpty()) {
            first = fname;
            last = lname;
        } else {
            last = lname;
        }
        const QString select = QStringLiteral("Select PatientID From patients ");
        QString where = BuildNameWhere(first, last);
        QList<qint64> ids = FirstTwoPatients(select + where);
        // The second try swaps the names, so "Lee Anna" can still find Anna Lee. The condition is
        // replaced along with the identifiers, so that the list shows the rows of the try that
        // matched.
        if (ids.isEmpty()) {
            where = BuildNameWhere(last, first);
            ids = FirstTwoPatients(select + where);
        }
        if (ids.isEmpty())
            MsgBox(QStringLiteral("This patient is not in the database."), vbInformation, QStringLiteral("Error"));
        else if (ids.size() == 1)
            ShowPatientNumbered(ids.front());
        else
            ListPatients(where);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("LookupPatientByName"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("LookupPatientByName"));
    }
    rsPatient.reset();
}

// Returns whether a patient was shown, and gives no message when none matches, which leaves that
// to the caller. If several rows share the number, the first is taken.
bool frmClaim::LookupPatientByHealthNumber()
{
    bool found = false;
    try {
        rsPatient = gMainDb->OpenRecordset(QStringLiteral("Select * From patients") +
                                               SqlWhere(QStringLiteral("HealthNum"), txtHealthNum->Text()),
                                           dao::dbOpenSnapshot);
        found = !rsPatient->EOF_();
        if (found)
            PatientFound();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("LookupPatientByHealthNumber"));
        // The flag may already be true if the error came while the patient was being shown, so it
        // is taken back here.
        found = false;
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("LookupPatientByHealthNumber"));
        found = false;
    }
    rsPatient.reset();
    return found;
}

// --- showing the patient ---------------------------------------------------------------------------

void frmClaim::ShowPatient()
{
    const dao::Recordset& rs = *rsPatient;
    txtPatientID->SetText(PatientText(rs, "PatientID"));
    txtHealthNum->SetText(PatientText(rs, "HealthNum"));
    txtVerCode->SetText(PatientText(rs, "VersionCode"));
    txtFName->SetText(PatientText(rs, "FName"));
    txtLName->SetText(PatientText(rs, "LName"));
    txtDOB->SetText(FieldDate(rs, "DOB"));
    txtProvCode->SetText(PatientText(rs, "Province"));
    txtSex->SetText(PatientText(rs, "Sex"));
    if (!OptionSwitch("Option23"))
        txtRefDoc->SetText(PatientText(rs, "RefDoc"));
    BringUpRefDoc();
    if (!OptionSwitch("Option23")) {
        const QString facility = PatientText(rs, "FacilityNum");
        // A patient without a facility clears this mark but leaves the text in the facility box as
        // it was.
        bFacilityFromPatient = !facility.isEmpty();
        if (bFacilityFromPatient)
            txtFacility->SetText(facility);
        const QString admit = FieldDate(rs, "AdmitDate");
        if (!admit.isEmpty())
            txtAdmit->SetText(admit);
    }
    LockPatientFields(true);
    // Must follow the filling of the identifier box, whose change handling sets this to false.
    bPatientShown = true;
}

// The order matters: the defaults read the province, health number and identifier that ShowPatient
// has just filled in.
void frmClaim::PatientFound()
{
    ShowPatient();
    ClaimDefaults();
}

void frmClaim::BringUpRefDoc()
{
    // Text that fails the digit check is left alone, so only a bare number is exchanged for the
    // doctor's full text.
    const QString number = txtRefDoc->Text();
    if (!CheckTextFormat(number, fmtDigits, 6))
        return;
    // An empty answer follows a reported failure: the number stays.
    const QString text = RefDocText(number);
    if (!text.isEmpty())
        txtRefDoc->SetText(text);
}

// --- the claim defaults -----------------------------------------------------------------------------

void frmClaim::SetDefaultPayProg()
{
    const QString province = txtProvCode->Text();
    if (province != QLatin1String("ON") && !province.isEmpty()) {
        txtPayProg->SetListIndex(2);
        txtPayProg->SetText(QStringLiteral("RMB"));
    } else if (txtHealthNum->Text().isEmpty()) {
        txtPayProg->SetListIndex(4);
        txtPayProg->SetText(QStringLiteral("Direct"));
    } else {
        txtPayProg->SetListIndex(0);
        // The DefClaim setting, or "HCP - P" when that is empty, is used only if selecting the
        // first entry left the box without text.
        if (txtPayProg->Text().isEmpty()) {
            const QString fallback = GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("DefClaim"));
            txtPayProg->SetText(fallback.isEmpty() ? QStringLiteral("HCP - P") : fallback);
        }
    }
}

void frmClaim::ClaimDefaults()
{
    try {
        if (txtDoctor->Text().isEmpty()) {
            if (!gLastDoctor.isEmpty())
                txtDoctor->SetText(gLastDoctor);
            else if (txtDoctor->ListCount() > 0)
                txtDoctor->SetText(txtDoctor->List(0));
            // Also with nothing filled: the provider's defaults come from its leave handling.
            txtDoctor_LostFocus();
        }
        // Comes after the doctor's leave handling, which can bring the provider's own SLI; the
        // last one used only fills a box that is still empty.
        if (txtSLI->Text().isEmpty() && !gLastSLI.isEmpty())
            txtSLI->SetText(gLastSLI);
        // Has to run before the last-claim query below, which uses the payment program as a
        // parameter.
        SetDefaultPayProg();
        ScrollToFirstRow();
        CoolBox& code = txtServiceCode[0];
        CoolBox& diag = txtDiagCode[0];
        if (!gDefaultQuickCode.isEmpty())
            PutFirstLineCode(gDefaultQuickCode);
        bool codeFromLastClaim = false;
        const QString patientId = txtPatientID->Text();
        if (gOptions[11] && (code.Text().isEmpty() || diag.Text().isEmpty()) && IsAllDigits(patientId)) {
            // Sorted by service date, newest first, and only the first row is read: the first item
            // of the patient's latest claim under the same payment program.
            auto rs = gMainDb->OpenRecordset(
                QStringLiteral("Select I.ServiceCode, I.DiagCode From claims C,Items I Where C.ClaimID=I.ClaimID "
                               "And I.ItemID=1 And PatientID=? And PayProg=? Order By ServiceDate Desc"),
                QVariantList{patientId.toLongLong(), txtPayProg->Text()}, dao::dbOpenForwardOnly);
            if (!rs->EOF_()) {
                // Each box is filled on its own, so a code already entered stays while the
                // diagnosis can still come from the last claim.
                if (code.Text().isEmpty()) {
                    code.SetText(PatientText(*rs, "ServiceCode"));
                    codeFromLastClaim = true;
                }
                if (diag.Text().isEmpty())
                    diag.SetText(PatientText(*rs, "DiagCode"));
            }
            rs->Close();
        }
        // The first option that applies decides the focus. Otherwise it goes to the diagnosis when
        // a code was already there, and to the code when it is empty or was copied from the last
        // claim.
        if (gOptions[13])
            txtDoctor->SetFocus();
        else if (gOptions[1])
            txtAdmit->SetFocus();
        else if (!code.Text().isEmpty() && !codeFromLastClaim)
            diag.SetFocus();
        else
            code.SetFocus();
        // A default quick code overrides the choice above: even with gOptions[13] set, the focus
        // ends on the code box.
        if (!gDefaultQuickCode.isEmpty())
            code.SetFocus();
    } catch (const AppError& e) {
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

// --- the patient form's patient ------------------------------------------------------------------

void frmClaim::TakeOverPatientFormPatient()
{
    // Acts only on an empty claim page, so an entry in progress is not overwritten. IsLoaded is
    // tested before FormInstance is called, so only a patient form that is already loaded is
    // asked.
    if (gLastActiveForm != 2 || !IsScreenEmpty() || !IsLoaded<frmPatients>())
        return;
    frmPatients& patients = FormInstance<frmPatients>();
    const QString id = patients.txtFields[frmPatients::boxPatientID].Text();
    if (patients.IsScreenEmpty() || !IsAllDigits(id))
        return;
    tabClaims.SetTab(tabEntry);
    ClearPage();
    // Must follow ClearPage, and the look-up must follow this, since LookupPatientByIDNumber takes
    // its number from the box.
    txtPatientID->SetText(id);
    LookupPatientByIDNumber();
}
