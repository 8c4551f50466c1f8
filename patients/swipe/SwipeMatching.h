#pragma once
// A card read from the stripe matched to a stored patient: by health number,
// else by offering stored patients without one whose names resemble the
// card's; a stored patient is brought up to date from the card.
#include "patients/swipe/SwipeCard.h"

#include <QString>
#include <functional>

// Writes a request for the local health-card validation service (health
// number, version code, force). Set by the validation service; empty until it
// exists, and then nothing is sent.
extern std::function<void(const QString&, const QString&, bool)> onWriteHCVRequest;

struct SwipeMatch {
    bool stored = false;           // card.PatientID names a stored patient
    QString existingText;          // the patient line
    QString appointmentText;       // the appointment line; "" for none to show
    bool birthDateRefused = false; // the card's birth date is no date and was not stored
};

// Finds or offers the card's patient (questions through the dialogs seam),
// writes the updates and sets card.PatientID. Database failures are thrown;
// what was saved before one stays saved.
SwipeMatch MatchSwipedCard(SwipedCard& card);

// The question asked for one candidate row.
QString CandidateQuestion(const SwipedCard& card, const QString& fname, const QString& lname,
                          const QString& dobText);
