/*
 * Both directions ask Windows for the size first, with no output buffer, then fill a string of
 * exactly that size. Empty input, or a size query that fails, gives an empty string.
 */
#pragma once
// UTF-8 text of the platform interfaces to the UTF-16 text of the Win32 calls
// and back. Only the Windows implementations include this.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <climits>
#include <stdexcept>
#include <string>

namespace crovanta::platform {

// Win32 counts in int, where -1 means zero-terminated text, so a length above INT_MAX throws
// rather than being narrowed.
inline int Utf16ConversionLength(std::size_t length) {
  if (length > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("Text too long to convert");
  }
  return static_cast<int>(length);
}

inline std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) {
    return {};
  }
  const int length = Utf16ConversionLength(text.size());
  // Flags of 0 let malformed UTF-8 through as U+FFFD. The explicit length keeps a terminator out
  // of the count: the two bytes of "é" give 1.
  const int wideLength = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wideLength > 0 ? wideLength : 0), L'\0');
  if (wideLength > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), wideLength);
  }
  return wide;
}

inline std::string Utf8FromWide(const wchar_t* text, std::size_t length) {
  // The Win32 call rejects a length of zero.
  if (length == 0) {
    return {};
  }
  const int wideLength = Utf16ConversionLength(length);
  const int byteLength =
      WideCharToMultiByte(CP_UTF8, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(byteLength > 0 ? byteLength : 0), '\0');
  if (byteLength > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text, wideLength, bytes.data(), byteLength, nullptr,
                        nullptr);
  }
  return bytes;
}

inline std::string Utf8FromWide(const std::wstring& text) {
  return Utf8FromWide(text.data(), text.size());
}

}  // namespace crovanta::platform
