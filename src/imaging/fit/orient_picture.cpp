#include "imaging/fit/orient_picture.h"

#include <cstring>

#include "imaging/formats/read_budget.h"

namespace crovanta {
namespace {

struct Point {
  int x;
  int y;
};

// Where the upright pixel (x, y) lies in the stored picture of width w and height h.
Point StoredPoint(ExifOrientation orientation, int x, int y, int w, int h) {
  switch (orientation) {
    case ExifOrientation::Upright: break;
    case ExifOrientation::MirroredLeftRight: return {w - 1 - x, y};
    case ExifOrientation::Turned180: return {w - 1 - x, h - 1 - y};
    case ExifOrientation::MirroredTopBottom: return {x, h - 1 - y};
    case ExifOrientation::Transposed: return {y, x};
    case ExifOrientation::TurnedRight: return {y, h - 1 - x};
    case ExifOrientation::Transversed: return {w - 1 - y, h - 1 - x};
    case ExifOrientation::TurnedLeft: return {w - 1 - y, x};
  }
  return {x, y};
}

bool SwapsSides(ExifOrientation orientation) { return orientation >= ExifOrientation::Transposed; }

}  // namespace

WorkBitmap OrientPicture(const WorkBitmap& stored, ExifOrientation orientation) {
  const int w = stored.Width();
  const int h = stored.Height();
  // A second picture of the read, beside the stored one: its room comes from the read budget.
  WorkBitmap upright;
  if (SwapsSides(orientation)) {
    MakeReadRaster(upright, h, w, stored.Format(), InitialPixels::Undefined);
  } else {
    MakeReadRaster(upright, w, h, stored.Format(), InitialPixels::Undefined);
  }
  const int bytes = stored.BytesPerPixel();
  for (int y = 0; y < upright.Height(); ++y) {
    std::uint8_t* row = upright.ScanLine(y);
    for (int x = 0; x < upright.Width(); ++x) {
      const Point from = StoredPoint(orientation, x, y, w, h);
      std::memcpy(row + x * bytes, stored.ScanLine(from.y) + from.x * bytes, std::size_t(bytes));
    }
  }
  return upright;
}

}  // namespace crovanta
