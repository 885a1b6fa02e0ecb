// The layout of written JPEG files: markers, tables and the encoder's settings.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "common/temp_folder.h"
#include "imaging/bitmap_fixtures.h"
#include "imaging/codec_fixtures.h"
#include "imaging/formats/jpeg_file.h"

namespace crovanta::testing {
namespace {

struct Segment {
  std::uint8_t marker = 0;
  std::vector<std::uint8_t> data;  // without the length field
};

// The marker segments up to the start of scan, then the final marker.
std::vector<Segment> ParseSegments(const std::vector<std::uint8_t>& file) {
  std::vector<Segment> segments;
  EXPECT_GE(file.size(), 4u);
  EXPECT_EQ(file[0], 0xFF);
  EXPECT_EQ(file[1], 0xD8);  // SOI
  segments.push_back({0xD8, {}});
  std::size_t at = 2;
  while (at + 4 <= file.size() && file[at] == 0xFF) {
    const std::uint8_t marker = file[at + 1];
    const std::size_t length = std::size_t(file[at + 2]) << 8 | file[at + 3];
    segments.push_back({marker, {file.begin() + long(at) + 4, file.begin() + long(at + 2 + length)}});
    at += 2 + length;
    if (marker == 0xDA) break;  // SOS: entropy-coded data follows
  }
  segments.push_back({file[file.size() - 1], {}});  // EOI is the last marker
  EXPECT_EQ(file[file.size() - 2], 0xFF);
  return segments;
}

// The example tables of the JPEG standard, in natural order.
constexpr std::array<int, 64> kLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
constexpr std::array<int, 64> kZigZag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A DQT segment at quality 90: each value (t · 20 + 50) div 100, between 1 and 255, in zigzag order.
std::vector<std::uint8_t> QuantisationSegment(int table, const std::array<int, 64>& values) {
  std::vector<std::uint8_t> data = {std::uint8_t(table)};
  for (int i = 0; i < 64; ++i) {
    data.push_back(std::uint8_t(std::clamp((values[kZigZag[i]] * 20 + 50) / 100, 1, 255)));
  }
  return data;
}

// The code-length counts of the standard's example Huffman tables.
std::vector<std::uint8_t> HuffmanCounts(const Segment& dht) {
  return {dht.data.begin() + 1, dht.data.begin() + 17};
}

WorkBitmap PhotoPicture(int width, int height, PixelFormat format) {
  const std::vector<std::uint8_t> rgb = PhotoLikeRgb(width, height, 5);
  WorkBitmap picture;
  picture.Reset(width, height, format, InitialPixels::Undefined);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = picture.ScanLine(y) + x * picture.BytesPerPixel();
      const std::uint8_t* s = &rgb[(std::size_t(y) * width + x) * 3];
      p[0] = s[2], p[1] = s[1], p[2] = s[0];
      if (format == PixelFormat::Device32) p[3] = std::uint8_t(x * 37 + y);  // must not matter
    }
  }
  return picture;
}

// What the encoder must produce: the library's defaults at quality 90 with the
// floating-point DCT, fed a 24-bit red-green-blue copy of the raster.
std::vector<std::uint8_t> ReferenceEncoding(const WorkBitmap& picture) {
  JpegFixture jpeg;
  jpeg.width = picture.Width();
  jpeg.height = picture.Height();
  jpeg.storedColourSpace = JCS_YCbCr;
  jpeg.quality = 90;
  jpeg.floatDct = true;
  jpeg.samples = RgbSamples(picture);
  return EncodeJpegFixture(jpeg);
}

std::vector<std::uint8_t> WriteAndRead(const TempFolder& folder, const WorkBitmap& picture) {
  const std::string path = folder / "result.jpg";
  SaveJpegFile(picture, path);
  return ReadBytes(path);
}

TEST(JpegWriter, WritesAPlainJfifBaselineFileWithTheStandardTables) {
  TempFolder folder;
  const std::vector<Segment> segments =
      ParseSegments(WriteAndRead(folder, PhotoPicture(37, 21, PixelFormat::Device32)));
  std::vector<int> markers;
  for (const Segment& s : segments) markers.push_back(s.marker);
  // SOI, APP0, DQT x 2, SOF0 (baseline), DHT x 4, SOS, EOI: nothing else.
  EXPECT_EQ(markers, (std::vector<int>{0xD8, 0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4,
                                       0xDA, 0xD9}));
  ASSERT_EQ(markers.size(), 11u);
  // JFIF 1.01, density unit 0, densities 1 and 1, no thumbnail.
  EXPECT_EQ(segments[1].data,
            (std::vector<std::uint8_t>{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
  EXPECT_EQ(segments[2].data, QuantisationSegment(0, kLuminance));
  EXPECT_EQ(segments[3].data, QuantisationSegment(1, kChrominance));
  // 8 bits, 21 rows, 37 columns; Y 2 x 2 with table 0, Cb and Cr 1 x 1 with table 1.
  EXPECT_EQ(segments[4].data, (std::vector<std::uint8_t>{8, 0, 21, 0, 37, 3, 1, 0x22, 0, 2, 0x11,
                                                         1, 3, 0x11, 1}));
  EXPECT_EQ(segments[5].data[0], 0x00);
  EXPECT_EQ(HuffmanCounts(segments[5]),
            (std::vector<std::uint8_t>{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(segments[6].data[0], 0x10);
  EXPECT_EQ(HuffmanCounts(segments[6]),
            (std::vector<std::uint8_t>{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D}));
  EXPECT_EQ(segments[7].data[0], 0x01);
  EXPECT_EQ(HuffmanCounts(segments[7]),
            (std::vector<std::uint8_t>{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(segments[8].data[0], 0x11);
  EXPECT_EQ(HuffmanCounts(segments[8]),
            (std::vector<std::uint8_t>{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}));
  // One scan over all three components, sequential: spectral 0-63, no approximation.
  EXPECT_EQ(segments[9].data, (std::vector<std::uint8_t>{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
  EXPECT_EQ(segments[10].marker, 0xD9);
}

TEST(JpegWriter, EncodesLikeTheFloatDctFromA24BitCopyWhateverTheRasterFormat) {
  TempFolder folder;
  for (PixelFormat format : {PixelFormat::Bgr24, PixelFormat::Device32}) {
    SCOPED_TRACE(format == PixelFormat::Bgr24 ? "24 bits" : "device format");
    for (auto [width, height] : {std::pair{1, 1}, std::pair{37, 21}, std::pair{64, 48}}) {
      const WorkBitmap picture = PhotoPicture(width, height, format);
      WorkBitmap before;
      before.Assign(picture);
      EXPECT_EQ(WriteAndRead(folder, picture), ReferenceEncoding(picture))
          << width << " x " << height;
      EXPECT_TRUE(SamePixels(picture, before)) << "the raster changed";
    }
  }
}

}  // namespace
}  // namespace crovanta::testing
