#pragma once
// The stored forms the options dialog reads and writes, free of its controls:
// the numbered lists of the settings store (split rules, bag-label codes,
// simple-label copies), the number rules of its boxes and the placer base in
// OtherParams. The dialog maps them onto its controls.
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace dao {
class Database;
}

// One line of the split grid: a rule sends the For doctor's technical
// (Tech) or professional (Pro) component to another provider.
struct SplitRow {
    QString forDoctor;
    QString techDoctor;
    QString proDoctor;
    bool operator==(const SplitRow&) const = default;
};

// The stored split rules (ReadSplitRules of the split) as grid rows.
QList<SplitRow> ReadSplitRows();
// A grid row Save did not store, with the earlier row it conflicts with.
struct DroppedSplitRule {
    int row = 0;          // 1-based data row of the grid
    int conflictsWith = 0;
    SplitRow rule;
};
// Empties the stored rules, then stores the rows' rules from Split1 without
// gaps. Skipped: rows without a For doctor or without a target; dropped: a
// rule whose source or target an earlier rule already uses the other way.
QList<DroppedSplitRule> WriteSplitRules(const QList<SplitRow>& rows);
// The message listing the dropped rules; "" when none.
QString DroppedSplitRulesMessage(const QList<DroppedSplitRule>& dropped);

// SC1, SC2, ... up to the first empty value.
QStringList ReadBagCodes();
// Empties the list, then stores the codes that are not empty, upper case.
void WriteBagCodes(const QStringList& codes);

// SimpleLabel/SimpleA .. SimpleZ: the copies text of each letter, "" absent.
std::array<QString, 26> ReadSimpleCopies();
void WriteSimpleCopies(const std::array<QString, 26>& copies);

// The label count of a typed text: its leading number rounded, into 1 to 20.
long LabelCountFromText(const QString& text);
// The patient-number limit of a typed text: its leading number rounded, 0
// when the text starts with none.
long NextIdUnderFromText(const QString& text);
// The label magnification to store: a number that rounds to at least 1;
// nullopt leaves the key as it is.
std::optional<long> BackupDymoFontFromText(const QString& text);
// The bag type button for a stored value: "0" or absent None, "1" Simple,
// anything else Extended.
int BagTypeIndex(const QString& stored);
// Whether the next-placer box may be stored: empty, or digits that count as
// a placer number (fewer than ten).
bool IsValidNextPlacer(const QString& text);

// The ParamValue of the OtherParams row 'PlacerID'; nullopt without a row.
std::optional<QString> ReadPlacerBase(dao::Database& db);
// Sets the row's ParamValue, adding the row when missing. Failures raise.
void WritePlacerBase(dao::Database& db, const QString& value);

// Printers whose name holds "dymo" or "costar" in any case, in list order.
QStringList LabelSoftwarePrinters(const QStringList& printers);
