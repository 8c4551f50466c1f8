// The Print buttons of the three claim lists: each prints what its list
// shows as a claims report dated today.
#include "claims/entry/PickListEntries.h"
#include "core/Conversions.h"
#include "platform/Clock.h"
#include "tests/claims/ClaimListActionsFixture.h"
#include "tests/support/RecordingPrinter.h"

#include <QRegularExpression>

namespace {

// Stores one claim for each case a report has to tell apart, then reads the printed pages back
// through a recording printer. The clock is fixed at 10 December 2026, because the report titles
// carry the current date.
class ListPrintsTest : public ClaimListActionsTest {
protected:
    void SetUp() override
    {
        ClaimListActionsTest::SetUp();
        clock().setNow(QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
        printer = std::make_unique<InstalledRecordingPrinter>(QStringLiteral("Office"));
        recorder = printer->recorder;
        addProvider("AB", "Ann", "Lee");
        addProvider("CD", "Carl", "Dunn");
        exec("Insert Into thirdparty (ThirdPartyID, Name) Values (5, 'Acme Insurance')");
        addClaim({1});
        addItem({1, 1});
        addClaim({2, "202612010001"});
        addItem({2, 1, 0, "A007A", "40"});
        // This claim has an ordinary batch number, so in the third party case it is the payment
        // type that picks it and not a batch word.
        addClaim({3, "202612010001", "CD", "Third Party"});
        exec("Update claims Set ThirdPartyID = 5 Where ClaimID = 3");
        addItem({3, 1, 0, "A008A", "25"});
        addClaim({4, "202612010001"});
        // Status 1 puts the item in the rejected list; its code EH is what the rejected report
        // must show.
        addItem({4, 1, 1, "A007A", "30", "0", "EH"});
    }
    // The printer goes before the base fixture is taken down, the reverse of the set-up.
    void TearDown() override
    {
        recorder.reset();
        printer.reset();
        ClaimListActionsTest::TearDown();
    }
    // Joins the texts of the last document's pages in the order printed, so a test can look up the
    // title by position and the accounts by pattern.
    QStringList texts() const
    {
        QStringList out;
        for (const RecordedPage& p : recorder->lastDocument().pages)
            out << p.texts();
        return out;
    }

    std::shared_ptr<RecordingPrinterDC> recorder;
    std::unique_ptr<InstalledRecordingPrinter> printer;
};

TEST_F(ListPrintsTest, EachListsPrintButtonPrintsItsClaimsUnderItsTitle)
{
    frmClaim& f = openClaim(false);
    for (CoolBox* box : {f.txtDoctor1, f.txtDoctor2, f.txtDoctor3})
        box->SetText(kAllDoctorsEntry);
    const QString today = FormatShortDate(QVariant(QDate(2026, 12, 10)));
    // A case names the accounts expected in print order, one text that must appear and one that
    // must not, such as a column heading that belongs to another list.
    const struct {
        int tab;
        const char* types;
        const char* title;
        const char* accounts;
        const char* shown;
        const char* absent;
    } cases[] = {
        // Lists of all doctors name none, though each found one doctor's claims.
        {frmClaim::tabPending, "", "Pending claims as of %1", "00000001", "Doc.", "Errors"},
        {frmClaim::tabOutstanding, "", "Outstanding claims as of %1", "00000002,00000003", "Ch.To", "Errors"},
        {frmClaim::tabOutstanding, "Third Party", "Outstanding claims as of %1", "00000003",
         "Claims for Third Party: Acme Insurance", "Ch.To"},
        {frmClaim::tabRejected, "", "Rejected claims as of %1", "00000004", "EH", "Ch.To"},
    };
    for (const auto& c : cases) {
        f.tabClaims.SetTab(c.tab);
        f.txtClaimType2->SetText(QString::fromLatin1(c.types));
        // The box text is what the user reads, while the tag holds the SQL condition; both are
        // set, as a real choice would do.
        f.txtClaimType2->SetTag(*c.types ? QStringLiteral("PayProg='Third Party'") : QString());
        QPushButton* button = c.tab == frmClaim::tabPending       ? f.cmdPrintPending
                              : c.tab == frmClaim::tabOutstanding ? f.cmdPrintOutstanding
                                                                  : f.cmdPrintRejected;
        // Counted before the click, so that one click has to add exactly one document.
        const size_t before = recorder->documents().size();
        button->click();
        ASSERT_EQ(recorder->documents().size(), before + 1) << c.title;
        const QStringList t = texts();
        EXPECT_EQ(t.value(1), QString::fromLatin1(c.title).arg(today));
        // The pattern is anchored at both ends and picks out the account cells; a twelve-digit
        // batch number or a fee does not fit it.
        EXPECT_EQ(t.filter(QRegularExpression("^0000000[0-9]$")).join(','), QString::fromLatin1(c.accounts)) << c.title;
        EXPECT_TRUE(t.contains(QString::fromLatin1(c.shown))) << c.title;
        EXPECT_FALSE(t.contains(QString::fromLatin1(c.absent))) << c.title;
    }
    // A list narrowed to one doctor is that doctor's report.
    f.tabClaims.SetTab(frmClaim::tabPending);
    f.txtDoctor1->SetText(QStringLiteral("AB        Ann Lee"));
    f.cmdPrintPending->click();
    const QStringList t = texts();
    EXPECT_EQ(t.value(1), QStringLiteral("Pending claims as of %1 - Ann Lee (AB)").arg(today));
    // A report for one doctor names the doctor in its title and drops the column.
    EXPECT_FALSE(t.contains(QStringLiteral("Doc.")));
}

}  // namespace
