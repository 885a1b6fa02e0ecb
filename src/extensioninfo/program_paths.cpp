/*
 * Turns texts from the registry into file paths, leaving both the expansion of variables and the
 * test for existing files to the shell.
 */
#include "extensioninfo/program_paths.h"

#include "extensioninfo/text_rules.h"

namespace crovanta::extensioninfo {

namespace {

// A drive root such as "C:\" already ends in a backslash; "C:\Windows" needs one added.
std::string PathInFolder(const std::string& folder, const std::string& fileName) {
  return folder.ends_with('\\') ? folder + fileName : folder + '\\' + fileName;
}

}  // namespace

std::string ExpandEnvText(const platform::Shell& shell, const std::string& text) {
  const auto expanded = shell.ExpandEnvironment(text, kExpansionRoom);
  return expanded ? Trim(*expanded) : text;
}

std::string FindInSystemFolders(const platform::Shell& shell, const std::string& fileName) {
  for (const std::string& folder : {shell.SystemFolder(), shell.WindowsFolder()}) {
    // A folder the system cannot name is skipped rather than read as the root.
    if (folder.empty()) {
      continue;
    }
    // The first hit wins, so the folder order decides between files of the same name.
    std::string path = PathInFolder(folder, fileName);
    if (shell.IsExistingFile(path)) {
      return path;
    }
  }
  return {};
}

}  // namespace crovanta::extensioninfo
