#pragma once
// Where a window program's command-line answers go.
#include <memory>
#include <ostream>

namespace crovanta::platform {

// A window program on Windows has no console of its own: what it writes to
// standard output goes nowhere unless the starter redirected it. For the few
// answers it gives on the command line (its help, its version) this is a
// stream to the console of the program that started it (a command prompt);
// null where standard output serves as it is: redirected to a file or pipe,
// started without a console, and always on Linux.
std::unique_ptr<std::ostream> StartingConsoleOutput();

}  // namespace crovanta::platform
