/*
 * Turns a name typed on the day sheet into patient lookups and builds the HL7 records for bookings
 * and moves. SplitTypedName yields the parts, and TypedNamePattern makes each a prefix pattern.
 * The bound counts and the chooser's condition text both use these patterns, so they ask for the
 * same names. Both records of a move go through SheetHL7Record after the patient and the providers
 * have been read.
 */
#include "appointments/controls/SheetBooking.h"

#include "claims/entry/PickListEntries.h"
#include "core/Conversions.h"
#include "core/modSql.h"
#include "platform/db/Dao.h"

#include <iterator>

TypedNameParts SplitTypedName(const QString& typed)
{
    const qsizetype comma = typed.indexOf(QLatin1Char(','));
    // Only the first comma splits: "Smith, Ann, Jr" gives last "Smith" and first "Ann, Jr".
    if (comma >= 0)
        return {typed.left(comma), typed.mid(comma + 1).trimmed()};
    // The last blank decides, so "Anna Maria Smith" gives last "Smith" and first "Anna Maria".
    const qsizetype blank = typed.lastIndexOf(QLatin1Char(' '));
    if (blank >= 0)
        return {typed.mid(blank).trimmed(), typed.left(blank + 1).trimmed()};
    return {typed, QString()};
}

QString TypedNamePattern(const QString& part)
{
    // The star is added after the typed text is made literal, so it alone acts as a wildcard. An
    // empty part leaves just the star and sets no particular start.
    return LiteralLikeText(part) + QLatin1Char('*');
}

long TypedNameMatches(dao::Database& db, const TypedNameParts& parts)
{
    auto counted = db.OpenRecordset(QStringLiteral("Select Count(*) From patients Where FName Like ? And LName Like ?"),
                                    QVariantList{TypedNamePattern(parts.first), TypedNamePattern(parts.last)},
                                    dao::dbOpenForwardOnly);
    return counted->EOF_() ? 0 : NullToLong(counted->Fields(0));
}

bool TypedNameMatchesPatient(dao::Database& db, const TypedNameParts& parts, long id)
{
    // Values are bound by position, so the list must follow the question marks: id, first, last.
    // The id is cast because QVariant has no constructor for long.
    auto found = db.OpenRecordset(
        QStringLiteral("Select Count(*) From patients Where PatientID=? And FName Like ? And LName Like ?"),
        QVariantList{qlonglong(id), TypedNamePattern(parts.first), TypedNamePattern(parts.last)},
        dao::dbOpenForwardOnly);
    return !found->EOF_() && NullToLong(found->Fields(0)) > 0;
}

QString TypedNameCondition(const TypedNameParts& parts)
{
    // This text is not bound, so the finished pattern must pass through QuoteSql, or the
    // apostrophe in "O'Brien" would end the SQL literal.
    return QStringLiteral("FName Like '") + QuoteSql(TypedNamePattern(parts.first)) + QStringLiteral("' And LName Like '") +
           QuoteSql(TypedNamePattern(parts.last)) + QLatin1Char('\'');
}

AppointmentHL7 SheetHL7Record(const AppointmentRecord& record, const QString& firstName, const QString& lastName,
                              const HL7ProviderBlock& provider, const QString& statusWord, const QDateTime& now)
{
    return AppointmentHL7Fields(record, firstName, lastName, provider, statusWord, now,
                                HL7NameOrder::AppointmentNameLast);
}

QString MoveStatusWord(long status)
{
    // The index is the status number, so the order is fixed: 3 gives "Waiting".
    static const char* const kWords[] = {"(None)", "Booked",    "Confirmed",   "Waiting",   "Seen",
                                         "No Show", "Billed",   "Cancelled",   "Rescheduled", "Requistion"};
    // A status outside the table, such as -1 or 10, gives an empty word instead of reading past
    // the array.
    return status >= 0 && status < long(std::size(kWords)) ? QString::fromLatin1(kWords[status]) : QString();
}

namespace {

QString BookingText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

HL7ProviderBlock ProviderBlock(dao::Database& db, const QString& doctor)
{
    auto rs = db.OpenRecordset(QStringLiteral("Select FacilityNum, SpecCode, GroupNum From doctors Where DoctorID=?"),
                               QVariantList{doctor}, dao::dbOpenForwardOnly);
    if (rs->EOF_())
        return {};
    // The braces fill HL7ProviderBlock by position, so the Select list must keep the order of its
    // members.
    return {BookingText(rs->Fields(0)), BookingText(rs->Fields(1)), BookingText(rs->Fields(2))};
}

}  // namespace

std::pair<AppointmentHL7, AppointmentHL7> MovedAppointmentHL7(dao::Database& db, const AppointmentRecord& before,
                                                              const QString& doctor, const QDate& day, long start,
                                                              const QDateTime& now)
{
    QString first, last;
    // A PatientID of 0 skips the query and leaves both names empty.
    if (before.PatientID != 0) {
        auto patient = db.OpenRecordset(QStringLiteral("Select FName, LName From patients Where PatientID=?"),
                                        QVariantList{before.PatientID}, dao::dbOpenForwardOnly);
        if (!patient->EOF_()) {
            first = BookingText(patient->Fields(0));
            last = BookingText(patient->Fields(1));
        }
    }
    // Only provider, day and start differ in the copy; everything else, the status included, is
    // the same in both records.
    AppointmentRecord after = before;
    after.DoctorID = doctor;
    after.AppDate = day;
    after.AppTime = start;
    return {SheetHL7Record(before, first, last, ProviderBlock(db, before.DoctorID), QStringLiteral("Deleted"), now),
            SheetHL7Record(after, first, last, ProviderBlock(db, doctor), MoveStatusWord(before.Status), now)};
}
