#pragma once
// The layout of a BMP file as its headers describe it, checked against the
// file's real length before a single pixel is read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace crovanta {

// Raises ImageError "Bitmap image is not valid": a bad signature, header or layout.
[[noreturn]] void ThrowInvalidBitmap();

// Bounded random access to the bytes of one file.
class BmpFileReader {
 public:
  // Raises ImageError 'Cannot open file "<path>". <reason>'.
  explicit BmpFileReader(const std::string& path);
  std::uint64_t Size() const { return size_; }
  // The bytes [offset, offset + count); a range past the end is an invalid bitmap.
  std::vector<std::uint8_t> Read(std::uint64_t offset, std::uint64_t count);
  // The same into the caller's buffer, which holds count bytes.
  void ReadInto(std::uint64_t offset, std::uint8_t* out, std::uint64_t count);

 private:
  std::string path_;
  std::ifstream stream_;
  std::uint64_t size_ = 0;
};

enum class BmpCompression { None, Rle8, Rle4, BitFields };

struct BmpColor {
  std::uint8_t blue = 0, green = 0, red = 0;
};

struct BmpHeader {
  std::int32_t width = 0;
  std::int32_t height = 0;  // always >= 0; topDown tells the row order
  bool topDown = false;
  int bitCount = 0;
  BmpCompression compression = BmpCompression::None;
  // Blue, green and red masks of a 16- or 32-bit file (the defaults when it has none).
  std::array<std::uint32_t, 3> masks{};
  // Depths up to 8: one entry for every possible index, missing ones black.
  std::vector<BmpColor> palette;
  std::uint64_t pixelOffset = 0;
  // How many bytes of pixel data to read: the image size rule, never past the end.
  std::uint64_t pixelBytes = 0;

  // Bytes of one stored row, padded to 4 bytes.
  std::uint64_t RowStride() const;
  // Which stored row holds picture row y (0 the top), and the other way round:
  // a bottom-up file stores its bottom row first.
  int StoredRow(int y) const { return topDown ? y : height - 1 - y; }
  bool IsRunLength() const;
  // A 32-bit raster laid out blue, green, red, fourth byte: copied as stored.
  bool IsPlainBgrx() const;
};

BmpHeader ReadBmpHeader(BmpFileReader& file);

}  // namespace crovanta
