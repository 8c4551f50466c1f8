// Deleting from the day sheet: the question, the reload, and the refusal of
// an appointment the requisition program made, with its cancel-log line,
// while the keyboard moves and the save still apply to it.
#include "tests/appointments/DaySheetFixture.h"

#include "core/controls/KeyMapping.h"
#include "core/modFiles.h"
#include "tests/support/ErrorRecorder.h"

#include <QDir>

// Every test starts with two loaded bookings: Ann at 8:00 and Bo at 9:00 for thirty minutes. There
// is no requisition table until a test lists an appointment in it, so both the path without the
// table and the path with it are covered.
class SheetDeleteTest : public DaySheetTest {
protected:
    void SetUp() override
    {
        DaySheetTest::SetUp();
        addAppointment({.id = 1, .time = 480, .name = "Ann"});
        addAppointment({.id = 2, .time = 540, .length = 30, .name = "Bo"});
        sheet->LoadDay();
    }
    // The table is made at the first call only. ApptID is a text column, so the number is stored
    // as a string.
    void listInStage(long appID)
    {
        if (!gMainDb->TableExists(QStringLiteral("RealReqStage")))
            exec(QStringLiteral("Create Table RealReqStage (ApptID Text(20), SiteID Text(10))"));
        exec(QStringLiteral("Insert Into RealReqStage (ApptID, SiteID) Values (?, 'S1')"), {QString::number(appID)});
    }
    QString cancelLog() const { return QString::fromLatin1(readFile(path(QStringLiteral("CancelLog.txt")))); }
    // Start, length and name in one string, to compare a whole row at once. A row that is gone
    // gives an empty string.
    static QString stored(long appID)
    {
        return scalar(QStringLiteral("Select AppTime & '+' & AppLength & '+' & PatientName From appointments "
                                     "Where AppID=%1")
                          .arg(appID))
            .toString();
    }
};

// Only Yes reaches the delete and the reload. After No the marks put on the boxes are still there,
// which shows that the day was not read again.
TEST_F(SheetDeleteTest, AnswerYesDeletesAndReloadsAnythingElseChangesNothing)
{
    // No requisition table: the question comes at once.
    markBoxes();
    dialogs->answer(vbNo);
    sheet->DeleteApp(2);
    ASSERT_EQ(dialogs->messages(), QStringList{kSure});
    EXPECT_EQ(dialogs->last().title, "Delete Appointment");
    EXPECT_EQ(dialogs->last().buttons(), vbYesNo);
    EXPECT_EQ(dialogs->last().icon(), vbQuestion);
    EXPECT_EQ(loadedIDs(), (QList<long>{1, 2}));
    EXPECT_FALSE(reloaded());

    dialogs->answer(vbYes);
    sheet->DeleteApp(2);
    EXPECT_EQ(loadedIDs(), QList<long>{1});
    EXPECT_TRUE(stored(2).isEmpty());

    // No stored appointment has AppID 0: asked, nothing deleted, reloaded.
    markBoxes();
    dialogs->clear();
    dialogs->answer(vbYes);
    sheet->DeleteApp(0);
    EXPECT_EQ(dialogs->messages(), QStringList{kSure});
    EXPECT_EQ(loadedIDs(), QList<long>{1});
    EXPECT_TRUE(reloaded());

    // The Delete key asks the same, but not during an edit.
    dialogs->clear();
    dialogs->answer(vbNo);
    short key = vbKeyDelete, shift = 0;
    sheet->AppKeyDown(indexOf(1), key, shift);
    // The second press falls into an edit, so of the two presses only the first may ask. That is
    // why a single question is expected.
    sheet->bEditing = true;
    sheet->AppKeyDown(indexOf(1), key, shift);
    EXPECT_EQ(dialogs->messages(), QStringList{kSure});
    // The log is written for refused attempts only, so neither No nor a finished delete creates
    // it.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("CancelLog.txt"))));
}

TEST_F(SheetDeleteTest, TheRequisitionProgramsAppointmentIsRefusedAndEachAttemptLogged)
{
    listInStage(2);
    // The clock is fixed because the log line carries the date and time: 14:05:09 appears as
    // 140509.
    clock().setNow(QDateTime(QDate(2025, 1, 3), QTime(14, 5, 9)));
    markBoxes();
    sheet->DeleteApp(2);
    ASSERT_EQ(dialogs->messages(), QStringList{kReadOnly});
    EXPECT_EQ(dialogs->last().icon(), vbCritical);
    EXPECT_EQ(dialogs->last().buttons(), vbOKOnly);
    // The date in the line uses the separator of the system settings, so the expected text is
    // built with it and not with a fixed character.
    const QString sep = SystemDateSeparator();
    const QString line = QStringLiteral("\"2025") + sep + "01" + sep + "03 140509 ----- " + GetNetworkUserName() +
                         " tried to cancel App ID 2\"\r\n";
    EXPECT_EQ(cancelLog(), line);
    EXPECT_EQ(stored(2), "540+30+Bo");
    EXPECT_FALSE(reloaded());

    // Each attempt adds its line; another appointment is not listed.
    clock().setNow(QDateTime(QDate(2025, 1, 3), QTime(9, 5, 7)));
    sheet->DeleteApp(2);
    // The first line must still open the file, so the second attempt is appended. Its time of
    // 9:05:07 keeps the leading zero as 090507.
    EXPECT_TRUE(cancelLog().startsWith(line));
    EXPECT_TRUE(cancelLog().endsWith(QStringLiteral("03 090507 ----- ") + GetNetworkUserName() +
                                     " tried to cancel App ID 2\"\r\n"));
    EXPECT_EQ(cancelLog().count(QStringLiteral("\r\n")), 2);
    dialogs->clear();
    dialogs->answer(vbNo);
    sheet->DeleteApp(1);
    EXPECT_EQ(dialogs->messages(), QStringList{kSure});

    // The keyboard moves and the save do not look at the table.
    dialogs->clear();
    // Together the two key presses take the stored 540+30 to 555+15. The new name then needs
    // SaveApp, since it is changed only in the loaded item.
    short down = vbKeyDown, alt = vbAltMask;
    sheet->AppKeyDown(indexOf(2), down, alt);
    short up = vbKeyUp, shift = vbShiftMask;
    sheet->AppKeyDown(indexOf(2), up, shift);
    sheet->Apps[size_t(indexOf(2))].PatientName = QStringLiteral("Bo Brown");
    sheet->SaveApp(indexOf(2));
    EXPECT_EQ(stored(2), "555+15+Bo Brown");
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(cancelLog().count(QStringLiteral("\r\n")), 2);
}

TEST_F(SheetDeleteTest, ALogThatCannotBeWrittenIsReportedAndTheRefusalStands)
{
    ErrorRecorder errors;
    listInStage(2);
    // A directory of the log's name makes it impossible to open the file for writing. The failed
    // log gives an error report, but the user still sees the refusal and the row stays.
    ASSERT_TRUE(QDir(home()).mkdir(QStringLiteral("CancelLog.txt")));
    sheet->DeleteApp(2);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().number, 75);
    EXPECT_TRUE(errors.last().details.contains("CancelLog.txt"));
    EXPECT_EQ(dialogs->messages(), QStringList{kReadOnly});
    EXPECT_EQ(stored(2), "540+30+Bo");
}

TEST_F(SheetDeleteTest, ADeleteTheEngineRefusesIsReportedWithTheStatementAndNotReloaded)
{
    ErrorRecorder errors;
    // The question is still asked on a read-only database, as the state shows only when the delete
    // runs. The report then carries the statement, and the day is not read again.
    reopenReadOnly();
    markBoxes();
    dialogs->answer(vbYes);
    sheet->DeleteApp(2);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().number, dao::errCannotUpdate);
    EXPECT_EQ(errors.last().details, "Delete From appointments Where AppID=2");
    EXPECT_FALSE(reloaded());
}
