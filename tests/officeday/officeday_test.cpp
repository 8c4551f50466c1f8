// One office day through the real windows, in the order an office works:
// the reference data, two patients (one from a card), the day's claims, the
// claim file on drive A: (a folder the office named), then the ministry's
// error report and remittance advice read from beside it. Each step checks what the user sees and what is stored; the claim
// file and the ministry's files are fixtures written by hand.
#include "claims/details/frmClaimDetails.h"
#include "claims/entry/ClaimListQueries.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "patients/frmPatients.h"
#include "patients/swipe/frmSwipe.h"
#include "reconciliation/MinistryFile.h"
#include "reconciliation/frmReceive.h"
#include "reconciliation/frmView.h"
#include "reconciliation/frmViewError.h"
#include "reference/SmallCodeEditors.h"
#include "reference/frmCodes.h"
#include "reference/frmDoctorsOther.h"
#include "reference/frmProvider.h"
#include "reference/frmQuickCodes.h"
#include "reference/frmThirdParty.h"
#include "shell/frmCMain.h"
#include "submission/DisketteDrive.h"
#include "submission/frmPrepare.h"
#include "tests/officeday/OfficeDayFixture.h"
#include "tests/support/Waits.h"

#include <QDir>
#include <QProcess>
#include <QTest>

namespace {

using PBox = frmPatients::Box;

// Health numbers with their check digits.
const QString kAnnNumber = QStringLiteral("4526183977");   // typed on the patient form
// Ten digits that pass the mod-10 check: doubling the first, third, fifth, seventh and ninth
// digits (7, 4, 1, 9, 8 become 5, 8, 2, 9, 7 once their digits are added) gives 31, the other
// digits add 19, and 50 divides by ten. Changing one digit breaks the check.
const QString kBenNumber = QStringLiteral("7342159089");   // read from his card
// Nine digits and no version code, so the ministry's lists further down show this number followed
// by a bare space where Ann's and Ben's carry AB and CD.
const QString kCarlNumber = QStringLiteral("987654321");   // Alberta, billed reciprocally

// Walks one database and one set of windows through five steps, each starting from the rows and
// open forms the step before it left. Patient ids and account numbers follow from the order of the
// saves: Ann is 1, Ben 2, Carl 3, and the claims run from 00000001 to 00000007. Later expectations
// and the fixture files quote these numbers, so a save inserted or moved shifts them all. Modal
// windows are answered by handlers put into onModal before the click that opens them.
class OfficeDay : public OfficeDayTest {
protected:
    // The copier and the disk folder hook belong to no fixture object and would stay set for the
    // next test, so they are cleared first, while the rest of the fixture still stands.
    void TearDown() override
    {
        diskette::SetCopier(nullptr);
        frmReceive::onDiskFolder = nullptr;
        OfficeDayTest::TearDown();
    }

    // A click on an icon of the main window while it has the focus (the first
    // click into an inactive main window only activates it).
    void icon(int index)
    {
        window->LocalFocus = true;
        window->Gif_MouseDown(index, vbLeftButton, 0, 0, 0);
    }

    // --- step 1: log in and the reference data ---------------------------------------------

    void logInAndKeepTheReferenceData()
    {
        // The password is stored before load(), so the window comes up covered. The 0 given here
        // is the level that gAccessLevel must show once the same password has been submitted.
        setPassword(0, QStringLiteral("Master1"));
        frmCMain& w = load();
        ASSERT_TRUE(covered()) << "a password is asked before anything";
        submit(QStringLiteral("Master1"));
        ASSERT_TRUE(w.LoggedIN);
        EXPECT_FALSE(covered());
        EXPECT_EQ(gAccessLevel, 0);

        // The providers window from its icon: a solo provider and one of a group.
        icon(16);
        frmProvider& prov = FormInstance<frmProvider>();
        ASSERT_TRUE(prov.isVisible());
        // The position of a value in the list is the index of its text box, so the lists below
        // must keep the form's box order. The dialogs are cleared just before Save, which ties a
        // message found afterwards to this provider.
        const auto typeProvider = [&](const QStringList& values) {
            prov.tabProviders.SetTab(frmProvider::pageNew);
            for (int box = 0; box < values.size(); ++box)
                prov.txtFields[box].SetText(values[box]);
            dialogs->clear();
            prov.cmdSave.click();
            EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join('\n').toStdString();
        };
        // Group 0000 and specialty 00 reappear in step 4 as 0000-123456-00, and the number 123456
        // in the name of the claim file. The query below sorts by DoctorID, so GRP comes back
        // first although SOL was saved first.
        typeProvider({"SOL", "0000", "123456", "00", "N", "Sam", "Solo", "Dr."});
        typeProvider({"GRP", "AB12", "222222", "00", "N", "Gina", "Group", "Dr."});
        EXPECT_EQ(table("Select DoctorID, GroupNum, ProviderNum, SpecCode, MOHOffice, LName From doctors "
                        "Order By DoctorID"),
                  (QStringList{"GRP|AB12|222222|00|N|Group", "SOL|0000|123456|00|N|Solo"}));
        prov.tabProviders.SetTab(frmProvider::pageExisting);
        // rows() leaves out the header, so the size is the number of providers.
        EXPECT_EQ(rows(*prov.gridProviders).size(), 2);
        EXPECT_TRUE(rows(*prov.gridProviders).value(0).startsWith(QStringLiteral("GRP|")))
            << rows(*prov.gridProviders).join('\n').toStdString();

        // A referring doctor from the providers window's third page.
        prov.tabProviders.SetTab(frmProvider::pageReferring);
        // The modal runner looks the handler up by window name while the click on Add New is still
        // running, so it has to be registered before that click. The number typed here is the one
        // Ann's patient record names as her referring doctor.
        onModal[QStringLiteral("frmDoctorsOther")] = [](Form& window) {
            auto& d = dynamic_cast<frmDoctorsOther&>(window);
            d.txtFields[frmDoctorsOther::boxProviderNum].SetText(QStringLiteral("654321"));
            d.txtFields[frmDoctorsOther::boxSpecCode].SetText(QStringLiteral("05"));
            d.txtFields[frmDoctorsOther::boxFName].SetText(QStringLiteral("Rita"));
            d.txtFields[frmDoctorsOther::boxLName].SetText(QStringLiteral("Referrer"));
            d.cmdSave.click();
        };
        // The click returns after the handler has filled in and saved the window, which is why the
        // table can be read on the very next line.
        prov.cmdAddNew.click();
        EXPECT_EQ(table("Select ProviderNum, FName, LName From doctorsother"), QStringList{"654321|Rita|Referrer"});
        EXPECT_EQ(prov.lblRefDocTotal->text(), QStringLiteral("1 referring doctor(s)."));
        prov.cmdCancel.click();
        EXPECT_FALSE(prov.isVisible());

        // The code manager from its icon, modal: a quick code and a direct code.
        // The ministry's codes themselves came with the fee schedule.
        exec("Insert Into servicecodes (ServiceCode, Description, FeeGeneral) Values ('A007', 'Intermediate assessment', 33.70)");
        exec("Insert Into servicecodes (ServiceCode, Description, FeeGeneral) Values ('G538', 'Other immunization', 10.00)");
        // The fee of -30 works as a percentage on claim entry: with 33.70 and 10.00 on the lines
        // above, the premium comes to 0.30 x 43.70 = 13.11.
        exec("Insert Into servicecodes (ServiceCode, Description, FeeGeneral) Values ('E079', 'Premium', -30)");
        exec("Insert Into servicecodes (ServiceCode, Description, FeeGeneral) Values ('A001', 'Minor assessment', 21.70)");
        exec("Insert Into diagcodes (DiagCode, Description) Values ('250', 'Diabetes mellitus')");
        exec("Insert Into diagcodes (DiagCode, Description) Values ('401', 'Hypertension')");
        QStringList editors;
        // This handler adds two more handlers to onModal while it is itself running out of that
        // map. That works because inserting into a std::map leaves its existing elements where
        // they are.
        onModal[QStringLiteral("frmCodes")] = [&](Form& window) {
            auto& codes = dynamic_cast<frmCodes&>(window);
            codes.tabCodes.SetTab(frmCodes::tabQuickCodes);
            onModal[QStringLiteral("frmQuickCodes")] = [&](Form& editor) {
                auto& q = dynamic_cast<frmQuickCodes&>(editor);
                editors << editor.objectName();
                q.txtFields[0].SetText(QStringLiteral("AV"));
                // One quick code stands for a comma-separated list. Typing AV in step 3 therefore
                // fills two claim lines, A007A and G538A, both with diagnosis 250. No percentage
                // is typed here, yet the stored row carries 100.
                q.txtFields[1].SetText(QStringLiteral("A007A,G538A"));
                q.txtFields[2].SetText(QStringLiteral("250"));
                q.cmdSave.click();
            };
            codes.cmdAddNew.click();
            EXPECT_EQ(codes.CodeCount(frmCodes::tabQuickCodes), 1);
            codes.tabCodes.SetTab(frmCodes::tabDirectCodes);
            onModal[QStringLiteral("frmServiceCodesDirect")] = [&](Form& editor) {
                auto& d = dynamic_cast<frmServiceCodesDirect&>(editor);
                editors << editor.objectName();
                // Box 0 is left alone: the code 00001 checked in the grid below is given by the
                // program, not typed.
                d.txtFields[1].SetText(QStringLiteral("Sick note"));
                d.txtFields[2].SetText(QStringLiteral("25"));
                d.cmdSave.click();
            };
            codes.cmdAddNew.click();
            EXPECT_EQ(codes.gridCodes[frmCodes::tabDirectCodes].TextMatrix(1, 0), QStringLiteral("00001"));
            // Both flags are read before Close, while the window still exists. The direct code
            // list on claim entry is checked further down for the refresh that follows.
            EXPECT_TRUE(codes.bQuickCodesChanged);
            EXPECT_TRUE(codes.bDirectCodesChanged);
            codes.cmdClose.click();
        };
        // The icon's click runs the whole code manager, its two editors included, before it
        // returns. The names collected in editors then prove that both opened, and in this order.
        icon(17);
        EXPECT_EQ(editors, (QStringList{"frmQuickCodes", "frmServiceCodesDirect"}));
        EXPECT_EQ(table("Select QuickCode, Code, DiagCode, FeePercent From quickservcodes"),
                  QStringList{"AV|A007A,G538A|250|100"});
        EXPECT_EQ(table("Select ServiceCode, Description, Fee From servicecodesdirect"),
                  QStringList{"00001|Sick note|25.00"});
        EXPECT_FALSE(IsLoaded<frmCodes>());

        // The third party from claim entry's add button (the window is modal there).
        icon(1);
        frmClaim& claim = FormInstance<frmClaim>();
        ASSERT_TRUE(claim.isVisible());
        EXPECT_EQ(claim.lstServiceCodeDirect->count(), 1) << "the code manager's close refreshed the direct codes";
        // The two providers saved at the start of this step are what fills the doctor list.
        EXPECT_EQ(items(*claim.txtDoctor).size(), 2) << items(*claim.txtDoctor).join('\n').toStdString();
        // Unlike the editors above, this handler hides the window itself after Save, so the claim
        // page gets control back with the new row already stored.
        onModal[QStringLiteral("frmThirdParty")] = [](Form& window) {
            auto& t = dynamic_cast<frmThirdParty&>(window);
            t.txtFields[frmThirdParty::boxName].SetText(QStringLiteral("Acme Insurance"));
            t.txtFields[frmThirdParty::boxContact].SetText(QStringLiteral("Claims Dept"));
            t.txtFields[frmThirdParty::boxAddress].SetText(QStringLiteral("5 King St"));
            t.txtFields[frmThirdParty::boxCity].SetText(QStringLiteral("Toronto"));
            t.txtFields[frmThirdParty::boxProvince].SetText(QStringLiteral("ON"));
            t.cmdSave.click();
            t.Hide();
        };
        claim.cmdAddThirdParty_MouseDown();
        EXPECT_EQ(table("Select ThirdPartyID, Name From thirdparty"), QStringList{"1|Acme Insurance"});
        // The list entry is the id padded to three digits and the name. Step 3 picks this same
        // entry by its position, List(0), which holds as long as it is the sole third party.
        EXPECT_EQ(items(*claim.txtThirdParty), QStringList{"001 - Acme Insurance"});
        claim.cmdCancel_Click();
    }

    // --- step 2: two patients ---------------------------------------------------------------

    void registerTwoPatients()
    {
        // Ann typed on the patient form.
        icon(5);
        frmPatients& p = FormInstance<frmPatients>();
        ASSERT_TRUE(p.isVisible());
        p.ClearPage();
        // Pairs of box and text, typed in this order. The birth date goes in with dashes and is
        // expected back with slashes because table() formats dates as yyyy/MM/dd.
        const std::pair<int, QString> typed[] = {
            {PBox::boxHealthNum, kAnnNumber}, {PBox::boxVersionCode, "AB"}, {PBox::boxFName, "Ann"},
            {PBox::boxLName, "Archer"},       {PBox::boxDOB, "1970-03-04"},  {PBox::boxSex, "F"},
            {PBox::boxAddress, "1 Elm St"},   {PBox::boxCity, "Ottawa"},     {PBox::boxProvince, "ON"},
            {PBox::boxPostalCode, "K1A 0B1"}, {PBox::boxRefDoc, "654321"},
        };
        for (const auto& [box, text] : typed) {
            // SetText alone does not leave the box, so the loop takes the focus, sets the text and
            // then calls the lost-focus handler by hand, in the order a user tabbing through the
            // form would cause.
            p.txtFields[box].SetFocus();
            p.txtFields[box].SetText(text);
            p.txtFields_LostFocus(box);
        }
        EXPECT_EQ(p.cmdOK.text(), frmPatients::kSaveCaption) << "typing on an empty page makes OK a save";
        dialogs->clear();
        p.cmdOK_Click();
        EXPECT_TRUE(p.bLastSaveOk) << dialogs->messages().join('\n').toStdString();
        // The first patient saved gets id 1, which step 3 and the history check in step 5 use to
        // call Ann up again.
        EXPECT_EQ(table("Select PatientID, HealthNum, VersionCode, FName, LName, DOB, Sex, Province, RefDoc From patients"),
                  QStringList{"1|" + kAnnNumber + "|AB|Ann|Archer|1970/03/04|F|ON|654321"});
        p.cmdClose_Click();

        // Ben from his card: the swipe window's Save & Add Claim opens claim entry on him.
        icon(6);
        frmSwipe& s = FormInstance<frmSwipe>();
        ASSERT_TRUE(s.isVisible());
        clock().advance(400);
        // The stripe as a reader types it: start, format code, issuer, number,
        // name, expiry, service code, sex, birth date, version, stem, issue date.
        const QString stripe = QStringLiteral("%B610054") + kBenNumber +
                               QStringLiteral("^BAKER/BEN ROBERT^2912799119820709CDbaker20010101?");
        s.txtSwipe.setFocus();
        // After the second caret the stripe splits into 2912, 799, 1, 19820709, CD, baker and
        // 20010101. The stored row below shows the result: expiry 2029/12/01, sex M, birth date
        // 1982/07/09 and version CD. Setting the text is not enough; the Return key that follows
        // ends the swipe.
        s.txtSwipe.setText(stripe);
        QTest::keyClick(&s.txtSwipe, Qt::Key_Return);
        ASSERT_TRUE(s.fraOHIPCard.isVisible()) << dialogs->messages().join('\n').toStdString();
        EXPECT_EQ(s.txtName.text(), QStringLiteral("Ben Robert Baker"));
        // The window groups the ten digits four, three and three with bullets between them, while
        // the database and claim entry keep the bare number.
        EXPECT_EQ(s.txtHealthNum.text(), QStringLiteral("7342 \u2022 159 \u2022 089"));
        EXPECT_EQ(s.lblExisting.text(), QStringLiteral("New patient (not in database)."));
        dialogs->clear();
        // One click does three things that are checked in turn: it stores Ben as patient 2, hides
        // the swipe window and opens claim entry with him on the page.
        s.cmdAddSave_Click();
        EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join('\n').toStdString();
        EXPECT_FALSE(s.isVisible());
        EXPECT_EQ(table("Select PatientID, HealthNum, VersionCode, FName, LName, DOB, Sex, Province, ExpYear "
                        "From patients Where PatientID=2"),
                  QStringList{"2|" + kBenNumber + "|CD|Ben Robert|Baker|1982/07/09|M|ON|2029/12/01"});
        // The page is left as it stands, with Ben on it. Step 3 begins by choosing a doctor for
        // this claim and does not pick a patient first.
        frmClaim& claim = FormInstance<frmClaim>();
        ASSERT_TRUE(claim.isVisible()) << "the card's claim opens on claim entry";
        EXPECT_EQ(claim.tabClaims.Tab(), frmClaim::tabEntry);
        EXPECT_EQ(claim.txtPatientID->Text(), QStringLiteral("2"));
        EXPECT_EQ(claim.txtHealthNum->Text(), kBenNumber);
        EXPECT_EQ(claim.txtLName->Text(), QStringLiteral("Baker"));
    }

    // --- step 3: the day's claims --------------------------------------------------------

    // Types the code into line i and leaves the cell, as Tab does.
    static void leaveCode(frmClaim& f, int i, const QString& code)
    {
        // Line i exists once iLineCount is greater than i, so lines are added until it is. For i =
        // 2 the count must reach 3; lines a quick code has already filled are kept.
        while (f.iLineCount <= i)
            f.AddLine(true);
        f.txtServiceCode[i].SetFocus();
        f.txtServiceCode[i].SetText(code);
        short index = short(i);
        // Leaving the cell is what makes the page act on the code: the callers find the fee, or
        // the lines of a quick code, only after this call.
        f.txtServiceCode_LostFocus(index);
    }
    // A single key picks the whole type, the way a user types into the box. The letters used below
    // are r for RMB, w for WCB, d for Direct and t for Third Party; HCP - P needs no key, as it is
    // there once the doctor is set.
    static void typeClaimType(frmClaim& f, char letter)
    {
        short key = letter;
        f.txtPayProg_KeyPress(key);
    }
    static void choosePatient(frmClaim& f, long id)
    {
        // The page is emptied before the id goes in, so nothing of the claim saved before is
        // carried into the new one. Return in the id box then brings the patient's data in.
        f.ClearPage();
        f.txtPatientID->SetText(QString::number(id));
        short enter = vbKeyReturn;
        f.txtPatientID_KeyPress(enter);
    }
    // Saves the page; the account number the status line names.
    QString save(frmClaim& f)
    {
        // Clearing here lets a caller read dialogs->messages() after save() and find just what
        // this one save asked.
        dialogs->clear();
        EXPECT_TRUE(f.cmdSave_Click()) << dialogs->messages().join('\n').toStdString();
        const QString status = f.lblClaimStatus.text();
        // From "... - Account: [00000001]" the first section keeps what follows the marker,
        // "00000001]", and the second cuts at the bracket. Without the marker the result is empty,
        // so the caller's comparison fails instead of matching an old number.
        return status.section(QStringLiteral("Account: ["), 1).section(QLatin1Char(']'), 0, 0);
    }

    void enterTheDaysClaims()
    {
        frmClaim& f = FormInstance<frmClaim>();
        // With both modes at 1, saving a paid direct claim asks about a receipt and saving a
        // third-party claim asks about an invoice, as the last two claims of this step show.
        gPrintInvoiceMode = 1;
        gPrintReceiptMode = 1;

        // Ben's visit, his card's claim.
        f.txtDoctor->SetText(QStringLiteral("SOL"));
        // Nobody types a claim type for Ben: setting the doctor leaves the page on the provincial
        // plan.
        EXPECT_EQ(f.txtPayProg->Text(), QStringLiteral("HCP - P"));
        leaveCode(f, 0, QStringLiteral("A007A"));
        f.txtDiagCode[0].SetText(QStringLiteral("401"));
        // The fee comes from the A007 row inserted in step 1, although the claim line carries the
        // code with an A after it. The service date on the next line is filled in from the fixed
        // clock.
        EXPECT_EQ(f.txtFee[0].Text(), QStringLiteral("33.70"));
        EXPECT_EQ(f.txtServiceDate[0].Text(), FormatShortDate(kToday));
        // Account numbers count the saves from 1. The ministry's answers in step 5 refer to these
        // claims by number, so the order of the saves in this step is part of the test data.
        EXPECT_EQ(save(f), QStringLiteral("00000001"));
        // The time is the clock's 09:05; the short advance before the card swipe does not move it
        // into another minute.
        EXPECT_EQ(f.lblClaimStatus.text(), QStringLiteral("Last Saved: [09:05] -- PatientID: [2] - Account: [00000001]"));

        // Ann: the quick code fills two lines, the premium goes on the third.
        choosePatient(f, 1);
        EXPECT_EQ(f.txtLName->Text(), QStringLiteral("Archer"));
        EXPECT_EQ(f.txtRefDoc->Text().left(6), QStringLiteral("654321")) << "the patient's referring doctor";
        f.txtDoctor->SetText(QStringLiteral("SOL"));
        leaveCode(f, 0, QStringLiteral("AV"));
        leaveCode(f, 2, QStringLiteral("E079A"));
        EXPECT_EQ(line(f, 0), "A007A|250|1|33.70|" + FormatShortDate(kToday));
        EXPECT_EQ(line(f, 1), "G538A|250|1|10.00|" + FormatShortDate(kToday));
        EXPECT_EQ(f.txtFee[2].Text(), QStringLiteral("13.11")) << "30% of the two lines above";
        // 33.70 + 10.00 + 13.11 = 56.81.
        EXPECT_EQ(f.lblFeeTotal->text(), money("56.81"));
        EXPECT_EQ(save(f), QStringLiteral("00000002"));

        // Carl from Alberta, a new patient typed on the claim: reciprocal billing.
        f.ClearPage();
        f.txtFName->SetText(QStringLiteral("Carl"));
        // The apostrophe must survive being written through SQL, and the hyphen with it: the
        // patient row below has to show the name unchanged. The ministry's advice in step 5 lists
        // him as Oconnorsmith, and the claim must be found all the same.
        f.txtLName->SetText(QStringLiteral("O'Connor-Smith"));
        f.txtProvCode->SetText(QStringLiteral("AB"));
        f.txtHealthNum->SetText(kCarlNumber);
        f.txtDOB->SetText(QStringLiteral("1990-01-02"));
        f.txtSex->SetText(QStringLiteral("M"));
        f.txtDoctor->SetText(QStringLiteral("SOL"));
        // The province AB alone is not relied on to change the billing; the type is set to RMB by
        // key.
        typeClaimType(f, 'r');
        EXPECT_EQ(f.txtPayProg->Text(), QStringLiteral("RMB"));
        leaveCode(f, 0, QStringLiteral("A001A"));
        f.txtDiagCode[0].SetText(QStringLiteral("401"));
        EXPECT_EQ(save(f), QStringLiteral("00000003"));
        // Saving the claim also stored Carl as a patient, the third, with no visit to the patient
        // form.
        EXPECT_EQ(table("Select PatientID, LName, Province, HealthNum From patients Where PatientID=3"),
                  QStringList{"3|O'Connor-Smith|AB|" + kCarlNumber});

        // Ann's work injury.
        choosePatient(f, 1);
        f.txtDoctor->SetText(QStringLiteral("SOL"));
        typeClaimType(f, 'w');
        EXPECT_EQ(f.txtPayProg->Text(), QStringLiteral("WCB"));
        leaveCode(f, 0, QStringLiteral("A001A"));
        f.txtDiagCode[0].SetText(QStringLiteral("401"));
        EXPECT_EQ(save(f), QStringLiteral("00000004"));

        // Ben's second visit, which the ministry will refuse in its error report.
        choosePatient(f, 2);
        f.txtDoctor->SetText(QStringLiteral("SOL"));
        // The same service as on Ann's second line, but for a patient whose card brought no
        // referring doctor. The error report in step 5 refuses it with a message about the
        // referring physician.
        leaveCode(f, 0, QStringLiteral("G538A"));
        f.txtDiagCode[0].SetText(QStringLiteral("401"));
        EXPECT_EQ(save(f), QStringLiteral("00000005"));

        // A sick note Ben pays at once: a receipt is offered.
        choosePatient(f, 2);
        f.txtDoctor->SetText(QStringLiteral("GRP"));
        typeClaimType(f, 'd');
        EXPECT_EQ(f.txtPayProg->Text(), QStringLiteral("Direct"));
        leaveCode(f, 0, QStringLiteral("00001"));
        EXPECT_EQ(f.txtFee[0].Text(), QStringLiteral("25.00"));
        // Marked as paid, the item is stored with 25.00 paid and status 3 straight away, so it
        // shows up neither in the claim file nor among the outstanding items later.
        f.chkSaveAsPaid.setChecked(true);
        // The question comes up inside the save, so its answer has to be waiting before save() is
        // called.
        dialogs->answer(vbNo);
        EXPECT_EQ(save(f), QStringLiteral("00000006"));
        EXPECT_EQ(dialogs->messages(), QStringList{"Would you like a receipt to be printed?"});

        // A form for Ann's insurer, its invoice printed to a PDF file.
        const QString pdf = path(QStringLiteral("invoice.pdf"));
        // With this device set, the invoice goes to a PDF file instead of the fixture's recording
        // printer. It is taken away again once the file has been read, so that later printing does
        // not go there.
        PrinterSetupDC = CreatePdfPrinterDC(pdf);
        choosePatient(f, 1);
        f.txtDoctor->SetText(QStringLiteral("GRP"));
        typeClaimType(f, 't');
        EXPECT_EQ(f.txtPayProg->Text(), QStringLiteral("Third Party"));
        f.txtThirdParty->SetText(f.txtThirdParty->List(0));
        leaveCode(f, 0, QStringLiteral("00001"));
        dialogs->answer(vbYes);
        EXPECT_EQ(save(f), QStringLiteral("00000007"));
        EXPECT_EQ(dialogs->messages(), QStringList{"Would you like an invoice to be printed?"});
        QProcess text;
        // The dash sends the text to standard output, where it is read back. If the pdftotext tool
        // cannot be started, waitForFinished returns false and the step ends there with a fatal
        // failure.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(kGenerousWaitMs));
        const QString invoice = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(invoice.contains(QStringLiteral("Invoice"))) << invoice.toStdString();
        EXPECT_TRUE(invoice.contains(QStringLiteral("Acme Insurance"))) << invoice.toStdString();
        EXPECT_TRUE(invoice.contains(QStringLiteral("Sick note"))) << invoice.toStdString();
        PrinterSetupDC.reset();

        // BatchID is twelve characters wide in each of its forms: zeros for a claim waiting to be
        // sent, a padded word for a direct or third-party claim that goes into no batch, and later
        // the batch number itself.
        EXPECT_EQ(table("Select AcctNum, DoctorID, PayProg, PatientID, BatchID, ThirdPartyID From claims Order By AcctNum"),
                  (QStringList{"00000001|SOL|HCP - P|2|000000000000|", "00000002|SOL|HCP - P|1|000000000000|",
                               "00000003|SOL|RMB|3|000000000000|", "00000004|SOL|WCB|1|000000000000|",
                               "00000005|SOL|HCP - P|2|000000000000|", "00000006|GRP|Direct|2| Direct     |",
                               "00000007|GRP|Third Party|1| thirdparty |1"}));
        // Nine items from seven claims. Status 0 marks an item with no answer yet, and the sick
        // note paid at once stands at 3. The empty FeePaid column means nothing is recorded so
        // far, which table() keeps apart from a payment of 0.00.
        EXPECT_EQ(table("Select C.AcctNum, I.ItemID, I.ServiceCode, I.DiagCode, I.NumServ, I.FeeSubm, I.FeePaid, "
                        "I.Status From claims C Inner Join items I On C.ClaimID = I.ClaimID Order By C.AcctNum, I.ItemID"),
                  (QStringList{"00000001|1|A007A|401|1|33.70||0", "00000002|1|A007A|250|1|33.70||0",
                               "00000002|2|G538A|250|1|10.00||0", "00000002|3|E079A|250|1|13.11||0",
                               "00000003|1|A001A|401|1|21.70||0", "00000004|1|A001A|401|1|21.70||0",
                               "00000005|1|G538A|401|1|10.00||0", "00000006|1|00001||1|25.00|25.00|3",
                               "00000007|1|00001||1|25.00||0"}));
    }
    // --- step 4: the pending list and the diskette ---------------------------------------

    void submitTheBatchOnADiskette()
    {
        icon(2);
        frmClaim& f = FormInstance<frmClaim>();
        ASSERT_EQ(f.tabClaims.Tab(), frmClaim::tabPending);
        const QStringList pending = rows(*f.gridPending);
        // The list counts items, not claims: 1 for Ben, 3 for Ann, then 1 each for Carl, the work
        // injury and Ben's second visit. The GRP claims are left out.
        EXPECT_EQ(pending.size(), 7) << pending.join('\n').toStdString();
        EXPECT_EQ(f.lblTotalItemsPending->text(), QStringLiteral("7 items."));
        // 33.70 + 56.81 + 21.70 + 21.70 + 10.00 = 143.91.
        EXPECT_EQ(f.lblTotalFeePending->text(), "Total Pending " + money("143.91"));

        // The pending list's Submit opens the submission window on its first page.
        f.cmdSubmit_Click();
        frmPrepare& prep = FormInstance<frmPrepare>();
        ASSERT_TRUE(prep.isVisible());
        // Drive A: is a plain folder the office named, no disk mounted there.
        const QString disk = path(QStringLiteral("floppy/"));
        QDir().mkpath(disk);
        // The setting under Drives points the letter A at the folder, so the claim file is written
        // there. Step 5 relies on the same setting when it reads the ministry's files back.
        SaveSetting(AppName(), QStringLiteral("Drives"), QStringLiteral("A"), disk);
        prep.txtDoctor->SetText(QStringLiteral("SOL"));
        prep.txtMethod->SetListIndex(0);
        EXPECT_EQ(prep.txtMethod->Text(), QStringLiteral("3.5'' Disk(s)"));
        // Both printouts are switched off, so Start has just the file to produce and the check for
        // unasked questions covers that alone.
        prep.chkPrintClaims->setChecked(false);
        prep.chkPrintSummary->setChecked(false);
        dialogs->clear();
        prep.cmdStart_Click();
        EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join('\n').toStdString();

        EXPECT_EQ(prep.txtFileName->Text(), QStringLiteral("HL123456.001"));
        // The batch number is the day followed by a counter, 20261215 and 0001. Five claims make
        // 15 records worth 143.91.
        EXPECT_EQ(rows(*prep.gridSummary), QStringList{"SOL|202612150001|5|15|" + money("143.91")});
        // Compared byte for byte, so line ends and padding count too. The second comparison makes
        // the same demand of the copy kept in the data folder.
        EXPECT_EQ(readFile(disk + QStringLiteral("HL123456.001")), fixture(QStringLiteral("HL123456.001")))
            << "the claim file on the disk";
        EXPECT_EQ(readFile(path(QStringLiteral("HL123456.001"))), fixture(QStringLiteral("HL123456.001")));
        // H is 5 for the claims, R is 1 for the single RMB claim and T is 7 for the items.
        // Together they make 13, two fewer than the 15 records of the file.
        EXPECT_EQ(table("Select BatchID, GroupNum, ProviderNum, SpecCode, H, R, T, Records, Total, SubmitDate, FileName "
                        "From batches"),
                  QStringList{"202612150001|0000|123456|00|5|1|7|15|143.91|2026/12/15|HL123456.001"});
        // Each claim sent takes the batch number, and AllBatches records it with an exclamation
        // mark after it. The two GRP claims keep their padded words and an empty AllBatches.
        EXPECT_EQ(table("Select AcctNum, BatchID, AllBatches From claims Order By AcctNum"),
                  (QStringList{"00000001|202612150001|202612150001!", "00000002|202612150001|202612150001!",
                               "00000003|202612150001|202612150001!", "00000004|202612150001|202612150001!",
                               "00000005|202612150001|202612150001!", "00000006| Direct     |",
                               "00000007| thirdparty |"}));
        // SetUp starts this counter at 0, so 1 means a single disk was written.
        EXPECT_EQ(gDiskIDCounter, 1);
        prep.tabSubmit.SetTab(frmPrepare::pageExisting);
        EXPECT_EQ(rows(*prep.gridBatches),
                  QStringList{"HL123456.001|0000-123456-00|202612150001|5/15|" + money("143.91") + "|" + FormatShortDate(kToday)})
            << "sent today";
        prep.cmdClose_Click();

        // What was pending is now outstanding.
        f.tabClaims.SetTab(frmClaim::tabPending);
        EXPECT_EQ(rows(*f.gridPending).size(), 0) << rows(*f.gridPending).join('\n').toStdString();
        f.tabClaims.SetTab(frmClaim::tabOutstanding);
        // The seven items just sent and Ann's unpaid third-party item make eight. Ben's paid sick
        // note is not among them.
        EXPECT_EQ(rows(*f.gridOutstanding).size(), 8) << rows(*f.gridOutstanding).join('\n').toStdString();
    }

    // --- step 5: the ministry's answers ----------------------------------------------------

    struct RaSeen {
        // What the remittance viewer showed on one opening, copied out as text because the handler
        // closes the window before the checks run.
        QStringList accepted, rejected, unknown, tabs;
        QString acceptedTotal, rejectedTotal, payee, payable, cheque;
    };

    void readTheMinistrysAnswers()
    {
        // The ministry's answers land on drive A: beside the claim file
        // Submit left there; the advice was downloaded as well.
        const QString disk = path(QStringLiteral("floppy/"));
        writeFile(QStringLiteral("floppy/PL123456.001"), fixture(QStringLiteral("PL123456.001")));
        writeFile(QStringLiteral("floppy/EL123456.001"), fixture(QStringLiteral("EL123456.001")));
        // This copy is the one the existing-files page lists, and it is opened from there at the
        // end of the step.
        writeFile(QStringLiteral("DownLoad/PL123456.001"), fixture(QStringLiteral("PL123456.001")));
        // One entry per opening of the viewer, so its size also tells whether a given Start opened
        // it at all.
        std::vector<RaSeen> seen;
        onModal[QStringLiteral("frmView")] = [&](Form& window) {
            auto& v = dynamic_cast<frmView&>(window);
            QStringList tabs;
            for (int tab = 0; tab < v.SSTab1.count(); ++tab)
                tabs << v.SSTab1.TabCaption(tab);
            // The values must follow the order in which RaSeen declares its members. They are all
            // of two types, so two swapped entries would still compile and merely show up as wrong
            // expectations.
            seen.push_back({rows(v.gridClaimsAcc), rows(v.gridClaimsRej), rows(v.gridUnknown), tabs,
                            v.txtTotalAcc2.text(), v.txtTotalRej2.text(), v.txtPayeeName.text(),
                            v.txtTotalAmtPayable.text(), v.txtChequeNumber.text()});
            v.cmdClose.click();
        };
        QStringList errorRows;
        QString errorTotal, errorMessages;
        onModal[QStringLiteral("frmViewError")] = [&](Form& window) {
            auto& v = dynamic_cast<frmViewError&>(window);
            errorRows = rows(v.grid);
            errorTotal = v.lblTotal.text();
            errorMessages = v.txtMessages.toPlainText();
            v.cmdClose.click();
        };

        icon(19);
        frmReceive& r = FormInstance<frmReceive>();
        ASSERT_TRUE(r.isVisible());
        // Returns the messages of this one Start; an empty list means it went through without a
        // word. Page and method are set each time because readListed leaves the window on another
        // page.
        const auto readDisk = [&]() -> QStringList {
            r.tabReconcile.SetTab(frmReceive::pageReconcile);
            r.txtMethod->SetListIndex(frmReceive::methodDisk);
            dialogs->clear();
            r.cmdStart_Click();
            return dialogs->messages();
        };
        const auto readListed = [&](const QString& name) -> QStringList {
            r.tabReconcile.SetTab(frmReceive::pageExisting);
            // Row 0 is the header, so 0 doubles as "not found" and the check after the loop
            // reports the missing name.
            int row = 0;
            for (int i = 1; i < r.gridFiles->Rows(); ++i)
                if (r.gridFiles->TextMatrix(i, 1) == name)
                    row = i;
            EXPECT_GT(row, 0) << name.toStdString();
            r.gridFiles->SetRow(row);
            dialogs->clear();
            r.cmdStart_Click();
            return dialogs->messages();
        };

        // The same query runs before and after the advice, so the two expected lists can be
        // compared line by line to see what the ministry's answer changed.
        const QString itemsSql = QStringLiteral(
            "Select C.AcctNum, I.ItemID, I.FeeSubm, I.FeePaid, I.Status, I.Errors, C.MOHClaim, C.RA From claims C "
            "Inner Join items I On C.ClaimID = I.ClaimID Order By C.AcctNum, I.ItemID");
        const QString day = FormatShortDate(kToday);

        // The first Start takes the error report (the claim file sorts
        // between it and the advice): it refuses Ben's second visit.
        EXPECT_EQ(readDisk(), QStringList{});
        // sFilePath names the file the window chose, which shows that Start went for the error
        // report first and not for the claim file or the advice.
        EXPECT_EQ(MinistryFileName(r.sFilePath), QStringLiteral("EL123456.001"));
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(errorRows, QStringList{"SOL 0000-123456-00|00000005|" + kBenNumber + " CD|Ben Robert Baker|HCP|G538A|401|" +
                                         day + "|" + money("10.00") + "||ARF||||||See Messages"});
        EXPECT_EQ(errorTotal, QStringLiteral("Total Items: 1"));
        EXPECT_TRUE(errorMessages.contains(QStringLiteral("REFERRING PHYSICIAN"))) << errorMessages.toStdString();
        // One line differs from what step 3 stored: account 00000005 now has status 1 and the
        // error ARF. Its ministry claim number and advice name stay empty, as those come with a
        // remittance advice.
        EXPECT_EQ(table(itemsSql),
                  (QStringList{"00000001|1|33.70||0|||", "00000002|1|33.70||0|||", "00000002|2|10.00||0|||",
                               "00000002|3|13.11||0|||", "00000003|1|21.70||0|||", "00000004|1|21.70||0|||",
                               "00000005|1|10.00||1|ARF||", "00000006|1|25.00|25.00|3|||", "00000007|1|25.00||0|||"}));

        // The next Start takes the advice.
        errorRows.clear();
        EXPECT_EQ(readDisk(), QStringList{});
        EXPECT_EQ(MinistryFileName(r.sFilePath), QStringLiteral("PL123456.001"));
        // The list was emptied before this Start, so finding it still empty shows that the error
        // viewer did not open again.
        EXPECT_TRUE(errorRows.isEmpty());
        ASSERT_EQ(seen.size(), 1u);
        const RaSeen& ra = seen[0];
        // The numbers in the captions count items: Ann's account 00000002 has two among the
        // accepted and its premium among the rejected.
        EXPECT_EQ(ra.tabs, (QStringList{"&General", "Claims Accepted (4)", "Claims Rejected (2)", "Messages (1)",
                                         "Unknown items (0)", "&Statistics"}));
        EXPECT_EQ(ra.payee, QStringLiteral("Dr. S. Solo"));
        // The accepted items, 33.70 + 33.70 + 10.00 + 21.70 = 99.10, plus the 8.00 paid towards
        // the premium.
        EXPECT_EQ(ra.payable, money("107.10"));
        EXPECT_EQ(ra.cheque, QStringLiteral("(Direct Bank Deposit)"));
        EXPECT_EQ(ra.accepted,
                  (QStringList{"26121500001|1|00000001|" + kBenNumber + " CD|HCP|" + day + "|" + money("33.70") + "||Baker|Ben",
                               "26121500002|1|00000002|" + kAnnNumber + " AB|HCP|" + day + "|" + money("33.70") + "||Archer|Ann",
                               "26121500002|1|00000002|" + kAnnNumber + " AB|HCP|" + day + "|" + money("10.00") + "||Archer|Ann",
                               "26121500003|1|00000003|" + kCarlNumber + " |RMB|" + day + "|" + money("21.70") + "||Oconnorsmith|Carl"}))
            << ra.accepted.join('\n').toStdString();
        // An item lands here when it is paid short, even if part of it is paid: the premium
        // brought 8.00 of 13.11 with code M1, the work injury 0.00 of 21.70 with code 30.
        EXPECT_EQ(ra.rejected,
                  (QStringList{"26121500002|1|00000002|" + kAnnNumber + " AB|HCP|" + day + "|" + money("13.11") + "|" +
                                   money("8.00") + "|M1|Archer|Ann",
                               "26121500004|1|00000004|" + kAnnNumber + " AB|WCB|" + day + "|" + money("21.70") + "|" +
                                   money("0.00") + "|30|Archer|Ann"}))
            << ra.rejected.join('\n').toStdString();
        EXPECT_EQ(ra.unknown, QStringList{"|||||"}) << "only the grid's empty row: every item found its claim";
        EXPECT_EQ(ra.acceptedTotal, money("99.10"));
        // This total adds the fees billed, 13.11 + 21.70 = 34.81, and does not take off the 8.00
        // that was paid.
        EXPECT_EQ(ra.rejectedTotal, money("34.81"));

        const QStringList afterRa = table(itemsSql);
        // Items paid in full move to status 2, those paid short to status 1 with the ministry's
        // code. The claim number and the name of the advice are kept on the claim, so all three
        // items of 00000002 show the same ones. Accounts 5 to 7 are not in the advice and stay as
        // they were, ARF included.
        EXPECT_EQ(afterRa,
                  (QStringList{"00000001|1|33.70|33.70|2||26121500001|PL123456.001!",
                               "00000002|1|33.70|33.70|2||26121500002|PL123456.001!",
                               "00000002|2|10.00|10.00|2||26121500002|PL123456.001!",
                               "00000002|3|13.11|8.00|1|M1|26121500002|PL123456.001!",
                               "00000003|1|21.70|21.70|2||26121500003|PL123456.001!",
                               "00000004|1|21.70|0.00|1|30|26121500004|PL123456.001!",
                               "00000005|1|10.00||1|ARF||", "00000006|1|25.00|25.00|3|||",
                               "00000007|1|25.00||0|||"}))
            << afterRa.join('\n').toStdString();

        // Both files read again change nothing: with every answer on drive A:
        // read, Start takes the first of them again, and the advice is read
        // again from the downloads.
        const QStringList claimsBefore = table(QStringLiteral("Select * From claims Order By ClaimID"));
        // Whole rows in key order, so a change in a column that itemsSql does not read would be
        // noticed as well.
        const QStringList itemsBefore = table(QStringLiteral("Select * From items Order By ClaimID, ItemID"));
        EXPECT_EQ(readDisk(),
                  QStringList{"This error report was already read on " + day +
                              ".\r\nIt is shown without marking any item again."});
        EXPECT_EQ(MinistryFileName(r.sFilePath), QStringLiteral("EL123456.001"));
        EXPECT_EQ(readListed(QStringLiteral("PL123456.001")),
                  QStringList{"This remittance advice was already reconciled on " + day +
                              ".\r\nIt is shown without changing any claim."});
        // The second entry proves that the viewer did open for the file already reconciled; the
        // message alone would not show that.
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].accepted, seen[0].accepted) << "the viewer shows the file as before";
        EXPECT_EQ(seen[1].rejected, seen[0].rejected);
        EXPECT_EQ(table(QStringLiteral("Select * From claims Order By ClaimID")), claimsBefore);
        EXPECT_EQ(table(QStringLiteral("Select * From items Order By ClaimID, ItemID")), itemsBefore);
        // The claim file was never taken for an answer.
        EXPECT_EQ(QDir(disk).entryList(QDir::Files, QDir::Name),
                  (QStringList{"EL123456.001", "HL123456.001", "PL123456.001"}));
        // The claim file shares the folder with the answers through several Starts and must come
        // out with the same bytes.
        EXPECT_EQ(readFile(disk + QStringLiteral("HL123456.001")), fixture(QStringLiteral("HL123456.001")));
        r.cmdClose.click();

        // The claim window's lists, the claim details and the patient's history.
        frmClaim& f = FormInstance<frmClaim>();
        ASSERT_TRUE(f.isVisible());
        EXPECT_EQ(f.tabClaims.Tab(), frmClaim::tabOutstanding);
        const QStringList outstanding = rows(*f.gridOutstanding);
        // Of the eight items outstanding after step 4, six were settled by the advice and one by
        // the error report, which leaves Ann's third-party item.
        EXPECT_EQ(outstanding, QStringList{"GRP| thirdparty |00000007|1|Ann Archer|Third Party|00001||1|" + money("25.00") +
                                           "||" + day + "|7"})
            << "the lists follow the ministry's answers without a new tab click";
        EXPECT_EQ(f.lblTotalFeeOutstanding->text(), "Total Outstanding " + money("25.00"));
        f.tabClaims.SetTab(frmClaim::tabRejected);
        const QStringList rejected = rows(*f.gridRejected);
        // The rows run from the highest account number to the lowest. The item refused by the
        // error report has an empty paid column, whereas the work injury shows the 0.00 the advice
        // stated.
        EXPECT_EQ(rejected,
                  (QStringList{"SOL|202612150001|00000005|2|Ben Robert Baker|HCP - P|G538A|401|1|" + money("10.00") + "||" +
                                   day + "|ARF|5",
                               "SOL|202612150001|00000004|1|Ann Archer|WCB|A001A|401|1|" + money("21.70") + "|" +
                                   money("0.00") + "|" + day + "|30|4",
                               "SOL|202612150001|00000002|1|Ann Archer|HCP - P|E079A|250|1|" + money("13.11") + "|" +
                                   money("8.00") + "|" + day + "|M1|2"}));
        // Billed less paid, under the outstanding list's words.
        EXPECT_EQ(f.lblTotalFeeRejected->text(), "Total Outstanding " + money("36.81"));
        EXPECT_EQ(f.lblTotalItemsRejected->text(), QStringLiteral("3 items."));

        QStringList details;
        onModal[QStringLiteral("frmClaimDetails")] = [&](Form& window) {
            auto& d = dynamic_cast<frmClaimDetails&>(window);
            details = rows(d.gridItems);
            d.cmdCancel.click();
        };
        // The row is looked up by account number, so the choice does not depend on how the list is
        // sorted. Account 00000002 has a single row here, its premium.
        for (int r2 = 1; r2 < f.gridRejected->Rows(); ++r2)
            if (f.gridRejected->TextMatrix(r2, claimlists::kAccountCol) == QStringLiteral("00000002"))
                f.gridRejected->SetRow(r2);
        f.cmdRegPay3_Click();
        // Opened from one rejected item, the window shows the whole claim, the two paid lines
        // included.
        EXPECT_EQ(details.mid(0, 3),
                  (QStringList{"2|1|A007A|250|1|" + money("33.70") + "|" + day + "|" + money("33.70") + "|2|",
                               "2|2|G538A|250|1|" + money("10.00") + "|" + day + "|" + money("10.00") + "|2|",
                               "2|3|E079A|250|1|" + money("13.11") + "|" + day + "|" + money("8.00") + "|1|M1"}));
        for (const QString& empty : details.mid(3))
            EXPECT_EQ(empty, QStringLiteral("|||||||||")) << "only empty rows fill the grid";

        frmPatients& p = FormInstance<frmPatients>();
        icon(5);
        p.ClearPage();
        // An id typed on a cleared page makes OK look the patient up, where the names typed in
        // step 2 made it a save.
        p.txtFields[PBox::boxPatientID].SetText(QStringLiteral("1"));
        p.cmdOK_Click();
        p.tabPatient.SetTab(frmPatients::pageHistory);
        const QStringList history = rows(*p.gridHistory);
        // Ann's items alone, from her three claims. The premium reads Reject although 8.00 was
        // paid, since its status is 1, and the unpaid form shows 0.00 although its stored payment
        // is still empty.
        EXPECT_EQ(history,
                  (QStringList{"SOL|00000002|HCP-P|A007A|250|" + day + "|" + money("33.70") + "|" + money("33.70") + "|Paid",
                               "SOL|00000002|HCP-P|G538A|250|" + day + "|" + money("10.00") + "|" + money("10.00") + "|Paid",
                               "SOL|00000002|HCP-P|E079A|250|" + day + "|" + money("13.11") + "|" + money("8.00") + "|Reject",
                               "SOL|00000004|WCB|A001A|401|" + day + "|" + money("21.70") + "|" + money("0.00") + "|Reject",
                               "GRP|00000007|3rd.P.|00001||" + day + "|" + money("25.00") + "|" + money("0.00") + "|Outst."}));

        // The insurer's cheque for the form: marked paid from Ann's history.
        p.gridHistory->SetRow(5);
        // Takes the place of the earlier handler for the same window. The item rows are copied
        // before the button is clicked, so the check below sees the item still unpaid with status
        // 0, and the answer is queued first because the click itself asks.
        onModal[QStringLiteral("frmClaimDetails")] = [&](Form& window) {
            auto& d = dynamic_cast<frmClaimDetails&>(window);
            details = rows(d.gridItems);
            dialogs->answer(vbYes);
            d.cmdMarkAsPaid.click();
        };
        p.cmdClaimDetails_Click();
        EXPECT_EQ(details.value(0), "7|1|00001||1|" + money("25.00") + "|" + day + "||0|");
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Mark As Paid"));
        // The same outcome as the sick note paid on the spot: the full fee and status 3.
        EXPECT_EQ(table("Select FeePaid, Status From items Where ClaimID = 7"), QStringList{"25.00|3"});
        // Index 4 is grid row 5, the row selected above, because rows() skips the header. Status 3
        // reads Closed here, where items paid by the ministry read Paid.
        EXPECT_EQ(rows(*p.gridHistory).value(4),
                  "GRP|00000007|3rd.P.|00001||" + day + "|" + money("25.00") + "|" + money("25.00") + "|Closed")
            << "the history shows what the details changed";
        EXPECT_EQ(rows(*f.gridOutstanding), QStringList{}) << "and so does the outstanding list";
        EXPECT_EQ(f.lblTotalFeeOutstanding->text(), "Total Outstanding " + money("0.00"));
    }

    // Each step works on what the steps before it left; one that cannot go on ends the day.
    void runTheDay()
    {
        // The order of this list is the order of the day and cannot be changed: the claims need
        // the providers and patients, the batch needs the claims, and the answers need the batch.
        for (void (OfficeDay::*step)() : {&OfficeDay::logInAndKeepTheReferenceData, &OfficeDay::registerTwoPatients,
                                          &OfficeDay::enterTheDaysClaims, &OfficeDay::submitTheBatchOnADiskette,
                                          &OfficeDay::readTheMinistrysAnswers}) {
            (this->*step)();
            // A failed ASSERT returns from its own step but not from this loop, so the failure is
            // looked up here. A failed EXPECT does not stop the day.
            if (HasFatalFailure())
                return;
        }
    }
};

TEST_F(OfficeDay, FromTheReferenceDataToTheMinistrysAnswer)
{
    // All five steps sit in one test because the framework builds a new fixture for each one, and
    // SetUp would start the next step without the rows and windows it needs.
    runTheDay();
}

}  // namespace
