#include "support/text_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace crovanta {
namespace {

constexpr std::string_view kStandardAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard base64 text rewritten into our alphabet: the same 6-bit values.
std::string FromStandardBase64(std::string_view standard) {
  std::string ours;
  for (char c : standard) {
    const std::size_t value = kStandardAlphabet.find(c);
    ours += value == std::string_view::npos ? c : CodecAlphabet[value];
  }
  return ours;
}

char Alpha(std::size_t value) { return CodecAlphabet[value]; }

TEST(CodecAlphabetTest, HoldsEachStandardBase64CharacterOnce) {
  std::string ours(CodecAlphabet);
  std::string standard(kStandardAlphabet);
  std::sort(ours.begin(), ours.end());
  std::sort(standard.begin(), standard.end());
  EXPECT_EQ(ours, standard);
  EXPECT_NE(CodecAlphabet, kStandardAlphabet);
}

TEST(EncodeTextTest, IsStandardBase64OverOurAlphabet) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, standard] : cases) {
    EXPECT_EQ(EncodeText(plain), FromStandardBase64(standard)) << plain;
  }
}

TEST(EncodeTextTest, ShortInputsGiveTheirLengthsAndFill) {
  const struct {
    std::string bytes;
    std::size_t alphabetChars;
    std::string_view fill;
  } cases[] = {
      {"", 0, ""},
      {"\xFF", 2, "=="},
      {std::string("\xFF\x00", 2), 3, "="},
      {std::string("\x00\xFF\x80", 3), 4, ""},
  };
  for (const auto& [bytes, alphabetChars, fill] : cases) {
    const std::string text = EncodeText(bytes);
    ASSERT_EQ(text.size(), alphabetChars + fill.size()) << bytes.size() << " bytes";
    EXPECT_EQ(text.substr(0, alphabetChars).find_first_not_of(CodecAlphabet), std::string::npos);
    EXPECT_EQ(text.substr(alphabetChars), fill);
  }
}

// Every byte value at every place of the first two groups, with the groups
// both full and cut short.
TEST(TextCodecTest, EveryByteValueInEveryPlaceRoundTrips) {
  for (std::size_t length = 1; length <= 6; ++length) {
    for (std::size_t place = 0; place < length; ++place) {
      for (int value = 0; value < 256; ++value) {
        std::string bytes(length, '\x5A');
        bytes[place] = static_cast<char>(value);
        const std::string text = EncodeText(bytes);
        ASSERT_EQ(text.size(), (length + 2) / 3 * 4);
        ASSERT_EQ(DecodeText(text), bytes) << "length " << length << " place " << place
                                           << " value " << value;
      }
    }
  }
}

TEST(DecodeTextTest, IgnoresTextShorterThanAGroupAndCharactersAfterTheLast) {
  const std::string group = EncodeText("abc");
  EXPECT_EQ(DecodeText(""), "");
  EXPECT_EQ(DecodeText(group.substr(0, 1)), "");
  EXPECT_EQ(DecodeText(group.substr(0, 3)), "");
  for (std::string_view tail : {"x", "xy", "==="}) {
    EXPECT_EQ(DecodeText(group + std::string(tail)), "abc") << tail;
  }
}

TEST(DecodeTextTest, FillCharactersCountInEveryGroup) {
  // A group with fill ends its own bytes early; decoding goes on after it.
  EXPECT_EQ(DecodeText(EncodeText("f") + EncodeText("oo") + EncodeText("bar")), "foobar");
  EXPECT_EQ(DecodeText(EncodeText("fo")), "fo");
  EXPECT_EQ(DecodeText(EncodeText("f")), "f");
}

// Values worked out by hand from the group formulas: characters outside the
// alphabet count as -1, division truncates toward zero, the remainder keeps
// the dividend's sign, and only the low 8 bits are kept.
TEST(DecodeTextTest, OddGroupsFollowTheGroupFormulas) {
  const struct {
    std::string text;
    std::string bytes;
  } cases[] = {
      // Fill in the first two places: A = B = -1, first byte 4 * -1 + 0 = -4.
      {"====", "\xFC"},
      // Third "=" with a fourth character: the first byte, then D.
      {{Alpha(0), Alpha(0), '=', Alpha(42)}, {'\x00', '\x2A'}},
      // A space as B: 4 + 0, then 16 * -1 + 5 / 4 = -15, then 64 * 1 + 63.
      {{Alpha(1), ' ', Alpha(5), Alpha(63)}, "\x04\xF1\x7F"},
      // A byte above 127 as C: 0, then 0 + 0, then 64 * -1 + 0 = -64.
      {{Alpha(0), Alpha(0), '\xE9', Alpha(0)}, {'\x00', '\x00', '\xC0'}},
      // A line break as D after C = 0: -1 gives 255.
      {{Alpha(0), Alpha(0), Alpha(0), '\n'}, {'\x00', '\x00', '\xFF'}},
      // Fill in the second place: B = -1 with valid C and D.
      {{Alpha(2), '=', Alpha(8), Alpha(3)}, "\x08\xF2\x03"},
  };
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(DecodeText(text), bytes) << text;
  }
}

}  // namespace
}  // namespace crovanta
