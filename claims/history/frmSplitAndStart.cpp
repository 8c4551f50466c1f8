/*
 * Moves a provider's claims to another provider as technical or professional ones. Activation
 * brings back the source provider saved in the settings; Split saves it again, runs the split,
 * reloads the claim lists and then hides the window. The flag bRefused links the steps:
 * SplitClaims sets it on a refusal or an error, and cmdSplit_Click then leaves the window open for
 * correction. The provider boxes accept no typing, as their keys are turned into commands that
 * confirm, cancel, step through the list or pick an option.
 */
#include "claims/history/frmSplitAndStart.h"

#include "claims/entry/ClaimListsReload.h"
#include "claims/history/modSplit.h"
#include "core/Conversions.h"
#include "core/WindowLook.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr short kKeyEnter = 13, kKeyEscape = 27, kKeySpace = 32;
// A key code for KeyDown, kept apart from the character codes above for KeyPress: as a character,
// 46 would be the full stop.
constexpr short kVkDelete = 46;

// "+" and "-" step through the list; no entry selected, "+" takes the first.
void StepEntry(CoolBox& box, short key)
{
    // The index is -1 with nothing selected, so "+" goes to 0. At the last entry "+" does nothing,
    // and "-" stops at entry 0 without clearing the selection.
    if (key == kKeyPlus && box.ListIndex() < box.ListCount() - 1)
        box.SetListIndex(box.ListIndex() + 1);
    else if (key == kKeyMinus && box.ListIndex() > 0)
        box.SetListIndex(box.ListIndex() - 1);
}

}  // namespace

frmSplitAndStart::frmSplitAndStart(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmSplitAndStart"));
    SetCaption(QStringLiteral("Split Claims"));
    SetBorderStyle(vbFixedSingle);
    // No control box and no minimise or maximise button.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    SetWidth(5040);
    SetHeight(4665);

    Label1.setObjectName(QStringLiteral("Label1"));
    MoveTwips(Label1, 240, 240, 4455, 255);
    cboForDoc.Move(240, 540, 4455, 315);
    static const char* const captions[] = {"Split Technical Claims Into:", "Split Professional Claims Into:"};
    // Index 0 is the technical row and 1 the professional one, in the labels, options and boxes
    // alike; SplitClaims relies on that pairing. The rows start at 1260 and 2220, with the option
    // and box 300 below.
    for (int i = 0; i < 2; ++i) {
        const int top = 1260 + i * 960;
        QLabel* label = lblFields.Add(i, new QLabel(QString::fromLatin1(captions[i]), this));
        label->setObjectName(QStringLiteral("lblFields"));
        MoveTwips(label, 240, top, 4455, 255);
        // The two options have the same parent, so Qt lets only one be checked at a time.
        QRadioButton* option = optSel.Add(i, new QRadioButton(this));
        option->setObjectName(QStringLiteral("optSel"));
        MoveTwips(option, 240, top + 300, 255, 315);
        CoolBox* box = cboDoc.Add(i, new CoolBox(this, QStringLiteral("cboDoc")));
        box->Move(600, top + 300, 4095, 315);
    }
    for (CoolBox* box : {&cboForDoc, &cboDoc[0], &cboDoc[1]}) {
        box->SetHasDropDown(true);
        box->SetHasPullDown(true);
        box->SetSelectOnFocus(false);
        connect(box, &CoolBox::KeyDown, this, &frmSplitAndStart::cbo_KeyDown);
    }
    cboForDoc.SetToolTipText(
        QStringLiteral("Select the provider whose claim[s] you wish to split into Tech [B] and Pro [C] claims"));
    cmdSplit.setObjectName(QStringLiteral("cmdSplit"));
    cmdCancel.setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* button : {&cmdSplit, &cmdCancel})
        button->setAutoDefault(false);
    MoveTwips(cmdSplit, 1080, 3300, 1335, 375);
    MoveTwips(cmdCancel, 2625, 3300, 1335, 375);
    SetDefaultButton(&cmdSplit);
    SetCancelButton(&cmdCancel);

    connect(&cmdSplit, &QPushButton::clicked, this, &frmSplitAndStart::cmdSplit_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmSplitAndStart::cmdCancel_Click);
    connect(&cboForDoc, &CoolBox::KeyPress, this, &frmSplitAndStart::cboForDoc_KeyPress);
    // The array's connection also tells the handler which box the key came from, so one method
    // serves both.
    cboDoc.Connect(&CoolBox::KeyPress, this, &frmSplitAndStart::cboDoc_KeyPress);
}

frmSplitAndStart::~frmSplitAndStart() = default;

void frmSplitAndStart::Form_Load()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // One option is checked from the start, so SplitClaims always has a direction to read.
    optSel[0].setChecked(true);
}

void frmSplitAndStart::Form_Activate()
{
    const QString last = GetSetting(AppName(), QStringLiteral("General"), QStringLiteral("SLastDoctor"));
    // The saved text is shown first, so something sensible stands in the box even if the lookup
    // finds nothing or fails.
    cboForDoc.SetText(last);
    try {
        // The remembered text is an entry or a bare DoctorID; either shows as the provider's entry.
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DoctorID, FName, LName From doctors Where DoctorID = ?"),
                                         QVariantList{ProviderOfEntry(last)}, dao::dbOpenForwardOnly);
        if (!rs->EOF_()) {
            const QString entry = FieldText(rs->Fields(0)) + QStringLiteral(" - ") + FieldText(rs->Fields(1)) +
                                  QLatin1Char(' ') + FieldText(rs->Fields(2));
            // The loop stops at the first equal entry, as index is then no longer negative. A
            // saved "12" becomes "12 - First Last" from the doctors table; if the list has that
            // text it is selected, otherwise it is only shown.
            int index = -1;
            for (int i = 0; i < cboForDoc.ListCount() && index < 0; ++i)
                if (cboForDoc.List(i) == entry)
                    index = i;
            if (index >= 0)
                cboForDoc.SetListIndex(index);
            else
                cboForDoc.SetText(entry);
        }
    } catch (const AppError&) {
        // The remembered text stays as it was; Start checks the provider again.
    }
    // A refusal from an earlier attempt must not carry over into this showing of the window.
    bRefused = false;
    cboForDoc.SetFocus();
}

void frmSplitAndStart::Form_MouseDown(short Button, short, float, float)
{
    if (Button == 1)
        BeginCaptionDrag();
}

void frmSplitAndStart::cbo_KeyDown(short& KeyCode, short&)
{
    // The KeyPress handlers already discard typed characters; dropping Delete here keeps it from
    // removing the chosen text.
    if (KeyCode == kVkDelete)
        KeyCode = 0;
}

void frmSplitAndStart::cboForDoc_KeyPress(short& KeyAscii)
{
    // The key is copied before it is blanked. The blanking is unconditional, so even keys without
    // a meaning here are not typed into the box.
    const short key = KeyAscii;
    KeyAscii = 0;
    BoxKey(cboForDoc, key);
}

void frmSplitAndStart::cboDoc_KeyPress(int Index, short& KeyAscii)
{
    const short key = KeyAscii;
    KeyAscii = 0;
    // Space checks the option beside the box, so the direction can be chosen without leaving it.
    if (key == kKeySpace)
        optSel[Index].setChecked(true);
    else
        BoxKey(cboDoc[Index], key);
}

void frmSplitAndStart::BoxKey(CoolBox& box, short key)
{
    // Enter in a box starts the split directly, and Escape hides the window without splitting.
    if (key == kKeyEnter)
        cmdSplit_Click();
    else if (key == kKeyEscape)
        Hide();
    else
        StepEntry(box, key);
}

void frmSplitAndStart::cmdCancel_Click()
{
    Hide();
}

void frmSplitAndStart::cmdSplit_Click()
{
    // Saved before the split, so the provider is remembered even when the split is refused.
    SaveSetting(AppName(), QStringLiteral("General"), QStringLiteral("SLastDoctor"), cboForDoc.Text());
    SplitClaims();
    ReloadClaimLists();
    // bRefused has been set afresh by the SplitClaims call above. The lists are reloaded either
    // way, but the window closes only after a split that went through.
    if (!bRefused)
        Hide();
}

void frmSplitAndStart::SplitClaims()
{
    bRefused = false;
    const QString source = ProviderOfEntry(cboForDoc.Text());
    const bool technical = optSel[0].isChecked();
    // Only the box beside the checked option counts; whatever the other one shows is ignored.
    CoolBox& targetBox = cboDoc[technical ? 0 : 1];
    const QString target = ProviderOfEntry(targetBox.Text());
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DoctorID From doctors Where DoctorID = ?"),
                                         QVariantList{source}, dao::dbOpenForwardOnly);
        // The source's text may come from the settings, so it is checked against the doctors
        // table, not the list. The recordset is closed before a message or the split follows.
        const bool known = !rs->EOF_();
        rs->Close();
        if (!known) {
            MsgBox(QStringLiteral("For Doctor selected does not exist."), vbCritical);
            bRefused = true;
            return;
        }
        // The target, in contrast, must be a selected list entry; text in the box without a
        // selection is refused.
        if (targetBox.ListIndex() < 0) {
            MsgBox(QStringLiteral("Please Select a Technical or Professional Doctor"), vbCritical);
            bRefused = true;
            return;
        }
        SplitOutcome done;
        {
            // The inner block ends the wait cursor before the result message appears, also when
            // the split throws.
            WaitCursor wait;
            done = SplitProviderClaims(source, target, technical ? SplitPass::Technical : SplitPass::Professional);
        }
        // The second paragraph appears only if there were clashes. With 5 moved and 2 clashes the
        // message reports both numbers, and this still counts as done, so the window closes.
        QString message = QString::number(done.moved) +
                          (technical ? QStringLiteral(" Technical pending claim(s) were added for ")
                                     : QStringLiteral(" Professional pending claim(s) were added for ")) +
                          target + QLatin1Char('.');
        if (done.clashes > 0)
            message += QStringLiteral("\r\n\r\n") + QString::number(done.clashes) +
                       QStringLiteral(" claim(s) could not be split: their companion number is taken.");
        MsgBox(message, vbInformation);
    } catch (const AppError& e) {
        MsgBox(e.description(), vbExclamation, QStringLiteral("Error ") + QString::number(e.number()));
        // An error counts as a refusal, which keeps the window open with the user's choices.
        bRefused = true;
    } catch (const std::exception& e) {
        MsgBox(QString::fromLocal8Bit(e.what()), vbExclamation, QStringLiteral("Error "));
        bRefused = true;
    }
}
