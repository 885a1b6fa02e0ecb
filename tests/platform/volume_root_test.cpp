// The volume root of a Windows path, worked out the same on every system.
#include "platform/system_info.h"

#include <gtest/gtest.h>

namespace crovanta::platform {
namespace {

TEST(VolumeRootOfTest, KeepsTheDrivePartAndAddsABackslash) {
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"C:\\Users\\me\\AppData\\Local\\Temp\\", u"C:\\"},
      {u"d:", u"d:\\"},
      {u"\\\\server\\share\\temp\\", u"\\\\server\\share\\"},
      {u"\\\\server\\share", u"\\\\server\\share\\"},
      {u"\\\\server", u"\\\\server\\"},
      {u"temp\\", u"\\"},
      {u"", u"\\"},
  };
  for (const auto& [path, root] : cases) {
    EXPECT_EQ(VolumeRootOf(path), root);
  }
}

}  // namespace
}  // namespace crovanta::platform
