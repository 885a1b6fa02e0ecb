// crovanta-batch --recursive end to end, in-process: folders named on the
// command line or in a list stand for the pictures in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "cli/batch_command.h"
#include "common/temp_folder.h"
#include "imaging/formats/bmp_file.h"

namespace crovanta {
namespace {

namespace fs = std::filesystem;

class RecursiveTest : public ::testing::Test {
 protected:
  int Run(const std::vector<std::string>& arguments) {
    err.str("");
    return RunBatchCommand(arguments, out, err, ErrorStream::File);
  }

  // The path of `relative` in the folder with the system's own separators, as
  // the folders' walk writes the names it finds.
  std::string Native(const std::string& relative) const {
    return (folder.Path() / fs::path(relative).make_preferred()).string();
  }

  // A small BMP as wide as `width`, so each result tells its source.
  void Picture(const std::string& relative, int width = 4) {
    WorkBitmap picture;
    picture.Reset(width, 3, PixelFormat::Bgr24, InitialPixels::White);
    fs::create_directories(fs::path(folder / relative).parent_path());
    SaveBitmapFile(picture, folder / relative);
  }

  int WidthOf(const std::string& relative) {
    WorkBitmap result;
    ReadBmpFile(folder / relative, result);
    return result.Width();
  }

  // Every file under the folder, relative to it, in the walk order of fs.
  std::vector<std::string> Tree() {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder.Path()).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  testing::TempFolder folder;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(RecursiveTest, FoldersOnTheCommandLineAndInListsStandForTheirPictures) {
  for (const char* name : {"photos/a.bmp", "photos/trip/b.bmp", "photos/.thumbs/c.bmp",
                           "photos/new files/old.bmp", "scans/d.bmp", "loose.bmp"}) {
    Picture(name);
  }
  testing::WriteBytes(folder / "photos/notes.txt", {'x'});
  std::ofstream(folder / "list") << folder / "scans" << '\n';

  EXPECT_EQ(Run({"-r", "--left", "1", folder / "photos", "--files-from", folder / "list",
                 folder / "loose.bmp"}),
            0);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(Tree(), (std::vector<std::string>{
                        "list", "loose.bmp", "new files/loose.bmp", "photos/.thumbs/c.bmp",
                        "photos/a.bmp", "photos/new files/a.bmp", "photos/new files/old.bmp",
                        "photos/notes.txt", "photos/trip/b.bmp", "photos/trip/new files/b.bmp",
                        "scans/d.bmp", "scans/new files/d.bmp"}));
  EXPECT_EQ(WidthOf("photos/trip/new files/b.bmp"), 3);
}

TEST_F(RecursiveTest, WithoutTheOptionAFolderIsPassedOverAsBefore) {
  Picture("photos/a.bmp");
  EXPECT_EQ(Run({folder / "photos"}), 1);
  EXPECT_EQ(err.str(), folder / "photos" + ": not an existing file; skipped\n");
  EXPECT_FALSE(fs::exists(folder / "photos/new files"));
}

// Equal names from different folders share one result in --out-dir: the later
// is kept and said so. The output folder inside the tree holds earlier results,
// which are never taken for sources.
TEST_F(RecursiveTest, EqualNamesIntoOneOutputFolderKeepTheLaterAndEarlierResultsStayResults) {
  Picture("photos/x.bmp", 4);
  Picture("photos/sub/x.bmp", 6);
  Picture("photos/out/earlier.bmp", 9);
  EXPECT_EQ(Run({"--recursive", "--out-dir", Native("photos/out"), folder / "photos"}), 0);

  EXPECT_EQ(err.str(), Native("photos/x.bmp") + " and " + Native("photos/sub/x.bmp") + " both give " +
                           Native("photos/out/x.bmp") + ": the later, " + Native("photos/sub/x.bmp") +
                           ", is kept\n");
  EXPECT_EQ(WidthOf("photos/out/x.bmp"), 6);
  EXPECT_EQ(WidthOf("photos/out/earlier.bmp"), 9);
  EXPECT_EQ(WidthOf("photos/x.bmp"), 4);
  EXPECT_EQ(WidthOf("photos/sub/x.bmp"), 6);
}

TEST_F(RecursiveTest, AFolderWithoutPicturesIsSaidToBeEmpty) {
  fs::create_directories(folder.Path() / "empty/new files");
  Picture("empty/new files/a.bmp");
  EXPECT_EQ(Run({"-r", folder / "empty"}), 0);
  EXPECT_EQ(err.str(), folder / "empty" + ": no picture files in this folder\n");
}

#ifndef _WIN32
// The rest is written, the folder named with the reason, and the status says
// not everything was. Run as a user without rights (root reads anywhere).
TEST_F(RecursiveTest, AFolderThatCannotBeReadIsNamedAndMakesTheStatusOne) {
  Picture("photos/a.bmp");
  Picture("photos/locked/b.bmp");
  fs::permissions(folder.Path() / "photos", fs::perms::all);
  fs::permissions(folder.Path() / "photos/locked", fs::perms::none);
  const auto runWithoutRights = [&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
    const int status = Run({"-r", folder / "photos"});
    const std::string expected = Native("photos/locked") + ": the folder cannot be read: Permission denied\n";
    const bool asExpected = status == 1 && err.str() == expected && fs::exists(folder / "photos/new files/a.bmp");
    std::_Exit(asExpected ? 0 : (std::fputs(err.str().c_str(), stderr), 1));
  };
  EXPECT_EXIT(runWithoutRights(), ::testing::ExitedWithCode(0), "");
  fs::permissions(folder.Path() / "photos/locked", fs::perms::owner_all);
}
#endif

}  // namespace
}  // namespace crovanta
