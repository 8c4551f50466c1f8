/*
 * Tests a one-page bag label from its text pieces up to the printed page. Plain cases call the
 * functions that build single lines and cells. Others store claims and items, turn the selected
 * services into label rows and check which rows appear. The rest run PrintBag on the patient
 * window and read back what two recording printers received, or a PDF. The fixture fixes the
 * locale and clock that those runs depend on, and each run is also checked for the state it leaves
 * behind: current printer, font name, mode flag and error reports.
 */
#include "core/modSettings.h"
#include "patients/printing/BagLabel.h"
#include "platform/AppError.h"
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/frmPrintBag.h"
#include "printing/modPrint.h"
#include "tests/patients/PatientsFixture.h"
#include "tests/support/PrintedLayout.h"
#include "tests/support/Waits.h"

#include <QFile>
#include <QLocale>
#include <QProcess>

namespace {

// Two recording printers: the office's (current) and the bag printer of the settings.
class BagLabelTest : public PatientsTest {
protected:
    void SetUp() override
    {
        PatientsTest::SetUp();
        // A default-constructed QLocale is the current default, so this keeps the one that
        // TearDown puts back. It must run before setDefault.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));   // short dates "2026-12-01"
        // Labels asked for without a date count services up to today, so today is fixed at
        // 2026-12-16.
        clock().setNow(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
        office = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Office"));
        bag = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Bag Zebra"));
        // The bag printer stands first, at index 0, and Office is then made current by name. With
        // the default and the current printer different, a job that went back to the default would
        // be noticed.
        printers = std::make_unique<ScopedInstalledPrinters>(
            std::vector<InstalledPrinter>{InstalledPrinter(QStringLiteral("Bag Zebra"), bag),
                                          InstalledPrinter(QStringLiteral("Office"), office)},
            0);
        SetPrinterByName(QStringLiteral("Office"));
        setOption(QStringLiteral("BagPrinter"), QStringLiteral("Bag Zebra"));
        exec("Insert Into doctors (DoctorID, FName, LName, Title, Address, City, Province, PostalCode) Values "
             "('AB', 'Ann', 'Lee', 'Dr. Ann Lee', '1 Main St', 'Ottawa', 'ON', 'K1A 0B1')");
        // The extra columns are split at ";" and at the first "=", so no value here may hold a
        // semicolon. RefDoc matches the ProviderNum of the doctorsother row below, which is how
        // the label finds the referring physician.
        addPatient(123, QStringLiteral("Jane"), QStringLiteral("Roe"),
                   QStringLiteral("HealthNum='1234567890';DOB=#1980-05-04#;Sex='F';Address='9 Elm Rd';"
                                  "City='Nepean';Province='ON';PostalCode='K2G 1A1';HPhone='613-555-0199';"
                                  "RefDoc='654321'"));
        exec("Insert Into doctorsother (ProviderNum, FName, LName, Address, City, Phone, Fax) Values "
             "('654321', 'Rob', 'Ray', '3 Oak Ave', 'Kanata', '613-555-0111', '613-555-0112')");
        // Both globals outlive a single test. Starting with an empty patient number lets a test
        // prove that PrintBag filled it.
        gBagFromClaim = false;
        gBagPatientID = QVariant();
    }
    void TearDown() override
    {
        // A test that stops in the middle of a job leaves the document open. It is aborted while
        // its printer is still installed, and PrnDC is let go before the printer list goes.
        if (PrnDC && PrnDC->inDocument())
            AbortPrint();
        PrnDC.reset();
        printers.reset();
        QLocale::setDefault(m_locale);
        gBagFromClaim = false;
        PatientsTest::TearDown();
    }

    // Every claim belongs to provider AB. The account number is the claim number plus 500, so
    // claim 1 gets '501'.
    static void addClaim(long claim, long patient)
    {
        exec(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, PatientID) Values (%1, '%2', 'AB', %3)")
                 .arg(claim)
                 .arg(claim + 500)
                 .arg(patient));
    }
    // Items hang on a claim and reach the patient only through it, so addClaim has to store that
    // claim for the patient as well. The service date is an ISO date, which goes between # signs
    // as a date literal.
    static void addItem(long claim, long item, const QString& code, const QString& date, const QString& placer,
                        const QString& description = QStringLiteral("Blood work"), long numServ = 1)
    {
        // The three texts go in through one arg call, so a percent sign and digit inside a
        // description would not be taken for a placeholder.
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, NumServ, ServiceDate, PlacerID, "
                            "Description2) Values (%1, %2, '%3', %4, #%5#, '%6', '%7')")
                 .arg(claim)
                 .arg(item)
                 .arg(code)
                 .arg(numServ)
                 .arg(date, placer, description));
    }
    // Record mode for patient 123 with provider AB.
    static bool printRecord(const QDate& date = QDate(), const QString& placer = QStringLiteral("-1"),
                            const QString& doctor = QStringLiteral("AB"))
    {
        // The guard holds record mode for just this call: the result is computed first, then the
        // guard's destructor ends the mode before the caller checks anything.
        BagRecordMode mode;
        return FormInstance<frmPatients>().PrintBag(date, QStringLiteral("123"), doctor, placer);
    }
    // The texts of the bag printer's last page.
    QStringList bagTexts() const
    {
        // Reads page 0 of the newest document, and a document without pages gives an empty list
        // rather than a failed access.
        const RecordedDocument& d = bag->lastDocument();
        return d.pages.empty() ? QStringList() : d.pages.at(0).texts();
    }
    // Rows of the label's content as built from the database for patient 123.
    static BagLabelContent content(const QDate& upTo, const std::optional<QString>& placer = std::nullopt)
    {
        // Does the selection without a printer. Only the services and the name are filled in; the
        // provider, address and card fields keep their defaults, so row tests see little besides
        // services. Leaving out placer means no placer was given, which differs from naming one.
        BagLabelContent c;
        BagSelections s = SelectBagServices(123, upTo, placer);
        c.labelService = s.labelService;
        c.specimenCount = s.specimenCount;
        c.rightList = s.rightList;
        c.leftList = s.leftList;
        c.nameLine = QStringLiteral("Roe, Jane");
        return c;
    }
    // A row with a service cell has three cells and so two tabs; a row of plain detail text has
    // none.
    static int countTabs(const QString& text) { return int(text.count(QLatin1Char('\t'))); }

    // The tests share ownership of both recorders, so the recordings stay readable whatever
    // happens to the installed list.
    std::shared_ptr<RecordingPrinterDC> office;
    std::shared_ptr<RecordingPrinterDC> bag;
    std::unique_ptr<ScopedInstalledPrinters> printers;

private:
    QLocale m_locale;
};

TEST(BagLabelPieces, IdentifierLineTakesTheMarkedTextOrTheNumber)
{
    // The text between "[->" and "<-]" goes before the number, which moves into brackets. An empty
    // pair still counts as marked and leaves two blanks, while a missing end mark makes the notes
    // count for nothing. Without a number the line is one blank, even with marked text. An end
    // mark ahead of the start mark raises an error.
    struct Case {
        const char* notes;
        const char* id;
        const char* expected;   // nullptr: error 5
    } const cases[] = {
        {"seen [->ABC<-] twice", "123", " Pat ID : ABC (123)"},
        {"[-><-]", "123", " Pat ID :  (123)"},
        {"[->ABC", "123", " Pat ID : 123"},
        {"", "123", " Pat ID : 123"},
        {"[->ABC<-]", "", " "},
        {"<-] then [->", "123", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes);
        const QString notes = QString::fromLatin1(c.notes);
        const QString id = QString::fromLatin1(c.id);
        if (c.expected)
            EXPECT_EQ(BagIdentifierLine(notes, id), QString::fromLatin1(c.expected));
        else
            EXPECT_EQ(ErrorNumberOf([&] { BagIdentifierLine(notes, id); }), vbErrInvalidCall);
    }
}

TEST(BagLabelPieces, ServiceAndQuantityCellsKeepTheirColumns)
{
    // The date is the same in each case, so any shift of it in the expected text comes from the
    // columns before it.
    const auto service = [](const char* code, const char* placer, const char* description, const char* num) {
        BagService s;
        s.serviceCode = QString::fromLatin1(code);
        s.placerId = QString::fromLatin1(placer);
        s.description = QString::fromLatin1(description);
        s.numServ = QString::fromLatin1(num);
        s.dateText = QStringLiteral("2026-12-01");
        return s;
    };
    const QString blanks11(11, QLatin1Char(' ')), blanks31(31, QLatin1Char(' '));
    // The placer is cut to 10 characters and fills 11 columns; the description is cut to 25 and
    // fills 26, so the date starts after 37. The quantity cell adds a leading blank and a number
    // cut to 5 in 6 columns: "123456" prints as "12345 ". For the C code, 31 blanks replace the 26
    // description columns, which moves the date five columns right.
    struct Case {
        const char* name;
        BagService s;
        QString cell;
        QString quantity;
    } const cases[] = {
        {"placer and description", service("G001B", "PL1", "Blood work", "2"),
         QStringLiteral("PL1        Blood work                2026-12-01"),
         QStringLiteral(" PL1        Blood work                2     2026-12-01")},
        {"no placer: 11 blanks", service("G001B", "", "Blood work", "1"),
         blanks11 + QStringLiteral("Blood work                2026-12-01"),
         QLatin1Char(' ') + blanks11 + QStringLiteral("Blood work                1     2026-12-01")},
        {"a C code: 31 blanks", service("G001C", "PL1", "Blood work", ""),
         QStringLiteral("PL1        ") + blanks31 + QStringLiteral("2026-12-01"),
         QStringLiteral(" PL1        ") + blanks31 + QString(6, QLatin1Char(' ')) + QStringLiteral("2026-12-01")},
        {"long texts cut", service("G001B", "PLACER-LONGER", "A description longer than twenty-five", "123456"),
         QStringLiteral("PLACER-LON A description longer than 2026-12-01"),
         QStringLiteral(" PLACER-LON A description longer than 12345 2026-12-01")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BagServiceCell(c.s), c.cell);
        EXPECT_EQ(BagQuantityCell(c.s), c.quantity);
    }
    // The codes differ only in their last letter: B counts in either case, C does not, and an
    // empty code is no specimen.
    EXPECT_TRUE(IsSpecimen(QStringLiteral("G001b")));
    EXPECT_TRUE(IsSpecimen(QStringLiteral("G001B")));
    EXPECT_FALSE(IsSpecimen(QStringLiteral("G001C")));
    EXPECT_FALSE(IsSpecimen(QString()));
}

TEST(BagLabelPieces, NameBirthAndAddressLinesLeaveOutWhatIsEmpty)
{
    // The comma goes with the last name and the blank is always there, so a first name alone gets
    // a leading blank and a last name alone ends in ", ".
    EXPECT_EQ(BagNameLine("Roe", "Jane"), "Roe, Jane");
    EXPECT_EQ(BagNameLine("", "Jane"), " Jane");
    EXPECT_EQ(BagNameLine("Roe", ""), "Roe, ");
    EXPECT_EQ(BagNameLine("", ""), " ");
    EXPECT_EQ(BagBirthLine("", ""), " ");
    EXPECT_EQ(BagBirthLine("", "M"), "  Gender : M ");
    // Only the start is compared, because this test runs without the fixture and its fixed clock,
    // and the age follows. In the next case a birth date that cannot be read is printed as typed,
    // with no age.
    EXPECT_TRUE(BagBirthLine("1980/5/4", "F").startsWith(" D.O.B : 1980/5/4  Gender : F  Age:"));
    EXPECT_EQ(BagBirthLine("not a date", ""), " D.O.B : not a date ");
    // The empty city goes together with its separator, so no double comma is left.
    EXPECT_EQ(BagAddressLine("1 Main St", "", "ON", "K1A 0B1"), "1 Main St, ON, K1A 0B1");
    EXPECT_EQ(BagAddressLine("", "", "", ""), "");
}

TEST_F(BagLabelTest, APatientWithoutSpecimensGetsNoServiceRows)
{
    addClaim(1, 123);
    // A007A does not end in B, so the patient has a service but no specimen.
    addItem(1, 1, QStringLiteral("A007A"), QStringLiteral("2026-12-01"), QStringLiteral("PL1"));
    const std::vector<BagRow> rows = BagLabelRows(content(QDate(2026, 12, 16)));
    // Indexes here count from 0 over the rows that remain. Row 3 is index 2; row 13 is index 10,
    // because rows 4 and 9 are gone before it; row 17 is index 13, because row 14 is gone too.
    ASSERT_EQ(rows.size(), 20u) << "23 rows less rows 4, 9 and 14, no trailing rows";
    EXPECT_EQ(rows[2], (BagRow{16, " \t\t "})) << "row 3 blank";
    EXPECT_EQ(rows[10], (BagRow{16, " \t\t "})) << "row 13 blank";
    for (const BagRow& row : rows) {
        EXPECT_FALSE(row.text.contains(QLatin1String("Service Date"))) << row.text.toStdString();
        EXPECT_FALSE(row.text.contains(QLatin1String("Procedure"))) << row.text.toStdString();
    }
    for (size_t i = 13; i < rows.size(); ++i)
        EXPECT_EQ(countTabs(rows[i].text), 0) << "row " << i << " carries no service cell";

    // Given a placer, the samples are read a second time and the bottom right list still shows them.
    addItem(1, 2, QStringLiteral("G001B"), QStringLiteral("2026-11-30"), QStringLiteral("PL9"));
    // The label service at the top has to belong to the given placer, but the bottom list does
    // not: PL9's sample shows although PL1 was asked for. It lands at index 13, the first row that
    // had no service cell above.
    const std::vector<BagRow> placed = BagLabelRows(content(QDate(2026, 12, 16), QStringLiteral("PL1")));
    EXPECT_EQ(placed[2].text, " \t\t ") << "PL1 has no specimen: no label service";
    EXPECT_EQ(placed[13].text, QStringLiteral(" \t\t") + QStringLiteral("PL9        Blood work                2026-11-30"));
}

TEST_F(BagLabelTest, TwentySpecimensListFifteenAndTheLeftListStopsOnTheSameRow)
{
    addClaim(1, 123);
    addClaim(2, 124);   // another patient's specimen never counts
    addItem(2, 1, QStringLiteral("G001B"), QStringLiteral("2026-12-10"), QStringLiteral("PL1"));
    // Twenty specimens on twenty days, newest 2026-12-10; two of another placer, one with a "b".
    for (int i = 0; i < 20; ++i) {
        // The days run from 2026-12-10 back to 2026-11-21. The two OTHER items and the lower-case
        // code sit among them, so a count limited to one placer would give 18 and one that minds
        // case would give 19.
        const QString placer = i == 5 || i == 12 ? QStringLiteral("OTHER") : QStringLiteral("PL1");
        addItem(1, i + 1, i == 3 ? QStringLiteral("G003b") : QStringLiteral("G001B"),
                QDate(2026, 12, 10).addDays(-i).toString(Qt::ISODate), placer);
    }
    addItem(1, 30, QStringLiteral("A007A"), QStringLiteral("2026-12-10"), QStringLiteral("PL1"));
    addItem(1, 31, QStringLiteral("G001B"), QStringLiteral("2026-12-20"), QStringLiteral("PL1"));   // after the date

    const BagLabelContent c = content(QDate(2026, 12, 16));
    ASSERT_TRUE(c.labelService);
    EXPECT_EQ(c.labelService->dateText, "2026-12-10");
    EXPECT_EQ(c.specimenCount, 20) << "every placer and earlier date; the 'b' code counts";
    const std::vector<BagRow> rows = BagLabelRows(c);
    // The first and third cells carry the same text: the newest specimen's placer and the count of
    // all twenty.
    EXPECT_EQ(rows[2].text, "PL1, 20\t\tPL1, 20");

    // Row 16 is the lower name line alone; the details follow it.
    const auto row16 = std::find(rows.begin(), rows.end(), BagRow{14, QStringLiteral("Roe, Jane")});
    ASSERT_NE(row16, rows.end());
    const size_t details = size_t(row16 - rows.begin()) + 1;
    int serviceCells = 0, besideDetails = 0;
    long lastLeft = -1, lastRight = -1;
    for (size_t i = details; i < rows.size(); ++i) {
        const QStringList cells = rows[i].text.split(QLatin1Char('\t'));
        // Rows without three cells carry no service and are passed over.
        if (cells.size() != 3)
            continue;
        ++serviceCells;
        // The seven rows after the name line hold patient and physician details on the left with
        // services on the right.
        if (i < details + 7)
            ++besideDetails;
        lastRight = long(i);
        // The left cell counts only from the row after index details + 7. Seven services stand
        // beside the details and eight follow, which makes the fifteen, and the last seven of
        // those eight rows have the quantity list on their left.
        if (cells[0] != QLatin1String(" ") && i > details + 7)
            lastLeft = long(i);
    }
    EXPECT_EQ(serviceCells, 15);
    EXPECT_EQ(besideDetails, 7);
    EXPECT_EQ(lastLeft, lastRight) << "the left list stops on the right list's last row";
    EXPECT_EQ(lastRight + 1, long(rows.size())) << "nothing follows the fifteenth";
    // The quantity list begins with the newest day, 2026-12-10, so its seventh row is six days
    // earlier, 2026-12-04.
    EXPECT_EQ(rows.back().text.split(QLatin1Char('\t')).at(0),
              QStringLiteral(" PL1        Blood work                1     2026-12-04"))
        << "the seventh quantity row";
}

TEST_F(BagLabelTest, RecordModePrintsOnTheBagPrinterAndGivesTheCurrentOneBack)
{
    exec("Update patients Set Notes='lab [->ABC<-]' Where PatientID=123");
    addClaim(1, 123);
    addItem(1, 1, QStringLiteral("G001B"), QStringLiteral("2026-12-01"), QStringLiteral("PL1"));
    // A font name the label does not use, so that the last check can tell whether the job put the
    // old one back.
    PrnFontName = QStringLiteral("Tahoma");
    ASSERT_TRUE(printRecord());
    EXPECT_TRUE(office->documents().empty());
    ASSERT_EQ(bag->documents().size(), 1u);
    EXPECT_TRUE(bag->lastDocument().ended);
    EXPECT_EQ(bag->lastDocument().title, "Bag label") << "what a PDF file of it is named by";
    ASSERT_EQ(bag->lastDocument().pages.size(), 1u);
    EXPECT_EQ(Printer().DeviceName(), "Office") << "the printer current before the call, not the default";
    EXPECT_FALSE(gBagFromClaim) << "the guard cleared the mode";
    EXPECT_EQ(gBagPatientID.toString(), "123");

    const QStringList texts = bagTexts();
    // Texts are compared whole, leading blanks included. The identifier is expected twice, once
    // indented further. The birth date follows the fixture's locale, and the physician is found
    // through the patient's RefDoc.
    for (const char* expected : {"Dr. Ann Lee", "1 Main St, Ottawa, ON, K1A 0B1", "PL1, 1", "Roe, Jane",
                                 " Pat ID : ABC (123)", "           Pat ID : ABC (123)",
                                 " Health #: 1234567890  D.O.B. : 1980-05-04  Gender : F", " Tel.# : 613-555-0199",
                                 " Physician : Ray, Rob", " 3 Oak Ave, Kanata, ",
                                 " Tel.# : 613-555-0111 Fax # : 613-555-0112"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(expected))) << expected;
    const RecordedItem* title = bag->lastDocument().pages.at(0).findText(QStringLiteral("Dr. Ann Lee"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font.face, "Courier New");
    EXPECT_EQ(title->font.weight, 800) << "the engine's bold";
    EXPECT_EQ(title->x, 20) << "20-pixel margins";
    EXPECT_EQ(title->y, 20);
    EXPECT_EQ(PrnFontName, "Tahoma") << "the engine's font name as it was";
}

TEST_F(BagLabelTest, TheLongestNamesAddressesAndDescriptionsStayApartAndOnTheLabel)
{
    // The recorder measures with real fonts here, since overlaps and overruns show only with true
    // text widths.
    bag->setMeasuresWithFonts(true);
    // These updates name no row, so they reach every doctor and every referring doctor; the
    // patient update is limited to 123.
    exec(QStringLiteral("Update doctors Set Title='Dr. A. %1', Address='%2', City='%3'")
             .arg(kLongProviderLast, kLongAddress, kLongCity));
    exec(QStringLiteral("Update patients Set FName='%1', LName='%2', HealthNum='123456789012', DOB=#1919-12-01#, "
                        "HPhone='(905) 555-0199 x1234' Where PatientID=123")
             .arg(kLongFirstName, kLongLastName));
    exec(QStringLiteral("Update doctorsother Set FName='%1', LName='%2', Address='%3', City='%4', "
                        "Phone='(905) 555-0111 x1234', Fax='(905) 555-0112 x1234'")
             .arg(kLongFirstName, kLongLastName, kLongAddress, kLongCity));
    addClaim(1, 123);
    // Fifteen specimens are as many as the label lists, so its service rows are full, each with an
    // overlong placer and description to be cut.
    for (int i = 1; i <= 15; ++i)
        addItem(1, i, QStringLiteral("G001B"), QDate(2026, 12, 10).addDays(-i).toString(Qt::ISODate),
                QStringLiteral("PLACER-ORDER-1234567890"),
                QStringLiteral("Complete blood count with differential and smear"), 99);
    ASSERT_TRUE(printRecord());
    ASSERT_EQ(bag->documents().size(), 1u);
    // An empty text means that no layout problem was found; otherwise the failure message shows
    // the problems.
    EXPECT_EQ(LayoutProblems(bag->lastDocument(), bag->metrics(), {}, QStringLiteral("bag label")), "");
}

TEST_F(BagLabelTest, ThePrinterAndTheDateFollowTheRules)
{
    addClaim(1, 123);
    // One item on the earliest date that is kept, one on today's and one a day later. Up to today
    // gives the newest placer TODAY and a count of 2; up to 1935-01-01 gives OLD and 1, as the end
    // date itself counts. TOMORROW is never expected.
    addItem(1, 1, QStringLiteral("G001B"), QStringLiteral("1935-01-01"), QStringLiteral("OLD"));
    addItem(1, 2, QStringLiteral("G001B"), QStringLiteral("2026-12-16"), QStringLiteral("TODAY"));
    addItem(1, 3, QStringLiteral("G001B"), QStringLiteral("2026-12-17"), QStringLiteral("TOMORROW"));
    struct Case {
        const char* name;
        QDate date;
        const char* bagPrinter;
        const char* placerRow;       // row 3's first cell
        bool onBagPrinter;
    } const cases[] = {
        {"no date: today", QDate(), "Bag Zebra", "TODAY, 2", true},
        {"before 1935: today", QDate(1934, 12, 31), "Bag Zebra", "TODAY, 2", true},
        {"1935/01/01 kept", QDate(1935, 1, 1), "Bag Zebra", "OLD, 1", true},
        {"the bag printer matched with its case", QDate(), "bag zebra", "TODAY, 2", false},
        {"no such printer", QDate(), "Elsewhere", "TODAY, 2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both recorders are emptied for each case, because the checks count documents and would
        // otherwise see those of earlier cases.
        bag->clear();
        office->clear();
        setOption(QStringLiteral("BagPrinter"), QString::fromLatin1(c.bagPrinter));
        ASSERT_TRUE(printRecord(c.date));
        // When the setting matches no installed printer exactly, the label goes to the current
        // printer instead of failing.
        const auto& used = c.onBagPrinter ? bag : office;
        ASSERT_EQ(used->documents().size(), 1u);
        EXPECT_TRUE((c.onBagPrinter ? office : bag)->documents().empty());
        EXPECT_TRUE(used->lastDocument().pages.at(0).texts().contains(QString::fromLatin1(c.placerRow)));
        EXPECT_EQ(Printer().DeviceName(), "Office");
    }
}

TEST_F(BagLabelTest, TheProviderIsChosenOrRememberedAndAFailurePrintsNothing)
{
    addClaim(1, 123);
    addItem(1, 1, QStringLiteral("G001B"), QStringLiteral("2026-12-01"), QStringLiteral("PL1"));
    exec("Insert Into doctors (DoctorID, Title) Values ('CD', 'Dr. Cy Doe')");

    // An empty provider asks; Cancel prints nothing and says nothing.
    QStringList listed;
    // The runner takes the user's place at the modal form. The cast to a reference throws if any
    // form other than the chooser opens. The list is read before Cancel is pressed, and it offers
    // every stored provider.
    SetModalFormRunner([&](Form& form) {
        auto& chooser = dynamic_cast<frmPrintBag&>(form);
        listed = items(chooser.cboDoc);
        chooser.Command2_Click();
    });
    EXPECT_FALSE(printRecord(QDate(), QStringLiteral("-1"), QString()));
    EXPECT_EQ(listed, (QStringList{"AB", "CD"}));
    EXPECT_TRUE(bag->documents().empty());

    // OK takes the chosen provider, which "-1" then remembers.
    SetModalFormRunner([](Form& form) {
        auto& chooser = dynamic_cast<frmPrintBag&>(form);
        chooser.cboDoc.SetText(QStringLiteral("CD"));
        chooser.Command1_Click();
    });
    ASSERT_TRUE(printRecord(QDate(), QStringLiteral("-1"), QString()));
    EXPECT_TRUE(bagTexts().contains("Dr. Cy Doe"));
    // From here the remembered provider has to be enough, so no answer to a chooser is supplied.
    SetModalFormRunner(nullptr);
    bag->clear();
    ASSERT_TRUE(printRecord(QDate(), QStringLiteral("-1"), QStringLiteral("-1")));
    EXPECT_TRUE(bagTexts().contains("Dr. Cy Doe"));

    // "-1" with neither setting: no provider row, the error report, no page.
    SaveSetting(AppName(), QStringLiteral("General"), QStringLiteral("LastBagDoctor"), QString());
    gLastDoctorApp.clear();
    bag->clear();
    EXPECT_FALSE(printRecord(QDate(), QStringLiteral("-1"), QStringLiteral("-1")));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().details, "An Error Occured while trying to print.");
    errors.clear();
    // The failure may come before the job starts or after. Either no document exists or the one
    // begun was aborted, and both leave nothing printed.
    EXPECT_TRUE(bag->documents().empty() || bag->lastDocument().aborted);
    EXPECT_EQ(Printer().DeviceName(), "Office");
}

TEST_F(BagLabelTest, BadNotesOrANumberThatIsNoneAbortTheJobAndReport)
{
    addClaim(1, 123);
    addItem(1, 1, QStringLiteral("G001B"), QStringLiteral("2026-12-01"), QStringLiteral("PL1"));
    // The marks stand in the wrong order, the case in which BagIdentifierLine raises its error.
    // Here that error has to end the job and reach the user as a single report.
    exec("Update patients Set Notes='<-] first, then [->' Where PatientID=123");
    EXPECT_FALSE(printRecord());
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().details, "An Error Occured while trying to print.");
    errors.clear();
    EXPECT_TRUE(bag->documents().empty() || bag->lastDocument().aborted);

    // Not a number: refused before any statement, no chooser.
    bool asked = false;
    SetModalFormRunner([&asked](Form&) { asked = true; });
    {
        // PrintBag is called directly because printRecord always passes 123. The provider is
        // empty, so the chooser would open if the number were checked any later.
        BagRecordMode mode;
        EXPECT_FALSE(FormInstance<frmPatients>().PrintBag(QDate(), QStringLiteral("1 Or 1=1"), QString(),
                                                          QStringLiteral("-1")));
    }
    EXPECT_FALSE(asked);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().number, vbErrTypeMismatch);
    errors.clear();

    // A record-mode patient without a row ends quietly.
    {
        // A well-formed number with no patient behind it also gives false, but unlike the text
        // above it leaves no report.
        BagRecordMode mode;
        EXPECT_FALSE(FormInstance<frmPatients>().PrintBag(QDate(), QStringLiteral("999"), QStringLiteral("AB"),
                                                          QStringLiteral("-1")));
    }
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(BagLabelTest, WindowModeTakesTheNameNotesAndReferrerFromTheBoxes)
{
    addClaim(1, 123);
    addItem(1, 1, QStringLiteral("G001B"), QStringLiteral("2026-12-01"), QStringLiteral("PL1"));
    frmPatients& f = open();
    display(f, 123);
    // The edits stay in the boxes and are not saved, so the label shows whether each value came
    // from the window or from the stored row.
    f.txtFields[frmPatients::boxLName].SetText(QStringLiteral("Typed"));
    f.txtFields[frmPatients::boxRefDoc].SetText(QStringLiteral("12"));
    f.txtNotes->setPlainText(QStringLiteral("[->W1<-]"));
    // Whether or not the chooser opens, the provider is AB: the call names it and this runner
    // picks it.
    SetModalFormRunner([](Form& form) {
        auto& chooser = dynamic_cast<frmPrintBag&>(form);
        chooser.cboDoc.SetText(QStringLiteral("AB"));
        chooser.Command1_Click();
    });
    // No record mode is set, and "-1" in place of a patient number makes the label use the patient
    // shown in the window.
    ASSERT_TRUE(f.PrintBag(QDate(), QStringLiteral("-1"), QStringLiteral("AB"), QStringLiteral("-1")));
    const QStringList texts = bagTexts();
    EXPECT_TRUE(texts.contains("Typed, Jane"));
    EXPECT_TRUE(texts.contains(" Pat ID : W1 (123)"));
    EXPECT_TRUE(texts.contains(" Health #: 1234567890  D.O.B. : 1980-05-04  Gender : F")) << "the card from the row";
    // The stored row still has the six-character number 654321, so a physician line here would
    // mean the box had been passed over.
    EXPECT_FALSE(texts.contains(" Physician : Ray, Rob")) << "a referrer box shorter than six characters";
}

TEST_F(BagLabelTest, APdfOfTheLabel)
{
    addClaim(1, 123);
    for (int i = 0; i < 9; ++i)
        addItem(1, i + 1, QStringLiteral("G001B"), QDate(2026, 12, 10).addDays(-i).toString(Qt::ISODate),
                QStringLiteral("PL1"), QStringLiteral("CBC panel %1").arg(i));
    const QString file = path(QStringLiteral("bag.pdf"));
    // The old list has to go first. With the assignment alone, the new list would be installed
    // before the old one was destroyed, and the old one's clean-up would then come last.
    printers.reset();
    // The PDF printer is the only one installed and bears the name in the BagPrinter setting, so
    // the label finds it as usual.
    printers = std::make_unique<ScopedInstalledPrinters>(
        std::vector<InstalledPrinter>{InstalledPrinter(QStringLiteral("Bag Zebra"), CreatePdfPrinterDC(file))}, 0);
    ASSERT_TRUE(printRecord());
    ASSERT_TRUE(QFile::exists(file));
    // Setting the variable to a folder keeps a copy to look at. QFile::copy does not overwrite, so
    // an earlier bag.pdf there stays as it is.
    if (qEnvironmentVariableIsSet("CV_KEEP_PDF"))
        QFile::copy(file, qEnvironmentVariable("CV_KEEP_PDF") + QStringLiteral("/bag.pdf"));
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {file});
    // The wait also fails when the program cannot be started, so a machine without it fails here
    // with the hint.
    ASSERT_TRUE(fonts.waitForFinished(kGenerousWaitMs) && fonts.exitCode() == 0) << "pdffonts (poppler-utils) is needed";
    // The cells are lined up with blanks, so their columns hold only in a face whose characters
    // are all equally wide.
    EXPECT_TRUE(fonts.readAllStandardOutput().contains("Mono-Bold")) << "a monospaced bold face";
}

}  // namespace
