#pragma once
// The program folder, the line reader for text files, and the small file,
// folder and user helpers shared by every subsystem.
#include <QString>

// The program folder, ending in "/"; also written to General/AppPath each call.
QString GetAppPath();

// Line reader: one file at a time. OpenTextFile, then ReadNextLine until it
// returns "" (an empty line reads as "" too: new callers ask AtEndOfFile),
// then CloseTextFile. A line ends at CR or CR LF; a lone LF stays in the line.
extern short gReadFileNum;  // file number of the open file
extern long gLinesRead;     // lines returned since OpenTextFile

// True when the path names a normal (not hidden) file, now open for reading.
// A file that exists but cannot be opened raises AppError.
bool OpenTextFile(const QString& path);
QString ReadNextLine();
bool AtEndOfFile();
void CloseTextFile();

// The folder's path with "/" separators and a final "/", blanks around it
// dropped; "" stays "".
QString FolderWithSlash(QString folder);
// True when the folder exists (blanks around the path and the final "/" do not matter).
bool FolderExists(const QString& path);
// Creates one folder level; every failure, an existing folder among them, is ignored.
void MakeFolder(const QString& path);
// A path in folder (ending in "/") that names no file yet: base + extension
// (with its dot, or empty), else base + "-" + n + extension counting from
// firstNumber, so that a file kept there is never replaced.
QString FreeFilePath(const QString& folder, const QString& base, const QString& extension, int firstNumber);

// The name of the user logged on, or "".
QString GetNetworkUserName();

// Called by the patient form after saving a patient; does nothing.
void PatientChangedHook(const QString& text);
