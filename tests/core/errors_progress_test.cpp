/*
 * Checks the progress window, the yes/no question, the help command and the pages of the user
 * guide. The progress tests call ShowProgress and then step the one loaded frmWorking, reading the
 * outcome from its labels and bar. The question and help tests put scripted dialogs and fake
 * processes in place before the call and read what was asked or opened from them afterwards. The
 * guide test needs no fixture: it reads the HTML files in the folder that HelpFilePath names.
 */
#include "core/ErrorReporting.h"
#include "core/frmWorking.h"
#include "core/controls/VbColor.h"
#include "tests/support/Contrast.h"
#include "tests/support/FakeProcesses.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

namespace {

class ProgressTest : public ProgramFolderTest {
protected:
    // The window is shared and outlives a test body, so it is unloaded here, before the base
    // fixture takes down its own state. Left loaded, it would carry its value and captions into
    // the next test.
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
    // The range 0 to 0 is empty, so working out a percentage would divide by zero; the update has
    // to give 0% all the same.
    working().UpdateProgressBar();
    EXPECT_EQ(working().lblPercent.text(), QStringLiteral("0%"));
}

TEST_F(ProgressTest, StepsMoveTheBarAndThePercentage)
{
    ShowProgress(0, 10, QStringLiteral("Printing"));
    EXPECT_FALSE(working().lblPercent.isHidden());
    EXPECT_FALSE(working().lblProgBar.isHidden());
    EXPECT_EQ(working().lblPercent.text(), QStringLiteral("0%"));
    // A full bar is 3855 - 240 = 3615 twips, so four steps of ten should draw about 1446.
    EXPECT_EQ(working().FullBarWidth(), 3855 - 2 * 120);
    for (int i = 0; i < 4; ++i)
        working().StepOne();
    EXPECT_DOUBLE_EQ(working().Value, 4.0);
    EXPECT_EQ(working().lblPercent.text(), QStringLiteral("40%"));
    // The width drawn is in whole pixels, so it may differ from the exact share by up to one
    // pixel's worth of twips.
    EXPECT_NEAR(barWidth(), 0.4 * working().FullBarWidth(), kTwipsPerPixel);

    // 25 of 10 would be 250%; both the text and the bar must stop at the full width.
    working().StepTo(25);  // beyond the maximum
    EXPECT_EQ(working().lblPercent.text(), QStringLiteral("100%"));
    EXPECT_NEAR(barWidth(), working().FullBarWidth(), kTwipsPerPixel);

    ShowProgress(0, 100, QStringLiteral("Again"));  // the loaded window is reused
    EXPECT_EQ(working().lblCaption.text(), QStringLiteral("Again"));
    // In doubles 29 / 100 * 100 comes to 28.999999999999996, so a percentage simply cut to a whole
    // number would read 28%.
    working().StepTo(29);
    EXPECT_EQ(working().lblPercent.text(), QStringLiteral("29%"));
    int windows = 0;
    for (Form* f : LoadedForms())
        windows += qobject_cast<frmWorking*>(f) != nullptr;
    EXPECT_EQ(windows, 1);
}

TEST_F(ProgressTest, EachStepLetsPendingEventsRun)
{
    // The value starts at the minimum, not at 0: two steps go from 1 to 3, which is 50% and then
    // 100%.
    ShowProgress(1, 3, QStringLiteral("Importing"));
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    // A timer of 0 ms is due whenever events are processed. The test runs no event loop itself, so
    // a higher count can only come from inside StepOne.
    timer.start(0);
    working().StepOne();
    EXPECT_GE(fired, 1);
    const int afterFirst = fired;
    working().StepOne();
    EXPECT_GT(fired, afterFirst);
    EXPECT_EQ(working().lblPercent.text(), QStringLiteral("100%"));
}

TEST_F(ProgressTest, ThePercentageReadsOnTheBarAndBesideIt)
{
    ShowProgress(0, 100, QStringLiteral("Printing"));
    frmWorking& w = working();
    const QColor bar = w.lblProgBar.palette().color(QPalette::Window);
    const QColor window = w.palette().color(QPalette::Window);
    // The percentage label holds two colours: WindowText for the part over the bar, Text for the
    // part beside it. 4.5 is the WCAG minimum contrast for text of normal size.
    EXPECT_GE(WcagContrast(w.lblPercent.palette().color(QPalette::WindowText), bar), 4.5);
    EXPECT_GE(WcagContrast(w.lblPercent.palette().color(QPalette::Text), window), 4.5);
    const struct {
        int percent;
        bool onBar, beside;  // where the text lies
    } cases[] = {{0, false, true}, {50, true, true}, {100, true, false}};
    for (const auto& c : cases) {
        w.StepTo(c.percent);
        const QImage image = w.grab().toImage();
        const QRect label = w.lblPercent.geometry();
        // QRect::right() is the last column inside the rectangle, so one more gives the first
        // column past the bar.
        const int barEnd = w.lblProgBar.geometry().right() + 1;
        // The pixel of the text that stands out most from each ground.
        double onBar = 1, beside = 1;
        for (int y = label.top(); y <= label.bottom(); ++y)
            for (int x = label.left(); x <= label.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (x < barEnd)
                    onBar = std::max(onBar, WcagContrast(pixel, bar));
                else
                    beside = std::max(beside, WcagContrast(pixel, window));
            }
        // At 0% no text lies on the bar and at 100% none lies beside it, so only the grounds that
        // carry text are checked. At 50% the text straddles the edge and both must hold.
        if (c.onBar) {
            EXPECT_GE(onBar, 4.5) << c.percent << "%";
        }
        if (c.beside) {
            EXPECT_GE(beside, 4.5) << c.percent << "%";
        }
    }
}

using QuestionTest = ProgramFolderTest;

TEST_F(QuestionTest, AskYesNo)
{
    ScriptedDialogs dialogs;
    // Answers are used up in the order queued: the first question gets Yes, the second No.
    dialogs.answer(vbYes).answer(vbNo);
    EXPECT_TRUE(AskYesNo(QStringLiteral("Delete this claim?")));
    EXPECT_FALSE(AskYesNo(QStringLiteral("Delete this claim?")));
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Question"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Delete this claim?"));
    EXPECT_EQ(dialogs.last().flags, vbYesNo + vbQuestion);
}

TEST_F(QuestionTest, ShowHelpOpensTheGuideBesideTheProgramOrSaysWhyNot)
{
    ScriptedDialogs dialogs;
    FakeProcesses processes;
    // Beside the program, not in the program folder of the data.
    const QString guide = binaryDir() + QStringLiteral("/bin/help/index.html");
    // Canonical paths resolve links and dot segments, so two spellings of the same file compare
    // equal.
    EXPECT_EQ(QFileInfo(HelpFilePath()).canonicalFilePath(), QFileInfo(guide).canonicalFilePath());
    EXPECT_FALSE(HelpFilePath().startsWith(home()));

    ShowHelp();
    ASSERT_EQ(processes.calls.size(), 1u);
    EXPECT_EQ(processes.calls[0].kind, QStringLiteral("open"));
    EXPECT_EQ(processes.calls[0].program, HelpFilePath());
    EXPECT_TRUE(dialogs.asked().empty());

    // With the opener failing, the user has to be told, and the message must name the file.
    processes.openResult = false;  // no browser
    ShowHelp();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(HelpFilePath()));
}

// The guide as built: every page the index links, each page's links and
// pictures found beside it, each page titled by its first heading.
TEST(UserGuide, EveryPageLinkAndPictureIsThere)
{
    const QDir help(QFileInfo(HelpFilePath()).absolutePath());
    const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    EXPECT_EQ(pages, (QStringList{"daily.html", "demo.html", "index.html", "keys.html", "ministry.html", "office.html",
                                  "setup.html"}));
    // Group 1 is the file and group 2 the anchor. The colon is shut out of group 1, so a link with
    // a scheme such as https: does not match and is not looked for on disk.
    const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"#:]*)(?:#([^\"]*))?\""));
    const QRegularExpression heading(QStringLiteral("<h1>([^<]+)</h1>"));
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        QFile file(help.filePath(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        const QRegularExpressionMatch h1 = heading.match(html);
        ASSERT_TRUE(h1.hasMatch());
        EXPECT_TRUE(html.contains(QStringLiteral("<title>") + h1.captured(1) + QStringLiteral(" - Corvantile</title>")));
        EXPECT_FALSE(html.contains(QStringLiteral("{#"))) << "an anchor left in a heading";
        for (auto m = reference.globalMatch(html); m.hasNext();) {
            const QRegularExpressionMatch link = m.next();
            // A link like "#top" has an empty file part and points into the page itself.
            const QString target = link.captured(1).isEmpty() ? page : link.captured(1);
            EXPECT_TRUE(QFileInfo::exists(help.filePath(target))) << target.toStdString();
            const QString anchor = link.captured(2);
            // Only HTML targets can hold an id to look up; for pictures and plain links the check
            // that the file exists is enough.
            if (anchor.isEmpty() || !target.endsWith(QStringLiteral(".html")))
                continue;
            QFile linked(help.filePath(target));
            ASSERT_TRUE(linked.open(QIODevice::ReadOnly));
            EXPECT_TRUE(QString::fromUtf8(linked.readAll()).contains(QStringLiteral("id=\"") + anchor + QLatin1Char('"')))
                << target.toStdString() << "#" << anchor.toStdString();
        }
    }
}

}  // namespace
