/*
 * Checks the bag labels that the claim window prints, with a recording printer in place of a real
 * one so that the page text can be read back. The fixture stores a doctor, a patient and a claim
 * with three items, and opens the claim page with boxes that match the stored row except for the
 * first name. One test prints through PrintAfterSave, the other through cmdPrintService_Click, and
 * both then look at the last recorded document. The default locale, PrnDC and the modal form
 * runner are global, so a test has to leave them as it found them.
 */
#include "core/modSettings.h"
#include "patients/printing/BagLabel.h"
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/frmPrintBag.h"
#include "printing/modPrint.h"
#include "tests/claims/ClaimsFixture.h"

#include <QLocale>

namespace {

// The claim window's bag labels (Options/BagType "2") on a recording bag printer.
class ClaimBagLabelTest : public ClaimsTest {
protected:
    void SetUp() override
    {
        ClaimsTest::SetUp();
        // A default-constructed QLocale is the current default; it is kept here because setDefault
        // on the next line changes the whole process until TearDown puts it back.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        clock().setNow(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
        bag = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Bag"));
        // The printer list shares the bag pointer with the fixture, so what is printed through the
        // list can be read from bag.
        printers = std::make_unique<ScopedInstalledPrinters>(
            std::vector<InstalledPrinter>{InstalledPrinter(QStringLiteral("Bag"), bag)}, 0);
        setOption(QStringLiteral("BagType"), QStringLiteral("2"));
        setOption(QStringLiteral("BagPrinter"), QStringLiteral("Bag"));
        exec("Insert Into doctors (DoctorID, FName, LName, Title) Values ('AB', 'Ann', 'Lee', 'Dr. Ann Lee')");
        addPatient(77, QStringLiteral("Jane"), QStringLiteral("Roe"),
                   QStringLiteral("HealthNum='1234567890';DOB=#1980-05-04#;Sex='F'"));
        exec("Insert Into claims (ClaimID, AcctNum, DoctorID, PatientID) Values (1, '501', 'AB', 77)");
        // Items 1 and 2 are out of date order, and item 3 is the newest of all but has an A code
        // without a placer. The tests expect the label to pass over it.
        item(1, "G001B", "2026-12-02", "PL2", "Urine culture");
        item(2, "G002B", "2026-12-01", "", "Blood work");
        item(3, "A007A", "2026-12-03", "", "Assessment");
    }
    void TearDown() override
    {
        // A test that stops in the middle of a document would leave it open for the next one, so
        // it is aborted before the pointer is dropped.
        if (PrnDC && PrnDC->inDocument())
            AbortPrint();
        PrnDC.reset();
        printers.reset();
        QLocale::setDefault(m_locale);
        ClaimsTest::TearDown();
    }
    static void item(long id, const char* code, const char* date, const char* placer, const char* description)
    {
        // The first arg call fills %1; the four-string call then fills %2 to %5 in one pass, so a
        // percent sign inside a value is not replaced. The values sit between quotes in the SQL
        // and must not contain one.
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, NumServ, ServiceDate, PlacerID, "
                            "Description2) Values (1, %1, '%2', 1, #%3#, '%4', '%5')")
                 .arg(id)
                 .arg(QString::fromLatin1(code), QString::fromLatin1(date), QString::fromLatin1(placer),
                      QString::fromLatin1(description)));
    }
    // The stored claim on the entry page, as after a save.
    frmClaim& shown()
    {
        frmClaim& f = openClaim(false);
        f.txtPatientID->SetText(QStringLiteral("77"));
        f.txtAcctNum->SetText(QStringLiteral("501"));
        f.txtDoctor->SetText(QStringLiteral("AB"));
        // Differs from the stored first name, Jane, so a label built from the boxes would be
        // noticed.
        f.txtFName->SetText(QStringLiteral("Typed"));
        f.txtServiceDate[0].SetText(QStringLiteral("2026/12/03"));
        return f;
    }
    // Gives an empty list when nothing was printed, so a text check fails instead of reading a
    // document that does not exist.
    QStringList texts() const
    {
        return bag->documents().empty() ? QStringList() : bag->lastDocument().pages.at(0).texts();
    }

    std::shared_ptr<RecordingPrinterDC> bag;
    std::unique_ptr<ScopedInstalledPrinters> printers;

private:
    QLocale m_locale;
};

TEST_F(ClaimBagLabelTest, TheSavedClaimsLabelComesFromThePatientRowAndLeavesThePatientWindowAlone)
{
    // Another patient is open for editing in the patient window. Printing for patient 77 must not
    // load that row into these boxes, which the last two checks confirm.
    frmPatients& patients = FormInstance<frmPatients>();
    patients.txtFields[frmPatients::boxPatientID].SetText(QStringLiteral("12"));
    patients.txtFields[frmPatients::boxLName].SetText(QStringLiteral("Being Edited"));
    frmClaim& f = shown();
    QString offered;
    SetModalFormRunner([&offered](Form& form) {
        auto& chooser = dynamic_cast<frmPrintBag&>(form);
        offered = chooser.cboDoc.List(0);
        chooser.cboDoc.SetText(QStringLiteral("AB"));
        chooser.Command1_Click();
    });
    f.PrintAfterSave(1, false);
    EXPECT_TRUE(bag->documents().empty()) << "an edited claim gets no label";
    f.PrintAfterSave(1, true);
    // The runner refers to the local variable offered, so it is removed before the ASSERT below,
    // which returns at once on failure.
    SetModalFormRunner(nullptr);
    EXPECT_EQ(offered, "AB") << "the provider is asked for";
    ASSERT_EQ(bag->documents().size(), 1u);
    const QStringList t = texts();
    EXPECT_TRUE(t.contains("Roe, Jane")) << "the name of the stored patient, not the typed box";
    EXPECT_TRUE(t.contains(" Health #: 1234567890  D.O.B. : 1980-05-04  Gender : F"));
    // The placer comes from item 1 of 2 December, although item 3 is dated a day later.
    EXPECT_TRUE(t.contains("PL2, 2"));
    EXPECT_EQ(patients.txtFields[frmPatients::boxPatientID].Text(), "12");
    EXPECT_EQ(patients.txtFields[frmPatients::boxLName].Text(), "Being Edited");
}

TEST_F(ClaimBagLabelTest, TheServiceButtonPrintsForTheLatestDateAndThePlacerBox)
{
    struct Case {
        const char* name;
        const char* placer;
        const char* dates[2];
        const char* placerRow;   // row 3's first cell; nullptr: nothing printed
        const char* labelDate;
    } const cases[] = {
        {"an empty box is no placer", "", {"2026/12/03", ""}, "PL2, 3", "2026-12-02"},
        {"a given placer", "PL9", {"2026/12/03", ""}, "PL9, 1", "2026-11-20"},
        // The newest specimen up to the latest date has no placer: a blank row 3.
        {"the latest of the dates", "", {"2026/11/30", "2026/12/01"}, " ", "2026-12-01"},
        {"no valid date", "", {"soon", "1929/05/05"}, nullptr, nullptr},
    };
    frmClaim& f = shown();
    while (f.iLineCount < 2)
        f.AddLine(true);
    // Older than the other items, so it decides the label in the PL9 case alone. It also raises
    // the number after PL2 from 2 to 3.
    item(4, "G003B", "2026-11-20", "PL9", "Swab");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the document of the case before would still be counted.
        bag->clear();
        f.txtPlacer->SetText(QString::fromLatin1(c.placer));
        f.txtServiceDate[0].SetText(QString::fromLatin1(c.dates[0]));
        f.txtServiceDate[1].SetText(QString::fromLatin1(c.dates[1]));
        f.cmdPrintService_Click();
        // The flag is global and must be down again after a click, even one that printed nothing.
        EXPECT_FALSE(gBagFromClaim);
        if (!c.placerRow) {
            EXPECT_TRUE(bag->documents().empty());
            continue;
        }
        ASSERT_EQ(bag->documents().size(), 1u) << "the provider of the claim, not asked";
        EXPECT_TRUE(texts().contains(QString::fromLatin1(c.placerRow)));
        EXPECT_TRUE(texts().contains(QStringLiteral("Service Date : ") + QString::fromLatin1(c.labelDate) +
                                     QString(10, QLatin1Char(' ')) + QStringLiteral(" CorvantileHL7")));
        EXPECT_TRUE(texts().contains("Dr. Ann Lee"));
    }
}

}  // namespace
