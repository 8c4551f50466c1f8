// The outbound message files: their bytes against files written by hand, the
// patient identifier's forms, the failure report, the names of several
// messages in one second, the code page and the files' permissions; and the
// day sheet's save and delete writing them.
#include "tests/appointments/DaySheetFixture.h"
#include "tests/exchange/HL7Fixture.h"

#include "exchange/HL7Rules.h"
#include "patients/PatientSave.h"

#include <QFileInfo>

namespace {

// A message file written by hand, from the source tree.
QByteArray Golden(const QString& sourceDir, const char* name)
{
    QFile file(sourceDir + QStringLiteral("/tests/exchange/data/") + QString::fromLatin1(name));
    // A missing file gives this text instead of empty bytes, so a comparison fails and names the
    // cause, and cannot pass against an empty message.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing golden file>");
}

// The General page's twenty boxes.
QStringList PatientBoxes()
{
    // The boxes not set below, 6, 14 and 16 to 19, stay empty strings, so the list still has all
    // its twenty entries.
    QStringList boxes(20);
    boxes[0] = QStringLiteral("1234");
    boxes[1] = QStringLiteral("1234567890");
    boxes[2] = QStringLiteral("AB");
    boxes[3] = QStringLiteral("2026/05/31");
    boxes[4] = QStringLiteral("Ann");
    boxes[5] = QStringLiteral("O'Neil");
    boxes[7] = QStringLiteral("F");
    boxes[8] = QStringLiteral("12 Main St");
    boxes[9] = QString::fromUtf8("L\xC3\xA9vis");
    boxes[10] = QStringLiteral("QC");
    boxes[11] = QStringLiteral("G6V 1A1");
    boxes[12] = QStringLiteral("Canada");
    boxes[13] = QStringLiteral("(418) 555-0101");
    boxes[15] = QStringLiteral("123456");
    return boxes;
}

// The message's third segment.
QByteArray PatientSegment(const QByteArray& message)
{
    // Segments are parted by @. value() gives empty bytes where there are fewer than three, so a
    // broken or missing message fails the caller's check instead of reading past the end.
    return message.split('@').value(2);
}

}  // namespace

class HL7MessageTest : public HL7Test {
protected:
    void SetUp() override
    {
        HL7Test::SetUp();
        // The two doctors differ in every column after the identifier, so a message shows whose
        // row it was built from: B2 gives !2222!08!G222!, A1 gives !1111!00!G111!.
        exec(QStringLiteral("Insert Into doctors (DoctorID, FacilityNum, SpecCode, GroupNum) "
                            "Values ('A1', '1111', '00', 'G111')"));
        exec(QStringLiteral("Insert Into doctors (DoctorID, FacilityNum, SpecCode, GroupNum) "
                            "Values ('B2', '2222', '08', 'G222')"));
        exec(QStringLiteral("Insert Into patients (PatientID, FName, LName, FacilityNum) "
                            "Values (1234, 'Ann', 'O''Neil', '3456')"));
        addPatient(5, "Ann", "Smith");
        exec(QStringLiteral("Update patients Set FacilityNum='0005' Where PatientID=5"));
    }

    // Writes a message for the patient with an empty patient text at the clock's time.
    QByteArray messageOf(double patientID)
    {
        QString time = HL7TimeStamp(Now());
        WriteHL7Message(patientID, QStringLiteral("BAR"), QString(), QString(), QString(), time, QString());
        // The names carry the time and the last one is taken as the newest, so a test that calls
        // this more than once has to move the clock forward in between.
        const QStringList files = hl7->outboundFiles();
        return files.isEmpty() ? QByteArray() : hl7->outbound(files.last());
    }
};

TEST_F(HL7MessageTest, APatientSaveByteForByte)
{
    // The clock is fixed because its time goes into the file name, here 14:35:20 on March 15 as
    // 20240315143520, and into the message's control identifier.
    clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(14, 35, 20)));
    WritePatientHL7(1234, PatientBoxes());
    ASSERT_EQ(hl7->outboundFiles(), QStringList{"CVHL7OUTBOUND20240315143520.txt"});
    EXPECT_EQ(hl7->outbound(QStringLiteral("CVHL7OUTBOUND20240315143520.txt")), Golden(sourceDir(), "hl7_patient_save.txt"));
    EXPECT_TRUE(hl7->errors.reports.empty());
}

TEST_F(HL7MessageTest, AnAppointmentOfTheSecondProviderByteForByte)
{
    addAppointment({.id = 12, .doctor = QStringLiteral("B2"), .time = 545, .length = 20, .slotType = 3,
                    .patientID = 5, .name = "Annie S", .phone = "555-0101", .notes = "flu shot", .status = 2});
    exec(QStringLiteral("Update appointments Set ServiceCode='G538', DiagCode='V04' Where AppID=12"));
    clock().setNow(QDateTime(QDate(2024, 1, 16), QTime(8, 7, 6)));
    WriteAppointmentHL7(BuildAppointmentHL7(*gMainDb, 12, QStringLiteral("(None)")));
    ASSERT_EQ(hl7->outboundFiles(), QStringList{"CVHL7OUTBOUND20240116080706.txt"});
    EXPECT_EQ(hl7->outbound(QStringLiteral("CVHL7OUTBOUND20240116080706.txt")), Golden(sourceDir(), "hl7_appointment_add.txt"));
}

TEST_F(HL7MessageTest, TheOutsideIdentifierAndThe777Rule)
{
    exec(QStringLiteral("Update patients Set HL7PatID='[->AB12<-]' Where PatientID=1234"));
    addPatient(4321, "Bo", "Lee");
    exec(QStringLiteral("Insert Into patients (PatientID, FName) Values (77712345, 'Cy')"));
    struct Case {
        const char* name;
        double patient;
        const char* alphaPat;
        QByteArray segmentStart;
    };
    // The order of the two rules shows in the last two cases: with the setting off, 77712345 loses
    // its leading 777 and gives 12345; with it on, KX is put on first, and what is then no longer
    // a number keeps all its digits. The ! closing each expected start keeps 1234! from matching
    // 1234KX!.
    const Case cases[] = {
        {"the text between the markers", 1234, "1", "AB12!"},
        {"no markers: the number and KX", 4321, "1", "4321KX!"},
        {"the setting off: the number", 1234, "0", "1234!"},
        {"777 and a number", 77712345, "0", "12345!"},
        {"KX takes the number before the 777 rule", 77712345, "1", "77712345KX!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOption(QStringLiteral("HL7AlphaPat"), QString::fromLatin1(c.alphaPat));
        // Gives each turn a later file name, so that messageOf() picks this turn's message and not
        // an earlier one.
        clock().advanceSeconds(5);
        EXPECT_TRUE(PatientSegment(messageOf(c.patient)).startsWith(c.segmentStart));
    }
    // The control identifier is built from 12345 as well.
    clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(14, 35, 20)));
    SetOption(QStringLiteral("HL7AlphaPat"), QStringLiteral("0"));
    const QByteArray message = messageOf(77712345);
    // The control identifier is the eighth piece between ! marks. The expected one is made from
    // the same time the message used, written as the date followed by zeros, a dash and then the
    // clock time.
    EXPECT_EQ(message.split('!').value(7), MakeHL7ControlID(QStringLiteral("12345"),
                                                           QStringLiteral("20240315000000.0000-14:35:20"))
                                               .toLatin1());
}

TEST_F(HL7MessageTest, AFailureIsReportedAndLeavesNoFile)
{
    double unknown = 999;
    QString time = QStringLiteral("20240315000000.0000-14:35:20");
    WriteHL7Message(unknown, QStringLiteral("BAR"), QString(), QString(), QString(), time, QString());
    ASSERT_EQ(hl7->errors.reports.size(), 1u);
    EXPECT_TRUE(hl7->errors.last().details.startsWith(QStringLiteral("Failed to Create a HL7 Message")));
    EXPECT_TRUE(hl7->errors.last().details.contains(QStringLiteral("999")));
    EXPECT_TRUE(hl7->outboundFiles().isEmpty());

    // A folder that cannot be made (a file holds its name): reported once.
    hl7->errors.clear();
    // Has to come before any message is written in this test, since a successful write would make
    // the folder and take the name.
    writeFile(QStringLiteral("HL7Outbound"), "not a folder");
    double patient = 1234;
    WriteHL7Message(patient, QStringLiteral("BAR"), QString(), QString(), QString(), time, QString());
    EXPECT_EQ(hl7->errors.reports.size(), 1u);
    EXPECT_EQ(readFile(path(QStringLiteral("HL7Outbound"))), "not a folder");
}

TEST_F(HL7MessageTest, MessagesOfOneSecondTakeTheNextSecondsAndReplaceNothing)
{
    // Two seconds before midnight, so that moving to later seconds has to carry into the next day.
    // The 400 milliseconds are not part of the name.
    clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(23, 59, 58, 400)));
    // A file the service has not taken yet holds the first second.
    QDir().mkpath(hl7->outboundFolder());
    QFile kept(hl7->outboundFolder() + QStringLiteral("/CVHL7OUTBOUND20240315235958.txt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("kept");
    kept.close();
    // With 23:59:58 held by the kept file, the three messages take 23:59:59, then 00:00:00 and
    // 00:00:01 of March 16.
    for (int i = 0; i < 3; ++i)
        WritePatientHL7(1234, PatientBoxes());
    EXPECT_EQ(hl7->outboundFiles(),
              (QStringList{"CVHL7OUTBOUND20240315235958.txt", "CVHL7OUTBOUND20240315235959.txt",
                           "CVHL7OUTBOUND20240316000000.txt", "CVHL7OUTBOUND20240316000001.txt"}));
    EXPECT_EQ(hl7->outbound(QStringLiteral("CVHL7OUTBOUND20240315235958.txt")), "kept");
    // Later messages keep the order even where the clock has not caught up.
    clock().advanceSeconds(1);
    // The clock stands at 23:59:59 while the names have reached 00:00:01 of the next day. The
    // message takes 00:00:02, so sorting by name still gives the order of writing.
    WritePatientHL7(1234, PatientBoxes());
    EXPECT_EQ(hl7->outboundFiles().last(), "CVHL7OUTBOUND20240316000002.txt");
    EXPECT_TRUE(hl7->errors.reports.empty());
}

TEST_F(HL7MessageTest, TheCodePageAndUserOnlyFiles)
{
    exec(QString::fromUtf8("Update patients Set FacilityNum='\xE2\x82\xAC\xCE\xA9' Where PatientID=1234"));
    // Two characters go in as five bytes of UTF-8 and come out as two: the euro sign is 0x80 in
    // Windows-1252, which has no omega.
    const QByteArray message = messageOf(1234);
    // The euro sign has its own byte, a Greek letter becomes "?".
    EXPECT_TRUE(message.contains(QByteArray("!2.3!\x80?@")));
    EXPECT_TRUE(message.endsWith("$\r\n"));
    // The one line end is the closing one, so no break stands between segments.
    EXPECT_EQ(message.count("\r\n"), 1);
    // Health numbers inside: only the user may read the folder and its files.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions folder = QFile::permissions(hl7->outboundFolder());
    EXPECT_FALSE(folder & others);
    // testFlags() needs all three at once. The owner's execute right matters on a folder, since
    // without it the files inside cannot be opened; a message file must not have it.
    EXPECT_TRUE(folder.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QFileDevice::Permissions file =
        QFile::permissions(hl7->outboundFolder() + QLatin1Char('/') + hl7->outboundFiles().first());
    EXPECT_FALSE(file & others);
    EXPECT_FALSE(file & QFileDevice::ExeOwner);
}

TEST_F(HL7MessageTest, NothingIsWrittenWhileTheInterfaceIsOff)
{
    // A stored appointment with a patient, so that it is the flag and not a lack of data that
    // keeps the folder empty.
    addAppointment({.id = 12, .doctor = QStringLiteral("B2"), .patientID = 5});
    gHL7On = false;
    WritePatientHL7(1234, PatientBoxes());
    WriteAppointmentHL7(BuildAppointmentHL7(*gMainDb, 12, QStringLiteral("(None)")));
    WriteAppointmentHL7Pair(BuildAppointmentHL7(*gMainDb, 12, QStringLiteral("Deleted")),
                            BuildAppointmentHL7(*gMainDb, 12, QStringLiteral("Booked")));
    EXPECT_TRUE(hl7->outboundFiles().isEmpty());
}

TEST_F(HL7MessageTest, AChangeIsTwoMessagesTwoSecondsApart)
{
    addAppointment({.id = 12, .doctor = QStringLiteral("B2"), .time = 545, .patientID = 5, .name = "Annie S",
                    .status = 1});
    clock().setNow(QDateTime(QDate(2024, 1, 16), QTime(8, 7, 6)));
    // Taken before the change, because the pair announces the old state as Deleted and then the
    // new one.
    const std::optional<AppointmentHL7> before =
        BuildAppointmentHL7(*gMainDb, 12, QStringLiteral("Deleted"), HL7NameOrder::AppointmentNameLast);
    std::optional<AppointmentRecord> moved = ReadAppointmentRecord(*gMainDb, 12);
    ASSERT_TRUE(moved);
    // Changed in the record in memory only: the row in the database still names B2. The second
    // message therefore shows that the overload taking a record uses the record's doctor, A1.
    moved->DoctorID = QStringLiteral("A1");
    // Both are written at one moment of the clock, 08:07:06: the first is named by it and the
    // second by 08:07:08, so the removal sorts before the booking.
    WriteAppointmentHL7Pair(before, BuildAppointmentHL7(*gMainDb, *moved, AppStatusName(1),
                                                        HL7NameOrder::AppointmentNameLast));
    const QStringList files = hl7->outboundFiles();
    ASSERT_EQ(files, (QStringList{"CVHL7OUTBOUND20240116080706.txt", "CVHL7OUTBOUND20240116080708.txt"}));
    const QByteArray first = hl7->outbound(files[0]);
    const QByteArray second = hl7->outbound(files[1]);
    EXPECT_TRUE(first.contains("@5!!Ann!Smith!Annie S!"));
    EXPECT_TRUE(first.contains("!12!B2!0!!2222!08!G222!Deleted!"));
    EXPECT_TRUE(second.contains("!12!A1!0!!1111!00!G111!Booked!"));
    // A new appointment: only the second message, at once.
    WriteAppointmentHL7Pair(std::nullopt, BuildAppointmentHL7(*gMainDb, 12, QStringLiteral("Booked"),
                                                              HL7NameOrder::AppointmentNameOnly));
    ASSERT_EQ(hl7->outboundFiles().size(), 3);
    // With AppointmentNameOnly the appointment's name fills all three name fields, where
    // AppointmentNameLast gave Ann, Smith and then Annie S.
    EXPECT_TRUE(hl7->outbound(hl7->outboundFiles().last()).contains("@5!!Annie S!Annie S!Annie S!"));
}

// --- the day sheet ------------------------------------------------------------------------------

class HL7SheetTest : public DaySheetTest {
protected:
    void SetUp() override
    {
        DaySheetTest::SetUp();
        // Made after the base set-up, whose home() it takes, and released before the base is torn
        // down.
        hl7 = std::make_unique<HL7Environment>(home());
        exec(QStringLiteral("Insert Into doctors (DoctorID, FacilityNum, SpecCode, GroupNum) "
                            "Values ('A1', '1111', '00', 'G111')"));
        addPatient(5, "Ann", "Smith");
        exec(QStringLiteral("Update patients Set FacilityNum='0005' Where PatientID=5"));
    }
    void TearDown() override
    {
        hl7.reset();
        DaySheetTest::TearDown();
    }
    std::unique_ptr<HL7Environment> hl7;
};

TEST_F(HL7SheetTest, ADeletionIsAnnouncedOnceTheRowIsGoneByteForByte)
{
    addAppointment({.id = 7, .time = 600, .length = 15, .patientID = 5, .name = "Ann S", .status = 1});
    sheet->LoadDay();
    clock().setNow(QDateTime(QDate(2024, 1, 17), QTime(16, 45, 9)));
    dialogs->answer(vbNo);
    sheet->DeleteApp(7);
    EXPECT_TRUE(hl7->outboundFiles().isEmpty());

    dialogs->answer(vbYes);
    sheet->DeleteApp(7);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From appointments")).toInt(), 0);
    ASSERT_EQ(hl7->outboundFiles(), QStringList{"CVHL7OUTBOUND20240117164509.txt"});
    EXPECT_EQ(hl7->outbound(hl7->outboundFiles().first()), Golden(sourceDir(), "hl7_appointment_delete.txt"));
}

TEST_F(HL7SheetTest, AStoredBoxIsAnnouncedWithNone)
{
    addAppointment({.id = 7, .time = 600, .patientID = 5, .name = "Ann S"});
    addAppointment({.id = 8, .time = 660, .name = "Walk In"});
    sheet->LoadDay();
    // Apps is indexed by position, not by appointment number, so indexOf() turns 7 into its place.
    // The note is changed so that there is something to store.
    sheet->Apps[size_t(indexOf(7))].Notes = QStringLiteral("bring card");
    sheet->SaveApp(indexOf(7));
    ASSERT_EQ(hl7->outboundFiles().size(), 1);
    EXPECT_TRUE(hl7->outbound(hl7->outboundFiles().first()).contains("@1!O!7!A1!0!bring card!1111!00!G111!(None)!"));

    // A name without a patient has no message, and no error either.
    sheet->Apps[size_t(indexOf(8))].Notes = QStringLiteral("late");
    sheet->SaveApp(indexOf(8));
    EXPECT_EQ(hl7->outboundFiles().size(), 1);

    // Off: the sheet writes nothing.
    gHL7On = false;
    sheet->Apps[size_t(indexOf(7))].Notes = QStringLiteral("no card");
    // The note was changed once more before this save, so it is the flag that keeps the count at
    // one.
    sheet->SaveApp(indexOf(7));
    EXPECT_EQ(hl7->outboundFiles().size(), 1);
    EXPECT_TRUE(hl7->errors.reports.empty());
}
