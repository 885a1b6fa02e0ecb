#pragma once
// Reading WebP files.
#include <string>

#include "imaging/formats/file_kinds.h"
#include "imaging/work_bitmap.h"

namespace crovanta {

// Fills the empty bitmap with the picture of the WebP file at path: the first
// frame of an animated file on its white canvas, transparency drawn over
// white. Raises ImageError for a damaged or unreadable file.
void ReadWebpFile(const std::string& path, WorkBitmap& bitmap);

// The result format of the WebP file at path: PNG for a picture stored
// lossless (the first frame of an animated one), JPEG for a lossy one, and
// JPEG too for a file whose header cannot tell.
ResultFormat WebpResultFormat(const std::string& path);

}  // namespace crovanta
