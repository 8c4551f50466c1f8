// The claim's records built straight into the batch's bytes
// (WriteClaimRecords): the same lines, counts, progress and refusals as the
// records built one by one and written with WriteRecord.
#include "tests/submission/claimfile_support.h"

#include <QBuffer>
#include <QDateTime>
#include <algorithm>

namespace {

// The name is more than a label: the tests below look cases up by it, so it must be unique.
struct InPlaceCase {
    const char* name;
    ClaimRow row;
    std::vector<ItemRow> items;
};

ClaimRow fullClaim(const QVariant& acct, const QVariant& payProg)
{
    // claimRow takes texts, so the two values are turned into text for it and then put back as
    // they came. This keeps their type, such as the number 123 or a QByteArray, for the cases that
    // are about the type.
    ClaimRow c = claimRow(acct.toString(), payProg.toString(), "1234567890", "AB", day(1980, 5, 17));
    c.AcctNum = acct;
    c.PayProg = payProg;
    c.FName = "Mary";
    c.LName = "Smith";
    c.Sex = "F";
    c.Province = "ON";
    c.SLI = "HOP";
    return c;
}

// Ten cases that are written, then thirteen that are refused.
// GatheredClaimsAreTheRecordByRecordLines checks both numbers, so a case added here changes them
// there.
std::vector<InPlaceCase> inPlaceCases()
{
    const ItemRow item = itemRow(1, "A007A", money(3370), 1, day(2024, 3, 1), "401");
    std::vector<InPlaceCase> cases;
    const auto add = [&cases](const char* name, ClaimRow row, std::vector<ItemRow> items) {
        cases.push_back({name, std::move(row), std::move(items)});
    };

    // Values that fill their columns to the last character, with items at both ends of the range:
    // 9999.99 and 99 services in the year 9999, then 0.00 and no services in the year 1.
    ClaimRow widths = fullClaim("12345678", "HCP - S");
    widths.HealthNum = "1234567890";
    widths.VersionCode = "ZZ";
    widths.RefDoc = "654321";
    widths.FacilityNum = "3456";
    widths.AdmitDate = day(2024, 2, 29);
    widths.RefLab = "9876";
    widths.SLI = "ABCD";
    widths.ManualReview = true;
    add("every field at its exact width", widths,
        {itemRow(1, "Z999Z", money(999999), 99, day(9999, 12, 31), "V99X"),
         itemRow(2, "A001A", money(0), 0, day(1, 1, 1), "0001")});

    // Each of these texts is longer than its columns, apart from the account, whose surrounding
    // blanks have to go before it is padded.
    ClaimRow cut = fullClaim(" 42 ", "WCB");
    cut.HealthNum = "123456789012";
    cut.VersionCode = "ABC";
    cut.RefDoc = "6543210";
    cut.SLI = "OFFICE";
    add("fields cut to their width", cut, {itemRow(1, "A007AB", money(100), 1, day(2024, 1, 2), "40123")});

    // Twelve characters of health number all fit here, since the HER record gives them twelve
    // columns where the HEH record has ten. The names need accents, a blank and a hyphen taken
    // out, and the sex has blanks around it and a small letter.
    ClaimRow rmb = fullClaim("7", "RMB");
    rmb.HealthNum = "9123456789AB";
    rmb.FName = QStringLiteral("Zo\u00eb Anne");
    rmb.LName = QStringLiteral("C\u00f4t\u00e9-Lef\u00e8bvre");
    rmb.Sex = " m ";
    rmb.Province = "BC";
    add("reciprocal billing with accented names", rmb, {item, item});

    // Same claim, but the names hold no accents, and the Null sex has to leave a blank column.
    ClaimRow plainRmb = rmb;
    plainRmb.FName = "Jo";
    plainRmb.LName = "O'Brien-Smithson";
    plainRmb.Sex = QVariant();
    add("reciprocal billing, plain names cut, no sex", plainRmb, {item});

    // Values that are not as the tables store them go the long way.
    ClaimRow converted = fullClaim(QVariant(123), "HCP - P");
    // Texts for days, a day with a time, numbers for a flag and for a text: all of them still have
    // to be read as the column's value.
    converted.DOB = QStringLiteral("1980-05-17");
    converted.AdmitDate = QDateTime(QDate(2024, 2, 28), QTime(10, 30));
    converted.ManualReview = 1;
    converted.RefLab = QVariant(77);
    add("converted values", converted,
        {itemRow(1, "A007A", QStringLiteral("12.34"), QStringLiteral("2"), QStringLiteral("2024-03-05"), QVariant(401)),
         itemRow(2, "G365A", 8.05, qlonglong(3), QVariant(), QVariant())});

    // Apart from the pay program and the review flag the columns keep their defaults, and the
    // items lack a code, have a blank one or have little else.
    ClaimRow nulls;
    nulls.PayProg = "HCP - P";
    nulls.ManualReview = false;
    add("Null columns, blank and missing codes", nulls,
        {itemRow(1, QVariant(), money(100), 1, day(2024, 1, 1), "1"), itemRow(2, "  ", money(200), 1, QVariant(), "2"),
         itemRow(3, "A1", QVariant(), QVariant(), QVariant(), QVariant())});
    // A claim without a usable code, or without any items, is still among the written cases, not a
    // refusal.
    add("all codes missing", nulls, {itemRow(1, "", money(100), 1, day(2024, 1, 1), "1")});
    add("no items", fullClaim("9", "HCP - P"), {});
    add("direct", fullClaim("10", "Direct"), {item});
    add("third party", fullClaim("11", "Third Party"), {item});

    // Refused: nothing written.
    add("nine-digit account", fullClaim("123456789", "HCP - P"), {item});
    add("letters in the account", fullClaim("12 4", "HCP - P"), {item});
    // The accent is the twelfth character and the column takes ten, so it would be cut off anyway;
    // the text is checked before it is cut, and the claim refused.
    ClaimRow accentCut = fullClaim("1", "HCP - P");
    accentCut.HealthNum = QStringLiteral("12345678901\u00e9");
    add("accent beyond the cut", accentCut, {item});
    // A year of five digits does not fit the eight columns of a date.
    ClaimRow year10000 = fullClaim("1", "HCP - P");
    year10000.DOB = day(10000, 1, 1);
    add("birth year 10000", year10000, {item});
    ClaimRow noDate = fullClaim("1", "HCP - P");
    noDate.AdmitDate = QStringLiteral("not a date");
    add("admission date that is no date", noDate, {item});
    // Accents are taken out of names but not out of a province, which is refused instead.
    ClaimRow badProvince = rmb;
    badProvince.Province = QStringLiteral("Q\u00c9");
    add("accented province", badProvince, {item});
    // The first item is good, which shows that a fault found later leaves none of the claim's
    // earlier lines behind.
    add("fee of 10000.00 on the second item", fullClaim("1", "HCP - P"),
        {item, itemRow(2, "A007A", money(1000000), 1, day(2024, 1, 2), "401")});
    // Item numbers such as 5, 6, 8 and 9 differ from the item's position, so the refusal has to
    // name the ItemID itself.
    add("fee that is no amount", fullClaim("1", "HCP - P"), {itemRow(5, "A007A", "abc", 1, day(2024, 1, 2), "401")});
    add("100 services", fullClaim("1", "HCP - P"), {itemRow(6, "A007A", money(100), 100, day(2024, 1, 2), "401")});
    add("services that are no number", fullClaim("1", "HCP - P"),
        {itemRow(6, "A007A", money(100), "many", day(2024, 1, 2), "401")});
    add("invalid service date", fullClaim("1", "HCP - P"), {itemRow(8, "A007A", money(100), 1, QDate(), "401")});
    add("tab in a diagnostic code", fullClaim("1", "HCP - P"), {itemRow(9, "A007A", money(100), 1, day(2024, 1, 2), "4\t1")});
    // DEL lies just above the printable ASCII characters, as the tab lies below them.
    add("DEL in a service code", fullClaim("1", "HCP - P"),
        {itemRow(9, QString("A00") + QChar(0x7f), money(100), 1, day(2024, 1, 2), "401")});
    return cases;
}

class ClaimFileBatchTest : public ClaimFileTest {
protected:
    // built is the claim to go by and written the one under test. The latter must hold no records
    // of its own, because its lines went straight to the output.
    static void expectSameClaim(const ClaimRecords& built, const ClaimRecords& written, const char* name)
    {
        EXPECT_EQ(written.kind, built.kind) << name;
        EXPECT_EQ(written.H, built.H) << name;
        EXPECT_EQ(written.R, built.R) << name;
        EXPECT_EQ(written.T, built.T) << name;
        EXPECT_EQ(written.total, built.total) << name;
        EXPECT_EQ(written.refusal.field, built.refusal.field) << name;
        EXPECT_EQ(written.refusal.problem, built.refusal.problem) << name;
        EXPECT_EQ(written.refusal.itemID, built.refusal.itemID) << name;
        EXPECT_TRUE(written.records.empty()) << name;
    }
};

TEST_F(ClaimFileBatchTest, GatheredClaimsAreTheRecordByRecordLines)
{
    // Record by record to a device, as before; in place at the end of the
    // batch's bytes, and through WriteClaimRecords to the device itself.
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    ClaimFileOutput byRecord;
    byRecord.iSubmitFileNum = &device;
    QStringList recordCaptions;
    byRecord.showCounter = [&](const QString& caption) { recordCaptions << caption; };

    // Starts with a line already in it, so the final comparison also shows that claims are
    // appended and nothing before them is disturbed.
    QByteArray gathered = "HEB before\r\n";
    ClaimFileOutput inPlace;
    inPlace.pending = &gathered;
    QStringList inPlaceCaptions;
    inPlace.showCounter = [&](const QString& caption) { inPlaceCaptions << caption; };

    QBuffer otherDevice;
    otherDevice.open(QIODevice::WriteOnly);
    ClaimFileOutput toDevice;
    toDevice.iSubmitFileNum = &otherDevice;

    const std::vector<InPlaceCase> cases = inPlaceCases();
    int refused = 0, written = 0;
    // Enough rounds for the count to pass several multiples of 32.
    for (int round = 0; round < 12; ++round) {
        for (const InPlaceCase& c : cases) {
            // The long way round: the records are built first and then written one at a time, and
            // a refused claim must end with the same refusal in all three ways.
            ClaimRecords built = BuildClaimRecords(c.row, c.items);
            for (QByteArray& r : built.records)
                WriteRecord(byRecord, r);
            const ClaimRecords inBytes = WriteClaimRecords(inPlace, c.row, c.items);
            const ClaimRecords onDevice = WriteClaimRecords(toDevice, c.row, c.items);
            expectSameClaim(built, inBytes, c.name);
            expectSameClaim(built, onDevice, c.name);
            // Counted in the first round alone, so that the numbers below are those of the cases
            // and not twelve times as many.
            if (round == 0)
                (built.ok() ? written : refused) += 1;
        }
    }
    // One comparison over all rounds: a line missing, doubled or out of order anywhere shows here.
    EXPECT_EQ(gathered, "HEB before\r\n" + device.data());
    EXPECT_EQ(otherDevice.data(), device.data());
    EXPECT_EQ(inPlace.lRecordCount, byRecord.lRecordCount);
    EXPECT_EQ(toDevice.lRecordCount, byRecord.lRecordCount);
    EXPECT_EQ(inPlaceCaptions, recordCaptions);
    // Two empty lists would also be equal, so this makes sure that the counter was shown at all.
    EXPECT_GE(recordCaptions.size(), 3);
    EXPECT_EQ(refused, 13);
    EXPECT_EQ(written, 10);
}

TEST_F(ClaimFileBatchTest, FieldsAtTheirWidthsAndCutInPlace)
{
    const std::vector<InPlaceCase> cases = inPlaceCases();
    // Writes the named case into empty bytes and splits them at the line ends. An unknown name
    // fails the test and gives an empty list, which the size checks below then stop at before an
    // entry is read.
    const auto lines = [&](const char* name) {
        for (const InPlaceCase& c : cases)
            if (QByteArray(c.name) == name) {
                QByteArray bytes;
                ClaimFileOutput out;
                out.pending = &bytes;
                EXPECT_TRUE(WriteClaimRecords(out, c.row, c.items).ok()) << name;
                return QString::fromLatin1(bytes).split("\r\n");
            }
        ADD_FAILURE() << name;
        return QStringList();
    };

    const QStringList widths = lines("every field at its exact width");
    ASSERT_EQ(widths.size(), 4);   // HEH, two HET and what follows the last line end
    // Columns counted from 0: health number at 3, version 13, birth date 15, account 23, pay
    // program 31, referring doctor 35, facility 41, admission 45, laboratory 53, review flag 57,
    // SLI 58, then 17 blanks up to 79. The other tests cut out their fields by these positions.
    EXPECT_EQ(widths[0].toStdString(),
              "HEH1234567890ZZ1980051712345678HCPS654321345620240229" "9876YABCD" + std::string(17, ' '));
    // Code, two blanks, fee, services, day, diagnosis.
    EXPECT_EQ(widths[1].toStdString(),
              std::string("HETZ999Z  ") + "999999" + "99" + "99991231" + "V99X" + std::string(49, ' '));
    // The smallest values are still padded with zeros to their full width: fee 000000, services
    // 00, day 00010101.
    EXPECT_EQ(widths[2].toStdString(),
              std::string("HETA001A  ") + "000000" + "00" + "00010101" + "0001" + std::string(49, ' '));
    EXPECT_EQ(widths[3], "");

    const QStringList cut = lines("fields cut to their width");
    ASSERT_EQ(cut.size(), 3);
    // Ten of the twelve digits and two of the three version letters remain; nothing spills into
    // the birth date at column 15.
    EXPECT_EQ(cut[0].mid(3, 12), "1234567890AB");
    EXPECT_EQ(cut[0].mid(23, 8), "00000042") << "the account's blanks are trimmed";
    // WCB has no letter of its own after a dash, and the fourth column is filled with P.
    EXPECT_EQ(cut[0].mid(31, 4), "WCBP");
    EXPECT_EQ(cut[0].mid(35, 6), "654321");
    EXPECT_EQ(cut[0].mid(58, 4), "OFFI");
    EXPECT_EQ(cut[1].mid(3, 5), "A007A");
    EXPECT_EQ(cut[1].mid(26, 4), "4012");

    const QStringList rmb = lines("reciprocal billing with accented names");
    // HEH, HER, two HET and the empty text after the last line end.
    ASSERT_EQ(rmb.size(), 5);
    EXPECT_EQ(rmb[0].mid(3, 12), "            ") << "the health number goes on the HER record";
    // Twelve columns of health number, nine of last name, five of first name, one of sex and two
    // of province. Côté-Lefèbvre gives COTELEFEB, Zoë Anne gives ZOEAN, and the sex m is written
    // as 1.
    EXPECT_EQ(rmb[1].toStdString(), "HER9123456789ABCOTELEFEBZOEAN1BC" + std::string(47, ' '));
    const QStringList plain = lines("reciprocal billing, plain names cut, no sex");
    // Apostrophe and hyphen are dropped before the cut, so nine letters remain: OBRIENSMI. JO is
    // padded to five columns and the missing sex is a blank.
    EXPECT_EQ(plain[1].mid(15, 17), QStringLiteral("OBRIENSMI") + "JO   " + " " + "BC");

    const QStringList converted = lines("converted values");
    ASSERT_EQ(converted.size(), 4);
    // The day given as text followed by the account given as the number 123.
    EXPECT_EQ(converted[0].mid(15, 16), "1980051700000123");
    // The time of day is dropped from the admission date, 77 is padded on the right with blanks,
    // and the number 1 reads as a set flag.
    EXPECT_EQ(converted[0].mid(45, 13), QStringLiteral("20240228") + "77  " + "Y");
    // The text 12.34 becomes 001234 in cents and the text 2 becomes 02.
    EXPECT_EQ(converted[1].mid(3, 27), QStringLiteral("A007A  ") + "001234" + "02" + "20240305" + "401 ");
    // A fee held as the floating-point number 8.05 gives 000805, followed by 03 services.
    EXPECT_EQ(converted[2].mid(10, 8), "00080503");
}

TEST_F(ClaimFileBatchTest, ARefusedClaimWritesAndCountsNothingAndSaysWhy)
{
    // A problem of nullptr means that its wording is not compared, just the field. An empty itemID
    // stands for a refusal of the claim itself and not of one of its items.
    const struct {
        const char* name;
        const char* field;
        const char* problem;
        QVariant itemID;
    } expected[] = {
        {"nine-digit account", "AcctNum", "AcctNum \"123456789\" is not an account number of at most 8 digits.", {}},
        {"letters in the account", "AcctNum", "AcctNum \"12 4\" is not an account number of at most 8 digits.", {}},
        {"accent beyond the cut", "HealthNum",
         "HealthNum \"12345678901\u00e9\" holds a character the claim file cannot carry (\"\u00e9\").", {}},
        {"birth year 10000", "DOB", nullptr, {}},
        {"admission date that is no date", "AdmitDate",
         "AdmitDate \"not a date\" is not a date the claim file can carry.", {}},
        {"accented province", "Province", "Province \"Q\u00c9\" holds a character the claim file cannot carry (\"\u00c9\").", {}},
        {"fee of 10000.00 on the second item", "FeeSubm", "FeeSubm 10000.00 does not fit the claim file (0.00 to 9999.99).",
         2},
        {"fee that is no amount", "FeeSubm", "FeeSubm \"abc\" is not an amount.", 5},
        {"100 services", "NumServ", "NumServ 100 does not fit the claim file (0 to 99).", 6},
        {"services that are no number", "NumServ", "NumServ \"many\" is not a number.", 6},
        {"invalid service date", "ServiceDate", "ServiceDate \"\" is not a date the claim file can carry.", 8},
        {"tab in a diagnostic code", "DiagCode", "DiagCode \"4\t1\" holds a character the claim file cannot carry (\"\t\").", 9},
        {"DEL in a service code", "ServiceCode",
         "ServiceCode \"A00\x7f\" holds a character the claim file cannot carry (\"\x7f\").", 9},
    };
    const std::vector<InPlaceCase> cases = inPlaceCases();
    for (const auto& e : expected) {
        // Looked up by name, so the order of the cases does not matter, but a renamed case fails
        // at the assertion below.
        const auto c = std::find_if(cases.begin(), cases.end(), [&](const InPlaceCase& k) { return QByteArray(k.name) == e.name; });
        ASSERT_NE(c, cases.end()) << e.name;
        QByteArray bytes = "before";
        ClaimFileOutput out;
        out.pending = &bytes;
        out.lRecordCount = 31;   // the next record would show the count
        QStringList captions;
        out.showCounter = [&](const QString& caption) { captions << caption; };

        const ClaimRecords cr = WriteClaimRecords(out, c->row, c->items);

        EXPECT_FALSE(cr.ok()) << e.name;
        EXPECT_EQ(cr.refusal.field.toStdString(), e.field) << e.name;
        if (e.problem) {
            EXPECT_EQ(cr.refusal.problem, QString::fromUtf8(e.problem)) << e.name;
        }
        EXPECT_EQ(cr.refusal.itemID, e.itemID) << e.name;
        // The good first item of the 10000.00 case must not be left in the counts or in the total
        // either.
        EXPECT_EQ(cr.H + cr.R + cr.T, 0) << e.name;
        EXPECT_TRUE(cr.total.isZero()) << e.name;
        // The bytes already there stay as they were, with no part of the refused claim behind
        // them.
        EXPECT_EQ(bytes, "before") << e.name;
        EXPECT_EQ(out.lRecordCount, 31) << e.name;
        EXPECT_TRUE(captions.isEmpty()) << e.name;
    }
}

TEST_F(ClaimFileBatchTest, EveryDayOfTheFileYearsIsWrittenAsQDateReckonsIt)
{
    // Every 97th day from 1 January of year 1 to 31 December 9999, the first
    // and last days of every leap February around the century years, and the
    // two days just outside.
    std::vector<QDate> days;
    // From the first to the last day are 3652058 days, so steps of 97 give 37651 dates. The last
    // of them falls 8 days short of 31 December 9999, which is why that day is added below.
    for (qint64 jd = QDate(1, 1, 1).toJulianDay(); jd <= QDate(9999, 12, 31).toJulianDay(); jd += 97)
        days.push_back(QDate::fromJulianDay(jd));
    // Both kinds of century years are here: 400, 1600 and 2000 have a 29 February, while 100,
    // 1700, 1900 and 2100 have none.
    for (int year : {4, 96, 100, 104, 400, 1600, 1700, 1900, 2000, 2024, 2100, 9996})
        for (const QDate& d : {QDate(year, 2, 28), QDate(year, 3, 1), QDate(year, 12, 31), QDate(year, 1, 1)})
            days.push_back(d);
    days.push_back(QDate(2000, 2, 29));
    days.push_back(QDate(9999, 12, 31));
    for (const QDate& d : days) {
        const BuiltRecord het = BuildHET(itemRow(1, "A007A", money(100), 1, QVariant(d), QVariant()));
        // Stops at the first day that fails instead of reporting thousands.
        ASSERT_TRUE(het.ok()) << d.toString(Qt::ISODate).toStdString();
        const QString digits = QString::asprintf("%04d%02d%02d", d.year(), d.month(), d.day());
        // The service date starts at column 18 of the HET record, after three of the record's
        // name, five of code, two blanks, six of fee and two of services.
        ASSERT_EQ(het.value.mid(18, 8).toStdString(), digits.toStdString());
    }
    // QDate has no year 0, so 31 December of year -1 is the day right before 1 January of year 1.
    EXPECT_EQ(BuildHET(itemRow(1, "A007A", money(100), 1, QVariant(QDate(-1, 12, 31)), QVariant())).refusal.field,
              "ServiceDate");
    EXPECT_EQ(BuildHET(itemRow(1, "A007A", money(100), 1, QVariant(QDate(10000, 1, 1)), QVariant())).refusal.field,
              "ServiceDate");
}

TEST_F(ClaimFileBatchTest, AccountNumbersAndShortTextsEachCharacterChecked)
{
    // An account number of four to eight digits is checked and placed four
    // characters at a time from each end, shorter ones one by one; a bad
    // character anywhere refuses the claim.
    const struct {
        // The bad characters stand at the start, in the middle and at the end, for both the long
        // and the short way of checking. Slash and colon are the neighbours of 0 and 9 in ASCII,
        // and U+8031 has the low byte of the digit 1, so a check of the low byte alone would let
        // it pass.
        QString acct;
        const char* placed;   // nullptr: refused
    } accounts[] = {
        {"1", "00000001"},        {"123", "00000123"},       {"1234", "00001234"},
        {"12345", "00012345"},    {"1234567", "01234567"},   {"12345678", "12345678"},
        {"  9876543 ", "09876543"}, {"\t00012345", "00012345"},
        {"a234", nullptr},        {"123a", nullptr},         {"12a45", nullptr},
        {"1234a678", nullptr},    {"1234567a", nullptr},     {"a2345678", nullptr},
        {"12 45", nullptr},       {"12/4", nullptr},         {"12:4", nullptr},
        {QString::fromUtf16(u"\uff11\uff12\uff13\uff14"), nullptr},   // full-width digits
        {QString::fromUtf16(u"123\u8031"), nullptr},
        {"123456789", nullptr},
    };
    for (const auto& a : accounts) {
        const ClaimRow claim = fullClaim(a.acct, "HCP - P");
        QByteArray bytes;
        ClaimFileOutput out;
        out.pending = &bytes;
        const ClaimRecords cr = WriteClaimRecords(out, claim, {itemRow(1, "A007A", money(100), 1, day(2024, 3, 1), "401")});
        // The record built on its own must accept, refuse and place the account in the same way as
        // the whole claim.
        const BuiltRecord heh = BuildHEH(claim);
        if (!a.placed) {
            EXPECT_EQ(cr.refusal.field, "AcctNum") << a.acct.toStdString();
            EXPECT_EQ(cr.refusal.problem,
                      "AcctNum \"" + a.acct + "\" is not an account number of at most 8 digits.") << a.acct.toStdString();
            EXPECT_TRUE(bytes.isEmpty()) << a.acct.toStdString();
            EXPECT_EQ(heh.refusal.field, "AcctNum") << a.acct.toStdString();
            continue;
        }
        ASSERT_TRUE(cr.ok()) << a.acct.toStdString();
        EXPECT_EQ(bytes.mid(23, 8).toStdString(), a.placed) << a.acct.toStdString();
        // A record is 79 characters long, so the line end is left out of the comparison.
        EXPECT_EQ(bytes.left(79), heh.value) << a.acct.toStdString();
    }

    // One to three characters in a wider field: each one checked, blanks after.
    const struct {
        // Column 58 onwards takes the text. It goes in unpadded, so the blanks after it have to
        // come from the writer, and an empty text gives four of them.
        QString text;
        const char* placed;   // the four columns of the SLI; nullptr: refused
    } texts[] = {
        {"O", "O   "}, {"OF", "OF  "}, {"OFF", "OFF "}, {"\tFF", nullptr}, {"O\tF", nullptr}, {"OF\t", nullptr},
        {QString::fromUtf16(u"O\u00e9F"), nullptr}, {"", "    "},
    };
    for (const auto& t : texts) {
        ClaimRow claim = fullClaim("42", "HCP - P");
        claim.SLI = t.text;
        QByteArray bytes;
        ClaimFileOutput out;
        out.pending = &bytes;
        const ClaimRecords cr = WriteClaimRecords(out, claim, {itemRow(1, "A007A", money(100), 1, day(2024, 3, 1), "401")});
        if (!t.placed) {
            EXPECT_EQ(cr.refusal.field, "SLI") << t.text.toStdString();
            EXPECT_TRUE(bytes.isEmpty()) << t.text.toStdString();
            continue;
        }
        ASSERT_TRUE(cr.ok()) << t.text.toStdString();
        EXPECT_EQ(bytes.mid(58, 4).toStdString(), t.placed) << t.text.toStdString();
    }

    // A pay program or account number held as bytes reads as its text.
    for (const char* payProg : {"RMB", "HCP - S", "WCB", "Direct"}) {
        // Account and pay program go in once as text and once as a QByteArray. Equal bytes alone
        // would not show a pay program taken for another kind, so kind and R are compared as well.
        QByteArray asText, asBytes;
        ClaimFileOutput textOut, bytesOut;
        textOut.pending = &asText;
        bytesOut.pending = &asBytes;
        const std::vector<ItemRow> items{itemRow(1, "A007A", money(100), 1, day(2024, 3, 1), "401")};
        const ClaimRecords fromText = WriteClaimRecords(textOut, fullClaim("1234567", QString::fromLatin1(payProg)), items);
        const ClaimRecords fromBytes =
            WriteClaimRecords(bytesOut, fullClaim(QByteArray("1234567"), QByteArray(payProg)), items);
        EXPECT_EQ(asBytes, asText) << payProg;
        EXPECT_EQ(fromBytes.kind, fromText.kind) << payProg;
        EXPECT_EQ(fromBytes.R, fromText.R) << payProg;
    }
}


TEST_F(ClaimFileBatchTest, CommonColumnsGiveWhatTheLongWayGives)
{
    // Claims of stored texts, days, amounts, counts and flags, mostly as the
    // tables hold them, some a little off (lengths around every width, bad
    // characters first, in the middle, last and beyond the cut, characters
    // whose low byte is a letter, days out of range, amounts and counts at
    // their limits). Each is written twice: as it is, and with ManualReview
    // as a number instead of a flag, which reads the same but takes the long
    // way for the whole claim.
    quint32 seed = 12345;
    // A small generator with a fixed seed, so a failing claim turns up again under the same number
    // on the next run of the same program. The multiplication wraps at 32 bits by design, and the
    // lowest eight bits, which repeat soonest in such a generator, are shifted away.
    const auto next = [&seed](quint32 below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    // 0x141, 0x130 and 0x2020 end in the bytes of A, 0 and a blank. 0x1f and 0x7f lie just outside
    // the printable ASCII characters, the tilde and the blank just inside.
    const char16_t odd[] = {u'\t', 0x7f, 0x1f, 0xe9, 0x141, 0x130, 0x2020, u'~', u' ', u'!', u'/', u':', u'@'};
    quint32 oddOneIn = 0;   // 0: no odd character in the claim
    // Null one time in eight, otherwise 0 to longest characters drawn from letters. When oddOneIn
    // is set, one character in that many comes from the odd ones instead.
    const auto someText = [&](int longest, const char16_t* letters) {
        if (next(8) == 0)
            return QVariant();
        QString t;
        const int n = int(next(quint32(longest + 1)));
        for (int i = 0; i < n; ++i)
            t += QChar(oddOneIn && next(oddOneIn) == 0 ? odd[next(std::size(odd))] : letters[next(quint32(std::char_traits<char16_t>::length(letters)))]);
        return QVariant(t);
    };
    const char16_t* upper = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -'";
    const char16_t* digits = u"0123456789";
    // Letters of both cases and the characters beside them.
    const char16_t* nameLetters = u"AaMmZz@[`{ -'0";
    // Half of the draws are Null, invalid or at the edge of the years that fit; the others fall
    // within 60000 days of 1900, which reaches into 2064.
    const auto someDay = [&]() {
        switch (next(12)) {
        case 0: return QVariant();
        case 1: return QVariant(QDate());
        case 2: return QVariant(QDate(10000, 1, 1));
        case 3: return QVariant(QDate(1, 1, 1));
        case 4: return QVariant(QDate(9999, 12, 31));
        case 5: return QVariant(QDate(-1, 12, 31));
        default: return QVariant(QDate::fromJulianDay(QDate(1900, 1, 1).toJulianDay() + next(60000)));
        }
    };
    // Raw amounts count hundredths of a cent: 100000000 is 10000.00, the first amount too large,
    // and 99999999 is 9999.9999. The usual draw is a multiple of 100, that is whole cents up to
    // 9999.99.
    const auto someFee = [&]() {
        switch (next(10)) {
        case 0: return QVariant();
        case 1: return QVariant::fromValue(Currency::fromRaw(-1));
        case 2: return QVariant::fromValue(Currency::fromRaw(100000000));
        case 3: return QVariant::fromValue(Currency::fromRaw(99999999));
        case 4: return QVariant::fromValue(Currency::fromRaw(12345 + 1));   // a fraction of a cent
        default: return QVariant::fromValue(Currency::fromRaw(qint64(next(1000000)) * 100));
        }
    };
    // 99 is the largest count that fits and 100 the first that does not; -1 lies just below the
    // range.
    const auto someCount = [&]() {
        const int counts[] = {-1, 0, 1, 2, 9, 10, 99, 100, 1000};
        return next(9) == 0 ? QVariant() : QVariant(counts[next(std::size(counts))]);
    };
    // Besides the usual names there are near misses, with a blank too many, a letter missing or no
    // plan letter, to show that both ways tell them apart alike.
    const char* payPrograms[] = {"HCP - P", "HCP - S", "HCP - P", "WCB", "RMB", "HCP", "HCP -", "RMB ", "HC", "HCPX", "WCB - P"};
    const char* sexes[] = {"M", "F", "m", " f ", "X", ""};

    QByteArray asStored, theLongWay;
    ClaimFileOutput storedOut, longOut;
    storedOut.pending = &asStored;
    longOut.pending = &theLongWay;
    int written = 0, refused = 0;
    for (int k = 0; k < 3000; ++k) {
        // Two claims in three have no odd characters; in the third, about one character in eight
        // is odd. More would leave too few claims that are accepted.
        oddOneIn = next(3) ? 0 : 8;
        ClaimRow c;
        // Up to nine characters, one more than an account may have, and digits in five draws out
        // of six.
        c.AcctNum = someText(9, next(6) ? digits : upper);
        const char* oddAccounts[] = {"1:", ":", "/9", "9/", "12:", " 1", "1 "};
        if (next(20) == 0)
            c.AcctNum = QString::fromLatin1(oddAccounts[next(std::size(oddAccounts))]);
        c.PayProg = QString::fromLatin1(payPrograms[next(std::size(payPrograms))]);
        if (next(30) == 0)
            c.PayProg = someText(14, upper);
        c.HealthNum = someText(13, next(3) ? digits : upper);
        c.VersionCode = someText(5, upper);
        c.DOB = next(4) ? someDay() : QVariant();
        c.FName = next(4) ? someText(8, nameLetters) : QVariant(QStringLiteral("-"));
        // A name whose nine columns are already full before the hyphen is reached.
        c.LName = next(3) ? someText(14, nameLetters) : QVariant(QStringLiteral("Mazmazmaz-Mazma"));
        c.Sex = next(6) ? QVariant(QString::fromLatin1(sexes[next(std::size(sexes))])) : QVariant();
        c.Province = someText(3, upper);
        c.RefDoc = someText(7, digits);
        c.FacilityNum = someText(5, digits);
        c.AdmitDate = next(3) ? QVariant() : someDay();
        c.RefLab = someText(5, upper);
        c.SLI = someText(5, upper);
        // 0 gives a cleared flag, 1 a set one and 2 a Null.
        const int review = int(next(3));
        c.ManualReview = review == 2 ? QVariant() : QVariant(review == 1);
        std::vector<ItemRow> items;
        for (int i = int(next(5)); i > 0; --i) {
            const QVariant codes[] = {QStringLiteral("A007A"), QStringLiteral("G365A"), QStringLiteral(" "),
                                      QStringLiteral("  "), QStringLiteral(" A07"), QString(), someText(6, upper)};
            // Three times in eight one of the two ordinary codes is taken, otherwise any of the
            // seven, blank and empty ones included.
            const QVariant code = codes[next(8) < 3 ? next(2) : next(std::size(codes))];
            items.push_back(itemRow(k * 10 + i, code, someFee(), someCount(), next(4) ? day(2024, 3, 1 + i) : someDay(),
                                    someText(5, upper)));
        }
        ClaimRow longWay = c;
        // 0 and 1 mean the same as the flag, and a Null becomes 0, so the lines must not change.
        // Just the type differs, which sends the claim the long way.
        longWay.ManualReview = c.ManualReview.isNull() ? QVariant(0) : QVariant(c.ManualReview.toBool() ? 1 : 0);

        const ClaimRecords a = WriteClaimRecords(storedOut, c, items);
        const ClaimRecords b = WriteClaimRecords(longOut, longWay, items);
        const std::string name = "claim " + std::to_string(k);
        // The long way is the one to go by, so it takes the place of the built claim.
        expectSameClaim(b, a, name.c_str());
        // Both buffers keep growing over all claims, so after a first difference the later
        // comparisons would fail too; the ASSERT stops at the claim that caused it.
        ASSERT_EQ(asStored, theLongWay) << name;
        (a.ok() ? written : refused) += 1;
    }
    EXPECT_EQ(storedOut.lRecordCount, longOut.lRecordCount);
    // Both kinds of claim are well represented.
    EXPECT_GT(written, 300);
    // If nearly all claims were refused, or none were, the equal buffers above would prove little.
    EXPECT_GT(refused, 300);
}
}  // namespace

namespace {
// A reciprocal billing claim of columns as the tables store them.
ClaimRow storedRmbClaim()
{
    // The review flag has to be a real bool here: a number would send the claim the long way, and
    // the test below would compare that way with itself.
    ClaimRow c = fullClaim(QStringLiteral("1234"), QStringLiteral("RMB"));
    c.Province = QStringLiteral("BC");
    c.RefDoc = QStringLiteral("123456");
    c.FacilityNum = QStringLiteral("1234");
    c.AdmitDate = day(2024, 1, 2);
    c.RefLab = QStringLiteral("9999");
    c.ManualReview = false;
    return c;
}
}  // namespace

TEST_F(ClaimFileBatchTest, NamesNullOfATypeGiveWhatTheLongWayGives)
{
    const std::vector<ItemRow> items{itemRow(1, "A007A", money(3370), 1, day(2024, 3, 1), "401")};
    // A QVariant can be Null and still carry a type, as a text, a flag or a number; the quick way
    // must treat these like the Null without a type.
    const QVariant nulls[] = {QVariant(), QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<bool>()),
                              QVariant(QMetaType::fromType<int>())};
    // A pointer to the member lets the same checks run for the first name and then for the last
    // name.
    for (QVariant ClaimRow::*name : {&ClaimRow::FName, &ClaimRow::LName}) {
        for (const QVariant& null : nulls) {
            ClaimRow c = storedRmbClaim();
            c.*name = null;
            // A count where the table keeps a flag sends the claim the long way.
            ClaimRow longWay = c;
            longWay.ManualReview = 0;
            QByteArray asStored, theLongWay;
            ClaimFileOutput storedOut, longOut;
            storedOut.pending = &asStored;
            longOut.pending = &theLongWay;
            const ClaimRecords a = WriteClaimRecords(storedOut, c, items);
            const ClaimRecords b = WriteClaimRecords(longOut, longWay, items);
            // The name of an invalid type is a null pointer, which must not be added to a
            // std::string; "untyped" takes its place.
            const std::string what = std::string(name == &ClaimRow::FName ? "FName" : "LName") + " " +
                                     (null.metaType().name() ? null.metaType().name() : "untyped");
            // A missing name is no reason to refuse the claim. Without this check two equal
            // refusals, with no bytes written, would pass the comparisons below.
            EXPECT_TRUE(a.ok()) << what;
            EXPECT_EQ(a.R, b.R) << what;
            EXPECT_EQ(asStored.toStdString(), theLongWay.toStdString()) << what;
        }
    }
}
