#pragma once
// A received LOG.TXT or ADD.TXT applied to the patients.
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {
// Applies the bytes as Sync-Receive/<name>; a file of which nothing applied
// must change no row.
void ApplyReceivedSyncFile(const QString& name, bool onlyInserts, const std::uint8_t* data, std::size_t size);
}
