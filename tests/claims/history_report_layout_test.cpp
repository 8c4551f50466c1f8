// The claims report in each of its forms, measured with the fonts the paper
// gets, in a Canadian and in the C locale: no cell runs into the next or off
// the page, and every date and amount is printed whole on one line.
#include "claims/history/ListClaims.h"
#include "core/Conversions.h"
#include "tests/claims/HistoryFixture.h"
#include "tests/support/PrintedLayout.h"

namespace {

// Prints 24 two-line claims through ListClaims, once per form and locale, and compares what the
// recorder captured with strings read back from the same rows. One condition serves both sides: it
// picks the lines to print and the lines whose dates and amounts DatesAndAmounts expects.
// gOptions[2], the print job and the default locale are shared by the whole process, so setup and
// teardown bring the first two to a known state around the test.
class ClaimsReportLayoutTest : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        recorder->setMeasuresWithFonts(true);
        gOptions[2] = false;
        exec("Insert Into thirdparty (ThirdPartyID, Name) Values (5, 'Workplace Safety and Insurance Board')");
        // Two-digit days, four-figure fees, a recovered payment, long names.
        const char* const names[][2] = {{"Margaret-Elizabeth", "Richardson-Smythe"}, {"Jean-François", "O'Connor"},
                                        {"Li", "Wu"}, {"Alexandra", "Konstantinopoulos"}};
        for (int i = 1; i <= 24; ++i) {
            // The test for four comes first, so claim 12 is Third Party and not Direct. The six
            // Third Party claims are multiples of four and so take names[0], the longest name,
            // into the grouped form.
            const char* payProg = i % 4 == 0 ? "Third Party" : i % 3 == 0 ? "Direct" : "HCP - P";
            // The quote in O'Connor is doubled, or it would end the SQL literal early.
            exec(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, PayProg, PatientID, FName, LName, "
                                "ThirdPartyID, BatchID) Values (%1, '%2', '%3', '%4', %5, '%6', '%7', 5, 'B1')")
                     .arg(i)
                     .arg(10000000 + i)
                     .arg(i % 5 == 0 ? "B" : "A")
                     .arg(QLatin1String(payProg))
                     .arg(100000 + i)
                     .arg(QString::fromUtf8(names[i % 4][0]), QString::fromUtf8(names[i % 4][1]).replace("'", "''")));
            // The day stays between 10 and 28: claim 1, item 1 gives 10 + 2 = 12. Claim 7 costs
            // 33.70 + 7 * 151.25 = 1092.45 and has a negative payment.
            for (int item = 1; item <= 2; ++item)
                exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, ServiceDate, FeeSubm, "
                                    "FeePaid, Errors) Values (%1, %2, 'A007A', '401', #2026/12/%3#, %4, %5, 'EH')")
                         .arg(i)
                         .arg(item)
                         .arg(10 + (i + item) % 19)
                         .arg(i % 6 == 0 ? QStringLiteral("9999.99") : QString::number(33.7 + i * 151.25, 'f', 2))
                         .arg(i % 7 == 0 ? QStringLiteral("-123.45") : QStringLiteral("0")));
        }
    }
    void TearDown() override
    {
        gOptions[2] = false;
        // A failed ASSERT_TRUE leaves the test body at once, possibly with a document still open,
        // which has to end before the base fixture is torn down.
        if (PrnDC && PrnDC->inDocument())
            AbortPrint();
        HistoryTest::TearDown();
    }

    // The dates and amounts of the lines a condition selects, as the report shows them.
    static QStringList DatesAndAmounts(const QString& where)
    {
        QStringList out;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select I.ServiceDate, I.FeeSubm, I.FeePaid From items I, "
                                                        "Claims C Where I.ClaimID=C.ClaimID And ") + where,
                                         dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            out << FormatShortDate(rs->Fields(0)) << FormatCurrency(NullToCurrency(rs->Fields(1)))
                << FormatCurrency(NullToCurrency(rs->Fields(2)));
        return out;
    }
};

TEST_F(ClaimsReportLayoutTest, EveryFormOfTheReportKeepsItsCellsApartAndItsDatesAndAmountsWhole)
{
    // The second and third forms select the same claims and differ only in allProviders, so the
    // flag's effect on the layout is measured by itself.
    const struct {
        const char* name;
        const char* where;
        bool errors, grouping, subtotals, allProviders;
    } forms[] = {
        {"two providers", "C.BatchID='B1'", false, false, false, false},
        {"one provider", "C.BatchID='B1' And C.DoctorID='A'", false, false, false, false},
        {"all doctors, one found", "C.BatchID='B1' And C.DoctorID='A'", false, false, false, true},
        {"rejected lines", "C.BatchID='B1'", true, false, false, false},
        {"grouped by third party", "C.BatchID='B1' And C.PayProg='Third Party'", false, true, false, false},
        {"claim subtotals", "C.BatchID='B1'", false, false, true, false},
    };
    // The C locale runs last, so the document examined after the loops is the subtotals form
    // printed under it.
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::Canada), QLocale::c()}) {
        QLocale::setDefault(locale);
        for (const auto& f : forms) {
            SCOPED_TRACE(std::string(f.name) + " in " + locale.name().toStdString());
            ListPrintArguments a;
            a.where = QLatin1String(f.where);
            a.orderBy = QStringLiteral("Order By I.ClaimID,I.ItemID");
            a.title = QStringLiteral("Claims from 2026-12-01 to 2026-12-31");
            a.mode = 0;
            a.showErrors = f.errors;
            a.thirdPartyGrouping = f.grouping;
            a.claimSubtotals = f.subtotals;
            a.allProviders = f.allProviders;
            ListClaims(a);
            // Stops the test here, because measuring a document that never ended would say nothing
            // about the layout.
            ASSERT_TRUE(printed().ended);
            EXPECT_EQ(CrowdedTexts(printed(), recorder->metrics()), "");
            EXPECT_EQ(TextsNotWhole(printed(), DatesAndAmounts(a.where)), "");
        }
    }
    // The C locale's own short date would be "14 Dec 2026".
    EXPECT_NE(recorder->lastDocument().pages.at(0).texts().filter(QStringLiteral("2026-12-")).size(), 0);
}

}  // namespace
