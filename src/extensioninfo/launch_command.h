#pragma once
// The browser's program and its parameters, made from an association's command
// template and a web address.
#include <string>

#include "platform/shell.h"

namespace crovanta::extensioninfo {

struct LaunchCommand {
  std::string program;     // a file path, or "" when none could be taken
  std::string parameters;  // the command line handed to the program
};

// The program is the template's leading "...exe" path, looked up in the system
// folders when it names no directory. The address takes the place of the first
// "%" placeholder (inside its quotes when it has them); further placeholders
// vanish with their quotes; a template without placeholder gets the address
// appended in double quotes, its own quotes doubled. A template without an
// ".exe" program gives an empty program: the address itself is never made
// the program to start.
LaunchCommand BuildLaunchCommand(const platform::Shell& shell, const std::string& commandTemplate,
                                 const std::string& address);

}  // namespace crovanta::extensioninfo
