// The command socket: frames, the one-user rule, the BACKUP answer, commands
// that wait their turn, and when the socket listens at all.
#include "admin/BackupRestore.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "core/modDatabase.h"
#include "patients/frmPatients.h"
#include "patients/swipe/frmSwipe.h"
#include "reference/frmProvider.h"
#include "shell/Startup.h"
#include "shell/frmCMain.h"
#include "tests/exchange/CommandFixture.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <unistd.h>

namespace {

TEST(CommandFrames, LengthKindAndTheFirstZeroByteDecideWhatAFrameHolds)
{
    // Builds a frame byte by byte, so the reader is not tested against the program's own writer.
    // An 8-byte header holds the kind and then the body length, both little-endian. Kind 3 with
    // "VPAT" gives 03 00 00 00, 04 00 00 00 and four letters, 12 bytes in all.
    const auto frameOf = [](quint32 kind, const QByteArray& bytes) {
        QByteArray header(8, '\0');
        qToLittleEndian<quint32>(kind, header.data());
        qToLittleEndian<quint32>(quint32(bytes.size()), header.data() + 4);
        return header + bytes;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        CommandFrame::Status status;
        QByteArray text;
    };
    // The command word is 15 letters, so 239 fillers bring the text to 254 bytes, the longest
    // accepted without a closing zero. The cases below add one or two bytes to step over that
    // edge.
    const QByteArray longest = "FINDAPPOINTMENT" + QByteArray(254 - 15, 'x');
    // Two limits show here: a body may be 255 bytes, but only if a zero in it leaves at most 254
    // of text. "VPAT", a zero and 250 fillers make 255 and pass. The huge length, 0x7fffffff,
    // comes with no body at all and must still be Refused, not Incomplete, or a reader would wait
    // for bytes that never come. Literals with an inner zero pass their size, since QByteArray
    // would otherwise stop at that zero.
    const Case cases[] = {
        {"254 bytes whole", frameOf(3, longest), CommandFrame::Command, longest},
        {"254 bytes and their closing zero whole", frameOf(3, longest + '\0'), CommandFrame::Command, longest},
        {"255 bytes without a zero refused", frameOf(3, longest + 'x'), CommandFrame::Refused, {}},
        {"a zero inside 255 bytes ends the text", frameOf(3, QByteArray("VPAT") + '\0' + QByteArray(250, 'x')),
         CommandFrame::Command, "VPAT"},
        {"256 bytes refused", frameOf(3, longest + QByteArray(2, '\0')), CommandFrame::Refused, {}},
        {"huge length refused before the body", frameOf(3, {}).left(4) + QByteArray("\xff\xff\xff\x7f", 4),
         CommandFrame::Refused, {}},
        {"kind 2 ignored", frameOf(2, "BACKUP"), CommandFrame::Ignored, {}},
        {"inner zero ends the text", frameOf(3, QByteArray("VPAT\0VDOC", 9)), CommandFrame::Command, "VPAT"},
        {"closing zero", frameOf(3, QByteArray("VPAT\0", 5)), CommandFrame::Command, "VPAT"},
        {"half a header", frameOf(3, "VPAT").left(6), CommandFrame::Incomplete, {}},
        {"half a body", frameOf(3, "VPAT").left(10), CommandFrame::Incomplete, {}},
    };
    // The text is compared for refused, ignored and incomplete frames too: it must stay empty, so
    // that a caller cannot pick up half a command.
    for (const Case& c : cases) {
        const CommandFrame frame = ReadCommandFrame(c.bytes);
        EXPECT_EQ(frame.status, c.status) << c.name;
        EXPECT_EQ(frame.text, c.text) << c.name;
    }
    // Used covers the first frame alone, 8 header bytes plus 4 of text, even when a second one
    // follows in the same buffer.
    EXPECT_EQ(ReadCommandFrame(frameOf(3, "VPAT") + frameOf(3, "VDOC")).used, 12);
    // The writer counts the closing zero in the length: 12 characters and a zero give 13.
    EXPECT_EQ(CommandFrameOf("BACKUPDONE!0"), frameOf(3, QByteArray("BACKUPDONE!0\0", 13)));
}

// Brings the socket up for each test and records what commands did in a log, which lets tests
// check order as well as effect. The copier and the two backup statics outlive a test, so they are
// put back afterwards.
class CommandSocketTest : public CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        savedCopier = ActiveDatabaseCopier();
        // Must be stored before LoadCommandWindow, which reads it to decide whether the socket
        // listens.
        SaveSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("ActivateOV"),
                    QStringLiteral("1"));
        LoadCommandWindow();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on against a
        // socket that is not there.
        ASSERT_TRUE(CommandWindowHooked());
        frmInvis::onShowAppointmentFind = [this] { log << QStringLiteral("find"); };
        frmInvis::onFindPatientAppointments = [this](const QString& id) { log << id; };
    }
    void TearDown() override
    {
        // The shared state is restored before the base class takes down its own. A test that
        // replaces the copier therefore need not restore it, even when it fails half way.
        ActiveDatabaseCopier() = savedCopier;
        frmBackupRestore::OVBackup = false;
        frmBackupRestore::OVError = 0;
        CommandWindowTest::TearDown();
    }
    QStringList log;
    DatabaseCopier savedCopier;
};

TEST_F(CommandSocketTest, FramesOverTheSocketRunTheirCommandAndCloseTheConnection)
{
    // Padded with blanks, not letters, because this text is really run: with blanks behind it the
    // word is still recognised as the find command.
    const QByteArray longest = "FINDAPPOINTMENT" + QByteArray(254 - 15, ' ');
    EXPECT_TRUE(exchange(frame(3, longest)).isEmpty());
    EXPECT_EQ(log, QStringList{"find"});
    // As the program's own frames carry it: with the closing zero.
    log.clear();
    EXPECT_TRUE(exchange(CommandFrameOf(longest)).isEmpty());
    EXPECT_EQ(log, QStringList{"find"});

    log.clear();
    // One byte over the limit with no zero, then a wrong kind: both get an empty reply and neither
    // reaches the log.
    EXPECT_TRUE(exchange(frame(3, longest + ' ')).isEmpty());
    EXPECT_TRUE(exchange(frame(2, "FINDAPPOINTMENT")).isEmpty());
    EXPECT_TRUE(log.isEmpty());

    // All 24 bytes arrive, but the text ends at the zero after "42", so the id handed on is 42 and
    // not 4299.
    EXPECT_TRUE(exchange(frame(3, QByteArray("FROMAPPAPPOINTMENT 42\0" "99", 24))).isEmpty());
    EXPECT_EQ(log, QStringList{"42"});

    // One frame a connection: what follows an ignored frame is never read.
    log.clear();
    EXPECT_TRUE(exchange(frame(2, "junk") + frame(3, "FINDAPPOINTMENT")).isEmpty());
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(CommandSocketTest, BackupCopiesTheOpenDatabaseIntoTheProgramFolderAndAnswers)
{
    // The copy's name is made from the clock, so a fixed time makes it predictable: 3 January
    // 2025, 14:05:09 becomes 20250103-140509.
    clock().setNow(QDateTime(QDate(2025, 1, 3), QTime(14, 5, 9)));
    // A table made just now tells that the copy comes from the database that is open, with its
    // latest content, and is not merely a file of the right name.
    exec(QStringLiteral("Create Table marker (x Long)"));
    EXPECT_EQ(command("BACKUP"), CommandFrameOf("BACKUPDONE!0"));
    const QString copy = path(QStringLiteral("medical-20250103-140509.mdb"));
    ASSERT_TRUE(QFile::exists(copy));
    auto db = dao::Database::Open(copy, false, true);
    EXPECT_TRUE(db->TableExists(QStringLiteral("marker")));
    db->Close();
    // The flag is down again, the backup window is gone and no dialog was asked: a backup over the
    // socket leaves nothing on the screen.
    EXPECT_FALSE(frmBackupRestore::OVBackup);
    EXPECT_FALSE(IsLoaded<frmBackupRestore>());
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(CommandSocketTest, AFullDiskIsAnsweredWithItsNumberAndShowsNothing)
{
    // Stands in for a copy that runs out of room: it reports the system's error through the
    // pointer and then raises. The answer must carry 61, which is neither the ENOSPC value nor the
    // raised 3026, so the system error decides the number sent.
    ActiveDatabaseCopier() = [](dao::Database&, const QString&, int* systemErrno) {
        *systemErrno = ENOSPC;
        RaiseError(3026, QStringLiteral("The database could not be copied."));
    };
    EXPECT_EQ(command("BACKUPNOW"), CommandFrameOf("BACKUPDONE!61"));
    EXPECT_TRUE(dialogs->asked().empty());
    // The raised error ends in the answer; it must not reach the error reports as well.
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_FALSE(frmBackupRestore::OVBackup);

    // The next one starts from 0 again.
    ActiveDatabaseCopier() = savedCopier;
    EXPECT_EQ(command("BACKUP"), CommandFrameOf("BACKUPDONE!0"));
}

TEST_F(CommandSocketTest, APeerOfAnotherUserIsRefused)
{
    // Any user id but our own will do, and adding one gives such an id whoever runs the tests.
    SetPeerUidReader([](qintptr) { return std::optional<uid_t>(::getuid() + 1); });
    EXPECT_TRUE(command("BACKUP").isEmpty());
    EXPECT_TRUE(command("FINDAPPOINTMENT").isEmpty());
    // An empty optional means the peer's user could not be read. That counts as a stranger, not as
    // a pass.
    SetPeerUidReader([](qintptr) { return std::optional<uid_t>(); });
    EXPECT_TRUE(command("FINDAPPOINTMENT").isEmpty());
    EXPECT_TRUE(log.isEmpty());
    // An empty reply alone could also come from a backup that ran and failed to answer, so the
    // folder is checked for a copy too.
    EXPECT_TRUE(QDir(home()).entryList({QStringLiteral("medical-2*.mdb")}).isEmpty());

    // The system's own reading of the peer: this user.
    SetPeerUidReader({});
    // An empty reader brings back the built-in one. The log, not the reply, is the proof here,
    // since this command has an empty reply even when it runs.
    command("FINDAPPOINTMENT");
    EXPECT_EQ(log, QStringList{"find"});
}

TEST_F(CommandSocketTest, CommandsSentWhileOneIsOpenWaitTheirTurn)
{
    // Declared ahead of the callback, which holds them by reference, and connected before the
    // first command is sent, so that the callback only has to send.
    Client second, third;
    frmInvis::onShowAppointmentFind = [&] {
        log << QStringLiteral("find");
        // What a message box does: events run while it is open.
        second.send(frame(3, "FROMAPPAPPOINTMENT 1"));
        third.send(frame(3, "FROMAPPAPPOINTMENT 2"));
        // Pumps events inside the running command. Both frames must be read and counted as waiting
        // by then; if either ran at once, the count would not reach 2.
        EXPECT_TRUE(pumpUntil([] { return FormInstance<frmInvis>().Waiting() == 2; }));
        log << QStringLiteral("find done");
    };
    ASSERT_TRUE(second.connect());
    ASSERT_TRUE(third.connect());
    Client first;
    ASSERT_TRUE(first.connect());
    first.send(frame(3, "FINDAPPOINTMENT"));
    EXPECT_TRUE(pumpUntil([&] { return first.closed() && second.closed() && third.closed(); }));
    // "find done" ahead of "1" shows that the waiting commands did not run nested inside the
    // first, and "1" ahead of "2" that they keep their order of arrival.
    EXPECT_EQ(log, (QStringList{"find", "find done", "1", "2"}));
}

TEST_F(CommandSocketTest, UnhookingRemovesTheSocket)
{
    EXPECT_TRUE(QFile::exists(CommandSocketPath()));
    UnhookCommandWindow();
    EXPECT_FALSE(CommandWindowHooked());
    EXPECT_FALSE(QFile::exists(CommandSocketPath()));
    Client late;
    EXPECT_FALSE(late.connect());
    UnhookCommandWindow();  // a second time does nothing
}

// The main window with an access password, its cover up.
class CommandsUnderTheCoverTest : public CommandSocketTest {
protected:
    void SetUp() override
    {
        CommandSocketTest::SetUp();
        setPassword(4, QStringLiteral("front desk"));
    }
    // The waiting commands run within the log-in itself: tests look at the results right after
    // this call without pumping events.
    void logIn() { submit(QStringLiteral("front desk")); }
    void logOut()
    {
        // The answer is queued before the click, because the question is asked and answered inside
        // the click handler.
        dialogs->answer(vbYes);  // "Log out?"
        window->lblLogout_Click();
    }
    // Accepts null, so it can take the result of FindLoadedForm directly. Being loaded is not
    // enough: a form can be loaded and hidden.
    static bool shown(Form* form) { return form && form->Loaded() && form->isVisible(); }
};

TEST_F(CommandsUnderTheCoverTest, EveryKindOfCommandWaitsForTheLogInThenRuns)
{
    // Rows for the commands that look something up: the patient by number and by last name, the
    // doctor by id. Without them a command that ran would look like one that did not.
    addPatient(1234, QStringLiteral("Ann"), QStringLiteral("Smith"));
    exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values ('CD', 'Carl', 'Dunn')"));
    frmInvis::onFocusAppointmentBook = [this] { log << QStringLiteral("focus"); };
    const auto patients = [] { return FindLoadedForm(QStringLiteral("frmPatients")); };
    const auto provider = [] { return FindLoadedForm(QStringLiteral("frmProvider")); };
    const auto swipe = [] { return FindLoadedForm(QStringLiteral("frmSwipe")); };
    // Each check must be false before the log-in and true after it. Commands that promise a
    // visible window use shown(); the last four only ask that the form is loaded, as NOTPROVIDER
    // leaves it hidden.
    const struct {
        const char* text;
        std::function<bool()> ran;
    } cases[] = {
        {"PATIENTFROMAPP 1234",
         [&] { return shown(patients()) && FormInstance<frmPatients>().txtFields[frmPatients::boxFName].Text() == QStringLiteral("Ann"); }},
        {"PATIENT Smith",
         [&] { return shown(patients()) && FormInstance<frmPatients>().txtFields[frmPatients::boxLName].Text() == QStringLiteral("Smith"); }},
        {"DOCTOR", [&] { return shown(provider()); }},
        {"APPDOCTOR CD", [&] { return shown(provider()) && FormInstance<frmProvider>().sOrigDoctorID == QStringLiteral("CD"); }},
        {"SWIPE", [&] { return shown(swipe()); }},
        {"FINDAPPOINTMENT", [&] { return log == QStringList{"find"}; }},
        {"FROMAPPAPPOINTMENT 42", [&] { return log == QStringList{"42"}; }},
        {"VAPP", [&] { return log == QStringList{"focus"}; }},
        {"VPAT", [&] { return patients() != nullptr; }},
        {"VDOC", [&] { return provider() != nullptr; }},
        {"VSWIPE", [&] { return swipe() != nullptr; }},
        {"NOTPROVIDER", [&] { return provider() != nullptr; }},
    };
    load();
    // With nobody logged in the cover is up; otherwise the commands would run at once and the loop
    // would test nothing.
    ASSERT_FALSE(window->LoggedIN);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Answered at once, as the requisition program expects, but not run.
        EXPECT_TRUE(command(c.text).isEmpty());
        EXPECT_FALSE(c.ran());
        EXPECT_EQ(FormInstance<frmInvis>().Waiting(), 1);
        logIn();
        EXPECT_TRUE(c.ran());
        EXPECT_EQ(FormInstance<frmInvis>().Waiting(), 0);
        logOut();
        // Each round starts without these forms and with an empty log. Left loaded, the form from
        // "PATIENTFROMAPP 1234" would satisfy "PATIENT Smith" before that command ran.
        for (const char* name : {"frmPatients", "frmProvider", "frmSwipe"})
            if (Form* f = FindLoadedForm(QString::fromLatin1(name)))
                f->Unload();
        log.clear();
    }
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(CommandsUnderTheCoverTest, CommandsFromBeforeTheMainWindowWaitAndRunInTheirOrder)
{
    // Start-up lets events through before the main window and its cover exist.
    EXPECT_TRUE(command("DOCTOR").isEmpty());
    // Sent second on purpose: this command hides the form that DOCTOR shows. In the opposite order
    // the form would end up visible, so the last check tells the two orders apart.
    EXPECT_TRUE(command("NOTPROVIDER").isEmpty());
    // Command words are matched with their case, so the lower-case word is dropped on arrival and
    // the count below is 2, not 3.
    EXPECT_TRUE(command("patient Smith").isEmpty());  // no command: nothing to keep
    EXPECT_FALSE(IsLoaded<frmProvider>());
    EXPECT_EQ(FormInstance<frmInvis>().Waiting(), 2);
    load();
    // Loading the main window is not enough to release the commands; only the log-in is.
    EXPECT_FALSE(IsLoaded<frmProvider>());
    logIn();
    ASSERT_TRUE(IsLoaded<frmProvider>());
    EXPECT_FALSE(FormInstance<frmProvider>().isVisible());  // shown, then hidden again
}

TEST_F(CommandsUnderTheCoverTest, ABackupWaitsForTheLogInAndIsAnsweredThen)
{
    clock().setNow(QDateTime(QDate(2025, 1, 3), QTime(14, 5, 9)));
    load();
    // Held by the test itself, so that the connection can be looked at before and after the
    // log-in. Unlike other commands, a waiting backup keeps its connection open, because its
    // answer is still owed.
    Client client;
    ASSERT_TRUE(client.connect());
    client.send(frame(3, "BACKUP"));
    ASSERT_TRUE(pumpUntil([] { return IsLoaded<frmInvis>() && FormInstance<frmInvis>().Waiting() == 1; }));
    EXPECT_FALSE(client.closed());
    EXPECT_TRUE(client.received.isEmpty());
    EXPECT_TRUE(QDir(home()).entryList({QStringLiteral("medical-2*.mdb")}).isEmpty());

    // A wrong password changes nothing.
    submit(QStringLiteral("guess"));
    EXPECT_EQ(FormInstance<frmInvis>().Waiting(), 1);

    logIn();
    // The answer travels through the socket, so events must run before the client sees it.
    EXPECT_TRUE(pumpUntil([&] { return client.closed(); }));
    EXPECT_EQ(client.received, CommandFrameOf("BACKUPDONE!0"));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("medical-20250103-140509.mdb"))));
}

TEST_F(CommandsUnderTheCoverTest, OnlyAFewCommandsWaitAndTheRestAreRefusedAsARefusedFrameIs)
{
    exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values ('CD', 'Carl', 'Dunn')"));
    clock().setNow(QDateTime(QDate(2025, 1, 3), QTime(14, 5, 9)));
    load();
    // Taken from the program, so the test follows a changed bound, while the two asserts keep it
    // between 2 and 16.
    const int bound = frmInvis::kMaxWaitingCommands;
    ASSERT_GE(bound, 2);
    ASSERT_LE(bound, 16) << "a small number";
    for (int i = 0; i < bound; ++i)
        EXPECT_TRUE(command("APPDOCTOR CD").isEmpty());
    ASSERT_EQ(FormInstance<frmInvis>().Waiting(), bound);

    // Beyond the bound a command is closed unanswered (a backup never is: below).
    const QByteArray refusedFrame = exchange(frame(3, QByteArray(300, 'x')));
    // A frame of 300 bytes is over the length limit, so its reply is the yardstick for these two.
    // The unchanged count shows that they neither joined the queue nor pushed an older command
    // out.
    for (const char* text : {"DOCTOR", "PATIENTFROMAPP 1234"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(command(text), refusedFrame);
        EXPECT_EQ(FormInstance<frmInvis>().Waiting(), bound);
    }
    logIn();
    EXPECT_EQ(FormInstance<frmInvis>().Waiting(), 0);
    EXPECT_TRUE(IsLoaded<frmProvider>());
    // Only the refused patient command can be checked this way. The refused DOCTOR would open the
    // same form as the APPDOCTOR commands that did wait, so it leaves no trace of its own.
    EXPECT_FALSE(IsLoaded<frmPatients>() && FormInstance<frmPatients>().isVisible()) << "the refused one never ran";

    // Once they have run, commands are taken again.
    EXPECT_EQ(command("BACKUP"), CommandFrameOf("BACKUPDONE!0"));
    EXPECT_TRUE(errors.reports.empty());
}

// The requisition program sends a burst while the cover is up: every backup
// asked for is answered once somebody logs in, by one copy made after them
// all, however far past the bound it came; the bound keeps the others out.
TEST_F(CommandsUnderTheCoverTest, EveryBackupSentIsAnsweredByOneCopyAndTheBoundKeepsTheRestOut)
{
    exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values ('CD', 'Carl', 'Dunn')"));
    clock().setNow(QDateTime(QDate(2025, 1, 3), QTime(14, 5, 9)));
    load();
    int copies = 0;
    // Counts and then hands over to the real copier, so the file and the answers are genuine.
    ActiveDatabaseCopier() = [&](dao::Database& db, const QString& to, int* systemErrno) {
        ++copies;
        savedCopier(db, to, systemErrno);
    };
    const int bound = frmInvis::kMaxWaitingCommands;
    const std::set<int> backups{2, 9, 13, 18};  // the first inside the bound, the rest beyond it
    std::vector<std::unique_ptr<Client>> clients;
    int waiting = 0;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        auto& client = clients.emplace_back(std::make_unique<Client>());
        ASSERT_TRUE(client->connect());
        const bool backup = backups.count(i) > 0;
        client->send(frame(3, backup ? "BACKUP" : "APPDOCTOR CD"));
        // Taken in: a backup waits with its connection; of the others only
        // those within the bound wait, and every other connection is closed.
        const int others = i + 1 - int(std::count_if(backups.begin(), backups.end(), [i](int b) { return b <= i; }));
        // For i = 10, eleven were sent, two of them backups (2 and 9), which leaves 9 others; this
        // one waits only if the bound is at least 9. A backup always adds to the count, whatever
        // the bound.
        if (backup || others <= bound)
            ++waiting;
        // Each command is settled before the next is sent, which keeps the order of arrival
        // certain. Closed does not tell a kept command from a refused one, as both are closed at
        // once; the count does.
        EXPECT_TRUE(pumpUntil([&] {
            return FormInstance<frmInvis>().Waiting() == waiting && client->closed() == !backup;
        })) << "waiting " << FormInstance<frmInvis>().Waiting() << ", closed " << client->closed();
    }
    EXPECT_EQ(copies, 0);
    for (int i : backups)
        EXPECT_TRUE(clients[size_t(i)]->received.isEmpty()) << i;

    logIn();
    for (int i : backups) {
        EXPECT_TRUE(pumpUntil([&] { return clients[size_t(i)]->closed(); })) << i;
        EXPECT_EQ(clients[size_t(i)]->received, CommandFrameOf("BACKUPDONE!0")) << i;
    }
    // Four clients were each told of success, yet the copier ran once: the answer of one copy goes
    // to all of them.
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(FormInstance<frmInvis>().Waiting(), 0);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("medical-20250103-140509.mdb"))));
    EXPECT_TRUE(errors.reports.empty());

    // A backup asked for after that copy gets a copy of its own.
    clock().setNow(QDateTime(QDate(2025, 1, 3), QTime(14, 6, 0)));
    EXPECT_EQ(command("BACKUP"), CommandFrameOf("BACKUPDONE!0"));
    EXPECT_EQ(copies, 2);
}

// Not under the cover, the same holds for commands that wait for a running one.
TEST_F(CommandSocketTest, BackupsSentWhileACommandRunsAreAnsweredByOneCopy)
{
    int copies = 0;
    ActiveDatabaseCopier() = [&](dao::Database& db, const QString& to, int* systemErrno) {
        ++copies;
        savedCopier(db, to, systemErrno);
    };
    // Kept outside the callback so that the connections outlive it and the answers can be read at
    // the end.
    std::vector<std::unique_ptr<Client>> backups;
    frmInvis::onShowAppointmentFind = [&] {
        // A message box is open: events run, the commands wait.
        for (int i = 0; i < frmInvis::kMaxWaitingCommands + 3; ++i) {
            // Goes three past the bound, and each backup must still raise the count by one, so
            // backups are not held to the bound here either.
            auto& client = backups.emplace_back(std::make_unique<Client>());
            // An ASSERT in a lambda leaves only the lambda, not the test; the checks after the
            // pump still run.
            ASSERT_TRUE(client->connect());
            client->send(frame(3, "BACKUP"));
            const int waiting = i + 1;
            ASSERT_TRUE(pumpUntil([&] { return FormInstance<frmInvis>().Waiting() == waiting; }));
        }
    };
    Client first;
    ASSERT_TRUE(first.connect());
    first.send(frame(3, "FINDAPPOINTMENT"));
    // The list must not be empty: std::all_of is true for an empty range, and the wait could then
    // end before the callback had sent anything.
    ASSERT_TRUE(pumpUntil([&] {
        return first.closed() && !backups.empty() &&
               std::all_of(backups.begin(), backups.end(), [](const auto& c) { return c->closed(); });
    }));
    for (const auto& client : backups)
        EXPECT_EQ(client->received, CommandFrameOf("BACKUPDONE!0"));
    EXPECT_EQ(copies, 1);
}

// No event runs while a backup copies: the BACKUPs sent meanwhile are taken
// in once it is done and answered together by the one copy after it, and a
// command of another kind sent meanwhile runs too.
TEST_F(CommandSocketTest, BackupsSentWhileACopyRunsShareTheNextCopy)
{
    int copies = 0;
    std::vector<std::unique_ptr<Client>> during;
    ActiveDatabaseCopier() = [&](dao::Database& db, const QString& to, int* systemErrno) {
        // Only the first copy sends more. Without this test every copy would send another five
        // commands, and the copying would not come to an end.
        if (++copies == 1) {
            for (const char* text : {"BACKUP", "BACKUP", "FINDAPPOINTMENT", "BACKUP", "BACKUP"}) {
                auto& client = during.emplace_back(std::make_unique<Client>());
                ASSERT_TRUE(client->connect());
                client->send(frame(3, text));
            }
        }
        // Runs after the frames are sent, so they are already on their way while the first copy is
        // still being made.
        savedCopier(db, to, systemErrno);
    };
    Client first;
    ASSERT_TRUE(first.connect());
    first.send(frame(3, "BACKUP"));
    ASSERT_TRUE(pumpUntil([&] {
        return first.closed() && !during.empty() &&
               std::all_of(during.begin(), during.end(), [](const auto& c) { return c->closed(); });
    }));
    EXPECT_EQ(first.received, CommandFrameOf("BACKUPDONE!0"));
    // Index 2 is the FINDAPPOINTMENT, closed without a reply. Lying between backups, it does not
    // split them into two groups.
    for (size_t i = 0; i < during.size(); ++i)
        EXPECT_EQ(during[i]->received, i == 2 ? QByteArray() : CommandFrameOf("BACKUPDONE!0")) << i;
    // One copy for the first client and one for the four sent during it. The running copy cannot
    // serve those four, as they were asked for after it began.
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(log, QStringList{"find"});
    EXPECT_EQ(FormInstance<frmInvis>().Waiting(), 0);

    // One sent after that is a copy of its own.
    EXPECT_EQ(command("BACKUP"), CommandFrameOf("BACKUPDONE!0"));
    EXPECT_EQ(copies, 3);
}

// Builds on the plain window fixture, because its tests choose the setting themselves before
// anything listens.
class CommandSwitchTest : public CommandWindowTest {};

TEST_F(CommandSwitchTest, OnlyExactlyOneSwitchesTheSocketOn)
{
    // Near misses of "1": the value is neither trimmed nor read as a number or as a yes, so blanks
    // around it or a second digit leave the socket off.
    for (const char* value : {"", "0", " 1", "1 ", "yes", "11"}) {
        SaveSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("ActivateOV"),
                    QString::fromLatin1(value));
        LoadCommandWindow();
        // The window is loaded even when the switch is off; only the listening depends on it.
        EXPECT_TRUE(IsLoaded<frmInvis>()) << value;
        EXPECT_FALSE(CommandWindowHooked()) << value;
        EXPECT_FALSE(QFile::exists(CommandSocketPath())) << value;
    }
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("ActivateOV"), QStringLiteral("1"));
    // The window is already loaded from the loop, yet this call turns the socket on: the setting
    // is read again on each call.
    LoadCommandWindow();
    EXPECT_TRUE(CommandWindowHooked());
}

TEST_F(CommandSwitchTest, QuitAndTheLogInLockOutStopTheCommands)
{
    frmCMain& w = load();
    // Hooks directly, without LoadCommandWindow and the setting it reads, as only the stopping
    // matters here.
    HookCommandWindow();
    ASSERT_TRUE(CommandWindowHooked());
    dialogs->answer(vbYes);
    w.cmdQuit_Click(0);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Quit?"));
    // The exit is recorded and the process lives on, which lets the test look at the socket
    // afterwards and go on to a second exit.
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_FALSE(CommandWindowHooked());
    EXPECT_FALSE(QFile::exists(CommandSocketPath()));

    // Cleared so that the check further down proves a second exit and does not find the one from
    // Quit.
    exitCode.reset();
    HookCommandWindow();
    setPassword(0, QStringLiteral("Master1"));
    // Puts the window one wrong try from the lock-out, so the single bad password below is enough
    // to end the program.
    w.LoginTimes = 4;
    submit(QStringLiteral("anything"));
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_FALSE(CommandWindowHooked());
}

TEST_F(CommandSwitchTest, StartUpLoadsTheWindowOnceAndANetworkRestartKeepsItListening)
{
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("ActivateOV"), QStringLiteral("1"));
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("DB"), QStringLiteral("ROT"), QStringLiteral("X"));
    CloseMainDatabase();
    // Makes the coming Main() a first start, the one that loads the window and hooks the socket.
    gStartedOnce = false;
    Main();
    ASSERT_TRUE(IsLoaded<frmInvis>());
    ASSERT_TRUE(CommandWindowHooked());
    QStringList log;
    frmInvis::onShowAppointmentFind = [&] { log << QStringLiteral("find"); };

    // The network dialog's OK: the database closed, every window unloaded,
    // start-up again from its later steps, which neither load nor hook anew.
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("ActivateOV"), QStringLiteral("0"));
    // The setting was just turned to "0": if the second Main() acted on it, the socket would be
    // off afterwards. It stays on, so a restart does not consult the switch.
    CloseMainDatabase();
    UnloadAllForms();
    Main();
    EXPECT_TRUE(CommandWindowHooked());
    // A hooked state alone could be a leftover flag; a command that arrives and runs shows that
    // the socket still works after every window was unloaded.
    command("FINDAPPOINTMENT");
    EXPECT_EQ(log, QStringList{"find"});
}

}  // namespace
