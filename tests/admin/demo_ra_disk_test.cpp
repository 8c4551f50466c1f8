// The demonstration remittance advice: its name, its records, the diskette
// given through the ready-folder seam, and the remittance reader reading it.
#include "admin/demo/DemoRADisk.h"
#include "core/RandomData.h"
#include "reconciliation/MinistryFile.h"
#include "reconciliation/RemittanceAdvice.h"
#include "submission/DisketteDrive.h"
#include "core/modSettings.h"
#include "tests/exchange/ImportFixture.h"
#include "tests/support/MountTable.h"

#include <QDir>
#include <QRegularExpression>

// Builds a demonstration remittance for a stored batch, writes it to a folder standing in for
// drive A:, and checks the file record by record and through the real remittance reader. SetUp
// stores one doctor, one batch and twelve claims, and the ready-folder hook makes disk the drive.
// CreateDemoRADisk looks at the disk, asks, looks again and only then erases and writes, so the
// tests queue their answers first and count the dialogs to see how far it got. The refusal tests
// compare the folder's contents, since a refusal must leave each file in place.
class DemoRaDiskTest : public ImportDbTest {
protected:
    void SetUp() override
    {
        ImportDbTest::SetUp();
        // This date comes back as 20250304 in the first header record.
        clock().setNow(QDateTime(QDate(2025, 3, 4), QTime(9, 0)));
        SeedRandom(42);
        // The trailing slash matters: file names are appended to disk directly.
        disk = path("Drives/A/");
        QDir().mkpath(disk);
        diskette::SetReadyFolder([this] { return disk; });
        exec("Insert Into doctors (DoctorID, GroupNum, ProviderNum, SpecCode, FName, LName) "
             "Values ('AB', '0000', '123456', '00', 'Dr. Ann', 'Brown')");
        exec("Insert Into batches (BatchID, MOHOffice, GroupNum, ProviderNum, SpecCode, FileName) "
             "Values ('000000000004', 'N', '0000', '123456', '00', 'HA123456.004')");
        for (int c = 1; c <= 12; ++c) {
            exec("Insert Into claims (ClaimID, BatchID, AcctNum, DoctorID, PayProg, HealthNum, VersionCode, Province) "
                 "Values (?, '000000000004', ?, 'AB', 'HCP - P', '1234567890', 'AB', 'ON')",
                 {c, QStringLiteral("%1").arg(c, 8, 10, QLatin1Char('0'))});
            // Claims get 1 + c % 3 lines: claim 1 has two, claim 2 three, claim 3 one. Over twelve
            // claims that is 4 x (1 + 2 + 3) = 24 lines, the number the tests expect.
            for (int i = 1; i <= 1 + c % 3; ++i)
                exec("Insert Into items (ClaimID, ItemID, ServiceCode, NumServ, FeeSubm, ServiceDate, Status) "
                     "Values (?, ?, 'A007A', 1, ?, #2025/02/20#, 0)",
                     {c, i, Currency::parse(c == 1 && i == 1 ? "0" : "33.70").toVariant()});
        }
    }
    void TearDown() override
    {
        // The hook captures this fixture and must not outlive it.
        diskette::SetReadyFolder({});
        ImportDbTest::TearDown();
    }
    // Splitting a file that ends with CR LF leaves one empty piece at the end. That piece proves
    // the last record was closed and is then dropped, as it would fail the check on record length.
    QStringList records(const QString& name) const
    {
        QStringList lines = QString::fromLatin1(readFile(disk + name)).split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.back(), "") << "the last record ends with CR LF";
        lines.removeLast();
        return lines;
    }
    QString disk;
};

TEST_F(DemoRaDiskTest, TheDisketteIsEmptiedAndHoldsTheBatchAsPaid)
{
    // One claims file and one remittance marked as read with an exclamation mark, both of them
    // names the ministry's rules allow, so the disk may be erased.
    writeFile("Drives/A/HA123456.003", "claims");
    writeFile("Drives/A/!PA111111.001", "read before");
    dialogs->answer(vbYes);
    dialogs->autoAcknowledge();
    CreateDemoRADisk("000000000004");
    // The question and the closing message; ASSERT, because both are read below.
    ASSERT_EQ(dialogs->asked().size(), 2u);
    const AskedDialog& question = dialogs->asked().front();
    EXPECT_EQ(question.title, "Create RA Disk");
    EXPECT_EQ(question.flags, int(vbYesNo | vbQuestion | vbDefaultButton2));
    EXPECT_EQ(question.text.toStdString(),
              ("This will erase all files from the disk in drive A: (" + disk +
               "),\r\n2 files: !PA111111.001, HA123456.003,\r\nand create a demo Remittance Advice file.\r\n"
               "The disk then can be used to reconcile your claims.\r\n\r\n*** This is for demonstraion purposes "
               "only! ***\r\n\r\nContinue?")
                  .toStdString());
    EXPECT_EQ(dialogs->last().title, "Done");
    EXPECT_EQ(dialogs->last().text, "Remittance Advice disk created successfully!");
    // The batch's file is HA123456.004, and the remittance keeps its number and extension behind
    // PA. Hidden files are listed too, so none can be left unnoticed.
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{"PA123456.004"}) << "the old files are gone";

    const QStringList lines = records("PA123456.004");
    // Checked first, because the checks below cut fields at fixed positions and a short record
    // would shift or empty them.
    for (const QString& l : lines)
        ASSERT_EQ(l.size(), 79) << l.toStdString();
    // Counted from 0, the group 0000 stands at 7, the provider 123456 at 11, the specialty 00 at
    // 17, the office letter N at 19 and the date at 21. The name fills 29 to 58 and the amount 59
    // to 67, which leaves the last 11 of 79 characters.
    EXPECT_EQ(lines[0].left(29).toStdString(), "HR1V0300000123456" "00N120250304");
    EXPECT_EQ(lines[0].mid(29, 30).trimmed(), "DR. ANN BROWN");
    EXPECT_EQ(lines[0].right(11), " 99999999  ");
    EXPECT_TRUE(lines[1].startsWith("HR2" + QString(30, ' ')));
    EXPECT_TRUE(lines[2].startsWith("HR3"));

    QString claimNumber;
    qint64 previous = 0, paidCents = 0;
    int claims = 0, items = 0;
    for (const QString& l : lines) {
        if (l.startsWith("HR4")) {
            ++claims;
            // Skips the letter at position 3 and takes the ten digits after it.
            const qint64 n = l.mid(4, 10).toLongLong();
            // The first claim has no predecessor. After it the numbers must rise by 1 to 11, so
            // they are distinct but not consecutive.
            if (previous) {
                EXPECT_GE(n - previous, 1);
                EXPECT_LE(n - previous, 11);
            }
            previous = n;
            claimNumber = l.mid(3, 11);
            EXPECT_TRUE(QRegularExpression("^[CDE]1\\d{9}$").match(claimNumber).hasMatch()) << claimNumber.toStdString();
            EXPECT_EQ(l.mid(14, 9), "112345600") << "transaction type, provider and specialty";
            // ON, the ten digits of the health number padded to twelve, the version AB, and HCP,
            // the first part of the stored HCP - P: 2 + 12 + 2 + 3 = 19 characters.
            EXPECT_EQ(l.mid(50, 19), "ON1234567890  ABHCP");
        } else if (l.startsWith("HR5")) {
            ++items;
            EXPECT_EQ(l.mid(3, 11), claimNumber) << "an HR5 after the HR4 of its claim";
            // Service date 20250220, number of services 01 and code A007A: 8 + 2 + 5 characters.
            EXPECT_EQ(l.mid(15, 15), "2025022001A007A");
            const QString submitted = l.mid(31, 6), paid = l.mid(37, 6), code = l.mid(44, 2);
            paidCents += paid.toLongLong();
            // Amounts are cents in six digits, so 33.70 becomes 003370.
            EXPECT_TRUE(submitted == "003370" || submitted == "000000") << submitted.toStdString();
            // A blank code means paid in full, and a code means paid less than submitted. The line
            // with a fee of 0 must therefore have a blank code, as no smaller payment fits.
            if (code == "  ")
                EXPECT_EQ(paid, submitted);
            else
                EXPECT_LT(paid.toInt(), submitted.toInt());
        }
    }
    EXPECT_EQ(claims, 12);
    EXPECT_EQ(items, 12 + 12);
    // The header's total is written ahead of the lines it sums up, so it has to be worked out from
    // the payments drawn and not from the fees submitted.
    EXPECT_EQ(lines[0].mid(59, 9).toLongLong(), paidCents) << "the amount payable is what the lines pay";
    // Three characters and 28 more reach position 31, where the submitted fee and the payment
    // stand side by side, six digits each.
    EXPECT_TRUE(lines.filter(QRegularExpression("^HR5.{28}000000000000")).size() == 1) << "a fee of 0 is 000000 twice";
    EXPECT_TRUE(lines.back().startsWith("HR8"));
    EXPECT_TRUE(lines.back().trimmed().endsWith("."));

    // The reader takes the file without stopping at any line.
    MinistryFileReader file;
    // The real reader is the final judge: a layout that passes the checks above but stops the
    // reader would be useless for reconciling.
    ASSERT_TRUE(file.Open(disk + "PA123456.004"));
    RemittanceAdvice ra;
    ra.sFileName = "PA123456.004";
    dialogs->clear();
    EXPECT_TRUE(ReadRemittanceAdvice(file, ra));
    // 0 means that the reader stopped at no line.
    EXPECT_EQ(ra.lStopLine, 0);
    EXPECT_EQ(ra.items.size(), 24u);
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(DemoRaDiskTest, NamesProvidersAndEmptyBatches)
{
    exec("Insert Into batches (BatchID, MOHOffice, GroupNum, ProviderNum, SpecCode, FileName) "
         "Values ('000000000005', 'N', 'G001', '999999', '12', 'HG001.005')");
    // Builds the file in memory, so names and contents can be checked without a disk or a dialog.
    const DemoRemittance group = BuildDemoRemittance("000000000005");
    EXPECT_TRUE(group.refusal.isEmpty());
    EXPECT_TRUE(QRegularExpression("^PC\\d{6}\\.\\d{3}$").match(group.fileName).hasMatch()) << group.fileName.toStdString();
    const QStringList lines = QString::fromLatin1(group.bytes).split("\r\n", Qt::SkipEmptyParts);
    // The batch names group G001 and provider 999999, but no doctor on file matches. The header
    // then carries a neutral group and specialty and some other provider number, not those of the
    // batch.
    EXPECT_EQ(lines[0].mid(7, 4), "0000") << "an unknown provider: group 0000";
    EXPECT_EQ(lines[0].mid(17, 2), "00");
    EXPECT_NE(lines[0].mid(11, 6), "999999");
    EXPECT_EQ(lines[0].mid(29, 30), lines[0].mid(29, 30).toUpper());
    EXPECT_TRUE(lines.filter(QRegularExpression("^HR[4-7]")).isEmpty()) << "no claims: headers and messages only";
    // The two counts agree only if each message line that begins with a star is a full rule of 70
    // stars.
    EXPECT_EQ(lines.filter(QRegularExpression("^HR8\\*{70}")).size(), lines.filter(QRegularExpression("^HR8\\*")).size());
    EXPECT_GE(lines.size(), 3 + 8);
}

TEST_F(DemoRaDiskTest, AMissingBatchOrAFeeTooBigErasesNothing)
{
    writeFile("Drives/A/HA123456.003", "claims");
    struct Case { QString batch, message; };
    // 10000.00 is 1000000 cents, seven digits; the largest fee that fits is 9999.99.
    exec("Update items Set FeeSubm=10000.00 Where ClaimID=3 And ItemID=1");
    const Case cases[] = {
        {"000000000099", "Batch 000000000099 was not found."},
        {"000000000004", "of line 1 of account 00000003 does not fit the six digits"},
    };
    for (const Case& c : cases) {
        dialogs->clear();
        dialogs->answer(vbYes);
        dialogs->autoAcknowledge();
        CreateDemoRADisk(c.batch);
        // The refusal follows the yes, so the remittance must have been built completely before
        // the first file is erased.
        ASSERT_EQ(dialogs->asked().size(), 2u);
        EXPECT_TRUE(dialogs->last().text.contains(c.message)) << dialogs->last().text.toStdString();
        EXPECT_EQ(QDir(disk).entryList(QDir::Files), QStringList{"HA123456.003"});
    }

    // No answer yes: nothing is touched.
    exec("Update items Set FeeSubm=1.00");
    // The fees fit again by now, so the answer No is the one thing left that can stop the writing.
    dialogs->clear();
    dialogs->answer(vbNo);
    CreateDemoRADisk("000000000004");
    EXPECT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(QDir(disk).entryList(QDir::Files), QStringList{"HA123456.003"});

    // No diskette: told before anything is asked, nothing written.
    diskette::SetReadyFolder([] { return QString(); });
    dialogs->clear();
    CreateDemoRADisk("000000000004");
    // One dialog and no question: without a disk there is nothing to confirm.
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().text.startsWith("There is no diskette in drive A:."));
    EXPECT_EQ(QDir(disk).entryList(QDir::Files), QStringList{"HA123456.003"});
}

TEST_F(DemoRaDiskTest, ADiskHoldingAnythingButTheMinistrysFilesIsNotErased)
{
    // Drive A: is whatever single removable disk is mounted: a memory stick is refused whole.
    struct Case {
        std::vector<const char*> files;
        const char* folder;
        const char* named;
    };
    // Three of the cases put a ministry file beside the foreign entry, so one stranger is enough
    // to protect the whole disk. The last name is one character too long, which a test of the
    // beginning alone would let through.
    const Case cases[] = {
        {{"HA123456.003", "Budget 2025.ods"}, nullptr, "Budget 2025.ods"},
        {{"HA123456.003", ".hidden"}, nullptr, ".hidden"},
        {{"PA111111.001"}, "Pictures", "Pictures"},
        {{"HA123456.003x"}, nullptr, "HA123456.003x"},
    };
    for (const Case& c : cases) {
        QDir(disk).removeRecursively();
        QDir().mkpath(disk);
        QStringList before;
        for (const char* f : c.files)
            writeFile(QStringLiteral("Drives/A/") + f, "kept");
        if (c.folder) {
            QDir(disk).mkdir(c.folder);
            // The folder gets a file inside, so erasing that looks at files only would still have
            // something to lose.
            writeFile(QStringLiteral("Drives/A/") + c.folder + "/photo.jpg", "kept");
        }
        // Taken before the call, with folders and hidden entries, so the comparison afterwards
        // notices the loss of either.
        before = QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        dialogs->clear();
        dialogs->autoAcknowledge();
        CreateDemoRADisk("000000000004");
        ASSERT_EQ(dialogs->asked().size(), 1u) << c.named << ": no question, only the refusal";
        EXPECT_EQ(dialogs->last().title, "Create RA Disk");
        EXPECT_TRUE(dialogs->last().text.startsWith("Drive A: is " + disk + ", and it holds more than the ministry's files:"))
            << dialogs->last().text.toStdString();
        EXPECT_TRUE(dialogs->last().text.contains(c.named)) << dialogs->last().text.toStdString();
        EXPECT_TRUE(dialogs->last().text.contains("Nothing was erased."));
        EXPECT_EQ(QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before) << c.named;
    }

    // A disk changed while the question was up (another disk, or a file added) is left alone too.
    QDir(disk).removeRecursively();
    QDir().mkpath(disk);
    writeFile("Drives/A/HA123456.003", "claims");
    // This second disk holds just a ministry file and would be fit for erasing by itself. It must
    // be refused because it is not the disk the question named.
    const QString other = path("Drives/B/");
    QDir().mkpath(other);
    writeFile("Drives/B/HA999999.001", "kept");
    for (int changed = 0; changed < 2; ++changed) {
        int looks = 0;
        diskette::SetReadyFolder([&, changed] {
            // The first look serves the question. The looks after the answer find another disk in
            // pass 0 and a new letter.txt in pass 1, so a creation that relied on its first look
            // would erase something the user was never told about.
            if (++looks == 1)
                return disk;
            if (changed == 0)
                return other;
            writeFile("Drives/A/letter.txt", "new");
            return disk;
        });
        dialogs->clear();
        dialogs->answer(vbYes);
        dialogs->autoAcknowledge();
        CreateDemoRADisk("000000000004");
        // The question and then the refusal: the change is noticed after the yes.
        ASSERT_EQ(dialogs->asked().size(), 2u);
        EXPECT_TRUE(dialogs->last().text.contains("Nothing was erased.")) << dialogs->last().text.toStdString();
        EXPECT_TRUE(QFile::exists(disk + "HA123456.003"));
        EXPECT_EQ(QDir(other).entryList(QDir::Files), QStringList{"HA999999.001"});
    }
}

TEST_F(DemoRaDiskTest, AnEmptyDiskIsSaidToBeEmptyAndTheMinistrysNamesAreKnown)
{
    dialogs->answer(vbYes);
    dialogs->autoAcknowledge();
    CreateDemoRADisk("000000000004");
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_TRUE(dialogs->asked().front().text.startsWith(
        "The disk in drive A: (" + disk + ") is empty.\r\nThis will create a demo Remittance Advice file on it.\r\n"))
        << dialogs->asked().front().text.toStdString();
    EXPECT_EQ(QDir(disk).entryList(QDir::Files), QStringList{"PA123456.004"});

    // The true names vary what is allowed: small letters, a group number, one of the fixed names,
    // exclamation marks in front. The false ones are near misses: HOLIDAY.JPG starts with H,
    // HM123456.01 has a two-digit ending, and HA123456.001.bak has something after a valid name.
    const std::pair<const char*, bool> names[] = {
        {"HC123456.001", true}, {"hg0123.002", true}, {"HGAU73.001", true}, {"PA111111.001", true},
        {"SA123456.002", true}, {"EA123456.001", true}, {"BA123456.002", true}, {"!!PB222222.001", true},
        {"LA123456.ZIP", true}, {"LAB12ES.XML", true}, {"RESPONSE.TXT", true}, {"OBECA.txt", true},
        {"HOLIDAY.JPG", false}, {"BACKUP.ZIP", false}, {"HM123456.01", false}, {"HA123456.001.bak", false},
        {"notes.txt", false}, {"HZ123456.001", false}, {"Photos", false}, {"", false},
    };
    for (const auto& [name, ministry] : names)
        EXPECT_EQ(IsMinistryFileName(name), ministry) << name;
}

TEST_F(DemoRaDiskTest, WhereDriveAIsNotFoundItsFolderMayBeChosen)
{
    // The real search: nothing named, nothing mounted.
    diskette::SetReadyFolder({});
    // Replaces the system's list of mounts, so a stick plugged into the machine running the test
    // cannot be taken for drive A:.
    MountTable mounts(path("mountinfo"), {path("media/clerk")});
    // The case that writes comes last, because it stores the chosen folder in the settings, and
    // drive A: would then be found in any case after it.
    struct Case {
        const char* name;
        bool yes, chooserCancelled;
        bool written;
    } const cases[] = {
        {"No", false, false, false},
        {"the chooser cancelled", true, true, false},
        {"a folder chosen", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->clear();
        dialogs->answer(c.yes ? vbYes : vbNo);
        // Answers are used up in order, so the chooser's is queued just when a yes will open it;
        // one left over would answer a later dialog.
        if (c.yes)
            c.chooserCancelled ? dialogs->answerCancel() : dialogs->answerText(disk);
        if (c.written) {
            dialogs->answer(vbYes);  // the question naming the empty disk
            dialogs->autoAcknowledge();
        }
        CreateDemoRADisk("000000000004");
        const AskedDialog& first = dialogs->asked().front();
        EXPECT_TRUE(first.text.startsWith("There is no diskette in drive A:.\r\n\r\nNo disk is mounted in "))
            << first.text.toStdString();
        EXPECT_TRUE(first.text.endsWith("Would you like to choose the folder that serves as drive A:?"));
        EXPECT_EQ(first.buttons(), int(vbYesNo));
        EXPECT_EQ(QDir(disk).entryList(QDir::Files), c.written ? QStringList{"PA123456.004"} : QStringList{});
        // cleanPath takes the closing slash off and one is added back, so the stored folder ends
        // in exactly one. A No or a cancelled chooser must store nothing.
        EXPECT_EQ(GetSetting(AppName(), "Drives", "A"), c.written ? QDir::cleanPath(disk) + "/" : QString());
    }
}
