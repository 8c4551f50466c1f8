// The office's steps: each one goes through the windows as a user does.
#include "claims/details/frmClaimDetails.h"
#include "claims/entry/ClaimListQueries.h"
#include "claims/entry/FeeCalc.h"
#include "claims/entry/frmClaim.h"
#include "core/Conversions.h"
#include "core/RandomData.h"
#include "core/modSettings.h"
#include "patients/frmPatients.h"
#include "reconciliation/frmReceive.h"
#include "reconciliation/frmView.h"
#include "reference/frmProvider.h"
#include "submission/DisketteDrive.h"
#include "submission/frmPrepare.h"
#include "tests/simulation/Office.h"
#include "tests/support/HxGenerator.h"
#include "tests/support/RaGenerator.h"

#include <QDir>
#include <QTest>

namespace {

using PatientBox = frmPatients::Box;

// Takes what stands between "Account: [" and the next "]", so a status line "Account: [00000012]
// saved" gives "00000012". Text without the marker gives an empty string, which saveClaim() would
// hand on as if nothing had been saved.
QString AccountOfStatus(const QString& status)
{
    return status.section(QStringLiteral("Account: ["), 1).section(QLatin1Char(']'), 0, 0);
}

}  // namespace

// --- the office ------------------------------------------------------------------------------

void Office::SetUp()
{
    OfficeDayTest::SetUp();
    gDbPath = home();  // the database beside the program, as on the office's one computer
    gPrintInvoiceMode = 0;
    gPrintReceiptMode = 0;
    dialogs->autoAcknowledge(false);
    dialogs->respond([this](const AskedDialog& asked, ScriptedDialogs& d) { return answerUnforeseen(asked, d); });
    const QString disk = path(QStringLiteral("floppy/"));
    QDir().mkpath(disk);
    // Drive A is this folder under the test's home. readFromDriveA() writes the ministry's files
    // into the same one, so the two paths must stay alike.
    SaveSetting(AppName(), QStringLiteral("Drives"), QStringLiteral("A"), disk);
    // The real copy still runs. The wrapper only adds a Sending to the ledger for each copy that
    // succeeds, so a failed copy leaves nothing for the ministry to answer.
    diskette::SetCopier([this](const QString& source, const QString& name) {
        const diskette::CopyResult result = diskette::CopyToDisk(source, name);
        if (result.ok()) {
            Sending s;
            s.step = m_step;
            s.name = name;
            // Read from the source as it stands at the moment of copying, because a later
            // preparation may write another file under the same name.
            s.bytes = readFile(source);
            ClaimFileRead read = ReadClaimFileBytes(s.bytes, false);
            s.batches = std::move(read.batches);
            s.problem = read.problem;
            // A copy a preparation makes is named to its file when the file is recorded.
            const auto latest = ledger.latest.find(name);
            // A copy sent again finds its file here. One made while a file is being prepared finds
            // nothing, or an older file of the same name; prepareFor() names it anew once the file
            // is in the ledger.
            if (latest != ledger.latest.end())
                nameBatches(s, ledger.files[latest->second]);
            ledger.sendings.push_back(std::move(s));
        }
        return result;
    });
    // The window is modal, so the handler has to close it or the step that opened it would never
    // go on. The rows of gridUnknown are kept before that, leaving out a row whose six cells are
    // all blank.
    onModal[QStringLiteral("frmView")] = [this](Form& window) {
        auto& v = dynamic_cast<frmView&>(window);
        for (const QString& row : rows(v.gridUnknown))
            if (row != QStringLiteral("|||||"))
                m_unknownShown << row;
        v.cmdClose.click();
    };
}

// Which of the file's recorded batches a copy carries: by their headers, since
// a copy sent again leaves out the claims re-submitted since (the sequence
// tells a split doctor's batches apart).
void Office::nameBatches(Sending& s, const PreparedFile& file)
{
    // Cleared first because a sending can be named twice, by the copier and again by prepareFor();
    // the second naming replaces the first.
    s.batchIDs.clear();
    // The file's batches and its IDs are paired by position, and the loop stops at the shorter of
    // the two lists. A batch without a match adds no ID, so s.batchIDs need not run parallel to
    // s.batches.
    for (const FileBatch& b : s.batches)
        for (size_t k = 0; k < file.batches.size() && k < size_t(file.batchIDs.size()); ++k) {
            const FileBatch& f = file.batches[k];
            // Sequence is what decides between batches alike in all else: if a file holds
            // sequences 1 and 2 of one doctor and the copy only 2, the copy gets the second ID
            // alone.
            if (f.group == b.group && f.provider == b.provider && f.specialty == b.specialty && f.created == b.created &&
                f.sequence == b.sequence) {
                s.batchIDs << file.batchIDs[qsizetype(k)];
                break;
            }
        }
}

// Runs a step on a second connection to the same database file by exchanging the global gMainDb
// for its duration. The windows are not doubled: a step run here uses the same form instances as
// this desk.
void Office::atOtherDesk(const std::function<void()>& f)
{
    const std::shared_ptr<dao::Database> mine = gMainDb;
    const std::shared_ptr<dao::Database> other = dao::Database::Open(mine->Name());
    // The former value is kept, not assumed false, so that a call made from inside another one
    // leaves the flag as it found it.
    const bool wasOther = m_atOtherDesk;
    // Shared by the normal and the failing way out. The global goes back to this desk's connection
    // before the other one is closed, so gMainDb never points at a closed database.
    const auto back = [&] {
        gMainDb = mine;
        m_atOtherDesk = wasOther;
        other->Close();
    };
    gMainDb = other;
    m_atOtherDesk = true;
    note(QStringLiteral("[at the other desk:"));
    try {
        f();
    } catch (...) {
        // Without this a step that throws would leave the rest of the test, its TearDown included,
        // working on the second connection.
        back();
        throw;
    }
    back();
    note(QStringLiteral("]"));
}

// The second desk does one of the claim steps between two of this desk's.
void Office::otherDesk()
{
    // Each step comes with a weight, and those that need patients, pending or sent claims join
    // only when there are some. The first two need no check, since they find out for themselves
    // whether there is work.
    std::vector<std::pair<int, void (Office::*)()>> steps = {{3, &Office::claimDetails}, {1, &Office::prepare}};
    if (hasPatients())
        steps.push_back({5, &Office::newClaim});
    if (hasPending())
        steps.insert(steps.end(), {{3, &Office::editPendingClaim}, {1, &Office::deletePendingClaim}});
    if (hasSent())
        steps.push_back({1, &Office::resubmit});
    int total = 0;
    for (const auto& s : steps)
        total += s.first;
    // A draw by weight: each step that is passed takes its weight off the number. With patients
    // but no claims the weights are 3, 1 and 5, together 9; a draw of 3 passes claimDetails,
    // becomes 0 and falls on prepare, and draws of 4 to 8 give newClaim.
    int at = pick(total);
    for (const auto& [weight, run] : steps) {
        if (at < weight) {
            atOtherDesk([this, run = run] { (this->*run)(); });
            return;
        }
        at -= weight;
    }
}

void Office::TearDown()
{
    // The copier holds a pointer to this test object and is kept outside it, so it has to go
    // before the object does. The same care is taken with the static folder hook of frmReceive.
    diskette::SetCopier(nullptr);
    frmReceive::onDiskFolder = nullptr;
    OfficeDayTest::TearDown();
}

// Answers a box for which the running step has set no answer of its own. Message boxes get a
// button that fits their set, and other kinds of dialog are cancelled. It returns true on every
// path, so no box is left open.
bool Office::answerUnforeseen(const AskedDialog& asked, ScriptedDialogs& d)
{
    // Every box an office meets is answered; the answer goes into the step's line.
    const int buttons = asked.buttons();
    // Stands for boxes whose buttons match none of the sets below. The repair question is tested
    // after the Yes/No draw, so its Yes replaces whatever was drawn.
    int answer = vbOK;
    if (buttons == vbYesNo || buttons == vbYesNoCancel)
        answer = chance(0.5) ? vbYes : vbNo;
    // A damaged database is repaired: going on with it is no road an office takes.
    if (asked.text.contains(QLatin1String("Would you like to repair it now?")))
        answer = vbYes;
    else if (buttons == vbOKCancel)
        answer = chance(0.8) ? vbOK : vbCancel;
    else if (buttons == vbRetryCancel)
        answer = vbCancel;
    else if (buttons == vbAbortRetryIgnore)
        answer = vbAbort;
    if (asked.kind != QLatin1String("msgbox")) {
        d.answerCancel();
        note(QStringLiteral("[%1 \"%2\": cancelled]").arg(asked.kind, asked.title));
        return true;
    }
    // Yes to the reversal's question about lines already paid: the office asks
    // for them to be billed again.
    const QString paidLines = QStringLiteral("These claims of the batch have lines already paid or closed:");
    // Lines count as accounts only when their first colon stands at position 8, after an account
    // of eight characters: "ABCD1234: ..." enters ABCD1234 as re-submitted in this step, and other
    // lines of the text are passed over.
    if (answer == vbYes && asked.text.startsWith(paidLines))
        for (const QString& line : asked.text.mid(paidLines.size()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            if (line.indexOf(QLatin1Char(':')) == 8)
                ledger.resubmissions[line.left(8)].push_back(m_step);
    d.answer(answer);
    // The text is cut to 60 characters to keep a step's line readable, or to 400 when
    // CV_SIM_VERBOSE is set.
    note(QStringLiteral("[\"%1\": %2]")
             .arg(asked.text.left(qEnvironmentVariableIsSet("CV_SIM_VERBOSE") ? 400 : 60).replace(QStringLiteral("\r\n"), QStringLiteral(" ")),
                  answer == vbYes ? QStringLiteral("Yes") : answer == vbNo ? QStringLiteral("No")
                                                          : answer == vbCancel ? QStringLiteral("Cancel")
                                                                               : QStringLiteral("OK")));
    return true;
}

// The position in the list is the index of the text box, so the list must follow the box numbers
// of frmProvider and hold no more entries than the window has boxes.
void Office::addDoctorThroughWindow(const QStringList& boxes)
{
    frmProvider& prov = FormInstance<frmProvider>();
    prov.Show();
    prov.tabProviders.SetTab(frmProvider::pageNew);
    for (int box = 0; box < boxes.size(); ++box)
        prov.txtFields[box].SetText(boxes[box]);
    prov.cmdSave.click();
    prov.cmdCancel.click();
}

void Office::setUpOffice()
{
    // The ministry's codes came with the fee schedule: general, specialist,
    // assistant (B, units), anaesthesia (C, units) and premiums (negative: a percentage).
    const char* schedule[] = {
        "Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeSpecialist) Values ('A007', 'Intermediate assessment', 33.70, 45.10)",
        "Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeSpecialist) Values ('A001', 'Minor assessment', 21.70, 0)",
        "Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeSpecialist) Values ('A008', 'Mini assessment', 0, 15.75)",
        "Insert Into servicecodes (ServiceCode, Description, FeeGeneral) Values ('G538', 'Other immunization', 10.00)",
        "Insert Into servicecodes (ServiceCode, Description, FeeGeneral) Values ('G590', 'Influenza agent', 5.60)",
        "Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeAssistant, UnitsAssistant) Values ('R441', 'Repair', 120.55, 12.87, 4)",
        "Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeAna, UnitsAna, FeeNonAna, UnitsNonAna) Values ('Z101', 'Abscess', 27.40, 15.00, 5, 12.00, 4)",
        "Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeSpecialist) Values ('E079', 'Premium', -30, -20)",
        "Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeSpecialist) Values ('E080', 'Premium', -15, -15)",
        "Insert Into diagcodes (DiagCode, Description) Values ('250', 'Diabetes mellitus')",
        "Insert Into diagcodes (DiagCode, Description) Values ('401', 'Hypertension')",
        "Insert Into diagcodes (DiagCode, Description) Values ('460', 'Common cold')",
    };
    for (const char* sql : schedule)
        exec(QString::fromLatin1(sql));
    // K999A is not in the schedule above, so that the form has a code to refuse. It must stay
    // last: correctRefusedClaim() takes every entry but the last as a code the office holds.
    m_codes = {"A007A", "A001A", "A008A", "G538A", "G590A", "R441B", "R441A", "Z101C", "Z101A", "K999A"};
    m_premiums = {"E079A", "E080A"};
    m_diags = {"250", "401", "460"};

    // Providers through their window: a solo doctor, a group of two (one a
    // specialist), sometimes one with a fee modifier.
    struct Doc {
        QString id, group, number, spec, first, last, modifier;
    };
    // Group "0000" stands for a doctor without a group; the ministry's files are then named after
    // the provider number instead. GRA and GRB share AB12 and differ in provider number and
    // specialty.
    std::vector<Doc> docs = {{"SOL", "0000", "123456", "00", "Sam", "Solo", ""},
                             {"GRA", "AB12", "222222", "00", "Gina", "Group", ""},
                             {"GRB", "AB12", "333333", "08", "Greg", "Groupspec", ""}};
    if (chance(0.5))
        docs.push_back({"MOD", "0000", "444444", "00", "Mo", "Modifier", chance(0.5) ? "75" : "50"});
    for (const Doc& d : docs) {
        // Starts with an empty string for each box, so boxes not set below are typed empty and the
        // indexes still fit addDoctorThroughWindow().
        QStringList boxes(frmProvider::kBoxCount);
        boxes[frmProvider::boxDoctorID] = d.id;
        boxes[frmProvider::boxGroupNum] = d.group;
        boxes[frmProvider::boxProviderNum] = d.number;
        boxes[frmProvider::boxSpecCode] = d.spec;
        boxes[frmProvider::boxMOHOffice] = QStringLiteral("N");
        boxes[frmProvider::boxFName] = d.first;
        boxes[frmProvider::boxLName] = d.last;
        boxes[frmProvider::boxTitle] = QStringLiteral("Dr.");
        boxes[frmProvider::boxModifier] = d.modifier;
        addDoctorThroughWindow(boxes);
        m_doctors.push_back(d.id);
        note(d.id + (d.modifier.isEmpty() ? QString() : QStringLiteral(" (modifier ") + d.modifier + QLatin1Char(')')));
    }
}

// Gives the claim window ready on its entry page, showing and activating it only if it is not
// visible yet. An open window keeps what is typed in it, so a step that wants an empty page calls
// ClearPage() itself.
frmClaim& Office::claimWindow()
{
    frmClaim& f = FormInstance<frmClaim>();
    if (!f.isVisible()) {
        // Set to 0 so that activateClaimWindow() sees the activation as still to be done; a 1 left
        // from earlier would make it skip the event.
        gLastActiveForm = 0;
        f.Show();
        activateClaimWindow(f);
    }
    f.tabClaims.SetTab(frmClaim::tabEntry);
    return f;
}

void Office::activateClaimWindow(frmClaim& f)
{
    QApplication::setActiveWindow(&f);
    // Setting the active window need not bring the activation event at once, so it is sent by hand
    // while gLastActiveForm shows that the form has not reacted. The test keeps it from being
    // handled twice.
    if (gLastActiveForm != 1 && f.isVisible()) {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&f, &activate);
    }
}

// Reads the lines as the window shows them, leaving out those without a service code. An index
// into the result equals the line's number in the form only as long as no empty line stands
// between filled ones.
std::vector<OfficeLine> Office::shownLines(const frmClaim& f)
{
    std::vector<OfficeLine> lines;
    for (int i = 0; i < f.iLineCount; ++i)
        if (!f.txtServiceCode[i].Text().trimmed().isEmpty())
            lines.push_back({f.txtServiceCode[i].Text(), f.txtDiagCode[i].Text(), f.txtNumServ[i].Text(),
                             f.txtFee[i].Text(), f.txtServiceDate[i].Text()});
    return lines;
}

void Office::typeCode(frmClaim& f, int line, const QString& code)
{
    while (f.iLineCount <= line)
        f.AddLine(true);
    f.txtServiceCode[line].SetFocus();
    f.txtServiceCode[line].SetText(code);
    short index = short(line);
    // SetText() stands in for the keyboard, and the handler is called by hand so that the form's
    // work on leaving the box is done before the next box is touched.
    f.txtServiceCode_LostFocus(index);
}

// Sends a key to a line as if the cursor stood in its code box. The form is told of the focus
// first, so that it knows which line the key is for. The steps use it for Shift+Delete, which
// removes a line.
void Office::lineKey(frmClaim& f, int line, short key, short shift)
{
    f.txtServiceCode[line].SetFocus();
    f.LineCell_GotFocus(line);
    f.txtServiceCode_KeyDown(line, key, shift);
}

// Fills count lines from index first on, each with a random code and sometimes a count, a fee or a
// date of its own. Draws come from the test's random source, so an added or moved draw changes
// what all later steps do.
void Office::typeLines(frmClaim& f, int first, int count)
{
    for (int i = first; i < first + count; ++i) {
        // The first line is never a premium, because a premium is a percentage and needs a line
        // before it to refer to.
        const bool premium = i > 0 && chance(0.2);
        const QString code = premium ? any(m_premiums) : any(m_codes);
        typeCode(f, i, code);
        QString what = code;
        // Typed only where the form has not already filled in a diagnosis for the line.
        if (f.txtDiagCode[i].Text().isEmpty()) {
            f.txtDiagCode[i].SetFocus();
            f.txtDiagCode[i].SetText(any(m_diags));
            f.txtDiagCode_LostFocus(i);
        }
        if (!premium && chance(0.2)) {
            const QString n = QString::number(1 + pick(4));
            f.txtNumServ[i].SetFocus();
            f.txtNumServ[i].SetText(n);
            f.txtNumServ_LostFocus(i);
            what += QStringLiteral(" x") + n;
        }
        if (!premium && chance(0.15)) {
            // A fee typed over the table's, sometimes with a slip the form refuses.
            const QString fee = chance(0.1) ? QStringLiteral("20.009") : QStringLiteral("%1.%2").arg(5 + pick(80)).arg(pick(100), 2, 10, QLatin1Char('0'));
            f.txtFee[i].SetFocus();
            f.txtFee[i].SetText(fee);
            what += QStringLiteral(" $") + fee;
        }
        if (chance(0.2)) {
            const QString date = FormatShortDate(Today().addDays(-pick(20)));
            f.txtServiceDate[i].SetFocus();
            f.txtServiceDate[i].SetText(date);
            f.txtServiceDate_LostFocus(i);
        }
        // The fee is read back from the form, so the step's line shows what the form made of the
        // typing, not what was typed.
        note(what + QStringLiteral("=") + f.txtFee[i].Text());
    }
}

// Presses Save and returns the claim's account, or an empty string when the claim was not stored.
// If saidNothing is given it is set in both cases, and it is true when the save brought up no box.
QString Office::saveClaim(frmClaim& f, bool* saidNothing)
{
    // Read before the save, since the window may be cleared or filled anew by it.
    const std::vector<OfficeLine> shown = shownLines(f);
    const QString health = f.txtHealthNum->Text(), version = f.txtVerCode->Text();
    // A claim billed from the appointment book goes back to the book, the status line untouched.
    const bool fromBook = f.Caller == 3;
    // Forgets the boxes of earlier steps, so that the list asked afterwards holds only those of
    // this save.
    dialogs->clear();
    const bool stored = f.cmdSave_Click();
    const bool quiet = dialogs->asked().empty();
    if (saidNothing)
        *saidNothing = quiet;
    if (!stored) {
        note(QStringLiteral("not saved"));
        return QString();
    }
    const QString acct = fromBook ? f.sLastAcctNum : AccountOfStatus(f.lblClaimStatus.text());
    note(QStringLiteral("saved as ") + acct);
    // Only a save without a box is kept for comparison. Where a box came up, the answer may have
    // changed the claim from what was shown before.
    if (quiet)
        m_saved = SavedClaim{acct, shown, health, version};
    return acct;
}

// --- patients --------------------------------------------------------------------------------

bool Office::hasPatients() const
{
    return CountOf(QStringLiteral("Select Count(*) From patients")) > 0;
}

void Office::addPatient()
{
    openFromMainWindow(5);
    frmPatients& p = FormInstance<frmPatients>();
    p.ClearPage();
    const bool male = chance(0.5);
    const QString first = male ? RandomMaleName() : RandomFemaleName();
    const QString last = RandomLastName();
    const bool old = chance(0.2);
    // An old patient is 71 to 90 years and up to 359 days, the others 1 to 69 years and as many
    // days, so nobody is exactly 70 years old and no birth date lies in the future.
    const QDate dob = Today().addYears(-(old ? 71 + pick(20) : 1 + pick(69))).addDays(-pick(360));
    std::vector<std::pair<int, QString>> typed = {
        {PatientBox::boxFName, first}, {PatientBox::boxLName, last}, {PatientBox::boxDOB, FormatShortDate(dob)},
        {PatientBox::boxSex, male ? QStringLiteral("M") : QStringLiteral("F")}, {PatientBox::boxProvince, QStringLiteral("ON")},
    };
    QString health;
    // About one patient in ten has no health number, and a version code is typed only beside a
    // number.
    if (chance(0.9)) {
        health = RandomHealthNumber();
        typed.push_back({PatientBox::boxHealthNum, health});
        if (chance(0.8))
            typed.push_back({PatientBox::boxVersionCode, QStringLiteral("A") + QChar(QLatin1Char('A' + pick(26)))});
    }
    // Each box gets focus, text and its leaving handler in turn, as with a user moving through the
    // page, so the form's checks run box by box and not only at the save.
    for (const auto& [box, text] : typed) {
        p.txtFields[box].SetFocus();
        p.txtFields[box].SetText(text);
        p.txtFields_LostFocus(box);
    }
    note(first + QLatin1Char(' ') + last + QStringLiteral(" born ") + FormatShortDate(dob) +
         (health.isEmpty() ? QStringLiteral(" without a health number") : QStringLiteral(" ") + health));
    dialogs->clear();
    p.cmdOK_Click();
    note(p.bLastSaveOk ? QStringLiteral("saved as %1").arg(qlonglong(p.lLastPatID)) : QStringLiteral("not saved"));
    p.cmdClose_Click();
}

void Office::correctHealthNumber()
{
    const QVariant max = gMainDb->OpenRecordset(QStringLiteral("Select Max(PatientID) From patients"), dao::dbOpenSnapshot)->Fields(0);
    // Takes an ID from 1 to the highest one. There must be at least one patient, which
    // hasPatients() tells; on an empty table the highest would be null and the range empty.
    const long patient = 1 + pick(int(NullToLong(max)));
    openFromMainWindow(5);
    frmPatients& p = FormInstance<frmPatients>();
    p.ClearPage();
    p.txtFields[PatientBox::boxPatientID].SetText(QString::number(patient));
    // The first OK, with only the ID on a cleared page, fetches the patient; the second one
    // further down saves the change. Without the first there would be no record to correct.
    p.cmdOK_Click();
    const QString health = RandomHealthNumber();
    note(QStringLiteral("patient %1 (%2): %3").arg(patient).arg(p.txtFields[PatientBox::boxLName].Text(), health));
    p.txtFields[PatientBox::boxHealthNum].SetFocus();
    p.txtFields[PatientBox::boxHealthNum].SetText(health);
    p.txtFields_LostFocus(PatientBox::boxHealthNum);
    dialogs->clear();
    p.cmdOK_Click();
    note(p.bLastSaveOk ? QStringLiteral("saved") : QStringLiteral("not saved"));
    p.cmdClose_Click();
}

// --- claims ---------------------------------------------------------------------------------

bool Office::hasPending() const
{
    // A BatchID of twelve zeros marks a claim that is in no batch yet. The queries for sent claims
    // test for the opposite.
    return CountOf(QStringLiteral("Select Count(*) From claims Where BatchID='000000000000'")) > 0;
}

void Office::newClaim()
{
    frmClaim& f = claimWindow();
    f.ClearPage();
    const QVariant max = gMainDb->OpenRecordset(QStringLiteral("Select Max(PatientID) From patients"), dao::dbOpenSnapshot)->Fields(0);
    const long patient = 1 + pick(int(NullToLong(max)));
    f.txtPatientID->SetFocus();
    f.txtPatientID->SetText(QString::number(patient));
    short enter = vbKeyReturn;
    // Enter in the ID box makes the form fetch the patient, which is why the last name can be
    // noted right after it.
    f.txtPatientID_KeyPress(enter);
    note(QStringLiteral("patient %1 (%2)").arg(patient).arg(f.txtLName->Text()));
    chooseDoctor(f);
    typeAndSaveClaim(f);
}

void Office::chooseDoctor(frmClaim& f)
{
    const QString doctor = any(m_doctors);
    f.txtDoctor->SetFocus();
    f.txtDoctor->SetText(doctor);
    f.txtDoctor_LostFocus();
    note(doctor);
}

void Office::typeAndSaveClaim(frmClaim& f)
{
    typeLines(f, 0, 1 + pick(8));
    // A refused claim is corrected once at most, and only while the form still shows the entry
    // page. In about one case in five it is left as it is, as when a user gives up.
    if (saveClaim(f, nullptr).isEmpty() && f.tabClaims.Tab() == frmClaim::tabEntry && chance(0.8)) {
        correctRefusedClaim(f);
        saveClaim(f, nullptr);
    }
}

// Mends what the form may have refused: lines with an unknown code or without a usable fee are
// deleted, and a fee with a fraction of a cent is typed anew. Other grounds for a refusal are not
// touched, and the step's line then says "nothing".
void Office::correctRefusedClaim(frmClaim& f)
{
    QStringList done;
    // From the last line up, because a deletion moves the lines below it and going down would then
    // skip one.
    for (int i = f.iLineCount - 1; i >= 0; --i) {
        const QString code = f.txtServiceCode[i].Text().trimmed();
        if (code.isEmpty())
            continue;
        // The search ends before the last entry of m_codes, the code missing from the schedule. A
        // code that is not found gives that same end, so K999A counts as not held.
        const bool held = std::find(m_codes.begin(), m_codes.end() - 1, code) != m_codes.end() - 1 ||
                          std::find(m_premiums.begin(), m_premiums.end(), code) != m_premiums.end();
        const std::optional<Currency> fee = TryParseLineFee(f.txtFee[i].Text());
        // The test for an unreadable fee must come before its value is used; a fee of zero or less
        // is treated the same way.
        if (!held || !fee || fee->raw() <= 0) {
            lineKey(f, i, vbKeyDelete, vbShiftMask);
            done << QStringLiteral("line %1 deleted").arg(i + 1);
        } else if (HasFractionOfCent(f.txtFee[i].Text())) {
            const QString typed = QStringLiteral("%1.00").arg(10 + pick(50));
            f.txtFee[i].SetFocus();
            f.txtFee[i].SetText(typed);
            done << QStringLiteral("line %1 typed %2").arg(i + 1).arg(typed);
        }
    }
    note(QStringLiteral("corrected: ") + (done.isEmpty() ? QStringLiteral("nothing") : done.join(QStringLiteral(", "))));
}

// A row of the pending list, chosen at random; its account, "" when the list is empty.
QString Office::choosePendingRow(frmClaim& f)
{
    f.tabClaims.SetTab(frmClaim::tabPending);
    FlexGrid& grid = *f.gridPending;
    // Row 0 holds the headings, so a list with fewer than two rows is empty. With four rows the
    // draw gives row 1, 2 or 3.
    if (grid.Rows() < 2)
        return QString();
    grid.SetRow(1 + pick(grid.Rows() - 1));
    // The end of the selection is set to the same row, so that Edit and Delete work on one claim
    // and not on a range left from before.
    grid.SetRowSel(grid.Row());
    const QString acct = grid.TextMatrix(grid.Row(), 1);
    note(QStringLiteral("account ") + acct);
    return acct;
}

// Opens a pending claim, adds a line, changes a fee or deletes a line, and saves it. Now and then
// the claim's batch is prepared while it stands open, so the save meets a claim that may have been
// sent in the meantime.
void Office::editPendingClaim()
{
    frmClaim& f = claimWindow();
    if (choosePendingRow(f).isEmpty())
        return;
    f.cmdEdit_Click();
    // The form leaves its list only when the claim was opened, so the page shown tells whether
    // there is anything to edit.
    if (f.tabClaims.Tab() != frmClaim::tabEntry) {
        note(QStringLiteral("not opened"));
        return;
    }
    // Serves as the index of the first free line too, which is where the added line goes.
    const int lines = int(shownLines(f).size());
    switch (pick(3)) {
    case 0:
        note(QStringLiteral("a line added"));
        typeLines(f, lines, 1);
        break;
    case 1:
        if (lines > 0) {
            const int line = pick(lines);
            const QString fee = QStringLiteral("%1.%2").arg(5 + pick(80)).arg(pick(100), 2, 10, QLatin1Char('0'));
            f.txtFee[line].SetFocus();
            f.txtFee[line].SetText(fee);
            note(QStringLiteral("fee of line %1 typed %2").arg(line + 1).arg(fee));
        }
        break;
    default:
        // The last line is never deleted, so this change does not empty a claim.
        if (lines > 1) {
            const int line = pick(lines);
            lineKey(f, line, vbKeyDelete, vbShiftMask);
            note(QStringLiteral("line %1 deleted").arg(line + 1));
        }
        break;
    }
    // This step can itself run from inside a preparation, through the hook in prepareFor(). The
    // flag stops it from starting a second preparation within the first.
    if (!m_preparing && chance(0.15)) {
        // The claim stays open while its doctor's pending claims are prepared
        // at the other desk, or here in the submission window.
        note(QStringLiteral("prepared meanwhile:"));
        // Tells prepareFor() not to set its hook: the hook's steps would use the claim window in
        // which this claim is still open.
        m_claimOpen = true;
        if (chance(0.5))
            atOtherDesk([this] { prepare(); });
        else
            prepare();
        m_claimOpen = false;
    }
    saveClaim(f, nullptr);
}

void Office::deletePendingClaim()
{
    frmClaim& f = claimWindow();
    if (choosePendingRow(f).isEmpty())
        return;
    f.cmdDelete_Click();
}

// --- submission -----------------------------------------------------------------------------

void Office::prepare()
{
    prepareFor(any(m_doctors));
}

// Prepares a doctor's claims in the submission window and, if a new file came of it, enters the
// file, its batches and their IDs in the ledger. Copies made on the way were recorded by the
// copier before the file was known, so they are named here at the end.
void Office::prepareFor(const QString& doctor)
{
    openFromMainWindow(18);
    frmPrepare& prep = FormInstance<frmPrepare>();
    prep.tabSubmit.SetTab(frmPrepare::pageSubmit);
    prep.txtDoctor->SetText(doctor);
    prep.txtMethod->SetListIndex(0);
    prep.chkPrintClaims->setChecked(false);
    prep.chkPrintSummary->setChecked(false);
    note(QStringLiteral("for ") + doctor);
    // The window keeps its last file name and batch ID between uses. If neither differs
    // afterwards, nothing was prepared; both are compared because one of them alone may stay the
    // same.
    const QString before = prep.sBatchFileName;
    const QString batchBefore = prep.sLastBatchID;
    // The other desk saves a claim, a new one or one of those in the file,
    // while the file is written and its claims not yet marked.
    if (!m_claimOpen && !m_atOtherDesk && chance(0.15)) {
        const bool change = chance(0.5);
        // The hook may be called more than once in a preparation, so fired lets only the first
        // call through. If a change is wanted but nothing is pending, a new claim is made instead.
        prep.onBeforeRecording = [this, change, fired = false]() mutable {
            if (std::exchange(fired, true))
                return;
            note(QStringLiteral("between the file and its marks:"));
            atOtherDesk([this, change] {
                if (change && hasPending())
                    editPendingClaim();
                else if (hasPatients())
                    newClaim();
            });
        };
    }
    // Covers just the click, the time in which the hook can run other steps.
    m_preparing = true;
    prep.cmdStart_Click();
    m_preparing = false;
    // Taken off so that a later preparation in the same window does not run this step's hook
    // again.
    prep.onBeforeRecording = nullptr;
    if (!prep.sLastBatchID.isEmpty() && (prep.sLastBatchID != batchBefore || prep.sBatchFileName != before)) {
        PreparedFile file;
        file.step = m_step;
        file.name = prep.sBatchFileName;
        file.bytes = readFile(path(file.name));
        file.batches = ReadClaimFileBytes(file.bytes).batches;
        // The order matters twice: nameBatches() pairs IDs and batches by position, and the
        // surplus IDs of older files are dropped from the front. With three IDs under the name and
        // two batches in the file, the first ID goes.
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select BatchID From batches Where FileName=? Order By BatchID"),
                                         {file.name}, dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext())
            file.batchIDs << rs->Fields(0).toString();
        // Batches of an older file under the same name were recorded before this one's.
        while (file.batchIDs.size() > qsizetype(file.batches.size()))
            file.batchIDs.removeFirst();
        for (const QString& id : file.batchIDs)
            ledger.fileOfBatch[id] = file.name;
        note(QStringLiteral("file ") + file.name + QStringLiteral(" of ") + file.batchIDs.join(QLatin1Char(',')));
        // Only copies of this step are named anew; earlier ones under the same name belong to an
        // older file and keep their batches.
        for (Sending& s : ledger.sendings)
            if (s.step == m_step && s.name == file.name)
                nameBatches(s, file);
        // The size before the file is added is the index it will have, so both entries must be
        // made ahead of push_back. They also come before the move, which empties file.name.
        ledger.latest[file.name] = ledger.files.size();
        m_preparedNow.push_back(ledger.files.size());
        ledger.files.push_back(std::move(file));
    }
    prep.cmdClose_Click();
}

// --- the ministry ---------------------------------------------------------------------------

bool Office::hasUnanswered() const
{
    for (const Sending& s : ledger.sendings)
        if (!s.answered)
            return true;
    return false;
}

// Plays the ministry: picks a copy not yet answered, writes a remittance advice for its claims and
// has the office read it. What the advice says is kept in m_answerLines for comparison with the
// database afterwards.
void Office::ministryAnswer()
{
    std::vector<size_t> open;
    for (size_t k = 0; k < ledger.sendings.size(); ++k)
        if (!ledger.sendings[k].answered)
            open.push_back(k);
    if (open.empty())
        return;
    Sending& sent = ledger.sendings[any(open)];
    // Set before the check for batches, so a copy in which none could be read is not drawn again
    // and again.
    sent.answered = true;
    if (sent.batches.empty())
        return;
    const int variant = pick(3);  // 0 pays all, 1 pays some, 2 rejects some
    note(QStringLiteral("to %1 of step %2: %3").arg(sent.name).arg(sent.step)
             .arg(variant == 0 ? "pays all" : variant == 1 ? "pays some" : "rejects some"));
    // One advice for the file: a payment to each provider number of its batches.
    RaGenerator ra;
    const FileBatch& first = sent.batches.front();
    const QString payee = first.group == QLatin1String("0000") ? first.provider : first.group;
    m_answerLines.clear();
    // Counts on through all batches of the file, so the claim numbers, six digits of date and five
    // of count, do not repeat within one advice.
    int claimNumber = 0;
    for (const FileBatch& b : sent.batches) {
        qint64 total = 0;
        std::vector<std::pair<RaGenClaim, std::vector<RaGenItem>>> claims;
        for (const FileClaim& c : b.claims) {
            // A claim left out gets no advice at all, though its copy counts as answered from now
            // on.
            if (variant == 1 && chance(0.3))
                continue;
            RaGenClaim h;
            h.claimNum = QStringLiteral("%1%2").arg(Today().toString(QStringLiteral("yyMMdd"))).arg(++claimNumber, 5, 10, QLatin1Char('0'));
            h.provider = b.provider;
            h.specialty = b.specialty;
            h.acctNum = c.acct;
            h.healthNum = c.health;
            h.version = c.version;
            h.payProg = c.payProg.left(3);
            std::vector<RaGenItem> items;
            for (int k = 0; k < int(c.lines.size()); ++k) {
                // Lines that an error report has refused are not paid as well. The claim itself
                // stays in the advice, even if none of its lines is left.
                if (sent.refused.count({c.acct, k}))
                    continue;
                const FileLine& l = c.lines[size_t(k)];
                RaGenItem i;
                i.date = l.date;
                i.numServ = l.count;
                i.code = l.code;
                i.submittedCents = l.feeCents;
                i.paidCents = l.feeCents;
                if (variant == 2 && chance(0.3)) {
                    // The amount is cut to zero or to half in whole cents, so 3375 becomes 1687.
                    i.paidCents = chance(0.5) ? 0 : l.feeCents / 2;
                    i.expl = chance(0.5) ? QStringLiteral("30") : QStringLiteral("M1");
                }
                total += i.paidCents;
                items.push_back(i);
                m_answerLines.push_back({c.acct, c.health, l.code, l.date, i.submittedCents, i.paidCents, i.expl});
            }
            // The claims are collected first because the payment record goes ahead of them and
            // carries their total, which is known only after the last line.
            claims.emplace_back(h, items);
        }
        RaGenPayment payment;
        payment.provider = b.provider;
        payment.date = Today();
        payment.amountCents = total;
        ra.hr1(payment);
        for (const auto& [h, items] : claims) {
            ra.hr4(h);
            for (const RaGenItem& i : items)
                ra.hr5(i);
        }
    }
    // The month is a letter, A for January to L for December, and the number has three digits and
    // starts over after 999. The seventh answer, sent in March to provider 123456, is named
    // PC123456.007.
    m_answerFile = QStringLiteral("P%1%2.%3")
                       .arg(QChar(QLatin1Char(char('A' + Today().month() - 1))))
                       .arg(payee)
                       .arg(++ledger.answers % 1000, 3, 10, QLatin1Char('0'));
    m_answerBytes = ra.file();
    // Sometimes the copy read is cut at a record's end; the whole advice comes later.
    if (chance(0.1)) {
        const QByteArray whole = m_answerBytes;
        // Looks for the first record end in the second half. The test below makes sure that
        // something follows it, so the cut file really lacks a record while its last one is
        // complete.
        const qsizetype cut = whole.indexOf('\n', whole.size() / 2);
        if (cut > 0 && cut + 1 < whole.size()) {
            note(QStringLiteral("cut short"));
            // Open again, so that the whole advice can still come in a later step.
            sent.answered = false;
            m_answerAppliedBefore = true;  // a file it cannot read whole changes nothing
            m_answerUnread = QStringLiteral("is cut short");
            readFromDriveA(m_answerFile, whole.left(cut + 1));
            // With no bytes kept, hasAnswers() is false and the cut copy is not offered to
            // answerReadAgain().
            m_answerBytes.clear();
            return;
        }
    }
    // Done only on the way where the whole advice is read; after a cut copy these accounts still
    // await theirs.
    for (const AnswerLine& l : m_answerLines)
        sent.advised.insert(l.acct);
    // Kept apart from m_answerFile, which an error report overwrites, so that answerReadAgain()
    // can give the advice its own name again.
    m_adviceName = m_answerFile;
    m_adviceStep = m_step;
    m_answerRead = true;
    readFromDriveA(m_answerFile, m_answerBytes);
}

// Puts one file on the emptied drive, has the reconciliation window read it, and sorts the
// messages that come up. Advices and error reports both come through here, so callers must set the
// expected lines before the call.
void Office::readFromDriveA(const QString& name, const QByteArray& bytes)
{
    // A new diskette from the ministry: the file alone on it.
    const QString disk = path(QStringLiteral("floppy/"));
    for (const QString& old : QDir(disk).entryList(QDir::Files))
        QFile::remove(disk + old);
    writeFile(QStringLiteral("floppy/") + name, bytes);
    openFromMainWindow(19);
    frmReceive& r = FormInstance<frmReceive>();
    r.tabReconcile.SetTab(frmReceive::pageReconcile);
    r.txtMethod->SetListIndex(frmReceive::methodDisk);
    // Leaves only the messages of this reading to be sorted below.
    dialogs->clear();
    r.cmdStart_Click();
    for (const QString& message : dialogs->messages()) {
        // The program says in two wordings that a file was read before, and either one sets the
        // flag. Messages about lines already paid are kept in a list of their own, and all of them
        // go into m_errorMessages as well.
        if (message.contains(QStringLiteral("already reconciled")) || message.contains(QStringLiteral("was reconciled on")))
            m_answerAppliedBefore = true;
        if (message.contains(QStringLiteral("already paid")))
            m_paidAgainShown << message;
        m_errorMessages << message;
    }
    r.cmdClose.click();
}

bool Office::hasAnswers() const
{
    return !m_answerBytes.isEmpty();
}

void Office::answerReadAgain()
{
    // The same advice once more, as an office that puts the old diskette in again.
    note(QStringLiteral("%1 once more").arg(m_adviceName));
    m_answerRead = true;
    // Emptied because a second reading is expected to bring nothing new; lines left here would be
    // looked for in the database as fresh payments.
    m_answerLines.clear();
    m_answerFile = m_adviceName;
    readFromDriveA(m_answerFile, m_answerBytes);
    if (!m_answerAppliedBefore)
        note(QStringLiteral("not said to be read before"));
    m_answerAppliedBefore = true;  // whatever it says: nothing may change
}

// Writes an error report refusing some claims of a copy that has neither been answered nor
// reported on. The refused lines are remembered in the sending, so that a later advice for the
// same copy leaves them unpaid.
void Office::errorReport()
{
    std::vector<size_t> open;
    for (size_t k = 0; k < ledger.sendings.size(); ++k)
        if (!ledger.sendings[k].answered && !ledger.sendings[k].errorReported)
            open.push_back(k);
    if (open.empty())
        return;
    Sending& sent = ledger.sendings[any(open)];
    sent.errorReported = true;
    if (sent.batches.empty())
        return;
    note(QStringLiteral("to %1 of step %2").arg(sent.name).arg(sent.step));
    HxGenerator hx;
    const FileBatch& first = sent.batches.front();
    const QString payee = first.group == QLatin1String("0000") ? first.provider : first.group;
    m_errorLines.clear();
    // Kept so that the refusals can be taken back if the report turns out to be read with a record
    // missing.
    const auto refusedBefore = sent.refused;
    for (const FileBatch& b : sent.batches) {
        bool header = false;
        for (const FileClaim& c : b.claims) {
            if (!chance(0.3))
                continue;
            // The provider header is written at the batch's first refused claim, so a batch
            // without refusals leaves no header in the report.
            if (!header) {
                hx.hx1(true, b.group, b.provider, b.specialty);
                // The ministry dates each report: two of a day's like refusals are still two files.
                HxGenerator::put(hx.lines().last(), 39, 8, Today().toString(QStringLiteral("yyyyMMdd")));
                header = true;
            }
            HxGenClaim h;
            h.healthNum = c.health;
            h.version = c.version;
            h.birthDate = c.dob;
            h.acctNum = c.acct;
            h.payProg = c.payProg.left(3);
            hx.hxh(h);
            for (int k = 0; k < int(c.lines.size()); ++k) {
                // The first line of a chosen claim is always refused and each further one in about
                // half the cases, so a claim with lines never appears in the report without an
                // error.
                if (k > 0 && chance(0.5))
                    continue;
                const FileLine& l = c.lines[size_t(k)];
                HxGenItem i;
                i.code = l.code;
                i.feeCents = l.feeCents;
                i.numServ = l.count;
                i.date = l.date;
                i.diag = l.diag;
                const QString error = chance(0.5) ? QStringLiteral("ARF") : QStringLiteral("AC4");
                i.codes = QStringList{error};
                hx.hxt(i);
                sent.refused.insert({c.acct, k});
                m_errorLines.push_back({c.acct, l.code, error, l.date});
                note(QStringLiteral("%1 %2 %3").arg(c.acct, l.code, error));
            }
        }
    }
    if (m_errorLines.empty()) {
        note(QStringLiteral("nothing refused"));
        return;
    }
    hx.hx9();
    // Named like an advice but with E in front. The number comes from the counter the advices use,
    // so the two kinds of answer share one series.
    const QString name = QStringLiteral("E%1%2.%3")
                             .arg(QChar(QLatin1Char(char('A' + Today().month() - 1))))
                             .arg(payee)
                             .arg(++ledger.answers % 1000, 3, 10, QLatin1Char('0'));
    // The reading opens this window as a modal one; hiding it lets the reading go on. The handler
    // is removed after the reading.
    onModal[QStringLiteral("frmViewError")] = [](Form& window) { window.Hide(); };
    m_answerFile = name;
    QByteArray report = hx.file();
    // Sometimes the copy read misses a record in the middle; the whole report comes later.
    // The record lost is the middlemost one the trailer counts: without a provider
    // header, which it does not count, the report is still whole by every rule, and
    // its claims are found by their account numbers just as the whole one's.
    if (chance(0.1)) {
        QList<QByteArray> records = report.split('\n');
        // The search goes outward from the middle: with nine records it tries 4, then 3 and 5,
        // then 2 and 6. Index 0 is left out, and so are records too short to have a third
        // character, such as the empty piece after the last line end.
        const qsizetype middle = records.size() / 2;
        qsizetype lost = -1;
        for (qsizetype d = 0; lost < 0 && d <= middle; ++d)
            for (const qsizetype at : {middle - d, middle + d})
                if (lost < 0 && at > 0 && at < records.size() && records[at].size() > 2
                    && QByteArrayView("HRT8").contains(records[at][2]))
                    lost = at;
        if (records.size() > 4 && lost > 0) {
            records.removeAt(lost);
            report = records.join('\n');
            note(QStringLiteral("a record missing"));
            // The ledger goes back to the state before the report: the copy can be reported on
            // again, and its lines count as not refused.
            sent.errorReported = false;
            sent.refused = refusedBefore;
            m_errorLines.clear();
            m_answerRead = true;
            m_answerAppliedBefore = true;  // a report it cannot read whole changes nothing
            m_answerUnread = QStringLiteral("misses a record");
        }
    }
    readFromDriveA(name, report);
    onModal.erase(QStringLiteral("frmViewError"));
}

// --- claim details ------------------------------------------------------------------------

bool Office::hasClaims() const
{
    return CountOf(QStringLiteral("Select Count(*) From claims")) > 0;
}

// Picks a claim in a random state, opens it from the patient's history and changes it in the
// details window. The work is done in the handler set up below, which runs while
// cmdClaimDetails_Click() waits for the modal window.
void Office::claimDetails()
{
    // A claim the office has in mind, by its state: pending, sent, rejected or paid.
    const char* states[] = {"C.BatchID='000000000000'", "I.Status=0 And C.BatchID<>'000000000000'", "I.Status=1",
                            "I.Status In (2, 3)"};
    const QString state = QString::fromLatin1(states[pick(4)]);
    std::vector<std::pair<QString, long>> claims;  // account, patient
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Distinct C.AcctNum, C.PatientID From claims C, items I Where "
                                                    "C.ClaimID=I.ClaimID And ") + state + QStringLiteral(" Order By C.AcctNum"),
                                     dao::dbOpenSnapshot);
    for (; !rs->EOF_(); rs->MoveNext())
        claims.emplace_back(rs->Fields(0).toString(), NullToLong(rs->Fields(1)));
    rs->Close();
    if (claims.empty())
        return;
    const auto& [acct, patient] = any(claims);
    note(QStringLiteral("account %1 (%2)").arg(acct, state));
    const int action = pick(4);  // 0 a fee, 1 delete an item, 2 a payment, 3 Mark As Paid
    // The handler refers to local variables of this function, so it must be erased before the
    // function returns, as the last line does.
    onModal[QStringLiteral("frmClaimDetails")] = [&, action](Form& window) {
        auto& d = dynamic_cast<frmClaimDetails&>(window);
        QApplication::setActiveWindow(&d);
        const int items = d.ItemCount();
        if (items == 0) {
            d.cmdCancel_Click();
            return;
        }
        const int row = 1 + pick(items);
        // Both IDs are read before anything is changed, because the grid may be rebuilt or the
        // window closed by the action.
        const long claim = d.gridItems.TextMatrix(row, frmClaimDetails::colClaimID).toLong();
        const long item = d.gridItems.TextMatrix(row, frmClaimDetails::colItemID).toLong();
        // Types into a cell by real key strokes: Enter opens the edit box, the old text is
        // emptied, and a second Enter takes the new one. It returns false when the edit box does
        // not open, as on a cell that cannot be edited.
        const auto typeInto = [&](int col, const QString& text) {
            d.gridItems.SetRow(row);
            d.gridItems.SetCol(col);
            d.gridItems.setFocus();
            QTest::keyClick(&d.gridItems, Qt::Key_Return);
            if (!d.txtEdit.isVisible())
                return false;
            d.txtEdit.SetText(QString());
            QTest::keyClicks(d.txtEdit.textBox(), text);
            QTest::keyClick(d.txtEdit.textBox(), Qt::Key_Return);
            return true;
        };
        switch (action) {
        case 0: {
            const QString fee = QStringLiteral("%1.%2").arg(5 + pick(80)).arg(pick(100), 2, 10, QLatin1Char('0'));
            note(QStringLiteral("fee of line %1 typed %2").arg(item).arg(fee));
            // The ledger notes a changed price only if the cell could be edited; otherwise the old
            // fee is still the one to expect.
            if (typeInto(frmClaimDetails::colFee, fee)) {
                ledger.changedByOffice.insert({claim, item});
                ledger.repriced.insert(claim);
            }
            d.cmdSave_Click();
            break;
        }
        case 1:
            note(QStringLiteral("line %1 deleted").arg(item));
            // Noted before the outcome is known, so the claim counts as rewritten even if the
            // deletion is cancelled afterwards.
            ledger.rewritten.insert(claim);
            d.gridItems.SetRow(row);
            d.cmdDeleteItem_Click();
            // The deletion may already have closed the window, and then there is nothing left to
            // save or cancel.
            if (d.isVisible())
                chance(0.5) ? d.cmdSave_Click() : d.cmdCancel_Click();
            break;
        case 2: {
            const QString paid = QStringLiteral("%1.00").arg(1 + pick(60));
            note(QStringLiteral("line %1 paid %2").arg(item).arg(paid));
            typeInto(frmClaimDetails::colPaid, paid);
            d.cmdSave_Click();
            break;
        }
        default:
            note(QStringLiteral("marked as paid"));
            d.cmdMarkAsPaid_Click();
            break;
        }
        // A save that was refused leaves the window open. It is closed here, or the modal call
        // would not return.
        if (d.isVisible())
            d.cmdCancel_Click();
    };
    openFromMainWindow(5);
    frmPatients& p = FormInstance<frmPatients>();
    p.ClearPage();
    p.txtFields[PatientBox::boxPatientID].SetText(QString::number(patient));
    p.cmdOK_Click();
    p.tabPatient.SetTab(frmPatients::pageHistory);
    FlexGrid& history = *p.gridHistory;
    // Row 0 holds headings. The first row with the account is opened, and if none has it the
    // handler never runs and nothing changes.
    for (int r = 1; r < history.Rows(); ++r)
        if (history.TextMatrix(r, 1) == acct) {
            history.SetRow(r);
            p.cmdClaimDetails_Click();
            break;
        }
    p.cmdClose_Click();
    onModal.erase(QStringLiteral("frmClaimDetails"));
}

// --- existing batches ---------------------------------------------------------------------

bool Office::hasBatches() const
{
    return CountOf(QStringLiteral("Select Count(*) From batches")) > 0;
}

// Chooses a batch on the page of existing batches and returns its row, or 0 if there is none; row
// 0 is the heading and so never a batch. The window stays open with the row selected for the
// caller's button.
int Office::chooseBatchRow()
{
    openFromMainWindow(18);
    frmPrepare& prep = FormInstance<frmPrepare>();
    prep.tabSubmit.SetTab(frmPrepare::pageExisting);
    FlexGrid& grid = *prep.gridBatches;
    // An empty list may still show one blank row, which is known by its empty batch ID in column
    // 2.
    if (grid.Rows() < 2 || grid.TextMatrix(1, 2).isEmpty())
        return 0;
    // The newest batches are the ones an office goes back to.
    const int row = 1 + std::min(pick(grid.Rows() - 1), pick(grid.Rows() - 1));
    grid.SetRow(row);
    grid.SetRowSel(row);
    note(QStringLiteral("batch %1 of %2").arg(grid.TextMatrix(row, 2), grid.TextMatrix(row, 0)));
    return row;
}

void Office::reverseBatch()
{
    if (chooseBatchRow() == 0)
        return;
    frmPrepare& prep = FormInstance<frmPrepare>();
    const int answer = any(std::vector<int>{vbYes, vbNo, vbCancel});
    note(answer == vbYes ? "Yes" : answer == vbNo ? "No" : "Cancel");
    // Set before the click, because the question comes up during the click and would otherwise go
    // to answerUnforeseen().
    dialogs->answer(answer);
    prep.cmdReverseSubmission_Click();
    if (dialogs->pending())  // a question of two buttons only: answered as asked, Cancel as No
        dialogs->clear();
    prep.cmdClose_Click();
    // An office reverses a batch it takes for one that never reached the
    // ministry: mostly no advice comes for it; sometimes it did reach it.
    if (chance(0.2)) {
        note(QStringLiteral("it reached the ministry after all"));
        return;
    }
    // Compared with the batches still in the database, so a reversal that was declined or refused
    // changes nothing for its copies.
    std::set<QString> live;
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select BatchID From batches"), dao::dbOpenSnapshot);
    for (; !rs->EOF_(); rs->MoveNext())
        live.insert(rs->Fields(0).toString());
    for (Sending& s : ledger.sendings)
        for (const QString& id : s.batchIDs)
            if (!live.count(id) && !s.answered) {
                s.answered = true;
                note(QStringLiteral("%1 of step %2 never reached the ministry").arg(s.name).arg(s.step));
            }
}

void Office::resendBatch()
{
    if (chooseBatchRow() == 0)
        return;
    frmPrepare& prep = FormInstance<frmPrepare>();
    // The copy goes through the copier set in SetUp(), which enters it as a sending of its own,
    // with its own answer to come.
    prep.cmdSubmitDisk_Click();
    prep.cmdClose_Click();
}

void Office::deleteBatch()
{
    if (chooseBatchRow() == 0)
        return;
    frmPrepare& prep = FormInstance<frmPrepare>();
    prep.cmdDeleteBatch_Click();
    prep.cmdClose_Click();
}

// --- re-submission --------------------------------------------------------------------------

bool Office::hasSent() const
{
    return CountOf(QStringLiteral("Select Count(*) From claims C, items I Where C.ClaimID=I.ClaimID "
                                                            "And I.Status In (0, 1) And C.BatchID<>'000000000000'")) > 0;
}

// Re-submits one or several claims from the rejected or the outstanding list and notes each
// account in the ledger. A single claim is opened for editing and must be saved; several are done
// together after one question.
void Office::resubmit()
{
    const bool rejected = chance(0.6);
    openFromMainWindow(rejected ? 4 : 3);
    frmClaim& f = FormInstance<frmClaim>();
    FlexGrid& grid = rejected ? *f.gridRejected : *f.gridOutstanding;
    // A list without claims may show one blank row, known by its empty last column.
    if (grid.Rows() < 2 || grid.TextMatrix(1, grid.Cols() - 1).isEmpty())
        return;
    // Mostly claims whose copies all had their advice; sometimes before it.
    const bool early = chance(0.2);
    std::vector<int> ready;
    const std::set<QString> awaiting = ledger.awaitingAdvice();
    for (int r = 1; r < grid.Rows(); ++r)
        if (early || !awaiting.count(grid.TextMatrix(r, claimlists::kAccountCol)))
            ready.push_back(r);
    if (ready.empty())
        return;
    const int first = any(ready);
    int last = first;
    // The selection is one unbroken range, so it grows only while the very next row is ready too.
    // With rows 2, 3 and 5 ready and a start at 2, it can reach 3 but not 5.
    while (chance(0.3) && last + 1 < grid.Rows() &&
           std::find(ready.begin(), ready.end(), last + 1) != ready.end())
        ++last;
    grid.SetRow(first);
    grid.SetRowSel(last);
    QStringList accounts;
    // A claim can take up several rows, so the accounts are gathered without repeats. Their
    // number, not that of the rows, decides between the two ways below.
    for (int r = first; r <= last; ++r)
        if (!accounts.contains(grid.TextMatrix(r, claimlists::kAccountCol)))
            accounts << grid.TextMatrix(r, claimlists::kAccountCol);
    note(QStringLiteral("%1 list: %2").arg(rejected ? "rejected" : "outstanding", accounts.join(QLatin1Char(','))));
    if (accounts.size() == 1) {
        // Opened on the entry page, perhaps corrected, saved as pending again.
        rejected ? f.cmdResubmit3_Click() : f.cmdResubmit2_Click();
        if (f.tabClaims.Tab() != frmClaim::tabEntry) {
            note(QStringLiteral("not opened"));
            return;
        }
        if (chance(0.3)) {
            const int lines = int(shownLines(f).size());
            // The lower bound of 1 keeps the draw valid when the page shows no line with a code;
            // the fee then goes into the first line.
            const int line = pick(std::max(1, lines));
            const QString fee = QStringLiteral("%1.%2").arg(5 + pick(80)).arg(pick(100), 2, 10, QLatin1Char('0'));
            f.txtFee[line].SetFocus();
            f.txtFee[line].SetText(fee);
            note(QStringLiteral("fee of line %1 typed %2").arg(line + 1).arg(fee));
        }
        // Entered only after a successful save, and under the account chosen in the list, not the
        // one the save reports.
        if (!saveClaim(f, nullptr).isEmpty())
            ledger.resubmissions[accounts.front()].push_back(m_step);
        return;
    }
    const bool yes = chance(0.8);
    // The answer waits for the question that comes up when several claims are re-submitted
    // together. With No, nothing is entered in the ledger.
    dialogs->answer(yes ? vbYes : vbNo);
    note(yes ? "Yes" : "No");
    rejected ? f.cmdResubmit3_Click() : f.cmdResubmit2_Click();
    if (yes)
        for (const QString& acct : accounts)
            ledger.resubmissions[acct].push_back(m_step);
}
