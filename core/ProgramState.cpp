/*
 * Gives the program-wide variables their storage and starting values.
 */
#include "core/ProgramState.h"

bool gEmrLaunchReady = false;
bool gHL7On = false;
long gExecOptions = 128;
QString gStatusText;
QString gDecimalSeparator = QStringLiteral(".");

bool gTcpFlags[2] = {false, false};
long gLastActiveForm = 0;
