// No original of a run is ever replaced and no result lands where it was not
// asked for: results that would take a source's place, a planted "new files"
// link, and sources whose results share a name, each with every original's
// bytes checked afterwards.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/batch_command.h"
#include "common/temp_folder.h"
#include "imaging/formats/bmp_file.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/png_file.h"

namespace crovanta {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A white picture `width` pixels wide and 4 high, in the format its name says.
void WriteSource(const std::string& path, int width) {
  if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path());
  WorkBitmap picture;
  picture.Reset(width, 4, PixelFormat::Bgr24, InitialPixels::White);
  if (fs::path(path).extension() == ".png") {
    SavePngFile(picture, path);
  } else {
    SaveBitmapFile(picture, path);
  }
}

int WidthOf(const std::string& path) {
  WorkBitmap picture;
  const std::string kind = fs::path(path).extension().string();
  if (kind == ".jpg") {
    ReadJpegFile(path, picture);
  } else if (kind == ".png") {
    ReadPngFile(path, picture);
  } else {
    ReadBmpFile(path, picture);
  }
  return picture.Width();
}

Lines LinesOf(const std::string& text) {
  Lines lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Runs in the folder of its files, so that paths read as a user types them.
class RunInFolder : public ::testing::Test {
 protected:
  RunInFolder() : previous_(fs::current_path()) { fs::current_path(folder.Path()); }
  ~RunInFolder() override { fs::current_path(previous_); }

  int Run(const std::vector<std::string>& arguments) {
    err.str("");
    std::ostringstream out;
    return RunBatchCommand(arguments, out, err, /*errIsTerminal=*/false);
  }

  testing::TempFolder folder;
  std::ostringstream err;

 private:
  fs::path previous_;
};

struct RunCase {
  const char* name;
  std::vector<std::pair<std::string, int>> sources;  // path and width
  std::vector<std::pair<std::string, std::string>> folderLinks;  // link and the folder it names
  std::vector<std::string> arguments;
  int status;
  Lines lines;          // on standard error, before the summary
  std::string summary;  // the summary's counts
  std::map<std::string, int> resultWidths;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class SourcesAndResultsTest : public RunInFolder, public ::testing::WithParamInterface<RunCase> {};

TEST_P(SourcesAndResultsTest, NoOriginalIsReplacedAndEveryCollisionIsTold) {
  const RunCase& c = GetParam();
  std::map<std::string, std::vector<std::uint8_t>> originals;
  for (const auto& [path, width] : c.sources) {
    WriteSource(path, width);
    originals[path] = testing::ReadBytes(path);
  }
  for (const auto& [link, target] : c.folderLinks) {
    fs::create_directories(target);
    std::error_code linkError;
    fs::create_directory_symlink(target, link, linkError);
    if (linkError) GTEST_SKIP() << "this system cannot make a link to a folder here: " << linkError.message();
  }
  std::vector<std::string> arguments = {"--verbose"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

  EXPECT_EQ(Run(arguments), c.status);

  Lines lines = LinesOf(err.str());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("crovanta-batch: " + c.summary + " in ", 0), 0u) << lines.back();
  lines.pop_back();
  EXPECT_EQ(lines, c.lines);
  for (const auto& [path, bytes] : originals) EXPECT_EQ(testing::ReadBytes(path), bytes) << path;
  for (const auto& [path, width] : c.resultWidths) EXPECT_EQ(WidthOf(path), width) << path;
}

// Folders are named with a final "/" and bare names as "./a.bmp", so that every
// result path reads alike on every system.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourcesAndResultsTest,
    ::testing::Values(
        RunCase{"OutDirIsTheSourcesFolder", {{"a.bmp", 6}, {"a.png", 7}}, {},
                {"--out-dir", "./", "--format", "png", "a.bmp", "a.png"}, 1,
                {"a.bmp: The result would replace another source of this run: \"./a.png\"",
                 "a.png: The result would replace its own source: \"a.png\""},
                "0 written, 2 failed, 0 skipped", {}},
        RunCase{"OutDirIsALaterSourcesFolder", {{"other/a.bmp", 6}, {"src/a.bmp", 7}}, {},
                {"--out-dir", "src/", "other/a.bmp", "src/a.bmp"}, 1,
                {"other/a.bmp: The result would replace another source of this run: \"src/a.bmp\"",
                 "src/a.bmp: The result would replace its own source: \"src/a.bmp\""},
                "0 written, 2 failed, 0 skipped", {}},
        RunCase{"PlantedNewFilesLinkToTheSourcesFolder", {{"a.bmp", 6}}, {{"new files", "."}},
                {"./a.bmp"}, 1, {"./a.bmp: \"./new files\" is a link, not a folder: not written"},
                "0 written, 1 failed, 0 skipped", {}},
        RunCase{"AResultThatIsALaterSource", {{"a.bmp", 6}, {"new files/a.bmp", 7}}, {},
                {"./a.bmp", "./new files/a.bmp"}, 1,
                {"./a.bmp: The result would replace another source of this run: \"./new files/a.bmp\""},
                "1 written, 1 failed, 0 skipped", {{"new files/new files/a.bmp", 7}}},
        RunCase{"TwoFoldersIntoOneOutDir", {{"p/a.bmp", 6}, {"q/a.bmp", 7}}, {},
                {"--out-dir", "out/", "p/a.bmp", "q/a.bmp"}, 0,
                {"p/a.bmp and q/a.bmp both give out/a.bmp: the later, q/a.bmp, is kept"},
                "1 written, 0 failed, 0 skipped", {{"out/a.bmp", 7}}},
        RunCase{"TwoKindsGiveOneName", {{"a.png", 6}, {"a.bmp", 7}}, {},
                {"--format", "jpg", "./a.png", "./a.bmp", "--jobs", "2"}, 0,
                {"./a.png and ./a.bmp both give ./new files/a.jpg: the later, ./a.bmp, is kept"},
                "1 written, 0 failed, 0 skipped", {{"new files/a.jpg", 7}}},
        RunCase{"ASourceListedTwice", {{"a.bmp", 6}}, {}, {"./a.bmp", "./a.bmp"}, 0,
                {"./a.bmp and ./a.bmp both give ./new files/a.bmp: the later, ./a.bmp, is kept"},
                "1 written, 0 failed, 0 skipped", {{"new files/a.bmp", 6}}},
        RunCase{"OutDirReachedThroughALink", {{"a.bmp", 6}}, {{"chosen", "real"}},
                {"--out-dir", "chosen/", "a.bmp"}, 0, {}, "1 written, 0 failed, 0 skipped",
                {{"real/a.bmp", 6}}}),
    [](const ::testing::TestParamInfo<RunCase>& test) { return std::string(test.param.name); });

#ifndef _WIN32
// Another user of a shared folder makes "new files" a link into the victim's
// private folder; the victim's run must not replace the victim's own file
// there. As root the link gets another owner, as it would have.
TEST_F(RunInFolder, APlantedNewFilesLinkOfAnotherUserIsRefused) {
  const std::vector<std::uint8_t> mine = {'m', 'i', 'n', 'e'};
  testing::WriteBytes(folder / "private/holiday.bmp", mine);
  fs::permissions(folder.Path() / "private", fs::perms::owner_all);
  WriteSource(folder / "shared/holiday.bmp", 6);
  fs::create_directory_symlink(folder.Path() / "private", folder.Path() / "shared/new files");
  if (geteuid() == 0) {
    ASSERT_EQ(lchown((folder / "shared/new files").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((folder / "shared").c_str(), 65534, 65534), 0);
  }

  EXPECT_EQ(Run({"shared/holiday.bmp"}), 1);

  EXPECT_EQ(err.str(), "shared/holiday.bmp: \"shared/new files\" is a link, not a folder: not written\n");
  EXPECT_EQ(testing::ReadBytes(folder / "private/holiday.bmp"), mine);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path() / "private"), {}), 1);
}

#endif

}  // namespace
}  // namespace crovanta
