#pragma once
// A shell for the association tests: Windows-style system folders, a chosen
// set of existing files, and a record of every program start. Environment
// expansion is the system's own, over the process environment.
#include <set>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace crovanta::testing {

class FakeShell : public platform::Shell {
 public:
  struct Start {
    std::string program;
    std::string parameters;
  };

  std::optional<std::string> ExpandEnvironment(const std::string& text,
                                               std::size_t room) const override {
    return platform::SystemShell().ExpandEnvironment(text, room);
  }
  std::string SystemFolder() const override { return "C:\\Windows\\system32"; }
  std::string WindowsFolder() const override { return "C:\\Windows\\"; }
  bool IsExistingFile(const std::string& path) const override { return files.contains(path); }
  bool StartProgram(const std::string& program, const std::string& parameters) const override {
    starts.push_back({program, parameters});
    return startSucceeds;
  }

  std::set<std::string> files;
  bool startSucceeds = true;
  mutable std::vector<Start> starts;
};

}  // namespace crovanta::testing
