#pragma once
// A made-up remittance advice for one submitted batch, on an emptied
// diskette, for showing reconciliation without the ministry: every claim and
// line of the batch paid, about one line in ten in part with a code, then
// messages of made-up words.
//
// The whole file is built in memory first; a missing batch or an amount the
// six-digit fields cannot hold stops before the diskette is touched.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct DemoRemittance {
    QString fileName;
    QByteArray bytes;       // records of 79 characters, each ended by CR LF
    QString refusal;        // why no file can be made; empty when it can
};

// Reads the batch, its claims and items from the main database.
DemoRemittance BuildDemoRemittance(const QString& batchID);

// Drive A: as the demonstration disk finds it. Only a disk that holds
// nothing but plain files of the ministry's names is emptied: drive A: may be
// whatever single removable disk the desktop mounted, and erasing it must
// never take anything else.
struct DemoDisk {
    QString folder;      // with a trailing "/"; empty when no disk is in
    QString looked;      // with no disk: where the program looked
    QStringList files;   // the ministry's files at its top level, to be erased
    QStringList others;  // everything else there: folders, hidden files, other names
};
DemoDisk ExamineDemoDisk();
// The question before the disk is touched, naming its folder and its files.
QString DemoDiskQuestion(const DemoDisk& disk);

// The submission window's "R": finds the disk, refuses one holding anything
// else, asks, then erases the files the question named, writes the file and
// says "Done".
void CreateDemoRADisk(const QString& batchID);
