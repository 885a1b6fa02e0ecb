// The shared read budget as the readers meet it: every kind's picture is taken
// from it where its raster is made, a read waits for the room others hold, and
// a progressive JPEG's coefficients are held while its rows stream.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "common/recording_notifier.h"
#include "common/temp_folder.h"
#include "imaging/bmp_builder.h"
#include "imaging/codec_fixtures.h"
#include "imaging/fit/orient_picture.h"
#include "imaging/formats/file_kinds.h"
#include "imaging/formats/image_files.h"
#include "imaging/formats/read_budget.h"
#include "imaging/formats/row_source.h"
#include "imaging/image_error.h"
#include "imaging/webp_fixtures.h"
#ifdef CROVANTA_HEIC
#include "imaging/formats/heif_fixture_files.h"
#endif

namespace crovanta::testing {
namespace {

using std::chrono::milliseconds;

std::vector<std::uint8_t> RunLengthBmp(int width, int height) {
  BmpLayout layout;
  layout.width = width;
  layout.height = height;
  layout.bitCount = 8;
  layout.compression = 1;
  layout.palette = {{0, 0, 0}, {255, 255, 255}};
  layout.colorsUsed = 2;
  for (int y = 0; y < height; ++y) {
    for (int left = width; left > 0; left -= 255) {
      layout.pixels.insert(layout.pixels.end(), {std::uint8_t(std::min(left, 255)), 1});
    }
    layout.pixels.insert(layout.pixels.end(), {0, 0});
  }
  layout.pixels.insert(layout.pixels.end(), {0, 1});
  return BuildBmp(layout);
}

std::vector<std::uint8_t> UncompressedBmp(int width, int height) {
  BmpLayout layout;
  layout.width = width;
  layout.height = height;
  layout.pixels.assign(std::size_t((width * 3 + 3) / 4 * 4) * std::size_t(height), 0x40);
  return BuildBmp(layout);
}

JpegFixture Jpeg(int width, int height, bool progressive, int components = 3, int hSampling = 0,
                 int vSampling = 0) {
  JpegFixture jpeg;
  jpeg.width = width;
  jpeg.height = height;
  jpeg.components = components;
  jpeg.storedColourSpace = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_YCbCr;
  jpeg.progressive = progressive;
  jpeg.hSampling = hSampling;
  jpeg.vSampling = vSampling;
  jpeg.samples.assign(std::size_t(width) * std::size_t(height) * std::size_t(components), 0);
  for (std::size_t i = 0; i < jpeg.samples.size(); ++i) jpeg.samples[i] = std::uint8_t(i * 7 % 251);
  return jpeg;
}

void WriteRgbPng(const std::string& path, int width, int height, bool interlaced) {
  PngFixture png;
  png.width = width, png.height = height, png.colorType = PNG_COLOR_TYPE_RGB;
  png.interlaced = interlaced;
  png.samples.assign(std::size_t(width) * std::size_t(height) * 3, 77);
  WritePngFixture(path, png);
}

void WriteGif(const std::string& path, int width, int height, bool coversTheScreen) {
  GifFixture gif;
  gif.screenWidth = width, gif.screenHeight = height;
  gif.globalColours = {{1, 2, 3}, {4, 5, 6}};
  GifFrameFixture frame;
  frame.width = coversTheScreen ? width : width / 2;
  frame.height = coversTheScreen ? height : height / 2;
  frame.indices.assign(std::size_t(frame.width) * std::size_t(frame.height), 1);
  gif.frames = {frame};
  WriteGifFixture(path, gif);
}

// One file of each way each kind is read whole, by its extension; the kinds
// table must have none without a file here.
std::map<std::string, std::vector<std::string>> FilesOfEveryKind(const TempFolder& folder) {
  WriteBytes(folder / "plain.bmp", UncompressedBmp(90, 70));
  WriteBytes(folder / "run-length.bmp", RunLengthBmp(90, 70));
  WriteRgbPng(folder / "rows.png", 90, 70, false);
  WriteRgbPng(folder / "interlaced.png", 90, 70, true);
  WriteBytes(folder / "baseline.jpg", EncodeJpegFixture(Jpeg(90, 70, false)));
  WriteBytes(folder / "progressive.jpeg", EncodeJpegFixture(Jpeg(90, 70, true)));
  WriteBytes(folder / "grey.jpg", EncodeJpegFixture(Jpeg(90, 70, false, 1)));
  WriteGif(folder / "covering.gif", 90, 70, true);
  WriteGif(folder / "partial.gif", 90, 70, false);
  const BgraPicture webp = RandomBgra(90, 70, -1, 4);
  WriteBytes(folder / "lossless.webp", EncodeWebpLossless(webp));
  WriteBytes(folder / "lossy.webp", EncodeWebpLossy(webp));
  WriteBytes(folder / "animated.webp", EncodeWebpAnimation({webp, webp}, true));
  std::map<std::string, std::vector<std::string>> files{
      {".bmp", {"plain.bmp", "run-length.bmp"}},
      {".png", {"rows.png", "interlaced.png"}},
      {".jpg", {"baseline.jpg", "grey.jpg"}},
      {".jpeg", {"progressive.jpeg"}},
      {".gif", {"covering.gif", "partial.gif"}},
      {".webp", {"lossless.webp", "lossy.webp", "animated.webp"}}};
#ifdef CROVANTA_HEIC
  WriteBytes(folder / "grid.heic", HeifFixtureBytes("odd-size-grid.heic"));
  WriteBytes(folder / "turned.heic", HeifFixtureBytes("quadrants-turned.heic"));
  WriteBytes(folder / "mirrored.avif", HeifFixtureBytes("quadrants-mirrored.avif"));
  files[".heic"] = {"grid.heic", "turned.heic"};
  files[".avif"] = {"mirrored.avif"};
#endif
  return files;
}

// A reader that made its picture any other way would hold less than the picture.
TEST(ReadBudget, EveryKindsWholeReadTakesItsPictureWhereItIsMade) {
  TempFolder folder;
  const auto files = FilesOfEveryKind(folder);
  for (const FileKindEntry& kind : FileKinds()) {
    const std::string extension(kind.extensions.front());
    SCOPED_TRACE(extension);
    ASSERT_TRUE(files.count(extension) || files.count(std::string(kind.extensions.back())))
        << "a new kind needs its files in this table";
  }
  for (const auto& [extension, names] : files) {
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      RecordingNotifier notifier;
      const SharedReadBudget share;
      WorkBitmap picture;
      ASSERT_TRUE(LoadImageFile(folder / name, picture, notifier));
      ASSERT_FALSE(picture.IsEmpty());
      EXPECT_GE(share.Held(), std::int64_t(picture.StorageBytes()));
    }
  }
}

// Holds bytes of the budget on a thread of its own until told to let go.
class RoomHolder {
 public:
  explicit RoomHolder(std::int64_t bytes) {
    std::promise<void> holds;
    thread_ = std::thread([this, bytes, &holds] {
      SharedReadBudget share;
      share.Take(bytes);
      holds.set_value();
      release_.get_future().wait();
    });
    holds.get_future().wait();
  }
  void Release() {
    if (thread_.joinable()) {
      release_.set_value();
      thread_.join();
    }
  }
  ~RoomHolder() { Release(); }

 private:
  std::promise<void> release_;
  std::thread thread_;
};

std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ImageError& error) {
    return error.what();
  }
  return "no error";
}

// A read that does not fit beside the room another holds waits for it, and
// then goes through; alone, a read beyond the budget is refused at once.
void ExpectWaitsForRoom(const std::function<void()>& read, std::int64_t otherHolds) {
  RoomHolder other(otherHolds);
  auto waiting = std::async(std::launch::async, [&] {
    const SharedReadBudget share;
    read();
  });
  EXPECT_EQ(waiting.wait_for(milliseconds(300)), std::future_status::timeout);
  other.Release();
  EXPECT_NO_THROW(waiting.get());
}

TEST(ReadBudget, ARunLengthBmpWaitsForItsPicturesRoomOrIsRefused) {
  TempFolder folder;
  const std::string path = folder / "big.bmp";
  WriteBytes(path, RunLengthBmp(600, 400));
  const std::int64_t picture = DevicePictureBytes(600, 400);
  RecordingNotifier notifier;
  {
    const ReadBudgetForTests budget(picture * 3 / 2);
    ExpectWaitsForRoom([&] {
      WorkBitmap read;
      LoadImageFile(path, read, notifier);
    }, picture);
    EXPECT_LE(budget.PeakHeld(), picture * 3 / 2);
  }
  const ReadBudgetForTests tooSmall(picture - 1);
  const SharedReadBudget share;
  WorkBitmap read;
  EXPECT_EQ(ErrorOf([&] { LoadImageFile(path, read, notifier); }),
            "Not enough memory for a picture of 600 x 400 pixels");
  EXPECT_TRUE(read.IsEmpty());
}

// The coefficients of every component of every row of MCUs, as the library keeps them.
std::int64_t CoefficientBytes(int width, int height, int components, int hSampling, int vSampling) {
  const int mcuWidth = 8 * hSampling, mcuHeight = 8 * vSampling;
  const std::int64_t mcus = std::int64_t((width + mcuWidth - 1) / mcuWidth) *
                            ((height + mcuHeight - 1) / mcuHeight);
  const std::int64_t blocksPerMcu = hSampling * vSampling + (components - 1);
  return mcus * blocksPerMcu * 64 * 2;
}

// A progressive file keeps its coefficients while its rows stream: the room
// for them is held while the row source lives, so a second such read waits.
TEST(ReadBudget, AStreamedProgressiveJpegHoldsItsCoefficientsAndOthersWait) {
  TempFolder folder;
  const std::string path = folder / "progressive.jpg";
  WriteBytes(path, EncodeJpegFixture(Jpeg(640, 480, true, 3, 1, 1)));
  const std::int64_t coefficients = CoefficientBytes(640, 480, 3, 1, 1);
  // Room for one such read (its picture counted, as a whole read would need it), not for two.
  const std::int64_t room = DevicePictureBytes(640, 480) + coefficients * 5 / 4;
  const ReadBudgetForTests budget(room);
  auto readFirstRow = [&path] {
    const SharedReadBudget share;
    const std::unique_ptr<RowSource> rows = OpenJpegRowSource(path);
    std::vector<std::uint8_t> row(rows->RowBufferBytes());
    rows->ReadRow(row.data());
  };
  std::int64_t held = 0;
  std::future<void> second;
  bool secondWaited = false;
  std::thread first([&] {
    const SharedReadBudget share;
    const std::unique_ptr<RowSource> rows = OpenJpegRowSource(path);
    std::vector<std::uint8_t> row(rows->RowBufferBytes());
    rows->ReadRow(row.data());
    held = share.Held();
    second = std::async(std::launch::async, readFirstRow);
    secondWaited = second.wait_for(milliseconds(300)) == std::future_status::timeout;
  });
  first.join();
  EXPECT_TRUE(secondWaited);
  EXPECT_NO_THROW(second.get());
  EXPECT_GE(held, coefficients);
  EXPECT_LE(budget.PeakHeld(), room);
}

TEST(ReadBudget, AProgressiveJpegBeyondTheBudgetIsRefusedBeforeDecoding) {
  TempFolder folder;
  const std::string path = folder / "progressive.jpg";
  WriteBytes(path, EncodeJpegFixture(Jpeg(640, 480, true, 3, 1, 1)));
  const ReadBudgetForTests budget(CoefficientBytes(640, 480, 3, 1, 1));
  const SharedReadBudget share;
  try {
    OpenJpegRowSource(path);
    ADD_FAILURE() << "read beyond the budget";
  } catch (const ImageError& error) {
    EXPECT_EQ(std::string(error.what()), "Not enough memory for a picture of 640 x 480 pixels");
  }
  EXPECT_EQ(share.Held(), 0);
}

// The library is held to the room taken for its coefficients, and that room
// is enough for every sampling, down to the smallest pictures.
TEST(ReadBudget, ProgressiveFilesOfEverySamplingDecodeWithinTheirRoom) {
  TempFolder folder;
  const std::vector<std::pair<std::string, JpegFixture>> cases = {
      {"1 x 1", Jpeg(1, 1, true)},
      {"4:2:0, odd size", Jpeg(333, 97, true, 3, 2, 2)},
      {"4:2:2 wide", Jpeg(2000, 3, true, 3, 2, 1)},
      {"4:4:0 tall", Jpeg(3, 2000, true, 3, 1, 2)},
      {"thin and as tall as a side may be", Jpeg(2, 65500, true, 3, 2, 2)},
      {"4:1:1", Jpeg(129, 40, true, 3, 4, 1)},
      {"grey", Jpeg(200, 150, true, 1)},
      {"CMYK", Jpeg(120, 90, true, 4)},
  };
  for (const auto& [name, jpeg] : cases) {
    SCOPED_TRACE(name);
    const std::string path = folder / "p.jpg";
    WriteBytes(path, EncodeJpegFixture(jpeg));
    RecordingNotifier notifier;
    WorkBitmap picture;
    EXPECT_NO_THROW(LoadImageFile(path, picture, notifier));
    EXPECT_EQ(picture.Width(), jpeg.width);
  }
}

// An entry turned upright takes the room of both pictures with the first, so
// the upright one never waits while the stored one holds its room.
TEST(ReadBudget, AnOrientedPictureTakesItsSecondRasterWithTheFirst) {
  TempFolder folder;
  const std::string path = folder / "photo.jpg";
  WriteBytes(path, EncodeJpegFixture(Jpeg(300, 200, false)));
  RecordingNotifier notifier;
  const SharedReadBudget share(2);
  WorkBitmap stored;
  ASSERT_TRUE(LoadImageFile(path, stored, notifier));
  const std::int64_t heldAfterRead = share.Held();
  EXPECT_GE(heldAfterRead, 2 * std::int64_t(stored.StorageBytes()));
  const WorkBitmap upright = OrientPicture(stored, ExifOrientation::TurnedRight);
  EXPECT_EQ(upright.Width(), 200);
  EXPECT_EQ(share.Held(), heldAfterRead);
}

}  // namespace
}  // namespace crovanta::testing
