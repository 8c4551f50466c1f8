#pragma once
// What the reconciliation window's diskette road takes from drive A:. Drive
// A: may be a folder the office keeps, where Submit leaves the claim files
// beside the ministry's answers; one answer is read per Start, the first in
// name order not read before, so that every answer there is reached in turn.
#include <QDateTime>
#include <QString>
#include <QStringList>

struct DiskAnswer {
    QString name;            // the file to read; empty when no answer lies there
    bool readBefore = false; // every answer there was read before: name is the first of them
    QDateTime readOn;        // then when it was read
    bool readerTells = false;// then whether its reader says so itself (its records were applied)
    QStringList contents;    // what lies in the folder, in name order (folders end in "/")
};

// Looks through folder (ending in "/"): the files whose names the ministry's
// readers recognise, in name order without regard to case; the claim files
// and any other entry are passed over.
DiskAnswer PickDiskAnswer(const QString& folder);

// After the reader went through the file at path: records it under
// kMinistryFileFromDisk unless it already counts as read before (its records
// applied under its reader's kind, or the file itself recorded here).
void RecordDiskAnswerRead(const QString& path);
