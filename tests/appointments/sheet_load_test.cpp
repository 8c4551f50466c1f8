// The day sheet's load: the template bands it falls back to, the boxes read
// with their patients, the clamps at the day's ends, the focus kept across a
// load, the row cursor, and the sheet cleared where an earlier load's data
// would otherwise stand.
#include "tests/appointments/DaySheetFixture.h"

#include "core/WindowLook.h"

#include <QGuiApplication>

namespace {

// Rows are stored in the order listed, so a case that lists a later start first shows that the
// load sorts them. Day 0 stands for every weekday, and expected holds the starts in band order.
struct BandCase {
    const char* name;
    std::vector<std::tuple<const char*, long, long>> rows;  // provider, day, start
    QList<long> expected;
};

}  // namespace

// Four sources are ranked: the provider's rows for the weekday, the provider's Day 0, "(d)" for
// the weekday, and "(d)" Day 0. The first one that has a row supplies all the bands, and nothing
// is merged in from the rest. In "own Day 0" A1 has rows for days 4 and 0 only, so 500 is used and
// the 520 of "(d)" is left out.
TEST_F(DaySheetTest, BandsFallBackFromTheProvidersWeekdayToTheOfficeDefaultsEveryDay)
{
    const BandCase cases[] = {
        {"own weekday", {{"A1", 3, 600}, {"A1", 3, 480}, {"A1", 0, 500}, {"(d)", 3, 520}, {"(d)", 0, 540}}, {480, 600}},
        {"own Day 0", {{"A1", 4, 470}, {"A1", 0, 500}, {"(d)", 3, 520}, {"(d)", 0, 540}}, {500}},
        {"(d) weekday", {{"B2", 3, 460}, {"A1", 5, 470}, {"(d)", 3, 520}, {"(d)", 0, 540}}, {520}},
        {"(d) Day 0", {{"B2", 0, 460}, {"(d)", 2, 530}, {"(d)", 0, 545}, {"(d)", 0, 540}}, {540, 545}},
        {"none", {{"B2", 3, 460}, {"(d)", 1, 530}}, {}},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the rows of the case before must go first. The "none"
        // case also shows that a load which finds no bands drops the 540 and 545 loaded just
        // before it.
        exec(QStringLiteral("Delete From apptemplates"));
        for (const auto& [doctor, day, start] : c.rows)
            addTemplate(QString::fromLatin1(doctor), day, start, start / 10);
        sheet->LoadDay();
        EXPECT_EQ(bandStarts(), c.expected);
        // Each row was stored with a tenth of its start as its slot, 480 with 48, so this shows
        // that the start and the slot of a band still come from the same row after sorting.
        for (long i = 0; i < sheet->lTemplateCount; ++i)
            EXPECT_EQ(sheet->Templates[size_t(i)].TimeSlot, sheet->Templates[size_t(i)].TemplateTime / 10);
    }
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(DaySheetTest, OnlyTheFirstFiftyBandsByStartAreKept)
{
    gMainDb->BeginTrans();
    // The 51 rows go in latest first, from 510 down to 10. Keeping the first fifty as stored would
    // lose the band at 10; keeping them by start loses 510.
    for (long start = 51 * 10; start >= 10; start -= 10)
        addTemplate(QStringLiteral("A1"), 3, start, 1);
    gMainDb->CommitTrans();
    sheet->LoadDay();
    ASSERT_EQ(sheet->lTemplateCount, 50);
    // Templates counts from 0, unlike Apps, whose first box stands at index 1.
    EXPECT_EQ(sheet->Templates[0].TemplateTime, 10);
    EXPECT_EQ(sheet->Templates[49].TemplateTime, 500);
}

TEST_F(DaySheetTest, BoxesShowTheirPatientOrTheTypedName)
{
    const QDate born(1971, 4, 9);
    // The date goes through the same formatter as the note line, so the expected texts hold
    // whatever the short date format is.
    const QString dob = FormatShortDate(born);
    // The last value here, 2, turns the box red and ends its note line with [-]. A 1, as for Bo,
    // gives [+] and leaves the slot's colour; a null, as for Cy, adds no mark.
    addPatient(1, "Ann", "Smith", born, 2);
    addPatient(2, "Bo", "Lee", born, 1, "555-0101", "555-0199");
    addPatient(3, "Cy", QVariant(), QVariant(), QVariant(), QVariant(), "555-0303");
    addPatient(4, "Di", "Ray", QVariant(), 1, "555-0404");
    // The linked patient's name replaces the typed one. With null notes the line is just the birth
    // date and the mark.
    addAppointment({.id = 10, .time = 540, .patientID = 1, .name = "typed", .notes = QVariant()});
    // An empty phone on the appointment falls back to the patient's first number.
    addAppointment({.id = 11, .time = 560, .patientID = 2, .phone = "", .notes = "Flu shot"});
    // Here the patient's first number is null as well, so the second is used. The null last name
    // leaves the blank after "Cy" in place.
    addAppointment({.id = 12, .time = 580, .patientID = 3, .phone = QVariant(), .notes = "x"});
    // A phone stored on the appointment wins over the patient's own number.
    addAppointment({.id = 13, .time = 600, .patientID = 4, .phone = "416-555-0000", .notes = "y"});
    // No patient has number 99, so the box falls back to the typed name and phone and its
    // PatientID becomes 0. The negative number in the next row ends the same way.
    addAppointment({.id = 14, .time = 620, .patientID = 99, .name = "Walk In", .phone = "555-9999", .notes = "z"});
    addAppointment({.id = 15, .time = 640, .patientID = -7, .name = "Typed Only", .phone = "1", .notes = "n"});
    addAppointment({.id = 16, .time = 660, .patientID = QVariant(), .name = QVariant(), .notes = QVariant(), .status = 4});
    // A block carries its notes only, even with a patient on its row.
    addAppointment({.id = 17, .time = 680, .slotType = 2, .patientID = 2, .name = "n", .notes = "Lunch"});
    // A slot type the table does not hold is drawn as type 0.
    addAppointment({.id = 18, .time = 700, .slotType = 77, .name = "Odd"});

    struct Expected {
        long id;
        double patientID;
        QString name, phone, notes, noteLine;
        long color;
        bool block;
    };
    const long booking = gSlotTypes[0].Color;
    const Expected expected[] = {
        {10, 1, "Ann Smith", "", "", "DOB:" + dob + "[-]", 255, false},
        {11, 2, "Bo Lee", "555-0101", "Flu shot", "DOB:" + dob + " Flu shot[+]", booking, false},
        {12, 3, "Cy ", "555-0303", "x", "x", booking, false},
        {13, 4, "Di Ray", "416-555-0000", "y", "y[+]", booking, false},
        {14, 0, "Walk In", "555-9999", "z", "z", booking, false},
        {15, 0, "Typed Only", "1", "n", "n", booking, false},
        {16, 0, "", "", "", "", booking, false},
        {17, 0, "", "", "Lunch", "Lunch", gSlotTypes[2].Color, true},
        {18, 0, "Odd", "", "", "", booking, false},
    };
    sheet->LoadDay();
    ASSERT_EQ(sheet->lAppCount, long(std::size(expected)));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        const AppItem& app = item(e.id);
        EXPECT_EQ(app.PatientID, e.patientID);
        EXPECT_EQ(app.PatientName, e.name);
        EXPECT_EQ(app.PatientPhone, e.phone);
        EXPECT_EQ(app.Notes, e.notes);
        EXPECT_EQ(app.NoteLine, e.noteLine);
        EXPECT_EQ(app.Color, e.color);
        EXPECT_EQ(app.NoPatient, e.block);
    }
    EXPECT_EQ(item(16).Status, 4);

    // Option 7 turns names into "Last, First". The sheet is loaded again because the names are put
    // together during the load; typed names such as "Walk In" stay as they are.
    gOptions[7] = true;
    sheet->LoadDay();
    EXPECT_EQ(item(10).PatientName, "Smith, Ann");
    EXPECT_EQ(item(12).PatientName, ", Cy");
    EXPECT_EQ(item(14).PatientName, "Walk In");
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(DaySheetTest, TimesAndLengthsAreClampedToTheDayWhileTheBoxKeepsItsStoredHeight)
{
    struct Case {
        long id;
        QVariant time, length;
        long appTime, appLength, top, height;
    };
    // Start and length are clamped, the start to at most 1425 and the end to 1440, but the height
    // comes from the stored length at 255 twips for 15 minutes, with 120 as the least. In the
    // first case 30 minutes are cut to 15 while the height stays 30 / 15 x 255 = 510. A negative
    // length becomes 15, but a null one becomes 0.
    const Case cases[] = {
        {1, 1435, 30, 1425, 15, 1425 / 15 * 255, 510},  // 23:55 for 30 minutes
        {2, 600, -5, 600, 15, 40 * 255, 120},
        {3, -20, 20, 0, 20, 0, 340},
        {4, 540, 1, 540, 1, 36 * 255, 120},
        {5, 555, 22, 555, 22, 37 * 255, 374},  // 22 / 15 x 255 = 374
        {6, QVariant(), QVariant(), 0, 0, 0, 120},
    };
    for (const Case& c : cases)
        addAppointment({.id = c.id, .time = c.time, .length = c.length});
    sheet->LoadDay();
    ASSERT_EQ(sheet->lAppCount, long(std::size(cases)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const AppItem& app = item(c.id);
        EXPECT_EQ(app.AppTime, c.appTime);
        EXPECT_EQ(app.AppLength, c.appLength);
        EXPECT_EQ(app.Top, c.top);
        EXPECT_EQ(app.Height, c.height);
    }
}

TEST_F(DaySheetTest, BoxesAreOrderedByStartThenLongerFirstThenNumber)
{
    addAppointment({.id = 5, .time = 600, .length = 15});
    addAppointment({.id = 3, .time = 540, .length = 15});
    addAppointment({.id = 4, .time = 540, .length = 30});
    addAppointment({.id = 2, .time = 540, .length = 15});
    // This box and number 6 start at 500, before the others, so they would head the list if the
    // provider or the date were not filtered.
    addAppointment({.id = 1, .doctor = "B2", .time = 500});
    addAppointment({.id = 6, .date = kSheetDay.addDays(1), .time = 500});
    // The provider's identifier compares as stored text does: without case.
    addAppointment({.id = 7, .doctor = "a1", .time = 700});
    sheet->LoadDay();
    // Of the three boxes at 540, number 4 leads with 30 minutes, then 2 and 3 follow by number.
    // The list needs its own parentheses, or the macro would split it at the commas.
    EXPECT_EQ(loadedIDs(), (QList<long>{4, 2, 3, 5, 7}));
}

TEST_F(DaySheetTest, WithTheFocusALoadKeepsTheFocusedAppointmentWhereverItMoved)
{
    addAppointment({.id = 1, .time = 540});
    addAppointment({.id = 2, .time = 600});
    addAppointment({.id = 3, .time = 660});
    sheet->bHasFocus = true;
    sheet->LoadDay();
    // The focus is an index into Apps, not an appointment number. It is set after the load, when
    // index 3 holds appointment 3.
    sheet->iFocusApp = 3;
    // Another workstation books two earlier appointments.
    addAppointment({.id = 8, .time = 480});
    addAppointment({.id = 9, .time = 500});
    // An argument of 0 means to stay with the focused appointment. The order is now 8, 9, 1, 2, 3,
    // so the index has to move from 3 to 5.
    sheet->LoadDay(0);
    ASSERT_EQ(sheet->iFocusApp, 5);
    EXPECT_EQ(sheet->Apps[5].AppID, 3);
    EXPECT_FALSE(sheet->bRowCursor);

    // A positive argument names the appointment that is to take the focus.
    sheet->LoadDay(2);
    EXPECT_EQ(sheet->Apps[size_t(sheet->iFocusApp)].AppID, 2);

    // With -1 no box is focused, which an index of 0 stands for.
    sheet->LoadDay(-1);
    EXPECT_EQ(sheet->iFocusApp, 0);

    // Without the focus the index is kept, whatever box now stands there.
    sheet->bHasFocus = false;
    // Index 2 holds appointment 9 here. Once 8 is deleted the boxes move up, and the same index
    // holds appointment 1.
    sheet->iFocusApp = 2;
    exec(QStringLiteral("Delete From appointments Where AppID=8"));
    sheet->LoadDay(1);
    EXPECT_EQ(sheet->iFocusApp, 2);
    EXPECT_EQ(sheet->Apps[2].AppID, 1);
}

TEST_F(DaySheetTest, TheRowCursorAndAFocusedBoxExcludeEachOther)
{
    addAppointment({.id = 1, .time = 540});
    sheet->LoadDay();
    gSheetColors[1] = 0x123456;
    // Row 36 is 36 x 15 = 540 minutes, where box 1 starts, yet FocusShow shows the row cursor and
    // does not focus the box.
    sheet->lFocusRow = 36;
    sheet->FocusShow();
    EXPECT_TRUE(sheet->bRowCursor);
    EXPECT_EQ(sheet->iFocusApp, 0);
    EXPECT_EQ(sheet->lForeColor, 0x123456);
    // Row 36 from (0, 36 x 255) to (width - 30, one row less 30 twips lower).
    EXPECT_EQ(sheet->FocusBarRect(), QRect(0, 612, 298, 15));
    sheet->FocusHide();
    EXPECT_FALSE(sheet->bRowCursor);

    // FocusHide takes away whichever of the two is showing, here a focused box instead of the
    // cursor.
    sheet->iFocusApp = 1;
    sheet->FocusHide();
    EXPECT_EQ(sheet->iFocusApp, 0);
    EXPECT_FALSE(sheet->bRowCursor);
    // The colours are global, so the one changed above must not reach later tests.
    ResetColorScheme();
}

TEST_F(DaySheetTest, DroppingTheNewBoxLeavesTheStoredOnesAndShowsTheRowCursor)
{
    addAppointment({.id = 1, .time = 540});
    sheet->LoadDay();
    // A box typed on the sheet and never saved is always the last one.
    sheet->Apps[2] = AppItem{.AppID = 0, .AppTime = 600, .AppLength = 15, .PatientName = "NEW"};
    // The new box is added by hand, so the count has to be raised with it; DropLastApp works on
    // the box at lAppCount and recognises an unsaved one by its AppID of 0.
    sheet->lAppCount = 2;
    sheet->iFocusApp = 2;
    sheet->DropLastApp();
    EXPECT_EQ(sheet->lAppCount, 1);
    EXPECT_TRUE(sheet->Apps[2].PatientName.isEmpty());
    EXPECT_EQ(sheet->iFocusApp, 0);
    EXPECT_TRUE(sheet->bRowCursor);
    // A stored box is never dropped, nor one of an empty sheet.
    sheet->DropLastApp();
    EXPECT_EQ(sheet->lAppCount, 1);
    sheet->lAppCount = 0;
    sheet->DropLastApp();
    EXPECT_EQ(sheet->lAppCount, 0);
}

TEST_F(DaySheetTest, ANewSheetHoldsNothingAndItsRightGapFollowsItsWidth)
{
    CoolSheet fresh;
    EXPECT_FALSE(fresh.bLoaded);
    EXPECT_EQ(fresh.lAppCount, 0);
    EXPECT_EQ(fresh.lTemplateCount, 0);
    // Qt holds back the resize event of a hidden widget until it is shown, so the sheet must be
    // visible for each new width to take effect.
    fresh.show();
    // The pairs stand on both sides of each step. The gap is 210 twips above 260 pixels, 150 above
    // 140, 60 above 60, and 0 from there down.
    const std::pair<int, long> widths[] = {{261, 210}, {260, 150}, {141, 150}, {140, 60}, {61, 60}, {60, 0}};
    for (const auto& [pixels, gap] : widths) {
        fresh.resize(pixels, 100);
        QCoreApplication::processEvents();
        EXPECT_EQ(fresh.lRightGap, gap) << pixels * 15 << " twips";
    }
    addAppointment({.id = 1});
    EXPECT_FALSE(fresh.bLoaded);
    sheet->LoadDay();
    EXPECT_TRUE(sheet->bLoaded);
}

TEST_F(DaySheetTest, AnEmptyProviderClearsTheBoxesOfTheLoadBefore)
{
    addTemplate(QStringLiteral("(d)"), 0, 480, 1);
    addAppointment({.id = 1, .time = 540});
    sheet->LoadDay();
    ASSERT_EQ(sheet->lAppCount, 1);
    // An empty provider has no boxes, but its load still succeeds: the "(d)" band at 480 is read
    // and the box of the load before is removed.
    sheet->SetDoctorID(QString());
    sheet->LoadDay();
    EXPECT_EQ(sheet->lAppCount, 0);
    EXPECT_EQ(bandStarts(), QList<long>{480});
    EXPECT_TRUE(sheet->bLoaded);
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(DaySheetTest, ADayOfMoreThanThreeHundredShowsTheFirstThreeHundredAndSaysSoOnce)
{
    gMainDb->BeginTrans();
    // Higher numbers start earlier: 301 at 1138 and 1 at 1438. Cutting after 300 boxes in start
    // order therefore drops number 1, not the last one stored.
    for (int id = 1; id <= 301; ++id)
        addAppointment({.id = id, .time = 1439 - id, .length = 1});
    gMainDb->CommitTrans();
    sheet->LoadDay();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().text.startsWith("Error in LoadDay\r\n")) << dialogs->last().text.toStdString();
    // Error 9 is Visual Basic's "Subscript out of range". The load reports it once and still
    // finishes with the boxes that had room.
    EXPECT_EQ(dialogs->last().title, "Error 9");
    EXPECT_EQ(dialogs->last().icon(), vbExclamation);
    ASSERT_EQ(sheet->lAppCount, 300);
    EXPECT_EQ(sheet->Apps[1].AppID, 301);
    EXPECT_EQ(sheet->Apps[300].AppID, 2);
    EXPECT_TRUE(sheet->bLoaded);
}

TEST_F(DaySheetTest, AFailedLoadSaysSoAndLeavesTheSheetAsItWas)
{
    addTemplate(QStringLiteral("A1"), 3, 480, 1);
    addAppointment({.id = 1, .time = 540});
    sheet->LoadDay();
    // Stored after the good load, this box would appear in the sheet if a failing load below
    // replaced the boxes, so loadedIDs must go on giving 1 alone.
    addAppointment({.id = 2, .time = 600});

    sheet->SetsDate(QStringLiteral("not a day"));
    sheet->LoadDay();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "Error in LoadDay\r\nType mismatch");
    EXPECT_EQ(dialogs->last().title, "Error 13");

    // A load that fails half-way leaves the bands and boxes it had.
    dialogs->clear();
    sheet->SetsDate(FormatShortDate(kSheetDay));
    // Both appointments now point to a patient, and the bands are deleted from the database before
    // the patients table is dropped. A load that put its results on the sheet as it went would
    // leave no bands; the 480 still standing shows that it does not.
    exec(QStringLiteral("Update appointments Set PatientID=5"));
    exec(QStringLiteral("Delete From apptemplates"));
    exec(QStringLiteral("Drop Table patients"));
    sheet->LoadDay();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().text.startsWith("Error in LoadDay\r\n")) << dialogs->last().text.toStdString();
    EXPECT_TRUE(dialogs->last().title.startsWith("Error 3")) << dialogs->last().title.toStdString();
    EXPECT_EQ(loadedIDs(), QList<long>{1});
    EXPECT_EQ(bandStarts(), QList<long>{480});

    // So does a grid the book has not set yet.
    dialogs->clear();
    // With no slots in an hour the load stops at Error 11, "Division by zero". The patients table
    // is still gone, so this number also shows that the grid is worked out before the patients are
    // read.
    gSlotsPerHour = 0;
    sheet->LoadDay();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, "Error 11");
    EXPECT_EQ(loadedIDs(), QList<long>{1});
}
