#pragma once
// The link to the label-printing program, and the backup label printer that
// labels go to when the program cannot be reached or is switched off.
//
// A caller prints a label through the program with OpenLabelFile (program
// folder + template name); when that returns true, one SetLabelText per
// object of the template, then PrintLabels with the number of copies. When
// OpenLabelFile returns false, or SkipLabelProgram() is true, it begins a
// BackupLabelJob and, when that begins, draws the label on the current
// printer; the job's end gives the previous printer back as it was.
#include "platform/printer/PrinterDC.h"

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

// Whether labels go straight to the backup label printer: always where no
// label program can exist on this platform (then "1" is stored where nothing
// was, for the options dialog), else when the setting
// Options/SkipDymoSoftware is "1".
bool SkipLabelProgram();

// Makes the backup label printer current, asking for it (frmBackupDymo) when
// none is known or the stored one is no longer installed. False when the user
// cancelled the choice or no printer is installed: then the current printer is
// unchanged and the caller prints nothing.
bool SelectBackupLabelPrinter();
// Makes LabelPreviousPrinter current again (compared without regard to case).
void RestorePreviousLabelPrinter();

// One label drawn on the backup label printer. Begin makes that printer
// current; the end of the job, also when the label failed half-way, ends its
// document and gives the previous printer back with the orientation, font and
// print position it had, so that the office's next job is not printed in the
// label's orientation.
class BackupLabelJob {
public:
    BackupLabelJob() = default;
    ~BackupLabelJob();
    BackupLabelJob(const BackupLabelJob&) = delete;
    BackupLabelJob& operator=(const BackupLabelJob&) = delete;

    // False when no backup label printer was chosen: nothing has changed.
    // The title names the label's document ("Chart label").
    bool Begin(const QString& title = QString());

private:
    bool m_begun = false;
    int m_failuresUnderWay = 0;   // exceptions in flight when the job began
    int m_orientation = vbPRORPortrait;
    QString m_fontName;
    double m_fontSize = 0;
    bool m_fontBold = false;
    bool m_fontItalic = false;
    bool m_fontUnderline = false;
    double m_currentX = 0;
    double m_currentY = 0;
};

// Whether a begun backup label job has ended by a failure since the last
// call; clears the mark. Lets a caller tell a failure of the backup label
// printer from its other ones.
bool TakeBackupLabelFailure();

// The machine keys where the label program records its install folder, in the order they are read.
struct LabelProgramKey {
    const char* key;
    bool newer;
};
extern const LabelProgramKey LabelProgramKeys[4];
