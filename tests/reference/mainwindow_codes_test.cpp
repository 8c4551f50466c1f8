/*
 * Checks that the main window's icon 17 and menu action 12 each open the code manager as a modal
 * window, which the fixture's runner records and closes at once.
 */
#include "tests/reference/CodesFixture.h"

#include "shell/MenuActions.h"
#include "shell/frmCMain.h"

namespace {

class CodesFromMainWindowTest : public CodesTest {
protected:
    void SetUp() override
    {
        CodesTest::SetUp();
        // The window shown modally is recorded and closed again.
        SetModalFormRunner([this](Form& window) {
            // Without the click on Close the code manager would stay loaded, and the IsLoaded
            // checks would fail.
            auto* codes = qobject_cast<frmCodes*>(&window);
            shown.push_back(codes != nullptr && window.isModal());
            if (codes)
                codes->cmdClose.click();
        });
    }
    std::vector<bool> shown;  // per modal showing: the code manager, modal
};

TEST_F(CodesFromMainWindowTest, TheCodesIconOpensTheCodeManagerModally)
{
    frmCMain& w = load();
    w.LocalFocus = true;
    w.Gif_MouseDown(17, vbLeftButton, 0, 0, 0);
    // One single entry also proves that nothing was shown twice.
    EXPECT_EQ(shown, std::vector<bool>{true});
    EXPECT_FALSE(IsLoaded<frmCodes>()) << "Close unloads it";
}

TEST_F(CodesFromMainWindowTest, MenuActionTwelveOpensTheCodeManagerModally)
{
    RunMenuAction(12, 0);
    EXPECT_EQ(shown, std::vector<bool>{true});
    EXPECT_FALSE(IsLoaded<frmCodes>());
}

}  // namespace
