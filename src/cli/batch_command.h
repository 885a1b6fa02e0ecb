#pragma once
// crovanta-batch as a function: the arguments in, the exit status out, every
// line on the given streams (so tests run it in-process).
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace crovanta {

// Exit status: 0 when every file was written, 1 when any was not, 2 for a usage
// error (or help and version text that could not be written).
enum ExitStatus : int { kAllWritten = 0, kSomeNotWritten = 1, kUsageError = 2 };

// Where standard error goes. A terminal gets the summary line; only one that
// can erase a line (not TERM=dumb) gets the progress line, which redraws itself.
enum class ErrorStream { File, Terminal, TerminalWithoutErase };

// Whether standard error is a terminal, and what TERM says it can do.
ErrorStream ErrorStreamKind(bool isTerminal, const char* term);

// arguments excludes the program name. A --files-from list "-" is read from
// standard input.
int RunBatchCommand(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err, ErrorStream errKind);
// The same with the list "-" read from `in`.
int RunBatchCommand(const std::vector<std::string>& arguments, std::istream& in,
                    std::ostream& out, std::ostream& err, ErrorStream errKind);
// Shorter forms for a standard error that is a terminal that can erase, or a file.
inline int RunBatchCommand(const std::vector<std::string>& arguments, std::ostream& out,
                           std::ostream& err, bool errIsTerminal) {
  return RunBatchCommand(arguments, out, err,
                         errIsTerminal ? ErrorStream::Terminal : ErrorStream::File);
}
inline int RunBatchCommand(const std::vector<std::string>& arguments, std::istream& in,
                           std::ostream& out, std::ostream& err, bool errIsTerminal) {
  return RunBatchCommand(arguments, in, out, err,
                         errIsTerminal ? ErrorStream::Terminal : ErrorStream::File);
}

}  // namespace crovanta
