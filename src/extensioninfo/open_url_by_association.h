#pragma once
// Opening a web address with the program that the ".htm" associations name:
// how OpenUrlInBrowser works on Windows, over any registry and shell.
#include <string>

#include "platform/registry.h"
#include "platform/shell.h"

namespace crovanta::extensioninfo {

// False, with nothing started, when ".htm" has no association or no command
// template; otherwise whether the shell started the launch command.
bool OpenUrlByAssociation(const std::string& address, const platform::Registry& registry,
                          const platform::Shell& shell);

}  // namespace crovanta::extensioninfo
