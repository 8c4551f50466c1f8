// Dragging appointments on the daily page: a move within a column and to
// another provider, the length drag with its frame, the refusal of the
// requisition program's appointments, the drag controller's enter, over,
// leave and drop, and the HL7 records a move sends.
#include "appointments/controls/SheetBooking.h"
#include "appointments/controls/SheetMetrics.h"
#include "core/modFiles.h"
#include "patients/PatientSave.h"
#include "tests/appointments/AppBookFixture.h"
#include "tests/support/ErrorRecorder.h"

#include <QFile>

// Opens the whole book with two provider columns and drags between them. A drag is started by
// mouse events on a sheet and continued through SheetDrag::Current(), which exists from the start
// of the drag until it is dropped or abandoned.
class SheetDragTest : public AppBookTest {
protected:
    void SetUp() override
    {
        AppBookTest::SetUp();
        // Set before any test opens the book, so that A1 is column 0 and B2 is column 1.
        gLastDoctorApp = QStringLiteral("A1,B2");
    }
    // The book open on the day, scrolled to 9:00.
    frmAppBook& openAtNine()
    {
        frmAppBook& book = open();
        book.vsDaily->setValue(9);
        return book;
    }
    // The screen point of sheet twips (x, y).
    static QPoint at(const CoolSheet& sheet, double x, double y)
    {
        // The drag controller works in screen points, since a drag can pass from one sheet to
        // another, while the tests count in sheet twips.
        return sheet.mapToGlobal(QPoint(TwipsToPixels(x), TwipsToPixels(y)));
    }
    // Grabs box appID of column `from` by its left strip and moves past the threshold.
    static void grab(frmAppBook& book, int from, long appID)
    {
        CoolSheet& sheet = book.fraApp[from];
        // Boxes are numbered from 1, so the loop includes lAppCount.
        for (long i = 1; i <= sheet.lAppCount; ++i) {
            const AppItem& app = sheet.Apps[size_t(i)];
            if (app.AppID != appID)
                continue;
            // The press is 30 twips inside the box's upper left corner, and the second event moves
            // 120 twips down. The press alone would leave the move unstarted.
            sheet.UserControl_MouseDown(vbLeftButton, 0, float(app.Left + 30), float(app.Top + 30));
            sheet.UserControl_MouseMove(vbLeftButton, 0, float(app.Left + 30), float(app.Top + 30 + 120));
            return;
        }
        // Marks the test as failed without stopping it, so a caller that needs the drag checks
        // Current() itself.
        ADD_FAILURE() << "no box " << appID;
    }
    static QString stored(long appID)
    {
        return scalar(QStringLiteral("Select DoctorID & ' ' & AppTime & ' ' & AppLength From appointments "
                                     "Where AppID=%1").arg(appID)).toString();
    }
    void listInStage(long appID)
    {
        if (!gMainDb->TableExists(QStringLiteral("RealReqStage")))
            exec(QStringLiteral("Create Table RealReqStage (ApptID Text(20), SiteID Text(10))"));
        exec(QStringLiteral("Insert Into RealReqStage (ApptID, SiteID) Values (?, 'S1')"), {QString::number(appID)});
    }
};

// A drop takes the start of the row under the pointer, wherever in the row it falls: y = 40 * 255
// + 200 and 40 * 255 + 5 both give 40 * 15 = 600. The cases build on each other, so the fourth
// drops the box on the row where the third left it.
TEST_F(SheetDragTest, MovesWithinAColumnAndToAnotherProvider)
{
    addAppointment({.id = 1, .doctor = QStringLiteral("A1"), .date = kToday, .time = 570, .length = 30,
                    .name = QStringLiteral("Ray")});
    frmAppBook& book = openAtNine();
    ASSERT_TRUE(book.fraApp[0].isVisible());
    const struct {
        const char* name;
        int to;         // column dropped on
        double y;       // twips within it
        QString after;  // DoctorID, AppTime, AppLength
        bool sourceReloaded;
    } cases[] = {
        {"its own row", 0, 38 * 255 + 10, "A1 570 30", false},
        {"the lower half of its own row", 0, 38 * 255 + 240, "A1 570 30", false},
        {"two rows lower", 0, 40 * 255 + 200, "A1 600 30", false},
        {"the upper half of that row", 0, 40 * 255 + 5, "A1 600 30", false},
        {"another provider", 1, 36 * 255 + 100, "B2 540 30", true},
    };
    for (const auto& c : cases) {
        // The box may have changed provider in an earlier case, so its column is looked up from
        // the stored DoctorID.
        const int from = columns(book).indexOf(stored(1).section(' ', 0, 0));
        grab(book, from, 1);
        ASSERT_NE(SheetDrag::Current(), nullptr) << c.name;
        EXPECT_EQ(gDragSourceIndex, from) << c.name;
        // Marked after the grab and before the drop, so a mark that is missing afterwards was
        // removed by the drop.
        markBoxes(book);
        SheetDrag::Current()->DropAt(at(book.fraApp[c.to], 600, c.y));
        EXPECT_EQ(SheetDrag::Current(), nullptr) << c.name;
        EXPECT_EQ(stored(1), c.after) << c.name;
        // With two columns the one not dropped on is 1 minus the target.
        const int other = 1 - c.to;
        bool otherReloaded = true;
        for (long i = 1; i <= book.fraApp[other].lAppCount; ++i)
            otherReloaded = otherReloaded && book.fraApp[other].Apps[size_t(i)].NoteLine != "unreloaded";
        // A column without boxes has no mark to read, so the comparison is made only where boxes
        // are left.
        if (book.fraApp[other].lAppCount > 0) {
            EXPECT_EQ(otherReloaded, c.sourceReloaded) << c.name;
        }
    }
    // The moved box is focused where it landed.
    EXPECT_EQ(book.fraApp[1].Apps[size_t(book.fraApp[1].iFocusApp)].AppID, 1);
    EXPECT_TRUE(dialogs->asked().empty());
}

// Row 94 starts at 94 * 15 = 1410 minutes. Sixty minutes would end at 1470, past the 1440 of a
// day, and are refused without a message; thirty end at 1440 exactly and are allowed.
TEST_F(SheetDragTest, AMoveThatWouldRunPastMidnightIsRefused)
{
    addAppointment({.id = 1, .date = kToday, .time = 540, .length = 60, .name = QStringLiteral("Long")});
    addAppointment({.id = 2, .date = kToday, .time = 600, .length = 30, .name = QStringLiteral("Short")});
    frmAppBook& book = openAtNine();
    CoolSheet& sheet = book.fraApp[0];
    for (long id : {1L, 2L}) {
        // The drop handler learns what is dragged from these globals, so the test fills them
        // itself and needs no mouse.
        gDragAppID = id;
        gDragAppTime = id == 1 ? 540 : 600;
        gDragDoctorID = sheet.DoctorID();
        gDragDate = sheet.sDate();
        sheet.UserControl_DragDrop(book.lblDrag, 300, 94 * 255 + 10);  // 23:30
    }
    EXPECT_EQ(stored(1), QStringLiteral("A1 540 60"));
    EXPECT_EQ(stored(2), QStringLiteral("A1 1410 30"));  // ends at midnight exactly
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(SheetDragTest, AFailedMoveIsReportedAndReloadsNothing)
{
    addAppointment({.id = 1, .date = kToday, .time = 570, .length = 30, .name = QStringLiteral("Ray")});
    frmAppBook& book = openAtNine();
    grab(book, 0, 1);
    markBoxes(book);
    // The name is read while the database is open, as it is needed to open the same file again
    // read-only. This happens after the grab, so the drag starts normally and only the update of
    // the drop fails.
    const QString file = gMainDb->Name();
    gMainDb->Close();
    gOpenedDb = dao::Database::Open(file, false, true);
    gMainDb = gOpenedDb;
    ErrorRecorder errors;
    SheetDrag::Current()->DropAt(at(book.fraApp[1], 600, 40 * 255));
    ASSERT_EQ(errors.reports.size(), 1u);
    // The boxes keep their marks, so a failed move leaves both columns as they were on the screen.
    EXPECT_FALSE(reloaded(book));
    EXPECT_EQ(stored(1), QStringLiteral("A1 570 30"));
}

TEST_F(SheetDragTest, AReleaseBesideEverySheetOrEscAbandonsTheMove)
{
    addAppointment({.id = 1, .date = kToday, .time = 570, .length = 30, .name = QStringLiteral("Ray")});
    frmAppBook& book = openAtNine();
    grab(book, 0, 1);
    // The close button lies on the book but on no sheet, so the release finds no column to drop
    // on.
    SheetDrag::Current()->DropAt(book.cmdClose->mapToGlobal(QPoint(2, 2)));
    EXPECT_EQ(stored(1), QStringLiteral("A1 570 30"));
    grab(book, 0, 1);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the sheet where the drag began. It must end the drag by itself, without any
    // release.
    QApplication::sendEvent(&book.fraApp[0], &esc);
    EXPECT_EQ(SheetDrag::Current(), nullptr);
    EXPECT_EQ(stored(1), QStringLiteral("A1 570 30"));
}

// The drag controller takes the release that ends a move, and the box stays
// focused: a later press in its middle starts no move of its own.
TEST_F(SheetDragTest, AfterAMoveAPressInTheBoxsMiddleMovesNothing)
{
    addAppointment({.id = 1, .date = kToday, .time = 570, .length = 30, .name = QStringLiteral("Ray")});
    frmAppBook& book = openAtNine();
    CoolSheet& sheet = book.fraApp[0];
    // The three ways a move can end: on a sheet, beside every sheet, or by Esc. What follows has
    // to be the same after each of them.
    const struct {
        const char* name;
        std::function<void()> end;
        QString after;
    } cases[] = {
        {"dropped two rows lower", [&] { SheetDrag::Current()->DropAt(at(sheet, 600, 40 * 255 + 100)); },
         "A1 600 30"},
        {"dropped beside every sheet", [&] { SheetDrag::Current()->DropAt(book.cmdClose->mapToGlobal(QPoint(2, 2))); },
         "A1 570 30"},
        {"Esc",
         [&] {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&sheet, &esc);
         },
         "A1 570 30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case moves the box to 600, so the time is set back. The statement changes only
        // the table, and LoadDay brings the box in line with it.
        exec(QStringLiteral("Update appointments Set AppTime=570 Where AppID=1"));
        sheet.LoadDay();
        grab(book, 0, 1);
        ASSERT_NE(SheetDrag::Current(), nullptr);
        c.end();
        ASSERT_EQ(SheetDrag::Current(), nullptr);
        ASSERT_EQ(stored(1), c.after);
        ASSERT_EQ(sheet.Apps[size_t(sheet.iFocusApp)].AppID, 1);
        // A copy, so the point stays the same whatever the sheet does to its boxes afterwards.
        const AppItem box = sheet.Apps[size_t(sheet.iFocusApp)];
        // The middle of the box is away from the left strip that starts a move and from the lower
        // edge that starts a length drag.
        const float x = float(box.Left + box.Width / 2), y = float(box.Top + box.Height / 2);
        sheet.UserControl_MouseDown(vbLeftButton, 0, x, y);
        // 600 twips are five times the distance that grab() needs, so a wrongly started move would
        // certainly show.
        sheet.UserControl_MouseMove(vbLeftButton, 0, x, y + 600);
        EXPECT_EQ(SheetDrag::Current(), nullptr);
        // Should a move have started after all, it is dropped at row 44, which is 11:00. The
        // stored row then shows the damage, and no drag is left over for the next case.
        if (SheetDrag* drag = SheetDrag::Current())
            drag->DropAt(at(sheet, 600, 44 * 255 + 100));
        sheet.UserControl_MouseUp(vbLeftButton, 0, x, y + 600);
        EXPECT_EQ(stored(1), c.after);
    }
    EXPECT_TRUE(dialogs->asked().empty());
}

// The box at 600 for 30 minutes covers rows 40 and 41. The new length counts the rows from the
// first to the one under the pointer: row 43 gives (43 - 40 + 1) * 15 = 60. A pointer above the
// first row gives no valid length, and the old one stays.
TEST_F(SheetDragTest, TheLengthFrameFollowsRowByRowAndTheDropSetsTheLength)
{
    addAppointment({.id = 1, .date = kToday, .time = 600, .length = 30, .name = QStringLiteral("Ray")});
    frmAppBook& book = openAtNine();
    CoolSheet& sheet = book.fraApp[0];
    const struct {
        const char* name;
        long endRow;  // the row the pointer ends in
        long length;
    } cases[] = {
        {"above its first row", 39, 30},
        {"in the row it ends in now", 41, 30},
        {"in its first row", 40, 15},
        {"three rows lower", 43, 60},
    };
    for (const auto& c : cases) {
        exec(QStringLiteral("Update appointments Set AppLength=30 Where AppID=1"));
        sheet.LoadDay();
        const AppItem box = sheet.Apps[1];
        // The press is 100 twips inside the lower right corner. Unlike a move, the length drag is
        // there at once, without any pointer travel.
        sheet.UserControl_MouseDown(vbLeftButton, 0, float(box.Left + box.Width - 100), float(box.Top + box.Height - 100));
        SheetDrag* drag = SheetDrag::Current();
        ASSERT_NE(drag, nullptr) << c.name;
        // Row 41 is visited first in every case, so the frame is known to stand at 41 * 15 = 615
        // before it has to follow the pointer.
        drag->MoveTo(at(sheet, 600, 41 * 255 + 100));
        EXPECT_TRUE(sheet.bSizeFrameShown) << c.name;
        EXPECT_EQ(sheet.lSizeFrameMinute, 615) << c.name;
        drag->MoveTo(at(sheet, 600, c.endRow * 255 + 100));
        EXPECT_EQ(sheet.lSizeFrameMinute, c.endRow * 15) << c.name;
        // Over another column the frame leaves this one and shows there.
        drag->MoveTo(at(book.fraApp[1], 600, c.endRow * 255 + 100));
        EXPECT_FALSE(sheet.bSizeFrameShown) << c.name;
        EXPECT_TRUE(book.fraApp[1].bSizeFrameShown) << c.name;
        drag->MoveTo(at(sheet, 600, c.endRow * 255 + 100));
        EXPECT_FALSE(book.fraApp[1].bSizeFrameShown) << c.name;
        EXPECT_TRUE(sheet.bSizeFrameShown) << c.name;
        // The frame is in pixels, where a row of 255 twips is 17 high. Its top stays at 40 * 17 =
        // 680. For row 39 the bottom is 680 as well, so the frame shrinks to a line and does not
        // turn over.
        const QRect frame = sheet.SizeFrameRect();
        EXPECT_EQ(frame.top(), 40 * 17) << c.name;
        EXPECT_EQ(frame.bottom(), (c.endRow + 1) * 17) << c.name;
        drag->DropAt(at(sheet, 600, c.endRow * 255 + 100));
        EXPECT_FALSE(sheet.bSizeFrameShown) << c.name;
        EXPECT_EQ(stored(1), QStringLiteral("A1 600 %1").arg(c.length)) << c.name;
    }
}

// The only cue of a move while the pointer travels is the pointer itself: the
// book's drag icon from the press to the drop, or to Esc; a length drag has
// its frame and keeps the pointer.
TEST_F(SheetDragTest, AMoveShowsTheDragIconUntilItEnds)
{
    addAppointment({.id = 1, .date = kToday, .time = 600, .length = 30, .name = QStringLiteral("Ray")});
    frmAppBook& book = openAtNine();
    CoolSheet& sheet = book.fraApp[0];
    // The cursors are compared by their pictures, because the cursor shown is reached only through
    // the application.
    const QImage icon = MoveDragIcon().pixmap().toImage();
    ASSERT_FALSE(icon.isNull());
    for (const bool dropped : {true, false}) {
        SCOPED_TRACE(dropped ? "dropped" : "Esc");
        // The override cursor belongs to the whole application, so one left behind by the round
        // before would be found here.
        ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
        grab(book, 0, 1);
        ASSERT_NE(SheetDrag::Current(), nullptr);
        const QCursor* shown = QGuiApplication::overrideCursor();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->pixmap().toImage(), icon);
        SheetDrag::Current()->MoveTo(at(book.fraApp[1], 600, 44 * 255));
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        if (dropped) {
            // Row 40 is the box's own row, so the drop changes no time and the second round starts
            // from the same place.
            SheetDrag::Current()->DropAt(at(sheet, 600, 40 * 255 + 10));
        } else {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&sheet, &esc);
        }
        EXPECT_EQ(SheetDrag::Current(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    const AppItem box = sheet.Apps[1];
    sheet.UserControl_MouseDown(vbLeftButton, 0, float(box.Left + box.Width - 100), float(box.Top + box.Height - 100));
    ASSERT_NE(SheetDrag::Current(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Ends the length drag without storing anything, so it does not reach into the next test.
    SheetDrag::Current()->Abandon();
}

// Both kinds of drag can be started on a listed appointment, but neither may change the row. Each
// attempt gives one message and one log line, so two of each are expected.
TEST_F(SheetDragTest, TheRequisitionProgramsAppointmentsNeitherMoveNorChangeTheirLength)
{
    addAppointment({.id = 1, .date = kToday, .time = 600, .length = 30, .name = QStringLiteral("Ray")});
    listInStage(1);
    frmAppBook& book = openAtNine();
    CoolSheet& sheet = book.fraApp[0];
    grab(book, 0, 1);
    SheetDrag::Current()->DropAt(at(sheet, 600, 44 * 255));
    const AppItem box = sheet.Apps[1];
    sheet.UserControl_MouseDown(vbLeftButton, 0, float(box.Left + box.Width - 100), float(box.Top + box.Height - 100));
    // Row 46 would make the length (46 - 40 + 1) * 15 = 105 minutes if it were accepted.
    SheetDrag::Current()->DropAt(at(sheet, 600, 46 * 255));
    EXPECT_EQ(stored(1), QStringLiteral("A1 600 30"));
    EXPECT_EQ(dialogs->messages(),
              QStringList(2, QStringLiteral("Unauthorized Access, Appointments made in Ostraval are read only.")));
    // Every line ends with a line break, which leaves an empty piece after the last one; it is
    // skipped so that the count is the number of attempts.
    const QStringList lines = QString::fromLatin1(readFile(path(QStringLiteral("CancelLog.txt"))))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith(GetNetworkUserName() + QStringLiteral(" tried to change App ID 1\"")));
}

TEST(MoveHL7Test, TheOldPlaceCarriesDeletedAndTheNewOneItsStatusEachWithItsProvider)
{
    EXPECT_EQ(MoveStatusWord(8), QStringLiteral("Rescheduled"));
    EXPECT_EQ(MoveStatusWord(9), QStringLiteral("Requistion"));
    EXPECT_EQ(MoveStatusWord(0), QStringLiteral("(None)"));
    // A status beyond the known words gives an empty string, not the "(None)" of status 0.
    EXPECT_EQ(MoveStatusWord(10), QString());
}

TEST_F(SheetDragTest, TheMoveRecordsAsGoldenStrings)
{
    // The two providers get different codes in every field, so the expected strings show whose
    // codes went into which record.
    exec(QStringLiteral("Update doctors Set FacilityNum='1111', SpecCode='00', GroupNum='GA' Where DoctorID='A1'"));
    exec(QStringLiteral("Update doctors Set FacilityNum='2222', SpecCode='03', GroupNum='GB' Where DoctorID='B2'"));
    addPatient(42, QStringLiteral("Ann"), QStringLiteral("Lee"));
    const QDateTime now(kToday, QTime(10, 4, 5));
    AppointmentRecord row{.AppID = 9, .DoctorID = "A1", .PatientID = 42, .PatientName = "Ann Lee",
                          .PatientPhone = "555-0142", .AppDate = kToday, .AppTime = 570, .AppLength = 30,
                          .SlotType = 0, .Notes = "bp", .Status = 8, .ServiceCode = "A007", .DiagCode = "401"};
    // One row gives two records: the first describes the old place from the row itself, the second
    // the new provider, day and time passed in. Length, notes and codes are the same in both.
    const auto [old, moved] = MovedAppointmentHL7(*gMainDb, row, "B2", kToday.addDays(1), 600, now);
    EXPECT_EQ(old.PatientFields, QStringLiteral("!Ann!Lee!Ann Lee!!!!!!!555-0142!!!!!!!"));
    // The status number stays 8 in both event fields. Only the word in the order fields tells the
    // old place, Deleted, from the new one, Rescheduled.
    EXPECT_EQ(old.EventFields, QStringLiteral("20240115000000.0000-0930!30!8!"));
    EXPECT_EQ(old.OrderFields, QStringLiteral("9!A1!0!bp!1111!00!GA!Deleted!A007!401!"));
    EXPECT_EQ(moved.PatientFields, old.PatientFields);
    // The new day is one later, and 600 minutes are written as 1000.
    EXPECT_EQ(moved.EventFields, QStringLiteral("20240116000000.0000-1000!30!8!"));
    EXPECT_EQ(moved.OrderFields, QStringLiteral("9!B2!0!bp!2222!03!GB!Rescheduled!A007!401!"));
    EXPECT_EQ(moved.TimeStamp, HL7TimeStamp(now));
    // Booked by name only: empty names, the booked one kept.
    row.PatientID = 0;
    row.PatientName = "Walk In";
    const auto named = MovedAppointmentHL7(*gMainDb, row, "A1", kToday, 600, now);
    // With PatientID 0 the first and last name fields stay empty but keep their places, while the
    // booked name and the phone still come from the row.
    EXPECT_EQ(named.first.PatientFields, QStringLiteral("!!!Walk In!!!!!!!555-0142!!!!!!!"));
}
