/*
 * Rebuilds the command line's files with each folder replaced by the pictures a walk finds in it.
 * ExpandFolders sets up one visitor whose callbacks append to the new list, report unreadable
 * folders and keep the walk out of the output folder.
 */
#include "cli/folder_arguments.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/files/file_system.h"
#include "imaging/files/picture_folders.h"

namespace crovanta {
namespace {

// Whether `folder` is the output folder, however either is spelled.
bool IsOutputFolder(const std::string& folder, const std::optional<std::string>& outputFolder) {
  if (!outputFolder) return false;
  std::error_code error;
  // The error_code overload returns false instead of throwing, so an output folder that does not
  // exist yet matches nothing.
  return std::filesystem::equivalent(PathFromUtf8(folder), PathFromUtf8(*outputFolder), error);
}

}  // namespace

bool ExpandFolders(CommandLine& commandLine, std::ostream& err) {
  const std::optional<std::string>& outputFolder = commandLine.batch.outputFolder;
  bool allRead = true;
  PictureFolderVisitor visitor;
  visitor.unreadable = [&](const std::string& folder, const std::string& reason) {
    err << folder << ": the folder cannot be read: " << reason << '\n' << std::flush;
    allRead = false;
  };
  visitor.skipFolder = [&](const std::string& folder) { return IsOutputFolder(folder, outputFolder); };

  std::vector<std::string> named = std::move(commandLine.files);
  std::vector<std::string>& files = commandLine.files;
  files.clear();
  for (std::string& name : named) {
    // Whatever is not an existing folder, a missing file included, keeps its place in the list.
    if (!IsExistingDirectory(name)) {
      files.push_back(std::move(name));
      continue;
    }
    // Only growth during this walk tells whether the folder held pictures, since earlier names are
    // already in the list.
    const std::size_t before = files.size();
    visitor.picture = [&](const std::string& path, std::uintmax_t) { files.push_back(path); };
    WalkPictureFolder(name, visitor);
    if (files.size() == before) err << name << ": no picture files in this folder\n" << std::flush;
  }
  return allRead;
}

}  // namespace crovanta
