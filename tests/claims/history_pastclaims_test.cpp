// The past-claims window: the filter check and the search condition as pure
// rules, then the window over a small practice: its lists, the search, the
// totals by access level, the two grids, sorting, Claim Details, the height
// geometry, the export and the roads that open it.
#include "claims/history/PastClaimsFilters.h"
#include "claims/history/frmMonthlyTotals.h"
#include "claims/history/frmPastClaims.h"
#include "core/Conversions.h"
#include "core/RepairPlaceholders.h"
#include "core/modSettings.h"
#include "shell/MenuActions.h"
#include "shell/frmCMain.h"
#include "tests/claims/PastClaimsFixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QPixmap>
#include <QTest>

namespace {

// --- the search condition ------------------------------------------------------------------------

std::optional<long> InvoiceTwelve(const QString& number)
{
    // Knows one invoice only: number INV-7 with ID 12. The comparison is exact, so the case that
    // types " INV-7 " finds ID 12 only if the spaces are trimmed before the lookup is called.
    if (number == QLatin1String("INV-7"))
        return 12;
    // No value means the number is not recorded. The condition then gets no invoice piece at all,
    // as the INV-8 case shows, so such a search is not narrowed to nothing.
    return std::nullopt;
}

// Each case starts from empty boxes with "All doctors", fills in its own boxes or switches and
// compares the whole condition text, so a stray extra piece fails as surely as a missing one.
TEST(PastClaimsCondition, EachBoxGivesItsPieceAndTheProviderPieceIsAlwaysThere)
{
    // Keeps claims without a provider out of a search over all doctors. It begins with " And"
    // because it follows another piece; when it stands first, the expected text is the same piece
    // without that word.
    const QString tail = QStringLiteral(" And C.DoctorID<>''");
    struct Case {
        const char* name;
        std::function<void(pastclaims::FilterBoxes&, pastclaims::FilterSwitches&)> fill;
        QString where;
    };
    // Like patterns take a bracketed character literally, so a typed * becomes [*]. Invoice IDs
    // are stored as a list with "!" after each one: '12!*' finds 12 at the start and '*!12!*'
    // finds it further on, and neither finds 120. A payee's leading zeros are dropped, "007 -
    // Acme" giving 7, and a payee that is no number gives " 1=0" instead of reaching the SQL as
    // typed.
    const Case cases[] = {
        {"all empty", [](pastclaims::FilterBoxes&, pastclaims::FilterSwitches&) {}, " C.DoctorID<>''"},
        {"no provider found as well", [](pastclaims::FilterBoxes&, pastclaims::FilterSwitches& s) { s.optPCNoDoc = true; }, " 1=1"},
        {"service dates",
         [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) {
             // Both bounds are inclusive, so a search for one day has the same date in both boxes.
             b.startDate = "2024/03/01";
             b.endDate = "2024/03/31";
         },
         " I.ServiceDate>=DateValue('2024/03/01') And I.ServiceDate<=DateValue('2024/03/31')" + tail},
        {"billed dates",
         [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) {
             // The same two dates as in the case before; only the flag differs, and it moves both
             // bounds from I.ServiceDate to C.DateCreated.
             b.startDate = "2024/03/01";
             b.endDate = "2024/03/31";
             b.billedDate = true;
         },
         " C.DateCreated>=DateValue('2024/03/01') And C.DateCreated<=DateValue('2024/03/31')" + tail},
        {"an end date alone", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.endDate = "2024/03/31"; },
         " I.ServiceDate<=DateValue('2024/03/31')" + tail},
        {"diagnostic code", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.diagCode = "C12"; }, " I.DiagCode='C12'" + tail},
        {"service prefix, wildcards literal", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.servCode = "A0*?"; },
         " I.ServiceCode Like 'A0[*][?]*'" + tail},
        {"claim type", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.claimTypeTag = "C.PayProg='RMB'"; },
         " C.PayProg='RMB'" + tail},
        {"a recorded invoice", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.invoice = " INV-7 "; },
         " (C.InvoiceNum like '12!*' or C.InvoiceNum like '*!12!*')" + tail},
        {"an unknown invoice", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.invoice = "INV-8"; }, " C.DoctorID<>''"},
        {"payee 7", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.thirdParty = "007 - Acme"; }, " C.ThirdPartyID=7" + tail},
        {"payee 1000", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.thirdParty = "1000 - Big"; },
         " C.ThirdPartyID=1000" + tail},
        {"payee 0", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.thirdParty = "000 - Self"; }, " C.ThirdPartyID=0" + tail},
        {"a blank payee", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.thirdParty = " "; }, " C.DoctorID<>''"},
        {"a payee that is no number matches nothing", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.thirdParty = "1 Or 1=1"; },
         " 1=0" + tail},
        {"status and batch without the switch",
         [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) {
             // Both boxes are filled while enablePCStatus stays off, and neither may leave a trace
             // in the condition.
             b.status = "Paid";
             b.batch = "B1";
         },
         " C.DoctorID<>''"},
        {"all statuses, all batches",
         [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches& s) {
             // With the switch on, the two "All" entries must still count as no restriction and
             // not be compared as a status or a batch ID.
             s.enablePCStatus = true;
             b.status = "All";
             b.batch = "All Batch Files";
         },
         " C.DoctorID<>''"},
        {"batch, quoted and literal",
         [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches& s) {
             // The quote is doubled in both comparisons, but # is a wildcard only for Like. So the
             // equality keeps 'B''1#' while the pattern needs '*B''1[#]*'.
             s.enablePCStatus = true;
             b.batch = "B'1#";
         },
         " (C.BatchID = 'B''1#' or C.AllBatches like '*B''1[#]*')" + tail},
        {"RA file",
         [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.ra = "RA[1].txt"; },
         " (C.RA = 'RA[1].txt' or C.RA like '*RA[[]1].txt*')" + tail},
        {"all RA files", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.ra = "All RA Files"; }, " C.DoctorID<>''"},
        {"location untrimmed", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.facility = " Ward 2 "; },
         " I.facility = ' Ward 2 '" + tail},
        {"a blank location", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.facility = " "; }, " C.DoctorID<>''"},
        {"provider entry", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.doctor = "AB       - First Last"; },
         " C.DoctorID='AB'"},
        {"lower-case provider", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches& s) {
             // A named provider takes the place of the provider piece, so the switch that would
             // give " 1=1" has no effect here. The ID keeps the case it was typed in.
             b.doctor = "ab";
             s.optPCNoDoc = true;
         },
         " C.DoctorID='ab'"},
        {"a provider with a quote", [](pastclaims::FilterBoxes& b, pastclaims::FilterSwitches&) { b.doctor = "O'B"; }, " C.DoctorID='O''B'"},
    };
    for (const Case& c : cases) {
        pastclaims::FilterBoxes boxes;
        // Set before the case's own fill runs, so that a case can still put its own provider over
        // it.
        boxes.doctor = QStringLiteral("All doctors");
        pastclaims::FilterSwitches switches;
        c.fill(boxes, switches);
        const QString where = pastclaims::BuildFilterWhere(boxes, switches, InvoiceTwelve);
        EXPECT_EQ(where, c.where) << c.name;
        // The text must be usable straight after a Where: it starts with a space, and its first
        // piece has lost its And, whichever piece that happens to be.
        EXPECT_TRUE(where.startsWith(QLatin1Char(' ')) && !where.trimmed().startsWith("and", Qt::CaseInsensitive))
            << c.name;
    }

    // Pending and Out./Submitted are told apart by the batch ID, and the second also asks for
    // status 0. An entry that is not in the list, such as "Other", adds no piece.
    const struct {
        const char* status;
        const char* piece;
    } statuses[] = {{"Pending", " and C.BatchID = '000000000000'"},
                    {"Out./Submitted", " and I.Status = 0 and C.BatchID <> '000000000000'"},
                    {"Rejected", " and I.Status = 1"},
                    {"Rejected Closed", " and I.Status = 3"},
                    {"Paid", " and I.status = 2"},
                    {"Other", ""}};
    for (const auto& s : statuses) {
        pastclaims::FilterBoxes boxes;
        boxes.doctor = QStringLiteral("All doctors");
        boxes.status = QLatin1String(s.status);
        pastclaims::FilterSwitches on;
        on.enablePCStatus = true;
        // mid(4) drops the four characters of the first " and". For Rejected this leaves "
        // I.Status = 1 And C.DoctorID<>''"; for "Other" the piece is empty, so the tail loses its
        // own " And" and " C.DoctorID<>''" remains.
        EXPECT_EQ(pastclaims::BuildFilterWhere(boxes, on, InvoiceTwelve), (QLatin1String(s.piece) + tail).mid(4)) << s.status;
    }
}

// The check gathers its problems in the order of the boxes, one line each, and does not stop at
// the first. It also returns the end date the search is to use.
TEST(PastClaimsCondition, TheCheckNamesEveryProblemAndSettlesTheEndDate)
{
    // Accepts exactly "AB". The entry "AB       - First Last" passes only because the ID is cut
    // out of it before this is asked.
    const auto known = [](const QString& id) { return id == QLatin1String("AB"); };
    // endAfter is the end date after the check. An empty one takes the start date, and one before
    // the start is raised to it: 2024/03/05 to 2024/03/01 becomes 2024/03/05 to 2024/03/05. An end
    // date that cannot be read stays as typed. The impossible start 2024/02/30 is copied into the
    // empty end box too, so this one entry gives two messages.
    struct Case {
        const char* doctor;
        const char* diag;
        const char* start;
        const char* end;
        const char* problems;
        const char* endAfter;
    } cases[] = {
        {"", "C1A", "2024/13/45", "soon", "Please select a doctor.\r\nInvalid diagnostic code.\r\nInvalid Start Date.\r\n"
                                          "Invalid End Date.\r\n", "soon"},
        {"XYZ", "", "", "", "'XYZ' is not a valid doctor.\r\n", ""},
        {">AB", "", "", "", "'>AB' is not a valid doctor.\r\n", ""},
        {"AB       - First Last", "C12", "2024/03/05", "", "", "2024/03/05"},
        {"All doctors", "401", "2024/03/05", "2024/03/01", "", "2024/03/05"},
        {"All doctors", "", "2024/03/01", "2024/03/05", "", "2024/03/05"},
        {"All doctors", "C123", "", "", "Invalid diagnostic code.\r\n", ""},
        {"All doctors", "", "2024/02/30", "", "Invalid Start Date.\r\nInvalid End Date.\r\n", "2024/02/30"},
    };
    for (const Case& c : cases) {
        pastclaims::FilterBoxes boxes;
        boxes.doctor = QLatin1String(c.doctor);
        boxes.diagCode = QLatin1String(c.diag);
        boxes.startDate = QLatin1String(c.start);
        boxes.endDate = QLatin1String(c.end);
        // Found without the pastclaims prefix through the type of its first argument.
        const pastclaims::FilterCheck check = CheckFilterTexts(boxes, known);
        EXPECT_EQ(check.problems, QLatin1String(c.problems)) << c.doctor << " " << c.diag << " " << c.start;
        EXPECT_EQ(check.endDate, QLatin1String(c.endAfter)) << c.doctor << " " << c.start;
    }
}

TEST(PastClaimsEntries, ProvidersRAFilesAndSortFields)
{
    // The ID is put in capitals and padded to eight characters so that the names line up in the
    // list, and the spaces around both names are trimmed.
    EXPECT_EQ(pastclaims::DoctorFilterEntry("ab", " First ", "Last "), QStringLiteral("AB      ") + " - First Last");
    // The way back from an entry to its ID has to remove the padding, or the ID would match no
    // provider.
    EXPECT_EQ(pastclaims::DoctorIdOfBox(pastclaims::DoctorFilterEntry("ab", "First", "Last")), "AB");

    // Each string is one claim's list of files with "!" after each name. Empty pieces and repeats
    // are dropped, a last name without its "!" still counts, and a stored "All RA Files" does not
    // appear a second time beside the fixed first entry.
    EXPECT_EQ(pastclaims::RAFileEntries({"f1!f2!", "", "f2!f3!", "All RA Files!f1!f4"}),
              (QStringList{"All RA Files", "f1", "f2", "f3", "f4"}));
    EXPECT_EQ(pastclaims::RAFileEntries({"F1!", "f1!"}), (QStringList{"All RA Files", "F1", "f1"})) << "case counts";

    // The number is the grid column, counted from 0, so 8 is the Fee column. An empty answer means
    // that the column cannot be sorted by; it also covers numbers past the last column, such as
    // 10.
    EXPECT_EQ(pastclaims::ClaimsSortField(8), "FeeSubm");
    EXPECT_EQ(pastclaims::ClaimsSortField(0), "DoctorID");
    EXPECT_EQ(pastclaims::ClaimsSortField(10), "");
    EXPECT_EQ(pastclaims::PatientSortField(3), "ServiceDate");
    EXPECT_EQ(pastclaims::PatientSortField(4), "");
    EXPECT_EQ(pastclaims::PatientSortField(5), "");
}

// --- the window ----------------------------------------------------------------------------------

TEST_F(PastClaimsTest, ASearchListsTheLinesAndShowsTotalsAtFullAccessOnly)
{
    // Two lines fall on the day searched for. The third, a day earlier, must stay out of both the
    // list and the counts.
    line(claim("A", "HCP - P"), "2024/03/01", "10");
    line(claim("B", "RMB", 2, "Doe"), "2024/03/01", "20");
    line(claim("A", "HCP - P"), "2024/02/29", "30");
    frmPastClaims& f = window();
    EXPECT_EQ(f.txtDate[0].Text(), FormatShortDate(QVariant(QDate(2024, 3, 15)))) << "today when empty";
    EXPECT_EQ(f.txtDoctor.Text(), "All doctors");
    EXPECT_EQ(f.txtClaimType.Text(), "All Claims");

    search("2024/03/01");
    EXPECT_EQ(f.txtDate[1].Text(), "2024/03/01") << "one day";
    ASSERT_TRUE(f.gridClaims.isVisible());
    EXPECT_EQ(column(f.gridClaims, 1), (QStringList{"ACC2", "ACC1"})) << "by last name";
    // The counts come from the lines found, so the line of 29 February adds to neither.
    EXPECT_EQ(f.lblTotals[0].text(), "2 unique patients found.\r\n2 claim records found.");
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(f.lblTotals[k].isVisible()) << k;
    EXPECT_TRUE(f.lblWait.isHidden());
    EXPECT_TRUE(f.lblPercent.isHidden());

    // A lower-case provider over "All doctors" restricts the search to that provider.
    f.txtDoctor.SetText(QStringLiteral("b"));
    // The result goes as soon as a filter text changes, before any new search, so the grid does
    // not show lines that the boxes no longer describe.
    EXPECT_FALSE(f.gridClaims.isVisible()) << "a changed filter clears the result";
    f.DisplayClaims();
    EXPECT_EQ(column(f.gridClaims, 1), (QStringList{"ACC2"}));

    // The level is read again at each search. At level 2 the list is still shown, but all four
    // total labels are hidden.
    gAccessLevel = 2;
    f.DisplayClaims();
    EXPECT_TRUE(f.gridClaims.isVisible());
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE(f.lblTotals[k].isVisible()) << k;
    EXPECT_TRUE(dialogs->asked().empty());
}

// A repair lost the rows of a paid HCP claim and of a paid RMB claim; their lines survived
// under placeholders without a claim type. Their amounts stand on a line of their own, no
// payer's total takes them, and the grand total is what it was.
TEST_F(PastClaimsTest, APlaceholderOfALostClaimIsTotalledUnderNoPayer)
{
    // Adds a claim with one line whose fee is also its paid amount. The last two arguments extend
    // the column list and the value list of the insert, here with status 2, the one the Paid
    // filter looks for. The claim's ID is returned so that the claim can be deleted later.
    const auto paid = [this](const QString& type, const QString& fee, long patient) {
        const long id = claim("A", type, patient, QStringLiteral("Roe%1").arg(patient));
        lineWith(id, "2024/03/05", fee, fee, ", Status", ", 2");
        return id;
    };
    paid("HCP - P", "33.70", 1);
    const long lostHcp = paid("HCP - P", "100.00", 2);
    paid("RMB", "20.00", 3);
    const long lostRmb = paid("RMB", "50.00", 4);
    paid("WCB", "40.00", 5);
    // The one line with nothing paid. It makes the paid column differ from the fee column by
    // exactly $15.00.
    lineWith(claim("A", "Third Party", 6, "Roe6", ", ThirdPartyID", ", 5"), "2024/03/05", "15.00", "0");
    frmPastClaims& f = search("2024/03/05");
    const QString before = f.lblTotals[2].text();
    // 33.70 + 100 + 20 + 50 + 40 + 15 = 258.70. Everything below is measured against this sum, so
    // the test stops if it is already different before the loss.
    ASSERT_TRUE(before.endsWith("$258.70")) << before.toStdString();

    // Only the claims go. Their lines stay behind, which is the state the placeholders are made
    // for.
    exec(QStringLiteral("Delete From claims Where ClaimID In (%1, %2)").arg(lostHcp).arg(lostRmb));
    // The provider is the one fact carried over to the placeholders. Without it the condition
    // C.DoctorID<>'' would leave their lines out of the search.
    const QVariantMap traced{{QStringLiteral("DoctorID"), QStringLiteral("A")}};
    ASSERT_EQ(MakePlaceholders(*gMainDb, {{QStringLiteral("claims"), {{lostHcp, traced}, {lostRmb, traced}}}}).claims, 2);

    f.DisplayClaims(false);
    ASSERT_TRUE(f.gridClaims.isVisible());
    // The label texts are columns read side by side, so the captions, the fees and the paid
    // amounts must have the same rows in the same order.
    EXPECT_EQ(f.lblTotals[1].text(), "Total: (HCP-P)\r\nTotal: (RMB)\r\nTotal: (WCB)\r\nTotal: (3rd.P.)\r\n"
                                     "Total: (no type)\r\nGrand Total:");
    // The lost 100.00 and 50.00 make up the $150.00 without a type. HCP-P falls from 133.70 to
    // 33.70 and RMB from 70.00 to 20.00, while the grand total stays at 258.70.
    EXPECT_EQ(f.lblTotals[2].text(), "$33.70\r\n$20.00\r\n$40.00\r\n$15.00\r\n$150.00\r\n$258.70");
    // The two lost claims were paid in full, so their $150.00 stands here too; 258.70 less the
    // unpaid 15.00 gives 243.70.
    EXPECT_EQ(f.lblTotals[3].text(), "$33.70\r\n$20.00\r\n$40.00\r\n$0.00\r\n$150.00\r\n$243.70");
    // The placeholders' lines are charged to nobody.
    QStringList chargedTo;
    // Row 0 is the header. Column 3 holds the patient name and column 4 whom the claim is charged
    // to.
    for (int r = 1; r < f.gridClaims.Rows(); ++r)
        if (f.gridClaims.TextMatrix(r, 3).contains(LostInRepairName()))
            chargedTo << f.gridClaims.TextMatrix(r, 4);
    // Two empty strings, not an empty list: this also proves that both placeholder lines were
    // found in the grid.
    EXPECT_EQ(chargedTo, (QStringList{QString(), QString()}));

    // The printed claims report totals them the same.
    f.cmdPrint.click();
    // Checks the third-party, untyped and grand totals, the rows where fee and paid sums could
    // most easily get mixed up.
    for (const auto& [label, fee, paidSum] : {std::tuple{"Total: (3rd.P.)", "$15.00", "$0.00"},
                                              std::tuple{"Total: (no type)", "$150.00", "$150.00"},
                                              std::tuple{"Grand Total:", "$258.70", "$243.70"}}) {
        const QStringList printed = lineOf(QLatin1String(label));
        // Compares the last three texts of the printed line, so anything printed before the
        // caption on the same line does not matter.
        EXPECT_EQ(printed.mid(printed.size() - 3), (QStringList{label, fee, paidSum})) << label;
    }
    EXPECT_TRUE(dialogs->asked().empty());
}

// A placeholder of a lost claim has no first name: its mark shows alone in
// the list and on the printed report, in either name order.
TEST_F(PastClaimsTest, APlaceholdersMarkShowsAloneInEitherNameOrder)
{
    lineWith(claim("A", "HCP - P", 1, "Roe"), "2024/03/05", "33.70", "33.70", ", Status", ", 2");
    const long lost = claim("A", "HCP - P", 2, "Poe");
    lineWith(lost, "2024/03/05", "20.00", "0");
    exec(QStringLiteral("Delete From claims Where ClaimID = %1").arg(lost));
    ASSERT_EQ(MakePlaceholders(*gMainDb, {{QStringLiteral("claims"), {{lost, {{QStringLiteral("DoctorID"), "A"}}}}}}).claims, 1);
    // Both name orders run over the same rows. The window is searched again in each pass because
    // the names are put together when the list is filled.
    for (const bool lastFirst : {false, true}) {
        SCOPED_TRACE(lastFirst);
        gOptions[2] = lastFirst;
        // The mark comes first in both passes: the order is by last name however the name is
        // shown, and its opening bracket sorts before the letters. The ordinary patient shows that
        // the option really changed.
        const QStringList names{LostInRepairName(), lastFirst ? QStringLiteral("Roe, Jane") : QStringLiteral("Jane Roe")};
        frmPastClaims& f = search("2024/03/05");
        ASSERT_TRUE(f.gridClaims.isVisible());
        EXPECT_EQ(column(f.gridClaims, 3).join(u'|'), names.join(u'|'));
        f.cmdPrint.click();
        ASSERT_EQ(printed().pages.size(), 1u);
        // Wrapped in its column as the report prints it.
        const QString page = printed().pages[0].texts().join(u'|');
        // The bars mark where one printed text ends and the next begins. With a bar on both sides
        // of the mark, a stray comma or space from the missing first name would make the search
        // for it fail.
        EXPECT_TRUE(page.contains(QStringLiteral("|00000002|(lost in|repair)|A007A|"))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("|ACC1|1|") + names[1] + QStringLiteral("|HCP-P|"))) << page.toStdString();
    }
    // gOptions is global, so the name order is put back for the tests that follow.
    gOptions[2] = false;
}

// First a good search, so that there is a result on screen which the refused search has to take
// away.
TEST_F(PastClaimsTest, BadFiltersAreToldInOneBoxAndNothingFoundLeavesTheHint)
{
    line(claim("A", "HCP - P"), "2024/03/01", "10");
    frmPastClaims& f = search("2024/03/01");
    ASSERT_TRUE(f.gridClaims.isVisible());

    f.txtDoctor.SetText(QStringLiteral(">A"));
    f.txtDiagCode.SetText(QStringLiteral("C1A"));
    f.DisplayClaims();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    // Both faults arrive in a single box, each on its own line, just as the check put them
    // together.
    EXPECT_EQ(dialogs->last().text, "'>A' is not a valid doctor.\r\nInvalid diagnostic code.\r\n");
    EXPECT_EQ(dialogs->last().title, "Error");
    EXPECT_EQ(dialogs->last().icon(), vbExclamation);
    EXPECT_FALSE(f.gridClaims.isVisible());

    // Emptied so that the messages read below come only from the next search.
    dialogs->clear();
    f.txtDoctor.SetText(QStringLiteral("All doctors"));
    f.txtDiagCode.SetText(QString());
    // The filters are valid again but the day has no claims, so this takes the other road: a plain
    // message, and the hint in place of the grid.
    search("2024/03/02");
    EXPECT_EQ(dialogs->messages(), QStringList{"No claims were found."});
    EXPECT_FALSE(f.gridClaims.isVisible());
    EXPECT_TRUE(f.lblNoClaims.isVisible());
    EXPECT_EQ(f.lblNoClaims.text(),
              "Fill out any or all boxes above and press enter. Hit Alt E to export data to a file.");
}

TEST_F(PastClaimsTest, TypedCodesAreCapitalsAndEnterSearches)
{
    line(claim("A", "HCP - P"), "2024/03/01", "10", "A007A");
    line(claim("A", "HCP - P"), "2024/03/01", "10", "A008A");
    frmPastClaims& f = window();
    f.txtDate[0].SetText(QStringLiteral("2024/03/01"));
    // The keys go to the inner text box, so the codes pass through the box's own key handling;
    // SetText would not show that typing gives capitals.
    f.txtServCode.SetFocus();
    QTest::keyClicks(f.txtServCode.textBox(), QStringLiteral("a007"));
    EXPECT_EQ(f.txtServCode.Text(), "A007");
    f.txtDiagCode.SetFocus();
    QTest::keyClicks(f.txtDiagCode.textBox(), QStringLiteral("c12"));
    EXPECT_EQ(f.txtDiagCode.Text(), "C12");
    // The code C12 was typed only to see the capitals. The lines carry another diagnosis, so
    // leaving it in the box would make the search below find nothing.
    f.txtDiagCode.SetText(QString());
    QTest::keyClick(f.txtServCode.textBox(), Qt::Key_Return);
    ASSERT_TRUE(f.gridClaims.isVisible());
    // A007 finds A007A but not A008A, as the service box matches the beginning of a code.
    EXPECT_EQ(column(f.gridClaims, 5), (QStringList{"A007A"})) << "a prefix";

    // "+" steps the start date a day on and the search follows the next Enter.
    f.txtDate[0].SetFocus();
    QTest::keyClick(f.txtDate[0].textBox(), Qt::Key_Plus);
    EXPECT_FALSE(f.gridClaims.isVisible()) << "a changed date clears the result";
    // Compared as dates, so the check does not depend on how the box writes the stepped date.
    EXPECT_TRUE(ParseDate(f.txtDate[0].Text()) == QDate(2024, 3, 2)) << f.txtDate[0].Text().toStdString();
    // The last search had filled in 2024/03/01 here. Emptied, the end date follows the new start,
    // and only the 2nd is searched.
    f.txtDate[1].SetText(QString());
    QTest::keyClick(f.txtDate[0].textBox(), Qt::Key_Return);
    EXPECT_EQ(dialogs->messages(), QStringList{"No claims were found."});
}

TEST_F(PastClaimsTest, TheBilledDateBasisAndARecordedInvoice)
{
    // Served on the 1st, billed on the 20th (the fixture's creation date).
    line(claim("A", "HCP - P", 1, "Roe", ", InvoiceNum", ", '3!12!'"), "2024/03/01", "10");
    // Begins with the digits 12 but has no "!" after them, so it is the near miss for the invoice
    // search below.
    line(claim("A", "HCP - P", 2, "Doe", ", InvoiceNum", ", '120!'"), "2024/03/01", "20");
    // Claims refer to an invoice by this ID, not by the number the user types, so INV-12 has to be
    // looked up first.
    exec("Insert Into Invoices (ID, InvoiceNum) Values (12, 'INV-12')");
    frmPastClaims& f = search("2024/03/20");
    EXPECT_EQ(dialogs->messages(), QStringList{"No claims were found."}) << "by service date";
    dialogs->clear();

    f.cmdPulldown.click();
    EXPECT_TRUE(f.lstPulldown.isVisible());
    // Selecting a row in code sends no click, so the handler is called by hand on the next line.
    // Row 1 is the billed date.
    f.lstPulldown.setCurrentRow(1);
    f.lstPulldown_Click();
    EXPECT_TRUE(f.lstPulldown.isHidden());
    // Choosing the basis searches at once; no DisplayClaims call is needed in between.
    EXPECT_EQ(column(f.gridClaims, 1), (QStringList{"ACC2", "ACC1"}));

    f.txtInv.SetText(QStringLiteral("INV-12"));
    f.DisplayClaims();
    // INV-12 becomes ID 12, which '*!12!*' finds inside '3!12!'. The other claim's '120!' fits
    // neither pattern.
    EXPECT_EQ(column(f.gridClaims, 1), (QStringList{"ACC1"})) << "invoice 12, not 120";
    f.txtInv.SetText(QStringLiteral("INV-99"));
    f.DisplayClaims();
    EXPECT_EQ(column(f.gridClaims, 1).size(), 2) << "an unknown invoice restricts nothing";
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(PastClaimsTest, ClaimsWithoutAProviderOnlyWithTheSwitch)
{
    // An empty provider is a provider row of its own.
    exec("Insert Into doctors (DoctorID, FName, LName) Values ('', 'No', 'One')");
    line(claim("A", "HCP - P"), "2024/03/01", "10");
    // This claim and the next stand for the two ways a provider can be missing, Null and empty
    // text. C.DoctorID<>'' is true for neither of them.
    line(claim("Null", "HCP - P"), "2024/03/01", "20");
    line(claim("", "HCP - P"), "2024/03/01", "30");
    frmPastClaims& f = search("2024/03/01");
    EXPECT_EQ(column(f.gridClaims, 1), (QStringList{"ACC1"}));
    // The switch is turned on with the window already open, and the next search has to take notice
    // of it.
    setSwitch("OptPCNoDoc");
    f.DisplayClaims();
    EXPECT_EQ(column(f.gridClaims, 1).size(), 3);
}

TEST_F(PastClaimsTest, TheListsAndTheirEntries)
{
    // Lower-case ID and names with spaces around them, to see the same tidying in the real list as
    // in the entry rule.
    exec("Insert Into doctors (DoctorID, FName, LName) Values ('ab', ' Ann ', 'Bee ')");
    const long a = claim("A", "Direct", 1, "Roe", ", RA", ", 'f1!f2!'");
    // The only line with a location. The others have none, which gives the location list its empty
    // entry.
    line(a, "2024/03/01", "10", "A007A", "'Ward 2'");
    line(claim("A", "HCP - P", 1, "Roe", ", RA", ", 'f1!f2!'"), "2024/03/01", "10");
    line(claim("B", "HCP - P", 1, "Roe", ", RA", ", 'f2!f3!'"), "2024/03/01", "10");
    exec("Insert Into batches (BatchID) Values ('202403150001')");
    // Set before the window is first opened, since the boxes and their lists are checked right
    // after it loads.
    allSwitches();
    frmPastClaims& f = window();
    const QStringList doctors = entries(f.txtDoctor);
    EXPECT_EQ(doctors.value(0), "All doctors");
    EXPECT_TRUE(doctors.contains(QStringLiteral("AB      ") + " - Ann Bee")) << doctors.join('|').toStdString();
    EXPECT_TRUE(doctors.contains(QStringLiteral("A       ") + " - FirstA LastA"));
    EXPECT_EQ(f.txtDoctor.Text(), "All doctors");
    // The first entry is a blank that stands for no payee. Payee numbers are padded to three
    // digits, and a longer one such as 1000 is left as it is.
    EXPECT_EQ(entries(f.txtThirdParty), (QStringList{" ", "005 - Acme Insurance", "1000 - Big Payer"}));
    EXPECT_EQ(entries(f.txtStatus), pastclaims::StatusEntries());
    EXPECT_EQ(f.txtStatus.Text(), "All");
    EXPECT_EQ(entries(f.txtBatchID), (QStringList{"All Batch Files", "202403150001"}));
    EXPECT_EQ(f.txtBatchID.Text(), "All Batch Files");
    QStringList ra = entries(f.txtRA);
    // The stored lists f1!f2!, f1!f2! and f2!f3! hold three different files, and "All RA Files"
    // makes four.
    EXPECT_EQ(ra.size(), 4) << "each file once: " << ra.join('|').toStdString();
    EXPECT_EQ(f.txtRA.Text(), "All RA Files");
    const QStringList locations = entries(f.txtFac);
    EXPECT_EQ(locations.size(), 3) << "a blank, then the empty and the named location";
    EXPECT_EQ(locations.value(0), " ");
    EXPECT_TRUE(locations.contains(QStringLiteral("Ward 2")));
    EXPECT_EQ(f.txtFac.Text(), " ");
    for (QWidget* shown : std::initializer_list<QWidget*>{&f.txtThirdParty, &f.txtStatus, &f.txtBatchID, &f.txtRA,
                                                          &f.txtFac, &f.txtInv, &f.cmdLInv, &f.chkPat})
        EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();

    // Payee 5 picked with "+" from the blank.
    const auto press = [&f](short key) {
        // The handler can change the key it is given, and 0 means the key was swallowed. Returning
        // it lets the checks below see that.
        Q_EMIT f.txtThirdParty.KeyPress(key);
        return key;
    };
    // The box shows a blank but no entry is selected, index -1. The first "+" selects the blank
    // entry 0, and only the second reaches payee 5.
    EXPECT_EQ(press(kKeyPlus), 0);
    EXPECT_EQ(press(kKeyPlus), 0);
    EXPECT_EQ(f.txtThirdParty.Text(), "005 - Acme Insurance");
    // The space after the 5 makes sure that the ID ends there and is not the start of a longer
    // number.
    EXPECT_TRUE(f.BuildFilterWhere().contains(" C.ThirdPartyID=5 ")) << f.BuildFilterWhere().toStdString();
    EXPECT_EQ(press('x'), 0) << "no typing";
    // From payee 5 at index 1, the first "-" goes to the blank entry 0. The second goes to index
    // -1, where no entry is selected but the blank text remains.
    press(kKeyMinus);
    press(kKeyMinus);
    EXPECT_EQ(f.txtThirdParty.Text(), " ") << "from the first entry the text stays";
    EXPECT_EQ(f.txtThirdParty.ListIndex(), -1);
    press(kKeyPlus);
    EXPECT_EQ(f.txtThirdParty.ListIndex(), 0);

    // A new provider appears after LoadDoctors; the box keeps its text.
    f.txtDoctor.SetText(QStringLiteral("B"));
    exec("Insert Into doctors (DoctorID, FName, LName) Values ('Z', 'Zed', 'Last')");
    // The list is filled again from the table. The provider the user had chosen must survive that,
    // or the next search would quietly cover other claims.
    f.LoadDoctors();
    EXPECT_EQ(f.txtDoctor.Text(), "B");
    EXPECT_EQ(entries(f.txtDoctor).last(), QStringLiteral("Z       ") + " - Zed Last");

    // The status "Rejected" shows its report button.
    f.txtStatus.SetText(QStringLiteral("Rejected"));
    EXPECT_TRUE(f.cmdShowReject.isVisible());
    f.txtStatus.SetListIndex(0);
    EXPECT_FALSE(f.cmdShowReject.isVisible());
}

TEST_F(PastClaimsTest, AListThatCannotBeReadIsToldAndTheWindowStillOpens)
{
    // Dropped before the window opens, so that filling the batch list fails while the window is
    // loading.
    exec("Drop Table batches");
    setSwitch("EnablePCStatus");
    frmPastClaims& f = window();
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.clear();
    EXPECT_TRUE(f.isVisible());
    // The status list is still filled and set, so the failure stays with the one list that could
    // not be read.
    EXPECT_EQ(f.txtStatus.Text(), "All");
}

TEST_F(PastClaimsTest, TheHeaderSortsAndTheByPatientViewStaysInFront)
{
    // By name the fees run 30, 20, 10, the reverse of the first fee sort, so that sort cannot pass
    // by leaving the rows alone.
    line(claim("A", "HCP - P", 1, "Bee"), "2024/03/01", "20");
    line(claim("A", "HCP - P", 2, "Ace"), "2024/03/01", "30");
    line(claim("A", "HCP - P", 3, "Cue"), "2024/03/01", "10");
    frmPastClaims& f = search("2024/03/01");
    // The claim and line IDs at the end fix the order of rows with the same name.
    EXPECT_EQ(f.sOrderBy, "LName,FName,C.ClaimID Asc,I.ItemID Asc");
    EXPECT_EQ(column(f.gridClaims, 8), (QStringList{"$30.00", "$20.00", "$10.00"}));

    // The first double click on a column sorts upwards, and each further one on the same column
    // turns the order round.
    const char* const orders[] = {"FeeSubm", "FeeSubm Desc", "FeeSubm"};
    const QStringList fees[] = {{"$10.00", "$20.00", "$30.00"}, {"$30.00", "$20.00", "$10.00"},
                                {"$10.00", "$20.00", "$30.00"}};
    for (int n = 0; n < 3; ++n) {
        doubleClick(f, f.gridClaims, 8);
        EXPECT_EQ(f.sOrderBy, QLatin1String(orders[n])) << n;
        EXPECT_EQ(column(f.gridClaims, 8), fees[n]) << n;
    }
    doubleClick(f, f.gridClaims, 3, false);
    EXPECT_EQ(f.sOrderBy, "FeeSubm") << "a data row sorts nothing";

    // Column 5 of this grid has no sort field, so the order chosen before must stay in force.
    doubleClick(f, f.gridPatClaims, 5);
    EXPECT_EQ(f.sOrderBy, "FeeSubm") << "the by-patient Paid sorts nothing";
    doubleClick(f, f.gridPatClaims, 1);
    EXPECT_EQ(f.sOrderBy, "LName");
    // Sorting from the by-patient grid searches again, and that must not bring the ordinary grid
    // back in front.
    EXPECT_TRUE(f.chkPat.isChecked());
    EXPECT_TRUE(f.gridPatClaims.isVisible());
    EXPECT_FALSE(f.gridClaims.isVisible());
    EXPECT_EQ(f.gridPatClaims.Height(), f.gridClaims.Height());

    f.chkPat.click();
    EXPECT_FALSE(f.gridPatClaims.isVisible());
    EXPECT_TRUE(f.gridClaims.isVisible());

    // Clear puts back the default order as well as the boxes; otherwise the last sort would carry
    // over into the next search.
    f.cmdClear.click();
    EXPECT_EQ(f.sOrderBy, "LName,FName,C.ClaimID Asc,I.ItemID Asc");
    EXPECT_FALSE(f.gridClaims.isVisible());
    EXPECT_EQ(f.txtDate[1].Text(), "");
}

TEST_F(PastClaimsTest, ClaimDetailsFollowsTheRowForTheBillingSecretaryWithBSEdit)
{
    line(claim("A", "HCP - P", 1, "Ace"), "2024/03/01", "20");
    line(claim("A", "Direct", 2, "Bee"), "2024/03/01", "30");
    line(claim("A", "Third Party", 3, "Cue"), "2024/03/01", "30");
    frmPastClaims& f = search("2024/03/01");
    // The second row is the Direct claim, which will be refused below at level 2. At full access,
    // and before the switch is on, it is allowed.
    f.gridClaims.SetRow(2);
    EXPECT_TRUE(f.cmdClaimDetails.isEnabled()) << "off at full access";

    setSwitch("BSEdit");
    f.gridClaims.SetRow(1);
    EXPECT_TRUE(f.cmdClaimDetails.isEnabled());
    gAccessLevel = 2;
    // Row 1 is already selected, so the loop begins with row 2 to make each step a real change of
    // row. Only the HCP claim in row 1 may be opened at this level.
    for (int row : {2, 1, 3}) {
        f.gridClaims.SetRow(row);
        EXPECT_EQ(f.cmdClaimDetails.isEnabled(), row == 1) << row;
    }
    // After a fill the rule reads the first row again.
    f.DisplayClaims();
    // The loop ended on row 3 with the button off. The new fill goes back to row 1, an HCP claim,
    // and the button must follow without a click.
    EXPECT_TRUE(f.cmdClaimDetails.isEnabled());
}

TEST_F(PastClaimsTest, OpensAtTheTopOfTheScreenInTheMiddleOfItsWidth)
{
    frmPastClaims& f = window();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(f.Top(), 0);
    // Centred in the space left free by bars at the edges of the screen. The tolerance of 15 twips
    // is one pixel at 96 dpi.
    EXPECT_NEAR(f.Left(), PixelsToTwips(free.left()) + (PixelsToTwips(free.width()) - f.Width()) / 2, 15);
    // The height, unlike the position across, is taken from the whole screen and not from the free
    // area.
    EXPECT_NEAR(f.ScaleHeight(), PixelsToTwips(screen.height()) - 945, 15);
}

TEST_F(PastClaimsTest, ATallerWindowMovesTheButtonRowAndLengthensTheFrame)
{
    frmPastClaims& f = window();
    // Taken before the change of size, because the checks below look at how far things move and
    // not at fixed places.
    const int button = TopTwips(f.cmdClose), border = HeightTwips(f.lblBorder), wait = TopTwips(f.lblWait);
    EXPECT_EQ(TopTwips(f.cmdLabels), button);
    // The list opens upwards: its lower edge lies on the top of the button row.
    EXPECT_EQ(TopTwips(f.lstLabels), button - HeightTwips(f.lstLabels));
    f.SetClientSize(-1, f.ScaleHeight() + 600);
    EXPECT_NEAR(TopTwips(f.cmdClose) - button, 600, 15);
    EXPECT_NEAR(TopTwips(f.cmdInvDrop) - button, 600, 15);
    EXPECT_NEAR(HeightTwips(f.lblBorder) - border, 600, 15);
    // The waiting text moves by half the added height, 300 of 600, so it keeps its place relative
    // to the middle.
    EXPECT_NEAR(TopTwips(f.lblWait) - wait, 300, 15);
    EXPECT_NEAR(TopTwips(f.lblPercent) - TopTwips(f.lblWait), 200, 15);
    // The provider frame must still end where the button row begins after the resize.
    EXPECT_NEAR(TopTwips(f.fraDocSel) + HeightTwips(f.fraDocSel), TopTwips(f.cmdClose), 15);
}

TEST_F(PastClaimsTest, ExportWritesTheGridWithSemicolonsOrTellsWhyNot)
{
    frmPastClaims& f = window();
    const QString before = path(QStringLiteral("before.txt"));
    // Answers are queued before the key is pressed, in the order the boxes will ask: Yes to the
    // question, then the file name.
    dialogs->answer(vbYes).answerText(before);
    QApplication::setActiveWindow(&f);
    f.txtDate[0].SetFocus();
    QWidget* focus = QApplication::focusWidget();
    // Without a focused widget the key goes to the window itself, so the shortcut is still tried
    // where the platform gives no focus.
    QTest::keyClick(focus ? focus : &f, Qt::Key_E, Qt::AltModifier);
    ASSERT_GE(dialogs->asked().size(), 3u);
    EXPECT_EQ(dialogs->asked()[0].text, "Export Data?");
    // No is the default button, so an Enter pressed by habit exports nothing.
    EXPECT_EQ(dialogs->asked()[0].flags, vbYesNo | vbQuestion | vbDefaultButton2);
    EXPECT_EQ(dialogs->last().text, "Successfully saved to text file.\r\n" + before);
    QFile first(before);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(),
              QByteArray("Doc.;Account;Pat.ID;Patient Name;Ch. To;Service;Diag;Date;Fee;Paid\r\n;;;;;;;;;\r\n"));

    // A fee above a thousand shows why semicolons are used: the comma in $1,234.50 does not split
    // the column.
    line(claim("A", "HCP - P", 1, "Ace"), "2024/03/01", "1234.5");
    line(claim("B", "RMB", 2, "Bee"), "2024/03/01", "2");
    search("2024/03/01");
    const QString file = path(QStringLiteral("claims.txt"));
    dialogs->answer(vbYes).answerText(file);
    f.cmdExport.click();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("Doc.;Account;Pat.ID;Patient Name;Ch. To;Service;Diag;Date;Fee;Paid\r\n"
                                            "A;ACC1;1;Jane Ace;HCP-P;A007A;401;2024-03-01;$1,234.50;$0.00\r\n"
                                            "B;ACC2;2;Jane Bee;RMB;A007A;401;2024-03-01;$2.00;$0.00\r\n"));

    dialogs->clear();
    dialogs->answer(vbNo);
    f.cmdExport.click();
    // After No there is the question alone: neither a file box nor a message follows.
    EXPECT_EQ(dialogs->asked().size(), 1u);

    dialogs->answer(vbYes).answerCancel();
    f.cmdExport.click();
    // Leaving the file box with Cancel arrives as error 32755, the common dialog's number for a
    // cancel, and is told like any other error.
    EXPECT_EQ(dialogs->last().text, "Error: 32755");
    EXPECT_EQ(dialogs->last().icon(), vbCritical);

    // A folder nobody can write into, whoever runs the test: a file stands where it should be.
    const QString blocked = path(QStringLiteral("claims.txt/again.txt"));
    dialogs->answer(vbYes).answerText(blocked);
    f.cmdExport.click();
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("Could not write "))) << dialogs->last().text.toStdString();
    EXPECT_FALSE(QFile::exists(blocked));
    // Read again after the failed export, whose path runs through this very file.
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith("Doc.;")) << "the earlier file is untouched";
}

TEST_F(PastClaimsTest, OpensFromTheMainWindowTheMenuAndTheMonthlyTotals)
{
    line(claim("A", "HCP - P"), "2024/02/10", "10");
    frmCMain& w = load();
    w.LocalFocus = true;
    // Goes through the main window's own mouse handler, so the road from the picture to the window
    // is tested and not just the window's loading.
    w.Gif_MouseDown(13, vbLeftButton, 0, 0, 0);
    ASSERT_TRUE(IsLoaded<frmPastClaims>());
    frmPastClaims& f = FormInstance<frmPastClaims>();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.isModal());
    f.cmdClose.click();
    EXPECT_FALSE(f.isVisible());
    // The window stays loaded with its contents, which is also why the reference f can go on being
    // used below.
    EXPECT_TRUE(IsLoaded<frmPastClaims>()) << "Close only hides it";

    RunMenuAction(6, 0);
    EXPECT_TRUE(f.isVisible());
    f.Hide();

    // The monthly totals reach this window only through this hook. Without a target the call below
    // could not be made, so the test stops here.
    ASSERT_TRUE(frmMonthlyTotals::onShowPastClaims);
    frmMonthlyTotals::onShowPastClaims(QStringLiteral("2024/02/01"), QStringLiteral("2024/02/29"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.txtDate[0].Text(), "2024/02/01");
    EXPECT_EQ(f.txtDate[1].Text(), "2024/02/29");
    // The hook does more than fill in the dates: the search has already run, and the line of 10
    // February lies inside the range.
    EXPECT_TRUE(f.gridClaims.isVisible());
    EXPECT_EQ(column(f.gridClaims, 1), (QStringList{"ACC1"}));
    f.Hide();

    // Level 4 has no access at all, unlike level 2, which only loses the totals.
    gAccessLevel = 4;
    RunMenuAction(6, 0);
    // The window was loaded earlier with fuller rights, so it is also activated here: it must end
    // up hidden and the refusal must be told.
    QApplication::setActiveWindow(&f);
    EXPECT_FALSE(f.isVisible());
    ASSERT_FALSE(dialogs->messages().isEmpty());
    EXPECT_TRUE(dialogs->messages().last().startsWith(QStringLiteral("You cannot access this feature.")));
}

// A look at the window after a search with every switch on; the picture is
// written where CV_GRAB_DIR names.
TEST_F(PastClaimsTest, AGrabWithEverySwitchOn)
{
    allSwitches();
    // Twelve lines with the two providers in turn, every third one a Direct claim and the rest
    // HCP, with fees from 10 to 21.
    for (int i = 0; i < 12; ++i)
        line(claim(i % 2 ? "A" : "B", i % 3 ? "HCP - P" : "Direct", i + 1, "Name" + QString::number(i)), "2024/03/01",
             QString::number(10 + i));
    frmPastClaims& f = search("2024/03/01");
    ASSERT_TRUE(f.gridClaims.isVisible());
    const QImage image = f.grab().toImage();
    EXPECT_FALSE(image.isNull());
    const QString folder = qEnvironmentVariable("CV_GRAB_DIR");
    // Without the variable nothing is written, and the test only checks that the window can be
    // drawn.
    if (!folder.isEmpty())
        image.save(folder + QStringLiteral("/pastclaims.png"));
}

}  // namespace
