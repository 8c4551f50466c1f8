/*
 * Checks the help window: its three tabs and their texts, the fixed texts themselves, and what
 * happens when it is asked for again. FormInstance loads the window on first use and returns the
 * same one until it is closed, so changes made in it last that long and no longer. Each test ends
 * by unloading the window and carrying out its pending deletion, so the next one starts with a
 * fresh window.
 */
#include "core/frmMOH.h"
#include "tests/support/TestEnvironment.h"

namespace {

class HelpTopicsTest : public ProgramFolderTest {
protected:
    void TearDown() override
    {
        UnloadForm<frmMOH>();
        // Deferred deletions wait for an event loop, which these tests do not run, so they are
        // delivered by hand before the program folder goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProgramFolderTest::TearDown();
    }
    // The fixed texts end their lines with "\r\n", while toPlainText gives "\n"; without this step
    // no text of several lines would compare equal.
    static QString shown(const QString& text) { return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
};

TEST_F(HelpTopicsTest, LoadingShowsTheShortcutKeys)
{
    frmMOH& help = FormInstance<frmMOH>();
    EXPECT_TRUE(help.isVisible());
    EXPECT_FALSE(help.isModal());
    EXPECT_EQ(help.Caption(), QStringLiteral("Help Topics"));
    ASSERT_EQ(help.Tabs.Tabs(), 3);
    EXPECT_EQ(help.Tabs.TabCaption(0), QStringLiteral("Location / SLI"));
    EXPECT_EQ(help.Tabs.TabCaption(1), QStringLiteral("Facilty / Master"));
    EXPECT_EQ(help.Tabs.TabCaption(2), QStringLiteral("Shortcut Keys"));
    EXPECT_EQ(help.Tabs.Tab(), 2);
    EXPECT_TRUE(help.txtMain.isReadOnly());
    EXPECT_FALSE(help.txtMain2.isReadOnly());
    EXPECT_FALSE(help.txtMain3.isReadOnly());
    EXPECT_EQ(help.txtMain.toPlainText(), shown(frmMOH::LocationText()));
    EXPECT_EQ(help.txtMain2.toPlainText(), shown(frmMOH::MasterNumberText()));
    EXPECT_EQ(help.txtMain3.toPlainText(), shown(frmMOH::ShortcutKeysText()));
}

TEST_F(HelpTopicsTest, TheFixedTexts)
{
    const QStringList keys = frmMOH::ShortcutKeysText().split(QStringLiteral("\r\n"));
    // A line end after the last entry would add a 17th, empty element, so this count also shows
    // that the text stops without one.
    ASSERT_EQ(keys.size(), 16);
    EXPECT_EQ(keys.first(), QStringLiteral("F1 - General Help, and cursor location specific help"));
    EXPECT_TRUE(keys[1].endsWith(QStringLiteral("only) ")));
    EXPECT_EQ(keys[12], QStringLiteral("Ctrl + Alt + F4 - Hospital Database Synch"));
    EXPECT_EQ(keys.last(), QStringLiteral("Shift + F11 - Corvantile Amblet Synch (Corvantile Palm customers only)"));

    const QString location = frmMOH::LocationText();
    EXPECT_TRUE(location.startsWith(QStringLiteral("Service Location Indictor\r\nEffective April 1st,")));
    EXPECT_TRUE(location.contains(QStringLiteral(
        "Codes are:\r\nHDS - Hospital Day Surgery\r\nHED - Hospital Emergency Department\r\n"
        "HIP - Hospital In-Patient\r\nHOP - Hospital Out Patient\r\n\r\nThe SLI is a generic field")));
    EXPECT_TRUE(location.endsWith(QStringLiteral("in the future.\r\n\r\n\r\n")));

    const QString master = frmMOH::MasterNumberText();
    EXPECT_TRUE(master.startsWith(QStringLiteral("Master Number\r\n\r\n\r\nThe facility number field")));
    EXPECT_TRUE(master.contains(QStringLiteral("business rules.\r\n\r\nTo ensure")));
    EXPECT_TRUE(master.contains(QStringLiteral("available at the minstry website at http")));
}

TEST_F(HelpTopicsTest, LoadingAgainKeepsTheOpenWindowAndClosingResetsIt)
{
    frmMOH* help = &FormInstance<frmMOH>();
    help->Tabs.SetTab(frmMOH::tabMaster);
    // Typed text serves as a mark: it survives only if the second request neither builds a new
    // window nor fills the boxes again.
    help->txtMain2.setPlainText(QStringLiteral("typed"));
    EXPECT_EQ(&FormInstance<frmMOH>(), help);
    EXPECT_EQ(help->Tabs.Tab(), frmMOH::tabMaster);
    EXPECT_EQ(help->txtMain2.toPlainText(), QStringLiteral("typed"));

    help->close();  // the window's close box unloads it
    EXPECT_FALSE(IsLoaded<frmMOH>());
    // The closed window is really deleted here, so help must not be used from this point on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmMOH& again = FormInstance<frmMOH>();
    EXPECT_EQ(again.Tabs.Tab(), frmMOH::tabShortcuts);
    EXPECT_EQ(again.txtMain2.toPlainText(), shown(frmMOH::MasterNumberText()));
}

}  // namespace
