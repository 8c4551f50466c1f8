// The appointment book's setup dialog: its flags, the view and print
// options written into the book's settings, and the day-template editor
// with what the day sheet then draws.
#include "tests/appointments/DetailsFixture.h"

#include "appointments/details/frmAppTimeSlots.h"
#include "appointments/setup/TemplateRules.h"
#include "appointments/setup/frmAppSetup.h"
#include "core/Conversions.h"

namespace {

// Checks the setup dialog from its pure template rules up to the day sheet that draws the stored
// templates. Choices on the view and print tabs go straight into gAppBookSettings, while edits in
// the template editor go straight into the apptemplates table, which the tests read back. One
// fixture runs the dialog modally through a callback and then reads its change flags; the template
// fixture builds on it, adds a provider and a slot type, and mostly works on an open, modeless
// form. Rows changed by SQL while the form is open appear there after LoadTemplate().
TEST(TemplateRules, InsertTimes)
{
    struct Case {
        bool empty;
        // Minutes since midnight, so 540 is 9:00 am and 1439 is 11:59 pm, the last minute a band
        // can start.
        long current;
        long expected;  // -1: not inserted
    };
    // An empty template starts at 0 whatever the current time. From midnight the next band goes to
    // 540, from any other start an hour on: 600 gives 660 and 1379 gives 1439, but 1380 would give
    // 1440, which is already the next day.
    for (const Case c : {Case{true, 0, 0}, Case{true, 600, 0}, Case{false, 0, 540}, Case{false, 600, 660},
                         Case{false, 1379, 1439}, Case{false, 1380, -1}, Case{false, 1410, -1}}) {
        EXPECT_EQ(TemplateInsertTime(c.empty, c.current).value_or(-1), c.expected) << c.empty << " " << c.current;
    }
}

TEST(TemplateRules, MovesStayBetweenTheNeighbours)
{
    struct Case {
        std::vector<long> starts;
        int row;
        bool later;
        long expected;  // -1: no move
    };
    // The step is 15 minutes. From 540 a move to 555 fails if 555 is taken and succeeds if the
    // next start is 570; 1410 can go to 1425, but 1425 can't reach 1440. Row 0, the band at
    // midnight, stays put in both directions, so the day is covered from its start. Rows count
    // from 0 here, while the grid's first band is row 1.
    for (const Case& c : {Case{{0, 540, 555}, 1, true, -1}, Case{{0, 540, 570}, 1, true, 555},
                          Case{{0, 1425}, 1, true, -1}, Case{{0, 1410}, 1, true, 1425},
                          Case{{0, 540, 555}, 2, false, -1}, Case{{0, 540, 600}, 2, false, 585},
                          Case{{0, 540}, 0, true, -1}, Case{{0, 540}, 0, false, -1}}) {
        EXPECT_EQ(TemplateMovedTime(c.starts, c.row, 15, c.later).value_or(-1), c.expected)
            << c.row << (c.later ? " +" : " -");
    }
}

TEST(TemplateRules, LineHeightsFromOneToThree)
{
    struct Case {
        const char* text;
        double expected;  // 0: not taken
    };
    // Both ends belong to the range. The text is read as far as it makes a number, so "1." gives 1
    // and "2x" gives 2, while "a" and empty text give nothing. The 0 for a refused text can't be
    // mistaken for a height, as it lies outside the range.
    for (const Case c : {Case{"2.5", 2.5}, Case{"3", 3}, Case{"1", 1}, Case{"1.", 1}, Case{"1.25", 1.25},
                         Case{"0.5", 0}, Case{"3.5", 0}, Case{"a", 0}, Case{"", 0}, Case{"2x", 2}}) {
        EXPECT_EQ(LineHeightFromText(QLatin1String(c.text)).value_or(0), c.expected) << c.text;
    }
}

class AppSetupTest : public AppDetailsTest {
protected:
    void SetUp() override
    {
        AppDetailsTest::SetUp();
        saved = gAppBookSettings;
        // Starts each test from the built-in defaults, which the first dialog test reads off the
        // buttons.
        gAppBookSettings = AppointmentSettings();
    }
    void TearDown() override
    {
        // The runner goes before the forms, and the options are put back once no form is left that
        // could still write to them.
        SetModalFormRunner(nullptr);
        UnloadForm<frmAppTimeSlots>();
        UnloadForm<frmAppSetup>();
        gAppBookSettings = saved;
        AppDetailsTest::TearDown();
    }
    // Opens the dialog modally and lets `work` act as the user. The form is returned after it has
    // closed: closing hides it without destroying it, so its change flags can still be read.
    static frmAppSetup& shown(const std::function<void(frmAppSetup&)>& work)
    {
        frmAppSetup& f = FormInstance<frmAppSetup>();
        // Holds `work` by reference. That is valid because Show() calls the runner before it
        // returns, and the runner is removed again before this method ends.
        SetModalFormRunner([&work](Form& window) {
            QApplication::setActiveWindow(&window);
            work(static_cast<frmAppSetup&>(window));
        });
        f.Show(vbModal);
        SetModalFormRunner(nullptr);
        return f;
    }
    AppointmentSettings saved;
};

TEST_F(AppSetupTest, OpeningAndClosingReportsTheSlotsAndTheLook)
{
    frmAppSetup& f = shown([](frmAppSetup& w) {
        EXPECT_EQ(w.tabSetup.Tab(), frmAppSetup::tabAppearance);
        EXPECT_TRUE(w.optDailyCalendar[1]->isChecked());
        EXPECT_TRUE(w.optWeek[0]->isChecked());
        EXPECT_TRUE(w.optTimeSlots[2]->isChecked());
        EXPECT_TRUE(w.optSort[0]->isChecked());
        EXPECT_EQ(w.txtLineHeight->Text(), QStringLiteral("1"));
        w.cmdClose.click();
    });
    // Both flags are up although nothing was clicked, so they are no proof of a change. The other
    // three stay down until something is really stored.
    EXPECT_TRUE(f.bTimeSlotsChanged);
    EXPECT_TRUE(f.bAppearanceChanged);
    EXPECT_FALSE(f.bSlotTypesChanged);
    EXPECT_FALSE(f.bColumnsChanged);
    EXPECT_FALSE(f.bTemplatesChanged);
    EXPECT_FALSE(f.isVisible());
    // Size and position are in twips.
    EXPECT_EQ(f.Width(), 8535);
    EXPECT_EQ(f.Left(), 2640);
}

TEST_F(AppSetupTest, ChoicesReachTheBookAtOnceAndTheFileOnlyWhenSaved)
{
    shown([](frmAppSetup& w) {
        // The index of a button is the value it sets: button 4 makes iTimeSlot 4. For the week,
        // button 1 means seven days, and for the daily calendar, button 0 means off.
        w.optTimeSlots[4]->click();
        w.optWeek[1]->click();
        w.optDailyCalendar[0]->click();
        // The controls of a tab that is not showing are disabled, so the tab has to be turned
        // before its buttons can be clicked.
        w.tabSetup.SetTab(frmAppSetup::tabPrinting);
        w.optSort[1]->click();
        w.chkAppPrintColor->click();
        w.chkAppPrintOptions->click();
        EXPECT_EQ(gAppBookSettings.iTimeSlot, 4);
        EXPECT_TRUE(gAppBookSettings.bSevenDayWeek);
        EXPECT_FALSE(gAppBookSettings.bDailyCalendar);
        EXPECT_EQ(gAppBookSettings.iAppSortOrder, 1);
        EXPECT_TRUE(gAppBookSettings.bPrintColor);
        EXPECT_FALSE(gAppBookSettings.bPrintOptions);
        QTest::keyClick(w.chkAppPrintColor, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible()) << "Escape closes";
    });
    // Reads the saved setting instead of the one in memory, which tells an option that is merely
    // in effect from one that has been written.
    const auto stored = [](const char* key) {
        return GetSetting(AppName(), QStringLiteral("Appointment"), QLatin1String(key));
    };
    EXPECT_EQ(stored("TimeSlot"), QString()) << "the dialog writes no setting";
    SetSettingsAppName();
    // This call does the writing, and yes/no options are stored as "1" for on.
    SaveAllSettings();
    EXPECT_EQ(stored("TimeSlot"), QStringLiteral("4"));
    EXPECT_EQ(stored("SevenDayWeek"), QStringLiteral("1"));
    EXPECT_EQ(stored("AppSortOrder"), QStringLiteral("1"));
    EXPECT_EQ(stored("PrintColor"), QStringLiteral("1"));
}

TEST_F(AppSetupTest, TheLineHeightTakesOnlyOneToThree)
{
    gAppBookSettings.dLineHeight = 2;
    shown([](frmAppSetup& w) {
        w.tabSetup.SetTab(frmAppSetup::tabPrinting);
        CoolBox& box = *w.txtLineHeight;
        struct Case {
            const char* text;
            double expected;
        };
        // The cases build on each other, because a refused text leaves the last good height in
        // force: "0.5" after "2.5" keeps 2.5, and "3.5", "a" and empty text after "3" keep 3.
        for (const Case c : {Case{"2.5", 2.5}, Case{"0.5", 2.5}, Case{"3", 3}, Case{"3.5", 3}, Case{"a", 3},
                             Case{"", 3}, Case{"1", 1}}) {
            box.SetText(QLatin1String(c.text));
            EXPECT_EQ(gAppBookSettings.dLineHeight, c.expected) << c.text;
        }
        box.SetText(QString());
        box.SetFocus();
        QList<double> seen;
        // The height follows each keystroke. "1" gives 1, "1." is still 1, "1.2" gives 1.2 and
        // "1.25" gives 1.25, so half-typed text must never put the height out of range.
        for (QChar c : QStringLiteral("1.25")) {
            QTest::keyClicks(box.textBox(), QString(c));
            seen << gAppBookSettings.dLineHeight;
        }
        EXPECT_EQ(seen, (QList<double>{1, 1, 1.2, 1.25}));
        w.cmdClose.click();
    });
}

TEST_F(AppSetupTest, ControlsOfHiddenTabsTakeNoKeys)
{
    shown([](frmAppSetup& w) {
        EXPECT_TRUE(w.fra[frmAppSetup::tabAppearance]->isEnabled());
        // Disabling a frame disables the controls inside it, which is why the line height box
        // follows its frame without being switched itself.
        EXPECT_FALSE(w.fra[frmAppSetup::tabPrinting]->isEnabled());
        EXPECT_FALSE(w.txtLineHeight->isEnabled());
        w.tabSetup.SetTab(frmAppSetup::tabPrinting);
        EXPECT_TRUE(w.txtLineHeight->isEnabled());
        EXPECT_FALSE(w.fra[frmAppSetup::tabAppearance]->isEnabled());
        w.cmdClose.click();
    });
}

TEST_F(AppSetupTest, StoredValuesOutsideTheButtonsAreKept)
{
    // Neither value has a button, so no button may be checked. Closing must not put some button's
    // index in their place, and bTimeSlotsChanged stays down, unlike on a close with a button
    // marked.
    gAppBookSettings.iTimeSlot = 7;
    gAppBookSettings.iAppSortOrder = 3;
    frmAppSetup& f = shown([](frmAppSetup& w) {
        for (QRadioButton* option : w.optTimeSlots)
            EXPECT_FALSE(option->isChecked());
        for (QRadioButton* option : w.optSort)
            EXPECT_FALSE(option->isChecked());
        w.cmdClose.click();
    });
    EXPECT_FALSE(f.bTimeSlotsChanged);
    EXPECT_EQ(gAppBookSettings.iTimeSlot, 7);
    EXPECT_EQ(gAppBookSettings.iAppSortOrder, 3);
}

// --- day templates ---------------------------------------------------------------------------

class TemplateEditorTest : public AppSetupTest {
protected:
    void SetUp() override
    {
        AppSetupTest::SetUp();
        // The new provider appears in row 2 of the provider list, below the default. Slot type 3
        // gives the templates a known name and colour.
        addDoctor(QStringLiteral("A1"), QStringLiteral("Ann"), QStringLiteral("Lane"));
        addSlotType(3, QStringLiteral("Surgery"), RGB(10, 20, 30), QStringLiteral("S"));
    }
    // The editor on provider row `doctorRow` (1 the default) and day row `dayRow` (1 every day).
    frmAppSetup& editor(int doctorRow = 1, int dayRow = 1)
    {
        frmAppSetup& f = FormInstance<frmAppSetup>();
        f.Show();
        QApplication::setActiveWindow(&f);
        f.tabSetup.SetTab(frmAppSetup::tabTemplates);
        // The tab is shown first because its first visit chooses row 1 in both lists, which would
        // undo an earlier choice. Each row change then loads the template for the pair.
        f.gridTemplateDoctors->SetRow(doctorRow);
        f.gridTemplateDays->SetRow(dayRow);
        return f;
    }
    // Gives each band as start, end and slot type name, such as "12:00 am-11:59 pm Surgery". A
    // hidden grid means there is no template and gives an empty list; row 0 is the heading.
    static QStringList rows(const frmAppSetup& f)
    {
        QStringList shown;
        if (!f.gridTemplate->isVisible())
            return shown;
        for (int r = 1; r < f.gridTemplate->Rows(); ++r)
            shown << f.gridTemplate->TextMatrix(r, 2) + QStringLiteral("-") + f.gridTemplate->TextMatrix(r, 3) +
                         QStringLiteral(" ") + f.gridTemplate->TextMatrix(r, 6);
        return shown;
    }
    // Start times in the table for one provider and day. Provider "(d)" is the office default, and
    // day 0 stands for every day.
    static QList<long> stored(const QString& doctor, long day)
    {
        QList<long> times;
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select TemplateTime From apptemplates Where DoctorID=? And Day=? Order By TemplateTime"),
            QVariantList{doctor, qlonglong(day)}, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            times << rs->Fields(0).toLongLong();
        return times;
    }
    // Hands the key straight to the grid's handler, so the grid needs no focus.
    static void press(frmAppSetup& f, char key)
    {
        short ascii = key;
        f.gridTemplate_KeyPress(ascii);
    }
};

TEST_F(TemplateEditorTest, TheFirstVisitShowsTheOfficeDefaultForEveryDay)
{
    frmAppSetup& f = shown([](frmAppSetup& w) {
        w.tabSetup.SetTab(frmAppSetup::tabTemplates);
        EXPECT_EQ(w.gridTemplateDoctors->Row(), 1);
        EXPECT_EQ(w.gridTemplateDoctors->TextMatrix(1, 2), QStringLiteral("(Default)"));
        EXPECT_EQ(w.gridTemplateDoctors->TextMatrix(2, 2), QStringLiteral("Ann Lane"));
        EXPECT_EQ(w.gridTemplateDays->Row(), 1);
        EXPECT_EQ(w.gridTemplateDays->TextMatrix(1, 1), QStringLiteral("(Default)"));
        // Qt counts Monday as 1 and Sunday as 7, and each weekday sits one row lower because row 1
        // is the every-day entry.
        EXPECT_EQ(w.gridTemplateDays->TextMatrix(2, 1), QLocale().dayName(1));
        EXPECT_EQ(w.gridTemplateDays->TextMatrix(8, 1), QLocale().dayName(7));
        EXPECT_FALSE(w.gridTemplate->isVisible());
        EXPECT_TRUE(w.lblNoTemplate->isVisible());
        EXPECT_EQ(w.lblNoTemplate->text(), QStringLiteral("(default template)"));
        // Later visits keep the rows chosen.
        w.gridTemplateDays->SetRow(4);
        // Leaving the tab and coming back must keep row 4, so the default rows are chosen on the
        // first visit alone.
        w.tabSetup.SetTab(frmAppSetup::tabAppearance);
        w.tabSetup.SetTab(frmAppSetup::tabTemplates);
        EXPECT_EQ(w.gridTemplateDays->Row(), 4);
        w.cmdClose.click();
    });
    EXPECT_FALSE(f.bTemplatesChanged);
}

TEST_F(TemplateEditorTest, InsertPlacesTheNewBandAnHourOn)
{
    frmAppSetup& f = editor(2, 1);
    // The first band starts at midnight with slot type 1 and, having no successor, runs to 11:59
    // pm.
    f.cmdTemplateInsert->click();
    EXPECT_EQ(stored("A1", 0), QList<long>{0});
    EXPECT_EQ(scalar("Select TimeSlot From apptemplates").toLongLong(), 1);
    EXPECT_EQ(rows(f), QStringList{QStringLiteral("12:00 am-11:59 pm Empty Time Slot")}) << rows(f).join("|").toStdString();
    EXPECT_TRUE(f.bTemplatesChanged);

    f.gridTemplate->SetRow(1);
    // The period key does the same as the insert button. From midnight the new band goes to 540,
    // and its hour is padded with a space to two places.
    press(f, '.');
    EXPECT_EQ(stored("A1", 0), (QList<long>{0, 540}));
    EXPECT_EQ(f.gridTemplate->TextMatrix(2, 2), QStringLiteral(" 9:00 am"));

    // From 10:00 with 10:30 next: 11:00, shown in time order.
    exec(QStringLiteral("Update apptemplates Set TemplateTime=600 Where TemplateTime=540"));
    addTemplate(QStringLiteral("A1"), 0, 630, 3);
    f.LoadTemplate();
    f.gridTemplate->SetRow(2);
    // Counts an hour from the selected 10:00 and does not stop at the 10:30 between, so 660 lands
    // behind it. The 10:00 band still ends at 10:30, where the next one starts.
    f.cmdTemplateInsert->click();
    EXPECT_EQ(stored("A1", 0), (QList<long>{0, 600, 630, 660}));
    QStringList starts;
    for (int r = 1; r < f.gridTemplate->Rows(); ++r)
        starts << f.gridTemplate->TextMatrix(r, 2);
    EXPECT_EQ(starts, (QStringList{"12:00 am", "10:00 am", "10:30 am", "11:00 am"}));
    EXPECT_EQ(f.gridTemplate->TextMatrix(2, 3), QStringLiteral("10:30 am"));

    // After 11:30 pm no band can start an hour later.
    addTemplate(QStringLiteral("A1"), 0, 1410, 3);
    f.LoadTemplate();
    // 1410 and an hour would be 1470, beyond the day. Nothing is inserted and no message appears,
    // so the five rows stay.
    f.gridTemplate->SetRow(f.gridTemplate->Rows() - 1);
    f.cmdTemplateInsert->click();
    EXPECT_EQ(stored("A1", 0).size(), 5);
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(TemplateEditorTest, PlusAndMinusMoveBetweenTheNeighbours)
{
    // Four slots an hour make the step of "+" and "-" 15 minutes, on which all the times below
    // rest.
    ASSERT_EQ(gSlotsPerHour, 4);
    addTemplate(QStringLiteral("(d)"), 0, 0, 3);
    addTemplate(QStringLiteral("(d)"), 0, 540, 3);
    addTemplate(QStringLiteral("(d)"), 0, 555, 3);
    addTemplate(QStringLiteral("(d)"), 0, 1425, 3);
    frmAppSetup& f = editor();
    struct Case {
        int row;
        char key;
        QList<long> expected;
    };
    // The cases share one stored template. The first five change nothing, and the one that does,
    // 1425 to 1410, comes last so that the others see the same rows.
    for (const Case& c : {Case{2, '+', {0, 540, 555, 1425}},   // blocked by 9:15
                          Case{4, '+', {0, 540, 555, 1425}},   // 11:45 pm is the last step
                          Case{3, '-', {0, 540, 555, 1425}},   // 9:00 just before
                          Case{1, '+', {0, 540, 555, 1425}},   // the first row stays
                          Case{1, '-', {0, 540, 555, 1425}},
                          Case{4, '-', {0, 540, 555, 1410}}}) {
        f.gridTemplate->SetRow(c.row);
        press(f, c.key);
        EXPECT_EQ(stored("(d)", 0), c.expected) << c.row << c.key;
    }
    // Moving 9:15 to 9:30 makes room, so the band at 540 can now go to 555.
    exec(QStringLiteral("Update apptemplates Set TemplateTime=570 Where TemplateTime=555"));
    f.LoadTemplate();
    f.gridTemplate->SetRow(2);
    f.gridTemplate->SetCol(6);
    press(f, '+');
    EXPECT_EQ(stored("(d)", 0), (QList<long>{0, 555, 570, 1410}));
    // The selected cell has to survive the move, or a second "+" would act on another band.
    EXPECT_EQ(f.gridTemplate->Row(), 2) << "the cell stays";
    EXPECT_EQ(f.gridTemplate->Col(), 6);
}

TEST_F(TemplateEditorTest, DigitsAndThePickerSetTheSlotType)
{
    addTemplate(QStringLiteral("(d)"), 0, 0, 3);
    frmAppSetup& f = editor();
    EXPECT_EQ(rows(f), QStringList{QStringLiteral("12:00 am-11:59 pm Surgery")});
    // CellBackColor() speaks of the current cell, so the cursor first goes to the colour column.
    f.gridTemplate->SetCol(5);
    EXPECT_EQ(f.gridTemplate->CellBackColor(), RGB(10, 20, 30)) << "the swatch";
    // A digit is stored as the slot type without a check that the type exists. There is no 7 here,
    // so the name shows as "?".
    press(f, '7');
    EXPECT_EQ(scalar("Select TimeSlot From apptemplates").toLongLong(), 7);
    EXPECT_EQ(rows(f), QStringList{QStringLiteral("12:00 am-11:59 pm ?")});

    SetModalFormRunner([](Form& window) {
        auto& p = static_cast<frmAppTimeSlots&>(window);
        EXPECT_EQ(p.SelectedRow(), p.RowCount() - 1) << "7 is no slot type: the last row";
        // Looks the slot type up by ID, because its row in the picker depends on the other types.
        for (int i = 0; i < p.RowCount(); ++i)
            if (p.coolTimeSlots[i].id() == 3)
                p.coolTimeSlots_Selection(i);
        p.cmdOK.click();
    });
    // Enter opens the picker, and the runner set above answers it before this call returns.
    press(f, '\r');
    SetModalFormRunner(nullptr);
    EXPECT_EQ(scalar("Select TimeSlot From apptemplates").toLongLong(), 3);

    SetModalFormRunner([](Form& window) { static_cast<frmAppTimeSlots&>(window).cmdCancel.click(); });
    f.gridTemplate_DblClick();
    SetModalFormRunner(nullptr);
    EXPECT_EQ(scalar("Select TimeSlot From apptemplates").toLongLong(), 3);
}

TEST_F(TemplateEditorTest, DeleteAsksAndNoKeepsTheRow)
{
    frmAppSetup& f = editor();
    f.cmdTemplateDelete->click();
    EXPECT_TRUE(dialogs->asked().empty()) << "an empty template asks nothing";

    addTemplate(QStringLiteral("(d)"), 0, 0, 3);
    f.LoadTemplate();
    // The answers are used in order: No for the first delete, Yes for the second.
    dialogs->answer(vbNo).answer(vbYes);
    f.cmdTemplateDelete->click();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("Are you sure you want to\r\ndelete this time slot?")});
    EXPECT_EQ(stored("(d)", 0).size(), 1);
    f.cmdTemplateDelete->click();
    EXPECT_TRUE(stored("(d)", 0).isEmpty());
    // With its last band gone the template no longer exists, so the grid is hidden.
    EXPECT_FALSE(f.gridTemplate->isVisible());
    EXPECT_TRUE(f.bTemplatesChanged);
}

TEST_F(TemplateEditorTest, TheDaySheetDrawsWhatIsStoredHere)
{
    const QDate tuesday = kSheetDay.addDays(-1);
    // The sheet's day is therefore a Wednesday, for which no template is made here, while the
    // Tuesday before it gets its own.
    ASSERT_EQ(tuesday.dayOfWeek(), 2);
    frmAppSetup& f = editor(1, 1);  // the office's every-day template
    // Each template gets a different number of bands, so the start times drawn tell which one was
    // used: the office's every day 0, its Tuesdays 0 and 540, A1's every day 0, 540 and 600.
    f.cmdTemplateInsert->click();
    f.gridTemplateDays->SetRow(3);  // the office's Tuesdays
    f.cmdTemplateInsert->click();
    press(f, '.');
    f.gridTemplateDoctors->SetRow(2);  // A1's every day
    f.gridTemplateDays->SetRow(1);
    f.cmdTemplateInsert->click();
    press(f, '.');
    // The first period key left the new 9:00 band selected, so the second one counts on from 540
    // to 600.
    press(f, '.');

    struct Case {
        QDate day;
        QList<long> bands;
    };
    // A1 has no Tuesday of its own yet: its every-day template stands first.
    for (const Case& c : {Case{tuesday, {0, 540, 600}}, Case{kSheetDay, {0, 540, 600}}}) {
        sheet->SetsDate(FormatShortDate(c.day));
        sheet->LoadDay();
        EXPECT_EQ(bandStarts(), c.bands) << c.day.toString().toStdString();
    }
    f.gridTemplateDays->SetRow(3);  // A1's Tuesdays
    // A1's own Tuesday with its single band now comes before A1's every-day template.
    f.cmdTemplateInsert->click();
    sheet->SetsDate(FormatShortDate(tuesday));
    sheet->LoadDay();
    EXPECT_EQ(bandStarts(), QList<long>{0});
    // Without any rows for A1 the sheet falls back on the office: its Tuesday first, and its
    // every-day template on the Wednesday.
    exec(QStringLiteral("Delete From apptemplates Where DoctorID='A1'"));
    sheet->LoadDay();
    EXPECT_EQ(bandStarts(), (QList<long>{0, 540})) << "the office's Tuesday";
    sheet->SetsDate(FormatShortDate(kSheetDay));
    sheet->LoadDay();
    EXPECT_EQ(bandStarts(), QList<long>{0}) << "the office's every day";
}

}  // namespace

namespace {

TEST_F(TemplateEditorTest, EnterMovesBetweenTheListsAndTheHeadingShowsTheFocus)
{
    // The every-day template needs a band, because without one the grid is hidden and can't take
    // the focus.
    addTemplate(QStringLiteral("(d)"), 0, 0, 3);
    frmAppSetup& f = editor();
    f.gridTemplateDoctors->setFocus();
    EXPECT_TRUE(f.lblDoctor->font().bold());
    EXPECT_FALSE(f.lblDay->font().bold());
    QTest::keyClick(f.gridTemplateDoctors, Qt::Key_Return);
    EXPECT_TRUE(f.gridTemplateDays->hasFocus());
    EXPECT_FALSE(f.lblDoctor->font().bold());
    EXPECT_TRUE(f.lblDay->font().bold());
    QTest::keyClick(f.gridTemplateDays, Qt::Key_Return);
    EXPECT_TRUE(f.gridTemplate->hasFocus());
    EXPECT_TRUE(f.lblTemplate->font().bold());

    // Without a template there is no list to go to.
    f.gridTemplateDays->SetRow(2);
    f.gridTemplateDays->setFocus();
    QTest::keyClick(f.gridTemplateDays, Qt::Key_Return);
    EXPECT_TRUE(f.gridTemplateDays->hasFocus());
}

}  // namespace
