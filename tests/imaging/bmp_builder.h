#pragma once
// BMP files assembled byte by byte for the tests, so each header kind, depth
// and kind of damage can be made on purpose.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace crovanta::testing {

struct BmpLayout {
  std::uint32_t headerSize = 40;  // 12 (OS/2), 40, 52, 56, 108, 124
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: rows stored top-down
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t imageSize = 0;
  std::uint32_t colorsUsed = 0;
  // Red, green, blue (and alpha) masks: inside headers of 52 bytes and more,
  // after a 40-byte one.
  std::vector<std::uint32_t> masks;
  std::vector<std::array<std::uint8_t, 3>> palette;  // blue, green, red
  std::vector<std::uint8_t> pixels;                  // the pixel data as stored
  std::optional<std::uint32_t> dataOffset;           // default: right after the table
};

// Sizes past 8 bytes are zero-extended (a run of zero fields at once).
inline void PutLe(std::vector<std::uint8_t>& bytes, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(i < 8 ? std::uint8_t(value >> (8 * i)) : 0);
}

inline std::vector<std::uint8_t> BuildBmp(const BmpLayout& layout) {
  std::vector<std::uint8_t> info;
  PutLe(info, layout.headerSize, 4);
  if (layout.headerSize == 12) {
    PutLe(info, std::uint16_t(layout.width), 2);
    PutLe(info, std::uint16_t(layout.height), 2);
    PutLe(info, layout.planes, 2);
    PutLe(info, layout.bitCount, 2);
  } else {
    PutLe(info, std::uint32_t(layout.width), 4);
    PutLe(info, std::uint32_t(layout.height), 4);
    PutLe(info, layout.planes, 2);
    PutLe(info, layout.bitCount, 2);
    PutLe(info, layout.compression, 4);
    PutLe(info, layout.imageSize, 4);
    PutLe(info, 0, 8);  // resolutions
    PutLe(info, layout.colorsUsed, 4);
    PutLe(info, 0, 4);  // important colours
    const bool masksInside = layout.headerSize >= 52;
    for (std::uint32_t mask : layout.masks) {
      if (masksInside && info.size() < layout.headerSize) PutLe(info, mask, 4);
    }
    info.resize(layout.headerSize, 0);
    if (!masksInside) {
      for (std::uint32_t mask : layout.masks) PutLe(info, mask, 4);
    }
  }
  for (const auto& entry : layout.palette) {
    info.insert(info.end(), entry.begin(), entry.end());
    if (layout.headerSize != 12) info.push_back(0);
  }
  std::vector<std::uint8_t> file = {'B', 'M'};
  const std::uint32_t offset = layout.dataOffset.value_or(std::uint32_t(14 + info.size()));
  PutLe(file, 14 + info.size() + layout.pixels.size(), 4);
  PutLe(file, 0, 4);
  PutLe(file, offset, 4);
  file.insert(file.end(), info.begin(), info.end());
  file.resize(std::max<std::size_t>(file.size(), offset), 0);
  file.insert(file.end(), layout.pixels.begin(), layout.pixels.end());
  return file;
}

// Stored rows, each padded with zeros to a multiple of 4 bytes.
inline std::vector<std::uint8_t> PaddedRows(const std::vector<std::vector<std::uint8_t>>& rows) {
  std::vector<std::uint8_t> bytes;
  for (const auto& row : rows) {
    bytes.insert(bytes.end(), row.begin(), row.end());
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
  }
  return bytes;
}

}  // namespace crovanta::testing
