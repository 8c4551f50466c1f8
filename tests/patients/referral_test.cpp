// The referral letter (its checks, its typing aids, the printed page) and the
// patient window's document print row.
#include "core/modSettings.h"
#include "core/controls/KeyMapping.h"
#include "core/frmWorking.h"
#include "patients/DocumentPrintRow.h"
#include "patients/printing/frmPrintReferral.h"
#include "platform/wordproc/ScriptedWordProcessor.h"
#include "printing/PdfPrinter.h"
#include "printing/modMerge.h"
#include "reference/frmAppDoctors.h"
#include "shell/frmCMain.h"
#include "tests/patients/PrintsFixture.h"
#include "tests/support/FailingPrinterDC.h"
#include "tests/support/PrintedLayout.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>

namespace {

using Box = frmPatients::Box;

// Sets up what a referral letter needs: provider AB, two referring doctors and patient 123. Many
// of their columns are empty on purpose, so the letter's handling of missing lines shows. The
// global form message and last provider are put back or cleared after each test, since tests may
// change them.
class ReferralTest : public PatientPrintTest {
protected:
    void SetUp() override
    {
        PatientPrintTest::SetUp();
        exec("Insert Into doctors (DoctorID, FName, LName, Title, Address, City, Province, PostalCode, Phone, Fax, "
             "Email, ProviderNum) Values ('AB', 'Ann', 'Lee', '', '', '', '', '', '613-555-0100', '', "
             "'ann@clinic.ca', '012345')");
        exec("Insert Into doctorsother (ProviderNum, Salutation, FName, LName, Address2, City, Province, PostalCode, "
             "Phone, Fax) Values ('654321', 'Dr.', 'Rob', 'Ray', 'Suite 4', 'Kanata', 'ON', 'K2K 1X1', "
             "'613-555-0111', '')");
        exec("Insert Into doctorsother (ProviderNum, Salutation, FName, LName) Values ('222333', 'Dr.', 'Al', 'Ames')");
        addPatient(123, "Jane", "Roe",
                   "HealthNum='1234567890';VersionCode='AB';DOB=#1980-05-04#;City='Nepean';PostalCode='K2G 1A1';"
                   "HPhone='613-555-0199'");
        // The window's provider box starts with this value; the tests rely on it wherever they
        // leave box 0 alone.
        gLastDoctor = QStringLiteral("AB");
        m_message = gReferralFormMessage;
    }
    void TearDown() override
    {
        gReferralFormMessage = m_message;
        gLastDoctor.clear();
        PatientPrintTest::TearDown();
    }
    // Fills box 1, the referring doctor, and box 2, the patient, but not box 0, so that a test can
    // see which provider the window brings itself. An instance that is still loaded is used again
    // with whatever its box 0 holds.
    static frmPrintReferral& referral(const QString& refDoc, const QString& patient)
    {
        frmPrintReferral& r = FormInstance<frmPrintReferral>();
        r.txtFields[1].SetText(refDoc);
        r.txtFields[2].SetText(patient);
        return r;
    }
    // The printed page as a flat list in drawing order, with RULE and LINE standing for drawn
    // rules and lines between the texts.
    QStringList texts() const { return tokens(*office); }
    const RecordedItem* find(const QString& text) const { return PatientPrintTest::find(*office, text); }

private:
    QString m_message;
};

TEST_F(ReferralTest, ProblemsOfTheBoxesInOrder)
{
    // Each box adds at most one problem, in the order doctor, referring doctor, patient, and each
    // problem ends with its own line break. Blanks around an ID and its case do not matter: " ab "
    // finds AB.
    struct Case {
        const char *doctor, *refDoc, *patient, *problems;
    } cases[] = {
        {"", "", "",
         "A Doctor ID must be entered.\r\nA Referring Doctor number must be entered.\r\nA Patient ID must be entered.\r\n"},
        {"AB", "654321 - Dr. Rob Ray", "123", ""},
        {" ab ", "654321", " 123 ", ""},
        {"ZZ", "123456", "999", "'ZZ' is not a valid Doctor ID.\r\nReferring Doctor not found.\r\nPatient not found.\r\n"},
        {"A-", "Morrison", "12a",
         "'A-' is not a valid Doctor ID.\r\n'Morris' is not a valid Referring Doctor number.\r\n"
         "'12a' is not a valid Patient ID.\r\n"},
        // Keys are bound: a quote is only a character that matches nothing.
        {"AB", "65'321", "99999999999999999999",
         "'65'321' is not a valid Referring Doctor number.\r\nPatient not found.\r\n"},
    };
    // Only the first six characters of the referring doctor count, so "654321 - Dr. Rob Ray" is
    // looked up as 654321 and "Morrison" is reported as 'Morris'. The twenty-digit patient number
    // is all digits, so it passes as an ID and is reported as not found, although it is too large
    // for a 64-bit integer.
    for (const Case& c : cases)
        EXPECT_EQ(ReferralFieldProblems(c.doctor, c.refDoc, c.patient), QString::fromLatin1(c.problems)) << c.refDoc;

    frmPrintReferral& r = referral("", "");
    // Box 0 was filled from the last provider, so it has to be emptied to get all three problems.
    r.txtFields[0].SetText("");
    r.cmdPrint_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, "Error");
    EXPECT_EQ(dialogs->last().icon(), int(vbExclamation));
    // With a problem in the boxes not even an empty document is started.
    EXPECT_TRUE(office->documents().empty());
}

TEST_F(ReferralTest, LetterLayout)
{
    // Covers the three things the message can do: a line of five dashes is printed as a rule, two
    // dashes stay text, and @ProviderName becomes the provider's name, "Ann Lee".
    gReferralFormMessage = QStringLiteral("Dear colleague,\r\n-----\r\n--\r\nSigned @ProviderName");
    frmPrintReferral& r = referral("654321 - Dr. Rob Ray", "123");
    EXPECT_EQ(r.txtFields[0].Text(), "AB") << "the last provider of claim entry";
    r.cmdPrint_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "Printed successfully.");
    EXPECT_EQ(dialogs->last().title, "Done");
    EXPECT_EQ(dialogs->last().icon(), int(vbInformation));
    // Both buttons must be usable again after printing, just as after a failure.
    EXPECT_TRUE(r.cmdPrint.isEnabled());
    EXPECT_TRUE(r.cmdClose.isEnabled());
    EXPECT_EQ(office->lastDocument().title, "Referral Form") << "what a PDF file of it is named by";

    // The two columns are drawn row by row, left cell before right, so the patient's and the
    // doctor's lines alternate: "Jane Roe", "Dr. Rob Ray", then "Nepean", "Suite 4".
    const QStringList t = texts();
    // No title line; the empty address and postal code lines print nothing but take their lines.
    const QStringList head{"Ann Lee", ", ", "Phone: 613-555-0100", "E-mail: ann@clinic.ca", "RULE", "Referral Form",
                           "Print Date: 2026-12-16", "RULE", "Re: Patient", "Referred To:", "Jane Roe",
                           "Dr. Rob Ray", "Nepean", "Suite 4", "K2G 1A1", "Kanata, ON", "Home Phone: 613-555-0199",
                           "K2K 1X1", "Work Phone: ", "Phone: 613-555-0111", "Date of Birth: 1980-05-04", "Fax: ",
                           "Health no.: 1234567890 AB", "RULE", "LINE", "LINE", "LINE", "Dear colleague,", "RULE",
                           "--", "Signed Ann Lee"};
    EXPECT_EQ(t, head);
    // A line whose two cells are empty takes no height.
    const int line1 = find("Jane Roe")->y, line3 = find("Nepean")->y, line4 = find("K2G 1A1")->y;
    // Row 2 would hold the two street addresses, and both are empty here. The step from row 1 to
    // row 3 therefore equals the step from row 3 to row 4; if the empty row took height, the first
    // step would be larger.
    EXPECT_EQ(line3 - line1, line4 - line3);
    // Each column's text starts 75 units right of its column's edge: 0 + 75 for the patient and
    // 500 + 75 for the doctor.
    EXPECT_EQ(find("Jane Roe")->x, DevX(75));
    EXPECT_EQ(find("Dr. Rob Ray")->x, DevX(575));
    EXPECT_EQ(find("Re: Patient")->font.weight, 800);
    std::vector<int> xs;
    for (const RecordedItem* l : office->lastDocument().pages.at(0).itemsOfKind(RecordedItem::Line))
        xs.push_back(l->x);
    // The three vertical lines are the left edge, the divider and the right edge of the two
    // columns.
    EXPECT_EQ(xs, (std::vector<int>{DevX(0), DevX(500), DevX(1000)}));
}

TEST_F(ReferralTest, ALetterWithTheLongestNamesAndAddressesKeepsItsTwoColumnsApart)
{
    // The check at the end depends on how wide the texts are, so they are measured with fonts
    // here.
    office->setMeasuresWithFonts(true);
    // AB is changed instead of adding a provider, because AB is the one the window fills in by
    // itself.
    exec(QStringLiteral("Update doctors Set FName='%1', LName='%2', Title='Family Physician and Care of the Elderly', "
                        "Address='%3', City='%4', Province='ON', PostalCode='L0S 1J0', Fax='(905) 555-0187 x9876', "
                        "Phone='(905) 555-0123 x1234', Email='a.vanderhoeven@niagara-familyhealth.example.org'")
             .arg(kLongProviderFirst, kLongProviderLast, kLongAddress, kLongCity));
    // The third placeholder is used twice, so one long address fills both address lines and the
    // doctor's column gets its greatest height.
    exec(QStringLiteral("Insert Into doctorsother (ProviderNum, Salutation, FName, LName, Address, Address2, City, "
                        "Province, PostalCode, Phone, Fax) Values ('777777', 'Dr.', '%1', '%2', '%3', '%3', '%4', 'ON', "
                        "'L0S 1J0', '(905) 555-0111 x1234', '(905) 555-0112 x1234')")
             .arg(kLongFirstName, kLongLastName, kLongAddress, kLongCity));
    addPatient(124, kLongFirstName, kLongLastName,
               QStringLiteral("HealthNum='1234567890';VersionCode='AB';DOB=#1919-05-04#;Address='%1';City='%2';"
                              "PostalCode='L0S 1J0';HPhone='(905) 555-0199 x1234';WPhone='(905) 555-0198 x1234'")
                   .arg(kLongAddress, kLongCity));
    gReferralFormMessage = QStringLiteral("Dear colleague, thank you for seeing this patient about the results of the "
                                          "recent tests and the plan that follows from them.\r\nSigned @ProviderName");
    // The long name after the number is only for show in the box; the first six characters,
    // 777777, find the doctor.
    referral(QStringLiteral("777777 - Dr. ") + kLongFirstName + QLatin1Char(' ') + kLongLastName, QStringLiteral("124"))
        .cmdPrint_Click();
    // The check returns its findings as text, so an empty string means that it found none and a
    // failure prints what is wrong.
    EXPECT_EQ(LayoutProblems(office->lastDocument(), office->metrics(),
                             {"Date of Birth: 1919-05-04", "Health no.: 1234567890 AB", "Print Date: 2026-12-16",
                              "Re: Patient", "Referred To:"},
                             QStringLiteral("referral letter")),
              "");
}

TEST_F(ReferralTest, PrinterFailureThrowsTheLetterAwayAndGivesTheButtonsBack)
{
    // The text that fails is the letter's heading. It is drawn after the provider's own lines, so
    // the document is already begun and has to be aborted, not merely left unstarted.
    PrinterSetupDC = std::make_shared<TextFailingPrinterDC>(office, QStringLiteral("Referral Form"));
    frmPrintReferral& r = referral("654321", "123");
    r.cmdPrint_Click();
    EXPECT_TRUE(dialogs->asked().empty()) << "no success box";
    ASSERT_EQ(errors.reports.size(), 1u);
    // The one report is expected; it is cleared once it has been counted.
    errors.clear();
    EXPECT_TRUE(office->lastDocument().aborted);
    EXPECT_TRUE(r.cmdPrint.isEnabled());
    EXPECT_TRUE(r.cmdClose.isEnabled());
    // No override cursor may be left behind, or the whole program would keep showing it.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ReferralTest, TypingAidsAndTheProviderKeptWhenReopened)
{
    frmPrintReferral& r = referral("654321", "123");
    r.Show();
    QApplication::setActiveWindow(&r);
    // Sent by hand, so that the test does not depend on the window system activating the window.
    // The number is expanded by this event, not by setting the text.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&r, &activate);
    EXPECT_EQ(r.txtFields[1].Text(), "654321 - Dr. Rob Ray") << "six digits expand at activation";

    // All three boxes turn a typed letter into a capital by changing the key passed in.
    for (int box : {0, 1, 2}) {
        short key = 'q';
        r.txtFields_KeyPress(box, key);
        EXPECT_EQ(key, 'Q') << box;
    }
    // Enter on a name that one doctor matches: the doctor, the focus to the patient box.
    r.txtFields[1].SetText("Ames");
    short enter = 13;
    r.txtFields_KeyPress(1, enter);
    EXPECT_EQ(enter, 0);
    EXPECT_EQ(r.txtFields[1].Text(), "222333 - Dr. Al Ames");
    // iFocusField names the box that gets the focus next: 2 after a doctor was found, while the
    // unknown name below keeps both its text and the focus in box 1.
    EXPECT_EQ(r.iFocusField, 2);
    r.txtFields[1].SetText("Nobody");
    // The first call set the variable to 0, so it has to be 13 again before the second.
    enter = 13;
    r.txtFields_KeyPress(1, enter);
    EXPECT_EQ(r.txtFields[1].Text(), "Nobody");
    EXPECT_EQ(r.iFocusField, 1);

    // Esc is Close: the window hides and keeps its provider for the next referral.
    r.txtFields[0].SetText("CD");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&r, &escape);
    EXPECT_FALSE(r.isVisible());
    EXPECT_TRUE(office->documents().empty());
    // A new window would show AB, the last provider. CD proves that the hidden instance was used
    // again with its box untouched.
    EXPECT_EQ(referral("654321", "5").txtFields[0].Text(), "CD");
}

TEST_F(ReferralTest, ProviderPullDownAndArrowKeys)
{
    exec("Insert Into doctors (DoctorID, FName, LName) Values ('CD', 'Cy', 'Doe')");
    frmPrintReferral& r = referral("654321", "123");
    r.Show();
    QString preset;
    bool single = false;
    // Plays the user in the picker: it notes what the window preset, then chooses CD. Both the ID
    // string and the count are set, as the choice consists of the two together.
    SetModalFormRunner([&](Form& shown) {
        auto& picker = dynamic_cast<frmAppDoctors&>(shown);
        preset = picker.sDoctors;
        single = picker.bSingleSelect;
        picker.sDoctors = QStringLiteral("CD");
        picker.iDoctors = 1;
        picker.Hide();
    });
    r.txtFields_PullDown(1);  // only the provider box has a picker
    EXPECT_EQ(preset, "");
    r.txtFields_PullDown(0);
    // The runner holds references to local variables of this test, so it is removed once it is no
    // longer needed.
    SetModalFormRunner(nullptr);
    // The picker opens with the box's current provider marked and allows just one choice.
    EXPECT_EQ(preset, "AB");
    EXPECT_TRUE(single);
    EXPECT_EQ(r.txtFields[0].Text(), "CD");
    // The picker is unloaded after use, so its preset and choice do not carry over to the next
    // call.
    EXPECT_FALSE(IsLoaded<frmAppDoctors>());

    QApplication::setActiveWindow(&r);
    r.txtFields[1].SetFocus();
    // 38 is the key code of the up arrow and 40 that of the down arrow. The focus moves one box at
    // a time and stops at the ends: up from box 0 stays at 0 and down from box 2 stays at 2.
    struct Step {
        short key;
        int from, to;
    } steps[] = {{38, 1, 0}, {38, 0, 0}, {40, 0, 1}, {40, 1, 2}, {40, 2, 2}};
    for (const Step& s : steps) {
        r.txtFields[s.from].SetFocus();
        short key = s.key, shift = 0;
        r.txtFields_KeyDown(s.from, key, shift);
        EXPECT_TRUE(r.txtFields[s.to].textBox()->hasFocus()) << s.key << " from " << s.from;
    }
}

// --- the document print row ---------------------------------------------------------------------

class DocumentRowTest : public PatientPrintTest {
protected:
    // Two printers are installed and two documents remembered. Slot 2 is awkward on purpose: its
    // printer "Back" is not installed, and the word processor does not have its document b.docx.
    // Patient 7 is there only to be the wrong patient.
    void SetUp() override
    {
        PatientPrintTest::SetUp();
        setOption("EnablePLPrint", "1");
        install({InstalledPrinter("Front", std::function<PrinterDCHandle()>()),
                 InstalledPrinter("Laser", std::function<PrinterDCHandle()>())});
        slot(1, "/docs/a.docx", "Front");
        slot(2, "/docs/b.docx", "Back");
        word.documents.insert("/docs/a.docx", "Dear #FName#");
        word.documents.insert("/docs/new.docx", "Hello #FName#");
        addPatient(123, "Jane", "Roe");
        addPatient(7, "Other", "Patient");
        // Maps the keyword FName to the patient's first name, so that "Dear #FName#" can merge to
        // "Dear Jane".
        QFile keywords(MergeKeywordFilePath());
        ASSERT_TRUE(keywords.open(QIODevice::WriteOnly));
        keywords.write("FName<->A.patients\\FName\r\n");
    }
    // A slot is a pair of settings with the same number, one for the document and one for its
    // printer. Numbers start at 1.
    static void slot(int n, const QString& doc, const QString& printer)
    {
        SaveSetting(AppName(), "PLPrint", QString("PLDoc%1").arg(n), doc);
        SaveSetting(AppName(), "PLPrint", QString("PLPrinter%1").arg(n), printer);
    }
    static QString setting(const QString& section, const QString& key)
    {
        return GetSetting(AppName(), section, key);
    }
    frmPatients& shownJane() { return shownStored("123"); }
    ScriptedWordProcessor word;
};

TEST_F(DocumentRowTest, RowShowsForAStoredPatientAndMergesForIt)
{
    frmPatients& f = shownJane();
    EXPECT_TRUE(f.cmdPLPrint.isVisible());
    EXPECT_EQ(items(f.txtDoc), (QStringList{"/docs/a.docx", "/docs/b.docx"}));
    // The list comes from the installed printers, not from the slots, so the remembered "Back" is
    // missing.
    EXPECT_EQ(items(f.txtPrinter), (QStringList{"Front", "Laser"}));
    f.txtDoc.SetText("/docs/a.docx");
    EXPECT_EQ(f.txtPrinter.Text(), "Front") << "a remembered document brings its printer";
    // Has to follow the choice of the document, which puts that document's remembered printer into
    // the box.
    f.txtPrinter.SetText("Laser");
    // Box 0 is not what is printed for: the patient read from the database is.
    f.txtFields[Box::boxPatientID].SetText("7");
    f.cmdPLPrint_Click();
    ASSERT_EQ(word.printed.size(), 1u);
    EXPECT_EQ(word.printed[0].text, "Dear Jane");
    EXPECT_EQ(word.printed[0].printer, "Laser");
    EXPECT_TRUE(word.openText("/docs/a.docx").isEmpty()) << "the document is closed";
    // Another printer overwrites only that slot's.
    EXPECT_EQ(setting("PLPrint", "PLPrinter1"), "Laser");
    EXPECT_EQ(setting("PLPrint", "PLPrinter2"), "Back");
    // Apart from the slots, the document and printer used last are kept under Options.
    EXPECT_EQ(setting("Options", "PLPrintDoc"), "/docs/a.docx");
    EXPECT_EQ(setting("Options", "PLPrintPrinter"), "Laser");
    // Escape is Close, not PL Print.
    word.printed.clear();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&f, &escape);
    EXPECT_TRUE(word.printed.empty());
}

TEST_F(DocumentRowTest, SlotsOfNewDocuments)
{
    frmPatients& f = shownJane();
    // Slots 1 and 2 are taken at the start. A new document goes to slot 3, the one differing only
    // in case to slot 4, and b.docx is already known, so it keeps slot 2 and the list does not
    // grow.
    struct Case {
        QString doc;
        int slot;
        QStringList listed;
    } cases[] = {
        {"/docs/new.docx", 3, {"/docs/a.docx", "/docs/b.docx", "/docs/new.docx"}},
        {"/docs/A.docx", 4, {"/docs/a.docx", "/docs/b.docx", "/docs/new.docx", "/docs/A.docx"}},  // case counts
        {"/docs/b.docx", 2, {"/docs/a.docx", "/docs/b.docx", "/docs/new.docx", "/docs/A.docx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc.toStdString());
        // Cleared in each round, so after the loop only the messages of the last one, b.docx,
        // remain. That is why exactly one failure to open is counted there, although A.docx is not
        // known to the word processor either.
        dialogs->clear();
        f.txtDoc.SetText(c.doc);
        // Gives each document its own printer name: the last six characters of "/docs/new.docx"
        // make "Pw.docx". For b.docx this must replace the stored "Back".
        f.txtPrinter.SetText("P" + c.doc.right(6));
        f.cmdPLPrint_Click();
        EXPECT_EQ(setting("PLPrint", QString("PLDoc%1").arg(c.slot)), c.doc);
        EXPECT_EQ(setting("PLPrint", QString("PLPrinter%1").arg(c.slot)), "P" + c.doc.right(6));
        EXPECT_EQ(items(f.txtDoc), c.listed);
    }
    // One the word processor cannot open is remembered all the same.
    EXPECT_EQ(dialogs->messages().filter("Failed to open specified file.").size(), 1);
    // An emptied slot ends the list and takes the next new document.
    slot(2, "", "");
    // Reading stops at the first empty slot, so the documents still stored in slots 3 and 4 are
    // not seen.
    EXPECT_EQ(RememberedDocuments(), QStringList{"/docs/a.docx"});
    // new.docx is still in slot 3, but the search ends at the gap and offers slot 2. For the same
    // reason no printer is remembered for it.
    EXPECT_EQ(DocumentSlot("/docs/new.docx"), 2);
    EXPECT_EQ(RememberedPrinter("/docs/new.docx"), std::nullopt);
}

TEST_F(DocumentRowTest, NoDocumentChosenStoresNothing)
{
    frmPatients& f = shownJane();
    // The placeholder text of the box counts as no document, just like an empty box.
    for (const char* doc : {"", "Select Document"}) {
        dialogs->clear();
        f.txtDoc.SetText(doc);
        f.cmdPLPrint_Click();
        ASSERT_EQ(dialogs->asked().size(), 1u) << doc;
        EXPECT_EQ(dialogs->last().text, "Please specify a document to print.");
        EXPECT_EQ(dialogs->last().icon(), int(vbCritical));
    }
    // Slot 3 is the first free one, so a document stored by mistake would appear there.
    EXPECT_EQ(setting("PLPrint", "PLDoc3"), "");
    EXPECT_EQ(setting("Options", "PLPrintDoc"), "");
    // The check comes before any contact with the word processor.
    EXPECT_TRUE(word.calls.isEmpty());
}

TEST_F(DocumentRowTest, WithoutAPrintServerTheLetterBecomesAPdfOfThePdfFolder)
{
    // No system printer: the program's own PDF printer is the only one, and the default.
    printers.reset();
    printers = std::make_unique<ScopedInstalledPrinters>(std::vector<InstalledPrinter>{}, -1);
    InstallPdfPrinter();
    SetPdfPrinterFolder(path("letters-out"));
    // The word processor writes its export to a folder of its own; the finished file is expected
    // in the PDF folder instead.
    word.exportFolder = path("spool");
    frmPatients& f = shownJane();
    EXPECT_EQ(items(f.txtPrinter), QStringList{"Corvantile PDF"});
    f.txtDoc.SetText("/docs/new.docx");
    f.txtPrinter.SetText("Corvantile PDF");
    // Queued before the click, because both boxes are answered while the click handler is still
    // running. They are used up in this order.
    dialogs->answer(vbOK).answer(vbNo);  // "Started", then the offer to open the file
    f.cmdPLPrint_Click();
    EXPECT_TRUE(word.printed.empty()) << "the office suite's printers know nothing of the PDF printer";
    // The file is named after the document without its extension, followed by date and time; the
    // time is written with dots, as colons are not allowed in Windows file names.
    const QString pdf = path("letters-out/new 2026-12-16 09.00.00.pdf");
    // The scripted export writes the merged text behind a PDF marker, so this shows that the merge
    // came before the conversion.
    EXPECT_EQ(readFile(pdf), "%PDF-Hello Jane");
    EXPECT_EQ(dialogs->last().text, "Printed to the PDF file\r\n" + pdf + "\r\n\r\nOpen it now?");
    EXPECT_EQ(setting("Options", "PLPrintPrinter"), "Corvantile PDF");
}

// The office suite takes seconds to make the PDF file, with no event running.
TEST_F(DocumentRowTest, WhileTheLetterBecomesAPdfTheHourglassAndTheStatusLineSaySo)
{
    frmCMain& main = load();
    // Taken before anything runs, as the text that has to come back after both a success and a
    // failure.
    const QString resting = main.lblStatus->text();
    SetPdfPrinterFolder(path("letters-out"));
    word.exportFolder = path("spool");
    QString said, waitWindow;
    // Stays empty when no override cursor is set, so a missing hourglass fails the comparison.
    std::optional<Qt::CursorShape> cursor;
    // Called in the middle of the export, the only moment at which the waiting signs can be seen.
    // It just records them; the checks follow after the click, when they must all be gone.
    word.whileExporting = [&] {
        said = main.lblStatus->text();
        if (const QCursor* shown = QGuiApplication::overrideCursor())
            cursor = shown->shape();
        // The status line lies behind the patient window: the wait window says it too.
        if (IsLoaded<frmWorking>() && FormInstance<frmWorking>().isVisible())
            waitWindow = FormInstance<frmWorking>().lblCaption.text();
    };
    frmPatients& f = shownJane();
    f.txtDoc.SetText("/docs/new.docx");
    f.txtPrinter.SetText("Corvantile PDF");
    dialogs->answer(vbOK).answer(vbNo);
    f.cmdPLPrint_Click();
    EXPECT_EQ(said.toStdString(), kMakingLetterPdf);
    EXPECT_EQ(cursor, Qt::WaitCursor);
    EXPECT_EQ(waitWindow.toStdString(), kMakingLetterPdf);
    EXPECT_TRUE(QFileInfo::exists(path("letters-out/new 2026-12-16 09.00.00.pdf")));
    EXPECT_EQ(main.lblStatus->text(), resting) << "the status line is back once the file is made";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The wait window must be unloaded, not just hidden.
    EXPECT_FALSE(IsLoaded<frmWorking>());

    // A conversion that fails puts them back too.
    said.clear();
    // Makes the export itself fail, after the waiting signs have been put up.
    word.failOn << "ExportAsPdf";
    // One answer is enough this time: without a file there is no offer to open it.
    dialogs->answer(vbOK);
    f.cmdPLPrint_Click();
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].details, "Failed to Print");
    errors.reports.clear();
    // The status line, the cursor and the wait window have to be restored on the error path as
    // well, or the program would look busy for good.
    EXPECT_EQ(main.lblStatus->text(), resting);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(IsLoaded<frmWorking>());
}

}  // namespace
