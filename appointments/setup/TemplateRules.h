#pragma once
// The rules of the day-template editor and the setup dialog's options,
// free of the window: where an inserted band starts, how far "+" and "-"
// move one, and which line heights the print options take.
#include <QString>
#include <optional>
#include <vector>

// The start of a new band: 0 in an empty template, else an hour after the
// current row (9:00 am after the midnight row). nullopt once that reaches
// the end of the day: such a band would start after midnight.
std::optional<long> TemplateInsertTime(bool emptyTemplate, long currentTime);

// The new start of row `row` of a template's starts (in time order) moved
// by one step later or earlier: strictly between its neighbours (before
// 1440 for the last row); the first row never moves. nullopt: no move.
std::optional<long> TemplateMovedTime(const std::vector<long>& starts, int row, long step, bool later);

// The line-height factor a typed text gives: its leading number with "."
// as the decimal point, taken when it lies from 1 to 3.
std::optional<double> LineHeightFromText(const QString& text);
