#pragma once
// The few file-system services the image core needs, on paths held as UTF-8 text.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace crovanta {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// True when the path names an existing file; a folder does not count.
bool IsExistingFile(const std::string& path);
bool IsExistingDirectory(const std::string& path);
// Creates one directory, one level only: a missing parent is not created.
// Returns whether it was created; failures are not errors here.
bool CreateOneDirectory(const std::string& path);

// Opens a file that does not exist yet for binary writing; never opens or
// truncates an existing one. nullptr with errno set on failure (EEXIST when the
// name is taken). On Windows through the wide calls, so any name works.
std::FILE* CreateNewFile(const std::string& path);
// Puts the file `from` in the place of `to` in one step, replacing a file of
// that name; `error` holds the reason when it fails and nothing has changed.
void MoveReplacing(const std::string& from, const std::string& to, std::error_code& error);

}  // namespace crovanta
