// The program and arguments that a desktop entry's Exec line gives for an address.
#include "extensioninfo/web_browser_linux.h"

#include <gtest/gtest.h>

namespace crovanta::extensioninfo {
namespace {

using Arguments = std::vector<std::string>;

// Everything a shell would act on; here it must stay plain text.
const std::string kAddress = "https://example.test/a b?q=\"x\"&p=100%25%u;$(id)`id`'z'\\";

TEST(DesktopEntryArgumentsTest, AddressTakesThePlaceOfTheFirstFileOrUrlCode) {
  const struct {
    const char* execLine;
    Arguments expected;
  } cases[] = {
      {"browser %u", {"browser", kAddress}},
      {"\"/opt/my browser/run\" --new-window %U", {"/opt/my browser/run", "--new-window", kAddress}},
      {"\"/opt/b\\\"q/run\" %f", {"/opt/b\"q/run", kAddress}},
      {"browser --literal=100%% %i %c %k %F --after", {"browser", "--literal=100%", kAddress, "--after"}},
      {"browser %f %u", {"browser", kAddress}},
      {"browser --url=%u", {"browser", "--url=" + kAddress}},
      {"browser \"\" %u", {"browser", "", kAddress}},
      {"browser", {"browser", kAddress}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DesktopEntryArguments(c.execLine, kAddress), c.expected) << c.execLine;
  }
}

TEST(DesktopEntryArgumentsTest, MalformedOrEmptyLineGivesNoProgram) {
  for (const char* execLine : {"", "  ", "\"unterminated %u", "%i browser", "%u browser"}) {
    EXPECT_EQ(DesktopEntryArguments(execLine, kAddress), std::nullopt) << execLine;
  }
}

}  // namespace
}  // namespace crovanta::extensioninfo
