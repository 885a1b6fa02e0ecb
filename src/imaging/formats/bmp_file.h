#pragma once
// Reading and writing BMP files.
#include <string>

#include "imaging/work_bitmap.h"

namespace crovanta {

// Fills bitmap with the picture of the BMP file at path, whatever depth it is
// stored in, as a device-format raster. Raises ImageError ("Bitmap image is not
// valid" for a bad signature or header) for a damaged or unreadable file.
void ReadBmpFile(const std::string& path, WorkBitmap& bitmap);
// Writes bitmap bottom-up at its own depth (24 or 32 bits) with a 40-byte
// information header, replacing a file of that name only once it is complete.
void SaveBitmapFile(const WorkBitmap& bitmap, const std::string& path);

}  // namespace crovanta
