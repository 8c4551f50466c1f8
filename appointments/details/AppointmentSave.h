#pragma once
// The details dialog's writes of one appointment, without a window: the
// boxes marked as changed, each bound by its column's type (numbers as
// numbers, the date as a date, texts exactly as typed).
//
// A new row takes Max(AppID) + 1 inside the transaction that inserts it,
// begun with the file's write lock, so two workstations saving at the same
// moment take different keys; nothing stays written on a failure.
#include "platform/AppError.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace dao {
class Database;
}

// One marked box: its column, whether the column is numeric, its text.
struct AppColumnValue {
    QString column;
    bool numeric = false;
    QString text;
};

struct AppointmentWriteResult {
    bool stored = false;
    long appID = 0;     // the row written; a new row's key
    QString statement;  // as run, with its values, for the report
    std::optional<AppError> error{};
};

// The value a box is bound as: an empty box is Null, a whole number a
// 64-bit integer, the AppDate text a date; a text that is no number or date
// goes as typed, for the engine to refuse.
QVariant AppColumnBinding(const AppColumnValue& value);

// An insert of the marked boxes under a new AppID; empty texts are left out
// (the column keeps its default), an empty number is written as Null.
// Never throws.
AppointmentWriteResult InsertAppointment(dao::Database& db, const std::vector<AppColumnValue>& values);
// The marked columns of row appID; an empty one becomes Null. Nothing to
// write is no statement and counts as stored. Never throws.
AppointmentWriteResult UpdateAppointment(dao::Database& db, long appID, const std::vector<AppColumnValue>& values);
