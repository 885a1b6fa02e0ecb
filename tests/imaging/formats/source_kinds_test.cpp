// Every spelling of a supported extension reaches its reader through
// LoadImageFile, with a real file of each kind.
#include <gtest/gtest.h>
#include <png.h>

#include <jpeglib.h>

#include "common/recording_notifier.h"
#include "common/temp_folder.h"
#include "imaging/codec_fixtures.h"
#include "imaging/formats/image_files.h"

namespace crovanta::testing {
namespace {

// The fixtures differ in width, 3 for PNG, 5 for JPEG and 7 for GIF, so the width of a loaded
// picture tells which of them was decoded.
TEST(SourceKinds, ExtensionsOfAnyCaseReachTheirReaders) {
  TempFolder folder;
  PngFixture png;
  png.width = 3, png.height = 2, png.colorType = PNG_COLOR_TYPE_RGB;
  png.samples.assign(3 * 2 * 3, 9);
  JpegFixture jpeg;
  jpeg.width = 5, jpeg.height = 4, jpeg.storedColourSpace = JCS_YCbCr;
  jpeg.samples.assign(5 * 4 * 3, 128);
  GifFixture gif;
  gif.screenWidth = 7, gif.screenHeight = 6;
  gif.globalColours = {{1, 2, 3}, {4, 5, 6}};
  for (const char* name : {"A.PNG", "b.Png"}) WritePngFixture(folder / name, png);
  // photo.JPEG and photo.jpeg get the same bytes, so the expected widths still hold on a file
  // system that ignores case and keeps both names as one file.
  for (const char* name : {"photo.JPEG", "photo.jpeg", "c.Jpg"}) {
    WriteBytes(folder / name, EncodeJpegFixture(jpeg));
  }
  WriteGifFixture(folder / "d.Gif", gif);
  const std::vector<std::pair<std::string, int>> cases = {
      {"A.PNG", 3}, {"b.Png", 3}, {"photo.JPEG", 5}, {"photo.jpeg", 5}, {"c.Jpg", 5}, {"d.Gif", 7}};
  for (const auto& [name, width] : cases) {
    SCOPED_TRACE(name);
    // Notifier and bitmap are new for each name, so no message or width left by one file can
    // decide the next check.
    RecordingNotifier notifier;
    WorkBitmap picture;
    EXPECT_TRUE(LoadImageFile(folder / name, picture, notifier));
    EXPECT_EQ(picture.Width(), width);
    EXPECT_TRUE(notifier.messages.empty());
  }
}

}  // namespace
}  // namespace crovanta::testing
