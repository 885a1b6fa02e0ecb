// How a HEIF or AVIF file reaches the bitmap: the primary picture as it is
// meant to be seen (turned, mirrored, cropped), 10-bit samples at 8 bits,
// transparency over white, and damaged or oversized files refused. The files
// are kept in heif/ (made by heif/make_heif_fixtures.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "imaging/batch/batch_run.h"
#include "imaging/bitmap_fixtures.h"
#include "imaging/codec_fixtures.h"
#include "imaging/colour_profiles.h"
#include "imaging/formats/heif_file.h"
#include "imaging/formats/heif_fixture_files.h"
#include "imaging/formats/image_files.h"
#include "imaging/formats/read_budget.h"
#include "imaging/image_error.h"

namespace crovanta::testing {
namespace {

WorkBitmap ReadHeifBytes(const TempFolder& folder, const std::vector<std::uint8_t>& bytes) {
  const std::string path = folder / "source.heic";
  WriteBytes(path, bytes);
  WorkBitmap picture;
  ReadHeifFile(path, picture);
  return picture;
}

// Blue, green, red as the bitmap holds them.
using Bgr = std::vector<int>;
const Bgr kRed = {30, 30, 220}, kGreen = {40, 200, 30}, kBlue = {210, 50, 40}, kYellow = {40, 220, 230};
const Bgr kWhite = {255, 255, 255};

::testing::AssertionResult Near(const WorkBitmap& picture, int x, int y, const Bgr& expected,
                                int tolerance = 10) {
  const std::vector<int> actual = Colour(picture, x, y);
  for (int c = 0; c < 3; ++c) {
    if (std::abs(actual[c] - expected[c]) > tolerance) {
      return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual[0] << ", "
                                           << actual[1] << ", " << actual[2];
    }
  }
  return ::testing::AssertionSuccess();
}

struct Shown {
  const char* file;
  int width, height;
  Bgr topLeft, topRight, bottomLeft, bottomRight;
};

TEST(HeifReader, PictureIsShownTurnedMirroredAndCroppedAsTheFileSays) {
  TempFolder folder;
  const std::vector<Shown> cases = {
      {"quadrants.heic", 64, 48, kRed, kGreen, kBlue, kYellow},
      // Stored as above, to be shown a quarter turn clockwise (irot).
      {"quadrants-turned.heic", 48, 64, kBlue, kRed, kYellow, kGreen},
      // Stored as above, to be shown mirrored left to right (imir), in AV1.
      {"quadrants-mirrored.avif", 64, 48, kGreen, kRed, kYellow, kBlue},
      // Coded at a size the codec pads, the picture cropped back (clap) or
      // wrapped in a grid of one tile.
      {"odd-size-cropped.heic", 33, 17, kBlue, kBlue, kBlue, kBlue},
      {"odd-size-grid.heic", 33, 17, kBlue, kBlue, kBlue, kBlue},
      // Two pictures; the second is the primary one.
      {"second-is-primary.heic", 16, 16, kBlue, kBlue, kBlue, kBlue},
  };
  for (const Shown& c : cases) {
    SCOPED_TRACE(c.file);
    const WorkBitmap picture = ReadHeifBytes(folder, HeifFixtureBytes(c.file));
    ASSERT_EQ(picture.Width(), c.width);
    ASSERT_EQ(picture.Height(), c.height);
    EXPECT_TRUE(IsDeviceRasterWithZeroFourthBytes(picture));
    // Away from the quadrants' edges, where the codec blurs them.
    const int right = c.width - 3, bottom = c.height - 3;
    EXPECT_TRUE(Near(picture, 2, 2, c.topLeft));
    EXPECT_TRUE(Near(picture, right, 2, c.topRight));
    EXPECT_TRUE(Near(picture, 2, bottom, c.bottomLeft));
    EXPECT_TRUE(Near(picture, right, bottom, c.bottomRight));
  }
}

TEST(HeifReader, TenBitSamplesAreRoundedAndClearPixelsShowWhite) {
  TempFolder folder;
  const WorkBitmap picture = ReadHeifBytes(folder, HeifFixtureBytes("ten-bit-half-clear.heic"));
  ASSERT_EQ(picture.Width(), 32);
  // Red 800, green 400, blue 100 of 1023.
  EXPECT_TRUE(Near(picture, 28, 8, {25, 100, 199}, 6));
  EXPECT_TRUE(Near(picture, 3, 8, kWhite, 2));
  EXPECT_TRUE(IsDeviceRasterWithZeroFourthBytes(picture));
}

TEST(HeifReader, NewKindsGiveJpegResultsByTheirNames) {
  for (const char* name : {"a.heic", "b.HEIF", "c.hif", "d.avif"}) {
    const EntryPlan plan = PlanEntry(std::string("photos/") + name);
    ASSERT_NE(plan.kind, nullptr) << name;
    EXPECT_EQ(plan.format, ResultFormat::Jpeg) << name;
  }
  EXPECT_EQ(*PlanEntry("photos/IMG_0001.HEIC").outputName, "photos/new files/IMG_0001.jpg");
}

TEST(HeifReader, DisplayP3ColoursAreConvertedToSrgb) {
  TempFolder folder;
  // Both files hold red 200, green 60, blue 50 in Display P3: one by an ICC
  // profile, one by the primaries of its nclx box.
  std::uint8_t expected[3] = {50, 60, 200};
  LcmsToSrgb(ProfileBytes(DisplayP3()), expected, 1, 3);
  const Bgr srgb = {expected[0], expected[1], expected[2]};
  ASSERT_GT(std::abs(srgb[2] - 200), 15);  // far enough from the stored colour to tell
  for (const char* file : {"display-p3-icc.heic", "display-p3-nclx.avif"}) {
    SCOPED_TRACE(file);
    const WorkBitmap picture = ReadHeifBytes(folder, HeifFixtureBytes(file));
    EXPECT_TRUE(Near(picture, 8, 8, srgb, 5));
  }
}

// The file with the 'ispe' box of its picture claiming the given size.
std::vector<std::uint8_t> ClaimingSize(std::vector<std::uint8_t> file, std::uint32_t width,
                                       std::uint32_t height) {
  const char kIspe[] = "ispe";
  const auto at = std::search(file.begin(), file.end(), kIspe, kIspe + 4);
  EXPECT_NE(at, file.end());
  // After the name: version and flags (4 bytes), then width and height, big-endian.
  auto out = at + 8;
  for (const std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) *out++ = std::uint8_t(value >> shift);
  }
  return file;
}

TEST(HeifReader, ClaimsPastTheBudgetAreRefusedBeforeDecoding) {
  TempFolder folder;
  const ReadBudgetForTests budget(std::int64_t{256} << 20);
  for (const auto& [width, height] : {std::pair{65535u, 65535u}, std::pair{30000u, 8000u}}) {
    SCOPED_TRACE(width);
    try {
      ReadHeifBytes(folder, ClaimingSize(HeifFixtureBytes("quadrants.heic"), width, height));
      ADD_FAILURE() << "read a picture past the budget";
    } catch (const ImageError& error) {
      EXPECT_FALSE(std::string(error.what()).empty());
    }
  }
  EXPECT_LT(budget.PeakHeld(), std::int64_t{1} << 20);
}

TEST(HeifReader, DamagedFilesAreRefusedWithTheLibrarysReason) {
  TempFolder folder;
  const std::vector<std::uint8_t> whole = HeifFixtureBytes("quadrants.heic");
  const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * 2 / 3));
  std::vector<std::uint8_t> scrambled = whole;
  for (std::size_t i = scrambled.size() / 2; i < scrambled.size(); i += 2) scrambled[i] ^= 0xA5;
  for (const auto& bytes : {cut, scrambled, std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(40, 'x')}) {
    try {
      ReadHeifBytes(folder, bytes);
      ADD_FAILURE() << "read a damaged file of " << bytes.size() << " bytes";
    } catch (const ImageError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("HEIF image is not valid: ", 0), 0u) << error.what();
    }
  }
}

}  // namespace
}  // namespace crovanta::testing
