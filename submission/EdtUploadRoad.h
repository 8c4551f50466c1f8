#pragma once
// One EDT session that sends waiting files to the ministry's host and records
// each file right after it went out, so a session broken off later keeps
// what was sent. The claim submission window and the validation window run
// it with their own files, records and messages.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class EdtPanel;
class QWidget;

struct EdtUploadRoad {
    QString doctorID;
    // One file to send without recording it; empty: every waiting file.
    QString fileName;
    // The validation request goes through the host's validation menu.
    bool validation = false;
    QString folder;  // with a trailing separator
    EdtPanel* panel = nullptr;
    QWidget* mainPanel = nullptr;
    // Runs before the session form is loaded (a provider check may raise).
    std::function<void()> beforeSession;
    // The files waiting, asked once the provider is logged on.
    std::function<QStringList()> waitingFiles;
    // Where a waiting file lies, with a trailing separator; unset: folder.
    std::function<QString(const QString& file)> folderOf;
    // Records one file sent.
    std::function<void(const QString& file)> recordSent;
    // Runs once the main panel is back.
    std::function<void()> afterSession;
    bool showResult = true;
    QString errorContext;
};

struct EdtUploadOutcome {
    long tried = 0;
    long sent = 0;
    bool noFailure = false;
    bool loggedOut = false;
    bool failed = false;  // an unexpected failure, reported
    bool refused = false; // another session held the line: nothing was done
    QString reason;
};

// The result message of a road: the text, and whether it is the plain
// success (otherwise the exclamation and the log question).
struct EdtResultText {
    QString text;
    bool success = false;
};
EdtResultText EdtUploadResultText(const EdtUploadOutcome& outcome);

// Refused, with the busy message, while another modem session holds the line.
EdtUploadOutcome RunEdtUploadRoad(const EdtUploadRoad& road);

// The distinct non-empty file names of the statement's first column, in its order.
QStringList DistinctFileNames(const QString& sql, const QVariantList& values);
