#pragma once
// The record of the ministry files applied to the database (table
// ministryfiles), so that the same records are never applied twice, whatever
// the file is named.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// The kinds the readers record their files under.
inline constexpr const char* kMinistryFileRemittance = "RA";
inline constexpr const char* kMinistryFileErrorReport = "ER";
inline constexpr const char* kMinistryFileResponses = "RS";
// A file of drive A: read through whose reader records nothing of its own
// (a batch edit or enrolment report, a file with nothing to apply), by the
// digest of its whole bytes, so that the diskette road passes it next time.
inline constexpr const char* kMinistryFileFromDisk = "DISK";
// A file of drive A: that its reader refused (one of its checks stopped the
// reading), by the digest of its whole bytes, so that the diskette road
// passes over it until it changes.
inline constexpr const char* kMinistryFileRefusedOnDisk = "REFUSED";

// A file of drive A: that no reader takes (the ministry's rejection of a
// whole claim file), by the digest of its whole bytes, once the office was
// told of it, so that the diskette road names it again only in its closing
// message.
inline constexpr const char* kMinistryFileNamedOnDisk = "NAMED";

// A file of drive A: that could not be read at all (it would not open, or
// the device failed), by its name and size, so that the diskette road passes
// over it while it still cannot be read.
inline constexpr const char* kMinistryFileUnreadableOnDisk = "UNREADABLE";

// When records of this kind with this digest were applied; nullopt if never.
std::optional<QDateTime> MinistryFileAppliedOn(const QString& kind, const QByteArray& digest);
// Whether a file of this name (upper case, without "!" marks) was recorded
// under this kind, whatever its records.
bool MinistryFileNameRecorded(const QString& kind, const QString& fileName);
// Records an applied file with the clock's now.
void RecordMinistryFile(const QString& fileName, const QString& kind, const QByteArray& digest);
