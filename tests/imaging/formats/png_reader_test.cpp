// How a PNG's pixels reach the bitmap: sample depths, the three ways of
// drawing transparency over white, the gamma rule, interlacing, damaged files.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "imaging/bitmap_fixtures.h"
#include "imaging/codec_fixtures.h"
#include "imaging/formats/png_file.h"
#include "imaging/image_error.h"

namespace crovanta::testing {
namespace {

// Runs the PNG reader on small fixtures whose resulting colours were worked out by hand. The
// builder helpers describe a file, ReadFixture writes it to a temporary folder and reads it back,
// and ExpectCases compares size, colours and raster format with the table entry. Interlacing is
// checked by reading the same pixels stored both ways. Damaged files start from the bytes of a
// valid one and must end in an ImageError with the bitmap still empty.
struct PngCase {
  std::string name;
  PngFixture png;
  std::vector<Rgb> expected;  // row by row
};

std::vector<Rgb> Pixels(const WorkBitmap& picture) {
  std::vector<Rgb> pixels;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const std::vector<int> c = Colour(picture, x, y);
      // Colour lists blue first, so the order is turned round to red, green, blue.
      pixels.push_back(Rgb{std::uint8_t(c[2]), std::uint8_t(c[1]), std::uint8_t(c[0])});
    }
  }
  return pixels;
}

// Comparing text lets a failed check print both pixel lists in readable form. The casts to int
// matter, since a stream would write a std::uint8_t as a character.
std::string Describe(const std::vector<Rgb>& pixels) {
  std::ostringstream text;
  for (const Rgb& p : pixels) {
    text << '(' << int(p.red) << ',' << int(p.green) << ',' << int(p.blue) << ") ";
  }
  return text.str();
}

WorkBitmap ReadFixture(const TempFolder& folder, const PngFixture& png) {
  const std::string path = folder / "source.png";
  WritePngFixture(path, png);
  WorkBitmap picture;
  ReadPngFile(path, picture);
  return picture;
}

void ExpectCases(const std::vector<PngCase>& cases) {
  TempFolder folder;
  for (const PngCase& c : cases) {
    SCOPED_TRACE(c.name);
    const WorkBitmap picture = ReadFixture(folder, c.png);
    // A wrong size ends the helper here, so the table's remaining cases are not run; a wrong
    // colour is recorded and the loop goes on.
    ASSERT_EQ(picture.Width(), c.png.width);
    ASSERT_EQ(picture.Height(), c.png.height);
    EXPECT_EQ(Describe(Pixels(picture)), Describe(c.expected));
    EXPECT_TRUE(IsDeviceRasterWithZeroFourthBytes(picture));
  }
}

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

// Samples are the bytes as PNG stores them: at 16 bits each sample takes two bytes, high byte
// first, and at 4 bits one byte holds two pixels, the left one in the high half.
PngFixture Png(int width, int height, int colorType, std::vector<std::uint8_t> samples,
               int bitDepth = 8) {
  PngFixture png;
  png.width = width;
  png.height = height;
  png.colorType = colorType;
  png.bitDepth = bitDepth;
  png.samples = std::move(samples);
  return png;
}

// Makes a picture one row high with one byte per index. The alphas may be fewer than the colours;
// entries without one are opaque, so {255, 128} leaves blue opaque.
PngFixture Palette(std::vector<std::uint8_t> indices, std::vector<std::uint8_t> alphas,
                   std::vector<Rgb> colours = {kRed, kGreen, kBlue}) {
  // Taken before the indices are moved away in the next statement.
  const int width = int(indices.size());
  PngFixture png = Png(width, 1, PNG_COLOR_TYPE_PALETTE, std::move(indices));
  png.palette = std::move(colours);
  png.paletteAlpha = std::move(alphas);
  return png;
}

// Takes one value per channel, three for true colour and one for grey, each wide enough for a
// 16-bit sample.
PngFixture WithTransparentColour(PngFixture png, std::vector<std::uint16_t> colour) {
  png.transparentColour = std::move(colour);
  return png;
}

TEST(PngReader, SampleDepthsReachTheBitmapAsEightBitColours) {
  // The 16-bit sample 0x12FF must give 0x12, where rounding would give 0x13. The 4-bit byte 0xF5
  // holds 15 and 5, which times 17 are 255 and 85. The 2-bit byte 00 01 10 00 holds the indices 0,
  // 1, 2, 0.
  ExpectCases({
      {"true colour", Png(2, 1, PNG_COLOR_TYPE_RGB, {10, 20, 30, 200, 150, 100}),
       {{10, 20, 30}, {200, 150, 100}}},
      {"16-bit samples keep their high byte, unrounded",
       Png(1, 1, PNG_COLOR_TYPE_RGB, {0x12, 0xFF, 0x80, 0x80, 0xFE, 0x01}, 16), {{0x12, 0x80, 0xFE}}},
      {"grey", Png(2, 1, PNG_COLOR_TYPE_GRAY, {0, 77}), {{0, 0, 0}, {77, 77, 77}}},
      {"4-bit grey spans 0 to 255", Png(2, 1, PNG_COLOR_TYPE_GRAY, {0xF5}, 4),
       {kWhite, {85, 85, 85}}},
      {"2-bit palette indices",
       [] {
         PngFixture png = Png(4, 1, PNG_COLOR_TYPE_PALETTE, {0b00011000}, 2);
         png.palette = {kRed, kGreen, kBlue};
         return png;
       }(),
       {kRed, kGreen, kBlue, kRed}},
  });
}

TEST(PngReader, TransparencyIsDrawnOverWhite) {
  // With an alpha channel, grey 100 at alpha 128 gives (100 · 128 + 255 · 127) / 255, about 177.
  // In the 16-bit case both pixels have zero high bytes, so a comparison after the reduction to 8
  // bits would wrongly make the second one transparent too. For the blended palette, 100 at alpha
  // 50 gives (5000 + 52275 + 255) shr 8 = 224, and the added 255 is what keeps pure white at 255.
  ExpectCases({
      {"half-transparent red pixel", Png(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, {255, 0, 0, 128}),
       {{255, 127, 127}}},
      {"fully transparent picture",
       Png(3, 2, PNG_COLOR_TYPE_RGB_ALPHA, std::vector<std::uint8_t>(3 * 2 * 4, 0)),
       std::vector<Rgb>(6, kWhite)},
      {"grey with alpha", Png(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, {100, 128, 100, 255}),
       {{177, 177, 177}, {100, 100, 100}}},
      {"true colour with a transparent colour",
       WithTransparentColour(Png(2, 1, PNG_COLOR_TYPE_RGB, {1, 2, 3, 1, 2, 4}), {1, 2, 3}),
       {kWhite, {1, 2, 4}}},
      {"16-bit transparent colour matches all 16 bits",
       WithTransparentColour(Png(2, 1, PNG_COLOR_TYPE_RGB,
                                 {0, 9, 0, 9, 0, 9, 0, 9, 0, 9, 0, 8}, 16),
                             {9, 9, 9}),
       {kWhite, {0, 0, 0}}},
      {"grey with a transparent level",
       WithTransparentColour(Png(2, 1, PNG_COLOR_TYPE_GRAY, {50, 51}), {50}),
       {kWhite, {51, 51, 51}}},
      {"palette without tRNS", Palette({0, 1, 2}, {}), {kRed, kGreen, kBlue}},
      {"palette whose tRNS leaves every entry opaque", Palette({0, 1, 2}, {255, 255}),
       {kRed, kGreen, kBlue}},
      // One non-opaque entry is a transparent colour: not drawn, not blended.
      {"palette with one half-transparent entry", Palette({0, 1, 2, 1}, {255, 128}),
       {kRed, kWhite, kBlue, kWhite}},
      // Several: every entry blended with the palette's own rounding ((s·a + 255·(255 − a) + 255) shr 8).
      {"palette with several non-opaque entries",
       Palette({0, 1, 2}, {50, 0, 255}, {{100, 0, 255}, kGreen, kBlue}),
       {{224, 205, 255}, kWhite, kBlue}},
  });
}

// The value is in the gAMA chunk's own unit of 1/100000, so 50000 stands for 0.5.
PngFixture WithGamma(PngFixture png, std::uint32_t gamma) {
  png.gamma = gamma;
  return png;
}

TEST(PngReader, GammaCorrectsColourSamplesOnly) {
  // gAMA 50000: 255·(s/255)^(1/1.1); 100 → 108.88 → 109, 200 → 204.47 → 204, 1 → 1.65 → 2.
  // gAMA 100000: 255·(s/255)^(1/2.2); 50 → 121.6 → 122.
  ExpectCases({
      {"true colour", WithGamma(Png(2, 1, PNG_COLOR_TYPE_RGB, {100, 200, 1, 0, 255, 50}), 50000),
       {{109, 204, 2}, {0, 255, 58}}},
      {"another gamma", WithGamma(Png(1, 1, PNG_COLOR_TYPE_RGB, {50, 50, 50}), 100000),
       {{122, 122, 122}}},
      {"palette entries", WithGamma(Palette({0}, {}, {{100, 200, 1}}), 50000), {{109, 204, 2}}},
      {"grey", WithGamma(Png(1, 1, PNG_COLOR_TYPE_GRAY, {100}), 50000), {{109, 109, 109}}},
      {"grey of grey with alpha stays uncorrected",
       WithGamma(Png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, {100, 255}), 50000), {{100, 100, 100}}},
      // 200 → 204, then blended with the uncorrected alpha 128: 229.
      {"alpha stays uncorrected",
       WithGamma(Png(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, {200, 200, 200, 128}), 50000),
       {{229, 229, 229}}},
      {"an sRGB chunk without gAMA changes nothing",
       [] {
         PngFixture png = Png(1, 1, PNG_COLOR_TYPE_RGB, {100, 200, 1});
         // The samples are those that gAMA 50000 turns into 109, 204 and 2, so a correction
         // triggered by this chunk could be seen.
         png.srgb = true;
         return png;
       }(),
       {{100, 200, 1}}},
  });
}

TEST(PngReader, InterlacedFileGivesTheSameRasterAsAPlainOne) {
  TempFolder folder;
  std::vector<std::uint8_t> rgba;
  // The fixed seed gives the same samples on every run. Alpha is random as well, so blending over
  // white is compared along with the pixel positions.
  std::mt19937 random(7);
  for (int i = 0; i < 13 * 11 * 4; ++i) rgba.push_back(std::uint8_t(random()));
  // Neither side is a multiple of 8, the size of the interlacing pattern, so the passes end in
  // incomplete tiles at the right and bottom.
  PngFixture plain = Png(13, 11, PNG_COLOR_TYPE_RGB_ALPHA, rgba);
  PngFixture interlaced = plain;
  interlaced.interlaced = true;
  const WorkBitmap expected = ReadFixture(folder, plain);
  const WorkBitmap actual = ReadFixture(folder, interlaced);
  EXPECT_TRUE(SamePixels(expected, actual));
}

std::vector<std::uint8_t> ValidPngBytes(const TempFolder& folder) {
  const std::string path = folder / "valid.png";
  WritePngFixture(path, Png(64, 64, PNG_COLOR_TYPE_RGB, PhotoLikeRgb(64, 64, 3)));
  return ReadBytes(path);
}

TEST(PngReader, DamagedFilesRaiseAClearErrorAndLeaveTheBitmapEmpty) {
  TempFolder folder;
  const std::vector<std::uint8_t> valid = ValidPngBytes(folder);
  std::vector<std::uint8_t> badCrc = valid;
  // IHDR's checksum starts at byte 29: 8 bytes of signature, 4 of length, 4 of chunk type and 13
  // of data come before it.
  badCrc[29] ^= 0xFF;  // inside IHDR's CRC
  // 1000000 x 1000000 pixels, with a correct checksum: more than any bitmap may hold.
  std::vector<std::uint8_t> hugeSize = valid;
  // Width is stored at byte 16 and height at byte 20, high byte first; 0x000F4240 is 1000000.
  for (int offset : {16, 20}) {
    hugeSize[offset] = 0x00, hugeSize[offset + 1] = 0x0F, hugeSize[offset + 2] = 0x42,
    hugeSize[offset + 3] = 0x40;
  }
  // A chunk's checksum covers its type and data but not its length, here 4 + 13 = 17 bytes from
  // byte 12. Without the new value the file would be refused for its checksum and the size would
  // go untested.
  const uLong crc = crc32(0, hugeSize.data() + 12, 17);
  // Stored high byte first: i = 0 takes the top eight bits, i = 3 the lowest.
  for (int i = 0; i < 4; ++i) hugeSize[29 + i] = std::uint8_t(crc >> (24 - 8 * i));
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases = {
      {"empty file", {}},
      {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
      {"signature only", {valid.begin(), valid.begin() + 8}},
      {"cut in the middle of the image data", {valid.begin(), valid.begin() + long(valid.size() / 2)}},
      {"bad IHDR checksum", badCrc},
      {"size beyond any bitmap", hugeSize},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const std::string path = folder / "damaged.png";
    WriteBytes(path, bytes);
    WorkBitmap picture;
    try {
      ReadPngFile(path, picture);
      // Records the failure without leaving the loop, so the check for an empty bitmap and the
      // remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const ImageError& error) {
      // The wording is left open; the message just must not be empty.
      EXPECT_FALSE(std::string(error.what()).empty());
    }
    EXPECT_TRUE(picture.IsEmpty());
  }
}

TEST(PngReader, MissingFileNamesTheFile) {
  TempFolder folder;
  WorkBitmap picture;
  try {
    ReadPngFile(folder / "gone.png", picture);
    ADD_FAILURE() << "no error";
  } catch (const ImageError& error) {
    // The full error text is printed on failure, as the search result alone would not show what
    // was reported.
    EXPECT_NE(std::string(error.what()).find("gone.png"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace crovanta::testing
