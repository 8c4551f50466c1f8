// The site day sheet: the staging rows choose its appointments, it shows no
// card marks, books a typed name without creating a patient, deletes, moves
// and resizes the requisition program's appointments that the day sheet
// keeps read-only, and never adds a box or takes another sheet's appointment.
#include "tests/appointments/SiteSheetFixture.h"

#include "core/controls/KeyMapping.h"
#include "core/controls/Twips.h"
#include "tests/exchange/HL7Fixture.h"
#include "tests/support/ErrorRecorder.h"

#include <QFile>

namespace {

const QString kInvalid = QStringLiteral("Invalid Patient ID.");

}  // namespace

// Six staging situations are set up first, then one sheet is pointed at several sites and days in
// turn. Only an appointment whose number stands in a staging row of the chosen site, as the exact
// text, and whose own date is the shown day may appear.
TEST_F(SiteSheetTest, TheSitesStagingRowsOfTheDayChooseTheBoxes)
{
    // The two templates start at different minutes so that the bands tell which one was used: 480
    // for S1 on the sheet day, 420 from "(d)" for the day before and for the sites S2 and S9,
    // which have no template of their own.
    addTemplate(QStringLiteral("S1"), 3, 480, 1);
    addTemplate(QStringLiteral("(d)"), 0, 420, 2);
    addSiteApp(1, 540, 15, QStringLiteral("A1"));
    addSiteApp(2, 600, 30, QStringLiteral("B2"));  // another provider, the same site
    addAppointment({.id = 3, .time = 660});
    stage(QStringLiteral("3"), QStringLiteral("S2"));  // another site
    addAppointment({.id = 4, .time = 480});
    stage(QStringLiteral("4"));
    stage(QStringLiteral("4"));  // named twice by the site
    addAppointment({.id = 12, .time = 720});
    // Each of these equals 12 as a number, so a lookup that converted the staged text would
    // wrongly show appointment 12 at 720.
    for (const char* text : {"0012", " 12", "12.0"})
        stage(QString::fromLatin1(text));  // not the text of 12
    addAppointment({.id = 5, .date = kSheetDay.addDays(1), .time = 540});
    stage(QStringLiteral("5"));  // the next day
    addAppointment({.id = 6, .time = 540});  // no staging row
    exec(QStringLiteral("Insert Into RealReqStage (ApptID, SiteID) Values (Null, 'S1')"));  // no number yet

    // The expected numbers are in order of time, not of entry: 4 at 480 comes before 1 at 540 and
    // 2 at 600. It stands twice because the site staged it twice, and each staging row yields a
    // box.
    const struct {
        const char* name;
        QString site;
        QDate day;
        QList<long> ids;
        QList<long> bands;
    } cases[] = {
        {"the site's day", "S1", kSheetDay, {4, 4, 1, 2}, {480}},
        {"the other site", "S2", kSheetDay, {3}, {420}},
        {"a day without its rows", "S1", kSheetDay.addDays(-1), {}, {420}},
        {"a site nobody names", "S9", kSheetDay, {}, {420}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // On this sheet the doctor property carries the site's identifier; the appointments keep
        // their providers, A1 and B2 here.
        site->SetDoctorID(c.site);
        site->SetsDate(FormatShortDate(c.day));
        site->LoadDay();
        EXPECT_EQ(loadedIDs(), c.ids);
        EXPECT_EQ(bandStarts(), c.bands);
    }
    // Two boxes of one appointment share the row side by side.
    site->SetDoctorID(QStringLiteral("S1"));
    site->SetsDate(FormatShortDate(kSheetDay));
    site->LoadDay();
    // Apps is counted from 1 here, so entries 1 and 2 are the two boxes of appointment 4.
    EXPECT_EQ(site->Apps[1].Top, site->Apps[2].Top);
    EXPECT_NE(site->Apps[1].Left, site->Apps[2].Left);
    EXPECT_TRUE(dialogs->asked().empty());
}

// The same two rows are loaded by the site sheet and then by an ordinary sheet. The second half
// shows that the data does lead to marks, so their absence in the first half is the site sheet's
// doing.
TEST_F(SiteSheetTest, APatientsCardStatusMarksNeitherTheLineNorTheBox)
{
    const QDate born(1950, 1, 2);
    // The last argument is the card status: 2 gives "[-]" on the provider's sheet and 1 gives
    // "[+]". Patient 8 has no birth date, so without a mark the note line must be wholly empty.
    addPatient(7, "Ann", "Lee", born, 2);
    addPatient(8, "Bo", "Ray", QVariant(), 1);
    addSiteApp(1, 540, 15, QStringLiteral("A1"), QVariant(), 7);
    addSiteApp(2, 600, 15, QStringLiteral("A1"), QVariant(), 8);
    site->LoadDay();
    const long plain = SlotTypeEntry(0).Color;
    EXPECT_EQ(item(1).PatientName, "Ann Lee");
    EXPECT_EQ(item(1).NoteLine, QStringLiteral("DOB:") + FormatShortDate(born));
    EXPECT_EQ(item(1).Color, plain);
    EXPECT_EQ(item(2).NoteLine, QString());
    EXPECT_EQ(item(2).Color, plain);

    // The provider's own sheet of the same rows marks both.
    CoolSheet day(nullptr, QStringLiteral("fraApp"));
    // A height of 17 pixels for each of the 96 quarter hours of a day.
    day.resize(300, 24 * 4 * 17);
    day.SetDoctorID(QStringLiteral("A1"));
    day.SetsDate(FormatShortDate(kSheetDay));
    day.LoadDay();
    // Stops the test here on a wrong count, since the next lines index the boxes directly.
    ASSERT_EQ(day.lAppCount, 2);
    EXPECT_TRUE(day.Apps[1].NoteLine.endsWith("[-]"));
    EXPECT_EQ(day.Apps[1].Color, 255);
    EXPECT_TRUE(day.Apps[2].NoteLine.endsWith("[+]"));
}

// A name is tried as first and last name prefixes, in either order of typing. "Smith, John" fits
// both John Smith and Johnny Smithers, so the chooser decides; "O'Neil, Ann" fits one patient, who
// is linked without it.
TEST_F(SiteSheetTest, ATypedNameTakesTheOneMatchAndListsSeveral)
{
    addPatient(10, "John", "Smith");
    addPatient(11, "Johnny", "Smithers");
    addPatient(20, "Ann", "O'Neil");
    addPatient(30, "Al", "Sm[th");
    addPatient(32, "Al", "Smthers");  // what "Sm[th" as a pattern would find
    addAppointment({.id = 1, .doctor = "A1", .time = 540, .name = "Walk-in", .phone = "555-0100"});
    stage(QStringLiteral("1"));
    // Sets what the chooser will hand back. Its text is stored as it is, "SMITHERS, JOHNNY",
    // whereas a single match is stored as first and last name, "Ann O'Neil".
    chooser(11, QStringLiteral("SMITHERS, JOHNNY"));
    const long before = patients();

    const struct {
        const char* typed;
        QString listedBy;  // the chooser's condition; empty: not shown
        long patient;
        QString name;
    } cases[] = {
        {"Smith, John", "FName Like 'John*' And LName Like 'Smith*'", 11, "SMITHERS, JOHNNY"},
        {"John Smith", "FName Like 'John*' And LName Like 'Smith*'", 11, "SMITHERS, JOHNNY"},
        {"Smith", "FName Like '*' And LName Like 'Smith*'", 11, "SMITHERS, JOHNNY"},
        {"O'Neil, Ann", "", 20, "Ann O'Neil"},
        {"Ann O'Neil", "", 20, "Ann O'Neil"},
        {"Sm[th", "", 30, "Al Sm[th"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from an unlinked row and an empty record of chooser calls, so a link
        // left by the case before can't make this one pass.
        exec(QStringLiteral("Update appointments Set PatientID=0, PatientName='Walk-in' Where AppID=1"));
        chooserWhere.clear();
        editBox(1);
        site->txtEditPatientName->SetText(QString::fromUtf8(c.typed));
        enter(site->txtEditPatientName);
        EXPECT_EQ(chooserWhere, c.listedBy.isEmpty() ? QStringList() : QStringList{c.listedBy});
        EXPECT_EQ(stored(1, QStringLiteral("PatientID")).toLong(), c.patient);
        EXPECT_EQ(stored(1, QStringLiteral("PatientName")), c.name);
        // Saving must keep the appointment's provider and not put the sheet's own identifier, the
        // site, in its place.
        EXPECT_EQ(stored(1, QStringLiteral("DoctorID")), "A1");
        EXPECT_FALSE(site->bEditing);
        EXPECT_EQ(item(1).PatientID, double(c.patient));
    }
    // The chooser's link copies no phone and asks nothing.
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(patients(), before);

    // The chooser closed without a choice leaves the edit open and the row alone.
    exec(QStringLiteral("Update appointments Set PatientID=0, PatientName='Walk-in' Where AppID=1"));
    // Zero is the answer of a chooser closed without a choice.
    chooser(0);
    editBox(1);
    site->txtEditPatientName->SetText(QStringLiteral("Smith"));
    enter(site->txtEditPatientName);
    // The last case of the loop showed no chooser and left the record empty, so this one entry
    // comes from the Enter just pressed.
    EXPECT_EQ(chooserWhere.size(), 1);
    EXPECT_TRUE(site->bEditing);
    EXPECT_EQ(stored(1, QStringLiteral("PatientID & PatientName")), "0Walk-in");
}

// The row starts out linked to patient 7, so accepting an unknown name must also drop that link:
// PatientID goes from 7 to 0 and the count of patients stays the same.
TEST_F(SiteSheetTest, NobodyFoundAndYesKeepsTheTypedNameWithoutAPatient)
{
    addPatient(7, "Ann", "Lee");
    addSiteApp(1, 540, 15, QStringLiteral("A1"), QStringLiteral("Ann Lee"), 7);
    const long before = patients();

    editBox(1);
    site->txtEditPatientName->SetText(QStringLiteral("Zed, Al"));
    // The answer has to be set before Enter, because the question is asked while the key is being
    // handled.
    dialogs->answer(vbNo);
    enter(site->txtEditPatientName);
    EXPECT_EQ(dialogs->messages(), QStringList{"Patient not found in the database.\r\nIs this a new patient?"});
    EXPECT_TRUE(site->bEditing);
    EXPECT_EQ(stored(1, QStringLiteral("PatientID & PatientName")), "7Ann Lee");

    dialogs->answer(vbYes);
    // After No the box still holds "Zed, Al", so a second Enter asks the same question without
    // retyping.
    enter(site->txtEditPatientName);
    EXPECT_FALSE(site->bEditing);
    EXPECT_EQ(stored(1, QStringLiteral("PatientID & '/' & PatientName")), "0/Zed, Al");
    EXPECT_EQ(patients(), before);
    EXPECT_EQ(item(1).PatientName, "Zed, Al");
    EXPECT_TRUE(chooserWhere.isEmpty());
}

// Deletion is tried by a direct call answered No, then by the key answered Yes. Both ways must ask
// the same question and neither may create the cancellation log.
TEST_F(SiteSheetTest, AStagedAppointmentIsDeletedAfterTheQuestionWithoutALogLine)
{
    addSiteApp(1, 540);
    addSiteApp(2, 600);
    site->LoadDay();
    dialogs->answer(vbNo);
    site->DeleteApp(2);
    EXPECT_EQ(dialogs->messages(), QStringList{kSure});
    EXPECT_EQ(dialogs->last().title, "Delete Appointment");
    EXPECT_EQ(loadedIDs(), (QList<long>{1, 2}));

    // The Delete key on the focused box.
    dialogs->answer(vbYes);
    // Rows are quarter hours counted from midnight: 600 / 15 = 40, the row of appointment 2.
    site->SetFocus2(40, false);
    // Makes sure the key will hit appointment 2 before anything is deleted.
    ASSERT_EQ(site->Apps[size_t(site->iFocusApp)].AppID, 2);
    key(Qt::Key_Delete);
    EXPECT_EQ(loadedIDs(), QList<long>{1});
    EXPECT_EQ(rows(), 1);
    // The recorder was not cleared in between, so the list holds one question for each attempt.
    EXPECT_EQ(dialogs->messages(), (QStringList{kSure, kSure}));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("CancelLog.txt"))));
}

// One appointment is carried through every kind of change, each step starting from the result of
// the one before: 540+30, 555+30, 555+45, 600+45, 600+120, 600+60.
TEST_F(SiteSheetTest, AStagedAppointmentMovesByKeysAndWithinTheSheetAndResizesByDragging)
{
    addSiteApp(1, 540, 30, QStringLiteral("A1"));
    site->LoadDay();
    site->SetFocus2(36, false);
    // Alt with Down moves the box by one row, 540 + 15 = 555, and Shift with Down lengthens it by
    // one, 30 + 15 = 45. The focus must follow the box, as it isn't set again between the two
    // keys.
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(stored(1, QStringLiteral("AppTime & '+' & AppLength")), "555+30");
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(stored(1, QStringLiteral("AppTime & '+' & AppLength")), "555+45");

    // A move begun on the sheet and dropped two rows lower.
    int started = 0;
    QObject::connect(site, &CoolSheet::StartDrag, [&started](float&, float&) { ++started; });
    const AppItem& box = item(1);
    // The press only arms the move; the drag starts when the pointer has travelled, here 120
    // twips, with the button held. The drop below relies on what the start of the drag recorded
    // about the appointment.
    site->UserControl_MouseDown(vbLeftButton, 0, float(box.Left + 30), float(box.Top + 30));
    site->UserControl_MouseMove(vbLeftButton, 0, float(box.Left + 30), float(box.Top + 150));
    ASSERT_EQ(started, 1);
    // A row is 255 twips high, so this point lies just inside row 40, and 40 * 15 = 600. The
    // length of 45 goes along unchanged.
    site->UserControl_DragDrop(nullptr, 600, 40 * 255 + 10);
    EXPECT_EQ(stored(1, QStringLiteral("DoctorID & ' ' & AppTime & '+' & AppLength")), "A1 600+45");

    // Its length dragged from the corner down to the row ending at noon.
    const AppItem& moved = item(1);
    // The press 20 twips inside the lower right corner begins a resize at once, without a mouse
    // move. The corner is taken from the box as it stands after the drop.
    site->UserControl_MouseDown(vbLeftButton, 0, float(moved.Left + moved.Width - 20),
                                float(moved.Top + moved.Height - 20));
    ASSERT_NE(SheetDrag::Current(), nullptr);
    // Row 47 runs from 705 to 720 and the new end is the bottom of the row dropped on, so the
    // length is 720 - 600 = 120. DropAt takes global pixels, hence the conversion from twips and
    // the mapping.
    SheetDrag::Current()->DropAt(site->mapToGlobal(QPoint(TwipsToPixels(600), TwipsToPixels(47 * 255 + 100))));
    EXPECT_EQ(stored(1, QStringLiteral("AppTime & '+' & AppLength")), "600+120");

    // The same while the book, which does not host it, names its own sheets as drag targets.
    CoolSheet::onDragTargets = [] { return std::vector<CoolSheet*>{}; };
    const AppItem& longer = item(1);
    site->UserControl_MouseDown(vbLeftButton, 0, float(longer.Left + longer.Width - 20),
                                float(longer.Top + longer.Height - 20));
    ASSERT_NE(SheetDrag::Current(), nullptr);
    // Row 43 ends at 660, so the box shrinks to 660 - 600 = 60.
    SheetDrag::Current()->DropAt(site->mapToGlobal(QPoint(TwipsToPixels(600), TwipsToPixels(43 * 255 + 100))));
    EXPECT_EQ(stored(1, QStringLiteral("AppTime & '+' & AppLength")), "600+60");

    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("CancelLog.txt"))));
}

// Appointment 2 has no staging row: it counts among the stored rows but not among the sheet's
// boxes, which is why the checks expect one box and two rows.
TEST_F(SiteSheetTest, TypingAddsNoBoxAndAProvidersDropIsRefused)
{
    addSiteApp(1, 540);
    addAppointment({.id = 2, .doctor = "A1", .time = 600});
    site->LoadDay();
    const struct {
        const char* name;
        long row;
    } cases[] = {{"a free row", 44}, {"a focused box", 36}};
    // Row 44 is 660 and free, row 36 is 540 and holds the box. In both the letter must still be
    // reported to the host, though it opens no edit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keyPresses.clear();
        site->SetFocus2(c.row, false);
        type('a');
        EXPECT_EQ(site->lAppCount, 1);
        EXPECT_FALSE(site->bEditing);
        EXPECT_EQ(keyPresses, QList<short>{'a'});
        EXPECT_EQ(rows(), 2);
    }

    // An appointment dragged from the provider's sheet.
    gDragAppID = 2;
    gDragAppTime = 600;
    gDragDoctorID = QStringLiteral("A1");
    gDragDate = site->sDate();
    site->UserControl_DragDrop(nullptr, 600, 44 * 255 + 10);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().icon(), vbExclamation);
    // An accepted drop on row 44 would have stored 660.
    EXPECT_EQ(stored(2, QStringLiteral("DoctorID & ' ' & AppTime")), "A1 600");
    EXPECT_EQ(loadedIDs(), QList<long>{1});
}

// Both cases type the excessive number in the same box and differ only in where Enter is pressed,
// since either box saves the whole edit.
TEST_F(SiteSheetTest, ANumberPastA32BitIdentifierIsRefusedAndTheEditStaysOpen)
{
    addPatient(2147483647L, "Max", "Long");
    addSiteApp(1, 540);
    const struct {
        const char* name;
        SheetEditBox* CoolSheet::*box;
    } cases[] = {
        {"Enter in the number box", &CoolSheet::txtEditPatientID},
        {"Enter in the notes box", &CoolSheet::txtEditNotes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->clear();
        editBox(1);
        // Above 2147483647, the largest signed 32-bit value, so it must be refused rather than cut
        // down to some other patient's number.
        site->txtEditPatientID->SetText(QStringLiteral("99999999999"));
        enter(site->*c.box);
        EXPECT_EQ(dialogs->messages(), QStringList{kInvalid});
        EXPECT_TRUE(site->bEditing);
        EXPECT_EQ(site->txtEditPatientID->Text(), "99999999999");
        EXPECT_EQ(stored(1, QStringLiteral("PatientID & PatientName")), "0Walk-in");
        // The refusal leaves the edit open, so it is closed here for the next case to begin
        // afresh.
        site->EditingCancel();
    }

    // The largest identifier is a patient, and reaches the host whole.
    dialogs->clear();
    editBox(1);
    site->txtEditPatientID->SetText(QStringLiteral("2147483647"));
    enter(site->txtEditPatientID);
    EXPECT_FALSE(site->bEditing);
    EXPECT_EQ(stored(1, QStringLiteral("PatientID & '/' & PatientName")), "2147483647/Max Long");
    site->SetFocus2(36, false);
    key(Qt::Key_F2);
    ASSERT_FALSE(siteKeys.isEmpty());
    // The host gets the appointment, the patient and the key code, 113 for F2. The patient's
    // number must arrive with all its digits.
    EXPECT_EQ(siteKeys.last(), "1/2147483647/113");
    EXPECT_EQ(dayKeys, 0);
    EXPECT_TRUE(dialogs->asked().empty());
}

// Patient 7 has an earlier appointment that day carrying the order number P9. Saving the staged
// one must not copy that number, nor change the provider A1, nor insert a row.
TEST_F(SiteSheetTest, ASaveStoresTheEditWithoutAPlacerOrANewRow)
{
    addPatient(7, "Ann", "Lee");
    // The patient's first appointment of the day, with a laboratory order.
    addAppointment({.id = 1, .doctor = "B2", .time = 480, .patientID = 7});
    exec(QStringLiteral("Update appointments Set PlacerID='P9' Where AppID=1"));
    addSiteApp(2, 540, 15, QStringLiteral("A1"), QStringLiteral("Ann Lee"), 7);
    editBox(2);
    site->txtEditNotes->SetText(QStringLiteral("Fasting"));
    enter(site->txtEditNotes);
    EXPECT_FALSE(site->bEditing);
    EXPECT_EQ(stored(2, QStringLiteral("DoctorID & '/' & PatientID & '/' & Notes")), "A1/7/Fasting");
    EXPECT_TRUE(scalar(QStringLiteral("Select PlacerID From appointments Where AppID=2")).isNull());
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(item(2).Notes, "Fasting");
    EXPECT_TRUE(dialogs->asked().empty());
}

// The requisition program announces its own appointments: with the HL7
// interface on, the site sheet's save, move and deletion write nothing.
TEST_F(SiteSheetTest, NoHL7MessageForASaveAMoveOrADeletion)
{
    HL7Environment hl7(home());
    // Gives A1 a provider record, so that the empty outbound folder at the end can't be put down
    // to an unknown provider.
    exec(QStringLiteral("Insert Into doctors (DoctorID, FacilityNum, SpecCode, GroupNum) "
                        "Values ('A1', '1111', '00', 'G111')"));
    addPatient(7, "Ann", "Lee");
    addSiteApp(1, 540, 15, QStringLiteral("A1"), QStringLiteral("Ann Lee"), 7);
    editBox(1);
    site->txtEditNotes->SetText(QStringLiteral("Fasting"));
    enter(site->txtEditNotes);
    // This check and the two like it below prove that the save, the move and the deletion really
    // took place; without them a step that did nothing would also leave no message.
    ASSERT_EQ(stored(1, QStringLiteral("Notes")), "Fasting");
    gDragAppID = 1;
    gDragAppTime = 540;
    // The sheet's own identifier marks the drag as its own, so the drop is accepted, unlike one
    // that names a provider.
    gDragDoctorID = site->DoctorID();
    gDragDate = site->sDate();
    site->UserControl_DragDrop(nullptr, 600, 40 * 255 + 10);
    ASSERT_EQ(stored(1, QStringLiteral("AppTime")), "600");
    dialogs->answer(vbYes);
    site->DeleteApp(1);
    ASSERT_EQ(rows(), 0);
    EXPECT_TRUE(hl7.outboundFiles().isEmpty());
    EXPECT_TRUE(hl7.errors.reports.empty());
}

// The database turns read-only only after the rows are written and the sheet is loaded, so what
// fails afterwards is the writing and not the setup.
TEST_F(SiteSheetTest, FailedWritesAreReportedWithTheirStatementAndChangeNothing)
{
    addPatient(10, "John", "Smith");
    addPatient(11, "Johnny", "Smithers");
    addSiteApp(1, 540);
    site->LoadDay();
    reopenReadOnly();
    ErrorRecorder errors;

    // The chooser's link.
    chooser(11, QStringLiteral("O'SMITHERS, JOHNNY"));
    editBox(1);
    site->txtEditPatientName->SetText(QStringLiteral("Smith"));
    enter(site->txtEditPatientName);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().details, "LookupByName\r\nUpdate appointments Set PatientID=11,"
                                     "PatientName='O''SMITHERS, JOHNNY' Where AppID=1");
    EXPECT_EQ(stored(1, QStringLiteral("PatientID & PatientName")), "0Walk-in");
    site->EditingCancel();

    // The deletion, with its statement; the drop, without details.
    errors.clear();
    dialogs->answer(vbYes);
    site->DeleteApp(1);
    gDragAppID = 1;
    gDragAppTime = 540;
    gDragDoctorID = QStringLiteral("S1");
    gDragDate = site->sDate();
    site->UserControl_DragDrop(nullptr, 600, 40 * 255 + 10);
    ASSERT_EQ(errors.reports.size(), 2u);
    EXPECT_EQ(errors.reports[0].details, "Delete From appointments Where AppID=1");
    EXPECT_EQ(errors.reports[1].details, QString());
    // Still 540: neither the refused deletion nor the refused move to 600 reached the row.
    EXPECT_EQ(stored(1, QStringLiteral("AppTime")), "540");
}
