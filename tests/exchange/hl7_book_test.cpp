// The HL7 messages of the appointment book's own changes: a typed name linked
// to the patient picked in the chooser, and an appointment moved by dragging.
#include "tests/appointments/AppBookFixture.h"
#include "tests/appointments/TypingFixture.h"
#include "tests/exchange/HL7Fixture.h"

#include "patients/frmPatientList.h"

namespace {

// The day of the moved appointments; it comes back as 20240115 in the file names and event
// segments expected below.
const QDate kBookDay(2024, 1, 15);

}  // namespace

// --- booking by name ----------------------------------------------------------------------------

class HL7BookingTest : public SheetTypingTest {
protected:
    // The base fixture comes first, because the HL7 environment is built on its home folder. The
    // provider's facility, specialty and group are given here because the order segment of the
    // message repeats them.
    void SetUp() override
    {
        SheetTypingTest::SetUp();
        hl7 = std::make_unique<HL7Environment>(home());
        exec(QStringLiteral("Insert Into doctors (DoctorID, FacilityNum, SpecCode, GroupNum) "
                            "Values ('A1', '1111', '00', 'G111')"));
        addPatient(7, QStringLiteral("Ann"), QStringLiteral("Lee"), QVariant(), QVariant(), QStringLiteral("555-0107"));
        // The hook does nothing, so a booking needs no details window in these tests.
        CoolSheet::onAppDetailsShow = [](long) {};
    }
    // Undone in reverse: the HL7 environment goes before the base fixture whose folder it was
    // built on.
    void TearDown() override
    {
        SetModalFormRunner(nullptr);
        UnloadAllForms();
        hl7.reset();
        SheetTypingTest::TearDown();
    }
    // "Lee" typed on the 9:00 row, Enter, and the chooser answering patient.
    void bookLee(double patient)
    {
        // The runner is called in place of the modal chooser and plays the user. It captures the
        // patient by value because it stays installed after bookLee has returned. The cast to a
        // reference throws if another form is shown modally. Patient 0 with an empty name stands
        // for a cancelled chooser.
        SetModalFormRunner([patient](Form& form) {
            auto& picker = dynamic_cast<frmPatientList&>(form);
            picker.PatientID = patient;
            picker.PatientName = patient != 0 ? QStringLiteral("Lee, Ann") : QString();
            picker.Hide();
        });
        // A row is 15 minutes, so row 36 is minute 540, which is 9:00. The first letter is typed
        // on the sheet and the other two into the name box, which together give "Lee".
        focusRow(36);
        type('L');
        typeInto(sheet->txtEditPatientName, QStringLiteral("ee"));
        enter(sheet->txtEditPatientName);
    }
    std::unique_ptr<HL7Environment> hl7;
};

TEST_F(HL7BookingTest, ThePatientPickedInTheChooserIsAnnouncedOnceWithTheBookedNameLast)
{
    // The fixed clock names the file: 17 January 2024 at 11:12:13 becomes 20240117111213.
    // Comparing the whole list with one name also proves that a single message was written.
    clock().setNow(QDateTime(kSheetDay, QTime(11, 12, 13)));
    bookLee(7);
    const long appID = scalar(QStringLiteral("Select AppID From appointments")).toInt();
    ASSERT_EQ(scalar(QStringLiteral("Select PatientID From appointments")).toInt(), 7);
    ASSERT_EQ(hl7->outboundFiles(), QStringList{"CVHL7OUTBOUND20240117111213.txt"});
    const QByteArray message = hl7->outbound(hl7->outboundFiles().first());
    // The patient segment carries the first and last name from the patient row, then the name as
    // booked, "Lee, Ann", and further on the phone number.
    EXPECT_TRUE(message.contains("@7!!Ann!Lee!Lee, Ann!!!!!!!555-0107!!!!!!!@")) << message.toStdString();
    // The event segment: the day, the start 0900, the length of 15 minutes and status 0, which the
    // order segment below spells as (None).
    EXPECT_TRUE(message.contains("!20240117000000.0000-0900!15!0!@")) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("@1!O!%1!A1!0!!1111!00!G111!(None)!!!@$").arg(appID).toLatin1()))
        << message.toStdString();
    EXPECT_TRUE(hl7->errors.reports.empty());
}

TEST_F(HL7BookingTest, NoMessageWithoutAPatientLinkedOrWithTheInterfaceOff)
{
    // Three ways to finish a booking without a message. The outbound folder is not emptied between
    // the cases, so a file from an earlier one would also fail the later ones.
    const struct {
        const char* name;
        double patient;
        bool on;
        bool sameDayNo;
    } cases[] = {
        {"chooser cancelled", 0, true, false},
        {"interface off", 7, false, false},
        {"same-day warning answered No", 7, true, true},
    };
    for (const auto& c : cases) {
        // Frees the 9:00 row for the next case, since each of them books in the same place.
        exec(QStringLiteral("Delete From appointments"));
        if (c.sameDayNo) {
            // The same patient is already booked with B2 at minute 810, which is 13:30; that
            // brings up the warning, and the prepared answer declines it.
            addAppointment({.id = 90, .doctor = QStringLiteral("B2"), .time = 810, .patientID = 7});
            dialogs->answer(vbNo);
        }
        gHL7On = c.on;
        bookLee(c.patient);
        EXPECT_TRUE(hl7->outboundFiles().isEmpty()) << c.name;
        EXPECT_TRUE(hl7->errors.reports.empty()) << c.name;
        // The switch is global, so it is turned on again before the next case.
        gHL7On = true;
    }
}

// --- moving by dragging -------------------------------------------------------------------------

class HL7MoveTest : public AppBookTest {
protected:
    void SetUp() override
    {
        AppBookTest::SetUp();
        hl7 = std::make_unique<HL7Environment>(home());
        // Names the columns of the book: column 0 is A1 and column 1 is B2. The two get different
        // facility, specialty and group values, so that a record filled from the wrong provider is
        // noticed.
        gLastDoctorApp = QStringLiteral("A1,B2");
        exec(QStringLiteral("Update doctors Set FacilityNum='1111', SpecCode='00', GroupNum='GA' Where DoctorID='A1'"));
        exec(QStringLiteral("Update doctors Set FacilityNum='2222', SpecCode='03', GroupNum='GB' Where DoctorID='B2'"));
        addPatient(42, QStringLiteral("Ann"), QStringLiteral("Lee"));
    }
    void TearDown() override
    {
        hl7.reset();
        AppBookTest::TearDown();
    }
    // Drops appointment appID (column `from`, start `time`) at y twips on column `to`.
    static void drop(frmAppBook& book, long appID, long time, int from, int to, double y)
    {
        // Sets the drag globals by hand, as if the drag had begun on the source column, and then
        // calls the drop handler of the target column. A row is 255 twips high and 15 minutes
        // long: y = 40 * 255 + 10 lies in row 40, which is minute 600 or 10:00.
        gDragAppID = appID;
        gDragAppTime = time;
        gDragDoctorID = book.fraApp[from].DoctorID();
        gDragDate = book.fraApp[from].sDate();
        gDragSourceIndex = from;
        book.fraApp[to].UserControl_DragDrop(book.lblDrag, 300, float(y));
    }
    static QString stored(long appID)
    {
        // Provider and start in one text, such as "A1 540", so a single comparison shows whether
        // either has changed.
        return scalar(QStringLiteral("Select DoctorID & ' ' & AppTime From appointments Where AppID=%1").arg(appID))
            .toString();
    }
    std::unique_ptr<HL7Environment> hl7;
};

// A move to another provider: the old place "Deleted", then the new place two
// seconds later; a name booked without a patient goes as patient 0 with
// empty names and the booked one.
TEST_F(HL7MoveTest, AMoveToAnotherProviderIsTheOldPlaceDeletedThenTheNewOneTwoSecondsLater)
{
    // Appointment 9 starts at minute 570 (9:30) and has a patient. Appointment 2 starts at 660
    // (11:00) and has just a typed name and phone.
    addAppointment({.id = 9, .date = kBookDay, .time = 570, .length = 30, .patientID = 42,
                    .name = QStringLiteral("Ann Lee"), .status = 8});
    addAppointment({.id = 2, .date = kBookDay, .time = 660, .length = 15, .name = QStringLiteral("Walk In"),
                    .phone = QStringLiteral("555-0102")});
    const struct {
        const char* name;
        int hour;  // of the clock at the drop
        long appID, time;
        double y;
        const char* after;
        const char* patient;  // the patient segment of both records
        const char* oldEvent;
        const char* oldOrder;
        const char* newEvent;
        const char* newOrder;
    } cases[] = {
        {"a patient's", 10, 9, 570, 40 * 255 + 10, "B2 600", "@42!!Ann!Lee!Ann Lee!!!!!!!!!!!!!!@",
         "!20240115000000.0000-0930!30!8!@", "@1!O!9!A1!0!!1111!00!GA!Deleted!!!@$",
         "!20240115000000.0000-1000!30!8!@", "@1!O!9!B2!0!!2222!03!GB!Rescheduled!!!@$"},
        {"a name without a patient", 11, 2, 660, 48 * 255 + 10, "B2 720", "@0!!!!Walk In!!!!!!!555-0102!!!!!!!@",
         "!20240115000000.0000-1100!15!0!@", "@1!O!2!A1!0!!1111!00!GA!Deleted!!!@$",
         "!20240115000000.0000-1200!15!0!@", "@1!O!2!B2!0!!2222!03!GB!(None)!!!@$"},
    };
    frmAppBook& book = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the folder with the files of the case before, so that the list below holds this
        // drop's messages alone. The next message has to create the folder again.
        QDir(hl7->outboundFolder()).removeRecursively();
        clock().setNow(QDateTime(kBookDay, QTime(c.hour, 4, 5)));
        drop(book, c.appID, c.time, 0, 1, c.y);
        ASSERT_EQ(stored(c.appID), QLatin1String(c.after));
        const QStringList files = hl7->outboundFiles();
        // The rest is appended after arg() because "%10" in the pattern would be read as place
        // marker 10. For hour 10 the names end in 100405 and 100407. File names go down to the
        // second, so the two seconds between the records keep them from sharing one.
        const QString stamp = QStringLiteral("CVHL7OUTBOUND20240115%1").arg(c.hour) + QStringLiteral("040");
        ASSERT_EQ(files, (QStringList{stamp + "5.txt", stamp + "7.txt"}));
        const QByteArray old = hl7->outbound(files[0]);
        const QByteArray moved = hl7->outbound(files[1]);
        for (const QByteArray* m : {&old, &moved})
            EXPECT_TRUE(m->contains(c.patient)) << m->toStdString();
        // The old record repeats the old start and provider with the word Deleted. The new one has
        // the new start and provider with the appointment's own status: Rescheduled for 8, (None)
        // for 0.
        EXPECT_TRUE(old.contains(c.oldEvent)) << old.toStdString();
        EXPECT_TRUE(old.contains(c.oldOrder)) << old.toStdString();
        EXPECT_TRUE(moved.contains(c.newEvent)) << moved.toStdString();
        EXPECT_TRUE(moved.contains(c.newOrder)) << moved.toStdString();
    }
    EXPECT_TRUE(hl7->errors.reports.empty());
}

TEST_F(HL7MoveTest, NothingIsAnnouncedOfAMoveThatWasNotStored)
{
    addAppointment({.id = 1, .date = kBookDay, .time = 540, .length = 60, .patientID = 42});
    frmAppBook& book = open();
    const struct {
        const char* name;
        long appID;
        long time;
        int to;
        double y;
        // Where the appointment must still be after the drop.
        const char* after;
    } cases[] = {
        {"its own row", 1, 540, 0, 36 * 255 + 100, "A1 540"},
        {"past midnight", 1, 540, 0, 94 * 255 + 10, "A1 540"},
    };
    for (const auto& c : cases) {
        drop(book, c.appID, c.time, 0, c.to, c.y);
        EXPECT_EQ(stored(c.appID), QLatin1String(c.after)) << c.name;
        EXPECT_TRUE(hl7->outboundFiles().isEmpty()) << c.name;
    }
    // A refused update: the row is left, and so is the HL7 peer.
    ErrorRecorder errors;
    // The name is read before Close because it is needed to open the same file again, this time
    // read-only. Both globals have to point to the new database. The drop itself is an ordinary
    // one, so the update is what fails.
    const QString file = gMainDb->Name();
    gMainDb->Close();
    gOpenedDb = dao::Database::Open(file, false, true);
    gMainDb = gOpenedDb;
    drop(book, 1, 540, 0, 1, 40 * 255 + 10);
    EXPECT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(stored(1), QStringLiteral("A1 540"));
    EXPECT_TRUE(hl7->outboundFiles().isEmpty());
    // The failure went to the recorder set up in this test; the one of the HL7 environment stays
    // empty.
    EXPECT_TRUE(hl7->errors.reports.empty());
}
