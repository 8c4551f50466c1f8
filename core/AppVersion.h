#pragma once
#include <QString>

// Product name and version as the program shows them.
QString ProductName();     // "Corvantile"
QString ProductVersion();  // major.minor.revision
