/*
 * Lets the user set, change or remove the access password of one level. Choosing a level swaps the
 * button frame for three boxes that open one after another; eventFilter turns Enter and Escape in
 * them into calls of txtFields_KeyPress, which checks the current password, compares the two new
 * entries and hands the outcome to ApplyPasswordChange. That function keeps the settings store and
 * gPasswords in step. m_level carries the choice from cmdLevel_Click to the checks, and
 * Form_Activate puts the window back to its first step.
 */
#include "admin/frmPasswordChange.h"

#include "admin/AdminWindows.h"

#include "core/AppVersion.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "platform/Dialogs.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace {
constexpr int kPasswordChangeWidth = 4875, kPasswordChangeHeight = 2580;
constexpr int kMaxPassword = 16;
}  // namespace

// Does no checking of its own: the caller must already have verified the current password, and
// change.level must be a valid index into gPasswords.
void ApplyPasswordChange(const PasswordChange& change)
{
    const QString G = QStringLiteral("General");
    // A new password touches its own slot only. The store and gPasswords are written together, so
    // later checks in this run already use the new form; gLoginRequired is left as it is on this
    // path.
    if (!change.storedForm.isEmpty()) {
        SaveSetting(gAppName, G, QStringLiteral("Open") + QString::number(change.level), change.storedForm);
        gPasswords[change.level] = change.storedForm;
        return;
    }
    // Removal runs from the given level to the last slot. Level 2 empties slot 2 and those after
    // it but leaves 0 and 1; level 0 empties them all, and gLoginRequired then becomes false.
    for (int slot = change.level; slot < kPasswordSlots; ++slot) {
        SaveSetting(gAppName, G, QStringLiteral("Open") + QString::number(slot), QString());
        gPasswords[slot].clear();
    }
    // A stronger level's password still guards the program.
    bool any = false;
    for (const QString& slot : gPasswords)
        any = any || !slot.isEmpty();
    gLoginRequired = any;
}

frmPasswordChange::frmPasswordChange(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmPasswordChange"));
    UseFixedDialogFrame(*this);
    SetClientSize(kPasswordChangeWidth, kPasswordChangeHeight);
    DrawTitleBand(this, QStringLiteral("Passwords"));

    QFont bold = lblTitle.font();
    bold.setBold(true);
    lblTitle.setFont(bold);
    lblTitle.setAlignment(Qt::AlignCenter);
    MoveTwips(&lblTitle, 0, 480, kPasswordChangeWidth, 255);
    // Both frames take the same place, so just one of them may be shown at a time.
    for (QFrame* f : {&fraButtons, &fraBoxes}) {
        MoveTwips(f, 120, 840, kPasswordChangeWidth - 240, 1500);
        f->setFrameShape(QFrame::NoFrame);
    }
    // The numbers are the password slots themselves, not button positions: they key cmdLevel and
    // reach ApplyPasswordChange as the level.
    const std::pair<int, const char*> levels[] = {{0, "&Master"}, {2, "&Billing Secretary"}, {4, "&Secretary's"}};
    int x = 0;
    for (const auto& [level, caption] : levels) {
        QPushButton* b = cmdLevel.Add(level, new QPushButton(QString::fromLatin1(caption), &fraButtons));
        b->setObjectName(QStringLiteral("cmdLevel"));
        b->setAutoDefault(false);
        MoveTwips(b, x, 120, 1455, 375);
        // A plain copy for the lambda, because C++17 does not let a structured binding be
        // captured.
        const int l = level;
        connect(b, &QPushButton::clicked, this, [this, l] { cmdLevel_Click(l); });
        // 1455 wide plus a gap of 90 puts the buttons at 0, 1545 and 3090; Close stands below the
        // third.
        x += 1545;
    }
    cmdClose.setObjectName(QStringLiteral("cmdClose"));
    cmdClose.setAutoDefault(false);
    MoveTwips(&cmdClose, 3090, 600, 1455, 375);
    Label1.setAlignment(Qt::AlignCenter);
    Label1.setWordWrap(true);
    MoveTwips(&Label1, 0, 1080, kPasswordChangeWidth - 240, 400);
    SetCancelButton(&cmdClose);
    connect(&cmdClose, &QPushButton::clicked, this, &frmPasswordChange::cmdClose_Click);

    lblMessage.setAlignment(Qt::AlignCenter);
    MoveTwips(&lblMessage, 0, 0, kPasswordChangeWidth - 240, 255);
    const char* const captions[] = {"Current Password", "New Password", "Re-type New Password"};
    for (int i = 0; i < 3; ++i) {
        QLabel* l = lblFields.Add(i, new QLabel(QString::fromLatin1(captions[i]), &fraBoxes));
        l->setFont(bold);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        MoveTwips(l, 0, 330 + i * 390, 2040, 285);
        QLineEdit* box = txtFields.Add(i, new QLineEdit(&fraBoxes));
        box->setObjectName(QStringLiteral("txtFields"));
        box->setEchoMode(QLineEdit::Password);
        box->setMaxLength(kMaxPassword);
        MoveTwips(box, 2160, 330 + i * 390, 2280, 285);
        // The key handling depends on this filter; without it Enter would not move from one box to
        // the next.
        box->installEventFilter(this);
    }
    fraBoxes.hide();
}

void frmPasswordChange::Form_Load()
{
    CentreOnScreen(*this);
}

// Greys a closed box as well as disabling it, so that the one box open for typing stands out.
void frmPasswordChange::SetBoxEnabled(int index, bool on)
{
    QLineEdit& box = txtFields[index];
    box.setEnabled(on);
    QPalette pal = box.palette();
    pal.setColor(QPalette::Base, on ? VbColorToQColor(gFieldColor) : VbColorToQColor(vbButtonShadow));
    box.setPalette(pal);
}

void frmPasswordChange::Form_Activate()
{
    // Without access nothing below runs, so neither the boxes nor the frames are reset.
    if (!CheckWindowAccess(this))
        return;
    // Each activation starts over: entries from an earlier attempt are wiped and only the current
    // password is open, which makes that check the first step.
    for (int i = 0; i < 3; ++i) {
        txtFields[i].clear();
        SetBoxEnabled(i, i == 0);
    }
    fraButtons.show();
    fraBoxes.hide();
    KeepFormOnScreen(this);
}

void frmPasswordChange::cmdLevel_Click(int Index)
{
    // Lower levels need a Master password first. Since removing the Master empties every lower
    // slot too, this window leaves no lower password standing without one.
    if (Index != 0 && gPasswords[0].isEmpty()) {
        MsgBox(QStringLiteral("You must create a Master password\r\nbefore creating any lower level passwords."),
               vbExclamation, ProductName());
        return;
    }
    m_level = Index;
    fraButtons.hide();
    fraBoxes.show();
    txtFields[0].setFocus();
}

void frmPasswordChange::cmdClose_Click()
{
    Unload();
}

bool frmPasswordChange::eventFilter(QObject* watched, QEvent* e)
{
    // Only key presses: the boxes are gone by the time their own destruction
    // sends its events.
    const int index = e->type() == QEvent::KeyPress ? txtFields.IndexOf(watched) : -1;
    if (index >= 0) {
        auto* key = static_cast<QKeyEvent*>(e);
        short ascii = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            ascii = 13;
        else if (key->key() == Qt::Key_Escape)
            ascii = 27;
        // A handled key is swallowed here, so the box and the form's own key handling do not see
        // it as well. Other keys go on to the base class.
        if (ascii) {
            txtFields_KeyPress(index, ascii);
            return true;
        }
    }
    return Form::eventFilter(watched, e);
}

void frmPasswordChange::txtFields_KeyPress(int Index, short& KeyAscii)
{
    if (KeyAscii == 27) {
        KeyAscii = 0;
        Unload();
        return;
    }
    // Everything below belongs to Enter; the box it was pressed in decides the step.
    if (KeyAscii != 13)
        return;
    KeyAscii = 0;
    if (Index == 0) {
        const QString typed = txtFields[0].text();
        // A level with no password yet is passed by leaving the box empty; anything typed there
        // counts as wrong. CheckPassword is asked only when a password is stored.
        const bool matches = gPasswords[m_level].isEmpty() ? typed.isEmpty() : CheckPassword(m_level, typed);
        if (!matches) {
            Hide();
            MsgBox(QStringLiteral("Invalid Password"), vbExclamation, QStringLiteral("Invalid"));
            Unload();
            return;
        }
    }
    // Closing the finished box before opening the next keeps the steps in order: there is no way
    // back to the current password once it has been accepted.
    if (Index < 2) {
        SetBoxEnabled(Index, false);
        SetBoxEnabled(Index + 1, true);
        txtFields[Index + 1].setFocus();
        return;
    }
    // Only the third box gets here, with the current password already accepted and both new
    // entries filled in.
    const QString next = txtFields[1].text();
    if (next != txtFields[2].text()) {
        Hide();
        MsgBox(QStringLiteral("No changes were made"), vbExclamation, ProductName());
        Unload();
        return;
    }
    // An empty new password means removal, and it is confirmed because lower levels go with it.
    // Any answer but Yes closes the window with nothing written.
    if (next.isEmpty() &&
        MsgBox(QStringLiteral("You are removing the 'Level ") + QString::number(m_level) +
                   QStringLiteral("' password.\r\nThis will also remove all lower level passwords.\r\nAre you sure?"),
               vbYesNo | vbQuestion, QStringLiteral("Removing password")) != vbYes) {
        Unload();
        return;
    }
    // An empty storedForm is the signal for removal, so MakeStoredPassword is called only for a
    // password that has characters.
    ApplyPasswordChange({m_level, next.isEmpty() ? QString() : MakeStoredPassword(next)});
    Hide();
    MsgBox(QStringLiteral("Password was successfully ") +
               (next.isEmpty() ? QStringLiteral("removed") : QStringLiteral("changed")) + QStringLiteral("."),
           vbInformation, QStringLiteral("Change Password"));
    Unload();
}
