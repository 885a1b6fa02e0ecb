// BMP reading for each header kind, depth and compression, the damaged files
// it must refuse, and the writer's exact bytes.
#include "imaging/formats/bmp_file.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "imaging/bitmap_fixtures.h"
#include "imaging/bmp_builder.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

using testing::BmpLayout;
using testing::BuildBmp;
using testing::PaddedRows;
using Bgrx = std::array<std::uint8_t, 4>;
using Bgr = std::array<std::uint8_t, 3>;

// Bytes stand in the order a Device32 row holds them, blue, green, red, then the fourth byte, so R
// has its 255 in third place. M has three different values, which makes a swapped or repeated
// channel show up where black, white or a pure colour could hide it.
constexpr Bgrx K{0, 0, 0, 0}, W{255, 255, 255, 0}, R{0, 0, 255, 0}, G{0, 255, 0, 0},
    B{255, 0, 0, 0}, M{10, 20, 30, 0};

// Palette indexes: 0 black, 1 white, 2 red, 3 green, 4 blue, 5 the mixed colour M.
std::vector<Bgr> Palette(std::size_t size = 6) {
  std::vector<Bgr> palette = {{0, 0, 0}, {255, 255, 255}, {0, 0, 255},
                              {0, 255, 0}, {255, 0, 0}, {10, 20, 30}};
  // Cuts or pads the six colours to the size asked for: 2 keeps black and white, 5 drops M, and 16
  // or 256 fill up with grey 99. No expected picture contains that grey, so an index read wrongly
  // above 5 fails the comparison.
  palette.resize(size, Bgr{99, 99, 99});
  return palette;
}

std::vector<std::uint8_t> Le16(std::initializer_list<std::uint16_t> values) {
  std::vector<std::uint8_t> bytes;
  for (auto v : values) testing::PutLe(bytes, v, 2);
  return bytes;
}

std::vector<std::uint8_t> Le32(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> bytes;
  for (auto v : values) testing::PutLe(bytes, v, 4);
  return bytes;
}

// One file to build and the picture it must give. The expected size is the decoded one, so height
// stays positive even where the layout stores a negative height for top-down rows.
struct ReadCase {
  const char* name;
  BmpLayout layout;
  int width;
  int height;
  // Row-major: pixel (x, y) is at y * width + x.
  std::vector<Bgrx> expected;  // top row first; the fourth byte is checked too
};

// The pixels are taken as stored bytes, already padded and in file order, which means bottom row
// first for a positive height. Fields not set here keep the defaults of BmpLayout.
BmpLayout Layout(std::int32_t width, std::int32_t height, std::uint16_t bitCount,
             std::vector<std::uint8_t> pixels) {
  BmpLayout layout;
  layout.width = width;
  layout.height = height;
  layout.bitCount = bitCount;
  layout.pixels = std::move(pixels);
  // Only depths up to 8 use a colour table, and it gets every entry the depth can index: 2 for 1
  // bit, 16 for 4 bits, 256 for 8 bits. Cases about a short or long table replace it afterwards.
  if (bitCount <= 8) layout.palette = Palette(std::size_t{1} << bitCount);
  return layout;
}

// Works on its own copy of the layout, so the same rows can be wrapped in several header sizes.
BmpLayout WithHeader(BmpLayout layout, std::uint32_t headerSize) {
  layout.headerSize = headerSize;
  return layout;
}

// Compression 3 is the bit-field kind, whose masks come in the order red, green, blue. A fourth
// mask, for alpha, is given with compression 6 and with the headers that hold the masks
// themselves.
BmpLayout WithMasks(BmpLayout layout, std::vector<std::uint32_t> masks, std::uint32_t compression = 3) {
  layout.compression = compression;
  layout.masks = std::move(masks);
  return layout;
}

// Every picture is 3 x 2 unless said otherwise: top row R G B, bottom row W K M.
const std::vector<Bgrx> kSixColours = {R, G, B, W, K, M};

// Most cases store the same six colours in different ways, so they share one expected picture, and
// a difference points at the storage kind rather than at the data.
std::vector<ReadCase> ReadCases() {
  std::vector<ReadCase> cases;
  const auto rows8 = PaddedRows({{1, 0, 5}, {2, 3, 4}});  // bottom row first
  // Two pixels a byte, high half first: 0x10 0x50 gives indexes 1, 0, 5 and 0x23 0x40 gives 2, 3,
  // 4. The last low half lies past the width of 3 and must be ignored.
  const auto rows4 = PaddedRows({{0x10, 0x50}, {0x23, 0x40}});
  const auto rows24 = PaddedRows({{255, 255, 255, 0, 0, 0, 10, 20, 30}, {0, 0, 255, 0, 255, 0, 255, 0, 0}});
  // One bit a pixel, highest bit first: 0x60 is 011, the bottom row K M M, and 0xA0 is 101, the
  // top row M K M. Entry 1 is M instead of white, so a reader that assumes black and white instead
  // of using the table fails.
  cases.push_back({"Indexed1", [] {
                     BmpLayout s = Layout(3, 2, 1, PaddedRows({{0x60}, {0xA0}}));
                     s.palette = {{0, 0, 0}, {10, 20, 30}};
                     return s;
                   }(), 3, 2, {M, K, M, K, M, M}});
  cases.push_back({"Indexed4", Layout(3, 2, 4, rows4), 3, 2, kSixColours});
  cases.push_back({"Indexed8", Layout(3, 2, 8, rows8), 3, 2, kSixColours});
  cases.push_back({"Os2CoreHeaderWidensThreeByteColours", WithHeader(Layout(3, 2, 4, rows4), 12), 3, 2,
                   kSixColours});
  cases.push_back({"Os2CoreHeader24", WithHeader(Layout(3, 2, 24, rows24), 12), 3, 2, kSixColours});
  // A negative height marks rows stored from the top, so the same index rows are given in the
  // opposite order and the result must still be 2 high.
  cases.push_back({"TopDownRows", Layout(3, -2, 8, PaddedRows({{2, 3, 4}, {1, 0, 5}})), 3, 2,
                   kSixColours});
  // With only 5 colours in the table, the bottom right pixel still has index 5. It must come out
  // black, not as bytes taken from beyond the table.
  cases.push_back({"ColourCountBelowDepthLeavesOthersBlack", [&] {
                     BmpLayout s = Layout(3, 2, 8, rows8);
                     s.colorsUsed = 5;
                     s.palette = Palette(5);
                     return s;
                   }(), 3, 2, {R, G, B, W, K, K}});
  // Four bits reach 16 colours but the table has 20. The four surplus entries must neither be
  // stored past the reader's table nor shift the start of the pixels.
  cases.push_back({"ColourCountAboveDepthReadsOnlyTheIndexable", [&] {
                     BmpLayout s = Layout(3, 2, 4, rows4);
                     s.colorsUsed = 20;
                     s.palette = Palette(20);
                     return s;
                   }(), 3, 2, kSixColours});
  cases.push_back({"PixelDataAfterAGap", [&] {
                     BmpLayout s = Layout(3, 2, 8, rows8);
                     // File header, info header and 256 four-byte colours end at 1078, and 37 more
                     // bytes put the pixels at 1115. The reader has to follow the stored offset
                     // instead of computing where the pixels ought to begin.
                     s.dataOffset = 14 + 40 + 256 * 4 + 37;
                     return s;
                   }(), 3, 2, kSixColours});
  cases.push_back({"Rgb24", Layout(3, 2, 24, rows24), 3, 2, kSixColours});
  cases.push_back({"Rgb24LastRowWithoutPadding", [&] {
                     BmpLayout s = Layout(3, 2, 24, rows24);
                     // Each row is 9 colour bytes and 3 of padding, so the 24 bytes become 21. All
                     // the colours are still there and the file must be accepted.
                     s.pixels.resize(s.pixels.size() - 3);
                     return s;
                   }(), 3, 2, kSixColours});
  cases.push_back({"Header124Rgb24", WithHeader(Layout(3, 2, 24, rows24), 124), 3, 2, kSixColours});
  // 16 bits without masks: 5 bits each, x-r-g-b; 5-bit values repeat their
  // high bits below them (red 3 is 24, green 24 is 198, blue 28 is 231).
  cases.push_back({"Rgb16Default555", Layout(3, 2, 16, PaddedRows({Le16({0x7FFF, 0, 0x0F1C}),
                                                                 Le16({0x7C00, 0x03E0, 0x001F})})),
                   3, 2, {R, G, B, W, K, Bgrx{231, 198, 24, 0}}});
  // The last pixel of the bottom row tells 5-6-5 from 5-5-5. 0x0C1F holds red 1, green 32 and blue
  // 31, which widen to 8, 130 and 255; read as 5-5-5 it would give red 24 and green 0.
  const auto rows565 = PaddedRows({Le16({0xFFFF, 0, 0x0C1F}), Le16({0xF800, 0x07E0, 0x001F})});
  const std::vector<Bgrx> expected565 = {R, G, B, W, K, Bgrx{255, 130, 8, 0}};
  cases.push_back({"BitFields16As565", WithMasks(Layout(3, 2, 16, rows565), {0xF800, 0x07E0, 0x001F}),
                   3, 2, expected565});
  cases.push_back({"AlphaBitFields16", WithMasks(Layout(3, 2, 16, rows565), {0xF800, 0x07E0, 0x001F, 0},
                                                 6),
                   3, 2, expected565});
  // From this header size on, the masks are fields of the header itself, not a block after it.
  // Counting them twice would move the start of the pixels.
  cases.push_back({"Header56MasksInside",
                   WithHeader(WithMasks(Layout(3, 2, 16, rows565), {0xF800, 0x07E0, 0x001F, 0}), 56), 3,
                   2, expected565});
  cases.push_back({"Header108MasksInside",
                   WithHeader(WithMasks(Layout(3, 2, 16, rows565), {0xF800, 0x07E0, 0x001F, 0}), 108),
                   3, 2, expected565});
  // 32 bits without masks or with the standard ones: the fourth byte stays as stored.
  const auto rows32 = PaddedRows({{255, 255, 255, 0x80, 0, 0, 0, 0xFF, 10, 20, 30, 1},
                                  {0, 0, 255, 0, 0, 255, 0, 7, 255, 0, 0, 0x33}});
  // The fourth bytes differ from pixel to pixel, so a reader that clears them, fills them with one
  // value or takes them from a neighbour is caught.
  const std::vector<Bgrx> expected32 = {Bgrx{0, 0, 255, 0}, Bgrx{0, 255, 0, 7}, Bgrx{255, 0, 0, 0x33},
                                        Bgrx{255, 255, 255, 0x80}, Bgrx{0, 0, 0, 0xFF},
                                        Bgrx{10, 20, 30, 1}};
  cases.push_back({"Rgb32KeepsFourthByte", Layout(3, 2, 32, rows32), 3, 2, expected32});
  // No mask covers the fourth byte here, yet it must be kept, just as in the file without masks.
  cases.push_back({"BitFields32StandardKeepsFourthByte",
                   WithMasks(Layout(3, 2, 32, rows32), {0xFF0000, 0x00FF00, 0x0000FF}), 3, 2,
                   expected32});
  // Red in the low byte: the colours swap and the fourth byte is dropped.
  cases.push_back({"BitFields32RedLow",
                   WithMasks(Layout(3, 2, 32, rows32), {0x0000FF, 0x00FF00, 0xFF0000}), 3, 2,
                   {B, G, R, W, K, Bgrx{30, 20, 10, 0}}});
  // Channels wider than 8 bits lose their low bits: red 0x3FF becomes 0xFF, green 0x200 becomes
  // 0x80 and blue 0x0FF becomes 0x3F. Taking the low eight bits instead would give green 0 and
  // blue 0xFF.
  cases.push_back({"BitFields32TenBitsTakesTheHighBits",
                   WithMasks(Layout(1, 1, 32, Le32({(0x3FFu << 20) | (0x200u << 10) | 0x0FF})),
                             {0x3FF00000, 0x000FFC00, 0x000003FF}),
                   1, 1, {Bgrx{0x3F, 0x80, 0xFF, 0}}});
  // All 16 bits of the pixel are set, so only the empty green mask can make green 0. It is a valid
  // mask, and looking for its lowest set bit must not go wrong.
  cases.push_back({"ZeroMaskGivesZeroChannel",
                   WithMasks(Layout(1, 1, 16, PaddedRows({Le16({0xFFFF})})), {0xF800, 0, 0x001F}), 1,
                   1, {Bgrx{255, 0, 255, 0}}});
  // Run-length data, 4 x 3: runs, an absolute run with its pad byte, a run
  // clipped at the edge, a jump; pixels left out stay black.
  cases.push_back({"Rle8", [] {
                     // A count followed by an index is a run. After a 0 byte, 0 ends the row, 1
                     // ends the picture, 2 is followed by a step right and up, and 3 or more
                     // announces that many literal indexes, padded to an even number of bytes. The
                     // bottom run of 3 leaves the fourth pixel black.
                     BmpLayout s = Layout(4, 3, 8, {3, 2, 0, 0,                   // bottom: R R R
                                                0, 3, 1, 4, 5, 0, 2, 3, 0, 0,  // W B M G|G clipped
                                                0, 2, 2, 0, 1, 4, 0, 1});       // jump to x 2: B
                     s.compression = 1;
                     return s;
                   }(), 4, 3, {K, K, B, K, W, B, M, G, R, R, R, K}});
  cases.push_back({"Rle4", [] {
                     // A run alternates the two halves of its byte, so 5, 0x23 gives 2 3 2 3 2.
                     // The three literal pixels fill two bytes, 0x14 0x50, which is already even,
                     // so no pad byte follows. The run of 4 starts at column 3 and only its first
                     // two pixels fit.
                     BmpLayout s = Layout(5, 2, 4, {5, 0x23, 0, 0,               // R G R G R
                                                0, 3, 0x14, 0x50, 4, 0x01,  // W B M, K W|K W clipped
                                                0, 1});
                     s.compression = 2;
                     return s;
                   }(), 5, 2, {W, B, M, K, W, R, G, R, G, R}});
  cases.push_back({"Rle8JumpPastTheTopEnds", [] {
                     // After the bottom row the step goes 5 rows up in a picture of 2. That ends
                     // the picture without an error, and the top row stays black.
                     BmpLayout s = Layout(2, 2, 8, {2, 1, 0, 2, 0, 5});
                     s.compression = 1;
                     return s;
                   }(), 2, 2, {K, K, W, W}});
  cases.push_back({"Rle8WithoutEndMarkerAfterLastPixel", [] {
                     // The data stops right after the last pixel of the top row without the 0, 1
                     // marker. This is accepted because every row is filled, whereas
                     // Rle8EndsOneRowEarly below stops with a row still missing and is refused.
                     BmpLayout s = Layout(2, 2, 8, {2, 1, 0, 0, 2, 4});
                     s.compression = 1;
                     return s;
                   }(), 2, 2, {B, B, W, W}});
  return cases;
}

class BmpReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BmpReadTest, GivesTheStoredPixels) {
  const ReadCase& c = GetParam();
  testing::TempFolder folder;
  const std::string path = folder / "picture.bmp";
  testing::WriteBytes(path, BuildBmp(c.layout));
  WorkBitmap bitmap;
  ReadBmpFile(path, bitmap);
  // The sizes are asserted, not merely expected, because the loops below use the expected size to
  // step through the bitmap's rows.
  ASSERT_EQ(bitmap.Width(), c.width);
  ASSERT_EQ(bitmap.Height(), c.height);
  ASSERT_EQ(bitmap.Format(), PixelFormat::Device32);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const std::uint8_t* p = bitmap.ScanLine(y) + x * 4;
      EXPECT_EQ((Bgrx{p[0], p[1], p[2], p[3]}), c.expected[std::size_t(y * c.width + x)])
          << "pixel " << x << ", " << y;
    }
  }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(HeaderKindsAndDepths, BmpReadTest, ::testing::ValuesIn(ReadCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// Rows of 90 KB, stored either way up, the last stored row without its
// padding: the file is read a few rows at a time, and every row still lands
// in its place.
TEST(BmpRead, WideRowsReadInSeveralPiecesKeepTheirPlaces) {
  constexpr int kWidth = 29999;  // 89997 bytes a row, padded to 90000
  constexpr int kHeight = 7;
  // Wraps at 256 on purpose of the cast. One column changes the value by 21 and one row by 31, and
  // the offsets of the seven rows, 0 to 186, all differ, so a row in the wrong place is wrong at
  // every pixel.
  auto sample = [](int x, int y, int c) { return std::uint8_t((x * 3 + c) * 7 + y * 31); };
  testing::TempFolder folder;
  for (const bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    std::vector<std::vector<std::uint8_t>> stored;
    for (int s = 0; s < kHeight; ++s) {
      // Here s is the position in the file and y the row in the picture. Bottom-up, the first
      // stored row is picture row 6.
      const int y = topDown ? s : kHeight - 1 - s;
      std::vector<std::uint8_t> row;
      for (int x = 0; x < kWidth; ++x) {
        for (int c = 0; c < 3; ++c) row.push_back(sample(x, y, c));
      }
      stored.push_back(row);
    }
    std::vector<std::uint8_t> bytes = BuildBmp(Layout(kWidth, topDown ? -kHeight : kHeight, 24,
                                                      PaddedRows(stored)));
    // Drops the 3 padding bytes of the last stored row, 90000 - 89997, so the final piece read is
    // shorter than its rows would suggest.
    bytes.resize(bytes.size() - 3);
    testing::WriteBytes(folder / "wide.bmp", bytes);
    WorkBitmap bitmap;
    ReadBmpFile(folder / "wide.bmp", bitmap);
    ASSERT_EQ(bitmap.Height(), kHeight);
    // Counted and checked once, since a misplaced row would otherwise print thousands of failures
    // out of 209993 pixels.
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint8_t* p = bitmap.ScanLine(y) + x * 4;
        wrong += p[0] != sample(x, y, 0) || p[1] != sample(x, y, 1) || p[2] != sample(x, y, 2);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// A width of 0 is no damage: the read succeeds, and the height of 5 is kept although there are no
// pixels.
TEST(BmpRead, ZeroSidedFileIsAnEmptyPicture) {
  testing::TempFolder folder;
  testing::WriteBytes(folder / "empty.bmp", BuildBmp(Layout(0, 5, 24, {})));
  WorkBitmap bitmap;
  ReadBmpFile(folder / "empty.bmp", bitmap);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_EQ(bitmap.Height(), 5);
}

TEST(BmpRead, RunLengthFileWithoutColumnsTouchesNoRow) {
  // Found by fuzzing: a run-length file 0 pixels wide and 2 high, whose rows
  // have no storage to clear. It reads as an empty picture or is refused.
  const std::vector<std::uint8_t> bytes = {
      0x42, 0x4d, 0x56, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46, 0x00,
      0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
      0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x14, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00,
      0x28, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
      0x01, 0x00, 0x08, 0x00, 0x01, 0xff, 0xff, 0xff, 0xf9, 0x00, 0x00, 0x00,
      0x01, 0x00, 0x00, 0x01,
  };
  testing::TempFolder folder;
  testing::WriteBytes(folder / "narrow.bmp", bytes);
  WorkBitmap bitmap;
  // Both outcomes pass, but an exception of another type is not caught here and fails the test.
  try {
    ReadBmpFile(folder / "narrow.bmp", bitmap);
    EXPECT_TRUE(bitmap.IsEmpty());
  } catch (const ImageError& error) {
    EXPECT_FALSE(std::string(error.what()).empty());
  }
}

// Damage done to a valid 3 x 2 8-bit file (or one of another kind).
struct DamageCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> Valid8() { return BuildBmp(Layout(3, 2, 8, PaddedRows({{1, 0, 5}, {2, 3, 4}}))); }

// Overwrites bytes in place and never grows the file, so at plus the length of the patch must stay
// within it. The argument is a copy, which lets all cases start from the same valid file.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t at,
                                  std::vector<std::uint8_t> with) {
  std::copy(with.begin(), with.end(), bytes.begin() + std::ptrdiff_t(at));
  return bytes;
}

// Meant for a size below the present one; a larger size would append zeros.
std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// The 4 x 2 size matters to the cases that use it: a run of 3 leaves a row unfinished, and a run
// of 4 fills exactly one of the two rows.
std::vector<std::uint8_t> Rle8(std::vector<std::uint8_t> data) {
  BmpLayout s = Layout(4, 2, 8, std::move(data));
  s.compression = 1;
  return BuildBmp(s);
}

std::vector<DamageCase> DamageCases() {
  // Offsets in a file with a 40-byte header: 10 data offset, 14 header size,
  // 18 width, 22 height, 26 planes, 28 depth, 30 compression, 34 image size.
  const auto valid = Valid8();
  BmpLayout bitFields = WithMasks(Layout(2, 2, 16, PaddedRows({Le16({1, 2}), Le16({3, 4})})),
                                {0xF800, 0x07E0, 0x001F});
  BmpLayout tooSmallImage = bitFields;
  // Two rows of two 16-bit pixels take 8 bytes, so a stated image size of 4 contradicts the
  // dimensions.
  tooSmallImage.imageSize = 4;
  BmpLayout paletteCut = Layout(3, 2, 8, PaddedRows({{1, 0, 5}, {2, 3, 4}}));
  paletteCut.palette = Palette(6);  // 256 entries expected, 6 present
  // Some values sit on an edge. Width 0xFFFFFFFF is -1 as a signed number, and height 0x80000000
  // has no positive 32-bit counterpart, so it can't simply be negated. RowsMissing leaves 3 of 8
  // pixel bytes, unlike the accepted files that lack only padding. MasksCutOff keeps 6 of the 12
  // mask bytes, and 0xF0F0 is refused because its set bits form two groups.
  return {
      {"EmptyFile", {}},
      {"ShorterThanTheFileHeader", Truncated(valid, 10)},
      {"NoSignature", Patched(valid, 0, {'B', 'A'})},
      {"HeaderEndsEarly", Truncated(valid, 30)},
      {"HeaderSizeBetweenOs2AndInfo", Patched(valid, 14, Le32({20}))},
      {"HeaderSizeLargerThanTheFile", Patched(valid, 14, Le32({100000}))},
      {"ZeroPlanes", Patched(valid, 26, Le16({0}))},
      {"TwoPlanes", Patched(valid, 26, Le16({2}))},
      {"DepthTwo", Patched(valid, 28, Le16({2}))},
      {"DepthZero", Patched(valid, 28, Le16({0}))},
      {"EmbeddedJpegCompression", Patched(valid, 30, Le32({4}))},
      {"Rle4OnAnEightBitFile", Patched(valid, 30, Le32({2}))},
      {"BitFieldsOnAnEightBitFile", Patched(valid, 30, Le32({3}))},
      {"NegativeWidth", Patched(valid, 18, Le32({0xFFFFFFFF}))},
      {"MostNegativeHeight", Patched(valid, 22, Le32({0x80000000}))},
      {"WidthBeyondTheData", Patched(valid, 18, Le32({1000}))},
      {"LargestClaimedRaster",
       Patched(Patched(Patched(valid, 18, Le32({0x7FFFFFFF})), 22, Le32({0x7FFFFFFF})), 28, Le16({32}))},
      {"RowsMissing", Truncated(valid, valid.size() - 5)},
      {"DataOffsetPastTheEnd", Patched(valid, 10, Le32({100000}))},
      {"DataOffsetInsideTheHeader", Patched(valid, 10, Le32({20}))},
      {"ColourTablePastTheEnd", BuildBmp(paletteCut)},
      {"BitFieldImageSizeTooSmall", BuildBmp(tooSmallImage)},
      {"MaskWithAGap", BuildBmp(WithMasks(bitFields, {0xF0F0, 0x07E0, 0x001F}))},
      {"MaskBeyondSixteenBits", BuildBmp(WithMasks(bitFields, {0x1F0000, 0x07E0, 0x001F}))},
      {"MasksCutOff", Truncated(BuildBmp(bitFields), 14 + 40 + 6)},
      {"Rle8DataEndsInARow", Rle8({3, 2})},
      {"Rle8AbsoluteRunPastTheData", Rle8({0, 5, 1, 2})},
      {"Rle8JumpCutOff", Rle8({0, 2, 1})},
      {"Rle8EndsOneRowEarly", Rle8({4, 1, 0, 0})},
  };
}

class BmpDamageTest : public ::testing::TestWithParam<DamageCase> {};

// Every kind of damage gives the same message. The bitmap must be empty even when the damage is
// found late, as with missing rows, when storage may already have been set up.
TEST_P(BmpDamageTest, IsRefusedAndLeavesTheBitmapEmpty) {
  testing::TempFolder folder;
  const std::string path = folder / "damaged.bmp";
  testing::WriteBytes(path, GetParam().bytes);
  WorkBitmap bitmap;
  try {
    ReadBmpFile(path, bitmap);
    FAIL() << "read without an error";
  } catch (const ImageError& error) {
    EXPECT_STREQ(error.what(), "Bitmap image is not valid");
  }
  EXPECT_TRUE(bitmap.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(DamagedFiles, BmpDamageTest, ::testing::ValuesIn(DamageCases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(BmpRead, MissingFileNamesTheFile) {
  testing::TempFolder folder;
  WorkBitmap bitmap;
  try {
    ReadBmpFile(folder / "gone.bmp", bitmap);
    FAIL() << "read without an error";
  } catch (const ImageError& error) {
    // Only the beginning is compared, so the text after the path is free. The slash binds before
    // the plus, so the path is joined first and then appended to the message.
    EXPECT_TRUE(std::string(error.what()).starts_with("Cannot open file \"" + folder / "gone.bmp"));
  }
}

// ---- writing ----

std::vector<std::uint8_t> HeadersFor(std::uint32_t width, std::uint32_t height, std::uint16_t bits,
                                     std::uint32_t imageSize) {
  // The 54 bytes expected before the pixels: 14 of file header, then the 40-byte info header. A
  // positive height means bottom-up rows, imageSize counts the padding, and the closing 16 zero
  // bytes cover resolution and colour counts.
  std::vector<std::uint8_t> bytes = {'B', 'M'};
  testing::PutLe(bytes, 54 + imageSize, 4);
  testing::PutLe(bytes, 0, 4);
  testing::PutLe(bytes, 54, 4);
  testing::PutLe(bytes, 40, 4);
  testing::PutLe(bytes, width, 4);
  testing::PutLe(bytes, height, 4);
  testing::PutLe(bytes, 1, 2);
  testing::PutLe(bytes, bits, 2);
  testing::PutLe(bytes, 0, 4);
  testing::PutLe(bytes, imageSize, 4);
  testing::PutLe(bytes, 0, 16);
  return bytes;
}

TEST(BmpWrite, OnePixelIs58Bytes) {
  testing::TempFolder folder;
  // Both formats give 54 + 4 bytes: a 24-bit pixel is padded from 3 to 4, and a 32-bit pixel fills
  // 4 by itself.
  for (const PixelFormat format : {PixelFormat::Bgr24, PixelFormat::Device32}) {
    WorkBitmap bitmap;
    bitmap.Reset(1, 1, format, InitialPixels::White);
    bitmap.ScanLine(0)[0] = 1;
    bitmap.ScanLine(0)[1] = 2;
    bitmap.ScanLine(0)[2] = 3;
    if (format == PixelFormat::Device32) bitmap.ScanLine(0)[3] = 0x7F;  // written as held
    SaveBitmapFile(bitmap, folder / "one.bmp");
    std::vector<std::uint8_t> expected =
        HeadersFor(1, 1, format == PixelFormat::Bgr24 ? 24 : 32, 4);
    expected.insert(expected.end(), {1, 2, 3, std::uint8_t(format == PixelFormat::Bgr24 ? 0 : 0x7F)});
    EXPECT_EQ(testing::ReadBytes(folder / "one.bmp"), expected);
  }
}

TEST(BmpWrite, RowsGoBottomUpPaddedWithZeros) {
  testing::TempFolder folder;
  WorkBitmap bitmap = testing::GreyPicture(3, 2, {1, 2, 3, 4, 5, 6});
  SaveBitmapFile(bitmap, folder / "rows.bmp");
  // Three pixels take 9 bytes, padded to 12, and two rows make the image size of 24.
  std::vector<std::uint8_t> expected = HeadersFor(3, 2, 24, 24);
  expected.insert(expected.end(), {4, 4, 4, 5, 5, 5, 6, 6, 6, 0, 0, 0,  // bottom row first
                                   1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0});
  EXPECT_EQ(testing::ReadBytes(folder / "rows.bmp"), expected);
}

TEST(BmpWrite, WhatIsWrittenReadsBackAlike) {
  testing::TempFolder folder;
  // The fixed seed gives the same picture in each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (const PixelFormat format : {PixelFormat::Bgr24, PixelFormat::Device32}) {
    // The odd width leaves a 24-bit row of 111 bytes, which needs one byte of padding.
    const WorkBitmap written = testing::RandomPicture(37, 11, format, random);
    SaveBitmapFile(written, folder / "back.bmp");
    WorkBitmap read;
    ReadBmpFile(folder / "back.bmp", read);
    ASSERT_EQ(read.Width(), 37);
    ASSERT_EQ(read.Height(), 11);
    for (int y = 0; y < 11; ++y) {
      for (int x = 0; x < 37; ++x) {
        // The reader gives four bytes a pixel for both formats, so the two sides step differently.
        // The fourth byte is compared only where the written picture had one.
        const int bytes = format == PixelFormat::Bgr24 ? 3 : 4;
        for (int i = 0; i < bytes; ++i) {
          ASSERT_EQ(read.ScanLine(y)[x * 4 + i], written.ScanLine(y)[x * bytes + i]);
        }
      }
    }
  }
}

TEST(BmpWrite, ReplacesAnEarlierResult) {
  testing::TempFolder folder;
  // The old file is longer than the new one, so writing over its start without cutting the rest
  // would leave 1000 bytes instead of 58.
  testing::WriteBytes(folder / "old.bmp", std::vector<std::uint8_t>(1000, 0xAB));
  SaveBitmapFile(testing::GreyPicture(1, 1, {9}), folder / "old.bmp");
  EXPECT_EQ(testing::ReadBytes(folder / "old.bmp").size(), 58u);
}

TEST(BmpWrite, UnwritablePlaceRaisesAndLeavesNothing) {
  testing::TempFolder folder;
  EXPECT_THROW(SaveBitmapFile(testing::GreyPicture(1, 1, {9}), folder / "no folder/x.bmp"),
               ImageError);
  // Neither the absent subfolder nor a partly written file may appear.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
}  // namespace crovanta
