// The book's print and OBEC menus through the dialogs seam, and the
// print-range dialog: its checks, its keys and what the commands print.
#include "appointments/book/AppBookPrintMenu.h"
#include "appointments/book/frmAppPrint.h"
#include "core/Conversions.h"
#include "platform/Clock.h"
#include "submission/FrmCheckHealth.h"
#include "tests/appointments/AppPrintFixture.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Two providers with one typed-name appointment each, so that the names found on paper tell which
// provider was printed. The counters show whether a menu called back into the book, and
// `shownBoxes` keeps what the dialog held when it came up.
class AppPrintMenuTest : public AppPrintTest {
protected:
    void SetUp() override
    {
        AppPrintTest::SetUp();
        AppRow r;
        r.id = 1;
        r.doctor = QStringLiteral("A1");
        r.time = 540;
        r.name = QStringLiteral("Early");
        addAppointment(r);
        r.id = 2;
        r.doctor = QStringLiteral("B2");
        // The last minute of the day, 11:59 pm: it drops out of the print if the end of the range
        // is cut short or treated as exclusive.
        r.time = 1439;
        r.name = QStringLiteral("Late");
        addAppointment(r);
        book.doctorIDs = QStringList{"A1", "B2"};
        book.sheetDate = QStringLiteral("2024-01-17");
        book.dateBoxText = QStringLiteral("2024-01-17");
        book.sDoctorList = QStringLiteral("A1,B2");
        // The callbacks capture the fixture, so `book` must not be used after the test object is
        // gone.
        book.setBoxMetrics = [this] { ++metricsCalls; };
        book.takeFocus = [this] { ++focusCalls; };
    }
    void TearDown() override
    {
        // The tests reach the dialog through FormInstance, which hands back the same form after a
        // command has returned. Unloading it keeps typed boxes and bCancel from reaching the next
        // test.
        UnloadForm<frmAppPrint>();
        UnloadForm<FrmCheckHealth>();
        AppPrintTest::TearDown();
    }
    // Shows of the dialog answered by the runner.
    void answerDialog(std::function<void(frmAppPrint&)> answer)
    {
        // `answer` is captured by value because the runner is called later, when the command shows
        // the form, after this function has returned.
        SetModalFormRunner([this, answer](Form& form) {
            auto* dialog = qobject_cast<frmAppPrint*>(&form);
            // ASSERT leaves the lambda alone, not the test; `answer` is then skipped and the
            // command goes on.
            ASSERT_NE(dialog, nullptr);
            // Taken before `answer` runs, so these are the values the command filled in and not
            // the test's changes.
            shownBoxes = QStringList{dialog->txtDoctors.Text(),  dialog->txtStartDate.Text(), dialog->txtEndDate.Text(),
                                     dialog->txtSHour.Text(),    dialog->txtSMinute.Text(),   dialog->txtSAMPM.Text(),
                                     dialog->txtEHour.Text(),    dialog->txtEMinute.Text(),   dialog->txtEAMPM.Text()};
            answer(*dialog);
        });
    }
    QStringList printedNames() const
    {
        // Looks for whole texts, which suits the day sheet, where a typed name stands alone. The
        // lists write "0 Early" for the same appointment, so this finds nothing in them.
        QStringList out;
        for (const RecordedDocument& d : documents())
            for (const QString& t : texts(d))
                if (t == QStringLiteral("Early") || t == QStringLiteral("Late"))
                    out << t;
        return out;
    }

    AppBookPrintContext book;
    int metricsCalls = 0;
    int focusCalls = 0;
    QStringList shownBoxes;
};

TEST_F(AppPrintMenuTest, ThePrintMenuReloadsTheLayoutAndEachItemPrintsAtOnceWithoutOptions)
{
    // With the options off the items print without the range dialog, so no modal runner is needed
    // here.
    gAppBookSettings.bPrintOptions = false;
    // The layout as last saved: the patient column switched off in the table.
    exec("Update appcolumns Set Print=False Where ID=3");
    // `item` is the index in the popup's choices, and the separator counts: index 1 is the empty
    // entry, so Billing is 2 and Information is 3.
    const struct {
        int item;
        const char* header;
    } cases[] = {{0, "Patient"}, {2, "ID & Name"}, {3, "HCN & [DOB]"}};
    for (const auto& c : cases) {
        recorder->clear();
        dialogs->answer(c.item);
        AppBookPrintMenu(book);
        EXPECT_EQ(dialogs->last().kind, QStringLiteral("popup"));
        EXPECT_EQ(dialogs->last().choices, QStringList({"&Default", "", "&Billing", "&Information"}));
        // One document per provider. ASSERT, because the checks below index both.
        ASSERT_EQ(documents().size(), 2u) << c.item;
        // Both providers, the whole day.
        EXPECT_TRUE(texts(documents()[1]).contains(QStringLiteral("11:59 pm")));
        // The day sheet must lose its "Patient" header, as that column is switched off, while the
        // two lists keep their own headers. One comparison covers both: for item 0 the right side
        // is false.
        EXPECT_EQ(texts(documents()[0]).contains(QLatin1String(c.header)), c.item != 0) << c.header;
    }
    // The switch was changed in the table alone, so finding it in the global layout shows that the
    // menu read the table again.
    EXPECT_FALSE(gAppColumns[3].Print);
    EXPECT_EQ(metricsCalls, 3);
    EXPECT_EQ(focusCalls, 3);

    // No item chosen, or the separator: nothing prints.
    recorder->clear();
    // The three calls above have already been counted; from here only the absence of documents is
    // checked.
    dialogs->answerCancel();
    AppBookPrintMenu(book);
    dialogs->answer(1);
    AppBookPrintMenu(book);
    EXPECT_TRUE(documents().empty());
}

TEST_F(AppPrintMenuTest, TheDialogIsFilledAndItsDefaultsPrintTheWholeDay)
{
    // Accepts the dialog as filled, so the results below come from the default boxes.
    answerDialog([](frmAppPrint& d) { d.cmdPrint_Click(); });
    AppBookPrintBilling(book);
    EXPECT_EQ(shownBoxes, QStringList({"A1,B2", "2024-01-17", "2024-01-17", "12", "00", "am", "11", "59", "pm"}));
    const frmAppPrint& d = FormInstance<frmAppPrint>();
    EXPECT_FALSE(d.bCancel);
    // Minutes after midnight: 12:00 am is 0, and 11:59 pm is 11 * 60 + 59 + 720 = 1439.
    EXPECT_EQ(d.iStartTime, 0);
    EXPECT_EQ(d.iEndTime, 1439);
    ASSERT_EQ(documents().size(), 2u);
    // A list cell starts with the patient number, which is 0 for a typed name. "0 Late", booked at
    // minute 1439, shows that the end time is inclusive.
    EXPECT_TRUE(texts(documents()[0]).contains(QStringLiteral("0 Early")));
    EXPECT_TRUE(texts(documents()[1]).contains(QStringLiteral("0 Late")));
}

TEST_F(AppPrintMenuTest, TheDialogsChangesNarrowThePrintAndCancelPrintsNothing)
{
    answerDialog([](frmAppPrint& d) {
        d.txtDoctors.SetText(QStringLiteral("B2"));
        // An empty end date is accepted and means the start date, as the check of sEndDate below
        // shows.
        d.txtEndDate.SetText(QString());
        d.cmdPrint_Click();
    });
    RunAppPrintCommand(AppPrintCommand::Default, book);
    EXPECT_EQ(FormInstance<frmAppPrint>().sEndDate, QStringLiteral("2024-01-17"));
    // The book still lists A1 and B2; the dialog's own provider box decides what is printed.
    EXPECT_EQ(printedNames(), QStringList({"Late"}));

    recorder->clear();
    // A new answer replaces the one before. The changed hour has no effect because Cancel follows
    // it.
    answerDialog([](frmAppPrint& d) {
        d.txtSHour.SetText(QStringLiteral("10"));
        d.cmdCancel_Click();
    });
    RunAppPrintCommand(AppPrintCommand::Default, book);
    EXPECT_TRUE(FormInstance<frmAppPrint>().bCancel);
    EXPECT_TRUE(documents().empty());
    // Cancelling asks nothing and reports nothing.
    EXPECT_TRUE(dialogs->asked().empty());

    // Closed without either button: still nothing.
    answerDialog([](frmAppPrint& d) { d.Hide(); });
    RunAppPrintCommand(AppPrintCommand::Information, book);
    EXPECT_TRUE(documents().empty());
}

TEST_F(AppPrintMenuTest, EveryFailedCheckIsOneLineInOrderAndTheDialogStaysOpen)
{
    // Each message joins its lines in a fixed order: provider, start date, end date, then hour
    // before minutes for the start and the end. In the first case the empty end date adds no line.
    // In the third both dates are valid, so their order is what fails: the 18th is after the 17th.
    const struct {
        const char *doctors, *start, *end, *sHour, *sMinute, *eHour, *eMinute;
        const char* message;
    } cases[] = {
        {"", "nodate", "", "25", "00", "11", "59",
         "Please enter the doctor(s).\r\nInvalid start date.\r\nInvalid start hour.\r\n"},
        {"A1", "", "x", "1", "60", "", "5", "Please enter the start date.\r\nInvalid end date.\r\nInvalid start minutes.\r\nInvalid end hour.\r\n"},
        {"A1", "2024-01-18", "2024-01-17", "1", "00", "2", "1x",
         "The end date is earlier than the start date.\r\nInvalid end minutes.\r\n"},
    };
    frmAppPrint& d = FormInstance<frmAppPrint>();
    // Shown without the modal runner, so that the visibility check below can tell whether a
    // refused print closed the form.
    d.Show();
    for (const auto& c : cases) {
        dialogs->clear();
        // An accepted print sets this to false, so starting from true shows that a refused one
        // leaves it alone.
        d.bCancel = true;
        d.txtDoctors.SetText(QLatin1String(c.doctors));
        d.txtStartDate.SetText(QLatin1String(c.start));
        d.txtEndDate.SetText(QLatin1String(c.end));
        d.txtSHour.SetText(QLatin1String(c.sHour));
        d.txtSMinute.SetText(QLatin1String(c.sMinute));
        d.txtEHour.SetText(QLatin1String(c.eHour));
        d.txtEMinute.SetText(QLatin1String(c.eMinute));
        d.cmdPrint_Click();
        // All the faults come in a single message box, not one box per fault.
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->last().text, QLatin1String(c.message));
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Errors"));
        EXPECT_EQ(dialogs->last().icon(), vbExclamation);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.bCancel);
        // The refused text stays in its box, ready to be corrected.
        EXPECT_EQ(d.txtSHour.Text(), QLatin1String(c.sHour));
    }
}

TEST_F(AppPrintMenuTest, PlusAndMinusStepTheTimeRowsWithinTheDay)
{
    frmAppPrint& d = FormInstance<frmAppPrint>();
    using H = void (frmAppPrint::*)(short&);
    // The hour keys move by 60 minutes and the minute keys by 15, carrying across noon: 11:50 am
    // is 710, plus 15 is 725, shown as 12 05 pm. A step that would leave the day changes nothing:
    // 11:30 pm is 1410, and 1470 is past 1439. An hour of 99 is first cut to 23, so it shows as 11
    // 00 pm. In the am/pm box the case of the text matters: '+' turns "pm" into am, but "PM" into
    // pm.
    const struct {
        H handler;
        const char *hour, *minutes, *amPm;
        short key;
        const char* after;
    } cases[] = {
        {&frmAppPrint::txtSHour_KeyPress, "12", "00", "am", '+', "1 00 am"},
        {&frmAppPrint::txtSHour_KeyPress, "99", "00", "am", '+', "11 00 pm"},
        {&frmAppPrint::txtSHour_KeyPress, "11", "30", "pm", '+', "11 30 pm"},
        {&frmAppPrint::txtSHour_KeyPress, "12", "40", "am", '-', "12 40 am"},
        {&frmAppPrint::txtSHour_KeyPress, "1", "40", "pm", '-', "12 40 pm"},
        {&frmAppPrint::txtSMinute_KeyPress, "11", "50", "pm", '+', "11 50 pm"},
        {&frmAppPrint::txtSMinute_KeyPress, "12", "10", "am", '-', "12 10 am"},
        {&frmAppPrint::txtSMinute_KeyPress, "11", "50", "am", '+', "12 05 pm"},
        {&frmAppPrint::txtEHour_KeyPress, "9", "15", "pm", '-', "8 15 pm"},
        {&frmAppPrint::txtEMinute_KeyPress, "9", "15", "PM", '-', "9 00 pm"},
        {&frmAppPrint::txtSAMPM_KeyPress, "9", "15", "pm", '+', "9 15 am"},
        {&frmAppPrint::txtSAMPM_KeyPress, "9", "15", "PM", '+', "9 15 pm"},
        {&frmAppPrint::txtSAMPM_KeyPress, "9", "15", "am", '-', "9 15 pm"},
        {&frmAppPrint::txtSAMPM_KeyPress, "9", "15", "xx", '-', "9 15 am"},
        {&frmAppPrint::txtEAMPM_KeyPress, "9", "15", "am", 'P', "9 15 pm"},
        {&frmAppPrint::txtEAMPM_KeyPress, "9", "15", "pm", 'a', "9 15 am"},
        {&frmAppPrint::txtEAMPM_KeyPress, "9", "15", "pm", 'z', "9 15 pm"},
    };
    for (const auto& c : cases) {
        // The handler tells which of the two rows it belongs to, so the start or the end boxes are
        // filled and read back to match.
        const bool end = c.handler == H(&frmAppPrint::txtEHour_KeyPress) ||
                         c.handler == H(&frmAppPrint::txtEMinute_KeyPress) || c.handler == H(&frmAppPrint::txtEAMPM_KeyPress);
        CoolBox& hour = end ? d.txtEHour : d.txtSHour;
        CoolBox& minutes = end ? d.txtEMinute : d.txtSMinute;
        CoolBox& amPm = end ? d.txtEAMPM : d.txtSAMPM;
        hour.SetText(QLatin1String(c.hour));
        minutes.SetText(QLatin1String(c.minutes));
        amPm.SetText(QLatin1String(c.amPm));
        // A copy, because the handler takes the key by reference and sets it to 0 to swallow it.
        short key = c.key;
        (d.*c.handler)(key);
        // Swallowed even where the time does not move, and also for 'z' in the am/pm box, so the
        // character is not typed into the text.
        EXPECT_EQ(key, 0) << c.after;
        EXPECT_EQ(QStringList({hour.Text(), minutes.Text(), amPm.Text()}).join(' '), QLatin1String(c.after))
            << c.hour << ":" << c.minutes << " " << c.amPm << " " << char(c.key);
    }
    // Other keys are typed in the hour and minute boxes.
    short key = '7';
    d.txtSHour_KeyPress(key);
    EXPECT_EQ(key, '7');
    key = '+';
    // The provider box has no stepping, so '+' stays an ordinary character there.
    d.txtDoctors_KeyPress(key);
    EXPECT_EQ(key, '+');
}

TEST_F(AppPrintMenuTest, DateBoxesStepByDayAndEnterMovesAlongTheBoxes)
{
    frmAppPrint& d = FormInstance<frmAppPrint>();
    d.Show();
    // Focus is checked below through hasFocus, which Qt reports only for a widget in the active
    // window.
    QApplication::setActiveWindow(&d);
    // The last day of a year, so that one step has to carry into the month and the year.
    d.txtStartDate.SetText(QStringLiteral("2024-12-31"));
    short key = '+';
    d.txtStartDate_KeyPress(key);
    EXPECT_EQ(d.txtStartDate.Text(), QStringLiteral("2025-01-01"));
    d.txtEndDate.SetText(QString());
    key = 't';
    // Fills in today's date even though the box was empty, so there was no date to step from.
    d.txtEndDate_KeyPress(key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(d.txtEndDate.Text(), FormatShortDate(QVariant(Today())));
    key = '5';
    d.txtEndDate_KeyPress(key);
    // A digit passes through unchanged, so dates can still be typed.
    EXPECT_EQ(key, '5');

    // The chain runs through the provider and date boxes, then the start row and the end row. Each
    // handler is called directly, so a broken link shows up at its own box and does not stop the
    // others.
    const struct {
        void (frmAppPrint::*handler)(short&);
        CoolBox* next;
    } moves[] = {
        {&frmAppPrint::txtDoctors_KeyPress, &d.txtStartDate}, {&frmAppPrint::txtStartDate_KeyPress, &d.txtEndDate},
        {&frmAppPrint::txtEndDate_KeyPress, &d.txtSHour},     {&frmAppPrint::txtSHour_KeyPress, &d.txtSMinute},
        {&frmAppPrint::txtSMinute_KeyPress, &d.txtSAMPM},     {&frmAppPrint::txtSAMPM_KeyPress, &d.txtEHour},
        {&frmAppPrint::txtEHour_KeyPress, &d.txtEMinute},     {&frmAppPrint::txtEMinute_KeyPress, &d.txtEAMPM},
    };
    for (const auto& m : moves) {
        // Set again on each pass, since the handler before it has cleared the key.
        key = 13;
        (d.*m.handler)(key);
        EXPECT_EQ(key, 0);
        EXPECT_TRUE(m.next->textBox()->hasFocus()) << m.next->objectName().toStdString();
    }
    key = 13;
    d.txtEAMPM_KeyPress(key);
    // Enter in the last box is swallowed too; where the focus goes from there is not checked.
    EXPECT_EQ(key, 0);
}

TEST_F(AppPrintMenuTest, TheObecMenuSubmitsForTheBooksDateOrPrintsTheRejectedList)
{
    // Counts the shows of the health check form, so that the second menu item can be seen not to
    // open it.
    int shown = 0;
    SetModalFormRunner([&](Form& form) {
        auto* check = qobject_cast<FrmCheckHealth*>(&form);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->tabMethod.Tab(), 0);
        // The date comes from the book's date, not from today.
        EXPECT_EQ(check->txtLastDate->Text(), QStringLiteral("2024-01-17"));
        ++shown;
        // Hiding the form ends its modal show, so the menu call can return.
        form.Hide();
    });
    dialogs->answer(0);
    AppBookObecMenu(book);
    EXPECT_EQ(dialogs->asked().front().choices, QStringList({"&Submit", "&Print Rejected"}));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(metricsCalls, 1);

    dialogs->answer(1);
    AppBookObecMenu(book);
    ASSERT_EQ(documents().size(), 1u);
    // No rejected patients are stored by this fixture's SetUp, and the list is still printed, with
    // a count of zero.
    EXPECT_TRUE(texts(documents()[0]).contains(QStringLiteral("0 patients.")));
    EXPECT_EQ(shown, 1);
}

TEST_F(AppPrintMenuTest, TheMainWindowsQuestionBeforeTodaysAppointments)
{
    // The answers are used up in order: No for the first call, Yes for the second.
    dialogs->answer(vbNo).answer(vbYes);
    EXPECT_FALSE(AskPrintTodaysAppointments());
    EXPECT_TRUE(AskPrintTodaysAppointments());
    EXPECT_EQ(dialogs->last().text, QStringLiteral("This will print all of today's appointments\r\n\r\nContinue?"));
    EXPECT_EQ(dialogs->last().flags, vbYesNo + vbQuestion);
}

// A picture of the dialog as the commands fill it, written where CV_GRAB_DIR names.
TEST_F(AppPrintMenuTest, GrabOfTheDialog)
{
    // Off by default: without the variable the test is skipped and no file is written.
    const QString folder = qEnvironmentVariable("CV_GRAB_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "CV_GRAB_DIR names no folder";
    answerDialog([&](frmAppPrint& d) {
        d.Show();
        EXPECT_TRUE(d.grab().toImage().save(folder + QStringLiteral("/frmAppPrint.png")));
        // Cancel closes the dialog once the picture is saved, so the command has nothing to print.
        d.cmdCancel_Click();
    });
    RunAppPrintCommand(AppPrintCommand::Default, book);
}

}  // namespace
