// What the details dialog asks of the world outside the appointment: the
// appointment label with its save or close afterwards, the health-card check
// of the loaded patient, and the records program on F2 and its button.
#include "tests/appointments/DetailsFixture.h"

#include "core/Conversions.h"
#include "core/ProgramState.h"
#include "core/Validation.h"
#include "printing/modPrintLabel.h"
#include "shell/frmCMain.h"
#include "submission/modHCV.h"
#include "tests/support/ScriptedLabelProgram.h"

#include <QDir>

namespace {

// Fixture for the dialog's dealings with the outside: it seeds two providers, patient 42 and
// appointment 5, and turns the outside world into things a test can read. The printer port becomes
// a file, the records program a hook, and the card service a folder of requests. The switches
// involved are program-wide globals, so SetUp and TearDown both put them back and no test depends
// on the one before.
class DetailsOutsideTest : public AppDetailsTest {
protected:
    // The base SetUp comes first because the inserts need its database. Provider A1 has a full
    // address with phone and fax, while B2 has just city, province and country, so the two give
    // differently built labels. Time 570 counts minutes from midnight: 9 * 60 + 30 is the 9:30 am
    // the labels show.
    void SetUp() override
    {
        AppDetailsTest::SetUp();
        exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName, Address, City, Province, Country, Phone, "
                            "Fax) Values ('A1', 'Jane', 'Lane', '1 Clinic Rd', 'Toronto', 'ON', 'Canada', "
                            "'416-555-1111', '416-555-2222')"));
        exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName, City, Province, Country) "
                            "Values ('B2', 'Bo', 'Berg', 'Buffalo', 'NY', 'USA')"));
        addPatient(42, "Pat", "Lee");
        addAppointment({.id = 5, .time = 570, .length = 15, .patientID = 42, .name = "Pat Lee", .phone = "555-0101",
                        .notes = "Fasting"});
        // LPT1 is pointed at a file through the saved settings, so dot-matrix output can be read
        // back with written().
        port = path(QStringLiteral("lpt1.out"));
        SaveSetting(AppName(), QStringLiteral("Ports"), QStringLiteral("LPT1"), port);
        LabelType = 0;
        LabelCount = 1;
        LabelProgramStarted = false;
    }
    // The hook and the globals are cleared before the base TearDown. The hook matters most: a
    // test's lambda refers to that test's local variables, which are gone by now.
    void TearDown() override
    {
        onOpenPellorand = nullptr;
        gTcpFlags[1] = false;
        gHCVWaiting = false;
        LabelType = 0;
        LabelCount = 1;
        LabelProgramStarted = false;
        AppDetailsTest::TearDown();
    }
    // A port file that was never created reads as empty, so a test for "nothing printed" needs no
    // separate check that the file exists.
    QByteArray written() const { return QFile::exists(port) ? readFile(port) : QByteArray(); }
    // The requests waiting in the service's request folder, one line each.
    QStringList requests() const
    {
        // Files are read in name order so that the list is stable. A folder that does not exist
        // lists no entries, which gives an empty result instead of an error.
        QStringList lines;
        const QDir folder(home() + QStringLiteral("HCVOUT"));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
            lines << QString::fromLatin1(readFile(folder.filePath(name)));
        return lines;
    }
    QString port;
};

// --- the appointment label --------------------------------------------------------------------

TEST_F(DetailsOutsideTest, TheLabelTakesTheProviderAndTheAppointmentAsShown)
{
    // The expected text shows how the provider's lines adapt: A1 has street, city, province and a
    // phone and fax line but no country, while B2 has city and province joined, then USA, and no
    // blank parts for the missing street and phone. The %1 is filled with the date as the dialog
    // shows it.
    struct Case {
        const char* doctor;
        const char* text;  // the label program's object text after the provider's name
    } const cases[] = {
        {"A1", "1 Clinic Rd|Toronto|ON|416-555-1111  416-555-2222|Pat Lee|%1|9:30 am|15|"},
        {"B2", "Buffalo NY|USA|Pat Lee|%1|9:30 am|15|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doctor);
        // The same appointment is moved to the other provider, so the label differs in the
        // provider part alone.
        exec(QStringLiteral("Update appointments Set DoctorID=? Where AppID=5"), {QString::fromLatin1(c.doctor)});
        ScriptedLabelProgram program;
        program.application = QStringLiteral("EZLABEL");
        program.running = true;
        frmAppDetails& f = opened(5);
        // Name and date are taken from the dialog itself, so the expectation does not depend on
        // how either is formatted. The assertion keeps an empty name from matching an equally
        // empty label.
        const QString provider = f.lblDoctorID.text();
        ASSERT_FALSE(provider.isEmpty());
        const QString date = f.txtFields[frmAppDetails::boxAppDate].Text();
        f.Show();
        f.cmdLabelPrint.click();
        // Label type 0 goes through the label program, and the order counts: the layout is opened,
        // its one object is filled, and then it is printed.
        EXPECT_EQ(program.commands(),
                  QStringList({"Open(" + home() + "ADDRESS.LB0)",
                               "SetObjectText(Appointment," + provider + "|" +
                                   QString::fromLatin1(c.text).arg(date) + ")",
                               "Print"}));
        // Unloaded so that the next provider is read into a fresh dialog.
        UnloadForm<frmAppDetails>();
    }

    // The dot-matrix label shows the notes too, as the notes box holds them.
    LabelType = 1;
    // The loop above left the appointment with B2, so A1 is put back before the dialog loads it.
    exec(QStringLiteral("Update appointments Set DoctorID='A1' Where AppID=5"));
    frmAppDetails& f = opened(5);
    f.Show();
    f.cmdLabelPrint.click();
    const QString label = QString::fromLatin1(written());
    const QString date = f.txtFields[frmAppDetails::boxAppDate].Text();
    const QString crlf = QStringLiteral("\r\n");
    // Columns are padded with blanks to a fixed width: "9:30 am" has 7 characters and gets 8
    // blanks to reach 15, and "Jane Lane" has 9 and gets 27 to reach 36. Only the start is
    // compared, so whatever follows the notes line is left open.
    EXPECT_TRUE(label.startsWith(QStringLiteral("\rApp: ") + date.leftJustified(15) + QLatin1Char(' ') +
                                 QStringLiteral("9:30 am").leftJustified(15) + crlf +
                                 QStringLiteral("With: ") + QStringLiteral("Jane Lane").leftJustified(36) + crlf +
                                 QStringLiteral("For: ") + QStringLiteral("Pat Lee").leftJustified(36) + crlf +
                                 QStringLiteral("Notes: ") + QStringLiteral("Fasting").leftJustified(36) + crlf))
        << label.toStdString();
}

TEST_F(DetailsOutsideTest, AfterTheLabelAnEditIsSavedAndOtherwiseTheDialogCloses)
{
    // One scripted program serves the three parts of this test, so its conversation is cleared
    // before each later part; otherwise the command counts and positions would include the earlier
    // labels.
    ScriptedLabelProgram program;
    program.application = QStringLiteral("EZLABEL");
    program.running = true;

    // Not edited: closed as Close does.
    frmAppDetails& f = opened(5);
    // The click alone has to end the modal dialog, as nothing else in the callback closes it.
    showModal(f, [](frmAppDetails& w) { w.cmdLabelPrint.click(); });
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.bEdited);
    EXPECT_FALSE(f.bEditedF);
    EXPECT_EQ(program.commands().size(), 3);
    UnloadForm<frmAppDetails>();

    // Edited, the notes only typed: printed with them, then saved.
    program.conversation.clear();
    frmAppDetails& g = opened(5);
    showModal(g, [](frmAppDetails& w) {
        // The provider is changed on screen but not yet stored, so finding Bo Berg on the label
        // below shows that printing uses the box and not the saved row.
        w.txtFields[frmAppDetails::boxDoctorID].SetText(QStringLiteral("B2"));
        w.txtNotes.setPlainText(QStringLiteral("Fasting, bring list"));
        w.cmdLabelPrint.click();
        EXPECT_FALSE(w.isVisible());
    });
    // Both flags stay set after the save, unlike the unedited close above, where they are false.
    EXPECT_TRUE(g.bEdited);
    EXPECT_TRUE(g.bEditedF);
    EXPECT_EQ(stored(5, "DoctorID").toString(), QStringLiteral("B2"));
    EXPECT_EQ(stored(5, "Notes").toString(), QStringLiteral("Fasting, bring list"));
    // Index 1 is the object text, between Open and Print. value() gives an empty string if fewer
    // commands came, so the check fails without reading past the end.
    EXPECT_TRUE(program.commands().value(1).startsWith(QStringLiteral("SetObjectText(Appointment,Bo Berg|")));
    UnloadForm<frmAppDetails>();

    // Edited but refused by the field check: printed, and the dialog stays for the correction.
    program.conversation.clear();
    frmAppDetails& h = opened(5);
    // Shown without a modal loop, because this dialog is expected to stay open after the click.
    h.Show();
    h.txtFields[frmAppDetails::boxAppLength].SetText(QStringLiteral("0"));
    h.cmdLabelPrint.click();
    // The label is printed before the save checks the fields, so a length of 0 still yields the
    // full three commands although the save is then refused.
    EXPECT_EQ(program.commands().size(), 3);
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("Length must be greater than zero.\r\n")});
    EXPECT_TRUE(h.isVisible());
    EXPECT_EQ(stored(5, "AppLength").toLongLong(), 15);
}

TEST_F(DetailsOutsideTest, AnUnknownProviderPrintsNothingAndLeavesTheDialog)
{
    // Both label kinds are tried because they leave different traces: type 0 would show in the
    // program's conversation, type 1 in the port file.
    for (const long labelType : {0L, 1L}) {
        SCOPED_TRACE(labelType);
        LabelType = labelType;
        ScriptedLabelProgram program;
        program.application = QStringLiteral("EZLABEL");
        program.running = true;
        frmAppDetails& f = opened(5);
        f.Show();
        f.txtFields[frmAppDetails::boxDoctorID].SetText(QStringLiteral("ZZ"));
        // Taken after the provider is changed but before the click, so the later comparison shows
        // that the refused label itself alters no marks.
        const QStringList marked = marks(f);
        f.cmdLabelPrint.click();
        EXPECT_TRUE(program.conversation.isEmpty());
        EXPECT_TRUE(written().isEmpty());
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.bEdited);
        EXPECT_EQ(marks(f), marked);
        EXPECT_EQ(stored(5, "DoctorID").toString(), QStringLiteral("A1"));
        EXPECT_TRUE(dialogs->asked().empty());
        UnloadForm<frmAppDetails>();
    }
}

// --- the card check ---------------------------------------------------------------------------

TEST_F(DetailsOutsideTest, LoadingAsksTheServiceForTheCardOnlyWhenItCanBeChecked)
{
    // The numbers differ in the last digit alone, the Luhn check digit. For 123456789 the doubled
    // digits give 2+6+1+5+9 = 23 and the others 2+4+6+8 = 20, together 43, so 7 completes 50 and 0
    // does not. The assertions make sure the table below really has one of each kind.
    const QString valid = QStringLiteral("1234567897");
    const QString invalid = QStringLiteral("1234567890");
    ASSERT_TRUE(IsValidHealthNumber(valid, QStringLiteral("ON")));
    ASSERT_FALSE(IsValidHealthNumber(invalid, QStringLiteral("ON")));
    // Each row changes one condition for a request. The Quebec row uses the failing number on
    // purpose: the check digit is applied to Ontario numbers, so there the request goes out
    // regardless. Its empty version also covers a request without a version code.
    struct Case {
        const char* name;
        bool serviceInUse;
        QVariant patientID;  // of the appointment
        QVariant healthNum, version, province, checked;
        bool request;
    };
    const QDate today = Today();
    const Case cases[] = {
        {"an Ontario number that passes", true, 60, valid, "AB", "ON", QVariant(), true},
        {"an Ontario number that fails", true, 60, invalid, "AB", "ON", QVariant(), false},
        {"the province in lower case still checks", true, 60, invalid, "AB", "on", QVariant(), false},
        {"another province: no check here", true, 60, invalid, QVariant(), "QC", QVariant(), true},
        {"the service not in use", false, 60, valid, "AB", "ON", QVariant(), false},
        {"a typed name only", true, 0, valid, "AB", "ON", QVariant(), false},
        {"a number nobody has", true, 61, valid, "AB", "ON", QVariant(), false},
        {"no health number", true, 60, QVariant(), "AB", "ON", QVariant(), false},
        {"validated today", true, 60, valid, "AB", "ON", today, false},
        {"validated yesterday", true, 60, valid, "AB", "ON", today.addDays(-1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Patient 60 exists in each case; the appointment may instead point to 0 or to 61, which
        // has no row, to cover a patient that cannot be loaded.
        exec(QStringLiteral("Insert Into patients (PatientID, FName, LName, HealthNum, VersionCode, Province, "
                            "HNCheckDate) Values (60, 'Kim', 'Roe', ?, ?, ?, ?)"),
             {c.healthNum, c.version, c.province, c.checked});
        addAppointment({.id = 9, .patientID = c.patientID, .name = "Kim Roe"});
        gTcpFlags[1] = c.serviceInUse;
        // Created before the dialog opens so that errors reported while loading are caught too.
        ErrorRecorder errors;
        // Opening the dialog is the whole action: the request is a side effect of loading.
        opened(9);
        if (c.request)
            EXPECT_EQ(requests(), QStringList{HCVRequestLine(c.healthNum.toString(), c.version.toString()) +
                                              QStringLiteral("\r\n")});
        else
            EXPECT_TRUE(requests().isEmpty());
        EXPECT_TRUE(errors.reports.empty());
        EXPECT_TRUE(dialogs->asked().empty());
        UnloadForm<frmAppDetails>();
        // The request folder, both rows and the waiting flag are cleared, because the next case
        // uses the same ids and must find no earlier request.
        QDir(home() + QStringLiteral("HCVOUT")).removeRecursively();
        exec(QStringLiteral("Delete From patients Where PatientID=60"));
        exec(QStringLiteral("Delete From appointments Where AppID=9"));
        gHCVWaiting = false;
    }
}

// --- the records program ----------------------------------------------------------------------

TEST_F(DetailsOutsideTest, F2AndTheButtonOpenTheRecordsOnTheBoxsPatient)
{
    // The hook keeps a reference to this local list, so it must be cleared before the list goes
    // away; the end of the test and TearDown both do that.
    std::vector<double> opens;
    onOpenPellorand = [&opens](double id) { opens.push_back(id); };
    // Blanks around the number are ignored, but text that is not wholly a positive number gives 0:
    // "4a" is not read as 4, and "-5" is not passed on.
    struct Case {
        const char* patient;
        double expected;
    } const cases[] = {{"42", 42}, {" 42 ", 42}, {"", 0}, {"4a", 0}, {"-5", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patient);
        opens.clear();
        frmAppDetails& f = opened(5);
        EXPECT_EQ(f.cmdPL.text(), QStringLiteral("Pellorand[F2]"));
        showModal(f, [&c](frmAppDetails& w) {
            EXPECT_TRUE(w.cmdPL.isVisible());
            w.txtFields[frmAppDetails::boxPatientID].SetText(QString::fromLatin1(c.patient));
            // F2 wherever the focus is, the notes included.
            w.txtFields[frmAppDetails::boxDiagCode].SetFocus();
            // The key goes to the inner text box, the widget that would receive it when typed.
            QTest::keyClick(w.txtFields[frmAppDetails::boxDiagCode].textBox(), Qt::Key_F2);
            w.txtNotes.setFocus();
            QTest::keyClick(&w.txtNotes, Qt::Key_F2);
            w.cmdPL.click();
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.txtNotes.toPlainText(), QStringLiteral("Fasting"));
            w.cmdCancel.click();
        });
        // One call each for F2 in a field, F2 in the notes and the button, with the same id.
        EXPECT_EQ(opens, (std::vector<double>{c.expected, c.expected, c.expected}));
        UnloadForm<frmAppDetails>();
    }

    // Without the link the button is not offered and F2 does nothing.
    onOpenPellorand = nullptr;
    frmAppDetails& f = opened(5);
    showModal(f, [](frmAppDetails& w) {
        EXPECT_FALSE(w.cmdPL.isVisible());
        QTest::keyClick(w.txtFields[frmAppDetails::boxDiagCode].textBox(), Qt::Key_F2);
        EXPECT_TRUE(w.isVisible());
        w.cmdCancel.click();
    });
}

}  // namespace
