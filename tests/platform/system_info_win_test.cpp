// The Windows shell and system information against the running system's own
// services: environment expansion, the system folders, the temporary folder's
// volume, the computer name and the code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>

#include "platform/shell.h"
#include "platform/system_info.h"

namespace crovanta::platform {
namespace {

constexpr std::size_t kExpansionRoom = 1024;

std::wstring Lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return text;
}

std::wstring Wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

class EnvironmentVariable {
 public:
  EnvironmentVariable(const wchar_t* name, const std::string& value) : name_(name) {
    SetEnvironmentVariableW(name, Wide(value).c_str());
  }
  ~EnvironmentVariable() { SetEnvironmentVariableW(name_, nullptr); }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  const wchar_t* name_;
};

TEST(WindowsShellTest, ExpandsReferencesWithinTheRoom) {
  const EnvironmentVariable folder(L"CROVANTA_FOLDER", "C:\\Program Files\\B");
  const Shell& shell = SystemShell();
  EXPECT_EQ(shell.ExpandEnvironment("%CROVANTA_FOLDER%\\b.exe \"%1\"", kExpansionRoom),
            "C:\\Program Files\\B\\b.exe \"%1\"");
  EXPECT_EQ(shell.ExpandEnvironment("%CROVANTA_UNDEFINED% x", kExpansionRoom),
            "%CROVANTA_UNDEFINED% x");

  // 1023 characters and the terminating null fill the room exactly; one more
  // does not fit, whether it comes from the text or from a variable.
  const std::string fits(kExpansionRoom - 1, 'x');
  EXPECT_EQ(shell.ExpandEnvironment(fits, kExpansionRoom), fits);
  EXPECT_EQ(shell.ExpandEnvironment(fits + "x", kExpansionRoom), std::nullopt);
  const EnvironmentVariable longValue(L"CROVANTA_LONG", std::string(kExpansionRoom - 10, 'y'));
  EXPECT_EQ(shell.ExpandEnvironment("%CROVANTA_LONG%123456789", kExpansionRoom)->size(),
            kExpansionRoom - 1);
  EXPECT_EQ(shell.ExpandEnvironment("%CROVANTA_LONG%1234567890", kExpansionRoom), std::nullopt);
}

TEST(WindowsShellTest, SystemFoldersHoldTheSystemsPrograms) {
  const Shell& shell = SystemShell();
  const std::string system = shell.SystemFolder();
  const std::string windows = shell.WindowsFolder();
  ASSERT_FALSE(system.empty());
  ASSERT_FALSE(windows.empty());
  EXPECT_EQ(Lower(Wide(system)), Lower(Wide(windows)) + L"\\system32");
  EXPECT_TRUE(shell.IsExistingFile(system + "\\kernel32.dll"));
  EXPECT_TRUE(shell.IsExistingFile(windows + "\\notepad.exe"));
  EXPECT_FALSE(shell.IsExistingFile(system));  // a folder
  EXPECT_FALSE(shell.IsExistingFile(system + "\\crovanta-missing.exe"));
}

TEST(WindowsSystemInfoTest, TempFolderVolumeHasASerial) {
  const std::optional<std::u16string> temp = TempFolderPath();
  ASSERT_TRUE(temp.has_value());
  ASSERT_FALSE(temp->empty());
  EXPECT_EQ(temp->back(), u'\\');
  const std::wstring wideTemp(temp->begin(), temp->end());
  EXPECT_TRUE(std::filesystem::is_directory(wideTemp));

  const std::optional<std::uint32_t> serial = VolumeSerialOf(*temp);
  ASSERT_TRUE(serial.has_value());
  DWORD expected = 0;
  ASSERT_TRUE(GetVolumeInformationW(std::wstring(wideTemp.substr(0, 2) + L"\\").c_str(), nullptr,
                                    0, &expected, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(*serial, expected);
  EXPECT_EQ(VolumeSerialOf(*temp + u"crovanta-missing\\file"), serial);
  // A drive that is not there has no volume.
  EXPECT_EQ(VolumeSerialOf(u"Q:\\file"), std::nullopt);
}

TEST(WindowsSystemInfoTest, ComputerNameIsTheSystemsUpToFourteenCharacters) {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(GetComputerNameW(name, &length));
  const std::optional<std::u16string> read = ComputerName();
  if (length <= 14) {
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(std::wstring(read->begin(), read->end()), std::wstring(name, length));
  } else {
    EXPECT_EQ(read, std::nullopt);
  }
}

TEST(WindowsSystemInfoTest, CodePageIsTheSystemsAnsiCodePage) {
  // Every character of the ANSI code page makes the round trip; one it
  // cannot hold becomes the code page's replacement character.
  const std::u16string text = u"plain ASCII|~";
  EXPECT_EQ(CodePageFromText(text), "plain ASCII|~");
  EXPECT_EQ(TextFromCodePage("plain ASCII|~"), text);
  if (GetACP() == 1252) {
    EXPECT_EQ(TextFromCodePage("Gr\xFC\xDF" "e \x80"), u"Gr\u00FC\u00DFe \u20AC");
    EXPECT_EQ(CodePageFromText(u"Gr\u00FC\u00DFe \u20AC \u4E2D"), "Gr\xFC\xDF" "e \x80 ?");
  }
}

}  // namespace
}  // namespace crovanta::platform
