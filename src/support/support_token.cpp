/*
 * Builds the support token in stages: the machine's facts are read, joined with fixed texts into a
 * plain record, and encoded. A fact that cannot be read becomes a substitute field, so the number
 * and order of fields stay the same. Handing in the facts skips the reading of the machine.
 */
#include "support/support_token.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "platform/system_info.h"
#include "support/stored_texts.h"
#include "support/text_codec.h"
#include "version/version.h"

namespace crovanta {

namespace {

constexpr std::string_view kFieldEnd = "|";
constexpr std::string_view kConstantField = "0";
constexpr std::string_view kNoName = "<noname>";
// A name must fit a 15-character buffer with its terminating zero, as on
// Windows; applied here too so that every system gives the same field.
constexpr std::size_t kLongestComputerName = 14;

std::optional<std::uint32_t> ReadTempVolumeSerial() {
  const std::optional<std::u16string> folder = platform::TempFolderPath();
  if (!folder) {
    return std::nullopt;
  }
  return platform::VolumeSerialOf(*folder);
}

std::string ComputerNameField(const std::optional<std::u16string>& name) {
  // A name of 14 UTF-16 units passes; one of 15 is replaced whole, not cut short.
  if (!name || name->size() > kLongestComputerName) {
    return std::string(kNoName);
  }
  return platform::CodePageFromText(*name);
}

}  // namespace

MachineFacts ReadMachineFacts() {
  return MachineFacts{ReadTempVolumeSerial(), platform::ComputerName()};
}

std::string FormatVolumeSerial(std::optional<std::uint32_t> serial) {
  // Room for eight digits and the terminating zero, which is enough for any 32-bit serial: 0x1A2B
  // becomes "00001A2B".
  std::array<char, 9> digits{};
  std::snprintf(digits.data(), digits.size(), "%8.8X", static_cast<unsigned>(serial.value_or(0)));
  return std::string(digits.data());
}

std::string TempVolumeSerial() { return FormatVolumeSerial(ReadTempVolumeSerial()); }

std::string BuildSupportRecord(const MachineFacts& facts) {
  const std::string fields[] = {
      DecodeText(stored_texts::kProductWord),
      FormatVolumeSerial(facts.tempVolumeSerial),
      std::string(kConstantField),
      std::string(kBuildNumber),
      ComputerNameField(facts.computerName),
  };
  std::string record;
  for (const std::string& field : fields) {
    record += field;
    // The last field gets its end mark too, so the record closes with one.
    record += kFieldEnd;
  }
  return record;
}

std::string BuildSupportToken(const MachineFacts& facts) {
  return EncodeText(BuildSupportRecord(facts));
}

std::string BuildSupportToken() { return BuildSupportToken(ReadMachineFacts()); }

}  // namespace crovanta
