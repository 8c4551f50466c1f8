#pragma once
// The GONet password helpers shared by the EDT setup, the logon and the
// start-up change of passwords.
#include <QString>
#include <QStringList>

// The providers whose user-id row (ID + "1" in edtparams) holds this user id,
// compared without regard to case, each followed by "!", in table order; the
// empty text for none or for an empty user id. The general row "1" never
// counts. Database failures reach the caller.
QString DoctorsWithUserID(const QString& userId);
// The IDs of such a list, empty entries skipped.
QStringList ProviderIDsOf(const QString& list);

// A new password of 13 characters: a random lower-case letter before each
// digit of today's date as yymmdd, and one more letter at the end.
QString NewEDTPassword();

// The start-up change of passwords: every provider in the automatic mode
// ("2," start date "," days) whose days have passed gets one new pending
// password (ID + "3", sealed), shared with every provider of its user id, and
// their mode rows restart today with its days; one transaction per user id.
// A provider that fails is reported and the others are still changed; one
// whose password rows this workstation cannot open is left alone.
void RotateEDTPasswords();
