/*
 * Checks how stored EDT logons are looked up, how new passwords are made and how passwords are
 * sealed for storage. The lookup tests put rows in and read back the providers whose user ID
 * matches. The sealing tests depend on the current secret store: sealing leaves its key there, and
 * opening works only while that same key is in place, so they switch between two stores to tell a
 * wrong key from a damaged value.
 */
#include "submission/EdtSecrets.h"
#include "submission/modEDTPasswords.h"
#include "tests/submission/EdtFixture.h"

#include <QRegularExpression>
#include <set>

namespace {

using EdtPasswordsTest = EdtTest;

TEST_F(EdtPasswordsTest, ProvidersSharingAUserIdAreTheirUserIdRowsOnly)
{
    put("1", "jsmith");          // the modem port row, never a provider
    put("AB1", "jsmith");
    put("AB2", "jsmith");        // a password row
    put("MODEA1", "jsmith");     // the mode row of provider A1
    put("-B1", "jsmith");        // a change date row
    put("CDE1", "JSmith");       // another letter case
    put("XY1", "other");
    put("Z1", "jsmith ");        // trailing blanks compare equal, as everywhere in the file
    struct Case {
        const char* userId;
        const char* expected;
    };
    // Each provider found is followed by an exclamation mark. Letter case is ignored, so JSMITH
    // finds both jsmith and JSmith, while an empty user ID finds nobody.
    for (const Case c : {Case{"jsmith", "AB!CDE!Z!"}, Case{"JSMITH", "AB!CDE!Z!"}, Case{"other", "XY!"},
                         Case{"nobody", ""}, Case{"", ""}}) {
        EXPECT_EQ(DoctorsWithUserID(QString::fromLatin1(c.userId)), QString::fromLatin1(c.expected)) << c.userId;
    }
    EXPECT_EQ(ProviderIDsOf(QStringLiteral("AB!!CDE!")), (QStringList{"AB", "CDE"}));
}

TEST_F(EdtPasswordsTest, AnEmptyUserIdIsSharedWithNobodyEvenWhenRowsAreEmpty)
{
    put("1", "");
    put("AB1", "");
    put("CD1", "");
    EXPECT_EQ(DoctorsWithUserID(QString()), QString());
}

TEST_F(EdtPasswordsTest, NewPasswordsInterleaveRandomLettersWithTodaysDate)
{
    // 5 March 2024 gives the digits 240305, and seven letters around them make 13 characters.
    clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
    const QRegularExpression shape(QStringLiteral("^[a-z]2[a-z]4[a-z]0[a-z]3[a-z]0[a-z]5[a-z]$"));
    std::set<QChar> letters;
    std::set<QString> passwords;
    for (int i = 0; i < 1000; ++i) {
        const QString password = NewEDTPassword();
        ASSERT_TRUE(shape.match(password).hasMatch()) << password.toStdString();
        for (int at = 0; at < password.size(); at += 2)
            letters.insert(password[at]);
        passwords.insert(password);
    }
    EXPECT_EQ(letters.size(), 26u) << "every letter turns up in 7,000 draws";
    // Seven letters allow about eight billion combinations, so repeats among 1,000 passwords are
    // very unlikely; the limit still leaves room for a few.
    EXPECT_GT(passwords.size(), 990u);
}

// --- sealing --------------------------------------------------------------------------------------

TEST_F(EdtPasswordsTest, SealedValuesCarryTheMarkerAndNoPlainText)
{
    const QString password = QStringLiteral("k2e4q0w3r0t5y");
    const QString sealed = EdtSecrets::Seal(password);
    EXPECT_TRUE(sealed.startsWith(QStringLiteral("{cv1}")));
    EXPECT_FALSE(sealed.contains(password));
    EXPECT_EQ(sealed.size(), 77) << "fits the widened column";
    EXPECT_NE(EdtSecrets::Seal(password), sealed) << "a fresh nonce each time";
    EXPECT_EQ(EdtSecrets::Open(sealed).password, password);
    EXPECT_TRUE(EdtSecrets::Open(sealed).readable);
    EXPECT_EQ(EdtSecrets::Seal(QString()), QString());
    // Several calls to Seal leave a single entry in the store: the key is made once and used
    // again.
    ASSERT_EQ(here.values.size(), 1u);
    EXPECT_FALSE(here.values.begin()->second.contains(password));
}

TEST_F(EdtPasswordsTest, AnotherKeyADamagedValueOrNoKeyCannotOpen)
{
    const QString sealed = EdtSecrets::Seal(QStringLiteral("secret"));
    SetSecretStore(&other);
    EXPECT_FALSE(EdtSecrets::Open(sealed).readable);
    EXPECT_EQ(EdtSecrets::Open(sealed).password, QString());
    EXPECT_TRUE(other.values.empty()) << "opening never makes a key";
    other.write(EdtSecrets::KeyAccount(), QStringLiteral("not a key"));
    EXPECT_FALSE(EdtSecrets::Open(sealed).readable);

    // The store that sealed the value is back, so the failures below come from the value and not
    // from the key.
    SetSecretStore(&here);
    QString damaged = sealed;
    // Position 20 lies beyond the five-character marker, and the swap between A and B makes sure
    // the character really changes.
    damaged[20] = damaged[20] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    for (const QString& bad : {damaged, QStringLiteral("{cv1}"), QStringLiteral("{cv1}%%%"), sealed.left(40)})
        EXPECT_FALSE(EdtSecrets::Open(bad).readable) << bad.toStdString();
}

TEST_F(EdtPasswordsTest, APlainValueFromAnOlderFileIsThePassword)
{
    // Without its braces, cv1 is not the marker, so it is returned as an ordinary password.
    for (const char* plain : {"oldpass", "", "cv1"}) {
        const auto opened = EdtSecrets::Open(QString::fromLatin1(plain));
        EXPECT_TRUE(opened.readable);
        EXPECT_EQ(opened.password, QString::fromLatin1(plain));
    }
}

}  // namespace
