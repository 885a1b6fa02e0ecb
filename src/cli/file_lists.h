#pragma once
// Files to work on named in a list (--files-from), for batches too long for a
// command line: one name per line, or NUL-separated (--null) as `find -print0`
// writes them. Names are taken byte for byte: no quoting, no globbing.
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

// Appends the names of one list to `names`; empty names are dropped.
void AppendListedNames(std::istream& list, bool nullSeparated, std::vector<std::string>& names);

// Puts the names of every --files-from list of the command line among its
// files, where the option stood; "-" is `standardInput`. Raises FileListError
// for a list that cannot be read.
void ExpandFileLists(CommandLine& commandLine, std::istream& standardInput);

}  // namespace crovanta
