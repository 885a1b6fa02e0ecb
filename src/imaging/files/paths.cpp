/*
 * Takes paths apart purely as text, mostly by scanning from the end for a separator; the separator
 * set is fixed at compile time.
 */
#include "imaging/files/paths.h"

namespace crovanta {
namespace {

#ifdef _WIN32
constexpr std::string_view kSeparators = "\\:/";
constexpr char kPreferredSeparator = '\\';
#else
constexpr std::string_view kSeparators = "/";
constexpr char kPreferredSeparator = '/';
#endif

}  // namespace

bool IsPathSeparator(char c) { return kSeparators.find(c) != std::string_view::npos; }

char SeparatorUsedIn(std::string_view folder) {
  for (auto c = folder.rbegin(); c != folder.rend(); ++c) {
    // A colon is passed over, so "C:" on Windows gets the preferred backslash.
    if ((*c == '/' || *c == '\\') && IsPathSeparator(*c)) return *c;
  }
  return kPreferredSeparator;
}

std::size_t FileNameStart(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) return i;
  }
  return 0;
}

std::string FileKind(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // A dot ahead of the file name belongs to a folder: in "a.b/c" the dot is at 1 and the name
  // starts at 4, so there is no kind.
  if (dot == std::string_view::npos || dot < FileNameStart(path)) return "";
  std::string kind(path.substr(dot));
  for (char& c : kind) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return kind;
}

}  // namespace crovanta
