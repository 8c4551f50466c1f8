/*
 * Checks how access passwords are stored, loaded and turned into a level, and how the main
 * window's login cover acts on them. Stored texts sit in the settings, one per slot; LoadPasswords
 * brings them into gPasswords and decides gLoginRequired, and an accepted password sets
 * gAccessLevel, where a lower number means more rights. The tests therefore put their passwords in
 * place before they load the slots or the window. The earlier tests call the helpers directly, the
 * later ones drive a loaded window and read its controls.
 */
#include "tests/core/MainWindowFixture.h"

#include "core/controls/Form.h"

#include <QSettings>
#include <QStyle>
#include <QTest>

namespace {

using LoginTest = MainWindowTest;

// Reads the settings and not gPasswords, so a test can tell what was written back from what is
// only in memory. Level 0 is kept under "Open0".
QString storedPassword(int level)
{
    return GetSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("Open") + QString::number(level));
}

// Writes the text exactly as given, neither scrambled nor hashed, and leaves gPasswords alone;
// LoadPasswords has to run before the value takes effect.
void store(int level, const QString& value)
{
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("Open") + QString::number(level), value);
}

// --- stored forms ------------------------------------------------------------------------

TEST_F(LoginTest, ScrambleTextIsItsOwnInverseAndKeepsTheLength)
{
    // The euro sign lies above 255 in Unicode, so it survives a one-byte scramble only if it is
    // mapped through the code page first. The empty text must come back empty.
    const QString texts[] = {QStringLiteral("Secret1"), QStringLiteral("caf\u00e9 \u20ac$"), QString()};
    for (const QString& text : texts) {
        for (int key : {0, 1, 0x5A, kDefaultScrambleKey, 255}) {
            const QString once = ScrambleText(text, key);
            EXPECT_EQ(once.size(), text.size());
            EXPECT_EQ(ScrambleText(once, key), text) << text.toStdString() << " key " << key;
        }
    }
    // Codes are those of the Windows-1252 page: the euro sign is 0x80.
    EXPECT_EQ(ScrambleText(QStringLiteral("\u20ac"), 0x80), QString(QChar(0)));
    // 0x41 with key 0x20 gives 0x61. Adding the key would give the same here; it is the round trip
    // above that rules addition out, since adding key 1 twice shifts a letter by two.
    EXPECT_EQ(ScrambleText(QStringLiteral("A"), 0x20), QStringLiteral("a"));
}

TEST_F(LoginTest, TwoStoresOfOnePasswordDifferAndBothVerify)
{
    // Password and iteration count are the same in both calls, so the texts can differ only
    // through something made afresh each time, the salt.
    const QString a = MakeStoredPassword(QStringLiteral("Secret1"), kTestIterations);
    const QString b = MakeStoredPassword(QStringLiteral("Secret1"), kTestIterations);
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains(QStringLiteral("Secret1")));
    for (const QString& s : {a, b}) {
        EXPECT_TRUE(IsHashedPasswordForm(s)) << s.toStdString();
        EXPECT_TRUE(StoredPasswordMatches(s, QStringLiteral("Secret1")));
        // Case, a trailing blank and a missing entry all count as differences: the typed text is
        // neither folded nor trimmed before it is compared.
        EXPECT_FALSE(StoredPasswordMatches(s, QStringLiteral("secret1")));
        EXPECT_FALSE(StoredPasswordMatches(s, QStringLiteral("Secret1 ")));
        EXPECT_FALSE(StoredPasswordMatches(s, QString()));
    }
    // An empty stored text matches nothing, not even an empty entry; otherwise an unused slot
    // would accept a blank password.
    EXPECT_FALSE(StoredPasswordMatches(QString(), QString()));
}

TEST_F(LoginTest, DefaultStoreKeepsItsParametersInTheText)
{
    const QString s = MakeStoredPassword(QStringLiteral("pw"));
    // StoredPasswordMatches is given no iteration count, so the count has to travel in the text.
    // That lets passwords stored with different counts verify side by side.
    EXPECT_TRUE(s.startsWith(QStringLiteral("$pbkdf2-sha256$100000$"))) << s.toStdString();
    EXPECT_TRUE(StoredPasswordMatches(s, QStringLiteral("pw")));
}

TEST_F(LoginTest, OnlyACompleteLayoutCountsAsHashed)
{
    const QString good = MakeStoredPassword(QStringLiteral("pw"), kTestIterations);
    const QStringList parts = good.split(QLatin1Char('$'));  // "", "pbkdf2-sha256", iterations, salt, hash
    // The leading '$' produces an empty first part, so four fields split into five. The assertion
    // must stop the test here, because parts 3 and 4 are indexed next.
    ASSERT_EQ(parts.size(), 5);
    const QString salt = parts[3], hash = parts[4];
    // Apart from the plain password at the end, each entry spoils one thing and keeps the genuine
    // salt or hash elsewhere, so a refusal points at that one check. The "!!!!" entry keeps the
    // hash's length, which shows that its characters are examined too.
    const QString bad[] = {
        QStringLiteral("$pbkdf2-sha256$1000$") + salt,                                   // no hash
        QStringLiteral("$pbkdf2-sha256$x$") + salt + '$' + hash,                          // iterations not a number
        QStringLiteral("$pbkdf2-sha256$0$") + salt + '$' + hash,                          // no iterations
        QStringLiteral("$pbkdf2-sha256$99999999$") + salt + '$' + hash,                   // a stall, not ours
        QStringLiteral("$pbkdf2-sha256$1000$") + salt.left(8) + '$' + hash,               // short salt
        QStringLiteral("$pbkdf2-sha256$1000$") + salt + '$' + hash + QStringLiteral("$"), // extra part
        QStringLiteral("$pbkdf2-sha256$1000$") + salt + '$' + hash.left(hash.size() - 4) + QStringLiteral("!!!!"),
        QStringLiteral("$sha1$1000$") + salt + '$' + hash,
        QStringLiteral("Secret1"),
    };
    for (const QString& s : bad)
        EXPECT_FALSE(IsHashedPasswordForm(s)) << s.toStdString();
}

TEST_F(LoginTest, LegacySlotIsMigratedToTheHashOnLoad)
{
    // No key setting is stored here, so the old form is scrambled with the default key, the one
    // LoadPasswords will use to read it.
    store(0, ScrambleText(QStringLiteral("Master1"), kDefaultScrambleKey));
    LoadPasswords();

    EXPECT_TRUE(gLoginRequired);
    EXPECT_TRUE(IsHashedPasswordForm(gPasswords[0]));
    // The new hash must reach the settings as well as memory, or the old form would still be there
    // at the next start.
    EXPECT_EQ(storedPassword(0), gPasswords[0]);
    EXPECT_TRUE(CheckPassword(0, QStringLiteral("Master1")));
    EXPECT_FALSE(CheckPassword(0, QStringLiteral("master1")));

    // A second start keeps the hash as stored.
    const QString hashed = storedPassword(0);
    // Hashing again would draw another salt and change the text, so equality shows that a slot
    // already hashed is passed through untouched.
    LoadPasswords();
    EXPECT_EQ(gPasswords[0], hashed);

    // ...and the migrated slot logs in through the cover.
    frmCMain& w = load();
    ASSERT_TRUE(covered());
    submit(QStringLiteral("Master1"));
    EXPECT_TRUE(w.LoggedIN);
    EXPECT_EQ(gAccessLevel, 0);
}

TEST_F(LoginTest, ScrambleKeyComesFromItsSetting)
{
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("OpenKey"), QStringLiteral("77"));
    EXPECT_EQ(ScrambleKey(), 77);
    // The loader must unscramble with the key from the setting; another key would yield different
    // text and the check for "Bill" would fail.
    store(2, ScrambleText(QStringLiteral("Bill"), 77));
    LoadPasswords();
    EXPECT_TRUE(CheckPassword(2, QStringLiteral("Bill")));

    // 300 does not fit in one byte. It is replaced by the default and not cut down to 44, its low
    // byte.
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("OpenKey"), QStringLiteral("300"));
    EXPECT_EQ(ScrambleKey(), kDefaultScrambleKey);
}

TEST_F(LoginTest, NoStoredPasswordMeansNoLogin)
{
    store(0, QString());
    LoadPasswords();
    EXPECT_FALSE(gLoginRequired);
    for (int i = 0; i < kPasswordSlots; ++i) {
        EXPECT_TRUE(gPasswords[i].isEmpty());
        // Even with nothing stored, an empty entry is no match. Free entry rests on gLoginRequired
        // being false, not on a password that happens to be blank.
        EXPECT_FALSE(CheckPassword(i, QString()));
    }
}

// --- levels ----------------------------------------------------------------------------------

TEST_F(LoginTest, HasAccessAdmitsTheLevelAndStrongerOnes)
{
    gAccessLevel = 2;
    // Indexed by the level a feature requires: a user at level 2 is admitted to 2, 3 and 4 and
    // refused 0 and 1.
    const bool expected[] = {false, false, true, true, true};
    for (int level = 0; level < 5; ++level)
        EXPECT_EQ(HasAccess(level), expected[level]) << level;
    gAccessLevel = 0;
    for (int level = 0; level < 5; ++level)
        EXPECT_TRUE(HasAccess(level));
    gAccessLevel = kLoggedOutAccessLevel;
    // Even a requirement as weak as 1000 is refused, so being logged out never passes as some low
    // level.
    for (long level : {0L, 2L, 4L, 1000L})
        EXPECT_FALSE(HasAccess(level));
}

TEST_F(LoginTest, RefusalNamesTheLevel)
{
    struct Case {
        // Level 3 has no name, and its message then shows empty brackets.
        long level;
        const char* name;
    } cases[] = {{0, "Master"}, {2, "Billing Secretary"}, {4, "Secretary"}, {3, ""}};
    for (const Case& c : cases) {
        dialogs->clear();
        ShowAccessDenied(c.level);
        ASSERT_EQ(dialogs->asked().size(), 1u);
        const AskedDialog& d = dialogs->last();
        EXPECT_EQ(d.text, QStringLiteral("You cannot access this feature.\r\n\r\nIt requires the [") +
                              QString::fromLatin1(c.name) + QStringLiteral("] password"));
        EXPECT_EQ(d.icon(), vbCritical);
        EXPECT_EQ(d.buttons(), vbOKOnly);
        EXPECT_EQ(d.title, QStringLiteral("Corvantile"));
    }
}

TEST_F(LoginTest, WindowsCheckTheirLevelFromTheTable)
{
    EXPECT_EQ(RequiredAccessLevel(QStringLiteral("frmClaim")), 2);
    EXPECT_EQ(RequiredAccessLevel(QStringLiteral("frmPasswordChange")), 0);
    // -1 means that the window requires no level. It must be handled before any comparison,
    // because read as a level it would outrank 0 and shut everybody out.
    EXPECT_EQ(RequiredAccessLevel(QStringLiteral("frmPatients")), -1);

    Form codes;
    // The object name is the key into the table, so a bare Form with that name can stand for the
    // real window.
    codes.setObjectName(QStringLiteral("frmCodes"));
    codes.Show();
    gAccessLevel = 2;
    EXPECT_FALSE(CheckWindowAccess(&codes));
    EXPECT_TRUE(codes.isHidden());
    EXPECT_TRUE(dialogs->last().text.endsWith(QStringLiteral("[Master] password")));

    Form patients;
    patients.setObjectName(QStringLiteral("frmPatients"));
    gAccessLevel = 4;
    EXPECT_TRUE(CheckWindowAccess(&patients));
}

// --- the login cover ---------------------------------------------------------------------------

TEST_F(LoginTest, WithoutPasswordsThereIsNoCover)
{
    frmCMain& w = load();
    EXPECT_TRUE(w.LoggedIN);
    EXPECT_FALSE(covered());
    EXPECT_TRUE(w.cmdLogin->isHidden());
    EXPECT_FALSE(w.lblContact->isHidden());
    EXPECT_TRUE(w.txtFocus->isEnabled());
    EXPECT_EQ(w.focusWidget(), w.txtFocus);
    // Without passwords everyone works at level 0, with full rights.
    EXPECT_EQ(gAccessLevel, 0);
}

TEST_F(LoginTest, SecretaryPasswordGivesLevelFour)
{
    setPassword(0, QStringLiteral("Master1"));
    setPassword(4, QStringLiteral("sec"));
    frmCMain& w = load();
    ASSERT_TRUE(covered());
    EXPECT_FALSE(w.LoggedIN);
    EXPECT_EQ(w.lblLoggedIn->text(), QStringLiteral("Enter Password"));
    EXPECT_TRUE(w.lblContact->isHidden());
    EXPECT_TRUE(w.lblCover[0].text().endsWith(QStringLiteral("A password is required.\nPlease Enter Password To Log In")));

    submit(QStringLiteral("sec "));  // a trailing blank is part of what was typed
    EXPECT_FALSE(w.LoggedIN);
    // A wrong entry raises the count and empties the box; the accepted one below sets the count
    // back to 0.
    EXPECT_EQ(w.LoginTimes, 1);
    EXPECT_TRUE(w.txtPassword->text().isEmpty());

    submit(QStringLiteral("sec"));
    EXPECT_TRUE(w.LoggedIN);
    EXPECT_EQ(gAccessLevel, 4);
    EXPECT_EQ(w.LoginTimes, 0);
    EXPECT_EQ(w.lblLoggedIn->text(), QStringLiteral("Secretary Access"));
    EXPECT_FALSE(covered());
    EXPECT_FALSE(w.lblContact->isHidden());
    EXPECT_TRUE(w.txtFocus->isEnabled());
    EXPECT_EQ(w.focusWidget(), w.txtFocus);
    EXPECT_FALSE(HasAccess(2));

    ShowAccessDenied(2);
    EXPECT_EQ(dialogs->last().text,
              QStringLiteral("You cannot access this feature.\r\n\r\nIt requires the [Billing Secretary] password"));
}

TEST_F(LoginTest, SharedPasswordGivesTheStrongerLevel)
{
    setPassword(2, QStringLiteral("same"));
    setPassword(4, QStringLiteral("same"));
    frmCMain& w = load();
    submit(QStringLiteral("same"));
    EXPECT_TRUE(w.LoggedIN);
    // Both slots match, and the lower number has to win: 2, not 4.
    EXPECT_EQ(gAccessLevel, 2);
    EXPECT_EQ(w.lblLoggedIn->text(), QStringLiteral("Billing Access"));
}

TEST_F(LoginTest, FifthSubmissionEndsTheProgramEvenWhenRight)
{
    setPassword(0, QStringLiteral("Master1"));
    frmCMain& w = load();
    // Eight submissions, but only the four wrong ones count, which leaves LoginTimes one short of
    // the limit.
    for (int i = 0; i < 4; ++i) {
        submit(QStringLiteral("wrong"));
        submit(QStringLiteral("   "));  // blanks are not an attempt
    }
    EXPECT_EQ(w.LoginTimes, 4);
    EXPECT_FALSE(exitCode.has_value());

    // The limit takes precedence over the password: this fifth attempt is correct, yet it ends the
    // program with code 0 and logs nobody in.
    submit(QStringLiteral("Master1"));
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 0);
    EXPECT_FALSE(w.LoggedIN);
    EXPECT_TRUE(dialogs->asked().empty());  // a wrong password shows no message
}

TEST_F(LoginTest, EnterInThePasswordBoxLogsIn)
{
    setPassword(0, QStringLiteral("Master1"));
    frmCMain& w = load();
    w.txtPassword->setText(QStringLiteral("Master1"));
    // A real key press takes the place of submit(), so the box's own reaction to Enter is what
    // gets tested.
    QTest::keyClick(w.txtPassword, Qt::Key_Return);
    EXPECT_TRUE(w.LoggedIN);
    EXPECT_EQ(w.lblLoggedIn->text(), QStringLiteral("Full/Master Access"));
    // The box shows "+" for what is typed.
    EXPECT_EQ(w.txtPassword->echoMode(), QLineEdit::Password);
    // In Password mode Qt asks the widget's style which character to draw, so both the mode and
    // this hint are needed for "+" to appear.
    EXPECT_EQ(w.txtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, w.txtPassword),
              int('+'));
}

} // namespace
