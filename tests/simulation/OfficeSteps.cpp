// The office's steps: each one goes through the windows as a user does.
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
#include "tests/support/RaGenerator.h"

#include <QDir>

namespace {

using PatientBox = frmPatients::Box;

QString AccountOfStatus(const QString& status)
{
    return status.section(QStringLiteral("Account: ["), 1).section(QLatin1Char(']'), 0, 0);
}

}  // namespace

// --- the office ------------------------------------------------------------------------------

void Office::SetUp()
{
    OfficeDayTest::SetUp();
    gPrintInvoiceMode = 0;
    gPrintReceiptMode = 0;
    dialogs->autoAcknowledge(false);
    dialogs->respond([this](const AskedDialog& asked, ScriptedDialogs& d) { return answerUnforeseen(asked, d); });
    const QString disk = path(QStringLiteral("floppy/"));
    QDir().mkpath(disk);
    SaveSetting(AppName(), QStringLiteral("Drives"), QStringLiteral("A"), disk);
    diskette::SetCopier([this](const QString& source, const QString& name) {
        const diskette::CopyResult result = diskette::CopyToDisk(source, name);
        if (result.ok()) {
            Sending s;
            s.step = m_step;
            s.name = name;
            s.bytes = readFile(source);
            s.batches = ReadClaimFileBytes(s.bytes).batches;
            ledger.sendings.push_back(std::move(s));
        }
        return result;
    });
    onModal[QStringLiteral("frmView")] = [this](Form& window) {
        auto& v = dynamic_cast<frmView&>(window);
        for (const QString& row : rows(v.gridUnknown))
            if (row != QStringLiteral("|||||"))
                m_unknownShown << row;
        v.cmdClose.click();
    };
}

void Office::TearDown()
{
    diskette::SetCopier(nullptr);
    frmReceive::onDiskFolder = nullptr;
    OfficeDayTest::TearDown();
}

bool Office::answerUnforeseen(const AskedDialog& asked, ScriptedDialogs& d)
{
    // Every box an office meets is answered; the answer goes into the step's line.
    const int buttons = asked.buttons();
    int answer = vbOK;
    if (buttons == vbYesNo || buttons == vbYesNoCancel)
        answer = chance(0.5) ? vbYes : vbNo;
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
    d.answer(answer);
    note(QStringLiteral("[\"%1\": %2]")
             .arg(asked.text.left(qEnvironmentVariableIsSet("CV_SIM_VERBOSE") ? 400 : 60).replace(QStringLiteral("\r\n"), QStringLiteral(" ")),
                  answer == vbYes ? QStringLiteral("Yes") : answer == vbNo ? QStringLiteral("No")
                                                          : answer == vbCancel ? QStringLiteral("Cancel")
                                                                               : QStringLiteral("OK")));
    return true;
}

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
    m_codes = {"A007A", "A001A", "A008A", "G538A", "G590A", "R441B", "R441A", "Z101C", "Z101A", "K999A"};
    m_premiums = {"E079A", "E080A"};
    m_diags = {"250", "401", "460"};

    // Providers through their window: a solo doctor, a group of two (one a
    // specialist), sometimes one with a fee modifier.
    struct Doc {
        QString id, group, number, spec, first, last, modifier;
    };
    std::vector<Doc> docs = {{"SOL", "0000", "123456", "00", "Sam", "Solo", ""},
                             {"GRA", "AB12", "222222", "00", "Gina", "Group", ""},
                             {"GRB", "AB12", "333333", "08", "Greg", "Groupspec", ""}};
    if (chance(0.5))
        docs.push_back({"MOD", "0000", "444444", "00", "Mo", "Modifier", chance(0.5) ? "75" : "50"});
    for (const Doc& d : docs) {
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

frmClaim& Office::claimWindow()
{
    frmClaim& f = FormInstance<frmClaim>();
    if (!f.isVisible()) {
        gLastActiveForm = 0;
        f.Show();
        QApplication::setActiveWindow(&f);
        if (gLastActiveForm != 1 && f.isVisible()) {
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(&f, &activate);
        }
    }
    f.tabClaims.SetTab(frmClaim::tabEntry);
    return f;
}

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
    f.txtServiceCode_LostFocus(index);
}

void Office::typeLines(frmClaim& f, int first, int count)
{
    for (int i = first; i < first + count; ++i) {
        const bool premium = i > 0 && chance(0.2);
        const QString code = premium ? any(m_premiums) : any(m_codes);
        typeCode(f, i, code);
        QString what = code;
        if (f.txtDiagCode[i].Text().isEmpty()) {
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
        note(what + QStringLiteral("=") + f.txtFee[i].Text());
    }
}

QString Office::saveClaim(frmClaim& f, bool* saidNothing)
{
    const std::vector<OfficeLine> shown = shownLines(f);
    dialogs->clear();
    const bool stored = f.cmdSave_Click();
    const bool quiet = dialogs->asked().empty();
    if (saidNothing)
        *saidNothing = quiet;
    if (!stored) {
        note(QStringLiteral("not saved"));
        return QString();
    }
    const QString acct = AccountOfStatus(f.lblClaimStatus.text());
    note(QStringLiteral("saved as ") + acct);
    if (quiet)
        m_saved = SavedClaim{acct, shown};
    return acct;
}

// --- patients --------------------------------------------------------------------------------

bool Office::hasPatients() const
{
    return NullToLong(gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From patients"), dao::dbOpenSnapshot)->Fields(0)) > 0;
}

void Office::addPatient()
{
    window->LocalFocus = true;
    window->Gif_MouseDown(5, vbLeftButton, 0, 0, 0);
    frmPatients& p = FormInstance<frmPatients>();
    p.ClearPage();
    const bool male = chance(0.5);
    const QString first = male ? RandomMaleName() : RandomFemaleName();
    const QString last = RandomLastName();
    const bool old = chance(0.2);
    const QDate dob = Today().addYears(-(old ? 71 + pick(20) : 1 + pick(69))).addDays(-pick(360));
    std::vector<std::pair<int, QString>> typed = {
        {PatientBox::boxFName, first}, {PatientBox::boxLName, last}, {PatientBox::boxDOB, FormatShortDate(dob)},
        {PatientBox::boxSex, male ? QStringLiteral("M") : QStringLiteral("F")}, {PatientBox::boxProvince, QStringLiteral("ON")},
    };
    QString health;
    if (chance(0.9)) {
        health = RandomHealthNumber();
        typed.push_back({PatientBox::boxHealthNum, health});
        if (chance(0.8))
            typed.push_back({PatientBox::boxVersionCode, QStringLiteral("A") + QChar(QLatin1Char('A' + pick(26)))});
    }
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

// --- claims ---------------------------------------------------------------------------------

bool Office::hasPending() const
{
    return NullToLong(gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From claims Where BatchID='000000000000'"),
                                             dao::dbOpenSnapshot)->Fields(0)) > 0;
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
    f.txtPatientID_KeyPress(enter);
    const QString doctor = any(m_doctors);
    f.txtDoctor->SetFocus();
    f.txtDoctor->SetText(doctor);
    f.txtDoctor_LostFocus();
    note(QStringLiteral("patient %1 (%2), %3").arg(patient).arg(f.txtLName->Text(), doctor));
    typeLines(f, 0, 1 + pick(8));
    saveClaim(f, nullptr);
}

void Office::editPendingClaim()
{
    frmClaim& f = claimWindow();
    f.tabClaims.SetTab(frmClaim::tabPending);
    FlexGrid& grid = *f.gridPending;
    if (grid.Rows() < 2)
        return;
    grid.SetRow(1 + pick(grid.Rows() - 1));
    const QString acct = grid.TextMatrix(grid.Row(), 1);
    note(QStringLiteral("account ") + acct);
    f.cmdEdit_Click();
    if (f.tabClaims.Tab() != frmClaim::tabEntry) {
        note(QStringLiteral("not opened"));
        return;
    }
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
        if (lines > 1) {
            const int line = pick(lines);
            f.txtServiceCode[line].SetFocus();
            f.DeleteLine();
            note(QStringLiteral("line %1 deleted").arg(line + 1));
        }
        break;
    }
    saveClaim(f, nullptr);
}

void Office::deletePendingClaim()
{
    frmClaim& f = claimWindow();
    f.tabClaims.SetTab(frmClaim::tabPending);
    FlexGrid& grid = *f.gridPending;
    if (grid.Rows() < 2)
        return;
    grid.SetRow(1 + pick(grid.Rows() - 1));
    grid.SetRowSel(grid.Row());
    note(QStringLiteral("account ") + grid.TextMatrix(grid.Row(), 1));
    f.cmdDelete_Click();
}

// --- submission -----------------------------------------------------------------------------

void Office::prepare()
{
    window->LocalFocus = true;
    window->Gif_MouseDown(18, vbLeftButton, 0, 0, 0);
    frmPrepare& prep = FormInstance<frmPrepare>();
    prep.tabSubmit.SetTab(frmPrepare::pageSubmit);
    const QString doctor = any(m_doctors);
    prep.txtDoctor->SetText(doctor);
    prep.txtMethod->SetListIndex(0);
    prep.chkPrintClaims->setChecked(false);
    prep.chkPrintSummary->setChecked(false);
    note(QStringLiteral("for ") + doctor);
    const QString before = prep.sBatchFileName;
    const QString batchBefore = prep.sLastBatchID;
    prep.cmdStart_Click();
    if (!prep.sLastBatchID.isEmpty() && (prep.sLastBatchID != batchBefore || prep.sBatchFileName != before)) {
        PreparedFile file;
        file.step = m_step;
        file.name = prep.sBatchFileName;
        file.bytes = readFile(path(file.name));
        file.batches = ReadClaimFileBytes(file.bytes).batches;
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

void Office::ministryAnswer()
{
    std::vector<size_t> open;
    for (size_t k = 0; k < ledger.sendings.size(); ++k)
        if (!ledger.sendings[k].answered)
            open.push_back(k);
    if (open.empty())
        return;
    Sending& sent = ledger.sendings[any(open)];
    sent.answered = true;
    const int variant = pick(3);  // 0 pays all, 1 pays some, 2 rejects some
    note(QStringLiteral("to %1 of step %2: %3").arg(sent.name).arg(sent.step)
             .arg(variant == 0 ? "pays all" : variant == 1 ? "pays some" : "rejects some"));
    // One advice for the file: a payment to each provider number of its batches.
    RaGenerator ra;
    const FileBatch& first = sent.batches.front();
    const QString payee = first.group == QLatin1String("0000") ? first.provider : first.group;
    m_answerLines.clear();
    int claimNumber = 0;
    for (const FileBatch& b : sent.batches) {
        qint64 total = 0;
        std::vector<std::pair<RaGenClaim, std::vector<RaGenItem>>> claims;
        for (const FileClaim& c : b.claims) {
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
            for (const FileLine& l : c.lines) {
                RaGenItem i;
                i.date = l.date;
                i.numServ = l.count;
                i.code = l.code;
                i.submittedCents = l.feeCents;
                i.paidCents = l.feeCents;
                if (variant == 2 && chance(0.3)) {
                    i.paidCents = chance(0.5) ? 0 : l.feeCents / 2;
                    i.expl = chance(0.5) ? QStringLiteral("30") : QStringLiteral("M1");
                }
                total += i.paidCents;
                items.push_back(i);
                m_answerLines.push_back({c.acct, c.health, l.code, l.date, i.submittedCents, i.paidCents, i.expl});
            }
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
    // A new diskette from the ministry: the advice alone on it.
    const QString disk = path(QStringLiteral("floppy/"));
    for (const QString& name : QDir(disk).entryList(QDir::Files))
        QFile::remove(disk + name);
    m_answerFile = QStringLiteral("P%1%2.%3")
                       .arg(QChar(QLatin1Char(char('A' + Today().month() - 1))))
                       .arg(payee)
                       .arg(++ledger.answers % 1000, 3, 10, QLatin1Char('0'));
    writeFile(QStringLiteral("floppy/") + m_answerFile, ra.file());
    window->LocalFocus = true;
    window->Gif_MouseDown(19, vbLeftButton, 0, 0, 0);
    frmReceive& r = FormInstance<frmReceive>();
    r.tabReconcile.SetTab(frmReceive::pageReconcile);
    r.txtMethod->SetListIndex(frmReceive::methodDisk);
    dialogs->clear();
    r.cmdStart_Click();
    m_answerRead = true;
    for (const QString& message : dialogs->messages()) {
        if (message.contains(QStringLiteral("already reconciled")) || message.contains(QStringLiteral("was reconciled on")))
            m_answerAppliedBefore = true;
        if (message.contains(QStringLiteral("already paid")))
            m_paidAgainShown << message;
    }
    r.cmdClose.click();
}
