// Whole sessions between two installations: this test program calls, a copy
// of it in another process (its own program folder, database and settings)
// waits for the call, and two pseudo-terminals joined by a pair of fake
// modems carry the words and the real transfer back-end's files. The clock is
// the system's: both programs and the transfer programs run in real time.
#include "core/modSql.h"
#include "submission/frmEDT.h"
#include "submission/frmSync.h"
#include "tests/submission/SyncFixture.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/ModemPair.h"
#include "tests/support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Names of the environment variables through which session() briefs the peer process: its folder,
// its end of the modem pair, the shared carrier file, the status it must end with and the error
// text it must list. The Answers test reads them back. An ordinary run of the program leaves the
// first one unset, and the test then skips itself.
const char* const kPeerHome = "CV_SYNC_PEER_HOME";
const char* const kPeerPort = "CV_SYNC_PEER_PORT";
const char* const kPeerCarrier = "CV_SYNC_PEER_CARRIER";
const char* const kPeerExpect = "CV_SYNC_PEER_EXPECT";
const char* const kPeerErrors = "CV_SYNC_PEER_ERRORS";

// The answering installation, run only as the peer of a session test.
TEST(SyncPeerProcess, Answers)
{
    const QString home = qEnvironmentVariable(kPeerHome);
    if (home.isEmpty())
        GTEST_SKIP() << "runs as the peer of a session test";
    // Both variables are set before the settings mirrors are reset and the first setting is saved,
    // so the peer's settings stay apart from the caller's. The folder must end in a slash, because
    // names such as ".config" and "medical.mdb" are appended directly.
    qputenv("CORVANTILE_HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral(".config")).toUtf8());
    ResetSettingsMirrors();
    // Each installation calls its port COM3, but the setting behind that name differs: the caller
    // gets slave 0 of the pair, the peer slave 1.
    SaveSetting(AppName(), QStringLiteral("Ports"), QStringLiteral("COM3"), qEnvironmentVariable(kPeerPort));
    ModemPairCarrier carrier(qEnvironmentVariable(kPeerCarrier));
    ScriptedDialogs dialogs;
    ErrorRecorder errors;
    gOpenedDb = dao::Database::Open(home + QStringLiteral("medical.mdb"));
    gMainDb = gOpenedDb;
    // Port number, line settings and phone number, separated by bars. The phone part stays empty
    // because this side only waits for a call.
    gTrackChanges = QStringLiteral("3|57600,n,8,1|");
    {
        frmSync& f = FormInstance<frmSync>();
        f.Load();
        // Returns only when the session has ended, so the label read next holds the final status.
        f.cmdWait_Click();
        EXPECT_EQ(f.lblEvent->text().toStdString(), qEnvironmentVariable(kPeerExpect).toStdString());
        UnloadForm<frmSync>();
    }
    // Only a finished session must be free of reports; a failed one may leave some, so they are
    // not checked.
    if (qEnvironmentVariable(kPeerExpect) == QLatin1String("Finished!")) {
        EXPECT_TRUE(errors.reports.empty()) << errors.messages().join("\n").toStdString();
    }
    // The one question expected: the error list naming what was given.
    const QString listed = qEnvironmentVariable(kPeerErrors);
    // The first dialog that matches is used up by this flag. A second copy of the same list, or a
    // dialog of another kind, falls through to the failure below.
    bool sawList = false;
    for (const AskedDialog& d : dialogs.asked()) {
        if (!listed.isEmpty() && !sawList && d.title == QLatin1String("Errors") && d.text.contains(listed)) {
            sawList = true;
            continue;
        }
        ADD_FAILURE() << "asked: " << d.title.toStdString() << ": " << d.text.toStdString();
    }
    // Covers the opposite case, where a list was expected and none came. With no expected text
    // both sides are false and the check holds.
    EXPECT_EQ(sawList, !listed.isEmpty()) << "no error list naming " << listed.toStdString();
    CloseMainDatabase();
}

// A session log as lines of text, for a failure message.
std::string Rows(QString html)
{
    // Row ends become line breaks before the tags are stripped; in the other order the rows would
    // run together into one line.
    html.replace(QStringLiteral("</TR>"), QStringLiteral("\n"));
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return html.toStdString();
}

// Calling side of a session test. SetUp builds both installations, a test fills them with
// peerExec() and files, session() runs the two ends to completion, and only then are the results
// read. session() leaves the window loaded, so TearDown unloads it.
class SyncSessionTest : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        // Replaces the clock of the base fixture with the system's, after the base SetUp and until
        // TearDown puts it back. A manual clock here would not move along with the other process.
        SetClock(nullptr);
        // The pair comes first because the COM3 setting needs its slave path. The carrier object
        // takes the same file path as the pair, and session() passes that path on to the peer.
        pair = std::make_unique<ModemPair>(path(QStringLiteral("carrier")));
        SaveSetting(AppName(), QStringLiteral("Ports"), QStringLiteral("COM3"), pair->slavePath(0));
        carrier = std::make_unique<ModemPairCarrier>(path(QStringLiteral("carrier")));
        peerHome = path(QStringLiteral("peer/"));
        QDir().mkpath(peerHome + QStringLiteral("Sync-Send"));
        QDir().mkpath(peerHome + QStringLiteral("Sync-Receive"));
        ASSERT_TRUE(QFile::copy(binaryDir() + QStringLiteral("/bin/cvblank.db"), peerHome + QStringLiteral("medical.mdb")));
        // QFile::copy carries over the permissions of its source, so a read-only blank database
        // would give the peer a copy it cannot write to.
        QFile::setPermissions(peerHome + QStringLiteral("medical.mdb"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        gTrackChanges = QStringLiteral("3|57600,n,8,1|5551234");
    }
    void TearDown() override
    {
        // The window goes first, while the carrier and the modem pair it works with still exist.
        if (IsLoaded<frmSync>())
            UnloadForm<frmSync>();
        carrier.reset();
        pair.reset();
        SetClock(&clock());
        SyncTest::TearDown();
    }
    // Opens and closes its own connection on each call, so this process holds no handle on the
    // peer's database while a session runs. With dbFailOnError a bad statement raises an error
    // instead of quietly leaving the test data incomplete.
    void peerExec(const QString& sql)
    {
        auto db = dao::Database::Open(peerHome + QStringLiteral("medical.mdb"));
        db->Execute(sql, dao::dbFailOnError);
        db->Close();
    }
    QStringList peerIds()
    {
        auto db = dao::Database::Open(peerHome + QStringLiteral("medical.mdb"));
        QStringList out;
        // Sorted, so that tests can compare the list with a literal one.
        auto rs = db->OpenRecordset(QStringLiteral("Select PatientID From patients Order By PatientID"), dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext())
            out << rs->Fields(0).toString();
        rs->Close();
        db->Close();
        return out;
    }
    // Starts the peer, calls it and waits for both ends; the caller's last status.
    QString session(const QString& peerExpects, const QString& peerErrors = QString())
    {
        QProcess peer;
        // Starts from a copy of this process's environment, so the peer finds its libraries as we
        // do; only the entries below differ.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPeerHome), peerHome);
        env.insert(QString::fromLatin1(kPeerPort), pair->slavePath(1));
        env.insert(QString::fromLatin1(kPeerCarrier), path(QStringLiteral("carrier")));
        env.insert(QString::fromLatin1(kPeerExpect), peerExpects);
        env.insert(QString::fromLatin1(kPeerErrors), peerErrors);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        peer.setProcessEnvironment(env);
        // Standard error is merged into standard output, so one readAll() yields the whole story
        // for a failure message.
        peer.setProcessChannelMode(QProcess::MergedChannels);
        // The peer is this same executable, limited by the filter to the one answering test.
        peer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SyncPeerProcess.Answers")});
        EXPECT_TRUE(peer.waitForStarted(10000));
        frmSync& f = FormInstance<frmSync>();
        f.Load();
        // Runs the calling half to its end before returning, while the peer works through its own
        // half in parallel.
        f.cmdDial_Click();
        const QString status = f.lblEvent->text();
        // The state is checked first because waitForFinished() returns false for a process that
        // has already ended. The wait is limited to two minutes.
        EXPECT_TRUE(peer.state() == QProcess::NotRunning || peer.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(peer.readAll());
        EXPECT_EQ(peer.exitCode(), 0) << output.toStdString();
        // A skipped test also exits with 0, so the exit code alone would not show that the peer
        // really ran. The summary line counts one passed test only if it did.
        EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
        // Both logs are added only after something has failed, to show how far each side came.
        if (HasFailure())
            ADD_FAILURE() << "calling log:\n" << Rows(text(QStringLiteral("SYNC-LOG.HTM"))) << "\nanswering log:\n"
                          << Rows(QString::fromLatin1(readFile(peerHome + QStringLiteral("SYNC-LOG.HTM"))));
        return status;
    }
    // Plain files only, sorted by name; a folder that does not exist gives an empty list.
    static QStringList names(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    std::unique_ptr<ModemPair> pair;
    std::unique_ptr<ModemPairCarrier> carrier;
    QString peerHome;
    ScriptedDialogs dialogs;
    ErrorRecorder errors;
};

// The caller starts with patients 1, 2 and 3, the peer with 1 and 5. Each must receive what it
// lacks, so both end with 1, 2, 3 and 5.
TEST_F(SyncSessionTest, BothInstallationsEndWithEveryPatientAndEveryFileArchived)
{
    addPatients({1, 2, 3});  // no LOG.TXT here: the calling half starts with NONEWS
    peerExec("Insert Into patients (PatientID, LName) Values (1, 'P1')");
    // The quote, angle bracket, bar and square brackets must survive being written into ADD.TXT as
    // SQL and run here; the values are compared further down.
    peerExec("Insert Into patients (PatientID, FName, LName, Notes) Values (5, 'Zoe', 'O''Neil', '<2 years|[x]')");
    {
        QFile log(peerHome + QStringLiteral("Sync-Send/LOG.TXT"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        // Only the peer has a change to report. Patient 1 here must take the first name 'Peer'
        // from it.
        log.write("Update patients Set FName='Peer' Where PatientID=1\r\n");
    }
    EXPECT_EQ(session(QStringLiteral("Finished!")), "Finished!");
    EXPECT_TRUE(errors.reports.empty()) << errors.messages().join("\n").toStdString();
    EXPECT_TRUE(dialogs.asked().empty());

    EXPECT_EQ(ids(), (QStringList{"1", "2", "3", "5"}));
    EXPECT_EQ(peerIds(), (QStringList{"1", "2", "3", "5"}));
    EXPECT_EQ(value("Select FName From patients Where PatientID=1"), "Peer");
    EXPECT_EQ(value("Select Notes From patients Where PatientID=5"), "<2 years|[x]");
    EXPECT_EQ(value("Select LName From patients Where PatientID=5"), "O'Neil");

    // Accepts a name such as LOG-20240115-093000.TXT and refuses a plain LOG.TXT, so a file that
    // was used but not archived fails the test.
    const QRegularExpression archived(QStringLiteral("^(LOG|COMPARE|MISSING|ADD)-\\d{8}-\\d{6}\\.TXT$"));
    for (const QString& folder : {path("Sync-Send"), path("Sync-Receive"), peerHome + "Sync-Send", peerHome + "Sync-Receive"}) {
        const QStringList files = names(folder);
        EXPECT_FALSE(files.isEmpty()) << folder.toStdString();
        for (const QString& name : files)
            EXPECT_TRUE(archived.match(name).hasMatch()) << folder.toStdString() << ": " << name.toStdString();
    }
    // One log travelled, from the peer to us, so it is archived once in the folder it left and
    // once in the folder it reached.
    EXPECT_EQ(names(peerHome + "Sync-Send").filter(QStringLiteral("LOG-")).size(), 1);
    EXPECT_EQ(names(path("Sync-Receive")).filter(QStringLiteral("LOG-")).size(), 1);

    const QString log = text(QStringLiteral("SYNC-LOG.HTM"));
    EXPECT_TRUE(log.contains("NONEWS"));
    EXPECT_TRUE(log.contains("FINE"));
    EXPECT_TRUE(pair->commands(0).startsWith("ATDT5551234#13"));
    EXPECT_TRUE(pair->commands(1).contains("ATA#13"));

    // The next change starts a new log.
    LogSyncSql(QStringLiteral("Delete From patients Where PatientID=3"));
    // An exact match: the line stands alone, with nothing carried over from an earlier log.
    EXPECT_EQ(text(QStringLiteral("Sync-Send/LOG.TXT")), "Delete From patients Where PatientID=3\r\n");
}

TEST_F(SyncSessionTest, ARelayDroppedMidTransferFailsBothSidesAndKeepsTheLog)
{
    addPatients({1});
    peerExec("Insert Into patients (PatientID, LName) Values (1, 'P1')");
    QStringList lines;
    // Each line has more than 80 characters, so 4000 of them exceed 320,000, far past the 40,000
    // at which the relay is set to drop. The line is lost while the log is still on its way.
    for (int i = 0; i < 4000; ++i)
        lines << QStringLiteral("Update patients Set Notes='change %1 of a long day at the office' Where PatientID=1").arg(i);
    writeLines(QStringLiteral("Sync-Send/LOG.TXT"), lines);
    pair->dropAfter(40000);
    EXPECT_EQ(session(QStringLiteral("Failed, Try Again")), "Failed, Try Again");
    EXPECT_TRUE(pair->dropped());
    EXPECT_TRUE(QFile::exists(path("Sync-Send/LOG.TXT")));  // not confirmed, so not archived
    // The filter matches LOG.TXT as well as an archived LOG name, so neither a partial file nor a
    // used one may remain at the peer.
    EXPECT_TRUE(names(peerHome + "Sync-Receive").filter(QStringLiteral("LOG")).isEmpty());
    auto db = dao::Database::Open(peerHome + QStringLiteral("medical.mdb"));
    auto rs = db->OpenRecordset(QStringLiteral("Select Notes From patients Where PatientID=1"), dao::dbOpenSnapshot);
    // The peer's row was inserted without notes, so null shows that none of the updates was run.
    EXPECT_TRUE(rs->Fields(0).isNull());
    rs->Close();
    db->Close();
    errors.clear();
}

TEST_F(SyncSessionTest, ADamagedCompareFileEndsTheSessionWithItsErrorListedWhereItArrived)
{
    // Patient 0 is no patient number: our COMPARE.TXT begins "0-1".
    addPatients({0, 1});
    peerExec("Insert Into patients (PatientID, LName) Values (1, 'P1')");
    // The second argument makes the peer require exactly one error list with this text, while the
    // checks below require that no dialog appears on our side.
    EXPECT_EQ(session(QStringLiteral("Failed, Try Again"),
                      QStringLiteral("13 COMPARE.TXT not answered: Not a range of patient numbers: 0-1")),
              "Failed, Try Again");
    // The answer never came, so nothing was prepared or sent here.
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_TRUE(errors.reports.empty()) << errors.messages().join("\n").toStdString();
    EXPECT_FALSE(QFile::exists(path("Sync-Send/ADD.TXT")));
    // MISSING.TXT is the answer to a COMPARE.TXT, and ADD.TXT the answer to MISSING.TXT, so the
    // refusal at the first step must leave both out.
    EXPECT_TRUE(names(peerHome + "Sync-Send").filter(QStringLiteral("MISSING")).isEmpty());
    // The peer keeps the damaged file to be looked at, and added nobody.
    EXPECT_TRUE(QFile::exists(peerHome + QStringLiteral("Sync-Receive/COMPARE.TXT")));
    EXPECT_EQ(peerIds(), QStringList{"1"});
}

}  // namespace
