#pragma once
// Reading GIF files.
#include <string>

#include "imaging/work_bitmap.h"

namespace crovanta {

// Fills the empty bitmap with the picture of the GIF file at path, drawn over
// white. Raises ImageError for a damaged or unreadable file.
void ReadGifFile(const std::string& path, WorkBitmap& bitmap);

}  // namespace crovanta
