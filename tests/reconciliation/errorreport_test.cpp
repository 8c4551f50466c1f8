// The EDT error report: its reading in both layouts, the error lists and the
// marking of rejected items, the viewer and the print.
#include "tests/reconciliation/ReportsFixture.h"

#include "core/Conversions.h"
#include "core/modSettings.h"
#include "platform/db/Dao.h"
#include "reconciliation/EdtErrorReport.h"
#include "reconciliation/MinistryFiles.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/PrintedLayout.h"
#include "tests/support/RaGenerator.h"

namespace {

// The service date most tests use, in the file and in the stored items alike. Error messages write
// it as 2024/01/02.
const QDate kDay(2024, 1, 2);

// The claim header most tests start from. Its account number is the one they store with addClaim,
// and that link gives a row the patient's name; a number that finds no claim shows a single blank
// instead.
HxGenClaim hxClaimOf(const QStringList& codes = {}, const QString& acct = QStringLiteral("00001234"))
{
    HxGenClaim c;
    c.acctNum = acct;
    c.refDoc = QStringLiteral("654321");
    c.facility = QStringLiteral("1234");
    c.admitDate = QDate(2023, 12, 30);
    c.refLab = QStringLiteral("5678");
    c.location = QStringLiteral("0001");
    c.codes = codes;
    return c;
}

// The codes go into the record by position, so empty strings in front move a code to a later
// place. The explanatory code is a separate field and does not belong to that list.
HxGenItem itemOf(const QString& code = QStringLiteral("A007A"), const QDate& date = kDay, const QString& diag = QStringLiteral("401"),
                 const QString& expl = QString(), const QStringList& codes = {})
{
    HxGenItem i;
    i.code = code;
    i.date = date;
    i.diag = diag;
    i.expl = expl;
    i.codes = codes;
    return i;
}

// Counts only the complaints about record length, since a damaged file also brings the message
// that no item was marked.
int lengthMessages(const QStringList& messages)
{
    int n = 0;
    for (const QString& m : messages)
        n += m.startsWith(QLatin1String("Incorrect record length")) ? 1 : 0;
    return n;
}

}  // namespace

// Adds stored service items to the report fixture. In this file a status of 0 is an open item, 1 a
// rejected one and 2 a paid one; the reading looks for the items its rejected lines name and turns
// open ones into rejected ones.
class ErrorReportTest : public ReportsTest {
protected:
    // An empty diagnostic code is stored as Null, not as an empty text, which is the state the
    // case "no diagnostic code matches none stored" needs.
    void storedItem(long claimID, long itemID, const QString& code, const QDate& date, const QString& diag, int status)
    {
        gMainDb->Execute(QStringLiteral("INSERT INTO items (ClaimID, ItemID, ServiceCode, ServiceDate, FeeSubm, Status, DiagCode, "
                                        "NumServ) VALUES (?, ?, ?, ?, ?, ?, ?, 1)"),
                         {qlonglong(claimID), qlonglong(itemID), code, date, C(3370).toVariant(), status,
                          diag.isEmpty() ? QVariant() : QVariant(diag)},
                         dao::dbFailOnError);
    }
    // Reads ErrorList, the column beside Errors that holds the list uncut. Null comes back as a
    // null string, so a test can tell that the list was taken away.
    static QString wholeList(long claimID, long itemID)
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("SELECT ErrorList FROM items WHERE ClaimID = ? AND ItemID = ?"),
                                         {qlonglong(claimID), qlonglong(itemID)}, dao::dbOpenSnapshot);
        return rs->Fields(0).isNull() ? QString() : rs->Fields(0).toString();
    }
    // Each reading uses the same file name. A test that reads the same records twice must empty
    // ministryfiles in between, or the second reading counts as already applied and marks nothing.
    LoadDataResult readReport(const QByteArray& content, bool print = false)
    {
        return readAs(QStringLiteral("EA123456.001"), content, print);
    }
};

TEST_F(ErrorReportTest, BothLayoutsGiveTheSameRows)
{
    // With this doctor stored, the provider's cell begins with "7 ".
    // ThePrintHasTwoLinesAnItemUnderItsProvider stores none and gets 1234-123456-00 alone.
    addDoctor(QStringLiteral("7"), QStringLiteral("1234"), QStringLiteral("123456"), QStringLiteral("00"), QStringLiteral("Ann"),
              QStringLiteral("Lee"));
    addClaim(1, QStringLiteral("00001234"));
    // Index 0 holds the rows of the older layout and index 1 those of the current one. No service
    // item is stored, so the test speaks of the rows shown and not of marking.
    QStringList rows[2];
    for (int v03 = 0; v03 < 2; ++v03) {
        HxGenerator g;
        g.hx1(v03 == 1).hxh(hxClaimOf({QStringLiteral("EH1")})).hxt(itemOf()).hx9();
        readReport(g.file());
        rows[v03] = shownRows;
    }
    EXPECT_EQ(errorViewers, 2);
    EXPECT_TRUE(shownMaximized);
    ASSERT_EQ(rows[1].size(), 1);
    EXPECT_EQ(rows[0], rows[1]);
    const QStringList cells = rows[1].first().split(QLatin1Char('|'));
    ASSERT_EQ(cells.size(), 17);
    // Expected by position among the 17 columns. The last cell is where "See Messages" appears
    // when a message follows the item; here there is none.
    const QStringList expected{QStringLiteral("7 1234-123456-00"), QStringLiteral("00001234"), QStringLiteral("1234567890 AB"),
                               QStringLiteral("John Doe"), QStringLiteral("HCP"), QStringLiteral("A007A"),
                               QStringLiteral("401"), FormatShortDate(kDay), QStringLiteral("$33.70"), QString(),
                               QStringLiteral("EH1"), QStringLiteral("654321"), QStringLiteral("1234"),
                               QStringLiteral("2023/12/30"), QStringLiteral("5678"), QStringLiteral("0001"), QString()};
    EXPECT_EQ(cells, expected);
}

TEST_F(ErrorReportTest, TheErrorListJoinsClaimAndItemCodesAndTheStoredOneLeadsWithTheExplanatoryCode)
{
    addClaim(1, QStringLiteral("00001234"));
    storedItem(1, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    // The item's first two code places are empty and B stands in the third. The list comes out as
    // "A,B", so empty places leave no stray commas.
    HxGenerator g;
    g.hx1(true).hxh(hxClaimOf({QStringLiteral("A")}))
        .hxt(itemOf(QStringLiteral("A007A"), kDay, QStringLiteral("401"), QStringLiteral("E"), {QString(), QString(), QStringLiteral("B")}))
        .hx9();
    const LoadDataResult r = readReport(g.file());
    ASSERT_TRUE(r.errorReport);
    // The viewer's list leaves out the explanatory code E, while the stored list below puts it in
    // front: "E,A,B".
    EXPECT_EQ(r.errorReport->items.at(0).sErrors, QStringLiteral("A,B"));
    EXPECT_EQ(item(1, 1).status.toInt(), 1);
    EXPECT_EQ(item(1, 1).errors.toString(), QStringLiteral("E,A,B"));
    EXPECT_EQ(r.errorReport->outcome, ErOutcome::Marked);
}

TEST_F(ErrorReportTest, TheMatchingMarksOneOpenItemOrNamesAnUnknownOne)
{
    const QDate other(2024, 1, 9);
    struct Stored {
        long itemID;
        QString code;
        QDate date;
        QString diag;
        int status;
    };
    // statusesAfter runs parallel to items, one status for each stored item in the same order.
    struct Case {
        const char* name;
        std::vector<Stored> items;
        HxGenItem rejected;
        bool autoSplit;
        std::vector<int> statusesAfter;
        bool unknownMessage;
    };
    const QString a7 = QStringLiteral("A007A"), a8 = QStringLiteral("A008A"), d = QStringLiteral("401");
    // The code has to match; among items of that code the date decides, then the diagnostic code,
    // and with no date matching, the first of the code is taken. In "rejected before" the item
    // already at 1 is the match, and the open item 2 beside it stays at 0. A paid item is left
    // alone without a message. The unknown message appears only if the claim has no item of the
    // code and AutoSplit is off.
    const Case cases[] = {
        {"the dated item of two", {{1, a7, other, d, 0}, {2, a7, kDay, d, 0}}, itemOf(a7, kDay, d), false, {0, 1}, false},
        {"the diagnostic code decides", {{1, a7, kDay, QStringLiteral("250"), 0}, {2, a7, kDay, d, 0}}, itemOf(a7, kDay, d), false,
         {0, 1}, false},
        {"no diagnostic code matches none stored", {{1, a7, kDay, d, 0}, {2, a7, kDay, QString(), 0}}, itemOf(a7, kDay, QString()),
         false, {0, 1}, false},
        {"no date matches: the first of the code", {{1, a8, kDay, d, 0}, {2, a7, other, d, 0}, {3, a7, other, d, 0}},
         itemOf(a7, kDay, d), false, {0, 1, 0}, false},
        {"paid, none open", {{1, a7, kDay, d, 2}}, itemOf(a7, kDay, d), false, {2}, false},
        {"rejected before", {{1, a7, kDay, d, 1}, {2, a7, kDay, d, 0}}, itemOf(a7, kDay, d), false, {1, 0}, false},
        {"no item of the code", {{1, a8, kDay, d, 0}}, itemOf(a7, kDay, d), false, {0}, true},
        {"no item of the code, split claims", {{1, a8, kDay, d, 0}}, itemOf(a7, kDay, d), true, {0}, false},
    };
    for (const Case& c : cases) {
        gMainDb->Execute(QStringLiteral("DELETE FROM items"), dao::dbFailOnError);
        gMainDb->Execute(QStringLiteral("DELETE FROM claims"), dao::dbFailOnError);
        // Several cases build the same file. Without this the later ones would be taken for a
        // report already applied.
        gMainDb->Execute(QStringLiteral("DELETE FROM ministryfiles"), dao::dbFailOnError);
        addClaim(1, QStringLiteral("00001234"));
        for (const Stored& s : c.items)
            storedItem(1, s.itemID, s.code, s.date, s.diag, s.status);
        // With split claims switched on, a missing item brings no message, as the last case
        // expects.
        SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("AutoSplit"), c.autoSplit ? QStringLiteral("1") : QStringLiteral("0"));
        dialogs->clear();
        HxGenerator g;
        g.hx1(true).hxh(hxClaimOf({QStringLiteral("EH1")})).hxt(c.rejected).hx9();
        readReport(g.file());
        for (size_t k = 0; k < c.items.size(); ++k)
            EXPECT_EQ(item(1, c.items[k].itemID).status.toInt(), c.statusesAfter[k]) << c.name << " item " << c.items[k].itemID;
        const QStringList messages = dialogs->messages();
        ASSERT_EQ(messages.size(), c.unknownMessage ? 1 : 0) << c.name;
        if (c.unknownMessage) {
            EXPECT_EQ(messages[0], QStringLiteral("Unknown item\r\nValue\tServ.Code: A007A Diag.Code: 401 Serv.Date: 2024/01/02\r\n"
                                                  "Expected\t\r\nLine #\t3") +
                                    inFile(QStringLiteral("EA123456.001")))
                << c.name;
        }
    }
}

TEST_F(ErrorReportTest, TwoRejectedLinesForTwoLikeServicesMarkOneEach)
{
    addClaim(1, QStringLiteral("00001234"));
    storedItem(1, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    storedItem(1, 2, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    HxGenerator g;
    g.hx1(true).hxh(hxClaimOf());
    // The two lines differ only in their error code, and the two stored items only in their
    // number. The first line takes item 1, so the second has to pass over it and take item 2.
    g.hxt(itemOf(QStringLiteral("A007A"), kDay, QStringLiteral("401"), QString(), {QStringLiteral("ARF")}));
    g.hxt(itemOf(QStringLiteral("A007A"), kDay, QStringLiteral("401"), QString(), {QStringLiteral("AC4")}));
    readReport(g.hx9().file());
    EXPECT_EQ(item(1, 1).status.toInt(), 1);
    EXPECT_EQ(item(1, 1).errors.toString(), QStringLiteral("ARF"));
    EXPECT_EQ(item(1, 2).status.toInt(), 1) << "the second line is not dropped on the item the first marked";
    EXPECT_EQ(item(1, 2).errors.toString(), QStringLiteral("AC4"));
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join('\n').toStdString();
}

// A line whose date no open item holds (the service deleted or moved since it
// was sent) takes a like item only after the lines naming items by their own
// dates took theirs.
TEST_F(ErrorReportTest, ALineOfAnotherDateTakesNoItemThatALaterLineNamesByItsOwn)
{
    // No item is stored for the first date in any case, which makes it the deleted service. The
    // second belongs to a like item that some cases store.
    const QDate deleted(2024, 1, 9), other(2024, 1, 16);
    const QString a7 = QStringLiteral("A007A"), d = QStringLiteral("401");
    struct Stored {
        long itemID;
        QDate date;
    };
    struct Line {
        QDate date;
        const char* code;
    };
    struct Case {
        const char* name;
        std::vector<Stored> items;
        std::vector<Line> lines;
        // One code for each stored item, in the order of items and not in the order of the file's
        // lines.
        std::vector<const char*> errorsAfter;  // of each item
    };
    // In the third case AC4 names 9 January, which no item has, so it waits. ARF takes item 1 by
    // its own date, 2 January, and AC4 then gets item 2 of 16 January. With one item stored
    // nothing is left for AC4, and it is dropped without a message because the claim does hold an
    // item of that code.
    const Case cases[] = {
        {"the deleted service's line first", {{1, kDay}}, {{deleted, "AC4"}, {kDay, "ARF"}}, {"ARF"}},
        {"the deleted service's line last", {{1, kDay}}, {{kDay, "ARF"}, {deleted, "AC4"}}, {"ARF"}},
        {"the like line takes the item no line names", {{1, kDay}, {2, other}}, {{deleted, "AC4"}, {kDay, "ARF"}},
         {"ARF", "AC4"}},
        {"a line of its own date for each", {{1, kDay}, {2, other}}, {{other, "AC4"}, {kDay, "ARF"}}, {"ARF", "AC4"}},
    };
    for (const Case& c : cases) {
        gMainDb->Execute(QStringLiteral("DELETE FROM items"), dao::dbFailOnError);
        gMainDb->Execute(QStringLiteral("DELETE FROM claims"), dao::dbFailOnError);
        gMainDb->Execute(QStringLiteral("DELETE FROM ministryfiles"), dao::dbFailOnError);
        dialogs->clear();
        addClaim(1, QStringLiteral("00001234"));
        for (const Stored& s : c.items)
            storedItem(1, s.itemID, a7, s.date, d, 0);
        HxGenerator g;
        g.hx1(true).hxh(hxClaimOf());
        for (const Line& l : c.lines)
            g.hxt(itemOf(a7, l.date, d, QString(), {QLatin1String(l.code)}));
        readReport(g.hx9().file());
        for (size_t k = 0; k < c.items.size(); ++k) {
            EXPECT_EQ(item(1, c.items[k].itemID).status.toInt(), 1) << c.name << " item " << c.items[k].itemID;
            EXPECT_EQ(item(1, c.items[k].itemID).errors.toString(), QLatin1String(c.errorsAfter[k]))
                << c.name << " item " << c.items[k].itemID;
        }
        EXPECT_TRUE(dialogs->messages().isEmpty()) << c.name << ": " << dialogs->messages().join('\n').toStdString();
    }
}

TEST_F(ErrorReportTest, EveryAccountFindsItsOwnClaimsAsTheDatabaseComparesNumbers)
{
    // Accounts written otherwise than stored (case, also of an accented
    // letter, trailing blanks), one named twice, one unknown, and more
    // accounts than one look-up takes.
    struct Account {
        QString stored;        // empty: none stored
        QString inFile;
    };
    // The first and fourth differ from the stored number in case, the second in trailing blanks,
    // and the third repeats the second's claim. The last has no claim at all.
    std::vector<Account> accounts = {
        {QStringLiteral("ABC12345"), QStringLiteral("abc12345")},
        {QStringLiteral("12345"), QStringLiteral("12345   ")},
        {QStringLiteral("12345"), QStringLiteral("12345")},
        {QStringLiteral("\u00c9A000001"), QStringLiteral("\u00e9a000001")},
        {QString(), QStringLiteral("99999999")},
    };
    // Eight digits with leading zeros, so "00000001" to "00000400". None of them equals one of the
    // special numbers above.
    for (int n = 1; n <= 400; ++n) {
        const QString acct = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
        accounts.push_back({acct, acct});
    }
    HxGenerator g;
    g.hx1(true);
    long claimID = 0;
    // Keeps the second "12345" from storing a second claim. The 405 accounts therefore give 403
    // claims, each with one open item.
    QSet<QString> stored;
    // Joins the hundreds of inserts into one transaction instead of committing each by itself.
    gMainDb->BeginTrans();
    for (const Account& a : accounts) {
        if (!a.stored.isEmpty() && !stored.contains(a.stored)) {
            stored.insert(a.stored);
            ++claimID;
            addClaim(claimID, a.stored, QStringLiteral("Last%1").arg(claimID), QStringLiteral("First%1").arg(claimID));
            storedItem(claimID, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
        }
        // Written for every account, including the one without a claim, so the report's items line
        // up with accounts by index.
        g.hxh(hxClaimOf({}, a.inFile)).hxt(itemOf());
    }
    gMainDb->CommitTrans();
    g.hx9();
    const LoadDataResult r = readReport(g.file());
    ASSERT_TRUE(r.errorReport);
    ASSERT_EQ(r.errorReport->items.size(), accounts.size());
    // Claims were stored in the order their accounts first came.
    std::map<QString, long> idOf;
    long next = 0;
    // Repeats the numbering of the loop above: a number goes up only when a stored account comes
    // for the first time. The patients' names were made from those numbers, so a name shows which
    // claim was found.
    for (const Account& a : accounts)
        if (!a.stored.isEmpty() && !idOf.count(a.stored))
            idOf[a.stored] = ++next;
    for (size_t k = 0; k < accounts.size(); ++k) {
        const Account& a = accounts[k];
        const QString name = a.stored.isEmpty() ? QStringLiteral(" ")
                                                : QStringLiteral("First%1 Last%1").arg(idOf[a.stored]);
        EXPECT_EQ(r.errorReport->items[k].sName, name) << a.inFile.toStdString();
    }
    // Each stored item marked, once: the second "12345" finds it rejected
    // already; an account without claims names no item unknown.
    for (const auto& [acct, id] : idOf)
        EXPECT_EQ(item(id, 1).status.toInt(), 1) << acct.toStdString();
    // 403 marks for 405 items: the repeated "12345" and the unknown account add none.
    EXPECT_EQ(r.errorReport->marks.size(), idOf.size());
    EXPECT_EQ(dialogs->messages(), QStringList());
}

TEST_F(ErrorReportTest, ALongListKeepsTheCodesThatFitInErrorsAndTheWholeListBeside)
{
    addClaim(1, QStringLiteral("00001234"));
    storedItem(1, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    HxGenerator g;
    // Fifteen codes of three characters with 14 commas make a list of 59 characters, far more than
    // Errors takes. Claim, registration and item codes are joined in that order.
    g.hx1(true)
        .hxh(hxClaimOf({"EH1", "EH2", "EH3", "EH4", "EH5"}))
        .hxr(QStringLiteral("123456789012"), QStringLiteral("TREMBLAY"), QStringLiteral("MARIE"), {"ER1", "ER2", "ER3", "ER4", "ER5"})
        .hxt(itemOf(QStringLiteral("A007A"), kDay, QStringLiteral("401"), QStringLiteral("35"), {"ET1", "ET2", "ET3", "ET4", "ET5"}))
        .hx9();
    ErrorRecorder errors;
    const LoadDataResult r = readReport(g.file(), true);
    EXPECT_TRUE(errors.reports.empty());
    ASSERT_TRUE(r.errorReport);
    // The viewer and the paper keep the whole list.
    const QString full = QStringLiteral("EH1,EH2,EH3,EH4,EH5,ER1,ER2,ER3,ER4,ER5,ET1,ET2,ET3,ET4,ET5");
    EXPECT_EQ(r.errorReport->items.at(0).sErrors, full);
    ASSERT_EQ(shownRows.size(), 1);
    EXPECT_TRUE(shownRows[0].contains(full));
    EXPECT_EQ(item(1, 1).status.toInt(), 1);
    // "35" and five codes with their commas make 22 characters. A sixth code would bring it to 26,
    // so the list ends at a whole code and not in the middle of one.
    EXPECT_EQ(item(1, 1).errors.toString(), QStringLiteral("35,EH1,EH2,EH3,EH4,EH5"));
    // The uncut list also begins with the explanatory code, unlike the one the viewer shows.
    EXPECT_EQ(wholeList(1, 1), QStringLiteral("35,") + full);
    // The registration number and names of the second header replace the first's.
    EXPECT_TRUE(shownRows[0].contains(QStringLiteral("|123456789012 AB|MARIE TREMBLAY |")));
    // The paper breaks the list into pieces of 12 characters, and this is the first of them.
    EXPECT_TRUE(printedTexts().contains(QStringLiteral("EH1,EH2,EH3,")));

    // A remittance advice that writes the item's code later leaves no list of the report behind.
    gMainDb->Execute(QStringLiteral("UPDATE items SET FeePaid = 0"), dao::dbFailOnError);
    // Dated as the stored item, so that the advice finds it. Its explanatory code 30 has to
    // replace the whole of Errors, and ErrorList must become Null, or the old report's codes would
    // stay beside the new one.
    RaGenItem paid;
    paid.date = kDay;
    paid.expl = QStringLiteral("30");
    paid.paidCents = 3000;
    readAs(QStringLiteral("PA123456.001"), RaGenerator().hr1().hr4().hr5(paid).file());
    EXPECT_EQ(item(1, 1).errors.toString(), QStringLiteral("30"));
    EXPECT_TRUE(wholeList(1, 1).isNull());
}

TEST_F(ErrorReportTest, FitErrorListKeepsWholeCodes)
{
    EXPECT_EQ(FitErrorList(QStringLiteral("A,B")), QStringLiteral("A,B"));
    // 19 characters for five codes, plus a comma and "E", make 21, which fits. In the next line a
    // sixth full code makes 23, which does not, and the code is dropped together with its comma.
    EXPECT_EQ(FitErrorList(QStringLiteral("EH1,EH2,EH3,EH4,EH5,E")), QStringLiteral("EH1,EH2,EH3,EH4,EH5,E"));
    EXPECT_EQ(FitErrorList(QStringLiteral("EH1,EH2,EH3,EH4,EH5,EH6")), QStringLiteral("EH1,EH2,EH3,EH4,EH5"));
}

TEST_F(ErrorReportTest, MessagesAndEmptyReports)
{
    // A message before any item marks the empty row, which goes once items follow.
    {
        HxGenerator g;
        // One message stands before the claim header and one after the item. The item's row gets
        // its "See Messages" from the second; the first is still listed in the message text.
        g.hx1(true).hx8(QStringLiteral("01"), QStringLiteral("FIRST MESSAGE")).hxh(hxClaimOf()).hxt(itemOf());
        g.hx8(QStringLiteral("02"), QStringLiteral("ABOUT THE ITEM")).hx9();
        readReport(g.file());
        ASSERT_EQ(shownRows.size(), 1);
        EXPECT_TRUE(shownRows[0].endsWith(QStringLiteral("|See Messages")));
        EXPECT_EQ(shownTotal, QStringLiteral("Total Items: 1"));
        EXPECT_TRUE(shownMessages.startsWith(QStringLiteral("01 - FIRST MESSAGE")));
        EXPECT_TRUE(shownMessages.contains(QStringLiteral("02 - ABOUT THE ITEM")));
    }
    // Only a message: the marked empty row stays.
    {
        HxGenerator g;
        g.hx1(true).hx8(QStringLiteral("01"), QStringLiteral("ONLY A MESSAGE")).hx9();
        readReport(g.file());
        ASSERT_EQ(shownRows.size(), 1);
        EXPECT_TRUE(shownRows[0].endsWith(QStringLiteral("|See Messages")));
        // The total counts items, not rows: the single row here is the empty one.
        EXPECT_EQ(shownTotal, QStringLiteral("Total Items: 0"));
    }
    // Neither items nor messages.
    {
        HxGenerator g;
        g.hx1(true).hx9();
        readReport(g.file());
        ASSERT_EQ(shownRows.size(), 1);
        // Seventeen empty cells joined by bars. A report without items still shows one row, and
        // without a message its last cell stays empty too.
        EXPECT_EQ(shownRows[0], QStringList(17, QString()).join(QLatin1Char('|')));
        EXPECT_EQ(shownTotal, QStringLiteral("Total Items: 0"));
        EXPECT_EQ(shownMessages, QStringLiteral("This file contains no OHIP messages."));
    }
}

// The trailer counts the claim headers, registration records, items and
// messages since the trailer before; a report whose records do not come to
// its counts is shown and marks nothing. A trailer without counts checks
// nothing.
TEST_F(ErrorReportTest, ATrailerThatCountsOtherRecordsThanTheFileHoldsMarksNothing)
{
    // Three open items: two on the first claim and one on the second. The statuses are collected
    // further down in the order (1,1), (1,2), (2,1), and marked follows it.
    addClaim(1, QStringLiteral("00001234"));
    storedItem(1, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    storedItem(1, 2, QStringLiteral("A008A"), kDay, QStringLiteral("401"), 0);
    addClaim(2, QStringLiteral("00005678"));
    storedItem(2, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    // HX1, HXH, HXR (3), HXT, HX8 (5), HXT (6), HX9 (7), HX1, HXH (9), HXT (10), HX9 (11).
    const auto report = [](bool v03, bool counts = true) {
        // Two providers, each with a trailer of its own. The first trailer covers one claim
        // header, one registration record, two items and one message, the second one claim header
        // and one item.
        HxGenerator g;
        g.hx1(v03).hxh(hxClaimOf()).hxr(QStringLiteral("123456789012"), QStringLiteral("DOE"), QStringLiteral("JOHN"));
        g.hxt(itemOf()).hx8(QStringLiteral("AR"), QStringLiteral("MISSING REFERRING PHYSICIAN NUMBER"));
        g.hxt(itemOf(QStringLiteral("A008A"))).hx9(counts);
        g.hx1(v03, QStringLiteral("1234"), QStringLiteral("654321")).hxh(hxClaimOf({}, QStringLiteral("00005678"))).hxt(itemOf());
        g.hx9(counts);
        return g;
    };
    // Line numbers count from 1, as in the messages. The generator is taken by value, so removing
    // lines changes no other case.
    const auto without = [](HxGenerator g, std::initializer_list<int> lines) { return JoinLinesWithout(g.lines(), lines); };
    const auto doubled = [](HxGenerator g, int line) {
        g.lines().insert(line, g.lines()[line - 1]);
        return g.file();
    };
    struct Case {
        const char* name;
        QByteArray file;
        const char* counted;  // what the first trailer that disagrees counts; empty when every one agrees
        long line = 0;        // that trailer's line
        QList<int> marked{1, 1, 1};  // the items' statuses after a reading that marks
    } const cases[] = {
        {"whole, current layout", report(true).file(), ""},
        {"whole, older layout", report(false).file(), ""},
        {"trailers without counts", without(report(true, false), {4}), "", 0, {0, 1, 1}},
        {"an item missing", without(report(true), {4}), "2 item records where 1 was read", 6},
        {"a message missing", without(report(false), {5}), "1 message where 0 were read", 6},
        {"a registration record missing", without(report(true), {3}), "1 registration record where 0 were read", 6},
        {"the second claim missing", without(report(true), {9, 10}),
         "1 claim header where 0 were read, and 1 item record where 0 were read", 9},
        {"an item twice", doubled(report(true), 10), "1 item record where 2 were read", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opens all items again, and the next line forgets the recorded file, so that each case
        // starts as a first reading.
        gMainDb->Execute(QStringLiteral("UPDATE items SET Status = 0, Errors = Null"), dao::dbFailOnError);
        gMainDb->Execute(QStringLiteral("DELETE FROM ministryfiles"), dao::dbFailOnError);
        dialogs->clear();
        const LoadDataResult r = readReport(c.file);
        ASSERT_TRUE(r.errorReport);
        QList<int> statuses;
        // The loop's own item hides the fixture's method of that name, hence this->.
        for (const auto& [claim, item] : {std::pair{1, 1}, {1, 2}, {2, 1}})
            statuses << this->item(claim, item).status.toInt();
        // An empty text means that every trailer agrees, so the report must mark its items without
        // asking anything.
        if (!*c.counted) {
            EXPECT_EQ(r.errorReport->outcome, ErOutcome::Marked);
            EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(statuses, c.marked);
            continue;
        }
        EXPECT_EQ(r.errorReport->outcome, ErOutcome::Stopped);
        EXPECT_EQ(r.errorReport->lStopLine, c.line);
        EXPECT_TRUE(r.bRefused);
        EXPECT_EQ(dialogs->messages(),
                  QStringList{QStringLiteral("No item was marked: its trailer at line %1 counts %2, so a record is missing or the "
                                             "file is damaged.\r\nIts records are shown as read. Read a whole copy of the "
                                             "report to mark its items.")
                                  .arg(c.line)
                                  .arg(QLatin1String(c.counted))});
        EXPECT_EQ(statuses, (QList<int>{0, 0, 0}));
        // The stopped reading is not recorded, so a whole copy of the report can still be read
        // later and mark its items.
        EXPECT_EQ(ministryFileRows(), 0);
        EXPECT_FALSE(shownRows.isEmpty()) << "shown as read";
    }
}

// The checks report and the record is still handled by its third
// character; a record of the wrong length is shown but the file marks nothing.
TEST_F(ErrorReportTest, RecordChecksReportAndTheRecordIsStillHandled)
{
    addClaim(1, QStringLiteral("00001234"));
    storedItem(1, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    HxGenerator g;
    g.hx1(true).hxh(hxClaimOf()).hxt(itemOf()).hx9();
    // Changes only the first two characters of the claim header. Its third, H, still makes it a
    // header, so the item gets its row and is marked, and the wrong identifier brings just a
    // message.
    g.lines()[1].replace(0, 2, "HR");    // a remittance identifier
    readReport(g.file());
    EXPECT_EQ(dialogs->messages(),
              QStringList{QStringLiteral("Invalid Transaction Identifier\r\nValue\tHR\r\nExpected\tHX\r\nLine #\t2") +
                          inFile(QStringLiteral("EA123456.001"))});
    EXPECT_EQ(shownRows.size(), 1);
    EXPECT_EQ(item(1, 1).status.toInt(), 1);

    gMainDb->Execute(QStringLiteral("UPDATE items SET Status = 0, Errors = Null"), dao::dbFailOnError);
    // One blank too many on the item record. The altered HR is still in the file, so three
    // messages follow: the identifier, the length, and the notice that nothing was marked.
    g.lines()[2] += ' ';                 // 80 characters
    dialogs->clear();
    const LoadDataResult r = readReport(g.file());
    const QStringList messages = dialogs->messages();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[1], QStringLiteral("Incorrect record length\r\nValue\t80\r\nExpected\t79\r\nLine #\t3") +
                               inFile(QStringLiteral("EA123456.001")));
    EXPECT_TRUE(messages[2].startsWith(QStringLiteral("No item was marked: the record at line 3 is not 79 characters long")));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("EDT Error Report"));
    EXPECT_EQ(shownRows.size(), 1);
    EXPECT_EQ(item(1, 1).status.toInt(), 0);
    EXPECT_TRUE(r.bRefused);
    // Damage counts as refused and as not read through, although the row is shown.
    EXPECT_FALSE(r.bReadThrough);
    // The row was left by the first reading, which did mark its item.
    EXPECT_EQ(ministryFileRows(), 1) << "only the first reading recorded";
}

TEST_F(ErrorReportTest, AnInvalidOlderProviderHeaderStopsAndMarksNothing)
{
    addClaim(1, QStringLiteral("00001234"));
    storedItem(1, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    HxGenerator g;
    g.hx1(true).hxh(hxClaimOf()).hxt(itemOf()).hx1(false).hxh(hxClaimOf()).hxt(itemOf(QStringLiteral("A008A")));
    g.lines()[3].replace(16, 3, "X12");
    // Taken before the reading and compared afterwards, which covers more than the one item: the
    // first provider's item, read before the stop, must not be marked either.
    const QString before = snapshot();
    const LoadDataResult r = readReport(g.file(), true);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages()[0], QStringLiteral("This file does not appear to be a valid OHIP file.\r\nValue\tOHIP EDT Error "
                                                     "Report File\r\nExpected\t\r\nLine #\t4") +
                                          inFile(QStringLiteral("EA123456.001")));
    ASSERT_TRUE(r.errorReport);
    EXPECT_EQ(r.errorReport->outcome, ErOutcome::Stopped);
    // Only the item before the bad header has a row; A008A comes after the stop.
    EXPECT_EQ(shownRows.size(), 1);
    EXPECT_EQ(snapshot(), before);
    // The print was begun and has to be ended properly, with the item read so far on it.
    EXPECT_TRUE(recorder->lastDocument().ended);
    EXPECT_TRUE(printedTexts().contains(QStringLiteral("A007A")));
}

TEST_F(ErrorReportTest, ReadAgainAfterAResubmissionTheFileMarksNothing)
{
    addClaim(1, QStringLiteral("00001234"));
    storedItem(1, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    HxGenerator g;
    g.hx1(true).hxh(hxClaimOf({QStringLiteral("EH1")})).hxt(itemOf()).hx9();
    readReport(g.file());
    EXPECT_EQ(item(1, 1).status.toInt(), 1);
    // Corrected and sent again: open once more.
    gMainDb->Execute(QStringLiteral("UPDATE items SET Status = 0, Errors = Null"), dao::dbFailOnError);
    dialogs->clear();
    // The same records under the name the window gives a file read before.
    const LoadDataResult again = readAs(QStringLiteral("!EA123456.001"), g.file("\n"));
    ASSERT_TRUE(again.errorReport);
    EXPECT_EQ(again.errorReport->outcome, ErOutcome::AlreadyApplied);
    EXPECT_EQ(item(1, 1).status.toInt(), 0);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].startsWith(QStringLiteral("This error report was already read on ")));
    EXPECT_EQ(shownRows.size(), 1);
    // A report already read is still shown, so this is the second viewer.
    EXPECT_EQ(errorViewers, 2);
}

TEST_F(ErrorReportTest, AnyLineEndReadsAlikeAndACutLastLineIsNamed)
{
    HxGenerator g;
    g.hx1(true).hxh(hxClaimOf()).hxt(itemOf()).hxt(itemOf(QStringLiteral("A008A"))).hx9();
    // No claims are stored, so no item can be marked or named unknown. The only messages to come
    // are about the file itself.
    readReport(g.file("\r\n"));
    const QStringList crlf = shownRows;
    ASSERT_EQ(crlf.size(), 2);
    for (const QByteArray& end : {QByteArray("\n"), QByteArray("\r")}) {
        dialogs->clear();
        readReport(g.file(end));
        EXPECT_EQ(shownRows, crlf);
        // The same records, whatever ends their lines.
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(dialogs->messages()[0].startsWith(QStringLiteral("This error report was already read on ")));
    }
    dialogs->clear();
    QByteArray cut = g.file();
    // Takes off the two characters of the last line end and 20 of the trailer's own. The trailer
    // is then too short and is named, while both items before it keep their rows.
    cut.chop(2 + 20);
    readReport(cut);
    EXPECT_EQ(lengthMessages(dialogs->messages()), 1);
    EXPECT_EQ(shownRows.size(), 2);
}

TEST_F(ErrorReportTest, AnEmptyLineBeforeMoreRecordsStopsWithoutMarking)
{
    addClaim(1, QStringLiteral("00001234"));
    storedItem(1, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    HxGenerator g;
    // The empty line is the fourth and the trailer stands after it. Records behind an empty line
    // mean a damaged file, so the reading stops there and marks nothing.
    g.hx1(true).hxh(hxClaimOf()).hxt(itemOf()).raw(QByteArray()).hx9();
    const LoadDataResult r = readReport(g.file());
    ASSERT_TRUE(r.errorReport);
    EXPECT_EQ(r.errorReport->outcome, ErOutcome::Stopped);
    EXPECT_EQ(item(1, 1).status.toInt(), 0);
    EXPECT_EQ(shownRows.size(), 1);
    // Empty lines at the very end are the end.
    HxGenerator tail;
    // The same records with the empty lines after the trailer. The item was left open by the
    // stopped reading, so this one can mark it.
    tail.hx1(true).hxh(hxClaimOf()).hxt(itemOf()).hx9().raw(QByteArray()).raw(QByteArray());
    dialogs->clear();
    EXPECT_EQ(readReport(tail.file()).errorReport->outcome, ErOutcome::Marked);
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(ErrorReportTest, ThePrintHasTwoLinesAnItemUnderItsProvider)
{
    addClaim(1, QStringLiteral("00001234"));
    HxGenerator g;
    g.hx1(true).hxh(hxClaimOf({QStringLiteral("EH1"), QStringLiteral("EH2"), QStringLiteral("EH3")}))
        .hxt(itemOf(QStringLiteral("A007A"), kDay, QStringLiteral("401"), QString(), {QStringLiteral("AB")}))
        .hx9();
    readReport(g.file(), true);
    const RecordedDocument& doc = recorder->lastDocument();
    ASSERT_TRUE(doc.ended);
    const QStringList texts = printedTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("EDT Error Report - File Name: EA123456.001 - Print Date: ") + FormatShortDate(Today())));
    EXPECT_TRUE(texts.contains(QStringLiteral("*** Claims for: 1234-123456-00 ***")));
    for (const char* header : {"Acct/HIN", "Name/DOB", "Ch.To", "SC/DC", "Ref.Doc", "Date/Amt", "Errors"}) {
        // Only the beginning is compared, so a heading may carry more text after it.
        const bool found = std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.startsWith(QLatin1String(header)); });
        EXPECT_TRUE(found) << header;
    }
    // A list of 14 characters: 12 on the first line, 2 on the second.
    EXPECT_TRUE(texts.contains(QStringLiteral("EH1,EH2,EH3,")));
    // The rest of the list "EH1,EH2,EH3,AB" after its first 12 characters.
    EXPECT_TRUE(texts.contains(QStringLiteral("AB")));
    for (const char* t : {"00001234", "1234567890 AB", "John Doe", "A007A", "401", "654321", "1234", "$33.70"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(t))) << t;
    // The birth date is not in the viewer's row as the first test lists it, but the paper prints
    // it with the item.
    EXPECT_TRUE(texts.contains(FormatShortDate(QDate(1970, 5, 6))));
}

TEST_F(ErrorReportTest, TheMinistrysMessagesPrintUnderTheItemTheyFollow)
{
    addClaim(1, QStringLiteral("00001234"));
    HxGenerator g;
    g.hx1(true).hxh(hxClaimOf({QStringLiteral("AC1")}))
        .hxt(itemOf(QStringLiteral("A007A"), kDay, QStringLiteral("401"), QString(), {QStringLiteral("AC1")}))
        .hx8(QStringLiteral("AC"), QStringLiteral("HEALTH NUMBER NOT ELIGIBLE"))
        .hx8(QStringLiteral("AC"), QStringLiteral("ON THE DATE OF SERVICE"))
        .hxt(itemOf(QStringLiteral("A008A"), kDay, QStringLiteral("401"), QString(), {QStringLiteral("EH1")}))
        .hx9();
    readReport(g.file(), true);
    QStringList texts = printedTexts();
    // Empty texts are removed so that the entry at first + 1 is the next one a reader of the paper
    // would see.
    texts.removeAll(QString());
    const qsizetype first = texts.indexOf(QStringLiteral("AC - HEALTH NUMBER NOT ELIGIBLE"));
    ASSERT_GE(first, 0) << texts.join(u'|').toStdString();
    EXPECT_EQ(texts.value(first + 1), QStringLiteral("AC - ON THE DATE OF SERVICE"));
    // After the first item's two lines, before the second item.
    EXPECT_LT(texts.indexOf(QStringLiteral("$33.70")), first);
    EXPECT_GT(texts.indexOf(QStringLiteral("A008A")), first);
    // Counts texts that hold " - ". The title holds it twice but is one text, and each message is
    // one, which makes three. A message printed twice would raise the count.
    EXPECT_EQ(texts.filter(QStringLiteral(" - ")).size(), 3) << "the title and the two messages, once each";

    // Pages of items with their messages: each page ends before its footer.
    HxGenerator many;
    many.hx1(true).hxh(hxClaimOf({QStringLiteral("AC1")}));
    // Forty items of different dates with three messages each, enough to run over a page end. A
    // break may then fall between an item and its messages.
    for (int i = 0; i < 40; ++i)
        many.hxt(itemOf(QStringLiteral("A007A"), kDay.addDays(-i), QStringLiteral("401"), QString(), {QStringLiteral("AC1")}))
            .hx8(QStringLiteral("AC"), QStringLiteral("HEALTH NUMBER NOT ELIGIBLE"))
            .hx8(QStringLiteral("AC"), QStringLiteral("ON THE DATE OF SERVICE"))
            .hx8(QStringLiteral("AC"), QStringLiteral("CALL THE PATIENT"));
    many.hx9();
    recorder->clear();
    // Read under another name than the first report, after the recorder was cleared, so the pages
    // looked at belong to this print only.
    readAs(QStringLiteral("EA123456.002"), many.file(), true);
    ASSERT_GE(recorder->lastDocument().pages.size(), 2u);
    // One for each item: no message is lost or repeated where a page ends.
    EXPECT_EQ(printedTexts().count(QStringLiteral("AC - ON THE DATE OF SERVICE")), 40);
    EXPECT_EQ(CrowdedTexts(recorder->lastDocument(), recorder->metrics()), "");
    for (const RecordedPage& page : recorder->lastDocument().pages)
        for (const RecordedItem* t : page.itemsOfKind(RecordedItem::Text)) {
            // The footer is meant to stand in the bottom margin, so it alone is left out of the
            // check.
            if (t->text != PrintFooterText()) {
                EXPECT_LE(t->y2, PrnMarginY + PrnHeight) << t->text.toStdString() << " in the bottom margin";
            }
        }
}

TEST_F(ErrorReportTest, ADatabaseFailureEndsThroughTheErrorExitWithNothingLeftOpen)
{
    addClaim(1, QStringLiteral("00001234"));
    // Without the table the reading fails once it comes to the items, although the claim itself
    // can be found.
    gMainDb->Execute(QStringLiteral("DROP TABLE items"), dao::dbFailOnError);
    HxGenerator g;
    g.hx1(true).hxh(hxClaimOf()).hxt(itemOf());
    ErrorRecorder errors;
    const LoadDataResult r = readReport(g.file(), true);
    ASSERT_EQ(errors.reports.size(), 1u);
    // The failure goes through the reader's own error exit. No report is returned and no viewer is
    // shown or left loaded, so a caller must expect errorReport to be empty.
    EXPECT_TRUE(errors.last().details.startsWith(QStringLiteral("LoadData")));
    EXPECT_FALSE(r.errorReport);
    EXPECT_EQ(errorViewers, 0);
    EXPECT_FALSE(IsLoaded<frmViewError>());
}

TEST_F(ErrorReportTest, ItemsAreMarkedEvenWithTheReconciliationSwitchedOff)
{
    addClaim(1, QStringLiteral("00001234"));
    storedItem(1, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    HxGenerator g;
    g.hx1(true).hxh(hxClaimOf({QStringLiteral("EH1")})).hxt(itemOf()).hx9();
    load(writeRa(QStringLiteral("EA123456.001"), g.file()), true);
    // Marking rejected items does not depend on the reconciliation setting, which governs other
    // work.
    EXPECT_EQ(item(1, 1).status.toInt(), 1);
    EXPECT_EQ(item(1, 1).errors.toString(), QStringLiteral("EH1"));
}

// Items of one claim, a registration record between them, and the next claim:
// each item keeps its own error list, name and number, as the stored errors do.
TEST_F(ErrorReportTest, ItemsInTurnKeepTheirOwnListsNamesAndNumbers)
{
    addClaim(1, QStringLiteral("00001234"));
    addClaim(2, QStringLiteral("00005678"));
    // The services of claim 1 differ in code, so each line can match only its own item, and a list
    // written to the wrong one would show.
    storedItem(1, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    storedItem(1, 2, QStringLiteral("G365A"), kDay, QStringLiteral("401"), 0);
    storedItem(1, 3, QStringLiteral("A008A"), kDay, QStringLiteral("401"), 0);
    storedItem(2, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    HxGenerator g;
    // The registration record stands between the first and second items, so ER1 and the new name
    // apply from the second item on. The next claim header ends both: the last item has neither
    // EH1 nor ER1.
    g.hx1(true)
        .hxh(hxClaimOf({QStringLiteral("EH1")}))
        .hxt(itemOf(QStringLiteral("A007A"), kDay, QStringLiteral("401"), QString(), {QStringLiteral("EA1")}))
        .hxr(QStringLiteral("123456789012"), QStringLiteral("TREMBLAY"), QStringLiteral("MARIE"), {QStringLiteral("ER1")})
        .hxt(itemOf(QStringLiteral("G365A"), kDay, QStringLiteral("401"), QStringLiteral("E"), {QStringLiteral("EA1")}))
        .hxt(itemOf(QStringLiteral("A008A"), kDay, QStringLiteral("401"), QString(), {QStringLiteral("EA1")}))
        .hxh(hxClaimOf({}, QStringLiteral("00005678")))
        .hxt(itemOf(QStringLiteral("A007A"), kDay, QStringLiteral("401"), QString(), {QStringLiteral("EA1")}))
        .hx9();
    const LoadDataResult r = readReport(g.file());
    ASSERT_TRUE(r.errorReport);
    const std::vector<ErItem>& items = r.errorReport->items;
    ASSERT_EQ(items.size(), 4u);
    struct Expected {
        const char* errors;
        const char* name;
        const char* healthNum;
        long claimID, itemID;
        const char* stored;
    };
    // The name from the registration record ends in a blank. The number takes its new digits but
    // keeps the AB of the claim header. Only the second item has an explanatory code, so only its
    // stored list differs from the one shown.
    const Expected expected[] = {
        {"EH1,EA1", "John Doe", "1234567890 AB", 1, 1, "EH1,EA1"},
        {"EH1,ER1,EA1", "MARIE TREMBLAY ", "123456789012 AB", 1, 2, "E,EH1,ER1,EA1"},
        {"EH1,ER1,EA1", "MARIE TREMBLAY ", "123456789012 AB", 1, 3, "EH1,ER1,EA1"},
        {"EA1", "John Doe", "1234567890 AB", 2, 1, "EA1"},
    };
    for (size_t k = 0; k < items.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(items[k].sErrors, QLatin1String(expected[k].errors));
        EXPECT_EQ(items[k].sName, QLatin1String(expected[k].name));
        EXPECT_EQ(items[k].sHealthNum, QLatin1String(expected[k].healthNum));
        EXPECT_EQ(item(expected[k].claimID, expected[k].itemID).status.toInt(), 1);
        EXPECT_EQ(item(expected[k].claimID, expected[k].itemID).errors.toString(), QLatin1String(expected[k].stored));
    }
}

// Numbers of the file that differ by case or trailing blanks each find the
// claims the database holds as equal to them, and numbers that only look
// alike (one blank short of a stored one, a longer stored one) do not.
TEST_F(ErrorReportTest, NumbersEqualToTheDatabaseShareTheirClaimsAndNoOthers)
{
    // Stored in capitals, with trailing blanks, one digit short of eight, and with a leading
    // blank. Case and trailing blanks do not count in the comparison; a leading blank does, so
    // "12" finds nothing while " 12" finds Delta.
    addClaim(1, QStringLiteral("ABC12345"), QStringLiteral("Alpha"), QStringLiteral("Ann"));
    addClaim(2, QStringLiteral("XY1   "), QStringLiteral("Bravo"), QStringLiteral("Bob"));
    addClaim(3, QStringLiteral("1234567"), QStringLiteral("Charlie"), QStringLiteral("Cy"));
    addClaim(4, QStringLiteral(" 12"), QStringLiteral("Delta"), QStringLiteral("Di"));
    for (long id = 1; id <= 4; ++id)
        storedItem(id, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"abc12345", "Ann Alpha"}, {"ABC12345", "Ann Alpha"}, {"Abc12345", "Ann Alpha"},
        {"xy1", "Bob Bravo"},      {"XY1     ", "Bob Bravo"}, {"12345678", " "},
        {"123456", " "},           {"12", " "},               {" 12", "Di Delta"},
    };
    HxGenerator g;
    g.hx1(true);
    for (const auto& [acct, name] : cases)
        g.hxh(hxClaimOf({}, QLatin1String(acct))).hxt(itemOf());
    g.hx9();
    const LoadDataResult r = readReport(g.file());
    ASSERT_TRUE(r.errorReport);
    // Each spelling has its own header and item, so the items can be compared with cases by index.
    // "12345678" and "123456" both miss the stored "1234567", one being longer and the other
    // shorter.
    ASSERT_EQ(r.errorReport->items.size(), std::size(cases));
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(r.errorReport->items[k].sName, QLatin1String(cases[k].second)) << cases[k].first;
    // Every number of the file keeps its own view of the claims: each of
    // the distinct ones that find claim 1 or 2 marks its item.
    std::map<long, int> marksOf;
    for (const ErMark& m : r.errorReport->marks)
        ++marksOf[m.claimID];
    // Claim 1 is found by three spellings, claim 2 by two and claim 4 by one: six marks for three
    // stored items. Claim 3 is found by none and is missing from the map.
    EXPECT_EQ(marksOf, (std::map<long, int>{{1, 3}, {2, 2}, {4, 1}}));
    EXPECT_EQ(dialogs->messages(), QStringList());
}

// The items' short texts are kept for the program's life and shared: they
// outlive the report, a changed copy changes no other, and they read as
// ordinary texts everywhere.
TEST_F(ErrorReportTest, ItemTextsOutliveTheReportAndChangeOnlyWhereChanged)
{
    addClaim(1, QStringLiteral("00001234"));
    storedItem(1, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    // The second claim has no admission date, which must give an empty text and not a date left
    // over from the claim before.
    HxGenClaim blankAdmission = hxClaimOf({QStringLiteral("EH1")});
    blankAdmission.admitDate = QDate();
    HxGenerator g;
    g.hx1(true)
        .hxh(hxClaimOf({QStringLiteral("EH1")}))
        .hxt(itemOf(QStringLiteral("A007A"), kDay, QStringLiteral("401"), QStringLiteral("E"), {QStringLiteral("EA1")}))
        .hxh(blankAdmission)
        .hxt(itemOf(QStringLiteral("A007A"), kDay, QStringLiteral("401"), QString(), {QStringLiteral("EA1")}))
        .hx9();
    // Declared outside the block so that the copies live on after the result they came from is
    // destroyed at its end.
    std::vector<ErItem> items;
    {
        const LoadDataResult r = readReport(g.file());
        ASSERT_TRUE(r.errorReport);
        items = r.errorReport->items;
    }
    ASSERT_EQ(items.size(), 2u);
    ErItem& a = items[0];
    const ErItem& b = items[1];
    EXPECT_EQ(a.sServiceCode, "A007A");
    EXPECT_EQ(a.sServiceDate, "2024/01/02");
    EXPECT_EQ(a.sErrors, "EH1,EA1");
    EXPECT_EQ(a.sExplCode, "E");
    EXPECT_EQ(a.sAdmitDate, "2023/12/30");
    EXPECT_TRUE(b.sAdmitDate.isEmpty());
    // No explanatory code gives an empty text, not a null one. Code that tells the two apart
    // relies on this.
    EXPECT_FALSE(b.sExplCode.isNull());
    EXPECT_TRUE(b.sExplCode.isEmpty());
    // Read as a terminated text, and changed in one copy only.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(a.sErrors.utf16())), "EH1,EA1");
    EXPECT_EQ(a.sErrors.utf16()[a.sErrors.size()], u'\0');
    // Appending, and writing through the index below, must give this copy its own storage first.
    // The other item was read with the same code and date and has to keep them.
    a.sServiceCode += QLatin1Char('X');
    a.sServiceDate[0] = QLatin1Char('1');
    EXPECT_EQ(a.sServiceCode, "A007AX");
    EXPECT_EQ(b.sServiceCode, "A007A");
    EXPECT_EQ(a.sServiceDate, "1024/01/02");
    EXPECT_EQ(b.sServiceDate, "2024/01/02");
    // A second reading of the same file gives the same texts.
    const LoadDataResult again = readReport(g.file());
    ASSERT_TRUE(again.errorReport);
    // The change made to the first copy must not come back through the shared texts: a new reading
    // still gives "A007A" and "2024/01/02".
    EXPECT_EQ(again.errorReport->items[0].sServiceCode, "A007A");
    EXPECT_EQ(again.errorReport->items[0].sServiceDate, "2024/01/02");
}

// A claim header cut off within its account number still finds the claims
// of the part it has, and one cut off before it finds none; the cut lines
// are named and still read, and the damaged file marks nothing.
TEST_F(ErrorReportTest, AHeaderCutOffInItsNumberFindsThePartItHas)
{
    // A stored claim whose number equals the first four characters of the other's, which is
    // exactly the part that the first cut leaves.
    addClaim(1, QStringLiteral("0000"), QStringLiteral("Echo"), QStringLiteral("Eve"));
    addClaim(2, QStringLiteral("00001234"), QStringLiteral("Fox"), QStringLiteral("Fay"));
    storedItem(1, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    storedItem(2, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 0);
    HxGenerator g;
    g.hx1(true);
    for (int k = 0; k < 4; ++k)
        g.hxh(hxClaimOf({}, QStringLiteral("00001234"))).hxt(itemOf());
    g.hx9();
    // Split at the line feed only. The carriage return stays at the end of each line, and
    // truncating a header takes it off as well.
    QList<QByteArray> lines = g.file().split('\n');
    // The headers: one cut within its number, one just before it, one
    // within its first character; the last stays whole.
    const int cuts[] = {27, 23, 24};
    for (int k = 0; k < 3; ++k) {
        // Headers and items alternate after the HX1, so the headers have the indexes 1, 3 and 5.
        // The assertion below guards that if the file is built differently.
        QByteArray& header = lines[1 + 2 * k];
        ASSERT_TRUE(header.startsWith("HXH"));
        header.truncate(cuts[k]);
    }
    const LoadDataResult r = readReport(lines.join('\n'));
    ASSERT_TRUE(r.errorReport);
    const std::vector<ErItem>& items = r.errorReport->items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].sName, "Eve Echo");
    EXPECT_EQ(items[0].sAcctNum, "0000");
    // No number means no claim. It must not find the claim of the header before it, and the text
    // is empty but not null.
    EXPECT_EQ(items[1].sName, " ");
    EXPECT_TRUE(items[1].sAcctNum.isEmpty());
    EXPECT_FALSE(items[1].sAcctNum.isNull());
    EXPECT_EQ(items[2].sName, " ");
    // A single "0" is looked up as it stands. No claim has that number, so the name is the lone
    // blank.
    EXPECT_EQ(items[2].sAcctNum, "0");
    EXPECT_EQ(items[3].sName, "Fay Fox");
    // One for each cut header; the whole fourth one brings none.
    EXPECT_EQ(lengthMessages(dialogs->messages()), 3);
    // Damaged: shown, and nothing marked.
    EXPECT_EQ(r.errorReport->outcome, ErOutcome::Stopped);
    EXPECT_EQ(item(1, 1).status.toInt(), 0);
    EXPECT_EQ(item(2, 1).status.toInt(), 0);
}

// A report of items the database does not hold says so once, naming them.
TEST_F(ErrorReportTest, UnknownItemsAreNamedInOneMessage)
{
    addClaim(1, QStringLiteral("00001234"));
    storedItem(1, 1, QStringLiteral("A008A"), kDay, QStringLiteral("401"), 0);
    struct Case {
        int unknown;
        int listed;
    } const cases[] = {{2, 2}, {40, 40}, {45, 40}};
    // At most 40 items are listed. The cases stay below the limit, meet it exactly and go five
    // over it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unknown);
        gMainDb->Execute(QStringLiteral("DELETE FROM ministryfiles"), dao::dbFailOnError);
        HxGenerator g;
        g.hx1(true).hxh(hxClaimOf());
        for (int k = 0; k < c.unknown; ++k)
            g.hxt(itemOf(QStringLiteral("A007A"), kDay.addDays(k)));
        // The known item comes after the unknown ones, which shows that they do not keep it from
        // being marked.
        g.hxt(itemOf(QStringLiteral("A008A"))).hx9();
        dialogs->clear();
        readReport(g.file());
        const QStringList messages = dialogs->messages();
        ASSERT_EQ(messages.size(), 1);
        const QStringList lines = messages[0].split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines[0], QStringLiteral("%1 rejected items match no service item of their claims (Unknown item):").arg(c.unknown));
        EXPECT_EQ(lines[1], QStringLiteral("Line #3\tServ.Code: A007A Diag.Code: 401 Serv.Date: 2024/01/02"));
        EXPECT_EQ(lines[c.listed], QStringLiteral("Line #%1\tServ.Code: A007A Diag.Code: 401 Serv.Date: %2")
                                       .arg(2 + c.listed)
                                       .arg(kDay.addDays(c.listed - 1).toString(QStringLiteral("yyyy/MM/dd"))));
        // The heading and the listed items, plus a closing line only when some were left out: 41
        // lines for 40 unknown items, 42 for 45, the last being "and 5 more."
        EXPECT_EQ(lines.size(), 1 + c.listed + (c.unknown > c.listed ? 1 : 0));
        if (c.unknown > c.listed) {
            EXPECT_EQ(lines.back(), QStringLiteral("and %1 more.").arg(c.unknown - c.listed));
        }
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
        // The limit holds for the message only. The viewer has a row for every item, 46 in the
        // last case.
        EXPECT_EQ(shownRows.size(), c.unknown + 1);
        EXPECT_EQ(item(1, 1).status.toInt(), 1) << "the known item is marked";
        gMainDb->Execute(QStringLiteral("UPDATE items SET Status = 0, Errors = Null"), dao::dbFailOnError);
    }
}

// An item rejected before takes a report's codes only from a copy, with
// other records, of a report applied under the same name; an item this
// reading marked keeps the codes of the first record that named it.
TEST_F(ErrorReportTest, ARejectedItemTakesTheCodesOfAChangedCopyOfItsReportOnly)
{
    struct Case {
        const char* name;
        const char* readBefore;   // a name recorded with other records, or none
        const char* readAs;
        const char* first;        // items.Errors of the rejected item after
        const char* second;       // and of the open one
    } const cases[] = {
        {"a changed copy under its name", "EA123456.001", "!EA123456.001", "E,EH1,EA1", "EH1,EB1"},
        {"another report", "EB123456.001", "EA123456.001", "OLD", "EH1,EB1"},
        {"no report read before", nullptr, "EA123456.001", "OLD", "EH1,EB1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"items", "claims", "ministryfiles"})
            gMainDb->Execute(QStringLiteral("DELETE FROM ") + QLatin1String(table), dao::dbFailOnError);
        addClaim(1, QStringLiteral("00001234"));
        // The only item stored at this point, so the next statement gives OLD to it alone. The
        // open item has to be added after that update.
        storedItem(1, 1, QStringLiteral("A007A"), kDay, QStringLiteral("401"), 1);
        gMainDb->Execute(QStringLiteral("UPDATE items SET Errors = 'OLD'"), dao::dbFailOnError);
        storedItem(1, 2, QStringLiteral("A008A"), kDay, QStringLiteral("401"), 0);
        // The recorded bytes do not fit the records read below, so the reading is not taken for a
        // repeat and may mark. In the first case the name agrees once the mark in front is left
        // aside.
        if (c.readBefore)
            RecordMinistryFile(QLatin1String(c.readBefore), QStringLiteral("ER"), QByteArray(32, 'x'));
        HxGenerator g;
        g.hx1(true).hxh(hxClaimOf({QStringLiteral("EH1")}));
        g.hxt(itemOf(QStringLiteral("A007A"), kDay, QStringLiteral("401"), QStringLiteral("E"), {QStringLiteral("EA1")}));
        // The same item again: this reading gave it its codes already.
        g.hxt(itemOf(QStringLiteral("A007A"), kDay, QStringLiteral("401"), QString(), {QStringLiteral("EC1")}));
        g.hxt(itemOf(QStringLiteral("A008A"), kDay, QStringLiteral("401"), QString(), {QStringLiteral("EB1")})).hx9();
        const LoadDataResult r = readAs(QLatin1String(c.readAs), g.file());
        ASSERT_TRUE(r.errorReport);
        EXPECT_EQ(r.errorReport->outcome, ErOutcome::Marked);
        EXPECT_EQ(item(1, 1).status.toInt(), 1);
        EXPECT_EQ(item(1, 1).errors.toString(), QLatin1String(c.first));
        EXPECT_EQ(item(1, 2).errors.toString(), QLatin1String(c.second));
        // Counts the items whose codes were replaced although they were rejected before: 1 for the
        // changed copy, and 0 where OLD stays.
        EXPECT_EQ(r.errorReport->lReplaced, QLatin1String(c.first) == QLatin1String("OLD") ? 0 : 1);
    }
}
