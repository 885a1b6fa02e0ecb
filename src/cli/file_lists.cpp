/*
 * Splits lists of file names into single names and merges them into the command line's files.
 * ExpandFileLists takes the lists in order and sends standard input straight to AppendListedNames,
 * while a list on disk is first opened by AppendListFile. Problems leave as FileListError, and
 * names appended before the throw stay in the vector.
 */
#include "cli/file_lists.h"

#include <cerrno>
#include <cstring>
#include <climits>
#include <fstream>
#include <string>
#include <utility>

#include "imaging/files/file_system.h"

namespace crovanta {
namespace {

FileListError UnreadableList(const std::string& path, const std::string& reason) {
  return FileListError("cannot read the file list \"" + path + "\": " + reason);
}

void AppendListFile(const std::string& path, bool nullSeparated, std::vector<std::string>& names) {
  if (IsExistingDirectory(path)) throw UnreadableList(path, "it is a folder");
  // Text mode for lines, so that a list written on Windows loses its carriage
  // returns there; NUL-separated names are bytes throughout.
  errno = 0;
  std::ifstream list(PathFromUtf8(path), nullSeparated ? std::ios::binary : std::ios::in);
  // errno was cleared before the open, so a value left by some earlier call is not reported as the
  // reason.
  if (!list) throw UnreadableList(path, errno != 0 ? std::strerror(errno) : "cannot be opened");
  AppendListedNames(list, path, nullSeparated, names);
  // Reaching the end of the list sets eofbit and failbit but not badbit, so only a real read
  // failure throws here.
  if (list.bad()) throw UnreadableList(path, "read error");
}

}  // namespace

std::size_t LongestListedName() {
#if defined(_WIN32)
  return 3 * 32767;  // the wide calls' limit in UTF-16 units, each at most 3 bytes of UTF-8
#elif defined(PATH_MAX)
  return PATH_MAX;
#else
  return 65536;
#endif
}

// Read in blocks rather than by getline, which would grow one endless name
// until memory ran out.
void AppendListedNames(std::istream& list, const std::string& listName, bool nullSeparated,
                       std::vector<std::string>& names) {
  const char separator = nullSeparated ? '\0' : '\n';
  const std::size_t longest = LongestListedName();
  std::string name;
  std::size_t emptyInARow = 0;
  std::vector<char> block(64 * 1024);
  // The last block is usually short: read() then reports failure although gcount() bytes arrived.
  // A list of 100000 bytes gives 65536, then a failed read with 34464 that still count, then 0,
  // which ends the loop.
  while (list.read(block.data(), std::streamsize(block.size())) || list.gcount() > 0) {
    const std::streamsize count = list.gcount();
    for (const char* at = block.data(); at != block.data() + count; ++at) {
      if (*at != separator) {
        // Tested before the byte is added, so a name of exactly the longest length passes and the
        // buffer never grows beyond it.
        if (name.size() == longest) {
          throw UnreadableList(listName, "a name is longer than " + std::to_string(longest) + " bytes");
        }
        name += *at;
      } else if (!name.empty()) {
        names.push_back(std::move(name));
        // A moved-from string has no guaranteed content; the next name must start empty.
        name.clear();
        emptyInARow = 0;
      } else if (++emptyInARow > kMostEmptyNamesInARow) {
        throw UnreadableList(listName, "more than " + std::to_string(kMostEmptyNamesInARow) +
                                           " empty names in a row");
      }
    }
  }
  // The last name needs no separator after it.
  if (!name.empty()) names.push_back(std::move(name));
}

void ExpandFileLists(CommandLine& commandLine, std::istream& standardInput) {
  if (commandLine.fileLists.empty()) return;
  std::vector<std::string> given = std::move(commandLine.files);
  std::vector<std::string>& files = commandLine.files;
  files.clear();
  std::size_t nextGiven = 0;
  // Positions must not decrease or exceed the number of given names, as the index is not checked.
  // With a, b, c given and one list at position 1, the result is a, the list's names, b, c.
  for (const FileListOption& list : commandLine.fileLists) {
    while (nextGiven < list.position) files.push_back(std::move(given[nextGiven++]));
    if (list.path == "-") {
      AppendListedNames(standardInput, "-", commandLine.nullSeparated, files);
      if (standardInput.bad()) throw UnreadableList("-", "read error on standard input");
    } else {
      AppendListFile(list.path, commandLine.nullSeparated, files);
    }
  }
  while (nextGiven < given.size()) files.push_back(std::move(given[nextGiven++]));
}

}  // namespace crovanta
