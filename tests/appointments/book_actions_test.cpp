// What the book does with its sheets' events: billing an appointment through
// claim entry and the claim save's way back, the pop-up menus, the keys
// between columns and of the row height, the slot length, the side panel's
// buttons and the heading of the last column.
#include "appointments/controls/SheetMetrics.h"
#include "appointments/details/frmAppDetails.h"
#include "claims/entry/frmClaim.h"
#include "core/Conversions.h"
#include "core/controls/KeyMapping.h"
#include "patients/frmPatients.h"
#include "reference/modCodes.h"
#include "tests/appointments/AppBookFixture.h"

// Opens the appointment book on stored appointments, calls its event handlers directly and checks
// the effect on the book, the claim and patient windows, the database and the global layout
// values. Appointments are normally added before open(); a test that adds one later does so to see
// whether the book loads again. Questions and menus are answered from a queue, so an answer must
// be set before the call that asks. The ID of the appointment last pressed, lMenuAppID, links the
// mouse handlers to the keys that act without a box.
class BookActionsTest : public AppBookTest {
protected:
    void SetUp() override
    {
        AppBookTest::SetUp();
        addPatient(42, QStringLiteral("Ann"), QStringLiteral("Lee"), QDate(1970, 5, 6));
    }
    // Asking for the window also loads it, so a test that checks whether billing opened claim
    // entry must ask IsLoaded before it calls this.
    frmClaim& claim() { return FormInstance<frmClaim>(); }
    // Ctrl+Enter on the focused box of column 0.
    static void ctrlEnter(frmAppBook& book, long appID, double patient)
    {
        short key = vbKeyReturn, shift = vbCtrlMask;
        book.fraApp_KeyDownApp(0, appID, patient, key, shift);
    }
    static long status(long appID)
    {
        // Reads the table rather than the sheet, so it shows what was saved even while the book
        // still displays the old status.
        return scalar(QStringLiteral("Select Status From appointments Where AppID=%1").arg(appID)).toInt();
    }
};

// --- billing ------------------------------------------------------------------------------------

TEST_F(BookActionsTest, BillingFillsClaimEntryWithThePatientTheAppointmentsProviderDateAndCodes)
{
    addAppointment({.id = 1, .doctor = QStringLiteral("B2"), .date = kToday, .patientID = 42});
    // Stored short and in lower case. Claim entry turns a7 into a code starting with A007, while
    // the diagnosis 401 goes through unchanged.
    exec(QStringLiteral("Update appointments Set ServiceCode='a7', DiagCode='401' Where AppID=1"));
    frmAppBook& book = open();
    ctrlEnter(book, 1, 42);
    frmClaim& c = claim();
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(c.tabClaims.Tab(), int(frmClaim::tabEntry));
    EXPECT_EQ(c.Caller, 3);
    EXPECT_EQ(c.txtPatientID->Text(), QStringLiteral("42"));
    EXPECT_EQ(c.txtDoctor->Text(), QStringLiteral("B2"));  // not claim entry's default
    EXPECT_EQ(c.txtServiceDate[0].Text(), FormatShortDate(kToday));
    EXPECT_TRUE(c.txtServiceCode[0].Text().startsWith(QStringLiteral("A007")));  // the code's own handling ran
    EXPECT_EQ(c.txtDiagCode[0].Text(), QStringLiteral("401"));
    EXPECT_TRUE(dialogs->asked().empty());
}

// A patient of 70 or more: the over-70 line stands below the appointment's code or the default quick code,
// each line priced by the rule (the premium from the line above it). A moved line keeps its date: today's
// from the over-70 rule, or the appointment's where the book had dated it on the first line.
TEST_F(BookActionsTest, BillingKeepsTheOver70LineBelowTheAppointmentsCodeOrTheDefaultQuickCode)
{
    addPatient(43, QStringLiteral("Old"), QStringLiteral("Timer"), QDate(1940, 3, 4));
    // A negative fee is a percentage of the line above. Below A004 the premium is 30% of 39.40,
    // that is 11.82; below A007 it is 30% of 37.95, 11.385, rounded to 11.39. With no line above
    // it comes to 0.00.
    for (const char* row : {"'A004', 'Visit', 39.40, 0", "'A007', 'Assessment', 37.95, 0", "'E080', 'Premium', -30, -30"})
        exec(QStringLiteral("Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeSpecialist) Values (%1)")
                 .arg(QLatin1String(row)));
    exec(QStringLiteral("Insert Into quickservcodes (QuickCode, Code, IsDefault) Values ('QQ', 'A007A', 'Y')"));
    // Three days back, so the appointment's date and today's can be told apart on each line.
    const QDate day = kToday.addDays(-3);
    const QString d = FormatShortDate(day), today = FormatShortDate(kToday);
    struct Case {
        const char* name;
        const char* appointmentCode;
        const char* quickCode;
        QStringList lines;  // code fee date of the filled lines
    };
    // With no quick code the over-70 line starts on the first line, takes the appointment's date
    // there and keeps it when A004A pushes it down. With a quick code it already stands second and
    // holds today's date. In the case with both, A004A replaces the quick code's A007A, and the
    // premium follows the new fee.
    const std::vector<Case> cases = {
        {"appointment's code", "A004A", "", {"A004A 39.40 " + d, "E080A 11.82 " + d}},
        {"default quick code", "", "QQ", {"A007A 37.95 " + d, "E080A 11.39 " + today}},
        {"both", "A004A", "QQ", {"A004A 39.40 " + d, "E080A 11.82 " + today}},
        {"neither", "", "", {"E080A 0.00 " + d}},
    };
    frmClaim& f = claim();  // loaded first: its loading reads the default quick code
    long id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gOver70AutoCodes = QStringLiteral("1");
        gOver70Codes = QStringLiteral("E080A");
        gDefaultQuickCode = QString::fromLatin1(c.quickCode);
        // Each case gets an appointment with an ID of its own, so the codes of an earlier case
        // cannot be picked up.
        addAppointment({.id = ++id, .doctor = QStringLiteral("B2"), .date = day, .patientID = 43});
        exec(QStringLiteral("Update appointments Set ServiceCode=? Where AppID=?"),
             {QString::fromLatin1(c.appointmentCode), qlonglong(id)});
        frmAppBook& book = open();
        ctrlEnter(book, id, 43);
        QStringList lines;
        // Blank lines are skipped, so what is compared is the order of the filled lines, not their
        // line numbers.
        for (int i = 0; i < f.iLineCount; ++i)
            if (!f.txtServiceCode[i].Text().isEmpty())
                lines << f.txtServiceCode[i].Text() + ' ' + f.txtFee[i].Text() + ' ' + f.txtServiceDate[i].Text();
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join('\n').toStdString();
    }
    gDefaultQuickCode.clear();
}

TEST_F(BookActionsTest, BillingAsksForABilledAppointmentAndSkipsOneWithoutAPatient)
{
    addAppointment({.id = 1, .date = kToday, .patientID = 42, .status = 6});
    addAppointment({.id = 2, .date = kToday, .time = 600, .name = QStringLiteral("Walk In")});
    addAppointment({.id = 3, .date = kToday, .time = 660, .patientID = 77});  // a patient gone since
    frmAppBook& book = open();
    // The walk-in comes first, while claim entry has not been loaded, since only then can IsLoaded
    // show that nothing was opened.
    ctrlEnter(book, 2, 0);
    EXPECT_FALSE(IsLoaded<frmClaim>());
    dialogs->answer(vbNo);
    ctrlEnter(book, 1, 42);
    EXPECT_EQ(dialogs->last().text,
              QStringLiteral("This appointment is already marked as 'Billed'.\r\nAre you sure you want to bill it?"));
    EXPECT_FALSE(IsLoaded<frmClaim>());
    dialogs->answer(vbYes);
    ctrlEnter(book, 1, 42);
    EXPECT_EQ(claim().txtPatientID->Text(), QStringLiteral("42"));
    EXPECT_EQ(claim().txtServiceDate[0].Text(), FormatShortDate(kToday));
    // Claim entry still holds the bill for patient 42. The empty date and provider expected below
    // show that these fields were cleared and not left over, and that nothing was filled in for a
    // patient who no longer exists.
    ctrlEnter(book, 3, 77);
    EXPECT_EQ(claim().txtPatientID->Text(), QStringLiteral("77"));
    EXPECT_EQ(claim().txtServiceDate[0].Text(), QString());
    EXPECT_EQ(claim().txtDoctor->Text(), QString());
}

TEST_F(BookActionsTest, CtrlEnterBesideTheBoxesBillsTheAppointmentLastPressed)
{
    addAppointment({.id = 1, .date = kToday, .patientID = 42});
    frmAppBook& book = open();
    short key = vbKeyReturn, shift = vbCtrlMask;
    book.fraApp_KeyDown(0, key, shift);  // nothing pressed yet
    EXPECT_FALSE(IsLoaded<frmClaim>());
    // Stands in for a press on the box; the key handler without a box finds its appointment
    // through this ID alone.
    book.lMenuAppID = 1;
    book.fraApp_KeyDown(0, key, shift);
    ASSERT_TRUE(IsLoaded<frmClaim>());
    EXPECT_EQ(claim().txtPatientID->Text(), QStringLiteral("42"));
}

TEST_F(BookActionsTest, TheClaimSaveMarksTheAppointmentBilledAndTheBookReloadsOnce)
{
    addAppointment({.id = 1, .date = kToday, .patientID = 42});
    addAppointment({.id = 2, .doctor = QStringLiteral("B2"), .date = kToday, .patientID = 42});
    addAppointment({.id = 3, .doctor = QStringLiteral("B2"), .date = kToday, .time = 700, .patientID = 42});
    frmAppBook& book = open();
    // The claim save passes only patient, provider and date, no appointment ID. It can mark an
    // appointment only when exactly one matches all three.
    claim().MarkAsBilled(QStringLiteral("42"), QStringLiteral("A1"), FormatShortDate(kToday));
    EXPECT_EQ(status(1), 6);
    // The save just sets this flag; the reload waits until the book is activated, which is why the
    // status in the sheet is checked after that.
    EXPECT_TRUE(book.bRefresh);
    markBoxes(book);
    activate(book);
    EXPECT_TRUE(reloaded(book));
    EXPECT_EQ(book.fraApp[0].Apps[1].Status, 6);
    // Two that day with the provider: neither is marked, the day still reloads.
    claim().MarkAsBilled(QStringLiteral("42"), QStringLiteral("B2"), FormatShortDate(kToday));
    EXPECT_EQ(status(2), 0);
    EXPECT_EQ(status(3), 0);
    EXPECT_TRUE(book.bRefresh);
}

// --- the pop-up menus ---------------------------------------------------------------------------

TEST_F(BookActionsTest, TheAppointmentMenuOffersBillingExceptForDRQAndNoneForAnUnsavedBox)
{
    addDoctor(QStringLiteral("DRQ"), QStringLiteral("Req"), QStringLiteral("Uest"));
    addAppointment({.id = 1, .date = kToday, .patientID = 42});
    addAppointment({.id = 2, .doctor = QStringLiteral("DRQ"), .date = kToday, .patientID = 42});
    frmAppBook& book = open();
    long app = 2;
    short right = vbRightButton, shift = 0;
    float x = 100, y = 100;
    // The menu is closed without a choice. The press must still be remembered, as the Ctrl+Enter
    // further down relies on it.
    dialogs->answerCancel();
    book.fraApp_MouseDownApp(0, app, right, shift, x, y);
    ASSERT_EQ(dialogs->last().kind, QStringLiteral("popup"));
    EXPECT_EQ(dialogs->last().choices, frmAppBook::kAppMenu);
    EXPECT_EQ(dialogs->lastPopupDisabled(), QList<int>{frmAppBook::mnuAppViewClaims});
    EXPECT_EQ(book.lMenuAppID, 2);
    // Ctrl+Enter bills it all the same.
    short enter = vbKeyReturn, ctrl = vbCtrlMask;
    book.fraApp_KeyDown(0, enter, ctrl);
    EXPECT_TRUE(IsLoaded<frmClaim>());

    app = 1;
    dialogs->answer(frmAppBook::mnuAppViewPatient);
    book.fraApp_MouseDownApp(0, app, right, shift, x, y);
    EXPECT_TRUE(dialogs->lastPopupDisabled().isEmpty());
    ASSERT_TRUE(IsLoaded<frmPatients>());
    EXPECT_EQ(FormInstance<frmPatients>().txtFields[0].Text(), QStringLiteral("42"));
    EXPECT_EQ(FormInstance<frmPatients>().Caller, 3);
    EXPECT_EQ(FormInstance<frmPatients>().tabPatient.Tab(), int(frmPatients::pageGeneral));
    // The patient window is open by now; the history choice has to bring the same window to its
    // other page.
    dialogs->answer(frmAppBook::mnuAppViewHistory);
    book.fraApp_MouseDownApp(0, app, right, shift, x, y);
    EXPECT_EQ(FormInstance<frmPatients>().tabPatient.Tab(), int(frmPatients::pageHistory));

    // An unsaved box or the left button: no menu.
    dialogs->clear();
    app = 0;
    book.fraApp_MouseDownApp(0, app, right, shift, x, y);
    app = 1;
    short left = vbLeftButton;
    book.fraApp_MouseDownApp(0, app, left, shift, x, y);
    EXPECT_TRUE(dialogs->asked().empty());
    // The unsaved box sets the ID to 0, and the left press on appointment 1 does not put a 1
    // there.
    EXPECT_EQ(book.lMenuAppID, 0);
}

TEST_F(BookActionsTest, DeleteFromTheMenuAsksAndReloadsTheCurrentColumn)
{
    gLastDoctorApp = QStringLiteral("A1,B2");
    addAppointment({.id = 1, .doctor = QStringLiteral("B2"), .date = kToday, .patientID = 42});
    frmAppBook& book = open();
    // The reload after a delete goes to the current column, not to the column number of the press,
    // so both must name B2's column for the count to drop.
    book.iCurrentColumn = 1;
    long app = 1;
    short right = vbRightButton, shift = 0;
    float x = 100, y = 100;
    // Two answers are queued in the order they are asked for: first the menu choice, then the yes
    // to the delete question.
    dialogs->answer(frmAppBook::mnuAppDelete).answer(vbYes);
    book.fraApp_MouseDownApp(1, app, right, shift, x, y);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From appointments")).toInt(), 0);
    EXPECT_EQ(book.fraApp[1].lAppCount, 0);
}

TEST_F(BookActionsTest, TheSlotLengthMenuLaysTheDayOutAgainEvenForTheLengthSet)
{
    frmAppBook& book = open();
    ASSERT_EQ(gSlotsPerHour, 4);
    short right = vbRightButton, shift = 0;
    float x = 10, y = 10;
    // Menu entry 0 is the shortest slot, 5 minutes: 12 rows an hour instead of the 4 of 15
    // minutes. The height of a row stays, so an hour and the whole sheet grow threefold.
    dialogs->answer(0);
    book.lblHour_MouseDown(9, right, shift, x, y);
    EXPECT_EQ(dialogs->last().choices, frmAppBook::kTimeMenu);
    EXPECT_EQ(gAppBookSettings.iTimeSlot, 0);
    EXPECT_EQ(gSlotsPerHour, 12);
    EXPECT_EQ(gHourHeight, 12 * gSlotHeight);
    EXPECT_EQ(HeightTwips(book.fraApp[0]), 24 * gHourHeight);
    EXPECT_TRUE(book.fraDaily->isVisible());
    // The new heights apply to the other page as well, so it is marked to be arranged again.
    EXPECT_FALSE(book.bTabArranged[1]);

    markBoxes(book);
    book.mnuTimePopup_Click(0);  // the length already set
    EXPECT_TRUE(reloaded(book));
    EXPECT_EQ(HeightTwips(*book.fraTime), 24 * gHourHeight);
    // Without a database the day cannot load; the page still shows again.
    CloseMainDatabase();
    // Entry 5 is one slot an hour. The new length takes effect even though the loading of the day
    // fails after it.
    book.mnuTimePopup_Click(5);
    EXPECT_TRUE(book.fraDaily->isVisible());
    EXPECT_EQ(gSlotsPerHour, 1);
}

// --- keys between columns and of the row height -----------------------------------------------

TEST_F(BookActionsTest, LeftAndRightMoveBetweenColumnsAndStopAtTheEnds)
{
    gLastDoctorApp = QStringLiteral("A1,B2,C3");
    frmAppBook& book = open();
    // Qt gives the keyboard focus only to widgets of the active window, so without this the focus
    // checks could fail for reasons outside the book.
    QApplication::setActiveWindow(&book);
    const struct {
        int from;
        short key;
        int focused;  // the column holding the row afterwards, -1 none new
    } cases[] = {{0, vbKeyRight, 1}, {1, vbKeyRight, 2}, {2, vbKeyRight, -1}, {2, vbKeyLeft, 1}, {0, vbKeyLeft, -1}};
    for (const auto& c : cases) {
        // Every case starts again from row 40 of its own column. A move keeps the row: right from
        // column 0 lands on row 40 of column 1, while at either end both column and row stay.
        book.fraApp[c.from].SetFocus2(40, false);
        book.iCurrentColumn = c.from;
        short key = c.key, shift = 0;
        book.fraApp_KeyDown(c.from, key, shift);
        const int expected = c.focused < 0 ? c.from : c.focused;
        EXPECT_EQ(book.iCurrentColumn, expected) << c.from << " " << c.key;
        EXPECT_EQ(book.fraApp[expected].GetFocus(), 40) << c.from << " " << c.key;
    }
}

TEST_F(BookActionsTest, AltKeypadKeysChangeTheRowHeightByAPixelDownTo180Twips)
{
    frmAppBook& book = open();
    // Heights are in twips, 15 to a pixel, so one key press changes the row by 15.
    const long start = gSlotHeight;
    short plus = vbKeyAdd, minus = vbKeySubtract, alt = vbAltMask;
    book.fraApp_KeyDown(0, plus, alt);
    EXPECT_EQ(gSlotHeight, start + 15);
    EXPECT_EQ(gHourHeight, gSlotsPerHour * gSlotHeight);
    // Twenty presses would take off 300 twips, more than enough to reach the lower limit of 180,
    // where further presses must have no effect. Each pass uses a fresh copy of the key, so a
    // handler that clears it cannot spoil the next one.
    for (int i = 0; i < 20; ++i) {
        short key = minus;
        book.fraApp_KeyDown(0, key, alt);
    }
    EXPECT_EQ(gSlotHeight, 180);
    EXPECT_EQ(gHourHeight, gSlotsPerHour * 180);
    // The hour labels must move with the rows. At four slots an hour this is 2 * 4 * 180 = 1440
    // twips, or 96 pixels at 15 twips each.
    EXPECT_EQ(book.lblHour[2].y(), TwipsToPixels(2.0 * gHourHeight));
    EXPECT_TRUE(book.fraDaily->isVisible());
    short none = 0;
    book.fraApp_KeyDown(0, minus, none);  // Alt alone
    EXPECT_EQ(gSlotHeight, 180);
}

TEST_F(BookActionsTest, ScrollRequestsMoveTheViewAndNegativeOnesNothing)
{
    frmAppBook& book = open();
    // Starting at the minimum, the target two steps on lies away from it. A negative request that
    // was limited to the range instead of ignored would move the view back to the minimum and show
    // up below.
    book.vsDaily->setValue(book.vsDaily->minimum());
    long to = book.vsDaily->minimum() + 2;
    book.fraApp_ScrollTo(0, to);
    EXPECT_EQ(book.vsDaily->value(), to);
    long negative = -1;
    book.fraApp_ScrollTo(0, negative);
    EXPECT_EQ(book.vsDaily->value(), to);
    // A typed plus sign goes to the next day; it arrives as a key press with no Alt, unlike the
    // keypad plus that changes the row height.
    short plus = '+';
    book.txtDate->SetText(FormatShortDate(kToday));
    book.fraApp_KeyPress(0, plus);
    EXPECT_EQ(book.txtDate->Text(), FormatShortDate(kToday.addDays(1)));
}

// --- buttons, side panel, headings --------------------------------------------------------------

TEST_F(BookActionsTest, SetupsFlagsEachDoTheirPart)
{
    frmAppBook& book = open();
    const struct {
        const char* name;
        AppSetupChanges changes;
        bool reloads;
        bool metrics;
    } cases[] = {
        {"nothing", {}, false, false},
        {"slot types", {.bSlotTypesChanged = true}, true, false},
        {"templates", {.bTemplatesChanged = true}, true, false},
        {"columns", {.bColumnsChanged = true}, true, true},
        {"time slots", {.bTimeSlotsChanged = true}, true, false},
        {"appearance", {.bAppearanceChanged = true}, true, false},
    };
    for (const auto& c : cases) {
        gAppColumns.at(4).Visible = false;
        // 150 is a marker. Reading the columns again with column 4 hidden gives 230, so a value
        // still at 150 means that they were not read.
        gBoxNotesLeft = 150;
        markBoxes(book);
        // Added to the table without telling the book, so the count in the sheet changes only if
        // the day is really loaded again. The position in the table of cases makes the IDs 100 to
        // 105.
        addAppointment({.id = 100 + long(&c - cases), .date = kToday, .time = 300});
        const long before = book.fraApp[0].lAppCount;
        book.ApplySetupChanges(c.changes);
        EXPECT_EQ(book.fraApp[0].lAppCount != before, c.reloads) << c.name;
        EXPECT_EQ(gBoxNotesLeft, c.metrics ? 230 : 150) << c.name;  // the columns read again
        if (!c.reloads)
            book.LoadFullDay();
    }
}

TEST_F(BookActionsTest, TodayRefreshAndTheSidePanelsDoubleClick)
{
    frmAppBook& book = open();
    book.txtDate->SetText(FormatShortDate(QDate(2023, 6, 1)));
    book.cmdToday->click();
    EXPECT_EQ(book.txtDate->Text(), FormatShortDate(kToday));
    // The column's own date is checked too: changing the date box alone would not be enough.
    EXPECT_EQ(book.fraApp[0].sDate(), FormatShortDate(kToday));

    addAppointment({.id = 1, .date = kToday});
    book.cmdRefresh->click();
    EXPECT_EQ(book.fraApp[0].lAppCount, 1);

    ASSERT_TRUE(gAppBookSettings.bDailyCalendar);
    book.fraDailySide_DblClick();
    EXPECT_FALSE(gAppBookSettings.bDailyCalendar);
    EXPECT_FALSE(book.DailyLayout().calendarVisible);
    // With the calendar hidden, the side panel shrinks to the height of its provider button.
    EXPECT_EQ(book.DailyLayout().fraDailySide.height, book.DailyLayout().cmdDoctors.height);
    book.fraDailySide_DblClick();
    EXPECT_TRUE(book.DailyLayout().calendarVisible);
}

TEST_F(BookActionsTest, AClickOnTheLastHeadingTakesThatColumnAwayForNow)
{
    gLastDoctorApp = QStringLiteral("A1,B2,C3");
    frmAppBook& book = open();
    book.lblDoctorName_Click(1);  // not the last
    EXPECT_EQ(columns(book), (QStringList{"A1", "B2", "C3"}));
    book.lblDoctorName_Click(2);
    EXPECT_EQ(columns(book), (QStringList{"A1", "B2"}));
    // The headings are removed along with their columns, so the new last heading is the one that
    // reacts next.
    EXPECT_EQ(book.lblDoctorName.Count(), 2);
    book.lblDoctorName_Click(1);
    book.lblDoctorName_Click(0);  // never the only column
    EXPECT_EQ(columns(book), QStringList{"A1"});
    // The stored provider list is left alone, so the removal lasts only for the columns on screen.
    EXPECT_EQ(gLastDoctorApp, QStringLiteral("A1,B2,C3"));
}

TEST_F(BookActionsTest, DetailsAfterABookingActOnTheCurrentColumnsAppointment)
{
    frmAppBook& book = open();
    // The hook is static and is filled when the book opens; the details request comes in through
    // it and not through a method of the book.
    ASSERT_TRUE(CoolSheet::onAppDetailsShow);
    QList<long> shown;
    // Takes the place of the wait for the user: the runner gets the modal window, notes its
    // appointment ID and cancels it, so the call below can return.
    SetModalFormRunner([&shown](Form& window) {
        auto* details = qobject_cast<frmAppDetails*>(&window);
        ASSERT_NE(details, nullptr);
        shown << details->lAppID;
        details->cmdCancel_Click();
    });
    CoolSheet::onAppDetailsShow(17);
    // The runner holds a reference to the local list, so it must be removed before this test ends.
    SetModalFormRunner(nullptr);
    EXPECT_EQ(book.lMenuAppID, 17);
    EXPECT_EQ(shown, QList<long>{17});
}
