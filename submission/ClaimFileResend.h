#pragma once
// A claim file sent again holds only the batches still recorded under its
// name, and of them only the claims still marked with them. A reversed
// batch's claims, or a re-submitted claim, are pending again and go with the
// next preparation: the old file sent whole would bill them a second time.
#include <QString>
#include <QStringList>
#include <memory>

class QByteArray;
class QFile;
namespace dao {
class Database;
}

// The private folder of a copy to send, and the copy held open and locked
// (OpenClaimFileWriting) for as long as it lasts, so that the start of
// another workstation sharing the program folder leaves it alone.
struct ResendCopy;

struct ClaimFileToSend {
    // Where the file to send lies under its own name, ending in "/": the
    // folder given, or a private one holding the copy without the batches
    // left out (it lasts as long as this value and its copies).
    QString folder;
    // One line for each batch of the file that is no longer recorded.
    QStringList leftOut;
    // One line for each claim of a batch sent that was marked with another
    // batch since (re-submitted): the copy goes without its records.
    QStringList leftOutClaims;
    // Not empty: the file must not be sent at all, and why.
    QString refusal;
    std::shared_ptr<ResendCopy> copy;
};

// Matches the batches of folder + fileName (header to trailer) with the
// batches rows of that file name by their header's date, group, provider and
// specialty, their trailer's counts and their number of lines; the batches of
// the file that no row matches are left out, their bytes and those of the
// others kept exactly, but for the records of a claim marked with another
// batch since (its trailer then counts what stays; a batch none of whose
// claims stays is left out). A file that cannot be read as batches goes as it is
// (its method reports a missing one). Refused when no batch is recorded any
// more, or when batches alike in all of that are recorded fewer times than
// the file holds them. Raises AppError 75 when the copy cannot be written.
ClaimFileToSend RecordedPartOfClaimFile(dao::Database& db, const QString& folder, const QString& fileName);

// The paragraph of the re-send's question naming the batches left out; empty
// when none is.
QString LeftOutBatchesNote(const ClaimFileToSend& sending);

// Writes the whole of bytes to an unbuffered file. After a short write the
// rest is written again, so that a failure carries the system's reason (a
// full disk) in file.errorString(); a short write tells none of its own.
bool WriteWholeClaimFile(QFile& file, const QByteArray& bytes);
