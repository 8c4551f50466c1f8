// Address labels through the label program and the backup label printer,
// envelopes, sheets of mailing labels and the appointment label.
#include "core/frmWorking.h"
#include "printing/AddressLabels.h"
#include "tests/printing/labels_fixture.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedLabelProgram.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Twelve columns, and DoctorLee inserts its twelve values without a column list, so the two
// strings must keep the same order. Adding or moving a column here means changing that insert as
// well.
const char* DoctorsOtherDdl =
    "Create Table doctorsother (ProviderNum Text(6), SpecCode Text(2), Salutation Text(20), FName Text(60), "
    "LName Text(60), Address Text(100), Address2 Text(100), City Text(30), Province Text(2), PostalCode Text(10), "
    "Phone Text(20), Fax Text(20))";
const char* DoctorLee =
    "Insert Into doctorsother Values ('123456', '00', 'Dr.', 'Ann', 'Lee', '5 King St', 'Unit 2', 'Toronto', 'ON', "
    "'M5H 1A1', '416-555-1111', '416-555-2222')";

// Adds to LabelTest a way to read back what the label program was told. Tests set the globals that
// pick the kind of label, call a print function, then compare either the recorded conversation or
// the pages recorded by the scripted printers.
class AddressLabelTest : public LabelTest {
protected:
    // The texts the label program was given for the object.
    static QStringList objectTexts(const ScriptedLabelProgram& program, const QString& object)
    {
        QStringList texts;
        // The comma belongs to the prefix so that an object whose name merely begins the same way
        // does not match. From "SetObjectText(Address,Ann|Toronto)" the prefix is cut off and
        // chopped(1) drops the closing parenthesis, leaving "Ann|Toronto".
        const QString head = QStringLiteral("SetObjectText(") + object + QStringLiteral(",");
        for (const QString& command : program.commands())
            if (command.startsWith(head))
                texts << command.mid(head.size()).chopped(1);
        return texts;
    }
};

// Canada in any of three spellings, an empty country and a blank one count as domestic: the postal
// code gets a line of its own and no country is printed. With "USA" the postal code joins the city
// line and the country follows as the last line.
TEST_F(AddressLabelTest, CountryDecidesBetweenDomesticAndForeignLines)
{
    ScriptedLabelProgram program;
    program.application = QStringLiteral("EZLABEL");
    program.running = true;
    gAddressLabelType = 0;
    struct Case {
        const char* country;
        const char* text;
    } const cases[] = {
        {"Canada", "Ann Smith|12 Main St|Toronto, ON|M5V 1A1"},
        {"CANADA", "Ann Smith|12 Main St|Toronto, ON|M5V 1A1"},
        {"canada", "Ann Smith|12 Main St|Toronto, ON|M5V 1A1"},
        {"", "Ann Smith|12 Main St|Toronto, ON|M5V 1A1"},
        {"   ", "Ann Smith|12 Main St|Toronto, ON|M5V 1A1"},
        {"USA", "Ann Smith|12 Main St|Toronto, ON M5V 1A1|USA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        // The conversation grows over calls, so it is emptied for each case; otherwise value(0)
        // and the list of Address texts would still show the first country's label.
        program.conversation.clear();
        PrintAddressLabel(QStringLiteral("Ann Smith"), QStringLiteral("12 Main St"), QString(),
                          QStringLiteral("Toronto, ON"), QStringLiteral("M5V 1A1"), QString::fromLatin1(c.country));
        EXPECT_EQ(program.commands().value(0), "Open(" + home() + "ADDRESS.LB0)");
        // Comparing with a one-element list also proves that the object was filled once, not once
        // per address line. The "|" inside the text separates the lines of the label.
        EXPECT_EQ(objectTexts(program, QStringLiteral("Address")), QStringList({QString::fromLatin1(c.text)}));
        EXPECT_EQ(program.commands().last(), "Print");
    }
    program.conversation.clear();
    // An empty first address line leaves no gap: the name is followed directly by "Suite 4", with
    // no "||" between them.
    PrintAddressLabel("Bob Jones", "", "Suite 4", "Buffalo, NY", "14201", "USA");
    EXPECT_EQ(objectTexts(program, QStringLiteral("Address")), QStringList({"Bob Jones|Suite 4|Buffalo, NY 14201|USA"}));
}

// With switch 6 on, the phone and fax lines stand where a foreign country would, so the address
// also takes the foreign shape: "Toronto, ON M5H 1A1" on one line. Without it the same doctor gets
// the domestic shape, with the postal code apart and no numbers.
TEST_F(AddressLabelTest, ReferringDoctorsPhoneAndFaxTakeTheCountrysPlace)
{
    openDatabase({DoctorsOtherDdl, DoctorLee});
    ScriptedLabelProgram program;
    program.application = QStringLiteral("EZLABEL");
    program.running = true;
    gAddressLabelType = 0;
    setSwitches({6});
    PrintRefDocAddressLabel(QStringLiteral("123456"));
    EXPECT_EQ(objectTexts(program, QStringLiteral("Address")),
              QStringList({"Dr. Ann Lee|5 King St|Unit 2|Toronto, ON M5H 1A1|Phone: 416-555-1111|Fax: 416-555-2222"}));

    // Without the switch the address is domestic.
    program.conversation.clear();
    setSwitches({});
    PrintRefDocAddressLabel(QStringLiteral("123456"));
    EXPECT_EQ(objectTexts(program, QStringLiteral("Address")), QStringList({"Dr. Ann Lee|5 King St|Unit 2|Toronto, ON|M5H 1A1"}));
    // The look-up of the doctor must close its recordset after both calls; one left open would
    // still be listed by the database.
    EXPECT_TRUE(gMainDb->Recordsets().empty());
}

TEST_F(AddressLabelTest, UnknownReferringDoctorIsAWarning)
{
    openDatabase({DoctorsOtherDdl, DoctorLee});
    ScriptedLabelProgram program;
    ScriptedDialogs dialogs;
    // The apostrophe checks that the number is quoted for the query: it must end in the ordinary
    // "not in the database" warning, with the number shown unchanged, and not in a broken SQL
    // statement.
    PrintRefDocAddressLabel(QStringLiteral("99'99"));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "This referring doctor (99'99)\r\nis not in the database.");
    EXPECT_EQ(dialogs.last().title, "Print Address Label");
    EXPECT_EQ(dialogs.last().icon(), vbExclamation);
    // The warning ends the job before the label program is spoken to, so not even a launch or an
    // Open is recorded.
    EXPECT_TRUE(program.conversation.isEmpty());
}

TEST_F(AddressLabelTest, BackupPrinterPrintsEachLineAtTheStoredSize)
{
    openDatabase({DoctorsOtherDdl, DoctorLee});
    // With this option at "1" the label program is passed over, which is why its conversation is
    // still empty after the three prints below.
    setOption(QStringLiteral("Options"), QStringLiteral("SkipDymoSoftware"), QStringLiteral("1"));
    setOption(QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"), QStringLiteral("LabelWriter 450"));
    ScriptedLabelProgram program;
    gAddressLabelType = 0;
    // The stored font size is free text. "9" is used as it stands, while an empty value and one
    // that is not a number both fall back to 12 points.
    struct Case {
        const char* font;
        int points;
    } const cases[] = {{"", 12}, {"9", 9}, {"big", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        setOption(QStringLiteral("Options"), QStringLiteral("BackupDymoFont"), QString::fromLatin1(c.font));
        PrintAddressLabel(QStringLiteral("Ann Smith"), QStringLiteral("12 Main St"), QString(),
                          QStringLiteral("Toronto, ON"), QStringLiteral("M5V 1A1"), QStringLiteral("Canada"));
        const RecordedPage& page = labelPrinter->lastDocument().pages.at(0);
        EXPECT_EQ(page.texts(), QStringList({"Ann Smith", "12 Main St", "Toronto, ON", "M5V 1A1"}));
        // A negative font height asks for the height of the characters instead of the whole cell.
        // At 600 dpi 12 points give -(12 * 600 / 72) = -100 and 9 points give -75.
        EXPECT_EQ(page.items[0].font.height, -std::lround(c.points * 600 / 72.0));
        EXPECT_GT(page.items[1].y, page.items[0].y);
        EXPECT_EQ(labelPrinter->lastDocument().orientation, vbPRORLandscape);
    }
    EXPECT_TRUE(program.conversation.isEmpty());
    // The label job switches the global printer to the label printer for its own duration, so the
    // office's printer has to be selected again afterwards.
    EXPECT_EQ(Printer().DeviceName(), "Office Laser");

    // On paper the phone and the fax are lines of their own, without the label program's "|".
    setSwitches({6});
    // Each "|" in the phone and fax text has to become a line break here, giving six separate
    // texts. Printed as one string, the separator itself would show on the label.
    PrintRefDocAddressLabel(QStringLiteral("123456"));
    EXPECT_EQ(labelPrinter->lastDocument().pages.at(0).texts(),
              QStringList({"Dr. Ann Lee", "5 King St", "Unit 2", "Toronto, ON M5H 1A1", "Phone: 416-555-1111",
                           "Fax: 416-555-2222"}));
}

// ---- envelopes --------------------------------------------------------------------------------

TEST_F(AddressLabelTest, EnvelopeTextRunsDownThePageFromItsStart)
{
    // Type 2 takes the envelope path, which prints on the office printer and not on the label
    // printer. The address is turned sideways, so its lines share one y and differ in x.
    gAddressLabelType = 2;
    struct Case {
        bool centred;
        int x;
    } const cases[] = {{true, 2460}, {false, 1200}};   // 4.1 or 2 inches at 600 dpi
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centred);
        // Switch 7 selects the centred start. Both branches name the type because the two arms of
        // a conditional need a common one, and a bare brace list has none.
        setSwitches(c.centred ? std::initializer_list<int>{7} : std::initializer_list<int>{});
        PrintAddressLabel(QStringLiteral("Bob Jones"), QStringLiteral("1 Elm St"), QStringLiteral("Suite 4"),
                          QStringLiteral("Buffalo, NY"), QStringLiteral("14201"), QStringLiteral("USA"));
        ASSERT_EQ(office->lastDocument().pages.size(), 1u);
        EXPECT_EQ(office->lastDocument().title, "Envelope") << "what a PDF file of it is named by";
        const RecordedPage& page = office->lastDocument().pages[0];
        std::vector<const RecordedItem*> turned;
        // Escapement counts tenths of a degree, so 2700 is text turned by 270 degrees. The filter
        // keeps the address and passes over the upright footer, which has its own check further
        // down.
        for (const RecordedItem& item : page.items)
            if (item.kind == RecordedItem::Text && item.font.escapement == 2700)
                turned.push_back(&item);
        ASSERT_EQ(turned.size(), 5u);
        const QStringList expected{"Bob Jones", "1 Elm St", "Suite 4", "Buffalo, NY 14201", "USA"};
        // The style's 12 points, half as large again: a cell of 18 x 2 thousandths of the width.
        const int cell = int(std::lround(18 * 2 * 4.26));
        for (size_t i = 0; i < turned.size(); ++i) {
            EXPECT_EQ(turned[i]->text, expected[int(i)]);
            EXPECT_EQ(turned[i]->y, 3000);   // 5 inches down
            EXPECT_EQ(turned[i]->font.height, cell);
            // The name line is set in the heavy weight 800 and the remaining lines in the light
            // 300.
            EXPECT_EQ(turned[i]->font.weight, i == 0 ? 800 : 300);
        }
        EXPECT_EQ(turned[0]->x, c.x);
        // Each line one line height further left: never closer than the font's own cell.
        const int step = turned[0]->x - turned[1]->x;
        // The line height is cut down to whole units of 5.76 pixels before it is turned back into
        // pixels: 153 * 1.2 / 5.76 is 31.875, so 31 units, and 31 * 5.76 = 178.56 gives a step of
        // 179. That leaves 26 pixels more than the cell of 153.
        EXPECT_EQ(step, std::lround(std::floor(cell * 1.2 / 5.76) * 5.76));
        EXPECT_GE(step, cell);
        for (size_t i = 1; i < turned.size(); ++i)
            EXPECT_EQ(turned[i - 1]->x - turned[i]->x, step);
        // The footer is drawn upright; the device's font is back at the end.
        EXPECT_TRUE(page.texts().last().startsWith(QLatin1String("Printed by:")));
        // A turned font left selected would rotate whatever is drawn next on this device, so the
        // last recorded item must be back at escapement 0.
        EXPECT_EQ(page.items.back().font.escapement, 0);
    }

    // Domestic: city line, then postal code; an empty second line is left out.
    PrintAddressLabel("Ann Smith", "12 Main St", "", "Toronto, ON", "M5V 1A1", "Canada");
    QStringList texts = office->lastDocument().pages[0].texts();
    // The footer is the last text on the page; without it the list holds the four address lines
    // alone.
    texts.removeLast();
    EXPECT_EQ(texts, QStringList({"Ann Smith", "12 Main St", "Toronto, ON", "M5V 1A1"}));
}

// ---- mailing labels -----------------------------------------------------------------------------

class MailingLabelTest : public AddressLabelTest {
protected:
    void SetUp() override
    {
        AddressLabelTest::SetUp();
        openDatabase({"Create Table patients (PatientID Long, FName Text(30), LName Text(30), Address Text(50), "
                      "City Text(30), Province Text(2), PostalCode Text(10))"});
    }
    // Adds patients with consecutive ids, each in rowsEach identical adjacent rows. QString::arg
    // fills each %1 with the same id, so id 7 becomes 'First7', 'Last7' and '7 Main St'.
    // dbFailOnError turns a rejected row into an error instead of a silently shorter list.
    void addPatients(int first, int count, int rowsEach = 1)
    {
        for (int id = first; id < first + count; ++id)
            for (int k = 0; k < rowsEach; ++k)
                gMainDb->Execute(QStringLiteral("Insert Into patients Values (%1, 'First%1', 'Last%1', '%1 Main St', "
                                                "'Toronto', 'ON', 'M5V 1A1')")
                                     .arg(id),
                                 dao::dbFailOnError);
    }
    // Gives one entry per label, as only the name line made by addPatients starts with "First";
    // the street, city and postal lines and the footer drop out.
    static QStringList names(const RecordedPage& page)
    {
        QStringList n;
        for (const QString& t : page.texts())
            if (t.startsWith(QLatin1String("First")))
                n << t;
        return n;
    }
};

TEST_F(MailingLabelTest, ThirtyOneLabelsMakeTwoPages)
{
    // A sheet holds 3 * 10 = 30 labels, so 31 patients are the smallest number that puts a label
    // on the second page.
    addPatients(1, 31);
    PrintMailingLabels(QStringLiteral("Select * From patients Order By PatientID"));
    EXPECT_FALSE(IsLoaded<frmWorking>());
    const RecordedDocument& doc = office->lastDocument();
    EXPECT_EQ(doc.title, "Mailing Labels") << "what a PDF file of it is named by";
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(names(doc.pages[0]).size(), 30);
    EXPECT_EQ(names(doc.pages[1]), QStringList({"First31 Last31"}));

    // 3 across from 0.15625 inch, 2.78125 inches apart; 10 down from 0.5 inch, an inch apart.
    struct Position {
        int label;
        // Labels run across before they run down. Label 4 is back in the first column, one row
        // lower at 300 + 600 = 900; label 30 is third in the tenth row, at 300 + 9 * 600 = 5700.
        int x, y;
    } const positions[] = {{1, 94, 300}, {2, 1762, 300}, {3, 3431, 300}, {4, 94, 900}, {30, 3431, 5700}};
    for (const Position& p : positions) {
        const RecordedItem* item = doc.pages[0].findText(QStringLiteral("First%1 Last%1").arg(p.label));
        ASSERT_TRUE(item) << p.label;
        EXPECT_EQ(item->x, p.x) << p.label;
        EXPECT_EQ(item->y, p.y) << p.label;
    }
    const RecordedItem* last = doc.pages[1].findText(QStringLiteral("First31 Last31"));
    ASSERT_TRUE(last);
    // The position starts over on the new page: label 31 stands exactly where label 1 stood on the
    // first.
    EXPECT_EQ(last->x, 94);
    EXPECT_EQ(last->y, 300);

    // Four lines a line of the style apart (21 units of 5.76 pixels).
    const QString lines[] = {"First1 Last1", "1 Main St", "Toronto, ON", "M5V 1A1"};
    // 21 * 5.76 is 120.96, so the lines fall at 300, 420.96, 541.92 and 662.88 and are rounded to
    // whole pixels. The city and postal lines are the same on each label, so these checks rely on
    // findText giving label 1's item.
    const int ys[] = {300, 421, 542, 663};
    for (int k = 0; k < 4; ++k) {
        const RecordedItem* item = doc.pages[0].findText(lines[k]);
        ASSERT_TRUE(item) << k;
        EXPECT_EQ(item->y, ys[k]) << k;
        EXPECT_EQ(item->x, 94) << k;
    }
}

TEST_F(MailingLabelTest, ThirtyLabelsLeaveAPageWithOnlyTheFooter)
{
    // The page break comes straight after the thirtieth label, without waiting for another
    // patient. A list that fills its sheet exactly therefore ends with a page that carries just
    // the footer.
    addPatients(1, 30);
    PrintMailingLabels(QStringLiteral("Select * From patients Order By PatientID"));
    const RecordedDocument& doc = office->lastDocument();
    ASSERT_EQ(doc.pages.size(), 2u);
    ASSERT_EQ(doc.pages[1].texts().size(), 1);
    EXPECT_TRUE(doc.pages[1].texts()[0].startsWith(QLatin1String("Printed by:")));
}

// The footer of every sheet stands under its last row of labels.
TEST_F(MailingLabelTest, FooterStaysBelowTheLastRowOfLabels)
{
    addPatients(1, 31);
    PrintMailingLabels(QStringLiteral("Select * From patients Order By PatientID"));
    const RecordedDocument& doc = office->lastDocument();
    ASSERT_EQ(doc.pages.size(), 2u);
    const int sheetBottom = 6300;   // 0.5 + 10 inches down, at 600 dpi
    for (const RecordedPage& page : doc.pages) {
        const RecordedItem* footer = nullptr;
        int lowestLabelText = 0;
        for (const RecordedItem& item : page.items) {
            // Only text is measured; other drawn items have no part in the question of where the
            // labels end and the footer begins.
            if (item.kind != RecordedItem::Text)
                continue;
            if (item.text.startsWith(QLatin1String("Printed by:")))
                footer = &item;
            else
                lowestLabelText = std::max(lowestLabelText, item.y2);
        }
        ASSERT_TRUE(footer);
        // The footer has to fit in the 300 pixels between the end of the tenth row at 6300 and the
        // end of the printable area at 6600.
        EXPECT_GE(footer->y, sheetBottom);
        EXPECT_LE(footer->y2, 6600) << "inside the printable area";
        EXPECT_LE(lowestLabelText, sheetBottom);
        // Centred across the engine's width.
        EXPECT_NEAR((footer->x + footer->x2) / 2.0, 420 + 4260 / 2.0, 3);
    }
    // Label 2's second line, where the footer used to fall, is the address alone.
    const RecordedItem* second = doc.pages[0].findText(QStringLiteral("2 Main St"));
    ASSERT_TRUE(second);
    for (const RecordedItem& item : doc.pages[0].items) {
        if (&item == second || item.kind != RecordedItem::Text)
            continue;
        // Two boxes overlap when, on both axes, each begins before the other ends. The comparisons
        // are strict, so boxes that merely touch do not count.
        EXPECT_FALSE(item.y < second->y2 && second->y < item.y2 && item.x < second->x2 && second->x < item.x2)
            << item.text.toStdString() << " overlaps label 2";
    }
}

TEST_F(MailingLabelTest, SheetWithoutRoomUnderTheLabelsLeavesTheFooterOut)
{
    // A printer that cannot print the last quarter inch: the labels reach the
    // bottom of its printable area.
    PrinterMetrics bordered;
    // A quarter inch is 150 pixels at 600 dpi and is lost on both sides: 5100 - 300 = 4800 across
    // and 6600 - 300 = 6300 down.
    bordered.horzRes = 4800;
    bordered.vertRes = 6300;
    bordered.physicalOffsetX = 150;
    bordered.physicalOffsetY = 150;
    office->setMetrics(bordered);
    addPatients(1, 31);
    PrintMailingLabels(QStringLiteral("Select * From patients Order By PatientID"));
    const RecordedDocument& doc = office->lastDocument();
    ASSERT_EQ(doc.pages.size(), 2u);
    for (const RecordedPage& page : doc.pages)
        for (const QString& text : page.texts())
            EXPECT_FALSE(text.startsWith(QLatin1String("Printed by:")));
    // Only the footer gives way. The sheet still takes its full 30 labels, so the printed text
    // keeps matching the label stock.
    EXPECT_EQ(names(doc.pages[0]).size(), 30);
}

TEST_F(MailingLabelTest, EachLabelsTextIsCutToItsOwnLabel)
{
    gMainDb->Execute(QStringLiteral("Insert Into patients Values (1, 'Bartholomew', 'Featherstonehaugh-Worthington', "
                                    "'1234 Extremely Long Street Name Boulevard West', 'Toronto', 'ON', 'M5V 1A1')"),
                     dao::dbFailOnError);
    // The second patient fills the label to the right, the place where uncut text of label 1 would
    // run into something.
    addPatients(2, 1);
    PrintMailingLabels(QStringLiteral("Select * From patients Order By PatientID"));
    const RecordedPage& page = office->lastDocument().pages.at(0);
    const int labelWidth = 1575;   // 2.625 inches
    const int left1 = 94, left2 = 1762;
    const RecordedItem* street = nullptr;
    for (const RecordedItem& item : page.items) {
        // Text starting at x = 94 belongs to label 1 here, since the two patients take the first
        // two columns of the first row. Its right limit is 94 + 1575 = 1669, short of label 2 at
        // 1762.
        if (item.kind != RecordedItem::Text || item.x != left1)
            continue;
        EXPECT_LE(item.x2, left1 + labelWidth) << item.text.toStdString();
        EXPECT_LT(item.x2, left2) << item.text.toStdString() << " runs into the next label";
        if (item.text.startsWith(QLatin1String("1234 Extremely")))
            street = &item;
    }
    ASSERT_TRUE(street) << "the start of a long line stays";
    EXPECT_TRUE(QStringLiteral("1234 Extremely Long Street Name Boulevard West").startsWith(street->text));
    // The full street has 46 characters, so fewer than that proves it was cut, and the line above
    // proves that what remains is its beginning.
    EXPECT_LT(street->text.size(), 46);
    EXPECT_TRUE(page.findText(QStringLiteral("First2 Last2")));

    // Lines that would reach the next label down are left out: at size 40 one line fills most of the inch.
    office->clear();
    gPrintFontSize = 40;
    PrintMailingLabels(QStringLiteral("Select * From patients Order By PatientID"));
    const RecordedPage& big = office->lastDocument().pages.at(0);
    for (const RecordedItem& item : big.items) {
        if (item.kind != RecordedItem::Text || item.text.startsWith(QLatin1String("Printed by:")))
            continue;
        // The first row runs from 300 to 900, where the second row of labels starts. A line that
        // would end below that is dropped whole, so "2 Main St" is missing while the cut name line
        // stays.
        EXPECT_LE(item.y2, 300 + 600) << item.text.toStdString() << " leaves the first row";
    }
    const QStringList bigTexts = big.texts();
    EXPECT_EQ(bigTexts.filter(QRegularExpression(QStringLiteral("^First2 L"))).size(), 1) << "its first line, cut";
    EXPECT_FALSE(big.findText(QStringLiteral("2 Main St")));
}

TEST_F(MailingLabelTest, AdjacentRowsOfOnePatientGiveOneLabel)
{
    addPatients(7, 1, 5);   // one patient in five adjacent rows
    addPatients(8, 1);
    addPatients(7, 1);      // the first patient again, after another
    // No Order By, so that the rows come in the order they were added. A row is compared with the
    // one before it, not with all earlier ones: 7,7,7,7,7,8,7 gives three labels. Sorted by id,
    // the same rows would give two.
    PrintMailingLabels(QStringLiteral("Select * From patients"));
    EXPECT_EQ(names(office->lastDocument().pages[0]), QStringList({"First7 Last7", "First8 Last8", "First7 Last7"}));
}

TEST_F(MailingLabelTest, FailingQueryReachesTheCallerAndClosesTheJob)
{
    // The error is passed on to the caller, but the progress window and the print job must be
    // closed on the way out; a job left open would still be there when the next one starts.
    EXPECT_THROW(PrintMailingLabels(QStringLiteral("Select * From nosuchtable")), AppError);
    EXPECT_FALSE(IsLoaded<frmWorking>());
    EXPECT_FALSE(office->inDocument());
}

// ---- appointment label through the label program --------------------------------------------------

TEST_F(AddressLabelTest, AppointmentLabelTextForTheLabelProgram)
{
    ScriptedLabelProgram program;
    program.application = QStringLiteral("EZLABEL");
    program.running = true;
    LabelType = 0;
    // Empty fields leave no line. Phone and fax share one line, two spaces apart, and a lone fax
    // stands without those spaces. A domestic clinic has city and province on separate lines; for
    // "USA" they share a line and the country follows. The text ends with a "|" after the length.
    struct Case {
        const char* address;
        const char* country;
        const char* phone;
        const char* fax;
        const char* text;
    } const cases[] = {
        {"1 Clinic Rd", "Canada", "416-555-1111", "416-555-2222",
         "Jane Lane|1 Clinic Rd|Toronto|ON|416-555-1111  416-555-2222|Ann Smith|2024/03/05|9:30 AM|15|"},
        {"", "", "", "", "Jane Lane|Toronto|ON|Ann Smith|2024/03/05|9:30 AM|15|"},
        {"1 Clinic Rd", "USA", "", "716-555-0000", "Jane Lane|1 Clinic Rd|Toronto ON|USA|716-555-0000|Ann Smith|2024/03/05|9:30 AM|15|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        program.conversation.clear();
        PrintAppointmentLabel(QStringLiteral("Jane Lane"), QString::fromLatin1(c.address), QStringLiteral("Toronto"),
                              QStringLiteral("ON"), QString::fromLatin1(c.country), QString::fromLatin1(c.phone),
                              QString::fromLatin1(c.fax), QStringLiteral("Ann Smith"), QString(),
                              QStringLiteral("2024/03/05"), QStringLiteral("9:30 AM"), QStringLiteral("15"),
                              QStringLiteral("Notes stay off this label"));
        // The whole conversation is compared, so an extra command or a changed order fails too.
        // The address template is the one opened, but the text goes to its object named
        // Appointment. The notes are passed in and must not appear.
        EXPECT_EQ(program.commands(), QStringList({"Open(" + home() + "ADDRESS.LB0)",
                                                   "SetObjectText(Appointment," + QString::fromLatin1(c.text) + ")",
                                                   "Print"}));
    }
}

TEST_F(AddressLabelTest, AppointmentLabelWithoutTheLabelProgramGoesToTheBackupPrinter)
{
    setOption(QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"), QStringLiteral("LabelWriter 450"));
    ScriptedLabelProgram program;
    // The program can be neither found nor started, and the option to skip it is not set, so the
    // job warns once and then goes on to the backup label printer.
    program.startable = false;
    ScriptedDialogs dialogs;   // the link's warning
    LabelType = 0;
    PrintAppointmentLabel("Jane Lane", "1 Clinic Rd", "Toronto", "ON", "", "416-555-1111", "", "Ann Smith", "",
                          "2024/03/05", "9:30 AM", "15", "Notes stay off this label");
    EXPECT_EQ(dialogs.messages().size(), 1);
    ASSERT_EQ(labelPrinter->documents().size(), 1u);
    // The same fields as in the label program's text, one per line; the closing "|" of that text
    // must not produce an empty tenth line here.
    EXPECT_EQ(labelPrinter->lastDocument().pages.at(0).texts(),
              QStringList({"Jane Lane", "1 Clinic Rd", "Toronto", "ON", "416-555-1111", "Ann Smith", "2024/03/05",
                           "9:30 AM", "15"}));
    EXPECT_TRUE(office->documents().empty());
    EXPECT_TRUE(written().isEmpty());
    EXPECT_EQ(Printer().DeviceName(), "Office Laser");
}

}  // namespace
