#pragma once
// The small text rules the association lookups share. Texts are UTF-8; every
// rule here looks at ASCII characters only, so multi-byte characters pass
// through untouched.
#include <string>

namespace crovanta::extensioninfo {

// Removes every character of code 32 or less from both ends.
std::string Trim(const std::string& text);
// Changes the letters A to Z and no others.
std::string LowerAscii(std::string text);
// True when the text holds a "\" or a ":".
bool HasDirectoryPart(const std::string& text);

}  // namespace crovanta::extensioninfo
