/*
 * Builds the About window's captions, hint and contact address as byte strings, decoding stored
 * texts on each call. Nothing is kept here between calls. The window converts the results from the
 * system's code page to text before using them.
 */
#include "about/about_texts.h"

#include <algorithm>

#include "support/stored_texts.h"
#include "support/text_codec.h"
#include "version/version.h"

namespace crovanta::about {

namespace {

constexpr std::string_view kMargin = "  ";
constexpr std::string_view kLineBreak = "\r\n";
// "http://", which the label leaves out.
constexpr std::size_t kHiddenAddressPrefix = 7;

std::string Framed(std::string_view text) {
  std::string framed(kMargin);
  framed += text;
  framed += kMargin;
  return framed;
}

}  // namespace

std::string ProductNameCaption() { return Framed(DecodeText(stored_texts::kProductName)); }

std::string MakerCaption(std::string_view makerAddress) {
  return Framed(makerAddress.substr(std::min(makerAddress.size(), kHiddenAddressPrefix)));
}

std::string InformationText() {
  std::string text = VersionAndBuild();
  text += kLineBreak;
  // The second break leaves an empty line below the version.
  text += kLineBreak;
  text += DecodeText(stored_texts::kFirstInfoLine);
  text += kLineBreak;
  text += DecodeText(stored_texts::kSecondInfoLine);
  return text;
}

std::string DonateHint() {
  return "Support " + DecodeText(stored_texts::kShortName) + " today!";
}

std::string ContactAddress(std::string_view supportToken) {
  std::string address = DecodeText(stored_texts::kContactPageAddress);
  address += '?';
  address += DecodeText(stored_texts::kFirstQueryPart);
  address += stored_texts::kShortName;
  address += '&';
  address += DecodeText(stored_texts::kSecondQueryPart);
  // Appended without escaping, so the token must already suit a query.
  address += supportToken;
  return address;
}

}  // namespace crovanta::about
