/*
 * Checks the support token by decoding it back into its record and comparing the fields one by
 * one. TokenFields builds a token from given machine facts and decodes it, and FieldsOf splits the
 * record at each "|". The tests hand in fixed facts, except the last, which lets BuildSupportToken
 * read the real machine.
 */
#include "support/support_token.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/system_info.h"
#include "support/text_codec.h"

namespace crovanta {
namespace {

// The record's fields; every field, the last too, must end in "|".
std::vector<std::string> FieldsOf(const std::string& record) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // Stepping to end + 1 skips the bar: "a|b|" gives "a" and "b" and leaves start at 4, the
  // record's size. Two bars in a row give an empty field.
  for (std::size_t end; (end = record.find('|', start)) != std::string::npos; start = end + 1) {
    fields.push_back(record.substr(start, end - start));
  }
  // Text after the last bar is not returned as a field: "a|b" leaves start at 2 with size 3 and
  // fails here.
  EXPECT_EQ(start, record.size()) << "record does not end in |: " << record;
  return fields;
}

std::vector<std::string> TokenFields(const MachineFacts& facts) {
  return FieldsOf(DecodeText(BuildSupportToken(facts)));
}

TEST(SupportTokenTest, RecordHoldsTheFiveFieldsInOrder) {
  const std::vector<std::string> fields = TokenFields({0x00ABCDEFu, u"BUILDHOST"});
  const std::vector<std::string> expected = {"crovanta", "00ABCDEF", "0", "010000", "BUILDHOST"};
  EXPECT_EQ(fields, expected);
}

TEST(SupportTokenTest, TokenIsTheEncodedRecord) {
  const MachineFacts facts{0x12345678u, u"DESK"};
  EXPECT_EQ(BuildSupportToken(facts), EncodeText("crovanta|12345678|0|010000|DESK|"));
}

// The fifteen include an end character, so a longer name is replaced whole, not cut; a missing
// name gives the same field.
TEST(SupportTokenTest, ComputerNameMustFitFifteenCharactersWithItsEnd) {
  const struct {
    std::optional<std::u16string> name;
    std::string field;
  } cases[] = {
      {u"ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN"},  // 14 characters: whole
      {u"ABCDEFGHIJKLMNO", "<noname>"},       // 15 characters
      {u"ABCDEFGHIJKLMNOPQRSTU", "<noname>"},
      {std::nullopt, "<noname>"},
  };
  for (const auto& [name, field] : cases) {
    const std::vector<std::string> fields = TokenFields({0x1u, name});
    // Stops the test before fields[4] could read past the vector's end.
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[4], field);
  }
}

TEST(SupportTokenTest, ComputerNameIsWrittenInTheSystemCodePage) {
  const std::u16string name = u"K\u00FCche-PC";
  EXPECT_EQ(TokenFields({0x1u, name})[4], platform::CodePageFromText(name));
}

TEST(SupportTokenTest, VolumeSerialIsEightCapitalHexadecimalDigits) {
  // Short values are padded on the left, and a missing serial reads the same as zero.
  const std::pair<std::optional<std::uint32_t>, std::string_view> cases[] = {
      {0x0u, "00000000"},        {0xABCu, "00000ABC"},     {0xDEADBEEFu, "DEADBEEF"},
      {0xFFFFFFFFu, "FFFFFFFF"}, {std::nullopt, "00000000"},
  };
  for (const auto& [serial, digits] : cases) {
    EXPECT_EQ(FormatVolumeSerial(serial), digits);
    EXPECT_EQ(TokenFields({serial, u"PC"})[1], digits);
  }
}

// The machine this runs on: the real layer gives a complete record.
TEST(SupportTokenTest, RealMachineGivesACompleteRecord) {
  const std::string serial = TempVolumeSerial();
  ASSERT_EQ(serial.size(), 8u);
  EXPECT_EQ(serial.find_first_not_of("0123456789ABCDEF"), std::string::npos) << serial;

  const std::vector<std::string> fields = FieldsOf(DecodeText(BuildSupportToken()));
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields[1], serial);
  EXPECT_EQ(fields[3], "010000");
  // The name differs by machine, so "<noname>" passes too.
  EXPECT_FALSE(fields[4].empty());
}

}  // namespace
}  // namespace crovanta
