#include "imaging/files/interruption.h"

namespace crovanta {

// Windows sends none of these signals and has no file-size limit; a process
// ended halfway leaves at most one temporary file named with its id, which
// the next run that writes into that folder removes.
void InstallInterruptionHandlers() {}

}  // namespace crovanta
