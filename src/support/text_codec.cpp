#include "support/text_codec.h"

#include <array>

namespace crovanta {

namespace {

using CharValues = std::array<int, 256>;

// Each byte's position in the alphabet, -1 for bytes outside it.
constexpr CharValues MakeCharValues() {
  CharValues values{};
  values.fill(-1);
  for (std::size_t position = 0; position < CodecAlphabet.size(); ++position) {
    values[static_cast<unsigned char>(CodecAlphabet[position])] = static_cast<int>(position);
  }
  return values;
}

constexpr CharValues kCharValues = MakeCharValues();

int ValueOf(char character) { return kCharValues[static_cast<unsigned char>(character)]; }

char AlphabetChar(unsigned value) { return CodecAlphabet[value & 63u]; }

// The low 8 bits of the value in two's complement, so -4 gives 252.
char LowByte(int value) { return static_cast<char>(static_cast<unsigned char>(value & 0xFF)); }

void AppendFullGroup(std::string& text, unsigned a, unsigned b, unsigned c) {
  text += AlphabetChar(a >> 2);
  text += AlphabetChar(((a & 3u) << 4) | (b >> 4));
  text += AlphabetChar(((b & 15u) << 2) | (c >> 6));
  text += AlphabetChar(c & 63u);
}

// C++ division truncates toward zero and % keeps the dividend's sign, which is
// what the stored texts were decoded with, also for characters outside the alphabet.
void AppendDecodedGroup(std::string& bytes, std::string_view group) {
  const bool thirdIsFill = group[2] == CodecFill;
  const bool fourthIsFill = group[3] == CodecFill;
  const int a = ValueOf(group[0]);
  const int b = ValueOf(group[1]);
  const int c = thirdIsFill ? 0 : ValueOf(group[2]);
  const int d = fourthIsFill ? 0 : ValueOf(group[3]);
  bytes += LowByte(4 * a + b / 16);
  if (!thirdIsFill) {
    bytes += LowByte(16 * (b % 16) + c / 4);
  }
  if (!fourthIsFill) {
    bytes += LowByte(64 * (c % 4) + d);
  }
}

}  // namespace

std::string EncodeText(std::string_view bytes) {
  auto byteAt = [&bytes](std::size_t index) {
    return unsigned{static_cast<unsigned char>(bytes[index])};
  };
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  const std::size_t fullGroupsEnd = bytes.size() / 3 * 3;
  for (std::size_t i = 0; i < fullGroupsEnd; i += 3) {
    AppendFullGroup(text, byteAt(i), byteAt(i + 1), byteAt(i + 2));
  }
  // A short last group is encoded as if zero bytes completed it; the
  // characters that carry only those zeros become fill characters.
  const std::size_t remaining = bytes.size() - fullGroupsEnd;
  if (remaining > 0) {
    const unsigned b = remaining == 2 ? byteAt(fullGroupsEnd + 1) : 0;
    AppendFullGroup(text, byteAt(fullGroupsEnd), b, 0);
    const std::size_t fillCount = 3 - remaining;
    text.replace(text.size() - fillCount, fillCount, fillCount, CodecFill);
  }
  return text;
}

std::string DecodeText(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t start = 0; start + 4 <= text.size(); start += 4) {
    AppendDecodedGroup(bytes, text.substr(start, 4));
  }
  return bytes;
}

}  // namespace crovanta
