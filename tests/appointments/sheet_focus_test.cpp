// The day sheet's keyboard focus: the box or row cursor SetFocus2 lands on,
// the scrolling a focused box asks for, leaving and entering the sheet (its
// own edit boxes count as the sheet), the focus kept across a reload, and
// the parts of the sheet a focus change draws again.
#include "appointments/controls/CoolSheet.h"
#include "core/Conversions.h"
#include "core/WindowLook.h"
#include "tests/appointments/AppointmentsDbFixture.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QRegion>
#include <optional>

namespace {

// The regions the sheet paints.
class PaintRecorder : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion painted;
};

class SheetFocusTest : public AppointmentsDbTest {
protected:
    void SetUp() override
    {
        AppointmentsDbTest::SetUp();
        ResetColorScheme();
        // The host shows 8:00 to 18:00.
        gFirstVisibleMinute = 480;
        gLastVisibleMinute = 1080;
        gVisibleHours = 10;
        host = std::make_unique<QWidget>();
        host->resize(420, 1640);
        sheet = new CoolSheet(host.get(), QStringLiteral("fraApp"));
        sheet->setGeometry(0, 0, 300, 24 * 4 * 17);
        sheet->SetDoctorID(QStringLiteral("A1"));
        sheet->SetsDate(FormatShortDate(kSheetDay));
        // Stands for the sheet's own edit boxes, far below every box.
        ownEdit = new QLineEdit(sheet);
        ownEdit->setGeometry(0, 1500, 100, 20);
        outside = new QLineEdit(host.get());
        outside->setGeometry(310, 0, 100, 20);
        host->show();
        QApplication::setActiveWindow(host.get());
        outside->setFocus();
        QCoreApplication::processEvents();
        QObject::connect(sheet, &CoolSheet::ScrollTo, sheet, [this](long& hour) { scrolls.push_back(hour); });
        sheet->installEventFilter(&recorder);
    }
    void TearDown() override
    {
        host.reset();
        gFirstVisibleMinute = 0;
        gLastVisibleMinute = 1440;
        gVisibleHours = 24;
        AppointmentsDbTest::TearDown();
    }

    void load(const std::vector<AppRow>& rows)
    {
        exec(QStringLiteral("Delete From appointments"));
        for (const AppRow& row : rows)
            addAppointment(row);
        sheet->LoadDay();
        QCoreApplication::processEvents();
    }
    long focusedID() const
    {
        const int i = sheet->iFocusApp;
        return i >= 1 && i <= sheet->lAppCount ? sheet->Apps[size_t(i)].AppID : 0;
    }
    long indexOf(long appID) const
    {
        for (long i = 1; i <= sheet->lAppCount; ++i)
            if (sheet->Apps[size_t(i)].AppID == appID)
                return i;
        return 0;
    }
    // What the sheet paints from now on.
    void startRecording()
    {
        QCoreApplication::processEvents();
        recorder.painted = QRegion();
    }
    QColor pixel(int x, int y) const { return sheet->grab().toImage().pixelColor(x, y); }

    std::unique_ptr<QWidget> host;
    CoolSheet* sheet = nullptr;
    QLineEdit* ownEdit = nullptr;
    QLineEdit* outside = nullptr;
    std::vector<long> scrolls;
    PaintRecorder recorder;
};

}  // namespace

TEST_F(SheetFocusTest, SetFocus2TakesTheFirstBoxComingFromTheLeftTheLastFromTheRightElseTheCursor)
{
    // 9:00 to 10:00 and 9:15 to 9:45 share the 9:15 row; 10:00 has a box of its own.
    load({{.id = 1, .time = 540, .length = 60}, {.id = 2, .time = 555, .length = 30}, {.id = 3, .time = 600}});
    struct Case {
        long row;
        bool backwards;
        long focused;  // 0: the row cursor
        long focusRow;
    };
    const Case cases[] = {
        {37, false, 1, 36}, {37, true, 2, 37}, {36, true, 1, 36}, {40, false, 3, 40}, {48, false, 0, 48},
    };
    for (const bool fromOutside : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "row " << c.row << (c.backwards ? " from the right" : " from the left")
                                            << (fromOutside ? ", from another control" : ", within the sheet"));
            if (fromOutside)
                outside->setFocus();
            scrolls.clear();
            sheet->SetFocus2(c.row, c.backwards);
            EXPECT_EQ(QApplication::focusWidget(), sheet);
            EXPECT_TRUE(sheet->bHasFocus);
            EXPECT_EQ(focusedID(), c.focused);
            EXPECT_EQ(sheet->bRowCursor, c.focused == 0);
            // GetFocus gives the start row of a focused box.
            EXPECT_EQ(sheet->GetFocus(), c.focusRow);
            EXPECT_TRUE(scrolls.empty());
        }
    }
}

TEST_F(SheetFocusTest, AFocusedBoxEndingAtTheLastVisibleMinuteOrStartingBeforeTheFirstIsScrolledTo)
{
    struct Case {
        long time, length;
        std::optional<long> scroll;
    };
    // In view: 8:00 to 18:00, ten hours.
    const Case cases[] = {
        {1020, 60, 8}, {1020, 59, std::nullopt}, {1050, 45, 9}, {450, 30, 7}, {480, 15, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " for " << c.length);
        load({{.id = 1, .time = qlonglong(c.time), .length = qlonglong(c.length)}});
        outside->setFocus();
        scrolls.clear();
        sheet->SetFocus2(c.time / 15, false);
        ASSERT_EQ(focusedID(), 1);
        if (c.scroll)
            EXPECT_EQ(scrolls, std::vector<long>{*c.scroll});
        else
            EXPECT_TRUE(scrolls.empty());
    }
}

TEST_F(SheetFocusTest, TheRowCursorIsScrolledIntoViewOnlyWhenTheMoveAsksForIt)
{
    load({});
    sheet->SetFocus2(80, false);
    EXPECT_TRUE(sheet->bRowCursor);
    EXPECT_TRUE(scrolls.empty());
    struct Case {
        long row;
        std::optional<long> scroll;
    };
    // Row 80 is 20:00, past the view: it becomes the last hour shown.
    const Case cases[] = {{80, 11}, {72, 9}, {71, std::nullopt}, {32, std::nullopt}, {20, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        scrolls.clear();
        sheet->lFocusRow = c.row;
        sheet->FocusRow(true, false, 0, false);
        EXPECT_TRUE(sheet->bRowCursor);
        EXPECT_EQ(sheet->GetFocus(), c.row);
        if (c.scroll)
            EXPECT_EQ(scrolls, std::vector<long>{*c.scroll});
        else
            EXPECT_TRUE(scrolls.empty());
    }
}

TEST_F(SheetFocusTest, LeavingAndEnteringTheSheetKeepsItsBoxWhileItsOwnEditBoxesStayWithin)
{
    load({{.id = 1, .time = 540, .length = 30}, {.id = 2, .time = 600}});
    sheet->SetFocus2(36, false);
    ASSERT_EQ(focusedID(), 1);
    const QRect box = sheet->AppRect(1);
    const QColor select = VbColorToQColor(gSheetColors[1]);
    const QColor own = VbColorToQColor(sheet->Apps[1].Color);
    EXPECT_EQ(pixel(box.left() + 3, box.bottom() - 3), select);

    // Into the sheet's own edit box: still the sheet's focus, nothing redrawn.
    startRecording();
    ownEdit->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet->bHasFocus);
    EXPECT_EQ(focusedID(), 1);
    EXPECT_FALSE(recorder.painted.intersects(box));

    // Out of the sheet: only the box is drawn, in its own colour; it stays noted.
    startRecording();
    outside->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet->bHasFocus);
    EXPECT_EQ(sheet->iFocusApp, 1);
    // (The edit box left draws itself, over the sheet.)
    EXPECT_EQ(recorder.painted - ownEdit->geometry(), QRegion(box));
    EXPECT_EQ(pixel(box.left() + 3, box.bottom() - 3), own);

    // The host has scrolled meanwhile; coming back brings the box back into view.
    gFirstVisibleMinute = 780;
    gLastVisibleMinute = 1380;
    scrolls.clear();
    sheet->setFocus();
    EXPECT_TRUE(sheet->bHasFocus);
    EXPECT_EQ(focusedID(), 1);
    EXPECT_EQ(scrolls, std::vector<long>{9});
    EXPECT_EQ(pixel(box.left() + 3, box.bottom() - 3), select);

    // The row cursor goes with the focus and comes back on its row.
    sheet->SetFocus2(48, false);
    ASSERT_TRUE(sheet->bRowCursor);
    outside->setFocus();
    EXPECT_FALSE(sheet->bRowCursor);
    EXPECT_EQ(sheet->iFocusApp, 0);
    sheet->setFocus();
    EXPECT_TRUE(sheet->bRowCursor);
    EXPECT_EQ(sheet->GetFocus(), 48);
    EXPECT_EQ(pixel(10, 48 * 17 + 5), select);
}

TEST_F(SheetFocusTest, WithTheFocusAReloadWithoutTheNotedBoxFocusesTheBoxOnTheFocusRowOrShowsTheCursor)
{
    struct Case {
        const char* name;
        long other, otherLength;
        long gotoID;
        long focused;
        long focusRow;
    };
    const Case cases[] = {
        {"a box over the row", 590, 30, 0, 2, 39},
        {"a box over the row, the one asked for gone too", 590, 30, 77, 2, 39},
        {"nothing on the row", 700, 15, 0, 0, 40},
        {"nothing on the row, the one asked for gone too", 700, 15, 77, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load({{.id = 1, .time = 600}, {.id = 2, .time = qlonglong(c.other), .length = qlonglong(c.otherLength)}});
        // From the right: the last box on the row, the one at 10:00.
        sheet->SetFocus2(40, true);
        ASSERT_EQ(focusedID(), 1);
        exec(QStringLiteral("Delete From appointments Where AppID=1"));
        sheet->LoadDay(c.gotoID);
        EXPECT_EQ(focusedID(), c.focused);
        EXPECT_EQ(sheet->bRowCursor, c.focused == 0);
        EXPECT_EQ(sheet->GetFocus(), c.focusRow);
    }
}

// Left on an empty row, the sheet is reloaded meanwhile with a box there:
// entering it again focuses that box rather than covering its first line
// with the row cursor.
TEST_F(SheetFocusTest, EnteringOnARowABoxCameToMeanwhileFocusesTheBox)
{
    load({{.id = 1, .time = 540}});
    sheet->SetFocus2(48, false);
    ASSERT_TRUE(sheet->bRowCursor);
    outside->setFocus();
    addAppointment({.id = 2, .time = 720, .length = 30});
    sheet->LoadDay(-1);
    sheet->setFocus();
    EXPECT_EQ(focusedID(), 2);
    EXPECT_FALSE(sheet->bRowCursor);
    EXPECT_EQ(sheet->GetFocus(), 48);
    // The row cursor still comes back where no box is.
    sheet->SetFocus2(52, false);
    outside->setFocus();
    sheet->setFocus();
    EXPECT_TRUE(sheet->bRowCursor);
    EXPECT_EQ(sheet->iFocusApp, 0);
}

TEST_F(SheetFocusTest, AFocusChangeDrawsOnlyTheBoxesConcernedAndTheCursorRow)
{
    load({{.id = 1, .time = 540, .length = 30}, {.id = 2, .time = 660, .length = 30}, {.id = 3, .time = 900}});
    sheet->SetFocus2(36, false);
    auto bar = [&](long row) {
        const long keep = sheet->lFocusRow;
        sheet->lFocusRow = row;
        const QRect r = sheet->FocusBarRect();
        sheet->lFocusRow = keep;
        return r;
    };
    struct Step {
        const char* name;
        long row;
        QRegion drawn;
    };
    const Step steps[] = {
        {"box to box", 44, QRegion(sheet->AppRect(indexOf(1))) + sheet->AppRect(indexOf(2))},
        {"box to cursor", 50, QRegion(sheet->AppRect(indexOf(2))) + bar(50)},
        {"cursor to cursor", 52, QRegion(bar(50)) + bar(52)},
        {"cursor to box", 60, QRegion(bar(52)) + sheet->AppRect(indexOf(3))},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        startRecording();
        sheet->SetFocus2(s.row, false);
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder.painted, s.drawn);
    }
}
