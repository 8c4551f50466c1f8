// The past-claims window's reports: the title, the by-patient rows and their
// report, the labels, Print, Claim Details and the rejected-lines summary.
#include "claims/details/frmClaimDetails.h"
#include "claims/entry/frmClaim.h"
#include "claims/entry/PickListEntries.h"
#include "claims/history/PastClaimsReports.h"
#include "claims/history/frmPastClaimsReject.h"
#include "core/Conversions.h"
#include "patients/frmPatients.h"
#include "tests/claims/PastClaimsFixture.h"
#include "tests/support/FailingPrinterDC.h"
#include "tests/support/PrintedLayout.h"
#include "tests/support/TestEnvironment.h"

#include <QImage>
#include <QLocale>
#include <QPixmap>

namespace {

QString LongDate(int y, int m, int d)
{
    // Formats with the default locale at the time of the call, so an expected title has to be
    // built after SetUp() has chosen the locale.
    return QLocale().toString(QDate(y, m, d), QLocale::LongFormat);
}

// --- pure rules --------------------------------------------------------------------------------

class PastClaimsRules : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // A QLocale made without arguments is a copy of the current default, which TearDown() puts
        // back.
        m_locale = QLocale();
        // Month names and the order of day and month depend on the default locale; fixing it keeps
        // the expected titles the same on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
    }
    void TearDown() override
    {
        QLocale::setDefault(m_locale);
        ProgramFolderTest::TearDown();
    }

private:
    QLocale m_locale;
};

TEST_F(PastClaimsRules, TheTitleTakesStatusBatchAndTheDays)
{
    // Empty boxes and the two "All" entries add nothing to the title. One day is written in long
    // form and a range in short form. An empty end date means the start day alone, and the two
    // dates are compared as days, so 2024/03/05 to 2024/3/5 is still one day. Without a start date
    // the title stops after "for".
    const struct {
        const char *status, *batch, *start, *end;
        QString title;
    } cases[] = {
        {"All", "All Batch Files", "2024/03/05", "2024/03/05", "Claims for " + LongDate(2024, 3, 5)},
        {"", "", "2024/03/05", "", "Claims for " + LongDate(2024, 3, 5)},
        {"All", "All Batch Files", "", "", "Claims for "},
        {"", "", "2024/03/01", "2024/03/31",
         "Claims from " + FormatShortDate(QVariant(QDate(2024, 3, 1))) + " to " +
             FormatShortDate(QVariant(QDate(2024, 3, 31)))},
        {"Rejected", "202403050001", "2024/03/05", "2024/03/05",
         "Rejected (202403050001) Claims for " + LongDate(2024, 3, 5)},
        {"Paid", "All Batch Files", "2024/03/05", "2024/3/5", "Paid Claims for " + LongDate(2024, 3, 5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pastclaims::ReportTitle(c.status, c.batch, c.start, c.end), c.title) << c.status << " " << c.start << " " << c.end;
}

// A lines-grid row: patient, name, code, date, fee, paid.
QStringList Line(const char* patient, const char* code, const char* date, const char* fee, const char* paid = "$0.00",
                 const char* doctor = "A")
{
    // The positions matter, since PatientRows() finds its values by column: patient 2, name 3,
    // code 5, date 7, fee 8 and paid 9. The other cells are fillers.
    return {doctor, "ACC", patient, QStringLiteral("Name ") + patient, "HCP-P", code, "401", date, fee, paid};
}

TEST_F(PastClaimsRules, PatientRowsTakeTheLatestLineAndSumEveryLine)
{
    // Rows come out in the order in which the patients first appear, and fee and paid are summed
    // over all of a patient's lines. In the first case the fees are 10 + 20 + 30 + 1 = 61; lines
    // two and three share the latest date and the earlier one gives the code, A002A. In the third
    // case the bracketed ($3.00) is read as a negative amount, so paid is 8 - 3 = 5.
    const struct {
        const char* name;
        std::vector<QStringList> lines;
        std::vector<QStringList> rows;
    } cases[] = {
        {"two lines on the latest date: the first one's code",
         {Line("1", "A001A", "2024-03-01", "$10.00"), Line("1", "A002A", "2024-03-05", "$20.00"),
          Line("1", "A003A", "2024-03-05", "$30.00"), Line("1", "A004A", "2024-03-02", "$1.00")},
         {{"1", "Name 1", "A002A", "2024-03-05", "$61.00", "$0.00"}}},
        {"one patient on claims of two providers is one row",
         {Line("7", "A001A", "2024-03-01", "$10.00", "$5.00", "A"), Line("8", "A001A", "2024-03-01", "$3.00"),
          Line("7", "A002A", "2024-03-02", "$1,250.00", "$0.00", "B")},
         {{"7", "Name 7", "A002A", "2024-03-02", "$1,260.00", "$5.00"},
          {"8", "Name 8", "A001A", "2024-03-01", "$3.00", "$0.00"}}},
        {"a negative paid amount lowers the total",
         {Line("2", "A001A", "2024-03-01", "$10.00", "$8.00"), Line("2", "A001A", "2024-03-01", "$0.00", "($3.00)")},
         {{"2", "Name 2", "A001A", "2024-03-01", "$10.00", "$5.00"}}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<QStringList> rows = pastclaims::PatientRows(c.lines);
        EXPECT_EQ(rows, c.rows) << c.name;
    }
    // Sums the rows of the second case: fees 1,260 + 3 = 1,263 and paid 5 + 0 = 5. The amounts are
    // read back from formatted text, thousands comma included.
    const pastclaims::PatientTotals t = pastclaims::SumPatientRows(pastclaims::PatientRows(cases[1].lines));
    EXPECT_EQ(FormatCurrency(t.fee), "$1,263.00");
    EXPECT_EQ(FormatCurrency(t.paid), "$5.00");
}

TEST_F(PastClaimsRules, TheSummaryCountsEachStoredErrorsValueExactly)
{
    std::vector<pastclaims::RejectRow> rows;
    const struct {
        const char* errors;
        const char* fee;
    } lines[] = {{"AB", "10"}, {"", "99"}, {"ab", "5"}, {"AB", "2.5"}, {"E1,A2,B3", "1"}, {"E1", "1"}};
    for (const auto& l : lines)
        pastclaims::CountRejectLine(rows, QLatin1String(l.errors), Currency::parse(QLatin1String(l.fee)));
    ASSERT_EQ(rows.size(), 4u);
    const struct {
        const char* errors;
        long items;
        const char* fee;
    } expected[] = {{"AB", 2, "12.5"}, {"ab", 1, "5"}, {"E1,A2,B3", 1, "1"}, {"E1", 1, "1"}};
    // The rows keep the order in which each value was first met; they are not sorted.
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].errors, expected[i].errors) << i;
        EXPECT_EQ(rows[i].items, expected[i].items) << i;
        EXPECT_EQ(rows[i].fee, Currency::parse(QLatin1String(expected[i].fee))) << i;
    }
    // Only the first code of a list is the one to be explained; a value without a comma is
    // returned whole.
    EXPECT_EQ(pastclaims::ExplanatoryCode("E1,A2,B3"), "E1");
    EXPECT_EQ(pastclaims::ExplanatoryCode("AB"), "AB");
}

TEST_F(PastClaimsRules, TheSummaryStatementBindsEveryTypedValue)
{
    pastclaims::FilterBoxes b;
    b.doctor = kAllDoctorsEntry;
    pastclaims::BoundStatement s = pastclaims::RejectSummaryStatement(b);
    EXPECT_TRUE(s.values.isEmpty());
    // With no filter set, the rejected status is the last condition left, and there is nothing to
    // bind.
    EXPECT_TRUE(s.sql.endsWith(" And I.Status = 1")) << s.sql.toStdString();
    EXPECT_FALSE(s.sql.contains("DoctorID")) << "all doctors restrict nothing";

    // Values with apostrophes would break a statement put together as text. They have to turn up
    // in the bound values unchanged, the provider with its trailing blanks.
    b.servCode = "A0'7";
    b.doctor = "O'B     ";
    b.batch = "B'1";
    b.thirdParty = "1 Or 1=1";
    b.startDate = "not a date";
    s = pastclaims::RejectSummaryStatement(b);
    // The SQL may not hold a single apostrophe, which shows that no value was written into it as
    // quoted text.
    EXPECT_FALSE(s.sql.contains('\'')) << s.sql.toStdString();
    EXPECT_TRUE(s.sql.contains(" And 1=0")) << "a payee that is no number matches nothing";
    EXPECT_FALSE(s.sql.contains("DateValue")) << "a box that is no date adds nothing";
    // The values are bound by position, so their order must follow the conditions in the
    // statement: service code, provider, batch. The payee and the date were not usable and bind
    // nothing.
    EXPECT_EQ(s.values, (QVariantList{"A0'7", "O'B     ", "B'1"}));
}

// --- the window ----------------------------------------------------------------------------------

class PastClaimsReportsTest : public PastClaimsTest {
protected:
    void SetUp() override
    {
        PastClaimsTest::SetUp();
        // LabelType is a global that a label test changes, so it is kept for TearDown().
        m_labelType = LabelType;
    }
    void TearDown() override
    {
        LabelType = m_labelType;
        // A test that stops halfway may leave a print job open. It is aborted here, before the
        // base fixture is taken down, so that the next test does not start inside it.
        if (PrnDC && PrnDC->inDocument())
            AbortPrint();
        PastClaimsTest::TearDown();
    }
    int documents() const { return int(recorder->documents().size()); }
    QStringList printedTexts() const
    {
        QStringList out;
        for (const RecordedPage& p : printed().pages)
            out << p.texts();
        return out;
    }

private:
    long m_labelType = 0;
};

TEST_F(PastClaimsReportsTest, TheByPatientGridFollowsTheSortButKeepsItsTotals)
{
    setSwitch("PatList");
    // Patient 1 is on claims of two providers. The fees make 10 + 30 = 40 and the paid amounts 4 -
    // 1 = 3, and the code A007A comes from the line of 5 March, the later one.
    const long first = claim("A", "HCP - P", 1, "Ace");
    lineWith(first, "2024/03/05", "10", "4");
    line(claim("B", "HCP - P", 2, "Bee"), "2024/03/01", "20");
    lineWith(claim("B", "RMB", 1, "Ace"), "2024/03/02", "30", "-1", {}, {}, "B002A");
    frmPastClaims& f = search("2024/03/01", "2024/03/31");
    // The by-patient rows are read while the lines grid is the one in view: a search fills both,
    // not just the visible one.
    ASSERT_TRUE(f.gridClaims.isVisible());
    EXPECT_EQ(column(f.gridPatClaims, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(column(f.gridPatClaims, 2), (QStringList{"A007A", "A007A"}));
    EXPECT_EQ(column(f.gridPatClaims, 4), (QStringList{"$40.00", "$20.00"}));
    EXPECT_EQ(column(f.gridPatClaims, 5), (QStringList{"$3.00", "$0.00"}));
    EXPECT_EQ(f.gridPatClaims.TextMatrix(0, 4), "Period Fees");

    // By service date: patient 2's line comes first now.
    doubleClick(f, f.gridClaims, 7);
    EXPECT_EQ(f.sOrderBy, "ServiceDate");
    EXPECT_EQ(column(f.gridPatClaims, 0), (QStringList{"2", "1"}));
    EXPECT_EQ(column(f.gridPatClaims, 4), (QStringList{"$20.00", "$40.00"}));

    // A search that finds nothing leaves the last rows.
    search("2024/04/01");
    dialogs->clear();
    EXPECT_EQ(column(f.gridPatClaims, 0), (QStringList{"2", "1"}));
}

TEST_F(PastClaimsReportsTest, PrintTakesTheTitleAndGroupsByPayeeOnlyWhenOneIsChosen)
{
    setSwitch("EnablePCTP");
    // The claim is charged to payee 5, the same number as in the second case's payee text below.
    line(claim("A", "Third Party", 1, "Ace", ", ThirdPartyID", ", 5"), "2024/03/05", "10");
    frmPastClaims& f = search("2024/03/05");
    struct Case {
        const char* payee;
        bool grouped;
    } const cases[] = {{" ", false}, {"005 - Acme Insurance", true}};
    for (const Case& c : cases) {
        // The payee is changed without a new search, so the grouping is decided by the box at the
        // time of printing.
        f.txtThirdParty.SetText(QLatin1String(c.payee));
        f.cmdPrint.click();
        const QStringList texts = printedTexts();
        // A search of all doctors is no one doctor's report, though it found only A's line.
        EXPECT_TRUE(texts.contains("Claims for " + LongDate(2024, 3, 5))) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains("Doc.")) << c.payee;
        EXPECT_EQ(texts.contains("Claims for Third Party: Acme Insurance"), c.grouped) << c.payee;
        // When grouped, the heading names the payee, and the charge-to column is left out.
        EXPECT_EQ(texts.contains("Ch.To"), !c.grouped) << c.payee;
    }
    // The search for doctor A is A's report.
    f.txtDoctor.SetText(pastclaims::DoctorFilterEntry(QStringLiteral("A"), QStringLiteral("FirstA"), QStringLiteral("LastA")));
    f.txtThirdParty.SetText(QStringLiteral(" "));
    f.cmdPrint.click();
    const QStringList texts = printedTexts();
    EXPECT_TRUE(texts.contains("Claims for " + LongDate(2024, 3, 5) + " - FirstA LastA (A)"))
        << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains("Doc."));
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(PastClaimsReportsTest, TheByPatientReportHasSixColumnsAndItsGrandTotals)
{
    setSwitch("PatList");
    // The grand totals checked below are 1,250 + 30 = 1,280 for the fees and 100 - 10 = 90 for
    // paid.
    lineWith(claim("A", "HCP - P", 1, "Ace"), "2024/03/05", "1250", "100");
    lineWith(claim("A", "HCP - P", 2, "Bee"), "2024/03/05", "30", "-10");
    frmPastClaims& f = search("2024/03/05");
    // Switches to the by-patient view; Print makes the report of whichever view is shown.
    f.chkPat.click();
    ASSERT_TRUE(f.gridPatClaims.isVisible());
    f.cmdPrint.click();
    ASSERT_EQ(documents(), 1);
    const RecordedPage& page = printed().pages.at(0);
    EXPECT_NE(page.findText("Claims for " + LongDate(2024, 3, 5) + " by Patient"), nullptr);
    EXPECT_NE(page.findText("Page 1"), nullptr);
    for (const char* header : {"Pat. ID", "Patient", "Date", "Period Fee", "Paid"})
        EXPECT_NE(page.findText(QLatin1String(header)), nullptr) << header << page.texts().join('|').toStdString();
    // The patient column stands apart; the cells of columns that touch keep
    // two blanks from the edge they share.
    const auto gap = [&](const char* text) { return CellGap(*page.findText(QLatin1String(text))); };
    EXPECT_EQ(page.findText("Patient")->x, DevX(190));
    EXPECT_EQ(page.findText("Pat. ID")->x2, DevX(130));
    EXPECT_EQ(page.findText("Jane Ace")->x, DevX(190));
    // The code is left-aligned from 430 and the date right-aligned up to 630. Each must stay
    // inside its column, but no further from the edge than the gap.
    EXPECT_GE(page.findText("A007A")->x, DevX(430));
    EXPECT_LE(page.findText("A007A")->x, DevX(430) + gap("A007A"));
    EXPECT_LE(page.findText("2024-03-05")->x2, DevX(630));
    EXPECT_GE(page.findText("2024-03-05")->x2, DevX(630) - gap("2024-03-05"));
    const RecordedItem* count = page.findText("2 unique patients found.");
    const RecordedItem* grand = page.findText("Grand Total:");
    const RecordedItem* fee = page.findText("$1,280.00");
    const RecordedItem* paid = page.findText("$90.00");
    ASSERT_TRUE(count && grand && fee && paid);
    // The patient count and the three parts of the grand total share one line.
    for (const RecordedItem* t : {grand, fee, paid})
        EXPECT_EQ(t->y, count->y) << t->text.toStdString();
    EXPECT_EQ(grand->x, DevX(500));
    EXPECT_EQ(fee->x2, DevX(750));
    EXPECT_EQ(paid->x2, DevX(872));
    EXPECT_TRUE(printed().ended);
}

TEST_F(PastClaimsReportsTest, TheByPatientReportKeepsLongNamesAndSixFigureTotalsApartAndWhole)
{
    // Text widths now come from the fonts, without which overlapping or cut text could not be
    // found reliably.
    recorder->setMeasuresWithFonts(true);
    setSwitch("PatList");
    for (long patient : {99999998L, 99999999L}) {
        const long id = claim("A", "HCP - P", patient, kLongLastName);
        // claim() is given the last name only, so the long first name is written to the stored
        // claim afterwards.
        exec(QStringLiteral("Update claims Set FName='%1' Where ClaimID=%2").arg(kLongFirstName).arg(id));
        // Six fees of 9,999.99 make 59,999.94 per patient and 119,999.88 for both. Paid alternates
        // three times 9,999.99 with three times -123.45, which gives 29,629.62 and 59,259.24.
        for (int i = 0; i < 6; ++i)
            lineWith(id, "2024/03/05", "9999.99", i % 2 ? "9999.99" : "-123.45");
    }
    frmPastClaims& f = search("2024/03/05");
    f.chkPat.click();
    f.cmdPrint.click();
    ASSERT_EQ(documents(), 1);
    EXPECT_EQ(LayoutProblems(printed(), recorder->metrics(),
                             {"Pat. ID", "Patient", "Date", "Period Fee", "Paid", "99999999", "2024-03-05",
                              "$59,999.94", "$119,999.88", "$29,629.62", "$59,259.24"},
                             QStringLiteral("claims by patient")),
              "");
}

TEST_F(PastClaimsReportsTest, APrinterFailureEndsTheByPatientReportsJob)
{
    setSwitch("PatList");
    line(claim("A", "HCP - P", 1, "Ace"), "2024/03/05", "10");
    frmPastClaims& f = search("2024/03/05");
    f.chkPat.click();
    // This printer passes its output to the recorder and fails on the patient's name, so the error
    // comes in the middle of the page, after the job has started.
    PrinterSetupDC = std::make_shared<TextFailingPrinterDC>(recorder, QStringLiteral("Jane Ace"));
    f.cmdPrint.click();
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.clear();
    // The job has to be aborted as well as reported; otherwise PrnDC would still be in a document
    // when the next print starts.
    EXPECT_TRUE(printed().aborted);
    EXPECT_FALSE(PrnDC && PrnDC->inDocument());
    // The global goes back to the plain recorder so that later prints do not fail too.
    PrinterSetupDC = recorder;
}

TEST_F(PastClaimsReportsTest, MailingLabelsNeedAShownResultAndGiveNamesakesOneLabelEach)
{
    // Two patients with the same name but different numbers and addresses; only the number tells
    // them apart.
    patient(1, "John", "Smith");
    patient(2, "John", "Smith");
    patient(3, "Ann", "Adams");
    // Lines of the two namesakes alternate by claim.
    for (long p : {1, 2, 1, 2, 3})
        line(claim("A", "HCP - P", p, "Smith"), "2024/03/05", "10");
    frmPastClaims& f = window();
    f.txtDate[0].SetText(QStringLiteral("2024/03/05"));
    // The date box is filled in but no search has run, so there are no shown claims to take
    // patients from.
    f.PrintSearchMailingLabels();
    EXPECT_EQ(documents(), 0) << "no result shown";

    f.DisplayClaims();
    f.cmdLabels.click();
    EXPECT_TRUE(f.lstLabels.isVisible());
    // Moving the focus away closes the list without printing, as the count of documents confirms.
    f.txtServCode.SetFocus();
    EXPECT_FALSE(f.lstLabels.isVisible()) << "the list goes with its focus";
    EXPECT_EQ(documents(), 0);
    f.cmdLabels.click();
    EXPECT_TRUE(f.lstLabels.isVisible());
    EXPECT_EQ(f.lstLabels.currentRow(), 0);
    // The handler takes the key by reference and sets it to zero to show that it has been used up.
    short enter = vbKeyReturn;
    f.lstLabels_KeyPress(enter);
    EXPECT_EQ(enter, 0);
    EXPECT_FALSE(f.lstLabels.isVisible());
    ASSERT_EQ(documents(), 1);
    // One label for each John Smith, told apart by the address, and one for Ann Adams, although
    // there are five lines.
    const QStringList texts = printedTexts();
    EXPECT_EQ(texts.count("John Smith"), 2) << texts.join('|').toStdString();
    EXPECT_EQ(texts.count("Ann Adams"), 1);
    EXPECT_TRUE(texts.contains("1 Main St") && texts.contains("2 Main St"));
}

TEST_F(PastClaimsReportsTest, ChartLabelsPrintBeforeASearchAndABadDateIsReportedOnce)
{
    LabelType = 2;
    patient(1, "John", "Smith");
    patient(2, "John", "Smith");
    for (long p : {1, 2, 1, 2})
        line(claim("A", "HCP - P", p, "Smith"), "2024/03/15", "10");
    frmPastClaims& f = window();
    EXPECT_FALSE(f.gridClaims.isVisible());
    // Row 1 is the chart labels; row 0 in the test above was the mailing labels.
    f.lstLabels.setCurrentRow(1);
    f.lstLabels_DblClick();
    // Unlike the mailing labels, these need no shown result, and each label is a document of its
    // own.
    EXPECT_EQ(documents(), 2) << "one label per patient";
    EXPECT_EQ(dialogs->messages(), QStringList{"Printed 2 chart labels."});
    EXPECT_EQ(dialogs->last().icon(), vbInformation);

    dialogs->clear();
    // Month 13 cannot be turned into a date. The failure is reported once, with no message box on
    // top, and the count of documents stays at the two printed before.
    f.txtDate[0].SetText(QStringLiteral("2024/13/45"));
    f.PrintSearchChartLabels();
    EXPECT_EQ(errors.reports.size(), 1u);
    errors.clear();
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(documents(), 2);
}

TEST_F(PastClaimsReportsTest, ClaimDetailsSearchesAgainAndReloadsTheListsAfterAChangeOnly)
{
    line(claim("A", "HCP - P", 1, "Ace"), "2024/03/05", "10");
    frmPastClaims& f = search("2024/03/05");
    frmClaim& claims = FormInstance<frmClaim>();
    struct Case {
        const char* tag;
        bool changed;
    } const cases[] = {{"0", false}, {"1", true}, {"6", true}};
    // The tag that the details window leaves behind tells the caller whether something changed: 0
    // means no, while 1 and 6 both call for a new search.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        f.txtDate[1].SetText(QStringLiteral("2024/03/31"));
        // Searches afresh in each pass, because the line added during the first pass is stored but
        // was not shown. The row count taken next must already include it.
        search("2024/03/05", "2024/03/31");
        const int before = f.gridClaims.Rows();
        // A row that is not in the database. It disappears only when the claim lists are read
        // again, so a drop in the count shows that this happened.
        claims.gridPending->AddItem(QStringLiteral("stale"));
        const int pending = claims.gridPending->Rows();
        long claimShown = 0;
        SetModalFormRunner([&](Form& form) {
            auto& d = static_cast<frmClaimDetails&>(form);
            claimShown = d.lClaimID;
            d.SetTag(QLatin1String(c.tag));
            // Another line meanwhile: seen only when the search runs again.
            line(claim("A", "HCP - P", 2, "Bee"), "2024/03/06", "10");
            // The form is hidden and not closed, so the caller can still read its tag; unloading
            // it is the caller's task, as checked below.
            d.Hide();
        });
        f.gridClaims.SetRow(1);
        f.cmdClaimDetails.click();
        EXPECT_FALSE(IsLoaded<frmClaimDetails>());
        EXPECT_EQ(claimShown, 1) << "the claim of the current line";
        EXPECT_EQ(f.gridClaims.Rows() > before, c.changed);
        EXPECT_EQ(claims.gridPending->Rows() < pending, c.changed) << "the claim lists read again";
    }
}

TEST_F(PastClaimsReportsTest, FromTheByPatientGridTheButtonOpensThePatientsHistory)
{
    setSwitch("PatList");
    patient(12, "Jane", "Ace");
    line(claim("A", "HCP - P", 12, "Ace"), "2024/03/05", "10");
    frmPastClaims& f = search("2024/03/05");
    f.chkPat.click();
    ASSERT_TRUE(f.gridPatClaims.isVisible());

    // A patient number that is not a whole number opens nothing.
    f.gridPatClaims.SetTextMatrix(1, 0, QStringLiteral("12a"));
    f.gridPatClaims.SetRow(1);
    f.cmdClaimDetails.click();
    // IsLoaded() is asked first, so FormInstance() is called only when the window already exists.
    EXPECT_FALSE(IsLoaded<frmPatients>() && FormInstance<frmPatients>().isVisible());

    f.gridPatClaims.SetTextMatrix(1, 0, QStringLiteral("12"));
    f.cmdClaimDetails.click();
    frmPatients& p = FormInstance<frmPatients>();
    EXPECT_TRUE(p.isVisible());
    // The window opens on the history page with the patient of the selected row, not on its usual
    // first field alone.
    EXPECT_EQ(p.tabPatient.Tab(), int(frmPatients::pageHistory));
    EXPECT_EQ(p.txtFields[0].Text(), "12");
}

class RejectSummaryTest : public PastClaimsReportsTest {
protected:
    void SetUp() override
    {
        PastClaimsReportsTest::SetUp();
        setSwitch("EnablePCStatus");
        setSwitch("EnablePCTP");
        // The codes may already be in the table, so they are removed before being added with the
        // descriptions that the tooltip test expects.
        exec("Delete From ExplCodes Where ExplCode In ('AB', 'E1')");
        exec("Insert Into ExplCodes (ExplCode, Description) Values ('AB', 'Service date is not valid')");
        exec("Insert Into ExplCodes (ExplCode, Description) Values ('E1', 'Claim rejected')");
    }
    // A rejected line of a claim; further claim columns and values as for claim().
    void rejected(const QString& errors, const QString& fee, const QString& doctor = "A", const QString& payProg = "HCP - P",
                  const QString& claimColumns = {}, const QString& claimValues = {})
    {
        // The text Null is written as an SQL Null and anything else as quoted text, so a test can
        // store a code, an empty value or no value at all. Status 1 marks the line as rejected.
        lineWith(claim(doctor, payProg, 1, "Roe", claimColumns, claimValues), "2024/03/05", fee, "0",
                 ", Status, Errors", errors == "Null" ? ", 1, Null" : ", 1, '" + errors + "'");
    }
    frmPastClaimsReject& summary(frmPastClaims& f)
    {
        f.cmdShowReject_Click();
        return FormInstance<frmPastClaimsReject>();
    }
    static std::vector<QStringList> rows(const FlexGrid& g)
    {
        std::vector<QStringList> out;
        for (int r = 1; r < g.Rows(); ++r)
            out.push_back({g.TextMatrix(r, 0), g.TextMatrix(r, 1), g.TextMatrix(r, 2)});
        return out;
    }
    // Sets the boxes only and does not search: the summary runs its own statement from the boxes,
    // without needing the claims grid to be filled.
    frmPastClaims& rejectedWindow()
    {
        frmPastClaims& f = window();
        f.txtDate[0].SetText(QStringLiteral("2024/03/05"));
        f.txtDate[1].SetText(QStringLiteral("2024/03/05"));
        f.txtStatus.SetText(QStringLiteral("Rejected"));
        return f;
    }
};

TEST_F(RejectSummaryTest, TheSummaryCountsByStoredCodeAndIsOneWindow)
{
    frmPastClaims& f = rejectedWindow();
    ASSERT_TRUE(f.cmdShowReject.isVisible());
    // Opened before any line is stored, to get the empty summary and to have a window already open
    // when it is asked for again.
    frmPastClaimsReject& s = summary(f);
    EXPECT_TRUE(s.isVisible());
    EXPECT_FALSE(s.isModal());
    EXPECT_EQ(s.flexReject.Rows(), 1) << "no code: the header only";
    EXPECT_EQ(s.flexReject.TextMatrix(0, 2), " Fee                  ");

    // AB counts the lines of 10 and 2.50, the second on a claim whose provider is Null. The empty
    // and the Null errors are left out, though their lines are rejected too.
    rejected("AB", "10");
    rejected("", "99");
    rejected("Null", "99");
    rejected("ab", "5");
    rejected("AB", "2.50", "Null");
    rejected("E1,A2,B3", "7");
    // Not rejected, and not that day.
    lineWith(claim("A", "HCP - P"), "2024/03/05", "50", "0", ", Status, Errors", ", 2, 'AB'");
    lineWith(claim("A", "HCP - P"), "2024/03/06", "50", "0", ", Status, Errors", ", 1, 'AB'");
    // The window is still open from before; asking again must refill it and not add a second one.
    frmPastClaimsReject& again = summary(f);
    EXPECT_EQ(&again, &s) << "one window, rebuilt";
    EXPECT_EQ(rows(s.flexReject), (std::vector<QStringList>{
                                      {"AB", "2", "$12.50"}, {"ab", "1", "$5.00"}, {"E1,A2,B3", "1", "$7.00"}}))
        << "All doctors counts the claim without a provider";
    EXPECT_TRUE(errors.reports.empty());

    // The tooltip: over the rows, the header, an unknown code.
    const auto pointAt = [&s](int row) {
        s.flexReject_MouseMove(0, 0, float(s.flexReject.ColPos(0) + 30), float(s.flexReject.RowPos(row) + 30));
        return s.flexReject.toolTip();
    };
    EXPECT_EQ(pointAt(1), "Service date is not valid");
    EXPECT_EQ(pointAt(3), "Claim rejected") << "the code before the first comma";
    EXPECT_EQ(pointAt(0), "") << "the header clears it";
    EXPECT_EQ(pointAt(1), "Service date is not valid");
    // Counting keeps ab and AB apart, but the lookup of the description ignores case.
    EXPECT_EQ(pointAt(2), "Service date is not valid") << "ab is AB to the code table";
    // The pointer stays on row 2 while its code changes, so the handler has to look up the cell's
    // code on each move and may not rely on the row being the same.
    s.flexReject.SetTextMatrix(2, 0, QStringLiteral("ZZ"));
    EXPECT_EQ(pointAt(2), "") << "an unknown code clears it";

    s.cmdClose.click();
    EXPECT_FALSE(IsLoaded<frmPastClaimsReject>());
}

TEST_F(RejectSummaryTest, LinesWhoseListWasCutAreCountedByTheirWholeList)
{
    // The stored Errors keeps 22 characters; two lines alike there differ in
    // the item's own codes, which come last and are kept only in ErrorList.
    const QString cut = "11,AC1,VHA,ET1,TM3,VH";
    frmPastClaims& f = rejectedWindow();
    // Both lines store the same Errors text, and their full lists differ only in the last code,
    // AC1 or EB1. Counted by Errors they would be one row of $30.00.
    lineWith(claim("A", "HCP - P"), "2024/03/05", "10", "0", ", Status, Errors, ErrorList",
             ", 1, '" + cut + "', '11,AC1,VHA,ET1,TM3,VH9,AC1'");
    lineWith(claim("A", "HCP - P"), "2024/03/05", "20", "0", ", Status, Errors, ErrorList",
             ", 1, '" + cut + "', '11,AC1,VHA,ET1,TM3,VH9,EB1'");
    // This line has no ErrorList, so its Errors value is what gets counted.
    rejected("AB", "5");
    EXPECT_EQ(rows(summary(f).flexReject),
              (std::vector<QStringList>{{"11,AC1,VHA,ET1,TM3,VH9,AC1", "1", "$10.00"},
                                        {"11,AC1,VHA,ET1,TM3,VH9,EB1", "1", "$20.00"},
                                        {"AB", "1", "$5.00"}}));
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(RejectSummaryTest, ThePayeeClaimTypesProviderAndBatchSelectTheirOwnLines)
{
    // Payee 7 is the list's second entry after the blank; payee 2 exists too.
    exec("Delete From thirdparty");
    exec("Insert Into thirdparty (ThirdPartyID, Name) Values (2, 'Two Mutual')");
    exec("Insert Into thirdparty (ThirdPartyID, Name) Values (7, 'Seven Mutual')");
    // The stored code tells which line was selected: P7 and P2 are charged to payees 7 and 2, R1
    // is RMB, H1 belongs to provider B, and OLD has another batch in AllBatches.
    rejected("P7", "1", "A", "Third Party", ", ThirdPartyID", ", 7");
    rejected("P2", "1", "A", "Third Party", ", ThirdPartyID", ", 2");
    rejected("R1", "1", "A", "RMB");
    rejected("H1", "1", "B", "HCP - P");
    rejected("OLD", "1", "A", "HCP - P", ", AllBatches", ", 'OLDBATCH!'");
    struct Case {
        const char* name;
        std::function<void(frmPastClaims&)> set;
        QStringList codes;
    } const cases[] = {
        {"payee 7 at list position 2",
         [](frmPastClaims& f) {
             // Position 2 holds payee 7, while payee 2 stands at position 1. Using the list
             // position as the payee number would select P2.
             f.txtThirdParty.SetListIndex(2);
             ASSERT_EQ(f.txtThirdParty.Text(), "007 - Seven Mutual");
         },
         {"P7"}},
        {"two claim types",
         [](frmPastClaims& f) {
             f.txtClaimType.SetText(QStringLiteral("RMB,Third Party"));
             // The box shows the names, but the condition itself is kept in the tag, so both have
             // to be set together.
             f.txtClaimType.SetTag(QStringLiteral("(PayProg='RMB' Or PayProg='Third Party' )"));
         },
         {"P7", "P2", "R1"}},
        {"provider B", [](frmPastClaims& f) { f.txtDoctor.SetText(QStringLiteral("B        - FirstB LastB")); },
         {"H1"}},
        {"a batch only in AllBatches", [](frmPastClaims& f) { f.txtBatchID.SetText(QStringLiteral("OLDBATCH")); }, {}},
        {"the current batch", [](frmPastClaims& f) { f.txtBatchID.SetText(QStringLiteral("B1")); },
         {"P7", "P2", "R1", "H1", "OLD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmPastClaims& f = rejectedWindow();
        // Clear comes before the filters are filled in, so that the payee, provider or batch of
        // one case does not carry over to the next.
        f.cmdClear.click();
        f.txtStatus.SetText(QStringLiteral("Rejected"));
        f.txtDate[0].SetText(QStringLiteral("2024/03/05"));
        f.txtClaimType.SetText(QStringLiteral("All Claims"));
        f.txtClaimType.SetTag(QString());
        // The case's own filter goes in last, on top of the common status, date and claim type.
        c.set(f);
        QStringList codes;
        for (const QStringList& r : rows(summary(f).flexReject))
            codes << r[0];
        EXPECT_EQ(codes, c.codes);
    }
}

TEST_F(RejectSummaryTest, AFailingStatementIsReportedAndShowsNoWindow)
{
    frmPastClaims& f = rejectedWindow();
    // With the table gone the statement fails. The window is made first, so the failure can only
    // come from the summary.
    exec("Drop Table items");
    f.cmdShowReject_Click();
    EXPECT_EQ(errors.reports.size(), 1u);
    errors.clear();
    // The summary window is not left open, empty, after a failure.
    EXPECT_FALSE(IsLoaded<frmPastClaimsReject>());
}

// Pictures of the by-patient view and the summary, and a PDF of the
// by-patient report, written where CV_GRAB_DIR names.
TEST_F(RejectSummaryTest, GrabsOfTheByPatientViewTheSummaryAndTheReport)
{
    setSwitch("PatList");
    // Nine lines over four patients; every third line has E1 and the rest AB, which gives three
    // and six.
    for (int i = 0; i < 9; ++i)
        lineWith(claim(i % 2 ? "A" : "B", "HCP - P", i % 4 + 1, "Name" + QString::number(i % 4)), "2024/03/05",
                 QString::number(10 + i), "0", ", Status, Errors", i % 3 ? ", 1, 'AB'" : ", 1, 'E1'");
    frmPastClaims& f = rejectedWindow();
    // Opens the by-patient view directly, without a click on the check box.
    f.DisplayClaims(true);
    ASSERT_TRUE(f.gridPatClaims.isVisible());
    const QString folder = qEnvironmentVariable("CV_GRAB_DIR");
    const QImage patients = f.grab().toImage();
    EXPECT_FALSE(patients.isNull());
    const QImage reject = summary(f).grab().toImage();
    EXPECT_FALSE(reject.isNull());
    // Without the variable the views are still drawn and checked, but no files are written and
    // nothing is printed.
    if (!folder.isEmpty()) {
        patients.save(folder + QStringLiteral("/pastclaims-patients.png"));
        reject.save(folder + QStringLiteral("/pastclaims-rejected.png"));
        PrinterSetupDC = CreatePdfPrinterDC(folder + QStringLiteral("/pastclaims-patients.pdf"));
        f.cmdPrint.click();
        // The recorder is put back after the PDF, because the printer is a global that other tests
        // use.
        PrinterSetupDC = recorder;
    }
}

}  // namespace
