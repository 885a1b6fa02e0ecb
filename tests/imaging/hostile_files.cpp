#include "hostile_files.h"

#include <zlib.h>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

#include "imaging/formats/png_read_limits.h"

namespace crovanta::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

void PutU16Big(Bytes& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void PutU32Big(Bytes& out, std::uint32_t value) {
  PutU16Big(out, static_cast<int>(value >> 16));
  PutU16Big(out, static_cast<int>(value & 0xFFFF));
}

void Append(Bytes& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}

// A marker segment: the marker, its length (which counts itself) and the body.
void Segment(Bytes& out, int marker, const Bytes& body) {
  Append(out, {0xFF, marker});
  PutU16Big(out, static_cast<int>(body.size()) + 2);
  out.insert(out.end(), body.begin(), body.end());
}

// One Huffman table with a single one-bit code for the symbol: the zero bits
// a decoder feeds itself past the end of the data decode as that symbol.
Bytes OneSymbolTable(int tableClass, int symbol) {
  Bytes table(1 + 16 + 1, 0);
  table[0] = static_cast<std::uint8_t>(tableClass << 4);
  table[1] = 1;  // one code of length 1
  table[17] = static_cast<std::uint8_t>(symbol);
  return table;
}

Bytes ScanHeader(std::initializer_list<int> components, int first, int last) {
  Bytes body;
  body.reserve(16);
  body.push_back(static_cast<std::uint8_t>(components.size()));
  for (int id : components) Append(body, {id, 0x00});
  Append(body, {first, last, 0x00});
  return body;
}

// Tables, a frame of the given kind and size (chroma halved both ways unless
// fullChroma) and the two one-symbol Huffman tables.
Bytes JpegHead(int frameMarker, int width, int height, bool fullChroma) {
  Bytes out;
  Append(out, {0xFF, 0xD8});
  Bytes quant(65, 1);
  quant[0] = 0x00;  // 8-bit table 0, every step 1
  Segment(out, 0xDB, quant);
  Bytes frame;
  frame.reserve(32);
  frame.push_back(8);
  PutU16Big(frame, height);
  PutU16Big(frame, width);
  Append(frame, {3, 1, fullChroma ? 0x11 : 0x22, 0, 2, 0x11, 0, 3, 0x11, 0});
  Segment(out, frameMarker, frame);
  Segment(out, 0xC4, OneSymbolTable(0, 0x00));  // DC difference 0
  Segment(out, 0xC4, OneSymbolTable(1, 0x00));  // AC end of block
  return out;
}

}  // namespace

Bytes ProgressiveJpegScanFlood(int width, int height, int scans, bool fullChroma) {
  Bytes out = JpegHead(0xC2, width, height, fullChroma);
  // The DC scan of all three components, then AC scans of the brightness.
  Segment(out, 0xDA, ScanHeader({1, 2, 3}, 0, 0));
  for (int scan = 1; scan < scans; ++scan) Segment(out, 0xDA, ScanHeader({1}, 1, 63));
  Append(out, {0xFF, 0xD9});
  return out;
}

Bytes BaselineJpegWithoutData(int width, int height) {
  Bytes out = JpegHead(0xC0, width, height, false);
  Segment(out, 0xDA, ScanHeader({1, 2, 3}, 0, 63));
  Append(out, {0xFF, 0xD9});
  return out;
}

Bytes RunLengthBmpOfOneColour(int width, int height) {
  Bytes data;
  for (int y = 0; y < height; ++y) {
    for (int left = width; left > 0; left -= 255) Append(data, {std::min(left, 255), 1});
    Append(data, {0, 0});  // end of the row
  }
  Append(data, {0, 1});  // end of the picture
  const std::uint32_t offset = 14 + 40 + 2 * 4;
  Bytes out = {'B', 'M'};
  auto putU32 = [&out](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  auto putU16 = [&out](int value) { Append(out, {value & 0xFF, value >> 8}); };
  putU32(offset + std::uint32_t(data.size()));
  putU32(0);
  putU32(offset);
  putU32(40);
  putU32(std::uint32_t(width));
  putU32(std::uint32_t(height));
  putU16(1);
  putU16(8);
  putU32(1);  // 8-bit run-length
  putU32(std::uint32_t(data.size()));
  putU32(0);
  putU32(0);
  putU32(2);  // colours used
  putU32(0);
  Append(out, {0, 0, 0, 0, 255, 255, 255, 0});
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes GifFrameWithoutData(int width, int height) {
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  auto putU16 = [&out](int value) { Append(out, {value & 0xFF, value >> 8}); };
  putU16(width);
  putU16(height);
  Append(out, {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // global table of two colours
  Append(out, {0x2C, 0, 0, 0, 0});
  putU16(width);
  putU16(height);
  Append(out, {0x00, 2});  // no local table; minimum code size 2, then nothing
  return out;
}

namespace {

Bytes DeflatedZeros(std::uint64_t count) {
  z_stream zlib{};
  if (deflateInit2(&zlib, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  const Bytes zeros(1 << 20, 0);
  Bytes out;
  Bytes buffer(1 << 16);
  int flush = Z_NO_FLUSH;
  do {
    if (zlib.avail_in == 0 && flush == Z_NO_FLUSH) {
      const std::uint64_t chunk = std::min<std::uint64_t>(count, zeros.size());
      count -= chunk;
      zlib.next_in = const_cast<Bytef*>(zeros.data());
      zlib.avail_in = static_cast<uInt>(chunk);
      if (count == 0) flush = Z_FINISH;
    }
    zlib.next_out = buffer.data();
    zlib.avail_out = static_cast<uInt>(buffer.size());
    const int status = deflate(&zlib, flush);
    out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - zlib.avail_out));
    if (status == Z_STREAM_END) break;
  } while (true);
  deflateEnd(&zlib);
  return out;
}

void Chunk(Bytes& out, const char* type, const Bytes& data) {
  PutU32Big(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutU32Big(out, static_cast<std::uint32_t>(
                     crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

Bytes PngDeflateBomb(const PngBomb& png) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutU32Big(header, static_cast<std::uint32_t>(png.width));
  PutU32Big(header, static_cast<std::uint32_t>(png.height));
  Append(header, {png.bitDepth, png.colorType, 0, 0, png.interlaced ? 1 : 0});
  Chunk(out, "IHDR", header);
  if (png.colorType == 3) Chunk(out, "PLTE", Bytes(3, 0));
  // The start of a stream does not depend on its length: a cut one needs no more.
  const std::uint64_t stored = PngStoredBytes(
      {std::uint32_t(png.width), std::uint32_t(png.height), png.colorType, png.bitDepth, png.interlaced});
  Bytes stream = DeflatedZeros(png.truncated ? std::min<std::uint64_t>(stored, 1 << 20) : stored);
  if (png.truncated) stream.resize(std::min<std::size_t>(stream.size(), 100));
  for (std::size_t at = 0; at < stream.size(); at += 65536) {
    const std::size_t end = std::min(stream.size(), at + 65536);
    Chunk(out, "IDAT", Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                             stream.begin() + static_cast<std::ptrdiff_t>(end)));
  }
  Chunk(out, "IEND", {});
  return out;
}

}  // namespace crovanta::testing
