#pragma once
// Document merge: one patient's data into a word-processor document through
// "#keyword#" placeholders, printed on a chosen printer. The keyword file
// "DBKeywords.txt" in the database folder maps each keyword to a column of the
// program's own database (kind "A") or of the sibling records database ("P").
//
// Calling order: OpenMergeDocument; when it returns true, MergeAndPrintDocument,
// then CloseMergeDocument. The document on disk never changes.
#include "platform/wordproc/WordProcessor.h"

#include <QString>
#include <memory>

// One merge at a time.
extern std::shared_ptr<WordApplication> MergeApp;
extern bool MergeAppWasRunning;
extern std::shared_ptr<WordDocument> MergeDoc;

// True when the document is open in the word processor (hidden, or the one
// already running).
bool OpenMergeDocument(const QString& path);
// Shows the "Started" box, fills every placeholder, removes what is left
// between two "#", prints and quits a word processor started for the merge.
// On the program's PDF printer the letter becomes a PDF file of its folder
// (without an office suite the merged document is kept there instead).
// Failures are reported with the details "Failed to Print".
void MergeAndPrintDocument(double patientNumber, const QString& printerName);
// The main window's status line and the caption of the "please wait" window
// while the office suite makes the PDF file.
inline constexpr char kMakingLetterPdf[] = "Making the PDF file of the letter...";
// Closes the merged document without saving; quiet when the word processor has gone.
void CloseMergeDocument();
// True when an instance of the automation class is running.
bool IsObjectRunning(const QString& className);

// ---- Parts of the merge, for its tests ------------------------------------

// One line of the keyword file taken apart. kind is "A", "P" or empty; a
// comment or a line without "<->" gives an empty keyword.
struct MergeKeyword {
    QString keyword;
    QString kind;
    QString table;
    QString column;
};
MergeKeyword ParseMergeKeywordLine(const QString& line);

// "DBKeywords.txt" in the database folder (the setting General/dbPath).
QString MergeKeywordFilePath();
// What the missing keyword file's message adds: what the file is for and
// where the user's guide explains it.
inline constexpr char kKeywordFileHelp[] =
    "DBKeywords.txt tells the letters which patient data goes into their #KEYWORD# places. The user's guide (F1) "
    "shows how to write it: \"Letters\" on the page \"Printing, backup, sharing the database, settings\".";

// The value of a kind "A" source: the first column of the patient's first row
// in the program's own database, as text. Empty for no row, Null, or a table
// or column that is not a plain name of an existing table and column.
QString MergeMainDbValue(const QString& table, const QString& column, double patientNumber);
// The value of a kind "P" source: every matching row's value (code columns
// looked up in their code table), joined by ", ". Empty without a connection
// or for names that are not plain identifiers.
QString MergeSiblingValue(const QString& table, const QString& column, double patientNumber);
