// System information on Linux, where the narrow code page is UTF-8.
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <system_error>

#include "platform/system_info.h"

namespace crovanta::platform {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the sequence a lead byte opens, and the bits it carries; 0 for a
// byte that cannot open one.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

char32_t LeadBits(unsigned char lead, std::size_t length) {
  static constexpr std::array<unsigned char, 5> kMasks{0, 0x7F, 0x1F, 0x0F, 0x07};
  return lead & kMasks[length];
}

// The smallest code point that needs `length` bytes; anything below it is an
// overlong form.
char32_t SmallestOfLength(std::size_t length) {
  static constexpr std::array<char32_t, 5> kSmallest{0, 0, 0x80, 0x800, 0x10000};
  return kSmallest[length];
}

bool IsScalarValue(char32_t codePoint) {
  return codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
}

// Decodes the sequence at `position`; an invalid one gives U+FFFD for its
// first byte alone, so decoding resumes at the next byte.
char32_t DecodeUtf8At(std::string_view bytes, std::size_t& position) {
  const auto lead = static_cast<unsigned char>(bytes[position]);
  const std::size_t length = SequenceLength(lead);
  if (length == 0 || position + length > bytes.size()) {
    ++position;
    return kReplacementCharacter;
  }
  char32_t codePoint = LeadBits(lead, length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[position + i]);
    if (!IsContinuationByte(next)) {
      ++position;
      return kReplacementCharacter;
    }
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  if (codePoint < SmallestOfLength(length) || !IsScalarValue(codePoint)) {
    ++position;
    return kReplacementCharacter;
  }
  position += length;
  return codePoint;
}

void AppendUtf16(std::u16string& text, char32_t codePoint) {
  if (codePoint < 0x10000) {
    text += static_cast<char16_t>(codePoint);
    return;
  }
  const char32_t offset = codePoint - 0x10000;
  text += static_cast<char16_t>(0xD800 + (offset >> 10));
  text += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Reads one character at `position`; a surrogate without its partner gives U+FFFD.
char32_t DecodeUtf16At(std::u16string_view text, std::size_t& position) {
  const char16_t unit = text[position++];
  if (IsHighSurrogate(unit) && position < text.size() && IsLowSurrogate(text[position])) {
    const char16_t low = text[position++];
    return 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
  }
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
    return kReplacementCharacter;
  }
  return unit;
}

void AppendUtf8(std::string& bytes, char32_t codePoint) {
  auto byte = [](char32_t value) { return static_cast<char>(static_cast<unsigned char>(value)); };
  if (codePoint < 0x80) {
    bytes += byte(codePoint);
  } else if (codePoint < 0x800) {
    bytes += byte(0xC0 | (codePoint >> 6));
    bytes += byte(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    bytes += byte(0xE0 | (codePoint >> 12));
    bytes += byte(0x80 | ((codePoint >> 6) & 0x3F));
    bytes += byte(0x80 | (codePoint & 0x3F));
  } else {
    bytes += byte(0xF0 | (codePoint >> 18));
    bytes += byte(0x80 | ((codePoint >> 12) & 0x3F));
    bytes += byte(0x80 | ((codePoint >> 6) & 0x3F));
    bytes += byte(0x80 | (codePoint & 0x3F));
  }
}

std::uint32_t FoldTo32Bits(std::uint64_t value) {
  return static_cast<std::uint32_t>(value ^ (value >> 32));
}

}  // namespace

std::u16string TextFromCodePage(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (std::size_t position = 0; position < bytes.size();) {
    AppendUtf16(text, DecodeUtf8At(bytes, position));
  }
  return text;
}

std::string CodePageFromText(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t position = 0; position < text.size();) {
    AppendUtf8(bytes, DecodeUtf16At(text, position));
  }
  return bytes;
}

// TMPDIR and its relatives, else /tmp; nullopt when that is no folder.
std::optional<std::u16string> TempFolderPath() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) {
    return std::nullopt;
  }
  return TextFromCodePage(folder.native());
}

std::optional<std::uint32_t> VolumeSerialOf(const std::u16string& path) {
  const std::string nativePath = CodePageFromText(path);
  struct statvfs fileSystem {};
  if (statvfs(nativePath.c_str(), &fileSystem) != 0) {
    return std::nullopt;
  }
  if (fileSystem.f_fsid != 0) {
    return FoldTo32Bits(fileSystem.f_fsid);
  }
  struct stat status {};
  if (stat(nativePath.c_str(), &status) != 0) {
    return std::nullopt;
  }
  return FoldTo32Bits(status.st_dev);
}

std::optional<std::u16string> ComputerName() {
  std::array<char, HOST_NAME_MAX + 1> name{};
  if (gethostname(name.data(), name.size()) != 0) {
    return std::nullopt;
  }
  name.back() = '\0';  // a truncated name need not be terminated
  return TextFromCodePage(name.data());
}

}  // namespace crovanta::platform
