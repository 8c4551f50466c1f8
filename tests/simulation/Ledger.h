#pragma once
// What the office did, kept by the simulation apart from the program's
// tables: the claims it saved as it typed and saw them, the re-submissions it
// asked for, the changes it made to stored lines, every claim file that went
// out (read back from the file's bytes) and the highest numbers the database
// ever held. The invariants compare the tables with this.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <vector>

// One HET record of a claim file.
struct FileLine {
    QString code;
    qint64 feeCents = 0;
    int count = 0;
    QDate date;
    QString diag;
};
// One HEH record with its HER and HET records.
struct FileClaim {
    QString acct;        // as the file writes it: eight digits
    QString health, version, payProg;
    QDate dob;
    bool reciprocal = false;  // an HER record follows its HEH
    std::vector<FileLine> lines;
};
// One batch of a claim file: HEB, its claims, HEE.
struct FileBatch {
    QByteArray bytes;    // its lines as they stand in the file
    QString group, provider, specialty;
    QDate created;
    int sequence = 0;    // a doctor's batches of one file count 1, 2, ... (a split file)
    std::vector<FileClaim> claims;
};
// The batches of a claim file's bytes; a malformed file gives a problem.
struct ClaimFileRead {
    std::vector<FileBatch> batches;
    QString problem;
};
// A file as a preparation writes it numbers each doctor's batches 1, 2, ...;
// a copy sent again keeps the headers of the batches it kept (prepared false).
ClaimFileRead ReadClaimFileBytes(const QByteArray& bytes, bool prepared = true);

// A claim file as a preparation left it in the program folder.
struct PreparedFile {
    int step = 0;
    QString name;
    QByteArray bytes;
    std::vector<FileBatch> batches;
    QStringList batchIDs;          // the batch of each, in file order, as recorded then
    std::set<size_t> gone;         // batches reversed since
};
// One copy of a claim file that went to the ministry (drive A:).
struct Sending {
    int step = 0;
    QString name;
    QByteArray bytes;
    std::vector<FileBatch> batches;
    QStringList batchIDs;          // of each batch, as the preparation of the file recorded them
    bool answered = false;         // the ministry's remittance advice was made from it
    bool errorReported = false;    // an error report was made from it
    std::set<std::pair<QString, int>> refused;  // (account, line) its error report refused
    std::set<QString> advised;     // accounts its remittance advice answered (read whole)
    QString problem;               // why its bytes are no claim file, if they are not
};

// A service line as the office saw it when it saved (the five cells).
struct OfficeLine {
    QString code, diag, count, fee, date;
};

// The highest numbers the database held.
struct Marks {
    long patient = 0, claim = 0, invoice = 0;
};

// A backup the office made, each in a folder of its own.
struct BackupMade {
    int step = 0;
    QString folder;
    Marks marks;  // as they stood when it was made
};

// A line of a remittance advice the simulation made.
struct AnswerLine {
    QString acct, health, code;
    QDate date;
    qint64 submittedCents = 0, paidCents = 0;
    QString expl;
};

struct Ledger {
    // The accounts of the copies that wait for the ministry's advice.
    std::set<QString> awaitingAdvice() const
    {
        std::set<QString> accounts;
        for (const Sending& s : sendings)
            if (!s.answered)
                for (const FileBatch& b : s.batches)
                    for (const FileClaim& c : b.claims)
                        accounts.insert(c.acct);
        return accounts;
    }

    std::vector<PreparedFile> files;              // every preparation's file, in order
    std::map<QString, size_t> latest;             // file name -> the latest of files under it
    std::map<QString, QString> fileOfBatch;       // BatchID -> file name
    std::vector<Sending> sendings;
    std::vector<BackupMade> backups;
    // Account -> the steps at which the office asked for its re-submission.
    std::map<QString, std::vector<int>> resubmissions;
    // (ClaimID, ItemID) -> the stored fee of a sent or paid line, in cents.
    std::map<std::pair<long, long>, qint64> sentFees;
    // Lines the current step changed by the office's own hand: (ClaimID, ItemID).
    std::set<std::pair<long, long>> changedByOffice;
    // Claims whose lines the current step renumbered or wrote anew.
    std::set<long> rewritten;
    // Claims whose premium lines the current step priced again, a line above them changed.
    std::set<long> repriced;
    Marks marks;
    std::map<QString, Marks> backupMarks;         // by backup file
    // Accounts a repair named as having lost service lines, for the office to enter again.
    std::set<QString> linesLostTold;
    std::set<long> patientsSeen, claimsSeen, invoicesSeen;
    // BatchID -> the step whose preparation gave it (a restore forgets those after its backup).
    std::map<QString, int> batchesGiven;
    int answers = 0;                              // remittance advice files made
};
