// The HL7 messages of the details dialog's saves: the stored version
// "Deleted" and the edited one, or the new appointment with its allocated
// key; every field from the right source and provider; nothing for a save
// that wrote nothing, a patient only typed, or a write the database refused.
#include "tests/appointments/DetailsFixture.h"
#include "tests/exchange/HL7Fixture.h"

#include "core/Conversions.h"
#include "tests/reference/RefuseWrites.h"

namespace {

// One outbound message cut at its segments: event, patient, order.
struct Segments {
    QString event, patient, order;
};

// Each test saves through the dialog and then compares both the database row and the message
// files. Two providers and two patients are on record, and appointment 5 is the stored version
// that changes start from.
class DetailsHL7Test : public AppDetailsTest {
protected:
    void SetUp() override
    {
        AppDetailsTest::SetUp();
        // The message environment is built on the home folder, so it comes after the base set-up.
        hl7 = std::make_unique<HL7Environment>(home());
        // The two providers differ in every value, so a message shows at once which doctor row its
        // fields were taken from.
        exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName, FacilityNum, SpecCode, GroupNum) "
                            "Values ('A1', 'Jane', 'Lane', '1111', '00', 'G111')"));
        exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName, FacilityNum, SpecCode, GroupNum) "
                            "Values ('B2', 'Bo', 'Berg', '2222', '08', 'G222')"));
        addPatient(42, "Pat", "Lee");
        addPatient(43, "Kim", "Roe");
        // The time 570 is written as 0930 in the messages. The two codes are not given here and
        // are added by the update below.
        addAppointment({.id = 5, .date = kDay, .time = 570, .length = 15, .patientID = 42, .name = "Pat Lee",
                        .phone = "555-0101", .notes = "Fasting", .status = 1});
        exec(QStringLiteral("Update appointments Set ServiceCode='A007', DiagCode='300' Where AppID=5"));
        // The clock is fixed because the names of the outbound files are made from the time:
        // 8:00:00 gives 20240315080000.
        clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(8, 0, 0)));
    }
    void TearDown() override
    {
        // Taken down in the reverse order of the set-up, so the message environment is gone before
        // the base removes what it stands on.
        hl7.reset();
        AppDetailsTest::TearDown();
    }

    // Every message written so far, oldest first.
    std::vector<Segments> messages() const
    {
        std::vector<Segments> all;
        for (const QString& name : hl7->outboundFiles()) {
            // The text before the first "@" is left out. value() gives an empty string for a
            // segment that is not there, so a short message fails a comparison and does not crash
            // the test.
            const QStringList parts = QString::fromLatin1(hl7->outbound(name)).split(QLatin1Char('@'));
            all.push_back({parts.value(1), parts.value(2), parts.value(3)});
        }
        return all;
    }
    // A new appointment of patient 42 typed into a fresh dialog.
    static frmAppDetails& typedNew(const QString& patient)
    {
        // The name "Walk In" matches no patient on record. If a message or row shows another name,
        // it was taken from the patient record.
        frmAppDetails& f = FormInstance<frmAppDetails>();
        f.txtFields[frmAppDetails::boxDoctorID].SetText(QStringLiteral("A1"));
        f.txtFields[frmAppDetails::boxPatientID].SetText(patient);
        f.txtFields[frmAppDetails::boxPatientName].SetText(QStringLiteral("Walk In"));
        f.txtFields[frmAppDetails::boxAppDate].SetText(FormatShortDate(kDay));
        f.txtFields[frmAppDetails::boxAppTime].SetText(QStringLiteral("570"));
        f.txtFields[frmAppDetails::boxAppLength].SetText(QStringLiteral("15"));
        f.txtFields[frmAppDetails::boxSlotType].SetText(QStringLiteral("0"));
        f.txtFields[frmAppDetails::boxStatus].SetText(QStringLiteral("0"));
        return f;
    }
    static void save(frmAppDetails& f)
    {
        // The dialog is shown first so that its visibility tells the result: a save that works
        // hides it, a refused one leaves it open.
        f.Show();
        f.cmdSave_Click();
    }

    static inline const QDate kDay{2024, 3, 15};
    // Held by pointer so that it can be created after the base set-up and destroyed before the
    // base teardown.
    std::unique_ptr<HL7Environment> hl7;
};

TEST_F(DetailsHL7Test, AChangeIsTheStoredVersionDeletedThenTheEditedOne)
{
    frmAppDetails& f = opened(5);
    // Provider, length, notes and status change, while patient, date, time and codes stay. Both
    // messages can then be checked for what must differ and what must not.
    f.txtFields[frmAppDetails::boxDoctorID].SetText(QStringLiteral("B2"));
    f.txtFields[frmAppDetails::boxAppLength].SetText(QStringLiteral("20"));
    f.txtNotes.setPlainText(QStringLiteral("Call first! then"));
    f.txtStatus.SetListIndex(9);
    save(f);
    ASSERT_FALSE(f.isVisible());
    EXPECT_EQ(stored(5, "DoctorID").toString(), QStringLiteral("B2"));

    const std::vector<Segments> m = messages();
    // The size is asserted because both entries are read by index below.
    ASSERT_EQ(m.size(), 2u);
    // The stored row, with the provider it had.
    EXPECT_TRUE(m[0].event.endsWith(QStringLiteral("!20240315000000.0000-0930!15!1!"))) << m[0].event.toStdString();
    EXPECT_EQ(m[0].patient, QStringLiteral("42!!Pat Lee!Pat Lee!Pat Lee!!!!!!!555-0101!!!!!!!"));
    // "Deleted" stands where the status word goes, while the event segment still carries the
    // stored status number 1. Provider A1 brings 1111, 00 and G111 with it.
    EXPECT_EQ(m[0].order, QStringLiteral("1!O!5!A1!0!Fasting!1111!00!G111!Deleted!A007!300!"));
    // The boxes, with box 1's provider; the notes' "!" goes through as it is.
    EXPECT_TRUE(m[1].event.endsWith(QStringLiteral("!20240315000000.0000-0930!20!9!"))) << m[1].event.toStdString();
    // Nothing about the patient was edited, so both messages must carry the same patient segment.
    EXPECT_EQ(m[1].patient, m[0].patient);
    // The three provider fields follow the new doctor B2, and the codes come through unchanged.
    // The status word is spelled as in the dialog's list.
    EXPECT_EQ(m[1].order, QStringLiteral("1!O!5!B2!0!Call first! then!2222!08!G222!Requistion!A007!300!"));
    // Two seconds apart.
    EXPECT_EQ(hl7->outboundFiles(), (QStringList{"CVHL7OUTBOUND20240315080000.txt", "CVHL7OUTBOUND20240315080002.txt"}));
    EXPECT_TRUE(hl7->errors.reports.empty());
}

TEST_F(DetailsHL7Test, StoredNullsAreEmptyAndTheStatusWordIsTheListsOwn)
{
    // Name, phone, notes and codes are not given, so the first save meets a row with Nulls.
    addAppointment({.id = 6, .date = kDay, .time = 840, .length = 30, .patientID = 43, .status = 0});
    struct Case {
        // Status 0 has to come first: only then is the row still as it was added. Each later round
        // starts from what the round before it saved.
        int status;
        const char* word;
    } const cases[] = {{0, "(None)"}, {9, "Requistion"}, {8, "Rescheduled"}, {3, "Waiting"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // Messages of earlier rounds are removed, so the two counted below belong to this save.
        QDir(hl7->outboundFolder()).removeRecursively();
        frmAppDetails& f = opened(6);
        f.txtFields[frmAppDetails::boxPatientName].SetText(QStringLiteral("Kim Roe"));
        // The list is first moved to another entry, so the second call is a real change of
        // selection. For status 0 it goes 1 then 0, for status 9 it goes 0 then 9.
        f.txtStatus.SetListIndex(c.status == 0 ? 1 : 0);
        f.txtStatus.SetListIndex(c.status);
        save(f);
        const std::vector<Segments> m = messages();
        ASSERT_EQ(m.size(), 2u);
        if (c.status == 0) {
            // The row as first stored: Null name, phone, notes and codes give empty fields.
            EXPECT_EQ(m[0].patient, QStringLiteral("43") + QString(18, QLatin1Char('!')));
            // The empty fields keep their separators, so the later ones stay in position: nothing
            // between the marks for the notes, and nothing for the two codes at the end.
            EXPECT_EQ(m[0].order, QStringLiteral("1!O!6!A1!0!!1111!00!G111!Deleted!!!"));
            // 840 minutes is 14:00, written as 1400, followed by the length of 30 and the status
            // 0.
            EXPECT_TRUE(m[0].event.endsWith(QStringLiteral("!20240315000000.0000-1400!30!0!")));
        }
        EXPECT_EQ(m[1].patient, QStringLiteral("43!!Kim Roe!Kim Roe!Kim Roe!") + QString(13, QLatin1Char('!')));
        EXPECT_EQ(m[1].order, QStringLiteral("1!O!6!A1!0!!1111!00!G111!") + QLatin1String(c.word) +
                                  QStringLiteral("!!!"));
        // The event carries the number of the status, the order its word.
        EXPECT_TRUE(m[1].event.endsWith(QStringLiteral("!%1!").arg(c.status)));
        UnloadForm<frmAppDetails>();
    }
}

TEST_F(DetailsHL7Test, ANewAppointmentIsOneMessageUnderItsNewKey)
{
    frmAppDetails& f = typedNew(QStringLiteral("42"));
    f.txtFields[frmAppDetails::boxPatientPhone].SetText(QStringLiteral("555-0199"));
    f.txtNotes.setPlainText(QStringLiteral("Bring card"));
    save(f);
    ASSERT_FALSE(f.isVisible());
    // Row 5 is the only one before the save, so the new appointment gets the key 6, and the
    // message must carry that same key.
    EXPECT_EQ(stored(6, "PatientID").toLongLong(), 42);
    const std::vector<Segments> m = messages();
    // There was no earlier version, so no "Deleted" message goes ahead of this one.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(m[0].event.endsWith(QStringLiteral("!20240315000000.0000-0930!15!0!"))) << m[0].event.toStdString();
    // The patient's record gave the name while saving.
    EXPECT_EQ(m[0].patient, QStringLiteral("42!!Pat Lee!Pat Lee!Pat Lee!!!!!!!555-0199!!!!!!!"));
    // Status 0 is sent as the list's word "(None)". The codes were not typed and stay empty.
    EXPECT_EQ(m[0].order, QStringLiteral("1!O!6!A1!0!Bring card!1111!00!G111!(None)!!!"));
    EXPECT_TRUE(hl7->errors.reports.empty());
}

TEST_F(DetailsHL7Test, NoMessageWithoutAStoredChangeOrAKnownPatientAndProvider)
{
    struct Case {
        const char* name;
        // Does the whole save of one case; the loop below does the counting and puts everything
        // back.
        std::function<void()> act;
        int messages;
        int rows;  // appointments afterwards
    };
    // Each case starts with appointment 5 alone, so one row afterwards means that nothing was
    // added and two mean that the new appointment was stored, with or without a message.
    const Case cases[] = {
        {"no change", [] { save(opened(5)); }, 0, 1},
        {"a typed name without a patient number", [] { save(typedNew(QString())); }, 0, 2},
        {"a patient number nobody has", [] { save(typedNew(QStringLiteral("77"))); }, 0, 2},
        {"a provider without a row: only the stored version",
         [] {
             // The stored version still has provider A1 and can be sent as deleted. For ZZ there
             // is no doctor row, so the edited version gives no message, although the change is
             // saved.
             frmAppDetails& f = opened(5);
             f.txtFields[frmAppDetails::boxDoctorID].SetText(QStringLiteral("ZZ"));
             save(f);
         },
         1, 1},
        {"the interface off",
         [] {
             // Both kinds of save are tried with the interface off. The dialog is unloaded between
             // them, so the new appointment does not start from the loaded one.
             gHL7On = false;
             frmAppDetails& f = opened(5);
             f.txtFields[frmAppDetails::boxAppLength].SetText(QStringLiteral("30"));
             save(f);
             UnloadForm<frmAppDetails>();
             save(typedNew(QStringLiteral("42")));
         },
         0, 2},
        {"an update the database refuses",
         [this] {
             // An assertion that fails here leaves only this function; the loop goes on to its
             // checks and its clean-up.
             ASSERT_TRUE(RefuseWrites(path(QStringLiteral("medical.mdb")), QStringLiteral("appointments"),
                                      QStringLiteral("UPDATE")));
             frmAppDetails& f = opened(5);
             f.txtFields[frmAppDetails::boxAppLength].SetText(QStringLiteral("30"));
             save(f);
             EXPECT_TRUE(f.isVisible());
             // Updates must work again before the case ends, because the clean-up below updates
             // the same table.
             allowWrites(QStringLiteral("UPDATE"));
         },
         0, 1},
        {"an insert the database refuses",
         [this] {
             ASSERT_TRUE(RefuseWrites(path(QStringLiteral("medical.mdb")), QStringLiteral("appointments"),
                                      QStringLiteral("INSERT")));
             frmAppDetails& f = typedNew(QStringLiteral("42"));
             save(f);
             EXPECT_TRUE(f.isVisible());
             // Lifted again so that later inserts into the table are not refused as well.
             allowWrites(QStringLiteral("INSERT"));
         },
         0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so that a report is never counted against a later one.
        ErrorRecorder errors;
        c.act();
        EXPECT_EQ(int(messages().size()), c.messages);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From appointments")), c.rows);
        // Only a refused write is reported, and never a message failure.
        for (const auto& report : errors.reports)
            EXPECT_FALSE(report.details.contains(QStringLiteral("HL7"))) << report.details.toStdString();
        // From here on everything is put back for the next case: dialog, message files, added
        // rows, the changed columns of appointment 5, and the interface switch.
        UnloadForm<frmAppDetails>();
        QDir(hl7->outboundFolder()).removeRecursively();
        exec(QStringLiteral("Delete From appointments Where AppID<>5"));
        exec(QStringLiteral("Update appointments Set DoctorID='A1', AppLength=15 Where AppID=5"));
        gHL7On = true;
    }
}

}  // namespace
