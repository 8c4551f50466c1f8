// The layout check itself, on small windows built for each rule: what it
// must report and what a design may do without being reported.
#include "core/controls/DesignFont.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"
#include "core/controls/Twips.h"
#include "core/WindowLook.h"
#include "tests/layout/LayoutCheck.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The object name is what an IntendedOverlap must give as its window, so the exceptions passed in
// these tests say frmChecked. Sizes and places are in twips, 15 to a pixel at 96 dpi.
class CheckedWindow : public Form {
public:
    CheckedWindow()
    {
        setObjectName(QStringLiteral("frmChecked"));
        SetClientSize(6000, 4000);
    }
    // The parent goes last, after the caption or other arguments, as Qt's constructors take it; a
    // null parent means the window itself. The parent owns the new control, so tests never delete
    // it. Qt stacks a later sibling above an earlier one, so the order of the add calls decides
    // which control covers which.
    template <class W, class... Args>
    W* add(QWidget* parent, const char* name, int left, int top, int width, int height, Args&&... args)
    {
        auto* w = new W(std::forward<Args>(args)..., parent ? parent : this);
        w->setObjectName(QString::fromLatin1(name));
        MoveTwips(w, left, top, width, height);
        return w;
    }
    // The window is shown first because the check looks at visible controls. Add every control
    // before the first call: a child added to a window already shown stays hidden until it is
    // shown itself.
    QStringList faults(const std::vector<IntendedOverlap>& intended = {})
    {
        show();
        return LayoutFaults(*this, intended);
    }
};

QString Joined(const QStringList& faults)
{
    return faults.join(QLatin1Char('\n'));
}

TEST(LayoutCheckTest, CaptionsThatDoNotFitTheirControlAreReported)
{
    // A case builds one control and names the fault expected: reported is the object name the
    // fault line must begin with.
    struct Case {
        const char* what;
        std::function<void(CheckedWindow&)> build;
        const char* reported;  // nullptr: nothing
    };
    // The same caption, Date of Birth, passes at 1500 twips and fails at 600, so width alone
    // decides there.
    const Case cases[] = {
        {"label wide enough",
         [](CheckedWindow& w) { w.add<QLabel>(nullptr, "lblWide", 120, 720, 1500, 255, QStringLiteral("Date of Birth")); },
         nullptr},
        {"label too narrow",
         [](CheckedWindow& w) { w.add<QLabel>(nullptr, "lblNarrow", 120, 720, 600, 255, QStringLiteral("Date of Birth")); },
         "lblNarrow"},
        {"four lines in three lines' height",
         [](CheckedWindow& w) {
             // Wide enough for each line but only 3 * 195 = 585 twips high, so the fault can come
             // from the height alone.
             w.add<QLabel>(nullptr, "lblLines", 120, 720, 1500, 3 * 195, QStringLiteral("a\nb\nc\nGrand Total:"));
         },
         "lblLines"},
        {"button caption wider than its face",
         [](CheckedWindow& w) { w.add<QPushButton>(nullptr, "cmdNarrow", 120, 720, 600, 375, QStringLiteral("&Print Label")); },
         "cmdNarrow"},
        {"check box caption past its right edge",
         [](CheckedWindow& w) {
             w.add<QCheckBox>(nullptr, "chkNarrow", 120, 720, 1500, 255,
                              QStringLiteral("Enable Patient Only List Option in Past Claims window"));
         },
         "chkNarrow"},
        {"check box with room",
         [](CheckedWindow& w) { w.add<QCheckBox>(nullptr, "chkWide", 120, 720, 3000, 255, QStringLiteral("Ask me first")); },
         nullptr},
    };
    // Each case gets a window of its own, so no fault carries over from the case before.
    for (const Case& c : cases) {
        CheckedWindow window;
        c.build(window);
        const QStringList faults = window.faults();
        if (c.reported) {
            // Exactly one fault is wanted, so a control reported twice fails too. The assertion
            // also guards faults[0] below, and ends the whole test when it fails.
            ASSERT_EQ(faults.size(), 1) << c.what << "\n" << Joined(faults).toStdString();
            EXPECT_TRUE(faults[0].startsWith(QLatin1String(c.reported))) << c.what << ": " << faults[0].toStdString();
        } else {
            EXPECT_TRUE(faults.isEmpty()) << c.what << "\n" << Joined(faults).toStdString();
        }
    }
}

TEST(LayoutCheckTest, SiblingsThatHideOneAnotherAreReported)
{
    CheckedWindow window;
    // The age written over the caption beside it.
    window.add<QLabel>(nullptr, "lblDOB", 120, 720, 1200, 255, QStringLiteral("Date of Birth"));
    // This label spans 600 to 1320 and the caption's label 120 to 1320. Aligned right, its text
    // still meets the end of Date of Birth, which needs more than 600 twips from 120.
    auto* age = window.add<QLabel>(nullptr, "lblAge", 600, 720, 720, 255, QStringLiteral("Age:56"));
    age->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A separator line run through a box.
    window.add<QLineEdit>(nullptr, "txtDoctor", 120, 1440, 1200, 315);
    auto* line = window.add<QFrame>(nullptr, "Line", 120, 1600, 4000, 15);
    // A plain QFrame paints nothing by itself; with its background filled it really hides a strip
    // of the box, which reaches from 1440 to 1755.
    line->setAutoFillBackground(true);
    // A frame drawn behind the box it holds, and a button placed on a caption's empty end: no fault.
    auto* border = window.add<QLabel>(nullptr, "lblBorder", 2400, 2400, 1500, 400);
    border->setAutoFillBackground(true);
    // Lowered beneath its siblings, the filled label shows only as a rim of 30 twips at the left
    // and top of txtInside.
    border->lower();
    window.add<QLineEdit>(nullptr, "txtInside", 2430, 2430, 1200, 300);
    window.add<QLabel>(nullptr, "lblEndDate", 120, 3000, 1500, 255, QStringLiteral("End Date"));
    window.add<QPushButton>(nullptr, "cmdPulldown", 1350, 3000, 225, 225);

    const QStringList faults = window.faults();
    // Both the wording and the order are pinned, and the order is not that of the add calls. A
    // fault names the covering control first, while the exceptions below name the covered one
    // first.
    EXPECT_EQ(faults, (QStringList{QStringLiteral("Line covers txtDoctor"),
                                   QStringLiteral("lblAge \"Age:56\" covers lblDOB \"Date of Birth\"")}))
        << Joined(faults).toStdString();
    // Meant so: nothing left to report.
    EXPECT_TRUE(window
                    .faults({{"frmChecked", "lblDOB", "lblAge", "the age shares the caption's row"},
                             {"frmChecked", "txtDoctor", "Line", "a test's line"}})
                    .isEmpty());
}

TEST(LayoutCheckTest, ControlsPastTheEdgeOrUnderTheTitleBandAreReported)
{
    CheckedWindow window;
    DrawTitleBand(&window, QStringLiteral("Print appointments"));
    window.add<QLabel>(nullptr, "lblDoctors", 840, 270, 1095, 255, QStringLiteral("&Doctor(s)"));
    auto* strip = window.add<TabStrip>(nullptr, "tabMain", 120, 600, 3000, 2000);
    QWidget* page = strip->AddTab(QStringLiteral("&General"));
    // Runs from 2400 to 3480 on a page inside a strip 3000 wide, so its right end is cut off.
    window.add<QPushButton>(page, "Command2", 2400, 300, 1080, 315, QStringLiteral("Pellorand"));
    // Out of sight on purpose, and content scrolled within its frame: no fault.
    window.add<QPushButton>(nullptr, "cmdExport", -13666, -13666, 1095, 375, QStringLiteral("&Export"));
    auto* frame = window.add<QFrame>(nullptr, "fraDaily", 3300, 600, 2000, 2000);
    // Reaches from -600 to 5400 in a frame 2000 high, yet must not be reported: the overhang is
    // vertical, as scrolled content has it.
    window.add<QFrame>(frame, "fraApp", 0, -600, 1800, 6000);

    const QStringList faults = window.faults();
    ASSERT_EQ(faults.size(), 2) << Joined(faults).toStdString();
    // Only the start is compared, since the rest of the line names the container.
    EXPECT_TRUE(faults[0].startsWith(QLatin1String("Command2 \"Pellorand\" reaches past the edge of"))) << faults[0].toStdString();
    EXPECT_EQ(faults[1], QStringLiteral("the title band covers lblDoctors \"&Doctor(s)\""));
}

TEST(LayoutCheckTest, EveryTabAndGridHeaderIsLookedAt)
{
    CheckedWindow window;
    auto* strip = window.add<TabStrip>(nullptr, "tabCodes", 120, 120, 2400, 3000);
    strip->AddTab(QStringLiteral("&OHIP Codes"));
    // The grid sits on the second page, which is not the one shown at first, so its fault can be
    // found only if the check turns the tabs.
    QWidget* second = strip->AddTab(QStringLiteral("&Quick Service Codes"));
    strip->AddTab(QStringLiteral("Di&rect Service Codes"));
    auto* grid = new FlexGrid(second, QStringLiteral("gridCodes"));
    grid->Move(60, 60, 2000, 2000);
    grid->SetCols(2);
    grid->SetTextMatrix(0, 0, QStringLiteral("Code"));
    grid->SetTextMatrix(0, 1, QStringLiteral("UnitsAssistant"));
    grid->SetColWidth(1, 600);

    const QStringList faults = window.faults();
    // The fault is prefixed with the tab's caption without its ampersand. A count of one means the
    // header is not reported again for the other tabs.
    EXPECT_TRUE(faults.filter(QStringLiteral("Quick Service Codes: gridCodes header 1 \"UnitsAssistant\"")).size() == 1)
        << Joined(faults).toStdString();
    // Three captions do not fit a strip 2400 wide; this belongs to the strip as a whole and so
    // must appear once, not once per tab.
    EXPECT_EQ(faults.filter(QStringLiteral("tabCodes: the tab row needs")).size(), 1) << Joined(faults).toStdString();
    EXPECT_EQ(strip->currentIndex(), 0) << "the shown tab comes back";
}

}  // namespace
