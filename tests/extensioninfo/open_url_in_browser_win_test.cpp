// On Windows an address opens with the program that the ".htm" association of
// the running system names. The test makes a stand-in browser, which records
// its command line, the user's choice for ".htm", and checks what it received.
#include "extensioninfo/open_url_in_browser.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/registry.h"

namespace crovanta {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kUserChoice[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.htm";
constexpr wchar_t kRecorderClass[] = L"Crovanta.RecordingBrowser";

const std::string kAddress = "https://example.test/a b?q=\"x y\"&r=100%25&s=%1&t=^|&u";

std::wstring Wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

void SetString(HKEY root, const std::wstring& path, const wchar_t* name,
               const std::wstring& value) {
  ASSERT_EQ(RegSetKeyValueW(root, path.c_str(), name, REG_SZ, value.c_str(),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

class OpenUrlInBrowserWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder per test: the tests may run at the same time in one Wine prefix.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder_ = fs::path(::testing::TempDir()) / ("crovanta browser " + test);
    fs::create_directories(folder_ / "browser bin");
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    browser_ = folder_ / "browser bin" / "record.exe";
    fs::copy_file(fs::path(self).parent_path() / "crovanta-record-command-line.exe", browser_);
    SetEnvironmentVariableW(L"CROVANTA_RECORD_FILE", RecordFile().c_str());
  }

  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kUserChoice);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kRecorderClass);
    SetEnvironmentVariableW(L"CROVANTA_RECORD_FILE", nullptr);
    // The stand-in may still be ending and hold its program file for a moment.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // The user's choice for ".htm" is the recording browser, started with `arguments`
  // behind its quoted path.
  void ChooseRecordingBrowser(const std::wstring& arguments) {
    SetString(HKEY_CURRENT_USER, kUserChoice, L"ProgID", kRecorderClass);
    SetString(HKEY_CLASSES_ROOT, std::wstring(kRecorderClass) + L"\\shell\\open\\command", nullptr,
              L"\"" + browser_.wstring() + L"\" " + arguments);
  }

  std::wstring RecordedCommandLine() const {
    for (int attempt = 0; attempt < 400 && !fs::exists(RecordFile()); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(RecordFile(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    return text;
  }

  fs::path RecordFile() const { return folder_ / "command line"; }

  fs::path folder_;
  fs::path browser_;
};

TEST_F(OpenUrlInBrowserWindowsTest, AddressReachesTheAssociatedProgramByteForByte) {
  ChooseRecordingBrowser(L"-url \"%1\" -extra \"%2\"");
  ASSERT_TRUE(OpenUrlInBrowser(kAddress));
  EXPECT_EQ(RecordedCommandLine(),
            L"\"" + browser_.wstring() + L"\" -url \"" + Wide(kAddress) + L"\" -extra");
}

TEST_F(OpenUrlInBrowserWindowsTest, TemplateWithoutPlaceholderGetsTheAddressQuoted) {
  ChooseRecordingBrowser(L"-new");
  ASSERT_TRUE(OpenUrlInBrowser(kAddress));
  std::wstring quoted;
  for (wchar_t c : Wide(kAddress)) {
    quoted += c == L'"' ? L"\"\"" : std::wstring(1, c);
  }
  EXPECT_EQ(RecordedCommandLine(), L"\"" + browser_.wstring() + L"\" -new \"" + quoted + L"\"");
}

TEST_F(OpenUrlInBrowserWindowsTest, ValueOfTheWrongTypeStopsTheLaunch) {
  ChooseRecordingBrowser(L"\"%1\"");
  const DWORD number = 1;
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kUserChoice, L"Application", REG_DWORD, &number,
                            sizeof(number)),
            ERROR_SUCCESS);
  EXPECT_THROW(OpenUrlInBrowser(kAddress), platform::RegistryError);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(fs::exists(RecordFile()));
}

}  // namespace
}  // namespace crovanta
