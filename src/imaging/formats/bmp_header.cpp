/*
 * Turns the leading bytes of a BMP file into a checked BmpHeader, so that the pixel decoders can
 * index rows and colours without testing them again. ReadBmpHeader drives the work in file order:
 * file header, information header, masks, colour table, then the extent of the pixel data. A
 * running offset passes from step to step, because where each part starts depends on the size of
 * the one before. Reads go through BmpFileReader, which compares the range with the file size
 * taken at opening. A layout that contradicts itself or the file ends in ThrowInvalidBitmap.
 */
#include "imaging/formats/bmp_header.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <limits>
#include <system_error>

#include "imaging/files/file_system.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;  // the older OS/2 form
constexpr std::uint32_t kInfoHeaderSize = 40;
// Headers of 52 bytes and more carry the masks themselves, at byte 40.
constexpr std::uint32_t kHeaderWithMasksSize = 52;

// Compression codes as stored.
constexpr std::uint32_t kStoredNone = 0;
constexpr std::uint32_t kStoredRle8 = 1;
constexpr std::uint32_t kStoredRle4 = 2;
constexpr std::uint32_t kStoredBitFields = 3;
constexpr std::uint32_t kStoredAlphaBitFields = 6;  // a fourth mask for alpha, unused

std::uint16_t U16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Each byte is widened before its shift, since a byte promoted to int and shifted by 24 could
// reach the sign bit.
std::uint32_t U32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
         std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

std::int32_t I32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::int32_t>(U32(bytes, at));
}

// The information header as stored, before its values are accepted. Width and height are 64-bit so
// that unsigned 16-bit and signed 32-bit sides both fit and any stored height can be negated.
struct InfoFields {
  std::uint32_t headerSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = kStoredNone;
  std::uint32_t imageSize = 0;
  std::uint32_t colorsUsed = 0;
  bool hasHeaderMasks = false;
  std::array<std::uint32_t, 3> headerMasks{};  // blue, green, red
};

// The first four bytes give the header's own size, which selects the layout. The 12-byte form has
// 16-bit unsigned sides and no compression, image size or colour count, so those fields keep their
// zero defaults.
InfoFields ReadInfoFields(BmpFileReader& file) {
  InfoFields info;
  info.headerSize = U32(file.Read(kFileHeaderSize, 4), 0);
  if (info.headerSize == kCoreHeaderSize) {
    const auto core = file.Read(kFileHeaderSize, kCoreHeaderSize);
    info.width = U16(core, 4);
    info.height = U16(core, 6);
    info.planes = U16(core, 8);
    info.bitCount = U16(core, 10);
    return info;
  }
  if (info.headerSize < kInfoHeaderSize) ThrowInvalidBitmap();
  // The fields used end at byte 52, so a prefix is enough and a huge size field cannot ask for a
  // huge buffer. The full headerSize still decides where the masks or the colour table start.
  const auto bytes = file.Read(kFileHeaderSize, std::min(info.headerSize, 56u));
  info.width = I32(bytes, 4);
  info.height = I32(bytes, 8);
  info.planes = U16(bytes, 12);
  info.bitCount = U16(bytes, 14);
  info.compression = U32(bytes, 16);
  info.imageSize = U32(bytes, 20);
  info.colorsUsed = U32(bytes, 32);
  if (info.headerSize >= kHeaderWithMasksSize) {
    info.hasHeaderMasks = true;
    // Stored as red, green, blue, and turned round here to the blue, green, red order of
    // BmpHeader::masks.
    info.headerMasks = {U32(bytes, 48), U32(bytes, 44), U32(bytes, 40)};
  }
  return info;
}

bool IsKnownDepth(int bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
         bitCount == 24 || bitCount == 32;
}

// A code that does not suit the depth breaks out of the switch and meets the same error as an
// unknown code, so run-length data is accepted only at the depth its codes are written for.
BmpCompression CompressionFor(std::uint32_t stored, int bitCount) {
  switch (stored) {
    case kStoredNone: return BmpCompression::None;
    case kStoredRle8: if (bitCount == 8) return BmpCompression::Rle8; break;
    case kStoredRle4: if (bitCount == 4) return BmpCompression::Rle4; break;
    case kStoredBitFields:
    case kStoredAlphaBitFields:
      if (bitCount == 16 || bitCount == 32) return BmpCompression::BitFields;
      break;
  }
  ThrowInvalidBitmap();
}

std::array<std::uint32_t, 3> DefaultMasks(int bitCount) {
  if (bitCount == 16) return {0x001Fu, 0x03E0u, 0x7C00u};  // 5 bits each
  return {0x0000FFu, 0x00FF00u, 0xFF0000u};
}

// Reads the masks that follow a 40-byte header; returns where the colour table begins.
std::uint64_t ReadMasksAfterHeader(BmpFileReader& file, const InfoFields& info,
                                   std::uint64_t at, BmpHeader& header) {
  if (info.hasHeaderMasks) {
    header.masks = info.headerMasks;
    return at;
  }
  // The fourth mask is not kept, but it must be counted, or the colour table would be looked for 4
  // bytes too early.
  const std::uint64_t count = info.compression == kStoredAlphaBitFields ? 4 : 3;
  const auto bytes = file.Read(at, count * 4);
  header.masks = {U32(bytes, 8), U32(bytes, 4), U32(bytes, 0)};
  return at + count * 4;
}

// Reads the colour table; returns where it ends.
std::uint64_t ReadPalette(BmpFileReader& file, const InfoFields& info, std::uint64_t at,
                          BmpHeader& header) {
  const bool core = info.headerSize == kCoreHeaderSize;
  const std::uint64_t entrySize = core ? 3 : 4;
  // A count of 0 means a full table at depths up to 8, such as 256 entries for 8 bits, and no
  // table at greater depths.
  const std::uint64_t stored = info.colorsUsed != 0 || header.bitCount > 8
                                   ? info.colorsUsed
                                   : std::uint64_t{1} << header.bitCount;
  if (header.bitCount <= 8) {
    const std::size_t indexes = std::size_t{1} << header.bitCount;
    header.palette.assign(indexes, BmpColor{});
    // A stored count above the number of indexes fills only the entries a pixel can name, yet the
    // returned end still steps over all the stored ones.
    const std::size_t used = static_cast<std::size_t>(std::min<std::uint64_t>(stored, indexes));
    const auto bytes = file.Read(at, used * entrySize);
    for (std::size_t i = 0; i < used; ++i) {
      const std::size_t entry = i * entrySize;
      header.palette[i] = BmpColor{bytes[entry], bytes[entry + 1], bytes[entry + 2]};
    }
  }
  return at + stored * entrySize;
}

// The image size rule: computed for uncompressed files and wherever the header
// gives 0, the header's value otherwise; never more than the rest of the file.
std::uint64_t PixelBytesToRead(const BmpHeader& header, const InfoFields& info,
                               std::uint64_t fileSize) {
  // Cannot wrap, because ReadBmpHeader has already refused a pixelOffset beyond the file's end.
  const std::uint64_t rest = fileSize - header.pixelOffset;
  // Sides below 2^31 keep a stride below 2^33 and this product below 2^64.
  const std::uint64_t computed = header.RowStride() * std::uint64_t(header.height);
  std::uint64_t bytes = info.imageSize;
  if (header.compression == BmpCompression::None || bytes == 0) {
    // The length of run-length data is unknown until it is decoded, so without a stated size the
    // rest of the file is the starting bound.
    bytes = header.IsRunLength() ? rest : computed;
  }
  if (!header.IsRunLength()) {
    // Bytes past the last row are never looked at.
    bytes = std::min(bytes, computed);
  } else {
    // An honest encoder never needs more than 2 bytes per pixel plus the row
    // and bitmap ends; reading more would only let a lying file eat memory.
    const std::uint64_t width = std::uint64_t(header.width);
    const std::uint64_t height = std::uint64_t(header.height);
    // For example, a 4 by 2 picture is read up to 2 * 8 + 2 * 2 + 2 = 22 bytes.
    bytes = std::min(bytes, 2 * width * height + 2 * height + 2);
  }
  return std::min(bytes, rest);
}

// Each mask is one run of bits inside the pixel (or 0: the channel stays 0).
void CheckMasks(const BmpHeader& header) {
  for (const std::uint32_t mask : header.masks) {
    if (mask == 0) continue;
    if (header.bitCount == 16 && mask > 0xFFFFu) ThrowInvalidBitmap();
    // With its trailing zeros shifted out, one unbroken run is 2^n - 1 and shares no bit with its
    // successor: 0x03E0 gives 0x1F, and 0x1F & 0x20 is 0. A mask of 0x0500 gives 5, and 5 & 6 is
    // 4, so it is refused.
    const std::uint32_t run = mask >> std::countr_zero(mask);
    if ((run & (run + 1)) != 0) ThrowInvalidBitmap();
  }
}

// Uncompressed rows must all be there; only the last row's padding may be missing.
void CheckRowsPresent(const BmpHeader& header) {
  // Must come first: with a height of 0 the unsigned height - 1 below would wrap.
  if (header.width == 0 || header.height == 0) return;
  if (header.IsRunLength()) return;
  const std::uint64_t lastRowBytes = (std::uint64_t(header.width) * header.bitCount + 7) / 8;
  const std::uint64_t before = header.RowStride() * (std::uint64_t(header.height) - 1);
  // The first test keeps the subtraction in the second from wrapping. Five 24-bit pixels take 15
  // bytes in a stride of 16, so two such rows need at least 16 + 15 = 31 bytes.
  if (before > header.pixelBytes || header.pixelBytes - before < lastRowBytes) ThrowInvalidBitmap();
}

}  // namespace

void ThrowInvalidBitmap() { throw ImageError("Bitmap image is not valid"); }

BmpFileReader::BmpFileReader(const std::string& path)
    : path_(path), stream_(PathFromUtf8(path), std::ios::binary) {
  std::error_code error;
  // The size is asked for only once the stream is open, and through an error code, so both kinds
  // of failure end in the one CannotOpenFileError below.
  if (stream_) size_ = std::filesystem::file_size(PathFromUtf8(path), error);
  if (!stream_ || error) {
    const std::string reason =
        error ? error.message() : std::generic_category().message(errno ? errno : EIO);
    throw CannotOpenFileError(path, reason);
  }
}

std::vector<std::uint8_t> BmpFileReader::Read(std::uint64_t offset, std::uint64_t count) {
  // Checked before the buffer is made, so a count taken from a header cannot allocate more than
  // the file holds. Comparing with size_ - offset avoids the sum offset + count, which could wrap.
  if (offset > size_ || count > size_ - offset) ThrowInvalidBitmap();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  ReadInto(offset, bytes.data(), count);
  return bytes;
}

void BmpFileReader::ReadInto(std::uint64_t offset, std::uint8_t* out, std::uint64_t count) {
  if (offset > size_ || count > size_ - offset) ThrowInvalidBitmap();
  stream_.seekg(static_cast<std::streamoff>(offset));
  stream_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
  // The range was inside the size taken at opening, so a failure here means that the file has
  // since shrunk or the read itself failed.
  if (!stream_) throw ImageError("Cannot read file \"" + path_ + "\". The file changed or could not be read");
}

std::uint64_t BmpHeader::RowStride() const {
  // Rounds the row's bits up to whole 32-bit units: 5 pixels of 24 bits are 120, (120 + 31) / 32
  // is 4, and the stride is 16 bytes.
  return (std::uint64_t(width) * std::uint64_t(bitCount) + 31) / 32 * 4;
}

bool BmpHeader::IsRunLength() const {
  return compression == BmpCompression::Rle8 || compression == BmpCompression::Rle4;
}

bool BmpHeader::IsPlainBgrx() const {
  return bitCount == 32 && masks == DefaultMasks(32);
}

BmpHeader ReadBmpHeader(BmpFileReader& file) {
  const auto fileHeader = file.Read(0, kFileHeaderSize);
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') ThrowInvalidBitmap();
  const std::uint32_t dataOffset = U32(fileHeader, 10);

  const InfoFields info = ReadInfoFields(file);
  if (info.planes != 1 || !IsKnownDepth(info.bitCount)) ThrowInvalidBitmap();
  // A negative width has no meaning; the most negative height has no top-down twin.
  if (info.width < 0 || info.height == std::numeric_limits<std::int32_t>::min()) {
    ThrowInvalidBitmap();
  }
  BmpHeader header;
  header.width = static_cast<std::int32_t>(info.width);
  header.topDown = info.height < 0;
  header.height = static_cast<std::int32_t>(header.topDown ? -info.height : info.height);
  header.bitCount = info.bitCount;
  header.compression = CompressionFor(info.compression, header.bitCount);
  header.masks = DefaultMasks(header.bitCount);

  std::uint64_t at = kFileHeaderSize + info.headerSize;
  if (header.compression == BmpCompression::BitFields) {
    at = ReadMasksAfterHeader(file, info, at, header);
    CheckMasks(header);
  }
  const std::uint64_t tableEnd = ReadPalette(file, info, at, header);

  // Writers that leave the offset 0 mean "right after the colour table".
  header.pixelOffset = dataOffset != 0 ? dataOffset : tableEnd;
  // This must precede PixelBytesToRead, which subtracts the offset from the file size. The lower
  // bound is the end of the information header, not of the colour table.
  if (header.pixelOffset < kFileHeaderSize + info.headerSize || header.pixelOffset > file.Size()) {
    ThrowInvalidBitmap();
  }
  header.pixelBytes = PixelBytesToRead(header, info, file.Size());
  CheckRowsPresent(header);
  return header;
}

}  // namespace crovanta
