#pragma once
// Where a command template's program lies: environment references expanded,
// and bare program names looked up in the system folders.
#include <string>

#include "platform/shell.h"

namespace crovanta::extensioninfo {

// Room for an expanded text, terminating null included.
inline constexpr std::size_t kExpansionRoom = 1024;

// `text` with its environment references expanded, trimmed. When the
// expansion fails, or its result does not fit the room, `text` comes back
// unchanged and untrimmed: a cut-off program path must never be started.
std::string ExpandEnvText(const platform::Shell& shell, const std::string& text);

// The full path of an existing file `fileName` in the system folder, else in
// the Windows folder; "" when it is in neither.
std::string FindInSystemFolders(const platform::Shell& shell, const std::string& fileName);

}  // namespace crovanta::extensioninfo
