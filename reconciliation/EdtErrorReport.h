#pragma once
// An EDT error report as read from a ministry file (records HX1, HXH, HXR,
// HXT, HX8, HX9): the claims the ministry rejected, with their error codes
// and explanatory messages, for the error report viewer and its print.
//
// ReadErrorReport reads and checks the whole file without writing and works
// out which open service items the rejected items mark; MarkErrorReport then
// writes those marks in one transaction.
#include "platform/Currency.h"
#include "reconciliation/MinistryFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <vector>

class MinistryFileReader;
class QLabel;

// One HXT, with the claim header fields and the provider it stands under.
struct ErItem {
    QString sProvider;         // the provider label of the last HX1
    QString sAcctNum;          // as read
    QString sHealthNum;        // health (or registration) number + " " + version code, trimmed
    QString sName;             // first name + " " + last name
    QString sBirthDate;        // "yyyy/mm/dd" as converted
    QString sPayProg;
    QString sServiceCode;
    QString sDiagCode;
    QString sServiceDate;      // "yyyy/mm/dd" as converted
    Currency cFee;
    QString sExplCode;
    QString sErrors;           // the claim's codes and the item's, comma-separated
    QString sRefDoc;
    QString sFacility;
    QString sAdmitDate;        // "yyyy/mm/dd" as converted
    QString sRefLab;
    QString sLocation;
    QStringList sMessages;     // each HX8 that followed it, as code + " - " + text (any: "See Messages")

    // The 17 cells of a row of the viewer's list.
    QStringList Cells() const;
};

// A service item the reading found to mark as rejected.
struct ErMark {
    long claimID = 0;
    long itemID = 0;
    QString sErrors;           // what items.Errors receives
    QString sErrorList;        // what items.ErrorList receives: the whole list where sErrors is cut, else null
    // An item rejected before, whose codes a changed copy of a report read
    // under the same name replaces; written only when that name was applied.
    bool bReplace = false;
};

enum class ErOutcome {
    Read,            // read; not yet applied
    Marked,          // the marks were written
    Stopped,         // a check stopped the reading: no item was marked
    AlreadyApplied,  // the same records were applied before: no item was marked
    NothingToMark,   // no open item matched
};

struct EdtErrorReport {
    QString sFileName;         // upper case, without "!" marks
    QString sPrintName;        // the name as the path has it, for the paper
    bool bPrint = false;

    std::vector<QString> providers;  // every HX1's label, in file order
    std::vector<ErItem> items;
    // What is printed, in file order: an item's index, or -1 - k for the
    // heading of providers[k].
    std::vector<int> printOrder;
    QString sMessages;         // every HX8 as code + " - " + text + CR LF
    bool bEmptyRowMessage = false;  // an HX8 came before any HXT

    std::vector<ErMark> marks;
    ErOutcome outcome = ErOutcome::Read;
    long lStopLine = 0;
    // Why a damaged file marked nothing (a record cut or too long, no
    // trailer), for the office; empty for the other stops.
    QString sNotice;
    long lReplaced = 0;        // rejected items whose codes a changed copy replaced
    QDateTime dAppliedOn;
    PendingDigest digest;      // of the records read, asked for when marking
};

// The longest run of whole comma-separated codes of list that fits in
// items.Errors (22 characters).
QString FitErrorList(const QString& list);

// Reads the open file to its end, an empty line or a check that stops, into
// er (whose names and print choice the caller has set). Record checks show
// their messages here, and one "Unknown item" message at the end naming every
// rejected item its claim does not have. A file with a record of the wrong
// length or without its trailer is read whole for the viewer but marks
// nothing (sNotice says why). Nothing is written. Pending window events run
// every 16 lines and lblCount (when given) tells the progress. False when a
// check stopped the reading or refused the file. Failures (the device, the
// database) raise.
bool ReadErrorReport(MinistryFileReader& file, EdtErrorReport& er, QLabel* lblCount = nullptr);

// What ReadErrorReport first looks up, on its own for measuring: the stored
// claims and items of the accounts the file's claim headers name. The number
// of service items found.
size_t LoadErrorReportAccounts(const QString& path);

// Writes the marks of a completely read report in one transaction, and
// records the file in ministryfiles; a file whose records were applied
// before changes nothing (outcome AlreadyApplied). A report of a name applied
// before with other records (a whole copy after a damaged one) also gives its
// codes to the rejected items it names. Failures roll back and raise.
void MarkErrorReport(EdtErrorReport& er);

// Prints er on the print setup's printer when bPrint is set. A failure ends
// the job and raises.
void PrintErrorReport(const EdtErrorReport& er);
