// The requisition program's commands: how a text is read, and what the
// command window does with the patient and provider windows.
#include "core/controls/FlexGrid.h"
#include "exchange/CommandInterpreter.h"
#include "patients/swipe/frmSwipe.h"
#include "reference/frmProvider.h"
#include "tests/exchange/CommandFixture.h"

#include <QApplication>

namespace {

using K = InterAppCommandKind;

// Each text goes through InterpretCommand and must give the expected kind and argument, or
// nothing. PATIENTFROMAPP begins with PATIENT, so the longer keyword has to be tried first. A
// refused argument must also end the reading: if "PATIENTFROMAPP 12a" fell through to PATIENT,
// skipping one separator character would leave "ROMAPP 12a" as a last name.
TEST(CommandInterpreter, KeywordsAreTakenInOrderFromTheStartWithTheirArguments)
{
    struct Case {
        const char* text;
        // Empty means the text is no command; the argument column is then not compared.
        std::optional<K> kind;
        const char* argument;
    };
    // The keyword has to stand at the very start in capitals, but what follows may be glued to it,
    // so BACKUPX still reads as Backup. The character after the keyword is dropped whatever it is,
    // which is why a blank, a colon and a bar all work. Patient numbers pass with nine digits and
    // fail with ten; provider codes pass with three characters and fail with four.
    const Case cases[] = {
        {"PATIENTFROMAPP 1234", K::PatientFromApp, "1234"},
        {"PATIENTFROMAPP:123456789", K::PatientFromApp, "123456789"},  // any separator
        {"PATIENT Smith", K::Patient, "Smith"},
        {"PATIENT|O'Neil-Bryce", K::Patient, "O'Neil-Bryce"},
        {"PATIENT ", K::Patient, ""},  // 8 characters: nobody named
        {"PATIENT", K::Patient, ""},
        {"BACKUP", K::Backup, ""},
        {"BACKUPX", K::Backup, ""},
        {"DOCTOR", K::Doctor, ""},
        {"DOCTORS", K::Doctor, ""},
        {"APPDOCTOR AB1", K::AppDoctor, "AB1"},
        {"APPDOCTOR 7", K::AppDoctor, "7"},
        {"FINDAPPOINTMENT", K::FindAppointment, ""},
        {"FROMAPPAPPOINTMENT 42", K::FromAppAppointment, "42"},
        {"SWIPE", K::Swipe, ""},
        {"NOTPROVIDER", K::NotProvider, ""},
        {"VPAT", K::VPat, ""},
        {"VDOC", K::VDoc, ""},
        {"VAPP", K::VApp, ""},
        {"VSWIPE", K::VSwipe, ""},
        // Nothing at all.
        {"", std::nullopt, ""},
        {"backup", std::nullopt, ""},
        {"Doctor", std::nullopt, ""},
        {"patientfromapp 1234", std::nullopt, ""},
        {" BACKUP", std::nullopt, ""},
        {"HELLO", std::nullopt, ""},
        // Arguments that feed look-ups must be plain.
        {"PATIENTFROMAPP 12a", std::nullopt, ""},
        {"PATIENTFROMAPP 1234567890", std::nullopt, ""},
        {"PATIENTFROMAPP 1 OR 1=1", std::nullopt, ""},
        {"PATIENTFROMAPP ", std::nullopt, ""},
        {"PATIENTFROMAPP", std::nullopt, ""},
        {"PATIENTFROMAPP -5", std::nullopt, ""},
        {"APPDOCTOR A;B", std::nullopt, ""},
        {"APPDOCTOR ABCD", std::nullopt, ""},
        {"APPDOCTOR ", std::nullopt, ""},
        {"APPDOCTOR A'", std::nullopt, ""},
        {"FROMAPPAPPOINTMENT 4 2", std::nullopt, ""},
        {"FROMAPPAPPOINTMENT x", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const std::optional<InterAppCommand> command = InterpretCommand(QString::fromLatin1(c.text));
        // An ASSERT, because the lines below dereference both optionals: a mismatch has to end the
        // test here.
        ASSERT_EQ(command.has_value(), c.kind.has_value()) << c.text;
        if (!command)
            continue;
        EXPECT_EQ(command->kind, *c.kind) << c.text;
        EXPECT_EQ(command->argument, QString::fromLatin1(c.argument)) << c.text;
    }
}

TEST(CommandInterpreter, TheTextIsWindows1252)
{
    // Byte 0x80 decides the test: Windows-1252 has the euro sign there, Latin-1 a control
    // character. The letters after the escapes matter too: a hexadecimal escape swallows further
    // hex digits, and 't' and the blank are none.
    EXPECT_EQ(CommandTextOf(QByteArray("PATIENT C\xf4t\xe9 \x80")), QStringLiteral("PATIENT Côté €"));
}

class CommandWindowDriveTest : public CommandWindowTest {
protected:
    // Writing into the box is what starts a command. The tests look at the windows straight
    // afterwards, so the command has to be finished when setText returns.
    void run(const QString& text) { FormInstance<frmInvis>().Text1.setText(text); }
};

TEST_F(CommandWindowDriveTest, PatientFromAppShowsTheClearedGeneralPageAndLooksThePatientUp)
{
    addPatient(1234, QStringLiteral("Ann"), QStringLiteral("Smith"));
    frmPatients& f = open();
    // The window is left hidden, on another page and with a typed city, so that showing, switching
    // and clearing each have something to undo.
    f.tabPatient.SetTab(frmPatients::pageFind);
    f.txtFields[frmPatients::boxCity].SetText(QStringLiteral("Typed before"));
    f.Hide();
    run(QStringLiteral("PATIENTFROMAPP 1234"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.tabPatient.Tab(), frmPatients::pageGeneral);
    EXPECT_EQ(f.txtFields[frmPatients::boxPatientID].Text(), QStringLiteral("1234"));
    EXPECT_EQ(f.txtFields[frmPatients::boxLName].Text(), QStringLiteral("Smith"));
    EXPECT_EQ(f.txtFields[frmPatients::boxFName].Text(), QStringLiteral("Ann"));
    EXPECT_TRUE(f.txtFields[frmPatients::boxCity].Text().isEmpty());
    // Editing is set because a stored patient was found; the PATIENT command below leaves it
    // false.
    EXPECT_TRUE(f.Editing);
    // The box is emptied after every command.
    EXPECT_TRUE(FormInstance<frmInvis>().Text1.text().isEmpty());
}

TEST_F(CommandWindowDriveTest, PatientTypesTheLastNameWithoutSearching)
{
    // A patient of this name exists on purpose: a search would find her, fill the ID box and set
    // Editing, and the checks below would notice.
    addPatient(1, QStringLiteral("Ann"), QStringLiteral("Smith"));
    frmPatients& f = open();
    f.txtFields[frmPatients::boxFName].SetText(QStringLiteral("Typed before"));
    run(QStringLiteral("PATIENT Smith"));
    EXPECT_EQ(f.tabPatient.Tab(), frmPatients::pageGeneral);
    EXPECT_EQ(f.txtFields[frmPatients::boxLName].Text(), QStringLiteral("Smith"));
    EXPECT_TRUE(f.txtFields[frmPatients::boxFName].Text().isEmpty());
    EXPECT_TRUE(f.txtFields[frmPatients::boxPatientID].Text().isEmpty());
    EXPECT_FALSE(f.Editing);
    EXPECT_EQ(f.cmdOK.text(), frmPatients::kLookUpCaption);

    // The keyword and its separator alone: the cleared page only.
    f.txtFields[frmPatients::boxFName].SetText(QStringLiteral("Typed again"));
    run(QStringLiteral("PATIENT "));
    EXPECT_TRUE(f.txtFields[frmPatients::boxFName].Text().isEmpty());
    EXPECT_TRUE(f.txtFields[frmPatients::boxLName].Text().isEmpty());
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(CommandWindowDriveTest, RefusedArgumentsAndUnknownTextsTouchNoWindow)
{
    // One text for each way to be refused: a number with a letter in it, a keyword in small
    // letters, a provider code with punctuation, and no keyword at all.
    for (const char* text : {"PATIENTFROMAPP 12a", "patient Smith", "APPDOCTOR A;B", "Hello"}) {
        run(QString::fromLatin1(text));
        EXPECT_TRUE(FormInstance<frmInvis>().Text1.text().isEmpty()) << text;
    }
    // IsLoaded has to be asked here, since FormInstance returns a reference and so cannot answer
    // that there is no window.
    EXPECT_FALSE(IsLoaded<frmPatients>());
    EXPECT_FALSE(IsLoaded<frmProvider>());
}

TEST_F(CommandWindowDriveTest, AppDoctorOpensTheProviderOfTheListOrNothing)
{
    exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values ('AB', 'Alma', 'Bell')"));
    exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values ('CD', 'Carl', 'Dunn')"));
    // An unknown code still shows the window on its page of existing providers, but opens nobody,
    // so sOrigDoctorID stays empty.
    run(QStringLiteral("APPDOCTOR ZZ"));
    frmProvider& f = FormInstance<frmProvider>();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.tabProviders.Tab(), frmProvider::pageExisting);
    EXPECT_TRUE(f.sOrigDoctorID.isEmpty());

    // CD is the second provider inserted, so simply opening the first row of the list would not
    // pass.
    run(QStringLiteral("APPDOCTOR CD"));
    EXPECT_EQ(f.sOrigDoctorID, QStringLiteral("CD"));
    EXPECT_EQ(f.txtFields[frmProvider::boxLName].Text(), QStringLiteral("Dunn"));

    // NOTPROVIDER hides the window without unloading it, which also keeps the reference f usable
    // for the DOCTOR command below.
    run(QStringLiteral("NOTPROVIDER"));
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(IsLoaded<frmProvider>());

    run(QStringLiteral("DOCTOR"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.tabProviders.Tab(), frmProvider::pageNew);
}

TEST_F(CommandWindowDriveTest, TheFirstOfTwoMatchingRowsIsTheOneOpened)
{
    FlexGrid grid(nullptr, QStringLiteral("gridProviders"));
    grid.SetCols(2);
    grid.SetRows(5);
    // The comparison is exact in case and in trailing blanks. Looking for "AB" passes over row 1
    // ("ab") and row 2 ("AB "), and stops at row 3 although row 4 matches as well. Row 0 is not
    // searched, which leaves 0 free to mean "not found", as for "XY".
    const char* ids[] = {"AB", "ab", "AB ", "AB", "AB"};  // row 0 is the heading
    for (int row = 0; row < 5; ++row)
        grid.SetTextMatrix(row, 0, QString::fromLatin1(ids[row]));
    EXPECT_EQ(FirstGridRowHolding(grid, QStringLiteral("AB")), 3);
    EXPECT_EQ(FirstGridRowHolding(grid, QStringLiteral("ab")), 1);
    EXPECT_EQ(FirstGridRowHolding(grid, QStringLiteral("XY")), 0);
}

TEST_F(CommandWindowDriveTest, TheAppointmentBookCommandsReachItsHooks)
{
    // The hooks write down their calls in order, so one comparison at the end covers which hook
    // ran, how often and with which argument.
    QStringList calls;
    frmInvis::onShowAppointmentFind = [&] { calls << QStringLiteral("find"); };
    frmInvis::onFindPatientAppointments = [&](const QString& id) { calls << QStringLiteral("patient ") + id; };
    frmInvis::onFocusAppointmentBook = [&] { calls << QStringLiteral("focus"); };
    run(QStringLiteral("FINDAPPOINTMENT"));
    run(QStringLiteral("FROMAPPAPPOINTMENT 42"));
    // The refused argument must leave no entry: four texts are run, but three calls are expected.
    run(QStringLiteral("FROMAPPAPPOINTMENT 4x"));
    run(QStringLiteral("VAPP"));
    EXPECT_EQ(calls, (QStringList{"find", "patient 42", "focus"}));
}

TEST_F(CommandWindowDriveTest, AFailingStepIsSkippedAndTheNextRuns)
{
    // The exception is thrown while run() is still setting the text. It has to be caught inside
    // the command window, or it would end the test here; the box must be emptied all the same, and
    // the next command must work.
    frmInvis::onShowAppointmentFind = [] { throw std::runtime_error("no book"); };
    run(QStringLiteral("FINDAPPOINTMENT"));
    EXPECT_TRUE(FormInstance<frmInvis>().Text1.text().isEmpty());
    run(QStringLiteral("SWIPE"));
    EXPECT_TRUE(IsLoaded<frmSwipe>());
    EXPECT_TRUE(FormInstance<frmSwipe>().isVisible());
}

}  // namespace
