#pragma once
// The typing rules of the appointment details dialog, free of the window:
// the three time boxes and the minutes after midnight they stand for, the
// keys of the hour, minute, am/pm, length and status boxes, the slot-type
// shortcut letters, the Up/Down moves, the field check of a save and what
// the patient record puts into the name, phone and notes.
//
// A key rule takes the box's state and the typed character and answers what
// the box receives (0: swallowed) and what changes.
#include "appointments/details/modApp.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// The dialog's own status list; the list position is the status number.
// ("Requistion" is the list's spelling.)
const QStringList& AppDetailsStatusList();

// The slot length the time and length boxes step by: 60 / gSlotsPerHour,
// one hour while the book has set no grid.
long AppSlotStep();

// A box's number as the dialog reads it: the leading number, rounded, "" 0.
long BoxNumber(const QString& text);

struct TimeBoxTexts {
    QString hour;    // "12", "1" ... "11"
    QString minute;  // two digits
    QString ampm;    // "am" or "pm"
};
TimeBoxTexts TimeBoxesFor(long minutes);
// The minutes the three boxes give; nullopt for an hour outside 0 to 23 or
// a minute outside 0 to 59 ("12 am" is 0, "0 pm" 720, 13 to 23 as typed).
std::optional<long> TimeFromBoxes(const QString& hour, const QString& minute, const QString& ampm);

struct BoxKeyOutcome {
    short key = 0;                 // what the box receives; 0 swallowed
    std::optional<long> time{};    // the new start time (field 6)
    std::optional<QString> text{}; // the new text of the box itself
    bool nextBox = false;          // the focus moves on
    bool selectAll = false;        // the box's text is selected afterwards
    bool caretToEnd = false;
};
// t is the start time in minutes, step the slot length.
BoxKeyOutcome HourKey(long t, const QString& hourText, short key);
BoxKeyOutcome MinuteKey(long t, long step, short key);
BoxKeyOutcome AmPmKey(const QString& text, short key);
// The length box: lengthText its text, t the start.
BoxKeyOutcome LengthKey(long t, const QString& lengthText, long step, short key);
// The status list index after the key (every key is swallowed); "+" stops
// at "Billed" (6), letters of " OCWSNB" pick 0 to 6.
int StatusKey(int index, short key);

// The slot-type IDs whose shortcut starts with the typed character (any
// case), in ID order: the dialog takes each in turn, so the highest wins.
std::vector<long> ShortcutMatches(const std::vector<SlotTypeRecord>& types, short key);

// The boxes Up and Down move between, top to bottom.
enum class DetailBox {
    Doctor, PatientID, Name, Phone, Date, Hour, Minute, AmPm, Length, TimeSlot, Notes, Status, ServiceCode, DiagCode,
};
struct ArrowMove {
    std::optional<DetailBox> target{};
    bool swallowed = false;
};
// The notes move only from the caret at the start (Up) or at the end (Down).
ArrowMove ArrowTarget(DetailBox from, short keyCode, bool caretAtStart = true, bool caretAtEnd = true);

// Box texts of a save, by column position (0 AppID ... 12 DiagCode).
using AppBoxTexts = std::array<QString, 13>;
// Every problem of the boxes, each followed by CR LF, in the order a user
// reads them; empty when the boxes can be saved.
QString AppointmentFieldProblems(const AppBoxTexts& boxes);

// What the patient record gives the name, phone and notes boxes.
struct PatientNameFill {
    QString name;
    QString phone;
    QString notes;  // "DOB: " + the birth date
};
PatientNameFill PatientFillFor(const QString& firstName, const QString& lastName, const QString& homePhone,
                               const std::optional<QDate>& birthDate, bool lastNameFirst);
// The birth-date note replaces only empty notes or an earlier such note, so
// typed notes are never lost.
bool NotesTakeBirthDate(const QString& notes);
