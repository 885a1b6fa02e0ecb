#pragma once
// Linux: web pages open in the desktop's web browser, found through the
// freedesktop.org MIME-apps rules: the handler of https addresses, else of
// http addresses, else one that lists HTML files itself; never a handler that
// takes HTML only as plain text, and never one that needs a terminal. Its
// program is started directly with the address as one argument: no shell and
// no URL opener ever sees the address.
#include <optional>
#include <string>
#include <vector>

namespace crovanta::extensioninfo {

// Starts the web browser with `address`; false when there is no browser or it
// could not be started.
bool OpenInWebBrowser(const std::string& address);

// The program and arguments that a desktop entry's Exec line gives for one
// address: the line is split by its quoting rules, the first %u, %U, %f or %F
// becomes the address (appended as the last argument when there is none),
// "%%" becomes "%", and every other field code is dropped. nullopt when the
// line is malformed or names no program.
std::optional<std::vector<std::string>> DesktopEntryArguments(const std::string& execLine,
                                                              const std::string& address);

}  // namespace crovanta::extensioninfo
