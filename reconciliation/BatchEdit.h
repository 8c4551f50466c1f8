#pragma once
// The batch edit report: the ministry's acknowledgement of each claims batch,
// one record per batch, read for its viewer; nothing is written.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class MinistryFileReader;

// The captions of the 13 fields of a batch, in row order.
const QStringList& BatchEditCaptions();

// The 13 fields of one record as shown, in either layout; nullopt for a
// record of the older layout whose batch create date is not a date.
std::optional<QStringList> BatchEditFields(const QString& line);

// Reads the open file to its end, an empty line or a check that stops, into
// batches. The check shows its message here. False when it stopped the
// reading. A failure of the device raises.
bool ReadBatchEdit(MinistryFileReader& file, std::vector<QStringList>& batches);
