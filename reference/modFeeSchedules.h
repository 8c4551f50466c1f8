#pragma once
// The schedule-of-benefits update: the ministry's fee schedule, one service
// code per line in a fixed-column layout (75 characters, or 71 in the
// earlier edition with two-digit years), brought into servicecodes in one
// pass. Fees, unit counts and dates of known codes are replaced (a negative
// stored fee, a percentage premium, is kept), missing codes are added as
// "New Code", and the unit counts of assistants and anaesthesia are derived
// from the fees through unit values found in the file itself.
#include "platform/Currency.h"

#include <QDate>
#include <QString>
#include <functional>

// The counts of the last run; reset once a file's first line is accepted.
extern long gCodesProcessed;   // lines stored
extern long gCodesTerminated;  // lines with a termination date
extern long gCodesAdded;       // codes added to the table
extern long gCodesChanged;     // known codes whose fees or unit counts differed

// One line of the file, read.
struct FeeScheduleLine {
    QString code;        // four characters, upper-cased
    QDate start;
    QDate term;          // 1980/01/01 when the code is not terminated
    bool terminated = false;
    Currency general, assistant, specialist, ana, nonAna;
};

// The layout of a file by the length of its first line: 75 or 71, 0 for neither.
int FeeScheduleLayout(const QString& firstLine);
// Reads one line of that layout; a line too short, a fee that is not eleven
// digits or a date that is not a date raises AppError.
FeeScheduleLine ParseFeeScheduleLine(const QString& line, int layout);

// The value of one unit found in a fee: for the divisors 10 to 19 in turn,
// the fee over its rounded count of that divisor, when that is a whole
// number of cents within [low, high). Zero when none qualifies.
Currency FindUnitValue(Currency fee, Currency low, Currency high);
// The count of units a fee makes: the quotient when the unit value is known,
// the fee above 0 and the quotient whole (and a count the column holds); else 1.
long UnitCount(Currency fee, Currency unitValue);

// Reads the file and updates servicecodes. True when the file was read to its
// end; false when its first line was refused or an error stopped the run
// (both already shown). Rows stored before an error keep their new values.
// With bShowProgress the update window's count line follows the run every 64 lines.
bool UpdateFeeSchedules(const QString& sPath, bool bShowProgress);
// The hook the update window sets to show its count line.
extern std::function<void(long processed)> gFeeScheduleProgress;
