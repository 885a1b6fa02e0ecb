/*
 * Turns UTF-8 text into native paths and back, and asks the file system through the error_code
 * overloads, so a failed query yields false instead of throwing.
 */
#include "imaging/files/file_system.h"

#include <system_error>

namespace crovanta {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  // The char8_t copy makes path read the bytes as UTF-8; plain char would mean the platform's
  // narrow encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool IsExistingFile(const std::string& path) {
  std::error_code error;
  // Symbolic links are followed, so a link to a regular file counts.
  return !path.empty() && std::filesystem::is_regular_file(PathFromUtf8(path), error);
}

bool IsExistingDirectory(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(PathFromUtf8(path), error);
}

bool CreateOneDirectory(const std::string& path) {
  std::error_code error;
  // Also false when the directory already exists.
  return std::filesystem::create_directory(PathFromUtf8(path), error);
}

}  // namespace crovanta
