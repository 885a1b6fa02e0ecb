#pragma once
// The About window's texts and addresses, composed from the stored texts at the
// moment of use. Results are bytes in the system's code page.
#include <string>
#include <string_view>

namespace crovanta::about {

// Two blanks, the product name, two blanks.
std::string ProductNameCaption();
// Two blanks, the maker address without its first seven characters ("http://"),
// two blanks; an address of seven characters or fewer leaves only the blanks.
std::string MakerCaption(std::string_view makerAddress);
// The version line, an empty line, then the two information lines, each line
// ended by a carriage return and a line feed but the last.
std::string InformationText();
// "Support <short name> today!"
std::string DonateHint();
// The contact page, "?", the first query part, the short name as it is stored
// (encoded), "&", the second query part and the support token. Nothing is
// percent-encoded.
std::string ContactAddress(std::string_view supportToken);

}  // namespace crovanta::about
