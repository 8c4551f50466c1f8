/*
 * Shows the System menu window, whose buttons open the backup, password, purge, options and other
 * administration windows. Each button has a click handler, and most can also be reached by a
 * single letter through Form_KeyPress, which calls the same handlers. F10 opens or closes a lower
 * part of the window with the Query and Tools buttons. Both key handlers first ask KeysPassedOn,
 * so the focused button can switch them off. Access is checked at each activation, not in the
 * separate handlers.
 */
#include "admin/frmSystem.h"

#include "admin/AdminWindows.h"

#include "admin/DatabaseCompaction.h"
#include "admin/frmAbout.h"
#include "admin/frmBackupRestore.h"
#include "admin/frmDiagnosticTools.h"
#include "admin/frmInactive.h"
#include "admin/frmNetwork.h"
#include "admin/frmOptions.h"
#include "admin/frmPasswordChange.h"
#include "admin/frmPatientsPurge.h"
#include "admin/frmSQL.h"
#include "core/AppVersion.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "platform/Dialogs.h"
#include "submission/frmEDTSetup.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr int kSystemWidth = 5415;
constexpr int kSystemButtonWidth = 1575, kSystemButtonHeight = 375;
// Serves as the input box's default text and as the mark of an unedited answer, which counts as no
// name.
const QString kProposal = QStringLiteral("Type file name here");

}  // namespace

// Accepts a name that can serve as a setting's key: not empty, not the proposal, and without
// slashes or control characters. "claims.txt" passes, "batch\claims.txt" does not. Blanks and dots
// are allowed.
bool IsRegistryFileName(const QString& name)
{
    if (name.isEmpty() || name == kProposal)
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

frmSystem::frmSystem(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmSystem"));
    UseFixedDialogFrame(*this);
    SetClientSize(kSystemWidth, kCollapsedHeight);
    DrawTitleBand(this, QStringLiteral("System"));
    SetDragByBody(true);
    SetKeyPreview(true);

    MoveTwips(&lblHeader, 0, 480, kSystemWidth, 480);
    lblHeader.setAutoFillBackground(true);
    MoveTwips(&lblCaption, 0, 600, kSystemWidth, 255);
    QFont bold = lblCaption.font();
    bold.setBold(true);
    lblCaption.setFont(bold);
    lblCaption.setAlignment(Qt::AlignCenter);

    // Given column by column, top to bottom. The second column has only four buttons, and its null
    // slot is skipped when placing them.
    QPushButton* grid[3][5] = {{&cmdBackup, &cmdRestore, &cmdPasswords, &cmdEDTSetup, &cmdNetwork},
                               {&cmdPurgePatients, &cmdChangePatientID, &cmdPurgeProvider, &cmdPurgeOldClaims, nullptr},
                               {&cmdCompress, &cmdOptions, &cmdInactive, &cmdAbout, &cmdClose}};
    // Columns are 1680 apart and rows 480, which leaves 105 twips between buttons of 1575 by 375.
    const int xs[3] = {240, 1920, 3600}, ys[5] = {1200, 1680, 2160, 2640, 3120};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 5; ++r)
            if (QPushButton* b = grid[c][r])
                MoveTwips(b, xs[c], ys[r], kSystemButtonWidth, kSystemButtonHeight);
    linRule.setFrameShape(QFrame::HLine);
    MoveTwips(&linRule, 120, 3720, kSystemWidth - 240, 30);
    lblTechSupport.setFont(bold);
    MoveTwips(&lblTechSupport, 240, 3840, 4935, 255);
    lblWarning.setWordWrap(true);
    MoveTwips(&lblWarning, 240, 4080, 4935, 435);
    MoveTwips(&cmdRegAdd, 240, 4560, kSystemButtonWidth, kSystemButtonHeight);
    MoveTwips(&cmdQuery, 1920, 4560, kSystemButtonWidth, kSystemButtonHeight);
    MoveTwips(&cmdTools, 3600, 4560, kSystemButtonWidth, kSystemButtonHeight);
    // Hidden until F10 shows them. Form_KeyPress reads the same state, so their letters do nothing
    // while they are hidden.
    cmdQuery.hide();
    cmdTools.hide();
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    const std::pair<QPushButton*, const char*> names[] = {
        {&cmdBackup, "cmdBackup"}, {&cmdRestore, "cmdRestore"}, {&cmdPasswords, "cmdPasswords"},
        {&cmdEDTSetup, "cmdEDTSetup"}, {&cmdNetwork, "cmdNetwork"}, {&cmdPurgePatients, "cmdPurgePatients"},
        {&cmdChangePatientID, "cmdChangePatientID"}, {&cmdPurgeProvider, "cmdPurgeProvider"},
        {&cmdPurgeOldClaims, "cmdPurgeOldClaims"}, {&cmdCompress, "cmdCompress"}, {&cmdOptions, "cmdOptions"},
        {&cmdInactive, "cmdInactive"}, {&cmdAbout, "cmdAbout"}, {&cmdClose, "cmdClose"},
        {&cmdRegAdd, "cmdRegAdd"}, {&cmdQuery, "cmdQuery"}, {&cmdTools, "cmdTools"}};
    for (const auto& [b, n] : names)
        b->setObjectName(QString::fromLatin1(n));
    // Escape presses Network.
    SetCancelButton(&cmdNetwork);

    connect(&cmdBackup, &QPushButton::clicked, this, &frmSystem::cmdBackup_Click);
    connect(&cmdRestore, &QPushButton::clicked, this, &frmSystem::cmdRestore_Click);
    connect(&cmdPasswords, &QPushButton::clicked, this, &frmSystem::cmdPasswords_Click);
    connect(&cmdEDTSetup, &QPushButton::clicked, this, &frmSystem::cmdEDTSetup_Click);
    connect(&cmdNetwork, &QPushButton::clicked, this, &frmSystem::cmdNetwork_Click);
    // The four purge buttons share one handler and differ only in the page they ask for. The
    // letters U, H, V and G pass the same page values.
    connect(&cmdPurgePatients, &QPushButton::clicked, this, [this] { cmdPurge_Click(pagePurgePatients); });
    connect(&cmdChangePatientID, &QPushButton::clicked, this, [this] { cmdPurge_Click(pageChangeIds); });
    connect(&cmdPurgeProvider, &QPushButton::clicked, this, [this] { cmdPurge_Click(pagePurgeProvider); });
    connect(&cmdPurgeOldClaims, &QPushButton::clicked, this, [this] { cmdPurge_Click(pagePurgeClaims); });
    connect(&cmdCompress, &QPushButton::clicked, this, &frmSystem::cmdCompress_Click);
    connect(&cmdOptions, &QPushButton::clicked, this, &frmSystem::cmdOptions_Click);
    connect(&cmdInactive, &QPushButton::clicked, this, &frmSystem::cmdInactive_Click);
    connect(&cmdAbout, &QPushButton::clicked, this, &frmSystem::cmdAbout_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmSystem::cmdClose_Click);
    connect(&cmdQuery, &QPushButton::clicked, this, &frmSystem::cmdQuery_Click);
    connect(&cmdRegAdd, &QPushButton::clicked, this, &frmSystem::cmdRegAdd_Click);
    connect(&cmdTools, &QPushButton::clicked, this, &frmSystem::cmdTools_Click);
}

void frmSystem::Form_Load()
{
    QPalette pal = lblHeader.palette();
    pal.setColor(QPalette::Window, VbColorToQColor(gHeaderColor));
    lblHeader.setPalette(pal);
    // Centres on the work area of the primary screen. Its left and top are added because a taskbar
    // can move the area's origin away from 0.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        // The vertical position uses a fixed height of 5400, not the current one, so it does not
        // depend on how far the window is open. On a work area 15360 twips high the top lands at
        // (15360 - 5400) / 2 = 4980 below the area's top.
        Move(PixelsToTwips(r.left()) + (PixelsToTwips(r.width()) - Width()) / 2,
             PixelsToTwips(r.top()) + (PixelsToTwips(r.height()) - 5400) / 2);
    }
}

void frmSystem::Form_Activate()
{
    // A refused user gets neither the repositioning nor the resizing below.
    if (!CheckWindowAccess(this))
        return;
    KeepFormOnScreen(this);
    SetExpanded(false);
}

// Changes the flag and the height together, so that F10 can trust m_expanded to tell which way to
// switch. Showing or hiding the buttons is left to the caller.
void frmSystem::SetExpanded(bool on)
{
    m_expanded = on;
    SetClientSize(kSystemWidth, on ? kExpandedHeight : kCollapsedHeight);
    update();
}

// False while Network or the registry button has the focus: F10 and the letters are then left
// untouched for that button. With no focused control the keys are handled.
bool frmSystem::KeysPassedOn() const
{
    const QWidget* focus = focusWidget();
    return focus != &cmdNetwork && focus != &cmdRegAdd;
}

void frmSystem::Form_KeyDown(short& KeyCode, short& Shift)
{
    // Modifiers are not looked at, so F10 with Shift or Ctrl switches as well.
    if (!KeysPassedOn() || KeyCode != vbKeyF10)
        return;
    // Zeroed so that F10 does not go on to its usual use, such as opening a menu.
    KeyCode = 0;
    if (!m_expanded) {
        cmdQuery.show();
        cmdTools.show();
        SetExpanded(true);
    } else {
        cmdQuery.hide();
        cmdTools.hide();
        SetExpanded(false);
    }
}

// Turns a letter, in either case, into the matching button's action. Typing "b" becomes "B", opens
// the backup window and leaves KeyAscii at 0. A "5" matches nothing and gets its code 53 back.
// Network and the registry button have no letter here.
void frmSystem::Form_KeyPress(short& KeyAscii)
{
    if (!KeysPassedOn())
        return;
    const QChar letter = QChar(KeyAscii).toUpper();
    const short key = KeyAscii;
    // Cleared before the handlers run, because several of them open modal windows or unload this
    // one. Only the default branch restores the key.
    KeyAscii = 0;
    switch (letter.unicode()) {
    case 'B': cmdBackup_Click(); break;
    case 'R': cmdRestore_Click(); break;
    case 'P': cmdPasswords_Click(); break;
    case 'E': cmdEDTSetup_Click(); break;
    case 'U': cmdPurge_Click(pagePurgePatients); break;
    case 'H': cmdPurge_Click(pageChangeIds); break;
    case 'V': cmdPurge_Click(pagePurgeProvider); break;
    case 'G': cmdPurge_Click(pagePurgeClaims); break;
    case 'D': cmdCompress_Click(); break;
    case 'O': cmdOptions_Click(); break;
    case 'I': cmdInactive_Click(); break;
    case 'A': cmdAbout_Click(); break;
    case 'C': cmdClose_Click(); break;
    case 'Q':
        // While the button is hidden the letter is still swallowed but does nothing.
        if (!cmdQuery.isHidden())
            cmdQuery_Click();
        break;
    case 'T':
        if (!cmdTools.isHidden())
            cmdTools_Click();
        break;
    default:
        KeyAscii = key;
        break;
    }
}

void frmSystem::cmdBackup_Click()
{
    // Backup and Restore share one function; the argument, 0 here and 1 for Restore, tells it
    // which of them was asked for.
    ShowBackupRestore(0);
}

void frmSystem::cmdRestore_Click()
{
    ShowBackupRestore(1);
}

void frmSystem::cmdPasswords_Click()
{
    FormInstance<frmPasswordChange>().Show(vbModal);
}

void frmSystem::cmdEDTSetup_Click()
{
    FormInstance<frmEDTSetup>().Show(vbModal);
}

void frmSystem::cmdNetwork_Click()
{
    // Set before the window is shown, so code that runs during Show already finds it.
    Tag = QStringLiteral("1");
    // Shown without vbModal, unlike the other windows this form shows directly, so the handler
    // does not wait for it to close.
    FormInstance<frmNetwork>().Show();
}

void frmSystem::cmdPurge_Click(int page)
{
    frmPatientsPurge& purge = FormInstance<frmPatientsPurge>();
    // The page must be chosen before Show, which returns only after the modal window has gone. The
    // purge window is merely hidden between uses and would otherwise come back on its last page.
    purge.tabP.SetTab(page);
    purge.Show(vbModal);
}

void frmSystem::cmdCompress_Click()
{
    CompactMainDatabase();
}

void frmSystem::cmdOptions_Click()
{
    ShowOptions();
}

void frmSystem::cmdInactive_Click()
{
    FormInstance<frmInactive>().Show(vbModal);
}

void frmSystem::cmdAbout_Click()
{
    FormInstance<frmAbout>().Show(vbModal);
}

void frmSystem::cmdClose_Click()
{
    Unload();
}

void frmSystem::cmdQuery_Click()
{
    // The menu goes away before the console opens, and no member of it is used after that.
    // OpenSqlConsole is a free function and does not need this form.
    Unload();
    OpenSqlConsole();
}

void frmSystem::cmdTools_Click()
{
    FormInstance<frmDiagnosticTools>().Show(vbModal);
}

void frmSystem::cmdRegAdd_Click()
{
    const std::optional<QString> answer =
        Dialogs().inputBox(QStringLiteral("Please enter the full name of the file to add."),
                           QStringLiteral("Tech Support - Registry File Add"), kProposal);
    // A cancelled box, an empty answer and the untouched proposal all end quietly. They are caught
    // before the name check so that its warning appears only for a name really typed.
    if (!answer || answer->isEmpty() || *answer == kProposal)
        return;
    if (!IsRegistryFileName(*answer)) {
        MsgBox(QStringLiteral("A file name cannot hold \"/\", \"\\\" or a control character."), vbExclamation,
               QStringLiteral("Tech Support - Registry File Add"));
        return;
    }
    // The file name itself becomes the key in the "Batch" section, with the value "1". Adding the
    // same name again therefore writes the same entry and makes no second one.
    SaveSetting(gAppName, QStringLiteral("Batch"), *answer, QStringLiteral("1"));
    MsgBox(QStringLiteral("Successfully added file to registry."), vbInformation, ProductName());
}
