// On Linux an address opens in the desktop's default HTML application. The
// desktop here is a temporary folder whose "browser" records its arguments;
// each opening runs in a child process so that the desktop's settings, which
// are read once per process, are this test's own.
#include "extensioninfo/open_url_in_browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "common/temp_folder.h"

namespace crovanta {
namespace {

namespace fs = std::filesystem;

const std::string kAddress =
    "https://example.test/a b?q=\"x y\"&r='z'&p=100%25%u%%;$(touch pwned) `id` \\|&&";

class OpenUrlInBrowserLinuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"data/applications", "data-dirs", "config", "config-dirs", "home",
                               "browser bin"}) {
      fs::create_directories(root_ / folder);
    }
  }

  // A desktop entry for the recording browser, handling `mimeType`, and made
  // the default for HTML files when `makeDefault`.
  void InstallRecordingBrowser(const std::string& mimeType, bool makeDefault) {
    const fs::path program = root_ / "browser bin" / "record args";
    std::ofstream(program) << "#!/bin/sh\n"
                              "printf '%s\\0' \"$@\" > \"$CROVANTA_RECORD_FILE.part\"\n"
                              "mv \"$CROVANTA_RECORD_FILE.part\" \"$CROVANTA_RECORD_FILE\"\n";
    fs::permissions(program, fs::perms::owner_all);
    std::ofstream(root_ / "data/applications/crovanta-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\n"
        << "Exec=\"" << program.string() << "\" --literal=100%% %i %U\n"
        << "MimeType=" << mimeType << ";\n";
    if (makeDefault) {
      std::ofstream(root_ / "config/mimeapps.list")
          << "[Default Applications]\ntext/html=crovanta-recorder.desktop\n";
    }
  }

  // Runs in the child: the desktop is the temporary folder, then the address opens.
  [[noreturn]] void OpenInChild(const std::string& address) const {
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root_ / "data-dirs").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root_ / "config-dirs").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    setenv("CROVANTA_RECORD_FILE", RecordFile().c_str(), 1);
    std::_Exit(OpenUrlInBrowser(address) ? 0 : 1);
  }

  // The arguments the browser received, once it has written them.
  std::optional<std::vector<std::string>> RecordedArguments() const {
    for (int attempt = 0; attempt < 200 && !fs::exists(RecordFile()); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(RecordFile(), std::ios::binary);
    if (!in) {
      return std::nullopt;
    }
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(in, argument, '\0');) {
      arguments.push_back(argument);
    }
    return arguments;
  }

  fs::path RecordFile() const { return root_ / "arguments"; }

  testing::TempFolder temp_;
  const fs::path root_ = temp_.Path();
};

TEST_F(OpenUrlInBrowserLinuxTest, AddressArrivesWholeAsOneArgument) {
  InstallRecordingBrowser("text/html", true);
  EXPECT_EXIT(OpenInChild(kAddress), ::testing::ExitedWithCode(0), "");
  const auto arguments = RecordedArguments();
  ASSERT_TRUE(arguments.has_value());
  EXPECT_EQ(*arguments, (std::vector<std::string>{"--literal=100%", kAddress}));
}

TEST_F(OpenUrlInBrowserLinuxTest, NothingStartedWithoutHtmlAssociation) {
  InstallRecordingBrowser("text/plain", false);
  EXPECT_EXIT(OpenInChild(kAddress), ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(fs::exists(RecordFile()));
}

}  // namespace
}  // namespace crovanta
