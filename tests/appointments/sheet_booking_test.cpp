// Booking a typed name from the day sheet: the name's parts, a new patient
// when nobody matches, the chooser otherwise (even for one match), the
// same-day warning, the link of the stored row and the details afterwards.
#include "appointments/controls/SheetBooking.h"
#include "patients/PatientSave.h"
#include "patients/frmPatientList.h"
#include "platform/db/DbInternal.h"
#include "tests/support/LockWaits.h"
#include "tests/appointments/TypingFixture.h"
#include "tests/support/ErrorRecorder.h"

#include <sqlite3.h>

namespace {

// Makes the next inserts into patients fail as a duplicate key.
void Collide(sqlite3_context* ctx, int, sqlite3_value**)
{
    // The user data is the fixture's collisions counter. It is tested before it is lowered, so a
    // count of 1 answers 1 once and 0 from then on, even after the counter has gone below zero.
    int* left = static_cast<int*>(sqlite3_user_data(ctx));
    sqlite3_result_int(ctx, (*left)-- > 0 ? 1 : 0);
}

}  // namespace

// Adds to the typing fixture what follows Enter in the name box: the IDs handed to the details
// hook are collected, and inserts into patients can be made to fail. A test sets its dialog
// answers and its chooser before book(), because the question, the chooser and the link all run
// inside that key press and the results are checked as soon as it returns.
class SheetBookingTest : public SheetTypingTest {
protected:
    void SetUp() override
    {
        SheetTypingTest::SetUp();
        // The hook is a static member that captures this fixture, so it has to be set anew for
        // each test.
        CoolSheet::onAppDetailsShow = [this](long id) { details << id; };
    }
    void TearDown() override
    {
        // The form runner and any open forms go first, while what the base fixture set up for them
        // still exists.
        SetModalFormRunner(nullptr);
        UnloadAllForms();
        SheetTypingTest::TearDown();
    }
    // A name typed on a free row at 9:00 and Enter pressed in the name box.
    void book(const QString& typed)
    {
        // Rows are fifteen minutes high, so 9:00 is row 540 / 15 = 36. The first character is
        // typed on the sheet itself, which opens the edit, and only the rest goes into the name
        // box. The name must therefore have at least one character.
        focusRow(36);
        type(typed.at(0).toLatin1());
        typeInto(sheet->txtEditPatientName, typed.mid(1));
        enter(sheet->txtEditPatientName);
    }
    // The next count inserts into patients fail with the engine's error.
    void failPatientInserts(int count, const char* error)
    {
        // Set before the trigger exists. SQLite keeps the address of this member, not its value,
        // so a later change to the counter takes effect at the next insert.
        collisions = count;
        sqlite3* db = gMainDb->impl()->db;
        ASSERT_EQ(sqlite3_create_function(db, "cv_collide", 0, SQLITE_UTF8, &collisions, Collide, nullptr, nullptr),
                  SQLITE_OK);
        // A TEMP trigger belongs to this connection alone, so inserts from another connection are
        // not refused. The error text goes into the SQL literal as it is and must not hold a
        // single quote. It has the form number#message, and the trigger puts another # in front.
        const QByteArray trigger = QByteArray("CREATE TEMP TRIGGER refuse BEFORE INSERT ON patients WHEN cv_collide() "
                                              "BEGIN SELECT RAISE(ABORT, '#") + error + "'); END";
        ASSERT_EQ(sqlite3_exec(db, trigger.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    static long patients() { return scalar(QStringLiteral("Select Count(*) From patients")).toInt(); }

    // AppIDs in the order their details were asked for. An empty list means the look-up ended
    // before that last step.
    QList<long> details;
    // Lowered by Collide through the pointer registered in failPatientInserts.
    int collisions = 0;
};

// A comma divides first, with the last name in front of it. Without one the last space divides, so
// John Paul Smith gives Smith and John Paul, and a single word is a last name. A trailing space
// leaves the last name empty. Only the space after the comma is dropped; the one before it stays
// in the last name.
TEST(TypedNameTest, TheNameSplitsIntoLastAndFirstParts)
{
    const struct {
        const char* typed;
        TypedNameParts parts;
    } cases[] = {
        {"Smith, John", {"Smith", "John"}},
        {"John Paul Smith", {"Smith", "John Paul"}},
        {"Smith", {"Smith", ""}},
        {"John ", {"", "John"}},
        {"Smith , Jo", {"Smith ", "Jo"}},
        {"O'Neil", {"O'Neil", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitTypedName(c.typed), c.parts) << c.typed;
    // Each part gets a closing * and so matches by its beginning, and a quote is doubled to stay
    // inside the SQL literal.
    EXPECT_EQ(TypedNameCondition({"O'Neil", "Jo"}), QStringLiteral("FName Like 'Jo*' And LName Like 'O''Neil*'"));
    // An empty part becomes a bare *. Typed wildcards are each put in brackets and stand for
    // themselves, which leaves the added * as the only working one.
    EXPECT_EQ(TypedNameCondition({"[*?#", ""}), QStringLiteral("FName Like '*' And LName Like '[[][*][?][#]*'"));
}

// The patient already there has number 7, so the new one is expected to get 8 and the booking to
// carry that number.
TEST_F(SheetBookingTest, NobodyOfThatNameAndYesRegistersTheNewPatientAndLinksTheBooking)
{
    addPatient(7, QStringLiteral("Ann"), QStringLiteral("Lee"));
    dialogs->answer(vbYes);
    book(QStringLiteral("Dunn, Cy"));
    EXPECT_EQ(dialogs->messages().first(), QStringLiteral("Patient not found in the database.\r\nIs this a new patient?"));
    ASSERT_EQ(patients(), 2);
    // Nz turns a Null phone into a dash, so the expected text tells a phone that was never stored
    // from an empty one.
    EXPECT_EQ(scalar(QStringLiteral("Select LName & '/' & FName & '/' & Nz(HPhone, '-') From patients "
                                    "Where PatientID=8")),
              QStringLiteral("Dunn/Cy/-"));
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(column(QStringLiteral("PatientID"), 1), QStringLiteral("8"));
    // The linked row shows the new patient's first name before the last, not the text as it was
    // typed.
    EXPECT_EQ(column(QStringLiteral("PatientName"), 1), QStringLiteral("Cy Dunn"));
    EXPECT_EQ(column(QStringLiteral("PatientPhone"), 1), QString());
    EXPECT_EQ(details, QList<long>{1});
    EXPECT_FALSE(sheet->bEditing);
}

// No ends the look-up before anything is stored: no patient, no appointment, no details. The box
// keeps its text and the edit stays open, so Enter can be pressed again.
TEST_F(SheetBookingTest, NobodyOfThatNameAndNoCreatesNothingAndTheEditGoesOn)
{
    dialogs->answer(vbNo);
    book(QStringLiteral("Dunn"));
    EXPECT_EQ(patients(), 0);
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(sheet->bEditing);
    EXPECT_EQ(sheet->txtEditPatientName->Text(), QStringLiteral("Dunn"));
    EXPECT_TRUE(details.isEmpty());
    // The second Enter runs the whole look-up again and needs an answer of its own, which makes
    // two questions in all.
    dialogs->answer(vbNo);
    enter(sheet->txtEditPatientName);  // asked again
    EXPECT_EQ(dialogs->asked().size(), 2u);
}

// Counting on from patient 7, the new one would get 8. The other connection takes 8 and 9 during
// the booking, so the number has to move on to 10, and the user must notice nothing of it.
TEST_F(SheetBookingTest, PatientsAnotherWorkstationStoresMeanwhileGiveTheNewPatientTheNextNumber)
{
    addPatient(7, QStringLiteral("Ann"), QStringLiteral("Lee"));
    dialogs->answer(vbYes);
    {
        OtherWorkstationWrites other(gMainDb->Name(),
                                     {QStringLiteral("Insert Into patients (PatientID, LName) Values (8, 'One')"),
                                      QStringLiteral("Insert Into patients (PatientID, LName) Values (9, 'Two')")});
        book(QStringLiteral("Dunn"));
        // Without this check the test could pass the other connection by: it shows that both
        // inserts went in while the booking ran.
        EXPECT_TRUE(other.done());
    }
    EXPECT_EQ(scalar(QStringLiteral("Select PatientID From patients Where LName='Dunn'")).toInt(), 10);
    EXPECT_EQ(column(QStringLiteral("PatientID"), 1), QStringLiteral("10"));
    EXPECT_EQ(dialogs->asked().size(), 1u);  // no error shown
}

TEST_F(SheetBookingTest, AFailedNewPatientIsReportedOnceAndNotAskedAgain)
{
    // Only the first insert fails. A second try would succeed and leave one patient, so the count
    // of 0 below also shows that this error is not tried again.
    failPatientInserts(1, "3027#Cannot update. Database or object is read-only.");
    ErrorRecorder errors;
    dialogs->answer(vbYes);
    book(QStringLiteral("Dunn"));
    EXPECT_EQ(patients(), 0);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(dialogs->asked().size(), 1u);  // the question only
    // Reported errors are recorded apart from the dialogs, so the one dialog above is the question
    // and the failure is counted here.
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.messages().first().contains(QStringLiteral("read-only")));
    EXPECT_TRUE(details.isEmpty());
    EXPECT_TRUE(sheet->bEditing);  // the typed name stays
}

TEST_F(SheetBookingTest, OneMatchStillOpensTheChooserAndCancelKeepsTheTypedName)
{
    addPatient(7, QStringLiteral("Ann"), QStringLiteral("O'Neil"));
    // A chooser that returns 0 stands for Cancel.
    chooser(0);
    book(QStringLiteral("O'Neil"));
    ASSERT_EQ(chooserWhere.size(), 1);
    EXPECT_EQ(chooserWhere[0], QStringLiteral("FName Like '*' And LName Like 'O''Neil*'"));
    // The appointment is stored although nobody was chosen. It keeps the typed name with PatientID
    // 0, and its details still open.
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(column(QStringLiteral("PatientName"), 1), QStringLiteral("O'Neil"));
    EXPECT_EQ(column(QStringLiteral("PatientID"), 1), QStringLiteral("0"));
    EXPECT_EQ(details, QList<long>{1});
}

TEST_F(SheetBookingTest, TheChosenPatientIsLinkedWithTheHomePhone)
{
    addPatient(7, QStringLiteral("Ann"), QStringLiteral("O'Neil"), QVariant(), QVariant(), QStringLiteral("613-555-0107"));
    addPatient(8, QStringLiteral("Bo"), QStringLiteral("O'Neill"));
    // The typed text is lower case with only an initial, so the name stored below can only come
    // from the chooser.
    chooser(7, QStringLiteral("O'Neil, Ann"));
    book(QStringLiteral("o'neil, a"));
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(column(QStringLiteral("PatientID"), 1), QStringLiteral("7"));
    EXPECT_EQ(column(QStringLiteral("PatientName"), 1), QStringLiteral("O'Neil, Ann"));
    EXPECT_EQ(column(QStringLiteral("PatientPhone"), 1), QStringLiteral("613-555-0107"));
    EXPECT_EQ(item(1).PatientID, 7);  // the day was read again
    EXPECT_EQ(details, QList<long>{1});
    // Typed wildcards find nothing they should not, and fail nothing.
    dialogs->answer(vbNo);
    // An open bracket starts a character list in a Like pattern. Put in brackets it is an ordinary
    // character that matches neither patient, so the usual question comes instead of an error.
    book(QStringLiteral("["));
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Patient not found in the database.\r\nIs this a new patient?"));
}

// The warning comes after the choice, when the row is already stored. No therefore leaves the
// booking in place under its typed name with PatientID 0, and the details stay closed.
TEST_F(SheetBookingTest, ABookingThatDayWithAnotherProviderWarnsAndNoLeavesItUnlinked)
{
    addPatient(7, QStringLiteral("Ann"), QStringLiteral("Lee"));
    addAppointment({.id = 3, .doctor = QStringLiteral("B2"), .time = 810, .patientID = 7});
    chooser(7, QStringLiteral("Lee, Ann"));
    dialogs->answer(vbNo);
    book(QStringLiteral("Lee"));
    // 810 minutes are 1:30 pm. The hour is padded to two places, which gives the two spaces after
    // "at".
    EXPECT_EQ(dialogs->last().text, QStringLiteral("This patient already has\r\nan appointment for today\r\nwith B2 at "
                                                   " 1:30 pm.\r\n\r\nAre you sure you want to save it?"));
    const long booked = scalar(QStringLiteral("Select AppID From appointments Where DoctorID='A1'")).toInt();
    EXPECT_EQ(column(QStringLiteral("PatientID"), booked), QStringLiteral("0"));
    EXPECT_EQ(column(QStringLiteral("PatientName"), booked), QStringLiteral("Lee"));
    EXPECT_TRUE(details.isEmpty());
    // Appointment 3 belongs to B2 and is not on this sheet, so only the new booking is loaded.
    EXPECT_EQ(loadedIDs(), QList<long>{booked});
}

// The same-day check does not leave out the appointment being edited. Its own 9:00 entry with A1
// brings up the warning, and No must not take away the link it had before.
TEST_F(SheetBookingTest, AnAppointmentLinkedToTheChosenPatientMeetsItselfAndNoKeepsTheLink)
{
    addPatient(7, QStringLiteral("Ann"), QStringLiteral("Lee"));
    addAppointment({.id = 5, .time = 540, .patientID = 7, .name = QStringLiteral("Ann Lee")});
    chooser(7, QStringLiteral("Lee, Ann"));
    focusRow(36);
    sheet->FocusApp(indexOf(5));
    sheet->EditingStart(indexOf(5));
    // The whole name is replaced, but it still describes Ann Lee, so number 7 stays valid for it.
    sheet->txtEditPatientName->SetText(QStringLiteral("Lee, A"));
    sheet->txtEditPatientName->setFocus();
    dialogs->answer(vbNo);
    enter(sheet->txtEditPatientName);
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("with A1 at  9:00 am.")));
    EXPECT_EQ(column(QStringLiteral("PatientID"), 5), QStringLiteral("7"));
    EXPECT_TRUE(details.isEmpty());
}

// The box is stored before the chooser opens: a number that the typed name
// does not describe must not stay behind with it when nobody is chosen.
TEST_F(SheetBookingTest, ANameTypedOverABookedPatientKeepsTheirNumberOnlyWhenItNamesThem)
{
    struct Case {
        const char* id;  // in the number box when Enter is pressed in the name box
        const char* name;
        const char* stored;  // PatientID after the chooser is cancelled
    } const cases[] = {
        {"7", "Smith", "0"},     // another patient's name over the booked one
        {"99999", "Smith", "0"}, // a number nobody has
        {"7", "Lee, A", "7"},    // the booked patient, named again
        {"8", "Smith", "8"},     // the number of the patient the name gives
    };
    addPatient(7, QStringLiteral("Ann"), QStringLiteral("Lee"));
    addPatient(8, QStringLiteral("Bo"), QStringLiteral("Smith"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.name);
        // Each case starts again from the same booking linked to patient 7, since the case before
        // has changed its name and perhaps its number.
        exec(QStringLiteral("Delete From appointments"));
        addAppointment({.id = 5, .time = 540, .patientID = 7, .name = QStringLiteral("Ann Lee")});
        chooser(0);
        focusRow(36);
        sheet->FocusApp(indexOf(5));
        sheet->EditingStart(indexOf(5));
        // The number box is filled directly, without leaving it by a key, and the focus then goes
        // to the name box. Enter there has to judge a number that the name look-up did not supply.
        sheet->txtEditPatientID->SetText(QString::fromLatin1(c.id));
        sheet->txtEditPatientName->SetText(QString::fromLatin1(c.name));
        sheet->txtEditPatientName->setFocus();
        enter(sheet->txtEditPatientName);
        EXPECT_EQ(chooserWhere.size(), 1);
        // The list grows with every chooser opened, so it is emptied to let the next case expect
        // exactly one entry again.
        chooserWhere.clear();
        EXPECT_EQ(column(QStringLiteral("PatientID"), 5), QString::fromLatin1(c.stored));
        EXPECT_EQ(column(QStringLiteral("PatientName"), 5), QString::fromLatin1(c.name));
        EXPECT_FALSE(sheet->bEditing);
    }
}

// A press on a covered row focuses the covering appointment, yet the typed name must become a new
// booking on the pressed row and leave the covering one as it was.
TEST_F(SheetBookingTest, ANameTypedOnARowAnotherAppointmentCoversIsBookedOnThatRow)
{
    addPatient(7, QStringLiteral("Hana"), QStringLiteral("Lagevich"));
    addAppointment({.id = 3, .time = 720, .length = 75, .name = QStringLiteral("Covering")});
    chooser(7, QStringLiteral("Lagevich, Hana"));
    focusRow(0);
    // Row 52 is 52 * 15 = 780 minutes, and the appointment at 720 runs 75 minutes to 795, so it
    // covers that row. The extra 30 twips put the press inside the row.
    press(600, 52 * 255 + 30);  // the 1:00 row, inside 12:00 to 1:15
    ASSERT_EQ(sheet->iFocusApp, indexOf(3));
    type('L');
    typeInto(sheet->txtEditPatientName, QStringLiteral("agevich, H"));
    enter(sheet->txtEditPatientName);
    const long booked = scalar(QStringLiteral("Select AppID From appointments Where PatientID=7")).toInt();
    // A look-up that finds no row gives 0 here, and the checks below need a real appointment.
    ASSERT_NE(booked, 0);
    EXPECT_EQ(column(QStringLiteral("AppTime"), booked), QStringLiteral("780"));
    EXPECT_EQ(column(QStringLiteral("AppTime"), 3), QStringLiteral("720"));
    // Beside the one it overlaps, after the reload.
    EXPECT_EQ(item(booked).Top, 52 * 255);
    // Overlapping boxes share the column, the later one starting where the width of the earlier
    // one ends.
    EXPECT_EQ(item(booked).Left, item(3).Left + item(3).Width);
    EXPECT_EQ(details, QList<long>{booked});
}

// The chooser is ready to return a matching patient, so its empty list shows that the look-up
// stopped at the failed save and not for want of a match.
TEST_F(SheetBookingTest, AFailedSaveStopsTheLookUpBeforeTheChooser)
{
    addPatient(7, QStringLiteral("Ann"), QStringLiteral("Lee"));
    chooser(7, QStringLiteral("Lee, Ann"));
    focusRow(36);
    type('l');
    typeInto(sheet->txtEditPatientName, QStringLiteral("ee"));
    // Switched to read-only after the typing, so the save that Enter starts is the write that
    // fails.
    reopenReadOnly();
    enter(sheet->txtEditPatientName);
    EXPECT_TRUE(chooserWhere.isEmpty());
    EXPECT_TRUE(details.isEmpty());
    EXPECT_FALSE(dialogs->asked().empty());  // the save said why
}

// The names, the provider's codes, the status word and the time are all passed in, so the record
// is built here without a database.
TEST(SheetHL7Test, TheRecordOfALinkThroughTheChooser)
{
    AppointmentRecord record{.AppID = 12, .DoctorID = "B2", .PatientID = 7, .PatientName = "Lee, Ann",
                             .PatientPhone = "613-555-0107", .AppDate = QDate(2024, 1, 17), .AppTime = 570,
                             .AppLength = 15, .SlotType = 0, .Notes = "bp", .Status = 0, .ServiceCode = "A007",
                             .DiagCode = "401"};
    const QDateTime now(QDate(2024, 1, 17), QTime(8, 5, 9));
    const AppointmentHL7 m = SheetHL7Record(record, "Ann", "Lee", {"1234", "00", "AB"}, "(None)", now);
    EXPECT_EQ(m.MessageType, QStringLiteral("BAR"));
    EXPECT_EQ(m.PatientID, 7);
    // First name, last name and the booked name come from three different arguments or fields,
    // then the phone. The empty fields between them must stay, as a receiver finds each value by
    // its position.
    EXPECT_EQ(m.PatientFields, QStringLiteral("!Ann!Lee!Lee, Ann!!!!!!!613-555-0107!!!!!!!"));
    // The date is followed by the start as hours and minutes: 570 minutes are 9 * 60 + 30, written
    // 0930. The length of 15 comes next.
    EXPECT_EQ(m.EventFields, QStringLiteral("20240117000000.0000-0930!15!0!"));
    EXPECT_EQ(m.OrderFields, QStringLiteral("12!B2!0!bp!1234!00!AB!(None)!A007!401!"));
    EXPECT_EQ(m.TimeStamp, HL7TimeStamp(now));
    EXPECT_TRUE(m.ExtraSegments.isEmpty());
}
