// On Linux an address opens in the desktop's web browser. The desktop here is
// a temporary folder whose programs record their arguments;
// each opening runs in a child process so that the desktop's settings, which
// are read once per process, are this test's own.
#include "extensioninfo/open_url_in_browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "common/temp_folder.h"

namespace crovanta {
namespace {

namespace fs = std::filesystem;

const std::string kAddress =
    "https://example.test/a b?q=\"x y\"&r='z'&p=100%25%u%%;$(touch pwned) `id` \\|&&";

// A program the desktop knows by a desktop entry.
struct Handler {
  std::string name;       // of its desktop entry, and the first argument it records
  std::string mimeTypes;  // its MimeType line
  bool terminal = false;  // Terminal=true
};

class OpenUrlInBrowserLinuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"data/mime", "data-dirs", "config",
                               "config-dirs", "home", "browser bin"}) {
      fs::create_directories(root_ / folder);
    }
    // As on a real desktop, HTML files are plain text too.
    std::ofstream(root_ / "data/mime/subclasses") << "text/html text/plain\n";
    const fs::path program = RecorderProgram();
    std::ofstream(program) << "#!/bin/sh\n"
                              "printf '%s\\0' \"$@\" > \"$CROVANTA_RECORD_FILE.part\"\n"
                              "mv \"$CROVANTA_RECORD_FILE.part\" \"$CROVANTA_RECORD_FILE\"\n";
    fs::permissions(program, fs::perms::owner_all);
  }

  // A desktop entry per handler, whose program records its arguments, its own
  // name first; and the index of their types that the desktop's database keeps.
  void Install(const std::vector<Handler>& handlers) const {
    fs::remove_all(root_ / "data/applications");
    fs::create_directories(root_ / "data/applications");
    std::map<std::string, std::string> entriesOfType;
    for (const Handler& handler : handlers) {
      const std::string entry = handler.name + ".desktop";
      std::ofstream(root_ / "data/applications" / entry)
          << "[Desktop Entry]\nType=Application\nName=" << handler.name << "\n"
          << "Exec=\"" << RecorderProgram().string() << "\" " << handler.name
          << " --literal=100%% %i %U\n"
          << "MimeType=" << handler.mimeTypes << "\n"
          << "Terminal=" << (handler.terminal ? "true" : "false") << "\n";
      std::istringstream types(handler.mimeTypes);
      for (std::string type; std::getline(types, type, ';');) entriesOfType[type] += entry + ";";
    }
    std::ofstream cache(root_ / "data/applications/mimeinfo.cache");
    cache << "[MIME Cache]\n";
    for (const auto& [type, entries] : entriesOfType) cache << type << "=" << entries << "\n";
  }

  // The user's defaults, "type=entry.desktop" lines.
  void SetDefaults(const std::string& lines) const {
    std::ofstream(root_ / "config/mimeapps.list") << "[Default Applications]\n" << lines;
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

  // The arguments the started program received, once it has written them.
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

  fs::path RecorderProgram() const { return root_ / "browser bin" / "record args"; }
  fs::path RecordFile() const { return root_ / "arguments"; }

  testing::TempFolder temp_;
  const fs::path root_ = temp_.Path();
};

TEST_F(OpenUrlInBrowserLinuxTest, AddressArrivesWholeAsOneArgument) {
  Install({{"browser", "text/html;"}});
  EXPECT_EXIT(OpenInChild(kAddress), ::testing::ExitedWithCode(0), "");
  const auto arguments = RecordedArguments();
  ASSERT_TRUE(arguments.has_value());
  EXPECT_EQ(*arguments, (std::vector<std::string>{"browser", "--literal=100%", kAddress}));
}

// Which program an address opens in: a handler of the web itself, in the order
// https, http, HTML, the user's default first; never a text editor that takes
// HTML as plain text, never a program that needs a terminal.
TEST_F(OpenUrlInBrowserLinuxTest, OnlyAWebHandlerWithoutTerminalIsTaken) {
  const struct {
    const char* what;
    std::vector<Handler> handlers;
    std::string defaults;
    std::optional<std::string> taken;
  } cases[] = {
      {"browser for https only", {{"web", "x-scheme-handler/https;"}}, "", "web"},
      {"browser for http only", {{"web", "x-scheme-handler/http;"}}, "", "web"},
      {"browser for HTML files only", {{"pages", "text/html;"}}, "", "pages"},
      {"text editor for plain text",
       {{"editor", "text/plain;"}},
       "text/plain=editor.desktop\ntext/html=editor.desktop\n",
       std::nullopt},
      {"terminal program for HTML files",
       {{"console", "text/html;x-scheme-handler/https;", true}},
       "text/html=console.desktop\nx-scheme-handler/https=console.desktop\n",
       std::nullopt},
      {"https before HTML files",
       {{"pages", "text/html;"}, {"web", "x-scheme-handler/https;"}},
       "text/html=pages.desktop\n",
       "web"},
      {"the user's default first",
       {{"first", "x-scheme-handler/https;"}, {"second", "x-scheme-handler/https;"}},
       "x-scheme-handler/https=second.desktop\n",
       "second"},
      {"terminal program passed over",
       {{"console", "x-scheme-handler/https;", true}, {"pages", "text/html;"}},
       "x-scheme-handler/https=console.desktop\n",
       "pages"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(RecordFile());
    Install(c.handlers);
    SetDefaults(c.defaults);
    EXPECT_EXIT(OpenInChild(kAddress), ::testing::ExitedWithCode(c.taken ? 0 : 1), "");
    if (c.taken) {
      const auto arguments = RecordedArguments();
      EXPECT_EQ(arguments ? arguments->front() : "(nothing started)", *c.taken);
    } else {
      EXPECT_FALSE(fs::exists(RecordFile()));
    }
  }
}

}  // namespace
}  // namespace crovanta
