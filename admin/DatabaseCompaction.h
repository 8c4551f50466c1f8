#pragma once
// Compaction of the main database: the database is closed, compacted into
// "medical-c.mdb", the old file kept under a dated name beside it, the copy
// put in the place of "medical.mdb", and the database opened again. The user
// is told how much space was saved.
#include <QString>

// "medical.mdb" holds the old database or the compacted one whatever fails or
// stops the program on the way: the copy is synced, the old file keeps its
// dated name (a second name of the same file) before one rename puts the copy
// in its place (platform/FileSteps.h).
void CompactMainDatabase();

// The completion text for the bytes saved.
QString CompactionMessage(qint64 saved);
