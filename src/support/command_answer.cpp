/*
 * Writes an answer and flushes it at once, so that a failing device shows in the stream state
 * before the exit status is chosen.
 */
#include "support/command_answer.h"

#include <cerrno>
#include <cstring>

namespace crovanta {

int WriteCommandAnswer(const std::string& program, const std::string& text, std::ostream& out,
                       std::ostream& err) {
  // Cleared first, so an older failure's code cannot be given as this one's reason.
  errno = 0;
  out << text << std::flush;
  if (out) return 0;
  const int error = errno;
  err << program << ": cannot write to standard output"
      << (error ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
  return 2;
}

}  // namespace crovanta
