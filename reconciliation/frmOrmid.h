#pragma once
// The report-file sorter: moves the ministry's report files of a collecting
// folder into per-provider folders, one copy under the collecting folder and
// one under a second root, as the program folder's "ormid.txt" maps them.
#include "core/controls/Form.h"

#include <QPushButton>
#include <QString>
#include <vector>

// One mapping row of "ormid.txt": a key of exactly 11 characters gives the
// group (1-4) and provider number (6-11); any other key leaves both empty.
struct OrmidRow {
    QString groupNum, providerNum, folder1, folder2;
};

struct OrmidMap {
    QString path, path2;          // the collecting folder and the second root, ending in "/"
    std::vector<OrmidRow> rows;   // at most kMaxOrmidRows, in file order
};

constexpr size_t kMaxOrmidRows = 1000;

// Reads the mapping text: lines without "->", value without a second "->"
// and rows past the 1000th are skipped; "\" is read as "/".
OrmidMap ReadOrmidMap(const QString& text);

// The group and provider numbers a report file is sorted by, from its name
// (without "!" marks) and its first line; empty when not found.
struct ReportNumbers {
    QString groupNum, providerNum;
};
ReportNumbers ReportFileNumbers(const QString& name, const QByteArray& firstLine);

struct SortCounts {
    int sorted = 0, left = 0, failed = 0;
};

class frmOrmid : public Form {
    Q_OBJECT
public:
    explicit frmOrmid(QWidget* parent = nullptr);

    // Reads the mapping file, sorts the collecting folder and says "Done"
    // with the number of files sorted, left and failed.
    SortCounts ParseOrmid();

    QPushButton cmdSort{QStringLiteral("Sort"), this};
    void cmdSort_Click();
};
