#pragma once
// crovanta-batch as a function: the arguments in, the exit status out, every
// line on the given streams (so tests run it in-process).
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace crovanta {

// Exit status: 0 when every file was written, 1 when any was not, 2 for a usage error.
enum ExitStatus : int { kAllWritten = 0, kSomeNotWritten = 1, kUsageError = 2 };

// arguments excludes the program name. A progress line goes to err only when
// errIsTerminal, since it redraws itself with carriage returns.
// A --files-from list "-" is read from standard input.
int RunBatchCommand(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err, bool errIsTerminal);
// The same with the list "-" read from `in`.
int RunBatchCommand(const std::vector<std::string>& arguments, std::istream& in,
                    std::ostream& out, std::ostream& err, bool errIsTerminal);

}  // namespace crovanta
