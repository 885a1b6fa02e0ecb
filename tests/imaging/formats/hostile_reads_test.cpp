// Files that claim more than they hold, or ask for more work than any real
// picture needs, are refused with a clear text before they cost anything.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "imaging/hostile_files.h"
#include "imaging/image_error.h"
#include "imaging/formats/image_files.h"
#include "common/recording_notifier.h"
#include "common/temp_folder.h"

namespace crovanta::testing {
namespace {

// The error of reading the file, or "read W x H" when it was read.
std::string OutcomeOfReading(const std::string& path) {
  RecordingNotifier notifier;
  WorkBitmap picture;
  try {
    LoadImageFile(path, picture, notifier);
  } catch (const ImageError& error) {
    EXPECT_TRUE(picture.IsEmpty());
    return error.what();
  }
  return "read " + std::to_string(picture.Width()) + " x " + std::to_string(picture.Height());
}

TEST(HostileReads, ClaimsBeyondTheDataOrTheBudgetAreRefused) {
  TempFolder folder;
  PngBomb cutShort{16384, 16384, 6, 8, true};
  cutShort.truncated = true;
  PngBomb deep{12000, 12000, 6, 16, false};  // 1.07 GiB of 16-bit samples
  deep.truncated = true;
  const std::vector<std::tuple<std::string, std::vector<std::uint8_t>, std::string>> cases = {
      // Picture and coefficient buffers together pass the budget, however
      // little the scans hold.
      {"largest.jpg", ProgressiveJpegScanFlood(16384, 16384, 2, false),
       "Not enough memory for a picture of 16384 x 16384 pixels"},
      // Empty scans over every block: 3 + 149 passes of the brightness blocks
      // are within 64 passes of the picture's blocks, 3 + 199 are not.
      {"within.jpg", ProgressiveJpegScanFlood(256, 256, 150, true), "read 256 x 256"},
      {"flood.jpg", ProgressiveJpegScanFlood(256, 256, 200, true),
       "JPEG image is not valid: it has too many scans for its size"},
      {"no-data.gif", GifFrameWithoutData(16384, 16384),
       "GIF image is not valid: the file is too short for its picture"},
      {"cut-short.png", PngDeflateBomb(cutShort),
       "PNG image is not valid: the file is too short for its picture"},
      {"deep.png", PngDeflateBomb(deep), "PNG image is too large: more than 1 GiB of pixel data"},
  };
  for (const auto& [name, bytes, expected] : cases) {
    SCOPED_TRACE(name);
    WriteBytes(folder / name, bytes);
    EXPECT_EQ(OutcomeOfReading(folder / name), expected);
  }
}

TEST(HostileReads, CompressedDataAtDeflatesHighestRatioStillReads) {
  TempFolder folder;
  // About 1000 to 1, the most a real encoder reaches: not "too short".
  const std::string path = folder / "zeros.png";
  WriteBytes(path, PngDeflateBomb(PngBomb{1024, 1024, 6, 16, true}));
  EXPECT_EQ(OutcomeOfReading(path), "read 1024 x 1024");
}

}  // namespace
}  // namespace crovanta::testing
