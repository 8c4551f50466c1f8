// The reconciliation window: opening and access, its boxes, the diskette and
// existing-file roads, and the Existing Files list.
#include "core/Conversions.h"
#include "core/modSettings.h"
#include "platform/Clock.h"
#include "reconciliation/MinistryFile.h"
#include "reconciliation/ReceiveHelpers.h"
#include "shell/MenuActions.h"
#include "shell/frmCMain.h"
#include "tests/reconciliation/ReceiveFixture.h"
#include "tests/support/FileMode.h"
#include "tests/support/HxGenerator.h"
#include "tests/support/MountTable.h"

#include <QFile>

namespace {

using ReceiveWindowTest = ReceiveTest;

// Follows three ways to the window: a click on the main window's picture, the menu, and Show() at
// a lower access level. The click leaves a window that is not modal and that Close hides without
// unloading, so its state survives until it is shown again.
TEST_F(ReceiveWindowTest, OpensFromTheMainWindowForTheMasterLevelOnly)
{
    frmCMain& w = load();
    w.LocalFocus = true;
    w.Gif_MouseDown(19, vbLeftButton, 0, 0, 0);
    ASSERT_TRUE(IsLoaded<frmReceive>());
    frmReceive& f = FormInstance<frmReceive>();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.isModal());
    f.cmdClose.click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(IsLoaded<frmReceive>()) << "Close only hides it";

    RunMenuAction(15, 0);
    // The list holds this one entry, so the earlier click on the picture did not open the window
    // modally.
    EXPECT_EQ(modal, QStringList{QStringLiteral("frmReceive")}) << "the menu opens it modally";

    gAccessLevel = 2;
    // The window is shown and then made active by hand. By the end of both steps the access check
    // must have hidden it again and said why, naming the level that is needed.
    f.Show();
    QApplication::setActiveWindow(&f);
    EXPECT_FALSE(f.isVisible());
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_TRUE(messages().last().startsWith(QStringLiteral("You cannot access this feature.")));
    EXPECT_TRUE(messages().last().contains(QStringLiteral("[Master]")));
}

// Runs Start on the EDT method with bad entries in the provider box. The check must end the Start
// before a session window is loaded, a log is written or the last provider is stored.
TEST_F(ReceiveWindowTest, TheProviderBoxIsCheckedBeforeAnyCall)
{
    addProvider(QStringLiteral("A"));
    // A marker value: it must still be there after the refused entries, which shows that a refused
    // one does not replace the provider remembered for next time.
    gLastDoctorReconcile = QStringLiteral("before");
    frmReceive& f = window();
    f.txtMethod->SetListIndex(frmReceive::methodEDT);
    struct Case {
        const char* text;
        const char* message;
    };
    // A box of blanks counts as nothing selected, while commas with nothing between them count as
    // an invalid entry, also between two good IDs. A list is split at the commas and its parts are
    // trimmed, so "A, ZZ" names ZZ alone. The entry with a quote must be treated as an unknown ID
    // and be repeated as typed, not upset the lookup.
    const Case cases[] = {
        {"  ", "You must select a doctor."},
        {",,", "Invalid doctor selected.\r\nPlease re-enter your selection."},
        {"A,,A", "Invalid doctor selected.\r\nPlease re-enter your selection."},
        {"A, ZZ", "ZZ is not a valid Doctor ID.\r\nPlease re-enter your selection."},
        {"A'--", "A'-- is not a valid Doctor ID.\r\nPlease re-enter your selection."},
    };
    for (const Case& c : cases) {
        dialogs->clear();
        f.txtDoctor->SetText(QString::fromLatin1(c.text));
        f.cmdStart_Click();
        ASSERT_EQ(dialogs->asked().size(), 1u) << c.text;
        EXPECT_EQ(dialogs->last().text, QString::fromLatin1(c.message)) << c.text;
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
        EXPECT_EQ(dialogs->last().icon(), vbExclamation);
        EXPECT_FALSE(IsLoaded<frmEDT>()) << c.text;
        EXPECT_TRUE(idle(f)) << c.text;
        EXPECT_EQ(gLastDoctorReconcile, QStringLiteral("before")) << c.text;
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("EDT-LOG.HTM"))));

    // A known provider without an EDT setup gets as far as the session.
    dialogs->clear();
    // The blanks around the ID are cut before it is looked up and stored. The ID is remembered
    // although the session then stops for want of a setup, so the storing comes before the setup
    // check.
    f.txtDoctor->SetText(QStringLiteral(" A "));
    f.cmdStart_Click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("You must complete the EDT Setup first.")});
    EXPECT_EQ(gLastDoctorReconcile, QStringLiteral("A"));
    EXPECT_FALSE(IsLoaded<frmEDT>());
    EXPECT_TRUE(idle(f));
}

TEST_F(ReceiveWindowTest, PrintBoxesSwitchAndMethodKeys)
{
    // These settings are put in place before the window opens, because the boxes and the method
    // are expected to show them from the start.
    gPrintEntireRA = true;
    gPrintRejectedClaims = true;
    gSubmitMethod = 2;
    frmReceive& f = window();
    EXPECT_EQ(f.txtMethod->Text(), QStringLiteral("EDT / Internet"));
    EXPECT_TRUE(f.chkPrint[0].isChecked());
    EXPECT_FALSE(f.chkPrint[1].isEnabled()) << "Rejected Claims only while Entire is off";
    EXPECT_TRUE(f.chkPrint[3].isEnabled()) << "Sub-totals only while Entire is on";

    // Entire on: Rejected Claims is not taken even with its tick.
    frmReceive::onDiskFolder = [] { return QString(); };
    f.txtMethod->SetListIndex(frmReceive::methodDisk);
    // With no folder for the disk this Start ends at the disk message. It still gets far enough to
    // copy the boxes into the flags for printing, which is what is looked at here.
    f.cmdStart_Click();
    EXPECT_TRUE(f.bPrintEntire);
    EXPECT_FALSE(f.bPrintRejected);

    // Entire decides which of two other boxes can be used: off, it frees Rejected Claims and locks
    // Sub-totals. The tick of Rejected Claims was there from the settings all along, so the next
    // Start takes it without a further click.
    f.chkPrint[0].click();
    EXPECT_FALSE(gPrintEntireRA) << "a click stores the box at once";
    EXPECT_TRUE(f.chkPrint[1].isEnabled());
    EXPECT_FALSE(f.chkPrint[3].isEnabled());
    f.cmdStart_Click();
    EXPECT_FALSE(f.bPrintEntire);
    EXPECT_TRUE(f.bPrintRejected);
    f.chkPrint[2].click();
    EXPECT_TRUE(gPrintRAMessages);

    // The hidden switch, which outlives closing the window.
    dialogs->clear();
    // The handler takes the key by reference, so the test needs a variable and cannot pass the
    // letter itself.
    short x = 'x';
    f.cmdStart_KeyPress(x);
    EXPECT_TRUE(f.bNoReconcile);
    f.cmdClose.click();
    window();
    short capital = 'X';
    f.cmdStart_KeyPress(capital);
    EXPECT_TRUE(f.bNoReconcile) << "only a small x";
    x = 'x';
    f.cmdStart_KeyPress(x);
    EXPECT_FALSE(f.bNoReconcile);
    // Two messages for three keys: the capital X neither changed the switch nor said anything.
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("will NOT reconcile"), QStringLiteral("WILL reconcile")}));

    struct Key {
        short key;
        int index;
    };
    // The keys are played one after another on the same box, so each starts from the index the
    // last one left. From 2, e goes to 1, 3 to 0, E back to 1 and d to 0. The keys i, 2 and D then
    // find index 0 and must end there too. At index 0 the provider box and its label are hidden,
    // at 1 they show again.
    const Key keys[] = {{'e', 1}, {'3', 0}, {'E', 1}, {'d', 0}, {'i', 0}, {'2', 0}, {'D', 0}};
    f.txtMethod->SetListIndex(frmReceive::methodInternet);
    f.txtMethod_Change();
    short other = 'q';
    f.txtMethod_KeyPress(other);
    // Setting the key to 0 swallows it, so no typed letter lands in the box. This holds for keys
    // that choose nothing as well.
    EXPECT_EQ(other, 0);
    EXPECT_EQ(f.txtMethod->ListIndex(), 2) << "any other key changes nothing";
    for (const Key& k : keys) {
        short key = k.key;
        f.txtMethod_KeyPress(key);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(f.txtMethod->ListIndex(), k.index) << char(k.key);
        EXPECT_EQ(f.txtDoctor->isHidden(), k.index == 0) << char(k.key);
        EXPECT_EQ(f.lblDoctor->isHidden(), k.index == 0) << char(k.key);
    }
    short letter = 'b';
    // The capital is written back through the reference, so what is typed in the provider box
    // appears in capitals.
    f.txtDoctor_KeyPress(letter);
    EXPECT_EQ(letter, 'B');
}

TEST_F(ReceiveWindowTest, TheDisketteRoadReadsTheFirstFileOfTheDisk)
{
    frmReceive& f = window();
    f.txtMethod->SetListIndex(frmReceive::methodDisk);
    // The provider box is left empty on purpose. On the EDT method that stops the Start with a
    // message, but the diskette road does not ask for a provider.
    f.txtDoctor->SetText(QString());

    frmReceive::onDiskFolder = [] { return QString(); };
    f.cmdStart_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Disk Error"));
    EXPECT_EQ(dialogs->last().text,
              QStringLiteral("Please make sure that the\r\nOHIP Remittance Advice\r\ndisk is properly inserted."));
    EXPECT_TRUE(idle(f));

    const QString disk = path(QStringLiteral("floppy/"));
    // The second name is written first, so the choice of PA111111.001 shows that the files are
    // taken by name and not in the order in which they were made.
    writeFile(QStringLiteral("floppy/PB222222.001"), ra(2));
    writeFile(QStringLiteral("floppy/PA111111.001"), ra(1));
    // The hook stands in for the search for the drive. It belongs to the class and not to this one
    // window, so it takes its own copy of the folder name.
    frmReceive::onDiskFolder = [disk] { return disk; };
    f.cmdStart_Click();
    EXPECT_EQ(viewed, QStringList{QStringLiteral("PA111111.001")});
    EXPECT_EQ(f.sFilePath, disk + QStringLiteral("PA111111.001"));
    EXPECT_EQ(files(QStringLiteral("floppy")), (QStringList{QStringLiteral("PA111111.001"), QStringLiteral("PB222222.001")}))
        << "nothing on the disk is renamed";
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("DownLoad")))) << "nothing is copied";
    EXPECT_TRUE(idle(f));
}

TEST_F(ReceiveWindowTest, WithoutTheSettingTheDisketteRoadReadsTheOneMountedDisk)
{
    // Gives the program a mount table of the test's own with one media folder, so disks that
    // happen to be mounted on the machine play no part.
    MountTable mounts(path(QStringLiteral("mountinfo")), {path(QStringLiteral("media/clerk"))});
    frmReceive& f = window();
    f.txtMethod->SetListIndex(frmReceive::methodDisk);
    f.txtDoctor->SetText(QString());
    // The answer is queued before Start, because the question is asked and answered inside
    // cmdStart_Click.
    dialogs->answer(vbNo);
    f.cmdStart_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Disk Error"));
    EXPECT_EQ(dialogs->last().text,
              QStringLiteral("Please make sure that the\r\nOHIP Remittance Advice\r\ndisk is properly inserted.\r\n"
                             "No disk is mounted in ") +
                  path(QStringLiteral("media/clerk")) + QStringLiteral("; the setting Drives/A in ") +
                  SettingsFilePath(AppName()) +
                  QStringLiteral(" can name the drive's folder.\r\n\r\n"
                                 "Would you like to choose the folder that serves as drive A:?"));
    EXPECT_EQ(dialogs->last().buttons(), int(vbYesNo));
    EXPECT_TRUE(viewed.isEmpty());

    const QString disk = path(QStringLiteral("media/clerk/RA DISK"));
    // With one disk mounted in the media folder the same Start finds it without the setting, and
    // the path it reads lies on that disk.
    mounts.mount({disk});
    writeFile(QStringLiteral("media/clerk/RA DISK/PA111111.001"), ra(1));
    f.cmdStart_Click();
    EXPECT_EQ(viewed, QStringList{QStringLiteral("PA111111.001")});
    EXPECT_EQ(f.sFilePath, disk + QStringLiteral("/PA111111.001"));
    EXPECT_TRUE(idle(f));
}

// A folder the system names as a mount point, or one the desktop made in the
// media folders for a disk and left when the disk was pulled, lies on the
// local disk while no disk is mounted there: what was left in it is no answer
// of the ministry's.
TEST_F(ReceiveWindowTest, AMountPointOrAMediaFolderIsDriveAOnlyWhileADiskIsMountedThere)
{
    MountTable mounts(path(QStringLiteral("mountinfo")), {path(QStringLiteral("media/clerk"))});
    const QString floppy = path(QStringLiteral("mnt/floppy"));
    const QString stick = path(QStringLiteral("media/clerk/RA DISK"));
    // The same answer lies in all three places. When a case reads nothing, the reason is therefore
    // the mount table and not a missing file.
    writeFile(QStringLiteral("mnt/floppy/PA111111.001"), ra(1));
    writeFile(QStringLiteral("media/clerk/RA DISK/PA111111.001"), ra(1));
    writeFile(QStringLiteral("media/clerk/RA DISK/answers/PA111111.001"), ra(1));
    frmReceive& f = window();
    f.txtMethod->SetListIndex(frmReceive::methodDisk);
    const QString fstab = QStringLiteral(" names (a mount point in ") + path(QStringLiteral("mountinfo.fstab")) +
                          QStringLiteral(").");
    const QString media = QStringLiteral(" names (a folder in ") + path(QStringLiteral("media/clerk/")) +
                          QStringLiteral(", where the desktop mounts removable disks).");
    // A plain folder, neither named as a mount point nor lying in the media folder, is read with
    // nothing mounted there. The same folder, once the table names it, is read only with a disk
    // mounted at it. A folder further down the stick goes by the mount above it: answers is read
    // while the stick is mounted and refused once it is pulled.
    struct Case {
        const char* name;
        QString drive;
        QStringList named, mounted;
        QString why;  // empty: read
    } const cases[] = {
        {"named, nothing mounted", floppy, {floppy}, {}, fstab},
        {"named, a disk mounted", floppy, {floppy}, {floppy}, {}},
        {"a plain folder", floppy, {}, {}, {}},
        {"a stick's folder left behind", stick, {}, {}, media},
        {"the stick mounted", stick, {}, {stick}, {}},
        {"a folder on the stick, the stick mounted", stick + QStringLiteral("/answers"), {}, {stick}, {}},
        {"a folder on the stick, the stick pulled", stick + QStringLiteral("/answers"), {}, {}, media},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting and the mount table are changed between Starts of one open window, so Start
        // has to look at both afresh and may not keep what it found when the window opened.
        SaveSetting(AppName(), QStringLiteral("Drives"), QStringLiteral("A"), c.drive);
        mounts.name(c.named);
        mounts.mount(c.mounted);
        dialogs->clear();
        viewed.clear();
        // An answer is queued just for the cases that are asked about. The cases that read check
        // no message, because the same answer is read several times in this test and may be
        // announced as read before.
        if (!c.why.isEmpty())
            dialogs->answer(vbNo);
        f.cmdStart_Click();
        EXPECT_EQ(viewed, c.why.isEmpty() ? QStringList{QStringLiteral("PA111111.001")} : QStringList{});
        if (!c.why.isEmpty()) {
            ASSERT_EQ(dialogs->asked().size(), 1u);
            EXPECT_EQ(dialogs->last().title, QStringLiteral("Disk Error"));
            EXPECT_EQ(dialogs->last().text,
                      QStringLiteral("Please make sure that the\r\nOHIP Remittance Advice\r\ndisk is properly inserted.\r\n"
                                     "No disk is mounted at ") +
                          c.drive + QStringLiteral("/, the folder that the setting Drives/A in ") + SettingsFilePath(AppName()) +
                          c.why + QStringLiteral("\r\n\r\nWould you like to choose the folder that serves as drive A:?"));
        }
        EXPECT_TRUE(idle(f));
    }
}

// Goes through the question that follows when no drive is found: No, a cancelled chooser, a folder
// that is refused in its turn, and one that is read. What was chosen must be kept in the setting,
// and a No or a cancel must leave the setting empty.
TEST_F(ReceiveWindowTest, WhereDriveAIsNotFoundItsFolderMayBeChosen)
{
    MountTable mounts(path(QStringLiteral("mountinfo")), {path(QStringLiteral("media/clerk"))});
    writeFile(QStringLiteral("office/drive a/PA111111.001"), ra(1));
    const QString chosen = path(QStringLiteral("office/drive a"));
    // The folder of a stick pulled, an answer of the stick's left in it.
    writeFile(QStringLiteral("media/clerk/RA DISK/PA111111.001"), ra(1));
    const QString pulled = path(QStringLiteral("media/clerk/RA DISK"));
    struct Case {
        const char* name;
        bool yes, chooserCancelled;
        QString folder;  // chosen
        bool read;
    } const cases[] = {
        {"No", false, false, {}, false},
        {"the chooser cancelled", true, true, {}, false},
        {"a stick's folder chosen, the stick pulled", true, false, pulled, false},
        {"a folder chosen", true, false, chosen, true},
    };
    frmReceive& f = window();
    f.txtMethod->SetListIndex(frmReceive::methodDisk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the setting that the case before may have stored. Otherwise the next Start would
        // go to that folder and not ask.
        SaveSetting(AppName(), QStringLiteral("Drives"), QStringLiteral("A"), QString());
        dialogs->clear();
        viewed.clear();
        dialogs->answer(c.yes ? vbYes : vbNo);
        if (c.yes)
            c.chooserCancelled ? dialogs->answerCancel() : dialogs->answerText(c.folder);
        // The folder of the pulled stick needs a third answer: it is checked after it was chosen,
        // and the message that no disk is mounted there has to be closed.
        if (c.folder == pulled)
            dialogs->answer(vbOK);
        f.cmdStart_Click();
        // No ends after the one question. Yes adds the chooser, whether it is cancelled or not,
        // which makes two. The pulled stick adds the closing message, which makes three.
        ASSERT_EQ(dialogs->asked().size(), c.folder == pulled ? 3u : c.yes ? 2u : 1u);
        EXPECT_TRUE(dialogs->asked().front().text.endsWith(
            QStringLiteral("Would you like to choose the folder that serves as drive A:?")));
        if (c.folder == pulled) {
            EXPECT_EQ(dialogs->last().text,
                      QStringLiteral("Please make sure that the\r\nOHIP Remittance Advice\r\ndisk is properly inserted.\r\n"
                                     "No disk is mounted at ") +
                          pulled + QStringLiteral("/, the folder that the setting Drives/A in ") +
                          SettingsFilePath(AppName()) + QStringLiteral(" names (a folder in ") +
                          path(QStringLiteral("media/clerk/")) +
                          QStringLiteral(", where the desktop mounts removable disks)."));
        }
        EXPECT_EQ(viewed, c.read ? QStringList{QStringLiteral("PA111111.001")} : QStringList{});
        // The choice is stored with a slash added, even when the folder turns out to have no disk
        // in it, so the setting does not prove that the drive could be read.
        EXPECT_EQ(GetSetting(AppName(), QStringLiteral("Drives"), QStringLiteral("A")),
                  c.yes && !c.chooserCancelled ? c.folder + QLatin1Char('/') : QString());
        EXPECT_TRUE(idle(f));
    }
    // Kept: the next Start reads the folder without asking for it.
    dialogs->clear();
    viewed.clear();
    // The setting is emptied at the head of the loop alone, so the folder of the last case is
    // still stored here. Its answer was read in that case, which is why the window now says so and
    // shows it again.
    f.cmdStart_Click();
    EXPECT_EQ(viewed, QStringList{QStringLiteral("PA111111.001")});
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Every file from the ministry on drive A: was read before.\r\n"
                                                     "PA111111.001, read on ") +
                                      FormatShortDate(Today()) + QStringLiteral(", is shown again.")});
}

// Drive A: as the office keeps it: a folder where Submit leaves its claim
// files beside the ministry's answers.
class DriveAFolderTest : public ReceiveTest {
protected:
    // The folder's name ends with a slash, so a file's name can be put straight after it. It is
    // made here and not by the first file, because a test may want it to exist and be empty.
    void SetUp() override
    {
        ReceiveTest::SetUp();
        drive = path(QStringLiteral("office/drive A")) + QLatin1Char('/');
        QDir().mkpath(drive);
        SaveSetting(AppName(), QStringLiteral("Drives"), QStringLiteral("A"), drive);
    }
    void onDrive(const QString& name, const QByteArray& content) const
    {
        writeFile(QStringLiteral("office/drive A/") + name, content);
    }
    // A count gives back one row even when nothing matches, so the first field is read without
    // testing for the end.
    static long count(const QString& sql)
    {
        auto rs = gMainDb->OpenRecordset(sql, dao::dbOpenSnapshot);
        return long(rs->Fields(0).toLongLong());
    }
    // A remittance advice with one paid line, of an account no claim has.
    static QByteArray paying(qint64 cents)
    {
        // The header and the single line carry the same amount, because an advice whose lines do
        // not add up to its header is refused. A different amount also gives a file of different
        // content, so two of them are not taken for one.
        RaGenPayment payment;
        payment.amountCents = cents;
        RaGenItem item;
        item.paidCents = cents;
        return RaGenerator().hr1(payment).hr4().hr5(item).file();
    }
    // The message of a record that stops the reading of the file of drive A: name.
    QString lineError(const QString& name, const QString& text) const
    {
        return text + QStringLiteral("\r\nFile\t") + drive + name;
    }
    // What a remittance advice of drive A: whose record at line stops the
    // reading says: the record, then that nothing was marked.
    QStringList raStopped(const QString& name, const QString& text, long line) const
    {
        return {lineError(name, text),
                QStringLiteral("This remittance advice was refused and no claim was marked: the record at line %1 holds an "
                               "error, so the file is damaged or cut short.\r\nThe lines read before it are shown. Read a "
                               "whole copy of the remittance advice to reconcile its claims.")
                    .arg(line)};
    }
    // One Start of the diskette road: what it showed and said.
    QStringList start(frmReceive& f)
    {
        // What was shown and said is cleared first, so the result belongs to this Start alone. The
        // tab is set each time because Start on the Existing Files tab reads the row of the list
        // and not the drive.
        viewed.clear();
        dialogs->clear();
        f.tabReconcile.SetTab(frmReceive::pageReconcile);
        f.txtMethod->SetListIndex(frmReceive::methodDisk);
        f.cmdStart_Click();
        EXPECT_TRUE(idle(f));
        return messages();
    }
    QString drive;
};

TEST_F(DriveAFolderTest, EachStartTakesTheFirstAnswerNotReadBeforeAndPassesEverythingElse)
{
    const QByteArray claimFile = QByteArray("HEBV03") + QByteArray(73, ' ') + "\r\n";
    // By name the claim file comes before the answers, so it would be read first if it were not
    // passed over. The advice in the folder "old" must not be found either, as the drive is not
    // searched further down.
    onDrive(QStringLiteral("HL123456.001"), claimFile);
    onDrive(QStringLiteral("notes.txt"), "the office's own");
    onDrive(QStringLiteral("old/PA000000.001"), paying(9));
    onDrive(QStringLiteral("pb222222.001"), paying(2));
    onDrive(QStringLiteral("PA111111.001"), paying(1));
    onDrive(QStringLiteral("SA444444.001"), ra(4));  // nothing to apply: its reader records nothing
    frmReceive& f = window();
    const QString day = FormatShortDate(Today());
    const QString again = QStringLiteral("This remittance advice was already reconciled on ") + day +
                          QStringLiteral(".\r\nIt is shown without changing any claim.");
    // The first three Starts go through the answers by name, with pb222222.001 ranked and shown as
    // if it were in capitals. From the fourth on nothing new is left, so the first answer comes
    // again, and it does so on the fifth too: the turn does not move on to the second.
    struct Step {
        const char* file;     // the file read
        QStringList messages; // what was said
    } const steps[] = {
        {"PA111111.001", {}},
        {"PB222222.001", {}},
        {"SA444444.001", {}},
        {"PA111111.001", {again}},  // every answer read before: the first of them, and its reader says so
        {"PA111111.001", {again}},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(++n);
        EXPECT_EQ(start(f), s.messages);
        EXPECT_EQ(viewed, QStringList{QString::fromLatin1(s.file)});
        EXPECT_EQ(MinistryFileName(f.sFilePath), QString::fromLatin1(s.file));
        EXPECT_TRUE(f.sFilePath.startsWith(drive));
    }
    EXPECT_EQ(QDir(drive).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase),
              (QStringList{"HL123456.001", "notes.txt", "old", "PA111111.001", "pb222222.001", "SA444444.001"}))
        << "nothing on drive A: is renamed, moved or added";
    EXPECT_EQ(readFile(drive + QStringLiteral("HL123456.001")), claimFile);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("DownLoad")))) << "nothing is copied";
    // The two kinds of record share the work. An advice that was applied is recorded by its reader
    // as RA, and the window adds a DISK record for the file whose reader keeps none. Without that
    // one SA444444.001 would count as new at every Start.
    EXPECT_EQ(count("Select Count(*) From ministryfiles Where Kind = 'RA'"), 2);
    EXPECT_EQ(count("Select Count(*) From ministryfiles Where Kind = 'DISK'"), 1);

    // Where only a file its reader keeps no record of is left, the window says it was read.
    QFile::remove(drive + QStringLiteral("PA111111.001"));
    QFile::remove(drive + QStringLiteral("pb222222.001"));
    EXPECT_EQ(start(f), QStringList{QStringLiteral("Every file from the ministry on drive A: was read before.\r\n"
                                                   "SA444444.001, read on ") +
                                    day + QStringLiteral(", is shown again.")});
    EXPECT_EQ(viewed, QStringList{QStringLiteral("SA444444.001")});
    EXPECT_EQ(count("Select Count(*) From ministryfiles Where Kind = 'DISK'"), 1) << "recorded once";
}

TEST_F(DriveAFolderTest, AnAnswerItsReaderRefusedIsPassedOverUntilItChanges)
{
    onDrive(QStringLiteral("PA111111.001"), stoppingRa());
    onDrive(QStringLiteral("PB222222.001"), paying(2));
    const QByteArray whole = paying(3);
    // A record is 79 characters and a line end of two, 81 bytes in all. Taking 40 away leaves 41
    // of the third one, which is the length that the reader's message gives below.
    const QByteArray cut = whole.left(whole.size() - 40);  // still being copied: its last record cut short
    onDrive(QStringLiteral("PC333333.001"), cut);
    // While a file is read its viewer shows: what the test does then happens
    // after the reading and before the window records the file.
    std::function<void()> whileShown;
    // Takes the place of the fixture's runner for modal windows, so that a file can be changed at
    // the moment its viewer is open.
    SetModalFormRunner([&](Form& form) {
        if (auto* view = qobject_cast<frmView*>(&form))
            viewed << view->txtFileName.text();
        // The step's action is taken out before it is run, so it happens once even if another
        // window opens during the same Start.
        if (whileShown)
            std::exchange(whileShown, nullptr)();
    });
    frmReceive& f = window();
    const QString day = FormatShortDate(Today());
    const QStringList damaged =
        raStopped(QStringLiteral("PA111111.001"), QStringLiteral("Incorrect record length\r\nValue\t78\r\nExpected\t79\r\nLine #\t2"), 2);
    const QStringList cutShort =
        raStopped(QStringLiteral("PC333333.001"), QStringLiteral("Incorrect record length\r\nValue\t41\r\nExpected\t79\r\nLine #\t3"), 3);
    const QStringList grownShort =
        raStopped(QStringLiteral("PC333333.001"), QStringLiteral("Incorrect record length\r\nValue\t42\r\nExpected\t79\r\nLine #\t3"), 3);
    // One file passed over is named with the day of its refusal. When there are several, the
    // message lists the names and says "before" without a day, as the step with PD444444.001
    // shows.
    const QString passedA = QStringLiteral("PA111111.001 on drive A: was refused by its reader on ") + day +
                            QStringLiteral(" and is passed over.\r\n");
    const QString allDone = QStringLiteral("Every file from the ministry on drive A: was read before or refused by its reader.\r\n"
                                           "PA111111.001, refused on ") +
                            day + QStringLiteral(", is read again.");
    const auto complete = [this, whole] { onDrive(QStringLiteral("PC333333.001"), whole); };
    // A refusal is tied to the content and not just to the name. PC333333.001 is passed over while
    // it stays 41 characters short of whole, tried again once it has grown by one, and read in
    // full after the rest arrived. The number of refusals stays at 2 in the step where the file
    // grew: what lies on the drive afterwards is not what was refused, so recording it would hide
    // the whole copy.
    struct Step {
        const char* name;
        std::function<void()> before, during;
        const char* file;     // the file read
        QStringList messages; // what was said
        long refused;         // files recorded as refused after the Start
    } const steps[] = {
        {"the damaged one first", {}, {}, "PA111111.001", damaged, 1},
        {"then the next", {}, {}, "PB222222.001", {passedA + QStringLiteral("PB222222.001 is read now.")}, 1},
        {"one only half written", {}, {}, "PC333333.001", QStringList{passedA + QStringLiteral("PC333333.001 is read now.")} + cutShort, 2},
        {"every answer read or refused: the first again", {}, {}, "PA111111.001", QStringList{allDone} + damaged, 2},
        {"a new answer after two refused ones", [this] { onDrive(QStringLiteral("PD444444.001"), paying(4)); }, {},
         "PD444444.001",
         {QStringLiteral("PA111111.001, PC333333.001 on drive A: were refused by their readers before and are passed "
                         "over.\r\nPD444444.001 is read now.")},
         2},
        // More of the copy is there, and the rest arrives while it is read:
        // changed since, it is not taken for refused as it is now.
        {"grown while read", [this, cut] { onDrive(QStringLiteral("PC333333.001"), cut + "X"); }, complete,
         "PC333333.001", QStringList{passedA + QStringLiteral("PC333333.001 is read now.")} + grownShort, 2},
        {"whole at last", {}, {}, "PC333333.001", {passedA + QStringLiteral("PC333333.001 is read now.")}, 2},
        {"and every answer read or refused again", {}, {}, "PA111111.001", QStringList{allDone} + damaged, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The change before the Start is made first, then the one for the open viewer is armed. An
        // empty action also clears whatever a step before did not use.
        if (s.before)
            s.before();
        whileShown = s.during;
        EXPECT_EQ(start(f), s.messages);
        EXPECT_EQ(viewed, QStringList{QString::fromLatin1(s.file)});
        EXPECT_EQ(count("Select Count(*) From ministryfiles Where Kind = 'REFUSED'"), s.refused);
    }
    EXPECT_EQ(count("Select Count(*) From ministryfiles Where Kind = 'RA'"), 3) << "PB, PD and the whole PC applied";
}

// An error report copied short marks nothing and is passed over; the whole
// copy under its name marks every item with its whole list, also where an
// older program had marked them from the short copy.
TEST_F(DriveAFolderTest, AnErrorReportCutShortMarksNothingAndItsWholeCopyMarksAll)
{
    exec(QStringLiteral("Insert Into claims (ClaimID, AcctNum, FName, LName) Values (1, '10001234', 'Ann', 'Ames')"));
    exec(QStringLiteral("Insert Into claims (ClaimID, AcctNum, FName, LName) Values (2, '10005678', 'Bob', 'Bell')"));
    const QDate day(2024, 1, 2);
    // Adds an item with status 0 and no errors, so any mark found later was set by the reading of
    // a report.
    const auto item = [&](long claim, long id, const char* code) {
        gMainDb->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, ServiceDate, FeeSubm, Status, NumServ) "
                                        "Values (?, ?, ?, ?, 33.7, 0, 1)"),
                         {qlonglong(claim), qlonglong(id), QString::fromLatin1(code), day}, dao::dbFailOnError);
    };
    item(1, 1, "A007A");
    item(1, 2, "A008A");
    item(2, 1, "A007A");
    HxGenerator g;
    HxGenClaim first;
    first.acctNum = QStringLiteral("10001234");
    first.codes = {QStringLiteral("AC1"), QStringLiteral("VHA")};
    HxGenClaim second;
    second.acctNum = QStringLiteral("10005678");
    HxGenItem rejected;
    rejected.date = day;
    rejected.codes = {QStringLiteral("AC1"), QStringLiteral("VHA"), QStringLiteral("ET1")};
    HxGenItem other = rejected;
    other.code = QStringLiteral("A008A");
    g.hx1(true).hxh(first).hxt(rejected).hxt(other).hxh(second).hxt(rejected).hx9();
    const QList<QByteArray> lines = g.lines();  // 7 records
    // Keeps the first n records. With cutTo the last of them is shortened to that many characters,
    // so linesUpTo(6, 41) gives five whole lines and 41 characters of the sixth. A value of -1
    // leaves the records whole and removes those after them.
    const auto linesUpTo = [&](int n, int cutTo) {
        QList<QByteArray> kept = lines.mid(0, n);
        if (cutTo >= 0)
            kept.back().truncate(cutTo);
        QByteArray file = JoinLines(kept);
        // JoinLines ends the last record too. Without taking its two bytes off, the file would
        // hold a short but finished line and not a copy that broke off.
        if (cutTo >= 0)
            file.chop(2);  // the copy stops inside the record
        return file;
    };
    const QString name = QStringLiteral("EA111111.001");
    onDrive(name, linesUpTo(6, 41));
    onDrive(QStringLiteral("PB222222.001"), paying(2));
    frmReceive& f = window();
    const QString day0 = FormatShortDate(Today());
    const QString after = QStringLiteral("\r\nIts records are shown as read. Read a whole copy of the report to mark its items.");
    // Two messages are expected for a short record: the length error with its line, then the
    // statement that no item was marked. For the copy without line ends the length is 7 times 79,
    // or 553, since the whole file is one record.
    const auto cut = [&](int line, int length) {
        return QStringList{lineError(name, QStringLiteral("Incorrect record length\r\nValue\t%1\r\nExpected\t79\r\nLine #\t%2").arg(length).arg(line)),
                           QStringLiteral("No item was marked: the record at line %1 is not 79 characters long, so the file is "
                                          "damaged or cut short.").arg(line) + after};
    };
    const QString passedE = name + QStringLiteral(" on drive A: was refused by its reader on ") + day0 +
                            QStringLiteral(" and is passed over.\r\n");
    // Each new broken content adds a refusal, from 1 up to 4, while a Start that passes the file
    // over adds none. In the whole copy the codes of the claim header come before those of the
    // item: AC1,VHA and then AC1,VHA,ET1 for the two items of claim 1, and the item's own codes
    // alone for claim 2, whose header has none.
    struct Step {
        const char* name;
        std::function<void()> before;
        const char* file;       // the file read
        QStringList messages;
        QStringList errors;     // items.Errors of the three items after the Start
        long refused;           // recorded as refused
    } const steps[] = {
        {"its last item record cut", {}, "EA111111.001", cut(6, 41), {"", "", ""}, 1},
        {"passed over while it stays so", {}, "PB222222.001", {passedE + QStringLiteral("PB222222.001 is read now.")},
         {"", "", ""}, 1},
        {"cut inside a claim header", [&] { onDrive(name, linesUpTo(5, 30)); }, "EA111111.001", cut(5, 30), {"", "", ""}, 2},
        {"without its trailer",
         [&] { onDrive(name, linesUpTo(6, -1)); },
         "EA111111.001",
         {QStringLiteral("No item was marked: the file ends at line 6 without its trailer record, so it may be cut short.") +
          after},
         {"", "", ""},
         3},
        // Its reader stops at the first record.
        {"without line ends", [&] { onDrive(name, JoinLines(lines, QByteArray())); }, "EA111111.001", cut(1, 7 * 79),
         {"", "", ""}, 4},
        // As an older program left it: the first item marked from a short
        // copy, which it recorded as read.
        {"whole, under the same name",
         [&] {
             onDrive(name, linesUpTo(7, -1));
             // The item already marked must end with its complete list, neither skipped as done
             // nor added to twice. The record put in beside it has the same file name but another
             // digest, and so must not make the whole copy count as read.
             exec(QStringLiteral("Update items Set Status = 1, Errors = 'AC1,VHA' Where ClaimID = 1 And ItemID = 1"));
             exec(QStringLiteral("Insert Into ministryfiles (FileName, Kind, Digest, DateApplied) "
                                 "Values ('EA111111.001', 'ER', 'short copy', #2024/01/20#)"));
         },
         "EA111111.001",
         {},
         {"AC1,VHA,AC1,VHA,ET1", "AC1,VHA,AC1,VHA,ET1", "AC1,VHA,ET1"},
         4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.before)
            s.before();
        modal.clear();
        EXPECT_EQ(start(f), s.messages);
        EXPECT_EQ(MinistryFileName(f.sFilePath), QString::fromLatin1(s.file));
        // The step that passes the report over reads a remittance advice, which is shown in a
        // different window, so the error viewer is expected just for the report.
        if (MinistryFileName(f.sFilePath) == name) {
            EXPECT_EQ(modal, QStringList{QStringLiteral("frmViewError")}) << "shown whatever it marks";
        }
        QStringList errors;
        QList<int> statuses;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Errors, Status From items Order By ClaimID, ItemID"),
                                         dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            errors << rs->Fields(0).toString();
            statuses << rs->Fields(1).toInt();
        }
        EXPECT_EQ(errors, s.errors);
        // An item has status 1 exactly when it has errors, so a half-finished marking, with one
        // set and not the other, would fail here.
        for (int k = 0; k < statuses.size(); ++k)
            EXPECT_EQ(statuses[k], s.errors[k].isEmpty() ? 0 : 1) << "item " << k;
        EXPECT_EQ(count("Select Count(*) From ministryfiles Where Kind = 'REFUSED'"), s.refused);
    }
}

// Answers that do not add up to their own header or trailer mark nothing and
// are passed over; their whole copies, read later under the same names, are
// applied whole. The ministry's rejection of a whole claim file lying beside
// them is named at the first Start and in the closing message.
TEST_F(DriveAFolderTest, AnswersThatDoNotAddUpMarkNothingAndARejectedClaimFileIsNamed)
{
    const QDate day(2024, 1, 2);
    // Numbers the items of a claim from 1 in the order of the codes. Sorted by claim and item, the
    // four claims give six rows, and the lists of statuses below follow that order.
    const auto claim = [](long id, const char* acct, QStringList codes) {
        exec(QStringLiteral("Insert Into claims (ClaimID, AcctNum, FName, LName) Values (%1, '%2', 'Ann', 'Ames')")
                 .arg(id)
                 .arg(QLatin1String(acct)));
        long item = 0;
        for (const QString& code : codes)
            gMainDb->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, ServiceDate, FeeSubm, Status, "
                                            "NumServ) Values (?, ?, ?, #2024/01/02#, 33.7, 0, 1)"),
                             {qlonglong(id), qlonglong(++item), code}, dao::dbFailOnError);
    };
    claim(1, "10001234", {"A007A", "A008A"});  // rejected by the error report
    claim(2, "10005678", {"A007A"});
    claim(3, "20001234", {"A007A", "A008A"});  // paid by the remittance advice
    claim(4, "20005678", {"A007A"});

    // The error report: its trailer counts three items; the copy misses the middle one.
    HxGenerator hx;
    HxGenClaim first, second;
    first.acctNum = QStringLiteral("10001234");
    second.acctNum = QStringLiteral("10005678");
    HxGenItem rejected;
    rejected.date = day;
    rejected.codes = {QStringLiteral("AC1")};
    HxGenItem other = rejected;
    other.code = QStringLiteral("A008A");
    hx.hx1(true).hxh(first).hxt(rejected).hxt(other).hxh(second).hxt(rejected).hx9();
    const QByteArray wholeEr = hx.file();
    QList<QByteArray> missing = hx.lines();
    // Position 3 is the fourth record, the A008A item of the first claim. Six lines are left, each
    // of full length, so nothing but the trailer, counting three items where two are read, shows
    // the loss.
    missing.removeAt(3);
    // The remittance advice: three lines and a reduction; the copy is cut
    // at the end of its fourth record.
    RaGenerator g;
    RaGenClaim c3, c4;
    c3.acctNum = QStringLiteral("20001234");
    c4.acctNum = QStringLiteral("20005678");
    c4.claimNum = QStringLiteral("AB123456790");
    RaGenItem a008;
    a008.code = QStringLiteral("A008A");
    // The three lines pay 33.70 each, 101.10 together, and the reduction of 5.00 brings the
    // header's amount to 96.10. The copy below keeps two of those lines, 67.40.
    g.hr1().hr4(c3).hr5().hr5(a008).hr4(c4).hr5().hr7(QStringLiteral("20"), QString(), day, -500, QStringLiteral("REDUCTION"));
    g.hr8(QStringLiteral("MESSAGES FOLLOW"));
    const QByteArray wholeRa = g.file();
    // The cut falls between two records, so no line is too short. The reader can notice it only by
    // adding up the payments and comparing them with the header.
    const QByteArray cutRa = JoinLines(g.lines().mid(0, 4));

    onDrive(QStringLiteral("EA111111.001"), JoinLines(missing));
    onDrive(QStringLiteral("PA111111.001"), cutRa);
    onDrive(QStringLiteral("XA111111.001"), "HX1 the ministry's message\r\n");
    frmReceive& f = window();
    const QString day0 = FormatShortDate(Today());
    const QString rejectNamed = QStringLiteral("XA111111.001 is the ministry's rejection of a whole claim file and is not read "
                                               "here: none of that file's claims was accepted, and they must be sent again.\r\n");
    const QString erRefused = QStringLiteral("No item was marked: its trailer at line 6 counts 3 item records where 2 were read, "
                                             "so a record is missing or the file is damaged.\r\nIts records are shown as read. "
                                             "Read a whole copy of the report to mark its items.");
    const QString raRefused = QStringLiteral("This remittance advice was refused and no claim was marked: its payments, amounts "
                                             "brought forward and accounting transactions add up to ") +
                              FormatAsCurrency(Currency::fromCents(6740)) +
                              QStringLiteral(", but its header at line 1 gives the amount payable as ") +
                              FormatAsCurrency(Currency::fromCents(9610)) +
                              QStringLiteral(", so the file is damaged or cut short.\r\nIts records are shown as read. Read a "
                                             "whole copy of the remittance advice to reconcile its claims.");
    // The rejected claim file is named at the first Start, left out at the second and named again
    // in the closing message. In the two last steps the whole copies are read without any message.
    // Status 1 marks the three items of the report and 2 those of the advice, and neither reading
    // touches the items of the other.
    struct Step {
        const char* name;
        std::function<void()> before;
        const char* file;        // the file read
        QStringList messages;
        QList<int> statuses;     // of the items of claims 1 to 4
    } const steps[] = {
        {"the report missing a record, the rejection named with it", {}, "EA111111.001",
         {rejectNamed + QStringLiteral("EA111111.001 is read now."), erRefused}, {0, 0, 0, 0, 0, 0}},
        {"the advice cut at a record's end", {}, "PA111111.001",
         {QStringLiteral("EA111111.001 on drive A: was refused by its reader on ") + day0 +
              QStringLiteral(" and is passed over.\r\nPA111111.001 is read now."),
          raRefused},
         {0, 0, 0, 0, 0, 0}},
        {"the closing message names what is not read", {}, "EA111111.001",
         {QStringLiteral("Every file from the ministry on drive A: that is read here was read before or refused by its "
                         "reader.\r\n") +
              rejectNamed + QStringLiteral("EA111111.001, refused on ") + day0 + QStringLiteral(", is read again."),
          erRefused},
         {0, 0, 0, 0, 0, 0}},
        {"the whole report", [&] { onDrive(QStringLiteral("EA111111.001"), wholeEr); }, "EA111111.001", {}, {1, 1, 1, 0, 0, 0}},
        {"the whole advice, not taken for a second payment", [&] { onDrive(QStringLiteral("PA111111.001"), wholeRa); },
         "PA111111.001", {}, {1, 1, 1, 2, 2, 2}},
    };
    // The steps build on one another: the drive and the database keep what the steps before left,
    // so their order cannot be changed.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.before)
            s.before();
        const QStringList said = start(f);
        EXPECT_EQ(said, s.messages) << said.join(QStringLiteral("\n---\n")).toStdString();
        EXPECT_EQ(MinistryFileName(f.sFilePath), QString::fromLatin1(s.file));
        QList<int> statuses;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Status From items Order By ClaimID, ItemID"), dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext())
            statuses << rs->Fields(0).toInt();
        EXPECT_EQ(statuses, s.statuses);
    }
    // Reading the refused report once more in the third step did not record it again, and applying
    // the whole copies did not take the two refusals away. The rejection has one record though it
    // was named twice.
    EXPECT_EQ(count("Select Count(*) From ministryfiles Where Kind = 'REFUSED'"), 2);
    EXPECT_EQ(count("Select Count(*) From ministryfiles Where Kind = 'NAMED'"), 1);
    EXPECT_EQ(count("Select Count(*) From ministryfiles Where Kind = 'RA' Or Kind = 'ER'"), 2);
}

// An answer that cannot be read (it will not open, the device fails) is
// named and passed over as a refused one is, and read as soon as it can be.
TEST_F(DriveAFolderTest, AnAnswerThatCannotBeReadIsPassedOverAsARefusedOneIs)
{
    onDrive(QStringLiteral("PA111111.001"), paying(1));
    const QString locked = drive + QStringLiteral("PA111111.001");
    // Takes every permission off the file, so that opening it fails while it still appears in the
    // folder.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    // Reading it at its start fails with an input/output error, as a bad sector does.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), drive + QStringLiteral("PB222222.001")));
    onDrive(QStringLiteral("PC333333.001"), stoppingRa());
    onDrive(QStringLiteral("PD444444.001"), paying(4));
    frmReceive& f = window();
    const QString day = FormatShortDate(Today());
    // The wording follows what was passed over: one unreadable file is named with the day, two of
    // them with "before", and a mix with a refused one gets a text that covers both. Just the
    // files that come ahead of the one read are named, so PA111111.001, first by name, is read at
    // last without a message although two later ones are still held back.
    struct Step {
        const char* name;
        std::function<void()> before;
        const char* file;       // the file read
        QStringList messages;
        long unreadable;        // recorded as unreadable
    } const steps[] = {
        {"one that will not open", {}, "PA111111.001",
         {QStringLiteral("Could not open file ") + locked + QStringLiteral("\r\nPermission denied")}, 1},
        {"one the device fails on", {}, "PB222222.001",
         {QStringLiteral("PA111111.001 on drive A: could not be read on ") + day +
              QStringLiteral(" and is passed over.\r\nPB222222.001 is read now."),
          QStringLiteral("This diskette is defective.\r\n\r\nCall your local Ministry of Health\r\noffice for a replacement "
                         "disk.")},
         2},
        {"one its reader refuses", {}, "PC333333.001",
         QStringList{QStringLiteral("PA111111.001, PB222222.001 on drive A: could not be read before and are passed over.\r\n"
                                    "PC333333.001 is read now.")} +
             raStopped(QStringLiteral("PC333333.001"), QStringLiteral("Incorrect record length\r\nValue\t78\r\nExpected\t79\r\nLine #\t2"), 2),
         2},
        {"the sound one after them", {}, "PD444444.001",
         {QStringLiteral("PA111111.001, PB222222.001, PC333333.001 on drive A: were refused by their readers or could not be "
                         "read before and are passed over.\r\nPD444444.001 is read now.")},
         2},
        {"readable again",
         [&] { ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner)); },
         "PA111111.001", {}, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.before)
            s.before();
        QStringList said;
        {
            // As the office's account: the permission bits bind.
            const PermissionsBind asAnyAccount;
            // The permission bits are made to count for the length of this Start, and the inner
            // block ends that before the next step changes the file's permissions.
            said = start(f);
        }
        EXPECT_EQ(said, s.messages);
        EXPECT_EQ(MinistryFileName(f.sFilePath), QString::fromLatin1(s.file));
        // The count stays at 2 after PA111111.001 was read: its record is kept but no longer holds
        // the file back.
        EXPECT_EQ(count("Select Count(*) From ministryfiles Where Kind = 'UNREADABLE'"), s.unreadable);
    }
    EXPECT_EQ(viewed, QStringList{QStringLiteral("PA111111.001")});
    EXPECT_EQ(count("Select Count(*) From ministryfiles Where Kind = 'REFUSED'"), 1);
    EXPECT_EQ(count("Select Count(*) From ministryfiles Where Kind = 'RA'"), 2);
}

TEST_F(DriveAFolderTest, WithNoAnswerOnDriveATheMessageNamesTheFolderAndWhatLiesInIt)
{
    frmReceive& f = window();
    const QString head = QStringLiteral("There is no file from the ministry on drive A: (") + drive + QStringLiteral(").\r\n");
    // The files add up from case to case. The last one has sixteen entries, of which ten are
    // named, so the message ends with 6 more. Names are sorted without regard to capitals, which
    // puts notes.txt between LA123456.ZIP and old/, and a folder is marked by its slash.
    struct Case {
        const char* name;
        QStringList put;  // added to what the cases before left
        QString said;
    } const cases[] = {
        {"empty", {}, head + QStringLiteral("The folder is empty.")},
        {"the claim file, a folder and a note",
         {"HL123456.001", "old/PA000000.001", "notes.txt"},
         head + QStringLiteral("It holds HL123456.001, notes.txt, old/.")},
        // The office's own files beginning as the ministry's do, and an
        // enrolment report, whose reader takes it from the download folder.
        {"office files named like answers, an enrolment report",
         {"Budget.xlsx", "Payments.pdf", "Scan notes.txt", "LA123456.ZIP"},
         head + QStringLiteral("It holds Budget.xlsx, HL123456.001, LA123456.ZIP, notes.txt, old/, Payments.pdf, "
                               "Scan notes.txt.")},
        {"more than ten entries",
         {"HL123456.002", "HL123456.003", "HL123456.004", "HL123456.005", "HL123456.006", "HL123456.007", "HL123456.008",
          "HL123456.009", "HL123456.010"},
         head + QStringLiteral("It holds Budget.xlsx, HL123456.001, HL123456.002, HL123456.003, HL123456.004, "
                               "HL123456.005, HL123456.006, HL123456.007, HL123456.008, HL123456.009 and 6 more.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : c.put)
            onDrive(name, "not the ministry's");
        EXPECT_EQ(start(f), QStringList{c.said});
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Disk Error"));
        EXPECT_TRUE(viewed.isEmpty());
        // Looking through the folder must not leave a record. Otherwise a file that was just
        // passed by could later count as read.
        EXPECT_EQ(count("Select Count(*) From ministryfiles"), 0);
    }
}

// Sets up the Existing Files list with three files: an advice marked as processed, an unread one
// with a later date, and a text whose provider and date cannot be told. The header takes up the
// first row of the grid, so the list has four rows.
class ReceiveListTest : public ReceiveTest {
protected:
    void SetUp() override
    {
        ReceiveTest::SetUp();
        // A remittance advice of two records is longer than 160 bytes.
        RaGenPayment payment;
        payment.date = QDate(2024, 1, 15);
        payment.provider = QStringLiteral("111111");
        download(QStringLiteral("!!PA111111.001"), RaGenerator().hr1(payment).hr8(QStringLiteral("note")).file());
        payment.date = QDate(2024, 2, 15);
        payment.provider = QStringLiteral("222222");
        download(QStringLiteral("PB222222.001"), RaGenerator().hr1(payment).hr8(QStringLiteral("note")).file());
        download(QStringLiteral("Ea.txt"), QByteArray(79, 'H') + "\r\n");
    }
    QStringList column(frmReceive& f, int col) const
    {
        // Starts at row 1 because row 0 holds the headings.
        QStringList cells;
        for (int row = 1; row < f.gridFiles->Rows(); ++row)
            cells << f.gridFiles->TextMatrix(row, col);
        return cells;
    }
    // A double-click on the header cell of col.
    static void doubleClickHeader(frmReceive& f, int col)
    {
        // A double-click tells the window nothing about where it fell, so the press before it has
        // to supply the position. The 30 puts the point just inside the column and the header row.
        f.gridFiles_MouseDown(vbLeftButton, 0, float(f.gridFiles->ColPos(col) + 30), 30.f);
        f.gridFiles_DblClick();
    }
};

TEST_F(ReceiveListTest, TheListIsReadOnceAndSortedNewestFirst)
{
    frmReceive& f = window();
    // The list is not read when the window opens, but when its tab is first chosen.
    EXPECT_FALSE(f.bFilesListed);
    f.tabReconcile.SetTab(frmReceive::pageExisting);
    EXPECT_TRUE(f.bFilesListed);
    EXPECT_EQ(column(f, 1), (QStringList{QStringLiteral("EA.TXT"), QStringLiteral("PB222222.001"),
                                        QStringLiteral("PA111111.001")}));
    EXPECT_EQ(column(f, 2), (QStringList{QStringLiteral("?"), QStringLiteral("222222"), QStringLiteral("111111")}));
    EXPECT_EQ(column(f, 3), (QStringList{QStringLiteral("?"), QStringLiteral("2024/02/15"), QStringLiteral("2024/01/15")}));
    // The path is kept in a column of no width. It still has the two marks that the shown name
    // leaves out, and the keys and Start need it to reach the file.
    EXPECT_EQ(f.gridFiles->TextMatrix(3, 0), path(QStringLiteral("DownLoad/!!PA111111.001")));
    EXPECT_EQ(f.gridFiles->ColWidth(0), 0);
    EXPECT_EQ(f.gridFiles->TextMatrix(0, 2), QStringLiteral("Provider"));
    EXPECT_EQ(f.gridFiles->Row(), 1);
    EXPECT_FALSE(f.gridFiles->isHidden());
    EXPECT_TRUE(f.lblNoFiles->isHidden());
    EXPECT_EQ(f.iSortCol, frmReceive::colDate);
    EXPECT_FALSE(f.bSortAscending);

    // Read only the first time the tab is chosen.
    download(QStringLiteral("PC333333.001"), ra(3));
    f.tabReconcile.SetTab(frmReceive::pageReconcile);
    f.tabReconcile.SetTab(frmReceive::pageExisting);
    // Still the header and three files: the one that came in the meantime is not picked up by
    // going back to the tab.
    EXPECT_EQ(f.gridFiles->Rows(), 4);

    // The list was sorted by date, so a click on another column begins ascending, and a second
    // click on the same column turns the order round. Going on to the date column begins ascending
    // again.
    doubleClickHeader(f, frmReceive::colName);
    EXPECT_EQ(column(f, 1), (QStringList{QStringLiteral("EA.TXT"), QStringLiteral("PA111111.001"),
                                        QStringLiteral("PB222222.001")}));
    EXPECT_TRUE(f.bSortAscending);
    doubleClickHeader(f, frmReceive::colName);
    EXPECT_EQ(column(f, 1), (QStringList{QStringLiteral("PB222222.001"), QStringLiteral("PA111111.001"),
                                        QStringLiteral("EA.TXT")}));
    EXPECT_FALSE(f.bSortAscending);
    doubleClickHeader(f, frmReceive::colDate);
    // Sorted as text, the question mark comes after the digits, so the undated file is now last.
    // In the first order, newest first, it was at the top.
    EXPECT_EQ(column(f, 3), (QStringList{QStringLiteral("2024/01/15"), QStringLiteral("2024/02/15"), QStringLiteral("?")}))
        << "another column sorts ascending, as text";
    // Below the header nothing happens.
    f.gridFiles_MouseDown(vbLeftButton, 0, float(f.gridFiles->ColPos(1) + 30), float(f.gridFiles->RowHeight(0) + 30));
    f.gridFiles_DblClick();
    EXPECT_EQ(f.iSortCol, frmReceive::colDate);
    EXPECT_TRUE(f.bSortAscending);
}

TEST_F(ReceiveListTest, DeleteAsksViewOpensAndEnterReadsTheRow)
{
    frmReceive& f = window();
    f.tabReconcile.SetTab(frmReceive::pageExisting);
    // The row is set by number, which relies on the first order: the undated file, then February,
    // then January.
    f.gridFiles->SetRow(3);  // !!PA111111.001

    short v = 'v';
    f.gridFiles_KeyPress(v);
    ASSERT_EQ(processes->calls.size(), 1u);
    EXPECT_EQ(processes->calls[0].kind, QStringLiteral("open"));
    EXPECT_EQ(processes->calls[0].program, path(QStringLiteral("DownLoad/!!PA111111.001")));

    dialogs->answer(vbNo);
    short d = 'd';
    f.gridFiles_KeyPress(d);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Delete"));
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Are you sure you want to delete this file?"));
    // No is the button chosen beforehand, so pressing Enter by mistake does not delete the file.
    EXPECT_EQ(dialogs->last().flags & vbDefaultButton2, vbDefaultButton2);
    EXPECT_EQ(f.gridFiles->Rows(), 4);

    // Start on this tab reads the current row and leaves its name alone.
    f.cmdStart_Click();
    EXPECT_EQ(viewed, QStringList{QStringLiteral("PA111111.001")});
    EXPECT_EQ(f.tabReconcile.Tab(), frmReceive::pageReconcile);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("DownLoad/!!PA111111.001"))));
    EXPECT_TRUE(idle(f));

    f.tabReconcile.SetTab(frmReceive::pageExisting);
    f.gridFiles->SetRow(2);  // PB222222.001
    dialogs->answer(vbYes);
    short big = 'D';
    f.gridFiles_KeyPress(big);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("DownLoad/PB222222.001"))));
    // The deleted file's row is gone from the list, and the remaining two keep their order.
    EXPECT_EQ(column(f, 1), (QStringList{QStringLiteral("EA.TXT"), QStringLiteral("PA111111.001")}));

    // A file gone meanwhile is neither asked about nor opened.
    QFile::remove(path(QStringLiteral("DownLoad/Ea.txt")));
    // The row is still in the grid although its file is gone, so both keys have to look on the
    // disk first. The one call counted below is the v from the beginning of the test.
    f.gridFiles->SetRow(1);
    dialogs->clear();
    short again = 'd';
    f.gridFiles_KeyPress(again);
    short view = 'V';
    f.gridFiles_KeyPress(view);
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(processes->calls.size(), 1u);
}

TEST_F(ReceiveWindowTest, AnEmptyFolderShowsTheLabelAndStartDoesNothing)
{
    frmReceive& f = window();
    f.tabReconcile.SetTab(frmReceive::pageExisting);
    EXPECT_TRUE(f.gridFiles->isHidden());
    EXPECT_FALSE(f.lblNoFiles->isHidden());
    // With no row to read, Start must end quietly: no message, no viewer, and no change to the
    // other tab.
    f.cmdStart_Click();
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(f.tabReconcile.Tab(), frmReceive::pageExisting);
    EXPECT_TRUE(viewed.isEmpty());

    // One file is listed; the label goes.
    download(QStringLiteral("PA111111.001"), ra(1));
    // The list is loaded directly here, because choosing the tab a second time would not read the
    // folder again.
    f.LoadFileList();
    EXPECT_FALSE(f.gridFiles->isHidden());
    EXPECT_TRUE(f.lblNoFiles->isHidden());
    EXPECT_EQ(f.gridFiles->Rows(), 2);
}

// The report lacks its provider tag, so describing it raises an error. The list must report that
// error once and still show the row, with its name filled in and a question mark for the provider.
TEST_F(ReceiveWindowTest, AnUnreadableEnrolmentReportStopsTheList)
{
    download(QStringLiteral("LA1.XML"), "<REPORT-DATE>2024/02/01</REPORT-DATE>");
    download(QStringLiteral("PA111111.001"), ra(1));
    frmReceive& f = window();
    f.tabReconcile.SetTab(frmReceive::pageExisting);
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.reports.clear();
    EXPECT_EQ(f.gridFiles->TextMatrix(1, 1), QStringLiteral("LA1.XML"));
    EXPECT_EQ(f.gridFiles->TextMatrix(1, 2), QStringLiteral("?"));
}


TEST_F(ReceiveListTest, AnEnrolmentReportReadsTheListAgain)
{
    download(QStringLiteral("LA123456.ZIP"), "PK");
    frmReceive& f = window();
    f.tabReconcile.SetTab(frmReceive::pageExisting);
    // The header, the three files of the fixture and the enrolment report.
    ASSERT_EQ(f.gridFiles->Rows(), 5);
    // The row is looked up by name, because the report has no date and its place beside the other
    // undated file is not what this test is about.
    for (int row = 1; row < f.gridFiles->Rows(); ++row)
        if (f.gridFiles->TextMatrix(row, frmReceive::colName) == QStringLiteral("LA123456.ZIP"))
            f.gridFiles->SetRow(row);
    // A file that came meanwhile shows once the report was read.
    download(QStringLiteral("PC333333.001"), ra(3));
    // Answers the call to an outside program with an empty result, so none is started.
    processes->onRun = [](const QString&, const QStringList&) { return ProcessResult{}; };
    f.cmdStart_Click();
    errors.reports.clear();
    // One row more than before: reading an enrolment report loads the list again, so the file that
    // came meanwhile appears, which choosing the tab again would not do.
    EXPECT_EQ(f.gridFiles->Rows(), 6);
    EXPECT_TRUE(idle(f));
}

}  // namespace
