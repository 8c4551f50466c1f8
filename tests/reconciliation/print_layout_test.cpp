// Every print of the ministry's answers, measured with the fonts the paper
// gets and filled with names as long as their fields, six-figure totals and
// long messages: no text runs into another or off the page, and the amounts,
// dates and headers stay whole.
#include "tests/reconciliation/ViewerFixture.h"

#include "core/Conversions.h"
#include "platform/printer/Printer.h"
#include "reconciliation/frmEnrolSumm.h"
#include "reconciliation/frmViewBatchEdit.h"
#include "tests/support/HxGenerator.h"
#include "tests/support/PrintedLayout.h"

#include <functional>

namespace {

RaGenClaim raClaim(const QString& num, const QString& provider)
{
    RaGenClaim c;
    c.claimNum = num;
    c.provider = provider;
    c.lastName = QStringLiteral("KONSTANTINOPOU");
    c.firstName = QStringLiteral("MARGA");
    c.healthNum = QStringLiteral("1234567890");
    c.payProg = QStringLiteral("WCB");
    return c;
}

// Two providers, each with a page and more of items, some at the largest fee
// a record holds, so that the totals pass $10,000 (five figures: the billed
// and paid columns of the report's layout hold no more side by side);
// messages of full lines.
QByteArray LargeRemittance()
{
    RaGenerator g;
    RaGenPayment payment;
    payment.lastName = QStringLiteral("VANDERHOEVENKO");
    payment.amountCents = 99999999;
    g.hr1(payment);
    int claim = 0;
    for (const char* provider : {"123456", "654321"})
        for (int c = 0; c < 24; ++c) {
            g.hr4(raClaim(QStringLiteral("AB%1").arg(++claim, 9, 10, QLatin1Char('0')), QString::fromLatin1(provider)));
            const qint64 fee = c % 6 ? 99999 : 999999;
            g.hr5(RaGenItem{QDate(2024, 12, 28), 99, QStringLiteral("A007A"), fee, fee, {}});
            g.hr5(RaGenItem{QDate(2024, 12, 29), 1, QStringLiteral("E078A"), 9999, c % 8 ? 9999 : -9999,
                            QStringLiteral("AD")});
        }
    g.hr8(QStringLiteral("THE MINISTRY WILL BE CHANGING THE FEE SCHEDULE EFFECTIVE APRIL 1 FOR ALL CODES"))
        .hr8(QString(79, QLatin1Char('=')));
    return g.file();
}

}  // namespace

class ReconciliationPrintLayoutTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        recorder->setMeasuresWithFonts(true);
        addDoctor(QStringLiteral("1"), QStringLiteral("1234"), QStringLiteral("123456"), QStringLiteral("00"), kLongProviderFirst,
                  kLongProviderLast);
        addDoctor(QStringLiteral("2"), QStringLiteral("1234"), QStringLiteral("654321"), QStringLiteral("00"), kLongProviderFirst,
                  kLongProviderLast);
    }
    void TearDown() override
    {
        gPrintRAMessages = false;
        ViewerTest::TearDown();
    }
};

TEST_F(ReconciliationPrintLayoutTest, EveryPrintKeepsLongValuesApartAndWhole)
{
    addClaim(1, QStringLiteral("12345678"), kLongLastName, kLongFirstName);
    HxGenClaim header;
    header.acctNum = QStringLiteral("12345678");
    header.healthNum = QStringLiteral("1234567890");
    header.refDoc = QStringLiteral("654321");
    header.facility = QStringLiteral("1234");
    header.codes = {QStringLiteral("AC1"), QStringLiteral("EH1"), QStringLiteral("EH2")};
    HxGenItem item;
    item.code = QStringLiteral("E078A");
    item.feeCents = 999999;
    item.diag = QStringLiteral("401");
    item.expl = QStringLiteral("AD");
    item.codes = {QStringLiteral("AC1"), QStringLiteral("EH5"), QStringLiteral("EH6"), QStringLiteral("EH7")};
    HxGenerator hx;
    hx.hx1(true).hxh(header).hxt(item)
        .hx8(QStringLiteral("AC"), QStringLiteral("HEALTH NUMBER NOT ELIGIBLE ON THE DATE OF SERVICE GIVEN"))
        .hxt(item).hx9();

    const QString longText = QStringLiteral("2024-01-05     A007A     Intermediate assessment - well baby care including "
                                            "counselling of the parents     9999.99     ");
    const struct {
        const char* name;
        std::function<void()> print;
        QStringList whole;
    } prints[] = {
        {"remittance advice", [this] { read(LargeRemittance(), {}, true); },
         {"$9,999.99", "($99.99)", "2024/12/28", "Provider total", "Page total"}},
        {"remittance statistics", [this] { read(LargeRemittance(), [](frmView& v) { v.cmdPrintStats_Click(); }); },
         {"A007A", "E078A"}},
        {"remittance unknown items",
         [this] {
             addClaim(2, QStringLiteral("00001234"), kLongLastName, kLongFirstName);
             addItem(2, 1, QStringLiteral("G365A"), QDate(2024, 12, 1), C(999999));
             RaGenerator g;
             g.hr1().hr4(raClaim(QStringLiteral("AB000000001"), QStringLiteral("123456")))
                 .hr5(RaGenItem{QDate(2024, 12, 28), 99, QStringLiteral("E078A"), 999999, 999999, {}});
             read(g.file(), [](frmView& v) { v.cmdPrintUnknown_Click(); });
         },
         {"E078A", "$9,999.99", "Serv. Code", "Fee Subm.", "Serv. Date"}},
        {"remittance messages",
         [this] {
             gPrintRAMessages = true;
             read(LargeRemittance());
             gPrintRAMessages = false;
         },
         {}},
        {"error report",
         [&] {
             LoadDataInputs in;
             in.sFilePath = writeRa(QStringLiteral("EA123456.001"), hx.file());
             in.bPrintRejected = true;
             LoadData(in);
         },
         {"$9,999.99", "12345678", "1234567890 AB", "AC - HEALTH NUMBER NOT ELIGIBLE ON THE DATE OF SERVICE GIVEN",
          // A name and a list of codes too wide for their columns break after a hyphen or comma.
          "Vanderbilten", "EH7", "Acct/HIN", "Name/DOB", "Ch.To", "SC/DC", "Ref.Doc/Fac", "Date/Amt",
          "Errors"}},
        {"enrolment summary",
         [&] {
             frmEnrolSumm& f = FormInstance<frmEnrolSumm>();
             f.PrintXML(QStringLiteral("Group (FHN): AB12   - ") + kLongPayer + QStringLiteral("\r\nPhysician  : 123456 - ")
                        + kLongProviderLast + QStringLiteral(", ") + kLongProviderFirst + QStringLiteral("\r\n") + longText);
             UnloadForm<frmEnrolSumm>();
         },
         {}},
        {"batch edit report",
         [] {
             frmViewBatchEdit& v = FormInstance<frmViewBatchEdit>();
             v.sFileName = QStringLiteral("BA123456.001");
             const QStringList cells = {"00012", "OP0001", "2024/12/28", "0001", "MS000000001", "ME001", "HCP/WCB", "1234",
                                        "123456", "99999", "999999", "2024/12/29",
                                        "BATCH REJECTED - PROVIDER NOT REGISTERED"};
             v.AddCols(std::vector<QStringList>{cells, cells});
             v.cmdPrint_Click();
             UnloadForm<frmViewBatchEdit>();
         },
         {"Batch Sequence Number", "Number of Records", "2024/12/28", "999999"}},
    };
    ScopedInstalledPrinters current({InstalledPrinter(QStringLiteral("Recorder"), recorder)});
    for (const auto& p : prints) {
        SCOPED_TRACE(p.name);
        recorder->clear();
        p.print();
        ASSERT_EQ(recorder->documents().size(), 1u);
        const RecordedDocument& doc = recorder->lastDocument();
        ASSERT_TRUE(doc.ended);
        EXPECT_EQ(LayoutProblems(doc, recorder->metrics(), p.whole, QString::fromLatin1(p.name)), "");
    }
}
