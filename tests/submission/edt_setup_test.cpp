/*
 * Drives the EDT setup window as a user would, by filling boxes, clicking options and pressing
 * keys, then compares the edtparams rows, the dialogs and the error reports with what is expected.
 * General settings live in rows named 1 to 8; a provider's credentials live in rows named by the
 * ID and a digit, with the password mode in a MODE row. Cases usually store rows first, open the
 * window so that it loads them, edit, and save. The window is one shared instance, so its state
 * carries over between openings within a case. Passwords are compared by opening the sealed
 * values.
 */
#include "core/modSettings.h"
#include "reference/frmProvider.h"
#include "submission/EdtSecrets.h"
#include "submission/frmEDTSetup.h"
#include "tests/submission/EdtFixture.h"

#include <QLineEdit>
#include <QTest>

namespace {

using F = frmEDTSetup;

// Adds to the common fixture the steps these cases share: opening the window, filling it, and
// saving with a check of the success message.
class EdtSetupTest : public EdtTest {
protected:
    // Shown modeless, so the case can work it, and activated.
    frmEDTSetup& open()
    {
        // Repeated calls return the same window, so a loop that opens it again finds the boxes as
        // the previous round left them.
        frmEDTSetup& f = FormInstance<frmEDTSetup>();
        f.Show();
        QApplication::setActiveWindow(&f);
        return f;
    }
    // The GONet tab, whose frame is disabled while the other tab is shown.
    frmEDTSetup& openGONet()
    {
        // Qt ignores clicks on a disabled button, so the password options must be reached through
        // this tab before a case can click them.
        frmEDTSetup& f = open();
        f.tabEDTSetup.SetTab(F::tabGONet);
        return f;
    }
    // A saved general page and provider AB's credentials.
    static void fill(frmEDTSetup& f)
    {
        // The values stand in field order, and field i is saved in the row named i + 1: the port
        // "3" goes to row 1, the seconds "60" to row 8.
        const QStringList fields{"3", "555-0100 [Direct to MOH]", "NUA 1", "mohclaim", "nui", "nuipw",
                                 "57600,n,8,1", "60"};
        for (int i = 0; i < F::kFieldCount; ++i)
            f.txtFields[i].SetText(fields[i]);
        f.txtPassword[F::pwUserID].SetText(QStringLiteral("jsmith"));
        f.txtPassword[F::pwPassword].SetText(QStringLiteral("pw-one"));
        f.txtPassword[F::pwNewPassword].SetText(QStringLiteral("pw-two"));
    }
    static QString opened(const QString& name) { return EdtSecrets::Open(value(name)).password; }
    // With success false the message is not checked, for saves that are meant to fail. The ASSERT
    // leaves just this helper, so the calling case runs on after it fails.
    void save(frmEDTSetup& f, bool success = true)
    {
        f.cmdSave.click();
        if (success) {
            ASSERT_FALSE(dialogs->asked().empty());
            EXPECT_EQ(dialogs->last().text, QStringLiteral("Successfully saved."));
            EXPECT_EQ(dialogs->last().title, QStringLiteral("Done"));
            EXPECT_EQ(dialogs->last().icon(), vbInformation);
        }
        dialogs->clear();
    }
};

// --- checking the seconds -----------------------------------------------------------------------

TEST_F(EdtSetupTest, SecondsOutOfRangeOrNotANumberStopTheSave)
{
    addProvider("AB");
    struct Case {
        const char* seconds;
        const char* message;  // nullptr: saved
    };
    // The limits of 30 and 120 belong to the range, so "30" saves. Twenty digits are too many for
    // an integer yet still count as a number out of range, while a blank inside "4 5" makes it no
    // number. An empty box is allowed.
    for (const Case c : {Case{"25", "Number of seconds must be between 30-120.\r\n"},
                         Case{"121", "Number of seconds must be between 30-120.\r\n"},
                         Case{"99999999999999999999", "Number of seconds must be between 30-120.\r\n"},
                         Case{"abc", "Invalid number for number of seconds.\r\n"},
                         Case{"4 5", "Invalid number for number of seconds.\r\n"}, Case{"30", nullptr},
                         Case{"", nullptr}}) {
        // The rows of the round before must go, or the check that nothing was written would find
        // them.
        exec("Delete From edtparams");
        frmEDTSetup& f = open();
        fill(f);
        f.txtFields[F::fldSeconds].SetText(QString::fromLatin1(c.seconds));
        f.cmdSave.click();
        ASSERT_EQ(dialogs->asked().size(), 1u) << c.seconds;
        if (c.message) {
            EXPECT_EQ(dialogs->last().text, QString::fromLatin1(c.message)) << c.seconds;
            EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
            EXPECT_EQ(dialogs->last().icon(), vbExclamation);
            EXPECT_EQ(rows(), QStringList()) << "nothing written for " << c.seconds;
        } else {
            EXPECT_EQ(dialogs->last().text, QStringLiteral("Successfully saved.")) << c.seconds;
            EXPECT_EQ(value("8"), QString::fromLatin1(c.seconds));
        }
        dialogs->clear();
    }
}

// --- the rows written ------------------------------------------------------------------------------

TEST_F(EdtSetupTest, SaveWritesTheGeneralRowsAndTheProvidersRowsWithPasswordsSealed)
{
    addProvider("AB");
    put("AB0", "stray");
    put("AB7", "stray");
    put("-AB", "2024/01/01");
    frmEDTSetup& f = open();
    fill(f);
    // The reminder days are rounded, not cut off: 4.6 becomes 5 in gEDTPasswordReminderDays.
    f.txtReminder->SetText(QStringLiteral("4.6"));
    save(f);

    const QStringList all = rows();
    // Thirteen is the kept -AB row, eight general rows, the mode row and AB1 to AB3. The stray AB0
    // and AB7 are gone, while -AB does not have the form of an ID followed by a digit and stays
    // first, since it was stored first.
    ASSERT_EQ(all.size(), 13) << all.join(' ').toStdString();
    EXPECT_EQ(all.mid(0, 5), (QStringList{"-AB=2024/01/01", "1=3", "2=555-0100 [Direct to MOH]", "3=NUA 1",
                                          "4=mohclaim"}));
    EXPECT_EQ(all[5], QStringLiteral("5=nui"));
    EXPECT_TRUE(value("6").startsWith(QStringLiteral("{cv1}")));
    EXPECT_EQ(opened("6"), QStringLiteral("nuipw"));
    EXPECT_EQ(all.mid(7, 3), (QStringList{"7=57600,n,8,1", "8=60", "MODEAB=0"}));
    EXPECT_EQ(all.mid(10, 1), (QStringList{"AB1=jsmith"}));
    EXPECT_EQ(opened("AB2"), QStringLiteral("pw-one"));
    EXPECT_EQ(opened("AB3"), QStringLiteral("pw-two"));
    // Looks through the whole table, so a password copied in plain text to an unexpected row would
    // be found too.
    for (const QString& row : all)
        for (const char* plain : {"nuipw", "pw-one", "pw-two"})
            EXPECT_FALSE(row.contains(QString::fromLatin1(plain))) << row.toStdString();
    EXPECT_EQ(value("AB0"), QString()) << "every row of the ID and a digit is rewritten";
    EXPECT_EQ(gEDTPasswordReminderDays, 5);
}

// CD matches although its id is stored as "JSMITH", and it takes over the spelling typed for AB.
// The mode is not shared here, unlike in the start-up change, which rewrites the mode rows of
// sharing providers as well. EF has another id and keeps its password.
TEST_F(EdtSetupTest, ProvidersSharingTheUserIdGetTheSameRowsButKeepTheirMode)
{
    addProvider("AB");
    addProvider("CD", "Carl", "Dunn");
    addProvider("EF", "Eve", "Fox");
    put("CD1", "JSMITH");
    put("CD2", "old");
    put("MODECD", "1");
    put("EF1", "other");
    put("EF2", "efpw");
    frmEDTSetup& f = open();
    fill(f);
    save(f);

    EXPECT_EQ(value("CD1"), QStringLiteral("jsmith"));
    EXPECT_EQ(value("CD2"), value("AB2")) << "one sealed value for both";
    EXPECT_EQ(opened("CD2"), QStringLiteral("pw-one"));
    EXPECT_EQ(opened("CD3"), QStringLiteral("pw-two"));
    EXPECT_EQ(value("MODECD"), QStringLiteral("1"));
    EXPECT_EQ(value("MODEAB"), QStringLiteral("0"));
    EXPECT_EQ(value("EF2"), QStringLiteral("efpw"));
}

// CD's user id is empty too. If two empty ids counted as the same, saving AB would overwrite CD's
// password "cdpw".
TEST_F(EdtSetupTest, AnEmptyUserIdWritesOnlyThatProvider)
{
    addProvider("AB");
    addProvider("CD", "Carl", "Dunn");
    put("CD1", "");
    put("CD2", "cdpw");
    frmEDTSetup& f = open();
    fill(f);
    f.txtFields[F::fldNuiUserID].SetText(QString());
    f.txtPassword[F::pwUserID].SetText(QString());
    save(f);
    EXPECT_EQ(value("CD2"), QStringLiteral("cdpw"));
    EXPECT_EQ(value("5"), QStringLiteral(""));
    EXPECT_EQ(value("AB1"), QStringLiteral(""));
    EXPECT_EQ(opened("AB2"), QStringLiteral("pw-one"));
}

TEST_F(EdtSetupTest, OncePerWritesTodayAndTheDaysOrThirty)
{
    addProvider("AB");
    struct Case {
        const char* days;
        const char* stored;
    };
    for (const Case c : {Case{"x", "2,2024/01/15,30"}, Case{"", "2,2024/01/15,30"}, Case{"45", "2,2024/01/15,45"}}) {
        frmEDTSetup& f = openGONet();
        // Back to manual first: the new password box is enabled again, so fill can type "pw-two",
        // and the click on once-per below is a real change of mode that empties it.
        f.optPW[F::modeManual].click();
        fill(f);
        f.optPW[F::modeOncePer].click();
        f.txtPWPer->SetText(QString::fromLatin1(c.days));
        save(f);
        EXPECT_EQ(value("MODEAB"), QString::fromLatin1(c.stored)) << c.days;
        EXPECT_EQ(opened("AB3"), QString()) << "a mode of its own empties the new password";
    }
    // Loading it back selects the option and shows the days.
    frmEDTSetup& f = openGONet();
    // Selects another option and empties the provider box, so that entering AB loads its rows
    // again. Otherwise the checks would be met by what the last save left on the screen.
    f.optPW[F::modeManual].click();
    f.txtDoctor->SetText(QString());
    f.txtDoctor->SetText(QStringLiteral("AB"));
    EXPECT_TRUE(f.optPW[F::modeOncePer].isChecked());
    EXPECT_EQ(f.txtPWPer->Text(), QStringLiteral("45"));
    EXPECT_TRUE(f.txtPWPer->Enabled());
}

TEST_F(EdtSetupTest, AFailedInsertLeavesEveryRowAsItWas)
{
    addProvider("AB");
    put("1", "2");
    put("MODEAB", "1");
    put("AB1", "jsmith");
    put("AB2", EdtSecrets::Seal(QStringLiteral("kept")));
    const QStringList before = rows();

    // The general rows: the second insert is too long for its column.
    frmEDTSetup& f = open();
    fill(f);
    // 300 characters do not fit the 255 of the column. The port row, "3" in place of the stored
    // "2", is written before the phone row fails, so it has to be undone with it.
    f.txtFields[F::fldPhone].SetText(QString(300, QLatin1Char('5')));
    save(f, false);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().details, QStringLiteral("Save General"));
    EXPECT_TRUE(dialogs->asked().empty()) << "no success is reported";
    EXPECT_EQ(rows(), before);
    errors.clear();

    // The provider's rows: the mode row goes in, the user id row fails.
    f.txtFields[F::fldPhone].SetText(QStringLiteral("555-0100"));
    // The phone is now short enough, so the general rows are saved and the failure moves to the
    // provider's rows. The two groups succeed or fail separately, and the report names the
    // provider.
    f.txtPassword[F::pwUserID].SetText(QString(300, QLatin1Char('j')));
    f.cmdSave.click();
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().details, QStringLiteral("Save Doctor Passwords AB"));
    EXPECT_EQ(value("MODEAB"), QStringLiteral("1"));
    EXPECT_EQ(value("AB1"), QStringLiteral("jsmith"));
    EXPECT_EQ(opened("AB2"), QStringLiteral("kept"));
    EXPECT_EQ(value("2"), QStringLiteral("555-0100")) << "the general rows saved on their own";
    EXPECT_TRUE(dialogs->asked().empty());
    errors.clear();
}

// --- sealed values when loading --------------------------------------------------------------

TEST_F(EdtSetupTest, APlainValueLoadsAndIsSealedOnSave)
{
    addProvider("AB");
    for (const char* row : {"1", "2", "3", "4", "5"})
        put(QString::fromLatin1(row), QString());
    put("6", "plainnui");
    put("AB1", "jsmith");
    put("AB2", "plainpw");
    frmEDTSetup& f = open();
    // A value without the sealed form is taken as the password itself. Saving seals it even though
    // nobody edited the box.
    EXPECT_EQ(f.txtFields[F::fldNuiPassword].Text(), QStringLiteral("plainnui"));
    EXPECT_EQ(f.txtPassword[F::pwPassword].Text(), QStringLiteral("plainpw"));
    save(f);
    EXPECT_TRUE(EdtSecrets::IsSealed(value("6")));
    EXPECT_TRUE(EdtSecrets::IsSealed(value("AB2")));
    EXPECT_EQ(opened("6"), QStringLiteral("plainnui"));
    EXPECT_EQ(opened("AB2"), QStringLiteral("plainpw"));
}

// Saving rewrites the rows from the boxes, and a password that cannot be opened here shows as an
// empty box. The sealed text therefore has to be kept and written back unchanged, or a save made
// for some other reason would wipe the password.
TEST_F(EdtSetupTest, AValueSealedOnAnotherWorkstationIsKeptUnlessEdited)
{
    addProvider("AB");
    addProvider("CD", "Carl", "Dunn");
    SetSecretStore(&other);
    const QString theirs = EdtSecrets::Seal(QStringLiteral("theirs"));
    const QString theirNui = EdtSecrets::Seal(QStringLiteral("theirnui"));
    SetSecretStore(&here);
    for (const char* row : {"1", "2", "3", "4", "5"})
        put(QString::fromLatin1(row), QString());
    put("6", theirNui);
    put("AB1", "jsmith");
    put("AB2", theirs);
    put("CD1", "jsmith");

    frmEDTSetup& f = open();
    for (CoolBox* box : {&f.txtPassword[F::pwPassword], &f.txtFields[F::fldNuiPassword]}) {
        EXPECT_EQ(box->Text(), QString());
        EXPECT_EQ(box->textBox()->placeholderText(), QStringLiteral("(saved on another workstation)"));
    }
    // AB has no row 3, so this box is plainly empty. The hint marks a stored value that cannot be
    // opened, not a missing one.
    EXPECT_EQ(f.txtPassword[F::pwNewPassword].textBox()->placeholderText(), QString());
    save(f);
    EXPECT_EQ(value("AB2"), theirs);
    EXPECT_EQ(value("CD2"), theirs) << "copied as it stands to the provider sharing the user id";
    EXPECT_EQ(value("6"), theirNui);

    // Typing ends the keeping for this box alone. The new text replaces the old value for AB and
    // for CD, which shares the user id, while the NUI password stays as the other workstation
    // sealed it.
    f.txtPassword[F::pwPassword].SetText(QStringLiteral("mine"));
    EXPECT_EQ(f.txtPassword[F::pwPassword].textBox()->placeholderText(), QString());
    save(f);
    EXPECT_EQ(opened("AB2"), QStringLiteral("mine"));
    EXPECT_EQ(opened("CD2"), QStringLiteral("mine"));
    EXPECT_EQ(value("6"), theirNui) << "still unedited";
}

// --- the provider list and changing provider ----------------------------------------------------

TEST_F(EdtSetupTest, TheProviderListShowsPaddedIdsAndPickingLoadsTheRows)
{
    addProvider("CD", "Carl", "Dunn");
    addProvider("ab");
    // Names are matched without regard to case: provider "ab" gets its values from "ab1", "AB2"
    // and "MODEAB" alike.
    put("ab1", "annb");
    put("AB2", EdtSecrets::Seal(QStringLiteral("secret")));
    put("AB3", "");
    put("MODEAB", "1");
    put("CD1", "carld");
    frmEDTSetup& f = open();
    // The list is sorted by ID, not by the order of adding. Each entry is the ID in capitals,
    // padded to 8 characters, then " - " and the name.
    ASSERT_EQ(f.txtDoctor->ListCount(), 2);
    EXPECT_EQ(f.txtDoctor->List(0), QStringLiteral("AB       - Anne Brown"));
    EXPECT_EQ(f.txtDoctor->List(1), QStringLiteral("CD       - Carl Dunn"));
    EXPECT_EQ(f.txtDoctor->Text(), QStringLiteral("ab")) << "the first provider's plain ID";
    EXPECT_EQ(f.txtPassword[F::pwUserID].Text(), QStringLiteral("annb"));
    EXPECT_EQ(f.txtPassword[F::pwPassword].Text(), QStringLiteral("secret"));
    EXPECT_TRUE(f.optPW[F::modeEveryLogin].isChecked());

    // Picking from the list leaves the padded ID in the box, "CD" and six blanks, so it has to be
    // trimmed before rows are looked up, as sLoadedDoctor shows.
    f.txtDoctor->SetListIndex(1);
    EXPECT_EQ(f.txtDoctor->Text(), QStringLiteral("CD      "));
    EXPECT_EQ(f.sLoadedDoctor, QStringLiteral("CD"));
    EXPECT_EQ(f.txtPassword[F::pwUserID].Text(), QStringLiteral("carld"));
    // CD has neither a password row nor a mode row. The box is emptied and the mode falls back to
    // manual, so nothing of AB remains on the screen to be saved under CD.
    EXPECT_EQ(f.txtPassword[F::pwPassword].Text(), QString());
    EXPECT_TRUE(f.optPW[F::modeManual].isChecked());
    EXPECT_TRUE(dialogs->asked().empty()) << "nothing was edited";
}

TEST_F(EdtSetupTest, ChangingProviderOffersToSaveTheEdits)
{
    addProvider("AB");
    addProvider("CD", "Carl", "Dunn");
    put("AB1", "annb");
    // No comes first, while AB has no password row, so an empty result proves that the edit was
    // dropped. Yes then stores "typed". After either answer the window counts as unchanged and CD
    // is loaded.
    for (const int answer : {int(vbNo), int(vbYes)}) {
        frmEDTSetup& f = open();
        f.txtDoctor->SetText(QStringLiteral("AB"));
        f.txtPassword[F::pwPassword].SetText(QStringLiteral("typed"));
        EXPECT_TRUE(f.bChanged);
        // The answer is set beforehand because the question is asked inside the SetText call that
        // changes the provider.
        dialogs->answer(answer);
        f.txtDoctor->SetText(QStringLiteral("CD"));
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->last().text, QStringLiteral("Save the changes for AB?"));
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Save"));
        EXPECT_EQ(dialogs->last().icon(), vbQuestion);
        EXPECT_EQ(opened("AB2"), answer == vbYes ? QStringLiteral("typed") : QString());
        EXPECT_FALSE(f.bChanged);
        EXPECT_EQ(f.sLoadedDoctor, QStringLiteral("CD"));
        dialogs->clear();
    }
}

TEST_F(EdtSetupTest, AnUnknownModeIsReportedAsALoadFailure)
{
    addProvider("AB");
    // The modes are 0 for manual, 1 for every login and 2 for once per a number of days. Any other
    // number makes the load fail instead of passing for manual.
    put("MODEAB", "7");
    open();
    // Once as the list is filled, once as the window becomes active.
    ASSERT_FALSE(errors.reports.empty());
    for (const ErrorReport& report : errors.reports)
        EXPECT_EQ(report.details, QStringLiteral("Load Doctor Passwords"));
    errors.clear();
}

TEST_F(EdtSetupTest, TypedLettersOfTheProviderBoxAreCapitals)
{
    frmEDTSetup& f = openGONet();
    f.txtDoctor->SetText(QString());
    f.txtDoctor->SetFocus();
    // The capitals come from the handling of keys, so real key strokes are needed. Text set by
    // code keeps its case, as the "ab" of the list case shows.
    QTest::keyClicks(f.txtDoctor->textBox(), QStringLiteral("ab1"));
    EXPECT_EQ(f.txtDoctor->Text(), QStringLiteral("AB1"));
}

// --- entry aids -----------------------------------------------------------------------------------

TEST_F(EdtSetupTest, EmptyFieldsTakeTheirDefaultsOnFocus)
{
    // The address has no fixed default; it comes from this setting, and just when a NUI user id or
    // password is filled in.
    SaveSetting(AppName(), QStringLiteral("EDT"), QStringLiteral("GONetAddress"), QStringLiteral("NUA 31350"));
    frmEDTSetup& f = open();
    struct Case {
        int field;
        const char* expected;
    };
    for (const Case c : {Case{F::fldMailbox, "mohclaim"}, Case{F::fldLineSettings, "57600,n,8,1"},
                         Case{F::fldSeconds, "45"}, Case{F::fldGONetAddress, ""}, Case{F::fldPort, ""}}) {
        f.txtFields[c.field].SetText(QString());
        // Calls the handler directly, so the result does not depend on which tab is shown or where
        // the focus is.
        f.txtFields_GotFocus(c.field);
        EXPECT_EQ(f.txtFields[c.field].Text(), QString::fromLatin1(c.expected)) << c.field;
    }
    f.txtFields[F::fldSeconds].SetText(QStringLiteral("90"));
    f.txtFields_GotFocus(F::fldSeconds);
    EXPECT_EQ(f.txtFields[F::fldSeconds].Text(), QStringLiteral("90")) << "a filled field keeps its text";

    for (const int nui : {int(F::fldNuiUserID), int(F::fldNuiPassword)}) {
        // Both boxes are emptied in each round, so that a single "x" is the sole reason for the
        // address to appear: either one is enough.
        f.txtFields[F::fldNuiUserID].SetText(QString());
        f.txtFields[F::fldNuiPassword].SetText(QString());
        f.txtFields[nui].SetText(QStringLiteral("x"));
        f.txtFields[F::fldGONetAddress].SetText(QString());
        f.txtFields_GotFocus(F::fldGONetAddress);
        EXPECT_EQ(f.txtFields[F::fldGONetAddress].Text(), QStringLiteral("NUA 31350")) << nui;
    }
}

TEST_F(EdtSetupTest, ThePhoneListOffersOnlyTheNumbersThatAreSet)
{
    // The numbers are stored before the window opens, because its lists are filled from them. A
    // number that is not set gets no entry, and the label behind each number tells which line it
    // belongs to.
    SaveSetting(AppName(), QStringLiteral("EDT"), QStringLiteral("DirectDialNumber"), QStringLiteral("555-0101"));
    SaveSetting(AppName(), QStringLiteral("EDT"), QStringLiteral("DataPacOttawaNumber2"), QStringLiteral("555-0104"));
    frmEDTSetup& f = open();
    CoolBox& phone = f.txtFields[F::fldPhone];
    ASSERT_EQ(phone.ListCount(), 2);
    EXPECT_EQ(phone.List(0), QStringLiteral("555-0101 [Direct to MOH]"));
    EXPECT_EQ(phone.List(1), QStringLiteral("555-0104 [DataPac Ottawa]"));
    CoolBox& port = f.txtFields[F::fldPort];
    ASSERT_EQ(port.ListCount(), 9);
    EXPECT_EQ(port.List(8), QStringLiteral("9 - COM 9"));
    // Entry 2 is the third port. Picking it puts the bare number "3" in the box, the form in which
    // row 1 holds the port.
    port.SetListIndex(2);
    EXPECT_EQ(port.Text(), QStringLiteral("3"));
    ASSERT_EQ(f.txtFields[F::fldLineSettings].ListCount(), 2);
}

TEST_F(EdtSetupTest, EveryLoginAndOncePerEmptyTheNewPasswordAndDisableTheReminder)
{
    addProvider("AB");
    frmEDTSetup& f = openGONet();
    EXPECT_TRUE(f.optPW[F::modeManual].isChecked());
    EXPECT_FALSE(f.txtPWPer->Enabled());
    for (const int mode : {int(F::modeEveryLogin), int(F::modeOncePer)}) {
        // Manual is chosen at the start of each round because the other modes disable the new
        // password box, and the click below must be a change of mode.
        f.optPW[F::modeManual].click();
        f.txtPassword[F::pwNewPassword].SetText(QStringLiteral("next"));
        f.optPW[mode].click();
        EXPECT_EQ(f.txtPassword[F::pwNewPassword].Text(), QString()) << mode;
        EXPECT_FALSE(f.txtPassword[F::pwNewPassword].Enabled());
        EXPECT_FALSE(f.lblNewPassword->isEnabled());
        EXPECT_FALSE(f.txtReminder->Enabled());
        EXPECT_FALSE(f.lblReminder->isEnabled());
        EXPECT_FALSE(f.lblEvery->isEnabled());
        EXPECT_FALSE(f.lblReminderDays->isEnabled());
        // The box for the number of days belongs to the once-per mode and stays disabled for a
        // change at every login.
        EXPECT_EQ(f.txtPWPer->Enabled(), mode == F::modeOncePer);
    }
    f.optPW[F::modeManual].click();
    EXPECT_TRUE(f.txtPassword[F::pwNewPassword].Enabled());
    EXPECT_TRUE(f.txtReminder->Enabled());
    EXPECT_FALSE(f.txtPWPer->Enabled());
}

TEST_F(EdtSetupTest, PasswordBoxesShowAsterisks)
{
    frmEDTSetup& f = open();
    for (CoolBox* box : {&f.txtPassword[F::pwPassword], &f.txtPassword[F::pwNewPassword],
                         &f.txtFields[F::fldNuiPassword]}) {
        box->SetText(QStringLiteral("abc"));
        // Just the display is masked; the box still holds "abc", which is what gets saved. The
        // user id is shown as typed.
        EXPECT_EQ(box->textBox()->displayText(), QStringLiteral("***"));
    }
    f.txtPassword[F::pwUserID].SetText(QStringLiteral("abc"));
    EXPECT_EQ(f.txtPassword[F::pwUserID].textBox()->displayText(), QStringLiteral("abc"));
}

TEST_F(EdtSetupTest, ArrowKeysWalkTheConnectionFields)
{
    frmEDTSetup& f = open();
    f.tabEDTSetup.SetTab(F::tabConnection);
    // The arrows follow the layout of the tab, which is not the order of the field numbers: the
    // line settings come straight after the port.
    const int order[] = {F::fldPort, F::fldLineSettings, F::fldPhone, F::fldNuiUserID, F::fldNuiPassword,
                         F::fldGONetAddress};
    const auto focused = [&f]() -> int {
        for (int i = 0; i < F::kFieldCount; ++i)
            if (f.txtFields[i].textBox()->hasFocus())
                return i;
        return -1;
    };
    f.txtFields[F::fldPort].SetFocus();
    for (int step = 1; step < 6; ++step) {
        QTest::keyClick(f.txtFields[order[step - 1]].textBox(), Qt::Key_Down);
        EXPECT_EQ(focused(), order[step]) << step;
    }
    QTest::keyClick(f.txtFields[F::fldGONetAddress].textBox(), Qt::Key_Down);
    EXPECT_EQ(focused(), F::fldGONetAddress) << "the last field stays";
    // Starts at the last field, where the Down keys ended. Step 4 goes from the address to the NUI
    // password, and step 0 arrives at the port.
    for (int step = 4; step >= 0; --step) {
        QTest::keyClick(f.txtFields[order[step + 1]].textBox(), Qt::Key_Up);
        EXPECT_EQ(focused(), order[step]) << step;
    }
}

TEST_F(EdtSetupTest, OnlyTheSelectedTabsFrameIsEnabledAndActivationPicksTheTab)
{
    frmEDTSetup& f = open();
    EXPECT_EQ(f.tabEDTSetup.Tab(), F::tabConnection) << "no port yet";
    EXPECT_TRUE(f.fra[F::tabConnection].isEnabled());
    EXPECT_FALSE(f.fra[F::tabGONet].isEnabled());
    // The tab is chosen when the window becomes active: connection while no port is stored, GONet
    // once there is one. Hiding and opening it again triggers that choice and also loads the new
    // port into its box.
    put("1", "2");
    f.Hide();
    open();
    EXPECT_EQ(f.tabEDTSetup.Tab(), F::tabGONet);
    EXPECT_TRUE(f.fra[F::tabGONet].isEnabled());
    EXPECT_FALSE(f.fra[F::tabConnection].isEnabled());
    EXPECT_EQ(f.txtFields[F::fldPort].Text(), QStringLiteral("2"));
    f.cmdCancel.click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(IsLoaded<frmEDTSetup>()) << "Close only hides";
}

}  // namespace

namespace {

TEST_F(EdtSetupTest, ASavedProviderReachesTheListOfALoadedSetupOnly)
{
    // Saves through the real provider window, since it is that save which has to inform the setup
    // window. The values go in by box number, starting with the ID and ending with the two names.
    const auto saveProvider = [](const QString& id) {
        frmProvider& p = FormInstance<frmProvider>();
        p.Show();
        const QStringList values{id, "0000", "123456", "00", "N", "Zoe", "Zimmer"};
        for (int box = 0; box < values.size(); ++box)
            p.txtFields[box].SetText(values[box]);
        p.cmdSave.click();
    };
    saveProvider(QStringLiteral("ZZ"));
    EXPECT_FALSE(IsLoaded<frmEDTSetup>()) << "the save does not load the setup";

    frmEDTSetup& f = open();
    // Closing merely hides the window, so it is still loaded and must take in the next saved
    // provider although it is not visible.
    f.cmdCancel.click();
    saveProvider(QStringLiteral("YY"));
    // ZZ was read when the window loaded and YY was added by the second save. The list is sorted,
    // so YY comes first and is also the provider now in the box.
    ASSERT_EQ(f.txtDoctor->ListCount(), 2);
    EXPECT_EQ(f.txtDoctor->List(0), QStringLiteral("YY       - Zoe Zimmer"));
    EXPECT_EQ(f.txtDoctor->Text(), QStringLiteral("YY"));
}

}  // namespace
