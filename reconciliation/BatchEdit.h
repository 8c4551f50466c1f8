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

// The batches of a report kept field by field, as the viewer shows them (a
// row for each field). Batches in a row mostly share a field's text, so each
// field is kept as runs: a text and the batches that have it.
class BatchEditBatches {
public:
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // The 13 cells of one batch, in row order.
    QStringList operator[](size_t batch) const;
    // A field's text in one batch.
    const QString& Text(int field, size_t batch) const;
    // first, then every batch's text of a field, in order: the field's row.
    QStringList Row(int field, const QString& first) const;
    // A run of batches with the same text of a field: from its first batch
    // to the next run's first (or the last batch).
    struct Run {
        QString text;
        size_t first = 0;
    };
    const std::vector<Run>& Runs(int field) const { return m_runs[field]; }

private:
    friend bool ReadBatchEdit(MinistryFileReader& file, BatchEditBatches& batches);
    std::vector<Run> m_runs[kBatchEditFields];
    size_t m_count = 0;
};

// Reads the open file to its end, an empty line or a check that stops, into
// batches. The check shows its message here. False when it stopped the
// reading. A failure of the device raises.
bool ReadBatchEdit(MinistryFileReader& file, BatchEditBatches& batches);
// The same, each batch as a list of its 13 cells.
bool ReadBatchEdit(MinistryFileReader& file, std::vector<QStringList>& batches);
