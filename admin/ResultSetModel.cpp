/*
 * Serves a recordset to a Qt table view as text, reading it on demand in blocks of 256 rows.
 * Installing a set counts it once, and rowCount and columnCount then answer from stored values.
 * data goes through CellText to Block, which moves the set's current row and fills a small cache.
 * These const reads thus share one cursor and one cache.
 */
#include "admin/ResultSetModel.h"

#include "core/Conversions.h"
#include "platform/AppError.h"

namespace {

constexpr long kBlockRows = 256;
// insert uses the default cost of 1, so this counts blocks: 16 * 256 = 4096 rows at most.
constexpr int kBlocksKept = 16;

}  // namespace

ResultSetModel::ResultSetModel(QObject* parent) : QAbstractTableModel(parent)
{
    m_blocks.setMaxCost(kBlocksKept);
}

ResultSetModel::~ResultSetModel() = default;

void ResultSetModel::SetRecordset(std::unique_ptr<dao::Recordset> rs)
{
    beginResetModel();
    m_blocks.clear();
    m_rs = std::move(rs);
    m_fields = m_rs->FieldList();
    m_count = 0;
    // DAO counts only the rows visited so far, hence the trip to the last row; an empty set keeps
    // 0.
    if (!m_rs->EOF_()) {
        m_rs->MoveLast();
        m_count = m_rs->RecordCount();
        m_rs->MoveFirst();
    }
    endResetModel();
}

void ResultSetModel::Clear()
{
    beginResetModel();
    m_blocks.clear();
    m_rs.reset();
    m_fields.clear();
    m_count = 0;
    endResetModel();
}

const dao::Field& ResultSetModel::FieldInfo(int column) const
{
    if (!m_rs)
        RaiseError(dao::errObjectInvalid, QStringLiteral("Object invalid or no longer set."));
    if (column < 0 || column >= int(m_fields.size()))
        RaiseError(dao::errItemNotFound, QStringLiteral("Item not found in this collection."));
    return m_fields[size_t(column)];
}

// first must be a multiple of kBlockRows below m_count. The cache owns the answer, and a later
// insert may evict it, so callers copy at once.
const QStringList* ResultSetModel::Block(long first) const
{
    if (std::vector<QStringList>* cached = m_blocks.object(first))
        return cached->data();
    auto rows = std::make_unique<std::vector<QStringList>>();
    const long last = std::min(first + kBlockRows, m_count);
    rows->reserve(size_t(last - first));
    const long at = m_rs->AbsolutePosition();
    if (at < 0)
        m_rs->MoveFirst();
    // A relative move: from row 600 to block 256 it is -344.
    m_rs->Move(first - std::max(at, 0L));
    const int cols = int(m_fields.size());
    for (long r = first; r < last; ++r) {
        QStringList texts;
        texts.reserve(cols);
        for (int c = 0; c < cols; ++c)
            texts.append(FieldText(m_rs->Fields(c)));
        rows->push_back(std::move(texts));
        if (r + 1 < last)
            m_rs->MoveNext();
    }
    std::vector<QStringList>* kept = rows.release();
    m_blocks.insert(first, kept);
    return kept->data();
}

QString ResultSetModel::CellText(long record, int column) const
{
    if (!m_rs || record < 0 || record >= m_count || column < 0 || column >= int(m_fields.size()))
        return QString();
    // Record 700 is row 188 of the block at 512.
    const long first = record - record % kBlockRows;
    return Block(first)[record - first].at(column);
}

int ResultSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_count);
}

int ResultSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant ResultSetModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    try {
        return CellText(index.row(), index.column());
    } catch (const std::exception&) {
        return QVariant();  // a row gone meanwhile shows empty
    }
}

QVariant ResultSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= int(m_fields.size()))
        return QVariant();
    return m_fields[size_t(section)].Name;
}
