// The main of every test program: the tests run with a home and settings
// folders of their own, so nothing they do (a dialog's history, a desktop's
// defaults) reads or changes the real user's files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "common/temp_folder.h"

namespace {

void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

void UseHomeIn(const crovanta::testing::TempFolder& home) {
  const std::pair<const char*, const char*> folders[] = {
      {"HOME", "home"},          {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
      {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"}};
  for (const auto& [variable, folder] : folders) {
    std::filesystem::create_directories(home.Path() / folder);
    SetVariable(variable, home / folder);
  }
}

// Window tests run on Qt's offscreen platform unless the caller chose another.
// Set here, not only by ctest, because Wine does not hand variables named QT_*
// on to the Windows programs it starts.
void UseOffscreenWindows() {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) SetVariable("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace

int main(int argc, char** argv) {
  const crovanta::testing::TempFolder home;
  UseHomeIn(home);
  UseOffscreenWindows();
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
