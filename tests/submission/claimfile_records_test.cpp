/*
 * Checks claim files from single fields up to whole files: the fixed-width records, the counts
 * behind the trailer, the refusals and the file names. The whole-file tests send claims through
 * writeBatch and compare the bytes on disk with a fixture, then check the returned counts. The
 * other tests call the record builders, FormatFeeDigits or ClaimFileName directly. A built result
 * holds either a value or a refusal that names a field, so the tests look at ok() or the refusal
 * before they read the value. The larger case tables run in loops that print the case name or its
 * input on failure.
 */
#include "core/Conversions.h"
#include "tests/submission/claimfile_support.h"

#include <QRegularExpression>

namespace {

std::string asText(const QByteArray& bytes)
{
    // Keeps the full length of the array, so trailing blanks and line ends count in a comparison,
    // and a failed one prints as readable text.
    return bytes.toStdString();
}

// ---- Whole files against the hand-written fixtures ----------------------------

TEST_F(ClaimFileTest, SoloHcpClaimWithTwoItemsGivesTheFixtureByteForByte)
{
    ClaimRow c = claimRow("123", "HCP - P", "1234567890", "AB", day(1980, 5, 17));
    c.FName = "Mary";
    c.LName = "Smith";
    c.Sex = "F";
    c.Province = "ON";
    c.RefDoc = "654321";
    c.FacilityNum = "3456";
    c.AdmitDate = day(2024, 2, 28);
    c.ManualReview = true;
    c.SLI = "HOP";
    const std::vector<TestClaim> claims{
        {c,
         {itemRow(1, "A007A", money(3370), 1, day(2024, 3, 1), "401"),
          itemRow(2, "G365A", money(805), 1, day(2024, 3, 1), "401")}}};

    // The target name is given here by hand and does not come from ClaimFileName, so this test
    // says nothing about naming. The braces hold office, group, provider, specialty and the date.
    const WrittenBatch b = writeBatch(path("HC123456.001"), {"N", "0000", "123456", "00", QDate(2024, 3, 15)}, claims);

    EXPECT_EQ(asText(readFile(path("HC123456.001"))), asText(fixture("solo_hcp_p.txt")));
    // Batch header, one claim header, two items and the trailer: 1 + 1 + 2 + 1 = 5.
    EXPECT_EQ(b.records, 5);
    EXPECT_EQ(b.counts.H, 1);
    // Name, sex and province are filled in above, yet no HER record results: for HCP - P those
    // columns alone do not call for one. The RMB claim in the next test gives the one HER there.
    EXPECT_EQ(b.counts.R, 0);
    EXPECT_EQ(b.counts.T, 2);
    // 33.70 + 8.05 = 41.75, the sum of the two item fees.
    EXPECT_EQ(b.counts.total, Currency::fromCents(4175));
}

// HCP - S with two services, an RMB patient, empty services and fee, a claim
// whose codes are all empty, manual review Null and False; Direct, Third
// Party and a claim without items in between give nothing.
TEST_F(ClaimFileTest, EdgeCasesInOneBatchGiveTheFixtureAndItsCounts)
{
    ClaimRow hcps = claimRow("00000201", "HCP - S", "2345678901", "", day(1975, 1, 2));
    hcps.ManualReview = false;
    ClaimRow rmb = claimRow("00000202", "RMB", "9123456789", "XY", day(1990, 7, 8));
    rmb.FName = "Jean Paul";
    rmb.LName = "O'Brien-Smith";
    rmb.Sex = "F";
    rmb.Province = "BC";
    ClaimRow empties = claimRow("00000203", "HCP - P", "3456789012", "CD", day(1962, 12, 31));
    ClaimRow noCodes = claimRow("00000204", "HCP - P", "4567890123", QVariant(), QVariant());
    ClaimRow direct = claimRow("00000205", "Direct", "5678901234", "EF", day(1950, 1, 1));
    ClaimRow third = claimRow("00000206", "Third Party", "6789012345", "GH", day(1951, 1, 1));
    ClaimRow noItems = claimRow("00000207", "HCP - P", "7890123456", "IJ", day(1952, 1, 1));
    noItems.FName = "Ann";
    noItems.LName = "Lee";
    noItems.DateCreated = day(2024, 11, 2);
    // Direct and Third Party share this ordinary billable item, so their absence from the file and
    // the counts can only come from their pay program, not from a lack of items.
    const ItemRow anyItem = itemRow(1, "A007A", money(3370), 1, day(2024, 11, 1), "460");
    const std::vector<TestClaim> claims{
        {hcps, {itemRow(1, "A001A", money(3500), 2, day(2024, 10, 30), "300")}},
        {rmb, {itemRow(1, "A007A", money(3370), 1, day(2024, 10, 31), "460")}},
        {empties,
         {itemRow(1, "A003A", money(7720), QVariant(), day(2024, 11, 1), "250"),
          itemRow(2, "G001A", QVariant(), 1, day(2024, 11, 1), "250")}},
        {noCodes,
         {itemRow(1, QVariant(), money(1000), 1, day(2024, 11, 1), "250"),
          itemRow(2, "", money(2000), 1, day(2024, 11, 1), "250")}},
        {direct, {anyItem}},
        {third, {anyItem}},
        {noItems, {}},
    };

    const WrittenBatch b = writeBatch(path("HK1234.012"), {"G", "1234", "234567", "05", QDate(2024, 11, 4)}, claims);

    EXPECT_EQ(asText(readFile(path("HK1234.012"))), asText(fixture("edge_batch.txt")));
    EXPECT_TRUE(b.refused.empty());
    // HCP - S, RMB, the claim with empty services and fee, and the claim whose codes are all
    // empty. The last one still gets its header although neither of its items is written.
    EXPECT_EQ(b.counts.H, 4);
    EXPECT_EQ(b.counts.R, 1);
    // One item each from the first two claims and two from the third. An item with Null services
    // or a Null fee is still written; one with a Null or empty service code is not.
    EXPECT_EQ(b.counts.T, 4);
    // The 35.00 item has two services but counts once, so the fee is not multiplied by the number
    // of services. The Null fee adds nothing, and the 10.00 and 20.00 of the items without a code
    // stay out. The total is 145.90.
    EXPECT_EQ(b.counts.total, Currency::fromCents(3500 + 3370 + 7720));
    // Header and trailer, 4 HEH, 1 HER and 4 HET: 2 + 4 + 1 + 4 = 11.
    EXPECT_EQ(b.records, 11);
    // Only the ministry claim without items is noted.
    const QByteArray noted = readFile(path("HeadersNoItems.txt"));
    EXPECT_EQ(noted.count("\r\n"), 1);
    EXPECT_TRUE(noted.startsWith("00000207     Ann Lee 7890123456     ")) << asText(noted);
}

// A claim without items leaves no header behind, so the file shrinks to two records, but it is
// still written. Both claims, HCP - P and WCB, get a line in HeadersNoItems.txt.
TEST_F(ClaimFileTest, BatchWhoseClaimsAllLackItemsHoldsHeaderAndTrailerOnly)
{
    const std::vector<TestClaim> claims{{claimRow("1", "HCP - P", "1234567890", "AB", day(1980, 1, 1)), {}},
                                        {claimRow("2", "WCB", "2345678901", "AB", day(1981, 1, 1)), {}}};

    const WrittenBatch b = writeBatch(path("HA345678.003"), {"N", "0000", "345678", "00", QDate(2024, 1, 9)}, claims);

    EXPECT_EQ(asText(readFile(path("HA345678.003"))), asText(fixture("header_trailer_only.txt")));
    EXPECT_EQ(b.records, 2);
    EXPECT_EQ(b.counts.H, 0);
    EXPECT_EQ(readFile(path("HeadersNoItems.txt")).count("\r\n"), 2);
}

// ---- Fields -----------------------------------------------------------------

TEST_F(ClaimFileTest, FeeDigits)
{
    const struct {
        // Ten-thousandths of a dollar: 123456 is 12.3456, which gives 1234 whole cents and so
        // 001234.
        qint64 raw;
        const char* digits;
    } cases[] = {
        {0, "000000"},           {5 * 10000, "000500"},     {123456, "001234"},   // 12.3456: fractions of a cent dropped
        {12345000, "123450"},    {99999900, "999999"},      {123400, "001234"},
        {99999999, "999999"},    {123456700, "1234567"},    {-5000, "-000050"},   // 12345.67 and -0.50 fit no field
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFeeDigits(Currency::fromRaw(c.raw)).toStdString(), c.digits) << c.raw;
}

// One finished record and the text expected somewhere inside it. The record is built while the
// table is filled, so the loop only compares.
struct FieldCase {
    const char* name;
    BuiltRecord built;
    // Column counted from 1, as in a record layout; the loop subtracts 1 before it slices.
    int pos;
    const char* expected;
};

TEST_F(ClaimFileTest, FieldCases)
{
    // Sets nothing but the pay program, so the other columns keep whatever a default row holds. It
    // serves both the Null account number case and the whole-record case.
    ClaimRow onlyPayProg;
    onlyPayProg.PayProg = "HCP - P";
    ItemRow onlyCode;
    onlyCode.ServiceCode = "A007A";
    // Base row for the HER cases, copied and then changed in one or two columns. Its health number
    // has 12 characters so that the different widths in HEH (10) and HER (12) show.
    ClaimRow lowerSex = claimRow("1", "RMB", "123456789012", QVariant(), QVariant());
    lowerSex.Sex = "m";
    ClaimRow male = lowerSex;
    male.Sex = "M";
    ClaimRow lowerFemale = lowerSex;
    lowerFemale.Sex = " f ";
    ClaimRow otherSex = lowerSex;
    otherSex.Sex = "x";
    ClaimRow accented = lowerSex;
    // Accents and the hyphen drop out and the letters become capitals: COTELEFEBVRE is cut to the
    // nine columns of the last name, COTELEFEB, and ZOE is filled up to five with blanks.
    accented.LName = QStringLiteral("C\u00f4t\u00e9-Lef\u00e8bvre");
    accented.FName = QStringLiteral("Zo\u00eb");
    ClaimRow digits = lowerSex;
    digits.LName = "12345";
    digits.FName = "678";
    ClaimRow wcb = claimRow("99999999", "WCB", "123456789012", "AB", QDateTime(QDate(2001, 2, 3), QTime(10, 30)));

    const FieldCase cases[] = {
        {"empty AcctNum gives 8 blanks", BuildHEH(claimRow("", "HCP - P", "1", "", QVariant())), 24, "        "},
        {"Null AcctNum gives 8 blanks", BuildHEH(onlyPayProg), 24, "        "},
        {"AcctNum zero-padded", BuildHEH(claimRow("42", "HCP - P", "1", "", QVariant())), 24, "00000042"},
        {"12-character health number cut to 10", BuildHEH(claimRow("1", "HCP - P", "123456789012", "AB", QVariant())),
         4, "1234567890AB"},
        {"WCB pays the provider", BuildHEH(wcb), 32, "WCBP"},
        {"a date with a time gives the day", BuildHEH(wcb), 16, "20010203"},
        {"sex m gives 1", BuildHER(lowerSex), 30, "1"},
        {"sex M gives 1", BuildHER(male), 30, "1"},
        {"sex f with blanks gives 2", BuildHER(lowerFemale), 30, "2"},
        {"another sex gives a blank", BuildHER(otherSex), 30, " "},
        {"HER keeps 12 of the health number", BuildHER(lowerSex), 4, "123456789012"},
        {"accented names keep their base letters", BuildHER(accented), 16, "COTELEFEBZOE  "},
        {"digit names give blanks", BuildHER(digits), 16, "              "},
        {"fee 9999.99", BuildHET(itemRow(1, "A1", money(999999), 99, QVariant(), QVariant())), 4, "A1     99999999"},
        {"fee 0", BuildHET(itemRow(1, "A1", money(0), 0, QVariant(), QVariant())), 11, "00000000"},
        {"Null in every optional claim column", BuildHEH(onlyPayProg), 1,
         "HEH                            HCPP                                            "},
        {"Null in every optional item column", BuildHET(onlyCode), 1,
         "HETA007A  00000001                                                             "},
    };
    for (const FieldCase& c : cases) {
        // ASSERT ends the whole test at the first bad record, since a refused one has an empty
        // value and slicing it would only report misleading differences.
        ASSERT_TRUE(c.built.ok()) << c.name << ": " << c.built.refusal.problem.toStdString();
        // Every record has 79 characters, whatever its kind; the header and trailer test spells
        // out the same length.
        ASSERT_EQ(c.built.value.size(), 79) << c.name;
        const QByteArray expected(c.expected);
        EXPECT_EQ(asText(c.built.value.mid(c.pos - 1, expected.size())), asText(expected)) << c.name;
    }
}

TEST_F(ClaimFileTest, EachItemCarriesItsOwnDayWhateverCameBefore)
{
    // Days repeating, changing, a refused one between and a day as text: no
    // item takes the day of the one before.
    const struct {
        // An empty QVariant and an invalid QDate are different inputs: the first gives eight
        // blanks, the second a refusal. Year 10000 is refused too, as the field has four digits
        // for the year.
        QVariant day;
        const char* digits;   // nullptr: refused
    } cases[] = {
        {QDate(2024, 3, 1), "20240301"},  {QDate(2024, 3, 1), "20240301"},  {QDate(2024, 3, 2), "20240302"},
        {QDate(2024, 3, 1), "20240301"},  {QDate(), nullptr},               {QDate(2024, 3, 1), "20240301"},
        {QDate(10000, 1, 1), nullptr},    {QDate(2024, 3, 1), "20240301"},  {QVariant(), "        "},
        {QDate(1, 1, 1), "00010101"},     {QDate(2024, 3, 1), "20240301"},  {QStringLiteral("2024-03-05"), "20240305"},
    };
    for (const auto& c : cases) {
        // The order of the table is part of the test. Builds follow one another in one process, so
        // a day remembered from an earlier call would show up here; sorting or merging the
        // repeated rows would lose that.
        const BuiltRecord het = BuildHET(itemRow(1, "A007A", money(100), 1, c.day, QVariant()));
        if (!c.digits) {
            EXPECT_EQ(het.refusal.field, QStringLiteral("ServiceDate")) << c.day.toString().toStdString();
            continue;
        }
        ASSERT_TRUE(het.ok()) << c.day.toString().toStdString() << ": " << het.refusal.problem.toStdString();
        // Offset 18 counts from 0, so this is columns 19 to 26, right after the fee and the
        // services.
        EXPECT_EQ(asText(het.value.mid(18, 8)), asText(QByteArray(c.digits))) << c.day.toString().toStdString();
    }
}

TEST_F(ClaimFileTest, HeaderAndTrailerFields)
{
    const BuiltRecord heb = BuildHEB("N", "0000", "123456", "00", QDate(2024, 3, 15));
    ASSERT_TRUE(heb.ok());
    // 37 characters of content and 42 blanks make 79. Without a sequence argument the header
    // carries batch 0001.
    EXPECT_EQ(asText(heb.value), "HEBV03N202403150001      000012345600" + std::string(42, ' '));
    BatchCounts counts;
    // H and T are set to the largest numbers their fields hold, four and five digits. R at 12
    // shows the padding to 0012.
    counts.H = 9999;
    counts.R = 12;
    counts.T = 99999;
    const BuiltRecord hee = BuildHEE(counts);
    ASSERT_TRUE(hee.ok());
    EXPECT_EQ(asText(hee.value), "HEE9999001299999" + std::string(63, ' '));

    // A doctor set's further batches number on in the header.
    EXPECT_EQ(asText(BuildHEB("N", "0000", "123456", "00", QDate(2024, 3, 15), 2).value).substr(15, 4), "0002");
    EXPECT_EQ(asText(BuildHEB("N", "0000", "123456", "00", QDate(2024, 3, 15), 9999).value).substr(15, 4), "9999");

    // What the trailer can still count.
    const auto claim = [](long h, long r, long t) {
        ClaimRecords c;
        c.H = h;
        c.R = r;
        c.T = t;
        return c;
    };
    const struct {
        long H, R, T;
        ClaimRecords next;
        bool fits;
    } limits[] = {
        {9998, 0, 99990, claim(1, 0, 9), true},     {9998, 0, 99990, claim(1, 0, 10), false},
        {9998, 9998, 0, claim(1, 1, 1), true},      {9999, 0, 9999, claim(1, 0, 1), false},
        {9999, 9999, 99999, claim(0, 0, 0), true},  {0, 0, 0, claim(1, 1, 99999), true},
        {0, 0, 0, claim(1, 0, 100000), false},
    };
    for (const auto& l : limits) {
        BatchCounts batch;
        batch.H = l.H;
        batch.R = l.R;
        batch.T = l.T;
        EXPECT_EQ(batch.fits(l.next), l.fits) << l.H << "/" << l.R << "/" << l.T << " + " << l.next.H << "/"
                                              << l.next.R << "/" << l.next.T;
    }
}

// ---- Refusals -----------------------------------------------------------------

struct RefusalCase {
    const char* name;
    BuiltRecord built;
    const char* field;
};

// A refusal must leave the value empty, name the field and begin its message with that same name
// and a blank.
TEST_F(ClaimFileTest, EveryRefusalNamesItsField)
{
    // The lambdas keep the remaining columns valid, so a refusal can only come from the argument
    // that a case varies.
    const auto het = [](const QVariant& code, const QVariant& fee, const QVariant& numServ, const QVariant& diag) {
        return BuildHET(itemRow(7, code, fee, numServ, day(2024, 1, 2), diag));
    };
    const auto heh = [](const QVariant& acct, const QVariant& hn, const QVariant& refDoc) {
        ClaimRow c = claimRow(acct.toString(), "HCP - P", hn.toString(), "AB", day(1970, 1, 1));
        c.RefDoc = refDoc;
        return BuildHEH(c);
    };
    // The accent is the twelfth character, inside the 12 columns that HER keeps.
    ClaimRow rmb = claimRow("1", "RMB", QStringLiteral("12345678901\u00e9"), QVariant(), QVariant());
    ClaimRow province = claimRow("1", "RMB", "1", QVariant(), QVariant());
    province.Province = QStringLiteral("Q\u00c9");
    ClaimRow badDate = claimRow("1", "HCP - P", "1", "AB", QStringLiteral("not a date"));
    BatchCounts tooMany;
    tooMany.H = 10000;
    BatchCounts tooManyItems;
    tooManyItems.T = 100000;

    const RefusalCase cases[] = {
        {"fee of 10000.00", het("A007A", money(1000000), 1, "401"), "FeeSubm"},
        {"fee below zero", het("A007A", money(-1), 1, "401"), "FeeSubm"},
        {"fee that is no amount", het("A007A", "abc", 1, "401"), "FeeSubm"},
        {"100 services", het("A007A", money(100), 100, "401"), "NumServ"},
        {"negative services", het("A007A", money(100), -1, "401"), "NumServ"},
        {"accented service code", het(QStringLiteral("A0\u00e97A"), money(100), 1, "401"), "ServiceCode"},
        {"tab in a diagnostic code", het("A007A", money(100), 1, "4\t1"), "DiagCode"},
        {"accented health number", heh("1", QStringLiteral("123456789\u00e9"), QVariant()), "HealthNum"},
        {"accent beyond the cut", heh("1", QStringLiteral("12345678901\u00e9"), QVariant()), "HealthNum"},
        {"accented referring doctor", heh("1", "1", QStringLiteral("12\u00e9")), "RefDoc"},
        {"letters in an account number", heh("12A", "1", QVariant()), "AcctNum"},
        {"nine-digit account number", heh("123456789", "1", QVariant()), "AcctNum"},
        {"birth date that is no date", BuildHEH(badDate), "DOB"},
        {"accented registration number", BuildHER(rmb), "HealthNum"},
        {"accented province", BuildHER(province), "Province"},
        {"MOHOffice Null", BuildHEB(QVariant(), "0000", "123456", "00", QDate(2024, 1, 1)), "MOHOffice"},
        {"MOHOffice of two", BuildHEB("NN", "0000", "123456", "00", QDate(2024, 1, 1)), "MOHOffice"},
        {"GroupNum of three", BuildHEB("N", "000", "123456", "00", QDate(2024, 1, 1)), "GroupNum"},
        {"ProviderNum of five", BuildHEB("N", "0000", "12345", "00", QDate(2024, 1, 1)), "ProviderNum"},
        {"accented ProviderNum", BuildHEB("N", "0000", QStringLiteral("12345\u00e9"), "00", QDate(2024, 1, 1)),
         "ProviderNum"},
        {"specialty of one", BuildHEB("N", "0000", "123456", "0", QDate(2024, 1, 1)), "SpecCode"},
        {"sequence 10000", BuildHEB("N", "0000", "123456", "00", QDate(2024, 1, 1), 10000), "batch sequence"},
        {"10000 claim headers", BuildHEE(tooMany), "H"},
        {"100000 items", BuildHEE(tooManyItems), "T"},
    };
    for (const RefusalCase& c : cases) {
        EXPECT_FALSE(c.built.ok()) << c.name;
        EXPECT_TRUE(c.built.value.isEmpty()) << c.name;
        EXPECT_EQ(c.built.refusal.field.toStdString(), c.field) << c.name;
        EXPECT_TRUE(c.built.refusal.problem.startsWith(QString::fromLatin1(c.field) + QLatin1Char(' ')))
            << c.name << ": " << c.built.refusal.problem.toStdString();
    }
}

// The first item is good and the second costs 10000.00. No records may remain from the first, or
// the file would hold half a claim.
TEST_F(ClaimFileTest, RefusedItemRefusesTheWholeClaimAndNamesTheItem)
{
    const ClaimRow c = claimRow("5", "HCP - P", "1234567890", "AB", day(1980, 1, 1));
    const ClaimRecords cr = BuildClaimRecords(
        c, {itemRow(1, "A007A", money(3370), 1, day(2024, 1, 2), "401"),
            itemRow(2, "A008A", money(1000000), 1, day(2024, 1, 2), "401")});

    EXPECT_FALSE(cr.ok());
    EXPECT_EQ(cr.refusal.field, "FeeSubm");
    // The refusal carries the ID of the item at fault, here 2, not its index in the list.
    EXPECT_EQ(cr.refusal.itemID, QVariant(2));
    EXPECT_TRUE(cr.refusal.problem.contains("10000.00")) << cr.refusal.problem.toStdString();
    EXPECT_TRUE(cr.records.empty());
    BatchCounts counts;
    // Adding a refused claim changes neither the counts nor the total.
    counts.add(cr);
    EXPECT_EQ(counts.H + counts.R + counts.T, 0);
    EXPECT_TRUE(counts.total.isZero());
}

// ---- File names ---------------------------------------------------------------

TEST_F(ClaimFileTest, FileNames)
{
    const struct {
        const char* name;
        QDate prepared;
        QStringList providers;
        QVariant group;
        // The number for this file, already one higher than the last one used, hence the 6 + 1 and
        // 11 + 1 below.
        long counter;
        const char* expected;
    } cases[] = {
        {"solo provider, March, counter 6 before", QDate(2024, 3, 5), {"123456"}, "0000", 6 + 1, "HC123456.007"},
        {"group of several, November, 11 before", QDate(2024, 11, 5), {"123456", "234567"}, "AB12", 11 + 1,
         "HKAB12.012"},
        {"a group sharing one provider number", QDate(2024, 1, 5), {"123456", "123456"}, "AB12", 1, "HA123456.001"},
        {"December", QDate(2024, 12, 5), {"123456"}, "0000", 42, "HL123456.042"},
        {"counter 1000", QDate(2024, 3, 5), {"123456"}, "0000", 1000, "HC123456.000"},
        {"counter 1234", QDate(2024, 3, 5), {"123456"}, "0000", 1234, "HC123456.234"},
    };
    for (const auto& c : cases) {
        const Built<QString> name = ClaimFileName(c.prepared, c.providers, c.group, c.counter);
        ASSERT_TRUE(name.ok()) << c.name << ": " << name.refusal.problem.toStdString();
        EXPECT_EQ(name.value.toStdString(), c.expected) << c.name;
    }
}

TEST_F(ClaimFileTest, FileNameNumberMustBeItsLengthInLettersAndDigits)
{
    const QDate d(2024, 3, 5);
    EXPECT_EQ(ClaimFileName(d, {"12345"}, "0000", 1).refusal.field, "ProviderNum");
    // Six characters long but with a slash. The number becomes part of a path, so the length alone
    // is not enough.
    EXPECT_EQ(ClaimFileName(d, {"12/456"}, "0000", 1).refusal.field, "ProviderNum");
    EXPECT_EQ(ClaimFileName(d, {"123456", "234567"}, "../", 1).refusal.field, "GroupNum");
    // With two different providers the group number is required, so Null is refused; there is no
    // fallback to one of the providers.
    EXPECT_EQ(ClaimFileName(d, {"123456", "234567"}, QVariant(), 1).refusal.field, "GroupNum");
    const Built<QString> refused = ClaimFileName(d, {"12345"}, "0000", 1);
    EXPECT_TRUE(refused.value.isEmpty());
    // The message quotes the refused value after the field name, so a reader sees what has to be
    // corrected.
    EXPECT_TRUE(refused.refusal.problem.startsWith("ProviderNum \"12345\"")) << refused.refusal.problem.toStdString();
}

}  // namespace
