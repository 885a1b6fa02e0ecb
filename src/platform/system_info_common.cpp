// The parts of the system information that are the same on every system.
#include "platform/system_info.h"

namespace crovanta::platform {

namespace {

constexpr char16_t kBackslash = u'\\';

bool StartsWithDriveLetter(std::u16string_view path) {
  return path.size() >= 2 && path[1] == u':';
}

bool IsNetworkPath(std::u16string_view path) {
  return path.size() >= 2 && path[0] == kBackslash && path[1] == kBackslash;
}

// "\\server\share" from "\\server\share\rest": the text before the backslash
// that ends the share name, or the whole path when none follows it.
std::u16string_view SharePart(std::u16string_view path) {
  const std::size_t serverEnd = path.find(kBackslash, 2);
  if (serverEnd == std::u16string_view::npos) {
    return path;
  }
  const std::size_t shareEnd = path.find(kBackslash, serverEnd + 1);
  return path.substr(0, shareEnd);
}

std::u16string_view DrivePart(std::u16string_view path) {
  if (StartsWithDriveLetter(path)) {
    return path.substr(0, 2);
  }
  if (IsNetworkPath(path)) {
    return SharePart(path);
  }
  return {};
}

}  // namespace

std::u16string VolumeRootOf(std::u16string_view windowsPath) {
  std::u16string root(DrivePart(windowsPath));
  root += kBackslash;
  return root;
}

}  // namespace crovanta::platform
