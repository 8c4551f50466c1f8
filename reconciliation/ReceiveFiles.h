#pragma once
// The files the reconciliation window fetches and lists: the rows of its
// Existing Files list, their sorts, the processed mark of a read file, the
// folders shared with the internet agent, and whether a reading went through.
#include <QString>
#include <QStringList>
#include <vector>

// One row of the Existing Files list: the full path, the name without its
// "!" marks in upper case, the group and provider number, the report date;
// "?" where the file does not tell.
struct DownloadedFile {
    QString path, name, provider = QStringLiteral("?"), date = QStringLiteral("?");
    QStringList cells() const { return {path, name, provider, date}; }
};

// What the list shows of one file, read from its first line (or, for an
// enrolment report, from its tags). An unreadable file, or an enrolment
// report without both tags, raises AppError; row then holds what was known.
void DescribeDownloadedFile(DownloadedFile& row);

// The digits of text placed into the zeros of pattern from the right, with
// the pattern's other characters kept ("0123456789", "0000-000000" gives
// "0123-456789"); more digits than zeros go in front. A text that is not a
// number is given back as it stands.
QString FormatDigits(const QString& text, const QString& pattern);

enum class FileSort {
    TextAscending,      // text, case-sensitive
    TextDescending,
    NewestFirst,        // descending; numbers compare as numbers, other text as text
};
// Sorts the rows (cells as the list shows them) on column col; stable.
void SortFileRows(std::vector<QStringList>& rows, int col, FileSort sort);

// The plain files of folder (ending in "/") in the order a directory search
// gives them: by name.
QStringList FilesOf(const QString& folder);
// At most limit of them whose names do not begin with "!".
QStringList UnreadFiles(const QString& folder, int limit);
// The name a read file takes in its folder: "!" in front, more while taken.
QString ProcessedName(const QString& folder, const QString& name);
// Renames folder + name to its processed name; false when it fails.
bool MarkProcessed(const QString& folder, const QString& name);
// Copies source to target (replacing it) through a temporary file whose
// bytes are compared with the source before it takes target's name; false,
// with nothing left behind, when any step fails.
bool CopyVerified(const QString& source, const QString& target);

// The folder name of parent (ending in "/"), found without regard to case
// and created with this spelling when missing; ends in "/".
QString FolderNoCase(const QString& parent, const QString& name);

