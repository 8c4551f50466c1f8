// The checks of the save on the entry page: the boxes are read into plain
// values, the checks of ClaimChecks.h judge them, and the answers and the
// focus come back here.
#include "claims/entry/ClaimChecks.h"
#include "claims/entry/frmClaim.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The braces fill the members by position, so this order has to follow their declaration in
// ClaimHeaderValues. Every value comes from a Text() call, so two swapped boxes would still
// compile and be judged as each other.
ClaimHeaderValues HeaderOf(const frmClaim& f)
{
    return ClaimHeaderValues{f.txtPatientID->Text(), f.txtPayProg->Text(), f.txtHealthNum->Text(),
                             f.txtVerCode->Text(),   f.txtDOB->Text(),     f.txtSex->Text(),
                             f.txtThirdParty->Text(), f.txtProvCode->Text(), f.txtFName->Text(),
                             f.txtLName->Text(),     f.txtRefDoc->Text(),  f.txtFacility->Text(),
                             f.txtAdmit->Text(),     f.txtRefLab->Text(),  f.txtDoctor->Text()};
}

// The count is cut to the number of cells that exist. CheckRows and CheckDates ask for the whole
// cell array, CheckDouble only for the lines in use.
std::vector<ClaimLineValues> LinesOf(const frmClaim& f, long count)
{
    std::vector<ClaimLineValues> lines;
    count = std::min<long>(count, f.txtServiceCode.UBound() + 1);
    // A negative count must become 0 before the cast, or size_t would turn it into a huge
    // reservation.
    lines.reserve(size_t(std::max<long>(count, 0)));
    for (int i = 0; i < count; ++i)
        lines.push_back({f.txtServiceCode[i].Text(), f.txtDiagCode[i].Text(), f.txtNumServ[i].Text(),
                         f.txtFee[i].Text(), f.txtServiceDate[i].Text()});
    return lines;
}

// Null stands for "leave the focus where it is", which is how MoveFocus treats it.
CoolBox* FocusBox(frmClaim& f, CheckFocus focus)
{
    switch (focus) {
    case CheckFocus::PatientID: return f.txtPatientID;
    case CheckFocus::DOB: return f.txtDOB;
    case CheckFocus::RefDoc: return f.txtRefDoc;
    case CheckFocus::Facility: return f.txtFacility;
    case CheckFocus::Admit: return f.txtAdmit;
    case CheckFocus::RefLab: return f.txtRefLab;
    case CheckFocus::None: break;
    }
    return nullptr;
}

void MoveFocus(frmClaim& f, CheckFocus focus)
{
    if (CoolBox* box = FocusBox(f, focus))
        box->SetFocus();
}

// No is the default button, so a stray Enter declines. Only an explicit Yes gives true.
bool AskNoDefault(const QString& text, int icon, const QString& title)
{
    return MsgBox(text, vbYesNo | icon | vbDefaultButton2, title) == vbYes;
}

// Runs a check, reporting a failure with the context it names; false after a failure.
template <typename Check, typename Context>
bool Guarded(Check check, Context context)
{
    // The context is a callable, run only after a failure, so it reports the state the check had
    // reached by then. The false that follows reads to the caller like a declined question.
    try {
        return check();
    } catch (const AppError& e) {
        ReportError(e, context());
    } catch (const std::exception& e) {
        ReportError(e, context());
    }
    return false;
}

// A fraction is cut off, so 12.7 gives 12, and text that is no number gives 0.
qint64 NumberOf(const QString& text)
{
    const std::optional<double> n = ParseNumber(text);
    return n ? qint64(*n) : 0;
}

}  // namespace

// Problems found here can be overruled: Yes gives true although the list is not empty. CheckRows
// has no such way out.
bool frmClaim::CheckClaim()
{
    // This lives outside the guarded check so that the error report can still show the problems
    // collected before an exception.
    CheckOutcome out;
    return Guarded(
        [&] {
            DbClaimLookups lookups;
            CheckClaimValues(HeaderOf(*this), Today(), gOptions[0], lookups, out);
            if (out.problems.isEmpty())
                return true;
            // The focus is where the checks left it while the user decides.
            MoveFocus(*this, out.focus);
            return AskNoDefault(CheckClaimMessage(out.problems), vbExclamation, QStringLiteral("Error"));
        },
        [&] { return QStringLiteral("CheckClaim") + kCrLf + out.problems; });
}

// A row problem is final: the message has only an OK button, and the result is false once anything
// is listed.
bool frmClaim::CheckRows()
{
    CheckOutcome out;
    return Guarded(
        [&] {
            DbClaimLookups lookups;
            CheckRowsValues(HeaderOf(*this), LinesOf(*this, txtServiceCode.UBound() + 1), lDoctorSpecCode, lookups, out);
            if (out.problems.isEmpty())
                return true;
            MsgBox(kCannotSaveHeading + kCrLf + kCrLf + out.problems, vbOKOnly | vbExclamation,
                   QStringLiteral("Error"));
            // The focus moves after the message is closed, so the user lands in the box to
            // correct.
            MoveFocus(*this, out.focus);
            return false;
        },
        [&] {
            return QStringLiteral("CheckRows") + kCrLf + QStringLiteral("Row: ") + QString::number(out.row) + kCrLf
                + out.problems;
        });
}

// Asks only when there is something to ask about: a patient number that is not numeric or not on
// file passes as true.
bool frmClaim::CheckExpired()
{
    const QString patientId = txtPatientID->Text();
    const QString sql = QStringLiteral("Select ExpYear From patients Where PatientID=?");
    return Guarded(
        [&] {
            if (!IsAllDigits(patientId))
                return true;
            bool ok = false;
            // The conversion still fails for an empty text or for a number beyond 64 bits, such as
            // one of twenty digits.
            const qint64 id = patientId.toLongLong(&ok);
            if (!ok)
                return true;
            auto rs = gMainDb->OpenRecordset(sql, QVariantList{id}, dao::dbOpenForwardOnly);
            if (rs->EOF_())
                return true;
            const std::optional<QString> question = ExpiredCardQuestion(ToDate(rs->Fields(0)), Today());
            return !question || AskNoDefault(*question, vbQuestion, QStringLiteral("Expired Health Card"));
        },
        [&] { return QStringLiteral("CheckExpired") + kCrLf + sql + QStringLiteral(" [") + patientId + u']'; });
}

// No question means nothing to object to, so the result is true without a dialog. Otherwise the
// user's answer decides.
bool frmClaim::CheckDates()
{
    return Guarded(
        [&] {
            const std::optional<QString> question
                = ServiceDatesQuestion(txtPayProg->Text(), LinesOf(*this, txtServiceCode.UBound() + 1), Today());
            return !question || AskNoDefault(*question, vbExclamation, QStringLiteral("Service Dates"));
        },
        [] { return QStringLiteral("CheckDates"); });
}

bool frmClaim::CheckDouble()
{
    // Option15: "Disable duplicate item check".
    if (gOptions[14])
        return true;
    // Declared before the guard because the error report reads the last statement from it after
    // the check has ended.
    DbClaimLookups lookups;
    return Guarded(
        [&] {
            const std::vector<StoredItem> stored = lookups.otherClaimItems(
                NumberOf(txtPatientID->Text()), txtDoctor->Text().trimmed(), txtPayProg->Text(),
                NumberOf(txtClaimID->Text()));
            // Only the lines in use are compared, unlike the checks of the rows and dates, which
            // pass the whole cell array.
            const std::optional<QString> question = DuplicateItemsQuestion(stored, LinesOf(*this, iLineCount));
            return !question || AskNoDefault(*question, vbQuestion, QStringLiteral("Duplicate items"));
        },
        [&] { return QStringLiteral("CheckDouble") + kCrLf + lookups.lastStatement(); });
}
