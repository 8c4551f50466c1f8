#pragma once
// What the benchmarks of the program's windows share: a headless
// application with settings of its own, errors printed instead of shown.
#include <QString>

// Service code number n as "A000", "A001", ... "B000": code order is number order.
QString BenchServiceCode(int n);

// A fresh copy of the template as folder/medical.mdb, opened as gMainDb.
void OpenTemplateCopy(const QString& folder);

// Runs the benchmarks named on the command line; the body of main().
int RunWindowBenchmarks(int argc, char** argv);
