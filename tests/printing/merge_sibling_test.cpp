// The sibling records database connection: names, settings, the password
// store and the record sets.
#include "platform/AppError.h"
#include "platform/sibling/FakeSiblingDatabase.h"
#include "platform/sibling/SiblingDatabase.h"
#include "platform/sibling/SiblingPassword.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QHash>
#include <sys/stat.h>

namespace {

// Returns the permission bits alone, so a file open to its owner only reads as 0600 whatever its
// type bits are. A failed stat gives 0, which no check here expects, so a missing file fails the
// test.
mode_t fileMode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

} // namespace

TEST(MergeSibling, OnlyPlainIdentifiersAreQuoted)
{
    // The last field decides both checks: with a text, the name must count as plain and be quoted
    // exactly so. With nullptr it must not count as plain, and quoting it must throw instead of
    // returning something usable.
    struct Case {
        const char* name;
        const char* quoted;  // nullptr: refused
    } cases[] = {
        {"clientid", "\"clientid\""},
        {"FName", "\"fname\""},  // folded as an unquoted name would be
        {"_x1", "\"_x1\""},
        {"dx", "\"dx\""},
        {"", nullptr},
        {"1abc", nullptr},
        {"a b", nullptr},
        {"notes; drop table notes", nullptr},
        {"x\"y", nullptr},
        {"public.notes", nullptr},
        {"name--", nullptr},
        {"ab\xc3\xa9", nullptr},
    };
    for (const Case& c : cases) {
        // Read as UTF-8, so the bytes c3 a9 of the last case become the one letter é. A letter
        // outside ASCII is still refused.
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(IsPlainSiblingIdentifier(name), c.quoted != nullptr) << c.name;
        if (c.quoted)
            EXPECT_EQ(QuoteSiblingIdentifier(name), QString::fromUtf8(c.quoted));
        else
            EXPECT_THROW(QuoteSiblingIdentifier(name), AppError) << c.name;
    }
    // PostgreSQL cuts names longer than 63 bytes in its usual build, so a name of 64 characters
    // could end up meaning another table. The limit is tested on both sides.
    EXPECT_TRUE(IsPlainSiblingIdentifier(QString(63, u'a')));
    EXPECT_FALSE(IsPlainSiblingIdentifier(QString(64, u'a')));
}

TEST(MergeSibling, SettingsHaveTheLocalDefaultsAndTakeTheStoredValues)
{
    // This look-up hands back the default it is given, as if nothing were stored, so the four
    // values are the function's own.
    const SiblingDbSettings defaults = SiblingDbSettingsFrom([](const QString&, const QString& def) { return def; });
    EXPECT_EQ(defaults.host, QStringLiteral("localhost"));
    EXPECT_EQ(defaults.port, 5432);
    EXPECT_EQ(defaults.database, QStringLiteral("nurodata"));
    EXPECT_EQ(defaults.user, QStringLiteral("postgres"));

    // The blanks around the host are to be trimmed. 70000 is a number but lies above 65535, the
    // highest TCP port, so 5432 is expected for it.
    QHash<QString, QString> stored{{"DbHost", " records.local "}, {"DbPort", "70000"}, {"DbName", "emr"}, {"DbUser", "clinic"}};
    // A key missing from the hash yields its default. Since the stored names differ from the
    // defaults, a setting looked up under another key would show in the checks below.
    const SiblingDbSettings s =
        SiblingDbSettingsFrom([&](const QString& key, const QString& def) { return stored.value(key, def); });
    EXPECT_EQ(s.host, QStringLiteral("records.local"));
    EXPECT_EQ(s.port, 5432) << "a port out of range keeps the default";
    EXPECT_EQ(s.database, QStringLiteral("emr"));
    EXPECT_EQ(s.user, QStringLiteral("clinic"));
}

class MergeSecretsTest : public ProgramFolderTest {};

TEST_F(MergeSecretsTest, FileStoreIsTheUsersAloneAndKeepsOtherAccounts)
{
    FileSecretStore store(FileSecretStore::defaultPath());
    EXPECT_EQ(store.path(), path(QStringLiteral(".config/Norv/secrets")));
    EXPECT_FALSE(store.read(QStringLiteral("a")).has_value());

    // Holds a tab, an equals sign, a line break, a percent sequence and a letter outside ASCII.
    // Each could break a file of lines and fields, and "%20" must come back as three characters,
    // not as a blank.
    const QString awkward = QStringLiteral("p\tw=d\n%20 é");
    store.write(QStringLiteral("a"), awkward);
    store.write(QStringLiteral("b"), QStringLiteral("second"));
    // The second write for this account replaces the first, and the entry written between the two
    // must survive it.
    store.write(QStringLiteral("a"), QStringLiteral("first"));
    EXPECT_EQ(fileMode(store.path()), 0600u);
    EXPECT_EQ(store.read(QStringLiteral("a")).value_or(QString()), QStringLiteral("first"));
    store.write(QStringLiteral("c"), awkward);
    EXPECT_EQ(store.read(QStringLiteral("c")).value_or(QString()), awkward);

    ::chmod(QFile::encodeName(store.path()).constData(), 0644);
    // The read itself puts the mode back: the file was opened up to 0644 just before, and no write
    // comes between.
    EXPECT_EQ(store.read(QStringLiteral("b")).value_or(QString()), QStringLiteral("second"));
    EXPECT_EQ(fileMode(store.path()), 0600u) << "a file found readable by others is tightened";

    store.remove(QStringLiteral("b"));
    EXPECT_FALSE(store.read(QStringLiteral("b")).has_value());
    EXPECT_TRUE(store.read(QStringLiteral("a")).has_value());
}

TEST_F(MergeSecretsTest, PasswordReachesTheConnectorAndNeverTheSettings)
{
    FileSecretStore store(FileSecretStore::defaultPath());
    // The program now holds a pointer to a local object, so it has to be cleared before the test
    // returns. The checks in between are EXPECTs, which let the test run on to that point after a
    // failure.
    SetSecretStore(&store);
    const SiblingDbSettings settings;
    SaveSiblingPassword(settings, QStringLiteral("wxyz"));
    EXPECT_EQ(SiblingPassword(settings), QStringLiteral("wxyz"));
    EXPECT_FALSE(readFile(path(QStringLiteral(".config/Norv/Norv.ini"))).contains("wxyz"));

    QString seen;
    // The connector keeps a reference to the local variable, so it too must be taken out again at
    // the end.
    SetSiblingConnector([&](const SiblingDbSettings&, const QString& password) {
        seen = password;
        return std::make_shared<FakeSiblingDatabase>();
    });
    // The caller passes settings without a password. What the connector receives was therefore
    // fetched from the secret store on the way.
    EXPECT_TRUE(ConnectSiblingDatabase(settings)->IsOpen());
    EXPECT_EQ(seen, QStringLiteral("wxyz"));

    SaveSiblingPassword(settings, QString());
    EXPECT_EQ(SiblingPassword(settings), QString());
    SetSiblingConnector({});
    SetSecretStore(nullptr);
}

TEST(MergeSibling, FailedConnectionNamesTheServerButNotThePassword)
{
    SiblingDbSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = 1;  // nothing listens there
    try {
        OpenPostgresConnection(s, QStringLiteral("qrst"));
        // Leaves the test by returning, not by throwing, so the handler below never sees it.
        FAIL() << "a connection to a closed port opened";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 3151);
        // Only host and port were changed, so the name looked for here is the default database.
        EXPECT_TRUE(e.description().contains(QStringLiteral("nurodata")));
        EXPECT_FALSE(e.description().contains(QStringLiteral("qrst")));
    }
}

TEST(MergeSibling, FakeDatabaseBindsParametersAndReadsStaticRows)
{
    FakeSiblingDatabase db;
    db.exec(QStringLiteral("create table notes (clientid integer, note text); "
                           "insert into notes values (7, 'a'), (7, null), (8, 'c')"));
    // The value is bound as text against an integer column and must still match: two of the three
    // rows belong to 7.
    auto rs = db.Query(QStringLiteral("Select \"note\" from \"notes\" where clientid = $1"), {QStringLiteral("7")});
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->Fields(0).toString(), QStringLiteral("a"));
    EXPECT_EQ(rs->Fields(QStringLiteral("NOTE")).toString(), QStringLiteral("a"));
    rs->MoveNext();
    // A null field is a value that can be read, whereas a column index past the only column
    // throws.
    EXPECT_TRUE(rs->Fields(0).isNull());
    EXPECT_THROW(rs->Fields(1), AppError);
    // Moving off the last row is allowed and reaches the end. From there both reading a field and
    // moving on throw.
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());
    EXPECT_THROW(rs->Fields(0), AppError);
    EXPECT_THROW(rs->MoveNext(), AppError);
    // Only Query is recorded; the statements given to exec do not count.
    ASSERT_EQ(db.calls.size(), 1u);
    EXPECT_EQ(db.calls[0].parameters, QVariantList{QStringLiteral("7")});
    EXPECT_THROW(db.Query(QStringLiteral("Select x from missing where clientid = $1"), {1}), AppError);
}
