#pragma once
// The HL7 interface with the outside HL7 service beside the program.
//
// While it runs (gHL7On), every save of a patient and every change of an
// appointment writes one message file into "HL7Outbound" under the program
// folder; the service connects to the program's listener (HL7ServiceLink);
// and the main window's HL7 timer completes the claims the service wrote
// into the database, telling it "STOP!!!" before and "GO!!!" after, then
// prints their queued invoices and their specimen bag labels.
//
// Apart from WriteHL7Message, which reports its failure, every step of the
// interface skips what fails and goes on.
#include "exchange/AppointmentHL7.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class MainTimers;

// The listening port as the setting HL7/Port holds it ("13666" when empty).
extern QString gListenPort;
// The number of items at the previous run of the completion.
extern long gLastItemCount;

// --- the interface ------------------------------------------------------------------------------

// Starts the interface, each step on its own: the status text, gHL7On, the
// completion timer of the main window, and the listener reopened on
// 127.0.0.1 at HL7/Port (1 to 65535). A port that is taken or not a port is
// told once, with the reason; the outbound messages are written regardless.
void StartHL7();

// One write to the newest connection of the service still open ("STOP!!!",
// "GO!!!"); nothing when none is open.
void SendToHL7Service(const QString& text);

// --- outbound messages -------------------------------------------------------------------------

// Writes one message file for the patient. patientID may be changed by the
// "777" rule; timeText is the caller's "yyyymmdd000000.0000-hh:mm:ss" on the
// way in (used for the control identifier) and the message's time stamp on the
// way out. The file takes the first second from now that no message of this
// run has taken and no file holds, is written under a name the service skips
// and then renamed, user-only. patientID 0 (an appointment booked by name
// only) has no patients row and writes 0. A failure shows the error dialog with
// "Failed to Create a HL7 Message" and leaves no file.
void WriteHL7Message(double& patientID, const QString& messageType, const QString& patientText,
                     const QString& eventText, const QString& extraText, QString& timeText,
                     const QString& orderText);

// The message of a saved patient, from the General page's twenty boxes
// (box i is column i of patients). Nothing while the interface is off.
void WritePatientHL7(double patientID, const QStringList& boxes);

// The message of an appointment built by BuildAppointmentHL7; nothing for no
// message or while the interface is off.
void WriteAppointmentHL7(const std::optional<AppointmentHL7>& message);
// The two messages of a change (the old appointment "Deleted", then the new
// one), two seconds apart (PauseSeconds) since file names count whole seconds;
// either may be missing.
void WriteAppointmentHL7Pair(const std::optional<AppointmentHL7>& before,
                             const std::optional<AppointmentHL7>& after);

// --- completion of the service's claims --------------------------------------------------------

// The main window's HL7 timer tick. Skips while a run is going on (a tick
// during its pauses) and while the service process runs; completes the claims
// with ACFlag False only when the number of items has changed since the last
// run, and otherwise runs only the bag-label pass (Options/AutoBag).
void CompleteHl7Claims();

// Whether the computer runs a process of that image; "." is this computer,
// the only one it can see.
bool IsProcessRunning(const QString& computer, const QString& imageName);

// The steps of one claim, each ending silently on a database failure.
void SetClaimBatchAndPayProg(const QString& claimID, const QString& payProg);
void SetClaimRefDocBySalutation(const QString& claimID, const QString& refDoc);
// Runs the lines of "ClaimSQL.txt" in the database folder, up to the first
// blank one, each as one statement with " and ClaimID = " and the claim bound;
// a line that fails or holds a second statement is skipped.
void RunClaimSql(const QString& claimID);
// column is one of the claim's patient copies (HealthNum, VersionCode, Sex,
// Province, DOB, FName, LName); any other is ignored.
void FillClaimFieldIfEmpty(const QString& claimID, const QString& column, const QVariant& value);
void ZeroNullItemStatus(const QString& claimID);
void RecalcItemFees(const QString& claimID);
void MarkClaimPaid(const QString& claimID);
void SpreadPlacerAndOrderIDs(const QString& claimID);

// --- invoices and bag labels -------------------------------------------------------------------

// Queues a claim's invoice in the first free slot of settings section "AIP",
// unless a slot holds it already.
void QueueAutoInvoice(const QString& claimID);
// Prints every queued claim whose items all have a placer identifier: a
// receipt when the paid total (each amount rounded to a whole dollar) reaches
// the billed one, else an invoice; each claim once. A claim still without a
// placer stays queued, and the kept slots move to the front of the queue.
void PrintQueuedInvoices();
// Whether the code is one of the bag-label codes SC1, SC2, ... before the first empty.
bool IsBagLabelCode(const QString& code);
// One bag-label pass over the service's items: a bag-label code goes
// "waiting" the first time and prints one label for its placer the next; the
// order's items are "done" once the label has printed (a failed print stays
// "waiting"); other coded items go "done" at once.
void PrintHL7BagLabels();

// The printers the queue and the bag pass use: claim entry's invoice and the
// patient window's bag label in record mode. Tests install their own; {}
// restores these.
struct HL7Printers {
    std::function<void(long claimID, long invType)> invoice;
    std::function<bool(const QDate& date, const QString& patient, const QString& doctor, const QString& placer)>
        bagLabel;
};
void SetHL7Printers(HL7Printers printers);

// Closes the listener and every connection, forgets the names taken and the
// item count (a test's fresh start, the program's end).
void ResetHL7Interface();
