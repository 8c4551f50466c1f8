// The day sheet's guarded database access: the count waits out another
// workstation's lock (two seconds a try, three tries), and the statement
// runner tells a duplicate key from the failures it shows.
#include "tests/appointments/DaySheetFixture.h"

#include "platform/db/DbInternal.h"

#include <QCursor>
#include <QGuiApplication>
#include <sqlite3.h>

namespace {

const QString kUnreadable = QStringLiteral("The appointments of this day could not be read. Please try again.");

}  // namespace

class SheetLockTest : public DaySheetTest {
protected:
    void SetUp() override
    {
        DaySheetTest::SetUp();
        addTemplate(QStringLiteral("A1"), 3, 480, 1);
        addAppointment({.id = 1, .time = 540});
        sheet->LoadDay();
        ASSERT_EQ(sheet->lAppCount, 1);
        addAppointment({.id = 2, .time = 600});
        // No wait of the engine's own: each try meets the lock at once.
        gMainDb->SetBusyTimeout(0);
    }
    void TearDown() override
    {
        release.reset();
        locker.reset();
        DaySheetTest::TearDown();
    }

    // Another workstation in the middle of a write holds the whole file
    // until it closes.
    void lock()
    {
        locker = dao::Database::Open(gMainDb->Name());
        ASSERT_EQ(sqlite3_exec(locker->impl()->db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // It lets go after ms, recording the pointer shown meanwhile.
    void unlockAfter(int ms)
    {
        release = std::make_unique<ClockTimer>();
        release->setInterval(ms);
        QObject::connect(release.get(), &ClockTimer::timeout, [this] {
            release->setEnabled(false);
            const QCursor* shown = QGuiApplication::overrideCursor();
            cursorDuringWait = shown ? shown->shape() : Qt::ArrowCursor;
            locker->Close();
        });
        release->setEnabled(true);
    }

    std::shared_ptr<dao::Database> locker;
    std::unique_ptr<ClockTimer> release;
    Qt::CursorShape cursorDuringWait = Qt::ArrowCursor;
};

TEST_F(SheetLockTest, OneLockedCountWaitsTwoSecondsWithTheHourglassThenLoads)
{
    lock();
    unlockAfter(500);
    const qint64 before = clock().tickMs();
    sheet->LoadDay();
    EXPECT_EQ(clock().tickMs() - before, 2000);
    EXPECT_EQ(cursorDuringWait, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(loadedIDs(), (QList<long>{1, 2}));
    EXPECT_EQ(sheet->lCountedApps, 2);
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(SheetLockTest, ThreeLockedCountsClearTheSheetAndSaySoOnce)
{
    lock();
    const qint64 before = clock().tickMs();
    sheet->LoadDay();
    EXPECT_EQ(clock().tickMs() - before, 6000);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(dialogs->messages(), QStringList{kUnreadable});
    EXPECT_EQ(dialogs->last().icon(), vbExclamation);
    // Nothing of the day before stays under the new date.
    EXPECT_EQ(sheet->lAppCount, 0);
    EXPECT_EQ(sheet->lTemplateCount, 0);
    // The count's last value stands after every failure.
    EXPECT_EQ(sheet->lCountedApps, 1);
}

TEST_F(SheetLockTest, ACountFailingOtherwiseIsTriedThreeTimesWithoutAWait)
{
    exec(QStringLiteral("Drop Table appointments"));
    const qint64 before = clock().tickMs();
    EXPECT_FALSE(sheet->CountAppointments(QStringLiteral("Where DoctorID=?"), {QStringLiteral("A1")}));
    EXPECT_TRUE(dialogs->asked().empty());
    sheet->LoadDay();
    EXPECT_EQ(clock().tickMs(), before);
    EXPECT_EQ(dialogs->messages(), QStringList{kUnreadable});
    EXPECT_EQ(sheet->lAppCount, 0);
}

TEST_F(DaySheetTest, TheStatementRunnerIsSilentOnlyOnADuplicateKey)
{
    const QString insert = QStringLiteral("Insert Into appointments (AppID, DoctorID, PatientName) Values (?, ?, ?)");
    EXPECT_TRUE(sheet->ExecuteSheetSql(insert, {7, QStringLiteral("A1"), QStringLiteral("Ann")}));
    EXPECT_TRUE(sheet->ExecuteSheetSql(QStringLiteral("Update appointments Set Status=3 Where AppID=7")));
    EXPECT_EQ(scalar(QStringLiteral("Select Status From appointments Where AppID=7")).toInt(), 3);

    EXPECT_FALSE(sheet->ExecuteSheetSql(insert, {7, QStringLiteral("B2"), QStringLiteral("Bo")}));
    EXPECT_TRUE(dialogs->asked().empty());

    const QString tooLong(51, QLatin1Char('x'));
    EXPECT_FALSE(sheet->ExecuteSheetSql(QStringLiteral("Update appointments Set PatientName='") + tooLong +
                                        QStringLiteral("' Where AppID=7")));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().title.startsWith("Error 3")) << dialogs->last().title.toStdString();
    EXPECT_FALSE(dialogs->last().text.isEmpty());
    EXPECT_EQ(dialogs->last().icon(), vbExclamation);
    EXPECT_EQ(scalar(QStringLiteral("Select PatientName From appointments Where AppID=7")).toString(), "Ann");
}
