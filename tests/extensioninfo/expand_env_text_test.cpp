// Environment expansion of command templates, over the system's own expansion.
#include <gtest/gtest.h>

#include <cstdlib>

#include "environment_variables.h"
#include "extensioninfo/program_paths.h"

namespace crovanta::extensioninfo {
namespace {

class ExpandEnvTextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::SetEnvironmentVariable("CROVANTA_TEST_DIR", "C:\\B");
    testing::SetEnvironmentVariable("CROVANTA_TEST_LONG", std::string(1000, 'x'));
    testing::UnsetEnvironmentVariable("CROVANTA_TEST_UNSET");
  }

  static std::string Expand(const std::string& text) {
    return ExpandEnvText(platform::SystemShell(), text);
  }
};

TEST_F(ExpandEnvTextTest, ExpandsDefinedReferencesAndKeepsTheRest) {
  const struct {
    const char* text;
    const char* expanded;
    const char* underWine = nullptr;  // where Wine's expansion differs from Windows'
  } cases[] = {
      {"  %CROVANTA_TEST_DIR%\\b.exe \"%1\"  ", "C:\\B\\b.exe \"%1\""},
      {"%CROVANTA_TEST_UNSET%\\b.exe", "%CROVANTA_TEST_UNSET%\\b.exe"},
      // An undefined name gives up only its opening "%": the scan goes on behind
      // it. Wine keeps the whole reference and goes on behind its closing "%".
      {"%CROVANTA_TEST_UNSET%CROVANTA_TEST_DIR%", "%CROVANTA_TEST_UNSETC:\\B",
       "%CROVANTA_TEST_UNSET%CROVANTA_TEST_DIR%"},
      {"100% %% %", "100% %% %"},
  };
  for (const auto& c : cases) {
    const bool wineRule = c.underWine != nullptr && testing::RunsUnderWine();
    EXPECT_EQ(Expand(c.text), wineRule ? c.underWine : c.expanded) << c.text;
  }
}

TEST_F(ExpandEnvTextTest, ResultFillingTheRoomExactlyIsExpanded) {
  // 1000 + 23 characters and the terminating null fill the 1024 of the room.
  const std::string text = "%CROVANTA_TEST_LONG%" + std::string(23, 'y');
  EXPECT_EQ(Expand(text), std::string(1000, 'x') + std::string(23, 'y'));
}

TEST_F(ExpandEnvTextTest, ResultBeyondTheRoomLeavesTheTextUnexpandedAndUntrimmed) {
  const std::string text = " %CROVANTA_TEST_LONG%" + std::string(24, 'y') + " ";
  EXPECT_EQ(Expand(text), text);
}

}  // namespace
}  // namespace crovanta::extensioninfo
