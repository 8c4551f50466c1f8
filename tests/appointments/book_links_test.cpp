// The book's ways into the other appointment windows, through the windows
// themselves: the setup dialog and what the book rebuilds after it, the
// details dialog from the pop-up menu and after a booking, a swiped card's
// appointment, the Print and OBEC menus, and the main window's icon and
// menu command that print today's appointments.
#include "appointments/details/frmAppDetails.h"
#include "appointments/setup/frmAppSetup.h"
#include "core/Conversions.h"
#include "patients/swipe/SwipeCard.h"
#include "patients/swipe/frmSwipe.h"
#include "shell/MenuActions.h"
#include "shell/frmCMain.h"
#include "tests/appointments/AppBookFixture.h"
#include "tests/support/RecordingPrinter.h"

// Drives the appointment book's windows as a user would and checks what reaches the database, the
// columns and the printer. A modal window would block a test, so a runner set with
// SetModalFormRunner plays the user inside it, while answers for menus and questions are queued on
// dialogs. Both must be in place before the action that needs them. The second fixture builds on
// the first, adding a recording printer and three named appointments from which the print cases
// tell which day was printed.
class BookLinksTest : public AppBookTest {
protected:
    void SetUp() override
    {
        AppBookTest::SetUp();
        gLastDoctorApp = QStringLiteral("A1,B2");
        addPatient(42, QStringLiteral("Ann"), QStringLiteral("Lee"));
    }
    void TearDown() override
    {
        // The runners capture locals of a test body by reference, and those are gone by now.
        // Clearing the runner first keeps a window opened during the base tear-down from calling
        // into them.
        SetModalFormRunner(nullptr);
        AppBookTest::TearDown();
    }
    static long stored(const char* column, long appID)
    {
        return scalar(QStringLiteral("Select %1 From appointments Where AppID=%2").arg(QLatin1String(column)).arg(appID))
            .toInt();
    }
    // The box of appID on column 0, or nullptr.
    static const AppItem* box(frmAppBook& book, long appID)
    {
        // Boxes are numbered from 1, so lAppCount is itself the last valid index and slot 0 is
        // passed over. The pointer refers into the column's own storage: look the box up again
        // after a reload instead of keeping it.
        for (long i = 1; i <= book.fraApp[0].lAppCount; ++i)
            if (book.fraApp[0].Apps[size_t(i)].AppID == appID)
                return &book.fraApp[0].Apps[size_t(i)];
        return nullptr;
    }
};

// --- the setup dialog ---------------------------------------------------------------------------

TEST_F(BookLinksTest, SetupOpensTheDialogModallyAndTheBookRebuildsWhatItReports)
{
    addAppointment({.id = 1, .date = kToday, .time = 540, .length = 30, .name = QStringLiteral("Ray")});
    frmAppBook& book = open();
    ASSERT_EQ(gSlotsPerHour, 4);
    // The cases run in this order on one open book, so a case starts from the slots the previous
    // one left: 60 / 15 = 4, then 60 / 10 = 6, then back to 4.
    const struct {
        const char* name;
        std::function<void(frmAppSetup&)> work;
        long slotsPerHour;
    } cases[] = {
        // Every opening reports the slots and the look: the day is read again.
        {"closed at once", [](frmAppSetup& w) { w.cmdClose.click(); }, 4},
        {"ten-minute slots", [](frmAppSetup& w) { w.optTimeSlots[1]->click(); w.cmdClose.click(); }, 6},
        {"back to fifteen", [](frmAppSetup& w) { w.optTimeSlots[2]->click(); w.cmdClose.click(); }, 4},
    };
    for (const auto& c : cases) {
        int shown = 0;
        // ASSERT_NE inside the lambda leaves only the lambda, not the test. The counter tells the
        // test that the dialog came up, and only once; a click that opened nothing would still
        // pass the first case's slot check.
        SetModalFormRunner([&](Form& window) {
            auto* setup = qobject_cast<frmAppSetup*>(&window);
            ASSERT_NE(setup, nullptr) << c.name;
            ++shown;
            c.work(*setup);
        });
        markBoxes(book);
        book.cmdSetup->click();
        EXPECT_EQ(shown, 1) << c.name;
        EXPECT_FALSE(IsLoaded<frmAppSetup>()) << c.name;
        EXPECT_EQ(gSlotsPerHour, c.slotsPerHour) << c.name;
        EXPECT_TRUE(reloaded(book)) << c.name;
        EXPECT_NE(box(book, 1), nullptr) << c.name;
        EXPECT_TRUE(book.fraDaily->isVisible()) << c.name;
    }
}

// --- the details dialog -------------------------------------------------------------------------

TEST_F(BookLinksTest, TheMenusDetailsAndABookingOpenTheDialogOnTheAppointment)
{
    // The stored length starts at 15 and the two ways save 30 and 45. No value repeats, so a
    // length left over from the step before cannot pass for the new one.
    addAppointment({.id = 5, .date = kToday, .time = 570, .length = 15, .patientID = 42, .name = "Ann Lee"});
    frmAppBook& book = open();
    const struct {
        const char* how;
        std::function<void()> open;
        long length;
    } ways[] = {
        {"the menu's Details", [&] {
             long app = 5;
             short right = vbRightButton, shift = 0;
             float x = 100, y = 100;
             dialogs->answer(frmAppBook::mnuAppProperties);
             book.fraApp_MouseDownApp(0, app, right, shift, x, y);
         }, 30},
        {"after a booking", [] { CoolSheet::onAppDetailsShow(5); }, 45},
    };
    for (const auto& way : ways) {
        QList<long> opened;
        SetModalFormRunner([&](Form& window) {
            auto* details = qobject_cast<frmAppDetails*>(&window);
            ASSERT_NE(details, nullptr) << way.how;
            opened << details->lAppID;
            details->txtFields[frmAppDetails::boxAppLength].SetText(QString::number(way.length));
            details->cmdSave_Click();
        });
        way.open();
        EXPECT_EQ(opened, QList<long>{5}) << way.how;
        EXPECT_EQ(stored("AppLength", 5), way.length) << way.how;
        ASSERT_NE(box(book, 5), nullptr) << way.how;
        EXPECT_EQ(box(book, 5)->AppLength, way.length) << way.how << ": the column read again";
        EXPECT_FALSE(IsLoaded<frmAppDetails>()) << way.how;
    }
}

// Saving from a swiped card only sets bRefresh on a loaded book; the column is read later, when
// the book is activated. The test follows both steps, then saves again with the book unloaded.
TEST_F(BookLinksTest, ASwipedCardsAppointmentRefreshesTheBookOnlyWhenOneWasSaved)
{
    gLastDoctor = QStringLiteral("A1");
    clock().setNow(QDateTime(kToday, QTime(14, 25)));
    frmAppBook& book = open();
    SwipedCard card;
    card.PatientID = 42;
    card.FirstName = QStringLiteral("Ann");
    card.LastName = QStringLiteral("Lee");
    ASSERT_TRUE(frmSwipe::onOpenAppointmentForCard);
    const struct {
        const char* name;
        bool save;
    } cases[] = {{"cancelled", false}, {"saved", true}};
    for (const auto& c : cases) {
        // Cleared per case so that a flag left set cannot answer for the next one. Cancel runs
        // before save, and the count of 1 after the loop shows that cancelling stored nothing.
        book.bRefresh = false;
        SetModalFormRunner([&](Form& window) {
            auto& details = static_cast<frmAppDetails&>(window);
            if (c.save)
                details.cmdSave_Click();
            else
                details.cmdCancel_Click();
        });
        frmSwipe::onOpenAppointmentForCard(card);
        EXPECT_EQ(book.bRefresh, c.save) << c.name;
    }
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From appointments Where PatientID=42")).toInt(), 1);
    // The book reads the day on its next activation.
    activate(book);
    EXPECT_FALSE(book.bRefresh);
    EXPECT_EQ(book.fraApp[0].lAppCount, 1);

    // A book not loaded is not loaded for it.
    UnloadForm<frmAppBook>();
    SetModalFormRunner([](Form& window) { static_cast<frmAppDetails&>(window).cmdSave_Click(); });
    frmSwipe::onOpenAppointmentForCard(card);
    EXPECT_FALSE(IsLoaded<frmAppBook>());
}

// --- the prints ---------------------------------------------------------------------------------

class BookPrintLinksTest : public BookLinksTest {
protected:
    void SetUp() override
    {
        BookLinksTest::SetUp();
        printer = std::make_unique<InstalledRecordingPrinter>(QStringLiteral("Recorder"));
        gAppBookSettings.bPrintOptions = false;
        // Two providers today and one of them tomorrow: Early and Later together prove that both
        // columns were printed, and Tomorrow marks a print of the other day.
        addAppointment({.id = 1, .doctor = QStringLiteral("A1"), .date = kToday, .time = 540,
                        .name = QStringLiteral("Early")});
        addAppointment({.id = 2, .doctor = QStringLiteral("B2"), .date = kToday, .time = 600,
                        .name = QStringLiteral("Later")});
        addAppointment({.id = 3, .doctor = QStringLiteral("A1"), .date = kToday.addDays(1), .time = 600,
                        .name = QStringLiteral("Tomorrow")});
    }
    void TearDown() override
    {
        // The OBEC case only hides this window, so it can still be loaded here and has to go
        // before the printer and the base fixture do.
        UnloadForm<FrmCheckHealth>();
        printer.reset();
        BookLinksTest::TearDown();
    }
    // The booked names printed, document by document.
    QStringList printedNames() const
    {
        // Texts are compared whole, so a name inside a longer text does not count. The names keep
        // the order of documents, pages and texts, which lets the tests check the order of
        // printing too.
        QStringList out;
        for (const RecordedDocument& d : printer->recorder->documents())
            for (const RecordedPage& p : d.pages)
                for (const QString& t : p.texts())
                    if (t == QLatin1String("Early") || t == QLatin1String("Later") || t == QLatin1String("Tomorrow"))
                        out << t;
        return out;
    }
    std::unique_ptr<InstalledRecordingPrinter> printer;
};

TEST_F(BookPrintLinksTest, PrintPrintsTheColumnsForTheFocusedColumnsDayUnderTheButton)
{
    frmAppBook& book = open();
    dialogs->answer(0);
    // The side panel's left edge, under the button.
    const QPoint under = book.fraDailySide->mapToGlobal(QPoint(0, book.cmdPrint->geometry().bottom() + 1));
    book.cmdPrint->click();
    ASSERT_EQ(dialogs->menus().size(), 1u);
    EXPECT_EQ(dialogs->menus()[0].items, QStringList({"&Default", "", "&Billing", "&Information"}));
    // QRect::bottom() is the last row inside the button, hence the + 1 above: a button at y 100
    // and 24 high ends at 123, and the menu belongs at 124.
    EXPECT_EQ(QPoint(dialogs->menus()[0].x, dialogs->menus()[0].y), under);
    EXPECT_EQ(printedNames(), QStringList({"Early", "Later"}));

    // The next day in the box: the print follows the columns' day.
    printer->recorder->clear();
    book.txtDate->SetText(FormatShortDate(kToday.addDays(1)));
    book.LoadFullDay();
    book.mnuPrintDefault_Click();
    EXPECT_EQ(printedNames(), QStringList{"Tomorrow"});
    printer->recorder->clear();
    book.PrintBilling();
    EXPECT_EQ(printedNames().size(), 0);  // the billing list shows "0 " + the name
    // A document was made, so the empty list above comes from how the names are written there, not
    // from a print that never ran.
    EXPECT_EQ(printer->recorder->documents().size(), 1u);
}

TEST_F(BookPrintLinksTest, TheObecMenuOffersSubmitAndPrintRejected)
{
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("OBECOpt"), QStringLiteral("1"));
    frmAppBook& book = open();
    ASSERT_TRUE(book.cmdHN->isVisible());
    // 1 picks the second item, &Print Rejected, which gives one document; the later 0 picks
    // &Submit, which opens a window instead.
    dialogs->answer(1);
    book.cmdHN->click();
    ASSERT_EQ(dialogs->menus().size(), 1u);
    EXPECT_EQ(dialogs->menus()[0].items, QStringList({"&Submit", "&Print Rejected"}));
    ASSERT_EQ(printer->recorder->documents().size(), 1u);

    QString date;
    // The date is taken while the window is up, as the runner is the only place that sees it. A
    // failed ASSERT_NE returns from the lambda with date still empty, so the comparison at the end
    // fails as well.
    SetModalFormRunner([&date](Form& window) {
        auto* check = qobject_cast<FrmCheckHealth*>(&window);
        ASSERT_NE(check, nullptr);
        date = check->txtLastDate->Text();
        window.Hide();
    });
    dialogs->answer(0);
    book.cmdHN->click();
    EXPECT_EQ(date, book.txtDate->Text());
}

TEST_F(BookPrintLinksTest, TheMainWindowPrintsTodaysAppointmentsFromItsIconAndItsMenu)
{
    SetSettingsAppName();
    frmCMain main;
    main.Load();
    gAppBookSettings.bPrintOptions = false;  // the load read the settings
    // Each press as the first one after the main window took the focus.
    const auto press = [&main] {
        main.LocalFocus = true;
        main.Gif_MouseDown(11, vbLeftButton, 0, 0, 0);
    };

    // The icon asks first; No shows nothing and prints nothing.
    dialogs->answer(vbNo);
    press();
    EXPECT_TRUE(dialogs->menus().empty());
    // The order of the two conditions matters: FormInstance creates a book that is not loaded yet,
    // so it may be asked only after IsLoaded has said yes.
    EXPECT_FALSE(IsLoaded<frmAppBook>() && FormInstance<frmAppBook>().isVisible());

    // Yes: the book shows for its menu and is hidden again.
    dialogs->answer(vbYes).answer(0);
    press();
    ASSERT_EQ(dialogs->menus().size(), 1u);
    ASSERT_TRUE(IsLoaded<frmAppBook>());
    EXPECT_FALSE(FormInstance<frmAppBook>().isVisible());
    // Nothing was cleared since the refused press, so a single pair of names also shows that No
    // printed nothing.
    EXPECT_EQ(printedNames(), QStringList({"Early", "Later"}));

    // A book the user has open stays open.
    frmAppBook& book = open();
    printer->recorder->clear();
    dialogs->answer(vbYes).answer(0);
    press();
    EXPECT_TRUE(book.isVisible());
    EXPECT_EQ(printedNames(), QStringList({"Early", "Later"}));

    // The menu command takes today whatever the box shows.
    book.Hide();
    book.txtDate->SetText(FormatShortDate(kToday.addDays(1)));
    book.LoadFullDay();
    printer->recorder->clear();
    // One answer is enough: the menu command goes straight to the print menu, while the icon asks
    // its question first.
    dialogs->answer(0);
    RunMenuAction(4, 0);
    EXPECT_EQ(book.txtDate->Text(), FormatShortDate(kToday));
    EXPECT_EQ(printedNames(), QStringList({"Early", "Later"}));
    EXPECT_FALSE(book.isVisible());
}
