#include "imaging/scaling/resample_bilinear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "imaging/scaling/bilinear_row.h"
#include "imaging/bitmap_fixtures.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

using testing::GreyPicture;
using testing::GreyValues;
using testing::RandomPicture;
using testing::SamePixels;

// The scaler written as plainly as its definition: two MulDiv calls and twelve
// multiplications per pixel, reading the source through a view.
WorkBitmap ReferenceResample(const ConstPixelView& source, int width, int height) {
  WorkBitmap destination;
  destination.Reset(width, height, PixelFormat::Bgr24, InitialPixels::White);
  const int bpp = BytesPerPixel(source.format);
  const auto xStep = std::uint32_t(MulDiv(source.width - 1, 65536, width));
  const auto yStep = std::uint32_t(MulDiv(source.height - 1, 65536, height));
  std::uint32_t ys = 0;
  for (int y = 0; y < height; ++y, ys += yStep) {
    const int iy = int(ys >> 16);
    const auto fy = std::int32_t(ys & 65535);
    const std::uint8_t* upper = source.Row(iy);
    const std::uint8_t* lower = source.Row(iy < source.height - 1 ? iy + 1 : iy);
    const std::int32_t wy0 = 65536 - fy;
    const std::int32_t wy1 = fy + 1;
    std::uint32_t xs = 0;
    for (int x = 0; x < width; ++x, xs += xStep) {
      const int ix = int(xs >> 16);
      const auto fx = std::int32_t(xs & 65535);
      const int right = ix < source.width - 1 ? ix + 1 : ix;
      const auto w01 = std::uint32_t(MulDiv(fx, wy0, 65536));
      const std::uint32_t w00 = std::uint32_t(wy0) - w01;
      const auto w11 = std::uint32_t(MulDiv(fx, wy1, 65536));
      const std::uint32_t w10 = std::uint32_t(wy1) - w11;
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t value =
            (upper[ix * bpp + c] * w00 + upper[right * bpp + c] * w01 +
             lower[ix * bpp + c] * w10 + lower[right * bpp + c] * w11) >> 16;
        destination.ScanLine(y)[x * 3 + c] = std::uint8_t(value);
      }
    }
  }
  return destination;
}

WorkBitmap Resampled(WorkBitmap& source, int width, int height) {
  WorkBitmap destination;
  destination.SetWidth(width);
  destination.SetHeight(height);
  ResampleBilinear(source, destination);
  return destination;
}

TEST(MulDiv, RoundsHalvesUpAndReportsOverflowAsMinusOne) {
  const std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>> cases = {
      {1, 1, 2, 1},           // a half goes up
      {1, 1, 3, 0},           // a third goes down
      {2, 1, 3, 1},
      {639, 65536, 1920, 21811},
      {65535, 65536, 65536, 65535},
      {0, 65536, 7, 0},
      {65536, 65536, 1, -1},  // 2^32 does not fit
      {65536, 32768, 1, -1},  // 2^31 neither
      {65536, 32767, 1, 2147418112},
      {5, 5, 0, -1},
  };
  for (const auto& [a, b, c, expected] : cases) {
    EXPECT_EQ(MulDiv(a, b, c), expected) << a << " * " << b << " / " << c;
  }
}

struct ExampleCase {
  int sourceWidth, sourceHeight;
  std::vector<int> source;
  int width, height;
  std::vector<int> expected;
};

TEST(ResampleBilinear, GivesTheDefinedValues) {
  const std::vector<ExampleCase> cases = {
      {2, 2, {0, 255, 100, 100}, 4, 4,
       {0, 63, 127, 191, 25, 72, 120, 168, 50, 81, 113, 145, 75, 90, 106, 122}},
      {1, 2, {10, 250}, 1, 4, {10, 70, 130, 190}},
      {4, 2, {0, 100, 200, 255, 0, 100, 200, 255}, 2, 2, {0, 150, 0, 150}},
      {4, 2, {0, 100, 200, 255, 0, 100, 200, 255}, 2, 1, {0, 150}},
      // One destination column: the first source column, blended between rows.
      {2, 2, {40, 255, 80, 0}, 1, 3, {40, 53, 66}},
      // One source column is its own right neighbour; one source row its own lower row.
      {1, 1, {77}, 3, 2, {77, 77, 77, 77, 77, 77}},
      {3, 1, {0, 90, 180}, 5, 1, {0, 35, 72, 107, 144}},
  };
  for (const ExampleCase& example : cases) {
    for (PixelFormat format : {PixelFormat::Bgr24, PixelFormat::Device32}) {
      WorkBitmap source =
          GreyPicture(example.sourceWidth, example.sourceHeight, example.source, format);
      const WorkBitmap result = Resampled(source, example.width, example.height);
      EXPECT_EQ(result.Format(), PixelFormat::Bgr24);
      EXPECT_EQ(source.Format(), PixelFormat::Bgr24) << "the source is converted in place";
      EXPECT_EQ(GreyValues(result), example.expected)
          << example.sourceWidth << " x " << example.sourceHeight << " to " << example.width
          << " x " << example.height;
    }
  }
}

TEST(ResampleBilinear, SameSizeIsAnExactTwentyFourBitCopy) {
  std::mt19937 random(7);
  WorkBitmap source = RandomPicture(5, 3, PixelFormat::Device32, random);
  const WorkBitmap result = Resampled(source, 5, 3);
  EXPECT_TRUE(SamePixels(result, source));
  EXPECT_EQ(result.Format(), PixelFormat::Bgr24);
}

TEST(ResampleBilinear, KeepsAUniformColourAtEverySize) {
  WorkBitmap source;
  source.Reset(7, 5, PixelFormat::Bgr24, InitialPixels::White);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      source.ScanLine(y)[x * 3] = 12, source.ScanLine(y)[x * 3 + 1] = 200,
      source.ScanLine(y)[x * 3 + 2] = 255;
    }
  }
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{
           {1, 1}, {3, 2}, {7, 1}, {20, 13}, {1, 40}}) {
    const WorkBitmap result = Resampled(source, width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(testing::Colour(result, x, y), (std::vector<int>{12, 200, 255}))
            << width << " x " << height << " at " << x << ", " << y;
      }
    }
  }
}

// The fast loops against the plain definition, over random pictures, sizes,
// both source formats, cut-out views and bottom-up rows.
TEST(ResampleBilinear, MatchesThePlainDefinitionBitForBit) {
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> side(1, 70);
  for (int round = 0; round < 300; ++round) {
    const PixelFormat format = round % 2 ? PixelFormat::Device32 : PixelFormat::Bgr24;
    const WorkBitmap picture = RandomPicture(side(random) + 2, side(random) + 2, format, random);
    ConstPixelView source = picture.View().Sub(1, 1, picture.Width() - 2, picture.Height() - 2);
    if (round % 3 == 0) {  // the same rows read bottom-up
      source.firstRow = source.Row(source.height - 1);
      source.stride = -source.stride;
    }
    const int width = side(random), height = side(random);
    WorkBitmap destination;
    destination.Reset(width, height, PixelFormat::Device32, InitialPixels::White);
    ResampleBilinear(source, destination);
    const WorkBitmap expected = (width == source.width && height == source.height)
                                    ? WorkBitmap()
                                    : ReferenceResample(source, width, height);
    if (expected.IsEmpty()) continue;
    ASSERT_TRUE(SamePixels(destination, expected))
        << source.width << " x " << source.height << " to " << width << " x " << height;
  }
}

// The vector loop and the plain loop each against the plain definition, at the
// sizes where their edges lie, for both source formats. Each destination row is
// also made alone into a buffer of exactly its size, as the streaming path
// makes it, and no byte after the row may change.
TEST(ResampleBilinear, BothLoopsMatchThePlainDefinitionAtAwkwardSizes) {
  struct SizeCase {
    int sourceWidth, sourceHeight, width, height;
  };
  const std::vector<SizeCase> cases = {
      {1, 1, 13, 3},       // one source pixel
      {1, 9, 11, 4},       // one source column: its own right neighbour
      {29, 1, 17, 3},      // one source row: its own lower row
      {40, 7, 1, 5},       // one destination column
      {40, 7, 23, 1},      // one destination row
      {5, 4, 67, 9},       // enlarging: the last columns read the last pixel twice
      {641, 3, 1923, 2},   // enlarging three times, odd widths
      {6000, 3, 1920, 2},  // shrinking a photograph to the usual width
      {1999, 2, 37, 2},    // strong shrinking: many source lines per eight columns
      // Widths around the vector loop's eight-pixel steps and its last, exact store.
      {97, 5, 8, 3},
      {97, 5, 10, 3},
      {97, 5, 11, 3},
      {97, 5, 12, 3},
      {97, 5, 19, 3},
  };
  constexpr std::size_t kGuardBytes = 32;
  constexpr std::uint8_t kGuard = 0xA5;
  std::mt19937 random(99);
  for (const SizeCase& size : cases) {
    for (PixelFormat format : {PixelFormat::Bgr24, PixelFormat::Device32}) {
      const WorkBitmap source =
          RandomPicture(size.sourceWidth, size.sourceHeight, format, random);
      const WorkBitmap expected = ReferenceResample(source.View(), size.width, size.height);
      for (bool plainOnly : {false, true}) {
        std::optional<bilinear::ScopedPlainLoop> plainLoop;
        if (plainOnly) plainLoop.emplace();
        const std::string label =
            std::to_string(size.sourceWidth) + " x " + std::to_string(size.sourceHeight) +
            " to " + std::to_string(size.width) + " x " + std::to_string(size.height) +
            (format == PixelFormat::Bgr24 ? ", 24-bit" : ", device") +
            (bilinear::VectorLoopInUse() ? ", vector loop" : ", plain loop");

        WorkBitmap destination;
        destination.Reset(size.width, size.height, PixelFormat::Bgr24, InitialPixels::White);
        ResampleBilinear(source.View(), destination);
        EXPECT_TRUE(SamePixels(destination, expected)) << label;

        const BilinearRowScaler scaler(size.sourceWidth, size.sourceHeight, size.width,
                                       size.height, format);
        const auto rowBytes = std::size_t(size.width) * 3;
        std::vector<std::uint8_t> row(rowBytes + kGuardBytes);
        for (int y = 0; y < size.height; ++y) {
          std::fill(row.begin(), row.end(), kGuard);
          scaler.MakeRow(y, source.View().Row(scaler.UpperRow(y)),
                         source.View().Row(scaler.LowerRow(y)), row.data());
          const std::uint8_t* want = expected.ScanLine(y);
          ASSERT_TRUE(std::equal(want, want + rowBytes, row.begin())) << label << ", row " << y;
          ASSERT_TRUE(std::all_of(row.begin() + std::ptrdiff_t(rowBytes), row.end(),
                                  [](std::uint8_t b) { return b == kGuard; }))
              << label << ", row " << y << ": bytes after the row changed";
        }
      }
    }
  }
}

TEST(ResampleBilinear, LeavesTheRowPaddingZero) {
  WorkBitmap source = GreyPicture(2, 2, {1, 2, 3, 4});
  const WorkBitmap result = Resampled(source, 3, 2);  // 9 bytes a row, 3 of padding
  for (int y = 0; y < 2; ++y) {
    for (int i = 9; i < 12; ++i) EXPECT_EQ(result.ScanLine(y)[i], 0);
  }
}

TEST(ResampleBilinear, RefusesSizesItCannotScale) {
  WorkBitmap source = GreyPicture(2, 2, {1, 2, 3, 4});
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{0, 5}, {5, 0}, {0, 0}}) {
    WorkBitmap destination;
    destination.Reset(width, height, PixelFormat::Device32, InitialPixels::White);
    EXPECT_THROW(ResampleBilinear(source, destination), ImageError) << width << " x " << height;
    EXPECT_EQ(destination.Format(), PixelFormat::Device32) << "a refused scaling changes nothing";
  }
  WorkBitmap tooWide;
  tooWide.Reset(kMaxResampleDestinationSide + 1, 1, PixelFormat::Bgr24, InitialPixels::White);
  EXPECT_THROW(ResampleBilinear(source, tooWide), ImageError);

  WorkBitmap wideSource;
  wideSource.Reset(kMaxResampleSourceSide + 1, 1, PixelFormat::Bgr24, InitialPixels::White);
  WorkBitmap destination;
  destination.Reset(10, 1, PixelFormat::Bgr24, InitialPixels::White);
  try {
    ResampleBilinear(wideSource, destination);
    FAIL() << "a source wider than 65536 pixels was scaled";
  } catch (const ImageError& error) {
    EXPECT_NE(std::string(error.what()).find("65536"), std::string::npos) << error.what();
  }
}

TEST(ResampleBilinear, LargestSizesStayInsideTheSource) {
  // The extreme positions of the 16.16 range: the last column must still read
  // inside the source (the test runs under the address checks of a debug build too).
  WorkBitmap source = GreyPicture(kMaxResampleSourceSide, 1, {});
  WorkBitmap destination;
  destination.Reset(kMaxResampleDestinationSide, 1, PixelFormat::Bgr24, InitialPixels::White);
  ResampleBilinear(source, destination);
  EXPECT_EQ(destination.Width(), kMaxResampleDestinationSide);
}

}  // namespace
}  // namespace crovanta
