#include "platform/db/DbInternal.h"
#include "platform/db/JetTypes.h"

#include <QRegularExpression>
#include <QSet>
#include <cstring>

namespace dao {

namespace {
// Results up to this many rows are read whole; longer ones are copied into a
// temporary table in one pass (the only time the file is read-locked) and
// read from there in windows of this size.
constexpr int Batch = 2000;

QString quoteName(const QString& n) { return QLatin1Char('"') + QString(n).replace('"', "\"\"") + QLatin1Char('"'); }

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
    int rowidCol = -1;
    bool updatable = false;

    bool complete = true;
    QString temp;
    long total = 0;
    long windowStart = 0;
    Window window;
    QSet<long> deleted;

    long pos = -1;
    bool bof = true, eof = true;
    long visited = 0;

    int editMode = dbEditNone;
    std::vector<QVariant> buffer;
    std::vector<bool> changed;
    bool noMatch = false;

    void requireOpen() const
    {
        if (!open || !db || !db->db) RaiseDao(errObjectInvalid, QStringLiteral("Object invalid or no longer set."));
    }
    void execute();
    sqlite3_stmt* statement();
    std::shared_ptr<const ColumnSet> describe(sqlite3_stmt* st) const;
    void useColumns(sqlite3_stmt* st);
    void readRow(sqlite3_stmt* st);
    void addEmptyRow(qint64 rowid);
    void dropTemp();
    void loadWindow(long position);
    Cell& cellAt(long position, int col);
    QVariant value(long position, int col);
    void setValue(long position, int col, QVariant v);
    qint64 rowid(long position) { return value(position, rowidCol).toLongLong(); }
    void setPosition(long p);
    long current();
    int index(const QString& n) const;
    const Field* baseField(int col) const;
    void reread(long position, qint64 rowid);
    bool matches(const QString& criteria, long position);
    void find(const QString& criteria, bool forward, bool fromEnd);
};

void Recordset::Impl::readRow(sqlite3_stmt* st)
{
    const std::vector<Field>& fields = cols->fields;
    const std::vector<bool>& typed = cols->typed;
    const int n = int(fields.size()) + (rowidCol >= 0 ? 1 : 0);
    window.width = n;
    if (window.cells.empty()) window.cells.reserve(size_t(n) * 64);
    const size_t first = window.cells.size();
    window.cells.resize(first + size_t(n));
    Cell* row = window.cells.data() + first;
    for (int i = 0; i < n; ++i) {
        Cell& c = row[i];
        if (i == rowidCol) {
            c.type = SQLITE_INTEGER;
            c.num = sqlite3_column_int64(st, i);
            continue;
        }
        // The row's values stay valid until the next step; the statement is
        // used by this thread only.
        sqlite3_value* v = sqlite3_column_value(st, i);
        const int storage = sqlite3_value_type(v);
        if (!CanKeepRaw(storage, fields[size_t(i)].Type, typed[size_t(i)])) {
            c.type = Converted;
            c.num = window.keep(ReadValue(st, i, fields[size_t(i)].Type, typed[size_t(i)]));
            continue;
        }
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
            c.num = qint64(window.bytes.size());
            c.size = p ? size : -1;
            if (p && size > 0) window.bytes.append(p, size);
            break;
        }
        default: break;
        }
    }
    ++window.rows;
}

// A row added through the set: Null but for its rowid, filled by reread.
void Recordset::Impl::addEmptyRow(qint64 id)
{
    window.width = columnCount + 1;
    window.cells.resize(window.cells.size() + size_t(window.width));
    ++window.rows;
    Cell& c = window.cells[size_t(window.rows - 1) * size_t(window.width) + size_t(rowidCol)];
    c.type = SQLITE_INTEGER;
    c.num = id;
}

Cell& Recordset::Impl::cellAt(long p, int col)
{
    if (!complete && (p < windowStart || p >= windowStart + window.rows)) loadWindow(p);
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
    if (col == rowidCol) return QVariant(qlonglong(c.num));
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

void Recordset::Impl::setValue(long p, int col, QVariant v)
{
    Cell& c = cellAt(p, col);
    if (c.type == Converted) {
        window.values[size_t(c.num)] = std::move(v);
        return;
    }
    c.type = Converted;
    c.num = window.keep(std::move(v));
}

std::shared_ptr<const ColumnSet> Recordset::Impl::describe(sqlite3_stmt* st) const
{
    auto c = std::make_shared<ColumnSet>();
    std::vector<Field>& fields = c->fields;
    std::vector<bool>& typed = c->typed;
    QHash<QString, int>& byName = c->byName;
    const int n = sqlite3_column_count(st);
    const int columnCount = tr->rowidColumn ? n - 1 : n;
    c->columnCount = columnCount;
    c->rowidCol = tr->rowidColumn ? n - 1 : -1;
    fields.reserve(size_t(std::max(columnCount, 0)));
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
        static const QRegularExpression exprChars(QStringLiteral("[()+\\-*/&'|,=<>]"));
        if (!origin && f.Name.contains(exprChars))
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
        bare[f.Name.toLower()] += 1;
        fields.push_back(f);
    }
    // Columns that share a name (Select * over a join) are named by their
    // table or alias, "C.ClaimID"; both that and the bare name answer.
    for (Field& f : fields) {
        if (bare.value(f.Name.toLower()) > 1 && !f.SourceTable.isEmpty()) {
            QString qual = f.SourceTable;
            for (auto it = tr->aliases.begin(); it != tr->aliases.end(); ++it)
                if (it.value().compare(f.SourceTable, Qt::CaseInsensitive) == 0 && it.key() != f.SourceTable.toLower()) {
                    qual = it.key();
                    // as the statement spells it
                    const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(qual)),
                                                  QRegularExpression::CaseInsensitiveOption);
                    const auto m = word.match(name);
                    if (m.hasMatch()) qual = m.captured(0);
                    break;
                }
            f.Name = qual + QLatin1Char('.') + f.Name;
        }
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
        sqlite3_reset(src->stmt);
        sqlite3_clear_bindings(src->stmt);
        return src->stmt;
    }
    return db->prepare(tr->sql, name, tr.get());
}

// Columns are described once per prepared statement; again when the
// statement was prepared anew or SQLite re-prepared it for a schema change.
void Recordset::Impl::useColumns(sqlite3_stmt* st)
{
    const int reprepares = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (!src->columns || src->stmt != st || src->generation != db->statementGeneration || src->reprepares != reprepares) {
        src->columns = describe(st);
        src->stmt = st;
        src->generation = db->statementGeneration;
        src->reprepares = reprepares;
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

void Recordset::Impl::execute()
{
    dropTemp();
    window.clear();
    deleted.clear();
    sqlite3_stmt* st = statement();
    for (int i = 0; i < params.size(); ++i) BindValue(st, i + 1, params[i]);
    useColumns(st);
    int rc;
    bool typesFromRows = cols->anyUntyped;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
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
        // A long result: copy it once, then page through the copy.
        complete = false;
        window.clear();
        temp = QStringLiteral("cv_rs%1").arg(++db->tempCounter);
        const QString create = "CREATE TEMP TABLE " + quoteName(temp) + " AS " + tr->sql;
        sqlite3_stmt* cs = nullptr;
        rc = sqlite3_prepare_v2(db->db, create.toUtf8().constData(), -1, &cs, nullptr);
        if (rc == SQLITE_OK) {
            for (int i = 0; i < params.size(); ++i) BindValue(cs, i + 1, params[i]);
            rc = sqlite3_step(cs);
        }
        if (rc != SQLITE_DONE) {
            const int ext = sqlite3_extended_errcode(db->db);
            const QString msg = QString::fromUtf8(sqlite3_errmsg(db->db));
            sqlite3_finalize(cs);
            temp.clear();
            RaiseSqliteError(ext, msg, name, tr->verb);
        }
        sqlite3_finalize(cs);
        sqlite3_stmt* ms = nullptr;
        sqlite3_prepare_v2(db->db, ("SELECT max(rowid) FROM temp." + quoteName(temp)).toUtf8().constData(), -1, &ms, nullptr);
        total = sqlite3_step(ms) == SQLITE_ROW ? long(sqlite3_column_int64(ms, 0)) : 0;
        sqlite3_finalize(ms);
        loadWindow(0);
    }
    visited = 0;
    if (total > 0) setPosition(0);
    else { pos = -1; bof = eof = true; }
}

void Recordset::Impl::loadWindow(long position)
{
    window.clear();
    windowStart = position;
    const QString q = "SELECT * FROM temp." + quoteName(temp) + " WHERE rowid > ? ORDER BY rowid LIMIT " + QString::number(Batch);
    sqlite3_stmt* st = db->prepare(q, name, tr.get());
    sqlite3_bind_int64(st, 1, position);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) readRow(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) RaiseSqlite(db->db, sqlite3_extended_errcode(db->db), name, tr->verb);
}


void Recordset::Impl::setPosition(long p)
{
    pos = p;
    bof = p < 0;
    eof = p >= total;
    if (p >= 0 && p < total) visited = std::max(visited, p + 1);
}

long Recordset::Impl::current()
{
    requireOpen();
    if (pos < 0 || pos >= total) RaiseDao(errNoCurrentRecord, QStringLiteral("No current record."));
    if (deleted.contains(pos)) RaiseDao(3167, QStringLiteral("Record is deleted."));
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
    if (it != cols->byName.constEnd()) {
        // "X.col" must name a column of X's table when it is qualified.
        return it.value();
    }
    const int dot = key.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        const QString q = key.left(dot), c = key.mid(dot + 1);
        const QString t = tr->aliases.value(q, q);
        const std::vector<Field>& fields = cols->fields;
        for (int i = 0; i < columnCount; ++i) {
            const Field& f = fields[size_t(i)];
            if (f.SourceTable.compare(t, Qt::CaseInsensitive) == 0 && f.SourceField.compare(c, Qt::CaseInsensitive) == 0)
                return i;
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

void Recordset::Impl::reread(long position, qint64 rowid)
{
    // The row as stored now, for the columns of the table.
    QStringList names;
    std::vector<int> map;
    for (int i = 0; i < columnCount; ++i)
        if (baseField(i)) { names << quoteName(cols->fields[size_t(i)].SourceField); map.push_back(i); }
    if (names.isEmpty()) return;
    const QString q = "SELECT " + names.join(',') + " FROM " + quoteName(tr->singleTable) + " WHERE rowid=?";
    sqlite3_stmt* st = db->prepare(q, name, tr.get());
    sqlite3_bind_int64(st, 1, rowid);
    if (sqlite3_step(st) == SQLITE_ROW) {
        for (size_t k = 0; k < map.size(); ++k) {
            const int i = map[k];
            setValue(position, i, ReadValue(st, int(k), cols->fields[size_t(i)].Type, cols->typed[size_t(i)]));
        }
    }
    sqlite3_reset(st);
}

// ---------------------------------------------------------------- Recordset

Recordset::Recordset(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

Recordset::~Recordset() { Close(); }

std::unique_ptr<Recordset> Database::OpenRecordset(const QString& sqlOrTable, const QVariantList& parameters, int type)
{
    d->requireOpen();
    jet::Options o;
    o.wantRowid = type == dbOpenDynaset || type == dbOpenTable;
    // A text opened before is neither parsed nor translated again; the
    // sources are dropped whenever the schema changes.
    auto& sources = d->sources[o.wantRowid ? 1 : 0];
    std::shared_ptr<RecordsetSource> src = d->findSource(sqlOrTable, o.wantRowid);
    if (src) {
        if (type == dbOpenTable && !src->tableName) RaiseDao(3219, QStringLiteral("Invalid operation."));
    } else {
        src = std::make_shared<RecordsetSource>();
        QString sql = sqlOrTable.trimmed();
        static const QRegularExpression oneWord(QStringLiteral("^\\[?[^\\s\\[\\]]+\\]?$|^\\[[^\\]]+\\]$"));
        if (oneWord.match(sql).hasMatch()) {
            QString t = sql;
            if (t.startsWith('[')) t = t.mid(1, t.size() - 2);
            if (!d->table(t))
                RaiseDao(errInputTableNotFound, QStringLiteral("The database engine cannot find the input table or query '%1'. "
                                                               "Make sure it exists and that its name is spelled correctly.")
                                                    .arg(t));
            sql = QStringLiteral("SELECT * FROM [") + t + QLatin1Char(']');
            src->tableName = true;
        } else if (type == dbOpenTable) {
            RaiseDao(3219, QStringLiteral("Invalid operation."));
        }
        src->tr = std::make_shared<const jet::Translation>(d->translate(sql, o));
        if (src->tr->kind != jet::Translation::Select)
            RaiseDao(3219, QStringLiteral("Invalid operation. (not a SELECT statement)\nStatement: ") + sqlOrTable);
        if (sources.size() > 4000) d->clearSources();
        sources.insert(sqlOrTable, src);
        d->rememberSource(sqlOrTable, o.wantRowid, src);
    }
    if (src->tr->parameterCount != parameters.size())
        RaiseDao(errTooFewParameters, QStringLiteral("Too few parameters. Expected %1.").arg(src->tr->parameterCount));
    auto impl = std::make_unique<Recordset::Impl>();
    impl->owner = shared_from_this();
    impl->db = d.get();
    impl->name = sqlOrTable;
    impl->type = type;
    impl->params = parameters;
    impl->src = src;
    impl->tr = src->tr;
    impl->updatable = o.wantRowid && impl->tr->rowidColumn && !d->readOnly;
    impl->execute();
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
    d->visited = d->total;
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
    return d->visited - long(d->deleted.size() > 0 ? std::count_if(d->deleted.begin(), d->deleted.end(),
                                                                   [&](long p) { return p < d->visited; })
                                                   : 0);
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
    const QString table = quoteName(d->tr->singleTable);
    QString sql;
    if (d->editMode == dbEditInProgress) {
        if (cols.isEmpty()) { CancelUpdate(); return; }
        QStringList sets;
        for (const QString& c : cols) sets << c + "=?";
        sql = "UPDATE " + table + " SET " + sets.join(',') + " WHERE rowid=?";
    } else {
        if (cols.isEmpty()) sql = "INSERT INTO " + table + " DEFAULT VALUES";
        else sql = "INSERT INTO " + table + " (" + cols.join(',') + ") VALUES (" + QStringList(cols.size(), QStringLiteral("?")).join(',') + ")";
    }
    const QString verb = d->editMode == dbEditInProgress ? QStringLiteral("UPDATE") : QStringLiteral("INSERT");
    sqlite3_stmt* st = d->db->prepare(sql, d->name, d->tr.get());
    for (int i = 0; i < values.size(); ++i) BindValue(st, i + 1, values[i]);
    qint64 rowid = 0;
    if (d->editMode == dbEditInProgress) {
        rowid = d->rowid(d->pos);
        sqlite3_bind_int64(st, values.size() + 1, rowid);
    }
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        const int ext = sqlite3_extended_errcode(d->db->db);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(d->db->db));
        sqlite3_reset(st);
        RaiseSqliteError(ext, msg, d->name, verb);
    }
    sqlite3_reset(st);
    if (d->editMode == dbEditInProgress) {
        d->reread(d->pos, rowid);
    } else if (d->complete) {
        // The new row joins the end of the set; the current row stays.
        rowid = sqlite3_last_insert_rowid(d->db->db);
        d->addEmptyRow(rowid);
        ++d->total;
        d->reread(d->total - 1, rowid);
        if (d->eof && d->pos >= d->total - 1) d->eof = d->pos >= d->total;
    }
    d->editMode = dbEditNone;
    d->buffer.clear();
    d->changed.clear();
}

void Recordset::Delete()
{
    d->requireOpen();
    if (!d->updatable) readOnlySet();
    (void)d->current();
    const qint64 rowid = d->rowid(d->pos);
    sqlite3_stmt* st = d->db->prepare("DELETE FROM " + quoteName(d->tr->singleTable) + " WHERE rowid=?", d->name, d->tr.get());
    sqlite3_bind_int64(st, 1, rowid);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        const int ext = sqlite3_extended_errcode(d->db->db);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(d->db->db));
        sqlite3_reset(st);
        RaiseSqliteError(ext, msg, d->name, QStringLiteral("DELETE"));
    }
    sqlite3_reset(st);
    d->deleted.insert(d->pos);
}

// Find: the criteria are evaluated against the values of each row, bound
// as the columns of a one-row table named like the set's table.
bool Recordset::Impl::matches(const QString& criteria, long p)
{
    const QString table = tr->singleTable.isEmpty() ? QStringLiteral("cv_find") : tr->singleTable;
    jet::Options o;
    const jet::Translation& t = db->translate(QStringLiteral("SELECT 1 FROM [") + table + QStringLiteral("] WHERE ") + criteria, o);
    QString sql = t.sql;
    const QString from = "FROM " + quoteName(table);
    const int at = sql.indexOf(from);
    if (at < 0) RaiseDao(errSyntaxExpression, QStringLiteral("Syntax error in criteria '%1'.").arg(criteria));
    QStringList items;
    for (int i = 0; i < columnCount; ++i) {
        const Field& f = cols->fields[size_t(i)];
        const QString colName = f.SourceField.isEmpty() ? f.Name.section('.', -1) : f.SourceField;
        items << QStringLiteral("?%1").arg(i + 1) + ((f.Type == dbText || f.Type == dbMemo) ? " COLLATE JET" : "") + " AS " + quoteName(colName);
    }
    sql.replace(at, from.size(), "FROM (SELECT " + items.join(',') + ") AS " + quoteName(table));
    sqlite3_stmt* st = db->prepare(sql, criteria, &t);
    for (int i = 0; i < columnCount; ++i) BindValue(st, i + 1, value(p, i));
    const int rc = sqlite3_step(st);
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
    for (long p = start; p >= 0 && p < total; p += forward ? 1 : -1) {
        if (deleted.contains(p)) continue;
        if (matches(criteria, p)) {
            setPosition(p);
            noMatch = false;
            return;
        }
    }
    noMatch = true;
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

}  // namespace dao
