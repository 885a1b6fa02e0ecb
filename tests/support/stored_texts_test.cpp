// The plain values of the stored texts. Each stored text is EncodeText of its
// plain value; to add one, encode its plain value and keep only the result.
#include "support/stored_texts.h"

#include <gtest/gtest.h>

#include "support/text_codec.h"

namespace crovanta {
namespace {

struct StoredText {
  std::string_view name;
  std::string_view stored;
  std::string_view plain;
};

constexpr StoredText kStoredTexts[] = {
    {"product word", stored_texts::kProductWord, "crovanta"},
    {"product name", stored_texts::kProductName, "Crovanta"},
    {"maker address", stored_texts::kMakerAddress, "http://www.balvorn.example"},
    {"first information line", stored_texts::kFirstInfoLine, "Cuts the edges off your pictures"},
    {"second information line", stored_texts::kSecondInfoLine, "and resizes them in batches."},
    {"short name", stored_texts::kShortName, "Crovanta"},
    {"home page", stored_texts::kHomePageAddress, "https://www.balvorn.example/crovanta/"},
    {"donation page", stored_texts::kDonationPageAddress, "https://www.balvorn.example/donate/"},
    {"contact page", stored_texts::kContactPageAddress, "https://www.balvorn.example/contact/"},
    {"first query part", stored_texts::kFirstQueryPart, "app="},
    {"second query part", stored_texts::kSecondQueryPart, "token="},
};

TEST(StoredTextsTest, AreTheEncodedPlainValues) {
  for (const StoredText& text : kStoredTexts) {
    EXPECT_EQ(EncodeText(text.plain), text.stored) << text.name;
    EXPECT_EQ(DecodeText(text.stored), text.plain) << text.name;
  }
}

// The About window leaves out the maker address's first seven characters.
TEST(StoredTextsTest, MakerAddressBeginsWithSevenCharactersTheLabelLeavesOut) {
  EXPECT_EQ(DecodeText(stored_texts::kMakerAddress).substr(0, 7), "http://");
}

}  // namespace
}  // namespace crovanta
