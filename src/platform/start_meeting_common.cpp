// The bytes of a hand-over, the same on every system.
#include "platform/start_meeting.h"

namespace crovanta::platform {

std::string EncodeNames(const NameList& names) {
  std::string body;
  for (const std::string& name : names) {
    body += name;
    body += '\0';
  }
  std::string bytes;
  std::uint64_t length = body.size();
  // Takes the lowest byte first: a 258-byte body gives 2, 1 and six zeros.
  for (int i = 0; i < 8; ++i, length >>= 8) bytes += static_cast<char>(length & 0xff);
  return bytes + body;
}

std::optional<NameList> DecodeNames(const std::string& body) {
  // An empty body is a valid empty list. Otherwise the final zero byte required here means the
  // find below cannot fail; a name of no characters comes back as "".
  if (!body.empty() && body.back() != '\0') return std::nullopt;
  NameList names;
  std::size_t start = 0;
  while (start < body.size()) {
    const std::size_t end = body.find('\0', start);
    names.push_back(body.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::uint64_t AnnouncedLength(const unsigned char (&head)[8]) {
  std::uint64_t length = 0;
  // Starts at the top byte, so 2, 1 and six zeros give 258 again.
  for (int i = 7; i >= 0; --i) length = (length << 8) | head[i];
  return length;
}

}  // namespace crovanta::platform
