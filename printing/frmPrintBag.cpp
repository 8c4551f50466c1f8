/*
 * Lets the user choose the provider for a specimen bag label and checks the choice before the
 * caller gets it. Form_Load puts the remembered provider in cboDoc, the key handlers keep typed
 * text out of it, and Command1_Click looks the provider up in the doctors table, remembers it and
 * puts it in BagDoc. Both buttons only hide the window, so that the caller can still read BagDoc
 * and BagFlag afterwards.
 */
#include "printing/frmPrintBag.h"

#include "core/ErrorReporting.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr short KeyEnter = 13;
constexpr short KeyPlus = 43;
constexpr short KeyMinus = 45;
// A key code for KeyDown, not a character: as a character, 46 is the full stop.
constexpr short VkDelete = 46;

}  // namespace

QString BagDoctorSetting()
{
    const QString bag = GetSetting(AppName(), QStringLiteral("General"), QStringLiteral("LastBagDoctor"));
    return bag.isEmpty() ? gLastDoctorApp : bag;
}

frmPrintBag::frmPrintBag(QWidget* parent) : Form(parent)
{
    SetCaption(QStringLiteral("Print Bag Label"));
    SetBorderStyle(vbFixedSingle);
    // No control box and no minimise or maximise button.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    SetClientSize(3330, 1545);
    QFont bold = Label1.font();
    bold.setBold(true);
    Label1.setFont(bold);
    Label1.setBuddy(cboDoc.textBox());
    MoveTwips(Label1, 180, 240, 735, 255);
    cboDoc.SetHasDropDown(true);
    cboDoc.SetHasPullDown(true);
    cboDoc.SetSelectOnFocus(false);
    cboDoc.Move(960, 195, 2100, 330);
    MoveTwips(Command1, 480, 780, 1095, 375);
    MoveTwips(Command2, 1740, 780, 1095, 375);
    connect(&cboDoc, &CoolBox::KeyPress, this, &frmPrintBag::cboDoc_KeyPress);
    connect(&cboDoc, &CoolBox::KeyDown, this, &frmPrintBag::cboDoc_KeyDown);
    connect(&Command1, &QPushButton::clicked, this, &frmPrintBag::Command1_Click);
    connect(&Command2, &QPushButton::clicked, this, &frmPrintBag::Command2_Click);
}

void frmPrintBag::Form_Load()
{
    cboDoc.SetText(BagDoctorSetting());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmPrintBag::cboDoc_KeyPress(short& KeyAscii)
{
    // Copied before KeyAscii is cleared, since the tests below still need the key.
    const short key = KeyAscii;
    // Nothing is typed into the box: the provider comes from the list or from "+" and "-".
    KeyAscii = 0;
    if (key == KeyEnter) {
        Command1_Click();
    } else if (key == KeyPlus) {
        // Stepping stops at the ends of the list: with three providers, "+" goes no further than
        // index 2. With nothing selected, index -1, it selects the first entry; in an empty list
        // the test is -1 < -1 and nothing happens.
        if (cboDoc.ListIndex() < cboDoc.ListCount() - 1)
            cboDoc.SetListIndex(cboDoc.ListIndex() + 1);
    } else if (key == KeyMinus) {
        if (cboDoc.ListIndex() > 0)
            cboDoc.SetListIndex(cboDoc.ListIndex() - 1);
    }
}

void frmPrintBag::cboDoc_KeyDown(short& KeyCode, short& Shift)
{
    // Delete produces no character, so cboDoc_KeyPress cannot hold it back and it has to be
    // stopped here.
    if (KeyCode == VkDelete)
        KeyCode = 0;
}

void frmPrintBag::Command1_Click()
{
    const QString doctor = cboDoc.Text();
    bool exists = false;
    try {
        auto rs = OpenMainRecordset(QStringLiteral("Select DoctorID From doctors Where DoctorID='") + QuoteSql(doctor)
                                             + QStringLiteral("'"),
                                         dao::dbOpenForwardOnly);
        exists = !rs->EOF_();
        rs->Close();
    } catch (const AppError& error) {
        ReportError(error, QStringLiteral("frmPrintBag.Command1_Click"));
        return;
    }
    // An unknown provider, like a failed lookup above, leaves the window open with BagDoc and the
    // remembered setting unchanged.
    if (!exists) {
        MsgBox(QStringLiteral("For Doctor selected does not exist."), vbCritical);
        return;
    }
    try {
        SaveSetting(AppName(), QStringLiteral("General"), QStringLiteral("LastBagDoctor"), doctor);
    } catch (const AppError& error) {
        // The label still prints with this provider; only the memory of the choice is lost.
        ReportError(error, QStringLiteral("frmPrintBag.Command1_Click"));
    }
    BagDoc = doctor;
    Hide();
}

void frmPrintBag::Command2_Click()
{
    // Command1_Click does not clear this flag, so one left from an earlier cancel would make a
    // later OK look like a cancel if the caller did not set it to 0 before each showing.
    BagFlag = 1;
    Hide();
}

void frmPrintBag::Form_MouseDown(short Button, short Shift, float X, float Y)
{
    if (Button == 1)
        BeginCaptionDrag();
}
