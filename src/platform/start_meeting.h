#pragma once
// Starts of the program in one user's session meet here. A file manager that
// opens a selection of files with a plain command starts the program once per
// file; each later start hands its file names to the first one and ends, so
// the user gets one window with every file. Names are UTF-8 bytes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace crovanta::platform {

using NameList = std::vector<std::string>;

// Keeps the first start's meeting place open while it lives. Each later
// start's list reaches the handler on a thread of the receiver's own, one list
// after another in the order they arrive, whatever the program's own thread
// is busy with. Destroying it closes the place and waits for a list in hand.
class NameReceiver {
 public:
  virtual ~NameReceiver() = default;
};

struct Meeting {
  // An earlier start took the names: this start has nothing left to do.
  bool handedOver = false;
  // This start is the first: later ones hand their names to it.
  std::unique_ptr<NameReceiver> receiver;
};

// Meets the earlier start of `place` (the program's name) in this user's
// session. A start with names hands them over when there is one; a start
// without names never does. A start that finds no earlier one becomes the
// first. When no meeting place can be made, or the earlier start does not take
// the names, neither happens and the start goes on alone with its own names.
Meeting MeetEarlierStart(const std::string& place, const NameList& names,
                         std::function<void(NameList)> onNames);

// The bytes of one hand-over: the length of what follows (8 bytes, least
// significant first), then each name followed by a zero byte.
std::string EncodeNames(const NameList& names);
// The names of a hand-over's body (what follows the length); nullopt for a
// body that does not end with a zero byte.
std::optional<NameList> DecodeNames(const std::string& body);
// The length a hand-over announces in its first 8 bytes.
std::uint64_t AnnouncedLength(const unsigned char (&head)[8]);

// A hand-over larger than this is no list of file names.
inline constexpr std::uint64_t kLargestHandOver = 64u << 20;
// The byte the first start answers once it holds a later start's names.
inline constexpr char kNamesTaken = '\x06';

}  // namespace crovanta::platform
