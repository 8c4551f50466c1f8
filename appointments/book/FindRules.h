#pragma once
// The find page's rules without a window: the three searches' conditions
// with their values bound, the statement, the sort by a column, the ID box's
// steps and the provider list an opened appointment leaves.
#include <QString>
#include <QVariantList>
#include <optional>

// One search: its condition, the condition's values and whether it reads
// appointments joined with patients (as "a" and "p").
struct FindQuery {
    QString where;
    QVariantList values;
    bool join = false;
    bool operator==(const FindQuery&) const = default;
};

// "PatientID=?" for an ID of digits only; nullopt for anything else.
std::optional<FindQuery> PatientIdQuery(const QString& id);
// The patient record's names (at their start, or anywhere) or the name
// booked into the appointment (always at its start), as the patients' or the
// appointments' names. Typed wildcards stand for themselves.
FindQuery PatientNameQuery(const QString& lastName, const QString& firstName, bool anywhere);
// The notes containing the text; a "*" at either end of the typed text
// stays a wildcard, the text between matches literally.
FindQuery NotesQuery(const QString& notes);

// The search's statement ordered by order (a field of appointments,
// optionally followed by " Desc").
QString FindStatement(const FindQuery& query, const QString& order);

// The field the list sorts by for a grid column; the Date column and any
// column outside the grid sort by AppDate.
QString FindSortField(long column);
// The order after a sort by field: ascending, or descending when the list
// was sorted ascending by it.
QString NextFindOrder(const QString& order, const QString& field);

// The ID box after "+" (one more; "1" from anything not a number) and after
// "-" (one less, nullopt at 1 and below).
QString IdPlusOne(const QString& text);
std::optional<QString> IdMinusOne(const QString& text);

// The provider list after opening an appointment of doctorID: unchanged
// when it is shown, one more column when several are, else that provider.
QString DoctorListWith(const QString& list, const QString& doctorID);
