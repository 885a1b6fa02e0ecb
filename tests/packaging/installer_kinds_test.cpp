// The Windows installer registers "Open with" for exactly the picture kinds
// the program reads: the extensions of its SupportedTypes and of its
// OpenWithProgids entries are those of the file-kind table.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "imaging/formats/file_kinds.h"

namespace crovanta {
namespace {

std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
    found.insert((*it)[1].str());
  return found;
}

TEST(InstallerKindsTest, OpenWithNamesExactlyTheKindsOfTheFileKindTable) {
  std::ifstream file(CROVANTA_INSTALLER_SOURCE);
  ASSERT_TRUE(file) << CROVANTA_INSTALLER_SOURCE;
  std::stringstream text;
  text << file.rdbuf();

  std::set<std::string> tableKinds;
  for (const FileKindEntry& entry : FileKinds()) tableKinds.insert(entry.extensions.begin(), entry.extensions.end());
  ASSERT_FALSE(tableKinds.empty());

  EXPECT_EQ(Matches(text.str(), std::regex(R"re(SupportedTypes" Name="(\.[^"]+)")re")), tableKinds);
  EXPECT_EQ(Matches(text.str(), std::regex(R"re(Software\\Classes\\(\.[^\\"]+)\\OpenWithProgids)re")), tableKinds);
}

}  // namespace
}  // namespace crovanta
