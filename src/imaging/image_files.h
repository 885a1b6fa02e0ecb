#pragma once
// Which reader takes a source file, chosen by its kind (extension).
#include <string>

#include "imaging/notifier.h"
#include "imaging/work_bitmap.h"

namespace crovanta {

// Fills the fresh, empty bitmap with the picture of the file at path. False,
// untouched and silent when path names no existing file; false after the
// message "File type not supported: "<path>"" for a kind no reader takes.
// A damaged file raises the reader's ImageError.
bool LoadImageFile(const std::string& path, WorkBitmap& bitmap, Notifier& notifier);

}  // namespace crovanta
