#pragma once
// A result set shown by a view without a cell object per cell: texts are
// read from the set in blocks of rows as the view asks for them, and only a
// few blocks are kept, so a million rows take the memory of a few hundred.
#include "platform/db/Dao.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QStringList>
#include <memory>
#include <vector>

class ResultSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultSetModel(QObject* parent = nullptr);
    ~ResultSetModel() override;

    // Takes the set (moved to its last row to count it) and shows it.
    void SetRecordset(std::unique_ptr<dao::Recordset> rs);
    void Clear();
    bool HasResult() const { return m_rs != nullptr; }

    long RecordCount() const { return m_count; }
    int FieldCount() const { return int(m_fields.size()); }
    // 3420 without a result set, 3265 for a column it does not have.
    const dao::Field& FieldInfo(int column) const;
    // The text of a record's cell as the grid shows it.
    QString CellText(long record, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const QStringList* Block(long first) const;
    std::unique_ptr<dao::Recordset> m_rs;
    std::vector<dao::Field> m_fields;
    long m_count = 0;
    mutable QCache<long, std::vector<QStringList>> m_blocks;
};
