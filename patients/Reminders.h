#pragma once
// Reminders (rows of alarms) as the patient window lists them and as the
// new-reminder dialog checks and composes them; no window, no database.
#include <QString>
#include <QStringList>
#include <QVariant>

// The longest text the Message column holds.
constexpr int kReminderMessageMax = 200;

// "Once" for -1, otherwise "Every " + size + " " + the unit ("days", "weeks",
// "months", "years"); an unknown kind leaves the text ending in the blank.
QString ReminderScheduleText(const QVariant& incType, const QVariant& incSize);
// The message on one list line: a line break as two blanks, a tab as one.
QString ReminderListMessage(const QString& message);

// What the new-reminder dialog holds when Save is pressed.
struct NewReminderEntry {
    QString message;
    QString date;
    bool every = false;  // "E&very ..." chosen rather than "&Once"
    QString amount;      // the number of units, as typed
    QString unit;        // "days", "weeks", "months" or "years"
    // Characters the patient block adds in front of the message (0 when the
    // reminder is stored without one).
    int blockLength = 0;
};
// Every problem of the entry, one line each, in the dialog's order; empty
// when it may be stored.
QStringList NewReminderProblems(const NewReminderEntry& entry);

// The lines that name the patient at the start of a stored reminder, ending
// in an empty line.
QString ReminderPatientBlock(const QString& lname, const QString& fname, const QString& healthNum,
                             const QString& versionCode, const QString& dobText, const QString& hphone,
                             const QString& wphone);

// Whether a lower-case letter typed after this text becomes a capital: at the
// start, after blanks only, or after a sentence's end (".", "!" or "?") and
// any blanks.
bool ReminderStartsSentence(const QString& textBeforeCaret);
