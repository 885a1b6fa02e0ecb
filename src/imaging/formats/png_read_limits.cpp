#include "imaging/formats/png_read_limits.h"

#include "imaging/image_error.h"
#include "imaging/formats/read_budget.h"
#include "imaging/work_bitmap.h"

namespace crovanta {
namespace {

// Deflate's best is a 258-byte match in two bits, about 1032 to 1; the rest
// of the margin covers the zlib and chunk framing of a small file.
constexpr std::uint64_t kMostBytesPerCompressedByte = 1100;

// Unpacking is the work of a PNG read. It may unpack what the largest picture
// holds at four bytes a pixel (8-bit samples with alpha), with each row's
// filter byte; 16-bit samples at that size would take twice as long.
constexpr std::uint64_t kMostStoredBytes = WorkBitmap::kMaxPixels * 4 + 2 * WorkBitmap::kMaxSide;

int SamplesPerPixel(int colorType) {
  switch (colorType) {
    case 2: return 3;  // true colour
    case 4: return 2;  // grey with alpha
    case 6: return 4;  // true colour with alpha
    default: return 1;  // grey, palette
  }
}

// One of the seven passes of an interlaced picture: its first column and row, and its steps.
struct Pass {
  std::uint32_t x0, y0, dx, dy;
};
constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

std::uint64_t StoredRowBytes(const PngClaim& claim, std::uint64_t width) {
  return 1 + (width * SamplesPerPixel(claim.colorType) * claim.bitDepth + 7) / 8;
}

std::uint64_t Steps(std::uint32_t size, std::uint32_t first, std::uint32_t step) {
  return size > first ? (size - first + step - 1) / step : 0;
}

}  // namespace

std::uint64_t PngStoredBytes(const PngClaim& claim) {
  if (!claim.interlaced) return std::uint64_t{claim.height} * StoredRowBytes(claim, claim.width);
  std::uint64_t bytes = 0;
  for (const Pass& pass : kAdam7) {
    const std::uint64_t columns = Steps(claim.width, pass.x0, pass.dx);
    if (columns > 0) bytes += Steps(claim.height, pass.y0, pass.dy) * StoredRowBytes(claim, columns);
  }
  return bytes;
}

void CheckPngClaim(const PngClaim& claim, std::size_t fileBytes) {
  const int width = static_cast<int>(claim.width);
  const int height = static_cast<int>(claim.height);
  // libpng's rows at the widest sample, twice, and our pointer to every row.
  const std::int64_t decoderBytes = std::int64_t{width} * 16 + std::int64_t{height} * 8;
  RequireReadBudget(width, height, ReadNeed{DevicePictureBytes(width, height), decoderBytes});
  const std::uint64_t storedBytes = PngStoredBytes(claim);
  if (storedBytes > kMostStoredBytes) {
    throw ImageError("PNG image is too large: more than 1 GiB of pixel data");
  }
  if (storedBytes / kMostBytesPerCompressedByte > fileBytes) {
    throw ImageError("PNG image is not valid: the file is too short for its picture");
  }
}

}  // namespace crovanta
