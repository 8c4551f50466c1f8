// The patient window's print button and its menus: which menu on which tab,
// what each item does with the boxes as shown, the name label on every
// medium, and which failures forget the backup label printer.
#include "core/controls/Twips.h"
#include "core/frmWorking.h"
#include "core/modSettings.h"
#include "patients/printing/frmPrintReferral.h"
#include "printing/frmPrintBag.h"
#include "printing/modPrintLabel.h"
#include "tests/patients/PrintsFixture.h"
#include "tests/printing/BackupPrinterWindow.h"
#include "tests/support/FailingPrinterDC.h"
#include "tests/support/ScriptedLabelProgram.h"

#include <QFile>

namespace {

using Box = frmPatients::Box;
using Page = frmPatients::Page;

// The position in this list is the number mnuPrint_Click takes: 0 is the general information, 4
// the bag label, 8 the name label and 10 the doctor's address. The empty texts are separators and
// take up 5 and 9, so adding or removing an entry shifts the numbers used throughout these tests.
const QStringList kPatientMenu{"&General Information", "&Patient Profile", "Service &History", "&Referral Form",
                               "&Bag Label", "", "Label: Patient &Address", "Label: Patient &Chart",
                               "Label: Patient &Name", "", "Label: R&ef.Doc. Address"};
// Counted separately from the patient menu, starting again at 0, and handled by mnuPrintF_Click in
// the window.
const QStringList kFindMenu{"Patient List - &Brief", "Patient List - &Detailed", "Mailing &Labels (Avery #08160)"};

// Opens the window on a stored patient, with an office printer as the current one and a second
// recorder in the role of the backup label printer. Whatever a label test prints can thus be told
// apart from the sheets.
class PrintMenuTest : public PatientPrintTest {
protected:
    void SetUp() override
    {
        PatientPrintTest::SetUp();
        label = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("LabelWriter 450"));
        install({InstalledPrinter(QStringLiteral("Office"), office),
                 InstalledPrinter(QStringLiteral("LabelWriter 450"), label)});
        // These options are global and reach every label. The tests use 4 to leave the ID off the
        // name label and 7 for capitals on the chart label.
        std::fill(std::begin(gChartLabelOptions), std::end(gChartLabelOptions), false);
        // 0 sends the name label to the label program or the backup printer, 1 to the dot matrix
        // port and 2 to a full sheet on the current printer.
        LabelType = 0;
        LabelCount = 1;
        LabelProgramStarted = false;
        exec("Insert Into doctorsother (ProviderNum, Salutation, FName, LName, Address, City, Province, PostalCode) "
             "Values ('654321', 'Dr.', 'Rob', 'Ray', '3 Oak Ave', 'Kanata', 'ON', 'K2K 1X1')");
        exec("Insert Into patientprofilesetup (SectionID, SectionName) Values (1, 'Allergies')");
        exec("Insert Into patientprofiles (PatientID, SectionID, CounterID, Message) Values (123, 1, 1, 'Latex')");
        addPatient(123, "Jane", "Roe",
                   "HealthNum='1234567890';VersionCode='AB';DOB=#1980-05-04#;Sex='F';Address='9 Elm Rd';"
                   "City='Nepean';Province='ON';PostalCode='K2G 1A1';RefDoc='654321'");
        // With a name stored here, labels go to that printer without a question. The last test
        // empties it to bring up the window that asks.
        SaveSetting(AppName(), QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"),
                    QStringLiteral("LabelWriter 450"));
    }
    // The label settings are globals that outlive the fixture, so they go back to their defaults
    // for whichever test runs next.
    void TearDown() override
    {
        std::fill(std::begin(gChartLabelOptions), std::end(gChartLabelOptions), false);
        LabelType = 0;
        LabelCount = 1;
        PatientPrintTest::TearDown();
    }
    frmPatients& shown() { return shownStored("123"); }
    // Reads the stored setting afresh. An empty result means that the backup printer has been
    // forgotten.
    static QString backupPrinter()
    {
        return GetSetting(AppName(), QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"));
    }
    // The texts of every page of the label printer, without the measuring blank.
    QStringList labelTexts() const
    {
        // Collects from every job since the recorder was last cleared, so a test with several
        // rounds has to clear it in between.
        QStringList out;
        for (const RecordedDocument& d : label->documents())
            for (const RecordedPage& p : d.pages)
                for (const QString& t : p.texts())
                    if (t != " ")
                        out << t;
        return out;
    }

    std::shared_ptr<RecordingPrinterDC> label;
};

// --- which menu ---------------------------------------------------------------------------------

TEST_F(PrintMenuTest, ButtonPrintsRemindersOnTheirTabAndPopsTheMenusElsewhere)
{
    // The reminder belongs to the patient by health number, the same one the fixture stores for
    // patient 123.
    exec("Insert Into alarms (FirstDate, AlarmDate, IncType, IncSize, HealthNum, Message) Values "
         "(#2026-12-20#, #2026-12-20#, 0, 0, '1234567890', 'Recall for blood work')");
    frmPatients& f = shown();
    f.txtRemStart->SetText(QString());
    f.tabPatient.SetTab(Page::pageReminders);
    EXPECT_FALSE(f.cmdPrintPulldown.isVisible());
    // On this tab the button prints at once. No menu may come up, and the page goes to the current
    // printer.
    f.cmdPrint_Click();
    EXPECT_TRUE(dialogs->menus().empty());
    EXPECT_TRUE(office->lastDocument().pages.at(0).texts().contains("Reminders"));

    for (int page : {int(Page::pageGeneral), int(Page::pageProfile), int(Page::pageHistory), int(Page::pageFind)}) {
        SCOPED_TRACE(page);
        f.tabPatient.SetTab(page);
        EXPECT_TRUE(f.cmdPrintPulldown.isVisible());
        dialogs->clear();
        // The cancel is queued ahead of the click, because the menu is answered while the click is
        // still being handled.
        dialogs->answerCancel();
        f.cmdPrint_Click();
        ASSERT_EQ(dialogs->menus().size(), 1u);
        const AskedMenu& menu = dialogs->menus()[0];
        // Only the Find tab has its own menu. The other three tabs share the patient menu,
        // whichever record they show.
        EXPECT_EQ(menu.items, page == Page::pageFind ? kFindMenu : kPatientMenu);
        EXPECT_TRUE(menu.alignRight);
        // The right edge 30 twips inside the pull-down button's, the top at the buttons' top.
        const QPoint at = f.mapToGlobal(QPoint(f.cmdPrintPulldown.x() + f.cmdPrintPulldown.width() - TwipsToPixels(30),
                                               f.cmdPrint.y()));
        EXPECT_EQ(QPoint(menu.x, menu.y), at);
        EXPECT_EQ(f.tabPatient.Tab(), page) << "a cancelled menu leaves the tab";
    }
}

TEST_F(PrintMenuTest, PatientItemsGreyUntilAStoredPatientIsShownBagOnlyWhenSwitchedOn)
{
    // An open window without a patient: every item is grey, and only the two separators keep their
    // enabled flag.
    frmPatients& f = open();
    f.ClearPage();
    dialogs->answerCancel();
    f.cmdPrintPulldown_Click();
    QList<bool> none(11, false);
    none[5] = none[9] = true;  // separators
    EXPECT_EQ(dialogs->menus().back().enabled, none);

    for (bool bag : {false, true}) {
        // The bag label needs both a stored patient and this option, so entry 4 is the only one
        // that differs between the rounds.
        setOption("EnableBag", bag ? "1" : "0");
        shown();
        dialogs->answerCancel();
        f.cmdPrintPulldown_Click();
        QList<bool> all(11, true);
        all[4] = bag;
        EXPECT_EQ(dialogs->menus().back().enabled, all) << bag;
    }
    // The find menu's items are always there.
    f.ClearPage();
    f.tabPatient.SetTab(Page::pageFind);
    dialogs->answerCancel();
    f.cmdPrintPulldown_Click();
    // An empty list of flags means that nothing is greyed, even though the page has just been
    // cleared.
    EXPECT_TRUE(dialogs->menus().back().enabled.isEmpty());
}

// --- the items ------------------------------------------------------------------------------------

TEST_F(PrintMenuTest, RecordItemsSwitchToTheirTabsAndPrintWhatIsShown)
{
    frmPatients& f = shown();
    // The database still has "Jane", so "Janet Roe" on the sheet proves that the print takes the
    // boxes and not the stored record.
    f.txtFields[Box::boxFName].SetText("Janet");  // unsaved
    f.tabPatient.SetTab(Page::pageHistory);
    dialogs->answer(0);
    f.cmdPrintPulldown_Click();
    EXPECT_EQ(f.tabPatient.Tab(), Page::pageGeneral);
    // The title is the second text, after "Page 1".
    EXPECT_EQ(office->lastDocument().pages.at(0).texts().value(1), "General Patient Information");
    EXPECT_TRUE(office->lastDocument().pages.at(0).texts().contains("Janet Roe"));

    // The tab changes even though nothing is printed. The last document is still the general sheet
    // from before, which shows that no new job was started.
    f.mnuPrint_Click(2);
    EXPECT_EQ(f.tabPatient.Tab(), Page::pageHistory);
    // No history: the grid is hidden and nothing is printed.
    EXPECT_EQ(office->lastDocument().pages.at(0).texts().value(1), "General Patient Information");

    f.mnuPrint_Click(1);
    EXPECT_EQ(f.tabPatient.Tab(), Page::pageProfile);
    EXPECT_TRUE(office->lastDocument().pages.at(0).texts().contains("Latex"));
    // Already on the profile: the grid is printed as it stands, not read again.
    f.gridProfile->SetTextMatrix(0, 1, "Latex and nuts");
    // The edited cell exists only in the grid, so finding it on paper shows that the click did not
    // reload the profile.
    f.mnuPrint_Click(1);
    EXPECT_TRUE(office->lastDocument().pages.at(0).texts().contains("Latex and nuts"));
    // From another tab the profile is read again.
    f.tabPatient.SetTab(Page::pageGeneral);
    // This text must be gone after the print: coming from the history tab, the click reads the
    // profile again and puts "Latex" back.
    f.gridProfile->SetTextMatrix(0, 1, "stale");
    f.tabPatient.SetTab(Page::pageHistory);
    f.mnuPrint_Click(1);
    EXPECT_TRUE(office->lastDocument().pages.at(0).texts().contains("Latex"));
    EXPECT_FALSE(IsLoaded<frmWorking>());
}

TEST_F(PrintMenuTest, BagItemSwitchesToGeneral)
{
    setOption("EnableBag", "1");
    // Sends the bag label to the label recorder, where the test looks for it.
    setOption("BagPrinter", "LabelWriter 450");
    exec("Insert Into doctors (DoctorID, FName, LName) Values ('AB', 'Ann', 'Lee')");
    frmPatients& f = shown();
    f.tabPatient.SetTab(Page::pageProfile);
    int asked = 0;
    // Stands in for the user: when the dialog is shown, it picks the doctor and confirms. If
    // another form came up, the reference cast would throw.
    SetModalFormRunner([&](Form& form) {
        auto& chooser = dynamic_cast<frmPrintBag&>(form);
        ++asked;
        chooser.cboDoc.SetText(QStringLiteral("AB"));
        chooser.Command1_Click();
    });
    f.mnuPrint_Click(4);
    // The runner refers to a local variable of this test, so it must not stay installed after the
    // test ends.
    SetModalFormRunner(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.tabPatient.Tab(), Page::pageGeneral);
    ASSERT_FALSE(label->documents().empty());
    EXPECT_TRUE(label->lastDocument().pages.at(0).texts().join(" ").contains("Roe"));
}

TEST_F(PrintMenuTest, ReferralItemFillsTheDialogsBoxesWithoutChangingTheTab)
{
    // From "number - name" only the number goes into the dialog. A typed name without a number is
    // handed over unchanged, and an empty box stays empty.
    struct Case {
        QString refDoc, expected;
    } cases[] = {{"654321 - Dr. Rob Ray", "654321"}, {"Smith", "Smith"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refDoc.toStdString());
        frmPatients& f = shown();
        f.tabPatient.SetTab(Page::pageHistory);
        f.txtFields[Box::boxRefDoc].SetText(c.refDoc);
        QString referred, patient;
        int shows = 0;
        SetModalFormRunner([&](Form& shownForm) {
            auto* referral = dynamic_cast<frmPrintReferral*>(&shownForm);
            // Inside the lambda this leaves only the lambda. The count then stays at 0, and the
            // check after the click fails as well.
            ASSERT_NE(referral, nullptr);
            ++shows;
            // The boxes are read while the dialog is still open. Closing it comes last and lets
            // the click return.
            referred = referral->txtFields[1].Text();
            patient = referral->txtFields[2].Text();
            referral->cmdClose_Click();
        });
        f.mnuPrint_Click(3);
        SetModalFormRunner(nullptr);
        EXPECT_EQ(shows, 1);
        EXPECT_EQ(referred, c.expected);
        EXPECT_EQ(patient, "123");
        // Unlike the general, profile and history items, this one leaves the window on the tab it
        // was on.
        EXPECT_EQ(f.tabPatient.Tab(), Page::pageHistory);
    }
}

TEST_F(PrintMenuTest, RefDocAddressLabelOnlyForSixLeadingDigits)
{
    frmPatients& f = shown();
    // None of these begins with six digits, as "12345" has only five. The click then does nothing
    // at all, neither a message nor a label.
    for (const char* typed : {"Smith", "12345 - short", ""}) {
        f.txtFields[Box::boxRefDoc].SetText(typed);
        f.mnuPrint_Click(10);
        EXPECT_TRUE(dialogs->asked().empty()) << typed;
    }
    EXPECT_TRUE(label->documents().empty());
    // Six digits are enough to start the lookup. The number is not stored, so a message names it
    // and no label follows.
    f.txtFields[Box::boxRefDoc].SetText("999999 - Dr. Gone");
    f.mnuPrint_Click(10);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "This referring doctor (999999)\r\nis not in the database.");
}

TEST_F(PrintMenuTest, AddressAndChartLabelsTakeTheBoxesAsShownCapitalsOnTheChartOnly)
{
    // Labels bypass the label program and go to the backup printer, where the recorder can see
    // them.
    setOption("SkipDymoSoftware", "1");
    frmPatients& f = shown();
    // The label has to show this address, although the stored one is still "9 Elm Rd".
    f.txtFields[Box::boxAddress].SetText("10 New St");  // unsaved
    for (bool caps : {false, true}) {
        SCOPED_TRACE(caps);
        gChartLabelOptions[7] = caps;
        // Leaves only this round's three labels for the counts below.
        label->clear();
        f.mnuPrint_Click(6);
        f.mnuPrint_Click(7);
        f.mnuPrint_Click(8);
        const QStringList texts = labelTexts();
        EXPECT_TRUE(texts.contains("Jane Roe")) << "the address label keeps the name as typed";
        EXPECT_TRUE(texts.contains("10 New St"));
        EXPECT_TRUE(texts.contains(caps ? "ROE, JANE" : "Roe, Jane")) << "the chart label";
        // Without capitals the chart and the name label both carry "Roe, Jane", which makes 2.
        // With them the chart label turns to "ROE, JANE" and only the name label is left.
        EXPECT_EQ(texts.count("Roe, Jane"), caps ? 1 : 2) << "the name label keeps the name as typed";
        EXPECT_TRUE(texts.contains("Nepean, ON"));
    }
    // The labels went to another printer, so the current one must have been put back afterwards.
    EXPECT_EQ(Printer().DeviceName(), "Office");
}

// --- the name label -------------------------------------------------------------------------------

TEST_F(PrintMenuTest, NameLabelThroughTheLabelProgramOncePerCopy)
{
    // With the option off and the scripted program running, the label is sent there as commands
    // instead of being drawn on a printer.
    setOption("SkipDymoSoftware", "0");
    ScriptedLabelProgram program;
    program.application = QStringLiteral("EZLABEL");
    program.running = true;
    frmPatients& f = shown();
    for (bool noId : {false, true}) {
        SCOPED_TRACE(noId);
        gChartLabelOptions[4] = noId;
        LabelCount = 3;
        program.conversation.clear();
        f.mnuPrint_Click(8);
        // The conversation for one copy. The label file is opened again for each copy, so three
        // copies repeat all three commands. A bar divides the name from the ID, and without the ID
        // it is dropped too.
        const QStringList one{"Open(" + home() + "NAME.LB8)",
                              noId ? QString("SetObjectText(Address,Roe, Jane)")
                                   : QString("SetObjectText(Address,Roe, Jane|ID: 123)"),
                              "Print"};
        EXPECT_EQ(program.commands(), one + one + one);
    }
    EXPECT_TRUE(label->documents().empty());
}

TEST_F(PrintMenuTest, NameLabelOnTheBackupPrinterGivesThePreviousPrinterBack)
{
    setOption("SkipDymoSoftware", "1");
    frmPatients& f = shown();
    // An empty size falls back to 26 points: 26 * 600 / 72 = 216.67, rounded to 217. A stored 14
    // gives 116.67, so 117. The minus sign follows the Windows rule that a negative font height
    // means the characters themselves and not the whole line cell.
    struct Case {
        bool noId;
        QString size;
        int height;  // pixels of the font at 600 dpi
    } cases[] = {{false, "", -std::lround(26 * 600 / 72.0)}, {true, "14", -std::lround(14 * 600 / 72.0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noId);
        gChartLabelOptions[4] = c.noId;
        SaveSetting(AppName(), QStringLiteral("General"), QStringLiteral("NameLabelSize"), c.size);
        LabelCount = 3;
        label->clear();
        f.mnuPrint_Click(8);
        // Each copy is a job of its own, so every document has to be landscape and carry the name.
        ASSERT_EQ(label->documents().size(), 3u);
        for (const RecordedDocument& d : label->documents()) {
            EXPECT_EQ(d.orientation, vbPRORLandscape);
            const RecordedPage& page = d.pages.at(0);
            const RecordedItem* name = page.findText("Roe, Jane");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->font.weight, 700);
            EXPECT_EQ(name->font.height, c.height);
            EXPECT_EQ(page.findText("ID: 123") != nullptr, !c.noId);
        }
        // The label changes both the printer and its orientation for a while. Afterwards the
        // office printer must be current and upright again, and a success keeps the stored backup
        // name.
        EXPECT_EQ(Printer().DeviceName(), "Office");
        EXPECT_EQ(Printer().Orientation, vbPRORPortrait);
        EXPECT_EQ(backupPrinter(), "LabelWriter 450");
    }
    // The office's next job is portrait.
    f.mnuPrint_Click(0);
    EXPECT_EQ(office->lastDocument().orientation, vbPRORPortrait);
}

TEST_F(PrintMenuTest, NameLabelOnASheetAndTheDotMatrixPrinter)
{
    const QString port = path("lpt1.out");
    // Maps the port to a file in the test's folder, so that the bytes for the dot matrix printer
    // can be read back.
    SaveSetting(AppName(), QStringLiteral("Ports"), QStringLiteral("LPT1"), port);
    gPrinterPort = QStringLiteral("LPT1");
    frmPatients& f = shown();
    for (bool noId : {false, true}) {
        SCOPED_TRACE(noId);
        gChartLabelOptions[4] = noId;
        LabelType = 2;
        f.mnuPrint_Click(8);
        const QStringList sheet = office->lastDocument().pages.at(0).texts();
        EXPECT_EQ(office->lastDocument().title, "Name label") << "what a PDF file of it is named by";
        // One sheet repeats the label 14 times, with the ID under the name unless it is switched
        // off.
        EXPECT_EQ(sheet.count("Roe, Jane"), 14);
        EXPECT_EQ(sheet.count("ID: 123"), noId ? 0 : 14);
        LabelType = 1;
        // Removes the previous round's output, which would otherwise still contain the ID when the
        // second round expects none.
        QFile::remove(port);
        f.mnuPrint_Click(8);
        QFile out(port);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const QByteArray bytes = out.readAll();
        // Name, caption and number are searched for separately, so the test does not require them
        // to follow each other directly in the byte stream.
        EXPECT_TRUE(bytes.contains("Roe"));
        EXPECT_EQ(bytes.contains("ID: "), !noId);
        EXPECT_EQ(bytes.contains("123"), !noId);
    }
}

// --- failures ---------------------------------------------------------------------------------------

TEST_F(PrintMenuTest, OnlyABackupLabelFailureForgetsTheBackupPrinter)
{
    frmPatients& f = shown();
    f.tabPatient.SetTab(Page::pageProfile);
    // A printer that fails half-way through the profile.
    PrinterSetupDC = std::make_shared<TextFailingPrinterDC>(office, QStringLiteral("Latex"));
    f.mnuPrint_Click(1);
    ASSERT_EQ(errors.reports.size(), 1u);
    // The window catches the error and reports it once, here without details. The list prints, by
    // contrast, add a text of their own.
    EXPECT_TRUE(errors.last().details.isEmpty());
    EXPECT_TRUE(office->lastDocument().aborted);
    EXPECT_FALSE(IsLoaded<frmWorking>());
    // A profile has nothing to do with labels, so its failure must leave the backup setting alone.
    EXPECT_EQ(backupPrinter(), "LabelWriter 450");
    // The next step again expects exactly one report, so this one has to be taken away first.
    errors.clear();

    // A name label size that is no number fails on the backup printer.
    setOption("SkipDymoSoftware", "1");
    SaveSetting(AppName(), QStringLiteral("General"), QStringLiteral("NameLabelSize"), QStringLiteral("big"));
    f.mnuPrint_Click(8);
    ASSERT_EQ(errors.reports.size(), 1u);
    // After a failure on the backup printer its name is emptied, so a printer that does not work
    // is not used again without asking. The office printer is current again even though the label
    // broke off.
    EXPECT_EQ(backupPrinter(), "");
    EXPECT_EQ(Printer().DeviceName(), "Office");
    errors.clear();

    // The chart label's failure on the backup printer does the same.
    install({InstalledPrinter(QStringLiteral("Office"), office),
             InstalledPrinter(QStringLiteral("LabelWriter 450"),
                              std::make_shared<TextFailingPrinterDC>(label, QStringLiteral("P.ID")))});
    // The failure before has emptied the setting. Without storing it again, the chart label would
    // have no backup printer to fail on.
    SaveSetting(AppName(), QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"),
                QStringLiteral("LabelWriter 450"));
    f.mnuPrint_Click(7);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(backupPrinter(), "");
    EXPECT_EQ(Printer().DeviceName(), "Office");
    errors.clear();
}

TEST_F(PrintMenuTest, NameLabelsAskForTheBackupPrinterOnceAJob)
{
    setOption("SkipDymoSoftware", "1");
    // With no printer stored, the first label has to ask for one.
    SaveSetting(AppName(), QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"), QString());
    frmPatients& f = shown();
    LabelCount = 3;
    {
        BackupPrinterWindow window;
        // A cancel ends the whole job: the window comes up once for the three copies and nothing
        // is printed.
        window.cancel();
        f.mnuPrint_Click(8);
        EXPECT_EQ(window.shown, 1);
    }
    EXPECT_TRUE(label->documents().empty());
    {
        BackupPrinterWindow window;
        window.choose(QStringLiteral("LabelWriter 450"));
        // The choice is stored and used for all three copies, so the window again appears only
        // once.
        f.mnuPrint_Click(8);
        EXPECT_EQ(window.shown, 1);
    }
    EXPECT_EQ(label->documents().size(), 3u);
    EXPECT_EQ(backupPrinter(), "LabelWriter 450");
}

}  // namespace
