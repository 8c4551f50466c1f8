// The EDT error report, read and its rejected items marked.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/MinistryFuzz.h"

CV_FUZZ_TARGET(errorreport)
{
    fuzz::ReadMinistryFile(QStringLiteral("EL123456.001"), data, size);
}
