// How a GIF's first frame reaches the bitmap: screen size, offsets, clipping,
// transparency, colour tables, and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "imaging/bitmap_fixtures.h"
#include "imaging/codec_fixtures.h"
#include "imaging/formats/gif_file.h"
#include "imaging/image_error.h"

namespace crovanta::testing {
namespace {

// Integer channels, to compare directly with what Colour returns for a pixel.
const std::vector<int> kWhite = {255, 255, 255};
// Blue, green, red as the bitmap holds them.
const std::vector<int> kRed = {0, 0, 255};
const std::vector<int> kGreen = {0, 255, 0};
const std::vector<int> kBlue = {255, 0, 0};

// Every pixel gets the same index, so a frame is a plain rectangle whose place can be checked by
// its edges alone.
GifFrameFixture Frame(int left, int top, int width, int height, std::uint8_t index) {
  GifFrameFixture frame;
  frame.left = left, frame.top = top, frame.width = width, frame.height = height;
  frame.indices.assign(std::size_t(width) * height, index);
  return frame;
}

GifFixture Screen(int width, int height, std::vector<GifFrameFixture> frames) {
  GifFixture gif;
  gif.screenWidth = width;
  gif.screenHeight = height;
  // Colours are given here as red, green, blue, so indexes 0, 1 and 2 come out as kRed, kGreen and
  // kBlue.
  gif.globalColours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  gif.frames = std::move(frames);
  return gif;
}

// Each call overwrites the same source.gif, and the folder belongs to the test.
WorkBitmap ReadFixture(const TempFolder& folder, const GifFixture& gif) {
  const std::string path = folder / "source.gif";
  WriteGifFixture(path, gif);
  WorkBitmap picture;
  ReadGifFile(path, picture);
  return picture;
}

// Whether every pixel is the colour inside [left, right) x [top, bottom) and white outside.
::testing::AssertionResult RectangleOnWhite(const WorkBitmap& picture, int left, int top,
                                            int right, int bottom, const std::vector<int>& colour) {
  // Right and bottom are exclusive, so an empty rectangle asks for an all-white picture. A picture
  // without pixels would pass as well, which is why the size needs a check of its own.
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const bool inside = x >= left && x < right && y >= top && y < bottom;
      if (Colour(picture, x, y) != (inside ? colour : kWhite)) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(GifReader, DrawsTheFirstFrameAtItsOffsetsOnAWhiteScreen) {
  TempFolder folder;
  const WorkBitmap picture = ReadFixture(folder, Screen(100, 80, {Frame(10, 20, 50, 40, 1)}));
  ASSERT_EQ(picture.Width(), 100);
  ASSERT_EQ(picture.Height(), 80);
  // The edges are offset plus size: 10 + 50 and 20 + 40.
  EXPECT_TRUE(RectangleOnWhite(picture, 10, 20, 60, 60, kGreen));
  EXPECT_TRUE(IsDeviceRasterWithZeroFourthBytes(picture));
}

TEST(GifReader, AnimatedFileYieldsItsFirstFrameOnly) {
  TempFolder folder;
  // The second frame would paint the whole screen blue and the third a green square, so drawing
  // either one breaks the check.
  const WorkBitmap picture = ReadFixture(
      folder, Screen(30, 20, {Frame(0, 0, 10, 10, 0), Frame(0, 0, 30, 20, 2), Frame(5, 5, 5, 5, 1)}));
  EXPECT_TRUE(RectangleOnWhite(picture, 0, 0, 10, 10, kRed));
}

TEST(GifReader, FrameReachingPastTheScreenIsClipped) {
  TempFolder folder;
  const WorkBitmap picture = ReadFixture(folder, Screen(100, 80, {Frame(90, 70, 30, 30, 2)}));
  ASSERT_EQ(picture.Width(), 100);
  ASSERT_EQ(picture.Height(), 80);
  // The frame would reach to 120 x 100; only its first 10 columns and 10 rows lie on the screen.
  EXPECT_TRUE(RectangleOnWhite(picture, 90, 70, 100, 80, kBlue));
}

TEST(GifReader, FileWithoutFramesIsWhiteAtTheScreenSize) {
  TempFolder folder;
  const WorkBitmap picture = ReadFixture(folder, Screen(7, 3, {}));
  ASSERT_EQ(picture.Width(), 7);
  ASSERT_EQ(picture.Height(), 3);
  EXPECT_TRUE(RectangleOnWhite(picture, 0, 0, 0, 0, kWhite));
}

TEST(GifReader, ZeroScreenTakesTheFirstFramesExtent) {
  TempFolder folder;
  const WorkBitmap picture = ReadFixture(folder, Screen(0, 0, {Frame(2, 1, 4, 3, 0)}));
  // The extent includes the offset, 2 + 4 by 1 + 3, so the first two columns and the top row stay
  // white.
  ASSERT_EQ(picture.Width(), 6);
  ASSERT_EQ(picture.Height(), 4);
  EXPECT_TRUE(RectangleOnWhite(picture, 2, 1, 6, 4, kRed));
}

TEST(GifReader, TransparentIndexLocalTableAndInterlacedRows) {
  TempFolder folder;
  // An interlaced 3 x 11 frame whose row y holds index y % 3 in a local table;
  // index 1 is transparent.
  GifFrameFixture frame = Frame(0, 0, 3, 11, 0);
  // Interlaced rows are stored as 0, 8, then 4, then 2, 6, 10, then the odd ones. Eleven rows use
  // all four passes, and taking the rows in stored order would put row 8, with index 2, where the
  // transparent row 1 belongs.
  frame.interlaced = true;
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 3; ++x) frame.indices[std::size_t(y) * 3 + x] = std::uint8_t(y % 3);
  }
  frame.localColours = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  frame.transparentIndex = 1;
  const WorkBitmap picture = ReadFixture(folder, Screen(3, 11, {frame}));
  for (int y = 0; y < 11; ++y) {
    // Table entries appear with their channels reversed, and the transparent rows show the white
    // screen instead of {4, 5, 6}. One column is enough, as each row has a single colour.
    const std::vector<std::vector<int>> expected = {{3, 2, 1}, kWhite, {9, 8, 7}};
    EXPECT_EQ(Colour(picture, 2, y), expected[y % 3]) << "row " << y;
  }
}

TEST(GifReader, DamagedFilesRaiseAClearErrorAndLeaveTheBitmapEmpty) {
  TempFolder folder;
  const std::string path = folder / "source.gif";
  GifFrameFixture noisy = Frame(0, 0, 64, 64, 0);
  // The index changes from pixel to pixel, which keeps the compressed data long enough for the cut
  // at half the file to fall inside the frame.
  for (std::size_t i = 0; i < noisy.indices.size(); ++i) noisy.indices[i] = std::uint8_t(i * 7 % 3);
  WriteGifFixture(path, Screen(64, 64, {noisy}));
  const std::vector<std::uint8_t> valid = ReadBytes(path);
  // The signature and screen fields take 13 bytes. The second case has that length but the wrong
  // signature, and the third stops one byte short.
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases = {
      {"empty file", {}},
      {"not a GIF", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"screen only, cut short", {valid.begin(), valid.begin() + 12}},
      {"cut in the middle of the frame", {valid.begin(), valid.begin() + long(valid.size() / 2)}},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    WriteBytes(path, bytes);
    WorkBitmap picture;
    try {
      ReadGifFile(path, picture);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const ImageError& error) {
      // Searching only at position 0 makes this a prefix test, so the message may go on with
      // details.
      EXPECT_EQ(std::string(error.what()).rfind("GIF image is not valid", 0), 0u) << error.what();
    }
    EXPECT_TRUE(picture.IsEmpty());
  }
}

}  // namespace
}  // namespace crovanta::testing
