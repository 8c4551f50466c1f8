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

constexpr int kBatchEditFields = 13;

// The batches of a report kept field by field, as the viewer shows them
// (a row for each field): the texts of one field for every batch in order.
class BatchEditBatches {
public:
    size_t size() const { return size_t(m_fields[0].size()); }
    bool empty() const { return m_fields[0].isEmpty(); }
    // The 13 cells of one batch, in row order.
    QStringList operator[](size_t batch) const;
    // Every batch's text of a field.
    const QStringList& Field(int field) const { return m_fields[field]; }

private:
    friend bool ReadBatchEdit(MinistryFileReader& file, BatchEditBatches& batches);
    QStringList m_fields[kBatchEditFields];
};

// Reads the open file to its end, an empty line or a check that stops, into
// batches. The check shows its message here. False when it stopped the
// reading. A failure of the device raises.
bool ReadBatchEdit(MinistryFileReader& file, BatchEditBatches& batches);
// The same, each batch as a list of its 13 cells.
bool ReadBatchEdit(MinistryFileReader& file, std::vector<QStringList>& batches);
