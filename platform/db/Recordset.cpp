#include "platform/db/DbInternal.h"
#include "platform/db/JetFunctions.h"
#include "platform/db/JetTypes.h"
#include "platform/db/TextRows.h"

#include <QRegularExpression>
#include <QSet>
#include <cstring>
#include <functional>

namespace dao {

namespace {
// Results up to this many rows are read whole; longer ones are copied into a
// temporary table in one pass (the only time the file is read-locked) and
// read from there in windows of this size.
constexpr int Batch = 2000;

QString quoteName(const QString& n) { return QLatin1Char('"') + QString(n).replace('"', "\"\"") + QLatin1Char('"'); }

// The copy of a long result: the position of a row (1 for the first) and
// the set's column i.
const QString kCopyPosition = QStringLiteral("cv_pos");
QString copyColumn(int i) { return QStringLiteral("c%1").arg(i); }
// "c0,c1,...": every column of a copy of a set width columns wide.
QString copyColumns(int width)
{
    QStringList columns;
    for (int i = 0; i < width; ++i) columns << copyColumn(i);
    return columns.join(',');
}

// One value of a row read: as SQLite gave it, converted when the field is
// first read, since most look-ups read few of the columns they select.
struct Cell {
    qint64 num = 0;         // an INTEGER, a REAL's bits, the offset of a text or blob, or a value's index
    int size = 0;           // bytes of a text or blob; -1 when SQLite gave no pointer
    int type = SQLITE_NULL; // storage class, or Converted
};
constexpr int Converted = 0;

// Texts and blobs of the rows read, one after the other.
class Bytes {
public:
    const char* data() const { return m_data.get(); }
    qint64 size() const { return m_size; }
    void clear() { m_size = 0; }
    void append(const char* p, qint64 n)
    {
        if (m_size + n > m_capacity) {
            qint64 cap = std::max<qint64>(m_capacity * 2, 4096);
            while (cap < m_size + n) cap *= 2;
            std::unique_ptr<char[]> grown(new char[size_t(cap)]);
            if (m_size) std::memcpy(grown.get(), m_data.get(), size_t(m_size));
            m_data = std::move(grown);
            m_capacity = cap;
        }
        std::memcpy(m_data.get() + m_size, p, size_t(n));
        m_size += n;
    }

private:
    std::unique_ptr<char[]> m_data;
    qint64 m_size = 0;
    qint64 m_capacity = 0;
};

// The rows read, width cells each.
struct Window {
    int width = 0;
    long rows = 0;
    std::vector<Cell> cells;
    Bytes bytes;
    std::vector<QVariant> values;  // converted cells
    void clear()
    {
        rows = 0;
        cells.clear();
        bytes.clear();
        values.clear();
    }
    qint64 keep(QVariant v)
    {
        // most sets have a field or two read per row
        if (values.size() == values.capacity()) values.reserve(std::max<size_t>(values.size() * 2, size_t(std::max(rows, 16L))));
        values.push_back(std::move(v));
        return qint64(values.size() - 1);
    }
};
}  // namespace

struct Recordset::Impl {
    std::shared_ptr<Database> owner;
    Database::Impl* db = nullptr;
    QString name;
    int type = dbOpenDynaset;
    QVariantList params;
    std::shared_ptr<RecordsetSource> src;
    std::shared_ptr<const jet::Translation> tr;
    bool open = true;

    // Shared with the source while no column takes its type from a row.
    std::shared_ptr<const ColumnSet> cols;
    int columnCount = 0;  // visible columns
    int rowidCol = -1;    // first hidden column, then the identity columns
    bool updatable = false;

    bool complete = true;
    QString temp;
    long total = 0;           // rows of the set, those added through it too
    long baseRows = 0;        // rows the statement gave
    long added = 0;
    long windowStart = 0;
    Window window;
    QSet<long> deleted;

    long pos = -1;
    bool bof = true, eof = true;
    long visited = 0;         // of the statement's rows

    int editMode = dbEditNone;
    std::vector<QVariant> buffer;
    std::vector<bool> changed;
    bool noMatch = false;
    QString findCriteria, findSql;
    std::vector<int> findColumns;  // set column of each parameter of findSql

    // How rows are written back: the columns read with a row (rowid, the
    // set's columns of its table, the identity columns) and where they go.
    QString rowColumns;
    std::vector<int> rowMap;

    void requireOpen() const
    {
        if (!open || !db || !db->db) RaiseDao(errObjectInvalid, QStringLiteral("Object invalid or no longer set."));
    }
    void execute();
    void run();
    sqlite3_stmt* statement();
    std::shared_ptr<const ColumnSet> describe(sqlite3_stmt* st) const;
    void useColumns(sqlite3_stmt* st);
    void fillCell(Cell& c, sqlite3_stmt* st, int from, int col);
    void readRow(sqlite3_stmt* st);
    void addEmptyRow();
    void dropTemp();
    void loadWindow(long position);
    bool inWindow(long position) const { return complete || (position >= windowStart && position < windowStart + window.rows); }
    Cell& cellAt(long position, int col);
    QVariant value(long position, int col);
    void bindCell(sqlite3_stmt* st, int index, long position, int col);
    void setPosition(long p);
    long current();
    // The cell of a column of the current row for the typed readers;
    // nullptr while an edit is pending, where Fields answers from its buffer.
    const Cell* readCell(int index);
    int index(const QString& n) const;
    const Field* baseField(int col) const;
    void prepareRowColumns();
    QString identity(long position, std::vector<int>* binds);
    void storeRow(long position, sqlite3_stmt* st);
    void refetch(long position);
    void onCopy(const QString& sql, const std::function<void(sqlite3_stmt*)>& bind);
    bool matches(const QString& criteria, long position);
    void find(const QString& criteria, bool forward, bool fromEnd);
};

[[noreturn]] static void recordDeleted() { RaiseDao(errLocked, QStringLiteral("Record is deleted.")); }

// A value kept as SQLite gave it.
static inline void keepRaw(Cell& c, sqlite3_value* v, int storage, Bytes& bytes)
{
    c.type = storage;
    switch (storage) {
    case SQLITE_INTEGER: c.num = sqlite3_value_int64(v); break;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        std::memcpy(&c.num, &d, sizeof d);
        break;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const char* p = storage == SQLITE_TEXT ? reinterpret_cast<const char*>(sqlite3_value_text(v))
                                               : static_cast<const char*>(sqlite3_value_blob(v));
        const int size = sqlite3_value_bytes(v);
        c.num = qint64(bytes.size());
        c.size = p ? size : -1;
        if (p && size > 0) bytes.append(p, size);
        break;
    }
    default: break;
    }
}

// A value of column from of the statement's row for column col of the set:
// raw for hidden columns and where the conversion needs nothing but the
// value, else converted at once. The row's values stay valid until the next
// step; the statement is used by this thread only.
void Recordset::Impl::fillCell(Cell& c, sqlite3_stmt* st, int from, int col)
{
    sqlite3_value* v = sqlite3_column_value(st, from);
    const int storage = sqlite3_value_type(v);
    if (col < columnCount) {
        const Field& f = cols->fields[size_t(col)];
        const bool typed = cols->typed[size_t(col)];
        if (!CanKeepRaw(storage, f.Type, typed)) {
            c.type = Converted;
            c.num = window.keep(ReadValue(st, from, f.Type, typed));
            return;
        }
    }
    keepRaw(c, v, storage, window.bytes);
}

void Recordset::Impl::readRow(sqlite3_stmt* st)
{
    const Field* fields = cols->fields.data();
    const std::vector<bool>& typed = cols->typed;
    const int n = cols->width;
    window.width = n;
    if (window.cells.empty()) window.cells.reserve(size_t(n) * 64);
    const size_t first = window.cells.size();
    window.cells.resize(first + size_t(n));
    Cell* row = window.cells.data() + first;
    for (int i = 0; i < n; ++i) {
        sqlite3_value* v = sqlite3_column_value(st, i);
        const int storage = sqlite3_value_type(v);
        if (i < columnCount && !CanKeepRaw(storage, fields[i].Type, typed[size_t(i)])) {
            row[i].type = Converted;
            row[i].num = window.keep(ReadValue(st, i, fields[i].Type, typed[size_t(i)]));
            continue;
        }
        keepRaw(row[i], v, storage, window.bytes);
    }
    ++window.rows;
}

// A row added through the set: Null until storeRow fills it.
void Recordset::Impl::addEmptyRow()
{
    window.width = cols->width;
    window.cells.resize(window.cells.size() + size_t(window.width));
    ++window.rows;
}

Cell& Recordset::Impl::cellAt(long p, int col)
{
    if (!inWindow(p)) loadWindow(p);
    return window.cells[size_t(p - windowStart) * size_t(window.width) + size_t(col)];
}

QVariant Recordset::Impl::value(long p, int col)
{
    Cell& c = cellAt(p, col);
    switch (c.type) {
    case Converted: return window.values[size_t(c.num)];
    case SQLITE_NULL: return QVariant();
    default: break;
    }
    if (col >= columnCount) return c.type == SQLITE_INTEGER ? QVariant(qlonglong(c.num)) : QVariant();
    RawValue raw;
    raw.type = c.type;
    if (c.type == SQLITE_INTEGER) raw.integer = c.num;
    else if (c.type == SQLITE_FLOAT) std::memcpy(&raw.real, &c.num, sizeof raw.real);
    else {
        // SQLite gives "" for an empty text, which reads as an empty, not a null, string.
        raw.bytes = c.size < 0 ? nullptr : (c.size == 0 ? "" : window.bytes.data() + c.num);
        raw.size = std::max(c.size, 0);
    }
    const Field& f = cols->fields[size_t(col)];
    QVariant v = ConvertValue(raw, f.Type, cols->typed[size_t(col)]);
    if (c.type == SQLITE_TEXT || c.type == SQLITE_BLOB) {
        // Kept, so that reading the field again shares the text.
        c.type = Converted;
        c.num = window.keep(v);
    }
    return v;
}

// Binds a value exactly as it was read.
void Recordset::Impl::bindCell(sqlite3_stmt* st, int i, long p, int col)
{
    const Cell& c = cellAt(p, col);
    switch (c.type) {
    case Converted: BindValue(st, i, window.values[size_t(c.num)]); break;
    case SQLITE_INTEGER: sqlite3_bind_int64(st, i, c.num); break;
    case SQLITE_FLOAT: {
        double d;
        std::memcpy(&d, &c.num, sizeof d);
        sqlite3_bind_double(st, i, d);
        break;
    }
    case SQLITE_TEXT: sqlite3_bind_text(st, i, c.size > 0 ? window.bytes.data() + c.num : "", std::max(c.size, 0), SQLITE_TRANSIENT); break;
    case SQLITE_BLOB:
        if (c.size > 0) sqlite3_bind_blob(st, i, window.bytes.data() + c.num, c.size, SQLITE_TRANSIENT);
        else sqlite3_bind_zeroblob(st, i, 0);
        break;
    default: sqlite3_bind_null(st, i); break;
    }
}

std::shared_ptr<const ColumnSet> Recordset::Impl::describe(sqlite3_stmt* st) const
{
    auto c = std::make_shared<ColumnSet>();
    std::vector<Field>& fields = c->fields;
    std::vector<bool>& typed = c->typed;
    QHash<QString, int>& byName = c->byName;
    const int n = sqlite3_column_count(st);
    const int columnCount = n - tr->hiddenColumns();
    c->columnCount = columnCount;
    c->width = n;
    c->rowidCol = tr->rowidColumn ? columnCount : -1;
    fields.reserve(size_t(std::max(columnCount, 0)));
    // What the statement tells of its columns, when it could tell.
    const bool told = tr->columns.size() == size_t(columnCount);
    QHash<QString, int> bare;
    int expr = 0;
    for (int i = 0; i < columnCount; ++i) {
        Field f;
        f.OrdinalPosition = i;
        f.Name = QString::fromUtf8(sqlite3_column_name(st, i));
        const char* table = sqlite3_column_table_name(st, i);
        const char* origin = sqlite3_column_origin_name(st, i);
        const char* decl = sqlite3_column_decltype(st, i);
        if (table) f.SourceTable = QString::fromUtf8(table);
        if (origin) f.SourceField = QString::fromUtf8(origin);
        // An expression without AS is named as the engine names it.
        static const QRegularExpression exprChars(QStringLiteral("[()+\\-*/&'|,=<>]"));
        const bool named = told && tr->columns[size_t(i)].named;
        if (!origin && !named && f.Name.contains(exprChars))
            f.Name = QStringLiteral("Expr%1").arg(1000 + expr++);
        if (decl) {
            JetTypeFromDeclared(QString::fromUtf8(decl), &f);
            if (table && origin)
                if (const TableDef* td = db->table(f.SourceTable))
                    if (const Field* tf = td->FindField(f.SourceField)) {
                        f.Required = tf->Required;
                        f.Attributes = tf->Attributes;
                    }
        }
        // Money and dates from expressions read as such when the statement
        // tells their type; other expressions take it from the first row.
        const int hint = decl ? 0 : tr->columnTypes.at(i, columnCount);
        if (hint == dbCurrency || hint == dbDate) {
            f.Type = DataTypeEnum(hint);
            f.Size = 8;
        }
        const bool known = decl || hint == dbCurrency || hint == dbDate;
        typed.push_back(known);
        if (!known) c->anyUntyped = true;
        QString qual = told ? tr->columns[size_t(i)].qualifier : QString();
        if (qual.isEmpty()) qual = f.SourceTable;
        c->qualifier.push_back(qual);
        bare[f.Name.toLower()] += 1;
        fields.push_back(f);
    }
    // Columns that share a name (Select * over a join) are named by their
    // table or alias, "C.ClaimID"; both that and the bare name answer.
    for (int i = 0; i < columnCount; ++i) {
        Field& f = fields[size_t(i)];
        if (bare.value(f.Name.toLower()) > 1 && !f.SourceTable.isEmpty()) f.Name = c->qualifier[size_t(i)] + QLatin1Char('.') + f.Name;
    }
    for (int i = 0; i < columnCount; ++i) {
        const Field& f = fields[size_t(i)];
        const QString key = f.Name.toLower();
        if (!byName.contains(key)) byName.insert(key, i);
        const QString b = key.section(QLatin1Char('.'), -1);
        if (!byName.contains(b)) byName.insert(b, i);
    }
    // Callers mostly spell a name as the column does; those look-ups then
    // need no lower-casing and give what the lower-case table gives.
    for (int i = 0; i < columnCount; ++i) {
        const QString& full = fields[size_t(i)].Name;
        for (const QString& sp : {full, full.section(QLatin1Char('.'), -1)})
            if (std::none_of(c->spelled.begin(), c->spelled.end(), [&](const auto& e) { return e.first == sp; }))
                c->spelled.emplace_back(sp, byName.value(sp.toLower(), -1));
    }
    return c;
}

// The statement of the set, reset and unbound: the one its columns were read
// from while the cache keeps it, else from the cache by its text.
sqlite3_stmt* Recordset::Impl::statement()
{
    if (src->stmt && src->generation == db->statementGeneration) {
        db->justTranslated = false;
        sqlite3_reset(src->stmt);
        sqlite3_clear_bindings(src->stmt);
        return src->stmt;
    }
    return db->prepare(tr->sql, name, tr.get());
}

// Columns are described once per prepared statement.
void Recordset::Impl::useColumns(sqlite3_stmt* st)
{
    if (!src->columns || src->stmt != st || src->generation != db->statementGeneration) {
        src->columns = describe(st);
        src->stmt = st;
        src->generation = db->statementGeneration;
    }
    cols = src->columns;
    columnCount = cols->columnCount;
    rowidCol = cols->rowidCol;
}

void Recordset::Impl::dropTemp()
{
    if (temp.isEmpty() || !db || !db->db) return;
    sqlite3_exec(db->db, ("DROP TABLE IF EXISTS temp." + quoteName(temp)).toUtf8().constData(), nullptr, nullptr, nullptr);
    temp.clear();
}

namespace {
// A statement outside the cache, finalized however the scope is left.
struct OwnStatement {
    sqlite3_stmt* st = nullptr;
    ~OwnStatement() { sqlite3_finalize(st); }
};
}  // namespace

// Runs the statement of the set; again, translated anew, when the schema
// changed since it was translated.
void Recordset::Impl::execute()
{
    bool first = true;
    RetryOnSchemaChange([&] {
        if (!first) {
            // The sources were dropped with the old schema.
            src = db->source(name, type);
            tr = src->tr;
            updatable = tr->rowidColumn && !db->readOnly;
        }
        first = false;
        run();
    });
}

void Recordset::Impl::run()
{
    dropTemp();
    window.clear();
    deleted.clear();
    added = 0;
    rowColumns.clear();
    rowMap.clear();
    findCriteria.clear();
    sqlite3_stmt* st = statement();
    for (int i = 0; i < params.size(); ++i) BindValue(st, i + 1, params[i]);
    useColumns(st);
    int rc;
    bool typesFromRows = cols->anyUntyped;
    while ((rc = db->step(st)) == SQLITE_ROW) {
        if (typesFromRows) {
            // Expression columns take their type from the first row.
            auto own = std::make_shared<ColumnSet>(*cols);
            for (int i = 0; i < columnCount; ++i)
                if (!own->typed[size_t(i)]) {
                    switch (sqlite3_column_type(st, i)) {
                    case SQLITE_INTEGER: own->fields[size_t(i)].Type = dbLong; break;
                    case SQLITE_FLOAT: own->fields[size_t(i)].Type = dbDouble; break;
                    case SQLITE_BLOB: own->fields[size_t(i)].Type = dbLongBinary; break;
                    default: own->fields[size_t(i)].Type = dbText; break;
                    }
                }
            cols = std::move(own);
            typesFromRows = false;
        }
        readRow(st);
        if (window.rows > Batch) break;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const int ext = sqlite3_extended_errcode(db->db);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db->db));
        sqlite3_reset(st);
        RaiseSqliteError(ext, msg, name, tr->verb);
    }
    sqlite3_reset(st);
    windowStart = 0;
    if (rc == SQLITE_DONE) {
        complete = true;
        total = window.rows;
    } else {
        // A long result: copy it once, then page through the copy. Rows
        // written through the set are written to the copy as well.
        complete = false;
        window.clear();
        const QString copy = QStringLiteral("cv_rs%1").arg(++db->tempCounter);
        // The copy's columns go by position and its rows by a key of its
        // own, whatever the statement calls its columns (one may be "rowid").
        const QString columns = copyColumns(cols->width);
        const QString create = "CREATE TEMP TABLE " + quoteName(copy) + " (" + kCopyPosition + " INTEGER PRIMARY KEY, "
                               + columns + ')';
        if (sqlite3_exec(db->db, create.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            RaiseSqlite(db->db, sqlite3_extended_errcode(db->db), name, tr->verb);
        temp = copy;
        const QString fill = "INSERT INTO temp." + quoteName(copy) + " (" + columns + ") " + tr->sql;
        OwnStatement cs;
        rc = sqlite3_prepare(db->db, fill.toUtf8().constData(), -1, &cs.st, nullptr);
        if (rc == SQLITE_OK) {
            for (int i = 0; i < params.size(); ++i) BindValue(cs.st, i + 1, params[i]);
            rc = db->step(cs.st);
        }
        if (rc != SQLITE_DONE) {
            // A copy that failed halfway is of no use.
            const int ext = sqlite3_extended_errcode(db->db);
            const QString msg = QString::fromUtf8(sqlite3_errmsg(db->db));
            dropTemp();
            RaiseSqliteError(ext, msg, name, tr->verb);
        }
        OwnStatement ms;
        sqlite3_prepare_v2(db->db, ("SELECT max(" + kCopyPosition + ") FROM temp." + quoteName(temp)).toUtf8().constData(), -1,
                           &ms.st, nullptr);
        total = sqlite3_step(ms.st) == SQLITE_ROW ? long(sqlite3_column_int64(ms.st, 0)) : 0;
        loadWindow(0);
    }
    baseRows = total;
    visited = 0;
    if (total > 0) setPosition(0);
    else { pos = -1; bof = eof = true; }
}

void Recordset::Impl::loadWindow(long position)
{
    // The copy is this connection's own: a statement on it only needs
    // preparing again after a change of schema.
    RetryOnSchemaChange([&] {
        window.clear();
        windowStart = position;
        const QString q = "SELECT " + copyColumns(cols->width) + " FROM temp." + quoteName(temp) + " WHERE " + kCopyPosition + " > ? ORDER BY "
                          + kCopyPosition + " LIMIT " + QString::number(Batch);
        sqlite3_stmt* st = db->prepare(q, name, tr.get(), true);
        sqlite3_bind_int64(st, 1, position);
        int rc;
        while ((rc = db->step(st)) == SQLITE_ROW) readRow(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) RaiseSqlite(db->db, sqlite3_extended_errcode(db->db), name, tr->verb);
    });
}

void Recordset::Impl::setPosition(long p)
{
    pos = p;
    bof = p < 0;
    eof = p >= total;
    if (p >= 0 && p < baseRows) visited = std::max(visited, p + 1);
}

long Recordset::Impl::current()
{
    requireOpen();
    if (pos < 0 || pos >= total) RaiseDao(errNoCurrentRecord, QStringLiteral("No current record."));
    if (deleted.contains(pos)) recordDeleted();
    (void)cellAt(pos, 0);
    return pos;
}

int Recordset::Impl::index(const QString& n) const
{
    for (const auto& [spelling, column] : cols->spelled)
        if (spelling.size() == n.size() && std::memcmp(spelling.constData(), n.constData(), size_t(n.size()) * sizeof(QChar)) == 0) {
            if (column >= 0) return column;
            break;
        }
    const QString key = n.toLower();
    const auto it = cols->byName.constFind(key);
    if (it != cols->byName.constEnd()) return it.value();
    const int dot = key.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        // "X.col" names a column read through alias or table X.
        const QString q = key.left(dot), c = key.mid(dot + 1);
        const std::vector<Field>& fields = cols->fields;
        for (int i = 0; i < columnCount; ++i)
            if (cols->qualifier[size_t(i)].compare(q, Qt::CaseInsensitive) == 0
                && fields[size_t(i)].SourceField.compare(c, Qt::CaseInsensitive) == 0)
                return i;
        // A table named although the statement gave it an alias.
        const QString t = tr->aliases.value(q);
        if (t.compare(q, Qt::CaseInsensitive) == 0)
            for (int i = 0; i < columnCount; ++i) {
                const Field& f = fields[size_t(i)];
                if (f.SourceTable.compare(t, Qt::CaseInsensitive) == 0 && f.SourceField.compare(c, Qt::CaseInsensitive) == 0) return i;
            }
        for (int i = 0; i < columnCount; ++i)
            if (fields[size_t(i)].Name.compare(c, Qt::CaseInsensitive) == 0 && fields[size_t(i)].SourceTable.isEmpty()) return i;
    }
    return -1;
}

const Field* Recordset::Impl::baseField(int col) const
{
    const Field& f = cols->fields[size_t(col)];
    if (f.SourceField.isEmpty() || f.SourceTable.compare(tr->singleTable, Qt::CaseInsensitive) != 0) return nullptr;
    const TableDef* td = db->table(tr->singleTable);
    return td ? td->FindField(f.SourceField) : nullptr;
}

void Recordset::Impl::prepareRowColumns()
{
    if (!rowMap.empty()) return;
    QStringList names{QStringLiteral("rowid")};
    rowMap.push_back(rowidCol);
    for (int i = 0; i < columnCount; ++i)
        if (baseField(i)) {
            names << quoteName(cols->fields[size_t(i)].SourceField);
            rowMap.push_back(i);
        }
    for (qsizetype k = 0; k < tr->identity.size(); ++k) {
        names << quoteName(tr->identity[k]);
        rowMap.push_back(rowidCol + 1 + int(k));
    }
    rowColumns = names.join(',');
}

// The WHERE condition that finds the row at position as it was read: its
// key, or on a table without one its rowid and every value, so that a
// rowid taken over by a new row never matches. binds: the set's columns
// whose values it takes, in order.
QString Recordset::Impl::identity(long p, std::vector<int>* binds)
{
    QStringList conds;
    bool nullKey = false;
    for (qsizetype k = 0; k < tr->identity.size(); ++k) {
        const int col = rowidCol + 1 + int(k);
        const QString c = quoteName(tr->identity[k]);
        if (!tr->keyed) {
            conds << c + " IS ? COLLATE BINARY";
            binds->push_back(col);
        } else if (cellAt(p, col).type == SQLITE_NULL) {
            conds << c + " IS NULL";
            nullKey = true;
        } else {
            conds << c + "=?";
            binds->push_back(col);
        }
    }
    if (!tr->keyed || nullKey) {
        conds.prepend(QStringLiteral("rowid=?"));
        binds->insert(binds->begin(), rowidCol);
    }
    return conds.join(QStringLiteral(" AND "));
}

// A statement on the copy of a long result. It follows a write already
// made to the table, so it never starts the call over: a change of schema
// only needs it prepared again.
void Recordset::Impl::onCopy(const QString& sql, const std::function<void(sqlite3_stmt*)>& bind)
{
    for (int attempt = 1;; ++attempt) {
        try {
            sqlite3_stmt* ts = db->prepare(sql, name, tr.get(), true);
            bind(ts);
            const int rc = db->step(ts);
            sqlite3_reset(ts);
            if (rc != SQLITE_DONE) RaiseSqlite(db->db, sqlite3_extended_errcode(db->db), name, tr->verb);
            return;
        } catch (const SchemaMoved&) {
            if (attempt == 5) RaiseDao(errLocked, QStringLiteral("Could not update; currently locked by another user. Try again later."));
        }
    }
}

// The row written or read again, as the table holds it: into the set and,
// for a long one, into its copy.
void Recordset::Impl::storeRow(long p, sqlite3_stmt* st)
{
    if (inWindow(p)) {
        Cell* row = window.cells.data() + size_t(p - windowStart) * size_t(window.width);
        for (size_t j = 0; j < rowMap.size(); ++j) fillCell(row[rowMap[j]], st, int(j), rowMap[j]);
    }
    if (complete) return;
    QStringList sets;
    for (int col : rowMap) sets << copyColumn(col) + "=?";
    onCopy("UPDATE temp." + quoteName(temp) + " SET " + sets.join(',') + " WHERE " + kCopyPosition + "=?", [&](sqlite3_stmt* ts) {
        for (size_t j = 0; j < rowMap.size(); ++j) sqlite3_bind_value(ts, int(j) + 1, sqlite3_column_value(st, int(j)));
        sqlite3_bind_int64(ts, int(rowMap.size()) + 1, p + 1);
    });
}

// The row at position read again from its table; 3167 when it is no
// longer there as it was read.
void Recordset::Impl::refetch(long p)
{
    prepareRowColumns();
    std::vector<int> binds;
    const QString where = identity(p, &binds);
    sqlite3_stmt* st = db->prepare("SELECT " + rowColumns + " FROM " + quoteName(tr->singleTable) + " WHERE " + where, name, tr.get());
    for (size_t k = 0; k < binds.size(); ++k) bindCell(st, int(k) + 1, p, binds[k]);
    const int rc = db->step(st);
    if (rc == SQLITE_ROW) storeRow(p, st);
    sqlite3_reset(st);
    if (rc == SQLITE_DONE) recordDeleted();
    if (rc != SQLITE_ROW) RaiseSqlite(db->db, rc, name, QStringLiteral("SELECT"));
}

// ---------------------------------------------------------------- Recordset

Recordset::Recordset(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

Recordset::~Recordset() { Close(); }

std::shared_ptr<RecordsetSource> Database::Impl::source(const QString& sqlOrTable, int type)
{
    const bool rowid = type == dbOpenDynaset || type == dbOpenTable;
    // A text opened before is neither parsed nor translated again; the
    // sources are dropped whenever the schema changes.
    std::shared_ptr<RecordsetSource> src = findSource(sqlOrTable, rowid);
    if (src) {
        if (type == dbOpenTable && !src->tableName) RaiseDao(3219, QStringLiteral("Invalid operation."));
        return src;
    }
    src = std::make_shared<RecordsetSource>();
    QString sql = sqlOrTable.trimmed();
    static const QRegularExpression oneWord(QStringLiteral("^\\[?[^\\s\\[\\]]+\\]?$|^\\[[^\\]]+\\]$"));
    if (oneWord.match(sql).hasMatch()) {
        QString t = sql;
        if (t.startsWith('[')) t = t.mid(1, t.size() - 2);
        if (!currentTable(t))
            RaiseDao(errInputTableNotFound, QStringLiteral("The database engine cannot find the input table or query '%1'. "
                                                           "Make sure it exists and that its name is spelled correctly.")
                                                .arg(t));
        sql = QStringLiteral("SELECT * FROM [") + t + QLatin1Char(']');
        src->tableName = true;
    } else if (type == dbOpenTable) {
        RaiseDao(3219, QStringLiteral("Invalid operation."));
    }
    jet::Options o;
    o.wantRowid = rowid;
    src->tr = std::make_shared<const jet::Translation>(translate(sql, o));
    if (src->tr->kind != jet::Translation::Select)
        RaiseDao(3219, QStringLiteral("Invalid operation. (not a SELECT statement)\nStatement: ") + sqlOrTable);
    auto& cache = sources[rowid ? 1 : 0];
    if (cache.size() > 4000) clearSources();
    cache.insert(sqlOrTable, src);
    rememberSource(sqlOrTable, rowid, src);
    return src;
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString& sqlOrTable, const QVariantList& parameters, int type)
{
    d->requireOpen();
    auto impl = std::make_unique<Recordset::Impl>();
    impl->owner = shared_from_this();
    impl->db = d.get();
    impl->name = sqlOrTable;
    impl->type = type;
    impl->params = parameters;
    RetryOnSchemaChange([&] {
        impl->src = d->source(sqlOrTable, type);
        impl->tr = impl->src->tr;
        if (impl->tr->parameterCount != parameters.size())
            RaiseDao(errTooFewParameters, QStringLiteral("Too few parameters. Expected %1.").arg(impl->tr->parameterCount));
        impl->updatable = impl->tr->rowidColumn && !d->readOnly;
        impl->run();
    });
    if (type == dbOpenTable && impl->total > 0) impl->visited = impl->total;
    std::unique_ptr<Recordset> rs(new Recordset(std::move(impl)));
    d->recordsets.push_back(rs.get());
    return rs;
}

bool Recordset::EOF_() const { d->requireOpen(); return d->eof; }
bool Recordset::BOF_() const { d->requireOpen(); return d->bof; }

void Recordset::MoveFirst()
{
    d->requireOpen();
    if (d->total == 0) RaiseDao(errNoCurrentRecord, QStringLiteral("No current record."));
    d->setPosition(0);
}

void Recordset::MoveLast()
{
    d->requireOpen();
    if (d->total == 0) RaiseDao(errNoCurrentRecord, QStringLiteral("No current record."));
    d->setPosition(d->total - 1);
    d->visited = d->baseRows;
}

void Recordset::MoveNext()
{
    d->requireOpen();
    if (d->eof) RaiseDao(errNoCurrentRecord, QStringLiteral("No current record."));
    d->setPosition(d->pos + 1);
}

void Recordset::MovePrevious()
{
    d->requireOpen();
    if (d->type == dbOpenForwardOnly) RaiseDao(errOperationNotSupported, QStringLiteral("Operation is not supported for this type of object."));
    if (d->bof) RaiseDao(errNoCurrentRecord, QStringLiteral("No current record."));
    d->setPosition(d->pos - 1);
}

void Recordset::Move(long rows)
{
    d->requireOpen();
    if (rows < 0 && d->type == dbOpenForwardOnly)
        RaiseDao(errOperationNotSupported, QStringLiteral("Operation is not supported for this type of object."));
    if (rows == 0) { (void)d->current(); return; }
    if ((rows > 0 && d->eof) || (rows < 0 && d->bof)) RaiseDao(errNoCurrentRecord, QStringLiteral("No current record."));
    d->setPosition(std::clamp(d->pos + rows, -1L, d->total));
}

long Recordset::RecordCount() const
{
    d->requireOpen();
    // Rows visited, rows added, less the rows of those deleted.
    long gone = 0;
    for (long p : std::as_const(d->deleted))
        if (p < d->visited || p >= d->baseRows) ++gone;
    return d->visited + d->added - gone;
}

long Recordset::AbsolutePosition() const
{
    d->requireOpen();
    return (d->pos >= 0 && d->pos < d->total) ? d->pos : -1;
}

int Recordset::FieldCount() const { d->requireOpen(); return d->columnCount; }
const std::vector<Field>& Recordset::FieldList() const { d->requireOpen(); return d->cols->fields; }
int Recordset::FieldIndex(const QString& name) const { d->requireOpen(); return d->index(name); }

const Field& Recordset::FieldInfo(int index) const
{
    d->requireOpen();
    if (index < 0 || index >= d->columnCount) RaiseDao(errItemNotFound, QStringLiteral("Item not found in this collection."));
    return d->cols->fields[size_t(index)];
}

QVariant Recordset::Fields(const QString& name) const
{
    d->requireOpen();
    const int i = d->index(name);
    if (i < 0) RaiseDao(errItemNotFound, QStringLiteral("Item not found in this collection. (field '%1')").arg(name));
    return Fields(i);
}

QVariant Recordset::Fields(int index) const
{
    d->requireOpen();
    if (index < 0 || index >= d->columnCount) RaiseDao(errItemNotFound, QStringLiteral("Item not found in this collection."));
    if (d->editMode != dbEditNone && d->changed[size_t(index)]) return d->buffer[size_t(index)];
    if (d->editMode == dbEditAdd) return d->buffer[size_t(index)];
    return d->value(d->current(), index);
}

const Cell* Recordset::Impl::readCell(int index)
{
    requireOpen();
    if (index < 0 || index >= columnCount) RaiseDao(errItemNotFound, QStringLiteral("Item not found in this collection."));
    if (editMode != dbEditNone) return nullptr;
    return &cellAt(current(), index);
}

// The typed readers answer from the value as the engine gave it where
// Fields would give that value itself, and from Fields' own value
// otherwise, so that both always agree.
bool Recordset::FieldIsNull(int index) const
{
    const Cell* c = d->readCell(index);
    if (!c) return Fields(index).isNull();
    switch (c->type) {
    case SQLITE_NULL: return true;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return false;
    case SQLITE_TEXT:
        // A text SQLite gave reads as a text, a number or a date: never Null.
        if (c->size >= 0) return false;
        break;
    case Converted: return d->window.values[size_t(c->num)].isNull();
    default: break;
    }
    return d->value(d->pos, index).isNull();
}

std::optional<qint64> Recordset::FieldInteger(int index) const
{
    const auto integerOf = [](const QVariant& v) -> std::optional<qint64> {
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toLongLong();
        return std::nullopt;
    };
    const Cell* c = d->readCell(index);
    if (!c) return integerOf(Fields(index));
    if (c->type == SQLITE_NULL) return std::nullopt;
    if (c->type == SQLITE_INTEGER
        && PlainReadingOf(SQLITE_INTEGER, d->cols->fields[size_t(index)].Type, d->cols->typed[size_t(index)]) == PlainReading::Integer)
        return c->num;
    if (c->type == Converted) return integerOf(d->window.values[size_t(c->num)]);
    return integerOf(d->value(d->pos, index));
}

// A text kept as SQLite gave it that Fields reads as itself.
static bool plainText(const Cell& c, const ColumnSet& cols, int index)
{
    return c.type == SQLITE_TEXT && PlainReadingOf(SQLITE_TEXT, cols.fields[size_t(index)].Type, cols.typed[size_t(index)]) == PlainReading::Text;
}

QString Recordset::FieldText(int index) const
{
    const Cell* c = d->readCell(index);
    if (!c) return Fields(index).toString();
    if (c->type == SQLITE_NULL) return QString();
    if (plainText(*c, *d->cols, index)) {
        // As value() reads it: "" for an empty text, no pointer for none.
        const char* bytes = c->size < 0 ? nullptr : (c->size == 0 ? "" : d->window.bytes.data() + c->num);
        return QString::fromUtf8(bytes, std::max(c->size, 0));
    }
    return d->value(d->pos, index).toString();
}

std::optional<QByteArrayView> Recordset::FieldTextBytes(int index) const
{
    const Cell* c = d->readCell(index);
    if (!c || c->size < 0 || !plainText(*c, *d->cols, index)) return std::nullopt;
    return QByteArrayView(c->size == 0 ? "" : d->window.bytes.data() + c->num, c->size);
}

std::optional<QDate> Recordset::FieldDate(int index) const
{
    const auto dateOf = [](const QVariant& v) -> std::optional<QDate> {
        if (v.typeId() == QMetaType::QDate) return v.toDate();
        return std::nullopt;
    };
    const Cell* c = d->readCell(index);
    if (!c) return dateOf(Fields(index));
    if (c->type == SQLITE_NULL) return std::nullopt;
    const Field& f = d->cols->fields[size_t(index)];
    if (c->type == SQLITE_TEXT && c->size > 0 && f.Type == dbDate && d->cols->typed[size_t(index)]) {
        // A date as the layer stores it, without a time of day.
        QDate date;
        QTime time;
        bool hasTime = false;
        if (jet::ParseStorageDate(d->window.bytes.data() + c->num, c->size, &date, &time, &hasTime) && (!hasTime || time == QTime(0, 0)))
            return date;
    }
    if (c->type == Converted) return dateOf(d->window.values[size_t(c->num)]);
    return dateOf(d->value(d->pos, index));
}

bool Recordset::Updatable() const { d->requireOpen(); return d->updatable; }
int Recordset::EditMode() const { d->requireOpen(); return d->editMode; }

static void readOnlySet()
{
    RaiseDao(errCannotUpdate, QStringLiteral("Cannot update. Database or object is read-only."));
}

void Recordset::Edit()
{
    d->requireOpen();
    if (!d->updatable) readOnlySet();
    const long p = d->current();
    // The row as its table holds it now, or 3167 when it is gone.
    RetryOnSchemaChange([&] { d->refetch(p); });
    d->buffer.clear();
    d->buffer.reserve(size_t(d->columnCount));
    for (int i = 0; i < d->columnCount; ++i) d->buffer.push_back(d->value(p, i));
    d->changed.assign(size_t(d->columnCount), false);
    d->editMode = dbEditInProgress;
}

void Recordset::AddNew()
{
    d->requireOpen();
    if (!d->updatable) readOnlySet();
    d->buffer.assign(size_t(d->columnCount), QVariant());
    d->changed.assign(size_t(d->columnCount), false);
    for (int i = 0; i < d->columnCount; ++i)
        if (const Field* f = d->baseField(i))
            if (f->Type == dbBoolean) d->buffer[size_t(i)] = QVariant(false);
    d->editMode = dbEditAdd;
}

void Recordset::SetField(const QString& name, const QVariant& value)
{
    d->requireOpen();
    const int i = d->index(name);
    if (i < 0) RaiseDao(errItemNotFound, QStringLiteral("Item not found in this collection. (field '%1')").arg(name));
    SetField(i, value);
}

void Recordset::SetField(int index, const QVariant& value)
{
    d->requireOpen();
    if (index < 0 || index >= d->columnCount) RaiseDao(errItemNotFound, QStringLiteral("Item not found in this collection."));
    if (d->editMode == dbEditNone) RaiseDao(errUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    const Field* f = d->baseField(index);
    if (!f) RaiseDao(3164, QStringLiteral("Field cannot be updated."));
    QVariant v = StorageValue(value, *f);
    if (f->Type == dbText && f->Size > 0 && v.toString().size() > f->Size)
        RaiseDao(errFieldTooSmall, QStringLiteral("The field is too small to accept the amount of data you attempted to add. "
                                                  "Try inserting or pasting less data. (field '%1')")
                                       .arg(f->Name));
    // Keep the value as it will read back.
    if (v.isValid() && !v.isNull()) {
        switch (f->Type) {
        case dbByte:
        case dbInteger:
        case dbLong: v = QVariant(int(v.toLongLong())); break;
        case dbDate:
            if (v.metaType().id() == QMetaType::QDateTime && v.toDateTime().time() == QTime(0, 0)) v = QVariant(v.toDateTime().date());
            break;
        default: break;
        }
    }
    d->buffer[size_t(index)] = v;
    d->changed[size_t(index)] = true;
}

void Recordset::CancelUpdate()
{
    d->requireOpen();
    d->editMode = dbEditNone;
    d->buffer.clear();
    d->changed.clear();
}

void Recordset::Update()
{
    d->requireOpen();
    if (d->editMode == dbEditNone) RaiseDao(errUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    if (d->db->readOnly) readOnlySet();
    QStringList cols;
    QVariantList values;
    for (int i = 0; i < d->columnCount; ++i)
        if (d->changed[size_t(i)]) {
            cols << quoteName(d->cols->fields[size_t(i)].SourceField);
            values << d->buffer[size_t(i)];
        }
    const bool editing = d->editMode == dbEditInProgress;
    if (editing && cols.isEmpty()) {
        CancelUpdate();
        return;
    }
    d->prepareRowColumns();
    const QString table = quoteName(d->tr->singleTable);
    const QString verb = editing ? QStringLiteral("UPDATE") : QStringLiteral("INSERT");
    RetryOnSchemaChange([&] {
        // The statement gives back the row as stored, so that the set
        // reads what the table holds.
        QString sql;
        std::vector<int> binds;
        if (editing) {
            (void)d->current();
            QStringList sets;
            for (const QString& c : cols) sets << c + "=?";
            sql = "UPDATE " + table + " SET " + sets.join(',') + " WHERE " + d->identity(d->pos, &binds);
        } else if (cols.isEmpty()) {
            sql = "INSERT INTO " + table + " DEFAULT VALUES";
        } else {
            sql = "INSERT INTO " + table + " (" + cols.join(',') + ") VALUES (" + QStringList(cols.size(), QStringLiteral("?")).join(',') + ")";
        }
        sql += " RETURNING " + d->rowColumns;
        sqlite3_stmt* st = d->db->prepare(sql, d->name, d->tr.get());
        for (int i = 0; i < values.size(); ++i) BindValue(st, i + 1, values[i]);
        for (size_t k = 0; k < binds.size(); ++k) d->bindCell(st, values.size() + int(k) + 1, d->pos, binds[k]);
        int rc = d->db->step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            const int ext = sqlite3_extended_errcode(d->db->db);
            const QString msg = QString::fromUtf8(sqlite3_errmsg(d->db->db));
            sqlite3_reset(st);
            RaiseSqliteError(ext, msg, d->name, verb);
        }
        if (rc == SQLITE_DONE) {
            // No row has the identity read: deleted, or its key changed, by another connection.
            sqlite3_reset(st);
            recordDeleted();
        }
        long p = d->pos;
        if (!editing) {
            // The new row joins the end of the set; the current row stays.
            p = d->total;
            if (!d->complete)
                d->onCopy("INSERT INTO temp." + quoteName(d->temp) + " (" + kCopyPosition + ") VALUES (?)",
                          [&](sqlite3_stmt* ts) { sqlite3_bind_int64(ts, 1, p + 1); });
            if (d->complete || d->windowStart + d->window.rows == p) d->addEmptyRow();
            ++d->total;
            ++d->added;
            if (d->eof && d->pos >= p) d->eof = d->pos >= d->total;
        }
        d->storeRow(p, st);
        while (rc == SQLITE_ROW) rc = sqlite3_step(st);
        sqlite3_reset(st);
    });
    d->editMode = dbEditNone;
    d->buffer.clear();
    d->changed.clear();
}

void Recordset::Delete()
{
    d->requireOpen();
    if (!d->updatable) readOnlySet();
    const long p = d->current();
    RetryOnSchemaChange([&] {
        std::vector<int> binds;
        sqlite3_stmt* st = d->db->prepare("DELETE FROM " + quoteName(d->tr->singleTable) + " WHERE " + d->identity(p, &binds), d->name, d->tr.get());
        for (size_t k = 0; k < binds.size(); ++k) d->bindCell(st, int(k) + 1, p, binds[k]);
        const int rc = d->db->step(st);
        if (rc != SQLITE_DONE) {
            const int ext = sqlite3_extended_errcode(d->db->db);
            const QString msg = QString::fromUtf8(sqlite3_errmsg(d->db->db));
            sqlite3_reset(st);
            RaiseSqliteError(ext, msg, d->name, QStringLiteral("DELETE"));
        }
        sqlite3_reset(st);
        if (sqlite3_changes(d->db->db) == 0) recordDeleted();
    });
    d->deleted.insert(p);
}

// Find: the criteria are evaluated against the values of each row, bound
// as the columns of a one-row table named like the set's table.
bool Recordset::Impl::matches(const QString& criteria, long p)
{
    if (criteria != findCriteria || findSql.isEmpty()) {
        TableDef row;
        row.Name = tr->singleTable.isEmpty() ? QStringLiteral("cv_find") : tr->singleTable;
        QStringList items;
        findColumns.clear();
        for (int i = 0; i < columnCount; ++i) {
            // A column answers to its name in the set and to its name in its
            // table; a name two columns share answers the first.
            const Field& f = cols->fields[size_t(i)];
            bool bound = false;
            for (const QString& n : {f.Name.section('.', -1), f.SourceField}) {
                if (n.isEmpty() || row.FindField(n)) continue;
                if (!bound) findColumns.push_back(i);
                bound = true;
                Field rf = f;
                rf.Name = n;
                row.Fields.push_back(rf);
                items << QStringLiteral("?%1").arg(findColumns.size()) + ((f.Type == dbText || f.Type == dbMemo) ? " COLLATE JET" : "")
                             + " AS " + quoteName(n);
            }
        }
        const jet::Translation t = jet::TranslateCriteria(criteria, row, [this](const QString& n) { return db->table(n); });
        if (t.parameterCount > 0) RaiseDao(errSyntaxExpression, QStringLiteral("Syntax error in criteria '%1'.").arg(criteria));
        findSql = "SELECT 1 FROM (SELECT " + items.join(',') + ") AS " + quoteName(row.Name) + " WHERE " + t.sql;
        findCriteria = criteria;
    }
    sqlite3_stmt* st = db->prepare(findSql, criteria, nullptr);
    for (size_t k = 0; k < findColumns.size(); ++k) BindValue(st, int(k) + 1, value(p, findColumns[k]));
    const int rc = db->step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) RaiseSqlite(db->db, sqlite3_extended_errcode(db->db), criteria, QStringLiteral("SELECT"));
    return rc == SQLITE_ROW;
}

void Recordset::Impl::find(const QString& criteria, bool forward, bool fromEnd)
{
    requireOpen();
    long start;
    if (fromEnd) start = forward ? 0 : total - 1;
    else start = forward ? pos + 1 : pos - 1;
    RetryOnSchemaChange([&] {
        for (long p = start; p >= 0 && p < total; p += forward ? 1 : -1) {
            if (deleted.contains(p)) continue;
            if (matches(criteria, p)) {
                setPosition(p);
                noMatch = false;
                return;
            }
        }
        noMatch = true;
    });
}

void Recordset::FindFirst(const QString& c) { d->find(c, true, true); }
void Recordset::FindNext(const QString& c) { d->find(c, true, false); }
void Recordset::FindLast(const QString& c) { d->find(c, false, true); }
void Recordset::FindPrevious(const QString& c) { d->find(c, false, false); }
bool Recordset::NoMatch() const { return d->noMatch; }

void Recordset::Requery()
{
    d->requireOpen();
    d->editMode = dbEditNone;
    d->execute();
}

void Recordset::Close()
{
    if (!d || !d->open) return;
    d->open = false;
    if (d->db) {
        d->dropTemp();
        auto& v = d->db->recordsets;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    d->window.clear();
    d->owner.reset();
    d->db = nullptr;
}

bool Recordset::IsOpen() const { return d->open && d->db && d->db->db; }
QString Recordset::Name() const { return d->name; }
int Recordset::Type() const { return d->type; }

// ---------------------------------------------------------------- ReadTexts

namespace {

// The texts last made for the values of one column, by the value as
// stored: a list shows the same few doctors, codes, dates and amounts on
// many rows, and a text shared is neither made nor stored again.
class TextMemo {
public:
    const QString* find(int storage, const char* bytes, int size)
    {
        ++m_lookups;
        const Slot& s = m_slots[slotOf(storage, bytes, size)];
        if (s.storage != storage || s.bytes.size() != size_t(size) || std::memcmp(s.bytes.data(), bytes, size_t(size)) != 0)
            return nullptr;
        ++m_hits;
        return &s.text;
    }
    void keep(int storage, const char* bytes, int size, const QString& text)
    {
        Slot& s = m_slots[slotOf(storage, bytes, size)];
        s.storage = storage;
        s.bytes.assign(bytes, size_t(size));
        s.text = text;
    }
    // Whether looking up a text that costs little to make still pays: in a
    // column of account numbers nearly every value is new.
    bool pays() const { return m_lookups < 512 || m_hits * 4 >= m_lookups; }

private:
    static constexpr size_t Slots = 64;
    struct Slot {
        int storage = -1;
        std::string bytes;
        QString text;
    };
    static size_t slotOf(int storage, const char* bytes, int size)
    {
        quint32 h = 2166136261u ^ quint32(storage);
        for (int i = 0; i < size; ++i) h = (h ^ quint8(bytes[i])) * 16777619u;
        return h % Slots;
    }
    Slot m_slots[Slots];
    qint64 m_lookups = 0, m_hits = 0;
};

// A statement of the cache left reset however the read ends, but for a
// statement the step finalized on finding the schema changed.
struct ResetOnExit {
    sqlite3_stmt* st;
    ~ResetOnExit()
    {
        if (st) sqlite3_reset(st);
    }
};

}  // namespace

TextRows ReadTexts(Database& database, const QString& sql, ValueText text, int summed)
{
    Database::Impl* db = database.impl();
    db->requireOpen();
    TextRows out;
    RetryOnSchemaChange([&] {
        out = TextRows();
        // A result set that is never run: it lends the source, the statement
        // and the columns that OpenRecordset would use.
        Recordset::Impl rs;
        rs.owner = database.shared_from_this();
        rs.db = db;
        rs.name = sql;
        rs.type = dbOpenForwardOnly;
        rs.src = db->source(sql, dbOpenForwardOnly);
        rs.tr = rs.src->tr;
        if (rs.tr->parameterCount != 0)
            RaiseDao(errTooFewParameters, QStringLiteral("Too few parameters. Expected %1.").arg(rs.tr->parameterCount));
        sqlite3_stmt* st = rs.statement();
        ResetOnExit reset{st};
        const auto step = [&] {
            try {
                return db->step(st);
            } catch (const SchemaMoved&) {
                reset.st = nullptr;
                throw;
            }
        };
        rs.useColumns(st);
        if (summed < 0 || summed > rs.columnCount)
            RaiseDao(errItemNotFound, QStringLiteral("Item not found in this collection."));
        const int n = rs.columnCount - summed;
        std::vector<MoneySum> sums(static_cast<size_t>(summed));
        bool money = true;
        const Field* fields = rs.cols->fields.data();
        const std::vector<bool>& typed = rs.cols->typed;
        for (int c = 0; c < n; ++c) out.names.append(fields[c].Name);
        std::vector<TextMemo> memos(size_t(std::max(n, 0)));
        int rc;
        while ((rc = step()) == SQLITE_ROW) {
            QStringList cells;
            cells.reserve(n);
            for (int c = 0; c < n; ++c) {
                sqlite3_value* v = sqlite3_column_value(st, c);
                const int storage = sqlite3_value_type(v);
                if (storage == SQLITE_NULL) {
                    cells.append(QString());
                    continue;
                }
                const PlainReading plain = PlainReadingOf(storage, fields[c].Type, typed[size_t(c)]);
                TextMemo& memo = memos[size_t(c)];
                const bool remember = plain == PlainReading::None || memo.pays();
                // The value as stored, the key of the texts already made.
                qint64 number = 0;
                const char* bytes = nullptr;
                int size = 0;
                if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
                    if (storage == SQLITE_INTEGER) number = sqlite3_value_int64(v);
                    else {
                        const double d = sqlite3_value_double(v);
                        std::memcpy(&number, &d, sizeof d);
                    }
                    bytes = reinterpret_cast<const char*>(&number);
                    size = int(sizeof number);
                } else {
                    bytes = storage == SQLITE_TEXT ? reinterpret_cast<const char*>(sqlite3_value_text(v))
                                                   : static_cast<const char*>(sqlite3_value_blob(v));
                    size = bytes ? sqlite3_value_bytes(v) : 0;
                    if (!bytes) bytes = "";
                }
                if (remember)
                    if (const QString* known = memo.find(storage, bytes, size)) {
                        cells.append(*known);
                        continue;
                    }
                QString t;
                switch (plain) {
                case PlainReading::Text: t = QString::fromUtf8(bytes, size); break;
                case PlainReading::Integer: t = QString::number(number); break;
                case PlainReading::None: {
                    // Copied first: the reading may convert the value in place.
                    const std::string key(bytes, size_t(size));
                    t = text(ReadValue(st, c, fields[c].Type, typed[size_t(c)]));
                    memo.keep(storage, key.data(), int(key.size()), t);
                    cells.append(std::move(t));
                    continue;
                }
                }
                if (remember) memo.keep(storage, bytes, size, t);
                cells.append(std::move(t));
            }
            out.rows.push_back(std::move(cells));
            for (int k = 0; money && k < summed; ++k)
                money = AddToMoneySum(sums[size_t(k)], sqlite3_column_value(st, n + k));
        }
        if (rc != SQLITE_DONE) {
            const int ext = sqlite3_extended_errcode(db->db);
            const QString msg = QString::fromUtf8(sqlite3_errmsg(db->db));
            RaiseSqliteError(ext, msg, sql, rs.tr->verb);
        }
        for (int k = 0; money && k < summed; ++k) {
            const MoneySum& sum = sums[size_t(k)];
            MoneyColumnTotal total;
            total.count = sum.count;
            RawValue result;
            result.type = SQLITE_FLOAT;
            // Read as a result set reads the Sum of a money column.
            if (MoneySumResult(sum, &result.real)) total.sum = ConvertValue(result, dbCurrency, true);
            else if (sum.count > 0) money = false;
            out.totals.push_back(total);
        }
        if (!money) out.totals.clear();
    });
    return out;
}

}  // namespace dao
