// Remittance advice records: fields and encodings of both layouts, what each
// record puts into the viewer, and the checks that name a bad record.
#include "tests/reconciliation/ReconcileFixture.h"

#include "core/Conversions.h"
#include "reconciliation/MinistryFile.h"
#include "reconciliation/ReceiveHelpers.h"
#include "reconciliation/RemittanceAdvice.h"
#include "tests/support/HxGenerator.h"

#include <thread>

namespace {

// One provider, two claims of three items, agent and address, amounts
// brought forward, two transactions and two message pages.
RaGenerator sampleFile(bool current)
{
    // The generator keeps the amount payable of the HR1 in step with the records added after it:
    // hr1() gets no amount here, yet the tests read $441.75 from it. Changing an amount below
    // therefore changes that total too.
    RaGenerator g(current);
    g.hr1().hr2(QStringLiteral("ONTARIO BILLING AGENCY"), QStringLiteral("12 MAIN ST"))
        .hr3(QStringLiteral("SUITE 4"), QStringLiteral("TORONTO ON"));
    RaGenClaim c1;
    g.hr4(c1).hr5(RaGenItem{QDate(2024, 1, 2), 1, QStringLiteral("A007A"), 3370, 3370, {}})
        .hr5(RaGenItem{QDate(2024, 1, 2), 2, QStringLiteral("G365A"), 3370, 3000, QStringLiteral("AD")});
    RaGenClaim c2;
    c2.claimNum = QStringLiteral("AB123456790");
    c2.acctNum = QStringLiteral("00001235");
    c2.specialty = QStringLiteral("05");
    c2.lastName = QStringLiteral("O'BRIEN");
    c2.firstName = QStringLiteral("MARY");
    g.hr4(c2).hr5(RaGenItem{QDate(2023, 12, 30), 1, QStringLiteral("A007A"), 3370, 0, QStringLiteral("55")});
    // The four amounts have fixed places, and the second one becomes the "Advances" row. The three
    // zeros give no row at all, so the accounting grid holds three rows: this one and the two
    // transactions.
    g.hr6({0, -12345, 0, 0});
    g.hr7(QStringLiteral("10"), QStringLiteral("C"), QDate(2024, 1, 10), 50000, QStringLiteral("ADVANCE FOR JANUARY"));
    // A transaction with an unlisted type, no date and no text, to bring out the fallbacks
    // "Unknown (60)", "(n/a)" and "(no description)".
    g.hr7(QStringLiteral("60"), QString(), QDate(), 150, QString());
    g.hr8(QStringLiteral("MESSAGE ONE--RULE"));
    // A line holding just an asterisk ends the message page and is not itself shown.
    g.hr8(QStringLiteral("*"));
    g.hr8(QStringLiteral("PAGE TWO - TEXT"));
    return g;
}

}  // namespace

// Adds a read-only way in to the shared fixture. Tests that call read() look at the model and the
// message boxes; those that call load() directly also check what happened to the stored claims.
class RecordsTest : public ReconcileTest {
protected:
    // Reads without touching the database.
    std::unique_ptr<RemittanceAdvice> read(const QByteArray& content, const QString& name = QStringLiteral("PS1234.001"))
    {
        // With true as the second argument a sound file ends as NotReconciled, while the plain
        // load() calls further down end as Applied. A test that expects claims to be marked must
        // not go through here.
        LoadDataResult r = load(writeRa(name, content), true);
        // EXPECT and not ASSERT: the fatal macros of gtest return without a value, which does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(r.remittance);
        return std::move(r.remittance);
    }
};

TEST_F(RecordsTest, BothLayoutsOfTheSameClaimsGiveOneModel)
{
    const auto current = read(sampleFile(true).file());
    const auto older = read(sampleFile(false).file());
    // Since the two dumps must be equal, the field checks that follow are made on one model and
    // hold for whatever dump writes of the other.
    EXPECT_EQ(dump(*current), dump(*older));
    EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join(QLatin1Char('\n')).toStdString();

    const RemittanceAdvice& ra = *current;
    EXPECT_EQ(ra.sGroupNum, QStringLiteral("1234"));
    EXPECT_EQ(ra.txtHCP, QStringLiteral("123456"));
    EXPECT_EQ(ra.txtPaymentDate, QStringLiteral("2024-01-15"));
    EXPECT_EQ(ra.txtPayeeName, QStringLiteral("Dr. J. A. Smith"));
    EXPECT_EQ(ra.txtTotalAmtPayable, QStringLiteral("$441.75"));  // 63.70 paid, 123.45 brought forward, 501.50 transacted
    EXPECT_EQ(ra.txtChequeNumber, QStringLiteral("00012345"));
    // The agency name keeps the padding of its field: 22 characters of text and 8 blanks make 30.
    // The address lines below are trimmed and joined with CR LF.
    EXPECT_EQ(ra.txtBillAgent, QStringLiteral("ONTARIO BILLING AGENCY").leftJustified(30));
    EXPECT_EQ(ra.txtAddress, QStringLiteral("12 MAIN ST\r\nSUITE 4\r\nTORONTO ON"));

    // Items of both claims stand in one flat list in file order, so items[2] is the first item of
    // the second claim.
    ASSERT_EQ(ra.items.size(), 3u);
    EXPECT_EQ(ra.items[1].sNumServ, QStringLiteral("2"));
    EXPECT_EQ(ra.items[2].ServiceDateText(), QStringLiteral("2023/12/30"));
    // The key joins provider number and specialty, which is why one provider gives two keys here:
    // 123456-00 for the first claim and 123456-05 for the second.
    EXPECT_EQ(ra.claims[1].sProviderKey, QStringLiteral("123456-05"));
    EXPECT_EQ(ra.claims[1].sLName, QStringLiteral("O'Brien"));

    // The first item is paid in full and the third is paid nothing but explained as 55; both are
    // listed as accepted. The second, paid 30.00 of 33.70 with code AD, is the rejected one.
    ASSERT_EQ(ra.accepted.size(), 2u);
    EXPECT_EQ(ClaimsAcceptedRow(ra, ra.accepted[0]),
              QStringLiteral("AB123456789\t1\t00001234\t1234567890 AB\tHCP\t2024-01-02\t$33.70\t\tDoe\tJohn"));
    // The amount in an accepted row is the submitted one: this item was paid 0.00 and still shows
    // $33.70. The total checked below adds paid amounts instead.
    EXPECT_EQ(ClaimsAcceptedRow(ra, ra.accepted[1]),
              QStringLiteral("AB123456790\t1\t00001235\t1234567890 AB\tHCP\t2023-12-30\t$33.70\t55\tO'Brien\tMary"));
    ASSERT_EQ(ra.rejected.size(), 1u);
    EXPECT_EQ(ClaimsRejectedRow(ra, ra.rejected[0]),
              QStringLiteral("AB123456789\t1\t00001234\t1234567890 AB\tHCP\t2024-01-02\t$33.70\t$30.00\tAD\tDoe\tJohn"));
    EXPECT_EQ(ra.txtTotalAcc2(), QStringLiteral("$33.70"));  // 33.70 + 0.00
    // The rejected total adds what was submitted, 33.70. What was paid on those items all the
    // same, 30.00, is kept apart in cRejectedPaid.
    EXPECT_EQ(ra.txtTotalRej2(), QStringLiteral("$33.70"));
    EXPECT_EQ(ra.lAcceptedCount, 2);
    EXPECT_EQ(ra.cRejectedPaid, C(3000));
    // Subtotals take in accepted and rejected items alike: 33.70 + 33.70 billed, 33.70 + 30.00
    // paid.
    EXPECT_EQ(ra.claims[0].iSubItems, 2);
    EXPECT_EQ(ra.claims[0].cSubBilled, C(6740));
    EXPECT_EQ(ra.claims[0].cSubPaid, C(6370));

    ASSERT_EQ(ra.gridAT.size(), 3u);
    // Negative amounts are shown in brackets, and an amount brought forward has no date of its
    // own, hence "(n/a)".
    EXPECT_EQ(ra.gridAT[0], (QStringList{"Advances", "(n/a)", "($123.45)", "Amount Brought Forward"}));
    EXPECT_EQ(ra.gridAT[1], (QStringList{"Advance (C)", "2024/01/10", "$500.00", "Advance For January"}));
    EXPECT_EQ(ra.gridAT[2], (QStringList{"Unknown (60)", "(n/a)", "$1.50", "(no description)"}));

    ASSERT_EQ(ra.messagePages.size(), 2);
    // A run of hyphens is turned into soft hyphens, one for one, while the single hyphen on the
    // second page stays as it is. Each message line ends with CR LF, the last one of a page
    // included.
    EXPECT_EQ(ra.messagePages[0], QStringLiteral("MESSAGE ONE\u00ad\u00adRULE\r\n"));
    EXPECT_EQ(ra.messagePages[1], QStringLiteral("PAGE TWO - TEXT\r\n"));

    // Statistics: rows by code, columns by provider key, in first-seen order.
    EXPECT_EQ(ra.stats.ServiceCodes(), (QStringList{"A007A", "G365A"}));
    EXPECT_EQ(ra.stats.Providers(), (QStringList{"123456-00", "123456-05"}));
    // CellAt takes the row first and the column second: row 0 is A007A, column 0 is 123456-00.
    EXPECT_EQ(ra.stats.CellAt(0, 0).paid, 1);
    EXPECT_EQ(ra.stats.CellAt(1, 0).rejected, 1);
    EXPECT_EQ(ra.stats.CellAt(0, 1).rejected, 1);  // 0.00 paid on 33.70, explained as 55
    // G365A was not billed under specialty 05, so the cell exists in the grid but nothing was
    // counted in it.
    EXPECT_FALSE(ra.stats.CellAt(1, 1).counted());
}

// The expected text comes from ProperCaseName itself, so the test holds the reader to that rule
// without spelling out the result for each name. The last literal is split after \xdf because E is
// a hex digit and would otherwise be taken into the escape.
TEST_F(RecordsTest, ClaimNamesAreCasedAsEverywhereElseAndRecurringOnesStayApart)
{
    // Names as the claim header holds them, against the program's one casing
    // rule; Latin-1 letters too. Each name comes twice, the second time
    // after others, and the two fields of a header are cased apart.
    const QStringList lastNames{QStringLiteral("O'BRIEN-SMITH"), QStringLiteral("D'ARCY"),   QStringLiteral("DON'T"),
                                QStringLiteral("'OHARA"),        QStringLiteral("MC DONALD"), QStringLiteral("VAN DER BERG"),
                                QStringLiteral("X2Y"),           QStringLiteral("o'neil"),    QStringLiteral("  LEADING"),
                                QString::fromLatin1("\xc9MILE-\xc9TIENNE"), QString::fromLatin1("STRA\xdf""E")};
    RaGenerator g;
    g.hr1();
    int n = 0;
    for (int round = 0; round < 2; ++round) {
        for (const QString& name : lastNames) {
            RaGenClaim c;
            // Pads the running number to nine digits, giving AB000000001 and so on: eleven
            // characters, as wide as the claim number field, and different for every claim of both
            // rounds.
            c.claimNum = QStringLiteral("AB%1").arg(++n, 9, 10, QLatin1Char('0'));
            c.lastName = name;
            // The first name is the beginning of the last name, so the two fields share their
            // opening bytes and a mix-up of the two would show.
            c.firstName = name.left(5);
            g.hr4(c).hr5();
        }
    }
    const auto ra = read(g.file());
    ASSERT_EQ(ra->claims.size(), size_t(2 * lastNames.size()));
    for (size_t i = 0; i < ra->claims.size(); ++i) {
        // The claims run through the list twice, so claim 11 is again the first of the eleven
        // names.
        const QString name = lastNames[qsizetype(i % size_t(lastNames.size()))];
        // Blanks are trimmed after the cut to the field's length, not before: "  LEADING" cut to
        // five is "  LEA", which leaves "LEA" as the first name.
        EXPECT_EQ(ra->claims[i].sLName, ProperCaseName(name.left(14).trimmed())) << name.toStdString();
        EXPECT_EQ(ra->claims[i].sFName, ProperCaseName(name.left(5).trimmed())) << name.toStdString();
    }
}

// The surnames must differ for the large file to overflow a table. 7 and 70001 have no common
// factor, so n * 7 % 70001 gives a different number for each of 70,000 successive n; n = 10001,
// for example, gives 70007 % 70001 = 6 and the name "N6 O'DAY". First names repeat after 997.
TEST_F(RecordsTest, ClaimNamesStayRightFromFileToFileAndOnAnotherThread)
{
    // The tables that find names outlast a reading: a later file, or one read
    // on another thread, must still get each name from its own bytes, also
    // after a file of more names than a table keeps (65,536) made it start over.
    const auto surname = [](int n) { return QStringLiteral("N%1 O'DAY").arg(n * 7 % 70001); };
    const auto fileOf = [&](int from, int count) {
        RaGenerator g;
        g.hr1();
        for (int n = from; n < from + count; ++n) {
            RaGenClaim c;
            c.claimNum = QStringLiteral("AB%1").arg(n, 9, 10, QLatin1Char('0'));
            c.lastName = surname(n);
            c.firstName = QStringLiteral("G%1").arg(n % 997);
            g.hr4(c).hr5();
        }
        // The extension comes from the first number, so the three files are PS1234.001, PS1234.000
        // and PS1234.100 and can lie side by side. Another range must not end in the same three
        // digits as one of these.
        return writeRa(QStringLiteral("PS1234.%1").arg(from % 1000, 3, 10, QLatin1Char('0')), g.file());
    };
    // Goes straight to the reader with its own file object and model, so that the same lambda can
    // run on a second thread without the fixture's load().
    const auto readAt = [](const QString& path) {
        auto ra = std::make_unique<RemittanceAdvice>();
        MinistryFileReader file;
        EXPECT_TRUE(file.Open(path));
        EXPECT_TRUE(ReadRemittanceAdvice(file, *ra));
        return ra;
    };
    const auto expectNames = [&](const RemittanceAdvice& ra, int from, int count) {
        ASSERT_EQ(ra.claims.size(), size_t(count));
        for (int i = 0; i < count; ++i) {
            const int n = from + i;
            // ASSERT ends the lambda at the first wrong name instead of reporting up to 70,000 of
            // them. It leaves only the lambda, so the later readings of the test still run.
            ASSERT_EQ(ra.claims[size_t(i)].sLName, ProperCaseName(surname(n))) << n;
            ASSERT_EQ(ra.claims[size_t(i)].sFName, ProperCaseName(QStringLiteral("G%1").arg(n % 997))) << n;
        }
    };
    const QString few = fileOf(1, 300), many = fileOf(1000, 70000), again = fileOf(1100, 300);
    // The order matters: the small file is read before and after the large one, so its names are
    // looked up both in fresh tables and in tables that have started over in between.
    expectNames(*readAt(few), 1, 300);
    expectNames(*readAt(many), 1000, 70000);
    expectNames(*readAt(few), 1, 300);
    std::unique_ptr<RemittanceAdvice> onThread;
    // Joined in the same statement, so the model is complete before it is looked at. The same file
    // is then read once more on this thread, whose tables have a different past.
    std::thread([&] { onThread = readAt(again); }).join();
    expectNames(*onThread, 1100, 300);
    expectNames(*readAt(again), 1100, 300);
}

TEST_F(RecordsTest, FieldsOfTheSameBytesAreReadByTheirOwnRule)
{
    // "05" is five services with its leading zero dropped, but an
    // explanatory code as it stands, whichever comes first; the same for
    // blanks, which an explanatory code drops.
    RaGenerator g;
    g.hr1().hr4();
    // Here "05" is first met as an explanatory code; the next item then has the same two bytes as
    // its number of services. The third item has "12" in both fields of one record.
    g.hr5(RaGenItem{QDate(2024, 1, 2), 1, QStringLiteral("A007A"), 3370, 3000, QStringLiteral("05")});
    g.hr5(RaGenItem{QDate(2024, 1, 2), 5, QStringLiteral("A007A"), 3370, 3370, {}});
    g.hr5(RaGenItem{QDate(2024, 1, 2), 12, QStringLiteral("A007A"), 3370, 3000, QStringLiteral("12")});
    const auto ra = read(g.file());
    ASSERT_EQ(ra->items.size(), 3u);
    EXPECT_EQ(ra->items[0].sExplCode, QStringLiteral("05"));
    EXPECT_EQ(ra->items[0].sNumServ, QStringLiteral("1"));
    EXPECT_EQ(ra->items[1].sNumServ, QStringLiteral("5"));
    // QString compares a null and an empty text as equal, so this says only that the blanks were
    // dropped.
    EXPECT_EQ(ra->items[1].sExplCode, QString());
    EXPECT_EQ(ra->items[2].sNumServ, QStringLiteral("12"));
    EXPECT_EQ(ra->items[2].sExplCode, QStringLiteral("12"));
}

TEST_F(RecordsTest, ItemTextsOutliveTheModelAndChangeOnlyThemselves)
{
    // The coded texts of the items are shared by every item and every
    // reading: a copy kept after its model is gone still reads the same, and
    // changing one changes no other.
    RaGenerator g;
    g.hr1().hr4();
    g.hr5(RaGenItem{QDate(2024, 1, 2), 1, QStringLiteral("A007A"), 3370, 3000, QStringLiteral("AD")});
    g.hr5(RaGenItem{QDate(2024, 1, 2), 1, QStringLiteral("A007A"), 3370, 3370, {}});
    QString code, numServ, expl, blank;
    {
        // The inner block destroys the model before the copies are looked at, so the texts must
        // not depend on memory the model owned.
        const auto ra = read(g.file());
        ASSERT_EQ(ra->items.size(), 2u);
        code = ra->items[0].sServiceCode;
        numServ = ra->items[0].sNumServ;
        expl = ra->items[0].sExplCode;
        blank = ra->items[1].sExplCode;
    }
    // Blanks give the same empty text as before: not a null one.
    EXPECT_EQ(blank.isNull(), QString::fromLatin1("  ").trimmed().isNull());
    EXPECT_TRUE(blank.isEmpty());
    QString changed = code;
    // Writing through the non-const operator[] makes changed detach from the text it shares with
    // code. If the shared text itself were altered, both code and the second reading below would
    // come out as "Z007A".
    changed[0] = QLatin1Char('Z');
    changed += QStringLiteral("!");
    const auto again = read(g.file());
    EXPECT_EQ(code, QStringLiteral("A007A"));
    EXPECT_EQ(changed, QStringLiteral("Z007A!"));
    EXPECT_EQ(numServ, QStringLiteral("1"));
    EXPECT_EQ(expl, QStringLiteral("AD"));
    EXPECT_EQ(again->items[0].sServiceCode, QStringLiteral("A007A"));
    // fromUtf16 without a length reads up to a terminating zero, so this also holds the shared
    // text to being properly ended when passed on as a plain pointer.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(again->items[0].sServiceCode.utf16())), QStringLiteral("A007A"));
    EXPECT_EQ(again->items[1].sExplCode, blank);
}

TEST_F(RecordsTest, HeaderFieldsOfTheOlderLayout)
{
    // One header per row: the first five members go into the record, or stand for its parts, and
    // the texts after them are what the viewer must show.
    struct Case {
        QDate date;
        qint64 amount;
        const char* cheque;
        const char* title;
        const char* initials;
        const char* payDate;
        const char* payable;
        const char* chequeText;
        const char* payee;
    };
    const Case cases[] = {
        {QDate(1999, 12, 31), -123456, "99999999", "DR", "JA", "1999/12/31", "($1,234.56)", "(Direct Bank Deposit)", "Dr. J. A. Smith"},
        {QDate(2030, 12, 31), 5, "00000001", "", "J", "2030/12/31", "$0.05", "00000001", "J. Smith"},
    };
    for (const Case& c : cases) {
        // The two rows cover opposite ends. Cheque 99999999 is shown as a direct deposit, while
        // 00000001 keeps its zeros; an empty title leaves no "Dr." and no stray blank; a negative
        // amount comes out in brackets.
        RaGenPayment pay;
        pay.date = c.date;
        pay.amountCents = c.amount;
        pay.cheque = QString::fromLatin1(c.cheque);
        pay.title = QString::fromLatin1(c.title);
        pay.initials = QString::fromLatin1(c.initials);
        // An accounting transaction makes up the payment, so the file adds up.
        const auto ra = read(RaGenerator(false).hr1(pay).hr7(QStringLiteral("50"), QString(), QDate(), c.amount, QString()).file());
        // NotReconciled is the normal end of a read-only load. Had the sum not matched the header,
        // it would be Stopped.
        EXPECT_EQ(ra->outcome, RaOutcome::NotReconciled);
        ASSERT_EQ(ra->payments.size(), 1u);
        EXPECT_EQ(ra->payments[0].sPaymentDate, QString::fromLatin1(c.payDate));
        EXPECT_EQ(ra->txtTotalAmtPayable, QString::fromLatin1(c.payable));
        EXPECT_EQ(ra->txtChequeNumber, QString::fromLatin1(c.chequeText));
        EXPECT_EQ(ra->txtPayeeName, QString::fromLatin1(c.payee));
    }
}

TEST_F(RecordsTest, AFileWithoutHeaderIsReadInTheOlderLayout)
{
    RaGenerator g(false);
    g.hr4().hr5(RaGenItem{QDate(2024, 1, 2), 1, QStringLiteral("A007A"), 3370, 3370, {}});
    const auto ra = read(g.file());
    ASSERT_EQ(ra->items.size(), 1u);
    EXPECT_EQ(ra->items[0].ServiceDateText(), QStringLiteral("2024/01/02"));
    // Without an HR1 there is no payment for the claim to point to, and -1 marks that. Code that
    // indexes payments by iPayment has to test for it first.
    EXPECT_EQ(ra->claims[0].iPayment, -1);
}

TEST_F(RecordsTest, NumbersWithLeadingBlanksReadAtTheirValue)
{
    RaGenerator g;
    g.hr1().hr4().hr5(RaGenItem{QDate(2024, 1, 2), 1, QStringLiteral("A007A"), 3370, 3370, {}});
    // Lines are counted from 0 here, so 0 is the HR1 and 2 the HR5. The replacements are exactly
    // as long as the fields, 9 and 6 bytes, because a record of any length other than 79 is
    // refused.
    QByteArray& hr1 = g.lines()[0];
    hr1.replace(59, 9, "     3370");
    QByteArray& hr5 = g.lines()[2];
    hr5.replace(37, 6, "  3370");
    const auto ra = read(g.file());
    EXPECT_EQ(ra->txtTotalAmtPayable, QStringLiteral("$33.70"));
    EXPECT_EQ(ra->items[0].cPaid, C(3370));
    EXPECT_EQ(ra->accepted.size(), 1u);
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(RecordsTest, AmountsOfItemsAreReadByteByByteByTheDigitRule)
{
    // The submitted amount is six digits; the paid amount may have blanks
    // before its digits. Each place of each amount with digits, and with
    // bytes around and far from them: read at its value, or the reading
    // stops at the item naming the amount as read.
    const auto value = [](const QByteArray& f, bool blanks) -> qint64 {
        // A second, plain statement of the digit rule to check the reader against. It returns the
        // cents, or -1 when the field is no amount: with blanks allowed "     1" is 1, but " 1
        // 234" is -1 because a blank after a digit is not a leading one.
        qsizetype i = 0;
        while (blanks && i < f.size() && f[i] == ' ')
            ++i;
        // A field of blanks alone has no digits and is refused, not read as zero.
        if (i == f.size())
            return -1;
        qint64 v = 0;
        for (; i < f.size(); ++i) {
            if (f[i] < '0' || f[i] > '9')
                return -1;
            v = v * 10 + (f[i] - '0');
        }
        return v;
    };
    QList<QByteArray> fields{"000000", "999999", "123456", "654321", "000001", "100000", "090909", "     1", " 99999",
                             "  1234", "      ", "1 2345", "12345 ", " 1 234"};
    // '/' and ':' stand directly before '0' and after '9'; others, such as '\xb0' and '\xb9', are
    // digits with the top bit set, which a check on the low bits alone would let through. CR and
    // LF have to stay out, since either would end the line.
    const char odd[] = {'\0', '\t', ' ', '*', '+', '-', '.', '/', ':', ';', '@', 'A', 'i', 'p', '\x1a', '\x1f', '\x3a',
                        '\x3f', '\x7f', '\x80', '\xb0', '\xb9', '\xc0', '\xf0', '\xf9', '\xfa', '\xff'};
    for (int place = 0; place < 6; ++place) {
        for (char d = '0'; d <= '9'; ++d) {
            QByteArray f("314159");
            f[place] = d;
            fields << f;
        }
        // A blank in the first place makes " 71828", which is good as a paid amount, 718.28, and
        // bad as a submitted one. The same bytes are therefore tried in both fields.
        for (const char c : odd) {
            QByteArray f("271828");
            f[place] = c;
            fields << f;
        }
    }
    // Read straight, without the window around it: a few hundred files.
    const auto readOnly = [this](const QByteArray& content) {
        // The reader's result is not checked here, as many of these files are meant to stop. The
        // callers go by the outcome and the message boxes.
        auto ra = std::make_unique<RemittanceAdvice>();
        MinistryFileReader file;
        EXPECT_TRUE(file.Open(writeRa(QStringLiteral("PS1234.001"), content)));
        ReadRemittanceAdvice(file, *ra);
        return ra;
    };
    // Fields that read well are gathered as items of this one file and checked together at the
    // end; each field that does not gets a file of its own, since reading stops at the first bad
    // one.
    RaGenerator good;
    good.hr1().hr4();
    QList<QByteArray> kept;  // the fields of the items of good, in order
    qint64 paidCents = 0;    // what they pay
    for (const QByteArray& f : fields) {
        for (const bool paid : {false, true}) {
            SCOPED_TRACE((paid ? "paid " : "submitted ") + f.toHex().toStdString());
            RaGenerator g;
            g.hr1().hr4().hr5();
            // Offset 31 is the submitted amount and 37 the paid one, six bytes each, in the third
            // line of the file.
            g.lines()[2].replace(paid ? 37 : 31, 6, f);
            if (value(f, paid) >= 0) {
                good.hr5();
                good.lines().last().replace(paid ? 37 : 31, 6, f);
                // The prefix tells later which amount was replaced, and the last six bytes are the
                // field itself. Both loops rely on that form, so it must change in both places.
                kept << (paid ? "paid" : "submitted") + f;
                // An item with a changed submitted amount still pays the generator's default, and
                // that has to go into the sum as well.
                paidCents += paid ? value(f, paid) : RaGenItem().paidCents;
                continue;
            }
            dialogs->clear();
            const auto ra = readOnly(g.file());
            // One box only, because the reader is called directly. Through load() a second box
            // follows with the notice that no claim was marked.
            ASSERT_EQ(dialogs->asked().size(), 1u);
            EXPECT_EQ(dialogs->last().text, (paid ? QStringLiteral("Invalid Amount Paid") : QStringLiteral("Invalid Amount Submitted"))
                                                + QStringLiteral("\r\nValue\t") + QString::fromLatin1(f)
                                                + QStringLiteral("\r\nExpected\tNumber\r\nLine #\t3") + inFile(QStringLiteral("PS1234.001")));
            EXPECT_EQ(ra->outcome, RaOutcome::Stopped);
            EXPECT_TRUE(ra->items.empty());
        }
    }
    // The items were patched by hand after they were added, so the header no longer matches them
    // and gets the new sum here. put counts columns from 1: its 60 is the offset 59 used with
    // replace.
    RaGenerator::put(good.lines()[0], 60, 9, RaGenerator::digits(paidCents, 9));
    dialogs->clear();
    const auto ra = readOnly(good.file());
    EXPECT_TRUE(dialogs->asked().empty());
    ASSERT_EQ(ra->items.size(), size_t(kept.size()));
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const bool paid = kept[i].startsWith("paid");
        const QByteArray f = kept[i].right(6);
        SCOPED_TRACE(kept[i].toStdString());
        EXPECT_EQ((paid ? ra->items[size_t(i)].cPaid : ra->items[size_t(i)].cSubmitted), Currency::fromCents(value(f, paid)));
    }
}

TEST_F(RecordsTest, RecordsThatOnlyTellAndGoOn)
{
    RaGenerator g;
    g.hr1().hr2(QString(), QStringLiteral("1 KING ST")).hr6({0, 0, 0, 0});
    // Bytes 58 to 78 of this record must be blank. The letters go to offset 60, so the message
    // quotes the whole stretch of 21: two blanks, XYZ and sixteen blanks.
    g.lines()[1].replace(60, 3, "XYZ");
    QByteArray zeroMinus = RaGenerator::record('6');
    // Four amounts of ten bytes follow the three-byte record mark, nine digits and a sign each.
    // The third one gets the minus, which is why the row expected below is "Reductions".
    for (int k = 0; k < 4; ++k)
        zeroMinus.replace(3 + 10 * k, 10, k == 2 ? "000000000-" : "000000000 ");
    // Added as raw bytes because a zero passed to hr6 as a number cannot carry a minus sign.
    g.raw(zeroMinus);
    const auto ra = read(g.file());
    EXPECT_EQ(ra->txtBillAgent, QStringLiteral("(n/a)"));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Spaces expected\r\nValue\t  XYZ") + QString(16, QLatin1Char(' '))
                                        + QStringLiteral("\r\nExpected\tSpaces\r\nLine #\t2") + inFile(QStringLiteral("PS1234.001")));
    // All-zero amounts add nothing; a "-" sign with zeros is shown.
    ASSERT_EQ(ra->gridAT.size(), 1u);
    EXPECT_EQ(ra->gridAT[0][0], QStringLiteral("Reductions"));
    EXPECT_EQ(ra->outcome, RaOutcome::NotReconciled);
}

TEST_F(RecordsTest, MessagePages)
{
    RaGenerator g;
    // Asterisks at the start and two in a row must give no empty pages, while the blank message
    // between them is kept as an empty line. Six lines in, two pages out.
    g.hr8(QStringLiteral("*")).hr8(QStringLiteral("A--B ---- A-B   ")).hr8(QString()).hr8(QStringLiteral("*")).hr8(QStringLiteral("*"))
        .hr8(QStringLiteral("END--"));
    const auto ra = read(g.file());
    ASSERT_EQ(ra->messagePages.size(), 2);
    EXPECT_EQ(ra->messagePages[0], QStringLiteral("A\u00ad\u00adB \u00ad\u00ad\u00ad\u00ad A-B\r\n\r\n"));
    EXPECT_EQ(ra->messagePages[1], QStringLiteral("END\u00ad\u00ad\r\n"));
    EXPECT_EQ(PrepLine(QStringLiteral("-")), QStringLiteral("-"));
}

namespace {

// One way to spoil checkedFile() and what must come of it. The message leaves out the file name,
// which the test appends.
struct BadRecord {
    const char* what;
    int line;                      // 1-based line to change
    std::function<void(QByteArray&)> change;
    const char* message;           // the whole box text
    int items;                     // items in the model afterwards
    // False for a record that is named and then passed over, with the rest of the file still
    // applied.
    bool stops = true;
};

// HR1, HR4, HR5 (line 3), HR5, HR4, HR5 (line 6), HR6, HR7, HR8.
RaGenerator checkedFile()
{
    RaGenerator g;
    g.hr1().hr4().hr5().hr5(RaGenItem{QDate(2024, 1, 3), 1, QStringLiteral("A008A"), 2000, 2000, {}});
    RaGenClaim c2;
    c2.claimNum = QStringLiteral("AB123456790");
    c2.acctNum = QStringLiteral("00001235");
    g.hr4(c2).hr5().hr6({0, 100, 0, 0}).hr7(QStringLiteral("20"), QString(), QDate(2024, 1, 5), 100, QStringLiteral("X"));
    g.hr8(QStringLiteral("THE END"));
    return g;
}

}  // namespace

TEST_F(RecordsTest, ABadRecordIsNamedAndStopsWithNothingChanged)
{
    // These claims match the accounts, codes, dates and amounts of checkedFile(), so a sound file
    // would mark them. Without them an unchanged snapshot would prove nothing.
    addClaim(10, QStringLiteral("00001234"));
    addItem(10, 1, QStringLiteral("A007A"), QDate(2024, 1, 2), C(3370));
    addItem(10, 2, QStringLiteral("A008A"), QDate(2024, 1, 3), C(2000));
    addClaim(11, QStringLiteral("00001235"));
    addItem(11, 1, QStringLiteral("A007A"), QDate(2024, 1, 2), C(3370));

    // Messages quote the field as it stands after the change. In the HR6 case seven bytes are
    // replaced and the last two digits and the sign remain, giving "00000A000 ". Leading blanks,
    // accepted in an item's paid amount, are refused in the HR7 amount. The type 9 case spoils the
    // message line, which pays nothing, so the file still adds up and is applied.
    const BadRecord cases[] = {
        {"78 characters", 4, [](QByteArray& l) { l.chop(1); }, "Incorrect record length\r\nValue\t78\r\nExpected\t79\r\nLine #\t4", 1},
        {"80 characters", 6, [](QByteArray& l) { l += ' '; }, "Incorrect record length\r\nValue\t80\r\nExpected\t79\r\nLine #\t6", 2},
        {"no HR", 3, [](QByteArray& l) { l[0] = 'X'; }, "Invalid Transaction Identifier\r\nValue\tXR\r\nExpected\tHR\r\nLine #\t3", 0},
        {"type 9", 9, [](QByteArray& l) { l[2] = '9'; }, "Invalid Record Type\r\nValue\t9\r\nExpected\t1-8\r\nLine #\t9", 3, false},
        {"bad code", 6, [](QByteArray& l) { l.replace(25, 5, "A07A "); },
         "Invalid Service Code\r\nValue\tA07A \r\nExpected\tService Code\r\nLine #\t6", 2},
        {"submitted 01A345", 3, [](QByteArray& l) { l.replace(31, 6, "01A345"); },
         "Invalid Amount Submitted\r\nValue\t01A345\r\nExpected\tNumber\r\nLine #\t3", 0},
        {"paid with a letter", 3, [](QByteArray& l) { l.replace(37, 6, "0033X0"); },
         "Invalid Amount Paid\r\nValue\t0033X0\r\nExpected\tNumber\r\nLine #\t3", 0},
        {"date 20240231", 4, [](QByteArray& l) { l.replace(15, 8, "20240231"); },
         "Invalid Service Date\r\nValue\t2024/02/31\r\nExpected\tDate\r\nLine #\t4", 1},
        {"HR6 amount with a letter", 7, [](QByteArray& l) { l.replace(13, 7, "00000A0"); },
         "Invalid Amount\r\nValue\t00000A000 \r\nExpected\tNumber\r\nLine #\t7", 3},
        {"HR7 amount with a blank", 8, [](QByteArray& l) { l.replace(14, 6, "     1"); },
         "Invalid Amount\r\nValue\t     100 \r\nExpected\tNumber\r\nLine #\t8", 3},
        {"claim number of another header", 6, [](QByteArray& l) { l.replace(3, 11, "AB123456789"); },
         "Invalid (orphaned) Claim Item Record\r\nValue\tAB123456789\r\nExpected\tAB123456790\r\nLine #\t6", 2},
        {"transaction type 3", 5, [](QByteArray& l) { l[14] = '3'; },
         "Invalid Transaction Type\r\nValue\t3\r\nExpected\t1 or 2\r\nLine #\t5", 2},
        {"provider number", 1, [](QByteArray& l) { l.replace(11, 6, "12345X"); },
         "Invalid Health Care Provider Number\r\nValue\t12345X\r\nExpected\tNumber\r\nLine #\t1", 0},
        {"amount payable", 1, [](QByteArray& l) { l.replace(59, 9, "0001,2345"); },
         "Invalid Total Amount Payable\r\nValue\t0001,2345\r\nExpected\tNumber\r\nLine #\t1", 0},
        {"amount payable sign", 1, [](QByteArray& l) { l[68] = '+'; },
         "Invalid Total Amount Payable Sign\r\nValue\t+\r\nExpected\t(Space) or - (negative sign)\r\nLine #\t1", 0},
    };
    for (const BadRecord& c : cases) {
        SCOPED_TRACE(c.what);
        RaGenerator g = checkedFile();
        c.change(g.lines()[c.line - 1]);
        dialogs->clear();
        // Taken anew for every case, because the type 9 case is applied and leaves the claims
        // changed for the cases after it.
        const QString before = snapshot();
        LoadDataResult r = load(writeRa(QStringLiteral("PS1234.001"), g.file()));
        ASSERT_TRUE(r.remittance);
        EXPECT_EQ(int(r.remittance->items.size()), c.items);
        // At least one box, as a file that goes on may have more to say; the exact number is
        // checked below for the files that stop.
        ASSERT_GE(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->asked()[0].text, QString::fromLatin1(c.message) + inFile(QStringLiteral("PS1234.001")));
        EXPECT_EQ(dialogs->asked()[0].title, QStringLiteral("Error"));
        EXPECT_EQ(dialogs->asked()[0].icon(), int(vbExclamation));
        if (c.stops) {
            ASSERT_EQ(dialogs->asked().size(), 2u);
            EXPECT_EQ(dialogs->asked()[1].text, r.remittance->sNotice) << "then that no claim was marked";
            EXPECT_EQ(r.remittance->outcome, RaOutcome::Stopped);
            EXPECT_EQ(r.remittance->lStopLine, c.line);
            EXPECT_TRUE(r.remittance->sNotice.startsWith(
                QStringLiteral("This remittance advice was refused and no claim was marked: the record at line %1 ").arg(c.line)));
            EXPECT_EQ(snapshot(), before);
        } else {
            // Passed over; the rest of the file is applied.
            EXPECT_EQ(r.remittance->outcome, RaOutcome::Applied);
            EXPECT_NE(snapshot(), before);
        }
    }
}

// The amount payable of each HR1 is what the records after it pay, up to
// the next HR1: the claim items' amounts paid as read (with their sign),
// the amounts brought forward and the accounting transactions. A file that
// does not add up is read whole and refused.
TEST_F(RecordsTest, TheAmountPayableIsHeldAgainstWhatTheRecordsAfterItPay)
{
    // HR1 (line 1), HR4, HR5, HR5, HR5 (5), HR4, HR5 (7), HR6, HR7, HR7 (10), HR8.
    const auto payment = [](bool current) {
        // The first claim pays 33.70 + 0 + 19.00 = 52.70 and the second takes back 10.00, so 42.70
        // stands before the amounts brought forward. The sums expected for the cut files are such
        // running totals, so a changed amount here must be carried into the table.
        RaGenerator g(current);
        RaGenClaim c2;
        c2.claimNum = QStringLiteral("AB123456790");
        c2.type = 2;
        g.hr1().hr4();
        g.hr5(RaGenItem{QDate(2024, 1, 2), 1, QStringLiteral("A007A"), 3370, 3370, {}});
        g.hr5(RaGenItem{QDate(2024, 1, 2), 1, QStringLiteral("A008A"), 2000, 0, QStringLiteral("AD")});
        g.hr5(RaGenItem{QDate(2024, 1, 3), 1, QStringLiteral("A001A"), 2170, 1900, {}});  // paid 95 % and more
        g.hr4(c2).hr5(RaGenItem{QDate(2023, 12, 1), 1, QStringLiteral("A007A"), 5000, -1000, QStringLiteral("I2")});
        g.hr6({0, -12345, 0, 500});
        g.hr7(QStringLiteral("10"), QStringLiteral("C"), QDate(2024, 1, 10), 50000, QStringLiteral("ADVANCE"));
        g.hr7(QStringLiteral("20"), QString(), QDate(2024, 1, 10), -2500, QStringLiteral("REDUCTION"));
        g.hr8(QStringLiteral("MESSAGE"));
        return g;
    };
    const auto twoPayments = [&](bool current) {
        RaGenerator g = payment(current);
        RaGenPayment second;
        second.provider = QStringLiteral("654321");
        RaGenClaim c3;
        c3.claimNum = QStringLiteral("AB123456791");
        // This payment adds up to 33.70 + 20.00 = 53.70 by itself. Sums start again at each HR1,
        // so a gap in one payment is reported at its own header.
        g.hr1(second).hr4(c3).hr5().hr5(RaGenItem{QDate(2024, 1, 4), 1, QStringLiteral("A008A"), 2000, 2000, {}});
        return g;  // the second HR1 at line 12, its items at 14 and 15
    };
    // Both helpers take the generator by value and work on a copy, and both speak of lines counted
    // from 1: without(..., {3}) drops the first claim item and leaves 399.25 - 33.70 = 365.55.
    const auto without = [](RaGenerator g, std::initializer_list<int> lines) { return JoinLinesWithout(g.lines(), lines); };
    const auto upTo = [](RaGenerator g, int lines) { return JoinLines(g.lines().mid(0, lines)); };
    struct Case {
        const char* name;
        QByteArray file;
        long refusedAt;            // the HR1 that does not add up, 0 when none
        qint64 records = 0;        // then what its records add up to
        qint64 payable = 0;        // and its amount payable
        bool i2ToFull = false;
    } const cases[] = {
        // 33.70 + 0 + 19.00 - 10.00 - 123.45 + 5.00 + 500.00 - 25.00
        {"whole, current layout", payment(true).file(), 0},
        {"whole, older layout", payment(false).file(), 0},
        {"an I2 line paid in full by the option counts as paid", payment(true).file(), 0, 0, 0, true},
        {"two payments", twoPayments(true).file(), 0},
        {"cut after the header", upTo(payment(true), 1), 1, 0, 39925},
        {"cut inside the claims", upTo(payment(true), 4), 1, 3370, 39925},
        {"cut before the amounts brought forward", upTo(payment(true), 7), 1, 4270, 39925},
        {"cut inside the accounting transactions", upTo(payment(true), 9), 1, 42425, 39925},
        // Messages pay nothing: a copy cut before them cannot be told from the whole.
        {"cut before the messages", upTo(payment(true), 10), 0},
        {"a claim item missing", without(payment(true), {3}), 1, 36555, 39925},
        {"a claim header and its item missing", without(payment(true), {6, 7}), 1, 40925, 39925},
        {"the first payment missing an item", without(twoPayments(false), {5}), 1, 38025, 39925},
        {"the second payment missing an item", without(twoPayments(true), {15}), 12, 3370, 5370},
        {"the second payment cut after its header", upTo(twoPayments(true), 12), 12, 0, 5370},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the option on, the I2 item counts as paid in full for the claim, but the sum must
        // go on using the -10.00 that was read. With 50.00 in its place the file would come to
        // 459.25 and be refused.
        gOptions[15] = c.i2ToFull;
        dialogs->clear();
        const auto ra = read(c.file);
        // Put back at once, since gOptions is global and would otherwise carry over into the next
        // case and other tests.
        gOptions[15] = false;
        if (!c.refusedAt) {
            EXPECT_EQ(ra->outcome, RaOutcome::NotReconciled);
            EXPECT_TRUE(ra->sNotice.isEmpty());
            EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join(QLatin1Char('\n')).toStdString();
            continue;
        }
        EXPECT_EQ(ra->outcome, RaOutcome::Stopped);
        EXPECT_EQ(ra->lStopLine, c.refusedAt);
        EXPECT_EQ(ra->sNotice,
                  QStringLiteral("This remittance advice was refused and no claim was marked: its payments, amounts brought "
                                 "forward and accounting transactions add up to %1, but its header at line %2 gives the "
                                 "amount payable as %3, so the file is damaged or cut short.\r\nIts records are shown as "
                                 "read. Read a whole copy of the remittance advice to reconcile its claims.")
                      .arg(FormatAsCurrency(C(c.records)))
                      .arg(c.refusedAt)
                      .arg(FormatAsCurrency(C(c.payable))));
        // A file that does not add up has no single bad record to name, so the refusal is the only
        // box.
        EXPECT_EQ(dialogs->messages(), QStringList{ra->sNotice}) << "said once, no record named";
        EXPECT_FALSE(ra->payments.empty()) << "shown as read";
    }
}

TEST_F(RecordsTest, ADamagedClaimItemPassedOverLeavesTheFileShortOfItsAmountPayable)
{
    addClaim(10, QStringLiteral("00001234"));
    addItem(10, 1, QStringLiteral("A007A"), QDate(2024, 1, 2), C(3370));
    addItem(10, 2, QStringLiteral("A008A"), QDate(2024, 1, 3), C(2000));
    RaGenerator g;
    g.hr1().hr4().hr5().hr5(RaGenItem{QDate(2024, 1, 3), 1, QStringLiteral("A008A"), 2000, 2000, {}});
    // The third byte is the record type. Type 9 is named and skipped, so the 20.00 of this item
    // goes missing from the sum: 33.70 against 53.70 in the header.
    g.lines()[3][2] = '9';
    const QString before = snapshot();
    const LoadDataResult r = load(writeRa(QStringLiteral("PS1234.001"), g.file()));
    ASSERT_EQ(dialogs->messages().size(), 2u);
    EXPECT_EQ(dialogs->messages()[0],
              QStringLiteral("Invalid Record Type\r\nValue\t9\r\nExpected\t1-8\r\nLine #\t4") + inFile(QStringLiteral("PS1234.001")));
    EXPECT_TRUE(dialogs->messages()[1].contains(QStringLiteral("add up to $33.70, but its header at line 1 gives the amount "
                                                               "payable as $53.70")));
    EXPECT_EQ(r.remittance->outcome, RaOutcome::Stopped);
    EXPECT_TRUE(r.bRefused);
    EXPECT_EQ(snapshot(), before) << "nothing marked, nothing recorded";
}

TEST_F(RecordsTest, AnOrphanItemBeforeAnyHeaderExpectsNothing)
{
    RaGenerator g;
    g.hr1().hr5();
    const auto ra = read(g.file());
    // The reading has no claim to attach the item to. Its claim number is eleven blanks, and the
    // expected value in the message is empty because no header came before; the second box is the
    // refusal.
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->asked()[0].text,
              QStringLiteral("Invalid (orphaned) Claim Item Record\r\nValue\t           \r\nExpected\t\r\nLine #\t2") +
                  inFile(QStringLiteral("PS1234.001")));
    EXPECT_EQ(ra->outcome, RaOutcome::Stopped);
}

TEST_F(RecordsTest, AnInvalidPaymentDateIsToldAndTheRecordStillRead)
{
    RaGenerator g;
    g.hr1().hr4().hr5();
    // Month 13 in the payment date. In contrast to a bad service date, which stops the reading,
    // this costs one message and the payment and its items are still read.
    g.lines()[0].replace(21, 8, "20241301");
    const auto ra = read(g.file());
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text,
              QStringLiteral("Invalid Date\r\nValue\t2024/13/01\r\nExpected\tDate\r\nLine #\t1") + inFile(QStringLiteral("PS1234.001")));
    // A date that cannot be understood is shown with slashes, as cut from the record; a valid one
    // appears with dashes, like 2024-01-15.
    EXPECT_EQ(ra->txtPaymentDate, QStringLiteral("2024/13/01"));
    EXPECT_EQ(ra->txtPayeeName, QStringLiteral("Dr. J. A. Smith"));
    EXPECT_EQ(ra->items.size(), 1u);
    EXPECT_EQ(ra->outcome, RaOutcome::NotReconciled);
}

TEST_F(RecordsTest, ACutLastLineAndAnEmptyLineMidFileStop)
{
    addClaim(10, QStringLiteral("00001234"));
    addItem(10, 1, QStringLiteral("A007A"), QDate(2024, 1, 2), C(3370));
    const QString before = snapshot();

    QByteArray cut = checkedFile().file();
    // The last record has 79 bytes and its CR LF, 81 in all, so 51 are left and the message gives
    // that length.
    cut.chop(30);  // the last record loses its end and part of its text
    LoadDataResult r = load(writeRa(QStringLiteral("PS1234.001"), cut));
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->asked()[0].text,
              QStringLiteral("Incorrect record length\r\nValue\t51\r\nExpected\t79\r\nLine #\t9") + inFile(QStringLiteral("PS1234.001")));
    // The items before the damage stay in the model to be shown, though none of them is applied.
    EXPECT_EQ(r.remittance->items.size(), 3u);
    EXPECT_EQ(snapshot(), before);

    RaGenerator g = checkedFile();
    g.lines().insert(4, QByteArray());
    dialogs->clear();
    r = load(writeRa(QStringLiteral("PS1234.001"), g.file()));
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->asked()[0].text, QStringLiteral("Empty line before the end of the file\r\nLine #\t5") + inFile(QStringLiteral("PS1234.001")));
    EXPECT_EQ(r.remittance->items.size(), 2u);
    EXPECT_EQ(r.remittance->outcome, RaOutcome::Stopped);
    EXPECT_EQ(snapshot(), before);

    // Empty lines at the very end are only the end.
    dialogs->clear();
    // The two refused files left the claim unmarked, so this whole copy can still be applied to
    // it.
    r = load(writeRa(QStringLiteral("PS1234.001"), checkedFile().file() + "\r\n\r\n\n"));
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(r.remittance->outcome, RaOutcome::Applied);
}

TEST_F(RecordsTest, LfAndCrLinesReadAsCrLf)
{
    const QString crlf = dump(*read(sampleFile(true).file("\r\n")));
    EXPECT_EQ(dump(*read(sampleFile(true).file("\n"))), crlf);
    EXPECT_EQ(dump(*read(sampleFile(true).file("\r"))), crlf);
    QByteArray noEnd = sampleFile(true).file("\n");
    // Takes off the single line end after the last record: a complete record at the end of the
    // file needs none.
    noEnd.chop(1);
    EXPECT_EQ(dump(*read(noEnd)), crlf);
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST(ReceiveHelpers, AmountsSeparatorsAndCurrency)
{
    // An unreadable text gives zero as a whole, not the part before the bad character: "01234A" is
    // not 12.34. A leading blank is refused here too, and since an empty text also gives zero, a
    // caller cannot tell these from a real 000000.
    EXPECT_EQ(AmountFromCents(u"012345"), Currency::fromCents(12345));
    EXPECT_EQ(AmountFromCents(u"01234A"), Currency());
    EXPECT_EQ(AmountFromCents(u" 12345"), Currency());
    EXPECT_EQ(AmountFromCents(u""), Currency());
    // Separators at either end go, and a run between two parts shrinks to one, so a text of
    // separators alone becomes empty.
    EXPECT_EQ(SqueezeSeparator(QStringLiteral(",,A,,,B,"), QStringLiteral(",")), QStringLiteral("A,B"));
    EXPECT_EQ(SqueezeSeparator(QStringLiteral(","), QStringLiteral(",")), QString());
    EXPECT_EQ(SqueezeSeparator(QStringLiteral("A,B"), QStringLiteral(",")), QStringLiteral("A,B"));
    EXPECT_EQ(PrepLine(QStringLiteral("--A-B--")), QStringLiteral("\u00ad\u00adA-B\u00ad\u00ad"));

    // Amounts read the same whatever the locale's separator.
    const QLocale old;
    // The default locale holds for the whole process. old was made before the change and keeps the
    // earlier one; the checks in between are EXPECT, so a failure still reaches the line that
    // restores it.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::Canada));
    EXPECT_EQ(AmountFromCents(u"012345"), Currency::fromCents(12345));
    // Looks just for the decimal comma, leaving open where the locale puts the currency sign and
    // which blank it uses.
    EXPECT_TRUE(FormatAsCurrency(Currency::fromCents(12345)).contains(QStringLiteral("123,45")));
    QLocale::setDefault(old);
}
