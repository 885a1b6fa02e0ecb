#pragma once
// The command-line answers crovanta and crovanta-batch give and exit on.
#include <ostream>
#include <string>

namespace crovanta {

// Writes `text` (a help or version text) to `out`: 0 when it was written.
// Text that cannot be written (a full disk, a closed pipe) is an error, as
// with any GNU tool, not a silent success: "PROGRAM: cannot write to standard
// output" with the reason on `err`, and 2, the status of a bad command line.
int WriteCommandAnswer(const std::string& program, const std::string& text, std::ostream& out,
                       std::ostream& err);

}  // namespace crovanta
