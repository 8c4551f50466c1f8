#pragma once
// Patients from other systems' text exports: the file read as lines of
// UTF-8 or Windows-1252 text, the header-defined layout (the header's words mark where columns
// begin) and the four fixed-column layouts, each line becoming one patient
// record; then the records applied to `patients` all or nothing.
//
// Reading checks the whole file before anything is written: a file that is
// no text export of its kind is refused whole; a line that cannot be taken
// (too many fields, a value longer than its column, a birth date that is no
// date, a last line cut short) is listed with its number and left out, so the
// counts say what was written. What the records do to the table is worked
// out before the write lock is taken, and only the writing holds it, in one
// transaction: a database failure rolls the whole file back.
#include "platform/AppError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class QIODevice;

// Runs work in one transaction of the main database that takes the write
// lock first: committed when work returns true, rolled back when it returns
// false or throws. The failure, if one; never throws.
std::optional<AppError> InLockedTransaction(const std::function<bool()>& work);
// The same for a write that plan prepares by reading: plan runs first,
// without the lock, so that other workstations wait only for the writing;
// under the lock it runs again only when another connection has written to
// the file in between. planned, when given, runs once after the first plan
// (a test's other workstation). The failure, if one; never throws.
std::optional<AppError> PlanThenWrite(const std::function<void()>& plan, const std::function<bool()>& write,
                                      const std::function<void()>& planned = {});

// The reading of a plan in short read transactions: each statement of its
// own would take and give back the file's shared lock, which costs more than
// a look-up, while one transaction over the whole plan would keep another
// workstation's commit waiting for all of it. Inside a transaction (the plan
// made again under the write lock) it does nothing.
class PlanReading {
public:
    PlanReading();
    ~PlanReading();
    PlanReading(const PlanReading&) = delete;
    PlanReading& operator=(const PlanReading&) = delete;
    // Between two records: gives the lock back once it has been held a while.
    void Pause();

private:
    bool m_own = false;
    qint64 m_since = 0;
};

// A text as the database compares it for equality: without case and trailing
// blanks, for matching a file's values with the stored ones.
QString MatchKey(const QString& text);

// How an import file's bytes are read.
enum class ImportEncoding { Windows1252, Utf8, Utf16 };

// An import file as read, each line ended by CR LF, LF or CR. A byte order
// mark says UTF-8 or UTF-16 and is dropped. Without UTF-16's mark each line is
// read on its own, so that two exports joined, or one stray byte of another
// encoding, move no other line: UTF-8 when its bytes are valid UTF-8, not plain
// ASCII, and every character they give is one a text of names and addresses
// holds (so that a Windows-1252 "É" before a no-break space is not read as one
// letter "ɠ"), else Windows-1252.
struct ImportText {
    QStringList lines;
    bool lastLineEnded = true;  // the file ends with a line end (or is empty)
    // The 1-based line of the first NUL character, and of the first byte
    // that is no character of the encoding (Windows-1252: 0x81, 0x8D, 0x8F,
    // 0x90, 0x9D); 0: none.
    int firstNul = 0, firstUndefined = 0;
    // UTF-16 by its mark; UTF-8 by its mark or when a line is read as UTF-8;
    // else Windows-1252.
    ImportEncoding encoding = ImportEncoding::Windows1252;
    // Each line's bytes (not UTF-16), for columns an exporter counted in bytes.
    std::vector<QByteArray> lineBytes;
    // The 1-based lines read as Windows-1252 that hold UTF-8 characters too:
    // where their fields stand cannot be told.
    std::vector<int> twoEncodings;
};
ImportText ReadImportText(const QByteArray& bytes);
// The same from a device, read a piece at a time: the reading ends at the
// first line that shows the file is no text (a NUL, a byte that is no
// character of its encoding), so that such a file is refused without reading
// the rest. nullopt, with why, when the device cannot be read.
std::optional<ImportText> ReadImportText(QIODevice& in, QString* why = nullptr);
QStringList ImportFileLines(const QByteArray& bytes);
// Returns the first count characters and leaves what follows in text; a count
// at or above the length takes the whole text, 0 takes nothing.
QString CutLeft(QString& text, int count);

// The lines of a column layout cut where the exporter put the columns. A
// UTF-8 exporter may count its widths in bytes (printf) or in characters, and
// two exports joined may do both: each accented line is read the way under
// which its length is the one its file's plain ASCII lines share, and where
// that does not tell, under which more of its fields begin right after the
// blanks that pad the field before (a field moved by an accent begins inside
// its neighbour). A line the two ways cut into other fields without telling
// which is undecided, for the reader to list. Read by bytes, each field is
// decoded on its own and padded to its width in characters, so both ways give
// the same fields.
class ImportColumns {
public:
    // Decoded lines, by characters.
    ImportColumns(const QStringList& lines, std::vector<int> widths);
    // byteWidths: the widths in bytes when they differ (a header with accents);
    // lines before firstLine are read by characters.
    ImportColumns(const ImportText& text, std::vector<int> widths, std::vector<int> byteWidths = {},
                  qsizetype firstLine = 0);
    bool byBytes(qsizetype n) const;
    bool undecided(qsizetype n) const;
    // The length of line n in the unit its columns are counted in.
    int length(qsizetype n) const;
    // How many of the widths line n reaches into.
    int reached(qsizetype n) const;
    // Line n cut into one field per width, then what follows the last; the
    // fields a line does not reach are empty. An undecided line is cut by characters.
    QStringList fields(qsizetype n) const;

private:
    enum class Unit : char { Characters, Bytes, Undecided };
    QStringList m_lines;
    std::vector<QByteArray> m_bytes;
    std::vector<int> m_widths, m_byteWidths;
    std::vector<Unit> m_units;  // by line; empty: every line by characters
};

// One column of `patients` and its value; a null value writes an empty
// column (left out of an insert).
struct PatientValue {
    QString column;
    QVariant value;
};

struct PatientRecord {
    int line = 0;              // 1-based line of the file
    QString healthNum;         // the value looked up
    bool lookUpHealth = false;
    // Header-defined: matched by the file's identifier too; a new patient takes it.
    bool byIdentifier = false;
    std::optional<qint64> patientId;
    QString idText;            // the identifier field as read
    std::vector<PatientValue> values;
};

// A line left out, and why.
struct ListedLine {
    int line = 0;
    QString reason;
};

struct ParsedPatients {
    std::vector<PatientRecord> records;
    std::vector<ListedLine> listed;
    bool tooManyHeaders = false;   // the header had more than 100 words: nothing read
    std::optional<QString> fatal;  // the file cannot be imported at all
    bool empty = false;            // no line holds anything (fatal says so too)
    // The file is no export of this kind (not text, lines not of the
    // layout): why, for the message that names the file; nothing read.
    std::optional<QString> refused;
};

// Why a file is no text export at all (a NUL character, a byte that is no
// character of its encoding), or nothing.
std::optional<QString> NotTextReason(const ImportText& text);
// The message of a refused file: its name, why, and its first lines (what
// no character of the code page is, shown as "?").
QString RefusedFileText(const QString& path, const QString& reason, const QStringList& lines);

// The header's column widths: a column begins at the first character and at
// every non-blank after a blank. nullopt when the header has more than 100.
std::optional<std::vector<int>> HeaderColumnWidths(const QString& header);
// The name field, last name first, split at its first comma.
void SplitImportName(const QString& field, QString& last, QString& first);

// A last line without its line end that reaches fewer columns than the
// header is cut short: listed, not read.
ParsedPatients ReadHeaderDefinedPatients(const QStringList& lines);
ParsedPatients ReadHeaderDefinedPatients(const ImportText& text);

enum class FixedLayoutKind { Meditech, MeditechPB, Northvalley, Fenwicke };

// One fixed-column layout: the widths of the fields that differ between the
// four, and which of the value rules apply.
struct FixedLayout {
    FixedLayoutKind kind;
    int secondUnused;     // the second leading field that is not used
    int name, gap, address, city;
    int tailUnused;       // after the version code; 0: the rest of the line is dropped
    int extraUnused;      // before the referring doctor; 0: no referring doctor or facility
    bool meditechRules;   // cased address and city, "ON", phone, notes, day/month/year birth date
    const char* caption;  // the layout as the import window names it
    // The columns a line of the layout takes up to the end of its health
    // number, and up to the end of its last field of fixed width.
    int healthEnd() const;
    int fixedEnd() const;
    // The widths of the fields in the order they are taken off the front of a
    // line; what follows the last is the notes or dropped.
    std::vector<int> widths() const;
};
const FixedLayout& FixedLayoutOf(FixedLayoutKind kind);

// A line that cannot be taken is listed, not read: a control character in a
// text, a referring doctor or facility number that is neither blank nor
// digits, a placeholder ("N/A", "UNK") for a health number, a Fenwicke health
// number that is not digits, a birth date that is no date (Meditech-shaped:
// no day/month/year date, blank included; Fenwicke: not blank and not read by
// ParseBirthDate) or is after today. A last line without its line end that ends before the layout's
// last fixed field is cut short: listed, not read. A file most of whose lines
// are of another kind is refused whole, and only what tells a kind apart
// counts: a line ending before its health number, a control character, a
// health number that is no letters and digits, a birth date written as no
// date is, a referring doctor or facility that is no number and no
// placeholder, neither a health number nor a birth date. An empty file is
// fatal.
ParsedPatients ReadFixedColumnPatients(const QStringList& lines, FixedLayoutKind kind);
ParsedPatients ReadFixedColumnPatients(const ImportText& text, FixedLayoutKind kind);

// The phone of a Meditech-shaped line: empty for "N/A…", "UNK…" and anything
// holding "0000", else formatted.
QString ImportPhone(const QString& field);

struct PatientImportResult {
    long added = 0, updated = 0;
    std::vector<ListedLine> listed;  // by line: the reading's and those refused under the lock
    std::optional<QString> fatal;   // the error dialog's text; nothing written
    std::optional<AppError> error;  // a database failure; nothing written
    int failedLine = 0;
};

struct PatientImportHooks {
    // Runs once the records are matched, before the lock is taken (a test's
    // other workstation).
    std::function<void()> planned;
    // Runs before each record is applied, under the lock (a test's failure).
    std::function<void(int line)> beforeRecord;
    // The count of added patients at every multiple of step.
    std::function<void(long added)> progress;
    int progressStep = 0;
};

// Applies the records to the main database in one transaction; never throws.
PatientImportResult ApplyPatientImport(const ParsedPatients& parsed, const PatientImportHooks& hooks = {});

// The listed lines, one "Line n: reason" each; a long list ends with how many more there are.
QString ListedLinesText(const std::vector<ListedLine>& listed);
// The "Finished" message's text.
QString PatientImportFinishedText(long added, long updated);
