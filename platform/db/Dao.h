#pragma once
// The database layer: databases, result sets, fields and table definitions
// shaped like DAO, over SQLite, speaking the Jet dialect of SQL.
//
//     auto rs = gMainDb->OpenRecordset("Select * From patients Where PatientID=12", dao::dbOpenSnapshot);
//     while (!rs->EOF_()) { QString n = rs->Fields("LName").toString(); rs->MoveNext(); }
//     rs->Close();
//
// Values are QVariants: a null QVariant for Null, QDate (QDateTime when a time
// is present) for dates, bool for Yes/No, Currency for currency columns, int
// for Long/Integer/Byte, double for Single/Double, QString for text and memo.
// Failures are thrown as AppError carrying the engine's error numbers (see
// the list below).
#include "platform/AppError.h"
#include "platform/Currency.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace dao {

// Error numbers the layer raises; the program branches on several of them.
enum ErrorNumber : long {
    errNoCurrentRecord = 3021,
    errDuplicateKey = 3022,
    errFileNotFound = 3024,
    errUpdateWithoutEdit = 3020,
    errCannotUpdate = 3027,     // result set or database is read-only
    errPathNotFound = 3044,
    errCannotOpenFile = 3051,   // permission denied or read-only file
    errTooFewParameters = 3061, // unknown name in a statement
    errCannotExecuteSelect = 3065,
    errSyntaxExpression = 3075,
    errInputTableNotFound = 3078,
    errUndefinedFunction = 3085,
    errInvalidSql = 3129,
    errSyntaxFrom = 3131,
    errSyntaxInsert = 3134,
    errSyntaxUpdate = 3144,
    errSyntaxDelete = 3128,
    errFieldTooSmall = 3163,
    errLocked = 3167,           // the whole file is locked past the busy time-out
    errRelatedRecordRequired = 3201,
    errRelatedRecordsExist = 3200,
    errDatabaseExists = 3204,
    errOperationNotSupported = 3251,
    errItemNotFound = 3265,     // unknown field or table name
    errSyntaxDdl = 3290,
    errFieldRequired = 3314,
    errUnrecognizedFormat = 3343, // not a database, or damaged
    errExclusive = 3356,
    errTableNotFound = 3376,    // DROP of a missing table
    errFieldExists = 3380,
    errTableExists = 3010,
    errObjectInvalid = 3420,    // closed database or result set
    errTypeMismatch = 3464,
    errNumericOverflow = 3349,
    errNotInAggregate = 3122,   // a column neither grouped nor aggregated
    errSyntax = 3000,           // generic syntax error with the statement
};

// Database.Execute and OpenRecordset options.
enum : long {
    dbDenyWrite = 1,
    dbInconsistent = 16,
    dbConsistent = 32,
    dbSQLPassThrough = 64,
    dbFailOnError = 128,
    dbSeeChanges = 512,
    dbReadOnly = 4,
};

enum RecordsetTypeEnum : int {
    dbOpenTable = 1,
    dbOpenDynaset = 2,
    dbOpenSnapshot = 4,
    dbOpenForwardOnly = 8,
};

enum EditModeEnum : int {
    dbEditNone = 0,
    dbEditInProgress = 1,
    dbEditAdd = 2,
};

enum DataTypeEnum : int {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbBinary = 9,
    dbText = 10,
    dbLongBinary = 11,
    dbMemo = 12,
};

// Field.Attributes / TableDef.Attributes bits.
enum : long {
    dbAutoIncrField = 16,
    dbSystemObject = long(0x80000002),
};

// A field of a table definition or a column of a result set.
struct Field {
    QString Name;             // as stored (table) or as the result set names it
    DataTypeEnum Type = dbText;
    int Size = 0;             // characters for Text, bytes otherwise (Memo 0)
    long Attributes = 0;      // dbAutoIncrField
    bool Required = false;    // NOT NULL
    int OrdinalPosition = 0;  // 0-based
    QString SourceTable;      // table the column comes from ("" for expressions)
    QString SourceField;      // column in that table
    // Jet's own name for the type: "Text", "Memo", "Long", "Integer", "Byte",
    // "Single", "Double", "Currency", "DateTime", "YesNo", "Counter", "Binary".
    QString TypeName() const;
};

struct TableDef {
    QString Name;             // in stored case
    std::vector<Field> Fields;
    long Attributes = 0;      // dbSystemObject for the engine's own tables
    QStringList PrimaryKey;   // key columns in order (empty: no key)
    bool IsSystem() const { return (Attributes & dbSystemObject) == dbSystemObject; }
    // Field by name, any case; nullptr when absent.
    const Field* FindField(const QString& name) const;
};

class Database;
class Recordset;

class Database : public std::enable_shared_from_this<Database> {
public:
    // Opens an existing file; never creates one. Reads the schema at once so
    // that a file that is not a database fails here (3343). exclusive: no
    // other connection may use the file while this one is open (3356 for
    // them); readOnly: every write raises 3027.
    static std::shared_ptr<Database> Open(const QString& path, bool exclusive = false, bool readOnly = false);
    // Makes a new, empty database file; 3204 when the file exists.
    static std::shared_ptr<Database> Create(const QString& path);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs an action statement (INSERT, UPDATE, DELETE, DDL, SELECT ... INTO).
    // With dbFailOnError the statement is all or nothing and any failure
    // raises; without it rows that break a key, a rule or a lock are skipped
    // silently and values that do not convert become Null, while syntax and
    // DDL errors still raise. A SELECT raises 3065.
    void Execute(const QString& sql, long options = 0);
    // The same with bound values for "?" placeholders in the statement text.
    void Execute(const QString& sql, const QVariantList& parameters, long options);
    // Rows changed by the last Execute.
    long RecordsAffected() const;

    // A table name or a SELECT statement. Snapshot and forward-only sets are
    // read-only; dynaset and table sets over one table are updatable.
    std::unique_ptr<Recordset> OpenRecordset(const QString& sqlOrTable, int type = dbOpenDynaset, long options = 0);
    std::unique_ptr<Recordset> OpenRecordset(const QString& sql, const QVariantList& parameters, int type = dbOpenSnapshot);

    // Table definitions in schema order, read again after every schema change.
    const std::vector<TableDef>& TableDefs();
    // One table by name (any case); raises 3265 when it does not exist.
    const TableDef& TableDefs(const QString& name);
    bool TableExists(const QString& name);

    // The open result sets, in opening order.
    std::vector<Recordset*> Recordsets() const;

    void BeginTrans();
    void CommitTrans();
    void Rollback();
    bool InTransaction() const;
    // Changes whenever another connection commits a change to the file:
    // two equal readings mean that nobody else wrote in between, so what was
    // read in between is still what the file holds.
    qint64 DataVersion();
    // The engine's count of the changes committed to the file (its header's
    // change counter, which every commit through a rollback journal raises),
    // read through this connection's own handle of the file; inside a
    // transaction, that of the file the transaction reads. nullopt when the
    // header cannot be read (a file not yet written).
    std::optional<quint32> FileChangeCounter();

    // Closes the open result sets (last to first) and the file. Closing twice
    // does nothing; any use afterwards raises 3420.
    void Close();
    bool IsOpen() const;
    QString Name() const;     // the path as opened
    bool ReadOnly() const;

    // How long a statement waits for another workstation's lock before 3167
    // (3 seconds unless set).
    void SetBusyTimeout(int milliseconds);

    struct Impl;
    Impl* impl() const { return d.get(); }

private:
    Database();
    std::unique_ptr<Impl> d;
    friend class Recordset;
};

class Recordset {
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // EOF is a C macro; these are the result set's EOF and BOF.
    bool EOF_() const;
    bool BOF_() const;
    bool IsEOF() const { return EOF_(); }
    bool IsBOF() const { return BOF_(); }

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(long rows);

    // Jet's count: the rows visited so far, all rows after MoveLast; 0 when
    // the set is empty. A table-type set knows its count at once.
    long RecordCount() const;
    // 0-based position of the current row, -1 without one.
    long AbsolutePosition() const;

    // Values of the current row by name (any case; "X.col" for a column of
    // table or alias X in a join; a bare name that two tables share answers
    // the first) or by 0-based position. 3265 for an unknown name or
    // position, 3021 without a current row.
    QVariant Fields(const QString& name) const;
    QVariant Fields(int index) const;
    QVariant operator()(const QString& name) const { return Fields(name); }
    // The same values read without a QVariant, for loops over many rows:
    // FieldIsNull is Fields(index).isNull() and FieldText its toString().
    // FieldInteger is the number when Fields(index) gives a whole number (an
    // int or a qlonglong), FieldDate the date when it gives a QDate (a date
    // without a time of day); none for any other value. The same errors as
    // Fields.
    bool FieldIsNull(int index) const;
    std::optional<qint64> FieldInteger(int index) const;
    QString FieldText(int index) const;
    std::optional<QDate> FieldDate(int index) const;
    // The UTF-8 bytes that FieldText decodes when the value is a text read
    // as itself, for a caller that keeps each distinct text once; valid
    // until the set moves or closes. None for any other value (Null, a
    // number, a date, a row being edited) and for a column that Fields has
    // already read on this row: FieldText then gives the text.
    std::optional<QByteArrayView> FieldTextBytes(int index) const;

    int FieldCount() const;
    const Field& FieldInfo(int index) const;
    const std::vector<Field>& FieldList() const;
    // Position of a field by name, -1 when absent.
    int FieldIndex(const QString& name) const;

    // Editing (updatable sets only, else 3027): Edit or AddNew, SetField per
    // column, then Update or CancelUpdate. Delete removes the current row.
    void Edit();
    void AddNew();
    void SetField(const QString& name, const QVariant& value);
    void SetField(int index, const QVariant& value);
    void Update();
    void CancelUpdate();
    void Delete();
    int EditMode() const;
    bool Updatable() const;

    // Find criteria in Jet syntax evaluated on the rows of the set; NoMatch
    // tells whether the last Find failed (the position is then unchanged).
    void FindFirst(const QString& criteria);
    void FindNext(const QString& criteria);
    void FindLast(const QString& criteria);
    void FindPrevious(const QString& criteria);
    bool NoMatch() const;

    // Runs the statement again; the position returns to the first row.
    void Requery();
    void Close();
    bool IsOpen() const;
    QString Name() const;     // the statement or table name as given
    int Type() const;

    struct Impl;

private:
    friend class Database;
    explicit Recordset(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// How every connection waits while another holds the lock it needs: one
// pause of the milliseconds given, asked for again and again until the lock
// comes free or the pauses add up to the busy time-out. A real pause unless a
// test installs its own (to let the other connection go on instead); empty
// restores the real one.
using LockWait = std::function<void(int milliseconds)>;
void SetLockWait(LockWait wait);
// Told before every such pause how long the connection will have waited for
// that lock once the pause is over, so that the program can show that it
// waits; empty: nobody is told.
using LockWaitNotice = std::function<void(int waitedMilliseconds)>;
void SetLockWaitNotice(LockWaitNotice notice);

// The exclusive presence lock of a database file, held while the file itself
// is worked on (compacted, set aside, replaced): meanwhile no connection of
// the program opens it, here or on another workstation, and one that tries is
// refused as opened exclusively (3356) and may try again. Raises 3356 when a
// connection has the file open. The file need not exist.
class FileLock {
public:
    explicit FileLock(const QString& dbPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    QString m_key;
    int m_fd = -1;
};

// Copies a database into a new, compacted file. The source must not be in use
// by any other connection (3356); dst must not exist (3204). The copy is
// the user's alone. Under a FileLock of src held by the caller it works within
// that lock.
void CompactDatabase(const QString& src, const QString& dst);

// What the rollback journal beside a database file leaves to do once the
// engine has had the chance to play it back into its own file (as it does at
// the first read). The engine plays back a journal that exists, is not empty,
// has its header written (a write killed before its header reached the disk
// leaves it zero, and then the database was not touched yet) and whose file no
// other connection holds a reserved lock on.
enum class UnfinishedWrite {
    None,   // no journal the engine would play back, or it has just been played back
    Busy,   // another connection is in the middle of a write: the journal is its own
    Stays,  // one the engine would play back stays: its file is gone or read-only, or it cannot be removed
};
UnfinishedWrite UndoUnfinishedWrite(const QString& dbPath);

// Copies the open database into dst as one consistent picture while other
// connections go on reading and writing. The pages go to a temporary file
// beside dst that takes dst's name (replacing a file of that name) only when
// complete, so dst is never a partial copy; it is the user's alone, or takes
// the mode of the file it replaces. Raises 3026 on failure;
// systemErrno, when given, receives the system's error number (0 for none).
void BackupDatabase(Database& db, const QString& dst, int* systemErrno = nullptr);
// Eight hexadecimal digits for the database file at that path on this
// computer: another computer's, or another folder's, have others.
QString DatabaseIdentity(const QString& databasePath);
// The temporary name of BackupDatabase: dst + "." + the identity of the
// database copied + ".part". In a backup folder several offices share, the
// start that cleans it up knows its own from another's copy being written.
QString BackupWorkName(const QString& dst, const QString& sourcePath);
// The engine's check of every page and index: "ok", or what it found. A
// file another connection keeps locked past the busy time raises 3167.
QString CheckIntegrity(Database& db);
// The same check without comparing indexes to their tables: every page, in
// a fraction of the time.
QString QuickCheck(Database& db);
// What the indexes of a damaged file still hold of rows the repair could not
// read: by table (as the schema names it), by rowid, the indexed columns'
// values (Null ones left out).
using LostRowTraces = std::map<QString, std::map<qint64, QVariantMap>>;
// The rowids of a table that a repair could not read: stretches [first,
// last] as far as the reading past the damage bounds them (a stretch that
// runs to the largest rowid is the table's end lost), and the highest rowid
// it read, if any.
struct UnreadRows {
    std::vector<std::pair<qint64, qint64>> stretches;
    std::optional<qint64> highestRead;
};
using UnreadTables = std::map<QString, UnreadRows>;
// Checks a file and, when damaged, salvages what is readable into a fresh
// file that then replaces it: a table's rows are read on past an unreadable
// page, and a file cut short as far as it goes. The original is left
// untouched when nothing can be salvaged (3343), and when the fresh file
// cannot be written or take the name (3026; systemErrno, when given, receives
// the system's error number of a write the disk refused, else 0). unread,
// when given, receives by table (as the schema names it) what could not be
// read of the tables that met damage.
LostRowTraces RepairDatabase(const QString& path, int* systemErrno = nullptr, UnreadTables* unread = nullptr);

}  // namespace dao
