#include "imaging/work_bitmap.h"

#include <gtest/gtest.h>

#include "imaging/image_error.h"

namespace crovanta {
namespace {

TEST(WorkBitmap, FreshBitmapSizedByWidthThenHeightIsWhiteDeviceFormat) {
  WorkBitmap bitmap;
  EXPECT_TRUE(bitmap.IsEmpty());
  bitmap.SetWidth(3);
  EXPECT_TRUE(bitmap.IsEmpty());
  bitmap.SetHeight(2);
  ASSERT_EQ(bitmap.Format(), PixelFormat::Device32);
  for (int y = 0; y < 2; ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(row[x * 4 + 0], 255);
      EXPECT_EQ(row[x * 4 + 1], 255);
      EXPECT_EQ(row[x * 4 + 2], 255);
      EXPECT_EQ(row[x * 4 + 3], 0);
    }
  }
}

TEST(WorkBitmap, FormatConversionKeepsColoursAndAddsAZeroFourthByte) {
  WorkBitmap bitmap;
  bitmap.Reset(2, 1, PixelFormat::Bgr24, InitialPixels::White);
  bitmap.ScanLine(0)[3] = 10, bitmap.ScanLine(0)[4] = 20, bitmap.ScanLine(0)[5] = 30;
  bitmap.SetFormat(PixelFormat::Device32);
  const std::uint8_t* row = bitmap.ScanLine(0);
  EXPECT_EQ(row[4], 10);
  EXPECT_EQ(row[5], 20);
  EXPECT_EQ(row[6], 30);
  EXPECT_EQ(row[7], 0);
  bitmap.SetFormat(PixelFormat::Bgr24);
  EXPECT_EQ(bitmap.ScanLine(0)[5], 30);
}

TEST(WorkBitmap, DrawClipsAtEveryEdge) {
  WorkBitmap picture;
  picture.Reset(2, 2, PixelFormat::Device32, InitialPixels::White);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) picture.ScanLine(y)[x * 4] = std::uint8_t(10 * (y * 2 + x) + 1);
  WorkBitmap target;
  target.Reset(3, 3, PixelFormat::Bgr24, InitialPixels::White);
  target.Draw(-1, 2, picture);  // only the picture's pixel (1, 0) lands, at (0, 2)
  EXPECT_EQ(target.ScanLine(2)[0], 11);
  EXPECT_EQ(target.ScanLine(2)[3], 255);
  EXPECT_EQ(target.ScanLine(1)[0], 255);
}

TEST(WorkBitmap, TooLargeIsAnErrorNotACrash) {
  WorkBitmap bitmap;
  EXPECT_THROW(bitmap.Reset(WorkBitmap::kMaxSide + 1, 1, PixelFormat::Device32,
                            InitialPixels::White),
               ImageError);
  EXPECT_THROW(bitmap.Reset(100000, 100000, PixelFormat::Device32, InitialPixels::White),
               ImageError);
  EXPECT_TRUE(bitmap.IsEmpty());
}

}  // namespace
}  // namespace crovanta
