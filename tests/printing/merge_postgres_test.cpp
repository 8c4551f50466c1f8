// The document merge's look-ups and the sibling connection's failures against
// a real PostgreSQL server of the test's own, through the program's client:
// the statements as the server parses them, its value texts, a wrong password,
// a missing database and a server that goes away between two look-ups.
#include "core/modSettings.h"
#include "exchange/modPellorand.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"
#include "platform/printer/Printer.h"
#include "platform/sibling/SiblingDatabase.h"
#include "platform/sibling/SiblingPassword.h"
#include "platform/wordproc/ScriptedWordProcessor.h"
#include "printing/modMerge.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/PrivatePostgres.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SetupSkip.h"
#include "tests/support/TestEnvironment.h"

#include <QTemporaryDir>

namespace {

// Runs the merge's look-ups and the connection code against a private PostgreSQL server that the
// whole suite shares. The server is started once and loaded with small tables, and each test makes
// sure it is running, since some cases stop it. Look-ups go through the global gEmrConnection,
// which a test sets itself or lets the program's own connect routine set. One wrapper connection
// counts statements and stops the server at a chosen point, so that a merge can lose its database
// halfway. The password holds a space, a semicolon and both kinds of quote, which a carelessly
// built connection text would break on.
const QString kSiblingPassword = QStringLiteral("Sibling-pw 7;'\"");
// The scripted word processor is given the letter's text under this path, and the merge opens the
// same path.
const QString kMergeLetter = QStringLiteral("/letters/referral.docx");

// The sibling program's tables as the merge reads them: the patient in
// `clientid`, code columns naming a table of their first two letters + "s".
const char* const kSiblingTables = R"sql(
create table notes (clientid integer, note text);
insert into notes values (1234, 'a'), (77, 'other'), (1234, 'b'), (1234, 'c'), (88, 'Zoë – café, O''Brien');
create table problems (clientid integer, dxid integer);
insert into problems values (1234, 2), (1234, 9), (1234, 1), (55, 9), (55, null), (55, 1);
create table dxs (id integer, dx text);
insert into dxs values (1, 'Asthma'), (2, 'Diabetes');
create table allergies (clientid bigint, axid bigint, since date, severity numeric(4,1), active boolean);
insert into allergies values (1234, 1, '2019-03-02', 2.5, true);
create table axs (id bigint, ax varchar(40));
insert into axs values (1, 'Penicillin');
)sql";

// The real connection, stopping the server once `after` statements have run.
class ServerGoesAway final : public SiblingConnection {
public:
    ServerGoesAway(std::shared_ptr<SiblingConnection> real, PrivatePostgres& server, int after)
        : m_real(std::move(real)), m_server(server), m_after(after)
    {
    }
    // Asks the real connection, so the wrapper reports the loss of the server just as the program
    // would see it.
    bool IsOpen() const override { return m_real->IsOpen(); }
    std::unique_ptr<SiblingRecordset> Query(const QString& sql, const QVariantList& parameters) override
    {
        // Counted before the call, so a statement that throws counts too. The first statement is
        // number 1, which is why an `after` of 0 never matches and the server stays up.
        ++statements;
        auto result = m_real->Query(sql, parameters);
        // The server stops after the result has been fetched from the real connection: statement
        // number `after` still gets its answer and the next one meets a dead server.
        if (statements == m_after)
            m_server.stop();
        return result;
    }
    void Close() override { m_real->Close(); }
    int statements = 0;

private:
    // Shared with the test, which asks the real connection about its state after the merge. The
    // server is only referenced and must outlive this object.
    std::shared_ptr<SiblingConnection> m_real;
    PrivatePostgres& m_server;
    int m_after;
};

class MergePostgresTest : public ProgramFolderTest {
protected:
    // Starting a server is slow, so it happens once for the suite. When it cannot start, the
    // tables are left out and SetUp deals with each test.
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<QTemporaryDir>();
        // Deeper than a socket's path may be: the server runs all the same.
        s_server = std::make_unique<PrivatePostgres>(
            s_folder->path() + QStringLiteral("/pg/a-folder-of-the-office-deeper-than-any-socket-path-may-be/") +
                QString(60, QLatin1Char('x')),
            kSiblingPassword);
        if (s_server->started()) {
            QString error;
            if (!s_server->sql(QStringLiteral("nurodata"), QString::fromUtf8(kSiblingTables), &error))
                ADD_FAILURE() << "the sibling's tables: " << error.toStdString();
        }
    }
    static void TearDownTestSuite()
    {
        // The server's files lie inside the folder, so the server goes before the folder is
        // deleted.
        s_server.reset();
        s_folder.reset();
    }

    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        if (!s_server->started())
            SKIP_OR_FAIL_WITHOUT_SETUP(s_server->skipReason());
        // A case that stopped the server leaves it for the next one to start.
        ASSERT_TRUE(s_server->start()) << s_server->skipReason().toStdString();
    }

    void TearDown() override
    {
        // The pointer may be null here, as after a refused login or a merge test that has already
        // let go of it.
        if (gEmrConnection)
            gEmrConnection->Close();
        gEmrConnection.reset();
        // The stored-password test registers a store that lives on its own stack. That object is
        // gone by now, so the global pointer must not outlast the test.
        SetSecretStore(nullptr);
        ProgramFolderTest::TearDown();
    }

    // The host is the folder of the server's socket, not a machine name. The remaining fields keep
    // their defaults, so those must fit the private server.
    static SiblingDbSettings settings()
    {
        SiblingDbSettings s;
        s.host = s_server->socketFolder();
        s.port = s_server->port();
        return s;
    }
    static std::shared_ptr<SiblingConnection> connect(const QString& password = kSiblingPassword)
    {
        return OpenPostgresConnection(settings(), password);
    }

    static std::unique_ptr<QTemporaryDir> s_folder;
    static std::unique_ptr<PrivatePostgres> s_server;
};

std::unique_ptr<QTemporaryDir> MergePostgresTest::s_folder;
std::unique_ptr<PrivatePostgres> MergePostgresTest::s_server;

// The cases share one connection and run in order, so a refused statement that spoiled the
// connection would show in the next case that expects a value.
TEST_F(MergePostgresTest, LookUpsReadTheSiblingsTablesAsTheServerAnswers)
{
    gEmrConnection = connect();
    ASSERT_TRUE(gEmrConnection->IsOpen());
    struct Case {
        const char* table;
        const char* column;
        // A double, so that a case can ask for patient 1234.5, which no integer column can match.
        double patient;
        const char* value;
    };
    // A statement the server refuses leaves the value empty and the
    // connection usable: each refusal is followed by a look-up that works.
    const Case cases[] = {
        {"notes", "note", 1234, "a, b, c"},
        {"Notes", "NOTE", 1234, "a, b, c"},  // names fold as unquoted ones do
        {"notes", "note", 88, "Zoë – café, O'Brien"},
        {"notes", "note", 5, ""},
        {"problems", "dxid", 1234, "Diabetes, Asthma"},  // row 9 has no code text
        {"problems", "DXID", 55, "Asthma"},              // nor has a Null
        {"allergies", "axid", 1234, "Penicillin"},
        {"allergies", "since", 1234, "2019-03-02"},
        {"allergies", "severity", 1234, "2.5"},
        {"allergies", "active", 1234, "t"},
        {"nothere", "x", 1234, ""},
        {"notes", "note", 77, "other"},
        {"notes", "nothere", 1234, ""},
        {"notes", "note", 1234.5, ""},  // not a patient number the column can hold
        {"problems", "dxid", 1234, "Diabetes, Asthma"},
    };
    // For problems.dxid the codes of patient 1234 are 2, 9 and 1, looked up in dxs. Code 2 gives
    // Diabetes, 9 has no row and is left out, and 1 gives Asthma, hence "Diabetes, Asthma" in row
    // order.
    for (const Case& c : cases)
        EXPECT_EQ(MergeSiblingValue(QString::fromUtf8(c.table), QString::fromUtf8(c.column), c.patient),
                  QString::fromUtf8(c.value))
            << c.table << "." << c.column << " of " << c.patient;
    EXPECT_TRUE(gEmrConnection->IsOpen());
}

TEST_F(MergePostgresTest, AMergeFillsTheLetterFromBothDatabases)
{
    // The global path points at the test's program folder, where the keyword file below is
    // written; it is cleared again at the end.
    gDbPath = home();
    gMainDb = dao::Database::Create(path(QStringLiteral("medical.mdb")));
    gMainDb->Execute(QStringLiteral("Create Table patients (PatientID Long, FName Text(30), LName Text(30))"),
                     dao::dbFailOnError);
    gMainDb->Execute(QStringLiteral("Insert Into patients Values (1234, 'Ann', 'Smith')"), dao::dbFailOnError);
    // Each line ties a placeholder to a table and column. FName, marked A., is filled from the
    // main database; those marked P. come from the sibling. The doubled backslash is a single one
    // in the file.
    writeFile(QStringLiteral("DBKeywords.txt"), "FName<->A.patients\\FName\r\n"
                                                "Notes<->P.notes\\note\r\n"
                                                "DX<->P.problems\\dxid\r\n"
                                                "Allergy<->P.allergies\\axid\r\n");
    // The printer has a name but an empty function for its drawing context: the letter goes to the
    // scripted word processor, so nothing is drawn here.
    ScopedInstalledPrinters printers(
        std::vector<InstalledPrinter>{InstalledPrinter(QStringLiteral("Front Desk"), std::function<PrinterDCHandle()>())}, 0);
    ScriptedWordProcessor word;
    word.documents.insert(kMergeLetter, QStringLiteral("Dear #FName#: #Notes#; #DX#; #Allergy#."));
    ScriptedDialogs dialogs;
    ErrorRecorder errors;

    struct Case {
        const char* name;
        int stopAfter;  // statements before the server goes; 0: it stays
        const char* printed;
    };
    // The merge reads notes (one statement), the problems (one, then a code
    // look-up per row) and the allergies; a server gone between two of them
    // blanks what comes after and the letter still prints.
    const Case cases[] = {
        {"server there", 0, "Dear Ann: a, b, c; Diabetes, Asthma; Penicillin."},
        {"gone after the notes", 1, "Dear Ann: a, b, c; ; ."},
        {"gone inside the code look-ups", 3, "Dear Ann: a, b, c; Diabetes; ."},
    };
    // With a stop after 3, notes is statement 1, the list of problems 2 and the look-up of code 2
    // is 3. "Diabetes" is therefore kept, while codes 9 and 1 and the allergies find no server.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have stopped the server, so it is started again before a new
        // connection is made.
        ASSERT_TRUE(s_server->start());
        auto real = connect();
        auto watched = std::make_shared<ServerGoesAway>(real, *s_server, c.stopAfter);
        gEmrConnection = watched;
        // The word processor serves all the cases; clearing its record lets the size check below
        // prove that this case printed exactly one letter.
        word.printed.clear();
        ASSERT_TRUE(OpenMergeDocument(kMergeLetter));
        MergeAndPrintDocument(1234, QStringLiteral("Front Desk"));
        CloseMergeDocument();
        ASSERT_EQ(word.printed.size(), 1u);
        EXPECT_EQ(word.printed[0].text, QString::fromUtf8(c.printed));
        EXPECT_TRUE(errors.reports.empty()) << "a sibling look-up that fails only blanks its placeholder";
        EXPECT_EQ(s_server->running(), c.stopAfter == 0);
        if (c.stopAfter) {
            EXPECT_FALSE(real->IsOpen()) << "the connection knows the server is gone";
            // A later look-up on the dead connection must also give an empty text and not throw.
            EXPECT_EQ(MergeSiblingValue(QStringLiteral("notes"), QStringLiteral("note"), 1234), QString());
        }
        // Lets go of the wrapper before the next case restarts the server; the next case connects
        // anew.
        gEmrConnection.reset();
    }
    gMainDb->Close();
    gMainDb.reset();
    gDbPath.clear();
}

// Tries each way a connection can fail and reads the error's description. One case that succeeds
// comes first, to show that the settings and password used by the others are otherwise right.
TEST_F(MergePostgresTest, ConnectionFailuresNameTheDatabaseButNeverThePassword)
{
    struct Case {
        const char* name;
        const char* password;  // "": the right one; nullptr: none at all
        const char* database;
        bool serverUp;
        const char* says;  // nullptr: it opens
    };
    const Case cases[] = {
        {"right password", "", "nurodata", true, nullptr},
        {"wrong password", "not-the-one", "nurodata", true, "password authentication failed"},
        {"no password", nullptr, "nurodata", true, "password"},
        {"no such database", "", "elsewhere", true, "elsewhere"},
        {"server stopped", "", "nurodata", false, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.serverUp)
            ASSERT_TRUE(s_server->start());
        else
            s_server->stop();
        // Only the database name varies; host and port stay those of the private server, even when
        // it is stopped.
        SiblingDbSettings s = settings();
        s.database = QString::fromUtf8(c.database);
        // Null gives a null text, an empty string the right password, and anything else is used as
        // it stands.
        const QString password = !c.password ? QString() : *c.password ? QString::fromUtf8(c.password) : kSiblingPassword;
        if (!c.says) {
            auto conn = OpenPostgresConnection(s, password);
            EXPECT_TRUE(conn->IsOpen());
            // The patient number is bound as the text "1234" although clientid is an integer
            // column, so this also shows that the server converts it. Three of the five notes
            // belong to that patient.
            EXPECT_EQ(conn->Query(QStringLiteral("Select count(*) from \"notes\" where clientid = $1"), {QStringLiteral("1234")})
                          ->Fields(0)
                          .toString(),
                      QStringLiteral("3"));
            continue;
        }
        try {
            OpenPostgresConnection(s, password);
            // Reached only if the connection opened, which none of the remaining cases may do.
            ADD_FAILURE() << "opened";
        } catch (const AppError& e) {
            // All the failures carry the same number, so only the description tells them apart.
            EXPECT_EQ(e.number(), 3151);
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.says))) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(s.database)) << e.description().toStdString();
            // Every text contains the empty one, so without this condition the case with no
            // password would fail for nothing.
            if (!password.isEmpty()) {
                EXPECT_FALSE(e.description().contains(password)) << e.description().toStdString();
            }
        }
    }
}

// Takes the program's own route: settings and password are saved, then ConnectPellorandDatabase
// reads them and sets the global connection. It runs twice, with the right password and with a
// wrong one.
TEST_F(MergePostgresTest, TheProgramsConnectionTakesTheStoredPasswordAndLeavesNoneOnFailure)
{
    SetSettingsAppName();
    // The store must be registered before the password is saved and stay alive through both
    // connection attempts.
    FileSecretStore store(FileSecretStore::defaultPath());
    SetSecretStore(&store);
    const auto saveSetting = [](const char* key, const QString& value) {
        SaveSetting(AppName(), kSiblingSettingsSection, QLatin1String(key), value);
    };
    saveSetting("DbHost", s_server->socketFolder());
    saveSetting("DbPort", QString::number(s_server->port()));
    // The settings are read back through the same kind of getter the program uses, so the password
    // is saved for the values as stored, defaults included.
    const SiblingDbSettings stored =
        SiblingDbSettingsFrom([](const QString& key, const QString& def) { return GetSetting(AppName(), kSiblingSettingsSection, key, def); });

    SaveSiblingPassword(stored, kSiblingPassword);
    ConnectPellorandDatabase();
    ASSERT_TRUE(gEmrConnection);
    EXPECT_TRUE(gEmrConnection->IsOpen());
    EXPECT_EQ(MergeSiblingValue(QStringLiteral("notes"), QStringLiteral("note"), 77), QStringLiteral("other"));

    // Replaces the stored password while the server keeps the old one, so the second attempt is
    // refused. The first connection is still set at this point, and the check below proves that it
    // does not linger.
    SaveSiblingPassword(stored, QStringLiteral("changed-elsewhere"));
    ConnectPellorandDatabase();
    EXPECT_FALSE(gEmrConnection) << "a refused login leaves no connection for the merge to try";
    // With no connection at all the look-up gives an empty text, as it does when the server is
    // gone.
    EXPECT_EQ(MergeSiblingValue(QStringLiteral("notes"), QStringLiteral("note"), 77), QString());
    // The password must not end up in the plain settings file, where host and port were saved.
    EXPECT_FALSE(readFile(path(QStringLiteral(".config/Norv/Norv.ini"))).contains("changed-elsewhere"));
}

}  // namespace
