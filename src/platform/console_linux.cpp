// On Linux a window program writes to the streams it was started with.
#include "platform/console.h"

namespace crovanta::platform {

std::unique_ptr<std::ostream> StartingConsoleOutput() { return nullptr; }

}  // namespace crovanta::platform
