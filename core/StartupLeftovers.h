#pragma once
// What the program's own file work leaves behind when it is killed half-way,
// and its removal by a later start. Every such file is made under a name of
// its own and thrown away by the next run of the same work, so none is ever
// the only copy of anything while "medical.mdb" is there:
// - "medical-c.mdb" and its journal: a compaction's new file;
// - "medical-r.mdb.<identity>.part": a restore's copy of the backup chosen;
// - "medical-YYYYMMDD-HHMMSS.mdb.<identity>.part": a backup's copy of the
//   database, named with the identity of the database copied;
// - "medical.mdb.new": a copy on its way to the database's name (the
//   template, a copy chosen, a backup over a damaged file);
// - "medical.mdb.repair" and the salvage's "medical.mdb.repair.repair": a
//   repair's copy of the damaged file and its new file;
// - a second name of the database or of a set-aside file: a replacement
//   killed after it kept the old file (a hard link) and before its rename
//   leaves the working file under a dated name too, and the next try keeps it
//   under a dated name of its own;
// - "<name>.lock" beside any of these, a backup or a set-aside file: the
//   presence lock of a connection killed while it had that file open.
#include <QString>
#include <QStringList>

// Removes those files from the database folder (and backups' copies and lock
// files from the backup folder, which may be empty): only while "medical.mdb"
// is there, and no connection of the program has it open here or on another
// workstation (its file lock is taken for the work). In the backup folder,
// which other offices or computers may share, a backup's copy goes only when
// it carries this database's identity or was last written a day ago or more;
// a lock file goes only when nobody holds its lock. Of the dated names of one
// file, the working file's name or the latest dated name stays. The paths removed.
QStringList RemoveFileWorkLeftovers(const QString& databaseFolder, const QString& backupFolder);

// Start-up's call on the program folder, before anything there is looked at:
// the computer that keeps the database in it cleans it and the backup folder
// of the settings; a workstation, whose database lies on the share, leaves
// both alone.
void RemoveLeftoversAtStart(const QString& programFolder);
