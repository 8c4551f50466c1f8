/*
 * Checks how claim lines are priced, from the bare fee arithmetic up to the amount a click on Save
 * writes to the items table. The FeeCalc tests pass literal values to free functions, while the
 * fixtures build on one another: the first calls the claim form's handlers directly, the next adds
 * a patient, fee codes and real mouse and key events, and the last adds premium codes. Data runs
 * from rows inserted in the code tables, through the cells of a claim line, to FeeSubm. The
 * default locale, the default quick code and the modal form runner are shared by the whole
 * process, so the fixtures reset them around each test.
 */
#include "claims/entry/FeeCalc.h"
#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/modSettings.h"
#include "reference/SmallCodeEditors.h"
#include "claims/entry/frmCalendar.h"
#include "platform/db/DbInternal.h"
#include "tests/claims/ClaimsFixture.h"
#include "tests/support/ErrorRecorder.h"

#include <QLocale>
#include <QScopeGuard>
#include <QTest>
#include <sqlite3.h>

namespace {

// Follows a fee from table to screen: UnitFee divides the table fee by its units, LineFee
// multiplies by count and percentage, and FormatLineFee rounds to cents for display. 100 over 3
// units gives 33.3333, three of those give 99.9999, and the cell shows 100.00.
TEST(FeeCalc, RoundingOfUnitsPercentagesAndDisplay)
{
    EXPECT_EQ(UnitFee(Currency::parse("75.05"), 5), Currency::parse("15.01"));
    EXPECT_EQ(UnitFee(Currency::parse("100"), 3), Currency::parse("33.3333"));
    // Zero units means the fee isn't split, so the whole fee comes back instead of a division by
    // zero.
    EXPECT_EQ(UnitFee(Currency::parse("12"), 0), Currency::parse("12"));
    EXPECT_EQ(LineFee(Currency::parse("33.3333"), 3, 100), Currency::parse("99.9999"));
    EXPECT_EQ(LineFee(Currency::parse("33.70"), 1, 50), Currency::parse("16.85"));
    // A percentage of 0 really yields nothing here. The quick code rule that 0 means the full fee
    // therefore has to be applied before LineFee is called.
    EXPECT_EQ(LineFee(Currency::parse("33.70"), 1, 0), Currency());
    // Halves go to the even neighbour.
    EXPECT_EQ(ScaleRounded(Currency::fromRaw(5), 1, 2), Currency::fromRaw(2));
    // 7.5 goes up to 8 while the 2.5 above went down to 2; both are needed to tell rounding to
    // even from plain rounding up. The negative case below mirrors this, -7.5 going to -8.
    EXPECT_EQ(ScaleRounded(Currency::fromRaw(15), 1, 2), Currency::fromRaw(8));
    EXPECT_EQ(ScaleRounded(Currency::fromRaw(-15), 1, 2), Currency::fromRaw(-8));
    // Grouping and decimal signs follow the default locale, so it is fixed before any fee is
    // formatted or parsed.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
    EXPECT_EQ(FormatLineFee(Currency::parse("99.9999")), QStringLiteral("100.00"));
    // Display doesn't round to even: 1234.005 lies halfway between 1234.00 and 1234.01, and the
    // cell shows the upper one.
    EXPECT_EQ(FormatLineFee(Currency::parse("1234.005")), QStringLiteral("1,234.01"));
    EXPECT_EQ(ParseLineFee(QStringLiteral("$1,234.50")), Currency::parse("1234.50"));
    // Text that is no number raises an error instead of counting as zero, so callers must be ready
    // for it.
    EXPECT_EQ(ErrorNumberOf([] { ParseLineFee(QStringLiteral("abc")); }), 13);
}

// HasFractionOfCent looks for a digit other than zero after the second decimal, so 20.000 passes
// and 20.009 doesn't. It has to judge the typed text: in 20.00001 the telling digit would be lost
// in a value held to four decimals.
TEST(FeeCalc, FractionOfACent)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
    // "abc" and the empty string answer false as well. The check speaks of fractions alone and
    // leaves text that is no number to other checks.
    for (const char* whole : {"20", "20.10", "20.000", "$1,234.56", "($5.05)", "0.07", "99999999.99", "abc", ""})
        EXPECT_FALSE(HasFractionOfCent(QString::fromLatin1(whole))) << whole;
    for (const char* fraction : {"20.009", "0.004", "37.9525", "20.00001", "99999999.001", "($0.005)"})
        EXPECT_TRUE(HasFractionOfCent(QString::fromLatin1(fraction))) << fraction;
}

// The last letter of the code picks the fee column: A the general or specialist fee, B the
// assistant's, C the anaesthetist's or its substitute. The result's found flag is kept apart from
// the fee, so that a fee of zero can be told from a code that can't be looked up.
TEST(FeeCalc, TableFeeBySuffixAndSpecialty)
{
    // The specialist's and anaesthetist's fees are left unset on purpose, which is what sends the
    // A and C cases to their fallback columns.
    FeeRow row;
    row.feeGeneral = Currency::parse("33.70");
    row.feeAssistant = Currency::parse("100");
    row.unitsAssistant = 3;
    row.feeNonAna = Currency::parse("40");
    row.unitsNonAna = 4;
    struct Case {
        const char* code;
        long specialty;
        const char* fee;
        long units;
    } cases[] = {
        {"A007A", 8, "33.70", 0},  // specialist falls back to the general fee
        {"A007A", 0, "33.70", 0},  {"A007B", 0, "100", 3},
        {"A007C", 0, "40", 4},     // no anaesthetist's fee: the other column
        {"A007X", 0, "0", 0},
    };
    for (const Case& c : cases) {
        const TableFee t = TableFeeOf(QString::fromLatin1(c.code), row, c.specialty);
        // Holds for A007X too: the row exists and the code has a suffix, so the lookup succeeds
        // although no column belongs to X and the fee is 0.
        EXPECT_TRUE(t.found) << c.code;
        EXPECT_EQ(t.fee, Currency::parse(QString::fromLatin1(c.fee))) << c.code;
        EXPECT_EQ(t.units, c.units) << c.code;
    }
    // The reverse of the first case: with no general fee and 20 for specialists, specialty 12 gets
    // the specialist's fee.
    row.feeGeneral = Currency();
    row.feeSpecialist = Currency::parse("20");
    EXPECT_EQ(TableFeeOf(QStringLiteral("A007A"), row, 12).fee, Currency::parse("20"));
    // A code without a suffix letter is not found even though its row is at hand, as nothing says
    // which column to read.
    EXPECT_FALSE(TableFeeOf(QStringLiteral("A007"), row, 0).found);
    EXPECT_FALSE(TableFeeOf(QStringLiteral("A007A"), std::nullopt, 0).found);
}

// PremiumAmount adds up the fees shown on the lines above, starting from the nearest, and takes
// the given percentage of the sum. Lines may be skipped, and a premium among them ends the walk.
TEST(FeeCalc, PremiumWalk)
{
    const Currency normal = Currency::parse("10");
    // A negative table fee marks a code as a premium; its size is the percentage, so -30 stands
    // for 30 %.
    const Currency premium = Currency::parse("-30");
    // Builds one line as the walk sees it: the code, its table fee (nullopt when the table lacks
    // the code) and the text in the fee cell. The sum uses the text, while the table fee tells
    // what kind of line it is.
    const auto line = [](const char* code, std::optional<Currency> fee, const char* shown) {
        return LineAbove{QString::fromLatin1(code), fee, QString::fromLatin1(shown)};
    };
    // Nearest first: line 1 then line 0.
    EXPECT_EQ(PremiumAmount(30, false, {line("B001A", normal, "20.00"), line("A007A", normal, "33.70")}),
              Currency::parse("16.11"));
    // With the flag set, the walk ends after the nearest line that counts: 30 % of 20.00 is 6.00,
    // against 30 % of 53.70, or 16.11, above.
    EXPECT_EQ(PremiumAmount(30, true, {line("B001A", normal, "20.00"), line("A007A", normal, "33.70")}),
              Currency::parse("6.00"));
    // A999A adds nothing to the base, yet the walk goes on past it: 30 % of 33.70 alone is 10.11.
    EXPECT_EQ(PremiumAmount(30, false, {line("A999A", normal, "50.00"), line("A007A", normal, "33.70")}),
              Currency::parse("10.11"));
    // A premium directly above stops the walk at once, so A007A behind it is never reached and the
    // amount is zero.
    EXPECT_EQ(PremiumAmount(30, false, {line("E079A", premium, "5.00"), line("A007A", normal, "33.70")}),
              Currency());
    // Blank lines and codes missing from the table are passed over before their fee text is read;
    // otherwise the "x" would raise the error that "n/a" raises below.
    EXPECT_EQ(PremiumAmount(30, false, {line("", std::nullopt, ""), line("Z999Z", std::nullopt, "x"),
                                        line("A007A", normal, "33.70")}),
              Currency::parse("10.11"));
    EXPECT_EQ(PremiumAmount(30, false, {}), Currency());
    // On a line that does count, a fee that can't be read is an error and not a zero, which would
    // quietly make the premium too small.
    EXPECT_EQ(ErrorNumberOf([&] { PremiumAmount(30, false, {line("A007A", normal, "n/a")}); }), 13);
    // The second argument is the state of Option26. It matters for E082A and E083A, while E079A
    // walks all the way up whatever the option says.
    EXPECT_TRUE(PremiumOfOneLine(QStringLiteral("E082A"), true));
    EXPECT_TRUE(PremiumOfOneLine(QStringLiteral("E083A"), true));
    EXPECT_FALSE(PremiumOfOneLine(QStringLiteral("E082A"), false));
    EXPECT_FALSE(PremiumOfOneLine(QStringLiteral("E079A"), true));
}

// Fixture for tests that set cell text and call the form's event handlers themselves, without real
// focus or key events. Its helpers insert code rows, write options and hand out a cleared claim
// page.
class ClaimCodesTest : public ClaimsTest {
protected:
    void SetUp() override
    {
        ClaimsTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        // A default quick code left by an earlier test would be expanded on the first line as soon
        // as a patient is entered.
        gDefaultQuickCode.clear();
    }
    // Repeats the locale reset and drops the form runner because a test may stop at a failed
    // ASSERT before doing so. A runner that captured the test's locals by reference must not
    // outlive them.
    void TearDown() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        SetModalFormRunner(nullptr);
        ClaimsTest::TearDown();
    }
    // Columns and values are pasted into the statement as they are, so they must match in number
    // and order, and text values need their own quotes. The key is the code without its suffix
    // letter: A007 serves A007A, A007B and A007C.
    static void addCode(const QString& key, const QString& columns, const QString& values)
    {
        exec(QStringLiteral("Insert Into servicecodes (ServiceCode, %1) Values ('%2', %3)").arg(columns, key, values));
    }
    // The codes and numServ lists pair up by position: "A007A,E079A" with "1,2" means A007A once
    // and E079A twice. An empty numServ counts each code once. The percentage applies to all codes
    // of the row and goes in unquoted as a number.
    static void addQuick(const QString& quick, const QString& codes, const QString& diag, const QString& percent,
                         const QString& numServ)
    {
        exec(QStringLiteral("Insert Into quickservcodes (QuickCode, Code, DiagCode, FeePercent, NumServString) "
                            "Values ('%1', '%2', '%3', %4, '%5')")
                 .arg(quick, codes, diag, percent, numServ));
    }
    static void option(const QString& key, const QString& value)
    {
        SaveSetting(AppName(), QStringLiteral("Options"), key, value);
    }
    // Types the code into line i and leaves the cell.
    static void leave(frmClaim& f, int i, const QString& code)
    {
        f.txtServiceCode[i].SetText(code);
        short index = short(i);
        // Calling the handler directly completes and prices the line before this returns, so tests
        // can read the cells on the next statement.
        f.txtServiceCode_LostFocus(index);
    }
    // Hands out the form with a cleared page. The pay program and specialty are set after
    // ClearPage so that nothing it resets can undo them; specialty 0 makes A codes take the
    // general fee.
    frmClaim& claim(const QString& payProg = QStringLiteral("HCP - P"))
    {
        frmClaim& f = openClaim();
        f.ClearPage();
        f.txtPayProg->SetText(payProg);
        f.lDoctorSpecCode = 0;
        return f;
    }
};

// Shows where a line keeps its numbers: the fee cell's Tag holds the fee for one unit and its Text
// the fee for the line, while the count cell's Tag holds the count last priced.
TEST_F(ClaimCodesTest, LineFeesFromTheTable)
{
    addCode("A007", "FeeGeneral, FeeSpecialist", "33.70, 0");
    addCode("A008", "FeeGeneral, FeeSpecialist", "0, 40.00");
    // FeeAna is filled, so FeeNonAna's 9 over 2 units must not be used: the unit fee is 75.05 / 5
    // = 15.01.
    addCode("A010", "FeeAna, UnitsAna, FeeNonAna, UnitsNonAna", "75.05, 5, 9, 2");
    addCode("A011", "FeeAssistant, UnitsAssistant", "100.00, 3");
    frmClaim& f = claim();
    f.lDoctorSpecCode = 8;
    leave(f, 0, "A007A");
    EXPECT_EQ(f.txtFee[0].Text(), "33.70");
    f.lDoctorSpecCode = 12;
    leave(f, 0, "A008A");
    EXPECT_EQ(f.txtFee[0].Text(), "40.00");
    // An empty count lets the table's units fill it in. The 5 units of A010 become the count, and
    // 5 x 15.01 gives back the 75.05 of the table.
    f.txtNumServ[0].SetText(QString());
    leave(f, 0, "A010C");
    EXPECT_EQ(f.txtFee[0].Tag(), "15.01");
    EXPECT_EQ(f.txtNumServ[0].Text(), "5");
    EXPECT_EQ(f.txtFee[0].Text(), "75.05");
    // A count already in the cell is kept when the line is priced again: 7 x 15.01 = 105.07.
    f.txtNumServ[0].SetText(QStringLiteral("7"));
    EXPECT_TRUE(f.LookupLineFees(0, 100));
    EXPECT_EQ(f.txtFee[0].Text(), "105.07");
    EXPECT_EQ(f.txtNumServ[0].Tag(), "7");
    f.txtNumServ[0].SetText(QString());
    leave(f, 0, "A011B");
    // The unit fee keeps four decimals. Cut to 33.33, three units would come to 99.99 and not the
    // 100.00 of the table.
    EXPECT_EQ(f.txtFee[0].Tag(), "33.3333");
    EXPECT_EQ(f.txtFee[0].Text(), "100.00");
    f.txtNumServ[0].SetText(QString());
    leave(f, 0, "A007A");
    EXPECT_TRUE(f.LookupLineFees(0, 50));
    EXPECT_EQ(f.txtFee[0].Text(), "16.85");
    leave(f, 0, "Q123A");
    // A code missing from the table makes the lookup return false and sets the fee to 0.00, so the
    // previous code's 16.85 can't stay beside it.
    EXPECT_FALSE(f.LookupLineFees(0, 100));
    EXPECT_EQ(f.txtFee[0].Text(), "0.00");
    // One letter too many: the code isn't shortened to A007 to find a fee.
    leave(f, 0, "A007AA");
    EXPECT_EQ(f.txtFee[0].Text(), "0.00");
}

TEST_F(ClaimCodesTest, PremiumOverTheLinesAbove)
{
    addCode("A007", "FeeGeneral", "33.70");
    addCode("B001", "FeeGeneral", "20.00");
    addCode("E079", "FeeGeneral", "-30");
    addCode("E082", "FeeGeneral", "-30");
    frmClaim& f = claim();
    f.AddLine(true);
    f.AddLine(true);
    leave(f, 0, "A007A");
    leave(f, 1, "B001A");
    leave(f, 2, "E079A");
    // 30 % of 33.70 + 20.00. The -30 from the table is never shown as a fee.
    EXPECT_EQ(f.txtFee[2].Text(), "16.11");
    EXPECT_EQ(f.txtNumServ[2].Text(), "1");
    leave(f, 2, "E082A");
    EXPECT_EQ(f.txtFee[2].Text(), "16.11");
    // Set while the form is open: the option is read when the line is priced, so leaving the same
    // code again moves the fee from 16.11 to 6.00, 30 % of B001A alone.
    option("Option26", "1");
    leave(f, 2, "E082A");
    EXPECT_EQ(f.txtFee[2].Text(), "6.00");
}

// Leaving the code cell also fills an empty diagnosis and date. A line below the first takes both
// from the line above; the first line takes the last service date if there is one, else today.
TEST_F(ClaimCodesTest, LineDefaultsOfDiagnosisAndDate)
{
    addCode("A007", "FeeGeneral", "33.70");
    frmClaim& f = claim();
    f.AddLine(true);
    f.txtDiagCode[0].SetText(QStringLiteral("250"));
    leave(f, 0, "A007A");
    EXPECT_EQ(f.txtServiceDate[0].Text(), FormatShortDate(Today()));
    f.txtServiceDate[0].SetText(QStringLiteral("2024/01/02"));
    leave(f, 1, "A007A");
    EXPECT_EQ(f.txtDiagCode[1].Text(), "250");
    EXPECT_EQ(f.txtServiceDate[1].Text(), "2024/01/02");
    // The last service date wins over today once the cell is empty, and it is put in the short
    // date format on the way.
    f.sLastServiceDate = QStringLiteral("2023/12/01");
    f.txtServiceDate[0].SetText(QString());
    leave(f, 0, "A007A");
    EXPECT_EQ(f.txtServiceDate[0].Text(), FormatShortDate(QDate(2023, 12, 1)));
}

// A letter with up to three digits is padded and capitalised, then given the default suffix: a7
// becomes A007A. An empty or unusable default, such as Q, falls back to A, and a suffix typed by
// the user is kept. Text of another shape, such as visit or a7x, stays exactly as typed and is
// priced at 0.00.
TEST_F(ClaimCodesTest, TypedCodesAreCompleted)
{
    addCode("A007", "FeeGeneral", "33.70");
    frmClaim& f = claim();
    struct Case {
        const char* suffix;
        const char* typed;
        const char* completed;
        const char* fee;
    } cases[] = {
        {"", "a7", "A007A", "33.70"},     {"C", "a7", "A007C", "0.00"}, {"Q", "a7", "A007A", "33.70"},
        {"", "a007b", "A007B", "0.00"},   {"", "visit", "visit", "0.00"}, {"", "a7x", "a7x", "0.00"},
    };
    for (const Case& c : cases) {
        option("DefaultClaimSuffix", QString::fromLatin1(c.suffix));
        // Clearing the page keeps the fee of the case before from passing for this one's. A007B
        // and A007C show 0.00 because A007 has just a general fee here.
        f.ClearPage();
        leave(f, 0, QString::fromLatin1(c.typed));
        EXPECT_EQ(f.txtServiceCode[0].Text(), c.completed) << c.typed << c.suffix;
        EXPECT_EQ(f.txtFee[0].Text(), c.fee) << c.typed << c.suffix;
    }
    // Emptying the code cell makes the line count as empty, though a code was handled on it a
    // moment ago.
    leave(f, 0, QString());
    EXPECT_TRUE(f.IsLineEmpty(0));
}

// The pay program decides which table is searched. On a Direct claim the code is a number padded
// to five digits, 12 becoming 00012, and the fee comes from servicecodesdirect.
TEST_F(ClaimCodesTest, DirectCodesOnDirectClaims)
{
    exec("Insert Into servicecodesdirect (ServiceCode, Description, Fee) Values ('00012', 'Note', 45)");
    frmClaim& f = claim(QStringLiteral("Direct"));
    f.txtDiagCode[0].SetText(QStringLiteral("250"));
    leave(f, 0, "12");
    EXPECT_EQ(f.txtServiceCode[0].Text(), "00012");
    // The diagnosis entered beforehand is removed, since a direct line carries none.
    EXPECT_EQ(f.txtDiagCode[0].Text(), "");
    EXPECT_EQ(f.txtFee[0].Text(), "45.00");
    EXPECT_EQ(f.txtNumServ[0].Text(), "1");
}

TEST_F(ClaimCodesTest, TypedLettersAndBrackets)
{
    frmClaim& f = claim();
    // Returns the key as the handler left it. The handler takes it by reference and reports its
    // decision that way: another letter replaces the typed one, and 0 means no character is
    // entered.
    const auto type = [&f](const QString& before, char c) {
        f.txtServiceCode[0].SetText(before);
        f.txtServiceCode[0].SetSelStart(int(before.size()));
        short key = short(c);
        f.txtServiceCode_KeyPress(0, key);
        return key;
    };
    // A letter is capitalised at the start of the cell and after a digit, where it can begin or
    // end a code. After another letter it stays as typed.
    EXPECT_EQ(type(QString(), 'x'), short('X'));
    EXPECT_EQ(type(QStringLiteral("X"), 'q'), short('q'));
    EXPECT_EQ(type(QStringLiteral("7"), 'a'), short('A'));
    // Both brackets are swallowed in the code cell, so neither can end up in a code.
    EXPECT_EQ(type(QStringLiteral("A"), '['), short(0));
    EXPECT_EQ(type(QStringLiteral("A"), ']'), short(0));
}

TEST_F(ClaimCodesTest, QuickCodeFillsLinesBelow)
{
    addCode("A007", "FeeGeneral", "33.70");
    addCode("E079", "FeeGeneral", "10.00");
    addQuick("X1", "A007A,E079A", "250", "100", "1,2");
    frmClaim& f = claim();
    for (int i = 1; i < 5; ++i)
        f.AddLine(true);
    for (int i = 0; i < 5; ++i)
        fillLine(f, i, QStringLiteral("C%1").arg(i));
    // No focus event takes place in this test, so the current line is set by hand.
    f.iCurrentLine = 2;
    leave(f, 2, "X1");
    EXPECT_EQ(f.txtServiceCode[2].Text(), "A007A");
    EXPECT_EQ(f.txtNumServ[2].Text(), "1");
    EXPECT_EQ(f.txtFee[2].Text(), "33.70");
    EXPECT_EQ(f.txtDiagCode[2].Text(), "250");
    EXPECT_EQ(f.txtServiceCode[3].Text(), "E079A");
    EXPECT_EQ(f.txtNumServ[3].Text(), "2");
    // The second number of "1,2" belongs to E079A: 2 x 10.00.
    EXPECT_EQ(f.txtFee[3].Text(), "20.00");
    EXPECT_TRUE(f.IsLineEmpty(4));
    EXPECT_EQ(line(f, 1), "C1|DC1|1|10.00|2026/12/01");
}

TEST_F(ClaimCodesTest, DefaultQuickCodeExpandsOnTheFirstLine)
{
    addCode("A007", "FeeGeneral", "33.70");
    addCode("E079", "FeeGeneral", "10.00");
    addQuick("X1", "A007A,E079A", "250", "50", "1,2");
    exec("Update quickservcodes Set IsDefault='Y' Where QuickCode='X1'");
    addPatient(4, QStringLiteral("Bo"), QStringLiteral("Ray"), QStringLiteral("HealthNum='1234567890'"));
    // The default is the row marked so, read when the window loads its lists.
    frmClaim& f = claim();
    f.LoadDefaultQuickCode();
    // The Enter below expands whatever this global holds, so the test goes no further if the
    // marked row wasn't picked up.
    ASSERT_EQ(gDefaultQuickCode, "X1");
    f.txtPatientID->SetText(QStringLiteral("4"));
    short enter = vbKeyReturn;
    f.txtPatientID_KeyPress(enter);
    const QString today = FormatShortDate(Today());
    // The row's 50 % applies to both codes: 33.70 x 1 is halved to 16.85, and 10.00 x 2 to 10.00.
    EXPECT_EQ(line(f, 0), "A007A|250|1|16.85|" + today);
    EXPECT_EQ(line(f, 1), "E079A|250|2|10.00|" + today);
    EXPECT_EQ(f.focusWidget(), f.txtServiceCode[0].textBox());
    gDefaultQuickCode.clear();
}

// A quick code stored with 0 percent is charged in full, not at nothing: Z shows 33.70 where H
// with 50 shows 16.85.
TEST_F(ClaimCodesTest, QuickCodePercentZeroMeansFullFee)
{
    addCode("A007", "FeeGeneral", "33.70");
    addQuick("H", "A007A", "", "50", "");
    addQuick("Z", "A007A", "", "0", "");
    frmClaim& f = claim();
    leave(f, 0, "H");
    EXPECT_EQ(f.txtFee[0].Text(), "16.85");
    leave(f, 0, "Z");
    EXPECT_EQ(f.txtFee[0].Text(), "33.70");
}

// SUNDAY in a code list is no code but an order to repeat the code before it, so that it stands
// once on each Sunday of the current month.
TEST_F(ClaimCodesTest, SundayRepeatsTheLineAbove)
{
    addCode("A007", "FeeGeneral", "33.70");
    addQuick("SU", "A007A,SUNDAY", "", "100", "");
    addQuick("S0", "SUNDAY", "", "100", "");
    // January 2012 has five Sundays, beginning on the 1st. Today is put in the middle of the month
    // to show that earlier Sundays are filled as well as later ones.
    clock().setNow(QDateTime(QDate(2012, 1, 15), QTime(9, 0)));
    frmClaim& f = claim();
    for (int i = 1; i < 7; ++i)
        f.AddLine(true);
    fillLine(f, 5, QStringLiteral("C5"));
    leave(f, 0, "SU");
    const int days[] = {1, 8, 15, 22, 29};
    // A007A's own line takes the first Sunday, so the five dates need five lines and not six.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.txtServiceCode[i].Text(), "A007A") << i;
        EXPECT_EQ(f.txtFee[i].Text(), "33.70") << i;
        EXPECT_EQ(f.txtServiceDate[i].Text(), FormatShortDate(QDate(2012, 1, days[i]))) << i;
    }
    EXPECT_TRUE(f.IsLineEmpty(5));

    // Created this late so that it records the next expansion alone. S0 starts with SUNDAY, which
    // has no line to repeat, and that must be reported once.
    ErrorRecorder errors;
    f.ClearPage();
    leave(f, 0, "S0");
    EXPECT_EQ(errors.reports.size(), 1u);
}

// Enter on an empty code cell of a Third Party claim opens the window for a new direct code,
// proposing the next number. Cancel must leave table and cell untouched; Save stores the code and
// puts it on the line.
TEST_F(ClaimCodesTest, EnterOnAnEmptyThirdPartyLineCreatesADirectCode)
{
    QStringList proposed;
    bool save = false;
    QString fee = QStringLiteral("12.50");
    // Takes the place of the modal window's own loop and runs inside the key handler. It captures
    // by reference, so changing save and fee later makes the same runner act differently on the
    // second pass.
    SetModalFormRunner([&](Form& window) {
        // Casting to a reference throws if some other window is opened, so a wrong form can't pass
        // unnoticed.
        auto& dialog = dynamic_cast<frmServiceCodesDirect&>(window);
        proposed << dialog.txtFields[0].Text();
        dialog.txtFields[1].SetText(QStringLiteral("Form letter"));
        dialog.txtFields[2].SetText(fee);
        (save ? dialog.cmdSave : dialog.cmdCancel).click();
    });
    frmClaim& f = claim(QStringLiteral("Third Party"));
    short enter = vbKeyReturn;
    f.txtServiceCode_KeyPress(0, enter);
    EXPECT_EQ(proposed, QStringList{"00001"});
    EXPECT_EQ(count(QStringLiteral("servicecodesdirect")), 0);
    EXPECT_EQ(f.txtServiceCode[0].Text(), "");

    save = true;
    // The decimal comma has to be read by the locale: 12,50 must reach the table as 12.50, as
    // checked below, and show on the line with a comma again.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    fee = QStringLiteral("12,50");
    // Set afresh because the handler takes the key by reference and may have changed it in the
    // first pass.
    enter = vbKeyReturn;
    f.txtServiceCode_KeyPress(0, enter);
    EXPECT_EQ(f.txtFee[0].Text(), "12,50");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
    // The cancelled window used up no number, so 00001 is proposed again.
    EXPECT_EQ(proposed.last(), "00001");
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Fee From servicecodesdirect Where ServiceCode='00001'"));
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(NullToCurrency(rs->Fields(0)), Currency::parse("12.50"));
    rs->Close();
    EXPECT_EQ(f.txtServiceCode[0].Text(), "00001");
    // The new code also appears in the form's own list, and just once.
    EXPECT_EQ(f.lstServiceCodeDirect->count(), 1);
}

// The fee a line shows when Save is clicked is the fee stored, however the user
// got there: typed over, through the code cell again, after a quick code, or
// with the claim opened again from the lists.
class ClaimFeeAtSaveTest : public ClaimCodesTest {
protected:
    void SetUp() override
    {
        ClaimCodesTest::SetUp();
        // Dates filled in by default come from this clock, so they don't depend on the day the
        // tests run.
        clock().setNow(QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
        addCode("A004", "FeeGeneral", "39.40");
        addCode("A008", "FeeGeneral", "25.00");
        // A code with no fee of its own, so the user has to type one.
        addCode("A009", "FeeGeneral", "0");
        addQuick("Q1", "A004A", "", "50", "");
        exec("Insert Into diagcodes (DiagCode, Description) Values ('460', 'Cold')");
        QString health;
        // Tries the ten possible last digits until the validator accepts the number, which saves
        // working out the check digit by hand.
        for (int d = 0; d <= 9 && health.isEmpty(); ++d)
            if (IsOntarioHealthNumber(QStringLiteral("123456789") + QString::number(d)))
                health = QStringLiteral("123456789") + QString::number(d);
        addPatient(4, QStringLiteral("Bo"), QStringLiteral("Ray"),
                   QStringLiteral("HealthNum='%1';VersionCode='AB';DOB=#1960/2/3#;Sex='M';Province='ON'").arg(health));
    }
    // A new claim for patient 4, the focus in line 0's code cell.
    frmClaim& newClaim()
    {
        // Goes back to the entry tab first, as an earlier case may have left the form on one of
        // its lists. Doctor and SLI are set as text and not typed, so the focus stays where the
        // Enter in the patient cell put it.
        frmClaim& f = openClaim();
        f.tabClaims.SetTab(frmClaim::tabEntry);
        f.ClearPage();
        f.txtPatientID->SetText(QStringLiteral("4"));
        short enter = vbKeyReturn;
        f.txtPatientID_KeyPress(enter);
        f.txtDoctor->SetText(QStringLiteral("AB"));
        f.txtSLI->SetText(QStringLiteral("OFF"));
        return f;
    }
    // The user's hands: a click takes the focus where a pointer would, keys go to the focus.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    static void click(CoolBox& cell) { click(cell.textBox()); }
    // Asks for the focus widget on each call, so a key goes wherever the previous one moved the
    // focus, as on a real keyboard.
    static void key(frmClaim& f, Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(f.focusWidget(), k, m); }
    // Clicks the cell and types over what it holds.
    static void typeInto(frmClaim& f, CoolBox& cell, const QString& text)
    {
        click(cell);
        // Selects the whole content so that the typed text replaces it; a click alone may just
        // place the caret.
        key(f, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f.focusWidget(), text);
    }
    // Code and diagnosis typed as a user does, each ended by Enter.
    static void typeLine(frmClaim& f, const QString& code)
    {
        typeInto(f, f.txtServiceCode[0], code);
        key(f, Qt::Key_Return);
        // Relies on Enter in the code cell having moved the focus to the diagnosis cell.
        QTest::keyClicks(f.focusWidget(), QStringLiteral("460"));
        key(f, Qt::Key_Return);
    }
    // The stored item's fee as the cell shows a fee; "none" when nothing was stored.
    static QString storedFee()
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select FeeSubm From items"));
        // Reads the first row without a filter, so the caller must have emptied items before
        // saving a claim of one line.
        const QString fee = rs->EOF_() ? QStringLiteral("none") : FormatLineFee(NullToCurrency(rs->Fields(0)));
        rs->Close();
        return fee;
    }
    // Code and diagnosis typed into line i, each ended by Enter, as a user does.
    static void typeLineAt(frmClaim& f, int i, const QString& code)
    {
        typeInto(f, f.txtServiceCode[i], code);
        key(f, Qt::Key_Return);
        // After a code that sends the focus elsewhere, the digits 460 would land in some other
        // cell, so the diagnosis is typed only when its cell has the focus.
        if (f.focusWidget() == f.txtDiagCode[i].textBox()) {
            QTest::keyClicks(f.focusWidget(), QStringLiteral("460"));
            key(f, Qt::Key_Return);
        }
    }
    // The stored fees in line order, as the cells show fees.
    static QStringList storedFees()
    {
        QStringList fees;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select FeeSubm From items Order By ItemID"));
        for (; !rs->EOF_(); rs->MoveNext())
            fees << FormatLineFee(NullToCurrency(rs->Fields(0)));
        rs->Close();
        return fees;
    }
    // The statements on the code tables (servicecodes, servicecodesdirect) that `act` runs.
    static int codeTableStatementsOf(const std::function<void()>& act)
    {
        int count = 0;
        // Captures nothing, as SQLite wants a plain function pointer; the counter travels through
        // the context argument. For a statement event the last argument is the SQL text. The
        // search word also matches servicecodesdirect, but not quickservcodes.
        const auto seen = [](unsigned, void* counter, void*, void* text) {
            if (QByteArray(static_cast<const char*>(text)).toLower().contains("servicecodes"))
                ++*static_cast<int*>(counter);
            return 0;
        };
        sqlite3* db = gMainDb->impl()->db;
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, seen, &count);
        // The callback writes to a local variable, so tracing must end before this function is
        // left, even when act throws.
        const auto untrace = qScopeGuard([db] { sqlite3_trace_v2(db, 0, nullptr, nullptr); });
        act();
        return count;
    }
    static QStringList shownFees(frmClaim& f)
    {
        QStringList fees;
        // Lines without a code are skipped, so a position in the result equals the line index only
        // when no empty line lies between.
        for (int i = 0; i < f.iLineCount; ++i)
            if (!f.txtServiceCode[i].Text().isEmpty())
                fees << f.txtFee[i].Text();
        return fees;
    }
};

TEST_F(ClaimFeeAtSaveTest, TheFeeShownAtSaveIsTheFeeStored)
{
    using Steps = std::function<void(frmClaim&)>;
    const auto fee = [](const char* typed, std::function<void(frmClaim&)> then = {}) {
        return [typed, then](frmClaim& f) {
            typeInto(f, f.txtFee[0], QString::fromLatin1(typed));
            if (then)
                then(f);
        };
    };
    const auto tab = [](frmClaim& f) { key(f, Qt::Key_Tab); };
    // Entering and leaving the code cell is what might price a line anew; with the code unchanged,
    // the fee in the cell has to survive it.
    const auto throughCode = [](frmClaim& f) { click(f.txtServiceCode[0]); };
    struct Case {
        const char* name;
        const char* code;
        Steps steps;
        const char* stored;  // the fee shown and stored; nullptr: the save refuses the fee
    };
    const std::vector<Case> cases = {
        {"typed, Tab, Save", "a004", fee("20.00", tab), "20.00"},
        {"typed, Save", "a004", fee("20.00"), "20.00"},
        {"typed, Enter, Save", "a004", fee("20.00", [](frmClaim& f) { key(f, Qt::Key_Return); }), "20.00"},
        {"typed, back through the code cell, Save", "a004", fee("50.00", throughCode), "50.00"},
        {"typed, then the code changed: priced again", "a004",
         fee("20.00",
             [](frmClaim& f) {
                 // A different code does away with the typed fee: 20.00 gives way to the 25.00 of
                 // A008.
                 typeInto(f, f.txtServiceCode[0], QStringLiteral("a008"));
                 key(f, Qt::Key_Tab);
             }),
         "25.00"},
        {"a quick code keeps its percentage through the code cell", "q1",
         [](frmClaim& f) {
             // The fee is 39.40 at the quick code's 50 %, or 19.70. Priced again without that
             // percentage, the line would jump to 39.40.
             click(f.txtFee[0]);
             click(f.txtServiceCode[0]);
         },
         "19.70"},
        {"no fee in the table, typed", "a009", fee("15.00", [](frmClaim& f) {
             key(f, Qt::Key_Tab);
             click(f.txtServiceCode[0]);
         }),
         "15.00"},
        {"a typed 0, Tab", "a004", fee("0", tab), nullptr},
        {"a typed 0, back through the code cell", "a004", fee("0.00", throughCode), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with empty tables, since storedFee takes whatever row comes first.
        exec("Delete From items");
        exec("Delete From claims");
        frmClaim& f = newClaim();
        typeLine(f, QString::fromLatin1(c.code));
        c.steps(f);
        // Read before the click, because the page may no longer hold the claim once it is saved.
        const QString shown = f.txtFee[0].Text();
        dialogs->clear();
        click(&f.cmdSave);
        if (c.stored) {
            EXPECT_EQ(shown.toStdString(), c.stored);
            EXPECT_EQ(storedFee().toStdString(), c.stored) << dialogs->messages().join('\n').toStdString();
        } else {
            // A refused fee must leave no item behind, and the user must be told why.
            EXPECT_EQ(storedFee().toStdString(), "none");
            const QString said = dialogs->messages().join(QLatin1Char('\n'));
            EXPECT_TRUE(said.contains(QStringLiteral("Fee must be greater than zero."))) << said.toStdString();
        }
    }
}

// Stores a claim at 29.55, which is 75 % of 39.40, and opens it again from a list. Only a
// resubmission for a provider with a modifier goes back to the table's 39.40; editing a pending
// claim, or resubmitting without a modifier, keeps the stored fee.
TEST_F(ClaimFeeAtSaveTest, AClaimOpenedAgainFromTheLists)
{
    struct Case {
        const char* name;
        const char* modifier;
        frmClaim::Tab list;
        std::function<void(frmClaim&)> steps;
        const char* stored;
    };
    const auto throughCode = [](frmClaim& f) { click(f.txtServiceCode[0]); };
    const std::vector<Case> cases = {
        // A provider with a fee modifier: the lines are priced at the full table fee again.
        {"resubmitted", "75", frmClaim::tabOutstanding, throughCode, "39.40"},
        {"resubmitted, then typed", "75", frmClaim::tabOutstanding,
         [](frmClaim& f) {
             // A fee typed after the line was priced again counts as the user's own and survives a
             // visit to the code cell.
             typeInto(f, f.txtFee[0], QStringLiteral("30.00"));
             key(f, Qt::Key_Tab);
             click(f.txtServiceCode[0]);
         },
         "30.00"},
        {"resubmitted, no modifier", "", frmClaim::tabOutstanding, throughCode, "29.55"},
        {"edited from the pending list", "75", frmClaim::tabPending, throughCode, "29.55"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("Delete From items");
        exec("Delete From claims");
        frmClaim& f = newClaim();
        // An empty modifier is stored as Null, not as an empty string.
        exec(QStringLiteral("Update doctors Set Modifier=%1 Where DoctorID='AB'")
                 .arg(*c.modifier ? QStringLiteral("'%1'").arg(QString::fromLatin1(c.modifier)) : QStringLiteral("Null")));
        // Stored with the fee the provider's modifier gave it.
        typeLine(f, QStringLiteral("a004"));
        typeInto(f, f.txtFee[0], QStringLiteral("29.55"));
        dialogs->clear();
        click(&f.cmdSave);
        ASSERT_EQ(storedFee().toStdString(), "29.55") << dialogs->messages().join('\n').toStdString();
        // A claim with a BatchID is listed as outstanding, one without it as pending.
        if (c.list == frmClaim::tabOutstanding)
            exec("Update claims Set BatchID='202612010001'");

        f.tabClaims.SetTab(c.list);
        FlexGrid& grid = c.list == frmClaim::tabPending ? *f.gridPending : *f.gridOutstanding;
        // A header row and the one stored line, which is why row 1 is selected next.
        ASSERT_EQ(grid.Rows(), 2);
        grid.SetRow(1);
        grid.SetRowSel(1);
        click(c.list == frmClaim::tabPending ? f.cmdEdit : f.cmdResubmit2);
        ASSERT_EQ(f.tabClaims.Tab(), frmClaim::tabEntry);
        c.steps(f);
        const QString shown = f.txtFee[0].Text();
        click(&f.cmdSave);
        EXPECT_EQ(shown.toStdString(), c.stored);
        EXPECT_EQ(storedFee().toStdString(), c.stored) << dialogs->messages().join('\n').toStdString();
        // Saving the claim again must replace its item, not add a second one.
        EXPECT_EQ(count(QStringLiteral("items")), 1);
    }
}

// A premium line follows the lines it takes its base from, however they change, unless its own
// fee was typed; what the screen shows at Save is what is stored.
class ClaimPremiumTest : public ClaimFeeAtSaveTest {
protected:
    void SetUp() override
    {
        ClaimFeeAtSaveTest::SetUp();
        // The two codes have the same rate but differ once Option26 is on: E082 then takes the
        // nearest line, while E080 keeps adding up the lines above.
        addCode("E080", "FeeGeneral", "-30");
        addCode("E082", "FeeGeneral", "-30");
        addQuick("Q2", "A004A,E080A", "", "50", "");
    }
};

// Each case changes something above a premium in a different way, then compares the fees on screen
// and the fees stored with the same list.
TEST_F(ClaimPremiumTest, APremiumIsPricedAgainWhenALineAboveChanges)
{
    const auto typeOver = [](int line, const char* text) {
        return [=](frmClaim& f) { typeInto(f, f.txtFee[line], QString::fromLatin1(text)); };
    };
    // Cases that count nothing leave this at -1, which is also the default of keyStatements, so
    // the two can be compared in each case without a branch.
    int statements = -1;  // of the key a row counts
    struct Case {
        const char* name;
        std::vector<const char*> codes;  // typed line by line
        bool option26;
        std::function<void(frmClaim&)> steps;
        QStringList fees;  // shown before Save and stored; empty: the save refuses, saying `refusal`
        const char* refusal;
        int keyStatements = -1;  // the code-table statements of the one key the steps count
    };
    const std::vector<const char*> eightLines = {"a004", "e080", "a004", "e080", "a004", "e080", "a004", "e080"};
    const std::vector<Case> cases = {
        // 30 % of 39.40 = 11.82 before every change.
        {"the fee above typed over", {"a004", "e080"}, false, typeOver(0, "50.00"), {"50.00", "15.00"}, nullptr},
        {"the count above made 2, Tab", {"a004", "e080"}, false,
         [](frmClaim& f) {
             // 2 x 39.40 = 78.80, and 30 % of that is 23.64.
             typeInto(f, f.txtNumServ[0], QStringLiteral("2"));
             key(f, Qt::Key_Tab);
         },
         {"78.80", "23.64"}, nullptr},
        {"the count above raised with +", {"a004", "e080"}, false,
         [](frmClaim& f) {
             click(f.txtNumServ[0]);
             QTest::keyClick(f.focusWidget(), '+');
         },
         {"78.80", "23.64"}, nullptr},
        {"the code above changed", {"a004", "e080"}, false,
         [](frmClaim& f) {
             typeInto(f, f.txtServiceCode[0], QStringLiteral("a008"));
             key(f, Qt::Key_Tab);
         },
         {"25.00", "7.50"}, nullptr},
        {"a line inserted above", {"a004", "e080"}, false,
         [](frmClaim& f) {
             click(f.txtServiceCode[1]);
             key(f, Qt::Key_Insert);
             typeInto(f, f.txtServiceCode[1], QStringLiteral("a008"));
             key(f, Qt::Key_Tab);
         },
         {"39.40", "25.00", "19.32"}, nullptr},
        {"a line deleted above", {"a004", "a008", "e080"}, false,
         [](frmClaim& f) {
             // Shift+Delete removes the line, so the base shrinks from 64.40 to 39.40 and the
             // premium falls from 19.32 to 11.82.
             click(f.txtServiceCode[1]);
             key(f, Qt::Key_Delete, Qt::ShiftModifier);
         },
         {"39.40", "11.82"}, nullptr},
        {"the premium's own fee typed stays", {"a004", "e080"}, false,
         [&](frmClaim& f) {
             // The premium's fee is typed before the line above changes, so a renewed pricing
             // would have the chance to overwrite it. The last click passes through its code cell
             // as well.
             typeOver(1, "10.00")(f);
             typeOver(0, "50.00")(f);
             click(f.txtServiceCode[1]);
         },
         {"50.00", "10.00"}, nullptr},
        // E082 with Option26 takes the nearest line only: 30 % of A008's fee.
        {"one-line premium, the line two above typed over", {"a004", "a008", "e082"}, true, typeOver(0, "50.00"),
         {"50.00", "25.00", "7.50"}, nullptr},
        {"one-line premium, the line just above counted twice", {"a004", "a008", "e082"}, true,
         [](frmClaim& f) {
             // The base is the line fee with its count, 2 x 25.00, so the premium is 15.00; the
             // 39.40 further up plays no part.
             typeInto(f, f.txtNumServ[1], QStringLiteral("2"));
             key(f, Qt::Key_Tab);
         },
         {"39.40", "50.00", "15.00"}, nullptr},
        // The quick code's 50 % stays with its premium: 30 % of 20.00, halved.
        {"a quick code's premium keeps its percentage", {"q2"}, false, typeOver(0, "20.00"), {"20.00", "3.00"},
         nullptr},
        {"a fee above that is no number leaves the premium to the save's check", {"a004", "e080"}, false,
         typeOver(0, "abc"), {}, "'abc' is not a valid fee."},
        // A key in a fee reads each code of the premium it prices once, however many lines follow.
        {"a key in the top fee of eight lines", eightLines, false,
         [&](frmClaim& f) {
             // The first characters are typed outside the count, so just the final 0 is measured.
             // It changes the first premium alone: the next one stops its walk there and stays at
             // 11.82. That makes two statements, one for E080 and one for A004.
             typeOver(0, "50.0")(f);
             statements = codeTableStatementsOf([&] { QTest::keyClick(f.focusWidget(), '0'); });
         },
         {"50.00", "15.00", "39.40", "11.82", "39.40", "11.82", "39.40", "11.82"}, nullptr, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("Delete From items");
        exec("Delete From claims");
        option("Option26", c.option26 ? "1" : "0");
        frmClaim& f = newClaim();
        dialogs->clear();
        for (size_t i = 0; i < c.codes.size(); ++i)
            typeLineAt(f, int(i), QString::fromLatin1(c.codes[i]));
        // Reset after the lines are typed, so that a count from the case before can't be taken for
        // this one's.
        statements = -1;
        c.steps(f);
        EXPECT_EQ(statements, c.keyStatements);
        const QStringList shown = shownFees(f);
        // Nothing said while typing, not even over a fee that is no number yet.
        EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join('\n').toStdString();
        dialogs->clear();
        click(&f.cmdSave);
        const QString said = dialogs->messages().join(QLatin1Char('\n'));
        if (c.refusal) {
            // While the fee above can't be read, the premium keeps its last amount, 30 % of 39.40,
            // and doesn't drop to zero.
            EXPECT_EQ(shown.value(1).toStdString(), "11.82");
            EXPECT_TRUE(storedFees().isEmpty());
            EXPECT_TRUE(said.contains(QString::fromLatin1(c.refusal))) << said.toStdString();
            continue;
        }
        EXPECT_EQ(shown.join(' ').toStdString(), c.fees.join(' ').toStdString());
        EXPECT_EQ(storedFees().join(' ').toStdString(), c.fees.join(' ').toStdString()) << said.toStdString();
    }
}

// Days picked on a premium line make copies of it, each priced over the copy above it, as
// lines typed there would be: a premium above stops the walk.
TEST_F(ClaimPremiumTest, DaysPickedOnAPremiumLinePriceEveryCopy)
{
    frmClaim& f = newClaim();
    typeLineAt(f, 0, QStringLiteral("a004"));
    typeLineAt(f, 1, QStringLiteral("e080"));
    // Stands in for the user in the calendar: picks three days and closes the window so that the
    // handler can go on.
    SetModalFormRunner([](Form& window) {
        auto& calendar = dynamic_cast<frmCalendar&>(window);
        for (int d : {3, 5, 9})
            calendar.ToggleDay(d);
        calendar.cmdClose.click();
    });
    // The base fixture resets the runner too, but unloading the calendar is up to this guard; the
    // picked days would otherwise stay in the form.
    const auto restore = qScopeGuard([] {
        SetModalFormRunner(nullptr);
        UnloadForm<frmCalendar>();
    });
    f.iCurrentLine = 1;
    f.txtServiceDate_PullDown(1);
    // Three days make three premium lines. The first takes 30 % of 39.40; the others have a
    // premium directly above, which leaves them no base and a fee of 0.00.
    EXPECT_EQ(shownFees(f).join(' ').toStdString(), "39.40 11.82 0.00 0.00");
}

// A stored claim opened again: its premium keeps the stored amount until a line above changes;
// then one stored at the rule's amount follows it, and one the office typed stays as typed.
TEST_F(ClaimPremiumTest, AStoredPremiumFollowsAChangeAboveItUnlessItWasTyped)
{
    // The typed 12.00 differs from the rule's 11.82. When the base doubles, the rule's amount
    // doubles to 23.64 and the typed one stays.
    const struct {
        const char* typed;  // nullptr: priced by the rule
        const char* stored;
        const char* after;
    } cases[] = {
        {nullptr, "39.40 11.82", "78.80 23.64"},
        {"12.00", "39.40 12.00", "78.80 12.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        exec("Delete From items");
        exec("Delete From claims");
        frmClaim& f = newClaim();
        typeLineAt(f, 0, QStringLiteral("a004"));
        typeLineAt(f, 1, QStringLiteral("e080"));
        if (c.typed)
            typeInto(f, f.txtFee[1], QString::fromLatin1(c.typed));
        click(&f.cmdSave);
        ASSERT_EQ(storedFees().join(' ').toStdString(), c.stored) << dialogs->messages().join('\n').toStdString();

        f.tabClaims.SetTab(frmClaim::tabPending);
        ASSERT_EQ(f.gridPending->Rows(), 3);  // a row for each line
        f.gridPending->SetRow(1);
        f.gridPending->SetRowSel(1);
        click(f.cmdEdit);
        ASSERT_EQ(f.tabClaims.Tab(), frmClaim::tabEntry);
        EXPECT_EQ(shownFees(f).join(' ').toStdString(), c.stored);
        // Passing through both code cells without changing anything must not price the stored
        // lines again.
        click(f.txtServiceCode[1]);
        click(f.txtServiceCode[0]);
        EXPECT_EQ(shownFees(f).join(' ').toStdString(), c.stored);
        typeInto(f, f.txtNumServ[0], QStringLiteral("2"));
        key(f, Qt::Key_Tab);
        EXPECT_EQ(shownFees(f).join(' ').toStdString(), c.after);
        click(&f.cmdSave);
        EXPECT_EQ(storedFees().join(' ').toStdString(), c.after) << dialogs->messages().join('\n').toStdString();
    }
}

// Resubmitted for a provider with a fee modifier, the lines are priced from the table again, top
// down, so the premium takes the new fees above it.
TEST_F(ClaimPremiumTest, AResubmittedPremiumTakesTheNewFeesAbove)
{
    frmClaim& f = newClaim();
    exec("Update doctors Set Modifier='75' Where DoctorID='AB'");
    typeLineAt(f, 0, QStringLiteral("a004"));
    typeLineAt(f, 1, QStringLiteral("e080"));
    typeInto(f, f.txtFee[0], QStringLiteral("29.55"));
    click(&f.cmdSave);
    ASSERT_EQ(storedFees().join(' ').toStdString(), "29.55 8.87") << dialogs->messages().join('\n').toStdString();
    exec("Update claims Set BatchID='202612010001'");

    f.tabClaims.SetTab(frmClaim::tabOutstanding);
    ASSERT_GE(f.gridOutstanding->Rows(), 2);
    f.gridOutstanding->SetRow(1);
    f.gridOutstanding->SetRowSel(1);
    click(f.cmdResubmit2);
    ASSERT_EQ(f.tabClaims.Tab(), frmClaim::tabEntry);
    // Checked before Save, because opening the claim is what sets the new fees, with no cell
    // touched in between.
    EXPECT_EQ(shownFees(f).join(' ').toStdString(), "39.40 11.82");
    click(&f.cmdSave);
    EXPECT_EQ(storedFees().join(' ').toStdString(), "39.40 11.82") << dialogs->messages().join('\n').toStdString();
}

// What is typed into a fee cell after a click: the fee stored, the total under the column, the
// claim file's fee digits, or the save's refusal naming the line.
TEST_F(ClaimFeeAtSaveTest, TypedFeesStoredTotalledAndBilled)
{
    addCode("A007", "FeeGeneral", "37.95");
    struct Case {
        const char* typed;
        const char* stored;  // nullptr: refused with `said`
        // The sum of both lines, such as 25.00 + 39.40 = 64.40. It becomes a question mark while a
        // fee has a fraction of a cent; a typed 0 is still added up.
        const char* total;
        // The fee in cents, padded with zeros to six digits: 25.00 gives 002500 and 1,234.50 gives
        // 123450.
        const char* billed;
        const char* said;
    };
    // Line 2 is A004A at 39.40 in every case.
    const std::vector<Case> cases = {
        {"25", "25.00", "$64.40", "002500", nullptr},
        {"$20.00", "20.00", "$59.40", "002000", nullptr},
        {"1,234.50", "1,234.50", "$1,273.90", "123450", nullptr},
        {"20.000", "20.00", "$59.40", "002000", nullptr},
        {"20.009", nullptr, "?", nullptr,
         "Line 1, A007A: the fee '20.009' has a fraction of a cent; type the fee in dollars and cents."},
        {"0.004", nullptr, "?", nullptr,
         "Line 1, A007A: the fee '0.004' has a fraction of a cent; type the fee in dollars and cents."},
        {"37.9525", nullptr, "?", nullptr,
         "Line 1, A007A: the fee '37.9525' has a fraction of a cent; type the fee in dollars and cents."},
        {"0", nullptr, "$39.40", nullptr, "Fee must be greater than zero."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        exec("Delete From items");
        exec("Delete From claims");
        frmClaim& f = newClaim();
        typeLine(f, QStringLiteral("a007"));
        typeInto(f, f.txtServiceCode[1], QStringLiteral("a004"));
        // Tab leaves the code cell, which prices the second line before the first fee is typed
        // over.
        key(f, Qt::Key_Tab);
        // A plain click, no select-all: the click itself selects the code's fee.
        click(f.txtFee[0]);
        QTest::keyClicks(f.focusWidget(), QString::fromLatin1(c.typed));
        // While the cell has the focus, the text stays as typed; it isn't reformatted under the
        // user's hands.
        EXPECT_EQ(f.txtFee[0].Text().toStdString(), c.typed);
        // Read with the focus still in the fee cell, so the total has to follow the typing and not
        // wait for the cell to be left.
        const QString total = f.lblFeeTotal->text();
        dialogs->clear();
        click(&f.cmdSave);
        const QString said = dialogs->messages().join(QLatin1Char('\n'));
        EXPECT_EQ(total.toStdString(), c.total);
        if (!c.stored) {
            EXPECT_TRUE(storedFees().isEmpty());
            EXPECT_TRUE(said.contains(QString::fromLatin1(c.said))) << said.toStdString();
            // The fraction is the whole complaint: never the zero check besides it.
            EXPECT_EQ(said.contains(QStringLiteral("greater than zero")), QString::fromLatin1(c.said).contains("zero"));
            continue;
        }
        EXPECT_EQ(storedFees().value(0).toStdString(), c.stored) << said.toStdString();
        // Counts on item numbers starting at 1 again after the tables were emptied, so this is the
        // first line's item.
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select FeeSubm From items Where ItemID=1"));
        ASSERT_FALSE(rs->EOF_());
        EXPECT_EQ(FormatFeeDigits(NullToCurrency(rs->Fields(0))).toStdString(), c.billed);
        rs->Close();
    }
}

TEST_F(ClaimFeeAtSaveTest, OnlyTheClickThatEntersAFeeCellSelectsIt)
{
    frmClaim& f = newClaim();
    typeLine(f, QStringLiteral("a004"));
    click(f.txtFee[0]);
    // All five characters of "39.40" are selected, so the next key replaces the fee.
    EXPECT_EQ(f.txtFee[0].SelLength(), 5);
    // A second click places the caret, as in any box.
    click(f.txtFee[0]);
    EXPECT_EQ(f.txtFee[0].SelLength(), 0);
}

}  // namespace
