// Which command lines crovanta-batch takes, and what it makes of them.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace crovanta {
namespace {

using Args = std::vector<std::string>;

// Feeds argument lists to ParseCommandLine and checks the resulting CommandLine, or the exact text
// of the UsageError it throws. Edge and size options are read back through CommandLineSettings,
// which presents them as field texts and a resize choice; the other options are checked on the
// CommandLine itself. Bad command lines are a table of cases run by one parameterised test.
TEST(ParseCommandLine, OptionsBecomeTheWindowsFieldTexts) {
  // Everything after "--" is a file, even "--b.png", and a lone "-" is kept as a file name too.
  // --height sets both the choice and the new value, and its 0 is a valid number.
  const CommandLine line = ParseCommandLine(
      {"--top", "10", "--bottom=20", "--left", "30", "--right", "40", "--height", "0",
       "--format", "jpg", "--out-dir", "out", "-j", "3", "-k", "a.bmp", "--", "--b.png", "-"});
  CommandLineSettings settings(line);
  EXPECT_EQ(settings.FieldText(SettingField::Top), "10");
  EXPECT_EQ(settings.FieldText(SettingField::Bottom), "20");
  EXPECT_EQ(settings.FieldText(SettingField::Left), "30");
  EXPECT_EQ(settings.FieldText(SettingField::Right), "40");
  EXPECT_EQ(settings.Choice(), ResizeChoice::Height);
  EXPECT_EQ(settings.FieldText(SettingField::NewValue), "0");
  EXPECT_EQ(line.batch.format, ResultFormat::Jpeg);
  EXPECT_EQ(line.batch.outputFolder, "out");
  EXPECT_EQ(line.jobs, 3u);
  EXPECT_TRUE(line.keepGoing);
  EXPECT_FALSE(line.verbose);
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(line.files, (Args{"a.bmp", "--b.png", "-"}));
  EXPECT_EQ(ParseCommandLine({"--jobs=12", "--keep-going", "--verbose", "a.bmp"}).jobs, 12u);
}

// Written as GNU tools take them: bundled short options, attached values,
// unique abbreviations, and files before, between and after the options.
TEST(ParseCommandLine, TakesOptionsAsGnuToolsDo) {
  // In -kvj4 the letters k and v are switches, and j takes the rest, 4, as its value. "--to" is
  // enough for --top because no other option starts that way. The list gets position 1 since one
  // file, a.bmp, stands before it. The final -v is a file, so verbose comes from the bundle alone.
  const CommandLine line =
      ParseCommandLine({"a.bmp", "-kvj4", "--files-from=list", "b.bmp", "--to", "7", "--", "-v"});
  EXPECT_TRUE(line.keepGoing);
  EXPECT_TRUE(line.verbose);
  EXPECT_EQ(line.jobs, 4u);
  EXPECT_EQ(line.top, "7");
  ASSERT_EQ(line.fileLists.size(), 1u);
  EXPECT_EQ(line.fileLists[0].path, "list");
  EXPECT_EQ(line.fileLists[0].position, 1u);
  EXPECT_EQ(line.files, (Args{"a.bmp", "b.bmp", "-v"}));
  EXPECT_EQ(ParseCommandLine({"-j", "2", "a.bmp"}).jobs, 2u);
  // Help takes effect as soon as it is met, so the unknown option behind it raises no error.
  EXPECT_EQ(ParseCommandLine({"-h", "--bogus"}).action, CommandAction::Help);
  // A second parse starts afresh (getopt keeps its place between calls).
  EXPECT_EQ(ParseCommandLine({"-kj3", "c.bmp"}).files, (Args{"c.bmp"}));
}

TEST(ParseCommandLine, DefaultsAreTheWindowsStartingState) {
  CommandLineSettings settings(ParseCommandLine({"a.bmp"}));
  for (const auto field : {SettingField::Top, SettingField::Bottom, SettingField::Left,
                           SettingField::Right}) {
    EXPECT_EQ(settings.FieldText(field), "0");
  }
  EXPECT_EQ(settings.Choice(), ResizeChoice::None);
}

TEST(ParseCommandLine, HelpAndVersionNeedNoFiles) {
  EXPECT_EQ(ParseCommandLine({"--help"}).action, CommandAction::Help);
  EXPECT_EQ(ParseCommandLine({"--version"}).action, CommandAction::Version);
}

// One command line that must be refused, with the complete message expected from UsageError.
struct BadCase {
  Args arguments;
  const char* message;
};

class BadCommandLineTest : public ::testing::TestWithParam<BadCase> {};

// Returning normally fails the test through FAIL, and an exception of another type is not caught
// here, so GoogleTest reports it as a failure. EXPECT_STREQ compares the characters, not the
// pointers.
TEST_P(BadCommandLineTest, IsAUsageError) {
  try {
    ParseCommandLine(GetParam().arguments);
    FAIL() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

// Messages name the long option even if -j or the short form --wid was typed. In a bundle the
// first unknown letter is named: x for both -kx and -xk. "--f" is ambiguous because --format and
// --files-from both start with it. A value is taken even if it looks like an option, so "--left
// -5" complains about the number. 2147483648 is one above the largest value allowed, and
// "--width=" gives an empty value, which is not the same as a missing one.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLineTest,
    ::testing::Values(
        BadCase{{}, "no files given"},
        BadCase{{"--top", "5"}, "no files given"},
        BadCase{{"--size", "5", "a.bmp"}, "unknown option --size"},
        BadCase{{"-t", "a.bmp"}, "unknown option -t"},
        BadCase{{"a.bmp", "--top"}, "--top needs a value"},
        BadCase{{"a.bmp", "-j"}, "--jobs needs a value"},
        BadCase{{"a.bmp", "--wid"}, "--width needs a value"},
        BadCase{{"-kx", "a.bmp"}, "unknown option -x"},
        BadCase{{"--verbose", "-xk", "a.bmp"}, "unknown option -x"},
        BadCase{{"--size=5", "a.bmp"}, "unknown option --size"},
        BadCase{{"--f", "x", "a.bmp"}, "ambiguous option --f"},
        BadCase{{"--verbose=yes", "a.bmp"}, "--verbose takes no value"},
        BadCase{{"--left", "-5", "a.bmp"},
                "--left needs a whole number of pixels from 0 to 2147483647, not \"-5\""},
        BadCase{{"--right=12a", "a.bmp"},
                "--right needs a whole number of pixels from 0 to 2147483647, not \"12a\""},
        BadCase{{"--bottom", "2147483648", "a.bmp"},
                "--bottom needs a whole number of pixels from 0 to 2147483647, not \"2147483648\""},
        BadCase{{"--width=", "a.bmp"},
                "--width needs a whole number of pixels from 0 to 2147483647, not \"\""},
        BadCase{{"--width", "3", "--height", "4", "a.bmp"},
                "--width and --height cannot be used together"},
        BadCase{{"--format", "gif", "a.bmp"}, "--format takes png, bmp or jpg, not \"gif\""},
        BadCase{{"--out-dir=", "a.bmp"}, "--out-dir needs a folder"},
        BadCase{{"--jobs", "0", "a.bmp"}, "--jobs needs a number of files from 1 to 9999, not \"0\""},
        BadCase{{"-j", "two", "a.bmp"}, "--jobs needs a number of files from 1 to 9999, not \"two\""}));

}  // namespace
}  // namespace crovanta
