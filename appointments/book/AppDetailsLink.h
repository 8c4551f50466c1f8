#pragma once
// The book's ways into the dialogs of the appointment details and setup.
class CoolSheet;

// The details of appointment AppID of sheet; after a change the sheet
// reloads its day, or raises AppChanged when the appointment left it.
void OpenAppDetails(CoolSheet& sheet, long AppID);

// What the setup dialog changed, read from its flags once it has closed.
struct AppSetupChanges {
    bool bTimeSlotsChanged = false;
    bool bAppearanceChanged = false;
    bool bSlotTypesChanged = false;
    bool bColumnsChanged = false;
    bool bTemplatesChanged = false;
};
// Shows the setup dialog modally, takes its flags and unloads it.
AppSetupChanges OpenAppSetup();
