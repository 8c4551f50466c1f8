/*
 * Reads a fixed-width fee schedule and brings the table servicecodes in line with it, adding codes
 * it lacks. The first line's length fixes the layout for the whole file; each line is then parsed,
 * its unit counts are derived from the fees, and it is inserted or updated according to an
 * in-memory copy of the stored rows. Writes are committed in runs, with progress and window events
 * let in between them, so an error keeps the lines before it. The global counters describe the run
 * for the caller's closing message.
 */
#include "reference/modFeeSchedules.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modSql.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"

#include <QFile>
#include <QHash>
#include <QStringList>

long gCodesProcessed = 0;
long gCodesTerminated = 0;
long gCodesAdded = 0;
long gCodesChanged = 0;
// May be empty, and is tested before each call. Whoever sets it must clear it before what it
// refers to is gone.
std::function<void(long)> gFeeScheduleProgress;

namespace {

// A line is a code of 4, two dates and five fees of 11 characters: 4 + 2 * 8 + 55 = 75 with
// eight-digit dates, 4 + 2 * 6 + 55 = 71 with six-digit ones.
constexpr int kCurrentLayout = 75, kEarlierLayout = 71;
constexpr int kProgressStep = 64;
constexpr long kMaxUnits = 32767;  // the unit columns are 16-bit
// Written to DateTerm for a code whose termination field starts with 9999, that is, one without an
// end date.
const QDate kNoTermination(1980, 1, 1);

[[noreturn]] void BadLine(const QString& what)
{
    RaiseError(vbErrTypeMismatch, what);
}

Currency FeeField(const QString& line, int start)
{
    // mid returns fewer characters at the end of a line, hence the length check. Signs, blanks and
    // decimal points are refused: "00000331000" becomes raw 331000, which is 33.10.
    const QString digits = line.mid(start, 11);
    if (digits.size() != 11)
        BadLine(QStringLiteral("The line is too short to hold its fees."));
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            BadLine(QStringLiteral("'%1' is not a fee.").arg(digits));
        value = value * 10 + (c.unicode() - '0');
    }
    // Seven digits of dollars and four of ten-thousandths: exact.
    return Currency::fromRaw(value);
}

QDate DateField(const QString& text)
{
    const std::optional<QDate> date = ParseDate(text);
    // An empty text is refused whatever ParseDate makes of it.
    if (!date || text.isEmpty())
        BadLine(QStringLiteral("'%1' is not a date.").arg(text));
    return *date;
}

// The lines of a file: CR LF, LF or CR end a line; blank lines at the end
// are no records.
QStringList FileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        RaiseError(53, QStringLiteral("File not found: ") + path);
    // Latin-1 turns each byte into exactly one character, so the column positions used by the
    // parser hold for any byte in the file.
    const QString text = QString::fromLatin1(file.readAll());
    file.close();
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        // CR LF is one line end; without the skip an empty line would follow each record and fail
        // to parse.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    // Only blank lines at the end go. One between records stays and stops the update there, since
    // it cannot be parsed.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

// The fees stand in the order general, assistant, specialist, ana, nonAna, and the units in the
// order assistant, ana, nonAna. The Select, the comparison and both statements in
// UpdateFeeSchedules depend on these positions.
struct StoredCode {
    Currency fees[5];
    long units[3] = {0, 0, 0};
};

}  // namespace

int FeeScheduleLayout(const QString& firstLine)
{
    // The length must match exactly, so even a trailing blank on the first line makes the file
    // unknown (0).
    const auto n = firstLine.size();
    return n == kCurrentLayout || n == kEarlierLayout ? int(n) : 0;
}

FeeScheduleLine ParseFeeScheduleLine(const QString& line, int layout)
{
    const bool current = layout == kCurrentLayout;
    const int dateWidth = current ? 8 : 6;
    // Later lines may be longer than the layout, but not shorter; the 55 is the five fees.
    if (line.size() < 4 + 2 * dateWidth + 55)
        BadLine(QStringLiteral("The line is too short to hold its fees."));
    FeeScheduleLine out;
    // The stored codes are keyed in upper case, so the look-up needs the same here.
    out.code = line.left(4).toUpper();
    const QString start = line.mid(4, dateWidth);
    QString term = line.mid(4 + dateWidth, dateWidth);
    const auto convert = [current](const QString& text) {
        return current ? DateFromYYYYMMDD(text) : DateFromYYMMDD(text);
    };
    out.start = DateField(convert(start));
    // Four nines suffice for both widths, as 99999999 and 999999 start alike.
    if (term.startsWith(QLatin1String("9999"))) {
        out.term = kNoTermination;
    } else {
        out.terminated = true;
        // A day of 00 is no date, so it becomes the first of the month: 19990400 is read as
        // 19990401, and 990400 as 990401. The flag above is set for any end date, also one still
        // to come.
        if (term.endsWith(QLatin1String("00")))
            term = term.left(dateWidth - 2) + QStringLiteral("01");
        out.term = DateField(convert(term));
    }
    const int fees = 4 + 2 * dateWidth;
    out.general = FeeField(line, fees);
    out.assistant = FeeField(line, fees + 11);
    out.specialist = FeeField(line, fees + 22);
    out.ana = FeeField(line, fees + 33);
    out.nonAna = FeeField(line, fees + 44);
    return out;
}

// Looks for a price per unit, at least low and below high, that divides the fee into a whole
// number of units and is itself in whole cents. Each trial price from 10 to 19 only suggests a
// count; the price comes from dividing the fee by that count. For 66.06 with limits 10 and 12,
// trial 10 suggests 7 units, which leaves a remainder; trial 11 suggests 6, which gives 11.01.
// Zero means that nothing fitted.
Currency FindUnitValue(Currency fee, Currency low, Currency high)
{
    const qint64 raw = fee.raw();
    if (raw <= 0)
        return Currency();
    for (qint64 d = 10; d <= 19; ++d) {
        // The count rounded half up: floor(fee / d + 0.5).
        const qint64 n = (2 * raw + d * Currency::Scale) / (2 * d * Currency::Scale);
        // A fee below half the trial price rounds to no units, and the remainder below would
        // divide by zero.
        if (n == 0)
            continue;
        if (raw % n != 0)
            continue;
        const qint64 q = raw / n;
        if (q % 100 != 0)
            continue;  // not a whole number of cents
        if (q >= low.raw() && q < high.raw())
            return Currency::fromRaw(q);
    }
    return Currency();
}

long UnitCount(Currency fee, Currency unitValue)
{
    // One unit is the answer whenever no count can be derived: unit price not known, no fee, or a
    // fee that is no exact multiple. At 11.01 a unit, 66.06 makes 6 units, and 66.00 falls back to
    // 1. The first test also keeps the division from a zero price.
    if (unitValue.raw() <= 0 || fee.raw() <= 0 || fee.raw() % unitValue.raw() != 0)
        return 1;
    const qint64 units = fee.raw() / unitValue.raw();
    return units <= kMaxUnits ? long(units) : 1;
}

// Stops at the first line that cannot be parsed or stored, and reports it itself; false means that
// a message has already been shown.
bool UpdateFeeSchedules(const QString& sPath, bool bShowProgress)
{
    // Both variables live outside the try so that the handler can quote the current line and
    // commit the open run.
    QString line;
    std::unique_ptr<WriteTransaction> trans;
    try {
        const QStringList lines = FileLines(sPath);
        // For an empty file value(0) gives an empty string, whose layout is 0, so it ends in the
        // same message as a wrong format.
        const int layout = FeeScheduleLayout(lines.value(0));
        if (layout == 0) {
            MsgBox(QStringLiteral("The OHIP Schedule of Benefits file\r\nis not in the expected format."), vbExclamation,
                   QStringLiteral("Error"));
            return false;
        }
        if (!gMainDb)
            RaiseError(dao::errObjectInvalid, QStringLiteral("Object invalid or no longer set."));
        gCodesProcessed = 0;
        gCodesTerminated = 0;
        gCodesAdded = 0;
        gCodesChanged = 0;

        // The stored fees and counts, read once: one keyed look-up per line.
        QHash<QString, StoredCode> stored;
        {
            auto rs = OpenMainRecordset(
                QStringLiteral("Select ServiceCode, FeeGeneral, FeeAssistant, FeeSpecialist, FeeAna, FeeNonAna, "
                               "UnitsAssistant, UnitsAna, UnitsNonAna From servicecodes"),
                dao::dbOpenSnapshot);
            for (; !rs->EOF_(); rs->MoveNext()) {
                StoredCode row;
                // Columns 1 to 5 are the fees and 6 to 8 the units, as listed in the Select.
                for (int i = 0; i < 5; ++i)
                    row.fees[i] = NullToCurrency(rs->Fields(1 + i));
                for (int i = 0; i < 3; ++i)
                    row.units[i] = NullToLong(rs->Fields(6 + i));
                stored.insert(rs->Fields(0).toString().trimmed().toUpper(), row);
            }
            rs->Close();
        }

        // The markers are filled in the order of values below: five fees, three units, two dates,
        // then the code.
        const QString update = QStringLiteral(
            "Update servicecodes Set FeeGeneral=?, FeeAssistant=?, FeeSpecialist=?, FeeAna=?, FeeNonAna=?, "
            "UnitsAssistant=?, UnitsAna=?, UnitsNonAna=?, DateStart=?, DateTerm=? Where ServiceCode=?");
        // Here the unit counts stand between the fees, so the bound list has its own order and
        // cannot be shared with the update.
        const QString insert = QStringLiteral(
            "Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeAssistant, UnitsAssistant, "
            "FeeSpecialist, FeeAna, UnitsAna, FeeNonAna, UnitsNonAna, ReqDiagCode, ReqRefDoctor, ReqFacilityNum, "
            "ReqAdmitDate, ReqManualReview, DateStart, DateTerm, MinimumAge, MaximumAge, Sex, Modifier) "
            "Values (?, 'New Code', ?, ?, ?, ?, ?, ?, ?, ?, False, False, False, False, False, ?, ?, 0, 999, 'B', False)");

        // Each price is taken from the first line that yields one and then kept for the rest of
        // the file. Until then it is zero, and UnitCount answers 1.
        Currency assistantUnit, anaUnit;
        // Written in runs of lines between the moments window events are let
        // through, so that no write lock is held while they run.
        trans = std::make_unique<WriteTransaction>(*gMainDb);
        for (const QString& text : lines) {
            line = text;
            const FeeScheduleLine l = ParseFeeScheduleLine(line, layout);
            if (l.terminated)
                ++gCodesTerminated;
            // In text order "D001" comes after "D" but "C998" does not, so codes starting with A
            // to C never set a unit price.
            const bool candidate = l.code > QStringLiteral("D");
            if (assistantUnit.isZero() && candidate && l.assistant.raw() > 0)
                assistantUnit = FindUnitValue(l.assistant, Currency(10), Currency(12));
            if (anaUnit.isZero() && candidate && l.ana.raw() > 0)
                anaUnit = FindUnitValue(l.ana, Currency(11), Currency(14));
            const long units[3] = {UnitCount(l.assistant, assistantUnit), UnitCount(l.ana, anaUnit),
                                   UnitCount(l.nonAna, anaUnit)};
            const Currency fees[5] = {l.general, l.assistant, l.specialist, l.ana, l.nonAna};

            auto found = stored.find(l.code);
            if (found == stored.end()) {
                gMainDb->Execute(insert,
                                 {l.code, fees[0].toVariant(), fees[1].toVariant(), int(units[0]),
                                  fees[2].toVariant(), fees[3].toVariant(), int(units[1]), fees[4].toVariant(),
                                  int(units[2]), l.start, l.term},
                                 dao::dbFailOnError);
                StoredCode row;
                std::copy(std::begin(fees), std::end(fees), row.fees);
                std::copy(std::begin(units), std::end(units), row.units);
                // A code that appears again later in the file is then found here and updated, not
                // inserted twice.
                stored.insert(l.code, row);
                ++gCodesAdded;
            } else {
                StoredCode& row = *found;
                bool changed = false;
                // Compared before the loops below overwrite the row, which would make old and new
                // look equal.
                for (int i = 0; i < 5; ++i)
                    changed = changed || row.fees[i] != fees[i];
                for (int i = 0; i < 3; ++i)
                    changed = changed || row.units[i] != units[i];
                if (changed)
                    ++gCodesChanged;
                // A negative fee is a percentage premium of the office's: kept.
                QVariantList values;
                for (int i = 0; i < 5; ++i) {
                    if (row.fees[i].raw() >= 0)
                        row.fees[i] = fees[i];
                    values << row.fees[i].toVariant();
                }
                for (int i = 0; i < 3; ++i) {
                    row.units[i] = units[i];
                    values << int(units[i]);
                }
                values << l.start << l.term << l.code;
                // Runs even when fees and units are unchanged, because the dates are not among the
                // values compared and may differ.
                gMainDb->Execute(update, values, dao::dbFailOnError);
            }
            ++gCodesProcessed;
            if (gCodesProcessed % kProgressStep == 0) {
                // Commit, release, then events, then a new transaction: that order keeps the
                // database unlocked while window code runs. With trans empty in between, the
                // handler below can tell that there is nothing to commit.
                trans->Commit();
                trans.reset();
                if (bShowProgress && gFeeScheduleProgress)
                    gFeeScheduleProgress(gCodesProcessed);
                DoEvents();
                trans = std::make_unique<WriteTransaction>(*gMainDb);
            }
        }
        // Stores the last run, which is usually shorter than 64 lines.
        trans->Commit();
        return true;
    } catch (const AppError& e) {
        // What was stored before the failing line stays stored.
        try {
            // A failure of this commit is dropped so that the first error, the one that explains
            // the stop, is the one reported.
            if (trans)
                trans->Commit();
        } catch (const AppError&) {
        }
        ReportError(e, QStringLiteral("Update Fee Schedules\r\nFileName: ") + sPath +
                           QStringLiteral("\r\nLine Number: ") + QString::number(gCodesProcessed) +
                           QStringLiteral("\r\nLine: ") + line);
        return false;
    }
}
