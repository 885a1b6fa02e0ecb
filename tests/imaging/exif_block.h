#pragma once
// JPEG marker segments carrying an Exif orientation, as cameras write them,
// for the tests of --auto-orient.
#include <cstdint>
#include <string>
#include <vector>

namespace crovanta::testing {

// An APP1 Exif segment (marker and length included) whose IFD0 holds a second
// tag before the Orientation tag with the given value, in either byte order.
inline std::vector<std::uint8_t> ExifSegment(std::uint16_t orientation, bool bigEndian = true) {
  // Byte by byte: GCC 12 sees overflows that are not there in inserts of short lists.
  std::vector<std::uint8_t> segment;
  for (const char c : std::string("\xFF\xE1\0\0Exif\0\0", 10)) segment.push_back(std::uint8_t(c));
  auto u16 = [&](unsigned v) {
    segment.push_back(std::uint8_t(bigEndian ? v >> 8 : v));
    segment.push_back(std::uint8_t(bigEndian ? v : v >> 8));
  };
  auto u32 = [&](unsigned v) {
    u16(bigEndian ? v >> 16 : v & 0xFFFF);
    u16(bigEndian ? v & 0xFFFF : v >> 16);
  };
  segment.push_back(bigEndian ? 'M' : 'I');
  segment.push_back(bigEndian ? 'M' : 'I');
  u16(42);
  u32(8);  // IFD0 right after the header
  u16(2);  // two entries
  u16(0x010F), u16(2), u32(4), u32(0x41424300);  // Make, "ABC", held in the entry
  u16(0x0112), u16(3), u32(1), u16(orientation), u16(0);
  u32(0);  // no next IFD
  const std::size_t length = segment.size() - 2;
  segment[2] = std::uint8_t(length >> 8);
  segment[3] = std::uint8_t(length);
  return segment;
}

// The JPEG file with the segment put right after its SOI marker.
inline std::vector<std::uint8_t> WithSegment(const std::vector<std::uint8_t>& jpeg,
                                             const std::vector<std::uint8_t>& segment) {
  std::vector<std::uint8_t> joined(jpeg.begin(), jpeg.begin() + 2);
  for (const std::uint8_t byte : segment) joined.push_back(byte);
  for (std::size_t i = 2; i < jpeg.size(); ++i) joined.push_back(jpeg[i]);
  return joined;
}

}  // namespace crovanta::testing
