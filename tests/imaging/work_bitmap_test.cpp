/*
 * Checks the raster class WorkBitmap and the block copy BitBlt on small pictures whose expected
 * bytes can be worked out by hand. Operations that work in place are compared with the same result
 * made by copying, and the address of the first row before and after shows that the storage was
 * kept. Refused sizes and rectangles must throw ImageError and leave the bitmap as it was. Random
 * pictures use fixed seeds, so a failure can be repeated.
 */
#include "imaging/work_bitmap.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "imaging/bitmap_fixtures.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

TEST(WorkBitmap, FreshBitmapSizedByWidthThenHeightIsWhiteDeviceFormat) {
  WorkBitmap bitmap;
  EXPECT_TRUE(bitmap.IsEmpty());
  bitmap.SetWidth(3);
  // A width alone gives no pixels; the bitmap counts as empty until both sides are set.
  EXPECT_TRUE(bitmap.IsEmpty());
  bitmap.SetHeight(2);
  ASSERT_EQ(bitmap.Format(), PixelFormat::Device32);
  for (int y = 0; y < 2; ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(row[x * 4 + 0], 255);
      EXPECT_EQ(row[x * 4 + 1], 255);
      EXPECT_EQ(row[x * 4 + 2], 255);
      // White covers the three colour bytes only, and the fourth stays 0.
      EXPECT_EQ(row[x * 4 + 3], 0);
    }
  }
}

TEST(WorkBitmap, FormatConversionKeepsColoursAndAddsAZeroFourthByte) {
  WorkBitmap bitmap;
  bitmap.Reset(2, 1, PixelFormat::Bgr24, InitialPixels::White);
  // Bytes 3 to 5 are the second pixel at three bytes a pixel. In the device format the same pixel
  // starts at byte 4.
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
  // The first bytes of the picture's pixels are 1 and 11 in its upper row, 21 and 31 in its lower.
  // Column 0 falls at x = -1 and the lower row at y = 3, both outside, which leaves the 11.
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
  // At four bytes a pixel this comes to 40,000,000,000 bytes, more than 32-bit arithmetic can
  // hold.
  EXPECT_THROW(bitmap.Reset(100000, 100000, PixelFormat::Device32, InitialPixels::White),
               ImageError);
  EXPECT_TRUE(bitmap.IsEmpty());
}

TEST(WorkBitmap, ResizingKeepsThePixelsThatFitAndAddsWhiteOnes) {
  WorkBitmap bitmap = testing::GreyPicture(2, 2, {1, 2, 3, 4}, PixelFormat::Device32);
  bitmap.SetWidth(3);
  bitmap.SetHeight(3);
  // The third value of each row is the new white column, and the last three values are the new
  // row.
  EXPECT_EQ(testing::GreyValues(bitmap), (std::vector<int>{1, 2, 255, 3, 4, 255, 255, 255, 255}));
  bitmap.SetWidth(1);
  EXPECT_EQ(testing::GreyValues(bitmap), (std::vector<int>{1, 3, 255}));
  EXPECT_THROW(bitmap.SetHeight(-1), ImageError);
  EXPECT_EQ(bitmap.Height(), 3) << "a refused size leaves the raster as it was";
}

TEST(WorkBitmap, AssignCopiesEveryByteAndAMoveHandsOverTheRaster) {
  std::mt19937 random(3);
  WorkBitmap original = testing::RandomPicture(5, 3, PixelFormat::Device32, random);
  WorkBitmap copy;
  copy.Assign(original);
  EXPECT_TRUE(testing::SamePixels(copy, original));

  WorkBitmap target;
  target = std::move(copy);
  EXPECT_TRUE(testing::SamePixels(target, original));
  // Reading the moved-from bitmap is intended: it must be empty and not merely in some valid
  // state.
  EXPECT_TRUE(copy.IsEmpty());
}

TEST(WorkBitmap, BlockCopyClipsAndConvertsBetweenFormats) {
  WorkBitmap source = testing::GreyPicture(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  WorkBitmap target;
  target.Reset(3, 2, PixelFormat::Device32, InitialPixels::White);
  // Marks the unused fourth byte of a pixel outside the block, to show that the copy does not
  // rewrite whole rows.
  target.ScanLine(0)[3] = 99;
  // The 2 x 2 block at (1, 1) of source lands at (2, 1): one pixel fits.
  BitBlt(target, 2, 1, 2, 2, source.View(), 1, 1);
  // The source's pixel (1, 1) has the value 5 and lands in the last of the six target pixels. The
  // rest of the block would fall beyond the right and lower edges.
  EXPECT_EQ(testing::GreyValues(target), (std::vector<int>{255, 255, 255, 255, 255, 5}));
  EXPECT_EQ(target.ScanLine(1)[2 * 4 + 3], 0) << "a 24-bit pixel arrives with a fourth byte of 0";
  EXPECT_EQ(target.ScanLine(0)[3], 99) << "pixels outside the block keep their bytes";
}

TEST(WorkBitmap, RowsAreOneStrideApartWithZeroPadding) {
  WorkBitmap bitmap;
  bitmap.Reset(5, 3, PixelFormat::Bgr24, InitialPixels::Undefined);
  // Five pixels take 15 bytes, and the row is rounded up to a multiple of 4. Byte 15 is the only
  // padding and must be 0 even when the pixels start undefined.
  EXPECT_EQ(bitmap.RowStride(), 16);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(bitmap.ScanLine(y), bitmap.ScanLine(0) + y * bitmap.RowStride());
    EXPECT_EQ(bitmap.ScanLine(y)[15], 0);
  }
  const ConstPixelView inner = bitmap.View().Sub(2, 1, 2, 2);
  // Row 1 of the part is row 2 of the bitmap, and two columns of three bytes put its start at byte
  // 6.
  EXPECT_EQ(inner.Row(1), bitmap.ScanLine(2) + 6);
}

// A random 24-bit picture whose storage can hold it in the device format.
WorkBitmap RoomyBgrPicture(int width, int height, std::mt19937& random) {
  WorkBitmap picture;
  picture.Reset(width, height, PixelFormat::Bgr24, InitialPixels::Undefined,
                StorageRoom::ForDeviceFormat);
  // Drawing fills the raster made above and so keeps its extra room, which the growing test
  // asserts before it relies on it.
  picture.Draw(0, 0, testing::RandomPicture(width, height, PixelFormat::Bgr24, random));
  return picture;
}

// Looks at the bytes between the last pixel and the end of each row. Device rows have no such
// bytes, because four bytes a pixel already fill the stride.
bool PaddingIsZero(const WorkBitmap& bitmap) {
  const std::ptrdiff_t pixelBytes = std::ptrdiff_t{bitmap.Width()} * bitmap.BytesPerPixel();
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (std::ptrdiff_t i = pixelBytes; i < bitmap.RowStride(); ++i) {
      if (bitmap.ScanLine(y)[i] != 0) return false;
    }
  }
  return true;
}

// Every width from 1 to 9 meets each amount of 24-bit row padding, and rows
// whose old and new places overlap as well as rows that lie apart.
TEST(WorkBitmap, GrowingToTheDeviceFormatInPlaceMatchesTheCopy) {
  std::mt19937 random(5);
  for (int width = 1; width <= 9; ++width) {
    for (int height : {1, 2, 5}) {
      WorkBitmap inPlace = RoomyBgrPicture(width, height, random);
      WorkBitmap copied;
      copied.Reset(width, height, PixelFormat::Device32, InitialPixels::Undefined);
      // The reference must be drawn while inPlace still holds its 24-bit rows. At width 4, rows
      // grow from 12 to 16 bytes: row 1 moves from byte 12 to 16 and overlaps its old place, while
      // row 4 moves from 48 to 64 and does not.
      copied.Draw(0, 0, inPlace);
      ASSERT_TRUE(inPlace.HasRoomFor(PixelFormat::Device32));
      const std::uint8_t* storage = inPlace.ScanLine(0);
      inPlace.SetFormat(PixelFormat::Device32);
      EXPECT_EQ(inPlace.ScanLine(0), storage) << width << " x " << height;
      EXPECT_EQ(inPlace.RowStride(), copied.RowStride()) << width << " x " << height;
      EXPECT_TRUE(testing::SamePixels(inPlace, copied)) << width << " x " << height;
    }
  }
  // Storage of 24-bit rows only is never written past: that takes a new raster.
  EXPECT_FALSE(testing::RandomPicture(5, 2, PixelFormat::Bgr24, random)
                   .HasRoomFor(PixelFormat::Device32));
}

TEST(WorkBitmap, CuttingInPlaceMatchesTheBlockCopy) {
  struct Rectangle {
    int left, top, width, height;
  };
  const std::vector<Rectangle> rectangles = {
      {0, 0, 7, 5}, {0, 0, 7, 2}, {0, 0, 3, 5}, {2, 0, 5, 5}, {1, 1, 5, 3},
      {6, 4, 1, 1}, {0, 2, 7, 3}, {3, 1, 2, 4}, {1, 0, 6, 1}};
  std::mt19937 random(7);
  for (PixelFormat format : {PixelFormat::Bgr24, PixelFormat::Device32}) {
    for (const Rectangle& r : rectangles) {
      const std::string label = std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                                std::to_string(r.width) + " x " + std::to_string(r.height) +
                                (format == PixelFormat::Bgr24 ? " 24-bit" : " device");
      WorkBitmap inPlace = testing::RandomPicture(7, 5, format, random);
      WorkBitmap copied;
      copied.Reset(r.width, r.height, format, InitialPixels::Undefined);
      // Taken before the cut, which overwrites the pixels that this copy reads.
      BitBlt(copied, 0, 0, r.width, r.height, inPlace.View(), r.left, r.top);
      const std::uint8_t* storage = inPlace.ScanLine(0);
      inPlace.CutInPlace(r.left, r.top, r.width, r.height);
      EXPECT_EQ(inPlace.ScanLine(0), storage) << label;
      EXPECT_EQ(inPlace.RowStride(), copied.RowStride()) << label;
      EXPECT_TRUE(testing::SamePixels(inPlace, copied)) << label;
      // A narrower row puts its padding where pixels used to be. Three 24-bit pixels take 9 of 12
      // bytes, so the last three must be cleared.
      EXPECT_TRUE(PaddingIsZero(inPlace)) << label;
    }
  }
}

TEST(WorkBitmap, CuttingInPlaceRefusesARectangleReachingOutside) {
  std::mt19937 random(9);
  const WorkBitmap original = testing::RandomPicture(4, 3, PixelFormat::Device32, random);
  const std::vector<std::vector<int>> outside = {
      {-1, 0, 2, 2}, {0, -1, 2, 2}, {3, 0, 2, 1}, {0, 2, 1, 2}, {0, 0, -1, 1},
      {1, 0, 2147483647, 1}};
  // The last rectangle starts at 1 with the largest int as its width, so a check that simply added
  // the two as int would overflow. The others reach past one edge each or have a negative width.
  for (const std::vector<int>& r : outside) {
    WorkBitmap bitmap;
    // Each case starts from a fresh copy, so damage done by one refused cut cannot show up in the
    // next.
    bitmap.Assign(original);
    EXPECT_THROW(bitmap.CutInPlace(r[0], r[1], r[2], r[3]), ImageError) << r[0] << "," << r[1];
    EXPECT_TRUE(testing::SamePixels(bitmap, original)) << "a refused cut changes nothing";
  }
}

}  // namespace
}  // namespace crovanta
