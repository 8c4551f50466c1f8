/*
 * Leads from the appointment book into two dialogs: the details go through the sheet that holds
 * the appointment, while the setup dialog is shown modally and its flags are copied into a plain
 * struct that outlives the form.
 */
#include "appointments/book/AppDetailsLink.h"

#include "appointments/controls/CoolSheet.h"
#include "appointments/setup/frmAppSetup.h"

void OpenAppDetails(CoolSheet& sheet, long AppID)
{
    sheet.AppProperties(AppID);
}

AppSetupChanges OpenAppSetup()
{
    frmAppSetup& f = FormInstance<frmAppSetup>();
    f.Show(vbModal);
    // Read before the unload: the flags go with the dialog.
    const AppSetupChanges changes{.bTimeSlotsChanged = f.bTimeSlotsChanged,
                                  .bAppearanceChanged = f.bAppearanceChanged,
                                  .bSlotTypesChanged = f.bSlotTypesChanged,
                                  .bColumnsChanged = f.bColumnsChanged,
                                  .bTemplatesChanged = f.bTemplatesChanged};
    UnloadForm<frmAppSetup>();
    return changes;
}
