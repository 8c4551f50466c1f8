// The appointment book's window: its provider columns, its activation, the
// date and hour boxes of the daily page and its day grid.
#include "appointments/controls/SheetEditBox.h"
#include "appointments/controls/SheetMetrics.h"
#include "core/Conversions.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/modSettings.h"
#include "patients/swipe/frmSwipe.h"
#include "reference/frmAppDoctors.h"
#include "reference/frmProvider.h"
#include "tests/appointments/AppBookFixture.h"

#include <QKeyEvent>
#include <QTest>

// --- provider columns ---------------------------------------------------------------------

TEST_F(AppBookTest, ColumnsKeepTheProvidersThatExistAndFallBackToTheFirst)
{
    // Providers that no longer exist drop out and the others keep the remembered order, which need
    // not be alphabetical. If none is left, the first provider, A1, takes the single column.
    const struct {
        const char* remembered;
        QStringList shown;
    } cases[] = {
        {"A1,GONE,C3", {"A1", "C3"}},
        {"GONE", {"A1"}},
        {"", {"A1"}},
        {"C3,B2", {"C3", "B2"}},
    };
    for (const auto& c : cases) {
        UnloadAllForms();
        gLastDoctorApp = c.remembered;
        frmAppBook& book = open();
        EXPECT_EQ(columns(book), c.shown) << c.remembered;
        // The cleaned list is written back, so "A1,GONE,C3" is remembered as "A1,C3" from then on.
        EXPECT_EQ(gLastDoctorApp, c.shown.join(QLatin1Char(','))) << c.remembered;
        EXPECT_EQ(book.lblDoctorName.Count(), c.shown.size());
    }
    // Goes on with the window of the last case, whose columns are C3 and B2. The hook for the
    // first heading must follow the column order and not the order of the providers.
    frmAppBook& book = FormInstance<frmAppBook>();
    EXPECT_EQ(book.lblDoctorName[0].text(), QStringLiteral("Cy Dunn (C3)"));
    EXPECT_EQ(book.lblDoctorName[1].text(), QStringLiteral("Bo Chu (B2)"));
    // The health-card window finds the first heading's provider there.
    ASSERT_TRUE(FrmCheckHealth::onFirstBookHeading);
    EXPECT_EQ(FrmCheckHealth::onFirstBookHeading(), QStringLiteral("Cy Dunn (C3)"));
}

TEST_F(AppBookTest, WithoutAProviderTheBookSaysSoOpensTheProviderWindowAndUnloads)
{
    // The providers are removed before the window exists, so its first activation finds none to
    // show.
    exec(QStringLiteral("Delete From doctors"));
    frmAppBook& book = FormInstance<frmAppBook>();
    book.Show();
    // The book unloads itself during activation, and Show may already have brought that about. The
    // reference is then no longer valid, so the window is activated again only while it is loaded.
    if (IsLoaded<frmAppBook>())
        activate(book);
    // Stops the test here if nothing was asked, since first() and last() below need at least one
    // entry.
    ASSERT_FALSE(dialogs->asked().empty());
    EXPECT_EQ(dialogs->messages().first(), QStringLiteral("Please enter at least one provider."));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Corvantile"));
    EXPECT_FALSE(IsLoaded<frmAppBook>());
    ASSERT_TRUE(IsLoaded<frmProvider>());
    EXPECT_TRUE(FormInstance<frmProvider>().isVisible());
}

TEST_F(AppBookTest, AProviderChangeRebuildsPlacesAndLoadsTheColumnsOnActivation)
{
    gLastDoctorApp = QStringLiteral("A1,B2");
    addAppointment({.id = 1, .doctor = QStringLiteral("B2"), .date = QDate(2024, 1, 15), .name = QStringLiteral("Ray")});
    frmAppBook& book = open();
    ASSERT_EQ(columns(book), (QStringList{"A1", "B2"}));
    // Taken while two columns share the page, to compare with the width of the single one left
    // afterwards.
    const int width = book.fraApp[1].width();
    exec(QStringLiteral("Delete From doctors Where DoctorID='A1'"));
    // The flag makes the next activation rebuild the columns, which then clears it. B2 moves from
    // index 1 to index 0, so its appointment is looked up there.
    book.bDocRefresh = true;
    activate(book);
    EXPECT_FALSE(book.bDocRefresh);
    ASSERT_EQ(columns(book), (QStringList{"B2"}));
    // The one column left takes the width of both and shows its day.
    EXPECT_GT(book.fraApp[0].width(), width);
    EXPECT_EQ(book.fraApp[0].lAppCount, 1);
}

// --- activation -----------------------------------------------------------------------------

TEST_F(AppBookTest, ARefreshReloadsTheDayOnceAndTheNextActivationOnlyRepaints)
{
    addAppointment({.id = 1, .date = QDate(2024, 1, 15), .name = QStringLiteral("Ray")});
    frmAppBook& book = open();
    ASSERT_EQ(book.fraApp[0].lAppCount, 1);
    EXPECT_EQ(gLastActiveForm, 3);
    // The marks tell a reload from a repaint: they survive the activation without bRefresh and are
    // gone after the one with it. The boxes are marked again below, because the third activation
    // must find the flag already cleared.
    markBoxes(book);
    activate(book);
    EXPECT_FALSE(reloaded(book));
    book.bRefresh = true;
    activate(book);
    EXPECT_TRUE(reloaded(book));
    EXPECT_FALSE(book.bRefresh);
    markBoxes(book);
    activate(book);
    EXPECT_FALSE(reloaded(book));
}

TEST_F(AppBookTest, APercentSignOpensTheSwipeWindowAndNeverReachesTheBox)
{
    frmAppBook& book = open();
    book.txtDate->SetText(QString());
    QApplication::setActiveWindow(&book);
    // The key is sent to the focused box, as typing would do. The check of the focus widget keeps
    // a failed focus change from passing for a swallowed key.
    book.txtDate->textBox()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), book.txtDate->textBox());
    QKeyEvent percent(QEvent::KeyPress, Qt::Key_Percent, Qt::ShiftModifier, QStringLiteral("%"));
    QApplication::sendEvent(book.txtDate->textBox(), &percent);
    EXPECT_EQ(book.txtDate->Text(), QString());
    ASSERT_TRUE(IsLoaded<frmSwipe>());
    EXPECT_TRUE(FormInstance<frmSwipe>().isVisible());
}

TEST_F(AppBookTest, ClosingAndReopeningKeepsDateColumnsAndScroll)
{
    gLastDoctorApp = QStringLiteral("B2,C3");
    frmAppBook& book = open();
    book.txtDate->SetText(FormatShortDate(QDate(2024, 3, 4)));
    book.LoadFullDay();
    // One step above the minimum, so that a scroll bar put back to its start on reopening would be
    // noticed.
    book.vsDaily->setValue(book.vsDaily->minimum() + 1);
    const int scroll = book.vsDaily->value();
    book.cmdClose->click();
    EXPECT_FALSE(book.isVisible());
    // Closing hides the window and keeps it loaded; date, columns and scroll position live on in
    // it. Unloading it here would lose the scroll position that is compared below.
    EXPECT_TRUE(IsLoaded<frmAppBook>());
    book.ShowPage(0);
    activate(book);
    EXPECT_EQ(book.txtDate->Text(), FormatShortDate(QDate(2024, 3, 4)));
    EXPECT_EQ(columns(book), (QStringList{"B2", "C3"}));
    EXPECT_EQ(book.vsDaily->value(), scroll);
    EXPECT_EQ(book.fraApp[0].sDate(), FormatShortDate(QDate(2024, 3, 4)));
}

// --- the day grid -----------------------------------------------------------------------------

TEST_F(AppBookTest, TheLayoutKeepsTheHourHeightTheProductOfRowsAndRowHeight)
{
    // Set before the window opens, because its layout reads it. Index 3 means 3 rows an hour of 20
    // minutes each.
    gAppBookSettings.iTimeSlot = 3;
    frmAppBook& book = open();
    EXPECT_EQ(gSlotsPerHour, 3);
    EXPECT_EQ(gHourHeight, gSlotsPerHour * gSlotHeight);
    // Rows are whole pixels, 15 twips each. A fraction would be rounded differently for the ruler
    // and the sheets, and the two would drift apart down the page.
    EXPECT_EQ(gSlotHeight % 15, 0);
    // Ruler and sheets are 24 hours high and move by whole hours.
    EXPECT_EQ(HeightTwips(*book.fraTime), 24 * gHourHeight);
    EXPECT_EQ(HeightTwips(book.fraApp[0]), 24 * gHourHeight);
    EXPECT_EQ(book.lblHour[5].y(), TwipsToPixels(5.0 * gHourHeight));
    book.vsDaily->setValue(book.vsDaily->minimum());
    const int v = book.vsDaily->value();
    // The scroll value is the hour at the top, so the sheet is shifted up by that many hour
    // heights. The visible minutes follow from it: with 8 at the top and 9 hours showing they run
    // from 480 to 1020.
    EXPECT_EQ(TopTwips(book.fraApp[0]), -v * gHourHeight);
    EXPECT_EQ(gFirstVisibleMinute, v * 60);
    EXPECT_EQ(gLastVisibleMinute, (v + gVisibleHours) * 60);
    // am or pm stands at midnight, at noon and at the top visible hour, so that the half of the
    // day can be read at any scroll position.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(book.lblHour[i].ShowAMPM(), i == 0 || i == 12 || i == v) << i;
    // Half the height may change the rows' height or the number of visible hours, but the hour
    // must remain the product of the two grid values.
    book.resize(book.width(), book.height() / 2);
    EXPECT_EQ(gHourHeight, gSlotsPerHour * gSlotHeight);
}

TEST_F(AppBookTest, BoxTextMetricsFollowThePhoneColumn)
{
    frmAppBook& book = open();
    EXPECT_EQ(gBoxNotesLeft, 230);
    EXPECT_EQ(gBoxDragWidth, 120);
    // Index 4 is used below, and a shorter list must end the test before that.
    ASSERT_GE(gAppColumns.size(), size_t(5));
    // Hiding the column moves the notes 80 twips to the left, from 230 to 150. The metrics change
    // when SetBoxMetrics runs, not when the flag is set.
    gAppColumns[4].Visible = false;
    book.SetBoxMetrics();
    EXPECT_EQ(gBoxNotesLeft, 150);
    gAppColumns.resize(3);  // a layout without the entry counts it as shown
    book.SetBoxMetrics();
    EXPECT_EQ(gBoxNotesLeft, 230);
}

// The weekly page's frames and "Time" heading look like the daily page's, and
// the OBEC button's validation pictures are loaded, hidden while it is.
TEST_F(AppBookTest, TheLoadColoursTheWeeklyPageAsTheDailyOneAndLoadsTheValidationPictures)
{
    frmAppBook& book = open();
    // The colours are compared in pairs rather than with fixed values, so a change of the daily
    // page's look has to reach the weekly page too.
    const struct {
        const char* name;
        QWidget* weekly;
        QWidget* daily;
    } frames[] = {
        {"frame", book.fraWeekly, book.fraDaily},
        {"border", book.lblWeeklyBorder, book.lblDailyBorder},
        {"heading row", book.fraWeekDays, book.fraDoctorNames},
        {"Time heading", book.lblTimeW, book.lblDoctorNamePad},
    };
    for (const auto& f : frames)
        EXPECT_EQ(f.weekly->palette().color(QPalette::Window), f.daily->palette().color(QPalette::Window)) << f.name;
    // Being alike isn't enough for the heading: both labels could share a wrong colour, so one of
    // them is also held against gHeaderColor.
    EXPECT_EQ(book.lblTimeW->palette().color(QPalette::Window), VbColorToQColor(gHeaderColor));
    EXPECT_EQ(book.imgcheck->pixmap().toImage(), CheckMarkPicture(true).toImage());
    EXPECT_EQ(book.imguncheck->pixmap().toImage(), CheckMarkPicture(false).toImage());
    EXPECT_FALSE(book.imgcheck->isVisible());
    EXPECT_FALSE(book.imguncheck->isVisible());
}

// --- date and hour boxes ------------------------------------------------------------------------

TEST_F(AppBookTest, DateKeysAndCalendarArrowsMoveTheDayAndLoadIt)
{
    frmAppBook& book = open();
    // Plus and minus step one day, also across a year's end and into a leap day. Enter, code 13,
    // keeps the date and still loads it.
    const struct {
        QDate from;
        short key;
        QDate to;
    } keys[] = {
        {{2024, 12, 31}, '+', {2025, 1, 1}},
        {{2024, 3, 1}, '-', {2024, 2, 29}},
        {{2024, 3, 1}, 13, {2024, 3, 1}},
    };
    for (const auto& c : keys) {
        book.txtDate->SetText(FormatShortDate(c.from));
        short key = c.key;
        book.txtDate_KeyPress(key);
        // The handler sets the key to 0, which keeps the character out of the date box.
        EXPECT_EQ(key, 0);
        EXPECT_EQ(book.txtDate->Text(), FormatShortDate(c.to));
        EXPECT_EQ(book.fraApp[0].sDate(), FormatShortDate(c.to));
    }
    // The same cut to the month's length as in MonthStep, here through the calendar's arrows:
    // right from January 31, 2024 gives February 29.
    const struct {
        QDate from;
        bool right;
        QDate to;
    } arrows[] = {
        {{2024, 1, 31}, true, {2024, 2, 29}},  {{2023, 1, 31}, true, {2023, 2, 28}},
        {{2024, 3, 31}, false, {2024, 2, 29}}, {{2023, 3, 31}, false, {2023, 2, 28}},
        {{2024, 12, 10}, true, {2025, 1, 10}},
    };
    for (const auto& c : arrows) {
        book.txtDate->SetText(FormatShortDate(c.from));
        // Loads the starting day first, so that the calendar stands on its month when the arrow is
        // pressed.
        book.LoadFullDay();
        c.right ? book.calDaily_ClickRight() : book.calDaily_ClickLeft();
        EXPECT_EQ(book.txtDate->Text(), FormatShortDate(c.to)) << c.from.toString().toStdString();
        EXPECT_EQ(book.calDaily->Month(), c.to.month());
        EXPECT_EQ(book.calDaily->Year(), c.to.year());
    }
    // Neither key changes a date that is no date; a load shows today.
    book.txtDate->SetText(QStringLiteral("31/31"));
    short plus = '+';
    book.txtDate_KeyPress(plus);
    EXPECT_EQ(book.txtDate->Text(), QStringLiteral("31/31"));
    // Without a valid date the count is left empty rather than shown as 0, which would read as a
    // free day.
    book.CountAppointments();
    EXPECT_EQ(book.lblAppCount->text(), QString());
    book.LoadFullDay();
    EXPECT_EQ(book.txtDate->Text(), FormatShortDate(QDate(2024, 1, 15)));
    EXPECT_EQ(book.iMarkedDay, 15);
}

TEST_F(AppBookTest, TheCountTakesTheShownProvidersWithinTheHourRange)
{
    gLastDoctorApp = QStringLiteral("A1,B2");
    const QDate day(2024, 1, 15);
    // With no hour range, the first three appointments count: they are on the day and belong to A1
    // or B2. The others fail on the provider or the date, and the one for "A'" also puts an
    // apostrophe in the data.
    addAppointment({.id = 1, .doctor = QStringLiteral("A1"), .date = day, .time = 480});
    addAppointment({.id = 2, .doctor = QStringLiteral("B2"), .date = day, .time = 1020});
    addAppointment({.id = 3, .doctor = QStringLiteral("B2"), .date = day, .time = 1080});
    addAppointment({.id = 4, .doctor = QStringLiteral("C3"), .date = day, .time = 600});  // not shown
    addAppointment({.id = 5, .doctor = QStringLiteral("A1"), .date = day.addDays(1), .time = 600});
    addAppointment({.id = 6, .doctor = QStringLiteral("A'"), .date = day, .time = 600});
    frmAppBook& book = open();
    book.CountAppointments();
    EXPECT_EQ(book.lblAppCount->text(), QStringLiteral("# of Appointments: 3"));
    // 8 am to 5 pm is 480 to 1020 minutes. The appointments at 480 and 1020 lie on the limits and
    // count, the one at 1080 doesn't, which leaves 2.
    book.txtSTime->SetText(QStringLiteral("8"));
    book.txtSAMPM->SetText(QStringLiteral("am"));
    book.txtETime->SetText(QStringLiteral("5"));
    book.txtEAMPM->SetText(QStringLiteral("pm"));
    book.CountAppointments();  // 8:00 to 17:00, both included
    EXPECT_EQ(book.lblAppCount->text(), QStringLiteral("# of Appointments: 2"));
}

TEST_F(AppBookTest, TheCountFollowsABookingAndADeletionOnTheSheets)
{
    gLastDoctorApp = QStringLiteral("A1,B2");
    addAppointment({.id = 1, .doctor = QStringLiteral("A1"), .date = kToday, .time = 480});
    frmAppBook& book = open();
    EXPECT_EQ(book.lblAppCount->text(), QStringLiteral("# of Appointments: 1"));
    QApplication::setActiveWindow(&book);
    CoolSheet& sheet = book.fraApp[1];
    // Row 36 is 9:00 with rows of 15 minutes. The second column is used, so the total has to
    // include a change on a sheet other than the first.
    sheet.SetFocus2(36, false);
    const auto key = [&sheet](int qtKey, const QString& text) {
        QKeyEvent e(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(&sheet, &e);
    };
    // The first letter goes to the sheet and opens the edit box; the rest is typed into that box.
    // The check between them is needed because the box is of no use before the edit has begun.
    key(Qt::Key_K, QStringLiteral("k"));
    ASSERT_TRUE(sheet.bEditing);
    QTest::keyClicks(sheet.txtEditPatientName, QStringLiteral("im"));
    // A press beside the boxes ends the edit, which stores the booking.
    QTest::mousePress(&sheet, Qt::LeftButton, {}, QPoint(5, TwipsToPixels(40 * gSlotHeight + 30)));
    ASSERT_EQ(scalar(QStringLiteral("Select Count(*) From appointments Where DoctorID='B2'")).toInt(), 1);
    EXPECT_EQ(book.lblAppCount->text(), QStringLiteral("# of Appointments: 2"));

    // The same row now holds the new booking, so focusing it selects the box and iFocusApp is no
    // longer 0. Delete needs such a focused appointment.
    sheet.SetFocus2(36, false);
    ASSERT_NE(sheet.iFocusApp, 0);
    // Queued before the key, because the question is asked while the key is being handled.
    dialogs->answer(vbYes);
    key(Qt::Key_Delete, QString());
    ASSERT_EQ(scalar(QStringLiteral("Select Count(*) From appointments Where DoctorID='B2'")).toInt(), 0);
    EXPECT_EQ(book.lblAppCount->text(), QStringLiteral("# of Appointments: 1"));
}

TEST_F(AppBookTest, StoredHourRangeShowsAtLoadAndEnterStoresAndPushesTheEnd)
{
    // Written before the window opens, since the boxes are filled at load. 13 shows as 1 pm and 0
    // as empty boxes.
    SaveSetting(AppName(), QStringLiteral("Appointment"), QStringLiteral("HourS"), QStringLiteral("13"));
    SaveSetting(AppName(), QStringLiteral("Appointment"), QStringLiteral("HourE"), QStringLiteral("0"));
    frmAppBook& book = open();
    EXPECT_EQ(book.txtSTime->Text(), QStringLiteral("1"));
    EXPECT_EQ(book.txtSAMPM->Text(), QStringLiteral("pm"));
    EXPECT_EQ(book.txtETime->Text(), QString());
    EXPECT_EQ(book.txtEAMPM->Text(), QString());

    book.txtSTime->SetText(QStringLiteral("8"));
    book.txtSAMPM->SetText(QStringLiteral("am"));
    book.txtETime->SetText(QStringLiteral("10"));
    book.txtEAMPM->SetText(QStringLiteral("am"));
    // Set after opening, because the layout works out its own number of visible hours.
    gVisibleHours = 4;
    short enter = 13;
    book.txtEAMPM_KeyPress(enter);
    EXPECT_EQ(enter, 0);
    // The end is stored as typed, 10, while the box shows the pushed end: 8 + 4 = 12, so 12 pm.
    // Setting and box differ here on purpose of the rule, not by chance.
    EXPECT_EQ(GetSetting(AppName(), QStringLiteral("Appointment"), QStringLiteral("HourS")), QStringLiteral("8"));
    EXPECT_EQ(GetSetting(AppName(), QStringLiteral("Appointment"), QStringLiteral("HourE")), QStringLiteral("10"));
    EXPECT_EQ(book.txtETime->Text(), QStringLiteral("12"));
    EXPECT_EQ(book.txtEAMPM->Text(), QStringLiteral("pm"));
    // The range follows the pushed end: 12 - 4 = 8 is both minimum and maximum, so the page can't
    // scroll. With the typed end of 10 the maximum would have been 6 before being raised to 8.
    EXPECT_EQ(book.vsDaily->minimum(), 8);
    EXPECT_EQ(book.vsDaily->maximum(), 8);

    // Keys of the hour boxes: "3" after "1" leaves 12, letters never arrive.
    book.txtSTime->SetText(QStringLiteral("1"));
    for (short key : {short('3'), short('x')})
        book.txtSTime_KeyPress(key);
    EXPECT_EQ(book.txtSTime->Text(), QStringLiteral("12"));
    book.txtEAMPM->SetText(QString());
    // An empty am/pm box is filled on leaving a field, and the result depends on the field: am
    // when the am/pm box itself is left, pm when the end hour is left.
    book.txtEAMPM_LostFocus();
    EXPECT_EQ(book.txtEAMPM->Text(), QStringLiteral("am"));
    book.txtEAMPM->SetText(QString());
    book.txtETime_LostFocus();
    EXPECT_EQ(book.txtEAMPM->Text(), QStringLiteral("pm"));
}

TEST_F(AppBookTest, DoctorsButtonTakesThePickersProvidersAndCancelKeepsTheColumns)
{
    frmAppBook& book = open();
    QString offered;
    // The cases build on one another: the cancelled one expects the two columns chosen in the case
    // before it.
    const struct {
        const char* name;
        QString picked;  // empty: Cancel
        QStringList shown;
    } cases[] = {
        {"two chosen", QStringLiteral("C3,B2"), {"C3", "B2"}},
        {"cancelled", QString(), {"C3", "B2"}},
        {"one chosen", QStringLiteral("A1"), {"A1"}},
    };
    for (const auto& c : cases) {
        // Stands in for the modal loop: it fills in the picker's fields as a user's choice would
        // and returns at once. The cast to a reference throws if the button opens some other form.
        SetModalFormRunner([&](Form& form) {
            auto& picker = dynamic_cast<frmAppDoctors&>(form);
            offered = picker.sDoctors;
            EXPECT_FALSE(picker.bSingleSelect);
            if (!c.picked.isEmpty()) {
                picker.sDoctors = c.picked;
                // The number of providers is the commas plus one, so "C3,B2" gives 2. Zero tells
                // the book that the picker was cancelled.
                picker.iDoctors = long(c.picked.count(',') + 1);
            } else {
                picker.iDoctors = 0;
            }
            // Hides the picker instead of unloading it, so that the book can still read the
            // choice. Unloading is left to the button's handler and checked after the click.
            picker.Hide();
        });
        // Kept before the click, which may replace gLastDoctorApp. The picker must have been
        // offered the columns as they were until then.
        const QString before = gLastDoctorApp;
        book.cmdDoctors->click();
        EXPECT_EQ(offered, before) << c.name;
        EXPECT_EQ(columns(book), c.shown) << c.name;
        EXPECT_EQ(gLastDoctorApp, c.shown.join(QLatin1Char(','))) << c.name;
        EXPECT_FALSE(IsLoaded<frmAppDoctors>()) << c.name;
    }
    // The runner holds references to local variables of this test, so it must be taken out before
    // they go.
    SetModalFormRunner(nullptr);
    // Each column is laid out and loaded for the day.
    EXPECT_EQ(book.fraApp[0].sDate(), book.txtDate->Text());
    EXPECT_GT(book.fraApp[0].width(), 0);
}

TEST_F(AppBookTest, ChoosingAPageEnablesOnlyItsFramesAndTheDailyPageReloads)
{
    addAppointment({.id = 1, .date = QDate(2024, 1, 15), .name = QStringLiteral("Ray")});
    frmAppBook& book = open();
    // The daily frames are disabled as well as out of sight, which keeps keyboard focus from
    // reaching their controls behind the weekly page.
    book.tabAppBook.SetTab(1);
    EXPECT_FALSE(book.fraDaily->isEnabled());
    EXPECT_FALSE(book.fraDailySide->isEnabled());
    // Marked while the weekly page is in front, so the reload found below can only come from the
    // change back to the daily page.
    markBoxes(book);
    book.tabAppBook.SetTab(0);
    EXPECT_TRUE(book.fraDaily->isEnabled());
    EXPECT_TRUE(book.fraDailySide->isEnabled());
    EXPECT_TRUE(reloaded(book));
}
