#pragma once
#include <QString>

// The program folder, always ending in "/": CORVANTILE_HOME when set (tests
// give each case its own), otherwise the folder of the executable.
QString ProgramFolder();

// Lets pending window events run, as long loops do between units of work.
void DoEvents();
