#pragma once
// The program's fixed texts that are kept only in encoded form (EncodeText over
// CodecAlphabet) and decoded with DecodeText when used. Decoded, they are bytes
// in the system's code page. tests/support/stored_texts_test.cpp holds their
// plain values and encodes them again, which is how a new one is made.
#include <string_view>

namespace crovanta::stored_texts {

// The first field of the support token.
inline constexpr std::string_view kProductWord = "47bHG1KDG+E=";

// The About window.
inline constexpr std::string_view kProductName = "97bHG1KDG+E=";
// Shown without its first seven characters ("http://"), opened whole.
inline constexpr std::string_view kMakerAddress = "g8IOfeLHi7G7G/wP4oTV07bDi1N34oBm0+n=";
inline constexpr std::string_view kFirstInfoLine = "97NOf/kOg+nh2oIv2ZYh0V21j8MHGZjhf+MAG8N/2ZY=";
inline constexpr std::string_view kSecondInfoLine = "4owUj8bMfVMt2ZYhG+yM0SkF0PkP4ZIAg+Nsih==";
// Decoded in the Donate hint; goes into the contact query as it stands here.
inline constexpr std::string_view kShortName = "97bHG1KDG+E=";

// The pages the About window opens.
inline constexpr std::string_view kHomePageAddress =
    "g8IOf8Yti/z7G7fD41KWG1z/0PwMl+Kaf+TMiVu/072y0vIyim==";
inline constexpr std::string_view kDonationPageAddress =
    "g8IOf8Yti/z7G7fD41KWG1z/0PwMl+Kaf+TMiVIH01KO2SJ=";
inline constexpr std::string_view kContactPageAddress =
    "g8IOf8Yti/z7G7fD41KWG1z/0PwMl+Kaf+TMiVuH0vIy479H";
// The contact query: first part, encoded short name, "&", second part, token.
inline constexpr std::string_view kFirstQueryPart = "4ZkmR9==";
inline constexpr std::string_view kSecondQueryPart = "G+zx2o3z";

}  // namespace crovanta::stored_texts
