#pragma once
// The program's only scaler: integer bilinear interpolation with 16.16 source
// positions and MulDiv-rounded weights, bit for bit the same on every machine.
#include <cstdint>

#include "imaging/work_bitmap.h"

namespace crovanta {

// a * b / c rounded to the nearest whole number, a half going up, with the
// product in 64 bits; -1 when the result does not fit a signed 32-bit number
// (or c is 0). Defined for a, b >= 0 and c > 0.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

// The largest sizes whose 16.16 positions are sure to fit: larger ones are an
// ImageError rather than a wrong picture.
inline constexpr int kMaxResampleSourceSide = 65536;
inline constexpr int kMaxResampleDestinationSide = 131071;

// Scales source to the size destination already has. Both end up at 24 bits
// per pixel (the source is converted in place); same sizes give a plain copy.
// A destination without pixels is an ImageError.
void ResampleBilinear(WorkBitmap& source, WorkBitmap& destination);

// The same scaling straight from a view (24- or 32-bit rows, read as they are)
// into destination, which becomes 24 bits per pixel; source is left untouched.
void ResampleBilinear(const ConstPixelView& source, WorkBitmap& destination);

}  // namespace crovanta
