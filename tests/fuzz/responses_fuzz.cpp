// The health-card validation responses, read and stored on the patients.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/MinistryFuzz.h"

CV_FUZZ_TARGET(responses)
{
    fuzz::ReadMinistryFile(QStringLiteral("RESPONSE.TXT"), data, size);
}
