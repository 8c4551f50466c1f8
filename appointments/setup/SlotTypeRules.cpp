/*
 * Checks the typed fields of a slot type, stores or deletes it, and turns the column layout into
 * list rows and back. SlotTypeProblems takes the result of FirstShortcutMatch as an argument, so
 * the checks themselves need no database. Both writes catch AppError and hand it back in a
 * SlotTypeWrite beside the statement text, which leaves the report to the caller. ColumnListRows
 * places entries by ColumnOrder, and ApplyColumnListRows sets ColumnOrder from the row's position
 * again.
 */
#include "appointments/setup/SlotTypeRules.h"

#include "appointments/details/AppDetailsInput.h"
#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/WriteTransaction.h"
#include "platform/db/Dao.h"

#include <algorithm>

namespace {

QVariant TextOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// "30" is bound as the number 30, and an empty text as Null. A text that does not parse, or
// overflows, is bound unchanged, so it is not silently turned into 0.
QVariant NumberOrText(const QString& text)
{
    if (text.isEmpty())
        return QVariant();
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    return ok ? QVariant(n) : QVariant(text);
}

}  // namespace

QString SlotTypeProblems(const SlotTypeFields& f, const std::optional<long>& firstMatchID)
{
    QString problems;
    const auto add = [&problems](const char* text) { problems += QLatin1String(text) + QStringLiteral("\r\n"); };
    if (f[1].isEmpty())
        add("Please enter a description for this time slot.");
    // At most one shortcut message appears, because the tests form one chain. A match on the slot
    // type's own ID is no clash: with f[0] "4", a first match of 4 passes and a first match of 2
    // is refused.
    if (f[3].trimmed().isEmpty())
        add("Please enter a shortcut for this time slot.");
    else if (!IsAlphaNumeric(f[3]))
        add("Shortcut must be alphanumeric.");
    else if (firstMatchID && *firstMatchID != BoxNumber(f[0]))
        add("Please choose a different shortcut.");
    // "0" and "000" count as zero because they hold nothing but zeros. 1440 passes and 1441 does
    // not; a text of five or more digits is refused by its size before its value is read.
    if (!IsAllDigits(f[5]))
        add("Invalid length.");
    else if (BoxNumber(f[5]) == 0 && f[5].count(QLatin1Char('0')) == f[5].size())
        add("Length must be greater than zero.");
    else if (f[5].size() > 4 || BoxNumber(f[5]) > 1440)
        add("Length cannot be greater than 1440.");
    return problems;
}

// The result is a free ID only if the last listed row holds the highest one: "7" gives 8.
long NewSlotTypeID(const QString& lastListedID)
{
    if (lastListedID.trimmed().isEmpty())
        return 0;
    return BoxNumber(lastListedID) + 1;
}

QString ProposedShortcut(const QString& description, const QString& shortcut)
{
    if (!shortcut.isEmpty() || description.size() <= 1)
        return shortcut;
    return description.left(1).toUpper();
}

bool IsReservedSlotType(long id)
{
    return id <= 2;
}

QString DeleteSlotTypeQuestion(long appointments, long templates)
{
    QString question;
    if (appointments > 0 || templates > 0)
        question = QStringLiteral("There are %1 appointments and %2 templates with this type. Pressing Yes will "
                                  "PURGE these appointments. \r\n")
                       .arg(appointments)
                       .arg(templates);
    return question + QStringLiteral("Are you sure?");
}

std::optional<long> FirstShortcutMatch(dao::Database& db, const QString& shortcut)
{
    // The shortcut is checked alphanumeric first, so it holds no wildcard.
    auto rs = db.OpenRecordset(QStringLiteral("Select ID From apptimeslots Where QuickCode Like ? Order By ID"),
                               QVariantList{shortcut + QLatin1Char('*')}, dao::dbOpenForwardOnly);
    if (rs->EOF_())
        return std::nullopt;
    return NullToLong(rs->Fields(0));
}

SlotTypeWrite WriteSlotType(dao::Database& db, const SlotTypeFields& f, long color, bool isNew)
{
    SlotTypeWrite r;
    // One value list serves both statements, so both must name the columns in this order. The ID
    // stands last because the update needs it in its Where clause.
    const QVariantList values{TextOrNull(f[1]), qlonglong(color), TextOrNull(f[3]), NumberOrText(f[4]),
                              NumberOrText(f[5]), TextOrNull(f[6]), TextOrNull(f[7]), NumberOrText(f[0])};
    const QString sql =
        isNew ? QStringLiteral("Insert Into apptimeslots (Name, Color, QuickCode, Type, DefaultLength, "
                               "DefaultServiceCode, DefaultDiagCode, ID) Values (?, ?, ?, ?, ?, ?, ?, ?)")
              : QStringLiteral("Update apptimeslots Set Name=?, Color=?, QuickCode=?, Type=?, DefaultLength=?, "
                               "DefaultServiceCode=?, DefaultDiagCode=? Where ID=?");
    QStringList shown;
    for (const QVariant& v : values)
        shown << (v.isNull() ? QStringLiteral("Null") : v.toString());
    r.statement = sql + QStringLiteral("\r\n") + shown.join(QStringLiteral(", "));
    try {
        db.Execute(sql, values, dao::dbFailOnError);
        r.stored = true;
    } catch (const AppError& e) {
        r.error = e;
    }
    return r;
}

// The rows that use the slot type go first and the slot type itself last. Reserved IDs are not
// tested here, so IsReservedSlotType has to be asked before the call.
SlotTypeWrite DeleteSlotTypeEverywhere(dao::Database& db, long id)
{
    SlotTypeWrite r;
    const QString statements[] = {
        QStringLiteral("Delete From appointments Where SlotType=?"),
        QStringLiteral("Delete From apptemplates Where TimeSlot=?"),
        QStringLiteral("Delete From apptimeslots Where ID=?"),
    };
    try {
        WriteTransaction trans(db);
        for (const QString& sql : statements) {
            // Set before each Execute, so after a failure r.statement names the delete that
            // failed.
            r.statement = sql + QStringLiteral("\r\n") + QString::number(id);
            db.Execute(sql, QVariantList{qlonglong(id)}, dao::dbFailOnError);
        }
        trans.Commit();
        // Reached only after Commit returns, so a failing commit also leaves stored false.
        r.stored = true;
    } catch (const AppError& e) {
        r.error = e;
    }
    return r;
}

// --- the column layout tab -----------------------------------------------------------------

QString NextAlignmentName(const QString& name)
{
    if (name == QLatin1String("Right"))
        return QStringLiteral("Left");
    if (name == QLatin1String("Left"))
        return QStringLiteral("Center");
    if (name == QLatin1String("Center"))
        return QStringLiteral("Right");
    return name;
}

std::vector<ColumnListRow> ColumnListRows(const std::vector<AppColumnRecord>& columns)
{
    std::vector<ColumnListRow> rows(columns.size());
    for (const AppColumnRecord& c : columns) {
        // The places should be 0 to n - 1, each once, as RepairColumnOrder makes them: entries A,
        // B, C with places 2, 0, 1 give the rows B, C, A. The range test keeps the index inside
        // rows.
        const size_t place = c.ColumnOrder >= 0 && size_t(c.ColumnOrder) < rows.size() ? size_t(c.ColumnOrder) : 0;
        rows[place] = ColumnListRow{c.ID, c.Name, c.Visible, c.Print, c.Width, AlignmentName(int(c.Align))};
    }
    return rows;
}

void ApplyColumnListRows(const std::vector<ColumnListRow>& rows, std::vector<AppColumnRecord>& columns)
{
    for (size_t r = 0; r < rows.size(); ++r) {
        const ColumnListRow& row = rows[r];
        // Found by ID, because a row's position is its new place and need not match the entry's
        // index. Entries without a row keep their values.
        const auto entry = std::find_if(columns.begin(), columns.end(),
                                        [&row](const AppColumnRecord& c) { return c.ID == row.id; });
        if (entry == columns.end())
            continue;
        entry->Name = row.name;
        entry->Visible = row.visible;
        entry->Print = row.print;
        entry->Width = row.width;
        entry->Align = AlignmentFromName(row.alignment);
        entry->ColumnOrder = long(r);
    }
}
