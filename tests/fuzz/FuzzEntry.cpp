// libFuzzer's entry: a fuzz program links exactly one target. In the corpus
// replay test program, which links them all, nothing calls it.
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzTargets().front().run(data, size);
    return 0;
}
