// Logging a provider on to the host, with the password changes the host
// forces or the office schedules.
#include "platform/sibling/SiblingPassword.h"
#include "submission/EdtSecrets.h"
#include "tests/submission/EdtSessionFixture.h"

#include <functional>
#include <iterator>

namespace {

// Takes LogonGoNet from the provider's rows in edtparams to the host's function menu, with the
// host played by a scripted modem and the password box by scripted dialogs. The rows decide which
// user id and password go out and whether a change is requested with -np; the host's answers
// decide whether a new password is stored as current or stays waiting. Providers with the same
// user id share the outcome, so the tests look at the rows of both AB and CD. The log is searched
// as well, since passwords must not appear in it.
const char kOld[] = "oldpass1";

class EdtGoNetTest : public EdtSessionTest {
protected:
    void SetUp() override
    {
        EdtSessionTest::SetUp();
        store = std::make_unique<FileSecretStore>(path(QStringLiteral("secrets")));
        // The store has to be in place before the provider rows are made, because their passwords
        // are sealed with it.
        SetSecretStore(store.get());
        startSession();
        openLine();
        // Two providers share one user id; a third uses the first's profile.
        provider(QStringLiteral("AB"), QStringLiteral("gouser"), QString::fromLatin1(kOld));
        provider(QStringLiteral("CD"), QStringLiteral("gouser"), QString::fromLatin1(kOld));
        addParam(QStringLiteral("XY1"), QStringLiteral("AB"));
        // EF has a user id of its own, which lets a test show that a password change for gouser
        // leaves it untouched.
        addParam(QStringLiteral("EF1"), QStringLiteral("other"));
    }
    void TearDown() override
    {
        // The session is taken down while the store is still set. The global pointer is cleared
        // afterwards, before the store it points to is destroyed with the fixture.
        EdtSessionTest::TearDown();
        SetSecretStore(nullptr);
    }
    // Row names are the provider id plus a digit: AB1 holds the user id, AB2 the sealed current
    // password and AB3 the sealed password waiting to be used.
    void provider(const QString& id, const QString& user, const QString& password, const QString& waiting = QString())
    {
        addParam(id + QLatin1Char('1'), user);
        addParam(id + QLatin1Char('2'), EdtSecrets::Seal(password));
        addParam(id + QLatin1Char('3'), EdtSecrets::Seal(waiting));
    }
    void setRow(const QString& name, const QString& value)
    {
        // Deleting first leaves one row of that name, whether SetUp had made it, as with AB3, or
        // not, as with GH1.
        gMainDb->Execute(QStringLiteral("DELETE FROM edtparams WHERE ParamName = ?"), {name}, dao::dbFailOnError);
        addParam(name, value);
    }
    // A row's value, a sealed one opened, a plain one marked; "<none>" when there is none.
    QString row(const QString& name) const
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("SELECT ParamValue FROM edtparams WHERE ParamName = ?"), {name},
                                         dao::dbOpenSnapshot);
        if (rs->EOF_())
            return QStringLiteral("<none>");
        const QString value = rs->Fields(0).toString();
        // The mark keeps an unsealed password from passing as a sealed one: prepared9 stored in
        // the clear would read "plain:prepared9" and fail the comparison.
        if (!value.isEmpty() && !EdtSecrets::IsSealed(value))
            return QStringLiteral("plain:") + value;
        return EdtSecrets::Open(value).password;
    }
    // The host up to its answer to the password.
    void hostLogon(const QByteArray& user, const QByteArray& password = kOld)
    {
        modem->expect("\r").reply("\r\nPlease log on\r\n");
        modem->expect(user + "\r").reply("\r\nPassword?");
        // No reply is queued here. The caller adds the host's verdict with modem->reply, or a
        // request for a new password.
        modem->expect(password + "\r");
    }
    // One try of a new password, and the host's answer to it.
    void hostNewPassword(const QByteArray& password, const QByteArray& answer)
    {
        // The host wants the new password twice and gives its verdict after the second entry; an
        // empty answer makes it stay silent there.
        modem->expect(password + "\r").reply("Enter the password again:");
        modem->expect(password + "\r");
        if (!answer.isEmpty())
            modem->reply(answer);
    }
    void hostMenu() { modem->expect("\r").reply("Enter the number of the function you require:"); }

    std::unique_ptr<FileSecretStore> store;
};

TEST_F(EdtGoNetTest, TheHostsAnswersDecideTheLogon)
{
    struct Case {
        const char* name;
        std::function<void(FakeModem&)> host;
        bool result;
        const char* error;
        const char* sent;
    };
    // The inner function keeps its own copy of the answer, because it runs in the loop below, long
    // after the argument is gone.
    const auto logonAnd = [](const QByteArray& answer) {
        return [answer](FakeModem& m) {
            m.expect("\r").reply("\r\nPlease log on\r\n");
            m.expect("gouser\r").reply("\r\nPassword?");
            m.expect("oldpass1\r");
            if (!answer.isEmpty())
                m.reply(answer);
        };
    };
    const Case cases[] = {
        {"disconnected at once", [](FakeModem& m) { m.expect("\r").reply("\r\nNO CARRIER\r\n"); }, false,
         "You were disconnected.", "\r"},
        {"rejected", logonAnd("\r\nInvalid Login\r\n"), false, "The GONet UserID or password was rejected.",
         "\rgouser\roldpass1\r"},
        {"denied", logonAnd("\r\nAccess Denied\r\n"), false, "The GONet UserID or password was rejected.",
         "\rgouser\roldpass1\r"},
        {"silent", logonAnd(QByteArray()), false, "You were disconnected from GONet.", "\rgouser\roldpass1\r"},
        {"logged on", [&](FakeModem& m) {
             logonAnd("\r\nPress <RETURN> to continue")(m);
             // Success takes one more bare return after the password, which is why the bytes sent
             // end in two carriage returns.
             m.expect("\r").reply("Enter the number of the function you require:");
         }, true, "Dial was successful.", "\rgouser\roldpass1\r\r"},
    };
    for (const Case& c : cases) {
        // The modem gathers the bytes of the whole session, so each case compares what was added
        // after this mark.
        const qsizetype before = modem->received().size();
        // A successful logon leaves this text standing, while the failures must replace it with
        // their own.
        edt->sEDTError = QStringLiteral("Dial was successful.");
        c.host(*modem);
        EXPECT_EQ(edt->LogonGoNet(QStringLiteral("AB")), c.result) << c.name;
        EXPECT_EQ(edt->sEDTError, c.error) << c.name;
        EXPECT_EQ(modem->received().mid(before), QByteArray(c.sent)) << c.name;
        expectScriptDone();
    }
    // Parameter 9 is the user id and 10 the password in use, as left by the last case, the
    // successful one.
    EXPECT_EQ(edt->Param(9), "gouser");
    EXPECT_EQ(edt->Param(10), kOld);
    EXPECT_EQ(row(QStringLiteral("AB2")), QString::fromLatin1(kOld));
    // The row named with a dash holds the date of a password change, so a plain logon must not
    // create it.
    EXPECT_EQ(row(QStringLiteral("-AB")), "<none>");
    const QString text = finishedLog();
    EXPECT_FALSE(text.contains(QString::fromLatin1(kOld)));
    EXPECT_TRUE(text.contains(QStringLiteral(">Getting GONet login information from profile AB<")));
    EXPECT_TRUE(text.contains(QStringLiteral(">Login 2</TD><TD BGCOLOR=\"#60E060\">********<")));
}

TEST_F(EdtGoNetTest, AnIncompleteOrForeignSetupSendsNothing)
{
    // GH has a user id but no password row. KL names GH as its profile, so its error speaks of GH,
    // where the password is missing, and not of KL. ZZ has no rows at all.
    setRow(QStringLiteral("GH1"), QStringLiteral("ghuser"));
    setRow(QStringLiteral("IJ1"), QStringLiteral("ijuser"));
    // Sealed with a key this workstation does not hold.
    setRow(QStringLiteral("IJ2"), QStringLiteral("{cv1}c2VhbGVkIGVsc2V3aGVyZQ=="));
    setRow(QStringLiteral("KL1"), QStringLiteral("GH"));
    const struct {
        const char* doctor;
        const char* error;
    } cases[] = {
        {"GH", "EDT Setup is incomplete (GH)."},
        {"IJ", "EDT Setup is incomplete (IJ)."},
        {"KL", "EDT Setup is incomplete (GH)."},
        {"ZZ", "EDT Setup is incomplete (ZZ)."},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(edt->LogonGoNet(QString::fromLatin1(c.doctor)));
        EXPECT_EQ(edt->sEDTError, c.error);
    }
    // Not even the opening return may go out: the setup is checked before the host is spoken to.
    EXPECT_TRUE(modem->received().isEmpty());
}

// XY1 holds AB instead of a user id, so the logon reads the rows of AB: the host hears gouser with
// AB's password, and the log names AB as the profile.
TEST_F(EdtGoNetTest, AShortUserIdNamesTheProfileUsed)
{
    hostLogon("gouser");
    modem->reply("\r\nPress <RETURN> to continue");
    hostMenu();
    EXPECT_TRUE(edt->LogonGoNet(QStringLiteral("XY")));
    expectScriptDone();
    EXPECT_EQ(edt->Param(9), "gouser");
    EXPECT_TRUE(finishedLog().contains(QStringLiteral(">Getting GONet login information from profile AB<")));
}

TEST_F(EdtGoNetTest, TheHostsMessageIsKeptInItsThreeForms)
{
    // With Escape [H the message is what follows it, so "old" is dropped, and Escape E becomes a
    // line break. Otherwise it runs from the first asterisks up to the prompt, losing "Welcome"
    // and "Press". With neither, the whole text is kept. Single line feeds come out as carriage
    // return and line feed in each form.
    const struct {
        const char* answer;
        const char* message;
    } cases[] = {
        {"\r\nold\x1b[H*** NEWS ***\nLine two\x1b" "EPress <RETURN> to continue",
         "*** NEWS ***\r\nLine two\r\nPress <RETURN> to continue"},
        {"Welcome\r\n*** Claims due Friday ***\n\nPress <RETURN> to continue", "*** Claims due Friday ***\r\n\r\n"},
        {"Hello\nPress <RETURN> to continue", "Hello\r\nPress <RETURN> to continue"},
    };
    for (const auto& c : cases) {
        hostLogon("gouser");
        modem->reply(c.answer);
        hostMenu();
        EXPECT_TRUE(edt->LogonGoNet(QStringLiteral("AB")));
        EXPECT_EQ(edt->sOHIPMessage, QString::fromLatin1(c.message));
        expectScriptDone();
    }
}

TEST_F(EdtGoNetTest, APreparedPasswordGoesOutWithTheUserIdAndMovesOnAcceptance)
{
    // A password waiting in AB3 is enough to make the logon add -np to the user id and to answer
    // the host without the password box.
    setRow(QStringLiteral("AB3"), EdtSecrets::Seal(QStringLiteral("prepared9")));
    hostLogon("gouser -np");
    modem->reply("\r\nEnter a new password:");
    hostNewPassword("prepared9", "Password changed. Press RETURN to continue");
    hostMenu();
    EXPECT_TRUE(edt->LogonGoNet(QStringLiteral("AB")));
    expectScriptDone();
    EXPECT_TRUE(dialogs->asked().empty());
    const QString today = Today().toString(QStringLiteral("yyyy/MM/dd"));
    // AB3 alone was set, yet CD changes too: the accepted password becomes current for both, the
    // waiting rows are emptied and the date is noted.
    for (const QString& id : {QStringLiteral("AB"), QStringLiteral("CD")}) {
        EXPECT_EQ(row(id + QLatin1Char('2')), QStringLiteral("prepared9")) << id.toStdString();
        EXPECT_EQ(row(id + QLatin1Char('3')), QString()) << id.toStdString();
        EXPECT_EQ(row(QLatin1Char('-') + id), QStringLiteral("plain:") + today) << id.toStdString();
    }
    // A provider with another user id keeps its rows.
    EXPECT_EQ(row(QStringLiteral("EF1")), QStringLiteral("plain:other"));
    EXPECT_EQ(row(QStringLiteral("-EF")), "<none>");
    EXPECT_FALSE(finishedLog().contains(QStringLiteral("prepared9")));
}

// The logon keeps asking until the host says to continue. All typed answers and host replies are
// queued in step, one of each per try.
TEST_F(EdtGoNetTest, ATypedPasswordIsAskedAgainForEveryRejection)
{
    hostLogon("gouser");
    modem->reply("\r\nEnter a new password:");
    const struct {
        const char* typed;
        const char* answer;
        const char* because;  // of the next prompt
    } tries[] = {
        {"typed001", "That password matches a previous one.", "\r\nbecause it was used previously."},
        {"typed002", "It is not of the least minimum length.", "\r\nbecause it is too short (should be at least 8 characters)."},
        {"typed003", "It has identical characters together.", "\r\nbecause it has identical characters together."},
        {"typed004", "It is too similar to the user id.", "\r\nbecause it is too similar to your UserID."},
        {"typed005", "The passwords do not match.", "\r\nbecause it is too long."},
        {"typed006", "Please type a new password:", "."},
        {"typed007", "Changed. Press RETURN to continue", nullptr},
    };
    for (const auto& t : tries) {
        dialogs->answerText(QString::fromLatin1(t.typed));
        hostNewPassword(t.typed, t.answer);
    }
    hostMenu();
    EXPECT_TRUE(edt->LogonGoNet(QStringLiteral("AB")));
    expectScriptDone();
    ASSERT_EQ(dialogs->asked().size(), std::size(tries));
    const QString ask = QStringLiteral("\r\n\r\nPlease enter a NEW password (AB):");
    EXPECT_EQ(dialogs->asked()[0].kind, "password");
    EXPECT_EQ(dialogs->asked()[0].title, "GONet Password Change");
    EXPECT_EQ(dialogs->asked()[0].text,
              QStringLiteral("The GONet password was accepted,but you must change your password now.") + ask);
    // Box i explains the rejection of try i - 1: box 1 says typed001 was used previously. The null
    // reason of the last try is therefore not read. The rejected password is masked even in the
    // box.
    for (size_t i = 1; i < std::size(tries); ++i)
        EXPECT_EQ(dialogs->asked()[i].text, QStringLiteral("GONet did not accept '********' as a new password") +
                                                QString::fromLatin1(tries[i - 1].because) + ask)
            << i;
    // After six rejections the seventh password is the one stored, for both sharing providers, and
    // nothing is left waiting.
    EXPECT_EQ(row(QStringLiteral("AB2")), QStringLiteral("typed007"));
    EXPECT_EQ(row(QStringLiteral("CD2")), QStringLiteral("typed007"));
    EXPECT_EQ(row(QStringLiteral("CD3")), QString());
    const QString text = finishedLog();
    for (const auto& t : tries)
        EXPECT_FALSE(text.contains(QString::fromLatin1(t.typed))) << t.typed;
}

TEST_F(EdtGoNetTest, ATypedPasswordIsKeptBeforeTheHostHearsIt)
{
    // The host says nothing after the new password: the rows keep it waiting.
    hostLogon("gouser");
    modem->reply("\r\nEnter a new password:");
    dialogs->answerText(QStringLiteral("typed001"));
    hostNewPassword("typed001", QByteArray());
    // A bare return after the silence brings up the menu, so the logon succeeds although the host
    // never confirmed the change.
    modem->expect("\r").reply("Enter the number of the function you require:");
    EXPECT_TRUE(edt->LogonGoNet(QStringLiteral("AB")));
    expectScriptDone();
    // The old password stays current and no date is written, but the typed one is kept for both
    // providers. It may be the valid one by now, and losing it could lock them out.
    for (const QString& id : {QStringLiteral("AB"), QStringLiteral("CD")}) {
        EXPECT_EQ(row(id + QLatin1Char('2')), QString::fromLatin1(kOld));
        EXPECT_EQ(row(id + QLatin1Char('3')), QStringLiteral("typed001"));
        EXPECT_EQ(row(QLatin1Char('-') + id), "<none>");
    }
}

TEST_F(EdtGoNetTest, CancellingThePasswordBoxEndsTheLogon)
{
    hostLogon("gouser");
    modem->reply("\r\nEnter a new password:");
    dialogs->answerCancel();
    EXPECT_FALSE(edt->LogonGoNet(QStringLiteral("AB")));
    EXPECT_EQ(edt->sEDTError, "The GONet password change was cancelled.");
    expectScriptDone();
    // Nothing follows the old password: after the cancel the host gets neither a new password nor
    // a return.
    EXPECT_EQ(modem->received(), QByteArray("\rgouser\roldpass1\r"));
    EXPECT_EQ(row(QStringLiteral("AB2")), QString::fromLatin1(kOld));
}

TEST_F(EdtGoNetTest, EveryLoginModeChangesThePasswordEachTime)
{
    // Mode 1 asks for a change without a password waiting in AB3, so the logon has to make one up
    // itself.
    setRow(QStringLiteral("MODEAB"), QStringLiteral("1"));
    hostLogon("gouser -np");
    // The host goes on without asking for the new password, so the change has not happened and AB2
    // must keep the old one.
    modem->reply("\r\nPress <RETURN> to continue");
    hostMenu();
    EXPECT_TRUE(edt->LogonGoNet(QStringLiteral("AB")));
    expectScriptDone();
    // Parameter 11 carries the new password, here a generated one of 13 characters.
    const QString fresh = edt->Param(11);
    EXPECT_EQ(fresh.size(), 13);
    // Waiting in both sharing providers' rows, for the logon to change it.
    EXPECT_EQ(row(QStringLiteral("AB3")), fresh);
    EXPECT_EQ(row(QStringLiteral("CD3")), fresh);
    EXPECT_EQ(row(QStringLiteral("AB2")), QString::fromLatin1(kOld));
    EXPECT_FALSE(finishedLog().contains(fresh));
}

}  // namespace
