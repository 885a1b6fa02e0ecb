// The streaming path against the whole-picture path (the same row source
// drained into a bitmap, cut and fitted, written whole): for every source kind
// and option set, the same result bytes and the same "New value" fill-in; for
// every case it does not take, no trace at all; and a damaged source gets the
// reader's own error, met once.
#include "imaging/batch/streamed_result.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/recording_notifier.h"
#include "common/temp_folder.h"
#include "imaging/batch/batch_driver.h"
#include "imaging/batch/batch_run.h"
#include "imaging/bmp_builder.h"
#include "imaging/codec_fixtures.h"
#include "imaging/fit/cut_and_fit.h"
#include "imaging/field_settings.h"
#include "imaging/formats/bmp_file.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/png_file.h"
#include "imaging/files/result_file.h"
#include "imaging/image_error.h"
#include "imaging/formats/image_files.h"

namespace crovanta::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 61;  // odd sides: partial blocks, and chroma cut in half
constexpr int kHeight = 47;

// The picture as a BMP of the given depth, bottom-up unless asked otherwise:
// indexed depths take an index from the red sample, 16 bits the 5-6-5 masks,
// 32 bits a fourth byte that varies (kept as stored, never alpha).
BmpLayout PhotoBmp(const std::vector<std::uint8_t>& rgb, std::uint16_t bitCount, bool topDown) {
  BmpLayout layout;
  layout.width = kWidth;
  layout.height = topDown ? -kHeight : kHeight;
  layout.bitCount = bitCount;
  if (bitCount <= 8) {
    const int colours = 1 << bitCount;
    for (int i = 0; i < colours; ++i) {
      const auto level = std::uint8_t(i * 255 / (colours - 1));
      layout.palette.push_back({level, std::uint8_t(i * 7), std::uint8_t(255 - level)});
    }
  }
  if (bitCount == 16) {
    layout.compression = 3;
    layout.masks = {0xF800, 0x07E0, 0x001F};
  }
  std::vector<std::vector<std::uint8_t>> rows;
  for (int stored = 0; stored < kHeight; ++stored) {
    const int y = topDown ? stored : kHeight - 1 - stored;
    std::vector<std::uint8_t> row((std::size_t(kWidth) * bitCount + 7) / 8);
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t* p = &rgb[std::size_t(y * kWidth + x) * 3];
      std::uint8_t* out = row.data() + std::size_t(x) * bitCount / 8;
      if (bitCount <= 8) {
        const int shift = 8 - bitCount - x * bitCount % 8;
        *out = std::uint8_t(*out | (p[0] >> (8 - bitCount)) << shift);
      } else if (bitCount == 16) {
        const int packed = (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3;
        out[0] = std::uint8_t(packed);
        out[1] = std::uint8_t(packed >> 8);
      } else {
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        if (bitCount == 32) out[3] = std::uint8_t(p[0] ^ p[1]);
      }
    }
    rows.push_back(row);
  }
  layout.pixels = PaddedRows(rows);
  return layout;
}

// The same 8-bit picture as run-length data: a run of one pixel at a time.
std::vector<std::uint8_t> PhotoRle8(const std::vector<std::uint8_t>& rgb) {
  BmpLayout layout;
  layout.width = kWidth;
  layout.height = kHeight;
  layout.bitCount = 8;
  layout.compression = 1;
  for (int i = 0; i < 256; ++i) {
    layout.palette.push_back({std::uint8_t(i), 0, std::uint8_t(255 - i)});
  }
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      layout.pixels.insert(layout.pixels.end(), {1, rgb[std::size_t(y * kWidth + x) * 3]});
    }
    layout.pixels.insert(layout.pixels.end(), {0, 0});  // end of row
  }
  layout.pixels.insert(layout.pixels.end(), {0, 1});  // end of picture
  return BuildBmp(layout);
}

// A GIF frame of the picture at (left, top), repeated where the frame is
// larger, its index from the red sample; index 3 is transparent.
GifFrameFixture PhotoGifFrame(const std::vector<std::uint8_t>& rgb, int left, int top, int width,
                              int height, bool interlaced) {
  GifFrameFixture frame{left, top, width, height, interlaced, {}, {}, 3};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t pixel = std::size_t((y % kHeight) * kWidth + x % kWidth);
      frame.indices.push_back(std::uint8_t(rgb[pixel * 3] >> 5));
    }
  }
  return frame;
}

const std::vector<Rgb> kGifColours = {{1, 2, 3},     {200, 100, 50}, {0, 255, 0},   {9, 9, 9},
                                      {255, 0, 255}, {30, 60, 90},   {250, 250, 0}, {0, 0, 128}};

// The picture every source holds, in RGB order.
const std::vector<std::uint8_t>& PhotoRgb() {
  static const std::vector<std::uint8_t> rgb = PhotoLikeRgb(kWidth, kHeight, 5);
  return rgb;
}

void WriteJpeg(const std::string& path, int components, int stored, bool progressive) {
  JpegFixture fixture;
  fixture.width = kWidth;
  fixture.height = kHeight;
  fixture.components = components;
  fixture.storedColourSpace = stored;
  fixture.progressive = progressive;
  const std::vector<std::uint8_t>& rgb = PhotoRgb();
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    for (int c = 0; c < components; ++c) fixture.samples.push_back(rgb[i + std::size_t(c % 3)]);
  }
  WriteBytes(path, EncodeJpegFixture(fixture));
}

PngFixture PhotoPng() {
  PngFixture png;
  png.width = kWidth;
  png.height = kHeight;
  png.samples = PhotoRgb();
  return png;
}

PngFixture AlphaPng() {
  PngFixture png = PhotoPng();
  png.colorType = 6;
  png.samples.clear();
  const std::vector<std::uint8_t>& rgb = PhotoRgb();
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    png.samples.insert(png.samples.end(), {rgb[i], rgb[i + 1], rgb[i + 2], rgb[i]});
  }
  return png;
}

PngFixture PalettePng() {
  PngFixture png = PhotoPng();
  png.colorType = 3;
  png.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 99, 199}};
  png.paletteAlpha = {128, 0};
  png.samples.clear();
  const std::vector<std::uint8_t>& rgb = PhotoRgb();
  for (std::size_t i = 0; i < rgb.size(); i += 3) png.samples.push_back(rgb[i] % 4);
  return png;
}

// 24 bits, bottom-up, as our writer makes it.
void WritePhotoBmp(const std::string& path) {
  WorkBitmap picture;
  picture.Reset(kWidth, kHeight, PixelFormat::Bgr24, InitialPixels::Undefined);
  const std::vector<std::uint8_t>& rgb = PhotoRgb();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth * 3; ++x) {
      picture.ScanLine(y)[x] = rgb[std::size_t(y * kWidth * 3 + x)];
    }
  }
  SaveBitmapFile(picture, path);
}

GifFixture PhotoGif(int screenWidth, int screenHeight, GifFrameFixture frame) {
  return GifFixture{screenWidth, screenHeight, kGifColours, {std::move(frame)}};
}

struct Source {
  const char* name;
  bool streams;  // false: the kind or the file takes the whole-picture path
  void (*make)(const std::string& path);
};

// Each source in its own way: every JPEG colour model, baseline and
// progressive; each PNG row layout with gamma and transparency rules; BMP
// depths stored either way up; GIF first frames that cover their screen or not.
const Source kSources[] = {
    {"colour.jpg", true, [](const std::string& p) { WriteJpeg(p, 3, JCS_YCbCr, false); }},
    {"progressive.JPEG", true, [](const std::string& p) { WriteJpeg(p, 3, JCS_YCbCr, true); }},
    {"grey.jpg", true, [](const std::string& p) { WriteJpeg(p, 1, JCS_GRAYSCALE, false); }},
    {"cmyk.jpg", true, [](const std::string& p) { WriteJpeg(p, 4, JCS_CMYK, false); }},
    {"ycck.jpg", true, [](const std::string& p) { WriteJpeg(p, 4, JCS_YCCK, false); }},
    {"plain.png", true, [](const std::string& p) { WritePngFixture(p, PhotoPng()); }},
    {"gamma.png", true,
     [](const std::string& p) {
       PngFixture png = PhotoPng();
       png.gamma = 45455;
       WritePngFixture(p, png);
     }},
    {"alpha.png", true, [](const std::string& p) { WritePngFixture(p, AlphaPng()); }},
    {"palette.png", true, [](const std::string& p) { WritePngFixture(p, PalettePng()); }},
    {"interlaced.png", false,
     [](const std::string& p) {
       PngFixture png = PhotoPng();
       png.interlaced = true;
       WritePngFixture(p, png);
     }},
    {"photo.bmp", true, WritePhotoBmp},
    {"indexed1.bmp", true,
     [](const std::string& p) { WriteBytes(p, BuildBmp(PhotoBmp(PhotoRgb(), 1, false))); }},
    {"indexed4-os2.bmp", true,
     [](const std::string& p) {
       BmpLayout layout = PhotoBmp(PhotoRgb(), 4, false);
       layout.headerSize = 12;  // three-byte colours
       WriteBytes(p, BuildBmp(layout));
     }},
    {"indexed8-top-down.bmp", true,
     [](const std::string& p) { WriteBytes(p, BuildBmp(PhotoBmp(PhotoRgb(), 8, true))); }},
    {"bitfields16.bmp", true,
     [](const std::string& p) { WriteBytes(p, BuildBmp(PhotoBmp(PhotoRgb(), 16, false))); }},
    {"top-down24-unpadded.bmp", true,
     [](const std::string& p) {
       std::vector<std::uint8_t> bytes = BuildBmp(PhotoBmp(PhotoRgb(), 24, true));
       bytes.pop_back();  // the last stored row's padding byte
       WriteBytes(p, bytes);
     }},
    {"fourth-byte32.bmp", true,
     [](const std::string& p) { WriteBytes(p, BuildBmp(PhotoBmp(PhotoRgb(), 32, false))); }},
    {"rle8.bmp", false, [](const std::string& p) { WriteBytes(p, PhotoRle8(PhotoRgb())); }},
    {"screen.gif", true,  // and a second frame, never drawn
     [](const std::string& p) {
       GifFixture gif =
           PhotoGif(kWidth, kHeight, PhotoGifFrame(PhotoRgb(), 0, 0, kWidth, kHeight, false));
       gif.frames.push_back(PhotoGifFrame(PhotoRgb(), 0, 0, 5, 5, false));
       WriteGifFixture(p, gif);
     }},
    {"zero-screen.gif", true,  // the screen takes the frame's extent
     [](const std::string& p) {
       WriteGifFixture(p, PhotoGif(0, 0, PhotoGifFrame(PhotoRgb(), 0, 0, kWidth, kHeight, false)));
     }},
    {"past-the-screen.gif", true,
     [](const std::string& p) {
       GifFrameFixture frame = PhotoGifFrame(PhotoRgb(), 0, 0, kWidth + 9, kHeight + 30, false);
       frame.localColours = {{90, 80, 70}, {1, 1, 1}, {255, 255, 255}, {0, 0, 0}, {5, 200, 5}};
       WriteGifFixture(p, PhotoGif(kWidth, kHeight, frame));
     }},
    {"interlaced.gif", false,
     [](const std::string& p) {
       WriteGifFixture(
           p, PhotoGif(kWidth, kHeight, PhotoGifFrame(PhotoRgb(), 0, 0, kWidth, kHeight, true)));
     }},
    {"frame.gif", false,  // a frame inside its screen
     [](const std::string& p) {
       WriteGifFixture(p,
                       PhotoGif(kWidth, kHeight, PhotoGifFrame(PhotoRgb(), 3, 4, 20, 10, false)));
     }},
};

struct Options {
  const char* top;
  const char* bottom;
  const char* left;
  const char* right;
  ResizeChoice choice;
  const char* newValue;
};

const Options kOptions[] = {
    {"0", "0", "0", "0", ResizeChoice::None, ""},     // the picture as it is
    {"3", "5", "7", "2", ResizeChoice::None, ""},     // cut, size kept
    {"3", "5", "7", "2", ResizeChoice::Width, "20"},  // cut and shrunk
    {"0", "0", "0", "0", ResizeChoice::Width, "150"}, // enlarged
    {"1", "0", "4", "0", ResizeChoice::Height, "13"},
    {"2", "2", "2", "2", ResizeChoice::Width, ""},    // the field filled in, size kept
    {"0", "9", "0", "0", ResizeChoice::Width, "1"},   // one column
    {"10", "36", "0", "0", ResizeChoice::Height, "3"},// from a one-row cut
    {"0", "0", "60", "0", ResizeChoice::Height, "30"},// from a one-column cut
};

struct Writer {
  const char* extension;
  RowWriterFactory factory;
  void (*save)(const WorkBitmap&, const std::string&);
};

const Writer kWriters[] = {
    {".bmp", MakeBmpRowWriter, SaveBitmapFile},
    {".png", MakePngRowWriter, SavePngFile},
    {".jpg", MakeJpegRowWriter, SaveJpegFile},
};

void Apply(const Options& options, FieldSettings& settings) {
  settings.fields[SettingField::Top] = options.top;
  settings.fields[SettingField::Bottom] = options.bottom;
  settings.fields[SettingField::Left] = options.left;
  settings.fields[SettingField::Right] = options.right;
  settings.fields[SettingField::NewValue] = options.newValue;
  settings.choice = options.choice;
}

TEST(StreamedResultTest, WritesTheBytesOfTheWholePicturePath) {
  TempFolder folder;
  for (const Source& source : kSources) {
    const std::string path = folder / source.name;
    source.make(path);
    for (const Options& options : kOptions) {
      for (const Writer& writer : kWriters) {
        for (const bool overlap : {false, true}) {
          SCOPED_TRACE(std::string(source.name) + " " + options.top + "," + options.bottom + "," +
                       options.left + "," + options.right + " new value '" + options.newValue +
                       "' to " + writer.extension + (overlap ? ", overlapped" : ""));
          FieldSettings whole, streamed;
          Apply(options, whole);
          Apply(options, streamed);
          RecordingNotifier notifier;
          WorkBitmap picture;
          SourceSize size;
          ASSERT_TRUE(CutAndFit(path, &picture, size, whole, notifier));
          writer.save(picture, folder / "whole" += writer.extension);

          const std::string target = folder / "streamed" += writer.extension;
          fs::remove(target);
          const std::unique_ptr<ResultFile> result =
              StreamResult(path, target, writer.factory, streamed, StreamOptions{overlap, 4});
          ASSERT_EQ(result != nullptr, source.streams);
          if (!result) {
            EXPECT_EQ(streamed.FieldText(SettingField::NewValue), options.newValue);
            continue;
          }
          EXPECT_FALSE(fs::exists(target)) << "in place before its turn";
          result->MoveIntoPlace();
          EXPECT_EQ(ReadBytes(target), ReadBytes(folder / "whole" += writer.extension));
          EXPECT_EQ(streamed.FieldText(SettingField::NewValue),
                    whole.FieldText(SettingField::NewValue));
        }
      }
    }
  }
}

class StreamedFallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    JpegFixture fixture;
    fixture.width = 64;
    fixture.height = 400;
    fixture.samples = PhotoLikeRgb(64, 400, 3);
    jpeg = EncodeJpegFixture(fixture);
    settings.choice = ResizeChoice::Width;
    settings.fields[SettingField::NewValue] = "";
  }

  // Nothing happened that anyone could see: no result, no temporary file,
  // the field as it was.
  void ExpectNoTrace(const std::string& source, const std::string& target) {
    const std::string field = settings.FieldText(SettingField::NewValue);
    EXPECT_EQ(StreamResult(source, target, MakeJpegRowWriter, settings, {true, 4}), nullptr);
    EXPECT_EQ(settings.FieldText(SettingField::NewValue), field);
    if (fs::exists(fs::path(target).parent_path())) {
      EXPECT_TRUE(fs::is_empty(fs::path(target).parent_path()));
    }
  }

  TempFolder folder;
  std::vector<std::uint8_t> jpeg;
  FieldSettings settings;
};

// The error the whole-picture reader raises for the file at path.
std::string WholeReadError(const std::string& path) {
  WorkBitmap picture;
  RecordingNotifier notifier;
  try {
    LoadImageFile(path, picture, notifier);
  } catch (const ImageError& error) {
    return error.what();
  }
  return "read without an error";
}

// The same 64 x 400 picture as a bottom-up BMP, as a PNG and as a GIF whose
// frame covers its screen.
struct SourceBytes {
  std::vector<std::uint8_t> bmp, png, gif;
};

SourceBytes TallPictures(const TempFolder& folder) {
  WorkBitmap picture;
  picture.Reset(64, 400, PixelFormat::Bgr24, InitialPixels::White);
  SaveBitmapFile(picture, folder / "bmp");
  PngFixture png;
  png.width = 64;
  png.height = 400;
  png.samples = PhotoLikeRgb(64, 400, 7);
  WritePngFixture(folder / "png", png);
  WriteGifFixture(folder / "gif", GifFixture{64, 400, kGifColours,
                                             {PhotoGifFrame(PhotoLikeRgb(kWidth, kHeight, 5), 0,
                                                            0, 64, 400, false)}});
  return {ReadBytes(folder / "bmp"), ReadBytes(folder / "png"), ReadBytes(folder / "gif")};
}

std::vector<std::uint8_t> CutShort(const std::vector<std::uint8_t>& bytes, std::size_t cutOff) {
  return {bytes.begin(), bytes.end() - std::ptrdiff_t(cutOff)};
}

TEST_F(StreamedFallbackTest, DamageAnywhereRaisesTheReadersOwnErrorAndLeavesNoTrace) {
  const SourceBytes tall = TallPictures(folder);
  // Cut short halfway, and cut short where only rows below the cut are lost:
  // the whole-picture path fails on both, so the streaming path must as well.
  // A BMP's header already tells that rows are missing; the others fail while
  // their rows are being decoded.
  struct Damage {
    const char* name;
    const std::vector<std::uint8_t>& bytes;
    std::size_t cutOff;
    const char* error;  // how the whole-picture reader's error begins
  };
  const Damage cases[] = {
      {"halfway.jpg", jpeg, jpeg.size() / 2, "JPEG error #"},
      {"near-the-end.jpg", jpeg, 40, "JPEG error #"},
      {"halfway.bmp", tall.bmp, tall.bmp.size() / 2, "Bitmap image is not valid"},
      {"near-the-end.bmp", tall.bmp, 40, "Bitmap image is not valid"},
      {"halfway.png", tall.png, tall.png.size() / 2, "PNG image is not valid"},
      {"near-the-end.png", tall.png, 40, "PNG image is not valid"},
      {"halfway.gif", tall.gif, tall.gif.size() / 2, "GIF image is not valid"},
      {"near-the-end.gif", tall.gif, 40, "GIF image is not valid"},
  };
  settings.fields[SettingField::Bottom] = "300";
  fs::create_directories(folder.Path() / "out");  // the streaming path gets as far as writing
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.name);
    const std::string source = folder / (std::string("in/") + damage.name);
    WriteBytes(source, CutShort(damage.bytes, damage.cutOff));
    const std::string error = WholeReadError(source);
    EXPECT_TRUE(error.starts_with(damage.error)) << error;
    for (const bool overlap : {false, true}) {
      try {
        StreamResult(source, folder / "out/a.jpg", MakeJpegRowWriter, settings, {overlap, 4});
        ADD_FAILURE() << "no error";
      } catch (const ImageError& raised) {
        EXPECT_EQ(raised.what(), error);
      }
      EXPECT_TRUE(fs::is_empty(folder.Path() / "out"));
      EXPECT_EQ(settings.FieldText(SettingField::NewValue), "");
    }
    // Through the batch: the same error, and nothing in the output folder.
    BatchOptions options;
    options.outputFolder = folder / "batch";
    RecordingNotifier notifier;
    try {
      PrepareEntry(source, settings, notifier, options);
      ADD_FAILURE() << "no error";
    } catch (const ImageError& raised) {
      EXPECT_EQ(raised.what(), error);
    }
    EXPECT_TRUE(fs::is_empty(folder.Path() / "batch"));
    EXPECT_EQ(settings.FieldText(SettingField::NewValue), "");
  }
}

#ifdef __linux__
// How often files are opened, by the system's own account.
class OpenCounter {
 public:
  OpenCounter() : events_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenCounter() { close(events_); }
  OpenCounter(const OpenCounter&) = delete;
  OpenCounter& operator=(const OpenCounter&) = delete;

  void Watch(const std::string& path) {
    ASSERT_GE(events_, 0);
    // Closes are watched too: two opens in a row would come as one event.
    const int watch = inotify_add_watch(events_, path.c_str(), IN_OPEN | IN_CLOSE);
    ASSERT_GE(watch, 0);
    watched_[watch] = path;
    opens_[path] = 0;
  }

  // Each watched file's opens since it was watched.
  std::map<std::string, int> Opens() {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(events_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & IN_OPEN) ++opens_[watched_[event->wd]];
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return opens_;
  }

 private:
  int events_;
  std::map<int, std::string> watched_;
  std::map<std::string, int> opens_;
};
#endif

// Each entry's error text, empty for one that ended without an error.
class ErrorRecorder final : public EntryReporter {
 public:
  void Report(std::size_t, std::size_t, const std::string&, const EntryOutcome& outcome) override {
    errors.push_back(outcome.error ? ErrorText(outcome.error) : "");
  }
  std::vector<std::string> errors;
};

// A damaged file is read once, however many workers share the run: its
// reader's error comes from the streaming read itself, with no second read of
// the whole picture to meet it again.
TEST_F(StreamedFallbackTest, ADamagedFileIsReadOnceWithOneWorkerOrSeveral) {
  const SourceBytes tall = TallPictures(folder);
  const std::string cutPng = folder / "in/cut.png";
  const std::string cutJpeg = folder / "in/cut.jpg";
  WriteBytes(cutPng, CutShort(tall.png, 40));
  WriteBytes(cutJpeg, CutShort(jpeg, 40));
  WriteBytes(folder / "in/good.bmp", tall.bmp);
  const std::vector<std::string> expectedErrors = {WholeReadError(cutPng), "",
                                                   WholeReadError(cutJpeg)};
  for (const unsigned workers : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    RunOptions options;
    options.workers = workers;
    options.keepGoing = true;
    options.batch.outputFolder = folder / ("out" + std::to_string(workers));
    ErrorRecorder reporter;
#ifdef __linux__
    OpenCounter counter;
    counter.Watch(cutPng);
    counter.Watch(cutJpeg);
#endif
    const RunTotals totals =
        RunBatch({cutPng, folder / "in/good.bmp", cutJpeg}, settings, reporter, options);
    EXPECT_EQ(reporter.errors, expectedErrors);
    EXPECT_EQ(totals.written, 1u);
    EXPECT_EQ(totals.failed, 2u);
    EXPECT_TRUE(fs::exists(*options.batch.outputFolder + "/good.bmp"));
    EXPECT_EQ(std::distance(fs::directory_iterator(*options.batch.outputFolder),
                            fs::directory_iterator()),
              1);
#ifdef __linux__
    EXPECT_EQ(counter.Opens(), (std::map<std::string, int>{{cutPng, 1}, {cutJpeg, 1}}));
#endif
  }
}

TEST_F(StreamedFallbackTest, ConditionsTheWholePathReportsLeaveNoTrace) {
  WriteBytes(folder / "in/photo.jpg", jpeg);
  fs::create_directories(folder.Path() / "out");
  settings.fields[SettingField::Top] = "200";  // the edges are refused...
  settings.fields[SettingField::Bottom] = "200";
  ExpectNoTrace(folder / "in/photo.jpg", folder / "out/a.jpg");
  settings.fields[SettingField::Top] = "0";
  settings.fields[SettingField::Bottom] = "0";
  // ...the source is not there (passed over in silence).
  ExpectNoTrace(folder / "in/missing.jpg", folder / "out/c.jpg");
}

// An error of the result's side (a size beyond the limits, an output folder
// that cannot be made) is the whole-picture path's error, with its "New
// value" fill-in, but the source is read once, as it streams: a camera-sized
// picture is never held whole only to fail at the end. The whole-picture path
// is seen through an interlaced PNG of the same size, which never streams.
TEST_F(StreamedFallbackTest, AnErrorOfTheResultsSideIsTheWholePathsWithOneRead) {
  PngFixture png;
  png.width = 64;
  png.height = 400;
  png.samples = PhotoLikeRgb(64, 400, 7);
  fs::create_directories(folder.Path() / "streams");
  fs::create_directories(folder.Path() / "whole");
  WritePngFixture(folder / "streams/photo.png", png);
  const std::vector<std::uint8_t> sound = ReadBytes(folder / "streams/photo.png");
  png.interlaced = true;
  WritePngFixture(folder / "whole/photo.png", png);

  struct Condition {
    const char* name;
    bool outputFolderIsAFile;
    const char* bottom;
    const char* newValue;
    const char* error;   // how the error begins
    const char* field;   // "New value" afterwards
  };
  const Condition conditions[] = {
      {"output folder a plain file", true, "300", "", "Cannot create file \"", "64"},
      {"scaled to no pixels", false, "399", "1", "Cannot scale a picture to a size without", "1"},
      {"scaled beyond the limits", false, "399", "140000", "", "140000"},
  };
  // The entry's error and "New value" afterwards, with the output folder as the condition has it.
  const auto run = [&](const Condition& condition, const std::string& source, std::string& field) {
    fs::remove_all(folder.Path() / "out");
    if (condition.outputFolderIsAFile) WriteBytes(folder / "out", {'x'});
    BatchOptions options;
    options.outputFolder = folder / "out";
    FieldSettings own;
    own.choice = ResizeChoice::Width;
    own.fields[SettingField::Bottom] = condition.bottom;
    own.fields[SettingField::NewValue] = condition.newValue;
    RecordingNotifier notifier;
    std::string error = "no error";
    try {
      PrepareEntry(source, own, notifier, options);
    } catch (const ImageError& raised) {
      error = raised.what();
    }
    EXPECT_TRUE(notifier.messages.empty());
    if (fs::is_directory(folder.Path() / "out")) {
      EXPECT_TRUE(fs::is_empty(folder.Path() / "out"));
    }
    field = own.FieldText(SettingField::NewValue);
    return error;
  };
  for (const bool damaged : {false, true}) {
    // Cut short below the cut: read whole, it fails before anything is written.
    WriteBytes(folder / "streams/photo.png", damaged ? CutShort(sound, 40) : sound);
    for (const Condition& condition : conditions) {
      SCOPED_TRACE(std::string(condition.name) + (damaged ? ", source damaged" : ""));
#ifdef __linux__
      OpenCounter counter;
      counter.Watch(folder / "streams/photo.png");
#endif
      std::string streamedField, wholeField;
      const std::string streamed = run(condition, folder / "streams/photo.png", streamedField);
#ifdef __linux__
      EXPECT_EQ(counter.Opens()[folder / "streams/photo.png"], 1);
#endif
      if (damaged) {
        EXPECT_EQ(streamed, WholeReadError(folder / "streams/photo.png"));
        EXPECT_EQ(streamedField, condition.newValue);
        continue;
      }
      EXPECT_TRUE(streamed.starts_with(condition.error)) << streamed;
      EXPECT_EQ(streamed, run(condition, folder / "whole/photo.png", wholeField));
      EXPECT_EQ(streamedField, condition.field);
      EXPECT_EQ(wholeField, condition.field);
    }
  }
}

}  // namespace
}  // namespace crovanta::testing
