/*
 * Lays out a small tools window and forwards its buttons to work done elsewhere: two inspections
 * run on the claim window's own instance, a fixed test request goes to the health-card writer, and
 * the fee repair recalculates fees and then reloads the claim lists. Access is checked on
 * activation. The fee repair is the one handler here that catches exceptions, and no handler keeps
 * state between clicks.
 */
#include "admin/frmDiagnosticTools.h"

#include "admin/FeeRepair.h"
#include "claims/entry/ClaimListsReload.h"
#include "claims/entry/frmClaim.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/modLogin.h"
#include "platform/Dialogs.h"
#include "submission/modHCV.h"

frmDiagnosticTools::frmDiagnosticTools(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmDiagnosticTools"));
    SetBorderStyle(vbFixedSingle);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    SetClientSize(2535, 2700);
    DrawTitleBand(this, QStringLiteral("Tools"));
    QFont bold = lblHeading.font();
    bold.setBold(true);
    lblHeading.setFont(bold);
    lblHeading.setAlignment(Qt::AlignCenter);
    MoveTwips(&lblHeading, 0, 480, 2535, 255);
    MoveTwips(&cmdB, 240, 840, 615, 375);
    MoveTwips(&cmdC, 960, 840, 615, 375);
    MoveTwips(&Command3, 240, 1320, 2055, 375);
    MoveTwips(&cmdModFix, 240, 1800, 2055, 375);
    MoveTwips(&cmdClose, 240, 2280, 2055, 375);
    // An auto-default button in a Qt dialog can be pressed by Enter; without it, Enter does not
    // start a tool by accident.
    for (QPushButton* b : {&cmdB, &cmdC, &Command3, &cmdModFix, &cmdClose})
        b->setAutoDefault(false);
    cmdModFix.setObjectName(QStringLiteral("cmdModFix"));
    Command3.setObjectName(QStringLiteral("Command3"));
    SetCancelButton(&cmdClose);
    connect(&cmdB, &QPushButton::clicked, this, &frmDiagnosticTools::cmdB_Click);
    connect(&cmdC, &QPushButton::clicked, this, &frmDiagnosticTools::cmdC_Click);
    connect(&Command3, &QPushButton::clicked, this, &frmDiagnosticTools::Command3_Click);
    connect(&cmdModFix, &QPushButton::clicked, this, &frmDiagnosticTools::cmdModFix_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmDiagnosticTools::cmdClose_Click);
}

// The last digit satisfies the Luhn check: doubling every other digit from the first and adding up
// gives 9+8+5+6+1+4+6+2+2 = 43, and 7 brings it to 50.
QString frmDiagnosticTools::TestHealthNumber()
{
    return QStringLiteral("9876543217");
}

void frmDiagnosticTools::Form_Activate()
{
    CheckWindowAccess(this);
}

void frmDiagnosticTools::cmdB_Click()
{
    // The claim window is loaded for its inspections without being shown.
    FormInstance<frmClaim>().cmdInspectB_Click();
}

void frmDiagnosticTools::cmdC_Click()
{
    FormInstance<frmClaim>().cmdInspect_Click();
}

void frmDiagnosticTools::Command3_Click()
{
    WriteHCVRequest(TestHealthNumber(), QStringLiteral("VC"), false);
}

void frmDiagnosticTools::cmdModFix_Click()
{
    try {
        // Scoped to the try block, so the wait cursor is gone before an error report or the
        // closing box opens.
        WaitCursor wait;
        RecalcClaimFees();
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("Mod Fix"));
        // A failed repair leaves here, so neither the reload nor "Done" follows it.
        return;
    }
    ReloadClaimLists();
    MsgBox(QStringLiteral("Done"), vbOKOnly, QString());
}

void frmDiagnosticTools::cmdClose_Click()
{
    Unload();
}
