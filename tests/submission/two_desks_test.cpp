// Two workstations over one database, each with its own settings and so its
// own counter of claim files: in one program folder that two accounts share,
// and each in a program folder of its own.
#include "submission/DisketteDrive.h"
#include "tests/submission/PrepareFixture.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

struct WorkDesk {
    QString folder, config;  // its program folder and its settings' folder
    std::shared_ptr<dao::Database> db;
};

class TwoDesksTest : public PrepareTest {
protected:
    void SetUp() override
    {
        PrepareTest::SetUp();
        deskA = {home(), path(QStringLiteral(".config")), gMainDb};
    }
    void TearDown() override
    {
        use(deskA);
        if (deskB.db)
            deskB.db->Close();
        diskette::SetCopier(nullptr);
        PrepareTest::TearDown();
    }

    // Desk A with nothing prepared, and a desk B that has never prepared: in
    // A's program folder or in one of its own, with its own settings and connection.
    void startOver(bool ownFolder)
    {
        use(deskA);
        clearPreparations(home());
        if (deskB.db)
            deskB.db->Close();
        deskB.folder = ownFolder ? path(QStringLiteral("deskB/")) : home();
        deskB.config = path(QStringLiteral(".configB"));
        ASSERT_TRUE(QDir().mkpath(deskB.folder) && QDir().mkpath(deskB.config));
        clearPreparations(deskB.folder);
        QFile::remove(deskB.config + QStringLiteral("/Norv/Norv.ini"));
        deskB.db = dao::Database::Open(path(QStringLiteral("medical.mdb")));
    }
    // The desk left keeps its settings; the desk taken reads its own.
    void use(const WorkDesk& desk)
    {
        SaveAllSettings();
        qputenv("CORVANTILE_HOME", desk.folder.toUtf8());
        qputenv("XDG_CONFIG_HOME", desk.config.toUtf8());
        LoadAllSettings();
        gMainDb = desk.db;
    }
    static QByteArray bytesAt(const WorkDesk& desk, const QString& name)
    {
        QFile f(desk.folder + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList leftOver(const WorkDesk& desk)
    {
        return QDir(desk.folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
    }
    static void claimOf(long claimID, const QString& doctor)
    {
        addClaim(claimID, doctor, QStringLiteral("%1").arg(claimID, 8, 10, QLatin1Char('0')), QStringLiteral("HCP - P"));
        addItem(claimID, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
    }
    frmPrepare& onBatch(const QString& batchID)
    {
        frmPrepare& f = prep();
        f.tabSubmit.SetTab(frmPrepare::pageExisting);
        f.LoadBatches();
        for (int row = 1; row < f.gridBatches->Rows(); ++row)
            if (f.gridBatches->TextMatrix(row, 2) == batchID)
                f.gridBatches->SetRow(row);
        EXPECT_EQ(f.gridBatches->TextMatrix(f.gridBatches->Row(), 2), batchID);
        return f;
    }

    WorkDesk deskA, deskB;
};

TEST_F(TwoDesksTest, EachDesksFileKeepsItsNameItsBatchesAndItsBytes)
{
    for (const bool ownFolder : {false, true}) {
        SCOPED_TRACE(ownFolder ? "a program folder each" : "one program folder");
        startOver(ownFolder);

        // Group G001 of two provider numbers. Desk A prepares claims 1 and 2 of
        // A1 and 3 of A2; desk B, whose counter is its own, later 4 and 5 of A1,
        // a batch alike in provider and counts to A's first.
        addDoctor(QStringLiteral("A1"), QStringLiteral("G001"), QStringLiteral("111111"), QStringLiteral("00"));
        addDoctor(QStringLiteral("A2"), QStringLiteral("G001"), QStringLiteral("222222"), QStringLiteral("00"));
        claimOf(1, QStringLiteral("A1"));
        claimOf(2, QStringLiteral("A1"));
        claimOf(3, QStringLiteral("A2"));
        ASSERT_TRUE(prep().PrepareBatch(QStringLiteral("A1")));
        EXPECT_EQ(prep().sBatchFileName, QStringLiteral("HCG001.001"));
        const QByteArray fileOfA = bytesAt(deskA, QStringLiteral("HCG001.001"));
        const qsizetype second = fileOfA.indexOf("\r\nHEB") + 2;

        claimOf(4, QStringLiteral("A1"));
        claimOf(5, QStringLiteral("A1"));
        use(deskB);
        EXPECT_EQ(gDiskIDCounter, 0);
        ASSERT_TRUE(prep().PrepareBatch(QStringLiteral("A1")));
        // The name A's batches hold is passed over: no file replaces A's.
        EXPECT_EQ(prep().sBatchFileName, QStringLiteral("HCG001.002"));
        EXPECT_EQ(gDiskIDCounter, 2);
        const QByteArray fileOfB = bytesAt(deskB, QStringLiteral("HCG001.002"));
        EXPECT_TRUE(fileOfB.contains("00000004HCP") && fileOfB.contains("00000005HCP"));
        EXPECT_FALSE(fileOfB.contains("00000001HCP"));
        EXPECT_EQ(bytesAt(deskA, QStringLiteral("HCG001.001")), fileOfA);
        EXPECT_EQ(value(QStringLiteral("Select FileName From batches Where BatchID = '202403150003'")).toString(),
                  QStringLiteral("HCG001.002"));

        // Desk A reverses its first batch: only its own file's batches are offered; No takes that one alone.
        use(deskA);
        frmPrepare& f = onBatch(QStringLiteral("202403150001"));
        dialogs->clear();
        dialogs->answer(vbNo);
        f.ReverseSubmission();
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_TRUE(dialogs->last().text.contains(
            QStringLiteral("The file HCG001.001 holds 2 batches: 202403150001, 202403150002.")))
            << dialogs->last().text.toStdString();
        for (long claim : {1, 2})
            EXPECT_EQ(batchOf(claim), QStringLiteral("000000000000")) << claim;
        EXPECT_EQ(batchOf(3), QStringLiteral("202403150002"));
        for (long claim : {4, 5})
            EXPECT_EQ(batchOf(claim), QStringLiteral("202403150003")) << claim;

        // Each desk's re-send: A's file without its reversed batch, B's whole.
        QByteArray sent;
        QStringList names;
        diskette::SetCopier([&](const QString& source, const QString& name) {
            QFile file(source);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            sent = file.readAll();
            names << name;
            return diskette::CopyResult();
        });
        onBatch(QStringLiteral("202403150002"));
        dialogs->clear();
        dialogs->answer(vbYes);
        f.cmdSubmitDisk_Click();
        EXPECT_EQ(dialogs->messages().last(), QStringLiteral("Re-submission finished."));
        EXPECT_EQ(sent, fileOfA.mid(second));
        use(deskB);
        onBatch(QStringLiteral("202403150003"));
        dialogs->clear();
        f.cmdSubmitDisk_Click();
        EXPECT_EQ(dialogs->messages().last(), QStringLiteral("Re-submission finished."));
        EXPECT_EQ(sent, fileOfB);
        EXPECT_EQ(names, (QStringList{QStringLiteral("HCG001.001"), QStringLiteral("HCG001.002")}));
        diskette::SetCopier(nullptr);

        // The reversed claims go once more, in a file of A's under a name of its own.
        use(deskA);
        ASSERT_TRUE(prep().PrepareBatch(QStringLiteral("A1")));
        EXPECT_EQ(prep().sBatchFileName, QStringLiteral("HCG001.003"));
        const QByteArray again = bytesAt(deskA, QStringLiteral("HCG001.003"));
        EXPECT_TRUE(again.contains("00000001HCP") && again.contains("00000002HCP"));
        EXPECT_FALSE(again.contains("00000004HCP"));
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From claims Where BatchID = '000000000000'")), 0);
    }
}

TEST_F(TwoDesksTest, ADeskThatPreparesWhileAnotherWritesItsFileTakesAnotherName)
{
    // Two profiles of provider number 123456 (specialties 00 and 12): each
    // desk prepares one profile, both under that number. Desk B runs its
    // whole preparation between desk A's file and A's commit.
    struct Case {
        bool ownFolder;
        const char* nameOfA;
        const char* nameOfB;
    };
    // Sharing the folder, B finds A's file being written and leaves it alone;
    // each in its own folder, A finds the name recorded by B at its commit.
    const Case cases[] = {{false, "HC123456.001", "HC123456.002"}, {true, "HC123456.002", "HC123456.001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ownFolder ? "a program folder each" : "one program folder");
        startOver(c.ownFolder);
        addDoctor(QStringLiteral("X"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
        addDoctor(QStringLiteral("Y"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("12"));
        claimOf(1, QStringLiteral("X"));
        claimOf(2, QStringLiteral("Y"));

        frmPrepare windowOfB;
        windowOfB.Load();
        windowOfB.chkOneProfile->setChecked(true);
        frmPrepare& f = prep();
        f.chkOneProfile->setChecked(true);
        bool preparedByB = false;
        f.onBeforeRecording = [&] {
            use(deskB);
            preparedByB = windowOfB.PrepareBatch(QStringLiteral("Y"));
            use(deskA);
        };
        const bool preparedByA = f.PrepareBatch(QStringLiteral("X"));
        f.onBeforeRecording = nullptr;
        f.chkOneProfile->setChecked(false);
        EXPECT_TRUE(preparedByA);
        EXPECT_TRUE(preparedByB);
        EXPECT_TRUE(errors.reports.empty()) << errors.messages().join(QLatin1Char('\n')).toStdString();
        errors.clear();

        EXPECT_EQ(f.sBatchFileName, QString::fromLatin1(c.nameOfA));
        EXPECT_EQ(windowOfB.sBatchFileName, QString::fromLatin1(c.nameOfB));
        const QByteArray fileOfA = bytesAt(deskA, QString::fromLatin1(c.nameOfA));
        const QByteArray fileOfB = bytesAt(deskB, QString::fromLatin1(c.nameOfB));
        EXPECT_TRUE(fileOfA.contains("00000001HCP") && !fileOfA.contains("00000002HCP"));
        EXPECT_TRUE(fileOfB.contains("00000002HCP") && !fileOfB.contains("00000001HCP"));
        EXPECT_EQ(value(QStringLiteral("Select FileName From batches Where BatchID = ?"), {batchOf(1)}).toString(),
                  QString::fromLatin1(c.nameOfA));
        EXPECT_EQ(value(QStringLiteral("Select FileName From batches Where BatchID = ?"), {batchOf(2)}).toString(),
                  QString::fromLatin1(c.nameOfB));
        EXPECT_EQ(gDiskIDCounter, QString::fromLatin1(c.nameOfA).right(3).toLong());
        EXPECT_EQ(leftOver(deskA), QStringList());
        EXPECT_EQ(leftOver(deskB), QStringList());
    }
}

TEST_F(TwoDesksTest, WhenEveryNameIsHeldByABatchNoFileIsMade)
{
    addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
    claimOf(1, QStringLiteral("S"));
    {
        WriteTransaction trans(*gMainDb);
        for (int n = 0; n < 1000; ++n)
            exec(QStringLiteral("Insert Into batches (BatchID, FileName) Values (?, ?)"),
                 {QStringLiteral("20230301%1").arg(n + 1, 4, 10, QLatin1Char('0')),
                  QStringLiteral("HC123456.%1").arg(n, 3, 10, QLatin1Char('0'))});
        trans.Commit();
    }
    gDiskIDCounter = 41;
    dialogs->clear();
    EXPECT_FALSE(prep().PrepareBatch(QStringLiteral("S")));
    EXPECT_EQ(dialogs->messages(),
              QStringList{QStringLiteral("The claim file cannot be made for provider S:\r\nEvery name from HC123456.000 to "
                                         "HC123456.999 is held by a recorded batch. Delete the batches no longer needed "
                                         "on the Existing Batches page.")});
    EXPECT_EQ(gDiskIDCounter, 41);
    EXPECT_EQ(batchOf(1), QStringLiteral("000000000000"));
    EXPECT_EQ(QDir(home()).entryList({QStringLiteral("HC*")}, QDir::Files), QStringList());

    // One name given free again (its batch deleted) is the one taken.
    exec(QStringLiteral("Delete From batches Where FileName = 'HC123456.007'"));
    ASSERT_TRUE(prep().PrepareBatch(QStringLiteral("S")));
    EXPECT_EQ(prep().sBatchFileName, QStringLiteral("HC123456.007"));
    EXPECT_EQ(gDiskIDCounter, 1007);
}

}  // namespace
