// The appointment details dialog: loading a stored appointment into its
// boxes and proxies, the slot-type defaults, the typing rules as the boxes
// apply them, and the patient check.
#include "tests/appointments/DetailsFixture.h"

#include "core/controls/KeyMapping.h"
#include "core/controls/VbColor.h"
#include "core/Conversions.h"

namespace {

// Every test here starts from two slot types, one doctor and one appointment whose columns are all
// filled. Tests that need a bare, zero or Null value add their own row or type.
class AppDetailsDialogTest : public AppDetailsTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, because the helpers below write into what it prepares.
        AppDetailsTest::SetUp();
        // Both shortcuts begin with the letter a, "A" for type 3 and "al" for type 7, so one typed
        // "a" matches both. Type 7 has a Null service code, which lets a test see what a missing
        // default leaves behind.
        addSlotType(3, QStringLiteral("Annual"), RGB(200, 10, 20), QStringLiteral("A"), 30, QStringLiteral("A007"),
                    QStringLiteral("300"));
        addSlotType(7, QStringLiteral("Allergy"), RGB(0, 90, 0), QStringLiteral("al"), 20, QVariant(),
                    QStringLiteral("477"));
        // The types are loaded only after both rows exist, so that the loaded list holds them.
        LoadSlotTypes();
        addDoctor(QStringLiteral("A1"), QStringLiteral("Ann"), QStringLiteral("Lane"));
        // The values are picked to be told apart on screen: 570 minutes is 9:30, the name carries
        // an apostrophe and a comma, and the notes carry a bar. PlacerID has no box in the dialog.
        // The date is bound as a parameter, so its text form plays no part here.
        exec(QStringLiteral("Insert Into appointments (AppID, DoctorID, PatientID, PatientName, PatientPhone, "
                            "AppDate, AppTime, AppLength, SlotType, Notes, Status, ServiceCode, DiagCode, PlacerID) "
                            "Values (5, 'A1', 42, 'O''Brien, Pat', '(416) 555-0101', ?, 570, 15, 3, "
                            "'Fasting|bring list', 8, 'A007', '300', 'LAB7')"),
             {kSheetDay});
    }
};

TEST_F(AppDetailsDialogTest, LoadingShowsEveryColumnAndMarksNothing)
{
    frmAppDetails& f = opened(5);
    // The list is in box order, because the loop below compares entry i with box i. A new box
    // needs its value at the same position, or each comparison after it shifts.
    const QStringList expected{QStringLiteral("5"),    QStringLiteral("A1"),  QStringLiteral("42"),
                               QStringLiteral("O'Brien, Pat"), QStringLiteral("(416) 555-0101"),
                               FormatShortDate(kSheetDay), QStringLiteral("570"), QStringLiteral("15"),
                               QStringLiteral("3"), QStringLiteral("Fasting|bring list"), QStringLiteral("8"),
                               QStringLiteral("A007"), QStringLiteral("300")};
    for (int i = 0; i < frmAppDetails::kBoxCount; ++i)
        EXPECT_EQ(f.txtFields[i].Text(), expected[i]) << i;
    // The three time boxes are derived from the single stored number: 570 / 60 gives 9, the
    // remainder is 30, and anything below 720 is "am".
    EXPECT_EQ(f.txtHour.Text(), QStringLiteral("9"));
    EXPECT_EQ(f.txtMinute.Text(), QStringLiteral("30"));
    EXPECT_EQ(f.txtAMPM.Text(), QStringLiteral("am"));
    EXPECT_EQ(f.txtTimeSlot.Text(), QStringLiteral("Annual"));
    // The label takes the colour of type 3. The stored number has to go through VbColorToQColor
    // before it can be compared with a Qt colour.
    EXPECT_EQ(f.lblTimeSlot.palette().color(QPalette::Window), VbColorToQColor(RGB(200, 10, 20)));
    EXPECT_EQ(f.txtNotes.toPlainText(), QStringLiteral("Fasting|bring list"));
    EXPECT_EQ(f.txtStatus.Text(), QStringLiteral("Rescheduled")) << "the dialog's own status text";
    EXPECT_EQ(f.lblDoctorID.text(), QStringLiteral("Ann Lane"));
    // Filling the boxes while loading must not count as editing. If a mark or a flag stayed
    // behind, a dialog that was merely opened would look changed.
    EXPECT_TRUE(marks(f).isEmpty());
    EXPECT_FALSE(f.bEdited);
    EXPECT_FALSE(f.bEditedF);
}

TEST_F(AppDetailsDialogTest, APatientNumberOfZeroOrNullShowsEmpty)
{
    struct Case {
        QVariant stored;
        const char* shown;
    };
    long id = 10;
    // The id is raised before use, so the three rows are 11, 12 and 13. A stored 0 and a Null both
    // mean that there is no patient number, while 77 shows as it is.
    for (const Case& c : {Case{0, ""}, Case{QVariant(), ""}, Case{77, "77"}}) {
        addAppointment({.id = ++id, .patientID = c.stored});
        frmAppDetails& f = opened(id);
        EXPECT_EQ(f.txtFields[frmAppDetails::boxPatientID].Text(), QLatin1String(c.shown)) << id;
        EXPECT_TRUE(marks(f).isEmpty());
        // The dialog is unloaded in each round, so that no text from one row is left when the next
        // one loads.
        UnloadForm<frmAppDetails>();
    }
}

TEST_F(AppDetailsDialogTest, AMissingRowOpensEmptyAndAFailedReadIsReported)
{
    // No row has the number 99. Even the box for the appointment number stays empty, so the number
    // asked for is not shown as if it had been found.
    frmAppDetails& f = opened(99);
    for (int i = 0; i < frmAppDetails::kBoxCount; ++i)
        EXPECT_TRUE(f.txtFields[i].Text().isEmpty()) << i;
    UnloadForm<frmAppDetails>();

    // With the table gone the Select itself fails, which is a different case from a Select that
    // finds no row.
    exec(QStringLiteral("Drop Table appointments"));
    // The recorder must exist before the failing read, or the report would not reach it.
    ErrorRecorder errors;
    // LoadAppointment is called directly here, because its return value is part of what is
    // checked.
    frmAppDetails& broken = FormInstance<frmAppDetails>();
    broken.lAppID = 5;
    EXPECT_FALSE(broken.LoadAppointment());
    // This one is an assertion because the next line reads the last report and needs one to be
    // there.
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().details, QStringLiteral("Select * From appointments Where AppID=5"));
}

TEST_F(AppDetailsDialogTest, TypeDefaultsFillOnlyWhatTheTypeGives)
{
    // Two kinds of "no default": type 8 has a length of 0 and Null codes, type 9 has a Null length
    // and a service code only.
    addSlotType(8, QStringLiteral("Bare"), 0, QStringLiteral("B"), 0, QVariant(), QVariant());
    addSlotType(9, QStringLiteral("Null"), 0, QStringLiteral("N"), QVariant(), QStringLiteral("K005"), QVariant());
    struct Case {
        const char* type;
        const char *length, *service, *diag;
    };
    // Type 3 replaces all three values. Type 8 replaces none, since a length of 0 counts as not
    // given. Type 9 changes only the service code to K005. Type 42 does not exist, and the boxes
    // keep what they had.
    for (const Case c : {Case{"3", "30", "A007", "300"}, Case{"8", "15", "X1", "9"}, Case{"9", "15", "K005", "9"},
                         Case{"42", "15", "X1", "9"}}) {
        frmAppDetails& f = FormInstance<frmAppDetails>();
        // The starting values 15, X1 and 9 belong to none of the types, so a box that was left
        // alone can be told from one that was filled.
        f.txtFields[frmAppDetails::boxAppLength].SetText(QStringLiteral("15"));
        f.txtFields[frmAppDetails::boxServiceCode].SetText(QStringLiteral("X1"));
        f.txtFields[frmAppDetails::boxDiagCode].SetText(QStringLiteral("9"));
        f.txtFields[frmAppDetails::boxSlotType].SetText(QLatin1String(c.type));
        // The type is read from the slot-type box, so that box has to be set before this call.
        f.LoadTypeDefaults();
        EXPECT_EQ(f.txtFields[frmAppDetails::boxAppLength].Text(), QLatin1String(c.length)) << c.type;
        EXPECT_EQ(f.txtFields[frmAppDetails::boxServiceCode].Text(), QLatin1String(c.service)) << c.type;
        EXPECT_EQ(f.txtFields[frmAppDetails::boxDiagCode].Text(), QLatin1String(c.diag)) << c.type;
        UnloadForm<frmAppDetails>();
    }
}

TEST_F(AppDetailsDialogTest, BoxesApplyTheirKeyRules)
{
    frmAppDetails& f = opened(5);
    // The steps run while the dialog is up, where focus and key handling work as they do in use.
    // The Cancel click at the end closes it.
    showModal(f, [](frmAppDetails& w) {
        // The shortcut walk ends on the highest matching ID; its defaults
        // load, and what it leaves empty keeps the earlier match's.
        w.txtFields[frmAppDetails::boxServiceCode].SetText(QString());
        // Type 3 matches first and gives 30, A007 and 300. Type 7 then replaces the length with 20
        // and the diagnosis with 477, but its Null service code leaves A007. The service box was
        // emptied beforehand, so A007 can only come from this walk and not from the stored row.
        type(w.txtTimeSlot, QStringLiteral("a"));
        EXPECT_EQ(w.txtFields[frmAppDetails::boxSlotType].Text(), QStringLiteral("7"));
        EXPECT_EQ(w.txtTimeSlot.Text(), QStringLiteral("Allergy"));
        EXPECT_EQ(w.txtFields[frmAppDetails::boxAppLength].Text(), QStringLiteral("20"));
        EXPECT_EQ(w.txtFields[frmAppDetails::boxServiceCode].Text(), QStringLiteral("A007"));
        EXPECT_EQ(w.txtFields[frmAppDetails::boxDiagCode].Text(), QStringLiteral("477"));
        // Choosing a slot type raises bEdited alone. The other flag is looked at again once the
        // doctor has changed.
        EXPECT_TRUE(w.bEdited);
        EXPECT_FALSE(w.bEditedF);

        // Status letters and "+" up to Billed; Backspace changes nothing.
        w.txtStatus.SetFocus();
        // The letter jumps straight to entry 5 of the status list, whatever was selected before;
        // here that was 8.
        type(w.txtStatus, QStringLiteral("n"));
        EXPECT_EQ(w.txtFields[frmAppDetails::boxStatus].Text(), QStringLiteral("5"));
        // One plus goes from 5 to 6, which is Billed. The three that follow have no effect.
        type(w.txtStatus, QStringLiteral("++++"));
        EXPECT_EQ(w.txtStatus.Text(), QStringLiteral("Billed"));
        key(w.txtStatus, Qt::Key_Backspace);
        EXPECT_EQ(w.txtStatus.Text(), QStringLiteral("Billed"));

        // The hour box: "3" moves on, the time is taken when the box is left.
        w.txtHour.SetFocus();
        // No hour of two digits starts with 3, so the digit completes the box and focus moves on.
        // Leaving the box combines 3 with the 30 and "am" already shown: 3 * 60 + 30 = 210.
        type(w.txtHour, QStringLiteral("3"));
        EXPECT_TRUE(w.txtMinute.HasFocusLook());
        EXPECT_EQ(w.txtFields[frmAppDetails::boxAppTime].Text(), QStringLiteral("210"));
        // A step in the minute box reaches the time at once, without leaving the box: 210 + 15 =
        // 225, shown as 45 minutes.
        type(w.txtMinute, QStringLiteral("+"));
        EXPECT_EQ(w.txtFields[frmAppDetails::boxAppTime].Text(), QStringLiteral("225"));
        EXPECT_EQ(w.txtMinute.Text(), QStringLiteral("45"));
        // Backspace is swallowed in the hour box, so the digit stays.
        key(w.txtHour, Qt::Key_Backspace);
        EXPECT_EQ(w.txtHour.Text(), QStringLiteral("3"));

        // Upper case in the codes; the doctor box shows the provider's name.
        w.txtFields[frmAppDetails::boxDiagCode].SetText(QString());
        // The box was emptied first, so the text afterwards is just what was typed, with the
        // letter raised.
        type(w.txtFields[frmAppDetails::boxDiagCode], QStringLiteral("v7"));
        EXPECT_EQ(w.txtFields[frmAppDetails::boxDiagCode].Text(), QStringLiteral("V7"));
        // A changed doctor raises the second flag, even when the text is set by code and not
        // typed.
        w.txtFields[frmAppDetails::boxDoctorID].SetText(QStringLiteral("B2"));
        EXPECT_TRUE(w.bEditedF);
        w.cmdCancel.click();
    });
    // Closing hides the dialog without unloading it, so the reference is still good and the flags
    // can be read.
    EXPECT_FALSE(f.bEdited) << "Close clears both flags";
    EXPECT_FALSE(f.bEditedF);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(AppDetailsDialogTest, EscapeClosesWithoutSaving)
{
    frmAppDetails& f = opened(5);
    showModal(f, [](frmAppDetails& w) {
        // An edit is left pending on purpose; without one, an unchanged row would prove nothing
        // about Escape.
        w.txtFields[frmAppDetails::boxPatientName].SetText(QStringLiteral("Changed"));
        // The key goes to the inner text box, the widget that holds the focus, and has to find its
        // way from there to the dialog.
        QTest::keyClick(w.txtFields[frmAppDetails::boxDiagCode].textBox(), Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_FALSE(f.bEdited);
    // This reads the database and not the box, which still may hold the changed text.
    EXPECT_EQ(stored(5, "PatientName").toString(), QStringLiteral("O'Brien, Pat"));
}

TEST_F(AppDetailsDialogTest, EnterInTheNotesSavesOnlyWithTheOption)
{
    frmAppDetails& f = opened(5);
    showModal(f, [](frmAppDetails& w) {
        w.txtNotes.setFocus();
        w.txtNotes.moveCursor(QTextCursor::End);
        // Option20 is not set yet, so Return belongs to the editor: it adds a line break and the
        // dialog stays open.
        QTest::keyClick(&w.txtNotes, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.txtNotes.toPlainText(), QStringLiteral("Fasting|bring list\n")) << "a line break";
        EXPECT_EQ(marks(w), QStringList{QStringLiteral("Notes")}) << "marked although unchanged";
        EXPECT_TRUE(w.bEdited);
        // A letter at the very start is a capital.
        w.txtNotes.moveCursor(QTextCursor::Start);
        // The caret stands before the first character, so the small x goes in as "X".
        QTest::keyClicks(&w.txtNotes, QStringLiteral("x"));
        EXPECT_TRUE(w.txtNotes.toPlainText().startsWith(QStringLiteral("XFasting")));
        // Cancel drops the line break and the capital. The second half relies on that, since it
        // expects the stored notes with only " today" added.
        w.cmdCancel.click();
    });
    UnloadForm<frmAppDetails>();

    // The option is set while no dialog is loaded, and the appointment is then opened afresh under
    // it.
    setOption("Option20", "1");
    frmAppDetails& g = opened(5);
    showModal(g, [](frmAppDetails& w) {
        w.txtNotes.setFocus();
        w.txtNotes.moveCursor(QTextCursor::End);
        QTest::keyClicks(&w.txtNotes, QStringLiteral(" today"));
        // Return now saves and is used up by that: the stored notes end in "today", with no line
        // break after it.
        QTest::keyClick(&w.txtNotes, Qt::Key_Return);
        EXPECT_FALSE(w.isVisible()) << "saved and closed";
    });
    EXPECT_EQ(stored(5, "Notes").toString(), QStringLiteral("Fasting|bring list today"));
    // A save leaves bEdited raised, whereas Cancel clears it. Code that looks at the flag after
    // closing can tell the two apart.
    EXPECT_TRUE(g.bEdited);
}

TEST_F(AppDetailsDialogTest, ArrowsMoveBetweenTheBoxes)
{
    frmAppDetails& f = opened(5);
    showModal(f, [](frmAppDetails& w) {
        // The walk goes from the date through hour, minute, am/pm, length and slot type to the
        // notes and on to the status.
        w.txtFields[frmAppDetails::boxAppDate].SetFocus();
        key(w.txtFields[frmAppDetails::boxAppDate], Qt::Key_Down);
        EXPECT_TRUE(w.txtHour.HasFocusLook());
        // Each key is sent to a named box and not to whichever has the focus, so the check after
        // these three proves the last move only.
        key(w.txtHour, Qt::Key_Down);
        key(w.txtMinute, Qt::Key_Down);
        key(w.txtAMPM, Qt::Key_Down);
        EXPECT_TRUE(w.txtFields[frmAppDetails::boxAppLength].HasFocusLook());
        key(w.txtFields[frmAppDetails::boxAppLength], Qt::Key_Down);
        key(w.txtTimeSlot, Qt::Key_Down);
        EXPECT_TRUE(w.txtNotes.hasFocus());
        // The notes are an editor of their own, so Down must first serve the text. It leaves for
        // the status box only once the caret is at the very end.
        w.txtNotes.moveCursor(QTextCursor::Start);
        QTest::keyClick(&w.txtNotes, Qt::Key_Down);
        EXPECT_TRUE(w.txtNotes.hasFocus()) << "the caret is not at the end";
        w.txtNotes.moveCursor(QTextCursor::End);
        QTest::keyClick(&w.txtNotes, Qt::Key_Down);
        EXPECT_TRUE(w.txtStatus.HasFocusLook());
        w.cmdCancel.click();
    });
}

TEST_F(AppDetailsDialogTest, TheNameBoxLocksOnceAPatientNumberIsThere)
{
    // This is a fresh dialog with no appointment loaded, so the patient number starts empty.
    frmAppDetails& f = FormInstance<frmAppDetails>();
    showModal(f, [](frmAppDetails& w) {
        w.txtFields[frmAppDetails::boxPatientName].SetFocus();
        EXPECT_FALSE(w.txtFields[frmAppDetails::boxPatientName].Locked());
        w.txtFields[frmAppDetails::boxPatientID].SetFocus();
        type(w.txtFields[frmAppDetails::boxPatientID], QStringLiteral("77"));
        // The lock is checked after the name box gets the focus again, with a number now in place.
        // This test adds no patient row for 77.
        w.txtFields[frmAppDetails::boxPatientName].SetFocus();
        EXPECT_TRUE(w.txtFields[frmAppDetails::boxPatientName].Locked());
        w.cmdCancel.click();
    });
}

TEST_F(AppDetailsDialogTest, ActivationFocusesTheNotesUnlessTheLengthKeepsIt)
{
    frmAppDetails& f = opened(5);
    showModal(f, [](frmAppDetails& w) {
        EXPECT_TRUE(w.txtNotes.hasFocus());
        w.txtFields[frmAppDetails::boxAppLength].SetFocus();
        // The flag holds for one activation. The first event leaves the focus in the length box
        // and clears the flag, and the second sends the focus to the notes as usual.
        w.bLengthFocus = true;
        QEvent activate(QEvent::WindowActivate);
        // The event is delivered directly and handled before the call returns, so the focus can be
        // checked on the next line.
        QCoreApplication::sendEvent(&w, &activate);
        EXPECT_TRUE(w.txtFields[frmAppDetails::boxAppLength].HasFocusLook());
        EXPECT_FALSE(w.bLengthFocus);
        QCoreApplication::sendEvent(&w, &activate);
        EXPECT_TRUE(w.txtNotes.hasFocus());
        w.cmdCancel.click();
    });
}

// --- the patient check --------------------------------------------------------------------

class PatientCheckTest : public AppDetailsTest {
protected:
    // One patient is on record, with a phone and a birth date; the checks expect exactly these
    // values to arrive in the boxes.
    void SetUp() override
    {
        AppDetailsTest::SetUp();
        addPatient(42, QStringLiteral("Jane"), QStringLiteral("Doe"), QDate(1970, 3, 4), QVariant(),
                   QStringLiteral("(416) 555-0199"));
    }
    // Puts a typed name, notes and a patient number into a dialog and then runs the handler for
    // leaving the number box. It returns the dialog, which the caller has to unload.
    frmAppDetails& leftWith(const QString& patientID, const QString& notes = QString())
    {
        frmAppDetails& f = FormInstance<frmAppDetails>();
        f.txtFields[frmAppDetails::boxPatientName].SetText(QStringLiteral("typed"));
        f.txtFields[frmAppDetails::boxNotes].SetText(notes);
        f.txtFields[frmAppDetails::boxPatientID].SetText(patientID);
        // Setting the texts may mark the boxes. The tags are emptied just before the handler runs,
        // so any mark found later comes from the patient check.
        for (int i = 0; i < frmAppDetails::kBoxCount; ++i)
            f.txtFields[i].SetTag(QString());
        // Calling the handler directly needs neither a visible window nor a real change of focus.
        f.txtFields_LostFocus(frmAppDetails::boxPatientID);
        return f;
    }
    // Built with FormatShortDate like the dialog's own dates, so the expectation does not depend
    // on one fixed date format.
    const QString birthNote = QStringLiteral("DOB: ") + FormatShortDate(QDate(1970, 3, 4));
};

TEST_F(PatientCheckTest, ThePatientRecordNamesTheAppointment)
{
    struct Case {
        bool lastNameFirst;
        const char* name;
    };
    for (const Case c : {Case{false, "Jane Doe"}, Case{true, "Doe, Jane"}}) {
        // This option picks the form of the name: off gives "Jane Doe", on gives "Doe, Jane".
        gOptions[7] = c.lastNameFirst;
        frmAppDetails& f = leftWith(QStringLiteral("42"));
        EXPECT_EQ(f.txtFields[frmAppDetails::boxPatientName].Text(), QLatin1String(c.name));
        EXPECT_EQ(f.txtFields[frmAppDetails::boxPatientPhone].Text(), QStringLiteral("(416) 555-0199"));
        EXPECT_EQ(f.txtNotes.toPlainText(), birthNote);
        // Only the three boxes the check filled are marked. The patient number is missing because
        // its tag was emptied before the check.
        EXPECT_EQ(marks(f), (QStringList{QStringLiteral("PatientName"), QStringLiteral("PatientPhone"),
                                         QStringLiteral("Notes")}));
        UnloadForm<frmAppDetails>();
    }
}

TEST_F(PatientCheckTest, TypedNotesStayAndNothingChangesWithoutAPatient)
{
    // Typed notes hold back the birth date only; the name is still taken from the record.
    frmAppDetails& f = leftWith(QStringLiteral("42"), QStringLiteral("Bring the x-ray"));
    EXPECT_EQ(f.txtFields[frmAppDetails::boxNotes].Text(), QStringLiteral("Bring the x-ray"));
    EXPECT_EQ(f.txtFields[frmAppDetails::boxPatientName].Text(), QStringLiteral("Jane Doe"));
    UnloadForm<frmAppDetails>();

    // An earlier birth-date note is brought up to date.
    frmAppDetails& g = leftWith(QStringLiteral("42"), QStringLiteral("DOB: 1/1/1901"));
    EXPECT_EQ(g.txtFields[frmAppDetails::boxNotes].Text(), birthNote);
    UnloadForm<frmAppDetails>();

    // Three ways to have no patient: text that is not a number, a number nobody has, and an empty
    // box. In each case the typed name stays and nothing is marked.
    for (const char* id : {"4x2", "999", ""}) {
        frmAppDetails& h = leftWith(QLatin1String(id), QStringLiteral("note"));
        EXPECT_EQ(h.txtFields[frmAppDetails::boxPatientName].Text(), QStringLiteral("typed")) << id;
        EXPECT_EQ(h.txtFields[frmAppDetails::boxNotes].Text(), QStringLiteral("note")) << id;
        EXPECT_TRUE(marks(h).isEmpty()) << id;
        UnloadForm<frmAppDetails>();
    }
}

TEST_F(PatientCheckTest, IdenticalValuesMarkNothing)
{
    // The boxes get exactly what patient 42 would supply, including the birth-date note, so the
    // check has nothing to change.
    frmAppDetails& f = FormInstance<frmAppDetails>();
    f.txtFields[frmAppDetails::boxPatientID].SetText(QStringLiteral("42"));
    f.txtFields[frmAppDetails::boxPatientName].SetText(QStringLiteral("Jane Doe"));
    f.txtFields[frmAppDetails::boxPatientPhone].SetText(QStringLiteral("(416) 555-0199"));
    f.txtFields[frmAppDetails::boxNotes].SetText(birthNote);
    // Tags and flag are reset after the texts are set and before the check runs. In any other
    // order the marks of the set-up would be mistaken for those of the check.
    for (int i = 0; i < frmAppDetails::kBoxCount; ++i)
        f.txtFields[i].SetTag(QString());
    f.bEdited = false;
    f.CheckPatientName();
    EXPECT_TRUE(marks(f).isEmpty());
    EXPECT_FALSE(f.bEdited);
}

}  // namespace
