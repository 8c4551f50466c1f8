// Start of the submission window, the diskette and the internet agent's
// outbound folder, and deleting batches.
#include "claims/entry/frmClaim.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "submission/DisketteDrive.h"
#include "submission/SubmissionLeftovers.h"
#include "core/modSettings.h"
#include "tests/submission/PrepareFixture.h"
#include "tests/support/FileMode.h"
#include "tests/support/FileStepGate.h"
#include "tests/support/MountTable.h"
#include "tests/support/OfficeGroup.h"
#include "tests/support/RecordingPrinter.h"

#include <QDir>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Fixture for the cases below. On top of PrepareTest it gives them one doctor, S, one claim that
// is still pending, and a mount table of their own. The helpers then set the window up at one of
// two points: ready() stops just before Start is pressed, while withUnsentFile() skips the
// preparation and goes straight to the sending methods.
class SubmitStartTest : public PrepareTest {
protected:
    void SetUp() override
    {
        PrepareTest::SetUp();
        addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
        // Claim 1 is what a plain Start prepares. Its text 00000101 is looked up later in the grid
        // of outstanding claims and on the printed page, so a change here has to be carried into
        // those cases.
        addClaim(1, QStringLiteral("S"), QStringLiteral("00000101"), QStringLiteral("HCP - P"),
                 QStringLiteral("1234567890"));
        addItem(1, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
        // No disk of this machine takes part: the mounts are the case's own.
        mounts = std::make_unique<MountTable>(path(QStringLiteral("mountinfo")),
                                              QStringList{media(), path(QStringLiteral("run/media/clerk"))});
    }

    // Undoes SetUp in reverse order: the mount table was built on paths of the base fixture, so it
    // goes before the base is torn down.
    void TearDown() override
    {
        // Several cases install a lambda that refers to their own local counters. Those locals are
        // gone once the case ends, so the copier must not outlive it.
        diskette::SetCopier(nullptr);
        mounts.reset();
        PrepareTest::TearDown();
    }

    // The first of the two folders in which a mounted disk is looked for; the other is
    // run/media/clerk. The messages about a missing disk quote both, in this order.
    QString media() const { return path(QStringLiteral("media/clerk")); }
    // Cases steer this in two ways: mount() says which disks are mounted now, name() which mount
    // points the table of file systems lists whether or not anything is mounted there.
    std::unique_ptr<MountTable> mounts;

    // The window ready to start for S with the method of that index.
    frmPrepare& ready(int method)
    {
        frmPrepare& f = prep();
        f.txtDoctor->SetText(QStringLiteral("S"));
        // By index, 0 copies to the disk, 1 runs the EDT session and 2 hands the file to the
        // agent's outbound folder. With -1 nothing is chosen, so Start prepares the batch and
        // sends nothing.
        f.txtMethod->SetListIndex(method);
        return f;
    }

    // A batch row of file name with a submission date or none.
    static void addBatch(const QString& id, const QString& file, const QVariant& submitted = QVariant())
    {
        // The group, provider and specialty values are those of doctor S in SetUp. Without a third
        // argument the date is stored as null, which marks the batch as prepared but not sent.
        exec(QStringLiteral("Insert Into batches (BatchID, GroupNum, ProviderNum, SpecCode, H, Records, Total, "
                            "SubmitDate, FileName) Values (?, '0000', '123456', '00', 1, 2, 10, ?, ?)"),
             {id, submitted, file});
    }
    // Null as long as the batch has not been sent, so the cases use isNull() on the result to tell
    // a prepared batch from a submitted one.
    static QVariant submitDate(const QString& id)
    {
        return value(QStringLiteral("Select SubmitDate From batches Where BatchID = ?"), {id});
    }
    // Counts the claims no batch has taken yet. It gives 1 after SetUp and 0 once Start has
    // prepared the batch, so it shows whether a refused Start got as far as touching the claims.
    static long pending() { return count(QStringLiteral("Select Count(*) From claims Where BatchID = '000000000000'")); }

    // The window's current claim file HC123456.001, one unsent batch in it.
    frmPrepare& withUnsentFile()
    {
        // The row and the file on disk have to carry the same name: the file is what gets copied,
        // and the row is found by its FileName when the submission date is stored.
        addBatch(QStringLiteral("202403150001"), QStringLiteral("HC123456.001"));
        QFile file(path(QStringLiteral("HC123456.001")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("HEB...");
        file.close();
        frmPrepare& f = prep();
        // SubmitToDisk and SubmitToOutboundFolder take the claim file from these two fields.
        // Setting them by hand lets a case call either method directly, without a preparation.
        f.sBatchFolder = path(QString());
        f.sBatchFileName = QStringLiteral("HC123456.001");
        return f;
    }
    // An empty argument gives the outbound folder with its closing slash. FakeAgent counts on that
    // slash, since it puts the file name straight behind the folder.
    QString agent(const QString& relative) const { return path(QStringLiteral("OutboundSubmission/") + relative); }
};

// --- Start --------------------------------------------------------------------------------------

TEST_F(SubmitStartTest, StartRefusesAnEmptyProviderAndTextsThatAreNoDates)
{
    // One row for each refusal: what is typed into the three boxes, the message expected, and the
    // name of the box that has to receive the focus so that the user can correct it.
    struct Case {
        const char* doctor;
        const char* until;
        const char* from;
        const char* message;
        const char* focus;
    };
    // Two blanks count as no doctor at all. In 2011/13/45 the 45 can be neither a month nor a day,
    // so the text is no date in whatever order its parts are read.
    const Case cases[] = {
        {"  ", "", "", "Please select a doctor.", "txtDoctor"},
        {"S", "2011/13/45", "", "'2011/13/45' is not a valid date.", "txtLastDate"},
        {"S", "", "2011/13/45", "'2011/13/45' is not a valid date.", "txtFromDate"},
    };
    for (const Case& c : cases) {
        frmPrepare& f = prep();
        f.Show();
        f.txtDoctor->SetText(QString::fromLatin1(c.doctor));
        f.txtLastDate->SetText(QString::fromLatin1(c.until));
        f.txtFromDate->SetText(QString::fromLatin1(c.from));
        f.txtMethod->SetListIndex(0);
        // The window is fetched again on each pass while the dialog record goes on, so it is
        // emptied here; the count of one below then belongs to this click alone.
        dialogs->clear();
        f.cmdStart_Click();
        ASSERT_EQ(dialogs->asked().size(), 1u) << c.message;
        EXPECT_EQ(dialogs->last().text, QString::fromLatin1(c.message));
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
        EXPECT_EQ(dialogs->last().icon(), int(vbExclamation));
        // The claim is still pending, so the refusal came before the preparation. A check made
        // later would leave a batch behind that the user did not ask for.
        EXPECT_EQ(pending(), 1) << c.message;
        EXPECT_TRUE(f.cmdStart.isEnabled());
        // CoolBox wraps an inner text box, and that inner widget is what holds the keyboard focus;
        // comparing with the CoolBox itself would fail.
        EXPECT_EQ(f.focusWidget(), f.findChild<CoolBox*>(QString::fromLatin1(c.focus))->textBox()) << c.focus;
    }
}

// All four passes share one database and one printer. The claim number therefore doubles as the
// batch's running number and as the count of documents so far: on the third pass claim 3 lands in
// batch 202403150003 and the recorder holds 3 documents.
TEST_F(SubmitStartTest, StartPreparesThenRunsTheChosenMethodAndStoresTheChoices)
{
    struct Case {
        int method;
        bool dontSend;
        bool edtRuns;
        bool diskRuns;
    };
    // The box against sending holds back the EDT session but not the disk: {1, true} prepares
    // without a session, while {0, true} still makes its copy. With method -1 neither runs, even
    // though the box is clear.
    const Case cases[] = {
        {1, true, false, false}, {1, false, true, false}, {-1, false, false, false}, {0, true, false, true},
    };
    // The ticked box prints each batch's claims.
    InstalledRecordingPrinter printer;
    long claim = 1;
    for (const Case& c : cases) {
        // The claim of the pass before is in a batch by now and would not be prepared again, so
        // each pass after the first brings a claim of its own.
        if (claim > 1) {
            addClaim(claim, QStringLiteral("S"), QStringLiteral("0000010") + QString::number(claim),
                     QStringLiteral("HCP - P"), QStringLiteral("1234567890"));
            addItem(claim, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
        }
        // Without EDT settings the session road ends at once with its setup hint.
        dialogs->clear();
        // The setup hint is a question and needs an answer waiting for it. It is queued just for
        // the pass that should reach the hint, so no answer is left over in the others.
        if (c.edtRuns)
            dialogs->answer(vbNo);
        int copies = 0;
        // Counts instead of writing to a disk. An empty CopyResult means success, so a pass that
        // reaches the disk goes through without a question.
        diskette::SetCopier([&copies](const QString&, const QString&) {
            ++copies;
            return diskette::CopyResult{};
        });
        frmPrepare& f = ready(c.method);
        f.chkDontSend->setChecked(c.dontSend);
        f.chkPrintClaims->setChecked(true);
        f.cmdStart_Click();
        // The batch number is the day, 20240315, followed by a running number of four digits that
        // goes on within the day: 0001 for the first pass up to 0004 for the last.
        EXPECT_EQ(batchOf(claim), QStringLiteral("20240315000") + QString::number(claim)) << c.method;
        // A pass may raise other dialogs too, so the record is searched for the EDT hint by title
        // and text rather than by its position.
        const bool edtRan = std::any_of(dialogs->asked().begin(), dialogs->asked().end(), [](const AskedDialog& d) {
            return d.title == QStringLiteral("Finished") && d.text.contains(QStringLiteral("EDT Setup is not complete."));
        });
        EXPECT_EQ(edtRan, c.edtRuns) << c.method;
        EXPECT_EQ(copies, c.diskRuns ? 1 : 0) << c.method;
        // The choice is stored as it stands, even when it is -1 for no method, and also when the
        // box against sending kept the method from running.
        EXPECT_EQ(gSubmitMethod, c.method);
        EXPECT_TRUE(gPrintSubmittedClaims);
        ASSERT_EQ(printer.recorder->documents().size(), size_t(claim)) << c.method;
        EXPECT_TRUE(printer.recorder->lastDocument().pages.at(0).texts().contains(
            QStringLiteral("0000010") + QString::number(claim)))
            << c.method;
        EXPECT_TRUE(f.cmdStart.isEnabled());
        EXPECT_TRUE(f.cmdClose.isEnabled());
        ++claim;
    }
}

TEST_F(SubmitStartTest, StartReloadsTheClaimListsAfterThePreparation)
{
    // The lists are filled before Start, and the case does not reload them afterwards. Whatever
    // the grids show later was therefore put there by Start itself.
    frmClaim& claims = FormInstance<frmClaim>();
    claims.Load();
    claims.LoadPendingClaims();
    // Row counts include the header row: 2 means one pending claim, and the 1 after Start means
    // the list is empty.
    ASSERT_EQ(claims.gridPending->Rows(), 2);
    ready(-1).cmdStart_Click();
    EXPECT_EQ(claims.gridPending->Rows(), 1);
    ASSERT_EQ(claims.gridOutstanding->Rows(), 2);
    EXPECT_EQ(claims.gridOutstanding->TextMatrix(1, 2), QStringLiteral("00000101"));
}

TEST_F(SubmitStartTest, AFailureOfTheMethodIsReportedAndStartAndCloseComeBack)
{
    // This copier raises an error instead of returning a code, so it passes by the disk questions
    // and lands in Start's own error handling. The return type is written out because the body has
    // no return statement to deduce it from.
    diskette::SetCopier([](const QString&, const QString&) -> diskette::CopyResult {
        RaiseError(5, QStringLiteral("Invalid procedure call or argument"));
    });
    frmPrepare& f = ready(0);
    // Puts the window in the state of an EDT session, main frame hidden and EDT frame shown, so
    // that the checks below can tell whether the error path really brings the main frame back.
    f.fraMain.hide();
    f.fraEDT.show();
    f.cmdStart_Click();
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().details, QStringLiteral("Submission Start"));
    EXPECT_EQ(errors.last().number, 5);
    errors.reports.clear();
    EXPECT_TRUE(f.cmdStart.isEnabled());
    EXPECT_TRUE(f.cmdClose.isEnabled());
    EXPECT_FALSE(f.fraMain.isHidden());
    EXPECT_TRUE(f.fraEDT.isHidden());
}

// --- the diskette ---------------------------------------------------------------------------------

TEST_F(SubmitStartTest, EachDiskFailureAsksItsQuestionAndOkTriesAgain)
{
    // An error number alone does not settle the question; it also matters which side failed.
    // ENOENT on the disk side means there is no disk in the drive, but with source set it is the
    // claim file that is missing, and the general copy message is shown.
    struct Case {
        int error;
        bool source;
        const char* title;
        const char* firstLine;
    };
    const Case cases[] = {
        {ENOSPC, false, "Disk Full", "The disk in floppy drive A: is full."},
        {EROFS, false, "Disk Error", "The disk in floppy drive A: is write protected."},
        {EACCES, false, "Disk Error", "The disk in floppy drive A: is write protected."},
        {EPERM, false, "Disk Error", "The disk in floppy drive A: is write protected."},
        {ENOENT, false, "Error - No Disk", "There is no disk in floppy drive A:"},
        {ENOMEDIUM, false, "Error - No Disk", "There is no disk in floppy drive A:"},
        {EIO, false, "Error", "Could not copy the submission file to the disk."},
        {ENOENT, true, "Error", "Could not copy the submission file to the disk."},
    };
    // Three rows to tell apart: an unsent one of this file, one of the same file sent on March 10,
    // and an unsent one of another file. A successful copy may date the first and must leave the
    // other two alone.
    addBatch(QStringLiteral("202403150001"), QStringLiteral("HC123456.001"));
    addBatch(QStringLiteral("202403100001"), QStringLiteral("HC123456.001"), QDate(2024, 3, 10));
    addBatch(QStringLiteral("202403150002"), QStringLiteral("HC999999.001"));
    frmPrepare& f = prep();
    f.sBatchFolder = path(QString());
    f.sBatchFileName = QStringLiteral("HC123456.001");
    for (const Case& c : cases) {
        int calls = 0;
        // The first attempt fails with the case's error and the second succeeds. OK on the
        // question therefore has to lead to exactly one more attempt, with the same source and
        // name.
        diskette::SetCopier([&calls, &c](const QString& source, const QString& name) {
            EXPECT_EQ(name, QStringLiteral("HC123456.001"));
            EXPECT_TRUE(source.endsWith(QStringLiteral("/HC123456.001")));
            return ++calls == 1 ? diskette::CopyResult{c.error, c.source} : diskette::CopyResult{};
        });
        dialogs->clear();
        dialogs->answer(vbOK);
        // The first row of the table already dates the batch. Later rows find nothing left to date
        // and still return true, because the result tells whether the copy was made.
        EXPECT_TRUE(f.SubmitToDisk()) << c.title;
        EXPECT_EQ(calls, 2);
        ASSERT_EQ(dialogs->asked().size(), 1u);
        const AskedDialog& asked = dialogs->last();
        EXPECT_EQ(asked.title, QString::fromLatin1(c.title)) << c.error;
        EXPECT_TRUE(asked.text.startsWith(QString::fromLatin1(c.firstLine))) << asked.text.toStdString();
        EXPECT_EQ(asked.buttons(), int(vbOKCancel));
        EXPECT_EQ(asked.icon(), int(vbExclamation));
        // An exact comparison, so the title Disk Error does not match. The general message is the
        // one that adds the system's own words: for EIO, number 5 on Linux, it contains (Error:
        // 5/Input/output error).
        if (QByteArray(c.title) == "Error") {
            EXPECT_TRUE(asked.text.contains(QStringLiteral("(Error: ") + QString::number(c.error) + QLatin1Char('/') +
                                            QString::fromLocal8Bit(std::strerror(c.error)) + QStringLiteral(")\r\n")));
        }
    }
    // Only the unsent rows of that file are dated, and the grid shows it.
    EXPECT_EQ(submitDate(QStringLiteral("202403150001")).toDate(), QDate(2024, 3, 15));
    EXPECT_EQ(submitDate(QStringLiteral("202403100001")).toDate(), QDate(2024, 3, 10));
    EXPECT_TRUE(submitDate(QStringLiteral("202403150002")).isNull());
    // The grid lists the newest batch first: row 1 is 202403150002, row 2 is 202403150001 and row
    // 3 the one of March 10. Column 5 holds the submission date.
    EXPECT_EQ(f.gridBatches->TextMatrix(2, 5), FormatShortDate(QDate(2024, 3, 15)));
}

// No copier is installed here, so the program looks for drive A: itself. When that search finds
// nothing, the question has Yes, No and Cancel, unlike the OK and Cancel shown after a failed
// copy.
TEST_F(SubmitStartTest, ADriveANotFoundOffersItsFolderAndCancelLeavesTheBatchPrepared)
{
    frmPrepare& f = withUnsentFile();
    const QString settings = SettingsFilePath(AppName());
    const QString chosen = path(QStringLiteral("office/drive a"));
    QDir().mkpath(chosen);
    const QString gone = path(QStringLiteral("gone"));
    // The message is put together from three parts: this common opening, a middle that explains
    // why no drive was found, and the offer that tells what each button does.
    const QString noDisk = QStringLiteral("There is no disk in floppy drive A:\r\nIf you already have a disk inserted,"
                                          "\r\nit may be full or defective.\r\n");
    const QString offer = QStringLiteral("\r\n\r\nYes chooses the folder that serves as drive A:, No looks again.\r\n"
                                         "Cancel stops: the batch stays prepared and can be sent from Existing Batches.");
    const QString unset = noDisk + QStringLiteral("No disk is mounted in ") + media() + QStringLiteral(" or ") +
                          path(QStringLiteral("run/media/clerk")) + QStringLiteral("; the setting Drives/A in ") + settings +
                          QStringLiteral(" can name the drive's folder.") + offer;
    // The system names this folder as a mount point; nothing is mounted there.
    const QString floppy = path(QStringLiteral("mnt/floppy"));
    QDir().mkpath(floppy);
    // The desktop made this folder for a stick and left it when the stick was pulled.
    const QString pulled = media() + QStringLiteral("/STICK");
    QDir().mkpath(pulled);
    struct Case {
        const char* name;
        QString drive;                          // Drives/A before
        // The order matters, as the answers are used up one by one. In the chooser cancelled, Yes
        // opens the chooser, the cancelled chooser leads back to the question, and Cancel then
        // ends it: three entries, three dialogs.
        std::vector<std::optional<int>> script; // message answers; nullopt: the chooser, cancelled or given chosen
        // Read just for the nullopt entries of the script; in the other cases its value makes no
        // difference.
        bool chooserCancelled;
        QString text;                           // the question each time
        bool sent;
        QStringList named;                      // the mount points of the table of file systems
    } const cases[] = {
        {"Cancel at once", QString(), {vbCancel}, false, unset, false, {}},
        {"a named folder gone", gone, {vbCancel}, false,
         noDisk + QStringLiteral("The folder ") + gone + QStringLiteral("/ that the setting Drives/A in ") + settings +
             QStringLiteral(" names does not exist.") + offer,
         false, {}},
        {"a named mount point with no disk", floppy, {vbCancel}, false,
         noDisk + QStringLiteral("No disk is mounted at ") + floppy + QStringLiteral("/, the folder that the setting Drives/A in ") +
             settings + QStringLiteral(" names (a mount point in ") + path(QStringLiteral("mountinfo.fstab")) +
             QStringLiteral(").") + offer,
         false, {floppy}},
        {"a named folder of a stick pulled", pulled, {vbCancel}, false,
         noDisk + QStringLiteral("No disk is mounted at ") + pulled + QStringLiteral("/, the folder that the setting Drives/A in ") +
             settings + QStringLiteral(" names (a folder in ") + media() +
             QStringLiteral("/, where the desktop mounts removable disks).") + offer,
         false, {}},
        {"No looks again", QString(), {vbNo, vbCancel}, false, unset, false, {}},
        {"the chooser cancelled", QString(), {vbYes, std::nullopt, vbCancel}, true, unset, false, {}},
        {"a folder chosen", QString(), {vbYes, std::nullopt}, false, unset, true, {}},
    };
    // The case that sends has to stay last. It dates the batch, while the cases before it check
    // that the batch still has no date.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mounts->name(c.named);
        // An empty text stands for no setting, so the cases without a drive go on to look for
        // mounted disks.
        SaveSetting(AppName(), QStringLiteral("Drives"), QStringLiteral("A"), c.drive);
        dialogs->clear();
        for (const std::optional<int>& answer : c.script) {
            if (answer)
                dialogs->answer(*answer);
            else if (c.chooserCancelled)
                dialogs->answerCancel();
            else
                dialogs->answerText(chosen);
        }
        EXPECT_EQ(f.SubmitToDisk(), c.sent);
        // As many dialogs as script entries: the answers were all used and nothing further was
        // asked.
        ASSERT_EQ(dialogs->asked().size(), c.script.size());
        for (const AskedDialog& asked : dialogs->asked()) {
            if (asked.kind == QLatin1String("folder")) {
                EXPECT_EQ(asked.text, QStringLiteral("Choose the folder that serves as drive A:"));
                continue;
            }
            EXPECT_EQ(asked.title, QStringLiteral("Error - No Disk"));
            EXPECT_EQ(asked.text, c.text);
            EXPECT_EQ(asked.buttons(), int(vbYesNoCancel));
        }
        // The chosen folder is kept with a closing slash, so the next submission finds drive A:
        // without asking. After Cancel the setting reads as it did before, even when it names a
        // folder that does not exist.
        EXPECT_EQ(GetSetting(AppName(), QStringLiteral("Drives"), QStringLiteral("A")),
                  c.sent ? chosen + QLatin1Char('/') : c.drive)
            << "only a folder chosen is kept";
        EXPECT_EQ(QDir(chosen).entryList(QDir::Files), c.sent ? QStringList{"HC123456.001"} : QStringList{});
        EXPECT_EQ(submitDate(QStringLiteral("202403150001")).isNull(), !c.sent) << "a batch not sent stays prepared";
        EXPECT_TRUE(QFileInfo(path(QStringLiteral("HC123456.001"))).isFile()) << "and its file stays to be sent again";
    }
    // A folder that is missing is reported, not made. Creating it would put the claim file on the
    // local disk while the user believes it is on the diskette.
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_TRUE(QDir(floppy).isEmpty()) << "nothing lands on the local disk under the mount point";
    EXPECT_TRUE(QDir(pulled).isEmpty()) << "nor in the folder of a stick pulled";
}

// Follows one batch over both roads: Start prepares it and is cancelled at the disk question, then
// Existing Batches sends the same file without preparing anything again.
TEST_F(SubmitStartTest, ABatchLeftPreparedByCancelIsSentFromExistingBatches)
{
    // Start with no drive A: to be found: Cancel, and the batch stays prepared.
    frmPrepare& f = ready(0);
    f.chkPrintClaims->setChecked(false);
    f.chkPrintSummary->setChecked(false);
    // The click does not return until Start is through, so the answer has to be waiting
    // beforehand.
    dialogs->answer(vbCancel);
    f.cmdStart_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u) << dialogs->messages().join('\n').toStdString();
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Error - No Disk"));
    const QString batch = batchOf(1);
    EXPECT_EQ(batch, QStringLiteral("202403150001"));
    EXPECT_TRUE(submitDate(batch).isNull());
    EXPECT_EQ(pending(), 0) << "the claim is outstanding, in the prepared batch";
    // Start chose the name itself, so it is read from the window and compared later with what
    // arrives in the folder.
    const QString file = f.txtFileName->Text();
    ASSERT_TRUE(QFileInfo(path(file)).isFile());

    // Existing Batches, Re-send (Disk): the folder chosen now serves as drive A:.
    const QString drive = path(QStringLiteral("drive a"));
    QDir().mkpath(drive);
    f.tabSubmit.SetTab(frmPrepare::pageExisting);
    // The header and the one prepared batch. The next line picks row 1, which is the batch that
    // the re-send then works on.
    ASSERT_EQ(f.gridBatches->Rows(), 2);
    f.gridBatches->SetRow(1);
    dialogs->clear();
    dialogs->answer(vbYes);
    dialogs->answerText(drive);
    f.cmdSubmitDisk_Click();
    // Message 0 is the question about the disk and message 1 the closing note. If the second is
    // missing, value() gives an empty string and the check fails instead of reading past the end.
    EXPECT_EQ(dialogs->messages().value(1), QStringLiteral("Re-submission finished."));
    EXPECT_EQ(QDir(drive).entryList(QDir::Files), QStringList{file});
    EXPECT_EQ(submitDate(batch).toDate(), QDate(2024, 3, 15));
}

// A folder named in the setting is used as it stands, and a disk mounted elsewhere does not take
// its place. The exception is a folder known to be a mount point, which needs its disk mounted;
// the last row of the table covers that with the disk in.
TEST_F(SubmitStartTest, AFolderTheSettingNamesIsDriveAWhetherOrNotADiskIsMountedThere)
{
    frmPrepare& f = withUnsentFile();
    // Both names contain a blank. Blanks separate the fields of the Linux mountinfo table, where
    // one inside a path is written as an escape, so these names also check that such paths are
    // recognised.
    const QString stick = media() + QStringLiteral("/CLAIMS DISK");
    const QString floppy = path(QStringLiteral("mnt/floppy disk"));
    struct Case {
        const char* name;
        // Kept apart from the folder below, because blanks around the typed text are dropped and a
        // closing slash is accepted: the second case types both and still ends up in office A.
        QString drive;   // Drives/A as typed
        QString folder;  // where the file lands
        QStringList mounted;
        QStringList named;  // the mount points of the table of file systems
    } const cases[] = {
        {"a plain folder", path(QStringLiteral("floppy")), path(QStringLiteral("floppy")), {stick}, {}},
        {"with its slash and blanks around", QStringLiteral("  ") + path(QStringLiteral("office A/")) + QStringLiteral(" "),
         path(QStringLiteral("office A")), {}, {}},
        {"a mounted disk", stick, stick, {stick}, {}},
        {"a folder on a mounted disk", stick + QStringLiteral("/claims"), stick + QStringLiteral("/claims"), {stick}, {}},
        {"a mount point the system names, its disk mounted", floppy + QLatin1Char('/'), floppy, {floppy}, {floppy}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(c.folder);
        mounts->mount(c.mounted);
        mounts->name(c.named);
        SaveSetting(AppName(), QStringLiteral("Drives"), QStringLiteral("A"), c.drive);
        dialogs->clear();
        // Runs again for every case although the first success has dated the batch: copying the
        // file does not depend on an unsent row.
        EXPECT_TRUE(f.SubmitToDisk());
        EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join('\n').toStdString();
        EXPECT_EQ(QDir(c.folder).entryList(QDir::Files), QStringList{"HC123456.001"});
        QFile::remove(c.folder + QStringLiteral("/HC123456.001"));
        // In this case a disk is mounted that has nothing to do with the named folder. In the
        // others there is no disk, or the folder is on it, so a wrong choice between the two could
        // not be seen there.
        if (QByteArray(c.name) != "a plain folder")
            continue;
        EXPECT_EQ(QDir(stick).entryList(QDir::Files), QStringList{}) << "the named folder, not the one mounted disk";
    }
}

// With no setting, exactly one mounted disk is taken without a question. None or several lead to
// the question, since a guess between two disks could put the claims on the wrong one.
TEST_F(SubmitStartTest, WithoutTheSettingTheOneMountedDiskIsDriveA)
{
    frmPrepare& f = withUnsentFile();
    const QString stick = media() + QStringLiteral("/CLAIMS DISK");
    const QString card = media() + QStringLiteral("/CARD");
    const QString settings = SettingsFilePath(AppName());
    const QString noDisk = QStringLiteral("There is no disk in floppy drive A:\r\nIf you already have a disk inserted,"
                                          "\r\nit may be full or defective.");
    const QString offer = QStringLiteral("\r\n\r\nYes chooses the folder that serves as drive A:, No looks again.\r\n"
                                         "Cancel stops: the batch stays prepared and can be sent from Existing Batches.");
    QDir().mkpath(media() + QStringLiteral("/PLAIN"));  // a folder, not a mount
    struct Case {
        const char* name;
        QStringList mounted;
        QString text;   // the message, empty: copied onto stick
    } const cases[] = {
        {"no disk", {},
         noDisk + QStringLiteral("\r\nNo disk is mounted in ") + media() + QStringLiteral(" or ") +
             path(QStringLiteral("run/media/clerk")) + QStringLiteral("; the setting Drives/A in ") + settings +
             QStringLiteral(" can name the drive's folder.") + offer},
        {"two disks", {stick, card},
         noDisk + QStringLiteral("\r\nSeveral disks are mounted (") + stick + QStringLiteral(", ") + card +
             QStringLiteral("); the setting Drives/A in ") + settings + QStringLiteral(" can name the one to use.") + offer},
        {"one disk", {stick}, QString()},
    };
    // The one disk comes last on purpose: its copy dates the batch, and the two cases before it
    // check that the date is still null.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveSetting(AppName(), QStringLiteral("Drives"), QStringLiteral("A"), QString());
        mounts->mount(c.mounted);
        dialogs->clear();
        if (c.text.isEmpty()) {
            EXPECT_TRUE(f.SubmitToDisk());
            EXPECT_TRUE(dialogs->asked().empty());
            EXPECT_FALSE(submitDate(QStringLiteral("202403150001")).isNull());
        } else {
            dialogs->answer(vbCancel);
            EXPECT_FALSE(f.SubmitToDisk());
            ASSERT_EQ(dialogs->asked().size(), 1u);
            EXPECT_EQ(dialogs->last().title, QStringLiteral("Error - No Disk"));
            EXPECT_EQ(dialogs->last().text, c.text);
            EXPECT_TRUE(submitDate(QStringLiteral("202403150001")).isNull());
        }
        EXPECT_EQ(QDir(stick).entryList(QDir::Files), c.text.isEmpty() ? QStringList{"HC123456.001"} : QStringList{});
        // A plain folder beside the mount points is not taken for a disk, neither when it is the
        // sole candidate nor when it lies next to a real one.
        EXPECT_TRUE(QDir(media() + QStringLiteral("/PLAIN")).isEmpty());
    }
}

TEST_F(SubmitStartTest, ACopyThatFailsLeavesNoPartialFile)
{
    const QString target = path(QStringLiteral("disk"));
    QDir().mkpath(target);
    // A folder cannot be read as a file: the copy fails after the disk's file was opened.
    QDir().mkpath(path(QStringLiteral("HC123456.001")));
    const diskette::CopyResult failed =
        diskette::CopyInto(target + QLatin1Char('/'), path(QStringLiteral("HC123456.001")), QStringLiteral("HC123456.001"));
    // On Linux a folder can be opened for reading, and the read then fails with EISDIR. The
    // failure counts as one of the source, so it is not mistaken for trouble with the disk.
    EXPECT_EQ(failed.error, EISDIR);
    EXPECT_TRUE(failed.sourceFailed);
    // The file begun on the disk is gone again. Left there, it could pass for a claim file that
    // was copied in full.
    EXPECT_TRUE(QDir(target).isEmpty());

    QFile source(path(QStringLiteral("HC654321.001")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    // 40000 bytes against the 3 of the old file, so the size alone tells below which of the two
    // stands under the name.
    source.write(QByteArray(40000, 'x'));
    source.close();
    QFile old(target + QStringLiteral("/HC654321.001"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    EXPECT_TRUE(diskette::CopyInto(target + QLatin1Char('/'), source.fileName(), QStringLiteral("HC654321.001")).ok());
    // A successful copy replaces the old file of that name and leaves one file in all, so no
    // temporary name remains beside it.
    EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{QStringLiteral("HC654321.001")});
    EXPECT_EQ(QFileInfo(target + QStringLiteral("/HC654321.001")).size(), 40000);
}

// A stick pulled while a claim file was copied keeps the whole file under its
// temporary name; the next copy onto the stick throws such copies away, and
// nothing of the office's own.
TEST_F(SubmitStartTest, TheNextCopyOntoADiskRemovesTheCopiesAPulledDiskKept)
{
    // CopyInto is given the drive folder with its closing slash, as in the calls of the case
    // before.
    const QString disk = path(QStringLiteral("stick")) + QLatin1Char('/');
    QDir().mkpath(disk);
    QFile source(path(QStringLiteral("HC123456.002")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("HEB... the next file");
    source.close();
    // The copy of the first file when the stick was pulled, read back as it stood.
    writeFile(QStringLiteral("stick/HC123456.001.part"), "HEB... the whole first file");
    writeFile(QStringLiteral("stick/hc123456.001.part"), "as a FAT disk may show it");
    // Three near misses that have to stay: a claim file without the temporary ending, a .part file
    // whose name is not that of a claim file, and a claim file name with a longer ending.
    const QStringList ours = {QStringLiteral("HC123456.000"), QStringLiteral("notes.part"),
                              QStringLiteral("HC123456.001.partial")};
    for (const QString& name : ours)
        writeFile(QStringLiteral("stick/") + name, "the office's own");
    // The file copied is .002 while the leftovers belong to .001, so the clean-up is not limited
    // to remains of the file being copied at the moment.
    ASSERT_TRUE(diskette::CopyInto(disk, source.fileName(), QStringLiteral("HC123456.002")).ok());
    // The folder is listed by name, so the expected names are sorted as well before the two are
    // compared.
    QStringList expected = ours + QStringList{QStringLiteral("HC123456.002")};
    expected.sort();
    EXPECT_EQ(QDir(disk).entryList(QDir::Files, QDir::Name), expected);
}

TEST_F(SubmitStartTest, TheCopyOnTheDiskIsTheUsersAloneWhateverTheUmaskOrALeftoverPartFile)
{
    // Two ways to end up with the wrong mode. An existing file keeps its mode when it is opened
    // again, so a leftover of 0644 would stay readable by others. And a file created as 0600 under
    // umask 0277 comes out as 0400, without the owner's write.
    struct Case {
        const char* name;
        mode_t umask;
        int leftoverMode;  // a .part of an earlier copy stopped midway; 0: none
    };
    const Case cases[] = {
        {"a leftover readable by all", 022, 0644},
        {"a leftover its group reads, under a tight umask", 077, 0640},
        {"a umask that takes the owner's write", 0277, 0},
    };
    QFile source(path(QStringLiteral("HC123456.001")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("HEB...");
    source.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a folder of its own, named after its numbers in octal: the first one is
        // disk-22-644.
        const QString target = path(QStringLiteral("disk-") + QString::number(c.umask, 8) + QLatin1Char('-') +
                                    QString::number(c.leftoverMode, 8));
        QDir().mkpath(target);
        const QString part = target + QStringLiteral("/HC123456.001.part");
        if (c.leftoverMode) {
            QFile leftover(part);
            ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
            leftover.write("half a file from before");
            leftover.close();
            ::chmod(QFile::encodeName(part).constData(), mode_t(c.leftoverMode));
        }
        // Set after the folder, the source and the leftover have been made. Under 0277 a new
        // folder would come out as 0500 at best, and the copy could not be written into it. The
        // guard lives for one pass of the loop.
        const UmaskGuard mask(c.umask);
        EXPECT_TRUE(diskette::CopyInto(target + QLatin1Char('/'), source.fileName(), QStringLiteral("HC123456.001")).ok());
        EXPECT_EQ(FileModeOf(target + QStringLiteral("/HC123456.001")), 0600);
        EXPECT_FALSE(QFileInfo::exists(part));
    }
}

// --- the internet agent ------------------------------------------------------------------------------

// The agent on the manual clock: takes a file from the outbound folder at its
// first look after it appears and writes the marker delay seconds later.
class FakeAgent {
public:
    // The folder has to end in a slash, as the file name is put directly behind it. Its Done
    // subfolder must exist by the time the marker is written; a case that does not create it
    // relies on the program to do so.
    FakeAgent(const QString& folder, const QString& file, int delaySeconds) : m_folder(folder), m_file(file)
    {
        m_timer.setInterval(500);
        // The lambda holds a pointer to this object, so a FakeAgent must stay where it was built.
        // The connection ends with the timer, which is a member.
        QObject::connect(&m_timer, &ClockTimer::timeout, [this, delaySeconds] {
            const qint64 now = TickCount();
            // The agent takes one file in its life: once m_takenAt is set, a file that appears
            // later under the same name is left alone.
            if (m_takenAt < 0 && QFile::exists(m_folder + m_file)) {
                // Mode and group are read before anything else is done with the file, because it
                // is removed a few lines further on.
                m_takenMode = FileModeOf(m_folder + m_file);
                m_takenGroup = GroupOf(m_folder + m_file);
                // Runs while the file is still in place, so a case can read it or look at the
                // window at that moment. Calling an empty std::function would throw, hence the
                // test.
                if (takes)
                    takes(m_folder + m_file);
                QFile::remove(m_folder + m_file);
                m_takenAt = now;
            }
            // Not an else branch: with a delay of 0 the marker is written at the same look that
            // took the file. The clock counts in milliseconds, so a delay of 30 means 30000.
            if (m_takenAt >= 0 && !m_marked && now - m_takenAt >= delaySeconds * 1000) {
                // Opening the file for writing creates it, and the temporary closes it again at
                // once. The marker is empty; its name, such as HC123456.001.done, carries the
                // message.
                QFile(m_folder + QStringLiteral("Done/") + m_file + QStringLiteral(".done")).open(QIODevice::WriteOnly);
                m_marked = true;
            }
        });
        // Started last, when the handler is already connected.
        m_timer.setEnabled(true);
    }
    // The mode and group of the file when the agent took it; -1 before.
    int takenMode() const { return m_takenMode; }
    long takenGroup() const { return m_takenGroup; }
    // What the agent does with the file as it takes it.
    std::function<void(const QString& file)> takes;

private:
    QString m_folder, m_file;
    ClockTimer m_timer;
    // Negative stands for not yet taken, because 0 is a possible reading of the clock.
    qint64 m_takenAt = -1;
    bool m_marked = false;
    int m_takenMode = -1;
    long m_takenGroup = -1;
};

TEST_F(SubmitStartTest, TheAgentIsHandedACopyItsGroupReadsOnlyWhereTheOfficeOpenedTheFolderToIt)
{
    struct Case {
        int folderMode;  // 0: the program makes the folder
        int handedMode;
    };
    // A folder made by the program and one of 0755 both lead to a copy for the owner alone. From
    // 0770 on, with or without the set-group-ID bit, the group counts as let in and may read the
    // copy.
    const Case cases[] = {{0, 0600}, {0755, 0600}, {0770, 0640}, {02770, 0640}};
    const UmaskGuard mask;
    frmPrepare& f = withUnsentFile();
    // The source is made 0644, readable by everyone. A handed copy of 0600 therefore got its mode
    // on purpose and did not inherit it.
    QFile::setPermissions(path(QStringLiteral("HC123456.001")), QFile::ReadOwner | QFile::WriteOwner |
                                                                    QFile::ReadGroup | QFile::ReadOther);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folderMode);
        // Cleared on each pass, so that mode 0 really finds no folder and the program has to make
        // it.
        QDir(agent(QString())).removeRecursively();
        if (c.folderMode) {
            QDir().mkpath(agent(QStringLiteral("Done")));
            ::chmod(QFile::encodeName(agent(QString())).constData(), mode_t(c.folderMode));
        }
        FakeAgent fake(agent(QString()), QStringLiteral("HC123456.001"), 1);
        dialogs->clear();
        EXPECT_TRUE(f.SubmitToOutboundFolder());
        EXPECT_EQ(fake.takenMode(), c.handedMode);
        // A folder the office set up keeps the mode it was given, while one the program makes is
        // closed to everybody else with 0700.
        EXPECT_EQ(FileModeOf(agent(QString())), c.folderMode ? c.folderMode : 0700);
        EXPECT_EQ(QDir(agent(QString())).entryList(QDir::Files | QDir::Hidden), QStringList()) << "nothing half-written left";
    }
}

// Another workstation sharing the program folder under this account starts
// while the copy for the agent is being written: its clean-up leaves that
// copy, held until it is in place, and takes only what a kill left there.
TEST_F(SubmitStartTest, AnotherWorkstationsStartLeavesTheCopyBeingHanded)
{
    frmPrepare& f = withUnsentFile();
    const QString file = QStringLiteral("HC123456.001");
    QDir().mkpath(agent(QStringLiteral("Done")));
    writeFile(QStringLiteral("OutboundSubmission/.writing/HC123456.000"), "a copy a kill left");
    FakeAgent fake(agent(QString()), file, 0);
    // Empty until the clean-up has run. That lets the hook run it once, and lets the case tell a
    // clean-up that found nothing from one that was not reached.
    std::optional<QStringList> removed;
    FileStepGate gate;
    // The hook picks the rename of the claim file: by then the copy is written in .writing but not
    // yet handed to the agent, which is when a careless clean-up would take it.
    gate.onStep([&](const QString& step) {
        if (!removed && step == QStringLiteral("Rename ") + file)
            removed = RemoveSubmissionLeftovers(path(QString()));
    });
    EXPECT_TRUE(f.SubmitToOutboundFolder());
    ASSERT_TRUE(removed.has_value());
    // The clean-up returns the paths it removed. Just the copy left by the kill is among them,
    // although the one in progress lay in the same folder.
    EXPECT_EQ(removed->join(u' ').toStdString(), agent(QStringLiteral(".writing/HC123456.000")).toStdString());
    EXPECT_EQ(gate.steps().count(QStringLiteral("Copy ") + file), 1) << "handed in the one run";
    EXPECT_EQ(fake.takenMode(), 0600);
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("File Submission successful.")});
}

// The copy for the agent killed at each of its steps, and at its withdrawal
// when the agent does not answer: the folder the agent watches never holds a
// part of it, nothing of it is left beside the program's files, and what the
// kill left where it was written goes at the next start, the copies of
// earlier versions' hidden names too; a file handed whole stays for the agent.
TEST_F(SubmitStartTest, ACopyForTheAgentKilledAtAnyStepLeavesTheAgentNothingAndTheNextStartRemovesTheRest)
{
    frmPrepare& f = withUnsentFile();
    const QString file = QStringLiteral("HC123456.001");
    // Both endings are needed, since withdrawing an unanswered copy adds a step of its own: at
    // least 4 steps are expected instead of 3.
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the agent answers" : "the agent does not answer");
        // Builds the outbound folder anew for every run, so that each run goes through the same
        // steps and a step number means the same in all of them.
        const auto submit = [&](bool earlierCopy) {
            QDir(agent(QString())).removeRecursively();
            QDir().mkpath(agent(QStringLiteral("Done")));
            if (earlierCopy)
                writeFile(QStringLiteral("OutboundSubmission/.HC123456.000.part"), "an earlier version's copy, killed");
            // The agent lives for this one call. It is built in place because its timer handler
            // points back at it.
            std::optional<FakeAgent> fake;
            if (answers)
                fake.emplace(agent(QString()), file, 0);
            return f.SubmitToOutboundFolder();
        };
        int steps = 0;
        {
            // A first run without a crash counts the steps, and the loop below then stops at each
            // of them in turn. The braces end this gate before the next one is set up.
            FileStepGate counting;
            EXPECT_EQ(submit(false), answers);
            steps = counting.count();
        }
        // With too few steps the loop would check little or nothing and still pass, so the case
        // stops here instead.
        ASSERT_GE(steps, answers ? 3 : 4);
        for (int at = 1; at <= steps; ++at) {
            SCOPED_TRACE(at);
            std::string stoppedAt;
            {
                FileStepGate gate(FileStepGate::Mode::CrashAt, at);
                EXPECT_THROW(submit(true), SimulatedCrash);
                // Taken out of the gate before it goes, so that a failure further down names the
                // step at which the copy was stopped.
                stoppedAt = gate.steps().last().toStdString();
            }
            SCOPED_TRACE(stoppedAt);
            // What the agent sees: the file whole under its name, or nothing.
            QStringList seen = QDir(agent(QString())).entryList(QDir::Files | QDir::Hidden);
            // The planted copy of an earlier version is expected at this point and is struck from
            // the list. The comparison after the clean-up uses the same list, so it fails if that
            // copy is still there.
            seen.removeOne(QStringLiteral(".HC123456.000.part"));
            EXPECT_TRUE(seen.isEmpty() || (seen == QStringList{file} && readFile(agent(file)) == readFile(path(file))))
                << seen.join(' ').toStdString();
            EXPECT_EQ(QDir(path(QString())).entryList({QStringLiteral("~*")}, QDir::AllEntries | QDir::Hidden).join(u' '),
                      QString())
                << "nothing of the copy beside the program's files";
            // Stands for the next start of the program, which is when the remains of a kill are
            // cleared.
            RemoveSubmissionLeftovers(path(QString()));
            EXPECT_EQ(QDir(agent(QStringLiteral(".writing"))).entryList(QDir::Files | QDir::Hidden), QStringList());
            EXPECT_EQ(QDir(agent(QString())).entryList(QDir::Files | QDir::Hidden), seen) << "a file handed whole stays";
        }
    }
}

TEST_F(SubmitStartTest, AnAgentOfAnotherGroupReadsTheCopyHandedThroughItsFolder)
{
    QString why;
    // Giving a folder to another group takes a group that this account belongs to. Where there is
    // none, the case is skipped with the reason.
    const std::optional<gid_t> group = SecondGroup(&why);
    if (!group)
        GTEST_SKIP() << why.toStdString();
    const UmaskGuard mask;
    frmPrepare& f = withUnsentFile();
    // As the guide sets it up: chgrp agents OutboundSubmission, chmod 2770;
    // the agent may pass through the program's folder.
    QDir().mkpath(agent(QStringLiteral("Done")));
    // A user id of -1 leaves the owner as it is and changes the group alone.
    ASSERT_EQ(::chown(QFile::encodeName(agent(QString())).constData(), uid_t(-1), *group), 0);
    // The set-group-ID bit passes the folder's group on to what is created inside, subfolders
    // included. A later rename within the folder keeps that group, so the copy reaches the agent
    // with it.
    ASSERT_EQ(::chmod(QFile::encodeName(agent(QString())).constData(), 02770), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path(QString())).constData(), 0711), 0);
    // If both folders had the same group, the check of the copy's group below would prove nothing.
    ASSERT_NE(GroupOf(path(QString())), long(*group)) << "the program's folder is of another group";
    const OtherAccount agentAccount(*group);
    if (agentAccount.usable() && !agentAccount.lists(agent(QString())))
        GTEST_SKIP() << "a folder above " << path(QString()).toStdString() << " is closed to other accounts";
    FakeAgent fake(agent(QString()), QStringLiteral("HC123456.001"), 1);
    std::optional<QByteArray> read;
    // The file is read at the moment the agent takes it, as the FakeAgent removes it directly
    // afterwards.
    fake.takes = [&](const QString& file) { read = agentAccount.read(file); };
    EXPECT_TRUE(f.SubmitToOutboundFolder());
    EXPECT_EQ(fake.takenMode(), 0640);
    EXPECT_EQ(fake.takenGroup(), long(*group)) << "the folder's group, not the program folder's";
    // Skipped this late so that mode and group have been checked even on a machine where the other
    // account cannot be used.
    if (!agentAccount.usable())
        GTEST_SKIP() << "not read as the agent's account: " << agentAccount.why().toStdString();
    EXPECT_EQ(read, std::optional<QByteArray>(readFile(path(QStringLiteral("HC123456.001")))));
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("File Submission successful.")});
}

TEST_F(SubmitStartTest, TheAgentsMarkerConfirmsTheSubmission)
{
    frmPrepare& f = withUnsentFile();
    QDir().mkpath(agent(QStringLiteral("Done")));
    // The marker comes 30 seconds after the file is taken. The bounds below allow two to four
    // seconds more for the looks of both sides.
    FakeAgent fake(agent(QString()), QStringLiteral("HC123456.001"), 30);
    const qint64 start = TickCount();
    EXPECT_TRUE(f.SubmitToOutboundFolder());
    const double seconds = (TickCount() - start) / 1000.0;
    EXPECT_GE(seconds, 32.0);
    EXPECT_LE(seconds, 34.0);
    ASSERT_EQ(dialogs->messages(), QStringList{QStringLiteral("File Submission successful.")});
    EXPECT_EQ(dialogs->last().flags, int(vbOKOnly));
    // The marker is cleared away once it has been read, so that it cannot stand there as a stale
    // answer when a file of the same name is handed later.
    EXPECT_FALSE(QFile::exists(agent(QStringLiteral("Done/HC123456.001.done"))));
    EXPECT_EQ(submitDate(QStringLiteral("202403150001")).toDate(), QDate(2024, 3, 15));
    for (const char* folder : {"InboundSubmission", "InboundSubmission/Done"})
        EXPECT_TRUE(QFileInfo(path(QString::fromLatin1(folder))).isDir()) << folder;
    EXPECT_TRUE(f.fraWorking->isHidden());
}

TEST_F(SubmitStartTest, WhileStartWaitsForTheAgentItsPleaseWaitLiesOverTheSummary)
{
    frmPrepare& f = ready(2);
    // Nobody has made the outbound folder here. The agent looks in vain until the program has
    // created it and put the file there.
    FakeAgent fake(agent(QString()), QStringLiteral("HC123456.001"), 0);
    // What the window shows at the moment the agent takes the file; of two
    // overlapping frames of a page the later child paints over the earlier.
    bool taken = false, panelShown = false, panelOnTop = false, summaryShown = false;
    QStringList counters;
    // The click below returns after the wait is over, when the panel is hidden again. Looking from
    // inside the agent's callback is how the case sees the window while it waits.
    fake.takes = [&](const QString&) {
        taken = true;
        // Asks whether the panel would show if the window did, so the answer does not depend on
        // the window being on the screen.
        panelShown = f.fraWorking->isVisibleTo(&f);
        counters = {f.lblDocCounter->text(), f.lblCounter->text()};
        summaryShown = f.fraSummary->isVisibleTo(&f);
        const QObjectList& page = f.fraWorking->parentWidget()->children();
        // The order among the children decides what is painted on top just for widgets of the same
        // parent that overlap, so both conditions are checked along with it.
        panelOnTop = f.fraSummary->parentWidget() == f.fraWorking->parentWidget() &&
                     f.fraWorking->geometry().intersects(f.fraSummary->geometry()) &&
                     page.indexOf(f.fraWorking) > page.indexOf(f.fraSummary);
    };
    f.cmdStart_Click();
    ASSERT_TRUE(taken);
    EXPECT_TRUE(summaryShown) << "the summary of the file stays behind the panel";
    EXPECT_TRUE(panelShown);
    EXPECT_TRUE(panelOnTop) << "the summary hides the panel";
    EXPECT_TRUE(counters.join(QString()).isEmpty())
        << "the preparation's counts are over: " << counters.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("File Submission successful.")});
    EXPECT_TRUE(f.fraWorking->isHidden());
}

TEST_F(SubmitStartTest, WithoutAnAnswerOrWithAStaleMarkerTheCopyIsWithdrawn)
{
    frmPrepare& f = withUnsentFile();
    for (bool stale : {false, true}) {
        // The second pass puts a marker there before the file is handed and runs no agent. It must
        // not count as an answer: the wait lasts as long as without one, and the submission fails.
        if (stale) {
            QDir().mkpath(agent(QStringLiteral("Done")));
            QFile(agent(QStringLiteral("Done/HC123456.001.done"))).open(QIODevice::WriteOnly);
        }
        dialogs->clear();
        const qint64 start = TickCount();
        EXPECT_FALSE(f.SubmitToOutboundFolder());
        const double seconds = (TickCount() - start) / 1000.0;
        EXPECT_GE(seconds, 52.0) << stale;
        EXPECT_LE(seconds, 53.0) << stale;
        ASSERT_EQ(dialogs->messages(),
                  QStringList{QStringLiteral("File Submission Failed. Please contact technical support.")});
        EXPECT_TRUE(submitDate(QStringLiteral("202403150001")).isNull());
        // The copy has to leave the outbound folder. Otherwise the agent could still send it
        // later, after the user was told that the submission failed and while the batch counts as
        // unsent.
        EXPECT_FALSE(QFile::exists(agent(QStringLiteral("HC123456.001"))));
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("HC123456.001"))));
        EXPECT_EQ(QDir(path(QString())).entryList({QStringLiteral("~*")}, QDir::Files), QStringList());
    }
}

// --- earlier batches -----------------------------------------------------------------------------

TEST_F(SubmitStartTest, DeleteBatchTakesTheRowsSelectedUpwardsAndLeavesTheClaims)
{
    for (int n = 1; n <= 4; ++n)
        addBatch(QStringLiteral("20240310000") + QString::number(n), QStringLiteral("HC123456.00") + QString::number(n));
    // Ties the claim to a batch that is about to be deleted, to see afterwards that the claim
    // keeps its number.
    exec(QStringLiteral("Update claims Set BatchID = '202403100003' Where ClaimID = 1"));
    frmPrepare& f = prep();
    f.LoadBatches();
    ASSERT_EQ(f.gridBatches->Rows(), 5);
    // The selection starts at row 3 and ends above it at row 1. With the newest batch first these
    // rows are 0002, 0003 and 0004, so 0001 in row 4 is the one that remains.
    f.gridBatches->SetRow(3);
    f.gridBatches->SetRowSel(1);

    dialogs->answer(vbNo);
    f.cmdDeleteBatch_Click();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches")), 4);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Are you sure?"));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Delete Batch"));
    // The second button, No, is the default, so pressing Enter without thinking deletes nothing.
    EXPECT_EQ(dialogs->last().flags, int(vbQuestion | vbYesNo | vbDefaultButton2));

    dialogs->answer(vbYes);
    f.cmdDeleteBatch_Click();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches")), 1);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches Where BatchID = '202403100001'")), 1);
    // Deleting a batch does not touch its claims: claim 1 still carries the number of a batch row
    // that no longer exists and does not go back to pending.
    EXPECT_EQ(batchOf(1), QStringLiteral("202403100003"));
    EXPECT_EQ(f.gridBatches->Rows(), 2);

    // The header row chosen: nothing is asked.
    f.gridBatches->SetRow(0);
    // Rows 0 and 1 are selected together, so a real batch is in the selection too; the header in
    // it is enough to stop the deletion.
    f.gridBatches->SetRowSel(1);
    dialogs->clear();
    f.cmdDeleteBatch_Click();
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(SubmitStartTest, ThePrintSummaryBoxPrintsOnlyWhileTheSummaryShows)
{
    auto recorder = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Recorder"));
    // From here on the printer the program uses is the recorder, which makes the number of print
    // jobs countable.
    PrinterSetupDC = recorder;
    frmPrepare& f = prep();
    f.Show();
    f.chkPrintSummary->setChecked(true);
    // Setting the box from code does not count as the user's click, so the handler is called by
    // hand after each change.
    f.chkPrintSummary_Click();
    EXPECT_EQ(recorder->documents().size(), 0u);
    f.fraSummary->show();
    f.chkPrintSummary->setChecked(false);
    f.chkPrintSummary_Click();
    EXPECT_EQ(recorder->documents().size(), 0u);
    f.chkPrintSummary->setChecked(true);
    f.chkPrintSummary_Click();
    // Ticked and with the summary showing, it prints one document. The two earlier clicks each
    // lacked one of these conditions and printed nothing.
    EXPECT_EQ(recorder->documents().size(), 1u);
}

TEST_F(SubmitStartTest, ActivationShowsTheAdvancedBoxesBySwitchAndReturnsToTheFirstPage)
{
    struct Case {
        bool option13, option18;
        int untilTop;
    };
    // The third row shows what option 18 adds: the from-date box appears, and the until-date box
    // moves down from 1200 to 1560 to make room.
    for (const Case& c : {Case{false, false, 1200}, Case{true, false, 1200}, Case{true, true, 1560}}) {
        // The options are numbered from 1 and the array from 0, so option 13 is at index 12 and
        // option 18 at index 17.
        gOptions[12] = c.option13;
        gOptions[17] = c.option18;
        frmPrepare& f = prep();
        // Starts on the other page; otherwise the return to the first page could not be told from
        // never having left it.
        f.tabSubmit.SetTab(frmPrepare::pageExisting);
        f.Show();
        f.activateWindow();
        QCoreApplication::processEvents();
        // Hiding and showing the window brings about another activation, and processEvents
        // delivers it before the checks.
        f.Hide();
        f.Show();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.tabSubmit.Tab(), int(frmPrepare::pageSubmit));
        EXPECT_EQ(f.txtLastDate->isVisibleTo(&f), c.option13);
        EXPECT_EQ(f.chkDontSend->isVisibleTo(&f), c.option13);
        EXPECT_EQ(f.chkOneProfile->isVisibleTo(&f), c.option13);
        EXPECT_EQ(f.txtFromDate->isVisibleTo(&f), c.option18);
        EXPECT_EQ(f.OptDate[1].isVisibleTo(&f), c.option18);
        EXPECT_EQ(f.txtLastDate->Top(), c.untilTop);
        // The window is a shared instance, so it is unloaded to let the next case begin with a new
        // one under its own options.
        UnloadAllForms();
    }
}

TEST_F(SubmitStartTest, ThePendingListsSubmitOpensTheFirstPageWithoutAModalRun)
{
    bool modal = false;
    // A modal run would otherwise wait for a user. The runner notes that it was called and hides
    // the form, so a wrong turn shows up as a failed check and not as a hang.
    SetModalFormRunner([&modal](Form& form) {
        modal = true;
        form.Hide();
    });
    frmPrepare& f = prep();
    // Left on the second page, so that the return to the first one must come from the Submit
    // button.
    f.tabSubmit.SetTab(frmPrepare::pageExisting);
    frmClaim& claims = FormInstance<frmClaim>();
    claims.Load();
    claims.tabClaims.SetTab(frmClaim::tabPending);
    claims.tabClaims_Click();
    // Goes through the real button, so its connection to the handler is covered as well, unlike in
    // the cases that call a handler directly.
    claims.cmdSubmit->click();
    EXPECT_FALSE(modal);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.tabSubmit.Tab(), int(frmPrepare::pageSubmit));
    EXPECT_TRUE(f.cmdStart.isVisibleTo(&f));
}

}  // namespace
