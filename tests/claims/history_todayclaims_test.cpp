// Today's claims: the condition the boxes give, the print it makes, the
// provider picker, the access check and the remembered providers.
#include "claims/history/frmPrintTodayClaims.h"
#include "core/Conversions.h"
#include "core/frmWorking.h"
#include "core/modSettings.h"
#include "platform/Clock.h"
#include "reference/frmAppDoctors.h"
#include "shell/MenuActions.h"
#include "shell/frmCMain.h"
#include "tests/claims/HistoryFixture.h"

#include <QApplication>
#include <QTest>

namespace {

// Drives the dialog as a user would, through its boxes, buttons, keys and the main window, then
// reads the recorded first page, the message boxes or the remembered settings. Each test starts on
// 5 March 2024 with provider A as the last one used, so the dialog's initial boxes are
// predictable. Claims come from entered(), whose running numbers become the account texts ACC1,
// ACC2 and so on that the checks look for. The dialog is a shared instance that keeps its boxes
// when hidden, and only unloading it gives a fresh one.
class TodayClaimsTest : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(16, 30)));
        gLastDoctor = QStringLiteral("A");
    }
    void TearDown() override
    {
        // One test raises the access level to 4, at which the dialog is refused, so the global is
        // put back for whatever runs next.
        gAccessLevel = 0;
        HistoryTest::TearDown();
    }

    // A claim of the patient entered on that day, with one line per fee.
    long entered(const QString& doctor, const QDate& day, const QString& last, const QStringList& fees)
    {
        // The number starts at 1 in each test and also serves as the patient number. Item numbers
        // run on across claims instead of restarting.
        const long id = ++m_claim;
        // The first arg() fills all three %1 markers, and the second call fills %2 to %4 together.
        // The surname goes in unescaped, so it must not contain a quote.
        exec(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, PayProg, PatientID, FName, LName, "
                            "DateCreated) Values (%1, 'ACC%1', '%2', 'HCP - P', %1, 'Pat', '%3', #%4#)")
                 .arg(id)
                 .arg(doctor, last, day.toString(QStringLiteral("yyyy/MM/dd"))));
        // The service date is always 1 March, unlike the entry dates used here, so a report that
        // selected by service date would miss these claims.
        for (const QString& fee : fees)
            exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, ServiceDate, FeeSubm, FeePaid) Values "
                                "(%1, %2, 'A007A', #2024/03/01#, %3, 0)")
                     .arg(id)
                     .arg(++m_item)
                     .arg(fee));
        return id;
    }

    static frmPrintTodayClaims& dialog() { return FormInstance<frmPrintTodayClaims>(); }
    QStringList texts() const { return printed().pages.at(0).texts(); }
    static QString longDate(const QDate& d) { return QLocale().toString(d, QLocale::LongFormat); }

private:
    long m_claim = 0;
    long m_item = 0;
};

TEST_F(TodayClaimsTest, TheBoxesGiveTheDayAndTheProvidersEachTrimmed)
{
    frmPrintTodayClaims& f = dialog();
    f.txtDate.SetText(QStringLiteral("2024/03/05"));
    // The condition is compared character by character, including the missing space before Or.
    // Blanks around a provider are dropped, a box of blanks alone adds no provider condition, and
    // the quote in O'K is doubled for SQL.
    const struct {
        const char* doctors;
        const char* where;
    } cases[] = {
        {"A,B", "C.DateCreated=DateValue('2024/03/05') And (DoctorID='A'Or DoctorID='B')"},
        {"A, B", "C.DateCreated=DateValue('2024/03/05') And (DoctorID='A'Or DoctorID='B')"},
        {" A ", "C.DateCreated=DateValue('2024/03/05') And (DoctorID='A')"},
        {"", "C.DateCreated=DateValue('2024/03/05')"},
        {"   ", "C.DateCreated=DateValue('2024/03/05')"},
        {"O'K", "C.DateCreated=DateValue('2024/03/05') And (DoctorID='O''K')"},
    };
    for (const auto& c : cases) {
        f.txtDoctor.SetText(QString::fromLatin1(c.doctors));
        const ListPrintArguments a = f.PrintArguments();
        EXPECT_EQ(a.where, QString::fromLatin1(c.where)) << c.doctors;
        EXPECT_EQ(a.orderBy, "Order By C.LName,C.FName,C.ClaimID,I.ItemID");
        EXPECT_EQ(a.title, "Claims Entered On " + longDate(QDate(2024, 3, 5)));
        EXPECT_EQ(a.mode, 1);
        EXPECT_FALSE(a.showErrors || a.thirdPartyGrouping || a.claimSubtotals || a.invoiceFlag);
    }
    f.chkClaimSubtotals.setChecked(true);
    EXPECT_TRUE(f.PrintArguments().claimSubtotals);
}

TEST_F(TodayClaimsTest, PrintsTheDaysClaimsOfTheChosenProvidersByPatient)
{
    // ACC1 to ACC3 share the day but not the provider, while ACC4 has a chosen provider but the
    // day before. Each half of the condition therefore has a claim to exclude.
    entered("A", QDate(2024, 3, 5), "Young", {"10"});
    entered("B", QDate(2024, 3, 5), "Adams", {"20"});
    entered("C", QDate(2024, 3, 5), "Moore", {"40"});
    entered("A", QDate(2024, 3, 4), "Early", {"80"});
    frmPrintTodayClaims& f = dialog();
    f.Show();
    EXPECT_EQ(f.txtDate.Text(), FormatShortDate(QVariant(QDate(2024, 3, 5))));
    EXPECT_EQ(f.txtDoctor.Text(), "A") << "the last provider of claim entry";

    f.txtDoctor.SetText(QStringLiteral("A, B"));
    f.cmdPrint.click();
    QStringList t = texts();
    EXPECT_TRUE(t.contains("Claims Entered On " + longDate(QDate(2024, 3, 5)))) << t.join('|').toStdString();
    EXPECT_TRUE(t.contains("Doc."));
    // Adams is ACC2 and Young is ACC1, so order by name is the reverse of order by claim number.
    EXPECT_LT(t.indexOf("ACC2"), t.indexOf("ACC1")) << "sorted by the patient's name";
    EXPECT_FALSE(t.contains("ACC3"));
    EXPECT_FALSE(t.contains("ACC4"));
    // The text is remembered as typed, with its space, although the condition is built from
    // trimmed providers.
    EXPECT_EQ(gLastDoctorPTC, "A, B");
    EXPECT_FALSE(IsLoaded<frmWorking>());

    // An empty box: every provider of the day.
    f.txtDoctor.SetText(QString());
    f.cmdPrint.click();
    t = texts();
    for (const char* acct : {"ACC1", "ACC2", "ACC3"})
        EXPECT_TRUE(t.contains(acct)) << acct;
    EXPECT_FALSE(t.contains("ACC4"));

    // One provider: named in the title, no Doc. column.
    f.txtDoctor.SetText(QStringLiteral("C"));
    f.cmdPrint.click();
    t = texts();
    EXPECT_TRUE(t.contains("Claims Entered On " + longDate(QDate(2024, 3, 5)) + " - FirstC LastC (C)"));
    EXPECT_FALSE(t.contains("Doc."));
}

TEST_F(TodayClaimsTest, PlusMovesTheDayAndTheTitleWithIt)
{
    entered("A", QDate(2024, 3, 6), "Next", {"10"});
    frmPrintTodayClaims& f = dialog();
    f.Show();
    f.txtDoctor.SetText(QString());
    // The key goes to the inner text box, which is where typing arrives, and moves the clock's day
    // from 5 to 6 March.
    QTest::keyClick(f.txtDate.textBox(), Qt::Key_Plus);
    EXPECT_EQ(f.txtDate.Text(), FormatShortDate(QVariant(QDate(2024, 3, 6))));
    f.cmdPrint.click();
    // The provider box is empty, yet the title names provider A because the day's only claim is
    // A's.
    EXPECT_TRUE(texts().contains("Claims Entered On " + longDate(QDate(2024, 3, 6)) + " - FirstA LastA (A)"));
    EXPECT_TRUE(texts().contains("ACC1"));

    // A date typed without separators is completed when the box is left.
    f.txtDate.SetText(QStringLiteral("20240305"));
    f.txtDate_LostFocus();
    EXPECT_EQ(f.txtDate.Text(), "2024/03/05");
}

TEST_F(TodayClaimsTest, ClaimSubtotalsEndEveryClaim)
{
    entered("A", QDate(2024, 3, 5), "Adams", {"10", "5"});
    entered("A", QDate(2024, 3, 5), "Brown", {"7"});
    frmPrintTodayClaims& f = dialog();
    f.txtDoctor.SetText(QString());
    f.chkClaimSubtotals.setChecked(true);
    f.cmdPrint.click();
    const QStringList t = texts();
    EXPECT_EQ(t.count("Claim subtotal:"), 2);
    // The label is followed by the sums submitted and paid: 10 + 5 gives $15.00, and both lines
    // were paid 0.
    EXPECT_EQ(t.mid(t.indexOf("Claim subtotal:"), 3), (QStringList{"Claim subtotal:", "$15.00", "$0.00"}));
    // The first subtotal comes before the second claim's account, so it closes its own claim
    // instead of being gathered at the end.
    EXPECT_LT(t.indexOf("Claim subtotal:"), t.indexOf("ACC2"));
}

TEST_F(TodayClaimsTest, AnInvalidDateOrAnEmptyDayPrintsNothing)
{
    frmPrintTodayClaims& f = dialog();
    // Month 13 and day 45 do not exist, so this print stops at the date. The second print has a
    // valid date but finds no claims, and neither may leave a document.
    f.txtDate.SetText(QStringLiteral("2024/13/45"));
    f.cmdPrint.click();
    EXPECT_EQ(dialogs->last().text, "Invalid Date");
    EXPECT_EQ(dialogs->last().title, "Error");
    EXPECT_EQ(dialogs->last().icon(), vbExclamation);
    f.txtDate.SetText(QStringLiteral("2024/03/05"));
    f.cmdPrint.click();
    EXPECT_EQ(dialogs->last().text, "No claims were found.");
    EXPECT_TRUE(recorder->documents().empty());
}

TEST_F(TodayClaimsTest, ThePullDownOffersTheProvidersOfTheBox)
{
    frmPrintTodayClaims& f = dialog();
    f.txtDoctor.SetText(QStringLiteral("B"));
    // The runner acts as the user while the picker is open, so it must be installed before the
    // pull-down is called.
    SetModalFormRunner([](Form& shown) {
        auto* picker = qobject_cast<frmAppDoctors*>(&shown);
        ASSERT_NE(picker, nullptr);
        EXPECT_FALSE(picker->bSingleSelect);
        EXPECT_EQ(picker->sDoctors, "B");
        picker->ToggleLine(0);  // A
        picker->cmdOK.click();
    });
    f.txtDoctor_PullDown();
    // B was already chosen and A was added later, yet A comes first, so the result does not follow
    // the order of selection.
    EXPECT_EQ(f.txtDoctor.Text(), "A,B");
    EXPECT_FALSE(IsLoaded<frmAppDoctors>());
}

TEST_F(TodayClaimsTest, OpensFromIconAndHotkeyKeepsItsBoxesAndRefusesTheSecretary)
{
    frmCMain& w = load();
    w.LocalFocus = true;
    w.Gif_MouseDown(12, vbLeftButton, 0, 0, 0);
    ASSERT_TRUE(IsLoaded<frmPrintTodayClaims>());
    frmPrintTodayClaims& f = dialog();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.isModal());
    // A date other than the clock's day shows whether the box is kept or filled again when the
    // form reopens.
    f.txtDate.SetText(QStringLiteral("2024/02/29"));
    f.cmdClose.click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(IsLoaded<frmPrintTodayClaims>()) << "Close only hides it";
    RunMenuAction(5, 0);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.txtDate.Text(), "2024/02/29") << "loaded once per run";
    f.Hide();

    gAccessLevel = 2;
    f.Show();
    // The form is activated as well as shown before its visibility is read, so a refusal made on
    // activation would be noticed too.
    QApplication::setActiveWindow(&f);
    EXPECT_TRUE(f.isVisible());
    f.Hide();

    gAccessLevel = 4;
    // Older messages are cleared so that the one found below can only come from this refusal.
    dialogs->clear();
    RunMenuAction(5, 0);
    QApplication::setActiveWindow(&f);
    EXPECT_FALSE(f.isVisible());
    ASSERT_FALSE(dialogs->messages().isEmpty());
    EXPECT_TRUE(dialogs->messages().last().contains("[Billing Secretary]"));
}

TEST_F(TodayClaimsTest, TheProvidersLastPrintedComeBackAfterARestart)
{
    entered("B", QDate(2024, 3, 5), "Adams", {"20"});
    frmPrintTodayClaims& f = dialog();
    f.txtDoctor.SetText(QStringLiteral("B"));
    f.cmdPrint.click();
    SaveAllSettings();
    // The order imitates a restart: settings are saved first, then the form and the remembered
    // value are dropped, and only then are settings loaded. Clearing the value before saving would
    // store an empty one.
    UnloadForm<frmPrintTodayClaims>();
    gLastDoctorPTC.clear();
    // C differs from the printed provider, so a box filled from the last provider of claim entry
    // would show C and fail the check.
    gLastDoctor = QStringLiteral("C");
    LoadAllSettings();
    EXPECT_EQ(gLastDoctorPTC, "B");
    EXPECT_EQ(dialog().txtDoctor.Text(), "B");
}

}  // namespace
