#include "imaging/scaling/resample_bilinear.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/scaling/bilinear_row.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

using bilinear::kOne;
using bilinear::SourceColumns;
using bilinear::SourceRows;

std::string SizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// The step between neighbouring destination positions, in 16.16 source units.
// No half-pixel shift: the divisor is the destination side itself.
std::uint32_t PositionStep(int sourceSide, int destinationSide) {
  return std::uint32_t(MulDiv(sourceSide - 1, std::int32_t(kOne), destinationSide));
}

// The source bytes that eight destination columns step over, in 64-byte lines:
// asking that many lines ahead per eight columns leaves no line out. Very
// strong shrinking reads only a few bytes of each line; there a bound keeps
// the hints from far outnumbering the reads.
int PrefetchLines(std::uint32_t step, int bytesPerPixel) {
  constexpr std::uint64_t kMaxLines = 16;
  const std::uint64_t pixels = (std::uint64_t{step} * 8 + kOne - 1) >> 16;
  const std::uint64_t lines = (pixels * std::uint64_t(bytesPerPixel) + 63) / 64;
  return int(std::clamp<std::uint64_t>(lines, 1, kMaxLines));
}

SourceColumns ColumnTable(int sourceWidth, int destinationWidth, int bytesPerPixel) {
  SourceColumns columns;
  const auto width = static_cast<std::size_t>(destinationWidth);
  columns.leftOffset.resize(width);
  columns.rightOffset.resize(width);
  columns.fraction.resize(width);
  const std::uint32_t step = PositionStep(sourceWidth, destinationWidth);
  std::uint32_t position = 0;
  for (std::size_t x = 0; x < width; ++x, position += step) {
    const std::uint32_t left = position >> 16;
    const std::uint32_t right = left < std::uint32_t(sourceWidth - 1) ? left + 1 : left;
    columns.leftOffset[x] = left * std::uint32_t(bytesPerPixel);
    columns.rightOffset[x] = right * std::uint32_t(bytesPerPixel);
    columns.fraction[x] = position & (kOne - 1);
  }
  columns.prefetchLines = PrefetchLines(step, bytesPerPixel);
  return columns;
}

// The first column the vector loop may take: 24-bit reads begin two bytes
// before the pixel, so columns that read a row's first pixel are left out.
template <int kSourceBytesPerPixel>
int VectorStart(const SourceColumns& columns, int width) {
  int x = 0;
  if (kSourceBytesPerPixel == 3) {
    while (x < width && columns.leftOffset[std::size_t(x)] == 0) ++x;
  }
  return x;
}

// The end of the columns the vector loop may take: the last columns of an
// enlarged picture read the last source pixel twice, with no neighbour pair.
int VectorEnd(const SourceColumns& columns, int start, int width) {
  int end = width;
  while (end > start && columns.rightOffset[std::size_t(end - 1)] ==
                            columns.leftOffset[std::size_t(end - 1)]) {
    --end;
  }
  return end;
}

template <int kSourceBytesPerPixel>
void BlendRow(const SourceRows& rows, const SourceColumns& columns, int vectorStart,
              int vectorEnd, int width, std::uint8_t* out) {
  int x = 0;
  if (bilinear::VectorLoopInUse()) {
    bilinear::BlendPixels<kSourceBytesPerPixel>(rows, columns, 0, vectorStart, out);
    x = bilinear::BlendPixelsVector<kSourceBytesPerPixel>(rows, columns, vectorStart, vectorEnd,
                                                          out);
  }
  bilinear::BlendPixels<kSourceBytesPerPixel>(rows, columns, x, width, out);
}

void ResampleRows(const ConstPixelView& source, WorkBitmap& destination) {
  const BilinearRowScaler scaler(source.width, source.height, destination.Width(),
                                 destination.Height(), source.format);
  std::uint8_t* out = destination.ScanLine(0);
  for (int y = 0; y < destination.Height(); ++y) {
    scaler.MakeRow(y, source.Row(scaler.UpperRow(y)), source.Row(scaler.LowerRow(y)), out);
    if (y + 1 < destination.Height()) out += destination.RowStride();
  }
}

}  // namespace

void CheckScalable(int sourceWidth, int sourceHeight, int destinationWidth,
                   int destinationHeight) {
  if (destinationWidth <= 0 || destinationHeight <= 0) {
    throw ImageError("Cannot scale a picture to a size without pixels (" +
                     SizeText(destinationWidth, destinationHeight) + ")");
  }
  if (sourceWidth <= 0 || sourceHeight <= 0) {
    throw ImageError("Cannot scale a picture without pixels");
  }
  if (sourceWidth > kMaxResampleSourceSide || sourceHeight > kMaxResampleSourceSide) {
    throw ImageError("Cannot scale a picture of " + SizeText(sourceWidth, sourceHeight) +
                     " pixels: the scaler takes at most " +
                     std::to_string(kMaxResampleSourceSide) + " pixels on a side");
  }
  if (destinationWidth > kMaxResampleDestinationSide ||
      destinationHeight > kMaxResampleDestinationSide) {
    throw ImageError("Cannot scale a picture to " + SizeText(destinationWidth, destinationHeight) +
                     " pixels: the scaler makes at most " +
                     std::to_string(kMaxResampleDestinationSide) + " pixels on a side");
  }
}

struct BilinearRowScaler::Columns {
  SourceColumns table;
  int vectorStart = 0;
  int vectorEnd = 0;
};

BilinearRowScaler::BilinearRowScaler(int sourceWidth, int sourceHeight, int destinationWidth,
                                     int destinationHeight, PixelFormat sourceFormat)
    : sourceHeight_(sourceHeight),
      destinationWidth_(destinationWidth),
      yStep_(PositionStep(sourceHeight, destinationHeight)),
      sourceFormat_(sourceFormat),
      columns_(std::make_unique<Columns>()) {
  const int bytesPerPixel = BytesPerPixel(sourceFormat);
  columns_->table = ColumnTable(sourceWidth, destinationWidth, bytesPerPixel);
  columns_->vectorStart = bytesPerPixel == 3 ? VectorStart<3>(columns_->table, destinationWidth)
                                             : VectorStart<4>(columns_->table, destinationWidth);
  columns_->vectorEnd = VectorEnd(columns_->table, columns_->vectorStart, destinationWidth);
}

BilinearRowScaler::~BilinearRowScaler() = default;

// Row y sits at y * yStep, which is what adding yStep once per row gives.
int BilinearRowScaler::UpperRow(int y) const { return int((std::uint32_t(y) * yStep_) >> 16); }

int BilinearRowScaler::LowerRow(int y) const {
  const int upper = UpperRow(y);
  return upper < sourceHeight_ - 1 ? upper + 1 : upper;
}

void BilinearRowScaler::MakeRow(int y, const std::uint8_t* upper, const std::uint8_t* lower,
                                std::uint8_t* out) const {
  const SourceRows rows{upper, lower, (std::uint32_t(y) * yStep_) & (kOne - 1)};
  if (sourceFormat_ == PixelFormat::Device32) {
    BlendRow<4>(rows, columns_->table, columns_->vectorStart, columns_->vectorEnd,
                destinationWidth_, out);
  } else {
    BlendRow<3>(rows, columns_->table, columns_->vectorStart, columns_->vectorEnd,
                destinationWidth_, out);
  }
}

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
  const bool sameSize = width == source.width && height == source.height;
  if (!sameSize) CheckScalable(source.width, source.height, width, height);
  // Every destination pixel is overwritten, so the old ones need no conversion.
  if (destination.Format() != PixelFormat::Bgr24) {
    destination.Reset(width, height, PixelFormat::Bgr24, InitialPixels::Undefined);
  }
  if (sameSize) {
    destination.Draw(0, 0, source);
  } else {
    ResampleRows(source, destination);
  }
}

void ResampleBilinear(WorkBitmap& source, WorkBitmap& destination) {
  source.SetFormat(PixelFormat::Bgr24);
  ResampleBilinear(source.View(), destination);
}

}  // namespace crovanta
