#pragma once
// A damaged ministry file read through the reconciliation's one entry, as the
// reconciliation window hands it over, with its progress labels.
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {
// Reads the bytes as DownLoad/<name> and checks that a file not read through
// changed no row.
void ReadMinistryFile(const QString& name, const std::uint8_t* data, std::size_t size);
}
