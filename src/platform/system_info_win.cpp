// System information on Windows, from the system's own calls.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <array>
#include <climits>
#include <stdexcept>

#include "platform/system_info.h"

namespace crovanta::platform {

namespace {

// GetTempPathW is offered two characters less than the buffer holds.
constexpr DWORD kTempPathBufferChars = 261;
constexpr DWORD kTempPathOfferedChars = 259;
// The computer name buffer counts its terminating zero, so names of up to 14
// characters fit and longer ones make the call fail.
constexpr DWORD kComputerNameBufferChars = 15;

std::u16string FromWide(const wchar_t* text, std::size_t length) {
  std::u16string result(length, u'\0');
  for (std::size_t i = 0; i < length; ++i) {
    result[i] = static_cast<char16_t>(text[i]);
  }
  return result;
}

std::wstring ToWide(std::u16string_view text) {
  std::wstring result(text.size(), L'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    result[i] = static_cast<wchar_t>(text[i]);
  }
  return result;
}

// The conversion calls count in int; longer texts are not ours to convert.
int CheckedLength(std::size_t length) {
  if (length > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("Text too long for the code page conversion");
  }
  return static_cast<int>(length);
}

}  // namespace

std::u16string TextFromCodePage(std::string_view bytes) {
  if (bytes.empty()) {
    return {};
  }
  const int byteCount = CheckedLength(bytes.size());
  const int wideCount = MultiByteToWideChar(CP_ACP, 0, bytes.data(), byteCount, nullptr, 0);
  if (wideCount <= 0) {
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(wideCount), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), byteCount, wide.data(), wideCount);
  return FromWide(wide.data(), wide.size());
}

std::string CodePageFromText(std::u16string_view text) {
  if (text.empty()) {
    return {};
  }
  const std::wstring wide = ToWide(text);
  const int wideCount = CheckedLength(wide.size());
  const int byteCount =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), wideCount, nullptr, 0, nullptr, nullptr);
  if (byteCount <= 0) {
    return {};
  }
  std::string bytes(static_cast<std::size_t>(byteCount), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), wideCount, bytes.data(), byteCount, nullptr,
                      nullptr);
  return bytes;
}

std::optional<std::u16string> TempFolderPath() {
  std::array<wchar_t, kTempPathBufferChars> buffer{};
  const DWORD length = GetTempPathW(kTempPathOfferedChars, buffer.data());
  // 0 is a failure; a length beyond the offer is the size a longer path would need.
  if (length == 0 || length > kTempPathOfferedChars) {
    return std::nullopt;
  }
  return FromWide(buffer.data(), length);
}

std::optional<std::uint32_t> VolumeSerialOf(const std::u16string& path) {
  const std::wstring root = ToWide(VolumeRootOf(path));
  DWORD serial = 0;
  if (!GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(serial);
}

std::optional<std::u16string> ComputerName() {
  std::array<wchar_t, kComputerNameBufferChars> buffer{};
  DWORD length = kComputerNameBufferChars;
  if (!GetComputerNameW(buffer.data(), &length)) {
    return std::nullopt;
  }
  return FromWide(buffer.data(), length);
}

}  // namespace crovanta::platform
