// The system information on Linux.
#include "platform/system_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace crovanta::platform {
namespace {

// Checks text conversion between bytes and UTF-16 in both directions, then the lookups of
// temporary folder, volume serial and computer name. The conversion tests run over tables of
// pairs, while the folder tests share a fixture that points TMPDIR at a folder it creates and
// afterwards restores the variable, which belongs to the whole process. Native paths pass through
// TextFromCodePage before they are compared or looked up.
TEST(CodePageTest, IsUtf8BothWays) {
  const std::pair<std::string_view, std::u16string_view> cases[] = {
      {"", u""},
      {"plain ASCII|", u"plain ASCII|"},
      {"Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair in UTF-16
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(TextFromCodePage(bytes), text);
    EXPECT_EQ(CodePageFromText(text), bytes);
  }
}

TEST(CodePageTest, BrokenInputBecomesReplacementCharacters) {
  // The count of U+FFFD matters as much as its presence: the cut-off lead byte C3 gives one, while
  // ED A0 80 gives three, one for each byte.
  const std::pair<std::string_view, std::u16string_view> bytesCases[] = {
      {"a\x80" "b", u"a\uFFFDb"},               // stray continuation byte
      {"\xC3", u"\uFFFD"},                      // cut-off sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong "/"
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  for (const auto& [bytes, text] : bytesCases) {
    EXPECT_EQ(TextFromCodePage(bytes), text);
  }
  const std::u16string loneHigh{u'x', char16_t{0xD83D}};
  const std::u16string loneLow{char16_t{0xDE00}, u'x'};
  EXPECT_EQ(CodePageFromText(loneHigh), "x\xEF\xBF\xBD");
  EXPECT_EQ(CodePageFromText(loneLow), "\xEF\xBF\xBDx");
}

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(::testing::TempDir()) / "crovanta-system-info";
    std::filesystem::create_directories(folder_);
    // The value is copied because setenv below may invalidate the pointer from getenv. An unset
    // variable leaves oldTmpDir_ empty, so TearDown unsets it again instead of setting an empty
    // text.
    if (const char* old = std::getenv("TMPDIR")) {
      oldTmpDir_ = old;
    }
    setenv("TMPDIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    if (oldTmpDir_) {
      setenv("TMPDIR", oldTmpDir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    std::filesystem::remove_all(folder_);
  }

  std::filesystem::path folder_;
  std::optional<std::string> oldTmpDir_;
};

TEST_F(TempFolderTest, FollowsTmpDir) {
  EXPECT_EQ(TempFolderPath(), TextFromCodePage(folder_.native()));
}

TEST_F(TempFolderTest, MissingTmpDirFolderGivesNoPath) {
  // TearDown undoes this second change too, since SetUp saved the earlier value before either was
  // made.
  setenv("TMPDIR", (folder_ / "missing").c_str(), 1);
  EXPECT_EQ(TempFolderPath(), std::nullopt);
}

TEST_F(TempFolderTest, VolumeSerialIsTheFileSystemsAndNeedsAnExistingPath) {
  const std::filesystem::path file = folder_ / "file";
  std::ofstream(file) << "x";
  const std::optional<std::uint32_t> serial = VolumeSerialOf(TextFromCodePage(folder_.native()));
  ASSERT_TRUE(serial.has_value());
  // A file has the serial of the folder that holds it, as both lie on one file system.
  EXPECT_EQ(VolumeSerialOf(TextFromCodePage(file.native())), serial);
  EXPECT_EQ(VolumeSerialOf(TextFromCodePage((folder_ / "missing").native())), std::nullopt);
}

TEST(ComputerNameTest, IsReadable) {
  const std::optional<std::u16string> name = ComputerName();
  ASSERT_TRUE(name.has_value());
  EXPECT_FALSE(name->empty());
}

}  // namespace
}  // namespace crovanta::platform
