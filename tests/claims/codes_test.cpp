#include "claims/entry/FeeCalc.h"
#include "core/Conversions.h"
#include "core/modSettings.h"
#include "reference/SmallCodeEditors.h"
#include "tests/claims/ClaimsFixture.h"
#include "tests/support/ErrorRecorder.h"

#include <QLocale>

namespace {

TEST(FeeCalc, RoundingOfUnitsPercentagesAndDisplay)
{
    EXPECT_EQ(UnitFee(Currency::parse("75.05"), 5), Currency::parse("15.01"));
    EXPECT_EQ(UnitFee(Currency::parse("100"), 3), Currency::parse("33.3333"));
    EXPECT_EQ(UnitFee(Currency::parse("12"), 0), Currency::parse("12"));
    EXPECT_EQ(LineFee(Currency::parse("33.3333"), 3, 100), Currency::parse("99.9999"));
    EXPECT_EQ(LineFee(Currency::parse("33.70"), 1, 50), Currency::parse("16.85"));
    EXPECT_EQ(LineFee(Currency::parse("33.70"), 1, 0), Currency());
    // Halves go to the even neighbour.
    EXPECT_EQ(ScaleRounded(Currency::fromRaw(5), 1, 2), Currency::fromRaw(2));
    EXPECT_EQ(ScaleRounded(Currency::fromRaw(15), 1, 2), Currency::fromRaw(8));
    EXPECT_EQ(ScaleRounded(Currency::fromRaw(-15), 1, 2), Currency::fromRaw(-8));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
    EXPECT_EQ(FormatLineFee(Currency::parse("99.9999")), QStringLiteral("100.00"));
    EXPECT_EQ(FormatLineFee(Currency::parse("1234.005")), QStringLiteral("1,234.01"));
    EXPECT_EQ(ParseLineFee(QStringLiteral("$1,234.50")), Currency::parse("1234.50"));
    EXPECT_EQ(ErrorNumberOf([] { ParseLineFee(QStringLiteral("abc")); }), 13);
}

TEST(FeeCalc, TableFeeBySuffixAndSpecialty)
{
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
        EXPECT_TRUE(t.found) << c.code;
        EXPECT_EQ(t.fee, Currency::parse(QString::fromLatin1(c.fee))) << c.code;
        EXPECT_EQ(t.units, c.units) << c.code;
    }
    row.feeGeneral = Currency();
    row.feeSpecialist = Currency::parse("20");
    EXPECT_EQ(TableFeeOf(QStringLiteral("A007A"), row, 12).fee, Currency::parse("20"));
    EXPECT_FALSE(TableFeeOf(QStringLiteral("A007"), row, 0).found);
    EXPECT_FALSE(TableFeeOf(QStringLiteral("A007A"), std::nullopt, 0).found);
}

TEST(FeeCalc, PremiumWalk)
{
    const Currency normal = Currency::parse("10");
    const Currency premium = Currency::parse("-30");
    const auto line = [](const char* code, std::optional<Currency> fee, const char* shown) {
        return LineAbove{QString::fromLatin1(code), fee, QString::fromLatin1(shown)};
    };
    // Nearest first: line 1 then line 0.
    EXPECT_EQ(PremiumAmount(30, false, {line("B001A", normal, "20.00"), line("A007A", normal, "33.70")}),
              Currency::parse("16.11"));
    EXPECT_EQ(PremiumAmount(30, true, {line("B001A", normal, "20.00"), line("A007A", normal, "33.70")}),
              Currency::parse("6.00"));
    EXPECT_EQ(PremiumAmount(30, false, {line("A999A", normal, "50.00"), line("A007A", normal, "33.70")}),
              Currency::parse("10.11"));
    EXPECT_EQ(PremiumAmount(30, false, {line("E079A", premium, "5.00"), line("A007A", normal, "33.70")}),
              Currency());
    EXPECT_EQ(PremiumAmount(30, false, {line("", std::nullopt, ""), line("Z999Z", std::nullopt, "x"),
                                        line("A007A", normal, "33.70")}),
              Currency::parse("10.11"));
    EXPECT_EQ(PremiumAmount(30, false, {}), Currency());
    EXPECT_EQ(ErrorNumberOf([&] { PremiumAmount(30, false, {line("A007A", normal, "n/a")}); }), 13);
    EXPECT_TRUE(PremiumOfOneLine(QStringLiteral("E082A"), true));
    EXPECT_TRUE(PremiumOfOneLine(QStringLiteral("E083A"), true));
    EXPECT_FALSE(PremiumOfOneLine(QStringLiteral("E082A"), false));
    EXPECT_FALSE(PremiumOfOneLine(QStringLiteral("E079A"), true));
}

class ClaimCodesTest : public ClaimsTest {
protected:
    void SetUp() override
    {
        ClaimsTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        gDefaultQuickCode.clear();
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        SetModalFormRunner(nullptr);
        ClaimsTest::TearDown();
    }
    static void addCode(const QString& key, const QString& columns, const QString& values)
    {
        exec(QStringLiteral("Insert Into servicecodes (ServiceCode, %1) Values ('%2', %3)").arg(columns, key, values));
    }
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
        f.txtServiceCode_LostFocus(index);
    }
    frmClaim& claim(const QString& payProg = QStringLiteral("HCP - P"))
    {
        frmClaim& f = openClaim();
        f.ClearPage();
        f.txtPayProg->SetText(payProg);
        f.lDoctorSpecCode = 0;
        return f;
    }
};

TEST_F(ClaimCodesTest, LineFeesFromTheTable)
{
    addCode("A007", "FeeGeneral, FeeSpecialist", "33.70, 0");
    addCode("A008", "FeeGeneral, FeeSpecialist", "0, 40.00");
    addCode("A010", "FeeAna, UnitsAna, FeeNonAna, UnitsNonAna", "75.05, 5, 9, 2");
    addCode("A011", "FeeAssistant, UnitsAssistant", "100.00, 3");
    frmClaim& f = claim();
    f.lDoctorSpecCode = 8;
    leave(f, 0, "A007A");
    EXPECT_EQ(f.txtFee[0].Text(), "33.70");
    f.lDoctorSpecCode = 12;
    leave(f, 0, "A008A");
    EXPECT_EQ(f.txtFee[0].Text(), "40.00");
    f.txtNumServ[0].SetText(QString());
    leave(f, 0, "A010C");
    EXPECT_EQ(f.txtFee[0].Tag(), "15.01");
    EXPECT_EQ(f.txtNumServ[0].Text(), "5");
    EXPECT_EQ(f.txtFee[0].Text(), "75.05");
    f.txtNumServ[0].SetText(QStringLiteral("7"));
    EXPECT_TRUE(f.LookupLineFees(0, 100));
    EXPECT_EQ(f.txtFee[0].Text(), "105.07");
    EXPECT_EQ(f.txtNumServ[0].Tag(), "7");
    f.txtNumServ[0].SetText(QString());
    leave(f, 0, "A011B");
    EXPECT_EQ(f.txtFee[0].Tag(), "33.3333");
    EXPECT_EQ(f.txtFee[0].Text(), "100.00");
    f.txtNumServ[0].SetText(QString());
    leave(f, 0, "A007A");
    EXPECT_TRUE(f.LookupLineFees(0, 50));
    EXPECT_EQ(f.txtFee[0].Text(), "16.85");
    leave(f, 0, "Q123A");
    EXPECT_FALSE(f.LookupLineFees(0, 100));
    EXPECT_EQ(f.txtFee[0].Text(), "0.00");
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
    EXPECT_EQ(f.txtFee[2].Text(), "16.11");
    EXPECT_EQ(f.txtNumServ[2].Text(), "1");
    leave(f, 2, "E082A");
    EXPECT_EQ(f.txtFee[2].Text(), "16.11");
    option("Option26", "1");
    leave(f, 2, "E082A");
    EXPECT_EQ(f.txtFee[2].Text(), "6.00");
}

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
    f.sLastServiceDate = QStringLiteral("2023/12/01");
    f.txtServiceDate[0].SetText(QString());
    leave(f, 0, "A007A");
    EXPECT_EQ(f.txtServiceDate[0].Text(), FormatShortDate(QDate(2023, 12, 1)));
}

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
        f.ClearPage();
        leave(f, 0, QString::fromLatin1(c.typed));
        EXPECT_EQ(f.txtServiceCode[0].Text(), c.completed) << c.typed << c.suffix;
        EXPECT_EQ(f.txtFee[0].Text(), c.fee) << c.typed << c.suffix;
    }
    leave(f, 0, QString());
    EXPECT_TRUE(f.IsLineEmpty(0));
}

TEST_F(ClaimCodesTest, DirectCodesOnDirectClaims)
{
    exec("Insert Into servicecodesdirect (ServiceCode, Description, Fee) Values ('00012', 'Note', 45)");
    frmClaim& f = claim(QStringLiteral("Direct"));
    f.txtDiagCode[0].SetText(QStringLiteral("250"));
    leave(f, 0, "12");
    EXPECT_EQ(f.txtServiceCode[0].Text(), "00012");
    EXPECT_EQ(f.txtDiagCode[0].Text(), "");
    EXPECT_EQ(f.txtFee[0].Text(), "45.00");
    EXPECT_EQ(f.txtNumServ[0].Text(), "1");
}

TEST_F(ClaimCodesTest, TypedLettersAndBrackets)
{
    frmClaim& f = claim();
    const auto type = [&f](const QString& before, char c) {
        f.txtServiceCode[0].SetText(before);
        f.txtServiceCode[0].SetSelStart(int(before.size()));
        short key = short(c);
        f.txtServiceCode_KeyPress(0, key);
        return key;
    };
    EXPECT_EQ(type(QString(), 'x'), short('X'));
    EXPECT_EQ(type(QStringLiteral("X"), 'q'), short('q'));
    EXPECT_EQ(type(QStringLiteral("7"), 'a'), short('A'));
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
    f.iCurrentLine = 2;
    leave(f, 2, "X1");
    EXPECT_EQ(f.txtServiceCode[2].Text(), "A007A");
    EXPECT_EQ(f.txtNumServ[2].Text(), "1");
    EXPECT_EQ(f.txtFee[2].Text(), "33.70");
    EXPECT_EQ(f.txtDiagCode[2].Text(), "250");
    EXPECT_EQ(f.txtServiceCode[3].Text(), "E079A");
    EXPECT_EQ(f.txtNumServ[3].Text(), "2");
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
    ASSERT_EQ(gDefaultQuickCode, "X1");
    f.txtPatientID->SetText(QStringLiteral("4"));
    short enter = vbKeyReturn;
    f.txtPatientID_KeyPress(enter);
    const QString today = FormatShortDate(Today());
    EXPECT_EQ(line(f, 0), "A007A|250|1|16.85|" + today);
    EXPECT_EQ(line(f, 1), "E079A|250|2|10.00|" + today);
    EXPECT_EQ(f.focusWidget(), f.txtServiceCode[0].textBox());
    gDefaultQuickCode.clear();
}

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

TEST_F(ClaimCodesTest, SundayRepeatsTheLineAbove)
{
    addCode("A007", "FeeGeneral", "33.70");
    addQuick("SU", "A007A,SUNDAY", "", "100", "");
    addQuick("S0", "SUNDAY", "", "100", "");
    clock().setNow(QDateTime(QDate(2012, 1, 15), QTime(9, 0)));
    frmClaim& f = claim();
    for (int i = 1; i < 7; ++i)
        f.AddLine(true);
    fillLine(f, 5, QStringLiteral("C5"));
    leave(f, 0, "SU");
    const int days[] = {1, 8, 15, 22, 29};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.txtServiceCode[i].Text(), "A007A") << i;
        EXPECT_EQ(f.txtFee[i].Text(), "33.70") << i;
        EXPECT_EQ(f.txtServiceDate[i].Text(), FormatShortDate(QDate(2012, 1, days[i]))) << i;
    }
    EXPECT_TRUE(f.IsLineEmpty(5));

    ErrorRecorder errors;
    f.ClearPage();
    leave(f, 0, "S0");
    EXPECT_EQ(errors.reports.size(), 1u);
}

TEST_F(ClaimCodesTest, EnterOnAnEmptyThirdPartyLineCreatesADirectCode)
{
    QStringList proposed;
    bool save = false;
    QString fee = QStringLiteral("12.50");
    SetModalFormRunner([&](Form& window) {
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
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    fee = QStringLiteral("12,50");
    enter = vbKeyReturn;
    f.txtServiceCode_KeyPress(0, enter);
    EXPECT_EQ(f.txtFee[0].Text(), "12,50");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
    EXPECT_EQ(proposed.last(), "00001");
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Fee From servicecodesdirect Where ServiceCode='00001'"));
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(NullToCurrency(rs->Fields(0)), Currency::parse("12.50"));
    rs->Close();
    EXPECT_EQ(f.txtServiceCode[0].Text(), "00001");
    EXPECT_EQ(f.lstServiceCodeDirect->count(), 1);
}

}  // namespace
