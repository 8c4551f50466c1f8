#pragma once
// The rules of the slot-type and column-layout tabs of the setup dialog,
// free of the window, and their writes, each all or nothing with its values
// bound.
#include "appointments/details/modApp.h"
#include "platform/AppError.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace dao {
class Database;
}

// The eight fields of a slot type by column position: ID, Name, Color,
// QuickCode, Type, DefaultLength, DefaultServiceCode, DefaultDiagCode.
using SlotTypeFields = std::array<QString, 8>;
constexpr int kSlotTypeNameLength = 50;
constexpr int kSlotTypeShortcutLength = 5;

// Every problem that keeps the fields from being saved, each followed by
// CR LF. firstMatchID: the first stored slot type (ID order) whose shortcut
// begins with the typed one, as FirstShortcutMatch finds it.
QString SlotTypeProblems(const SlotTypeFields& fields, const std::optional<long>& firstMatchID);
// The ID of a new slot type: the last listed ID + 1, 0 for an empty list.
long NewSlotTypeID(const QString& lastListedID);
// The shortcut a typed description proposes: its first character in upper
// case, once the description is longer than one character and only while
// the shortcut is empty.
QString ProposedShortcut(const QString& description, const QString& shortcut);
// Reserved slot types (ID 2 or less) keep their type and cannot be deleted.
bool IsReservedSlotType(long id);
// The question before a slot type is deleted with what uses it.
QString DeleteSlotTypeQuestion(long appointments, long templates);

// The first slot type in ID order whose shortcut begins with `shortcut`.
std::optional<long> FirstShortcutMatch(dao::Database& db, const QString& shortcut);

struct SlotTypeWrite {
    bool stored = false;
    QString statement;
    std::optional<AppError> error{};
};
// Inserts (isNew) or updates the slot type of the fields, colour from the
// swatch; empty texts are Null. Never throws.
SlotTypeWrite WriteSlotType(dao::Database& db, const SlotTypeFields& fields, long color, bool isNew);
// Deletes the slot type with its appointments and template rows in one
// transaction. Never throws.
SlotTypeWrite DeleteSlotTypeEverywhere(dao::Database& db, long id);

// --- the column layout tab -----------------------------------------------------------------

// "Right" → "Left" → "Center" → "Right"; any other text stays.
QString NextAlignmentName(const QString& name);
// One list row of the tab: the entry's ID, name, flags, width, alignment text.
struct ColumnListRow {
    long id = 0;
    QString name;
    bool visible = false;
    bool print = false;
    long width = 0;
    QString alignment;
};
// The list rows in the entries' list order.
std::vector<ColumnListRow> ColumnListRows(const std::vector<AppColumnRecord>& columns);
// The list back into the layout: the entry holding each row's ID takes the
// row and its place; rows naming no entry are passed over.
void ApplyColumnListRows(const std::vector<ColumnListRow>& rows, std::vector<AppColumnRecord>& columns);
