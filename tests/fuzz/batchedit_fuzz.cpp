// The batch edit report, read and shown.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/MinistryFuzz.h"

CV_FUZZ_TARGET(batchedit)
{
    fuzz::ReadMinistryFile(QStringLiteral("BL123456.001"), data, size);
}
