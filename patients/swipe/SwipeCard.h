#pragma once
// The first track of an Ontario health card as a keyboard-style reader types
// it, taken apart into the card fields, and the generator of such a text for
// working the swipe window without a reader. No window here; MakeTestSwipe
// reads gMainDb.
#include <QDate>
#include <QString>

// The card read last. Dates are texts "yyyy/mm/dd" as the card carries them.
struct SwipedCard {
    QString FirstName;
    QString MiddleName;
    QString LastName;
    QString BirthDate;    // not validated
    QString Sex;          // "M" or "F"
    QString HealthNum;    // the ten characters after the start
    QString VersionCode;  // upper case, trimmed
    QString IssueDate;    // "" when not six digits
    QString ExpiryDate;   // first day of the month; "" for "0000" or not digits
    double PatientID = 0; // the matched patient, 0 for none
    // The name had a "/" or "?" between last and given names.
    bool NameSplit = false;

    void Clear() { *this = SwipedCard(); }
};

enum class CardReading {
    Accepted,
    NotACard,       // not one of the accepted starts: no message
    InvalidNumber,  // "Invalid Health Card Number " + the ten characters
    InvalidCard,    // no end of the name: "Invalid Card"
};

// The card pictures among the resources.
enum CardPicture : int { pictureNoExpiry = 250, picturePhotoCard = 251, pictureExpired = 252 };

// Reads text into card. Fields are set as they are read, so a text refused at
// the start leaves card as it was, and one refused at the health number or the
// name end leaves the new HealthNum. picture is the card picture of an
// accepted text, by its expiry against today.
CardReading ReadCardText(const QString& text, SwipedCard& card, const QDate& today, int& picture);

// "YYYY • MM • DD" for a "yyyy/mm/dd" text that is a date, else the text itself.
QString CardDateText(const QString& date);
// "1234 • 567 • 890" for the ten characters of a health number.
QString CardHealthNumberText(const QString& number);
// First, middle and last name joined by blanks; the last name alone when the
// card carries no given names.
QString CardNameText(const SwipedCard& card);

// A card text in the reader's layout for a patient drawn at random from
// patients, or for a made-up person when that patient is missing or has no
// valid Ontario number. "" after a reported failure.
QString MakeTestSwipe();
// The text MakeTestSwipe writes for these column values (ExpYear and DOB as
// dates, or missing); issued is the card's issue date.
QString TestSwipeText(const QString& healthNum, const QString& lastName, const QString& firstName,
                      const QVariant& expYear, const QString& sex, const QVariant& dob, const QString& versionCode,
                      const QDate& issued);
