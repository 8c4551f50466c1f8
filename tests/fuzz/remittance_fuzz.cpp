// The remittance advice, read, checked and reconciled.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/MinistryFuzz.h"

CV_FUZZ_TARGET(remittance)
{
    fuzz::ReadMinistryFile(QStringLiteral("PL123456.001"), data, size);
}
