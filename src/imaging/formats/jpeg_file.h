#pragma once
// Reading and writing JPEG files.
#include <memory>
#include <string>

#include "imaging/formats/decode_policy.h"
#include "imaging/formats/row_source.h"
#include "imaging/work_bitmap.h"

namespace crovanta {

// Fills the empty bitmap with the picture of the JPEG file at path, drawn over
// white: colour pictures at 24 bits with room to become the device format in
// place (WorkBitmap::HasRoomFor), greyscale and CMYK ones in the device format.
// Raises ImageError for a damaged or unreadable file.
void ReadJpegFile(const std::string& path, WorkBitmap& bitmap);
// The same, and the rows of the file one at a time, decoded as policy says.
void ReadJpegFile(const std::string& path, WorkBitmap& bitmap, const DecodePolicy& policy);
std::unique_ptr<RowSource> OpenJpegRowSource(const std::string& path, const DecodePolicy& policy);
// Writes bitmap as a JPEG result file at path, replacing a file of that name.
void SaveJpegFile(const WorkBitmap& bitmap, const std::string& path);

}  // namespace crovanta
