// The "BAR" fields of an appointment: the start text, the patient, event and
// order fields with the caller's eighth order field, the provider block of
// the appointment's own provider, and no message where a value is missing.
#include "exchange/AppointmentHL7.h"
#include "patients/PatientSave.h"
#include "tests/appointments/AppointmentsDbFixture.h"

TEST(HL7StartTime, TheDateAtTheStartOnTheTwentyFourHourClock)
{
    const QDate day(2024, 1, 17);
    EXPECT_EQ(HL7StartTime(day, 0), "20240117000000.0000-0000");
    EXPECT_EQ(HL7StartTime(day, 545), "20240117000000.0000-0905");
    EXPECT_EQ(HL7StartTime(day, 1439), "20240117000000.0000-2359");
    EXPECT_EQ(HL7StartTime(day, 1440), "20240118000000.0000-0000");
    EXPECT_EQ(HL7StartTime(day, -15), "20240116000000.0000-2345");
    EXPECT_EQ(HL7StartTime(QDate(), 540), "");
    // A birth date of the patient save is the same at midnight.
    EXPECT_EQ(HL7PatientDate(QStringLiteral("2024/1/17")), HL7StartTime(day, 0));
}

class AppointmentHL7Test : public AppointmentsDbTest {
protected:
    void SetUp() override
    {
        AppointmentsDbTest::SetUp();
        clock().setNow(QDateTime(QDate(2024, 1, 16), QTime(8, 7, 6)));
        exec(QStringLiteral("Insert Into doctors (DoctorID, FacilityNum, SpecCode, GroupNum) "
                            "Values ('A1', '1111', '00', 'G111')"));
        exec(QStringLiteral("Insert Into doctors (DoctorID, FacilityNum, SpecCode, GroupNum) "
                            "Values ('B2', '2222', '08', 'G222')"));
        addPatient(5, "Ann", "Smith");
        addAppointment({.id = 12, .doctor = QStringLiteral("B2"), .time = 545, .length = 20, .slotType = 3,
                        .patientID = 5, .name = "Annie S", .phone = "555-0101", .notes = "flu shot", .status = 2});
        exec(QStringLiteral("Update appointments Set ServiceCode='G538', DiagCode='V04' Where AppID=12"));
    }
};

TEST_F(AppointmentHL7Test, TheFieldsOfTheStoredRowWithTheCallersWordAndItsOwnProvidersBlock)
{
    const std::optional<AppointmentHL7> m = BuildAppointmentHL7(*gMainDb, 12, QStringLiteral("Deleted"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->PatientID, 5);
    EXPECT_EQ(m->MessageType, "BAR");
    EXPECT_EQ(m->PatientFields, "!Annie S!Ann!Smith!!!!!!!555-0101!!!!!!!");
    EXPECT_EQ(m->PatientFields.count(QLatin1Char('!')), 17);
    EXPECT_EQ(m->EventFields, "20240117000000.0000-0905!20!2!");
    EXPECT_EQ(m->ExtraSegments, "");
    EXPECT_EQ(m->TimeStamp, "20240116000000.0000-08:07:06");
    // The second provider's block, not the first row of doctors.
    EXPECT_EQ(m->OrderFields, "12!B2!3!flu shot!2222!08!G222!Deleted!G538!V04!");

    // A record about to be stored carries its new provider's block.
    std::optional<AppointmentRecord> moved = ReadAppointmentRecord(*gMainDb, 12);
    ASSERT_TRUE(moved);
    moved->DoctorID = QStringLiteral("A1");
    moved->AppTime = 600;
    const std::optional<AppointmentHL7> there = BuildAppointmentHL7(*gMainDb, *moved, QStringLiteral("Confirmed"));
    ASSERT_TRUE(there);
    EXPECT_EQ(there->EventFields, "20240117000000.0000-1000!20!2!");
    EXPECT_EQ(there->OrderFields, "12!A1!3!flu shot!1111!00!G111!Confirmed!G538!V04!");
}

TEST_F(AppointmentHL7Test, NoMessageWhereAValueCannotBeRead)
{
    addAppointment({.id = 13, .doctor = QStringLiteral("B2"), .patientID = 0, .name = "Walk In"});
    addAppointment({.id = 14, .doctor = QStringLiteral("ZZ"), .patientID = 5});
    addAppointment({.id = 15, .doctor = QStringLiteral("B2"), .patientID = 77});
    struct Case {
        const char* name;
        long appID;
    };
    const Case cases[] = {
        {"a typed name", 13}, {"an unknown provider", 14}, {"a patient without a row", 15}, {"no such row", 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(BuildAppointmentHL7(*gMainDb, c.appID, QStringLiteral("(None)")));
    }
    // A database that fails is no message either, never an error.
    exec(QStringLiteral("Drop Table doctors"));
    EXPECT_FALSE(BuildAppointmentHL7(*gMainDb, 12, QStringLiteral("(None)")));
    EXPECT_TRUE(dialogs->asked().empty());
}
