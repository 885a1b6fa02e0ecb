#pragma once
// Files to work on named in a list (--files-from), for batches too long for a
// command line: one name per line, or NUL-separated (--null) as `find -print0`
// writes them. Names are taken byte for byte: no quoting, no globbing.
#include <cstddef>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace crovanta {

// A list that cannot be read; its text goes to the user (exit status 2).
class FileListError : public std::runtime_error {
 public:
  explicit FileListError(const std::string& text) : std::runtime_error(text) {}
};

// The longest name a list may give: the system's limit on a path (on Windows
// that of its wide calls, in UTF-8 bytes), or 64 KiB where there is none.
std::size_t LongestListedName();
// How many empty names in a row a list may give before it counts as endless
// (a list read from /dev/zero gives nothing else).
constexpr std::size_t kMostEmptyNamesInARow = 65536;

// Appends the names of the list called listName to `names`; empty names are
// dropped. Raises FileListError for a name longer than LongestListedName() or
// more than kMostEmptyNamesInARow empty names in a row, before either costs
// more memory than that name.
void AppendListedNames(std::istream& list, const std::string& listName, bool nullSeparated,
                       std::vector<std::string>& names);

// Puts the names of every --files-from list of the command line among its
// files, where the option stood; "-" is `standardInput`. Raises FileListError
// for a list that cannot be read.
void ExpandFileLists(CommandLine& commandLine, std::istream& standardInput);

}  // namespace crovanta
