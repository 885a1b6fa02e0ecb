#pragma once
// Base64 over an alphabet of our own order. The About window's texts and
// addresses and the support token are kept in this form.
#include <string>
#include <string_view>

namespace crovanta {

// The 64 characters of standard base64, each once; a character's position is
// its 6-bit value. Changing the order invalidates every stored text.
inline constexpr std::string_view CodecAlphabet =
    "pkceEK+8jbCiYudR9ISqnNoZ42g0fGl6hyPAUM1vLF5xWaDHmT/sOBV73wtXJzQr";

inline constexpr char CodecFill = '=';

// Four characters per three bytes, the last group filled with "="; no line breaks.
std::string EncodeText(std::string_view bytes);

// Never fails. Characters outside the alphabet count as -1, "=" is honoured in
// every group, and one to three characters after the last full group are ignored.
std::string DecodeText(std::string_view text);

}  // namespace crovanta
