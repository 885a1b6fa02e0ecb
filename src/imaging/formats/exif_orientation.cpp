/*
 * Finds a JPEG's orientation by walking its marker segments to the first Exif block and following
 * the TIFF structure inside to its first directory. ReadExifOrientation walks bytes already in
 * memory and OrientationInExif judges one APP1 block, reading it through TiffBytes in the block's
 * own byte order. Missing or damaged data ends in Upright; an empty optional from
 * OrientationInExif means only that the walk should go on.
 */
#include "imaging/formats/exif_orientation.h"

#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "imaging/files/file_system.h"

namespace crovanta {
namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
constexpr std::size_t kIfdEntryBytes = 12;
constexpr std::array<std::uint8_t, 6> kExifSignature = {'E', 'x', 'i', 'f', 0, 0};

// The TIFF structure inside an Exif block, read in its own byte order; every
// read is bounds-checked and gives nothing past the end.
class TiffBytes {
 public:
  TiffBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Must succeed before other reads mean anything, since it sets the byte order they use. The 42
  // confirms it: 2A 00 after II, 00 2A after MM.
  bool ReadByteOrder() {
    if (size_ < 8) return false;
    if (data_[0] == 'I' && data_[1] == 'I') {
      bigEndian_ = false;
    } else if (data_[0] == 'M' && data_[1] == 'M') {
      bigEndian_ = true;
    } else {
      return false;
    }
    return U16(2) == std::optional<std::uint16_t>(42);
  }

  // Subtracts only once at is known to be within size_; the sum at + bytes could wrap round for an
  // offset taken from the file.
  bool Holds(std::size_t at, std::size_t bytes) const { return at <= size_ && size_ - at >= bytes; }

  std::optional<std::uint16_t> U16(std::size_t at) const {
    if (!Holds(at, 2)) return std::nullopt;
    const std::uint8_t* p = data_ + at;
    return std::uint16_t(bigEndian_ ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
  }

  // The half that comes first is the high one only in big-endian data: 01 00 00 00 after II reads
  // as 1 and 0, giving 1.
  std::optional<std::uint32_t> U32(std::size_t at) const {
    const std::optional<std::uint16_t> first = U16(at);
    const std::optional<std::uint16_t> second = U16(at + 2);
    if (!first || !second) return std::nullopt;
    return bigEndian_ ? std::uint32_t(*first) << 16 | *second : std::uint32_t(*second) << 16 | *first;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  bool bigEndian_ = false;
};

std::optional<ExifOrientation> OrientationInExif(const std::uint8_t* block, std::size_t size) {
  if (size < kExifSignature.size() || std::memcmp(block, kExifSignature.data(), kExifSignature.size()) != 0) {
    return std::nullopt;  // an APP1 block of another kind (XMP); look on
  }
  TiffBytes tiff(block + kExifSignature.size(), size - kExifSignature.size());
  if (!tiff.ReadByteOrder()) return ExifOrientation::Upright;
  // Offsets count from the byte-order mark, after the signature. A directory at 8 with 3 entries
  // has its count at 8 and 36 bytes of entries from 10, so the structure must hold 46 bytes.
  const std::optional<std::uint32_t> ifd = tiff.U32(4);
  const std::optional<std::uint16_t> entries = ifd ? tiff.U16(*ifd) : std::nullopt;
  // A directory that claims more entries than the block holds is damaged as a whole.
  if (!entries || !tiff.Holds(std::size_t(*ifd) + 2, std::size_t(*entries) * kIfdEntryBytes)) {
    return ExifOrientation::Upright;
  }
  for (std::size_t i = 0; i < *entries; ++i) {
    const std::size_t entry = std::size_t(*ifd) + 2 + i * kIfdEntryBytes;
    if (tiff.U16(entry) != std::optional<std::uint16_t>(kOrientationTag)) continue;
    // An entry is tag, type, count and a 4-byte value field, at 0, 2, 4 and 8. A single short
    // fills the first two bytes of that field in either byte order.
    const std::optional<std::uint16_t> value = tiff.U16(entry + 8);
    if (tiff.U16(entry + 2) != std::optional<std::uint16_t>(kShortType) || tiff.U32(entry + 4) != 1u ||
        !value || *value < 1 || *value > 8) {
      // A malformed orientation entry settles the matter as Upright; a later duplicate is not
      // tried.
      break;
    }
    return ExifOrientation(*value);
  }
  return ExifOrientation::Upright;
}

}  // namespace

ExifOrientation ReadExifOrientation(const std::uint8_t* head, std::size_t size) {
  if (size < 2 || head[0] != kMarker || head[1] != kStartOfImage) return ExifOrientation::Upright;
  std::size_t at = 2;
  while (at + 4 <= size) {
    if (head[at] != kMarker) break;
    const std::uint8_t marker = head[at + 1];
    if (marker == kMarker) {  // fill byte before a marker
      ++at;
      continue;
    }
    if (marker == kStartOfScan || marker == kEndOfImage) break;
    const std::size_t length = std::size_t(head[at + 2]) << 8 | head[at + 3];
    // The length counts its own two bytes but not the marker: a segment at 2 with length 16 is
    // followed by one at 20. One that runs past the head ends the walk, even if it is the Exif
    // block.
    if (length < 2 || size - (at + 2) < length) break;
    if (marker == kApp1) {
      if (const std::optional<ExifOrientation> found = OrientationInExif(head + at + 4, length - 2)) {
        return *found;
      }
    }
    at += 2 + length;
  }
  return ExifOrientation::Upright;
}

ExifOrientation ExifOrientationOfFile(const std::string& path) {
  // Exif lives in the segments before the image data, within the first few
  // blocks of 64 KiB a marker segment can hold.
  constexpr std::size_t kHeadBytes = 4 * 65536;
  std::ifstream file(PathFromUtf8(path), std::ios::binary);
  std::vector<std::uint8_t> head(kHeadBytes);
  file.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
  // gcount is 0 when the file did not open and less than the buffer for a short file, so the
  // unfilled rest of head is not parsed.
  return ReadExifOrientation(head.data(), std::size_t(file.gcount()));
}

}  // namespace crovanta
