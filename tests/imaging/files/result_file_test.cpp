// A result is made in its folder held open: a folder swapped for a link after
// it was opened, a planted link, or a link in the result's own place never
// leads a write anywhere else.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#endif

#include <cstring>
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

#ifdef _WIN32
// A junction, as `mklink /J` makes it: a folder carrying a mount-point reparse
// point. Empty when made, else why it could not be.
std::string MakeJunction(const fs::path& link, const fs::path& target) {
  if (!CreateDirectoryW(link.wstring().c_str(), nullptr)) return "CreateDirectoryW failed";
  const HANDLE folder = CreateFileW(link.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return "the new folder cannot be opened";
  const std::wstring substitute = L"\\??\\" + fs::absolute(target).wstring();
  const std::wstring print = fs::absolute(target).wstring();
  std::vector<std::uint8_t> buffer(8 + 8 + (substitute.size() + print.size() + 2) * sizeof(wchar_t));
  auto put16 = [&](std::size_t at, std::size_t value) {
    buffer[at] = std::uint8_t(value);
    buffer[at + 1] = std::uint8_t(value >> 8);
  };
  const std::uint32_t tag = 0xA0000003;  // IO_REPARSE_TAG_MOUNT_POINT
  std::memcpy(buffer.data(), &tag, 4);
  put16(4, buffer.size() - 8);
  put16(8, 0);
  put16(10, substitute.size() * sizeof(wchar_t));
  put16(12, (substitute.size() + 1) * sizeof(wchar_t));
  put16(14, print.size() * sizeof(wchar_t));
  std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
              (print.size() + 1) * sizeof(wchar_t));
  DWORD returned = 0;
  const BOOL made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), DWORD(buffer.size()),
                                    nullptr, 0, &returned, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(folder);
  if (made) return "";
  RemoveDirectoryW(link.wstring().c_str());
  return "FSCTL_SET_REPARSE_POINT failed with system error " + std::to_string(error);
}

TEST_P(ResultFolderTest, APlantedJunctionIsRefusedWhereOnlyAFolderWillDo) {
  fs::remove(place.Path() / "new files");
  const std::string why = MakeJunction(place.Path() / "new files", place.Path() / "private");
  if (!why.empty()) GTEST_SKIP() << "no junction can be made here: " << why;
  const OpenFolder refused(place / "new files\\", FinalLink::Refuse);
  EXPECT_TRUE(refused.IsLink());
  EXPECT_TRUE(OpenFolder(place / "new files", FinalLink::Follow).IsOpen());
  ExpectPrivateUntouched();
}

// Held open, the folder cannot be renamed away and replaced by a link.
TEST_P(ResultFolderTest, AFolderHeldOpenCannotBeSwappedForAnother) {
  auto folder = std::make_shared<const OpenFolder>(place / "new files", FinalLink::Refuse);
  ASSERT_TRUE(folder->IsOpen());
  std::error_code renameError;
  fs::rename(place.Path() / "new files", place.Path() / "moved away", renameError);
  EXPECT_TRUE(renameError);
  ResultFile result(folder, place / "new files/holiday.png");
  result.Write(kTheirs.data(), kTheirs.size());
  result.Commit();
  EXPECT_EQ(ReadBytes(place / "new files/holiday.png"), kTheirs);
}
#endif

INSTANTIATE_TEST_SUITE_P(Waiting, ResultFolderTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& test) {
                           return std::string(test.param ? "Nameless" : "UnderATemporaryName");
                         });

}  // namespace
}  // namespace crovanta::testing
