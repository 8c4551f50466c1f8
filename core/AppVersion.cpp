/*
 * Supplies the product name and version from string literals fixed here.
 */
#include "core/AppVersion.h"

QString ProductName() { return QStringLiteral("Corvantile"); }
QString ProductVersion() { return QStringLiteral("3.1.4"); }
