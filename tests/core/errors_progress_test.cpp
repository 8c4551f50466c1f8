#include "core/ErrorReporting.h"
#include "core/frmWorking.h"
#include "tests/support/FakeProcesses.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QTimer>

namespace {

class ProgressTest : public ProgramFolderTest {
protected:
    void TearDown() override
    {
        UnloadForm<frmWorking>();
        ProgramFolderTest::TearDown();
    }
    static frmWorking& working() { return FormInstance<frmWorking>(); }
    // The bar's width in twips as drawn (whole pixels).
    static int barWidth() { return WidthTwips(working().lblProgBar); }
};

TEST_F(ProgressTest, AWaitingWindowShowsOnlyItsCaption)
{
    ShowProgress(0, 0, QStringLiteral("Please wait..."));
    EXPECT_TRUE(working().isVisible());
    EXPECT_EQ(working().lblCaption.text(), QStringLiteral("Please wait..."));
    EXPECT_TRUE(working().lblPercent.isHidden());
    EXPECT_TRUE(working().lblProgBar.isHidden());
    working().UpdateProgressBar();
    EXPECT_EQ(working().lblPercent.text(), QStringLiteral("0%"));
}

TEST_F(ProgressTest, StepsMoveTheBarAndThePercentage)
{
    ShowProgress(0, 10, QStringLiteral("Printing"));
    EXPECT_FALSE(working().lblPercent.isHidden());
    EXPECT_FALSE(working().lblProgBar.isHidden());
    EXPECT_EQ(working().lblPercent.text(), QStringLiteral("0%"));
    EXPECT_EQ(working().FullBarWidth(), 3855 - 2 * 120);
    for (int i = 0; i < 4; ++i)
        working().StepOne();
    EXPECT_DOUBLE_EQ(working().Value, 4.0);
    EXPECT_EQ(working().lblPercent.text(), QStringLiteral("40%"));
    EXPECT_NEAR(barWidth(), 0.4 * working().FullBarWidth(), kTwipsPerPixel);

    working().StepTo(25);  // beyond the maximum
    EXPECT_EQ(working().lblPercent.text(), QStringLiteral("100%"));
    EXPECT_NEAR(barWidth(), working().FullBarWidth(), kTwipsPerPixel);

    ShowProgress(0, 100, QStringLiteral("Again"));  // the loaded window is reused
    EXPECT_EQ(working().lblCaption.text(), QStringLiteral("Again"));
    working().StepTo(29);
    EXPECT_EQ(working().lblPercent.text(), QStringLiteral("29%"));
    int windows = 0;
    for (Form* f : LoadedForms())
        windows += qobject_cast<frmWorking*>(f) != nullptr;
    EXPECT_EQ(windows, 1);
}

TEST_F(ProgressTest, EachStepLetsPendingEventsRun)
{
    ShowProgress(1, 3, QStringLiteral("Importing"));
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start(0);
    working().StepOne();
    EXPECT_GE(fired, 1);
    const int afterFirst = fired;
    working().StepOne();
    EXPECT_GT(fired, afterFirst);
    EXPECT_EQ(working().lblPercent.text(), QStringLiteral("100%"));
}

using QuestionTest = ProgramFolderTest;

TEST_F(QuestionTest, AskYesNo)
{
    ScriptedDialogs dialogs;
    dialogs.answer(vbYes).answer(vbNo);
    EXPECT_TRUE(AskYesNo(QStringLiteral("Delete this claim?")));
    EXPECT_FALSE(AskYesNo(QStringLiteral("Delete this claim?")));
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Question"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Delete this claim?"));
    EXPECT_EQ(dialogs.last().flags, vbYesNo + vbQuestion);
}

TEST_F(QuestionTest, ShowHelpOpensTheHelpFileOrSaysWhyNot)
{
    ScriptedDialogs dialogs;
    FakeProcesses processes;
    const QString file = path(QStringLiteral("Corvantile.chm"));
    EXPECT_EQ(HelpFilePath(), file);

    ShowHelp();  // no file
    EXPECT_TRUE(processes.calls.empty());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(file)) << dialogs.messages()[0].toStdString();

    writeFile(QStringLiteral("Corvantile.chm"), "help");
    dialogs.clear();
    ShowHelp();
    ASSERT_EQ(processes.calls.size(), 1u);
    EXPECT_EQ(processes.calls[0].kind, QStringLiteral("open"));
    EXPECT_EQ(processes.calls[0].program, file);
    EXPECT_TRUE(dialogs.asked().empty());

    processes.openResult = false;  // no viewer
    ShowHelp();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(file));
}

}  // namespace
