#pragma once
// What the fuzz targets of the readers of outside files share. A target is one
// function over the bytes of one damaged file; the same functions run under
// libFuzzer (tests/fuzz/CMakeLists.txt, ./dev fuzz) and, over the committed
// corpus, as the test program test_fuzz.
//
// Each target works in a program folder of its own with a seeded copy of the
// template as gMainDb, every question answered, every error report and modal
// window taken without a person, and a manual clock.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

using FuzzFunction = void (*)(const std::uint8_t* data, std::size_t size);

struct FuzzTarget {
    const char* name;
    FuzzFunction run;
};

// Every target linked into the program, in the order they registered.
std::vector<FuzzTarget>& FuzzTargets();

struct FuzzRegistration {
    FuzzRegistration(const char* name, FuzzFunction run);
};

// Defines target `name`; its corpus is tests/fuzz/corpus/<name>/.
#define CV_FUZZ_TARGET(name)                                                   \
    static void FuzzRun_##name(const std::uint8_t* data, std::size_t size);    \
    static const FuzzRegistration fuzzRegistration_##name(#name, FuzzRun_##name); \
    static void FuzzRun_##name(const std::uint8_t* data, std::size_t size)

namespace fuzz {

// Starts the environment once: the application (offscreen) when there is
// none, the program folder (CORVANTILE_HOME when set, else a temporary one),
// the seams and the seeded database. Every target calls it first.
void Start();
// Closes the database and removes the seams; the next Start begins afresh.
void Stop();

// The program folder, ending in "/".
QString Home();
// Writes the bytes as relative below the program folder; its path.
QString WriteInput(const QString& relative, const std::uint8_t* data, std::size_t size);

// The rows of claims, items, patients and ministryfiles as one text.
QString Tables();
// The text of Tables() for the seeded database.
const QString& SeededTables();
// Puts the seeded database back when an input changed those tables.
void RestoreIfChanged();
// Puts it back whatever changed.
void Restore();

// What a target found wrong (a refused file that changed rows): reported by
// the handler, which by default prints it and aborts so the fuzzer keeps the
// input.
void Fail(const QString& what);
void SetFailureHandler(std::function<void(const QString&)> handler);

// The error reports and questions of the last input, for a target's checks.
int ErrorReports();
void ClearCounts();

}  // namespace fuzz
