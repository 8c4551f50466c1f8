// The local health-card validation service: requests, responses, the archive
// and the wait, against a scripted service on the manual clock.
#include "core/Conversions.h"
#include "core/MainTimers.h"
#include "core/ProgramState.h"
#include "patients/frmPatients.h"
#include "core/modSettings.h"
#include "patients/swipe/SwipeMatching.h"
#include "platform/Clock.h"
#include "shell/frmCMain.h"
#include "submission/modHCV.h"
#include "tests/submission/EdtFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

// The service beside the program: every half second it answers each request
// in the request folder with a response file in the response folder, after a
// delay, echoing the station id and the record; the answer per health number
// is scripted. Several stations share its folders.
class ScriptedHcvService : public QObject {
public:
    // The timer runs on the manual clock, so the service acts only while a test advances that
    // clock, at most once per 500 ms of it.
    ScriptedHcvService(QString out, QString in, qint64 delayMs) : m_out(out), m_in(in), m_delay(delayMs)
    {
        connect(&m_poll, &ClockTimer::timeout, this, [this] { poll(); });
        m_poll.setInterval(500);
        m_poll.setEnabled(true);
    }
    // The fields after the code, for one health number; none: the service is silent.
    std::map<QString, QString> answers;
    int answered = 0;

private:
    // Works in two passes. The first takes every readable request out of the folder into
    // m_pending, the second answers the entries whose time has come. With a 3000 ms delay, a
    // request found by the poll at 500 ms is due at 3500 ms and is answered by the poll at that
    // moment.
    void poll()
    {
        const qint64 now = TickCount();
        for (const QFileInfo& file : QDir(m_out).entryInfoList(QDir::Files, QDir::Name)) {
            QFile f(file.filePath());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            // Drops the CR and LF that end the request, because the record is echoed with more
            // fields after it on the same line.
            const QString line = QString::fromLatin1(f.readAll()).chopped(2);
            f.close();
            // Removed once it has been read, so the next poll doesn't queue the same request
            // again. A request that could not be opened stays for a later poll.
            QFile::remove(file.filePath());
            m_pending.push_back({now + m_delay, file.fileName(), line});
        }
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (it->due > now) {
                ++it;
                continue;
            }
            const QString station = it->line.section(QLatin1Char('|'), 0, 0);
            // Everything after the first bar, so the record is echoed whole even if it held a bar
            // itself.
            const QString record = it->line.section(QLatin1Char('|'), 1);
            // The health number follows the nine characters of "RPVR0300 " and fills ten places.
            // Trimming takes off the padding of a shorter number, so the keys of answers are
            // written without blanks.
            const auto answer = answers.find(record.mid(9, 10).trimmed());
            if (answer != answers.end()) {
                QDir().mkpath(m_in);
                // The response takes the request's name with an R before it, so two requests of
                // different names never overwrite each other's answers.
                QFile r(m_in + QStringLiteral("R") + it->name);
                if (r.open(QIODevice::WriteOnly))
                    r.write((station + QLatin1Char('|') + record + QLatin1Char('|') + answer->second + "\r\n")
                                .toLatin1());
                ++answered;
            }
            // Erased whether or not an answer was scripted: a silent service loses the request for
            // good and doesn't answer it later. The iterator comes from erase, as the old one is
            // no longer valid.
            it = m_pending.erase(it);
        }
    }
    struct Pending {
        // Tick count in milliseconds from which the entry may be answered; the first poll at or
        // after it does so.
        qint64 due;
        QString name;
        QString line;
    };
    QString m_out, m_in;
    qint64 m_delay;
    std::vector<Pending> m_pending;
    ClockTimer m_poll;
};

// Each test starts as station ST1 with no timers running. A test that calls startTimers lets the
// clock drive the reading; the others call ReadHCVResponses themselves.
class HcvTest : public EdtTest {
protected:
    void SetUp() override
    {
        EdtTest::SetUp();
        gHCVWaiting = false;
        gTcpFlags[1] = true;
        general("HX", "ST1");
    }
    // The flags, the hook and the environment variable are global to the process, so they are put
    // back here, also when an ASSERT ended the test early.
    void TearDown() override
    {
        qunsetenv("CORVANTILE_NETWORK_ROOT");
        // The service is detached before timers.reset(), so it isn't left installed on timers that
        // are already destroyed.
        InstallHCVService(nullptr);
        onWriteHCVRequest = nullptr;
        timers.reset();
        gTcpFlags[1] = false;
        gHCVWaiting = false;
        EdtTest::TearDown();
    }
    static void general(const char* key, const QString& value)
    {
        SaveSetting(gAppName, QStringLiteral("General"), QString::fromLatin1(key), value);
    }
    void startTimers()
    {
        timers = std::make_unique<MainTimers>();
        InstallHCVService(timers.get());
    }
    // The argument more adds one column, written as Column=literal and split at the first equals
    // sign. "HNCheckDate=#2024/03/15 08:00#" appends HNCheckDate to the columns and the date to
    // the values. The literal goes into the SQL as it stands, so it must bring its own quotes or #
    // signs.
    static void addPatient(int id, const QString& hn, const QString& more = {})
    {
        exec(QStringLiteral("Insert Into patients (PatientID, HealthNum, FName, LName, Sex, DOB%1) "
                            "Values (%2, '%3', 'Ann', 'Old', 'F', #1970/02/03#%4)")
                 .arg(more.isEmpty() ? QString() : QStringLiteral(", ") + more.section(QLatin1Char('='), 0, 0))
                 .arg(id)
                 .arg(hn)
                 .arg(more.isEmpty() ? QString() : QStringLiteral(", ") + more.section(QLatin1Char('='), 1)));
    }
    // Gives seven strings in a fixed order that the tests index: 0 Response, 1 Status, 2 FName, 3
    // LName, 4 Sex, 5 DOB, 6 "checked" or empty. Null fields come back as empty strings. The
    // patient must exist, since the row is read without a test for an empty recordset.
    static QStringList patient(const QString& hn)
    {
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select Response, Status, FName, LName, Sex, DOB, HNCheckDate From patients "
                           "Where HealthNum = ?"),
            {hn}, dao::dbOpenSnapshot);
        QStringList values;
        for (int i = 0; i < 6; ++i)
            values << rs->Fields(i).toString();
        values << (rs->Fields(6).isNull() ? QString() : QStringLiteral("checked"));
        return values;
    }
    // Ends in a slash because callers append file names and subfolders directly. This is where
    // requests go while a test sets no HO folder.
    QString outFolder() const { return path(QStringLiteral("HCVOUT")) + QLatin1Char('/'); }
    QString inFolder() const { return path(QStringLiteral("HCVIN")) + QLatin1Char('/'); }
    QStringList files(const QString& folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    QByteArray onlyRequest() const
    {
        const QStringList names = files(outFolder());
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void. Without a file, value(0) is empty, the open fails and the caller compares
        // against empty bytes.
        EXPECT_EQ(names.size(), 1) << names.join(QLatin1Char(',')).toStdString();
        QFile f(outFolder() + names.value(0));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Adds the CR LF itself, so callers pass the bare line. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void respond(const QString& name, const QString& line, const QString& folder = {})
    {
        const QString in = folder.isEmpty() ? inFolder() : folder;
        QDir().mkpath(in);
        QFile f(in + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(line.toLatin1() + "\r\n");
    }
    // The start of an echoed record: 9 characters of prefix, 10 of health number, the version code
    // AB and 8 asterisks, 29 in all. It is shorter than a real request's 82, and the responses
    // built on it are still applied.
    static QString record(const QString& hn)
    {
        return QStringLiteral("RPVR0300 ") + FitToWidth(hn, 10) + QStringLiteral("AB********");
    }
    std::unique_ptr<MainTimers> timers;
};

TEST_F(HcvTest, RequestsAreOneFittedLineEndedByCrLf)
{
    general("FX", "1234567X");
    general("PX", "PROV");
    general("MX", "ME");
    struct Case {
        QString hn, vc, record;
    } cases[] = {
        {"123456789", "AB", "123456789 AB"},
        {"12345678901", "ABC", "1234567890AB"},
        {"1234567890", "", "1234567890  "},
    };
    for (const Case& c : cases) {
        // Emptied for each case because onlyRequest expects exactly one file.
        QDir(outFolder()).removeRecursively();
        WriteHCVRequest(c.hn, c.vc, false);
        const QByteArray bytes = onlyRequest();
        // Fixed widths throughout: an 11-digit number is cut to 10, a 9-digit one padded with a
        // blank, version ABC cut to AB. The settings are fitted too: FX loses its eighth
        // character, PX is padded to 10 and MX to 8.
        const QByteArray expected = "ST1|RPVR0300 " + c.record.toLatin1() + "********1234567PROV      ME      " +
                                    QByteArray(8, ' ') + QByteArray(20, '#') + "\r\n";
        EXPECT_EQ(bytes, expected) << c.hn.toStdString();
        // Less the 4 characters of "ST1|" and the 2 of the line end, the record is 9 + 12 + 8 + 7
        // + 10 + 8 + 8 + 20 = 82 long.
        EXPECT_EQ(bytes.size() - 4 - 2, 82);
    }
    const QString name = files(outFolder()).value(0);
    EXPECT_EQ(name, Now().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".txt"));
}

TEST_F(HcvTest, TheRequestFolderIsUnderTheProgramFolderAndNoRequestReplacesAnother)
{
    general("HO", "req\\out\\");
    WriteHCVRequest(QStringLiteral("1234567890"), QString(), false);
    WriteHCVRequest(QStringLiteral("2234567890"), QString(), false);
    const QString stamp = Now().toString(QStringLiteral("yyyyMMddHHmmss"));
    // The clock stands still between the two writes, so both would be named for the same second;
    // the second request takes the name of the next one.
    const QString next = Now().addSecs(1).toString(QStringLiteral("yyyyMMddHHmmss"));
    EXPECT_EQ(files(path(QStringLiteral("req/out"))), (QStringList{stamp + ".txt", next + ".txt"}));
    EXPECT_FALSE(QFileInfo::exists(outFolder()));
    EXPECT_EQ(HCVFolderOnDisk(QStringLiteral("a\\b\\")), path(QStringLiteral("a/b/")));
    EXPECT_EQ(HCVFolderOnDisk(QStringLiteral("/abs/x/")), QStringLiteral("/abs/x/"));

    qputenv("CORVANTILE_NETWORK_ROOT", path(QStringLiteral("net")).toUtf8());
    // With the root set, a network path maps to root/host/share. A path that climbs with ".."
    // gives an empty string instead of a folder.
    EXPECT_EQ(HCVFolderOnDisk(QStringLiteral("\\\\frontdesk\\clinic\\hcv\\")), path(QStringLiteral("net/frontdesk/clinic/hcv/")));
    EXPECT_EQ(HCVFolderOnDisk(QStringLiteral("\\\\frontdesk\\..\\etc\\")), QString()) << "never outside the root";
    general("HO", "\\\\frontdesk\\clinic\\hcv\\");
    WriteHCVRequest(QStringLiteral("3234567890"), QString(), false);
    EXPECT_EQ(files(path(QStringLiteral("net/frontdesk/clinic/hcv"))).size(), 1);
    qunsetenv("CORVANTILE_NETWORK_ROOT");
}

TEST_F(HcvTest, ACardCheckedTodayIsNotAskedAgainUnlessForcedAndOnlyAStoredPatientStartsTheWait)
{
    startTimers();
    addPatient(1, QStringLiteral("1111111111"), QStringLiteral("HNCheckDate=#") +
                                                     Now().toString(QStringLiteral("yyyy/MM/dd")) + " 08:00#");
    addPatient(2, QStringLiteral("2222222222"));
    WriteHCVRequest(QStringLiteral("1111111111"), QString(), false);
    EXPECT_TRUE(files(outFolder()).isEmpty());
    EXPECT_FALSE(gHCVWaiting);

    // A number without a patient row still gets its request and sets gHCVWaiting, but the wait
    // timer stays off.
    WriteHCVRequest(QStringLiteral("9999999999"), QString(), false);
    EXPECT_EQ(files(outFolder()).size(), 1);
    EXPECT_TRUE(gHCVWaiting);
    EXPECT_FALSE(timers->tmrHCVWait.isEnabled()) << "no patient, no wait";

    // Forced, so today's check of patient 1 doesn't hold it back. With patient 2, who was never
    // checked, the folder now holds three requests.
    WriteHCVRequest(QStringLiteral("1111111111"), QString(), true);
    WriteHCVRequest(QStringLiteral("2222222222"), QString(), false);
    EXPECT_EQ(files(outFolder()).size(), 3);
    EXPECT_TRUE(timers->tmrHCVWait.isEnabled());
}

TEST_F(HcvTest, CodesGiveTheirStatusAndText)
{
    struct Case {
        const char* code;
        int status;
        const char* text;
    } cases[] = {
        {"9C", 2, "Health care provider/facility not authorized for HCV"},
        {"93", 5, ""},
        {"90", 4, "Infomration not available"},
        {"99", 4, "System not available"},
        {"80", 2, "Damaged card"},
        {"53", 1, "Card passed validation; Card is expired"},
        {"50", 1, "Card passed validation"},
        {"56", 2, ""},
        {"9Z", 2, ""},
        {" 5", 2, ""},
    };
    // The status can't be told from the first character: 50 and 53 give 1 but 56 gives 2, and 90
    // gives 4 but 9C gives 2. An unknown code such as 9Z gives 2 and no text, while 93 has a
    // status of its own and no text.
    for (const Case& c : cases) {
        EXPECT_EQ(HCVResponseStatus(QString::fromLatin1(c.code)), c.status) << c.code;
        EXPECT_EQ(HCVResponseText(QString::fromLatin1(c.code)), QString::fromLatin1(c.text)) << c.code;
    }
}

TEST_F(HcvTest, ResponsesApplyToThisStationsPatientsOnly)
{
    startTimers();
    addPatient(1, QStringLiteral("1111111111"));
    addPatient(2, QStringLiteral("2222222222"));
    addPatient(3, QStringLiteral("3333333333"));
    // A quote before the station id is ignored and blanks around the name are trimmed. In c.txt
    // the quote follows the id, so that line doesn't count as ST1's.
    respond("a.txt", "\"ST1|" + record("1111111111") + "|9C|x|AB|  New  | Bob |M|19800405");
    respond("b.txt", "ST2|" + record("2222222222") + "|50|x|");
    respond("c.txt", "ST1\"|" + record("2222222222") + "|50|x|");
    // Ends after the code, so only the response, its status and the check date change; the stored
    // name, sex and birth date stay.
    respond("d.txt", "ST1|" + record("3333333333") + "|53|");
    // Two answers for two messages, a.txt and d.txt; the files of b and c show none.
    dialogs->answer(vbOK).answer(vbOK);
    ReadHCVResponses();

    EXPECT_EQ(patient("1111111111"), (QStringList{"9C", "2", "Bob", "New", "M", "1980-04-05", "checked"}));
    EXPECT_EQ(patient("2222222222"), (QStringList{"", "", "Ann", "Old", "F", "1970-02-03", ""}));
    EXPECT_EQ(patient("3333333333"), (QStringList{"53", "1", "Ann", "Old", "F", "1970-02-03", "checked"}));
    EXPECT_EQ(files(inFolder()), (QStringList{"b.txt", "c.txt"})) << "another station's files stay";

    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->asked()[0].title, QStringLiteral("CV HCV"));
    EXPECT_EQ(dialogs->asked()[0].text,
              QStringLiteral("HN: 1111111111 VC: AB\r\nName: New, Bob\r\nDOB: ") + FormatShortDate(QDate(1980, 4, 5)) +
                  QStringLiteral(" Sex: M\r\nResponse Code: 9C\r\nResponse Message: "
                                 "Health care provider/facility not authorized for HCV"));
    EXPECT_EQ(dialogs->asked()[1].text,
              QStringLiteral("HN: 3333333333 VC: \r\nName: , \r\nDOB:  Sex: \r\nResponse Code: 53\r\n"
                             "Response Message: Card passed validation; Card is expired"))
        << "nothing of the first response";
}

TEST_F(HcvTest, ABirthDateThatIsNoDateOrLiesAheadIsNotWritten)
{
    addPatient(1, QStringLiteral("1111111111"));
    addPatient(2, QStringLiteral("2222222222"));
    // Month 13 and day 45 make no date. Only the birth date is held back: the names and sex of the
    // same response are written.
    respond("a.txt", "ST1|" + record("1111111111") + "|50|x|AB|New|Bob|M|19801345");
    respond("b.txt", "ST1|" + record("2222222222") + "|50|x|AB|New|Bob|M|" +
                         Today().addDays(1).toString(QStringLiteral("yyyyMMdd")));
    dialogs->answer(vbOK).answer(vbOK);
    ReadHCVResponses();
    EXPECT_EQ(patient("1111111111").mid(2, 4), (QStringList{"Bob", "New", "M", "1970-02-03"}));
    EXPECT_EQ(patient("2222222222").mid(2, 4), (QStringList{"Bob", "New", "M", "1970-02-03"}));
}

TEST_F(HcvTest, AResponseThatCanNeverApplyIsSetAsideOnceAndTheOthersStillApply)
{
    addPatient(1, QStringLiteral("1111111111"));
    addPatient(2, QStringLiteral("2222222222"));
    // The 80-letter last name makes this response fail as a whole: not even its code reaches the
    // patient. One dialog answer is enough, since only b.txt is shown.
    respond("a.txt", "ST1|" + record("1111111111") + "|50|x|AB|" + QString(80, QLatin1Char('L')) + "|Bob|M|");
    respond("b.txt", "ST1|" + record("2222222222") + "|50|");
    dialogs->answer(vbOK);
    ReadHCVResponses();
    EXPECT_EQ(patient("2222222222").value(0), QStringLiteral("50"));
    EXPECT_EQ(patient("1111111111").value(0), QString());
    EXPECT_EQ(files(inFolder() + "Bad"), QStringList{"a.txt"});
    EXPECT_TRUE(files(inFolder()).isEmpty());
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.reports[0].details.contains(QStringLiteral("a.txt")));
    // A second reading adds no report, because the file now lies in Bad and is not read from there
    // again.
    ReadHCVResponses();
    EXPECT_EQ(errors.reports.size(), 1u);
    errors.reports.clear();
}

TEST_F(HcvTest, AnUnknownPatientsResponseIsParkedShownOnceAndAppliedSilentlyLater)
{
    startTimers();
    respond("a.txt", "ST1|" + record("5555555555") + "|50|x|AB|New|Bob|M|19800405");
    dialogs->answer(vbOK);
    clock().advance(1000);
    EXPECT_EQ(files(inFolder() + "Archive"), QStringList{"a.txt"});
    EXPECT_EQ(dialogs->asked().size(), 1u);
    // The parked file is still waiting during these seconds, but its message doesn't come back.
    clock().advance(3000);
    EXPECT_EQ(dialogs->asked().size(), 1u) << "shown once";

    addPatient(5, QStringLiteral("5555555555"));
    // The archive is tried again as the clock runs, so a patient added after the answer came still
    // gets it, and the file then leaves the archive.
    clock().advance(1000);
    EXPECT_EQ(patient("5555555555").mid(0, 4), (QStringList{"50", "1", "Bob", "New"}));
    EXPECT_TRUE(files(inFolder() + "Archive").isEmpty());
    EXPECT_EQ(dialogs->asked().size(), 1u) << "applied silently";
}

TEST_F(HcvTest, TheScriptedServiceAnswersTwoStationsAndTheWaitReportsSilence)
{
    startTimers();
    // Cleared and installed again to show that InstallHCVService sets the hook, which is used for
    // a request below.
    onWriteHCVRequest = nullptr;
    InstallHCVService(timers.get());
    ASSERT_TRUE(onWriteHCVRequest);
    ScriptedHcvService service(outFolder(), inFolder(), 3000);
    service.answers[QStringLiteral("1111111111")] = QStringLiteral("50|x|AB|New|Bob|M|19800405");
    addPatient(1, QStringLiteral("1111111111"));
    addPatient(2, QStringLiteral("2222222222"));

    // The other station's request: its answer waits in the shared folder.
    general("HX", "ST2");
    WriteHCVRequest(QStringLiteral("1111111111"), QString(), false);
    general("HX", "ST1");
    // The request written as ST2 also started this program's own wait. It is stopped by hand, or
    // its time-out would show a message in the steps that follow.
    timers->tmrHCVWait.setEnabled(false);
    gHCVWaiting = false;
    clock().advance(5000);
    EXPECT_EQ(files(inFolder()).size(), 1);
    EXPECT_EQ(patient("1111111111").value(0), QString());

    // This station's: answered within the wait, no time-out.
    dialogs->answer(vbOK);
    onWriteHCVRequest(QStringLiteral("1111111111"), QString(), true);
    clock().advance(5000);
    EXPECT_EQ(patient("1111111111").value(0), QStringLiteral("50"));
    EXPECT_FALSE(gHCVWaiting);
    EXPECT_FALSE(timers->tmrHCVWait.isEnabled());
    // Longer than the 65 s time-out, so a wait left running would show here as a second message.
    clock().advance(70000);
    EXPECT_EQ(dialogs->asked().size(), 1u);

    // Silence: the critical message after 65 s, and the late answer still applies.
    dialogs->clear();
    dialogs->answer(vbOK);
    // Patient 2 has no scripted answer, so the service takes the request and writes nothing.
    WriteHCVRequest(QStringLiteral("2222222222"), QString(), false);
    clock().advance(64000);
    EXPECT_TRUE(dialogs->asked().empty());
    clock().advance(1000);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->asked()[0].text,
              QStringLiteral("An Error occured with your HCV service. Please call technical support."));
    EXPECT_EQ(dialogs->asked()[0].icon(), vbCritical);
    // Written by hand after the time-out: the end of the wait doesn't stop responses from being
    // read.
    respond("late.txt", "ST1|" + record("2222222222") + "|99|");
    dialogs->answer(vbOK);
    clock().advance(1000);
    EXPECT_EQ(patient("2222222222").mid(0, 2), (QStringList{"99", "4"}));
    EXPECT_EQ(files(inFolder()).size(), 1) << "the other station's answer is still there";
}

TEST_F(HcvTest, ThePatientFormShowsTheUpdatedRowUnlessItsEditsAreUnsaved)
{
    addPatient(1, QStringLiteral("1111111111"));
    frmPatients& form = FormInstance<frmPatients>();
    form.Show();
    form.ClearPage();
    form.txtFields[frmPatients::boxHealthNum].SetText(QStringLiteral("1111111111"));
    // On a cleared page with only the health number filled in, OK looks the patient up; the next
    // line makes sure the row is loaded.
    form.cmdOK_Click();
    ASSERT_EQ(form.txtFields[frmPatients::boxLName].Text(), QStringLiteral("Old"));

    respond("a.txt", "ST1|" + record("1111111111") + "|50|x|AB|New|Bob|M|19800405");
    dialogs->answer(vbOK);
    ReadHCVResponses();
    EXPECT_EQ(form.txtFields[frmPatients::boxLName].Text(), QStringLiteral("New"));

    // Marks the form as modified, which is what keeps the next response from reloading it. The row
    // in the database is still updated to Newer, so form and table differ from here on.
    form.txtFields[frmPatients::boxLName].SetText(QStringLiteral("Typed"));
    ASSERT_TRUE(form.Modified);
    respond("b.txt", "ST1|" + record("1111111111") + "|50|x|AB|Newer|Bob|M|19800405");
    dialogs->answer(vbOK);
    ReadHCVResponses();
    EXPECT_EQ(form.txtFields[frmPatients::boxLName].Text(), QStringLiteral("Typed")) << "the edits stay";
    EXPECT_EQ(patient("1111111111").value(3), QStringLiteral("Newer"));
    dialogs->clear();
}

}  // namespace
