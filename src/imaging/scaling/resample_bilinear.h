#pragma once
// The program's only scaler: integer bilinear interpolation with 16.16 source
// positions and MulDiv-rounded weights, bit for bit the same on every machine.
#include <cstdint>
#include <memory>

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

// Raises the ImageError the scaler gives for these sizes (a destination without
// pixels, sides beyond the limits above); returns when it can scale them.
void CheckScalable(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);

// The scaler one destination row at a time, for a caller that holds only the
// two source rows each destination row blends (the streaming batch path).
// Every row is exactly the row ResampleBilinear makes. The sizes must pass
// CheckScalable.
class BilinearRowScaler {
 public:
  BilinearRowScaler(int sourceWidth, int sourceHeight, int destinationWidth,
                    int destinationHeight, PixelFormat sourceFormat);
  ~BilinearRowScaler();
  BilinearRowScaler(const BilinearRowScaler&) = delete;
  BilinearRowScaler& operator=(const BilinearRowScaler&) = delete;

  // The source rows that destination row y blends: the upper one, and the one
  // below it (the upper one again at the bottom edge). Both grow with y.
  int UpperRow(int y) const;
  int LowerRow(int y) const;
  // Destination row y (24 bits per pixel) from its two source rows, each
  // pointing at the row's first pixel in the source format.
  void MakeRow(int y, const std::uint8_t* upper, const std::uint8_t* lower,
               std::uint8_t* out) const;

 private:
  struct Columns;
  int sourceHeight_;
  int destinationWidth_;
  std::uint32_t yStep_;
  PixelFormat sourceFormat_;
  std::unique_ptr<Columns> columns_;
};

// Scales source to the size destination already has. Both end up at 24 bits
// per pixel (the source is converted in place); same sizes give a plain copy.
// A destination without pixels is an ImageError.
void ResampleBilinear(WorkBitmap& source, WorkBitmap& destination);

// The same scaling straight from a view (24- or 32-bit rows, read as they are)
// into destination, which becomes 24 bits per pixel; source is left untouched.
void ResampleBilinear(const ConstPixelView& source, WorkBitmap& destination);

}  // namespace crovanta
