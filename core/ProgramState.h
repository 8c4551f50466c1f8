#pragma once
// The program-wide switches and texts that start-up and the main window set
// and the windows of every subsystem read.
#include <QString>

// The sibling records program left its launch command (gEmrLaunchCommand).
extern bool gEmrLaunchReady;
// The HL7 interface runs: its writers write, its timer completes claims.
extern bool gHL7On;
// Execute options of every action statement: the engine's fail-on-error.
extern long gExecOptions;
// The main window's status line as start-up made it, with what has started since.
extern QString gStatusText;
// "," or ".": the decimal separator of the user's currency format.
extern QString gDecimalSeparator;

// Health-card flags read at the main window's load: element 1 switches
// validation through the local service on (Options/TCP1); element 0
// (Options/TCP0) is kept only.
extern bool gTcpFlags[2];

// The main working window activated last: 1 claim entry, 2 the patient
// window, 3 the appointment book; each sets it at the end of its activation.
extern long gLastActiveForm;
