#pragma once
// The commands of the sibling requisition program, read from their text: a
// keyword in capitals at the start, one separator character of any kind, then
// the argument. Keywords are tried in a fixed order and the first that begins
// the text wins, so "PATIENTFROMAPP..." is never PATIENT and "BACKUPX" is
// BACKUP. Arguments that feed look-ups are checked here; a command whose
// argument does not pass is no command at all.
#include <QString>
#include <optional>

enum class InterAppCommandKind {
    PatientFromApp,      // patient window, General page, cleared, the patient looked up
    Patient,             // patient window cleared, a last name typed in, no search
    Backup,              // copy of the database, answered with "BACKUPDONE!" + number
    Doctor,              // provider window on its New page
    AppDoctor,           // provider window, the provider opened for editing
    FindAppointment,     // appointment book on its Find page
    FromAppAppointment,  // appointment book, a patient's appointments listed
    Swipe,               // card-swipe window
    NotProvider,         // provider window hidden
    VPat,                // focus to the patient window
    VDoc,                // focus to the provider window
    VApp,                // focus to the appointment book
    VSwipe,              // focus to the card-swipe window
};

struct InterAppCommand {
    InterAppCommandKind kind;
    QString argument;  // empty for commands that take none
};

// The command a text stands for; nullopt for an empty text, a text that
// begins with no keyword (lower case included) and an argument that is not
// allowed: a patient identifier is 1 to 9 digits, a provider identifier 1 to
// 3 letters or digits.
std::optional<InterAppCommand> InterpretCommand(const QString& text);
