#include "cli/file_lists.h"

#include <cerrno>
#include <cstring>
#include <fstream>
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
  if (!list) throw UnreadableList(path, errno != 0 ? std::strerror(errno) : "cannot be opened");
  AppendListedNames(list, nullSeparated, names);
  if (list.bad()) throw UnreadableList(path, "read error");
}

}  // namespace

void AppendListedNames(std::istream& list, bool nullSeparated, std::vector<std::string>& names) {
  const char separator = nullSeparated ? '\0' : '\n';
  std::string name;
  while (std::getline(list, name, separator)) {
    if (!name.empty()) names.push_back(std::move(name));
    name.clear();
  }
}

void ExpandFileLists(CommandLine& commandLine, std::istream& standardInput) {
  if (commandLine.fileLists.empty()) return;
  std::vector<std::string> given = std::move(commandLine.files);
  std::vector<std::string>& files = commandLine.files;
  files.clear();
  std::size_t nextGiven = 0;
  for (const FileListOption& list : commandLine.fileLists) {
    while (nextGiven < list.position) files.push_back(std::move(given[nextGiven++]));
    if (list.path == "-") {
      AppendListedNames(standardInput, commandLine.nullSeparated, files);
      if (standardInput.bad()) throw UnreadableList("-", "read error on standard input");
    } else {
      AppendListFile(list.path, commandLine.nullSeparated, files);
    }
  }
  while (nextGiven < given.size()) files.push_back(std::move(given[nextGiven++]));
}

}  // namespace crovanta
