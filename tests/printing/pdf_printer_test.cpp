// The program's own PDF printer: listed after the system's printers and the
// default without them, one new file a job named by its title and time, the
// word after the job, the folder chosen in the print setup, and a report
// printed on a machine with no print server at all.
#include "core/modSettings.h"
#include "platform/Process.h"
#include "printing/PdfPrinter.h"
#include "printing/frmPrintSetup.h"
#include "printing/modPrint.h"
#include "tests/support/FileMode.h"
#include "tests/support/FakeProcesses.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Waits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

// Gives each test a clean print engine on a known locale. The printer handles, the engine's flags
// and Qt's default locale are global, so whatever a test changes here would otherwise reach the
// next one.
class PdfPrinterTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        SetSettingsAppName();
        // A default-constructed QLocale is a copy of the current default, kept so that TearDown
        // can put it back. The tests then run as English Canada, which makes Letter the expected
        // paper whatever the machine's own locale is.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        PrnDC.reset();
        PrinterSetupDC.reset();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves its test at once, possibly with a document still open. Such a job
        // is aborted while PrnDC still holds the printer; after the reset below there would be
        // nothing left to abort it through.
        if (PrnDC && PrnDC->inDocument())
            AbortPrint();
        PrnDC.reset();
        PrinterSetupDC.reset();
        PrnPageNumbers = PrnHeaderOnEachPage = false;
        // Ends the faked printer list before the base class takes its own environment down.
        none.reset();
        QLocale::setDefault(m_locale);
        ProgramFolderTest::TearDown();
    }

    // No print server: the system lists no printer at all.
    void withoutSystemPrinters()
    {
        // Reset first, then make: a plain assignment would build the new list before destroying
        // the old one, and the old one's destructor would then run on top of the new list.
        none.reset();
        none = std::make_unique<ScopedInstalledPrinters>(std::vector<InstalledPrinter>{}, -1);
        InstallPdfPrinter();
    }
    // Sorted by name, so files with the same title come out in the order of their time stamps. A
    // folder that does not exist gives an empty list.
    QStringList pdfFiles(const QString& folder) const
    {
        return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }
    // A program that did not start and one that failed both give an empty string, so a missing
    // tool shows up as a failed expectation in the caller.
    static QString Run(const QString& program, const QStringList& args)
    {
        const ProcessResult r = Processes().run(program, args, kGenerousWaitMs);
        return r.started && r.exitCode == 0 ? QString::fromUtf8(r.output) : QString();
    }
    // Reads the number out of pdfinfo's "Pages:" line. Without such a line the answer is -1, which
    // cannot equal a real page count.
    static int PageCount(const QString& file)
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(Run(QStringLiteral("pdfinfo"), {file}));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // A report of `rows` rows on the print setup's printer.
    static void PrintReport(const QString& title, int rows)
    {
        // Set for each report, because EndPrint empties PrnDC. When no print setup was made this
        // is null, and BeginPrint falls back to the current printer.
        PrnDC = PrinterSetupDC;
        PrnPageNumbers = PrnHeaderOnEachPage = true;
        BeginPrint(QString());
        // The job itself was begun without a name, yet the tests expect files named by this title,
        // so the printer cannot settle the file name at BeginPrint. The title has to be there
        // before the first row, which opens the page that shows it.
        PrnTitle = title;
        AddColumn(QStringLiteral("Account"), 200, 0);
        AddColumn(QStringLiteral("Date"), 200, 1);
        // The tab parts the two cells. Account numbers count up from 10000000, so the last of 130
        // rows reads 10000129, and a test can look for it to know that the end was printed.
        for (int i = 0; i < rows; ++i)
            PrintRow(QStringLiteral("%1\t2024-01-15").arg(10000000 + i));
        EndPrint();
    }

    // Kept in the fixture so that the empty list lasts beyond withoutSystemPrinters, until the
    // test or TearDown drops it.
    std::unique_ptr<ScopedInstalledPrinters> none;

private:
    QLocale m_locale;
};

TEST_F(PdfPrinterTest, ListedAfterTheSystemsPrintersAndTheDefaultOnlyWithoutThem)
{
    auto office = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Office Laser"));
    {
        // The second argument is the index of the default printer: 0 is the office printer here,
        // and -1 elsewhere means there is none.
        ScopedInstalledPrinters system({InstalledPrinter(QStringLiteral("Office Laser"), office)}, 0);
        InstallPdfPrinter();
        EXPECT_EQ(PrinterDeviceNames(), (QStringList{"Office Laser", kPdfPrinterName}));
        EXPECT_EQ(DefaultPrinterName(), "Office Laser");
        EXPECT_EQ(Printer().DeviceName(), "Office Laser");
        // Written in lower case to show that printers are found by name without regard to case.
        ASSERT_TRUE(SetPrinterByName(QStringLiteral("corvantile pdf")));
        EXPECT_EQ(Printer().DeviceName(), kPdfPrinterName);
    }
    // The block above has ended, so its printer list is gone before the empty one is put in place;
    // the two must not overlap.
    withoutSystemPrinters();
    EXPECT_EQ(PrinterDeviceNames(), QStringList{kPdfPrinterName});
    EXPECT_EQ(DefaultPrinterName(), kPdfPrinterName);
    EXPECT_EQ(Printer().DeviceName(), kPdfPrinterName);
    EXPECT_EQ(Printer().hDC()->deviceName(), kPdfPrinterName) << "no 'No printers are installed.' any more";

    // Installed after a print found no printer at all, it becomes the current one.
    SetProgramPrinters({});
    none.reset();
    none = std::make_unique<ScopedInstalledPrinters>(std::vector<InstalledPrinter>{}, -1);
    // The question itself matters: Printer() is looked up while the list is empty, so the program
    // has already met "no printer" when the PDF printer is installed, and the install has to
    // replace that answer.
    EXPECT_FALSE(Printer().isInstalled());
    InstallPdfPrinter();
    EXPECT_EQ(Printer().DeviceName(), kPdfPrinterName);
}

TEST_F(PdfPrinterTest, FileNamesKeepTheTitleReadableAndNeverReplaceAFile)
{
    const QDateTime when(QDate(2024, 1, 15), QTime(9, 5, 7));
    const QString folder = path(QStringLiteral("out"));
    // Slashes, backslashes, colons and bars become hyphens, the other characters a file name
    // should not hold give way to blanks, and runs of blanks shrink to one. Dots and hyphens at
    // the front go too, so "../../etc/passwd" becomes "etc-passwd" and cannot climb out of the
    // folder. A title with nothing left is called "Document".
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"Pending claims as of 2024/01/15", "Pending claims as of 2024-01-15 2024-01-15 09.05.07.pdf"},
        {"Claims for: \"A\" <B> * ? | C\\D", "Claims for- A B - C-D 2024-01-15 09.05.07.pdf"},
        {"../../etc/passwd", "etc-passwd 2024-01-15 09.05.07.pdf"},
        {"Two\r\nlines\tand  blanks", "Two lines and blanks 2024-01-15 09.05.07.pdf"},
        {"", "Document 2024-01-15 09.05.07.pdf"},
        {"...", "Document 2024-01-15 09.05.07.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(NewPdfFilePath(folder, QString::fromUtf8(c.title), when), folder + u'/' + QString::fromUtf8(c.name));
    }
    // The title is cut to 100 characters; a blank and the 19 characters of "2024-01-15 09.05.07"
    // make the other 20. completeBaseName drops just the last suffix, whereas baseName would stop
    // at the first dot of the time.
    EXPECT_EQ(QFileInfo(NewPdfFilePath(folder, QString(200, u'x'), when)).completeBaseName().size(), 100 + 20);

    QDir().mkpath(folder);
    // With the plain name and "(2)" both taken, the search has to go on to "(3)", not stop after
    // one try.
    writeFile(QStringLiteral("out/Day sheet 2024-01-15 09.05.07.pdf"), "one");
    writeFile(QStringLiteral("out/Day sheet 2024-01-15 09.05.07 (2).pdf"), "two");
    EXPECT_EQ(NewPdfFilePath(folder, QStringLiteral("Day sheet"), when), folder + "/Day sheet 2024-01-15 09.05.07 (3).pdf");

    // The engine puts its own prefix before each job name. It is taken off again; a job with
    // nothing after it falls back to the program's name, and a name without the prefix stays as it
    // is.
    EXPECT_EQ(PdfFileBaseName(QStringLiteral("Corvantile Print Engine ")), "Corvantile");
    EXPECT_EQ(PdfFileBaseName(QStringLiteral("Corvantile Print Engine Patients")), "Patients");
    EXPECT_EQ(PdfFileBaseName(QStringLiteral("Chart label")), "Chart label");
}

TEST_F(PdfPrinterTest, PaperSizeFollowsTheLocale)
{
    // French appears with both papers, so it is the country and not the language that decides.
    const struct {
        QLocale locale;
        QPageSize::PageSizeId paper;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::Canada), QPageSize::Letter},
        {QLocale(QLocale::French, QLocale::Canada), QPageSize::Letter},
        {QLocale(QLocale::English, QLocale::UnitedStates), QPageSize::Letter},
        {QLocale(QLocale::Spanish, QLocale::Mexico), QPageSize::Letter},
        {QLocale::c(), QPageSize::Letter},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QPageSize::A4},
        {QLocale(QLocale::French, QLocale::France), QPageSize::A4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(LocalePaperSize(c.locale).id(), c.paper);
    }
    // The printer takes the locale's paper for each job.
    withoutSystemPrinters();
    PrinterDCHandle dc = Printer().hDC();
    // 8.5 inches x 600 = 5100 pixels. The quarter inch is 150 pixels on either side, which leaves
    // 4800 to print on.
    EXPECT_EQ(dc->metrics().physicalWidth, 5100) << "Letter at 600 dpi";
    EXPECT_EQ(dc->metrics().physicalOffsetX, 150) << "a printer's quarter inch it cannot print on";
    EXPECT_EQ(dc->metrics().horzRes, 5100 - 300);
    // The handle was taken under the Canadian locale. Its new width after startDoc shows that the
    // paper is chosen anew when a job starts, not once when the printer is made.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    dc->startDoc(QStringLiteral("A4"));
    // 595 / 72 x 600 = 4958.3. Working from the exact 210 mm would give 4961 instead.
    EXPECT_EQ(dc->metrics().physicalWidth, 4958) << "A4 (595 points) at 600 dpi";
    // TearDown looks after PrnDC alone, and this job runs on a handle of its own, so the test has
    // to end it itself.
    dc->abortDoc();
}

TEST_F(PdfPrinterTest, EachJobIsANewFileInTheUsersDocumentsAndTheUserIsToldWhere)
{
    withoutSystemPrinters();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Corvantile";
    // An ASSERT, so that the test stops here and does not go on to print into somebody's real
    // documents folder.
    ASSERT_EQ(folder, home() + "Documents/Corvantile") << "each test has documents of its own";
    EXPECT_EQ(PdfPrinterFolder(), folder);

    FakeProcesses processes;
    {
        ScriptedDialogs dialogs;
        // Answers are used up in order: No for the first report's question, Yes for the second's.
        dialogs.answer(vbNo).answer(vbYes);
        PrintReport(QStringLiteral("Pending claims as of 2024/01/15"), 3);
        // The test clock counts milliseconds, so the second file is stamped 09.00.02 where the
        // first had 09.00.00.
        clock().advance(2000);
        PrintReport(QStringLiteral("Pending claims as of 2024/01/15"), 3);
        const QStringList files = pdfFiles(folder);
        // Stops the test when a file is missing, because files[0] and files[1] are read below.
        ASSERT_EQ(files, (QStringList{"Pending claims as of 2024-01-15 2024-01-15 09.00.00.pdf",
                                      "Pending claims as of 2024-01-15 2024-01-15 09.00.02.pdf"}));
        ASSERT_EQ(dialogs.asked().size(), 2u);
        const AskedDialog& told = dialogs.asked()[0];
        EXPECT_EQ(told.title, kPdfPrinterName);
        EXPECT_EQ(told.flags, vbQuestion | vbYesNo);
        EXPECT_TRUE(told.text.contains(folder + u'/' + files[0])) << told.text.toStdString();
        EXPECT_TRUE(told.text.endsWith(QLatin1String("Open it now?")));
        // Yes opens the second with the desktop's viewer, No opened nothing.
        ASSERT_EQ(processes.calls.size(), 1u);
        EXPECT_EQ(processes.calls[0].kind, "open");
        EXPECT_EQ(processes.calls[0].program, folder + u'/' + files[1]);
    }
    {
        // The same title in the same second takes the next name.
        ScriptedDialogs dialogs;
        dialogs.answer(vbNo);
        // The clock has not moved since the second report, so the stamp 09.00.02 is already taken.
        PrintReport(QStringLiteral("Pending claims as of 2024/01/15"), 1);
        EXPECT_TRUE(pdfFiles(folder).contains("Pending claims as of 2024-01-15 2024-01-15 09.00.02 (2).pdf"));
    }
    {
        // A desktop without a viewer says so.
        ScriptedDialogs dialogs;
        dialogs.answer(vbYes);
        processes.openResult = false;
        PrintReport(QStringLiteral("Monthly"), 1);
        // The question comes first, then the notice that opening failed.
        ASSERT_EQ(dialogs.messages().size(), 2);
        EXPECT_TRUE(dialogs.messages()[1].startsWith(QLatin1String("No program of this desktop opened the PDF file")));
    }
}

TEST_F(PdfPrinterTest, JobsWithoutPagesOrThrownAwayLeaveNoFileAndNoWord)
{
    withoutSystemPrinters();
    // With no answer scripted and asked() checked at the end, a question about a file that was
    // never made would be noticed.
    ScriptedDialogs dialogs;   // nothing to answer
    PrnDC = Printer().hDC();
    BeginPrint(QStringLiteral("Empty"));
    EndPrint();
    PrnDC = Printer().hDC();
    BeginPrint(QStringLiteral("Failed"));
    PrnTitle = QStringLiteral("Half a report");
    // Opens a page and draws on it, so that AbortPrint has real output to throw away; the job
    // above never got as far as a page.
    PrintText(QStringLiteral("first page"));
    AbortPrint();
    EXPECT_TRUE(pdfFiles(PdfPrinterFolder()).isEmpty());
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(PdfPrinterTest, AFolderThatCannotBeWrittenIsToldAndLeavesNothing)
{
    withoutSystemPrinters();
    // A plain file in the folder's place makes creating "blocked/pdf" fail for any user.
    // Permission bits would not stop a test that runs as root.
    writeFile(QStringLiteral("blocked"), "a file where the folder should be");
    SetPdfPrinterFolder(path(QStringLiteral("blocked/pdf")));
    ScriptedDialogs dialogs;
    PrintReport(QStringLiteral("Day sheet"), 2);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QLatin1String("The PDF file could not be written:")));
    EXPECT_EQ(dialogs.last().icon(), vbExclamation);
    // -1 is the position BeginPrint sets before the first page, so finding it here means no page
    // is left open.
    EXPECT_EQ(PrnY, -1) << "the engine ended its job all the same";
}

TEST_F(PdfPrinterTest, ItsFilesAndTheFoldersMadeForThemAreTheUsersAloneAndAnOfficesFolderKeepsItsMode)
{
    withoutSystemPrinters();
    // The usual umask: a file made without care would be readable by all.
    const UmaskGuard mask;
    const auto modeOf = FileModeOf;
    struct Case {
        const char* name;
        QString folder;
        int madeMode;  // the folder's mode before the job; 0: made by it
    };
    // The order counts: SetPdfPrinterFolder stays in force once called, so the case that uses the
    // default folder has to run first.
    const Case cases[] = {
        {"the documents folder", home() + "Documents/Corvantile", 0},
        {"a folder the office shares", path("shared/pdf"), 0750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shared folder is there before the job, and chmod gives it its exact mode, since what
        // mkpath makes depends on the umask. The job must leave 0750 alone, while folders it makes
        // itself get 0700.
        if (c.madeMode) {
            QDir().mkpath(c.folder);
            ::chmod(QFile::encodeName(c.folder).constData(), mode_t(c.madeMode));
            SetPdfPrinterFolder(c.folder);
        }
        ScriptedDialogs dialogs;
        dialogs.answer(vbNo);
        PrintReport(QStringLiteral("Pending claims"), 2);
        const QStringList files = pdfFiles(c.folder);
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(modeOf(c.folder + u'/' + files[0]), 0600);
        EXPECT_EQ(modeOf(c.folder), c.madeMode ? c.madeMode : 0700);
        if (!c.madeMode) {
            EXPECT_EQ(modeOf(home() + "Documents"), 0700) << "every folder made for it";
        }
    }
}

TEST_F(PdfPrinterTest, PrintSetupOffersItAndAsksForItsFolder)
{
    auto office = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Office Laser"));
    ScopedInstalledPrinters system({InstalledPrinter(QStringLiteral("Office Laser"), office)}, 0);
    InstallPdfPrinter();
    frmPrintSetup setup;
    setup.Load();
    ScriptedDialogs dialogs;
    // Choosing the PDF printer leads to a second question, for the folder, and that one is
    // cancelled.
    dialogs.answerText(kPdfPrinterName).answerCancel();
    setup.cmdPrintSetup.click();
    EXPECT_EQ(dialogs.asked()[0].choices, (QStringList{"Office Laser", kPdfPrinterName}));
    EXPECT_EQ(dialogs.asked()[1].kind, "folder");
    EXPECT_EQ(dialogs.asked()[1].defaultText, DefaultPdfPrinterFolder());
    ASSERT_TRUE(PrinterSetupDC);
    EXPECT_EQ(PrinterSetupDC->deviceName(), kPdfPrinterName) << "a cancelled folder keeps the printer chosen";
    EXPECT_EQ(PdfPrinterFolder(), DefaultPdfPrinterFolder());

    const QString chosen = path(QStringLiteral("Office PDFs"));
    // The folder does not exist yet; the report below has to make it.
    dialogs.answerText(kPdfPrinterName).answerText(chosen);
    setup.cmdPrintSetup.click();
    EXPECT_EQ(GetSetting(AppName(), QStringLiteral("Print"), QStringLiteral("PdfFolder")), chosen);
    dialogs.answer(vbNo);
    PrintReport(QStringLiteral("Referring Doctor List"), 2);
    EXPECT_EQ(pdfFiles(chosen), QStringList{"Referring Doctor List 2024-01-15 09.00.00.pdf"});

    // Another printer asks nothing more.
    dialogs.answerText(QStringLiteral("Office Laser"));
    setup.cmdPrintSetup.click();
    // The very handle that was installed, not another one with the same name.
    EXPECT_EQ(PrinterSetupDC, office);
    // Two questions for each of the two PDF choices, one after the report, and one for the office
    // printer, which brings no folder question.
    EXPECT_EQ(dialogs.asked().size(), 6u);
}

// The machine has no print server at all: a long report still prints, on
// the PDF printer, into a file that holds all its pages.
TEST_F(PdfPrinterTest, WithNoPrintServerAReportGoesToAPdfFileWithAllItsPages)
{
    // The program's own start: nothing but the system's (absent) printers.
    ResetInstalledPrinters();
    InstallPdfPrinter();
    // The real printer list is used here, so on a machine with printers of its own the test has
    // nothing to show.
    if (PrinterDeviceNames() != QStringList{kPdfPrinterName})
        GTEST_SKIP() << "this machine has a print server";
    ScriptedDialogs dialogs;
    dialogs.answer(vbNo);
    PrintReport(QStringLiteral("Outstanding claims as of 2024/01/15"), 130);
    const QStringList files = pdfFiles(PdfPrinterFolder());
    ASSERT_EQ(files.size(), 1);
    const QString file = PdfPrinterFolder() + u'/' + files[0];
    EXPECT_GE(QFileInfo(file).size(), 1000);
    EXPECT_GE(PrnPageCount, 3);
    // PrnPageCount outlives EndPrint, so the engine's own count can be held against what an
    // independent reader finds in the file.
    EXPECT_EQ(PageCount(file), PrnPageCount) << "pdfinfo (poppler-utils) reads every page";
    // "-" sends the text to standard output. 10000129 is the 130th row, so finding it proves that
    // the report was written to its end and that its text can be extracted.
    EXPECT_TRUE(Run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).contains(QLatin1String("10000129")));
}

}  // namespace
