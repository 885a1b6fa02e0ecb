#pragma once
// Reading and writing PNG files.
#include <string>

#include "imaging/work_bitmap.h"

namespace crovanta {

// Fills the empty bitmap with the picture of the PNG file at path, drawn over
// white. Raises ImageError for a damaged or unreadable file.
void ReadPngFile(const std::string& path, WorkBitmap& bitmap);
// Writes bitmap as a PNG result file at path, replacing a file of that name.
void SavePngFile(const WorkBitmap& bitmap, const std::string& path);

}  // namespace crovanta
