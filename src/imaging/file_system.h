#pragma once
// The few file-system services the image core needs, on paths held as UTF-8 text.
#include <filesystem>
#include <string>
#include <string_view>

namespace crovanta {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// True when the path names an existing file; a folder does not count.
bool IsExistingFile(const std::string& path);
bool IsExistingDirectory(const std::string& path);
// Creates one directory, one level only: a missing parent is not created.
// Returns whether it was created; failures are not errors here.
bool CreateOneDirectory(const std::string& path);

}  // namespace crovanta
