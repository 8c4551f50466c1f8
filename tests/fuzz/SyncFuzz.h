#pragma once
// The other office's synchronisation files as this side takes them.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace fuzz {
// Applies the bytes as Sync-Receive/<name> (LOG.TXT or ADD.TXT); a file of
// which nothing applied must change no row.
void ApplyReceivedSyncFile(const QString& name, bool onlyInserts, const std::uint8_t* data, std::size_t size);
// Answers the bytes as Sync-Receive/<name> with Sync-Send/<answer> through
// write(received, answer): a refused file leaves no answer, and no file
// changes a row.
void AnswerReceivedSyncFile(const QString& name, const QString& answer,
                            const std::function<void(const QString&, const QString&)>& write,
                            const std::uint8_t* data, std::size_t size);
}
