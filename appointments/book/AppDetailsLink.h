#pragma once
// The book's one way into the appointment details dialog: the dialog opens
// on the appointment AppID of the sheet's provider and date; the return tells
// whether it stored a change, so the caller reloads.
#include <QString>

bool OpenAppDetails(long AppID, const QString& DoctorID, const QString& sDate);
// The book's Setup button: the setup dialog; true when it changed the book's
// settings, so the book lays its page out again.
bool OpenAppSetup();
