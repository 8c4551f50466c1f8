// Files that hold patient or billing data, and the folders made for them, are
// the office account's alone whatever the umask; a mode and group the office
// set on an existing file or folder stay; in a folder the office opened to its
// group, what is made is opened to that group and read by its other accounts.
// Each kind is written by the code that writes it in the program.
#include "core/GridExport.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "exchange/modOVComm.h"
#include "platform/OwnerFiles.h"
#include "platform/printer/PrinterBackends.h"
#include "platform/wordproc/OfficeDocument.h"
#include "reconciliation/ReceiveFiles.h"
#include "reference/CodePrinting.h"
#include "submission/DisketteDrive.h"
#include "submission/SyncFiles.h"
#include "submission/frmEDT.h"
#include "submission/modClaimFile.h"
#include "submission/modHCV.h"
#include "tests/printing/MergeFixtures.h"
#include "tests/submission/PrepareFixture.h"
#include "tests/support/FileMode.h"
#include "tests/support/OfficeGroup.h"

#include <QDir>
#include <functional>
#include <iostream>
#include <optional>
#include <sys/stat.h>

namespace {

// Holds the table of file kinds that every test goes through. A new kind of file belongs in
// kinds(), where it comes under all the rules at once.
class FileModesTest : public PrepareTest {
protected:
    void SetUp() override
    {
        PrepareTest::SetUp();
        // The usual umask: a file made without care would be readable by all.
        m_mask = ::umask(022);
        // The claim file below is prepared for this doctor.
        addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
    }
    void TearDown() override
    {
        // The sync log kind sets this global and the umask belongs to the whole process, so both
        // are put back before the next test.
        gTrackChanges.clear();
        ::umask(m_mask);
        PrepareTest::TearDown();
    }

    static int modeOf(const QString& path) { return FileModeOf(path); }
    // A file as another program leaves it: the umask's mode.
    QString plainFile(const QString& relative, const QByteArray& bytes)
    {
        // Made by Qt under the umask and not by the program's own folder code, so it serves only
        // for folders whose mode is not under test.
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        return writeFile(relative, bytes);
    }

    // One kind of file: what writes it (answering the file written) and the
    // folder made for it, relative to the program folder ("" for none).
    struct Kind {
        const char* name;
        std::function<QString()> write;
        QString folder;
        bool sameFile;        // a second write goes to the same file
        bool handed = false;  // handed to another program through its folder
    };
    // The folder and every folder above it up to the program folder.
    QStringList foldersOf(const Kind& kind) const
    {
        // Walks up by cutting off the last part: "a/b" gives a/b and then a, and the path of "a"
        // is ".", which ends the loop.
        QStringList folders;
        for (QString at = kind.folder; !at.isEmpty() && at != QStringLiteral("."); at = QFileInfo(at).path())
            folders << path(at);
        return folders;
    }
    // Nothing is written while the list is built. Each write runs when a test calls it, and kinds
    // marked sameFile are called twice by some tests.
    std::vector<Kind> kinds()
    {
        return {
            {"claim file",
             [this] {
                 // Counted over the whole process, so each call adds a claim of its own that is
                 // still free to go into a batch.
                 static long claim = 0;
                 ++claim;
                 addClaim(claim, QStringLiteral("S"), QStringLiteral("%1").arg(claim, 8, 10, QLatin1Char('0')),
                          QStringLiteral("HCP - P"), QStringLiteral("1234567890"), QDate(1980, 5, 17));
                 addItem(claim, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
                 EXPECT_TRUE(prep().PrepareBatch(QStringLiteral("S")));
                 // Read after the call, since preparing the batch is what settles the file name.
                 return path(prep().sBatchFileName);
             },
             QString(), false},
            {"claims without items note",
             [this] {
                 LogHeaderNoItems(QStringLiteral("00000101"), QStringLiteral("Ann"), QStringLiteral("Smith"),
                                  QStringLiteral("1234567890"), QDate(2024, 3, 1));
                 return path(QStringLiteral("HeadersNoItems.txt"));
             },
             QString(), true},
            {"diskette copy",
             [this] {
                 // The source is readable by all under the umask, so a copy that took over the
                 // source's mode would be noticed.
                 const QString source = plainFile(QStringLiteral("HC123456.002"), "HEB...");
                 // The folder the office gave as drive A.
                 ownerfiles::MakeOwnerFolder(path(QStringLiteral("A")));
                 EXPECT_TRUE(diskette::CopyInto(path(QStringLiteral("A/")), source, QStringLiteral("HC123456.002")).ok());
                 return path(QStringLiteral("A/HC123456.002"));
             },
             QString(), false},
            {"health-card request",
             [this] {
                 // The clock moves on a second before each request, and the last file by name is
                 // taken as the one just written.
                 clock().advance(1000);
                 WriteHCVRequest(QStringLiteral("1234567890"), QStringLiteral("AB"), true);
                 const QStringList files = QDir(path(QStringLiteral("HCVOUT"))).entryList(QDir::Files, QDir::Name);
                 // An empty name tells the test that no request was written; last() must not be
                 // called on an empty list.
                 return files.isEmpty() ? QString() : path(QStringLiteral("HCVOUT/") + files.last());
             },
             QStringLiteral("HCVOUT"), false, true},
            {"EDT session log",
             [this] {
                 FormInstance<frmEDT>().CreateLog(QStringLiteral("EDT-LOG.HTM"), QStringLiteral("Submission"));
                 // The form is unloaded first, so the log is looked at as the finished session
                 // leaves it.
                 UnloadForm<frmEDT>();
                 return path(QStringLiteral("EDT-LOG.HTM"));
             },
             QString(), true},
            {"sync log",
             [this] {
                 // Stays on for the kinds after this one too, until TearDown clears it.
                 gTrackChanges = QStringLiteral("1");
                 LogSyncSql(QStringLiteral("Update patients Set LName='Smith' Where PatientID=1"));
                 return path(QStringLiteral("Sync-Send/LOG.TXT"));
             },
             QStringLiteral("Sync-Send"), true},
            {"sync compare file",
             [this] {
                 // The folder is made by the program's own function, as its mode is checked along
                 // with the file's.
                 MakeFolder(path(QStringLiteral("Sync-Receive")));
                 WriteCompareFile(*gMainDb, path(QStringLiteral("Sync-Receive/COMPARE.TXT")));
                 return path(QStringLiteral("Sync-Receive/COMPARE.TXT"));
             },
             QStringLiteral("Sync-Receive"), true},
            {"grid export",
             [this] {
                 const QString file = path(QStringLiteral("patients.csv"));
                 EXPECT_TRUE(WriteRowsText(2, 2, [](int r, int c) { return QStringLiteral("%1-%2").arg(r).arg(c); },
                                           QLatin1Char(','), file));
                 return file;
             },
             QString(), true},
            {"received ministry file",
             [this] {
                 // Laid down as another program would leave it, readable by all, while the copy in
                 // the program's folder has to be closed.
                 const QString source = plainFile(QStringLiteral("InboundSubmission/PA123456.001"), "HR1...");
                 const QString target = FolderNoCase(GetAppPath(), QStringLiteral("DownLoad")) +
                                        QStringLiteral("PA123456.001");
                 EXPECT_TRUE(CopyVerified(source, target));
                 return target;
             },
             QStringLiteral("DownLoad"), true},
            {"cancel log",
             [this] {
                 WriteCancelLog(QStringLiteral("frontdesk tried to change App ID 12"));
                 return path(QStringLiteral("CancelLog.txt"));
             },
             QString(), true},
            {"database backup",
             [] {
                 // The name is fixed, so a second backup goes over the first one.
                 const QString file = GetAppPath() + QStringLiteral("medical-20240315-100000.mdb");
                 dao::BackupDatabase(*gMainDb, file);
                 return file;
             },
             QString(), true},
            {"service-code export",
             [this] {
                 ExportServiceCodes(path(QStringLiteral("codes.txt")));
                 return path(QStringLiteral("codes.txt"));
             },
             QString(), true},
            {"PDF from the converter",
             [this] {
                 // The converter's own folder, under its umask.
                 const QString spool = path(QStringLiteral(".converter"));
                 // The spool folder gets the account's own group and 0755 even inside a folder
                 // opened to the office's group. The PDF thus starts with the wrong group and
                 // mode, and a plain rename would carry both along to the target.
                 QDir().mkpath(spool);
                 ::chown(QFile::encodeName(spool).constData(), uid_t(-1), ::getegid());
                 ::chmod(QFile::encodeName(spool).constData(), 0755);
                 const QString made = plainFile(QStringLiteral(".converter/letter.pdf"), "%PDF-1.4");
                 // The title is only the basis of the name, so a second letter is a new file and
                 // there is none to write over.
                 return MoveToNewPdfFile(made, path(QStringLiteral("Documents/Corvantile")),
                                         QStringLiteral("Referral letter"), Now());
             },
             QStringLiteral("Documents/Corvantile"), false},
            {"merged letter",
             [this] {
                 const QString original = path(QStringLiteral("letter.docx"));
                 // The original is made at the first call only and later calls load it again; the
                 // copy is the file under test.
                 if (!QFileInfo::exists(original))
                     WriteDocx(original, QStringLiteral("<w:p><w:r><w:t>Dear #FName#</w:t></w:r></w:p>"));
                 const QString copy = path(QStringLiteral("Referral letter.docx"));
                 OfficeDocument::Load(original)->saveCopyAs(copy);
                 return copy;
             },
             QString(), true},
        };
    }

private:
    mode_t m_mask = 022;
};

// With a umask of 022 a file made without care would be 0644 and a folder 0755, so 0600 and 0700
// show that the writer set the mode itself.
TEST_F(FileModesTest, NewFilesAndTheFoldersMadeForThemAreTheOwnersAlone)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const QString file = kind.write();
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(modeOf(file), 0600);
        if (!kind.folder.isEmpty()) {
            EXPECT_EQ(modeOf(path(kind.folder)), 0700);
        }
    }
}

TEST_F(FileModesTest, AModeAndGroupTheOfficeSetOnAFileOrFolderAreKept)
{
    QString why;
    // An ordinary account can give a file only to a group it belongs to, so this part needs a
    // second one. Without it the modes are still checked and a note is printed.
    const std::optional<gid_t> group = SecondGroup(&why);
    if (!group)
        std::cout << "[ NOTE     ] the files' groups are not checked: " << why.toStdString() << std::endl;
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        if (!kind.folder.isEmpty()) {
            // The folder is there before the program needs it, at 0750. That is neither the
            // program's own 0700 nor the umask's 0755, so a change in either direction shows.
            QDir().mkpath(path(kind.folder));
            ::chmod(QFile::encodeName(path(kind.folder)).constData(), 0750);
        }
        const QString file = kind.write();
        ASSERT_FALSE(file.isEmpty());
        if (!kind.folder.isEmpty()) {
            EXPECT_EQ(modeOf(path(kind.folder)), 0750);
        }
        // The other kinds write a new file each time, so they have no earlier mode to keep.
        if (!kind.sameFile)
            continue;
        // In a folder of the user's own group, as a single workstation's is.
        ::chmod(QFile::encodeName(file).constData(), 0640);
        if (group) {
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), uid_t(-1), *group), 0);
        }
        // The second write must go to the same path and keep 0640, which again is neither 0600 nor
        // the umask's 0644.
        EXPECT_EQ(kind.write(), file);
        EXPECT_EQ(modeOf(file), 0640);
        if (group) {
            EXPECT_EQ(GroupOf(file), long(*group)) << "a rewrite keeps the office's group";
        }
    }
}

TEST_F(FileModesTest, InAFolderOpenedToTheOfficesGroupWhatIsMadeIsOpenedToItAndItsOtherAccountsReadIt)
{
    QString why;
    const std::optional<gid_t> group = SecondGroup(&why);
    if (!group)
        GTEST_SKIP() << why.toStdString();
    // As the guide has it: chgrp office, chmod 2770.
    const QByteArray home = QFile::encodeName(path(QString()));
    ASSERT_EQ(::chown(home.constData(), uid_t(-1), *group), 0);
    // The leading 2 is the setgid bit: what is made in the folder takes the folder's group and not
    // the account's. It does not open the mode to the group, so that part has to come from the
    // program.
    ASSERT_EQ(::chmod(home.constData(), 02770), 0);
    // Reads as another account of the same group. Where that cannot be done, modes and groups are
    // still checked. Where it can be done but a folder higher up is closed, the test is skipped,
    // as each read would fail for a reason outside the program.
    const OtherAccount other(*group);
    if (!other.usable())
        std::cout << "[ NOTE     ] no read by another account: " << other.why().toStdString() << std::endl;
    else if (!other.lists(path(QString())))
        GTEST_SKIP() << "a folder above " << home.toStdString() << " is closed to other accounts";
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const QString file = kind.write();
        ASSERT_FALSE(file.isEmpty());
        // A file handed to another program can be read by the group but not written, hence 0640.
        // The health-card request is the one such kind.
        EXPECT_EQ(modeOf(file), kind.handed ? 0640 : 0660);
        EXPECT_EQ(GroupOf(file), long(*group));
        for (const QString& folder : foldersOf(kind)) {
            SCOPED_TRACE(folder.toStdString());
            // Made folders need the setgid bit too, or files one level further down would fall
            // back to the account's own group.
            EXPECT_EQ(modeOf(folder), 02770);
            EXPECT_EQ(GroupOf(folder), long(*group));
            if (other.usable()) {
                EXPECT_TRUE(other.lists(folder));
            }
        }
        if (other.usable()) {
            // The modes alone do not prove access, so the file is really read and its bytes
            // compared. The optional keeps a failed read apart from an empty file.
            EXPECT_EQ(other.read(file), std::optional<QByteArray>(readFile(file)));
        }
        if (!kind.sameFile)
            continue;
        // Written over, the file must not fall back to 0600 or to the account's own group.
        EXPECT_EQ(kind.write(), file);
        EXPECT_EQ(modeOf(file), kind.handed ? 0640 : 0660) << "written again";
        EXPECT_EQ(GroupOf(file), long(*group));
    }
}

}  // namespace
