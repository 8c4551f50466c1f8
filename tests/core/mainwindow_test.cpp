/*
 * Tests the main menu window from its face and title through icon presses, log-out and quitting to
 * its links and keys. Each test loads the window through the fixture, after writing the settings
 * or passwords that the load is to find, then calls the event handlers directly or sends real key
 * and mouse events. Questions are answered from a script, so an answer has to be queued before the
 * call that asks. The questions asked, the programs opened and the exit code are recorded and
 * compared afterwards. Access level, status text and backup path are globals that the window works
 * on.
 */
#include "appointments/book/frmAppBook.h"
#include "core/ProgramState.h"
#include "printing/frmPrintSetup.h"
#include "shell/MenuActions.h"
#include "shell/frmCMain.h"
#include "tests/core/MainWindowFixture.h"

#include "core/controls/Form.h"

#include <QImage>
#include <functional>
#include <QTest>

namespace {

// A working window that checks the level on activation as the real ones do.
class GuardedWindow : public Form {
public:
    // The object name decides the result of the access check: the log-out test gives two windows
    // of this one class the names frmClaim and frmPatients and expects only the first to be
    // refused.
    explicit GuardedWindow(const QString& name) { setObjectName(name); }
    int activations = 0;

protected:
    // Counts before checking, so an activation is counted even when the check then hides the
    // window. The log-out test needs this to tell a window that was refused from one that was
    // never brought back.
    void Form_Activate() override
    {
        ++activations;
        CheckWindowAccess(this);
    }
};

// Reads with a default that no test stores as a title, so a setting that was never written can be
// told from one that was.
QString settingCaption()
{
    return GetSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("Caption"),
                      QStringLiteral("<missing>"));
}

// --- face, title and status ------------------------------------------------------------------

TEST_F(MainWindowTest, LoadsWithItsTitleStatusAndSize)
{
    frmCMain& w = load();
    EXPECT_EQ(w.lblCaption->text(), QStringLiteral("Main Menu: [ Double Click to Set Title ]"));
    EXPECT_EQ(w.lblStatus->text(), gStatusText);
    EXPECT_EQ(w.ScaleWidth(), 9390);
    EXPECT_EQ(w.ScaleHeight(), 7095);
    EXPECT_EQ(w.Caption(), QStringLiteral("Corvantile"));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(w.AskToBackup);
    EXPECT_EQ(w.LoginTimes, 0);
    // Hover areas lie over the highlighted pictures.
    for (int n = 1; n <= 20; ++n) {
        // Overlap counts from 0 and Gif from 1, because Gif[0] is the background. Hover area n - 1
        // therefore belongs to picture n: Overlap[15] lies over icon 16.
        EXPECT_EQ(w.Overlap[n - 1].geometry(), w.Gif[n].geometry()) << n;
        EXPECT_TRUE(w.Gif[n].isHidden()) << n;
    }
}

TEST_F(MainWindowTest, TitleIsReadFromItsSetting)
{
    // Has to be written before load(), which picks it up. The stored text already contains the
    // prefix, so it is shown as it stands.
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("Caption"),
                QStringLiteral("Main Menu: Dr. Lane"));
    EXPECT_EQ(load().lblCaption->text(), QStringLiteral("Main Menu: Dr. Lane"));
}

TEST_F(MainWindowTest, TitleQuestion)
{
    frmCMain& w = load();
    const QString initial = w.lblCaption->text();

    // Blank and cancelled answers change nothing.
    dialogs->answerText(QStringLiteral("   ")).answerCancel();
    // The two calls use up the two queued answers in order: three spaces first, then the cancel.
    w.lblCaption_DblClick();
    w.lblCaption_DblClick();
    EXPECT_EQ(w.lblCaption->text(), initial);
    EXPECT_EQ(settingCaption(), QStringLiteral("<missing>"));
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->asked()[0].text, QStringLiteral("What would you like your title to be?"));
    EXPECT_EQ(dialogs->asked()[0].title, QStringLiteral("Change Title"));
    // The question offers the title without "Main Menu: ", so an unset title offers just the
    // placeholder.
    EXPECT_EQ(dialogs->asked()[0].defaultText, QStringLiteral("[ Double Click to Set Title ]"));

    dialogs->answerText(QStringLiteral("Lakeside Clinic"));
    w.lblCaption_DblClick();
    // The prefix is put in front of the answer once, and label and setting receive the same text.
    EXPECT_EQ(w.lblCaption->text(), QStringLiteral("Main Menu: Lakeside Clinic"));
    EXPECT_EQ(settingCaption(), QStringLiteral("Main Menu: Lakeside Clinic"));

    // Offered again without the prefix.
    dialogs->answerCancel();
    w.lblCaption_DblClick();
    EXPECT_EQ(dialogs->last().defaultText, QStringLiteral("Lakeside Clinic"));
    EXPECT_EQ(w.lblCaption->text(), QStringLiteral("Main Menu: Lakeside Clinic"));
}

TEST_F(MainWindowTest, TitleCannotBeChangedUnderTheCover)
{
    // A password set before load() brings the cover up, and as this test never submits it, the
    // window stays locked.
    setPassword(0, QStringLiteral("Master1"));
    frmCMain& w = load();
    w.lblCaption_DblClick();  // an unscripted question would fail the test
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(MainWindowTest, HoverShowsTheHighlightAndItsTag)
{
    frmCMain& w = load();
    // The hover area gives way to the highlight at the same place, so further movement there
    // arrives at Gif_MouseMove and no longer at Overlap_MouseMove.
    w.Overlap_MouseMove(15, 0, 0, 10, 10);  // icon 16
    EXPECT_FALSE(w.Gif[16].isHidden());
    EXPECT_TRUE(w.Overlap[15].isHidden());
    EXPECT_EQ(w.lblStatus->text(), QStringLiteral("Manage Providers / Doctors"));

    // No movement over the background comes in between, as when the pointer moves fast, so
    // highlighting icon 1 must itself take down icon 16.
    w.Overlap_MouseMove(0, 0, 0, 10, 10);  // straight on to icon 1
    EXPECT_TRUE(w.Gif[16].isHidden());
    EXPECT_FALSE(w.Gif[1].isHidden());
    EXPECT_EQ(w.lblStatus->text(), QStringLiteral("Create A New Claim"));

    w.Gif_MouseMove(1, 0, 0, 10, 10);  // over the highlighted picture: nothing
    EXPECT_FALSE(w.Gif[1].isHidden());

    w.Gif_MouseMove(0, 0, 0, 10, 10);  // back on the background
    for (int n = 1; n <= 20; ++n) {
        EXPECT_TRUE(w.Gif[n].isHidden()) << n;
        EXPECT_FALSE(w.Overlap[n - 1].isHidden()) << n;
    }
    EXPECT_EQ(w.lblStatus->text(), gStatusText);
}

TEST_F(MainWindowTest, FocusRestoresTheStatusLine)
{
    frmCMain& w = load();
    // Hovering first puts another text in the status line; without it the check below would pass
    // even if nothing were restored.
    w.Overlap_MouseMove(4, 0, 0, 1, 1);
    EXPECT_EQ(w.lblStatus->text(), QStringLiteral("Opens the Patients Window"));
    w.Form_GotFocus();
    EXPECT_EQ(w.lblStatus->text(), gStatusText);

    // The window comes back through a control (a window it opened closes, a
    // click on the focus box): its activation, not its own focus event.
    w.Overlap_MouseMove(4, 0, 0, 1, 1);
    // sendEvent() delivers the event before it returns, so the result can be checked without
    // running the event loop.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&w, &activate);
    EXPECT_EQ(w.lblStatus->text(), gStatusText);

    // Restored from the task bar.
    w.show();
    w.Overlap_MouseMove(6, 0, 0, 1, 1);
    w.SetWindowState(vbMinimized);
    w.SetWindowState(vbNormal);
    EXPECT_EQ(w.lblStatus->text(), gStatusText);
}

TEST_F(MainWindowTest, StartsTheHL7InterfaceAtLoadWhenTheSettingSaysSo)
{
    int starts = 0;
    // The hook belongs to the class and not to a window, so it can be set before the first load
    // and survives window.reset(). It refers to the local counter and must be cleared before the
    // test ends.
    frmCMain::onStartHL7 = [&] { ++starts; };
    for (const char* autoHL7 : {"0", "", "1"}) {
        SaveSetting(QStringLiteral("Norv"), QStringLiteral("Options"), QStringLiteral("AutoHL7"),
                    QString::fromLatin1(autoHL7));
        load();
        // Each value needs a load of its own, so the window is dropped before the next round.
        // Three loads must give one start in all, the one for "1".
        window.reset();
    }
    EXPECT_EQ(starts, 1);
    frmCMain::onStartHL7 = {};
    load();  // without the data-exchange subsystem nothing starts, and loading goes on
    EXPECT_EQ(window->lblStatus->text(), gStatusText);
}

TEST_F(MainWindowTest, TitleStaysOnOneLineAndShortOfTheButtons)
{
    frmCMain& w = load();
    // A run of line breaks, tabs or control characters becomes one space and the one at the end
    // disappears: CR LF gives one space, and so does the tab followed by \x01. The escape ends
    // before "Suite" because S is not a hexadecimal digit.
    dialogs->answerText(QStringLiteral("Lakeside\r\nClinic\t\x01Suite 4\n"));
    w.lblCaption_DblClick();
    EXPECT_EQ(settingCaption(), QStringLiteral("Main Menu: Lakeside Clinic Suite 4"));
    EXPECT_EQ(w.lblCaption->text(), QStringLiteral("Main Menu: Lakeside Clinic Suite 4"));
    EXPECT_TRUE(w.lblCaption->toolTip().isEmpty());

    const QString longTitle = QStringLiteral("Lakeside Family Health Team, Department of Family Medicine, "
                                             "Second Floor, East Wing");
    dialogs->answerText(longTitle);
    w.lblCaption_DblClick();
    EXPECT_EQ(settingCaption(), QStringLiteral("Main Menu: ") + longTitle);
    // Title() and the setting keep the whole text; only the label is cut.
    EXPECT_EQ(w.Title(), QStringLiteral("Main Menu: ") + longTitle);
    const QString shown = w.lblCaption->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Measured in the label's own font from its left edge, the text must end before the minimise
    // button. The check on the label's text alone would not show an overlap.
    EXPECT_LT(w.lblCaption->x() + w.lblCaption->fontMetrics().horizontalAdvance(shown), w.cmdMini->x());
    // The tooltip makes up for the cut text, so it is filled here and was empty for the short
    // title above.
    EXPECT_EQ(w.lblCaption->toolTip(), w.Title());
    dialogs->answerCancel();
    w.lblCaption_DblClick();
    EXPECT_EQ(dialogs->last().defaultText, longTitle);  // offered whole

    // A stored title with line breaks shows on one line too.
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("Caption"),
                QStringLiteral("Main Menu: Dr. Lane\r\nWalk-in"));
    EXPECT_EQ(load().lblCaption->text(), QStringLiteral("Main Menu: Dr. Lane Walk-in"));
}

TEST_F(MainWindowTest, FaceShowsItsPictures)
{
    frmCMain& w = load();
    w.Overlap_MouseMove(6, 0, 0, 1, 1);  // icon 7 highlighted
    const QImage shot = w.grab().toImage();
    // The picture is saved only when the variable is set; the checks below work on the image in
    // memory either way.
    if (const QByteArray dir = qgetenv("CV_SCREENSHOT_DIR"); !dir.isEmpty())
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/mainwindow.png"));
    // The pictures come from the resources: the face is not the bare window colour.
    const QColor bare(196, 0, 44);
    EXPECT_NE(shot.pixelColor(300, 250), bare);
    EXPECT_FALSE(w.Gif[0].pixmap().isNull());
    for (int n = 1; n <= 20; ++n)
        EXPECT_FALSE(w.Gif[n].pixmap().isNull()) << n;
}

TEST_F(MainWindowTest, FaceWithTheCover)
{
    setPassword(0, QStringLiteral("Master1"));
    frmCMain& w = load();
    const QImage shot = w.grab().toImage();
    if (const QByteArray dir = qgetenv("CV_SCREENSHOT_DIR"); !dir.isEmpty())
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/mainwindow-login.png"));
    // This point lies on the cover, so its flat grey shows that the cover is drawn over the menu
    // pictures.
    EXPECT_EQ(shot.pixelColor(300, 200), QColor(205, 205, 205));
}

// --- presses ---------------------------------------------------------------------------------

TEST_F(MainWindowTest, FirstPressAfterDeactivationOnlyBringsTheWindowBack)
{
    frmCMain& w = load();
    // Deactivation clears LocalFocus. The next press is used up by setting it again and leaves
    // AskToBackup alone; the press after that counts as use of the menu.
    w.Form_Deactivate();
    EXPECT_FALSE(w.LocalFocus);
    w.Gif_MouseDown(1, vbLeftButton, 0, 0, 0);
    EXPECT_TRUE(w.LocalFocus);
    EXPECT_FALSE(w.AskToBackup);
    w.Gif_MouseDown(1, vbRightButton, 0, 0, 0);  // either button opens
    EXPECT_TRUE(w.AskToBackup);
}

TEST_F(MainWindowTest, PressOnTheBackgroundMarksTheMenuUsed)
{
    frmCMain& w = load();
    // Set by hand, since the first press would otherwise only bring the window back. Other tests
    // that press an icon do the same.
    w.LocalFocus = true;
    // Real mouse events are used here in place of a handler call, so the connection from the
    // picture to its handler is tested too.
    QTest::mousePress(&w.Gif[0], Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseRelease(&w.Gif[0], Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_TRUE(w.AskToBackup);
}

TEST_F(MainWindowTest, PrintSetupOpensFromItsIconAndHeading)
{
    frmCMain& w = load();
    w.LocalFocus = true;
    w.Gif_MouseDown(15, vbLeftButton, 0, 0, 0);
    EXPECT_TRUE(IsLoaded(QStringLiteral("frmPrintSetup")));
    // Unloaded in between, or the form left by the icon would satisfy the check on the heading.
    UnloadForm<frmPrintSetup>();
    w.lbltt_Click(3);
    EXPECT_TRUE(IsLoaded(QStringLiteral("frmPrintSetup")));
    UnloadForm<frmPrintSetup>();
    // No password is set here, so clearing the flag by itself must be enough to block the
    // headings.
    w.LoggedIN = false;  // headings do nothing under the cover
    w.lbltt_Click(3);
    EXPECT_FALSE(IsLoaded(QStringLiteral("frmPrintSetup")));
}

TEST_F(MainWindowTest, TheAppointmentBookOpensOnItsDailyPageFromIconHeadingAndHotKey)
{
    gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values ('A1', 'Ann', 'Lee')"),
                     dao::dbFailOnError);
    frmCMain& w = load();
    w.LocalFocus = true;
    const struct {
        const char* how;
        std::function<void()> open;
    } ways[] = {
        {"icon 7", [&] { w.Gif_MouseDown(7, vbLeftButton, 0, 0, 0); }},
        {"heading 2", [&] { w.lbltt_Click(2); }},
        {"hot key", [] { RunMenuAction(3, 0); }},
    };
    for (const auto& way : ways) {
        // FormInstance() gives the same book in each round. It is hidden and turned to page 2
        // first, because the state left by the previous round would otherwise pass the checks.
        frmAppBook& book = FormInstance<frmAppBook>();
        book.Hide();
        book.tabAppBook.SetTab(2);
        way.open();
        EXPECT_TRUE(book.isVisible()) << way.how;
        EXPECT_EQ(book.tabAppBook.Tab(), 0) << way.how;
        // The print setup is the neighbouring heading 3, so this catches an index that is off by
        // one.
        EXPECT_FALSE(IsLoaded(QStringLiteral("frmPrintSetup"))) << way.how;
    }
    // A minimised book comes back maximised on its daily page.
    frmAppBook& book = FormInstance<frmAppBook>();
    book.tabAppBook.SetTab(3);
    book.SetWindowState(vbMinimized);
    RunMenuAction(3, 0);
    EXPECT_EQ(book.WindowState(), vbMaximized);
    EXPECT_EQ(book.tabAppBook.Tab(), 0);
    // The other icons show their pages.
    for (int icon : {8, 9, 10}) {
        // The page is the icon number less 7: icon 7 gives page 0, icon 8 page 1 and icon 10 page
        // 3.
        w.Gif_MouseDown(icon, vbLeftButton, 0, 0, 0);
        EXPECT_EQ(book.tabAppBook.Tab(), icon - 7) << icon;
    }
    w.lbltt_Click(3);
    EXPECT_TRUE(IsLoaded(QStringLiteral("frmPrintSetup")));
}

// --- log-out and quit --------------------------------------------------------------------------

TEST_F(MainWindowTest, LogOutOffersTheBackupFirstAndNoKeepsTheOffer)
{
    setPassword(0, QStringLiteral("Master1"));
    frmCMain& w = load();
    submit(QStringLiteral("Master1"));
    ASSERT_TRUE(w.LoggedIN);
    w.AskToBackup = true;

    // The answers are used in the order of the questions: No to the backup, Yes to logging out.
    dialogs->answer(vbNo).answer(vbYes);
    w.lblLogout_Click();
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->asked()[0].text, QStringLiteral("Would you like to backup your database?"));
    EXPECT_EQ(dialogs->asked()[0].title, QStringLiteral("Backup?"));
    // vbDefaultButton2 makes No the default, so pressing Enter declines the backup.
    EXPECT_EQ(dialogs->asked()[0].flags, vbYesNo | vbQuestion | vbDefaultButton2);
    EXPECT_EQ(dialogs->asked()[1].text, QStringLiteral("Log out?"));
    EXPECT_TRUE(w.AskToBackup);  // declined: the next log-out asks again
    EXPECT_FALSE(w.LoggedIN);
    EXPECT_TRUE(covered());
    // txtFocus receives the keys while the menu is open, F12 among them. Under the cover it is
    // disabled and the password box has the focus.
    EXPECT_FALSE(w.txtFocus->isEnabled());
    EXPECT_EQ(w.lblLoggedIn->text(), QStringLiteral("Enter Password"));
    EXPECT_EQ(w.focusWidget(), w.txtPassword);
}

TEST_F(MainWindowTest, QuittingAfterUsingTheMenuOffersTheBackupThenAsksToQuit)
{
    frmCMain& w = load();
    w.LocalFocus = true;
    w.Gif_MouseDown(15, vbLeftButton, 0, 0, 0);
    UnloadForm<frmPrintSetup>();
    ASSERT_TRUE(w.AskToBackup);
    // Without a password there is nothing to log out of, so F12 leads to "Quit?". The icon press
    // above makes the backup question come first.
    dialogs->answer(vbNo).answer(vbYes);
    QTest::keyClick(w.txtFocus, Qt::Key_F12);
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->asked()[0].title, QStringLiteral("Backup?"));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Quit?"));
    // exitCode is an optional, so this fails for a wrong code and also when the program was not
    // told to end.
    EXPECT_EQ(exitCode, 0);
}

TEST_F(MainWindowTest, F12DeclinedLeavesTheWindowOpen)
{
    setPassword(0, QStringLiteral("Master1"));
    frmCMain& w = load();
    submit(QStringLiteral("Master1"));
    // One answer is enough: the menu was not used after the log-in, so no backup question comes
    // before "Log out?".
    dialogs->answer(vbNo);
    QTest::keyClick(w.txtFocus, Qt::Key_F12);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Log out?"));
    EXPECT_TRUE(w.LoggedIN);
    EXPECT_FALSE(covered());
    EXPECT_EQ(gAccessLevel, 0);
}

TEST_F(MainWindowTest, LogOutLocksAndHidesOpenWindowsUntilTheNextLogIn)
{
    setPassword(0, QStringLiteral("Master1"));
    setPassword(4, QStringLiteral("sec"));
    frmCMain& w = load();
    submit(QStringLiteral("Master1"));

    GuardedWindow claims(QStringLiteral("frmClaim"));     // needs level 2
    GuardedWindow patients(QStringLiteral("frmPatients")); // any level
    claims.Show();
    patients.Show();
    frmAppBook& hiddenBook = FormInstance<frmAppBook>();  // loaded without being shown

    dialogs->answer(vbYes);
    w.lblLogout_Click();
    // Levels 0 to 4 are all refused after log-out, so the lock does not rest on hiding the windows
    // alone.
    for (long level : {0L, 1L, 2L, 3L, 4L})
        EXPECT_FALSE(HasAccess(level)) << level;
    EXPECT_TRUE(claims.isHidden());
    EXPECT_TRUE(patients.isHidden());
    // Only windows that were visible are remembered. The book was loaded but not shown, so it must
    // not appear at the next log-in.
    EXPECT_EQ(w.WindowsHiddenAtLogout().size(), 2);

    // The Secretary gets the windows back; the claim window refuses itself.
    const int before = claims.activations;
    submit(QStringLiteral("sec"));
    EXPECT_EQ(gAccessLevel, 4);
    // Level 4 is not enough for frmClaim. The window is shown again, its activation runs the
    // access check and the check hides it, so a higher count together with a hidden window proves
    // that path.
    EXPECT_GT(claims.activations, before);
    EXPECT_TRUE(claims.isHidden());
    EXPECT_FALSE(patients.isHidden());
    EXPECT_TRUE(hiddenBook.isHidden());
    EXPECT_TRUE(dialogs->last().text.endsWith(QStringLiteral("[Billing Secretary] password")));
    // The list is emptied by the log-in, so these windows are not brought back a second time.
    EXPECT_TRUE(w.WindowsHiddenAtLogout().isEmpty());
}

TEST_F(MainWindowTest, QuitButtonWhileLoggedInRunsTheLogOut)
{
    setPassword(0, QStringLiteral("Master1"));
    frmCMain& w = load();
    submit(QStringLiteral("Master1"));
    // Set only in the global; finding it in the settings below shows that a log-out saves them,
    // although the program goes on running.
    gBackupPath = QStringLiteral("/srv/backups/");
    dialogs->answer(vbYes);
    w.cmdQuit[1].click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Log out?"));
    EXPECT_FALSE(w.LoggedIN);
    EXPECT_FALSE(exitCode.has_value());
    EXPECT_EQ(GetSetting(QStringLiteral("Norv"), QStringLiteral("Backup"), QStringLiteral("BackupPath")),
              QStringLiteral("/srv/backups/"));

    // Under the cover both buttons ask "Quit?".
    for (int index : {1, 0}) {
        dialogs->answer(vbNo);
        w.cmdQuit_Click(index);
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Quit?"));
        EXPECT_FALSE(exitCode.has_value());
    }
    dialogs->answer(vbYes);
    w.cmdQuit[0].click();
    EXPECT_EQ(exitCode, 0);
}

TEST_F(MainWindowTest, QuitSavesTheSettingsAndEnds)
{
    frmCMain& w = load();
    gBackupPath = QStringLiteral("/srv/backups/");
    dialogs->answer(vbNo);
    w.cmdQuit_Click(1);
    EXPECT_FALSE(exitCode.has_value());

    // Without passwords the log-out control asks to quit.
    dialogs->answer(vbYes);
    w.lblLogout_Click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Quit?"));
    // There is no vbDefaultButton2 here, unlike in the backup question, so Yes is the default.
    EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(GetSetting(QStringLiteral("Norv"), QStringLiteral("Backup"), QStringLiteral("BackupPath")),
              QStringLiteral("/srv/backups/"));
}

TEST_F(MainWindowTest, UnloadingClosesTheOtherWindowsAndSaves)
{
    frmCMain& w = load();
    GuardedWindow other(QStringLiteral("frmPatients"));
    other.Show();
    gBackupPath = QStringLiteral("/mnt/b/");
    EXPECT_TRUE(w.Unload());
    // Unloading must leave the object itself alive: it stands on the stack and is still asked for
    // its state here.
    EXPECT_FALSE(other.Loaded());
    EXPECT_EQ(GetSetting(QStringLiteral("Norv"), QStringLiteral("Backup"), QStringLiteral("BackupPath")),
              QStringLiteral("/mnt/b/"));
    EXPECT_FALSE(exitCode.has_value());
}

// --- links and keys ----------------------------------------------------------------------------

TEST_F(MainWindowTest, SupplierLinksOpenFixedSecureAddresses)
{
    frmCMain& w = load();
    dialogs->answer(vbNo);
    w.lblWebsite_Click();
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Open URL"));
    EXPECT_TRUE(processes->calls.empty());

    dialogs->answer(vbYes);
    w.lblWebsite_Click();
    w.lblLink_DblClick();  // no question
    // The declined question opened nothing, so the two calls are the accepted website and the
    // link, in that order.
    ASSERT_EQ(processes->calls.size(), 2u);
    for (const auto& call : processes->calls) {
        EXPECT_EQ(call.kind, QStringLiteral("open"));
        EXPECT_TRUE(call.program.startsWith(QStringLiteral("https://"))) << call.program.toStdString();
    }
    EXPECT_EQ(processes->calls[1].program, QString::fromLatin1(kSupplierRemoteSupportUrl));
}

TEST_F(MainWindowTest, PercentInTheFocusBoxIsTakenForTheCardReader)
{
    frmCMain& w = load();
    short ascii = '%';
    w.txtFocus_KeyPress(ascii);
    // The handler takes the key by reference and swallows it by setting it to 0, so the character
    // does not reach the text box.
    EXPECT_EQ(ascii, 0);
    short other = 'a';
    w.txtFocus_KeyPress(other);
    EXPECT_EQ(other, 'a');
}

} // namespace
