// The About window's texts and the contact address, composed from the stored texts.
#include "about/about_texts.h"

#include <gtest/gtest.h>

namespace crovanta::about {
namespace {

TEST(AboutTextsTest, CaptionsAndHintsReadAsComposed) {
  EXPECT_EQ(ProductNameCaption(), "  Crovanta  ");
  EXPECT_EQ(InformationText(),
            "version 1.0 (build 010000)\r\n\r\nCuts the edges off your pictures\r\n"
            "and resizes them in batches.");
  EXPECT_EQ(DonateHint(), "Support Crovanta today!");
}

TEST(AboutTextsTest, MakerCaptionLeavesOutTheFirstSevenCharacters) {
  const struct {
    std::string_view address;
    std::string_view caption;
  } cases[] = {
      {"http://www.balvorn.example", "  www.balvorn.example  "},
      {"http://a", "  a  "},
      {"http://", "    "},
      {"http:/", "    "},
      {"", "    "},
  };
  for (const auto& c : cases) EXPECT_EQ(MakerCaption(c.address), c.caption) << c.address;
}

// The short name goes in as it is stored, encoded, while the Donate hint shows it
// decoded; the token follows the second query part with nothing between.
TEST(AboutTextsTest, ContactAddressCarriesTheEncodedShortNameAndTheToken) {
  EXPECT_EQ(ContactAddress("T0k+/="),
            "https://www.balvorn.example/contact/?app=97bHG1KDG+E=&token=T0k+/=");
}

}  // namespace
}  // namespace crovanta::about
