// A result is made in its folder held open: a folder swapped for a link after
// it was opened, a planted link, or a link in the result's own place never
// leads a write anywhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "imaging/files/open_folder.h"
#include "imaging/files/result_file.h"
#include "imaging/files/result_file_os.h"
#include "imaging/image_error.h"

namespace crovanta::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kMine = {'m', 'i', 'n', 'e'};
const std::vector<std::uint8_t> kTheirs = {'t', 'h', 'e', 'i', 'r', 's'};

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Both ways a result waits for its place: nameless, and under a temporary
// name (as on shared folders and Windows).
class ResultFolderTest : public ::testing::TestWithParam<bool> {
 protected:
  ResultFolderTest() {
    AllowNamelessFiles(GetParam());
    fs::create_directory(place.Path() / "new files");
    WriteBytes(place / "private/holiday.png", kMine);
  }
  ~ResultFolderTest() override { AllowNamelessFiles(true); }

  void ExpectPrivateUntouched() {
    EXPECT_EQ(NamesIn(place.Path() / "private"), std::set<std::string>{"holiday.png"});
    EXPECT_EQ(ReadBytes(place / "private/holiday.png"), kMine);
  }

  TempFolder place;
};

// On Windows a link to a folder is a reparse point, as a junction is.
TEST_P(ResultFolderTest, APlantedLinkIsRefusedWhereOnlyAFolderWillDo) {
  fs::remove(place.Path() / "new files");
  std::error_code linkError;
  fs::create_directory_symlink(place.Path() / "private", place.Path() / "new files", linkError);
  if (linkError) GTEST_SKIP() << "this system cannot make a link to a folder here: " << linkError.message();
  const OpenFolder refused(place / "new files/", FinalLink::Refuse);
  EXPECT_FALSE(refused.IsOpen());
  EXPECT_TRUE(refused.IsLink());
  auto folder = std::make_shared<const OpenFolder>(place / "new files/", FinalLink::Refuse);
  try {
    ResultFile result(folder, place / "new files/holiday.png");
    FAIL() << "a result was made through the link";
  } catch (const ImageError& error) {
    EXPECT_EQ(std::string(error.what()), "\"" + place / "new files" + "\" is a link, not a folder: not written");
  }
  // A folder the user chose may be reached through a link.
  EXPECT_TRUE(OpenFolder(place / "new files", FinalLink::Follow).IsOpen());
  ExpectPrivateUntouched();
}

#ifndef _WIN32
// Windows keeps a folder held open from being renamed, so the swap cannot happen there.
TEST_P(ResultFolderTest, AFolderSwappedForALinkAfterItWasOpenedLeadsNoWriteElsewhere) {
  auto folder = std::make_shared<const OpenFolder>(place / "new files", FinalLink::Refuse);
  ASSERT_TRUE(folder->IsOpen());
  ResultFile result(folder, place / "new files/holiday.png");
  result.Write(kTheirs.data(), kTheirs.size());
  fs::rename(place.Path() / "new files", place.Path() / "moved away");
  fs::create_directory_symlink(place.Path() / "private", place.Path() / "new files");
  result.Commit();
  ExpectPrivateUntouched();
  EXPECT_EQ(ReadBytes(place / "moved away/holiday.png"), kTheirs);
}
#endif

// A link in the result's own place is replaced, never written through.
TEST_P(ResultFolderTest, ALinkInTheResultsPlaceIsReplacedNotFollowed) {
  std::error_code error;
  fs::create_symlink(place.Path() / "private/holiday.png", place.Path() / "new files/holiday.png", error);
  if (error) GTEST_SKIP() << "this system cannot make a link here: " << error.message();
  ResultFile result(place / "new files/holiday.png");
  result.Write(kTheirs.data(), kTheirs.size());
  result.Commit();
  ExpectPrivateUntouched();
  EXPECT_FALSE(fs::is_symlink(place.Path() / "new files/holiday.png"));
  EXPECT_EQ(ReadBytes(place / "new files/holiday.png"), kTheirs);
}

TEST_P(ResultFolderTest, AResultNeverTakesThePlaceOfAFileItMustKeepClearOf) {
  WriteBytes(place / "new files/holiday.png", kMine);
  auto keepClear = std::make_shared<FileIdentities>();
  keepClear->insert(*IdentityOfFile(place / "new files/holiday.png"));
  ResultFile result(place / "new files/holiday.png");
  result.KeepClearOf(keepClear);
  result.Write(kTheirs.data(), kTheirs.size());
  EXPECT_THROW(result.Commit(), ImageError);
  EXPECT_EQ(NamesIn(place.Path() / "new files"), std::set<std::string>{"holiday.png"});
  EXPECT_EQ(ReadBytes(place / "new files/holiday.png"), kMine);
}

INSTANTIATE_TEST_SUITE_P(Waiting, ResultFolderTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& test) {
                           return std::string(test.param ? "Nameless" : "UnderATemporaryName");
                         });

}  // namespace
}  // namespace crovanta::testing
