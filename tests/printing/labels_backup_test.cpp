// Labels on the backup label printer: the choice of that printer in its
// window, the default where no label program can exist, one warning a job,
// and the office's next job printed as the office's, not as the label's.
#include "printing/AddressLabels.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrintLabelText.h"
#include "printing/modPrintNew.h"
#include "tests/printing/BackupPrinterWindow.h"
#include "tests/printing/labels_fixture.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedLabelProgram.h"

#include <functional>

namespace {

// Prints labels on a scripted label printer and checks what is left behind for the office printer.
// The three static helpers each print one kind of label and take no arguments, so tests can put
// them in tables of std::function and run the same checks on each kind.
class BackupLabelTest : public LabelTest {
protected:
    void SetUp() override
    {
        LabelTest::SetUp();
        openDatabase({"Create Table patients (PatientID Long, FName Text(30), LName Text(30), Address Text(50), "
                      "City Text(30), Province Text(2), PostalCode Text(10))",
                      "Insert Into patients Values (1, 'Ann', 'Smith', '12 Main St', 'Toronto', 'ON', 'M5V 1A1')"});
        // These layout fonts are globals that outlive a test, so they are put back to their
        // defaults before each one, as are the switches.
        LayBodyFont = LayoutFontObject();
        LayHeaderFont = LayoutFontObject();
        setSwitches({});
    }

    static void chartLabel()
    {
        // Set on each call because the global is shared: the job "sheet of 14" below leaves it at
        // 2, and the next chart label would otherwise be printed as a sheet.
        LabelType = 0;
        PrintPatientLabel(QStringLiteral("1234"), QStringLiteral("1234567890 AB"), QStringLiteral("Ann"),
                          QStringLiteral("Smith"), QStringLiteral("1980/5/17"), QStringLiteral("F"),
                          QStringLiteral("12 Main St"), QStringLiteral("Toronto"), QStringLiteral("ON"),
                          QStringLiteral("M5V 1A1"), QStringLiteral("Canada"), QStringLiteral("416-555-1234"),
                          QStringLiteral("905-555-9876"), QStringLiteral("123456"), QStringLiteral("654321"));
    }
    static void addressLabel()
    {
        // The envelope job leaves this global at 2, so the helper has to select the single label
        // again.
        gAddressLabelType = 0;
        PrintAddressLabel(QStringLiteral("Ann Smith"), QStringLiteral("12 Main St"), QString(),
                          QStringLiteral("Toronto, ON"), QStringLiteral("M5V 1A1"), QStringLiteral("Canada"));
    }
    static void appointmentLabel()
    {
        LabelType = 0;
        PrintAppointmentLabel(QStringLiteral("Jane Lane"), QString(), QStringLiteral("Toronto"), QStringLiteral("ON"),
                              QString(), QString(), QString(), QStringLiteral("Ann Smith"), QString(),
                              QStringLiteral("2024/03/05"), QStringLiteral("9:30 AM"), QStringLiteral("15"), QString());
    }

    // The office's own layout: letter, portrait, 600 dpi, so the report
    // engine's printable area is 4260 by 5760 pixels inside its margins.
    void expectOfficePortrait(const char* job) const
    {
        // Names the job in failures. An ASSERT inside this helper returns from the helper alone;
        // the calling test carries on with its next statement.
        SCOPED_TRACE(job);
        EXPECT_EQ(office->orientation(), vbPRORPortrait);
        // Letter paper at 600 dpi is 8.5 * 600 = 5100 by 11 * 600 = 6600 pixels. A printer left in
        // landscape by a label would have the two exchanged.
        EXPECT_EQ(office->metrics().horzRes, 5100);
        EXPECT_EQ(office->metrics().vertRes, 6600);
        ASSERT_FALSE(office->documents().empty());
        EXPECT_TRUE(office->lastDocument().ended);
        EXPECT_EQ(office->lastDocument().orientation, vbPRORPortrait);
    }
};

// Runs each of three label kinds before each of four office jobs, twelve pairs in all. A label is
// landscape on another device, so page size, orientation or font that stayed behind would show in
// the job that follows.
TEST_F(BackupLabelTest, OfficeJobsAfterEachLabelKindKeepTheOfficesPageAndOrientation)
{
    setOption(QStringLiteral("Options"), QStringLiteral("SkipDymoSoftware"), QStringLiteral("1"));
    setOption(QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"), QStringLiteral("LabelWriter 450"));
    const struct {
        const char* name;
        std::function<void()> print;
    } labels[] = {{"chart label", chartLabel}, {"address label", addressLabel}, {"appointment label", appointmentLabel}};

    const struct {
        const char* name;
        std::function<void()> print;
        // Run after the job to read the page size it worked with. The first three jobs use the
        // report engine's area inside its margins, 4260 by 5760; the sheet of 14 uses the layout's
        // full page of 5100 by 6600.
        std::function<void()> check;
    } jobs[] = {
        {"mailing labels", [] { PrintMailingLabels(QStringLiteral("Select * From patients")); },
         [] { EXPECT_EQ(PrnWidth, 4260); EXPECT_EQ(PrnHeight, 5760); }},
        {"envelope",
         [] {
             gAddressLabelType = 2;
             PrintAddressLabel("Ann Smith", "12 Main St", "", "Toronto, ON", "M5V 1A1", "");
         },
         [] { EXPECT_EQ(PrnWidth, 4260); EXPECT_EQ(PrnHeight, 5760); }},
        {"report",
         [] {
             BeginPrint(QStringLiteral("List"));
             PrintText(QStringLiteral("A report line"));
             EndPrint();
         },
         [] { EXPECT_EQ(PrnWidth, 4260); EXPECT_EQ(PrnHeight, 5760); }},
        {"sheet of 14",
         [] {
             LabelType = 2;
             PrintPatientLabel("1", "", "Ann", "Smith", "", "", "", "", "", "", "", "", "", "", "");
         },
         [] { EXPECT_EQ(LayPageWidth, 5100); EXPECT_EQ(LayPageHeight, 6600); }},
    };

    for (const auto& label : labels) {
        for (const auto& job : jobs) {
            SCOPED_TRACE(std::string(label.name) + ", then " + job.name);
            // Both printers forget their documents, so that the count of one label below belongs
            // to this pair alone.
            office->clear();
            labelPrinter->clear();
            // Values unlike what a label would be expected to leave behind, so that the checks
            // after the label can tell a restored font from a changed one.
            Printer().FontName = QStringLiteral("Courier New");
            Printer().FontSize = 9;
            Printer().FontBold = false;

            label.print();
            ASSERT_EQ(labelPrinter->documents().size(), 1u);
            EXPECT_TRUE(labelPrinter->lastDocument().ended);
            EXPECT_EQ(labelPrinter->lastDocument().orientation, vbPRORLandscape);
            // The printer object is the office's again, as it was.
            EXPECT_EQ(Printer().DeviceName(), "Office Laser");
            EXPECT_EQ(Printer().Orientation, vbPRORPortrait);
            EXPECT_EQ(Printer().FontName, "Courier New");
            EXPECT_EQ(Printer().FontSize, 9);
            // The document was recorded as landscape, yet the label printer itself must be back in
            // portrait once the job has ended.
            EXPECT_EQ(labelPrinter->orientation(), vbPRORPortrait);

            job.print();
            expectOfficePortrait(job.name);
            job.check();
        }
    }
}

TEST_F(BackupLabelTest, LabelPrinterThatFailsStillGivesTheOfficePrinterBack)
{
    // Released first on purpose: assigning directly would build the new list before destroying the
    // old one, and the old one's clean-up would then run last.
    installed.reset();
    installed = std::make_unique<ScopedInstalledPrinters>(
        std::vector<InstalledPrinter>{InstalledPrinter(QStringLiteral("Office Laser"), office),
                                      InstalledPrinter(QStringLiteral("LabelWriter 450"), [] { return PrinterDCHandle(); })},
        0);
    setOption(QStringLiteral("Options"), QStringLiteral("SkipDymoSoftware"), QStringLiteral("1"));
    setOption(QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"), QStringLiteral("LabelWriter 450"));

    // The chart label leaves its failure to its caller, the address label reports it.
    EXPECT_THROW(chartLabel(), AppError);
    // The printer has to be given back on the way out of an exception as well, not just after a
    // label that printed.
    EXPECT_EQ(Printer().DeviceName(), "Office Laser");
    EXPECT_EQ(Printer().Orientation, vbPRORPortrait);
    {
        // Kept in a block of its own so that the recorder is gone before the mailing labels are
        // printed. The address label handles the error itself, which shows as one report and no
        // exception.
        ErrorRecorder errors;
        addressLabel();
        ASSERT_EQ(errors.reports.size(), 1u);
        EXPECT_EQ(errors.last().number, 20526);
    }
    EXPECT_EQ(Printer().DeviceName(), "Office Laser");
    EXPECT_EQ(Printer().Orientation, vbPRORPortrait);

    PrintMailingLabels(QStringLiteral("Select * From patients"));
    expectOfficePortrait("mailing labels");
}

TEST_F(BackupLabelTest, WithoutALabelProgramLabelsGoToTheBackupPrinterWithoutAWarning)
{
    // No label program can exist here (the platform's own back-end), and the
    // office never said whether to use one.
    ScriptedDialogs dialogs;   // no warning, no input box
    BackupPrinterWindow window;
    window.choose(QStringLiteral("LabelWriter 450"));
    // Three copies make three documents but a single question, since the answer is stored at once
    // and found again by the later copies.
    LabelCount = 3;
    chartLabel();
    EXPECT_EQ(window.shown, 1) << "asked once, then remembered";
    EXPECT_EQ(labelPrinter->documents().size(), 3u);
    // The option was unset, so the job stores the default it settled on. Compare the test with a
    // stored "0", where the existing value is left alone.
    EXPECT_EQ(setting(QStringLiteral("Options"), QStringLiteral("SkipDymoSoftware")), "1");
    EXPECT_EQ(setting(QStringLiteral("General"), QStringLiteral("BackupDymoPrinter")), "LabelWriter 450");
    // The office did not choose the program's absence by hand: the label reads as when skipped.
    EXPECT_TRUE(labelPrinter->lastDocument().pages.at(0).texts().contains(QStringLiteral("DOB: 1980-05-17 Sex: F")));

    labelPrinter->clear();
    // Back to one copy; with three, each label below would add three documents and the indexes 0
    // and 1 would both be appointment labels.
    LabelCount = 1;
    appointmentLabel();
    addressLabel();
    ASSERT_EQ(labelPrinter->documents().size(), 2u);
    EXPECT_EQ(labelPrinter->documents()[0].pages.at(0).texts(),
              QStringList({"Jane Lane", "Toronto", "ON", "Ann Smith", "2024/03/05", "9:30 AM", "15"}));
    EXPECT_EQ(labelPrinter->documents()[1].pages.at(0).texts(),
              QStringList({"Ann Smith", "12 Main St", "Toronto, ON", "M5V 1A1"}));
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(Printer().DeviceName(), "Office Laser");
}

// The options dialog saved with its box unticked stores "0"; where no label
// program can exist that still asks for no program: no warning, the backup
// label printer asked for once and remembered for every kind.
TEST_F(BackupLabelTest, StoredUseOfTheLabelProgramIsNoWarningWhereNoneCanExist)
{
    setOption(QStringLiteral("Options"), QStringLiteral("SkipDymoSoftware"), QStringLiteral("0"));
    ScriptedDialogs dialogs;
    BackupPrinterWindow window;
    window.choose(QStringLiteral("LabelWriter 450"));
    chartLabel();
    addressLabel();
    appointmentLabel();
    // One question serves three kinds of label, because they share the stored printer name.
    EXPECT_EQ(window.shown, 1);
    EXPECT_TRUE(dialogs.asked().empty()) << dialogs.messages().join(" | ").toStdString();
    ASSERT_EQ(labelPrinter->documents().size(), 3u);
    EXPECT_EQ(labelPrinter->documents()[0].title, "Chart label");
    EXPECT_EQ(labelPrinter->documents()[1].title, "Address label");
    EXPECT_EQ(labelPrinter->documents()[2].title, "Appointment label");
    EXPECT_EQ(setting(QStringLiteral("Options"), QStringLiteral("SkipDymoSoftware")), "0") << "the office's choice stays";
    EXPECT_TRUE(labelPrinter->documents()[0].pages.at(0).texts().contains(QStringLiteral("DOB: 1980-05-17 Sex: F")));
}

TEST_F(BackupLabelTest, InstalledLabelProgramIsStillTheDefault)
{
    // A running program and no stored option: the label goes to the program, the backup printer
    // stays unused, and the option is still unset afterwards, so the default is worked out again
    // next time.
    ScriptedLabelProgram program;
    program.application = QStringLiteral("EZLABEL");
    program.running = true;
    addressLabel();
    EXPECT_EQ(program.commands().value(0), "Open(" + home() + "ADDRESS.LB0)");
    EXPECT_TRUE(labelPrinter->documents().empty());
    EXPECT_EQ(setting(QStringLiteral("Options"), QStringLiteral("SkipDymoSoftware")), "<none>") << "nothing decided for the office";
}

TEST_F(BackupLabelTest, LabelProgramThatCannotBeFoundWarnsOnceAJob)
{
    setOption(QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"), QStringLiteral("LabelWriter 450"));
    ScriptedLabelProgram program;
    program.startable = false;
    LabelCount = 3;
    const struct {
        const char* name;
        std::function<void()> print;
    } kinds[] = {{"chart label", chartLabel}, {"address label", addressLabel}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        labelPrinter->clear();
        program.conversation.clear();
        // Created anew for each kind, so that the count of one warning is a count per job and not
        // for the whole test.
        ScriptedDialogs dialogs;
        kind.print();
        EXPECT_EQ(dialogs.messages().size(), 1) << "one warning for the three copies";
        EXPECT_TRUE(dialogs.messages().value(0).contains(QLatin1String("could not find your Label Printer")));
        // The attempt to launch is also made once per job. Its failure is remembered for the
        // remaining copies, which go straight to the backup printer.
        EXPECT_EQ(program.conversation.filter(QStringLiteral("Launch")).size(), 1);
        EXPECT_EQ(labelPrinter->documents().size(), 3u);
    }
    // A failed template keeps its own separator on every copy.
    labelPrinter->clear();
    ScriptedDialogs dialogs;
    // LabelCount is still 3, so this covers the later copies too. The separator here is three
    // spaces, against the single space of a label printed with the program skipped; a copy that
    // took the skipped path would show it.
    chartLabel();
    for (const RecordedDocument& doc : labelPrinter->documents())
        EXPECT_TRUE(doc.pages.at(0).texts().contains(QStringLiteral("DOB: 1980-05-17   Sex: F")));
}

TEST_F(BackupLabelTest, CancelledChoiceOfTheBackupPrinterPrintsNoLabelOfTheJob)
{
    // The program is skipped but no backup printer is stored, so the job has to ask for one.
    setOption(QStringLiteral("Options"), QStringLiteral("SkipDymoSoftware"), QStringLiteral("1"));
    LabelCount = 2;
    const struct {
        const char* name;
        std::function<void()> print;
    } kinds[] = {{"chart label", chartLabel}, {"address label", addressLabel}, {"appointment label", appointmentLabel}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // A cancelled choice is not stored, so the next kind asks again and needs its own window
        // with its own count.
        BackupPrinterWindow window;
        window.cancel();   // asked once, not once a copy
        kind.print();
        EXPECT_EQ(window.shown, 1);
        // Cancelling ends the job: the second copy neither asks nor prints, and the label does not
        // fall back to the office printer.
        EXPECT_TRUE(labelPrinter->documents().empty());
        EXPECT_TRUE(office->documents().empty());
        EXPECT_EQ(Printer().DeviceName(), "Office Laser");
    }
}

}  // namespace
