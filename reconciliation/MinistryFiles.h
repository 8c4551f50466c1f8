#pragma once
// The record of the ministry files applied to the database (table
// ministryfiles), so that the same records are never applied twice, whatever
// the file is named.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// The kind a remittance advice is recorded under.
inline constexpr const char* kMinistryFileRemittance = "RA";

// When records of this kind with this digest were applied; nullopt if never.
std::optional<QDateTime> MinistryFileAppliedOn(const QString& kind, const QByteArray& digest);
// Records an applied file with the clock's now.
void RecordMinistryFile(const QString& fileName, const QString& kind, const QByteArray& digest);
