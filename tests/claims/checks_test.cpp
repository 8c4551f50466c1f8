// The checks of the save: the header problems, the line problems and the
// three warnings, as tables over typed values and the code tables of a fresh
// template, then through the window's boxes and questions.
#include "claims/entry/ClaimChecks.h"
#include "core/Conversions.h"
#include "core/Validation.h"
#include "tests/claims/ClaimsFixture.h"

namespace {

// Problem lines end in this pair, and the dialog texts use it for their blank lines. Lines()
// splits on it, and the expected warning texts are built with it.
const QString kCrLf = QStringLiteral("\r\n");

// Ten digits ending in the check digit that makes an Ontario number.
QString OntarioNumber(const QString& nine)
{
    // The digit is found by trial: 0 to 9 are appended in turn and the first number that
    // IsOntarioHealthNumber accepts is returned. The tests therefore need no worked-out check
    // digit of their own.
    for (int d = 0; d <= 9; ++d)
        if (IsOntarioHealthNumber(nine + QString::number(d)))
            return nine + QString::number(d);
    // Reached only if the validator refuses all ten digits. hcp() would then carry an empty health
    // number, and the case "hcp passes" would fail with the missing number problem.
    return {};
}

// The outcome's lines without their CR LF.
QStringList Lines(const CheckOutcome& out)
{
    // Since each problem is terminated rather than separated, the split leaves one empty piece at
    // the end: "a\r\nb\r\n" gives "a", "b" and "". An empty text splits into a single empty piece,
    // so removing the last piece yields an empty list there too.
    QStringList lines = out.problems.split(kCrLf);
    // Guards the removal below. If the last problem had no CR LF, its own text would be the last
    // piece and would be dropped, so this reports the whole text first.
    EXPECT_TRUE(out.problems.isEmpty() || lines.last().isEmpty()) << out.problems.toStdString();
    lines.removeLast();
    return lines;
}

}  // namespace

// Tests the check functions on plain values, without a window. The static builders give a claim
// that passes, a test spoils one thing in it, and header() or rows() runs the check with lookups
// that read the tables the test filled through exec.
class ClaimChecksTest : public ClaimsTest {
protected:
    void SetUp() override
    {
        ClaimsTest::SetUp();
        // direct() and hcp() both name doctor AB, and an unknown doctor is a header problem.
        // Without this row the cases expected to pass would fail.
        addProvider(QStringLiteral("AB"), QStringLiteral("Ann"), QStringLiteral("Lee"));
    }
    // A fixed day keeps the tables stable. The cases depend on it: 2026/9/1 is tomorrow, 2026/8/31
    // is today, and six months back falls in a shorter month.
    const QDate today{2026, 8, 31};
    DbClaimLookups lookups;

    // A Direct claim that passes the header check; tests change what they try.
    static ClaimHeaderValues direct()
    {
        // Sex, birth date and health number stay empty, which a Direct claim may do. The doctor is
        // padded with blanks to eight characters, so each passing case also shows that the padding
        // does not keep AB from being found.
        ClaimHeaderValues h;
        h.payProg = QStringLiteral("Direct");
        h.fName = QStringLiteral("Jo");
        h.lName = QStringLiteral("Dunn");
        h.provCode = QStringLiteral("ON");
        h.doctor = QStringLiteral("AB      ");
        return h;
    }
    // An HCP claim that passes the header check.
    static ClaimHeaderValues hcp()
    {
        // Builds on direct() and adds the health number, birth date and sex that the ministry
        // types ask for. A change to direct() therefore reaches both kinds of claim.
        ClaimHeaderValues h = direct();
        h.payProg = QStringLiteral("HCP - P");
        h.healthNum = OntarioNumber(QStringLiteral("123456789"));
        h.dob = QStringLiteral("1970/5/6");
        h.sex = QStringLiteral("F");
        return h;
    }
    CheckOutcome header(const ClaimHeaderValues& h, bool option1 = false)
    {
        // A new outcome for each call, because the check writes its problems and focus into the
        // object it is given. Reusing one could mix the results of two cases.
        CheckOutcome out;
        CheckClaimValues(h, today, option1, lookups, out);
        return out;
    }
    static ClaimLineValues line(const QString& code, const QString& diag = QString(),
                                const QString& fee = QStringLiteral("10.00"), const QString& count = QStringLiteral("1"),
                                const QString& date = QStringLiteral("2026/8/1"))
    {
        // The parameters come in a different order from the fields: the caller passes fee before
        // count, while the struct takes count before fee. So line("A007A", "", "10.00", "0") means
        // a fee of 10.00 and 0 services.
        return ClaimLineValues{code, diag, count, fee, date};
    }
    CheckOutcome rows(const ClaimHeaderValues& h, const std::vector<ClaimLineValues>& lines, long specialty = 0)
    {
        CheckOutcome out;
        // The specialty stays 0 unless a test passes one, so a code that asks for a specialty is
        // refused by default.
        CheckRowsValues(h, lines, specialty, lookups, out);
        return out;
    }
    // A ministry code row; flags as letters: D diagnosis, R referring doctor, F facility, A admit date.
    static void addCode(const QString& code, const QString& flags = QString(), const QString& specialty = QString(),
                        const QString& sex = QString())
    {
        // Turns a flag letter into the bare SQL word True or False, which goes unquoted into the
        // statement. With flags "DA", D and A give True, R and F give False.
        auto yes = [&](char c) { return flags.contains(QLatin1Char(c)) ? QStringLiteral("True") : QStringLiteral("False"); };
        // Codes are stored without their suffix letter: the row is "A007", the typed code "A007A".
        // A null specialty or sex becomes SQL Null, while an empty but non-null string would be
        // stored as ''. The values are pasted into the text, so they must not contain a quote.
        exec(QStringLiteral("Insert Into servicecodes (ServiceCode, ReqDiagCode, ReqRefDoctor, ReqFacilityNum, "
                            "ReqAdmitDate, SpecCode, Sex) Values ('%1', %2, %3, %4, %5, %6, %7)")
                 .arg(code, yes('D'), yes('R'), yes('F'), yes('A'),
                      specialty.isNull() ? QStringLiteral("Null") : QLatin1Char('\'') + specialty + QLatin1Char('\''),
                      sex.isNull() ? QStringLiteral("Null") : QLatin1Char('\'') + sex + QLatin1Char('\'')));
    }
};

// --- the header ----------------------------------------------------------------------------------

TEST_F(ClaimChecksTest, HeaderCasesGiveTheirLinesAndFocus)
{
    // Makes 1234 a known third party. 005 is deliberately not inserted, so the two cases differ
    // only in whether the number is found.
    exec(QStringLiteral("Insert Into thirdparty (ThirdPartyID, Name) Values (1234, 'Big Insurer')"));
    const QString badCheck = [] {
        const QString good = OntarioNumber(QStringLiteral("123456789"));
        // Moves the check digit on by one, with 9 wrapping to 0. The number keeps its ten digits
        // and its first nine, so only the check digit can be the reason for a refusal.
        return good.left(9) + QString::number((good.right(1).toInt() + 1) % 10);
    }();
    // change edits a claim that starts as direct(), or replaces it completely with hcp(). focus
    // defaults to None, so a case that leaves it out still asserts that no box is chosen.
    struct Case {
        const char* name;
        std::function<void(ClaimHeaderValues&)> change;
        QStringList expected;
        CheckFocus focus = CheckFocus::None;
    };
    // Expected lines stand in the order the checks run, not the order the values are set. In the
    // last case the referring doctor is changed last but reported before the facility and the lab,
    // and the focus belongs to the lab because a later problem replaces an earlier choice. One
    // missing value can also give two lines: RMB without a sex gets the general message and the
    // RMB one. The numbers in the version message are character codes, so "a1" gives 97 and 49.
    const std::vector<Case> cases = {
        {"direct with a name passes", [](ClaimHeaderValues&) {}, {}},
        {"hcp passes", [](ClaimHeaderValues& h) { h = hcp(); }, {}},
        {"hcp bad check digit",
         [&](ClaimHeaderValues& h) { h = hcp(); h.healthNum = badCheck; },
         {"You must enter a valid Ontario health card number."}},
        {"wcb with ON and a bad check digit",
         [&](ClaimHeaderValues& h) { h = hcp(); h.payProg = "WCB"; h.healthNum = badCheck; },
         {"You must enter a valid health card number."}},
        {"hcp without a number", [](ClaimHeaderValues& h) { h = hcp(); h.healthNum.clear(); },
         {"You must enter a health card number."}},
        {"version a1", [](ClaimHeaderValues& h) { h.verCode = "a1"; },
         {"Version code is invalid, must be letters only. (Length: 2; #97; #49)"}},
        {"version with an accented letter", [](ClaimHeaderValues& h) { h.verCode = QStringLiteral("\u00e9"); },
         {"Version code is invalid, must be letters only. (Length: 1; #233)"}},
        {"version ab", [](ClaimHeaderValues& h) { h.verCode = "ab"; }, {}},
        {"version of blanks", [](ClaimHeaderValues& h) { h.verCode = "  "; }, {}},
        {"third party empty", [](ClaimHeaderValues& h) { h.payProg = "Third Party"; },
         {"Please select which third party to bill."}},
        {"third party 005 unknown", [](ClaimHeaderValues& h) { h.payProg = "Third Party"; h.thirdParty = "005 - Gone"; },
         {"'005' is not a valid Third Party ID."}},
        {"third party 1234 known",
         [](ClaimHeaderValues& h) { h.payProg = "Third Party"; h.thirdParty = "1234 - Big Insurer"; }, {}},
        {"hcp from MB", [](ClaimHeaderValues& h) { h = hcp(); h.provCode = "MB"; },
         {"The province must be ''ON'' for OHIP (HCP,WCB) claims."}},
        {"rmb ten characters for NB",
         [](ClaimHeaderValues& h) { h = hcp(); h.payProg = "RMB"; h.provCode = "NB"; h.healthNum = "1234567890"; },
         {"Health card number (registration number) must be 9 digits for New Brunswick."}},
        {"rmb unknown province", [](ClaimHeaderValues& h) { h = hcp(); h.payProg = "RMB"; h.provCode = "XX"; },
         {"Invalid province (XX)."}},
        {"rmb for a province without a format",
         [](ClaimHeaderValues& h) { h = hcp(); h.payProg = "RMB"; h.provCode = "AB"; h.healthNum = "1"; }, {}},
        {"rmb without sex or first name",
         [](ClaimHeaderValues& h) { h = hcp(); h.payProg = "RMB"; h.sex.clear(); h.fName = " "; },
         {"The patient's sex must be entered.", "The patient's full name must be entered. (RMB)",
          "The patient's sex must be entered. (RMB)"}},
        {"sex lower case", [](ClaimHeaderValues& h) { h.sex = "m"; }, {"Invalid sex ('m'; must be 'M' or 'F')."}},
        {"hcp without birth date", [](ClaimHeaderValues& h) { h = hcp(); h.dob.clear(); },
         {"Date of Birth must be entered."}, CheckFocus::DOB},
        {"birth date not a date", [](ClaimHeaderValues& h) { h.dob = "1970/13/45"; },
         {"'1970/13/45' is not a valid date of birth."}, CheckFocus::DOB},
        {"birth date tomorrow", [](ClaimHeaderValues& h) { h.dob = "2026/9/1"; },
         {"Date of birth cannot be a future date."}, CheckFocus::DOB},
        {"referring 991234", [](ClaimHeaderValues& h) { h.refDoc = "991234 - Own Number"; },
         {"Invalid referring doctor number."}, CheckFocus::RefDoc},
        {"referring 12345A", [](ClaimHeaderValues& h) { h.refDoc = "12345A"; },
         {"'12345A' is not a valid referring doctor code (it must be a 6 digit number)."}, CheckFocus::RefDoc},
        {"referring 123", [](ClaimHeaderValues& h) { h.refDoc = "123"; }, {}},
        {"facility AB1", [](ClaimHeaderValues& h) { h.facility = "AB1"; }, {"'AB1' is not a valid facility number."},
         CheckFocus::Facility},
        {"facility AB 1", [](ClaimHeaderValues& h) { h.facility = "AB 1"; },
         {"'AB 1' is not a valid facility number."}, CheckFocus::Facility},
        {"facility AB12", [](ClaimHeaderValues& h) { h.facility = "AB12"; }, {}},
        {"admit before birth", [](ClaimHeaderValues& h) { h.dob = "2020/5/6"; h.admit = "2020/5/5"; },
         {"The admit date cannot be earlier than the date of birth."}, CheckFocus::Admit},
        {"admit on the birth date", [](ClaimHeaderValues& h) { h.dob = "2020/5/6"; h.admit = "2020/5/6"; }, {}},
        {"admit not a date", [](ClaimHeaderValues& h) { h.dob = "2020/5/6"; h.admit = "soon"; },
         {"'soon' is not a valid admit date."}, CheckFocus::Admit},
        {"admit today", [](ClaimHeaderValues& h) { h.admit = "2026/8/31"; }, {}},
        {"admit tomorrow", [](ClaimHeaderValues& h) { h.admit = "2026/9/1"; },
         {"The admit date cannot be a future date."}, CheckFocus::Admit},
        {"referring lab", [](ClaimHeaderValues& h) { h.refLab = "L1"; }, {"'L1' is not a valid referring lab number."},
         CheckFocus::RefLab},
        {"patient id with a letter", [](ClaimHeaderValues& h) { h.patientId = "12a"; }, {"Invalid Patient ID."},
         CheckFocus::PatientID},
        {"unknown doctor", [](ClaimHeaderValues& h) { h.doctor = " ZZ "; }, {"'ZZ' is not a valid doctor ID."}},
        {"several in order, focus on the last",
         [](ClaimHeaderValues& h) { h.dob = "x"; h.sex = "Q"; h.facility = "1"; h.refLab = "2"; h.refDoc = "991111"; },
         {"'x' is not a valid date of birth.", "Invalid sex ('Q'; must be 'M' or 'F').",
          "Invalid referring doctor number.", "'1' is not a valid facility number.",
          "'2' is not a valid referring lab number."},
         CheckFocus::RefLab},
    };
    // Each case starts from a new direct() claim, so no change carries over. The checks are
    // EXPECTs labelled with the case name, so one failing row does not hide those after it.
    for (const Case& c : cases) {
        ClaimHeaderValues h = direct();
        c.change(h);
        const CheckOutcome out = header(h);
        EXPECT_EQ(Lines(out), c.expected) << c.name;
        // Compared as int so that a mismatch prints as a plain number.
        EXPECT_EQ(int(out.focus), int(c.focus)) << c.name;
    }
}

TEST_F(ClaimChecksTest, HeaderOptionOneDropsTheProvinceLengthAndDoctorIsBound)
{
    // These are the values of the table's New Brunswick case, which reports a ten character number
    // when option1 is false. With option1 true the same claim must give no problem at all.
    ClaimHeaderValues h = hcp();
    h.payProg = QStringLiteral("RMB");
    h.provCode = QStringLiteral("NB");
    h.healthNum = QStringLiteral("1234567890");
    EXPECT_TRUE(header(h, true).problems.isEmpty());

    // A doctor whose identifier begins with a search sign is still found.
    addProvider(QStringLiteral("<X"), QStringLiteral("Lt"), QStringLiteral("Sign"));
    // The sign has to be taken as part of the identifier. If the lookup read it as a comparison,
    // it would search for something other than the provider just added.
    ClaimHeaderValues d = direct();
    d.doctor = QStringLiteral("<X");
    EXPECT_TRUE(header(d).problems.isEmpty());
    // Pasted into a quoted SQL condition, this text would close the quote and add a test that is
    // true for every row, so a doctor would be found. Bound as one value it matches nobody, and
    // the message repeats it unchanged.
    d.doctor = QStringLiteral("X' Or '1'='1");
    EXPECT_EQ(Lines(header(d)), QStringList{"'X' Or '1'='1' is not a valid doctor ID."});
}

// --- the lines -----------------------------------------------------------------------------------

TEST_F(ClaimChecksTest, LineCasesGiveTheirLines)
{
    // Each code serves its own rule: A007 asks for nothing, E400 for a diagnosis, an admit date,
    // specialty 08 and a female patient, T100 is there for the WCB prefix rule, and K001 asks only
    // for a diagnosis.
    addCode(QStringLiteral("A007"));
    addCode(QStringLiteral("E400"), QStringLiteral("DA"), QStringLiteral("08"), QStringLiteral("F"));
    addCode(QStringLiteral("T100"));
    addCode(QStringLiteral("K001"), QStringLiteral("D"));
    // Codes made only of digits are looked up here for Direct claims. The same 77 is refused on an
    // HCP claim although this row exists.
    exec(QStringLiteral("Insert Into servicecodesdirect (ServiceCode, Fee) Values ('77', 20)"));
    // Two known diagnoses, one all digits and one with a leading capital. They let the table tell
    // a badly formed code such as "c12" or "-250" from a well formed but unlisted one such as 999,
    // which has its own message.
    exec(QStringLiteral("Insert Into diagcodes (DiagCode) Values ('250')"));
    exec(QStringLiteral("Insert Into diagcodes (DiagCode) Values ('C12')"));

    struct Case {
        const char* name;
        QString payProg;
        std::vector<ClaimLineValues> lines;
        QStringList expected;
    };
    const auto wcb = QStringLiteral("WCB"), hcpType = QStringLiteral("HCP - P"), directType = QStringLiteral("Direct");
    // In the first case both rows have a blank code, so their other bad values are ignored and one
    // general line remains. E400B shows that suffix B drops the diagnosis requirement but keeps
    // specialty, sex and admit date. Limits are tried on both sides: 1 and 99 services pass, 0 and
    // 100 do not; a fee of 5,000.00 passes and 5,000.01 is refused for HCP but not for Direct.
    const std::vector<Case> cases = {
        {"no code", hcpType, {line(" ", "x", "10.00", "1", "2026/8/1"), line("", "", "5", "", "")},
         {"You must enter at least one service code."}},
        {"digits on hcp", hcpType, {line("77")}, {"'77' is not a valid service code."}},
        {"unknown digits on direct", directType, {line("78")}, {"'78' is not a valid direct service code."}},
        {"known digits on direct", directType, {line("77")}, {}},
        {"lower case a007a", hcpType, {line("a007a")}, {"'a007a' is not a valid service code."}},
        {"unknown ministry code", hcpType, {line("Z999A")}, {"'Z999A' is not a valid service code."}},
        {"ministry code on direct is exempt", directType, {line("E400A")}, {}},
        {"wcb T code", wcb, {line("T100A")}, {"Service codes prefixed by T or V are excluded from WCB submissions."}},
        {"hcp T code", hcpType, {line("T100A")}, {}},
        {"suffix B needs no diagnosis", hcpType, {line("K001B"), line("K001C")}, {}},
        {"specialty and sex", hcpType, {line("E400B")},
         {"Service Code E400B can only be billed by a provider with specialty code 08.",
          "Service Code E400B can only be billed for female patients.",
          "This service code requires an admit date."}},
        {"diagnosis empty", hcpType, {line("K001A")}, {"Service Code K001A requires a diagnostic code."}},
        {"diagnosis two characters", hcpType, {line("K001A", "25")}, {"'25' is not a valid diagnostic code."}},
        {"diagnosis lower c", hcpType, {line("K001A", "c12")}, {"'c12' is not a valid diagnostic code."}},
        {"diagnosis negative", hcpType, {line("K001A", "-250")}, {"'-250' is not a valid diagnostic code."}},
        {"diagnosis unknown", hcpType, {line("K001A", "999")},
         {"'999' is not listed in Corvantile as a valid diagnostic code."}},
        {"diagnosis known", hcpType, {line("K001A", "250"), line("K001A", "C12")}, {}},
        {"services 0", hcpType, {line("A007A", "", "10.00", "0")}, {"'0' is invalid for number of services (must be 1-99)."}},
        {"services 1 and 99", hcpType, {line("A007A", "", "10.00", "1"), line("A007A", "", "10.00", "99")}, {}},
        {"services 100", hcpType, {line("A007A", "", "10.00", "100")},
         {"'100' is invalid for number of services (must be 1-99)."}},
        {"services 1.5", hcpType, {line("A007A", "", "10.00", "1.5")},
         {"'1.5' is invalid for number of services (must be 1-99)."}},
        {"services empty", hcpType, {line("A007A", "", "10.00", "")},
         {"'' is invalid for number of services (must be 1-99)."}},
        {"fee empty", hcpType, {line("A007A", "", " ")}, {"Fee must be entered."}},
        {"fee not a number", hcpType, {line("A007A", "", "ten")}, {"'ten' is not a valid fee."}},
        {"fee zero", hcpType, {line("A007A", "", "0.00")}, {"Fee must be greater than zero."}},
        {"fee negative", hcpType, {line("A007A", "", "-3.00")}, {"Fee must be greater than zero."}},
        {"fee 5,000.00", hcpType, {line("A007A", "", "5,000.00")}, {}},
        {"fee with a dollar sign", hcpType, {line("A007A", "", "$12.50")}, {}},
        {"fee 5,000.01 hcp", hcpType, {line("A007A", "", "5,000.01")}, {"Fee cannot be greater $5,000."}},
        {"fee 5,000.01 direct", directType, {line("77", "", "5,000.01")}, {}},
        {"date empty", hcpType, {line("A007A", "", "10.00", "1", "")}, {"Service date must be entered."}},
        {"date wrong", hcpType, {line("A007A", "", "10.00", "1", "2026/2/30")},
         {"'2026/2/30' is not a valid service date."}},
        {"lines in order", hcpType, {line("77"), line("A007A", "", "", "0")},
         {"'77' is not a valid service code.", "'0' is invalid for number of services (must be 1-99).",
          "Fee must be entered."}},
    };
    for (const Case& c : cases) {
        ClaimHeaderValues h = hcp();
        // hcp() is female, so the sex is changed to M to make the female-only rule of E400 fire.
        // The admit date stays empty for the same code's third line.
        h.sex = QStringLiteral("M");
        h.payProg = c.payProg;
        EXPECT_EQ(Lines(rows(h, c.lines)), c.expected) << c.name;
    }
    // The specialty the code asks for.
    ClaimHeaderValues h = hcp();
    // The counterpart of the E400B case: hcp() is female, the admit date is filled and specialty 8
    // is passed. The number 8 must satisfy the stored text "08".
    h.admit = QStringLiteral("2026/8/1");
    EXPECT_TRUE(rows(h, {line("E400B")}, 8).problems.isEmpty());
}

TEST_F(ClaimChecksTest, RequirementsAreListedOnceAfterTheLinesWithTheLastFocus)
{
    addCode(QStringLiteral("H001"), QStringLiteral("A"));
    addCode(QStringLiteral("H002"), QStringLiteral("AF"));
    addCode(QStringLiteral("H003"), QStringLiteral("R"));
    const QString admit = QStringLiteral("This service code requires an admit date.");
    const QString facility = QStringLiteral("This service code requires a 4-digit facility number.");
    const QString refDoc = QStringLiteral("This service code requires a 6-digit referring doctor number.");

    ClaimHeaderValues h = hcp();
    // Two rows ask for the same admit date, yet the requirement is listed once.
    CheckOutcome out = rows(h, {line("H001A"), line("H001A")});
    EXPECT_EQ(Lines(out), QStringList{admit});
    EXPECT_EQ(out.focus, CheckFocus::Admit);

    // The second row has an empty fee. That line problem comes first, although the first row
    // already raised the admit date, because requirements are added only after all rows are done.
    // The focus goes to the last requirement listed.
    out = rows(h, {line("H001A"), line("H002A", "", "")});
    EXPECT_EQ(Lines(out), (QStringList{"Fee must be entered.", admit, facility}));
    EXPECT_EQ(out.focus, CheckFocus::Facility);

    // H003A is typed first but its referring doctor is listed last. The order is fixed as admit
    // date, facility, referring doctor, whatever the order of the rows.
    out = rows(h, {line("H003A"), line("H002A")});
    EXPECT_EQ(Lines(out), (QStringList{admit, facility, refDoc}));
    EXPECT_EQ(out.focus, CheckFocus::RefDoc);

    // Fills all three requirements at once. The referring doctor holds a number followed by a
    // name, and the six digits in front are enough.
    h.admit = QStringLiteral("2026/8/1");
    h.facility = QStringLiteral("1234");
    h.refDoc = QStringLiteral("123456 - Dr. Who");
    EXPECT_TRUE(rows(h, {line("H003A"), line("H002A")}).problems.isEmpty());

    // Requirements come only from ministry claim types.
    ClaimHeaderValues d = direct();
    // H002A asked for an admit date and a facility above. On a Direct claim with both empty it
    // must pass.
    EXPECT_TRUE(rows(d, {line("H002A")}).problems.isEmpty());
}

// --- the warnings --------------------------------------------------------------------------------

TEST_F(ClaimChecksTest, ServiceDatesWarnAboutFutureAndOldDates)
{
    const QString hcpType = QStringLiteral("HCP - P");
    const QString ask = QStringLiteral("Are you sure you want to save this claim?");
    const QString ohip = QStringLiteral("If you submit this claim to OHIP it may be rejected.");
    // On 31 August six months back is the last day of February.
    EXPECT_FALSE(ServiceDatesQuestion(hcpType, {line("A007A", "", "1", "1", "2026/2/28")}, today));
    // One day past the limit, so it asks. The function returns an optional, where no value means
    // there is nothing to ask; value_or("") turns an unexpected silence into an ordinary text
    // mismatch.
    EXPECT_EQ(ServiceDatesQuestion(hcpType, {line("A007A", "", "1", "1", "2026/2/27")}, today).value_or(""),
              "The service date '2026/2/27' is more than 6 months ago." + kCrLf + kCrLf + ohip + kCrLf + ask);
    // A day that exists in both months, so no shortening is involved: 2026/1/15 is exactly six
    // months back and still passes, 2026/1/14 is the first date that warns.
    const QDate mid(2026, 7, 15);
    EXPECT_FALSE(ServiceDatesQuestion(hcpType, {line("A007A", "", "1", "1", "2026/1/15")}, mid));
    EXPECT_TRUE(ServiceDatesQuestion(hcpType, {line("A007A", "", "1", "1", "2026/1/14")}, mid));
    // Today itself is not a future date.
    EXPECT_FALSE(ServiceDatesQuestion(hcpType, {line("A007A", "", "1", "1", "2026/8/31")}, today));
    // Direct: tomorrow warns without the ministry sentence; old dates do not.
    EXPECT_EQ(ServiceDatesQuestion("Direct", {line("77", "", "1", "1", "2026/9/1"), line("77", "", "1", "1", "2020/1/1")},
                                   today)
                  .value_or(""),
              "The service date '2026/9/1' is a future date." + kCrLf + kCrLf + ask);
    // Several lines in grid order; blank codes are skipped.
    EXPECT_EQ(ServiceDatesQuestion(hcpType,
                                   {line("A007A", "", "1", "1", "2026/9/2"), line(" ", "", "1", "1", "2027/1/1"),
                                    line("A007A", "", "1", "1", "2025/1/1")},
                                   today)
                  .value_or(""),
              "The service date '2026/9/2' is a future date." + kCrLf
                  + "The service date '2025/1/1' is more than 6 months ago." + kCrLf + kCrLf + ohip + kCrLf + ask);
}

TEST_F(ClaimChecksTest, ExpiredCardAsksOnlyForAPastExpiry)
{
    // No stored expiry means no question, and a card is still good on the day it expires. Only the
    // day after asks.
    EXPECT_FALSE(ExpiredCardQuestion(std::nullopt, today));
    EXPECT_FALSE(ExpiredCardQuestion(today, today));
    EXPECT_EQ(ExpiredCardQuestion(today.addDays(-1), today).value_or(""),
              "This patient's health card expired on " + FormatShortDate(today.addDays(-1)) + kCrLf
                  + "Are you sure you want to save this claim?");
}

TEST_F(ClaimChecksTest, DuplicateItemsCompareCodesAndDatesAsDates)
{
    // Stored items hold a real date while the typed rows hold text, so the comparison has to parse
    // the text before it can match.
    const QDate day(2024, 3, 5);
    const std::vector<StoredItem> stored = {
        {"A007A", "", day},        // no diagnosis: never matches
        {"A007A", "250", day},
        {"A008A", "250", day},
    };
    EXPECT_FALSE(DuplicateItemsQuestion(stored, {line("A007A", "", "1", "1", "2024/3/5")}));
    // A diagnosis that differs by one digit, and then a service code in lower case, each prevent a
    // match: the codes are compared exactly.
    EXPECT_FALSE(DuplicateItemsQuestion(stored, {line("A007A", "251", "1", "1", "2024/3/5")}));
    EXPECT_FALSE(DuplicateItemsQuestion(stored, {line("a007a", "250", "1", "1", "2024/3/5")}));
    // One entry is listed for each typed row that matches, not for each stored item. The two rows
    // below hit the same stored item, so the entry is expected twice.
    const QString entry = "Service Code: A007A  |  Diag. Code: 250  |  Service Date: " + FormatShortDate(day) + kCrLf;
    // Typed without leading zeros, or with them: the same day.
    EXPECT_EQ(DuplicateItemsQuestion(stored, {line("A007A", "250", "1", "1", "2024/3/5"),
                                              line("A007A", "250", "1", "1", "2024/03/05")})
                  .value_or(""),
              "The items below have already" + kCrLf + "been billed for this patient:" + kCrLf + kCrLf + entry + entry
                  + kCrLf + "Are you sure you want to submit it again?");
}

TEST_F(ClaimChecksTest, StoredItemsComeFromTheOtherClaimsOfThatDoctorAndType)
{
    auto claim = [](long id, long patient, const QString& doctor, const QString& payProg) {
        exec(QStringLiteral("Insert Into claims (ClaimID, PatientID, DoctorID, PayProg) Values (%1, %2, '%3', '%4')")
                 .arg(id).arg(patient).arg(doctor, payProg));
    };
    auto item = [](long claim, long itemId, const QString& code) {
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, ServiceDate) "
                            "Values (%1, %2, '%3', '250', #2024/3/5#)")
                 .arg(claim).arg(itemId).arg(code));
    };
    // Around the search for patient 7, doctor AB and HCP - P, claim 2 is the only one that should
    // count. Claim 3 differs in type, claim 4 in patient, and claim 1 is left out by its number.
    claim(1, 7, "AB", "HCP - P");   // the claim being edited
    claim(2, 7, "AB", "HCP - P");
    claim(3, 7, "AB", "WCB");
    claim(4, 8, "AB", "HCP - P");
    // Each item has its own service code, so a wrong result shows which claim slipped through. All
    // share one diagnosis and date.
    item(1, 1, "A001A");
    item(2, 1, "A002A");
    item(2, 2, "A003A");            // found in a second item
    item(3, 1, "A004A");
    item(4, 1, "A005A");
    // The last argument is the claim to leave out. Without it A001A would be returned, and a claim
    // being edited would be reported as its own duplicate.
    const std::vector<StoredItem> items = lookups.otherClaimItems(7, "AB", "HCP - P", 1);
    QStringList codes;
    for (const StoredItem& i : items) {
        codes << i.serviceCode;
        EXPECT_EQ(i.serviceDate, QDate(2024, 3, 5));
    }
    EXPECT_EQ(codes, (QStringList{"A002A", "A003A"}));
}

// --- through the window --------------------------------------------------------------------------

class ClaimChecksWindowTest : public ClaimsTest {
protected:
    // Returns the window with a Direct claim whose header passes, the window's counterpart of
    // direct(). The service rows are left for the tests to fill.
    frmClaim& typed()
    {
        frmClaim& f = openClaim();
        // Forgets any dialogs recorded while the window opened, so that a test can assert that its
        // own steps asked nothing.
        dialogs->clear();
        f.txtPayProg->SetText(QStringLiteral("Direct"));
        f.txtFName->SetText(QStringLiteral("Jo"));
        f.txtLName->SetText(QStringLiteral("Dunn"));
        f.txtProvCode->SetText(QStringLiteral("ON"));
        f.txtDoctor->SetText(QStringLiteral("AB"));
        return f;
    }
};

TEST_F(ClaimChecksWindowTest, HeaderProblemsAskWithNoTheDefaultAndLeaveTheFocus)
{
    frmClaim& f = typed();
    EXPECT_TRUE(f.CheckClaim());
    EXPECT_TRUE(dialogs->asked().empty());

    f.txtFacility->SetText(QStringLiteral("AB1"));
    f.txtSex->SetText(QStringLiteral("x"));
    // The reply has to be set before the call, because CheckClaim raises the question and acts on
    // the answer before it returns.
    dialogs->answer(vbNo);
    EXPECT_FALSE(f.CheckClaim());
    const AskedDialog& asked = dialogs->last();
    EXPECT_EQ(asked.title, "Error");
    // vbDefaultButton2 makes No the default, so pressing Enter does not save a claim with
    // problems.
    EXPECT_EQ(asked.flags, vbYesNo | vbExclamation | vbDefaultButton2);
    // The facility was typed first but the sex is reported first, as in the header table. The last
    // problem brings its own CR LF, and two more follow before the closing sentence.
    EXPECT_EQ(asked.text, "Cannot save this claim due to the following problem(s):\r\n\r\n"
                          "Invalid sex ('x'; must be 'M' or 'F').\r\n'AB1' is not a valid facility number.\r\n"
                          "\r\n\r\nIf you would like to save this claim anyway, press 'Yes'");
    // Accepts the box itself, a widget inside it, or no focus at all, as when no window is active
    // in the test run. The null test comes before isAncestorOf, so that call gets a real widget.
    EXPECT_TRUE(f.txtFacility->hasFocus() || QApplication::focusWidget() == nullptr
                || f.txtFacility->isAncestorOf(QApplication::focusWidget()));
    // The values are unchanged, so only the answer differs: Yes lets the claim through despite its
    // problems.
    dialogs->answer(vbYes);
    EXPECT_TRUE(f.CheckClaim());
}

TEST_F(ClaimChecksWindowTest, LineProblemsBlockWithOkOnly)
{
    frmClaim& f = typed();
    f.txtServiceCode[0].SetText(QStringLiteral("77"));
    f.txtNumServ[0].SetText(QStringLiteral("1"));
    f.txtFee[0].SetText(QStringLiteral("10.00"));
    f.txtServiceDate[0].SetText(QStringLiteral("2024/1/10"));
    EXPECT_FALSE(f.CheckRows());
    // Unlike the header problems, these offer no way to save anyway. The box has only OK, and
    // CheckRows returns false.
    EXPECT_EQ(dialogs->last().flags, vbOKOnly | vbExclamation);
    EXPECT_EQ(dialogs->last().title, "Error");
    EXPECT_EQ(dialogs->last().text, "Cannot save this claim due to the following problem(s):\r\n\r\n"
                                    "'77' is not a valid direct service code.\r\n");
    // Adding the code makes the unchanged row pass, which shows that the second call looks in the
    // table again.
    exec(QStringLiteral("Insert Into servicecodesdirect (ServiceCode, Fee) Values ('77', 20)"));
    EXPECT_TRUE(f.CheckRows());
}

TEST_F(ClaimChecksWindowTest, WarningsAskAndNoRefuses)
{
    frmClaim& f = typed();
    // Sets the window's idea of today to 2024/1/15, so the service date typed below is tomorrow.
    // The expiry dates further down are chosen around the same day.
    clock().setNow(QDateTime(QDate(2024, 1, 15), QTime(9, 0)));
    f.txtServiceCode[0].SetText(QStringLiteral("77"));
    f.txtDiagCode[0].SetText(QStringLiteral("250"));
    f.txtServiceDate[0].SetText(QStringLiteral("2024/1/16"));
    dialogs->answer(vbNo);
    EXPECT_FALSE(f.CheckDates());
    EXPECT_EQ(dialogs->last().title, "Service Dates");
    EXPECT_EQ(dialogs->last().flags, vbYesNo | vbExclamation | vbDefaultButton2);

    // A new patient is never asked about the card.
    EXPECT_TRUE(f.CheckExpired());
    // The card expired one day before the clock's date, so the question is asked and No refuses.
    // The later update moves the expiry to the clock's own day, which no longer asks.
    addPatient(12, "Jo", "Dunn", "ExpYear=#2024/1/14#");
    f.txtPatientID->SetText(QStringLiteral("12"));
    dialogs->answer(vbNo);
    EXPECT_FALSE(f.CheckExpired());
    EXPECT_EQ(dialogs->last().title, "Expired Health Card");
    EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion | vbDefaultButton2);
    exec(QStringLiteral("Update patients Set ExpYear=#2024/1/15# Where PatientID=12"));
    EXPECT_TRUE(f.CheckExpired());

    // Claim 5 has the same patient, doctor and type as the window, and its item repeats the code,
    // diagnosis and date typed in row 0. All of these must agree for CheckDouble to ask.
    exec(QStringLiteral("Insert Into claims (ClaimID, PatientID, DoctorID, PayProg) Values (5, 12, 'AB', 'Direct')"));
    exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, ServiceDate) "
                        "Values (5, 1, '77', '250', #2024/1/16#)"));
    // The row was typed straight into the boxes, so the number of lines is set by hand before
    // CheckDouble.
    f.iLineCount = 1;
    dialogs->answer(vbNo);
    EXPECT_FALSE(f.CheckDouble());
    EXPECT_EQ(dialogs->last().title, "Duplicate items");
    EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion | vbDefaultButton2);
    // The claim being edited is not compared with itself.
    f.txtClaimID->SetText(QStringLiteral("5"));
    EXPECT_TRUE(f.CheckDouble());
    // Clearing the claim number brings back the state that asked before. The pass that follows is
    // therefore due to option 14 and not to claim 5 being left out.
    f.txtClaimID->SetText(QString());
    gOptions[14] = true;
    EXPECT_TRUE(f.CheckDouble());
}

TEST_F(ClaimChecksWindowTest, ADatabaseFailureIsReportedWithItsContextAndStops)
{
    frmClaim& f = typed();
    f.txtServiceCode[0].SetText(QStringLiteral("77"));
    // A count of 0 would be a line problem of its own. The report below contains only the context,
    // so the failed code lookup stopped the row before the count was checked.
    f.txtNumServ[0].SetText(QStringLiteral("0"));
    exec(QStringLiteral("Drop Table servicecodesdirect"));
    EXPECT_FALSE(f.CheckRows());
    // ASSERT rather than EXPECT, because last() needs a report to exist.
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().details, "CheckRows\r\nRow: 0\r\n");
    // Cleared so that the second half can again expect exactly one report.
    errors.clear();

    f.txtPayProg->SetText(QStringLiteral("Third Party"));
    // The text has no usable third party number, so a problem is collected before the doctor
    // lookup fails. The details must then carry that problem after the name of the check, which
    // shows that what was found before the failure is kept in the report.
    f.txtThirdParty->SetText(QStringLiteral("x"));
    exec(QStringLiteral("Drop Table doctors"));
    EXPECT_FALSE(f.CheckClaim());
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().details, "CheckClaim\r\nPlease select which third party to bill.\r\n");
    errors.clear();
}
