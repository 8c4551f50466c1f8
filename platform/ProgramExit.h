#pragma once
// Ending the program from inside a procedure (VB's End). Messages that "end the
// program" call ExitProgram; tests install a handler that records the request
// and either returns or throws to stop the caller.
#include <functional>

using ExitHandler = std::function<void(int code)>;

// Ends the program with the exit code, unless a handler is installed: then the
// handler is called instead and, if it returns, so does ExitProgram. Callers
// therefore return right after calling it.
void ExitProgram(int code);

// Installs a handler; an empty one restores the real exit.
void SetExitHandler(ExitHandler handler);
