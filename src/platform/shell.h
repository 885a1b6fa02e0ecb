#pragma once
// The shell services the browser launch builds on: environment expansion, the
// system folders, file existence and starting a program. Windows answers with
// its own calls; the association rules reach them through this interface so
// that tests can stand in for them. Texts are UTF-8.
#include <cstddef>
#include <optional>
#include <string>

namespace crovanta::platform {

class Shell {
 public:
  virtual ~Shell() = default;

  // `text` with its %NAME% references expanded, when the result fits into
  // `room` characters including the terminating null; nullopt when the
  // expansion fails or does not fit, and nothing is written beyond the room.
  // A reference to an undefined variable stays as it is.
  virtual std::optional<std::string> ExpandEnvironment(const std::string& text,
                                                       std::size_t room) const = 0;
  // The system and the Windows folder; "" when there is none.
  virtual std::string SystemFolder() const = 0;
  virtual std::string WindowsFolder() const = 0;
  // True when `path` names an existing file (not a folder).
  virtual bool IsExistingFile(const std::string& path) const = 0;
  // Starts `program` with the command line `parameters` (verb "open", shown
  // normally), passed on exactly as given; true when the shell reports success.
  virtual bool StartProgram(const std::string& program, const std::string& parameters) const = 0;
};

// The running system's shell. On Linux there are no system folders and no
// shell start: browsers are started through extensioninfo/web_browser_linux.h there.
const Shell& SystemShell();

}  // namespace crovanta::platform
