/*
 * Checks cutting amounts off a picture's edges and fitting what is left to a chosen width or
 * height, first on pictures in memory and then through files on disk. Run moves a picture into the
 * call and leaves the outcome in the fixture's output, settings and notifier. DefinedResult builds
 * the expected picture in separate plain steps, so a shortcut in the tested call shows up as a
 * pixel difference. The call can write into the New value field, and the fixture's state outlives
 * a call, so a test that runs it repeatedly must set again whatever the last run may have changed.
 */
#include "imaging/fit/cut_and_fit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/recording_notifier.h"
#include "common/temp_folder.h"
#include "imaging/bitmap_fixtures.h"
#include "imaging/field_settings.h"
#include "imaging/formats/bmp_file.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/image_error.h"
#include "imaging/scaling/resample_bilinear.h"

namespace crovanta {
namespace {

using testing::Colour;
using testing::FieldSettings;
using testing::RecordingNotifier;
using testing::RandomPicture;
using testing::SamePixels;

// Compared as the whole list of messages, so a second message or a changed word fails the test.
constexpr const char* kEdgesTooLarge =
    "The edge cutting values are greater than the size of the image. Cannot continue...";

FieldSettings EmptyNewValue() {
  FieldSettings settings;
  settings.fields[SettingField::NewValue] = "";
  return settings;
}

class CutAndFitTest : public ::testing::Test {
 protected:
  // The fixed seed gives the same pictures on every run. A picture's pixels depend on how many
  // were drawn before it in the same test.
  std::mt19937 random{11};
  // An empty "New value", as the window starts.
  FieldSettings settings = EmptyNewValue();
  RecordingNotifier notifier;
  WorkBitmap output;

  // Takes the picture by value because the call consumes it. A test that needs the original
  // afterwards passes a copy made with Assign.
  bool Run(WorkBitmap picture) {
    return CutAndFitPicture(std::move(picture), output, settings, notifier);
  }
  WorkBitmap Picture(int width, int height) {
    return RandomPicture(width, height, PixelFormat::Device32, random);
  }
};

// What the defined steps make: a cut copy, a white output given the target
// size, then a plain draw or the scaler.
WorkBitmap DefinedResult(const WorkBitmap& picture, const EdgeAmounts& edges, int width,
                         int height) {
  // The scaler is given no size of its own: it fills the size already set on the result, so both
  // sides must be set before either branch. An equal size has to go through Draw, because a kept
  // size and a scaled one end in different pixel formats.
  WorkBitmap cut = CutEdges(picture, edges);
  WorkBitmap result;
  result.SetWidth(width);
  result.SetHeight(height);
  if (width == cut.Width() && height == cut.Height()) {
    result.Draw(0, 0, cut);
  } else {
    ResampleBilinear(cut, result);
  }
  return result;
}

TEST_F(CutAndFitTest, NothingToDoGivesTheReadPictureWithAllItsBytes) {
  const WorkBitmap picture = Picture(9, 7);
  WorkBitmap copy;
  copy.Assign(picture);
  ASSERT_TRUE(Run(std::move(copy)));
  EXPECT_TRUE(SamePixels(output, picture));  // the fourth byte as the reader left it
  EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(CutAndFitTest, CutsTheInnerRectangle) {
  const WorkBitmap picture = Picture(800, 600);
  // The order is top, bottom, left, right. The width becomes 800 - 30 - 40 = 730 and the height
  // 600 - 10 - 20 = 570, so output pixel (0, 0) is picture pixel (30, 10) and the last one, (729,
  // 569), is (759, 579).
  settings.Edges(10, 20, 30, 40);
  WorkBitmap copy;
  copy.Assign(picture);
  ASSERT_TRUE(Run(std::move(copy)));
  ASSERT_EQ(output.Width(), 730);
  ASSERT_EQ(output.Height(), 570);
  EXPECT_EQ(output.Format(), PixelFormat::Device32);
  EXPECT_EQ(Colour(output, 0, 0), Colour(picture, 30, 10));
  EXPECT_EQ(Colour(output, 729, 569), Colour(picture, 759, 579));
  EXPECT_TRUE(SamePixels(output, CutEdges(picture, {10, 20, 30, 40})));
}

TEST_F(CutAndFitTest, AKeptSizeIsInTheDeviceFormatWhateverTheReadFormat) {
  WorkBitmap picture = RandomPicture(6, 4, PixelFormat::Bgr24, random);
  const WorkBitmap expected = DefinedResult(picture, {}, 6, 4);
  ASSERT_TRUE(Run(std::move(picture)));
  EXPECT_TRUE(SamePixels(output, expected));
  // A 24-bit pixel has no fourth byte to carry over, so the conversion has to set it, and it sets
  // 0.
  EXPECT_EQ(output.ScanLine(0)[3], 0);
}

// The read picture is cut and converted within its own storage where it can
// be; the result must still be what the defined steps make, fourth byte included.
TEST_F(CutAndFitTest, AKeptSizeMatchesTheDefinedStepsWhereverItIsMade) {
  struct Read {
    const char* name;
    PixelFormat format;
    StorageRoom room;
  };
  // Device pixels already have their final size, while 24-bit pixels grow from three bytes to
  // four. The room decides whether the wider rows fit the storage the picture came with.
  const std::vector<Read> reads = {{"device", PixelFormat::Device32, StorageRoom::Exact},
                                   {"24-bit", PixelFormat::Bgr24, StorageRoom::Exact},
                                   {"24-bit with room", PixelFormat::Bgr24,
                                    StorageRoom::ForDeviceFormat}};
  // One edge at a time, then several together. {0, 16, 30, 0} leaves a single pixel of the 31 x 17
  // picture: 31 - 30 by 17 - 16.
  const std::vector<EdgeAmounts> cuts = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 2, 0, 0},
                                         {0, 0, 3, 0}, {0, 0, 0, 1}, {2, 3, 1, 4},
                                         {0, 16, 30, 0}, {4, 0, 0, 2}};
  for (const Read& read : reads) {
    for (const EdgeAmounts& cut : cuts) {
      const std::string label = std::string(read.name) + ", cut " + std::to_string(cut.top) +
                                " " + std::to_string(cut.bottom) + " " +
                                std::to_string(cut.left) + " " + std::to_string(cut.right);
      const WorkBitmap original = RandomPicture(31, 17, read.format, random);
      WorkBitmap picture;
      // RandomPicture cannot ask for extra room, so the picture is laid out here and filled from
      // the original. Undefined pixels are fine only because the draw covers the whole area.
      picture.Reset(31, 17, read.format, InitialPixels::Undefined, read.room);
      picture.Draw(0, 0, original);
      // With no resize chosen the New value field plays no part, so only the cut and the
      // conversion are compared.
      settings.Edges(cut.top, cut.bottom, cut.left, cut.right).Resize(ResizeChoice::None, "");
      // An empty output keeps the previous round's picture from passing for this one's.
      output = WorkBitmap();
      ASSERT_TRUE(Run(std::move(picture))) << label;
      const int width = 31 - cut.left - cut.right, height = 17 - cut.top - cut.bottom;
      EXPECT_TRUE(SamePixels(output, DefinedResult(original, cut, width, height))) << label;
    }
  }
}

TEST_F(CutAndFitTest, RefusesEdgesThatReachAcrossThePicture) {
  struct Case {
    EdgeAmounts edges;
    bool accepted;
  };
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // Edges are refused as soon as two opposite ones add up to the whole side: 300 + 300 takes all
  // 600 rows, while 300 + 299 leaves one row and is accepted. In 32 bits kMax + kMax would come
  // out as -2, which looks smaller than the picture.
  const std::vector<Case> cases = {
      {{300, 300, 0, 0}, false}, {{300, 299, 0, 0}, true}, {{0, 0, 400, 400}, false},
      {{0, 0, 400, 399}, true},  {{600, 0, 0, 0}, false},  {{0, 0, 0, 800}, false},
      // 32-bit sums would wrap round to a negative number and pass.
      {{kMax, kMax, 0, 0}, false}, {{0, 0, kMax, kMax}, false}};
  for (const Case& example : cases) {
    const EdgeAmounts& e = example.edges;
    settings.Edges(e.top, e.bottom, e.left, e.right);
    // The notifier collects messages across runs, and a refusal is expected to leave exactly one.
    notifier.messages.clear();
    output = WorkBitmap();
    EXPECT_EQ(Run(Picture(800, 600)), example.accepted) << e.top << " " << e.bottom << " "
                                                        << e.left << " " << e.right;
    if (example.accepted) {
      EXPECT_EQ(output.Width(), 800 - e.left - e.right);
      EXPECT_EQ(output.Height(), 600 - e.top - e.bottom);
      EXPECT_TRUE(notifier.messages.empty());
    } else {
      EXPECT_TRUE(output.IsEmpty());
      EXPECT_EQ(notifier.messages, std::vector<std::string>{kEdgesTooLarge});
    }
  }
}

TEST_F(CutAndFitTest, AnAmountTooLargeForThirtyTwoBitsCutsNothing) {
  settings.Edges(0, 0, 2, 0);
  // Set after Edges, which fills the top field too and would overwrite it. The unreadable amount
  // counts as 0 while the left one still applies, so the width is 10 - 2 = 8 and the height stays
  // 10.
  settings.fields[SettingField::Top] = "99999999999";
  ASSERT_TRUE(Run(Picture(10, 10)));
  EXPECT_EQ(output.Width(), 8);
  EXPECT_EQ(output.Height(), 10);
}

TEST_F(CutAndFitTest, AmountsBelowZeroLeaveWhiteMarginsInsteadOfReadingOutside) {
  const WorkBitmap picture = Picture(4, 3);
  // A negative amount adds to the side: one row above and two columns on the right make 4 x 3 into
  // 6 x 4. The picture therefore starts at (0, 1), and (5, 3) lies in the right margin.
  settings.Edges(-1, 0, 0, -2);
  WorkBitmap copy;
  copy.Assign(picture);
  ASSERT_TRUE(Run(std::move(copy)));
  ASSERT_EQ(output.Width(), 6);
  ASSERT_EQ(output.Height(), 4);
  EXPECT_EQ(Colour(output, 0, 0), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(Colour(output, 0, 1), Colour(picture, 0, 0));
  EXPECT_EQ(Colour(output, 5, 3), (std::vector<int>{255, 255, 255}));
}

TEST_F(CutAndFitTest, WorksOutTheTargetSize) {
  struct Case {
    int width, height;
    ResizeChoice choice;
    std::string newValue;
    int targetWidth, targetHeight;
    std::string newValueAfter;
  };
  const auto W = ResizeChoice::Width;
  const auto H = ResizeChoice::Height;
  // The other side is the new value divided by the side ratio: 320 / (640 / 480) = 240. An empty
  // field is filled with the current side; zero, negative or unreadable text keeps the size and
  // stays in the field as typed. Without a resize choice even a valid 320 is ignored.
  const std::vector<Case> cases = {
      {640, 480, W, "", 640, 480, "640"},  // filled in, then kept
      {640, 480, H, "", 640, 480, "480"},
      {640, 480, W, "320", 320, 240, "320"},
      {640, 480, W, "0", 640, 480, "0"},
      {640, 480, W, "-1", 640, 480, "-1"},
      {640, 480, W, "abc", 640, 480, "abc"},
      {640, 480, W, "640", 640, 480, "640"},
      {200, 100, W, "101", 101, 50, "101"},  // 50.5 to the even 50
      {200, 100, W, "103", 103, 52, "103"},  // 51.5 to the even 52
      {2, 15, W, "1", 1, 7, "1"},            // just below 7.5 in the extended format
      {100, 200, H, "101", 50, 101, "101"},
      {640, 480, ResizeChoice::None, "320", 640, 480, "320"},
  };
  for (const Case& example : cases) {
    settings.Resize(example.choice, example.newValue);
    const WorkBitmap picture = Picture(example.width, example.height);
    WorkBitmap copy;
    copy.Assign(picture);
    output = WorkBitmap();
    ASSERT_TRUE(Run(std::move(copy)));
    const std::string label = std::to_string(example.width) + " x " +
                              std::to_string(example.height) + " to " + example.newValue;
    EXPECT_EQ(output.Width(), example.targetWidth) << label;
    EXPECT_EQ(output.Height(), example.targetHeight) << label;
    EXPECT_EQ(settings.fields[SettingField::NewValue], example.newValueAfter) << label;
    const bool scaled = output.Width() != example.width || output.Height() != example.height;
    // Scaling ends in 24 bits, a kept size in the device format, so the format tells which path
    // was taken.
    EXPECT_EQ(output.Format(), scaled ? PixelFormat::Bgr24 : PixelFormat::Device32) << label;
    EXPECT_TRUE(SamePixels(output, DefinedResult(picture, {}, example.targetWidth,
                                                 example.targetHeight)))
        << label;
  }
}

// Scaling straight from the read picture's rows gives what scaling a cut copy gives.
TEST_F(CutAndFitTest, CutAndScaleMatchTheDefinedSteps) {
  for (PixelFormat format : {PixelFormat::Device32, PixelFormat::Bgr24}) {
    // The cut leaves 271 x 183, which width 157 shrinks and height 411 enlarges.
    for (const auto& [choice, value] : std::vector<std::pair<ResizeChoice, std::string>>{
             {ResizeChoice::Width, "157"}, {ResizeChoice::Height, "411"}}) {
      const WorkBitmap picture = RandomPicture(301, 203, format, random);
      settings.Edges(3, 17, 29, 1).Resize(choice, value);
      WorkBitmap copy;
      copy.Assign(picture);
      output = WorkBitmap();
      ASSERT_TRUE(Run(std::move(copy)));
      // The expected size is taken from the output itself, so this compares pixels only;
      // WorksOutTheTargetSize checks the sizes.
      EXPECT_TRUE(SamePixels(output, DefinedResult(picture, {3, 17, 29, 1}, output.Width(),
                                                   output.Height())))
          << value;
    }
  }
}

TEST_F(CutAndFitTest, PassesOnScalingFailures) {
  settings.Resize(ResizeChoice::Width, "100");
  // 100 / (1000 / 1) is 0.1, and a picture cannot have a side of 0.
  EXPECT_THROW(Run(Picture(1000, 1)), ImageError);  // the height rounds to 0
  try {
    // Width and height are both 0, so the ratio is 0 / 0. The text is checked as well, which
    // EXPECT_THROW alone would not do.
    Run(WorkBitmap());  // a picture without pixels has no side ratio
    FAIL() << "an empty picture was scaled";
  } catch (const ImageError& error) {
    EXPECT_STREQ(error.what(), "Invalid floating point operation");
  }
  settings.Resize(ResizeChoice::Width, "2147483647");
  EXPECT_THROW(Run(Picture(1, 1000)), ImageError);  // far beyond memory
}

TEST_F(CutAndFitTest, AnEmptyPictureWithNothingToDoIsKeptAsItIs) {
  // The empty field is filled with the width, 0, which asks for no change. No ratio is worked out,
  // so this succeeds where a width of 100 throws.
  settings.Resize(ResizeChoice::Width, "");
  EXPECT_TRUE(Run(WorkBitmap()));
  EXPECT_TRUE(output.IsEmpty());
  EXPECT_EQ(settings.fields[SettingField::NewValue], "0");
}

TEST(ReadEdgeAmounts, CountsWhatIsNotAThirtyTwoBitWholeNumberAsZero) {
  // The whole text has to be the number: one leading sign is allowed, but a space, a fraction or
  // trailing letters make it 0. 2147483648 is one past the largest value and also gives 0. The
  // smallest value is written as a subtraction because the literal 2147483648 does not fit an int.
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"0", 0},          {"12", 12},   {"+7", 7},           {"-1", -1},
      {"2147483647", 2147483647},      {"2147483648", 0},   {"-2147483648", -2147483647 - 1},
      {"", 0},           {"abc", 0},   {"12abc", 0},        {" 5", 0},
      {"5 ", 0},         {"1.5", 0},   {"+-3", 0},          {"99999999999", 0}};
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(ParseWholeNumber(text), expected) << '"' << text << '"';
  }
  FieldSettings settings = EmptyNewValue();
  // Four different amounts, so two fields read in each other's place would show.
  settings.Edges(1, 2, 3, 4);
  const EdgeAmounts edges = ReadEdgeAmounts(settings);
  EXPECT_EQ(edges.top, 1);
  EXPECT_EQ(edges.bottom, 2);
  EXPECT_EQ(edges.left, 3);
  EXPECT_EQ(edges.right, 4);
}

// The whole call on files: existence, the reader's verdict, the source size.
class CutAndFitFileTest : public CutAndFitTest {
 protected:
  testing::TempFolder folder;
  // Starts at a size no picture has, so a reported 0 can be told from a value never written.
  SourceSize source{-1, -1};

  std::string PathOf(const std::string& name) const { return folder / name; }
};

TEST_F(CutAndFitFileTest, ReadsCutsAndReportsTheSourceSize) {
  const std::string path = PathOf("a.bmp");
  SaveBitmapFile(Picture(40, 30), path);
  settings.Edges(1, 2, 3, 4).Resize(ResizeChoice::Width, "");
  ASSERT_TRUE(CutAndFit(path, &output, source, settings, notifier));
  EXPECT_EQ(source.width, 40);
  EXPECT_EQ(source.height, 30);
  EXPECT_EQ(output.Width(), 33);
  EXPECT_EQ(output.Height(), 27);
  // The empty field takes the width after the cut, 40 - 3 - 4 = 33, while the source size stays
  // that of the file.
  EXPECT_EQ(settings.fields[SettingField::NewValue], "33");
}

// A colour JPEG is read at 24 bits; kept at its size it must still end as the
// device-format picture, scaled as the 24-bit one.
TEST_F(CutAndFitFileTest, AJpegSourceGivesTheDefinedResult) {
  const std::string path = PathOf("a.jpg");
  SaveJpegFile(Picture(45, 29), path);
  WorkBitmap read;
  // JPEG is lossy, so the picture that was saved cannot serve as the expected one. The file is
  // read back once and the defined steps start from those pixels.
  ReadJpegFile(path, read);
  const std::vector<std::pair<EdgeAmounts, std::string>> cases = {
      {{0, 0, 0, 0}, ""}, {{1, 2, 3, 4}, ""}, {{0, 5, 0, 6}, ""}, {{1, 2, 3, 4}, "20"}};
  for (const auto& [cut, newWidth] : cases) {
    const std::string label = std::to_string(cut.top) + " " + std::to_string(cut.right) +
                              " to " + newWidth;
    // The width has to be set anew each time, because a run fills in an empty field. A 45 left
    // over from the first case would make the second scale its 38 columns up.
    settings.Edges(cut.top, cut.bottom, cut.left, cut.right).Resize(ResizeChoice::Width, newWidth);
    output = WorkBitmap();
    ASSERT_TRUE(CutAndFit(path, &output, source, settings, notifier)) << label;
    EXPECT_TRUE(SamePixels(output, DefinedResult(read, cut, output.Width(), output.Height())))
        << label;
    EXPECT_EQ(output.Format(), newWidth.empty() ? PixelFormat::Device32 : PixelFormat::Bgr24)
        << label;
  }
}

TEST_F(CutAndFitFileTest, RefusedEdgesKeepTheSourceSize) {
  const std::string path = PathOf("a.bmp");
  SaveBitmapFile(Picture(40, 30), path);
  // 15 + 15 takes all 30 rows. The refusal comes after the file was read, so the source size is
  // already reported.
  settings.Edges(15, 15, 0, 0);
  EXPECT_FALSE(CutAndFit(path, &output, source, settings, notifier));
  EXPECT_EQ(source.width, 40);
  EXPECT_EQ(source.height, 30);
  EXPECT_TRUE(output.IsEmpty());
  EXPECT_EQ(notifier.messages, std::vector<std::string>{kEdgesTooLarge});
}

TEST_F(CutAndFitFileTest, ProducesNothingWithoutAPictureAndLeavesTheFieldAlone) {
  std::filesystem::create_directories(folder.Path() / "folder.bmp");
  // A readable picture under an extension the reader does not accept, so it is the name and not
  // the data that is refused.
  SaveBitmapFile(Picture(4, 4), PathOf("picture.tif"));
  settings.Resize(ResizeChoice::Width, "");
  for (const char* name : {"missing.bmp", "folder.bmp", "picture.tif"}) {
    // The first failure leaves 0 x 0 here, which would hide a later call that does not write the
    // size.
    source = {-1, -1};
    EXPECT_FALSE(CutAndFit(PathOf(name), &output, source, settings, notifier)) << name;
    EXPECT_EQ(source.width, 0) << name;
    EXPECT_EQ(source.height, 0) << name;
    EXPECT_TRUE(output.IsEmpty()) << name;
  }
  // The width is chosen with an empty field, yet nothing is filled in, because there was no
  // picture to take a width from.
  EXPECT_EQ(settings.fields[SettingField::NewValue], "");
  EXPECT_EQ(notifier.messages.size(), 1U) << "only the reader's message for the .tif file";
  EXPECT_FALSE(CutAndFit(PathOf("picture.tif"), nullptr, source, settings, notifier));
}

}  // namespace
}  // namespace crovanta
