// crovanta-batch --auto-orient: a JPEG picture stored sideways or mirrored
// with an Exif orientation comes out upright, its edges cut as seen upright;
// without the option, or without a sound tag, nothing changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch_command.h"
#include "common/temp_folder.h"
#include "imaging/exif_block.h"
#include "imaging/formats/bmp_file.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/fit/orient_picture.h"

namespace crovanta {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The upright picture: 3 x 2 blocks of 16 x 16 pixels, each of one colour, so
// that JPEG keeps the colours whatever way the picture is stored.
constexpr int kBlock = 16;
constexpr std::uint8_t kColours[2][3][3] = {{{20, 40, 200}, {200, 30, 30}, {30, 190, 40}},
                                             {{230, 220, 30}, {40, 40, 40}, {200, 60, 210}}};

WorkBitmap UprightPicture() {
  WorkBitmap picture;
  picture.Reset(3 * kBlock, 2 * kBlock, PixelFormat::Bgr24, InitialPixels::White);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const std::uint8_t* colour = kColours[y / kBlock][x / kBlock];
      for (int c = 0; c < 3; ++c) picture.ScanLine(y)[x * 3 + c] = colour[c];
    }
  }
  return picture;
}

// The orientation that undoes each: turning right undoes turning left.
// Names built by appending: GCC 12 sees overlaps that are not there in
// "literal" + std::string.
std::string Joined(std::initializer_list<std::string> parts) {
  std::string joined;
  for (const std::string& part : parts) joined.append(part);
  return joined;
}

std::string Numbered(int orientation, const char* extension) {
  return Joined({"o", std::to_string(orientation), extension});
}

ExifOrientation Inverse(int orientation) {
  if (orientation == 6) return ExifOrientation::TurnedLeft;
  if (orientation == 8) return ExifOrientation::TurnedRight;
  return ExifOrientation(orientation);
}

class AutoOrientTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> arguments) {
    std::istringstream in;
    std::ostringstream out;
    err.str("");
    return RunBatchCommand(arguments, in, out, err, false);
  }

  // The upright picture as a camera stores it under the orientation, as a JPEG
  // file with that Exif orientation (or with the given segment instead).
  std::string Stored(const std::string& name, int orientation, const Bytes* segment = nullptr) {
    SaveJpegFile(OrientPicture(UprightPicture(), Inverse(orientation)), folder / "plain.jpg");
    const Bytes plain = testing::ReadBytes(folder / "plain.jpg");
    testing::WriteBytes(folder / name,
                        testing::WithSegment(plain, segment ? *segment : testing::ExifSegment(std::uint16_t(orientation))));
    return folder / name;
  }

  WorkBitmap Result(const std::string& name) {
    WorkBitmap result;
    ReadBmpFile(folder / Joined({"new files/", name}), result);
    return result;
  }

  testing::TempFolder folder;
  std::ostringstream err;
};

TEST_F(AutoOrientTest, EveryOrientationGivesTheSameUprightCut) {
  std::vector<std::string> arguments = {"--auto-orient", "--top", "16", "--right", "16", "--format", "bmp"};
  for (int orientation = 1; orientation <= 8; ++orientation) {
    arguments.push_back(Stored(Numbered(orientation, ".jpg"), orientation));
  }
  ASSERT_EQ(Run(arguments), 0) << err.str();
  const WorkBitmap first = Result("o1.bmp");
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const WorkBitmap result = Result(Numbered(orientation, ".bmp"));
    // The bottom row of blocks without the right one, upright.
    ASSERT_EQ(result.Width(), 2 * kBlock);
    ASSERT_EQ(result.Height(), kBlock);
    for (int block = 0; block < 2; ++block) {
      const std::uint8_t* centre = result.ScanLine(kBlock / 2) + (block * kBlock + kBlock / 2) * result.BytesPerPixel();
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], kColours[1][block][c], 6) << "block " << block;
    }
    // Every pixel as the upright file's, but for the decoder's rounding.
    for (int y = 0; y < kBlock; ++y) {
      for (int i = 0; i < 2 * kBlock * result.BytesPerPixel(); ++i) {
        ASSERT_NEAR(result.ScanLine(y)[i], first.ScanLine(y)[i], 3) << "row " << y << ", byte " << i;
      }
    }
  }
}

TEST_F(AutoOrientTest, WithoutTheOptionPicturesStayAsStored) {
  const std::string sideways = Stored("sideways.jpg", 6);
  ASSERT_EQ(Run({"--top", "16", "--format", "bmp", sideways}), 0) << err.str();
  const WorkBitmap result = Result("sideways.bmp");
  EXPECT_EQ(result.Width(), 2 * kBlock);  // stored 32 x 48, less 16 rows
  EXPECT_EQ(result.Height(), 2 * kBlock);
}

TEST_F(AutoOrientTest, TheResultCarriesNoExif) {
  ASSERT_EQ(Run({"--auto-orient", Stored("sideways.jpg", 6)}), 0) << err.str();
  const Bytes result = testing::ReadBytes(folder / "new files/sideways.jpg");
  const std::string text(result.begin(), result.end());
  EXPECT_EQ(text.find("Exif"), std::string::npos);
  EXPECT_EQ(text.find("\xFF\xE1"), std::string::npos);
}

// A damaged or missing tag reads the picture as stored, silently: the same
// bytes as a run without the option.
TEST_F(AutoOrientTest, DamagedOrMissingTagChangesNothing) {
  Bytes damaged = testing::ExifSegment(6);
  damaged[damaged.size() - 7] = 9;  // the value: 9 is no orientation
  Bytes truncated = testing::ExifSegment(6);
  truncated[3] = std::uint8_t(truncated[3] - 10);  // the IFD ends outside the block
  const Bytes xmpOnly = {0xFF, 0xE1, 0x00, 0x06, 'h', 't', 't', 'p'};
  const std::vector<std::string> files = {Stored("damaged.jpg", 6, &damaged), Stored("cut.jpg", 6, &truncated),
                                          Stored("other.jpg", 6, &xmpOnly)};
  for (const bool autoOrient : {false, true}) {
    std::vector<std::string> arguments = {"--top", "16", "--width", "20"};
    if (autoOrient) arguments.push_back("--auto-orient");
    arguments.insert(arguments.end(), files.begin(), files.end());
    ASSERT_EQ(Run(arguments), 0);
    EXPECT_EQ(err.str(), "");
    for (const char* name : {"damaged.jpg", "cut.jpg", "other.jpg"}) {
      const std::string result = folder / Joined({"new files/", name});
      const std::string kept = folder / Joined({"kept-", name});
      if (!autoOrient) {
        std::filesystem::rename(result, kept);
      } else {
        EXPECT_EQ(testing::ReadBytes(result), testing::ReadBytes(kept)) << name;
      }
    }
  }
}

}  // namespace
}  // namespace crovanta
