// Dot-matrix labels: the byte streams written to the label printer's port,
// compared with fixtures, and the mapping of port names to devices.
#include "platform/PrinterPort.h"
#include "platform/ProgramFolder.h"
#include "printing/AddressLabels.h"
#include "printing/modPrintLabelText.h"
#include "tests/printing/labels_fixture.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// Prints labels to a port that the settings point at a path the tests can read back, and compares
// the bytes with stored fixtures. Each test sets the globals the routines read (LabelType or
// gAddressLabelType, LabelCount, the switches), calls one print routine and looks at written().
// Where a test prints several cases, clearPort() goes between them, so that one case's bytes are
// not taken for the next one's. The last test needs no fixture class: it calls the mapping from
// port name to device directly.
class DotMatrixTest : public LabelTest {
protected:
    // The patient and the family doctor are fixed, and only the referring doctor varies. The chart
    // fixtures contain these values, so a change here means changing those files too.
    void printChart(const QString& refDoc)
    {
        PrintPatientLabel(QStringLiteral("1234"), QStringLiteral("1234567890 AB"), QStringLiteral("Ann"),
                          QStringLiteral("Smith"), QStringLiteral("1980/5/17"), QStringLiteral("F"),
                          QStringLiteral("12 Main St"), QStringLiteral("Toronto"), QStringLiteral("ON"),
                          QStringLiteral("M5V 1A1"), QStringLiteral("Canada"), QStringLiteral("416-555-1234"),
                          QStringLiteral("905-555-9876"), refDoc, QStringLiteral("654321 Roe"));
    }
    // The one row leaves the specialty, salutation, names, second address line and fax null, so
    // the full referring-doctor lines are also tested with missing fields. Provider 999999 has no
    // row at all.
    void openDoctorsOther()
    {
        openDatabase({"Create Table doctorsother (ProviderNum Text(6), SpecCode Text(2), Salutation Text(20), "
                      "FName Text(60), LName Text(60), Address Text(100), Address2 Text(100), City Text(30), "
                      "Province Text(2), PostalCode Text(10), Phone Text(20), Fax Text(20))",
                      "Insert Into doctorsother (ProviderNum, Address, City, Province, PostalCode, Phone) "
                      "Values ('123456', '99 Bay St', 'Toronto', 'ON', 'M5J 2N8', '416-555-0000')"});
    }
};

TEST_F(DotMatrixTest, ChartLabelsMatchTheirByteStreams)
{
    openDoctorsOther();
    struct Case {
        const char* fixture;
        long labelType;
        std::initializer_list<int> switches;
        const char* refDoc;
        long copies;
    } const cases[] = {
        // 36 columns: "Ref.: " + a 12-character refDoc filled to 18, then the family doctor.
        {"chart36_ref12_fam.prn", 1, {1, 2}, "123456 J Doe", 1},
        // 13 characters take the short prefix; switch 3 moves the address block to the bottom.
        {"chart36_ref13_bottom.prn", 1, {1, 2, 3}, "123456 Jo Doe", 1},
        // Full referring-doctor lines from doctorsother, two copies.
        {"chart36_fullref.prn", 1, {1, 4}, "123456 J Doe", 2},
        {"chart36_fullref_missing.prn", 1, {1, 2, 4}, "999999 Nobody", 1},
        // 32 columns never print a doctor line, whatever switches 1, 2 and 4 say.
        {"chart32.prn", 3, {1, 2, 4}, "123456 J Doe", 1},
        {"chart32_bottom.prn", 3, {1, 2, 3, 4}, "123456 J Doe", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        clearPort();
        LabelType = c.labelType;
        LabelCount = c.copies;
        setSwitches(c.switches);
        printChart(QString::fromLatin1(c.refDoc));
        const QByteArray expected = fixture(QString::fromLatin1(c.fixture));
        // Two empty byte arrays compare equal, so without this check an empty fixture would pass
        // for a label that printed nothing.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(Visible(written()), Visible(expected));
        // 9 lines a label of 36 columns, 6 of 32.
        EXPECT_EQ(written().count("\r\n"), (c.labelType == 1 ? 9 : 6) * c.copies);
    }
    // The lookups made under switch 4 must leave no recordset behind, including the one for 999999
    // that finds no row.
    EXPECT_TRUE(gMainDb->Recordsets().empty());
}

TEST_F(DotMatrixTest, ChartLabelAsksForTheCopiesOnceAndWritesThemInOneGo)
{
    LabelType = 3;
    setSwitches({9});
    ScriptedDialogs dialogs;
    dialogs.answerText(QStringLiteral("3"));
    // LabelCount is not set here: the answer to the question supplies it. The one-copy stream then
    // has to come out three times in full, with nothing between the copies.
    printChart(QStringLiteral("123456 J Doe"));
    EXPECT_EQ(dialogs.asked().size(), 1u);
    const QByteArray one = fixture(QStringLiteral("chart32.prn"));
    EXPECT_EQ(written(), one + one + one);
}

// Chart, name and requisition labels swallow a failed write. Address and appointment labels report
// it, as a later test shows, so the two groups must not be given the same error handling.
TEST_F(DotMatrixTest, PortThatCannotBeWrittenDropsTheLabelQuietly)
{
    // A folder in the port's place: the write fails and nothing is reported.
    setOption(QStringLiteral("Ports"), QStringLiteral("LPT1"), home());
    LabelType = 1;
    printChart(QStringLiteral("123456 J Doe"));
    PrintNameLabelDotMatrix(QStringLiteral("1"), QStringLiteral("Ann"), QStringLiteral("Smith"));
    PrintRequisitionLabel("Smith", "Ann", "1", "1", "", "F", "", "", "", "", "", "AB", 1);
    // A database failure on the referring doctor's lines (no database open) likewise.
    setOption(QStringLiteral("Ports"), QStringLiteral("LPT1"), port);
    // LabelType is still 1, which matters: the 32-column label prints no doctor lines and would
    // not need the database. The port is writable again, so an empty result means that the failed
    // lookup dropped the whole label before any byte went out.
    setSwitches({4});
    printChart(QStringLiteral("123456 J Doe"));
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(DotMatrixTest, NameLabelTakesOneWideLineUpTo18Characters)
{
    struct Case {
        const char* fixture;
        const char* lastName;
    } const cases[] = {
        {"name18.prn", "Robertson"},    // "Robertson, Annabel": 18 characters
        {"name19.prn", "Robertsons"},   // 19: last and first name on lines of their own
    };
    // Both globals get values that would change the width or the number of labels if the name
    // label read them.
    LabelType = 3;      // always 36 columns
    LabelCount = 4;     // and always one label
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        clearPort();
        PrintNameLabelDotMatrix(QStringLiteral("1234"), QStringLiteral("Annabel"), QString::fromLatin1(c.lastName));
        EXPECT_EQ(Visible(written()), Visible(fixture(QString::fromLatin1(c.fixture))));
    }

    // Switch 5 leaves the identifier out: its line is blank.
    clearPort();
    setSwitches({5});
    PrintNameLabelDotMatrix(QStringLiteral("1234"), QStringLiteral("Annabel"), QStringLiteral("Robertson"));
    // Splitting at LF leaves the CR at the end of each line, which is why the comparison below has
    // one. Index 2 is the identifier's line: it is filled with 36 blanks, not dropped, so the
    // label keeps its height.
    const QList<QByteArray> lines = written().split('\n');
    ASSERT_EQ(lines.size(), 10);   // 8 lines, the label's own CR LF, and the rest after the last LF
    EXPECT_EQ(lines[2], QByteArray(36, ' ') + "\r");
    EXPECT_FALSE(written().contains("1234"));
}

TEST_F(DotMatrixTest, RequisitionLabelFillsOutToOneOrTwoLabels)
{
    // The line counts are the printed lines plus the closing CR LF. Two exams give 8 + 1 = 9, one
    // label. Five exams with the placer give 17 + 1 = 18, two labels of 9, and twelve exams stay
    // at 18 and do not run on to a third.
    struct Case {
        const char* fixture;
        int exams;
        bool placer;
        int lines;
    } const cases[] = {
        {"req2.prn", 2, false, 8 + 1},
        {"req5_placer.prn", 5, true, 17 + 1},
        {"req12.prn", 12, false, 17 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        clearPort();
        // Written for every case, also when empty, so that the placer turned on for the second
        // case is off again for the third.
        setOption(QStringLiteral("Options"), QStringLiteral("EnablePlacer"), c.placer ? QStringLiteral("1") : QString());
        QString exams;
        // Every exam ends with its own CR LF, the last one too, and the number of exams is passed
        // separately as the final argument.
        for (int k = 1; k <= c.exams; ++k)
            exams += QStringLiteral("Exam %1\r\n").arg(k);
        PrintRequisitionLabel(QStringLiteral("Smith-Wellington"), QStringLiteral("Annabelle Marie"), QStringLiteral("1234"),
                              QStringLiteral("1234567890"), QStringLiteral("1980/05/17"), QStringLiteral("F"),
                              QStringLiteral("Dr. J. Lane"), QStringLiteral("PL0001"), QStringLiteral("2024/03/05"),
                              QStringLiteral("Dr. K. Roe"), exams, QStringLiteral("AB"), c.exams);
        EXPECT_EQ(Visible(written()), Visible(fixture(QString::fromLatin1(c.fixture))));
        EXPECT_EQ(written().count("\r\n"), c.lines);
    }
}

TEST_F(DotMatrixTest, AddressBlockIsEightLinesAndOneMore)
{
    // Address labels go by their own medium setting, not by LabelType.
    gAddressLabelType = 1;
    setSwitches({9});
    ScriptedDialogs dialogs;
    // One question, three copies.
    dialogs.answerText(QStringLiteral("3"));
    PrintAddressLabel(QStringLiteral("Ann Smith"), QStringLiteral("12 Main St"), QString(), QStringLiteral("Toronto, ON"),
                      QStringLiteral("M5V 1A1"), QStringLiteral("Canada"));
    EXPECT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(Visible(written()), Visible(fixture(QStringLiteral("address_domestic.prn"))));

    clearPort();
    // Switch 9 has to go off, since no second answer is scripted.
    setSwitches({});
    // The answer above left LabelCount at 3. Without this reset the second address would print
    // three times and not match its fixture.
    LabelCount = 1;
    PrintAddressLabel(QStringLiteral("Bob Jones"), QStringLiteral("1 Elm St"), QStringLiteral("Suite 4"),
                      QStringLiteral("Buffalo, NY"), QStringLiteral("14201"), QStringLiteral("USA"));
    EXPECT_EQ(Visible(written()), Visible(fixture(QStringLiteral("address_usa_line2.prn"))));
}

TEST_F(DotMatrixTest, ReferringDoctorsPhoneAndFaxKeepTheLabelAtNineLines)
{
    // Every column is filled, second address line included. Together with the phone and fax lines
    // this uses the label to its last line, the case in which one line too many would push the
    // following labels out of place.
    openDatabase({"Create Table doctorsother (ProviderNum Text(6), SpecCode Text(2), Salutation Text(20), "
                  "FName Text(60), LName Text(60), Address Text(100), Address2 Text(100), City Text(30), "
                  "Province Text(2), PostalCode Text(10), Phone Text(20), Fax Text(20))",
                  "Insert Into doctorsother Values ('123456', '00', 'Dr.', 'Ann', 'Lee', '5 King St', 'Unit 2', "
                  "'Toronto', 'ON', 'M5H 1A1', '416-555-1111', '416-555-2222')"});
    gAddressLabelType = 1;
    setSwitches({6});
    PrintRefDocAddressLabel(QStringLiteral("123456"));
    const QString text = QString::fromLatin1(written());
    const QStringList lines = text.mid(1).split(QStringLiteral("\r\n"));
    // 8 lines, the label's closing CR LF, and the empty rest.
    ASSERT_EQ(lines.size(), 10) << Visible(written());
    EXPECT_EQ(lines[0].trimmed(), "Dr. Ann Lee");
    EXPECT_EQ(lines[4].trimmed(), "Toronto, ON");
    EXPECT_EQ(lines[5].trimmed(), "M5H 1A1");
    EXPECT_EQ(lines[6].trimmed(), "Phone: 416-555-1111");
    EXPECT_EQ(lines[7].trimmed(), "Fax: 416-555-2222");
    // Each line is padded to the full 36 columns, which is why the checks above trim before
    // comparing.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(lines[i].size(), 36) << i;
}

TEST_F(DotMatrixTest, AppointmentLabelOnTheDotMatrixMedia)
{
    struct Case {
        long labelType;
        long copies;
        const char* fixture;
    } const cases[] = {
        {1, 1, "appointment_9lines.prn"},
        {2, 1, "appointment_9lines.prn"},   // the full-sheet medium prints like the 36-column one
        {3, 2, "appointment_6lines.prn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labelType);
        clearPort();
        LabelType = c.labelType;
        LabelCount = c.copies;
        PrintAppointmentLabel(QStringLiteral("Jane Lane"), QStringLiteral("1 Clinic Rd"), QStringLiteral("Toronto"),
                              QStringLiteral("ON"), QStringLiteral("Canada"), QString(), QString(),
                              QStringLiteral("Ann Smith"), QString(), QStringLiteral("2024/03/05"),
                              QStringLiteral("9:30 AM"), QStringLiteral("15"), QStringLiteral("Fasting"));
        EXPECT_EQ(Visible(written()), Visible(fixture(QString::fromLatin1(c.fixture))));
    }

    // Notes typed over two lines stay on the label's one notes line.
    clearPort();
    LabelType = 1;
    LabelCount = 1;
    // The CR LF inside the notes has to become a single space. Passed through as it is, it would
    // add a tenth line break and shift every label after this one.
    PrintAppointmentLabel("Jane Lane", "", "", "", "", "", "", "Ann Smith", "", "2024/03/05", "9:30 AM", "15",
                          "Fasting\r\nBring card");
    EXPECT_TRUE(written().contains("Notes: Fasting Bring card"));
    EXPECT_EQ(written().count("\r\n"), 9);

    clearPort();
    // The address and appointment routines choose by medium, and this one sends nothing to the
    // port. The port was cleared just before, so any byte found would come from this call.
    LabelType = 4;
    PrintAppointmentLabel("Jane Lane", "", "", "", "", "", "", "Ann Smith", "", "", "", "", "");
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(DotMatrixTest, AddressAndAppointmentLabelsReportAPortThatCannotBeWritten)
{
    // The folders in this path do not exist, so the port cannot be opened.
    setOption(QStringLiteral("Ports"), QStringLiteral("LPT1"), home() + QStringLiteral("no/such/folder/lpt"));
    ErrorRecorder errors;
    gAddressLabelType = 1;
    PrintAddressLabel("Ann Smith", "12 Main St", "", "Toronto, ON", "M5V 1A1", "");
    LabelType = 3;
    PrintAppointmentLabel("Jane Lane", "", "", "", "", "", "", "Ann Smith", "", "", "", "", "");
    // One report from each call: the failed address label does not keep the appointment label from
    // being tried.
    ASSERT_EQ(errors.reports.size(), 2u);
    EXPECT_EQ(errors.reports[0].number, 75);
    EXPECT_TRUE(errors.reports[0].details.isEmpty());
}

TEST(PrinterPortTest, PortNamesMapToDevices)
{
    // Port numbers count from 1 and device numbers from 0, so LPT2 becomes lp1 and COM1 becomes
    // ttyS0. Case and a trailing colon do not matter. An absolute path is kept as it is, while a
    // relative one is placed under the program folder with its backslashes turned into slashes.
    struct Case {
        const char* port;
        QString device;
    } const cases[] = {
        {"LPT1", "/dev/usb/lp0"},
        {"lpt2:", "/dev/usb/lp1"},
        {"PRN", "/dev/usb/lp0"},
        {"COM1", "/dev/ttyS0"},
        {"/var/spool/labels.txt", "/var/spool/labels.txt"},
        {"labels\\out.txt", ProgramFolder() + "labels/out.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrinterPortDevice(QString::fromLatin1(c.port)), c.device) << c.port;

    // The office's setting for a port wins; it is looked up by the plain port name.
    QString askedFor;
    // Records the name it is asked for and knows only LPT1. An empty result means that nothing is
    // configured, and the built-in mapping then applies, as the LPT2 check shows.
    const auto configured = [&](const QString& name) {
        askedFor = name;
        return name == QLatin1String("LPT1") ? QStringLiteral("/dev/usb/lp3") : QString();
    };
    // Blanks, lower case and the colon are removed before the lookup. Otherwise " lpt1: " would
    // miss the setting stored under LPT1 and fall back to lp0.
    EXPECT_EQ(PrinterPortDevice(QStringLiteral(" lpt1: "), configured), "/dev/usb/lp3");
    EXPECT_EQ(askedFor, "LPT1");
    EXPECT_EQ(PrinterPortDevice(QStringLiteral("LPT2"), configured), "/dev/usb/lp1");
}

}  // namespace
