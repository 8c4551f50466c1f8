#pragma once
// What the submission's file work leaves in the program folder when it is
// killed half-way, and its removal by the next start.
#include <QString>
#include <QStringList>

// Removes this account's leftovers from the program folder (another account
// sharing the folder may be at work on its own): the private folders of
// re-sends killed while they sent ("~resend-" and six letters or digits,
// each a whole copy of a claim file, RecordedPartOfClaimFile), the copies
// for the internet agent that earlier versions withdrew through the name "~"
// + the claim file's name + ".withdrawn" and a kill left there, and the
// copies for the agent that a kill stopped short of their rename in
// "OutboundSubmission" (ownerfiles::RemoveHandingLeftovers). A re-send's copy
// and a copy for the agent that a program at work holds (another workstation
// sharing the folder under this account) stay. The paths removed.
QStringList RemoveSubmissionLeftovers(const QString& programFolder);
