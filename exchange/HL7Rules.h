#pragma once
// The rules of the HL7 interface that need no database, file or socket: the
// texts of an outbound message and its file name, the units of the service's
// byte stream, and the decisions the completion of the service's claims makes.
#include "claims/entry/FeeCalc.h"
#include "platform/Currency.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// --- outbound messages -------------------------------------------------------------------------

// The message's own time stamp, "yyyymmdd000000.0000-hh:mm".
QString HL7MessageTimeStamp(const QDateTime& when);

// The control identifier: the identifier's decimal text followed by the
// caller's time text, of which the characters 1 to 9 and 26 onward each give
// their Windows-1252 code in upper-case hexadecimal without a leading zero;
// at most 49 characters.
QString MakeHL7ControlID(const QString& patientID, const QString& timeText);

// The outside identifier of a patient when Options/HL7AlphaPat is on: the
// text between the first "[->" and the first "<-]" after it in HL7PatID, else
// the number followed by "KX".
QString OutsidePatientID(const QString& hl7PatID, const QString& patientID);

// Identifiers of the form "777" + number travel as that number: the next at
// most eight characters, blanks trimmed, read as a whole number.
double Apply777Rule(double patientID);

// The decimal text of a patient identifier, without a leading blank.
QString PatientIDText(double patientID);

struct HL7MessageParts {
    QString timeStamp;      // HL7MessageTimeStamp
    QString messageType;    // "BAR"
    QString controlID;      // MakeHL7ControlID
    QString facilityNum;    // the patient's
    QString patientID;      // the outside identifier or the number
    QString patientText;    // the caller's fields, each ended by "!"
    QString eventText;
    QString orderText;
    QString extraText;
};
// Header, event, patient, order and extra segments joined by "@", ended by
// "$"; values are written as they are.
QString HL7MessageText(const HL7MessageParts& parts);

// "CVHL7OUTBOUND" + "yyyymmdd" + "hhmmss" + ".txt".
QString HL7OutboundFileName(const QDateTime& when);

// --- the service's stream ----------------------------------------------------------------------

// What one arrival of bytes on a connection is, taken whole as the service
// writes it: one byte 254 (a keep-alive, answered by one byte 255), one byte
// 255 (an answer), a notice ended by "$" and one more character; anything
// else (two keep-alives at once, a notice without its last character) closes
// the connection.
enum class HL7Arrival {
    KeepAlive,
    Answer,
    Notice,
    Close,
};
HL7Arrival ClassifyHL7Arrival(const QByteArray& arrival);

// --- completion of the service's claims --------------------------------------------------------

// The text with every blank removed.
QString RemoveSpaces(const QString& text);

struct ClaimBatchDecision {
    QString batchID;                  // "000000000000", "Direct" or "thirdparty"
    std::optional<QString> payProg;   // the claim type, when one was decided
};
// The batch and claim type of a claim the service left pending, by its
// pay-program text and the settings ACHCP and ACDirect ("[empty]" stands for
// an empty text); a later rule overrides an earlier one.
ClaimBatchDecision DecideClaimBatch(const QString& payProg, const QString& achcp, const QString& acdirect);

// The claims a run may reopen: those still open to completion, pending
// submission or billed directly or to a third party by this interface (its
// bare words, not claim entry's padded ones), and no split companion.
bool MayReopenHL7Claim(long claimID, const QString& batchID);

// Whether PPList names the claim type: the type occurs in the list; an empty
// type occurs in any list that is not empty.
bool PayProgInList(const QString& payProg, const QString& ppList);

// The fee a completed claim's item gets by its code's last letter: "A" the
// general fee or, when that is 0, the schedule's second fee (whoever the
// provider is); "B" the assistant fee; "C" the anaesthesia fee or, when 0, the
// non-anaesthesia fee; any other letter, or no schedule row, 0.
Currency CompletionFee(QChar suffix, const std::optional<FeeRow>& row);

// The patient column a completion may fill on its claim; false for any other.
bool IsClaimPatientColumn(const QString& column);
