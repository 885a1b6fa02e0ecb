// How a JPEG's pixels reach the bitmap: the decoder settings, the 236-level
// greyscale quantiser, the CMYK rule and the errors of damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "common/temp_folder.h"
#include "imaging/bitmap_fixtures.h"
#include "imaging/codec_fixtures.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/image_error.h"

namespace crovanta::testing {
namespace {

// Runs the JPEG reader on files encoded in memory, written to a temporary folder and read back
// through ReadJpegFile. Colour pictures must equal a direct libjpeg decode of the same bytes,
// while grey and CMYK pictures are checked against values worked out by arithmetic. Damaged files
// are made by editing the bytes of encoded fixtures, and the message of the ImageError they raise
// is compared. A folder holds one source.jpg, which the next read in the same test overwrites.
WorkBitmap ReadBytesAsJpeg(const TempFolder& folder, const std::vector<std::uint8_t>& bytes) {
  const std::string path = folder / "source.jpg";
  WriteBytes(path, bytes);
  WorkBitmap picture;
  ReadJpegFile(path, picture);
  return picture;
}

// The red, green, blue rows that libjpeg itself gives for a file.
std::vector<std::uint8_t> LibraryDecode(const std::vector<std::uint8_t>& bytes, J_DCT_METHOD dct,
                                        bool smoothing) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  // The standard handler ends the whole process on a fatal error, so this helper must be given
  // intact files only.
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), (unsigned long)bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  // The settings belong between these two calls: jpeg_read_header fills in the library's defaults
  // and would overwrite earlier values, and jpeg_start_decompress fixes the choice.
  cinfo.dct_method = dct;
  cinfo.do_fancy_upsampling = TRUE;
  cinfo.do_block_smoothing = smoothing;
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  std::vector<std::uint8_t> rgb(std::size_t(cinfo.output_width) * cinfo.output_height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    // jpeg_read_scanlines advances output_scanline, which both picks the next row and ends the
    // loop. Rows are packed without padding, so row 2 of a 61-pixel picture starts at byte 366.
    JSAMPROW row = &rgb[std::size_t(cinfo.output_scanline) * cinfo.output_width * 3];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return rgb;
}

// Fields not set here, such as quality and progressive, keep the fixture's defaults until a test
// changes them.
JpegFixture Jpeg(int width, int height, int components, J_COLOR_SPACE stored,
                 std::vector<std::uint8_t> samples) {
  JpegFixture jpeg;
  jpeg.width = width;
  jpeg.height = height;
  jpeg.components = components;
  jpeg.storedColourSpace = stored;
  jpeg.samples = std::move(samples);
  return jpeg;
}

TEST(JpegReader, DecodesWithFloatIdctFancyUpsamplingAndBlockSmoothing) {
  TempFolder folder;
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    // Neither 61 nor 35 is a multiple of 8, so the blocks at the right and bottom edges are only
    // partly visible.
    JpegFixture fixture = Jpeg(61, 35, 3, JCS_YCbCr, PhotoLikeRgb(61, 35, 9));
    fixture.progressive = progressive;
    fixture.quality = 60;
    const std::vector<std::uint8_t> bytes = EncodeJpegFixture(fixture);
    const WorkBitmap picture = ReadBytesAsJpeg(folder, bytes);
    ASSERT_EQ(picture.Width(), 61);
    ASSERT_EQ(picture.Height(), 35);
    EXPECT_EQ(RgbSamples(picture), LibraryDecode(bytes, JDCT_FLOAT, true));
    // 24 bits for the scaler, with room to become the device format in place.
    EXPECT_EQ(picture.Format(), PixelFormat::Bgr24);
    EXPECT_TRUE(picture.HasRoomFor(PixelFormat::Device32));
    // The same file decoded the library's default way differs: the settings show.
    EXPECT_NE(RgbSamples(picture), LibraryDecode(bytes, JDCT_ISLOW, progressive));
  }
}

TEST(JpegReader, GreyscaleGoesThrough236DitheredLevels) {
  TempFolder folder;
  // A smooth ramp over all 256 values, and below it a flat grey of 96, which is
  // none of the 236 levels (95 and 97 are).
  const int width = 256, height = 16;
  std::vector<std::uint8_t> grey;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) grey.push_back(std::uint8_t(y < 8 ? x : 96));
  }
  JpegFixture fixture = Jpeg(width, height, 1, JCS_GRAYSCALE, grey);
  fixture.quality = 100;
  const WorkBitmap picture = ReadBytesAsJpeg(folder, EncodeJpegFixture(fixture));
  std::set<int> levels;
  // Spreads 0 to 235 evenly over 0 to 255; adding 117, half of 235, rounds to the nearest level.
  // For j = 88 the result is 95 and for j = 89 it is 97, so 96 is skipped.
  for (int j = 0; j < 236; ++j) levels.insert((j * 255 + 117) / 235);
  std::set<int> seen, flat;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::vector<int> c = Colour(picture, x, y);
      ASSERT_TRUE(c[0] == c[1] && c[1] == c[2]);
      ASSERT_TRUE(levels.count(c[0])) << c[0] << " is not one of the 236 levels";
      seen.insert(c[0]);
      // The flat grey starts at row 8; leaving out its first four rows keeps the check away from
      // the ramp above.
      if (y >= 12) flat.insert(c[0]);
    }
  }
  EXPECT_LE(seen.size(), 236u);
  // The upper bound alone would also accept a much coarser quantiser; the ramp has to reach most
  // of the levels.
  EXPECT_GT(seen.size(), 200u);
  EXPECT_GE(flat.size(), 2u) << "a flat grey between two levels is dithered";
  EXPECT_TRUE(IsDeviceRasterWithZeroFourthBytes(picture));
}

TEST(JpegReader, CmykAndYcckBecomeColoursByCTimesKDiv255) {
  TempFolder folder;
  // c, m, y, k = 254, 100, 37, 201 → red 200, green 78 (78.8, not rounded), blue 29.
  std::vector<std::uint8_t> cmyk;
  for (int i = 0; i < 16 * 16; ++i) cmyk.insert(cmyk.end(), {254, 100, 37, 201});
  // CMYK samples are stored unconverted and must come out exact. YCCK goes through a colour
  // conversion that rounds on the way in and out, hence the 2 levels of slack.
  for (auto [stored, tolerance] : {std::pair{JCS_CMYK, 0}, std::pair{JCS_YCCK, 2}}) {
    SCOPED_TRACE(stored == JCS_CMYK ? "CMYK" : "YCCK");
    JpegFixture fixture = Jpeg(16, 16, 4, stored, cmyk);
    fixture.quality = 100;
    const WorkBitmap picture = ReadBytesAsJpeg(folder, EncodeJpegFixture(fixture));
    const std::vector<int> c = Colour(picture, 5, 9);
    // Colour gives blue first, so red is c[2]. For red, 254 · 201 div 255 is 200.
    EXPECT_NEAR(c[2], 200, tolerance);
    EXPECT_NEAR(c[1], 78, tolerance);
    EXPECT_NEAR(c[0], 29, tolerance);
    EXPECT_TRUE(IsDeviceRasterWithZeroFourthBytes(picture));
  }
}

// Gives the error as text, or "no error" when the read succeeds, so that a missing exception shows
// up as a plain mismatch. When the read throws, the assignment is not reached and picture stays as
// the caller passed it.
std::string JpegErrorOf(const TempFolder& folder, const std::vector<std::uint8_t>& bytes,
                        WorkBitmap& picture) {
  try {
    picture = ReadBytesAsJpeg(folder, bytes);
  } catch (const ImageError& error) {
    return error.what();
  }
  return "no error";
}

TEST(JpegReader, DamagedFilesRaiseJpegErrorWithTheLibrarysNumber) {
  TempFolder folder;
  const std::vector<std::uint8_t> valid = EncodeJpegFixture(Jpeg(64, 64, 3, JCS_YCbCr, PhotoLikeRgb(64, 64, 4)));
  JpegFixture progressive = Jpeg(64, 64, 3, JCS_YCbCr, PhotoLikeRgb(64, 64, 4));
  progressive.progressive = true;
  const std::vector<std::uint8_t> validProgressive = EncodeJpegFixture(progressive);
  std::vector<std::uint8_t> huge = valid;
  for (std::size_t i = 0; i + 8 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {  // SOF0: height and width → 65500
      // After the two marker bytes come two of length and one of precision, so height is at i + 5
      // and width at i + 7. 0xFFDC is 65500, the largest side libjpeg accepts: the header passes
      // and the bitmap, about 12.9 billion bytes at 24 bits, is what fails.
      huge[i + 5] = 0xFF, huge[i + 6] = 0xDC, huge[i + 7] = 0xFF, huge[i + 8] = 0xDC;
      break;
    }
  }
  // The last scan of the progressive file, repeated until the file has 1100 scans.
  std::vector<std::uint8_t> manyScans(validProgressive.begin(), validProgressive.end() - 2);
  // Searches backwards for the last start-of-scan marker. Inside entropy-coded data a 0xFF byte is
  // followed by a stuffed zero or a restart marker, so 0xFF 0xDA cannot turn up there by chance.
  std::size_t lastScan = manyScans.size() - 2;
  while (!(manyScans[lastScan] == 0xFF && manyScans[lastScan + 1] == 0xDA)) --lastScan;
  // A separate copy is needed because a vector must not insert a range of its own elements into
  // itself.
  const std::vector<std::uint8_t> scan(manyScans.begin() + long(lastScan), manyScans.end());
  for (int i = 0; i < 1100; ++i) manyScans.insert(manyScans.end(), scan.begin(), scan.end());
  manyScans.insert(manyScans.end(), {0xFF, 0xD9});
  // To libjpeg a premature end is just a warning, after which it carries on with a made-up end
  // marker. The reader has to turn it into an error.
  const std::string eof = "JPEG error #" + std::to_string(JWRN_JPEG_EOF);
  const std::vector<std::tuple<std::string, std::vector<std::uint8_t>, std::string>> cases = {
      {"empty file", {}, "JPEG error #" + std::to_string(JERR_INPUT_EMPTY)},
      {"not a JPEG", {'B', 'M', 1, 2, 3, 4}, "JPEG error #" + std::to_string(JERR_NO_SOI)},
      {"cut in the middle of the picture", {valid.begin(), valid.begin() + long(valid.size() / 2)}, eof},
      {"progressive, cut in the middle", {validProgressive.begin(), validProgressive.begin() + long(validProgressive.size() / 2)}, eof},
      {"a size no bitmap can hold", huge, "Not enough memory"},
      {"more scans than any encoder writes", manyScans, "JPEG image is not valid: it has too many scans for its size"},
  };
  for (const auto& [name, bytes, expected] : cases) {
    SCOPED_TRACE(name);
    WorkBitmap picture;
    const std::string error = JpegErrorOf(folder, bytes, picture);
    // Only the start of the message is fixed; text after the number may vary.
    EXPECT_EQ(error.substr(0, expected.size()), expected);
    EXPECT_TRUE(picture.IsEmpty());
  }
}

}  // namespace
}  // namespace crovanta::testing
