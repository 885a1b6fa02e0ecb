#pragma once
// Turning the pixel data of a BMP file into device-format pixels: one stored
// row at a time, or run-length data expanded into a raster that is already
// width x height (ReadBmpFile sizes it before reading the data).
#include <cstdint>
#include <span>

#include "imaging/formats/bmp_header.h"
#include "imaging/work_bitmap.h"

namespace crovanta {

// One row stored without compression or with bit-field masks, as the device
// format's width * 4 bytes. stored holds at least the row's pixels.
void DecodeBmpRow(const BmpHeader& header, const std::uint8_t* stored, std::uint8_t* row);

// Run-length encoded data (4 or 8 bits). Pixels that runs and jumps leave out
// stay black; runs past a row's end are clipped, and data that ends before the
// picture does is an invalid bitmap.
void ExpandBmpRle(const BmpHeader& header, std::span<const std::uint8_t> data, WorkBitmap& bitmap);

}  // namespace crovanta
