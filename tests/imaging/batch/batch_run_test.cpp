// The batch run: output folders and names, what it skips, where it stops, and
// the "New value" fill-in that carries over to later entries; each run with one
// worker and with four, which must not differ in anything but the time.
#include "imaging/batch/batch_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "common/recording_notifier.h"
#include "common/temp_folder.h"
#include "imaging/batch/batch_driver.h"
#include "imaging/bitmap_fixtures.h"
#include "imaging/field_settings.h"
#include "imaging/files/file_system.h"
#include "imaging/formats/bmp_file.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/png_file.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

namespace fs = std::filesystem;

struct NameCase {
  const char* entry;
  std::optional<ResultFormat> format;
  std::optional<std::string> outputFolder;
  std::optional<std::string> expected;
};

class OutputNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputNameTest, FollowsTheOutputTable) {
  const NameCase& c = GetParam();
  EXPECT_EQ(OutputName(c.entry, BatchOptions{c.format, c.outputFolder}), c.expected);
}

const auto kNone = std::nullopt;
std::vector<NameCase> NameCases() {
  return {
        NameCase{"/pics/a.PNG", kNone, kNone, "/pics/new files/a.PNG"},
        NameCase{"/pics/A.BMP", kNone, kNone, "/pics/new files/A.BMP"},
        NameCase{"/pics/b.JPEG", kNone, kNone, "/pics/new files/b.jpg"},
        NameCase{"/pics/c.Gif", kNone, kNone, "/pics/new files/c.jpg"},
        NameCase{"/pics/D.JPG", kNone, kNone, "/pics/new files/D.jpg"},
        NameCase{"/pics/x.y.jpeg", kNone, kNone, "/pics/new files/x.y.jpg"},
        NameCase{"/pics/scan.tif", kNone, kNone, kNone},
        NameCase{"/pics/noext", ResultFormat::Png, kNone, kNone},
        NameCase{"/pics/new files/a.bmp", kNone, kNone, "/pics/new files/new files/a.bmp"},
        NameCase{"/a.bmp", kNone, kNone, "/new files/a.bmp"},
#ifndef _WIN32
        // A backslash belongs to the Linux file name.
        NameCase{"pics\\a.bmp", kNone, kNone, "new files/pics\\a.bmp"},
        // A path without a folder gets the system's own separator.
        NameCase{"a.png", kNone, kNone, "new files/a.png"},
        NameCase{"a.png", ResultFormat::Bmp, std::string("out"), "out/a.bmp"},
#else
        NameCase{"a.png", kNone, kNone, "new files\\a.png"},
        NameCase{"a.png", ResultFormat::Bmp, std::string("out"), "out\\a.bmp"},
        NameCase{"pics\\a.bmp", kNone, kNone, "pics\\new files\\a.bmp"},
        NameCase{"\\\\server\\share\\a.bmp", kNone, kNone, "\\\\server\\share\\new files\\a.bmp"},
        NameCase{"C:\\a.png", kNone, std::string("D:"), "D:a.png"},
        NameCase{"C:\\a.png", kNone, std::string("D:\\out\\"), "D:\\out\\a.png"},
        NameCase{"C:\\pics\\a.bmp", kNone, kNone, "C:\\pics\\new files\\a.bmp"},
        NameCase{"C:a.bmp", kNone, kNone, "C:new files\\a.bmp"},
        NameCase{"C:/pics/a.bmp", kNone, kNone, "C:/pics/new files/a.bmp"},
        NameCase{"C:\\a.bmp", kNone, std::string("C:/out"), "C:/out/a.bmp"},
#endif
        // A chosen format replaces writer and extension; a source already in
        // that format keeps its name.
        NameCase{"/pics/a.bmp", ResultFormat::Png, kNone, "/pics/new files/a.png"},
        NameCase{"/pics/A.PNG", ResultFormat::Png, kNone, "/pics/new files/A.PNG"},
        NameCase{"/pics/A.BMP", ResultFormat::Jpeg, kNone, "/pics/new files/A.jpg"},
        NameCase{"/pics/b.JPEG", ResultFormat::Bmp, kNone, "/pics/new files/b.bmp"},
        NameCase{"/pics/D.JPG", ResultFormat::Jpeg, kNone, "/pics/new files/D.jpg"},
        NameCase{"/pics/a.bmp", kNone, std::string("/out"), "/out/a.bmp"},
        NameCase{"/pics/b.gif", kNone, std::string("/out/"), "/out/b.jpg"}};
}

INSTANTIATE_TEST_SUITE_P(Entries, OutputNameTest, ::testing::ValuesIn(NameCases()));

using testing::FieldSettings;

// What a run came to, entry by entry, as its reporter heard it in file order.
struct BatchReport {
  std::size_t written = 0;
  // Entries for which nothing was written (skipped, refused or not supported).
  std::vector<std::string> notWritten;
  std::vector<std::string> reported;  // "index/count path"
  std::vector<std::size_t> skipped;
};

class ReportingReporter : public EntryReporter {
 public:
  explicit ReportingReporter(Notifier& notifier) : notifier_(notifier) {}
  void Report(std::size_t index, std::size_t count, const std::string& entry,
              const EntryOutcome& outcome) override {
    report.reported.push_back(std::to_string(index) + "/" + std::to_string(count) + " " + entry);
    for (const std::string& message : outcome.messages) notifier_.ShowMessage(message);
    if (outcome.error) {
      error = outcome.error;
    } else if (outcome.prepared.outcome == PreparedEntry::Outcome::Ready) {
      ++report.written;
      return;
    } else if (outcome.prepared.outcome == PreparedEntry::Outcome::Skipped) {
      report.skipped.push_back(index);
    }
    report.notWritten.push_back(entry);
  }
  BatchReport report;
  std::exception_ptr error;

 private:
  Notifier& notifier_;
};

class BatchRunTest : public ::testing::TestWithParam<unsigned> {
 protected:
  // A grey BMP source of the given size.
  std::string Source(const std::string& name, int width, int height) {
    const std::string path = Utf8In(name);
    fs::create_directories(PathFromUtf8(path).parent_path());
    WorkBitmap picture;
    picture.Reset(width, height, PixelFormat::Bgr24, InitialPixels::White);
    SaveBitmapFile(picture, path);
    return path;
  }

  WorkBitmap Result(const std::string& name) {
    WorkBitmap result;
    ReadBmpFile(Utf8In(name), result);
    return result;
  }

  // The UTF-8 path of `name` (UTF-8) inside the test folder.
  std::string Utf8In(const std::string& name) const {
    return Utf8FromPath(folder.Path() / PathFromUtf8(name));
  }

  // Raises the error that stopped the run, as the window shows it.
  BatchReport Run(const std::vector<std::string>& entries, const BatchOptions& options = {}) {
    ReportingReporter reporter(notifier);
    RunBatch(entries, settings, reporter, RunOptions{options, GetParam()});
    if (reporter.error) std::rethrow_exception(reporter.error);
    return reporter.report;
  }

  testing::TempFolder folder;
  FieldSettings settings;
  testing::RecordingNotifier notifier;
};

TEST_P(BatchRunTest, WritesBesideEachSourceAndSkipsWhatIsNoFile) {
  const std::string a = Source("one/a.bmp", 20, 10);
  const std::string b = Source("two/B.BMP", 8, 8);
  testing::WriteBytes(folder / "three/scan.tif", {1, 2, 3});
  fs::create_directories(folder.Path() / "four/old");
  settings.fields[SettingField::Left] = "5";

  const BatchReport report = Run({a, b, folder / "three/scan.tif", folder / "four/old",
                                  folder / "five/gone.bmp"});

  EXPECT_EQ(report.written, 2u);
  EXPECT_EQ(report.notWritten, (std::vector<std::string>{folder / "three/scan.tif", folder / "four/old",
                                                         folder / "five/gone.bmp"}));
  EXPECT_EQ(Result("one/new files/a.bmp").Width(), 15);
  EXPECT_EQ(Result("two/new files/B.BMP").Width(), 3);
  // The only message is the reader's, for the kind it does not take.
  EXPECT_EQ(notifier.messages,
            std::vector<std::string>{"File type not supported: \"" + folder / "three/scan.tif" + "\""});
  // The folder is made before the entry is looked at, also for entries that write nothing.
  for (const char* made : {"three/new files", "four/new files"}) {
    EXPECT_TRUE(fs::is_directory(folder.Path() / made)) << made;
  }
  // One level only: the missing folder "five" is not created.
  EXPECT_FALSE(fs::exists(folder.Path() / "five"));
  EXPECT_TRUE(fs::is_empty(folder.Path() / "three/new files"));
}

// The first bytes of a file: what it really is, whatever its name says.
std::string Signature(const std::string& path) {
  const std::vector<std::uint8_t> bytes = testing::ReadBytes(path);
  if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P') return "PNG";
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return "JPEG";
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return "BMP";
  return "?";
}

// A 1 x 1 GIF with one white pixel.
const std::vector<std::uint8_t> kTinyGif = {
    'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 255, 255, 0, 0, 0,
    ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, ';'};

TEST_P(BatchRunTest, EachKindGetsItsWriterAndName) {
  const WorkBitmap picture = testing::GreyPicture(4, 3, {});
  SavePngFile(picture, folder / "a.PNG");
  SaveJpegFile(picture, folder / "b.JPEG");
  testing::WriteBytes(folder / "c.gif", kTinyGif);
  SaveBitmapFile(picture, folder / "d.bmp");

  Run({folder / "a.PNG", folder / "b.JPEG", folder / "c.gif", folder / "d.bmp"});

  EXPECT_EQ(Signature(folder / "new files/a.PNG"), "PNG");
  EXPECT_EQ(Signature(folder / "new files/b.jpg"), "JPEG");
  EXPECT_EQ(Signature(folder / "new files/c.jpg"), "JPEG");
  EXPECT_EQ(Signature(folder / "new files/d.bmp"), "BMP");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path() / "new files"), {}), 4);

  Run({folder / "d.bmp"}, BatchOptions{ResultFormat::Png, std::nullopt});
  EXPECT_EQ(Signature(folder / "new files/d.png"), "PNG");
}

TEST_P(BatchRunTest, LaterEntryWinsASharedResultName) {
  testing::WriteBytes(folder / "x.gif", kTinyGif);  // 1 x 1
  SaveJpegFile(testing::GreyPicture(8, 8, {}), folder / "x.jpg");

  Run({folder / "x.gif", folder / "x.jpg"});

  WorkBitmap result;
  ReadJpegFile(folder / "new files/x.jpg", result);
  EXPECT_EQ(result.Width(), 8);
}

TEST_P(BatchRunTest, RefusedEdgesSkipOnlyThatEntry) {
  const std::string small = Source("small.bmp", 4, 4);
  const std::string large = Source("large.bmp", 40, 40);
  settings.fields[SettingField::Top] = "2";
  settings.fields[SettingField::Bottom] = "2";

  const BatchReport report = Run({small, large});

  EXPECT_EQ(report.written, 1u);
  EXPECT_EQ(notifier.messages.size(), 1u);
  EXPECT_FALSE(fs::exists(folder.Path() / "new files/small.bmp"));
  EXPECT_EQ(Result("new files/large.bmp").Height(), 36);
}

TEST_P(BatchRunTest, FilledInWidthCarriesOverToLaterEntries) {
  const std::string first = Source("first.bmp", 40, 20);
  const std::string second = Source("second.bmp", 80, 80);
  settings.choice = ResizeChoice::Width;
  settings.fields[SettingField::NewValue] = "";

  Run({first, second});

  EXPECT_EQ(settings.FieldText(SettingField::NewValue), "40");
  const WorkBitmap scaled = Result("new files/second.bmp");
  EXPECT_EQ(scaled.Width(), 40);
  EXPECT_EQ(scaled.Height(), 40);
}

TEST_P(BatchRunTest, ErrorStopsTheRunAndKeepsEarlierResults) {
  const std::string before = Source("before.bmp", 3, 3);
  testing::WriteBytes(folder / "damaged.bmp", {'B', 'A', 0, 0});
  const std::string after = Source("after.bmp", 3, 3);

  try {
    Run({before, folder / "damaged.bmp", after});
    FAIL() << "the damaged file went through";
  } catch (const ImageError& error) {
    EXPECT_STREQ(error.what(), "Bitmap image is not valid");
  }
  EXPECT_TRUE(fs::exists(folder.Path() / "new files/before.bmp"));
  EXPECT_FALSE(fs::exists(folder.Path() / "new files/after.bmp"));
}

TEST_P(BatchRunTest, ResultThatCannotBeWrittenRaises) {
  const std::string source = Source("a.bmp", 3, 3);
  // The output folder cannot be made: a file holds its name.
  testing::WriteBytes(folder / "new files", {0});
  EXPECT_THROW(Run({source}), ImageError);
}

#ifndef _WIN32
// The text of the error the run raises, or "" when it raises none.
std::string RunError(const std::function<void()>& run) {
  try {
    run();
  } catch (const ImageError& error) {
    return error.what();
  }
  return "";
}

// A folder the user may not write in: the error names why "new files" could
// not be made there, not that it is missing. Run as a user without rights
// (root writes anywhere), in a child process.
TEST_P(BatchRunTest, ResultInAFolderWithoutRightsNamesWhyItsFolderIsMissing) {
  const std::string source = Source("a.bmp", 3, 3);
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec |
                             fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(folder.Path(), readOnly);
  const std::string expected =
      "Cannot create file \"" + Utf8In("new files/a.bmp") + "\". Permission denied\n";
  const auto runAsUserWithoutRights = [&] {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) std::_Exit(2);
    const std::string error = RunError([&] { Run({source}); });
    std::_Exit(error + "\n" == expected ? 0 : (std::fputs(error.c_str(), stderr), 1));
  };
  EXPECT_EXIT(runAsUserWithoutRights(), ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(folder.Path() / "new files"));
  fs::permissions(folder.Path(), fs::perms::owner_write, fs::perm_options::add);
}
#endif

TEST_P(BatchRunTest, ReplacesEarlierResultsAndWritesWhereAsked) {
  const std::string source = Source("a.bmp", 6, 6);
  testing::WriteBytes(folder / "new files/a.bmp", std::vector<std::uint8_t>(3000, 1));
  Run({source});
  EXPECT_EQ(Result("new files/a.bmp").Width(), 6);

  const BatchReport report = Run({source}, BatchOptions{ResultFormat::Bmp, folder / "elsewhere"});
  EXPECT_EQ(report.written, 1u);
  EXPECT_EQ(Result("elsewhere/a.bmp").Width(), 6);
}

TEST_P(BatchRunTest, NamesOutsideEveryCodePageAreReadWrittenAndReplaced) {
  // UTF-8 names of Latin, Cyrillic and CJK letters: no narrow code page holds all.
  const std::string folderName = "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE \xE2\x82\xAC";
  const std::string fileName = "\xE5\x86\x99\xE7\x9C\x9F Stra\xC3\x9F" "e.bmp";
  const std::string source = Source(folderName + "/" + fileName, 6, 4);
  settings.fields[SettingField::Left] = "2";
  for (int run = 0; run < 2; ++run) {  // the second run replaces the first's result
    const BatchReport report = Run({source});
    EXPECT_EQ(report.written, 1u);
  }
  const std::u8string resultName(reinterpret_cast<const char8_t*>(fileName.c_str()));
  const std::u8string folderU8(reinterpret_cast<const char8_t*>(folderName.c_str()));
  const fs::path newFiles = folder.Path() / fs::path(folderU8) / u8"new files";
  EXPECT_TRUE(fs::is_regular_file(newFiles / fs::path(resultName)));
  EXPECT_EQ(std::distance(fs::directory_iterator(newFiles), {}), 1) << "a part was left behind";
  EXPECT_EQ(Result(folderName + "/new files/" + fileName).Width(), 4);
}

TEST_P(BatchRunTest, NeverWritesOverItsOwnSource) {
  const std::string source = Source("a.bmp", 6, 6);
  const auto before = testing::ReadBytes(source);
  settings.fields[SettingField::Left] = "1";

  const BatchReport report = Run({source}, BatchOptions{std::nullopt, folder.Path().string()});

  EXPECT_EQ(report.written, 0u);
  EXPECT_EQ(notifier.messages,
            std::vector<std::string>{"The result would replace its own source: \"" + source + "\""});
  EXPECT_EQ(testing::ReadBytes(source), before);
}

TEST_P(BatchRunTest, ReportsEachEntryOfTheListItStartedWithInFileOrder) {
  const std::string a = Source("a.bmp", 2, 2);
  const BatchReport report = Run({a, folder / "gone.bmp"});
  EXPECT_EQ(report.reported, (std::vector<std::string>{"0/2 " + a, "1/2 " + folder / "gone.bmp"}));
  EXPECT_EQ(report.skipped, std::vector<std::size_t>{1});
}

// The run's decode policy reaches the reads of the streamed path and of the
// whole-picture path (white margins): a policy that stages every JPEG, with
// the library's requests made to arrive otherwise, is met in every read of
// that run and no other, and the results are those of one decoder.
TEST_P(BatchRunTest, TheRunsDecodePolicyReachesEveryRead) {
  std::vector<int> grey;
  for (int i = 0; i < 64 * 48; ++i) grey.push_back(i * 7 % 256);
  SaveJpegFile(testing::GreyPicture(64, 48, grey), folder / "a.jpg");
  for (const char* top : {"0", "-2"}) {
    SCOPED_TRACE(std::string("top edge ") + top);
    settings.fields[SettingField::Top] = top;
    BatchOptions oneDecoder;
    oneDecoder.decoding = OneDecoderPolicy();
    Run({folder / "a.jpg"}, oneDecoder);
    const auto expected = testing::ReadBytes(folder / "new files/a.jpg");

    BatchOptions askedOtherwise;
    askedOtherwise.decoding.staging = JpegStageUse::Always;
    askedOtherwise.decoding.requests = JpegRequestDistortion::SampleArray;
    Run({folder / "a.jpg"}, askedOtherwise);
    EXPECT_TRUE(askedOtherwise.decoding.stagingFaults->Met());
    EXPECT_FALSE(oneDecoder.decoding.stagingFaults->Met());
    EXPECT_EQ(testing::ReadBytes(folder / "new files/a.jpg"), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, BatchRunTest, ::testing::Values(1u, 4u));

}  // namespace
}  // namespace crovanta
