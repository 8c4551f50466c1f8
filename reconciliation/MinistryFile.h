#pragma once
// What every reader of a file received from the ministry shares: its name and
// kind, the line reader, and the message naming a bad record.
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

class QLabel;

// ---- Names and kinds ----------------------------------------------------------

// The kinds of ministry file, recognised by the file name.
enum class MinistryFileKind {
    Responses,     // "RESPONSE.TXT": health-card validation responses
    BatchEdit,     // B...: batch edit report
    ErrorReport,   // E...: EDT error report
    Remittance,    // P... or S...: remittance advice
    Enrolment,     // L...: enrolment or outside-use report
    Unknown,
};

// The name after the last "/" (or "\"), upper-cased, every leading "!" (the
// mark of a file read before) removed.
QString MinistryFileName(const QString& path);
// The name after the last "/" (or "\") as the path has it.
QString MinistryFileNameAsGiven(const QString& path);
// The same name upper-cased, still carrying its leading "!" marks.
QString MarkedMinistryFileName(const QString& path);
MinistryFileKind MinistryFileKindOf(const QString& name);
// The group number of a remittance advice: the characters from the third up
// to the first "." after them, "0000" unless exactly four. A name without a
// "." after its second character raises error 5.
QString RemittanceGroupNumber(const QString& name);

// ---- The line reader ------------------------------------------------------------

// One ministry file read line by line. CR LF, LF and CR each end a line; the
// bytes are Latin-1. Every line returned counts in gLinesRead, which the
// record messages report.
class MinistryFileReader {
public:
    // False when the path names no regular file that can be read.
    bool Open(const QString& path);
    // The next line without its end, valid until the next call; false at
    // the end of the file. An unreadable device raises error 57.
    bool ReadLine(QByteArrayView& line);
    void Close();
    bool IsOpen() const { return m_file.isOpen(); }
    // Reads on past an empty line: true when only empty lines follow it, so
    // that it ends the file; false when records follow, a damaged file.
    // gLinesRead keeps naming the empty line.
    bool OnlyEmptyLinesFollow();
    // The bytes of a line as Latin-1 text, into a buffer the caller reuses.
    static void Latin1(QByteArrayView raw, QString& text);

    qint64 Size() const { return m_size; }
    qint64 BytesRead() const { return m_consumed; }

private:
    bool Fill();

    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_size = 0;
    qint64 m_consumed = 0;
    bool m_eof = false;
};

// lblCount (when given) tells the lines read and the share of the file done;
// then pending window events run.
void ShowReadProgress(const MinistryFileReader& file, QLabel* lblCount);

// ---- Messages ---------------------------------------------------------------------

// The warning box titled "Error" that names a bad record: text, then (when
// value is not empty) "Value" and "Expected", then "Line #" and gLinesRead.
void ShowLineError(const QString& text, const QString& value, const QString& expected);
