#pragma once
// The link to the label-printing program, and the backup label printer that
// labels go to when the program cannot be reached or is switched off.
//
// A caller prints a label through the program with OpenLabelFile (program
// folder + template name); when that returns true, one SetLabelText per
// object of the template, then PrintLabels with the number of copies. When
// OpenLabelFile returns false, or the setting Options/SkipDymoSoftware is
// "1", it calls SelectBackupLabelPrinter and, when that returns true, draws
// the label on the current printer, ends that document and makes
// LabelPreviousPrinter current again (RestorePreviousLabelPrinter).
#include <QString>

extern QString LabelProgramFolder;    // install folder of the label program, ending in a separator
extern bool LabelProgramIsNewer;      // the newer program was found
extern QString LabelProgramExe;       // "DYMOLBL.EXE" or "LWPRINT.EXE"
extern QString LabelDdeApp;           // "DYMO" or "EZLABEL"
extern bool LabelProgramStarted;      // the link started the program and closes it after printing
extern QString LabelBackupPrinter;    // device name of the backup label printer
extern QString LabelPreviousPrinter;  // the current printer before SelectBackupLabelPrinter

// Longest wait for the program to report ready after a command; a command
// that is still not finished by then counts as failed.
constexpr int LabelReadyTimeoutMs = 15000;
// Longest wait for a program the link started to answer.
constexpr int LabelStartTimeoutMs = 3000;

// Finds, starts and links to the label program; tells the user when it
// cannot be reached (the next command then fails).
void ConnectLabelProgram();
// Waits until the program reports ready; false on an error of the link or
// when the time limit passes.
bool WaitLabelProgramReady();
// Connects and opens the template (".LWT" in place of the last four
// characters for the newer program); true when the program opened it.
bool OpenLabelFile(const QString& fileName);
// Sets one object's text on the open template; failures are ignored.
void SetLabelText(const QString& objectName, const QString& text);
// Prints count copies, each followed by a wait for ready, then closes the
// program when the link started it. A failure stops at that copy.
void PrintLabels(long count);
// Ends the program and the link when the link started the program.
void CloseLabelProgram();

// Makes the backup label printer current, asking for it when none is known
// or the stored one is no longer installed. False when the user cancelled the
// choice: then the current printer is unchanged and the caller prints nothing.
bool SelectBackupLabelPrinter();
// Makes LabelPreviousPrinter current again (compared without regard to case).
void RestorePreviousLabelPrinter();

// The machine keys where the label program records its install folder, in the order they are read.
struct LabelProgramKey {
    const char* key;
    bool newer;
};
extern const LabelProgramKey LabelProgramKeys[4];
