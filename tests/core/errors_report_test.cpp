/*
 * Checks how errors become messages and how those messages reach the user. ReportError composes a
 * text from the number, description and source and hands a report to the installed ErrorDisplay,
 * or shows frmError when there is none. The first tests install a recording display and fake
 * processes, so they can read the report and any program started because of it. The dialog tests
 * clear the default display and put a runner in place of the modal loop, then look at the real
 * form's contents and layout. Displays and runners are shared by the whole program, so each test
 * has to put them back.
 */
#include "core/ErrorReporting.h"
#include "core/frmError.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/FakeProcesses.h"
#include "tests/support/TestEnvironment.h"

#include <QGuiApplication>
#include <QScreen>
#include <new>

namespace {

using ReportErrorTest = ProgramFolderTest;

TEST_F(ReportErrorTest, ComposesTheMessageFromTheError)
{
    struct Case { long number; const char* description; const char* source; const char* details; const char* shown; };
    // The text is the description less one final full stop, then number and source in brackets.
    // Negative numbers appear as eight hex digits of their 32-bit two's complement: -255 is
    // 4294967296 - 255 = 4294967041, or FFFFFF01. Where long has 64 bits, the number must be cut
    // to 32 first or sixteen digits would show. An empty description or source leaves its place
    // empty and the brackets stay.
    const Case cases[] = {
        {94, "Invalid use of Null.", "Corvantile", "SaveClaim", "Invalid use of Null (94/Corvantile)"},
        {5, "No full stop", "modMain", "", "No full stop (5/modMain)"},
        {1, "Wait...", "s", "", "Wait.. (1/s)"},                  // only the last stop goes
        {3022, "Duplicate key.", "DAO.Recordset", "INSERT INTO claims ...", "Duplicate key (3022/DAO.Recordset)"},
        {-2147221164, "Class not registered", "Word", "", "Class not registered (80040154/Word)"},
        {-1, "Failed.", "Port", "", "Failed (FFFFFFFF/Port)"},
        {-2147483647 - 1, "Lowest", "", "", "Lowest (80000000/)"},
        {-255, "Small", "x", "", "Small (FFFFFF01/x)"},
        {20, "", "x", "", " (20/x)"},
    };
    for (const Case& c : cases) {
        // A new recorder for each case keeps the expected count at one and makes last() belong to
        // this case.
        ErrorRecorder recorder;
        FakeProcesses processes;
        ReportError(AppError(c.number, QString::fromUtf8(c.description), QString::fromUtf8(c.source)),
                    QString::fromUtf8(c.details));
        ASSERT_EQ(recorder.reports.size(), 1u) << c.shown;
        EXPECT_EQ(recorder.last().number, c.number);
        EXPECT_EQ(recorder.last().message, QString::fromUtf8(c.shown));
        EXPECT_EQ(recorder.last().details, QString::fromUtf8(c.details));
        EXPECT_TRUE(processes.calls.empty()) << c.shown;
    }
}

TEST_F(ReportErrorTest, SilentNumbersAndNoErrorShowNothing)
{
    ErrorRecorder recorder;
    FakeProcesses processes;
    // 0 stands for no error, and the other two numbers are dropped whatever description and
    // details come with them.
    for (long number : {0L, 20000L, 32755L})
        ReportError(AppError(number, QStringLiteral("Cancel was selected."), QStringLiteral("CommonDialog")),
                    QStringLiteral("details"));
    EXPECT_TRUE(recorder.reports.empty());
    EXPECT_TRUE(processes.calls.empty());
}

// Notes how many programs had been started when each report was shown.
class OrderRecorder final : public ErrorDisplay {
public:
    // The initialiser reads the current display before the body installs this one. The other way
    // round, previous would point to this object and the destructor would put back a dead display.
    explicit OrderRecorder(const FakeProcesses& p) : processes(p), previous(CurrentErrorDisplay()) { SetErrorDisplay(this); }
    ~OrderRecorder() override { SetErrorDisplay(previous); }
    void showError(const ErrorReport& report) override
    {
        messages << report.message;
        // The count is taken at the moment of showing; read after ReportError returns, it could
        // not tell which came first.
        callsWhenShown.push_back(processes.calls.size());
    }
    // Held by reference, so the fake processes must be declared before the recorder and outlive
    // it.
    const FakeProcesses& processes;
    ErrorDisplay* previous;
    QStringList messages;
    std::vector<size_t> callsWhenShown;
};

TEST_F(ReportErrorTest, NoDefaultPrinterShowsItsMessageThenOpensThePrinterSettings)
{
    FakeProcesses processes;
    {
        // The inner block ends the recorder's life, which puts the former display back before the
        // second half installs its own.
        OrderRecorder shown(processes);
        ReportError(AppError(20526, QStringLiteral("No default printer"), QStringLiteral("Printer")), {});
        // This number has a fixed text of its own: neither the description given nor the number
        // and source in brackets appear.
        ASSERT_EQ(shown.messages, QStringList{QStringLiteral("There is no default printer on your system.")});
        // One element with the value 0: one report was shown, and no program had been started by
        // then.
        EXPECT_EQ(shown.callsWhenShown, std::vector<size_t>{0});
    }
    ASSERT_EQ(processes.calls.size(), 1u);
    EXPECT_EQ(processes.calls[0].kind, QStringLiteral("detached"));
    EXPECT_EQ(processes.calls[0].program, QStringLiteral("system-config-printer"));

    // Without the desktop's printer tool, the print server's pages.
    processes.calls.clear();
    // The failed start is still recorded, so the second report leaves two calls: the printer tool
    // at index 0 and the fallback page at index 1.
    processes.detachedResult = false;
    ErrorRecorder recorder;
    // Description and source are empty here, so the number alone decides the treatment.
    ReportError(AppError(20526, QString(), QString()));
    EXPECT_EQ(recorder.reports.size(), 1u);
    ASSERT_EQ(processes.calls.size(), 2u);
    EXPECT_EQ(processes.calls[1].kind, QStringLiteral("open"));
    EXPECT_EQ(processes.calls[1].program, QStringLiteral("http://localhost:631/printers/"));
}

TEST_F(ReportErrorTest, OtherExceptionsAreReportedToo)
{
    ErrorRecorder recorder;
    // A plain exception carries neither number nor source; it is reported as number 5 from the
    // program itself.
    const std::runtime_error plain("Something broke.");
    ReportError(plain, QStringLiteral("LoadPendingClaims"));
    const AppError app(3022, QStringLiteral("Duplicate."), QStringLiteral("DAO"));
    // Passed by its base type, the error must still keep its own number and source. Treated as a
    // plain exception it would read (5/Corvantile) instead of (3022/DAO).
    const std::exception& asException = app;
    ReportError(asException);
    ReportError(std::bad_alloc());
    ASSERT_EQ(recorder.reports.size(), 3u);
    EXPECT_EQ(recorder.reports[0].message, QStringLiteral("Something broke (5/Corvantile)"));
    EXPECT_EQ(recorder.reports[0].details, QStringLiteral("LoadPendingClaims"));
    EXPECT_EQ(recorder.reports[1].message, QStringLiteral("Duplicate (3022/DAO)"));
    // Only the number is checked, since the text of what() for bad_alloc is left to the standard
    // library.
    EXPECT_EQ(recorder.reports[2].number, 7);
}

TEST_F(ReportErrorTest, AFailingDisplayRaisesNoSecondError)
{
    // Installs itself on construction and removes itself on destruction, so the failing display is
    // gone once the test ends.
    struct Throwing final : ErrorDisplay {
        Throwing() { SetErrorDisplay(this); }
        ~Throwing() override { SetErrorDisplay(nullptr); }
        void showError(const ErrorReport&) override { throw AppError(91, QStringLiteral("Object variable not set")); }
    } throwing;
    // ReportError is typically called while another error is being handled, so an exception from
    // the display must end inside it.
    EXPECT_NO_THROW(ReportError(AppError(5, QStringLiteral("x"), QStringLiteral("y"))));
}

// The dialog itself, as ReportError shows it when no display is installed.
class ErrorDialogTest : public ProgramFolderTest {
protected:
    // Clearing the default display must come after the base SetUp, so that ReportError finds no
    // display and falls through to frmError.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        SetDefaultErrorDisplay(nullptr);
    }
    // The runner may hold references to locals of a finished test, so it is emptied first. Then
    // the check for unexpected errors, switched off by SetUp, is installed again for the tests
    // that follow.
    void TearDown() override
    {
        SetModalFormRunner({});
        InstallUnexpectedErrorCheck();
        ProgramFolderTest::TearDown();
    }
};

TEST_F(ErrorDialogTest, ReportErrorShowsTheDialogModallyAndReleasesIt)
{
    // The values are copied out while the form is alive; by the time they are compared, the dialog
    // has been unloaded.
    struct Seen { QString desc; bool detailsEnabled = false; QString details; bool collapsed = false; bool modal = false; };
    std::vector<Seen> seen;
    SetModalFormRunner([&](Form& form) {
        auto* dialog = qobject_cast<frmError*>(&form);
        // A failed ASSERT in the lambda leaves only the lambda, so the size check after the two
        // reports is still reached.
        ASSERT_NE(dialog, nullptr);
        seen.push_back({dialog->lblDesc.text(), dialog->cmdDetails.isEnabled(), dialog->txtDetails.toPlainText(),
                        dialog->txtDetails.y() >= dialog->height(),
                        dialog->windowModality() != Qt::NonModal});
        EXPECT_EQ(dialog->Caption(), QStringLiteral("Corvantile"));
        EXPECT_EQ(dialog->lblTitle.text(), QStringLiteral("The following error occurred:"));
        EXPECT_FALSE(dialog->cmdDebug.isEnabled());
        // Stands in for the user, since the runner replaces the modal loop and nobody else would
        // close the form.
        dialog->cmdClose.click();
        EXPECT_FALSE(dialog->isVisible());
    });
    ReportError(AppError(3022, QStringLiteral("Duplicate key."), QStringLiteral("DAO")), QStringLiteral("SaveClaim"));
    ReportError(AppError(-1, QStringLiteral("Failed"), QStringLiteral("Port")));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].desc, QStringLiteral("Duplicate key (3022/DAO)"));
    EXPECT_TRUE(seen[0].detailsEnabled);
    EXPECT_EQ(seen[0].details, QStringLiteral("SaveClaim"));
    EXPECT_TRUE(seen[0].collapsed);
    EXPECT_TRUE(seen[0].modal);
    EXPECT_EQ(seen[1].desc, QStringLiteral("Failed (FFFFFFFF/Port)"));
    // Without details there is nothing to unfold, so the button stays disabled.
    EXPECT_FALSE(seen[1].detailsEnabled);
    EXPECT_TRUE(seen[1].details.isEmpty());
    EXPECT_FALSE(IsLoaded(QStringLiteral("frmError")));
}

TEST_F(ErrorDialogTest, OpensCollapsedAndCentredAndUnfoldsTheDetailsOnce)
{
    frmError dialog;
    dialog.Load();
    EXPECT_EQ(dialog.Width(), 5970);
    EXPECT_EQ(dialog.Height(), frmError::kCollapsedHeight);
    dialog.cmdDetails.setEnabled(true);
    dialog.txtDetails.setPlainText(QStringLiteral("SELECT * FROM claims"));
    dialog.show();
    const int screenHeight = PixelsToTwips(QGuiApplication::primaryScreen()->geometry().height());
    // Half of the whole-pixel screen height may not fall on a pixel, hence the tolerance of one
    // pixel in twips.
    EXPECT_NEAR(dialog.Top(), (screenHeight - frmError::kCollapsedHeight) / 2, kTwipsPerPixel);
    // Collapsed, no part of the details box shows; the buttons all do.
    EXPECT_GE(dialog.txtDetails.y(), dialog.height());
    EXPECT_LE(dialog.cmdDetails.geometry().bottom(), dialog.height());

    dialog.cmdDetails.click();
    EXPECT_EQ(dialog.Height(), frmError::kExpandedHeight);
    EXPECT_LT(dialog.txtDetails.geometry().bottom(), dialog.height());
    EXPECT_LT(dialog.txtDetails.geometry().right(), dialog.width());
    EXPECT_FALSE(dialog.cmdDetails.isEnabled());
    EXPECT_TRUE(dialog.txtDetails.isReadOnly());
    // The clicked button disables itself and cannot keep the focus; it must land on Close so that
    // the keyboard still works.
    EXPECT_EQ(dialog.focusWidget(), &dialog.cmdClose);

    dialog.cmdClose.click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ErrorDialogTest, ALongerMessageIsShownWholeAndTheDialogGrowsForIt)
{
    // The grows flag says whether the message needs more than the designed label height, and so
    // whether the window must open taller than kCollapsedHeight.
    const struct {
        const char* name;
        QString message;
        bool grows;
    } cases[] = {
        {"short", ErrorMessageText(3022, QStringLiteral("Duplicate key."), QStringLiteral("DAO")), false},
        {"error 75 with its path",
         ErrorMessageText(75,
                          QStringLiteral("Path/File access error: /mnt/office-server/corvantile/database/"
                                         "backups-of-the-front-desk-workstation/2026/december/"
                                         "medical-compacted-2026-12-17-0930.mdb"),
                          QStringLiteral("CompactDatabase")),
         true},
        {"a long description",
         ErrorMessageText(3146,
                          QStringLiteral("ODBC--call failed. The server closed the connection unexpectedly: it was "
                                         "probably stopped by its administrator, or the network between this "
                                         "workstation and the server was interrupted while the statement ran."),
                          QStringLiteral("SiblingDatabase")),
         true},
    };
    for (const auto& c : cases) {
        frmError dialog;
        dialog.Load();
        dialog.SetMessage(c.message);
        dialog.cmdDetails.setEnabled(true);
        dialog.show();
        const QLabel& desc = dialog.lblDesc;
        EXPECT_EQ(desc.text(), c.message) << c.name;
        // heightForWidth gives the height the wrapped text needs at the label's present width;
        // more than the label's height would hide the last lines.
        EXPECT_LE(desc.heightForWidth(desc.width()), desc.height()) << c.name << ": the end of the message is cut";
        // The minimum width follows the longest piece that cannot be wrapped, which matters for
        // the path in error 75 with its long unbroken folder names.
        EXPECT_LE(desc.minimumSizeHint().width(), desc.width()) << c.name << ": a word runs past the label";
        EXPECT_LE(desc.geometry().bottom(), dialog.height()) << c.name;
        EXPECT_LE(desc.geometry().right(), dialog.cmdClose.x()) << c.name;
        // The longer messages need more than the label's three lines of the window's design.
        EXPECT_EQ(desc.heightForWidth(desc.width()) > TwipsToPixels(855), c.grows) << c.name;
        EXPECT_EQ(dialog.Height() > frmError::kCollapsedHeight, c.grows) << c.name;
        // Collapsed, the details stay out of sight below the message.
        EXPECT_GE(dialog.txtDetails.y(), dialog.height()) << c.name;
        EXPECT_GE(dialog.txtDetails.y(), desc.geometry().bottom()) << c.name;
        const int screenHeight = PixelsToTwips(QGuiApplication::primaryScreen()->geometry().height());
        // Centring uses the height after growing; with the collapsed height a taller dialog would
        // sit too low.
        EXPECT_NEAR(dialog.Top(), (screenHeight - dialog.Height()) / 2, kTwipsPerPixel) << c.name;
        // Unfolding comes after the collapsed checks because it changes the height; the box must
        // then fit inside the window and still start below the grown message.
        dialog.cmdDetails.click();
        EXPECT_LT(dialog.txtDetails.geometry().bottom(), dialog.height()) << c.name;
        EXPECT_GT(dialog.txtDetails.y(), desc.geometry().bottom()) << c.name;
        dialog.Unload();
    }
}

}  // namespace
