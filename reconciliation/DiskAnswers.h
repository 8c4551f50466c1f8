#pragma once
// What the reconciliation window's diskette road takes from drive A:. Drive
// A: may be a folder the office keeps, where Submit leaves the claim files
// beside the ministry's answers; one answer is read per Start, the first in
// name order neither read before nor refused by its reader (or found
// unreadable) as it is now, so that every answer there is reached in turn,
// past a damaged one.
#include <QDateTime>
#include <QString>
#include <QStringList>

struct DiskAnswer {
    QString name;            // the file to read; empty when no answer lies there
    // The answers before name that their readers refused, unchanged since
    // (passed over at this Start), and when the first of them was refused.
    QStringList passedOver;
    QStringList passedOverUnreadable;  // those of them that could not be read
    QDateTime passedOverOn;
    // Every answer there was read before or refused: name is the first of them.
    bool readBefore = false;
    bool refused = false;    // then whether its reader refused it rather than read it through
    bool unreadable = false; // then whether it could not be read at all
    bool anyRefused = false; // then whether its reader refused any of them
    QDateTime readOn;        // then when it was read (or refused)
    bool readerTells = false;// then whether its reader says so itself (its records were applied)
    QStringList contents;    // what lies in the folder, in name order (folders end in "/")
    // The ministry's rejections of whole claim files lying there, which no
    // reader takes, in name order; those of them the office was not told of
    // at a Start before.
    QStringList rejects;
    QStringList rejectsNew;
};

// Looks through folder (ending in "/"): the files whose names the ministry's
// readers recognise, in name order without regard to case; the claim files
// and any other entry are passed over.
DiskAnswer PickDiskAnswer(const QString& folder);

// After the reader went through the file at path, which was size bytes long
// when it opened it: records it under kMinistryFileFromDisk unless it
// already counts as read before (its records applied under its reader's
// kind, or the file itself recorded here). A file whose size changed since
// is recorded neither way here: the next Start reads it again.
void RecordDiskAnswerRead(const QString& path, qint64 size);
// After the reader refused the file (a check stopped the reading): records
// it under kMinistryFileRefusedOnDisk, so that the next Start passes over it
// while it stays as it is.
void RecordDiskAnswerRefused(const QString& path, qint64 size);
// After the office was told of them: records the files of folder named in
// rejectsNew under kMinistryFileNamedOnDisk, so that the next Start names
// them again only with the files read before.
void RecordDiskRejectsNamed(const QString& folder, const QStringList& rejectsNew);
// After the file at path could not be read (it would not open, or the
// device failed): records it under kMinistryFileUnreadableOnDisk by its name
// and size, so that the next Start passes over it while it cannot be read.
void RecordDiskAnswerUnreadable(const QString& path);
