/*
 * Lays out the EDT setup window in code, fills it from edtparams and writes it back. The
 * constructor builds the boxes, Form_Load fills the drop-down lists, and Form_Activate rereads the
 * stored values on activation, the general rows first and then those of the provider in txtDoctor.
 * Saving goes the other way: each part deletes its rows and inserts new ones in a transaction of
 * its own. The two halves share m_secrets, which carries password values that could not be opened
 * from load to save, m_loading, which marks changes made by a load, and bChanged with
 * sLoadedDoctor, which decide whether a provider switch asks to save.
 */
#include "submission/frmEDTSetup.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/WriteTransaction.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "submission/EdtGeneralRows.h"
#include "submission/EdtSecrets.h"
#include "submission/ModemCheck.h"
#include "submission/modEDTPasswords.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScreen>

namespace {

// In twips, like the positions below: the tab strip ends at 120 + 7560 = 7680 across and the
// bottom buttons at 5220 + 375 = 5595 down, so both fit inside.
constexpr int kClientWidth = 7800, kClientHeight = 5760;
const QString kSection = QStringLiteral("EDT");

// Masked boxes show asterisks whatever the desktop's style draws.
class AsteriskStyle final : public QProxyStyle {
public:
    // Qt takes the returned number as the character code to draw for each hidden character; other
    // hints keep the answer of the base style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One row per box of txtFields, looked up by box number, so the rows must keep the order of the
// Field enum. The & in a caption becomes a keyboard shortcut that leads to the box, because the
// constructor makes the box the caption's buddy.
struct FieldLayout {
    const char* caption;
    int top;    // on the connection tab, twips
    int width;
    int maxLength;
};

// By box number; the upload mailbox sits on the GONet tab.
constexpr FieldLayout kFields[frmEDTSetup::kFieldCount] = {
    {"My &Modem's Port", 240, 1200, 1},
    {"Phone &Number To Dial", 1365, 3600, 0},
    {"GONet &Address", 3210, 2400, 0},
    {"Upload Claim &Files To", 3435, 2400, 0},
    {"DataPac NUI &UserID", 2460, 2400, 0},
    {"DataPac NUI &Password", 2835, 2400, 0},
    {"Connection S&ettings", 615, 1800, 0},
    {"Cancel &If Not Connected In", 990, 600, 0},
};

// The dial-up numbers are the office's settings; an entry whose number is
// not set is not offered.
struct PhoneEntry {
    const char* key;
    const char* label;
};
// The key is read from the EDT section of the settings and the label is appended to the number
// found. The two Ottawa entries share a label and can be told apart in the list by their numbers.
constexpr PhoneEntry kPhones[] = {
    {"DirectDialNumber", "[Direct to MOH]"},
    {"DataPacTorontoNumber", "[DataPac Toronto]"},
    {"DataPacOttawaNumber1", "[DataPac Ottawa]"},
    {"DataPacOttawaNumber2", "[DataPac Ottawa]"},
};

// A Null column reads as an empty text, so callers need no separate test for it.
QString Text(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// The label runs from 45 to 300 twips below top, which keeps it within the height of the 315-twip
// box placed at the same top. The parent owns the label.
QLabel* AddCaption(const QString& text, QWidget* parent, int left, int top, int width = 2160)
{
    auto* label = new QLabel(text, parent);
    MoveTwips(label, left, top + 45, width, 255);
    return label;
}

QFrame* Line(QWidget* parent, int left, int top, int width)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    MoveTwips(line, left, top, width, 30);
    return line;
}

// The callers delete the row of the same name first and call this inside a transaction. Their
// options contain dbFailOnError, so a failed insert raises an error and the caller never reaches
// its Commit.
void Insert(const QString& name, const QString& value, long options)
{
    gMainDb->Execute(QStringLiteral("Insert Into edtparams (ParamName, ParamValue) Values (?, ?)"), {name, value},
                     options);
}

}  // namespace

QString frmEDTSetup::OtherWorkstationNote()
{
    return QStringLiteral("(saved on another workstation)");
}

// Order matters here: pages and frames come first because the boxes are created inside them, and
// the signals are connected last so that setting initial values, such as checking the manual
// option, runs no handler.
frmEDTSetup::frmEDTSetup(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmEDTSetup"));
    SetBorderStyle(vbBSNone);
    DrawTitleBand(this, QStringLiteral("EDT Setup"));
    SetClientSize(kClientWidth, kClientHeight);

    // One for the program's life: a widget does not own its style, and the
    // boxes may outlive anything the window would delete first.
    static AsteriskStyle* const asterisks = new AsteriskStyle;

    tabEDTSetup.Move(120, 600, 7560, 4500);
    // The loop number is also the Tab value and the index in fra. One frame per page lets
    // tabEDTSetup_Click enable or disable a page's controls in one call.
    for (int tab = 0; tab < 2; ++tab) {
        QWidget* page = tabEDTSetup.AddTab(tab == tabGONet ? QStringLiteral("&GONet") : QStringLiteral("C&onnection"));
        auto* frame = fra.Add(tab, new QFrame(page));
        frame->setObjectName(QStringLiteral("fra"));
        MoveTwips(frame, 0, 0, 7500, 4080);
    }
    QFrame& gonet = fra[tabGONet];
    QFrame& connection = fra[tabConnection];

    // --- GONet -----------------------------------------------------------------------------
    txtDoctor = new CoolBox(&gonet, QStringLiteral("txtDoctor"));
    txtDoctor->Move(2160, 240, 1200, 315);
    txtDoctor->SetMaxLength(8);
    txtDoctor->SetHasDropDown(true);
    txtDoctor->SetHasPullDown(true);
    txtDoctor->SetWidthDropdown(2400);
    AddCaption(QStringLiteral("Select &Doctor"), &gonet, 120, 240)->setBuddy(txtDoctor->textBox());
    const char* credentials[] = {"GONet &UserID", "GONet &Password"};
    // Creates pwUserID and pwPassword, at 615 and 990 twips. The third box of the array,
    // pwNewPassword, is added further down because it belongs inside fraPW.
    for (int i = 0; i < 2; ++i) {
        auto* box = txtPassword.Add(i, new CoolBox(&gonet, QStringLiteral("txtPassword")));
        box->Move(2160, 615 + 375 * i, 2400, 315);
        AddCaption(QString::fromLatin1(credentials[i]), &gonet, 120, 615 + 375 * i)->setBuddy(box->textBox());
    }

    fraPW = new QGroupBox(QStringLiteral("Change your EDT Password: (Leave BLANK unless you want to change)"), &gonet);
    fraPW->setObjectName(QStringLiteral("fraPW"));
    MoveTwips(fraPW, 120, 1440, 7200, 1860);
    const char* modes[] = {"Manual", "Every Login", "Once Per"};
    for (int i = 0; i < 3; ++i) {
        // Sharing fraPW as parent makes the buttons exclusive. Their index is the Mode value,
        // which is also the digit stored in the MODE row, so reordering the captions would change
        // the meaning of saved rows.
        auto* option = optPW.Add(i, new QRadioButton(QString::fromLatin1(modes[i]), fraPW));
        option->setObjectName(QStringLiteral("optPW"));
        // The last one ends short of the days box beside it.
        MoveTwips(option, 240 + 1560 * i, 330, i < 2 ? 1320 : 1140, 315);
    }
    optPW[modeManual].setChecked(true);
    txtPWPer = new CoolBox(fraPW, QStringLiteral("txtPWPer"));
    txtPWPer->Move(4560, 330, 600, 315);
    lblDays = AddCaption(QStringLiteral("Days"), fraPW, 5220, 330, 600);
    lblNewPassword = AddCaption(QStringLiteral("&Change password to:"), fraPW, 240, 780, 2100);
    auto* newPassword = txtPassword.Add(pwNewPassword, new CoolBox(fraPW, QStringLiteral("txtPassword")));
    newPassword->Move(2400, 780, 2400, 315);
    lblNewPassword->setBuddy(newPassword->textBox());

    lblReminderBack = new QLabel(fraPW);
    lblReminderBack->setObjectName(QStringLiteral("lblReminderBack"));
    MoveTwips(lblReminderBack, 240, 1260, 6720, 435);
    lblReminder = AddCaption(QStringLiteral("Change Pass &Reminder"), fraPW, 300, 1290, 2160);
    lblEvery = AddCaption(QStringLiteral("Every"), fraPW, 2520, 1290, 600);
    txtReminder = new CoolBox(fraPW, QStringLiteral("txtReminder"));
    txtReminder->Move(3120, 1290, 600, 315);
    txtReminder->SetMaxLength(3);
    lblReminder->setBuddy(txtReminder->textBox());
    lblReminderDays = AddCaption(QStringLiteral("days"), fraPW, 3780, 1290, 600);

    // --- connection, and the mailbox on the GONet tab -----------------------------------
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldLayout& f = kFields[i];
        QWidget* page = i == fldMailbox ? static_cast<QWidget*>(&gonet) : static_cast<QWidget*>(&connection);
        // Boxes line up at 2160 on the GONet tab and at 2400 on the connection tab. The caption
        // width follows from this: on the connection tab it starts at 120 and is 2400 - 180 = 2220
        // wide, ending 60 twips before the box.
        const int left = i == fldMailbox ? 2160 : 2400;
        auto* box = txtFields.Add(i, new CoolBox(page, QStringLiteral("txtFields")));
        box->Move(left, f.top, f.width, 315);
        box->SetMaxLength(f.maxLength);
        AddCaption(QString::fromLatin1(f.caption), page, 120, f.top, left - 180)->setBuddy(box->textBox());
    }
    AddCaption(QStringLiteral("seconds"), &connection, 3060, kFields[fldSeconds].top, 900);
    for (int listed : {int(fldPort), int(fldLineSettings), int(fldPhone)}) {
        txtFields[listed].SetHasDropDown(true);
        txtFields[listed].SetHasPullDown(true);
    }
    txtFields[fldPort].SetWidthDropdown(600);
    cmdCheck.setParent(&connection);
    cmdCheck.setObjectName(QStringLiteral("cmdCheck"));
    MoveTwips(&cmdCheck, 3720, 240, 900, 315);
    Line(&connection, 120, 1860, 7200);
    lblNui = AddCaption(QStringLiteral("Bell DataPac (NUI) Users Only (If you don't have Datapac, leave BLANK)"),
                     &connection, 120, 1935, 7200);
    Line(&connection, 120, 2310, 7200);

    // The password echo mode is what hides the text; the style only chooses the character drawn in
    // its place.
    for (CoolBox* masked : {&txtPassword[pwPassword], &txtPassword[pwNewPassword], &txtFields[fldNuiPassword]}) {
        masked->textBox()->setEchoMode(QLineEdit::Password);
        masked->textBox()->setStyle(asterisks);
    }
    // ShowSecret, StoredSecret and SecretEdited use these pointers without a null check, so they
    // must be set before the first load or edit.
    m_secrets[secretPassword].box = &txtPassword[pwPassword];
    m_secrets[secretNewPassword].box = &txtPassword[pwNewPassword];
    m_secrets[secretNui].box = &txtFields[fldNuiPassword];

    QPushButton* buttons[] = {&cmdSave, &cmdCancel, &cmdCheck};
    const char* names[] = {"cmdSave", "cmdCancel", "cmdCheck"};
    // With autoDefault off, a dialog does not pick one of these as the button that Enter presses.
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setObjectName(QString::fromLatin1(names[i]));
        buttons[i]->setAutoDefault(false);
    }
    MoveTwips(&cmdSave, 5280, 5220, 1140, 375);
    MoveTwips(&cmdCancel, 6540, 5220, 1140, 375);
    SetCancelButton(&cmdCancel);

    connect(&tabEDTSetup, &TabStrip::Click, this, &frmEDTSetup::tabEDTSetup_Click);
    // A change of mode toggles two buttons, the old one off and the new one on; only the one
    // switched on is passed to optPW_Click.
    for (int i = 0; i < 3; ++i)
        connect(&optPW[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optPW_Click(i);
        });
    connect(txtDoctor, &CoolBox::KeyPress, this, &frmEDTSetup::txtDoctor_KeyPress);
    connect(txtDoctor, &CoolBox::Change, this, &frmEDTSetup::txtDoctor_Change);
    txtPassword.Connect(&CoolBox::Change, this, &frmEDTSetup::txtPassword_Change);
    // This box belongs to the general settings, so editing it drops its kept value but does not
    // set bChanged, which concerns the provider's boxes.
    connect(&txtFields[fldNuiPassword], &CoolBox::Change, this, [this] { SecretEdited(secretNui); });
    txtFields.Connect(&CoolBox::GotFocus, this, &frmEDTSetup::txtFields_GotFocus);
    txtFields.Connect(&CoolBox::KeyDown, this, &frmEDTSetup::txtFields_KeyDown);
    connect(&cmdSave, &QPushButton::clicked, this, &frmEDTSetup::cmdSave_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmEDTSetup::cmdCancel_Click);
    connect(&cmdCheck, &QPushButton::clicked, this, &frmEDTSetup::cmdCheck_Click);
    tabEDTSetup_Click(tabConnection);
}

frmEDTSetup::~frmEDTSetup() = default;

// --- loading -------------------------------------------------------------------------------

void frmEDTSetup::Form_Load()
{
    // Centres the window on the primary screen. The size is converted because Width and Height are
    // in twips, and primaryScreen returns null when there is no screen, in which case the window
    // is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Move((PixelsToTwips(screen->geometry().width()) - Width()) / 2,
             (PixelsToTwips(screen->geometry().height()) - Height()) / 2);
    SetWidgetBackColor(*lblReminderBack, gFieldColor);
    // The argument replaces both markers, so port 3 is listed as "3 - COM 3". The box is limited
    // to one character, which fits the single-digit ports offered.
    for (int port = 1; port <= 9; ++port)
        txtFields[fldPort].AddItem(QStringLiteral("%1 - COM %1").arg(port));
    txtFields[fldLineSettings].AddItem(QStringLiteral("57600,n,8,1"));
    txtFields[fldLineSettings].AddItem(QStringLiteral("9600,n,8,1"));
    for (const PhoneEntry& phone : kPhones) {
        const QString number = GetSetting(AppName(), kSection, QString::fromLatin1(phone.key), QString()).trimmed();
        if (!number.isEmpty())
            txtFields[fldPhone].AddItem(number + QLatin1Char(' ') + QString::fromLatin1(phone.label));
    }
    LoadDoctors();
}

// The whole recordset is read into lists before the box is cleared, so a database error leaves the
// old list standing. IDs are padded to eight characters to align the names: "ab1" is listed as
// "AB1", five spaces, then " - " and the name. With no providers the box becomes empty.
void frmEDTSetup::LoadDoctors()
{
    try {
        QStringList entries, ids;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DoctorID, FName, LName From doctors Order By DoctorID"),
                                         dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString id = Text(rs->Fields(0));
            ids << id;
            entries << id.toUpper().leftJustified(8, QLatin1Char(' ')) + QStringLiteral(" - ") + Text(rs->Fields(1)) +
                           QLatin1Char(' ') + Text(rs->Fields(2));
        }
        rs->Close();
        txtDoctor->Clear();
        for (const QString& entry : entries)
            txtDoctor->AddItem(entry);
        txtDoctor->SetText(ids.value(0));
    } catch (const AppError& e) {
        ReportError(e);
    }
}

// The general rows load first because the port decides the opening tab: with a port set the window
// opens on GONet, otherwise on the connection tab. The tab must be switched before FocusField,
// which refuses a box on a page that is hidden or disabled. Both loads overwrite edits not yet
// saved.
void frmEDTSetup::Form_Activate()
{
    LoadGeneral();
    LoadDoctorPasswords();
    if (!txtFields[fldPort].Text().isEmpty()) {
        tabEDTSetup.SetTab(tabGONet);
        FocusField(txtPassword[pwNewPassword]);
    } else {
        tabEDTSetup.SetTab(tabConnection);
        FocusField(txtFields[fldPort]);
    }
}

void frmEDTSetup::LoadGeneral()
{
    // While this is set, SecretEdited ignores changes, so filling a box is not mistaken for the
    // user editing it.
    m_loading = true;
    try {
        const EdtGeneralRows rows = ReadEdtGeneralRows();
        for (int field = 0; field < kFieldCount; ++field) {
            // A field beyond the rows read is emptied, so its box does not go on showing a value
            // from an earlier load.
            const QString value = field < rows.count ? rows.values[size_t(field)] : QString();
            if (field == fldNuiPassword)
                ShowSecret(secretNui, value);
            else
                txtFields[field].SetText(value);
        }
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Load General"));
    }
    // The interval comes from gEDTPasswordReminderDays, not from the rows just read, so it is
    // shown even when reading them failed.
    txtReminder->SetText(QString::number(gEDTPasswordReminderDays));
    m_loading = false;
}

// Shows the rows of the provider in txtDoctor; an empty ID clears the three boxes. A provider
// without a MODE row is shown as manual.
void frmEDTSetup::LoadDoctorPasswords()
{
    m_loading = true;
    try {
        const QString id = txtDoctor->Text().trimmed();
        if (id.isEmpty()) {
            txtPassword[pwUserID].SetText(QString());
            ShowSecret(secretPassword, QString());
            ShowSecret(secretNewPassword, QString());
        } else {
            auto mode = gMainDb->OpenRecordset(QStringLiteral("Select ParamValue From edtparams Where ParamName = ?"),
                                               {QStringLiteral("MODE") + id}, dao::dbOpenSnapshot);
            if (mode->EOF_()) {
                SelectMode(modeManual);
            } else {
                const QString value = Text(mode->Fields(0));
                // The mode is the first character of the value. An empty value or a non-digit
                // gives -1 and, like any digit above 2, raises an error instead of indexing optPW
                // out of range.
                const int chosen = value.isEmpty() ? -1 : value.front().digitValue();
                if (chosen < modeManual || chosen > modeOncePer)
                    RaiseError(340, QStringLiteral("Unknown password-change mode \"%1\".").arg(value),
                               QStringLiteral("frmEDTSetup"));
                // The mode must be selected before the password boxes are filled: optPW_Click
                // empties the new-password box for the two automatic modes and would otherwise
                // wipe the value loaded from row 3.
                SelectMode(chosen);
                // This mode is stored as "2,date,days"; section 2 is the text after the second
                // comma, so a value ending in ",30" puts 30 in the box.
                if (chosen == modeOncePer)
                    txtPWPer->SetText(value.section(QLatin1Char(','), 2));
            }
            mode->Close();

            // The provider's rows are its ID and one digit: user id, password, new password.
            QStringList values;
            // The query narrows by length only: for the ID "AB12" it returns every five-character
            // name. The loop then keeps those that begin with the ID and end in a digit, and the
            // name order puts user id, password and new password at positions 0, 1 and 2.
            auto rs = gMainDb->OpenRecordset(
                QStringLiteral("Select ParamName, ParamValue From edtparams Where Len(ParamName) = ? "
                               "Order By ParamName"),
                QVariantList{int(id.size()) + 1}, dao::dbOpenSnapshot);
            for (; !rs->EOF_() && values.size() < 3; rs->MoveNext()) {
                const QString name = Text(rs->Fields(0));
                // Taking the last character needs no check for an empty name, since the query
                // returns names one longer than a non-empty ID.
                if (name.left(id.size()).compare(id, Qt::CaseInsensitive) == 0 && name.back().isDigit())
                    values << Text(rs->Fields(1));
            }
            rs->Close();
            // value() gives an empty text for a missing position, so a provider with fewer than
            // three rows gets empty boxes.
            txtPassword[pwUserID].SetText(values.value(0));
            ShowSecret(secretPassword, values.value(1));
            ShowSecret(secretNewPassword, values.value(2));
        }
        // These come last: txtPassword_Change sets bChanged even during a load, so resetting it
        // earlier could leave freshly loaded values marked as edited.
        sLoadedDoctor = id;
        bChanged = false;
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Load Doctor Passwords"));
    }
    m_loading = false;
}

// A readable value goes into the box and leaves kept empty. An unreadable one is held in kept
// exactly as stored, and the note is set as placeholder, which Qt draws only while the box is
// empty. Both callers set m_loading around this.
void frmEDTSetup::ShowSecret(SecretBox which, const QString& stored)
{
    Secret& secret = m_secrets[which];
    const EdtSecrets::Opened opened = EdtSecrets::Open(stored);
    secret.box->SetText(opened.password);
    secret.kept = opened.readable ? QString() : stored;
    secret.box->textBox()->setPlaceholderText(opened.readable ? QString() : OtherWorkstationNote());
}

QString frmEDTSetup::StoredSecret(SecretBox which) const
{
    const Secret& secret = m_secrets[which];
    // The kept text is already sealed, so it is returned as it is; sealing the box instead would
    // replace the stored password with an empty one.
    if (!secret.kept.isEmpty())
        return secret.kept;
    return EdtSecrets::Seal(secret.box->Text());
}

// The first edit by the user gives up the stored value for good. Typing something and deleting it
// again therefore saves an empty password, not the old one.
void frmEDTSetup::SecretEdited(SecretBox which)
{
    if (m_loading)
        return;
    m_secrets[which].kept.clear();
    m_secrets[which].box->textBox()->setPlaceholderText(QString());
}

// --- entry aids -----------------------------------------------------------------------------

void frmEDTSetup::SelectMode(int mode)
{
    // Checking a button that is already checked emits no toggled signal, so the handler is called
    // directly. This is the case on a first load in manual mode, as the constructor has checked
    // that button.
    if (optPW[mode].isChecked())
        optPW_Click(mode);
    else
        optPW[mode].setChecked(true);
}

int frmEDTSetup::PasswordMode() const
{
    for (int i = modeManual; i <= modeOncePer; ++i)
        if (optPW[i].isChecked())
            return i;
    return modeManual;
}

// Brings the group into line with the mode. A typed new password and the reminder apply to manual
// mode only, so other modes empty or disable them; the days box is open only for modeOncePer.
void frmEDTSetup::optPW_Click(int Index)
{
    const bool manual = Index == modeManual;
    if (!manual)
        txtPassword[pwNewPassword].SetText(QString());
    txtPassword[pwNewPassword].SetEnabled(manual);
    lblNewPassword->setEnabled(manual);
    for (QWidget* w : {static_cast<QWidget*>(lblReminder), static_cast<QWidget*>(lblEvery),
                       static_cast<QWidget*>(lblReminderDays), static_cast<QWidget*>(lblReminderBack)})
        w->setEnabled(manual);
    txtReminder->SetEnabled(manual);
    txtPWPer->SetEnabled(Index == modeOncePer);
}

// Reads the current tab itself and ignores its argument. Disabling the other page's frame also
// makes FocusField refuse the boxes on it.
void frmEDTSetup::tabEDTSetup_Click(short)
{
    const int tab = tabEDTSetup.Tab();
    fra[tabGONet].setEnabled(tab == tabGONet);
    fra[tabConnection].setEnabled(tab == tabConnection);
}

void frmEDTSetup::FocusField(CoolBox& box)
{
    // isEnabledTo looks at the containers between the box and the form, so a box that is itself
    // enabled is still refused when its frame or group is disabled.
    if (box.isVisible() && box.Enabled() && box.isEnabledTo(this))
        box.SetFocus();
}

// Suggests a usual value when an empty box is entered; a box with text is left alone. The
// suggestion is ordinary text from then on and is saved like a typed one.
void frmEDTSetup::txtFields_GotFocus(int Index)
{
    CoolBox& box = txtFields[Index];
    if (!box.Text().isEmpty())
        return;
    switch (Index) {
    case fldMailbox:
        box.SetText(QStringLiteral("mohclaim"));
        break;
    case fldLineSettings:
        box.SetText(QStringLiteral("57600,n,8,1"));
        break;
    case fldSeconds:
        box.SetText(QStringLiteral("45"));
        break;
    case fldGONetAddress:
        // The address is suggested only when a DataPac user id or password is present; without
        // either the box stays blank.
        if (!txtFields[fldNuiUserID].Text().isEmpty() || !txtFields[fldNuiPassword].Text().isEmpty())
            box.SetText(GetSetting(AppName(), kSection, QStringLiteral("GONetAddress"), QString()).trimmed());
        break;
    default:
        break;
    }
}

void frmEDTSetup::txtFields_KeyDown(int Index, short& KeyCode, short&)
{
    if (KeyCode != vbKeyDown && KeyCode != vbKeyUp)
        return;
    // The connection fields in their order on the tab.
    static constexpr int kOrder[] = {fldPort, fldLineSettings, fldPhone, fldNuiUserID, fldNuiPassword,
                                     fldGONetAddress};
    // Moves by place in kOrder, not by box number: Down in fldPort goes to fldLineSettings
    // although fldPhone is the next number. Boxes not listed, such as fldSeconds, are ignored, and
    // the ends do not wrap round.
    const auto* at = std::find(std::begin(kOrder), std::end(kOrder), Index);
    if (at == std::end(kOrder))
        return;
    if (KeyCode == vbKeyDown && at + 1 != std::end(kOrder))
        FocusField(txtFields[*(at + 1)]);
    else if (KeyCode == vbKeyUp && at != std::begin(kOrder))
        FocusField(txtFields[*(at - 1)]);
}

void frmEDTSetup::txtDoctor_KeyPress(short& KeyAscii)
{
    // Changes the typed character through the reference: "b" is 98, and 98 - 97 + 65 = 66 is "B".
    // Other characters pass unchanged.
    if (KeyAscii >= 'a' && KeyAscii <= 'z')
        KeyAscii = short(KeyAscii - 'a' + 'A');
}

void frmEDTSetup::txtDoctor_Change()
{
    // The edits are saved under sLoadedDoctor because txtDoctor already holds the new ID.
    // Answering No discards them, as the load that follows overwrites the boxes.
    if (bChanged &&
        MsgBox(QStringLiteral("Save the changes for ") + sLoadedDoctor + QLatin1Char('?'), vbYesNo | vbQuestion,
               QStringLiteral("Save")) == vbYes)
        SaveDoctorPasswords(sLoadedDoctor);
    LoadDoctorPasswords();
}

void frmEDTSetup::txtPassword_Change(int Index)
{
    bChanged = true;
    if (Index == pwPassword)
        SecretEdited(secretPassword);
    else if (Index == pwNewPassword)
        SecretEdited(secretNewPassword);
}

// --- saving ----------------------------------------------------------------------------------

bool frmEDTSetup::CheckSeconds()
{
    const QString seconds = txtFields[fldSeconds].Text();
    QString message;
    if (!seconds.isEmpty() && IsAllDigits(seconds)) {
        // Both limits are allowed: 30 and 120 pass, 29 and 121 do not. A row of digits too long
        // for the type leaves fits false and gets the range message too. An empty box is accepted.
        bool fits = false;
        const qlonglong value = seconds.toLongLong(&fits);
        if (!fits || value < 30 || value > 120)
            message = QStringLiteral("Number of seconds must be between 30-120.\r\n");
    } else if (!seconds.isEmpty()) {
        message = QStringLiteral("Invalid number for number of seconds.\r\n");
    }
    if (message.isEmpty())
        return true;
    MsgBox(message, vbExclamation, QStringLiteral("Error"));
    return false;
}

// The two parts are separate transactions, so when the provider's part fails the general settings
// stay saved.
void frmEDTSetup::cmdSave_Click()
{
    if (!CheckSeconds())
        return;
    // A failed part is reported and stops here: the user must not be told it was saved.
    if (!SaveGeneral())
        return;
    if (!SaveDoctorPasswords(txtDoctor->Text().trimmed()))
        return;
    cmdCancel.setFocus();
    MsgBox(QStringLiteral("Successfully saved."), vbInformation, QStringLiteral("Done"));
}

bool frmEDTSetup::SaveGeneral()
{
    const long options = gExecOptions | dao::dbFailOnError;
    try {
        // Worked out before the transaction opens, so nothing has been deleted yet if sealing
        // fails.
        const QString nuiPassword = StoredSecret(secretNui);
        WriteTransaction trans(*gMainDb);
        // General rows have one-character names, while a provider's rows are an ID plus a digit
        // and so at least two long; this delete cannot touch them. The loop then writes rows "1"
        // for fldPort to "8" for fldSeconds.
        gMainDb->Execute(QStringLiteral("Delete From edtparams Where Len(ParamName) = 1"), options);
        for (int field = 0; field < kFieldCount; ++field)
            Insert(QString::number(field + 1), field == fldNuiPassword ? nuiPassword : txtFields[field].Text(), options);
        trans.Commit();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Save General"));
        return false;
    }
    // Reached only after the commit, so a failed save keeps the old interval. Text that is not a
    // number counts as 0, and halves round to the even number: 2.5 becomes 2.
    bool number = false;
    const double days = txtReminder->Text().trimmed().toDouble(&number);
    gEDTPasswordReminderDays = number ? long(RoundHalfEven(days)) : 0;
    return true;
}

// Writes the boxes to the given ID and to each provider with the same user id, in one transaction,
// so they change together. An empty ID has nothing to save and counts as success, which lets
// cmdSave_Click finish.
bool frmEDTSetup::SaveDoctorPasswords(const QString& doctorId)
{
    if (doctorId.isEmpty())
        return true;
    const long options = gExecOptions | dao::dbFailOnError;
    try {
        const QString userId = txtPassword[pwUserID].Text();
        const QString password = StoredSecret(secretPassword);
        const QString newPassword = StoredSecret(secretNewPassword);
        const int mode = PasswordMode();
        QString modeValue = QString::number(mode);
        // The value becomes "2,", today's date and the days, the form LoadDoctorPasswords takes
        // apart. Each save in this mode renews the date, and days that are not a number become 30
        // in the box as well.
        if (mode == modeOncePer) {
            if (!IsAllDigits(txtPWPer->Text()))
                txtPWPer->SetText(QStringLiteral("30"));
            modeValue = QStringLiteral("2,") + Today().toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char(',') +
                        txtPWPer->Text();
        }

        WriteTransaction trans(*gMainDb);
        const QString deleteRow = QStringLiteral("Delete From edtparams Where ParamName = ?");
        gMainDb->Execute(deleteRow, {QStringLiteral("MODE") + doctorId}, options);
        Insert(QStringLiteral("MODE") + doctorId, modeValue, options);
        // The user id row is in the table before the providers sharing that id are looked up. The
        // MODE row above is written for this provider alone.
        gMainDb->Execute(deleteRow, {doctorId + QLatin1Char('1')}, options);
        Insert(doctorId + QLatin1Char('1'), userId, options);

        QStringList sharing = ProviderIDsOf(DoctorsWithUserID(userId));
        // Makes sure the provider being saved is in the list even if the lookup did not return it;
        // ignoring case avoids adding it twice.
        if (!sharing.contains(doctorId, Qt::CaseInsensitive))
            sharing.prepend(doctorId);
        for (const QString& id : sharing) {
            QVariantList rows;
            QStringList marks;
            // Names the ten possible rows one by one. For the ID "AB1" these are AB10 to AB19, so
            // the rows of a longer ID such as "AB12", which start at AB120, are not touched.
            for (char digit = '0'; digit <= '9'; ++digit) {
                rows << id + QLatin1Char(digit);
                marks << QStringLiteral("?");
            }
            gMainDb->Execute(QStringLiteral("Delete From edtparams Where ParamName In (") + marks.join(QLatin1Char(',')) +
                                 QLatin1Char(')'),
                             rows, options);
            Insert(id + QLatin1Char('1'), userId, options);
            Insert(id + QLatin1Char('2'), password, options);
            Insert(id + QLatin1Char('3'), newPassword, options);
        }
        trans.Commit();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Save Doctor Passwords ") + doctorId);
        return false;
    }
    // Cleared only after the commit, so after a failed save a provider switch still offers to save
    // the edits.
    bChanged = false;
    return true;
}

void frmEDTSetup::cmdCancel_Click()
{
    // The object lives on with its boxes filled; edits not saved are replaced when the next
    // activation reloads them.
    Hide();
}

void frmEDTSetup::cmdCheck_Click()
{
    // Uses what the boxes show now, so a port and its settings can be tried before they are saved.
    CheckModemPort(txtFields[fldPort].Text(), txtFields[fldLineSettings].Text());
}
