#pragma once
// The local health-card validation service beside the program. It and the
// program swap one-line files through two folders: a request per health
// number into the request folder (setting General/HO), a response per card
// into the response folder (General/HI). Workstations sharing the folders are
// told apart by the station id General/HX: each takes only its own responses.
// A response for a patient not yet stored waits in the response folder's
// "Archive"; one that can never be applied is set aside in its "Bad".
#include <QDate>
#include <QString>

class MainTimers;

// The text cut to width characters, or filled out with blanks up to width.
QString FitToWidth(const QString& text, int width);

// The service's words for a response code; "" for a code it has none for.
QString HCVResponseText(const QString& code);
// The patients.Status a response code writes: 1 passed, 2 refused, 4 the
// service could not tell, 5 other service codes.
int HCVResponseStatus(const QString& code);

// The request line without its CR LF: HX, "|" and the 82-character record.
QString HCVRequestLine(const QString& healthNum, const QString& versionCode);

// A folder setting as this workstation reads it: "\" as "/", a relative path
// under the program folder, a share "\\computer\share\..." under the network
// root. "" when a share cannot be resolved.
QString HCVFolderOnDisk(const QString& stored);

// Writes one request unless the patient's card was checked today and force is
// false. Waits for the answer (gHCVWaiting); the wait timer starts only for a
// stored patient. Failures to write are not reported: the wait's message tells.
void WriteHCVRequest(const QString& healthNum, const QString& versionCode, bool force);

// One pass over the response folder and its Archive: applies this station's
// responses to their patients, shows each new one, parks those of unknown
// patients.
void ReadHCVResponses();

// One response line as the service writes it.
struct HCVResponse {
    QString station;       // field 1, a leading quote dropped
    QString healthNum;     // positions 10-19 of the echoed request, trimmed
    QString code;          // the two characters as sent
    QString versionCode;
    QString lastName;
    QString firstName;
    QString sex;
    bool demographics = false;  // text follows field 4
    bool hasBirthDate = false;  // field 9 holds a real date, not ahead of today
    QDate birthDate;
};
HCVResponse ParseHCVResponse(const QString& line);

// The message shown for a response: five lines.
QString HCVResponseMessage(const HCVResponse& response);

// Installs the service: the main window's timers poll the responses and the
// wait timer is started by requests; the patient form and the card swipe send
// their requests here. timers may be null (no main window yet).
void InstallHCVService(MainTimers* timers);
