#include "imaging/resample_bilinear.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/image_error.h"

namespace crovanta {
namespace {

constexpr std::uint32_t kOne = 65536;  // 1.0 in 16.16 fixed point

// Where destination column x reads the source: the byte offsets of its left
// and right source pixels within a row, and the fraction between them.
struct SourceColumn {
  std::uint32_t leftOffset;
  std::uint32_t rightOffset;
  std::uint32_t fraction;
};

std::string SizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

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
  return std::uint32_t(MulDiv(sourceSide - 1, std::int32_t(kOne), destinationSide));
}

std::vector<SourceColumn> SourceColumns(int sourceWidth, int destinationWidth,
                                        int bytesPerPixel) {
  std::vector<SourceColumn> columns(static_cast<std::size_t>(destinationWidth));
  const std::uint32_t step = PositionStep(sourceWidth, destinationWidth);
  std::uint32_t position = 0;
  for (SourceColumn& column : columns) {
    const std::uint32_t left = position >> 16;
    const std::uint32_t right = left < std::uint32_t(sourceWidth - 1) ? left + 1 : left;
    column = {left * std::uint32_t(bytesPerPixel), right * std::uint32_t(bytesPerPixel),
              position & (kOne - 1)};
    position += step;
  }
  return columns;
}

// MulDiv(fraction, weight, 65536) for fraction < 65536 and weight <= 65536:
// the sum stays below 2^32, and dividing by 65536 is the shift.
inline std::uint32_t ScaleWeight(std::uint32_t fraction, std::uint32_t weight) {
  return (fraction * weight + kOne / 2) >> 16;
}

// One destination row from the source rows above and below it.
template <int kSourceBytesPerPixel>
void BlendRow(const std::uint8_t* upper, const std::uint8_t* lower, std::uint32_t fy,
              const SourceColumn* columns, int width, std::uint8_t* out) {
  const std::uint32_t upperWeight = kOne - fy;
  const std::uint32_t lowerWeight = fy + 1;  // the weights add up to 65537
  for (int x = 0; x < width; ++x, out += 3) {
    const SourceColumn column = columns[x];
    const std::uint32_t w01 = ScaleWeight(column.fraction, upperWeight);
    const std::uint32_t w00 = upperWeight - w01;
    const std::uint32_t w11 = ScaleWeight(column.fraction, lowerWeight);
    const std::uint32_t w10 = lowerWeight - w11;
    const std::uint8_t* u0 = upper + column.leftOffset;
    const std::uint8_t* u1 = upper + column.rightOffset;
    const std::uint8_t* l0 = lower + column.leftOffset;
    const std::uint8_t* l1 = lower + column.rightOffset;
    for (int c = 0; c < 3; ++c) {
      out[c] = std::uint8_t((u0[c] * w00 + u1[c] * w01 + l0[c] * w10 + l1[c] * w11) >> 16);
    }
  }
}

template <int kSourceBytesPerPixel>
void ResampleRows(const ConstPixelView& source, WorkBitmap& destination) {
  const int width = destination.Width();
  const int height = destination.Height();
  const std::vector<SourceColumn> columns =
      SourceColumns(source.width, width, kSourceBytesPerPixel);
  const std::uint32_t yStep = PositionStep(source.height, height);
  std::uint32_t ys = 0;
  std::uint8_t* out = destination.ScanLine(0);
  for (int y = 0; y < height; ++y) {
    const int iy = int(ys >> 16);
    const int below = iy < source.height - 1 ? iy + 1 : iy;
    BlendRow<kSourceBytesPerPixel>(source.Row(iy), source.Row(below), ys & (kOne - 1),
                                   columns.data(), width, out);
    ys += yStep;
    if (y + 1 < height) out += destination.RowStride();
  }
}

}  // namespace

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  // Rounded to nearest, a half away from zero, as the system function does for
  // every sign; for the non-negative inputs the scaler uses, a half goes up.
  const std::int64_t product = std::int64_t{a} * b;
  const bool negative = (product < 0) != (c < 0);
  const std::uint64_t magnitude = std::uint64_t(std::llabs(product));
  const std::uint64_t divisor = std::uint64_t(std::llabs(std::int64_t{c}));
  const std::uint64_t quotient = (magnitude + divisor / 2) / divisor;
  if (quotient > (negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1)) return -1;
  return negative ? std::int32_t(-std::int64_t(quotient)) : std::int32_t(quotient);
}

void ResampleBilinear(const ConstPixelView& source, WorkBitmap& destination) {
  const int width = destination.Width();
  const int height = destination.Height();
  // Every destination pixel is overwritten, so the old ones need no conversion.
  if (destination.Format() != PixelFormat::Bgr24) {
    destination.Reset(width, height, PixelFormat::Bgr24, InitialPixels::Undefined);
  }
  if (width == source.width && height == source.height) {
    destination.Draw(0, 0, source);
    return;
  }
  CheckScalable(source, destination);
  if (source.format == PixelFormat::Device32) {
    ResampleRows<4>(source, destination);
  } else {
    ResampleRows<3>(source, destination);
  }
}

void ResampleBilinear(WorkBitmap& source, WorkBitmap& destination) {
  source.SetFormat(PixelFormat::Bgr24);
  ResampleBilinear(source.View(), destination);
}

}  // namespace crovanta
