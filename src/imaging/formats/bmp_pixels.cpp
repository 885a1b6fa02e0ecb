#include "imaging/formats/bmp_pixels.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace crovanta {
namespace {

void PutColor(std::uint8_t* pixel, const BmpColor& color) {
  pixel[0] = color.blue;
  pixel[1] = color.green;
  pixel[2] = color.red;
  pixel[3] = 0;
}

// One colour channel of a 16- or 32-bit pixel under its mask, brought to 8
// bits: wider channels keep their high bits, narrower ones repeat their bit
// pattern (5 bits abcde become abcdeabc), so 0 stays 0 and full stays 255.
class MaskedChannel {
 public:
  explicit MaskedChannel(std::uint32_t mask)
      : mask_(mask), shift_(mask != 0 ? std::countr_zero(mask) : 0), bits_(std::popcount(mask)) {}

  std::uint8_t operator()(std::uint32_t pixel) const {
    const std::uint32_t value = (pixel & mask_) >> shift_;
    if (bits_ >= 8) return static_cast<std::uint8_t>(value >> (bits_ - 8));
    if (bits_ == 0) return 0;
    std::uint32_t widened = value << (8 - bits_);
    for (int filled = bits_; filled < 8; filled += bits_) widened |= widened >> bits_;
    return static_cast<std::uint8_t>(widened);
  }

 private:
  std::uint32_t mask_;
  int shift_;
  int bits_;
};

void DecodeIndexedRow(const std::uint8_t* source, const BmpHeader& header, std::uint8_t* row) {
  const int bits = header.bitCount;
  const int perByte = 8 / bits;
  const unsigned indexMask = (1u << bits) - 1;
  for (int x = 0; x < header.width; ++x) {
    const int shift = 8 - bits * (x % perByte + 1);
    const unsigned index = (source[x / perByte] >> shift) & indexMask;
    PutColor(row + std::ptrdiff_t{x} * 4, header.palette[index]);
  }
}

void DecodeBgrRow(const std::uint8_t* source, int width, std::uint8_t* row) {
  for (int x = 0; x < width; ++x, source += 3, row += 4) {
    row[0] = source[0];
    row[1] = source[1];
    row[2] = source[2];
    row[3] = 0;
  }
}

void DecodeMaskedRow(const std::uint8_t* source, const BmpHeader& header,
                     const MaskedChannel (&channels)[3], std::uint8_t* row) {
  const int bytesPerPixel = header.bitCount / 8;
  for (int x = 0; x < header.width; ++x, source += bytesPerPixel, row += 4) {
    std::uint32_t pixel = std::uint32_t{source[0]} | std::uint32_t{source[1]} << 8;
    if (bytesPerPixel == 4) pixel |= std::uint32_t{source[2]} << 16 | std::uint32_t{source[3]} << 24;
    row[0] = channels[0](pixel);
    row[1] = channels[1](pixel);
    row[2] = channels[2](pixel);
    row[3] = 0;
  }
}

// Storage row s lands on raster row RasterRow(s): bottom-up files store the bottom row first.
int RasterRow(const BmpHeader& header, std::int64_t storageRow) {
  return header.StoredRow(static_cast<int>(storageRow));  // the order is its own inverse
}

}  // namespace

void DecodeBmpRow(const BmpHeader& header, const std::uint8_t* stored, std::uint8_t* row) {
  if (header.bitCount <= 8) {
    DecodeIndexedRow(stored, header, row);
  } else if (header.bitCount == 24) {
    DecodeBgrRow(stored, header.width, row);
  } else if (header.IsPlainBgrx()) {
    // The fourth byte stays as stored; nothing ever reads it as alpha.
    if (header.width > 0) std::memcpy(row, stored, std::size_t(header.width) * 4);
  } else {
    const MaskedChannel channels[3] = {MaskedChannel(header.masks[0]), MaskedChannel(header.masks[1]),
                                       MaskedChannel(header.masks[2])};
    DecodeMaskedRow(stored, header, channels, row);
  }
}

void ExpandBmpRle(const BmpHeader& header, std::span<const std::uint8_t> data, WorkBitmap& bitmap) {
  // A raster without columns has no row storage to clear.
  for (int y = 0; y < bitmap.Height() && bitmap.Width() > 0; ++y) {
    std::memset(bitmap.ScanLine(y), 0, std::size_t(bitmap.Width()) * 4);
  }
  const bool fourBits = header.compression == BmpCompression::Rle4;
  const std::int64_t width = header.width;
  std::int64_t x = 0;
  std::int64_t storageRow = 0;
  std::size_t at = 0;
  // Draws pixels x .. x+count-1 of the current row, index(i) giving each one's colour; clipped.
  auto drawRun = [&](std::int64_t count, auto index) {
    const std::int64_t visible = std::clamp<std::int64_t>(width - x, 0, count);
    if (visible > 0) {
      std::uint8_t* row = bitmap.ScanLine(RasterRow(header, storageRow));
      for (std::int64_t i = 0; i < visible; ++i) {
        PutColor(row + (x + i) * 4, header.palette[index(i)]);
      }
    }
    x += count;
  };
  auto need = [&](std::size_t bytes) {
    if (data.size() - at < bytes) ThrowInvalidBitmap();
  };

  while (storageRow < header.height) {
    // Data that stops right after the last pixel lacks only its end marker.
    if (data.size() - at < 2 && storageRow == header.height - 1 && x >= width) return;
    need(2);
    const std::uint8_t count = data[at];
    const std::uint8_t value = data[at + 1];
    at += 2;
    if (count > 0) {  // a run of one index (RLE8) or two alternating ones (RLE4)
      drawRun(count, [&](std::int64_t i) {
        return fourBits ? (i % 2 == 0 ? value >> 4 : value & 15) : value;
      });
      continue;
    }
    if (value == 0) {  // end of row
      x = 0;
      ++storageRow;
    } else if (value == 1) {  // end of picture
      return;
    } else if (value == 2) {  // jump right and up
      need(2);
      x += data[at];
      storageRow += data[at + 1];
      at += 2;
    } else {  // 'value' indexes stored as they are, padded to an even byte count
      const std::size_t bytes = fourBits ? (value + 1u) / 2 : value;
      need(bytes);
      const std::uint8_t* indexes = data.data() + at;
      drawRun(value, [&](std::int64_t i) {
        return fourBits ? (indexes[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 15 : indexes[i];
      });
      at = std::min(data.size(), at + bytes + (bytes & 1));
    }
  }
}

}  // namespace crovanta
