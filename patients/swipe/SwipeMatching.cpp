/*
 * Finds the stored patient a swiped card belongs to and writes the card's details into that
 * patient's row. The health number decides first; only if no row has it are patients offered by
 * name, and one the user accepts is given the card's number and then passes through the same
 * update as a patient found by number. The outcome goes back in two ways: as texts and flags in
 * SwipeMatch, and as card.PatientID, which is 0 for a patient not stored. All reads and writes use
 * the shared gMainDb.
 */
#include "patients/swipe/SwipeMatching.h"

#include "appointments/details/modApp.h"
#include "claims/entry/PickListEntries.h"
#include "core/Conversions.h"
#include "core/ProgramState.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

#include <vector>

std::function<void(const QString&, const QString&, bool)> onWriteHCVRequest;

namespace {

struct Candidate {
    qlonglong id = 0;
    QString fname;
    QString lname;
    QVariant dob;
};

// Accepts only a real calendar date in exactly this layout: "2024/02/29" gives a date, while
// "2024/02/30" and an empty text give nullopt. Callers take nullopt to mean that the stored column
// is left alone.
std::optional<QDate> CardDateValue(const QString& text)
{
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy/MM/dd"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// The stored name must contain the card's name, not the other way round: ANN on the card also
// finds JOANNE, but JOANNE does not find ANN. The card's text goes through LiteralLikeText first,
// so that only the two outer stars act as wildcards.
QString Contains(const QString& text)
{
    return QLatin1Char('*') + LiteralLikeText(text) + QLatin1Char('*');
}

// The rows are read whole before the first question, so no read lock is held
// while the user answers.
std::vector<Candidate> Candidates(const QString& sql, const QVariantList& parameters)
{
    std::vector<Candidate> rows;
    auto rs = gMainDb->OpenRecordset(sql, parameters, dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext())
        rows.push_back({rs->Fields(QStringLiteral("PatientID")).toLongLong(),
                        rs->Fields(QStringLiteral("FName")).toString(),
                        rs->Fields(QStringLiteral("LName")).toString(), rs->Fields(QStringLiteral("DOB"))});
    rs->Close();
    return rows;
}

// None means that no row was accepted and the user did not call the patient new, which is also the
// result for an empty list; MatchSwipedCard then tries its second query. NewPatient ends the
// search.
enum class Answer { Accepted, NewPatient, None };

// Asks about one row after another until Yes or Cancel; No moves on to the next row. The id in
// accepted is written only on Yes. The second button, No, is the default, so a stray Enter rejects
// a candidate instead of linking the card to the wrong patient.
Answer Offer(const SwipedCard& card, const std::vector<Candidate>& rows, qlonglong& accepted)
{
    for (const Candidate& row : rows) {
        const int answer =
            MsgBox(CandidateQuestion(card, row.fname, row.lname, FormatShortDate(row.dob)),
                   vbYesNoCancel | vbQuestion | vbDefaultButton2, QStringLiteral("Possible Existing Patient"));
        if (answer == vbYes) {
            accepted = row.id;
            return Answer::Accepted;
        }
        if (answer == vbCancel)
            return Answer::NewPatient;
    }
    return Answer::None;
}

// Opened as a dynaset because both callers edit the row, unlike the forward-only reads elsewhere.
// The recordset is empty if the patient is gone, so test EOF_ before Edit.
std::unique_ptr<dao::Recordset> PatientRow(qlonglong id)
{
    return gMainDb->OpenRecordset(QStringLiteral("Select * From patients Where PatientID=?"), QVariantList{id},
                                  dao::dbOpenDynaset);
}

// Gives SQL text, such as DateValue('2024/03/05'), to be joined to the end of a statement. It
// holds nothing but the clock's date; values from the card go in as parameters.
QString TodayValue()
{
    return QStringLiteral("DateValue('") + Today().toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("')");
}

// Reads only the current row, so with several appointments today the first one returned is named.
// The recordset must hold AppTime and DoctorID, and the caller closes it.
QString AppointmentText(dao::Recordset& rs)
{
    if (rs.EOF_())
        return QStringLiteral("No appointment for today.");
    return QStringLiteral("Has an appointment for today at ") +
           MinutesToTime(NullToLong(rs.Fields(QStringLiteral("AppTime")))) + QStringLiteral(" with ") +
           rs.Fields(QStringLiteral("DoctorID")).toString().trimmed() + QLatin1Char('.');
}

// Links the card to a row the user said Yes to, overwriting names, number and version without
// comparing. The two dates are written only if the card's are valid, so an unreadable one does not
// wipe a stored value.
void AcceptCandidate(const SwipedCard& card, qlonglong id, const std::optional<QDate>& birth)
{
    auto rs = PatientRow(id);
    if (rs->EOF_())
        return;
    rs->Edit();
    rs->SetField(QStringLiteral("FName"), card.FirstName);
    rs->SetField(QStringLiteral("LName"), card.LastName);
    rs->SetField(QStringLiteral("HealthNum"), card.HealthNum);
    rs->SetField(QStringLiteral("VersionCode"), card.VersionCode);
    if (birth)
        rs->SetField(QStringLiteral("DOB"), *birth);
    if (const auto expiry = CardDateValue(card.ExpiryDate))
        rs->SetField(QStringLiteral("ExpYear"), *expiry);
    rs->Update();
    rs->Close();
}

// Works in two rounds, each with its own Edit and Update: silent corrections first, then the
// changes named in the returned text. An empty result means there is nothing to tell the user.
QString UpdateStoredPatient(const SwipedCard& card, qlonglong id, const std::optional<QDate>& birth)
{
    auto rs = PatientRow(id);
    if (rs->EOF_())
        return QString();
    const QString storedVersion = rs->Fields(QStringLiteral("VersionCode")).toString().trimmed();
    const auto storedExpiry = ToDate(rs->Fields(QStringLiteral("ExpYear")));
    std::optional<QDate> storedDob = ToDate(rs->Fields(QStringLiteral("DOB")));

    // Silent: a column without a value stays without one here.
    bool changed = false;
    // Opens the edit at the first real change, so a row that already agrees with the card is never
    // put into edit mode. Whoever uses it must call Update when changed is true.
    const auto set = [&](const char* column, const QVariant& value) {
        if (!changed)
            rs->Edit();
        rs->SetField(QString::fromLatin1(column), value);
        changed = true;
    };
    if (!gOptions[20] && card.NameSplit) {
        const QVariant lname = rs->Fields(QStringLiteral("LName"));
        if (!lname.isNull() && lname.toString() != card.LastName)
            set("LName", card.LastName.trimmed());
        // Trimming covers a card without a middle name, where "ANN" plus a space would otherwise
        // differ from the stored "ANN" at every swipe.
        const QString given = (card.FirstName + QLatin1Char(' ') + card.MiddleName).trimmed();
        const QVariant fname = rs->Fields(QStringLiteral("FName"));
        if (!fname.isNull() && fname.toString() != given)
            set("FName", given);
    }
    if (birth && storedDob && *storedDob != *birth) {
        set("DOB", *birth);
        storedDob = birth;
    }
    const QVariant sex = rs->Fields(QStringLiteral("Sex"));
    if (!sex.isNull() && sex.toString() != card.Sex)
        set("Sex", card.Sex);
    if (changed) {
        rs->Update();
        // Update has ended the edit, so the next call of set must begin a new one.
        changed = false;
    }

    QString texts;
    if (storedVersion != card.VersionCode) {
        set("VersionCode", card.VersionCode);
        texts += QStringLiteral("Version code, ");
    }
    const auto expiry = CardDateValue(card.ExpiryDate);
    // Only year and month count: a stored 2026/05/01 and a card with 2026/05/31 are taken as
    // equal, and nothing is written or reported.
    if (expiry && (!storedExpiry || storedExpiry->year() != expiry->year() ||
                   storedExpiry->month() != expiry->month())) {
        set("ExpYear", *expiry);
        texts += QStringLiteral("Expity Date, ");
    }
    if (birth && !storedDob) {
        set("DOB", *birth);
        texts += QStringLiteral("Date of birth, ");
    }
    if (changed)
        rs->Update();
    rs->Close();
    if (texts.isEmpty())
        return QString();
    // Drops the last comma and space: "Version code, " for patient 57 becomes "Version code
    // updated. (ID: 57)".
    return texts.left(texts.size() - 2) + QStringLiteral(" updated. (ID: ") + QString::number(id) +
           QLatin1Char(')');
}

}  // namespace

QString CandidateQuestion(const SwipedCard& card, const QString& fname, const QString& lname,
                          const QString& dobText)
{
    // The three instructions must keep matching what Offer does on Yes, No and Cancel. The card's
    // birth date is shown as read, even when it is no valid date.
    return QStringList{
        QStringLiteral("No Patient with this Health Card Number was found."),
        QString(),
        QStringLiteral("Click 'Yes' to accept the following patient."),
        QStringLiteral("Click 'No' to reject the following patient."),
        QStringLiteral("Click 'Cancel' if this is a new patient."),
        QString(),
        QStringLiteral("This existing patient record"),
        QStringLiteral("from the database may be a match:"),
        QString(),
        QStringLiteral("Name on card/name in database:"),
        QLatin1Char('[') + card.FirstName + QLatin1Char(' ') + card.LastName + QLatin1Char(']'),
        QLatin1Char('[') + fname + QLatin1Char(' ') + lname + QLatin1Char(']'),
        QString(),
        QStringLiteral("DOB on card/DOB in database:"),
        QLatin1Char('[') + card.BirthDate + QLatin1Char(']'),
        QLatin1Char('[') + dobText + QLatin1Char(']'),
        QString(),
        QStringLiteral("Is this the same patient?"),
    }.join(QStringLiteral("\r\n"));
}

SwipeMatch MatchSwipedCard(SwipedCard& card)
{
    SwipeMatch match;
    // A birth date that is no date is never stored; the rest of the card is.
    const std::optional<QDate> birth = CardDateValue(card.BirthDate);
    match.birthDateRefused = !birth;

    // Comes before the lookup, so the request goes out for stored and new patients alike. The hook
    // is tested first because calling an empty std::function throws.
    if (gTcpFlags[1] && onWriteHCVRequest)
        onWriteHCVRequest(card.HealthNum, card.VersionCode, false);

    qlonglong id = 0;
    bool found = false;
    {
        // This recordset is closed at the end of the block, before any candidate question can wait
        // for the user.
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select PatientID From patients Where HealthNum=?"),
                                         QVariantList{card.HealthNum}, dao::dbOpenForwardOnly);
        if (!rs->EOF_()) {
            id = rs->Fields(0).toLongLong();
            found = true;
        }
        rs->Close();
    }
    // A name that cannot be split into last and given names matches no one.
    if (!found && card.NameSplit) {
        const QString first = Contains(card.FirstName);
        const QString last = Contains(card.LastName);
        // The first query also tries the two names exchanged, for rows where they were entered the
        // wrong way round, but takes only an empty health number. The second keeps the normal
        // order and also takes Null.
        Answer answer = Offer(card,
                              Candidates(QStringLiteral("Select PatientID, FName, LName, DOB From patients Where "
                                                        "((FName Like ? And LName Like ?) Or (FName Like ? And "
                                                        "LName Like ?)) And HealthNum=''"),
                                         {first, last, last, first}),
                              id);
        if (answer == Answer::None)
            answer = Offer(card,
                           Candidates(QStringLiteral("Select PatientID, FName, LName, DOB From patients Where FName "
                                                     "Like ? And LName Like ? And (HealthNum='' Or HealthNum Is "
                                                     "Null)"),
                                      {first, last}),
                           id);
        if (answer == Answer::Accepted) {
            AcceptCandidate(card, id, birth);
            found = true;
        }
    }

    if (found) {
        card.PatientID = double(id);
        match.stored = true;
        match.existingText = QStringLiteral("This patient is already in the database. (ID: ") +
                             QString::number(id) + QLatin1Char(')');
        // Also runs for a patient just accepted. Unless gOptions[20] is set, this adds the middle
        // name, which AcceptCandidate does not write.
        const QString updated = UpdateStoredPatient(card, id, birth);
        if (!updated.isEmpty())
            match.existingText = updated;
        auto app = gMainDb->OpenRecordset(QStringLiteral("Select AppTime, DoctorID From appointments Where "
                                                         "PatientID=? And AppDate=") + TodayValue(),
                                          QVariantList{id}, dao::dbOpenForwardOnly);
        match.appointmentText = AppointmentText(*app);
        app->Close();
        return match;
    }

    card.PatientID = 0;
    match.existingText = QStringLiteral("New patient (not in database).");
    if (card.NameSplit) {
        // With no PatientID to go by, the appointment is looked up by the exact text of first
        // name, space and last name, such as "ANN LEE"; the middle name is not part of it.
        auto app = gMainDb->OpenRecordset(QStringLiteral("Select AppTime, DoctorID From appointments Where "
                                                         "PatientName=? And AppDate=") + TodayValue(),
                                          QVariantList{card.FirstName + QLatin1Char(' ') + card.LastName},
                                          dao::dbOpenForwardOnly);
        match.appointmentText = AppointmentText(*app);
        app->Close();
    } else {
        match.appointmentText = QStringLiteral("No appointment for today.");
    }
    return match;
}
