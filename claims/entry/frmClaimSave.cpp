// The save of the entry page: the checks in their order, the patient, the one
// write of the claim and its items, the prints, and the page left for the
// next claim.
#include "appointments/book/frmAppBook.h"
#include "claims/entry/ClaimChecks.h"
#include "claims/entry/ClaimWriter.h"
#include "claims/entry/frmClaim.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/RepairPlaceholders.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "core/modLookups.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "printing/frmPatientNotes.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Option(const QString& key)
{
    return GetSetting(AppName(), QStringLiteral("Options"), key);
}

// Used for the statement text in an error report. The query that is run binds its values instead.
QString Quoted(const QString& text)
{
    return QLatin1Char('\'') + QuoteLoggedText(text) + QLatin1Char('\'');
}

// A null column reads as an empty string, so a stored null compares equal to an empty box in
// VersionCodeChanged.
QString TextOf(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// Whether the version code box differs from what the screen was filled with:
// an edited claim shows the code stored with the claim, which may be older
// than the patient's own.
bool VersionCodeChanged(const QString& claimId, const QString& verCode)
{
    // A claim identifier that is not a whole number has no stored claim to compare with, so the
    // code counts as changed. So does one whose row is gone.
    const std::optional<qint64> id = WholeNumber(claimId);
    if (!id)
        return true;
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select VersionCode From claims Where ClaimID=?"),
                                     QVariantList{*id}, dao::dbOpenForwardOnly);
    const bool changed = rs->EOF_() || TextOf(rs->Fields(0)) != verCode;
    rs->Close();
    return changed;
}

// The batch that a repair's placeholder of the claim on the page was sent
// in before the repair; "" for any other claim.
QString SentBeforeRepairOf(const QString& claimId)
{
    // An identifier that is not a whole number is answered without a query.
    const std::optional<qint64> id = WholeNumber(claimId);
    if (!id)
        return QString();
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select LName, BatchID From claims Where ClaimID=?"),
                                     QVariantList{*id}, dao::dbOpenForwardOnly);
    const QString batch = rs->EOF_() ? QString() : SentBeforeRepair(rs->Fields(0), rs->Fields(1));
    rs->Close();
    return batch;
}

}  // namespace

// Runs the checks, then the patient, the claim and the prints, and returns at the first refusal.
// The result tells whether the claim was stored, not whether everything after it worked.
// cmdPrintClaim_Click relies on that difference.
bool frmClaim::cmdSave_Click()
{
    // A second Save or Enter while the questions of this one are open.
    if (bSaving)
        return false;
    bSaving = true;
    // The destructor clears bSaving on every way out, early returns and exceptions included.
    // Without it, one refused check would block all later saves.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{bSaving};

    // Declared outside the try so that an error after the write, such as a failed print, is
    // reported and still returns true.
    bool stored = false;
    try {
        // The field being left finishes its own handling first.
        DoEvents();
        // The default must be in the box before the checks below, since the pay program decides
        // whether the health number is checked and which batch identifier comes back.
        if (txtPayProg->Text().isEmpty()) {
            const QString def = Option(QStringLiteral("DefClaim"));
            txtPayProg->SetText(def.isEmpty() ? QStringLiteral("HCP - P") : def);
        }
        if (txtDoctor->Text().isEmpty()) {
            MsgBox(QStringLiteral("A Doctor must be selected."), vbInformation);
            txtDoctor->SetFocus();
            return false;
        }
        if (txtProvCode->Text().isEmpty()) {
            MsgBox(QStringLiteral("A province must be selected."), vbInformation);
            txtProvCode->SetFocus();
            return false;
        }
        if (!CheckClaim())
            return false;
        if (IsMinistryClaimType(txtPayProg->Text()) &&
            !CheckHealthNumberLength(txtHealthNum->Text(), txtProvCode->Text()))
            return false;
        // The checks stop at the first that fails, so the later ones do not run.
        if (!CheckRows() || !CheckExpired() || !CheckDates())
            return false;
        // A lost claim completed from the chart would wait for the next claim
        // file like any edited one: it went in one before the repair.
        QString keepBatch;
        // keepBatch stays empty unless an earlier batch is found and the answer is anything but
        // Yes. No is the default button, so pressing Enter on the question does not bill the
        // services twice. InsertClaim hands the value on to the writer.
        if (BatchIdFor(txtPayProg->Text()) == QLatin1String("000000000000")) {
            const QString sent = SentBeforeRepairOf(txtClaimID->Text());
            if (!sent.isEmpty() &&
                MsgBox(QStringLiteral("Account ") + txtAcctNum->Text() +
                           QStringLiteral(" was sent to the ministry before the database was repaired, in batch ") +
                           sent + QStringLiteral(". Sent again, its services are billed twice.") + kCrLf + kCrLf +
                           QStringLiteral("Click Yes to send it again with the next claim file, or No to save it as "
                                          "sent."),
                       vbYesNo | vbExclamation | vbDefaultButton2,
                       QStringLiteral("Claim Sent Before the Repair")) != vbYes)
                keepBatch = sent;
        }

        // The patient is written on its own: it stays registered when a later step stops.
        if (bPatientShown) {
            // For a patient already on file, only the version code is written back; changes typed
            // in the other patient boxes are not stored by this step. An empty code is stored as
            // null.
            const std::optional<qint64> id = WholeNumber(txtPatientID->Text());
            const QString code = txtVerCode->Text();
            if (id && VersionCodeChanged(txtClaimID->Text(), code))
                gMainDb->Execute(QStringLiteral("Update patients Set VersionCode=? Where PatientID=?"),
                                 QVariantList{code.isEmpty() ? QVariant() : QVariant(code), *id},
                                 gExecOptions | dao::dbFailOnError);
        } else {
            // AddPatient may settle on a patient already stored and fill the page with that one's
            // details. -1 means the user declined, which needs no further message.
            const double id = AddPatient();
            // 0: the insert failed (reported); a claim must not carry a number no patient has.
            if (id == -1 || id == 0)
                return false;
        }
        // By now AddPatient may have changed the patient number and name on the page, so this
        // check sees the final ones.
        if (!CheckDouble())
            return false;

        const QString patientId = txtPatientID->Text();
        // Must be read before InsertClaim, which fills the account box. Read afterwards, every
        // stored claim would look like an old one to the prints.
        const bool newClaim = txtAcctNum->Text().isEmpty();
        long claimId = -1, acctNum = -1;
        stored = InsertClaim(claimId, acctNum, keepBatch);
        if (!stored)
            return false;
        // The page now holds a stored patient: a save of it again (after a failed print) adds none.
        bPatientShown = true;

        // Set before the prints: if one of them throws, the lines further down are not reached,
        // but the account number and the button are already in place.
        sLastAcctNum = txtAcctNum->Text();
        cmdBack.setEnabled(true);
        PrintAfterSave(claimId, newClaim);

        gLastDoctor = txtDoctor->Text().trimmed();
        gLastSLI = txtSLI->Text().trimmed();
        SaveSetting(AppName(), QStringLiteral("General"), QStringLiteral("LastSLI"), gLastSLI);
        // The date of the first line alone is remembered and used to find the appointment; the
        // dates of other lines mark nothing.
        sLastServiceDate = FormatShortDate(txtServiceDate[0].Text());
        // Must come before the page is cleared below, because the patient number is still read
        // from its box.
        MarkAsBilled(txtPatientID->Text(), gLastDoctor, sLastServiceDate);

        // This way out skips the status text and ClearPage below. MarkAsBilled has already set the
        // book's refresh flag if the book was loaded and had an appointment that day.
        if (Caller == 3) {
            // Back to the appointment book, which reloads the billed day on activation.
            cmdClear_Click();
            frmAppBook& book = FormInstance<frmAppBook>();
            book.Show();
            book.activateWindow();
            book.setFocus();
            return true;
        }
        sLastAcctNum = txtAcctNum->Text();
        cmdBack.setEnabled(true);
        lblClaimStatus.setText(QStringLiteral("Last Saved: [") + Now().time().toString(QStringLiteral("HH:mm")) +
                               QStringLiteral("] -- PatientID: [") + patientId + QStringLiteral("] - Account: [") +
                               sLastAcctNum + QStringLiteral("]"));
        // When printing was asked for, the page stays filled, because cmdPrintClaim_Click still
        // has to read the review box and print the sheet from it.
        if (!bPrintAfterSave)
            ClearPage();
        txtPatientID->SetFocus();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("SaveClaim"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("SaveClaim"));
    }
    return stored;
}

void frmClaim::cmdPrintClaim_Click()
{
    if (txtDoctor->Text().isEmpty()) {
        MsgBox(QStringLiteral("A Doctor must be selected."), vbInformation);
        txtDoctor->SetFocus();
        return;
    }
    // Without this test, a print request during a running print save would set the flag and clear
    // it again. The running save would then clear the page before its sheet was printed.
    if (bSaving)
        return;
    bPrintAfterSave = true;
    const bool stored = cmdSave_Click();
    // The flag is dropped whatever the result, so that a later plain save clears the page as
    // usual.
    bPrintAfterSave = false;
    // A refused or failed save keeps the typed claim for correction, with no sheet
    // that would suggest it was stored.
    if (!stored)
        return;
    // With manual review on "Yes", the note comes first, and if its data cannot be read the sheet
    // is not printed either.
    if (txtReview->Text() == QLatin1String("Yes") && !ShowManualReviewNote())
        return;
    PrintClaimSheet();
}

bool frmClaim::ShowManualReviewNote()
{
    QString tag;
    try {
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select FName, LName, Address, City, Province, PostalCode, Phone From doctors Where DoctorID=?"),
            {txtDoctor->Text()}, dao::dbOpenForwardOnly);
        // A note without the provider's name and address cannot go out.
        if (rs->EOF_())
            RaiseError(dao::errNoCurrentRecord, QStringLiteral("No current record."), QStringLiteral("Print Claim"));
        // The loop's seven must match the columns selected, and their order is the order in the
        // tag: FName~LName~Address and so on. A missing doctor raises an error above, which the
        // catch below reports before returning false.
        QStringList fields;
        for (int i = 0; i < 7; ++i)
            fields << FieldText(rs->Fields(i));
        rs->Close();
        tag = fields.join(QLatin1Char('~'));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("Print Claim"));
        return false;
    }
    frmPatientNotes& note = FormInstance<frmPatientNotes>();
    note.Tag = tag;
    note.Show(vbModal);
    return true;
}

// Copies the page into a ClaimInput, has WriteClaim store it, and brings the page in line with
// what was written. Both out parameters stay -1 unless the claim was stored. False means that
// nothing was stored and that the user has been told why.
bool frmClaim::InsertClaim(long& claimId, long& acctNum, const QString& keepBatch)
{
    claimId = -1;
    acctNum = -1;
    ClaimInput in;
    in.claimId = txtClaimID->Text();
    in.acctNum = txtAcctNum->Text();
    in.doctor = txtDoctor->Text();
    in.healthNum = txtHealthNum->Text();
    in.verCode = txtVerCode->Text();
    in.fName = txtFName->Text();
    in.lName = txtLName->Text();
    in.dob = txtDOB->Text();
    in.province = txtProvCode->Text();
    in.sex = txtSex->Text();
    in.sli = txtSLI->Text();
    in.patientId = txtPatientID->Text();
    in.payProg = txtPayProg->Text();
    in.thirdParty = txtThirdParty->Text();
    in.regNum = txtRegNum->Text();
    in.refDoc = txtRefDoc->Text();
    in.facility = txtFacility->Text();
    in.admit = txtAdmit->Text();
    in.refLab = txtRefLab->Text();
    in.review = txtReview->Text();
    in.placer = txtPlacer->Text();
    in.keepBatch = keepBatch;
    in.saveAsPaid = chkSaveAsPaid.isChecked();
    in.accToPlacer = Option(QStringLiteral("AccToPlacer")) == QLatin1String("1");
    in.enablePlacer = Option(QStringLiteral("EnablePlacer")) == QLatin1String("1");
    in.placerPrefix = Option(QStringLiteral("PrefixPlacer"));
    in.today = Now().date();
    // Rows without a service code are skipped, but the others keep their own index: with rows 0
    // and 2 filled, the lines carry 0 and 2, not 0 and 1. A row not stored before goes in without
    // a stored item.
    for (int i = 0; i <= txtServiceCode.UBound(); ++i) {
        if (txtServiceCode[i].Text().trimmed().isEmpty())
            continue;
        const auto item = m_storedItems.find(i);
        in.lines.push_back({i, txtServiceCode[i].Text(), txtDiagCode[i].Text(), txtNumServ[i].Text(),
                            txtFee[i].Text(), txtServiceDate[i].Text(),
                            item == m_storedItems.end() ? std::nullopt : std::optional(item->second)});
    }

    // The remembered state is passed only when it belongs to the claim now on the page. The loop
    // below dereferences it, so it relies on WriteClaim reporting changedTo only when a state was
    // passed in.
    if (claimAsLoaded && WholeNumber(in.claimId) == claimAsLoaded->claimId)
        in.asLoaded = *claimAsLoaded;

    ClaimWriteHooks hooks;
    hooks.afterMaxima = onClaimKeysRead;
    ClaimWriteResult r = WriteClaim(*gMainDb, in, hooks);
    // Changed since the page was filled: written over only when the office says so, and
    // then only over what it was told of.
    while (!r.error && r.changedTo && WriteOverChangedClaim(*in.asLoaded, *r.changedTo)) {
        // The state just shown to the user becomes the new base. If the claim changes again while
        // the question is open, the next write finds that and asks once more instead of
        // overwriting it unseen.
        in.asLoaded = std::move(r.changedTo);
        r = WriteClaim(*gMainDb, in, hooks);
    }
    // Nothing is shown while the write holds the lock: the boxes and the report come after it.
    if (r.stored) {
        // Filled for the caller, which passes the claim number to PrintAfterSave.
        claimId = long(r.claimId);
        acctNum = long(r.acctNum);
        // The page shows the claim stored, whatever follows: saved again, it is this claim's edit.
        txtClaimID->SetText(QString::number(r.claimId));
        // The account number is padded with zeros to eight digits: 1234 becomes 00001234. A longer
        // number is not cut.
        txtAcctNum->SetText(QStringLiteral("%1").arg(r.acctNum, 8, 10, QLatin1Char('0')));
        // What was written becomes the base for the next save, so that this save is not taken for
        // a change made elsewhere.
        if (r.written)
            claimAsLoaded = std::make_shared<const ClaimAsRead>(std::move(*r.written));
        // The map is rebuilt from the lines just written, so rows emptied since the last save lose
        // their entry. The item number is the row index plus one: row 0 is item 1 and row 2 is
        // item 3.
        m_storedItems.clear();
        for (const ClaimLineInput& line : in.lines)
            m_storedItems[line.index] = {qint64(line.index + 1), line.serviceCode, DateValue(line.serviceDate)};
    }
    LoadPlacerIDs();
    // The user has already been told or asked in WriteOverChangedClaim, so no error box follows.
    if (!r.error && r.changedTo)
        return false;
    if (r.stored) {
        // The writer's last placer is shown only with EnablePlacer on and AccToPlacer off. An
        // empty one leaves the box alone.
        if (!in.accToPlacer && in.enablePlacer && !r.lastPlacer.isEmpty()) {
            txtPlacer->SetText(r.lastPlacer);
            txtPlacer->DoCloseUp();
        }
        return true;
    }
    // A write that neither stored nor gave an error still needs a report, so a general error
    // number with no description stands in.
    const AppError error = r.error.value_or(AppError(vbErrInvalidCall, QString()));
    // A failed item gets its own box with number, description and statement; other failures go
    // through the common error report.
    if (r.itemFailed)
        MsgBox(QStringLiteral("Add Item Failed") + kCrLf + QString::number(error.number()) + QLatin1Char(' ') +
                   error.description() + kCrLf + r.statement,
               vbExclamation);
    else
        ReportError(error, QStringLiteral("Add Claim Failed") + kCrLf + r.statement);
    return false;
}

// A claim deleted or put in a batch since it was opened is refused outright, with no choice
// offered. Any other change may be overwritten, but only on a Yes. Returning false ends the retry
// loop in InsertClaim and leaves the page as typed.
bool frmClaim::WriteOverChangedClaim(const ClaimAsRead& before, const ClaimAsRead& now)
{
    const ClaimChangeSince change = DescribeClaimChange(before, now);
    const QString title = QStringLiteral("Save Claim");
    const QString account = QStringLiteral("Account ") + txtAcctNum->Text();
    const QString kept = QStringLiteral("What you typed is still on the screen.");
    if (change.kind == ClaimChangeSince::Deleted) {
        MsgBox(account + QStringLiteral(" was not saved: it was deleted at another workstation or in another window "
                                        "since it was opened here.") +
                   kCrLf + kCrLf + kept,
               vbExclamation, title);
        return false;
    }
    if (change.kind == ClaimChangeSince::Batched) {
        // The file name is an extra. With no row, an empty name or a failed query it stays empty,
        // and the message names the batch alone.
        QString file;
        try {
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select FileName From batches Where BatchID=?"),
                                             QVariantList{change.batchID}, dao::dbOpenForwardOnly);
            if (!rs->EOF_() && !TextOf(rs->Fields(0)).isEmpty())
                file = QStringLiteral(" of the claim file ") + TextOf(rs->Fields(0));
            rs->Close();
        } catch (const std::exception&) {
            // The batch alone names it well enough.
        }
        MsgBox(account + QStringLiteral(" was not saved: since it was opened here it went into batch ") +
                   change.batchID + file +
                   QStringLiteral(" at another workstation or in another window, and saving it now would bill it "
                                  "again.") +
                   kCrLf + kCrLf + kept +
                   QStringLiteral(" To bill a correction, reverse that batch on the Existing Batches page of the "
                                  "submission window if the file has not gone out, or resubmit the account from the "
                                  "Outstanding list, and make the change again."),
               vbExclamation, title);
        return false;
    }
    // Several reasons can apply at once and each gets its own line. The general sentence is used
    // when none of them does, so the question always names a change.
    QStringList what;
    if (!change.settled.isEmpty())
        what << QStringLiteral("These lines were paid or closed: ") + change.settled.join(QStringLiteral("; "));
    if (!change.rejected.isEmpty())
        what << QStringLiteral("These lines were rejected: ") + change.rejected.join(QStringLiteral("; "));
    if (change.backToPending)
        what << QStringLiteral("It was put back among the pending claims (resubmitted, or its batch reversed).");
    if (what.isEmpty())
        what << QStringLiteral("Its details or its lines were changed.");
    // The warning about sending again is given when lines were paid or closed and the pay program
    // now on the page is a ministry one.
    const bool billedAgain = !change.settled.isEmpty() && IsMinistryClaimType(txtPayProg->Text());
    // No is the default, and any answer but Yes counts as No.
    return MsgBox(account +
                      QStringLiteral(" was changed at another workstation or in another window since it was opened "
                                     "here:") +
                      kCrLf + kCrLf + what.join(kCrLf) + kCrLf + kCrLf +
                      (billedAgain ? QStringLiteral("Saving sends the lines paid or closed to the ministry again.") + kCrLf
                                   : QString()) +
                      QStringLiteral("Yes saves what is on the screen in its place.") + kCrLf +
                      QStringLiteral("No saves nothing; what you typed stays on the screen."),
                  vbYesNo | vbQuestion | vbDefaultButton2, title) == vbYes;
}

// Returns the patient's number, -1 when the user declined a question, or 0 when it failed and the
// error was reported. On success the number is in the patient box; on failure the box gets back
// what was typed.
double frmClaim::AddPatient()
{
    const QString typed = txtPatientID->Text();
    QString statement;
    try {
        // The identifier typed goes into the statements only as a number: anything else runs none.
        std::optional<qint64> typedId;
        if (!typed.isEmpty()) {
            typedId = WholeNumber(typed);
            if (!typedId)
                RaiseError(vbErrTypeMismatch, QStringLiteral("The Patient ID must be a whole number: '") + typed +
                                                  QLatin1Char('\''));
        }
        // An empty health number skips the duplicate search, so patients without one are never
        // matched here.
        const QString health = txtHealthNum->Text();
        if (!health.isEmpty()) {
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select PatientID, FName, LName, VersionCode, DOB, "
                                                            "Province, Sex, RefDoc From patients Where HealthNum=?"),
                                             QVariantList{health}, dao::dbOpenForwardOnly);
            if (!rs->EOF_()) {
                const QString id = TextOf(rs->Fields(0));
                const QString question =
                    QStringLiteral("There is already a patient with health card number ") + health +
                    QStringLiteral(".") + kCrLf + QStringLiteral("(ID: ") + id + QStringLiteral(" Name: ") +
                    TextOf(rs->Fields(1)) + QLatin1Char(' ') + TextOf(rs->Fields(2)) + QStringLiteral(")") + kCrLf +
                    kCrLf + QStringLiteral("Click Yes to save the claim for this patient,") + kCrLf +
                    QStringLiteral("or click No if you made a mistake and want to correct it.");
                if (MsgBox(question, vbYesNo | vbQuestion, QStringLiteral("Duplicate Health Number")) != vbYes) {
                    rs->Close();
                    return -1;
                }
                // On Yes the stored patient replaces what was typed and no row is inserted. The
                // referring doctor is the exception: one already typed is kept, and the stored one
                // fills an empty box.
                txtPatientID->SetText(id);
                txtVerCode->SetText(TextOf(rs->Fields(3)));
                txtFName->SetText(TextOf(rs->Fields(1)));
                txtLName->SetText(TextOf(rs->Fields(2)));
                txtDOB->SetText(rs->Fields(4).isNull() ? QString() : FormatShortDate(rs->Fields(4)));
                txtProvCode->SetText(TextOf(rs->Fields(5)));
                txtSex->SetText(TextOf(rs->Fields(6)));
                if (txtRefDoc->Text().isEmpty())
                    txtRefDoc->SetText(TextOf(rs->Fields(7)));
                rs->Close();
                return id.toDouble();
            }
            rs->Close();
        }

        auto taken = [](qint64 id) {
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select PatientID From patients Where PatientID=?"),
                                             QVariantList{id}, dao::dbOpenForwardOnly);
            const bool found = !rs->EOF_();
            rs->Close();
            return found;
        };
        // These two decide how the row gets its number. With allocated true, the number is fetched
        // at the moment of the insert; with it false, id already holds the typed one.
        qint64 id = 0;
        bool allocated = true;
        // Returns false only when the user refuses another number. Say 120 is typed and taken, and
        // 342 is next: Yes sets allocated but does not reserve 342, so the patient gets a later
        // number if 342 has gone by the time of the insert.
        auto settle = [&]() -> bool {
            if (!typedId) {
                allocated = true;  // the number is read when the row is written
                return true;
            }
            if (!taken(*typedId)) {
                id = *typedId;
                allocated = false;
                return true;
            }
            const long next = NextPatientID();
            const QString question = QStringLiteral("The Patient ID you entered (") + typed +
                                     QStringLiteral(") is already used.") + kCrLf + kCrLf +
                                     QStringLiteral("Click Yes to use the next available ID (") +
                                     QString::number(next) + QStringLiteral(")") + kCrLf +
                                     QStringLiteral("or click No to enter the ID of your choice.");
            if (MsgBox(question, vbYesNo | vbQuestion, QStringLiteral("New Patient ID")) != vbYes)
                return false;
            allocated = true;  // the number shown is read again under the lock
            return true;
        };
        if (!settle())
            return -1;

        // Captures by reference and reads id when called, so the same code serves the typed
        // number, the allocated one and each retry.
        const auto insert = [&] {
            InsertBuilder b(QStringLiteral("patients"));
            b.AddColumnValue(QStringLiteral("PatientID"), QVariant(id), QString::number(id));
            b.AddColumnValue(QStringLiteral("HealthNum"), txtHealthNum->Text());
            b.AddColumnValue(QStringLiteral("VersionCode"), txtVerCode->Text());
            b.AddColumnValue(QStringLiteral("FName"), txtFName->Text());
            b.AddColumnValue(QStringLiteral("LName"), txtLName->Text());
            // An empty date adds no column at all, because DateValue needs a date to convert. The
            // admission date below is treated the same way.
            if (!txtDOB->Text().isEmpty())
                b.AddColumnValue(QStringLiteral("DOB"), DateValue(txtDOB->Text()), DateLiteral(txtDOB->Text()));
            b.AddColumnValue(QStringLiteral("Province"), txtProvCode->Text());
            b.AddColumnValue(QStringLiteral("Country"), QStringLiteral("Canada"));
            b.AddColumnValue(QStringLiteral("Sex"), txtSex->Text());
            // The box holds the provider number followed by other text, and only its first six
            // characters go into the patient's row.
            b.AddColumnValue(QStringLiteral("RefDoc"), txtRefDoc->Text().left(6));
            b.AddColumnValue(QStringLiteral("FacilityNum"), txtFacility->Text());
            if (!txtAdmit->Text().isEmpty())
                b.AddColumnValue(QStringLiteral("AdmitDate"), DateValue(txtAdmit->Text()),
                                 DateLiteral(txtAdmit->Text()));
            // The version with its values written out is kept for the error report and the sync
            // log, while the bound one is executed. It is set before the insert so that a failure
            // can show it.
            statement = b.literalSql();
            if (onPatientIdSettled)
                onPatientIdSettled(id);
            gMainDb->Execute(b.boundSql(), b.values(), gExecOptions | dao::dbFailOnError);
        };
        // At most five inserts are tried. A retry happens only when a typed number turns out to be
        // a duplicate, and settle then asks the user again. If that switches to an allocated
        // number, a further duplicate is thrown to the outer catch.
        for (int attempt = 1;; ++attempt) {
            try {
                if (allocated) {
                    // Read under the lock: no other workstation can take the number first.
                    InsertUnderNextPatientID([&](long next) {
                        id = next;
                        insert();
                    });
                } else {
                    insert();
                }
                break;
            } catch (const AppError& e) {
                // Another workstation may take a typed number between the check and the insert.
                if (e.number() != dao::errDuplicateKey || allocated || attempt >= 5)
                    throw;
                if (!settle())
                    return -1;
            }
        }
        // The box and the sync log are touched only after the insert went through, so a failed
        // statement is never logged for the other side.
        txtPatientID->SetText(QString::number(id));
        LogSyncSql(statement);
        return double(id);
    } catch (const AppError& e) {
        // A duplicate patient's number may already have replaced the typed one when the error
        // came, so the typed text is put back. The statement in the report is empty if the failure
        // came before the insert was built.
        txtPatientID->SetText(typed);
        ReportError(e, QStringLiteral("Add Patient Failed") + kCrLf + statement);
    } catch (const std::exception& e) {
        txtPatientID->SetText(typed);
        ReportError(e, QStringLiteral("Add Patient Failed") + kCrLf + statement);
    }
    return 0;
}

// Finds the patient's appointment with this doctor on this day and sets its status. Errors are
// reported here and not passed on, so they do not stop the save that called it.
void frmClaim::MarkAsBilled(const QString& patientId, const QString& doctorId, const QString& serviceDate)
{
    const std::optional<QDate> date = ParseDate(serviceDate);
    const QString id = patientId.trimmed();
    // A date that cannot be parsed or a number that is not all digits ends the step without a
    // message. The claim is already stored by then.
    if (!date || !IsAllDigits(id) || id.isEmpty())
        return;
    // This text is only for the error reports below; the query that runs binds the same three
    // values.
    const QString sql = QStringLiteral("Select * From appointments Where PatientID=") + id +
                        QStringLiteral(" And DoctorID=") + Quoted(doctorId) + QStringLiteral(" And AppDate=#") +
                        date->toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char('#');
    try {
        // Digits alone do not prove that the number fits, so it is converted before it is bound.
        const std::optional<qint64> number = WholeNumber(id);
        if (!number)
            return;
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select * From appointments Where PatientID=? And DoctorID=? And AppDate=?"),
            QVariantList{*number, doctorId, *date}, dao::dbOpenDynaset);
        if (!rs->EOF_()) {
            // A dynaset counts only the records visited so far, so RecordCount is reliable only
            // after MoveLast. Without it, two appointments could be counted as one and the wrong
            // one marked.
            rs->MoveLast();
            // Several appointments that day: none is marked, the book cannot tell which.
            if (rs->RecordCount() == 1) {
                // MoveLast left the position at the end, and Edit works on the current record. The
                // field is set between Edit and Update, since Update is what stores it.
                rs->MoveFirst();
                rs->Edit();
                rs->SetField(QStringLiteral("Status"), 6);
                rs->Update();
            }
            // The flag is set even when several appointments were found and none was marked, but
            // not when there was none that day. A book that is not loaded is left alone.
            if (IsLoaded<frmAppBook>())
                FormInstance<frmAppBook>().bRefresh = true;
        }
        rs->Close();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("MarkAsBilled") + kCrLf + sql);
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("MarkAsBilled") + kCrLf + sql);
    }
}
