#pragma once
// Which reader takes a source file, chosen by its kind (extension), and the
// path rules that kind and the batch's output names share.
#include <cstddef>
#include <string>
#include <string_view>

#include "imaging/cut_settings.h"
#include "imaging/work_bitmap.h"

namespace crovanta {

// A directory separator of this platform: "/" on Linux, where "\" is an
// ordinary character of a file name; "\", ":" and "/" on Windows.
bool IsPathSeparator(char c);
// Where the file name begins: just after the last separator, 0 without one.
std::size_t FileNameStart(std::string_view path);

// The extension from the last "." with no separator after it, the letters A-Z
// lower-cased and nothing else changed; "" when there is none.
std::string FileKind(std::string_view path);

// Fills the fresh, empty bitmap with the picture of the file at path. False,
// untouched and silent when path names no existing file; false after the
// message "File type not supported: "<path>"" for a kind no reader takes.
// A damaged file raises the reader's ImageError.
bool LoadImageFile(const std::string& path, WorkBitmap& bitmap, Notifier& notifier);

}  // namespace crovanta
