// Every label kind drawn on a printer, measured with the fonts the paper gets:
// no text runs into another or off the page, and the dates stay whole, also
// for a long name, address and telephone number.
#include "printing/AddressLabels.h"
#include "printing/modPrintLabelText.h"
#include "printing/modPrintNew.h"
#include "tests/printing/labels_fixture.h"
#include "tests/support/PrintedLayout.h"

#include <functional>

namespace {

// Prints five kinds of label, one after another, and checks each recorded page for crowded or
// broken texts. The set-up makes both recording printers measure with real fonts, sends single
// labels to the backup label printer and fills a patients table with long values. The test then
// walks a table whose rows hold a print action, the printer expected to receive it and the texts
// that must come out whole. The global label types choose the path through the printing code, so
// each action that needs one sets it just before printing.
class LabelLayoutTest : public LabelTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first: it creates the two recording printers and resets the
        // settings that the lines below change.
        LabelTest::SetUp();
        office->setMeasuresWithFonts(true);
        labelPrinter->setMeasuresWithFonts(true);
        setOption(QStringLiteral("Options"), QStringLiteral("SkipDymoSoftware"), QStringLiteral("1"));
        setOption(QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"), QStringLiteral("LabelWriter 450"));
        // Switch numbers count from 1, so this turns on gChartLabelOptions[0] and [1] and leaves
        // the rest off.
        setSwitches({1, 2});
        LayBodyFont = LayoutFontObject();
        LayHeaderFont = LayoutFontObject();
        openDatabase({"Create Table patients (PatientID Long, FName Text(30), LName Text(30), Address Text(50), "
                      "City Text(30), Province Text(2), PostalCode Text(10))"});
        // A single arg() call replaces both %1 marks, so patient 3 becomes 'Richardson-Smythe3'.
        // The number keeps the surnames distinct while every field stays long.
        for (int id = 1; id <= 7; ++id)
            gMainDb->Execute(QStringLiteral("Insert Into patients Values (%1, 'Margaret-Elizabeth', "
                                            "'Richardson-Smythe%1', '1234 Longstreet Boulevard West, Apt 1205', "
                                            "'Niagara-on-the-Lake', 'ON', 'L0S 1J0')")
                                 .arg(id),
                             dao::dbFailOnError);
    }

    // Static, so the captureless lambdas in the table can call it. The birth date goes in as
    // 1980/12/24 and is expected on the label as 1980-12-24.
    static void chartLabel()
    {
        PrintPatientLabel(QStringLiteral("123456"), QStringLiteral("1234567890 AB"), QStringLiteral("Margaret-Elizabeth"),
                          QStringLiteral("Richardson-Smythe"), QStringLiteral("1980/12/24"), QStringLiteral("F"),
                          QStringLiteral("1234 Longstreet Boulevard West, Apt 1205"),
                          QStringLiteral("Niagara-on-the-Lake"), QStringLiteral("ON"), QStringLiteral("L0S 1J0"),
                          QStringLiteral("Canada"), QStringLiteral("(905) 555-0123 x1234"),
                          QStringLiteral("(905) 555-0187 x9876"), QStringLiteral("123456"), QStringLiteral("654321"));
    }
};

TEST_F(LabelLayoutTest, NoLabelKindRunsItsTextsIntoOneAnother)
{
    const struct {
        const char* name;
        std::function<void()> print;
        RecordingPrinterDC* printer;
        // Texts that must appear unbroken; an empty list leaves only the crowding check.
        QStringList whole;
    } kinds[] = {
        {"chart label on the backup label printer", [] { LabelType = 0; chartLabel(); }, labelPrinter.get(),
         {"P.ID 123456", "DOB: 1980-12-24 Sex: F", "Ref.: 123456", "Fam.:654321"}},
        {"sheet of chart labels", [] { LabelType = 2; chartLabel(); }, office.get(), {}},
        {"address label on the backup label printer",
         [] {
             gAddressLabelType = 0;
             PrintAddressLabel(QStringLiteral("Margaret-Elizabeth Richardson-Smythe"),
                               QStringLiteral("1234 Longstreet Boulevard West, Apt 1205"), QStringLiteral("Floor 12"),
                               QStringLiteral("Niagara-on-the-Lake, ON"), QStringLiteral("L0S 1J0"), QString());
         },
         labelPrinter.get(), {"L0S 1J0"}},
        {"appointment label without the label program",
         [] {
             LabelType = 0;
             PrintAppointmentLabel(QStringLiteral("Alexandra Konstantinopoulos"), QStringLiteral("1 Main St"),
                                   QStringLiteral("Toronto"), QStringLiteral("ON"), QString(),
                                   QStringLiteral("(416) 555-0100"), QStringLiteral("(416) 555-0101"),
                                   QStringLiteral("Margaret-Elizabeth Richardson-Smythe"), QString(),
                                   QStringLiteral("2026-12-14"), QStringLiteral("10:45 AM"), QStringLiteral("15"),
                                   QString());
         },
         labelPrinter.get(), {"2026-12-14", "10:45 AM"}},
        {"mailing labels", [] { PrintMailingLabels(QStringLiteral("Select * From patients")); }, office.get(), {}},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Three kinds share the label printer and two the office one, so earlier documents are
        // dropped; otherwise a kind that printed nothing would be judged by its predecessor's
        // page.
        kind.printer->clear();
        kind.print();
        ASSERT_FALSE(kind.printer->documents().empty());
        const RecordedDocument& doc = kind.printer->lastDocument();
        ASSERT_FALSE(doc.pages.empty());
        // Comparing with an empty string rather than a flag puts the offending texts into the
        // failure message.
        EXPECT_EQ(CrowdedTexts(doc, kind.printer->metrics()), "");
        EXPECT_EQ(TextsNotWhole(doc, kind.whole), "");
    }
}

}  // namespace
