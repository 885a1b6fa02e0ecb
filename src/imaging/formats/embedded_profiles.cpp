/*
 * Walks the marker segments of a JPEG or the chunks of a PNG up to the image data and gives back
 * the ICC profile met on the way. ColourOfFile opens the stream and hands it to one of the two
 * finders, which read strictly forward. An empty profile is the one answer for a file that has
 * none, holds a damaged one or cannot be read. The size limit is applied to the joined JPEG
 * pieces, to the PNG chunk and to its inflated data.
 */
#include "imaging/formats/embedded_profiles.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "imaging/formats/source_stream.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

// No real profile comes near this; a larger claim is not a profile to use.
constexpr std::size_t kMostProfileBytes = std::size_t{4} << 20;

// Holds for at most 4 bytes; with more, the first would be shifted out. The bytes 01 02 give
// 0x0102, which is 258.
std::uint32_t BigEndian(const std::uint8_t* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// A short read counts as a failure, so a file that is cut off ends the search instead of leaving
// stale bytes to be parsed.
bool ReadExactly(SourceStream& stream, std::uint8_t* out, std::size_t count) {
  return stream.Read(out, count) == count;
}

// The profile's pieces by number (1 up to their count), from the APP2
// segments before the first scan.
std::vector<std::uint8_t> JpegIccProfile(SourceStream& stream) {
  std::uint8_t marker[2];
  if (!ReadExactly(stream, marker, 2) || marker[0] != 0xFF || marker[1] != 0xD8) return {};
  // Keyed by piece number, so pieces stored out of order are still joined in the right one.
  std::map<int, std::vector<std::uint8_t>> pieces;
  int count = 0;
  std::size_t total = 0;
  for (;;) {
    if (!ReadExactly(stream, marker, 2) || marker[0] != 0xFF) return {};
    while (marker[1] == 0xFF) {  // fill bytes before the marker's code
      if (!ReadExactly(stream, marker + 1, 1)) return {};
    }
    if (marker[1] == 0xDA || marker[1] == 0xD9) break;  // the first scan, or the end
    std::uint8_t lengthBytes[2];
    if (!ReadExactly(stream, lengthBytes, 2)) return {};
    const std::size_t length = BigEndian(lengthBytes, 2);
    // The length counts its own two bytes: 16 means that 14 bytes of content follow. Below 2 the
    // subtraction would wrap round to a huge size.
    if (length < 2) return {};
    std::vector<std::uint8_t> segment(length - 2);
    if (!ReadExactly(stream, segment.data(), segment.size())) return {};
    constexpr char kName[] = "ICC_PROFILE";  // with its NUL, 12 bytes, then number and count
    if (marker[1] != 0xE2 || segment.size() < 14 || std::memcmp(segment.data(), kName, 12) != 0) continue;
    const int number = segment[12];
    // Each piece must repeat the first one's count. A count of 0 is caught by the number check
    // below, as no number from 1 up fits in it.
    if (count != 0 && segment[13] != count) return {};
    count = segment[13];
    total += segment.size() - 14;
    if (number < 1 || number > count || pieces.count(number) || total > kMostProfileBytes) return {};
    pieces[number].assign(segment.begin() + 14, segment.end());
  }
  // The numbers are distinct and lie within 1 to count, so matching sizes prove that none is
  // missing: pieces 1 and 3 of 3 make two and give no profile.
  if (count == 0 || int(pieces.size()) != count) return {};
  std::vector<std::uint8_t> profile;
  for (const auto& [number, piece] : pieces) profile.insert(profile.end(), piece.begin(), piece.end());
  return profile;
}

// Inflates block by block until the zlib stream ends. The limit is tested between blocks, so out
// can pass it by one block at most before the result is refused; damaged data gives an empty
// result too.
std::vector<std::uint8_t> Inflate(const std::uint8_t* data, std::size_t size) {
  z_stream zlib{};
  if (inflateInit(&zlib) != Z_OK) return {};
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 16384> block{};
  zlib.next_in = const_cast<Bytef*>(data);
  zlib.avail_in = static_cast<uInt>(size);
  int status = Z_OK;
  while (status == Z_OK && out.size() <= kMostProfileBytes) {
    zlib.next_out = block.data();
    zlib.avail_out = static_cast<uInt>(block.size());
    status = inflate(&zlib, Z_NO_FLUSH);
    out.insert(out.end(), block.data(), block.data() + (block.size() - zlib.avail_out));
    // No input left while the block still has room: the data stops before its stream does.
    if (status == Z_OK && zlib.avail_in == 0 && zlib.avail_out != 0) status = Z_DATA_ERROR;
  }
  inflateEnd(&zlib);
  if (status != Z_STREAM_END || out.size() > kMostProfileBytes) return {};
  return out;
}

// The chunks before the image data: an iCCP is inflated, a gAMA rules it out.
std::vector<std::uint8_t> PngIccProfile(SourceStream& stream) {
  constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::uint8_t head[8];
  if (!ReadExactly(stream, head, 8) || std::memcmp(head, kSignature, 8) != 0) return {};
  std::vector<std::uint8_t> profile;
  for (;;) {
    if (!ReadExactly(stream, head, 8)) return {};
    const std::uint32_t length = BigEndian(head, 4);
    const char* type = reinterpret_cast<const char*>(head + 4);
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
    // Returns instead of skipping, so a gAMA that follows the iCCP also drops the profile already
    // inflated.
    if (std::memcmp(type, "gAMA", 4) == 0) return {};
    if (std::memcmp(type, "iCCP", 4) == 0 && profile.empty() && length <= kMostProfileBytes) {
      std::vector<std::uint8_t> chunk(length);
      // The chunk's length leaves out the 4-byte CRC after its data; skipping it puts the stream
      // at the next chunk's head.
      if (!ReadExactly(stream, chunk.data(), chunk.size()) || !stream.Skip(4)) return {};
      // A name of 1 to 79 bytes, its NUL, the compression method (0), then the data.
      const auto nameEnd = std::find(chunk.begin(), chunk.end(), std::uint8_t{0});
      // With a 4-byte name the NUL is at 4, the method at 5 and the data from 6. The size test
      // comes before the method is read, as a chunk may end right at the NUL.
      const std::size_t dataStart = std::size_t(nameEnd - chunk.begin()) + 2;
      if (nameEnd == chunk.end() || dataStart > chunk.size() || chunk[dataStart - 1] != 0) return {};
      profile = Inflate(chunk.data() + dataStart, chunk.size() - dataStart);
      continue;
    }
    if (!stream.Skip(std::size_t{length} + 4)) return {};
  }
  return profile;
}

// An ImageError alone becomes an empty profile; other exceptions, such as a failed allocation,
// reach the caller.
template <typename Finder>
EmbeddedColour ColourOfFile(const std::string& path, Finder find) {
  EmbeddedColour colour;
  try {
    SourceStream stream(path);
    colour.iccProfile = find(stream);
  } catch (const ImageError&) {
    // The read itself says why the file cannot be opened.
  }
  return colour;
}

}  // namespace

EmbeddedColour JpegEmbeddedColour(const std::string& path) { return ColourOfFile(path, JpegIccProfile); }
EmbeddedColour PngEmbeddedColour(const std::string& path) { return ColourOfFile(path, PngIccProfile); }

}  // namespace crovanta
