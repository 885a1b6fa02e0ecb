// The picture files of a folder tree: which, in what order, and what is
// passed over (results of earlier runs, hidden entries, links to folders,
// folders that cannot be read).
#include "imaging/files/picture_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "common/temp_folder.h"
#include "imaging/files/file_system.h"

namespace crovanta {
namespace {

namespace fs = std::filesystem;

class PictureFoldersTest : public ::testing::Test {
 protected:
  // The path of `relative` in the folder as the walker writes it: with the
  // system's own separators throughout.
  std::string Native(const std::string& relative) const {
    return Utf8FromPath(folder.Path() / fs::path(relative).make_preferred());
  }

  void Make(const std::string& relative, std::size_t bytes = 3) {
    testing::WriteBytes(folder / relative, std::vector<std::uint8_t>(bytes, 7));
  }

  // The pictures found, relative to the folder, with "/" between names.
  std::vector<std::string> Walk(const std::string& start, PictureFolderVisitor visitor = {}) {
    std::vector<std::string> found;
    visitor.picture = [&](const std::string& path, std::uintmax_t) {
      found.push_back(PathFromUtf8(path).lexically_relative(folder.Path()).generic_string());
    };
    visitor.unreadable = [&](const std::string& where, const std::string& reason) {
      unreadable.emplace_back(where, reason);
    };
    WalkPictureFolder(start, visitor);
    return found;
  }

  testing::TempFolder folder;
  std::vector<std::pair<std::string, std::string>> unreadable;
};

TEST(NaturalNameOrder, DigitRunsByValueLettersWithoutCaseNamesBeforeExtensions) {
  const std::vector<std::pair<const char*, const char*>> ordered = {
      {"img2.jpg", "img10.jpg"}, {"img9.jpg", "IMG10.jpg"}, {"a.png", "B.png"},
      {"x1y2", "x1y10"},         {"007.gif", "8.gif"},      {"photo.jpg", "photo 2.jpg"},
      {"Img1.jpg", "img1.jpg"},  {"01.bmp", "1.bmp"},       {"a.jpg", "a.png"},       {"z99999999999999999999", "z100000000000000000000"},
  };
  for (const auto& [first, second] : ordered) {
    EXPECT_TRUE(NaturalNameLess(first, second)) << first << " before " << second;
    EXPECT_FALSE(NaturalNameLess(second, first)) << first << " before " << second;
  }
  EXPECT_FALSE(NaturalNameLess("same.jpg", "same.jpg"));
}

TEST_F(PictureFoldersTest, FilesInNaturalOrderBeforeSubfoldersEveryKindInAnyCase) {
  for (const char* name : {"t/img10.JPG", "t/img2.jpeg", "t/b/1.png", "t/a10/x.gif", "t/a9/y.BMP",
                           "t/notes.txt", "t/noext", "t/img1.Png", "t/a9/deeper/z.gif"}) {
    Make(name);
  }
  EXPECT_EQ(Walk(folder / "t"),
            (std::vector<std::string>{"t/img1.Png", "t/img2.jpeg", "t/img10.JPG", "t/a9/y.BMP",
                                      "t/a9/deeper/z.gif", "t/a10/x.gif", "t/b/1.png"}));
  EXPECT_TRUE(unreadable.empty());
}

TEST_F(PictureFoldersTest, ResultsOfEarlierRunsAndHiddenEntriesArePassedOver) {
  for (const char* name : {"t/a.jpg", "t/new files/a.jpg", "t/sub/new files/b.jpg", "t/.cache/c.jpg",
                           "t/.hidden.jpg", "t/sub/d.png"}) {
    Make(name);
  }
  EXPECT_EQ(Walk(folder / "t"), (std::vector<std::string>{"t/a.jpg", "t/sub/d.png"}));
  // A folder the user names is entered whatever its name.
  EXPECT_EQ(Walk(Native("t/new files")), (std::vector<std::string>{"t/new files/a.jpg"}));
  EXPECT_EQ(Walk(Native("t/.cache")), (std::vector<std::string>{"t/.cache/c.jpg"}));
}

TEST_F(PictureFoldersTest, FoldersTheCallerNamesAreNotEntered) {
  Make("t/a.jpg");
  Make("t/out/a.jpg");
  PictureFolderVisitor visitor;
  visitor.skipFolder = [&](const std::string& path) { return path == Native("t/out"); };
  EXPECT_EQ(Walk(folder / "t", visitor), (std::vector<std::string>{"t/a.jpg"}));
}

TEST_F(PictureFoldersTest, SizesAreThoseOfTheFiles) {
  Make("t/a.jpg", 10);
  Make("t/b.jpg", 2000);
  std::uintmax_t total = 0;
  PictureFolderVisitor visitor;
  visitor.picture = [&](const std::string&, std::uintmax_t size) { total += size; };
  WalkPictureFolder(folder / "t", visitor);
  EXPECT_EQ(total, 2010u);
}

TEST_F(PictureFoldersTest, AStopEndsTheWalk) {
  for (const char* name : {"t/a.jpg", "t/b.jpg", "t/c/d.jpg"}) Make(name);
  std::size_t seen = 0;
  PictureFolderVisitor visitor;
  visitor.picture = [&](const std::string&, std::uintmax_t) { ++seen; };
  visitor.stopped = [&] { return seen == 1; };
  WalkPictureFolder(folder / "t", visitor);
  EXPECT_EQ(seen, 1u);
}

#ifndef _WIN32
// A link back to the tree's top would lead round for ever; links to folders
// are not followed, a link to a picture counts as the picture.
TEST_F(PictureFoldersTest, LinksToFoldersAreNotFollowedSoALoopEnds) {
  Make("t/a.jpg");
  Make("elsewhere/far.jpg");
  fs::create_directory_symlink(folder.Path() / "t", folder.Path() / "t/loop");
  fs::create_directory_symlink(folder.Path() / "elsewhere", folder.Path() / "t/away");
  fs::create_symlink(folder.Path() / "elsewhere/far.jpg", folder.Path() / "t/linked.jpg");
  fs::create_symlink(folder.Path() / "missing.jpg", folder.Path() / "t/dangling.jpg");
  EXPECT_EQ(Walk(folder / "t"), (std::vector<std::string>{"t/a.jpg", "t/linked.jpg"}));
}

// Reported once with the system's reason, and the rest of the tree is still
// walked. Run as a user without rights (root reads anywhere), in a child.
TEST_F(PictureFoldersTest, AFolderThatCannotBeReadIsReportedAndTheWalkGoesOn) {
  for (const char* name : {"t/a/x.jpg", "t/b/y.jpg", "t/z.jpg"}) Make(name);
  fs::permissions(folder.Path() / "t/a", fs::perms::none);
  const auto walkWithoutRights = [&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
    const std::vector<std::string> found = Walk(folder / "t");
    const bool asExpected = found == std::vector<std::string>{"t/z.jpg", "t/b/y.jpg"} &&
                            unreadable.size() == 1 && unreadable[0].first == Native("t/a") &&
                            unreadable[0].second == "Permission denied";
    std::_Exit(asExpected ? 0 : 1);
  };
  EXPECT_EXIT(walkWithoutRights(), ::testing::ExitedWithCode(0), "");
  fs::permissions(folder.Path() / "t/a", fs::perms::owner_all);
}
#endif

#ifdef _WIN32
// Explorer hides what carries the hidden attribute, whatever its name.
TEST_F(PictureFoldersTest, EntriesWithTheHiddenAttributeArePassedOver) {
  for (const char* name : {"t/a.jpg", "t/b.jpg", "t/cache/c.jpg"}) Make(name);
  ASSERT_TRUE(SetFileAttributesW((folder.Path() / "t" / "cache").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW((folder.Path() / "t" / "b.jpg").c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(Walk(Native("t")), (std::vector<std::string>{"t/a.jpg"}));
}
#endif

TEST_F(PictureFoldersTest, AFolderThatIsMissingIsReported) {
  EXPECT_TRUE(Walk(folder / "gone").empty());
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_EQ(unreadable[0].first, folder / "gone");
  EXPECT_FALSE(unreadable[0].second.empty());
}

}  // namespace
}  // namespace crovanta
