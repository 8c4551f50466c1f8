/*
 * Prints the claims created on a chosen date, through the shared report printer. Loading fills the
 * boxes with today's date and the provider last used; the date box then tidies its text while keys
 * are pressed and when it loses the focus. Print tests the date, remembers the provider text in
 * gLastDoctorPTC and hands ListClaims the arguments that PrintArguments builds from the boxes.
 * Close hides the window, so its contents survive until it is shown again.
 */
#include "claims/history/frmPrintTodayClaims.h"

#include "claims/history/ProviderCondition.h"
#include "core/Conversions.h"
#include "core/WindowLook.h"
#include "core/controls/DesignFont.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

namespace {
constexpr int kWidth = 4695, kHeight = 3255;
}  // namespace

frmPrintTodayClaims::frmPrintTodayClaims(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmPrintTodayClaims"));
    SetBorderStyle(vbFixedSingle);
    // No control box and no minimise or maximise button.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    DrawTitleBand(this, QStringLiteral("Today's Claims"));
    SetClientSize(kWidth, kHeight);

    const QFont bold = DesignFont(QStringLiteral("Tahoma"), 8.25, true);
    for (QLabel* label : {&lblDate, &Label2}) {
        label->setFont(bold);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    lblDate.setObjectName(QStringLiteral("lblDate"));
    Label2.setObjectName(QStringLiteral("Label2"));
    MoveTwips(lblDate, 960, 885, 735, 255);
    txtDate.Move(1800, 840, 2295, 285);
    // The buddy makes the label's Alt shortcut move the focus, here Alt+A from "D&ate". It has to
    // be the inner text box, the part that takes typing.
    lblDate.setBuddy(txtDate.textBox());
    MoveTwips(Label2, 960, 1245, 735, 255);
    txtDoctor.Move(1800, 1200, 2295, 285);
    txtDoctor.SetHasPullDown(true);
    Label2.setBuddy(txtDoctor.textBox());
    chkClaimSubtotals.setObjectName(QStringLiteral("chkClaimSubtotals"));
    chkClaimSubtotals.setFont(bold);
    MoveTwips(chkClaimSubtotals, 1800, 1680, 2295, 255);
    cmdPrint.setObjectName(QStringLiteral("cmdPrint"));
    cmdClose.setObjectName(QStringLiteral("cmdClose"));
    for (QPushButton* button : {&cmdPrint, &cmdClose})
        button->setAutoDefault(false);
    MoveTwips(cmdPrint, 1890, 2670, 1125, 345);
    MoveTwips(cmdClose, 3090, 2670, 1125, 345);
    SetCancelButton(&cmdClose);

    connect(&txtDate, &CoolBox::KeyPress, this, &frmPrintTodayClaims::txtDate_KeyPress);
    connect(&txtDate, &CoolBox::LostFocus, this, &frmPrintTodayClaims::txtDate_LostFocus);
    connect(&txtDoctor, &CoolBox::PullDown, this, &frmPrintTodayClaims::txtDoctor_PullDown);
    connect(&cmdPrint, &QPushButton::clicked, this, &frmPrintTodayClaims::cmdPrint_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmPrintTodayClaims::cmdClose_Click);
}

void frmPrintTodayClaims::Form_Load()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    txtDate.SetText(FormatShortDate(QVariant(Today())));
    // This window remembers its provider apart from the general gLastDoctor, which serves only as
    // a start value. Once Print has stored a provider text here, a later change of gLastDoctor no
    // longer affects it.
    if (gLastDoctorPTC.isEmpty())
        gLastDoctorPTC = gLastDoctor;
    txtDoctor.SetText(gLastDoctorPTC);
}

void frmPrintTodayClaims::Form_Activate()
{
    // Keeping the window on the screen is the window's own activation.
    if (!CheckWindowAccess(this))
        return;
    if (cmdPrint.isVisible())
        cmdPrint.setFocus();
}

void frmPrintTodayClaims::Form_MouseDown(short Button, short, float, float)
{
    if (Button == vbLeftButton)
        BeginCaptionDrag();
}

void frmPrintTodayClaims::txtDate_KeyPress(short& KeyAscii)
{
    // A KeyAscii of 0 after the call means the key was dealt with, and the returned text replaces
    // the box's. Otherwise the text is ignored and the box types the key itself.
    const QString text = HandleDateKey(txtDate.Text(), KeyAscii);
    if (KeyAscii == 0)
        txtDate.SetText(text);
}

void frmPrintTodayClaims::txtDate_LostFocus()
{
    // Tidied on leaving the box, so a date typed in a short form is already rewritten when Print
    // reads it.
    txtDate.SetText(FixDateText(txtDate.Text()));
}

void frmPrintTodayClaims::txtDoctor_PullDown()
{
    PickProviders(*this, txtDoctor);
}

ListPrintArguments frmPrintTodayClaims::PrintArguments() const
{
    const QString date = txtDate.Text();
    ListPrintArguments a;
    // The provider condition is appended with nothing in between, so ProviderListCondition has to
    // bring its own leading " And" or be empty. The date is quoted because it is text from the box
    // set inside a literal.
    a.where = QStringLiteral("C.DateCreated=DateValue('") + QuoteSql(date) + QStringLiteral("')") +
              ProviderListCondition(txtDoctor.Text());
    // The names alone would not keep a claim's items together when two claims share a name.
    // ClaimID and ItemID after them do, which a subtotal per claim depends on.
    a.orderBy = QStringLiteral("Order By C.LName,C.FName,C.ClaimID,I.ItemID");
    // A text that is no date becomes an invalid QDate, which formats as an empty string, so the
    // title would end after "On ". cmdPrint_Click tests the date first and keeps that from being
    // printed.
    a.title = QStringLiteral("Claims Entered On ") +
              QLocale().toString(ToDate(QVariant(date)).value_or(QDate()), QLocale::LongFormat);
    a.mode = 1;
    a.claimSubtotals = chkClaimSubtotals.isChecked();
    return a;
}

void frmPrintTodayClaims::cmdPrint_Click()
{
    if (!IsDate(txtDate.Text())) {
        MsgBox(QStringLiteral("Invalid Date"), vbExclamation, QStringLiteral("Error"));
        return;
    }
    // Stored only after the date has passed, so a refused attempt does not change the remembered
    // provider.
    gLastDoctorPTC = txtDoctor.Text();
    ListClaims(PrintArguments());
}

void frmPrintTodayClaims::cmdClose_Click()
{
    Hide();
}
