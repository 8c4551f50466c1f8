#include "platform/ProgramExit.h"

#include <cstdio>
#include <cstdlib>

namespace {
ExitHandler& handler()
{
    static ExitHandler h;
    return h;
}
}  // namespace

void ExitProgram(int code)
{
    if (handler()) {
        handler()(code);
        return;
    }
    // Before or inside the event loop alike: leave now, as the program's End does.
    std::fflush(nullptr);
    std::exit(code);
}

void SetExitHandler(ExitHandler h)
{
    handler() = std::move(h);
}
