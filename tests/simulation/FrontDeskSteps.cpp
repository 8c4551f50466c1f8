// The front desk's roads into a claim: a health card swiped at the patient
// window, and an appointment booked in the book and billed from it.
#include "appointments/book/frmAppBook.h"
#include "appointments/controls/SheetEditBox.h"
#include "appointments/controls/SheetMetrics.h"
#include "claims/entry/frmClaim.h"
#include "core/Conversions.h"
#include "core/RandomData.h"
#include "core/Validation.h"
#include "patients/frmPatients.h"
#include "patients/swipe/frmSwipe.h"
#include "reference/frmAppDoctors.h"
#include "submission/modBatch.h"
#include "tests/simulation/Office.h"

#include <QKeyEvent>
#include <QTest>

// --- the card reader ---------------------------------------------------------------------------

void Office::swipeCard()
{
    // Whose card: a stored patient's (its version code renewed now and then,
    // or the name changed), one of a patient on file without a number (the
    // window offers the chart by name), or a new person's.
    QString health, version, first, last, sex;
    QDate dob, expiry;
    std::vector<QVariantList> numbered, unnumbered;
    for (const QVariantList& r : Rows(QStringLiteral("Select PatientID, HealthNum, VersionCode, FName, LName, Sex, DOB, "
                                                     "ExpYear From patients Where LName<>'' And DOB Is Not Null"))) {
        if (IsOntarioHealthNumber(r[1].toString()))
            numbered.push_back(r);
        else if (r[1].toString().trimmed().isEmpty() && !r[3].toString().isEmpty())
            unnumbered.push_back(r);
    }
    const int kind = pick(10);
    if ((kind < 5 && !numbered.empty()) || (kind < 7 && !unnumbered.empty())) {
        const QVariantList& p = kind < 5 && !numbered.empty() ? any(numbered) : any(unnumbered);
        health = p[1].toString().trimmed();
        version = p[2].toString().trimmed();
        first = p[3].toString();
        last = p[4].toString();
        sex = p[5].toString();
        dob = ToDate(p[6]).value_or(QDate());
        expiry = ToDate(p[7]).value_or(Today().addYears(3));
        if (health.isEmpty())
            health = RandomHealthNumber();
        if (chance(0.3)) {
            version = QStringLiteral("%1%2").arg(QChar(QLatin1Char(char('A' + pick(26))))).arg(QChar(QLatin1Char(char('A' + pick(26)))));
            expiry = Today().addYears(5);
        }
        if (chance(0.15))
            last = RandomLastName();
        note(QStringLiteral("card of patient %1 (%2 %3)").arg(p[0].toString(), health, version));
    } else {
        health = RandomHealthNumber();
        version = QStringLiteral("A") + QChar(QLatin1Char(char('A' + pick(26))));
        sex = chance(0.5) ? QStringLiteral("M") : QStringLiteral("F");
        first = sex == QLatin1String("M") ? RandomMaleName() : RandomFemaleName();
        last = RandomLastName();
        dob = Today().addYears(-(1 + pick(90))).addDays(-pick(360));
        expiry = Today().addYears(4);
        note(QStringLiteral("card of %1 %2 (%3 %4)").arg(first, last, health, version));
    }
    // The card brings the chart up to date; what the claims sent already billed stays.
    const auto sentCopies = [] {
        return Rows(QStringLiteral("Select AcctNum, HealthNum, VersionCode From claims Where BatchID<>? Order By ClaimID"),
                    {kPendingBatchID});
    };
    const std::vector<QVariantList> sentBefore = sentCopies();
    swipeThrough(health, version, first, last, sex, dob, expiry);
    const std::vector<QVariantList> sentAfter = sentCopies();
    for (size_t k = 0; k < sentBefore.size(); ++k)
        if (k >= sentAfter.size() || sentAfter[k] != sentBefore[k]) {
            ADD_FAILURE() << "the swipe changed account " << sentBefore[k][0].toString().toStdString()
                          << ", sent under " << sentBefore[k][1].toString().toStdString() << " "
                          << sentBefore[k][2].toString().toStdString();
            break;
        }
}

void Office::swipeThrough(const QString& health, const QString& version, const QString& first, const QString& last,
                          const QString& sex, const QDate& dob, const QDate& expiry)
{
    openFromMainWindow(6);
    frmSwipe& f = FormInstance<frmSwipe>();
    QTest::keyClicks(&f.txtSwipe, TestSwipeText(health, last, first, expiry, sex, dob, version, Today().addDays(-400)));
    QTest::keyClick(&f.txtSwipe, Qt::Key_Return);
    note(f.lblExisting.text());
    frmClaim& claim = FormInstance<frmClaim>();
    gLastActiveForm = 0;
    const bool stored = f.cmdShowPatient.isVisible();
    if (!f.fraOHIPCard.isVisible()) {
        note(QStringLiteral("not read"));
        f.cmdClose.click();
        return;
    } else if (stored && chance(0.6)) {
        note(QStringLiteral("Add Claim"));
        f.cmdAddClaim.click();
    } else if (stored) {
        note(QStringLiteral("Show Patient"));
        f.cmdShowPatient.click();
        FormInstance<frmPatients>().cmdClose_Click();
        return;
    } else if (chance(0.5)) {
        note(QStringLiteral("Save and Add Claim"));
        dialogs->clear();
        f.cmdAddSave.click();
    } else {
        // The patient window filled from the card; the office saves it there.
        note(QStringLiteral("Save Patient"));
        f.cmdAddPatient.click();
        frmPatients& p = FormInstance<frmPatients>();
        p.cmdOK_Click();
        note(p.bLastSaveOk ? QStringLiteral("saved as %1").arg(qlonglong(p.lLastPatID)) : QStringLiteral("not saved"));
        p.cmdClose_Click();
        return;
    }
    if (!claim.isVisible() || claim.tabClaims.Tab() != frmClaim::tabEntry) {
        note(QStringLiteral("no claim opened"));
        return;
    }
    activateClaimWindow(claim);
    // The claim bills the card's number and version, whatever the chart held before the swipe.
    if (claim.txtHealthNum->Text().trimmed() != health ||
        claim.txtVerCode->Text().trimmed().compare(version, Qt::CaseInsensitive) != 0)
        ADD_FAILURE() << "the claim opened for the card shows " << claim.txtHealthNum->Text().toStdString() << " "
                      << claim.txtVerCode->Text().toStdString() << ", the card carries " << health.toStdString() << " "
                      << version.toStdString();
    chooseDoctor(claim);
    typeAndSaveClaim(claim);
}

// --- the appointment book ------------------------------------------------------------------------

void Office::billAppointment()
{
    const std::vector<QVariantList> patients = Rows(QStringLiteral("Select PatientID From patients"));
    if (patients.empty())
        return;
    const QString patient = any(patients)[0].toString();
    const QString doctor = any(m_doctors);
    openFromMainWindow(7);
    frmAppBook& book = FormInstance<frmAppBook>();
    // The office waits for the window it opened before it types (its activation, and the focus that follows).
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(&book);
    if (!book.bActivated && book.isVisible()) {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&book, &activate);
    }
    // The book shows one doctor at first: the office ticks all of them once.
    if (!book.sDoctorList.split(QLatin1Char(',')).contains(doctor)) {
        onModal[QStringLiteral("frmAppDoctors")] = [](Form& window) {
            auto& picker = dynamic_cast<frmAppDoctors&>(window);
            for (int line = 0; line < picker.LineCount(); ++line)
                if (!picker.IsTicked(line))
                    picker.ToggleLine(line);
            picker.cmdOK_Click();
        };
        book.cmdDoctors_Click();
        onModal.erase(QStringLiteral("frmAppDoctors"));
    }
    const int column = int(book.sDoctorList.split(QLatin1Char(',')).indexOf(doctor));
    if (column < 0 || !book.fraApp.Contains(column)) {
        note(QStringLiteral("no column for ") + doctor);
        return;
    }
    CoolSheet& sheet = book.fraApp[column];
    // A row of the working day: a box there is billed as it stands, a free
    // row takes the patient's number typed onto it.
    const long row = gSlotsPerHour * (8 + pick(8)) + pick(int(gSlotsPerHour));
    sheet.SetFocus2(row, false);
    if (sheet.iFocusApp == 0) {
        note(QStringLiteral("%1 booked for patient %2 on row %3").arg(doctor, patient).arg(row));
        QKeyEvent digit(QEvent::KeyPress, Qt::Key_0 + patient.front().digitValue(), Qt::NoModifier, patient.left(1));
        QApplication::sendEvent(&sheet, &digit);
        if (!sheet.bEditing) {
            note(QStringLiteral("no box"));
            return;
        }
        QTest::keyClicks(sheet.txtEditPatientID, patient.mid(1));
        QTest::keyClick(sheet.txtEditPatientID, Qt::Key_Return);
    }
    if (sheet.iFocusApp < 1 || sheet.iFocusApp > sheet.lAppCount) {
        note(QStringLiteral("nothing booked"));
        return;
    }
    const AppItem app = sheet.Apps[size_t(sheet.iFocusApp)];
    note(QStringLiteral("appointment %1 of patient %2: Ctrl+Enter").arg(app.AppID).arg(qlonglong(app.PatientID)));
    frmClaim& f = FormInstance<frmClaim>();
    gLastActiveForm = 0;
    QKeyEvent bill(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"));
    QApplication::sendEvent(&sheet, &bill);
    if (!f.isVisible() || f.Caller != 3) {
        note(QStringLiteral("no claim opened"));
        book.cmdClose_Click();
        return;
    }
    QCoreApplication::processEvents();
    activateClaimWindow(f);
    note(QStringLiteral("claim of %1 for %2").arg(f.txtLName->Text(), f.txtDoctor->Text()));
    typeAndSaveClaim(f);
    // The appointment its claim bills (its doctor, its day on the first line) is marked billed,
    // unless the patient has more than one with that doctor that day.
    if (m_saved) {
        const auto first = Rows(QStringLiteral("Select C.DoctorID, I.ServiceDate, C.PatientID From claims C, items I Where "
                                               "C.ClaimID=I.ClaimID And C.AcctNum=? Order By C.ClaimID Desc, I.ItemID"),
                                {m_saved->acct});
        const auto booked = Rows(QStringLiteral("Select DoctorID, AppDate, PatientID, Status From appointments Where AppID=?"),
                                 {qlonglong(app.AppID)});
        if (!first.empty() && !booked.empty() && first[0][0].toString().trimmed() == booked[0][0].toString().trimmed() &&
            ToDate(first[0][1]) == ToDate(booked[0][1]) && NullToLong(first[0][2]) == NullToLong(booked[0][2]) &&
            CountOf(QStringLiteral("Select Count(*) From appointments Where PatientID=? And DoctorID=? And AppDate=?"),
                    {booked[0][2], booked[0][0], booked[0][1]}) == 1 &&
            NullToLong(booked[0][3]) != 6)
            ADD_FAILURE() << "appointment " << app.AppID << " was billed as account " << m_saved->acct.toStdString()
                          << " and is not marked billed (status " << NullToLong(booked[0][3]) << ")";
    }
    if (book.isVisible())
        book.cmdClose_Click();
}
