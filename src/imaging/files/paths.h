#pragma once
// The rules for paths held as text: which characters separate directories,
// where the file name starts, and a file's kind. Windows and Linux differ only
// in their separators.
#include <cstddef>
#include <string>
#include <string_view>

namespace crovanta {

// A directory separator of this system: "/" on Linux, where "\" is an
// ordinary character of a file name; "\", ":" and "/" on Windows.
bool IsPathSeparator(char c);
// The separator a folder path already uses ("/", or on Windows also a
// backslash), so that a path built on it does not mix the two; the system's
// own separator when the folder has none.
char SeparatorUsedIn(std::string_view folder);
// Where the file name begins: just after the last separator, 0 without one.
std::size_t FileNameStart(std::string_view path);

// The extension from the last "." with no separator after it, the letters A-Z
// lower-cased and nothing else changed; "" when there is none.
std::string FileKind(std::string_view path);

}  // namespace crovanta
