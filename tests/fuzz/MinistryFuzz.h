#pragma once
// A damaged ministry file read as the reconciliation reads it: by default its
// reader and the step that applies what it read, straight (fast enough for a
// fuzzer); through the windows' road, LoadData with its viewers and progress
// labels, when CV_FUZZ_WINDOWS is set or a test asks for it.
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {
// Reads the bytes as DownLoad/<name> and checks that a file not read through
// changed no row.
void ReadMinistryFile(const QString& name, const std::uint8_t* data, std::size_t size);
// The road taken; its default comes from CV_FUZZ_WINDOWS.
void SetThroughWindows(bool on);
}
