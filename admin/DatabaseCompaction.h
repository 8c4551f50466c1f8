#pragma once
// Compaction of the main database: the database is closed, compacted into
// "medical-c.mdb", the old file kept under a dated name beside it, the copy
// renamed "medical.mdb", and the database opened again. The user is told how
// much space was saved.
#include "core/Startup.h"

// rename is the file system's unless a test passes another. "medical.mdb"
// exists whatever fails: when the copy cannot take its name the dated file
// is moved back.
void CompactMainDatabase(RenameFunction rename = nullptr);

// The completion text for the bytes saved.
QString CompactionMessage(qint64 saved);
