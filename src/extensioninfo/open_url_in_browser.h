#pragma once
// Opening a web page in the user's browser: the one way the program shows a page.
#include <string>

namespace crovanta {

// Opens `address` (complete, UTF-8) in the user's web browser and returns true
// when the browser's program was started. Nothing is started, and false comes
// back, when no browser is associated.
//
// Windows: the program and command template that the file associations of
// ".htm" name, started through the shell; a registry value of the wrong type
// raises platform::RegistryError.
// Linux: the desktop's web browser (the handler of https, else http addresses,
// else of HTML files themselves; never a terminal program), started directly
// with the address as one argument; no shell ever sees the address.
bool OpenUrlInBrowser(const std::string& address);

}  // namespace crovanta
