/*
 * Gives the global settings variables fixed starting values, so that nothing one case loaded or
 * changed carries over to the next in the same process. A variable added to these settings needs
 * its own line here, or its last value stays in force.
 */
#include "tests/support/SettingsMirrors.h"

#include "core/modSettings.h"

#include <algorithm>

void ResetSettingsMirrors()
{
    SetSettingsAppName();
    gDbPath.clear();
    gDbPPath.clear();
    gLastDoctor.clear();
    gLastSLI.clear();
    gLastDoctorReconcile.clear();
    gLastDoctorPTC.clear();
    gLastDoctorApp.clear();
    gSubmitMethod = gEDTPasswordReminderDays = gDiskIDCounter = 0;
    // The bounds come from the array itself, so the fill still covers it if its size changes.
    std::fill(std::begin(gOptions), std::end(gOptions), false);
    gNextIDUnder = 0;
    gInvoiceMessage.clear();
    gReferralFormMessage.clear();
    gReceiptMessage.clear();
    gPrintInvoiceMode = gPrintReceiptMode = gAddressLabelType = LabelType = 0;
    LabelCount = 1;
    std::fill(std::begin(gChartLabelOptions), std::end(gChartLabelOptions), false);
    gPrinterPort = QStringLiteral("LPT1");
    gWideOn = QStringLiteral("#14");
    gWideOff.clear();
    gBoldOn = QStringLiteral("#27#69#27#71");
    gBoldOff = QStringLiteral("#27#70#27#72");
    gTrackChanges.clear();
    gBackupPath.clear();
    gRestorePath.clear();
    gPrintSubmittedClaims = gPrintSubmitSummary = false;
    gPrintEntireRA = gPrintRejectedClaims = gPrintRAMessages = gPrintRASubtotals = false;
    // Assigning a newly built object resets all its fields at once, including fields added later.
    gAppBookSettings = AppointmentSettings();
    gPrintFontName = QStringLiteral("Arial");
    gPrintFontSize = 12;
    gPrintHeaderFontSize = 22;
    gPrintColor = 0;
    gPrintLineHeight = 1.2;
    gPrintSkipHeaderLines = 0;
    gOver70AutoCodes = QStringLiteral("0");
    gOver70Codes.clear();
    gOver70Prompt = QStringLiteral("0");
}
