#pragma once
// Turning the pixel data of a BMP file into device-format pixels: the rows of a
// raster that is already width x height (ReadBmpFile sizes it before reading
// the data), or one row at a time for the batch's streaming path.
#include <cstdint>
#include <span>

#include "imaging/formats/bmp_header.h"
#include "imaging/work_bitmap.h"

namespace crovanta {

// One row stored without compression or with bit-field masks, as the device
// format's width * 4 bytes. stored holds at least the row's pixels.
void DecodeBmpRow(const BmpHeader& header, const std::uint8_t* stored, std::uint8_t* row);

// Every row of such a file, each where it belongs in the raster. The data holds
// at least every row's pixels (ReadBmpHeader has checked it).
void DecodeBmpRows(const BmpHeader& header, std::span<const std::uint8_t> data, WorkBitmap& bitmap);

// Run-length encoded data (4 or 8 bits). Pixels that runs and jumps leave out
// stay black; runs past a row's end are clipped, and data that ends before the
// picture does is an invalid bitmap.
void ExpandBmpRle(const BmpHeader& header, std::span<const std::uint8_t> data, WorkBitmap& bitmap);

}  // namespace crovanta
