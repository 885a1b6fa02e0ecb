#pragma once
// Reading and writing JPEG files.
#include <string>

#include "imaging/work_bitmap.h"

namespace crovanta {

// Fills the empty bitmap with the picture of the JPEG file at path, drawn over
// white: colour pictures at 24 bits with room to become the device format in
// place (WorkBitmap::HasRoomFor), greyscale and CMYK ones in the device format.
// Raises ImageError for a damaged or unreadable file.
void ReadJpegFile(const std::string& path, WorkBitmap& bitmap);
// Writes bitmap as a JPEG result file at path, replacing a file of that name.
void SaveJpegFile(const WorkBitmap& bitmap, const std::string& path);

}  // namespace crovanta
