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
#include <optional>

struct DemoRemittance {
    QString fileName;
    QByteArray bytes;       // records of 79 characters, each ended by CR LF
    QString refusal;        // why no file can be made; empty when it can
};

// Reads the batch, its claims and items from the main database.
DemoRemittance BuildDemoRemittance(const QString& batchID);

// The submission window's "R": empties the diskette, writes the file and says "Done".
void CreateDemoRADisk(const QString& batchID);
