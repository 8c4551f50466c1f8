/*
 * Checks what claims print: invoices and receipts, requisition labels and the claim sheet. The
 * fixture stores a provider, a patient, a payer and some service codes, sends documents to a
 * recording printer and labels to a named pipe, and lets tests read back texts, positions and
 * bytes. A typical test adds a claim with items, sets options, calls a print routine and inspects
 * the result. Documents, label bytes and error reports accumulate, so tests that print repeatedly
 * clear them or count on the sum. One test prints to PDF files instead and reads them back with
 * pdftotext.
 */
#include "core/Conversions.h"
#include "core/frmWorking.h"
#include "platform/Clock.h"
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/PrintHelpers.h"
#include "printing/frmPrintBag.h"
#include "printing/frmRadioLabel.h"
#include "printing/modPrint.h"
#include "printing/modPrintNew.h"
#include "tests/support/PrintedLayout.h"
#include "tests/support/RecordingPrinter.h"
#include "tests/claims/ClaimsFixture.h"
#include "tests/support/SettingsMirrors.h"
#include "tests/support/Waits.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Claims with their items over the template, the office printer a recorder
// (current and chosen in the print setup) and the label port a file.
class ClaimPrintsTest : public ClaimsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the statements and paths below rely on what it
        // sets up.
        ClaimsTest::SetUp();
        ResetSettingsMirrors();
        printer = std::make_unique<InstalledRecordingPrinter>(QStringLiteral("Office"));
        // Shares the installed printer's device, so what the code prints through it can be read
        // here.
        recorder = printer->recorder;
        // The default locale belongs to the whole process, so the previous one is kept for
        // TearDown to put back.
        m_locale = QLocale();
        // Short dates read "2026-12-01".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        // The label port is a pipe read here: each label opens the port afresh,
        // and a file would keep only the last one.
        port = path(QStringLiteral("lpt1.fifo"));
        ASSERT_EQ(::mkfifo(port.toLocal8Bit().constData(), 0600), 0);
        // Without O_NONBLOCK this open would wait for a writer, and a later read of an empty pipe
        // would hang. Holding the read end open also lets the label code open the port for writing
        // without waiting, and keeps the bytes between two labels.
        m_fifo = ::open(port.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(m_fifo, 0);
        SaveSetting(AppName(), QStringLiteral("Ports"), QStringLiteral("LPT1"), port);
        // The fax is left empty so that a test can check that its line is dropped. The group,
        // provider and specialty numbers come back on the claim sheet as 0000-012345-00.
        exec("Insert Into doctors (DoctorID, FName, LName, Title, ProviderNum, GroupNum, SpecCode, Address, City, "
             "Province, PostalCode, Phone, Fax, Email) Values ('AB', 'Ann', 'Lee', 'Family Physician', '012345', "
             "'0000', '00', '1 Main St', 'Ottawa', 'ON', 'K1A 0B1', '613-555-0100', '', 'ann@example.org')");
        addPatient(77, QStringLiteral("Jane"), QStringLiteral("Roe"),
                   QStringLiteral("HealthNum='1234567890';VersionCode='AB';Address='9 Elm Rd';City='Nepean';"
                                  "Province='ON';PostalCode='K2G 1A1'"));
        exec("Insert Into thirdparty (ThirdPartyID, Name, Contact, Address, City, Province, PostalCode) "
             "Values (5, 'Acme Insurance', 'Claims Dept', '5 King St', 'Toronto', 'ON', 'M5H 1A1')");
        // Codes are stored here without their last letter, whereas the items carry it: an item
        // with A007A takes its description from A007. Direct codes such as 10001 have their own
        // table and are used as they are.
        exec("Insert Into servicecodes (ServiceCode, Description) Values ('A007', 'Intermediate assessment')");
        exec("Insert Into servicecodes (ServiceCode, Description) Values ('G365', 'Pap smear')");
        exec("Insert Into servicecodes (ServiceCode, Description) Values ('G538', 'Other')");
        exec("Insert Into servicecodes (ServiceCode, Description) Values ('X091', 'Chest x-ray')");
        exec("Insert Into servicecodesdirect (ServiceCode, Description, Fee) Values ('10001', 'Sick note', 20)");
    }
    void TearDown() override
    {
        // A test that stops halfway can leave a document open; it is ended while the recorder
        // still exists.
        if (PrnDC && PrnDC->inDocument())
            AbortPrint();
        recorder.reset();
        printer.reset();
        // Still -1 when SetUp stopped before the pipe was opened.
        if (m_fifo >= 0)
            ::close(m_fifo);
        QLocale::setDefault(m_locale);
        ResetSettingsMirrors();
        ClaimsTest::TearDown();
    }

    // A claim of patient 77 by provider AB unless told otherwise.
    static void addClaim(long id, const QString& payProg, const QString& more = QString())
    {
        // The two strings are matched by position, so they must keep the same order and length.
        // The account number is the claim number plus 500: claim 1 gets 501.
        QString columns = QStringLiteral("ClaimID, AcctNum, DoctorID, PayProg, PatientID, FName, LName, BatchID");
        QString values = QStringLiteral("%1, '%2', 'AB', '%3', 77, 'Jane', 'Roe', ' Direct     '").arg(id).arg(id + 500).arg(payProg);
        // Extra columns come as "Column=value" pairs separated by semicolons. The values go into
        // the SQL as written, so texts need their own quotes and must not contain a semicolon; a
        // further equals sign is harmless, since the value is everything after the first.
        for (const QString& pair : more.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString column = pair.section(QLatin1Char('='), 0, 0);
            const QString value = pair.section(QLatin1Char('='), 1);
            // A column that is already listed has its value replaced, because naming it twice
            // would make the statement invalid. "DoctorID=Null" finds index 2 and puts Null in
            // place of 'AB'; "RegNum='P-42'" is not found and is appended to both strings.
            const qsizetype at = columns.split(QStringLiteral(", ")).indexOf(column);
            if (at >= 0) {
                // Splitting at a comma and blank holds only while no value contains that pair of
                // characters; a name like 'Roe, Jane' would shift the positions after it.
                QStringList vs = values.split(QStringLiteral(", "));
                vs[at] = value;
                values = vs.join(QStringLiteral(", "));
            } else {
                columns += QStringLiteral(", ") + column;
                values += QStringLiteral(", ") + value;
            }
        }
        exec(QStringLiteral("Insert Into claims (%1) Values (%2)").arg(columns, values));
    }
    static void addItem(long claim, long item, const QString& code, const QString& fee, const QString& paid,
                        const QString& date = QStringLiteral("2026-12-01"))
    {
        // The fee and the paid amount are inserted without quotes, so a caller can pass "Null" as
        // well as a number. The date must be in year-month-day form for the date literal.
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, NumServ, FeeSubm, FeePaid, ServiceDate, "
                            "Status) Values (%1, %2, '%3', 1, %4, %5, #%6#, 0)")
                 .arg(claim)
                 .arg(item)
                 .arg(code, fee, paid, date));
    }

    const RecordedPage& page0() const { return recorder->lastDocument().pages.at(0); }
    QStringList texts() const { return page0().texts(); }
    // Engine units across the printable width (inside 0.7-inch margins) as device pixels.
    static int DevX(double x) { return int(PrnRound(x * 4.26 + 420)); }
    // Middle of the printed text, which lets a test check a centred column without knowing how
    // wide the text came out.
    static int centre(const RecordedItem* item) { return (item->x + item->x2) / 2; }
    // Drawn lines are recorded as rectangles, so counting these counts the rules on the page.
    int rules() const { return int(page0().itemsOfKind(RecordedItem::Rectangle).size()); }

    // Everything the label port received since the last clearPort().
    QByteArray written() const
    {
        char buffer[4096];
        ssize_t n;
        // Ends on 0, when no writer has the pipe open, and on -1, when a writer has it open but
        // nothing is waiting.
        while ((n = ::read(m_fifo, buffer, sizeof buffer)) > 0)
            m_received.append(buffer, n);
        // Returns what has gathered so far, not just the new bytes, so asking twice gives the same
        // answer until clearPort() is called.
        return m_received;
    }
    void clearPort() const
    {
        // Drains the pipe before forgetting the bytes; otherwise labels still waiting in it would
        // be counted with the next print.
        written();
        m_received.clear();
    }
    // The labels written: each begins with the patient's name line.
    QList<QByteArray> labels() const
    {
        QList<QByteArray> out;
        const QByteArray all = written();
        const QByteArray start = "Roe, Jane";
        qsizetype at = all.indexOf(start);
        // A label runs from one name to the next, and the last one to the end of the data. This
        // counts correctly only while the name appears once on a label.
        while (at >= 0) {
            const qsizetype next = all.indexOf(start, at + 1);
            out << all.mid(at, next < 0 ? -1 : next - at);
            at = next;
        }
        return out;
    }

    // The entry page showing stored claim 1 (new claims have no account number).
    frmClaim& showClaim(const QString& payProg = QStringLiteral("Direct"))
    {
        frmClaim& f = openClaim(false);
        f.txtPatientID->SetText(QStringLiteral("77"));
        f.txtFName->SetText(QStringLiteral("Jane"));
        f.txtLName->SetText(QStringLiteral("Roe"));
        f.txtHealthNum->SetText(QStringLiteral("1234567890"));
        f.txtVerCode->SetText(QStringLiteral("AB"));
        f.txtDoctor->SetText(QStringLiteral("AB"));
        f.txtPayProg->SetText(payProg);
        // The claim and account numbers must agree with addClaim(1), which stores 501. The service
        // button does nothing while the account number is empty.
        f.txtClaimID->SetText(QStringLiteral("1"));
        f.txtAcctNum->SetText(QStringLiteral("501"));
        return f;
    }

    std::shared_ptr<RecordingPrinterDC> recorder;
    std::unique_ptr<InstalledRecordingPrinter> printer;
    QString port;

private:
    int m_fifo = -1;
    // Mutable because the const readers above move bytes from the pipe into it.
    mutable QByteArray m_received;
    QLocale m_locale;
};

// ---- the invoice and the receipt ------------------------------------------------------------

TEST_F(ClaimPrintsTest, ReceiptAndInvoiceDifferInHeadingChequeLineColumnsAndBalance)
{
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("A007A"), QStringLiteral("33.70"), QStringLiteral("0"));
    // A null payment counts as nothing paid, just like the 0 of the first item, so the invoice
    // below gets no Paid column.
    addItem(1, 2, QStringLiteral("10001"), QStringLiteral("20"), QStringLiteral("Null"));
    // The @ words are replaced by the provider's data when printing, and the line of dashes turns
    // into a drawn rule instead of text.
    gInvoiceMessage = QStringLiteral("Invoice by @ProviderName, @ProviderTitle (@ProviderNumber)\r\n-----\r\nThanks");
    gReceiptMessage = QStringLiteral("Paid with thanks");

    // The second argument chooses the document: 0 prints the invoice, 1 the receipt.
    frmClaim::PrintInvoice(1, 0);
    ASSERT_EQ(recorder->documents().size(), 1u);
    EXPECT_TRUE(recorder->lastDocument().ended);
    EXPECT_EQ(recorder->lastDocument().title, "Invoice") << "what a PDF file of it is named by";
    QStringList t = texts();
    EXPECT_EQ(t.value(0), "Invoice");
    EXPECT_TRUE(t.contains("Please make cheques payable to:"));
    EXPECT_TRUE(t.contains("Ann Lee"));
    EXPECT_TRUE(t.contains("Family Physician"));
    EXPECT_TRUE(t.contains("Ottawa, ON K1A 0B1"));
    EXPECT_TRUE(t.contains("Phone: 613-555-0100"));
    EXPECT_FALSE(t.contains("Fax: "));
    EXPECT_TRUE(t.contains("E-mail: ann@example.org"));
    EXPECT_TRUE(t.contains("Jane Roe (77)"));
    EXPECT_TRUE(t.contains("Health Card Number: 1234567890 AB"));
    EXPECT_TRUE(t.contains("Nepean, ON K2G 1A1"));
    EXPECT_TRUE(t.contains("501"));
    EXPECT_TRUE(t.contains(FormatShortDate(Today())));
    EXPECT_TRUE(t.contains("Intermediate assessment"));
    EXPECT_TRUE(t.contains("Sick note"));
    // 33.70 for A007A and 20 for the direct code.
    EXPECT_TRUE(t.contains("$53.70")) << "the total";
    EXPECT_FALSE(t.contains("Paid"));
    EXPECT_FALSE(t.contains("Balance:"));
    EXPECT_TRUE(t.contains("Invoice by Ann Lee, Family Physician (012345)"));
    EXPECT_TRUE(t.contains("Thanks"));
    EXPECT_FALSE(t.contains("-----"));
    EXPECT_EQ(rules(), 4) << "three around the table, one for the message's dashes";
    // Five columns: the description 520 wide, so the service date is centred on 680.
    const RecordedItem* date = page0().findText(QStringLiteral("Date"));
    ASSERT_TRUE(date);
    // 680 * 4.26 + 420 is about 3317 device pixels. The tolerance of 3 absorbs rounding of the
    // text width and the column edges.
    EXPECT_NEAR(centre(date), DevX(680), 3);
    const RecordedItem* bold = page0().findText(QStringLiteral("Jane Roe (77)"));
    // 400 is the normal font weight, so anything above it is bolder than plain text.
    EXPECT_GT(bold->font.weight, 400);

    recorder->clear();
    frmClaim::PrintInvoice(1, 1);
    EXPECT_EQ(recorder->lastDocument().title, "Receipt");
    t = texts();
    EXPECT_EQ(t.value(0), "Receipt");
    EXPECT_FALSE(t.contains("Please make cheques payable to:"));
    EXPECT_TRUE(t.contains("Paid"));
    EXPECT_TRUE(t.contains("Balance:"));
    // Unlike the invoice, the receipt shows the Paid column and the balance even when no item has
    // a payment.
    EXPECT_TRUE(t.contains("$0.00")) << "nothing paid yet";
    EXPECT_TRUE(t.contains("Paid with thanks"));
    // The list is searched for a whole text with exact case, so "Paid with thanks" does not match;
    // this shows that the invoice message stays off the receipt.
    EXPECT_FALSE(t.contains("Thanks"));
    // Six columns: the description 380 wide, the date centred on 540.
    date = page0().findText(QStringLiteral("Date"));
    ASSERT_TRUE(date);
    EXPECT_NEAR(centre(date), DevX(540), 3);
    // The receipt message has no line of dashes, so just the three rules of the table remain.
    EXPECT_EQ(rules(), 3);
    EXPECT_FALSE(IsLoaded<frmWorking>());
}

TEST_F(ClaimPrintsTest, InvoiceWithOneItemPaidInPartGetsThePaidColumnAndTheBalance)
{
    addClaim(1, QStringLiteral("Direct"));
    // One payment is enough to give the whole invoice the six-column layout. The total is 33.70 +
    // 100 = 133.70, and less 10.25 the balance is 123.45.
    addItem(1, 1, QStringLiteral("A007A"), QStringLiteral("33.70"), QStringLiteral("10.25"));
    addItem(1, 2, QStringLiteral("G365A"), QStringLiteral("100"), QStringLiteral("0"));
    frmClaim::PrintInvoice(1, 0);
    const QStringList t = texts();
    EXPECT_EQ(t.value(0), "Invoice");
    EXPECT_TRUE(t.contains("Paid"));
    EXPECT_TRUE(t.contains("$10.25"));
    EXPECT_TRUE(t.contains("$133.70"));
    const qsizetype balance = t.indexOf("Balance:");
    ASSERT_GE(balance, 0);
    // The amount is drawn directly after its caption, so it is the next text in the recording.
    EXPECT_EQ(t.value(balance + 1), "$123.45");
    EXPECT_NEAR(centre(page0().findText(QStringLiteral("Date"))), DevX(540), 3);
}

TEST_F(ClaimPrintsTest, ProviderPatientAndDescriptionFallbacks)
{
    // Each case spoils one piece of data with its setup statements and names the texts that must
    // appear instead and those that must be gone. For the deleted patient, the name falls back to
    // the claim, while the health number and address, which come from the patient's row,
    // disappear.
    struct Case {
        const char* name;
        const char* setup;     // statements, ";"-separated
        const char* lastInvDoc;
        std::vector<const char*> shown;
        std::vector<const char*> absent;
    } const cases[] = {
        {"no provider: the default invoice doctor", "Update claims Set DoctorID=Null",
         "BR", {"Bob Ray"}, {"Ann Lee"}},
        {"deleted patient: the claim's name", "Delete From patients;Update claims Set FName='Janet'",
         "", {"Janet Roe (77)"}, {"Health Card Number: 1234567890 AB", "9 Elm Rd", "Nepean, ON K2G 1A1"}},
        {"direct code without its row", "Insert Into items (ClaimID, ItemID, ServiceCode, NumServ, FeeSubm, ServiceDate) "
                                        "Values (1, 3, '10999', 1, 5, #2026-12-01#)",
         "", {"10999"}, {"OHIP Service Code 10999"}},
        {"ministry code without its row", "Insert Into items (ClaimID, ItemID, ServiceCode, NumServ, FeeSubm) "
                                          "Values (1, 3, 'A999A', 1, 5)",
         "", {"OHIP Service Code A999A"}, {}},
        {"provider without a city", "Update doctors Set City=Null Where DoctorID='AB'",
         "", {" ON K1A 0B1"}, {"Ottawa, ON K1A 0B1"}},
    };
    // A second provider with nothing but a name, used as the default when the claim has none.
    exec("Insert Into doctors (DoctorID, FName, LName) Values ('BR', 'Bob', 'Ray')");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the standard rows, since the previous case has changed or deleted some of them.
        exec("Delete From claims");
        exec("Delete From items");
        exec("Delete From patients");
        addPatient(77, QStringLiteral("Jane"), QStringLiteral("Roe"),
                   QStringLiteral("HealthNum='1234567890';VersionCode='AB';Address='9 Elm Rd';City='Nepean';"
                                  "Province='ON';PostalCode='K2G 1A1'"));
        exec("Update doctors Set City='Ottawa' Where DoctorID='AB'");
        addClaim(1, QStringLiteral("Direct"));
        addItem(1, 1, QStringLiteral("A007A"), QStringLiteral("33.70"), QStringLiteral("0"));
        // The setup runs after the standard rows are in place, and is split at semicolons, so its
        // statements must not contain one inside a text.
        for (const QString& sql : QString::fromLatin1(c.setup).split(QLatin1Char(';')))
            exec(sql);
        // Written for each case, also when empty, because the stored default doctor would
        // otherwise carry over from the case before.
        SaveSetting(AppName(), QStringLiteral("General"), QStringLiteral("LastInvDoc"), QString::fromLatin1(c.lastInvDoc));
        recorder->clear();
        frmClaim::PrintInvoice(1, 0);
        ASSERT_EQ(recorder->documents().size(), 1u);
        const QStringList t = texts();
        for (const char* text : c.shown)
            EXPECT_TRUE(t.contains(QString::fromLatin1(text))) << text;
        for (const char* text : c.absent)
            EXPECT_FALSE(t.contains(QString::fromLatin1(text))) << text;
        // A direct code without its row gets no substitute text. Its description cell may be
        // recorded as blank texts, so the search skips those; the next text after 10999 must be
        // the service date from the setup statement.
        if (QString::fromLatin1(c.name).startsWith(QLatin1String("direct code"))) {
            qsizetype next = t.indexOf("10999") + 1;
            while (next < t.size() && t[next].trimmed().isEmpty())
                ++next;
            EXPECT_EQ(t.value(next), FormatShortDate(QDate(2026, 12, 1))) << "an empty description cell";
        }
    }
}

TEST_F(ClaimPrintsTest, NoProviderAndNoDefaultPrintsNothingAndLeavesNoProgressWindow)
{
    addClaim(1, QStringLiteral("Direct"), QStringLiteral("DoctorID=Null"));
    addItem(1, 1, QStringLiteral("A007A"), QStringLiteral("33.70"), QStringLiteral("0"));
    frmClaim::PrintInvoice(1, 0);
    EXPECT_TRUE(recorder->documents().empty());
    EXPECT_FALSE(IsLoaded<frmWorking>());
    // Having no default at all is not an error, in contrast to a default that is not on file,
    // which the next test expects to be reported.
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(ClaimPrintsTest, AFailureIsReportedAndPrintsNothing)
{
    // No such claim; then a default invoice doctor who is not on file.
    addClaim(2, QStringLiteral("Direct"), QStringLiteral("DoctorID=Null"));
    SaveSetting(AppName(), QStringLiteral("General"), QStringLiteral("LastInvDoc"), QStringLiteral("ZZ"));
    for (long claim : {1L, 2L}) {
        SCOPED_TRACE(claim);
        frmClaim::PrintInvoice(claim, 0);
        // Stops the test when the report is missing, since the next line reads it.
        ASSERT_EQ(errors.reports.size(), 1u);
        EXPECT_EQ(errors.reports[0].details, "Print Invoice/Receipt");
        errors.reports.clear();
        EXPECT_TRUE(recorder->documents().empty());
        EXPECT_FALSE(IsLoaded<frmWorking>());
    }
}

TEST_F(ClaimPrintsTest, HealthCardLineHiddenByOption9OnThirdPartyAndOption17OnTheRest)
{
    // The third-party program obeys Option9 and ignores Option17; the other programs tried here do
    // the reverse. Each case turns on one option, so a mix-up of the two shows as a wrong line.
    struct Case {
        const char* payProg;
        bool option9, option17, shown;
    } const cases[] = {
        {"Third Party", true, false, false}, {"Third Party", false, true, true}, {"Direct", true, false, true},
        {"Direct", false, true, false},       {"HCP - P", false, true, false},   {"WCB", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.payProg) + (c.option9 ? " Option9" : " Option17"));
        exec("Delete From claims");
        addClaim(1, QString::fromLatin1(c.payProg), QStringLiteral("ThirdPartyID=5;RegNum='  '"));
        // The options are numbered from 1 but stored from index 0, so Option9 is gOptions[8].
        gOptions[8] = c.option9;
        gOptions[16] = c.option17;
        recorder->clear();
        frmClaim::PrintInvoice(1, 0);
        EXPECT_EQ(texts().contains("Health Card Number: 1234567890 AB"), c.shown);
        EXPECT_FALSE(texts().contains(QStringLiteral("Private Insurance Number:   "))) << "a blank number is left out";
    }
}

TEST_F(ClaimPrintsTest, ThirdPartyInvoiceIsAddressedToThePayerWithThePatientBelow)
{
    addClaim(1, QStringLiteral("Third Party"), QStringLiteral("ThirdPartyID=5;RegNum='P-42'"));
    addItem(1, 1, QStringLiteral("A007A"), QStringLiteral("33.70"), QStringLiteral("0"));
    frmClaim::PrintInvoice(1, 0);
    QStringList t = texts();
    const qsizetype billTo = t.indexOf("Bill To:");
    ASSERT_GE(billTo, 0);
    // Compared as one run of neighbouring texts, which checks the order of the lines and that
    // nothing is printed between them.
    EXPECT_EQ(t.mid(billTo, 7), (QStringList{"Bill To:", "Acme Insurance", "Claims Dept", "5 King St",
                                             "Toronto, ON M5H 1A1", "Patient:", "Jane Roe (77)"}));
    EXPECT_TRUE(t.contains("Private Insurance Number: P-42"));

    // A payer no longer on file: its four lines are left out.
    exec("Delete From thirdparty");
    // The claim still carries payer number 5, which now leads to no row.
    recorder->clear();
    frmClaim::PrintInvoice(1, 0);
    t = texts();
    EXPECT_EQ(t.mid(t.indexOf("Bill To:"), 3), (QStringList{"Bill To:", "Patient:", "Jane Roe (77)"}));
}

TEST_F(ClaimPrintsTest, ClaimDetailsCopyHasNoProgressWindowAndNoIdentifierAfterTheName)
{
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("A007A"), QStringLiteral("33.70"), QStringLiteral("0"));
    // The options left at their defaults elsewhere print the patient's number after the name, as
    // "Jane Roe (77)".
    InvoicePrintOptions details;
    details.progressWindow = false;
    details.patientIdAfterName = false;
    frmClaim::PrintInvoice(1, 0, details);
    EXPECT_TRUE(texts().contains("Jane Roe"));
    EXPECT_FALSE(texts().contains("Jane Roe (77)"));
    EXPECT_FALSE(IsLoaded<frmWorking>());
}

TEST_F(ClaimPrintsTest, ManyItemsContinueOnAPlainSecondPage)
{
    addClaim(1, QStringLiteral("Direct"));
    // Sixty rows are more than one page holds. At a fee of 1 each the total is $60.00, and finding
    // it on the second page shows that the total follows the last row.
    for (int i = 1; i <= 60; ++i)
        addItem(1, i, QStringLiteral("A007A"), QStringLiteral("1"), QStringLiteral("0"));
    frmClaim::PrintInvoice(1, 0);
    const RecordedDocument& doc = recorder->lastDocument();
    ASSERT_EQ(doc.pages.size(), 2u);
    const QStringList second = doc.pages[1].texts();
    // The heading and the column captions belong to the first page and are not repeated.
    EXPECT_FALSE(second.contains("Invoice"));
    EXPECT_FALSE(second.contains("Description"));
    EXPECT_FALSE(second.contains("Page 2"));
    EXPECT_TRUE(second.contains("$60.00"));
}

// ---- what the save prints ---------------------------------------------------------------------

TEST_F(ClaimPrintsTest, SaveRulesForReceiptsAndInvoices)
{
    // The cases spell out the modes: 0 prints, 1 asks first, 2 prints nothing, and 3 prints a
    // receipt for Direct or an invoice for Third Party but not the other way round. An unknown
    // mode such as 7 prints nothing, and neither do the programs HCP - P and RMB, even in mode 0.
    struct Case {
        long mode;
        bool paid;
        const char* payProg;
        int answer;            // 0: no question expected
        const char* printed;   // "Receipt", "Invoice" or ""
    } const cases[] = {
        {0, false, "Direct", 0, "Invoice"},      {0, true, "Direct", 0, "Receipt"},
        {0, false, "Third Party", 0, "Invoice"}, {0, true, "Third Party", 0, "Receipt"},
        {1, false, "Direct", vbYes, "Invoice"},  {1, true, "Third Party", vbYes, "Receipt"},
        {1, false, "Third Party", vbNo, ""},     {1, true, "Direct", vbNo, ""},
        {2, false, "Direct", 0, ""},             {2, true, "Third Party", 0, ""},
        {3, true, "Direct", 0, "Receipt"},       {3, true, "Third Party", 0, ""},
        {3, false, "Direct", 0, ""},             {3, false, "Third Party", 0, "Invoice"},
        {7, false, "Direct", 0, ""},             {0, false, "HCP - P", 0, ""},
        {0, true, "RMB", 0, ""},
    };
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("A007A"), QStringLiteral("33.70"), QStringLiteral("0"));
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("RecPrint0"), QStringLiteral("1"));
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("RecPrint1"), QString());
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("InvPrint1"), QStringLiteral("1"));
    frmClaim& f = showClaim();
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1, %2, %3").arg(c.mode).arg(c.paid ? "paid" : "unpaid").arg(c.payProg).toStdString());
        f.txtPayProg->SetText(QString::fromLatin1(c.payProg));
        f.chkSaveAsPaid.setChecked(c.paid);
        // The mode that should not matter is set to 2, which prints nothing, so code that looked
        // at the wrong one would fail the cases that expect a document.
        gPrintInvoiceMode = c.paid ? 2 : c.mode;
        gPrintReceiptMode = c.paid ? c.mode : 2;
        dialogs->clear();
        // An answer is queued just for the cases that expect a question.
        if (c.answer)
            dialogs->answer(c.answer);
        recorder->clear();
        f.PrintAfterSave(1, false);
        if (c.answer) {
            // Must hold before last() is read below.
            ASSERT_EQ(dialogs->asked().size(), 1u);
            EXPECT_EQ(dialogs->last().text, c.paid ? "Would you like a receipt to be printed?"
                                                   : "Would you like an invoice to be printed?");
        } else {
            EXPECT_TRUE(dialogs->asked().empty());
        }
        const QString printed = QString::fromLatin1(c.printed);
        if (printed.isEmpty()) {
            EXPECT_TRUE(recorder->documents().empty());
        } else {
            ASSERT_EQ(recorder->documents().size(), 1u);
            EXPECT_EQ(texts().value(0), printed);
        }
    }
}

TEST_F(ClaimPrintsTest, AnEditedClaimPrintsItsInvoiceButNoLabelANewOneBoth)
{
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("A007A"), QStringLiteral("33.70"), QStringLiteral("0"));
    // Bag type 1 together with label type 1 turns on the requisition labels, so their absence
    // below is due to the claim being an edited one.
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("BagType"), QStringLiteral("1"));
    LabelType = 1;
    frmClaim& f = showClaim();
    // The second argument tells whether the claim is new; false stands for an edited one.
    f.PrintAfterSave(1, false);
    EXPECT_EQ(recorder->documents().size(), 1u);
    EXPECT_TRUE(written().isEmpty());

    f.PrintAfterSave(1, true);
    // The recorder is not cleared in between: one invoice from before and one from this save.
    EXPECT_EQ(recorder->documents().size(), 2u);
    EXPECT_EQ(labels().size(), 1);

    // A claim for the plan: labels only.
    clearPort();
    f.txtPayProg->SetText(QStringLiteral("HCP - P"));
    f.PrintAfterSave(1, true);
    // Still two, because the plan's claim adds no document.
    EXPECT_EQ(recorder->documents().size(), 2u);
    EXPECT_EQ(labels().size(), 1);
}

// ---- requisition labels ----------------------------------------------------------------------

TEST_F(ClaimPrintsTest, OneLabelPerCodeLetterWithItsOwnDescriptionsAndCount)
{
    // The items are entered out of letter order. The labels come out as A, G and X, with both G
    // codes on one label; the direct code 10001 has no letter and gets none.
    addClaim(1, QStringLiteral("HCP - P"));
    addItem(1, 1, QStringLiteral("G365A"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2026-12-01"));
    addItem(1, 2, QStringLiteral("X091A"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2026-12-02"));
    addItem(1, 3, QStringLiteral("A007A"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2026-12-03"));
    addItem(1, 4, QStringLiteral("G538A"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2026-12-04"));
    addItem(1, 5, QStringLiteral("10001"), QStringLiteral("1"), QStringLiteral("0"));
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("BagType"), QStringLiteral("1"));
    LabelType = 3;
    frmClaim& f = showClaim(QStringLiteral("HCP - P"));
    f.PrintAfterSave(1, true);
    const QList<QByteArray> l = labels();
    ASSERT_EQ(l.size(), 3);
    EXPECT_TRUE(l[0].contains("Intermediate assessment\r\n"));
    EXPECT_FALSE(l[0].contains("Pap smear"));
    EXPECT_TRUE(l[0].contains("EXAM: " + FormatShortDate(QDate(2026, 12, 3)).toLatin1()));
    EXPECT_TRUE(l[1].contains("Pap smear\r\nOther\r\n"));
    // G365 is dated December 2 less a day and G538 December 4, so the label must not simply take
    // the first date it meets.
    EXPECT_TRUE(l[1].contains("EXAM: " + FormatShortDate(QDate(2026, 12, 4)).toLatin1())) << "the last item's date";
    EXPECT_TRUE(l[1].contains("Family Physician")) << "the provider's title";
    EXPECT_TRUE(l[2].contains("Chest x-ray\r\n"));
    EXPECT_FALSE(l[2].contains("Other"));
    // Counts fill the label out: one exam leaves two blank lines, two leave one.
    EXPECT_EQ(l[0].count("\r\n"), l[2].count("\r\n"));
    // G has two descriptions and one filler line, A has one description and two fillers, so the
    // labels end up with the same number of lines.
    EXPECT_EQ(l[1].count("\r\n"), l[0].count("\r\n"));
}

TEST_F(ClaimPrintsTest, ACodeWithoutItsRowIsReportedAfterTheLabelsOfTheLettersBeforeIt)
{
    addClaim(1, QStringLiteral("HCP - P"));
    // Entered as X, G, J, A but handled by letter as A, G, J, X. The missing J code therefore
    // stops the run after A and G, and X gets no label although its own code is on file.
    addItem(1, 1, QStringLiteral("X091A"), QStringLiteral("1"), QStringLiteral("0"));
    addItem(1, 2, QStringLiteral("G365A"), QStringLiteral("1"), QStringLiteral("0"));
    addItem(1, 3, QStringLiteral("J999A"), QStringLiteral("1"), QStringLiteral("0"));  // not on file
    addItem(1, 4, QStringLiteral("A007A"), QStringLiteral("1"), QStringLiteral("0"));
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("BagType"), QStringLiteral("1"));
    // Number of copies for the letter G; the other letters have none stored and print one.
    SaveSetting(AppName(), QStringLiteral("SimpleLabel"), QStringLiteral("SimpleG"), QStringLiteral("2"));
    LabelType = 1;
    frmClaim& f = showClaim(QStringLiteral("HCP - P"));
    f.PrintAfterSave(1, true);
    const QList<QByteArray> l = labels();
    // One label for A and two for G make three.
    ASSERT_EQ(l.size(), 3) << "A once, G twice; J and the letters after it stop";
    EXPECT_TRUE(l[0].contains("Intermediate assessment"));
    EXPECT_TRUE(l[1].contains("Pap smear"));
    EXPECT_TRUE(l[2].contains("Pap smear"));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].details, "PrintClaimLabels\r\nServiceCode: J999A");
    errors.reports.clear();
    EXPECT_TRUE(recorder->documents().empty());
}

TEST_F(ClaimPrintsTest, CopiesAndLabelTypesOfTheSaveLabels)
{
    addClaim(1, QStringLiteral("HCP - P"));
    addItem(1, 1, QStringLiteral("G365A"), QStringLiteral("1"), QStringLiteral("0"));
    addItem(1, 2, QStringLiteral("A007A"), QStringLiteral("1"), QStringLiteral("0"));
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("BagType"), QStringLiteral("1"));
    // A gets one label and G as many as its setting says, so "3" gives 1 + 3 = 4. A stored 0, an
    // empty setting and a missing one all mean one copy. Label types 1 and 3 print, 0 and 2 do
    // not.
    struct Case {
        long labelType;
        const char* bagType;
        const char* simpleG;   // nullptr: not stored
        int labels;
    } const cases[] = {
        {1, "1", "3", 4}, {3, "1", "0", 2}, {1, "1", "1", 2}, {1, "1", "", 2}, {1, "1", nullptr, 2},
        {1, "1", "x", 1},   // a count that is no number ends the labels after A's
        {0, "1", nullptr, 0}, {2, "1", nullptr, 0}, {1, "2", nullptr, 0}, {1, "", nullptr, 0},
    };
    frmClaim& f = showClaim(QStringLiteral("HCP - P"));
    // BagType "2" is the bag label, which asks for its provider: cancelled here.
    int bagAsks = 0;
    // Stands in for showing a dialog and answers it at once. The cast to a reference throws if
    // some other form turns up, so an unexpected dialog cannot pass unnoticed.
    SetModalFormRunner([&bagAsks](Form& form) {
        ++bagAsks;
        dynamic_cast<frmPrintBag&>(form).Command2_Click();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("LabelType %1, BagType '%2', SimpleG %3")
                         .arg(c.labelType)
                         .arg(QString::fromLatin1(c.bagType), c.simpleG ? QString::fromLatin1(c.simpleG) : "absent")
                         .toStdString());
        // Drops the labels of the previous case, which would otherwise be added to this count.
        clearPort();
        LabelType = c.labelType;
        SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("BagType"), QString::fromLatin1(c.bagType));
        // The setting outlives a case, so the absent one has to overwrite it too; it stores a null
        // string where the "" case stores an empty one.
        if (c.simpleG)
            SaveSetting(AppName(), QStringLiteral("SimpleLabel"), QStringLiteral("SimpleG"), QString::fromLatin1(c.simpleG));
        else
            SaveSetting(AppName(), QStringLiteral("SimpleLabel"), QStringLiteral("SimpleG"), QString());
        f.PrintAfterSave(1, true);
        EXPECT_EQ(labels().size(), c.labels);
    }
    // The runner refers to the local counter, so it has to be removed before the counter goes out
    // of scope.
    SetModalFormRunner(nullptr);
    // Exactly one case uses bag type 2; the others must not open the bag dialog.
    EXPECT_EQ(bagAsks, 1);
    EXPECT_TRUE(recorder->documents().empty());
}

TEST_F(ClaimPrintsTest, ServiceButtonPrintsTheChosenGroupOnly)
{
    addClaim(1, QStringLiteral("HCP - P"));
    addItem(1, 1, QStringLiteral("X091A"), QStringLiteral("1"), QStringLiteral("0"));
    addItem(1, 2, QStringLiteral("A007A"), QStringLiteral("1"), QStringLiteral("0"));
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("BagType"), QStringLiteral("1"));
    // Three copies are set so that the single label below shows that the button ignores the
    // setting.
    SaveSetting(AppName(), QStringLiteral("SimpleLabel"), QStringLiteral("SimpleX"), QStringLiteral("3"));
    LabelType = 1;
    frmClaim& f = showClaim(QStringLiteral("HCP - P"));
    // What the dialog is answered with: an option (or none) and a button.
    int option = -1;
    bool print = true;
    int shown = 0;
    // Plays the user: checks the option whose index equals the variable, or none for -1, and then
    // presses Print or Cancel. The variables are captured by reference, so changing them below
    // steers the next dialog.
    SetModalFormRunner([&](Form& form) {
        ++shown;
        auto& dialog = dynamic_cast<frmRadioLabel&>(form);
        for (int i : dialog.optChoice.Indexes())
            dialog.optChoice[i].setChecked(i == option);
        if (print)
            dialog.cmdPrint_Click();
        else
            dialog.cmdCancel_Click();
    });

    // First use with no option picked: no choice yet, nothing printed.
    f.cmdPrintService_Click();
    // The dialog was shown and Print pressed, yet without a choice there is nothing to print.
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(written().isEmpty());

    option = 1;  // X-Ray
    f.cmdPrintService_Click();
    QList<QByteArray> l = labels();
    ASSERT_EQ(l.size(), 1) << "the button prints one label, whatever the copies";
    EXPECT_TRUE(l[0].contains("Chest x-ray"));
    EXPECT_FALSE(l[0].contains("Intermediate"));

    clearPort();
    // The X-ray option remains picked, so it is the Cancel button alone that keeps the label from
    // printing.
    print = false;
    f.cmdPrintService_Click();
    EXPECT_TRUE(written().isEmpty());

    // No stored claim on the screen: no dialog at all.
    print = true;
    f.txtAcctNum->SetText(QString());
    f.cmdPrintService_Click();
    // Three dialogs so far: without a choice, with X-Ray, and cancelled. The click without an
    // account number adds none.
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(written().isEmpty());

    // The chart label type of a label sheet prints no requisition label.
    f.txtAcctNum->SetText(QStringLiteral("501"));
    LabelType = 2;
    f.cmdPrintService_Click();
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(ClaimPrintsTest, ServiceButtonShowsByTheBagOptions)
{
    // The button needs the bag option switched on and a bag type of 1 or 2; another type or an
    // empty one hides it.
    struct Case {
        const char* enable;
        const char* bagType;
        bool shown;
    } const cases[] = {{"1", "1", true}, {"1", "2", true}, {"1", "3", false}, {"", "1", false}, {"1", "", false}};
    frmClaim& f = showClaim();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.enable) + "/" + c.bagType);
        setOption(QStringLiteral("EnableBag"), QString::fromLatin1(c.enable));
        setOption(QStringLiteral("BagType"), QString::fromLatin1(c.bagType));
        // The button's visibility is worked out when the form is activated, so the options must be
        // set before this call.
        activateClaim(f);
        // isHidden() tells the button's own state; isVisible() would also be false while a window
        // around it is not shown.
        EXPECT_EQ(!f.cmdPrintService->isHidden(), c.shown);
    }
}

// ---- the claim sheet ----------------------------------------------------------------------------

class ClaimSheetTest : public ClaimPrintsTest {
protected:
    void SetUp() override
    {
        // Creates the recorder that the next statement adjusts, so it must run first.
        ClaimPrintsTest::SetUp();
        // Narrow enough that no caption or header wraps in its column.
        recorder->setCharWidthRatio(0.3);
    }
    // The texts of the first column of the header table, in order.
    QStringList captions() const
    {
        // The first caption gives the column's left edge; texts with the same x that lie above the
        // service table are the other captions. Without it the result is empty.
        const RecordedItem* first = page0().findText(QStringLiteral("Patient ID"));
        QStringList out;
        if (!first)
            return out;
        for (const RecordedItem& item : page0().items)
            if (item.kind == RecordedItem::Text && item.x == first->x && item.y < serviceHeaderY())
                out << item.text;
        return out;
    }
    int serviceHeaderY() const
    {
        const RecordedItem* header = page0().findText(QStringLiteral("Service Code"));
        // Without a service table the limit is a huge y, so no caption is cut off.
        return header ? header->y : 1 << 30;
    }
};

TEST_F(ClaimSheetTest, HeaderRowsFollowTheClaimTypeAndTheProvider)
{
    frmClaim& f = showClaim(QStringLiteral("HCP - P"));
    f.PrintClaimSheet();
    ASSERT_EQ(recorder->documents().size(), 1u);
    EXPECT_TRUE(recorder->lastDocument().ended);
    EXPECT_EQ(recorder->lastDocument().title, "Claim sheet") << "what a PDF file of it is named by";
    const QStringList plan = captions();
    // The caption of a single blank belongs to the row under the billing doctor, which holds the
    // provider's numbers.
    EXPECT_EQ(plan, (QStringList{"Patient ID", "Health Card Number", "Version Code", "First Name", "Last Name",
                                 "Date of Birth", "Province", "Sex", "Referred by", "Billing Doctor", " ",
                                 "Claim Type", "Facility Number", "Admit Date", "Referring Lab", "Manual Review"}));
    EXPECT_TRUE(texts().contains("Ann Lee (AB)"));
    EXPECT_TRUE(texts().contains("0000-012345-00"));
    EXPECT_TRUE(f.txtPatientID->Text().isEmpty()) << "the page is emptied after the sheet";

    recorder->clear();
    // Filled again because the finished sheet has emptied the page. The same form is in use, so f
    // remains valid.
    showClaim(QStringLiteral("Third Party"));
    f.txtRegNum->SetText(QStringLiteral("P-42"));
    f.PrintClaimSheet();
    const QStringList thirdParty = captions();
    EXPECT_EQ(thirdParty.size(), plan.size() + 2);
    // The two added rows sit at positions 12 and 13, directly after "Claim Type" at 11.
    EXPECT_EQ(thirdParty.mid(12, 2), (QStringList{"Third Party", "Private Insurance Number"}));
    EXPECT_TRUE(texts().contains("P-42"));

    recorder->clear();
    showClaim(QStringLiteral("HCP - P"));
    f.txtDoctor->SetText(QStringLiteral("ZZ"));
    f.PrintClaimSheet();
    const QStringList unknown = captions();
    // A doctor code that is not on file has no numbers to show, so the blank-captioned row is
    // dropped and "Claim Type" moves up. The typed code is printed in place of the name.
    EXPECT_EQ(unknown.size(), plan.size() - 1);
    EXPECT_EQ(unknown.mid(9, 2), (QStringList{"Billing Doctor", "Claim Type"}));
    EXPECT_TRUE(texts().contains("ZZ"));
}

TEST_F(ClaimSheetTest, TheLongestValuesAndFiveFigureFeesStayApartAndWhole)
{
    // Takes text widths from the fonts instead of the narrow ratio set in SetUp, which would hide
    // texts that run into each other.
    recorder->setMeasuresWithFonts(true);
    exec(QStringLiteral("Update doctors Set FName='%1', LName='%2'").arg(kLongProviderFirst, kLongProviderLast));
    frmClaim& f = showClaim(QStringLiteral("Third Party"));
    f.txtFName->SetText(kLongFirstName);
    f.txtLName->SetText(kLongLastName);
    f.txtHealthNum->SetText(QStringLiteral("123456789012"));
    f.txtRegNum->SetText(QStringLiteral("WSIB-123456789012345678901234"));
    // fillLine() puts in ordinary values first; the wide ones must be set after it or they would
    // be overwritten.
    for (int i = 0; i < 3; ++i) {
        fillLine(f, i, QStringLiteral("E078A"));
        f.txtNumServ[i].SetText(QStringLiteral("99"));
        f.txtFee[i].SetText(QStringLiteral("12,345.67"));
        f.txtServiceDate[i].SetText(QStringLiteral("2026/12/31"));
    }
    f.PrintClaimSheet();
    ASSERT_EQ(recorder->documents().size(), 1u);
    // The check returns a description of what it finds wrong, so an empty string means that the
    // layout passed. Comparing with "" makes a failure print that description.
    EXPECT_EQ(LayoutProblems(recorder->lastDocument(), recorder->metrics(),
                             {"Health Card Number", "123456789012", "12,345.67",
                              "2026/12/31", "Service Code"},
                             QStringLiteral("claim sheet")),
              "");
}

TEST_F(ClaimSheetTest, ServiceRowsLeaveOutEmptyCodesButKeepBlankOnes)
{
    frmClaim& f = showClaim(QStringLiteral("HCP - P"));
    fillLine(f, 0, QStringLiteral("A007A"));
    fillLine(f, 1, QString());
    f.txtDiagCode[1].SetText(QStringLiteral("SKIP"));
    fillLine(f, 2, QStringLiteral("   "));
    f.txtDiagCode[2].SetText(QStringLiteral("KEEP"));
    f.PrintClaimSheet();
    const QStringList t = texts();
    for (const char* header : {"Service Code", "Diagnostic Code", "Number of Services", "Fee Billed", "Service Date"})
        EXPECT_TRUE(t.contains(QString::fromLatin1(header))) << header;
    EXPECT_TRUE(t.contains("DA007A"));
    EXPECT_TRUE(t.contains("KEEP"));
    EXPECT_FALSE(t.contains("SKIP"));
    const RecordedItem* fee = page0().findText(QStringLiteral("10.00"));
    ASSERT_TRUE(fee);
    const LayoutColumn& column = LayoutColumnAt(4);
    // The text must end 30 device pixels before the right edge of its column.
    EXPECT_NEAR(fee->x2, LayOriginX + column.left + column.width - 30, 2) << "right-aligned inside its padding";
    // One and a half inches at 600 device pixels an inch, which is 900.
    EXPECT_NEAR(column.width, 1.5 * 600, 1);
}

TEST_F(ClaimSheetTest, AFailedSheetIsReportedAndKeepsThePage)
{
    frmClaim& f = showClaim(QStringLiteral("HCP - P"));
    // The tables are dropped after the page is filled, so that the failure comes from the printing
    // and not from loading the form.
    exec("Drop Table claims");
    exec("Drop Table doctors");
    f.PrintClaimSheet();
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].details, "Print Claim");
    errors.reports.clear();
    EXPECT_TRUE(recorder->documents().empty());
    // A sheet that succeeds empties the page; after a failure the entries must stay, so the user
    // does not lose them.
    EXPECT_EQ(f.txtPatientID->Text(), "77");
}

// ---- the documents as PDF -----------------------------------------------------------------------

QString PdfText(const QString& file)
{
    // The layout option keeps the columns of a table row on one line, which the patterns below
    // depend on, and the final dash sends the text to standard output.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // An empty result covers a tool that is not installed, one that takes too long and one that
    // fails; the caller checks for it once, after the first file.
    if (!p.waitForFinished(kGenerousWaitMs) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(ClaimPrintsTest, InvoiceReceiptAndSheetReadBackFromPdf)
{
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("A007A"), QStringLiteral("33.70"), QStringLiteral("10.25"));
    addItem(1, 2, QStringLiteral("10001"), QStringLiteral("20"), QStringLiteral("0"));
    gInvoiceMessage = QStringLiteral("Thank you, @ProviderName\r\n-----\r\nPlease pay within 30 days");
    gReceiptMessage = QStringLiteral("Received with thanks by @ProviderTitle @ProviderNumber");
    // Kept where a developer can look at them when CV_KEEP_PDF names a folder.
    const QString keep = qEnvironmentVariable("CV_KEEP_PDF");
    const auto file = [&](const char* name) {
        return (keep.isEmpty() ? home() : keep + QLatin1Char('/')) + QString::fromLatin1(name);
    };

    // Invoices and receipts go to the device chosen in the print setup. It is replaced for each
    // document, because a PDF device writes to the one file it was made for.
    PrinterSetupDC = CreatePdfPrinterDC(file("invoice.pdf"));
    frmClaim::PrintInvoice(1, 0);
    QString text = PdfText(file("invoice.pdf"));
    ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) is needed";
    EXPECT_TRUE(text.contains("Invoice"));
    EXPECT_TRUE(text.contains("Please make cheques payable to:"));
    EXPECT_TRUE(text.contains(QRegularExpression("Code\\s+Description\\s+Date\\s+Services\\s+Amount\\s+Paid")));
    // 33.70 + 20 - 10.25 = 43.45.
    EXPECT_TRUE(text.contains(QRegularExpression("Balance:\\s+\\$43\\.45")));
    EXPECT_TRUE(text.contains("Thank you, Ann Lee"));
    EXPECT_FALSE(text.contains("-----"));

    PrinterSetupDC = CreatePdfPrinterDC(file("receipt.pdf"));
    frmClaim::PrintInvoice(1, 1);
    text = PdfText(file("receipt.pdf"));
    EXPECT_TRUE(text.contains("Receipt"));
    EXPECT_FALSE(text.contains("cheques"));
    EXPECT_TRUE(text.contains("Received with thanks by Family Physician 012345"));

    auto sheetPdf = CreatePdfPrinterDC(file("sheet.pdf"));
    // The sheet goes to the current printer and not to the print setup's device, so the PDF device
    // is installed as the one at index 0 for the rest of the test.
    ScopedInstalledPrinters pdfPrinter({InstalledPrinter(QStringLiteral("PDF"), sheetPdf)}, 0);
    frmClaim& f = showClaim(QStringLiteral("Third Party"));
    f.txtRegNum->SetText(QStringLiteral("P-42"));
    fillLine(f, 0, QStringLiteral("A007A"));
    f.PrintClaimSheet();
    text = PdfText(file("sheet.pdf"));
    EXPECT_TRUE(text.contains(QRegularExpression("Billing Doctor\\s+Ann Lee \\(AB\\)")));
    // The caption may wrap in its column. The word "Number" then lands on the next line, and the
    // value follows "Private Insurance" directly, so the pattern accepts both.
    EXPECT_TRUE(text.contains(QRegularExpression("Private Insurance\\s+(Number\\s+)?P-42")));
    // The columns are the service code, the diagnostic code that fillLine() enters, the number of
    // services and the fee.
    EXPECT_TRUE(text.contains(QRegularExpression("A007A\\s+DA007A\\s+1\\s+10\\.00")));
}

// ---- the layout with values as long as the fields allow -----------------------------------

TEST_F(ClaimPrintsTest, ReceiptsAndInvoicesKeepLongNamesAndLargeAmountsApartAndWhole)
{
    // Real font widths are needed here, since the point is whether long texts fit their columns.
    recorder->setMeasuresWithFonts(true);
    exec(QStringLiteral("Update doctors Set FName='%1', LName='%2', Title='Family Physician and Care of the Elderly', "
                        "Address='%3', City='%4', Phone='(905) 555-0123 x1234', Fax='(905) 555-0187 x9876'")
             .arg(kLongProviderFirst, kLongProviderLast, kLongAddress, kLongCity));
    exec(QStringLiteral("Update patients Set FName='%1', LName='%2', Address='%3', City='%4' Where PatientID=77")
             .arg(kLongFirstName, kLongLastName, kLongAddress, kLongCity));
    exec(QStringLiteral("Update thirdparty Set Name='%1', Contact='Claims Unit - %2', Address='%3', City='%4'")
             .arg(kLongPayer, kLongProviderLast, kLongAddress, kLongCity));
    exec("Update servicecodes Set Description='Intermediate assessment or well baby care including counselling' "
         "Where ServiceCode='A007'");
    // Replaces the claim's own name and account number through addClaim(), so these values must be
    // free of quotes, semicolons and a comma followed by a blank.
    const QString names = QStringLiteral("FName='%1';LName='%2';AcctNum='12345678'").arg(kLongFirstName, kLongLastName);
    addClaim(1, QStringLiteral("Direct"), names);
    addClaim(2, QStringLiteral("Third Party"),
             names + QStringLiteral(";ThirdPartyID=5;RegNum='WSIB-123456789012345678901234'"));
    for (long claim : {1L, 2L}) {
        addItem(claim, 1, QStringLiteral("A007A"), QStringLiteral("12345.67"), QStringLiteral("10000"));
        addItem(claim, 2, QStringLiteral("10001"), QStringLiteral("99999.99"), QStringLiteral("0"));
        addItem(claim, 3, QStringLiteral("G365A"), QStringLiteral("10000"), QStringLiteral("10000"));
    }
    // The fees add up to 12,345.67 + 99,999.99 + 10,000.00 = 122,345.66. Two payments of 10,000
    // make 20,000.00 and leave a balance of 102,345.66.
    const QStringList amounts = {"$12,345.67", "$99,999.99", "$10,000.00", "$122,345.66", "$20,000.00", "$102,345.66"};
    // Captions that wrap, such as "Service Code" and "# of Services", are listed in the pieces
    // they are printed in.
    const QStringList headers = {"Service", "Code", "Description", "Date", "# of", "Services", "Amount", "Paid",
                                 "Account #:", "12345678"};
    const struct {
        const char* name;
        long claim, mode;
    } prints[] = {
        {"invoice", 1, 0},
        {"receipt", 1, 1},
        {"invoice to a third party", 2, 0},
    };
    for (const auto& p : prints) {
        SCOPED_TRACE(p.name);
        // Needed for the count of one document below, since the recorder keeps those of the
        // previous round.
        recorder->clear();
        frmClaim::PrintInvoice(p.claim, p.mode);
        ASSERT_EQ(recorder->documents().size(), 1u);
        const RecordedDocument& doc = recorder->lastDocument();
        EXPECT_EQ(LayoutProblems(doc, recorder->metrics(), amounts + headers, QString::fromLatin1(p.name)), "");
    }
}

}  // namespace
