#pragma once
// The ministry's answers to the overnight batch validation of health cards
// ("RESPONSE.TXT"): one line per health number with its response code,
// stored on the patient who has that number.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

class MinistryFileReader;
class QLabel;

// The validation status the patient screens show for a response code:
// 1 valid, 4 response 90 or 99, 5 any other 9x, 2 invalid.
int ResponseStatus(int code);

struct ResponseLine {
    QString sHealthNum;        // positions 1-10, as read
    QString sResponse;         // positions 13-14, as sent
    int iCode = 0;
};

enum class ResponsesOutcome {
    Stored,
    Stopped,                   // a check stopped the reading: nothing was stored
    AlreadyApplied,            // the same lines were stored before: nothing was stored
};

struct ValidationResponses {
    std::vector<ResponseLine> lines;
    QByteArray digest;
    ResponsesOutcome outcome = ResponsesOutcome::Stopped;
    long lStored = 0;
    long lUnmatched = 0;       // lines whose health number no patient has
    QDateTime dAppliedOn;
};

// Reads and checks the open file to its end or an empty line; a response
// code that is not a number, or records after an empty line, show their
// message and stop (false). A failure of the device raises.
bool ReadValidationResponses(MinistryFileReader& file, ValidationResponses& vr, QLabel* lblCount = nullptr);
// Stores every line on the first patient with its health number, in one
// transaction, and records the file; a file stored before changes nothing.
// Failures roll back and raise.
void StoreValidationResponses(const QString& fileName, ValidationResponses& vr);
