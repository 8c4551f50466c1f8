#include "appointments/book/AppDetailsLink.h"

// The details and setup dialogs are linked in where they are built.
void OpenAppDetails(CoolSheet&, long) {}

AppSetupChanges OpenAppSetup()
{
    return {};
}
