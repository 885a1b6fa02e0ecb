/*
 * Works byte by byte without a locale, so results don't vary with the user's language.
 */
#include "extensioninfo/text_rules.h"

namespace crovanta::extensioninfo {

namespace {

// Where char is signed, UTF-8 bytes from 128 up would be negative and get trimmed without the
// cast.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::string Trim(const std::string& text) {
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && IsTrimmed(text[first])) {
    ++first;
  }
  // For a text of blanks only, end already equals first and the result is empty.
  while (end > first && IsTrimmed(text[end - 1])) {
    --end;
  }
  return text.substr(first, end - first);
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

bool HasDirectoryPart(const std::string& text) {
  return text.find_first_of("\\:") != std::string::npos;
}

}  // namespace crovanta::extensioninfo
