// The HL7 interface's rules without files or sockets: the identifiers of a
// message, the units of the service's stream, the claim type and batch of a
// completed claim, which claims may be reopened, the completion fee and the
// process-list match.
#include "exchange/HL7Rules.h"
#include "platform/ProcessList.h"

#include <gtest/gtest.h>

// Identifier and time are joined, characters 10 to 25 dropped and the rest written as hexadecimal
// codes. In the worked example the 32 joined characters keep "123420240" and "4:35:20", 16
// characters or 32 digits. A code is not padded: a tab adds the single digit 9, so "1" and a tab
// give 319.
TEST(HL7Identifiers, ControlIdentifierSkipsTheTenthToTheTwentyFifthCharacter)
{
    struct Case {
        const char* name;
        QString id, time, expected;
    };
    const Case cases[] = {
        {"the worked example", "1234", "20240315000000.0000-14:35:20", "313233343230323430343A33353A3230"},
        {"nine characters, two digits each", "12345", "6789", "313233343536373839"},
        {"a code below 16 has no leading zero", "1", "\t", "319"},
        {"an accented letter by its code page", "5", QString::fromUtf8("\xC3\xA9"), "35E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MakeHL7ControlID(c.id, c.time), c.expected);
    }
    // Fifty digits or more are cut to 49: 25 characters kept give 50, 24 give 48.
    const QString time = QStringLiteral("20240315000000.0000-14:35:20");
    // The joined text has 32 + 9 = 41 characters, of which 25 are kept; their 50 digits are cut by
    // one, which leaves half of the last code. One character less keeps 24 and gives 48 digits,
    // below the limit and uncut.
    const QString cut = MakeHL7ControlID(QStringLiteral("1234"), time + QStringLiteral(".12345678"));
    EXPECT_EQ(cut.size(), 49);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("313233343230323430343A33353A3230")));
    EXPECT_EQ(MakeHL7ControlID(QStringLiteral("1234"), time + QStringLiteral(".1234567")).size(), 48);
    EXPECT_EQ(MakeHL7ControlID(QStringLiteral("1234"), time + QStringLiteral(".12345678901234567890")).size(), 49);
}

TEST(HL7Identifiers, OutsideIdentifierAndThe777Rule)
{
    struct Case {
        const char* hl7PatID;
        const char* expected;
    };
    // Both marks are needed. When either is missing the result is the patient number followed by
    // KX, and text outside the marks is ignored. Marks with nothing between them count as found
    // and give an empty identifier, not the fallback.
    const Case cases[] = {
        {"[->AB12<-]", "AB12"},  {"", "1234KX"},          {"LAB [->Q-9<-] x", "Q-9"},
        {"[->AB12", "1234KX"},   {"AB12<-]", "1234KX"},   {"[-><-]", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutsidePatientID(QString::fromUtf8(c.hl7PatID), QStringLiteral("1234")),
                  QString::fromUtf8(c.expected))
            << c.hl7PatID;

    struct Number {
        double in, out;
    };
    // A number that begins with 777 loses those digits, and at most eight of the digits behind
    // them are kept: 7771234567890 gives 12345678. Leading zeros vanish, so 7770001 gives 1. In
    // 17771 the digits do not stand at the front and the number stays.
    const Number numbers[] = {{77712345, 12345}, {1234, 1234}, {7771234567890, 12345678}, {17771, 17771},
                              {7770001, 1}};
    for (const Number& n : numbers)
        EXPECT_EQ(Apply777Rule(n.in), n.out) << PatientIDText(n.in).toStdString();
    EXPECT_EQ(PatientIDText(1234), "1234");
    // The number does not fit 32 bits, hence the double; its text must still show all the digits
    // and no exponent.
    EXPECT_EQ(PatientIDText(7771234567890), "7771234567890");
}

TEST(HL7Stream, EachArrivalIsJudgedWhole)
{
    const QByteArray keepAlive(1, char(254));
    const QByteArray answer(1, char(255));
    struct Case {
        const char* name;
        QByteArray bytes;
        HL7Arrival arrival;
    };
    // A single byte is a unit only as 254 or 255. A longer arrival is a notice when its last but
    // one byte is "$", whatever the last byte is. Two units in one arrival, or a part of one, give
    // Close, because nothing is held over to be joined with the next arrival: "ABC$" is refused
    // although one more byte would complete it.
    const Case cases[] = {
        {"a keep-alive", keepAlive, HL7Arrival::KeepAlive},
        {"an answer", answer, HL7Arrival::Answer},
        {"a notice with its last character", "ABC$\n", HL7Arrival::Notice},
        {"the character after the $ may be anything", QByteArray("Q$") + char(254), HL7Arrival::Notice},
        {"a notice of a $ and one character", "$x", HL7Arrival::Notice},
        {"two keep-alives in one arrival", keepAlive + keepAlive, HL7Arrival::Close},
        {"a notice still without its last character", "ABC$", HL7Arrival::Close},
        {"half a notice", "ABC", HL7Arrival::Close},
        {"a notice and a keep-alive", "AB$x" + keepAlive, HL7Arrival::Close},
        {"a single other character", "X", HL7Arrival::Close},
        {"a $ alone", "$", HL7Arrival::Close},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyHL7Arrival(c.bytes), c.arrival) << c.name;
}

TEST(HL7Completion, ClaimTypeAndBatchOfAPendingClaim)
{
    struct Case {
        const char* name;
        const char* payProg;
        const char* achcp;
        const char* acdirect;
        QString batch;
        // No value means that the claim's own type is left as it is; a value replaces it.
        std::optional<QString> type;
    };
    const QString pending = QStringLiteral("000000000000");
    // Types and office words are compared without regard to case or blanks, so "Pl an" equals
    // PLAN. The word [empty] in a setting stands for an empty type, and when both settings hold it
    // the direct one wins. What matches nothing becomes a third party, except an empty type, which
    // is direct.
    const Case cases[] = {
        {"the plan's secondary type is kept", "HCP - S", "", "", pending, std::nullopt},
        {"WCB is kept", "wcb", "", "", pending, std::nullopt},
        {"the office's plan word", "PLAN", "plan", "", pending, QStringLiteral("HCP - P")},
        {"the plan word without its blanks", "Pl an", "PLAN", "", pending, QStringLiteral("HCP - P")},
        {"[empty] makes an empty type the plan's", "", "[empty]", "cash", pending, QStringLiteral("HCP - P")},
        {"[empty] for direct wins over the plan's", "", "[empty]", "[EMPTY]", "Direct", QStringLiteral("Direct")},
        {"no settings: an empty type is direct", "", "", "", "Direct", QStringLiteral("Direct")},
        {"Direct", "direct", "", "", "Direct", QStringLiteral("Direct")},
        {"the office's direct word", "cash", "", "Cash", "Direct", QStringLiteral("Direct")},
        {"anything else is a third party", "Acme Health", "", "", "thirdparty", QStringLiteral("Third Party")},
        {"an empty type with only ACHCP set stays direct", "", "plan", "", "Direct", QStringLiteral("Direct")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClaimBatchDecision d = DecideClaimBatch(QString::fromUtf8(c.payProg), QString::fromUtf8(c.achcp),
                                                      QString::fromUtf8(c.acdirect));
        EXPECT_EQ(d.batchID, c.batch);
        EXPECT_EQ(d.payProg, c.type);
    }
}

TEST(HL7Completion, OnlyClaimsStillOpenToCompletionAreReopened)
{
    struct Case {
        long claimID;
        const char* batch;
        bool reopened;
    };
    // The batch must equal one of three texts exactly: "Direct" with blanks around it is refused,
    // and so are a numbered batch and an empty one. The claim number counts too: 70000123 is
    // refused even in the pending batch, while 7000012 and 80000123 pass.
    const Case cases[] = {
        {1234, "000000000000", true},  {1234, "Direct", true},          {1234, "thirdparty", true},
        {1234, " Direct     ", false}, {1234, "000000000123", false},   {1234, "", false},
        {70000123, "000000000000", false}, {7000012, "000000000000", true}, {80000123, "Direct", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MayReopenHL7Claim(c.claimID, QString::fromUtf8(c.batch)), c.reopened)
            << c.claimID << " " << c.batch;
}

TEST(HL7Completion, FeeByTheCodesLastLetterAndTheTypeList)
{
    // Letter A takes the general fee and falls back to the specialist's, so this row gives 33.70
    // and the next one 20.00. Letter C does the same with the two anaesthesia fees, 8.25 here and
    // 9.00 there. Another letter, or no row at all, gives zero.
    FeeRow row;
    row.feeGeneral = Currency();
    row.feeSpecialist = Currency::parse(QStringLiteral("33.70"));
    row.feeAssistant = Currency::parse(QStringLiteral("12.00"));
    row.feeAna = Currency();
    row.feeNonAna = Currency::parse(QStringLiteral("8.25"));
    FeeRow general = row;
    general.feeGeneral = Currency::parse(QStringLiteral("20.00"));
    general.feeAna = Currency::parse(QStringLiteral("9.00"));
    struct Case {
        QChar suffix;
        std::optional<FeeRow> row;
        const char* fee;
    };
    const Case cases[] = {
        {'A', row, "33.7"}, {'A', general, "20"}, {'B', row, "12"}, {'C', row, "8.25"},
        {'C', general, "9"}, {'Z', row, "0"},     {'A', std::nullopt, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompletionFee(c.suffix, c.row).toString(), QString::fromLatin1(c.fee)) << c.suffix.toLatin1();

    EXPECT_TRUE(PayProgInList(QStringLiteral("Direct"), QStringLiteral("Direct,Third Party")));
    EXPECT_FALSE(PayProgInList(QStringLiteral("HCP - P"), QStringLiteral("Direct,Third Party")));
    // An empty type counts as found in a list that holds something, but not in an empty list.
    EXPECT_TRUE(PayProgInList(QString(), QStringLiteral("Direct")));
    EXPECT_FALSE(PayProgInList(QString(), QString()));
}

TEST(HL7Completion, TheServiceProcessByTheBaseNameOfItsExecutableOrFirstArgument)
{
    struct Case {
        const char* name;
        ProcessEntry process;
        bool matches;
    };
    // Each entry has the executable's path and then the first argument, and either may match. Only
    // the part behind the last slash or backslash is compared, without regard to case and with or
    // without .exe. A longer name or a folder of that name is therefore no match, and a program
    // started through Wine is found by its argument.
    const Case cases[] = {
        {"its executable", {"/opt/hl7/CorvantileService", "CorvantileService"}, true},
        {"in another case with .exe", {"/opt/hl7/corvantileservice.EXE", ""}, true},
        {"a Windows path as first argument", {"/usr/bin/wine64", "C:\\Program Files\\CorvantileService.exe"}, true},
        {"a longer name than the kernel keeps", {"", "/srv/CorvantileService"}, true},
        {"another program", {"/usr/bin/CorvantileServiceMonitor", "CorvantileServiceMonitor"}, false},
        {"a folder of that name", {"/opt/CorvantileService/run", "run"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcessRunsImage(c.process, QStringLiteral("CorvantileService.exe")), c.matches) << c.name;
}
