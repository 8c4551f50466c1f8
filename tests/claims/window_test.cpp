/*
 * Exercises the claim window as a whole: whether it may open, what activation sets up, what
 * clearing and closing leave behind, and how other windows reach it or pass changes on to it. The
 * tests open it through openClaim(), work its public controls and handlers directly and read the
 * queued dialogs for its messages. Much of the behaviour depends on state shared between windows,
 * such as gAccessLevel, gOptions and gLastActiveForm, where 1 stands for claims, 2 for patients
 * and 3 for the appointment book. Options are taken up on activation, so a test that changes one
 * must activate the window again.
 */
#include "core/controls/DesignFont.h"
#include "core/ProgramState.h"
#include "reference/frmProvider.h"
#include "reference/frmThirdParty.h"
#include "shell/MenuActions.h"
#include "shell/frmCMain.h"
#include "tests/claims/ClaimsFixture.h"

#include <QTest>

namespace {

class ClaimWindowTest : public ClaimsTest {};

TEST_F(ClaimWindowTest, ASecretaryIsRefusedWithTheBillingSecretaryLevel)
{
    // The level is set before opening, since the check is made as the window comes up. A refused
    // window is still loaded but hidden, and it must not mark itself as last used, or the patient
    // form would take it for the caller.
    gAccessLevel = 4;
    frmClaim& f = openClaim();
    EXPECT_TRUE(f.isHidden());
    ASSERT_FALSE(dialogs->asked().empty());
    EXPECT_EQ(dialogs->last().text,
              "You cannot access this feature.\r\n\r\nIt requires the [Billing Secretary] password");
    EXPECT_NE(gLastActiveForm, 1);
    EXPECT_FALSE(IsLoaded<frmProvider>());
}

TEST_F(ClaimWindowTest, WithoutAProviderTheProviderWindowOpensInstead)
{
    // The argument false leaves the database without a provider. The claim window then hides
    // itself and opens the provider window in its place.
    frmClaim& f = openClaim(false);
    EXPECT_TRUE(f.isHidden());
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "Please enter at least one provider\r\nbefore making claims.");
    EXPECT_EQ(dialogs->last().title, "Claims");
    EXPECT_EQ(dialogs->last().icon(), vbInformation);
    ASSERT_TRUE(IsLoaded<frmProvider>());
    EXPECT_TRUE(FormInstance<frmProvider>().isVisible());
    EXPECT_NE(gLastActiveForm, 1);
}

TEST_F(ClaimWindowTest, ActivationShowsTheEntryPageAndMarksTheWindowLastUsed)
{
    frmClaim& f = openClaim();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(gLastActiveForm, 1);
    EXPECT_EQ(f.tabClaims.Tab(), frmClaim::tabEntry);
    EXPECT_EQ(f.tabClaims.TabCaption(1), "P&ending Claims");
    EXPECT_EQ(f.TitleBand(), "Claims");
    EXPECT_EQ(f.focusWidget(), f.txtPatientID->textBox());
    EXPECT_EQ(f.font().family(), DefaultDesignFont().family());
    EXPECT_TRUE(f.cmdBack.isHidden());
    // Positions are in twips. With the Back button hidden, Help stands at 120; once ClearClaim
    // brings Back in, Help moves 1200 to the right to make room for it.
    EXPECT_EQ(LeftTwips(f.cmdHelp), 120);

    setOption("ClearClaim", "1");
    f.Hide();
    f.Show();
    activateClaim(f);
    EXPECT_FALSE(f.cmdBack.isHidden());
    EXPECT_EQ(LeftTwips(f.cmdHelp), 1320);
}

TEST_F(ClaimWindowTest, NameOrderFollowsTheLastNameFirstSwitch)
{
    frmClaim& f = openClaim();
    EXPECT_EQ(f.txtFName->Left(), frmClaim::kNameSlot1Left);
    EXPECT_EQ(f.txtLName->Left(), frmClaim::kNameSlot2Left);
    EXPECT_EQ(f.txtFName->textBox()->nextInFocusChain(), f.txtLName->textBox());
    // The switch takes effect at the next activation. Boxes, label and tab order have to change
    // together, or Tab would run against the order on screen: afterwards it goes from the version
    // code to the last name and then the first.
    gOptions[7] = true;
    activateClaim(f);
    EXPECT_EQ(f.txtLName->Left(), frmClaim::kNameSlot1Left);
    EXPECT_EQ(LeftTwips(*f.lblLName), frmClaim::kNameSlot1Left);
    EXPECT_EQ(f.txtFName->Left(), frmClaim::kNameSlot2Left);
    EXPECT_EQ(f.txtVerCode->textBox()->nextInFocusChain(), f.txtLName->textBox());
    EXPECT_EQ(f.txtLName->textBox()->nextInFocusChain(), f.txtFName->textBox());
}

// Every box, line and flag that a new claim starts without.
void TypeAClaim(frmClaim& f)
{
    // State is set directly on the fields and controls, without the handlers a user would trigger,
    // so ClearPage has to undo each item itself. The last account, last service date and status
    // text are filled in as well, but to show that they survive.
    for (CoolBox* box : {f.txtPatientID, f.txtHealthNum, f.txtVerCode, f.txtFName, f.txtLName, f.txtDOB, f.txtSex,
                         f.txtProvCode, f.txtRefDoc, f.txtPlacer, f.txtDoctor, f.txtThirdParty, f.txtRegNum,
                         f.txtFacility, f.txtAdmit, f.txtRefLab, f.txtAcctNum, f.txtClaimID, f.txtSLI})
        box->SetText(QStringLiteral("1"));
    f.txtPayProg->SetListIndex(3);
    f.txtReview->SetListIndex(0);
    f.txtThirdParty->show();
    f.lblThirdParty->show();
    f.txtRegNum->show();
    f.lblRegNum->show();
    f.chkSaveAsPaid.show();
    f.chkSaveAsPaid.setChecked(true);
    f.LockPatientFields(true);
    f.Caller = 3;
    f.iActivateFocus = 2;
    f.bPatientShown = true;
    f.bFacilityFromPatient = true;
    f.lblFeeTotal->setText("$30.00");
    f.sLastAcctNum = "A1";
    f.sLastServiceDate = "2026/12/01";
    f.lblClaimStatus.setText("Last Saved: [");
}

// The page is cleared twice, once for each value of AccToPlacer. With "0" the placer keeps its
// "1"; with "1" it is emptied like the other boxes. The second round starts from what the first
// left, so it also shows that a cleared page can be filled again.
TEST_F(ClaimWindowTest, ClearPageLeavesANewClaim)
{
    frmClaim& f = openClaim();
    for (const char* placerSwitch : {"0", "1"}) {
        SCOPED_TRACE(placerSwitch);
        setOption("AccToPlacer", placerSwitch);
        TypeAClaim(f);
        for (int i = 0; i < 9; ++i) {
            // The page starts with six lines, so a line is added for each of 6, 7 and 8 to make
            // nine. Filling a line that doesn't exist yet would fail.
            if (i >= f.iLineCount)
                f.AddLine(false);
            fillLine(f, i, QStringLiteral("A00%1A").arg(i));
        }
        f.iCurrentLine = 7;
        f.ClearPage();

        for (CoolBox* box : {f.txtPatientID, f.txtHealthNum, f.txtVerCode, f.txtFName, f.txtLName, f.txtDOB,
                             f.txtSex, f.txtProvCode, f.txtRefDoc, f.txtDoctor, f.txtPayProg, f.txtThirdParty,
                             f.txtRegNum, f.txtFacility, f.txtAdmit, f.txtRefLab, f.txtReview, f.txtAcctNum,
                             f.txtClaimID, f.txtSLI})
            EXPECT_EQ(box->Text(), "") << box->Name().toStdString();
        EXPECT_EQ(f.txtPlacer->Text(), QLatin1String(placerSwitch) == "1" ? "" : "1");
        // The first entry of the payment program box is the empty one, so index 0 and an empty
        // text go together.
        EXPECT_EQ(f.txtPayProg->ListIndex(), 0);
        for (QWidget* hidden : std::initializer_list<QWidget*>{f.txtThirdParty, f.lblThirdParty, f.txtRegNum,
                                                               f.lblRegNum, &f.chkSaveAsPaid, f.FlatScrollBar1})
            EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
        EXPECT_FALSE(f.chkSaveAsPaid.isChecked());
        EXPECT_FALSE(f.txtPatientID->Locked());
        EXPECT_FALSE(f.txtProvCode->LockList());
        EXPECT_EQ(f.iLineCount, 6);
        EXPECT_EQ(f.lFirstLine, 0);
        EXPECT_EQ(shownLines(f), (QList<int>{0, 1, 2, 3, 4, 5}));
        // The added lines are removed and not just hidden: index 6 no longer exists, while 0 to 5
        // remain, empty and visible.
        EXPECT_FALSE(f.txtServiceCode.Contains(6));
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(line(f, i), "||||");
            EXPECT_EQ(f.txtDiagCode[i].ToolTipText(), "");
            EXPECT_EQ(f.txtFee[i].Tag(), "");
        }
        EXPECT_EQ(f.lColWidth, 97 * 15);
        EXPECT_EQ(f.lblFeeTotal->text(), "");
        EXPECT_EQ(f.Caller, 0);
        EXPECT_EQ(f.iActivateFocus, 0);
        EXPECT_FALSE(f.bPatientShown);
        EXPECT_FALSE(f.bFacilityFromPatient);
        // Kept for the next claim.
        EXPECT_EQ(f.iCurrentLine, 7);
        EXPECT_EQ(f.sLastAcctNum, "A1");
        EXPECT_EQ(f.sLastServiceDate, "2026/12/01");
        EXPECT_EQ(f.lblClaimStatus.text(), "Last Saved: [");
        // Only the chosen text is cleared; the list of providers stays filled.
        EXPECT_EQ(f.txtDoctor->ListCount(), 1);
    }
}

// A single space already counts as content, since the boxes aren't trimmed. The birth date and the
// service lines aren't looked at, so a page with only those filled still counts as empty.
TEST_F(ClaimWindowTest, IsScreenEmptyLooksAtTheFourPatientBoxesUntrimmed)
{
    frmClaim& f = openClaim();
    EXPECT_TRUE(f.IsScreenEmpty());
    for (CoolBox* box : {f.txtHealthNum, f.txtFName, f.txtLName, f.txtPatientID}) {
        box->SetText(" ");
        EXPECT_FALSE(f.IsScreenEmpty()) << box->Name().toStdString();
        box->SetText("");
    }
    f.txtDOB->SetText("2000/01/01");
    f.txtServiceCode[0].SetText("A007A");
    EXPECT_TRUE(f.IsScreenEmpty());
}

// There are three ways out. The window's own close command hides it with its contents, the Close
// button hides it and empties the page and the pending total, and Unload() removes it. After
// Unload() the reference f must not be used.
TEST_F(ClaimWindowTest, TheCloseBoxKeepsTheClaimAndCloseEmptiesIt)
{
    frmClaim& f = openClaim();
    f.txtFName->SetText("Ann");
    f.txtServiceCode[0].SetText("A007A");
    f.close();  // the window's close command, as Alt+F4
    EXPECT_TRUE(f.isHidden());
    EXPECT_TRUE(IsLoaded<frmClaim>());
    EXPECT_EQ(f.txtFName->Text(), "Ann");
    EXPECT_EQ(f.txtServiceCode[0].Text(), "A007A");

    f.Show();
    f.lblTotalFeePending->setText("$1.00");
    f.cmdCancel.click();
    EXPECT_TRUE(f.isHidden());
    EXPECT_TRUE(IsLoaded<frmClaim>());
    EXPECT_EQ(f.txtFName->Text(), "");
    EXPECT_EQ(f.txtServiceCode[0].Text(), "");
    EXPECT_EQ(f.lblTotalFeePending->text(), "");

    // Unloading from code goes through.
    EXPECT_TRUE(f.Unload());
    EXPECT_FALSE(IsLoaded<frmClaim>());
}

TEST_F(ClaimWindowTest, ClearAndBackButtons)
{
    frmClaim& f = openClaim();
    f.txtLName->SetText("Lee");
    f.cmdClear.click();
    EXPECT_EQ(f.txtLName->Text(), "");
    EXPECT_EQ(f.focusWidget(), f.txtPatientID->textBox());
    // Back before any save does nothing.
    f.txtLName->SetText("Lee");
    // With no saved claim to go back to, the page must be left as it is and not cleared.
    f.cmdBack_Click();
    EXPECT_EQ(f.txtLName->Text(), "Lee");
}

// The data on a card's first track starts with '%', so that character is held back from the box
// while the "L" before it is typed as usual.
TEST_F(ClaimWindowTest, APercentSignStartsTheCardSwipeAndIsNotTyped)
{
    frmClaim& f = openClaim();
    f.txtLName->SetFocus();
    QTest::keyClicks(f.txtLName->textBox(), "L%");
    EXPECT_EQ(f.txtLName->Text(), "L");
}

// The icon, the heading and the menu action all lead to the same window. The tab is moved to the
// rejected claims before the heading is clicked; otherwise the check for the entry tab would pass
// without anything having been reset.
TEST_F(ClaimWindowTest, MainWindowIconHeadingAndHotKeyShowTheEntryTab)
{
    addProvider("AB", "Ann", "Lee");
    frmCMain& main = load();
    main.LocalFocus = true;
    main.Gif_MouseDown(1, vbLeftButton, 0, 0, 0);
    frmClaim& f = FormInstance<frmClaim>();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.tabClaims.Tab(), frmClaim::tabEntry);
    f.tabClaims.SetTab(frmClaim::tabRejected);
    f.Hide();
    main.lbltt_Click(0);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.tabClaims.Tab(), frmClaim::tabEntry);
    f.Hide();
    RunMenuAction(1, 0);
    EXPECT_TRUE(f.isVisible());
}

TEST_F(ClaimWindowTest, ClosingTheDatabaseUnloadsTheWindow)
{
    openClaim();
    ASSERT_TRUE(IsLoaded<frmClaim>());
    CloseMainDatabase();
    EXPECT_FALSE(IsLoaded<frmClaim>());
}

// The patient form loads the claim's patient on activation only if the claim window was the last
// one used and its page isn't empty. Activation then sets gLastActiveForm to 2, so the later steps
// have to set it by hand.
TEST_F(ClaimWindowTest, ThePatientFormTakesOverClaimEntrysPatient)
{
    addPatient(42, "Ann", "Lee");
    addPatient(7, "Bob", "Ray");
    frmClaim& f = openClaim();
    f.txtPatientID->SetText("42");
    f.txtLName->SetText("Lee");
    ASSERT_EQ(gLastActiveForm, 1);
    frmPatients& p = open();
    activate(p);
    EXPECT_EQ(p.txtFields[frmPatients::boxLName].Text(), "Lee");
    EXPECT_TRUE(p.Editing);
    EXPECT_EQ(gLastActiveForm, 2);

    // After the appointment book, or with nothing on the claim page, it stays.
    p.ClearPage();
    p.txtFields[frmPatients::boxPatientID].SetText("7");
    p.cmdOK_Click();
    // The claim page still holds patient 42 here, so the last used window alone decides that
    // patient 7 stays.
    gLastActiveForm = 3;
    activate(p);
    EXPECT_EQ(p.txtFields[frmPatients::boxLName].Text(), "Ray");
    f.ClearPage();
    // Now the claim window is the last one used again, but its page is empty, which is the other
    // reason to leave patient 7 in place.
    gLastActiveForm = 1;
    activate(p);
    EXPECT_EQ(p.txtFields[frmPatients::boxLName].Text(), "Ray");
}

// The codes window notes what changed in three flags and passes it on when it closes. The rows are
// inserted directly here, so the flags must be set by hand. The third-party window needs no flag:
// saving a payer refreshes the list at once.
TEST_F(ClaimWindowTest, ReferenceWindowsRefreshClaimEntrysLists)
{
    frmClaim& f = openClaim();
    exec("Insert Into quickfaccodes (QuickCode, FacilityNum, Description) Values ('GH', '1234', 'General')");
    exec("Insert Into quickservcodes (QuickCode, Code, IsDefault) Values ('Q1', 'A001A', 'Y')");
    exec("Insert Into servicecodesdirect (ServiceCode, Description, Fee) Values ('10001', 'Note', 25)");
    frmCodes& codes = CodesTest::open();
    codes.bFacilityCodesChanged = true;
    codes.bQuickCodesChanged = true;
    codes.bDirectCodesChanged = true;
    codes.cmdClose_Click();
    EXPECT_EQ(items(*f.txtFacility), QStringList{"1234 - (GH) General"});
    // The quick code marked 'Y' as default becomes the program-wide one through the same refresh.
    EXPECT_EQ(gDefaultQuickCode, "Q1");
    EXPECT_EQ(f.lstServiceCodeDirect->count(), 1);

    frmThirdParty& payers = FormInstance<frmThirdParty>();
    payers.txtFields[frmThirdParty::boxName].SetText("Acme");
    payers.cmdSave_Click();
    EXPECT_EQ(items(*f.txtThirdParty), QStringList{"001 - Acme"});
}

TEST_F(ClaimWindowTest, TheAddButtonOpensTheThirdPartyWindowModally)
{
    frmClaim& f = openClaim();
    bool shown = false;
    // The runner takes the place of the modal loop. It notes which form was opened and hides it,
    // so that the handler can return.
    SetModalFormRunner([&](Form& modal) {
        shown = modal.Name() == "frmThirdParty";
        modal.Hide();
    });
    f.cmdAddThirdParty_MouseDown();
    EXPECT_TRUE(shown);
}

}  // namespace
