// Invoices to third parties: numbers, identifiers and the claims' invoice
// lists; the printed invoice on the recording printer, reprints and a printer
// failure; the invoice box's list and keys; Invoice Paid.
#include "claims/entry/frmClaim.h"
#include "claims/history/Invoices.h"
#include "core/Conversions.h"
#include "core/frmWorking.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"
#include "platform/db/ImmediateTrans.h"
#include "tests/claims/PastClaimsFixture.h"
#include "tests/support/FailingPrinterDC.h"
#include "tests/support/PrintedLayout.h"

#include <QProcess>

namespace {

TEST(InvoiceRules, NumbersAndTheClaimsInvoiceLists)
{
    const QDateTime at(QDate(2025, 3, 5), QTime(14, 7, 9));
    // A number is the payee's first three characters followed by the time as yyMMddhhmmss. A
    // shorter name is padded with blanks to three, so "Al" gives "Al ".
    EXPECT_EQ(invoices::InvoiceNumber(QStringLiteral("Al"), at), "Al 250305140709");
    EXPECT_EQ(invoices::InvoiceNumber(QStringLiteral("Acme Insurance"), at), "Acm250305140709");
    EXPECT_EQ(invoices::InvoiceNumber(QString(), at), "   250305140709") << "a payee without a name";
    // No payee at all is not the same as an empty name: the prefix is left out altogether and only
    // the twelve digits remain.
    EXPECT_EQ(invoices::InvoiceNumber(std::nullopt, at), "250305140709");

    // A claim's list holds invoice identifiers, each closed by "!". A plain search for "7!" would
    // also find it in "17!", so these cases check that only a whole identifier counts, and that
    // adding one already held changes nothing.
    const struct {
        const char* list;
        qint64 id;
        bool holds;
        const char* after;
    } cases[] = {
        {"", 7, false, "7!"},        {"3!", 7, false, "3!7!"},   {"7!", 7, true, "7!"},
        {"3!7!", 7, true, "3!7!"},   {"17!", 7, false, "17!7!"}, {"71!", 7, false, "71!7!"},
        {"5!1!", 1, true, "5!1!"},   {"12!", 1, false, "12!1!"}, {"4!13!", 1, false, "4!13!1!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(invoices::ListHolds(QLatin1String(c.list), c.id), c.holds) << c.list;
        EXPECT_EQ(invoices::WithInvoice(QLatin1String(c.list), c.id), QLatin1String(c.after)) << c.list;
    }
}

class InvoicesTest : public PastClaimsTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the statements below update rows that it provides.
        PastClaimsTest::SetUp();
        gOptions[2] = false;
        exec("Update thirdparty Set Address = '1 Bay St', City = 'Toronto', Province = 'ON', PostalCode = 'M5J 2T3' "
             "Where ThirdPartyID = 5");
        exec("Update doctors Set Title = 'Lakeside Clinic', Address = '10 Lake Rd', City = 'Barrie', Province = 'ON', "
             "PostalCode = 'L4M 1A1', Phone = '705-555-0100', Fax = '705-555-0101' Where DoctorID = 'A'");
        // The setting begins with doctor A, whose title and address filled in above are what the
        // printed letterhead is expected to show.
        SaveSetting(AppName(), QStringLiteral("General"), QStringLiteral("InvDoc"), QStringLiteral("A       x"));
        // Provider 111111 gets a name and prints as Dr. Smith. 123456 is left out on purpose, so
        // that a test can see the bare number printed.
        exec("Insert Into doctorsother (ProviderNum, LName) Values ('111111', 'Smith')");
        // Narrow columns: a small print keeps each cell on one line.
        m_fontSize = gPrintFontSize;
        gPrintFontSize = 6;
    }
    void TearDown() override
    {
        // The font size is a global, so the saved value goes back even though some tests change it
        // again.
        gPrintFontSize = m_fontSize;
        // A test that stopped in the middle of a print would leave its document open; it is
        // aborted before the base class tears down.
        if (PrnDC && PrnDC->inDocument())
            AbortPrint();
        PastClaimsTest::TearDown();
    }

    // A claim of payee 5 (or none with "Null") with its lines of fee and paid.
    long payeeClaim(long patient, const QString& last, const std::vector<std::pair<QString, QString>>& lines,
                    const QString& payee = "5", const QString& list = "Null", const QString& refDoc = "111111")
    {
        // payee and list go into the SQL as they are, so a caller passes either Null or a complete
        // literal with its own quotes, such as "'3!'". The default referring doctor is the one
        // with a name on file.
        const long id = claim("A", "Third Party", patient, last, ", ThirdPartyID, InvoiceNum, RefDoc, DOB",
                              ", " + payee + ", " + list + ", '" + refDoc + "', #1970/01/02#");
        // Every line falls on 5 March 2024, the day invoiceWindow searches for, and starts with
        // status 0. The placer identifier is PL and the claim's number, so the first claim prints
        // PL1.
        for (const auto& [fee, paid] : lines)
            lineWith(id, "2024/03/05", fee, paid, ", Description2, NumServ, PlacerID, Status",
                     ", 'Office visit', 1, 'PL" + QString::number(id) + "', 0");
        return id;
    }
    static QString invoiceList(long claimId)
    {
        // value(0) gives an empty string when the claim is not found, and the test then fails on
        // the comparison instead of crashing.
        return column(QStringLiteral("Select InvoiceNum From claims Where ClaimID = %1").arg(claimId)).value(0);
    }
    static QStringList invoiceRows() { return column("Select ID & ':' & InvoiceNum From Invoices Order By ID"); }
    // The window with a search for the 5th and payee 5 chosen.
    frmPastClaims& invoiceWindow(const QString& invoiceBox = {})
    {
        setSwitch("EnablePCTP");
        setSwitch("BatchInvoice");
        frmPastClaims& f = window();
        // Both dates are the same day, the one payeeClaim gives its lines, so the search finds all
        // of them.
        f.txtDate[0].SetText(QStringLiteral("2024/03/05"));
        f.txtDate[1].SetText(QStringLiteral("2024/03/05"));
        f.txtThirdParty.SetText(QStringLiteral("005 - Acme Insurance"));
        f.txtInv.SetText(invoiceBox);
        return f;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const RecordedPage& p : printed().pages)
            out << p.texts();
        return out;
    }

private:
    decltype(gPrintFontSize) m_fontSize{};
};

// --- recording -----------------------------------------------------------------------------------

TEST_F(InvoicesTest, IdentifiersAreTheHighestPlusOneAsALong)
{
    const struct {
        const char* rows;
        qint64 next;
    } cases[] = {{"", 1}, {"(3, 'x'), (41, 'y'), (7, 'z')", 42}, {"(32767, 'x')", 32768}};
    for (const auto& c : cases) {
        exec("Delete From Invoices");
        // Splitting at "), " takes the closing parenthesis from every row but the last, so the
        // insert puts it back where it is missing.
        if (*c.rows)
            for (const QString& row : QString::fromLatin1(c.rows).split(QStringLiteral("), ")))
                exec("Insert Into Invoices (ID, InvoiceNum) Values " + row + (row.endsWith(')') ? "" : ")"));
        // The empty list of claims means that only the Invoices row is written.
        const invoices::InvoiceRecord r = invoices::RecordInvoice(*gMainDb, QString(), QStringLiteral("Acme"), Now(), {});
        EXPECT_EQ(r.id, c.next) << c.rows;
        EXPECT_FALSE(r.reprint);
    }
}

TEST_F(InvoicesTest, NumbersAreBoundUniqueAndMarkEachClaimOnce)
{
    const long first = payeeClaim(1, "Ace", {{"10", "0"}, {"20", "0"}, {"30", "0"}});
    const long second = payeeClaim(2, "Bee", {{"10", "0"}}, "5", "'3!'");
    // The table is empty, so the coming invoice will be number 1, which this claim already lists.
    const long third = payeeClaim(3, "Cue", {{"10", "0"}}, "5", "'3!1!'");

    // The box text names no recorded invoice, so a new number is made. The apostrophe in the
    // payee's name would end a quoted SQL literal early, which is why the values must be bound.
    // The fixture's clock stands at 9:00:00 on 15 March 2024.
    const invoices::InvoiceRecord r = invoices::RecordInvoice(*gMainDb, QStringLiteral("no such"), QStringLiteral("O'Neil Mutual"), Now(),
                                          {first, second, third});
    EXPECT_EQ(r.id, 1);
    EXPECT_EQ(r.number, "O'N240315090000");
    EXPECT_EQ(invoiceRows(), QStringList{"1:O'N240315090000"});
    EXPECT_EQ(invoiceList(first), "1!");
    EXPECT_EQ(invoiceList(second), "3!1!");
    EXPECT_EQ(invoiceList(third), "3!1!") << "already on it";

    // A second print in the same second takes the next second's time.
    const invoices::InvoiceRecord again = invoices::RecordInvoice(*gMainDb, QString(), QStringLiteral("O'Neil Mutual"), Now(), {first});
    // The clock has not moved, so 090000 is taken for this payee and the time is put one second
    // on.
    EXPECT_EQ(again.number, "O'N240315090001");
    EXPECT_EQ(invoiceList(first), "1!2!");
    const invoices::InvoiceRecord bare = invoices::RecordInvoice(*gMainDb, QString(), std::nullopt, Now(), {});
    // Without a prefix this differs from both earlier numbers, so it keeps the unchanged time.
    EXPECT_EQ(bare.number, "240315090000");
    EXPECT_EQ(bare.number.size(), 12);

    // The box naming a recorded invoice exactly: a reprint, nothing written.
    const QStringList before = invoiceRows();
    // For a reprint the payee passed in plays no part: the recorded number comes back and no
    // number beginning with X is made.
    const invoices::InvoiceRecord reprint = invoices::RecordInvoice(*gMainDb, QStringLiteral("O'N240315090000"), QStringLiteral("X"),
                                                Now(), {first, second});
    EXPECT_TRUE(reprint.reprint);
    EXPECT_EQ(reprint.id, 1);
    EXPECT_EQ(reprint.number, "O'N240315090000");
    EXPECT_EQ(invoiceRows(), before);
    EXPECT_EQ(invoiceList(second), "3!1!");
}

TEST_F(InvoicesTest, ASecondWorkstationWaitsForTheLockAndTakesTheNextIdentifier)
{
    // A second connection to the same file stands for the other workstation.
    auto other = dao::Database::Open(gMainDb->Name());
    // The short timeout makes the blocked attempt fail soon with the lock error instead of holding
    // up the test.
    other->SetBusyTimeout(50);
    std::optional<int> otherError;
    // The callback runs while the first recording still holds its lock, so the attempt inside it
    // must fail. The error is caught there, because one escaping from the callback would disturb
    // the outer recording.
    const invoices::InvoiceRecord first =
        invoices::RecordInvoice(*gMainDb, QString(), QStringLiteral("Acme"), Now(), {}, [&](qint64) {
            try {
                invoices::RecordInvoice(*other, QString(), QStringLiteral("Acme"), Now(), {});
            } catch (const AppError& e) {
                otherError = int(e.number());
            }
        });
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(otherError, dao::errLocked);
    // With the lock released the same connection succeeds, and it reads the first invoice's
    // identifier and number before choosing its own.
    const invoices::InvoiceRecord second = invoices::RecordInvoice(*other, QString(), QStringLiteral("Acme"), Now(), {});
    EXPECT_EQ(second.id, 2);
    EXPECT_NE(second.number, first.number);
    other->Close();
}

// --- the printed invoice -------------------------------------------------------------------------

TEST_F(InvoicesTest, TheInvoiceHasItsLetterheadHeaderColumnsAndThreeTotals)
{
    // The fees are 600 + 150 + 250 = 1000 and the payments 100 + 50 = 150, which leaves 850 due.
    // Two claims with three lines in all keep the count of patients apart from the count of
    // records.
    payeeClaim(1, "Ace", {{"600", "100"}, {"150", "0"}});
    payeeClaim(2, "Bee", {{"250", "50"}}, "5", "Null", "123456");
    frmPastClaims& f = invoiceWindow();
    f.cmdLInv.click();
    ASSERT_TRUE(printed().ended);
    EXPECT_EQ(printed().title, QStringLiteral("Invoice Acm240315090000")) << "what a PDF file of it is named by";
    const RecordedPage& page = printed().pages.at(0);
    const QStringList t = page.texts();
    const QStringList head{"Lakeside Clinic", "10 Lake Rd", "Barrie, ON L4M 1A1",
                           "Phone No. 705-555-0100 Fax No. 705-555-0101"};
    ASSERT_GE(t.size(), 4);
    EXPECT_EQ(t.mid(0, 4), head);
    for (const QString& line : head) {
        const RecordedItem* item = page.findText(line);
        // The middle between the left and right ends of the text must lie within 3 device units of
        // the middle of the page, which is 500 on its scale of 1000.
        EXPECT_NEAR((item->x + item->x2) / 2, DevX(500), 3) << line.toStdString() << " centred";
    }
    EXPECT_TRUE(t.contains("Invoice No.: Acm240315090000")) << t.join('|').toStdString();
    EXPECT_TRUE(t.contains("Invoice Date: " + FormatShortDate(QVariant(QDate(2024, 3, 15)))));
    for (const char* line : {"Payee: ", "       Acme Insurance", "       1 Bay St", "       Toronto, ON M5J 2T3"})
        EXPECT_TRUE(t.contains(QLatin1String(line))) << line;
    EXPECT_EQ(page.findText("Page 1")->x2, DevX(1000));
    EXPECT_FALSE(t.contains("Claims for " + QLocale().toString(QDate(2024, 3, 5), QLocale::LongFormat)))
        << "the title is not printed";

    // The ten columns fill the width: each header where the one before ends,
    // two blanks in from the edge it shares with another column.
    const struct {
        const char* header;
        // Edges on the same scale of 1000; -1 marks the side that is not checked. Text columns are
        // tested at their left edge and the three amount columns at their right.
        int left, right;
    } columns[] = {{"Patient", 0, -1}, {"DOB", 180, -1},  {"Placer ID", 280, -1}, {"Date", 380, -1},
                   {"Description", 480, -1}, {"#", 680, -1}, {"Doc", 720, -1}, {"Fee", -1, 860},
                   {"Paid", -1, 930}, {"Due", -1, 1000}};
    for (const auto& c : columns) {
        const RecordedItem* h = page.findText(QLatin1String(c.header));
        ASSERT_NE(h, nullptr) << c.header;
        // The gap applies only at an edge shared with another column. Patient at 0 and Due at 1000
        // therefore sit exactly on the edge, while DOB starts one gap to the right of 180.
        if (c.left >= 0)
            EXPECT_EQ(h->x, DevX(c.left) + (c.left > 0 ? CellGap(*h) : 0)) << c.header;
        else
            EXPECT_EQ(h->x2, DevX(c.right) - (c.right < 1000 ? CellGap(*h) : 0)) << c.header;
    }
    // Once for each line of the first claim; the second claim carries the doctor without a name.
    EXPECT_EQ(t.count("Dr. Smith"), 2) << t.join('|').toStdString();
    EXPECT_TRUE(t.contains("123456")) << "a referring doctor not on file";
    EXPECT_TRUE(t.contains("Office visit") && t.contains("PL1") && t.contains("1970-01-02"));
    EXPECT_TRUE(t.contains("$500.00")) << "the line's due";

    EXPECT_EQ(lineOf("Total: (3rd.P.)"), (QStringList{"2 unique patients found.", "Total: (3rd.P.)", "$1,000.00", "$150.00", "$850.00"}));
    // Records are counted by line and not by claim, hence 3 here for two claims.
    EXPECT_EQ(lineOf("Grand Total:"), (QStringList{"3 claim records found.", "Grand Total:", "$1,000.00", "$150.00", "$850.00"}));
    const std::vector<const RecordedItem*> amounts = itemsOnLineOf("Grand Total:");
    // Items 0 and 1 are the count and the label. The three amounts must end at the right edges of
    // the Fee, Paid and Due columns.
    EXPECT_EQ(amounts[2]->x2, DevX(860));
    EXPECT_EQ(amounts[3]->x2, DevX(930));
    EXPECT_EQ(amounts[4]->x2, DevX(1000));

    // At level 2 the lines keep their amounts, the totals are zero.
    gAccessLevel = 2;
    // The number just printed makes this a reprint, so only the access level differs between the
    // two documents.
    f.txtInv.SetText(QStringLiteral("Acm240315090000"));
    f.cmdLInv.click();
    // mid(1) drops the count in front, leaving the label and the three amounts.
    EXPECT_EQ(lineOf("Grand Total:").mid(1), (QStringList{"Grand Total:", "$0.00", "$0.00", "$0.00"}));
    EXPECT_TRUE(texts().contains("$600.00"));
    EXPECT_TRUE(dialogs->asked().empty());
}

// At the office's usual size the fee, paid and due columns (70 of 1000 each)
// hold three figures: a larger amount breaks after its comma, and totals of
// four figures and more run into one another.
TEST_F(InvoicesTest, TheInvoiceKeepsLongNamesApartAndItsAmountsWhole)
{
    recorder->setMeasuresWithFonts(true);
    // Replaces the small size chosen in SetUp, since this test is about the fit at the usual size.
    // TearDown restores the original.
    gPrintFontSize = 10;
    exec(QStringLiteral("Update thirdparty Set Name='%1', Address='%2', City='%3' Where ThirdPartyID=5")
             .arg(kLongPayer, kLongAddress, kLongCity));
    exec(QStringLiteral("Update doctors Set Title='%1', Address='%2', City='%3' Where DoctorID='A'")
             .arg(kLongPayer, kLongAddress, kLongCity));
    exec(QStringLiteral("Update doctorsother Set FName='%1', LName='%2' Where ProviderNum='111111'")
             .arg(kLongProviderFirst, kLongProviderLast));
    // The amounts stay below one thousand so that they fit their columns: 123.45 + 456.78 =
    // 580.23, and less the 100 paid 480.23 is due.
    const long id = payeeClaim(1, kLongLastName, {{"123.45", "100"}, {"456.78", "0"}});
    exec(QStringLiteral("Update claims Set FName='%1' Where ClaimID=%2").arg(kLongFirstName).arg(id));
    frmPastClaims& f = invoiceWindow();
    f.cmdLInv.click();
    ASSERT_TRUE(printed().ended);
    // Only headers, the date and the amounts must come out whole; the long names and addresses are
    // not in that list.
    EXPECT_EQ(LayoutProblems(printed(), recorder->metrics(),
                             {"Patient", "DOB", "Placer ID", "Date", "Description", "Doc", "Fee", "Paid", "Due",
                              "1970-01-02", "$123.45", "$456.78", "$580.23", "$100.00", "$480.23"},
                             QStringLiteral("invoice of past claims")),
              "");
}

TEST_F(InvoicesTest, APrintedInvoiceIsRecordedFirstAndAReprintGivesItsNumberAgain)
{
    const long a = payeeClaim(1, "Ace", {{"10", "0"}});
    const long b = payeeClaim(2, "Bee", {{"20", "0"}});
    // This claim is already on another invoice, so it shows whether new identifiers are added at
    // the end and the old one is kept.
    const long c = payeeClaim(3, "Cue", {{"30", "0"}}, "5", "'4!'");
    frmPastClaims& f = invoiceWindow();
    // The printer gives out at the third patient's name, when the document has already been
    // started.
    PrinterSetupDC = std::make_shared<TextFailingPrinterDC>(recorder, QStringLiteral("Jane Cue"));
    f.cmdLInv.click();
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().number, 482);
    errors.clear();
    EXPECT_TRUE(printed().aborted);
    EXPECT_FALSE(IsLoaded<frmWorking>());
    // The row and the claims' lists outlive the aborted print, because they were written before
    // printing began. The user can therefore print the same number again.
    EXPECT_EQ(invoiceRows(), QStringList{"1:Acm240315090000"});
    // The three lists joined: "1!", "1!" and "4!1!".
    EXPECT_EQ(invoiceList(a) + invoiceList(b) + invoiceList(c), "1!1!4!1!");

    PrinterSetupDC = recorder;
    // Five seconds later a new number would end in 090005. Seeing 090000 again proves that it came
    // from the record and not from the clock.
    clock().advance(5000);
    f.txtInv.SetText(QStringLiteral("Acm240315090000"));
    f.cmdLInv.click();
    EXPECT_TRUE(printed().ended);
    EXPECT_TRUE(texts().contains("Invoice No.: Acm240315090000"));
    EXPECT_EQ(invoiceRows(), QStringList{"1:Acm240315090000"}) << "a reprint writes nothing";
    EXPECT_EQ(invoiceList(c), "4!1!");

    // A text naming no invoice makes a new one.
    f.txtInv.SetText(QStringLiteral("Acm2403"));
    f.cmdLInv.click();
    EXPECT_TRUE(texts().contains("Invoice No.: Acm240315090005"));
    EXPECT_EQ(invoiceRows().size(), 2);
    EXPECT_EQ(invoiceList(c), "4!1!2!");
}

TEST_F(InvoicesTest, NoPayeeBlockForALineWithoutAThirdPartyAndThePayeeIsAsked)
{
    const long id = claim("A", "Third Party", 1, "Ace");
    line(id, "2024/03/05", "10");
    frmPastClaims& f = invoiceWindow();
    // The blank entry stands for no payee. The request is refused before anything is printed or
    // recorded.
    f.txtThirdParty.SetText(QStringLiteral(" "));
    f.cmdLInv.click();
    EXPECT_EQ(dialogs->messages(), QStringList{"Please select a Third Party"});
    EXPECT_EQ(dialogs->last().title, "Error");
    EXPECT_EQ(dialogs->last().icon(), vbExclamation);
    EXPECT_EQ(recorder->documents().size(), 0u);

    // Boxes the check refuses: its message, then the payee's; with a payee its message alone.
    f.txtDate[0].SetText(QStringLiteral("2024/13/45"));
    dialogs->clear();
    f.cmdLInv.click();
    EXPECT_EQ(dialogs->messages(), (QStringList{"Invalid Start Date.\r\n",
                                                "Please select a Third Party"}));
    f.txtThirdParty.SetText(QStringLiteral("005 - Acme Insurance"));
    dialogs->clear();
    f.cmdLInv.click();
    // Even with a payee chosen, the bad date alone stops the invoice, so there is still no
    // document and no row in Invoices.
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(recorder->documents().size(), 0u);
    EXPECT_EQ(count("Invoices"), 0);

    dialogs->clear();
    // Calling ListClaims directly goes past the window's demand for a payee. The invoice then has
    // no payee block and its number no prefix, but it is still recorded on the claim.
    ListPrintArguments a;
    a.where = QStringLiteral("C.ClaimID=") + QString::number(id);
    a.mode = 0;
    a.invoiceFlag = true;
    ListClaims(a);
    ASSERT_TRUE(printed().ended);
    const QStringList t = texts();
    EXPECT_FALSE(t.contains("Payee: "));
    EXPECT_TRUE(t.contains("Invoice No.: 240315090000"));
    EXPECT_EQ(invoiceList(id), "1!");
}

// A two-page invoice as PDF, written where CV_GRAB_DIR names.
TEST_F(InvoicesTest, ATwoPageInvoiceContinuesUnderItsHeading)
{
    // Forty claims of three lines make 120 lines, enough to need a second page.
    for (int i = 0; i < 40; ++i)
        payeeClaim(i + 1, "Name" + QString::number(i), {{QString::number(10 + i), "0"}, {"5", "5"}, {"1.25", "0"}});
    frmPastClaims& f = invoiceWindow();
    f.cmdLInv.click();
    ASSERT_GE(printed().pages.size(), 2u);
    const RecordedPage& second = printed().pages.at(1);
    EXPECT_NE(second.findText("Page 2"), nullptr);
    EXPECT_NE(second.findText("Description"), nullptr) << "the column headers on every page";
    // The invoice number belongs to the first page's heading and is not repeated, unlike the
    // column headers.
    EXPECT_EQ(second.findText("Invoice No.: Acm240315090000"), nullptr);
    const QString folder = qEnvironmentVariable("CV_GRAB_DIR");
    if (!folder.isEmpty()) {
        // Naming the recorded invoice makes the PDF a reprint with the same number. The recorder
        // is put back afterwards, because the printer is shared.
        f.txtInv.SetText(QStringLiteral("Acm240315090000"));
        PrinterSetupDC = CreatePdfPrinterDC(folder + QStringLiteral("/invoice.pdf"));
        f.cmdLInv.click();
        PrinterSetupDC = recorder;
    }
}

// --- the invoice box and Invoice Paid ------------------------------------------------------------

TEST_F(InvoicesTest, TheInvoiceBoxListsAndStepsAndRefillsOnEveryOtherKey)
{
    for (const char* row : {"(1, 'Acm1')", "(2, 'Acm2')", "(3, 'Big1')"})
        exec(QStringLiteral("Insert Into Invoices (ID, InvoiceNum) Values ") + QLatin1String(row));
    frmPastClaims& f = invoiceWindow();
    EXPECT_EQ(entries(f.txtInv), (QStringList{" ", "Acm1", "Acm2", "Big1"}));
    const auto press = [&f](short key) {
        // The key is passed so that the handler can change it. A returned 0 means that it was used
        // up; otherwise it goes on to be typed into the box.
        Q_EMIT f.txtInv.KeyPress(key);
        return key;
    };
    f.txtInv.SetListIndex(0);
    // Minus steps back and plus steps forward through the list, and each is swallowed when it
    // moves the selection.
    EXPECT_EQ(press(kKeyMinus), 0);
    EXPECT_EQ(f.txtInv.ListIndex(), -1) << "from the blank entry: none";
    EXPECT_EQ(press(kKeyPlus), 0);
    EXPECT_EQ(f.txtInv.ListIndex(), 0);
    f.txtInv.SetListIndex(3);
    EXPECT_EQ(press(kKeyPlus), kKeyPlus) << "on the last entry it is typed";
    EXPECT_EQ(entries(f.txtInv), QStringList{" "}) << "no number begins Big1+";

    f.txtInv.SetText(QStringLiteral("Ac"));
    // The list is refilled for the text as it will be once the key is typed, "Acm", which leaves
    // Acm1 and Acm2. The box itself still reads "Ac", as the handler does not insert the letter.
    EXPECT_EQ(press('m'), 'm');
    EXPECT_EQ(entries(f.txtInv), (QStringList{" ", "Acm1", "Acm2"}));
    EXPECT_EQ(f.txtInv.Text(), "Ac");
    EXPECT_EQ(press(vbKeyBack), vbKeyBack);
    EXPECT_EQ(entries(f.txtInv), QStringList{" "});
    // Taken as a wildcard, A*1 would match Acm1; only the blank entry may remain.
    f.txtInv.SetText(QStringLiteral("A*"));
    press('1');
    EXPECT_EQ(entries(f.txtInv), QStringList{" "}) << "a typed * stands for itself";

    EXPECT_FALSE(f.fraDocSel.isVisible());
    // The same button opens the frame with Invoice Paid on it and closes it again.
    f.cmdInvDrop.click();
    EXPECT_TRUE(f.fraDocSel.isVisible());
    EXPECT_TRUE(f.cmdMark.isEnabled());
    f.cmdInvDrop.click();
    EXPECT_FALSE(f.fraDocSel.isVisible());
    EXPECT_TRUE(errors.reports.empty());
}

class InvoicePaidTest : public InvoicesTest {
protected:
    // The lines of a claim as "fee:paid:status".
    static QStringList lines(long claimId)
    {
        // For example, "100:40:0" is an open line with part of its fee paid, and "100:100:3" the
        // same line after closing.
        return column(QStringLiteral("Select FeeSubm & ':' & FeePaid & ':' & Status From items Where ClaimID = %1 "
                                     "Order By ItemID")
                          .arg(claimId));
    }
    frmPastClaims& paidWindow(const QString& number)
    {
        frmPastClaims& f = invoiceWindow(number);
        return f;
    }
};

TEST_F(InvoicePaidTest, TheWholeNumberClosesExactlyItsClaimsOnce)
{
    exec("Insert Into Invoices (ID, InvoiceNum) Values (1, 'INV-1')");
    exec("Insert Into Invoices (ID, InvoiceNum) Values (12, 'INV-12')");
    // This claim lists identifier 1. The other two list 12 and 13, which contain the digit 1 but
    // must stay open when invoice 1 is closed.
    const long on = payeeClaim(1, "Ace", {{"100", "40"}, {"50", "0"}}, "5", "'5!1!'");
    const long twelve = payeeClaim(2, "Bee", {{"10", "0"}}, "5", "'12!'");
    const long thirteen = payeeClaim(3, "Cue", {{"10", "0"}}, "5", "'4!13!'");
    // "INV" begins both recorded numbers, so a match on the beginning would have closed claims
    // here.
    frmPastClaims& f = paidWindow(QStringLiteral("INV"));
    f.cmdMark.click();
    EXPECT_EQ(lines(on), (QStringList{"100:40:0", "50:0:0"})) << "a beginning of two numbers closes nothing";
    EXPECT_EQ(dialogs->messages(), QStringList{"No invoice is numbered \"INV\".\r\nNothing was marked paid."});
    EXPECT_EQ(dialogs->last().icon(), vbExclamation);

    // Asked first; No closes nothing.
    f.txtInv.SetText(QStringLiteral("INV-1"));
    dialogs->clear();
    dialogs->answer(vbNo);
    f.cmdMark.click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, "Invoice Paid");
    EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion);
    EXPECT_EQ(dialogs->last().text, "All items of the claims on invoice INV-1 will be marked fully paid,\r\n"
                                    "and their accounts will be closed.\r\n\r\nAre you sure?");
    EXPECT_EQ(lines(on), (QStringList{"100:40:0", "50:0:0"}));

    // The second pass runs on claims that are already closed and must give the same amounts, the
    // same status and the same message.
    for (int n = 0; n < 2; ++n) {
        dialogs->clear();
        dialogs->answer(vbYes);
        f.cmdMark.click();
        EXPECT_EQ(lines(on), (QStringList{"100:100:3", "50:50:3"})) << "a part payment overwritten; " << n;
        EXPECT_EQ(lines(twelve), QStringList{"10:0:0"});
        EXPECT_EQ(lines(thirteen), QStringList{"10:0:0"});
        // What it did is told.
        EXPECT_EQ(dialogs->last().text, "The claim on invoice INV-1 is closed as paid.");
        EXPECT_EQ(dialogs->last().title, "Invoice Paid");
        EXPECT_EQ(dialogs->last().icon(), vbInformation);
    }
    EXPECT_TRUE(f.gridClaims.isVisible()) << "the search ran again";

    // Two claims, and an invoice no claim is on.
    payeeClaim(4, "Dee", {{"10", "0"}}, "5", "'12!'");
    exec("Insert Into Invoices (ID, InvoiceNum) Values (20, 'INV-20')");
    const struct {
        const char* invoice;
        const char* told;
    } told[] = {{"INV-12", "The 2 claims on invoice INV-12 are closed as paid."},
                {"INV-20", "No claim is on invoice INV-20.\r\nNothing was marked paid."}};
    for (const auto& t : told) {
        // INV-12 now has two claims, the one from the start and the one just added. INV-20 has
        // none, so its message must say that nothing was marked.
        f.txtInv.SetText(QLatin1String(t.invoice));
        dialogs->answer(vbYes);
        f.cmdMark.click();
        EXPECT_EQ(dialogs->last().text.toStdString(), t.told);
    }
    EXPECT_EQ(lines(twelve), QStringList{"10:10:3"});

    dialogs->clear();
    // A box holding only blanks counts as empty and gets a message of its own instead of a search
    // for the number.
    f.txtInv.SetText(QStringLiteral("  "));
    f.cmdMark.click();
    EXPECT_EQ(dialogs->messages(), QStringList{"Please Select an Invoice."});
    EXPECT_EQ(dialogs->last().icon(), vbExclamation);
}

// The frame opened over a result with totals of every kind: the button lies inside the window
// and nothing covers its caption. The window takes the screen's height less 945 twips and its
// own width, so 1024x768 and 1366x768 place it alike.
TEST_F(InvoicePaidTest, TheButtonShowsItsCaptionWholeOverTheTotals)
{
    exec("Insert Into Invoices (ID, InvoiceNum) Values (1, 'INV-1')");
    payeeClaim(1, "Ace", {{"100", "40"}}, "5", "'1!'");
    // One line of each other type, so that the area below the list fills with totals.
    for (const char* type : {"HCP - P", "HCP - S", "RMB", "WCB", "Direct"})
        lineWith(claim("A", QLatin1String(type), 2, "Bee"), "2024/03/05", "10", "0");
    frmPastClaims& f = invoiceWindow();
    // Clears the payee, as otherwise the search would leave out the claims of the other types.
    f.txtThirdParty.SetText(QString());
    // 768 pixels at 15 twips are 11520, less 945 makes a height of 10575 twips.
    f.SetClientSize(-1, 768 * 15 - 945);
    f.DisplayClaims(false);
    ASSERT_TRUE(f.gridClaims.isVisible());
    // Without totals on screen nothing could cover the button, and the checks below would prove
    // nothing.
    ASSERT_TRUE(f.lblTotals[1].text().contains("Total: (WCB)"));
    f.cmdInvDrop.click();
    ASSERT_TRUE(f.cmdMark.isVisibleTo(&f));
    // The button's place is mapped into the window's coordinates, since its own position is
    // relative to its parent.
    const QRect button(f.cmdMark.mapTo(&f, QPoint(0, 0)), f.cmdMark.size());
    EXPECT_TRUE(f.rect().contains(button)) << button.x() << "," << button.y() << " " << button.width() << "x"
                                           << button.height();
    const int caption = f.cmdMark.fontMetrics().horizontalAdvance(f.cmdMark.text());
    ASSERT_GT(button.width(), caption + 8);
    const int left = button.center().x() - caption / 2;
    // Looks at both ends and the middle of the caption. childAt returns the topmost widget at a
    // point, so a label lying over the button would be found in its place.
    for (const int x : {left, button.center().x(), left + caption}) {
        const QWidget* seen = f.childAt(QPoint(x, button.center().y()));
        EXPECT_EQ(seen, &f.cmdMark) << "covered at " << x << " by " << (seen ? seen->objectName().toStdString() : "");
    }
}

TEST_F(InvoicePaidTest, PremiumsAreComputedBeforeTheyArePaid)
{
    exec("Insert Into Invoices (ID, InvoiceNum) Values (1, 'INV-1')");
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("Option26"), QString());
    // The fee of -20 stands for a premium of 20 percent on the other lines: 20% of 100 + 50 is 30.
    // It has to be worked out first, or -20 would be copied into the paid amount.
    const long id = payeeClaim(1, "Ace", {{"100", "0"}, {"50", "0"}, {"-20", "0"}}, "5", "'1!'");
    dialogs->answer(vbYes);
    paidWindow(QStringLiteral("INV-1")).cmdMark.click();
    EXPECT_EQ(lines(id), (QStringList{"100:100:3", "50:50:3", "30:30:3"}));
}

TEST_F(InvoicePaidTest, AFailureChangesNothingAndIsReportedOnce)
{
    exec("Insert Into Invoices (ID, InvoiceNum) Values (1, 'INV-1')");
    const long a = payeeClaim(1, "Ace", {{"10", "0"}}, "5", "'1!'");
    const long b = payeeClaim(2, "Bee", {{"20", "0"}}, "5", "'1!'");
    // A line locked by another workstation when the second claim's turn comes.
    EXPECT_THROW(invoices::CloseInvoicePaid(1,
                                  [&](qint64 claimId) {
                                      if (claimId == b)
                                          RaiseError(dao::errLocked, QStringLiteral("Locked"), QStringLiteral("test"));
                                  }),
                 AppError);
    EXPECT_EQ(lines(a), QStringList{"10:0:0"}) << "the first claim rolled back";

    // The whole file held by another workstation: one report, nothing changed.
    auto other = dao::Database::Open(gMainDb->Name());
    // An immediate transaction takes the write lock at once, without waiting for a first change,
    // so the window cannot start its own.
    dao::BeginTransImmediate(*other);
    // The window works on the main connection, so it is this one that must give up quickly.
    gMainDb->SetBusyTimeout(50);
    frmPastClaims& f = paidWindow(QStringLiteral("INV-1"));
    dialogs->answer(vbYes);
    f.cmdMark.click();
    // Ends the other connection's hold on the file before the lines are read back.
    other->Rollback();
    other->Close();
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().number, dao::errLocked);
    errors.clear();
    EXPECT_EQ(lines(a) + lines(b), (QStringList{"10:0:0", "20:0:0"}));
}

TEST_F(InvoicePaidTest, OnlyFullAccessClosesAndAClosingReloadsTheClaimLists)
{
    exec("Insert Into Invoices (ID, InvoiceNum) Values (1, 'INV-1')");
    const long id = payeeClaim(1, "Ace", {{"10", "0"}}, "5", "'1!'");
    // The claim window must exist before the closing, since it is its lists that have to be read
    // again.
    frmClaim& claims = FormInstance<frmClaim>();
    frmPastClaims& f = paidWindow(QStringLiteral("INV-1"));

    gAccessLevel = 2;
    // Calls the handler itself, so the access check is tested even where the button could not be
    // clicked.
    f.cmdMark_Click();
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().first().startsWith("You cannot access this feature."));
    EXPECT_EQ(lines(id), QStringList{"10:0:0"});

    gAccessLevel = 0;
    dialogs->clear();
    // This row exists only in the grid and not in the database, so a fresh reading drops it and
    // the row count falls.
    claims.gridPending->AddItem(QStringLiteral("stale"));
    const int pending = claims.gridPending->Rows();
    dialogs->answer(vbYes);
    f.cmdMark.click();
    EXPECT_EQ(lines(id), QStringList{"10:10:3"});
    EXPECT_LT(claims.gridPending->Rows(), pending) << "the claim lists read again";
}

}  // namespace
