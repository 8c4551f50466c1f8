// Saving from the appointment details dialog: the field check, inserts and
// updates of the marked boxes only, bound values, the requisition guard,
// failures that keep the entry, keys under concurrent saves, the patient
// form afterwards, and the callers that open the dialog.
#include "tests/appointments/DetailsFixture.h"

#include "appointments/details/AppointmentSave.h"
#include "core/Conversions.h"
#include "patients/frmPatients.h"
#include "patients/swipe/frmSwipe.h"
#include "platform/db/Dao.h"
#include "tests/reference/RefuseWrites.h"

#include <QSignalSpy>
#include <set>
#include <thread>

namespace {

// The fixture gives each case one stored appointment, number 5, so a successful insert shows up as
// number 6 and a refused one leaves the highest key at 5. A case fills a fresh dialog or opens
// number 5, presses save through cmdSave_Click, and then compares the row in the table with the
// dialog's state: visible or hidden, marks kept, messages recorded. The last cases go through the
// day sheet and the swiped card instead, with a modal form runner playing the user. The dialog is
// a shared instance, so a case that needs it twice unloads it in between.
class AppSaveTest : public AppDetailsTest {
protected:
    void SetUp() override
    {
        AppDetailsTest::SetUp();
        // Times are minutes since midnight, so 570 is 9:30.
        addAppointment({.id = 5, .time = 570, .length = 15, .patientID = 42, .name = "Pat Lee", .phone = "555-0101",
                        .notes = "Fasting"});
    }
    // A new appointment typed into a fresh dialog.
    static frmAppDetails& typedNew()
    {
        // SetText marks the box it fills, and the insert takes the marked boxes only. The phone
        // and the notes are left out here on purpose: a case that expects Null or its own value
        // there relies on it.
        frmAppDetails& f = FormInstance<frmAppDetails>();
        f.txtFields[frmAppDetails::boxDoctorID].SetText(QStringLiteral("A1"));
        // The apostrophe would end a quoted SQL text if the value were pasted into the statement,
        // so finding it stored unchanged shows that it was bound.
        f.txtFields[frmAppDetails::boxPatientName].SetText(QStringLiteral("O'Brien|Pat"));
        f.txtFields[frmAppDetails::boxAppDate].SetText(FormatShortDate(kSheetDay));
        f.txtFields[frmAppDetails::boxAppTime].SetText(QStringLiteral("600"));
        f.txtFields[frmAppDetails::boxAppLength].SetText(QStringLiteral("20"));
        f.txtFields[frmAppDetails::boxSlotType].SetText(QStringLiteral("0"));
        f.txtFields[frmAppDetails::boxStatus].SetText(QStringLiteral("3"));
        return f;
    }
    static long maxID() { return count(QStringLiteral("Select Max(AppID) From appointments")); }
    void listInStage(long appID)
    {
        // The table is created together with its row, so a case can call this only once. ApptID is
        // a text column, which is why the number is passed as text.
        exec(QStringLiteral("Create Table RealReqStage (ApptID Text(20))"));
        exec(QStringLiteral("Insert Into RealReqStage (ApptID) Values (?)"), {QString::number(appID)});
    }
};

TEST_F(AppSaveTest, TheFieldCheckListsEveryProblemAndWritesNothing)
{
    frmAppDetails& f = FormInstance<frmAppDetails>();
    f.txtFields[frmAppDetails::boxPatientID].SetText(QStringLiteral("4a"));
    f.txtFields[frmAppDetails::boxAppLength].SetText(QStringLiteral("0"));
    f.Show();
    f.cmdSave_Click();
    // One press collects all five problems. "4a" is not a number and a length of 0 is refused,
    // while the doctor, the date and the type were never filled in. The assertion stops the case
    // here because last() below needs a recorded message.
    ASSERT_EQ(dialogs->messages(),
              QStringList{QStringLiteral("Doctor ID must be entered.\r\nInvalid Patient ID.\r\nDate must be entered.\r\n"
                                         "Length must be greater than zero.\r\nInvalid type.\r\n")});
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
    EXPECT_EQ(dialogs->last().icon(), vbExclamation);
    EXPECT_TRUE(f.isVisible());
    // The highest key is still that of the fixture's row, so no insert ran.
    EXPECT_EQ(maxID(), 5);
}

TEST_F(AppSaveTest, ANewAppointmentStoresItsBoxesBound)
{
    frmAppDetails& f = typedNew();
    // Filled, then emptied: the patient number is stored as Null, not 0.
    f.txtFields[frmAppDetails::boxPatientID].SetText(QStringLiteral("9"));
    f.txtFields[frmAppDetails::boxPatientID].SetText(QString());
    // Shown first, so that finding the form hidden afterwards proves that the save closed it.
    f.Show();
    f.cmdSave_Click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join("/").toStdString();
    EXPECT_EQ(maxID(), 6);
    EXPECT_EQ(stored(6, "PatientName").toString(), QStringLiteral("O'Brien|Pat")) << "as typed";
    // This Null and the phone's come about differently: the number box was marked and its empty
    // text bound as Null, whereas the phone column is not named in the statement at all.
    EXPECT_TRUE(stored(6, "PatientID").isNull());
    EXPECT_TRUE(stored(6, "PatientPhone").isNull()) << "never filled: not in the insert";
    EXPECT_EQ(stored(6, "AppDate").toDate(), kSheetDay);
    EXPECT_EQ(stored(6, "AppTime").toLongLong(), 600);
    EXPECT_EQ(stored(6, "Status").toLongLong(), 3);
    EXPECT_EQ(f.txtFields[frmAppDetails::boxAppID].Text(), QString()) << "the dialog keeps no key";
}

TEST_F(AppSaveTest, AnUpdateWritesTheMarkedColumnsOnly)
{
    // Opening reads the row into the boxes, so from here on the dialog holds the old name, Pat
    // Lee.
    frmAppDetails& f = opened(5);
    // Changed elsewhere after the dialog read the row: an update of the
    // notes alone leaves it.
    exec(QStringLiteral("Update appointments Set PatientName='Elsewhere' Where AppID=5"));
    f.txtFields[frmAppDetails::boxNotes].SetText(QStringLiteral("It's | fine"));
    // Loading the row must leave no marks behind. If the name were marked too, the save would
    // write Pat Lee back over the change made elsewhere.
    ASSERT_EQ(marks(f), QStringList{QStringLiteral("Notes")});
    f.Show();
    f.cmdSave_Click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(stored(5, "Notes").toString(), QStringLiteral("It's | fine"));
    EXPECT_EQ(stored(5, "PatientName").toString(), QStringLiteral("Elsewhere"));
    // Unloading makes the next opened(5) start from a fresh dialog that reads the row as it is
    // stored now.
    UnloadForm<frmAppDetails>();

    frmAppDetails& g = opened(5);
    // Emptying a filled box counts as a change: it is marked, and the update has to clear the
    // column instead of skipping it.
    g.txtFields[frmAppDetails::boxNotes].SetText(QString());
    g.Show();
    g.cmdSave_Click();
    EXPECT_TRUE(stored(5, "Notes").isNull()) << "emptied: Null";
}

TEST_F(AppSaveTest, NotesKeepTheirLineBreaksAndTheirLength)
{
    frmAppDetails& f = opened(5);
    // The steps run while the dialog is shown modally, because the notes editor hands its text
    // over on a change of focus.
    showModal(f, [](frmAppDetails& w) {
        w.txtNotes.setFocus();
        w.txtNotes.setPlainText(QStringLiteral("Fasting\nBring the list"));
        // Leaving the editor copies its text to the notes box, turning each line feed into a
        // carriage return and line feed.
        w.txtFields[frmAppDetails::boxDiagCode].SetFocus();
        EXPECT_EQ(w.txtFields[frmAppDetails::boxNotes].Text(), QStringLiteral("Fasting\r\nBring the list"));
        // The column holds 250 characters, a line break counting two.
        w.txtNotes.setPlainText(QString(240, QLatin1Char('x')) + QStringLiteral("\n") + QString(20, QLatin1Char('y')));
        // With the break counted as two characters the text would have 240 + 2 + 20 = 262, so
        // twelve have to go to reach the limit.
        EXPECT_EQ(w.NotesText().size(), frmAppDetails::kNotesLength);
        // Saved by the access key while the notes keep the focus.
        w.txtNotes.setFocus();
        w.txtNotes.setPlainText(QStringLiteral("Fasting\nBring the list\nand water"));
        // The focus never leaves the editor this time, so the save itself has to fetch the text;
        // otherwise the words "and water" would be missing from the row.
        w.cmdSave_Click();
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(stored(5, "Notes").toString(), QStringLiteral("Fasting\r\nBring the list\r\nand water"));
    UnloadForm<frmAppDetails>();
    frmAppDetails& g = opened(5);
    // Reading turns the stored pairs back into single line feeds, so opening and saving again does
    // not pile up breaks.
    EXPECT_EQ(g.txtNotes.toPlainText(), QStringLiteral("Fasting\nBring the list\nand water"));
}

TEST_F(AppSaveTest, NoChangeWritesNothingAndTheOptionOpensThePatient)
{
    addPatient(42, QStringLiteral("Pat"), QStringLiteral("Lee"));
    ASSERT_TRUE(RefuseWrites(path(QStringLiteral("medical.mdb")), QStringLiteral("appointments"),
                             QStringLiteral("UPDATE")));
    // With this option at 1, a save that succeeds goes on to show the patient form for the
    // appointment's patient.
    setOption("BW", "1");
    frmAppDetails& f = opened(5);
    f.Show();
    f.cmdSave_Click();  // a statement would be refused and reported
    EXPECT_FALSE(f.isVisible());
    // FormInstance creates the form if it is not there yet, so only its visibility and the loaded
    // number show that the save opened it.
    frmPatients& p = FormInstance<frmPatients>();
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.txtFields[0].Text(), QStringLiteral("42"));
    p.Hide();
}

TEST_F(AppSaveTest, ThePatientFormKeepsUnsavedEditsAndNeedsAPatient)
{
    setOption("BW", "1");
    // A patient number of 0 stands for an appointment without a patient.
    addAppointment({.id = 6, .patientID = 0, .name = "Walk-in"});
    frmPatients& p = FormInstance<frmPatients>();
    frmAppDetails& f = opened(6);
    f.Show();
    f.cmdSave_Click();
    EXPECT_FALSE(p.isVisible()) << "no patient number: nothing opens";
    UnloadForm<frmAppDetails>();

    p.txtFields[1].SetText(QStringLiteral("Half typed"));
    // Modified tells the save that the patient form holds unsaved input. The form is still brought
    // up, but patient 42 is not loaded into it, which would overwrite the typed name.
    p.Modified = true;
    frmAppDetails& g = opened(5);
    g.Show();
    g.cmdSave_Click();
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.txtFields[1].Text(), QStringLiteral("Half typed"));
    // The form is shared, so the flag is cleared and the form hidden before the case ends.
    p.Modified = false;
    p.Hide();
}

TEST_F(AppSaveTest, ANewAppointmentTakesThePatientsName)
{
    addPatient(42, QStringLiteral("Jane"), QStringLiteral("Doe"), QDate(1970, 3, 4), QVariant(),
               QStringLiteral("555-0199"));
    frmAppDetails& f = typedNew();
    f.txtFields[frmAppDetails::boxPatientID].SetText(QStringLiteral("42"));
    f.txtFields[frmAppDetails::boxNotes].SetText(QStringLiteral("Bring the x-ray"));
    f.Show();
    f.cmdSave_Click();
    // The name box held "O'Brien|Pat" from typedNew. Once a patient number is given, the name on
    // the patient's record replaces it, and the phone that nobody typed is filled in as well.
    EXPECT_EQ(stored(6, "PatientName").toString(), QStringLiteral("Jane Doe"));
    EXPECT_EQ(stored(6, "PatientPhone").toString(), QStringLiteral("555-0199"));
    EXPECT_EQ(stored(6, "Notes").toString(), QStringLiteral("Bring the x-ray")) << "typed notes are kept";
}

TEST_F(AppSaveTest, TheRequisitionProgramsAppointmentsAreReadOnly)
{
    // Being listed in this table is all that makes number 5 read-only; its own row is unchanged.
    listInStage(5);
    frmAppDetails& f = opened(5);
    f.txtFields[frmAppDetails::boxPatientName].SetText(QStringLiteral("Changed"));
    f.Show();
    f.cmdSave_Click();
    EXPECT_EQ(dialogs->messages(), QStringList{kReadOnly});
    EXPECT_EQ(dialogs->last().icon(), vbCritical);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(stored(5, "PatientName").toString(), QStringLiteral("Pat Lee"));
    // Each log entry ends with a line break, which leaves an empty piece after the last one.
    // Skipping empty pieces makes the size equal the number of logged attempts.
    const QStringList log = QString::fromLatin1(readFile(path(QStringLiteral("CancelLog.txt"))))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 1);
    // Only the end of the entry is compared; whatever comes before the text is left open.
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" tried to change App ID 5\""))) << log[0].toStdString();
}

TEST_F(AppSaveTest, AFailedWriteKeepsTheDialogAndTheEntry)
{
    struct Case {
        const char* operation;
        bool isNew;
    };
    for (const Case c : {Case{"INSERT", true}, Case{"UPDATE", false}}) {
        ASSERT_TRUE(RefuseWrites(path(QStringLiteral("medical.mdb")), QStringLiteral("appointments"),
                                 QLatin1String(c.operation)));
        // Declared inside the loop, so each round starts with no reports and exactly one is
        // expected.
        ErrorRecorder errors;
        frmAppDetails& f = c.isNew ? typedNew() : opened(5);
        if (!c.isNew)
            f.txtFields[frmAppDetails::boxPatientName].SetText(QStringLiteral("Changed"));
        // Taken before the save, because a failed write must leave the marks as they were. If they
        // were cleared, a second press would leave those columns out.
        const QStringList marked = marks(f);
        f.Show();
        f.cmdSave_Click();
        ASSERT_EQ(errors.reports.size(), 1u) << c.operation;
        const QString statement = c.isNew ? QStringLiteral("Insert Into appointments") : QStringLiteral("Update appointments");
        EXPECT_TRUE(errors.last().details.contains(statement)) << errors.last().details.toStdString();
        EXPECT_TRUE(f.isVisible()) << c.operation;
        EXPECT_EQ(marks(f), marked);
        EXPECT_EQ(maxID(), 5);
        EXPECT_EQ(stored(5, "PatientName").toString(), QStringLiteral("Pat Lee"));
        f.Hide();
        UnloadForm<frmAppDetails>();
        // The refusal is lifted before the next round, which refuses the other operation.
        allowWrites(QLatin1String(c.operation));
    }
}

TEST_F(AppSaveTest, ConcurrentNewAppointmentsTakeDistinctKeys)
{
    const QString file = path(QStringLiteral("medical.mdb"));
    constexpr int kEach = 15;
    const auto save = [&file](const QString& who) {
        // Each thread opens a database of its own, so the two compete for keys as two separate
        // programs would.
        auto db = dao::Database::Open(file);
        for (int i = 0; i < kEach; ++i) {
            // Each entry is a column name, a flag for a numeric column and the text to store.
            const AppointmentWriteResult r =
                InsertAppointment(*db, {{QStringLiteral("DoctorID"), false, QStringLiteral("A1")},
                                        {QStringLiteral("PatientName"), false, who},
                                        {QStringLiteral("AppTime"), true, QString::number(480 + i)}});
            // A failed expectation is recorded and the loop goes on, so both threads still reach
            // their join.
            EXPECT_TRUE(r.stored) << (r.error ? r.error->description().toStdString() : std::string());
        }
    };
    std::thread first(save, QStringLiteral("first"));
    std::thread second(save, QStringLiteral("second"));
    first.join();
    second.join();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From appointments Where PatientName In ('first','second')")),
              2 * kEach);
    // Both threads' 30 rows and the fixture's one make 31. Two saves that took the same key would
    // lower this count.
    EXPECT_EQ(count(QStringLiteral("Select Count(Distinct AppID) From appointments")), 2 * kEach + 1);
}

TEST_F(AppSaveTest, ValuesAreBoundByTheirColumnsType)
{
    struct Case {
        AppColumnValue value;
        QVariant expected;
    };
    // The flag alone does not settle the type: AppDate comes out as a date although it is flagged
    // like Notes. An empty number becomes Null rather than 0, and "x" in a numeric column stays
    // text instead of turning into a number.
    for (const Case& c : {Case{{"AppTime", true, "570"}, qlonglong(570)}, Case{{"PatientID", true, ""}, QVariant()},
                          Case{{"AppDate", false, "2024/01/17"}, QDate(2024, 1, 17)},
                          Case{{"Notes", false, "O'Brien"}, QStringLiteral("O'Brien")},
                          Case{{"AppLength", true, "x"}, QStringLiteral("x")}}) {
        EXPECT_EQ(AppColumnBinding(c.value), c.expected) << c.value.column.toStdString();
    }
}

// --- the callers --------------------------------------------------------------------------

TEST_F(AppSaveTest, TheDaySheetReloadsAfterAnEditAndTellsOfAMove)
{
    // The sheet has to hold the day first, so that the new length below can only come from a
    // reload.
    sheet->LoadDay();
    QSignalSpy moved(sheet.get(), &CoolSheet::AppChanged);
    // The runner is called in place of the modal loop: it receives the form that AppProperties
    // opens and does what a user would do before it returns.
    SetModalFormRunner([](Form& w) {
        auto& f = static_cast<frmAppDetails&>(w);
        f.txtFields[frmAppDetails::boxAppLength].SetText(QStringLiteral("45"));
        f.cmdSave_Click();
    });
    sheet->AppProperties(5);
    EXPECT_EQ(item(5).AppLength, 45) << "reloaded";
    // A new length leaves the appointment with its doctor, so nothing is announced.
    EXPECT_EQ(moved.count(), 0);
    EXPECT_FALSE(IsLoaded<frmAppDetails>());

    SetModalFormRunner([](Form& w) {
        auto& f = static_cast<frmAppDetails&>(w);
        f.txtFields[frmAppDetails::boxDoctorID].SetText(QStringLiteral("B2"));
        f.cmdSave_Click();
    });
    sheet->AppProperties(5);
    // Moving it to doctor B2 takes it off this sheet, and that is announced exactly once.
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(stored(5, "DoctorID").toString(), QStringLiteral("B2"));

    // A dialog that cannot load shows nothing.
    exec(QStringLiteral("Drop Table appointments"));
    ErrorRecorder errors;
    bool shown = false;
    SetModalFormRunner([&shown](Form&) { shown = true; });
    // The failed read is reported once, the runner is never called, and the half-opened dialog is
    // unloaded again.
    sheet->AppProperties(5);
    EXPECT_FALSE(shown);
    EXPECT_EQ(errors.reports.size(), 1u);
    EXPECT_FALSE(IsLoaded<frmAppDetails>());
}

TEST_F(AppSaveTest, ASwipedCardBooksAnAppointmentForNow)
{
    // Only the last argument, the work phone, is given. The dialog has to fall back on it because
    // the patient has no other number.
    addPatient(42, QStringLiteral("Jane"), QStringLiteral("Doe"), QVariant(), QVariant(), QVariant(),
               QStringLiteral("555-0300"));
    // Slot type 0 supplies the length and the service code of the booking, and gLastDoctor
    // supplies the doctor.
    exec(QStringLiteral("Update apptimeslots Set DefaultLength=10, DefaultServiceCode='A001' Where ID=0"));
    gLastDoctor = QStringLiteral("A1");
    // The fixed clock makes the time predictable: 14:25 appears as 2, 25 and pm, and is stored as
    // 865 minutes.
    clock().setNow(QDateTime(kSheetDay, QTime(14, 25)));
    ASSERT_TRUE(frmSwipe::onOpenAppointmentForCard);
    SwipedCard card;
    card.FirstName = QStringLiteral("Jane");
    card.LastName = QStringLiteral("Doe");
    card.PatientID = 42;
    SetModalFormRunner([](Form& w) {
        auto& f = static_cast<frmAppDetails&>(w);
        // An empty key marks the appointment as new, so the save inserts it.
        EXPECT_EQ(f.txtFields[frmAppDetails::boxAppID].Text(), QString());
        EXPECT_EQ(f.txtFields[frmAppDetails::boxPatientPhone].Text(), QStringLiteral("555-0300")) << "work phone";
        EXPECT_EQ(f.txtHour.Text() + f.txtMinute.Text() + f.txtAMPM.Text(), QStringLiteral("225pm"));
        EXPECT_EQ(f.txtStatus.Text(), QStringLiteral("Waiting"));
        EXPECT_EQ(f.txtFields[frmAppDetails::boxAppLength].Text(), QStringLiteral("10"));
        f.cmdSave_Click();
    });
    frmSwipe::onOpenAppointmentForCard(card);
    EXPECT_EQ(stored(6, "PatientName").toString(), QStringLiteral("Jane Doe"));
    EXPECT_EQ(stored(6, "AppTime").toLongLong(), 14 * 60 + 25);
    EXPECT_EQ(stored(6, "ServiceCode").toString(), QStringLiteral("A001"));
    EXPECT_EQ(stored(6, "DoctorID").toString(), QStringLiteral("A1"));
    EXPECT_FALSE(IsLoaded<frmAppDetails>());
    // The last doctor is a global, so it is emptied to keep it from reaching later cases.
    gLastDoctor.clear();
}

}  // namespace
