/*
 * Holds the dialog's keyboard and field rules as functions that change no state: they take box
 * texts, times and keys and return what should happen, leaving the caller to apply it. Times
 * travel as minutes after midnight; TimeBoxesFor splits them into three texts and TimeFromBoxes
 * joins them again. Numbers typed into boxes pass through BoxNumber, so the time and length rules
 * read text the same way. PatientFillFor and NotesTakeBirthDate share the "DOB: " prefix, and a
 * change to one needs the same change in the other.
 */
#include "appointments/details/AppDetailsInput.h"

#include "appointments/controls/SheetMetrics.h"
#include "claims/entry/LineCells.h"
#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/controls/KeyMapping.h"

#include <cmath>

namespace {

constexpr long kDayMinutes = 1440;

// The character for a key code, or a null QChar when the conversion gives no text; callers test
// for that null.
QChar KeyChar(short key)
{
    const QString text = TextFromKeyAscii(key);
    return text.isEmpty() ? QChar() : text.at(0);
}

}  // namespace

const QStringList& AppDetailsStatusList()
{
    static const QStringList list{
        QStringLiteral("(None)"),    QStringLiteral("Booked"),    QStringLiteral("Confirmed"),
        QStringLiteral("Waiting"),   QStringLiteral("Seen"),      QStringLiteral("No Show"),
        QStringLiteral("Billed"),    QStringLiteral("Cancelled"), QStringLiteral("Rescheduled"),
        QStringLiteral("Requistion"),
    };
    return list;
}

long AppSlotStep()
{
    // Four slots an hour give 15 minutes. The division is whole, so 7 slots give 8, and the test
    // for a positive count also prevents a division by zero.
    return gSlotsPerHour > 0 ? 60 / gSlotsPerHour : 60;
}

long BoxNumber(const QString& text)
{
    // Halves go to the even neighbour: "2.5" gives 2 and "3.5" gives 4.
    const double n = RoundHalfEven(LeadingNumber(text));
    // Written as a negated "less than" so that NaN is refused too. The limit stays under
    // 2147483647, so the result fits a 32-bit long.
    if (!(std::abs(n) < 2.0e9))
        return 0;
    return long(n);
}

TimeBoxTexts TimeBoxesFor(long minutes)
{
    // Floor and the double remainder keep the minute within 0 to 59 even for a negative time: -30
    // gives hour -1 and minute 30, where plain C++ division would give 0 and -30. 815 gives hour
    // 13 and minute 35.
    const long h = long(std::floor(double(minutes) / 60.0));
    const long m = ((minutes % 60) + 60) % 60;
    return {Hour12(h), QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')), AmPm(h)};
}

std::optional<long> TimeFromBoxes(const QString& hour, const QString& minute, const QString& ampm)
{
    long h = BoxNumber(hour);
    const long m = BoxNumber(minute);
    if (h < 0 || h > 23 || m < 0 || m > 59)
        return std::nullopt;
    // PM adds twelve to hours below 12 only, so 12 PM stays 720 and 1 PM becomes 780. With any
    // other text, 12 turns into 0 and 12:30 gives 30.
    if (ampm.toUpper() == QLatin1String("PM")) {
        if (h < 12)
            h += 12;
    } else if (h == 12) {
        h = 0;
    }
    return h * 60 + m;
}

BoxKeyOutcome HourKey(long t, const QString& hourText, short key)
{
    BoxKeyOutcome r;
    if (key == vbKeyReturn) {
        r.nextBox = true;
    } else if (key == '+') {
        // Stays within the day instead of wrapping: 1379 may go to 1439, but from 1380 on the key
        // changes nothing.
        if (t + 60 < kDayMinutes)
            r.time = t + 60;
    } else if (key == '-') {
        if (t >= 60)
            r.time = t - 60;
    } else if (key >= '0' && key <= '2') {
        // 0, 1 and 2 can be the second digit after a "1", so "1" then "2" completes "12" and moves
        // on. Otherwise the digit goes to the box, which waits for more.
        if (hourText == QLatin1String("1")) {
            r.text = QLatin1Char('1') + QChar(key);
            r.nextBox = true;
        } else {
            r.key = key;
        }
    } else if (key >= '3' && key <= '9') {
        // No hour on a twelve-hour clock starts with 3 to 9, so the digit replaces the whole text
        // and the entry is finished.
        r.text = QString(QChar(key));
        r.nextBox = true;
    }
    return r;
}

BoxKeyOutcome MinuteKey(long t, long step, short key)
{
    BoxKeyOutcome r;
    if (key == vbKeyReturn) {
        r.nextBox = true;
    } else if (key == '+') {
        if (t + step < kDayMinutes)
            r.time = t + step;
    } else if (key == '-') {
        if (t - step >= 0)
            r.time = t - step;
    } else if (key >= '0' && key <= '9') {
        r.key = key;
    }
    // Only a step by plus or minus selects the text; typed digits must leave the selection alone
    // or the second would overwrite the first.
    r.selectAll = r.time.has_value();
    return r;
}

BoxKeyOutcome AmPmKey(const QString& text, short key)
{
    BoxKeyOutcome r;
    if (key == vbKeyReturn) {
        r.nextBox = true;
        return r;
    }
    QString now = text;
    if (key == 'a' || key == 'A')
        now = QStringLiteral("am");
    else if (key == 'p' || key == 'P')
        now = QStringLiteral("pm");
    else if (key == '+')
        now = text == QLatin1String("pm") ? QStringLiteral("am") : QStringLiteral("pm");
    else if (key == '-')
        now = text == QLatin1String("am") ? QStringLiteral("pm") : QStringLiteral("am");
    // A key without a meaning here still returns the old text and selects it, so the box keeps its
    // value.
    r.text = now;
    r.selectAll = true;
    return r;
}

BoxKeyOutcome LengthKey(long t, const QString& lengthText, long step, short key)
{
    BoxKeyOutcome r;
    const long n = BoxNumber(lengthText);
    if (key == '+') {
        if (n + t < kDayMinutes)
            r.text = QString::number(n + step);
    } else if (key == '-') {
        // The length never steps down to zero: with a step of 15, 30 becomes 15 and 15 stays.
        if (n - step > 0)
            r.text = QString::number(n - step);
    } else if (key < 'A' || key > 'z') {
        // Codes from 'A' to 'z' are held back, including the few signs between the two letter
        // ranges; digits and control keys such as Backspace pass.
        r.key = key;
    }
    r.caretToEnd = r.text.has_value();
    return r;
}

int StatusKey(int index, short key)
{
    // A letter's position is the status index, so this order must follow AppDetailsStatusList: "w"
    // is raised to "W", found at 3, and gives "Waiting". The leading blank selects "(None)".
    static const QString kLetters = QStringLiteral(" OCWSNB");
    if (key == '+')
        return index < 6 ? index + 1 : index;
    if (key == '-')
        return index > 0 ? index - 1 : index;
    const QChar c = KeyChar(key).toUpper();
    const int position = c.isNull() ? -1 : int(kLetters.indexOf(c));
    return position >= 0 ? position : index;
}

std::vector<long> ShortcutMatches(const std::vector<SlotTypeRecord>& types, short key)
{
    std::vector<long> ids;
    const QChar c = KeyChar(key);
    if (c.isNull())
        return ids;
    // IDs come out in the order of types, so the caller's sorting decides which match is last.
    // Entries with a negative ID or no code are passed over.
    for (const SlotTypeRecord& type : types) {
        if (type.ID < 0 || type.QuickCode.isEmpty())
            continue;
        if (QString(type.QuickCode.at(0)).compare(QString(c), Qt::CaseInsensitive) == 0)
            ids.push_back(type.ID);
    }
    return ids;
}

ArrowMove ArrowTarget(DetailBox from, short keyCode, bool caretAtStart, bool caretAtEnd)
{
    using B = DetailBox;
    struct Row {
        B box;
        std::optional<B> up, down;
        bool swallowed;
    };
    // One row for each box with its neighbours; swallowed tells whether the box itself must not
    // see the arrow key. A new box needs its own row and changed links in the rows above and
    // below.
    static const Row kRows[] = {
        {B::Doctor, std::nullopt, B::PatientID, false},
        {B::PatientID, B::Doctor, B::Name, false},
        {B::Name, B::PatientID, B::Phone, false},
        {B::Phone, B::Name, B::Date, false},
        {B::Date, B::Phone, B::Hour, false},
        {B::Hour, B::Date, B::Minute, true},
        {B::Minute, B::Hour, B::AmPm, true},
        {B::AmPm, B::Minute, B::Length, true},
        {B::Length, B::AmPm, B::TimeSlot, false},
        {B::TimeSlot, B::Length, B::Notes, true},
        {B::Notes, B::TimeSlot, B::Status, false},
        {B::Status, B::Notes, B::ServiceCode, false},
        {B::ServiceCode, B::Status, B::DiagCode, false},
        {B::DiagCode, B::ServiceCode, std::nullopt, false},
    };
    ArrowMove move;
    if (keyCode != vbKeyUp && keyCode != vbKeyDown)
        return move;
    for (const Row& row : kRows) {
        if (row.box != from)
            continue;
        const bool up = keyCode == vbKeyUp;
        move.target = up ? row.up : row.down;
        if (from == B::Notes) {
            // Inside the notes the arrows move the caret between lines.
            if (up ? !caretAtStart : !caretAtEnd)
                move.target.reset();
            move.swallowed = move.target.has_value();
        } else {
            move.swallowed = row.swallowed;
        }
        break;
    }
    return move;
}

QString AppointmentFieldProblems(const AppBoxTexts& boxes)
{
    QString problems;
    const auto add = [&problems](const char* text) { problems += QLatin1String(text) + QStringLiteral("\r\n"); };
    if (boxes[1].isEmpty())
        add("Doctor ID must be entered.");
    // An empty patient box is accepted, since an appointment may carry only a typed name.
    if (!boxes[2].isEmpty() && !IsAllDigits(boxes[2]))
        add("Invalid Patient ID.");
    if (boxes[5].isEmpty())
        add("Date must be entered.");
    else if (!IsDate(boxes[5]))
        add("Invalid date.");
    // The zero test counts characters: "00" is all zeros and refused, "10" has one zero in two
    // characters and passes.
    if (!IsAllDigits(boxes[7]))
        add("Invalid Length.");
    else if (boxes[7].count(QLatin1Char('0')) == boxes[7].size())
        add("Length must be greater than zero.");
    if (!IsAllDigits(boxes[8]))
        add("Invalid type.");
    return problems;
}

PatientNameFill PatientFillFor(const QString& firstName, const QString& lastName, const QString& homePhone,
                               const std::optional<QDate>& birthDate, bool lastNameFirst)
{
    PatientNameFill fill;
    fill.name = lastNameFirst ? lastName + QStringLiteral(", ") + firstName : firstName + QLatin1Char(' ') + lastName;
    fill.phone = homePhone;
    fill.notes = QStringLiteral("DOB: ") + (birthDate ? FormatShortDate(*birthDate) : QString());
    return fill;
}

bool NotesTakeBirthDate(const QString& notes)
{
    if (notes.isEmpty())
        return true;
    if (!notes.startsWith(QLatin1String("DOB: ")))
        return false;
    // Skips the five characters of "DOB: ". An empty rest counts as replaceable because
    // PatientFillFor writes the bare prefix when the birth date is unknown.
    const QString rest = notes.mid(5).trimmed();
    return rest.isEmpty() || IsDate(rest);
}
