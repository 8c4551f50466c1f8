/*
 * Looks the main window up anew on each call, by form name.
 */
#include "core/MainWindowLink.h"

#include "core/controls/Form.h"

MainWindowLink* LoadedMainWindow()
{
    return dynamic_cast<MainWindowLink*>(FindLoadedForm(QStringLiteral("frmCMain")));
}
