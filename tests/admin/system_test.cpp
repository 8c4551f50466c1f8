// The system functions window, the password dialog, the about box and the
// maintenance tools.
#include "admin/FeeRepair.h"
#include "admin/frmAbout.h"
#include "admin/frmDiagnosticTools.h"
#include "admin/frmNetwork.h"
#include "admin/frmPasswordChange.h"
#include "admin/frmSystem.h"
#include "core/Validation.h"
#include "core/modSql.h"
#include "platform/Currency.h"
#include "tests/admin/AdminFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

// Tests drive the real windows through synthetic key events and direct handler calls, then check
// the visible state, the settings, the database and the recorded message boxes. This fixture
// replaces the modal runner, so a window opened modally leaves its name in shown and is hidden at
// once. Replies are queued in dialogs before the action that asks for them, and the text asked is
// read back afterwards. The password and fee fixtures further down build on this one and add their
// own stored passwords or rows. Much state is global (access level, passwords, loaded forms), so
// each test sets what it depends on before it opens a window.
class SystemTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // Installed after the base SetUp so that this runner is the one in force. Hiding the form
        // stands in for the user closing it; a test that needs to look at the moment of opening
        // installs its own runner instead.
        SetModalFormRunner([this](Form& form) {
            shown << form.Name();
            form.Hide();
        });
    }
    // Sends the activation event by hand instead of waiting for the window system. sendEvent
    // delivers synchronously, so whatever the form does on activation has finished when this
    // returns. Calling it again on an open form simulates coming back to it.
    static void activate(Form& f)
    {
        f.show();
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&f, &activate);
    }
    // Shown, active and the application's key window, as the letters need.
    frmSystem& systemWindow()
    {
        frmSystem& f = FormInstance<frmSystem>();
        activate(f);
        QApplication::setActiveWindow(&f);
        return f;
    }
    QStringList shown;
};

}  // namespace

// --- the system window ---------------------------------------------------------------------------

TEST_F(SystemTest, OnlyTheTwoUpperLevelsGetTheWindow)
{
    setPassword(0, QStringLiteral("Master1"));
    // A lower number means more rights: 0 is the Master, 2 the Billing Secretary and 4 the level
    // below, which is the one refused here. A Master password is set first so that the levels have
    // something to protect.
    for (const auto& [level, refused] : {std::pair{4L, true}, std::pair{2L, false}, std::pair{0L, false}}) {
        gAccessLevel = level;
        dialogs->clear();
        // The refusal appears while the window is being activated, so its reply has to be queued
        // before systemWindow() runs.
        if (refused)
            dialogs->answer(vbOK);
        frmSystem& f = systemWindow();
        EXPECT_EQ(f.isVisible(), !refused) << level;
        if (refused) {
            EXPECT_EQ(dialogs->last().text,
                      QStringLiteral("You cannot access this feature.\r\n\r\nIt requires the [Billing Secretary] password"));
        } else {
            EXPECT_TRUE(dialogs->asked().empty());
        }
    }
}

TEST_F(SystemTest, F10ShowsTheSupportAreaAndEveryActivationCollapsesIt)
{
    frmSystem& f = systemWindow();
    f.cmdBackup.setFocus();
    EXPECT_FALSE(f.Expanded());
    QTest::keyClick(&f.cmdBackup, Qt::Key_F10);
    EXPECT_TRUE(f.Expanded());
    EXPECT_EQ(f.ScaleHeight(), frmSystem::kExpandedHeight);
    // isHidden() reads the button's own hidden flag, independent of whether the window's height
    // currently leaves room for it. That is what lets the checks below tell a collapsed window
    // from a hidden button.
    EXPECT_FALSE(f.cmdQuery.isHidden());
    EXPECT_FALSE(f.cmdTools.isHidden());

    // Options closes, the window is active again: collapsed, Query still there.
    QTest::keyClick(&f.cmdBackup, Qt::Key_O);
    EXPECT_EQ(shown, QStringList{QStringLiteral("frmOptions")});
    // The fake runner sends no activation when the options window goes away, so the test repeats
    // it. Activation resets the height but leaves Query unhidden; collapsing with F10, as at the
    // end of this test, hides it as well.
    activate(f);
    EXPECT_FALSE(f.Expanded());
    EXPECT_EQ(f.ScaleHeight(), frmSystem::kCollapsedHeight);
    EXPECT_FALSE(f.cmdQuery.isHidden());
    QTest::keyClick(&f.cmdBackup, Qt::Key_F10);
    EXPECT_TRUE(f.Expanded());
    QTest::keyClick(&f.cmdBackup, Qt::Key_F10);
    EXPECT_FALSE(f.Expanded());
    EXPECT_TRUE(f.cmdQuery.isHidden());
}

TEST_F(SystemTest, QueryUnloadsTheWindowBeforeTheConsole)
{
    frmSystem& f = systemWindow();
    f.cmdBackup.setFocus();
    QTest::keyClick(&f.cmdBackup, Qt::Key_Q);
    EXPECT_TRUE(shown.isEmpty());  // hidden: the letter does nothing
    QTest::keyClick(&f.cmdBackup, Qt::Key_F10);
    // Starts as true so that the final check also fails if the runner is never called.
    bool systemLoadedAtConsole = true;
    // Replaces the fixture's runner to sample IsLoaded at the moment the console opens; checking
    // after the key click could not show the order. The lambda captures a local by reference, so
    // it must not be called once this test body has ended.
    SetModalFormRunner([&](Form& form) {
        shown << form.Name();
        systemLoadedAtConsole = IsLoaded<frmSystem>();
        form.Hide();
    });
    // The window is unloaded during this key click, so f must not be used after it.
    QTest::keyClick(&f.cmdBackup, Qt::Key_Q);
    EXPECT_EQ(shown, QStringList{QStringLiteral("frmSQL")});
    EXPECT_FALSE(systemLoadedAtConsole);
}

TEST_F(SystemTest, LettersOpenTheirWindowsExceptFromNetworkAndRegistryAdd)
{
    struct Case {
        Qt::Key key;
        const char* window;
    };
    // Several letters share one window: B and R both lead to backup and restore, and U, H, V and G
    // all lead to the purge window. The window name alone therefore does not tell those letters
    // apart.
    const Case cases[] = {{Qt::Key_B, "frmBackupRestore"}, {Qt::Key_R, "frmBackupRestore"},
                          {Qt::Key_U, "frmPatientsPurge"}, {Qt::Key_H, "frmPatientsPurge"},
                          {Qt::Key_V, "frmPatientsPurge"}, {Qt::Key_G, "frmPatientsPurge"},
                          {Qt::Key_I, "frmInactive"},      {Qt::Key_A, "frmAbout"}};
    frmSystem& f = systemWindow();
    for (const Case& c : cases) {
        shown.clear();
        f.cmdClose.setFocus();
        QTest::keyClick(&f.cmdClose, c.key);
        EXPECT_EQ(shown, QStringList{QString::fromLatin1(c.window)}) << c.window;
    }
    // Read after the whole table has run, with G as the last purge letter, so reordering the rows
    // can change the page expected here.
    EXPECT_EQ(FormInstance<frmPatientsPurge>().tabP.Tab(), pagePurgeClaims);

    // While either of these two buttons has the focus, both the letters and F10 are ignored: B
    // opens nothing and the support area stays collapsed.
    for (QPushButton* focus : {&f.cmdNetwork, &f.cmdRegAdd}) {
        shown.clear();
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_B);
        QTest::keyClick(focus, Qt::Key_F10);
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_FALSE(f.Expanded());
    }
    f.cmdClose.setFocus();
    QTest::keyClick(&f.cmdClose, Qt::Key_C);
    EXPECT_FALSE(IsLoaded<frmSystem>());
}

TEST_F(SystemTest, EscapeOpensTheNetworkDialogWhoseCancelOnlyHidesIt)
{
    frmSystem& f = systemWindow();
    f.cmdBackup.setFocus();
    QTest::keyClick(&f.cmdBackup, Qt::Key_Escape);
    ASSERT_TRUE(IsLoaded<frmNetwork>());
    // The Tag is "1" while the network dialog is up and is emptied again by its Command1_Click, so
    // it marks the system window as having that dialog open.
    EXPECT_EQ(f.Tag, QStringLiteral("1"));
    frmNetwork& n = FormInstance<frmNetwork>();
    EXPECT_TRUE(n.isVisible());
    n.Command1_Click();
    // Cancelling must not end the program. The dialog stays loaded though invisible, and the
    // system window behind it stays loaded too.
    EXPECT_FALSE(exitCode.has_value());
    EXPECT_FALSE(n.isVisible());
    EXPECT_TRUE(IsLoaded<frmNetwork>());
    EXPECT_EQ(f.Tag, QString());
    EXPECT_TRUE(IsLoaded<frmSystem>());
}

TEST_F(SystemTest, RegistryAddStoresOnlyARealFileName)
{
    frmSystem& f = systemWindow();
    struct Case {
        std::optional<const char*> answer;  // nullopt: Cancel
        bool stored;
    };
    // Three outcomes are covered. Cancel, an empty answer and the untouched prompt text end
    // silently; a slash or backslash is refused with a message; a plain file name is stored and
    // confirmed.
    const Case cases[] = {{std::nullopt, false}, {"", false}, {"Type file name here", false},
                          {"a/b", false},        {"a\\b", false}, {"HA123456.001", true}};
    for (const Case& c : cases) {
        dialogs->clear();
        if (c.answer)
            dialogs->answerText(QString::fromLatin1(*c.answer));
        else
            dialogs->answerCancel();
        // Both separators count as refused. For "a/b" this is true, so two dialogs are expected:
        // the question and the refusal. For "" it is false and nothing is stored, so just the
        // question is expected.
        const bool refused = c.answer && (QString::fromLatin1(*c.answer).contains(QLatin1Char('/')) ||
                                          QString::fromLatin1(*c.answer).contains(QLatin1Char('\\')));
        // A reply is queued only where a second message box is due.
        if (c.stored || refused)
            dialogs->answer(vbOK);
        f.cmdRegAdd_Click();
        EXPECT_EQ(dialogs->asked()[0].text, QStringLiteral("Please enter the full name of the file to add."));
        EXPECT_EQ(dialogs->asked()[0].title, QStringLiteral("Tech Support - Registry File Add"));
        EXPECT_EQ(dialogs->asked().size(), (c.stored || refused) ? 2u : 1u) << (c.answer ? *c.answer : "cancel");
        if (c.stored) {
            EXPECT_EQ(dialogs->last().text, QStringLiteral("Successfully added file to registry."));
        }
    }
    // The file name becomes the key in the Batch section, with "1" as its value.
    EXPECT_EQ(GetSetting(gAppName, QStringLiteral("Batch"), QStringLiteral("HA123456.001")), QStringLiteral("1"));
    // Had "a/b" or "a\b" been taken as a path, the entry could have landed under key b, either in
    // Batch or in a section named a. The default "none" coming back shows that neither entry
    // exists.
    EXPECT_EQ(GetSetting(gAppName, QStringLiteral("Batch"), QStringLiteral("b"), QStringLiteral("none")),
              QStringLiteral("none"));
    EXPECT_EQ(GetSetting(gAppName, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("none")),
              QStringLiteral("none"));
}

// --- passwords -----------------------------------------------------------------------------------

namespace {

class PasswordTest : public SystemTest {
protected:
    // Fetches the dialog and activates it, which is when the access check runs. A refused caller
    // still gets a reference, but to a form that is not visible.
    frmPasswordChange& dialog()
    {
        frmPasswordChange& f = FormInstance<frmPasswordChange>();
        activate(f);
        return f;
    }
    // Types each text into its box and presses Enter there.
    static void enter(frmPasswordChange& f, const QStringList& texts)
    {
        // The boxes are, in order, the current password, the new one and the retype. A wrong
        // current password unloads the dialog after the first Enter, so the loop checks IsLoaded
        // before touching the next box.
        for (int i = 0; i < texts.size() && IsLoaded<frmPasswordChange>(); ++i) {
            f.txtFields[i].setText(texts[i]);
            // 13 is the Enter key's character code.
            short key = 13;
            f.txtFields_KeyPress(i, key);
        }
    }
    static QString stored(int slot)
    {
        return GetSetting(gAppName, QStringLiteral("General"), QStringLiteral("Open") + QString::number(slot));
    }
    // Puts "pw0", "pw2" and "pw4" in place for the three levels, writing the same hashed form to
    // memory and to the settings so that both agree at the start. The caller then acts as the
    // Master, with a login required.
    void storeAll()
    {
        for (int level : {0, 2, 4}) {
            const QString form = MakeStoredPassword(QStringLiteral("pw%1").arg(level), kTestIterations);
            gPasswords[level] = form;
            SaveSetting(gAppName, QStringLiteral("General"), QStringLiteral("Open%1").arg(level), form);
        }
        gLoginRequired = true;
        gAccessLevel = 0;
    }
};

}  // namespace

TEST_F(PasswordTest, WithoutPasswordsAnyoneOpensItButTheMasterComesFirst)
{
    frmPasswordChange& f = dialog();
    EXPECT_TRUE(f.isVisible());
    // Without a Master password the lower levels get a message and the entry boxes stay hidden, so
    // nothing can be typed.
    for (int level : {2, 4}) {
        dialogs->answer(vbOK);
        f.cmdLevel_Click(level);
        EXPECT_EQ(dialogs->last().text,
                  QStringLiteral("You must create a Master password\r\nbefore creating any lower level passwords."));
        EXPECT_TRUE(f.fraBoxes.isHidden());
    }
    dialogs->clear();
    f.cmdLevel_Click(0);
    EXPECT_FALSE(f.fraBoxes.isHidden());
    dialogs->answer(vbOK);
    // The first text is empty because there is no current password to give yet.
    enter(f, {QString(), QStringLiteral("Master1"), QStringLiteral("Master1")});
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Password was successfully changed."));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Change Password"));
    // The settings hold the hashed form, not the typed text; CheckPassword then confirms that the
    // typed text matches it.
    EXPECT_TRUE(IsHashedPasswordForm(stored(0)));
    EXPECT_TRUE(CheckPassword(0, QStringLiteral("Master1")));
    EXPECT_FALSE(IsLoaded<frmPasswordChange>());
}

TEST_F(PasswordTest, WrongCurrentOrDifferentRetypeChangesNothing)
{
    storeAll();
    const QString before = stored(2);
    struct Case {
        QStringList typed;
        const char* message;
        const char* title;
    };
    // The first row stops at the current password, so one text is enough. The second gets past it
    // with "pw2" and then fails because "Abc" and "abc" differ in case, which shows that the
    // comparison is case-sensitive.
    const Case cases[] = {
        {{QStringLiteral("nope")}, "Invalid Password", "Invalid"},
        {{QStringLiteral("pw2"), QStringLiteral("Abc"), QStringLiteral("abc")}, "No changes were made", "Corvantile"},
    };
    for (const Case& c : cases) {
        // Fetched anew for each row, because a failed attempt unloads the dialog.
        frmPasswordChange& f = dialog();
        f.cmdLevel_Click(2);
        dialogs->clear();
        dialogs->answer(vbOK);
        enter(f, c.typed);
        EXPECT_EQ(dialogs->last().text, QString::fromLatin1(c.message));
        EXPECT_EQ(dialogs->last().title, QString::fromLatin1(c.title));
        EXPECT_FALSE(IsLoaded<frmPasswordChange>());
        EXPECT_EQ(stored(2), before);
    }
}

TEST_F(PasswordTest, ARemovalTakesTheLowerLevelsAndKeepsTheLoginWhileOneIsLeft)
{
    struct Case {
        int level;
        std::vector<int> left;
        bool loginRequired;
    };
    // Removal works downwards from the chosen level: removing 4 leaves 0 and 2, removing 2 also
    // takes 4, and removing 0 takes them all. The login requirement is dropped only when no
    // password remains.
    const Case cases[] = {{4, {0, 2}, true}, {2, {0}, true}, {0, {}, false}};
    for (const Case& c : cases) {
        // Each row removes passwords, so all three are put back before the next one.
        storeAll();
        frmPasswordChange& f = dialog();
        f.cmdLevel_Click(c.level);
        dialogs->clear();
        // Yes answers the confirmation and OK the success message that follows.
        dialogs->answer(vbYes).answer(vbOK);
        // A correct current password followed by two empty boxes is what asks for a removal.
        enter(f, {QStringLiteral("pw%1").arg(c.level), QString(), QString()});
        EXPECT_EQ(dialogs->asked()[0].text, QStringLiteral("You are removing the 'Level %1' password.\r\nThis will also "
                                                           "remove all lower level passwords.\r\nAre you sure?")
                                                .arg(c.level));
        EXPECT_EQ(dialogs->asked()[0].title, QStringLiteral("Removing password"));
        EXPECT_EQ(dialogs->last().text, QStringLiteral("Password was successfully removed."));
        for (int slot : {0, 2, 4}) {
            const bool kept = std::find(c.left.begin(), c.left.end(), slot) != c.left.end();
            // Settings and memory are checked separately, because clearing just one of them would
            // leave the running program and the next start in disagreement.
            EXPECT_EQ(!stored(slot).isEmpty(), kept) << c.level << " slot " << slot;
            EXPECT_EQ(!gPasswords[slot].isEmpty(), kept);
        }
        EXPECT_EQ(gLoginRequired, c.loginRequired) << c.level;
    }
}

TEST_F(PasswordTest, BoxesTakeSixteenCharactersAndAnOldFormStillMatches)
{
    // A password kept in the older scrambled form, not hashed, must still be accepted as the
    // current one. It is placed in memory only, so the match cannot come from the settings.
    gPasswords[0] = ScrambleText(QStringLiteral("OldPass"), ScrambleKey());
    gLoginRequired = true;
    frmPasswordChange& f = dialog();
    f.cmdLevel_Click(0);
    f.txtFields[0].setFocus();
    // Seventeen characters are typed and the last is dropped, leaving sixteen.
    QTest::keyClicks(&f.txtFields[0], QStringLiteral("12345678901234567"));
    EXPECT_EQ(f.txtFields[0].text().size(), 16);
    EXPECT_EQ(f.txtFields[0].echoMode(), QLineEdit::Password);
    f.txtFields[0].setText(QStringLiteral("OldPass"));
    short key = 13;
    f.txtFields_KeyPress(0, key);
    EXPECT_TRUE(IsLoaded<frmPasswordChange>());
    // Once the current password is accepted its box is locked and the next one opens, so the steps
    // can't be taken out of order.
    EXPECT_FALSE(f.txtFields[0].isEnabled());
    EXPECT_TRUE(f.txtFields[1].isEnabled());
    // 27 is Escape, which closes the dialog from the second box without a message.
    key = 27;
    f.txtFields_KeyPress(1, key);
    EXPECT_FALSE(IsLoaded<frmPasswordChange>());
}

TEST_F(PasswordTest, TheBillingSecretaryIsRefused)
{
    storeAll();
    // Level 2 may open the system window but not this dialog, which asks for the Master.
    gAccessLevel = 2;
    dialogs->answer(vbOK);
    frmPasswordChange& f = dialog();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("[Master]")));
}

// --- about ---------------------------------------------------------------------------------------

TEST_F(SystemTest, TheAboutBoxClosesOnlyThroughCancel)
{
    frmAbout& f = FormInstance<frmAbout>();
    EXPECT_EQ(f.lblVersion.text(), QStringLiteral("3.1.4"));
    // Where the data and the settings are.
    EXPECT_EQ(f.lblFiles.toPlainText(), QStringLiteral("Database: ") + QFileInfo(gMainDb->Name()).absoluteFilePath() +
                                            QStringLiteral("\nSettings: ") + SettingsFilePath(QStringLiteral("Norv")));
    EXPECT_TRUE(f.lblFiles.toPlainText().contains(home())) << "the test's own program folder";
    // Closing from the window's control menu is turned down, so Unload returns false and the form
    // stays loaded.
    EXPECT_FALSE(f.Unload(vbFormControlMenu));
    EXPECT_TRUE(IsLoaded<frmAbout>());
    f.cmdCancel_Click();
    EXPECT_FALSE(IsLoaded<frmAbout>());
    // With no event loop running, deleteLater requests stay pending. Naming the event type handles
    // them now, so the old form is gone before the next one is created and the last check looks at
    // a fresh box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmAbout& again = FormInstance<frmAbout>();
    EXPECT_TRUE(again.cmdCancel.isEnabled());
}

// --- maintenance tools ---------------------------------------------------------------------------

namespace {

class ModFixTest : public SystemTest {
protected:
    void SetUp() override
    {
        SystemTest::SetUp();
        // G12 and S08 carry a modifier and differ in specialty, which selects the general or the
        // specialist fee first; NOM has an empty modifier and must be left alone.
        doctor("G12", "12", "90");
        doctor("S08", "08", "90");
        doctor("NOM", "12", "");
        // The zero fees are deliberate gaps: E400 has no general and no Ana fee, and A007 no
        // NonAna fee, so the fallback from one column to another can be seen in the results.
        code("A007", "30", "40", "5", "7", "0");
        code("E400", "0", "12.5", "2", "0", "3");
    }
    static void doctor(const char* id, const char* spec, const char* modifier)
    {
        gMainDb->Execute(QStringLiteral("INSERT INTO doctors (DoctorID, SpecCode, Modifier) VALUES (?, ?, ?)"),
                         {QString::fromLatin1(id), QString::fromLatin1(spec), QString::fromLatin1(modifier)},
                         dao::dbFailOnError);
    }
    static void code(const char* c, const char* general, const char* specialist, const char* assistant,
                     const char* ana, const char* nonAna)
    {
        gMainDb->Execute(QStringLiteral("INSERT INTO servicecodes (ServiceCode, FeeGeneral, FeeSpecialist, "
                                        "FeeAssistant, FeeAna, FeeNonAna) VALUES (?, ?, ?, ?, ?, ?)"),
                         {QString::fromLatin1(c), QString::fromLatin1(general), QString::fromLatin1(specialist),
                          QString::fromLatin1(assistant), QString::fromLatin1(ana), QString::fromLatin1(nonAna)},
                         dao::dbFailOnError);
    }
    // Each item starts with a submitted fee of 1.11, which matches no fee in the schedule above,
    // so an untouched item is easy to tell from a recalculated one. Item numbers start at 1 and
    // follow the order of codes. The defaults describe an unsubmitted, unpaid claim.
    static void claim(int id, const char* doctor, const QStringList& codes, const char* batch = "000000000000",
                      int status = 0)
    {
        gMainDb->Execute(QStringLiteral("INSERT INTO claims (ClaimID, DoctorID, BatchID) VALUES (?, ?, ?)"),
                         {id, QString::fromLatin1(doctor), QString::fromLatin1(batch)}, dao::dbFailOnError);
        for (int i = 0; i < codes.size(); ++i)
            gMainDb->Execute(QStringLiteral("INSERT INTO items (ClaimID, ItemID, ServiceCode, FeeSubm, Status) VALUES "
                                            "(?, ?, ?, 1.11, ?)"),
                             {id, i + 1, codes[i], status}, dao::dbFailOnError);
    }
    // Returns the claim's fees in item order, joined by spaces and without trailing zeros, so a
    // whole claim compares as one string such as "12.5 30".
    static QString fees(int claimId)
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("SELECT FeeSubm FROM items WHERE ClaimID = ? ORDER BY ItemID"),
                                         QVariantList{claimId}, dao::dbOpenForwardOnly);
        QStringList out;
        for (; !rs->EOF_(); rs->MoveNext())
            out << rs->Fields(0).value<Currency>().toString();
        rs->Close();
        return out.join(QLatin1Char(' '));
    }
};

}  // namespace

TEST_F(ModFixTest, OnlyClaimsWithAnExemptCodeOfAModifiedProviderGetTheScheduleFees)
{
    // In item order: E400A has no general fee and takes the specialist's 12.5; A007A takes the
    // general 30; suffix B gives the assistant's 5 and C the Ana fee 7. Z999A has no schedule
    // entry and X is no fee suffix, so both become 0 instead of keeping 1.11.
    claim(1, "G12", {"E400A", "A007A", "A007B", "A007C", "Z999A", "A007X"});
    claim(2, "G12", {"A007A"});              // no exempt code
    // For this provider A007A takes the specialist's 40 although a general fee of 30 exists.
    claim(3, "S08", {"A007A", "E400C"});     // specialist order; FeeAna 0 gives FeeNonAna
    claim(4, "NOM", {"E400A", "A007A"});     // no modifier
    claim(5, "G12", {"E400A", "A007A"}, "200501010001");  // submitted
    claim(6, "G12", {"E400A", "A007A"}, " Direct     ");
    // A batch of "Direct" padded with spaces is still recalculated, unlike the real batch number
    // on claim 5.
    claim(7, "G12", {"E400A", "A007A"}, "000000000000", 2);  // paid
    claim(8, "S08", {"A199A", "E400A"});     // "99" at two and three: E400A alone at specialist's

    frmDiagnosticTools& f = FormInstance<frmDiagnosticTools>();
    dialogs->answer(vbOK);
    f.cmdModFix_Click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Done"));
    EXPECT_EQ(dialogs->last().icon(), 0);
    EXPECT_EQ(fees(1), QStringLiteral("12.5 30 5 7 0 0"));
    EXPECT_EQ(fees(2), QStringLiteral("1.11"));
    EXPECT_EQ(fees(3), QStringLiteral("40 3"));
    EXPECT_EQ(fees(4), QStringLiteral("1.11 1.11"));
    EXPECT_EQ(fees(5), QStringLiteral("1.11 1.11"));
    EXPECT_EQ(fees(6), QStringLiteral("12.5 30"));
    EXPECT_EQ(fees(7), QStringLiteral("1.11 1.11"));
    // A199A has no schedule entry, so it becomes 0, while E400A gets 12.5.
    EXPECT_EQ(fees(8), QStringLiteral("0 12.5"));
}

TEST_F(ModFixTest, AFailureChangesNoFee)
{
    claim(1, "G12", {"E400A", "A007A"});
    claim(2, "S08", {"E400A"});
    // A modifier that is no whole number stops the run at the second provider.
    exec(QStringLiteral("UPDATE doctors SET Modifier = 'x' WHERE DoctorID = 'S08'"));
    frmDiagnosticTools& f = FormInstance<frmDiagnosticTools>();
    f.cmdModFix_Click();
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].details, QStringLiteral("Mod Fix"));
    errors.clear();
    // The provider before the failing one is not updated either: the run takes effect as a whole
    // or not at all. No "Done" message may appear.
    EXPECT_EQ(fees(1), QStringLiteral("1.11 1.11"));
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(ModFixTest, WithoutAModifierNothingChanges)
{
    exec(QStringLiteral("UPDATE doctors SET Modifier = ''"));
    claim(1, "G12", {"E400A", "A007A"});
    // Calls the recalculation directly, without the window, to check that it returns 0 when no
    // provider has a modifier.
    EXPECT_EQ(RecalcClaimFees(), 0);
    EXPECT_EQ(fees(1), QStringLiteral("1.11 1.11"));
}

TEST_F(SystemTest, TheToolsNeedTheMasterLevel)
{
    setPassword(0, QStringLiteral("Master1"));
    gAccessLevel = 2;
    // Queued before activation, since that is when the refusal is shown.
    dialogs->answer(vbOK);
    frmDiagnosticTools& f = FormInstance<frmDiagnosticTools>();
    activate(f);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("[Master]")));
}

TEST_F(SystemTest, TheHcvTestAsksOnceADayForItsNumber)
{
    // Guards the rest of the test: the built-in number has to pass the health number check for
    // Ontario.
    EXPECT_TRUE(IsValidHealthNumber(frmDiagnosticTools::TestHealthNumber(), QStringLiteral("ON")));
    // A patient with that number checked today makes the first click do nothing; not even the
    // output folder is created.
    gMainDb->Execute(QStringLiteral("INSERT INTO patients (PatientID, HealthNum, HNCheckDate) VALUES (1, ?, ?)"),
                     {frmDiagnosticTools::TestHealthNumber(), Today()}, dao::dbFailOnError);
    frmDiagnosticTools& f = FormInstance<frmDiagnosticTools>();
    f.Command3_Click();
    EXPECT_FALSE(QDir(path("HCVOUT")).exists());
    // With the check date cleared the same click goes through and writes exactly one request file
    // containing the number followed by its version code.
    exec(QStringLiteral("UPDATE patients SET HNCheckDate = Null"));
    f.Command3_Click();
    const QStringList written = QDir(path("HCVOUT")).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(readFile(path("HCVOUT/") + written[0]).contains("9876543217VC"));
    // This flag is global and outlives the test, so it is put back to false for the tests that run
    // after it.
    gHCVWaiting = false;
}
