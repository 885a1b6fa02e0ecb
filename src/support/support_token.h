#pragma once
// The support token: an encoded record naming the product, its build and the
// machine, sent along with the contact link.
#include <cstdint>
#include <optional>
#include <string>

namespace crovanta {

// What the token reads from the machine. The default comes from the platform
// layer; tests hand in their own values.
struct MachineFacts {
  std::optional<std::uint32_t> tempVolumeSerial;  // nullopt: folder or serial unreadable
  std::optional<std::u16string> computerName;     // nullopt: name unreadable
};

MachineFacts ReadMachineFacts();

// The serial of the volume holding the temporary folder, as eight capital
// hexadecimal digits; "00000000" when it cannot be read.
std::string TempVolumeSerial();
std::string FormatVolumeSerial(std::optional<std::uint32_t> serial);

// The plain record "word|serial|0|010000|name|", bytes in the system's code page.
std::string BuildSupportRecord(const MachineFacts& facts);

// The encoded record.
std::string BuildSupportToken(const MachineFacts& facts);
std::string BuildSupportToken();

}  // namespace crovanta
