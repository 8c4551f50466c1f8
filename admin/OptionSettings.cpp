/*
 * Translates between the settings store, one database table and the plain values an options screen
 * works with. A numbered list is read up to its first empty value, so its writers leave out blanks
 * and clear the old entries before they write from number 1. The functions that take typed text
 * answer a number or a verdict and store nothing. The placer base is the one value kept in the
 * database, and it is written in a transaction.
 */
#include "admin/OptionSettings.h"

#include "claims/entry/LineCells.h"
#include "claims/history/modSplit.h"
#include "core/Conversions.h"
#include "core/PlacerIds.h"
#include "core/Validation.h"
#include "core/WriteTransaction.h"
#include "core/modSettings.h"
#include "platform/db/Dao.h"

#include <algorithm>

namespace {

QString Get(const QString& section, const QString& key)
{
    // An absent key and a stored empty text look the same to callers, so saving an empty text is
    // enough to remove an entry.
    return GetSetting(gAppName, section, key, QString());
}

// A numbered list: key1, key2, ... up to the first empty value.
QStringList ReadList(const QString& section, const QString& prefix)
{
    QStringList values;
    for (int n = 1;; ++n) {
        const QString v = Get(section, prefix + QString::number(n));
        if (v.isEmpty())
            break;
        values.append(v);
    }
    return values;
}

// Empties key1 up to the first empty one, then writes the values from key1.
void RewriteList(const QString& section, const QString& prefix, const QStringList& values)
{
    // With five stored entries and three new ones, 4 and 5 stay empty; without this loop ReadList
    // would return them behind the new ones.
    for (int n = 1; !Get(section, prefix + QString::number(n)).isEmpty(); ++n)
        SaveSetting(gAppName, section, prefix + QString::number(n), QString());
    for (int i = 0; i < values.size(); ++i)
        SaveSetting(gAppName, section, prefix + QString::number(i + 1), values[i]);
}

long RoundedLeadingNumber(const QString& text)
{
    const double v = RoundHalfEven(LeadingNumber(text));
    // Values outside the 32-bit range become 0 instead of being converted.
    if (v > 2147483647.0 || v < -2147483648.0)
        return 0;
    return long(v);
}

}  // namespace

QList<SplitRow> ReadSplitRows()
{
    QList<SplitRow> rows;
    for (const SplitRule& rule : ReadSplitRules()) {
        if (rule.pass == SplitPass::Technical)
            rows.append({rule.source, rule.target, QString()});
        else
            rows.append({rule.source, QString(), rule.target});
    }
    return rows;
}

// Compares each row with the rules accepted so far, so the earlier row wins and a dropped row
// blocks nothing after it. Take row 1 with For doctor A and Tech doctor B, stored as A!B. A row
// with For doctor B and Pro doctor C is dropped, since B is already a target. C with Tech doctor A
// is dropped too, since A is a technical source, but C with Pro doctor A is stored as C$A.
QList<DroppedSplitRule> WriteSplitRules(const QList<SplitRow>& rows)
{
    struct Stored {
        QString source, target;
        bool technical;
        int row;
    };
    std::vector<Stored> stored;
    QList<DroppedSplitRule> dropped;
    QStringList values;
    for (int i = 0; i < rows.size(); ++i) {
        const SplitRow& r = rows[i];
        // A row without a For doctor would store a rule of no provider.
        if (r.forDoctor.isEmpty())
            continue;
        const bool technical = !r.techDoctor.isEmpty();
        if (!technical && r.proDoctor.isEmpty())
            continue;
        const QString target = technical ? r.techDoctor : r.proDoctor;
        // 0 can stand for no conflict because row numbers start at 1.
        int conflict = 0;
        for (const Stored& s : stored) {
            // A technical rule meets the new rule's Tech doctor, a
            // professional one its Pro doctor; either its For doctor.
            const QString& sameKind = s.technical ? r.techDoctor : r.proDoctor;
            if (s.source == sameKind || s.target == r.forDoctor) {
                conflict = s.row;
                break;
            }
        }
        if (conflict) {
            dropped.append({i + 1, conflict, r});
            continue;
        }
        stored.push_back({r.forDoctor, target, technical, i + 1});
        values.append(r.forDoctor + (technical ? QLatin1Char('!') : QLatin1Char('$')) + target);
    }
    RewriteList(QStringLiteral("Split"), QStringLiteral("Split"), values);
    return dropped;
}

QString DroppedSplitRulesMessage(const QList<DroppedSplitRule>& dropped)
{
    if (dropped.isEmpty())
        return QString();
    QString text = QStringLiteral("These split pairs were not saved, since each conflicts with an earlier pair:");
    for (const DroppedSplitRule& d : dropped) {
        const bool technical = !d.rule.techDoctor.isEmpty();
        text += QStringLiteral("\r\nRow %1 (%2 %3 %4) conflicts with row %5")
                    .arg(d.row)
                    .arg(d.rule.forDoctor, technical ? QStringLiteral("Tech") : QStringLiteral("Pro"),
                         technical ? d.rule.techDoctor : d.rule.proDoctor)
                    .arg(d.conflictsWith);
    }
    return text + QLatin1Char('.');
}

QStringList ReadBagCodes()
{
    return ReadList(QStringLiteral("SC"), QStringLiteral("SC"));
}

void WriteBagCodes(const QStringList& codes)
{
    QStringList values;
    for (const QString& c : codes)
        if (!c.isEmpty())
            values.append(c.toUpper());
    RewriteList(QStringLiteral("SC"), QStringLiteral("SC"), values);
}

std::array<QString, 26> ReadSimpleCopies()
{
    std::array<QString, 26> copies;
    for (int i = 0; i < 26; ++i)
        copies[i] = Get(QStringLiteral("SimpleLabel"), QStringLiteral("Simple") + QChar(u'A' + i));
    return copies;
}

// Saves all 26 letters, empty texts too, so clearing a letter also clears what was stored for it.
void WriteSimpleCopies(const std::array<QString, 26>& copies)
{
    for (int i = 0; i < 26; ++i)
        SaveSetting(gAppName, QStringLiteral("SimpleLabel"), QStringLiteral("Simple") + QChar(u'A' + i), copies[i]);
}

long LabelCountFromText(const QString& text)
{
    // Text without a number gives 0 and becomes 1; 25 becomes 20, while 99999999999 is out of
    // range, turns into 0 and also ends as 1.
    return std::clamp(RoundedLeadingNumber(text), 1L, 20L);
}

long NextIdUnderFromText(const QString& text)
{
    return RoundedLeadingNumber(text);
}

// Apart from spaces around it, the whole text has to be a number: 0.6 rounds to 1 and is accepted,
// 0.4 rounds to 0 and is refused, and so is "12 pt".
std::optional<long> BackupDymoFontFromText(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || RoundHalfEven(v) < 1 || v > 2147483647.0)
        return std::nullopt;
    return long(RoundHalfEven(v));
}

int BagTypeIndex(const QString& stored)
{
    if (stored.isEmpty() || stored == QLatin1String("0"))
        return 0;
    if (stored == QLatin1String("1"))
        return 1;
    return 2;
}

bool IsValidNextPlacer(const QString& text)
{
    return text.isEmpty() || (IsAllDigits(text) && PlacerNumber(text).has_value());
}

std::optional<QString> ReadPlacerBase(dao::Database& db)
{
    auto rs = db.OpenRecordset(QStringLiteral("Select ParamValue From OtherParams Where ParamName = ?"),
                               {QStringLiteral("PlacerID")}, dao::dbOpenForwardOnly);
    std::optional<QString> value;
    // A row with an empty value answers an empty text, which callers can tell from nullopt for no
    // row.
    if (!rs->EOF_())
        value = rs->Fields(0).toString();
    rs->Close();
    return value;
}

void WritePlacerBase(dao::Database& db, const QString& value)
{
    WriteTransaction write(db);
    db.Execute(QStringLiteral("Update OtherParams Set ParamValue = ? Where ParamName = ?"),
               {value, QStringLiteral("PlacerID")}, dao::dbFailOnError);
    // Reads the count of the Update just run, so no other statement may come between the two.
    if (db.RecordsAffected() == 0)
        db.Execute(QStringLiteral("Insert Into OtherParams (ParamName, ParamValue) Values (?, ?)"),
                   {QStringLiteral("PlacerID"), value}, dao::dbFailOnError);
    write.Commit();
}

QStringList LabelSoftwarePrinters(const QStringList& printers)
{
    QStringList found;
    for (const QString& p : printers) {
        // Lower case serves the comparison only; the names returned keep their spelling.
        const QString lower = p.toLower();
        if (lower.contains(QLatin1String("dymo")) || lower.contains(QLatin1String("costar")))
            found.append(p);
    }
    return found;
}
