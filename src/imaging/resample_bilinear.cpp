/*
 * Scales a picture to the destination's size by blending, for each destination pixel, two
 * neighbouring columns of two neighbouring source rows. ResampleBilinear checks the sizes, makes
 * the destination 24-bit and picks ResampleRows for the source's pixel size. That builds the
 * column table once, then walks the rows with the same 16.16 positions. Pictures of equal size are
 * drawn across without blending.
 */
#include "imaging/resample_bilinear.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/bilinear_row.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

using bilinear::kOne;
using bilinear::SourceColumns;
using bilinear::SourceRows;

std::string SizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Must run before PositionStep, which divides by the destination side without checking it.
void CheckScalable(const ConstPixelView& source, const WorkBitmap& destination) {
  if (destination.Width() <= 0 || destination.Height() <= 0) {
    throw ImageError("Cannot scale a picture to a size without pixels (" +
                     SizeText(destination.Width(), destination.Height()) + ")");
  }
  if (source.width <= 0 || source.height <= 0) {
    throw ImageError("Cannot scale a picture without pixels");
  }
  if (source.width > kMaxResampleSourceSide || source.height > kMaxResampleSourceSide) {
    throw ImageError("Cannot scale a picture of " + SizeText(source.width, source.height) +
                     " pixels: the scaler takes at most " +
                     std::to_string(kMaxResampleSourceSide) + " pixels on a side");
  }
  if (destination.Width() > kMaxResampleDestinationSide ||
      destination.Height() > kMaxResampleDestinationSide) {
    throw ImageError("Cannot scale a picture to " +
                     SizeText(destination.Width(), destination.Height()) +
                     " pixels: the scaler makes at most " +
                     std::to_string(kMaxResampleDestinationSide) + " pixels on a side");
  }
}

// The step between neighbouring destination positions, in 16.16 source units.
// No half-pixel shift: the divisor is the destination side itself.
std::uint32_t PositionStep(int sourceSide, int destinationSide) {
  // For 10 source pixels onto 4 this is 9 * 65536 / 4 = 147456, or 2.25, giving the positions 0,
  // 2.25, 4.5 and 6.75.
  return std::uint32_t(MulDiv(sourceSide - 1, std::int32_t(kOne), destinationSide));
}

// Holds byte offsets and blend fractions per destination column; they do not depend on the row, so
// one table serves the whole picture.
SourceColumns ColumnTable(int sourceWidth, int destinationWidth, int bytesPerPixel) {
  SourceColumns columns;
  const auto width = static_cast<std::size_t>(destinationWidth);
  columns.leftOffset.resize(width);
  columns.rightOffset.resize(width);
  columns.fraction.resize(width);
  const std::uint32_t step = PositionStep(sourceWidth, destinationWidth);
  std::uint32_t position = 0;
  for (std::size_t x = 0; x < width; ++x, position += step) {
    // With the step 147456, column 3 is at 442368: left is 6 and the fraction 49152, three
    // quarters of the way to column 7. At 3 bytes per pixel the offsets are 18 and 21.
    const std::uint32_t left = position >> 16;
    // The last source column is its own right neighbour, so nothing beyond the row is read; a
    // source one pixel wide uses column 0 for both.
    const std::uint32_t right = left < std::uint32_t(sourceWidth - 1) ? left + 1 : left;
    columns.leftOffset[x] = left * std::uint32_t(bytesPerPixel);
    columns.rightOffset[x] = right * std::uint32_t(bytesPerPixel);
    columns.fraction[x] = position & (kOne - 1);
  }
  return columns;
}

// The first column the vector loop may take: 24-bit reads begin one byte
// before the pixel, so columns that read a row's first pixel are left out.
template <int kSourceBytesPerPixel>
int VectorStart(const SourceColumns& columns, int width) {
  // Scaling 24-bit rows from 5 to 8 pixels steps by 0.5, so columns 0 and 1 both start at offset 0
  // and the vector loop begins at 2. For 32-bit sources it begins at 0.
  int x = 0;
  if (kSourceBytesPerPixel == 3) {
    while (x < width && columns.leftOffset[std::size_t(x)] == 0) ++x;
  }
  return x;
}

template <int kSourceBytesPerPixel>
void ResampleRows(const ConstPixelView& source, WorkBitmap& destination) {
  const int width = destination.Width();
  const int height = destination.Height();
  const SourceColumns columns = ColumnTable(source.width, width, kSourceBytesPerPixel);
  const bool vector = bilinear::VectorLoopAvailable();
  const int vectorStart = VectorStart<kSourceBytesPerPixel>(columns, width);
  const std::uint32_t yStep = PositionStep(source.height, height);
  std::uint32_t ys = 0;
  std::uint8_t* out = destination.ScanLine(0);
  for (int y = 0; y < height; ++y) {
    const int iy = int(ys >> 16);
    // The last source row is blended with itself, as the last column is.
    const int below = iy < source.height - 1 ? iy + 1 : iy;
    const SourceRows rows{source.Row(iy), source.Row(below), ys & (kOne - 1)};
    int x = 0;
    if (vector) {
      // The row is made in up to three pieces: plain code up to vectorStart, the vector loop up to
      // the column it returns, and plain code for the rest. Without the vector loop x stays 0 and
      // the last call makes the whole row.
      bilinear::BlendPixels<kSourceBytesPerPixel>(rows, columns, 0, vectorStart, out);
      x = bilinear::BlendPixelsVector<kSourceBytesPerPixel>(rows, columns, vectorStart, width,
                                                            out);
    }
    bilinear::BlendPixels<kSourceBytesPerPixel>(rows, columns, x, width, out);
    ys += yStep;
    // Not advanced after the last row, so the pointer never leaves the raster.
    if (y + 1 < height) out += destination.RowStride();
  }
}

}  // namespace

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  // -1 reports both a zero divisor and a result that does not fit 32 bits.
  if (c == 0) return -1;
  // Rounded to nearest, a half away from zero, as the system function does for
  // every sign; for the non-negative inputs the scaler uses, a half goes up.
  const std::int64_t product = std::int64_t{a} * b;
  const bool negative = (product < 0) != (c < 0);
  const std::uint64_t magnitude = std::uint64_t(std::llabs(product));
  const std::uint64_t divisor = std::uint64_t(std::llabs(std::int64_t{c}));
  // Adding half the divisor to the magnitude rounds the truncating division: 7 * 1 / 2 gives (7 +
  // 1) / 2 = 4, and -7 * 1 / 2 gives -4 because the sign is put back afterwards.
  const std::uint64_t quotient = (magnitude + divisor / 2) / divisor;
  // A negative result may reach 2^31 in magnitude, a positive one only 2^31 - 1.
  if (quotient > (negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1)) return -1;
  return negative ? std::int32_t(-std::int64_t(quotient)) : std::int32_t(quotient);
}

void ResampleBilinear(const ConstPixelView& source, WorkBitmap& destination) {
  const int width = destination.Width();
  const int height = destination.Height();
  const bool sameSize = width == source.width && height == source.height;
  // Equal sizes need no step or table, so the scaler's limits do not apply to them. The check
  // comes before Reset, so a refused call leaves the destination as it was.
  if (!sameSize) CheckScalable(source, destination);
  // Every destination pixel is overwritten, so the old ones need no conversion.
  if (destination.Format() != PixelFormat::Bgr24) {
    destination.Reset(width, height, PixelFormat::Bgr24, InitialPixels::Undefined);
  }
  if (sameSize) {
    destination.Draw(0, 0, source);
  } else if (source.format == PixelFormat::Device32) {
    ResampleRows<4>(source, destination);
  } else {
    ResampleRows<3>(source, destination);
  }
}

// Converts the caller's source itself to 24-bit, and it stays so afterwards; the view must be
// taken after that change.
void ResampleBilinear(WorkBitmap& source, WorkBitmap& destination) {
  source.SetFormat(PixelFormat::Bgr24);
  ResampleBilinear(source.View(), destination);
}

}  // namespace crovanta
