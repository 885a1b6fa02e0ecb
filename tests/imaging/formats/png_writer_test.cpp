// The layout of written PNG files, to the byte: chunks, filter, zlib stream.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "imaging/bitmap_fixtures.h"
#include "imaging/formats/png_file.h"

namespace crovanta::testing {
namespace {

// Each test saves a picture with SavePngFile into a temporary folder, reads the bytes back and
// splits them into chunks. The data of the IDAT chunks is joined into one zlib stream, inflated
// and compared with rows that the test filters itself from the picture's pixels. The first test
// also compresses those rows by calling zlib directly and expects the very same stream. The random
// pictures come from fixed seeds, so a failure can be repeated.
struct Chunk {
  std::string type;
  std::vector<std::uint8_t> data;
  bool crcMatches = false;
};

// Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more would be
// shifted into the sign bit.
std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Splits a file behind its signature into chunks; fails the test on a bad layout.
std::vector<Chunk> ParseChunks(const std::vector<std::uint8_t>& file) {
  const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), file.begin()));
  std::vector<Chunk> chunks;
  std::size_t at = 8;
  // An empty chunk still takes 12 bytes: length, type and CRC, 4 each.
  while (at + 12 <= file.size()) {
    const std::uint32_t length = BigEndian32(&file[at]);
    // A length that points past the end stops the walk with at short of the file's size, so the
    // check after the loop reports it.
    if (at + 12 + length > file.size()) break;
    Chunk chunk;
    chunk.type.assign(file.begin() + long(at) + 4, file.begin() + long(at) + 8);
    chunk.data.assign(file.begin() + long(at) + 8, file.begin() + long(at + 8 + length));
    // The CRC covers type and data but not the length field, hence the start at 4 and the 4 extra
    // bytes.
    const uLong crc = crc32(0, &file[at + 4], uInt(4 + length));
    chunk.crcMatches = crc == BigEndian32(&file[at + 8 + length]);
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  EXPECT_EQ(at, file.size()) << "bytes after the last chunk";
  return chunks;
}

std::vector<std::uint8_t> IdatStream(const std::vector<Chunk>& chunks) {
  std::vector<std::uint8_t> stream;
  for (const Chunk& c : chunks) {
    if (c.type == "IDAT") stream.insert(stream.end(), c.data.begin(), c.data.end());
  }
  return stream;
}

// The size must be the exact number of bytes expected: a longer stream makes uncompress fail, a
// shorter one leaves outSize below size.
std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& stream, std::size_t size) {
  std::vector<std::uint8_t> out(size);
  uLongf outSize = uLongf(size);
  EXPECT_EQ(uncompress(out.data(), &outSize, stream.data(), uLong(stream.size())), Z_OK);
  EXPECT_EQ(outSize, size);
  return out;
}

// What the file must hold: filter byte 1, then each row's red, green, blue
// minus those of the pixel to the left.
std::vector<std::uint8_t> SubFilteredRows(const WorkBitmap& picture) {
  std::vector<std::uint8_t> rows;
  for (int y = 0; y < picture.Height(); ++y) {
    rows.push_back(1);
    for (int x = 0; x < picture.Width(); ++x) {
      const std::vector<int> here = Colour(picture, x, y);
      // The first pixel of a row has zeros to its left, so its colours are stored unchanged.
      const std::vector<int> left = x > 0 ? Colour(picture, x - 1, y) : std::vector<int>{0, 0, 0};
      // The cast wraps modulo 256: 10 after 250 gives -240, stored as 16, and a reader gets 250 +
      // 16 = 266, which is 10 again.
      for (int c : {2, 1, 0}) rows.push_back(std::uint8_t(here[c] - left[c]));
    }
  }
  return rows;
}

std::vector<std::uint8_t> DeflateLevel7(const std::vector<std::uint8_t>& data) {
  z_stream zlib{};
  EXPECT_EQ(deflateInit2(&zlib, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // With room for the worst case, a single deflate call can finish the stream; the bound depends
  // on the settings, so it is asked for after deflateInit2.
  std::vector<std::uint8_t> out(deflateBound(&zlib, uLong(data.size())));
  zlib.next_in = const_cast<Bytef*>(data.data());
  zlib.avail_in = uInt(data.size());
  zlib.next_out = out.data();
  zlib.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&zlib, Z_FINISH), Z_STREAM_END);
  out.resize(zlib.total_out);
  deflateEnd(&zlib);
  return out;
}

std::vector<std::uint8_t> WriteAndRead(const TempFolder& folder, const WorkBitmap& picture) {
  const std::string path = folder / "result.png";
  SavePngFile(picture, path);
  return ReadBytes(path);
}

TEST(PngWriter, WritesSignatureHeaderSubFilteredRowsAndNothingElse) {
  TempFolder folder;
  std::mt19937 random(1);
  // Both formats must give the same layout, three colour bytes per pixel; the second pass writes
  // over the first one's file.
  for (PixelFormat format : {PixelFormat::Bgr24, PixelFormat::Device32}) {
    SCOPED_TRACE(format == PixelFormat::Bgr24 ? "24 bits" : "device format");
    const WorkBitmap picture = RandomPicture(7, 5, format, random);
    WorkBitmap before;
    before.Assign(picture);
    const std::vector<Chunk> chunks = ParseChunks(WriteAndRead(folder, picture));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
    for (const Chunk& c : chunks) EXPECT_TRUE(c.crcMatches) << c.type;
    // Width 7, height 5, 8 bits, true colour, deflate, filter method 0, not interlaced.
    EXPECT_EQ(chunks[0].data, (std::vector<std::uint8_t>{0, 0, 0, 7, 0, 0, 0, 5, 8, 2, 0, 0, 0}));
    const std::vector<std::uint8_t> stream = IdatStream(chunks);
    // zlib header of a 32 KiB window at level 7 and above.
    EXPECT_EQ(stream[0], 0x78);
    EXPECT_EQ(stream[1], 0xDA);
    const std::vector<std::uint8_t> rows = SubFilteredRows(picture);
    EXPECT_EQ(Inflate(stream, rows.size()), rows);
    // Inflating proves only the content, as other settings could yield the same rows; equal bytes
    // pin the settings too.
    EXPECT_EQ(stream, DeflateLevel7(rows)) << "one stream: level 7, window 32 KiB, memory level 8";
    EXPECT_TRUE(SamePixels(picture, before)) << "the raster changed";
  }
}

TEST(PngWriter, CutsTheStreamIntoIdatChunksOf65535Bytes) {
  TempFolder folder;
  std::mt19937 random(2);
  // Noise does not compress: about 3 x 65535 bytes of stream.
  const WorkBitmap picture = RandomPicture(330, 200, PixelFormat::Bgr24, random);
  const std::vector<Chunk> chunks = ParseChunks(WriteAndRead(folder, picture));
  // A row is 1 + 330 x 3 = 991 bytes, so 200 rows make 198200, more than 3 x 65535 = 196605. Five
  // chunks are the least that leave two full IDATs to check between IHDR and the last IDAT.
  ASSERT_GE(chunks.size(), 5u);
  // Stops before the last IDAT and IEND, since only the last IDAT may be shorter.
  for (std::size_t i = 1; i + 2 < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].type, "IDAT");
    EXPECT_EQ(chunks[i].data.size(), 65535u);
  }
  const Chunk& last = chunks[chunks.size() - 2];
  EXPECT_EQ(last.type, "IDAT");
  // A stream that ends exactly on a chunk border must not be followed by an empty IDAT.
  EXPECT_GE(last.data.size(), 1u);
  EXPECT_LE(last.data.size(), 65535u);
  const std::vector<std::uint8_t> rows = SubFilteredRows(picture);
  EXPECT_EQ(Inflate(IdatStream(chunks), rows.size()), rows);
}

TEST(PngWriter, OnePixelPictureIsAValidFile) {
  TempFolder folder;
  const WorkBitmap picture = GreyPicture(1, 1, {200}, PixelFormat::Device32);
  const std::vector<Chunk> chunks = ParseChunks(WriteAndRead(folder, picture));
  ASSERT_EQ(chunks.size(), 3u);
  // One row of one pixel: the filter byte and three colours, which stay 200 with nothing to their
  // left.
  EXPECT_EQ(Inflate(IdatStream(chunks), 4), (std::vector<std::uint8_t>{1, 200, 200, 200}));
}

}  // namespace
}  // namespace crovanta::testing
