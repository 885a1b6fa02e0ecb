// The streaming path against the whole-picture path: for every source kind and
// option set, the same result bytes and the same "New value" fill-in; and for
// every case it does not take, no trace at all.
#include "imaging/streamed_result.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/recording_notifier.h"
#include "common/temp_folder.h"
#include "imaging/codec_fixtures.h"
#include "imaging/cut_and_fit.h"
#include "imaging/field_settings.h"
#include "imaging/formats/bmp_file.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/png_file.h"
#include "imaging/formats/result_file.h"

namespace crovanta::testing {
namespace {

namespace fs = std::filesystem;

// The edge values in kOptions are counted against these sides: 10 and 36 leave one row of 47, and
// 60 leaves one column of 61. A new size here needs new edges there.
constexpr int kWidth = 61;  // odd sides: partial blocks, and chroma cut in half
constexpr int kHeight = 47;

struct Source {
  const char* name;
  bool streams;  // false: the kind or the file takes the whole-picture path
};

// Each source in its own way: every JPEG colour model, baseline and
// progressive; each PNG row layout with gamma and transparency rules.
void MakeSource(const std::string& path, const std::string& name) {
  const std::vector<std::uint8_t> rgb = PhotoLikeRgb(kWidth, kHeight, 5);
  auto jpeg = [&](int components, int stored, bool progressive) {
    JpegFixture fixture;
    fixture.width = kWidth;
    fixture.height = kHeight;
    fixture.components = components;
    fixture.storedColourSpace = stored;
    fixture.progressive = progressive;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
      // A grey picture takes the first byte of each pixel. A fourth component repeats that byte,
      // since 3 % 3 is 0.
      for (int c = 0; c < components; ++c) fixture.samples.push_back(rgb[i + std::size_t(c % 3)]);
    }
    WriteBytes(path, EncodeJpegFixture(fixture));
  };
  PngFixture png;
  png.width = kWidth;
  png.height = kHeight;
  png.samples = rgb;
  // The JPEG names write their file and return at once. The PNG names below only adjust the
  // fixture, which the last line of the function writes. A name without a branch, such as
  // "plain.png", therefore becomes the plain RGB picture, so a new kind in kSources needs its own
  // branch here.
  if (name == "colour.jpg") return jpeg(3, JCS_YCbCr, false);
  if (name == "progressive.JPEG") return jpeg(3, JCS_YCbCr, true);
  if (name == "grey.jpg") return jpeg(1, JCS_GRAYSCALE, false);
  if (name == "cmyk.jpg") return jpeg(4, JCS_CMYK, false);
  if (name == "ycck.jpg") return jpeg(4, JCS_YCCK, false);
  if (name == "gamma.png") {
    png.gamma = 45455;
  } else if (name == "alpha.png") {
    // Colour type 6 is RGB with alpha, so the samples are built anew with four bytes a pixel.
    // Alpha repeats the red byte and so varies across the picture.
    png.colorType = 6;
    png.samples.clear();
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
      png.samples.insert(png.samples.end(), {rgb[i], rgb[i + 1], rgb[i + 2], rgb[i]});
    }
  } else if (name == "palette.png") {
    png.colorType = 3;
    png.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 99, 199}};
    // PNG takes palette entries without an alpha value as opaque. Entry 0 is half transparent,
    // entry 1 fully transparent, and entries 2 and 3 are opaque.
    png.paletteAlpha = {128, 0};
    png.samples.clear();
    // With four palette entries, the remainder by 4 keeps each index inside the palette.
    for (std::size_t i = 0; i < rgb.size(); i += 3) png.samples.push_back(rgb[i] % 4);
  } else if (name == "interlaced.png") {
    png.interlaced = true;
  } else if (name == "photo.bmp") {
    WorkBitmap picture;
    picture.Reset(kWidth, kHeight, PixelFormat::Bgr24, InitialPixels::Undefined);
    for (int y = 0; y < kHeight; ++y) {
      // The raster starts undefined, so the loops have to write each pixel before the save.
      for (int x = 0; x < kWidth * 3; ++x) picture.ScanLine(y)[x] = rgb[std::size_t(y * kWidth * 3 + x)];
    }
    return SaveBitmapFile(picture, path);
  } else if (name == "frame.gif") {
    GifFixture gif{kWidth, kHeight, {{1, 2, 3}, {200, 100, 50}}, {}};
    GifFrameFixture frame{3, 4, 20, 10, false, std::vector<std::uint8_t>(200, 1), {}, -1};
    gif.frames.push_back(frame);
    return WriteGifFixture(path, gif);
  }
  WritePngFixture(path, png);
}

// The flag is tested both ways: a true source must give a result with each option set, and a false
// one must give none at all.
const Source kSources[] = {
    {"colour.jpg", true},   {"progressive.JPEG", true}, {"grey.jpg", true},
    {"cmyk.jpg", true},     {"ycck.jpg", true},         {"plain.png", true},
    {"gamma.png", true},    {"alpha.png", true},        {"palette.png", true},
    {"interlaced.png", false}, {"photo.bmp", false},    {"frame.gif", false},
};

// One set of user input, kept as text because the settings hold text. The four edges are the
// pixels cut from each side: 3, 5, 7 and 2 leave 52 x 39 of the 61 x 47 picture.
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

// The two ways to write one format, row by row and from a finished bitmap. Their bytes are
// compared, so both must belong to the same format.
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

// Runs 12 sources, 9 option sets and 3 writers, each with and without overlap, which makes 648
// rounds. The whole-picture path goes first in each round and supplies the expected bytes and
// field text.
TEST(StreamedResultTest, WritesTheBytesOfTheWholePicturePath) {
  TempFolder folder;
  for (const Source& source : kSources) {
    const std::string path = folder / source.name;
    MakeSource(path, source.name);
    for (const Options& options : kOptions) {
      for (const Writer& writer : kWriters) {
        for (const bool overlap : {false, true}) {
          SCOPED_TRACE(std::string(source.name) + " " + options.top + "," + options.bottom + "," +
                       options.left + "," + options.right + " new value '" + options.newValue +
                       "' to " + writer.extension + (overlap ? ", overlapped" : ""));
          // Each path gets its own settings, because a path may fill in "New value". With shared
          // settings, the text left by the first path would hide a missing fill-in by the second.
          FieldSettings whole, streamed;
          Apply(options, whole);
          Apply(options, streamed);
          RecordingNotifier notifier;
          WorkBitmap picture;
          SourceSize size;
          // This must succeed for the sources that do not stream as well. It shows that the file
          // is readable, so a null result further down is a refusal and not the effect of a bad
          // fixture.
          ASSERT_TRUE(CutAndFit(path, &picture, size, whole, notifier));
          // The slash binds tighter than +=, so the extension is added to the finished temporary
          // path, giving "whole.bmp" and the like.
          writer.save(picture, folder / "whole" += writer.extension);

          const std::string target = folder / "streamed" += writer.extension;
          // An earlier round with the same writer has left its result under this name. Without the
          // removal, the check that nothing is in place yet would fail.
          fs::remove(target);
          const std::unique_ptr<ResultFile> result =
              StreamResult(path, target, writer.factory, streamed, StreamOptions{overlap, 4});
          ASSERT_EQ(result != nullptr, source.streams);
          if (!result) {
            // Compared with the option's own text and not with the whole path's field, which may
            // have been filled in by now.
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

// Holds an intact 64 x 400 JPEG in memory, from which each test writes the files it needs, damaged
// or whole. Sources go below "in" and targets elsewhere, so that the target's folder can be
// checked for being empty.
class StreamedFallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    JpegFixture fixture;
    fixture.width = 64;
    fixture.height = 400;
    fixture.samples = PhotoLikeRgb(64, 400, 3);
    jpeg = EncodeJpegFixture(fixture);
    settings.choice = ResizeChoice::Width;
    // The empty value asks for a fill-in, so a streaming path that touched the field before giving
    // up would be noticed.
    settings.fields[SettingField::NewValue] = "";
  }

  // Nothing happened that anyone could see: no result, no temporary file,
  // the field as it was.
  void ExpectNoTrace(const std::string& source, const std::string& target) {
    const std::string field = settings.FieldText(SettingField::NewValue);
    EXPECT_EQ(StreamResult(source, target, MakeJpegRowWriter, settings, {true, 4}), nullptr);
    EXPECT_EQ(settings.FieldText(SettingField::NewValue), field);
    // The folder may not exist, as in some of the cases below. Where it does, it must be empty,
    // which catches a leftover under whatever name.
    if (fs::exists(fs::path(target).parent_path())) {
      EXPECT_TRUE(fs::is_empty(fs::path(target).parent_path()));
    }
  }

  TempFolder folder;
  std::vector<std::uint8_t> jpeg;
  FieldSettings settings;
};

TEST_F(StreamedFallbackTest, DamageAnywhereLeavesNoTrace) {
  // Cut short halfway, and cut short where only rows below the cut are lost:
  // the whole-picture path fails on both, so the streaming path must as well.
  std::vector<std::uint8_t> halfway(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2));
  std::vector<std::uint8_t> nearTheEnd(jpeg.begin(), jpeg.end() - 40);
  WriteBytes(folder / "in/halfway.jpg", halfway);
  WriteBytes(folder / "in/near-the-end.jpg", nearTheEnd);
  // Keeps only the top 100 of 400 rows, so the 40 bytes missing at the end of the second file
  // belong to rows that the result does not need.
  settings.fields[SettingField::Bottom] = "300";
  ExpectNoTrace(folder / "in/halfway.jpg", folder / "out/a.jpg");
  ExpectNoTrace(folder / "in/near-the-end.jpg", folder / "out/b.jpg");
  // This file was never written, so the source cannot even be opened.
  ExpectNoTrace(folder / "in/missing.jpg", folder / "out/c.jpg");
}

TEST_F(StreamedFallbackTest, ConditionsTheWholePathReportsLeaveNoTrace) {
  WriteBytes(folder / "in/photo.jpg", jpeg);
  // The folder must exist for the first two cases, or its absence alone could explain the missing
  // result.
  fs::create_directories(folder.Path() / "out");
  settings.fields[SettingField::Top] = "200";  // the edges are refused...
  // 200 from the top and 200 from the bottom use up all 400 rows.
  settings.fields[SettingField::Bottom] = "200";
  ExpectNoTrace(folder / "in/photo.jpg", folder / "out/a.jpg");
  settings.fields[SettingField::Top] = "0";  // ...the target has no pixels...
  // One row of 64 pixels remains. At a width of 1, its height would be 1/64 of a pixel.
  settings.fields[SettingField::Bottom] = "399";
  settings.fields[SettingField::NewValue] = "1";
  ExpectNoTrace(folder / "in/photo.jpg", folder / "out/b.jpg");
  // Edges and value are valid again, so the folder is the only thing left to refuse.
  settings.fields[SettingField::Bottom] = "0";
  settings.fields[SettingField::NewValue] = "";
  // ...the output folder is missing.
  ExpectNoTrace(folder / "in/photo.jpg", folder / "nowhere/a.jpg");
}

}  // namespace
}  // namespace crovanta::testing
