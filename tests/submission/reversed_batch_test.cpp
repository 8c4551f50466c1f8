// A file of several batches one of which was reversed: the reversal offers
// them all, and a re-send carries only the batches still recorded.
#include "submission/ClaimFileResend.h"
#include "submission/DisketteDrive.h"
#include "submission/SubmissionLeftovers.h"
#include "tests/submission/PrepareFixture.h"
#include "tests/support/Waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

// A batch of the claim file: header, one claim of one item a claim, trailer.
QByteArray BatchLines(const char* date, const char* provider, int claims)
{
    const auto line = [](const QString& text) { return text.leftJustified(79).toLatin1() + "\r\n"; };
    QByteArray bytes = line(QStringLiteral("HEBV03N") + QLatin1String(date) + QStringLiteral("0001      G001") +
                            QLatin1String(provider) + QStringLiteral("00"));
    for (int c = 1; c <= claims; ++c) {
        bytes += line(QStringLiteral("HEH1234567890AB19700101%1HCPP").arg(c, 8, 10, QLatin1Char('0')));
        bytes += line(QStringLiteral("HETA007A  0033700120240301401"));
    }
    return bytes + line(QStringLiteral("HEE%1%2%3").arg(claims, 4, 10, QLatin1Char('0')).arg(0, 4, 10, QLatin1Char('0'))
                            .arg(claims, 5, 10, QLatin1Char('0')));
}

class ReversedBatchTest : public PrepareTest {
protected:
    void TearDown() override
    {
        diskette::SetCopier(nullptr);
        PrepareTest::TearDown();
    }

    // Group G001: A under 111111 with claims 1 and 2, B under 222222 with
    // claim 3; one file of two batches, 202403150001 (A's) and 202403150002.
    QString groupFile()
    {
        addDoctor(QStringLiteral("A"), QStringLiteral("G001"), QStringLiteral("111111"), QStringLiteral("00"));
        addDoctor(QStringLiteral("B"), QStringLiteral("G001"), QStringLiteral("222222"), QStringLiteral("00"));
        for (long claim : {1, 2, 3}) {
            addClaim(claim, claim < 3 ? QStringLiteral("A") : QStringLiteral("B"), QStringLiteral("0000010%1").arg(claim),
                     QStringLiteral("HCP - P"));
            addItem(claim, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
        }
        EXPECT_TRUE(prep().PrepareBatch(QStringLiteral("A")));
        return prep().sBatchFileName;
    }
    // The file's bytes up to its second batch header, and from there.
    std::pair<QByteArray, QByteArray> halves(const QString& file) const
    {
        const QByteArray bytes = fileBytes(file);
        const qsizetype second = bytes.indexOf("\r\nHEB") + 2;
        return {bytes.left(second), bytes.mid(second)};
    }
    frmPrepare& onRow(int row)
    {
        frmPrepare& f = prep();
        f.tabSubmit.SetTab(frmPrepare::pageExisting);
        f.LoadBatches();
        f.gridBatches->SetRow(row);
        return f;
    }
    QStringList leftovers() const
    {
        return QDir(path(QString())).entryList({QStringLiteral("~*")}, QDir::AllEntries | QDir::Hidden);
    }
};

TEST_F(ReversedBatchTest, OneBatchReversedIsLeftOutOfEveryResendOfItsFile)
{
    struct Case {
        int reversedRow;            // newest first: 1 is B's batch, 2 is A's
        const char* reversed;
        const char* left;
        std::vector<long> pending;
        const char* note;
        const char* next;           // the identifier after the last one given
    };
    const Case cases[] = {
        {1, "202403150002", "202403150001", {3}, "Batch 2 of 2 in the file: G001-222222-00, 1 claim", "202403150003"},
        {2, "202403150001", "202403150002", {1, 2}, "Batch 1 of 2 in the file: G001-111111-00, 2 claims", "202403150003"},
    };
    QStringList copied;
    QByteArray sentBytes;
    diskette::SetCopier([&](const QString& source, const QString& name) {
        QFile f(source);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        sentBytes = f.readAll();
        copied << name;
        return diskette::CopyResult();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reversed);
        exec(QStringLiteral("Delete From batches"));
        exec(QStringLiteral("Delete From items"));
        exec(QStringLiteral("Delete From claims"));
        exec(QStringLiteral("Delete From doctors"));
        forgetBatchIDs();
        gDiskIDCounter = 0;
        const QString file = groupFile();
        const auto [first, second] = halves(file);
        const QByteArray original = first + second;
        const QByteArray kept = c.reversedRow == 1 ? first : second;

        frmPrepare& f = onRow(c.reversedRow);
        ASSERT_EQ(f.gridBatches->TextMatrix(c.reversedRow, 2), QString::fromLatin1(c.reversed));
        dialogs->clear();
        dialogs->answer(vbNo);
        f.ReverseSubmission();
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->last().buttons(), int(vbYesNoCancel));
        EXPECT_EQ(dialogs->last().text,
                  QStringLiteral("This will reverse (undo) your submission\r\nby changing all claims\r\nin this batch to "
                                 "Pending.\r\n\r\nThe file ") +
                      file +
                      QStringLiteral(" holds 2 batches: 202403150001, 202403150002.\r\n\r\nYes reverses every batch of "
                                     "the file.\r\nNo reverses batch ") +
                      QString::fromLatin1(c.reversed) +
                      QStringLiteral(" only; the file is then sent again without it.\r\nCancel reverses nothing."));
        for (long claim : {1, 2, 3}) {
            const bool pending = std::find(c.pending.begin(), c.pending.end(), claim) != c.pending.end();
            EXPECT_EQ(batchOf(claim), pending ? QStringLiteral("000000000000") : QString::fromLatin1(c.left)) << claim;
        }

        // Never sent: the question names the batch left out; the copy holds
        // the other batch's bytes exactly, the file itself stays as it was.
        onRow(1);
        ASSERT_EQ(f.gridBatches->TextMatrix(1, 2), QString::fromLatin1(c.left));
        const QString note = QStringLiteral("Since it was made, batches of this file were reversed or deleted:\r\n") +
                             QString::fromLatin1(c.note) +
                             QStringLiteral("\r\nThe file goes without them: their claims are not sent again with it.");
        dialogs->clear();
        dialogs->answer(vbYes);
        f.cmdSubmitDisk_Click();
        ASSERT_GE(dialogs->asked().size(), 2u) << dialogs->messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(dialogs->asked()[0].text, note + QStringLiteral("\r\n\r\nWould you like to submit it?"));
        EXPECT_EQ(dialogs->messages().last(), QStringLiteral("Re-submission finished."));
        EXPECT_EQ(copied.last(), file);
        EXPECT_EQ(sentBytes, kept);
        EXPECT_EQ(fileBytes(file), original);
        EXPECT_EQ(leftovers(), QStringList()) << "the copy goes once it is sent";
        EXPECT_EQ(f.gridBatches->TextMatrix(1, 5), FormatShortDate(QDate(2024, 3, 15)));

        // Sent: both are said in the one question; No sends nothing.
        f.gridBatches->SetRow(1);
        dialogs->clear();
        dialogs->answer(vbNo);
        sentBytes.clear();
        f.cmdSubmitDisk_Click();
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->asked()[0].text.toStdString(), (QStringLiteral("This file (") + file + QStringLiteral(") was\r\nalready submitted on ") +
                                                FormatShortDate(QDate(2024, 3, 15)) + QStringLiteral(".\r\n\r\n") + note +
                                                QStringLiteral("\r\n\r\nWould you like to submit it again?")).toStdString());
        EXPECT_TRUE(sentBytes.isEmpty());

        // By EDT the same: the session is handed the copy's folder.
        f.edtMethod = [&](const QString&, const QString& name) {
            QFile copy(f.sBatchFolder + name);
            EXPECT_TRUE(copy.open(QIODevice::ReadOnly));
            sentBytes = copy.readAll();
        };
        f.gridBatches->SetRow(1);
        dialogs->clear();
        dialogs->answer(vbYes);
        f.cmdSubmitEDT_Click();
        EXPECT_EQ(sentBytes, kept);
        EXPECT_EQ(f.sBatchFolder, path(QString()));
        EXPECT_EQ(leftovers(), QStringList());
        f.edtMethod = nullptr;

        // The reversed claims go with the next preparation, in a file of their own.
        f.tabSubmit.SetTab(frmPrepare::pageSubmit);
        ASSERT_TRUE(f.PrepareBatch(QStringLiteral("A")));
        EXPECT_NE(f.sBatchFileName, file);
        for (long claim : c.pending)
            EXPECT_EQ(batchOf(claim), QString::fromLatin1(c.next)) << claim;
        EXPECT_EQ(fileBytes(f.sBatchFileName).count("HEH"), qsizetype(c.pending.size()));
    }
}

// A claim re-submitted since the file was sent is pending again, and its next
// preparation bills it: the copy sent again goes without its records.
TEST_F(ReversedBatchTest, AClaimReSubmittedSinceIsLeftOutOfTheResentCopy)
{
    QByteArray sentBytes;
    diskette::SetCopier([&](const QString& source, const QString&) {
        QFile f(source);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        sentBytes = f.readAll();
        return diskette::CopyResult();
    });
    const QString file = groupFile();
    const auto [first, second] = halves(file);
    exec(QStringLiteral("Update claims Set BatchID = '000000000000' Where ClaimID = 2"));
    // A claim no row carries any more (deleted) stays as the file holds it.
    exec(QStringLiteral("Delete From items Where ClaimID = 3"));
    exec(QStringLiteral("Delete From claims Where ClaimID = 3"));

    frmPrepare& f = onRow(2);
    ASSERT_EQ(f.gridBatches->TextMatrix(2, 2), QStringLiteral("202403150001"));
    dialogs->answer(vbYes);
    f.cmdSubmitDisk_Click();
    ASSERT_GE(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->asked()[0].text,
              QStringLiteral("Since it was made, these claims of the file were re-submitted:\r\nAccount 00000102 of batch "
                             "202403150001\r\nThe file goes without them: they are sent with their re-submission."
                             "\r\n\r\nWould you like to submit it?"));
    // Batch A holds claim 1 alone, its trailer counting one claim and one item; batch B goes whole.
    const QList<QByteArray> lines = first.split('\n');
    ASSERT_EQ(lines.size(), 7);  // HEB, two claims of two records, HEE, and after the last line end
    const QByteArray trailer = QByteArray("HEE0001000000001").leftJustified(79) + "\r\n";
    EXPECT_EQ(sentBytes.toStdString(), (lines[0] + '\n' + lines[1] + '\n' + lines[2] + '\n' + trailer + second).toStdString());
    EXPECT_EQ(fileBytes(file), first + second);

    // Both claims of A re-submitted: the batch is left out whole.
    exec(QStringLiteral("Update claims Set BatchID = '000000000000' Where ClaimID = 1"));
    f.gridBatches->SetRow(1);
    dialogs->clear();
    dialogs->answer(vbYes);
    f.cmdSubmitDisk_Click();
    EXPECT_TRUE(dialogs->asked()[0].text.contains(QStringLiteral("Batch 1 of 2 in the file: G001-111111-00, 2 claims")));
    EXPECT_EQ(sentBytes, second);
}

TEST_F(ReversedBatchTest, YesReversesEveryBatchOfTheFileAndCancelNone)
{
    const QString file = groupFile();
    frmPrepare& f = onRow(2);
    dialogs->answer(vbCancel);
    f.ReverseSubmission();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches")), 2);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From claims Where BatchID = '000000000000'")), 0);

    dialogs->answer(vbYes);
    f.ReverseSubmission();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches")), 0);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From claims Where BatchID = '000000000000'")), 3);
    EXPECT_EQ(f.gridBatches->TextMatrix(1, 2), QString());
    EXPECT_TRUE(QFile::exists(path(file))) << "the file on disk is the record of what went out";
}

TEST_F(ReversedBatchTest, TheRecordedPartOfAFileByItsRows)
{
    const QByteArray a = BatchLines("20240315", "111111", 2), b = BatchLines("20240315", "222222", 1);
    struct Row {
        const char* id;
        const char* provider;
        int claims;
    };
    struct Case {
        const char* what;
        QByteArray file;
        std::vector<Row> rows;
        QByteArray sent;           // empty: the file itself goes
        const char* refusal = "";  // the beginning of it
        int leftOut = 0;
    };
    const Row rowA{"202403150001", "111111", 2}, rowB{"202403150002", "222222", 1};
    const Case cases[] = {
        {"all recorded", a + b, {rowA, rowB}, {}},
        {"the second reversed", a + b, {rowA}, a, "", 1},
        {"the first reversed", a + b, {rowB}, b, "", 1},
        {"a row of another day's file of that name", a + b, {rowA, {"202403010001", "222222", 1}}, a, "", 1},
        {"none recorded", a + b, {}, {}, "No batch of the file HCG001.001 is recorded any more"},
        {"two alike, one recorded", a + a, {rowA}, {}, "The file HCG001.001 holds batches alike"},
        {"two alike, both recorded", a + a, {rowA, {"202403150002", "111111", 2}}, {}},
        {"not records: as it is", "HEB\r\n", {}, {}},
        {"a batch without trailer: as it is", a + b.left(b.size() - 81), {rowA}, {}},
    };
    const QString name = QStringLiteral("HCG001.001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("Delete From batches"));
        for (const Row& r : c.rows)
            exec(QStringLiteral("Insert Into batches (BatchID, GroupNum, ProviderNum, SpecCode, H, R, T, Records, Total, "
                                "FileName) Values (?, 'G001', ?, '00', ?, 0, ?, ?, 0, ?)"),
                 {QString::fromLatin1(r.id), QString::fromLatin1(r.provider), r.claims, r.claims, 2 * r.claims + 2, name});
        writeFile(name, c.file);
        const ClaimFileToSend s = RecordedPartOfClaimFile(*gMainDb, path(QString()), name);
        if (*c.refusal) {
            EXPECT_TRUE(s.refusal.startsWith(QString::fromLatin1(c.refusal))) << s.refusal.toStdString();
        }
        EXPECT_EQ(s.refusal.isEmpty(), *c.refusal == 0);
        EXPECT_EQ(s.leftOut.size(), c.leftOut);
        if (!c.sent.isEmpty()) {
            ASSERT_NE(s.folder, path(QString()));
            QFile sent(s.folder + name);
            ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
            EXPECT_EQ(sent.readAll(), c.sent);
        } else {
            EXPECT_EQ(s.folder, path(QString()));
        }
        EXPECT_EQ(fileBytes(name), c.file);
    }
}

// Two workstations share the program folder under one account: the start of
// the second while the first sends a copy leaves that copy to it, and takes
// only the folder of a re-send killed before, whatever the road.
TEST_F(ReversedBatchTest, AnotherWorkstationsStartLeavesTheCopyBeingSent)
{
    const QString file = groupFile();
    const QByteArray kept = halves(file).first;
    frmPrepare& f = onRow(1);
    dialogs->answer(vbNo);
    f.ReverseSubmission();  // the second batch only
    const QString killed = QStringLiteral("~resend-Ab12Cd");
    QStringList removed;
    QByteArray sent;
    // What the second workstation's start removes, and what the send then reads.
    const auto startAndRead = [&](const QString& source) {
        removed = RemoveSubmissionLeftovers(path(QString()));
        QFile copy(source);
        EXPECT_TRUE(copy.open(QIODevice::ReadOnly)) << source.toStdString();
        sent = copy.readAll();
    };
    diskette::SetCopier([&](const QString& source, const QString&) {
        startAndRead(source);
        return diskette::CopyResult();
    });
    f.edtMethod = [&](const QString&, const QString& name) { startAndRead(f.sBatchFolder + name); };
    const std::pair<const char*, std::function<void()>> roads[] = {
        {"by disk", [&] { f.cmdSubmitDisk_Click(); }},
        {"by EDT", [&] { f.cmdSubmitEDT_Click(); }},
    };
    for (const auto& [road, send] : roads) {
        SCOPED_TRACE(road);
        writeFile(killed + QLatin1Char('/') + file, "a killed re-send's copy");
        removed.clear();
        sent.clear();
        f.gridBatches->SetRow(1);
        dialogs->clear();
        dialogs->answer(vbYes);
        send();
        EXPECT_EQ(sent, kept);
        EXPECT_EQ(removed.join(u' ').toStdString(), path(killed).toStdString());
        EXPECT_EQ(leftovers(), QStringList()) << "the copy goes once it is sent";
        EXPECT_TRUE(errors.reports.empty()) << errors.messages().join(QLatin1Char('\n')).toStdString();
    }
    f.edtMethod = nullptr;
}

// A re-send killed while it sends (another run of this case, which makes the
// copy of the batches still recorded and is killed): the copy, a whole claim
// file, stays in its private folder of the program folder until the next
// start removes it; what the office keeps under like names stays.
TEST_F(ReversedBatchTest, AResendKilledWhileItSendsLeavesACopyTheNextStartRemoves)
{
    const QString name = QStringLiteral("HCG001.001");
    if (const QString folder = qEnvironmentVariable("CV_KILLED_RESEND"); !folder.isEmpty()) {
        auto db = dao::Database::Open(qEnvironmentVariable("CV_KILLED_RESEND_DB"));
        const ClaimFileToSend sending = RecordedPartOfClaimFile(*db, folder, name);
        ASSERT_NE(sending.folder, folder);
        ::kill(::getpid(), SIGKILL);
    }
    const QByteArray a = BatchLines("20240315", "111111", 2), b = BatchLines("20240315", "222222", 1);
    exec(QStringLiteral("Insert Into batches (BatchID, GroupNum, ProviderNum, SpecCode, H, R, T, Records, Total, "
                        "FileName) Values ('202403150001', 'G001', '111111', '00', 2, 0, 2, 6, 0, ?)"),
         {name});
    writeFile(name, a + b);
    QDir().mkpath(path(QStringLiteral("~resend-2024")));
    writeFile(QStringLiteral("~resend-Ab12Cd"), "the office's own file");

    QProcess killed;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CV_KILLED_RESEND"), path(QString()));
    env.insert(QStringLiteral("CV_KILLED_RESEND_DB"), gMainDb->Name());
    killed.setProcessEnvironment(env);
    killed.setProcessChannelMode(QProcess::MergedChannels);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    killed.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    ASSERT_TRUE(killed.waitForFinished(kGenerousWaitMs));
    ASSERT_EQ(killed.exitStatus(), QProcess::CrashExit) << killed.readAll().toStdString();

    const QStringList left = QDir(path(QString())).entryList({QStringLiteral("~resend-??????")}, QDir::Dirs);
    ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
    EXPECT_EQ(fileBytes(left.first() + QLatin1Char('/') + name), a) << "a whole copy of the file to send";

    EXPECT_EQ(RemoveSubmissionLeftovers(path(QString())), QStringList{path(left.first())});
    EXPECT_EQ(QDir(path(QString())).entryList({QStringLiteral("~*")}, QDir::AllEntries),
              (QStringList{QStringLiteral("~resend-2024"), QStringLiteral("~resend-Ab12Cd")}));
    EXPECT_EQ(fileBytes(name), a + b);
}

}  // namespace
