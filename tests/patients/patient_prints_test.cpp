// The patient window's record prints over the shown boxes and grids, and the
// Find tab's patient lists and mailing labels, on recording printers: the
// print setup's ("Setup") for the record prints, the current one ("Office")
// for the lists.
#include "core/frmWorking.h"
#include "core/modSettings.h"
#include "patients/printing/PatientPrints.h"
#include "tests/patients/PrintsFixture.h"
#include "tests/support/FailingPrinterDC.h"
#include "tests/support/PrintedLayout.h"
#include "tests/support/RecordingPrinter.h"

#include <functional>

namespace {

using F = ShownPatient::Field;

// Gives each test two recording printers, so that a job sent to the wrong one shows up: the record
// prints must land on setup and the lists on office. Patients for the record prints are built in
// memory by jane(), while the list tests below store theirs in the database.
class PatientPrintsTest : public PatientPrintTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the steps below replace the printers and options
        // it leaves.
        PatientPrintTest::SetUp();
        // The record prints go to the print setup's printer, the lists to the current one.
        setup = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Setup"));
        // Narrow characters keep the usual values on one line. The wrapping test raises the ratio
        // to 0.5 to force line breaks.
        setup->setCharWidthRatio(0.2);
        // Only valid once setup exists, because install() puts it in the printer list next to the
        // one passed here.
        install(office);
        PrinterSetupDC = setup;
        // Names print first name first, as "Anna  Abel". The brief list test switches this on to
        // get "Abel, Anna".
        gOptions[2] = false;
    }
    // Hides the base method of the same name, hence the qualified call inside. The argument
    // becomes the "Office" printer, which lets a test swap in a failing one while "Setup" stays as
    // it was.
    void install(PrinterDCHandle current)
    {
        PatientPrintTest::install({InstalledPrinter(QStringLiteral("Office"), std::move(current)),
                                   InstalledPrinter(QStringLiteral("Setup"), setup)});
    }

    // The expiry date, admit date, facility number and both doctors are left unset here. A test
    // that checks one of those rows fills it in itself, and the others rely on it being absent.
    static ShownPatient jane()
    {
        ShownPatient p;
        p[F::PatientID] = QStringLiteral("123");
        p[F::HealthNum] = QStringLiteral("1234567890");
        p[F::VersionCode] = QStringLiteral("AB");
        p[F::FName] = QStringLiteral("Jane");
        p[F::LName] = QStringLiteral("Roe");
        p[F::DOB] = QStringLiteral("1980-05-04");
        p[F::Sex] = QStringLiteral("F");
        p[F::Address] = QStringLiteral("9 Elm Rd");
        p[F::City] = QStringLiteral("Nepean");
        p[F::Province] = QStringLiteral("ON");
        p[F::PostalCode] = QStringLiteral("K2G 1A1");
        p[F::Country] = QStringLiteral("Canada");
        p[F::HPhone] = QStringLiteral("613-555-0199");
        p[F::WPhone] = QStringLiteral("613-555-0100");
        p.notes = QStringLiteral("Prefers mornings");
        return p;
    }

    std::shared_ptr<RecordingPrinterDC> setup;
};

// --- the patient block and the general information sheet ---------------------------------------------

TEST_F(PatientPrintsTest, BirthDateLongOnTheBlockShortOnTheSheet)
{
    // The expected long dates are built with the default locale and not typed out, so the test
    // does not depend on the language of the machine.
    const QString longMay = QLocale().toString(QDate(1980, 5, 4), QLocale::LongFormat);
    const QString longJune = QLocale().toString(QDate(2026, 6, 1), QLocale::LongFormat);
    const QString longFuture = QLocale().toString(QDate(2027, 1, 2), QLocale::LongFormat);
    // Ages count up to 2026-12-16, the print date the other tests expect. 1980-05-04 gives 46,
    // 2026-06-01 is under a year and gives "<1", and a birth date still to come gives "?". An
    // empty date leaves the blank and an empty pair of brackets.
    struct Case {
        QString dob, block, sheet;
    } cases[] = {
        {"1980-05-04", longMay + " (Age:46)", "1980-05-04 (Age:46)"},
        {"2026-06-01", longJune + " (Age:<1)", "2026-06-01 (Age:<1)"},
        {"2027-01-02", longFuture + " (?)", "2027-01-02 (?)"},
        {"", " ()", " ()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dob.toStdString());
        ShownPatient p = jane();
        p[F::DOB] = c.dob;
        // The header leaves its job and the progress window open for a caller that prints more
        // below it. The test therefore ends the job and unloads the window before it looks at the
        // result.
        PrintPatientHeader(p, QStringLiteral("Patient Profile"), 1);
        EndPrint();
        UnloadForm<frmWorking>();
        // The third text belongs to the block's other column, whose city line is level with the
        // birth date. The sheet has one column, so its line stops after the value.
        EXPECT_EQ(lineOf(*setup, "Date of Birth:"), (QStringList{"Date of Birth:", c.block, "Nepean, ON  K2G 1A1"}));
        PrintGeneralInformation(p);
        EXPECT_EQ(lineOf(*setup, "Date of Birth:"), (QStringList{"Date of Birth:", c.sheet}));
    }
}

TEST_F(PatientPrintsTest, HealthNumberVersionAndExpiryOnBlockAndSheet)
{
    // The block never shows the expiry date in these cases, and it keeps the blank after the
    // number even without a version code. The sheet drops that blank and adds the expiry only when
    // it reads as a date, so "03/3x" prints nothing.
    struct Case {
        QString version, expiry, block, sheet;
    } cases[] = {
        {"AB", "2027-03-31", "1234567890 AB", "1234567890 AB (Expiry date: 2027-03-31)"},
        {"", "2027-03-31", "1234567890 ", "1234567890 (Expiry date: 2027-03-31)"},
        {"", "", "1234567890 ", "1234567890"},
        {"AB", "03/3x", "1234567890 AB", "1234567890 AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.version + "/" + c.expiry).toStdString());
        ShownPatient p = jane();
        p[F::VersionCode] = c.version;
        p[F::ExpiryDate] = c.expiry;
        PrintPatientHeader(p, QStringLiteral("Service History"), 1);
        // The header alone does not finish the job, unlike the general information sheet printed
        // further down.
        EndPrint();
        UnloadForm<frmWorking>();
        const RecordedItem* cell = find(*setup, "Health Card Num.:");
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(lineOf(*setup, "Health Card Num.:"), (QStringList{"Health Card Num.:", c.block, "Canada"}));
        PrintGeneralInformation(p);
        EXPECT_EQ(lineOf(*setup, "Health Card Num.:"), (QStringList{"Health Card Num.:", c.sheet}));
    }
}

TEST_F(PatientPrintsTest, SheetRowsInOrderFacilityAndAdmitOnlyWhenFilled)
{
    ShownPatient p = jane();
    // A value made of blanks counts as empty, so the facility row must be missing, while the
    // filled admit date gets its row.
    p[F::FacilityNum] = QStringLiteral("   ");
    p[F::AdmitDate] = QStringLiteral("2026-11-30");
    PrintGeneralInformation(p);
    const QStringList t = tokens(*setup);
    EXPECT_EQ(t.mid(0, 2), (QStringList{"Page 1", "General Patient Information"}));
    // Only the start is compared, up to the blank after the date, because the rest of the line is
    // not fixed by this test.
    EXPECT_TRUE(t.value(2).startsWith("Print Date: 2026-12-16 ")) << t.value(2).toStdString();
    EXPECT_EQ(t.value(3), "Patient ID:");
    EXPECT_FALSE(t.contains("Facility Num.:"));
    EXPECT_EQ(lineOf(*setup, "Admit Date:"), (QStringList{"Admit Date:", "2026-11-30"}));
    EXPECT_EQ(lineOf(*setup, "Name:"), (QStringList{"Name:", "Jane Roe"}));
    EXPECT_TRUE(t.contains("Nepean, ON  K2G 1A1"));
    // The notes close the sheet under a rule.
    const qsizetype notes = t.lastIndexOf("Notes:");
    // A missing label would give -1, and index 0 would leave nothing before it, so this has to
    // hold before the neighbouring texts are read.
    ASSERT_GT(notes, 0);
    EXPECT_EQ(t[notes - 1], "RULE");
    EXPECT_EQ(t[notes + 1], "Prefers mornings");
    EXPECT_TRUE(doc(*setup).ended);
    EXPECT_TRUE(doc(*office).pages.empty()) << "record prints go to the print setup's printer";
    EXPECT_FALSE(IsLoaded<frmWorking>());
}

TEST_F(PatientPrintsTest, LongNotesWrapRightAlignedInTheBlocksFirstColumn)
{
    // At this width the notes below no longer fit into 190 thousandths of the page, which is what
    // makes them wrap.
    setup->setCharWidthRatio(0.5);
    ShownPatient p = jane();
    p.notes = QStringLiteral("Allergic to penicillin and latex gloves since childhood");
    PrintPatientHeader(p, QStringLiteral("Patient Profile"), 1);
    EndPrint();
    UnloadForm<frmWorking>();
    const RecordedPage& page = doc(*setup).pages.at(0);
    const RecordedItem* label = page.findText("Notes:");
    ASSERT_NE(label, nullptr);
    int lines = 0;
    // Looks at the texts from the label's height downwards and leaves out the footer. The label is
    // among them, so it has to meet the same limits as the lines of the notes.
    for (const RecordedItem* t : page.itemsOfKind(RecordedItem::Text)) {
        if (t->y < label->y || t->text == PrintFooterText())
            continue;
        ++lines;
        EXPECT_GE(t->x, DevX(0)) << t->text.toStdString();
        // Two blanks before the column beside it, where the line leaves room.
        EXPECT_LE(t->x2, DevX(190)) << t->text.toStdString();
        // The upper limit shows that a line stays inside its column. This lower one shows that it
        // is pushed to the right edge: it may end at most two blanks, plus 2 units for rounding,
        // short of it.
        EXPECT_GE(t->x2, DevX(190) - CellGap(*t) - 2) << t->text.toStdString();
    }
    // The label counts as one, so more than three means the label and at least three lines of
    // notes.
    EXPECT_GT(lines, 3) << "the notes wrap within 190 thousandths";
}

// --- the referring doctors' address blocks --------------------------------------------------------------

TEST_F(PatientPrintsTest, DoctorBlocksOnTheSheet)
{
    // The two doctors cover opposite gaps. Ray has a full address but an empty phone, so his last
    // line is the fax alone. Ash has no address, so her name is followed directly by "Phone: ... -
    // Fax: ...".
    exec("Insert Into doctorsother (ProviderNum, Salutation, FName, LName, Address, Address2, City, Province, "
         "PostalCode, Phone, Fax) Values ('654321', 'Dr.', 'Rob', 'Ray', '3 Oak Ave', 'Suite 4', 'Kanata', 'ON', "
         "'K2K 1X1', '', '613-555-0112')");
    exec("Insert Into doctorsother (ProviderNum, Salutation, FName, LName, Phone, Fax) Values "
         "('111222', 'Dr.', 'Amy', 'Ash', '613-555-0001', '613-555-0002')");
    // The boxes hold "number - name", and the details are found by the number. 999999 is not
    // stored and "Smith" has no number, so neither brings any lines along.
    struct Case {
        QString refDoc, famDoc;
        QStringList after;  // the texts between the referring-doctor row and the facility rows
    } cases[] = {
        {"654321 - Dr. Rob Ray", "111222 - Dr. Amy Ash",
         {"654321 - Dr. Rob Ray", "3 Oak Ave", "Suite 4", "Kanata ON K2K 1X1", "Fax: 613-555-0112", "Family Doctor:",
          "111222 - Dr. Amy Ash", "Phone: 613-555-0001 - Fax: 613-555-0002", "RULE"}},
        // An unknown number and a typed name: the rows alone.
        {"999999", "Smith", {"999999", "Family Doctor:", "Smith", "RULE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refDoc.toStdString());
        ShownPatient p = jane();
        p[F::RefDoc] = c.refDoc;
        p[F::FamDoc] = c.famDoc;
        PrintGeneralInformation(p);
        const QStringList t = tokens(*setup);
        const qsizetype at = t.indexOf("Referring Doctor:");
        ASSERT_GE(at, 0);
        // Compares as many texts as the case lists, starting after the label. Each list ends with
        // the rule, so an extra address line would shift the texts and fail the comparison.
        EXPECT_EQ(t.mid(at + 1, c.after.size()), c.after);
    }
    PrintRefDoc(QStringLiteral("O'Neil"));  // quoted keys are bound: simply not found
    // -1 is also what an aborted print leaves behind, so the lookup on its own has not started a
    // print position.
    EXPECT_EQ(PrnY, -1);
}

// --- the service history ---------------------------------------------------------------------------------

static QStringList HistoryLine(int n)
{
    // The nine cells stand in the order of the printed columns, from "Doc." to "Status". Only the
    // account number changes with n, which lets a test look for one particular line.
    return {"AB", QString("ACC%1").arg(n), "OHIP", "A007A", "401", "2026-12-01", "$33.70", "$0.00", "Pend."};
}

TEST_F(PatientPrintsTest, HistoryHiddenGridPrintsNothingAtAll)
{
    // A line is passed on purpose: the hidden grid alone must stop the print, before the printer
    // receives a single call.
    PrintServiceHistory(jane(), false, {HistoryLine(1)});
    EXPECT_TRUE(setup->calls().isEmpty());
    EXPECT_FALSE(IsLoaded<frmWorking>());
}

TEST_F(PatientPrintsTest, HistoryColumnsAndCount)
{
    std::vector<QStringList> lines;
    for (int n = 1; n <= 5; ++n)
        lines.push_back(HistoryLine(n));
    PrintServiceHistory(jane(), true, lines);
    const QStringList t = tokens(*setup);
    // The total follows a closing rule and is the last text of the job.
    EXPECT_EQ(t.mid(t.size() - 2), (QStringList{"RULE", "5 item(s)."}));
    EXPECT_EQ(t.count("ACC3"), 1);
    const RecordedPage& page = doc(*setup).pages.at(0);
    // Left edges and widths are in thousandths of the printable width, and align is 0 for left, 1
    // for right and 2 for centred. Each column starts where the one before it ends, as in 80 + 125
    // = 205, and the last ends at 900 + 100 = 1000. A changed width therefore moves every column
    // after it.
    struct Column {
        const char* header;
        int left, width, align;
    } columns[] = {{"Doc.", 0, 80, 0},     {"Account", 80, 125, 0}, {"Claim Type", 205, 125, 0},
                   {"Service", 330, 100, 2}, {"Diag.", 430, 80, 2},  {"Date", 510, 130, 1},
                   {"Fee", 640, 130, 1},   {"Paid", 770, 130, 1},   {"Status", 900, 100, 2}};
    for (const Column& c : columns) {
        SCOPED_TRACE(c.header);
        const RecordedItem* h = page.findText(QString::fromLatin1(c.header));
        ASSERT_NE(h, nullptr);
        // Two blanks in from the edge each shares with another column.
        switch (c.align) {
        case 0:
            // "Doc." starts at the page edge and gets no gap, whereas "Account" starts two blanks
            // after 80.
            EXPECT_EQ(h->x, DevX(c.left) + (c.left > 0 ? CellGap(*h) : 0));
            break;
        case 1:
            // Date, Fee and Paid end at 640, 770 and 900, all short of 1000, so each keeps the
            // gap. The 2 units allow for rounding.
            EXPECT_NEAR(h->x2, DevX(c.left + c.width) - (c.left + c.width < 1000 ? CellGap(*h) : 0), 2);
            break;
        default:
            // A centred header is measured by its middle, which makes the gap irrelevant.
            EXPECT_NEAR((h->x + h->x2) / 2.0, (DevX(c.left) + DevX(c.left + c.width)) / 2.0, 2);
        }
    }
    EXPECT_FALSE(IsLoaded<frmWorking>());
}

TEST_F(PatientPrintsTest, HistorySecondPageHasItsNumberAndNoHeaders)
{
    std::vector<QStringList> lines;
    // Enough lines to run over the first page, which the size check below confirms before the
    // second page is read.
    for (int n = 1; n <= 120; ++n)
        lines.push_back(HistoryLine(n));
    PrintServiceHistory(jane(), true, lines);
    const RecordedDocument& d = doc(*setup);
    ASSERT_GE(d.pages.size(), 2u);
    const QStringList second = d.pages[1].texts();
    EXPECT_EQ(second.value(0), "Page 2");
    EXPECT_FALSE(second.contains("Doc."));
    EXPECT_FALSE(second.contains("Service History"));
    // The count covers the whole job and not just the last page.
    EXPECT_EQ(tokens(*setup).last(), "120 item(s).");
}

// --- the profile -------------------------------------------------------------------------------------------

TEST_F(PatientPrintsTest, ProfileSectionsOnceBoldUnderlinedBlankMessagesSkipped)
{
    // "Allergies" has two messages and one blank, so its heading must appear once. "History" holds
    // only blanks and an empty text, so it must not appear at all. The rows without a section name
    // print nothing either.
    const std::vector<ProfileRow> rows{{"Allergies", "Penicillin"}, {"Allergies", "Latex"}, {"Allergies", ""},
                                       {"History", "   "},          {"History", ""},        {"Medication", "Aspirin"},
                                       {"Medication", ""},          {"", ""},               {"", ""}};
    PrintPatientProfile(jane(), rows);
    const QStringList t = tokens(*setup);
    // The notes are the last text of the patient block, so whatever follows them belongs to the
    // profile.
    const qsizetype block = t.indexOf("Prefers mornings");
    ASSERT_GT(block, 0);
    // Runs to the end of the job, so a stray heading or an empty message anywhere after the block
    // would fail here.
    EXPECT_EQ(t.mid(block + 1), (QStringList{"RULE", "Allergies", "Penicillin", "Latex", "Medication", "Aspirin"}));
    for (const char* name : {"Allergies", "Medication"}) {
        const RecordedItem* s = find(*setup, QString::fromLatin1(name));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->x, DevX(50));
        // Headings and messages use different fonts and positions. The message checked below must
        // be back to weight 300, without the underline and at the left edge, although it follows a
        // heading.
        EXPECT_EQ(s->font.weight, 800);
        EXPECT_TRUE(s->font.underline);
    }
    const RecordedItem* message = find(*setup, "Latex");
    EXPECT_EQ(message->x, DevX(0));
    EXPECT_FALSE(message->font.underline);
    EXPECT_EQ(message->font.weight, 300);
    EXPECT_FALSE(IsLoaded<frmWorking>());
}

TEST_F(PatientPrintsTest, ProfileWithoutMessagesIsTheBlockAlone)
{
    // With nothing but blank messages no section heading is printed, yet the job is still carried
    // out and closed properly.
    PrintPatientProfile(jane(), {{"Allergies", ""}, {"History", " "}, {"", ""}});
    const QStringList t = tokens(*setup);
    EXPECT_EQ(t.mid(t.size() - 2), (QStringList{"Prefers mornings", "RULE"}));
    EXPECT_TRUE(doc(*setup).ended);
}

TEST_F(PatientPrintsTest, RecordPrintFailingHalfWayLeavesNoJobNorProgress)
{
    // The failing printer passes its calls on to setup and fails at the given text. "Penicillin"
    // has been printed by then, so the job is really open when the error occurs.
    auto failing = std::make_shared<TextFailingPrinterDC>(setup, QStringLiteral("Latex"));
    PrinterSetupDC = failing;
    // A record print cleans up and lets the error through to its caller. The lists behave
    // differently: they report it themselves and return false.
    EXPECT_THROW(PrintPatientProfile(jane(), {{"Allergies", "Penicillin"}, {"Allergies", "Latex"}}), AppError);
    EXPECT_TRUE(doc(*setup).aborted);
    EXPECT_FALSE(setup->inDocument());
    EXPECT_FALSE(IsLoaded<frmWorking>());
    // The print position has to be reset too, or the next print would start from where this one
    // broke off.
    EXPECT_EQ(PrnY, -1);
}

// --- the lists -----------------------------------------------------------------------------------------------

class PatientListsTest : public PatientPrintsTest {
protected:
    void SetUp() override
    {
        // Builds on the two printers of the record print tests and adds the stored patients that
        // the lists read.
        PatientPrintsTest::SetUp();
        exec("Insert Into doctorsother (ProviderNum, Salutation, FName, LName) Values ('654321', 'Dr.', 'Rob', 'Ray')");
        // The patients are stored in the order 3, 1, 2, 4, so a list in name order cannot come
        // from the order of entry. Carl has all the printed fields, with a referring doctor on
        // file and a family doctor, 777777, who is not.
        addPatient(3, "Carl", "Cole",
                   "HealthNum='3333333333';VersionCode='CC';DOB=#1970-01-02#;Address='3 Pine';City='Ottawa';"
                   "Province='ON';PostalCode='K1A 0A1';HPhone='613-555-0003';WPhone='613-555-0033';"
                   "RefDoc='654321';FamDoc='777777';Notes='Deaf in one ear'");
        // Notes of blanks only, which must not produce a line on the detailed list.
        addPatient(1, "Anna", "Abel", "HealthNum='1111111111';FamDoc='654321';Notes='   '");
        // The doubled apostrophe is SQL's way of writing one, so the stored value is O'Hara.
        addPatient(2, "Ben", "Baker", "HealthNum='2222222222';VersionCode='BB';RefDoc='O''Hara'");
        // Dana shares her last name with Carl, which brings the first name into the sorting. Her
        // other fields stay empty.
        addPatient(4, "Dana", "Cole");
    }
};

TEST_F(PatientListsTest, BriefListOfEveryPatientInNameOrderOnTheCurrentPrinter)
{
    // The option changes how names are written, not how they are sorted: both rounds expect the
    // same order of patients.
    for (bool lastFirst : {false, true}) {
        SCOPED_TRACE(lastFirst);
        gOptions[2] = lastFirst;
        // An empty condition selects every patient.
        ASSERT_TRUE(PrintPatientList(QString(), PatientListKind::Brief));
        const QStringList t = tokens(*office);
        EXPECT_EQ(t.mid(0, 10), (QStringList{"Page 1", "Patient List - Print Date: 2026-12-16", "RULE", "ID", "Name",
                                             "Health Card No.", "D.O.B", "Home Phone", "Work Phone", "RULE"}));
        // The first-name form has two blanks between the names, the last-name form a comma and one
        // blank.
        const QStringList names = lastFirst ? QStringList{"Abel, Anna", "Baker, Ben", "Cole, Carl", "Cole, Dana"}
                                            : QStringList{"Anna  Abel", "Ben  Baker", "Carl  Cole", "Dana  Cole"};
        QStringList printed;
        for (const QString& n : names)
            if (t.contains(n))
                printed << n;
        // This proves only that each name is there, since the loop follows the expected order. The
        // positions are compared next.
        EXPECT_EQ(printed, names);
        EXPECT_LT(t.indexOf(names[0]), t.indexOf(names[1]));
        EXPECT_LT(t.indexOf(names[2]), t.indexOf(names[3]));
        EXPECT_EQ(lineOf(*office, "3"),
                  (QStringList{"3", names[2], "3333333333 CC", "1970-01-02", "613-555-0003", "613-555-0033"}));
        // Empty fields print no text, so Anna's line stops after her health number.
        EXPECT_EQ(lineOf(*office, "1"), (QStringList{"1", names[0], "1111111111"}));
        EXPECT_EQ(t.mid(t.size() - 2), (QStringList{"RULE", "4 patients."}));
    }
    EXPECT_TRUE(doc(*setup).pages.empty());
    EXPECT_FALSE(IsLoaded<frmWorking>());
}

TEST_F(PatientListsTest, CountLineAndTheEmptyList)
{
    // The condition is passed with its own "Where". The count line has no singular, so one patient
    // gives "1 patients.".
    ASSERT_TRUE(PrintPatientList(QStringLiteral("Where PatientID=2"), PatientListKind::Brief));
    EXPECT_EQ(tokens(*office).last(), "1 patients.");
    for (PatientListKind kind : {PatientListKind::Brief, PatientListKind::Detailed}) {
        // A search without a match still prints one page and counts as a success. The rule under
        // the headers is followed at once by the closing rule and the zero count.
        ASSERT_TRUE(PrintPatientList(QStringLiteral("Where LName='Nobody'"), kind));
        const RecordedDocument& d = doc(*office);
        ASSERT_EQ(d.pages.size(), 1u);
        const QStringList t = tokens(*office);
        EXPECT_EQ(t.value(1), "Patient List - Print Date: 2026-12-16");
        EXPECT_EQ(t.mid(t.size() - 3), (QStringList{"RULE", "RULE", "0 patients."}));
        EXPECT_EQ(t.count("ID"), 1);
    }
}

TEST_F(PatientListsTest, DetailedBlocksDateBesideTheNumberDoctorsOnOneLine)
{
    ASSERT_TRUE(PrintPatientList(QString(), PatientListKind::Detailed));
    const RecordedPage& page = doc(*office).pages.at(0);
    // Carl: the birth date on row two's line after the health number, both doctors on one line.
    const RecordedItem* number = page.findText("3333333333 CC");
    const RecordedItem* dob = page.findText("1970-01-02");
    // Both pointers are used right below, so the test stops here if either text is missing.
    ASSERT_TRUE(number && dob);
    EXPECT_EQ(dob->y, number->y);
    EXPECT_EQ(dob->x, DevX(280));
    // Carl's family doctor is not on file, so the number stands without a name beside the full
    // text for the referring doctor.
    EXPECT_EQ(lineOf(*office, "Referring doctor: 654321 - Dr. Rob Ray"),
              (QStringList{"Referring doctor: 654321 - Dr. Rob Ray", "Family doctor: 777777"}));
    EXPECT_EQ(page.findText("Family doctor: 777777")->x, DevX(550));
    EXPECT_EQ(page.findText("Referring doctor: 654321 - Dr. Rob Ray")->x, DevX(100));
    EXPECT_EQ(lineOf(*office, "Notes: Deaf in one ear").value(0), "Notes: Deaf in one ear");
    // Anna: the family doctor alone at 550, her blank notes print no line.
    const RecordedItem* family = page.findText("Family doctor: 654321 - Dr. Rob Ray");
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->x, DevX(550));
    // Anna has no referring doctor. The family doctor still keeps its own position and is the only
    // text on the line.
    EXPECT_EQ(lineOf(*office, "Family doctor: 654321 - Dr. Rob Ray").size(), 1);
    const QStringList t = tokens(*office);
    EXPECT_EQ(t.count("Notes:   "), 0);
    // Only Carl's notes hold real text, so the label appears once on the whole list.
    EXPECT_EQ(t.filter("Notes:").size(), 1);
    // Ben's number with an apostrophe is bound, not found, and printed alone.
    EXPECT_TRUE(t.contains("Referring doctor: O'Hara"));
    EXPECT_EQ(t.last(), "4 patients.");
}

TEST_F(PatientListsTest, FailureAtTheThirdPatientAbortsTheJobAndReportsOnce)
{
    // In name order Carl comes after Anna and Ben, so two patients are already on the page when
    // the printer fails.
    auto failing = std::make_shared<TextFailingPrinterDC>(office, QStringLiteral("Carl"));
    install(failing);
    // The failure does not reach the caller as an exception. The result is false and the error
    // goes into the report checked below.
    EXPECT_FALSE(PrintPatientList(QString(), PatientListKind::Brief));
    EXPECT_TRUE(doc(*office).aborted);
    EXPECT_FALSE(office->inDocument());
    // Ending the job would send the half-finished list to paper, so AbortDoc has to appear and
    // EndDoc must not.
    EXPECT_TRUE(office->calls().contains("AbortDoc"));
    EXPECT_FALSE(office->calls().contains("EndDoc"));
    EXPECT_FALSE(IsLoaded<frmWorking>());
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().details, "Print patients");
    errors.clear();
}

// --- through the window: the Find tab's last search ---------------------------------------------------------

TEST_F(PatientListsTest, WindowListsAndLabelsFollowTheFindTabsLastSearch)
{
    frmPatients& f = open();
    // Before any search the condition is empty, so the first list covers all four patients.
    ASSERT_TRUE(f.FindWhere().isEmpty());
    f.mnuPrintF_Click(0);
    EXPECT_EQ(tokens(*office).last(), "4 patients.");
    // Labels write the name with one blank, "Ben Baker", and the list with two. The checks use
    // this to tell the two prints apart.
    f.mnuPrintLabels_Click();
    EXPECT_TRUE(tokens(*office).contains("Ben Baker"));

    // Running a search stores its condition in the window. The lists and the labels both read it
    // from there.
    f.ShowNames(QStringLiteral("Where LName='Cole'"));
    EXPECT_EQ(f.FindWhere(), "Where LName='Cole'");
    f.mnuPrintF_Click(1);
    QStringList t = tokens(*office);
    EXPECT_EQ(t.last(), "2 patients.");
    EXPECT_FALSE(t.contains("Anna  Abel"));
    f.mnuPrintLabels_Click();
    t = tokens(*office);
    EXPECT_EQ(t.filter("Cole").size(), 2);
    EXPECT_LT(t.indexOf("Carl Cole"), t.indexOf("Dana Cole"));
    EXPECT_FALSE(t.contains("Ben Baker"));

    // The print button on the Find tab reaches the same prints through the find menu.
    f.tabPatient.SetTab(frmPatients::pageFind);
    // The answer has to be waiting before the click, because the menu opens and is answered while
    // the click is handled. Item 0 is the brief list.
    dialogs->answer(0);
    f.cmdPrint_Click();
    EXPECT_EQ(tokens(*office).last(), "2 patients.");
    // The two blanks show that the list was printed and not the labels.
    EXPECT_TRUE(tokens(*office).contains("Carl  Cole"));
}

// --- the layout with the longest values ------------------------------------------------------------

TEST_F(PatientListsTest, EveryRecordPrintAndListKeepsTheLongestValuesApartAndWhole)
{
    // Here widths come from fonts in both recorders, since an overlap or a cut text depends on how
    // wide the characters are.
    office->setMeasuresWithFonts(true);
    setup->setMeasuresWithFonts(true);
    // This also puts Carl's family doctor on file, whom the other tests treat as unknown. Filling
    // both placeholders in one arg() call keeps a percent sign in the first value from being taken
    // as a placeholder.
    exec(QStringLiteral("Insert Into doctorsother (ProviderNum, Salutation, FName, LName) Values ('777777', 'Dr.', '%1', "
                        "'%2')")
             .arg(kLongFirstName, kLongLastName));
    addPatient(5, kLongFirstName, kLongLastName,
               QStringLiteral("HealthNum='123456789012';VersionCode='AB';DOB=#1919-12-24#;Address='%1';City='%2';"
                              "Province='ON';PostalCode='L0S 1J0';HPhone='(905) 555-0199 x1234';"
                              "WPhone='(905) 555-0198 x1234';RefDoc='777777';FamDoc='654321';"
                              "Notes='Hard of hearing in both ears - speak slowly and face the patient when talking'")
                   .arg(kLongAddress, kLongCity));
    // The lists read the stored row above, whereas the record prints take this object. The same
    // long values are therefore set twice and need to be changed together.
    ShownPatient p = jane();
    p[F::FName] = kLongFirstName;
    p[F::LName] = kLongLastName;
    p[F::HealthNum] = QStringLiteral("123456789012");
    p[F::DOB] = QStringLiteral("1919-12-24");
    p[F::Address] = kLongAddress;
    p[F::City] = kLongCity;
    p[F::HPhone] = QStringLiteral("(905) 555-0199 x1234");
    p[F::WPhone] = QStringLiteral("(905) 555-0198 x1234");
    p[F::RefDoc] = QStringLiteral("777777");
    p.notes = QStringLiteral("Hard of hearing in both ears - speak slowly and face the patient when talking");
    // Each cell holds a long value for its column, such as "Third Party" or "$99,999.99", and all
    // of them must come out uncut.
    const QStringList history = {"AB", "12345678", "Third Party", "E078A", "401", "2026-12-01", "$99,999.99",
                                 "$10,000.00", "Rej."};
    // Each entry pairs a print with the recorder it should reach and the texts that must appear in
    // full. The expected age is 106 because the birthday on December 24 is still eight days away
    // on 2026-12-16.
    const struct {
        const char* name;
        std::function<void()> print;
        RecordingPrinterDC* printer;
        QStringList whole;
    } prints[] = {
        {"brief patient list", [] { PrintPatientList(QString(), PatientListKind::Brief); }, office.get(),
         {"Health Card No.", "D.O.B", "Home Phone", "Work Phone", "123456789012 AB", "1919-12-24"}},
        {"detailed patient list", [] { PrintPatientList(QString(), PatientListKind::Detailed); }, office.get(),
         {"123456789012 AB", "1919-12-24"}},
        {"general information", [&] { PrintGeneralInformation(p); }, setup.get(), {"1919-12-24 (Age:106)"}},
        {"patient profile",
         [&] {
             // The long notes serve as messages too, so that the profile's full-width lines are
             // tested as well as the block's narrow column.
             PrintPatientProfile(p, {{QStringLiteral("Allergies"), p.notes}, {QStringLiteral("Medication"), p.notes}});
         },
         setup.get(), {}},
        {"service history", [&] { PrintServiceHistory(p, true, {history, history}); }, setup.get(),
         history + QStringList{"Doc.", "Account", "Claim Type", "Service", "Diag.", "Date", "Fee", "Paid", "Status"}},
    };
    for (const auto& print : prints) {
        SCOPED_TRACE(print.name);
        // Several prints share a recorder. Without clearing it, the check for exactly one document
        // would also count the jobs before.
        print.printer->clear();
        print.print();
        ASSERT_EQ(print.printer->documents().size(), 1u);
        // The result is a description of the problems found, so a failure shows what overlaps or
        // is cut. Empty means that nothing was found.
        EXPECT_EQ(LayoutProblems(print.printer->lastDocument(), print.printer->metrics(), print.whole,
                                 QString::fromLatin1(print.name)),
                  "");
    }
}

}  // namespace
