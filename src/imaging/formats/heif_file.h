#pragma once
// Reading HEIF files: HEIC (HEVC) and AVIF (AV1) pictures.
#include <string>

#include "imaging/work_bitmap.h"

namespace crovanta {

// Fills the empty bitmap with the primary picture of the HEIF or AVIF file at
// path as it is meant to be seen: turned, mirrored and cropped as the file
// says, its samples rounded to 8 bits, transparency drawn over white. Raises
// ImageError for a damaged or unreadable file.
void ReadHeifFile(const std::string& path, WorkBitmap& bitmap);

}  // namespace crovanta
