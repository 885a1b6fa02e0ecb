// The shell services on Linux: environment expansion and file tests are real;
// there are no system folders, and programs are not started through a Windows
// command line here (extensioninfo/web_browser_linux.h opens web pages instead).
#include <sys/stat.h>

#include <cstdlib>

#include "platform/shell.h"

namespace crovanta::platform {

namespace {

// Expansion into a room of fixed size, in the Windows call's syntax (templates
// are written for Windows): "%NAME%" becomes the variable's value; when NAME is
// not set, the "%" is kept and the scan goes on behind it. The room counts
// bytes; a result that does not fit is refused rather than cut.
class PercentExpander {
 public:
  explicit PercentExpander(std::size_t room) : room_(room) {}

  std::optional<std::string> Expand(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t closing = text[at] == '%' ? text.find('%', at + 1) : std::string::npos;
      const char* value = closing == std::string::npos
                              ? nullptr
                              : VariableValue(text.substr(at + 1, closing - at - 1));
      if (value != nullptr) {
        if (!Append(value)) {
          return std::nullopt;
        }
        at = closing + 1;
      } else {
        if (!Append(std::string(1, text[at]))) {
          return std::nullopt;
        }
        ++at;
      }
    }
    return result_;
  }

 private:
  static const char* VariableValue(const std::string& name) {
    return name.empty() ? nullptr : std::getenv(name.c_str());
  }

  // Keeps one character of the room for the terminating null.
  bool Append(const std::string& part) {
    if (result_.size() + part.size() + 1 > room_) {
      return false;
    }
    result_ += part;
    return true;
  }

  std::size_t room_;
  std::string result_;
};

class LinuxShell : public Shell {
 public:
  std::optional<std::string> ExpandEnvironment(const std::string& text,
                                               std::size_t room) const override {
    return PercentExpander(room).Expand(text);
  }

  std::string SystemFolder() const override { return {}; }
  std::string WindowsFolder() const override { return {}; }

  bool IsExistingFile(const std::string& path) const override {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  }

  bool StartProgram(const std::string&, const std::string&) const override { return false; }
};

}  // namespace

const Shell& SystemShell() {
  static const LinuxShell shell;
  return shell;
}

}  // namespace crovanta::platform
