#include "appointments/book/AppDetailsLink.h"

// The details and setup dialogs are linked in where they are built.
bool OpenAppDetails(long, const QString&, const QString&)
{
    return false;
}

bool OpenAppSetup()
{
    return false;
}
